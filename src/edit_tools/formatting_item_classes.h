// The item classes of the block, border and text-style items, for lookups by class name (the shell's toolbars).
#pragma once

#include <vector>

#include "edit_tools/context_panel.h"

namespace ht {

const std::vector<CHtEditContextItem>& FormattingItemClasses();

}  // namespace ht

// The item classes of the block, border, text-style, table, layout, image, emoji and link items, for lookups by
// class name (the shell's toolbars).
#pragma once

#include <vector>

#include "edit_tools/context_panel.h"

namespace ht {

const std::vector<CHtEditContextItem>& FormattingItemClasses();

}  // namespace ht

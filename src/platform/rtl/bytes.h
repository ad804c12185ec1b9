// A run of bytes held by value: file contents, encoded pictures, clipboard data.
#pragma once

#include <vector>

#include "platform/rtl/types.h"

namespace ht {

using TBytes = std::vector<Byte>;
using THtBytes = std::vector<Byte>;

}  // namespace ht

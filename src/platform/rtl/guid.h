// GUIDs: a new random GUID (version 4, from the system's random source) and its text form with braces and
// upper-case hexadecimal digits, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"

namespace ht {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  uint8_t D4[8] = {};
};

TGUID CreateGUID();
String GUIDToString(const TGUID& G);

}  // namespace ht

#include "document/window_utilities.h"

#include "base/graphics_routines.h"
#include "platform/gfx/fonts.h"
#include "platform/rtl/unicode.h"

namespace ht {

Cardinal StyleThemeColor(Integer Color) {
  // The high byte set makes the value a system colour reference, whatever index form Color came in.
  return WinColorToARGB(static_cast<Integer>(static_cast<Cardinal>(Color) | 0xFF000000u)) | 0xFF000000u;
}

Boolean IsTrueTypeFont(const String& FontName) {
  if (FontName.empty()) return false;
  const gfx::TGfxFontMatch match = gfx::MatchFont(Utf16ToUtf8(FontName), false, false);
  return match.Found && (match.Format == "TrueType" || match.Format == "CFF");
}

}  // namespace ht

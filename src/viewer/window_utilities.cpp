/*
 * Looks a family name up with the platform's font matcher and judges it by the outline format
 * reported there.
 */
#include "viewer/window_utilities.h"

#include "platform/gfx/fonts.h"
#include "platform/rtl/unicode.h"

namespace ht {

Boolean IsTrueTypeFont(const String& FontName) {
  if (FontName.empty()) return false;
  const gfx::TGfxFontMatch match = gfx::MatchFont(Utf16ToUtf8(FontName), false, false);
  return match.Found && (match.Format == "TrueType" || match.Format == "CFF");
}

}  // namespace ht

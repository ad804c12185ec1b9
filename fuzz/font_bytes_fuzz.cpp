// Font bytes as web fonts bring them: registered through a collection under a name, then made into a font (its
// metrics read from whatever tables the bytes hold) and used to shape Latin, ligature, right-to-left and fallback
// text; the GDI canvas's fonts read their metrics from the same bytes. Must never crash, hang or grow without bound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gdi_canvas.h"
#include "backends/gdi_fonts.h"
#include "backends/gp_fonts.h"
#include "canvas/canvas.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  ht::BackendsStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  auto collection = Construct<THtGPFontCollection>(THtCanvas::ClassRef(), false);
  TBytesStream stream(std::vector<Byte>(Data, Data + Size));
  collection->AddFontStream(u"Fuzzed Font", stream);
  const THtFontStyles styles[] = {THtFontStyles(), THtFontStyles() + hfsBold + hfsItalic};
  for (const THtFontStyles style : styles) {
    auto made = THtFontGP::ClassRef()->Create(collection.get(), u"Fuzzed Font", 16, style);
    auto* font = As<THtFontGP>(made.get());
    THtCharPlacement placement;
    static const String texts[] = {u"Office AV", u"\u05D0\u05D1 12", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
                                   u"a\u0301\u2603\U0001F600"};
    for (const String& text : texts) {
      PlaceCharacters(font->GDIDC, text.data(), Integer(text.size()), placement, false);
      PlaceCharacters(font->GDIDC, text.data(), Integer(text.size()), placement, true);
    }
  }
  auto gdiFonts = THtCanvasGDI::ClassRef()->CreateFontCollection();
  TBytesStream again(std::vector<Byte>(Data, Data + Size));
  gdiFonts->AddFontStream(u"Fuzzed Font", again);
  for (const THtFontStyles style : styles) {
    auto made = THtFontGDI::ClassRef()->Create(gdiFonts.get(), u"Fuzzed Font", 16, style);
    auto* font = As<THtFontGDI>(made.get());
    if (!std::isfinite(font->LineHeight) || !std::isfinite(font->SpaceWidth)) std::abort();
    font->TextExtent(u"Office AV \u05D0\U0001F600");
  }
  return 0;
}

// Font bytes as web fonts bring them to the Direct2D back-end: kept in a collection's memory store under a name
// (and again under a second name, sharing the bytes, and a replacement), looked up, made into fonts whose metrics
// come from whatever tables the bytes hold, measured and drawn. Must never crash, hang or grow without bound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/d2d_canvas.h"
#include "backends/gp_bitmap.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  ht::BackendsStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  auto collection = THtCanvasDX::ClassRef()->CreateFontCollection();
  TBytesStream stream(std::vector<Byte>(Data, Data + Size));
  collection->AddFontStream(u"Fuzzed Font", stream);
  TBytesStream again(std::vector<Byte>(Data, Data + Size));
  collection->AddFontStream(u"FUZZED other", again);
  auto canvas = THtCanvasDX::ClassRef()->CreateCanvas();
  canvas->SetFontCollection(collection.get());
  THtBitmapGP picture(64, 24, true);
  static const String texts[] = {u"Office AV", u"\u05D0\u05D1 12", u"a\r\"\u0301\U0001F600"};
  const THtFontStyles styles[] = {THtFontStyles(), THtFontStyles() + hfsBold + hfsItalic + hfsUnderline};
  for (const String& family : {String(u"Fuzzed Font"), String(u"fuzzed other")}) {
    for (const THtFontStyles style : styles) {
      auto font = THtCanvasDX::ClassRef()->FontClass()->Create(collection.get(), family, 16, style);
      if (!std::isfinite(font->LineHeight) || !std::isfinite(font->SpaceWidth)) std::abort();
      THtTextStyle ts;
      ts.Color = 0xFF000000;
      THtCanvasScene scene;
      scene.Init(TRect{0, 0, 64, 24}, &picture);
      canvas->BeginScene(scene);
      for (const String& text : texts) {
        if (!std::isfinite(THtCanvasDX::ClassRef()->MeasureString(text, font.get(), ts, 1, 1, -1))) std::abort();
        canvas->DrawString(text, TRectF{0, 0, 64, 24}, font.get(), ts, 1, -1);
      }
      canvas->EndScene();
    }
  }
  // A replacement under a name already built into a collection.
  TBytesStream third(std::vector<Byte>(Data, Data + Size / 2));
  collection->AddFontStream(u"Fuzzed Font", third);
  auto font = THtCanvasDX::ClassRef()->FontClass()->Create(collection.get(), u"Fuzzed Font", 12, THtFontStyles());
  THtCanvasDX::ClassRef()->MeasureString(u"Office", font.get(), THtTextStyle(), 1, 1, -1);
  return 0;
}

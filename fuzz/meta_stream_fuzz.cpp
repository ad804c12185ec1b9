// Recorded-picture streams from anywhere: reading raises a clear error or gives records that replay on the test
// canvas and write themselves again; never a crash, a hang or memory out of proportion to the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/canvas_startup.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/test_canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size > 65536) return 0;
  const ht::THtCanvasClass cls = ht::THtTestCanvas::ClassRef();
  // A private collection: fonts would pile up in the shared one from run to run.
  std::unique_ptr<ht::THtFontCollection> fonts = cls->CreateFontCollection();
  ht::TBytesStream in(std::vector<ht::Byte>(data, data + size));
  ht::THtMetaList list(true);
  try {
    list.LoadfromStream(in, cls, fonts.get());
  } catch (const ht::Exception&) {
    // A damaged stream: what was read before the damage still replays below.
  }
  auto canvas = cls->CreateCanvas();
  canvas->SetFontCollection(fonts.get());
  canvas->Scene.Init(ht::TRect{-1048576, -1048576, 1048576, 1048576}, nullptr);
  auto& log = static_cast<ht::THtTestCanvas&>(*canvas).Log();
  log.Clear();
  try {
    list.Play(canvas.get(), 0.5f);
  } catch (const ht::Exception&) {
    // Path data that the path class refuses.
  }
  log.Clear();
  ht::TBytesStream out;
  list.SavetoStream(out);
  return 0;
}

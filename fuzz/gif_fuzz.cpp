// GIF bytes from anyone: loaded, every frame composed, saved, and the saved bytes loaded again. Must never crash,
// hang or allocate beyond the pixel limits.
#include <cstdint>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_startup.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::GifStartup();
  // Smaller limits keep each input quick; their checks run the same.
  ht::gfx::SetPictureMaxPixels(512u * 1024);
  ht::SetGIFMaxDecodedBytes(4 * 1024 * 1024);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  THtGifImage image;
  try {
    TBytesStream in{std::vector<Byte>(Data, Data + Size)};
    image.LoadFromStream(in);
  } catch (const Exception&) {
    // What was read before the error stays and goes on below.
  }
  image.LoopCount();
  try {
    for (Integer i = 0; i < image.Frames().Count() && i < 64; ++i) {
      image.SetFrameIndex(i);
      image.Bitmap();
    }
  } catch (const Exception&) {
  }
  TBytesStream out;
  try {
    image.SaveToStream(out);
  } catch (const Exception&) {
    return 0;  // an empty image, or a pixel beyond its colour table
  }
  // Read back, the written file holds no more frames than were written (extensions that stood alone join the
  // next frame's). An extension read loosely may not read back, so a failure there is no finding.
  THtGifImage again;
  TBytesStream back{out.TakeBytes()};
  try {
    again.LoadFromStream(back);
  } catch (const Exception&) {
    return 0;
  }
  if (again.Frames().Count() > image.Frames().Count()) __builtin_trap();
  return 0;
}

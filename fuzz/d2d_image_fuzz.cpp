// Picture bytes as messages bring them to the Direct2D back-end's image: loaded (an animated GIF with its frame
// records), stepped through its frames and composed at every frame. Must never crash, hang or grow without bound.
#include <cstdint>
#include <cstdlib>

#include "backends/backends_startup.h"
#include "backends/d2d_image.h"
#include "platform/gfx/pictures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::BackendsStartup();
  // Small pictures only: the limit is what keeps hostile sizes bounded.
  ht::gfx::SetPictureMaxPixels(1 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  auto image = Construct<THtImageDX>();
  try {
    image->LoadFromBytes(THtBytes(Data, Data + Size));
  } catch (const Exception&) {
    return 0;
  }
  if (!image->Loaded) return 0;
  const Integer frames = Integer(image->FrameCount);
  for (Integer i = 0; i < 2 * frames + 2 && i < 64; ++i) {
    image->ComposeFrameBitmap();
    image->AdvanceFrame(image->FrameDelay(image->CurrentFrame) + 1);
  }
  image->ComposeFrameBitmap();
  if (image->Animated && (!image->ComposedPicture() || image->ComposedPicture()->Width() != image->Width)) std::abort();
  return 0;
}

// Picture bytes as messages and pages bring them, through the GDI+ back-end's image class (format detection, header
// checks, decoding, and for an animation stepping through its frames) and the GDI back-end's, which keeps the first
// frame and never raises. Must never crash, hang or allocate beyond the pixel limit.
#include <cstdint>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gdi_image.h"
#include "backends/gp_image.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ht::BackendsStartup();
  // A smaller limit keeps each input quick; the limit's checks run the same.
  ht::gfx::SetPictureMaxPixels(4u * 1000 * 1000);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  const THtBytes bytes(Data, Data + Size);
  {
    auto gdi = Construct<THtImageGDI>();
    gdi->LoadFromBytes(bytes);
    if (const auto* s = gdi->Bitmap()) (void)s->Pixel(s->Width() - 1, s->Height() - 1);
    gdi->AdvanceFrame(1000);
  }
  auto image = Construct<THtImageGP>();
  try {
    image->LoadFromBytes(bytes);
  } catch (const Exception&) {
    return 0;
  }
  if (image->Animated)
    for (int i = 0; i < 2 * image->FrameCount(); ++i) {
      image->AdvanceFrame(1000);
      image->SelectFrame();
      if (const auto* s = image->ActiveSurface()) (void)s->Pixel(s->Width() - 1, s->Height() - 1);
    }
  return 0;
}

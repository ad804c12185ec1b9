// Editing from outside input: the bytes as a device-independent bitmap through ConvertDIB with each colour
// reduction, and as a GIF through Optimize with every option (then packed and its tables merged); each result is
// loaded again. Must never crash, hang or allocate beyond the pixel limits.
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
  ht::gfx::SetPictureMaxPixels(256u * 1024);
  ht::SetGIFMaxDecodedBytes(2 * 1024 * 1024);
  return 0;
}

namespace {

void LoadAgain(const std::vector<ht::Byte>& bytes) {
  ht::THtGifImage again;
  ht::TBytesStream in{std::vector<ht::Byte>(bytes)};
  try {
    again.LoadFromStream(in);
  } catch (const ht::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  const std::vector<Byte> input(Data, Data + Size);
  for (TColorReduction reduction : {rmNone, rmQuantize, rmPalette}) {
    TBytesStream dib{std::vector<Byte>(input)};
    std::vector<Byte> gif;
    try {
      THtGifImage::ConvertDIB(dib, gif, Size % 2 == 0, Size % 3 == 0, reduction,
                              Size % 5 == 0 ? dmNearest : dmFloydSteinberg, 3 + static_cast<Integer>(Size % 6));
    } catch (const Exception&) {
      continue;
    }
    LoadAgain(gif);
  }
  THtGifImage image;
  try {
    TBytesStream in{std::vector<Byte>(input)};
    image.LoadFromStream(in);
  } catch (const Exception&) {
  }
  try {
    image.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    image.OptimizeColorTable();
    image.Pack();
    TBytesStream out;
    image.SaveToStream(out);
    LoadAgain(out.Bytes());
  } catch (const Exception&) {
  }
  return 0;
}

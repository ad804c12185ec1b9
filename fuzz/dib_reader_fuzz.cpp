// DIBs from outside (pasted pictures, BMP files): reading never crashes, hangs or allocates beyond what the input
// holds, and the buffer operations that follow stay inside their rows.
//
// Input: 4 parameter bytes, then a BMP file (a 14-byte header starting "BM" is skipped) or a bare DIB. Parameter 0
// picks the palette depth (bit 0: 24 or 8 bits) and the flip (bit 1); parameters 1 to 3 place the crop and size the
// resize relative to the picture read. With bit 2 of parameter 0 the same bytes also become the rows of a buffer of
// the depth that bits 3 to 5 pick, which is cropped, resized, masked and converted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "canvas/canvas_startup.h"
#include "canvas/pixels/bitmap_data.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace {

// The buffer's bytes always cover its rows.
void CheckShape(const ht::THtBitmapData& b, const char* step) {
  const size_t rows = static_cast<size_t>(b.Height()) * static_cast<size_t>(b.Stride());
  const bool packed = b.PixelBits() == 8 && b.Stride() == b.Width();  // a mask's rows are not padded
  const bool stride = packed || b.Stride() >= ht::THtBitmapData::CalcStride(b.Width(), b.PixelBits());
  if (b.Data()->size() < rows || !stride) {
    std::fprintf(stderr, "%s: %dx%d, %d bits, stride %d, %zu bytes\n", step, b.Width(), b.Height(), b.PixelBits(),
                 b.Stride(), b.Data()->size());
    std::abort();
  }
}

constexpr ht::Integer kDepths[8] = {1, 2, 4, 8, 16, 24, 32, 1};

// The input's bytes as rows of any depth: the operations that DIBs never reach (packed pixels, masks, combining).
void RawBufferSteps(const uint8_t* p, const uint8_t* bytes, size_t size) {
  const ht::Integer bits = kDepths[p[0] >> 3 & 7];
  const ht::Integer width = 1 + p[1] % 40;
  const ht::Integer height = static_cast<ht::Integer>(size / ht::THtBitmapData::CalcStride(width, bits));
  if (height < 1 || height > 256) return;
  ht::THtBitmapData b(0, 0, bits);
  b.SetData(std::make_shared<ht::THtBytes>(bytes, bytes + size), width, height, bits);
  CheckShape(b, "SetData");
  ht::THtBitmapData mask(0, 0, kDepths[p[2] & 7]);
  mask.SetData(std::make_shared<ht::THtBytes>(bytes, bytes + size), 1 + p[3] % 40, 1, kDepths[p[2] & 7]);
  b.Crop(ht::TRect{p[2] % 9 - 2, p[3] % 5 - 1, width - p[3] % 7 + 2, height + 1});
  CheckShape(b, "raw Crop");
  b.Resize(1 + p[3] % 50, 1 + p[1] % 30);
  CheckShape(b, "raw Resize");
  if (b.PixelBits() == 1 || b.PixelBits() == 24) {
    b.Combine(b, p[1] % 7 - 3, p[2] % 5 - 2, static_cast<ht::THtPixelOperation>(p[3] % 5));
  }
  if (b.PixelBits() == 24 && (mask.PixelBits() == 1 || mask.PixelBits() == 8)) b.Convertto32Mask(mask);
  else b.ApplyMask(mask);
  CheckShape(b, "ApplyMask");
  CheckShape(mask, "mask");
  b.ApplyColorRangeMask(0, p[1], 0, p[2], 0, p[3]);
  b.CMYKtoRGBA();
  if (b.PixelBits() == 32) b.ConverttoMask();
  CheckShape(b, "ConverttoMask");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size < 4 || size > (1 << 20)) return 0;
  const uint8_t* p = data;
  size_t skip = 4;
  if (size >= 18 && data[4] == 'B' && data[5] == 'M') skip += 14;
  if (skip > size) return 0;
  if (p[0] & 4) RawBufferSteps(p, data + 4, size - 4);
  ht::TBytesStream stream(std::vector<ht::Byte>(data + skip, data + size));
  ht::THtBitmapData b(0, 0, 24);
  try {
    b.LoadfromDIB(stream, nullptr, (p[0] & 1) ? 24 : 8, (p[0] & 2) != 0);
  } catch (const ht::EInvalidGraphic&) {
    return 0;
  } catch (const ht::EReadError&) {
    return 0;
  }
  CheckShape(b, "LoadfromDIB");
  const ht::Integer w = b.Width(), h = b.Height();
  // A crop that may reach outside on any side, and a resize to at most 64 x 64.
  const ht::TRect crop{p[1] % (w + 2) - 1, p[2] % (h + 2) - 1, w - p[3] % (w + 2) + 1, h - p[1] % (h + 2) + 1};
  b.Convertto32(nullptr);
  CheckShape(b, "Convertto32");
  b.Crop(crop);
  CheckShape(b, "Crop");
  b.Resize(1 + p[2] % 64, 1 + p[3] % 64);
  CheckShape(b, "Resize");
  b.FlipVertical();
  CheckShape(b, "FlipVertical");
  return 0;
}

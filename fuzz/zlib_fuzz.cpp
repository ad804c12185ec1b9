// The inflating stream on arbitrary data: broken input must raise the decompression error (never crash or hang),
// and output is read in bounded blocks so a bomb cannot claim unbounded memory. The first byte picks the format
// (and the size a raw inflate must give exactly).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/base_startup.h"
#include "base/compression.h"
#include "platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::BaseStartup(), true);
  (void)started;
  if (size < 1) return 0;
  static constexpr int kWindows[] = {15, -15, 31, 47, 9, 12};
  const int window = kWindows[data[0] % 6];
  const bool seek = data[0] & 0x80;
  ht::TBytesStream source(std::vector<ht::Byte>(data + 1, data + size));
  try {
    ht::TFixedZDecompressionStream z(&source, window);
    std::vector<ht::Byte> block(1 << 16);
    ht::Int64 total = 0;
    while (total < (ht::Int64(1) << 20)) {
      const ht::Int64 n = z.Read(block.data(), static_cast<ht::Int64>(block.size()));
      if (n <= 0) break;
      total += n;
      if (seek && total > 1000) {
        z.Seek(10, ht::soBeginning);
        total += 1 << 19;  // a restart costs budget, so the loop ends
      }
    }
  } catch (const ht::EZDecompressionError&) {
  } catch (const ht::EReadError&) {
  }
  // The whole-array form with its own bound.
  try {
    std::vector<ht::Byte> out;
    ht::TDefZipImplementation().ZDecompress(std::vector<ht::Byte>(data + 1, data + size), out, 1 << 20);
  } catch (const ht::EZDecompressionError&) {
  }
  // Raw deflate into an exact size (a zip entry's): the size from the first byte, in a block of exactly that size,
  // so a write past it is caught.
  try {
    std::vector<ht::Byte> exact(static_cast<size_t>(data[0]) * 97);
    ht::ZInflateRawExact(data + 1, size - 1, exact.data(), exact.size());
  } catch (const ht::EZDecompressionError&) {
  }
  return 0;
}

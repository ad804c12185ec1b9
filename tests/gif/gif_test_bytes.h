// GIF streams assembled byte by byte for the tests: a header, extensions and images whose LZW data the engine's
// encoder writes (or that a test spells out), and loading them into an image.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"
#include "platform/rtl/streams.h"

namespace ht::giftest {

using Bytes = std::vector<Byte>;

inline void Append(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) b.push_back(static_cast<Byte>(v));
}
inline void Append16(Bytes& b, int v) { Append(b, {v & 0xFF, (v >> 8) & 0xFF}); }

// "GIF89a", the screen descriptor and a global table of colors entries (a power of two; 0 for none) of grey
// levels i * 16 (entry i is (i * 16, i * 16 + 1, i * 16 + 2) & 0xFF).
inline Bytes Header(int w, int h, int colors, int background = 0, int aspect = 0) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a'};
  Append16(b, w);
  Append16(b, h);
  int size = 0;
  while (colors > 0 && (2 << size) < colors) ++size;
  Append(b, {colors > 0 ? 0x80 | size : 0, background, aspect});
  for (int i = 0; i < colors; ++i) Append(b, {(i * 16) & 0xFF, (i * 16 + 1) & 0xFF, (i * 16 + 2) & 0xFF});
  return b;
}

inline Bytes Gce(int disposal, int delay, int transparent = -1) {
  Bytes b{0x21, 0xF9, 4};
  Append(b, {(disposal << 2) | (transparent >= 0 ? 1 : 0)});
  Append16(b, delay);
  Append(b, {transparent >= 0 ? transparent : 0, 0});
  return b;
}

inline Bytes Loop(int loops) {
  Bytes b{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
  Append16(b, loops);
  b.push_back(0);
  return b;
}

// The minimum code size byte, the LZW sub-blocks and the terminator, from the engine's encoder.
inline Bytes Lzw(const Bytes& pixels, int w, int h, int bits, int colors) {
  TBytesStream s;
  TLZWEncoder encoder;
  encoder.Compress(s, bits, w, h, pixels.data(), colors);
  return s.Bytes();
}

// Rows in the order an interlaced frame stores them.
inline Bytes InterlacedOrder(const Bytes& pixels, int w, int h) {
  Bytes out;
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < h; y += step[pass])
      out.insert(out.end(), pixels.begin() + y * w, pixels.begin() + (y + 1) * w);
  return out;
}

struct ImageParts {
  int left = 0, top = 0, w = 0, h = 0;
  Bytes pixels;          // w * h indices, rows top to bottom
  int bits = 2;          // of the LZW data
  int colors = 4;        // pixels must lie below this
  int localColors = 0;   // a local table of that many entries (a power of two)
  bool interlaced = false;
};

inline Bytes Image(const ImageParts& s) {
  Bytes b{0x2C};
  Append16(b, s.left);
  Append16(b, s.top);
  Append16(b, s.w);
  Append16(b, s.h);
  int size = 0;
  while (s.localColors > 0 && (2 << size) < s.localColors) ++size;
  Append(b, {(s.localColors > 0 ? 0x80 | size : 0) | (s.interlaced ? 0x40 : 0)});
  for (int i = 0; i < s.localColors; ++i) Append(b, {255 - i, i, 128});
  const Bytes data = Lzw(s.interlaced ? InterlacedOrder(s.pixels, s.w, s.h) : s.pixels, s.w, s.h, s.bits, s.colors);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Trailer() { return Bytes{0x3B}; }

// Pixels i % modulo.
inline Bytes Ramp(int count, int modulo) {
  Bytes p(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) p[static_cast<size_t>(i)] = static_cast<Byte>(i % modulo);
  return p;
}

inline void Load(THtGifImage& image, const Bytes& bytes) {
  TBytesStream s{Bytes(bytes)};
  image.LoadFromStream(s);
}

inline Bytes Save(THtGifImage& image) {
  TBytesStream s;
  image.SaveToStream(s);
  return s.Bytes();
}

// The message of the EHtGIFException f raises, or "(no error)".
inline std::string GifMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const EHtGIFException& e) {
    return std::string(e.what());
  }
  return "(no error)";
}

// Every composed frame of the image as red, green, blue, alpha bytes (see-through pixels as four zeros; a
// one-frame image's 8-bit view through its palette).
inline std::vector<Bytes> Composed(THtGifImage& image) {
  std::vector<Bytes> out;
  for (int i = 0; i < image.Frames().Count(); ++i) {
    image.SetFrameIndex(i);
    const TGifBitmap* b = image.Bitmap();
    Bytes rgba;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        if (b->PixelFormat() == gpf32bit) {
          const Byte* p = b->GetScanLine(y) + 4 * x;
          for (int k = 0; k < 4; ++k) rgba.push_back(p[3] == 0 ? 0 : p[k]);
        } else {
          const TGIFColor c = b->Palette()[b->GetPixel(x, y)];
          rgba.insert(rgba.end(), {c.Red, c.Green, c.Blue, 255});
        }
      }
    out.push_back(rgba);
  }
  return out;
}

inline Bytes FrameData(const THtGIFFrame& f) {
  return f.Data() ? Bytes(f.Data(), f.Data() + f.DataSize()) : Bytes();
}

}  // namespace ht::giftest

// Pixels from the shell: DIBs and BMP files read into a pixel buffer and written as PAM, the box blur on a PAM, and
// the CMYK conversion of one colour.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "canvas/pixels/bitmap_data.h"
#include "canvas/pixels/box_blur.h"
#include "htcli.h"
#include "platform/rtl/streams.h"

namespace htcli {
namespace {

long ParseInteger(const std::string& s, long min, long max) {
  long v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || v < min || v > max) throw UsageError("not a number in range: " + s);
  return v;
}

// RGBA bytes, top row first.
void WritePam(ht::Integer width, ht::Integer height, const std::string& rgba) {
  const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::fwrite(rgba.data(), 1, rgba.size(), stdout);
}

// A PAM of depth 4 and maxval 255: its size and its pixel bytes.
struct Pam {
  ht::Integer width = 0, height = 0;
  std::string bytes;
};

Pam ReadPam(const std::string& file) {
  const std::string text = ReadInput(file);
  if (text.compare(0, 3, "P7\n") != 0) throw std::runtime_error(file + ": not a PAM file");
  Pam pam;
  long depth = -1, maxval = -1;
  size_t pos = 3;
  for (;;) {
    const size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) throw std::runtime_error(file + ": PAM header has no ENDHDR");
    const std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (line == "ENDHDR") break;
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "WIDTH") pam.width = static_cast<ht::Integer>(ParseInteger(value, 1, 1 << 16));
    else if (key == "HEIGHT") pam.height = static_cast<ht::Integer>(ParseInteger(value, 1, 1 << 16));
    else if (key == "DEPTH") depth = ParseInteger(value, 0, 64);
    else if (key == "MAXVAL") maxval = ParseInteger(value, 0, 65535);
  }
  if (pam.width < 1 || pam.height < 1 || depth != 4 || maxval != 255)
    throw std::runtime_error(file + ": only PAM files of depth 4 and maxval 255 are read");
  const size_t size = static_cast<size_t>(pam.width) * static_cast<size_t>(pam.height) * 4;
  if (text.size() - pos < size) throw std::runtime_error(file + ": PAM pixel data is truncated");
  pam.bytes = text.substr(pos, size);
  return pam;
}

const char* const kDibUsage = "dib FILE   a BMP file or a bare DIB to PAM (RGB_ALPHA) on stdout";

int Dib(const Args& args) {
  RequireArgs(args, 1, 1, kDibUsage);
  std::string bytes = ReadInput(args[0]);
  // A BMP file is its 14-byte file header followed by the DIB that clipboards hold bare.
  if (bytes.size() >= 14 && bytes.compare(0, 2, "BM") == 0) bytes.erase(0, 14);
  // The rows of a DIB with a positive height run bottom-up; the core header's height is always positive.
  bool bottomUp = true;
  int bits = 0;
  if (bytes.size() >= 16) {
    ht::Cardinal headerSize;
    std::memcpy(&headerSize, bytes.data(), 4);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (headerSize == 12) {
      bits = b[10] | b[11] << 8;
    } else {
      ht::Integer height;
      std::memcpy(&height, bytes.data() + 8, 4);
      bottomUp = height > 0;
      bits = b[14] | b[15] << 8;
    }
  }
  ht::TBytesStream stream(std::vector<ht::Byte>(bytes.begin(), bytes.end()));
  ht::THtBitmapData bitmap(0, 0, 24);
  bitmap.LoadfromDIB(stream, nullptr, 24, bottomUp);
  // Palette images arrive as red, green, blue; the 24-bit conversion reads blue first, as DIBs store it.
  if (bits <= 8) bitmap.BGRtoRGB();
  bitmap.Convertto32(nullptr);
  std::string rgba(static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height()) * 4, '\0');
  size_t o = 0;
  for (ht::Integer y = 0; y < bitmap.Height(); ++y) {
    const ht::Byte* p = bitmap.GetScanLine(y);
    for (ht::Integer x = 0; x < bitmap.Width(); ++x, p += 4) {
      rgba[o++] = static_cast<char>(p[2]);
      rgba[o++] = static_cast<char>(p[1]);
      rgba[o++] = static_cast<char>(p[0]);
      rgba[o++] = static_cast<char>(p[3]);
    }
  }
  WritePam(bitmap.Width(), bitmap.Height(), rgba);
  return 0;
}

const char* const kBoxBlurUsage = "boxblur [--scalar] RADIUS L T R B IN.pam   box blur of a rectangle, PAM on stdout";

int BoxBlur(const Args& args) {
  const bool scalar = !args.empty() && args[0] == "--scalar";
  const Args rest(args.begin() + (scalar ? 1 : 0), args.end());
  RequireArgs(rest, 6, 6, kBoxBlurUsage);
  const long limit = 1L << 30;
  const auto radius = static_cast<ht::Integer>(ParseInteger(rest[0], -limit, limit));
  const ht::TRect rect{static_cast<ht::Integer>(ParseInteger(rest[1], -limit, limit)),
                       static_cast<ht::Integer>(ParseInteger(rest[2], -limit, limit)),
                       static_cast<ht::Integer>(ParseInteger(rest[3], -limit, limit)),
                       static_cast<ht::Integer>(ParseInteger(rest[4], -limit, limit))};
  Pam pam = ReadPam(rest[5]);
  // The channels are filtered alike, so the PAM's byte order needs no change.
  if (scalar)
    ht::BoxBlurPixelsPortable(pam.bytes.data(), pam.width, pam.height, pam.width * 4, rect, radius);
  else
    ht::BoxBlurPixels(pam.bytes.data(), pam.width, pam.height, pam.width * 4, rect, radius);
  WritePam(pam.width, pam.height, pam.bytes);
  return 0;
}

const char* const kCmykUsage = "cmyk C M Y K   the R G B of a CMYK colour (bytes 0..255)";

int Cmyk(const Args& args) {
  RequireArgs(args, 4, 4, kCmykUsage);
  ht::THtBitmapData pixel(1, 1, 32);
  ht::Cardinal value = 0;
  for (int k = 0; k < 4; ++k) value |= static_cast<ht::Cardinal>(ParseInteger(args[k], 0, 255)) << (8 * k);
  pixel.SetPixel(0, 0, value);
  pixel.CMYKtoRGBA();
  const ht::Cardinal c = pixel.GetPixel(0, 0);
  std::printf("%u %u %u\n", c >> 16 & 255, c >> 8 & 255, c & 255);
  return 0;
}

}  // namespace

HTCLI_COMMAND("dib", kDibUsage, Dib);
HTCLI_COMMAND("boxblur", kBoxBlurUsage, BoxBlur);
HTCLI_COMMAND("cmyk", kCmykUsage, Cmyk);

}  // namespace htcli

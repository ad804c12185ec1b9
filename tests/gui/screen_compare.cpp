// screen_compare X Y W H PICTURE.png ROW
//
// Compares what the display shows inside the rectangle (X, Y, W, H) of the root window with the picture's rows
// ROW .. ROW + H - 1, columns 0 .. W - 1 (the picture being opaque, as "htcli render" writes it). Prints "same"
// and exits 0 when every pixel is equal; otherwise prints how many differ and the first of them and exits 1.
// Exits 2 on bad arguments, a picture it cannot read or too small for the band, or no display.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/gfx_startup.h"
#include "platform/gfx/pictures.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"

namespace {

int Number(const char* s) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!end || end == s || *end != 0 || v < 0 || v > 32767) throw std::runtime_error(std::string("not a number: ") + s);
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ht;
  if (argc != 7) {
    std::fputs("usage: screen_compare X Y W H PICTURE.png ROW\n", stderr);
    return 2;
  }
  try {
    const int x = Number(argv[1]), y = Number(argv[2]), w = Number(argv[3]), h = Number(argv[4]);
    const int row = Number(argv[6]);
    std::ifstream file(argv[5], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty()) throw std::runtime_error(std::string("cannot read ") + argv[5]);
    SetMainThread();
    gfx::GfxStartup();
    HtRequireDisplay();
    const gfx::TGfxPicture picture =
        gfx::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const gfx::TGfxSurface& s = picture.Frames.at(0).Pixels;
    if (w < 1 || h < 1 || s.Width() < w || s.Height() < row + h)
      throw std::runtime_error("the picture (" + std::to_string(s.Width()) + " x " + std::to_string(s.Height()) +
                               ") has no band of that size at that row");
    const std::vector<uint32_t> screen = HtReadScreenPixels(TRect{x, y, x + w, y + h});
    if (screen.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
      throw std::runtime_error("the rectangle is not on the screen");
    size_t differ = 0;
    std::string first;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const uint32_t a = screen[static_cast<size_t>(j) * w + i], b = s.Pixel(i, row + j) & 0xFFFFFF;
        if (a == b) continue;
        if (differ++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "first at %d,%d: screen %06x picture %06x", i, j, a, b);
          first = text;
        }
      }
    if (differ == 0) {
      std::puts("same");
      return 0;
    }
    std::printf("%zu pixels differ, %s\n", differ, first.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_compare: %s\n", e.what());
    return 2;
  }
}

// A balloon hint as pixels: "htcli balloon TEXT OUT.png [--above] [--always-bottom]" sizes a balloon-style HTML hint
// of TEXT (HTML) on an off-screen hint window with the default canvas class, paints it, and writes the window's
// pixels as PNG with what lies outside the balloon's shape transparent (as the window shows on screen). --above:
// the hint pops above its point (the stem at the bottom, unless --always-bottom keeps it at the top). Prints
// "size W H".
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "htcli.h"
#include "platform/ui/image_list.h"
#include "viewer/balloon_hint.h"

namespace htcli {
namespace {

constexpr const char* kBalloonUsage = "balloon TEXT OUT.png [--above] [--always-bottom]";

int BalloonCommand(const Args& args) {
  if (args.size() < 2) throw UsageError(std::string("usage: htcli ") + kBalloonUsage);
  bool above = false, alwaysBottom = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--above")
      above = true;
    else if (args[i] == "--always-bottom")
      alwaysBottom = true;
    else
      throw UsageError(std::string("usage: htcli ") + kBalloonUsage);
  }
  LayoutLayerUse layers;
  BackendsUse backends;
  ht::THtBalloonHint hint;
  hint.Style = ht::bhsBalloon;
  hint.Description = FromUtf8(args[0]);
  hint.AlwaysBottom = alwaysBottom;
  ht::TCustomHintWindow window(&hint);
  window.PopAbove = above;
  hint.SetHintSize(&window);
  hint.PaintHint(&window);
  const ht::Integer w = window.PictureWidth(), h = window.PictureHeight();
  std::vector<uint32_t> pixels = window.Pixels();
  const std::vector<ht::Byte>& shape = window.Shape();
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (!shape.empty() && !shape[i]) {
      pixels[i] = 0;
      continue;
    }
    // Premultiplied to straight alpha (the balloon is opaque; this only matters at no pixel today).
    const uint32_t a = pixels[i] >> 24;
    if (a != 0 && a != 255) {
      uint32_t out = a << 24;
      for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(255, (((pixels[i] >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
      pixels[i] = out;
    }
  }
  const ht::THtBytes png = ht::TPicture(w, h, std::move(pixels)).SaveToPng();
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!out) throw std::runtime_error("cannot write " + args[1]);
  std::printf("size %d %d\n", static_cast<int>(w), static_cast<int>(h));
  return 0;
}

HTCLI_COMMAND("balloon", kBalloonUsage, BalloonCommand);

}  // namespace
}  // namespace htcli

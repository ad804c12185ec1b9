// tamberlook-emoji OUTDIR: the smiley picker's pictures, one 32 x 32 PNG per code point of its three tabs, named by
// five upper-case hexadecimal digits ("1F601.png"). Each is drawn by the engine on its own canvas from the desktop's
// colour emoji font, so the build needs no download.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/chat_producer.h"
#include "backends/backends_startup.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

constexpr Integer kSide = 32;

std::string Hex5(Cardinal C) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%05X", C);
  return buffer;
}

void RenderOne(Cardinal C, const std::string& Path) {
  static TObject host;
  std::unique_ptr<THtDocument> doc = Construct<THtDocument>(THtCanvasGP::ClassRef());
  doc->Control = &host;
  doc->Parse(Utf8ToUtf16("<html><body style=\"margin:0\"><div style=\"font-family: 'Noto Color Emoji'; "
                         "font-size: 26px; line-height: 32px; height: 32px; text-align: center\">&#x" +
                         Hex5(C) + ";</div></body></html>"));
  doc->RecalcIndexes();
  doc->DefaultBackgroundColor = 0x00FFFFFFu;
  doc->SetDPI(96);
  doc->CalcSize(kSide, kSide);
  THtBitmapGP picture(kSide, kSide, true);
  picture.FillRect(TRect{0, 0, kSide, kSide}, 0x00FFFFFFu);
  doc->Draw(&picture, TRect{0, 0, kSide, kSide});
  picture.Surface().SavePNG(Path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tamberlook-emoji OUTDIR\n", stderr);
    return 2;
  }
  SetMainThread();
  BackendsStartup();
  ElementsStartup();
  int rc = 0;
  try {
    std::filesystem::create_directories(argv[1]);
    // Every code point of every tab once (the second and third tabs share part of their grids).
    std::vector<bool> done(0x200, false);
    for (const TSmileBarRec& tab : DefaultSmileTabs())
      for (Cardinal c = std::min(tab.StartSym, tab.MenuSym); c <= tab.EndSym; ++c) {
        if (c < 0x1F600 || c >= 0x1F800 || done[c - 0x1F600]) continue;
        done[c - 0x1F600] = true;
        RenderOne(c, std::string(argv[1]) + "/" + Hex5(c) + ".png");
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tamberlook-emoji: %s\n", e.what());
    rc = 1;
  }
  ElementsShutdown();
  BackendsShutdown();
  return rc;
}

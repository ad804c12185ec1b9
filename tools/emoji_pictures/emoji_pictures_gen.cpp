// emoji_pictures_gen OUT.cpp: the emoji picker's 42 pictures (U+1F600 ... U+1F629), each drawn 64 x 64 by the
// engine on its own canvas from the desktop's colour emoji font and written as PNG bytes into a C++ source that the
// editing tools' layer compiles in (emoji_pictures.h). The build needs no download and no picture files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/backends_startup.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace {

using namespace ht;

constexpr Integer kSide = 64;
// Both ends are included: 0x1F629 - 0x1F600 is 41, so the loop in main makes 42 pictures.
constexpr Cardinal kFirst = 0x1F600, kLast = 0x1F629;
// Number in the name of the first picture; the rest count up with the code point, so U+1F600
// becomes X62976 and U+1F629 becomes X63017.
constexpr Integer kFirstResource = 62976;

// Lays out a one-character page, draws it on a white bitmap and returns the PNG bytes by way of
// the file Scratch, which each call overwrites. A Scratch that can't be opened gives an empty
// vector.
std::vector<unsigned char> RenderOne(Cardinal C, const std::string& Scratch) {
  // Static, so it outlives each document that points to it.
  static TObject host;
  std::unique_ptr<THtDocument> doc = Construct<THtDocument>(THtCanvasGP::ClassRef());
  doc->Control = &host;
  char hex[16];
  // Bare hex digits, because the markup supplies the "&#x" before them: 0x1F600 gives "&#x1F600;".
  std::snprintf(hex, sizeof hex, "%X", C);
  doc->Parse(Utf8ToUtf16(std::string("<html><body style=\"margin:0\"><div style=\"font-family: 'Noto Color Emoji'; "
                                     "font-size: 52px; line-height: 64px; height: 64px; text-align: center\">&#x") +
                         hex + ";</div></body></html>"));
  doc->RecalcIndexes();
  doc->DefaultBackgroundColor = 0x00FFFFFFu;
  doc->SetDPI(96);
  doc->CalcSize(kSide, kSide);
  THtBitmapGP picture(kSide, kSide, true);
  picture.FillRect(TRect{0, 0, kSide, kSide}, 0x00FFFFFFu);
  doc->Draw(&picture, TRect{0, 0, kSide, kSide});
  picture.Surface().SavePNG(Scratch);
  std::ifstream in(Scratch, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: emoji_pictures_gen OUT.cpp\n", stderr);
    return 2;
  }
  SetMainThread();
  BackendsStartup();
  ElementsStartup();
  int rc = 0;
  try {
    const std::string out = argv[1];
    const std::string scratch = out + ".png";
    std::string text =
        "// Made by emoji_pictures_gen at build time: the emoji picker's pictures as PNG bytes.\n"
        "#include \"edit_tools/emoji_pictures.h\"\n\nnamespace ht {\n\nnamespace {\n\n";
    std::string table;
    for (Cardinal c = kFirst; c <= kLast; ++c) {
      const std::vector<unsigned char> png = RenderOne(c, scratch);
      // Stops an empty or cut-off file from becoming an array; a PNG signature alone takes 8
      // bytes.
      if (png.size() < 8) throw std::runtime_error("no picture drawn for U+" + std::to_string(c));
      const std::string name = "X" + std::to_string(kFirstResource + static_cast<Integer>(c - kFirst));
      text += "const unsigned char k" + name + "[] = {";
      for (size_t i = 0; i < png.size(); ++i) {
        // True at i = 0 too, so the bytes start on a line of their own below the brace.
        if (i % 20 == 0) text += "\n   ";
        text += " " + std::to_string(png[i]) + ",";
      }
      text += "\n};\n";
      // Rows are gathered apart from the arrays, since the table has to follow every array it
      // names.
      table += "    {u\"" + name + "\", k" + name + ", sizeof k" + name + "},\n";
    }
    std::remove(scratch.c_str());
    text += "\n}  // namespace\n\nconst TEmojiPicture kEmojiPictures[kEmojiPictureCount] = {\n" + table +
            "};\n\n}  // namespace ht\n";
    // Written only once all pictures are drawn, so a failed drawing leaves an existing OUT.cpp as
    // it was.
    std::ofstream(out, std::ios::binary) << text;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "emoji_pictures_gen: %s\n", e.what());
    rc = 1;
  }
  // Reached after a caught exception as well; the layers close in the reverse of their starting
  // order.
  ElementsShutdown();
  BackendsShutdown();
  return rc;
}

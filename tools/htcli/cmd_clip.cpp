// The clipboard exchange from the shell.
//
//   htcli clip cf-html FILE|- [--source PATH]   the CF_HTML bytes a copy puts for the UTF-8 fragment in FILE (or
//                                               stdin), without the final NUL; needs no display
//   htcli clip set [--html FILE] [--text TEXT] [--source PATH] [--image FILE]... [--hold S]
//                                               copies, prints "owned", then serves the clipboard until another
//                                               program owns it or S seconds (default 10) pass
//   htcli clip has                              "html", "text", "image", "rtf", "mathml", "emf" lines, each with
//                                               "yes" or "no"
//   htcli clip get html|text|rtf|mathml         the text (RTF as its own bytes)
//   htcli clip get image|bitmap OUT             the bytes into OUT (exit 1 when there are none)
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "canvas/images.h"
#include "elements/elements_startup.h"
#include "htcli.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "platform/ui/main_loop.h"
#include "viewer/clipboard.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "clip cf-html FILE|- [--source PATH] | clip set [--html FILE] [--text TEXT] [--source PATH] [--image FILE]... "
    "[--hold S] | clip has | clip get html|text|rtf|mathml | clip get image|bitmap OUT";

[[noreturn]] void Usage() { throw UsageError(std::string("usage: htcli ") + kUsage); }

struct DocumentLayer {
  DocumentLayer() { ht::ElementsStartup(); }
  ~DocumentLayer() { ht::ElementsShutdown(); }
};

// The fragment as SetHTML receives it: the file's UTF-8 read as text (ill-formed bytes become U+FFFD).
ht::String FragmentOf(const std::string& path) { return FromUtf8(ReadInput(path)); }

// A picture read from a file: its bytes are its stream, its kind comes from its first bytes.
class TFileImage : public ht::THtImage {
 public:
  explicit TFileImage(const std::string& bytes) : FStream(ht::THtBytes(bytes.begin(), bytes.end())) {
    LoadFromBytes(FStream.Bytes());
    Loaded = true;
  }
  ht::TStream* GetStream() override { return &FStream; }

 private:
  ht::TBytesStream FStream;
};

// A picture file that the clipboard takes; checked before anything is copied.
std::unique_ptr<TFileImage> ReadImageFile(const std::string& path) {
  auto image = std::make_unique<TFileImage>(ReadInput(path));
  if (image->Kind < 2 || image->Kind > 5) throw std::runtime_error(path + " is no PNG, JPEG, GIF or BMP picture");
  return image;
}

int CFHTML(const Args& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--source")) Usage();
  const ht::String source = args.size() == 4 ? FromUtf8(args[3]) : ht::String();
  const std::string cf = ht::BuildCFHTML(ht::Utf16ToUtf8(FragmentOf(args[1])), ht::ClipboardSourceURL(source));
  std::fwrite(cf.data(), 1, cf.size(), stdout);
  return 0;
}

ht::Cardinal Seconds(const std::string& text) {
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 86400)
    throw UsageError("--hold takes seconds from 0 to 86400, not '" + text + "'");
  return static_cast<ht::Cardinal>(seconds * 1000);
}

int Set(const Args& args) {
  ht::String html, text, source;
  std::vector<std::unique_ptr<TFileImage>> images;
  ht::Cardinal hold = 10000;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) Usage();
    const std::string& value = args[++i];
    if (option == "--html")
      html = FragmentOf(value);
    else if (option == "--text")
      text = FromUtf8(value);
    else if (option == "--source")
      source = FromUtf8(value);
    else if (option == "--image")
      images.push_back(ReadImageFile(value));
    else if (option == "--hold")
      hold = Seconds(value);
    else
      Usage();
  }
  DocumentLayer layer;
  ht::THtClipboard::SetHTML(html, text, source);
  for (const auto& image : images) ht::THtClipboard::SetImage(*image);
  std::fputs("owned\n", stdout);
  std::fflush(stdout);
  ht::HtRunMainLoopUntil([] { return !ht::HtClipboardService().Owned(); }, hold);
  return 0;
}

int Has(const Args& args) {
  if (args.size() != 1) Usage();
  DocumentLayer layer;
  const auto line = [](const char* what, bool yes) { std::printf("%s %s\n", what, yes ? "yes" : "no"); };
  line("html", ht::THtClipboard::HasHTML());
  line("text", ht::THtClipboard::HasText());
  line("image", ht::THtClipboard::HasImage());
  line("rtf", ht::THtClipboard::HasRTF());
  line("mathml", ht::THtClipboard::HasMathML());
  line("emf", ht::THtClipboard::HasEMF());
  return 0;
}

int Get(const Args& args) {
  if (args.size() < 2) Usage();
  const std::string& what = args[1];
  if (what == "image" || what == "bitmap") {
    if (args.size() != 3) Usage();
    DocumentLayer layer;
    const ht::THtBytes bytes = what == "image" ? ht::THtClipboard::GetImage() : ht::THtClipboard::GetBitmap();
    if (bytes.empty()) throw std::runtime_error("no " + what + " on the clipboard");
    std::ofstream out(args[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + args[2]);
    return 0;
  }
  if (args.size() != 2) Usage();
  DocumentLayer layer;
  if (what == "html")
    WriteText(ht::THtClipboard::GetHTML());
  else if (what == "text")
    WriteText(ht::THtClipboard::GetText());
  else if (what == "rtf") {
    // The RTF's own bytes (they come one character per byte).
    const std::string bytes = ht::StringToSystemCodePage(ht::THtClipboard::GetRTF());
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  else if (what == "mathml")
    WriteText(ht::THtClipboard::GetMathML());
  else
    Usage();
  return 0;
}

int Clip(const Args& args) {
  if (args.empty()) Usage();
  if (args[0] == "cf-html") return CFHTML(args);
  if (args[0] == "set") return Set(args);
  if (args[0] == "has") return Has(args);
  if (args[0] == "get") return Get(args);
  Usage();
}

}  // namespace

HTCLI_COMMAND("clip", kUsage, Clip);

}  // namespace htcli

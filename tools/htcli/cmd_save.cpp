// Saving a document from the shell: FILE parsed on the test canvas, then written to OUT by one of the document's
// writers (files in four encodings, streams, or the local copy with its side folder); and the table of the CSS
// properties the engine supports.
#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/image_loader.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kSaveUsage =
    "save FILE.html OUT utf8|utf16|ansi[:CP]|encoded|stream:utf8|stream:utf16|stream:ansi|stream:encoded|"
    "local[:utf16]";
constexpr const char* kPropertiesUsage = "css-properties";

[[noreturn]] void Usage(const std::string& why) { throw UsageError(why + "; usage: htcli " + kSaveUsage); }

ht::Cardinal CodePageArgument(const std::string& text) {
  const double v = ParseNumber(text);
  if (v < 1 || v > 65535 || v != static_cast<double>(static_cast<ht::Cardinal>(v))) Usage("bad code page " + text);
  return static_cast<ht::Cardinal>(v);
}

void SaveStream(ht::THtDocument& Doc, const ht::String& Out, const std::string& Kind) {
  ht::THtmlEncoding encoding;
  if (Kind == "utf8")
    encoding = ht::heUTF8;
  else if (Kind == "utf16")
    encoding = ht::heUTF16;
  else if (Kind == "ansi")
    encoding = ht::heANSI;
  else if (Kind == "encoded")
    encoding = ht::heDefault;
  else
    Usage("unknown stream mode " + Kind);
  // Written to memory first: a failing save leaves no half file behind.
  ht::TMemoryStream stream;
  if (Kind == "encoded")
    Doc.SaveToStreamANSIEncoded(stream);
  else
    Doc.SavetoStream(stream, encoding);
  stream.SaveToFile(Out);
}

// save FILE.html OUT MODE: writes OUT and prints nothing; local also writes OUT.files/ with what the document
// links (style sheets read as the document reads them, pictures read as files inside the document's folders).
int Save(const Args& args) {
  if (args.size() != 3) Usage("expected FILE, OUT and MODE");
  const std::string& mode = args[2];
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = ParsedDocument(args[0], nullptr, nullptr);
  const ht::String out = FromUtf8(args[1]);
  if (mode == "utf8") {
    doc->SaveToFileUTF8(out);
  } else if (mode == "utf16") {
    doc->SavetoFileUnicode(out);
  } else if (mode == "ansi") {
    doc->SaveToFileANSI(out, 0);
  } else if (mode.rfind("ansi:", 0) == 0) {
    doc->SaveToFileANSI(out, CodePageArgument(mode.substr(5)));
  } else if (mode == "encoded") {
    doc->SaveToFileANSIEncoded(out);
  } else if (mode.rfind("stream:", 0) == 0) {
    SaveStream(*doc, out, mode.substr(7));
  } else if (mode == "local" || mode == "local:utf16") {
    ht::THtDocument* owner = doc.get();
    doc->OnGetImage = [owner](ht::THtDocument*, const ht::String& Url, ht::TElement*) {
      ht::RawByteString bytes;
      if (!ht::ReadContentFile(owner, ht::LocalImageFileUrl(owner, Url), bytes)) return ht::THtBytes();
      return ht::THtBytes(bytes.begin(), bytes.end());
    };
    doc->SavetoLocalFile(out, mode == "local" ? ht::heUTF8 : ht::heUTF16);
  } else {
    Usage("unknown mode " + mode);
  }
  return 0;
}

// css-properties: the supported CSS properties as an indented XML table, one row per property, sorted by name.
int CssProperties(const Args& args) {
  if (!args.empty()) throw UsageError(std::string("no arguments expected; usage: htcli ") + kPropertiesUsage);
  LayoutLayerUse layers;
  WriteLine(ht::THtDocument::SupportedCSSProperties());
  return 0;
}

}  // namespace

HTCLI_COMMAND("save", kSaveUsage, Save);
HTCLI_COMMAND("css-properties", kPropertiesUsage, CssProperties);

}  // namespace htcli

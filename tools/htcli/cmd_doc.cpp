// A parsed document from the shell: the file read into a document on the test canvas (its folder the base of the
// names the content refers to), then what the parse and the tree's normalisation made of it.
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "htcli.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "doc FILE [--quirks auto|doctype|quirks] [--sheet] [--load] [--head] [--add-style TEXT] [--add-script TEXT] "
    "[--convert-attrs] [--formatted N]";

[[noreturn]] void Usage(const std::string& why) { throw UsageError(why + "; usage: htcli " + kUsage); }

const char16_t* EncodingName(ht::THtmlEncoding E) {
  switch (E) {
    case ht::heUTF8:
      return u"heUTF8";
    case ht::heUTF16:
      return u"heUTF16";
    case ht::heANSI:
      return u"heANSI";
    default:
      return u"heDefault";
  }
}

// The options that change the document, applied in this order whatever their order on the command line.
struct TDocEdits {
  bool Load = false;
  bool Head = false;
  std::vector<std::string> Styles, Scripts;
  bool ConvertAttrs = false;
  int Formatted = -1;
};

// doc FILE: "tag:" the document's tag, "body:" "." when the document is its own body, else the body's tag path,
// "quirks:" yes or no, "title:", one "pi:" line per declaration met before the root, "attrs:" the document's
// attributes, "html:" the markup of its children; with --sheet, "sheet:" and the document sheet's own rules.
// --load reads the file through the document's file reader and adds "encoding:" (heDefault, heUTF8 ...); --head,
// --add-style, --add-script and --convert-attrs change the document first, in that order; --formatted N adds
// "formatted:" with the indented HTML as a JSON string.
int Doc(const Args& args) {
  if (args.empty()) Usage("no file");
  ht::THtQuirksMode quirks = ht::qmAuto;
  bool sheet = false;
  TDocEdits edits;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--sheet") {
      sheet = true;
    } else if (args[i] == "--load") {
      edits.Load = true;
    } else if (args[i] == "--head") {
      edits.Head = true;
    } else if (args[i] == "--add-style" || args[i] == "--add-script") {
      if (i + 1 >= args.size()) Usage(args[i] + " needs a value");
      (args[i] == "--add-style" ? edits.Styles : edits.Scripts).push_back(args[i + 1]);
      ++i;
    } else if (args[i] == "--convert-attrs") {
      edits.ConvertAttrs = true;
    } else if (args[i] == "--formatted") {
      if (i + 1 >= args.size()) Usage("--formatted needs a value");
      const double n = ParseNumber(args[++i]);
      if (n < 0 || n > 64 || n != static_cast<int>(n)) Usage("--formatted takes 0 to 64");
      edits.Formatted = static_cast<int>(n);
    } else if (args[i] == "--quirks") {
      if (i + 1 >= args.size()) Usage("--quirks needs a value");
      const std::string& v = args[++i];
      if (v == "auto")
        quirks = ht::qmAuto;
      else if (v == "doctype")
        quirks = ht::qmDocType;
      else if (v == "quirks")
        quirks = ht::qmQuirks;
      else
        Usage("unknown quirks mode " + v);
    } else {
      Usage("unknown option " + args[i]);
    }
  }
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->SetQuirksModeSelector(quirks);
  if (edits.Load) {
    doc->LoadfromFile(FromUtf8(args[0]));
  } else {
    const ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));
    doc->CurrentFile = FromUtf8(args[0]);
    doc->Parse(text, ht::heDefault, 0);
  }
  if (edits.Head) doc->Head();
  for (const std::string& style : edits.Styles) doc->AddStyleElement(FromUtf8(style));
  for (const std::string& script : edits.Scripts) doc->AddScriptElement(FromUtf8(script));
  if (edits.ConvertAttrs) doc->ConvertAttributesToStyle();

  ht::String out = u"tag: " + doc->Tag() + u"\n";
  out += u"body: ";
  if (doc->BodyElement == doc.get())
    out += u".";
  else if (doc->BodyElement)
    out += doc->BodyElement->Path();
  out += u"\nquirks: ";
  out += doc->CaseInsensitive() ? u"yes" : u"no";
  out += u"\ntitle: " + doc->Title + u"\n";
  if (const ht::TStringList* pis = doc->ProcessingInstructins())
    for (ht::Integer i = 0; i < pis->Count(); ++i) out += u"pi: " + (*pis)[i] + u"\n";
  out += u"attrs: ";
  if (const ht::THtAttributes* attrs = doc->Attributes()) out += attrs->AsString();
  out += u"\nhtml: " + doc->InnerHTML() + u"\n";
  if (sheet) {
    out += u"sheet:\n";
    if (doc->Styles) out += ht::StyleSheetAsText(doc->Styles->AsString());
  }
  if (edits.Load) out += ht::String(u"encoding: ") + EncodingName(doc->Encoding) + u"\n";
  if (edits.Formatted >= 0) out += u"formatted: " + ht::Utf8ToUtf16(JsonQuoted(doc->FormattedHTML(edits.Formatted))) + u"\n";
  WriteText(out);
  return 0;
}

}  // namespace

HTCLI_COMMAND("doc", kUsage, Doc);

}  // namespace htcli

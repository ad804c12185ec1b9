// A parsed document from the shell: the file read into a document on the test canvas (its folder the base of the
// names the content refers to), then what the parse and the tree's normalisation made of it.
#include <memory>
#include <string>

#include "canvas/test_canvas.h"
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

constexpr const char* kUsage = "doc FILE [--quirks auto|doctype|quirks] [--sheet]";

[[noreturn]] void Usage(const std::string& why) { throw UsageError(why + "; usage: htcli " + kUsage); }

// doc FILE: "tag:" the document's tag, "body:" "." when the document is its own body, else the body's tag path,
// "quirks:" yes or no, "title:", one "pi:" line per declaration met before the root, "attrs:" the document's
// attributes, "html:" the markup of its children; with --sheet, "sheet:" and the document sheet's own rules.
int Doc(const Args& args) {
  if (args.empty()) Usage("no file");
  ht::THtQuirksMode quirks = ht::qmAuto;
  bool sheet = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--sheet") {
      sheet = true;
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
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->CurrentFile = FromUtf8(args[0]);
  doc->SetQuirksModeSelector(quirks);
  doc->Parse(text, ht::heDefault, 0);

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
  WriteText(out);
  return 0;
}

}  // namespace

HTCLI_COMMAND("doc", kUsage, Doc);

}  // namespace htcli

// Fields: a SYMBOL instruction writes its character in the Symbol font; a HYPERLINK instruction opens a link that the
// end of its field closes, also when the instruction is met inside a group being skipped.
#include <algorithm>

#include "platform/rtl/strings.h"
#include "rtf/rtf_parser.h"

namespace ht {

namespace {

bool StartsWithText(StringView S, StringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// " \l " (a link into the document) becomes "#"; double quotes go.
String CleanTarget(String Target) {
  for (size_t at; (at = Target.find(u" \\l ")) != String::npos;) Target.replace(at, 4, u"#");
  std::erase(Target, u'"');
  return Target;
}

}  // namespace

void TRTFParser::OpenHyperlink(const String& Target) {
  FlushSection();
  // An empty target opens nothing: the field's result stays plain text. Nor does an instruction outside a field
  // (a stray fldinst, a skipped group): no field end would close its link, which would take in the rest of the text.
  if (Target.empty() || FFieldDepth == 0) return;
  // Links do not nest: a second instruction ends the link the first opened.
  if (!Hyperlink.empty()) AddParaPiece(u"</a>");
  AddParaPiece(u"<a href=\"" + EscapeRTFAttribute(Target) + u"\">");
  Hyperlink = Target;
  FLinkFieldDepth = FFieldDepth;
}

void TRTFParser::ReadFieldInstruction() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  // 1. The instruction's first token.
  if (!tk.NextToken()) return;
  if (StartsWithText(t.Name, u"SYMBOL")) {
    // 2. The character number runs from the eighth character to the first space; only digits make a reference.
    const StringView rest = StringView(t.Name).substr(std::min<size_t>(7, t.Name.size()));
    const size_t space = rest.find(u' ');
    const StringView number = space == StringView::npos ? StringView() : rest.substr(0, space);
    const bool digits = !number.empty() && number.size() <= 7 &&
                        std::all_of(number.begin(), number.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
    if (digits) {
      AddSectionText(u"<span style=\"font-family: Symbol\">&#");
      AddSectionText(number);
      AddSectionText(u";</span>");
      ParaHasText = true;
    }
    return;
  }
  if (StartsWithText(t.Name, u"HYPERLINK")) {
    // 3. The target is the rest of the instruction up to its group end; groups inside it are left out.
    String target = Trim(t.Name);
    target.erase(0, std::min<size_t>(10, target.size()));
    Integer depth = 0;
    bool ended = false;
    while (tk.NextToken()) {
      if (t.CType == rtGroupStart) {
        ++depth;
      } else if (t.CType == rtGroupEnd) {
        if (depth == 0) {
          ended = true;
          break;
        }
        --depth;
      } else if (depth == 0) {
        target += t.Name;
      }
    }
    OpenHyperlink(CleanTarget(std::move(target)));
    if (ended) GroupEnd();
    return;
  }
  // 4. An instruction in a group of its own is skipped (a HYPERLINK in it still opens its link).
  if (t.CType == rtGroupStart) return SkipGroup(1);
  // 5. Anything else is dropped, and the rest is read as content.
}

Boolean TRTFParser::SkippedHyperlink(Integer& Depth) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  String target = Trim(t.Name);
  target.erase(0, std::min<size_t>(10, target.size()));
  for (size_t at; (at = target.find(u" \\l ")) != String::npos;) target.replace(at, 4, u"#");
  bool ended = false;
  if (!target.empty() && target[0] == u'"') {
    // A quoted target may go on in the next tokens up to its closing quote.
    target.erase(0, 1);
    while (target.find(u'"') == String::npos && tk.NextToken()) {
      if (t.CType == rtGroupStart) {
        ++Depth;
        continue;
      }
      if (t.CType == rtGroupEnd) {
        if (Depth == 0) {
          ended = true;
          break;
        }
        --Depth;
        continue;
      }
      target += t.Name;
    }
    const size_t quote = target.find(u'"');
    if (quote != String::npos) target.resize(quote);
  }
  OpenHyperlink(CleanTarget(std::move(target)));
  if (ended) {
    GroupEnd();
    return false;
  }
  return true;
}

}  // namespace ht

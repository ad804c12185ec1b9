// The cascade from the shell: which declarations apply to one element of an HTML file, in the order the computed
// style applies them.
#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace htcli {
namespace {

// The elements of a tree in document order (no recursion: trees can be deep).
std::vector<ht::THtNode*> Elements(ht::THtNode* root) {
  std::vector<ht::THtNode*> out, stack{root};
  while (!stack.empty()) {
    ht::THtNode* n = stack.back();
    stack.pop_back();
    if (ht::IsElementNode(n)) out.push_back(n);
    for (ht::Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  return out;
}

ht::String Hex8(ht::Cardinal v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
  return FromUtf8(buf);
}

// cascade FILE SELECTOR [WIDTH]: for the first element the selector matches, every declaration that applies (the
// user-agent sheet, then the document's <style> sheets, then the element's style attribute), one per line in
// weight-list order: the weight as eight hex digits, the rule-order number and the declaration. @media rules are
// tested for a screen WIDTH pixels wide (1024 when not given).
int Cascade(const Args& args) {
  static const char* const usage = "cascade FILE|- SELECTOR [WIDTH]";
  RequireArgs(args, 2, 3, usage);
  int width = 1024;
  if (args.size() == 3) {
    const auto [end, ec] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), width);
    if (ec != std::errc() || end != args[2].data() + args[2].size() || width < 0) throw UsageError(usage);
  }
  ht::TCSSParser parser(FromUtf8(args[1]) + u"{}", true);
  if (!parser.ParseSection() || parser.Section->Selectors->Count() == 0) throw UsageError("no selector in " + args[1]);
  std::unique_ptr<ht::TCSSSection> rule(parser.Section.release());

  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(ht::DecodeMarkupBytes(ReadInput(args[0])));
  const std::vector<ht::THtNode*> elements = Elements(root.get());

  ht::TCSSStyleSheet document;
  for (ht::THtNode* n : elements)
    if (n->Tag() == u"style") document.Parse(n->TextContent(), -1);

  ht::THtNode* target = nullptr;
  for (ht::THtNode* n : elements) {
    for (ht::Integer i = 0; i < rule->Selectors->Count() && !target; ++i)
      if (ht::TCSSStyleSheet::TestElement(n, static_cast<const ht::TCSSSelector*>(rule->Selectors->GetItem(i)),
                                          ht::TCSSPseudo()))
        target = n;
    if (target) break;
  }
  if (!target) throw std::runtime_error("no element matches " + args[1]);

  ht::TCSSStyleSheet* ua = ht::DefaultStyleSheet();
  ua->TestMediaSets(ht::cmScreen, width, 0);
  document.TestMediaSets(ht::cmScreen, width, 0);
  ht::TCSSWeightList list;
  ua->GetElementSelectors(target, list, ua->Main.get(), ht::TCSSPseudo(), ht::cmScreen, width, 0);
  document.GetElementSelectors(target, list, document.Main.get(), ht::TCSSPseudo(), ht::cmScreen, width, 0);
  ht::TCSSStyleSheet inlineSheet;
  if (target->Attributes()) {
    const ht::String& style = target->GetAttribute(u"style");
    if (!style.empty()) {
      inlineSheet.ParseValues(style, static_cast<ht::Integer>(ht::CSSInlineWeight));
      inlineSheet.GetAllSelectors(list);
    }
  }
  for (const ht::TCSSWeightItem& item : list)
    WriteLine(Hex8(item.Weight) + u" " + ht::IntToStr(static_cast<ht::Int64>(item.Order)) + u" " +
              item.Value->AsString());
  return 0;
}

}  // namespace

HTCLI_COMMAND("cascade", "cascade FILE|- SELECTOR [WIDTH]", Cascade);

}  // namespace htcli

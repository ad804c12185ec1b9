// Style sheets and selectors from the shell: read a sheet and write every rule back as CSS text, and list the
// nodes of an HTML file that a selector matches.
#include <memory>
#include <utility>

#include "base/object_list.h"
#include "css/css_parser.h"
#include "css/css_selectors.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

// css FILE: the sheet's @charset and @import lines, then every rule, @media and @keyframes blocks around the rules
// read inside them.
int Css(const Args& args) {
  RequireArgs(args, 1, 1, "css FILE|-");
  // The bytes are let go once converted, and the text written as it comes: a large sheet is held once, as the
  // reader's text, and never as a whole output.
  ht::String text;
  {
    const InputBytes bytes(args[0]);
    text = ht::Utf8ToUtf16(bytes.View());
  }
  ht::WriteStyleSheet(std::move(text), [](ht::StringView piece) { WriteText(piece); });
  return 0;
}

void MatchWalk(ht::THtNode* node, const std::vector<const ht::TCSSSelector*>& selectors, ht::TCSSMatchPass& pass) {
  if (!node) return;
  if (ht::IsElementNode(node)) {
    for (const ht::TCSSSelector* s : selectors) {
      if (ht::SelectorChainMatches(s, node, &ht::StructuralPseudoState, &pass)) {
        if (auto* html = dynamic_cast<ht::THtmlNode*>(node)) WriteLine(html->OuterHTML());
        break;
      }
    }
  }
  for (ht::Integer i = 0; i < node->Count(); ++i) MatchWalk(node->GetNode(i), selectors, pass);
}

// match SELECTOR FILE: the outer HTML of every element the selector (or selector list) matches, in document order.
int Match(const Args& args) {
  RequireArgs(args, 2, 2, "match SELECTOR FILE|-");
  ht::TCSSParser parser(FromUtf8(args[0]) + u"{}", true);
  std::vector<const ht::TCSSSelector*> selectors;
  if (!parser.ParseSection() || parser.Section->Selectors->Count() == 0) throw UsageError("no selector in " + args[0]);
  std::unique_ptr<ht::TCSSSection> rule(parser.Section.release());
  for (ht::Integer i = 0; i < rule->Selectors->Count(); ++i)
    selectors.push_back(static_cast<const ht::TCSSSelector*>(rule->Selectors->GetItem(i)));
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(args[1]));
  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(u"");
  root->Parse(text);
  // One pass for the whole walk: the tree does not change while it is matched.
  ht::TCSSMatchPass pass;
  MatchWalk(root.get(), selectors, pass);
  return 0;
}

}  // namespace

HTCLI_COMMAND("css", "css FILE|-", Css);
HTCLI_COMMAND("match", "match SELECTOR FILE|-", Match);

}  // namespace htcli

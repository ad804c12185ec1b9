// The fragment analyzer over arbitrary HTML (as UTF-8), as paste hands it over: parsing and collapsing the root,
// every query, the split question for a caret inside a paragraph, a list item and a heading, and the changes made
// before insertion. Nothing may crash, hang or leave the root's children in a state the queries cannot walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "editor/core/html_analyzer.h"
#include "markup/markup_startup.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace {

// The first text node of Root in document order.
ht::THtNode* FirstText(ht::THtNode* Root) {
  for (ht::THtNode* n = Root; n; n = n->NextNode())
    if (n->Tag().empty() && !n->Content().empty()) return n;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::MarkupStartup(), true);
  (void)started;
  // Carets: text inside formatting inside a paragraph, a list item and a heading.
  static std::unique_ptr<ht::THtmlNode> Context = [] {
    std::unique_ptr<ht::THtmlNode> c = ht::THtmlNode::CreateTagged(ht::String());
    c->Parse(u"<p><b><i>p</i></b></p><ul><li><u>l</u></li></ul><h2><code>h</code></h2>");
    return c;
  }();
  const ht::String html = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  ht::THtmlAnalyzer a(html);
  auto ask = [&a](ht::THtNode* E) {
    (void)a.FirstNode();
    (void)a.PlainText();
    (void)a.HasBlocks();
    (void)a.HasInline();
    (void)a.HasTableCells();
    (void)a.SingleBlock();
    (void)a.LeadingText();
    (void)a.TrailingText();
    (void)a.FindNode(u"li");
    (void)a.HasRootTag(u"p");
    (void)a.IsBlockNode(a.FirstNode());
    if (E) (void)a.NeedsBlockSplit(E);
  };
  for (ht::THtNode* n = FirstText(Context.get()); n; n = FirstText(n->NextNode())) ask(n);
  a.CheckListItems();
  ask(FirstText(Context.get()));
  a.RemoveInheritedFormatting(FirstText(Context.get()));
  a.RemoveUnallowedBlocks(a.FirstNode());
  ask(nullptr);
  a.DeleteLeadingText();
  a.DeleteTrailingText();
  ask(nullptr);
  (void)a.Root()->GetOuterHTML();
  return 0;
}

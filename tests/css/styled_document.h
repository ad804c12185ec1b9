// A small document of styled nodes for tests: the HTML is parsed under a styled root, presentational attributes
// are read as the element layer reads them, the <style> elements and an optional extra sheet form the document's
// sheet, and one style pass computes every node's style.
#pragma once

#include <memory>

#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_node_queries.h"
#include "css/css_style_pass.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"

namespace ht::testing {

class TStyledDocument {
 public:
  explicit TStyledDocument(const String& Html, const String& Css = String(),
                           const THtNodeMeta* NodeClass = TStyledHTMLNode::ClassRef()) {
    Root = THtmlNode::CreateTagged(NodeClass, u"");
    Root->Parse(Html);
    if (!Css.empty()) Sheet.Parse(Css, -1);
    Walk(Root.get());
    Sheet.TestMediaSets(cmScreen, 1024, 0);
    DefaultStyleSheet()->TestMediaSets(cmScreen, 1024, 0);
    Restyle();
  }

  void Restyle() {
    TStylePass pass(&Sheet);
    pass.StyleTree(RootNode());
  }

  TStyledHTMLNode* RootNode() const { return AsStyledNode(Root.get()); }

  // The first node in document order (the root included) that the selector list matches.
  TStyledHTMLNode* Find(const String& Selector) const {
    const TJQueryProcessor q(Selector);
    if (q.Matches(Root.get())) return RootNode();
    auto list = RootNode()->GetJQueryList(Selector, true);
    return list->Count() ? AsStyledNode(list->GetNode(0)) : nullptr;
  }

  TBaseElementStyle& Style(const String& Selector) const { return *Find(Selector)->BaseStyle(); }

  std::unique_ptr<THtmlNode> Root;
  TCSSStyleSheet Sheet;

 private:
  void Walk(THtNode* N) {
    if (N->Tag() == u"style") Sheet.Parse(N->TextContent(), -1);
    if (TStyledHTMLNode* s = AsStyledNode(N)) s->ParsePresentationalAttributes();
    for (Integer i = 0; i < N->Count(); ++i) Walk(N->GetNode(i));
  }
};

}  // namespace ht::testing

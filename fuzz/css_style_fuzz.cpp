// Styled documents over arbitrary text: the text is read as HTML under a styled root (its presentational
// attributes, style attributes and <style> elements included) and as the document's sheet; a style pass computes
// every node's style, the getters read them, inline and virtual styles are edited and the document is styled
// again, and the text's first line is asked as a selector query. None of it may fail, hang or leak, and no style
// may keep a declaration that went away (AddressSanitizer).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_block_floats.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_parser.h"
#include "css/css_startup.h"
#include "css/css_style_pass.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"

namespace {

void Collect(ht::THtNode* root, std::vector<ht::TStyledHTMLNode*>& out) {
  std::vector<ht::THtNode*> stack{root};
  while (!stack.empty()) {
    ht::THtNode* n = stack.back();
    stack.pop_back();
    if (auto* s = ht::AsStyledNode(n)) out.push_back(s);
    for (ht::Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

void ReadAll(ht::TStyledHTMLNode* n) {
  ht::TBaseElementStyle* s = n->BaseStyle();
  if (!s) return;
  volatile float sink = s->FontSize().ToPixels() + s->Width().ToPixels() + s->Height().ToPixels() +
                        s->BorderTopWidth().ToPixels() + s->BorderLeftWidth().ToPixels();
  (void)sink;
  (void)s->FontFamily();
  (void)s->BackgroundColor();
  (void)s->ListStyleType();
  (void)n->BackgroundColor();
  (void)n->RelativeWidth();
  (void)n->StyleHeight();
  // Getters with their own reading of shorthands and lists, and the box geometry derived from them.
  volatile float more = s->LineHeight().ToPixels() + s->MarginLeftPx() + s->PaddingLeft().ToPixels() +
                        s->OutlineWidthPx() + s->BorderTopWidthPx() + s->ColumnGap().ToPixels() + s->Opacity();
  (void)more;
  (void)s->TextAlign();
  (void)s->VerticalAlign();
  (void)s->Page();
  (void)s->ColumnRule();
  (void)s->BorderOneStyle();
  (void)s->BorderPresent();
  (void)s->BorderOneRadius(4, 4);
  (void)s->MaxBorderRadius();
  (void)s->BorderSpacingY();
  (void)s->NoShadow();
  (void)s->TextShadow();
  (void)s->OverflowX();
  n->CalcBoxDeltas();
  n->CalcSizeFlags(true);
  n->OuterRect = ht::TRectF{0, 0, 100, 50};
  n->CalcRects();
  (void)n->ColumnCount();
  (void)n->MaxWidth();
  (void)n->RelativeHeight();
  (void)n->IsBlockContainer();
  (void)n->InAbsoluteContainer();
  (void)n->BlockContainer();
  (void)n->PositionedAncestor();
  n->FloatMap().InheritFromContainer();
  n->FloatMap().AddFloat(n, true);
  ht::Single l = 0, r = 0;
  (void)n->FloatMap().FitTop(30, 0, 10, n, l, r, false, false);
  ht::Cardinal c = 0;
  s->GetColorProp(ht::cspColor, c, true, true);
  s->SaveLastProps();
  s->FLastProps.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));

  auto root = ht::THtmlNode::CreateTagged(ht::TStyledHTMLNode::ClassRef(), u"");
  root->Parse(text);
  std::vector<ht::TStyledHTMLNode*> nodes;
  Collect(root.get(), nodes);

  ht::TCSSStyleSheet sheet;
  try {
    sheet.Parse(text, -1);
    for (ht::TStyledHTMLNode* n : nodes) {
      if (n->Tag() == u"style") sheet.Parse(n->TextContent(), -1);
      n->ParsePresentationalAttributes();
    }
  } catch (const ht::ECSSParserError&) {
  }
  sheet.TestMediaSets(ht::cmScreen, 800, 0);
  ht::TStylePass pass(&sheet);
  pass.StyleTree(ht::AsStyledNode(root.get()));
  for (ht::TStyledHTMLNode* n : nodes) ReadAll(n);

  // Edits of inline and virtual style between passes.
  const ht::String half = text.substr(0, text.size() / 2);
  for (size_t i = 0; i < nodes.size() && i < 8; ++i) {
    ht::TStyledHTMLNode* n = nodes[i];
    try {
      switch ((size + i) % 4) {
        case 0: n->AddCSS(half, i % 2 == 0); break;
        case 1: n->AddVirtualCSS(half); break;
        case 2: n->AddVirtualCSS2(u"color", half); break;
        default: n->SetAttribute(u"style", half); break;
      }
      n->ClearCSS(u"color", true);
    } catch (const ht::ECSSParserError&) {
    }
    ReadAll(n);
  }
  pass.StyleTree(ht::AsStyledNode(root.get()));
  for (ht::TStyledHTMLNode* n : nodes) ReadAll(n);

  if (!nodes.empty()) {
    (void)nodes.back()->InnerText();
    ht::TStringList lines;
    nodes.front()->DebugPrint(u"", lines);
  }
  const ht::String query = text.substr(0, text.find(u'\n'));
  try {
    auto found = ht::AsStyledNode(root.get())->GetJQueryList(query, false);
    for (ht::THtNode* n : *found) (void)n->Tag();
  } catch (const ht::ECSSParserError&) {
  }
  return 0;
}

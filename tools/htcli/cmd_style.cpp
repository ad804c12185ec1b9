// Computed styles from the shell: an HTML file is styled as a document of styled nodes, and named properties of
// one element are read the way the computed style's getters answer them.
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/color_values.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_node_queries.h"
#include "css/css_parser.h"
#include "css/css_style_pass.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

using ht::String;
using ht::TBaseElementStyle;

std::vector<ht::THtNode*> Nodes(ht::THtNode* root) {
  std::vector<ht::THtNode*> out, stack{root};
  while (!stack.empty()) {
    ht::THtNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (ht::Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  return out;
}

String Pixels(ht::TMeasure m) {
  if (m.GetAuto()) return u"auto";
  return ht::FormatMeasureNumber(m.ToPixels()) + u"px";
}

String Number(ht::Single v) { return ht::FormatMeasureNumber(v); }

String FontStyles(ht::THtFontStyles s) {
  String r = u"[";
  for (int i = 0; i < ht::EnumCount<ht::THtFontStyle>(); ++i)
    if (s.Contains(static_cast<ht::THtFontStyle>(i))) {
      if (r.size() > 1) r += u' ';
      r += ht::EnumName(static_cast<ht::THtFontStyle>(i));
    }
  return r + u"]";
}

String TokensText(const ht::TCSSValue* v) {
  String r;
  if (!v) return r;
  for (const ht::TCSSToken& t : v->Tokens) {
    if (!r.empty()) r += u' ';
    r += t.Name;
  }
  return r;
}

// A property without a getter of its own: its declaration read by the property's value type, with inheritance as
// the property table says.
String ByType(TBaseElementStyle& s, const ht::TCSSPropRec& row) {
  switch (row.PropType) {
    case ht::cptLength: {
      ht::TMeasure m;
      s.GetMeasureProp(row.ID, m, s.GetPropParent(row), row.Inherited, true);
      return Pixels(m);
    }
    case ht::cptColor: {
      ht::Cardinal c = 0;
      s.GetColorProp(row.ID, c, row.Inherited, true);
      return ht::ARGBToHtmlColor(c);
    }
    case ht::cptNumber: {
      ht::Single v = row.DefaultValue;
      s.GetNumberProp(row.ID, v, row.Inherited, true);
      return Number(v);
    }
    case ht::cptEnum: {
      const ht::TCSSValue* v = s.FindProp(row.ID, row.Inherited);
      if (!row.EnumType) return TokensText(v);
      const ht::Cardinal c = v ? v->FirstColor() : 0;
      return ht::EnumName(row.EnumType, c < static_cast<ht::Cardinal>(row.EnumType->Count) ? static_cast<ht::Integer>(c) : 0);
    }
    default:
      return TokensText(s.FindProp(row.ID, row.Inherited));
  }
}

using TGetter = std::function<String(TBaseElementStyle&)>;

const ht::THtFontStyles kLines{ht::hfsUnderline, ht::hfsStrikeOut};

const std::vector<std::pair<const char16_t*, TGetter>>& Getters() {
  static const std::vector<std::pair<const char16_t*, TGetter>> getters = {
      {u"display", [](TBaseElementStyle& s) { return ht::EnumName(s.Display()); }},
      {u"position", [](TBaseElementStyle& s) { return ht::EnumName(s.Position()); }},
      {u"z-index", [](TBaseElementStyle& s) { return ht::IntToStr(s.ZIndex); }},
      {u"clear", [](TBaseElementStyle& s) { return ht::IntToStr(s.Clear); }},
      {u"white-space", [](TBaseElementStyle& s) { return ht::EnumName(s.WhiteSpace); }},
      {u"word-break", [](TBaseElementStyle& s) { return ht::EnumName(s.CalculatedWordBreak); }},
      {u"direction", [](TBaseElementStyle& s) { return ht::EnumName(s.CalculatedDirection); }},
      {u"visibility", [](TBaseElementStyle& s) { return ht::EnumName(s.Visibility); }},
      {u"zoom", [](TBaseElementStyle& s) { return Number(s.Zoom); }},
      // The computed text style bits: weight and slant, and the line bits.
      {u"font-weight", [](TBaseElementStyle& s) { return FontStyles(s.CalculatedTextStyle - kLines); }},
      {u"font-style", [](TBaseElementStyle& s) { return FontStyles(s.CalculatedTextStyle - kLines); }},
      {u"text-decoration", [](TBaseElementStyle& s) { return FontStyles(s.CalculatedTextStyle * kLines); }},
      {u"text-decoration-line", [](TBaseElementStyle& s) { return FontStyles(s.CalculatedTextStyle * kLines); }},
      {u"font-size", [](TBaseElementStyle& s) { return Pixels(s.FontSize()); }},
      {u"font-family", [](TBaseElementStyle& s) { return s.FontFamily(); }},
      {u"width", [](TBaseElementStyle& s) { return Pixels(s.Width()); }},
      {u"height", [](TBaseElementStyle& s) { return Pixels(s.Height()); }},
      {u"list-style-type", [](TBaseElementStyle& s) { return ht::EnumName(s.ListStyleType()); }},
      {u"background-color", [](TBaseElementStyle& s) { return ht::ARGBToHtmlColor(s.BackgroundColor()); }},
      {u"border-top-width", [](TBaseElementStyle& s) { return Pixels(s.BorderTopWidth()); }},
      {u"border-right-width", [](TBaseElementStyle& s) { return Pixels(s.BorderRightWidth()); }},
      {u"border-bottom-width", [](TBaseElementStyle& s) { return Pixels(s.BorderBottomWidth()); }},
      {u"border-left-width", [](TBaseElementStyle& s) { return Pixels(s.BorderLeftWidth()); }},
  };
  return getters;
}

String ComputedValue(TBaseElementStyle& s, const String& name) {
  for (const auto& [n, getter] : Getters())
    if (name == n) return getter(s);
  const ht::TCSSPropRec* row = ht::FindCSSProperty(name);
  if (!row || row->ID == ht::cspUnknown) throw std::runtime_error("unknown property " + ht::Utf16ToUtf8(name));
  return ByType(s, *row);
}

// style FILE SELECTOR PROPERTY...: styles the file as a document (the user-agent sheet, its <style> sheets tested
// for a 1024 pixels wide screen, presentational attributes and style attributes; 16 px at the root) and, for the
// first element in document order the selector list matches, prints each property as "name: value", one per line.
// Lengths are in pixels ("auto" when not set), colours as #RRGGBB[AA], enumerations by their names.
int Style(const Args& args) {
  static const char* const usage = "style FILE|- SELECTOR PROPERTY...";
  RequireArgs(args, 3, static_cast<size_t>(-1), usage);
  const ht::TJQueryProcessor query(FromUtf8(args[1]));
  if (!query.Rule || query.Rule->Selectors->Count() == 0) throw UsageError("no selector in " + args[1]);

  std::unique_ptr<ht::THtmlNode> root = ht::THtmlNode::CreateTagged(ht::TStyledHTMLNode::ClassRef(), u"");
  root->Parse(ht::DecodeMarkupBytes(ReadInput(args[0])));
  const std::vector<ht::THtNode*> nodes = Nodes(root.get());

  ht::TCSSStyleSheet document;
  for (ht::THtNode* n : nodes) {
    if (n->Tag() == u"style") document.Parse(n->TextContent(), -1);
    if (auto* s = ht::AsStyledNode(n)) s->ParsePresentationalAttributes();
  }
  ht::DefaultStyleSheet()->TestMediaSets(ht::cmScreen, 1024, 0);
  document.TestMediaSets(ht::cmScreen, 1024, 0);
  ht::TStylePass pass(&document);
  pass.StyleTree(ht::AsStyledNode(root.get()));

  ht::TStyledHTMLNode* target = nullptr;
  for (ht::THtNode* n : nodes)
    if (ht::IsElementNode(n) && query.Matches(n)) {
      target = ht::AsStyledNode(n);
      break;
    }
  if (!target || !target->BaseStyle()) throw std::runtime_error("no element matches " + args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    const String name = ht::LowerCase(FromUtf8(args[i]));
    WriteLine(name + u": " + ComputedValue(*target->BaseStyle(), name));
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("style", "style FILE|- SELECTOR PROPERTY...", Style);

}  // namespace htcli

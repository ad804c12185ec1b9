// Computed styles from the shell: an HTML file is styled as a document of styled nodes, and named properties of
// one element are read the way the computed style's getters answer them.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/color_values.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_node_queries.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "document/document.h"
#include "htcli.h"
#include "layout/element_style.h"
#include "markup/html_parser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

using ht::String;
using ht::TBaseElementStyle;

// Walks the tree with an explicit stack instead of recursion and returns it in document order, the
// root itself first. A root with children A and B, where A holds A1, gives root, A, A1, B. Style
// relies on this order twice: the first match in the list is the first in the document, and a
// container comes before its content. The root must not be null, and the pointers are borrowed
// from the tree.
std::vector<ht::THtNode*> Nodes(ht::THtNode* root) {
  std::vector<ht::THtNode*> out, stack{root};
  while (!stack.empty()) {
    ht::THtNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    // Children go on the stack last to first, so the first child is popped next and its whole
    // subtree is listed before its sibling. Pushing them forwards would list siblings in reverse.
    // The index has to be signed: a node without children starts at -1 and skips the loop.
    for (ht::Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  return out;
}

// Auto is tested before the conversion, so a length that is not set prints as a word and cannot be
// mistaken for a number of pixels.
String Pixels(ht::TMeasure m) {
  if (m.GetAuto()) return u"auto";
  return ht::FormatMeasureNumber(m.ToPixels()) + u"px";
}

String Number(ht::Single v) { return ht::FormatMeasureNumber(v); }

// Lists the members of the set in the order the enumeration declares them, parted by spaces inside
// brackets. An empty set gives "[]", so the value is visible even when no bit is set.
String FontStyles(ht::THtFontStyles s) {
  String r = u"[";
  for (int i = 0; i < ht::EnumCount<ht::THtFontStyle>(); ++i)
    if (s.Contains(static_cast<ht::THtFontStyle>(i))) {
      // The string already holds the opening bracket, so a size above 1 means that a name has been
      // written and a space is due.
      if (r.size() > 1) r += u' ';
      r += ht::EnumName(static_cast<ht::THtFontStyle>(i));
    }
  return r + u"]";
}

// Joins the token names with single spaces; nothing else of a token is shown. A null value,
// meaning no declaration was found, gives an empty string, so callers can pass the result of a
// lookup straight in.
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
  // The property table's type picks the reader, and its Inherited flag is passed on in each case,
  // so a property added to the table prints here without an entry in Getters. Types without a case
  // of their own fall back to the tokens of the declaration.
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
      // Starts from the table's default, so that is the number printed if the lookup leaves v as
      // it is.
      ht::Single v = row.DefaultValue;
      s.GetNumberProp(row.ID, v, row.Inherited, true);
      return Number(v);
    }
    case ht::cptEnum: {
      const ht::TCSSValue* v = s.FindProp(row.ID, row.Inherited);
      // Without a list of names in the table the ordinal could not be turned into a keyword, so
      // the declaration's tokens are printed as they are.
      if (!row.EnumType) return TokensText(v);
      // The ordinal of an enumerated value is read through FirstColor, the value's first cardinal.
      // A missing declaration counts as ordinal 0.
      const ht::Cardinal c = v ? v->FirstColor() : 0;
      // An ordinal outside the enumeration falls back to 0, the first name: with a Count of 4, an
      // ordinal of 3 is kept and 7 becomes 0. The comparison is unsigned and comes before the
      // cast, so a huge cardinal cannot turn into a negative index.
      return ht::EnumName(row.EnumType, c < static_cast<ht::Cardinal>(row.EnumType->Count) ? static_cast<ht::Integer>(c) : 0);
    }
    default:
      return TokensText(s.FindProp(row.ID, row.Inherited));
  }
}

using TGetter = std::function<String(TBaseElementStyle&)>;

// Splits the computed text style in two: the getters below use set difference (-) for the bits
// outside this mask and intersection (*) for those inside. For a bold, underlined element
// font-weight shows the bold bit and text-decoration the underline bit. font-weight and font-style
// share the same difference, so both print the same set.
const ht::THtFontStyles kLines{ht::hfsUnderline, ht::hfsStrikeOut};

// Maps CSS property names to readers of the computed style. The keys must be lower case, because
// both callers lower the name before ComputedValue compares it. An entry here takes precedence
// over the generic reading in ByType. The table is built on the first call and lives until the
// program ends, so the returned reference stays valid.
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

String Bool(bool b) { return b ? u"True" : u"False"; }
String Color(ht::Cardinal c) { return ht::ARGBToHtmlColor(c); }
// Deduces the enumeration type from the argument, so the entries in NamedGetters need not spell it
// out.
template <class E>
String Enum(E v) {
  return ht::EnumName(v);
}
String Pair(ht::TMeasure x, ht::TMeasure y) { return Pixels(x) + u" " + Pixels(y); }
using TPairGetter = void (TBaseElementStyle::*)(ht::TMeasure&, ht::TMeasure&);
// The radius getters return their two measures through reference parameters. The member pointer
// lets one function serve the general radius and the four corners, where a table entry has to be a
// single expression.
String Radius(TBaseElementStyle& s, TPairGetter g) {
  ht::TMeasure x, y;
  (s.*g)(x, y);
  return Pair(x, y);
}
// An empty shadow is "none"; otherwise the order is x, y, blur, colour, with "inset" in front for
// an inner shadow.
String Shadow(const ht::TElementShadow& sh) {
  if (sh.IsEmpty()) return u"none";
  String r = Pixels(sh.X) + u" " + Pixels(sh.Y) + u" " + Pixels(sh.Blur) + u" " + Color(sh.Color);
  return sh.Inset ? u"inset " + r : r;
}
// Asks for at least one digit, so an empty set of flags still prints as "$0".
String Hex(ht::Cardinal v) { return u"$" + ht::IntToHex(v, 1); }

// The getters by their own names (as written, capitals included), and the node's box geometry after box deltas
// and size flags were computed for every node, containers first.
using TNodeGetter = std::function<String(ht::TStyledHTMLNode&, TBaseElementStyle&)>;

// Keys are compared exactly, capitals included, which keeps them apart from the lower-case names
// in Getters. Entries may read the style s, the node n or both. Those that read box geometry need
// CalcBoxDeltas and CalcSizeFlags to have run on the node; the table does not do this itself, so
// its callers must.
const std::vector<std::pair<const char16_t*, TNodeGetter>>& NamedGetters() {
// The name is turned into a string and joined to the empty u"" literal, which makes it UTF-16:
// G(Float, ...) gets the key u"Float". Expr sees the lambda's parameters as n and s, so those
// names are part of the macro's contract; the void casts silence warnings where one is not used. A
// comma in Expr must stand inside parentheses, since braces and square brackets do not keep the
// preprocessor from splitting the argument.
#define G(Name, Expr) {u"" #Name, [](ht::TStyledHTMLNode & n, TBaseElementStyle & s) -> String { (void)n; (void)s; return Expr; }}
  static const std::vector<std::pair<const char16_t*, TNodeGetter>> getters = {
      G(Float, Enum(s.Float())), G(JustifyContent, Enum(s.JustifyContent())), G(AlignItems, Enum(s.AlignItems())),
      G(AlignSelf, Enum(s.AlignSelf())), G(FlexDirection, Enum(s.FlexDirection())), G(FlexWrap, Enum(s.FlexWrap())),
      G(FlexGrow, Number(s.FlexGrow())), G(FlexShrink, Number(s.FlexShrink())), G(Appearance, Enum(s.Appearance())),
      G(Resize, Enum(s.Resize())), G(TableLayout, Enum(s.TableLayout())), G(TextOverflow, Enum(s.TextOverflow())),
      G(TextDecorationStyle, Enum(s.TextDecorationStyle())), G(Draggable, Enum(s.Draggable())),
      G(PageBreakBefore, Enum(s.PageBreakBefore())), G(PageBreakAfter, Enum(s.PageBreakAfter())),
      G(PageBreakInside, Enum(s.PageBreakInside())), G(BreakAfter, Enum(s.BreakAfter())),
      G(BackgroundRepeat, Enum(s.BackgroundRepeat())), G(BackgroundAttachment, Enum(s.BackgroundAttachment())),
      G(BackgroundOrigin, Enum(s.BackgroundOrigin())), G(TextTransform, Enum(s.TextTransform())),
      G(Cursor, Enum(s.Cursor())), G(Direction, Enum(s.Direction())), G(WritingMode, Enum(s.WritingMode())),
      G(WordWrap, Enum(s.WordWrap())), G(WordBreak, Enum(s.WordBreak())), G(Hyphens, Enum(s.Hyphens())),
      G(BorderCollapse, Enum(s.BorderCollapse())), G(ListStyleType, Enum(s.ListStyleType())),
      G(ListStylePosition, Enum(s.ListStylePosition())), G(PointerEvents, Enum(s.PointerEvents())),
      G(ContentEditable, Bool(s.ContentEditable())), G(ColumnCount, ht::IntToStr(s.ColumnCount())),
      G(Opacity, Number(s.Opacity())), G(TextColor, Color(s.TextColor())),
      G(TextDecorationColor, Color(s.TextDecorationColor())), G(BackgroundColor, Color(s.BackgroundColor())),
      G(BackgroundPresent, Bool(s.BackgroundPresent())), G(TextStyle, FontStyles(s.TextStyle())),
      G(FontStyle, FontStyles(s.FontStyle())), G(Filter, TokensText(s.Filter())), G(TabStops, TokensText(s.TabStops())),
      G(BoxReflect, TokensText(s.BoxReflect())), G(PageSize, s.PageSize()), G(RunningBlock, s.RunningBlock()),
      G(Left, Pixels(s.Left())), G(Right, Pixels(s.Right())), G(Top, Pixels(s.Top())), G(Bottom, Pixels(s.Bottom())),
      G(Width, Pixels(s.Width())), G(Height, Pixels(s.Height())), G(MinWidth, Pixels(s.MinWidth())),
      G(MaxWidth, Pixels(s.MaxWidth())), G(MinHeight, Pixels(s.MinHeight())), G(MaxHeight, Pixels(s.MaxHeight())),
      G(FlexBasis, Pixels(s.FlexBasis())), G(TextIndent, Pixels(s.TextIndent())),
      G(LetterSpacing, Pixels(s.LetterSpacing())), G(WordSpacing, Pixels(s.WordSpacing())),
      G(TabInterval, Pixels(s.TabInterval())), G(ColumnWidth, Pixels(s.ColumnWidth())),
      G(ColumnGap, Pixels(s.ColumnGap())), G(BackgroundPositionX, Pixels(s.BackgroundPositionX())),
      G(BackgroundPositionY, Pixels(s.BackgroundPositionY())), G(MarginLeft, Pixels(s.MarginLeft())),
      G(MarginTop, Pixels(s.MarginTop())), G(MarginRight, Pixels(s.MarginRight())),
      G(MarginBottom, Pixels(s.MarginBottom())), G(PaddingLeft, Pixels(s.PaddingLeft())),
      G(PaddingTop, Pixels(s.PaddingTop())), G(PaddingRight, Pixels(s.PaddingRight())),
      G(PaddingBottom, Pixels(s.PaddingBottom())), G(MarginLeftPx, Number(s.MarginLeftPx())),
      G(MarginTopPx, Number(s.MarginTopPx())), G(MarginRightPx, Number(s.MarginRightPx())),
      G(MarginBottomPx, Number(s.MarginBottomPx())), G(PaddingLeftPx, Number(s.PaddingLeftPx())),
      G(PaddingTopPx, Number(s.PaddingTopPx())), G(PaddingRightPx, Number(s.PaddingRightPx())),
      G(PaddingBottomPx, Number(s.PaddingBottomPx())), G(FontSize, Pixels(s.FontSize())),
      G(LineHeight, s.LineHeight().AsString()), G(FontFamily, s.FontFamily()), G(TextAlign, Enum(s.TextAlign())),
      G(VerticalAlign, Enum(s.VerticalAlign())), G(TextDecorationLine, Enum(s.TextDecorationLine())),
      G(BoxSizing, Enum(s.BoxSizing())), G(OverflowX, Enum(s.OverflowX())), G(OverflowY, Enum(s.OverflowY())),
      G(Page, ht::IntToStr(s.Page())),
      G(ColumnRule, [&] {
        // The lambda is called on the spot because Expr has to be one expression, yet the rule
        // should be fetched once and its three parts read from the same copy.
        const ht::TCSSColumnRule r = s.ColumnRule();
        return Pixels(r.Width) + u" " + Enum(r.Style) + u" " + Color(r.Color);
      }()),
      G(BorderTopStyle, Enum(s.BorderTopStyle())), G(BorderRightStyle, Enum(s.BorderRightStyle())),
      G(BorderBottomStyle, Enum(s.BorderBottomStyle())), G(BorderLeftStyle, Enum(s.BorderLeftStyle())),
      G(BorderTopColor, Color(s.BorderTopColor())), G(BorderRightColor, Color(s.BorderRightColor())),
      G(BorderBottomColor, Color(s.BorderBottomColor())), G(BorderLeftColor, Color(s.BorderLeftColor())),
      G(BorderTopWidth, Pixels(s.BorderTopWidth())), G(BorderRightWidth, Pixels(s.BorderRightWidth())),
      G(BorderBottomWidth, Pixels(s.BorderBottomWidth())), G(BorderLeftWidth, Pixels(s.BorderLeftWidth())),
      G(BorderTopWidthPx, Number(s.BorderTopWidthPx())), G(BorderRightWidthPx, Number(s.BorderRightWidthPx())),
      G(BorderBottomWidthPx, Number(s.BorderBottomWidthPx())), G(BorderLeftWidthPx, Number(s.BorderLeftWidthPx())),
      G(BorderPresent, Bool(s.BorderPresent())), G(BorderOneStyle, Bool(s.BorderOneStyle())),
      G(BorderRadius, Radius(s, &TBaseElementStyle::BorderRadius)),
      G(BorderTopLeftRadius, Radius(s, &TBaseElementStyle::BorderTopLeftRadius)),
      G(BorderTopRightRadius, Radius(s, &TBaseElementStyle::BorderTopRightRadius)),
      G(BorderBottomLeftRadius, Radius(s, &TBaseElementStyle::BorderBottomLeftRadius)),
      G(BorderBottomRightRadius, Radius(s, &TBaseElementStyle::BorderBottomRightRadius)),
      G(MaxBorderRadius, ht::IntToStr(s.MaxBorderRadius())),
      G(BorderSpacingX, Pixels(s.BorderSpacingX())), G(BorderSpacingY, Pixels(s.BorderSpacingY())),
      G(OutlineStyle, Enum(s.OutlineStyle())), G(OutlineColor, Color(s.OutlineColor())),
      G(OutlineWidthPx, Number(s.OutlineWidthPx())), G(BoxShadow, Shadow(s.BoxShadow())),
      G(TextShadow, Shadow(s.TextShadow())), G(NoShadow, Bool(s.NoShadow())), G(NoTextShadow, Bool(s.NoTextShadow())),
      G(HasTransform, Bool(s.HasTransform())), G(TransitionDelay, ht::IntToStr(s.TransitionDelay())),
      // Box geometry of the node.
      G(SizeFlags, Hex(n.SizeFlags)), G(BoxDeltas, Number(n.MarginLeft) + u" " + Number(n.BorderLeft) + u" " +
                                                       Number(n.PaddingLeft()) + u" " + Number(n.PaddingRight()) +
                                                       u" " + Number(n.BorderRight) + u" " + Number(n.MarginRight)),
      G(NodeMinWidth, ht::IntToStr(n.MinWidth())), G(NodeMaxWidth, ht::IntToStr(n.MaxWidth())),
      G(NodeMinHeight, ht::IntToStr(n.MinHeight())), G(NodeMaxHeight, ht::IntToStr(n.MaxHeight())),
      G(RelativeWidth, Bool(n.RelativeWidth())), G(RelativeHeight, Bool(n.RelativeHeight())),
      G(OutofFlow, Bool(n.OutofFlow())), G(IsBlock, Bool(n.IsBlock())),
      G(IsBlockOrInlineBlock, Bool(n.IsBlockOrInlineBlock())), G(IsBlockContainer, Bool(n.IsBlockContainer())),
      G(IsAbsoluteContainer, Bool(n.IsAbsoluteContainer())), G(InFixedContainer, Bool(n.InFixedContainer())),
      G(InAbsoluteContainer, Bool(n.InAbsoluteContainer())),
      G(MarginCollapsible, Bool(n.MarginCollapsible(0)) + u" " + Bool(n.MarginCollapsible(2))),
  };
#undef G
  return getters;
}

// Expects the name in lower case. The readers in Getters are tried first, then the property table:
// "width" is answered by the former, "opacity" has no entry there and is read by its type.
String ComputedValue(TBaseElementStyle& s, const String& name) {
  for (const auto& [n, getter] : Getters())
    if (name == n) return getter(s);
  const ht::TCSSPropRec* row = ht::FindCSSProperty(name);
  // A name without a row and a row marked as unknown are treated alike, and the message repeats
  // the name as it was looked up.
  if (!row || row->ID == ht::cspUnknown) throw std::runtime_error("unknown property " + ht::Utf16ToUtf8(name));
  return ByType(s, *row);
}

// style FILE SELECTOR PROPERTY...: loads the file into a document and runs its style pass (the user-agent sheet,
// its <style> sheets tested for a 1024 pixels wide screen, presentational attributes and style attributes; 16 px at
// the root) and, for the
// first element in document order the selector list matches, prints each property as "name: value", one per line.
// Lengths are in pixels ("auto" when not set), colours as #RRGGBB[AA], enumerations by their names. A getter's own
// name (AlignSelf, BorderOneStyle, SizeFlags ...) prints what that getter answers; the node's box getters see box
// deltas and size flags computed for the whole document, without layout.
int Style(const Args& args) {
  static const char* const usage = "style FILE|- SELECTOR PROPERTY...";
  // The largest size_t as upper bound leaves the number of properties open; the minimum of 3
  // stands for the file, the selector and one property.
  RequireArgs(args, 3, static_cast<size_t>(-1), usage);
  const ht::TJQueryProcessor query(FromUtf8(args[1]));
  // The selector is parsed and checked before the input is read, so a bad one is reported as a
  // usage error without loading a document.
  if (!query.Rule || query.Rule->Selectors->Count() == 0) throw UsageError("no selector in " + args[1]);

  // Declared before the document so that it is destroyed after it, as locals go in reverse order.
  LayoutLayerUse layers;
  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  // The width has to be set before RecalcStyles, which tests the style sheets' media conditions
  // against it.
  doc->ClientWidth = 1024;
  doc->SetInnerHTML(ht::DecodeMarkupBytes(ReadInput(args[0])));
  doc->RecalcStyles();
  // Collected after the style pass and used twice, for the selector match and for the box pass.
  // The pointers hold as long as doc lives and its tree is not changed.
  const std::vector<ht::THtNode*> nodes = Nodes(doc.get());

  ht::TStyledHTMLNode* target = nullptr;
  for (ht::THtNode* n : nodes)
    if (ht::IsElementNode(n) && query.Matches(n)) {
      target = ht::AsStyledNode(n);
      break;
    }
  // A match without a computed style is reported like no match at all, because the getters below
  // dereference BaseStyle.
  if (!target || !target->BaseStyle()) throw std::runtime_error("no element matches " + args[1]);
  // The box pass covers the whole document, so it waits until a named getter is asked for and then
  // runs once. A call with CSS property names alone skips it.
  bool boxes = false;
  for (size_t i = 2; i < args.size(); ++i) {
    const String given = FromUtf8(args[i]);
    // The exact name is tried before lowering the case, so "Width" reaches the named getter while
    // "width" and "WIDTH" end in ComputedValue. "Display" has no named getter and is therefore
    // read, and printed, as "display".
    auto named = std::find_if(NamedGetters().begin(), NamedGetters().end(),
                              [&](const auto& g) { return given == g.first; });
    if (named != NamedGetters().end()) {
      if (!boxes) {
        // The list has parents before children, so a container's deltas and flags are in place
        // when its content is computed. Nodes that are not styled nodes are passed over.
        for (ht::THtNode* n : nodes)
          if (auto* s = ht::AsStyledNode(n)) {
            s->CalcBoxDeltas();
            s->CalcSizeFlags(true);
          }
        boxes = true;
      }
      WriteLine(given + u": " + named->second(*target, *target->BaseStyle()));
      continue;
    }
    const String name = ht::LowerCase(given);
    // An unknown property throws here, after the lines for the properties before it have been
    // handed to WriteLine.
    WriteLine(name + u": " + ComputedValue(*target->BaseStyle(), name));
  }
  return 0;
}

}  // namespace

// The lookup of Style for a single node, open to other files because it stands outside the unnamed
// namespace. It returns the bare value without the "name: " prefix, tries the exact getter name
// first and then the lower-cased property name, and throws for a node without a style or an
// unknown name.
String ComputedStyleValue(ht::TStyledHTMLNode& Node, const String& Getter) {
  if (!Node.BaseStyle()) throw std::runtime_error("the element has no style");
  auto named = std::find_if(NamedGetters().begin(), NamedGetters().end(),
                            [&](const auto& g) { return Getter == g.first; });
  if (named != NamedGetters().end()) {
    // Computes the boxes of this node alone, again on each call that finds a named getter. Unlike
    // Style it does not walk the containers first, so their deltas and flags are used as they
    // stand.
    Node.CalcBoxDeltas();
    Node.CalcSizeFlags(true);
    return named->second(Node, *Node.BaseStyle());
  }
  return ComputedValue(*Node.BaseStyle(), ht::LowerCase(Getter));
}

// Style has internal linkage, so it must be registered in this file. The usage text repeats the
// one inside Style; change both together.
HTCLI_COMMAND("style", "style FILE|- SELECTOR PROPERTY...", Style);

}  // namespace htcli

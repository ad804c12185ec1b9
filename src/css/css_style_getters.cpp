// The property getters of the computed style: keywords, numbers, colours and lengths with their percentage
// references and defaults.
#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "css/css_styled_node.h"
#include "css/css_transition.h"
#include "base/fast_string_list.h"
#include "platform/rtl/numbers.h"

namespace ht {

using namespace style_lookup;

namespace {

// The most columns a column-count can ask for; more would only make layout slow.
constexpr Integer MaxColumnCount = 1000;

// The inherit marker in a number's cell is no number.
bool NumberOf(PCSSValue V, Single& Res) {
  // Res is written only on success, so a caller's preset survives a null, empty, inherited or
  // non-numeric value. Infinities and NaN are refused as well, which keeps them out of later
  // arithmetic and rounding.
  if (!V || V->Tokens.empty() || V->Inherit || V->Tokens[0].CType != ctNumber) return false;
  const Single f = V->Tokens[0].AsFloat();
  if (!std::isfinite(f)) return false;
  Res = f;
  return true;
}

// Accepts a null node and may answer null; InnerWidthOf and InnerHeightOf pass that null on as "no
// reference".
TStyledHTMLNode* ContainerOf(TStyledHTMLNode* E) { return E ? E->Container : nullptr; }

}  // namespace

// For properties that do not inherit. An undeclared property costs one bit test, and an inherit
// marker or unknown keyword in the declaration gives Default through KeywordOf, without a look at
// the parent.
template <class E>
E TBaseElementStyle::OwnEnum(TCSSProperty PropID, E Default) const {
  if (!DeclaresIn(PropertySet, PropID)) return Default;
  return KeywordOf(OwnProp(PropID), Default);
}

// There is no early test of PropertySet here: this style's set says nothing about what its
// ancestors declare.
template <class E>
E TBaseElementStyle::InheritedEnum(TCSSProperty PropID, E Default) const {
  return KeywordOf(FindProp(PropID, true), Default);
}

// ---------------------------------------------------------------------------------------------------------------
// Keywords and simple values

TFloat TBaseElementStyle::Float() const { return OwnEnum(cspFloat, fNone); }
TCSSJustifyContent TBaseElementStyle::JustifyContent() const { return OwnEnum(cspJustifyContent, jcFlexStart); }
TCSSAlignItems TBaseElementStyle::AlignItems() const { return OwnEnum(cspAlignItems, aiNormal); }
// Its default differs from that of AlignItems: aiInherit tells the caller that this box made no
// choice of its own.
TCSSAlignItems TBaseElementStyle::AlignSelf() const { return OwnEnum(cspAlignSelf, aiInherit); }
TCSSFlexDirection TBaseElementStyle::FlexDirection() const { return OwnEnum(cspFlexDirection, fdRow); }
TCSSFlexWrap TBaseElementStyle::FlexWrap() const { return OwnEnum(cspFlexWrap, fwNowrap); }

// The lookup does not inherit, and a value that is no plain number, such as a percentage, counts
// as undeclared.
Single TBaseElementStyle::FlexGrow() const {
  Single r = 0;
  return NumberOf(FindProp(cspFlexGrow, false), r) ? r : 0;
}

Single TBaseElementStyle::FlexShrink() const {
  Single r = 1;
  return NumberOf(FindProp(cspFlexShrink, false), r) ? r : 1;
}

TCSSAppearance TBaseElementStyle::Appearance() const { return OwnEnum(cspAppearance, caNone); }
TElementResize TBaseElementStyle::Resize() const { return OwnEnum(cspResize, erNone); }
TCSSTableLayout TBaseElementStyle::TableLayout() const { return OwnEnum(cspTableLayout, tlAuto); }
TCSSTextOverflow TBaseElementStyle::TextOverflow() const { return OwnEnum(cspTextOverflow, toClip); }
TCSSTextDecorationStyle TBaseElementStyle::TextDecorationStyle() const {
  return OwnEnum(cspTextDecorationStyle, tsSolid);
}
TCSSDraggable TBaseElementStyle::Draggable() const { return OwnEnum(cspDraggable, dgFalse); }
TCSSPageBreak TBaseElementStyle::PageBreakBefore() const { return OwnEnum(cspPageBreakBefore, pbAuto); }
TCSSPageBreak TBaseElementStyle::PageBreakAfter() const { return OwnEnum(cspPageBreakAfter, pbAuto); }
TCSSPageBreak TBaseElementStyle::PageBreakInside() const { return InheritedEnum(cspPageBreakInside, pbAuto); }
TCSSBreakAfter TBaseElementStyle::BreakAfter() const { return OwnEnum(cspBreakAfter, cbaAuto); }
TBackgroundRepeat TBaseElementStyle::BackgroundRepeat() const { return OwnEnum(cspBackgroundRepeat, brRepeat); }
TBackgroundAttachment TBaseElementStyle::BackgroundAttachment() const {
  return OwnEnum(cspBackgroundAttachment, baScroll);
}
TBackgroundOrigin TBaseElementStyle::BackgroundOrigin() const { return OwnEnum(cspBackgroundOrigin, boPaddingBox); }
TCSSTextTransform TBaseElementStyle::TextTransform() const { return InheritedEnum(cspTextTransform, cttNone); }
TCSSCursor TBaseElementStyle::Cursor() const { return InheritedEnum(cspCursor, ecAuto); }
TCSSDirection TBaseElementStyle::Direction() const { return InheritedEnum(cspDirection, cdLTR); }

TCSSUnicodeBidi TBaseElementStyle::UnicodeBidi() const { return OwnEnum(cspUnicodeBidi, ubNormal); }
TCSSWritingMode TBaseElementStyle::WritingMode() const { return InheritedEnum(cspWritingMode, wmHorizontalTB); }
TCSSWordWrap TBaseElementStyle::WordWrap() const { return InheritedEnum(cspWordWrap, wwNormal); }
TCSSWordBreak TBaseElementStyle::WordBreak() const { return InheritedEnum(cspWordBreak, wbNormal); }
TCSSHyphens TBaseElementStyle::Hyphens() const { return InheritedEnum(cspHyphens, chNone); }
TBorderCollapse TBaseElementStyle::BorderCollapse() const { return InheritedEnum(cspBorderCollapse, bcSeparate); }
TCSSListStylePosition TBaseElementStyle::ListStylePosition() const {
  return InheritedEnum(cspListStylePosition, lspOutside);
}

// The first token's colour slot holds either the keyword's ordinal or a marker. An ordinal answers
// at once, the inherit marker moves the search up, and another marker or no declaration at all
// ends in the disc.
TListStyleType TBaseElementStyle::ListStyleType() const {
  for (const TBaseElementStyle* s = this; s;) {
    PCSSValue v = s->FindProp(cspListStyleType, true);
    if (!v) break;
    const Cardinal c = v->FirstColor();
    if (c < static_cast<Cardinal>(EnumCount<TListStyleType>())) return static_cast<TListStyleType>(c);
    if (c != CSSInheritValue) break;
    // "inherit": the answer of the parent of the style that declares it.
    const TBaseElementStyle* owner = s->NearestDeclaring(cspListStyleType);
    // Going on from the parent of the declaring style, not from the parent of s, skips the styles
    // that would find the same "inherit" again. Each round starts strictly higher, so the loop
    // ends at the root.
    s = owner ? owner->ParentStyle() : nullptr;
  }
  return lstDisk;
}

TCSSPointerEvents TBaseElementStyle::PointerEvents() const { return OwnEnum(cspPointerEvents, peAuto); }

// True unless the first token is exactly "false": an undeclared property and any other word both
// give true, so the answer means "not forbidden" rather than "asked for".
Boolean TBaseElementStyle::ContentEditable() const {
  PCSSValue v = FindProp(cspContentEditable, true);
  return !(v && !v->Tokens.empty() && v->Tokens[0].Name == u"false");
}

Integer TBaseElementStyle::ColumnCount() const {
  Single n = 1;
  if (!DeclaresIn(PropertySet, cspColumnCount) || !NumberOf(OwnProp(cspColumnCount), n)) return 1;
  // The clamp works on 64 bits before the narrowing, so a huge number cannot wrap round. 0 or -3
  // gives 1 column and 5000 gives 1000.
  return static_cast<Integer>(std::clamp<Int64>(Round(n), 1, MaxColumnCount));
}

Single TBaseElementStyle::Opacity() const {
  Single r = 1;
  // A value in transition goes before the declared one, and is asked for even when opacity is no
  // longer declared. Neither path limits the result to 0..1.
  if (Transitions && GetTransitionValue(cspOpacity, r)) return r;
  if (!DeclaresIn(PropertySet, cspOpacity)) return 1;
  return NumberOf(OwnProp(cspOpacity), r) ? r : 1;
}

// Falls back to the element's default colour, or to opaque black for a style without an element;
// the alpha is the top byte.
Cardinal TBaseElementStyle::TextColor() {
  Cardinal c = 0;
  if (GetColorProp(cspColor, c, true, true)) return c;
  return FElement ? FElement->GetDefaultTextColor() : 0xFF000000u;
}

// Without a colour of its own the decoration follows the text, including an inherited text colour.
Cardinal TBaseElementStyle::TextDecorationColor() {
  Cardinal c = 0;
  return GetColorProp(cspTextDecorationColor, c, false, true) ? c : TextColor();
}

Cardinal TBaseElementStyle::BackgroundColor() {
  Cardinal c = 0;
  if (!GeneralProps.Contains(cgBackground)) return 0;
  return GetColorProp(cspBackgroundColor, c, false, true) ? c : 0;
}

Boolean TBaseElementStyle::BackgroundPresent() {
  return GeneralProps.Contains(cgBackground) && BackgroundColor() != CSSNoneColor;
}

// Underline and strike-out are kept in the same set as the font's own styles but are no property
// of the font, so they are taken out here.
THtFontStyles TBaseElementStyle::FontStyle() const {
  return CalculatedTextStyle - THtFontStyles{hfsUnderline, hfsStrikeOut};
}

// The set answers first: every laid-out box asks, and few declare a filter.
PCSSValue TBaseElementStyle::Filter() const {
  return DeclaresIn(PropertySet, cspFilter) ? OwnProp(cspFilter) : nullptr;
}

PCSSValue TBaseElementStyle::TabStops() const {
  return DeclaresIn(PropertySet, cspTabStops) ? FindProp(cspTabStops, false) : nullptr;
}

PCSSValue TBaseElementStyle::BoxReflect() const {
  return DeclaresIn(PropertySet, cspBoxReflect) ? OwnProp(cspBoxReflect) : nullptr;
}

// The tokens' names joined by single spaces: the tokens "A4" and "landscape" give "A4 landscape".
// Undeclared gives an empty string.
String TBaseElementStyle::PageSize() const {
  String r;
  if (PCSSValue v = FindProp(cspSize, false))
    for (size_t i = 0; i < v->Tokens.size(); ++i) {
      if (i > 0) r += u' ';
      r += v->Tokens[i].Name;
    }
  return r;
}

// The block's name is the third token of the position declaration; a plain keyword has fewer
// tokens and gives an empty string.
String TBaseElementStyle::RunningBlock() const {
  if (!DeclaresIn(PropertySet, cspPosition)) return String();
  PCSSValue v = OwnProp(cspPosition);
  return v && v->Tokens.size() > 2 ? v->Tokens[2].Name : String();
}

// Any declaration counts, whatever its value. A style without one may still be moving under a
// running transition, so those are searched too; entries that are null, stopped or without a
// property record are passed over.
Boolean TBaseElementStyle::HasTransform() const {
  if (DeclaresIn(PropertySet, cspTransform)) return true;
  if (!Transitions) return false;
  for (Integer i = 0; i < Transitions->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(Transitions->Objects(i));
    if (t && t->Running && t->PropRec && t->PropRec->ID == cspTransform) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Lengths

namespace {
// Gives the address of the field, not its value: a measure keeps it in Parent, so a width that
// layout settles later still counts. The measure must therefore not be used after the node is
// gone.
Single* InnerWidthOf(TStyledHTMLNode* N) { return N ? &N->InnerWidth : nullptr; }
Single* InnerHeightOf(TStyledHTMLNode* N) { return N ? &N->InnerHeight : nullptr; }
}  // namespace

namespace {
// What GetMeasureProp answers for a length that does not inherit and that the style does not declare: the initial
// value, whatever the reference. The getters below are asked for such lengths at nearly every box of a pass, and
// working out the reference (the container, the root, a walk up to a settled height) is most of what they cost.
TMeasure UndeclaredLength(TBaseElementStyle* S) {
  // Init is not called: FValue, Parent and Calc stay as a new TMeasure has them. A caller that
  // needs a reference even for an undeclared length, as Width does for the root, has to set Parent
  // itself.
  TMeasure m;
  m.FMUnit = muPX;
  m.Flags = {mfInitial};
  m.Style = S;
  return m;
}
}  // namespace

// A macro and not a function, because Ref must be evaluated only after the early return; a
// function argument would be worked out first and the saving lost. With Inherited true the early
// return never applies, since an ancestor may hold the declaration.
#define HT_LENGTH_GETTER(Name, Prop, Ref, Inherited)      \
  TMeasure TBaseElementStyle::Name() {                    \
    if (!(Inherited) && !DeclaresIn(PropertySet, Prop))   \
      return UndeclaredLength(this);                      \
    TMeasure m;                                           \
    m.Init(this);                                         \
    GetMeasureProp(Prop, m, Ref, Inherited, true);        \
    return m;                                             \
  }

// The third argument is what a percentage refers to: the container's inner width or height for
// offsets, the minimum height and the flex basis, the box's own inner size for indents, columns
// and background positions, and the font size for letter and word spacing.
HT_LENGTH_GETTER(Left, cspLeft, InnerWidthOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(Right, cspRight, InnerWidthOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(Top, cspTop, InnerHeightOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(Bottom, cspBottom, InnerHeightOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(MinHeight, cspMinHeight, InnerHeightOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(FlexBasis, cspFlexBasis, InnerWidthOf(ContainerOf(FElement)), false)
HT_LENGTH_GETTER(TextIndent, cspTextIndent, InnerWidthOf(FElement), true)
HT_LENGTH_GETTER(LetterSpacing, cspLetterSpacing, &IntFontSize, true)
HT_LENGTH_GETTER(WordSpacing, cspWordSpacing, &IntFontSize, true)
HT_LENGTH_GETTER(TabInterval, cspTabInterval, InnerWidthOf(FElement), false)
HT_LENGTH_GETTER(ColumnWidth, cspColumnWidth, InnerWidthOf(FElement), false)
HT_LENGTH_GETTER(BackgroundPositionX, cspBackgroundPositionX, InnerWidthOf(FElement), false)
HT_LENGTH_GETTER(BackgroundPositionY, cspbackgroundPositionY, InnerHeightOf(FElement), false)

#undef HT_LENGTH_GETTER

TMeasure TBaseElementStyle::Width() {
  TStyledHTMLNode* e = FElement;
  // Starts from the undeclared answer instead of returning it, because the root needs its
  // reference below even when it declares no width.
  TMeasure m = UndeclaredLength(this);
  if (DeclaresIn(PropertySet, cspWidth)) GetMeasureProp(cspWidth, m, InnerWidthOf(ContainerOf(e)), false, true);
  // A style without a parent belongs to the root, whose percentages refer to RootWidthRef. This
  // has to follow GetMeasureProp, which is given the container's width as its reference.
  if (e && !HasParentStyle()) m.Parent = e->RootWidthRef();
  return m;
}

TMeasure TBaseElementStyle::Height() {
  TStyledHTMLNode* e = FElement;
  TMeasure m = UndeclaredLength(this);
  if (!DeclaresIn(PropertySet, cspHeight)) {
    // The root's reference is set on this early path too, so both ways out agree.
    if (e && !HasParentStyle()) m.Parent = e->RootHeightRef();
    return m;
  }
  Single* ref = nullptr;
  if (e) {
    TStyledHTMLNode* c = e->Container;
    if (fDisplay == dsTableCell) {
      // A cell's percentage heights refer to its table: the row's container, passing a row group.
      TStyledHTMLNode* table = c ? c->Container : nullptr;
      if (table) {
        // With cell, row and row group, the row's container is the group, whose display is not
        // dsTable, so one step further up reaches the table. With the row directly in the table no
        // step is taken. A missing link anywhere leaves ref null.
        const TBaseElementStyle* ts = table->BaseStyle();
        if (ts && ts->fDisplay != dsTable) table = table->Container;
      }
      ref = InnerHeightOf(table);
    } else {
      ref = InnerHeightOf(c);
    }
  }
  GetMeasureProp(cspHeight, m, ref, false, true);
  // As in Width, the root's reference replaces the one chosen above and so must be set last.
  if (e && !HasParentStyle()) m.Parent = e->RootHeightRef();
  return m;
}

namespace {
// Running blocks (page headers and footers) size against the page: the tree's root.
Single* MinMaxWidthRef(TStyledHTMLNode* E, TElementPosition Position) {
  if (!E) return nullptr;
  if (Position == epRunning) return InnerWidthOf(AsStyledNode(E->Root()));
  return InnerWidthOf(E->Container);
}
}  // namespace

TMeasure TBaseElementStyle::MinWidth() {
  if (!DeclaresIn(PropertySet, cspMinWidth)) return UndeclaredLength(this);
  TMeasure m;
  m.Init(this);
  GetMeasureProp(cspMinWidth, m, MinMaxWidthRef(FElement, fPosition), false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxWidth() {
  if (!DeclaresIn(PropertySet, cspMaxWidth)) return UndeclaredLength(this);
  TMeasure m;
  m.Init(this);
  GetMeasureProp(cspMaxWidth, m, MinMaxWidthRef(FElement, fPosition), false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxHeight() {
  if (!DeclaresIn(PropertySet, cspMaxHeight)) return UndeclaredLength(this);
  // The nearest container whose height is settled, or the topmost one.
  TStyledHTMLNode* c = ContainerOf(FElement);
  // Either bit in SizeFlags marks the height as settled. The walk also stops at a node that is its
  // own container, which would otherwise loop for ever.
  constexpr Cardinal heightBits = 0x100 | 0x200;
  while (c && !(c->SizeFlags & heightBits) && c->Container && c->Container != c) c = c->Container;
  TMeasure m;
  m.Init(this);
  GetMeasureProp(cspMaxHeight, m, InnerHeightOf(c), false, true);
  return m;
}

TMeasure TBaseElementStyle::ColumnGap() {
  TMeasure m;
  m.Init(this);
  GetMeasureProp(cspColumnGap, m, InnerWidthOf(FElement), false, true);
  // An auto gap is one em: 16 pixels at a font size of 16. mfNotAuto makes it count as a real
  // length, and Calc is cleared so that no expression is evaluated in place of the 1.
  if (m.GetAuto()) {
    m.FMUnit = muEM;
    m.FValue = 1;
    m.Flags = {mfNotAuto};
    m.Calc = nullptr;
  }
  return m;
}

// ---------------------------------------------------------------------------------------------------------------
// Margins and paddings

TMeasure TBaseElementStyle::MarginSide(TCSSProperty PropID, Boolean Horizontal) {
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  // A margin starts as a definite length and not as auto, hence mfNotAuto; only the horizontal
  // sides also carry mfZero. TakeMeasure replaces all these flags, so a declared auto still comes
  // through.
  m.Flags = Horizontal ? TMeasureFlags{mfNotAuto, mfInitial, mfZero} : TMeasureFlags{mfNotAuto, mfInitial};
  if (!DeclaresIn(PropertySet, PropID)) return m;
  // A running transition's measure is returned as GetTransitionMeasure leaves it, without the
  // reference set below. The test above comes first, so an undeclared margin never gets this far.
  if (Transitions && GetTransitionMeasure(PropID, m)) return m;
  if (PCSSValue v = OwnProp(PropID)) TakeMeasure(m, *v);
  // Vertical margins in percent refer to the container's width too.
  m.Parent = InnerWidthOf(ContainerOf(FElement));
  return m;
}

TMeasure TBaseElementStyle::MarginLeft() { return MarginSide(cspMarginLeft, true); }
TMeasure TBaseElementStyle::MarginTop() { return MarginSide(cspMarginTop, false); }
TMeasure TBaseElementStyle::MarginRight() { return MarginSide(cspMarginRight, true); }
TMeasure TBaseElementStyle::MarginBottom() { return MarginSide(cspMarginBottom, false); }

// Which: 0 top, 1 right, 2 bottom, 3 left.
TMeasure TBaseElementStyle::PaddingSide(TCSSProperty PropID, Integer Which) {
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  const bool horizontal = Which == 1 || Which == 3;
  m.Flags = horizontal ? TMeasureFlags{mfNotAuto, mfInitial, mfZero} : TMeasureFlags{mfNotAuto, mfInitial};
  Single* ref = InnerWidthOf(ContainerOf(FElement));
  // The bottom side has its reference even when nothing is declared; the other sides get theirs
  // only further down.
  if (Which == 2) m.Parent = ref;
  const bool shorthandCounts = Which != 0 && DeclaresIn(PropertySet, cspPadding);
  if (!DeclaresIn(PropertySet, PropID) && !shorthandCounts) return m;
  if (Transitions && GetTransitionMeasure(PropID, m)) return m;
  m.Parent = ref;
  // The first entry that names this side or the usable shorthand answers, so the order of FProps
  // decides between, for example, padding-left and padding.
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == PropID) {
      TakeMeasure(m, *v);
      return m;
    }
    if (id != cspPadding || Which == 0 || v->Tokens.empty()) continue;
    const size_t n = v->Tokens.size();
    size_t k = 0;
    if (Which == 2)
      k = n == 4 ? 2 : 0;
    else if (Which == 3)
      k = n == 2 ? 1 : (n == 4 ? 3 : 0);
    else
      k = n > 1 ? 1 : 0;
    // k counts tokens from zero. For "5px 10px" the right and left sides step to k = 1 and read
    // 10px, while the bottom stays at k = 0 and reads 5px.
    TCSSTokenSequence seq;
    seq.Init(&v->Tokens);
    seq.Next(static_cast<Integer>(k));
    m.Decode(seq);
    m.Calc = nullptr;  // the shorthand's tokens are no calc() expression of this side
    return m;
  }
  return m;
}

TMeasure TBaseElementStyle::PaddingTop() { return PaddingSide(cspPaddingTop, 0); }
TMeasure TBaseElementStyle::PaddingRight() { return PaddingSide(cspPaddingRight, 1); }
TMeasure TBaseElementStyle::PaddingBottom() { return PaddingSide(cspPaddingBottom, 2); }
TMeasure TBaseElementStyle::PaddingLeft() { return PaddingSide(cspPaddingLeft, 3); }

// Both tests run before OwnPropPx, so an undeclared side costs two set lookups and is 0, and a
// transition counts only for a property that is declared.
Single TBaseElementStyle::GroupPx(TCSSGeneralProperty Group, TCSSProperty PropID) {
  if (!GeneralProps.Contains(Group) || !DeclaresIn(PropertySet, PropID)) return 0;
  return OwnPropPx(PropID);
}

Single TBaseElementStyle::MarginLeftPx() { return GroupPx(cgMargin, cspMarginLeft); }
Single TBaseElementStyle::MarginTopPx() { return GroupPx(cgMargin, cspMarginTop); }
Single TBaseElementStyle::MarginRightPx() { return GroupPx(cgMargin, cspMarginRight); }
Single TBaseElementStyle::MarginBottomPx() { return GroupPx(cgMargin, cspMarginBottom); }
Single TBaseElementStyle::PaddingLeftPx() { return GroupPx(cgPadding, cspPaddingLeft); }
Single TBaseElementStyle::PaddingTopPx() { return GroupPx(cgPadding, cspPaddingTop); }
Single TBaseElementStyle::PaddingRightPx() { return GroupPx(cgPadding, cspPaddingRight); }
Single TBaseElementStyle::PaddingBottomPx() { return GroupPx(cgPadding, cspPaddingBottom); }

// Turns a declaration into pixels directly where the unit needs no layout reference, and leaves
// everything else to TMeasure::ToPixels. Undeclared gives 0 unless a transition supplies a value.
Single TBaseElementStyle::OwnPropPx(TCSSProperty PropID) {
  Single r = 0;
  if (Transitions && GetTransitionValue(PropID, r)) return r;
  PCSSValue v = OwnProp(PropID);
  if (!v) return 0;
  auto viaMeasure = [&] {
    // A copy, so that this style and its container are not written into the declaration's own
    // measure.
    TMeasure m = v->Measure;
    m.Style = this;
    m.Parent = InnerWidthOf(ContainerOf(FElement));
    return m.ToPixels();
  };
  const TMeasure& m = v->Measure;
  // Must come before the switch: an expression is evaluated by the measure and cannot be read from
  // FValue and one unit.
  if (m.Calc) return viaMeasure();
  // The factors below rest on 96 pixels to the inch: 25.4mm and 2.54cm both give 96, 12pt gives 12
  // * 96 / 72 = 16, and 1pc gives 16. The products are formed in double and narrowed once at the
  // end.
  const double x = m.FValue;
  switch (m.FMUnit) {
    case muPX:
    case muNone:
      return m.FValue;
    case muIN:
      return static_cast<Single>(x * 96);
    case muMM:
      return static_cast<Single>(x * 96 / 25.4);
    case muPt:
      return static_cast<Single>(x * 96 / 72);
    case muCM:
      return static_cast<Single>(x * 96 / 2.54);
    // Font-relative units use this style's own size: at 16, 1.5em is 24 and 1ex is half the size,
    // 8.
    case muEM:
      return static_cast<Single>(x * IntFontSize);
    case muEX:
      return static_cast<Single>(x * IntFontSize / 2);
    case muCH:
      return static_cast<Single>(x * ZeroAdvance());
    case muPC:
      return static_cast<Single>(x * 96 / 6);
    default:
      // The remaining units, percentages among them, need the reference. A value of practically
      // zero is zero in any of them, so it skips that work.
      return std::fabs(x) < 0.0001 ? 0 : viaMeasure();
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Font, text and boxes

double TBaseElementStyle::ZeroAdvance() { return static_cast<double>(IntFontSize) / 2; }

String TBaseElementStyle::FontFamily() {
  // The lookup inherits, so v may come from an ancestor; the loop below asks NearestDeclaring for
  // the style that said it.
  PCSSValue v = FindProp(cspFontFamily, true);
  // "inherit" (also from "font: inherit") names the parent's family: the walk goes on above the style saying it.
  for (const TBaseElementStyle* s = this; v && !v->Tokens.empty() && v->Tokens[0].Name == u"inherit";) {
    s = s->NearestDeclaring(cspFontFamily);
    s = s ? s->ParentStyle() : nullptr;
    v = s ? s->FindProp(cspFontFamily, true) : nullptr;
  }
  if (!v || v->Tokens.empty() || v->Tokens[0].Name == u"inherit")
    return FElement ? FElement->GetDefaultFontName() : String(u"Arial");
  // Only the first family of the list is returned. A name of several words arrives as several
  // tokens: "Times New Roman, serif" is joined up to the comma as "Times New Roman".
  String r = v->Tokens[0].Name;
  for (size_t i = 1; i < v->Tokens.size() && v->Tokens[i].CType != ctComma; ++i) {
    r += u' ';
    r += v->Tokens[i].Name;
  }
  return TrimRight(r);
}

TMeasure TBaseElementStyle::FontSize() {
  TMeasure m = AutoMeasure(this);
  // Either property can carry the size. If the declarations yield none, as with a font shorthand
  // without a number, control falls through to the undeclared case at the end.
  if (DeclaresIn(PropertySet, cspFontSize) || DeclaresIn(PropertySet, cspFont)) {
    TBaseElementStyle* parent = ParentStyle();
    // Percentages and em sizes refer to the parent's font size.
    auto referToParent = [&] {
      m.Style = parent ? parent : this;
      // With a parent size of 20, 1.5em gives 30. Without a parent the measure refers to this
      // style's own IntFontSize, so that field must hold the root size before this is called, as
      // StyleNode sees to.
      m.Parent = parent ? &parent->IntFontSize : &IntFontSize;
    };
    for (PCSSValue v : FProps) {
      const TCSSProperty id = v->PropID();
      if (id == cspFontSize) {
        // The parent's whole measure is handed on with its own reference, so a percentage is not
        // applied twice: a parent at 150% of 20 is 30, and the inheriting child is 30 as well, not
        // 45.
        if (v->Inherit && parent) return parent->FontSize();
        TakeMeasure(m, *v);
        referToParent();
        return m;
      }
      if (id != cspFont) continue;
      TCSSTokenSequence seq;
      seq.Init(&v->Tokens);
      for (; !seq.Eof; seq.Next(1)) {
        const TCSSTokenType k = seq.T->CType;
        if (k == ctNumber || k == ctPercentage || k == ctDimension) {
          m.Decode(seq);
          m.Calc = nullptr;  // a calc() here would point into a sequence that ends with this call
          referToParent();
          return m;
        }
        // What follows the slash is the line height and must not be taken for the size.
        if (seq.T->Name == u"/") break;
      }
    }
  }
  // Undeclared, the size is the parent's finished pixel value, so the parent must have been styled
  // first. A root keeps its own IntFontSize.
  const TBaseElementStyle* parent = ParentStyle();
  m.SetPixels(parent ? parent->IntFontSize : IntFontSize);
  m.Flags = {mfNotAuto};
  m.Style = this;
  return m;
}

TMeasure TBaseElementStyle::LineHeight() {
  // A layout pass asks for it at every line of every flow and for every inline box: the walk to the declaring
  // style is made once per style and pass. The answer refers to this style's font size by address, so a font size
  // written later still counts.
  if (FLineHeightStamp.Holds()) return FLineHeight;
  TMeasure m;
  // A style that declares neither property answers as its parent does, which a pass going down the tree has
  // usually asked already.
  const TBaseElementStyle* parent = nullptr;
  // parent is assigned only once both properties are known to be undeclared. If its stamp does not
  // hold for this pass, the full walk is made instead of filling the parent's memo.
  if (!DeclaresIn(PropertySet, cspLineHeight) && !DeclaresIn(PropertySet, cspFont) && (parent = ParentStyle()) &&
      parent->FLineHeightStamp.Holds()) {
    m = parent->FLineHeight;
    // Owner and reference are bound to this style, as ComputeLineHeight does: a factor of 1.5
    // taken from a parent of size 20 gives 15 at this style's size of 10, not 30.
    m.Style = this;
    m.Parent = &IntFontSize;
  } else {
    m = ComputeLineHeight();
  }
  // When the stamp cannot be taken the answer is still returned, only not remembered.
  if (FLineHeightStamp.Take()) FLineHeight = m;
  return m;
}

TMeasure TBaseElementStyle::ComputeLineHeight() {
  TMeasure m = AutoMeasure(this);
  m.Parent = &IntFontSize;
  // line-height inherits like any inherited property and is used as declared: every box, inline or not and in any
  // document, goes from style to style that declares either property up to the root (a span inside a paragraph
  // takes the body's value), and a factor below the font's own spacing (1 for a tight quote) stays as it is.
  auto declaring = [](TBaseElementStyle* S) {
    // NearestDeclaring is const and may answer the style itself or null. The cast gives back the
    // access the walk needs to ParentStyle's non-const result.
    return S ? const_cast<TBaseElementStyle*>(S->NearestDeclaring(cspLineHeight, cspFont)) : S;
  };
  for (TBaseElementStyle* s = declaring(this); s;) {
    if (DeclaresIn(s->PropertySet, cspLineHeight) || DeclaresIn(s->PropertySet, cspFont)) {
      for (PCSSValue v : s->FProps) {
        const TCSSProperty id = v->PropID();
        if (id == cspLineHeight) {
          // An inherited value is no answer: the remaining entries of this style are still looked
          // at, then the walk goes on upwards.
          if (v->Measure.Flags.Contains(mfInherit)) continue;
          TakeMeasure(m, *v);
          m.Style = this;
          m.Parent = &IntFontSize;
          // Exactly this pair of flags means the keyword "normal", which is given the factor 1.2.
          if (m.Flags == TMeasureFlags{mfNotAuto, mfInitial}) m.FValue = 1.2f;  // normal
          return m;
        }
        if (id != cspFont) continue;
        // Finds the height behind the slash of a font shorthand. For the tokens 12px, /, 1.5,
        // Arial the slash is at i = 1 and the sequence steps 2 to reach 1.5. No slash, or a slash
        // with nothing behind it, means the shorthand sets no line height, and the search
        // continues.
        size_t i = 0;
        while (i < v->Tokens.size() && v->Tokens[i].Name != u"/") ++i;
        if (i + 1 >= v->Tokens.size()) continue;
        TCSSTokenSequence seq;
        seq.Init(&v->Tokens);
        seq.Next(static_cast<Integer>(i + 1));
        // Read before Decode, so that it is the type of the height's own token wherever the
        // sequence stands afterwards.
        const TCSSTokenType k = seq.T->CType;
        m.Decode(seq);
        m.Calc = nullptr;
        m.Style = this;
        m.Parent = &IntFontSize;
        const bool inherit = m.Flags.Contains(mfInherit);
        // A bare number is a factor of the font size and not a count of pixels, so its unit is
        // removed: 1.5 at size 12 means 18.
        if (k != ctPercentage && k != ctDimension && !inherit) m.FMUnit = muNone;
        // At the root there is nothing to inherit from, so "inherit" counts as the initial value.
        if (inherit && !s->HasParentStyle()) m.Flags.Include(mfInitial);
        return m;
      }
    }
    // Starts above s, so the same style is not found again and the walk ends at the root.
    s = declaring(s->ParentStyle());
  }
  // Nobody up to the root gave a value, and m may hold leftovers, so it is built anew as the
  // normal factor of 1.2.
  m = AutoMeasure(this);
  m.FValue = 1.2f;
  m.FMUnit = muNone;
  m.Flags = {mfInitial};
  m.Parent = &IntFontSize;
  return m;
}

THAlign TBaseElementStyle::TextAlign() {
  THAlign a = thInherit;
  bool found = false;
  bool passedTable = false;
  // The nearest declaration answers unless it is "inherit", unknown, or the centring that a table in between
  // would stop: those take the walk below.
  const TBaseElementStyle* nearest = NearestDeclaring(cspTextAlign);
  // Settles the common case without the walk. Only the first text-align entry is looked at; if it
  // is not usable, found stays false.
  if (nearest)
    for (PCSSValue v : nearest->FProps) {
      if (v->PropID() != cspTextAlign) continue;
      const Cardinal c = v->FirstColor();
      if (c < static_cast<Cardinal>(EnumCount<THAlign>()) && c != thInherit && c != thXCenter) {
        a = static_cast<THAlign>(c);
        found = true;
      }
      break;
    }
  // Starts again at this style and not at nearest, because tables between the two have to be
  // noticed. With no declaration anywhere there is nothing to walk for.
  for (TBaseElementStyle* s = nearest ? this : nullptr; s && !found; s = s->ParentStyle()) {
    // The style's own table display does not count, only that of an ancestor. The flag is set
    // before that ancestor's declaration is read, so a centring declared on the table itself is
    // stopped as well.
    if (s != this && s->fDisplay == dsTable) passedTable = true;
    if (!DeclaresIn(s->PropertySet, cspTextAlign)) continue;
    for (PCSSValue v : s->FProps) {
      if (v->PropID() != cspTextAlign) continue;
      const Cardinal c = v->FirstColor();
      // An "inherit" or unknown keyword is no answer: the walk goes on to the parent.
      if (c >= static_cast<Cardinal>(EnumCount<THAlign>()) || c == thInherit) break;
      // Leaves only this style's entries; the walk continues, and an ordinary alignment further up
      // can still answer.
      if (passedTable && c == thXCenter) break;
      a = static_cast<THAlign>(c);
      found = true;
      break;
    }
  }
  const THAlign def = FElement ? FElement->GetDefaultTextAlign() : thStart;
  if (!found) a = def;
  // Start and end become sides by direction. From right to left, start is the right and end takes
  // the default; from left to right, start takes the default and end is the right.
  if (CalculatedDirection == cdRTL) {
    if (a == thStart)
      a = thRight;
    else if (a == thEnd)
      a = def;
  } else {
    if (a == thStart)
      a = def;
    else if (a == thEnd)
      a = thRight;
  }
  // The default itself may be start, end or inherit, so those are resolved once more. After these
  // tests the result is none of the three, and callers need not handle them.
  if (a == thStart) a = thLeft;
  if (a == thEnd) a = thRight;
  if (a == thInherit) a = thLeft;
  return a;
}

TVAlign TBaseElementStyle::VerticalAlign() const {
  if (DeclaresIn(PropertySet, cspVerticalAlign)) {
    // Climbs only while each style says "inherit". An ancestor that does not declare the property
    // has its initial value, so reaching one gives the baseline.
    for (const TBaseElementStyle* s = this; s && DeclaresIn(s->PropertySet, cspVerticalAlign);
         s = s->ParentStyle()) {
      PCSSValue v = s->OwnProp(cspVerticalAlign);
      if (v && v->FirstColor() == CSSInheritValue) continue;
      return KeywordOf(v, vaBaseLine);
    }
    return vaBaseLine;
  }
  // Undeclared, sub and super reach through the inline ancestors up to the first that declares vertical-align; the
  // first box that is not inline ends the search.
  const TBaseElementStyle* p = ParentStyle();
  // The search begins at the parent, since this style is known to declare nothing.
  const TBaseElementStyle* s = p ? p->InlineVAlignSource() : nullptr;
  if (!s || s->fDisplay != dsInline) return vaBaseLine;
  const TVAlign v = KeywordOf(s->OwnProp(cspVerticalAlign), vaBaseLine);
  // Other alignments of an inline ancestor place that ancestor only and are not handed down.
  return v == vaSub || v == vaSuper ? v : vaBaseLine;
}

// Does not inherit by itself: the climb goes on only over an explicit "inherit", and the first
// style without a declaration ends it with none.
TCSSTextDecorationLine TBaseElementStyle::TextDecorationLine() const {
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (!DeclaresIn(s->PropertySet, cspTextDecorationLine)) return tlNone;
    PCSSValue v = s->OwnProp(cspTextDecorationLine);
    if (!v || v->FirstColor() != CSSInheritValue) return KeywordOf(v, tlNone);
  }
  return tlNone;
}

// The same climb as in TextDecorationLine: only an explicit "inherit" reaches the parent's value.
TBoxSizing TBaseElementStyle::BoxSizing() const {
  for (const TBaseElementStyle* s = this; s; s = s->ParentStyle()) {
    if (!DeclaresIn(s->PropertySet, cspBoxSizing)) return bsContentbox;
    PCSSValue v = s->OwnProp(cspBoxSizing);
    if (!v || v->FirstColor() != CSSInheritValue) return KeywordOf(v, bsContentbox);
  }
  return bsContentbox;
}

namespace {
TElementOverflow OverflowOf(const TBaseElementStyle& S, TCSSProperty Axis) {
  if (!DeclaresIn(S.PropertySet, Axis) && !DeclaresIn(S.PropertySet, cspOverflow)) return eoVisible;
  // Of the axis property and the shorthand, whichever comes first in FProps answers; the other is
  // not consulted.
  for (PCSSValue v : S.FProps) {
    const TCSSProperty id = v->PropID();
    if (id == Axis) return KeywordOf(v, eoVisible);
    if (id == cspOverflow) {
      // The shorthand's row keeps no keyword ordinal: its word is read here.
      Integer o = 0;
      if (!v->Tokens.empty() && EnumValueByName(u"eo", v->Tokens[0].Name, EnumTypeInfo<TElementOverflow>(), o))
        return static_cast<TElementOverflow>(o);
      return eoVisible;
    }
  }
  return eoVisible;
}
}  // namespace

TElementOverflow TBaseElementStyle::OverflowX() const { return OverflowOf(*this, cspOverflowX); }
TElementOverflow TBaseElementStyle::OverflowY() const { return OverflowOf(*this, cspOverflowY); }

// Packs a page selector into one number: 0 for none or an unreadable word, 1 for "first", a plain
// number as itself, and large negative codes for the other keywords. A number followed by further
// tokens is negated, so 3 with a second token gives -3.
Integer TBaseElementStyle::Page() const {
  PCSSValue v = FindProp(cspPage, false);
  if (!v || v->Tokens.empty()) return 0;
  const String& t = v->Tokens[0].Name;
  if (t == u"first") return 1;
  if (t == u"last") return -9991;
  if (t == u"last-") return -9994;
  if (t == u"odd") return -9992;
  if (t == u"even") return -9993;
  Integer n = 0;
  if (!TryStrToInt(t, n)) return 0;
  if (v->Tokens.size() == 1) return n;
  // The smallest 32-bit number has no positive counterpart, so it becomes the largest instead of
  // overflowing.
  return n == -0x7FFFFFFF - 1 ? 0x7FFFFFFF : -n;
}

TCSSColumnRule TBaseElementStyle::ColumnRule() {
  TCSSColumnRule r;
  r.Width = AutoMeasure(this);
  if (!DeclaresIn(PropertySet, cspColumnRule)) return r;
  PCSSValue v = OwnProp(cspColumnRule);
  if (!v) return r;
  // Percentages of the rule's width refer to the box's own inner width.
  r.Width.Parent = InnerWidthOf(FElement);
  TCSSTokenSequence seq;
  seq.Init(&v->Tokens);
  // Width, style and colour may come in any order; each token's type decides which part it fills,
  // and a later token of the same kind replaces an earlier one. A comma ends the reading, so only
  // the first rule of a list counts.
  for (; !seq.Eof; seq.Next(1)) {
    const TCSSToken& t = *seq.T;
    switch (t.CType) {
      case ctIdent: {
        TLineStyle ls = lsNone;
        // Line style names are tried first, then the two width words; what remains is read as a
        // colour.
        if (IsLineStyleName(t.Name, ls)) {
          r.Style = ls;
        } else if (t.Name == u"thin" || t.Name == u"thick") {
          r.Width.Decode(seq);
        } else {
          seq.ReadColor(r.Color);
        }
        break;
      }
      case ctHash:
      case ctFunction:
        seq.ReadColor(r.Color);
        break;
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        r.Width.Decode(seq);
        r.Width.Calc = nullptr;
        break;
      case ctComma:
        return r;
      default:
        break;
    }
    // Reading a colour or a length may use up the last token; this stops before the loop steps
    // past the end.
    if (seq.Eof) break;
  }
  return r;
}

}  // namespace ht

// Borders, corner radii, outlines, table border spacing and shadows of the computed style: each side's style,
// colour and width may come from the side longhand, the side shorthand, the all-sides longhand or border itself,
// and the first of them in cascade order decides.
#include <algorithm>
#include <cmath>

#include "css/css_computed_style.h"
#include "css/css_style_lookup.h"
#include "css/css_styled_node.h"
#include "platform/rtl/numbers.h"

namespace ht {

using namespace style_lookup;

namespace {

// The widths of the line-width keywords, wherever a border or outline width is written.
Integer LineWidthKeyword(StringView Word) {
  // The result doubles as a found flag: no keyword maps to 0, so callers test for non-zero and
  // otherwise go on to read a number or pass the word over.
  if (SameText(Word, u"thin")) return 1;
  if (SameText(Word, u"medium")) return 3;
  if (SameText(Word, u"thick")) return 5;
  return 0;
}

// A width declaration's measure, with the keyword widths above.
void TakeWidth(TMeasure& M, const TCSSValue& V) {
  // Only a leading identifier can be a keyword. An empty value or a leading number gives 0 here
  // and is left to TakeMeasure.
  const Integer k = V.Tokens.empty() || V.Tokens[0].CType != ctIdent ? 0 : LineWidthKeyword(V.Tokens[0].Name);
  if (k) {
    // M may already hold something from an earlier read, so the expression is dropped and the
    // flags are replaced as a whole rather than added to.
    M.Calc = nullptr;
    M.SetIntPixels(k);
    M.Flags = {mfNotAuto};
    return;
  }
  TakeMeasure(M, V);
}

// Used to see whether layout gave a cell a border on this side. A property that is not one of the
// four side shorthands counts as no border.
Single NodeBorder(const TStyledHTMLNode& E, TCSSProperty Side) {
  switch (Side) {
    case cspBorderTop: return E.BorderTop;
    case cspBorderRight: return E.BorderRight;
    case cspBorderBottom: return E.BorderBottom;
    case cspBorderLeft: return E.BorderLeft;
    default: return 0;
  }
}

// Scans a border or outline shorthand for its colour: line-style names are passed over; another identifier is
// read as a colour and ends the scan unless the result is still 0; a hash or function ends it.
void ScanShorthandColor(const TCSSValue& V, Cardinal& Res) {
  // Res comes in holding the caller's default colour, and that default stands when the shorthand
  // names no colour.
  TCSSTokenSequence seq;
  // The scan reads colours into the tokens' cache cells, as every colour reader does.
  seq.Init(const_cast<TCSSTokens*>(&V.Tokens));
  for (; !seq.Eof; seq.Next(1)) {
    const TCSSToken& t = *seq.T;
    if (t.CType == ctIdent) {
      TLineStyle ls;
      if (IsLineStyleName(t.Name, ls)) continue;
      seq.ReadColor(Res);
      if (Res != 0) return;
    } else if (t.CType == ctHash || t.CType == ctFunction) {
      seq.ReadColor(Res);
      return;
    }
    // ReadColor moves the cursor and may reach the end of the value, so this is tested before the
    // loop steps on.
    if (seq.Eof) return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Sides

TLineStyle TBaseElementStyle::BorderSideStyle(TCSSProperty Side, TCSSProperty SideStyle, Integer Index) const {
  // The set test spares the walk through the declarations. It also limits the table's border to
  // cells that declare no border or style for this side: a cell with "border: none" takes the walk
  // below and gets lsNone.
  if (!DeclaresIn(PropertySet, cspBorder) && !DeclaresIn(PropertySet, cspBorderStyle) &&
      !DeclaresIn(PropertySet, SideStyle) && !DeclaresIn(PropertySet, Side)) {
    // A table cell draws the border its table gives it.
    if (fDisplay == dsTableCell && FElement && NodeBorder(*FElement, Side) != 0) return lsSolid;
    return lsNone;
  }
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == SideStyle) return KeywordOf(v, lsNone);
    if (id == cspBorderStyle) {
      const Integer n = static_cast<Integer>(v->Tokens.size());
      if (n == 0) return lsNone;
      // One to four values as for every box side list: with three, the left side repeats the right one.
      Integer k = (Index == 0 || n == 1) ? 0 : Index % n;
      // Index runs top 0, right 1, bottom 2, left 3. With "solid dashed" the remainder gives
      // bottom 2 % 2 = 0 (solid) and left 3 % 2 = 1 (dashed). With "solid dashed dotted" left
      // would give 3 % 3 = 0, the top's style, so it is set to 1, the right's.
      if (n == 3 && Index == 3) k = 1;
      TLineStyle ls = lsNone;
      return IsLineStyleName(v->Tokens[static_cast<size_t>(k)].Name, ls) ? ls : lsNone;
    }
    if (id == cspBorder || id == Side) {
      for (const TCSSToken& t : v->Tokens) {
        TLineStyle ls = lsNone;
        if (t.CType == ctIdent && IsLineStyleName(t.Name, ls)) return ls;
      }
      // A shorthand that names no style still decides: it resets the style to none, and
      // declarations further down the cascade are not asked.
      return lsNone;
    }
  }
  return lsNone;
}

// A running transition comes before the cascade, then the first declaration that concerns this
// side. A table cell gets past the first test with nothing declared, and so ends up with the
// element's default border colour.
Cardinal TBaseElementStyle::BorderSideColor(TCSSProperty Side, TCSSProperty SideColor, TCSSProperty SideStyle) {
  if (!DeclaresIn(PropertySet, cspBorderColor) && !DeclaresIn(PropertySet, Side) &&
      !DeclaresIn(PropertySet, SideColor) && !DeclaresIn(PropertySet, SideStyle) && fDisplay != dsTableCell)
    return 0;
  Cardinal r = 0;
  if (Transitions && (GetTransitionColor(cspBorderColor, r) || GetTransitionColor(SideColor, r))) return r;
  // Set after the transition lookup, so nothing that a failed lookup left in r survives. This
  // default is also the answer for an inherited longhand and for a shorthand without a colour.
  r = FElement ? FElement->GetDefaultBorderColor() : 0;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspBorderColor || id == SideColor) {
      // An "inherit" kept in the cell is no colour.
      return v->Inherit ? r : v->FirstColor();
    }
    if (id == cspBorder || id == Side) {
      ScanShorthandColor(*v, r);
      return r;
    }
  }
  return r;
}

// M leaves here as Init made it when no width was found. SideWidth and SideWidthPx read that auto
// state as "medium" and put 3 pixels in its place, so a new exit from this method must not leave a
// zero where no width was given.
void TBaseElementStyle::BorderSideWidth(TCSSProperty Side, TCSSProperty SideWidth, TMeasure& M) {
  M.Init(this);
  if (!DeclaresIn(PropertySet, cspBorder) && !DeclaresIn(PropertySet, cspBorderWidth) &&
      !DeclaresIn(PropertySet, SideWidth) && !DeclaresIn(PropertySet, Side))
    return;
  if (Transitions && (GetTransitionMeasure(cspBorderWidth, M) || GetTransitionMeasure(SideWidth, M))) return;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspBorderWidth || id == SideWidth) {
      TakeWidth(M, *v);
      return;
    }
    if (id != cspBorder && id != Side) continue;
    TCSSTokenSequence seq;
    seq.Init(&v->Tokens);
    // Takes the first token that can be a width. In "solid 2px red" the word solid is no width
    // keyword and is passed over, then 2px is decoded and the scan ends before the colour.
    for (; !seq.Eof; seq.Next(1)) {
      const TCSSToken& t = *seq.T;
      if (t.CType == ctIdent) {
        // Leaves M auto rather than zero. The zero comes from the style, which the callers ask for
        // separately; if a style longhand earlier in the cascade overrides this "none", the side
        // gets the 3 pixel default.
        if (t.Name == u"none") return;
        if (const Integer px = LineWidthKeyword(t.Name)) {
          M.SetIntPixels(px);
          return;
        }
      } else if (t.CType == ctNumber || t.CType == ctDimension) {
        M.Decode(seq);
        M.Calc = nullptr;
        return;
      } else if (t.CType == ctFunction) {
        // The colour itself is thrown away. The call is made to move the cursor past the
        // function's arguments, so that the numbers in "rgb(1, 2, 3) 4px" are not taken for the
        // border's width.
        Cardinal ignored = 0;
        seq.ReadColor(ignored);
        if (seq.Eof) break;
      }
    }
    // The shorthand decides even when it holds no width, so a width declared further down the
    // cascade does not show through.
    return;
  }
}

TMeasure TBaseElementStyle::SideWidth(TCSSProperty Side, TCSSProperty SideStyle, TCSSProperty SideWidth,
                                      Integer Index) {
  // The style outranks the width: a side declared 5px wide but with style none or hidden has width
  // 0, because such a side takes no room. A visible style without a width gets 3 pixels, the value
  // of "medium".
  TMeasure m;
  BorderSideWidth(Side, SideWidth, m);
  const TLineStyle ls = BorderSideStyle(Side, SideStyle, Index);
  if (ls == lsNone || ls == lsHidden)
    m.SetPixels(0);
  else if (m.GetAuto())
    m.SetPixels(3);
  return m;
}

Single TBaseElementStyle::SideWidthPx(TCSSProperty Side, TCSSProperty SideStyle, TCSSProperty SideWidth,
                                      Integer Index) {
  // Follows the same rules as SideWidth but gives pixels, and leaves early where no border or
  // style is declared. A cell whose only border is the one its table gives it therefore yields 0
  // here, although BorderSideStyle reports lsSolid for it.
  if (!GeneralProps.Contains(cgBorder)) return 0;
  if (!DeclaresIn(PropertySet, cspBorder) && !DeclaresIn(PropertySet, cspBorderStyle) &&
      !DeclaresIn(PropertySet, SideStyle) && !DeclaresIn(PropertySet, Side))
    return 0;
  const TLineStyle ls = BorderSideStyle(Side, SideStyle, Index);
  if (ls == lsNone || ls == lsHidden) return 0;
  TMeasure m;
  BorderSideWidth(Side, SideWidth, m);
  return m.GetAuto() ? 3 : m.ToPixels();
}

// The last argument is the side's place in a CSS side list (top, right, bottom, left).
// BorderSideStyle picks the value by it, so it must agree with the properties passed beside it.
TLineStyle TBaseElementStyle::BorderTopStyle() const { return BorderSideStyle(cspBorderTop, cspBorderTopStyle, 0); }
TLineStyle TBaseElementStyle::BorderRightStyle() const {
  return BorderSideStyle(cspBorderRight, cspBorderRightStyle, 1);
}
TLineStyle TBaseElementStyle::BorderBottomStyle() const {
  return BorderSideStyle(cspBorderBottom, cspBorderBottomStyle, 2);
}
TLineStyle TBaseElementStyle::BorderLeftStyle() const {
  return BorderSideStyle(cspBorderLeft, cspBorderLeftStyle, 3);
}

Cardinal TBaseElementStyle::BorderTopColor() {
  return BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle);
}
Cardinal TBaseElementStyle::BorderRightColor() {
  return BorderSideColor(cspBorderRight, cspBorderRightColor, cspBorderRightStyle);
}
Cardinal TBaseElementStyle::BorderBottomColor() {
  return BorderSideColor(cspBorderBottom, cspBorderBottomColor, cspBorderBottomStyle);
}
Cardinal TBaseElementStyle::BorderLeftColor() {
  return BorderSideColor(cspBorderLeft, cspBorderLeftColor, cspBorderLeftStyle);
}

TMeasure TBaseElementStyle::BorderTopWidth() {
  return SideWidth(cspBorderTop, cspBorderTopStyle, cspBorderTopWidth, 0);
}
TMeasure TBaseElementStyle::BorderRightWidth() {
  return SideWidth(cspBorderRight, cspBorderRightStyle, cspBorderRightWidth, 1);
}
TMeasure TBaseElementStyle::BorderBottomWidth() {
  return SideWidth(cspBorderBottom, cspBorderBottomStyle, cspBorderBottomWidth, 2);
}
TMeasure TBaseElementStyle::BorderLeftWidth() {
  return SideWidth(cspBorderLeft, cspBorderLeftStyle, cspBorderLeftWidth, 3);
}

Single TBaseElementStyle::BorderTopWidthPx() {
  return SideWidthPx(cspBorderTop, cspBorderTopStyle, cspBorderTopWidth, 0);
}
Single TBaseElementStyle::BorderRightWidthPx() {
  return SideWidthPx(cspBorderRight, cspBorderRightStyle, cspBorderRightWidth, 1);
}
Single TBaseElementStyle::BorderBottomWidthPx() {
  return SideWidthPx(cspBorderBottom, cspBorderBottomStyle, cspBorderBottomWidth, 2);
}
Single TBaseElementStyle::BorderLeftWidthPx() {
  return SideWidthPx(cspBorderLeft, cspBorderLeftStyle, cspBorderLeftWidth, 3);
}

Boolean TBaseElementStyle::BorderPresent() {
  if (!GeneralProps.Contains(cgBorder)) return false;
  // A declared top-left radius counts as a border even when all four styles are none.
  if (DeclaresIn(PropertySet, cspBorderTopLeftradius)) return true;
  return BorderTopStyle() != lsNone || BorderRightStyle() != lsNone || BorderBottomStyle() != lsNone ||
         BorderLeftStyle() != lsNone;
}

// Tells whether one style, width and colour can stand for all four sides; an element without
// border properties passes trivially. Styles and widths are compared first, so the colours are
// looked up only when those agree.
Boolean TBaseElementStyle::BorderOneStyle() {
  if (!GeneralProps.Contains(cgBorder)) return true;
  const TLineStyle top = BorderTopStyle();
  if (BorderRightStyle() != top || BorderBottomStyle() != top || BorderLeftStyle() != top) return false;
  const Single w = BorderTopWidthPx();
  if (BorderRightWidthPx() != w || BorderBottomWidthPx() != w || BorderLeftWidthPx() != w) return false;
  if (!DeclaresIn(PropertySet, cspBorderColor) && !DeclaresIn(PropertySet, cspBorderTopColor) &&
      !DeclaresIn(PropertySet, cspBorderRightColor) && !DeclaresIn(PropertySet, cspBorderBottomColor) &&
      !DeclaresIn(PropertySet, cspBorderLeftColor))
    return true;
  const Cardinal t = BorderTopColor();
  // Three comparisons are enough for four sides: top equals right, bottom equals left, and top
  // equals bottom ties the two pairs together.
  return t == BorderRightColor() && BorderBottomColor() == BorderLeftColor() && t == BorderBottomColor();
}

// ---------------------------------------------------------------------------------------------------------------
// Radii

namespace {
// Makes an explicit zero in pixels instead of an auto measure, so a corner without a declared
// radius reads as square. The mfInitial flag marks it as not coming from a declaration.
void FixedZero(TMeasure& M, TBaseElementStyle* Style) {
  M.Init(Style);
  M.FMUnit = muPX;
  M.Flags = {mfNotAuto, mfInitial};
}

// Decodes the value that starts at token K. K must lie inside the token list; the callers make
// sure of it by checking for an empty list and by testing the size before choosing a later token.
void DecodeAt(TMeasure& M, const TCSSValue& V, size_t K) {
  TCSSTokenSequence seq;
  seq.Init(const_cast<TCSSTokens*>(&V.Tokens));
  seq.Next(static_cast<Integer>(K));
  M.Decode(seq);
  M.Calc = nullptr;  // a radius list is no calc() expression of one corner
}
}  // namespace

void TBaseElementStyle::BorderRadius(TMeasure& RX, TMeasure& RY) {
  FixedZero(RX, this);
  FixedZero(RY, this);
  if (!DeclaresIn(PropertySet, cspBorderTopLeftradius) && !DeclaresIn(PropertySet, cspBorderRadius)) return;
  Single* ref = nullptr;
  // One radius stands for all corners here, so its reference length is the longer inner side: the
  // width for a box of 200 x 100, the height for one of 100 x 200. The measures keep a pointer
  // into the element and must not outlive it.
  if (FElement) ref = FElement->InnerWidth > FElement->InnerHeight ? &FElement->InnerWidth : &FElement->InnerHeight;
  RX.Parent = RY.Parent = ref;
  if (Transitions &&
      (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(cspBorderTopLeftradius, RX))) {
    // A transition yields a single measure, which serves both axes.
    RY = RX;
    return;
  }
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if ((id != cspBorderRadius && id != cspBorderTopLeftradius) || v->Tokens.empty()) continue;
    DecodeAt(RX, *v, 0);
    // Reads the "10px / 20px" form: the tokens are 10px, the slash and 20px, so RX is 10 and RY is
    // 20. In "10px 20px" the second token is no slash, and both axes take 10.
    if (id == cspBorderRadius && v->Tokens.size() > 2 && IsSlash(v->Tokens[1]))
      DecodeAt(RY, *v, 2);
    else
      RY = RX;
    return;
  }
}

// Which: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
void TBaseElementStyle::CornerRadius(TCSSProperty Corner, Integer Which, TMeasure& RX, TMeasure& RY) {
  FixedZero(RX, this);
  FixedZero(RY, this);
  if (!DeclaresIn(PropertySet, Corner) && !DeclaresIn(PropertySet, cspBorderRadius)) return;
  if (FElement) {
    // Unlike BorderRadius, each axis has its own reference: the inner width for RX and the inner
    // height for RY.
    RX.Parent = &FElement->InnerWidth;
    RY.Parent = &FElement->InnerHeight;
  }
  if (Transitions && (GetTransitionMeasure(cspBorderRadius, RX) || GetTransitionMeasure(Corner, RX))) {
    RY = RX;
    return;
  }
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if ((id != cspBorderRadius && id != Corner) || v->Tokens.empty()) continue;
    const TCSSTokens& t = v->Tokens;
    const size_t n = t.size();
    size_t k = 0;
    // CSS lists the corners clockwise (top-left, top-right, bottom-right, bottom-left), whereas
    // Which has bottom-left before bottom-right. For "1px 2px 3px 4px" Which 0, 1, 2 and 3
    // therefore pick tokens 0, 1, 3 and 2. A corner longhand skips this and starts at token 0.
    if (id == cspBorderRadius) {
      switch (Which) {
        case 1:
          // A slash in second place means that one radius was given for all corners, so the first
          // token is used.
          k = n > 1 && !IsSlash(t[1]) ? 1 : 0;
          break;
        case 2:
          // With fewer than four values the bottom-left corner repeats the top-right one, its
          // diagonal opposite: in "1px 2px" both get 2px.
          k = n > 3 ? 3 : (n > 1 && !IsSlash(t[1]) ? 1 : 0);
          break;
        case 3:
          // Three values: the third is the bottom-right radius, as CSS reads the list.
          k = n > 3 || (n == 3 && !IsSlash(t[1])) ? 2 : 0;
          break;
        default:
          break;
      }
    }
    DecodeAt(RX, *v, k);
    if (IsSlash(t[k]) && k + 1 < n)
      DecodeAt(RY, *v, k + 1);
    else
      RY = RX;
    return;
  }
}

void TBaseElementStyle::BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) {
  CornerRadius(cspBorderTopLeftradius, 0, RX, RY);
}
void TBaseElementStyle::BorderTopRightRadius(TMeasure& RX, TMeasure& RY) {
  CornerRadius(cspBorderTopRightRadius, 1, RX, RY);
}
// Bottom-left is 2 and bottom-right is 3, which is not the clockwise order of the CSS list;
// CornerRadius depends on these numbers.
void TBaseElementStyle::BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) {
  CornerRadius(cspBorderBottomLeftRadius, 2, RX, RY);
}
void TBaseElementStyle::BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) {
  CornerRadius(cspBorderBottomRightRadius, 3, RX, RY);
}

namespace {
bool AnyRadius(const TCSSproperties& Set) {
  return DeclaresIn(Set, cspBorderRadius) || DeclaresIn(Set, cspBorderTopLeftradius) ||
         DeclaresIn(Set, cspBorderTopRightRadius) || DeclaresIn(Set, cspBorderBottomLeftRadius) ||
         DeclaresIn(Set, cspBorderBottomRightRadius);
}
}  // namespace

// Finds the largest radius on each axis separately, so RX and RY may come from different corners.
// A box size of zero or more replaces the element's inner size as the reference length; a negative
// one keeps the element's.
void TBaseElementStyle::MaxBorderRadiusXY(Single& RX, Single& RY, Single BoxWidth, Single BoxHeight) {
  RX = RY = 0;
  if (!AnyRadius(PropertySet)) return;
  for (Integer which = 0; which < 4; ++which) {
    TMeasure x, y;
    static constexpr TCSSProperty corners[] = {cspBorderTopLeftradius, cspBorderTopRightRadius,
                                               cspBorderBottomLeftRadius, cspBorderBottomRightRadius};
    CornerRadius(corners[which], which, x, y);
    // The measure now points at this call's own parameter. That holds because x and y live for one
    // pass of the loop and are turned into pixels below.
    if (BoxWidth >= 0) x.Parent = &BoxWidth;
    if (BoxHeight >= 0) y.Parent = &BoxHeight;
    RX = std::max(RX, x.ToPixels());
    RY = std::max(RY, y.ToPixels());
  }
}

Integer TBaseElementStyle::MaxBorderRadius() {
  Single x = 0, y = 0;
  MaxBorderRadiusXY(x, y);
  // The limits are applied while the value is still 64 bits wide, because narrowing first could
  // turn a huge radius into an unrelated or negative number.
  return static_cast<Integer>(std::clamp<Int64>(Round(std::max(x, y)), -0x7FFFFFFF, 0x7FFFFFFF));
}

Boolean TBaseElementStyle::BorderOneRadius(Integer RX, Integer RY) {
  // Without any radius declaration every corner is zero, so the answer for 0 x 0 is known without
  // decoding the corners.
  if (RX == 0 && RY == 0 && !AnyRadius(PropertySet)) return true;
  static constexpr TCSSProperty corners[] = {cspBorderTopLeftradius, cspBorderTopRightRadius,
                                             cspBorderBottomLeftRadius, cspBorderBottomRightRadius};
  for (Integer which = 0; which < 4; ++which) {
    TMeasure x, y;
    CornerRadius(corners[which], which, x, y);
    // Compared in whole pixels, so corners that differ by a fraction may still count as equal.
    if (x.ToIntPixels() != RX || y.ToIntPixels() != RY) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Table border spacing, outline

TMeasure TBaseElementStyle::BorderSpacingX() {
  TMeasure m;
  m.Init(this);
  GetMeasureProp(cspBorderSpacing, m, FElement ? &FElement->InnerHeight : nullptr, false, true);
  return m;
}

TMeasure TBaseElementStyle::BorderSpacingY() {
  TMeasure m = AutoMeasure(this);
  if (!DeclaresIn(PropertySet, cspBorderSpacing)) return m;
  m.Parent = FElement ? &FElement->InnerHeight : nullptr;
  PCSSValue v = FindProp(cspBorderSpacing, true);
  if (!v || v->Tokens.empty()) return m;
  // The vertical spacing is the second value when that is a number, percentage or dimension,
  // otherwise the first: "2px 6px" gives 6px and "2px" gives 2px.
  const bool second = v->Tokens.size() > 1 && (v->Tokens[1].CType == ctNumber ||
                                               v->Tokens[1].CType == ctPercentage ||
                                               v->Tokens[1].CType == ctDimension);
  DecodeAt(m, *v, second ? 1 : 0);
  return m;
}

TLineStyle TBaseElementStyle::OutlineStyle() const {
  if (!DeclaresIn(PropertySet, cspOutline) && !DeclaresIn(PropertySet, cspOutlineStyle)) return lsNone;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspOutlineStyle) return KeywordOf(v, lsNone);
    if (id != cspOutline) continue;
    for (const TCSSToken& t : v->Tokens) {
      TLineStyle ls = lsNone;
      if (t.CType == ctIdent && IsLineStyleName(t.Name, ls)) return ls;
    }
    // As with borders, the outline shorthand resets the style when it names none, and the search
    // stops here.
    return lsNone;
  }
  return lsNone;
}

Cardinal TBaseElementStyle::OutlineColor() {
  if (!DeclaresIn(PropertySet, cspOutline) && !DeclaresIn(PropertySet, cspOutlineColor)) return 0;
  Cardinal r = 0;
  if (Transitions && GetTransitionColor(cspOutlineColor, r)) return r;
  // The default border colour also serves outlines. It is kept when the longhand is inherited or
  // the shorthand names no colour.
  r = FElement ? FElement->GetDefaultBorderColor() : 0;
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspOutlineColor) return v->Inherit ? r : v->FirstColor();
    if (id == cspOutline) {
      ScanShorthandColor(*v, r);
      return r;
    }
  }
  return r;
}

// The width is worked out without regard to the outline's style; whether there is a line to draw
// has to be learnt from OutlineStyle.
Single TBaseElementStyle::OutlineWidthPx() {
  if (!DeclaresIn(PropertySet, cspOutline) && !DeclaresIn(PropertySet, cspOutlineWidth)) return 0;
  TMeasure m;
  m.Init(this);
  if (Transitions && GetTransitionMeasure(cspOutlineWidth, m)) return m.ToPixels();
  for (PCSSValue v : FProps) {
    const TCSSProperty id = v->PropID();
    if (id == cspOutlineWidth) {
      TakeWidth(m, *v);
      return m.ToPixels();
    }
    if (id != cspOutline) continue;
    TCSSTokenSequence seq;
    seq.Init(&v->Tokens);
    for (; !seq.Eof; seq.Next(1)) {
      const TCSSToken& t = *seq.T;
      if (t.CType == ctIdent) {
        if (t.Name == u"none") return 0;
        if (const Integer px = LineWidthKeyword(t.Name)) {
          m.SetIntPixels(px);
          return m.ToPixels();
        }
      } else if (t.CType == ctNumber || t.CType == ctDimension) {
        m.Decode(seq);
        m.Calc = nullptr;
        return m.ToPixels();
      }
    }
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Shadows

TElementShadow TBaseElementStyle::BoxShadow() {
  TElementShadow s;
  s.X.Init(this);
  s.Y.Init(this);
  s.Blur.Init(this);
  if (!DeclaresIn(PropertySet, cspBoxShadow)) return s;
  // The reference length for the offsets is set before parsing. Both offsets, the vertical one
  // included, refer to the element's inner width.
  if (FElement) s.X.Parent = s.Y.Parent = &FElement->InnerWidth;
  // In CSS box-shadow is not inherited, so the lookup goes through OwnProp, whereas TextShadow
  // uses FindProp for a property that does inherit.
  if (PCSSValue v = OwnProp(cspBoxShadow)) {
    TCSSTokenSequence seq;
    seq.Init(&v->Tokens);
    s.ParseBoxShadow(seq);
  }
  return s;
}

TElementShadow TBaseElementStyle::TextShadow() {
  TElementShadow s;
  s.X.Init(this);
  s.Y.Init(this);
  s.Blur.Init(this);
  // There is no PropertySet test before this lookup, unlike in BoxShadow, since an inherited text
  // shadow need not be declared on this element.
  PCSSValue v = FindProp(cspTextShadow, true);
  if (!v) return s;
  if (FElement) s.X.Parent = s.Y.Parent = &FElement->InnerWidth;
  TCSSTokenSequence seq;
  seq.Init(&v->Tokens);
  s.ParseTextShadow(seq);
  return s;
}

Boolean TBaseElementStyle::NoShadow() {
  // The cheap reasons come first: nothing declared, or an element that is fully transparent. Only
  // then is the shadow parsed to see whether it is empty.
  if (!DeclaresIn(PropertySet, cspBoxShadow) || Opacity() == 0) return true;
  return BoxShadow().IsEmpty();
}

Boolean TBaseElementStyle::NoTextShadow() {
  if (Opacity() == 0) return true;
  // Tests for the presence of a value without parsing it, so a false result does not prove that
  // there is a shadow to draw.
  return FindProp(cspTextShadow, true) == nullptr;
}

TRect TBaseElementStyle::ScaleRect(const TRect& R) const {
  // Each edge is scaled and rounded by itself, so rectangles that share an edge still share it
  // afterwards, though widths may vary by a pixel. At a scale of 1.5, edges 1 and 3 become 1.5 and
  // 4.5 and round to 2 and 5. The result is clamped to the Integer range before it is narrowed.
  const Single k = ViewportScale();
  auto scale = [k](Integer v) {
    return static_cast<Integer>(
        std::clamp<Int64>(RoundHalfAway(static_cast<Single>(v) * k), -0x7FFFFFFF - 1, 0x7FFFFFFF));
  };
  return TRect{scale(R.Left), scale(R.Top), scale(R.Right), scale(R.Bottom)};
}

}  // namespace ht

// The geometry of a formula: one recursive pass from TMathDocument::Calc. Each element takes the context of its
// parent (canvas class, font), lays its children out by its class's rule (CalcChildren) and sets its size, ascent
// and axis; its parent then moves its box. All lengths are Single pixels; u is a tenth of the element's font height.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_style_set.h"
#include "mathml/math_document.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr Integer kAll = std::numeric_limits<Integer>::max();
constexpr Single kScriptFontFactor = 0.72f;
constexpr Single kRootIndexFactor = 0.71f;
constexpr Single kSmallFactor = 0.7f;
constexpr Cardinal kRootContextColor = 0xFF505050;
// Font sizes a formula's text may ask for, in pixels.
constexpr Integer kMinFontSize = 1;
constexpr Integer kMaxFontSize = 10000;

Integer RoundSize(Single V) { return static_cast<Integer>(Round(static_cast<double>(V))); }

// The first Count element children of E, nil where there are fewer; answers how many there are (up to Count).
template <size_t Count>
Integer FirstElements(const TMathElement& E, TMathElement* (&Out)[Count]) {
  Integer n = 0;
  TMathElement* c = E.FirstElement();
  for (size_t i = 0; i < Count; ++i) {
    Out[i] = c;
    if (c) {
      ++n;
      c = c->NextElement();
    }
  }
  return n;
}

Single Height(const TMathElement* E) { return E ? E->InnerHeight : 0; }
Single Width(const TMathElement* E) { return E ? E->OuterWidth() : 0; }

}  // namespace

// ---- Entry ------------------------------------------------------------------------------------------------------

void TMathDocument::Calc(THtCanvasClass ACanvasClass) {
  CanvasClass = ACanvasClass;
  if (!ACanvasClass) return;
  THtFontCollection* fonts = ACanvasClass->SharedFontCollection();
  if (!fonts) return;
  // Every element starts without a font and a box, so one that this pass does not reach (a child its parent's rule
  // leaves out) is not painted where an earlier layout put it.
  for (TMathElement* e = this; e; e = e->NextInOrder()) {
    e->Font = nullptr;
    e->OuterRect = TRectF();
  }
  TMathCalcContext ctx;
  ctx.CanvasClass = ACanvasClass;
  ctx.Font = fonts->GetFont(u"Arial", static_cast<Single>(std::clamp(InitialFontSize, kMinFontSize, kMaxFontSize)),
                            THtFontStyles());
  ctx.Color = kRootContextColor;
  CalcOuterRect(ctx);
}

void TMathDocument::Recalc() { Calc(CanvasClass); }

void TMathElement::CalcOuterRect(const TMathCalcContext& Ctx) {
  Font = Ctx.Font;
  CanvasClass = Ctx.CanvasClass;
  // What the rule computes starts as after creation, so the layout follows the tree and not earlier layouts.
  InnerWidth = InnerHeight = Ascent = Center = 0;
  VAlign = vaBaseLine;
  TMathCalcContext inner = Ctx;
  inner.X = 0;
  CalcChildren(inner);
  OuterRect = TRectF{0, Ctx.Y, OuterWidth(), Ctx.Y + InnerHeight};
}

// ---- Fonts ------------------------------------------------------------------------------------------------------

THtFont* TMathElement::MakeFont(const TMathCalcContext& Ctx, THtFontStyles Style, String Family, Integer Size) {
  if (Size == 0) Size = Ctx.Font ? RoundSize(Ctx.Font->FHeight) : 0;
  if (Family.empty() && Ctx.Font) Family = Ctx.Font->FFamily;
  if (Family == u"Cambria Math") Family = u"Cambria";
  ApplyStyleAttribute(Family, Size, Style);
  THtFontCollection* fonts = Ctx.CanvasClass ? Ctx.CanvasClass->SharedFontCollection() : nullptr;
  if (!fonts) return nullptr;
  return fonts->GetFont(Family, static_cast<Single>(Size) * ScriptScale(), Style);
}

void TMathElement::ApplyStyleAttribute(String& Family, Integer& Size, THtFontStyles& Style) const {
  const String& text = GetAttribute(u"style");
  if (text.empty()) return;
  TCSSStyleSet set;
  set.Parse(text);
  Integer index;
  if (set.Find(u"font-size", index)) {
    // A size of outside text: zero, negative, not a number or absurd, it still makes a font that can be drawn.
    const Single px = set.PixelValue(u"font-size");
    if (!(px >= kMinFontSize))
      Size = kMinFontSize;
    else if (px > kMaxFontSize)
      Size = kMaxFontSize;
    else
      Size = std::clamp(RoundSize(px), kMinFontSize, kMaxFontSize);
  }
  if (set.GetValue(u"font-style") == u"italic") Style.Include(hfsItalic);
  if (set.GetValue(u"font-weight") == u"bold") Style.Include(hfsBold);
  if (set.Find(u"font-family", index)) Family = set.Items[static_cast<size_t>(index)].Value;
}

Single TMathElement::ScriptScale() const { return Parent() ? Parent()->ScriptScale() : 1.0f; }

TMathCalcContext TMathElement::ScriptContext(const TMathCalcContext& Ctx, Single Size) {
  TMathCalcContext script = Ctx;
  THtFontCollection* fonts = Ctx.CanvasClass ? Ctx.CanvasClass->SharedFontCollection() : nullptr;
  script.Font = fonts && Ctx.Font ? fonts->GetFont(Ctx.Font->FFamily, Size, THtFontStyles()) : nullptr;
  return script;
}

namespace {

// The script font sizes: the rounded one of most scripts, the unrounded one of superscripts, the root index's.
Single ScriptSize(const TMathCalcContext& Ctx) {
  const Single h = Ctx.Font ? Ctx.Font->FHeight : 0;
  return static_cast<Single>(std::max(RoundSize(h * kScriptFontFactor), MinScriptFontSize));
}
Single SupScriptSize(const TMathCalcContext& Ctx) {
  const Single h = Ctx.Font ? Ctx.Font->FHeight : 0;
  return std::max(h * kScriptFontFactor, static_cast<Single>(MinScriptFontSize));
}
Single RootIndexSize(const TMathCalcContext& Ctx) {
  const Single pt = Ctx.Font ? Ctx.Font->FSize : 0;
  return static_cast<Single>(std::max(RoundSize(pt * kRootIndexFactor), MinScriptFontSize));
}

}  // namespace

// ---- Row operations ---------------------------------------------------------------------------------------------

Single TMathElement::ScriptUnit() const { return Font ? Font->FHeight / 10 : 0; }

Single TMathElement::MeasureText(StringView S, Integer ALength) const {
  if (!CanvasClass || !Font) return 0;
  THtTextStyle style;  // no letter or word spacing
  style.Opacity = 0;
  return CanvasClass->MeasureString(S, Font, style, 1.0f, 1, ALength);
}

void TMathElement::MoveBy(Single DX, Single DY) {
  OuterRect.Left += DX;
  OuterRect.Right += DX;
  OuterRect.Top += DY;
  OuterRect.Bottom += DY;
}

void TMathElement::AlignInRow(Single LineAscent, Single LineAxis, Single Width) {
  const Single top = VAlign == vaBaseLine ? LineAscent - Ascent : LineAxis - Center;
  const Single height = OuterRect.Bottom - OuterRect.Top;
  OuterRect.Top = top;
  OuterRect.Bottom = top + height;
  if (Width > OuterWidth()) MoveBy((Width - OuterWidth()) / 2, 0);
}

void TMathElement::MeasureRow(TMathCalcContext& Ctx, Integer First, Integer Last) {
  InnerWidth = InnerHeight = Ascent = Center = 0;
  Single D = 0, B = 0, A = 0;  // depth below the baseline, depth below the axis, baseline above the axis
  Integer i = 0;
  for (TMathElement* c = FirstElement(); c && i <= Last; c = c->NextElement(), ++i) {
    if (i < First) continue;
    c->Separate = false;
    c->CalcOuterRect(Ctx);
    InnerWidth += c->OuterWidth();
    if (c->VAlign == vaBaseLine) {
      Ascent = std::max(Ascent, c->Ascent);
      D = std::max(D, c->InnerHeight - c->Ascent);
      A = std::max(A, c->Ascent - c->Center);
    }
    Center = std::max(Center, c->Center);
    B = std::max(B, c->InnerHeight - c->Center);
  }
  if (Ascent == 0) {
    VAlign = vaMiddle;
    InnerHeight = Center + B;
  } else {
    VAlign = vaBaseLine;
    Ascent = std::max(Ascent, Center + A);
    D = std::max(D, B - A);
    InnerHeight = std::max(Ascent + D, Center + B);
  }
}

void TMathElement::PlaceRow(TMathCalcContext& Ctx, Integer First, Integer Last) {
  Integer i = 0;
  for (TMathElement* c = FirstElement(); c && i <= Last; c = c->NextElement(), ++i) {
    if (i < First) continue;
    const Single w = c->OuterWidth();
    c->OuterRect = TRectF{Ctx.X, Ctx.Y, Ctx.X + w, Ctx.Y + c->InnerHeight};
    c->AlignInRow(Ascent, Center, w);
    Ctx.X += w;
  }
}

void TMathElement::FitChildren(Integer MinTop) {
  Single shift = static_cast<Single>(MinTop), extra = 0;
  for (TMathElement* c = FirstElement(); c; c = c->NextElement()) {
    if (c->OuterRect.Top < 0) shift = std::max(shift, -c->OuterRect.Top);
    extra = std::max(extra, c->OuterRect.Bottom - InnerHeight);
  }
  if (shift > 0) {
    Ascent += shift;
    Center += shift;
    for (TMathElement* c = FirstElement(); c; c = c->NextElement()) c->MoveBy(0, shift);
  }
  InnerHeight += shift + extra;
}

// ---- The rules of the classes -----------------------------------------------------------------------------------

// Unknown tags, "math" inside a formula, table rows: one row of all children.
void TMathElement::CalcChildren(TMathCalcContext& Ctx) {
  MeasureRow(Ctx, 0, kAll);
  PlaceRow(Ctx, 0, kAll);
}

// An empty row is a square as high as the font.
void TMathMrowElement::CalcChildren(TMathCalcContext& Ctx) {
  if (HasElements()) {
    TMathElement::CalcChildren(Ctx);
    return;
  }
  const Single h = Font ? Font->FHeight : 0;
  InnerWidth = InnerHeight = h;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
}

void TMathTextElement::CalcChildren(TMathCalcContext& Ctx) {
  THtFontStyles style;
  String family = Ctx.Font ? Ctx.Font->FFamily : String();
  if (Tag() == u"mi") style.Include(hfsItalic);
  const String& variant = GetAttribute(u"mathvariant");
  if (variant == u"normal") {
    style = THtFontStyles();
  } else if (variant == u"bold") {
    style = THtFontStyles{hfsBold};
  } else if (variant == u"bold-italic") {
    style = THtFontStyles{hfsBold, hfsItalic};
  } else if (variant == u"monospace") {
    family = u"Courier New";
  }
  Integer size = Ctx.Font ? RoundSize(Ctx.Font->FHeight) : 0;
  if (GetAttribute(u"mathsize") == u"small") size = RoundSize(static_cast<Single>(size) * kSmallFactor);
  Font = MakeFont(Ctx, style, family, size);
  InnerWidth = MeasureText(Text());
  InnerHeight = Font ? Font->LineHeight : 0;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
}

void TMathPlaceholderElement::CalcChildren(TMathCalcContext&) {
  InnerWidth = InnerHeight = Font ? Font->FHeight : 0;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
}

namespace {

// A base and one script beside it (superscript or subscript), the script raised or lowered by Factor of the base's
// ascent and axis.
void BaseAndScript(TMathElement& E, TMathCalcContext& Ctx, const TMathCalcContext& Script, Single Factor) {
  TMathElement* k[2];
  if (FirstElements(E, k) < 2) {
    E.MeasureRow(Ctx, 0, 0);
    return;
  }
  E.MeasureRow(Ctx, 0, 0);
  E.PlaceRow(Ctx, 0, 0);
  const Single A = E.Ascent, C = E.Center;
  TMathCalcContext script = Script;
  script.X = Ctx.X;
  k[1]->CalcOuterRect(script);
  const Single x = Ctx.X - k[0]->MarginRight;
  const Single w = k[1]->OuterWidth();
  k[1]->OuterRect = TRectF{x, Ctx.Y, x + w, Ctx.Y + k[1]->InnerHeight};
  k[1]->Separate = true;
  E.InnerWidth += k[1]->InnerWidth;
  k[1]->AlignInRow(Factor * A, Factor * C, w);
  E.FitChildren(0);
}

}  // namespace

void TMathSupElement::CalcChildren(TMathCalcContext& Ctx) {
  BaseAndScript(*this, Ctx, ScriptContext(Ctx, SupScriptSize(Ctx)), 0.7f);
}

void TMathSubElement::CalcChildren(TMathCalcContext& Ctx) {
  BaseAndScript(*this, Ctx, ScriptContext(Ctx, ScriptSize(Ctx)), 1.2f);
}

void TMathSubSupElement::CalcChildren(TMathCalcContext& Ctx) {
  TMathElement* k[3];
  const Integer n = FirstElements(*this, k);
  if (n < 3) {
    MeasureRow(Ctx, 0, 0);
    if (n > 1) k[1]->CalcOuterRect(Ctx);
    return;
  }
  MeasureRow(Ctx, 0, 0);
  PlaceRow(Ctx, 0, 0);
  const Single A = Ascent, C = Center;
  TMathCalcContext script = ScriptContext(Ctx, ScriptSize(Ctx));
  k[1]->CalcOuterRect(script);
  const Single ow0 = k[0]->OuterWidth(), ow1 = k[1]->OuterWidth();
  const Single y = Ctx.Y;
  if (Tag() != u"munderover") {
    // Subscript and superscript after the base.
    const Single x = Ctx.X;
    k[1]->OuterRect = TRectF{x, y, x + ow1, y + k[1]->InnerHeight};
    k[1]->AlignInRow(1.4f * A, 1.4f * C, ow1);
    k[2]->CalcOuterRect(script);
    const Single ow2 = k[2]->OuterWidth();
    k[2]->OuterRect = TRectF{x, y, x + ow2, y + k[2]->InnerHeight};
    k[2]->AlignInRow(0.3f * A, 0.3f * C, ow2);
    InnerWidth = ow0 + std::max(ow1, ow2);
    FitChildren(0);
    return;
  }
  // Limits: the underscript just under the base (overlapping it by u), the overscript right above it.
  k[1]->OuterRect = TRectF{0, y, ow1, y + k[1]->InnerHeight};
  k[2]->CalcOuterRect(script);
  const Single ow2 = k[2]->OuterWidth(), h2 = k[2]->InnerHeight;
  InnerWidth = std::max({ow0, ow1, ow2});
  const Single u = ScriptUnit();
  k[1]->AlignInRow(InnerHeight - u + k[1]->Ascent, InnerHeight - u + k[1]->Center, InnerWidth);
  k[2]->OuterRect = TRectF{0, y, ow2, y + h2};
  k[2]->AlignInRow(k[2]->Ascent - h2, k[2]->Center - h2, InnerWidth);
  const Single widest = std::max(ow1, ow2);
  if (widest > ow0) k[0]->MoveBy((widest - ow0) / 2, 0);
  FitChildren(0);
}

namespace {

// The script of munder and mover is an accent when its text is one of these or the element's attribute says so.
Boolean IsAccent(const TMathElement& E, const TMathElement& Script, StringView Attribute, Char Brace) {
  const String v = Script.Value();
  return v == u"~" || v == u"-" || (v.size() == 1 && v[0] == Brace) || E.GetAttribute(Attribute) == u"true";
}

void UnderOrOver(TMathElement& E, TMathCalcContext& Ctx, Boolean Under) {
  TMathElement* k[2];
  const Integer n = FirstElements(E, k);
  if (n == 0) return;
  if (n == 1) {
    E.MeasureRow(Ctx, 0, 0);
    return;
  }
  E.MeasureRow(Ctx, 0, 0);
  E.PlaceRow(Ctx, 0, 0);
  TMathCalcContext script = TMathElement::ScriptContext(Ctx, ScriptSize(Ctx));
  script.X = 0;
  TMathElement& base = *k[0];
  TMathElement& s = *k[1];
  s.Separate = true;
  s.CalcOuterRect(script);
  E.InnerWidth = std::max(base.OuterWidth(), s.OuterWidth());
  if (Under ? IsAccent(E, s, u"accentunder", u'\u23DF') : IsAccent(E, s, u"accent", u'\u23DE'))
    s.InnerHeight = s.InnerHeight / 3;  // its box keeps its size
  const Single h0 = base.InnerHeight, h1 = s.InnerHeight;
  E.InnerHeight = h0 + h1;
  if (Under) {
    E.Ascent = base.Ascent;
    E.Center = base.Center;
    base.AlignInRow(E.Ascent, E.Center, E.InnerWidth);
    s.AlignInRow(h0 + s.Ascent, h0 + s.Center, E.InnerWidth);
  } else {
    E.Ascent = h1 + base.Ascent;
    E.Center = h1 + base.Center;
    base.AlignInRow(E.Ascent, E.Center, E.InnerWidth);
    s.AlignInRow(s.Ascent, s.Center, E.InnerWidth);
  }
  E.FitChildren(0);
}

}  // namespace

void TMathUnderElement::CalcChildren(TMathCalcContext& Ctx) { UnderOrOver(*this, Ctx, true); }
void TMathOverElement::CalcChildren(TMathCalcContext& Ctx) { UnderOrOver(*this, Ctx, false); }

void TMathMultiScriptsElement::CalcChildren(TMathCalcContext& Ctx) {
  std::vector<TMathElement*> kids;
  for (TMathElement* c = FirstElement(); c; c = c->NextElement()) kids.push_back(c);
  const size_t n = kids.size();
  if (n < 3) {
    for (TMathElement* c : kids) c->CalcOuterRect(Ctx);
    return;
  }
  size_t m = n;  // the "mprescripts" child
  for (size_t i = 0; i < n; ++i)
    if (kids[i]->Tag() == u"mprescripts") {
      m = i;
      break;
    }
  const Single y = Ctx.Y;
  TMathCalcContext script = ScriptContext(Ctx, ScriptSize(Ctx));
  script.X = 0;
  Single x = 0;
  // 1. Prescript pairs, each right-aligned in a column as wide as its wider script.
  if (m + 1 < n) {
    kids[m]->OuterRect = TRectF();
    for (size_t i = m + 1; i + 1 < n; i += 2) {
      TMathElement& sub = *kids[i];
      TMathElement& sup = *kids[i + 1];
      sub.CalcOuterRect(script);
      sup.CalcOuterRect(script);
      x += std::max(sub.OuterWidth(), sup.OuterWidth());
      sub.OuterRect = TRectF{x - sub.OuterWidth(), y, x, y + sub.InnerHeight};
      sup.OuterRect = TRectF{x - sup.OuterWidth(), y, x, y + sup.InnerHeight};
    }
  }
  // 2. The base after them, in the element's own font.
  Ctx.X = x;
  MeasureRow(Ctx, 0, 0);
  PlaceRow(Ctx, 0, 0);
  InnerWidth = Ctx.X;
  const Single A = Ascent, C = Center;
  // 3. The prescripts aligned on the base.
  for (size_t i = m + 1; i + 1 < n; i += 2) {
    kids[i + 1]->AlignInRow(0.3f * A, 0.3f * C, kids[i + 1]->OuterWidth());
    kids[i]->AlignInRow(1.4f * A, 1.4f * C, kids[i]->OuterWidth());
  }
  // 4. The first postscript pair after the base; further pairs are not laid out.
  if (m >= 3) {
    TMathElement& sub = *kids[1];
    TMathElement& sup = *kids[2];
    const Single px = Ctx.X;
    sub.CalcOuterRect(script);
    sub.OuterRect = TRectF{px, y, px + sub.OuterWidth(), y + sub.InnerHeight};
    sub.AlignInRow(1.4f * A, 1.4f * C, sub.OuterWidth());
    sup.CalcOuterRect(script);
    sup.OuterRect = TRectF{px, y, px + sup.OuterWidth(), y + sup.InnerHeight};
    InnerWidth += std::max(sub.OuterWidth(), sup.OuterWidth());
    sup.AlignInRow(0.3f * A, 0.3f * C, sup.OuterWidth());
  }
  // 5. Place the children in the space measured.
  FitChildren(0);
}

void TMathFracElement::CalcChildren(TMathCalcContext& Ctx) {
  TMathElement* k[2];
  FirstElements(*this, k);
  TMathElement* num = k[0];
  TMathElement* den = k[1];
  MeasureRow(Ctx, 0, 0);
  if (num) num->Separate = true;
  PlaceRow(Ctx, 0, 0);
  VAlign = vaMiddle;
  const Single h0 = Height(num), ow0 = Width(num);
  const Single fh = Font ? Font->FHeight : 0;
  if (IsBevelled()) {
    const Single x = Ctx.X + fh / 2;
    if (den) {
      den->Separate = true;
      den->CalcOuterRect(Ctx);
    }
    const Single h1 = Height(den), ow1 = Width(den);
    InnerWidth = ow0 + ow1 + fh / 2;
    InnerHeight = std::max(h0, h1) + fh / 2;
    const Single d = InnerHeight - h1;
    if (den) den->OuterRect = TRectF{x, d, x + ow1, d + h1};
    if (num) num->AlignInRow(num->Ascent, num->Center, ow0);
    if (den) den->AlignInRow(d + den->Ascent, d + den->Center, ow1);
    Center = InnerHeight / 2;
  } else {
    const Single u = ScriptUnit();
    const Single d = h0 + 2 * u;
    if (den) {
      den->Separate = true;
      TMathCalcContext below = Ctx;
      below.X = 0;
      den->CalcOuterRect(below);
      den->OuterRect = TRectF{0, d, den->OuterWidth(), d + den->InnerHeight};
    }
    const Single h1 = Height(den), ow1 = Width(den);
    InnerWidth = std::max(ow0, ow1);
    InnerHeight = h0 + h1 + 2 * u;
    if (num) num->AlignInRow(num->Ascent, num->Center, InnerWidth);
    if (den) den->AlignInRow(d + den->Ascent, d + den->Center, InnerWidth);
    Center = h0 + u;
  }
  Ascent = 0;  // a fraction sits on its axis
}

void TMathSqrtElement::CalcChildren(TMathCalcContext& Ctx) {
  const Single half = Font ? Font->FHeight / 2 : 0;
  MeasureRow(Ctx, 0, kAll);
  Ctx.X = half;
  PlaceRow(Ctx, 0, kAll);
  InnerWidth += half;
  FitChildren(2);
}

void TMathRootElement::CalcChildren(TMathCalcContext& Ctx) {
  TMathElement* k[2];
  FirstElements(*this, k);
  const Single u = ScriptUnit();
  MeasureRow(Ctx, 0, 0);
  Ctx.X = 7 * u;
  PlaceRow(Ctx, 0, 0);
  InnerWidth += 6 * u;
  const Single A = Ascent, C = Center;
  if (TMathElement* index = k[1]) {
    index->Separate = true;
    index->CalcOuterRect(ScriptContext(Ctx, RootIndexSize(Ctx)));
    const Single w = index->OuterWidth();
    if (w > 4 * u) {
      if (k[0]) k[0]->MoveBy(w - 4 * u, 0);
      InnerWidth += w - 4 * u;
    }
    index->OuterRect = TRectF{0, Ctx.Y, w, Ctx.Y + index->InnerHeight};
    index->AlignInRow(A / 2 - u, C / 2 - u, w);
  }
  FitChildren(2);
}

void TMathTableElement::CalcChildren(TMathCalcContext& Ctx) {
  // 1. Rows laid out as rows; every cell once (by its row), its width taken into its column.
  ColWidths.clear();
  for (TMathElement* row = FirstElement(); row; row = row->NextElement()) {
    row->InnerHeight = 0;
    row->CalcOuterRect(Ctx);
    size_t j = 0;
    for (TMathElement* cell = row->FirstElement(); cell; cell = cell->NextElement(), ++j) {
      cell->Separate = true;
      if (j >= ColWidths.size()) ColWidths.resize(j + 1, 0);
      ColWidths[j] = std::max(ColWidths[j], cell->OuterWidth());
      row->InnerHeight = std::max(row->InnerHeight, cell->InnerHeight);
    }
  }
  // 2. Column positions, summed once.
  FColumnX.assign(ColWidths.size() + 1, 0);
  Single x = CellSpacing;
  FColumnX[0] = x;
  for (size_t i = 0; i < ColWidths.size(); ++i) {
    x += ColWidths[i] + CellSpacing;
    FColumnX[i + 1] = x;
  }
  const Single width = ColumnX(ColCount());
  InnerWidth = width;
  // 3. Rows stacked with CellSpacing below each; cells centred in their column and row.
  Single y = 0;
  for (TMathElement* row = FirstElement(); row; row = row->NextElement()) {
    const Single rh = row->InnerHeight;
    row->OuterRect = TRectF{0, y, width, y + rh};
    Integer j = 0;
    for (TMathElement* cell = row->FirstElement(); cell; cell = cell->NextElement(), ++j) {
      const Single cx = ColumnX(j);
      cell->OuterRect = TRectF{cx, 0, cx + cell->OuterWidth(), cell->InnerHeight};
      cell->VAlign = vaMiddle;
      cell->Center = cell->InnerHeight / 2;
      cell->AlignInRow(rh / 2, rh / 2, ColWidths[static_cast<size_t>(j)]);
    }
    y += rh + CellSpacing;
  }
  // 4. The table sits centred on the math axis.
  VAlign = vaMiddle;
  InnerHeight = y;
  Center = InnerHeight / 2;
}

void TMathFencedElement::CalcChildren(TMathCalcContext& Ctx) {
  const String& open = GetAttribute(u"open");
  const String& close = GetAttribute(u"close");
  MarginLeft = MeasureText(open.empty() ? StringView(u"(") : StringView(open));
  MarginRight = MeasureText(close.empty() ? StringView(u")") : StringView(close));
  TMathElement::CalcChildren(Ctx);
}

}  // namespace ht

// Text on the Direct2D canvas: runs drawn and measured through one text layout each, prepared text objects, the
// renderer that spaces glyph runs, and decoration lines.
#include <algorithm>
#include <cmath>

#include "backends/d2d_canvas.h"
#include "base/graphics_routines.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

// Measures and draws text through gfx text layouts, either run by run or as prepared text objects
// that can be restyled before drawing. Measuring and drawing both take their characters from
// DXRunText, so widths match what is painted. DrawLayout sends each glyph run to the canvas's
// custom renderer, which adds letter and justification spacing and strikes the text out;
// underlines are drawn apart from the layout. The renderer's style and spacing and the canvas's
// FSolidOpacity are shared state, set for one drawing and reset after it.
HT_DEFINE_CLASS(THtTextObjectDX)

namespace {

// The characters from AFirstChar (1-based, clamped to the string) on, at most ALength of them.
StringView Part(StringView s, Integer AFirstChar, Integer ALength) {
  const size_t from = size_t(std::max<Integer>(AFirstChar, 1) - 1);
  // The length has to be tested before the cast, as size_t would turn -1 into a huge count. From
  // "hello", start 2 and length 3 give "ell"; start 6 gives nothing.
  if (from >= s.size() || ALength <= 0) return {};
  return s.substr(from, size_t(ALength));
}

// Control characters and the plain space count as blank, a no-break space (160) does not. An empty
// string is blank.
bool Blank(StringView s) {
  return std::all_of(s.begin(), s.end(), [](Char c) { return c < 33; });
}

// Returns null when no layout can be created, which callers have to check. The font's typographic
// features cover the whole text.
std::unique_ptr<gfx::TGfxTextLayout> MakeLayout(const String& Text, const THtFontDX& Font, float MaxWidth,
                                                float MaxHeight) {
  auto layout = gfx::TGfxTextLayout::Create(Text.data(), uint32_t(Text.size()), Font.Font, MaxWidth, MaxHeight);
  if (layout) layout->SetFeatures(TypographyFor(Font), 0, uint32_t(Text.size()));
  return layout;
}

// Moves the pivot to the origin, turns and moves back. Quarter turns use exact values, because the
// cosine of a rounded pi/2 is not quite 0 and would tilt the text. Turning 90 degrees about (10,
// 10) takes (20, 10) to (10, 20), clockwise on screen.
gfx::TGfxMatrix RotationAbout(float Degrees, float X, float Y) {
  const float c = Degrees == 90 ? 0 : Degrees == -90 ? 0 : std::cos(Degrees * float(M_PI) / 180);
  const float s = Degrees == 90 ? 1 : Degrees == -90 ? -1 : std::sin(Degrees * float(M_PI) / 180);
  return gfx::TGfxMatrix::Translation(-X, -Y).Append({c, s, -s, c, 0, 0}).Append(gfx::TGfxMatrix::Translation(X, Y));
}

}  // namespace

// Each replacement is one character for one, so positions in the result still match positions in
// the source run.
String DXRunText(StringView s, const THtFontDX& Font, Integer AFirstChar, Integer ALength) {
  String text(Part(s, AFirstChar, ALength));
  const bool italicTimes = Font.Style().Contains(hfsItalic) && Font.IsTimes;
  for (Char& c : text) {
    if (c == 13) c = u' ';
    else if (c == u'"' && italicTimes) c = u'\u201C';
  }
  return text;
}

Single DXMeasureString(StringView s, THtFontDX& Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                       Integer ALength) {
  // -1 means up to the end: 10 characters from the 4th on make 7. Other negative lengths measure
  // as 0.
  if (ALength == -1) ALength = Integer(s.size()) - AFirstChar + 1;
  if (ALength <= 0) return 0;
  // Kept apart from the width, so that one stored width serves any letter spacing.
  const Single spacing = TextStyle.LetterSpacing * Single(ALength);
  // A chat measures the same short words again and again: their widths are kept in the font.
  const bool keep = !TextStyle.RTL && ALength <= 64 && AFirstChar >= 1;
  Single w = 0;
  // Stored widths are without letter spacing, hence the addition here as on the normal way out.
  if (keep && Font.GetWidth(s, AFirstChar, ALength, w)) return w + spacing;
  const String text = DXRunText(s, Font, AFirstChar, ALength);
  // Most words need no layout: one font and one script, left to right, measure straight from the shaper.
  std::vector<gfx::TGfxFontFeature> own;
  // The shaper is tried only for left-to-right text; when it is missing or refuses the run, the
  // layout below measures instead. A font's own features are held in a local so that they last
  // through the call.
  const bool simple =
      !TextStyle.RTL && Font.Measurer &&
      Font.Measurer->Measure(text.data(), uint32_t(text.size()),
                             Font.FontFeatureSettings.empty() ? DefaultTypography() : (own = TypographyFor(Font)), w);
  if (!simple) {
    // A practically unlimited width keeps the text on one line, so its full length is measured.
    auto layout = MakeLayout(text, Font, 2147483648.0f, 2147483648.0f);
    if (!layout) return 0;
    layout->SetRightToLeft(TextStyle.RTL);
    // Trailing spaces count, otherwise a word followed by a space would measure as wide as the
    // word alone.
    w = layout->WidthIncludingTrailingWhitespace();
  }
  // Only a range lying wholly inside s is stored. For 5 characters, start 4 and length 10 measure
  // just 2, which must not be kept as the width of 10.
  if (keep && size_t(AFirstChar - 1 + ALength) <= s.size()) Font.AddWidth(s, AFirstChar, ALength, w);
  return w + spacing;
}

// ---- Class level ----------------------------------------------------------------------------------------------------

THtFontClass THtCanvasDXMeta::FontClass() const { return THtFontDX::ClassRef(); }

THtFontCollection* THtCanvasDXMeta::SharedFontCollection() const {
  return OwnSharedFontCollection(THtDXFontCollection::ClassRef());
}

std::unique_ptr<THtFontCollection> THtCanvasDXMeta::CreateFontCollection() const {
  return THtDXFontCollection::ClassRef()->Create(this, false);
}

Single THtCanvasDXMeta::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single,
                                      Integer AFirstChar, Integer ALength) const {
  // Without a font or DirectX support every text measures 0.
  if (!Font || !THtCanvasDX::IsDirectXSupported()) return 0;
  return DXMeasureString(s, *As<THtFontDX>(Font), TextStyle, AFirstChar, ALength);
}

void THtCanvasDX::AfterConstruction() {
  THtCanvas::AfterConstruction();
  // A collection that is already set is kept; only a canvas without one gets the shared
  // collection.
  if (!FontCollection()) SetFontCollection(ClassType()->SharedFontCollection());
}

// ---- Drawing runs ---------------------------------------------------------------------------------------------------

void TDXCustomTextRenderer::DrawGlyphRun(gfx::TGfxTextGlyphRun& Run) {
  // No style means no letter spacing; DrawLayout passes null for that.
  const Single L = TextStyle ? TextStyle->LetterSpacing : 0;
  float d = 0;
  if ((L != 0 || !Spacing.empty()) && Run.Count > 0) {
    const size_t p = Run.TextPosition;
    // A layout can deliver text in several runs, each placed as if nothing were spaced out. A run
    // must therefore move by the spacing of all text before it: with a letter spacing of 2, a run
    // starting at position 5 moves by 10.
    d = L * float(p);
    if (!Spacing.empty()) {
      // Spacing is read from index 1, entry i belonging to the i-th character; entry 0 is not
      // used. The cap keeps a run that starts beyond the list inside it.
      const size_t n = std::min(p, Spacing.size() - 1);
      for (size_t i = 1; i <= n; ++i) d += Spacing[i];
    }
    // The space after a character goes to the glyph that shows it. Characters joined in one glyph
    // add their spaces to the same advance.
    for (uint32_t k = 0; k < Run.TextLength; ++k)
      if (p + k + 1 < Spacing.size() && Run.ClusterMap[k] < Run.Count) Run.Advances[Run.ClusterMap[k]] += Spacing[p + k + 1];
    if (L != 0)
      for (uint32_t g = 0; g < Run.Count; ++g) Run.Advances[g] += L;
  }
  Run.Origin.X += d;
  // A run coloured through SetColor keeps its own colour but still takes the canvas's opacity.
  const gfx::TGfxRtBrush brush =
      Run.HasColor ? gfx::TGfxRtBrush::Solid(Run.Color, FCanvas.FSolidOpacity) : FCanvas.SolidBrush();
  if (FCanvas.FContext) gfx::DrawTextGlyphRun(*FCanvas.FContext, Run, brush);
  // Comes after the glyphs, so the line lies over them, and uses the moved origin and widened
  // advances, so it spans the spacing too.
  if (Run.Strikethrough) DrawStrikethrough(Run);
}

void TDXCustomTextRenderer::DrawStrikethrough(const gfx::TGfxTextGlyphRun& Run) {
  if (!FCanvas.FContext || Run.StrikeThickness <= 0) return;
  float width = 0;
  for (uint32_t g = 0; g < Run.Count; ++g) width += Run.Advances[g];
  const float x = FCanvas.SnapSize(Run.Origin.X), y = Run.Origin.Y + Run.StrikeOffset;
  const gfx::TGfxStrokeStyle style = DecorationStrokeStyle(tsSolid);
  const gfx::TGfxRtBrush brush =
      Run.HasColor ? gfx::TGfxRtBrush::Solid(Run.Color, FCanvas.FSolidOpacity) : FCanvas.SolidBrush();
  FCanvas.FContext->DrawLine({x, y}, {x + width, y}, brush, FCanvas.SnapWidth(Run.StrikeThickness), &style);
}

void THtCanvasDX::DrawLayout(gfx::TGfxTextLayout& Layout, gfx::TGfxPointF Origin, const THtTextStyle* Style) {
  FCustomRender.TextStyle = Style;
  // The renderer borrows Style only while Draw runs; clearing the pointer afterwards keeps it from
  // outliving the caller's style.
  Layout.Draw(Origin, [this](gfx::TGfxTextGlyphRun& Run) { FCustomRender.DrawGlyphRun(Run); });
  FCustomRender.TextStyle = nullptr;
}

void THtCanvasDX::DrawStringWith(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                 const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength) {
  if (!FContext || !Font) return;
  THtFontDX& font = *As<THtFontDX>(Font);
  // Any negative length means up to the end here, not only -1 as in DXMeasureString.
  if (ALength < 0) ALength = Integer(s.size()) - AFirstChar + 1;
  if (ALength <= 0 || TextStyle.Opacity == 0) return;
  SetSolidColor(TextStyle.Color);
  // Set only after the early returns above, so each path that changes the opacity reaches the
  // reset at the end.
  FSolidOpacity = TextStyle.Opacity;
  // The baseline is snapped, not the top of the box; taking the ascent off again below places the
  // layout so that its baseline falls there.
  const Single y = SnapCoord(R.Top + font.Ascent, 1);
  // Blank text skips the layout but still gets its underline below.
  if (!Blank(s)) {
    // Laid out as measured, so that what is drawn is as wide as what layout reserved.
    const String text = DXRunText(s, font, AFirstChar, ALength);
    FTextLayout = MakeLayout(text, font, R.Right - R.Left, R.Bottom - R.Top);
    if (FTextLayout) {
      if (font.Style().Contains(hfsStrikeOut)) FTextLayout->SetStrikethrough(true, 0, uint32_t(ALength) + 1);
      FTextLayout->SetRightToLeft(TextStyle.RTL);
      // Spacing is handed over together with the style, so letter spacing applies only on this
      // path. It is cleared right after drawing, or the next run would be spaced as well.
      if (ASpacing) {
        FCustomRender.Spacing = *ASpacing;
        DrawLayout(*FTextLayout, {SnapCoord(R.Left, 1), y - font.Ascent}, &TextStyle);
        FCustomRender.Spacing.clear();
      } else {
        DrawLayout(*FTextLayout, {SnapCoord(R.Left - 0.5f, 1), y - font.Ascent}, nullptr);
      }
    }
  }
  if (font.Style().Contains(hfsUnderline))
    DrawDecorationLine(R.Left, Single(Round(y + font.Underline)) + 0.5f, R.Right, TextStyle, font);
  FSolidOpacity = 1;
}

void THtCanvasDX::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  DrawStringWith(s, R, Font, TextStyle, nullptr, AFirstChar, ALength);
}

// The brush and pen are ignored; the colour comes from TextStyle.
void THtCanvasDX::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               const std::vector<Single>& ASpacing, THtBrush*, THtPen*, Integer AFirstChar,
                               Integer ALength) {
  DrawStringWith(s, R, Font, TextStyle, &ASpacing, AFirstChar, ALength);
}

gfx::TGfxStrokeStyle DecorationStrokeStyle(TCSSTextDecorationStyle DecorationStyle) {
  gfx::TGfxStrokeStyle style;
  style.StartCap = style.EndCap = gfx::gcsFlat;
  style.DashCap = gfx::gcsSquare;
  style.LineJoin = gfx::gjsMiter;
  style.MiterLimit = 0;
  style.DashOffset = 0.5f;
  // Decoration styles other than dotted and dashed come out solid; wavy lines are drawn before
  // this is asked for.
  style.DashStyle = DecorationStyle == tsDotted ? gfx::grdDot : DecorationStyle == tsDashed ? gfx::grdDash : gfx::grdSolid;
  return style;
}

void THtCanvasDX::DrawDecorationLine(Single x1, Single y, Single x2, const THtTextStyle& TextStyle,
                                     const THtFontDX& Font) {
  if (!FContext) return;
  if (TextStyle.DecorationStyle == tsWavy) {
    // The opacity is worked into the pen's colour here, since the wave is drawn with a pen.
    THtPen* pen = GetPen(ScaleColorAlpha(TextStyle.DecorationColor, TextStyle.Opacity), Single(Font.UnderlineHeight));
    DrawWavyLine(x1, y, x2, y, pen);
    return;
  }
  SetSolidColor(TextStyle.DecorationColor);
  const gfx::TGfxStrokeStyle style = DecorationStrokeStyle(TextStyle.DecorationStyle);
  FContext->DrawLine({x1, y}, {x2, y}, SolidBrush(), Single(Font.UnderlineHeight), &style);
}

// ---- Text objects ---------------------------------------------------------------------------------------------------

void THtTextObjectDX::SetColor(Cardinal AColor, Integer AFirstChar, Integer ALength) {
  // Characters count from 1 here and from 0 in the layout: the 3rd character starts at 2.
  if (Layout && ALength > 0) Layout->SetColor(AColor, uint32_t(std::max(AFirstChar - 1, 0)), uint32_t(ALength));
}

void THtTextObjectDX::SetStyle(THtFontStyles Style, Integer FirstChar, Integer ALength, Cardinal AUnderlineColor,
                               TCSSTextDecorationStyle AUnderlineStyle) {
  if (!Layout) return;
  const uint32_t start = uint32_t(std::max(FirstChar - 1, 0)), length = uint32_t(std::max(ALength, 0));
  // Bold wins over light, and light over ultra light. Weight, italic and strikeout are set anew
  // for the range on each call, so flags left out of Style are switched off.
  Layout->SetWeight(Style.Contains(hfsBold)         ? 700
                    : Style.Contains(hfsLight)      ? 300
                    : Style.Contains(hfsUltraLight) ? 200
                                                    : 400,
                    start, length);
  Layout->SetItalic(Style.Contains(hfsItalic), start, length);
  Layout->SetStrikethrough(Style.Contains(hfsStrikeOut), start, length);
  // Underlines are not given to the layout but recorded, for DrawTextObject to draw.
  if (!Style.Contains(hfsUnderline)) return;
  // A range that starts right where the last one ended, in the same colour, extends it: start 1
  // and length 5 followed by first character 6. The line then has no seam, and pieces covering the
  // whole text count as one full underline.
  if (!Underlines.empty() && Underlines.back().ustart + Underlines.back().ulength == FirstChar &&
      Underlines.back().ucolor == AUnderlineColor) {
    Underlines.back().ulength += ALength;
    return;
  }
  Underlines.push_back({FirstChar, ALength, AUnderlineColor, AUnderlineStyle});
}

void THtTextObjectDX::SetAlignment(THAlign Align) {
  // Only justification reaches the layout; other alignments change nothing here.
  if (Layout && Align == thJustify) Layout->SetJustified(true);
}

std::unique_ptr<THtTextObject> THtCanvasDX::CreateTextObject(StringView s, THtFont* Font,
                                                             const THtTextStyle& TextStyle, const TRectF& R,
                                                             Integer AFirstChar, Integer ALength) {
  auto object = Construct<THtTextObjectDX>();
  object->Owner = this;
  object->TextStyle = TextStyle;
  // An object is returned even without font or text. Its Layout is then null, as it is when
  // creation fails, so its methods test Layout first.
  if (!Font || s.empty()) return object;
  THtFontDX& font = *As<THtFontDX>(Font);
  if (ALength < 0) ALength = Integer(s.size()) - AFirstChar + 1;
  const String text = DXRunText(s, font, AFirstChar, ALength);
  // A box with reversed edges is laid out with size 0 instead of a negative one.
  object->Layout = MakeLayout(text, font, std::max<Single>(0, R.Right - R.Left), std::max<Single>(0, R.Bottom - R.Top));
  if (!object->Layout) return object;
  object->TextLength = Cardinal(std::max(ALength, 0));
  object->Layout->SetRightToLeft(TextStyle.RTL);
  return object;
}

void THtCanvasDX::DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {
  // A null object or one of another class gives null and draws nothing.
  auto* object = dynamic_cast<THtTextObjectDX*>(TextObject);
  if (!FContext || !object || !Font) return;
  const THtFontDX& font = *As<THtFontDX>(Font);
  const THtTextStyle& style = object->TextStyle;
  const Single O = style.Opacity;
  // Written this way round so that a NaN opacity is turned away along with zero and negative ones.
  if (!(O > 0)) return;
  FSolidOpacity = O;
  const Single b = SnapSize(R.Top + font.Ascent);
  // Underlines go first, so the glyphs are painted over them.
  for (const THtUnderlineRec& u : object->Underlines) {
    Single left = SnapCoord(R.Left, 1), width = R.Right - R.Left;
    // An underline over the whole text spans the box. A partial one takes its left and width from
    // the layout, and is skipped when there is no layout or the range is not found.
    if (!(u.ustart == 1 && Cardinal(u.ulength) == object->TextLength)) {
      float l = 0, w = 0;
      if (!object->Layout ||
          !object->Layout->HitTestRange(uint32_t(std::max(u.ustart - 1, 0)), uint32_t(std::max(u.ulength, 0)), l, w))
        continue;
      left = R.Left + l;
      width = w;
    }
    DrawDecorationLine(left, SnapCoord(b + font.Underline + 0.5f, 1), left + width, style, font);
  }
  const bool vertical = style.WritingMode != wmHorizontalTB;
  if (vertical) {
    // Paired with RestoreState at the end; a return added in between would leave the state on the
    // stack and the context turned.
    SaveState();
    const gfx::TGfxMatrix current = FContext->Transform();
    gfx::TGfxMatrix m;
    // In the other vertical modes the text moves up by the font height and then turns 90 degrees
    // about the top left corner. With a height of 20 it fills R.Left to R.Left + 20 and reads
    // downwards.
    if (style.WritingMode == wmSidewaysLR)
      m = gfx::TGfxMatrix::Translation(R.Left - R.Right, font.Height()).Append(RotationAbout(-90, R.Left, R.Top));
    else
      m = gfx::TGfxMatrix::Translation(0, -font.Height()).Append(RotationAbout(90, R.Left, R.Top));
    // The turn comes before the existing transform, so it happens in the canvas's own coordinates
    // and any scale or scroll still applies on top.
    FContext->SetTransform(m.Append(current));
    if (THtDXState* s = TopState()) ++s->TransformCount;
  }
  if (object->Layout) {
    gfx::TGfxTextLayout& layout = *object->Layout;
    if (object->Ellipsis) {
      layout.SetEllipsisTrimming(true);
      layout.SetMaxWidth(R.Right - R.Left);
    }
    // The shadow is drawn from the same layout before the text, which then covers it. It changes
    // the solid colour, so the text colour is set only afterwards.
    if (object->Shadow) {
      SetSolidColor(object->ShadowColor);
      DrawLayout(layout, {SnapCoord(R.Left, 1) + object->ShadowX, b - font.Ascent + object->ShadowY}, nullptr);
    }
    SetSolidColor(style.Color);
    DrawLayout(layout, {SnapCoord(R.Left, 1), b - font.Ascent}, style.LetterSpacing != 0 ? &style : nullptr);
  }
  FSolidOpacity = 1;
  if (vertical) RestoreState();
}

}  // namespace ht

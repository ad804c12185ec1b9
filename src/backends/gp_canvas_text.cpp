// Text on the GDI+ canvas: runs shaped on the font's 1000-pixel measuring font (PlaceCharacters), their advances
// scaled to the font height, drawn as glyph runs from each glyph's own face; outlines for stroked text; underline
// and strike-out drawn apart from the glyphs.
#include <algorithm>
#include <cmath>

#include "backends/gp_canvas.h"
#include "backends/gp_objects.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

// The range of s that ALength characters from AFirstChar (1-based, negative length: to the end) cover, held to s.
// False when it is empty.
bool TextRange(StringView s, Integer& AFirstChar, Integer& ALength) {
  if (ALength < 0) ALength = Integer(std::min<Int64>(Int64(s.size()) - AFirstChar + 1, INT32_MAX));
  if (ALength < 1) return false;
  AFirstChar = std::max(AFirstChar, 1);
  if (size_t(AFirstChar) > s.size()) return false;
  ALength = Integer(std::min<size_t>(size_t(ALength), s.size() - size_t(AFirstChar) + 1));
  return true;
}

// The distance from the top of a line box to the baseline of the first line as the string outline lays it out:
// the face's cell ascent at the font height.
Single CellAscent(const THtFontGP& Font) {
  const gfx::TGfxFontMetrics& t = Font.Font->PrimaryFace()->Metrics();
  const double upem = t.UnitsPerEm > 0 ? t.UnitsPerEm : 2048;
  const double a = t.HasOS2 ? t.WinAscent : t.HheaAscender;
  return Single(Font.Font->PixelSize() * a / upem);
}

}  // namespace

Integer THtCanvasGP::PlaceRun(StringView s, const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle,
                              const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength,
                              Single Baseline) {
  FGlyphCount = 0;
  if (Font.FHeight == 0 || !TextRange(s, AFirstChar, ALength)) return -1;
  if (PlaceCharacters(Font.GDIDC, s.data() + (AFirstChar - 1), ALength, FCharPlacement, TextStyle.RTL) == 0) return -1;
  const THtCharPlacement& p = FCharPlacement;
  const size_t n = std::min<size_t>(p.GR.nGlyphs, p.Glyphs.size());
  // One position per glyph: a run may shape to more glyphs than it has characters.
  if (FGPos.size() < n) FGPos.resize(n);
  const double scale = double(Font.FHeight) / 1000.0;
  const bool offsets = p.GlyphOffsets.size() >= n;
  double x = R.Left;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      x += p.CharWidths[i - 1] * scale;
      if (!ASpacing) {
        x += TextStyle.LetterSpacing;
      } else if (i < size_t(ALength) && p.GlyphIndices[i] >= 1) {
        const Int64 k = Int64(AFirstChar) + p.GlyphIndices[i] - 1;
        if (k >= 0 && size_t(k) < ASpacing->size()) x += (*ASpacing)[size_t(k)];
      }
    }
    const double ox = offsets ? p.GlyphOffsets[i].X * scale : 0, oy = offsets ? p.GlyphOffsets[i].Y * scale : 0;
    FGPos[i] = {float(x + ox), float(Baseline + oy)};
  }
  FGlyphCount = Integer(n);
  return FGlyphCount;
}

void THtCanvasGP::DrawRun(THtFontGP& Font, Integer Count, const gfx::TGfxBrush& Brush) {
  if (!G || Count <= 0 || !Font.Font) return;
  const THtCharPlacement& p = FCharPlacement;
  gfx::TGfxGlyphRun run;
  run.Glyphs = p.Glyphs.data();
  run.Positions = FGPos.data();
  run.Count = size_t(Count);
  run.FaceIndex = p.GlyphFaces.size() >= size_t(Count) ? p.GlyphFaces.data() : nullptr;
  run.Faces = p.Faces.data();
  run.FaceCount = p.Faces.size();
  run.EmSize = float(Font.Font->PixelSize());
  G->DrawGlyphs(run, Brush);
}

void THtCanvasGP::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  if (!G || !Font) return;
  THtFontGP& font = *As<THtFontGP>(Font);
  if (FHoldPageCounts && ALength != 0) {
    const size_t First = AFirstChar < 1 ? 0 : size_t(AFirstChar) - 1;
    if (First < s.size() &&
        HoldRun(ALength < 0 ? s.substr(First) : s.substr(First, size_t(ALength)), R, Font, TextStyle))
      return;
  }
  font.Brush = gfx::TGfxBrush::Solid(ScaleColorAlpha(TextStyle.Color, TextStyle.Opacity));
  const Integer n = PlaceRun(s, R, font, TextStyle, nullptr, AFirstChar, ALength, R.Top + font.Ascent);
  if (n < 0) return;
  DrawRun(font, n, font.Brush);
  if (font.Style().Contains(hfsUnderline) || font.Style().Contains(hfsStrikeOut))
    DrawTextDecorations(R, font, TextStyle);
}

void THtCanvasGP::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke,
                               Integer AFirstChar, Integer ALength) {
  if (!G || !Font) return;
  THtFontGP& font = *As<THtFontGP>(Font);
  if (font.FHeight == 0 || !TextRange(s, AFirstChar, ALength)) return;
  if (AStroke && (!AFill || AStroke->Color() != AFill->Color())) {
    // An outline of its own colour: the outline alone is drawn (a caller that wants both fills first).
    const Cardinal color = ScaleColorAlpha(AStroke->Color(), TextStyle.Opacity);
    THtPen* pen = GetPen(color, AStroke->Width());
    DrawStringOutline(s, R, font, TextStyle, nullptr, pen, AFirstChar, ALength, &ASpacing);
    return;
  }
  const Integer n = PlaceRun(s, R, font, TextStyle, &ASpacing, AFirstChar, ALength, R.Top + font.Ascent);
  if (n < 0) return;
  if (AFill) {
    THtBrushGP& fill = *As<THtBrushGP>(AFill);
    fill.Prepare();
    if (fill.Brush) DrawRun(font, n, *fill.Brush);
  } else {
    // Neither a fill nor an outline asked for: the glyphs in the text colour, as DrawString draws them.
    font.Brush = gfx::TGfxBrush::Solid(ScaleColorAlpha(TextStyle.Color, TextStyle.Opacity));
    DrawRun(font, n, font.Brush);
  }
  if (font.Style().Contains(hfsUnderline) || font.Style().Contains(hfsStrikeOut))
    DrawTextDecorations(R, font, TextStyle);
}

void THtCanvasGP::DrawStringOutline(StringView s, const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle,
                                    THtBrush* Fill, THtPen* Stroke, Integer AFirstChar, Integer ALength,
                                    const std::vector<Single>* ASpacing) {
  if (!G) return;
  // Laid out as one line from the top left of R, with the spacing given and no other.
  THtTextStyle plain = TextStyle;
  plain.LetterSpacing = 0;
  const Integer n = PlaceRun(s, R, Font, plain, ASpacing, AFirstChar, ALength, R.Top + CellAscent(Font));
  if (n <= 0) return;
  const THtCharPlacement& p = FCharPlacement;
  gfx::TGfxGlyphRun run;
  run.Glyphs = p.Glyphs.data();
  run.Positions = FGPos.data();
  run.Count = size_t(n);
  run.FaceIndex = p.GlyphFaces.size() >= size_t(n) ? p.GlyphFaces.data() : nullptr;
  run.Faces = p.Faces.data();
  run.FaceCount = p.Faces.size();
  run.EmSize = float(Font.Font->PixelSize());
  gfx::TGfxPath path(gfx::gfmAlternate);
  gfx::AddGlyphOutlines(path, run);
  path.CloseAllFigures();
  if (Fill) {
    THtBrushGP& fill = *As<THtBrushGP>(Fill);
    fill.Prepare();
    if (fill.Brush) G->FillPath(*fill.Brush, path);
  }
  if (Stroke) G->DrawPath(As<THtPenGP>(Stroke)->Pen, path);
}

void THtCanvasGP::DrawTextDecorations(const TRectF& R, THtFontGP& Font, const THtTextStyle& TextStyle) {
  if (!G) return;
  const Single t = Single(Ceil(std::fabs(Font.FHeight) / 18));
  const Cardinal color = ScaleColorAlpha(TextStyle.DecorationColor, TextStyle.Opacity);
  Single lines[2];
  int count = 0;
  if (Font.Style().Contains(hfsUnderline)) lines[count++] = R.Top + Font.Ascent + Font.UnderlinePosition;
  if (Font.Style().Contains(hfsStrikeOut)) lines[count++] = R.Top + Font.Ascent + Font.StrikeoutPosition;
  if (TextStyle.DecorationStyle == tsSolid) {
    G->SetSmoothingMode(gfx::gsmNone);
    Font.Brush = gfx::TGfxBrush::Solid(color);
    for (int i = 0; i < count; ++i) G->FillRectangle(Font.Brush, R.Left, SnapSize(lines[i]), R.Right - R.Left, t);
    SetSmoothingMode(true);
    return;
  }
  THtPen* pen = GetPen(color, t);
  if (TextStyle.DecorationStyle == tsWavy) {
    for (int i = 0; i < count; ++i) DrawWavyLine(R.Left, lines[i], R.Right, lines[i], pen);
    return;
  }
  if (TextStyle.DecorationStyle == tsDotted)
    pen->SetStyle(hpsDot);
  else if (TextStyle.DecorationStyle == tsDashed)
    pen->SetStyle(hpsDash);
  THtPenGP& gp = *As<THtPenGP>(pen);
  for (int i = 0; i < count; ++i) {
    const Single y = SnapSize(lines[i]);
    G->DrawLine(gp.Pen, R.Left, y, R.Right, y);
  }
  pen->SetStyle(hpsSolid);
}

}  // namespace ht

// Text on the GDI canvas. Every font is one face realised 1000 pixels high: a run is shaped on that face
// (PlaceCharacters, shared with the GDI+ canvas), and the world transform scales its glyphs to the font's height
// and moves them to the run's rounded top-left corner, so that no font is made per size or zoom. The glyphs are
// drawn from each glyph's own face (fallback faces included) at the advances the shaping gave, opaque in the text
// colour; underline and strike-out are lines of their own.
#include <algorithm>
#include <cmath>

#include "backends/gdi_canvas.h"
#include "backends/gdi_fonts.h"
#include "backends/gdi_objects.h"
#include "backends/gp_objects.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/gfx/graphics.h"
#include "platform/rtl/numbers.h"

namespace ht {

namespace {

constexpr Integer kEm = 1000;

// The flags of the plain-line fallback: one line, no clipping, no prefix characters; right to left and the end
// ellipsis when the style asks for them.
constexpr Int64 kDTSingleLine = 0x920, kDTRtlReading = 0x20000, kDTEndEllipsis = 0x8000;
constexpr Int64 kETOGlyphIndex = 0x10;

Integer ClampInt(Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }

// The run of ALength characters from AFirstChar (1-based; negative: to the end, as measuring and the GDI+ canvas
// take it), held to s. False when it is empty.
bool RunRange(StringView s, Integer& AFirstChar, Integer& ALength) {
  if (ALength < 0) ALength = ClampInt(Int64(s.size()) - AFirstChar + 1);
  if (ALength <= 0) return false;
  AFirstChar = std::max(AFirstChar, 1);
  if (size_t(AFirstChar) > s.size()) return false;
  ALength = Integer(std::min<size_t>(size_t(ALength), s.size() - size_t(AFirstChar) + 1));
  return true;
}

}  // namespace

Single THtCanvasGDIMeta::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single,
                                       Integer AFirstChar, Integer ALength) const {
  if (s.empty() || ALength == 0 || !Font) return 0;
  THtFontGDI& font = *As<THtFontGDI>(Font);
  if (!font.Font) return 0;
  // The whole width as drawing places the run: every glyph's advance, ligatures and kerning included, summed
  // without a limit; words are kept by the font as the GDI+ canvas keeps them.
  return MeasureKeptRun(s, font, font.Font.get(), TextStyle.RTL, AFirstChar, ALength);
}

void THtCanvasGDI::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              Integer AFirstChar, Integer ALength) {
  TextOutRun(s, R, Font, TextStyle, nullptr, AFirstChar, ALength);
}

void THtCanvasGDI::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                const std::vector<Single>& ASpacing, THtBrush*, THtPen*, Integer AFirstChar,
                                Integer ALength) {
  TextOutRun(s, R, Font, TextStyle, &ASpacing, AFirstChar, ALength);
}

void THtCanvasGDI::TextOutRun(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              const std::vector<Single>* ASpacing, Integer AFirstChar, Integer ALength) {
  if (!Ready() || !Font) return;
  // Text is opaque: a colour of alpha 0 or an opacity of 0 draws nothing, any other is drawn as if opaque.
  if (TextStyle.Color <= 0x00FFFFFF || TextStyle.Opacity == 0) return;
  if (!RunRange(s, AFirstChar, ALength)) return;
  if (!std::isfinite(R.Left) || !std::isfinite(R.Top)) return;
  THtFontGDI& font = *As<THtFontGDI>(Font);
  if (!font.Font) return;
  const Integer left = ClampInt(Round(R.Left)), top = ClampInt(Round(R.Top));

  // 1. The run with no-break spaces drawn as plain spaces, shaped on the 1000-pixel face.
  FText.assign(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
  std::replace(FText.begin(), FText.end(), Char(0xA0), Char(' '));
  if (PlaceCharacters(font.Font.get(), FText.data(), ALength, FCP, TextStyle.RTL) == 0) return;
  // 2. As many glyphs as the shaping reported: a ligature gives fewer than the characters, marks give more.
  const size_t n = std::min<size_t>(FCP.GR.nGlyphs, FCP.Glyphs.size());
  if (n == 0) return;
  FDx.assign(FCP.CharWidths.begin(), FCP.CharWidths.begin() + long(n));
  if (ASpacing) {
    // Spacing is in the font's pixels; the advances are at the em.
    const double k = font.FHeight > 0.001 ? kEm / double(font.FHeight) : 1.0;
    for (size_t i = 0; i < n; ++i) {
      const Int64 at = Int64(AFirstChar) + Int64(i);
      if (at < 0 || size_t(at) >= ASpacing->size()) continue;
      const double extra = double((*ASpacing)[size_t(at)]) * k;
      if (std::isfinite(extra)) FDx[i] = ClampInt(Int64(FDx[i]) + Round(std::clamp(extra, -1e12, 1e12)));
    }
  }
  const bool glyphIndices = std::all_of(FDx.begin(), FDx.end(), [](Integer w) { return w != 0; });

  // 3. The face is scaled to the font's height and moved to the rounded corner of R, then the canvas's matrix.
  THtMatrixData place;
  const Single scale = Single(double(font.FHeight) / kEm);
  place.Init(scale, 0, 0, scale, Single(left), Single(top));
  THtMatrixData text = FCurrentMatrix;
  text.Multiply(place);
  text.UpdateFlags();
  if (!ToGfxMatrix(text).IsInvertible()) return;

  // 4. Positions at the em: glyph indices at the advances, up to the first missing glyph; the plain-line
  // fallback lays every glyph with its own advance and offset, as the shaping gave them.
  size_t count = n;
  if (glyphIndices)
    count = size_t(std::find(FCP.Glyphs.begin(), FCP.Glyphs.begin() + long(n), Word(0)) - FCP.Glyphs.begin());
  if (FGlyphPos.size() < n) FGlyphPos.resize(n);
  const bool offsets = !glyphIndices && FCP.GlyphOffsets.size() >= n;
  double x = 0;
  for (size_t i = 0; i < count; ++i) {
    const double ox = offsets ? FCP.GlyphOffsets[i].X : 0, oy = offsets ? FCP.GlyphOffsets[i].Y : 0;
    FGlyphPos[i] = {float(x + ox), float(font.EmAscent + oy)};
    x += FDx[i];
  }
  if (glyphIndices) {
    FDC->TraceCall("ExtTextOutW", {0, 0, kETOGlyphIndex, Int64(count)});
  } else {
    Int64 flags = kDTSingleLine;
    if (TextStyle.RTL) flags |= kDTRtlReading;
    if (TextStyle.Overflow == toEllipsis) flags |= kDTEndEllipsis;
    FDC->TraceCall("DrawTextW", {Int64(ALength), flags});
  }
  if (count > 0) {
    BeginGDIP();
    struct TEnd {
      THtCanvasGDI& C;
      ~TEnd() { C.EndGDIP(); }
    } end{*this};
    G->SetTransform(ToGfxMatrix(text));
    gfx::TGfxGlyphRun run;
    run.Glyphs = FCP.Glyphs.data();
    run.Positions = FGlyphPos.data();
    run.Count = count;
    run.FaceIndex = FCP.GlyphFaces.size() >= count ? FCP.GlyphFaces.data() : nullptr;
    run.Faces = FCP.Faces.data();
    run.FaceCount = FCP.Faces.size();
    run.EmSize = float(font.Font->PixelSize());
    G->DrawGlyphs(run, gfx::TGfxBrush::Solid(TextStyle.Color | 0xFF000000));
    if (font.Style().Contains(hfsStrikeOut)) {
      // The face's own strike-out: a bar above the baseline across the advances.
      const float y = float(font.EmAscent - font.EmStrikeout);
      G->SetSmoothingMode(gfx::gsmNone);
      G->FillRectangle(gfx::TGfxBrush::Solid(TextStyle.Color | 0xFF000000), 0, y, float(x),
                       float(font.EmStrikeoutSize));
    }
  }
  if (font.Style().Contains(hfsUnderline)) DrawUnderline(R, Font, TextStyle);
}

void THtCanvasGDI::DrawUnderline(const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle) {
  if (!Ready() || !Font || !std::isfinite(R.Left) || !std::isfinite(R.Right) || !std::isfinite(R.Top)) return;
  SelectPen(GetPen(TextStyle.DecorationColor, 1.0));
  const Integer y = ClampInt(Round(double(R.Top) + Font->Ascent + Font->Descent) - 1);
  FDC->MoveToEx(ClampInt(Round(R.Left)), y);
  FDC->LineTo(ClampInt(Round(R.Right)), y);
}

}  // namespace ht

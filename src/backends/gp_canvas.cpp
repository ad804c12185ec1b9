/*
 * Draws through one graphics object, G, that exists from BeginScene to EndScene; methods that draw
 * only through it return quietly when there is none. The base class's FCurrentMatrix is the master
 * copy of the transform and is sent to G whole after each change, so that snapping and
 * device-pixel work can read it here. Pens, brushes and paths come in as base objects and are cast
 * to this back-end's classes. BeginScene saves the state of the drawing target and EndScene
 * restores it, while SaveState and RestoreState must be paired in between. Blur, clear and the
 * zoom preview can also work directly on the pixels of the scene's back buffer.
 */
#include "backends/gp_canvas.h"

#include <algorithm>
#include <cmath>

#include "backends/gp_bitmap.h"
#include "backends/gp_image.h"
#include "backends/gp_objects.h"
#include "canvas/pixels/box_blur.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"

namespace ht {

HT_DEFINE_CLASS(THtCanvasGP)

namespace {

gfx::TGfxRectF GfxRect(Single X, Single Y, Single w, Single h) { return {X, Y, w, h}; }
gfx::TGfxRectF GfxRect(const TRectF& R) { return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }
gfx::TGfxRect GfxRect(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

// A plain cast of a value outside the Integer range would wrap to an unrelated coordinate;
// clamping keeps it far out on the proper side.
Integer ClampInt(Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }

// The matrix is flattened row by row: M[1][2] becomes element 1 * 5 + 2 = 7.
gfx::TGfxColorMatrix ToGfxColorMatrix(const THtColorMatrix& M) {
  gfx::TGfxColorMatrix m;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) m[size_t(i * 5 + j)] = M.M[i][j];
  return m;
}

THtColorMatrix IdentityMatrix() {
  THtColorMatrix m;
  for (int i = 0; i < 5; ++i) m.M[i][i] = 1;
  return m;
}

// The pen, its graphics pen following the dash pattern of the base object (recorded pictures set that field
// directly when they replay a pen).
THtPenGP& PenOf(THtPen* Pen) {
  THtPenGP& pen = *As<THtPenGP>(Pen);
  pen.SyncDashes();
  return pen;
}
// Callers test for null first; an object made by another back-end fails in the checked cast.
THtBrushGP& BrushOf(THtBrush* Brush) { return *As<THtBrushGP>(Brush); }
THtPathGP& PathOf(THtPath* Path) { return *As<THtPathGP>(Path); }

}  // namespace

// ---- Class-level operations ---------------------------------------------------------------------------------------

THtBrushClass THtCanvasGPMeta::BrushClass() const { return THtBrushGP::ClassRef(); }
THtPenClass THtCanvasGPMeta::PenClass() const { return THtPenGP::ClassRef(); }
THtFontClass THtCanvasGPMeta::FontClass() const { return THtFontGP::ClassRef(); }
THtImageClass THtCanvasGPMeta::ImageClass() const { return THtImageGP::ClassRef(); }
THtPathClass THtCanvasGPMeta::PathClass() const { return THtPathGP::ClassRef(); }
THtBitmapClass THtCanvasGPMeta::BitmapClass() const { return THtBitmapGP::ClassRef(); }

THtFontCollection* THtCanvasGPMeta::SharedFontCollection() const {
  return OwnSharedFontCollection(THtGPFontCollection::ClassRef());
}

std::unique_ptr<THtFontCollection> THtCanvasGPMeta::CreateFontCollection() const {
  return THtGPFontCollection::ClassRef()->Create(this, false);
}

THtCanvasFlags THtCanvasGPMeta::GetFlags() const {
  return THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts,
                        hcfFullRepaint};
}

void THtCanvasGPMeta::GetFonts(TStringList& List) const {
  // Names beginning with '@' are the variants Windows lists for vertical writing, not families a
  // document would ask for.
  for (const std::string& family : gfx::OutlineFamilies())
    if (!family.empty() && family[0] != '@') List.Add(Utf8ToUtf16(family));
  // Documents name the families of another platform; where the configuration puts a family with the same metrics
  // in their place, they count as installed.
  static constexpr const char* kWellKnown[] = {
      "Arial",    "Arial Narrow", "Helvetica", "Times New Roman", "Times",   "Courier New", "Courier",       "Tahoma",
      "Segoe UI", "Verdana",      "Georgia",   "Calibri",         "Cambria", "Consolas",    "Lucida Console"};
  for (const char* name : kWellKnown) {
    const String n = Utf8ToUtf16(name);
    // The IndexOf test avoids a second entry for a family that is really installed and was listed
    // by the loop above.
    if (List.IndexOf(n) < 0 && gfx::MatchFont(name, false, false).Found) List.Add(n);
  }
}

THtBytes THtCanvasGPMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  // Nothing but an image list has entries: any other object is a caller's mistake, as a failed cast.
  if (!ImageList) return THtBytes();
  return As<TCustomImageList>(ImageList)->GetPng(Index);
}

Single THtCanvasGPMeta::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single,
                                      Integer AFirstChar, Integer ALength) const {
  if (!Font) return 0;
  THtFontGP& font = *As<THtFontGP>(Font);
  return MeasureKeptRun(s, font, font.GDIDC, TextStyle.RTL, AFirstChar, ALength);
}

Boolean THtCanvasGPMeta::PointInPath(Single X, Single Y, const THtPath& Path) const {
  return As<THtPathGP>(&Path)->IsVisible(X, Y);
}

// ---- The canvas -----------------------------------------------------------------------------------------------------

THtCanvasGP::THtCanvasGP() : FImageMatrix(IdentityMatrix()) {}

// A canvas destroyed in the middle of a scene still hands its target back in the saved state. G
// goes first because it draws on that target.
THtCanvasGP::~THtCanvasGP() {
  G.reset();
  if (FCanvasHandle) FCanvasHandle->RestoreDC(FDCSave);
}

void THtCanvasGP::AfterConstruction() {
  THtCanvas::AfterConstruction();
  if (!FontCollection()) SetFontCollection(ClassType()->SharedFontCollection());
}

// Rounds x to a whole number of device pixels and converts it back to document units: at a scale
// of 1.5, 10.5 becomes 15.75, then 16, then 10.667. The translation plays no part, and callers use
// the horizontal scale for vertical values too. Under a mirrored or rotated matrix x comes back
// unchanged.
Single THtCanvasGP::SnapSize(Single x) const {
  // A coordinate that is not a number stays one, so that the call using it draws nothing.
  const Single m11 = FCurrentMatrix.m11();
  if (m11 > 0 && FCurrentMatrix.m12() == 0 && std::isfinite(x) && std::isfinite(m11))
    return Single(double(RoundHalfAway(double(x) * m11)) / m11);
  return x;
}

Single THtCanvasGP::SnapWidth(Single w) const {
  if (w == 0) return 0;
  const Single m11 = FCurrentMatrix.m11();
  if (m11 > 0 && FCurrentMatrix.m12() == 0 && std::isfinite(w) && std::isfinite(m11))
    return Single(double(std::max<Int64>(RoundHalfAway(double(w) * m11 - 0.25), 1)) / m11);
  return w;
}

// ---- Scene ----------------------------------------------------------------------------------------------------------

void THtCanvasGP::BeginScene(const THtCanvasScene& AScene) {
  // A scene still open is closed first; otherwise the state saved for its target would be
  // overwritten below and never restored.
  if (G || FCanvasHandle) EndScene();
  THtCanvas::BeginScene(AScene);
  StateStack.clear();

  // A scroll moves what the back buffer holds and leaves only the uncovered strips to paint.
  const Int64 dx = Scene.ScrollDeltaX(), dy = Scene.ScrollDeltaY();
  if ((dx != 0 || dy != 0) && Scene.Bitmap) {
    THtBitmapGP& buffer = *As<THtBitmapGP>(Scene.Bitmap);
    const Integer w = buffer.Width(), h = buffer.Height();
    // A scroll by more than the buffer's size uncovers all of it, so larger deltas are cut to that
    // size: 5000 on a buffer 100 wide becomes 100. This also makes them fit an Integer.
    const Integer sx = Integer(std::clamp<Int64>(dx, -w, w)), sy = Integer(std::clamp<Int64>(dy, -h, h));
    if (!buffer.Surface().Empty()) buffer.Surface().Scroll(sx, sy);
    Byte* none1 = nullptr;
    Byte* none2 = nullptr;
    // The uncovered strips have to be added before Scene.Rects() is read for the clip below, or
    // they would not be painted.
    Scene.AddScrollUpdateRects(sx, sy, w, h, 0, none1, none2);
  }

  Canvas = AScene.Canvas;
  gfx::TGfxDrawTarget* target = DrawTargetOf(Canvas);
  // A bitmap without pixels is a target all the same: nothing drawn on it shows.
  if (!target && Is<THtBitmapGP>(Canvas)) target = &static_cast<THtBitmapGP*>(Canvas)->Handle;
  if (!target) throw Exception(String(u"No canvas handle provided"));
  // Saved before the clip is narrowed, so that EndScene gives the target back with the clip it
  // came with. FCanvasHandle is set only afterwards: when the scene fails above, there is nothing
  // to restore.
  FDCSave = target->SaveDC();
  FCanvasHandle = target;
  // The update rectangles are applied to the target itself, in device pixels and before any
  // transform. Without rectangles the target keeps its own clip.
  if (!Scene.Rects().empty()) {
    std::vector<gfx::TGfxRect> rects;
    rects.reserve(Scene.Rects().size());
    for (const TRect& r : Scene.Rects()) rects.push_back(GfxRect(r));
    target->IntersectClipRects(rects);
  }
  G = std::make_unique<gfx::TGfxGraphics>(*target);
  G->SetSmoothingMode(gfx::gsmAntiAlias);
  // The view port is in device pixels and the offset in document units, so only the offset is
  // multiplied by the scale: Left 10, OffsetX 20 and Scale 2 move the origin to 50.
  TranslateTransform(Single(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     Single(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
  if (!SameValue(Scene.Scale, 1.0f)) ScaleTransform(Scene.Scale, Scene.Scale);
}

// G is released before its target is restored. Clearing FCanvasHandle afterwards keeps a second
// call, or the destructor, from restoring the same state twice.
void THtCanvasGP::EndScene() {
  G.reset();
  THtCanvas::EndScene();
  if (FCanvasHandle) FCanvasHandle->RestoreDC(FDCSave);
  FCanvasHandle = nullptr;
  Canvas = nullptr;
  StateStack.clear();
}

// ---- Transforms and state -------------------------------------------------------------------------------------------

void THtCanvasGP::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  // The base works out FCurrentMatrix, so it has to run before that matrix is sent to G.
  THtCanvas::MatrixTransform(M, Add);
  // Replaced, never multiplied on the graphics side: both sides hold the same six values. A matrix cairo could not
  // use is kept too; the graphics object then refuses to draw until a usable one comes back.
  if (G) G->SetTransform(ToGfxMatrix(FCurrentMatrix));
}

void THtCanvasGP::SaveState() {
  THtCanvas::SaveState();
  // Without a graphics object a placeholder is pushed, so that this stack stays as deep as the
  // number of SaveState calls and RestoreState can pop it blindly.
  StateStack.push_back(G ? G->Save() : 0);
}

void THtCanvasGP::RestoreState() {
  // Checked before anything is undone, so that an unmatched call leaves the base class's state
  // untouched as well.
  if (StateStack.empty()) throw Exception(String(u"Restore from empty GDI+ state stack"));
  if (G) G->Restore(StateStack.back());
  StateStack.pop_back();
  THtCanvas::RestoreState();
}

void THtCanvasGP::SetSmoothingMode(Boolean Smooth) {
  if (G) G->SetSmoothingMode(Smooth ? gfx::gsmAntiAlias : gfx::gsmNone);
}

void THtCanvasGP::SetCompositingMode(Boolean ModeOver) {
  if (G) G->SetCompositingMode(ModeOver ? gfx::gcmSourceOver : gfx::gcmSourceCopy);
}

// ---- Clipping -------------------------------------------------------------------------------------------------------

void THtCanvasGP::SetClip(const TRectF& R) {
  if (G) G->SetClip(GfxRect(R));
}

void THtCanvasGP::IntersectClip(const TRectF& R) {
  if (G) G->IntersectClip(GfxRect(R));
}

void THtCanvasGP::IntersectClip(THtPath* ClipPath) {
  if (!G || !ClipPath) return;
  THtPathGP& path = PathOf(ClipPath);
  TRectF bounds;
  // No matrix is passed: the bounds stay in document coordinates, and G applies the current
  // transform to them just as it does to the path.
  path.GetBounds(bounds, nullptr);
  const THtCustomPath* portable = path.CustomPath();
  // A plain rectangle without curves is the same as its bounds, so the cheaper rectangle clip
  // loses nothing.
  if (portable && portable->IsRect() && !portable->HasCurves()) {
    G->IntersectClip(GfxRect(bounds));
  } else if (DocumentRectInView(bounds)) {
    G->IntersectClip(path.Path);
  } else {
    // Nothing the exact path would let through can be seen; its bounds keep whatever follows out of view just
    // the same, at the cost of a rectangle.
    G->IntersectClip(GfxRect(bounds));
  }
}

// ---- Lines, outlines and fills --------------------------------------------------------------------------------------

void THtCanvasGP::DrawPath(THtPen* Pen, THtPath* Path) {
  if (G && Pen && Path) G->DrawPath(PenOf(Pen).Pen, PathOf(Path).Path);
}

void THtCanvasGP::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!G || !Pen) return;
  THtPenGP& pen = PenOf(Pen);
  pen.SetLineCap(lcFlat);
  // The comparison is exact, so a line that is even slightly slanted keeps its smoothing. For a
  // horizontal or vertical one smoothing is switched off, since it would spread the edges over
  // neighbouring pixels as paler colours.
  const bool straight = x1 == x2 || y1 == y2;
  const gfx::TGfxSmoothingMode before = G->SmoothingMode();
  if (straight) G->SetSmoothingMode(gfx::gsmNone);
  pen.SetWidth(SnapWidth(pen.Width()));
  // Written to the graphics pen after the flat cap has been set, so that the line's start is
  // square.
  pen.Pen.StartCap = gfx::glcSquare;
  G->DrawLine(pen.Pen, x1, y1, x2, y2);
  if (straight) G->SetSmoothingMode(before);
}

void THtCanvasGP::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!G || !Pen) return;
  THtPenGP& pen = PenOf(Pen);
  // Inset alignment puts the whole outline inside the rectangle instead of half on each side of
  // its edges.
  pen.SetAlignInset(true);
  // The limit is compared in the caller's units, before scaling, and one long side is enough: 1200
  // by 10 is drawn solid, while 1000 by 10 stays dashed.
  if ((w > 1000 || h > 1000) && pen.Style() != hpsSolid) {
    // Long dashed outlines are drawn solid.
    const THtPenStyle style = pen.Style();
    pen.SetStyle(hpsSolid);
    G->DrawRectangle(pen.Pen, SnapSize(X), SnapSize(Y), SnapSize(w), SnapSize(h));
    pen.SetStyle(style);
    return;
  }
  pen.Pen.StartCap = gfx::glcSquareAnchor;
  const Single width = pen.Width();
  // The snapped width serves this one drawing and the original is put back below; otherwise a pen
  // used again at another zoom would start from an already rounded width.
  pen.SetWidth(SnapWidth(width));
  G->DrawRectangle(pen.Pen, X, Y, w, h);
  pen.Pen.StartCap = gfx::glcFlat;
  SetSmoothingMode(true);
  pen.SetWidth(width);
  pen.SetAlignInset(false);
}

void THtCanvasGP::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  if (!G || !Pen) return;
  THtPenGP& pen = PenOf(Pen);
  // The graphics object centres the stroke on the arc, so the arc moves in by half the pen: with a
  // width of 4 and X = 10 the centre line begins at 12 and the outer edge at 10. The w and h given
  // are those of the centre line.
  const Single half = pen.Width() / 2;
  G->DrawArc(pen.Pen, X + half, Y + half, w, h, StartAngle, SweepAngle);
}

void THtCanvasGP::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (G && Pen) G->DrawEllipse(PenOf(Pen).Pen, X, Y, w, h);
}

void THtCanvasGP::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!G || !Brush) return;
  THtBrushGP& brush = BrushOf(Brush);
  brush.Prepare();
  // A radial gradient ends at its own ellipse, so the shape is rebuilt as a path and given to
  // FillPath, which also paints the area beyond.
  if (brush.Kind == hbRadial) {
    std::unique_ptr<THtPath> path = ClassType()->PathClass()->Create(false);
    path->MoveTo(X, Y);
    path->AddArc(X, Y, w, h, 0, 360, 1.0f);
    path->CloseFigure();
    FillPath(Brush, path.get());
    return;
  }
  if (brush.Brush) G->FillEllipse(*brush.Brush, X, Y, w, h);
}

void THtCanvasGP::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  // Written as negations so that a size that is not a number is refused along with zero and
  // negative ones.
  if (!G || !Brush || !(w > 0) || !(h > 0)) return;
  THtBrushGP& brush = BrushOf(Brush);
  brush.Prepare();
  if (brush.Kind == hbRadial) {
    // Without colours there is no last colour to take, and back() on an empty list is undefined.
    if (brush.GradientColors.empty() || brush.GradientPositions.empty()) return;
    // Beyond the circle (made by Prepare) the last colour continues.
    G->FillRectangle(gfx::TGfxBrush::Solid(brush.GradientColors.back()), X, Y, w, h);
  }
  // Only the corner is snapped to device pixels; the width and height are passed as given. In the
  // radial case this lays the gradient over the solid colour just painted.
  if (brush.Brush) G->FillRectangle(*brush.Brush, SnapSize(X), SnapSize(Y), w, h);
}

void THtCanvasGP::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!G || !Brush || !Path) return;
  THtBrushGP& brush = BrushOf(Brush);
  brush.Prepare();
  const gfx::TGfxPath& path = PathOf(Path).Path;
  if (brush.Kind == hbRadial) {
    // Beyond the ellipse (made by Prepare, through the brush's matrix with its focus) the last colour continues.
    if (brush.GradientColors.empty() || brush.GradientPositions.empty()) return;
    // Two passes over the same path: first the last colour everywhere, then the gradient on top
    // where its brush reaches.
    G->FillPath(gfx::TGfxBrush::Solid(brush.GradientColors.back()), path);
  }
  if (brush.Brush) G->FillPath(*brush.Brush, path);
}

// ---- Images ---------------------------------------------------------------------------------------------------------

void THtCanvasGP::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  // A picture with a recording has no pixels to copy here; the base class takes care of it.
  if (Image->HasMeta) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  if (!G || !Is<THtImageGP>(Image)) return;
  const gfx::TGfxSurface* pixels = static_cast<THtImageGP*>(Image)->ActiveSurface();
  if (!pixels || pixels->Empty()) return;
  // At identity or pure translation no smoother scaling is asked for because of the matrix; any
  // other transform resamples the pixels, and bilinear mode softens the result.
  if (FCurrentMatrix.Flags != mfIdentity && FCurrentMatrix.Flags != mfTranslation)
    G->SetInterpolationMode(gfx::gimBilinear);
  const gfx::TGfxRectF src{0, 0, float(pixels->Width()), float(pixels->Height())};
  if (Opacity != 1 || HasImageColorMatrix()) {
    // Works on a copy, so FImageMatrix keeps its values for the next picture. The alpha entry is
    // set to the opacity: at 0.5, a pixel of alpha 200 is drawn with 100.
    THtColorMatrix m = HasImageColorMatrix() ? FImageMatrix : IdentityMatrix();
    m.M[3][3] = Opacity;
    const gfx::TGfxColorMatrix cm = ToGfxColorMatrix(m);
    G->DrawImage(*pixels, GfxRect(R), src, 1, &cm);
  } else {
    G->DrawImage(*pixels, GfxRect(R), src);
  }
  if (!SameValue(CurrentScale(), 1.0f)) G->SetInterpolationMode(gfx::gimDefault);
}

void THtCanvasGP::SetImageColorMatrix(const THtColorMatrix& CM) {
  THtCanvas::SetImageColorMatrix(CM);
  FImageMatrix = CM;
}

void THtCanvasGP::FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                                 const TPointF& Origin, Boolean RepeatX, Boolean RepeatY, Single Opacity,
                                 Single Radius) {
  if (!Image) return;
  if (Image->HasMeta) {
    THtCanvas::FillTiledImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    return;
  }
  if (!G || !Is<THtImageGP>(Image)) return;
  const gfx::TGfxSurface* pixels = static_cast<THtImageGP*>(Image)->ActiveSurface();
  // An opacity that is no number between 0 and 1 draws nothing, or all of it.
  if (!pixels || pixels->Empty() || !(Opacity > 0)) return;
  // The tile is the picture at its own pixel size, whatever tile size was asked for.
  const gfx::TGfxBrush brush = gfx::TGfxBrush::TextureBrush(
      pixels, gfx::TGfxMatrix::Translation(R.Left - Origin.X, R.Top - Origin.Y), std::min(Opacity, 1.0f));
  // The brush puts a tile corner at R minus Origin: with R.Left 100 and Origin.X 30 a tile starts
  // at 70 and its first 30 pixels fall outside R. In a direction that does not repeat, the fill is
  // cut to one pixel less than the picture, so a 16-pixel picture fills at most 15.
  Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (!RepeatY) h = std::min(h, Single(pixels->Height() - 1));
  if (!RepeatX) w = std::min(w, Single(pixels->Width() - 1));
  // Pixel edges on whole coordinates, as pictures are placed: the tiles' pixels then fall on device pixels.
  const gfx::TGfxPixelOffsetMode mode = G->PixelOffsetMode();
  G->SetPixelOffsetMode(gfx::gpoHalf);
  G->FillRectangle(brush, R.Left, R.Top, w, h);
  G->SetPixelOffsetMode(mode);
}

void THtCanvasGP::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) {
  if (!B) return;
  THtBitmapGP& bitmap = *As<THtBitmapGP>(B);
  if (SrcR.Left >= SrcR.Right || SrcR.Top >= SrcR.Bottom) return;
  if (!G || bitmap.Surface().Empty() || bitmap.Surface().TopRow() == nullptr) return;
  if (FCanvasHandle && FCanvasHandle->Surface() == &bitmap.Surface()) return;  // onto itself: nothing
  const gfx::TGfxRectF src{float(SrcR.Left), float(SrcR.Top), float(SrcR.Right - SrcR.Left),
                           float(SrcR.Bottom - SrcR.Top)};
  // A mirrored or rotated destination cannot be written as an upright device rectangle with
  // positive sides, so G's own transform does the work.
  if (FCurrentMatrix.Flags == mfNegativeScale || FCurrentMatrix.Flags == mfRotation) {
    G->SetInterpolationMode(gfx::gimDefault);
    G->DrawImage(bitmap.Surface(), GfxRect(DestR), src, Opacity);
    return;
  }
  // Without rotation the destination is a rectangle of whole device pixels, blended there.
  const TRectF T = FCurrentMatrix.TransformRect(DestR);
  // The width is rounded from the unrounded edges, so that it hardly depends on where the bitmap
  // lies: 10.4 to 20.6 gives left 10 and width 10, although the right edge alone would round to
  // 21.
  const Integer left = ClampInt(Round(T.Left)), top = ClampInt(Round(T.Top));
  const Integer width = ClampInt(Round(double(T.Right) - T.Left)), height = ClampInt(Round(double(T.Bottom) - T.Top));
  // Opacity is reduced to 255 steps. A value such as 0.001 gives 0.255, rounds to 0 and draws
  // nothing; values above 1 are cut to 255 below.
  const Int64 alpha = Round(double(Opacity) * 255);
  if (width <= 0 || height <= 0 || alpha <= 0) return;
  // The rectangle is already in device pixels, so the transform must be the identity for this one
  // call. Restoring the token brings back the transform and drawing modes, and G agrees with
  // FCurrentMatrix again.
  const uint32_t token = G->Save();
  G->SetTransform(gfx::TGfxMatrix());
  G->SetCompositingMode(gfx::gcmSourceOver);
  G->SetInterpolationMode(gfx::gimBilinear);
  G->DrawImage(bitmap.Surface(), GfxRect(Single(left), Single(top), Single(width), Single(height)), src,
               float(std::min<Int64>(alpha, 255)) / 255.0f);
  G->Restore(token);
}

// ---- Blur -----------------------------------------------------------------------------------------------------------

void THtCanvasGP::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  if (!FCanvasHandle) return;
  // From here on everything is in device pixels. BlurRadius is not put through the matrix, so it
  // has to come in as device pixels already.
  const TRect IR = RectFToRect(FCurrentMatrix.TransformRect(R));
  const Integer radius = ClampInt(Round(BlurRadius));
  auto* buffer = Is<THtBitmapGP>(Scene.Bitmap) ? static_cast<THtBitmapGP*>(Scene.Bitmap) : nullptr;
  // With a back buffer and no border shape the pixels are blurred in place. The rows are stored
  // bottom-up, so the blur gets the top row together with a negative stride.
  if (buffer && !BorderPath) {
    gfx::TGfxSurface& s = buffer->Surface();
    if (s.Empty()) return;
    BoxBlurPixels(s.TopRow(), s.Width(), s.Height(), Integer(s.Stride()), IR, radius);
    return;
  }
  // Computed in 64 bits, because edges far apart could overflow an Integer. An area too large for
  // a bitmap is skipped here instead of raising an exception when the copy is made.
  const Int64 w = Int64(IR.Right) - IR.Left, h = Int64(IR.Bottom) - IR.Top;
  if (w <= 0 || h <= 0 || w * h > gfx::TGfxSurface::MaxPixels) return;
  std::unique_ptr<THtBitmap> made = ClassType()->BitmapClass()->Create(Integer(w), Integer(h), true);
  THtBitmapGP& copy = *As<THtBitmapGP>(made.get());
  // The copy's pixel (0, 0) is the pixel at IR's top-left corner; every later step on the copy is
  // shifted by that amount.
  copy.CopyFromCanvas(Canvas, IR);
  gfx::TGfxSurface& s = copy.Surface();
  BoxBlurPixels(s.TopRow(), s.Width(), s.Height(), Integer(s.Stride()), TRect{0, 0, s.Width(), s.Height()}, radius);
  if (BorderPath) {
    // Outside the border shape the copy becomes transparent: the shape and the copy's rectangle filled together
    // by the even-odd rule. The caller's path stays as it was.
    std::unique_ptr<THtPath> shape = PathOf(BorderPath).Clone();
    // IR is in device pixels, so the cloned shape is brought there before the rectangle is added
    // to it.
    shape->Transform(FCurrentMatrix);
    // A point inside the border lies in both the shape and the rectangle and is left out; a point
    // outside it lies in the rectangle alone and is filled. The winding rule could fill both.
    shape->SetFillModeWinding(false);
    shape->AddRectangle(Single(IR.Left), Single(IR.Top), Single(w), Single(h));
    gfx::TGfxGraphics g(copy.Handle);
    g.SetTransform(gfx::TGfxMatrix::Translation(-Single(IR.Left), -Single(IR.Top)));
    // The fill colour has alpha 0 and would change nothing when blended over; it has to replace
    // the pixels to make them transparent.
    g.SetCompositingMode(gfx::gcmSourceCopy);
    g.SetSmoothingMode(gfx::gsmAntiAlias);
    g.FillPath(gfx::TGfxBrush::Solid(0x00FFFFFF), PathOf(shape.get()).Path);
  }
  // Blended rather than copied, so that the parts made transparent leave the target as it was.
  copy.DrawOnCanvas(Canvas, RectToRectF(IR), 255, true);
}

// ---- Clear and zoom preview -----------------------------------------------------------------------------------------

void THtCanvasGP::Clear(Cardinal AColor) {
  // The back buffer is filled directly, in its own pixels and without the current transform. With
  // update rectangles only those are cleared, which preserves the part of the picture that is not
  // repainted.
  if (auto* buffer = Is<THtBitmap>(Scene.Bitmap) ? static_cast<THtBitmap*>(Scene.Bitmap) : nullptr) {
    if (Scene.Rects().empty()) {
      buffer->FillRect(Scene.ClipRect, AColor);
    } else {
      for (const TRect& r : Scene.Rects()) buffer->FillRect(r, AColor);
    }
    return;
  }
  if (G) G->Clear(AColor);
}

Boolean THtCanvasGP::FastScale(const THtCanvasScene& AScene, const TRectF& NewRect) {
  // False tells the caller that no preview was made, as there is no earlier picture to stretch.
  if (!Scene.Bitmap) return false;
  THtBitmapGP& buffer = *As<THtBitmapGP>(Scene.Bitmap);
  // Resizing comes first and keeps the old pixels in the top-left corner; the stretch below then
  // works from the buffer in its new size.
  buffer.SetSize(AScene.ViewPort.Right - AScene.ViewPort.Left, AScene.ViewPort.Bottom - AScene.ViewPort.Top);
  gfx::TGfxSurface& s = buffer.Surface();
  if (!s.Empty()) {
    const Integer w = ClampInt(Round(double(NewRect.Right) - NewRect.Left));
    const Integer h = ClampInt(Round(double(NewRect.Bottom) - NewRect.Top));
    const Integer left = ClampInt(Round(NewRect.Left)), top = ClampInt(Round(NewRect.Top));
    if (w > 0 && h > 0) {
      // The stretch reads and writes the same buffer, so it needs an untouched copy as its source.
      const gfx::TGfxSurface old = s.Clone();
      // NewRect is where the whole old picture should lie: on a 100 by 100 buffer, (-50, -50, 150,
      // 150) shows its middle at twice the size. The far edges are added in 64 bits and clamped,
      // so a large zoom cannot wrap them round.
      s.StretchFrom(old, old.Bounds(), {left, top, ClampInt(Int64(left) + w), ClampInt(Int64(top) + h)});
    }
  }
  // The preview goes to the screen canvas at once only when the picture is wider than the view
  // port; otherwise it just stays in the buffer. A scene whose canvas is the buffer itself already
  // has it.
  if (NewRect.Right - NewRect.Left > Single(AScene.ViewPort.Right - AScene.ViewPort.Left) && AScene.Canvas &&
      AScene.Canvas != &buffer)
    buffer.DrawOnCanvas(AScene.Canvas, RectToRectF(AScene.ViewPort), 255, false);
  return true;
}

}  // namespace ht

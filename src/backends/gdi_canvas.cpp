/*
 * Draws a scene's lines, shapes, paths and clips in two ways: with plain GDI calls on the context
 * FDC, or, for ellipses, curved paths and translucent rectangles when FAllowGDIP is set, with the
 * smoothed graphics object G between BeginGDIP and EndGDIP. BeginScene makes the context, saves
 * its state and sets clip and matrix; EndScene undoes this. The canvas matrix is the master copy
 * and SyncTransform writes it to the context. Each SaveState pushes one entry on StateStack, which
 * RestoreState pops, so the two must be paired.
 */
#include "backends/gdi_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "backends/gdi_fonts.h"
#include "backends/gdi_objects.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_image.h"
#include "backends/gp_objects.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtCanvasGDI)

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a far coordinate stays on its
// own side of the picture.
Integer ClampInt(Int64 v) { return Integer(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }
Integer RoundI(double v) { return ClampInt(Round(v)); }
Integer RHA(double v) { return ClampInt(RoundHalfAway(v)); }

Byte AlphaOf(Cardinal c) { return Byte(c >> 24); }

THtPathGDI& PathOf(THtPath* Path) { return *As<THtPathGDI>(Path); }

// Values cairo would refuse draw nothing; rounding would otherwise turn a NaN into 0 and draw there.
template <class... T>
bool Finite(T... v) {
  return (std::isfinite(double(v)) && ...);
}

std::vector<gfx::TGfxColorStop> LinearStops(const THtBrush& B) {
  // Colours and positions are paired by index up to the shorter array: three colours with two
  // positions give two stops. No stops at all makes FillPath draw nothing.
  const size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  std::vector<gfx::TGfxColorStop> stops;
  for (size_t i = 0; i < n; ++i) stops.push_back({B.GradientPositions[i], B.GradientColors[i]});
  return stops;
}

// What plain GDI paints for a brush it has no brush object of its own for: a radial brush's last colour (none
// without colours); 0 for gradients and images, which are painted another way.
Cardinal PlainColorOf(const THtBrush& B) {
  switch (B.Kind) {
    case hbSolid: return B.Color();
    case hbRadial: return B.GradientColors.empty() ? 0 : B.GradientColors.back();
    default: return 0;
  }
}

// The picture an image brush repeats, when it has pixels.
const gfx::TGfxSurface* PatternOf(const THtBrush& B) {
  // The surface still belongs to the image, so the pointer is good only while the brush's image
  // keeps it. Null sends the callers on to the plain colour, which is 0 for an image brush.
  if (B.Kind != hbImage || !B.Image || !Is<THtImageGP>(B.Image)) return nullptr;
  const gfx::TGfxSurface* s = static_cast<THtImageGP*>(B.Image)->ActiveSurface();
  return s && !s->Empty() ? s : nullptr;
}

}  // namespace

// ---- Class-level operations ---------------------------------------------------------------------------------------

THtPenClass THtCanvasGDIMeta::PenClass() const { return THtPenGDI::ClassRef(); }
THtFontClass THtCanvasGDIMeta::FontClass() const { return THtFontGDI::ClassRef(); }
THtPathClass THtCanvasGDIMeta::PathClass() const { return THtPathGDI::ClassRef(); }
THtBitmapClass THtCanvasGDIMeta::BitmapClass() const { return THtBitmapGP::ClassRef(); }

THtFontCollection* THtCanvasGDIMeta::SharedFontCollection() const {
  return OwnSharedFontCollection(THtFontCollectionGDI::ClassRef());
}

std::unique_ptr<THtFontCollection> THtCanvasGDIMeta::CreateFontCollection() const {
  return THtFontCollectionGDI::ClassRef()->Create(this, false);
}

THtCanvasFlags THtCanvasGDIMeta::GetFlags() const {
  return THtCanvasFlags{hcfNeedBuffer,           hcfCacheTextWidth, hcfScaleCanvasDrawing,
                        hcfSupportsSimpleLayouts, hcfFullRepaint,    hcfIntCoordinates};
}

void THtCanvasGDIMeta::GetFonts(TStringList& List) const {
  // Names starting with '@' are the variants for vertical writing that Windows lists beside the
  // normal families.
  for (const std::string& family : gfx::OutlineFamilies())
    if (!family.empty() && family[0] != '@') List.Add(Utf8ToUtf16(family));
}

void THtCanvasGDIMeta::DecodeFontFamily(String& Family) const {
  // A match returns at once, so the base class's decoding is not applied to this family.
  if (SameText(Family, u"Font Awesome 5 Free")) {
    Family = u"Font Awesome 5 Free Solid";
    return;
  }
  THtCanvasMeta::DecodeFontFamily(Family);
}

Boolean THtCanvasGDIMeta::PointInPath(Single X, Single Y, const THtPath& Path) const {
  auto& path = const_cast<THtPathGDI&>(*As<THtPathGDI>(&Path));
  // The hit test works on whole coordinates: 10.4 is tested as 10.
  return path.RegionContains(RoundI(X), RoundI(Y));
}

// ---- The canvas ---------------------------------------------------------------------------------------------------

// A graphics object draws on the pixels and inside the clip its target had when it was made. The GDI+ calls of a
// scene (every text run, every curved or translucent fill) mostly come one after another under the same clip, so
// the last object is kept and taken again while both are unchanged: a cairo context and its clip are made once
// instead of per call. Its transform and smoothing are set afresh by each call.
struct THtCanvasGDI::TKeptGraphics {
  // Empty while a drawing call has the object, as BeginGDIP moves it to the canvas's G and EndGDIP
  // moves it back.
  std::unique_ptr<gfx::TGfxGraphics> G;
  const gfx::TGfxSurface* Surface = nullptr;
  // Row address, size and stride are noted beside the surface's address, because a surface can get
  // new pixels while staying the same object.
  const uint8_t* TopRow = nullptr;
  int32_t Width = 0, Height = 0;
  ptrdiff_t Stride = 0;
  // No value means unclipped, which differs from an empty list, where everything is clipped away.
  std::optional<std::vector<gfx::TGfxRect>> Clip;

  static bool SameRects(const std::vector<gfx::TGfxRect>& A, const std::vector<gfx::TGfxRect>& B) {
    // The comparison depends on order. The same area cut into other rectangles counts as
    // different, which costs no more than a new graphics object.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const gfx::TGfxRect& a, const gfx::TGfxRect& b) {
      return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    });
  }
  bool Fits(const gfx::TGfxDrawTarget& Target) const {
    const gfx::TGfxSurface* s = Target.Surface();
    if (!G || !Keep || Target.Recording() || !s || s != Surface || s->TopRow() != TopRow || s->Width() != Width ||
        s->Height() != Height || s->Stride() != Stride)
      return false;
    const auto& clip = Target.ClipRegion();
    if (clip.has_value() != Clip.has_value()) return false;
    return !clip || SameRects(*clip, *Clip);
  }
  // Notes the pixels and clip of an object made now on the target; pages being recorded are never kept.
  void Made(const gfx::TGfxDrawTarget& Target) {
    const gfx::TGfxSurface* s = Target.Surface();
    Keep = !Target.Recording() && s;
    if (!Keep) return;
    Surface = s;
    TopRow = s->TopRow();
    Width = s->Width();
    Height = s->Height();
    Stride = s->Stride();
    Clip = Target.ClipRegion();
  }
  // Tells EndGDIP whether to hand the object back for the next call or to destroy it.
  bool Keep = false;
};

THtCanvasGDI::THtCanvasGDI() : FKept(std::make_unique<TKeptGraphics>()) {}

THtCanvasGDI::~THtCanvasGDI() {
  // Graphics objects are released before the context, in the same order as in EndScene.
  G.reset();
  FKept.reset();
  FDC.reset();
}

void THtCanvasGDI::AfterConstruction() {
  THtCanvas::AfterConstruction();
  // A collection that is already set is left alone; otherwise the one shared by the canvas class
  // is taken.
  if (!FontCollection()) SetFontCollection(ClassType()->SharedFontCollection());
  FAllowGDIP = true;
}

Boolean THtCanvasGDI::Print(TObject*, const String&) { return false; }

Integer THtCanvasGDI::SnapLow(Single x) const {
  // Rounds on the device's pixel grid and converts back to canvas units. At scale 1, 10.99 gives
  // 10.49, then 10; at scale 2, 10.3 gives 19.6, then 20, and back to 10. The horizontal scale
  // also serves y values. A rotated, skewed or mirrored matrix falls back to plain rounding.
  const double m11 = FCurrentMatrix.m11();
  if (m11 > 0 && FCurrentMatrix.m12() == 0) return RHA(double(RoundHalfAway((double(x) - 0.5) * m11)) / m11);
  return RHA(x);
}

Integer THtCanvasGDI::SnapHigh(Single x) const {
  // Like SnapLow, but half a device pixel further before the last rounding: at scale 1, 10.3 gives
  // 10 + 0.5 and so 11, where SnapLow gives 10. DrawLine uses it for the end of straight lines.
  const double m11 = FCurrentMatrix.m11();
  if (m11 > 0 && FCurrentMatrix.m12() == 0)
    return RHA(double(RoundHalfAway((double(x) - 0.5) * m11)) / m11 + 0.5 / m11);
  return RHA(x);
}

// ---- Scene ----------------------------------------------------------------------------------------------------------

void THtCanvasGDI::BeginScene(const THtCanvasScene& AScene) {
  // A scene still open is ended first, so that its target gets its saved state back.
  if (FDC) EndScene();
  THtCanvas::BeginScene(AScene);
  // Levels on the stack belong to an earlier context and mean nothing to the new one.
  StateStack.clear();
  FMatrixUsable = true;

  Canvas = AScene.Canvas;
  gfx::TGfxDrawTarget* target = DrawTargetOf(Canvas);
  // A bitmap can be given as the canvas itself; its own handle is then the target.
  if (!target && Is<THtBitmapGP>(Canvas)) target = &static_cast<THtBitmapGP*>(Canvas)->Handle;

  // A scroll moves what the back buffer holds and leaves only the uncovered strips to paint.
  const Int64 dx = Scene.ScrollDeltaX(), dy = Scene.ScrollDeltaY();
  if ((dx != 0 || dy != 0) && Scene.Bitmap) {
    THtBitmapGP& buffer = *As<THtBitmapGP>(Scene.Bitmap);
    const Integer w = buffer.Width(), h = buffer.Height();
    // A shift by more than the buffer's size uncovers all of it anyway: 5000 on a width of 800
    // becomes 800.
    const Integer sx = Integer(std::clamp<Int64>(dx, -w, w)), sy = Integer(std::clamp<Int64>(dy, -h, h));
    if (!buffer.Surface().Empty()) {
      gfx::TGfxDC scroll(buffer.Handle);
      // Without a clip the whole buffer moves, not just the part a previous clip left open.
      scroll.SelectClipRgn(nullptr);
      scroll.BitBlt(sx, sy, w, h, buffer.Surface(), 0, 0);
    }
    Byte* none1 = nullptr;
    Byte* none2 = nullptr;
    // This has to happen before Scene.Rects() is read for the clip below, so that the uncovered
    // strips are part of it.
    Scene.AddScrollUpdateRects(sx, sy, w, h, 0, none1, none2);
  }
  if (!target) throw Exception(String(u"No canvas handle provided"));
  FCanvasHandle = target;
  FDC = std::make_unique<gfx::TGfxDC>(*target);
  FDC->SetTrace(FTrace);
  // GDI accepts a world transform only in advanced graphics mode, and every canvas matrix is
  // applied as one.
  if (FDC->GetGraphicsMode() != gfx::GM_ADVANCED && !FDC->SetGraphicsMode(gfx::GM_ADVANCED))
    RaiseGDIError("SetGraphicsMode");
  // Saved before the update clip and the scene's matrix are set, so restoring this level in
  // EndScene removes both.
  FSavedState = FDC->SaveDC();
  // Without update rectangles the clip stays as the target has it. Otherwise RGN_AND narrows that
  // clip and cannot widen it.
  if (!Scene.Rects().empty()) {
    std::vector<gfx::TGfxRect> rects;
    rects.reserve(Scene.Rects().size());
    for (const TRect& r : Scene.Rects()) rects.push_back({r.Left, r.Top, r.Right, r.Bottom});
    const gfx::TGfxRegion update(rects);
    if (FDC->ExtSelectClipRgn(&update, gfx::RGN_AND) == gfx::RGN_ERROR) RaiseGDIError("ExtSelectClipRgn");
  }
  FDC->SetArcDirection(gfx::AD_CLOCKWISE);
  FSmoothing = true;
  // The transform already on the target becomes the scene's starting matrix.
  const gfx::TGfxMatrix w = FDC->GetWorldTransform();
  InitialMatrix.Init(w.M11, w.M12, w.M21, w.M22, w.Dx, w.Dy);
  InitialMatrix.UpdateFlags();
  // The offset is in unscaled units and the viewport is not: with the viewport's left at 10, an
  // offset of 5 and a scale of 2, the origin moves by 20.
  TranslateTransform(Single(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     Single(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
  ScaleTransform(Scene.Scale, Scene.Scale);
  // The context's stock pen and brush take a new colour by a simple call, without an object made
  // for each colour.
  FDC->SelectDCPen();
  FDC->SelectDCBrush();
}

void THtCanvasGDI::EndScene() {
  G.reset();
  // The kept object refers to this target's pixels and must not outlive the scene.
  FKept->G.reset();
  // Restoring the scene's level also drops levels saved later and not restored.
  if (FDC) FDC->RestoreDC(FSavedState);
  FDC.reset();
  FCanvasHandle = nullptr;
  Canvas = nullptr;
  StateStack.clear();
  THtCanvas::EndScene();
}

// ---- Transforms and state -------------------------------------------------------------------------------------------

void THtCanvasGDI::SyncTransform() {
  // The context holds the same six values as the canvas; a matrix it refuses (no inverse, not finite) leaves the
  // scene drawing nothing until a usable one comes back.
  FMatrixUsable = ToGfxMatrix(FCurrentMatrix).IsInvertible();
  if (FDC && FMatrixUsable) FDC->SetWorldTransform(ToGfxMatrix(FCurrentMatrix));
}

void THtCanvasGDI::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  // Only adding an identity can be skipped; setting one replaces the current matrix and has to
  // reach the context.
  if (Add && M.Flags == mfIdentity) return;
  THtCanvas::MatrixTransform(M, Add);
  SyncTransform();
}

void THtCanvasGDI::SaveState() {
  THtCanvas::SaveState();
  // An entry is pushed even without a context, as 0, so the stack stays as deep as the base
  // class's. EnsureTopSaved may later turn that 0 into a real level.
  StateStack.push_back(FDC ? FDC->SaveDC() : 0);
}

void THtCanvasGDI::RestoreState() {
  if (StateStack.empty()) throw Exception(String(u"Restore from empty GDI state stack"));
  const Integer level = StateStack.back();
  // Level 0 means that nothing was saved on the context, so only the canvas's own state is
  // restored.
  if (level != 0 && FDC && !FDC->RestoreDC(level)) RaiseGDIError("RestoreDC");
  StateStack.pop_back();
  THtCanvas::RestoreState();
  // The base class has just brought back the old matrix; the context and FMatrixUsable must follow
  // it.
  SyncTransform();
}

// Takes effect with the next BeginGDIP; plain GDI drawing does not look at it.
void THtCanvasGDI::SetSmoothingMode(Boolean Smooth) { FSmoothing = Smooth; }

// ---- Clipping -------------------------------------------------------------------------------------------------------

void THtCanvasGDI::EnsureTopSaved() {
  // Without any saved state the clip lands in the scene's own saved state, which EndScene restores.
  if (!StateStack.empty() && StateStack.back() == 0 && FDC) StateStack.back() = FDC->SaveDC();
}

void THtCanvasGDI::IntersectClip(const TRectF& R) {
  if (!FDC || !Finite(R.Left, R.Top, R.Right, R.Bottom)) return;
  // The clip is about to change, so the current state needs a saved context level to return to.
  EnsureTopSaved();
  // With an unusable matrix a failure is expected and ignored, as nothing is drawn then.
  if (FDC->IntersectClipRect(RoundI(R.Left), RoundI(R.Top), RoundI(R.Right), RoundI(R.Bottom)) == gfx::RGN_ERROR &&
      FMatrixUsable)
    RaiseGDIError("IntersectClipRect");
}

void THtCanvasGDI::SetClip(const TRectF& R) {
  if (!FDC || !Finite(R.Left, R.Top, R.Right, R.Bottom)) return;
  EnsureTopSaved();
  // The rectangle replaces the current clip and is only rounded here, not put through the canvas
  // matrix.
  const gfx::TGfxRegion region(gfx::TGfxRect{RoundI(R.Left), RoundI(R.Top), RoundI(R.Right), RoundI(R.Bottom)});
  FDC->SelectClipRgn(&region);
}

void THtCanvasGDI::IntersectClip(THtPath* ClipPath) {
  if (!FDC || !ClipPath) return;
  THtPathGDI& path = PathOf(ClipPath);
  const THtCustomPath* portable = path.CustomPath();
  // A plain rectangle needs no path on the context and takes the shorter way through the other
  // overload.
  if (portable && portable->IsRect() && !portable->HasCurves()) {
    TRectF bounds;
    portable->GetBounds(bounds, nullptr);
    IntersectClip(bounds);
    return;
  }
  path.EndPath();
  // A path with fewer than two points leaves the clip as it was, rather than emptying it.
  if (path.PointCount < 2) return;
  EnsureTopSaved();
  FDC->SelectNullPen();
  path.ApplyToDC(*FDC, true);
  if (!FDC->SelectClipPath(gfx::RGN_AND)) RaiseGDIError("SelectClipPath");
}

// ---- Pens, brushes and the GDI+ protocol ----------------------------------------------------------------------------

void THtCanvasGDI::SelectPen(THtPen* Pen) {
  // GDI's closed shapes are filled with the current brush as well as outlined. With the null
  // brush, Ellipse and RoundRect draw the outline alone.
  FDC->SelectNullBrush();
  auto* pen = Is<THtPenGDI>(Pen) ? static_cast<THtPenGDI*>(Pen) : nullptr;
  // A pen with an object of its own brings its style along; the others are drawn with the
  // context's pen in their colour.
  if (pen && pen->FPen) {
    FDC->SelectPen(*pen->FPen);
  } else {
    FDC->SelectDCPen();
    FDC->SetDCPenColor(Pen->Color());
  }
}

void THtCanvasGDI::SelectBrush(THtBrush* Brush) {
  // The counterpart of SelectPen: without a pen, a filled shape gets no outline.
  FDC->SelectNullPen();
  if (const gfx::TGfxSurface* pattern = PatternOf(*Brush)) {
    // The pattern is anchored at the corner of the brush's FillRect, not at the shape being
    // filled.
    FDC->SelectPatternBrush(pattern, RoundI(Brush->FillRect.Left), RoundI(Brush->FillRect.Top));
  } else if (Brush->Kind == hbSolid || Brush->Kind == hbRadial) {
    FDC->SelectDCBrush();
    FDC->SetDCBrushColor(PlainColorOf(*Brush));
  } else {
    // No stale colour: what has no brush of its own paints nothing.
    FDC->SelectNullBrush();
  }
}

void THtCanvasGDI::BeginGDIP() {
  // GDI+ draws inside the context's clip and through the canvas's matrix, as a graphics object made on the
  // context before its transform is reset.
  FTargetSave = FCanvasHandle->SaveDC();
  const std::optional<gfx::TGfxRegion> clip = FDC->GetClipRgn();
  if (clip) {
    // The target's clip is replaced by the context's: rectangles can only narrow a clip, so it is
    // opened first. This must come before the graphics object is chosen, since one takes over the
    // clip its target has when it is made.
    FCanvasHandle->ResetClip();
    FCanvasHandle->IntersectClipRects(clip->Rects());
  }
  if (FKept->Fits(*FCanvasHandle)) {
    G = std::move(FKept->G);
  } else {
    FKept->G.reset();
    G = std::make_unique<gfx::TGfxGraphics>(*FCanvasHandle);
    FKept->Made(*FCanvasHandle);
  }
  G->SetSmoothingMode(FSmoothing ? gfx::gsmAntiAlias : gfx::gsmNone);
  G->SetTransform(ToGfxMatrix(FCurrentMatrix));
  // Saved after G has its matrix; the context then works untransformed until RestoreState, called
  // by EndGDIP, writes the canvas matrix back.
  SaveState();
  FDC->ModifyWorldTransform({}, gfx::MWT_IDENTITY);
}

void THtCanvasGDI::EndGDIP() {
  // Undoes BeginGDIP in reverse: first the graphics object is kept or destroyed, then the target's
  // clip returns, then the canvas state.
  if (FKept->Keep)
    FKept->G = std::move(G);
  else
    G.reset();
  FCanvasHandle->RestoreDC(FTargetSave);
  RestoreState();
}

namespace {
// Ends the GDI+ protocol also when a drawing call throws.
struct TGDIPGuard {
  // Make the guard right after BeginGDIP has returned; its destructor restores states that
  // BeginGDIP must already have saved.
  THtCanvasGDI& C;
  void (THtCanvasGDI::*End)();
  ~TGDIPGuard() { (C.*End)(); }
};
gfx::TGfxPen GDIPPen(THtPen& P) {
  gfx::TGfxPen pen;
  pen.Color = P.Color();
  pen.Width = P.Width();
  return pen;
}
}  // namespace

void THtCanvasGDI::BlendColor(Cardinal Color, Integer X, Integer Y, Integer W, Integer H, Boolean PerPixel) {
  // One pixel is stretched over the whole rectangle. PerPixel leaves the alpha in the pixel;
  // otherwise the pixel is opaque and the alpha is given for the whole blend: 0x80FF0000 becomes
  // 0xFFFF0000 blended with 128.
  gfx::TGfxSurface dot(1, 1);
  if (PerPixel) {
    dot.Fill(dot.Bounds(), Color);
    if (!FDC->AlphaBlend(X, Y, W, H, dot, dot.Bounds(), 255, true)) RaiseGDIError("AlphaBlend");
  } else {
    dot.Fill(dot.Bounds(), Color | 0xFF000000);
    if (!FDC->AlphaBlend(X, Y, W, H, dot, dot.Bounds(), AlphaOf(Color), false)) RaiseGDIError("AlphaBlend");
  }
}

// ---- Lines and arcs -------------------------------------------------------------------------------------------------

void THtCanvasGDI::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!Ready() || !Pen || !Finite(x1, y1, x2, y2)) return;
  SelectPen(Pen);
  Integer ex, ey;
  // GDI's LineTo leaves out the last pixel, so level and upright lines end at SnapHigh: at scale 1
  // a level line to x 10.3 ends at 11 and still covers pixel 10. Slanted lines use SnapLow at both
  // ends.
  if (x1 == x2) {
    ex = SnapLow(x1);
    ey = SnapHigh(y2);
  } else if (y1 == y2) {
    ex = SnapHigh(x2);
    ey = SnapLow(y1);
  } else {
    ex = SnapLow(x2);
    ey = SnapLow(y2);
  }
  FDC->MoveToEx(SnapLow(x1), SnapLow(y1));
  FDC->LineTo(ex, ey);
}

void THtCanvasGDI::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle,
                           Single SweepAngle) {
  if (!Ready() || !Pen || !Finite(X, Y, w, h, StartAngle, SweepAngle)) return;
  SelectPen(Pen);
  const double cx = Round(double(X) + w / 2.0), cy = Round(double(Y) + h / 2.0);
  if (SameValue(w, h)) {
    // AngleArc first draws a line from the current position to the arc's start, so the position is
    // put there beforehand. It counts angles counterclockwise, hence the negated start and sweep
    // below.
    FDC->MoveToEx(RoundI(cx + std::round(w / 2.0) * std::cos(StartAngle * std::numbers::pi / 180)),
                  RoundI(cy + std::round(w / 2.0) * std::sin(StartAngle * std::numbers::pi / 180)));
    if (!FDC->AngleArc(RoundI(cx), RoundI(cy), uint32_t(std::max<Int64>(Round(w / 2.0), 0)), -StartAngle,
                       -SweepAngle) &&
        std::isfinite(StartAngle) && std::isfinite(SweepAngle))
      RaiseGDIError("AngleArc");
    return;
  }
  // Arc uses only the direction from the centre to p1 and p2. Points at the full larger side,
  // beyond the ellipse, lose less of the angle when rounded to whole numbers.
  const double r = double(Round(std::max(w, h)));
  auto at = [&](double a) {
    return gfx::TGdiPoint{RoundI(cx + r * std::cos(a * std::numbers::pi / 180)), RoundI(cy + r * std::sin(a * std::numbers::pi / 180))};
  };
  const gfx::TGdiPoint p1 = at(StartAngle), p2 = at(double(StartAngle) + SweepAngle);
  // A negative sweep turns the other way; in the scene's clockwise direction it would draw the rest of the ellipse.
  if (SweepAngle < 0) FDC->SetArcDirection(gfx::AD_COUNTERCLOCKWISE);
  FDC->Arc(RoundI(X), RoundI(Y), RoundI(double(X) + w), RoundI(double(Y) + h), p1.X, p1.Y, p2.X, p2.Y);
  // The rest of the scene relies on the clockwise direction set in BeginScene.
  FDC->SetArcDirection(gfx::AD_CLOCKWISE);
}

// ---- Ellipses -------------------------------------------------------------------------------------------------------

void THtCanvasGDI::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!Ready() || !Pen || !Finite(X, Y, w, h)) return;
  if (FAllowGDIP) {
    BeginGDIP();
    TGDIPGuard guard{*this, &THtCanvasGDI::EndGDIP};
    G->DrawEllipse(GDIPPen(*Pen), X, Y, w, h);
    return;
  }
  SelectPen(Pen);
  // Position and size are rounded apart, so equal sizes give equal pixels wherever the ellipse
  // lies: X 1.4 with width 10.4 ends at 1 + 10 = 11, while rounding the sum 11.8 would give 12.
  FDC->Ellipse(RoundI(X), RoundI(Y), ClampInt(Round(X) + Round(w)), ClampInt(Round(Y) + Round(h)));
}

void THtCanvasGDI::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!Ready() || !Brush || !Finite(X, Y, w, h)) return;
  if (Brush->Kind != hbSolid) {
    // Gradients, radial brushes and pictures fill an ellipse the way they fill any path.
    std::unique_ptr<THtPath> path = ClassType()->PathClass()->Create(false);
    path->AddArc(X, Y, w, h, 0, 360, 1.0f);
    path->CloseFigure();
    FillPath(Brush, path.get());
    return;
  }
  if (FAllowGDIP) {
    BeginGDIP();
    TGDIPGuard guard{*this, &THtCanvasGDI::EndGDIP};
    G->FillEllipse(gfx::TGfxBrush::Solid(Brush->Color()), X, Y, w, h);
    return;
  }
  // Plain GDI shapes have no alpha, so a fully transparent colour has to be left out here.
  if (AlphaOf(Brush->Color()) == 0) return;
  SelectBrush(Brush);
  FDC->Ellipse(RoundI(X), RoundI(Y), ClampInt(Round(X) + Round(w)), ClampInt(Round(Y) + Round(h)));
}

// ---- Rectangles -----------------------------------------------------------------------------------------------------

void THtCanvasGDI::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  // The negated tests also turn away NaN sizes.
  if (!Ready() || !Brush || !(w > 0) || !(h > 0) || !Finite(X, Y, w, h)) return;
  if (Brush->Kind != hbSolid) {
    std::unique_ptr<THtPath> path = ClassType()->PathClass()->Create(false);
    path->AddRectangle(X, Y, w, h);
    FillPath(Brush, path.get());
    return;
  }
  const Cardinal color = Brush->Color();
  const Byte alpha = AlphaOf(color);
  if (alpha == 0) return;
  if (alpha == 255) {
    SelectBrush(Brush);
    // All four edges are snapped by the same rule, so neighbours sharing an edge meet without gap
    // or overlap: an edge at 10.4 becomes 10 for both at scale 1.
    FDC->FillRect(SnapLow(X), SnapLow(Y), SnapLow(X + w), SnapLow(Y + h));
    return;
  }
  if (FAllowGDIP) {
    BeginGDIP();
    TGDIPGuard guard{*this, &THtCanvasGDI::EndGDIP};
    G->FillRectangle(gfx::TGfxBrush::Solid(color), X, Y, w, h);
    return;
  }
  // Without GDI+ the colour is blended as one stretched pixel; sides of half a unit or less draw
  // nothing.
  if (w > 0.5 && h > 0.5) BlendColor(color, SnapLow(X), SnapLow(Y), RoundI(w), RoundI(h), true);
}

void THtCanvasGDI::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!Ready() || !Pen || !Finite(X, Y, w, h, Pen->Width())) return;
  // This changes the caller's pen, which keeps square caps and mitred joins afterwards.
  Pen->SetLineCap(lcSquare);
  Pen->SetLineJoin(ljMiter);
  SelectPen(Pen);
  const Single pw = Pen->Width();
  const Cardinal color = Pen->Color();
  if (AlphaOf(color) == 255) {
    // The line runs along the middle of the border, so the border stays inside the rectangle: at
    // scale 1, X 10, width 20 and pen 2 give lines at 11 and 29.
    const Integer x1 = SnapLow(X + pw / 2), y1 = SnapLow(Y + pw / 2);
    const Integer x2 = SnapLow(X + w - pw / 2), y2 = SnapLow(Y + h - pw / 2);
    FDC->Polyline({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
    return;
  }
  // A translucent border is blended as four strips inside the rectangle: with X 10, width 20 and
  // pen 2 the right strip starts at 28. A pen that rounds to 0 draws nothing.
  const Integer p = RoundI(pw);
  if (p <= 0) return;
  const Integer x = RoundI(X), y = RoundI(Y), iw = RoundI(w), ih = RoundI(h);
  BlendColor(color, x, y, iw, p, false);
  if (h > 0) BlendColor(color, RoundI(double(X) + w - p), y, p, ih, false);
  if (iw > 0) BlendColor(color, x, RoundI(double(Y) + h - p), iw, p, false);
  BlendColor(color, x, y, p, ih, false);
}

void THtCanvasGDI::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!Ready() || !Pen || !Finite(R.Left, R.Top, R.Right, R.Bottom, RadiusX, RadiusY, Pen->Width())) return;
  const double pw = Pen->Width();
  if (Paged() || !FAllowGDIP) {
    SelectPen(Pen);
    // The 0.01 keeps halves from rounding inwards: with pen 1 the edges 10 and 20 become 10.49 and
    // 19.51, so 10 and 20. GDI takes the full width and height of the corner ellipse, hence twice
    // the radii.
    if (!FDC->RoundRect(RoundI(R.Left + pw / 2 - 0.01), RoundI(R.Top + pw / 2 - 0.01),
                        RoundI(R.Right - pw / 2 + 0.01), RoundI(R.Bottom - pw / 2 + 0.01), RoundI(2.0 * RadiusX),
                        RoundI(2.0 * RadiusY)) &&
        FMatrixUsable)
      RaiseGDIError("RoundRect");
    return;
  }
  std::unique_ptr<THtPath> path = ClassType()->PathClass()->Create(false);
  // The path runs along the middle of the border, half a pen width inside R, and DrawPath then
  // chooses how to stroke it.
  path->AddRoundRect(Single(R.Left + pw / 2), Single(R.Top + pw / 2), Single(R.Right - R.Left - pw),
                     Single(R.Bottom - R.Top - pw), RadiusX, RadiusY);
  DrawPath(Pen, path.get());
}

// ---- Paths ----------------------------------------------------------------------------------------------------------

void THtCanvasGDI::DrawPath(THtPen* Pen, THtPath* Path) {
  if (!Ready() || !Pen || !Path) return;
  THtPathGDI& path = PathOf(Path);
  // Only curves gain from smoothing here; straight-edged paths and paged output are stroked by
  // plain GDI.
  if (!Paged() && path.fHasCurves && FAllowGDIP) {
    BeginGDIP();
    TGDIPGuard guard{*this, &THtCanvasGDI::EndGDIP};
    G->DrawPath(GDIPPen(*Pen), path.GPath().Path);
    return;
  }
  StrokePathGDI(Pen, path);
}

void THtCanvasGDI::StrokePathGDI(THtPen* Pen, THtPathGDI& Path) {
  SelectPen(Pen);
  // The points are read directly below, so the path has to be finished first.
  Path.EndPath();
  if (Path.PointCount == 0) return;
  // A single segment is drawn as a simple line. The close flag is masked off first, as it may be
  // combined with the line type.
  if (Path.PointCount == 2 && (Path.PointTypes[1] & ~gfx::PT_CLOSEFIGURE) == gfx::PT_LINETO) {
    FDC->MoveToEx(Path.Points[0].X, Path.Points[0].Y);
    FDC->LineTo(Path.Points[1].X, Path.Points[1].Y);
    return;
  }
  const std::vector<uint8_t> types(Path.PointTypes.begin(), Path.PointTypes.end());
  if (!FDC->PolyDraw(Path.Points, types)) RaiseGDIError("PolyDraw");
}

void THtCanvasGDI::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!Ready() || !Brush || !Path) return;
  THtPathGDI& path = PathOf(Path);
  // Pictures have no GDI+ brush here: their pattern is painted by plain GDI.
  if (Paged() || !path.fHasCurves || !FAllowGDIP || Brush->Kind == hbImage) {
    FillPathGDI(Brush, Path);
    return;
  }
  std::optional<gfx::TGfxBrush> brush;
  const gfx::TGfxPath& gpath = path.GPath().Path;
  if (Brush->Kind == hbSolid) {
    brush = gfx::TGfxBrush::Solid(Brush->Color());
  } else if (Brush->Kind == hbGradient) {
    const std::vector<gfx::TGfxColorStop> stops = LinearStops(*Brush);
    // Returns like this one come before BeginGDIP, so there is nothing to undo.
    if (stops.empty()) return;
    TRectF b;
    path.GetBounds(b, nullptr);
    // CSS counts angles from upwards and GDI+ from rightwards, both clockwise: 90, to the right in
    // CSS, becomes 0.
    brush = gfx::TGfxBrush::LinearGradient({b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top}, Brush->Angle - 90,
                                           stops);
  } else if (Brush->Kind == hbRadial) {
    if (Brush->GradientColors.empty() || Brush->GradientPositions.empty()) return;
  }
  BeginGDIP();
  TGDIPGuard guard{*this, &THtCanvasGDI::EndGDIP};
  G->SetSmoothingMode(FSmoothing ? gfx::gsmAntiAlias : gfx::gsmNone);
  if (Brush->Kind == hbRadial) {
    // Outside the circle the last colour; inside, the stops in CSS order from the centre out.
    G->FillPath(gfx::TGfxBrush::Solid(Brush->GradientColors.back()), gpath);
    const Single r = Brush->Radius;
    // The gradient's ellipse is the square around the centre: CX and CY 50 with radius 20 give the
    // box 30, 30, 40, 40.
    brush = gfx::TGfxBrush::PathGradientEllipse({Brush->CX - r, Brush->CY - r, 2 * r, 2 * r},
                                                Brush->Matrix.Flags == mfIdentity ? gfx::TGfxMatrix()
                                                                                  : ToGfxMatrix(Brush->Matrix),
                                                {Brush->CX, Brush->CY}, RadialGradientStops(*Brush));
  }
  if (brush) G->FillPath(*brush, gpath);
}

void THtCanvasGDI::FillPathGDI(THtBrush* Brush, THtPath* Path) {
  if (!Ready() || !Brush || !Path) return;
  THtPathGDI& path = PathOf(Path);
  FDC->SelectNullPen();
  path.EndPath();
  // The alpha test reads the colour plain GDI would paint: gradients carry theirs in their stops.
  const Cardinal color = PlainColorOf(*Brush);
  const bool gradient = Brush->Kind == hbGradient;
  const bool pattern = PatternOf(*Brush) != nullptr;
  if (!gradient && !pattern && AlphaOf(color) == 0) return;
  // Fewer than three points enclose no area.
  if (path.PointCount < 3) return;
  // Blending is needed only for a translucent plain colour on a device that can blend; everything
  // else goes the opaque way.
  if (gradient || pattern || AlphaOf(color) == 255 || FDC->GetDeviceCaps(gfx::SHADEBLENDCAPS) <= 0) {
    FillPathOpaqueGDI(Brush, Path);
    return;
  }
  TRectF b;
  path.GetBounds(b, nullptr);
  if (b.Right == b.Left || b.Bottom == b.Top) return;
  // GDI cannot fill a path with alpha, so the path becomes a clip and the colour is blended over
  // its bounds. The saved level takes that clip away again.
  const Integer level = FDC->SaveDC();
  path.ApplyToDC(*FDC, true);
  const bool clipped = FDC->SelectClipPath(gfx::RGN_AND);
  if (clipped) {
    const Integer l = RoundI(b.Left), t = RoundI(b.Top);
    // Two extra units to the right and below make up for rounding the bounds; the clip cuts off
    // what is too much.
    BlendColor(color, l, t, ClampInt(Int64(RoundI(b.Right)) - l + 2), ClampInt(Int64(RoundI(b.Bottom)) - t + 2),
               false);
  }
  // Restored before a failure is raised, so the context is left without a stray level.
  FDC->RestoreDC(level);
  if (!clipped) RaiseGDIError("SelectClipPath");
}

void THtCanvasGDI::FillPathOpaqueGDI(THtBrush* Brush, THtPath* Path) {
  if (!Ready() || !Brush || !Path) return;
  THtPathGDI& path = PathOf(Path);
  path.EndPath();
  if (Brush->Kind != hbGradient) {
    SelectBrush(Brush);
    // Self-crossing paths depend on this rule: winding fills overlaps running the same way,
    // alternate leaves holes.
    FDC->SetPolyFillMode(path.FModeWinding ? gfx::WINDING : gfx::ALTERNATE);
    path.ApplyToDC(*FDC, true);
    if (!FDC->FillPath()) RaiseGDIError("FillPath");
    return;
  }
  const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
  if (n == 0) return;
  TRectF b;
  path.GetBounds(b, nullptr);
  const Integer l = RoundI(b.Left), t = RoundI(b.Top);
  const Integer r = ClampInt(Int64(RoundI(b.Right)) + 2), bt = ClampInt(Int64(RoundI(b.Bottom)) + 2);
  const Integer level = FDC->SaveDC();
  if (level == 0) RaiseGDIError("SaveDC");
  FDC->SelectNullPen();
  path.ApplyToDC(*FDC, true);
  if (!FDC->SelectClipPath(gfx::RGN_AND)) {
    FDC->RestoreDC(level);
    RaiseGDIError("SelectClipPath");
  }
  // The CSS angle names the direction the gradient runs: right for 45 < a < 135, left for 225 < a < 315, down
  // from 135 to 225, else up. The stops are laid along that axis from its start.
  const double a = std::fmod(std::fmod(double(Brush->Angle), 360.0) + 360.0, 360.0);
  // The limits are exclusive, so exactly 45 or 315 counts as up and exactly 135 or 225 as down.
  const bool horizontal = (a > 45 && a < 135) || (a > 225 && a < 315);
  const bool reversed = (a > 225 && a < 315) || !(horizontal || (a >= 135 && a <= 225));
  const Integer span = horizontal ? r - l : bt - t;
  // Turns a stop into a coordinate. From 10 to 110 the stop 0.25 lands at 35, or at 85 when the
  // gradient runs left.
  auto at = [&](Single pos) {
    const Integer offset = RoundI(double(reversed ? 1 - pos : pos) * span);
    return horizontal ? ClampInt(Int64(l) + offset) : ClampInt(Int64(t) + offset);
  };
  // GDI's gradient vertices hold 16 bits per channel, so 255 becomes 65280. Alpha is left at 0, so
  // a stop's own alpha is not used.
  auto vertex = [](Integer x, Integer y, Cardinal c) {
    return gfx::TGdiVertex{x, y, uint16_t(((c >> 16) & 0xFF) * 256), uint16_t(((c >> 8) & 0xFF) * 256),
                           uint16_t((c & 0xFF) * 256), 0};
  };
  // Before the first stop and after the last the end colours continue.
  std::vector<Single> positions(Brush->GradientPositions.begin(), Brush->GradientPositions.begin() + long(n));
  TCardinalArray colors(Brush->GradientColors.begin(), Brush->GradientColors.begin() + long(n));
  // With the first stop at 0.2, for example, an added stop at 0 in the same colour paints the part
  // before it evenly.
  if (positions.front() > 0) {
    positions.insert(positions.begin(), 0);
    colors.insert(colors.begin(), colors.front());
  }
  if (positions.back() < 1) {
    positions.push_back(1);
    colors.push_back(colors.back());
  }
  // Each pair of neighbouring stops paints one strip across the full breadth of the bounds, cut to
  // the path by the clip.
  for (size_t i = 0; i + 1 < positions.size(); ++i) {
    Integer p0 = at(positions[i]), p1 = at(positions[i + 1]);
    Cardinal c0 = colors[i], c1 = colors[i + 1];
    // On a reversed axis the later stop has the smaller coordinate; swapping both ends with their
    // colours keeps v0 at the upper left.
    if (reversed) {
      std::swap(p0, p1);
      std::swap(c0, c1);
    }
    const gfx::TGdiVertex v0 = horizontal ? vertex(p0, t, c0) : vertex(l, p0, c0);
    const gfx::TGdiVertex v1 = horizontal ? vertex(p1, bt, c1) : vertex(r, p1, c1);
    FDC->GradientFillRect(v0, v1, !horizontal);
  }
  if (!FDC->RestoreDC(level)) RaiseGDIError("RestoreDC");
}

}  // namespace ht

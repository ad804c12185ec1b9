/*
 * Draws HTML scenes through a Direct2D-style canvas onto either a window's swap chain or the
 * surface behind another canvas. BeginScene binds the target or keeps the last one, replays the
 * scrolled frame, clips to the update rectangles and sets the scene's transform. Drawing calls
 * then use FContext, and EndScene pops what is left, ends the drawing and presents. Clips, layers
 * and transforms are counted per saved state, so SaveState and RestoreState must stay paired.
 * Image bitmaps carry the number of the binding they were made for and are rebuilt when it
 * changes.
 */
#include "backends/d2d_canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>

#include "backends/d2d_helper.h"
#include "backends/gp_bitmap.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/fonts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"

namespace ht {

HT_DEFINE_CLASS(THtCanvasDX)
HT_DEFINE_CLASS(TDXBlurCache)

namespace {

// Every binding of a render target takes the next number: two bindings never share one, so an image bitmap made
// for one binding is never taken for another (a clock tick would let two binds in one tick share it).
constinit std::atomic<Int64> gContextVersions{0};

constinit std::atomic<int> gDirectXProbe{0};  // 0 not probed, 1 supported, 2 not supported

Integer RectWidth(const TRect& R) { return R.Right - R.Left; }
Integer RectHeight(const TRect& R) { return R.Bottom - R.Top; }

bool NearZero(Single v) { return std::fabs(v) <= 0.0001f; }

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The argument is double so that a
// scaled product is not cut to Single before it is rounded.
Single HalfAway(double v) { return Single(RoundHalfAway(v)); }

// Turns edges into origin and size, the layout of the floating-point rectangle. The integer
// TGfxRect below keeps edges instead, so the two must not be filled the same way.
gfx::TGfxRectF GfxRectLTRB(Single L, Single T, Single R, Single B) { return {L, T, R - L, B - T}; }
gfx::TGfxRectF GfxRect(const TRectF& R) { return GfxRectLTRB(R.Left, R.Top, R.Right, R.Bottom); }
gfx::TGfxRect GfxRect(const TRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

// A coordinate that is not finite becomes 0 and a huge one is held at the 32-bit limits, so the
// conversion to Integer is always defined.
TRect NearestRect(const TRectF& R) {
  auto n = [](Single v) { return Integer(std::clamp<Int64>(std::isfinite(v) ? Round(v) : 0, INT32_MIN, INT32_MAX)); };
  return {n(R.Left), n(R.Top), n(R.Right), n(R.Bottom)};
}

// Gives a borrowed pointer into the canvas or bitmap, which must outlive the binding. Null means
// the object has no surface to draw on; BindDC turns that into an exception.
gfx::TGfxSurface* SurfaceOf(TObject* Canvas) {
  if (gfx::TGfxDrawTarget* t = DrawTargetOf(Canvas)) return t->Surface();
  if (Is<THtBitmapGP>(Canvas)) return &static_cast<THtBitmapGP*>(Canvas)->Surface();
  return nullptr;
}

}  // namespace

// ---- Class-level operations -----------------------------------------------------------------------------------------

THtImageClass THtCanvasDXMeta::ImageClass() const { return THtImageDX::ClassRef(); }
THtPathClass THtCanvasDXMeta::PathClass() const { return THtPathDX::ClassRef(); }
THtBitmapClass THtCanvasDXMeta::BitmapClass() const { return THtBitmapDX::ClassRef(); }

THtCanvasFlags THtCanvasDXMeta::GetFlags() const {
  return THtCanvasFlags{hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts,
                        hcfFullRepaint};
}

// Adds each family once, in the order first met, and leaves out empty names. Entries already in
// List stay.
void THtCanvasDXMeta::GetFonts(TStringList& List) const {
  std::set<std::string> seen;
  for (const std::string& family : gfx::OutlineFamilies())
    if (!family.empty() && seen.insert(family).second) List.Add(Utf8ToUtf16(family));
}

THtBytes THtCanvasDXMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  if (!ImageList) return THtBytes();
  return As<TCustomImageList>(ImageList)->GetPng(Index);
}

// A path of another back-end has no geometry here and counts as not hit; PointOnPath does the
// same.
Boolean THtCanvasDXMeta::PointInPath(Single X, Single Y, const THtPath& Path) const {
  const auto* p = dynamic_cast<const THtPathDX*>(&Path);
  return p && p->Geometry().FillContainsPoint({X, Y}, 2.0f);
}

Boolean THtCanvasDXMeta::PointOnPath(Single X, Single Y, const THtPath& Path, Single w) const {
  const auto* p = dynamic_cast<const THtPathDX*>(&Path);
  return p && p->Geometry().StrokeContainsPoint({X, Y}, w, 2.0f);
}

// ---- Construction and the probe -------------------------------------------------------------------------------------

THtCanvasDX::THtCanvasDX() {
  FPenStyle.MiterLimit = 4.0f;
  FBindMatrix.Reset();
}

THtCanvasDX::~THtCanvasDX() {
  // A scene left open is only ended, not presented.
  if (FContext && FContext->Drawing()) FContext->EndDraw();
}

// The first call tries to create the shared helper and the outcome is stored, so a failure is
// remembered and not tried again on later calls.
Boolean THtCanvasDX::IsDirectXSupported() {
  int state = gDirectXProbe.load(std::memory_order_acquire);
  if (state == 0) {
    try {
      GetD2DHelper();
      state = 1;
    } catch (const std::exception&) {
      state = 2;
    }
    gDirectXProbe.store(state, std::memory_order_release);
  }
  return state == 1;
}

// ---- Scene ----------------------------------------------------------------------------------------------------------

gfx::TGfxMatrix THtCanvasDX::TargetMatrix(const THtMatrixData& M) const {
  // The bind translation is appended here and never merged into FCurrentMatrix, so snapping and
  // saved states see the scene's own matrix only.
  const gfx::TGfxMatrix m = DXMatrix(M);
  return FHasBindMatrix ? m.Append(DXMatrix(FBindMatrix)) : m;
}

void THtCanvasDX::BindWindow() {
  THtD2DHelper& helper = GetD2DHelper();
  const Integer w = RectWidth(Scene.ViewPort), h = RectHeight(Scene.ViewPort);
  // A legacy chain, once made, is kept; a flip-model chain is made for every binding.
  if (!FSwapChain) {
    FSwapChain1.reset();
    // Editor mode gets the legacy chain, whose frame EndScene copies so that the next scroll can
    // move it. Otherwise the flip-model chain is used, which takes its scroll and dirty rectangles
    // at presentation.
    if (Scene.EditorMode)
      FSwapChain = helper.CreateSwapChain(Scene.Window, w, h, true);
    else
      FSwapChain1 = helper.CreateSwapChain(Scene.Window, w, h, false);
  }
  if (!FDeviceContext) {
    FDeviceContext = std::make_unique<gfx::TGfxRenderTarget>();
    FDeviceContext->SetAntialiasMode(gfx::gaaPerPrimitive);
    FDeviceContext->SetTakesPartInRecreateHook(true);
  }
  gfx::TGfxPresenter* p = Presenter();
  FDeviceContext->BindSurface(&p->BackBuffer(), {0, 0, p->Width(), p->Height()});
  // The new number makes PrepareImageBitmap rebuild bitmaps that were prepared for an earlier
  // binding.
  FContextVersion = ++gContextVersions;
  FContext = FDeviceContext.get();
  // A new buffer holds no earlier frame, so there is nothing to scroll or update in part: the
  // rectangles and the scroll are dropped, and the flag makes EndScene present without scrolling.
  FSwapChainRecreated = true;
  Scene.UpdateRects.reset();
  Scene.ScrollX = Scene.ScrollY = 0;
}

void THtCanvasDX::BindDC() {
  if (!FDCTarget) {
    FDCTarget = GetD2DHelper().CreateDCRenderTarget();
    FDCTarget->SetTakesPartInRecreateHook(true);
  }
  FContextVersion = ++gContextVersions;
  gfx::TGfxSurface* surface = SurfaceOf(FCanvas);
  if (!surface) throw Exception(String(u"No canvas handle provided"));
  const gfx::TGfxDrawTarget* target = DrawTargetOf(FCanvas);
  const auto& region = target ? target->ClipRegion() : std::optional<std::vector<gfx::TGfxRect>>();
  FDCTarget->BindSurface(surface, GfxRect(Scene.ViewPort), region ? &*region : nullptr);
  FBindMatrix.Reset();
  // Shifts drawing so that the clip rectangle's corner falls on the target's origin: with
  // ClipRect.Left at 100, the translation is -100.
  FBindMatrix.Translate(-Single(Scene.ClipRect.Left), -Single(Scene.ClipRect.Top));
  FBindMatrix.UpdateFlags();
  FHasBindMatrix = Scene.ClipRect.Left != 0 || Scene.ClipRect.Top != 0;
  FContext = FDCTarget.get();
}

// Forgets the colour, pen, brush and blur cache kept from the previous binding. It is skipped when
// the same window is used again, so they survive from frame to frame.
void THtCanvasDX::AfterBind() {
  FLastSolidColor = 0xFFFFFFFF;
  FSolidOpacity = 1;
  FBlurCache.reset();
  FPen.reset();
  FSolidBrush.reset();
}

void THtCanvasDX::BeginScene(const THtCanvasScene& AScene) {
  if (!IsDirectXSupported()) return;
  // An unfinished scene has to end before the base call takes the new one, because EndScene still
  // reads the old viewport, scroll and update rectangles.
  if (FContext && FContext->Drawing()) EndScene();
  THtCanvas::BeginScene(AScene);
  FCanvas = Scene.Canvas;
  FBindMatrix.Reset();
  FHasBindMatrix = false;
  StateStack.clear();
  FNeedRestoreState = false;
  FHasLastPresent = false;
  const Integer vw = RectWidth(Scene.ViewPort), vh = RectHeight(Scene.ViewPort);

  // FContext is null after EndScene found the target lost, which sends even the same window
  // through a full binding. Without a window, every scene binds again.
  if (Scene.Window != 0 && Scene.Window == FWindowDC && FContext) {
    // The same window: a new size resizes the buffers and presents the whole frame.
    if (RectWidth(FLastClipRect) != vw || RectHeight(FLastClipRect) != vh) {
      // The saved frame has the old size, so it must not be scrolled into the resized view.
      FBuffer.reset();
      gfx::TGfxPresenter* p = Presenter();
      p->ResizeBuffers(vw, vh);
      FDeviceContext->BindSurface(&p->BackBuffer(), {0, 0, p->Width(), p->Height()});
      FSwapChainRecreated = true;
      Scene.UpdateRects.reset();
      Scene.ScrollX = Scene.ScrollY = 0;
    }
  } else {
    FWindowDC = Scene.Window;
    if (Scene.Window != 0)
      BindWindow();
    else
      BindDC();
    AfterBind();
  }

  // Read only after the binding, which may have set the scroll to zero.
  const Int64 dx = Scene.ScrollDeltaX(), dy = Scene.ScrollDeltaY();
  if (dx != 0 || dy != 0) {
    Byte* none1 = nullptr;
    Byte* none2 = nullptr;
    // The clamp limits a scroll to one view: a delta of 5000 in a view 800 wide counts as 800.
    Scene.AddScrollUpdateRects(Integer(std::clamp<Int64>(dx, -vw, vw)), Integer(std::clamp<Int64>(dy, -vh, vh)), vw, vh,
                               0, none1, none2);
  }

  FLastClipRect = Scene.ViewPort;
  FContext->BeginDraw();
  // The saved frame is moved in raw target pixels, so no transform may be active yet.
  // Nearest-neighbour sampling copies it without blurring.
  FContext->SetTransform(gfx::TGfxMatrix());
  // Every scene starts anti-aliased, whatever the last one left.
  FContext->SetAntialiasMode(gfx::gaaPerPrimitive);
  FSmoothing = true;
  if ((dx != 0 || dy != 0) && FBuffer)
    FContext->DrawBitmap(*FBuffer,
                         {Single(Scene.ViewPort.Left + dx), Single(Scene.ViewPort.Top + dy), Single(vw), Single(vh)},
                         1.0f, gfx::gbiNearestNeighbor);
  // The bind translation holds from the start, also when the scene's own translation is zero.
  FContext->SetTransform(TargetMatrix(FCurrentMatrix));

  // Opens the state that owns the update clip and the scene's transform; FNeedRestoreState records
  // that it still has to be closed.
  SaveState();
  // The flip-model chain is not clipped, so its whole frame is drawn.
  if (!Scene.Rects().empty() && !FSwapChain1) {
    THtPathDX clip(true);
    for (const TRect& r : Scene.Rects())
      clip.AddRectangle(Single(r.Left), Single(r.Top), Single(r.Right - r.Left), Single(r.Bottom - r.Top));
    IntersectClip(&clip);
  }
  FNeedRestoreState = true;
  // Offsets are in unscaled units, so they are multiplied by the scale: a viewport at 10 with
  // OffsetX 20 and Scale 2 moves by 50.
  TranslateTransform(Single(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     Single(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
  if (Scene.Scale != 1) ScaleTransform(Scene.Scale, Scene.Scale);
}

// Continues on the target already bound, without a new binding, update clip or saved state; when
// no scene has bound one, it does nothing.
void THtCanvasDX::BeginScene2(const TRect& AViewPort, const TRect& AClipRect, Single OffsetX, Single OffsetY,
                              Single AScale) {
  if (!FContext) return;
  FLastSolidColor = 0xFFFFFFFF;
  FSolidOpacity = 1;
  FContext->BeginDraw();
  if (AScale != 1) ScaleTransform(AScale, AScale);
  TranslateTransform(Single(AViewPort.Left - AClipRect.Left) + OffsetX * AScale,
                     Single(AViewPort.Top - AClipRect.Top) + OffsetY * AScale);
  FLastClipRect = AClipRect;
}

// Closes the scene's own state early, which removes the update clip, yet keeps the transform for
// whatever is drawn before EndScene. The matrix is copied first because RestoreState puts the
// earlier one back, and the flag is cleared so that EndScene does not restore a second time.
void THtCanvasDX::BeforeEndScene() {
  THtCanvas::BeforeEndScene();
  if (!FNeedRestoreState) return;
  const THtMatrixData kept = FCurrentMatrix;
  RestoreState();
  FNeedRestoreState = false;
  MatrixTransform(kept, false);
}

void THtCanvasDX::EndScene() {
  THtCanvas::EndScene();
  if (!FContext || !FContext->Drawing()) return;
  // The scene's clips and layers have to be popped while the context is still drawing.
  if (FNeedRestoreState) {
    RestoreState();
    FNeedRestoreState = false;
  }
  const gfx::TGfxDrawResult result = FContext->EndDraw();
  const Integer vw = RectWidth(Scene.ViewPort), vh = RectHeight(Scene.ViewPort);

  // A legacy chain keeps a copy of the frame, which the next scroll moves.
  if (FSwapChain && !FSwapChain1) {
    if (!FBuffer) {
      FBuffer = std::make_unique<gfx::TGfxBitmap>();
      FBuffer->IgnoreAlpha = true;
    }
    // Taken before the presentation; BeginScene draws this copy shifted by the next scroll.
    FBuffer->Pixels = FContext->CopyPixels(GfxRect(Scene.ViewPort));
  }

  Int64 dx = Scene.ScrollDeltaX(), dy = Scene.ScrollDeltaY();
  // After a scroll of a whole view or more, or on a fresh buffer, no earlier pixel can be reused,
  // so the frame is presented whole.
  if (std::abs(dx) >= vw || std::abs(dy) >= vh || FSwapChainRecreated) dx = dy = 0;
  gfx::TGfxPresentParameters params;
  FHasLastPresent = false;
  if (dx != 0 || dy != 0) {
    params.ScrollX = Integer(dx);
    params.ScrollY = Integer(dy);
    // Narrows the viewport to the part that the moved pixels still cover: with the bottom at 600
    // and dy at -40, the rectangle ends at 560 and the last 40 rows are new.
    gfx::TGfxRect r = GfxRect(Scene.ViewPort);
    if (dy != 0) {
      if (dy < 0)
        r.Bottom = Scene.ViewPort.Bottom + Integer(dy);
      else
        r.Top = Integer(dy);
    }
    if (dx != 0) {
      if (dx < 0)
        r.Right = Scene.ViewPort.Right + Integer(dx);
      else
        r.Left = Integer(dx);
    }
    r.Top = std::max(r.Top, 0);
    r.Bottom = std::max(r.Bottom, r.Top);
    params.ScrollRect = r;
    for (const TRect& u : Scene.Rects()) params.DirtyRects.push_back(GfxRect(u));
    FLastPresent = params;
    FHasLastPresent = true;
  }
  if (FSwapChain1)
    FSwapChain1->Present1(params);
  else if (FSwapChain)
    FSwapChain->Present();

  StateStack.clear();
  // A lost target is let go here, so the next BeginScene binds again instead of drawing into it.
  if (result == gfx::gdrRecreateTarget) FContext = nullptr;
  FSwapChainRecreated = false;
}

// ---- State, clips and transforms ------------------------------------------------------------------------------------

void THtCanvasDX::SaveState() {
  THtCanvas::SaveState();
  // The new record counts the clips, layers and transforms made from now on, for the matching
  // RestoreState.
  StateStack.push_back({});
}

// Undoes on the context what was counted since the matching SaveState: one clip and two layers
// take three pops. The base call comes first because the transform set at the end is built from
// the matrix it restores. With no record left, the context is not touched.
void THtCanvasDX::RestoreState() {
  THtCanvas::RestoreState();
  if (StateStack.empty()) return;
  const THtDXState top = StateStack.back();
  StateStack.pop_back();
  if (FContext) {
    for (Integer i = 0; i < top.ClipCount + top.PushedLayerCount; ++i) FContext->Pop();
    if (top.TransformCount > 0) FContext->SetTransform(TargetMatrix(FCurrentMatrix));
  }
}

void THtCanvasDX::IntersectClip(const TRectF& R) {
  if (!FContext) return;
  // An empty, inverted or NaN rectangle becomes a zero one that hides everything. It is still
  // pushed and counted, so the pops stay balanced.
  const TRectF r = (R.Right - R.Left > 0 && R.Bottom - R.Top > 0) ? R : TRectF{0, 0, 0, 0};
  FContext->PushAxisAlignedClip(GfxRect(r), gfx::gaaAliased);
  if (THtDXState* s = TopState()) ++s->ClipCount;
}

// Pushes one more clip on top of those in place and removes none. Unlike IntersectClip, its edges
// are anti-aliased.
void THtCanvasDX::SetClip(const TRectF& R) {
  if (!FContext) return;
  FContext->PushAxisAlignedClip(GfxRect(R), gfx::gaaPerPrimitive);
  if (THtDXState* s = TopState()) ++s->ClipCount;
}

// Callers must have checked FContext. A layer pushed while no state is saved is not counted, so
// RestoreState will not pop it.
void THtCanvasDX::PushLayerCounted(const gfx::TGfxLayerParameters& P) {
  FContext->PushLayer(P);
  if (THtDXState* s = TopState()) ++s->PushedLayerCount;
}

void THtCanvasDX::IntersectClip(THtPath* ClipPath) {
  if (!FContext || !ClipPath) return;
  THtPathDX& path = *As<THtPathDX>(ClipPath);
  path.EndPath();
  TRectF bounds;
  path.GetBounds(bounds, nullptr);
  const THtCustomPath* portable = path.CustomPath();
  // A plain rectangle needs no mask layer; the cheaper axis-aligned clip does.
  if (portable && portable->IsRect() && !portable->HasCurves()) return IntersectClip(bounds);
  // The bounds are tested in device coordinates against the scene's clip. A path wholly outside it
  // would show nothing, so a simple clip to its bounds replaces the layer, and one push is counted
  // either way.
  const TRect device = NearestRect(FCurrentMatrix.TransformRect(bounds));
  const TRect& clip = Scene.ClipRect;
  if (device.Left < clip.Right && device.Right > clip.Left && device.Top < clip.Bottom && device.Bottom > clip.Top) {
    gfx::TGfxLayerParameters p;
    p.ContentBounds = GfxRect(bounds);
    // The layer shares the geometry, because the path may be gone before the layer is popped, as
    // with the local clip path in BeginScene.
    p.GeometricMask = path.SharedGeometry();
    p.MaskAntialiasMode = gfx::gaaPerPrimitive;
    PushLayerCounted(p);
  } else {
    IntersectClip(bounds);
  }
}

// Uses the picture as an opacity mask, repeated in both directions from the origin. An image of
// another back-end or one without a picture adds no clip.
void THtCanvasDX::IntersectClip(THtImage* ClipImage) {
  if (!FContext || !ClipImage || !Is<THtImageDX>(ClipImage)) return;
  THtImageDX& image = *static_cast<THtImageDX*>(ClipImage);
  PrepareImageBitmap(image, image.Width, image.Height);
  if (!image.D2DBitmap) return;
  gfx::TGfxLayerParameters p;
  // Bounds this wide stand for no limit, so only the brush decides what shows.
  p.ContentBounds = {-400000, -400000, 800000, 800000};
  gfx::TGfxRtBrush b;
  b.Kind = gfx::grbBitmap;
  b.Bitmap = image.D2DBitmap;
  b.ExtendX = b.ExtendY = gfx::gexWrap;
  b.Interpolation = gfx::gbiLinear;
  p.OpacityBrush = b;
  PushLayerCounted(p);
}

void THtCanvasDX::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  THtCanvas::MatrixTransform(M, Add);
  // Counted so that RestoreState resets the context's transform only when it was changed. The
  // matrix itself is kept up even without a context.
  if (THtDXState* s = TopState()) ++s->TransformCount;
  if (FContext) FContext->SetTransform(TargetMatrix(FCurrentMatrix));
}

void THtCanvasDX::SetSmoothingMode(Boolean Smooth) {
  // FSmoothing must mirror the context's mode, or this shortcut would skip a needed change;
  // BeginScene sets both together.
  if (Smooth == FSmoothing) return;
  if (FContext) FContext->SetAntialiasMode(Smooth ? gfx::gaaPerPrimitive : gfx::gaaAliased);
  FSmoothing = Smooth;
}

void THtCanvasDX::SetCompositingMode(Boolean ModeOver) { THtCanvas::SetCompositingMode(ModeOver); }

Single THtCanvasDX::CurrentScale() const { return FCurrentMatrix.m11(); }

// ---- Snapping -------------------------------------------------------------------------------------------------------

Single THtCanvasDX::SnapSize(Single X) const {
  const THtMatrixFlag f = FCurrentMatrix.Flags;
  const Single m11 = FCurrentMatrix.m11();
  if (!std::isfinite(X)) return X;
  if (f == mfIdentity || f == mfTranslation) return HalfAway(X);
  // Rounds in device pixels and converts back: at scale 1.25, 10.3 becomes 12.875, then 13, and
  // returns as 10.4. A rotated or skewed matrix leaves the value as it is.
  if ((f == mfScale || f == mfNegativeScale) && !NearZero(m11) && std::isfinite(m11))
    return Single(double(HalfAway(double(X) * m11)) / m11);
  return X;
}

Single THtCanvasDX::SnapCoord(Single X, Integer LineWidth) const {
  const THtMatrixFlag f = FCurrentMatrix.Flags;
  const Single m11 = FCurrentMatrix.m11();
  if ((f == mfScale || f == mfNegativeScale) && !NearZero(m11) && m11 < 9 && std::isfinite(X)) {
    // A line of odd width is centred on the middle of a pixel, one of even width on a pixel edge.
    // At scale 2, 10.3 becomes 10.25 (device 20.5) for width 1 and 10.5 (device 21) for width 2.
    // Without scaling, or from scale 9 up, the coordinate is not changed.
    if (LineWidth % 2 != 0) return Single(double(HalfAway((double(X) - 0.5) * m11)) / m11 + 0.5 / m11);
    return Single(double(HalfAway(double(X) * m11)) / m11);
  }
  return X;
}

// Makes a width a whole number of device pixels and at least one, so thin lines do not vanish: at
// scale 0.5, 0.6 rounds to 0, is raised to 1 and returns as 2. Near-zero widths stay zero.
Single THtCanvasDX::SnapWidth(Single W) const {
  if (NearZero(W)) return 0;
  const Single m11 = FCurrentMatrix.m11();
  if (!(m11 > 0) || FCurrentMatrix.m12() != 0 || !std::isfinite(W) || !std::isfinite(m11)) return W;
  return Single(std::max(1.0, double(HalfAway(double(W) * m11))) / m11);
}

// ---- Colour, images -------------------------------------------------------------------------------------------------

void THtCanvasDX::SetSolidColor(Cardinal C) {
  if (C == FLastSolidColor) return;
  FLastSolidColor = C;
}

void THtCanvasDX::Clear(Cardinal AColor) {
  if (!FContext) return;
  // A colour without alpha is taken as opaque, so 0 clears to solid black and not to transparent.
  if (AColor <= 0xFFFFFF) AColor |= 0xFF000000u;
  FContext->Clear(ColorToD2D(AColor));
}

namespace {
// The most pixels a picture is scaled to before drawing; larger sizes draw the picture's own pixels scaled.
constexpr Int64 kMaxScaledPixels = Int64(16) << 20;
}  // namespace

// Makes the bitmap that is drawn for the image, scaled to W by H, and keeps it in the image. On
// return D2DBitmap may be null when there is no picture, so callers must check it.
void THtCanvasDX::PrepareImageBitmap(THtImageDX& Image, Integer W, Integer H) {
  // A bitmap of this binding is kept when it is wide enough, with two pixels of slack, or already
  // has the picture's full width: one 100 wide serves requests up to 102. Only widths are
  // compared.
  if (Image.D2DBitmap && Image.BitmapVersion == FContextVersion &&
      (Image.D2DBitmap->Width() >= W - 2 || Image.D2DBitmap->Width() >= Image.Width))
    return;
  Image.D2DBitmap.reset();
  const gfx::TGfxBitmap* picture = Image.Picture();
  if (!picture || picture->Pixels.Empty()) return;
  auto bitmap = std::make_shared<gfx::TGfxBitmap>();
  // The product is taken in 64 bits so that it cannot overflow. A request for 5000 by 4000 is
  // 20,000,000 pixels, above the limit of 16,777,216, so the picture is copied at its own size.
  if (W == picture->Width() || W <= 0 || H <= 0 || Int64(W) * H > kMaxScaledPixels) {
    bitmap->Pixels = picture->Pixels.Clone();
  } else {
    bitmap->Pixels = gfx::TGfxSurface(W, H);
    bitmap->Pixels.StretchFrom(picture->Pixels, picture->Pixels.Bounds(), {0, 0, W, H});
  }
  Image.D2DBitmap = std::move(bitmap);
  Image.BitmapVersion = FContextVersion;
}

void THtCanvasDX::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  if (Image->HasMeta) {
    THtCanvas::DrawImage(Image, R, Opacity);
    return;
  }
  if (!FContext || Image->ClassType() != THtImageDX::ClassRef() || !Image->Loaded) return;
  THtImageDX& image = *static_cast<THtImageDX*>(Image);
  // Adding the off-diagonal term keeps the scale right after a quarter turn, where m11 is 0 and
  // m12 carries it.
  const double s = std::fabs(double(FCurrentMatrix.m11()) + FCurrentMatrix.m12());
  const double t = double(FCurrentMatrix.m22()) + FCurrentMatrix.m21();
  const double w = std::ceil((double(R.Right) - R.Left) * s), h = std::fabs(std::ceil((double(R.Bottom) - R.Top) * t));
  if (!std::isfinite(w) || !std::isfinite(h)) return;
  // An animated image is composed for each draw and bypasses the cached scaled bitmap.
  if (image.Animated && image.FrameCount > 1) {
    image.ComposeFrameBitmap();
    image.BitmapVersion = FContextVersion;
  } else {
    // The clamp keeps huge sizes within Integer; such a request then exceeds the pixel limit or is
    // not positive, and the picture's own size is used.
    PrepareImageBitmap(image, Integer(std::clamp(w, -1e9, 1e9)), Integer(std::clamp(h, -1e9, 1e9)));
  }
  TRectF dest = R;
  // An image shown within one device pixel of its own width is moved to whole pixels, so linear
  // filtering does not blur it.
  if (std::fabs(double(image.Width) - (double(R.Right) - R.Left) * s) <= 1)
    dest = {SnapSize(R.Left), SnapSize(R.Top), SnapSize(R.Right), SnapSize(R.Bottom)};
  if (!image.D2DBitmap) return;
  SetSmoothingMode(false);
  FContext->DrawBitmap(*image.D2DBitmap, GfxRect(dest), Opacity, gfx::gbiLinear);
}

void THtCanvasDX::FillTiledImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                                 const TPointF& Origin, Boolean RepeatX, Boolean RepeatY, Single Opacity,
                                 Single Radius) {
  if (!Image || !Image->HasData()) return;
  if (Image->HasMeta) {
    SaveState();
    // The clip pushed here must be popped even when the base drawing raises, or it would stay on
    // later drawing.
    try {
      IntersectClip(R);
      THtCanvas::FillTiledImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
    } catch (...) {
      RestoreState();
      throw;
    }
    RestoreState();
    return;
  }
  if (!FContext || !Is<THtImageDX>(Image)) return;
  THtImageDX& image = *static_cast<THtImageDX*>(Image);
  PrepareImageBitmap(image, image.Width, image.Height);
  if (!image.D2DBitmap) return;
  TRectF fill = R;
  gfx::TGfxRtBrush b;
  b.Kind = gfx::grbBitmap;
  b.Bitmap = image.D2DBitmap;
  b.ExtendX = RepeatX ? gfx::gexWrap : gfx::gexMirror;
  b.ExtendY = RepeatY ? gfx::gexWrap : gfx::gexMirror;
  // Without repetition the fill is cut to one tile: for R from 0 to 200 and a tile width of 50,
  // only 0 to 50 is painted.
  if (!RepeatX) fill.Right = std::min(fill.Right, R.Left + TileWidth);
  if (!RepeatY) fill.Bottom = std::min(fill.Bottom, R.Top + TileHeight);
  b.Interpolation = gfx::gbiLinear;
  b.Opacity = Opacity;
  // Origin is the point within the tile that falls on the corner of R: with R.Left at 100 and
  // Origin.X at 30, the tile starts at 70.
  b.Transform = gfx::TGfxMatrix::Translation(R.Left - Origin.X, R.Top - Origin.Y);
  FContext->FillRectangle(GfxRect(fill), b);
}

void THtCanvasDX::DrawBitmap(THtBitmap*, const TRectF&, const TRect&, Single) {}

void THtCanvasDX::CachedDraw(TObject*, const TRect&, Single, Single, Cardinal, Single) {}

Boolean THtCanvasDX::Print(TObject*, const String&) {
  throw Exception(String(u"Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents"));
}

}  // namespace ht

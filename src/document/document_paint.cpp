// The document paints itself: Draw from the host, the main pass on the surface (the cached replay, the back buffer,
// the update rectangles of positioned layers after a scroll, the scene around the tree's own paint), the paged extras
// (footnotes, running headers and footers), the resize hint, the touch markers, the raw paint into another surface,
// and the two queries that read what the last paint left: the elements under a point and the recorded text under a
// point of a page.
//
// A pass never runs nested: Painting is set for its length (cleared also when it raises), and a repaint asked for
// meanwhile only sets NeedRepaint. Once the scene has begun, a raising step still ends it, and the state stack of the
// surface is balanced by the paint walk's own guards.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "base/graphics_routines.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "canvas/images.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "canvas/recording/meta_canvas.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/paint_walk.h"
#include "layout/text_element.h"
#include "platform/rtl/component.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"

namespace ht {

namespace {

// A Boolean held at a value for the length of a scope and given its old value back afterwards.
class TFlagScope {
 public:
  TFlagScope(Boolean& AFlag, Boolean AValue) : FFlag(AFlag), FOld(AFlag) { FFlag = AValue; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  Boolean& FFlag;
  Boolean FOld;
};

// Ends a begun scene when the pass leaves early through an exception.
class TSceneScope {
 public:
  explicit TSceneScope(THtCanvas& ASurface) : FSurface(ASurface) {}
  ~TSceneScope() {
    if (FOpen) FSurface.EndScene();
  }
  void End() {
    FOpen = false;
    FSurface.EndScene();
  }
  TSceneScope(const TSceneScope&) = delete;
  TSceneScope& operator=(const TSceneScope&) = delete;

 private:
  THtCanvas& FSurface;
  Boolean FOpen = true;
};

// Whole pixels of a device length, saturating: the clip rectangle comes from the host and may be anything.
Integer DevicePixels(Integer Length, Single ScreenScale) {
  return RoundPx(static_cast<double>(Length) * static_cast<double>(ScreenScale));
}

// The smallest rectangle of whole pixels that covers R.
TRect CoveringPixels(const TRectF& R) {
  return TRect{ClampPx(static_cast<Int64>(std::floor(static_cast<double>(R.Left)))),
               ClampPx(static_cast<Int64>(std::floor(static_cast<double>(R.Top)))), CeilPx(R.Right), CeilPx(R.Bottom)};
}

// The overlap of [a, b] and [c, d]; 0 when they do not overlap.
Single Overlap(Single a, Single b, Single c, Single d) { return std::max(0.0f, std::min(b, d) - std::max(a, c)); }

Single VerticalOverlap(const TRectF& A, const TRectF& B) { return Overlap(A.Top, A.Bottom, B.Top, B.Bottom); }

Boolean DesignTime(TObject* Control) {
  auto* c = dynamic_cast<TComponent*>(Control);
  return c && c->ComponentState().Contains(csDesigning);
}

// The highlight colour of the system colour table as ARGB without alpha.
Cardinal HighlightRGB() { return SwapRedBlue(GetSysColor(COLOR_HIGHLIGHT)) & 0x00FFFFFFu; }

}  // namespace

// ---- Draw ---------------------------------------------------------------------------------------------------------

void THtDocument::Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, Single ADocOffsetX,
                       Single ADocOffsetY, uintptr_t AWindowHandle) {
  // 1. A request while a paint runs only asks for another.
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  // 2. Before Painting is set: the style pass does nothing while a paint runs.
  if (Changed && Styles) (void)CalcStyle(Styles.get());
  // 3. Mark the paint.
  TFlagScope painting(Painting, true);
  // 4. Paged output draws straight onto its pages.
  if (Surface && Surface->Paged()) DoubleBuffered = false;
  // 5. The host's target, viewport, offsets and clip make the scene.
  Scene.Canvas = Canvas;
  Scene.ViewPort = AViewPort;
  FDocOffsetX = Scene.OffsetX = ADocOffsetX;
  FDocOffsetY = Scene.OffsetY = ADocOffsetY;
  Scene.ClipRect = AClipRect;
  Scene.Window = AWindowHandle;
  Scene.Scale = Surface ? Surface->ScaleFactor() : 1;
  if (FCanvasClass->GetFlags().Contains(hcfFullRepaint) && !Paged) Scene.ClipRect = Scene.ViewPort;
  // 6. The viewport at 96 dpi, and the client width from it.
  FViewPortF = ViewPortAt96(AViewPort.Left, AViewPort.Top, AViewPort.Right - AViewPort.Left,
                            AViewPort.Bottom - AViewPort.Top);
  ClientWidth = RoundPx(FViewPortF.Right - FViewPortF.Left);
  // 7. Lay out again when asked.
  if (NeedRecalc) Recalc();
  // 8. The designer shows nothing for a frame that fails instead of losing the form.
  try {
    PaintDocument();
  } catch (...) {
    if (!DesignTime(Control)) throw;
  }
}

void THtDocument::Draw(TObject* Canvas, const TRect& DrawRect) {
  const TRect clip{std::max(0, DrawRect.Left), std::max(0, DrawRect.Top), DrawRect.Right, DrawRect.Bottom};
  Draw(Canvas, DrawRect, clip, 0, 0, 0);
}

void THtDocument::PaintLastScene() {
  TFlagScope painting(Painting, true);
  PaintDocument();
}

// ---- The main pass ------------------------------------------------------------------------------------------------

void THtDocument::PaintDocument() {
  // 1. The document's Scene keeps the host's values; the pass works on a copy.
  ++PaintCount;
  THtCanvasScene scene = Scene;
  Flags.Exclude(efHasAnimatedImages);
  if (OnBeforePaint) OnBeforePaint(this);
  // 2. Nothing to paint on without a target (unless paged) or a surface.
  if (!Scene.Canvas && !Paged) return;
  THtCanvas* surface = Surface.get();
  if (!surface) return;
  const Cardinal rootBackground = FStyle ? FStyle->BackgroundColor() : 0;
  // 3. A surface whose cached scene still fits replays it.
  const Boolean cached = !Paged && surface->Cached();
  if (cached && fCacheReady && (FWholeDocumentCached || RoundPx(FDocOffsetY) == FCachedOffset.Y)) {
    FCachedOffset = TPoint{RoundPx(FDocOffsetX), RoundPx(FDocOffsetY)};
    surface->CachedDraw(Scene.Canvas, Scene.ViewPort, FDocOffsetX, FDocOffsetY, rootBackground, ViewportScale());
    NeedRepaint = false;
    return;
  }
  // 4. An empty clip paints nothing and leaves the request standing.
  if (!FRootFlow) FRootFlow = std::make_unique<TFlow>(this);
  TRect target = scene.ClipRect;
  const Integer deviceWidth = DevicePixels(target.Right - target.Left, surface->ScreenScale());
  const Integer deviceHeight = DevicePixels(target.Bottom - target.Top, surface->ScreenScale());
  if (deviceWidth <= 0 || deviceHeight <= 0) return;
  // 5. The request is taken; the pass collects its selection pieces afresh.
  NeedRepaint = false;
  FSelectionRects.clear();
  // 6. The back buffer is made once and only resized when the device size changes.
  const Boolean buffered = DoubleBuffered && !Paged;
  // The buffer lives as long as painting is double-buffered.
  if (!DoubleBuffered) B.reset();
  if (buffered) {
    if (!B)
      B = FCanvasClass->BitmapClass()->Create(deviceWidth, deviceHeight, true);
    else if (B->Width() != deviceWidth || B->Height() != deviceHeight)
      B->SetSize(deviceWidth, deviceHeight);
    if (FTransparent) B->FillRect(TRect{0, 0, deviceWidth, deviceHeight}, 0);
    scene.Canvas = B->GetCanvas();
    scene.Bitmap = B.get();
  }
  // 7. Note what each element needs before it paints.
  if (!Paged) BeforePaint();
  // 8. The surface's scale.
  const Single S = surface->ScaleFactor();
  // 9. Rendering into the surface's cache: the document at offset 0 and scale 1. The offsets the host gave and the
  // surface's scale come back when the pass ends, also when it raises, so that hit testing keeps answering for the
  // view.
  struct TOffsetsBack {
    THtDocument& D;
    THtCanvas& Surface;
    Boolean Active;
    Single X, Y, Scale;
    ~TOffsetsBack() {
      if (!Active) return;
      D.FDocOffsetX = X, D.FDocOffsetY = Y;
      Surface.Scene.Scale = Scale;
    }
  } offsetsBack{*this, *surface, cached, FDocOffsetX, FDocOffsetY, S};
  if (cached) {
    scene.Scale = 1;
    const Integer offsetY = RoundPx(FDocOffsetY);
    const double height = CalcHeight();
    if (offsetY != FCachedOffset.Y) {
      FCachedOffset = TPoint{RoundPx(FDocOffsetX), offsetY};
      target = TRect{0, 0, RoundPx(static_cast<double>(DocumentWidth) * S), RoundPx(height * S)};
      FWholeDocumentCached = true;
    } else {
      // The width and the height are not scaled here; no back-end reaches this branch.
      FWholeDocumentCached = false;
      const double top = -static_cast<double>(FDocOffsetY) * S;
      target = TRect{0, RoundPx(top), DocumentWidth, RoundPx(top + height)};
    }
    FDocOffsetX = 0;
    FDocOffsetY = 0;
    scene.ClipRect = target;
  } else if (buffered) {
    // The bitmap's origin is the clip rectangle's corner.
    const Integer dx = target.Left, dy = target.Top;
    scene.ViewPort = TRect{scene.ViewPort.Left - dx, scene.ViewPort.Top - dy, scene.ViewPort.Right - dx,
                           scene.ViewPort.Bottom - dy};
    scene.ClipRect = TRect{scene.ClipRect.Left - dx, scene.ClipRect.Top - dy, scene.ClipRect.Right - dx,
                           scene.ClipRect.Bottom - dy};
  }
  // 10. The scene takes the document's offsets.
  scene.OffsetX = FDocOffsetX;
  scene.OffsetY = FDocOffsetY;
  scene.EditorMode = EditorMode;
  // 11. After a host scroll the positioned layers moved with respect to the scrolled picture: their old and new
  // places are repainted with the uncovered strips.
  if (scene.ScrollX != 0 || scene.ScrollY != 0) {
    const Single sw = cached ? 1.0f : S;
    const TRect& vp = scene.ViewPort;
    const Single ox = static_cast<Single>(RoundPx(FDocOffsetX)), oy = static_cast<Single>(RoundPx(FDocOffsetY));
    THtMatrixData fixedM, scrolledM;
    fixedM.Init(sw, 0, 0, sw, static_cast<Single>(vp.Left), static_cast<Single>(vp.Top));
    fixedM.UpdateFlags();
    scrolledM.Init(sw, 0, 0, sw, (ox + static_cast<Single>(vp.Left)) * sw, (oy + static_cast<Single>(vp.Top)) * sw);
    scrolledM.UpdateFlags();
    for (const THtFixedRect& f : Passes().FixedRects) {
      const TRect r = CoveringPixels((f.Fixed ? fixedM : scrolledM).TransformRect(f.R));
      if (f.Fixed || RectsIntersect(r, vp)) scene.AddUpdateRect(r);
    }
  }
  // 12. Begin the scene (the host may look at it first).
  if (BeforeBeginScene) BeforeBeginScene(this, scene);
  surface->BeginScene(scene);
  {
    TSceneScope sceneScope(*surface);
    // 13. An opaque document without a root background starts from its default colour.
    if (!FTransparent && !Paged && !(FStyle && FStyle->BackgroundPresent())) surface->Clear(DefaultBackgroundColor);
    // 14. Pages get their footnotes and running headers and footers.
    if (Paged) {
      PaintFootNotes();
      PaintRunningElements();
      FFootNoteHeight = 0;
    }
    // 15. What the root's own paint raises ends it alone, as for every box below it.
    PaintContained([&] { TElement::Draw(FRootFlow.get(), THtDrawInfo{}); });
    // 16. The hint of a resize in progress.
    if (!Paged && SizingElement &&
        (SizingElement->Flags.Contains(efHSizeTracking) || SizingElement->Flags.Contains(efVSizeTracking)))
      PaintResizeHint();
    // 17. The blended selection outline and the touch markers.
    if (BlendedSelection) PaintBlendedSelection();
    PaintTouchMarkers();
    // 18. End the scene (the host may look at it last).
    surface->BeforeEndScene();
    if (BeforeEndScene) BeforeEndScene(this, surface->Scene);
    sceneScope.End();
  }
  fCacheReady = true;
  // 19. Put the back buffer or the cached picture on the target.
  if (buffered) {
    B->DrawOnCanvas(Scene.Canvas, RectToRectF(target), 255, FTransparent);
  } else if (cached) {
    surface->Scene.Scale = S;
    FDocOffsetX = offsetsBack.X;
    FDocOffsetY = offsetsBack.Y;
    surface->CachedDraw(Scene.Canvas, Scene.ViewPort, FDocOffsetX, FDocOffsetY, rootBackground, S);
  }
  // 20. The animation thread advances the animated images this pass met, and drops the document once there are
  // none (nor animations): its mirror of the flag follows every pass.
  const Boolean animated = Flags.Contains(efHasAnimatedImages);
  {
    TCriticalSectionGuard guard(AnimationLock());
    HasAnimatedImages = animated;
  }
  if (animated && !SubscribedtoAnimation) SubscribetoAnimation();
}

// ---- Raw paint ----------------------------------------------------------------------------------------------------

void THtDocument::RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene) {
  if (!ASurface) return;
  // 1. The foreign surface stands in for the own one, which comes back also when painting raises.
  struct TSurfaceBack {
    THtDocument& D;
    std::unique_ptr<THtCanvas> Own;
    THtCanvasScene OwnScene;
    ~TSurfaceBack() {
      (void)D.Surface.release();
      D.Surface = std::move(Own);
      D.Scene = std::move(OwnScene);
    }
  } back{*this, std::move(Surface), Scene};
  Surface.reset(ASurface);
  Scene = AScene;
  ++PaintCount;
  Flags.Exclude(efHasAnimatedImages);
  if (OnBeforePaint) OnBeforePaint(this);
  NeedRepaint = false;
  if (!FRootFlow) FRootFlow = std::make_unique<TFlow>(this);
  // 2. A clip smaller than a device pixel paints nothing.
  const TRect& clip = AScene.ClipRect;
  if (DevicePixels(clip.Right - clip.Left, ASurface->ScreenScale()) < 1 ||
      DevicePixels(clip.Bottom - clip.Top, ASurface->ScreenScale()) < 1)
    return;
  // 3. Note what each element needs before it paints.
  FSelectionRects.clear();
  BeforePaint();
  // 4. An opaque document without a root background starts from its default colour.
  if (!DoubleBuffered && !FTransparent && !Paged && !(FStyle && FStyle->BackgroundPresent()))
    ASurface->Clear(DefaultBackgroundColor);
  // 5. Paint on the other surface, which gets its clip and state back afterwards.
  struct TStateBack {
    THtCanvas& C;
    TRect Clip;
    ~TStateBack() {
      C.Scene.ClipRect = Clip;
      C.RestoreState();
    }
  };
  ASurface->SaveState();
  TStateBack state{*ASurface, ASurface->Scene.ClipRect};
  THtMatrixData m = ASurface->InitialMatrix;
  m.Translate(static_cast<Single>(AScene.ViewPort.Left), static_cast<Single>(AScene.ViewPort.Top));
  ASurface->MatrixTransform(m, false);
  ASurface->Scene.ClipRect = clip;
  THtMatrixData inverse = m;
  inverse.Inverse();
  ASurface->IntersectClip(inverse.TransformRect(RectToRectF(clip)));
  PaintContained([&] { TElement::Draw(FRootFlow.get(), THtDrawInfo{}); });
}

// ---- Paged extras -------------------------------------------------------------------------------------------------

namespace {

// Lays a footnote or running element out on its own at the origin, keeping its size. Its block stays where the
// content's flow has it: handed to a flow, the block would move to that flow's end, and a page whose print range
// starts at it (a heading before the first line) would print nothing, while a note's block would print again at the
// end of the document.
void LayOutAtOrigin(TElement* E) {
  E->SetFlag(efCompletelyDrawn, false, false, true);
  E->OuterRect = TRectF{0, 0, E->CalcWidth(), E->CalcHeight()};
  E->CalcBlockBoxes(nullptr);
  E->BeforeCalcLayout();
  (void)E->CalcLayout();
  E->PositionOutOfFlow();
}

}  // namespace

void THtDocument::PaintFootNotes() {
  if (FFootNotes.empty()) return;
  Single total = 0;
  for (TElement* note : FFootNotes) {
    LayOutAtOrigin(note);
    Changed = false;
    NeedRecalc = false;
    total += static_cast<Single>(RoundPx(note->CalcHeight()));
  }
  // The running footer painted next goes that much lower, below the notes.
  FFootNoteHeight = total;
  Single y = 0;
  for (TElement* note : FFootNotes) {
    const Single w = note->CalcWidth(), h = note->CalcHeight();
    const Single x = static_cast<Single>(PageMargins.Left);
    note->OuterRect = TRectF{x, y, x + w, y + h};
    note->Draw(SelfFlow.get(), THtDrawInfo{});
    y += static_cast<Single>(RoundPx(h));
  }
  FFootNotes.clear();
}

void THtDocument::PaintRunningElements() {
  if (FRunningElements.empty()) return;
  // Laying the running elements out is no content of the page.
  TFlagScope inLayout(FInLayout, true);
  TFlagScope pageContent(PageHasContent, PageHasContent);
  // The later registration wins: one "footer" per page, and one "heading" unless another running element came
  // before it in this walk.
  Boolean footerPainted = false, headingBlocked = false;
  const std::vector<TElement*> running = FRunningElements;
  for (auto it = running.rbegin(); it != running.rend(); ++it) {
    TElement* e = *it;
    if (!e->IsOnPage(0)) continue;
    const String block = e->BaseStyle() ? e->BaseStyle()->RunningBlock() : String();
    const Boolean footer = block == u"footer";
    if ((footer && footerPainted) || (block == u"heading" && headingBlocked)) continue;
    PaintRunningElement(e);
    if (footer)
      footerPainted = true;
    else
      headingBlocked = true;
  }
}

void THtDocument::PaintRunningElement(TElement* E) {
  if (!E) return;
  E->SetStyleCalculated(false);
  (void)E->CalcStyle(Styles.get());
  LayOutAtOrigin(E);
  Changed = false;
  NeedRecalc = false;
  E->Draw(SelfFlow.get(), THtDrawInfo{});
  E->SetFlag(efCompletelyDrawn, true, false, true);
}

// ---- Resize hint --------------------------------------------------------------------------------------------------

void THtDocument::PaintResizeHint() {
  TElement* e = SizingElement;
  if (!e || !Surface) return;
  // 1. A host that shows the hint itself gets the element.
  if (OnShowResizeHint) {
    OnShowResizeHint(e);
    return;
  }
  // 2. The hint's box by the edge being dragged, within the page.
  const Boolean vertical = e->Flags.Contains(efVSizeTracking);
  const TRectF border = e->BorderRect();
  Single x = vertical ? border.Left + 5 : border.Right;
  Single y = (vertical ? border.Bottom : border.Top) - 20;
  x += e->SurfaceLeft();
  y += e->SurfaceTop();
  y = std::max(0.0f, y);
  const TRectF box{x - 5, y - 5, x + 70, y + 18};
  // 3. The text: a cell's width as a share of its table when declared so, else the user size in pixels.
  const Single width = border.Right - border.Left, height = border.Bottom - border.Top;
  String text;
  if (e->TableRole() == trCell) {
    TElement* table = e->CellTable();
    TBaseElementStyle* s = e->BaseStyle();
    const Single tableWidth = table ? table->BorderRect().Right - table->BorderRect().Left : 0;
    if (s && s->Width().MUnit() == muPercent && tableWidth > 0)
      text = FormatFloatDot(u"0.#", static_cast<double>(width) * 100 / tableWidth) + u"%";
    else
      text = IntToStr(RoundPx(width)) + u" px";
  } else if (!vertical) {
    const Integer user = e->UserWidth();
    text = IntToStr(user != 0 ? user : RoundPx(width)) + u" px";
  } else {
    const Integer user = e->UserHeight();
    text = IntToStr(user != 0 ? user : RoundPx(height)) + u" px";
  }
  // 4. Draw the rounded box and the text.
  THtCanvas& surface = *Surface;
  surface.SetSmoothingMode(true);
  surface.FillRoundRect(surface.GetBrush(0xE0EEEEEEu), box, 10, 10);
  if (!FontCollection) return;
  THtFont* font = FontCollection->GetFont(u"Arial", 13, THtFontStyles());
  font->SetScale(surface.ScaleFactor());
  THtTextStyle style;
  style.Color = 0xFF4040F0u;
  const Integer length = static_cast<Integer>(text.size());
  const Single textWidth = FCanvasClass->MeasureString(text, font, style, surface.ScaleFactor(), 1, length);
  const Single left = box.Left + (box.Right - box.Left - textWidth) / 2;
  surface.DrawString(text, TRectF{left, y, left + textWidth, y + 18}, font, style, 1, length);
}

// ---- Touch markers ------------------------------------------------------------------------------------------------

void THtDocument::PaintTouchMarkers() {
  if (!TouchEnabled || !Selection || Selection->Empty()) return;
  const auto marker = [this](TElement* E, Integer Pos, Boolean Left) {
    auto* text = dynamic_cast<TTextElement*>(E);
    if (!text) return;
    // The caret point is a document point; the marker is drawn in the element's surface coordinates.
    const TPointF p = text->CharPoint(Pos, false);
    const Single x = p.X - text->RealLeft() + text->SurfaceLeft();
    const Single y = p.Y - text->RealTop() + text->SurfaceTop();
    Single h = text->Font ? text->Font->Height() : 0;
    if (h <= 0 && text->BaseStyle()) h = text->BaseStyle()->FontSize().ToPixels();
    const Boolean magnified = TouchMarkerTracking == (Left ? tmLeft : tmRight);
    text->DrawTouchMarker(TRectF{x, y, x + 10, y + h}, Left, magnified, THtDrawInfo{});
  };
  marker(Selection->RealStartElement(), Selection->RealStartPos(), true);
  marker(Selection->RealEndElement(), Selection->RealEndPos(), false);
}

// ---- Blended selection ----------------------------------------------------------------------------------------------

void THtDocument::AddSelectionRect(const TRectF& R) {
  if (!BlendedSelection) return;
  std::vector<TRectF>& rects = FSelectionRects;
  if (rects.empty()) {
    rects.push_back(R);
    return;
  }
  const TRectF& last = rects.back();
  // Further along the same line.
  if (R.Left >= last.Right && VerticalOverlap(R, last) > 0) {
    rects.push_back(R);
    return;
  }
  // Just before the last piece on its line (right-to-left text paints backwards).
  if (last.Left >= R.Right && VerticalOverlap(R, last) > 0) {
    rects.insert(rects.end() - 1, R);
    return;
  }
  // A higher line: in front of the trailing run of pieces that lie lower.
  auto at = rects.end();
  while (at != rects.begin() && (at - 1)->Top > R.Top) --at;
  rects.insert(at, R);
}

namespace {

// Pieces that follow one another on one line become one rectangle: each takes the following pieces that start no
// further left and share more than half the taller one's height with it.
void MergeSelectionRects(std::vector<TRectF>& Rects) {
  for (size_t i = 0; i < Rects.size(); ++i) {
    TRectF& a = Rects[i];
    size_t j = i + 1;
    while (j < Rects.size()) {
      const TRectF& b = Rects[j];
      const Single half = std::max(a.Bottom - a.Top, b.Bottom - b.Top) / 2;
      if (!(b.Left >= a.Left && VerticalOverlap(a, b) > half)) break;
      a = TRectF{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
      ++j;
    }
    Rects.erase(Rects.begin() + static_cast<std::ptrdiff_t>(i + 1), Rects.begin() + static_cast<std::ptrdiff_t>(j));
  }
}

// One outline around the rectangles in reading order: down the right edges, stepping where the right edge changes,
// along the last bottom, and up the left edges with the matching steps. A step lies at the line the two rectangles
// share; where they overlap, at the edge of the one that reaches further out, and a gap between lines is closed
// at the upper rectangle's sides. The figure never doubles back on itself.
void BuildSelectionOutline(const std::vector<TRectF>& R, THtPath& Path) {
  const size_t n = R.size();
  Path.MoveTo(R[0].Left, R[0].Top);
  Path.LineTo(R[0].Right, R[0].Top);
  for (size_t i = 1; i < n; ++i) {
    const TRectF& upper = R[i - 1];
    const TRectF& lower = R[i];
    if (lower.Right == upper.Right) continue;
    const Single y = lower.Right > upper.Right ? lower.Top : std::max(upper.Bottom, lower.Top);
    Path.LineTo(upper.Right, y);
    Path.LineTo(lower.Right, y);
  }
  Path.LineTo(R[n - 1].Right, R[n - 1].Bottom);
  Path.LineTo(R[n - 1].Left, R[n - 1].Bottom);
  for (size_t i = n - 1; i-- > 0;) {
    const TRectF& upper = R[i];
    const TRectF& lower = R[i + 1];
    if (upper.Left == lower.Left) continue;
    const Single y = upper.Left < lower.Left ? std::max(upper.Bottom, lower.Top) : lower.Top;
    Path.LineTo(lower.Left, y);
    Path.LineTo(upper.Left, y);
  }
  Path.LineTo(R[0].Left, R[0].Top);
  Path.CloseFigure();
}

}  // namespace

void THtDocument::PaintBlendedSelection() {
  if (FSelectionRects.empty() || !Surface) return;
  // 1. Merge the selected pieces per line.
  MergeSelectionRects(FSelectionRects);
  // 2. One outline around them.
  std::unique_ptr<THtPath> path = FCanvasClass->PathClass()->Create(false);
  path->SetFillModeWinding(true);
  BuildSelectionOutline(FSelectionRects, *path);
  // 3. Fill it with the highlight colour faintly and draw its edge.
  const Cardinal rgb = HighlightRGB();
  THtCanvas& surface = *Surface;
  surface.SetSmoothingMode(false);
  surface.FillPath(surface.GetBrush(0x40000000u | rgb), path.get());
  surface.DrawPath(surface.GetPen(0xFF000000u | rgb, 1), path.get());
}

// ---- Queries ------------------------------------------------------------------------------------------------------

IHtNodeListPtr THtDocument::ElementsFromPoint(Single x, Single y) {
  IHtNodeListPtr list = THtNodeList::NewRefCounted(false);
  const TPointF p = ViewporttoDocument(TPointF{x, y});
  const Single px = static_cast<Single>(RoundPx(p.X)), py = static_cast<Single>(RoundPx(p.Y));
  // Each pass collects its layer and every layer above it: an element is listed where it first appears, in the
  // pass of its own layer, so the list stays topmost first and names every element once.
  std::unordered_set<TElement*> listed;
  std::vector<TElement*> found;
  const std::vector<Integer> layers = FZIndexes;
  for (auto z = layers.rbegin(); z != layers.rend(); ++z) {
    found.clear();
    CollectElementsAtPoint(px, py, *z, false, found, THtDrawInfo{});
    for (TElement* e : found)
      if (listed.insert(e).second) list->AddNode(e);
  }
  return list;
}

THtMetaTextRec* THtDocument::GetMetaTextRecAt(Integer Page, Single X, Single Y) {
  auto* meta = dynamic_cast<THtMetaCanvas*>(Surface.get());
  if (!meta || Page < 0 || Page >= meta->PageCount()) return nullptr;
  auto* page = dynamic_cast<THtPageMeta*>(meta->GetPage(Page));
  if (!page || !page->Meta) return nullptr;
  const THtMetaList& recs = *page->Meta;
  THtCustomMatrixStack stack(true);
  for (Integer i = 0; i < recs.Count(); ++i) {
    THtMetaCanvasRec* rec = recs.GetRec(i);
    if (auto* m = dynamic_cast<THtMetaMatrixRec*>(rec)) {
      stack.Multiply(m->M);
    } else if (auto* s = dynamic_cast<THtMetaStateRec*>(rec)) {
      // A page read from a stream may restore more often than it saved: an unmatched restore changes nothing.
      if (s->Save)
        stack.SaveState();
      else if (stack.Count() > 0)
        stack.RestoreState();
    } else if (auto* t = dynamic_cast<THtMetaTextRec*>(rec)) {
      const TRectF r = stack.CurrentMatrix->TransformRect(t->R);
      if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return t;
    }
  }
  return nullptr;
}

}  // namespace ht

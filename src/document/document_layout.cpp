// The document's layout pass: the viewport at 96 dpi, styles when due, the root flow, then, under the layout lock,
// the document's rectangle, the box step over the tree and the steps after it (document_layout_pass.cpp), and the
// document's size rules. After the lock: the size-change event and the script adapter's load event.
#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

// Calculating and FInLayout for the duration of a pass, cleared also when a step raises.
class TLayoutPassMark {
 public:
  explicit TLayoutPassMark(THtDocument& D) : FDocument(D) {
    D.Calculating = true;
    D.FInLayout = true;
  }
  ~TLayoutPassMark() {
    FDocument.Calculating = false;
    FDocument.FInLayout = false;
  }
  TLayoutPassMark(const TLayoutPassMark&) = delete;
  TLayoutPassMark& operator=(const TLayoutPassMark&) = delete;

 private:
  THtDocument& FDocument;
};

// A length of a style in pixels when the style sets one; percentages of the viewport's side. False when unset.
Boolean StyleLength(TMeasure M, Integer ViewportSide, Single& Px) {
  if (M.GetAuto()) return false;
  if (M.MUnit() == muPercent)
    Px = static_cast<Single>(ViewportSide) * M.Value() / 100;
  else
    Px = M.ToPixels();
  return std::isfinite(Px);
}

}  // namespace

void THtDocument::CalcSize(Integer AWidth, Integer AHeight) { CalcSize(TRect{0, 0, AWidth, AHeight}); }

void THtDocument::CalcSize(const TRect& AViewPort) {
  Scene.ViewPort = AViewPort;
  CalcSizeSteps(AViewPort.Right - AViewPort.Left, AViewPort.Bottom - AViewPort.Top, true);
}

void THtDocument::CalcSizeToBoxStep(Integer AWidth, Integer AHeight) {
  Scene.ViewPort = TRect{0, 0, AWidth, AHeight};
  CalcSizeSteps(AWidth, AHeight, false);
}

void THtDocument::Recalc() {
  CalcSize(Scene.ViewPort);
  ResetCache();
}

void THtDocument::CalcSizeSteps(Integer AWidth, Integer AHeight, Boolean WholePass) {
  // 1. Nothing while a pass runs.
  if (Calculating) return;
  const Single oldWidth = ContentWidth, oldHeight = ContentHeight;
  {
    TLayoutPassMark mark(*this);
    PrepareSizing(AWidth, AHeight);
    // 7. The root flow starts again, with no content size.
    ResetRootFlow();
    ContentWidth = 0;
    ContentHeight = 0;
    // 8. Held for the box and layout steps only.
    {
      TCriticalSectionGuard lock(FLayoutLock);
      // The styles are final from here on: what the steps read again and again is read once per style.
      TStyleReadScope styleReads;
      SetRectFromClientSize();
      CalcRects();
      Container = this;
      RunBoxStep();
      if (!WholePass) return;
      RunLayoutSteps();
      ApplyBodySize();
    }
    // 9. The document's own boxes count in its content height; the size stays finite.
    ContentHeight += InnerDeltaY() + OuterDeltaY();
    // Outside CSS can make a box of any size (a zoom of 1e30 on an inline block); the document's own extent stays a
    // finite number within the size limit, as scroll bars and paging count with it.
    ContentWidth = FiniteLength(ContentWidth);
    ContentHeight = FiniteLength(ContentHeight);
    ResetCache();
  }
  // 10. The host hears of a change of the content size by more than a pixel.
  if ((std::fabs(ContentHeight - oldHeight) > 1 || std::fabs(ContentWidth - oldWidth) > 1) && !Painting &&
      OnSizeChanged)
    OnSizeChanged(this);
  FireLoadEventOnce();
}

void THtDocument::PrepareSizing(Integer AWidth, Integer AHeight) {
  // The "needs recalculation" element flag is not set on every element here: nothing reads it, and a walk over the
  // whole tree on every pass made appending one balloon to a long chat cost in proportion to the chat.
  // 2-3. Media queries and viewport units of the style pass see the new client size.
  SetClientSize(AWidth, AHeight);
  // 4. Style what changed, or everything when the inputs changed.
  RunStylePassWhenDue();
  // 5. The pass clears the requests and asks for a paint.
  NeedRecalc = false;
  FDisplayChanged = false;
  NeedRepaint = true;
  // 6. A paging surface takes its page bounds first.
  if (Surface && Surface->Paged()) GetPageBounds(coDefault, String(), 4.0f);
}

void THtDocument::FireLoadEventOnce() {
  // 11. Once per document, and only with an adapter the document already holds: a pass makes none.
  if (FScriptAdapter && !FLoadEventFired) {
    FLoadEventFired = true;
    FScriptAdapter->OnLoad(this);
  }
}

void THtDocument::SizeForPaging(const TRect& AViewPort) {
  if (Calculating) return;
  Scene.ViewPort = AViewPort;
  {
    TLayoutPassMark mark(*this);
    PrepareSizing(AViewPort.Right - AViewPort.Left, AViewPort.Bottom - AViewPort.Top);
    // The run's pages measure the content afresh.
    ContentWidth = 0;
    ContentHeight = 0;
  }
  FireLoadEventOnce();
}

void THtDocument::RunStylePassWhenDue() {
  // A media query that changed state, or a layout that depends on the viewport, restyles everything; a style change
  // only what changed. A tree never styled is styled whole.
  const Boolean mediaChanged =
      Styles && Styles->HasMediaQueries && Styles->TestMediaSets(Media, ClientWidth, DeviceWidth);
  if (mediaChanged || DependOnViewport || !StyleCalculated())
    RecalcStyles();
  else if (Changed && Styles)
    (void)CalcStyle(Styles.get());
}

void THtDocument::ResetRootFlow() {
  if (FRootFlow)
    FRootFlow->Reset();
  else
    FRootFlow = std::make_unique<TFlow>(this);
}

void THtDocument::SetClientSize(Integer AWidth, Integer AHeight) {
  FViewPortF = ViewPortAt96(Scene.ViewPort.Left, Scene.ViewPort.Top, AWidth, AHeight);
  ClientWidth = RoundPx(FViewPortF.Right - FViewPortF.Left);
  ClientHeight = RoundPx(FViewPortF.Bottom - FViewPortF.Top);
  InnerHeight = static_cast<Single>(ClientHeight);
  ScaledClientWidth = ClientWidth;
  ScaledClientHeight = ClientHeight;
}

TRectF THtDocument::ViewPortAt96(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) const {
  // A negative size from a host is an empty client area; a DPI that is no positive number counts as 96.
  const double dpi = FDPI > 0 ? FDPI : 96;
  const double left = ALeft, top = ATop;
  const double width = std::max(0, AWidth) * 96.0 / dpi, height = std::max(0, AHeight) * 96.0 / dpi;
  if (AdaptiveZoom)
    return TRectF{static_cast<Single>(left), static_cast<Single>(top), static_cast<Single>(left + width),
                  static_cast<Single>(top + height)};
  return TRectF{static_cast<Single>(left), static_cast<Single>(top), static_cast<Single>(left) + static_cast<Single>(width),
                static_cast<Single>(top) + static_cast<Single>(height)};
}

void THtDocument::SetRectFromClientSize() {
  // 8.1. Outside paged output a page is the client area.
  if (!Paged) {
    PageWidthPixels = static_cast<Single>(ClientWidth);
    PageHeightPixels = static_cast<Single>(ClientHeight);
  }
  // 8.2. The root's own width, when its style sets one, else the client width.
  Single w = static_cast<Single>(ClientWidth);
  if (FStyle) {
    Single px = 0;
    if (StyleLength(FStyle->Width(), ClientWidth, px)) w = px;
  }
  InnerWidth = w - OuterDeltaX() - InnerDeltaX();
  // 8.3. The root's box: the client area, or with adaptive zoom the device width at 96 dpi.
  if (AdaptiveZoom && Surface) {
    const double s = Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
    OuterRect = TRectF{0, 0, static_cast<Single>(std::ceil(w / s) * Surface->DPI() / 96),
                       static_cast<Single>(std::ceil(ClientHeight / s))};
  } else {
    OuterRect = TRectF{0, 0, w, static_cast<Single>(ClientHeight)};
  }
}

void THtDocument::RunBoxStep() { CalcBoxes(FRootFlow.get()); }

void THtDocument::ApplyBodySize() {
  const double s = AdaptiveZoom && Surface && Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1;
  // 8.5: the rounded size the layout steps left, scaled back for adaptive zoom.
  if (AdaptiveZoom && SelfFlow) DocumentHeight = RoundPx(DocumentHeight * s);
  // 8.6. The body's declared size against the content.
  TElementStyle* bodyStyle = BodyElement ? BodyElement->Style() : nullptr;
  Single bodyHeight = 0, bodyWidth = 0;
  const Boolean hasHeight = bodyStyle && StyleLength(bodyStyle->Height(), ClientHeight, bodyHeight);
  const Boolean hasWidth = bodyStyle && StyleLength(bodyStyle->Width(), ClientWidth, bodyWidth);
  if (ContentHeight > CalcHeight() && !hasHeight) {
    OuterRect.Bottom = OuterRect.Top + ContentHeight;
    DocumentHeight = RoundPx(CalcHeight());
  }
  if (hasHeight) OuterRect.Bottom = OuterRect.Top + static_cast<Single>(RoundPx(bodyHeight));
  if (hasWidth) OuterRect.Right = OuterRect.Left + static_cast<Single>(RoundPx(bodyWidth));
  // 8.7. Never shorter than the viewport.
  OuterRect = TRectF{0, 0, OuterRect.Right, std::max(OuterRect.Bottom, static_cast<Single>(ClientHeight / s))};
  CalcRects();
}

}  // namespace ht

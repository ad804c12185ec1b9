/*
 * Shows a hint through two layers: a plain rectangle that holds a size, a pixel picture and a
 * shape, and, when made on screen, a popup form that displays them. The hint sizes and paints the
 * rectangle, which passes its bounds and shape on to the popup; the popup in turn asks the hint
 * for a fresh picture whenever it paints. Off screen there is no popup, so showing, hiding and
 * invalidating do nothing and the pixels stay for the caller. ShowHint has to size the rectangle
 * before placing it, since the height decides the side of the point.
 */
#include "platform/ui/dialogs/hint_window.h"

#include <algorithm>

#include "base/graphics_routines.h"
#include "platform/ui/dialogs/popup_window.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"

namespace ht {

HT_DEFINE_CLASS(TBalloonHint)

// The on-screen window of a hint: paints by asking the hint for its picture.
class THintPopup : public THtPopupForm {
 public:
  explicit THintPopup(TCustomHintWindow& AOwner) : THtPopupForm(nullptr), FOwner(AOwner) {
    SetColor(clNone);
    EdgeResize = false;
  }

 protected:
  void Paint() override {
    TCustomHintWindow& w = FOwner;
    if (TBalloonHint* hint = w.HintParent()) hint->PaintHint(&w);
    // The pixels are empty when SetPicture was given buffers that did not fit its sizes; nothing
    // is drawn then.
    if (!Canvas().Handle() || w.FPixels.empty()) return;
    HtPaintPixels(Canvas().Handle(), w.FPixels.data(), w.FPictureWidth, w.FPictureHeight,
                  static_cast<std::ptrdiff_t>(w.FPictureWidth) * 4);
  }

 private:
  TCustomHintWindow& FOwner;
};

// ---- TCustomHintWindow ----------------------------------------------------------------------------------------

TCustomHintWindow::TCustomHintWindow(TBalloonHint* AHint, bool AOnScreen) : FHint(AHint) {
  if (AOnScreen) FPopup = new THintPopup(*this);
}

TCustomHintWindow::~TCustomHintWindow() { delete FPopup; }

void TCustomHintWindow::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  // The rectangle itself may be 0 wide or high, but the popup is kept at 1 x 1 or more.
  if (FPopup) FPopup->SetBounds(FLeft, FTop, std::max(FWidth, 1), std::max(FHeight, 1));
}

void TCustomHintWindow::SetPicture(Integer AWidth, Integer AHeight, std::vector<uint32_t> Pixels,
                                   std::vector<Byte> Shape) {
  // Each buffer needs one entry a pixel, so a 10 x 4 picture takes 40; only the shape may be empty
  // instead. A mismatch drops the whole picture, which keeps painting from reading past the data.
  const size_t n = static_cast<size_t>(std::max(AWidth, 0)) * static_cast<size_t>(std::max(AHeight, 0));
  if (Pixels.size() != n || (!Shape.empty() && Shape.size() != n)) {
    AWidth = AHeight = 0;
    Pixels.clear();
    Shape.clear();
  }
  // Compared before the members are overwritten, so that a repaint with the same size and mask
  // leaves the popup's shape alone.
  const bool shapeChanged = Shape != FShape || AWidth != FPictureWidth || AHeight != FPictureHeight;
  FPictureWidth = AWidth;
  FPictureHeight = AHeight;
  FPixels = std::move(Pixels);
  FShape = std::move(Shape);
  // The transparent colour of the classic hint window becomes the window's shape: what lies outside never shows.
  if (FPopup && shapeChanged) FPopup->SetShape(FPictureWidth, FPictureHeight, FShape);
}

void TCustomHintWindow::Show() {
  if (FPopup) FPopup->ShowNoActivate();
}

void TCustomHintWindow::Hide() {
  if (FPopup) FPopup->Hide();
}

bool TCustomHintWindow::Visible() const { return FPopup && FPopup->Visible(); }

void TCustomHintWindow::Invalidate() {
  if (FPopup) FPopup->Invalidate();
}

// ---- TBalloonHint ---------------------------------------------------------------------------------------------

TBalloonHint::TBalloonHint(TComponent* AOwner) : TComponent(AOwner) {}

TBalloonHint::~TBalloonHint() { FWindow.reset(); }

void TBalloonHint::ShowHint(const TPoint& P) {
  if (!FWindow) FWindow = std::make_unique<TCustomHintWindow>(this, true);
  TCustomHintWindow& w = *FWindow;
  w.PopAbove = false;
  SetHintSize(&w);
  const TRect monitor = MonitorFromPoint(P).BoundsRect;
  // With P.Y 1060, a height of 40 and a monitor bottom of 1080, 1100 passes the bottom, so the
  // window's top becomes 1020.
  w.PopAbove = P.Y + w.Height() > monitor.Bottom;
  // The stem's tip sits near the window's left edge, over the point.
  const Integer left = Style == bhsBalloon ? P.X - 10 : P.X;
  w.SetBounds(left, w.PopAbove ? P.Y - w.Height() : P.Y, w.Width(), w.Height());
  PaintHint(&w);
  w.Show();
  w.Invalidate();
}

void TBalloonHint::HideHint() {
  if (FWindow) FWindow->Hide();
}

bool TBalloonHint::ShowingHint() const { return FWindow && FWindow->Visible(); }

void TBalloonHint::SetHintSize(TCustomHintWindow* HintWindow) {
  // A fixed cell of 7 x 16 pixels a character: the stand-in's own hints are for tests and fallbacks only.
  const Integer chars = static_cast<Integer>(std::max(Title.size(), Description.size()));
  // An empty hint still gets one line. A 4-character title over a 13-character description gives
  // 13 * 7 + 12 = 103 by 2 * 16 + 8 = 40 pixels.
  const Integer lines = (Title.empty() ? 0 : 1) + (Description.empty() ? 0 : 1);
  HintWindow->SetBounds(HintWindow->Left(), HintWindow->Top(), chars * 7 + 12, std::max(lines, 1) * 16 + 8);
}

void TBalloonHint::PaintHint(TCustomHintWindow* HintWindow) {
  const Integer w = HintWindow->Width(), h = HintWindow->Height();
  const Integer bgr = ResolveSysColor(clInfoBk);
  // The system colour has red in its low byte and the picture has blue there, so the two swap and
  // full alpha is added: 0x00E1FFFF becomes 0xFFFFFFE1.
  const uint32_t fill = 0xFF000000u | (static_cast<uint32_t>(bgr & 0xFF) << 16) | (bgr & 0xFF00) |
                        (static_cast<uint32_t>(bgr >> 16) & 0xFF);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(std::max(h, 0)), fill);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u;
  HintWindow->SetPicture(w, h, std::move(pixels), {});
}

}  // namespace ht

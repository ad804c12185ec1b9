/*
 * Lays out a container's children in two ways: aligned ones take bands off the remaining area,
 * anchored ones keep the gaps recorded when they were added. SetReferenceSize has to come before
 * AddAnchored, which measures the right and bottom gaps against that size. TPanel owns one such
 * layout and reruns it from Resize, which SetPadding also calls.
 */
#include "platform/ui/controls/panel.h"

#include <algorithm>

#include "platform/ui/controls/form_control_internal.h"

namespace ht {

HT_DEFINE_CLASS(TPanel)

void TControlLayout::SetReferenceSize(Integer Width, Integer Height) {
  FWidth = Width;
  FHeight = Height;
}

void TControlLayout::AddAligned(TWinControl* Control, TAlign Align) { FAligned.push_back({Control, Align}); }

// In a reference width of 300, a control at 200 with width 80 gets a RightGap of 20. Relayout for
// width 400 then moves it to 300 if only akRight is set, or widens it to 180 if akLeft is set too.
void TControlLayout::AddAnchored(TWinControl* Control, TAnchors Anchors) {
  FAnchored.push_back({Control, Anchors, Control->Left(), Control->Top(), FWidth - Control->Left() - Control->Width(),
                       FHeight - Control->Top() - Control->Height(), Control->Width(), Control->Height()});
}

void TControlLayout::Relayout(Integer Width, Integer Height, const TPadding& Padding) const {
  // The space that aligned children share, shrinking as each takes its band.
  Integer left = Padding.Left, top = Padding.Top;
  // Padding larger than the area leaves an empty rectangle, not a negative one.
  Integer right = std::max(left, Width - Padding.Right), bottom = std::max(top, Height - Padding.Bottom);
  for (const TAligned& a : FAligned) {
    TWinControl* c = a.Control;
    switch (a.Align) {
      case alTop:
        c->SetBounds(left, top, right - left, c->Height());
        top = std::min(bottom, top + c->Height());
        break;
      case alBottom:
        c->SetBounds(left, std::max(top, bottom - c->Height()), right - left, c->Height());
        bottom = std::max(top, bottom - c->Height());
        break;
      case alLeft:
        c->SetBounds(left, top, c->Width(), bottom - top);
        left = std::min(right, left + c->Width());
        break;
      case alRight:
        c->SetBounds(std::max(left, right - c->Width()), top, c->Width(), bottom - top);
        right = std::max(left, right - c->Width());
        break;
      default:
        break;
    }
  }
  // alClient waits for this second pass, so it gets what the bands left, whatever the order of
  // adding.
  for (const TAligned& a : FAligned)
    if (a.Align == alClient) a.Control->SetBounds(left, top, right - left, bottom - top);
  // Works from the stored bounds, not the current ones, so repeated resizes do not accumulate.
  for (const TAnchored& a : FAnchored) {
    Integer x = a.Left, y = a.Top, w = a.Width, h = a.Height;
    // Anchored to both sides of an axis the control stretches; to the far side alone it moves.
    if (a.Anchors.Contains(akRight)) {
      if (a.Anchors.Contains(akLeft))
        w = std::max(0, Width - a.RightGap - x);
      else
        x = Width - a.RightGap - w;
    }
    if (a.Anchors.Contains(akBottom)) {
      if (a.Anchors.Contains(akTop))
        h = std::max(0, Height - a.BottomGap - y);
      else
        y = Height - a.BottomGap - h;
    }
    a.Control->SetBounds(x, y, w, h);
  }
}

// Its children lie in its window: without the clip its background would be painted over its neighbours.
TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { form_parts::ClipToBounds(*this); }

void TPanel::SetPadding(const TPadding& Value) {
  FPadding = Value;
  Resize();
}

void TPanel::Resize() {
  FLayout.Relayout(Width(), Height(), FPadding);
  TWinControl::Resize();
}

}  // namespace ht

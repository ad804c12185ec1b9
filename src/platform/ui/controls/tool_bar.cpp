#include "platform/ui/controls/tool_bar.h"

#include "platform/ui/controls/form_control_internal.h"
#include "platform/ui/image_list.h"

namespace ht {

HT_DEFINE_CLASS(TToolButton)
HT_DEFINE_CLASS(TToolBar)

TToolButton::TToolButton(TComponent* AOwner) : TPushButton(AOwner) { TabStop = false; }

void TToolButton::SetImageIndex(Integer Value) {
  FImageIndex = Value;
  ShowImage();
}

void TToolButton::SetToolBar(TToolBar* Bar) {
  FBar = Bar;
  SetParent(Bar);
  Bar->FButtons.push_back(this);
  Bar->ArrangeButtons();
  ShowImage();
}

void TToolButton::ShowImage() {
  if (FBar && FBar->Images()) SetPicture(FBar->Images()->GetPicture(FImageIndex));
}

// Its children lie in its window: without the clip its background would be painted over its neighbours.
TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) { form_parts::ClipToBounds(*this); }

void TToolBar::SetButtonHeight(Integer Value) {
  FButtonHeight = Value;
  ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* Value) {
  FImages = Value;
  for (TToolButton* b : FButtons) b->ShowImage();
}

void TToolBar::ArrangeButtons() {
  Integer x = 0;
  for (TToolButton* b : FButtons) {
    // Buttons as high as the bar allows, as wide as they are high (a picture each).
    b->SetBounds(x, 0, FButtonHeight, FButtonHeight);
    x += FButtonHeight;
  }
}

}  // namespace ht

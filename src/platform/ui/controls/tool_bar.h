// A tool bar: a strip that lines its buttons up from the left, each as high as ButtonHeight, its pictures taken
// from an image list by index.
#pragma once

#include "platform/ui/controls/push_button.h"

namespace ht {

class TCustomImageList;
class TToolBar;

// A button of a tool bar showing entry ImageIndex of the bar's image list.
class TToolButton : public TPushButton {
  HT_DECLARE_CLASS(TToolButton, TPushButton)
 public:
  explicit TToolButton(TComponent* AOwner = nullptr);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer Value);
  // Puts the button on Bar, after its other buttons.
  void SetToolBar(TToolBar* Bar);

 private:
  friend class TToolBar;
  void ShowImage();
  TToolBar* FBar = nullptr;
  Integer FImageIndex = -1;
};

class TToolBar : public TWinControl {
  HT_DECLARE_CLASS(TToolBar, TWinControl)
 public:
  explicit TToolBar(TComponent* AOwner = nullptr);

  Integer ButtonHeight() const noexcept { return FButtonHeight; }
  void SetButtonHeight(Integer Value);
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* Value);
  // Places the buttons left to right, each square: as wide as the buttons are high.
  void ArrangeButtons();

 private:
  friend class TToolButton;
  Integer FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  std::vector<TToolButton*> FButtons;
};

}  // namespace ht

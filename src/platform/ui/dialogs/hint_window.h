// TBalloonHint: a hint that pops up beside a screen point, with a title, a description, an optional picture from an
// image list and either the balloon style (a stem points at the point) or the standard style; it pops below the
// point, or above it when there is no room below. TCustomHintWindow is the rectangle a hint shows in: its hint
// sizes it (SetHintSize) and paints it (PaintHint) into the window's pixels and shape.
//
// A hint window made off screen needs no display: its pixels are kept for the caller (a picture of the hint). One
// made on screen is a popup that never takes the focus; only the pixels inside its shape show and take input.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/rtl/enum_names.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TBalloonHint;
class TCustomImageList;
class THintPopup;

HT_ENUM(TBalloonHintStyle, bhsStandard, bhsBalloon)

class TCustomHintWindow {
 public:
  // OnScreen: a popup window of its own (needs a display).
  explicit TCustomHintWindow(TBalloonHint* AHint, bool AOnScreen = false);
  ~TCustomHintWindow();
  TCustomHintWindow(const TCustomHintWindow&) = delete;
  TCustomHintWindow& operator=(const TCustomHintWindow&) = delete;

  TBalloonHint* HintParent() const noexcept { return FHint; }
  Integer Left() const noexcept { return FLeft; }
  Integer Top() const noexcept { return FTop; }
  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  void SetLeft(Integer Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetWidth(Integer Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(Integer Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  TRect ClientRect() const { return TRect{0, 0, FWidth, FHeight}; }

  // The hint pops above its point (the balloon's stem is then at the bottom).
  bool PopAbove = false;
  // The hint is painted in the new style (a shaped window over a transparent colour); False: the classic filled
  // and framed rectangle.
  bool NewStyle = true;

  // What the last paint left: Width x Height premultiplied 0xAARRGGBB pixels, top row first, and the shape (one
  // byte a pixel, 0 outside; empty for the whole rectangle).
  void SetPicture(Integer AWidth, Integer AHeight, std::vector<uint32_t> Pixels, std::vector<Byte> Shape);
  const std::vector<uint32_t>& Pixels() const noexcept { return FPixels; }
  const std::vector<Byte>& Shape() const noexcept { return FShape; }
  Integer PictureWidth() const noexcept { return FPictureWidth; }
  Integer PictureHeight() const noexcept { return FPictureHeight; }

  bool OnScreen() const noexcept { return FPopup != nullptr; }
  // On screen only: shows the window at its bounds without taking the focus, hides it, asks for a new paint.
  void Show();
  void Hide();
  bool Visible() const;
  void Invalidate();

 private:
  friend class THintPopup;
  TBalloonHint* FHint;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FPixels;
  std::vector<Byte> FShape;
  Integer FPictureWidth = 0, FPictureHeight = 0;
  THintPopup* FPopup = nullptr;  // owned
};

class TBalloonHint : public TComponent {
  HT_DECLARE_CLASS(TBalloonHint, TComponent)
 public:
  explicit TBalloonHint(TComponent* AOwner = nullptr);
  ~TBalloonHint() override;

  String Title;
  String Description;
  TCustomImageList* Images = nullptr;
  Integer ImageIndex = -1;
  TBalloonHintStyle Style = bhsBalloon;

  // Sizes and paints the hint and shows it on screen pointing at P (screen pixels): below P, or above it when it
  // would pass the bottom of P's monitor. Needs a display.
  void ShowHint(const TPoint& P);
  void HideHint();
  bool ShowingHint() const;
  // The window of the hint on screen (nil before the first ShowHint).
  TCustomHintWindow* ScreenWindow() const noexcept { return FWindow.get(); }

  // Called by a hint window: the base paints an info-coloured rectangle framed in black and sizes the window for
  // its title and description at a fixed character cell.
  virtual void PaintHint(TCustomHintWindow* HintWindow);
  virtual void SetHintSize(TCustomHintWindow* HintWindow);

 private:
  std::unique_ptr<TCustomHintWindow> FWindow;
};

}  // namespace ht

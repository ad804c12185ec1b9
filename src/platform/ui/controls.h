// The window control base: TWinControl is a window of its own (a GTK widget) with bounds, a client rectangle,
// invalidation without erasing, a parent, visibility, focus, a colour, a font with its pixels per inch, a hint and
// a cursor; TCustomForm is a top-level window whose client area holds controls. Input arrives through the virtual
// handlers (MouseDown ... KeyPress), painting through Paint with the native drawing context in Canvas(), and
// posted messages (HtPostMessage to Handle()) through WndProc. Main thread only; constructing one opens the
// display and raises EDisplayError without one.
//
// Ownership: the owner component frees a control; a parent never does. A control freed while it has children
// detaches them, and a child freed first leaves its parent.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_types.h"

namespace ht {

// What Paint draws on: the native drawing context of the current paint (a cairo context, for the platform's
// graphics code) and the rectangle that needs drawing, in client pixels. Valid only inside Paint.
struct TWidgetSignals;
struct THtKeyStroke;

class TControlCanvas {
 public:
  void* Handle() const noexcept { return FHandle; }
  const TRect& ClipRect() const noexcept { return FClipRect; }

 private:
  friend class TWinControl;
  friend struct TWidgetSignals;
  void* FHandle = nullptr;
  TRect FClipRect;
};

class TWinControl : public TComponent, public THtMessageTarget {
  HT_DECLARE_CLASS(TWinControl, TComponent)
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  ~TWinControl() override;

  // The window id that messages are posted to (HtPostMessage); never 0 while the control lives.
  THtWindowId Handle() const noexcept { return FHandle; }
  // The control's native widget (a GtkWidget*), for the platform's own code.
  void* NativeWidget() const noexcept;

  TWinControl* Parent() const noexcept { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  Integer ControlCount() const noexcept { return static_cast<Integer>(FControls.size()); }
  TWinControl* Controls(Integer Index) const;

  Integer Left() const noexcept { return FLeft; }
  Integer Top() const noexcept { return FTop; }
  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  void SetLeft(Integer Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(Integer Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(Integer Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(Integer Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  virtual TRect ClientRect() const;
  Integer ClientWidth() const { return ClientRect().Right; }
  Integer ClientHeight() const { return ClientRect().Bottom; }
  // Client pixels to screen pixels and back; the point unchanged while the window is not on the screen.
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;

  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent visible and the window on the screen.
  bool Showing() const;
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);

  // Visible and enabled with all its parents, on a form.
  bool CanFocus() const;
  // Controls made of native parts give the focus to (and look for it in) the part that takes keys.
  virtual void SetFocus();
  // The control holds the keyboard focus of its window.
  virtual bool Focused() const;
  bool TabStop = false;

  // Marks the whole client area (or a rectangle of it) for the next paint; nothing is erased first.
  void Invalidate();
  void InvalidateRect(const TRect& R);
  // Paints what is marked now instead of on the next round of the main loop.
  void Update();
  void Repaint();

  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  const String& Hint() const noexcept { return FHint; }
  void SetHint(const String& Value);
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool Value);
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor Value);

  TControlCanvas& Canvas() noexcept { return FCanvas; }

  // Posted and sent messages arrive here; the base ignores them.
  void WndProc(TMessage& Message) override;

  TNotifyEvent OnResize, OnEnter, OnExit, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  // A vertical wheel turn as the desktop reports it. Turns that arrive before the main loop has nothing else to do
  // reach DoMouseWheel once, their deltas summed with their signs (a turn back takes a notch away); the shift state
  // and the position are the last turn's.
  void QueueMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos);
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

 public:
  // For classes whose window is not a plain child window (forms): Widget is the outer native widget, Client the
  // container that holds child controls and receives input and painting.
  struct TNativeWindow {
    void* Widget;
    void* Client;
  };

 protected:
  TWinControl(TComponent* AOwner, TNativeWindow Window);

  // The base fills the client area with Color (nothing for clNone).
  virtual void Paint();
  virtual void Resize();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  // WheelDelta is 120 per notch, positive away from the user; MousePos in screen pixels. True when handled.
  // A horizontal wheel arrives as the message WM_MOUSEHWHEEL (delta in the high word of WParam, positive right).
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // The keys the focused control wants (DLGC_ bits), asked before Tab moves the focus on and before Return goes to
  // the window: without DLGC_WANTTAB a Tab leaves the control, without DLGC_WANTALLKEYS a Return is the window's.
  // Every key by default.
  virtual Integer WantedKeys() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }
  // Before the visibility changes.
  virtual void VisibleChanging();
  virtual void FontChanged();
  virtual void ColorChanged();
  // Asked before a tooltip shows: True with the text to show, False for none. The base shows Hint when ShowHint.
  virtual bool HintShow(String& HintStr);

  // The native container that child controls are put into.
  void* ClientWidget() const noexcept;

 private:
  friend struct TWidgetSignals;
  friend bool DeliverKeyStroke(TWinControl& Control, const THtKeyStroke& Stroke, const String* Typed);
  friend class THtInputMethod;
  void Init();
  void AddControl(TWinControl* Child);
  void RemoveControl(TWinControl* Child);
  void ApplyCursor();
  void ApplyBounds();
  void NoteAllocation(Integer AWidth, Integer AHeight);
  TShiftState ClickShift(TMouseButton Button, Integer X, Integer Y, UInt64 Time);

  THtWindowId FHandle = 0;
  void* FWidget = nullptr;  // GtkWidget*, one reference held
  void* FClient = nullptr;  // GtkWidget*, FWidget itself for a plain control
  TWinControl* FParent = nullptr;
  std::vector<TWinControl*> FControls;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  TFont FFont;
  String FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  TControlCanvas FCanvas;
  // The last press, for double clicks by the desktop's rules.
  TMouseButton FLastClickButton = mbLeft;
  TPoint FLastClickPos;
  UInt64 FLastClickTime = 0;
  bool FLastClickWasDouble = true;
  // Wheel turns waiting for the main loop's idle time, and the idle source that delivers them (0: none).
  Integer FWheelSum = 0;
  TShiftState FWheelShift;
  TPoint FWheelPos;
  unsigned FWheelIdle = 0;
};

HT_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The close actions are declared in a namespace of their own and made visible here by a using-directive: the CSS
// layer's appearance values have a "caNone" too, and code that sees both headers (a control that hosts a document)
// can then include them together as long as it names neither.
namespace form_close {
HT_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
}  // namespace form_close
using namespace form_close;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// A top-level window. Left and Top are screen pixels, Width and Height its size; the client area is the whole
// window (the desktop draws any frame outside it). Hidden until shown.
class TCustomForm : public TWinControl {
  HT_DECLARE_CLASS(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TRect ClientRect() const override;
  // Parents do not apply to top-level windows: raises EInvalidOperation.
  void SetParent(TWinControl* AParent) override;

  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(const String& Value);
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // The form stays above PopupParent and goes with it.
  void SetPopupParent(TCustomForm* Value);
  // False: the form never takes the keyboard focus from other windows (popups that show without activation).
  void SetAcceptFocus(bool Value);
  // 0 (transparent) .. 255 (opaque).
  Byte AlphaBlendValue() const noexcept { return FAlphaBlendValue; }
  void SetAlphaBlendValue(Byte Value);
  // The window is the active one of the desktop.
  bool Active() const;
  // Asks OnClose; hides the form unless the answer is caNone (caFree too: the owner frees forms).
  void Close();

  TCloseEvent OnClose;

 protected:
  // A popup window: the window manager neither decorates nor places it, and it never takes the focus.
  struct TPopupKind {};
  TCustomForm(TComponent* AOwner, TPopupKind);

 private:
  friend struct TWidgetSignals;
  void InitForm();
  String FCaption;
  TFormBorderStyle FBorderStyle = bsSizeable;
  Byte FAlphaBlendValue = 255;
};

HT_DECLARE_EXCEPTION(EInvalidOperation, Exception)

}  // namespace ht

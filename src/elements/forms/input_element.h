// The "input" element. Text-like inputs (text, password, e-mail, telephone, number, date, time) are backed by a
// native control on the document's host window, made in the box pass and kept over the content box before every
// paint; check boxes, radio buttons and buttons have no control: the canvas draws them and the element toggles
// itself on the button's release.
//
// The type is derived again from the "type" attribute on every parsed attribute, so what "checked" makes of an
// input without a fitting type lasts only until a later attribute is parsed (attributes arrive sorted by name).
//
// Radio groups span the whole document (not the form): turning one radio on turns off every other input that is
// on and carries exactly the same "name". A radio without a name, or with an empty one, is a group of its own.
//
// The control, when there is one, is owned by the element; the host window is its owner and parent too, so a
// control the host frees first is forgotten here (the element is told when it goes).
#pragma once

#include <memory>

#include "layout/element.h"
#include "platform/rtl/enum_names.h"

namespace ht {

class TWinControl;
template <class>
class TControlWatch;

HT_ENUM(TInputType, itText, itCheck, itRadio, itButton)

class TInputElement : public TBaseInputElement {
  HT_DECLARE_CLASS(TInputElement, TBaseInputElement)

 public:
  TInputElement();
  // Frees the native control.
  ~TInputElement() override;

  // --- Fields -------------------------------------------------------------------------------------------------
 protected:
  TWinControl* FControl = nullptr;  // owned (see the file comment); nil until the box pass makes one
  Single FSurfaceScale = 1;         // the drawing surface's scale at the last BeforePaint
  Boolean FDisabled = false;        // the disabled state kept by the element (used without a control)
  String FControlType;              // the "type" attribute the control was made for

 public:
  TInputType InputType = itText;

  // --- Properties ---------------------------------------------------------------------------------------------
  TWinControl* Control() const { return FControl; }
  Boolean GetChecked() const;
  // Sets or clears efChecked, the "checked" attribute and :checked; a radio turned on turns its group off; then
  // the change runs (ControlChange).
  void SetChecked(Boolean Value);
  Boolean Checked() const { return GetChecked(); }
  Single SurfaceScale() const { return FSurfaceScale; }

  // --- Overrides of the element, in slot order ----------------------------------------------------------------
  void ParseAttribute(const String& Param, const String& Value) override;
  void StyleChanged(Boolean ForceRecalc) override;
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  void BeforePaint() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  Boolean GetDisabled() override;
  void SetDisabled(Boolean Value) override;

  // --- Non-virtual operations ---------------------------------------------------------------------------------
  // The control exists and holds the keyboard focus.
  Boolean Focused();
  // The box at R (document pixels) through the canvas, in the element's current state.
  void DrawCheck(const TRectF& R);
  void DrawRadio(const TRectF& R);
  // Makes the native control when the document can have one (see the .cpp); nothing otherwise.
  void CreateControl();
  // Brings the control's font, colour and border in line with the style; each is set only when it differs.
  void UpdateControlStyle();
  // The control's notifications.
  void ControlChange(TObject* Sender);
  void ControlEnter(TObject* Sender);
  void ControlExit(TObject* Sender);
  void ControlMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);

  // The caption of a button input (its content).
  const String& Caption() const { return Content(); }
  // Sets the control's text as typing into it would (its change notification runs); nothing without a control.
  void TypeText(const String& Text);
  // The kind of native control made for this input: "edit", "number", "datetime", or "-" without one.
  String ControlKind() const;

 private:
  template <class>
  friend class TControlWatch;
  std::unique_ptr<TControlWatch<TInputElement>> FWatch;  // tells the element when the host frees the control first

  // Derives InputType from the "type" attribute (and a button's caption).
  void DeriveInputType();
  // Every other input of the document that is on and carries exactly this radio's name (none without a name).
  std::vector<TElement*> RadioGroupOthers();
  // Releases and frees the control (the destructor, or a control the host already freed: Freed).
  void DropControl(Boolean Freed);
  // Applies a pseudo-class to the element's own style; False when there is none.
  Boolean ApplyOwnPseudoClass(TCSSPseudoClass PClass, Boolean Add);
  // The text and button caption drawing of DrawInnerElements.
  void DrawButtonFace(TRectF R);
  void DrawPrintedValue(TRectF R);
};

// Puts "input" into the tag registry (the element layer's start-up).
void RegisterInputElementClass();

}  // namespace ht

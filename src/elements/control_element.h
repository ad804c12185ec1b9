// The "control" element: a native control of the platform's class registry hosted inside a document. The chat
// inserts <control type="tprogressbar" width="300" id="..."> into a conversation and later drives the progress bar
// through Control(); the element makes the control at its first box pass, lays out around the control's size,
// places it over its content box before every paint and writes the control's current property values back into
// its attributes when the document is written out.
//
// Markup decides which class is made, so it is held to what the host allows:
// - a control is taken from the host's form by "name", and component text in the element's content is read, only
//   when the document's TrustControlMarkup is set (the host shows its own markup);
// - attributes set only the properties the class registered as settable from markup ("name", "id" or "style" never
//   rename or restyle a control), and an attribute that does not convert is skipped.
//
// Ownership: a control found by name belongs to its form and is never freed here; every other control is freed with
// the element. When the form (the owner of made controls) frees the control first, the element forgets it.
#pragma once

#include <memory>

#include "layout/element.h"

namespace ht {

class TWinControl;
template <class>
class TControlWatch;

class TControlElement : public TElement {
  HT_DECLARE_CLASS(TControlElement, TElement)

 public:
  TControlElement();
  ~TControlElement() override;
  // Printed, the element makes no control of its own.
  Boolean StyledOtherwiseOnPages() const override { return true; }

  // --- Fields -------------------------------------------------------------------------------------------------
  String Name;                    // copy of the "name" attribute
 protected:
  TWinControl* FControl = nullptr;
  Integer FDesignHeight = -1;     // the control's height in px; -1 until known
  Boolean FOwnsControl = false;   // the element frees the control

 public:
  TWinControl* Control() const { return FControl; }
  Integer DesignHeight() const { return FDesignHeight; }
  Boolean OwnsControl() const { return FOwnsControl; }

  // --- Overrides of the element, in slot order ----------------------------------------------------------------
  void FastInnerHTML(TFastString& FS) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void BeforePaint() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;

  // --- Non-virtual operations ---------------------------------------------------------------------------------
  // Finds or makes the control (see the file comment); nothing on a paged document or a host in design state.
  void CreateControl();
  // Reads component text into the control (or a new one); the reader's errors propagate.
  TWinControl* CreateControlFromText(const String& Text);
  // Gives the control the element's font size in points at a fixed 96 dpi, when the class publishes a Font.
  void UpdateControlFont();
  // Replaces the values of attributes that name markup-settable properties by the properties' current values.
  void ReadControlProperties();

 private:
  template <class>
  friend class TControlWatch;
  std::unique_ptr<TControlWatch<TControlElement>> FWatch;  // tells the element when the control is freed elsewhere
  void AdoptControl(TWinControl* AControl, Boolean Owns);
  void ApplyAttributes();
  void DropControl(Boolean Freed);
};

// Depth-first over Parent's child controls: the first whose name equals Name (ASCII case ignored); nullptr when
// none does.
TWinControl* FindChildControl(const String& Name, TWinControl* Parent);

// Puts "control" into the tag registry (the element layer's start-up).
void RegisterControlElementClass();

}  // namespace ht

// The input element's native control: which kind is made, how the value travels between the control and the
// "value" attribute, and the control's life next to the element's.
#include "document/input_element.h"

#include "document/document.h"
#include "platform/rtl/component.h"
#include "platform/ui/controls.h"

namespace ht {

// Told when the control goes: the host (its owner) may free it before the element does.
class TInputControlWatch : public TComponent {
 public:
  explicit TInputControlWatch(TInputElement* AElement) : Element(AElement) {}
  TInputElement* Element;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && Element->FControl && AComponent == Element->FControl) Element->DropControl(true);
  }
};

TInputElement::TInputElement() = default;

TInputElement::~TInputElement() { DropControl(false); }

void TInputElement::DropControl(Boolean Freed) {
  TWinControl* control = FControl;
  if (!control) return;
  FControl = nullptr;
  if (Freed) return;
  if (FWatch) control->RemoveFreeNotification(FWatch.get());
  delete control;
}

// Without a window host, a host in design state or on a paged document (printing) an input has no control: it
// lays out 150 pixels wide and prints its value.
void TInputElement::CreateControl() {}

void TInputElement::UpdateControlStyle() {}

String TInputElement::ControlKind() const { return FControl ? u"control" : u"-"; }

void TInputElement::TypeText(const String&) {}

String TInputElement::GetValue() {
  if (InputType == itCheck || InputType == itRadio) return GetChecked() ? u"true" : u"false";
  return GetAttribute(u"value");
}

void TInputElement::SetValue(const String& Value) { SetAttr(u"value", Value); }

}  // namespace ht

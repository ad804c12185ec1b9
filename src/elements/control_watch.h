// A free notification for an element that hosts a native control: the control's owner (the host, or a form) may free
// it before the element does, and the element must then forget it instead of freeing it again.
#pragma once

#include "platform/rtl/component.h"

namespace ht {

// TElementWithControl has FControl (the control, or nil) and DropControl(Boolean Freed), and befriends this template.
template <class TElementWithControl>
class TControlWatch : public TComponent {
 public:
  explicit TControlWatch(TElementWithControl* AElement) : Element(AElement) {}
  TElementWithControl* Element;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && Element->FControl && AComponent == Element->FControl) Element->DropControl(true);
  }
};

}  // namespace ht

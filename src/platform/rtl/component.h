// Components: objects that own other components and find them by name. An owner frees the components it owns
// when it is destroyed (the last one first); a component freed earlier leaves its owner's list on its own. Forms
// own their controls and timers this way, and script calls find a form's methods and components by name.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"

namespace ht {

HT_DECLARE_EXCEPTION(EComponentError, Exception)

// The plain event: who raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

HT_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning)
using TComponentState = TSet<TComponentStateItem, uint32_t>;

HT_ENUM(TOperation, opInsert, opRemove)

class TComponent : public TObject {
  HT_DECLARE_CLASS(TComponent, TObject)
 public:
  // Joins AOwner's components when AOwner is given; the owner then frees it.
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const noexcept { return FOwner; }
  const String& Name() const noexcept { return FName; }
  // An empty name or an identifier (a letter or "_", then letters, digits and "_"); raises EComponentError
  // "'<name>' is not a valid component name" otherwise, and "A component named <name> already exists" when the
  // owner already has another component of that name (compared without regard to ASCII case).
  virtual void SetName(const String& NewName);

  Integer ComponentCount() const noexcept { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer Index) const;  // raises EListError out of range
  // The owned component of that name (ASCII case ignored), or nullptr; an empty name finds nothing.
  TComponent* FindComponent(StringView AName) const;
  // Takes AComponent over from its current owner (it leaves that owner's list first).
  void InsertComponent(TComponent* AComponent);
  // Gives AComponent up without freeing it; nothing when it is not owned here.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last one first.
  void DestroyComponents();

  TComponentState ComponentState() const noexcept { return FComponentState; }
  void SetLoading(bool Value);
  void SetDesigning(bool Value);

  // Components told when AComponent is freed (Notification with opRemove), owned or not.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  Int64 Tag = 0;

 protected:
  // Called on the owner (and the components that asked with FreeNotification) when a component joins or leaves.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Runs first in the destructor of the most derived class that needs its owned components gone before its own
  // members (a form frees its controls before its window): marks csDestroying and frees the owned components.
  void BeginDestruction();

 private:
  void ValidateRename(const String& NewName) const;
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  String FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};

// True when Name is a valid component name (empty, or a letter or "_" followed by letters, digits and "_").
bool IsValidComponentName(StringView Name);

}  // namespace ht

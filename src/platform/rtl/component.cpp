/*
 * Keeps a tree of owned components and a separate web of links between components that want to
 * hear of each other's end. Inserting sets the owner pointer and the owner's list together, and
 * removing clears both. Destruction frees the owned components first, then tells the linked ones,
 * and leaves the owner last. The lists hold plain pointers, so each way out must unlink both
 * sides.
 */
#include "platform/rtl/component.h"

#include <algorithm>

#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TComponent)

namespace {
bool IsIdentStart(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsIdentChar(Char c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }
}  // namespace

bool IsValidComponentName(StringView Name) {
  if (Name.empty()) return true;
  if (!IsIdentStart(Name[0])) return false;
  return std::all_of(Name.begin() + 1, Name.end(), IsIdentChar);
}

TComponent::TComponent(TComponent* AOwner) {
  // The name is still empty here, so the duplicate check cannot reject the insertion. The owner's
  // Notification runs before any derived constructor body.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Does no harm when a derived destructor has already called it: the flag is set again and the
  // list is empty.
  BeginDestruction();
  // Whoever asked to be told hears of this component's end; each also forgets us in turn.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& theirs = other->FFreeNotifies;
    // Both sides are unlinked before the call, so the other component holds no link to this one
    // while its handler runs or when it is freed later.
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeginDestruction() {
  FComponentState.Include(csDestroying);
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Unlinking first clears the child's FOwner, so its destructor does not call back into
    // RemoveComponent. The owner therefore gets no opRemove for children it frees itself. The loop
    // reads the list afresh each time, so a child that frees its siblings does not upset it.
    Remove(last);
    delete last;
  }
}

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FComponents[static_cast<size_t>(Index)];
}

TComponent* TComponent::FindComponent(StringView AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::ValidateRename(const String& NewName) const {
  if (!IsValidComponentName(NewName))
    throw EComponentError(u"'" + NewName + u"' is not a valid component name");
  if (FOwner && !NewName.empty()) {
    TComponent* other = FOwner->FindComponent(NewName);
    // Finding itself is allowed, so "Button1" can become "BUTTON1".
    if (other && other != this) throw EComponentError(u"A component named " + NewName + u" already exists");
  }
}

void TComponent::SetName(const String& NewName) {
  if (NewName == FName) return;
  ValidateRename(NewName);
  FName = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Checked before the component leaves its old owner, so a name clash raises with the ownership
  // unchanged.
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError(u"A component named " + AComponent->FName + u" already exists");
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Told before the unlinking, so the handler still sees the component in the list with its owner
  // set.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
  AComponent->FOwner = nullptr;
}

void TComponent::SetLoading(bool Value) {
  if (Value)
    FComponentState.Include(csLoading);
  else
    FComponentState.Exclude(csLoading);
}

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // The link is recorded on both sides, so whichever of the two is freed first tells the other
    // and no stale pointer stays behind. The search above keeps a repeated request from causing a
    // second notification.
    AComponent->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent), FFreeNotifies.end());
  auto& theirs = AComponent->FFreeNotifies;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace ht

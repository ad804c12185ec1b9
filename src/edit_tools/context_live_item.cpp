#include "edit_tools/context_live_item.h"

#include "base/object_list.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/element.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextLiveItem)

THtEditContextLiveItem::~THtEditContextLiveItem() {
  if (!FLastState) return;
  FLastState.reset();
  // The list is open while its toolbar goes (a reload, the editor closing): the flags the opening set go back.
  if (auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr)) {
    ed->SetDisableHistory(false);
    if (THtDocument* d = ed->Doc()) d->HideSelection = false;
  }
}

void THtEditContextLiveItem::SaveEditorState() {
  THtmlEditor* ed = Editor();
  TElement* target = nullptr;
  TDocSelection* sel = ed->Selection();
  TElement* block = ed->Current() ? editor_tree::NearestBlock(ed->Current()) : nullptr;
  if (sel && !sel->Empty()) {
    target = sel->TopElement();
    // The current block reaches outside the selection's top element: the block is what a preview may change.
    if (block && target && !ElementInside(block, target)) target = block;
  } else {
    target = block;
  }
  // Formatting climbs onto every ancestor whose whole text is the selection or the word at the caret (a list, a
  // division), never past the body's child: the snapshot is of that child, so that closing the list puts all back.
  THtDocument* doc = ed->Doc();
  TElement* body = doc ? doc->Body() : nullptr;
  if (target && body && target != body && ElementInside(target, body))
    while (target->Parent() && target->Parent() != body) target = target->Parent();
  FLastState = std::make_unique<THtEditorState>(ed, target ? target : static_cast<TElement*>(ed->Doc()));
}

Boolean THtEditContextLiveItem::FollowReloadedDocument() {
  THtmlEditor* ed = Editor();
  if (!FLastState || !ed || ed->ElementSerial(ed->Doc()) == FDocumentSerial) return false;
  SaveEditorState();
  FDocumentSerial = ed->ElementSerial(ed->Doc());
  FDocumentChanged = false;
  FWasModified = ed->Modified();
  return true;
}

Boolean THtEditContextLiveItem::IsChoiceElement(TElement* Node) {
  return Node && Node->HasAttribute(u"id") && !Node->GetAttribute(u"id").empty();
}

void THtEditContextLiveItem::BeginPreview() {
  THtmlEditor* ed = Editor();
  SaveEditorState();
  FDocumentSerial = ed->ElementSerial(ed->Doc());
  FDocumentChanged = false;
  FWasModified = ed->Modified();
  if (THtDocument* d = ed->Doc()) d->HideSelection = true;
  ed->SetDisableHistory(true);
  ed->Repaint();
}

void THtEditContextLiveItem::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  EnsureSubmenu(FSubmenuClass, FDefaultSubmenuWidth);
  const TPoint p = SubmenuPointUnder(Sender);
  if (FSubmenu->Showing()) {
    HideSubmenu();
    return;
  }
  BeginPreview();
  FSubmenu->Show(p.X, p.Y, nullptr);
}

void THtEditContextLiveItem::ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, Integer DefaultWidth) {
  const Boolean closing = FSubmenu && FSubmenu->Showing();
  if (!closing) BeginPreview();
  THtEditContextHTMLItem::ShowSubmenuAt(P, SubmenuClass, DefaultWidth);
}

void THtEditContextLiveItem::HideSubmenu() {
  THtmlEditor* ed = Editor();
  // 1. The selection shows again and the history records again.
  if (THtDocument* d = ed->Doc()) d->HideSelection = false;
  ed->SetDisableHistory(false);
  // 2. A preview without a choice is put back.
  FollowReloadedDocument();
  if (FLastState) {
    std::unique_ptr<THtEditorState> state = std::move(FLastState);
    if (FDocumentChanged) {
      ed->History->RestoreState(state.get(), false);
      ed->SetModified(FWasModified);
    }
    FDocumentChanged = false;
    ed->Repaint();
  }
  // 3. The list closes.
  THtEditContextHTMLItem::HideSubmenu();
}

void THtEditContextLiveItem::OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnSubmenuClick(Sender, Button, Shift);
  if (!IsChoiceElement(Sender)) return;
  // The previewed document stays; the snapshot from before the opening becomes one undo step, appended as it is.
  FollowReloadedDocument();
  if (FLastState) {
    Editor()->History->Stack->Add(FLastState.release());
    // The previews changed the document with the history off: the choice is a change like any command's.
    Editor()->SetModified(true);
  }
  FDocumentChanged = false;
  HideSubmenu();
}

}  // namespace ht

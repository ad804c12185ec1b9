// Toolbar items whose list previews its entries in the document: while the list is open the editor records no undo
// steps and hides the selection; the part of the document a preview may change is kept as a snapshot, which a
// choice turns into one undo step and closing without a choice puts back.
#pragma once

#include <memory>

#include "edit_tools/context_panel.h"

namespace ht {

class THtEditorState;

class THtEditContextLiveItem : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextLiveItem, THtEditContextHTMLItem)

 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // A list still open gives the editor its undo history and its selection back.
  ~THtEditContextLiveItem() override;

  std::unique_ptr<THtEditorState> FLastState;
  CHtEditContextItem FSubmenuClass = nullptr;
  Boolean FDocumentChanged = false;
  // The editor's Modified when the list opened: a preview put back leaves it as it was.
  Boolean FWasModified = false;

  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, Integer DefaultWidth) override;
  void HideSubmenu() override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  // --- Virtual operations after the item's own ------------------------------------------------------------------
  // Takes the snapshot: the selection's top element (or the current block when that lies outside it), else the
  // current block, else the whole document.
  virtual void SaveEditorState();
  // Whether a clicked list element is an entry whose click commits the preview: it has an id.
  virtual Boolean IsChoiceElement(TElement* Node);

 protected:
  // Snapshot taken, history off, selection highlight off, editor repainted.
  void BeginPreview();
  // The editor loaded another document while the list stayed open: the snapshot of the old one would overwrite
  // the new one by its places, so a new snapshot is taken and the new document counts as unchanged. True then.
  Boolean FollowReloadedDocument();

 private:
  // The editor's serial for its document when the snapshot was taken (a reload gives it a new one).
  Int64 FDocumentSerial = 0;
};

}  // namespace ht

// Combo boxes bound to an HTML editor. THtEditCombo enables itself with the editor (off while it is read-only) and
// can preview the item under the pointer in the document while its list is open: the document is kept as an undo
// snapshot when the list opens and given back when it closes, so only a choice stays, as one undo step.
// THtFontCombo lists favourite families first ("!" + name), then a separator item ("!Z"), then every installed
// family; it follows the caret's font, previews the hovered family in a balloon hint and in the document, and gives
// the chosen family to the editor's typing style.
//
// Main thread only.
#pragma once

#include <memory>

#include "editor/html_editor.h"
#include "platform/ui/controls/combo_box.h"

namespace ht {

class THtBalloonHint;
class THtEditorState;
class TStringList;

class THtEditCombo : public TComboBox, public IHtEditNotify {
  HT_DECLARE_CLASS(THtEditCombo, TComboBox)
 public:
  explicit THtEditCombo(TComponent* AOwner = nullptr);
  ~THtEditCombo() override;

  THtmlEditor* Editor() const { return fEditor; }
  // Unsubscribes from the old editor and subscribes to the new one (nil: none).
  void SetEditor(THtmlEditor* Value);
  Boolean LivePreview() const { return fLivePreview; }
  void SetLivePreview(Boolean Value) { fLivePreview = Value; }
  // Without an editor set, the first editor among the owner's components becomes it.
  virtual void Loaded();
  // While the combo is being loaded from a stored form, the width given is kept as FInitialWidth.
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  // Scales the bounds by M / D; a scaling that is no change of resolution takes the width from the stored one,
  // so that repeated scaling does not pile up rounding.
  virtual void ChangeScale(Integer M, Integer D, Boolean isDpiChange);

  // Enabled exactly while the editor is not read-only.
  void OnCaretMoved(THtmlEditor* Sender) override;
  // The item under the pointer in the open list; nothing here.
  virtual void HoverItem(Integer Index);
  // The open list reports its hot item: a changed one reaches HoverItem (not while a hover is being handled).
  void ListHotItem(Integer Index);

  // The list opens, closes, or an item was picked (wired to the combo box's events; OnUserChange follows Change).
  virtual void DropDown();
  virtual void CloseUp();
  virtual void Change();
  virtual void Exit();
  // The document back to the snapshot taken when the list opened, the history and the selection display on again.
  void EndLivePreview();

  TNotifyEvent OnUserChange;
  Integer fLastListItem = -1;
  // The row the open list last drew highlighted: GTK draws that row again on every repaint, and only a change of it
  // is the user's pointer moving (a repaint must not undo a hover made another way).
  Integer fLastDrawnHot = -1;
  Boolean FInUpdate = false;
  // The editor's snapshot while a previewing list is open; nil otherwise.
  std::unique_ptr<THtEditorState> LastState;
  // The editor's Modified when the snapshot was taken: a preview given back leaves it as it was.
  Boolean FWasModified = false;
  // The width read from the stored form; 0 when the combo was not loaded from one.
  Integer FInitialWidth = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  THtmlEditor* fEditor = nullptr;
  Boolean fLivePreview = false;
};

class THtFontCombo : public THtEditCombo {
  HT_DECLARE_CLASS(THtFontCombo, THtEditCombo)
 public:
  explicit THtFontCombo(TComponent* AOwner = nullptr);
  ~THtFontCombo() override;

  const String& SelectedFont() const { return fSelectedFont; }
  // Names the selected font without touching the list or the editor (a list that offers an entry of its own).
  void SetSelectedFont(const String& Value) { fSelectedFont = Value; }
  TStringList& FavoriteFonts() { return *fFavoriteFonts; }
  // Copies the list given.
  void SetFavoriteFonts(const TStringList& Value);
  Boolean ShowFontHint() const { return fShowFontHint; }
  void SetShowFontHint(Boolean Value) { fShowFontHint = Value; }
  THtBalloonHint* HintWindow() const { return fHintWindow; }

  void Loaded() override;
  // Favourites, the separator and the installed families (when the combo has a parent), sorted.
  void LoadFonts();
  void OnCaretMoved(THtmlEditor* Sender) override;
  void DropDown() override;
  void CloseUp() override;
  void Change() override;
  // Queues the hover to the main thread while the combo has the focus.
  void HoverItem(Integer Index) override;
  // The queued hover: the hint follows, and with LivePreview the family shows in the document (no undo step).
  void WMHoverItem(Integer Index);
  // The balloon hint's preview of item HintIndex: its name and a sample in that family.
  void UpdateFontHint(Integer HintIndex);
  // A row: the separator as a navy line across the window colour; a family by its name (grey for an installed one
  // unless selected or in the closed box) and the sample "ABC abc" in that family at the right.
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) override;

  Integer LastItemIndex = -1;
  Boolean fHintEnabled = false;
  Integer LastHintIndex = -1;
  Integer fListBottom = 0;
  // The preview's sample text (the selection or the word at the caret, at most 30 characters) and size in pixels.
  String SelectedText;
  Integer SelectedSize = 12;

 private:
  String fSelectedFont;
  Boolean fShowFontHint = true;
  std::unique_ptr<TStringList> fFavoriteFonts;
  THtBalloonHint* fHintWindow = nullptr;  // owned through the component tree
  // Lets a queued hover know whether the combo still exists.
  std::shared_ptr<Boolean> FAlive;
};

// An item's family name: the item without its leading "!".
String FontComboItemName(const String& Item);

}  // namespace ht

// The drop-down list of form elements (see form_control_parts.h for what every form control shares).
#pragma once

#include <memory>

#include "platform/rtl/string_list.h"
#include "platform/ui/controls/form_control_parts.h"

namespace ht {

HT_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// ---- TComboBox: a list that drops down ----
//
// Items changes (Add, Assign, Clear ...) reach the list at once; Items().OnChange belongs to the combo box.

class TComboBox : public TWinControl {
  HT_DECLARE_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  ~TComboBox() override;

  TStringList& Items() noexcept { return *FItems; }
  const TStringList& Items() const noexcept { return *FItems; }
  // The chosen item, -1 for none. Values outside the items choose none.
  Integer ItemIndex() const;
  void SetItemIndex(Integer Value);
  // csDropDownList: the chosen item's text (empty for none), and SetText chooses the item of that text.
  // csDropDown and csSimple: the text in the field, which the user may type. Owner-drawn styles count as
  // csDropDownList.
  String Text() const;
  void SetText(const String& Value);
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Rows the open list should show before it scrolls (default 8). Kept for the caller: the desktop's drop-down
  // menu shows as many rows as the screen holds.
  Integer DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(Integer Value);
  TBevelKind BevelKind() const noexcept { return FBevelKind; }
  void SetBevelKind(TBevelKind Value);
  bool DroppedDown() const;
  void SetDroppedDown(bool Value);
  // Adds an item; the same as Items().Add.
  void AddItem(const String& Item);
  void Clear();
  // Chooses the item as the user does in the open list: the user's events follow (an index out of range does
  // nothing).
  void PickItem(Integer Index);

  void SetFocus() override;
  bool Focused() const override;

  // OnChange and OnClick both follow the user's choice (OnClick first); OnSelect too, last.
  TNotifyEvent OnChange, OnClick, OnSelect, OnDropDown, OnCloseUp;

 protected:
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend struct TFormControlSignals;
  void MakeWidget();
  void FillWidget();
  void ApplyStyle();
  void UserChanged();
  std::unique_ptr<TStringList> FItems;
  void* FCombo = nullptr;  // GtkComboBoxText*
  void* FCss = nullptr;
  TComboBoxStyle FStyle = csDropDown;
  Integer FDropDownCount = 8;
  TBevelKind FBevelKind = bkNone;
  Integer FQuiet = 0;  // changes made by code, not to be reported
  Integer FChrome = 0;
  std::unique_ptr<TFocusFollower> FFocus;
  // Set by the destructor while the user's notifications run: a handler may free the combo box (its owner's change
  // script replacing the document), and the notifications after it must then not read it.
  bool* FFreed = nullptr;
};

}  // namespace ht

// The "select" element: a drop-down combo box without "size", a list box of small HTML item documents with it.
// Options are read from the direct "option" children when the element is parsed or its inner HTML replaced; the
// native control is made at the first box pass on a host, kept over the content box before every paint, and owned
// by the element. Printed (a paged document), the select shows the text of the option chosen in markup.
#pragma once

#include <vector>

#include "layout/element.h"

namespace ht {

class TComboBox;
class TInternalListBox;
class TWinControl;

class TSelectElement : public TBaseInputElement {
  HT_DECLARE_CLASS(TSelectElement, TBaseInputElement)

 public:
  // Options after this many are not listed (they stay in the tree): the lists, their measuring and the control
  // stay bounded whatever the markup holds.
  static constexpr Integer MaxOptions = 5000;
  // "size" is read as a row count between 1 and this (a text that is not a number counts as 1).
  static constexpr Integer MaxRows = 1000;

  TSelectElement();
  ~TSelectElement() override;

  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void BeforePaint() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  Boolean GetDisabled() override;
  void SetDisabled(Boolean Value) override;
  String GetDisplayValue() override;

  // Appends an option: its text (as HTML) and its key (AName when AKey is empty), an item of an existing control,
  // and an "option" child whose "value" is AKey.
  void AddString(const String& AName, const String& AKey);
  // A list box selects its last item; nothing for a drop-down.
  void ScrolltoBottom();

  // Whichever control exists; nil before the first box pass on a host.
  TWinControl* Control() const;
  TComboBox* ComboBox() const { return FComboBox; }
  TInternalListBox* ListBox() const { return FListBox; }
  Boolean DropDown() const { return FDropDown; }
  const std::vector<String>& Keys() const { return FKeys; }
  const std::vector<String>& Names() const { return FNames; }
  Integer SelectedIndex() const { return FSelectedIndex; }
  Integer MaxItemWidth() const { return FMaxItemWidth; }
  // The rows a list box shows: "size" as an integer, held between 1 and MaxRows.
  Integer Rows() const;
  // The CSS font size in whole pixels.
  Integer FontPx();

  // The control's change notification (a drop-down's change, a list box's click): the "change" event, then the
  // options' "selected" attributes follow the value chosen.
  void ControlChange();

 private:
  TComboBox* FComboBox = nullptr;        // owned
  TInternalListBox* FListBox = nullptr;  // owned
  Boolean FDropDown = true;
  std::vector<String> FKeys;
  std::vector<String> FNames;
  Integer FSelectedIndex = -1;
  Integer FMaxItemWidth = 0;

  void CreateControl();
  void FillControl();
  void CalcItemsWidth();
  void UpdateControlWidth();
  void FreeControl();
  Single SurfaceScale();
};

}  // namespace ht

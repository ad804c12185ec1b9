// Toolbar items for tables: the add-table button with its size picker (hovering a size puts a live preview table in
// place of the caret's block) and its settings panel (width, border, padding, spacing, border colour) that also
// edits the table whose cells are selected; the merge button and the three vertical alignments of selected cells.
#pragma once

#include "css/css_properties.h"
#include "edit_tools/context_live_item.h"
#include "platform/rtl/types.h"

namespace ht {

class THtEditContextAddTable : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextAddTable, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;

  // A preview table is in the document: the snapshot goes back before another one is made.
  Boolean NeedRestore = false;
  Integer CurrentLineWidth = 0;  // the "border" attribute; 0: none
  Integer CurrentPadding = 0;    // "cellpadding"
  Integer CurrentSpacing = 0;    // "cellspacing"; 0 also collapses the borders
  Integer CurrentWidth = 0;      // percent; 0 automatic; -1 a width in another unit, left alone
  // ARGB. Starts as the automatic colour (opaque black): a start of 0 wrote "#00000000", a transparent border, so a
  // line width picked before any colour drew nothing.
  Cardinal CurrentColor = 0xFF000000u;
  // The table edited or previewed; nil when none. Not owned: checked against the editor's serial before each use.
  TElement* EditorElement = nullptr;

  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void HideSubmenu() override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  // The parent of the block a preview table replaces (the table goes in before the block).
  void SaveEditorState() override;
  // Only a cell of the picker commits.
  Boolean IsChoiceElement(TElement* Node) override;

  // A palette entry: the swatch's colour, "auto" black, "other" the colour dialog. False for any other element.
  Boolean ColorClick(TElement* Sender);
  // Writes the settings onto EditorElement; an existing table's change is one undo step.
  void ApplyToTable();
  // Marks the settings in the open panel.
  void UpdateSubmenuState();
  // EditorElement while the editor still has it; dropped once it was deleted or the document reloaded.
  TElement* StillEditorElement();

 private:
  Int64 FEditorSerial = 0;
  // EditorElement is the preview this item made (its changes belong to the preview, not to the history).
  Boolean FPreviewTable = false;
  void SetEditorElement(TElement* E);
  void InsertPreview(Integer Cols, Integer Rows);
};

// The submenu: the 8 x 10 picker (when inserting), the settings and the palette.
class THtEditContextAddTableList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextAddTableList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  // Over a picker cell: the title shows the size, the cells up to it are checked.
  void OnElementEnter(TElement* Sender) override;
};

// The items acting on selected cells are shown only while cells are selected.
class THtEditContextCellItem : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextCellItem, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
};

class THtEditContextMergeCells : public THtEditContextCellItem {
  HT_DECLARE_CLASS(THtEditContextMergeCells, THtEditContextCellItem)
 public:
  using THtEditContextCellItem::THtEditContextCellItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexCellAlign : public THtEditContextCellItem {
  HT_DECLARE_CLASS(THtEditContexCellAlign, THtEditContextCellItem)
 public:
  using THtEditContextCellItem::THtEditContextCellItem;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  virtual TVAlign Alignment() const = 0;
};

class THtEditContexAlignTop : public THtEditContexCellAlign {
  HT_DECLARE_CLASS(THtEditContexAlignTop, THtEditContexCellAlign)
 public:
  using THtEditContexCellAlign::THtEditContexCellAlign;
  String Render() override;

 protected:
  TVAlign Alignment() const override { return vaTop; }
};

class THtEditContexAlignBottom : public THtEditContexCellAlign {
  HT_DECLARE_CLASS(THtEditContexAlignBottom, THtEditContexCellAlign)
 public:
  using THtEditContexCellAlign::THtEditContexCellAlign;
  String Render() override;

 protected:
  TVAlign Alignment() const override { return vaBottom; }
};

class THtEditContexAlignMiddle : public THtEditContexCellAlign {
  HT_DECLARE_CLASS(THtEditContexAlignMiddle, THtEditContexCellAlign)
 public:
  using THtEditContexCellAlign::THtEditContexCellAlign;
  String Render() override;

 protected:
  TVAlign Alignment() const override { return vaMiddle; }
};

}  // namespace ht

// Toolbar items that act on whole blocks: the four alignment buttons, the list-style drop-down with its gallery,
// indent and outdent, the line-spacing drop-down and the button that clears character formatting. They change the
// document only through the editor's own commands, so every change is one undo step of the editor.
#pragma once

#include "css/css_properties.h"
#include "css/css_tokenizer.h"
#include "edit_tools/context_live_item.h"

namespace ht {

// An alignment button: its face, and the alignment it sets and shows.
class THtEditContextAlignItem : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextAlignItem, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // Centre and justify: on a collapsing toolbar only while the editor is wider than 1000 pixels at 96 DPI.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void UpdateState() override;

 protected:
  virtual THAlign Alignment() const = 0;
};

// Left and right also drop out while a replaced element (an image, a control) is the current element.
class THtEditContexAlignLeft : public THtEditContextAlignItem {
  HT_DECLARE_CLASS(THtEditContexAlignLeft, THtEditContextAlignItem)
 public:
  using THtEditContextAlignItem::THtEditContextAlignItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;

 protected:
  THAlign Alignment() const override { return thLeft; }
};

class THtEditContexAlignCenter : public THtEditContextAlignItem {
  HT_DECLARE_CLASS(THtEditContexAlignCenter, THtEditContextAlignItem)
 public:
  using THtEditContextAlignItem::THtEditContextAlignItem;
  String Render() override;

 protected:
  THAlign Alignment() const override { return thCenter; }
};

class THtEditContexAlignRight : public THtEditContextAlignItem {
  HT_DECLARE_CLASS(THtEditContexAlignRight, THtEditContextAlignItem)
 public:
  using THtEditContextAlignItem::THtEditContextAlignItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;

 protected:
  THAlign Alignment() const override { return thRight; }
};

class THtEditContexAlignFull : public THtEditContextAlignItem {
  HT_DECLARE_CLASS(THtEditContexAlignFull, THtEditContextAlignItem)
 public:
  using THtEditContextAlignItem::THtEditContextAlignItem;
  String Render() override;

 protected:
  THAlign Alignment() const override { return thJustify; }
};

// The gallery of list styles: nine entries, each a small list drawn in its style.
class THtEditContextList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextListStyle : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextListStyle, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  // Not while table cells are selected.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  // The list around the caret; in no list, the parent of the caret's block, since a preview may join the block to
  // a neighbouring list and only their common parent gives both back.
  void SaveEditorState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 private:
  // The list of the entry's kind and style at the caret; False when Sender is no entry.
  Boolean ApplyEntry(TElement* Sender);
};

class THtEditContextIncreaseIndent : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextIncreaseIndent, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextDecreaseIndent : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextDecreaseIndent, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The spacing factors offered, as entries carrying "lineheight".
class THtEditContextLineHeightList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextLineHeightList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

// Line spacing: the user picks a factor, the document stores line-height = factor x 1.2.
class THtEditContextLineHeight : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextLineHeight, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
};

class THtEditContextClearFormat : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextClearFormat, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // Only with a selection.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The spacing factor a block's computed line-height shows: a plain number / 1.2, a percentage / 100 ("0.0#" in the
// user's number format), "1.0" for any other unit.
String LineSpacingFactorText(Single Value, TMeasureUnit Unit);
// The line-height an entry's factor text ("1,15" or "1.15") writes: factor x 1.2 as "0.##" with a "." (empty for
// text that is no number).
String LineHeightOfFactor(const String& Factor);

}  // namespace ht

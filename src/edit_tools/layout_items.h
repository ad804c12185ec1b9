// Toolbar items for a block's columns, the letter case of the selection, footnotes, the format painter, the float
// of an image and the emoji picker; with the rule that decides whether a toolbar shows its image items (an image
// is current and nothing is selected) or its text items.
#pragma once

#include "css/css_properties.h"
#include "edit_tools/context_live_item.h"

namespace ht {

// Columns and the rule between them: each entry previews while the pointer rests on it; each click is one undo
// step and the list stays open.
class THtEditContextColumns : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextColumns, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  // The text-item rule, and no cell selection.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void OnSubmenuElementEnter(TElement* Sender) override;

 private:
  // The entry's declaration on the caret's block; False for an element that is no entry.
  Boolean ApplyEntry(TElement* Sender);
};

class THtEditContextColumnList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextColumnList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  // Marks the entries of the block's column count and rule width.
  void UpdateState() override;
};

class THtEditContextTextCase : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextTextCase, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
};

class THtEditContextTextCaseList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextTextCaseList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
};

class THtEditContextFootnote : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextFootnote, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexFormatPainter : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContexFormatPainter, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The image items: shown only while an "img" or "svg" element is current and nothing is selected.
class THtEditContextImageItem : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextImageItem, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
};

// One float item: its face and the change it makes to the current replaced element.
class THtEditContextImageAlign : public THtEditContextImageItem {
  HT_DECLARE_CLASS(THtEditContextImageAlign, THtEditContextImageItem)
 public:
  using THtEditContextImageItem::THtEditContextImageItem;
  String Render() override;
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  virtual const char16_t* FaceId() const = 0;
  // The drawing inside the shared frame.
  virtual const char16_t* Drawing() const = 0;
  // The element's own declared float, its computed clear and display: whether this item shows active.
  virtual Boolean ActiveFor(TFloat OwnFloat, Byte Clear, TDisplayStyle Display) const = 0;
  virtual void Apply(TElement* E) const = 0;
};

class THtEditContextImageAlignLeft : public THtEditContextImageAlign {
  HT_DECLARE_CLASS(THtEditContextImageAlignLeft, THtEditContextImageAlign)
 public:
  using THtEditContextImageAlign::THtEditContextImageAlign;

 protected:
  const char16_t* FaceId() const override { return u"imageleft"; }
  const char16_t* Drawing() const override;
  Boolean ActiveFor(TFloat F, Byte Clear, TDisplayStyle) const override { return F == fLeft && Clear == 0; }
  void Apply(TElement* E) const override;
};

class THtEditContextImageAlignRight : public THtEditContextImageAlign {
  HT_DECLARE_CLASS(THtEditContextImageAlignRight, THtEditContextImageAlign)
 public:
  using THtEditContextImageAlign::THtEditContextImageAlign;

 protected:
  const char16_t* FaceId() const override { return u"imageright"; }
  const char16_t* Drawing() const override;
  Boolean ActiveFor(TFloat F, Byte Clear, TDisplayStyle) const override { return F == fRight && Clear == 0; }
  void Apply(TElement* E) const override;
};

class THtEditContextImageAlignInline : public THtEditContextImageAlign {
  HT_DECLARE_CLASS(THtEditContextImageAlignInline, THtEditContextImageAlign)
 public:
  using THtEditContextImageAlign::THtEditContextImageAlign;

 protected:
  const char16_t* FaceId() const override { return u"imageinline"; }
  const char16_t* Drawing() const override;
  Boolean ActiveFor(TFloat F, Byte, TDisplayStyle D) const override {
    return F == fNone && (D == dsInline || D == dsInlineBlock);
  }
  void Apply(TElement* E) const override;
};

class THtEditContextImageAlignClear : public THtEditContextImageAlign {
  HT_DECLARE_CLASS(THtEditContextImageAlignClear, THtEditContextImageAlign)
 public:
  using THtEditContextImageAlign::THtEditContextImageAlign;

 protected:
  const char16_t* FaceId() const override { return u"imageclear"; }
  const char16_t* Drawing() const override;
  Boolean ActiveFor(TFloat F, Byte, TDisplayStyle D) const override { return F == fNone && D == dsBlock; }
  void Apply(TElement* E) const override;
};

// The emoji picker: 42 faces; a pick inserts the picture itself (as a data URL) one character high.
class THtEditContextSmiles : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSmiles, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // No cell selection, nothing selected, no replaced element current.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextSmileList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSmileList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
};

// The first and last resource numbers of the emoji pictures ("X62976" ... "X63017": U+1F600 ... U+1F629).
constexpr Integer kFirstEmojiResource = 62976;
constexpr Integer kLastEmojiResource = 63017;

}  // namespace ht

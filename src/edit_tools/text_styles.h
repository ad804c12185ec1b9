// Named text styles ("Normal", "Header 1" ...): the process-wide style book, the toolbar button whose gallery shows
// every style with a sample drawn under the edited document's own style sheets, the live preview of a style on the
// caret's block (block styles retag it) or on the selection (inline styles wrap it), and the gallery's button that
// makes a new style from the formatting at the caret.
#pragma once

#include "base/object_list.h"
#include "edit_tools/context_live_item.h"

namespace ht {

class THtStyleBookItem : public TObject {
  HT_DECLARE_CLASS(THtStyleBookItem, TObject)
 public:
  THtStyleBookItem() = default;
  // As shown (translated at display).
  String Name;
  // The element's tag; empty means "span".
  String Tag;
  // Attribute text written on the element (type="cite").
  String Attr;
  // CSS declarations of the style.
  String Style;
  // Declared a block style; the gallery goes by the sample's rendered display instead.
  Boolean IsBlock = false;
};

class THtStyleBook : public THtObjectList {
  HT_DECLARE_CLASS(THtStyleBook, THtObjectList)
 public:
  THtStyleBook() : THtObjectList(true) {}
  THtStyleBookItem* Add(const String& AName, const String& ATag, const String& AAttr, const String& AStyle,
                        Boolean AIsBlock);
  THtStyleBookItem* Items(Integer Index) const { return GetItem(Index); }

 private:
  THtStyleBookItem* GetItem(Integer Index) const;
};

// The one style book of the process, with its ten default styles; made at the edit tools' start-up, freed at their
// shut-down (nil outside). Styles the user creates stay for the process's life and are stored nowhere.
extern THtStyleBook* StyleBook;
void CreateStyleBook();
void FreeStyleBook();

// The gallery: the single item of the text-style button's list.
class THtEditContextStyleList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextStyleList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // The entry of a new style inserted into the open gallery just before Sender.
  void AddItem(THtStyleBookItem* AItem, TElement* Sender);
};

class THtEditContextTextStyle : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextTextStyle, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  // An inline preview is applied to the selection.
  Boolean NeedRestore = false;
  // A block preview is applied to the caret's block.
  Boolean Changed = false;

  // Not while table cells are selected.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void HideSubmenu() override;

 private:
  // The snapshot applied back, without an inverse; both flags cleared.
  void RestorePreview();
  // The caret's block when a block style may retag it: not the document or its body, no cell or table, and (when
  // Different) not already of Tag.
  TElement* RetaggableBlock(const String& Tag, Boolean Different);
  void CreateStyle(TElement* Sender);
};

// The CSS a new style takes from E's computed style: colours, family, size and the four text styles that differ
// from the document's defaults (the family as a quoted CSS string).
String StyleCSSOf(TElement* E);

}  // namespace ht

// Toolbar items that each run one editor command: superscript and subscript, the spelling toolbar's suggestions and
// its add-word item, the walk to the next misspelled word, the alignment drop-down of a narrow docked toolbar, the
// print preview through the host's service, and copy.
#pragma once

#include <vector>

#include "css/css_properties.h"
#include "edit_tools/context_live_item.h"

namespace ht {

// Superscript and subscript: a click turns the other one off, then flips its own; active while the caret stands
// inside an element of its tag.
class THtEditContexSup : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContexSup, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContexSub : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContexSub, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void UpdateState() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// One suggested word of the spelling toolbar; the word is also the item's Id. A click puts the word in place of the
// word at the caret (one undo step), moves the caret to the next word and hides the toolbar.
class THtEditContextSpellItem : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSpellItem, THtEditContextHTMLItem)
 public:
  THtEditContextSpellItem(THtEditContextPanel* AOwner, const String& AWord);
  // The class makes no item without a word: a toolbar filled by class name gets one with an empty word.
  explicit THtEditContextSpellItem(THtEditContextPanel* AOwner) : THtEditContextSpellItem(AOwner, String()) {}
  String Word;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The last item of the spelling toolbar: Word is the misspelled word; a click adds it to the spell checker's list,
// hides the toolbar and redraws the marks.
class THtEditContextSpellAddItem : public THtEditContextSpellItem {
  HT_DECLARE_CLASS(THtEditContextSpellAddItem, THtEditContextSpellItem)
 public:
  using THtEditContextSpellItem::THtEditContextSpellItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextSpellNext : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSpellNext, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The paragraph alignment as one drop-down, in place of the four buttons on a docked toolbar narrower than 1000
// pixels at 96 DPI. Its face shows the icon of the caret's alignment.
class THtEditContextAlign : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextAlign, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  THAlign FLastAlign = thInherit;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  // The face follows the alignment in UpdateState.
  Boolean FaceUnchanged() override { return true; }
  void UpdateState() override;
  // Any click closes the list; an entry's then sets the alignment as one undo step.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The drop-down's list: the four alignments with their icons.
class THtEditContextAlignList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextAlignList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
};

// Print preview through the host's PrintPreviewService; offered only while a host has set one.
class THtEditContextPrint : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextPrint, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// Copy of the selection (or the picture at the caret); always offered.
class THtEditContextCopy : public THtEditContextItem {
  HT_DECLARE_CLASS(THtEditContextCopy, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The face icon of an alignment (empty for an alignment without one), and the entry id of the drop-down.
String AlignmentIcon(THAlign Align);

// The classes above, for lookups by class name (the shell's toolbars) and fuzzing.
const std::vector<CHtEditContextItem>& CommandItemClasses();

}  // namespace ht

/*
 * Turns lists of item classes into filled editor toolbars and finds a class by its name.
 * InstallEditorToolbars hands the editor a maker; when that maker runs with Fill set, it builds a
 * panel and passes it to AddDefaultToolbarItems, which picks one of the three private lists by the
 * kind of toolbar. The lists hold class references, not items, so one list can serve many panels.
 * The lookup by name goes through separate lists and does not read the toolbar defaults.
 */
#include "edit_tools/context_toolbars.h"

#include "edit_tools/character_items.h"
#include "edit_tools/border_items.h"
#include "edit_tools/command_items.h"
#include "edit_tools/formatting_item_classes.h"
#include "edit_tools/insert_dialog_items.h"
#include "edit_tools/layout_items.h"
#include "edit_tools/math_items.h"
#include "edit_tools/link_item.h"
#include "edit_tools/paragraph_items.h"
#include "edit_tools/table_items.h"
#include "edit_tools/text_styles.h"
#include "editor/html_editor.h"

namespace ht {

namespace {

// The order here is the order in which the panel receives the items. THtEditContextSpace stands in
// three places, so a class may occur more than once and the list must not be treated as a set. The
// four image alignment classes at the end are the ones that also open the image list.
std::vector<CHtEditContextItem> SelectionTextItems() {
  return {THtEditContexBold::ClassRef(),          THtEditContextItalic::ClassRef(),
          THtEditContextUnderline::ClassRef(),    THtEditContexStrike::ClassRef(),
          THtEditContextTextColor::ClassRef(),    THtEditContextBGColor::ClassRef(),
          THtEditContextBorder::ClassRef(),       THtEditContextTextCase::ClassRef(),
          THtEditContextClearFormat::ClassRef(),  THtEditContexFormatPainter::ClassRef(),
          THtEditContextFontSize::ClassRef(),     THtEditContextFont::ClassRef(),
          THtEditContextLineBreak::ClassRef(),    THtEditContexAlignLeft::ClassRef(),
          THtEditContexAlignCenter::ClassRef(),   THtEditContexAlignRight::ClassRef(),
          THtEditContexAlignFull::ClassRef(),     THtEditContextSpace::ClassRef(),
          THtEditContexAlignTop::ClassRef(),      THtEditContexAlignMiddle::ClassRef(),
          THtEditContexAlignBottom::ClassRef(),   THtEditContextSpace::ClassRef(),
          THtEditContextListStyle::ClassRef(),    THtEditContextDecreaseIndent::ClassRef(),
          THtEditContextIncreaseIndent::ClassRef(), THtEditContextSpace::ClassRef(),
          THtEditContextTextStyle::ClassRef(),    THtEditContextLineHeight::ClassRef(),
          THtEditContextMergeCells::ClassRef(),   THtEditContextColumns::ClassRef(),
          THtEditContextAddTable::ClassRef(),     THtEditContextSmiles::ClassRef(),
          THtEditContextFootnote::ClassRef(),     THtEditContextEquation::ClassRef(),
          THtEditContextLink::ClassRef(),
          THtEditContextImageAlignLeft::ClassRef(), THtEditContextImageAlignInline::ClassRef(),
          THtEditContextImageAlignRight::ClassRef(), THtEditContextImageAlignClear::ClassRef()};
}

// Shares the alignment, border and link classes with the text list; the copy and add-image classes
// are what it has beyond that list.
std::vector<CHtEditContextItem> SelectionImageItems() {
  return {THtEditContextImageAlignLeft::ClassRef(),  THtEditContextImageAlignInline::ClassRef(),
          THtEditContextImageAlignRight::ClassRef(), THtEditContextImageAlignClear::ClassRef(),
          THtEditContextBorder::ClassRef(),          THtEditContextCopy::ClassRef(),
          THtEditContextLink::ClassRef(),            THtEditContextAddImage::ClassRef()};
}

// Close to the text list but not a superset of it: it takes THtEditContextFontFlex where that one
// has THtEditContextFont, adds such classes as Sup, Sub, Symbol and Print, and leaves out Border,
// TextCase, MergeCells and Footnote. A class wanted in both toolbars has to be entered in both
// lists.
std::vector<CHtEditContextItem> ContextItems() {
  return {THtEditContexBold::ClassRef(),         THtEditContextItalic::ClassRef(),
          THtEditContextUnderline::ClassRef(),   THtEditContexStrike::ClassRef(),
          THtEditContextFontSize::ClassRef(),    THtEditContextFontFlex::ClassRef(),
          THtEditContexSup::ClassRef(),          THtEditContexSub::ClassRef(),
          THtEditContextSpace::ClassRef(),       THtEditContextTextColor::ClassRef(),
          THtEditContextBGColor::ClassRef(),     THtEditContexAlignLeft::ClassRef(),
          THtEditContexAlignCenter::ClassRef(),  THtEditContexAlignRight::ClassRef(),
          THtEditContexAlignFull::ClassRef(),    THtEditContextAlign::ClassRef(),
          THtEditContexAlignTop::ClassRef(),     THtEditContexAlignMiddle::ClassRef(),
          THtEditContexAlignBottom::ClassRef(),  THtEditContextClearFormat::ClassRef(),
          THtEditContexFormatPainter::ClassRef(), THtEditContextListStyle::ClassRef(),
          THtEditContextDecreaseIndent::ClassRef(), THtEditContextIncreaseIndent::ClassRef(),
          THtEditContextLineHeight::ClassRef(),  THtEditContextColumns::ClassRef(),
          THtEditContextAddTable::ClassRef(),    THtEditContextSmiles::ClassRef(),
          THtEditContextEquation::ClassRef(),    THtEditContextSymbol::ClassRef(),      THtEditContextLink::ClassRef(),
          THtEditContextSpellNext::ClassRef(),   THtEditContextPrint::ClassRef(),
          THtEditContextAddImage::ClassRef()};
}

}  // namespace

// The vector is built on the first call and lives until the program ends, so callers may keep the
// reference. FindEditContextItemClass searches this list before the others.
const std::vector<CHtEditContextItem>& EditContextItemClasses() {
  static const std::vector<CHtEditContextItem> classes = {
      THtEditContextSpace::ClassRef(),     THtEditContextLineBreak::ClassRef(),   THtEditContexBold::ClassRef(),
      THtEditContextItalic::ClassRef(),    THtEditContextUnderline::ClassRef(),   THtEditContexStrike::ClassRef(),
      THtEditContextColor::ClassRef(),     THtEditContextTextColor::ClassRef(),   THtEditContextBGColor::ClassRef(),
      THtEditContextFontList::ClassRef(),  THtEditContextFont::ClassRef(),        THtEditContextFontFlex::ClassRef(),
      THtEditContextFontSizeList::ClassRef(), THtEditContextFontSize::ClassRef()};
  return classes;
}

// Compares the name with each list in turn and returns the first match, so if two lists held the
// same class name the earlier list would win. "THtEditContexBold" is found in the first list and
// the later ones are not read; an unknown name runs through them all and gives nullptr, which the
// caller has to check.
CHtEditContextItem FindEditContextItemClass(StringView Name) {
  for (CHtEditContextItem c : EditContextItemClasses())
    if (c->ClassNameView() == Name) return c;
  for (CHtEditContextItem c : FormattingItemClasses())
    if (c->ClassNameView() == Name) return c;
  for (CHtEditContextItem c : CommandItemClasses())
    if (c->ClassNameView() == Name) return c;
  for (CHtEditContextItem c : MathToolbarItems())
    if (c->ClassNameView() == Name) return c;
  // The equation class is compared by itself, after the lists.
  if (THtEditContextEquation::ClassRef()->ClassNameView() == Name) return THtEditContextEquation::ClassRef();
  return nullptr;
}

// Adds to whatever the panel already holds; nothing is cleared first. A repeated class such as the
// space is passed to Add once for each place it has in the list.
void AddDefaultToolbarItems(THtEditContextPanel& Panel, THtEditorToolbarKind Kind) {
  switch (Kind) {
    case etkSelectionText:
      for (CHtEditContextItem c : SelectionTextItems()) Panel.Add(c);
      break;
    case etkSelectionImage:
      for (CHtEditContextItem c : SelectionImageItems()) Panel.Add(c);
      break;
    case etkContext:
      for (CHtEditContextItem c : ContextItems()) Panel.Add(c);
      break;
    case etkSpell:
      // Its items come from the word at the caret (AddSpellingItems).
      break;
  }
}

void InstallEditorToolbars() {
  // The lambda captures nothing, so it depends on no object that could go before it does. With
  // Fill false the panel comes back without default items, and the caller decides what goes in.
  SetEditorToolbarMaker([](THtmlEditor* Editor, THtEditorToolbarKind Kind, Boolean Fill) {
    auto panel = std::make_unique<THtEditContextPanel>(Editor, nullptr);
    if (Fill) AddDefaultToolbarItems(*panel, Kind);
    // The move gives the panel to the caller as its base type; the maker keeps no pointer to it.
    return std::unique_ptr<THtEditorToolbar>(std::move(panel));
  });
}

// Undoes InstallEditorToolbars by putting a null maker in place of the lambda.
void RemoveEditorToolbars() { SetEditorToolbarMaker(nullptr); }

}  // namespace ht

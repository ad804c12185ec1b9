#include "edit_tools/context_toolbars.h"

#include "edit_tools/character_items.h"
#include "edit_tools/command_items.h"
#include "edit_tools/formatting_item_classes.h"
#include "editor/html_editor.h"

namespace ht {

namespace {

// The classes of the default lists that are not built yet are left out; each list keeps the others' order.
std::vector<CHtEditContextItem> SelectionTextItems() {
  return {THtEditContexBold::ClassRef(),       THtEditContextItalic::ClassRef(),  THtEditContextUnderline::ClassRef(),
          THtEditContexStrike::ClassRef(),     THtEditContextTextColor::ClassRef(), THtEditContextBGColor::ClassRef(),
          THtEditContextFontSize::ClassRef(),  THtEditContextFont::ClassRef(),    THtEditContextLineBreak::ClassRef(),
          THtEditContextSpace::ClassRef(),     THtEditContextSpace::ClassRef(),   THtEditContextSpace::ClassRef()};
}

std::vector<CHtEditContextItem> ContextItems() {
  return {THtEditContexBold::ClassRef(),      THtEditContextItalic::ClassRef(),    THtEditContextUnderline::ClassRef(),
          THtEditContexStrike::ClassRef(),    THtEditContextFontSize::ClassRef(),  THtEditContextFontFlex::ClassRef(),
          THtEditContextSpace::ClassRef(),    THtEditContextTextColor::ClassRef(), THtEditContextBGColor::ClassRef()};
}

}  // namespace

const std::vector<CHtEditContextItem>& EditContextItemClasses() {
  static const std::vector<CHtEditContextItem> classes = {
      THtEditContextSpace::ClassRef(),     THtEditContextLineBreak::ClassRef(),   THtEditContexBold::ClassRef(),
      THtEditContextItalic::ClassRef(),    THtEditContextUnderline::ClassRef(),   THtEditContexStrike::ClassRef(),
      THtEditContextColor::ClassRef(),     THtEditContextTextColor::ClassRef(),   THtEditContextBGColor::ClassRef(),
      THtEditContextFontList::ClassRef(),  THtEditContextFont::ClassRef(),        THtEditContextFontFlex::ClassRef(),
      THtEditContextFontSizeList::ClassRef(), THtEditContextFontSize::ClassRef()};
  return classes;
}

CHtEditContextItem FindEditContextItemClass(StringView Name) {
  for (CHtEditContextItem c : EditContextItemClasses())
    if (c->ClassNameView() == Name) return c;
  for (CHtEditContextItem c : FormattingItemClasses())
    if (c->ClassNameView() == Name) return c;
  for (CHtEditContextItem c : CommandItemClasses())
    if (c->ClassNameView() == Name) return c;
  return nullptr;
}

void AddDefaultToolbarItems(THtEditContextPanel& Panel, THtEditorToolbarKind Kind) {
  switch (Kind) {
    case etkSelectionText:
      for (CHtEditContextItem c : SelectionTextItems()) Panel.Add(c);
      break;
    case etkSelectionImage:
      // Its items (image alignment, border, copy, link, picture) are not built yet.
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
  SetEditorToolbarMaker([](THtmlEditor* Editor, THtEditorToolbarKind Kind, Boolean Fill) {
    auto panel = std::make_unique<THtEditContextPanel>(Editor, nullptr);
    if (Fill) AddDefaultToolbarItems(*panel, Kind);
    return std::unique_ptr<THtEditorToolbar>(std::move(panel));
  });
}

void RemoveEditorToolbars() { SetEditorToolbarMaker(nullptr); }

}  // namespace ht

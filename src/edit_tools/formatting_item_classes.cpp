/*
 * Gathers the class references of the formatting items from the item headers into one list that
 * callers search. An item that opens a list stands here together with its list class, such as
 * THtEditContextColumns and THtEditContextColumnList. Abstract bases such as
 * THtEditContextImageAlign are left out, and only the concrete items derived from them are named.
 * A new item has to be added here by hand to be found through this list.
 */
#include "edit_tools/formatting_item_classes.h"

#include "edit_tools/border_items.h"
#include "edit_tools/insert_dialog_items.h"
#include "edit_tools/layout_items.h"
#include "edit_tools/link_item.h"
#include "edit_tools/paragraph_items.h"
#include "edit_tools/table_items.h"
#include "edit_tools/text_styles.h"

namespace ht {

const std::vector<CHtEditContextItem>& FormattingItemClasses() {
  // Built on the first call rather than at program start, so it doesn't depend on the order in
  // which other source files initialise their statics. Later calls return the same vector.
  static const std::vector<CHtEditContextItem> classes = {
      THtEditContexAlignLeft::ClassRef(),       THtEditContexAlignCenter::ClassRef(),
      THtEditContexAlignRight::ClassRef(),      THtEditContexAlignFull::ClassRef(),
      THtEditContextList::ClassRef(),           THtEditContextListStyle::ClassRef(),
      THtEditContextIncreaseIndent::ClassRef(), THtEditContextDecreaseIndent::ClassRef(),
      THtEditContextLineHeightList::ClassRef(), THtEditContextLineHeight::ClassRef(),
      THtEditContextClearFormat::ClassRef(),    THtEditContextStyleList::ClassRef(),
      THtEditContextTextStyle::ClassRef(),      THtEditContextBorder::ClassRef(),
      THtEditContextBorderPanel::ClassRef(),    THtEditContextAddTable::ClassRef(),
      THtEditContextAddTableList::ClassRef(),   THtEditContextMergeCells::ClassRef(),
      THtEditContexAlignTop::ClassRef(),        THtEditContexAlignMiddle::ClassRef(),
      THtEditContexAlignBottom::ClassRef(),     THtEditContextColumns::ClassRef(),
      THtEditContextColumnList::ClassRef(),     THtEditContextTextCase::ClassRef(),
      THtEditContextTextCaseList::ClassRef(),   THtEditContextFootnote::ClassRef(),
      THtEditContexFormatPainter::ClassRef(),   THtEditContextImageAlignLeft::ClassRef(),
      THtEditContextImageAlignInline::ClassRef(), THtEditContextImageAlignRight::ClassRef(),
      THtEditContextImageAlignClear::ClassRef(),  THtEditContextSmiles::ClassRef(),
      THtEditContextSmileList::ClassRef(),      THtEditContextLink::ClassRef(),
      THtEditContextSymbol::ClassRef(),     THtEditContextAddImage::ClassRef()};
  return classes;
}

}  // namespace ht

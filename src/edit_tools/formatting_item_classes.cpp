#include "edit_tools/formatting_item_classes.h"

#include "edit_tools/border_items.h"
#include "edit_tools/paragraph_items.h"
#include "edit_tools/text_styles.h"

namespace ht {

const std::vector<CHtEditContextItem>& FormattingItemClasses() {
  static const std::vector<CHtEditContextItem> classes = {
      THtEditContexAlignLeft::ClassRef(),       THtEditContexAlignCenter::ClassRef(),
      THtEditContexAlignRight::ClassRef(),      THtEditContexAlignFull::ClassRef(),
      THtEditContextList::ClassRef(),           THtEditContextListStyle::ClassRef(),
      THtEditContextIncreaseIndent::ClassRef(), THtEditContextDecreaseIndent::ClassRef(),
      THtEditContextLineHeightList::ClassRef(), THtEditContextLineHeight::ClassRef(),
      THtEditContextClearFormat::ClassRef(),    THtEditContextStyleList::ClassRef(),
      THtEditContextTextStyle::ClassRef(),      THtEditContextBorder::ClassRef(),
      THtEditContextBorderPanel::ClassRef()};
  return classes;
}

}  // namespace ht

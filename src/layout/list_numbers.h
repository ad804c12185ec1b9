// The numbers list items show: the list's "start" and "reversed", each item's "value", counted once per list and kept
// until the tree or an attribute changes, so that painting a long list costs no walk over its items per item.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TElement;

// The ordinal value of a list item among the "li" children of its parent: its own "value" when that is a number,
// else one on from the item before it (one less in a reversed list); the first item without a value takes the
// list's "start", or 1 (the item count when reversed). Other elements shown as list items count their siblings of the
// same tag from the start. Kept within the integer range.
Integer ListItemNumber(TElement* Item);

}  // namespace ht

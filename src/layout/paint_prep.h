// The notes that let the walk before a paint skip subtrees without work (TElement::BeforePaint) stay current across
// edits and layouts: what can give a subtree work marks its way up, and elements that leave forget their lists.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TElement;

// The walk before a paint must reach E again (inserted, or given scroll bars): its note and its ancestors' say so,
// and a parent of many children lists it among those with work.
void NotePaintPrepChanged(TElement* E);
// E leaves its parent's list of children with work; Own also drops E's own list (E goes, or leaves the document).
void ForgetPaintPrep(TElement* E, Boolean Own);

}  // namespace ht

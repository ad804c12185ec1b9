// The items a document adds to its viewer's popup menu. An element offers a menu by a child "popup-menu" whose
// tagged children are the items ("caption", "name", "onclick" kept as the item's hint, "imageindex"); the menu of
// a point is that of the element under it or of its nearest ancestor that offers one. The items the document added
// carry kDocumentMenuItemTag, so that the next popup takes them away before it adds its own.
//
// Markup decides these items, so they are bounded: at most kMaxDocumentMenuItems items of captions of at most
// kMaxDocumentMenuCaption characters; the menu shows captions as plain text.
#pragma once

#include "platform/rtl/component.h"
#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class TElement;
class TPopupMenu;

inline constexpr Int64 kDocumentMenuItemTag = 9928837;
inline constexpr Integer kMaxDocumentMenuItems = 100;
inline constexpr Integer kMaxDocumentMenuCaption = 200;

// The "popup-menu" node that describes the menu of E: the first such child of E or of its nearest ancestor that
// has one; nil when none does.
THtNode* DocumentPopupMenuNode(TElement* E);
// Deletes the document's items at the end of the menu, from the last one back to the first item of the host's.
void RemoveDocumentMenuItems(TPopupMenu& Menu);
// Adds the items of MenuNode (a separator first when the menu already has items), each with OnClick; answers how
// many items of the node were added.
Integer AddDocumentMenuItems(TPopupMenu& Menu, THtNode* MenuNode, const TNotifyEvent& OnClick);

}  // namespace ht

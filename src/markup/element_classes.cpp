/*
 * Maps tag names to node classes; registration and lookup both lower the tag, so they meet on one
 * key.
 */
#include "markup/element_classes.h"

#include "platform/rtl/strings.h"

namespace ht {

TElementClasses::TElementClasses()
    : THtObjectDictionary(127, true, FieldOffset<&THtElementClassContainer::Tag>),
      DefaultClass(THtmlNode::ClassRef()) {}

THtNodeClass TElementClasses::GetElementClass(StringView Tag) const {
  if (Tag.empty()) return TextClass;
  // Only a tag with capitals pays for a lowered copy: "DIV" is searched as "div", "div" as it
  // stands.
  bool hasUpper = false;
  for (Char c : Tag)
    if (c >= u'A' && c <= u'Z') {
      hasUpper = true;
      break;
    }
  TObject* found = hasUpper ? Find(LowerCase(Tag)) : Find(Tag);
  // An entry registered with a null class returns null here, without fallback.
  if (found) return static_cast<THtElementClassContainer*>(found)->NodeClass;
  return UnregisteredTagClass ? UnregisteredTagClass : DefaultClass;
}

void TElementClasses::RegisterClass(StringView Tag, THtNodeClass NodeClass) {
  String tag = LowerCase(Tag);
  if (tag == u"*") UnregisteredTagClass = NodeClass;
  if (tag.empty()) TextClass = NodeClass;
  AddItem(new THtElementClassContainer(tag, NodeClass));
}

}  // namespace ht

// The tag registry: for a tag name, the node class that represents it. A document root answers the node hook
// GetElementClass from its registry for every tag its builder meets.
#pragma once

#include "base/dictionary.h"
#include "markup/node.h"

namespace ht {

// One registry entry; the tag (lower-cased by the registering code) is the dictionary's key.
class THtElementClassContainer : public TObject {
 public:
  THtElementClassContainer(const String& ATag, THtNodeClass ANodeClass) : Tag(ATag), NodeClass(ANodeClass) {}
  String Tag;
  THtNodeClass NodeClass;
};

class TElementClasses : public THtObjectDictionary {
 public:
  TElementClasses();

  // Class for tags without an entry; set by registering "*".
  THtNodeClass UnregisteredTagClass = nullptr;
  // Class for text nodes; set by registering the empty tag.
  THtNodeClass TextClass = nullptr;
  // Class for tags without an entry while UnregisteredTagClass is unset; the owning layer may replace it.
  THtNodeClass DefaultClass;

  // The empty tag gives TextClass (nullptr when none); other tags are looked up with A-Z lowered, falling back to
  // UnregisteredTagClass, then DefaultClass.
  THtNodeClass GetElementClass(StringView Tag) const;
  // Adds an entry for Tag (A-Z lowered); "*" also sets UnregisteredTagClass and the empty tag TextClass. A second
  // registration of a tag replaces the first.
  void RegisterClass(StringView Tag, THtNodeClass NodeClass);
};

}  // namespace ht

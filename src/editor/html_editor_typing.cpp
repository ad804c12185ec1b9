// The editor control's answers to typing: the host's surrogate-pair handler, the link made from a typed address and
// the change notification after each typed character.
#include "editor/html_editor.h"

namespace ht {

Boolean THtmlEditor::DoSurrogatePair(Char High, Char Low) {
  return FOnSurrogatePair && FOnSurrogatePair(this, High, Low);
}

void THtmlEditor::DoURLDetected(TElement* Link) {
  if (fOnURLDetected) fOnURLDetected(Link);
}

void THtmlEditor::DoAfterChange() {
  if (fAfterChange) fAfterChange(this);
}

}  // namespace ht

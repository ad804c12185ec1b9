/*
 * Builds the editor's assertion exception and looks characters up in the word separators.
 */
#include "editor/core/editor_types.h"

#include <string>

namespace ht {

void EditorAssertionFailure(Integer Line) {
  throw EAssertionFailed(std::string("Assertion failure (") + kEditorModule + ", line " + std::to_string(Line) + ")");
}

Boolean IsEditorWordSeparator(Char C) {
  // Zero ends the separator string and is no separator itself.
  if (C == 0) return false;
  for (const Char* p = kWordSeparators; *p; ++p)
    if (*p == C) return true;
  return false;
}

}  // namespace ht

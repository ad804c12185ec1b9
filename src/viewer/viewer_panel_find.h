// Finding and replacing text in a document through its selection, as the viewer's find and replace dialogs do.
// A hit is selected (its text element, from its position to the position after it); a search goes on from the
// selection: down from its end, up from before its start; without a selection from the top (down) or the bottom
// (up) of the document.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TElement;
class THtDocument;

struct THtFindOptions {
  Boolean Down = true;
  Boolean MatchCase = false;
  // A hit with a letter right before or right after it inside its text is part of a longer word and is skipped.
  Boolean WholeWord = false;
};

// Whether the Length characters at the 1-based Pos of Text stand as a word of their own: no letter before them
// and none after them.
Boolean IsWholeWordHit(StringView Text, Integer Pos, Integer Length);

// Selects the next hit of Text after (or before) the selection and answers its element; without one the selection
// is cleared and the answer is nil. An empty Text finds nothing and changes nothing.
TElement* FindNextInDocument(THtDocument& Doc, const String& Text, const THtFindOptions& Options);

// Replaces the selection by Replacement when it holds Text (by the options), then selects the next hit as
// FindNextInDocument does. Answers whether a replacement was made.
Boolean ReplaceSelectedHit(THtDocument& Doc, const String& Text, const String& Replacement,
                           const THtFindOptions& Options);

// Replaces every hit of Text in the whole document (Options.Down is not used) and answers how many. The hits are
// those of the text before any replacement, so a replacement that contains Text is not searched again; the
// document is laid out once at the end. At most kMaxReplaceAll replacements are made in one call.
inline constexpr Integer kMaxReplaceAll = 100000;
Integer ReplaceAllInDocument(THtDocument& Doc, const String& Text, const String& Replacement,
                             const THtFindOptions& Options);

}  // namespace ht

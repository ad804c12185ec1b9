// The built-in style sheets and the process-wide values the engine's start-up makes: the user-agent sheet (parsed on
// first use), the second built-in sheet, the default media set, the named page sizes, and the readings of
// presentational HTML attribute values (align, font size).
#pragma once

#include "css/css_properties.h"
#include "platform/rtl/types.h"

namespace ht {

class TCSSStyleSheet;
class TCSSMediaSet;

// The user-agent sheet: built on the first call (thread-safely) with rule-order numbers from 1 and every selector of
// weight 0; freed by the engine's shut-down.
TCSSStyleSheet* DefaultStyleSheet();
// The second built-in sheet (rule-order numbers from 101), made at start-up. No cascade reads it.
TCSSStyleSheet* BaseStyleSheet();
// The media set of every rule outside @media and of declaration lists: no media, no limits, never tested. Made at
// start-up; nil before.
TCSSMediaSet* DefaultMediaSet();
// The user-agent sheet's text.
StringView UserAgentStyleSheetText();

struct TPageSize {
  StringView Name;
  Integer Width;   // millimetres
  Integer Height;  // millimetres
};
constexpr Integer PageSizeCount = 13;
extern const TPageSize PageSizes[PageSizeCount];

// An HTML align attribute by its first letter: c center, j justify, r right, x x-center; anything else left.
THAlign HtmlAlignToHAlign(StringView Value);
// An HTML font size attribute ("1" to "7", "+1", "-1", "12pt") in pixels; unreadable text gives 10.
Integer HtmlFontSizeToPx(StringView Value);

// Engine start-up steps (InitCSSEngine calls them): the default media set and the second built-in sheet; and their
// release with the user-agent sheet.
void CreateBuiltInSheets();
void FreeBuiltInSheets();

}  // namespace ht

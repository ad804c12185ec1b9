// Helpers of the JavaScript writer (script_jscript.cpp); the writers themselves are AsJScript of the engine, its
// routines, statements and expressions.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// A script string's text for a JavaScript string literal in either quote: backslash, both quotes, tab, backspace,
// CR, LF and the two Unicode line separators escaped, so that no text ends the literal or the line.
String JScriptEscape(StringView S);
// A script name as the JavaScript text names it: lower case, with an "x" in front of a JavaScript reserved word.
String JScriptName(StringView Name);
// A number as "0.########" writes it: at most eight decimals, no trailing zeros, a point as separator.
String JScriptFloat(double V);

}  // namespace ht

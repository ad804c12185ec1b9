// Colour values: every colour written in markup, style sheets or the editing tools becomes a 32-bit ARGB value
// here (alpha in the top byte), and ARGB values are written back as hexadecimal text.
//
// Special results: 0x00FFFFFF "transparent", 0x1FFFFFFF "none", 1 for text that is not a readable colour,
// 0xFF000000 for the empty text. The name lookups answer 0 for an unknown name.
//
// The named-colour dictionary is built by ColorValuesStartup (the markup layer's start-up calls it). System colour
// names resolve through one process-wide theme-colour callback; without one, they are unknown.
#pragma once

#include <vector>

#include "platform/rtl/types.h"

namespace ht {

struct TColorPair {
  String Name;
  Cardinal Value = 0;
};

// Resolves a system colour index to an opaque ARGB colour; 0 means "not found".
using TThemeColorProc = Cardinal (*)(Integer SysColor);

// The process-wide theme-colour callback (installed at start-up; the viewer layer may replace it).
void SetThemeColorProc(TThemeColorProc Proc);
TThemeColorProc GetThemeColorProc();

// The 142 named colours (0xRRGGBB, lower-case names) and the 41 system colour names with their system colour
// indexes, in alphabetical order. Filled by ColorValuesStartup.
const std::vector<TColorPair>& NamedColors();
const std::vector<TColorPair>& SystemColorNames();

// Builds and frees the tables and the name dictionary (reference-counted).
void ColorValuesStartup();
void ColorValuesShutdown();

Cardinal ColorNameToARGB(StringView Name);
Cardinal SysColorNameToARGB(StringView Name);
Cardinal RGBAToARGB(StringView Text);
Cardinal HtmlColorToARGB(StringView Text);
Cardinal HtmlColorToARGBEx(StringView Text, Boolean& IsSysColor);
String ColorToHex6(Cardinal Color);
String ARGBToHtmlColor(Cardinal Color);

// The colour-value form of the red/blue exchange clears the alpha byte; the one among the graphics routines keeps
// it. This one lives in its own namespace so that both can be reached by their name.
namespace color_values {
Cardinal SwapRedBlue(Cardinal Color);
}

}  // namespace ht

// Unicode general categories of code points, from a table generated out of the Unicode character database
// (tools/gen_unicode_categories.py). Word scanners use the letter and number classes, which the ASCII-only helpers
// of strings.h cannot answer for other scripts.
#pragma once

#include <array>
#include <cstdint>

namespace ht {

// The general categories, in the order in which the generated table stores them.
enum TUnicodeCategory : uint8_t {
  ucUppercaseLetter,       // Lu
  ucLowercaseLetter,       // Ll
  ucTitlecaseLetter,       // Lt
  ucModifierLetter,        // Lm
  ucOtherLetter,           // Lo
  ucNonSpacingMark,        // Mn
  ucSpacingMark,           // Mc
  ucEnclosingMark,         // Me
  ucDecimalNumber,         // Nd
  ucLetterNumber,          // Nl
  ucOtherNumber,           // No
  ucConnectorPunctuation,  // Pc
  ucDashPunctuation,       // Pd
  ucOpenPunctuation,       // Ps
  ucClosePunctuation,      // Pe
  ucInitialPunctuation,    // Pi
  ucFinalPunctuation,      // Pf
  ucOtherPunctuation,      // Po
  ucMathSymbol,            // Sm
  ucCurrencySymbol,        // Sc
  ucModifierSymbol,        // Sk
  ucOtherSymbol,           // So
  ucSpaceSeparator,        // Zs
  ucLineSeparator,         // Zl
  ucParagraphSeparator,    // Zp
  ucControl,               // Cc
  ucFormat,                // Cf
  ucSurrogate,             // Cs
  ucPrivateUse,            // Co
  ucUnassigned,            // Cn
};

namespace detail {
// Latin-1 answers from a direct table; everything above from a binary search over the runs.
extern const std::array<TUnicodeCategory, 256> Latin1Categories;
TUnicodeCategory LookupUnicodeCategory(char32_t cp);
}  // namespace detail

// The category of a code point; values above U+10FFFF are unassigned. A UTF-16 code unit may be passed as it is:
// a surrogate answers ucSurrogate.
inline TUnicodeCategory GetUnicodeCategory(char32_t cp) {
  return cp < 256 ? detail::Latin1Categories[cp] : detail::LookupUnicodeCategory(cp);
}

// Lu, Ll, Lt, Lm, Lo.
inline bool IsUnicodeLetter(char32_t cp) { return GetUnicodeCategory(cp) <= ucOtherLetter; }
// Nd, Nl, No.
inline bool IsUnicodeNumber(char32_t cp) {
  const TUnicodeCategory c = GetUnicodeCategory(cp);
  return c >= ucDecimalNumber && c <= ucOtherNumber;
}
inline bool IsUnicodeLetterOrNumber(char32_t cp) {
  const TUnicodeCategory c = GetUnicodeCategory(cp);
  return c <= ucOtherLetter || (c >= ucDecimalNumber && c <= ucOtherNumber);
}

}  // namespace ht

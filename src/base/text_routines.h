// Small text and number routines used all over the engine: prefix and suffix tests, a fast character search,
// tokens, replacing, blank tests, a checksum, and number parsing and formatting with "." as decimal point whatever
// the locale. Positions are 1-based. Nothing here keeps state beyond the tables built once by
// TextRoutinesStartup().
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace ht {

// Probes the processor, picks the character search and fills the CRC-32 table. Called by BaseStartup.
void TextRoutinesStartup();

// Text tests and searches.
// True when s begins with start; False for an empty start or one longer than s.
bool StartsWith(StringView s, StringView start);
bool StartsWith(std::string_view s, std::string_view start);
inline bool StrStartsWith(StringView s, StringView start) { return StartsWith(s, start); }
inline bool StrStartsWith(std::string_view s, std::string_view start) { return StartsWith(s, start); }
// True when s ends with tail; True for an empty tail, False for one longer than s.
bool EndsWith(StringView s, StringView tail);
inline bool StrEndsWith(StringView s, StringView tail) { return EndsWith(s, tail); }
// 1-based position of the first c at or after Start (below 1 counts as 1); 0 when none.
Integer FindChar(Char c, StringView s, Integer Start = 1);
inline Integer CharPosFrom(Char c, StringView s, Integer Start = 1) { return FindChar(c, s, Start); }
bool StrInArray(StringView S, std::initializer_list<StringView> items);
bool StrInArray(StringView S, const std::vector<String>& items);
// True when s is empty or every code unit is 32 or less.
bool BlankString(StringView s);
inline bool IsBlank(StringView s) { return BlankString(s); }
// True for a null pointer or a terminated text of only tab, LF, CR, blank and no-break space.
bool IsBlankPChar(const Char* p);
// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion) over the low byte of each unit up to the
// first U+0000.
Cardinal CalcStrCrc32(StringView s);
inline Cardinal StrCRC32(StringView s) { return CalcStrCrc32(s); }
inline Char LowerAsciiChar(Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c; }

// Changing texts.
// Replaces every oldChar by newChar in place; the string is only touched when oldChar occurs.
void ReplaceChar(String& S, Char oldChar, Char newChar);
// Case-sensitive, left to right, non-overlapping; the source unchanged when nothing matches.
String FastReplace(StringView source, StringView pattern, StringView replacement);
// Cuts the next token off S. With skip set the token comes without its leading separators and the one separator
// after it is dropped from S; without it the leading separators stay in the token and S keeps the separator.
String CutToken(String& S, StringView separators, bool skip);
void AppendWithSeparator(String& S, StringView text, StringView separator);

// Numbers.
// Fast parser for "[blanks][sign]digits[.|,digits][e[-]digits]": only the first seven fraction digits count,
// exponents of 17 or more (either sign) give 0, "e+" is not accepted, and anything not consumed whole gives 0.
double iStrToFloat(StringView s);
inline double FastStrToFloat(StringView s) { return iStrToFloat(s); }
// Hexadecimal with an optional "0x" and trailing "h"/"H"; letters g-z count 16-35, other characters -1; the sum
// wraps in 32 bits.
Integer HexStrToInt(StringView s);
// Pattern formatting ("0.00", "#,##0.###", "0.0E+00", sections "pos;neg;zero", quoted literals) with "." as
// decimal point and a blank as thousands separator.
String FormatFloatDot(StringView format, double value);
// At most Digits decimals, no trailing zeros, no zero before the point (.05); halves to even. Raises
// EIntOverflow for Digits of 19 or more.
String FloatToStrDigits(double value, Integer Digits);
// Appends FloatToStrDigits(value, Digits) to out; allocates only when out has to grow.
void AppendFloatToStrDigits(String& out, double value, Integer Digits);
inline bool InRangeI(Integer value, Integer min, Integer max) { return min <= value && value <= max; }
inline bool InRangeF(Single value, Single min, Single max) { return min <= value && value <= max; }
// Stores value into count consecutive 32-bit cells (nothing for a count of 0 or less).
void FillDWords(Cardinal value, void* dest, Integer count);

// Processor probes for the vector pixel routines of the drawing layer.
bool CPUHasSSE2();
bool CPUHasSSE42();
bool CPUHasAVX2();

// The scalar and vector searches themselves, for tests and benchmarks that compare them. Both take the units
// from index 0 of s and return a 0-based index or -1.
Integer FindCharScalar(Char c, const Char* s, Integer count);
Integer FindCharVector(Char c, const Char* s, Integer count);
// True when the vector search was chosen at start-up.
bool FindCharUsesVector();

}  // namespace ht

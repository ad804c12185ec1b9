// String helpers with classic 1-based, clamping semantics: an index below 1 counts as 1, a start past the end gives
// an empty result, a count that runs past the end stops at the end. Case mapping here is ASCII only.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

// Count characters of s from the 1-based position index.
String Copy(StringView s, Integer index, Integer count);
std::string Copy(std::string_view s, Integer index, Integer count);
// 1-based position of sub in s, 0 when absent or sub is empty.
Integer Pos(StringView sub, StringView s);
Integer Pos(Char c, StringView s);
// Like Pos, searching from the 1-based offset; 0 when offset is below 1 or past the end.
Integer PosEx(StringView sub, StringView s, Integer offset = 1);
Integer PosEx(Char c, StringView s, Integer offset = 1);
// Removes count characters from the 1-based position index; nothing when index is out of range.
void Delete(String& s, Integer index, Integer count);
// Inserts sub before the 1-based position index (clamped to 1 .. Length + 1).
void Insert(StringView sub, String& s, Integer index);

inline Char AsciiLower(Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c; }
inline Char AsciiUpper(Char c) { return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c; }
String LowerCase(StringView s);
String UpperCase(StringView s);
// Ordinal comparisons: CompareStr by code unit; CompareText ignoring the case of ASCII letters. <0, 0, >0.
Integer CompareStr(StringView a, StringView b);
Integer CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
bool SameStr(StringView a, StringView b);

String Trim(StringView s);       // removes code units <= U+0020 at both ends
String TrimLeft(StringView s);
String TrimRight(StringView s);

String IntToStr(Int64 v);
String IntToHex(UInt64 v, Integer digits);  // upper-case, at least digits digits
// Decimal integer with optional sign and surrounding blanks; hexadecimal with "$" or "0x". Failure gives def.
Integer StrToIntDef(StringView s, Integer def);
bool TryStrToInt(StringView s, Integer& value);
// Strictly a decimal integer of 32 bits: an optional sign and digits, no blanks, no hexadecimal (an index taken from
// a name or a URL, where anything else means the name is not an index).
bool TryStrToIntStrict(StringView s, Integer& value);
Integer StrToInt(StringView s);  // raises EConvertError "'<s>' is not a valid integer value"

// The first unit equal to c in [p, end), or end; eight units a step where the processor has vector registers.
const Char* FindUnit(const Char* p, const Char* end, Char c) noexcept;
// The first unit equal to a or to b in [p, end), or end.
const Char* FindEitherUnit(const Char* p, const Char* end, Char a, Char b) noexcept;
// The first unit equal to a, b or c in [p, end), or end.
const Char* FindAnyUnit(const Char* p, const Char* end, Char a, Char b, Char c) noexcept;

// ASCII-only conversions for literals and identifiers.
String AsciiToString(std::string_view s);

}  // namespace ht

/*
 * Implements the tagged value type of the script runtime: construction, conversion, arithmetic,
 * comparison and the texts of its values. FType tells how the 64-bit FData is read; strings and
 * arrays sit in reference-counted blocks, and a writer first takes a private copy of a block that
 * others hold. The bytes of a block are charged to the thread's current memory account before the
 * text or elements are stored, and are credited when the block is freed. The operators first
 * settle Null, then choose a common numeric class for both operands, compute in that class and
 * write the result into the left one. Conversions raise a cast or overflow error when a value has
 * no reading in the target type.
 */
#include "platform/rtl/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/rtl/code_pages.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/strings.h"

namespace ht {

using variant_detail::TArrayRec;
using variant_detail::TCharge;
using variant_detail::TStrRec;

namespace {

// Set and restored by TVariantMemoryScope. While it is null, new blocks carry no account and are
// not counted.
constinit thread_local TVariantMemoryAccount* tCurrentAccount = nullptr;

// Charges a block of Bytes to the thread's current account (first raising when it would pass the limit).
void ChargeNew(TCharge& c, Int64 Bytes) {
  // The account is recorded after Charge has returned, so a refusal raised there leaves c without
  // an account and the block's destructor credits nothing. The reference keeps the account alive
  // for as long as the block is, even after the scope that installed it has ended.
  TVariantMemoryAccount* a = tCurrentAccount;
  if (!a) return;
  a->Charge(Bytes);
  a->AddRef();
  c.Account = a;
  c.Bytes = Bytes;
}
// A block's size changes to Bytes.
void Recharge(TCharge& c, Int64 Bytes) {
  // A block made outside an account is charged at its full new size to the account current now.
  // One that already has an account stays with it, whichever account is current on this thread.
  if (!c.Account) {
    ChargeNew(c, Bytes);
    return;
  }
  if (Bytes > c.Bytes)
    c.Account->Charge(Bytes - c.Bytes);
  else
    c.Account->Credit(c.Bytes - Bytes);
  // Stored after Charge, so that a refused growth leaves the recorded size equal to what the
  // account was really charged.
  c.Bytes = Bytes;
}
void CreditFreed(TCharge& c) noexcept {
  if (!c.Account) return;
  // Credit comes before Release, because the account may be gone once this reference is given up.
  c.Account->Credit(c.Bytes);
  c.Account->Release();
  c.Account = nullptr;
}
}  // namespace

// A freed block gives its bytes back to its account.
variant_detail::TStrRec::~TStrRec() { CreditFreed(Charge); }
variant_detail::TArrayRec::~TArrayRec() { CreditFreed(Charge); }

namespace {
// Counts the characters in use, not the capacity of the buffer: ten characters count as 20 bytes
// plus the block itself. Charging and crediting both rest on this figure, so they balance.
Int64 StrBytes(size_t Length) { return static_cast<Int64>(Length * sizeof(Char) + sizeof(TStrRec)); }
Int64 ArrayBytes(size_t Count) { return static_cast<Int64>(Count * sizeof(Variant) + sizeof(TArrayRec)); }


// Currency is a 64-bit integer counting ten-thousandths: 1.5 is held as 15000.
constexpr Int64 kCurrencyScale = 10000;
// The longest string or array a value may hold: lengths stay within Integer with room for arithmetic on them.
constexpr size_t kMaxLength = size_t{1} << 30;

// Makes a block holding a copy of s and hands its ownership to the caller. The length is tested
// before the byte count is computed from it.
TStrRec* NewStr(StringView s) {
  if (s.size() > kMaxLength) throw EOutOfMemory("Out of memory");
  // Charged first, so that a refused block is never made; a failure after it gives the charge back.
  auto rec = std::make_unique<TStrRec>();
  ChargeNew(rec->Charge, StrBytes(s.size()));
  rec->S.assign(s);
  return rec.release();
}

// Widens char by char, so it suits ASCII only; no code page is applied.
String AsciiText(const char* first, const char* last) { return String(first, last); }

template <class T>
String DecimalText(T v) {
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars has room.
  // It writes no terminator, hence the use of r.ptr as the end.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return AsciiText(buf, r.ptr);
}

// Takes in the control characters as well as the space, so tabs and line ends around a number are
// ignored.
bool IsTextBlank(Char c) { return c <= 0x20; }

// s without surrounding blanks, as ASCII in buf; false when it holds anything else or is too long for a number.
bool NumberChars(StringView s, char* buf, size_t cap, size_t& len) {
  size_t b = 0, e = s.size();
  while (b < e && IsTextBlank(s[b])) ++b;
  while (e > b && IsTextBlank(s[e - 1])) --e;
  // Blank text is no number. The text must be shorter than cap, and buf gets no terminator:
  // callers go by len.
  if (e == b || e - b >= cap) return false;
  for (size_t i = b; i < e; ++i) {
    if (s[i] >= 0x80) return false;
    buf[i - b] = static_cast<char>(s[i]);
  }
  len = e - b;
  return true;
}

// Halves to even; false when v is NaN, infinite or outside [lo, hi].
bool RoundToInt64(double v, double lo, double hi, Int64& out) {
  if (!std::isfinite(v)) return false;
  // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
  // gives 4. The bounds are tested on the rounded value, which keeps the cast below defined.
  const double r = std::nearbyint(v);
  if (r < lo || r > hi) return false;
  out = static_cast<Int64>(r);
  return true;
}

// The numeric class of an operand of arithmetic.
enum TNumClass { ncInt32, ncInt64, ncUInt64, ncCurrency, ncSingle, ncDouble };

bool IsStrType(Word t) { return t == varUString || t == varString || t == varOleStr; }

// Chooses the class in which an operand computes. Kinds that fit in 32 bits share ncInt32, so Byte
// 200 + Byte 100 is Integer 300 and does not wrap at 8 bits. Strings and dates compute as Double.
// Null, arrays and objects end in the cast error, so callers deal with Null beforehand.
TNumClass NumClass(const Variant& v) {
  switch (v.VType()) {
    case varEmpty:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varBoolean:
      return ncInt32;
    // A LongWord reaches 4294967295, which a signed 32-bit class could not hold.
    case varLongWord:
    case varInt64:
    case varRange:
      return ncInt64;
    case varUInt64:
      return ncUInt64;
    case varCurrency:
      return ncCurrency;
    case varSingle:
      return ncSingle;
    case varDouble:
    case varDate:
    case varUString:
    case varString:
    case varOleStr:
      return ncDouble;
    default:
      RaiseVariantCastError(v.VType(), varDouble);
  }
}

// Relies on the order of TNumClass: the later class wins, so Int64 with UInt64 gives UInt64 and
// Integer with Currency gives Currency. Reordering the enumerators would change the results of
// arithmetic.
TNumClass ResultClass(TNumClass a, TNumClass b) {
  if (a == ncSingle && b == ncSingle) return ncSingle;
  const TNumClass c = a > b ? a : b;
  // Single survives only against another Single; with an integer or Currency it widens to Double.
  if (c == ncSingle) return ncDouble;
  if (c == ncDouble) return ncDouble;
  return c;
}

// Empty, Boolean and the integer kinds below 64 bits unsigned: their value is IntBits.
bool IsIntBitsKind(Word t) {
  switch (t) {
    case varEmpty:
    case varBoolean:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// The integer bits of an integer-class operand (Empty 0, Boolean -1/0, a range its payload).
Int64 IntBits(const Variant& v) {
  switch (v.VType()) {
    case varEmpty:
      return 0;
    case varBoolean:
      // True is -1, all bits set, so a Boolean combined bitwise with an integer acts as a full
      // mask.
      return v.VBoolean() ? -1 : 0;
    case varSmallint:
      // Narrowed to the signed type first, so that the sign extends: the bits 0xFFFF give -1, not
      // 65535.
      return static_cast<SmallInt>(v.VBits());
    case varShortInt:
      return static_cast<ShortInt>(v.VBits());
    case varInteger:
      return v.VInteger();
    case varByte:
      return static_cast<Byte>(v.VBits());
    case varWord:
      return static_cast<Word>(v.VBits());
    case varLongWord:
      return static_cast<Cardinal>(v.VBits());
    default:
      // The raw 64-bit payload. A UInt64 of 2^63 or more comes out negative here, and callers cast
      // it back to unsigned; a Currency comes out in its scaled form.
      return v.VInt64();
  }
}

void SetCurrencyChecked(Variant& out, long double scaled, Word from) {
  // Written as a negated range test so that NaN fails it too. The upper bound is exclusive because
  // 2^63 itself does not fit in Int64.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) RaiseVariantOverflow(from, varCurrency);
  out = Variant::FromCurrencyScaled(static_cast<Int64>(std::nearbyint(scaled)));
}

enum TArith { aAdd, aSub, aMul };

// Computes L op R into L. Both operands are read into locals before L is written, so L and R may
// be the same variable.
void Arith(Variant& L, const Variant& R, TArith op) {
  if (L.IsNull() || R.IsNull()) {
    // Null absorbs the other operand, except that an array beside it is still a cast error.
    if (L.IsArray() || R.IsArray()) RaiseVariantCastError(L.IsArray() ? L.VType() : R.VType(), varDouble);
    L.SetNull();
    return;
  }
  const TNumClass c = ResultClass(NumClass(L), NumClass(R));
  switch (c) {
    case ncInt32: {
      // Computed unsigned because signed overflow is undefined in C++. The result wraps:
      // 2147483647 + 1 gives -2147483648.
      const auto a = static_cast<uint32_t>(IntBits(L)), b = static_cast<uint32_t>(IntBits(R));
      const uint32_t r = op == aAdd ? a + b : op == aSub ? a - b : a * b;
      L.SetInteger(static_cast<Integer>(r));
      return;
    }
    case ncInt64:
    case ncUInt64: {
      // Reading through IntBits sign-extends the smaller kinds, so Integer -1 beside an Int64
      // stays -1, and beside a UInt64 becomes 18446744073709551615.
      const auto a = static_cast<uint64_t>(IntBits(L)), b = static_cast<uint64_t>(IntBits(R));
      const uint64_t r = op == aAdd ? a + b : op == aSub ? a - b : a * b;
      L.SetRaw(c == ncInt64 ? varInt64 : varUInt64, r);
      return;
    }
    case ncCurrency: {
      // Both sides are brought to ten-thousandths: a Currency already is, another operand is
      // multiplied by 10000.
      const long double a = L.VType() == varCurrency ? static_cast<long double>(L.VInt64()) : L.AsDouble() * 1e4L;
      const long double b = R.VType() == varCurrency ? static_cast<long double>(R.VInt64()) : R.AsDouble() * 1e4L;
      // A product carries the scale twice and is divided by it once: 1.5 * 2 is 15000 * 20000 /
      // 10000 = 30000, which reads as 3.
      const long double r = op == aAdd ? a + b : op == aSub ? a - b : a * b / 1e4L;
      SetCurrencyChecked(L, r, varCurrency);
      return;
    }
    case ncSingle: {
      // ResultClass gives ncSingle only for two Singles, so both payloads can be read directly.
      const float a = L.VSingle(), b = R.VSingle();
      L = Variant::FromSingle(op == aAdd ? a + b : op == aSub ? a - b : a * b);
      return;
    }
    case ncDouble: {
      const double a = L.AsDouble(), b = R.AsDouble();
      L.SetDouble(op == aAdd ? a + b : op == aSub ? a - b : a * b);
      return;
    }
  }
}

// The integer class of an operand of div, mod, shifts and bitwise operations, floats rounded to Int64.
TNumClass IntClass(const Variant& v) {
  // Currency, floats and strings take part in integer operations as Int64; the three integer
  // classes keep their own width and sign.
  const TNumClass c = NumClass(v);
  return c <= ncUInt64 ? c : ncInt64;
}
// Integer classes pass their bits unchecked, so a large UInt64 is not refused. Other operands go
// through AsInt64, which rounds and may raise: 2.5 gives 2.
Int64 IntOperand(const Variant& v) { return NumClass(v) <= ncUInt64 ? IntBits(v) : v.AsInt64(); }

// A string reading as a Boolean ("True"/"False" in any ASCII case).
bool TextBoolean(StringView s, bool& b) {
  if (SameText(s, u"True")) {
    b = true;
    return true;
  }
  if (SameText(s, u"False")) {
    b = false;
    return true;
  }
  return false;
}

// True when the operands of and/or/xor are logical: two Booleans, or a Boolean and a string reading as one.
bool LogicalOperands(const Variant& L, const Variant& R) {
  // Receives a reading that is not used here; whether the text reads as a Boolean is what counts.
  bool b;
  if (L.VType() == varBoolean) return R.VType() == varBoolean || (IsStrType(R.VType()) && TextBoolean(R.StrView(), b));
  if (R.VType() == varBoolean) return IsStrType(L.VType()) && TextBoolean(L.StrView(), b);
  return false;
}

enum TBitOp { bAnd, bOr, bXor };

// Combines L and R into L. Null absorbs the other operand even where the logical result would be
// settled, as in Null and False.
void BitOp(Variant& L, const Variant& R, TBitOp op) {
  if (L.IsNull() || R.IsNull()) {
    L.SetNull();
    return;
  }
  // Tried before the integer path so that the result stays Boolean: True and "false" gives False.
  // True and 6 is not logical and works on bits: -1 & 6 = 6.
  if (LogicalOperands(L, R)) {
    const bool a = L.AsBoolean(), b = R.AsBoolean();
    L.SetBoolean(op == bAnd ? (a && b) : op == bOr ? (a || b) : (a != b));
    return;
  }
  const TNumClass c = ResultClass(IntClass(L), IntClass(R));
  // 32-bit operands are sign-extended to 64 bits. The low 32 bits of the result are the same as if
  // computed in 32, so one expression serves the three classes.
  const auto a = static_cast<uint64_t>(IntOperand(L)), b = static_cast<uint64_t>(IntOperand(R));
  const uint64_t r = op == bAnd ? (a & b) : op == bOr ? (a | b) : (a ^ b);
  if (c == ncInt32)
    L.SetInteger(static_cast<Integer>(static_cast<uint32_t>(r)));
  else
    L.SetRaw(c == ncUInt64 ? varUInt64 : varInt64, r);
}

enum TDivOp { dDiv, dMod };

// Integer division and remainder into L. Signed division cuts toward zero: -7 div 2 is -3 and -7
// mod 2 is -1. When one operand is a UInt64 both are divided as unsigned.
void IntDivOp(Variant& L, const Variant& R, TDivOp op) {
  if (L.IsNull() || R.IsNull()) {
    L.SetNull();
    return;
  }
  const TNumClass c = ResultClass(IntClass(L), IntClass(R));
  const Int64 a = IntOperand(L), b = IntOperand(R);
  if (c == ncInt32) {
    const auto x = static_cast<Integer>(a), y = static_cast<Integer>(b);
    // Tested in each branch, since a zero divisor would otherwise be undefined behaviour instead
    // of an exception that script code can meet.
    if (y == 0) throw EDivByZero("Division by zero");
    // The lowest value divided by -1 would trap: its quotient wraps to itself, the remainder is 0.
    if (y == -1)
      L.SetInteger(op == dDiv ? static_cast<Integer>(0u - static_cast<uint32_t>(x)) : 0);
    else
      L.SetInteger(op == dDiv ? x / y : x % y);
  } else if (c == ncUInt64) {
    // No case for -1 is needed: unsigned division by a non-zero value cannot overflow.
    const auto x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
    if (y == 0) throw EDivByZero("Division by zero");
    L.SetRaw(varUInt64, op == dDiv ? x / y : x % y);
  } else {
    if (b == 0) throw EDivByZero("Division by zero");
    // The same treatment for 64 bits: -9223372036854775808 div -1 wraps to itself.
    if (b == -1)
      L.SetInt64(op == dDiv ? static_cast<Int64>(0 - static_cast<uint64_t>(a)) : 0);
    else
      L.SetInt64(op == dDiv ? a / b : a % b);
  }
}

void ShiftOp(Variant& L, const Variant& R, bool left) {
  if (L.IsNull() || R.IsNull()) {
    L.SetNull();
    return;
  }
  // The value shifted alone decides the width of the result; the type of the count plays no part.
  const TNumClass c = IntClass(L);
  const auto count = static_cast<uint32_t>(IntOperand(R));
  const auto a = static_cast<uint64_t>(IntOperand(L));
  if (c == ncInt32) {
    const auto x = static_cast<uint32_t>(a);
    // The count is reduced to the width, as C++ leaves a shift by the full width or more
    // undefined. A 32-bit value shifted by 33 moves by 1, and a count of -1 means 31.
    const uint32_t n = count & 31;
    // The right shift works on unsigned bits and brings in zeros, so Integer -1 shr 28 is 15.
    L.SetInteger(static_cast<Integer>(left ? x << n : x >> n));
  } else {
    const uint32_t n = count & 63;
    L.SetRaw(c == ncUInt64 ? varUInt64 : varInt64, left ? a << n : a >> n);
  }
}

TVariantRelationship CompareNumbers(double a, double b) {
  if (a < b) return vrLessThan;
  if (a > b) return vrGreaterThan;
  if (a == b) return vrEqual;
  // Reached when an operand is NaN, which is neither below, above nor equal to anything.
  return vrNotEqual;
}

template <class T>
TVariantRelationship CompareOrdered(T a, T b) {
  return a < b ? vrLessThan : a > b ? vrGreaterThan : vrEqual;
}

bool IsIntegerClass(TNumClass c) { return c <= ncUInt64; }

// Compares by value across signedness, not by bits: UInt64 18446744073709551615 and Int64 -1 have
// the same 64 bits, yet the first is greater. Both operands must be of an integer class.
TVariantRelationship CompareIntegers(const Variant& L, TNumClass cl, const Variant& R, TNumClass cr) {
  const Int64 a = IntBits(L), b = IntBits(R);
  const bool ua = cl == ncUInt64, ub = cr == ncUInt64;
  if (ua == ub) return ua ? CompareOrdered(static_cast<uint64_t>(a), static_cast<uint64_t>(b)) : CompareOrdered(a, b);
  // One unsigned 64-bit value: a negative signed one is below it; otherwise compare as unsigned.
  if (ua) return b < 0 ? vrGreaterThan : CompareOrdered(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
  return a < 0 ? vrLessThan : CompareOrdered(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
}

}  // namespace

// ---- Type texts --------------------------------------------------------------------------------------------------

String VarTypeText(Integer code) {
  // The array flag is taken off and the element type named after "array of ". An element type of
  // zero leaves the name blank, and an unknown one makes the whole text empty.
  if (code & varArray) {
    if ((code & varTypeMask) == 0) return u"array of ";
    const String inner = VarTypeText(code & varTypeMask);
    return inner.empty() ? String() : u"array of " + inner;
  }
  switch (code) {
    case 0: return u"Empty";
    case 1: return u"Null";
    case 2: return u"SmallInt";
    case 3: return u"Integer";
    case 4: return u"Single";
    case 5: return u"Double";
    case 6: return u"Currency";
    case 7: return u"Date";
    case 8: return u"OLE String";
    case 9: return u"Dispatch";
    case 10: return u"Extended";
    case 11: return u"Boolean";
    case 12: return u"Variant";
    case 13: return u"Unknown";
    case 16: return u"ShotInt";
    case 17: return u"Byte";
    case 18: return u"Word";
    case 19: return u"LongWord";
    case 20: return u"Int64";
    case 21: return u"UInt64";
    case 22: return u"Object";
    case 23: return u"Range";
    case 36: return u"Record";
    case 72: return u"String";
    case 73: return u"Object";
    case 74: return u"String";
    case 256: return u"String";
    case 257: return u"Any";
    case 258: return u"String";
    // An empty text means an unknown code; TypeTextOrCode relies on it to fall back to the number.
    default: return String();
  }
}

namespace {
// Names a type for the error messages, or gives its decimal code when it has no name.
String TypeTextOrCode(Integer code) {
  String s = VarTypeText(code);
  return s.empty() ? DecimalText(code) : s;
}
}  // namespace

void RaiseVariantCastError(Integer fromType, Integer toType) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + TypeTextOrCode(fromType) + u") into type (" +
                              TypeTextOrCode(toType) + u")");
}

void RaiseVariantOverflow(Integer fromType, Integer toType) {
  throw EVariantOverflowError(u"Overflow while converting variant of type (" + TypeTextOrCode(fromType) +
                              u") into type (" + TypeTextOrCode(toType) + u")");
}

// ---- Number texts ------------------------------------------------------------------------------------------------

namespace {
// The ECMAScript Number-to-String layout of a shortest round-trip digit string and its decimal exponent.
String JSLayout(bool negative, std::string_view digits, int n) {
  // The value is 0.digits times 10^n, so n is the place of the decimal point. With digits 123: n =
  // 5 gives 12300, n = 2 gives 12.3, n = -1 gives 0.0123, and n = 22 gives 1.23e+21. The caller
  // passes digits without trailing zeros.
  const int k = static_cast<int>(digits.size());
  std::string out = negative ? "-" : "";
  if (k <= n && n <= 21) {
    out.append(digits);
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits.substr(0, static_cast<size_t>(n)));
    out += '.';
    out.append(digits.substr(static_cast<size_t>(n)));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out.append(digits);
  } else {
    // Exponent form has one digit before the point, which makes the exponent n - 1. Digit 1 with n
    // = -6 gives 1e-7, while n = -5 is still written out as 0.000001.
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    // The sign has been written already, so the exponent is appended as a magnitude.
    out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
  }
  return String(out.begin(), out.end());
}

template <class F>
String ShortestText(F v) {
  // The special values are settled first, because the parsing below expects digits and an
  // exponent.
  if (std::isnan(v)) return u"NaN";
  if (std::isinf(v)) return v < 0 ? u"-Infinity" : u"Infinity";
  // Negative zero compares equal to 0 and so loses its sign here.
  if (v == 0) return u"0";
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same F. That is
  // why Single has its own instance: its 0.1 prints as 0.1 and not with the extra digits it has as
  // a Double. The sign is taken off here and handed to JSLayout.
  const auto r = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v, std::chars_format::scientific);
  // d[.ddd]e[+-]xx
  const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  int exp = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Scientific form has one digit before the point and JSLayout wants none, hence exp + 1: 1.5e+02
  // passes digits 15 and n = 3, which gives 150.
  return JSLayout(v < 0, digits, exp + 1);
}
}  // namespace

// ---- Memory accounts ---------------------------------------------------------------------------------------------

void TVariantMemoryAccount::Charge(Int64 Delta) {
  // Called before the memory is taken, so that OnExceeded can stop the allocation by raising. If
  // that handler returns, the charge goes ahead. A Limit of zero or less means no limit.
  if (Delta <= 0) return;
  if (Limit > 0 && Bytes() + Delta > Limit && OnExceeded) OnExceeded(this);
  // Relaxed order is enough for a plain counter: no other memory is published through it.
  FBytes.fetch_add(Delta, std::memory_order_relaxed);
  if (CheckEvery > 0 && OnCheck && FSinceCheck.fetch_add(Delta, std::memory_order_relaxed) + Delta >= CheckEvery) {
    // Reset before the call, so that charges made inside OnCheck, or an exception leaving it,
    // start from a fresh interval.
    FSinceCheck.store(0, std::memory_order_relaxed);
    OnCheck(this);
  }
}

// Scopes nest: each remembers the account it replaced and puts it back at its end. They must
// therefore end in reverse order and on the thread that opened them. A null Account suspends the
// charging of new blocks.
TVariantMemoryScope::TVariantMemoryScope(TVariantMemoryAccount* Account) noexcept : FPrevious(tCurrentAccount) {
  tCurrentAccount = Account;
}

TVariantMemoryScope::~TVariantMemoryScope() { tCurrentAccount = FPrevious; }

String FloatToJSText(Double v) { return ShortestText(v); }
String SingleToJSText(Single v) { return ShortestText(v); }

String CurrencyToText(Int64 scaled) {
  const bool neg = scaled < 0;
  // The magnitude is taken unsigned, since the lowest Int64 has no positive counterpart.
  const uint64_t mag = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  String s = (neg ? u"-" : u"") + DecimalText(mag / kCurrencyScale);
  uint64_t frac = mag % kCurrencyScale;
  if (frac) {
    String f = DecimalText(frac);
    // The leading zeros of the fraction count: 10500 splits into 1 and 500, which is padded to
    // 0500 and then trimmed at the end, giving 1.05.
    f.insert(0, 4 - f.size(), u'0');
    while (!f.empty() && f.back() == u'0') f.pop_back();
    s += u'.';
    s += f;
  }
  return s;
}

String DateToVariantText(TDateTime v) {
  Word y, m, d, h, n, s, ms;
  DecodeDate(v, y, m, d);
  DecodeTime(v, h, n, s, ms);
  char buf[40];
  int len = std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(y), unsigned(m), unsigned(d));
  // The time is left out when hour, minute and second are zero. Milliseconds are not written, so
  // half a second past midnight shows the date alone.
  if (h || n || s) len += std::snprintf(buf + len, sizeof buf - static_cast<size_t>(len), " %02u:%02u:%02u", unsigned(h), unsigned(n), unsigned(s));
  return AsciiText(buf, buf + len);
}

// Reads decimal text with surrounding blanks allowed. v is written on success only. Hexadecimal
// text fails here, and callers that accept it try TryTextToInt64 as well.
bool TryTextToFloat(StringView s, Double& v) {
  char buf[400];
  size_t len;
  if (!NumberChars(s, buf, sizeof buf, len)) return false;
  const char* first = buf;
  const char* last = buf + len;
  // from_chars does not accept a leading plus.
  if (*first == '+') ++first;
  // from_chars reads "inf" and "nan"; a script number never is one.
  for (const char* q = first; q < last; ++q)
    if (!((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' || *q == '+')) return false;
  double r = 0;
  const auto res = std::from_chars(first, last, r, std::chars_format::general);
  // The whole text must be consumed: 1.2.3 stops after 1.2 and fails. A number beyond the range of
  // Double, such as 1e999, fails through ec.
  if (res.ec != std::errc() || res.ptr != last) return false;
  v = r;
  return true;
}

// Reads a signed whole number, in decimal or in hexadecimal after $ or 0x. Fractions and exponents
// fail, and v then keeps its value.
bool TryTextToInt64(StringView s, Int64& v) {
  char buf[80];
  size_t len;
  if (!NumberChars(s, buf, sizeof buf, len)) return false;
  const char* first = buf;
  const char* last = buf + len;
  bool neg = false;
  if (*first == '+' || *first == '-') neg = *first++ == '-';
  int base = 10;
  if (first < last && *first == '$') {
    base = 16;
    ++first;
  } else if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    base = 16;
    first += 2;
  }
  // Refuses a prefix or sign with nothing after it, and a second sign as in --5 or $-1.
  if (first == last || *first == '+' || *first == '-') return false;
  uint64_t mag = 0;
  const auto res = std::from_chars(first, last, mag, base);
  if (res.ec != std::errc() || res.ptr != last) return false;
  // Decimal text must fit in Int64, where the negative side reaches one further. Hexadecimal text
  // may use the full 64 bits as a pattern, so $FFFFFFFFFFFFFFFF reads as -1.
  if (base == 10 && mag > (neg ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX))) return false;
  v = static_cast<Int64>(neg ? 0 - mag : mag);
  return true;
}

// ---- Variant -----------------------------------------------------------------------------------------------------

Variant::Variant(StringView s) : FType(varUString) { FData.Ptr = NewStr(s); }

Variant Variant::FromSingle(Single v) noexcept {
  Variant r;
  r.FType = varSingle;
  r.FData.Sgl = v;
  return r;
}

Variant Variant::FromDate(TDateTime v) noexcept {
  Variant r;
  r.FType = varDate;
  r.FData.Dbl = v;
  return r;
}

// Keeps a handle instead of the pointer; VObject turns it back. Conversion to Int64 and comparison
// work on this handle.
Variant Variant::FromObject(TObject* obj) {
  Variant r;
  r.FType = varObject;
  r.FData.Bits = static_cast<UInt64>(ObjectToHandle(obj));
  return r;
}

TObject* Variant::VObject() const noexcept { return HandleToObject(static_cast<Int64>(FData.Bits)); }

// Stores each byte in one Char, undecoded, under varString. AsAnsiString narrows the Chars back to
// the bytes, while AsString decodes them through the system code page.
Variant Variant::FromAnsiBytes(std::string_view bytes) {
  Variant r;
  r.SetStringOfType(varString, String(bytes.begin(), bytes.end()));
  return r;
}

Variant Variant::FromOleStr(StringView s) {
  Variant r;
  r.SetStringOfType(varOleStr, s);
  return r;
}

namespace {
Variant ZeroOf(Word elemType) {
  switch (elemType) {
    case varEmpty:
    case varVariant:
      return Variant();
    case varUString:
    case varOleStr:
    case varString: {
      // String kinds need a real block even when empty: zero bits would be a null pointer where
      // the string methods expect a block.
      Variant v;
      v.SetString(u"");
      return elemType == varUString ? v : v.AsType(elemType);
    }
    default:
      // For the other kinds zero bits are the start value, such as 0 or False.
      return Variant::Raw(elemType, 0);
  }
}
}  // namespace

Variant Variant::CreateArray(Integer count, Word elemType) {
  // A negative count makes an empty array.
  if (count < 0) count = 0;
  Variant r;
  auto rec = std::make_unique<TArrayRec>();
  ChargeNew(rec->Charge, ArrayBytes(static_cast<size_t>(count)));
  // The limit is on bytes, hence the division by the element size. The account has been asked
  // already; when this raises, destroying rec gives the charge back.
  if (static_cast<size_t>(count) > kMaxLength / sizeof(Variant)) throw EOutOfMemory("Out of memory");
  rec->Items.assign(static_cast<size_t>(count), ZeroOf(elemType));
  r.FType = static_cast<Word>(varArray | (elemType & varTypeMask));
  r.FData.Ptr = rec.release();
  return r;
}

bool Variant::IsOrdinal() const noexcept {
  return (IsIntBitsKind(FType) && FType != varEmpty && FType != varBoolean) || FType == varUInt64;
}

// Drops this value's reference and leaves it Empty. It must hold a string or an array, since
// FData.Ptr is followed without a test; callers that may hold something else ask IsManaged first.
void Variant::Release() noexcept {
  if (FType & varArray) {
    auto* rec = static_cast<TArrayRec*>(FData.Ptr);
    // The release half publishes this holder's writes and the acquire half lets the last holder
    // see those of the others before it frees the block.
    if (rec->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Elements holding the last reference to an array of their own are taken out and freed in this loop, so that
      // an array nested a million levels deep does not recurse once per level.
      std::vector<TArrayRec*> pending{rec};
      while (!pending.empty()) {
        TArrayRec* r = pending.back();
        pending.pop_back();
        for (Variant& item : r->Items) {
          if (!(item.FType & varArray)) continue;
          auto* inner = static_cast<TArrayRec*>(item.FData.Ptr);
          // Emptied before the reference is dropped, so that deleting the outer block does not
          // release the inner array a second time.
          item.FType = varEmpty;
          item.FData.Bits = 0;
          // An inner array that is still held elsewhere loses one reference and is left alone.
          if (inner->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) pending.push_back(inner);
        }
        delete r;
      }
    }
  } else {
    auto* rec = static_cast<TStrRec*>(FData.Ptr);
    if (rec->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rec;
  }
  FType = varEmpty;
  FData.Bits = 0;
}

void Variant::SetStringOfType(Word type, StringView s) {
  // The block is reused when the type matches and nobody else holds it; otherwise writing into it
  // would change the other holders' text.
  if (FType == type && static_cast<TStrRec*>(FData.Ptr)->Ref.load(std::memory_order_acquire) == 1) {
    if (s.size() > kMaxLength) throw EOutOfMemory("Out of memory");
    auto* rec = static_cast<TStrRec*>(FData.Ptr);
    Recharge(rec->Charge, StrBytes(s.size()));
    rec->S.assign(s);
    return;
  }
  // The new block is made before the old one is released: a refusal then leaves the old value
  // whole, and s may be a view of the old text.
  TStrRec* rec = NewStr(s);
  if (IsManaged()) Release();
  FType = type;
  FData.Ptr = rec;
}

void Variant::SetString(StringView s) { SetStringOfType(varUString, s); }

// Gives the text for writing, after replacing a shared block by a private copy. The value must
// already be a string. The reference is good until the value is released or takes another block.
String& Variant::MutableStr() {
  auto* rec = static_cast<TStrRec*>(FData.Ptr);
  if (rec->Ref.load(std::memory_order_acquire) != 1) {
    TStrRec* copy = NewStr(rec->S);
    // Release resets the type to Empty, so it is kept aside and put back.
    const Word t = FType;
    Release();
    FType = t;
    FData.Ptr = copy;
    rec = copy;
  }
  return rec->S;
}

void Variant::AppendString(StringView s) {
  // Another kind of value is turned into text first: 12 with "ab" appended becomes 12ab. An 8-bit
  // string also goes this way, is decoded and ends as varUString.
  if (FType != varUString && FType != varOleStr) {
    const String text = AsString();
    SetString(text);
  }
  auto* rec = static_cast<TStrRec*>(FData.Ptr);
  const size_t length = rec->S.size() + s.size();
  if (length > kMaxLength) throw EOutOfMemory("Out of memory");
  // A shared block is copied and extended in one step, so the buffer is reserved once at the final
  // length. The other holders keep the old text.
  if (rec->Ref.load(std::memory_order_acquire) != 1) {
    auto copy = std::make_unique<TStrRec>();
    ChargeNew(copy->Charge, StrBytes(length));
    copy->S.reserve(length);
    copy->S.append(rec->S);
    copy->S.append(s);
    const Word t = FType;
    Release();
    FType = t;
    FData.Ptr = copy.release();
    return;
  }
  // Charged before the text grows, so a refusal leaves the string unchanged.
  Recharge(rec->Charge, StrBytes(length));
  rec->S.append(s);
}

void Variant::SetStringLength(Integer Length) {
  if (!IsString()) CastError(varUString);
  const size_t n = Length < 0 ? 0 : static_cast<size_t>(Length);
  if (n > kMaxLength) throw EOutOfMemory("Out of memory");
  // Must come before the charge below: it may replace the block, and FData.Ptr has to be the
  // private one by then.
  String& s = MutableStr();
  Recharge(static_cast<TStrRec*>(FData.Ptr)->Charge, StrBytes(n));
  // Added characters are zero; a shorter length cuts the text.
  s.resize(n, Char(0));
}

[[noreturn]] void Variant::CastError(Word target) const { RaiseVariantCastError(FType, target); }

Integer Variant::AsInteger() const {
  // Integer kinds keep their low 32 bits without a range check: Int64 4294967297 gives 1. Floats,
  // Currency and text take the checked path below.
  if (IsIntBitsKind(FType) || FType == varUInt64) return static_cast<Integer>(IntBits(*this));
  switch (FType) {
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency:
    case varUString:
    case varOleStr:
    case varString: {
      // Through the 64-bit reading, then checked against the 32-bit range.
      const Int64 r = AsInt64For(varInteger);
      if (r < INT32_MIN || r > INT32_MAX) RaiseVariantOverflow(FType, varInteger);
      return static_cast<Integer>(r);
    }
    default:
      CastError(varInteger);
  }
}

Int64 Variant::AsInt64() const { return AsInt64For(varInt64); }

// Target serves the error messages only, so that a conversion to Byte, say, is reported as such.
// The result is the full 64-bit reading, and callers narrow it themselves.
Int64 Variant::AsInt64For(Word Target) const {
  if (IsIntBitsKind(FType) || FType == varUInt64 || FType == varRange || FType == varObject) return IntBits(*this);
  switch (FType) {
    case varSingle:
    case varDouble:
    case varDate: {
      Int64 r;
      // 2^63 itself is out of range; the largest double below it is 2^63 - 1024.
      if (!RoundToInt64(FType == varSingle ? FData.Sgl : FData.Dbl, -9223372036854775808.0, 9223372036854774784.0, r))
        RaiseVariantOverflow(FType, Target);
      return r;
    }
    case varCurrency: {
      const Int64 q = FData.I64 / kCurrencyScale, rem = FData.I64 % kCurrencyScale;
      // Halves to even on the four decimals.
      const Int64 twice = rem * 2;
      // The division cut toward zero, so the remainder has the sign of the value. 2.5 is 25000: q
      // = 2, twice = 10000, q is even and stays 2. 3.5 has q = 3, which is odd and goes to 4; -3.5
      // goes to -4 on the next line.
      if (twice > kCurrencyScale || (twice == kCurrencyScale && (q & 1))) return q + 1;
      if (twice < -kCurrencyScale || (twice == -kCurrencyScale && (q & 1))) return q - 1;
      return q;
    }
    case varUString:
    case varOleStr:
    case varString: {
      Int64 i;
      // The integer reading comes first because a Double would lose digits: 9007199254740993 has
      // no exact Double. Text such as 1e3 or 2.5 falls through to the float reading and is
      // rounded.
      if (TryTextToInt64(StrView(), i)) return i;
      double d;
      if (!TryTextToFloat(StrView(), d)) CastError(Target);
      Int64 r;
      if (!RoundToInt64(d, -9223372036854775808.0, 9223372036854774784.0, r)) RaiseVariantOverflow(FType, Target);
      return r;
    }
    default:
      CastError(Target);
  }
}

UInt64 Variant::AsUInt64() const {
  switch (FType) {
    case varSingle:
    case varDouble:
    case varDate: {
      const double d = FType == varSingle ? FData.Sgl : FData.Dbl;
      if (!std::isfinite(d)) RaiseVariantOverflow(FType, varUInt64);
      const double r = std::nearbyint(d);
      // Tested after rounding, so -0.4 is accepted as 0. The upper bound is 2^64, which is itself
      // out of range.
      if (r < 0 || r >= 18446744073709551616.0) RaiseVariantOverflow(FType, varUInt64);
      return static_cast<UInt64>(r);
    }
    case varUString:
    case varOleStr:
    case varString: {
      char buf[80];
      size_t len;
      uint64_t u;
      // Read as unsigned first, since TryTextToInt64 refuses decimals above 2^63 - 1, such as
      // 18446744073709551615.
      if (NumberChars(StrView(), buf, sizeof buf, len)) {
        const auto res = std::from_chars(buf, buf + len, u);
        if (res.ec == std::errc() && res.ptr == buf + len) return u;
      }
      Int64 i;
      // Takes signed and hexadecimal text; "-1" becomes the highest UInt64.
      if (TryTextToInt64(StrView(), i)) return static_cast<UInt64>(i);
      double d;
      if (!TryTextToFloat(StrView(), d)) CastError(varUInt64);
      return Variant(d).AsUInt64();
    }
    default:
      // Negative values keep their bits: Integer -1 gives 18446744073709551615.
      return static_cast<UInt64>(AsInt64());
  }
}

Double Variant::AsDouble() const {
  if (IsIntBitsKind(FType)) return static_cast<double>(IntBits(*this));
  switch (FType) {
    case varDouble:
    case varDate:
      return FData.Dbl;
    case varSingle:
      return FData.Sgl;
    case varCurrency:
      return static_cast<double>(FData.I64) / kCurrencyScale;
    case varUInt64:
      return static_cast<double>(FData.Bits);
    case varUString:
    case varOleStr:
    case varString: {
      double d;
      // The float reading goes first; the integer one is there for hexadecimal text, so "$10"
      // gives 16.
      if (!TryTextToFloat(StrView(), d)) {
        Int64 i;
        if (!TryTextToInt64(StrView(), i)) CastError(varDouble);
        d = static_cast<double>(i);
      }
      return d;
    }
    default:
      CastError(varDouble);
  }
}

Int64 Variant::AsCurrencyScaled() const {
  if (FType == varCurrency) return FData.I64;
  long double v;
  if (IsIntBitsKind(FType) || FType == varUInt64) {
    // Integers skip AsDouble, so they keep more digits wherever long double is wider than Double.
    v = FType == varUInt64 ? static_cast<long double>(FData.Bits) : static_cast<long double>(IntBits(*this));
  } else {
    const double d = AsDouble();
    if (!std::isfinite(d)) RaiseVariantOverflow(FType, varCurrency);
    v = d;
  }
  // A scratch value, used to pass through the same range check and rounding as arithmetic does.
  Variant r;
  SetCurrencyChecked(r, v * kCurrencyScale, FType);
  return r.FData.I64;
}

Boolean Variant::AsBoolean() const {
  if (FType == varBoolean) return FData.Bool;
  // Currency can be tested by its scaled integer, which is zero exactly when the amount is.
  if (IsIntBitsKind(FType) || FType == varUInt64 || FType == varCurrency) return IntBits(*this) != 0;
  switch (FType) {
    case varSingle:
      return FData.Sgl != 0;
    case varDouble:
    case varDate:
      return FData.Dbl != 0;
    case varUString:
    case varOleStr:
    case varString: {
      bool b;
      // The words are tried before numbers, and a number is true unless it is zero: "0.5" gives
      // True. Text that is neither raises a cast error.
      if (TextBoolean(StrView(), b)) return b;
      double d;
      if (TryTextToFloat(StrView(), d)) return d != 0;
      Int64 i;
      if (TryTextToInt64(StrView(), i)) return i != 0;
      CastError(varBoolean);
    }
    default:
      CastError(varBoolean);
  }
}

String Variant::AsString() const {
  switch (FType) {
    case varEmpty:
      return String();
    case varUString:
    case varOleStr:
      return String(StrView());
    case varString: {
      const StringView s = StrView();
      // The Chars of an 8-bit string each stand for one byte, so they are narrowed back before the
      // code page is applied.
      std::string bytes(s.size(), '\0');
      for (size_t i = 0; i < s.size(); ++i) bytes[i] = static_cast<char>(s[i]);
      return SystemCodePageToString(bytes);
    }
    case varBoolean:
      return FData.Bool ? u"True" : u"False";
    case varSingle:
      return SingleToJSText(FData.Sgl);
    case varDouble:
      return FloatToJSText(FData.Dbl);
    case varDate:
      return DateToVariantText(FData.Dbl);
    case varCurrency:
      return CurrencyToText(FData.I64);
    case varUInt64:
      return DecimalText(FData.Bits);
    case varRange:
      return DecimalText(RangeLow()) + u".." + DecimalText(RangeHigh());
    default:
      // Integer kinds remain; Null, arrays and objects raise.
      if (IsIntBitsKind(FType)) return DecimalText(IntBits(*this));
      CastError(varUString);
  }
}

RawByteString Variant::AsAnsiString() const {
  // The stored bytes are returned as they are, without a round trip through the code page that
  // could alter them.
  if (FType == varString) {
    const StringView s = StrView();
    RawByteString bytes(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) bytes[i] = static_cast<char>(s[i]);
    return bytes;
  }
  return StringToSystemCodePage(AsString());
}

Variant Variant::AsType(Word type) const {
  // A request for varVariant or for an array type gives the value back unconverted.
  if (type == FType || type == varVariant || (type & varArray)) return *this;
  switch (type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varSmallint:
      // The small integer kinds keep the low bits of the 64-bit reading without a range check: 300
      // as Byte is 44.
      return FromSmallInt(static_cast<SmallInt>(AsInt64For(type)));
    case varInteger:
      return Variant(AsInteger());
    case varSingle:
      return FromSingle(static_cast<Single>(AsDouble()));
    case varDouble:
      return Variant(AsDouble());
    case varCurrency:
      return FromCurrencyScaled(AsCurrencyScaled());
    case varDate:
      return FromDate(AsDouble());
    case varOleStr:
      return FromOleStr(AsString());
    case varBoolean:
      return Variant(AsBoolean());
    case varShortInt:
      return FromShortInt(static_cast<ShortInt>(AsInt64For(type)));
    case varByte:
      return FromByte(static_cast<Byte>(AsInt64For(type)));
    case varWord:
      return FromWord(static_cast<Word>(AsInt64For(type)));
    case varLongWord:
      return FromLongWord(static_cast<Cardinal>(AsInt64For(type)));
    case varInt64:
      return Variant(AsInt64());
    case varUInt64:
      return FromUInt64(AsUInt64());
    case varString:
      return FromAnsiBytes(AsAnsiString());
    case varUString:
      return Variant(AsString());
    default:
      CastError(type);
  }
}

// The reference points into the array's block, so it holds only until the array is changed or
// released.
const Variant& Variant::ArrayGet(Integer index) const {
  if (!IsArray()) CastError(varArray | varVariant);
  const auto& items = static_cast<const TArrayRec*>(FData.Ptr)->Items;
  if (index < 0 || static_cast<size_t>(index) >= items.size())
    throw EVariantBadIndexError("Variant or safe array index out of bounds");
  return items[static_cast<size_t>(index)];
}

// Replaces a shared block by a private copy before handing out its elements for writing. The copy
// is charged and filled before the old reference is dropped, so a failure leaves the array as it
// was. The pointer is no longer good after a resize.
Variant* Variant::MutableArrayDataSlow() {
  if (!IsArray()) CastError(varArray | varVariant);
  auto* rec = static_cast<TArrayRec*>(FData.Ptr);
  if (rec->Ref.load(std::memory_order_acquire) != 1) {
    auto copy = std::make_unique<TArrayRec>();
    ChargeNew(copy->Charge, ArrayBytes(rec->Items.size()));
    copy->Items = rec->Items;
    const Word t = FType;
    Release();
    FType = t;
    rec = copy.release();
    FData.Ptr = rec;
  }
  return rec->Items.data();
}

void Variant::ArrayPut(Integer index, const Variant& v) {
  if (!IsArray()) CastError(varArray | varVariant);
  if (index < 0 || index >= ArrayCount()) throw EVariantBadIndexError("Variant or safe array index out of bounds");
  const Word elem = ArrayElemType();
  // Convert first: a failed conversion leaves the array as it was.
  Variant stored = (elem == varVariant || elem == varEmpty || elem == v.VType()) ? v : v.AsType(elem);
  // stored is a value of its own, so v may be an element of this same array, even though the call
  // can replace the block.
  MutableArrayData()[index] = std::move(stored);
}

void Variant::ArrayResize(Integer count) {
  if (!IsArray()) CastError(varArray | varVariant);
  if (count < 0) count = 0;
  // Called for its effect of making the block private; rec has to be read after it.
  MutableArrayData();
  auto* rec = static_cast<TArrayRec*>(FData.Ptr);
  // The account may refuse first; past the largest array there is, nothing is made at all.
  const Int64 before = rec->Charge.Bytes;
  Recharge(rec->Charge, ArrayBytes(static_cast<size_t>(count)));
  if (static_cast<size_t>(count) > kMaxLength / sizeof(Variant)) {
    // The block lives on with its old elements, so the charge must be set back by hand; in
    // CreateArray the block's destruction does that.
    Recharge(rec->Charge, before);
    throw EOutOfMemory("Out of memory");
  }
  // Added elements start as the zero of the element type; a smaller count drops those at the end.
  rec->Items.resize(static_cast<size_t>(count), ZeroOf(ArrayElemType()));
}

// ---- Operations --------------------------------------------------------------------------------------------------

void VarAddInPlace(Variant& Left, const Variant& Right) {
  // Concatenates only when both sides are strings. With one number the strings count as numbers:
  // "2" + 3 is the Double 5.
  if (IsStrType(Left.VType()) && IsStrType(Right.VType())) {
    if (Left.VType() == varString && Right.VType() == varString) {
      // Two 8-bit strings stay 8-bit.
      const String r(Right.StrView());
      Left.MutableStr().append(r);
      return;
    }
    // Right's text is copied into a temporary, because Right may be Left itself, whose buffer
    // moves as it grows.
    Left.AppendString(Right.VType() == varString ? Right.AsString() : String(Right.StrView()));
    return;
  }
  Arith(Left, Right, aAdd);
}

void VarSubInPlace(Variant& Left, const Variant& Right) { Arith(Left, Right, aSub); }
void VarMulInPlace(Variant& Left, const Variant& Right) { Arith(Left, Right, aMul); }

// The quotient is a Double even for integers: 7 / 2 gives 3.5. A zero divisor raises instead of
// giving infinity, and Left is then unchanged.
void VarDivInPlace(Variant& Left, const Variant& Right) {
  if (Left.IsNull() || Right.IsNull()) {
    Left.SetNull();
    return;
  }
  // Called for the cast error that arrays and objects raise; the classes are not used.
  NumClass(Left);
  NumClass(Right);
  const double b = Right.AsDouble();
  if (b == 0) throw EZeroDivide("Floating point division by zero");
  Left.SetDouble(Left.AsDouble() / b);
}

void VarIntDivInPlace(Variant& Left, const Variant& Right) { IntDivOp(Left, Right, dDiv); }
void VarModInPlace(Variant& Left, const Variant& Right) { IntDivOp(Left, Right, dMod); }
void VarAndInPlace(Variant& Left, const Variant& Right) { BitOp(Left, Right, bAnd); }
void VarOrInPlace(Variant& Left, const Variant& Right) { BitOp(Left, Right, bOr); }
void VarXorInPlace(Variant& Left, const Variant& Right) { BitOp(Left, Right, bXor); }
void VarShlInPlace(Variant& Left, const Variant& Right) { ShiftOp(Left, Right, true); }
void VarShrInPlace(Variant& Left, const Variant& Right) { ShiftOp(Left, Right, false); }

void VarNotInPlace(Variant& Value) {
  switch (Value.VType()) {
    case varNull:
      return;
    case varBoolean:
      Value.SetBoolean(!Value.VBoolean());
      return;
    case varUString:
    case varOleStr:
    case varString: {
      bool b;
      // Text reading as a Boolean is negated logically; other text is read as an integer and
      // inverted bitwise, so "5" gives the Int64 -6.
      if (TextBoolean(Value.StrView(), b)) {
        Value.SetBoolean(!b);
        return;
      }
      Value.SetInt64(~Value.AsInt64());
      return;
    }
    default: {
      // Integers keep their class, and floats are rounded to Int64 first: 2.5 becomes 2 and then
      // -3.
      const TNumClass c = IntClass(Value);
      const auto r = ~static_cast<uint64_t>(IntOperand(Value));
      if (c == ncInt32)
        Value.SetInteger(static_cast<Integer>(static_cast<uint32_t>(r)));
      else
        Value.SetRaw(c == ncUInt64 ? varUInt64 : varInt64, r);
    }
  }
}

void VarNegInPlace(Variant& Value) {
  switch (Value.VType()) {
    case varNull:
      return;
    case varSingle:
      Value = Variant::FromSingle(-Value.VSingle());
      return;
    case varDouble:
      Value.SetDouble(-Value.VDouble());
      return;
    case varDate:
      Value = Variant::FromDate(-Value.VDouble());
      return;
    case varCurrency:
      // Negated as unsigned, so that the lowest value wraps to itself instead of overflowing.
      Value = Variant::FromCurrencyScaled(static_cast<Int64>(0 - static_cast<uint64_t>(Value.VInt64())));
      return;
    case varUString:
    case varOleStr:
    case varString:
      Value.SetDouble(-Value.AsDouble());
      return;
    default: {
      const TNumClass c = NumClass(Value);
      // Integer kinds remain here. True counts as -1 and gives Integer 1; a UInt64 of 5 gives the
      // Int64 -5.
      const auto r = 0 - static_cast<uint64_t>(IntBits(Value));
      if (c == ncInt32)
        Value.SetInteger(static_cast<Integer>(static_cast<uint32_t>(r)));
      else
        Value.SetInt64(static_cast<Int64>(r));
    }
  }
}

TVariantRelationship VarCompareValue(const Variant& Left, const Variant& Right) {
  const Word lt = Left.VType(), rt = Right.VType();
  // Null equals Null and lies below everything else. This is settled before arrays are refused, so
  // Null against an array still has an answer.
  if (lt == varNull || rt == varNull) {
    if (lt == rt) return vrEqual;
    return lt == varNull ? vrLessThan : vrGreaterThan;
  }
  if ((lt & varArray) || (rt & varArray)) throw EVariantInvalidOpError("Invalid variant operation");
  if (lt == varObject || rt == varObject) {
    // An object compares with another object or an integer kind, by its handle. Strings, floats
    // and Currency are refused.
    if ((lt != varObject && NumClass(Left) > ncUInt64) || (rt != varObject && NumClass(Right) > ncUInt64))
      RaiseVariantCastError(lt == varObject ? rt : lt, varObject);
    const auto a = lt == varObject ? Left.VBits() : static_cast<UInt64>(IntBits(Left));
    const auto b = rt == varObject ? Right.VBits() : static_cast<UInt64>(IntBits(Right));
    return CompareOrdered(a, b);
  }
  // Empty sides with the strings here, so against a string it compares as text. Against a number
  // it falls through and reads as 0.
  const bool ls = IsStrType(lt) || lt == varEmpty, rs = IsStrType(rt) || rt == varEmpty;
  if (ls && rs) {
    // 8-bit strings are decoded first; their stored bytes cannot be compared with Unicode
    // characters.
    if (lt == varString || rt == varString) {
      const String a = Left.AsString(), b = Right.AsString();
      const Integer c = CompareStr(a, b);
      return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
    }
    const Integer c = CompareStr(Left.StrView(), Right.StrView());
    return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
  }
  if (lt == varBoolean || rt == varBoolean) {
    // A Boolean against a string is compared logically, and text without a Boolean reading raises.
    // A Boolean against a number goes on to the numeric paths.
    if ((lt == varBoolean || IsStrType(lt)) && (rt == varBoolean || IsStrType(rt)))
      return CompareOrdered(Left.AsBoolean() ? 1 : 0, Right.AsBoolean() ? 1 : 0);
  }
  const TNumClass cl = NumClass(Left), cr = NumClass(Right);
  const bool li = IsIntegerClass(cl) && !IsStrType(lt), ri = IsIntegerClass(cr) && !IsStrType(rt);
  if (li && ri) {
    // False is below True, whatever the integer reading of True (-1) says.
    if (lt == varBoolean && rt == varBoolean) return CompareOrdered(Left.VBoolean() ? 1 : 0, Right.VBoolean() ? 1 : 0);
    // True counts as -1 here, so it equals Integer -1 and lies below 0.
    return CompareIntegers(Left, cl, Right, cr);
  }
  // Two Currencies compare by their scaled integers, which is exact where Doubles might round.
  if (lt == varCurrency && rt == varCurrency) return CompareOrdered(Left.VInt64(), Right.VInt64());
  // The remaining pairs compare as Doubles. A string beside a number is parsed, raising when it is
  // not numeric, and NaN answers vrNotEqual.
  return CompareNumbers(Left.AsDouble(), Right.AsDouble());
}

}  // namespace ht

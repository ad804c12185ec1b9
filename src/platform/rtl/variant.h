// Variants: tagged values with a 16-bit type code, the value model of the script engine.
//
// A Variant holds one of the kinds below in 16 bytes: the type code and an 8-byte payload. Strings and arrays are
// reference-counted blocks shared between copies and copied before a change (copy on write), so a copy is cheap and
// a change of one copy never shows in another: arrays have value semantics.
//
// Type codes (the classic variant numbers, plus two of the engine's own):
//   0 Empty, 1 Null, 2 SmallInt, 3 Integer, 4 Single, 5 Double, 6 Currency (64-bit, four decimals), 7 Date (days
//   since 1899-12-30), 8 OleStr (a UTF-16 string, kept like 258), 11 Boolean, 16 ShortInt, 17 Byte, 18 Word,
//   19 LongWord, 20 Int64, 21 UInt64, 22 an object reference (never counted or freed by the value), 23 a range
//   (low bound in the high 32 bits of the payload, high bound in the low 32), 256 an 8-bit string (one byte per
//   unit, Windows-1252), 258 a UTF-16 string, and 0x2000 + an element code for a one-dimensional array indexed
//   from 0 (0x200C: an array of Variant).
//
// The choices this layer makes where a classic variant library differs from one platform to the next:
//   - Numbers combine in the wider kind: ShortInt, Byte, SmallInt, Word, Integer, Boolean (True is -1) and Empty (0)
//     combine as Integer, wrapping at 32 bits; with a LongWord, Int64 or range as Int64; with a UInt64 as UInt64
//     (both wrapping at 64 bits, computed on unsigned values, so no overflow is undefined); with a Currency as
//     Currency (overflow raises); Single with Single stays Single; any other float as Double. A string meeting a
//     number is read as a Double. "+" of two strings joins them. Null in arithmetic gives Null.
//   - "/" always gives a Double; a zero divisor raises EZeroDivide. div and mod work on integers (floats rounded);
//     a zero divisor raises EDivByZero; the lowest value div -1 is itself and mod -1 is 0. Shift counts are taken
//     mod 32 for 32-bit values and mod 64 for 64-bit ones; shr shifts in zeros.
//   - and, or, xor, not are logical when the operands are Booleans (or a Boolean and a string reading as one),
//     bitwise on integers otherwise.
//   - Comparisons: Null equals Null and is below every other value; Empty reads as 0 or as ''; strings compare by
//     UTF-16 code unit; False is below True; a string meeting a number is read as a number; objects compare by
//     reference; NaN is unordered (only "<>" holds).
//   - Numbers are written as JavaScript writes them: the shortest text that reads back as the same value, "." as
//     decimal point, an exponent from 1e21 up and below 1e-6 ("1e+21", "1.5e-7"), "NaN", "Infinity". Booleans are
//     "True" and "False"; a Currency has up to four decimals; a Date is "yyyy-mm-dd", with " hh:nn:ss" when it has
//     a time. Strings are read as numbers with "." only, never through the C locale: blanks around, a sign, digits,
//     a fraction, an exponent; integers also as "$" or "0x" hexadecimal.
//   - A float or a string converts to an integer kind rounding halves to even; one out of the range of Integer or
//     Int64 (out of 64 bits for the narrower kinds), NaN or infinite raises EVariantOverflowError (as for
//     Currency). Integer kinds convert to narrower ones keeping the low bits (300 as a Byte is 44).
//   - A conversion that cannot be made raises EVariantTypeCastError naming both types: "Could not convert variant
//     of type (String) into type (Double)". Operations on arrays and objects that have no meaning raise it too.
#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace ht {

class TObject;

enum : Word {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varDispatch = 9,
  varError = 10,
  varBoolean = 11,
  varVariant = 12,
  varUnknown = 13,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varUInt64 = 21,
  varObject = 22,
  varRange = 23,
  varRecord = 36,
  varString = 256,
  varAny = 257,
  varUString = 258,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
};

HT_DECLARE_EXCEPTION(EVariantError, Exception)
HT_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
HT_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
HT_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
HT_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
HT_DECLARE_EXCEPTION(EDivByZero, Exception)
HT_DECLARE_EXCEPTION(EZeroDivide, Exception)

// The text of a type code ("Integer", "String", "array of Variant" ...); empty for a code without one.
String VarTypeText(Integer code);

// Counts the bytes of the strings and arrays made while it is a thread's current account (an engine's run), until
// they are freed, and refuses a block that would take the count past Limit (0: no limit): OnExceeded raises before
// anything is allocated. Blocks keep their account alive, so one may outlive the run that made it.
class TVariantMemoryAccount {
 public:
  using TExceeded = void (*)(TVariantMemoryAccount* Account);
  TVariantMemoryAccount(Int64 ALimit, TExceeded AOnExceeded) : Limit(ALimit), OnExceeded(AOnExceeded) {}
  TVariantMemoryAccount(const TVariantMemoryAccount&) = delete;
  TVariantMemoryAccount& operator=(const TVariantMemoryAccount&) = delete;
  void AddRef() noexcept { FRef.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept {
    if (FRef.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  Int64 Bytes() const noexcept { return FBytes.load(std::memory_order_relaxed); }
  // Adds Delta bytes (raising through OnExceeded first when that would pass the limit).
  void Charge(Int64 Delta);
  void Credit(Int64 Delta) noexcept { FBytes.fetch_sub(Delta, std::memory_order_relaxed); }

  Int64 Limit;
  TExceeded OnExceeded;
  // Called after every CheckEvery bytes charged (0: never), so that the owner looks at its other limits, such as a
  // clock, after much work even when its own count of work is still low.
  Int64 CheckEvery = 0;
  TExceeded OnCheck = nullptr;
  // What the account belongs to, for OnExceeded and OnCheck.
  void* Owner = nullptr;

 private:
  ~TVariantMemoryAccount() = default;
  std::atomic<Int64> FBytes{0};
  std::atomic<Int64> FSinceCheck{0};
  std::atomic<int32_t> FRef{1};
};

// Makes an account the calling thread's current one for its life (nested scopes restore the one before).
class TVariantMemoryScope {
 public:
  explicit TVariantMemoryScope(TVariantMemoryAccount* Account) noexcept;
  ~TVariantMemoryScope();
  TVariantMemoryScope(const TVariantMemoryScope&) = delete;
  TVariantMemoryScope& operator=(const TVariantMemoryScope&) = delete;

 private:
  TVariantMemoryAccount* FPrevious;
};

namespace variant_detail {
// A charged block keeps its account and the bytes charged to it.
struct TCharge {
  TVariantMemoryAccount* Account = nullptr;
  Int64 Bytes = 0;
};
// The reference count both managed blocks start with.
struct TManagedRec {
  std::atomic<int32_t> Ref{1};
};
struct TStrRec : TManagedRec {
  String S;
  TCharge Charge;
  ~TStrRec();
};
struct TArrayRec;
}  // namespace variant_detail

class Variant {
 public:
  Variant() noexcept { FData.Bits = 0; }
  Variant(Integer v) noexcept : FType(varInteger) { FData.Bits = 0; FData.I32 = v; }  // NOLINT: implicit by design
  Variant(Int64 v) noexcept : FType(varInt64) { FData.I64 = v; }                      // NOLINT
  Variant(Double v) noexcept : FType(varDouble) { FData.Dbl = v; }                    // NOLINT
  Variant(Boolean v) noexcept : FType(varBoolean) { FData.Bits = 0; FData.Bool = v; } // NOLINT
  Variant(StringView s);                                                              // NOLINT
  Variant(const String& s) : Variant(StringView(s)) {}                               // NOLINT
  Variant(const Char* s) : Variant(StringView(s)) {}                                 // NOLINT
  Variant(const Variant& v) noexcept : FType(v.FType), FData(v.FData) { AddRef(); }
  Variant(Variant&& v) noexcept : FType(v.FType), FData(v.FData) {
    v.FType = varEmpty;
    v.FData.Bits = 0;
  }
  ~Variant() {
    if (IsManaged()) Release();
  }
  Variant& operator=(const Variant& v) noexcept {
    if (this != &v) {
      v.AddRef();
      if (IsManaged()) Release();
      FType = v.FType;
      FData = v.FData;
    }
    return *this;
  }
  Variant& operator=(Variant&& v) noexcept {
    if (this != &v) {
      if (IsManaged()) Release();
      FType = v.FType;
      FData = v.FData;
      v.FType = varEmpty;
      v.FData.Bits = 0;
    }
    return *this;
  }

  // Values of the other kinds.
  static Variant Null() noexcept { return Raw(varNull, 0); }
  static Variant FromSmallInt(SmallInt v) noexcept { return FromSigned(varSmallint, v); }
  static Variant FromShortInt(ShortInt v) noexcept { return FromSigned(varShortInt, v); }
  static Variant FromByte(Byte v) noexcept { return Raw(varByte, v); }
  static Variant FromWord(Word v) noexcept { return Raw(varWord, v); }
  static Variant FromLongWord(Cardinal v) noexcept { return Raw(varLongWord, v); }
  static Variant FromUInt64(UInt64 v) noexcept { return Raw(varUInt64, v); }
  static Variant FromSingle(Single v) noexcept;
  static Variant FromDate(TDateTime v) noexcept;
  // A Currency from its scaled value (the number times 10,000).
  static Variant FromCurrencyScaled(Int64 v) noexcept { return FromSigned(varCurrency, v); }
  // An object value holds the object's handle (object_handles.h), never its address: a copy kept after the object
  // died reads as nil.
  static Variant FromObject(TObject* obj);
  // A range from its two bounds.
  static Variant FromRange(Integer low, Integer high) noexcept {
    return Raw(varRange, (static_cast<UInt64>(static_cast<Cardinal>(low)) << 32) | static_cast<Cardinal>(high));
  }
  // An 8-bit string of these bytes (code 256).
  static Variant FromAnsiBytes(std::string_view bytes);
  // An OleStr (code 8) holding s.
  static Variant FromOleStr(StringView s);
  // A new array of count elements (0 .. count - 1) of element type elemType, each element that type's zero
  // (Empty for varVariant).
  static Variant CreateArray(Integer count, Word elemType = varVariant);
  // A scalar (non-string, non-array) kind from its raw payload bits.
  static Variant Raw(Word type, UInt64 bits) noexcept {
    Variant v;
    v.FType = type;
    v.FData.Bits = bits;
    return v;
  }

  Word VType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsEmptyOrNull() const noexcept { return FType <= varNull; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  bool IsString() const noexcept { return FType == varUString || FType == varString || FType == varOleStr; }
  bool IsObject() const noexcept { return FType == varObject; }
  bool IsOrdinal() const noexcept;  // an integer kind (2, 3, 16 .. 21)
  bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varCurrency || FType == varDate; }
  bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

  // The payload of the kind the caller has checked.
  Integer VInteger() const noexcept { return FData.I32; }
  Int64 VInt64() const noexcept { return FData.I64; }
  UInt64 VBits() const noexcept { return FData.Bits; }
  Double VDouble() const noexcept { return FData.Dbl; }
  Single VSingle() const noexcept { return FData.Sgl; }
  Boolean VBoolean() const noexcept { return FData.Bool; }
  // The live object of an object value; nullptr for nil and for an object destroyed since.
  TObject* VObject() const noexcept;
  Integer RangeLow() const noexcept { return static_cast<Integer>(static_cast<Cardinal>(FData.Bits >> 32)); }
  Integer RangeHigh() const noexcept { return static_cast<Integer>(static_cast<Cardinal>(FData.Bits)); }
  // The text of a string kind (for code 256, one unit per byte); empty for any other kind.
  StringView StrView() const noexcept {
    return IsString() ? StringView(static_cast<const variant_detail::TStrRec*>(FData.Ptr)->S) : StringView();
  }

  // Changing the value in place (an owned string or array is let go).
  void Clear() noexcept { SetRaw(varEmpty, 0); }
  void SetNull() noexcept { SetRaw(varNull, 0); }
  void SetInteger(Integer v) noexcept {
    if (IsManaged()) Release();
    FType = varInteger;
    FData.Bits = 0;
    FData.I32 = v;
  }
  void SetInt64(Int64 v) noexcept { SetRaw(varInt64, static_cast<UInt64>(v)); }
  void SetDouble(Double v) noexcept {
    if (IsManaged()) Release();
    FType = varDouble;
    FData.Dbl = v;
  }
  void SetBoolean(Boolean v) noexcept { SetRaw(varBoolean, v ? 1 : 0); }
  void SetRaw(Word type, UInt64 bits) noexcept {
    if (IsManaged()) Release();
    FType = type;
    FData.Bits = bits;
  }
  void SetString(StringView s);
  // Appends s to a string (code 258 or 8; anything else is first converted to a string), in place when this copy
  // is the only one.
  void AppendString(StringView s);
  // A string's new length (string kinds only): cut, or grown with U+0000 characters.
  void SetStringLength(Integer Length);
  // The string's text for changing in place: this copy is made the only one first. For string kinds only.
  String& MutableStr();
  // The payload of the kind the caller has checked, for changing in place.
  Integer& IntegerRef() noexcept { return FData.I32; }
  Int64& Int64Ref() noexcept { return FData.I64; }
  Double& DoubleRef() noexcept { return FData.Dbl; }
  Boolean& BooleanRef() noexcept { return FData.Bool; }

  // Conversions; each raises EVariantTypeCastError or EVariantOverflowError when it cannot be made.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  UInt64 AsUInt64() const;
  Double AsDouble() const;
  Single AsSingle() const { return static_cast<Single>(AsDouble()); }
  Int64 AsCurrencyScaled() const;
  Boolean AsBoolean() const;
  String AsString() const;
  // The text in the system code page, one byte per character.
  RawByteString AsAnsiString() const;
  // The value converted to another type code (an array code or varVariant keeps the value as it is).
  Variant AsType(Word type) const;

  // Arrays.
  Integer ArrayCount() const noexcept;
  Integer ArrayHigh() const noexcept { return ArrayCount() - 1; }
  Word ArrayElemType() const noexcept { return static_cast<Word>(FType & varTypeMask); }
  // The element at index; EVariantBadIndexError outside 0 .. ArrayHigh.
  const Variant& ArrayGet(Integer index) const;
  // Stores v at index, converted to the element type of a typed array.
  void ArrayPut(Integer index, const Variant& v);
  // The elements for changing in place: this copy is made the only one first.
  Variant* MutableArrayData();
  const Variant* ArrayData() const noexcept;
  // New length; new elements are the element type's zero.
  void ArrayResize(Integer count);

  // True when both hold the same string or array block (tests).
  bool SharesPayloadWith(const Variant& v) const noexcept {
    return IsManaged() && v.IsManaged() && FData.Ptr == v.FData.Ptr;
  }

 private:
  // MutableArrayData for a value that is not an array, or whose block is shared.
  Variant* MutableArrayDataSlow();
  static Variant FromSigned(Word type, Int64 v) noexcept { return Raw(type, static_cast<UInt64>(v)); }
  // Every managed kind is varOleStr or above: the plain kinds (Empty, Integer, Double ...) answer on one compare.
  bool IsManaged() const noexcept {
    return FType >= varOleStr &&
           (FType == varUString || FType == varString || FType == varOleStr || (FType & varArray) != 0);
  }
  void AddRef() const noexcept {
    if (IsManaged()) static_cast<variant_detail::TManagedRec*>(FData.Ptr)->Ref.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept;
  [[noreturn]] void CastError(Word target) const;
  // AsInt64, its errors naming Target.
  Int64 AsInt64For(Word Target) const;
  void SetStringOfType(Word type, StringView s);

  Word FType = varEmpty;
  union {
    UInt64 Bits;
    Int64 I64;
    Integer I32;
    Double Dbl;
    Single Sgl;
    Boolean Bool;
    void* Ptr;
  } FData;
};

namespace variant_detail {
// The block of an array value. Defined here so that the element count and the elements are read in place: the
// script engine asks for them on every element it reads or stores.
struct TArrayRec : TManagedRec {
  std::vector<Variant> Items;
  TCharge Charge;
  ~TArrayRec();
};
}  // namespace variant_detail

inline Integer Variant::ArrayCount() const noexcept {
  return IsArray() ? static_cast<Integer>(static_cast<const variant_detail::TArrayRec*>(FData.Ptr)->Items.size())
                   : 0;
}

inline const Variant* Variant::ArrayData() const noexcept {
  return IsArray() ? static_cast<const variant_detail::TArrayRec*>(FData.Ptr)->Items.data() : nullptr;
}

inline Variant* Variant::MutableArrayData() {
  if (IsArray()) {
    auto* rec = static_cast<variant_detail::TArrayRec*>(FData.Ptr);
    if (rec->Ref.load(std::memory_order_acquire) == 1) return rec->Items.data();
  }
  return MutableArrayDataSlow();
}
static_assert(sizeof(Variant) == 16, "a variant is a type code and an 8-byte payload");

// Raises the conversion error naming both types.
[[noreturn]] void RaiseVariantCastError(Integer fromType, Integer toType);
// Raises the overflow error of a conversion naming both types.
[[noreturn]] void RaiseVariantOverflow(Integer fromType, Integer toType);

// The operations; each leaves its result in Left (Left := Left op Right).
void VarAddInPlace(Variant& Left, const Variant& Right);
void VarSubInPlace(Variant& Left, const Variant& Right);
void VarMulInPlace(Variant& Left, const Variant& Right);
void VarDivInPlace(Variant& Left, const Variant& Right);     // "/": real division
void VarIntDivInPlace(Variant& Left, const Variant& Right);  // div
void VarModInPlace(Variant& Left, const Variant& Right);
void VarAndInPlace(Variant& Left, const Variant& Right);
void VarOrInPlace(Variant& Left, const Variant& Right);
void VarXorInPlace(Variant& Left, const Variant& Right);
void VarShlInPlace(Variant& Left, const Variant& Right);
void VarShrInPlace(Variant& Left, const Variant& Right);
void VarNotInPlace(Variant& Value);
void VarNegInPlace(Variant& Value);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// How Left relates to Right; vrNotEqual when they are unordered (NaN).
TVariantRelationship VarCompareValue(const Variant& Left, const Variant& Right);
inline bool VarSameValue(const Variant& Left, const Variant& Right) { return VarCompareValue(Left, Right) == vrEqual; }

// Number texts as described at the top.
String FloatToJSText(Double v);
String SingleToJSText(Single v);
String CurrencyToText(Int64 scaled);
String DateToVariantText(TDateTime v);
// Strict number reading as described at the top; false when s is no number.
bool TryTextToFloat(StringView s, Double& v);
bool TryTextToInt64(StringView s, Int64& v);

}  // namespace ht

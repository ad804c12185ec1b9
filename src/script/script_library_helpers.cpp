// Methods and properties of simple values: 'abc'.ToUpper, s.Length, (5).ToString, x.IsNan. Strings count from 0
// in these methods (IndexOf, Substring, Insert, Remove, IsDelimiter, LastDelimiter, GetChars, CopyTo), as the helper types
// of simple values do; IndexOf and LastIndexOf give -1 when the text is absent; PadLeft, PadRight and Create make
// at most 1,048,576 characters. Integers answer ToString, ToBoolean, ToHexString, ToSingle, ToDouble, ToExtended,
// Size, Parse and TryParse; floats ToString, IsNan, IsInfinity, IsNegativeInfinity, IsPositiveInfinity, Size, Sign,
// Exp, Frac, Exponent, Fraction, Mantissa, SpecialType, GetBytes, GetWords, Parse and TryParse, and a float
// variable also SetBytes, SetWords and BuildUp (bytes and words in memory order, little end first).
//
// The class-level methods of the helper types are called on any value of the type: 'x'.Compare(a, b),
// ''.Join(',', Items), ''.Format('%d', [5]), (0).Parse('12'), (0.0).TryParse('1.5', v). Compare, CompareOrdinal
// and CompareText answer -1, 0 or 1; Compare takes a third argument to ignore case; given one argument they compare
// the value itself with it (as Format given one argument formats the value). TryParse stores the number it read
// into its variable and answers whether it read one (the variable keeps its value otherwise).
#include <cmath>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "base/text_routines.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"
#include "script/script_library.h"
#include "script/script_values.h"

namespace ht {

namespace {

constexpr Integer kMaxPadding = 1 << 20;

struct THelperArgs {
  THtScriptParser* S;
  TScriptStack& P;
  Integer Top, N;
  const String& Name;
  Variant Get(Integer i) const {
    if (i >= N) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {Name});
    return P[static_cast<size_t>(Top - N + 1 + i)]->Value();
  }
  String Text(Integer i) const { return Get(i).AsString(); }
  Integer Int(Integer i) const { return Get(i).AsInteger(); }
  // The argument's variable, for the methods that store into it.
  TExVariable* Target(Integer i, StringView Method) const {
    if (i >= N) S->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {Name});
    TExVariable* v = P[static_cast<size_t>(Top - N + 1 + i)];
    if (v->IsTemp()) S->RuntimeErrorFmt(u"Variable required for %s procedure", {Method});
    return v;
  }
};

Integer Order(Integer c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }
Integer CompareOrdinalText(StringView a, StringView b) { return Order(a.compare(b)); }

// The text of the values of an array (or of one value) joined with Separator.
String JoinValues(const String& Separator, const Variant& Values) {
  if (!Values.IsArray()) return Values.IsEmptyOrNull() ? String() : Values.AsString();
  String out;
  for (Integer i = 0; i < Values.ArrayCount(); ++i) {
    if (i > 0) out += Separator;
    const Variant v = Values.ArrayGet(i);
    if (!v.IsEmptyOrNull()) out += v.AsString();
  }
  return out;
}

// The first character of Chars outside quoted parts (StartQuote up to EndQuote), -1 when none.
Integer IndexOfAnyUnquoted(StringView s, StringView Chars, Char StartQuote, Char EndQuote) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (quoted) {
      if (s[i] == EndQuote) quoted = false;
    } else if (s[i] == StartQuote) {
      quoted = true;
    } else if (Chars.find(s[i]) != StringView::npos) {
      return static_cast<Integer>(i);
    }
  }
  return -1;
}

Variant StringArray(const std::vector<String>& Parts) {
  Variant a = Variant::CreateArray(static_cast<Integer>(Parts.size()), varVariant);
  for (size_t i = 0; i < Parts.size(); ++i) a.MutableArrayData()[i] = Variant(Parts[i]);
  return a;
}

// -1 when absent, else the 0-based place.
Integer Place(size_t p) { return p == String::npos ? -1 : static_cast<Integer>(p); }

bool StringMember(const THelperArgs& a, const String& s, const String& m, Variant& Res) {
  const auto clampIndex = [&](Integer i) { return static_cast<size_t>(std::clamp<Integer>(i, 0, static_cast<Integer>(s.size()))); };
  if (m == u"length") Res = Variant(static_cast<Integer>(s.size()));
  else if (m == u"toupper" || m == u"uppercase" || m == u"toupperinvariant") Res = Variant(AnsiUpperCase(s));
  else if (m == u"tolower" || m == u"lowercase" || m == u"tolowerinvariant") Res = Variant(AnsiLowerCase(s));
  else if (m == u"trim") Res = Variant(Trim(s));
  else if (m == u"trimleft" || m == u"trimstart") Res = Variant(TrimLeft(s));
  else if (m == u"trimright" || m == u"trimend") Res = Variant(TrimRight(s));
  else if (m == u"isempty") Res = Variant(s.empty());
  else if (m == u"contains") Res = Variant(s.find(a.Text(0)) != String::npos);
  else if (m == u"startswith") Res = Variant(s.starts_with(a.Text(0)));
  else if (m == u"endswith") Res = Variant(s.ends_with(a.Text(0)));
  else if (m == u"startstext") Res = Variant(AnsiLowerCase(s).starts_with(AnsiLowerCase(a.Text(0))));
  else if (m == u"endstext") Res = Variant(AnsiLowerCase(s).ends_with(AnsiLowerCase(a.Text(0))));
  else if (m == u"indexof") Res = Variant(Place(s.find(a.Text(0), a.N > 1 ? clampIndex(a.Int(1)) : 0)));
  else if (m == u"lastindexof") Res = Variant(Place(s.rfind(a.Text(0))));
  else if (m == u"indexofany") Res = Variant(Place(s.find_first_of(a.Text(0))));
  else if (m == u"lastindexofany") Res = Variant(Place(s.find_last_of(a.Text(0))));
  else if (m == u"substring") {
    const size_t from = clampIndex(a.Int(0));
    Res = Variant(a.N > 1 ? s.substr(from, static_cast<size_t>(std::max(0, a.Int(1)))) : s.substr(from));
  } else if (m == u"insert") {
    String t = s;
    t.insert(clampIndex(a.Int(0)), a.Text(1));
    Res = Variant(t);
  } else if (m == u"remove") {
    String t = s;
    t.erase(clampIndex(a.Int(0)), a.N > 1 ? static_cast<size_t>(std::max(0, a.Int(1))) : String::npos);
    Res = Variant(t);
  } else if (m == u"replace") {
    const String from = a.Text(0);
    Res = Variant(from.empty() ? s : FastReplace(s, from, a.Text(1)));
  } else if (m == u"padleft" || m == u"padright") {
    const Integer width = std::min(a.Int(0), kMaxPadding);
    const String fill = a.N > 1 ? a.Text(1) : String(u" ");
    String t = s;
    if (width > static_cast<Integer>(t.size()) && !fill.empty()) {
      const size_t pad = static_cast<size_t>(width) - t.size();
      if (m == u"padleft") t.insert(0, pad, fill[0]);
      else t.append(pad, fill[0]);
    }
    Res = Variant(t);
  } else if (m == u"split") {
    Res = SplitToArray(s, a.Text(0));
  } else if (m == u"countchar") {
    const String c = a.Text(0);
    Res = Variant(c.empty() ? 0 : static_cast<Integer>(std::count(s.begin(), s.end(), c[0])));
  } else if (m == u"quotedstring") {
    String t = u"'";
    for (Char c : s) t += c == u'\'' ? String(u"''") : String(1, c);
    Res = Variant(t + u"'");
  } else if (m == u"dequotedstring") {
    String t = s;
    if (t.size() >= 2 && t.front() == u'\'' && t.back() == u'\'') t = FastReplace(t.substr(1, t.size() - 2), u"''", u"'");
    Res = Variant(t);
  } else if (m == u"equals") Res = Variant(s == a.Text(0));
  else if (m == u"compareto") Res = Variant(s < a.Text(0) ? -1 : s == a.Text(0) ? 0 : 1);
  else if (m == u"tointeger") Res = Variant(StrToInt(Trim(s)));
  else if (m == u"toint64") Res = Variant(static_cast<Int64>(Variant(Trim(s)).AsInt64()));
  else if (m == u"todouble" || m == u"toextended" || m == u"tosingle") Res = Variant(Variant(Trim(s)).AsDouble());
  else if (m == u"toboolean") Res = Variant(SameText(Trim(s), u"true") || (s != u"0" && Variant(Trim(s)).AsInteger() != 0));
  else if (m == u"tochararray") {
    std::vector<String> parts;
    for (Char c : s) parts.emplace_back(1, c);
    Res = StringArray(parts);
  } else if (m == u"gethashcode") Res = Variant(static_cast<Integer>(std::hash<String>()(s)));
  else if (m == u"compare" || m == u"compareordinal" || m == u"comparetext") {
    const String x = a.N >= 2 ? a.Text(0) : s, y = a.Text(a.N >= 2 ? 1 : 0);
    const bool ignoreCase = m == u"comparetext" || (m == u"compare" && a.N >= 3 && a.Get(2).AsBoolean());
    Res = Variant(ignoreCase ? Order(CompareText(x, y)) : CompareOrdinalText(x, y));
  } else if (m == u"join") {
    Res = Variant(JoinValues(a.Text(0), a.Get(1)));
  } else if (m == u"format") {
    const Variant args = a.Get(a.N >= 2 ? 1 : 0);
    std::vector<Variant> values;
    if (args.IsArray())
      for (Integer i = 0; i < args.ArrayCount(); ++i) values.push_back(args.ArrayGet(i));
    else
      values.push_back(args);
    Res = Variant(FormatValues(a.N >= 2 ? a.Text(0) : s, values));
  } else if (m == u"parse") {
    const Variant v = a.Get(0);
    Res = Variant(v.IsEmptyOrNull() ? String() : v.AsString());
  } else if (m == u"create") {
    const String c = a.Text(0);
    const Integer count = std::clamp(a.Int(1), 0, kMaxPadding);
    Res = Variant(c.empty() ? String() : String(static_cast<size_t>(count), c[0]));
  } else if (m == u"copy") Res = Variant(a.Text(0));
  else if (m == u"isnullorempty") Res = Variant((a.N > 0 ? a.Text(0) : s).empty());
  else if (m == u"isnullorwhitespace") Res = Variant(Trim(a.N > 0 ? a.Text(0) : s).empty());
  else if (m == u"isdelimiter") {
    const Integer i = a.Int(1);
    Res = Variant(i >= 0 && static_cast<size_t>(i) < s.size() && a.Text(0).find(s[static_cast<size_t>(i)]) != String::npos);
  } else if (m == u"lastdelimiter") Res = Variant(Place(s.find_last_of(a.Text(0))));
  else if (m == u"getchars" || m == u"chars") {
    const Integer i = a.Int(0);
    if (i < 0 || static_cast<size_t>(i) >= s.size()) a.S->RuntimeError(u"String index out of range");
    Res = Variant(String(1, s[static_cast<size_t>(i)]));
  } else if (m == u"copyto") {
    // CopyTo(SourceIndex, var Destination, DestinationIndex, Count): Count characters from SourceIndex into the
    // elements of the array variable Destination from DestinationIndex on, one character per element. Both ranges
    // are checked: nothing is written unless all of it fits.
    const Integer from = a.Int(0), at = a.Int(2), count = a.Int(3);
    TExVariable* dest = a.Target(1, u"CopyTo");
    if (from < 0 || count < 0 || static_cast<Int64>(from) + count > static_cast<Int64>(s.size()))
      a.S->RuntimeError(u"String index out of range");
    Variant chars = dest->Value();
    if (!chars.IsArray()) a.S->RuntimeError(u"CopyTo needs an array variable");
    if (at < 0 || static_cast<Int64>(at) + count > chars.ArrayCount()) a.S->RuntimeError(u"Array index out of range");
    if (count > 0) {
      // A typed array keeps its element type: a char array (of Word) takes the character codes, any other type
      // converts each one-character string as an assignment would, all of them before anything is written.
      const Word elem = chars.ArrayElemType();
      std::vector<Variant> put(static_cast<size_t>(count));
      for (Integer i = 0; i < count; ++i) {
        const Char c = s[static_cast<size_t>(from + i)];
        if (elem == varWord)
          put[static_cast<size_t>(i)] = Variant(Integer{c}).AsType(varWord);
        else if (elem == varVariant || elem == varEmpty || elem == varUString)
          put[static_cast<size_t>(i)] = Variant(String(1, c));
        else
          put[static_cast<size_t>(i)] = Variant(String(1, c)).AsType(elem);
      }
      Variant* items = chars.MutableArrayData();
      for (Integer i = 0; i < count; ++i) items[at + i] = std::move(put[static_cast<size_t>(i)]);
      dest->SetValue(chars);
    }
    Res = Variant();
  } else if (m == u"indexofanyunquoted") {
    const String q1 = a.Text(1), q2 = a.Text(2);
    Res = Variant(IndexOfAnyUnquoted(s, a.Text(0), q1.empty() ? u'"' : q1[0], q2.empty() ? u'"' : q2[0]));
  } else return false;
  return true;
}

// The number a text gives, for Parse and TryParse of integers and floats.
bool ReadInteger(const String& Text, Int64& v) {
  const String t = Trim(Text);
  Integer i = 0;
  if (TryStrToInt(t, i)) {
    v = i;
    return true;
  }
  return false;
}

bool IntegerMember(const THelperArgs& a, Int64 v, const String& m, Variant& Res) {
  if (m == u"tostring") Res = Variant(IntToStr(v));
  else if (m == u"toboolean") Res = Variant(v != 0);
  else if (m == u"tohexstring") Res = Variant(IntToHex(static_cast<UInt64>(v), a.N > 0 ? std::clamp(a.Int(0), 0, 16) : 8));
  else if (m == u"tosingle" || m == u"todouble" || m == u"toextended") Res = Variant(static_cast<double>(v));
  else if (m == u"size") Res = Variant(4);
  else if (m == u"parse") {
    Int64 n = 0;
    if (!ReadInteger(a.Text(0), n)) throw EConvertError(u"'" + a.Text(0) + u"' is not a valid integer value");
    Res = Variant(static_cast<Integer>(n));
  } else if (m == u"tryparse") {
    Int64 n = 0;
    const bool ok = ReadInteger(a.Text(0), n);
    if (ok) a.Target(1, u"TryParse")->SetValue(Variant(static_cast<Integer>(n)));
    Res = Variant(ok);
  } else return false;
  return true;
}

// The layout of a single or a double: sign bit, exponent bits, fraction bits.
struct TFloatLayout {
  bool Single;
  int ExpBits() const { return Single ? 8 : 11; }
  int FracBits() const { return Single ? 23 : 52; }
  int Bias() const { return Single ? 127 : 1023; }
  int Size() const { return Single ? 4 : 8; }
  UInt64 Bits(double v) const {
    if (Single) return std::bit_cast<uint32_t>(static_cast<float>(v));
    return std::bit_cast<UInt64>(v);
  }
  Variant Value(UInt64 bits) const {
    if (Single) return Variant::FromSingle(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    return Variant(std::bit_cast<double>(bits));
  }
};

// The kinds SpecialType answers, in their usual order.
enum TFloatSpecial : Integer { fsZero, fsNZero, fsDenormal, fsNDenormal, fsPositive, fsNegative, fsInf, fsNInf, fsNaN };

bool FloatMember(const THelperArgs& a, TExVariable* Operand, const Variant& Value, const String& m, Variant& Res) {
  const double v = Value.AsDouble();
  const TFloatLayout f{Value.VType() == varSingle};
  const UInt64 bits = f.Bits(v);
  const UInt64 fracMask = (UInt64(1) << f.FracBits()) - 1;
  const Integer rawExp = static_cast<Integer>((bits >> f.FracBits()) & ((1u << f.ExpBits()) - 1));
  const bool negative = (bits >> (f.Size() * 8 - 1)) & 1;
  // Writes the variable the method was called on.
  const auto store = [&](UInt64 NewBits, StringView Method) {
    if (!Operand || Operand->IsTemp()) a.S->RuntimeErrorFmt(u"Variable required for %s procedure", {Method});
    Operand->SetValue(f.Value(NewBits));
  };
  const auto part = [&](Integer Index, Integer Width) {
    if (Index < 0 || Index >= f.Size() / Width) a.S->RuntimeError(u"Index out of range");
    return static_cast<int>(Index * Width * 8);
  };
  if (m == u"tostring") Res = Variant(FloatToStrGeneral(v, f.Single ? 7 : 15));
  else if (m == u"isnan") Res = Variant(std::isnan(v));
  else if (m == u"isinfinity") Res = Variant(std::isinf(v));
  else if (m == u"isnegativeinfinity") Res = Variant(std::isinf(v) && v < 0);
  else if (m == u"ispositiveinfinity") Res = Variant(std::isinf(v) && v > 0);
  else if (m == u"size") Res = Variant(f.Size());
  else if (m == u"sign") Res = Variant(v > 0 ? 1 : v < 0 ? -1 : 0);
  else if (m == u"frac") Res = Variant(v - std::trunc(v));
  else if (m == u"exp") {
    int e = 0;
    std::frexp(v, &e);
    Res = Variant(e - 1);
  } else if (m == u"exponent") {
    // The unbiased exponent; a denormal's is the lowest one, zero's is 0.
    Res = Variant(rawExp == 0 ? ((bits & fracMask) == 0 ? 0 : 1 - f.Bias()) : rawExp - f.Bias());
  } else if (m == u"fraction") Res = Variant(static_cast<Int64>(bits & fracMask));
  else if (m == u"mantissa") {
    const UInt64 fraction = bits & fracMask;
    Res = Variant(static_cast<Int64>(rawExp == 0 ? fraction : fraction | (UInt64(1) << f.FracBits())));
  } else if (m == u"specialtype") {
    TFloatSpecial t;
    if (std::isnan(v)) t = fsNaN;
    else if (std::isinf(v)) t = negative ? fsNInf : fsInf;
    else if (v == 0) t = negative ? fsNZero : fsZero;
    else if (rawExp == 0) t = negative ? fsNDenormal : fsDenormal;
    else t = negative ? fsNegative : fsPositive;
    Res = Variant(Integer{t});
  } else if (m == u"getbytes") Res = Variant::FromByte(static_cast<Byte>(bits >> part(a.Int(0), 1)));
  else if (m == u"getwords") Res = Variant::FromWord(static_cast<Word>(bits >> part(a.Int(0), 2)));
  else if (m == u"setbytes" || m == u"setwords") {
    const Integer width = m == u"setbytes" ? 1 : 2;
    const int shift = part(a.Int(0), width);
    const UInt64 mask = (width == 1 ? UInt64(0xFF) : UInt64(0xFFFF)) << shift;
    store((bits & ~mask) | ((static_cast<UInt64>(a.Get(1).AsInt64()) << shift) & mask), m == u"setbytes" ? u"SetBytes" : u"SetWords");
  } else if (m == u"buildup") {
    // BuildUp(Sign, Mantissa, Exponent): Mantissa's fraction bits and the biased exponent.
    const bool sign = a.Get(0).AsBoolean();
    const UInt64 mantissa = static_cast<UInt64>(a.Get(1).AsInt64()) & fracMask;
    const Int64 exp = std::clamp<Int64>(a.Get(2).AsInt64() + f.Bias(), 0, (Int64(1) << f.ExpBits()) - 1);
    store((sign ? UInt64(1) << (f.Size() * 8 - 1) : 0) | static_cast<UInt64>(exp) << f.FracBits() | mantissa, u"BuildUp");
  } else if (m == u"parse") {
    double d = 0;
    if (!TryReadFloat(a.Text(0), d)) throw EConvertError(u"'" + a.Text(0) + u"' is not a valid floating point value");
    Res = f.Single ? Variant::FromSingle(static_cast<float>(d)) : Variant(d);
  } else if (m == u"tryparse") {
    double d = 0;
    const bool ok = TryReadFloat(a.Text(0), d);
    if (ok) a.Target(1, u"TryParse")->SetValue(f.Single ? Variant::FromSingle(static_cast<float>(d)) : Variant(d));
    Res = Variant(ok);
  } else return false;
  return true;
}

}  // namespace

bool CallValueHelper(THtScriptParser* Sender, TExVariable* Operand, const Variant& Value, const String& Name,
                     TScriptStack& Params, Integer StackTop, Integer N, Variant& Res) {
  const THelperArgs a{Sender, Params, StackTop, N, Name};
  const String m = LowerCase(Name);
  if (Value.IsString()) return StringMember(a, Value.AsString(), m, Res);
  if (Value.IsOrdinal() && Value.VType() != varBoolean) return IntegerMember(a, Value.AsInt64(), m, Res);
  if (Value.IsFloat()) return FloatMember(a, Operand, Value, m, Res);
  return false;
}

}  // namespace ht

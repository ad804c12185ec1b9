// Methods and properties of simple values: 'abc'.ToUpper, s.Length, (5).ToString, x.IsNan. Strings count from 0
// in these methods (IndexOf, Substring, Insert, Remove), as the helper types of simple values do; IndexOf and
// LastIndexOf give -1 when the text is absent; PadLeft and PadRight pad with blanks or the given character to at
// most 1,048,576 characters. Integers answer ToString, ToBoolean, ToHexString, ToSingle, ToDouble, ToExtended,
// Size, Parse and TryParse; floats ToString, IsNan, IsInfinity, IsNegativeInfinity, IsPositiveInfinity, Size, Sign,
// Exp and Frac.
#include <cmath>

#include <algorithm>
#include <functional>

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
};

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
  else return false;
  return true;
}

bool IntegerMember(const THelperArgs& a, Int64 v, const String& m, Variant& Res) {
  if (m == u"tostring") Res = Variant(IntToStr(v));
  else if (m == u"toboolean") Res = Variant(v != 0);
  else if (m == u"tohexstring") Res = Variant(IntToHex(static_cast<UInt64>(v), a.N > 0 ? std::clamp(a.Int(0), 0, 16) : 8));
  else if (m == u"tosingle" || m == u"todouble" || m == u"toextended") Res = Variant(static_cast<double>(v));
  else if (m == u"size") Res = Variant(4);
  else return false;
  return true;
}

bool FloatMember(const THelperArgs& a, double v, const String& m, Variant& Res) {
  (void)a;
  if (m == u"tostring") Res = Variant(FloatToStrGeneral(v, 15));
  else if (m == u"isnan") Res = Variant(std::isnan(v));
  else if (m == u"isinfinity") Res = Variant(std::isinf(v));
  else if (m == u"isnegativeinfinity") Res = Variant(std::isinf(v) && v < 0);
  else if (m == u"ispositiveinfinity") Res = Variant(std::isinf(v) && v > 0);
  else if (m == u"size") Res = Variant(8);
  else if (m == u"sign") Res = Variant(v > 0 ? 1 : v < 0 ? -1 : 0);
  else if (m == u"frac") Res = Variant(v - std::trunc(v));
  else if (m == u"exp") {
    int e = 0;
    std::frexp(v, &e);
    Res = Variant(e - 1);
  } else return false;
  return true;
}

}  // namespace

bool CallValueHelper(THtScriptParser* Sender, const Variant& Value, const String& Name, TScriptStack& Params,
                     Integer StackTop, Integer N, Variant& Res) {
  const THelperArgs a{Sender, Params, StackTop, N, Name};
  const String m = LowerCase(Name);
  if (Value.IsString()) return StringMember(a, Value.AsString(), m, Res);
  if (Value.IsOrdinal() && Value.VType() != varBoolean) return IntegerMember(a, Value.AsInt64(), m, Res);
  if (Value.IsFloat()) return FloatMember(a, Value.AsDouble(), m, Res);
  return false;
}

}  // namespace ht

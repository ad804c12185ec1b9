// The text formatting routines of scripts, written here so that their results do not depend on the C locale.
//
// Format(Fmt, Args): "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and precision may be
// "*" (taken from the next argument); "%%" is a percent sign. Types: d (decimal; precision = least digits), u
// (unsigned decimal of the 32-bit value, or the 64-bit one for an Int64), e (scientific, precision = significant
// digits, default 15, exponent with sign and at least three digits), f (fixed, precision = decimals, default 2),
// g (general, shortest of fixed and scientific, precision = significant digits, default 15), n (as f with ","
// between thousands), m (money: as n with "$" before the digits, "-$" when negative), p (the value as 16
// hexadecimal digits), s (text; precision = most characters), x (upper-case hexadecimal; precision = least
// digits). Width pads with blanks on the left ("-": on the right). Width and precision above 4096, a missing
// argument or an argument of the wrong kind raise EConvertError "Format '%s' invalid or incompatible with
// argument".
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_library.h"

namespace ht {

namespace {

constexpr Integer kMaxFormatWidth = 4096;

[[noreturn]] void FormatError(StringView Fmt) {
  throw EConvertError(u"Format '" + String(Fmt) + u"' invalid or incompatible with argument");
}

String Ascii(std::string_view s) { return String(s.begin(), s.end()); }

// Digits of a finite double in the chars format, with Precision as to_chars takes it.
std::string Chars(double v, std::chars_format f, int Precision) {
  char buf[4200];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, f, Precision);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// "e+05" -> "E+005" (scientific) or "E5" (general).
std::string FixExponent(std::string s, bool General) {
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  if (General) {
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    return mant + "E" + (sign == '-' ? "-" : "") + digits;
  }
  while (digits.size() < 3) digits.insert(0, "0");
  return mant + "E" + sign + digits;
}

std::string SpecialFloat(double v) { return std::isnan(v) ? "NAN" : v > 0 ? "INF" : "-INF"; }

std::string GroupThousands(const std::string& s) {
  size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
  size_t dot = s.find('.');
  if (dot == std::string::npos) dot = s.size();
  std::string out = s.substr(0, start);
  const std::string whole = s.substr(start, dot - start);
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  return out + s.substr(dot);
}

}  // namespace

String FloatToStrGeneral(double v, Integer Precision) {
  if (!std::isfinite(v)) return Ascii(SpecialFloat(v));
  if (v == 0) return u"0";
  return Ascii(FixExponent(Chars(v, std::chars_format::general, Precision), true));
}

String FloatToStrFixed(double v, Integer Decimals, bool Thousands) {
  if (!std::isfinite(v)) return Ascii(SpecialFloat(v));
  std::string s = Chars(v, std::chars_format::fixed, Decimals);
  if (s.starts_with("-") && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return Ascii(Thousands ? GroupThousands(s) : s);
}

String FloatToStrExp(double v, Integer Digits) {
  if (!std::isfinite(v)) return Ascii(SpecialFloat(v));
  return Ascii(FixExponent(Chars(v, std::chars_format::scientific, std::max(0, Digits - 1)), false));
}

String FormatValues(StringView Fmt, const std::vector<Variant>& Args) {
  String out;
  size_t next = 0;
  const auto take = [&]() -> const Variant& {
    if (next >= Args.size()) FormatError(Fmt);
    return Args[next++];
  };
  size_t i = 0;
  while (i < Fmt.size()) {
    const Char c = Fmt[i++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i < Fmt.size() && Fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // A number, "*" (the next argument) or nothing (-1).
    const auto number = [&]() -> Integer {
      if (i < Fmt.size() && Fmt[i] == u'*') {
        ++i;
        const Variant& a = take();
        if (!a.IsNumeric()) FormatError(Fmt);
        return a.AsInteger();
      }
      Int64 n = -1;
      while (i < Fmt.size() && Fmt[i] >= u'0' && Fmt[i] <= u'9') {
        n = (n < 0 ? 0 : n) * 10 + (Fmt[i++] - u'0');
        if (n > kMaxFormatWidth) FormatError(Fmt);
      }
      return static_cast<Integer>(n);
    };
    Integer width = number();
    if (i < Fmt.size() && Fmt[i] == u':') {
      ++i;
      if (width < 0 || static_cast<size_t>(width) >= Args.size()) FormatError(Fmt);
      next = static_cast<size_t>(width);
      width = -1;
    }
    bool left = false;
    if (i < Fmt.size() && Fmt[i] == u'-') {
      left = true;
      ++i;
    }
    if (width < 0) width = number();
    Integer prec = -1;
    if (i < Fmt.size() && Fmt[i] == u'.') {
      ++i;
      prec = number();
      if (prec < 0) prec = 0;
    }
    if (i >= Fmt.size() || width > kMaxFormatWidth || prec > kMaxFormatWidth) FormatError(Fmt);
    const Char type = static_cast<Char>(Fmt[i++] | 0x20);
    const Variant& a = take();
    String text;
    const bool isInt = a.IsOrdinal() && a.VType() != varBoolean;
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        if (!isInt) FormatError(Fmt);
        Int64 v = a.AsInt64();
        bool neg = false;
        if (type == u'x') {
          text = IntToHex(a.VType() == varInt64 || a.VType() == varUInt64 ? static_cast<UInt64>(v)
                                                                          : static_cast<UInt64>(static_cast<Cardinal>(v)),
                          1);
        } else if (type == u'u') {
          text = IntToStr(a.VType() == varInt64 ? v : static_cast<Int64>(static_cast<Cardinal>(v)));
        } else {
          neg = v < 0;
          text = neg ? IntToStr(v).substr(1) : IntToStr(v);
        }
        if (prec > 0 && static_cast<Integer>(text.size()) < prec) text.insert(0, static_cast<size_t>(prec) - text.size(), u'0');
        if (neg) text.insert(0, 1, u'-');
        break;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        if (!a.IsNumeric()) FormatError(Fmt);
        const double v = a.AsDouble();
        if (type == u'e') text = FloatToStrExp(v, prec < 0 ? 15 : std::max(1, prec));
        else if (type == u'g') text = FloatToStrGeneral(v, prec < 0 ? 15 : std::max(1, prec));
        else if (type == u'f') text = FloatToStrFixed(v, prec < 0 ? 2 : prec, false);
        else if (type == u'n') text = FloatToStrFixed(v, prec < 0 ? 2 : prec, true);
        else {
          text = FloatToStrFixed(std::fabs(v), prec < 0 ? 2 : prec, true);
          text = (v < 0 && std::isfinite(v) && text.find_first_not_of(u"0.,") != String::npos ? u"-$" : u"$") + text;
        }
        break;
      }
      case u'p':
        text = IntToHex(a.IsOrdinal() ? static_cast<UInt64>(a.AsInt64()) : a.VBits(), 16);
        break;
      case u's':
        if (a.IsString() || a.IsEmptyOrNull()) text = a.IsEmptyOrNull() ? String() : a.AsString();
        else FormatError(Fmt);
        if (prec >= 0 && static_cast<Integer>(text.size()) > prec) text.resize(static_cast<size_t>(prec));
        break;
      default:
        FormatError(Fmt);
    }
    if (width > static_cast<Integer>(text.size())) {
      const size_t pad = static_cast<size_t>(width) - text.size();
      if (left) text.append(pad, u' ');
      else text.insert(0, pad, u' ');
    }
    out += text;
  }
  return out;
}

}  // namespace ht

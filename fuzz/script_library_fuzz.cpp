// The library's text routines on generated texts and arguments: Format, FormatFloat, FormatDateTime, the StrTo...
// conversions and the string routines. Every call ends with a value or a script or conversion error, never a crash
// or an unbounded allocation.
//
// Input: one byte choosing the routine, then its arguments separated by 0x01 bytes; an argument starting with "#"
// is the number written after it, any other one is UTF-8 text. Format takes its second and later arguments as the
// array of values.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_startup.h"

namespace {

constexpr const char16_t* kRoutines[] = {
    u"Format",       u"FormatFloat", u"FormatDateTime", u"StrToInt",  u"StrToIntDef",   u"StrToFloat",
    u"StrToFloatDef", u"StrToBool",  u"StrToDate",      u"StrToTime", u"StrToDateTime", u"FloatToStrF",
    u"IntToHex",     u"Copy",        u"PosEx",          u"SplitString", u"QuotedStr",   u"StrToDateFmt",
    u"Trim",         u"ReplaceStr",  u"FloatToStr",     u"IntToStr",  u"Pos",           u"UTF8Decode"};

ht::Variant Argument(std::string_view s) {
  if (!s.empty() && s[0] == '#') {
    double v = 0;
    const auto r = std::from_chars(s.data() + 1, s.data() + s.size(), v);
    if (r.ec == std::errc()) {
      // Only a whole number inside the integer range becomes an integer: converting any other double is undefined.
      if (v >= -2147483648.0 && v <= 2147483647.0 && v == static_cast<double>(static_cast<ht::Integer>(v)))
        return ht::Variant(static_cast<ht::Integer>(v));
      return ht::Variant(v);
    }
  }
  return ht::Variant(ht::Utf8ToUtf16(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size < 1 || size > 4096) return 0;
  const char16_t* name = kRoutines[data[0] % (sizeof kRoutines / sizeof kRoutines[0])];
  std::vector<ht::Variant> args;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (args.size() < 6) {
    const size_t cut = rest.find('\x01');
    args.push_back(Argument(rest.substr(0, cut)));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (std::u16string_view(name) == u"Format" && args.size() > 1) {
    ht::Variant values = ht::Variant::CreateArray(static_cast<ht::Integer>(args.size() - 1));
    for (size_t i = 1; i < args.size(); ++i) values.MutableArrayData()[i - 1] = args[i];
    args.resize(1);
    args.push_back(values);
  }
  ht::THtScriptParser engine(u"");
  engine.MaxSteps = 1000;
  engine.MemoryLimit = 8 << 20;
  engine.TimeLimit = 2000;
  try {
    ht::TScriptFunc* f = ht::GetHtScriptGlobal()->FindFunction(name);
    if (!f) __builtin_trap();
    engine.RunFunction(f, args);
  } catch (const ht::Exception&) {
    // Script and conversion errors are the expected answers to bad input.
  }
  return 0;
}

// The library's text routines on generated texts and arguments: Format, FormatFloat, FormatDateTime, the StrTo...
// conversions and the string routines. Every call ends with a value or a script or conversion error, never a crash
// or an unbounded allocation.
//
// Input: one byte choosing the routine, then its arguments separated by 0x01 bytes; an argument starting with "#"
// is the number written after it, any other one is UTF-8 text. Format takes its second and later arguments as the
// array of values.
//
// A first byte from 0xF0 on reads the rest as a file for the library's file classes instead, in a scratch folder
// the engine may use: 0xF0 a zip archive (listed, every entry read, everything extracted), 0xF1 an initialisation
// file (every section and value read); 0xF2 a helper method of a simple value: the next byte chooses the method,
// then come the value and the arguments as above.
#include <stdlib.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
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

// A folder of this process's own for the file classes, removed at exit.
// (Kept for the whole run: the exit handler still needs it after static objects are gone.)
const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path* folder = [] {
    char tmpl[] = "/tmp/ht_fuzz_script_library_XXXXXX";
    if (!mkdtemp(tmpl)) __builtin_trap();
    auto* made = new std::filesystem::path(tmpl);
    atexit([] { std::filesystem::remove_all(ScratchFolder()); });
    return made;
  }();
  return *folder;
}

void RunFileClass(uint8_t Kind, std::string_view Bytes) {
  namespace fs = std::filesystem;
  const fs::path& folder = ScratchFolder();
  fs::remove_all(folder / "out");
  fs::create_directory(folder / "out");
  std::ofstream(folder / "input", std::ios::binary | std::ios::trunc).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // An archive is also opened for reading and writing: an entry added to it, read back, and the archive written
  // and read again.
  const std::vector<const char16_t*> programs =
      Kind == 0xF0 ? std::vector<const char16_t*>{u"z := TZipFile.Create; z.Open('input', zmRead);"
                                                   u"for i := 0 to z.FileCount - 1 do n := Length(z.Read(z.FileName[i]));"
                                                   u"z.ExtractAll('out')",
                                                   u"z := TZipFile.Create; z.Open('input', zmReadWrite); z.Add('input', 'copy');"
                                                   u"n := Length(z.Read('copy')); z.Close; z.Open('input', zmRead);"
                                                   u"for i := 0 to z.FileCount - 1 do n := Length(z.Read(z.FileName[i]))"}
                   : std::vector<const char16_t*>{
                         u"i := TIniFile.Create('input'); l := TStringList.Create; k := TStringList.Create; i.ReadSections(l);"
                         u"for s in l do begin i.ReadSection(s, k); for n in k do v := i.ReadString(s, n, ''); end"};
  for (const char16_t* program : programs) {
    ht::THtScriptParser engine(program);
    engine.MaxSteps = 10000;
    engine.MemoryLimit = 8 << 20;
    engine.TimeLimit = 2000;
    engine.CurrentDir = ht::Utf8ToUtf16(folder.string());
    engine.AllowFolder(engine.CurrentDir);
    try {
      engine.Run();
    } catch (const ht::Exception&) {
      // A refused archive or file is an expected answer.
    }
  }
  // Nothing lands beside the scratch folder.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "input" && e.path().filename() != "out") __builtin_trap();
}

constexpr const char16_t* kHelpers[] = {
    u"Compare",  u"CompareText", u"Join",     u"Format",   u"IsDelimiter", u"LastDelimiter", u"Create",
    u"GetChars", u"IndexOfAnyUnquoted", u"Parse", u"TryParse", u"PadLeft", u"Substring", u"Split",
    u"Exponent", u"Mantissa", u"SpecialType", u"GetBytes", u"SetBytes", u"SetWords", u"BuildUp", u"ToHexString"};

void RunHelper(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const char16_t* name = kHelpers[data[0] % (sizeof kHelpers / sizeof kHelpers[0])];
  std::vector<ht::Variant> args;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (args.size() < 4) {
    const size_t cut = rest.find('\x01');
    args.push_back(Argument(rest.substr(0, cut)));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // v.Name(a1, ...), the arguments in variables (so that the storing methods have somewhere to store).
  std::u16string program = u"result := v.";
  program += name;
  program += u"(";
  for (size_t i = 1; i < args.size(); ++i) program += (i > 1 ? u", a" : u"a") + ht::IntToStr(static_cast<ht::Integer>(i));
  program += u")";
  ht::THtScriptParser engine(program);
  engine.MaxSteps = 1000;
  engine.MemoryLimit = 8 << 20;
  engine.TimeLimit = 2000;
  try {
    engine.SetVar(u"v", args[0]);
    for (size_t i = 1; i < args.size(); ++i) engine.SetVar(u"a" + ht::IntToStr(static_cast<ht::Integer>(i)), args[i]);
    engine.Run();
  } catch (const ht::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size >= 1 && (data[0] == 0xF0 || data[0] == 0xF1)) {
    if (size <= 65536) RunFileClass(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
  }
  if (size >= 1 && data[0] == 0xF2) {
    if (size <= 4096) RunHelper(data + 1, size - 1);
    return 0;
  }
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

// The routines of the runtime library every script sees: System, SysUtils, Math, DateUtils and the library's own.
//
// Choices made here, where the names alone leave them open:
// - Numbers are read and written with "." as the decimal point, never through the C locale. StrToFloat takes an
//   optional sign, digits with one ".", and an exponent; anything else raises "'%s' is not a valid floating point
//   value". FloatToStr writes the shortest of fixed and scientific text with 15 significant digits ("1E20").
// - Dates and times are written and read with the process's format settings.
// - Files and folders: every path goes through the engine's access check (allowed folders, its own current folder);
//   FileOpen ignores share modes and gives a descriptor the engine closes with FileClose (-1 on failure);
//   DiskFree(0) is the free space of the engine's current folder, any other drive -1.
// - ParamCount and ParamStr see only the arguments the host hands the engine; ParamStr(0) is its program name.
// - Random uses one generator per process, Randomize seeds it from the clock.
// - The character routines take a one-character string or a code: char(c) gives a one-character string.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <random>

#include "base/base64.h"
#include "base/color_values.h"
#include "base/date_text.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_library.h"
#include "script/script_native.h"

namespace ht {

// Blanks at both ends are dropped and the rest must be a number from first to last character. v
// may already hold a partial number when the result is false, as "12abc" can leave 12 there, so
// callers must go by the result and not by v.
bool TryReadFloat(StringView s, double& v) {
  const std::string a = Utf16ToUtf8(Trim(s));
  if (a.empty() || a.size() > 400) return false;
  const char* b = a.data();
  const char* e = b + a.size();
  // std::from_chars takes a leading minus but no leading plus, so the plus is stepped over by
  // hand.
  if (*b == '+') ++b;
  // A text that begins with a letter stops here, which keeps out "inf" and "nan"; from_chars would
  // read both as numbers. "-inf" gets past this test and is caught by isfinite below.
  if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '.' || *b == '-')) return false;
  const auto r = std::from_chars(b, e, v, std::chars_format::general);
  // r.ptr == e refuses trailing text such as "1.5kg", and ec refuses a number outside the range of
  // double, such as "1e999".
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Gives the engine whose script is making the current call. A native routine that runs with no
// script behind it gets an exception here, so callers can use the reference without a test.
THtScriptParser& CallingEngine() {
  THtScriptParser* e = CallingScriptEngine();
  if (!e) throw EHtScriptException(u"No script engine");
  return *e;
}

namespace {

namespace fs = std::filesystem;

THtScriptParser& Engine() { return CallingEngine(); }
// Turns a script's path into the one the engine's access check returns, encoded as UTF-8 for the
// system calls. The file routines below must work on this result and not on the script's own text,
// or the check would not apply to the file that is really touched.
fs::path Checked(const String& Path) { return fs::path(Utf16ToUtf8(Engine().CheckFileAccess(Path))); }

// ---- System ------------------------------------------------------------------------------------------------------

double Abs_(double x) { return std::fabs(x); }
double ArcTan_(double x) { return std::atan(x); }
double Cos_(double x) { return std::cos(x); }
double Exp_(double x) { return std::exp(x); }
// The sign of x is kept, since trunc cuts toward zero: 2.75 gives 0.75 and -2.75 gives -0.75.
double Frac_(double x) { return x - std::trunc(x); }
double Ln_(double x) { return std::log(x); }
double Sqrt_(double x) { return std::sqrt(x); }
double Sin_(double x) { return std::sin(x); }
double Tan_(double x) { return std::tan(x); }
// Only the low 16 bits of the code are used, because a Char is one UTF-16 unit: 65 and 65601
// (65536 + 65) both give "A".
String Char_(Integer c) { return String(1, static_cast<Char>(c & 0xFFFF)); }
String Copy_(String s, Integer Index, Integer Count) { return Copy(s, Index, Count); }
// Empty and null variants become 0 here before AsInteger is asked, so a script can cast a variable
// that was not assigned. StringCast does the same with an empty string.
Integer IntegerCast(const Variant& v) { return v.IsEmptyOrNull() ? 0 : v.AsInteger(); }
String StringCast(const Variant& v) { return v.IsEmptyOrNull() ? String() : v.AsString(); }
bool Odd_(Integer x) { return (x & 1) != 0; }
// A string gives the code of its first UTF-16 unit and an empty string gives 0; anything else is
// converted to an integer. The string "7" therefore gives 55, while the number 7 gives 7.
// FindChar_ relies on this to accept both forms.
Integer Ord_(const Variant& c) {
  if (c.IsString()) {
    const StringView s = c.StrView();
    return s.empty() ? 0 : static_cast<Integer>(s[0]);
  }
  return c.AsInteger();
}
double Pi_() { return 3.141592653589793; }
// The step is done unsigned because signed overflow is undefined in C++. The value wraps instead:
// the predecessor of -2147483648 is 2147483647. Succ_ wraps the other way.
Integer Pred_(Integer x) { return static_cast<Integer>(static_cast<uint32_t>(x) - 1u); }
Integer Succ_(Integer x) { return static_cast<Integer>(static_cast<uint32_t>(x) + 1u); }
Integer ParamCount_() { return static_cast<Integer>(Engine().ScriptArguments.size()); }
// Index 0 is the program name and 1 to ParamCount are the arguments, so argument i sits at
// position i - 1 of the vector. An index outside that range gives an empty string.
String ParamStr_(Integer i) {
  THtScriptParser& e = Engine();
  if (i == 0) return e.FProgramName;
  // The negative test has to come before the cast to size_t.
  if (i < 0 || static_cast<size_t>(i) > e.ScriptArguments.size()) return String();
  return e.ScriptArguments[static_cast<size_t>(i) - 1];
}
Integer Pos_(const String& Sub, const String& S) { return Pos(Sub, S); }
Integer PosEx_(String Sub, String S, Integer Offset) { return PosEx(Sub, S, Offset); }

// Guards the one generator that all engines of the process share. RandomGenerator hands out a bare
// reference and takes no lock itself, so its callers must hold this one while they use it.
std::mutex gRandomLock;
// Built on first use with a fixed seed, so until a script calls Randomize the same calls give the
// same numbers in every run.
std::mt19937& RandomGenerator() {
  static std::mt19937 g(5489u);
  return g;
}
// Reseeding acts on the shared generator and so changes the sequence for every engine in the
// process, not just for the calling one. The clock's count is cut to its low 32 bits.
void Randomize_() {
  std::lock_guard<std::mutex> lock(gRandomLock);
  RandomGenerator().seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}
// Gives 0 to Range - 1, so Random(6) gives 0 to 5. A range of zero or less returns 0 early,
// because the distribution needs its lower bound not to exceed its upper one; that path draws no
// number.
Integer Random_(Integer Range) {
  if (Range <= 0) return 0;
  std::lock_guard<std::mutex> lock(gRandomLock);
  return static_cast<Integer>(std::uniform_int_distribution<Integer>(0, Range - 1)(RandomGenerator()));
}

[[noreturn]] void InOutError(const std::error_code& ec) {
  throw EInOutError(Utf8ToUtf16("I/O error " + std::to_string(ec.value()) + ": " + ec.message()));
}
// Makes the last folder of the path only, so its parent must exist; ForceDirectories_ makes the
// whole chain.
void MkDir_(String s) {
  std::error_code ec;
  // create_directory returns false with ec clear when the folder is already there. That case would
  // carry error number 0, so it is reported as file_exists instead.
  if (!fs::create_directory(Checked(s), ec)) InOutError(ec ? ec : std::make_error_code(std::errc::file_exists));
}
void RmDir_(String s) {
  const fs::path p = Checked(s);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a folder is refused rather than removed.
  // A path that does not exist also ends here, as not_a_directory.
  if (!fs::is_directory(fs::symlink_status(p, ec))) InOutError(std::make_error_code(std::errc::not_a_directory));
  // fs::remove deletes a folder only when it is empty; otherwise ec is set. False with ec clear
  // means the folder vanished after the test above.
  if (!fs::remove(p, ec)) InOutError(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
}
Integer Round_(double x) { return static_cast<Integer>(Variant(std::nearbyint(x)).AsInteger()); }
double Sqr_(double x) { return x * x; }
// Exchanges the two lowest bytes and leaves the upper half as it is: $12345678 becomes $12347856.
// The work is done unsigned so that the shift right brings in no sign bits.
Integer Swap_(Integer x) {
  const uint32_t u = static_cast<uint32_t>(x);
  return static_cast<Integer>((u & 0xFFFF0000u) | ((u & 0xFF) << 8) | ((u >> 8) & 0xFF));
}
// The wait is handed to the engine instead of blocking in a plain sleep here.
void Sleep_(Integer ms) { Engine().ScriptSleep(ms); }
Integer Trunc_(double x) { return Variant(std::trunc(x)).AsInteger(); }
// The result is a variant of raw bytes, declared to scripts as ansistring, and not a UTF-16
// string.
Variant UTF8Encode_(String s) { return Variant::FromAnsiBytes(Utf16ToUtf8(s)); }
// Expects a string in which each character stands for one byte, and takes the low 8 bits of each.
// The two characters with codes $C3 and $A9 become the bytes C3 A9 and so the single character
// "é". A character above $FF loses its upper byte.
String UTF8Decode_(String s) {
  std::string bytes;
  bytes.reserve(s.size());
  for (Char c : s) bytes += static_cast<char>(c & 0xFF);
  return Utf8ToUtf16(bytes);
}

// ---- SysUtils ----------------------------------------------------------------------------------------------------

void Abort_() { throw EAbort(u"Operation aborted"); }
String AnsiLowerCase_(const String& s) { return AnsiLowerCase(s); }
String AnsiUpperCase_(const String& s) { return AnsiUpperCase(s); }
bool AnsiSameStr_(String a, String b) { return a == b; }
// Both sides are lowered with AnsiLowerCase and then compared unit by unit, whereas SameText_
// leaves the comparison to SameText.
bool AnsiSameText_(String a, String b) { return AnsiLowerCase(a) == AnsiLowerCase(b); }
// Wraps the text in single quotes and doubles those inside it, as a Pascal literal needs: it's
// becomes 'it''s', and an empty string becomes two quotes.
String QuotedStr_(const String& s) {
  String out = u"'";
  for (Char c : s) {
    out += c;
    if (c == u'\'') out += c;
  }
  return out + u"'";
}
// Works on the text alone and touches no file, so no access check is made. A missing dot is added,
// only the last extension is replaced and an empty one removes it: "x.tar.gz" with "zip" gives
// "x.tar.zip".
String ChangeFileExt_(String f, String ext) { return Utf8ToUtf16(fs::path(Utf16ToUtf8(f)).replace_extension(Utf16ToUtf8(ext)).string()); }
Integer CompareText_(const String& a, const String& b) { return CompareText(a, b); }
Integer CurrentYear_() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}
// The overload with ec is used so that a file system error reads as false and does not throw.
// Links are followed, here and in FileExists_.
bool DirectoryExists_(String p) {
  std::error_code ec;
  return fs::is_directory(Checked(p), ec);
}
bool FileExists_(String p) {
  std::error_code ec;
  // Only a regular file counts, so a folder or a device gives false.
  return fs::is_regular_file(Checked(p), ec);
}
double Date_() { return Date(); }
String DateToStr_(double d) { return DateToStr(d); }
Integer DayOfWeek_(double d) { return DayOfWeek(d); }
bool DeleteFile_(String p) {
  const fs::path c = Checked(p);
  std::error_code ec;
  // fs::remove would also delete an empty folder, so folders are ruled out first. A missing file
  // gives false, because remove then reports that nothing was deleted.
  return !fs::is_directory(c, ec) && fs::remove(c, ec);
}
Int64 DiskFree_(Integer Drive) {
  if (Drive != 0) return -1;
  struct statvfs st{};
  if (statvfs(Utf16ToUtf8(Engine().CurrentDir).c_str(), &st) != 0) return -1;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
  // before the product so that large disks do not overflow.
  return static_cast<Int64>(st.f_bavail) * static_cast<Int64>(st.f_frsize);
}
double EncodeDate_(Integer y, Integer m, Integer d) {
  // The ranges are tested before the casts to Word, which would wrap: year 67561 would turn into
  // 2025. A day such as 31 April passes this test and is left to EncodeDate.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) throw EConvertError(u"Invalid argument to date encode");
  return EncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d));
}
// The last argument is handed on as milliseconds, which is why it may run to 999 although it is
// called s100.
double EncodeTime_(Integer h, Integer n, Integer s, Integer s100) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || s100 < 0 || s100 > 999)
    throw EConvertError(u"Invalid argument to time encode");
  return EncodeTime(static_cast<Word>(h), static_cast<Word>(n), static_cast<Word>(s), static_cast<Word>(s100));
}
// The result keeps its final slash, so this part and ExtractFileName_ joined together give the
// input back. Only "/" separates folders.
String ExtractFilePath_(const String& f) {
  const size_t p = f.find_last_of(u'/');
  return p == String::npos ? String() : f.substr(0, p + 1);
}
String ExtractFileName_(const String& f) {
  const size_t p = f.find_last_of(u'/');
  return p == String::npos ? f : f.substr(p + 1);
}
// The file name is split off first so that a dot in a folder name is not taken for an extension:
// "v1.2/readme" gives an empty string. The dot belongs to the result, and a name like ".profile"
// is returned whole.
String ExtractFileExt_(const String& f) {
  const String name = ExtractFileName_(f);
  const size_t p = name.find_last_of(u'.');
  return p == String::npos ? String() : name.substr(p);
}
Integer FileOpen_(String p, Integer Mode) {
  const fs::path c = Checked(p);
  // Mode: 0 read, 1 write, 2 both; the share bits above are ignored.
  const int flags = (Mode & 3) == 1 ? O_WRONLY : (Mode & 3) == 2 ? O_RDWR : O_RDONLY;
  // Without O_CREAT a missing file gives -1 and is not created. O_NOFOLLOW refuses a path whose
  // last part is a link, and O_CLOEXEC keeps the descriptor from passing to a program started
  // later. The script owns the descriptor until it calls FileClose.
  return ::open(c.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
}
void FileClose_(Integer h) {
  // A negative handle is what a failed FileOpen returns, so a script may pass it on without
  // testing it.
  if (h >= 0) ::close(h);
}
void ForceDirectories_(String p) {
  std::error_code ec;
  fs::create_directories(Checked(p), ec);
  // Only ec is looked at, not the returned bool: create_directories also returns false when the
  // whole path already exists, and that counts as success here, unlike in MkDir_.
  if (ec) InOutError(ec);
}
String FormatDateTime_(String f, double v) { return FormatDateTime(f, v); }
String FormatFloat_(String f, double v) { return FormatFloatDot(f, v); }
String FloatToStr_(double v) { return FloatToStrGeneral(v, 15); }
// Precision counts for the scientific and general forms, Digits for the fixed and number forms;
// the other one is ignored. Both are clamped first, and an unknown Format falls back to general.
String FloatToStrF_(double v, Integer Format, Integer Precision, Integer Digits) {
  Precision = std::clamp(Precision, 1, 18);
  Digits = std::clamp(Digits, 0, 18);
  switch (Format) {
    case 1: return FloatToStrExp(v, Precision);              // scientific
    case 2: return FloatToStrFixed(v, Digits, false);        // fixed
    case 3: return FloatToStrFixed(v, Digits, true);         // number
    default: return FloatToStrGeneral(v, Precision);         // general
  }
}
double IncMonth_(double d, Integer n) {
  Word y, m, day;
  DecodeDate(d, y, m, day);
  // Months are counted from year 0, in Int64 so that a large n cannot overflow. For 31 January
  // 2024 and n = 1 this is 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and month 2.
  Int64 months = Int64{y} * 12 + (m - 1) + n;
  // 12 stands for January of year 1, and the upper bound shuts out year 10000. Since months is
  // positive after this test, the division and remainder below need no care for signs.
  if (months < 12 || months >= Int64{10000} * 12) throw EConvertError(u"Invalid argument to date encode");
  const Word ny = static_cast<Word>(months / 12), nm = static_cast<Word>(months % 12 + 1);
  // The day is cut to the length of the new month, so 31 January plus one month gives 29 February
  // in 2024 and 28 February in 2023.
  const Word nd = std::min(day, DaysInAMonth(ny, nm));
  // The date is rebuilt from whole parts, so the time of day is added back from the fraction of d.
  return EncodeDate(ny, nm, nd) + (d - std::trunc(d));
}
String IntToStr_(Int64 n) { return IntToStr(n); }
// The cast to Cardinal makes negative numbers print as their 32-bit pattern: -1 gives FFFFFFFF.
String IntToHex_(Integer v, Integer digits) { return IntToHex(static_cast<Cardinal>(v), std::clamp(digits, 0, 16)); }
String LowerCase_(const String& s) { return LowerCase(s); }
String UpperCase_(const String& s) { return UpperCase(s); }
double Now_() { return Now(); }
bool RenameFile_(String a, String b) {
  const fs::path from = Checked(a), to = Checked(b);
  std::error_code ec;
  // fs::rename would replace an existing file, so a target that exists is refused. symlink_status
  // makes a link count as existing even when it points nowhere.
  if (fs::exists(fs::symlink_status(to, ec))) return false;
  fs::rename(from, to, ec);
  return !ec;
}
// An empty pattern matches nothing in particular, so s is returned unchanged and FastReplace is
// not asked.
String ReplaceStr_(String s, String a, String b) { return a.empty() ? s : FastReplace(s, a, b); }
// Blanks around the number are allowed; they are stepped over rather than trimmed off a copy.
StringView TrimmedView(StringView s) {
  // Every character up to and including the space counts as blank, so tabs and line ends go too.
  // The second loop stops at i, which leaves an empty view for a text of blanks only.
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= ' ') ++i;
  while (n > i && s[n - 1] <= ' ') --n;
  // The view points into the caller's string and is valid only as long as that string lives.
  return s.substr(i, n - i);
}
Integer StrToInt_(const String& s) { return StrToInt(TrimmedView(s)); }
Integer StrToIntDef_(String s, Integer d) { return StrToIntDef(Trim(s), d); }

double StrToFloat_(String s) {
  double v = 0;
  // The message quotes s as the script passed it, with its blanks, and not the trimmed text.
  if (!TryReadFloat(s, v)) throw EConvertError(u"'" + s + u"' is not a valid floating point value");
  return v;
}
double StrToFloatDef_(String s, double d) {
  double v = 0;
  // d is returned and not v, because a failed read may have left part of a number in v.
  return TryReadFloat(s, v) ? v : d;
}
// The words are tried first, in any case and with blanks around them, then whole numbers: "0" is
// false and any other integer, such as "-1" or "2", is true. Anything else raises.
bool StrToBool_(String s) {
  const String t = LowerCase(Trim(s));
  if (t == u"true" || t == u"yes") return true;
  if (t == u"false" || t == u"no") return false;
  Integer i = 0;
  if (TryStrToInt(t, i)) return i != 0;
  throw EConvertError(u"'" + s + u"' is not a valid boolean value");
}
double StrToTime_(String s) { return StrToTime(s); }
double StrToDate_(String s) { return StrToDate(s); }
double StrToDateTime_(String s) { return StrToDateTime(s); }
String Trim_(const String& s) { return Trim(s); }
String TrimLeft_(const String& s) { return TrimLeft(s); }
String TrimRight_(const String& s) { return TrimRight(s); }
String TimeToStr_(double t) { return TimeToStr(t); }
// Changes the folder of the calling engine only. The process's own current folder stays as it is,
// so other engines are not affected. On failure the old folder is kept.
bool SetCurrentDir_(String d) {
  THtScriptParser& e = Engine();
  const fs::path p = Checked(d);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return false;
  // The checked path is stored, not the script's text.
  e.CurrentDir = Utf8ToUtf16(p.string());
  return true;
}
bool SameStr_(String a, String b) { return a == b; }
bool SameText_(String a, String b) { return SameText(a, b); }
Variant SplitString_(String s, String delims) { return SplitToArray(s, delims); }

// ---- Math and DateUtils ------------------------------------------------------------------------------------------

Integer Ceil_(double x) {
  const double t = std::trunc(x);
  // trunc cuts toward zero, which is already the ceiling for negative numbers; only a positive
  // fraction needs one more. 2.1 gives 3, while -2.1 gives -2.
  return Variant(x - t > 0 ? t + 1 : t).AsInteger();
}
Integer Floor_(double x) { return Variant(std::floor(x)).AsInteger(); }
double Power_(double b, double e) { return std::pow(b, e); }
// NaN fails both comparisons and so gives 0.
Integer Sign_(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
// digit is a power of ten: -2 rounds to hundredths and 2 to whole hundreds. Halves go to the even
// neighbour in the default rounding mode, so 0.125 at -2 is 12.5, then 12, and gives 0.12;
// SimpleRoundTo_ gives 0.13. A digit beyond 20 either way returns v unchanged.
double RoundTo_(double v, Integer digit) {
  if (digit < -20 || digit > 20) return v;
  const double f = std::pow(10.0, -digit);
  return std::nearbyint(v * f) / f;
}
double SimpleRoundTo_(double v, Integer digit) {
  if (digit < -20 || digit > 20) return v;
  const double f = std::pow(10.0, -digit);
  return std::round(v * f) / f;  // halves away from zero
}

// Splits a date and time into all its fields at once, so that the routines below can each pick the
// one they need.
struct TParts {
  Word Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, Ms = 0;
  explicit TParts(double v) {
    DecodeDate(v, Y, M, D);
    DecodeTime(v, H, N, S, Ms);
  }
};
Integer YearOf_(double v) { return TParts(v).Y; }
Integer MonthOf_(double v) { return TParts(v).M; }
Integer DayOf_(double v) { return TParts(v).D; }
Integer HourOf_(double v) { return TParts(v).H; }
Integer MinuteOf_(double v) { return TParts(v).N; }
Integer SecondOf_(double v) { return TParts(v).S; }
Integer MillisecondOf_(double v) { return TParts(v).Ms; }
// Monday first, as the week routines count.
Integer IsoDay(double v) { return (DayOfWeek(v) + 5) % 7 + 1; }
// Friday 1 January 2021 has IsoDay 5, so its Thursday is one day back, 31 December 2020. That is
// 365 days after 1 January 2020; 365 / 7 is 52 and a fraction, so the result is week 53.
Integer WeekOf_(double v) {
  // The ISO week: the week of the Thursday of v's week.
  const double thursday = std::floor(v) - IsoDay(v) + 4;
  // The year is taken from the Thursday and not from v. Around New Year the two can differ, and
  // the week then belongs to the Thursday's year.
  const TParts t(thursday);
  return static_cast<Integer>((thursday - EncodeDate(t.Y, 1, 1)) / 7) + 1;
}
double StartOfTheYear_(double v) { return EncodeDate(TParts(v).Y, 1, 1); }
// The fraction is the last millisecond of the day, 23:59:59.999. The divisor is made a double
// because a division of integers would give 0. EndOfTheMonth_ and EndOfTheWeek_ use the same
// fraction.
double EndOfTheYear_(double v) { return EncodeDate(TParts(v).Y, 12, 31) + (MSecsPerDay - 1) / double(MSecsPerDay); }
double StartOfTheMonth_(double v) {
  const TParts t(v);
  return EncodeDate(t.Y, t.M, 1);
}
double EndOfTheMonth_(double v) {
  const TParts t(v);
  return EncodeDate(t.Y, t.M, DaysInAMonth(t.Y, t.M)) + (MSecsPerDay - 1) / double(MSecsPerDay);
}
// floor drops the time of day, and the Monday then lies IsoDay - 1 days back: a Wednesday, day 3,
// goes back two days.
double StartOfTheWeek_(double v) { return std::floor(v) - IsoDay(v) + 1; }
double EndOfTheWeek_(double v) { return std::floor(v) - IsoDay(v) + 7 + (MSecsPerDay - 1) / double(MSecsPerDay); }
// A year outside 1 to 9999 counts as an ordinary year of 365 days. The range is tested before the
// cast to Word, which could wrap a large number into a valid year.
Integer DaysInAYear_(Integer y) { return y >= 1 && y <= 9999 && IsLeapYear(static_cast<Word>(y)) ? 366 : 365; }
Integer DaysInYear_(double v) { return DaysInAYear_(TParts(v).Y); }
Integer DaysInAMonth_(Integer y, Integer m) {
  // The month is clamped before the cast for the same reason: 65537 would wrap to January but
  // arrives as 13. A year out of range gives 0.
  return y >= 1 && y <= 9999 ? DaysInAMonth(static_cast<Word>(y), static_cast<Word>(std::clamp(m, 0, 13))) : 0;
}
Integer DaysInMonth_(double v) {
  const TParts t(v);
  return DaysInAMonth(t.Y, t.M);
}
Integer MonthsBetween_(double a, double b) {
  // Whole months at the mean length of a month.
  return static_cast<Integer>(std::trunc(std::fabs(a - b) / 30.4375));
}

// ---- The library's own -------------------------------------------------------------------------------------------

bool StartsWith_(const String& s, const String& start) { return StrStartsWith(s, start); }
bool EndsWith_(const String& s, const String& tail) { return StrEndsWith(s, tail); }
// c may be a one-character string or a code, which Ord_ sorts out; an empty string searches for
// code 0.
Integer FindChar_(const Variant& c, String s, Integer start) {
  const Integer code = Ord_(c);
  return CharPosFrom(static_cast<Char>(code), s, start);
}
bool BlankString_(String s) { return IsBlank(s); }
String HtEncodeUrl_(const String& s) { return URLEncode(s); }
String HTMLEncode_(String s, Integer n) { return EscapeHTMLEntities(s, n); }
String HTMLEncodeAttr_(String s, Integer n) { return EscapeHTML(s, n); }
// The cast keeps the low 32 bits, so a colour with its top bit set may come as a positive int64 or
// as a negative number: 4294967295 and -1 mean the same colour. ARGBToHtmlColor_ does likewise.
String ColorToHex6_(Int64 c) { return ColorToHex6(static_cast<Cardinal>(c)); }
String ARGBToHtmlColor_(Int64 c) { return ARGBToHtmlColor(static_cast<Cardinal>(c)); }
Int64 StrCRC32_(String s) { return StrCRC32(s); }
// Reads through FastStrToFloat and not TryReadFloat, so the rules and the error text of
// StrToFloat_ do not carry over.
double iStrToFloat_(String s) { return FastStrToFloat(s); }
double StrToDateFmt_(String s, String f) { return StrToDateTimeMask(s, f); }
String MonthNameEn_(Integer m) {
  static const char16_t* const names[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                          u"July",    u"August",   u"September", u"October", u"November", u"December"};
  return m >= 1 && m <= 12 ? String(names[m - 1]) : String();
}
// Day 1 is Monday here, while DayOfWeek counts from Sunday. A script that has a DayOfWeek result
// must convert it first, with (d + 5) mod 7 + 1. Numbers outside 1 to 7 give an empty string.
String DayNameEn_(Integer d) {
  static const char16_t* const names[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
  return d >= 1 && d <= 7 ? String(names[d - 1]) : String();
}
// Builds the array that scripts see as TBytes, with one byte variant for each element.
Variant BytesToVariant(const TBytes& b) {
  Variant a = Variant::CreateArray(static_cast<Integer>(b.size()), varByte);
  for (size_t i = 0; i < b.size(); ++i) a.MutableArrayData()[i] = Variant::FromByte(b[i]);
  return a;
}
Variant StringtoBytes_(String s) {
  TBytes b(s.size());
  // Each character gives one byte, its low 8 bits, with no encoding step: "A" gives 65, and a
  // character above $FF loses its upper byte. Text beyond that range should go through UTF8Encode
  // first.
  for (size_t i = 0; i < s.size(); ++i) b[i] = static_cast<Byte>(s[i] & 0xFF);
  return BytesToVariant(b);
}
Variant Base64DecodetoBytes_(String s) { return BytesToVariant(Base64ToBytes(s)); }

}  // namespace

// Each character of Delimiters separates on its own, and neighbouring separators leave an empty
// part between them: "a,;b" with ",;" gives "a", "" and "b". There is always one part more than
// there are separators, so an empty S gives one empty string and not an empty array.
Variant SplitToArray(StringView S, StringView Delimiters) {
  std::vector<String> parts(1);
  for (Char c : S) {
    if (Delimiters.find(c) != StringView::npos)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  Variant a = Variant::CreateArray(static_cast<Integer>(parts.size()), varVariant);
  for (size_t i = 0; i < parts.size(); ++i) a.MutableArrayData()[i] = Variant(parts[i]);
  return a;
}

// Each entry pairs a declaration in the script language with the C++ function that serves it.
// Scripts see only the declared name, parameters and defaults, so the text and the C++ parameter
// list must be changed together, in the same order.
void THtScriptGlobal::RegisterSystemRoutines() {
  RegisterFunc(u"Abs(X: double): double", NativeCode(&Abs_));
  RegisterFunc(u"ArcTan(X: Extended): Extended;", NativeCode(&ArcTan_));
  RegisterFunc(u"Cos(X: Extended): Extended", NativeCode(&Cos_));
  RegisterFunc(u"Exp(X: Extended): Extended", NativeCode(&Exp_));
  RegisterFunc(u"Frac(X: Extended): Extended", NativeCode(&Frac_));
  RegisterFunc(u"Ln(X: Extended): Extended", NativeCode(&Ln_));
  RegisterFunc(u"Sqrt(X: Extended): Extended;", NativeCode(&Sqrt_));
  RegisterFunc(u"Sin(X: Extended): Extended", NativeCode(&Sin_));
  RegisterFunc(u"char(c: integer): string", NativeCode(&Char_));
  // The default Count is the largest integer, so Copy(s, 3) takes everything from the third
  // character on.
  RegisterFunc(u"Copy(s: string; Index: integer; Count: integer = 2147483647): string", NativeCode(&Copy_));
  // Registered as a plain function under the type's name, which lets a script write Integer(v) as
  // a cast; string(v) below works the same way.
  RegisterFunc(u"Integer(v: variant): Integer", NativeCode(&IntegerCast));
  RegisterFunc(u"Odd(X: integer): boolean", NativeCode(&Odd_));
  RegisterFunc(u"Ord(c: variant): integer", NativeCode(&Ord_));
  RegisterFunc(u"Pi(): double", NativeCode(&Pi_));
  RegisterFunc(u"Pred(x: integer): integer", NativeCode(&Pred_));
  RegisterFunc(u"ParamCount(): integer", NativeCode(&ParamCount_));
  RegisterFunc(u"ParamStr(Index: integer): string", NativeCode(&ParamStr_));
  RegisterFunc(u"Pos(const Substr, Str: string): integer;", NativeCode(&Pos_));
  RegisterFunc(u"PosEx(const Substr, Str: string; Offset: integer): integer;", NativeCode(&PosEx_));
  RegisterFunc(u"Randomize()", NativeCode(&Randomize_));
  RegisterFunc(u"Random(ARange: integer): integer", NativeCode(&Random_));
  RegisterFunc(u"MkDir(s: string)", NativeCode(&MkDir_));
  RegisterFunc(u"RmDir(s: string)", NativeCode(&RmDir_));
  RegisterFunc(u"Round(X: double): integer", NativeCode(&Round_));
  RegisterFunc(u"Sqr(X: double): double;", NativeCode(&Sqr_));
  RegisterFunc(u"string(v: variant): string", NativeCode(&StringCast));
  RegisterFunc(u"Succ(x: integer): integer", NativeCode(&Succ_));
  RegisterFunc(u"Swap(x: integer): integer", NativeCode(&Swap_));
  RegisterFunc(u"Sleep(x: integer)", NativeCode(&Sleep_));
  // Scripts know this routine as Tangent, not by the name of its C++ function.
  RegisterFunc(u"Tangent(X: Extended): Extended", NativeCode(&Tan_));
  RegisterFunc(u"Trunc(X: double): integer", NativeCode(&Trunc_));
  RegisterFunc(u"UTF8Encode(s: string): ansistring", NativeCode(&UTF8Encode_));
  RegisterFunc(u"UTF8Decode(s: string): string", NativeCode(&UTF8Decode_));
}

void THtScriptGlobal::RegisterSysUtilsUnit() {
  RegisterFunc(u"Abort()", NativeCode(&Abort_));
  RegisterFunc(u"AnsiLowerCase(s: string): string", NativeCode(&AnsiLowerCase_));
  RegisterFunc(u"AnsiSameStr(s1, s2: string): boolean", NativeCode(&AnsiSameStr_));
  RegisterFunc(u"AnsiSameText(s1, s2: string): boolean", NativeCode(&AnsiSameText_));
  RegisterFunc(u"AnsiUpperCase(s: string): string", NativeCode(&AnsiUpperCase_));
  // Shares its function with QuotedStr below, so the quote character is fixed and cannot be
  // passed.
  RegisterFunc(u"AnsiQuotedStr(s: string): string", NativeCode(&QuotedStr_));
  RegisterFunc(u"ChangeFileExt(FileName, Extension: string): string", NativeCode(&ChangeFileExt_));
  RegisterFunc(u"CompareText(s1, s2: string): integer", NativeCode(&CompareText_));
  RegisterFunc(u"CurrentYear(): integer", NativeCode(&CurrentYear_));
  RegisterFunc(u"DirectoryExists(Path: string): boolean", NativeCode(&DirectoryExists_));
  RegisterFunc(u"Date(): TDateTime", NativeCode(&Date_));
  RegisterFunc(u"DateToStr(DateTime: TDateTime): string", NativeCode(&DateToStr_));
  RegisterFunc(u"DayOfWeek(Date: TDateTime): integer", NativeCode(&DayOfWeek_));
  RegisterFunc(u"DeleteFile(FileName: string): boolean", NativeCode(&DeleteFile_));
  RegisterFunc(u"DiskFree(Drive: Byte): Int64", NativeCode(&DiskFree_));
  RegisterFunc(u"EncodeDate(Year, Month, Day: integer): TDateTime", NativeCode(&EncodeDate_));
  RegisterFunc(u"EncodeTime(Hour, Min, Sec, s100: integer): TDateTime", NativeCode(&EncodeTime_));
  RegisterFunc(u"ExtractFilePath(FileName: string): string", NativeCode(&ExtractFilePath_));
  RegisterFunc(u"ExtractFileName(FileName: string): string", NativeCode(&ExtractFileName_));
  RegisterFunc(u"ExtractFileExt(FileName: string): string", NativeCode(&ExtractFileExt_));
  RegisterFunc(u"FileExists(FileName: string): boolean", NativeCode(&FileExists_));
  RegisterFunc(u"FileOpen(FileName: string; Mode: integer): integer", NativeCode(&FileOpen_));
  RegisterFunc(u"FileClose(Handle: integer)", NativeCode(&FileClose_));
  RegisterFunc(u"ForceDirectories(Dir: string)", NativeCode(&ForceDirectories_));
  RegisterFunc(u"FormatDateTime(Format: string; Value: TDateTime): string", NativeCode(&FormatDateTime_));
  RegisterFunc(u"FormatFloat(Format: string; Value: extended): string", NativeCode(&FormatFloat_));
  RegisterFunc(u"FloatToStr(Value: extended): string", NativeCode(&FloatToStr_));
  RegisterFunc(u"FloatToStrF(Value: Extended; Format: integer; Precision, Digits: Integer): string",
               NativeCode(&FloatToStrF_));
  RegisterFunc(u"IncMonth(Date: TDateTime; NumberOfMonths: Integer): TDateTime", NativeCode(&IncMonth_));
  RegisterFunc(u"IntToStr(n: int64): string", NativeCode(&IntToStr_));
  RegisterFunc(u"IntToStr64(n: int64): string", NativeCode(&IntToStr_));
  RegisterFunc(u"IntToHex(Value: Integer; Digits: Integer): string;", NativeCode(&IntToHex_));
  RegisterFunc(u"LowerCase(s: string): string", NativeCode(&LowerCase_));
  RegisterFunc(u"Now(): TDateTime", NativeCode(&Now_));
  RegisterFunc(u"QuotedStr(s: string): string", NativeCode(&QuotedStr_));
  RegisterFunc(u"RenameFile(OldName, NewName: string): Boolean", NativeCode(&RenameFile_));
  RegisterFunc(u"ReplaceStr(S, OldPattern, NewPattern: string): string", NativeCode(&ReplaceStr_));
  // The same function as ReplaceStr: it takes three arguments and has no parameter for flags.
  RegisterFunc(u"StringReplace(S, OldPattern, NewPattern: string): string", NativeCode(&ReplaceStr_));
  RegisterFunc(u"StrToInt(s: string): integer", NativeCode(&StrToInt_));
  RegisterFunc(u"StrToIntDef(S: string; Default: Integer): Integer", NativeCode(&StrToIntDef_));
  RegisterFunc(u"StrToFloat(S: string): Extended;", NativeCode(&StrToFloat_));
  RegisterFunc(u"StrToFloatDef(S: string; Default: Extended): Extended;", NativeCode(&StrToFloatDef_));
  RegisterFunc(u"StrToBool(s: string): boolean", NativeCode(&StrToBool_));
  RegisterFunc(u"StrToTime(s: string): TDateTime", NativeCode(&StrToTime_));
  RegisterFunc(u"StrToDate(s: string): TDateTime", NativeCode(&StrToDate_));
  RegisterFunc(u"StrToDateTime(s: string): TDateTime", NativeCode(&StrToDateTime_));
  RegisterFunc(u"Trim(s: string): string", NativeCode(&Trim_));
  RegisterFunc(u"TrimLeft(s: string): string", NativeCode(&TrimLeft_));
  RegisterFunc(u"TrimRight(s: string): string", NativeCode(&TrimRight_));
  RegisterFunc(u"TimetoStr(t: TDateTime): string", NativeCode(&TimeToStr_));
  RegisterFunc(u"SetCurrentDir(Dir: string): Boolean", NativeCode(&SetCurrentDir_));
  RegisterFunc(u"SameStr(s1, s2: string): boolean", NativeCode(&SameStr_));
  RegisterFunc(u"SameText(s1, s2: string): boolean", NativeCode(&SameText_));
  RegisterFunc(u"UpperCase(s: string): string", NativeCode(&UpperCase_));
  // Adds the error class to this same engine, under the names Exception and ECustomException, so
  // scripts can create what raise takes.
  RegisterExceptionClass(this);
  RegisterFunc(u"SplitString(const S, Delimiters: string): array of string", NativeCode(&SplitString_));
}

void THtScriptGlobal::RegisterMathUnit() {
  RegisterFunc(u"Ceil(X: double): integer", NativeCode(&Ceil_));
  RegisterFunc(u"Floor(X: double): integer", NativeCode(&Floor_));
  RegisterFunc(u"Power(Base, Exponent: Extended): Extended;", NativeCode(&Power_));
  RegisterFunc(u"Sign(AValue: double): integer;", NativeCode(&Sign_));
  // With ADigit left out, both rounding routines round to hundredths.
  RegisterFunc(u"RoundTo(const AValue: Extended; const ADigit: integer = -2): extended", NativeCode(&RoundTo_));
  RegisterFunc(u"SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
               NativeCode(&SimpleRoundTo_));
}

// The results are declared as Word although the C++ functions return Integer; years, months, weeks
// and the other fields all fit. DayOfWeek is not here but among the SysUtils routines, and it
// counts from Sunday.
void THtScriptGlobal::RegisterDateUtilsUnit() {
  RegisterFunc(u"YearOf(AValue: TDateTime): Word", NativeCode(&YearOf_));
  RegisterFunc(u"MonthOf(AValue: TDateTime): Word", NativeCode(&MonthOf_));
  RegisterFunc(u"WeekOf(AValue: TDateTime): Word", NativeCode(&WeekOf_));
  RegisterFunc(u"DayOf(AValue: TDateTime): Word", NativeCode(&DayOf_));
  RegisterFunc(u"HourOf(AValue: TDateTime): Word", NativeCode(&HourOf_));
  RegisterFunc(u"MinuteOf(AValue: TDateTime): Word", NativeCode(&MinuteOf_));
  RegisterFunc(u"SecondOf(AValue: TDateTime): Word", NativeCode(&SecondOf_));
  RegisterFunc(u"MillisecondOf(AValue: TDateTime): Word;", NativeCode(&MillisecondOf_));
  RegisterFunc(u"StartOfTheYear(const AValue: TDateTime): TDateTime", NativeCode(&StartOfTheYear_));
  RegisterFunc(u"EndOfTheYear(const AValue: TDateTime): TDateTime", NativeCode(&EndOfTheYear_));
  RegisterFunc(u"StartOfTheMonth(const AValue: TDateTime): TDateTime", NativeCode(&StartOfTheMonth_));
  RegisterFunc(u"EndOfTheMonth(const AValue: TDateTime): TDateTime", NativeCode(&EndOfTheMonth_));
  RegisterFunc(u"StartOfTheWeek(const AValue: TDateTime): TDateTime", NativeCode(&StartOfTheWeek_));
  RegisterFunc(u"EndOfTheWeek(const AValue: TDateTime): TDateTime", NativeCode(&EndOfTheWeek_));
  RegisterFunc(u"DaysInYear(AValue: TDateTime): Word", NativeCode(&DaysInYear_));
  RegisterFunc(u"DaysInAYear(AYear: Word): Word", NativeCode(&DaysInAYear_));
  RegisterFunc(u"DaysInMonth(AValue: TDateTime): Word", NativeCode(&DaysInMonth_));
  RegisterFunc(u"DaysInAMonth(AYear, AMonth: Word): Word", NativeCode(&DaysInAMonth_));
  RegisterFunc(u"MonthsBetween(const ANow, AThen: TDateTime): Integer", NativeCode(&MonthsBetween_));
}

// The Ansi names are second names for the same functions, so AnsiStartsWith and StartsWith cannot
// differ in how they treat case.
void THtScriptGlobal::RegisterLibraryUnits() {
  RegisterFunc(u"AnsiStartsWith(s, start: string): boolean", NativeCode(&StartsWith_));
  RegisterFunc(u"StartsWith(s, start: string): boolean", NativeCode(&StartsWith_));
  RegisterFunc(u"AnsiEndsWith(s, start: string): boolean", NativeCode(&EndsWith_));
  RegisterFunc(u"EndsWith(s, start: string): boolean", NativeCode(&EndsWith_));
  RegisterFunc(u"FindChar(c: variant; s: string; Start: integer = 1): integer", NativeCode(&FindChar_));
  RegisterFunc(u"BlankString(s: hstring): boolean", NativeCode(&BlankString_));
  RegisterFunc(u"HtEncodeUrl(s: hstring): hstring", NativeCode(&HtEncodeUrl_));
  RegisterFunc(u"HTMLEncode(s: hstring; NewLength : integer = -1): string", NativeCode(&HTMLEncode_));
  RegisterFunc(u"HTMLEncodeAttr(s: hstring; NewLength : integer = -1): string", NativeCode(&HTMLEncodeAttr_));
  RegisterFunc(u"HTMLColortoHex(Color: int64): string", NativeCode(&ColorToHex6_));
  RegisterFunc(u"HTMLColortoStr(Color: int64): string", NativeCode(&ARGBToHtmlColor_));
  RegisterFunc(u"CalcStrCrc32(s: string): int64", NativeCode(&StrCRC32_));
  RegisterFunc(u"iStrToFloat(s: string): double", NativeCode(&iStrToFloat_));
  // The default mask expects day, month and year with dots, then the time; a text in another order
  // needs its own mask.
  RegisterFunc(u"StrToDateFmt(s: string; format : string ='dd.mm.yyyy hh:nn:ss'): TDateTime", NativeCode(&StrToDateFmt_));
  RegisterFunc(u"MonthNameEn(Month: integer): string;", NativeCode(&MonthNameEn_));
  RegisterFunc(u"DayNameEn(Month: integer): string;", NativeCode(&DayNameEn_));
  RegisterFunc(u"StringtoBytes(const s: string): TBytes", NativeCode(&StringtoBytes_));
  RegisterFunc(u"Base64DecodetoBytes(const s: string): TBytes", NativeCode(&Base64DecodetoBytes_));
}

}  // namespace ht

// Foundation routines from the shell: checksums, number text, date text and URL joining.
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/date_text.h"
#include "base/fast_string.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "htcli.h"

namespace htcli {
namespace {

// The whole text has to be one number of type T. With int, "12" gives 12, but "2.5" stops at the
// dot and raises the usage error, as do empty text, leading blanks and values out of range. With
// double, "1e3" is accepted.
template <typename T>
T ParseNumber(const std::string& text, const char* what) {
  T value{};
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end) throw UsageError(std::string("not a valid ") + what + ": " + text);
  return value;
}

int Crc32(const Args& args) {
  RequireArgs(args, 1, 1, "crc32 TEXT");
  // Eight hex digits hold any 32-bit value; to_chars adds no terminator, so the string is built up
  // to r.ptr.
  char digits[8];
  const auto r = std::to_chars(digits, digits + sizeof digits, ht::CalcStrCrc32(FromUtf8(args[0])), 16);
  const std::string hex(digits, r.ptr);
  // to_chars drops leading zeros, so they are put back to a fixed width of eight: "1a2b" prints as
  // "00001a2b".
  std::printf("%s%s\n", std::string(8 - hex.size(), '0').c_str(), hex.c_str());
  return 0;
}

int Number(const Args& args) {
  RequireArgs(args, 2, 2, "number VALUE DIGITS");
  const double value = ParseNumber<double>(args[0], "number");
  const int digits = ParseNumber<int>(args[1], "digit count");
  ht::TFastString text;
  text.Add(value, digits);
  WriteLine(text.ToString());
  return 0;
}

int Date(const Args& args) {
  RequireArgs(args, 1, 2, "date TEXT [MASK]");
  // Without a MASK the one-argument call is made, which leaves the format to the library's
  // default.
  const ht::TDateTime value =
      args.size() == 2 ? ht::StrToDateFmt(FromUtf8(args[0]), FromUtf8(args[1])) : ht::StrToDateFmt(FromUtf8(args[0]));
  char buf[64];
  // Fixed notation with ten decimals, independent of the locale: a value of 45000.5 prints as
  // 45000.5000000000.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 10);
  std::fwrite(buf, 1, static_cast<size_t>(r.ptr - buf), stdout);
  std::fputc('\n', stdout);
  return 0;
}

int Url(const Args& args) {
  RequireArgs(args, 2, 2, "url BASE REF");
  WriteLine(ht::CombineURL(FromUtf8(args[0]), FromUtf8(args[1])));
  return 0;
}

HTCLI_COMMAND("crc32", "crc32 TEXT", Crc32);
HTCLI_COMMAND("number", "number VALUE DIGITS", Number);
HTCLI_COMMAND("date", "date TEXT [MASK]", Date);
HTCLI_COMMAND("url", "url BASE REF", Url);

}  // namespace
}  // namespace htcli

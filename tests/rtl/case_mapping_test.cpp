#include "platform/rtl/case_mapping.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(CaseMapping, SimpleMappingOfWholeStrings) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"", "", ""},
      {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42"},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},                  // Été
      {"\xCE\xA3\xCE\xB9\xCF\x83\xCF\x82", "\xCF\x83\xCE\xB9\xCF\x83\xCF\x82",          // Σισς: no final-sigma
       "\xCE\xA3\xCE\x99\xCE\xA3\xCE\xA3"},                                             // context, one code point each
      {"\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"},  // При
      {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},                         // ß has no one-letter upper
      {"\xC4\xB0", "i", "\xC4\xB0"},                                                    // İ lower-cases to plain i
      {"\xC4\xB1", "\xC4\xB1", "I"},                                                    // ı upper-cases to I
      {"\xE1\xBE\xB3", "\xE1\xBE\xB3", "\xE1\xBE\xBC"},                                 // ᾳ to ᾼ
      {"\xC7\x85", "\xC7\x86", "\xC7\x84"},                                             // ǅ title case
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                     // Deseret, outside the BMP
      {"\xE2\x84\xAA", "k", "\xE2\x84\xAA"},                                            // Kelvin sign
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(AnsiLowerCase(U(c.text))), c.lower) << c.text;
    EXPECT_EQ(Utf16ToUtf8(AnsiUpperCase(U(c.text))), c.upper) << c.text;
    String appended = u"Key:";
    AppendAnsiLowerCase(appended, U(c.text));
    EXPECT_EQ(Utf16ToUtf8(appended), std::string("Key:") + c.lower) << c.text;
  }
  // A lone surrogate passes through unchanged and does not swallow its neighbour.
  const String lone = String(u"A") + Char(0xD801) + u"B";
  EXPECT_EQ(AnsiLowerCase(lone), String(u"a") + Char(0xD801) + u"b");
}

TEST(CaseMapping, CompareTextFoldsCaseAndOrdersByCodePoint) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Arial", "ARIAL", 0},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},
      {"\xCF\x82", "\xCE\xA3", 0},  // final sigma and capital sigma
      {"\xCF\x82", "\xCF\x83", 0},
      {"a", "B", -1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"", "a", -1},
      {"\xEF\xBF\xBD", "\xF0\x90\x90\x80", -1},  // U+FFFD before U+10400 by code point, not by code unit
      {"stra\xC3\x9F" "e", "STRASSE", 1},
  };
  for (const auto& c : cases) {
    const Integer r = AnsiCompareText(U(c.a), U(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(AnsiSameText(U(c.a), U(c.b)), c.sign == 0) << c.a << " / " << c.b;
  }
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string FirstLines(const std::string& s, int n) {
  size_t pos = 0;
  for (int i = 0; i < n && pos != std::string::npos; ++i) pos = s.find('\n', pos == 0 ? 0 : pos + 1);
  return s.substr(0, pos);
}

// The checked-in table is what the generator makes; a Python built on another Unicode version makes another table,
// which says nothing about this one.
TEST(CaseMapping, GeneratedTableIsCurrent) {
  const std::string root = std::string(TAMBERLOOK_TEST_DATA) + "/../..";
  const std::string out = testing::TempDir() + "case_mapping_check." + std::to_string(getpid()) + ".inc";
  const std::string cmd = "python3 '" + root + "/tools/gen_case_mapping.py' '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  if (rc != 0 && WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "python3 not available";
  ASSERT_EQ(rc, 0);
  const std::string generated = Slurp(out);
  std::remove(out.c_str());
  const std::string checkedIn = Slurp(root + "/src/platform/rtl/case_mapping.inc");
  ASSERT_FALSE(generated.empty());
  if (FirstLines(generated, 2) != FirstLines(checkedIn, 2))
    GTEST_SKIP() << "python3 has another Unicode version than the table";
  EXPECT_EQ(generated, checkedIn);
}

}  // namespace
}  // namespace ht

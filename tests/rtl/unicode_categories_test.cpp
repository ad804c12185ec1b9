/*
 * Checks the Unicode category lookup at chosen code points, the letter and number predicates built
 * on the same data, and whether the checked-in table still equals the generator's output. The last
 * check runs a Python script through the shell and is skipped when Python is missing or its
 * table's first line differs.
 */
#include "platform/rtl/unicode_categories.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ht {
namespace {

TEST(UnicodeCategories, CategoriesOfScriptsDigitsAndSpecialCodePoints) {
  struct Case {
    char32_t cp;
    TUnicodeCategory cat;
  } cases[] = {
      {U'A', ucUppercaseLetter},      {U'z', ucLowercaseLetter},     {U'0', ucDecimalNumber},
      {U'\'', ucOtherPunctuation},    {U' ', ucSpaceSeparator},      {0x00A0, ucSpaceSeparator},
      {0x0000, ucControl},            {0x009F, ucControl},           {0x00AA, ucOtherLetter},
      {0x00B2, ucOtherNumber},        {0x00DF, ucLowercaseLetter},   {0x00F7, ucMathSymbol},
      {0x01C5, ucTitlecaseLetter},    {0x02B0, ucModifierLetter},    {0x0301, ucNonSpacingMark},
      {0x0416, ucUppercaseLetter},    {0x05D0, ucOtherLetter},       {0x0663, ucDecimalNumber},
      {0x0903, ucSpacingMark},        {0x20DD, ucEnclosingMark},     {0x2019, ucFinalPunctuation},
      {0x201C, ucInitialPunctuation}, {0x2028, ucLineSeparator},     {0x2029, ucParagraphSeparator},
      {0x216B, ucLetterNumber},       {0x20AC, ucCurrencySymbol},    {0x4E2D, ucOtherLetter},
      {0xD800, ucSurrogate},          {0xDFFF, ucSurrogate},         {0xE000, ucPrivateUse},
      {0xFEFF, ucFormat},             {0xFFFF, ucUnassigned},        {0x1D400, ucUppercaseLetter},
      {0x1F600, ucOtherSymbol},       {0x20000, ucOtherLetter},      {0x10FFFD, ucPrivateUse},
      {0x10FFFF, ucUnassigned},       {0x110000, ucUnassigned},      {0xFFFFFFFF, ucUnassigned},
  };
  // The table includes surrogates and values past 0x10FFFF, up to 0xFFFFFFFF, so the lookup must
  // accept any 32-bit input. The cast makes a failure print the code point as a hex number.
  for (const auto& c : cases) EXPECT_EQ(GetUnicodeCategory(c.cp), c.cat) << std::hex << uint32_t(c.cp);
}

TEST(UnicodeCategories, LetterAndNumberClasses) {
  struct Case {
    char32_t cp;
    bool letter, number;
  } cases[] = {
      {U'a', true, false},   {0x00E9, true, false}, {0x0436, true, false}, {0x3042, true, false},
      {0x02B0, true, false}, {U'7', false, true},   {0x0663, false, true}, {0x216B, false, true},
      {0x00BD, false, true}, {U'\'', false, false}, {U'-', false, false},  {0x0301, false, false},
      {0x00A0, false, false}, {0xD83D, false, false},
  };
  // The combined predicate must equal the OR of the other two. 0x216B, a letter number by
  // category, counts as a number and not as a letter, while the combining mark 0x0301 is neither.
  for (const auto& c : cases) {
    EXPECT_EQ(IsUnicodeLetter(c.cp), c.letter) << std::hex << uint32_t(c.cp);
    EXPECT_EQ(IsUnicodeNumber(c.cp), c.number) << std::hex << uint32_t(c.cp);
    EXPECT_EQ(IsUnicodeLetterOrNumber(c.cp), c.letter || c.number) << std::hex << uint32_t(c.cp);
  }
}

// Binary mode keeps line endings untouched for the exact comparison. A file that can't be opened
// yields an empty string, not an error, so the caller has to check for that.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The checked-in table is what the generator makes, when the local Python carries the same Unicode version.
TEST(UnicodeCategories, GeneratedTableIsCurrent) {
  const std::string root = std::string(TAMBERLOOK_TEST_DATA) + "/../..";
  const std::string checkedIn = Slurp(root + "/src/platform/rtl/unicode_categories.inc");
  ASSERT_FALSE(checkedIn.empty());
  // The process id keeps test processes running at the same time from overwriting each other's
  // output.
  const std::string out = testing::TempDir() + "unicode_categories_check." + std::to_string(getpid()) + ".inc";
  const std::string cmd = "python3 '" + root + "/tools/gen_unicode_categories.py' '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked. 127 is the
  // shell's code for a command it can't find; other failures go on to the assertion and fail the
  // test.
  if (rc != 0 && WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "python3 not available";
  ASSERT_EQ(rc, 0);
  const std::string generated = Slurp(out);
  // Deleted as soon as it is read, so neither the skip nor a mismatch below leaves the file
  // behind.
  std::remove(out.c_str());
  const auto firstLine = [](const std::string& s) { return s.substr(0, s.find('\n')); };
  // The first lines are compared before the content because a different Unicode version changes
  // the table legitimately. With equal first lines, any remaining difference means the checked-in
  // table is stale or was edited by hand.
  if (firstLine(generated) != firstLine(checkedIn))
    GTEST_SKIP() << "python3 carries another Unicode version: " << firstLine(generated);
  EXPECT_EQ(generated, checkedIn);
}

}  // namespace
}  // namespace ht

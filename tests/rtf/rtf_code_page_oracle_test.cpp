// Byte escapes decode as Python's codecs decode the same bytes, wherever both define them (the samples come from
// make_code_page_oracle.py). Code page 950 goes through the system's Big5-HKSCS table, whose punctuation rows (A1,
// A2) and Eten rows (C6, C7) differ from Microsoft's in a few hundred of its 13,000 characters: A1FE is undefined there
// and F9FE another character.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/rtl/unicode.h"
#include "rtf/rtf_tokenizer.h"

namespace ht {
namespace {

TEST(RTFCodePageOracle, ByteEscapesAgreeWithPythonCodecs) {
  std::ifstream in(TAMBERLOOK_TEST_DATA "/rtf/code_page_oracle.txt");
  ASSERT_TRUE(in) << "missing oracle file";
  std::map<Integer, int> compared, undefinedHere;
  std::string big5Differences;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Integer cp = 0;
    std::string bytes, units;
    fields >> cp >> bytes >> units;
    String rtf;
    for (size_t i = 0; i < bytes.size(); i += 2) rtf += u"\\'" + Utf8ToUtf16(bytes.substr(i, 2));
    String expected;
    for (size_t i = 0; i < units.size(); i += 4)
      expected += static_cast<Char>(std::stoi(units.substr(i, 4), nullptr, 16));
    TRTFTokenizer tk(rtf);
    tk.CodePage = cp;
    ASSERT_TRUE(tk.NextToken());
    ASSERT_EQ(tk.Token.CType, rtUString);
    if (tk.Token.Name.find(u'\uFFFD') != String::npos) {
      ++undefinedHere[cp];  // the system's converter leaves this sequence undefined
      continue;
    }
    if (cp == 950 && tk.Token.Name != expected) {
      big5Differences += bytes + " ";
      continue;
    }
    EXPECT_EQ(Utf16ToUtf8(tk.Token.Name), Utf16ToUtf8(expected)) << "code page " << cp << " bytes " << bytes;
    ++compared[cp];
  }
  EXPECT_EQ(big5Differences, "f9fe ");
  for (Integer cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    EXPECT_GT(compared[cp], 150) << cp;
    EXPECT_LT(undefinedHere[cp], compared[cp] / 20 + 1) << cp;
  }
}

}  // namespace
}  // namespace ht

/*
 * Checks the text form of a GUID, first on fixed fields with known digits, then on a hundred
 * generated ones.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/guid.h"

namespace ht {
namespace {

TEST(Guid, TextHasBracesUpperCaseDigitsAndTheRandomVersion) {
  TGUID g;
  g.D1 = 0x0123ABCD;
  g.D2 = 0xEF01;
  g.D3 = 0x4a5b;
  const uint8_t d4[8] = {0x8c, 0x0d, 0x1e, 0x2f, 0x30, 0x41, 0x52, 0x63};
  for (int i = 0; i < 8; ++i) g.D4[i] = d4[i];
  EXPECT_EQ(GUIDToString(g), u"{0123ABCD-EF01-4A5B-8C0D-1E2F30415263}");
  std::set<String> seen;
  for (int i = 0; i < 100; ++i) {
    const String s = GUIDToString(CreateGUID());
    // 32 digits, four hyphens and two braces, which puts the version digit at 15.
    ASSERT_EQ(s.size(), 38u);
    EXPECT_EQ(s[15], u'4');  // version 4: random
    EXPECT_NE(String(u"89AB").find(s[20]), String::npos);  // the variant's bits 10
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace ht

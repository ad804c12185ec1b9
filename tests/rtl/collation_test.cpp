// Text order by a locale's collation: keys that sort as the comparison, code points rather than UTF-16 units, and
// the fallback for a locale the machine does not have.
#include "platform/rtl/collation.h"

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(LocaleCollation, KeysOrderAsTheComparisonAndUnknownLocalesOrderByCodePoint) {
  TCollator c("C");
  TCollator missing("xx_NOWHERE.UTF-8");
  const String texts[] = {u"b", u"B", u"a", u"", u"\U0001F600", u"\uFF5E", u"a\u0000b", u"ab", u"\xD800"};
  for (const String& a : texts)
    for (const String& b : texts) {
      SCOPED_TRACE(Utf16ToUtf8(a) + " / " + Utf16ToUtf8(b));
      const Integer byKey = c.Key(a) < c.Key(b) ? -1 : (c.Key(b) < c.Key(a) ? 1 : 0);
      EXPECT_EQ(byKey, c.Compare(a, b));
      EXPECT_EQ(missing.Compare(a, b), c.Compare(a, b));
    }
  EXPECT_LT(c.Compare(u"B", u"a"), 0);
  // Code points, not UTF-16 units: a character above the basic plane sorts after U+FF5E.
  EXPECT_GT(c.Compare(u"\U0001F600", u"\uFF5E"), 0);
  // U+0000 is skipped rather than ending the text.
  EXPECT_EQ(c.Compare(String(u"a\u0000b", 3), u"ab"), 0);
}

}  // namespace
}  // namespace ht

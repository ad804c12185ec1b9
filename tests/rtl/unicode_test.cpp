#include "platform/rtl/unicode.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
  const String s = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf16ToUtf8(s), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
}

TEST(Unicode, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    String out;
  } cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong: two stray bytes
      {"\xE2\x82", u"\uFFFD"},                  // truncated: one maximal subpart
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xFFz", u"a\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_FALSE(Utf8ToUtf16Strict(c.in).has_value()) << c.in;
  }
}

TEST(Unicode, LoneSurrogatesAreReplacedOrRefused) {
  const String lone = u"x\xD800y\xDC00";
  EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_FALSE(Utf16ToUtf8Strict(lone).has_value());
}

}  // namespace
}  // namespace ht

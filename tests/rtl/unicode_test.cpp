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
      {"\xC3", u"\uFFFD"},                   // two-byte lead at the end
      {"\xC3z", u"\uFFFDz"},                 // two-byte lead before ASCII
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},     // a lead cut short by the next character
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

// Long texts go through a buffer, a sixteen-byte ASCII step and a short path for two-byte sequences: every kind of
// character (and every broken sequence) must come out the same whatever its place against those boundaries. The
// short forms above are the reference: a byte below 0x80 never belongs to another character, so a text is the
// concatenation of its pieces between them.
TEST(Unicode, LongTextsDecodeAsTheirPiecesWhateverTheBoundaries) {
  const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\xAF", "\xE2\x82", "\xFF",
                                "\xC2\x80\xDF\xBF\xD0\x96",  // a run of two-byte characters, both ends of their range
                                "\xC1\xBF", "\xC3", "\xC3\xC3\xA9", "\x80",
                                // characters of every length and broken ones back to back, inside one step
                                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xE2\x82\xC0\xAF",
                                "\xF0\x9F\x98\xED\xA0\x80\xF4\x90\x80\x80\x80\xDF"};
  for (const std::string& piece : pieces) {
    for (size_t lead = 1000; lead < 1040; ++lead) {
      const std::string ascii(lead, 'a');
      const std::string text = ascii + piece + "b" + ascii + piece;
      const String expected = Utf8ToUtf16(ascii) + Utf8ToUtf16(piece) + u"b" + Utf8ToUtf16(ascii) + Utf8ToUtf16(piece);
      ASSERT_EQ(Utf8ToUtf16(text), expected) << lead;
      // Well-formed text comes back byte for byte, and as the strict reader reads it.
      if (Utf8ToUtf16Strict(piece)) {
        ASSERT_EQ(Utf16ToUtf8(expected), text) << lead;
        ASSERT_EQ(Utf8ToUtf16Strict(text), expected) << lead;
      }
    }
  }
  // A lone surrogate after a long ASCII run is written as U+FFFD, as it is in a short text.
  for (size_t lead = 1020; lead < 1030; ++lead) {
    const String text = String(lead, u'x') + u"\xD800" + u"y";
    EXPECT_EQ(Utf16ToUtf8(text), std::string(lead, 'x') + "\xEF\xBF\xBDy") << lead;
  }
}

}  // namespace
}  // namespace ht

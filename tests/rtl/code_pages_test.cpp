#include "platform/rtl/code_pages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(CodePages, SystemCodePageRoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  String text = SystemCodePageToString(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x80], 0x20AC);  // euro sign
  EXPECT_EQ(text[0x9F], 0x0178);
  EXPECT_EQ(text[0xE9], 0x00E9);
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text[b], b);  // the undefined five
  EXPECT_EQ(StringToSystemCodePage(text), all);
  EXPECT_EQ(StringToCodePage(text, CP_ACP), all);
  EXPECT_EQ(CodePageToString(all, CP_ACP), text);
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePages, SystemCodePageReplacesWhatItCannotHold) {
  // U+0080 is a C1 control that 1252 does not hold; a pair is one character, a lone surrogate one too.
  String text = u"a\u0080b\u4E2Dc\U0001F600d";
  text += u'\xD800';
  EXPECT_EQ(StringToSystemCodePage(text), "a?b?c?d?");
  EXPECT_EQ(StringToSystemCodePage(u"\u20AC\u2122"), "\x80\x99");
}

TEST(CodePages, NativeUnicodeForms) {
  String text = u"A\u00E9\U0001F600";
  EXPECT_EQ(StringToCodePage(text, CP_UTF8), "A\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(CodePageToString("A\xC3\xA9\xF0\x9F\x98\x80", CP_UTF8), text);
  EXPECT_EQ(CodePageToString("\xFF", CP_UTF8), u"\uFFFD");
  std::string le = StringToCodePage(text, CP_UTF16);
  EXPECT_EQ(le, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(CodePageToString(le, CP_UTF16), text);
  std::string be = StringToCodePage(text, CP_UTF16BE);
  EXPECT_EQ(be, std::string("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
  EXPECT_EQ(CodePageToString(be, CP_UTF16BE), text);
  EXPECT_EQ(CodePageToString(std::string("A\0B", 3), CP_UTF16), u"A\uFFFD");  // odd trailing byte
  EXPECT_EQ(CodePageToString("\xE9", 28591), u"\u00E9");
}

TEST(CodePages, OtherCodePagesThroughTheConverter) {
  struct Case {
    Cardinal codePage;
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {932, "\x82\xA0\x87\x40", u"\u3042\u2460"},  // hiragana A and the vendor's circled 1
      {936, "\xD6\xD0\x80", u"\u4E2D\u20AC"},      // with the vendor's euro byte
      {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
      {866, "\x8F", u"\u041F"},
      {28605, "\xA4", u"\u20AC"},
      {20866, "\xF0", u"\u041F"},
      {437, "\x82", u"\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    EXPECT_TRUE(IsValidCodePage(c.codePage));
    EXPECT_EQ(CodePageToString(c.bytes, c.codePage), c.text);
    EXPECT_EQ(StringToCodePage(c.text, c.codePage), c.bytes);
  }
  // What the page cannot hold becomes its question mark; undecodable bytes become U+FFFD and decoding goes on.
  EXPECT_EQ(StringToCodePage(u"a\u4E2D\U0001F600b", 1251), "a??b");
  EXPECT_EQ(StringToCodePage(u"?", 37), "\x6F");  // EBCDIC question mark
  EXPECT_EQ(StringToCodePage(u"a\u4E2D", 37), "\x81\x6F");
  EXPECT_EQ(CodePageToString("a\x82", 932), u"a\uFFFD");  // cut-off double-byte character
  // A stateful page returns to ASCII for the question mark and at the end.
  EXPECT_EQ(StringToCodePage(u"\u3042\u4E02\u3042", 50220), "\x1B$B$\"\x1B(B?\x1B$B$\"\x1B(B");
  EXPECT_EQ(CodePageToString("\xFF\xFF" "a", 20932), u"\uFFFD\uFFFDa");
  // A converter that consumes a bad sequence before reporting it, at the very end of the input, leaves nothing to
  // skip: decoding stops there instead of stepping past the end of the bytes.
  EXPECT_EQ(CodePageToString("a\xA2\xE8", 949), u"a\uFFFD");
}

TEST(CodePages, UnknownCodePagesRaise) {
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_FALSE(IsValidCodePage(0));
  try {
    CodePageToString("abc", 12345);
    FAIL();
  } catch (const EEncodingError& e) {
    EXPECT_EQ(e.Message(), u"Invalid code page");
  }
  EXPECT_THROW(StringToCodePage(u"abc", 12345), EEncodingError);
  EXPECT_THROW(StringToCodePage(u"", 12345), EEncodingError);
}

// Writers of markup take only pages that keep ASCII bytes ASCII; an unknown page stays an unknown page.
TEST(CodePages, MarkupWritersRefusePagesThatAreNotAsciiCompatible) {
  EXPECT_EQ(StringToAsciiCompatibleCodePage(u"<p>\u3042</p>", 932), "<p>\x82\xA0</p>");
  EXPECT_EQ(StringToAsciiCompatibleCodePage(u"<p>\u00E9", 0), "<p>\xE9");
  try {
    StringToAsciiCompatibleCodePage(u"\u932B\u5320", 50220);
    FAIL();
  } catch (const EEncodingError& e) {
    EXPECT_EQ(e.Message(), u"Code page 50220 is not ASCII compatible");
  }
  EXPECT_THROW(StringToAsciiCompatibleCodePage(u"a", 37), EEncodingError);
  try {
    StringToAsciiCompatibleCodePage(u"a", 12345);
    FAIL();
  } catch (const EEncodingError& e) {
    EXPECT_EQ(e.Message(), u"Invalid code page");
  }
}

TEST(CodePages, ConvertersAreSafeAcrossThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&bad, t] {
      for (int i = 0; i < 200; ++i) {
        Cardinal cp = (i + t) % 2 ? 932 : 1251;
        String text = cp == 932 ? String(u"\u3042\u3044") : String(u"\u041F\u0440");
        if (CodePageToString(StringToCodePage(text, cp), cp) != text) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace ht

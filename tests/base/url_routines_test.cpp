#include "base/url_routines.h"

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"

namespace ht {
namespace {

struct Case3 {
  const char16_t *a, *b, *expected;
};

TEST(UrlRoutines, CombineURL) {
  const Case3 cases[] = {
      {u"http://h/a/b.html", u"c.png", u"http://h/a/c.png"},
      {u"http://h/a/b.html", u"/d.png", u"http://h/d.png"},
      {u"https://h/a/b.html", u"/d.png", u"https://h/d.png"},
      {u"https://h", u"/d.png", u"https://h/d.png"},
      {u"dir", u"x.png", u"dirx.png"},
      {u"C:\\img\\", u"a.png", u"C:\\img\\a.png"},
      {u"/srv/www/page.html", u"/x", u"/x"},
      {u"page.html", u"/x", u"page.html/x"},
      // A network-path reference takes the base's scheme, http when the base has none.
      {u"http://h/a/b.html", u"//cdn/x", u"http://cdn/x"},
      {u"https://h/a/b.html", u"//cdn/x", u"https://cdn/x"},
      {u"C:\\img\\", u"//cdn/x", u"http://cdn/x"},
      {u"https://h/", u"//httpbin/x", u"https://httpbin/x"},
      // A reference with its own scheme is absolute.
      {u"http://h/a/", u"https://o/p", u"https://o/p"},
      {u"http://h/a/", u"data:image/png;base64,AA==", u"data:image/png;base64,AA=="},
      {u"http://h/a/", u"mailto:x@y", u"mailto:x@y"},
      {u"http://h/a/", u"b/c:d", u"http://h/a/b/c:d"},
      {u"", u"", u""},
  };
  for (const Case3& c : cases)
    EXPECT_EQ(CombineURL(c.a, c.b), c.expected) << Utf16ToUtf8(c.a) << " + " << Utf16ToUtf8(c.b);
}

TEST(UrlRoutines, HtEncodeUrl) {
  struct Case {
    String text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {U("a b/é"), u"a+b%2f%c3%a9"},
      {u"!()*-.\\_~AZaz09", u"!()*-.\\_~AZaz09"},
      {u"'\x7f:?&=", u"%27%7f%3a%3f%26%3d"},
      {U("€"), u"%e2%82%ac"},
      {U("😀"), u"%f0%9f%98%80"},  // a surrogate pair is one code point
      {u"\xD83D" u"a", u"%ef%bf%bda"},  // a lone surrogate becomes U+FFFD
      {u"\xDE00", u"%ef%bf%bd"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(URLEncode(c.text), c.expected) << Utf16ToUtf8(c.text);
}

TEST(UrlRoutines, URLDecode) {
  struct Case {
    String text;
    String expected;
  };
  const Case cases[] = {
      {u"a+b%2F%C3%A9", U("a b/é")},
      {u"%f0%9f%98%80", U("😀")},
      {u"100%%", u"100%"},
      {u"100%", u"100"},   // a "%" at the end ends the text
      {u"%4", u"?"},
      {u"%zz", u"?z"},     // "%" and the non-digit after it are used up
      {u"%4zq", u"?q"},
      {u"%C3", u"\xFFFD"}, // ill-formed UTF-8
      {String(u"ab\0%41", 6), u"ab"},
      {u"\x0141", u"A"},   // one byte per unit: the low byte
  };
  for (const Case& c : cases) EXPECT_EQ(URLDecode(c.text), c.expected) << Utf16ToUtf8(c.text);
}

}  // namespace
}  // namespace ht

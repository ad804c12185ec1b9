// Addresses in sent messages: the scanner, the picture probe against a loopback server, the HTML that replaces an
// address, and the serialiser that only touches text.
#include <gtest/gtest.h>

#include <chrono>

#include "app/chat_links.h"
#include "app/chat_producer.h"
#include "loopback_server.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing_app::TLoopbackServer;

String Bracket(const String& URL) { return u"[" + URL + u"]"; }

TEST(ChatLinks, TheScannerFindsAddressesAndLeavesOtherWords) {
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } cases[] = {
      {u"see www.example.com now", u"see [http://www.example.com] now"},
      {u"visit example.com now", u"visit [http://example.com] now"},
      {u"end example.com.", u"end example.com."},
      {u"shop.de and a.b", u"[http://shop.de] and a.b"},
      {u"pi is 3.14 and 12.50 costs", u"pi is 3.14 and 12.50 costs"},
      {u"HTTP://Example.COM/x upper", u"[HTTP://Example.COM/x] upper"},
      {u"Https://a.org", u"[Https://a.org]"},
      {u"http://a.com/p?x=1&amp;y=2 end", u"[http://a.com/p?x=1&y=2] end"},
      {u"a.com&amp;b", u"[http://a.com]&amp;b"},
      {u"plain words only", u"plain words only"},
      {u"", u""},
      {u"trail.xyz", u"trail.xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceUrlsInText(c.Text, Bracket), c.Expected) << Utf16ToUtf8(c.Text);
}

TEST(ChatLinks, ANulInsideTheTextIsCopiedAndTheScanGoesOn) {
  // The NUL is added as a character because a literal converted to a String would end at it.
  const String text = String(u"a") + Char(0) + u" www.x.com";
  EXPECT_EQ(ReplaceUrlsInText(text, Bracket), String(u"a") + Char(0) + u" [http://www.x.com]");
}

// The test framework builds a new fixture for each test, so every test has its own server and its
// request counts start at zero.
class ChatLinksProbe : public ::testing::Test {
 protected:
  TLoopbackServer Server;
  String Url(const std::string& Path) { return Utf8ToUtf16(Server.Url(Path)); }
};

TEST_F(ChatLinksProbe, KnownExtensionsAndBareHostsAnswerWithoutARequest) {
  EXPECT_TRUE(IsImageUrl(Url("/x.png")));
  EXPECT_TRUE(IsImageUrl(Url("/x.JPEG")));
  EXPECT_FALSE(IsImageUrl(Url("/x.docx")));
  EXPECT_FALSE(IsImageUrl(Url("/x.html")));
  // An address with nothing behind the port has no file name to judge and is answered "no" at
  // once.
  EXPECT_FALSE(IsImageUrl(u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(Server.Port()))));
  // Zero requests in total proves that all five answers came from the address alone.
  EXPECT_EQ(Server.TotalRequests(), 0);
}

TEST_F(ChatLinksProbe, OtherAddressesAreAskedOnceAndTheContentTypeDecides) {
  EXPECT_FALSE(IsImageUrl(Url("/a.zip")));
  EXPECT_EQ(Server.Requests("/a.zip"), 1);
  // There is no extension to go by here, so the answer has to come from the server; the next line
  // needs a redirect to be followed as well.
  EXPECT_TRUE(IsImageUrl(Url("/pic")));
  EXPECT_TRUE(IsImageUrl(Url("/redirect-pic")));
}

TEST_F(ChatLinksProbe, TheProbeStopsAfterTheHeaders) {
  // The body announced is far above any limit; reading it would fail the call.
  EXPECT_TRUE(IsImageUrl(Url("/huge-pic")));
}

TEST_F(ChatLinksProbe, RedirectsToOtherSchemesAreRefused) {
  EXPECT_FALSE(IsImageUrl(Url("/redirect-file")));
  EXPECT_FALSE(IsImageUrl(Url("/redirect-ftp")));
  // One request each shows that the server was asked and that the refusal came with its redirect,
  // not from the look of the address.
  EXPECT_EQ(Server.Requests("/redirect-file"), 1);
  EXPECT_EQ(Server.Requests("/redirect-ftp"), 1);
}

TEST_F(ChatLinksProbe, ASilentServerIsGivenUpAfterTheProbesTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(IsImageUrl(Url("/silent")));
  const auto took = std::chrono::steady_clock::now() - start;
  // Bounded by the probe's own limit, not the client's default of minutes.
  EXPECT_LT(took, std::chrono::seconds(60));
  // The lower bound shows that the probe really waited for the server instead of failing early;
  // the 500 ms allow for timer inaccuracy.
  EXPECT_GE(took, std::chrono::milliseconds(kImageProbeTimeOut - 500));
}

// Three outcomes of one function: an address that is no picture gets a file icon by its extension,
// a known picture is embedded without its address as text, and a known document becomes a plain
// link.
TEST_F(ChatLinksProbe, AZipAddressIsProbedOnceAndGetsItsIconWhileAPngIsShownWithoutARequest) {
  TChatProducer p(u"/img/", nullptr);
  const String zip = Url("/a.zip"), png = Url("/b.png"), docx = Url("/c.docx");
  EXPECT_EQ(p.UrlToHTML(zip),
            u"<a href=\"" + zip + u"\"><img src=\"_shellsmallicons/.zip\"/> " + zip + u"</a>");
  // Building the HTML may ask the server just once, although the address appears three times in
  // the result.
  EXPECT_EQ(Server.Requests("/a.zip"), 1);
  EXPECT_EQ(p.UrlToHTML(png), u"<a href=\"" + png + u"\"><img src=\"" + png + u"\"/></a> ");
  EXPECT_EQ(p.UrlToHTML(docx), u"<a href=\"" + docx + u"\">" + docx + u"</a>");
  EXPECT_EQ(Server.Requests("/b.png") + Server.Requests("/c.docx"), 0);
}

// The picture probe is replaced by a counter that answers "no", so these tests need no server and
// can tell whether an address got as far as being probed.
class ChatUrlToHTML : public ::testing::Test {
 protected:
  ChatUrlToHTML() : P(u"/img/", nullptr) {
    P.ImageUrlTest = [this](const String&) {
      ++Probes;
      return false;
    };
  }
  // The settings are filled by position and just the last one, the key, varies between calls.
  void ConfigureMaps(const String& Key) {
    P.MapSettings = {u"maps.example.test", u"example", u"static.example.test", Key};
  }
  TChatProducer P;
  int Probes = 0;
};

TEST_F(ChatUrlToHTML, ABareHostIsAPlainLink) {
  EXPECT_EQ(P.UrlToHTML(u"http://www.example.com"), u"<a href=\"http://www.example.com\">http://www.example.com</a>");
}

TEST_F(ChatUrlToHTML, MapPagesShowAPictureOfTheirCentreOnlyWithAKey) {
  ConfigureMaps(u"KEY_123");
  // The first two numbers after "@" become the centre; the third, "19.25z", is dropped, since the
  // picture is requested with zoom 16 regardless.
  const String at = u"https://maps.example.test/maps/@41.3870938,2.1695682,19.25z?";
  EXPECT_EQ(P.UrlToHTML(at),
            u"<a href=\"" + at +
                u"\"><img src=\"https://static.example.test/maps/api/staticmap?zoom=16&amp;size=320x200&amp;"
                u"key=KEY_123&amp;center=41.3870938,2.1695682\"/></a>");
  // The second form of map page is recognised by the configured name within the host, whatever its
  // case or ending. The centre comes from "q" in lower case, while the link keeps "Barcelona" as
  // written, and "z=3" has no effect on the zoom.
  const String q = u"https://www.Example.de/maps/place?hl=en&q=Barcelona&z=3";
  EXPECT_EQ(P.UrlToHTML(q), u"<a href=\"https://www.Example.de/maps/place?hl=en&amp;q=Barcelona&amp;z=3\"><img "
                            u"src=\"https://static.example.test/maps/api/staticmap?zoom=16&amp;size=320x200&amp;"
                            u"key=KEY_123&amp;center=barcelona\"/></a>");
  EXPECT_EQ(Probes, 0);

  ConfigureMaps(u"");
  EXPECT_EQ(P.UrlToHTML(at), u"<a href=\"" + at + u"\">" + at + u"</a>");
  EXPECT_EQ(Probes, 0);
}

TEST_F(ChatUrlToHTML, UnconfiguredMapSettingsMatchNothing) {
  EXPECT_EQ(P.UrlToHTML(u"https://a.org/maps/@1,2"), u"<a href=\"https://a.org/maps/@1,2\">https://a.org/maps/@1,2</a>");
  // One probe shows that the address took the ordinary road instead of being treated as a map
  // page.
  EXPECT_EQ(Probes, 1);
}

// The query holds quotes, angle brackets and an ampersand. Each must be escaped exactly once in
// both places; a second pass would turn "&amp;" into "&amp;amp;".
TEST_F(ChatUrlToHTML, TheAddressIsEscapedOnceInEveryAttributeAndInTheText) {
  EXPECT_EQ(P.UrlToHTML(u"http://a.com/x?q=\"<b>\"&z"),
            u"<a href=\"http://a.com/x?q=&quot;&lt;b&gt;&quot;&amp;z\">http://a.com/x?q=&quot;&lt;b&gt;&quot;&amp;z</a>");
}

// Addresses inside an existing link, a comment, a script or a style sheet must stay as they are,
// since a link put there would break them. The markup itself may change its spelling: "<br>"
// becomes "<br/>" and "<wbr>" gets an end tag.
TEST_F(ChatUrlToHTML, OnlyTextIsRewrittenAndTheSerialiserNormalisesMarkup) {
  const struct {
    const char16_t* Html;
    const char16_t* Expected;
  } cases[] = {
      {u"no addresses<br>here", u"no addresses<br/>here"},
      {u"<p class=\"x\">go to www.a.com</p>", u"<p class=\"x\">go to <a href=\"http://www.a.com\">http://www.a.com</a></p>"},
      {u"<a href=\"http://www.b.com\">site</a>", u"<a href=\"http://www.b.com\">site</a>"},
      {u"<!-- www.c.com -->", u"<!-- www.c.com -->"},
      {u"<script>var u = \"www.d.com\";</script>", u"<script>var u = \"www.d.com\";</script>"},
      {u"<style>a { background: url(www.e.com) }</style>", u"<style>a { background: url(www.e.com) }</style>"},
      {u"fish &amp; chips", u"fish &amp; chips"},
      {u"a<wbr>b", u"a<wbr></wbr>b"},
  };
  for (const auto& c : cases) EXPECT_EQ(P.ReplaceHTMLUrls(c.Html), c.Expected) << Utf16ToUtf8(c.Html);
}

// Parsing has to create nodes of the root's own class, otherwise behaviour defined in TChatNode
// would be lost below the root.
TEST(ChatNode, ChildrenOfAChatNodeAreChatNodes) {
  TChatNode root;
  root.Parse(u"<p>x<b>y</b></p>");
  // Without at least one child the loop would check nothing and the test would pass.
  ASSERT_GT(root.Count(), 0);
  for (THtNode* n = root.GetNode(0); n; n = n->NextNode()) EXPECT_NE(dynamic_cast<TChatNode*>(n), nullptr);
}

}  // namespace
}  // namespace ht

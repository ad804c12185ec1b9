// The clipboard exchange over the in-memory clipboard: the CF_HTML bytes, the formats a copy puts, and what a
// paste reads back from formats other programs offer.
#include "viewer/clipboard.h"

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>

#include "canvas/images.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"

namespace ht {
namespace {

// Every test runs against a fresh in-memory clipboard, installed as the service behind the static
// THtClipboard calls, so nothing carries over between tests. Copy tests call SetHTML or SetImage
// and then inspect the raw formats through Targets and Bytes. Paste tests go the other way: Offer
// puts raw formats there as foreign ones, and the Has and Get calls read them back. The CF_HTML
// tests check byte offsets by parsing the header that BuildCFHTML wrote and cutting the string at
// the numbers it states.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FMemory = std::make_shared<THtMemoryClipboard>();
    HtSetClipboardService(FMemory);
  }
  void TearDown() override { HtSetClipboardService(nullptr); }
  // Puts formats there as another program would.
  void Offer(std::vector<THtClipboardFormat> formats) {
    FMemory->SetFormats(std::move(formats));
    // Releasing ownership must follow the setting of the formats: it is what makes them count as
    // foreign, so that a later AddFormat or SetImage replaces them instead of joining them.
    FMemory->ReleaseOwnership();
  }
  // The placeholder keeps a format that is absent apart from one that is present but empty.
  std::string Bytes(const char* target) { return FMemory->GetBytes(target).value_or("<none>"); }
  std::shared_ptr<THtMemoryClipboard> FMemory;
};

// The number after "Name:" in a CF_HTML header, and how many digits it was written with.
UInt64 HeaderNumber(const std::string& cf, const std::string& name, size_t* width = nullptr) {
  // The colon keeps the search off the fragment markers: "StartFragment:" occurs in the header,
  // while the marker reads "StartFragment-->".
  const size_t at = cf.find(name + ":");
  EXPECT_NE(at, std::string::npos) << name;
  const size_t from = at + name.size() + 1, to = cf.find("\r\n", from);
  UInt64 value = 0;
  // Leading zeros are accepted, so "000115" gives 115; the width is taken from the text itself and
  // stays 6.
  std::from_chars(cf.data() + from, cf.data() + to, value);
  if (width) *width = to - from;
  return value;
}

// Every offset in the header names the byte it claims to.
void ExpectExactOffsets(const std::string& cf, const std::string& fragment) {
  const UInt64 start = HeaderNumber(cf, "StartFragment"), end = HeaderNumber(cf, "EndFragment");
  // Both bounds must hold before the cuts below: substr throws when its start lies past the end,
  // and start - 22 would wrap around for a smaller start. A failed ASSERT leaves only this helper,
  // not the test that called it.
  ASSERT_LE(end, cf.size());
  ASSERT_GE(start, 22u);
  // The marker is 20 characters and its line break 2, hence 22 bytes directly before the fragment.
  EXPECT_EQ(cf.substr(start - 22, 22), "<!--StartFragment-->\r\n");
  // Comparing to a bool keeps a failure from printing a fragment of a million characters.
  EXPECT_TRUE(cf.compare(start, fragment.size(), fragment) == 0);
  // EndFragment also counts the line break after the fragment: 8 bytes starting at 115 end at 125,
  // not 123.
  EXPECT_EQ(end, start + fragment.size() + 2);
  EXPECT_EQ(cf.substr(end - 2), "\r\n<!--EndFragment-->");
}

// The header lines take 13, 14, 12, 22, 20 and 12 bytes, 93 in all, and the start marker with its
// line break 22 more, which puts the fragment at 115. Any change to the header's wording moves
// this number.
TEST_F(ClipboardTest, CFHTMLOfAnEightByteFragmentHasTheClassicOffsets) {
  const std::string cf = BuildCFHTML("<b>x</b>", "");
  EXPECT_EQ(cf,
            "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000115\r\nEndFragment:000125\r\n"
            "SourceURL:\r\n<!--StartFragment-->\r\n<b>x</b>\r\n<!--EndFragment-->");
  EXPECT_EQ(cf.substr(115, 8), "<b>x</b>");
  EXPECT_EQ(cf.substr(123, 2), "\r\n");
  EXPECT_EQ(cf.substr(125), "<!--EndFragment-->");
}

// The offsets are part of the text they measure, so an offset that needs more than six digits
// lengthens the header and moves both. With a URL of 999884 and a fragment of 1, six digits would
// give 999999 and 1000002; the seventh digit of the end moves the start to 1000000, whose own
// seventh digit moves it to 1000001, and the end becomes 1000004.
TEST_F(ClipboardTest, CFHTMLOffsetsAreExactForAnyURLAndFragmentLength) {
  struct Case {
    size_t url, fragment;
    size_t startWidth, endWidth;
  };
  const Case cases[] = {
      {0, 0, 6, 6},          {1, 8, 6, 6},
      {884, 8, 6, 6},        // StartFragment 999
      {885, 8, 6, 6},        // 1000: still six digits, nothing shifts
      {900, 100, 6, 6},
      {999884, 1, 7, 7},     // a wider EndFragment pushes StartFragment past a million too
      {0, 999860, 6, 6},     // EndFragment 999977
      {0, 999885, 6, 7},     // EndFragment past a million
      {0, 1100000, 6, 7},
  };
  for (const Case& c : cases) {
    const std::string url(c.url, 'u'), fragment(c.fragment, 'f');
    const std::string cf = BuildCFHTML(fragment, url);
    SCOPED_TRACE(testing::Message() << "url " << c.url << " fragment " << c.fragment);
    size_t startWidth = 0, endWidth = 0;
    const UInt64 start = HeaderNumber(cf, "StartFragment", &startWidth);
    HeaderNumber(cf, "EndFragment", &endWidth);
    EXPECT_EQ(startWidth, c.startWidth);
    EXPECT_EQ(endWidth, c.endWidth);
    // The plain sum holds only while both numbers have six digits; each further digit adds a byte
    // before the fragment.
    if (c.startWidth == 6 && c.endWidth == 6) {
      EXPECT_EQ(start, 115 + c.url);
    }
    ExpectExactOffsets(cf, fragment);
  }
}

TEST_F(ClipboardTest, SetHTMLPutsTheFragmentCFHTMLAndOneText) {
  THtClipboard::SetHTML(u"<p>caf\u00e9</p>", u"caf\u00e9", u"/tmp/a b.html");
  EXPECT_EQ(FMemory->Targets(), (std::vector<std::string>{"text/html", "HTML Format", "UTF8_STRING",
                                                          "text/plain;charset=utf-8", "text/plain"}));
  EXPECT_EQ(Bytes("text/html"), "<p>caf\xc3\xa9</p>");
  const std::string cf = Bytes("HTML Format");
  ASSERT_FALSE(cf.empty());
  // The clipboard copy of the CF_HTML carries a closing NUL that BuildCFHTML does not add, so it
  // is cut off before the comparison below.
  EXPECT_EQ(cf.back(), '\0');
  // The path is URL-encoded: a slash becomes %2f in lower case, a space becomes a plus sign, and
  // the dot stays. These 17 characters put the fragment at 132.
  const std::string url = "%2ftmp%2fa+b.html";
  EXPECT_EQ(cf.substr(0, cf.size() - 1), BuildCFHTML("<p>caf\xc3\xa9</p>", url));
  EXPECT_EQ(HeaderNumber(cf, "StartFragment"), 115 + url.size());
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
    EXPECT_EQ(Bytes(target), "caf\xc3\xa9") << target;
}

TEST_F(ClipboardTest, TextGetsAFinalLineBreakOnlyWhenItHasLineBreaksButDoesNotEndInOne) {
  // Only CR LF counts as a line break here: the text with a bare LF comes out unchanged.
  const struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"one\r\ntwo", "one\r\ntwo\r\n"},
      {u"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {u"one line", "one line"},
      {u"one\ntwo", "one\ntwo"},
  };
  for (const auto& c : cases) {
    THtClipboard::SetHTML(u"", c.in, u"");
    // An empty fragment puts neither of the two HTML formats.
    EXPECT_EQ(FMemory->Targets(),
              (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}));
    EXPECT_EQ(Bytes("UTF8_STRING"), c.out);
  }
}

TEST_F(ClipboardTest, SetHTMLWithNothingLeavesTheClipboardEmptyAndOurs) {
  // Foreign formats are there first, so the empty result shows that the copy removed them.
  Offer({{"UTF8_STRING", "old"}, {"image/png", "png"}});
  THtClipboard::SetHTML(u"", u"", u"");
  EXPECT_TRUE(FMemory->Owned());
  EXPECT_TRUE(FMemory->Targets().empty());
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_TRUE(THtClipboard::GetText().empty());
}

TEST_F(ClipboardTest, GetHTMLPrefersTheCFHTMLOfAnotherInstanceUpToItsNul) {
  const std::string cf = BuildCFHTML("<i>mine</i>", "src");
  // CF_HTML wins although text/html is listed first. The explicit length of 5 keeps the NUL and
  // what follows it in the string, where a plain literal would stop at the NUL.
  Offer({{"text/html", "<b>theirs</b>"}, {"HTML Format", cf + std::string("\0junk", 5)}});
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), Utf8ToUtf16(cf));
}

TEST_F(ClipboardTest, GetHTMLWrapsTextHTMLInAnyEncodingWithExactOffsets) {
  const std::string fragment = "<p>\xc3\xa9t\xc3\xa9 \xe2\x82\xac</p>";  // UTF-8 of "<p>été €</p>"
  std::string le = "\xff\xfe", be = "\xfe\xff";
  for (char16_t c : Utf8ToUtf16(fragment)) {
    // Low byte first for LE, high byte first for BE: the euro sign U+20AC becomes AC 20 and 20 AC.
    // Its high byte is not zero, so a swapped order would show.
    le += static_cast<char>(c & 255);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 255);
  }
  // All six inputs must come down to the same fragment: the byte-order mark selects the encoding
  // and is dropped, a final NUL is not part of the text, and a lone last byte that makes no UTF-16
  // unit is ignored.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", fragment},
      {"UTF-8 with a final NUL", fragment + '\0'},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + fragment},
      {"UTF-16 LE", le},
      {"UTF-16 LE with a final NUL and an odd byte", le + std::string("\0\0\x41", 3)},
      {"UTF-16 BE", be},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer({{"text/html", c.bytes}});
    EXPECT_TRUE(THtClipboard::HasHTML());
    // Offsets count UTF-8 bytes, so the UTF-16 result is converted back before it is checked. This
    // fragment has 12 UTF-16 units but 16 bytes, which gives offsets 115 and 133.
    const std::string cf = Utf16ToUtf8(THtClipboard::GetHTML());
    EXPECT_EQ(cf, BuildCFHTML(fragment, ""));
    ExpectExactOffsets(cf, fragment);
  }
  Offer({{"UTF8_STRING", "text only"}});
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_TRUE(THtClipboard::GetHTML().empty());
}

TEST_F(ClipboardTest, TextIsReadTheWayGtkReadsIt) {
  Offer({{"UTF8_STRING", "a\r\nb"}, {"text/plain;charset=utf-8", "a\r\nb\rc\0d"}});
  EXPECT_TRUE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"a\nb\nc");  // the MIME text first, with its line ends made LF
  // Without the MIME text, UTF8_STRING is read, and its CR LF is kept as it is.
  Offer({{"UTF8_STRING", "a\r\n\xc3\xa9"}});
  EXPECT_EQ(THtClipboard::GetText(), u"a\r\n\u00e9");
  // STRING is read as Latin-1, so the single byte E9 is a whole character.
  Offer({{"STRING", "caf\xe9"}});
  EXPECT_EQ(THtClipboard::GetText(), u"caf\u00e9");
  // Invalid UTF-8 is passed over as a whole and reading falls through to STRING.
  Offer({{"UTF8_STRING", "bad \xff"}, {"STRING", "latin \xe9"}});
  EXPECT_EQ(THtClipboard::GetText(), u"latin \u00e9");
  // Neither of these names is read, although a copy does put a bare text/plain.
  Offer({{"text/plain", "bare"}, {"TEXT", "old"}});
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_TRUE(THtClipboard::GetText().empty());
}

// A BMP file of the given header fields; pixels fill the rest.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t imageSize,
                uint32_t pixelBytes, uint32_t extraHeader = 0) {
  // 54 is the 14-byte file header plus the 40-byte info header; 12 bytes of bit-field masks move
  // the pixels to 66.
  const uint32_t offBits = 54 + extraHeader;
  std::string b = "BM";
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 255);
  };
  const auto u16 = [&](uint16_t v) {
    b += static_cast<char>(v & 255);
    b += static_cast<char>(v >> 8);
  };
  u32(offBits + pixelBytes);
  u32(0);
  u32(offBits);
  u32(40);
  // The cast keeps the bit pattern of a negative size, so a height of -2 is written as FE FF FF
  // FF.
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(bits);
  u32(compression);
  u32(imageSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // Mask bytes get the same filler as pixels, so the result is right in its sizes only, not in its
  // colours.
  b.append(extraHeader + pixelBytes, '\x7f');
  return b;
}

TEST_F(ClipboardTest, GetBitmapReturnsOnlyABMPWhoseSizesLieInsideItsBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool whole;
  };
  std::string wrongSignature = Bmp(2, 2, 24, 0, 0, 16);
  wrongSignature[1] = 'A';
  std::string fileSizeBeyond = Bmp(2, 2, 24, 0, 0, 16);
  // Byte 2 is the low byte of the file size. The file has 54 + 16 = 70 bytes and now claims 200.
  fileSizeBeyond[2] = static_cast<char>(200);
  // The row arithmetic behind the cases: two 24-bit pixels take 6 bytes, padded to 8, and two rows
  // make 16, so 15 is one short. The sign of the height only gives the row order, while a negative
  // width is refused. Compressed pixels have no computable size, so they need the size field.
  const Case cases[] = {
      {"24-bit, rows padded to four bytes", Bmp(2, 2, 24, 0, 0, 16), true},
      {"bottom-up and top-down alike", Bmp(2, -2, 24, 0, 0, 16), true},
      {"32-bit with bit-field masks after the header", Bmp(3, 1, 32, 3, 12, 12, 12), true},
      {"pixels cut short", Bmp(2, 2, 24, 0, 0, 15), false},
      {"image size beyond the bytes", Bmp(2, 2, 24, 0, 1000, 16), false},
      {"width that overflows the row size", Bmp(0x7fffffff, 0x7fffffff, 32, 0, 0, 16), false},
      {"negative width", Bmp(-2, 2, 24, 0, 0, 16), false},
      {"compressed without a size", Bmp(2, 2, 8, 1, 0, 16), false},
      {"wrong signature", wrongSignature, false},
      {"file size beyond the bytes", fileSizeBeyond, false},
      {"header alone", Bmp(2, 2, 24, 0, 0, 16).substr(0, 30), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWholeBMPFile(c.bytes), c.whole);
    Offer({{"image/bmp", c.bytes}});
    // HasImage goes by the offered format, not its content: it is true even for a broken BMP, for
    // which GetBitmap then returns nothing.
    EXPECT_TRUE(THtClipboard::HasImage());
    const THtBytes got = THtClipboard::GetBitmap();
    EXPECT_EQ(std::string(got.begin(), got.end()), c.whole ? c.bytes : "");
  }
  // GetBitmap does not fall back to other picture formats.
  Offer({{"image/png", "png"}});
  EXPECT_TRUE(THtClipboard::GetBitmap().empty());
}

TEST_F(ClipboardTest, ImagesAreReadJpegFirstAndNotAtAllBesideRTF) {
  // JPEG is listed last and still chosen, so the preference is the reader's and not the order of
  // the offer.
  Offer({{"image/gif", "GIF89a"}, {"image/png", ""}, {"image/jpeg", "\xff\xd8jpeg"}});
  EXPECT_TRUE(THtClipboard::HasImage());
  THtBytes image = THtClipboard::GetImage();
  EXPECT_EQ(std::string(image.begin(), image.end()), "\xff\xd8jpeg");
  Offer({{"image/gif", "GIF89a"}, {"image/png", ""}});  // an empty format has no data
  image = THtClipboard::GetImage();
  EXPECT_EQ(std::string(image.begin(), image.end()), "GIF89a");
  for (const char* rtf : {"text/rtf", "application/rtf"}) {
    // The PNG has data, so it is the RTF beside it that makes HasImage false.
    Offer({{"image/png", "png"}, {rtf, "{\\rtf1}"}});
    EXPECT_FALSE(THtClipboard::HasImage()) << rtf;
  }
  Offer({{"image/webp", "RIFF"}});
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::GetImage().empty());
}

TEST_F(ClipboardTest, RTFAndMathMLAreReadUpToTheirFirstNul) {
  // RTF bytes come one character per byte (the system code page), not as UTF-8: the converter decodes them.
  Offer({{"application/rtf", std::string("{\\rtf1 caf\xc3\xa9 \x80}\0tail", 21)}});
  EXPECT_TRUE(THtClipboard::HasRTF());
  // C3 and A9 stay two characters, and 80 becomes the euro sign, as in Windows-1252; Latin-1 would
  // give a control character.
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1 caf\u00c3\u00a9 \u20ac}");
  Offer({{"text/rtf", "{\\rtf1 a}"}, {"application/rtf", "{\\rtf1 b}"}});
  EXPECT_EQ(THtClipboard::GetRTF(), u"{\\rtf1 a}");
  Offer({{"application/mathml+xml", std::string("<math/>\0x", 9)}});
  EXPECT_TRUE(THtClipboard::HasMathML());
  EXPECT_FALSE(THtClipboard::HasRTF());
  EXPECT_EQ(THtClipboard::GetMathML(), u"<math/>");
  EXPECT_TRUE(THtClipboard::GetRTF().empty());
}

TEST_F(ClipboardTest, MetafilesNeverArriveSoAPasteMovesOn) {
  // Both formats carry data, so the answers below come from refusing the kind, not from an empty
  // clipboard.
  Offer({{"image/x-emf", "emf"}, {"image/x-wmf", "wmf"}});
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_TRUE(THtClipboard::GetEMF().empty());
}

// An image with file bytes in a stream, as a back-end's image class keeps them.
class TStreamImage : public THtImage {
 public:
  explicit TStreamImage(const std::string& bytes, bool loaded = true)
      : FStream(THtBytes(bytes.begin(), bytes.end())) {
    LoadFromBytes(FStream.Bytes());
    // Set after the load, so that the argument has the last word on Loaded whatever the load made
    // of these stub bytes.
    Loaded = loaded;
  }
  // The stream belongs to the image, so the pointer is valid only as long as the image lives.
  TStream* GetStream() override { return &FStream; }

 private:
  TBytesStream FStream;
};

TEST_F(ClipboardTest, SetImageAddsThePictureByItsKindToACopy) {
  // SetImage is given no type name, so these leading bytes alone decide the target. The explicit
  // lengths keep the NULs inside the literals.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), jpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10),
      gif("GIF89a\1\0\1\0", 10), bmp = Bmp(2, 2, 24, 0, 0, 16);
  const struct {
    std::string bytes;
    const char* target;
  } cases[] = {{png, "image/png"}, {jpeg, "image/jpeg"}, {gif, "image/gif"}, {bmp, "image/bmp"}};
  for (const auto& c : cases) {
    // A new copy for each case replaces the last one, so the picture of the case before cannot
    // remain in the targets.
    THtClipboard::SetHTML(u"<img>", u"", u"");
    TStreamImage image(c.bytes);
    THtClipboard::SetImage(image);
    EXPECT_EQ(FMemory->Targets(), (std::vector<std::string>{"text/html", "HTML Format", c.target}));
    EXPECT_EQ(Bytes(c.target), c.bytes);
  }
  // A picture without loaded data, without file bytes, or of a kind no clipboard format takes changes nothing.
  THtClipboard::SetHTML(u"<img>", u"", u"");
  TStreamImage notLoaded(png, false), svg("<svg xmlns='http://www.w3.org/2000/svg'/>");
  // The base class has its data loaded but no stream of file bytes to hand out, which is a
  // different case from notLoaded.
  THtImage noStream;
  noStream.LoadFromBytes(THtBytes(png.begin(), png.end()));
  noStream.Loaded = true;
  THtClipboard::SetImage(notLoaded);
  THtClipboard::SetImage(svg);
  THtClipboard::SetImage(noStream);
  // The two are text/html and HTML Format from the copy above.
  EXPECT_EQ(FMemory->Targets().size(), 2u);
  // Another program's clipboard: the picture is all there is.
  Offer({{"UTF8_STRING", "theirs"}});
  TStreamImage image(png);
  THtClipboard::SetImage(image);
  EXPECT_EQ(FMemory->Targets(), (std::vector<std::string>{"image/png"}));
  const THtBytes back = THtClipboard::GetImage();
  EXPECT_EQ(std::string(back.begin(), back.end()), png);
}

TEST_F(ClipboardTest, AnAddedFormatJoinsOursButReplacesAnotherProgramsFormats) {
  THtClipboard::SetHTML(u"<b>x</b>", u"x", u"");
  FMemory->AddFormat({"image/png", "png"});
  // Five formats from SetHTML, two for HTML and three for text, plus the picture.
  EXPECT_EQ(FMemory->Targets().size(), 6u);
  FMemory->AddFormat({"image/png", "png2"});  // the same target once
  EXPECT_EQ(FMemory->Targets().size(), 6u);
  EXPECT_EQ(Bytes("image/png"), "png2");
  Offer({{"UTF8_STRING", "theirs"}});
  FMemory->AddFormat({"image/png", "png"});
  EXPECT_EQ(FMemory->Targets(), (std::vector<std::string>{"image/png"}));
}

}  // namespace
}  // namespace ht

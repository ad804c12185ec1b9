/*
 * Feeds short RTF documents to the parser and checks what fields and pictures turn into. Tests of
 * the markup compare HTML strings got through the shared helpers. Tests of the decoded bytes build
 * a TRTFParser, turn EmbedImages off, call Parse and then read Pictures. Options and handlers have
 * to be set before Parse, because the conversion happens inside that call.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "platform/rtl/code_pages.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

// Four backslashes in the C++ text are an escaped backslash in RTF, so the instruction itself
// reads \l "part2" and the anchor is joined on as #part2. When the whole instruction sits in an
// inner group, the target is still found but the \l part is dropped.
TEST(RTFFields, HyperlinkInstructions) {
  struct Case {
    const char16_t* Rtf;
    std::string Expected;
  };
  const Case cases[] = {
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"page.html\"}{\\fldrslt link}}}",
       P("", "<a href=\"page.html\">link</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"doc.html\" \\\\l \"part2\"}{\\fldrslt x}}}",
       P("", "<a href=\"doc.html#part2\">x</a>")},
      // Inside an inner group of the instruction, met while the group is skipped.
      {u"{\\rtf1{\\field{\\*\\fldinst {HYPERLINK \"doc.html\" \\\\l \"part2\"}}{\\fldrslt y}}}",
       P("", "<a href=\"doc.html\">y</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst {\\rtlch HYPERLINK \"http://a.example/\"}{\\*\\datafield 00}}{\\fldrslt z}}}",
       P("", "<a href=\"http://a.example/\">z</a>")},
      // Groups inside the instruction are left out of the target.
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://b.example/\"{\\*\\datafield 0102}}{\\fldrslt w}}}",
       P("", "<a href=\"https://b.example/\">w</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"mailto:x@y.example\" }{\\fldrslt {\\ul mail}}}}",
       P("", "<a href=\"mailto:x@y.example\"><span style=\"text-decoration:underline;\">mail</span></a>")},
  };
  // The RTF is printed on failure because one source line serves the whole table.
  for (const Case& c : cases) EXPECT_EQ(Paras(c.Rtf), c.Expected) << Utf16ToUtf8(c.Rtf);
}

TEST(RTFFields, TargetsAreEscapedAndEmptyOnesOpenNothing) {
  // An empty target leaves the result plain text.
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt text}} after}"), P("", "text after"));
  // Here the target is missing altogether, without quotes, and inside an inner group; the result
  // text still comes through.
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst {HYPERLINK }}{\\fldrslt t}}}"), P("", "t"));
  // A quote or markup in a target stays inside the attribute; a script address is kept for the cleaner to judge.
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK x\\\\\"><b>&}{\\fldrslt t}}}"),
            P("", "<a href=\"x\\>&lt;b>&amp;\">t</a>"));
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt t}}}"),
            P("", "<a href=\"javascript:alert(1)\">t</a>"));
}

// The number goes out as a numeric character reference in the font named after \f. The size after
// \s leaves no trace, and the field's result text still follows the symbol.
TEST(RTFFields, SymbolInstructionWritesItsCharacter) {
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt r}}}"),
            P("", "<span style=\"font-family: Symbol\">&#183;</span>r"));
  // Only a number makes a reference.
  EXPECT_EQ(Paras(u"{\\rtf1{\\field{\\*\\fldinst SYMBOL <b> x}{\\fldrslt r}}}"), P("", "r"));
}

// A 2 x 1 PNG-like byte string as hexadecimal.
const std::u16string kHex = u"89504e470d0a1a0a0000000d";

TEST(RTFPictures, SizesAndScaling) {
  // Goal sizes are in twips, 15 to a pixel: 1500 / 15 = 100 and 750 / 15 = 50. \picw and \pich
  // carry the same numbers here.
  const std::u16string pict = u"{\\rtf1{\\pict\\pngblip\\picw100\\pich50\\picwgoal1500\\pichgoal750 " + kHex + u"}}";
  // The same twelve bytes as kHex, written out by hand, so a change to one needs a change to the
  // other.
  const std::string b64 = Utf16ToUtf8(BytesToBase64(TBytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}));
  // The comparison is exact: the type is image/bitmap even for \pngblip, and two spaces stand
  // before width.
  EXPECT_EQ(Paras(pict), P("", "<img src=\"data:image/bitmap;base64," + b64 + "\"  width=\"100\" height=\"50\"/>"));
  const std::u16string scaled =
      u"{\\rtf1{\\pict\\pngblip\\picscalex50\\picw100\\pich50\\picwgoal1500\\pichgoal750 " + kHex + u"}}";
  // \picscalex acts on the width alone: 100 * 50 / 100 = 50, while the height keeps its 50.
  EXPECT_NE(Paras(scaled).find("width=\"50\" height=\"50\""), std::string::npos);
  EXPECT_EQ(Paras(u"{\\rtf1{\\pict\\pngblip\\picw100 }}"), "") << "no bytes, no picture";
}

// The data of \dibitmap lacks the 14-byte file header of a BMP file, so the parser puts one in
// front: 5 bytes become 19, and the first data byte moves to index 14.
TEST(RTFPictures, ADeviceIndependentBitmapBecomesABmpFile) {
  TRTFParser parser(u"{\\rtf1{\\pict\\dibitmap0 0102030405}}");
  parser.EmbedImages = false;
  parser.Parse();
  ASSERT_EQ(parser.Pictures.size(), 1u);
  const TRTFBytes& b = parser.Pictures[0];
  ASSERT_EQ(b.size(), 5u + 14u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // Low byte of the little-endian file size, 5 + 14.
  EXPECT_EQ(b[2], 19);
  EXPECT_EQ(b[14], 1);
  // A real header: the pixels start after the 40-byte header and the palette of a 1-bit picture.
  std::u16string dib = u"28000000" u"01000000" u"01000000" u"0100" u"0100" u"00000000" u"04000000" u"00000000"
                       u"00000000" u"00000000" u"00000000" u"000000ff" u"ffffffff" u"80000000";
  TRTFParser real(u"{\\rtf1{\\pict\\dibitmap0\\wbmwidthbytes4 " + dib + u"}}");
  real.EmbedImages = false;
  real.Parse();
  ASSERT_EQ(real.Pictures.size(), 1u);
  // The header gives 0 as its colour count, so the palette size follows from the bit depth: two
  // entries of four bytes, which puts the pixels at 62.
  EXPECT_EQ(real.Pictures[0][10], 14 + 40 + 8);
}

TEST(RTFPictures, PicturesBehindTheTextGoToTheBottom) {
  const std::u16string doc =
      u"{\\rtf1 before{\\shp{\\*\\shpinst\\shpleft1500\\shptop3000\\shpright4500\\shpbottom4500"
      u"{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
      kHex + u"}}}}}after\\par more\\par}";
  const std::string body = Body(doc);
  // 26 characters of div, 30 of paragraph tag and 8 of text: the words around the shape join with
  // nothing between them.
  EXPECT_EQ(body.substr(0, 64), "<div class=\"part docbody\"><p class=\"MsoNormal\" style=\"\">beforeaf");
  const size_t img = body.find("<img");
  // Has to stop the test here, since npos is greater than any position and would pass the next
  // check.
  ASSERT_NE(img, std::string::npos);
  EXPECT_GT(img, body.find("more</p>"));
  // The size comes from the shape's edges: (4500 - 1500) / 15 = 200 and (4500 - 3000) / 15 = 100.
  // The closing div in the searched text shows that the picture is last in the body.
  EXPECT_NE(body.find("width=\"200\" height=\"100\" style=\"position: absolute; left: 0px; top: 150px;\"/></div>"),
            std::string::npos)
      << body;
}

TEST(RTFPictures, OptionsLoadImagesAndEmbedImages) {
  const std::u16string two = u"{\\rtf1{\\pict\\pngblip " + kHex + u"}{\\pict\\jpegblip ffd8}}";
  TRTFParser none(two);
  none.LoadImages = false;
  none.Parse();
  // With loading off, not even an empty paragraph is left.
  EXPECT_EQ(Utf16ToUtf8(none.OutStream->AsString()), "<div class=\"part docbody\"></div>");
  TRTFParser linked(two);
  linked.EmbedImages = false;
  // The quote shows that the prefix is escaped for the attribute; the picture's index in Pictures
  // is added after it.
  linked.ImageURL = u"pic:\"";
  linked.Parse();
  ASSERT_EQ(linked.Pictures.size(), 2u);
  EXPECT_EQ(linked.Pictures[1], (TRTFBytes{0xff, 0xd8}));
  EXPECT_EQ(Utf16ToUtf8(linked.OutStream->AsString()),
            "<div class=\"part docbody\">" + P("", "<img src=\"pic:&quot;0\"/><img src=\"pic:&quot;1\"/>") + "</div>");
  // The picture handler may replace the bytes.
  TRTFParser prepared(two);
  prepared.EmbedImages = false;
  // Bytes and extension arrive by reference, and the new content may differ in length: two bytes
  // become three.
  prepared.OnPrepareImage = [](TObject*, TRTFBytes& Bytes, String& Ext, Integer, Integer, Integer) {
    if (Ext == u".jpg") Bytes = {1, 2, 3};
  };
  prepared.Parse();
  EXPECT_EQ(prepared.Pictures[1], (TRTFBytes{1, 2, 3}));
}

TEST(RTFPictures, BinaryDataIsClampedToTheText) {
  TRTFParser parser(SystemCodePageToString(std::string("{\\rtf1{\\pict\\pngblip\\bin4 \x80\x01\x02\x03}"
                                                       "{\\pict\\bin99 ab}{\\pict\\bin-5 }}")));
  parser.EmbedImages = false;
  parser.Parse();
  // \bin99 asks for more than is left, so it takes everything up to the end, closing braces
  // included. The \bin-5 group is thereby data and makes no third picture.
  ASSERT_EQ(parser.Pictures.size(), 2u);
  EXPECT_EQ(parser.Pictures[0], (TRTFBytes{0x80, 1, 2, 3})) << "bytes come back through the system code page";
  EXPECT_EQ(parser.Pictures[1], (TRTFBytes{'a', 'b', '}', '{', '\\', 'p', 'i', 'c', 't', '\\', 'b', 'i', 'n', '-',
                                           '5', ' ', '}', '}'}));
}

TEST(RTFPictures, HexDataStopsAtTheFirstPairThatIsNotHexadecimal) {
  TRTFParser parser(u"{\\rtf1{\\pict 0a0bzz0c}}");
  parser.EmbedImages = false;
  parser.Parse();
  ASSERT_EQ(parser.Pictures.size(), 1u);
  // Eight characters give room for four bytes. Conversion ends at zz, so the last two stay zero
  // and 0c is not read.
  EXPECT_EQ(parser.Pictures[0], (TRTFBytes{10, 11, 0, 0}));
}

TEST(RTFPictures, BackgroundFillColour) {
  // Red is in the low byte of the value, so 255 is #ff0000. The 28 characters compared end one
  // digit before the colour does.
  EXPECT_EQ(Style(u"{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}x}").substr(38, 28),
            ".docbody {background: #ff000");
  // A fill colour that is no integer gives no background and ends nothing.
  EXPECT_EQ(Style(u"{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv red}}}}}x}").substr(38, 12),
            "p.MsoNormal,");
  EXPECT_EQ(Paras(u"{\\rtf1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 1e9}}}}}x}"), P("", "x"));
}

// The text ends with the picture's group still open: its two bytes are dropped, and the paragraph
// before it is kept and closed.
TEST(RTFPictures, AShapeCutOffGivesNothing) {
  EXPECT_EQ(Paras(u"{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict 0102"), P("", "a"));
}

}  // namespace
}  // namespace ht

// Pictures and HTML inside drawings: image addresses through the document's image rules (decoded, asked once, no
// local file from the document of an SVG picture), picture sizes, and foreignObject content in user space.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "canvas/images.h"
#include "document/html_global.h"
#include "document/image_test_helpers.h"
#include "elements/svg/svg_image.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TPaintedDocument;
using image_test::Png;

TEST(SvgImage, AddressesGoThroughTheDocument) {
  TPaintedDocument d(
      u"<svg width=300 height=300><image id=a xlink:href='pic%20one.png' />"
      u"<image id=b xlink:href='data:image/png;base64,AB%20C' /><image id=c src='x%20y.png' /></svg>");
  std::vector<String> asked;
  d.Doc->OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Url);
    return THtBytes();
  };
  // A data: address is kept as it is (its percent signs belong to the data).
  EXPECT_EQ(static_cast<TSVGImageElement*>(d.Get(u"b"))->Url, u"data:image/png;base64,AB%20C");
  d.Paint();
  // Percent-decoded from xlink:href, src as it is.
  EXPECT_EQ(d.Get(u"b")->ClassType(), TSVGImageElement::ClassRef());
  EXPECT_NE(std::find(asked.begin(), asked.end(), u"pic one.png"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), u"x%20y.png"), asked.end());
  // A failed address is cleared and never asked for again.
  EXPECT_TRUE(static_cast<TSVGImageElement*>(d.Get(u"a"))->Url.empty());
  const size_t once = asked.size();
  d.Doc->CalcSize(800, 600);
  d.Paint();
  d.Paint();
  EXPECT_EQ(asked.size(), once);
}

TEST(SvgImage, SizesFollowThePictureAndTheCss) {
  struct TCase {
    const char16_t* Attributes;
    const char* Draw;
  };
  const TCase cases[] = {
      {u"", "0,0,100,50"},
      {u"width=200", "0,0,200,100"},
      {u"height=20", "0,0,40,20"},
      {u"width=30 height=30 x=5 y=6", "5,6,35,36"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Attributes));
    TPaintedDocument d(u"<svg width=300 height=300><image xlink:href='p.png' " + String(c.Attributes) +
                       u" /></svg>");
    d.Doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Png(100, 50); };
    const std::vector<std::string> draws = Calls(d.Paint(), "DrawImage");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find(c.Draw), std::string::npos) << draws[0];
  }
}

// The document of an SVG picture reads no local file (NoLocalFiles), even one of a folder its host may read.
TEST(SvgImage, TheDocumentOfAnSvgPictureReadsNoLocalFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ht_svg_image_probe";
  std::filesystem::create_directories(folder);
  const THtBytes png = Png(6, 6);
  std::ofstream(folder / "local.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const String local = Utf8ToUtf16((folder / "local.png").string());
  GetHtGlobal()->SetAllowedFolders({Utf8ToUtf16(folder.string())});
  Integer drawn[2] = {0, 0};
  String url[2];
  for (const Boolean picture : {false, true}) {
    TPaintedDocument d(u"<svg width=20 height=20><image id=i width=6 height=6 xlink:href='" + local +
                       u"' /></svg>");
    d.Doc->NoLocalFiles = picture;
    drawn[picture] = static_cast<Integer>(Calls(d.Paint(), "DrawImage").size());
    url[picture] = static_cast<TSVGImageElement*>(d.Get(u"i"))->Url;
  }
  GetHtGlobal()->SetAllowedFolders({});
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  // A document of its own may show the file; the picture's document asks once, gets nothing and stops asking.
  EXPECT_EQ(drawn[0], 1);
  EXPECT_EQ(drawn[1], 0);
  EXPECT_EQ(url[0], local);
  EXPECT_TRUE(url[1].empty());
}

TEST(SvgForeignObject, HtmlIsLaidOutAndPaintedInUserSpace) {
  testing::TSvgDocument d(
      u"<svg width=200 height=200 viewBox='0 0 100 100'><foreignObject id=fo x=10 y=20 width=80 height=50>"
      u"<div id=inner style='width: 30px; height: 10px; background: red'></div></foreignObject></svg>");
  EXPECT_EQ(d.Get(u"fo")->ClassType(), TSVGForeignObject::ClassRef());
  // The div's background at (10, 20) of user space, under the svg element's scale of 2.
  std::vector<std::string> fills;
  for (const std::string& l : d.First)
    if (l.find("#ffff0000") != std::string::npos) fills.push_back(l);
  ASSERT_EQ(fills.size(), 1u) << ::testing::PrintToString(d.First);
  EXPECT_NE(fills[0].find("10 20 30 10"), std::string::npos) << fills[0];
  EXPECT_NE(std::find(d.First.begin(), d.First.end(), "MatrixTransform matrix(2,0,0,2,0,0) 1"), d.First.end())
      << ::testing::PrintToString(d.First);
}

}  // namespace
}  // namespace ht

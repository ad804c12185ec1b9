// The equation editor's toolbar without a display: every button's face and every gallery's HTML against the golden
// file, the buttons' ids and gallery widths, and every character reference in them known to the HTML reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "edit_tools/math_items.h"
#include "markup/html_tree_builder.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

std::string Utf8(const String& S) { return Utf16ToUtf8(S); }

// Every face and gallery in toolbar order, then the equation button's: "== ID WIDTH", the face, "== ID gallery",
// the gallery, one line each.
std::string AllFacesAndGalleries() {
  THtEditContextPanel panel(nullptr, nullptr);
  std::vector<CHtEditContextItem> classes = MathToolbarItems();
  classes.push_back(THtEditContextEquation::ClassRef());
  std::string out;
  for (CHtEditContextItem c : classes) {
    std::unique_ptr<THtEditContextItem> item = c->Create(&panel);
    const String face = item->Render();
    out += "== " + Utf8(item->Id) + " " + std::to_string(item->FDefaultSubmenuWidth) + "\n" + Utf8(face) + "\n";
    CHtEditContextItem gallery = THtEditContextEquationList::ClassRef();
    if (auto* m = dynamic_cast<THtMathContextItem*>(item.get())) gallery = m->FSubmenuClass;
    EXPECT_NE(gallery, nullptr);
    if (!gallery) continue;
    out += "== " + Utf8(item->Id) + " gallery\n" + Utf8(gallery->Create(&panel)->Render()) + "\n";
  }
  return out;
}

TEST(MathItems, FacesAndGalleriesMatchTheGoldenFile) {
  const std::string path = std::string(TAMBERLOOK_TEST_DATA) + "/math_toolbar/faces_and_galleries.txt";
  // TAMBERLOOK_UPDATE_GOLDEN=1 writes the file anew (to be read over before it is committed).
  if (const char* update = std::getenv("TAMBERLOOK_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << AllFacesAndGalleries();
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  const std::string actual = AllFacesAndGalleries();
  EXPECT_EQ(actual, golden.str());
}

TEST(MathItems, KeptQuirksStayInTheirHTML) {
  const std::string all = AllFacesAndGalleries();
  // The fraction face's missing end tag and the two references without their semicolon.
  EXPECT_NE(all.find("<mfrac><mi>x</mi><mi>y</mi></math>"), std::string::npos);
  EXPECT_NE(all.find(">&#177</div>"), std::string::npos);
  EXPECT_NE(all.find(">&#8729</div>"), std::string::npos);
}

TEST(MathItems, EveryCharacterReferenceIsKnownToTheReader) {
  // Each gallery's text as the HTML reader decodes it: no reference is left as text.
  THtEditContextPanel panel(nullptr, nullptr);
  std::vector<CHtEditContextItem> classes = MathToolbarItems();
  classes.push_back(THtEditContextEquation::ClassRef());
  for (CHtEditContextItem c : classes) {
    std::unique_ptr<THtEditContextItem> item = c->Create(&panel);
    String html = item->Render();
    if (auto* m = dynamic_cast<THtMathContextItem*>(item.get())) html += m->FSubmenuClass->Create(&panel)->Render();
    std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(String());
    root->Parse(html);
    const std::string text = Utf8(root->GetInnerText());
    EXPECT_EQ(text.find('&'), std::string::npos) << Utf8(item->Id) << ": " << text;
  }
  // The two without a semicolon decode as the reader's legacy rule has it.
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(String());
  root->Parse(u"<div>&#177</div><div>&#8729</div>");
  EXPECT_EQ(Utf8(root->GetInnerText()).find("\u00b1"), 0u);
  EXPECT_NE(Utf8(root->GetInnerText()).find("\u2219"), std::string::npos);
}

}  // namespace

}  // namespace ht

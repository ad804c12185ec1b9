// The HTML of a selection: each element writes only what the selection covers, keeping the tags that give the
// selected text its structure.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/fast_string.h"
#include "css/css_style_pass.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::ById;

std::string ReadData(const char* Name) {
  std::ifstream in(std::string(TAMBERLOOK_TEST_DATA) + "/layout/" + Name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The three-paragraph fixture, styled by the user-agent sheet, with its line break as a line-break text node and
// a line block for every text node (what the style pass and the box step would give it).
class SelectionHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string html = ReadData("selection_three_paragraphs.html");
    ASSERT_FALSE(html.empty());
    doc = testing::NewDocument(Utf8ToUtf16(html));
    for (TElement* e : testing::InOrder(doc.get()))
      if (e->Tag() == u"br") {
        TElement* parent = e->Parent();
        auto lb = testing::NewText(doc.get(), u"");
        lb->Flags.Include(efLineBreak);
        parent->InsertBefore(e, lb.release());
        parent->DeleteChild(e);
        break;
      }
    TStylePass pass(doc->Styles.get());
    pass.StyleTree(doc.get());
    testing::MarkVisible(doc.get());
    for (TElement* e : testing::InOrder(doc.get()))
      if (e->IsTextNode()) {
        THtLineBlock* b = e->LineBlocks->CreateBlock(e);
        b->Start = 1;
        b->Count = static_cast<Integer>(e->Content().size());
        b->Flags.Include(trfText);
        if (TTextElement* t = AsTextElement(e)) t->Empty = false;  // as the box step leaves a text with a block
      }
    doc->RecalcIndexes();
  }
  TElement* TextOf(const String& Id, Integer Child = 0) { return AsElement(ById(doc.get(), Id)->GetNode(Child)); }
  void Select(TElement* Start, Integer StartPos, TElement* End, Integer EndPos) {
    doc->Selection->SetStartElement(Start);
    doc->Selection->StartPos = StartPos;
    doc->Selection->SetEndElement(End);
    doc->Selection->EndPos = EndPos;
  }
  std::unique_ptr<THtDocument> doc;
};

TEST_F(SelectionHtml, AcrossThreeParagraphsGivesTheCommittedHtml) {
  TElement* alpha = TextOf(u"p1");
  TElement* p2 = ById(doc.get(), u"p2");
  TElement* epsilon = AsElement(p2->GetNode(p2->Count() - 1));
  ASSERT_EQ(epsilon->Content(), u"epsilon");
  Select(alpha, 7, epsilon, 4);
  EXPECT_EQ(Utf16ToUtf8(doc->GetSelectedHTML()), ReadData("selection_three_paragraphs.expected.html"));
  // Dragged backwards, the same selection gives the same HTML.
  Select(epsilon, 4, alpha, 7);
  EXPECT_TRUE(doc->Selection->Inverted());
  EXPECT_EQ(Utf16ToUtf8(doc->GetSelectedHTML()), ReadData("selection_three_paragraphs.expected.html"));
  // Outside the selected-HTML production every element writes itself whole.
  TFastString fs;
  ById(doc.get(), u"p1")->FastInnerHTML(fs);
  EXPECT_EQ(fs.ToString(), u"<p id=\"p1\">Alpha beta</p>");
  EXPECT_FALSE(doc->FSelectionOnly);
}

TEST_F(SelectionHtml, AParagraphWhoseTextStartsAtTheSelectionEndWritesNothing) {
  TElement* alpha = TextOf(u"p1");
  TElement* zeta = TextOf(u"p3");
  Select(alpha, 1, zeta, 1);
  const String html = doc->GetSelectedHTML();
  EXPECT_EQ(html.find(u"p3"), String::npos);
  EXPECT_EQ(html.find(u"Zeta"), String::npos);
  EXPECT_NE(html.find(u"Alpha beta"), String::npos);
}

TEST_F(SelectionHtml, TextIsEscapedAndALineBreakWritesBr) {
  TElement* zeta = TextOf(u"p3");
  Select(zeta, 1, zeta, 9);
  EXPECT_EQ(doc->GetSelectedHTML(), u"Zeta &amp; c");
  TElement* p2 = ById(doc.get(), u"p2");
  TElement* lineBreak = AsElement(p2->GetNode(2));
  ASSERT_TRUE(lineBreak->Flags.Contains(efLineBreak));
  TElement* epsilon = AsElement(p2->GetNode(3));
  Select(AsElement(ById(doc.get(), u"p2")->GetNode(1)->GetNode(0)), 3, epsilon, 2);
  EXPECT_EQ(doc->GetSelectedHTML(), u"<b>lta</b><br/>e");
  doc->Selection->Clear();
  EXPECT_EQ(doc->GetSelectedHTML(), u"");
}

// Hostile text and attribute values survive a whole selection written out and read back: nothing breaks out of
// an attribute or a text into markup, and the reader sees the same elements, attributes and text.
TEST(SelectionHtmlHostile, AWholeSelectionReadsBackAsTheSameTree) {
  const char16_t* kHtml =
      u"<div id=d><p id=p title='&quot;&gt;<x onclick=1>' data-a=\"'&lt;/p&gt;\">a&lt;/p&gt;&lt;script&gt;"
      u"<b class=\"]]&gt;--&gt;\">&lt;!--c--&gt;</b>x&amp;amp;<i>&lt;![CDATA[y]]&gt;</i></p>"
      u"<p id=q>&lt;/textarea&gt;<u title='&#0;'>\u00a0z</u></p></div>";
  auto doc = testing::NewDocument(kHtml);
  TStylePass pass(doc->Styles.get());
  pass.StyleTree(doc.get());
  testing::MarkVisible(doc.get());
  TElement* first = nullptr;
  TElement* last = nullptr;
  for (TElement* e : testing::InOrder(doc.get()))
    if (e->IsTextNode()) {
      THtLineBlock* b = e->LineBlocks->CreateBlock(e);
      b->Start = 1;
      b->Count = static_cast<Integer>(e->Content().size());
      b->Flags.Include(trfText);
      if (!first) first = e;
      last = e;
    }
  doc->RecalcIndexes();
  ASSERT_TRUE(first && last);
  doc->Selection->SetStartElement(first);
  doc->Selection->StartPos = 1;
  doc->Selection->SetEndElement(last);
  doc->Selection->EndPos = static_cast<Integer>(last->Content().size()) + 1;
  const String written = doc->GetSelectedHTML();
  auto back = testing::NewDocument(written);
  // Every element read back, in order, with its attributes and its text.
  const auto describe = [](TElement* Root, TElement* From) {
    std::string out;
    for (TElement* e : testing::InOrder(From)) {
      if (!e->HasAsParent(Root) && e != Root) break;
      if (e->IsTextNode()) {
        out += "text[" + Utf16ToUtf8(e->Content()) + "]";
        continue;
      }
      out += "<" + Utf16ToUtf8(e->Tag());
      for (const char16_t* a : {u"id", u"title", u"data-a", u"class"})
        if (!e->GetAttribute(a).empty()) out += " " + Utf16ToUtf8(a) + "=" + Utf16ToUtf8(e->GetAttribute(a));
      out += ">";
    }
    return out;
  };
  TElement* p = ById(doc.get(), u"p");
  TElement* pBack = ById(back.get(), u"p");
  ASSERT_NE(pBack, nullptr) << Utf16ToUtf8(written);
  EXPECT_EQ(describe(pBack, pBack), describe(p, p)) << Utf16ToUtf8(written);
  TElement* q = ById(doc.get(), u"q");
  TElement* qBack = ById(back.get(), u"q");
  ASSERT_NE(qBack, nullptr) << Utf16ToUtf8(written);
  EXPECT_EQ(describe(qBack, qBack), describe(q, q)) << Utf16ToUtf8(written);
}

}  // namespace
}  // namespace ht

// Bidirectional embeddings, overrides and isolation on a line (unicode-bidi on inline elements and on the block,
// bdo, bdi and the dir attribute): the visual order of the words, their placement side by side, the strings
// painted, and caret positions inside an overridden word.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "paint_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TPaintedDocument;

const char16_t* const kBase = u"body { margin: 0 } p { margin: 0 }";

// Hebrew letters alef, bet, ... stand for A, B, ... in the expectations.
char Shown(Char c) { return c >= 0x05D0 && c <= 0x05EA ? static_cast<char>('A' + (c - 0x05D0)) : static_cast<char>(c); }

struct TPlaced {
  Single Left, Right;
  std::string Glyphs;  // the characters as they stand on the screen, left to right
};

// The visible words of #p's lines, left to right: a block drawn right to left shows its characters reversed (as the
// canvas shapes Hebrew, or as an override frames them).
std::vector<TPlaced> Placed(TPaintedDocument& D) {
  std::vector<TPlaced> out;
  TElement* p = D.Get(u"p");
  if (!p || !p->SelfFlow) return out;
  for (THtLineBlock* b = p->SelfFlow->FirstBlock; b; b = b->NextBlock()) {
    TTextElement* t = AsTextElement(b->E);
    if (!t || !b->IsText() || b->Flags.Contains(trfHidden) || b->Flags.Contains(trfBlank)) continue;
    std::string g;
    for (Integer i = 0; i < b->Count; ++i) g += Shown(t->Text[static_cast<size_t>(b->Start + i - 1)]);
    if (b->Bidi == bdRTL) std::reverse(g.begin(), g.end());
    out.push_back({b->Left, b->Left + b->LogicalWidth, g});
  }
  std::sort(out.begin(), out.end(), [](const TPlaced& a, const TPlaced& b) { return a.Left < b.Left; });
  return out;
}

std::string VisualOrder(TPaintedDocument& D) {
  std::string s;
  for (const TPlaced& w : Placed(D)) s += (s.empty() ? "" : " ") + w.Glyphs;
  return s;
}

struct TOrderCase {
  const char* Name;
  const char16_t* Html;
  const char* Visual;
};

class VisualOrderTable : public ::testing::TestWithParam<TOrderCase> {};

TEST_P(VisualOrderTable, LaysWordsOutInTheOrderOfTheirLevels) {
  const TOrderCase& c = GetParam();
  TPaintedDocument d(c.Html, kBase);
  EXPECT_EQ(VisualOrder(d), c.Visual);
  // The words never overlap: reordering moves them, it does not stack them.
  const std::vector<TPlaced> w = Placed(d);
  for (size_t i = 1; i < w.size(); ++i) EXPECT_GE(w[i].Left, w[i - 1].Right - 0.01f) << w[i].Glyphs;
}

const TOrderCase kOrderCases[] = {
    {"plain left to right", u"<p id=p>ab cd</p>", "ab cd"},
    {"hebrew run in a left to right line", u"<p id=p>x <span>\u05D0\u05D1 \u05D2\u05D3</span></p>", "x DC BA"},
    {"bdo rtl reverses latin", u"<p id=p>ab <bdo dir=rtl>cd ef</bdo> gh</p>", "ab fe dc gh"},
    {"bdo ltr keeps hebrew in logical order", u"<p id=p>x <bdo dir=ltr>\u05D0\u05D1 \u05D2\u05D3</bdo></p>",
     "x AB CD"},
    {"override declared in css", u"<p id=p>ab <span style='unicode-bidi:bidi-override;direction:rtl'>cd</span></p>",
     "ab dc"},
    {"isolate-override reverses too",
     u"<p id=p>ab <span style='unicode-bidi:isolate-override;direction:rtl'>cd ef</span></p>", "ab fe dc"},
    {"direction alone does not reorder", u"<p id=p>ab <span style='direction:rtl'>cd \u05D0</span> gh</p>",
     "ab cd A gh"},
    {"rtl embedding keeps latin in order", u"<p id=p>ab <span style='unicode-bidi:embed;direction:rtl'>cd ef</span></p>",
     "ab cd ef"},
    {"rtl embedding puts latin after hebrew",
     u"<p id=p>ab <span style='unicode-bidi:embed;direction:rtl'>cd \u05D0\u05D1</span> gh</p>", "ab BA cd gh"},
    {"dir attribute isolates", u"<p id=p>ab <span dir=rtl>cd \u05D0</span> gh</p>", "ab A cd gh"},
    {"number after hebrew joins it", u"<p id=p>x <span>\u05D0\u05D1</span> 5 <bdi>y</bdi></p>", "x 5 BA y"},
    {"bdi keeps the number out of the name", u"<p id=p>x <bdi>\u05D0\u05D1</bdi> 5 y</p>", "x BA 5 y"},
    {"plaintext takes the first strong direction",
     u"<p id=p>ab <span style='unicode-bidi:plaintext'>\u05D0\u05D1 cd</span> ef</p>", "ab cd BA ef"},
    {"ltr isolate of the same text", u"<p id=p>ab <span style='unicode-bidi:isolate'>\u05D0\u05D1 cd</span> ef</p>",
     "ab BA cd ef"},
    {"nested overrides", u"<p id=p><bdo dir=rtl>ab <bdo dir=ltr>cd ef</bdo> gh</bdo></p>", "hg cd ef ba"},
    {"block override", u"<p id=p style='unicode-bidi:bidi-override;direction:rtl'>ab cd</p>", "dc ba"},
    {"block ltr override keeps hebrew in order",
     u"<p id=p style='unicode-bidi:bidi-override'>x \u05D0\u05D1 \u05D2</p>", "x AB C"},
    {"right to left block with an ltr isolate", u"<p id=p dir=rtl>\u05D0 <span dir=ltr>ab cd</span> \u05D1</p>",
     "B ab cd A"},
};

INSTANTIATE_TEST_SUITE_P(Bidi, VisualOrderTable, ::testing::ValuesIn(kOrderCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Sixty-five nested embeddings: the levels stop growing past the limit instead of overflowing, and the text is laid
// out.
TEST(BidiLevels, DeepEmbeddingsStayWithinTheLevelLimit) {
  String html = u"<p id=p>";
  for (int i = 0; i < 65; ++i) html += u"<bdo dir=rtl><bdo dir=ltr>";
  html += u"ab";
  for (int i = 0; i < 65; ++i) html += u"</bdo></bdo>";
  html += u" cd</p>";
  TPaintedDocument d(html, kBase);
  EXPECT_EQ(VisualOrder(d).size(), 5u);
}

// The painted strings follow the placement: an override is framed by its marks, and a word that reordering moved
// away from its neighbour in the text is not painted with it.
TEST(BidiLevels, PaintsEachVisualRunWhereItsWordsStand) {
  const char16_t* html = u"<p id=p>ab <bdo dir=rtl>cd</bdo> <span style='unicode-bidi:embed;direction:rtl'>ef "
                         u"\u05D0\u05D1</span></p>";
  struct TCase {
    THtCanvasFlags Flags;
    std::vector<std::string> Strings;  // each DrawString's text (block by block: the whole text node's)
  } cases[] = {
      {THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts},
       {"ab ", "\u202Ecd\u202C", "ef", " \u05D0\u05D1"}},
      {THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing},
       {"ab ", "\u202Ecd\u202C", "ef \u05D0\u05D1", "ef \u05D0\u05D1"}},
  };
  const THtCanvasFlags saved = THtTestCanvas::ClassRef()->GetFlags();
  for (const TCase& c : cases) {
    THtTestCanvas::ClassRef()->SetFlags(c.Flags);
    TPaintedDocument d(html, kBase);
    std::vector<std::string> texts;
    for (const std::string& l : Calls(d.Paint(), "DrawString")) texts.push_back(l.substr(12, l.find('"', 12) - 12));
    EXPECT_EQ(texts, c.Strings);
  }
  THtTestCanvas::ClassRef()->SetFlags(saved);
  // A canvas with text layouts gets the framed text in its text object.
  TPaintedDocument t(html, kBase, testing::TextLayoutCanvasClass());
  const std::vector<std::string> objects = Calls(t.Paint(), "CreateTextObject");
  EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [](const std::string& l) {
    return l.find("\"\u202Ecd\u202C\"") != std::string::npos;
  }));
}

// An inline element that opens no level keeps its box around its own text when the line is reordered: the number
// after a Hebrew name moves left of it, outside the name's box.
TEST(BidiLevels, AnInlineBoxWrapsItsOwnTextAfterReordering) {
  TPaintedDocument d(u"<p id=p>x <span id=s>\u05D0\u05D1</span> 5 y</p>", kBase);
  EXPECT_EQ(VisualOrder(d), "x 5 BA y");
  TTextElement* t = AsTextElement(d.Get(u"s")->GetNode(0));
  ASSERT_NE(t, nullptr);
  const THtLineBlock* name = t->LineBlocks->GetBlock(0);
  const TRectF r = d.Get(u"s")->Rects(0);
  EXPECT_FLOAT_EQ(r.Left, name->Left);
  EXPECT_FLOAT_EQ(r.Right, name->Left + name->LogicalWidth);
}

// In an overridden right-to-left word the first character stands at the right: the caret of a position counts from
// the block's right edge, and a click there finds it.
TEST(BidiLevels, CaretPositionsInAnOverriddenWordCountFromTheRight) {
  TPaintedDocument d(u"<p id=p>ab <bdo id=b dir=rtl>cdef</bdo></p>", kBase);
  TTextElement* t = AsTextElement(d.Get(u"b")->GetNode(0));
  ASSERT_NE(t, nullptr);
  THtLineBlock* b = t->LineBlocks->GetBlock(0);
  ASSERT_EQ(b->Bidi, bdRTL);
  const TRectF r = b->RealRect();
  EXPECT_FLOAT_EQ(t->CharPoint(1, false).X, r.Right);
  EXPECT_LT(t->CharPoint(2, false).X, r.Right);
  EXPECT_FLOAT_EQ(t->CharPoint(5, false).X, r.Left);
}

}  // namespace
}  // namespace ht

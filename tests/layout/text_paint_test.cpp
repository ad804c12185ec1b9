// Text painting: the runs of one line merged into one canvas call (which runs merge and which split), text objects
// with style ranges on canvases with text layouts, the selection, highlight and spelling backgrounds and marks of a
// block, and the touch markers.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "paint_test_helpers.h"
#include "canvas/canvas.h"

namespace ht {
namespace testing {
HT_DEFINE_CLASS(TTextLayoutCanvas)
}  // namespace testing

namespace {

using testing::Calls;
using testing::TextAt;
using testing::TPaintedDocument;

const char16_t* const kBase = u"body { margin: 0 } p { margin: 0 }";

// The test canvas class reports the given capabilities while the object lives.
class TFlagsScope {
 public:
  explicit TFlagsScope(THtCanvasFlags F) : FSaved(THtTestCanvas::ClassRef()->GetFlags()) {
    THtTestCanvas::ClassRef()->SetFlags(F);
  }
  ~TFlagsScope() { THtTestCanvas::ClassRef()->SetFlags(FSaved); }

 private:
  THtCanvasFlags FSaved;
};

const THtCanvasFlags kSimpleLayouts{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsSimpleLayouts};

// The quoted text of each line of one operation.
std::vector<std::string> Texts(const std::vector<std::string>& Lines, const std::string& Op) {
  std::vector<std::string> out;
  for (const std::string& l : Calls(Lines, Op)) {
    const size_t a = l.find('"');
    const size_t b = l.find('"', a + 1);
    out.push_back(a == std::string::npos || b == std::string::npos ? std::string() : l.substr(a + 1, b - a - 1));
  }
  return out;
}

// ---- Merging on a canvas with simple layouts ------------------------------------------------------------------------

struct TMergeCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Css;
  std::vector<std::string> Strings;  // the DrawString texts, in order
};

class MergeTable : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MergeTable, PaintsEachRunOfCompatibleTextWithOneCall) {
  const TMergeCase& c = GetParam();
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(c.Html, String(kBase) + c.Css);
  EXPECT_EQ(Texts(d.Paint(), "DrawString"), c.Strings);
}

const TMergeCase kMergeCases[] = {
    {"words and blanks of one text", u"<p>ab cd ef</p>", u"", {"ab cd ef"}},
    {"justified blanks stand alone", u"<p>ab cd ef</p>", u"p { text-align: justify }", {"ab", "cd", "ef"}},
    {"word spacing keeps blanks alone", u"<p style=\"word-spacing:4px\">ab cd</p>", u"", {"ab", "cd"}},
    {"an inline box boundary ends a string without text objects", u"<p>ab<span>cd</span></p>", u"", {"ab", "cd"}},
    {"a line feed in collapsed white space paints as a blank", u"<p>ab\ncd\r\nef</p>", u"", {"ab cd ef"}},
};

INSTANTIATE_TEST_SUITE_P(Merge, MergeTable, ::testing::ValuesIn(kMergeCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(MergedRuns, TwoTextNodesOfOneLineInOneFontGiveOneString) {
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(u"<p id=p>ab</p>", kBase);
  TElement* p = d.Get(u"p");
  p->Add(testing::NewText(d.Doc.get(), u"cd").release());
  d.Doc->Changed = true;
  d.Doc->CalcSize(800, 600);
  EXPECT_EQ(Texts(d.Paint(), "DrawString"), std::vector<std::string>{"abcd"});
}

TEST(MergedRuns, AHyphenAtTheLineEndIsAppendedAndControlCharactersBecomeBlanks) {
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(u"<p id=p>ab cd</p>", kBase);
  TElement* p = d.Get(u"p");
  auto* t = AsTextElement(p->GetNode(0));
  ASSERT_NE(t, nullptr);
  t->Text[2] = u'\t';  // within a merged run a tab is a blank
  THtLineBlock* last = t->LineBlocks->GetBlock(t->LineBlocks->Count() - 1);
  last->Flags.Include(trfHyphen);
  EXPECT_EQ(Texts(d.Paint(), "DrawString"), std::vector<std::string>{"ab cd-"});
}

// Underlined blanks are painted; justified ones stand alone, and the one where the line ends is not painted.
TEST(MergedRuns, ATrailingSpaceAtALineEndIsNotPainted) {
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(u"<p id=p style=\"text-align:justify;text-decoration:underline\">ab cd</p>", kBase);
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->LineBlocks->Count(), 3);
  EXPECT_EQ(Texts(d.Paint(), "DrawString"), (std::vector<std::string>{"ab", " ", "cd"}));
  t->LineBlocks->GetBlock(2)->Line = t->LineBlocks->GetBlock(1)->Line + 1;  // "cd" wraps
  EXPECT_EQ(Texts(d.Paint(), "DrawString"), (std::vector<std::string>{"ab", "cd"}));
}

// A right-to-left run starts with its rightmost word: the string spans from the leftmost word's left edge to the
// rightmost word's right edge, as its blocks do.
TEST(MergedRuns, ARightToLeftRunSpansAllItsWords) {
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(u"<p id=p dir=rtl>\u05D0\u05D1 \u05D2\u05D3 \u05D4\u05D5</p>", kBase);
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  Single left = 1e9f, right = -1e9f;
  for (Integer i = 0; i < t->LineBlocks->Count(); ++i) {
    const TRectF r = t->LineBlocks->GetBlock(i)->R();
    left = std::min(left, r.Left);
    right = std::max(right, r.Right);
  }
  const std::vector<std::string> lines = Calls(d.Paint(), "DrawString");
  ASSERT_EQ(lines.size(), 1u);
  // The rectangle follows the quoted string: "left,top,right,bottom".
  const std::string& l = lines[0];
  const size_t at = l.find('"', l.find('"') + 1) + 2;
  float rl = 0, rt = 0, rr = 0, rb = 0;
  ASSERT_EQ(std::sscanf(l.c_str() + at, "%f,%f,%f,%f", &rl, &rt, &rr, &rb), 4) << l;
  EXPECT_FLOAT_EQ(rl, left) << l;
  EXPECT_FLOAT_EQ(rr, right) << l;
  EXPECT_GT(right - left, 40) << "three words";
}

TEST(MergedRuns, ARunOutsideTheViewIsCulledBeforeAnyCall) {
  TFlagsScope flags(kSimpleLayouts);
  TPaintedDocument d(u"<p style=\"margin-top:900px\">far</p>", kBase);
  EXPECT_TRUE(Calls(d.Paint(), "DrawString").empty());
}

// ---- Splits on a canvas with text layouts ---------------------------------------------------------------------------

struct TLayoutCase {
  const char* Name;
  const char16_t* Html;
  std::vector<std::string> Objects;  // the CreateTextObject texts, in order
};

class TextObjectTable : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(TextObjectTable, SplitsWhereTheFontOrTheLineChanges) {
  const TLayoutCase& c = GetParam();
  TPaintedDocument d(c.Html, kBase, testing::TextLayoutCanvasClass());
  const auto lines = d.Paint();
  EXPECT_EQ(Texts(lines, "CreateTextObject"), c.Objects);
  // A blank run is made but not drawn.
  size_t drawn = 0;
  for (const std::string& o : c.Objects) drawn += o.find_first_not_of(' ') != std::string::npos;
  EXPECT_EQ(Calls(lines, "DrawTextObject").size(), drawn);
  EXPECT_TRUE(Calls(lines, "DrawString").empty());
}

const TLayoutCase kLayoutCases[] = {
    {"an inline box of the same font joins", u"<p>ab <span>cd</span> ef</p>", {"ab cd ef"}},
    {"a larger font size splits", u"<p>ab<span style=\"font-size:30px\">cd</span></p>", {"ab", "cd"}},
    {"another family splits", u"<p>ab<span style=\"font-family:Courier New\">cd</span></p>", {"ab", "cd"}},
    {"vertical alignment splits", u"<p>ab<span style=\"vertical-align:super\">cd</span></p>", {"ab", "cd"}},
    {"a tab splits", u"<p style=\"white-space:pre\">ab\tcd</p>", {"ab", " ", "cd"}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, TextObjectTable, ::testing::ValuesIn(kLayoutCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(MergedRuns, ABoldWordIsOneTextObjectWithAStyleRange) {
  TPaintedDocument d(u"<p>ab <b>cd</b> ef</p>", kBase, testing::TextLayoutCanvasClass());
  const auto lines = d.Paint();
  ASSERT_EQ(Texts(lines, "CreateTextObject"), std::vector<std::string>{"ab cd ef"});
  const auto styles = Calls(lines, "SetStyle");
  ASSERT_EQ(styles.size(), 1u);
  // Bold (bit 0) over the characters 4 and 5.
  EXPECT_TRUE(testing::StartsWith(styles[0], "SetStyle 1 4 2 ")) << styles[0];
  ASSERT_EQ(Calls(lines, "DrawTextObject").size(), 1u);
}

// ---- One block: selection, highlight, spelling ----------------------------------------------------------------------

struct TSelectionCase {
  const char* Name;
  Integer SelStart, SelEnd;
  Boolean RTL;
  const char* Fill;  // the FillRectangle line, "" for none
};

class SelectionTable : public ::testing::TestWithParam<TSelectionCase> {};

// "abcdef" at 16 pixels measures 8 pixels a character; the block is 48 wide, its line 19.2 high. The system
// highlight colour with alpha 0x40.
TEST_P(SelectionTable, FillsTheSelectedCharactersOfABlock) {
  const TSelectionCase& c = GetParam();
  TPaintedDocument d(u"<p id=p>abcdef</p>", String(kBase) + u" p { font-size: 16px }");
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  THtLineBlock* b = t->LineBlocks->GetBlock(0);
  b->Bidi = c.RTL ? bdRTL : bdLTR;
  t->TextFlags.Include(tfInSelection);
  t->SelStart = c.SelStart;
  t->SelEnd = c.SelEnd;
  t->ApplyFont(1, true);
  t->DrawSelection(b, d.Get(u"p")->SelfFlow.get(), TRectF{100, 10, 148, 30});
  const auto fills = Calls(d.Lines(), "FillRectangle");
  if (c.Fill[0] == 0) {
    EXPECT_TRUE(fills.empty());
  } else {
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], c.Fill);
  }
}

const TSelectionCase kSelectionCases[] = {
    {"inside one block", 2, 3, false, "FillRectangle brush(#400a246a) 108 10 16 19.2"},
    {"from the middle past the end", 3, 99, false, "FillRectangle brush(#400a246a) 116 10 32 19.2"},
    {"mirrored right to left", 2, 3, true, "FillRectangle brush(#400a246a) 124 10 16 19.2"},
    {"past the block", 7, 9, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Selection, SelectionTable, ::testing::ValuesIn(kSelectionCases), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(TextHighlight, AWordOverTwoBlocksIsFilledInBoth) {
  TPaintedDocument d(u"<p id=p>abcdef</p>", String(kBase) + u" p { font-size: 16px }");
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  t->ApplyFont(1, true);
  THtLineBlock* whole = t->LineBlocks->GetBlock(0);
  THtLineBlock* second = t->SplitBlockAtChar(whole, 3);  // "abc" and "def"
  ASSERT_NE(second, whole);
  d.Doc->SetHighlightText(u"CD");
  TFlow* flow = d.Get(u"p")->SelfFlow.get();
  t->DrawHighlight(whole, TRectF{0, 0, 24, 20}, flow);
  t->DrawHighlight(second, TRectF{24, 0, 48, 20}, flow);
  const auto fills = Calls(d.Lines(), "FillRectangle");
  ASSERT_EQ(fills.size(), 2u);
  // Each part clipped to its block, as high as the line.
  EXPECT_EQ(fills[0], "FillRectangle brush(#ffffef80) 16 0 10 19.2");
  EXPECT_EQ(fills[1], "FillRectangle brush(#ffffef80) 24 0 9 19.2");
}

TEST(TextSpelling, AMisspeltBlockGetsARedWavyLine) {
  TPaintedDocument d(u"<p id=p>abcdef</p>", kBase);
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  THtLineBlock* b = t->LineBlocks->GetBlock(0);
  t->DrawSpellMarks(b, TRectF{0, 0, 40, 10.3f}, 10.3f);
  EXPECT_TRUE(d.Lines().empty());
  b->Flags.Include(trfSpellIncorrect);
  t->DrawSpellMarks(b, TRectF{0, 0, 40, 10.3f}, 10.3f);
  ASSERT_FALSE(d.Lines().empty());
  // Whatever lines the wavy line is made of, they run along y = round(10.3) - 0.5 in opaque red.
  for (const std::string& l : d.Lines()) EXPECT_NE(l.find("#ffff0000"), std::string::npos) << l;
}

TEST(TextPaint, OpacityZeroMarksTheTextDrawnAndPaintsNothing) {
  TPaintedDocument d(u"<p id=p style=\"opacity:0\">gone</p>", kBase);
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  t->Draw(d.Get(u"p")->SelfFlow.get(), THtDrawInfo{});
  EXPECT_TRUE(t->Flags.Contains(efDrawn));
  EXPECT_TRUE(d.Lines().empty());
}

// The walk before a pass skips text elements once it knows the tree: painting makes their selection ranges, so a
// selection made or cleared between two frames is what the next frame shows, merged or block by block.
class FrameSelectionTable : public ::testing::TestWithParam<Boolean> {};

TEST_P(FrameSelectionTable, ASelectionMadeOrClearedBetweenFramesIsWhatTheNextFrameShows) {
  TFlagsScope flags(GetParam() ? kSimpleLayouts : THtCanvasFlags{hcfNeedBuffer});
  TPaintedDocument d(u"<p id=p>abcdef</p><p id=q>ghi</p>", String(kBase) + u" p { font-size: 16px }");
  auto frame = [&] {
    d.Doc->BeforePaint();
    return Calls(d.Paint(), "FillRectangle");
  };
  EXPECT_TRUE(frame().empty());
  TDocSelection& sel = *d.Doc->Selection;
  sel.SetStartElement(AsTextElement(d.Get(u"p")->GetNode(0)));
  sel.StartPos = 2;
  sel.SetEndElement(AsTextElement(d.Get(u"p")->GetNode(0)));
  sel.EndPos = 4;
  const auto fills = frame();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0], "FillRectangle brush(#400a246a) 8 0 16 19.2");  // "bc"
  sel.Clear();
  EXPECT_TRUE(frame().empty());
  // A selection over both paragraphs, then one over the second only.
  sel.SetStartElement(AsTextElement(d.Get(u"p")->GetNode(0)));
  sel.StartPos = 6;
  sel.SetEndElement(AsTextElement(d.Get(u"q")->GetNode(0)));
  sel.EndPos = 2;
  EXPECT_EQ(frame().size(), 2u);
  sel.SetStartElement(AsTextElement(d.Get(u"q")->GetNode(0)));
  sel.StartPos = 1;
  EXPECT_EQ(frame().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameSelectionTable, ::testing::Values(true, false),
                         [](const auto& I) { return I.param ? "Merged" : "BlockByBlock"; });

// ---- Touch markers ------------------------------------------------------------------------------------------------

struct TKnobCase {
  Single Scale;
  const char* Fill;
};

class TouchKnobTable : public ::testing::TestWithParam<TKnobCase> {};

// The square knob's fill takes the marker colour with its alpha masked by 0x50 (0xA0 & 0x50: transparent), then a
// frame.

TEST_P(TouchKnobTable, ShrinksAsTheScaleGrows) {
  TPaintedDocument d(u"<p id=p>ab</p>", kBase);
  auto* t = AsTextElement(d.Get(u"p")->GetNode(0));
  ASSERT_NE(t, nullptr);
  d.Doc->Surface->Scene.Scale = GetParam().Scale;
  t->DrawTouchMarker(TRectF{100, 50, 101, 70}, true, false, THtDrawInfo{});
  const auto fills = Calls(d.Lines(), "FillRectangle");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0], GetParam().Fill);
  ASSERT_EQ(Calls(d.Lines(), "DrawLine").size(), 1u);
  EXPECT_EQ(d.Doc->Selection->LeftPoint.X, 100 - t->SurfaceLeft() + t->RealLeft());
}

const TKnobCase kKnobCases[] = {
    {1, "FillRectangle brush(#009090fe) 92 70 16 16"},
    {4, "FillRectangle brush(#009090fe) 96 74 8 8"},
};

INSTANTIATE_TEST_SUITE_P(Knob, TouchKnobTable, ::testing::ValuesIn(kKnobCases));

// ---- Overline -------------------------------------------------------------------------------------------------------

struct TOverlineCase {
  const char* Name;
  const char16_t* Html;
  size_t Lines;  // the lines drawn over the text of #t
};

class OverlineTable : public ::testing::TestWithParam<std::tuple<TOverlineCase, bool>> {};

// An overline is a filled line along the top of the text, in the text's colour, from its left to its right edge;
// merged runs (a canvas with simple layouts) and block-by-block painting draw the same line.
TEST_P(OverlineTable, IsDrawnAlongTheTopOfTheText) {
  const auto& [c, merged] = GetParam();
  TFlagsScope flags(merged ? kSimpleLayouts : THtTestCanvas::ClassRef()->GetFlags());
  TPaintedDocument d(c.Html, String(kBase) + u" p { font-size: 16px; color: #102030 }");
  std::vector<std::string> lines;
  for (const std::string& l : Calls(d.Paint(), "FillRectangle"))
    if (l.find("#ff102030") != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), c.Lines) << c.Name;
  if (c.Lines == 0) return;
  auto* t = AsTextElement(d.Get(u"t")->GetNode(0));
  ASSERT_NE(t, nullptr);
  const TRectF r = Shifted(t->LineBlocks->GetBlock(0)->R(), t->RealLeft(), t->RealTop());
  std::istringstream in(lines[0].substr(lines[0].find(')') + 1));
  double x = 0, y = 0, w = 0, h = 0;
  in >> x >> y >> w >> h;
  EXPECT_NEAR(x, r.Left, 0.5) << lines[0];
  EXPECT_NEAR(y, r.Top, 0.5) << lines[0];
  EXPECT_GE(w, 8) << lines[0];
  EXPECT_GE(h, 1) << lines[0];
  EXPECT_LE(h, 2) << lines[0];
}

const TOverlineCase kOverlineCases[] = {
    {"Shorthand", u"<p>ab <span id=t style=\"text-decoration:overline\">cd</span></p>", 1},
    {"Longhand", u"<p id=t style=\"text-decoration-line:overline\">cd</p>", 1},
    {"InheritedByInlineChildren", u"<p style=\"text-decoration:overline\"><b id=t>cd</b></p>", 1},
    {"UnderlineIsNoOverline", u"<p id=t style=\"text-decoration:underline\">cd</p>", 0},
};
INSTANTIATE_TEST_SUITE_P(TextDecoration, OverlineTable,
                         ::testing::Combine(::testing::ValuesIn(kOverlineCases), ::testing::Bool()),
                         [](const auto& I) {
                           return std::string(std::get<0>(I.param).Name) + (std::get<1>(I.param) ? "Merged" : "");
                         });

}  // namespace
}  // namespace ht

// Whole documents laid out on the test canvas at 800 by 600: where the first line of a block starts (indent, list
// markers inside), where inline blocks stand on their line, and other results a browser shows the same way.
#include <gtest/gtest.h>

#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"

namespace ht {
namespace {

using testing::ById;

std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = testing::NewDocument(String(u"<style>body { margin: 0 }</style>") + Html);
  doc->CalcSize(800, 600);
  return doc;
}

// The left edge of the first text block of E's first text child, in its flow.
Single FirstTextLeft(TElement* E) {
  for (Integer i = 0; E && i < E->Count(); ++i)
    if (TTextElement* t = AsTextElement(E->GetNode(i)); t && t->LineBlocks && t->LineBlocks->Count() > 0)
      return t->LineBlocks->GetBlock(0)->Left;
  ADD_FAILURE() << "no text";
  return -1;
}

TEST(DocumentFlow, TextIndentMovesTheFirstLineOnly) {
  auto doc = LaidOut(u"<p id=plain>aaa</p><p id=p style='text-indent:20px;width:60px'>aaaa bbbb cccc dddd</p>");
  TElement* p = ById(doc.get(), u"p");
  EXPECT_EQ(FirstTextLeft(ById(doc.get(), u"plain")), 0);
  EXPECT_EQ(FirstTextLeft(p), 20);
  TTextElement* t = AsTextElement(p->GetNode(0));
  ASSERT_NE(t, nullptr);
  // A block of a later line starts at the left edge again.
  Boolean later = false;
  for (Integer i = 0; i < t->LineBlocks->Count(); ++i) {
    THtLineBlock* b = t->LineBlocks->GetBlock(i);
    if (b->Line > t->LineBlocks->GetBlock(0)->Line && b->Flags.Contains(trfText) && !b->Flags.Contains(trfSpace)) {
      EXPECT_EQ(b->Left, 0);
      later = true;
      break;
    }
  }
  EXPECT_TRUE(later);
}

TEST(DocumentFlow, AMarkerInsideTheListItemTakesRoomOnItsFirstLine) {
  auto doc = LaidOut(u"<ul style='margin:0'><li id=out>x</li><li id=in style='list-style-position:inside'>x</li>"
                     u"<li id=none style='list-style:none inside'>x</li></ul>");
  EXPECT_EQ(FirstTextLeft(ById(doc.get(), u"out")), 0);
  EXPECT_GT(FirstTextLeft(ById(doc.get(), u"in")), 0);
  EXPECT_EQ(FirstTextLeft(ById(doc.get(), u"none")), 0);
}

// ---- Inline blocks on their line ------------------------------------------------------------------------------------

TEST(DocumentFlow, AnInlineBlocksTopMarginKeepsItBelowTheLineTop) {
  auto doc = LaidOut(u"<div id=prev style='height:20px'></div><div id=l>x <span id=a "
                     u"style='display:inline-block;margin:4px 0;padding:2px'>badge</span> y</div>");
  const TRectF l = ById(doc.get(), u"l")->GetBoundingClientRect();
  const TRectF a = ById(doc.get(), u"a")->GetBoundingClientRect();
  EXPECT_GE(a.Top, l.Top + 4);
  EXPECT_LE(a.Bottom + 4, l.Bottom);
}

TEST(DocumentFlow, AnInlineBlockWithoutLinesStandsOnTheBaselineByItsBottomMarginEdge) {
  auto doc = LaidOut(u"<div>x <span id=plain style='display:inline-block;width:10px;height:10px'></span>"
                     u"<span id=framed style='display:inline-block;width:10px;height:10px;border:2px solid;"
                     u"margin-bottom:5px'></span></div>");
  const TRectF plain = ById(doc.get(), u"plain")->GetBoundingClientRect();
  const TRectF framed = ById(doc.get(), u"framed")->GetBoundingClientRect();
  EXPECT_EQ(framed.Bottom + 5, plain.Bottom);
}

TEST(DocumentFlow, AnInlineBlockHoldingBlocksStandsOnTheBaselineOfTheirLastLine) {
  // The text inside the nested block (and below a first block with its own margin) lines up with the text beside.
  auto doc = LaidOut(u"<div>x<span id=s style='display:inline-block'><div style='margin-bottom:6px'>one</div>"
                     u"<div style='padding-top:3px'><b id=in>two</b></div></span><b id=out>y</b></div>");
  const TRectF in = ById(doc.get(), u"in")->GetBoundingClientRect();
  const TRectF out = ById(doc.get(), u"out")->GetBoundingClientRect();
  EXPECT_NEAR(in.Bottom, out.Bottom, 0.5f);
}

TEST(DocumentFlow, TextTopAlignsAnInlineBlocksTopWithTheParentsTextTop) {
  auto doc = LaidOut(u"<div id=l><span id=t>text</span> <span id=tt style='display:inline-block;width:10px;"
                     u"height:40px;vertical-align:text-top'></span></div>");
  const TRectF l = ById(doc.get(), u"l")->GetBoundingClientRect();
  const TRectF t = ById(doc.get(), u"t")->GetBoundingClientRect();
  const TRectF tt = ById(doc.get(), u"tt")->GetBoundingClientRect();
  EXPECT_NEAR(tt.Top, t.Top, 1);
  EXPECT_GE(tt.Top, l.Top);
  EXPECT_LE(tt.Bottom, l.Bottom);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// ---- Breaking inside words ----------------------------------------------------------------------------------------

TEST(DocumentFlow, BreakAllSplitsALongWordOnEveryLineItReaches) {
  // A short word, then one run far longer than the box: every line is cut at the box's edge, not only the first.
  auto doc = LaidOut(u"<div id=d style='width:200px;word-break:break-all'>a " + String(300, u'x') + u"</div>");
  TElement* d = ById(doc.get(), u"d");
  ASSERT_NE(d->SelfFlow, nullptr);
  const TFlow& f = *d->SelfFlow;
  ASSERT_GT(f.LineCount(), 3);
  for (Integer i = 0; i < f.LineCount(); ++i) EXPECT_LE(f.Lines[i].Width, 200.5f) << "line " << i;
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// ---- Tabs in kept white space ---------------------------------------------------------------------------------------

// The left edge of the block that starts at character Start (1-based) of E's first text child.
Single BlockLeftAt(TElement* E, Integer Start) {
  TTextElement* t = AsTextElement(E->GetNode(0));
  for (Integer i = 0; t && i < t->LineBlocks->Count(); ++i)
    if (t->LineBlocks->GetBlock(i)->Start == Start) return t->LineBlocks->GetBlock(i)->Left;
  ADD_FAILURE() << "no block at " << Start;
  return -1;
}

TEST(DocumentFlow, ATabInKeptWhiteSpaceAdvancesToTheNextStopOfEightBlanks) {
  struct Case {
    const char16_t* Style;
    const char16_t* Text;
    Integer After;  // the character after the tabs (1-based)
    Single Stops;   // where it starts, in stops of eight blanks
  } cases[] = {
      {u"white-space:pre", u"a\tb", 3, 1},
      {u"white-space:pre", u"a\t\tb", 4, 2},            // each further tab one stop more
      {u"white-space:pre-wrap", u"abc\tb", 5, 1},
      {u"white-space:pre;font-family:monospace", u"abcdefgh\tb", 10, 2},  // a tab at a stop goes to the next
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(String(u"<div id=d style='") + c.Style + u"'>" + c.Text + u"</div>");
    TElement* d = ById(doc.get(), u"d");
    const TTextElement* t = AsTextElement(d->GetNode(0));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(BlockLeftAt(d, c.After), c.Stops * 8 * t->BlankAdvance(), 0.01f) << Utf16ToUtf8(String(c.Text));
  }
}

TEST(DocumentFlow, APreWithTabsIsAsWideAsItsTabStopsInAShrinkingBox) {
  auto doc = LaidOut(u"<div id=d style='float:left;white-space:pre'>a\tb</div>");
  TElement* d = ById(doc.get(), u"d");
  const Single blank = AsTextElement(d->GetNode(0))->BlankAdvance();
  EXPECT_GE(d->GetBoundingClientRect().Right, 8 * blank);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// ---- The strut: every line of inline content holds the block's own font and line height -------------------------

// Lays out Html inside a 16-pixel block and checks the element with id l: its height and, unless Baseline is
// negative, its first line's ascent.
void ExpectLineOfL(const char16_t* Html, Single Height, Single Baseline) {
  auto doc = LaidOut(String(u"<div style='font-size:16px'>") + Html + u"</div>");
  TElement* l = ById(doc.get(), u"l");
  ASSERT_NE(l, nullptr);
  const TRectF r = l->GetBoundingClientRect();
  EXPECT_NEAR(r.Bottom - r.Top, Height, 0.01f);
  if (Baseline < 0) return;
  ASSERT_NE(l->SelfFlow, nullptr);
  ASSERT_GT(l->SelfFlow->LineCount(), 0);
  EXPECT_NEAR(l->SelfFlow->Lines[0].Ascent, Baseline, 0.01f);
}

TEST(DocumentFlow, ALineIsAtLeastAsTallAsTheBlocksLineHeightWhateverItHolds) {
  // The test canvas's fonts: ascent 0.8, line spacing 1.2 of the size, the rest below the baseline. At 16 pixels
  // the block's line is 19.2 high, 12.8 above the baseline and 6.4 below it.
  struct Case {
    const char16_t* Name;
    const char16_t* Html;  // the element measured has id l
    Single Height;
    Single Baseline;  // the first line's ascent (-1: not checked)
  } cases[] = {
      {u"smaller span only", u"<div id=l><span style='font-size:10px'>x</span></div>", 19.2f, 12.8f},
      {u"small line", u"<div id=l><small>x y</small></div>", 19.2f, 12.8f},
      {u"font size=2 in a cell",
       u"<table cellspacing=0 cellpadding=0><tr><td id=l><font size=2>Hi team</font></td></tr></table>", 19.2f,
       12.8f},
      {u"larger span", u"<div id=l><span style='font-size:32px'>x</span></div>", 38.4f, 25.6f},
      {u"block text with a smaller span", u"<div id=l>x <small>y</small></div>", 19.2f, 12.8f},
      {u"larger and smaller spans", u"<div id=l><small>a</small> <span style='font-size:20px'>b</span></div>",
       24, 16},
      {u"smaller superscript", u"<div id=l><span style='font-size:10px;vertical-align:super'>2</span></div>",
       19.2f, 12.8f},
      // A smaller subscript sinks 3 pixels below the baseline (a quarter of its 12-pixel line): 7 below it.
      {u"smaller subscript", u"<div id=l><span style='font-size:10px;vertical-align:sub'>2</span></div>", 19.8f,
       12.8f},
      {u"smaller span aligned middle", u"<div id=l><span style='font-size:10px;vertical-align:middle'>x</span></div>",
       19.2f, -1},
      {u"empty line between two small lines", u"<div id=l><small>a<br><br>b</small></div>", 3 * 19.2f, 12.8f},
      // Under 30 pixels the smaller text's own half-leading is 9 pixels: its box reaches 13 below the baseline.
      {u"line-height of the block", u"<div id=l style='line-height:30px'><span style='font-size:10px'>x</span></div>",
       31.2f, 18.2f},
      {u"unitless line-height of the block", u"<div id=l style='line-height:2'><small>x</small></div>", 32, 19.2f},
      // A picture stands on the baseline: the strut's descent stays below it.
      {u"picture only", u"<div id=l><img width=20 height=30></div>", 36.4f, 30},
      {u"inline block only", u"<div id=l><span style='display:inline-block;width:10px;height:30px'></span></div>",
       36.4f, 30},
      {u"picture aligned top", u"<div id=l><img width=20 height=30 style='vertical-align:top'></div>", 30, -1},
      {u"empty inline with padding", u"<div id=l><span style='padding:0 4px'></span></div>", 19.2f, 12.8f},
      // A line with nothing in it is no line at all.
      {u"empty inline", u"<div id=l><span></span></div>", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(String(c.Name)));
    ExpectLineOfL(c.Html, c.Height, c.Baseline);
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(DocumentFlow, ADeclaredLineHeightIsTheHeightOfATextLineAlsoBelowTheFontsOwnSpacing) {
  // The test canvas's 16-pixel font spaces its lines 19.2 apart; a declared line-height takes the place of that
  // spacing, also when it is smaller (half of the difference comes off above and below the text).
  struct Case {
    const char16_t* Name;
    const char16_t* Html;
    Single Height;
    Single Baseline;
  } cases[] = {
      {u"unitless 1", u"<div id=l style='line-height:1'>x<br>y</div>", 32, 11.2f},
      {u"pixels", u"<div id=l style='line-height:10px'>x <b>y</b></div>", 10, 8.2f},
      {u"larger than the font", u"<div id=l style='line-height:24px'>x</div>", 24, 15.2f},
      {u"percentage", u"<div id=l style='line-height:50%'>x</div>", 8, 7.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(String(c.Name)));
    ExpectLineOfL(c.Html, c.Height, c.Baseline);
  }
}

TEST(DocumentFlow, FontInheritGivesAButtonItsParentsFamily) {
  // A button has a family of its own; "inherit" takes the one around it, so its text measures as the paragraph's.
  auto doc = LaidOut(u"<p style='font-family:Courier New'><button id=f style='font-family:inherit'>x</button>"
                     u"<button id=s style='font:inherit'>x</button><span id=p>x</span></p>");
  for (const char16_t* id : {u"f", u"s", u"p"})
    EXPECT_EQ(Utf16ToUtf8(ById(doc.get(), id)->Style()->FontFamily()), "Courier New") << Utf16ToUtf8(id);
}

TEST(DocumentFlow, AnInheritedLineHeightReachesInlineBoxesInsideBlocks) {
  // The paragraph's lines are as tall as the line-height an ancestor of the paragraph declares, whether its text
  // sits in inline boxes or not, with a doctype or without one.
  struct Case {
    const char16_t* html;
    Single height;
  };
  const Case cases[] = {
      {u"<div style='line-height:1'><p id=p style='margin:0'>x y z</p></div>", 16},
      {u"<div style='line-height:1'><p id=p style='margin:0'>x <span>y</span> z</p></div>", 16},
      {u"<div style='line-height:1'><p id=p style='margin:0'><b><i>x</i></b></p></div>", 16},
      {u"<div style='line-height:40px'><p id=p style='margin:0'>x <span>y</span></p></div>", 40},
      {u"<div style='font:16px/2 Arial'><p id=p style='margin:0'><span>x</span></p></div>", 32},
      {u"<p id=p style='margin:0;line-height:1'>x <span style='line-height:1'>y</span></p>", 16},
  };
  for (const THtQuirksMode mode : {qmQuirks, qmDocType})
    for (const Case& k : cases) {
      auto doc = testing::NewDocument();
      doc->SetQuirksModeSelector(mode);
      doc->SetInnerHTML(String(u"<style>body { margin: 0 }</style>") + k.html);
      doc->RecalcIndexes();
      doc->CalcSize(800, 600);
      const TRectF p = ById(doc.get(), u"p")->GetBoundingClientRect();
      EXPECT_FLOAT_EQ(p.Bottom - p.Top, k.height) << Utf16ToUtf8(k.html) << (mode == qmQuirks ? " (quirks)" : "");
    }
}

}  // namespace
}  // namespace ht

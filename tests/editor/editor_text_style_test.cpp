// The typing style as the caret reads it: the character format, the block's margin and border, lists and cells,
// the font size in other units, the comparison with an element and the copy between the two records.
#include <gtest/gtest.h>

#include "editor/core/editor_text_style.h"
#include "editor/editor_test_host.h"

namespace ht {
namespace {

// One record takes four runs in turn, so each Assign must also clear what the run before left
// behind: bold and the unordered list are true for "a" and have to be false again for "s".
TEST(EditorTextStyle, ReadsTheFormatAtTheCaret) {
  TTestEditorHost h(
      u"<ul><li><b><i><u id=a style='color:#ff0000;font-size:20px'>x</u></i></b></li></ul>"
      u"<p id=p style='margin-left:40px; border-top: 1px solid #00ff00'><s id=s>y</s><sub id=sub>z</sub></p>"
      u"<table><tr><td style='vertical-align:middle'><span id=c>c</span></td></tr></table>");
  THtEditorTextStyle& s = h.TextStyle;
  s.Assign(h.TextOf(u"a"));
  EXPECT_TRUE(s.fBold);
  EXPECT_TRUE(s.fItalic);
  EXPECT_TRUE(s.fUnderline);
  EXPECT_FALSE(s.fStrikeout);
  // The mask drops the top byte, so only the red, green and blue parts are compared.
  EXPECT_EQ(s.fColor & 0xFFFFFFu, 0xFF0000u);
  EXPECT_FLOAT_EQ(s.FontSizePixels(), 20);
  EXPECT_TRUE(s.fUnorderedList);
  EXPECT_FALSE(s.fOrderedList);
  EXPECT_EQ(s.fVAlign, vaTop);
  EXPECT_TRUE(s.fLeftMargin.empty());

  s.Assign(h.TextOf(u"s"));
  EXPECT_TRUE(s.fStrikeout);
  EXPECT_FALSE(s.fBold);
  EXPECT_FALSE(s.fUnorderedList);
  EXPECT_EQ(s.fLeftMargin, u"40px");
  EXPECT_EQ(s.fBorderColor & 0xFFFFFFu, 0x00FF00u);
  EXPECT_FALSE(s.fSubscript);

  s.Assign(h.TextOf(u"sub"));
  EXPECT_TRUE(s.fSubscript);
  EXPECT_FALSE(s.fSuperscript);

  s.Assign(h.TextOf(u"c"));
  EXPECT_EQ(s.fVAlign, vaMiddle);
  // Reading a format is no pending change of style, even after four reads.
  EXPECT_FALSE(s.fStyleChanged);
}

TEST(EditorTextStyle, SameComparesWithTheElementsComputedFormat) {
  TTestEditorHost h(u"<p id=a>plain <b id=b>bold</b> <span id=big style='font-size:30px'>big</span></p>");
  THtEditorTextStyle& s = h.TextStyle;
  s.Assign(h.TextOf(u"a"));
  EXPECT_TRUE(s.Same(h.TextOf(u"a")));
  EXPECT_FALSE(s.Same(h.TextOf(u"b")));
  EXPECT_FALSE(s.Same(h.TextOf(u"big")));
  // Bold is the one difference between the two runs, so setting that flag by hand makes "b" match:
  // Same goes by the record's present fields, not by the run last assigned.
  s.fBold = true;
  EXPECT_TRUE(s.Same(h.TextOf(u"b")));
}

TEST(EditorTextStyle, FontSizeInOtherUnits) {
  TTestEditorHost h(u"<p id=a style='font-size:16px'>x</p><div style='font-size:20px'><p id=b style='font-size:150%'>y</p></div>");
  THtEditorTextStyle& s = h.TextStyle;
  // No current element: nothing to read.
  try {
    (void)s.GetFontSizeValue(muPt);
    // The try block stands in for EXPECT_THROW because the message is compared too.
    FAIL() << "no exception";
  } catch (const EHtmlEditorException& e) {
    EXPECT_EQ(e.Message(), u"Editor selection is empty");
  }
  (void)h.CarettoElement(h.TextOf(u"a"), 1, false, false);
  // At 96 pixels to the inch, 16px is 16 * 72 / 96 = 12pt, and a pica of a sixth of an inch is
  // 16px, hence 1 below.
  EXPECT_FLOAT_EQ(s.GetFontSizeValue(muPt), 12);
  EXPECT_FLOAT_EQ(s.GetFontSizeValue(muPX), 16);
  EXPECT_NEAR(s.GetFontSizeValue(muIN), 16.0f / 96, 1e-5);
  EXPECT_FLOAT_EQ(s.GetFontSizeValue(muPC), 1);
  // A size given in percent is answered in percent without conversion.
  (void)h.CarettoElement(h.TextOf(u"b"), 1, false, false);
  // The paragraph's 150% applies to the 20px of the div around it, which gives the 30px read next.
  EXPECT_FLOAT_EQ(s.GetFontSizeValue(muPercent), 150);
  EXPECT_FLOAT_EQ(s.GetFontSizeValue(muPX), 30);
  // Relative sizes are read as pixels.
  EXPECT_EQ(s.fFontSize.MUnit(), muPX);
  EXPECT_FLOAT_EQ(s.FontSizePixels(), 30);
}

TEST(EditorTextStyle, UniformFontSizeOverTheSelection) {
  TTestEditorHost h(u"<p id=a>one <span id=b>two</span> <span id=c style='font-size:30px'>three</span></p>");
  THtEditorTextStyle& s = h.TextStyle;
  EXPECT_TRUE(s.IsUniformFontSize());
  TDocSelection* sel = h.Selection();
  sel->SetStartElement(h.TextOf(u"a"));
  sel->StartPos = 1;
  sel->SetEndElement(h.TextOf(u"b"));
  sel->EndPos = 3;
  EXPECT_TRUE(s.IsUniformFontSize());
  // Only the selection's end moves: "b" inherits the paragraph's size, while "c" sets 30px of its
  // own.
  sel->SetEndElement(h.TextOf(u"c"));
  EXPECT_FALSE(s.IsUniformFontSize());
}

TEST(EditorTextStyle, CopyKeepsTheEditorAndThePendingFlagAndChangedNotifies) {
  TTestEditorHost h(u"<p><b id=b>bold</b></p>");
  THtEditorTextStyle other;
  other.Assign(h.TextOf(u"b"));
  other.selempty = true;
  // Source and target get opposite flags, otherwise a copied flag could not be told from a kept
  // one.
  other.fStyleChanged = true;
  h.TextStyle.fStyleChanged = false;
  h.TextStyle.Assign(other);
  EXPECT_TRUE(h.TextStyle.fBold);
  EXPECT_TRUE(h.TextStyle.selempty);
  EXPECT_FALSE(h.TextStyle.fStyleChanged);
  // The source record was built without a host, so both back pointers must survive the copy.
  EXPECT_EQ(h.TextStyle.fEditor, &h);
  EXPECT_EQ(h.TextStyle.FontSizeValue.fEditor, &h);
  const Integer before = h.CaretMoves;
  h.TextStyle.Changed();
  EXPECT_EQ(h.CaretMoves, before + 1);
}

}  // namespace
}  // namespace ht

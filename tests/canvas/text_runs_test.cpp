#include "canvas/text_runs.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/canvas.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Each run as "text|bidi|flags", flags as letters: S space, B blank, b break before, a break after, L line break,
// T tab.
std::string Runs(StringView s) {
  THtTextRuns runs;
  THtCanvas::ClassRef()->SplitString(s, runs, THtTextRun::ClassRef());
  std::string out;
  Integer next = 1;
  for (Integer i = 0; i < runs.Count(); ++i) {
    const THtTextRun* r = runs.GetRun(i);
    EXPECT_EQ(r->Start, next) << "runs follow each other";
    EXPECT_GT(r->Count, 0);
    next = r->Start + r->Count;
    if (!out.empty()) out += "  ";
    out += Utf16ToUtf8(s.substr(static_cast<size_t>(r->Start) - 1, static_cast<size_t>(r->Count))) + "|";
    out += "LNWR"[r->Bidi];
    std::string f;
    if (r->Flags.Contains(trfSpace)) f += 'S';
    if (r->Flags.Contains(trfBlank)) f += 'B';
    if (r->Flags.Contains(trfBreakBefore)) f += 'b';
    if (r->Flags.Contains(trfBreakAfter)) f += 'a';
    if (r->Flags.Contains(trfLineBreak)) f += 'L';
    if (r->Flags.Contains(trfTab)) f += 'T';
    if (!f.empty()) out += "|" + f;
  }
  EXPECT_EQ(next, static_cast<Integer>(s.size()) + 1) << "runs cover the text";
  return out;
}

TEST(TextRuns, SplitIntoWordsNumbersPunctuationAndBlanks) {
  struct {
    const char16_t* Text;
    const char* Runs;
  } cases[] = {
      {u"", ""},
      {u"a, b", "a|L  ,|N|a   |N|SBba  b|L"},
      {u"1,000.00", "1,000.00|W"},
      {u"1, 000", "1|W  ,|N|a   |N|SBba  000|W"},
      {u"1,", "1|W  ,|N|a"},
      {u"3-4", "3|W  -|W  4|W"},
      {u"a-b", "a|L  -|N|a  b|L"},
      {u"a1,2", "a1|L  ,|W  2|W"},  // a separator between digits of a word and a number
      {u",2", ",|N|a  2|W"},        // not after a digit: the text's first character
      {u"http://example.com", "http|L  ://|N  example|L  .|N  com|L"},
      {u"don't", "don't|L"},
      {u"snake_case`x", "snake_case`x|L"},
      {u"   ", "   |N|SBba"},
      {u"\r\n", "\r\n|N|SBbaL"},
      {u"\n\r", "\n\r|N|SBbaL"},
      {u"\n\n", "\n|N|SBbaL  \n|N|SBbaL"},
      {u"\r\r\n", "\r|N|SBbaL  \r\n|N|SBbaL"},
      {u"\t\tx", "\t\t|N|SBbaT  x|L"},
      {u"a\u00A0\u00A0b", "a|L  \u00A0\u00A0|N|S  b|L"},
      {u"/x", "/|N|b  x|L"},
      {u"!?%", "!|N|a  ?|N|a  %|N|a"},
      {u"(\"[x", "(\"[|N  x|L"},  // a group goes on over punctuation below "@" and the bracket set
      {u"@@ ", "@|N  @|N   |N|SBba"},
      {u"#1", "#|N  1|W"},  // a group stops at a digit
      {u"12px", "12px|W"},
      {u"12\u00E9", "12\u00E9|W"},  // letters of other scripts go on a number
      {u"12\u05D0", "12|W  \u05D0|R"},
      {u"abc\u05D0\u05D1", "abc|L  \u05D0\u05D1|R"},  // a word ends where the bidi class changes
      {u"\u0627\u0644 x", "\u0627\u0644|R   |N|SBba  x|L"},
      {u"x\u4E2D", "x|L  \u4E2D|L|ba"},
  };
  for (const auto& c : cases) EXPECT_EQ(Runs(c.Text), c.Runs) << Utf16ToUtf8(c.Text);
}

TEST(TextRuns, CJKCharactersStandAloneWithLineBreakRules) {
  struct {
    const char16_t* Text;
    const char* Runs;
  } cases[] = {
      {u"\u4E2D\u6587\u3002", "\u4E2D|L|ba  \u6587|L|b  \u3002|L|a"},  // no break before the full stop
      {u"\u4E2D\uFF0C", "\u4E2D|L|b  \uFF0C|N"},
      {u"\u3001x", "\u3001|L|a  x|L"},
      {u"\u300C\u4E2D", "\u300C|L|ba  \u4E2D|L|ba"},
      {u"\u4E2D)", "\u4E2D|L|b  )|N"},  // ")" must not begin a line
      {u"\u4E2D\u0401", "\u4E2D|L|b  \u0401|L"},
      {u"\uF900\u30A2", "\uF900|L|ba  \u30A2|L|ba"},
  };
  for (const auto& c : cases) EXPECT_EQ(Runs(c.Text), c.Runs) << Utf16ToUtf8(c.Text);
}

TEST(TextRuns, SurrogatePairsStayInOneRun) {
  EXPECT_EQ(Runs(u"a\U0001F600b"), "a\U0001F600b|L");
  EXPECT_EQ(Runs(u"\U0001F600\U0001F601 x"), "\U0001F600\U0001F601|N   |N|SBba  x|L");
  EXPECT_EQ(Runs(u"x\U0001F600,"), "x\U0001F600|L  ,|N|a");
  // A lone surrogate is a character like any other.
  THtTextRuns runs;
  const Char lone[] = {u'a', 0xD800, u'b', 0xDC00};
  SplitStringToRuns(StringView(lone, 4), runs, THtTextRun::ClassRef());
  EXPECT_EQ(runs.Count(), 2);  // "a", the high surrogate and "b"; then the lone low surrogate
}

class TLineRun : public THtTextRun {
  HT_DECLARE_CLASS(TLineRun, THtTextRun)

 public:
  TLineRun() = default;
};
HT_DEFINE_CLASS(TLineRun)

TEST(TextRuns, RunsComeFromTheRunClassAndAreAppended) {
  THtTextRuns runs;
  auto* first = new THtTextRun;
  runs.Add(first);
  SplitStringToRuns(u"a b", runs, TLineRun::ClassRef());
  ASSERT_EQ(runs.Count(), 4);
  EXPECT_EQ(runs.GetRun(0), first);
  for (Integer i = 1; i < 4; ++i) EXPECT_EQ(runs.GetRun(i)->ClassType(), TLineRun::ClassRef());
  EXPECT_EQ(runs.GetRun(1)->Line, 0);
  EXPECT_EQ(runs.GetRun(1)->LogicalWidth, 0);
}

TEST(TextStyle, ResetLeavesOpacityOne) {
  THtTextStyle s;
  s.Color = 5;
  s.FontFeatures = u"x";
  s.Opacity = 0.2f;
  s.WritingMode = wmVerticalRL;
  s.Reset();
  EXPECT_EQ(s.Opacity, 1);
  EXPECT_EQ(s.Color, 0u);
  EXPECT_TRUE(s.FontFeatures.empty());
  EXPECT_EQ(s.WritingMode, wmHorizontalTB);
  EXPECT_EQ(THtTextStyle::Default().Opacity, 1);
  EXPECT_EQ(DefaultTextStyle().WordSpacing, 0);
}

}  // namespace
}  // namespace ht

// Text elements: white-space handling into line blocks, text prepared and measured once across layouts, typed text,
// splitting blocks, text-transform, and long or hostile text.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "canvas/fonts.h"
#include "css/css_computed_style.h"
#include "css/css_style_pass.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"
#include "platform/rtl/unicode.h"
#include "canvas/canvas.h"

namespace ht {

// The test canvas, with every class-level measurement and split written into the test canvas log (a layout that
// reuses its text shows as no such line), and "W" three advances wide, so that one word holds characters of two
// widths.
class TMeasureLogMeta : public THtTestCanvasMeta {
 public:
  using THtTestCanvasMeta::THtTestCanvasMeta;
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override {
    TestCanvasLog()->Add(u"MeasureString");
    Single w = THtTestCanvasMeta::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
    const size_t first = AFirstChar < 1 ? 0 : static_cast<size_t>(AFirstChar) - 1;
    const size_t end = ALength < 0 ? s.size() : std::min(s.size(), first + static_cast<size_t>(ALength));
    for (size_t i = first; i < end; ++i)
      if (s[i] == u'W') w += Font ? Font->Height() : 0;
    return w;
  }
  void SplitString(StringView s, THtTextRuns& Runs, THtTextRunClass RunClass) const override {
    TestCanvasLog()->Add(u"SplitString");
    THtTestCanvasMeta::SplitString(s, Runs, RunClass);
  }
};

template <class T>
using TMeasureLogMetaImpl = THtCanvasMetaImplOf<T, TMeasureLogMeta>;

class TMeasureLogCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TMeasureLogCanvas, THtTestCanvas, TMeasureLogMeta, TMeasureLogMetaImpl)

 public:
  TMeasureLogCanvas() = default;
};

HT_DEFINE_CLASS(TMeasureLogCanvas)

namespace {

using testing::ById;

constexpr Single kAdvance = 8;  // 16 px text on the test canvas: 0.5 h per character, spaces alike

// A document on a test canvas whose paragraph "p" is styled (the CSS layer's pass, then each text element's own
// step) and laid out into its own flow on demand.
struct TTextLayout {
  explicit TTextLayout(const String& Html, THtCanvasClass Canvas = THtTestCanvas::ClassRef()) {
    Doc = Construct<THtDocument>(Canvas);
    Doc->SetInnerHTML(Html);
    Doc->RecalcIndexes();
    Restyle();
  }

  void Restyle() {
    TStylePass(Doc->Styles.get()).StyleTree(Doc.get());
    testing::MarkVisible(Doc.get());
    P = ById(Doc.get(), u"p");
    for (TTextElement* t : Texts()) t->CalcStyle(nullptr);
  }

  // The text elements inside P, in document order.
  std::vector<TTextElement*> Texts() const {
    std::vector<TTextElement*> out;
    for (TElement* e = P ? P->NextElement() : nullptr; e && e->HasAsParent(P); e = e->NextElement())
      if (TTextElement* t = AsTextElement(e)) out.push_back(t);
    return out;
  }
  TTextElement* Text(size_t I = 0) const { return Texts().at(I); }

  // One box step of P's text into P's own flow.
  TFlow& Box() {
    P->CreateSelfFlow();
    P->SelfFlow->Reset();
    for (TTextElement* t : Texts()) t->CalcBoxes(P->SelfFlow.get());
    P->SelfFlow->UpdateMinMax();
    return *P->SelfFlow;
  }

  std::unique_ptr<THtDocument> Doc;
  TElement* P = nullptr;
};

std::string Number(Single V) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
}

// "start:count:width[:flags]" per block, width in advances; flags: b a break opportunity, c collapsible, n forced
// line break, t tab, h hidden.
std::string Describe(const TElement* E) {
  std::string out;
  for (Integer i = 0; i < E->LineBlocks->Count(); ++i) {
    const THtLineBlock* b = E->LineBlocks->GetBlock(i);
    if (!out.empty()) out += ' ';
    out += std::to_string(b->Start) + ':' + std::to_string(b->Count) + ':' + Number(b->LogicalWidth / kAdvance);
    std::string f;
    if (b->Flags.Contains(trfBreakBefore) || b->Flags.Contains(trfBreakAfter)) f += 'b';
    if (b->Flags.Contains(trfCollapsible)) f += 'c';
    if (b->Flags.Contains(trfLineBreak)) f += 'n';
    if (b->Flags.Contains(trfTab)) f += 't';
    if (b->Flags.Contains(trfHidden)) f += 'h';
    if (!f.empty()) out += ':' + f;
    EXPECT_TRUE(b->Flags.Contains(trfText));
  }
  return out;
}

// The lines of the test canvas log that name Call.
size_t Calls(const char16_t* Call) {
  size_t n = 0;
  for (const String& line : TestCanvasLog()->Lines()) n += line == Call;
  return n;
}

// ---- The registry ---------------------------------------------------------------------------------------------------

TEST(TextElementClass, TextAndBreakNodesAreTextElements) {
  EXPECT_EQ(ElementClasses().GetElementClass(u""), TTextElement::ClassRef());
  EXPECT_EQ(ElementClasses().GetElementClass(u"br"), TTextElement::ClassRef());
  TTextLayout l(u"<p id=p>one<br>two</p>");
  std::vector<TTextElement*> texts = l.Texts();
  ASSERT_EQ(texts.size(), 3u);
  TTextElement* br = texts[1];
  // The first style computation makes a tagged text node a forced line break.
  EXPECT_TRUE(br->Flags.Contains(efLineBreak));
  EXPECT_EQ(br->Content(), u"\n");
  EXPECT_EQ(br->WhiteSpace(), wsPreLine);
  EXPECT_FALSE(br->Empty);
  EXPECT_FALSE(texts[0]->Flags.Contains(efLineBreak));
  EXPECT_EQ(br->GetInnerText(), u"\r\n");
  EXPECT_EQ(Utf16ToUtf8(l.P->GetInnerHTML()), "one<br/>two");  // the break's line feed is no text of its own
  EXPECT_EQ(br->GetRawInnerText(), u"\r\n");
  // A text element shares its parent's style object and never owns one.
  EXPECT_EQ(texts[0]->BaseStyle(), l.P->BaseStyle());
  EXPECT_FALSE(texts[0]->OwnsStyle());
  EXPECT_TRUE(texts[0]->StyleCalculated());
  EXPECT_EQ(texts[0]->Container, l.P);
}

TEST(TextElementClass, AMovedTextTakesItsNewParentsStyle) {
  TTextLayout l(u"<p id=p>one</p><div id=d></div>");
  TTextElement* t = l.Text();
  TElement* d = ById(l.Doc.get(), u"d");
  d->Add(t);
  EXPECT_EQ(t->BaseStyle(), d->BaseStyle());
  // Freeing the text never frees the parent's style.
  d->DeleteChild(t);
  ASSERT_NE(d->BaseStyle(), nullptr);
  EXPECT_EQ(d->BaseStyle()->Element(), d);
}

// Edits through the element interface can put nodes under a text element. Nodes that share a style share it down
// the whole chain, and the chain follows when its top moves: none keeps the style of a parent it has left.
TEST(TextElementClass, NodesUnderAMovedTextFollowItsNewStyle) {
  for (const char16_t* middle : {u"", u"span"}) {
    TTextLayout l(u"<p id=p>one</p><div id=d></div>");
    TTextElement* t = l.Text();
    TElement* d = ById(l.Doc.get(), u"d");
    auto* m = AsElement(THtNode::NewNode(ElementClasses().GetElementClass(middle)).release());
    t->Add(m);
    auto* leaf = AsElement(THtNode::NewNode(ElementClasses().GetElementClass(u"")).release());
    m->Add(leaf);
    // A text in the middle shares the paragraph's style with the leaf; a span has its own, which the leaf shares.
    const bool sharedChain = !m->OwnsStyle();
    ASSERT_EQ(leaf->BaseStyle(), m->BaseStyle());
    if (sharedChain) ASSERT_EQ(leaf->BaseStyle(), ById(l.Doc.get(), u"p")->BaseStyle());
    d->Add(t);
    EXPECT_EQ(t->BaseStyle(), d->BaseStyle());
    EXPECT_EQ(leaf->BaseStyle(), m->BaseStyle());
    if (sharedChain) EXPECT_EQ(m->BaseStyle(), d->BaseStyle());
    // The paragraph and its style go first; freeing the rest then touches only live styles.
    l.Doc->DeleteChild(ById(l.Doc.get(), u"p"));
    l.Doc->RecalcStyles();
    l.Doc.reset();
  }
}

// ---- White space ----------------------------------------------------------------------------------------------------

struct TWhiteSpaceCase {
  const char16_t* Mode;
  const char16_t* Content;  // nullptr: a "br"
  const char* Blocks;
};

TEST(TextElementWhiteSpace, ModesGiveTheirBlocks) {
  const TWhiteSpaceCase cases[] = {
      {u"normal", u"x \n y", "1:1:1 2:1:1:bc 5:1:1"},
      {u"nowrap", u"x \n y", "1:1:1 2:1:1:c 5:1:1"},
      {u"pre", u"x \n y", "1:1:1 2:1:1 3:1:0:n 4:1:1 5:1:1"},
      {u"pre-line", u"x \n y", "1:1:1 2:1:1:bc 5:1:1"},  // the line feed right after a space collapses into it
      {u"pre-wrap", u"x \n y", "1:1:1 2:1:1:b 3:1:0.125:bn 4:1:1:b 5:1:1"},
      {u"normal", u"a   b", "1:1:1 2:1:1:bc 5:1:1"},
      {u"nowrap", u"a   b", "1:1:1 2:1:1:c 5:1:1"},
      {u"pre", u"a   b", "1:1:1 2:3:3 5:1:1"},
      {u"pre-line", u"a   b", "1:1:1 2:1:1:bc 5:1:1"},
      {u"pre-wrap", u"a   b", "1:1:1 2:3:3:b 5:1:1"},
      {u"normal", u"\tb", "2:1:1"},  // a blank at the start of the flow collapses away
      {u"nowrap", u"\tb", "2:1:1"},
      {u"pre", u"\tb", "1:1:1:t 2:1:1"},
      {u"pre-line", u"\tb", "2:1:1"},
      {u"pre-wrap", u"\tb", "1:1:1:bt 2:1:1"},
      {u"normal", nullptr, "1:1:0.125:bn"},
      {u"nowrap", nullptr, "1:1:0.125:bn"},
      {u"pre", nullptr, "1:1:0.125:bn"},
      {u"pre-line", nullptr, "1:1:0.125:bn"},
      {u"pre-wrap", nullptr, "1:1:0.125:bn"},
  };
  for (const TWhiteSpaceCase& c : cases) {
    const String html = String(u"<p id=p style=\"white-space:") + c.Mode + u"\">" + (c.Content ? c.Content : u"<br>") +
                        u"</p>";
    TTextLayout l(html);
    l.Box();
    SCOPED_TRACE(Utf16ToUtf8(html));
    ASSERT_EQ(l.Texts().size(), 1u);
    EXPECT_EQ(Describe(l.Text()), c.Blocks);
    EXPECT_FALSE(l.Text()->Empty);
  }
}

TEST(TextElementWhiteSpace, TheFlowChainsTheBlocksInTextOrder) {
  TTextLayout l(u"<p id=p>one two<br>three</p>");
  TFlow& f = l.Box();
  std::string chain;
  for (THtLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) chain += Utf16ToUtf8(b->DisplayText()) + '|';
  EXPECT_EQ(chain, "one| |two||three|");  // the break block shows no text
  EXPECT_EQ(f.LastBlock->DisplayText(), u"three");
}

TEST(TextElementWhiteSpace, TabsUnderTabStopsAre24PixelsEach) {
  TTextLayout l(u"<p id=p style=\"tab-stops:100px; white-space:pre\">\t\tb</p>");
  l.Box();
  EXPECT_EQ(Describe(l.Text()), "1:2:6:t 3:1:1");  // 48 pixels
}

TEST(TextElementWhiteSpace, BlankTextBesideABlockMakesNoBlock) {
  TTextLayout l(u"<p id=p>   </p>");
  TTextElement* t = l.Text();
  t->TextFlags.Include(tfNearBlock);
  l.Box();
  EXPECT_TRUE(t->Empty);
  EXPECT_TRUE(t->TextFlags.Contains(tfSpaceElement));
  EXPECT_EQ(t->LineBlocks->Count(), 0);
  EXPECT_FALSE(t->Visible());
  EXPECT_FALSE(t->CalcLayout());
}

TEST(TextElementWhiteSpace, BlanksNextToBlocksAreTrimmed) {
  TTextLayout l(u"<p id=p>  a b  </p>");
  TTextElement* t = l.Text();
  t->TextFlags.Include(tfLeftIsBlock);
  t->TextFlags.Include(tfRightIsBlock);
  l.Box();
  EXPECT_EQ(Describe(t), "3:1:1 4:1:1:bc 5:1:1");
  EXPECT_EQ(t->VisibleText(), u"a b");
}

TEST(TextElementWhiteSpace, ContentWidthsOfText) {
  struct TCase {
    const char16_t* Style;
    Single Min, Max;
  } cases[] = {
      {u"", 4 * kAdvance, 9 * kAdvance},  // the widest word; the whole stretch
      {u"white-space:nowrap", 9 * kAdvance, 9 * kAdvance},
      {u"word-break:break-all", 0, 9 * kAdvance},  // breakable anywhere
  };
  for (const TCase& c : cases) {
    TTextLayout l(String(u"<p id=p style=\"") + c.Style + u"\">aa bbbb c </p>");
    TFlow& f = l.Box();
    SCOPED_TRACE(Utf16ToUtf8(c.Style));
    EXPECT_FLOAT_EQ(f.MinWidth, c.Min);
    EXPECT_FLOAT_EQ(f.MaxContentWidth, c.Max);
  }
}

// ---- Work done once -------------------------------------------------------------------------------------------------

TEST(TextElementReuse, ASecondBoxStepMakesNoMeasureOrSplitCall) {
  TTextLayout l(u"<p id=p>Some words, and more words here.<br>Next line</p>", TMeasureLogCanvas::ClassRef());
  TestCanvasLog()->Clear();
  l.Box();
  EXPECT_EQ(Calls(u"SplitString"), 3u);  // once per text element
  EXPECT_GT(Calls(u"MeasureString"), 0u);
  std::vector<const THtLineBlock*> first;
  for (TTextElement* t : l.Texts())
    for (Integer i = 0; i < t->LineBlocks->Count(); ++i) first.push_back(t->LineBlocks->GetBlock(i));
  const std::string blocks = Describe(l.Text(0));

  // Again, with and without a style pass in between: the same font object, runs and blocks serve.
  TestCanvasLog()->Clear();
  l.Box();
  l.Restyle();
  l.Box();
  EXPECT_EQ(Calls(u"SplitString"), 0u);
  EXPECT_EQ(Calls(u"MeasureString"), 0u);
  std::vector<const THtLineBlock*> second;
  for (TTextElement* t : l.Texts())
    for (Integer i = 0; i < t->LineBlocks->Count(); ++i) second.push_back(t->LineBlocks->GetBlock(i));
  EXPECT_EQ(first, second);
  EXPECT_EQ(Describe(l.Text(0)), blocks);

  // Another font measures again without cutting again; other text cuts again.
  l.P->SetSelfStyle(u"font-size:20px");
  l.Restyle();
  TestCanvasLog()->Clear();
  l.Box();
  EXPECT_EQ(Calls(u"SplitString"), 0u);
  EXPECT_GT(Calls(u"MeasureString"), 0u);
  EXPECT_EQ(l.Text(0)->LineBlocks->GetBlock(0)->LogicalWidth, 4 * 10.0f);  // "Some" at 10 px per character
  l.Text(2)->SetContent(u"Other");
  TestCanvasLog()->Clear();
  l.Box();
  EXPECT_EQ(Calls(u"SplitString"), 1u);
  EXPECT_EQ(Calls(u"MeasureString"), 1u);
}

TEST(TextElementReuse, AnotherWhiteSpaceModeDecidesAgainWhatCollapses) {
  TTextLayout l(u"<p id=p>x \n y</p>");
  l.Box();
  EXPECT_EQ(Describe(l.Text()), "1:1:1 2:1:1:bc 5:1:1");
  l.P->SetSelfStyle(u"white-space:pre-wrap");
  l.Restyle();
  l.Box();
  EXPECT_EQ(Describe(l.Text()), "1:1:1 2:1:1:b 3:1:0.125:bn 4:1:1:b 5:1:1");
}

// Letter and word spacing are part of what a run measures: a change of either measures the runs again, and the
// blocks equal those of a layout from scratch.
TEST(TextElementReuse, OtherSpacingMeasuresTheWordsAgain) {
  for (const char16_t* spacing : {u"letter-spacing:2px", u"word-spacing:3px"}) {
    TTextLayout l(u"<p id=p>Some words here</p>");
    l.Box();
    l.P->SetSelfStyle(spacing);
    l.Restyle();
    l.Box();
    TTextLayout fresh(String(u"<p id=p style=\"") + spacing + u"\">Some words here</p>");
    fresh.Box();
    EXPECT_EQ(Describe(l.Text()), Describe(fresh.Text())) << Utf16ToUtf8(spacing);
  }
}

TEST(TextElementReuse, ALayoutWithFewerBlocksDropsTheRest) {
  TTextLayout l(u"<p id=p>a b c d</p>");
  l.Box();
  EXPECT_EQ(l.Text()->LineBlocks->Count(), 7);
  l.Text()->SetContent(u"a b");
  TFlow& f = l.Box();
  EXPECT_EQ(Describe(l.Text()), "1:1:1 2:1:1:bc 3:1:1");
  Integer linked = 0;
  for (THtLineBlock* b = f.FirstBlock; b; b = b->NextBlock()) ++linked;
  EXPECT_EQ(linked, 3);
  l.Text()->SetContent(String());
  l.Box();
  EXPECT_TRUE(l.Text()->Empty);
  EXPECT_EQ(l.Text()->LineBlocks->Count(), 0);
}

TEST(TextElementClass, TemplatesTakeTheHostsTextAndKeepTheirOwn) {
  TTextLayout l(u"<p id=p><xtemplate>user.name</xtemplate></p>");
  TTextElement* t = l.Text();
  EXPECT_EQ(t->Template(), u"user.name");
  l.Doc->OnGetParam = [](TElement*, const String& Param) { return Param == u"user.name" ? u"Ann" : u"?"; };
  l.Box();
  EXPECT_EQ(t->Content(), u"Ann");
  EXPECT_EQ(t->Text, u"Ann");
  EXPECT_EQ(t->Template(), u"user.name");
  EXPECT_EQ(Describe(t), "1:3:3");  // 3 advances wide: the host's text is what is laid out
  EXPECT_EQ(t->GetInnerText(), u"user.name");
}

TEST(TextElementClass, DefaultColorOnlyOverridesTheStyleColours) {
  TTextLayout l(u"<p id=p style=\"color:#ff0000; text-decoration-color:#00ff00\">x</p>");
  EXPECT_EQ(l.Text()->TextStyle.Color, 0xFFFF0000u);
  l.Doc->DefaultColorOnly = true;
  l.Doc->DefaultTextColor = 0xFF123456u;
  l.Restyle();
  EXPECT_EQ(l.Text()->TextStyle.Color, 0xFF123456u);
  EXPECT_EQ(l.Text()->TextStyle.DecorationColor, 0xFF123456u);
}

// ---- Text-transform -------------------------------------------------------------------------------------------------

TEST(TextElementTransform, CaseFollowsTheStyleBothWaysAndCapitalizeStaysUnapplied) {
  TTextLayout l(u"<p id=p style=\"text-transform:uppercase\">stra\u00DFe istanbul</p>");
  l.Box();
  // The run-time layer's mapping, the same on every machine whatever locale the process runs in.
  EXPECT_EQ(l.Text()->Text, u"STRA\u00DFE ISTANBUL");
  EXPECT_EQ(l.Text()->Content(), u"stra\u00DFe istanbul");
  l.P->SetSelfStyle(u"text-transform:capitalize");
  l.Restyle();
  l.Box();
  EXPECT_EQ(l.Text()->Text, u"stra\u00DFe istanbul");
  l.P->SetSelfStyle(u"text-transform:lowercase");
  l.Text()->SetContent(u"MiXeD");
  l.Restyle();
  l.Box();
  EXPECT_EQ(l.Text()->Text, u"mixed");
}

// ---- Typed text -----------------------------------------------------------------------------------------------------

struct TTypedCase {
  const char16_t* Style;
  const char16_t* Typed;
  const char16_t* Stored;
};

TEST(TextElementTyping, SpacesThatWouldCollapseAreKeptAsNoBreakSpaces) {
  const TTypedCase cases[] = {
      {u"", u"a  b", u"a\u00A0 b"},
      {u"", u"a   b", u"a\u00A0\u00A0 b"},
      {u"", u" a", u"\u00A0a"},                 // a paragraph's leading space
      {u"", u"a\u00A0b", u"a b"},                // an interior no-break space between two characters
      {u"", u"a\u00A0 b", u"a\u00A0 b"},
      {u"", u"", u""},
      {u"white-space:pre", u"a  b", u"a  b"},    // pre keeps what was typed
      {u"white-space:pre", u" a", u" a"},
      {u"white-space:pre-wrap", u"a\u00A0b", u"a\u00A0b"},
  };
  for (const TTypedCase& c : cases) {
    TTextLayout l(String(u"<p id=p style=\"") + c.Style + u"\">x</p>");
    l.Box();
    TTextElement* t = l.Text();
    l.P->Flags.Include(efSpellChecked);
    t->SetAndPrepareContent(c.Typed);
    SCOPED_TRACE(Utf16ToUtf8(c.Typed));
    EXPECT_EQ(t->Content(), c.Stored);
    EXPECT_EQ(t->Text, c.Stored);
    EXPECT_FALSE(l.P->Flags.Contains(efSpellChecked));
  }
}

TEST(TextElementTyping, ASpaceAfterTextInTheSameLineStaysASpace) {
  TTextLayout l(u"<p id=p><b>x</b>y</p>");
  l.Box();
  TTextElement* y = l.Text(1);
  y->SetAndPrepareContent(u" y");
  EXPECT_EQ(y->Content(), u" y");
}

// ---- Words and spelling ---------------------------------------------------------------------------------------------

TEST(TextElementWords, TheWordWalkGoesOverLetterWordsAcrossElements) {
  TTextLayout l(u"<p id=p>Hello wor<b>ld</b>, 42 again</p>");
  l.Box();
  std::vector<std::string> words;
  THtWord w;
  for (Boolean found = l.P->GetFirstWord(w); found; found = l.P->GetNextSiblingWord(w, true))
    words.push_back(Utf16ToUtf8(w.Text()));
  EXPECT_EQ(words, (std::vector<std::string>{"Hello", "world", "again"}));
  // Not only letters: numbers and punctuation make words too.
  words.clear();
  w = THtWord();
  for (Boolean found = l.P->GetNextSiblingWord(w, false); found; found = l.P->GetNextSiblingWord(w, false))
    words.push_back(Utf16ToUtf8(w.Text()));
  EXPECT_EQ(words, (std::vector<std::string>{"Hello", "world,", "42", "again"}));
  TTextLayout none(u"<p id=p></p>");
  EXPECT_FALSE(none.P->GetFirstWord(w));  // no own flow
}

TEST(TextElementWords, SpellCheckMarksTheMisspeltWords) {
  TTextLayout l(u"<p id=p>Hello wrold again</p>");
  l.Box();
  std::vector<String> asked;
  l.Doc->OnSpellCheck = [&](TElement*, const String& Word) {
    asked.push_back(Word);
    return Word != u"wrold";
  };
  l.P->ProcessSpellcheck();
  EXPECT_TRUE(asked.empty());  // spell checking is off
  EXPECT_TRUE(l.P->Flags.Contains(efSpellChecked));
  l.Doc->SpellChecking = true;
  l.P->ProcessSpellcheck();
  EXPECT_EQ(asked, (std::vector<String>{u"Hello", u"wrold", u"again"}));
  std::string marked;
  for (THtLineBlock* b = l.P->SelfFlow->FirstBlock; b; b = b->NextBlock())
    if (b->Flags.Contains(trfSpellIncorrect)) marked += Utf16ToUtf8(b->Text());
  EXPECT_EQ(marked, "wrold");
  l.Doc->OnSpellCheck = [](TElement*, const String&) { return true; };
  l.P->ProcessSpellcheck();
  for (THtLineBlock* b = l.P->SelfFlow->FirstBlock; b; b = b->NextBlock())
    EXPECT_FALSE(b->Flags.Contains(trfSpellIncorrect));
}

// ---- Splitting ------------------------------------------------------------------------------------------------------

struct TSplitCase {
  const char16_t* Content;
  Single Offset;
  Integer FirstCount;  // LB's count afterwards; the whole count when nothing was split
};

TEST(TextElementSplit, SplitBlockCutsWhereTheFirstPartFits) {
  const TSplitCase cases[] = {
      {u"abcdefgh", 30, 3},    // the estimate of 4 does not fit: one less
      {u"abcdefgh", 32, 4},
      {u"abcdefgh", 47.9f, 5},
      {u"abcdefgh", 1000, 7},  // never the whole block
      {u"abcdefgh", 1e30f, 7},   // offsets from outside input: far beyond any count ...
      {u"abcdefgh", -1e30f, 8},  // ... or below it
      {u"abcdefgh", 0, 8},     // never an empty first part
      {u"abcdefgh", 7.9f, 8},
      {u"a", 0.1f, 1},         // one character is never split
      {u"abWWcd", 40, 3},      // characters of two widths: the estimate is corrected either way
      {u"abWWcd", 30, 2},
      {u"WWWWaaaa", 60, 2},
      {u"aaaaWWWW", 60, 5},
      {u"a\U0001F600b", 12, 1},
      {u"a\U0001F600b", 20, 1},  // the estimate cuts the pair: it stays whole
      {u"a\U0001F600b", 24, 3},
  };
  for (const TSplitCase& c : cases) {
    TTextLayout l(String(u"<p id=p style=\"white-space:pre\">") + c.Content + u"</p>", TMeasureLogCanvas::ClassRef());
    l.Box();
    TTextElement* t = l.Text();
    ASSERT_EQ(t->LineBlocks->Count(), 1);
    SCOPED_TRACE(Utf16ToUtf8(c.Content) + " at " + Number(c.Offset));
    THtLineBlock* lb = t->LineBlocks->GetBlock(0);
    const Integer count = lb->Count;
    const Single width = lb->LogicalWidth;
    THtLineBlock* second = t->SplitBlock(lb, c.Offset);
    EXPECT_EQ(lb->Count, c.FirstCount);
    if (c.FirstCount == count) {
      EXPECT_EQ(second, lb);
      continue;
    }
    ASSERT_NE(second, lb);
    EXPECT_EQ(second->Start, lb->Start + lb->Count);
    EXPECT_EQ(second->Count, count - lb->Count);
    EXPECT_FLOAT_EQ(lb->LogicalWidth, t->TextWidth(t->Text, lb->Start, lb->Count));
    EXPECT_FLOAT_EQ(lb->LogicalWidth + second->LogicalWidth, width);
    EXPECT_LE(lb->LogicalWidth, c.Offset);
    // The second part follows LB in the element's list and in the flow chain, which ends with it.
    EXPECT_EQ(t->LineBlocks->IndexOf(second), t->LineBlocks->IndexOf(lb) + 1);
    EXPECT_EQ(lb->NextBlock(), second);
    EXPECT_EQ(second->PreviousBlock(), lb);
    EXPECT_EQ(l.P->SelfFlow->LastBlock, second);
  }
}

TEST(TextElementSplit, NarrowBlocksAreNeverSplit) {
  TTextLayout l(u"<p id=p style=\"font-size:2px\">abcd</p>");
  l.Box();
  THtLineBlock* lb = l.Text()->LineBlocks->GetBlock(0);
  ASSERT_LT(lb->LogicalWidth, 8);
  EXPECT_EQ(l.Text()->SplitBlock(lb, 3), lb);
  EXPECT_EQ(lb->Count, 4);
}

TEST(TextElementSplit, SplitBlockAtCharKeepsBothPartsNonEmpty) {
  TTextLayout l(u"<p id=p>abcdef gh\U0001F600ij</p>");
  l.Box();
  TTextElement* t = l.Text();
  THtLineBlock* lb = t->LineBlocks->GetBlock(0);
  for (Integer bad : {-1, 0, 6, 7, 100}) EXPECT_EQ(t->SplitBlockAtChar(lb, bad), lb) << bad;
  EXPECT_EQ(lb->Count, 6);
  THtLineBlock* second = t->SplitBlockAtChar(lb, 2);
  EXPECT_EQ(lb->Count, 2);
  EXPECT_EQ(second->Start, 3);
  EXPECT_EQ(second->Count, 4);
  EXPECT_FLOAT_EQ(lb->LogicalWidth, 2 * kAdvance);
  EXPECT_FLOAT_EQ(second->LogicalWidth, 4 * kAdvance);
  THtLineBlock* word = t->LineBlocks->GetBlock(t->LineBlocks->Count() - 1);  // "gh" pair "ij"
  ASSERT_EQ(word->Count, 6);
  EXPECT_EQ(t->SplitBlockAtChar(word, 3), word);  // inside the pair
  EXPECT_NE(t->SplitBlockAtChar(word, 4), word);
  // Pieces cut one after another out of a block in the middle keep the list in text order.
  THtLineBlock* rest = second;
  while (rest->Count > 1) rest = t->SplitBlockAtChar(rest, 1);
  for (Integer i = 1; i < t->LineBlocks->Count(); ++i)
    EXPECT_EQ(t->LineBlocks->GetBlock(i)->Start, t->LineBlocks->GetBlock(i - 1)->LastChar() + 1) << i;
  EXPECT_EQ(t->LineBlocks->Count(), 8);
}

TEST(TextElementSplit, TextWidthMeasuresToTheEndWithMinusOne) {
  TTextLayout l(u"<p id=p>abc</p>");
  l.Box();
  TTextElement* t = l.Text();
  EXPECT_FLOAT_EQ(t->TextWidth(u"abcdef", 3, -1), 4 * kAdvance);
  EXPECT_FLOAT_EQ(t->TextWidth(u"abcdef", 1, 2), 2 * kAdvance);
  EXPECT_EQ(t->TextWidth(u"", 1, -1), 0);
  EXPECT_EQ(t->TextWidth(u"abc", 1, 0), 0);
  EXPECT_EQ(t->TextWidth(u"abc", 9, 2), 0);
}

TEST(TextElementSplit, LineHeightNeverFallsBelowTheFonts) {
  TTextLayout l(u"<p id=p style=\"line-height:2\">a</p><p id=q style=\"line-height:5px\">b</p>");
  l.Box();
  EXPECT_FLOAT_EQ(l.Text()->LineHeight(), 2 * 1.2f * 16);
  TElement* q = ById(l.Doc.get(), u"q");
  TTextElement* b = AsTextElement(q->GetNode(0));
  q->CreateSelfFlow();
  b->CalcBoxes(q->SelfFlow.get());
  EXPECT_FLOAT_EQ(b->LineHeight(), 1.2f * 16);
}

// ---- Long and hostile text ------------------------------------------------------------------------------------------

TEST(TextElementLongText, ALongWordIsSplitWithFewMeasurements) {
  String word(100000, u'w');
  for (size_t i = 1; i < word.size(); i += 7) word[i] = u'W';  // widths the estimate gets wrong
  TTextLayout l(u"<p id=p style=\"white-space:pre\">x</p>", TMeasureLogCanvas::ClassRef());
  l.Text()->SetContent(word);
  l.Box();
  TTextElement* t = l.Text();
  ASSERT_EQ(t->LineBlocks->Count(), 1);
  THtLineBlock* lb = t->LineBlocks->GetBlock(0);
  // Line by line, as line breaking cuts a word wider than the line.
  Integer pieces = 0;
  TestCanvasLog()->Clear();
  while (lb->Count > 1 && pieces < 200) {
    THtLineBlock* rest = t->SplitBlock(lb, 300);
    if (rest == lb) break;
    EXPECT_LE(lb->LogicalWidth, 300);
    EXPECT_GT(lb->Count, 0);
    lb = rest;
    ++pieces;
  }
  EXPECT_EQ(pieces, 200);
  EXPECT_LT(Calls(u"MeasureString"), 200u * 12);  // a few per cut, never one per character
}

TEST(TextElementLongText, ChatTextOfAnyShapeLaysOutWithoutHarm) {
  String text;
  for (int i = 0; i < 4000; ++i) text += i % 3 ? u"word \U0001F600 " : u"\t\r\n\u00A0\u00A0 ";
  text += u'\xD800';  // a lone surrogate at the end
  for (const char16_t* mode : {u"normal", u"pre", u"pre-wrap", u"pre-line", u"nowrap"}) {
    TTextLayout l(String(u"<p id=p style=\"white-space:") + mode + u"\">x</p>");
    l.Text()->SetContent(text);
    TFlow& f = l.Box();
    TTextElement* t = l.Text();
    EXPECT_GT(t->LineBlocks->Count(), 0);
    for (Integer i = 0; i < t->LineBlocks->Count(); ++i) {
      const THtLineBlock* b = t->LineBlocks->GetBlock(i);
      ASSERT_GE(b->Start, 1);
      ASSERT_GE(b->Count, 1);
      ASSERT_LE(b->Start + b->Count - 1, static_cast<Integer>(t->Text.size()));
      EXPECT_FALSE(IsLowSurrogate(t->Text[static_cast<size_t>(b->Start) - 1]));
    }
    EXPECT_GE(f.MaxContentWidth, f.MinWidth);
  }
}

// A text element holds its font: a flood of other sizes in the same collection (another message's) neither frees it
// nor makes the text measure again.
TEST(TextElementFonts, AFontInUseIsNeverFreedUnderItsDocument) {
  TTextLayout l(u"<p id=p style=\"font-size:37.5px\">held words</p>");
  l.Box();
  THtFont* font = l.Text()->Font;
  ASSERT_NE(font, nullptr);
  THtFontCollection* fonts = l.Doc->FontCollection;
  for (int i = 0; i < 4 * HtMaxIdleFonts; ++i) fonts->GetFont(font->Family(), 3 + static_cast<Single>(i) / 8, {});
  EXPECT_LE(fonts->IdleFontCount(), 2 * (HtMaxIdleFonts + 1));
  const std::string before = Describe(l.Text());
  l.Box();
  EXPECT_EQ(l.Text()->Font.get(), font);
  EXPECT_EQ(Describe(l.Text()), before);
}

// The family a pass reads once per style: a class that names another family, on the paragraph or on one inline
// element inside it, reaches every text under it in the next pass.
TEST(TextElementFonts, AnotherFamilyReachesEveryTextInTheNextPass) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->ParseStyles(u".a{font-family:Courier New}.b{font-family:Arial}.c{font-family:Verdana}");
  doc->SetInnerHTML(u"<p id=p class=a>one <b id=x>two</b> <i>three</i></p>");
  doc->RecalcIndexes();
  const auto families = [&] {
    doc->RecalcStyles();
    doc->CalcSize(400, 300);
    std::vector<std::string> out;
    for (TElement* e = ById(doc.get(), u"p"); e; e = e->NextElement())
      if (TTextElement* t = AsTextElement(e)) out.push_back(t->Font ? Utf16ToUtf8(t->Font->Family()) : "-");
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(families(), (V{"Courier New", "Courier New", "Courier New", "Courier New"}));
  ById(doc.get(), u"p")->SetAttr(u"class", u"b");
  EXPECT_EQ(families(), (V{"Arial", "Arial", "Arial", "Arial"}));
  ById(doc.get(), u"x")->SetAttr(u"class", u"c");
  EXPECT_EQ(families(), (V{"Arial", "Verdana", "Arial", "Arial"}));
}

}  // namespace
}  // namespace ht

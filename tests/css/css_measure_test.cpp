/*
 * Checks how CSS length text becomes pixels, how a single measure is parsed and printed, and how a
 * token sequence reads colours and moves its cursor. In the fixture, text is tokenized, decoded
 * into a measure owned by a styled node, and converted using that node's zoom, font size and
 * viewport plus a parent length. The node's style is rewritten on each decode, so a test changes
 * its settings first and decodes afterwards. A decoded calc() measure points at the fixture's
 * token list, which the next decode clears, so it has to be used before then.
 */
#include "css/css_measure.h"

#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The owner of the measures: a style whose zoom, font size and viewport the tests set, on a node that either is a
// root or has a root parent with its own font size (the reference of rem lengths).
struct OwnerSettings {
  Single zoom = 1;
  Single fontSize = 16;
  bool hasParent = false;
  // Written to the root only when hasParent is set; otherwise the root is the owner and gets
  // fontSize.
  Single rootFontSize = 20;
  // Becomes the owner's OuterRect, against which vw and vh are taken: 10vw of 800 is 80.
  Single viewportWidth = 800, viewportHeight = 600;
};

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"html");
    child = static_cast<TStyledHTMLNode*>(root->AddChild(TStyledHTMLNode::ClassRef()));
    child->SetTag(u"p");
  }

  // The style that owns the measures, set up as the test asks.
  TBaseElementStyle* Owner() {
    auto* r = static_cast<TStyledHTMLNode*>(root.get());
    TStyledHTMLNode* node = style.hasParent ? child : r;
    // Copied on each call, so changes a test makes to the settings between two decodes take
    // effect.
    node->BaseStyle()->Zoom = style.zoom;
    node->BaseStyle()->IntFontSize = style.fontSize;
    node->OuterRect = TRectF{0, 0, style.viewportWidth, style.viewportHeight};
    if (style.hasParent) r->BaseStyle()->IntFontSize = style.rootFontSize;
    return node->BaseStyle();
  }

  // Decodes the first token of a value text into a measure owned by the test's style.
  TMeasure Decoded(const String& text) {
    TCSSTokenizer tk(text, true);
    // The list is shared by successive decodes, so this also empties the expression of an earlier
    // calc() measure.
    tokens.clear();
    for (;;) {
      // The result is kept, not tested at once, because the last token can arrive together with
      // false; it must be stored before the loop ends.
      bool more = tk.Next();
      if (tk.Eof) break;
      if (tk.Token.CType != ctSpace) tokens.push_back(tk.Token);
      if (!more) break;
    }
    TMeasure m;
    m.Init(Owner());
    TCSSTokenSequence seq;
    seq.Init(&tokens);
    m.Decode(seq);
    // Percentages need this reference length: 50% of 300 is 150.
    m.Parent = &parent;
    return m;
  }

  std::unique_ptr<THtmlNode> root;
  // Borrowed pointer to the node added under root in SetUp.
  TStyledHTMLNode* child = nullptr;
  OwnerSettings style;
  Single parent = 300;
  // A member, not a local of Decoded, because a calc() measure keeps pointing at it after Decoded
  // returns.
  TCSSTokens tokens;
};

TEST_F(MeasureTest, UnitsToPixels) {
  struct Case {
    const char16_t* text;
    float pixels;
  };
  // The absolute units all describe one inch, 96 pixels. With font size 16, ex and ch each come to
  // 8 pixels, so 2ex is 16 and 3ch is 24. "center" and "larger" use the parent length of 300,
  // giving 150 and 360.
  const Case cases[] = {
      {u"1in", 96},  {u"72pt", 96},     {u"2.54cm", 96}, {u"25.4mm", 96},   {u"6pc", 96},
      {u"2ex", 16},  {u"10px", 10},     {u"2em", 32},    {u"50%", 150},     {u"10vw", 80},
      {u"10vh", 60}, {u"1rem", 13},     {u"1.5", 1.5f},  {u"thin", 1},      {u"thick", 3},
      {u"auto", 0},  {u"xx-large", 26}, {u"left", 0},    {u"center", 150}, {u"larger", 360},
      {u"3ch", 24},
  };
  for (const Case& c : cases) {
    TMeasure m = Decoded(c.text);
    EXPECT_NEAR(m.ToPixels(), c.pixels, 1e-4) << Utf16ToUtf8(c.text);
    // The cast truncates, so adding 0.5 rounds these non-negative values half up: 1.5 becomes 2.
    EXPECT_EQ(m.ToIntPixels(), static_cast<Integer>(c.pixels + 0.5f)) << Utf16ToUtf8(c.text);
  }
}

TEST_F(MeasureTest, ZoomAppliesToLengthsButNotPercentages) {
  style.zoom = 2;
  EXPECT_FLOAT_EQ(Decoded(u"10px").ToPixels(), 20);
  parent = 200;
  // Half of the parent's 200; zooming the percentage as well would give 200.
  EXPECT_FLOAT_EQ(Decoded(u"50%").ToPixels(), 100);
  EXPECT_EQ(Decoded(u"50%").ToIntPixels(), 100);
  EXPECT_EQ(Decoded(u"10px").ToIntPixels(), 20);
}

TEST_F(MeasureTest, RemUsesTheRootFontSizeBelowTheRoot) {
  // The owner is the root here, and the result is 13 although its own font size is 16.
  EXPECT_FLOAT_EQ(Decoded(u"1rem").ToPixels(), 13);
  style.hasParent = true;
  EXPECT_FLOAT_EQ(Decoded(u"1rem").ToPixels(), 20);
}

TEST_F(MeasureTest, IntegerRounding) {
  EXPECT_EQ(Decoded(u"0.5px").ToIntPixels(), 1);
  EXPECT_EQ(Decoded(u"2.5px").ToIntPixels(), 3);
  // At font size 1, 2.5em is exactly 2.5 pixels, the same tie that gave 3 when written in px.
  style.fontSize = 1;
  EXPECT_EQ(Decoded(u"2.5em").ToIntPixels(), 2);  // halves to even at zoom 1
}

TEST_F(MeasureTest, Calc) {
  struct Case {
    const char16_t* text;
    float pixels;
  };
  // Percentages mix with lengths, so 100% - 20px is 300 - 20 = 280. Dividing by zero leaves the
  // left operand, and an expression without operands gives 0, still not auto.
  const Case cases[] = {
      {u"calc(100% - 20px)", 280},  {u"calc(2 * 3px + 4px)", 10}, {u"calc(10px / 0)", 10},
      {u"calc(-5px)", -5},          {u"calc((1px + 2px) * 3)", 9}, {u"calc(1px + (2px * 3)", 6},
      {u"calc(- 4px)", -4},         {u"calc()", 0},                {u"calc(+ * ) ) (", 0},
      {u"calc(calc(5px) + 1px)", 6},
  };
  for (const Case& c : cases) {
    TMeasure m = Decoded(c.text);
    EXPECT_FALSE(m.GetAuto()) << Utf16ToUtf8(c.text);
    EXPECT_NEAR(m.ToPixels(), c.pixels, 1e-4) << Utf16ToUtf8(c.text);
    EXPECT_EQ(m.Calc, &tokens);  // the expression stays for the next conversion
  }
}

TEST_F(MeasureTest, CalcIsZoomedOnce) {
  style.zoom = 2;
  // Only the length is doubled: 300 - 2 * 20 = 260.
  EXPECT_FLOAT_EQ(Decoded(u"calc(100% - 20px)").ToPixels(), 260);
  // The bracket gives 3, times 3 is 9, zoomed once is 18; zooming the inner result again would
  // give more.
  EXPECT_FLOAT_EQ(Decoded(u"calc((1px + 2px) * 3)").ToPixels(), 18);
  EXPECT_EQ(Decoded(u"calc(10px + 1px)").ToIntPixels(), 22);
}

TEST_F(MeasureTest, KeywordFlags) {
  EXPECT_TRUE(Decoded(u"auto").GetAuto());
  EXPECT_TRUE(Decoded(u"none").GetAuto());
  EXPECT_FALSE(Decoded(u"None").GetAuto());  // "none" is compared exactly
  EXPECT_TRUE(Decoded(u"inherit").Flags.Contains(mfInherit));
  TMeasure initial = Decoded(u"initial");
  EXPECT_TRUE(initial.Flags.Contains(mfInitial));
  EXPECT_TRUE(initial.GetAuto());
  TMeasure normal = Decoded(u"normal");
  // Unlike "initial", which reports auto, "normal" also carries mfNotAuto.
  EXPECT_EQ(normal.Flags, (TMeasureFlags{mfNotAuto, mfInitial}));
  EXPECT_EQ(normal.FMUnit, muNone);
  EXPECT_TRUE(Decoded(u"right").Flags.Contains(mfRight));
  // A colour function is no length, so the measure stays auto, as Init leaves it.
  EXPECT_TRUE(Decoded(u"rgb(1,2,3)").GetAuto());
}

TEST_F(MeasureTest, Parse) {
  struct Case {
    const char16_t* text;
    float value;
    TMeasureUnit unit;
  };
  // The exponent is part of the number, so 2e2 is 200, whereas the "e" of 1.5em starts the unit.
  // The "ms" suffix is accepted but records no unit, while "s" records muS.
  const Case cases[] = {
      {u"12px", 12, muPX}, {u"1.5em", 1.5f, muEM}, {u"-3.5", -3.5f, muNone}, {u"50%", 50, muPercent},
      {u"2e2", 200, muNone}, {u"3ms", 3, muNone}, {u"2s", 2, muS}, {u"4rem", 4, muREM}, {u"1vh", 1, muVH},
  };
  for (const Case& c : cases) {
    TMeasure m;
    // Parse needs no owning style, as it only fills in value, unit and flags.
    m.Init(nullptr);
    m.Parse(c.text);
    EXPECT_FALSE(m.GetAuto()) << Utf16ToUtf8(c.text);
    EXPECT_FLOAT_EQ(m.FValue, c.value) << Utf16ToUtf8(c.text);
    EXPECT_EQ(m.FMUnit, c.unit) << Utf16ToUtf8(c.text);
  }
  for (const char16_t* text : {u"px", u"", u"Auto"}) {
    TMeasure m;
    m.Init(nullptr);
    // A known value goes in first, so that text which cannot be read is seen to leave both it and
    // the non-auto state alone. "Auto" is such text, because only the lower-case keyword counts.
    m.Parse(u"7px");
    m.Parse(text);
    EXPECT_FLOAT_EQ(m.FValue, 7) << Utf16ToUtf8(text);
    EXPECT_FALSE(m.GetAuto()) << Utf16ToUtf8(text);
  }
  TMeasure m;
  m.Init(nullptr);
  m.Parse(u"7px");
  m.Parse(u"auto");
  EXPECT_TRUE(m.GetAuto());
  EXPECT_FLOAT_EQ(m.ToPixels(), 0);
  m.Parse(u"inherit");
  EXPECT_TRUE(m.Flags.Contains(mfInherit));
  m.Parse(u"1e99999");  // an absurd exponent neither raises nor overflows into garbage flags
  EXPECT_FALSE(m.GetAuto());
}

TEST_F(MeasureTest, AsString) {
  TMeasure m;
  m.Init(nullptr);
  EXPECT_EQ(m.AsString(), u"auto");
  m.FMUnit = muPX;
  // Setting a value that differs from the stored 0 ends the auto state; the output is rounded to
  // three decimals.
  m.SetValue(1.23456f);
  EXPECT_EQ(m.AsString(), u"1.235px");
  m.SetValue(0);
  // Zero is written without a unit even though FMUnit is still muPX.
  EXPECT_EQ(m.AsString(), u"0");
  m.FMUnit = muNone;
  m.SetValue(3);
  EXPECT_EQ(m.AsString(), u"3");
  m.FMUnit = muDeg;
  m.SetValue(-0.5f);
  EXPECT_EQ(m.AsString(), u"-0.5deg");
}

TEST_F(MeasureTest, SetValueAndPixels) {
  TMeasure m;
  m.Init(nullptr);
  m.SetValue(0);  // equal to the stored value: nothing changes
  EXPECT_TRUE(m.GetAuto());
  m.SetPixels(4);
  EXPECT_EQ(m.FMUnit, muPX);
  EXPECT_FALSE(m.GetAuto());
  EXPECT_FALSE(m.Flags.Contains(mfZero));
  // Going from 4 to 0 is a real change, so unlike the first SetValue(0) it leaves the measure
  // non-auto and flagged as zero.
  m.SetIntPixels(0);
  EXPECT_TRUE(m.Flags.Contains(mfZero));
  EXPECT_FALSE(m.Relative());
  m.SetAuto(true);
  EXPECT_TRUE(m.Relative());
}

TEST(TokenSequence, ReadColor) {
  struct Case {
    const char16_t* text;
    bool ok;
    Cardinal color;
  };
  // Colours are 0xAARRGGBB. An alpha of 0.5 is 127.5 of 255, rounded to 0x80, and an alpha of 7 is
  // limited to 0xFF. Hues wrap, so -120 equals 240, blue. For hsl(120, 60%, 40%) the channels are
  // 0.16, 0.64 and 0.16, which times 255 give 0x29, 0xA3 and 0x29. A var() reference succeeds yet
  // leaves the colour 0.
  const Case cases[] = {
      {u"rgb(255, 0, 0)", true, 0xFFFF0000},   {u"rgba(0, 0, 255, 0.5)", true, 0x800000FF},
      {u"rgb(100%, 0%, 0%)", true, 0xFFFF0000}, {u"rgba(0,0,0,7)", true, 0xFF000000},
      {u"red", true, 0xFFFF0000},               {u"inherit", false, 0},
      {u"var(--x)", true, 0},                   {u"12px", false, 0},
      {u"hsl(120, 60%, 40%)", true, 0xFF29A329}, {u"hsla(0, 100%, 50%, 0.5)", true, 0x80FF0000},
      {u"hsl(240deg 100% 50%)", true, 0xFF0000FF}, {u"hsl(-120, 100%, 50%)", true, 0xFF0000FF},
      {u"hsl(0, 0%, 100%)", true, 0xFFFFFFFF},   {u"hsl(10)", false, 0},
  };
  for (const Case& c : cases) {
    TCSSValue v;
    v.NameToken.Name = u"color";
    TCSSTokenizer tk(c.text, true);
    for (;;) {
      bool more = tk.Next();
      if (tk.Eof) break;
      if (tk.Token.CType != ctSpace) v.Tokens.push_back(tk.Token);
      if (!more) break;
    }
    TCSSTokenSequence seq;
    seq.Init(&v.Tokens);
    // Starts at 0 so that the failing cases also show that nothing was written.
    Cardinal color = 0;
    EXPECT_EQ(seq.ReadColor(color), c.ok) << Utf16ToUtf8(c.text);
    EXPECT_EQ(color, c.color) << Utf16ToUtf8(c.text);
  }
}

TEST(TokenSequence, Cursor) {
  TCSSTokens toks(3);
  TCSSTokenSequence seq;
  seq.Init(&toks);
  EXPECT_EQ(seq.T, &toks[0]);
  EXPECT_TRUE(seq.Next(2));
  EXPECT_EQ(seq.Position(), 2);
  // The last index is 2, so this step fails: it sets Eof but leaves the position where it was.
  EXPECT_FALSE(seq.Next(1));
  EXPECT_TRUE(seq.Eof);
  EXPECT_EQ(seq.Position(), 2);
  seq.InitStore(toks);
  toks.clear();  // the sequence reads its own copy
  EXPECT_EQ(seq.Count, 3);
  // Succeeds only because InitStore also rewound the cursor, which had stood at the end.
  EXPECT_TRUE(seq.Next(1));
  TCSSTokens none;
  seq.Init(&none);
  EXPECT_TRUE(seq.Eof);
  EXPECT_EQ(seq.T, nullptr);
}

}  // namespace
}  // namespace ht

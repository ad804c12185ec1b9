/*
 * Checks how an element's computed style is filled from CSS declarations, how its getters answer,
 * and how a style pass keeps a whole tree consistent. The fixture tests parse declaration text
 * into compiled values, gather them in a weight list that rises in priority, apply the list to the
 * style of a lone child or its parent, and then read fields or getters back. The later tests build
 * a small styled document from markup and a sheet, change it, and compare what the styles answer
 * with an independent calculation. Compiled values are referred to by pointer, so the sheets and
 * lists behind them have to outlive the style that uses them.
 */
#include "css/css_computed_style.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/fast_string_list.h"
#include "css/css_background.h"
#include "css/css_keyframes.h"
#include "css/css_style_sheet.h"
#include "css/css_styled_node.h"
#include "css/css_transition.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Records the nodes told that their style changed.
class TCountingNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TCountingNode, TStyledHTMLNode)

 public:
  // Points at a vector owned by the running test. StyleChanged uses it without a null check, so it
  // has to be set before a node of this class can report a change.
  static inline std::vector<TStyledHTMLNode*>* Calls = nullptr;
  void StyleChanged(Boolean ForceRecalc) override {
    // The node is recorded before the base method runs, so the order in Calls is the order in
    // which nodes were told, whatever the base method goes on to do.
    Calls->push_back(this);
    TStyledHTMLNode::StyleChanged(ForceRecalc);
  }
};
HT_DEFINE_CLASS(TCountingNode)

// A node whose viewport is a rectangle of its document's, at a surface scale of 2.
class TViewportNode : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TViewportNode, TStyledHTMLNode)

 public:
  TRectF Viewport{0, 0, 1000, 500};
  // Hands out the address of the member, so a caller sees the current rectangle and the pointer
  // lasts as long as the node.
  TRectF* ViewportRect() override { return &Viewport; }
  // Pixel results for viewport units are divided by this: 10vw of a width of 1000 gives 100 / 2 =
  // 50.
  Single ViewportScale() override { return 2; }
};
HT_DEFINE_CLASS(TViewportNode)

// Styles made by hand: each list is built from declaration lists, ascending in the order given, and applied to the
// style of a lone node (or of a child under a parent).
class ComputedStyleTest : public ::testing::Test {
 protected:
  // Builds a two-level tree for each test: a div as the root, with no parent of its own, and a p
  // below it. The root is what the tests use for the cases where inheritance has nowhere further
  // to go.
  void SetUp() override {
    parent = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"div");
    node = static_cast<TStyledHTMLNode*>(parent->AddChild(TStyledHTMLNode::ClassRef()));
    node->SetTag(u"p");
  }

  // Both accessors dereference the node's base style directly, so they rely on a styled node
  // having one from its creation.
  TBaseElementStyle& Parent() { return *AsStyledNode(parent.get())->BaseStyle(); }
  TBaseElementStyle& Style() { return *node->BaseStyle(); }

  // The compiled declarations of a declaration list, kept alive with the fixture.
  std::vector<PCSSValue> Declarations(const String& Text) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    sheet->ParseValues(Text, -1);
    std::vector<PCSSValue> r;
    // Text that yields no section gives an empty vector, which is how a case with an empty
    // declaration string ends up applying nothing.
    if (sheet->SectionCount() > 0)
      for (TCSSValue& v : sheet->Section(0)->CompiledValues) r.push_back(&v);
    // The returned pointers lead into the sheet's section, so the sheet must not die here. Moving
    // the unique_ptr leaves the sheet itself where it is, and the pointers stay valid.
    sheets.push_back(std::move(sheet));
    return r;
  }

  // One weight list from several declaration lists, each list one weight above the one before.
  const TCSSWeightList& List(std::initializer_list<String> Texts) {
    // Each list sits behind its own unique_ptr, so the reference returned stays good when the
    // vector grows. Tests depend on this when they hold one list while building a second.
    lists.push_back(std::make_unique<TCSSWeightList>());
    TCSSWeightList& wl = *lists.back();
    Cardinal weight = 1;
    for (const String& t : Texts) {
      // The declarations of one text share a weight, so among them their order decides: the later
      // one ranks higher. For "opacity: 0.5; color: red" the style ends up with color first, then
      // opacity.
      for (PCSSValue v : Declarations(t)) wl.AddValue(weight, weight, v);
      ++weight;
    }
    return wl;
  }

  // Applying without Prepend replaces the style's declarations, but it does not reset computed
  // fields such as the text style. Tests that need a clean start call Reset or clear the field
  // themselves.
  void Apply(TBaseElementStyle& S, std::initializer_list<String> Texts, Boolean Prepend = false) {
    S.ApplyWeightList(List(Texts), Prepend);
  }

  // Reads the bit set rather than the declaration list. The two can differ: a winning "width:
  // auto" is in FProps while its bit is off.
  Boolean Declares(const TBaseElementStyle& S, TCSSProperty Id) { return S.PropertySet[static_cast<size_t>(Id)]; }

  std::unique_ptr<THtmlNode> parent;
  TStyledHTMLNode* node = nullptr;
  std::vector<std::unique_ptr<TCSSStyleSheet>> sheets;
  std::vector<std::unique_ptr<TCSSWeightList>> lists;
};

TEST_F(ComputedStyleTest, AnEmptyListLeavesNothingDeclared) {
  // Three declarations go in first, so that the empty list has something to remove; the assertion
  // below makes sure they really arrived.
  Apply(Style(), {u"width: 10px; margin-left: 5px; background-color: red"});
  ASSERT_FALSE(Style().FProps.empty());
  Style().ApplyWeightList(TCSSWeightList(), false);
  EXPECT_TRUE(Style().FProps.empty());
  EXPECT_TRUE(Style().PropertySet.none());
  EXPECT_TRUE(Style().GeneralProps.Empty());
}

TEST_F(ComputedStyleTest, TheWinnerIsKeptAndAWinningAutoLengthCountsAsUndeclared) {
  // Values 0, 1 and 2 get weights 1, 2 and 3. Value 1 beats value 0 for width, so two declarations
  // survive: margin-left with weight 3, then width with weight 2.
  const TCSSWeightList& wl = List({u"width: 100px", u"width: auto", u"margin-left: auto"});
  Style().ApplyWeightList(wl, false);
  ASSERT_EQ(Style().FProps.size(), 2u);
  EXPECT_EQ(Style().FProps[0], wl.Value(2));  // highest priority first
  EXPECT_EQ(Style().FProps[1], wl.Value(1));
  // The auto declaration still wins and can be found as the style's own, so it hides the weaker
  // 100px even though width does not count as declared.
  EXPECT_EQ(Style().OwnProp(cspWidth), wl.Value(1));
  EXPECT_FALSE(Declares(Style(), cspWidth));
  EXPECT_TRUE(Declares(Style(), cspMarginLeft));  // margins stay declared when auto
  EXPECT_TRUE(Style().Width().GetAuto());
}

TEST_F(ComputedStyleTest, EveryApplyRoutineRunsLowestPriorityFirst) {
  // The same two declarations are applied in both orders. The weaker one writes the field first
  // and the stronger one overwrites it, so the result follows the last text given each time.
  Apply(Style(), {u"font-weight: bold", u"font-weight: normal"});
  EXPECT_FALSE(Style().CalculatedTextStyle.Contains(hfsBold));
  Apply(Style(), {u"font-weight: normal", u"font-weight: bold"});
  EXPECT_TRUE(Style().CalculatedTextStyle.Contains(hfsBold));
}

TEST_F(ComputedStyleTest, PrependPutsAKeyframeStepBeforeTheElementsOwnDeclarations) {
  const TCSSWeightList& own = List({u"opacity: 0.5; color: red"});
  Style().ApplyWeightList(own, false);
  const TCSSWeightList& step = List({u"opacity: 1"});
  // Prepending keeps what is already there: one step declaration in front of the two from the
  // element gives three entries, with opacity present twice. Lookups take the first match, so the
  // step's 1 hides the element's 0.5.
  Style().ApplyWeightList(step, true);
  ASSERT_EQ(Style().FProps.size(), 3u);
  EXPECT_EQ(Style().OwnProp(cspOpacity), step.Value(0));
  // The element's own stays behind it (a rule's later declarations rank higher: color, then opacity).
  EXPECT_EQ(Style().FProps[2]->PropID(), cspOpacity);
  Single opacity = 0;
  ASSERT_TRUE(Style().GetNumberProp(cspOpacity, opacity, false, false));
  EXPECT_FLOAT_EQ(opacity, 1);
}

TEST_F(ComputedStyleTest, FontWeightNumbersAndKeywords) {
  struct Case {
    const char16_t* value;
    THtFontStyles styles;
  };
  // The numeric cases sit around the limits: 600 still counts as normal and 601 is bold, 350 is
  // light and 250 ultra light. A fractional 1.5 sets no style at all.
  const Case cases[] = {
      {u"250", {hfsUltraLight}}, {u"350", {hfsLight}}, {u"400", {}},        {u"600", {}},
      {u"601", {hfsBold}},       {u"bold", {hfsBold}}, {u"bolder", {hfsBold}}, {u"lighter", {hfsLight}},
      {u"normal", {}},           {u"1.5", {}},         {u"900", {hfsBold}},
  };
  for (const Case& c : cases) {
    // Applying does not clear the text style by itself, so each case starts from an empty set and
    // cannot pass on bits left by the one before.
    Style().CalculatedTextStyle = {};
    Apply(Style(), {String(u"font-weight: ") + c.value});
    EXPECT_EQ(Style().CalculatedTextStyle, c.styles) << Utf16ToUtf8(c.value);
  }
}

TEST_F(ComputedStyleTest, ZIndexAndZoomAreReadWithinLimits) {
  // The value is held between -100000000 and 100000000, so 2000000000 comes back as the upper
  // limit.
  Apply(Style(), {u"z-index: 2000000000"});
  EXPECT_EQ(Style().ZIndex, 100000000);
  Apply(Style(), {u"z-index: -3000000000"});  // an integer whatever the number
  EXPECT_EQ(Style().ZIndex, -100000000);
  Apply(Style(), {u"z-index: 2.5"});
  EXPECT_EQ(Style().ZIndex, 2);  // halves to even
  // Zoom is stored as a factor, so 150% and 1.5 would be the same value, and a plain number is
  // taken as it is.
  Apply(Style(), {u"zoom: 150%"});
  EXPECT_FLOAT_EQ(Style().Zoom, 1.5f);
  Apply(Style(), {u"zoom: 2"});
  EXPECT_FLOAT_EQ(Style().Zoom, 2);
}

TEST_F(ComputedStyleTest, TransitionShorthandListsOneObjectPerProperty) {
  // A property named twice gets one object, and the first item wins: the duration stays 500 ms and
  // the later 1s is dropped. Times are kept in milliseconds, and a delay that was not given is -1.
  Apply(Style(), {u"transition: opacity 0.5s, opacity 1s"});
  ASSERT_TRUE(Style().Transitions);
  ASSERT_EQ(Style().Transitions->Count(), 1);
  const auto* t = static_cast<TCSSTransition*>(Style().Transitions->Objects(0));
  EXPECT_EQ(t->Duration, 500);
  EXPECT_EQ(t->Delay, -1);
  EXPECT_EQ(t->PropRec, FindCSSProperty(u"opacity"));

  // The list survives from one apply to the next and existing entries are not replaced, so it is
  // dropped here to let the next shorthand start from nothing.
  Style().Transitions.reset();
  // The background item spreads into background-color and background-image, which with "all" makes
  // three objects. Of the two times in one item the first is the duration and the second the
  // delay.
  Apply(Style(), {u"transition: background 1s ease-in 200ms, all 200s"});
  TFastStringList& list = *Style().Transitions;
  ASSERT_EQ(list.Count(), 3);
  const Integer color = list.IndexOf(u"background-color");
  const Integer image = list.IndexOf(u"background-image");
  const Integer all = list.IndexOf(u"all");
  ASSERT_TRUE(color >= 0 && image >= 0 && all >= 0);
  const auto* c = static_cast<TCSSTransition*>(list.Objects(color));
  EXPECT_EQ(c->PropRec->ID, cspBackgroundColor);
  EXPECT_EQ(c->Duration, 1000);
  EXPECT_EQ(c->Timing, tmEaseIn);
  EXPECT_EQ(c->Delay, 200);
  EXPECT_EQ(static_cast<TCSSTransition*>(list.Objects(image))->PropRec->ID, cspBackgroundImage);
  // Durations stop at 100000 ms, so the 200 s given here become 100 s.
  EXPECT_EQ(static_cast<TCSSTransition*>(list.Objects(all))->Duration, 100000);
  // "all" stands for no single property, so its record pointer is null. Code that follows PropRec
  // has to allow for that.
  EXPECT_EQ(static_cast<TCSSTransition*>(list.Objects(all))->PropRec, nullptr);

  // A repeated background item adds nothing; transition-duration sets every object.
  Apply(Style(), {u"transition: background 3s", u"transition-duration: 0.25s"});
  EXPECT_EQ(list.Count(), 3);
  for (Integer i = 0; i < list.Count(); ++i) EXPECT_EQ(static_cast<TCSSTransition*>(list.Objects(i))->Duration, 250);
}

TEST_F(ComputedStyleTest, AnimationShorthandStartsANewAnimationOnlyWhenNameOrDurationChange) {
  // An infinite animation is stored with -1 iterations; without a count the number is 1, as the
  // later cases show.
  Apply(Style(), {u"animation: spin 2s linear infinite"});
  ASSERT_TRUE(Style().Animation);
  TCSSAnimation* a = Style().Animation.get();
  EXPECT_EQ(a->Name, u"spin");
  EXPECT_EQ(a->Duration, 2000);
  EXPECT_EQ(a->Timing, tmLinear);
  EXPECT_EQ(a->Iterations, -1);
  EXPECT_TRUE(a->Running);

  // The same animation with another timing goes on as it is.
  a->Elapsed = 700;
  // Reset stops the animation but keeps the object and its progress. That lets a restyle which
  // declares the same animation again pick it up where it was, instead of starting over.
  Style().Reset();
  EXPECT_FALSE(a->Running);
  Apply(Style(), {u"animation: spin 2s ease-out"});
  // Name and duration match, so the object is only set running again. The new ease-out is ignored
  // and Elapsed stays at 700.
  EXPECT_EQ(Style().Animation.get(), a);
  EXPECT_EQ(a->Timing, tmLinear);
  EXPECT_EQ(a->Elapsed, 700);
  EXPECT_TRUE(a->Running);

  // Another name or duration is another animation: it takes the new values and starts again.
  Apply(Style(), {u"animation: pulse 3s ease-in 1s"});
  EXPECT_EQ(a->Name, u"pulse");
  EXPECT_EQ(a->Duration, 3000);
  EXPECT_EQ(a->Timing, tmEaseIn);
  EXPECT_EQ(a->Delay, 1000);
  EXPECT_EQ(a->Iterations, 1);
  EXPECT_EQ(a->Elapsed, 0);
  Apply(Style(), {u"animation: pulse 500s"});
  // The name is the same but the duration differs, so this counts as another animation. Its 500 s
  // are cut to the limit of 100000 ms.
  EXPECT_EQ(a->Duration, 100000);

  // Without a duration nothing is made.
  Style().Animation.reset();
  Apply(Style(), {u"animation: spin linear"});
  EXPECT_FALSE(Style().Animation);
}

TEST_F(ComputedStyleTest, TextDecorationInheritCopiesTheParentsTextStyle) {
  Apply(Parent(), {u"font-weight: bold; font-style: italic; text-decoration: underline"});
  ASSERT_EQ(Parent().CalculatedTextStyle, (THtFontStyles{hfsBold, hfsItalic, hfsUnderline}));
  Style().CalculatedTextStyle = {hfsStrikeOut};
  // The value is put together by hand from a name and a single identifier token, so that
  // ApplyValue can be called directly instead of through a weight list.
  TCSSValue v;
  v.NameToken.Name = u"text-decoration";
  v.Tokens.resize(1);
  v.Tokens[0].CType = ctIdent;
  v.Tokens[0].Name = u"inherit";
  // The property name has to be resolved before the value can be applied, so a failure here ends
  // the test.
  ASSERT_TRUE(InitCSSValue(v, nullptr));
  TCSSTokenSequence seq;
  seq.Init(&v.Tokens);
  Style().ApplyValue(v, seq);
  // The whole set is copied, not just the lines: bold and italic come along, and the node's own
  // strike-out is lost because the parent does not have it.
  EXPECT_EQ(Style().CalculatedTextStyle, (THtFontStyles{hfsBold, hfsItalic, hfsUnderline}));
  // At the root only the line bits are cleared.
  Parent().CalculatedTextStyle = {hfsBold, hfsUnderline, hfsStrikeOut};
  // The first ApplyValue has read from the sequence, so it is set to the start of the tokens again
  // before the second use.
  seq.Init(&v.Tokens);
  Parent().ApplyValue(v, seq);
  EXPECT_EQ(Parent().CalculatedTextStyle, THtFontStyles{hfsBold});
}

TEST_F(ComputedStyleTest, ColorLookupWalksUpAndFallsBackToTheDefaultTextColor) {
  Cardinal c = 0;
  // With inheritance allowed and nothing declared anywhere, color still succeeds with a default.
  // Background-color has no such default and reports failure, and so does color when inheritance
  // is off.
  EXPECT_TRUE(Style().GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF000000u);  // the node's default text colour
  c = 0;
  EXPECT_FALSE(Style().GetColorProp(cspBackgroundColor, c, true, false));
  EXPECT_FALSE(Style().GetColorProp(cspColor, c, false, false));

  Apply(Parent(), {u"color: #102030; background-color: blue"});
  Apply(Style(), {u"color: inherit; background-color: inherit"});
  // An inherit declaration on the node goes on at the parent even without AInherit.
  ASSERT_TRUE(Style().GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFF102030u);
  ASSERT_TRUE(Style().GetColorProp(cspBackgroundColor, c, false, false));
  EXPECT_EQ(c, 0xFF0000FFu);
  // The group flag for an inherited background depends on the parent, so the parent has to be
  // styled before the child for this to come out right.
  EXPECT_TRUE(Style().GeneralProps.Contains(cgBackground));  // the parent has a background
  EXPECT_EQ(Style().BackgroundColor(), 0xFF0000FFu);
}

TEST_F(ComputedStyleTest, RunningTransitionsAnswerBeforeDeclarations) {
  Apply(Style(), {u"color: red; opacity: 0.5; width: 10px; transition: color 1s, opacity 1s, width 1s"});
  Cardinal c = 0;
  Single n = 0;
  TMeasure m;
  // The last argument asks for running transitions to be considered. A transition that is merely
  // declared does not count, so the declared red is returned.
  ASSERT_TRUE(Style().GetColorProp(cspColor, c, false, true));
  EXPECT_EQ(c, 0xFFFF0000u);  // nothing runs yet
  TFastStringList& list = *Style().Transitions;
  // Each object gets both a colour and a number, and the getter that is called picks the one that
  // fits its property.
  for (Integer i = 0; i < list.Count(); ++i) {
    auto* t = static_cast<TCSSTransition*>(list.Objects(i));
    t->Running = true;
    t->CurrentColor = 0xFF00FF00u;
    t->CurrentValue = 40;
  }
  // With a zoom of 2 the current value 40 is handed out as a measure of 20, which converts back to
  // 20 * 2 = 40. The declared 10px gives 10 * 2 = 20.
  Style().Zoom = 2;
  ASSERT_TRUE(Style().GetColorProp(cspColor, c, false, true));
  EXPECT_EQ(c, 0xFF00FF00u);
  ASSERT_TRUE(Style().GetNumberProp(cspOpacity, n, false, true));
  EXPECT_FLOAT_EQ(n, 40);
  Style().GetMeasureProp(cspWidth, m, nullptr, false, true);
  EXPECT_FLOAT_EQ(m.ToPixels(), 40);  // divided by the zoom, so converting gives the current value back
  Style().GetMeasureProp(cspWidth, m, nullptr, false, false);
  EXPECT_FLOAT_EQ(m.ToPixels(), 20);
}

TEST_F(ComputedStyleTest, ApplyPseudoClassTellsParentThenNodeOnlyOnChange) {
  std::vector<TStyledHTMLNode*> calls;
  TCountingNode::Calls = &calls;
  auto p = THtmlNode::CreateTagged(TCountingNode::ClassRef(), u"div");
  auto* child = static_cast<TStyledHTMLNode*>(p->AddChild(TCountingNode::ClassRef()));
  // The return value says whether the state changed. Setting hover a second time returns false and
  // tells no node, so the call count stays at 2.
  EXPECT_TRUE(child->BaseStyle()->ApplyPseudoClass(pcHover, true));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], p.get());
  EXPECT_EQ(calls[1], child);
  EXPECT_FALSE(child->BaseStyle()->ApplyPseudoClass(pcHover, true));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(child->BaseStyle()->CurrentPC.Contains(pcHover));
  EXPECT_TRUE(child->BaseStyle()->ApplyPseudoClass(pcHover, false));
  EXPECT_FALSE(child->BaseStyle()->CurrentPC.Contains(pcHover));
}

TEST_F(ComputedStyleTest, InheritTakesTheValueFieldsAndATableOnlyTheDirection) {
  Apply(Parent(), {u"white-space: pre; word-break: break-all; font-weight: bold; direction: rtl; zoom: 2"});
  Style().Inherit(Parent());
  EXPECT_EQ(Style().WhiteSpace, wsPre);
  EXPECT_EQ(Style().CalculatedWordBreak, wbBreakAll);
  EXPECT_TRUE(Style().CalculatedTextStyle.Contains(hfsBold));
  EXPECT_EQ(Style().CalculatedDirection, cdRTL);
  EXPECT_FLOAT_EQ(Style().Zoom, 2);

  // Inherit writes just the fields it takes over, so without this reset the values from the first
  // half would still be there and hide what a table leaves alone.
  Style().Reset();
  node->SetTag(u"table");
  Style().Inherit(Parent());
  EXPECT_EQ(Style().WhiteSpace, wsNormal);
  EXPECT_EQ(Style().CalculatedWordBreak, wbNormal);
  EXPECT_TRUE(Style().CalculatedTextStyle.Empty());
  EXPECT_EQ(Style().CalculatedDirection, cdRTL);
}

TEST_F(ComputedStyleTest, AKeywordInheritTakesTheParentsValueNeverTheMarker) {
  Apply(Parent(), {u"position: absolute; white-space: nowrap; display: flex; visibility: hidden; "
                   u"font-weight: bold"});
  // The two texts give font-weight a weaker "normal" and a stronger "inherit". The weaker one is
  // applied first, and the inherit must then bring the parent's bold back.
  Apply(Style(), {u"font-weight: normal",
                  u"position: inherit; white-space: inherit; display: inherit; visibility: inherit; "
                  u"font-weight: inherit"});
  EXPECT_EQ(Style().fPosition, epAbsolute);
  EXPECT_EQ(Style().WhiteSpace, wsNowrap);
  EXPECT_EQ(Style().fDisplay, dsFlex);
  EXPECT_EQ(Style().Visibility, cvHidden);
  EXPECT_TRUE(Style().CalculatedTextStyle.Contains(hfsBold));
  // At the root an inherit keeps the value the field had.
  Parent().Reset();
  // The root has no parent to copy from, so after the reset the fields stay at static and inline.
  Apply(Parent(), {u"position: inherit; display: inherit"});
  EXPECT_EQ(Parent().fPosition, epStatic);
  EXPECT_EQ(Parent().fDisplay, dsInline);
}

TEST_F(ComputedStyleTest, ResetClearsTheComputedFieldsOnly) {
  Apply(Style(), {u"display: block; position: relative; z-index: 3; clear: both; font-style: italic; "
                  u"white-space: pre; direction: rtl; visibility: hidden; zoom: 2; background-image: url(a.png); "
                  u"animation: spin 1s"});
  // Pseudo-class state is set by hand to show that it is not a computed field: it has to survive a
  // reset, as do the declarations, or the next match would lose the hover.
  Style().CurrentPC.Include(pcHover);
  const size_t props = Style().FProps.size();
  Style().Reset();
  EXPECT_EQ(Style().fDisplay, dsInline);
  EXPECT_EQ(Style().fPosition, epStatic);
  EXPECT_EQ(Style().ZIndex, 0);
  EXPECT_EQ(Style().Clear, 0);
  EXPECT_TRUE(Style().CalculatedTextStyle.Empty());
  EXPECT_EQ(Style().WhiteSpace, wsNormal);
  EXPECT_EQ(Style().CalculatedDirection, cdLTR);
  EXPECT_EQ(Style().Visibility, cvVisible);
  EXPECT_FLOAT_EQ(Style().Zoom, 1);
  // The background object itself is kept and only emptied, so pointers to it remain usable after a
  // reset.
  ASSERT_NE(Style().ExistingBackground(), nullptr);
  EXPECT_TRUE(Style().ExistingBackground()->ImageURL.empty());
  EXPECT_FALSE(Style().Animation->Running);
  EXPECT_EQ(Style().FProps.size(), props);
  EXPECT_TRUE(Style().CurrentPC.Contains(pcHover));
}

TEST_F(ComputedStyleTest, GeneralPropsTellWhichGroupsApply) {
  struct Case {
    const char16_t* decls;
    TCSSGeneralProperties general;
    TCSSGeneralProperties relative;
  };
  // A group counts when at least one side has a visible effect: a zero margin, an auto padding and
  // a border style of none leave it out. In "margin: 0 5%" the percentage puts margin in both
  // sets, because its size depends on something else.
  const Case cases[] = {
      {u"margin-left: 0", {}, {}},
      {u"margin-left: 4px", {cgMargin}, {}},
      {u"margin: 0 5%", {cgMargin}, {cgMargin}},
      {u"padding-top: auto", {}, {}},
      {u"padding: 2px", {cgPadding}, {}},
      {u"border-top-style: none", {}, {}},
      {u"border-bottom-style: dashed", {cgBorder}, {}},
      {u"border-radius: 3px", {cgBorder}, {}},
      {u"background-image: url(x.png)", {cgBackground}, {}},
      {u"background-color: inherit", {}, {}},  // the parent has no background
      {u"background: red", {cgBackground}, {}},
  };
  for (const Case& c : cases) {
    Apply(Style(), {c.decls});
    EXPECT_EQ(Style().GeneralProps, c.general) << Utf16ToUtf8(c.decls);
    EXPECT_EQ(Style().RelativeProps, c.relative) << Utf16ToUtf8(c.decls);
  }
}

TEST_F(ComputedStyleTest, BorderSideWidths) {
  Apply(Style(), {u"border-top-width: 5px; border-top-style: none; border-right-style: solid; "
                  u"border-bottom-style: hidden; border-left-style: dotted; border-left-width: 2em"});
  // Em widths are converted when they are read, so setting the font size after applying still
  // counts: 2em * 10 = 20.
  Style().IntFontSize = 10;
  EXPECT_FLOAT_EQ(Style().BorderTopWidth().ToPixels(), 0);  // no visible style: no width
  EXPECT_FLOAT_EQ(Style().BorderRightWidth().ToPixels(), 3);  // a style without a width
  EXPECT_FLOAT_EQ(Style().BorderBottomWidth().ToPixels(), 0);
  EXPECT_FLOAT_EQ(Style().BorderLeftWidth().ToPixels(), 20);
  EXPECT_TRUE(Style().GeneralProps.Contains(cgBorder));
  // An empty list of texts takes every declaration away, so the side falls back to no style and no
  // width.
  Apply(Style(), {});
  EXPECT_FLOAT_EQ(Style().BorderTopWidth().ToPixels(), 0);
  EXPECT_EQ(Style().BorderSideStyle(cspBorderTop, cspBorderTopStyle, 0), lsNone);
}

TEST_F(ComputedStyleTest, FontSizeRefersToTheParentsFontSize) {
  Parent().IntFontSize = 20;
  Style().IntFontSize = 99;  // never the reference of the node's own font size
  struct Case {
    const char16_t* decls;
    float pixels;
  };
  // Relative sizes multiply the parent's 20: 150% gives 30 and 2em gives 40. Had the node's own 99
  // been used, 2em would give 198. An empty declaration text passes the parent's size on
  // unchanged.
  const Case cases[] = {
      {u"", 20},           {u"font-size: 150%", 30},  {u"font-size: 2em", 40},
      {u"font-size: 12px", 12}, {u"font: bold 11px/1.5 Arial", 11}, {u"font-size: medium", 18},
  };
  for (const Case& c : cases) {
    Apply(Style(), {c.decls});
    EXPECT_FLOAT_EQ(Style().FontSize().ToPixels(), c.pixels) << Utf16ToUtf8(c.decls);
  }
  // At the root, without declarations, its own font size.
  Parent().IntFontSize = 13;
  EXPECT_FLOAT_EQ(Parent().FontSize().ToPixels(), 13);
}

TEST_F(ComputedStyleTest, FontFamilyIsTheFirstFamilyOfTheList) {
  EXPECT_EQ(Style().FontFamily(), u"Arial");  // the node's default
  // The unquoted name keeps its spaces and ends at the comma. The child declares nothing yet, so
  // it answers with the parent's family; later its own declaration takes over, without the quotes.
  Apply(Parent(), {u"font-family: Times New Roman, serif"});
  EXPECT_EQ(Style().FontFamily(), u"Times New Roman");
  Apply(Style(), {u"font-family: 'Comic Sans', cursive"});
  EXPECT_EQ(Style().FontFamily(), u"Comic Sans");
}

TEST_F(ComputedStyleTest, SameStyleComparesCountsAndBackgrounds) {
  Apply(Style(), {u"color: red"});
  TBaseElementStyle& other = Parent();
  // The flag decides whether declaration counts matter. With true the styles pass before anything
  // is saved; with false the number of declarations must first agree with what SaveLastProps
  // stored.
  EXPECT_TRUE(Style().SameStyle(other, true));
  EXPECT_FALSE(Style().SameStyle(other, false));  // one declaration, none saved
  Style().SaveLastProps();
  EXPECT_TRUE(Style().SameStyle(other, false));   // no backgrounds on either side
  Style().Background().ImageURL = u"a.png";
  EXPECT_FALSE(Style().SameStyle(other, false));
  other.Background().ImageURL = u"a.png";
  EXPECT_TRUE(Style().SameStyle(other, false));
  // Gradient stops are compared by the identity of the shared array, not by content, so two styles
  // match again once they share the same pointer.
  Style().Background().Gradient.Stops = std::make_shared<TGradientStops>(1);
  EXPECT_FALSE(Style().SameStyle(other, false));
  other.Background().Gradient.Stops = std::make_shared<TGradientStops>(1);
  EXPECT_FALSE(Style().SameStyle(other, false));  // equal contents, not the same array
  other.Background().Gradient.Stops = Style().Background().Gradient.Stops;
  EXPECT_TRUE(Style().SameStyle(other, false));
}

TEST_F(ComputedStyleTest, DeletePropsKeepsTheOrderOfTheRest) {
  Apply(Style(), {u"color: red; width: 3px; opacity: 0.5"});
  TCSSproperties gone;
  // Before the call the order is opacity, width, color. Taking out width must leave the other two
  // in that order, since position in the list is priority, and must clear the bit for width too.
  gone.set(cspWidth);
  Style().DeleteProps(gone);
  ASSERT_EQ(Style().FProps.size(), 2u);
  EXPECT_EQ(Style().FProps[0]->PropID(), cspOpacity);  // later declarations of a rule rank higher
  EXPECT_EQ(Style().FProps[1]->PropID(), cspColor);
  EXPECT_FALSE(Declares(Style(), cspWidth));
}

TEST_F(ComputedStyleTest, SaveLastPropsKeepsEachValueByType) {
  node->OuterRect = {0, 0, 0, 0};
  Apply(Style(), {u"width: 2em; opacity: 0.25; color: #010203; display: block; transition: color 1s; "
                  u"font-family: Arial"});
  Style().IntFontSize = 10;
  // Lengths are turned into pixels at the moment of saving, so the font size has to be set before
  // this call. 2em at 10 is saved as 20, with the unconverted 2 kept in RawValue.
  Style().SaveLastProps();
  ASSERT_EQ(Style().FLastProps.size(), Style().FProps.size());
  for (const TCSSPropValueRec& r : Style().FLastProps) {
    ASSERT_NE(r.Decl, nullptr);
    switch (r.Prop->ID) {
      case cspWidth:
        EXPECT_FLOAT_EQ(r.AsSingle(), 20);
        EXPECT_FLOAT_EQ(r.RawValue, 2);
        break;
      case cspOpacity:
        EXPECT_FLOAT_EQ(r.AsSingle(), 0.25f);
        break;
      case cspColor:
        EXPECT_EQ(r.Value, 0xFF010203u);
        break;
      case cspDisplay:
        EXPECT_EQ(r.Value, static_cast<Cardinal>(dsBlock));
        break;
      case cspTransition:
        // A transition has no single number to keep, so a hash of its tokens stands in for it and
        // shows whether the declaration has changed. Types without a saved form, such as
        // font-family, keep 0.
        EXPECT_EQ(r.Value, r.Decl->TokensHash());
        break;
      default:
        EXPECT_EQ(r.Value, 0u);
        break;
    }
  }
}

TEST_F(ComputedStyleTest, TheBackgroundMeasuresBelongToTheStyle) {
  TElementBackground& b = Style().Background();
  EXPECT_EQ(b.SizeX.Style, &Style());
  EXPECT_EQ(b.PositionY.Style, &Style());
  // The measures hold pointers to the node's inner sizes rather than copies, so a later layout
  // change is seen without applying the style again.
  EXPECT_EQ(b.SizeX.Parent, &node->InnerWidth);
  EXPECT_EQ(b.PositionY.Parent, &node->InnerHeight);
  EXPECT_EQ(b.Gradient.CenterX.Parent, nullptr);
  Apply(Style(), {u"background-image: url(a.png); background-position: 10px 50%; background-size: cover"});
  EXPECT_EQ(b.ImageURL, u"a.png");
  EXPECT_EQ(b.Size, bsCover);
  node->InnerHeight = 50;
  // 50% of the inner height 50 set just above is 25, although the position was applied before that
  // height was known.
  EXPECT_FLOAT_EQ(b.PositionY.ToPixels(), 25);
  EXPECT_FLOAT_EQ(b.PositionX.ToPixels(), 10);
  Apply(Style(), {u"background-image: none"});
  EXPECT_TRUE(b.ImageURL.empty());
}

TEST_F(ComputedStyleTest, LengthsConvertThroughTheOwningStyle) {
  TStyledDocument doc(u"<html><body><p>x</p></body></html>",
                      u"html { font-size: 20px } body { zoom: 2 } p { font-size: 10px }");
  TBaseElementStyle& p = doc.Style(u"p");
  // The stored font size stays unzoomed; zoom comes in when a length is converted. So 1.5rem is
  // 1.5 * 20 * 2 = 60 and 2em is 2 * 10 * 2 = 40.
  EXPECT_FLOAT_EQ(p.IntFontSize, 10);
  TMeasure m;
  m.Init(&p);
  m.Parse(u"1.5rem");
  EXPECT_FLOAT_EQ(m.ToPixels(), 60);  // the html element's 20 px, zoomed
  m.Parse(u"2em");
  EXPECT_FLOAT_EQ(m.ToPixels(), 40);

  auto v = THtmlNode::CreateTagged(TViewportNode::ClassRef(), u"div");
  // Init ties the same measure to another style, and what is parsed afterwards converts through
  // that one.
  m.Init(AsStyledNode(v.get())->BaseStyle());
  m.Parse(u"10vw");
  EXPECT_FLOAT_EQ(m.ToPixels(), 50);  // 10% of 1000 / 2
  m.Parse(u"10vh");
  EXPECT_FLOAT_EQ(m.ToPixels(), 25);
  // A node without a parent has no html element to refer to, so rem uses the node's own default
  // font size of 13.
  m.Parse(u"1rem");
  EXPECT_FLOAT_EQ(m.ToPixels(), 13);  // no parent
}

TEST(StylePass, StructuralPseudoClassesMatchThroughTheStyle) {
  TStyledDocument doc(u"<ul><li>a</li><li class=x>b</li><li>c</li></ul><p></p>",
                      u"li:first-child { color: red } li:last-child { color: blue } p:empty { color: green } "
                      u"li:only-of-type { color: black } p:only-of-type { font-style: italic }");
  auto color = [&](const String& sel) {
    Cardinal c = 0;
    // Inheritance is off and the result is ignored on purpose: a node without a colour of its own
    // leaves c at 0, which the li in the middle is expected to show.
    doc.Style(sel).GetColorProp(cspColor, c, false, false);
    return c;
  };
  EXPECT_EQ(color(u"li"), 0xFFFF0000u);
  EXPECT_EQ(color(u"li.x"), 0u);
  EXPECT_EQ(color(u"li:last-child"), 0xFF0000FFu);
  EXPECT_EQ(color(u"p"), 0xFF008000u);
  EXPECT_TRUE(doc.Style(u"p").CalculatedTextStyle.Contains(hfsItalic));
  // A state the pass does not set (hover) comes from ApplyPseudoClass.
  TStyledDocument hover(u"<a>x</a>", u"a:hover { color: red }");
  TBaseElementStyle& a = hover.Style(u"a");
  Cardinal c = 0;
  EXPECT_FALSE(a.GetColorProp(cspColor, c, false, false));
  a.ApplyPseudoClass(pcHover, true);
  // Setting the state does not match rules again by itself; the colour appears once the document
  // is restyled.
  hover.Restyle();
  EXPECT_TRUE(a.GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFFFF0000u);
}

// The walk shares one match pass: every node gets the style that styling it alone, afterwards, gives it, with
// chains that ask about ancestors, earlier siblings and the structural states the walk sets as it goes.
TEST(StylePass, ASharedMatchPassStylesEveryNodeAsStylingItAlone) {
  TStyledDocument doc(
      u"<div class=a><p>x<span>y</span></p><p class=b><span class=a>z</span></p><div><div><p><span>w</span>"
      u"<i></i></p></div></div><ul><li>1<li class=b>2<li>3</ul></div><p><span></span></p><p></p>",
      u"div p { color: red } div div p span { color: blue } .a ~ .b { background-color: green } "
      u"p + p span { background-color: yellow } li:first-child ~ li { color: navy } div :empty { color: teal } "
      u"ul > li:last-child { background-color: silver } p:last-child { color: olive } "
      u":first-child + .b span { color: purple } div > p:first-of-type span { background-color: gray }");
  std::vector<TStyledHTMLNode*> nodes;
  std::vector<THtNode*> pending{doc.Root.get()};
  while (!pending.empty()) {
    THtNode* n = pending.back();
    pending.pop_back();
    if (TStyledHTMLNode* s = AsStyledNode(n); s && IsElementNode(n)) nodes.push_back(s);
    // Children are pushed last to first, so the stack gives them back first to last and the nodes
    // are collected in document order, parents before their children.
    for (Integer i = n->Count() - 1; i >= 0; --i) pending.push_back(n->GetNode(i));
  }
  // Reads without inheritance, so a colour passed down from a parent cannot cover up a rule that
  // failed to match. A pair of zeros means that neither colour is declared.
  auto colors = [](TStyledHTMLNode* n) {
    Cardinal c = 0, b = 0;
    n->BaseStyle()->GetColorProp(cspColor, c, false, false);
    n->BaseStyle()->GetColorProp(cspBackgroundColor, b, false, false);
    return std::pair<Cardinal, Cardinal>(c, b);
  };
  std::vector<std::pair<Cardinal, Cardinal>> walked;
  // The results of the walk are all read before any node is styled again, because StyleNode
  // overwrites the same style objects.
  for (TStyledHTMLNode* n : nodes) walked.push_back(colors(n));
  TStylePass alone(&doc.Sheet);
  Integer styled = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    alone.StyleNode(nodes[i]);
    EXPECT_EQ(colors(nodes[i]), walked[i]) << Utf16ToUtf8(nodes[i]->Path());
    if (walked[i] != std::pair<Cardinal, Cardinal>()) ++styled;
  }
  // Guards against an empty success: if no rule matched, both sides would agree on zeros
  // everywhere.
  EXPECT_GE(styled, 10);
}


// The nearest declaring style, found by walking every parent: what the kept answers must always agree with.
const TBaseElementStyle* WalkedNearest(const TBaseElementStyle* S, TCSSProperty A, TCSSProperty B) {
  // The search starts at the style itself and accepts either property, so a longhand can be paired
  // with the shorthand that may also set it. A caller with one property passes it twice.
  for (; S; S = S->ParentStyle())
    if (S->PropertySet[static_cast<size_t>(A)] || S->PropertySet[static_cast<size_t>(B)]) return S;
  return nullptr;
}

// Inherited reads from deep in a tree keep their answers on the styles they pass; whatever changes afterwards (a
// style restyled alone, a subtree moved, a style object replaced) they answer as a walk up the parents would.
TEST(NearestDeclaring, AgreesWithAWalkAfterEveryKindOfChange) {
  std::string html = "<div id=top class=c>";
  // Twelve nested levels put the leaf far below the declaring styles, so its lookups pass many
  // styles on which an answer can be kept.
  for (int i = 0; i < 12; ++i) html += "<div id=d" + std::to_string(i) + ">";
  html += "<p id=leaf><span id=inner>x</span></p>";
  for (int i = 0; i < 12; ++i) html += "</div>";
  html += "<section id=other class=o><div id=o1><div id=o2><div id=o3><div id=o4><div id=o5></div></div></div></div>"
          "</div></section></div>";
  TStyledDocument doc(Utf8ToUtf16(html),
                      u".c { color: #010203; font-family: Serif; text-align: right; line-height: 3 } "
                      u".m { color: #040506; font: 12px/2 Sans } .o { color: #070809; text-align: center }");
  // Line height is paired with font because the shorthand, as in "12px/2", can declare it too.
  const std::pair<TCSSProperty, TCSSProperty> props[] = {{cspColor, cspColor},
                                                         {cspFontFamily, cspFontFamily},
                                                         {cspTextAlign, cspTextAlign},
                                                         {cspLineHeight, cspFont}};
  // Each check also leaves fresh answers on the styles it reads, so the next change always meets
  // kept answers that it may have made wrong.
  auto check = [&](const char* Step) {
    for (const char* id : {"#leaf", "#inner", "#d11", "#d6", "#o5"})
      for (auto [a, b] : props) {
        const TBaseElementStyle& s = doc.Style(Utf8ToUtf16(id));
        EXPECT_EQ(s.NearestDeclaring(a, b), WalkedNearest(&s, a, b)) << Step << " " << id << " " << a;
      }
  };
  TStylePass pass(&doc.Sheet);
  TStyledHTMLNode* mid = doc.Find(u"#d5");
  TStyledHTMLNode* leaf = doc.Find(u"#leaf");
  const struct {
    const char* Step;
    std::function<void()> Change;
  } steps[] = {
      {"styled", [] {}},
      {"a middle style restyled alone starts declaring",
       [&] {
         mid->SetAttr(u"class", u"m");
         // Just this one node is styled again. The nodes below it are not touched, yet their next
         // lookup has to find the new declaration here.
         pass.StyleNode(mid);
       }},
      {"and stops declaring again",
       [&] {
         mid->SetAttr(u"class", u"");
         pass.StyleNode(mid);
       }},
      {"the leaf moved under another section",
       [&] {
         // The leaf is taken out of its parent's list and used again at once. Under #o5 its
         // nearest declarations come from the section instead of the div chain, with no styling in
         // between.
         leaf->Parent()->GetNodes()->RemoveItem(leaf);
         doc.Find(u"#o5")->AddNode(leaf);
       }},
      {"the whole tree styled again", [&] { doc.Restyle(); }},
      {"an ancestor given a fresh style object",
       [&] { doc.Find(u"#o2")->SetBaseStyle(TBaseElementStyle::ClassRef()->CreateStyle()); }},
      {"the top stops declaring",
       [&] {
         doc.Find(u"#top")->SetAttr(u"class", u"");
         // The section inside #top still declares its own values, so after this step the ids below
         // the section and those in the div chain must answer differently.
         pass.StyleNode(doc.Find(u"#top"));
       }},
  };
  for (const auto& step : steps) {
    step.Change();
    check(step.Step);
  }
  // The reads themselves, through the getters that use the kept answers.
  doc.Find(u"#top")->SetAttr(u"class", u"c");
  doc.Restyle();
  // After the move the span lies below the section, which is nearer than #top, so the section's
  // colour and alignment win although both declare them.
  EXPECT_EQ(doc.Style(u"#inner").TextColor(), 0xFF070809u);
  EXPECT_EQ(doc.Style(u"#inner").TextAlign(), thCenter);
}

// Lookups of a property that no style has declared yet answer at once that none declares it; the first style that
// starts declaring it, far above, is found from below by the very next read, in a tree already read from.
TEST(NearestDeclaring, APropertyDeclaredForTheFirstTimeIsFoundAtOnce) {
  std::string html = "<div id=top>";
  for (int i = 0; i < 10; ++i) html += "<div>";
  html += "<p id=leaf>x</p>";
  for (int i = 0; i < 10; ++i) html += "</div>";
  html += "</div>";
  TStyledDocument doc(Utf8ToUtf16(html), u".h { hyphens: auto }");
  const TBaseElementStyle& leaf = doc.Style(u"#leaf");
  // This read leaves its answer of "none" behind, which is the state the later declaration has to
  // overturn. The getter then falls back to its default.
  EXPECT_EQ(leaf.NearestDeclaring(cspHyphens), nullptr);
  EXPECT_EQ(leaf.Hyphens(), chNone);
  TStyledHTMLNode* top = doc.Find(u"#top");
  top->SetAttr(u"class", u"h");
  // The leaf itself is not styled again; it has to notice the change from the styling of its
  // distant ancestor alone.
  TStylePass(&doc.Sheet).StyleNode(top);
  EXPECT_EQ(leaf.NearestDeclaring(cspHyphens), top->BaseStyle());
  EXPECT_EQ(leaf.Hyphens(), chAuto);
}

// A layout pass keeps each style's line height for the pass; whatever changes a style while the pass holds its
// scope (a style restyled alone, the same property given another value, a subtree moved, a style object replaced,
// a declaration dropped) is seen by the very next read, as a read outside any pass sees it.
TEST(StyleReadScope, KeptLineHeightsFollowEveryKindOfChange) {
  std::string html = "<div id=top class=c>";
  for (int i = 0; i < 8; ++i) html += "<div id=d" + std::to_string(i) + ">";
  html += "<p id=leaf><span id=inner>x</span></p>";
  for (int i = 0; i < 8; ++i) html += "</div>";
  html += "<section id=other class=o><div id=o1><div id=o2></div></div></section></div>";
  TStyledDocument doc(Utf8ToUtf16(html),
                      u".c { line-height: 3 } .c5 { line-height: 5 } .m { font: 12px/2 Sans } .o { line-height: 7px }"
                      u" .p { line-height: 150% }");
  const char* const ids[] = {"#top", "#d3", "#leaf", "#inner", "#o2"};
  TStylePass pass(&doc.Sheet);
  // Being optional lets the test end the scope and open a new one at will. It is declared after
  // the document, so it is destroyed first.
  std::optional<TStyleReadScope> scope;
  const auto read = [&] {
    std::vector<std::tuple<Single, TMeasureUnit, Boolean>> r;
    for (const char* id : ids) {
      TBaseElementStyle& s = doc.Style(Utf8ToUtf16(id));
      const TMeasure m = s.LineHeight();
      // An inherited line height must belong to the style that was asked, not to the one that
      // declares it, so that relative values use the reader's own font size.
      EXPECT_EQ(m.Style, &s) << id;
      EXPECT_EQ(m.Parent, &s.IntFontSize) << id;
      // The raw value, the unit and the initial flag are compared instead of pixels, so 3 and 300%
      // would count as different even if they convert to the same height.
      r.emplace_back(m.FValue, m.MUnit(), m.Flags.Contains(mfInitial));
    }
    return r;
  };
  const auto restyle = [&](const char16_t* Id, const char16_t* Class) {
    TStyledHTMLNode* n = doc.Find(Id);
    n->SetAttr(u"class", Class);
    pass.StyleNode(n);
  };
  TStyledHTMLNode* leaf = doc.Find(u"#leaf");
  const struct {
    const char* Step;
    std::function<void()> Change;
  } steps[] = {
      {"the same property given another value", [&] { restyle(u"#top", u"c5"); }},
      {"a middle style starts declaring through the shorthand", [&] { restyle(u"#d3", u"m"); }},
      {"and stops declaring again", [&] { restyle(u"#d3", u""); }},
      {"the leaf declares a percentage", [&] { restyle(u"#leaf", u"p"); }},
      {"the leaf's declaration dropped", [&] { doc.Style(u"#leaf").DeleteProps(TCSSproperties().set(cspLineHeight)); }},
      {"the leaf moved under another section",
       [&] {
         leaf->Parent()->GetNodes()->RemoveItem(leaf);
         // From here the leaf takes the section's 7px, where it had inherited from the div chain
         // before.
         doc.Find(u"#o2")->AddNode(leaf);
       }},
      {"an ancestor given a fresh style object",
       [&] { doc.Find(u"#o1")->SetBaseStyle(TBaseElementStyle::ClassRef()->CreateStyle()); }},
      {"the section stops declaring", [&] { restyle(u"#other", u""); }},
      {"the whole tree styled again", [&] { doc.Restyle(); }},
  };
  // The first read inside the scope fills the kept values, so that the first step already has
  // something to outdate.
  scope.emplace();
  read();
  for (const auto& step : steps) {
    step.Change();
    const auto kept = read();
    // The scope is closed so that the second read works the line heights out anew; that is the
    // reference the kept ones must equal.
    scope.reset();
    EXPECT_EQ(kept, read()) << step.Step;
    scope.emplace();
    // Fills the new scope again before the next step; without this read the step would find
    // nothing kept and could not show a stale value.
    read();
  }
}

}  // namespace

}  // namespace ht

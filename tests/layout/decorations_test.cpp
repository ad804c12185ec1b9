// Box shadows, outlines, list markers and content texts: what reaches the canvas's shadow call, the outline's pen
// and rectangle, the marker glyphs and numbers (also for hostile "start" values), and the resolved content text.
#include <algorithm>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "css/css_styled_node.h"
#include "decoration_fixture.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_startup.h"
#include "paint_test_helpers.h"
#include "platform/rtl/strings.h"

namespace ht {
namespace {

using testing::ById;
using testing::CallsNamed;
using testing::CallsOf;
using testing::DecoratedDocument;
using testing::Joined;

// ---- Box shadows ------------------------------------------------------------------------------------------------

// The canvas that keeps the last shadow description it was handed.
class TShadowCanvas : public THtTestCanvas {
  // The class needs its own class reference, because ShadowBox hands TShadowCanvas::ClassRef() to
  // the document instead of a canvas object.
  HT_DECLARE_CLASS(TShadowCanvas, THtTestCanvas)

 public:
  TShadowCanvas() = default;
  // These are static because the tests hold no canvas instance to ask. They keep their values from
  // one paint to the next, even across documents, so they mean something only right after a paint
  // that did call DrawShadow.
  static inline THtShadowProps Last;
  static inline bool HadPath = false;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override {
    // The description is copied because the caller's object need not outlive the call. Of the path
    // only its presence is kept, so no pointer to it remains.
    Last = Props;
    HadPath = Path != nullptr;
    // The inherited call still writes the DrawShadow line to the log, which the tests count.
    THtTestCanvas::DrawShadow(Path, Props);
  }
};

HT_DEFINE_CLASS(TShadowCanvas)

struct TShadowBox {
  // Doc owns the tree and T points into it, so T is valid only as long as this Doc. Assigning a
  // new box to the same variable destroys the old document and replaces both.
  std::unique_ptr<THtDocument> Doc;
  TElement* T = nullptr;
};

TShadowBox ShadowBox(const String& Css, TRectF Outer = {0, 0, 100, 50}) {
  TShadowBox b;
  // The steps of DecoratedDocument are spelled out here because the canvas class has to be given
  // when the document is constructed.
  b.Doc = Construct<THtDocument>(TShadowCanvas::ClassRef());
  b.Doc->SetInnerHTML(u"<div id=t>x</div>");
  b.Doc->RecalcIndexes();
  b.Doc->ParseStyles(u"#t { " + Css + u" }");
  testing::RestyleDocument(b.Doc.get());
  // Opacity is copied out of the computed style, so this must come after the restyle. Elements
  // without a style are skipped.
  testing::FullOpacity(b.Doc.get());
  testing::OpenView(b.Doc.get());
  b.T = ById(b.Doc.get(), u"t");
  b.T->OuterRect = Outer;
  return b;
}

TEST(BoxShadows, TheShadowDescriptionCarriesOffsetsOpacityAndTheBackground) {
  auto b = ShadowBox(u"box-shadow: 3px 4px 5px rgba(0, 0, 0, 0.5); background: #ff0000; opacity: 0.5");
  b.T->Style()->CalculatedOpacity = 0.5f;
  // The second and third values are the offsets: they move the box (0, 0) - (100, 50) to (10, 20)
  // - (110, 70), as checked below.
  const auto calls = CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo{0, 10, 20, 0, 0}); });
  ASSERT_EQ(CallsNamed(calls, "DrawShadow").size(), 1u) << Joined(calls);
  const THtShadowProps& p = TShadowCanvas::Last;
  EXPECT_EQ(p.R.Left, 10);
  EXPECT_EQ(p.R.Top, 20);
  EXPECT_EQ(p.R.Right, 110);
  EXPECT_EQ(p.R.Bottom, 70);
  EXPECT_EQ(p.HOffset, 3);
  EXPECT_EQ(p.VOffset, 4);
  EXPECT_EQ(p.Blur, 5);
  EXPECT_FALSE(p.Inset);
  // The shadow's own factor (1) times the element's 0.5.
  EXPECT_EQ(p.Opacity, 128);
  // The top byte is the alpha: the element's 0.5 turns opaque red into 0x80, which is 128. The
  // shadow colour's own alpha of 0.5 is not multiplied into Opacity, which would otherwise be
  // about 64.
  EXPECT_EQ(p.BackgroundColor, 0x80FF0000u);
  EXPECT_FALSE(p.HasBackground);  // not at full opacity
  EXPECT_TRUE(p.OneBorderRadius);
  EXPECT_FALSE(TShadowCanvas::HadPath);
}

TEST(BoxShadows, OpacityIsTheShadowFactorTimesTheElementOpacity) {
  auto b = ShadowBox(u"box-shadow: 1px 1px 2px black; background: white");
  // This is a copy, so halving its opacity leaves the style alone. The first paint passes the copy
  // explicitly; the second passes none and takes the shadow from the style.
  TElementShadow s = b.T->Style()->BoxShadow();
  s.Opacity = 0.5f;
  b.T->Style()->CalculatedOpacity = 0.5f;
  CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo(), s); });
  // 0.5 * 0.5 = 0.25, and 0.25 * 255 = 63.75 rounds to 64.
  EXPECT_EQ(TShadowCanvas::Last.Opacity, 64);
  b.T->Style()->CalculatedOpacity = 1;
  CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo()); });
  EXPECT_TRUE(TShadowCanvas::Last.HasBackground);
}

TEST(BoxShadows, InsetFlagRadiiAndTinyBoxes) {
  auto b = ShadowBox(u"box-shadow: inset 1px 1px 2px black; border-radius: 40px");
  CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo()); });
  EXPECT_TRUE(TShadowCanvas::Last.Inset);
  // The box is 50 high, so the declared 40px is cut to 25.
  EXPECT_EQ(TShadowCanvas::Last.MaxBorderRadius, 25);  // capped at half the height
  b = ShadowBox(u"box-shadow: 1px 1px 2px black; border-radius: 10px 20px");
  CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo()); });
  // With unequal corners one radius no longer describes the box, so the canvas also gets a path.
  EXPECT_FALSE(TShadowCanvas::Last.OneBorderRadius);
  EXPECT_TRUE(TShadowCanvas::HadPath);
  b = ShadowBox(u"box-shadow: 1px 1px 2px black", {0, 0, 100, 1});
  // The log is checked here and not Last, which would still hold the previous box's shadow. A box
  // one pixel high draws none.
  EXPECT_TRUE(CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo()); }).empty());
  b = ShadowBox(u"color: red");
  EXPECT_TRUE(CallsOf([&] { b.T->DrawBoxShadow(THtDrawInfo()); }).empty());
}

// Through the paint walk: an inset shadow lies over the background, an outer one under it.
struct TShadowOrderCase {
  const char* Name;
  const char16_t* Shadow;
  // True when the shadow's line must come later in the log than the background's.
  Boolean AfterBackground;
};

const TShadowOrderCase kShadowOrderCases[] = {
    {"an outer shadow is painted before the background", u"3px 3px 4px black", false},
    {"an inset shadow is painted after the background", u"inset 3px 3px 4px black", true},
};

class ShadowOrder : public ::testing::TestWithParam<TShadowOrderCase> {};

TEST_P(ShadowOrder, FollowsTheInsetFlag) {
  const TShadowOrderCase& c = GetParam();
  // Unlike the tests above, which call one painter directly, this paints the whole document, since
  // the order is decided by the walk and not by DrawBoxShadow.
  testing::TPaintedDocument d(u"<div id=t>x</div>", String(u"body { margin: 0 } #t { width: 50px; height: 20px; "
                                                           u"background: #00ff00; box-shadow: ") +
                                                        c.Shadow + u" }");
  const auto lines = d.Paint();
  // -1 means not found. If a call is logged more than once, the last position counts.
  Integer shadow = -1, background = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (testing::StartsWith(lines[i], "DrawShadow ")) shadow = static_cast<Integer>(i);
    // The background is recognised by its green brush, so other filled rectangles are ignored.
    if (testing::StartsWith(lines[i], "FillRectangle brush(#ff00ff00)")) background = static_cast<Integer>(i);
  }
  // Without these two checks a missing shadow would stay at -1, count as earlier than the
  // background, and let the outer row pass.
  ASSERT_GE(shadow, 0) << Joined(lines);
  ASSERT_GE(background, 0) << Joined(lines);
  EXPECT_EQ(shadow > background, c.AfterBackground) << Joined(lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowOrder, ::testing::ValuesIn(kShadowOrderCases), [](const auto& Info) {
  std::string n;
  // The cast matters because std::isalnum is undefined for negative char values.
  for (const char* p = Info.param.Name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// ---- Outlines ---------------------------------------------------------------------------------------------------

std::vector<std::string> OutlineCalls(const String& Css) {
  auto doc = DecoratedDocument(u"<div id=t>x</div>", u"#t { " + Css + u" }");
  TElement* t = ById(doc.get(), u"t");
  t->OuterRect = {10, 10, 110, 60};
  return CallsOf([&] { t->DrawOutline(THtDrawInfo()); });
}

TEST(Outlines, AnOffsetGrowsTheStrokedRectangle) {
  // The offset moves each edge out by 4: 10 - 4 = 6, 100 + 8 = 108 and 50 + 8 = 58. The pen's
  // width of 2 does not change the rectangle.
  EXPECT_EQ(Joined(OutlineCalls(u"outline: 2px solid red; outline-offset: 4px")),
            "DrawRectangle pen(#ffff0000,2) 6 6 108 58\n");
}

TEST(Outlines, ShorthandKeywordsChooseThePen) {
  EXPECT_EQ(Joined(OutlineCalls(u"outline: 1px dotted red")), "DrawRectangle pen(#ffff0000,1,Style=hpsDot) 10 10 100 50\n");
  EXPECT_EQ(Joined(OutlineCalls(u"outline: double 3px red")), "DrawRectangle pen(#ffff0000,3) 10 10 100 50\n");
  // The later outline-style replaces the style from the shorthand and keeps its width and colour.
  EXPECT_EQ(Joined(OutlineCalls(u"outline: 1px solid red; outline-style: dashed")),
            "DrawRectangle pen(#ffff0000,1,Style=hpsDash) 10 10 100 50\n");
}

TEST(Outlines, ANegativeWidthIsNoWidth) {
  // The rectangle is still drawn, with a pen of width 0, whereas negative borders on all sides
  // make no call.
  EXPECT_EQ(Joined(OutlineCalls(u"outline: -4px solid red")), "DrawRectangle pen(#ffff0000,0) 10 10 100 50\n");
}

TEST(Outlines, ARadiusRoundsTheOutline) {
  EXPECT_EQ(Joined(OutlineCalls(u"outline: 1px solid red; border-radius: 6px")),
            "RoundRect pen(#ffff0000,1) 10,10,110,60 6 6\n");
}

// ---- List markers -------------------------------------------------------------------------------------------------

// The marker texts the items of the list draw (in document order).
std::vector<std::string> MarkerTexts(const String& Html, const String& Css = String()) {
  auto doc = DecoratedDocument(Html, Css);
  std::vector<std::string> texts;
  Single y = 0;
  for (TElement* e : testing::InOrder(doc.get())) {
    if (e->IsTextNode() || e->Tag() != u"li") continue;
    // List-item display is set by hand, so the markers do not depend on what the style pass chose
    // for li.
    e->Style()->SetDisplay(dsListItem);
    // The items are stacked 20 apart, one below the other, without running a layout.
    e->OuterRect = {0, y, 200, y + 20};
    y += 20;
    for (const std::string& c : CallsNamed(CallsOf([&] { e->DrawListMarker(THtDrawInfo()); }), "DrawString")) {
      const size_t q = c.find('"');
      // The marker is whatever stands between the first two quotes of the call.
      texts.push_back(c.substr(q + 1, c.find('"', q + 1) - q - 1));
    }
  }
  return texts;
}

TEST(ListMarkers, NumbersCountFromTheListStart) {
  EXPECT_EQ(MarkerTexts(u"<ol start=5><li>a</li><li>b</li><li>c</li></ol>", u"li { list-style-type: decimal }"),
            (std::vector<std::string>{"5.", "6.", "7."}));
  // In a right-to-left item the dot goes in front of the number.
  EXPECT_EQ(MarkerTexts(u"<ol start=5><li>a</li><li>b</li><li>c</li></ol>",
                        u"li { list-style-type: decimal; direction: rtl }"),
            (std::vector<std::string>{".5", ".6", ".7"}));
  // A start that is not a number counts as 1, hence A.
  EXPECT_EQ(MarkerTexts(u"<ol start=x><li>a</li><li>b</li></ol>", u"li { list-style-type: upper-alpha }"),
            (std::vector<std::string>{"A.", "B."}));
}

TEST(ListMarkers, HostileStartValuesGiveShortDecimalNumbers) {
  // Values the roman or alphabetic style cannot sensibly show fall back to decimal digits, so a
  // huge start does not produce a huge string.
  EXPECT_EQ(MarkerTexts(u"<ol start=-200><li>a</li></ol>", u"li { list-style-type: upper-roman }"),
            (std::vector<std::string>{"-200."}));
  EXPECT_EQ(MarkerTexts(u"<ol start=2000000000><li>a</li></ol>", u"li { list-style-type: upper-roman }"),
            (std::vector<std::string>{"2000000000."}));
  EXPECT_EQ(MarkerTexts(u"<ol start=-5><li>a</li></ol>", u"li { list-style-type: lower-alpha }"),
            (std::vector<std::string>{"-5."}));
  // The largest start and a sibling after it stay within the integer range.
  EXPECT_EQ(MarkerTexts(u"<ol start=2147483647><li>a</li><li>b</li></ol>", u"li { list-style-type: decimal }"),
            (std::vector<std::string>{"2147483647.", "2147483647."}));
  // A start beyond the integer range is treated like an unreadable one and gives 1, not the
  // largest integer.
  EXPECT_EQ(MarkerTexts(u"<ol start=99999999999999999999><li>a</li></ol>", u"li { list-style-type: decimal }"),
            (std::vector<std::string>{"1."}));
}

TEST(ListMarkers, ItemValuesAndReversedListsNumberTheItemsAfterThem) {
  // An item's value restarts the count from there. Unreadable values are ignored (3, then x, gives
  // 4) and blanks around a number are dropped. A reversed list without a start begins at its
  // number of items, and at the largest integer the count stays put instead of wrapping.
  struct Case {
    const char16_t* Html;
    std::vector<std::string> Texts;
  } cases[] = {
      {u"<ol><li>a</li><li value=7>b</li><li>c</li></ol>", {"1.", "7.", "8."}},
      {u"<ol start=3><li>a</li><li value=x>b</li><li value=' -2 '>c</li><li>d</li></ol>", {"3.", "4.", "-2.", "-1."}},
      {u"<ol reversed><li>a</li><li>b</li><li>c</li></ol>", {"3.", "2.", "1."}},
      {u"<ol reversed start=10><li>a</li><li value=4>b</li><li>c</li></ol>", {"10.", "4.", "3."}},
      // A nested list counts its own items; the outer list goes on after it.
      {u"<ol><li>a<ol><li>x</li><li>y</li></ol></li><li>b</li></ol>", {"1.", "1.", "2.", "2."}},
      {u"<ol><li value=2147483647>a</li><li>b</li></ol>", {"2147483647.", "2147483647."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MarkerTexts(c.Html, u"li { list-style-type: decimal }"), c.Texts) << Utf16ToUtf8(String(c.Html));
}

TEST(ListMarkers, NumbersFollowAChangedValueAndANewItem) {
  auto doc = DecoratedDocument(u"<ol id=l><li id=a>a</li><li id=b>b</li><li id=c>c</li></ol>",
                               u"li { list-style-type: decimal; display: list-item }");
  // Paints one item and returns its marker text, or an empty string if none was drawn. Nothing is
  // restyled in between, so each call shows whether the numbers follow the tree as it is now.
  const auto text = [&](const char16_t* Id) {
    TElement* e = ById(doc.get(), Id);
    e->OuterRect = {0, 0, 200, 20};
    const auto calls = CallsNamed(CallsOf([&] { e->DrawListMarker(THtDrawInfo()); }), "DrawString");
    if (calls.empty()) return std::string();
    const size_t q = calls[0].find('"');
    return calls[0].substr(q + 1, calls[0].find('"', q + 1) - q - 1);
  };
  EXPECT_EQ(text(u"c"), "3.");
  ById(doc.get(), u"b")->SetAttribute(u"value", u"20");
  EXPECT_EQ(text(u"c"), "21.");
  ById(doc.get(), u"l")->SetAttribute(u"reversed", u"");
  // Reversed, the three items start at 3. The second still has the value 20, so the third becomes
  // 19.
  EXPECT_EQ(text(u"a"), "3.");
  EXPECT_EQ(text(u"c"), "19.");
  // An empty value no longer counts as a number, so the second item goes back to plain counting.
  ById(doc.get(), u"b")->SetAttribute(u"value", u"");
  // release() gives up the smart pointer's ownership before the raw node is added to the list.
  auto* added = AsElement(THtNode::NewNode(ElementClasses().GetElementClass(u"li")).release());
  added->SetTag(u"li");
  ById(doc.get(), u"l")->Add(added);
  // With four items the reversed count is 4, 3, 2, 1, so a is 4 and c is 2.
  EXPECT_EQ(text(u"a"), "4.");
  EXPECT_EQ(text(u"c"), "2.");
}

TEST(ListMarkers, GlyphsAreFiveByFive) {
  auto doc = DecoratedDocument(u"<ul><li id=a>x</li></ul>", u"li { list-style-type: square; color: blue }");
  TElement* a = ById(doc.get(), u"a");
  a->Style()->SetDisplay(dsListItem);
  a->OuterRect = {0, 0, 200, 21};
  // No own flow: Y is half the box height rounded up, X is 10 to the left.
  auto calls = CallsOf([&] { a->DrawListMarker(THtDrawInfo{0, 40, 0, 0, 0}); });
  const TRectF inner = a->InnerRect();
  char expected[96];
  // The glyph is centred on its point: half of 21 is 10.5, rounded up to 11, less half the glyph's
  // 5. %g drops trailing zeros, as the log does.
  std::snprintf(expected, sizeof expected, "FillRectangle brush(#ff0000ff) %g %g 5 5", 40 + inner.Left - 10,
                inner.Top + 11 - 2.5);
  EXPECT_EQ(Joined(calls), std::string(expected) + "\n");
  a->Style()->SetDisplay(dsListItem);
  doc->ParseStyles(u"li { list-style-type: none }");
  testing::RestyleDocument(doc.get());
  // Set again after the restyle, so that the missing marker is due to list-style-type: none and
  // not to another display.
  a->Style()->SetDisplay(dsListItem);
  EXPECT_TRUE(CallsOf([&] { a->DrawListMarker(THtDrawInfo()); }).empty());
}

TEST(ListMarkers, ASmallFontCentresTheGlyphOnTheFirstLine) {
  auto doc = DecoratedDocument(u"<ul><li id=a>x</li></ul>", u"li { list-style-type: disc; font-size: 6px }");
  TElement* a = ById(doc.get(), u"a");
  a->Style()->SetDisplay(dsListItem);
  a->OuterRect = {0, 0, 200, 30};
  a->CreateSelfFlow();
  TFlow& flow = *a->SelfFlow;
  // The flow gets a single made-up line of height 25 instead of a real layout. Half the box height
  // would be 15, so the expected 11 can only come from the line.
  flow.Lines.clear();
  flow.Lines.push_back(THtLineInfo());
  flow.Lines[0].Height = 25;
  const auto calls = CallsNamed(CallsOf([&] { a->DrawListMarker(THtDrawInfo()); }), "FillEllipse");
  ASSERT_EQ(calls.size(), 1u);
  // (LH - 5) * 0.5 + 1 = 11 below the box top, less half the glyph.
  char tail[32];
  std::snprintf(tail, sizeof tail, " %g 5 5", a->InnerRect().Top + 11 - 2.5);
  // Only the end of the call is compared, that is the vertical position and the size; the
  // horizontal position is left open.
  EXPECT_NE(calls[0].find(tail), std::string::npos) << calls[0] << " vs" << tail;
}

// ---- Content texts --------------------------------------------------------------------------------------------

TEST(ContentText, AttrReadsTheParentAndDropsTheRest) {
  auto doc = DecoratedDocument(u"<div title=x><span id=s>y</span></div><span id=o>z</span>", u"");
  // The title is on the div and not on the span itself, so the x comes from the parent. The text
  // after the closing parenthesis is dropped, unlike with counters.
  EXPECT_EQ(ById(doc.get(), u"s")->ResolveContent(u"attr(title) and more"), u"x");
  EXPECT_EQ(ById(doc.get(), u"s")->ResolveContent(u"attr(lang)"), u"");
  EXPECT_EQ(ById(doc.get(), u"s")->ResolveContent(u"none"), u"none");
  // No closing parenthesis: the rest is the name.
  EXPECT_EQ(ById(doc.get(), u"s")->ResolveContent(u"attr(title"), u"x");
}

TEST(ContentText, PageCountersAndThePageCountPlaceholder) {
  auto doc = DecoratedDocument(u"<p id=p>x</p>", u"");
  doc->Page = 2;
  // Page counts from zero, so 2 is shown as 3. The page count comes out as a fixed marker text,
  // not as a number.
  EXPECT_EQ(ById(doc.get(), u"p")->ResolveContent(u"counter(page) of counter(pagecount)"), u"3 of $$|$#");
}

TEST(ContentText, CountersNearestFirstAndJoinedOutermostFirst) {
  auto doc = DecoratedDocument(u"<div id=a><div id=b><span id=c>x</span></div></div>", u"");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  a->SetCounter(u"item", 1);
  b->SetCounter(u"item", 2);
  // counters collects each ancestor's value, 1 from a and 2 from b, while counter takes only the
  // nearest, 2.
  EXPECT_EQ(c->ResolveContent(u"counters(item, \".\") rest"), u"1.2 rest");
  EXPECT_EQ(c->ResolveContent(u"counter(item) rest"), u"2 rest");
  EXPECT_EQ(c->ResolveContent(u"counter(item, upper-roman)!"), u"II!");
  // An unknown style falls back to decimal. An unknown counter gives nothing but keeps the text
  // after it, and an unclosed call gives an empty string.
  EXPECT_EQ(c->ResolveContent(u"counter(item, no-such-style)!"), u"2!");
  EXPECT_EQ(c->ResolveContent(u"counter(other) rest"), u" rest");
  EXPECT_EQ(c->ResolveContent(u"counter("), u"");
  EXPECT_EQ(c->ResolveContent(u"counters("), u"");
  b->SetCounter(u"item", -7);
  EXPECT_EQ(c->ResolveContent(u"counter(item, lower-roman)"), u"-7");
}

TEST(ContentText, ALongSeparatorInADeepTreeStaysWithinAFewKilobytes) {
  String html;
  for (int i = 0; i < 200; ++i) html += u"<div>";
  html += u"<span id=s>x</span>";
  auto doc = DecoratedDocument(html, u"");
  TElement* s = ById(doc.get(), u"s");
  Integer levels = 0;
  // Numbering goes from the span outwards, so the span holds 1 and the outermost element the
  // highest number, which must then come first in the text.
  for (TElement* e = s; e && e != doc.get(); e = e->Parent()) e->SetCounter(u"item", ++levels);
  // This makes sure that the unclosed divs really were nested, and that the top number has three
  // digits, as the four-character prefix below needs.
  ASSERT_GT(levels, 100);
  const String separator(1000, u'-');
  const String text = s->ResolveContent(u"counters(item, \"" + separator + u"\")!");
  // Joined in full, more than 100 levels with 1000-character separators would exceed 100,000
  // characters. The bound leaves 4096 for the joined values and one for the exclamation mark.
  EXPECT_LE(text.size(), 4097u);
  // Whole values only, outermost first, and the rest of the text after them.
  EXPECT_EQ(text.substr(0, 4), u"" + IntToStr(levels) + u"-");
  EXPECT_EQ(text.back(), u'!');
  // The character before the exclamation mark belongs to a value, so the cut does not leave a
  // dangling separator.
  EXPECT_NE(text[text.size() - 2], u'-');
  // A short separator joins every level.
  const String dotted = s->ResolveContent(u"counters(item, \".\")");
  // One dot fewer than there are levels means that no level was dropped: with a one-character
  // separator the text stays far below the limit.
  EXPECT_EQ(std::count(dotted.begin(), dotted.end(), u'.'), levels - 1);
}

}  // namespace
}  // namespace ht

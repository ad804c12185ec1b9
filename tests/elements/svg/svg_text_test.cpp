// Text in drawings: the placement of text and tspans (anchor, x, y, dx lists), the brush and pen they paint with,
// when they are laid out again, and their hit tests.
#include <string>

#include <gtest/gtest.h>

#include "elements/svg/svg_text.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TSvgDocument;

std::vector<std::string> Texts(const String& Content) {
  TSvgDocument d(u"<svg width=300 height=100>" + Content + u"</svg>");
  return Calls(d.First, "DrawStringEx");
}

// The rectangle and the spacing, brush and pen of a DrawStringEx line (the font and style left out).
std::string Placement(const std::string& Line) {
  const size_t text = Line.find("\" ") + 2;
  const size_t font = Line.find(" font(");
  const size_t spacing = Line.find(" [");
  return Line.substr(text, font - text) + Line.substr(spacing);
}

TEST(SvgText, TextAndTspansArePlaced) {
  struct TCase {
    const char* Name;
    const char16_t* Content;
    std::vector<std::string> Placements;
  };
  // The test canvas measures "Hello" 40 pixels wide with an ascent of 12.8 at 16 pixels.
  const TCase cases[] = {
      {"anchor middle at x 10: the block starts at -10, the baseline at y 20",
       u"<text x=10 y=20 text-anchor=middle fill=black>Hello</text>", {"-10,7.2,30,26.4 [] brush(#ff000000) nil 1 -1"}},
      {"anchor end", u"<text x=50 y=20 text-anchor=end fill=black>Hello</text>",
       {"10,7.2,50,26.4 [] brush(#ff000000) nil 1 -1"}},
      {"a tspan at x 50 in a text at x 10", u"<text x=10 y=20 fill=black>Ab<tspan x=50>Cd</tspan></text>",
       {"10,7.2,66,26.4 [] brush(#ff000000) nil 1 -1", "50,7.2,66,26.4 [] brush(#ff000000) nil 1 -1"}},
      {"a tspan's dy moves it and what follows down",
       u"<text x=10 y=20 fill=black>Ab<tspan dy=5>Cd</tspan>Ef</text>",
       {"10,7.2,58,26.4 [] brush(#ff000000) nil 1 -1", "26,12.2,58,31.4 [] brush(#ff000000) nil 1 -1",
        "42,12.2,58,31.4 [] brush(#ff000000) nil 1 -1"}},
      {"a single dx moves the whole text", u"<text x=10 y=20 dx=5 fill=black>Ab</text>",
       {"15,7.2,31,26.4 [] brush(#ff000000) nil 1 -1"}},
      // A list goes to the canvas as spacing, its first entry moving the text; longer or shorter than the text
      // it goes as it is (the canvas reads only the entries it has characters for).
      {"a dx list", u"<text x=10 y=20 dx='1 2 3' fill=black>Ab</text>",
       {"11,7.2,27,26.4 [1;2;3] brush(#ff000000) nil 1 -1"}},
      {"a group's fill reaches text without one", u"<g fill=red><text x=0 y=20>Ab</text></g>",
       {"0,7.2,16,26.4 [] brush(#ffff0000) nil 1 -1"}},
      {"a stroke of another colour: fill, then outline",
       u"<text x=0 y=20 fill=red stroke=blue>Ab</text>",
       {"0,7.2,16,26.4 [] brush(#ffff0000) nil 1 -1", "0,7.2,16,26.4 [] nil pen(#ff0000ff,1) 1 -1"}},
      {"no fill, no stroke, no filled parent: nothing", u"<text x=0 y=20 fill=none>Ab</text>", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> got;
    for (const std::string& l : Texts(c.Content)) got.push_back(Placement(l));
    EXPECT_EQ(got, c.Placements);
  }
}

TEST(SvgText, OnlyANewTextLaysItOutAgain) {
  TSvgDocument d(u"<svg width=300 height=100><text id=t x=10 y=20 fill=black>Ab</text></svg>");
  auto* t = d.As<TSVGTextElement>(u"t");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Boxed);
  const TRectF before = t->OuterRect;
  // A style change alone keeps the layout.
  t->SetAttribute(u"x", u"100");
  d.Doc->CalcSize(800, 600);
  d.Paint();
  EXPECT_EQ(t->OuterRect.Left, before.Left);
  // A new text lays it out again at the next box pass.
  t->SetInnerText(u"Abcd");
  EXPECT_FALSE(t->Boxed);
  d.Doc->CalcSize(800, 600);
  const std::vector<std::string> texts = Calls(d.Paint(), "DrawStringEx");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"Abcd\" 100,"), std::string::npos) << texts[0];
}

TEST(SvgText, HitTests) {
  TSvgDocument d(
      u"<svg width=300 height=100><text id=t x=10 y=20 fill=black>Hello</text>"
      u"<text id=hidden x=10 y=60 fill=black style='display: none'>Hello</text></svg>");
  auto* t = d.As<TSVGTextElement>(u"t");
  auto* hidden = d.As<TSVGTextElement>(u"hidden");
  ASSERT_TRUE(t && hidden);
  EXPECT_TRUE(t->ContainsPoint(20, 15, 0, 0, false, false));
  EXPECT_FALSE(t->ContainsPoint(20, 50, 0, 0, false, false));
  // Asked from outside, or hidden: never hit.
  EXPECT_FALSE(t->ContainsPoint(20, 15, 0, 0, false, true));
  EXPECT_FALSE(hidden->ContainsPoint(20, 55, 0, 0, false, false));
}

TEST(SvgText, CountsInTheStatistics) {
  TSvgDocument d(u"<svg id=s><text x=1 y=1>a<tspan>b</tspan></text><rect width=1 height=1 /></svg>");
  TSVGStats stats;
  d.As<TSVGElement>(u"s")->GetStats(stats);
  EXPECT_EQ(stats.Texts, 2);
  EXPECT_EQ(stats.Primitives, 3);
}

}  // namespace
}  // namespace ht

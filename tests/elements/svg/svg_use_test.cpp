// The use element: what it draws of the element it names, and the bounds that keep reuse from looping or
// multiplying without end (depth, elements per paint, cycles, clip paths that name what they clip).
#include <string>

#include <gtest/gtest.h>

#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_use.h"
#include "platform/rtl/strings.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::StartsWith;
using testing::TSvgDocument;

std::vector<std::string> Drawn(const String& Content) {
  TSvgDocument d(u"<svg width=400 height=400>" + Content + u"</svg>");
  std::vector<std::string> out;
  for (const std::string& l : d.First)
    if (StartsWith(l, "Fill") || StartsWith(l, "MatrixTransform matrix(1,0,0,1,")) out.push_back(l);
  return out;
}

TEST(SvgUse, DrawsTheElementItNames) {
  struct TCase {
    const char* Name;
    const char16_t* Content;
    std::vector<std::string> Calls;
  };
  const TCase cases[] = {
      {"x 10 moves it 10 to the right", u"<defs><rect id=r width=5 height=5 fill=green /></defs><use xlink:href='#r' x=10 />",
       {"MatrixTransform matrix(1,0,0,1,10,0) 1", "FillRectangle brush(#ff008000) 0 0 5 5"}},
      {"no offset, and a fill of its own handed over",
       u"<defs><rect id=r width=5 height=5 fill=green /></defs><use xlink:href='#r' fill=red />",
       {"FillRectangle brush(#ffff0000) 0 0 5 5"}},
      {"a plain href is not read", u"<defs><rect id=r width=5 height=5 fill=green /></defs><use href='#r' x=10 />", {}},
      {"its own ancestor is refused", u"<g id=outer><rect width=5 height=5 fill=blue /><use xlink:href='#outer' x=10 /></g>",
       {"FillRectangle brush(#ff0000ff) 0 0 5 5"}},
      {"an id that names nothing", u"<use xlink:href='#none' x=10 />", {}},
      {"an address without # names nothing", u"<defs><rect id=r width=5 height=5 /></defs><use xlink:href='xr' />", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Drawn(c.Content), c.Calls);
  }
}

// Uses named u1 .. uN, each drawing a group that holds one rect and the next use.
String Chain(Integer N) {
  String s = u"<defs>";
  for (Integer i = 1; i <= N; ++i) {
    const String n = IntToStr(Int64{i}), next = IntToStr(Int64{i + 1});
    s += u"<g id=g" + n + u"><rect width=1 height=1 fill=red />";
    if (i < N) s += u"<use xlink:href='#g" + next + u"' />";
    s += u"</g>";
  }
  return s + u"</defs><use xlink:href='#g1' />";
}

TEST(SvgUse, ReuseIsBounded) {
  // Ten levels of use inside use: eight are drawn.
  EXPECT_EQ(Calls(Drawn(Chain(10)), "FillRectangle").size(), 8u);
  // Two groups whose uses name each other: each is drawn once, however the cycle is entered.
  const std::vector<std::string> cycle =
      Drawn(u"<g id=a><rect width=1 height=1 fill=red /><use xlink:href='#b' /></g>"
            u"<g id=b><rect width=2 height=2 fill=blue /><use xlink:href='#a' /></g>");
  EXPECT_EQ(cycle, (std::vector<std::string>{"FillRectangle brush(#ffff0000) 0 0 1 1",
                                             "FillRectangle brush(#ff0000ff) 0 0 2 2",
                                             "FillRectangle brush(#ff0000ff) 0 0 2 2",
                                             "FillRectangle brush(#ffff0000) 0 0 1 1"}));
  // Ten uses of ten uses of ...: the paint ends within the element budget, which it spends. With seven levels the
  // rects lie within the depth bound (eight uses deep) and the first of them are drawn; with ten they lie beyond it.
  for (const Integer levels : {7, 10}) {
    SCOPED_TRACE(levels);
    String fan = u"<defs><rect id=l0 width=1 height=1 fill=red />";
    for (Integer level = 1; level <= levels; ++level) {
      fan += u"<g id=l" + IntToStr(Int64{level}) + u">";
      for (Integer i = 0; i < 10; ++i) fan += u"<use xlink:href='#l" + IntToStr(Int64{level - 1}) + u"' />";
      fan += u"</g>";
    }
    TSvgDocument d(u"<svg id=s width=10 height=10>" + fan + u"</defs><use xlink:href='#l" +
                   IntToStr(Int64{levels}) + u"' /></svg>");
    const size_t fills = Calls(d.First, "FillRectangle").size();
    EXPECT_EQ(d.As<TSVGElement>(u"s")->Reuse.Elements, TSVGReuse::MaxElements);
    if (levels == 7) EXPECT_GT(fills, 100u);
    EXPECT_LE(fills, static_cast<size_t>(TSVGReuse::MaxElements));
  }
}

TEST(SvgUse, AClipPathWhoseUseNamesTheClippedGroupEndsAtOnce) {
  TSvgDocument d(
      u"<svg width=100 height=100><clipPath id=c><use xlink:href='#g' /></clipPath>"
      u"<g id=g clip-path='url(#c)'><rect width=10 height=10 fill=red /></g>"
      u"<clipPath id=c2><use xlink:href='#shape' /></clipPath><rect id=shape width=4 height=4 />"
      u"<rect width=20 height=20 fill=blue clip-path='url(#c2)' /></svg>");
  const std::vector<std::string> clips = Calls(d.First, "IntersectClip");
  // The svg box, the group's (empty: its use refused), the rect's through the use.
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_NE(clips[1].find("path(\"\""), std::string::npos) << clips[1];
  EXPECT_NE(clips[2].find("M0 0"), std::string::npos) << clips[2];
}

TEST(SvgUse, LetsGoOfAnElementThatIsRemoved) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
  };
  // The use stands in the same drawing as what it names, or in a drawing nested in it (which finds the id in the
  // enclosing one).
  const TCase cases[] = {
      {"same drawing", u"<svg width=100 height=100><g id=holder><rect id=r width=5 height=5 fill=green /></g>"
                       u"<use id=u xlink:href='#r' x=10 /></svg>"},
      {"nested drawing", u"<svg width=100 height=100><g id=holder><rect id=r width=5 height=5 fill=green /></g>"
                         u"<g><svg width=50 height=50><use id=u xlink:href='#r' x=10 /></svg></g></svg>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSvgDocument d(c.Html);
    ASSERT_EQ(Calls(d.First, "FillRectangle").size(), 2u);
    auto* use = d.As<TSVGUseElement>(u"u");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->Referenced, d.Get(u"r"));
    TElement* holder = d.Get(u"holder");
    holder->DeleteChild(d.Get(u"r"));
    // The next paint resolves the reference again and finds nothing (ASan reports a use of the freed element).
    EXPECT_TRUE(Calls(d.Paint(), "FillRectangle").empty());
    EXPECT_EQ(use->Referenced, nullptr);
  }
}

}  // namespace
}  // namespace ht

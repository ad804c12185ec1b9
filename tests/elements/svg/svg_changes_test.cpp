// Drawings changed after their first paint: what the shapes cached (their clip path) must follow the document.
#include <string>

#include <gtest/gtest.h>

#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TSvgDocument;

TEST(SvgChanges, ARemovedClipPathStopsClippingAndLeavesNothingDangling) {
  // The clip path sits in a group of its own, so that the shape that names it outlives it.
  TSvgDocument d(u"<svg width=100 height=100><g id=holder><clipPath id=c><rect width=3 height=4 /></clipPath></g>"
                 u"<rect id=r width=9 height=9 fill=red clip-path='url(#c)' /></svg>");
  ASSERT_EQ(Calls(d.First, "IntersectClip").size(), 2u);  // the svg box, then the clip path
  d.Get(u"holder")->SetInnerHTML(u"");
  d.Doc->RecalcStyles();
  const std::vector<std::string> lines = d.Paint();
  EXPECT_EQ(Calls(lines, "IntersectClip").size(), 1u);
  EXPECT_EQ(Calls(lines, "FillRectangle").size(), 1u);
  // A clip path of that name added later clips again.
  d.Get(u"holder")->SetInnerHTML(u"<clipPath id=c><rect width=5 height=5 /></clipPath>");
  d.Doc->RecalcStyles();
  const std::vector<std::string> again = d.Paint();
  ASSERT_EQ(Calls(again, "IntersectClip").size(), 2u);
  EXPECT_NE(Calls(again, "IntersectClip")[1].find("h5"), std::string::npos) << Calls(again, "IntersectClip")[1];
}

TEST(SvgChanges, AShapeOutsideADrawingBelongsToTheBlockWhoseLinesHoldIt) {
  // Outside any svg element a group is laid out in the lines of its block, after a block of its own: the block is
  // its container, and replacing what holds them frees the lines without touching any of them twice.
  TSvgDocument d(u"<div id=holder><pre id=pre>p<div>a</div><g id=g>b</g>q</pre></div>");
  ASSERT_NE(d.Get(u"g")->LineBlocks, nullptr);
  EXPECT_EQ(d.Get(u"g")->Container, d.Get(u"pre"));
  d.Get(u"holder")->SetInnerHTML(u"<p>x</p>");
  d.Doc->RecalcStyles();
  (void)d.Paint();
  EXPECT_EQ(d.Get(u"holder")->GetInnerHTML(), u"<p>x</p>");
}

TEST(SvgChanges, ClipPathsAreFoundByIdAfterTheShapesAndAcrossRemovals) {
  // The clip path comes after the shapes that name it; a missing id never clips; a nested svg finds its own.
  TSvgDocument d(u"<svg width=100 height=100><rect id=a width=9 height=9 fill=red clip-path='url(#c)' />"
                 u"<rect width=9 height=9 fill=red clip-path='url(#none)' />"
                 u"<defs id=defs><clipPath id=c><rect width=3 height=4 /></clipPath></defs>"
                 u"<clipPath id=c><rect width=7 height=7 /></clipPath></svg>");
  std::vector<std::string> clips = Calls(d.First, "IntersectClip");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_NE(clips[1].find("h3 v4"), std::string::npos) << clips[1];  // the first of the id in document order
  // The definitions go while the drawing shows: the second clip path of the id takes over.
  d.Get(u"defs")->SetInnerHTML(u"");
  d.Doc->RecalcStyles();
  clips = Calls(d.Paint(), "IntersectClip");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_NE(clips[1].find("h7 v7"), std::string::npos) << clips[1];
}

TEST(SvgChanges, ClipPathsNamingThemselvesOrEachOtherAreFreedCleanly) {
  // A clip path naming itself, a child naming its own clip path, two naming each other: painted, then freed with
  // the drawing and, before that, piece by piece.
  const String content =
      u"<clipPath id=a clip-path='url(#a)'><rect width=5 height=5 clip-path='url(#a)' /></clipPath>"
      u"<clipPath id=b clip-path='url(#c)'><rect width=6 height=6 clip-path='url(#c)' /></clipPath>"
      u"<clipPath id=c clip-path='url(#b)'><rect width=7 height=7 clip-path='url(#b)' /></clipPath>"
      u"<g id=g clip-path='url(#b)'><rect width=9 height=9 fill=red clip-path='url(#a)' /></g>";
  TSvgDocument d(u"<svg id=s width=100 height=100>" + content + u"</svg><p id=p>after</p>");
  EXPECT_EQ(Calls(d.First, "FillRectangle").size(), 1u);
  d.Get(u"g")->SetInnerHTML(u"<rect width=9 height=9 fill=red clip-path='url(#c)' />");
  d.Get(u"s")->SetInnerHTML(content);
  d.Doc->RecalcStyles();
  EXPECT_EQ(Calls(d.Paint(), "FillRectangle").size(), 1u);
  d.Doc->SetInnerHTML(u"<p>gone</p>");
  d.Doc->RecalcStyles();
  d.Paint();
}

}  // namespace
}  // namespace ht

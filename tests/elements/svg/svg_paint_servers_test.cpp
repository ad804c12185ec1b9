// Paint servers: the brushes a url() fill gets from linear and radial gradients and image patterns, as the test
// canvas logs them, and the transform reader of gradients.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "canvas/brush.h"
#include "elements/svg/svg_paint_servers.h"
#include "svg_test_helpers.h"

namespace ht {
namespace {

using testing::Calls;
using testing::TSvgDocument;

// The one fill a drawing of one shape makes.
std::string Fill(const String& Content, const char* Op = "FillRectangle") {
  // Wraps the content in a 200 x 200 svg and returns the one logged line of the call Op. With no
  // such call, or several, it returns a text such as "(0 fills)", so a failed comparison shows the
  // count and a case can expect it.
  TSvgDocument d(u"<svg width=200 height=200>" + Content + u"</svg>");
  const std::vector<std::string> fills = Calls(d.First, Op);
  return fills.size() == 1 ? fills[0] : "(" + std::to_string(fills.size()) + " fills)";
}

// Each case gives only the opening tag of a gradient; the loop adds the stops, the closing tag and
// the rect, so the cases differ in geometry and transform alone. The expected text ends with the
// rect's x, y, width and height.
TEST(SvgPaintServers, GradientBrushesReachTheCanvas) {
  struct TCase {
    const char* Name;
    const char16_t* Content;
    const char* Brush;
  };
  const String twoStops = u"<stop offset=0 stop-color=red /><stop offset=1 stop-color=blue />";
  // The box stands off the origin so that fractions of it differ from user-space numbers: x from 0
  // to 1 becomes 10 to 110, y from 0 to 1 becomes 10 to 50. Where y1 and y2 both read as 1, both
  // ends lie at 10 + 1 * 40 = 50.
  const String box = u"<rect x=10 y=10 width=100 height=40 fill='url(#g)' />";
  // Angles count clockwise from straight up: 90 points right, 180 down, 270 left. A
  // gradientTransform travels as a separate Matrix and leaves Angle and GradientRect as they were;
  // rotate(90) has cosine 0 and sine 1, hence matrix(0,1,-1,0,0,0).
  const TCase cases[] = {
      // y1 and y2 are absent, so they repeat x2's reading: the line runs along the box's bottom edge.
      {"x from 0 to 1 points right over the box", u"<linearGradient id=g x1=0 x2=1>",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=10,50,110,50,FillRect=10,10,110,50,"
       "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"percentages read as fractions", u"<linearGradient id=g x1='0%' x2='100%'>",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=10,50,110,50,FillRect=10,10,110,50,"
       "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"no coordinates: the box, pointing left", u"<linearGradient id=g>",
       "brush(#00000000,Kind=hbGradient,Angle=270,GradientRect=10,10,110,50,FillRect=10,10,110,50,"
       "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"y from 0 to 1 points down", u"<linearGradient id=g x1=0 x2=0 y1=0 y2=1>",
       "brush(#00000000,Kind=hbGradient,Angle=180,GradientRect=10,10,10,50,FillRect=10,10,110,50,"
       "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"user space keeps its numbers whatever the box",
       u"<linearGradient id=g gradientUnits=userSpaceOnUse x1=10 x2=110 y1=0 y2=0>",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=10,0,110,0,FillRect=10,10,110,50,"
       "GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"rotate(90) turns the gradient", u"<linearGradient id=g x1=0 x2=1 gradientTransform='rotate(90)'>",
       "brush(#00000000,Kind=hbGradient,Matrix=matrix(0,1,-1,0,0,0),Angle=90,GradientRect=10,50,110,50,"
       "FillRect=10,10,110,50,GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
      {"scale(2, 1) scales x alone", u"<linearGradient id=g x1=0 x2=1 gradientTransform='scale(2, 1)'>",
       "brush(#00000000,Kind=hbGradient,Matrix=matrix(2,0,0,1,0,0),Angle=90,GradientRect=10,50,110,50,"
       "FillRect=10,10,110,50,GradientColors=[#ffff0000;#ff0000ff],GradientPositions=[0;1]) 10 10 100 40"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Fill(u"<defs>" + String(c.Content) + twoStops + u"</linearGradient></defs>" + box),
              std::string("FillRectangle ") + c.Brush);
  }
}

// Here Content holds the gradient and the shape together, because the cases also vary the stops,
// the references and the kind of paint server.
TEST(SvgPaintServers, RadialGradientsAndStops) {
  struct TCase {
    const char* Name;
    const char16_t* Content;
    const char* Brush;
  };
  // Some numbers worked out: r=50% comes out as 50, half the width, while cy=50% is 20, half the
  // height. A stop-opacity of 0.5 times a fill-opacity of 0.5 is 0.25, and 0.25 * 255 is about 64,
  // the hex 40 in #40ff0000. A single stop at 0 gives two entries, its colour being repeated at 1.
  // Where both references are given, the plain href names the gradient itself, so the lime and
  // navy stops can only come through xlink:href.
  const TCase cases[] = {
      {"radial percentages of a 100 x 40 box",
       u"<radialGradient id=g cx='50%' cy='50%' r='50%'><stop offset=0 stop-color=red />"
       u"<stop offset=1 stop-color=blue /></radialGradient><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbRadial,CX=50,CY=20,FX=50,FY=20,Radius=50,GradientColors=[#ffff0000;#ff0000ff],"
       "GradientPositions=[0;1]) 0 0 100 40"},
      {"radial in user space with a focus",
       u"<radialGradient id=g gradientUnits=userSpaceOnUse cx=30 cy=40 fx=35 r=20><stop offset=0 stop-color=red />"
       u"</radialGradient><rect x=5 y=5 width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbRadial,CX=30,CY=40,FX=35,FY=40,Radius=20,GradientColors=[#ffff0000;#ffff0000],"
       "GradientPositions=[0;1]) 5 5 100 40"},
      {"stops through xlink:href, geometry of its own",
       u"<linearGradient id=base><stop offset=0 stop-color=lime /><stop offset=1 stop-color=navy />"
       u"</linearGradient><linearGradient id=g x1=0 x2=0 y1=0 y2=1 xlink:href='#base' />"
       u"<rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=180,GradientRect=0,0,0,40,FillRect=0,0,100,40,"
       "GradientColors=[#ff00ff00;#ff000080],GradientPositions=[0;1]) 0 0 100 40"},
      {"xlink:href before a plain href",
       u"<linearGradient id=base><stop offset=0 stop-color=lime /><stop offset=1 stop-color=navy />"
       u"</linearGradient><linearGradient id=g x1=0 x2=0 y1=0 y2=1 xlink:href='#base' href='#g' />"
       u"<rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=180,GradientRect=0,0,0,40,FillRect=0,0,100,40,"
       "GradientColors=[#ff00ff00;#ff000080],GradientPositions=[0;1]) 0 0 100 40"},
      {"an address without # names no stops",
       u"<linearGradient id=base><stop offset=0 stop-color=lime /></linearGradient>"
       u"<linearGradient id=g x1=0 x2=0 y1=0 y2=1 xlink:href='xbase' /><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=180,GradientRect=0,0,0,40,FillRect=0,0,100,40) 0 0 100 40"},
      {"stop-opacity 0.5 under fill-opacity 0.5 scales the alpha by 0.25",
       u"<linearGradient id=g x1=0 x2=1><stop offset=0 stop-color=red stop-opacity=0.5 /></linearGradient>"
       u"<rect width=100 height=40 fill='url(#g)' fill-opacity=0.5 />",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=0,40,100,40,FillRect=0,0,100,40,"
       "GradientColors=[#40ff0000;#40ff0000],GradientPositions=[0;1]) 0 0 100 40"},
      {"a stop without an offset leaves colour 0 at 0",
       u"<linearGradient id=g x1=0 x2=1><stop stop-color=red /><stop offset='100%' stop-color=blue />"
       u"</linearGradient><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=0,40,100,40,FillRect=0,0,100,40,"
       "GradientColors=[#00000000;#ff0000ff],GradientPositions=[0;1]) 0 0 100 40"},
      {"a length offset fills the mirrored slot",
       u"<linearGradient id=g gradientUnits=userSpaceOnUse x1=0 x2=100 y1=0 y2=0><stop offset=0 stop-color=red />"
       u"<stop offset=25px stop-color=blue /></linearGradient><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=90,GradientRect=0,0,100,0,FillRect=0,0,100,40,"
       "GradientColors=[#ffff0000;#ff0000ff;#ff0000ff],GradientPositions=[.75;0;1]) 0 0 100 40"},
      {"a length offset on a gradient of no length sits at 1",
       u"<radialGradient id=g r=0><stop offset=0 stop-color=red /><stop offset=5px stop-color=blue />"
       u"</radialGradient><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbRadial,GradientColors=[#ffff0000;#ff0000ff;#ff0000ff],GradientPositions=[1;0;1]) 0 0 "
       "100 40"},
      {"a pattern without an image is read as a linear gradient",
       u"<pattern id=g><stop offset=0 stop-color=red /></pattern><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbGradient,Angle=270,GradientRect=0,0,100,40,FillRect=0,0,100,40,"
       "GradientColors=[#ffff0000;#ffff0000],GradientPositions=[0;1]) 0 0 100 40"},
      {"a pattern with an image is an image brush (no picture yet)",
       u"<pattern id=g><image xlink:href='nowhere.png' /></pattern><rect width=100 height=40 fill='url(#g)' />",
       "brush(#00000000,Kind=hbImage,FillRect=0,0,100,40) 0 0 100 40"},
      {"an id that names nothing paints nothing", u"<rect width=100 height=40 fill='url(#none)' />", "(0 fills)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The gradients stand beside the empty defs, as direct children of the svg, so the lookup has
    // to find an id outside defs too.
    const std::string fill = Fill(u"<defs></defs>" + String(c.Content));
    // A text that begins with a parenthesis is Fill's own count and has no call name in front, so
    // the prefix is left off for it.
    EXPECT_EQ(fill, std::string(c.Brush[0] == '(' ? "" : "FillRectangle ") + c.Brush);
  }
}

// The document does hold a gradient with id g, so the null brush comes from the rect standing in a
// div with no svg around it, not from an unknown id.
TEST(SvgPaintServers, OnlyShapesInsideADrawingGetOne) {
  TSvgDocument d(
      u"<svg><defs><linearGradient id=g><stop offset=0 stop-color=red /></linearGradient></defs></svg>"
      u"<div><rect id=loose width=10 height=10 fill='url(#g)'></rect></div>");
  auto* loose = d.As<TSVGBaseElement>(u"loose");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(BuildPaintServerBrush(loose, loose->OuterRect), nullptr);
}

// One document goes through gradient, colour, gradient and none, so a brush kept from an earlier
// value would show in a later log.
TEST(SvgPaintServers, TheFillFollowsTheLatestStylePass) {
  TSvgDocument d(
      u"<svg width=100 height=100><defs><linearGradient id=g x1=0 x2=1><stop offset=0 stop-color=red />"
      u"<stop offset=1 stop-color=blue /></linearGradient></defs>"
      u"<rect id=r width=50 height=50 fill='url(#g)' /></svg>");
  ASSERT_EQ(Calls(d.First, "FillRectangle").size(), 1u);
  EXPECT_NE(Calls(d.First, "FillRectangle")[0].find("hbGradient"), std::string::npos);
  // Sets the fill, runs CalcSize so that the new value is taken up, and only then paints, since
  // the log must show the new state. Returns the first fill logged, or an empty string when there
  // is none.
  const auto fillAfter = [&](const String& Value) {
    d.Get(u"r")->SetAttribute(u"fill", Value);
    d.Doc->CalcSize(800, 600);
    const std::vector<std::string> fills = Calls(d.Paint(), "FillRectangle");
    return fills.empty() ? std::string() : fills[0];
  };
  // A colour replaces the gradient, and the gradient comes back when named again.
  EXPECT_EQ(fillAfter(u"red"), "FillRectangle brush(#ffff0000) 0 0 50 50");
  EXPECT_NE(fillAfter(u"url(#g)").find("GradientColors=[#ffff0000;#ff0000ff]"), std::string::npos);
  EXPECT_EQ(fillAfter(u"none"), "");
}

// A gradient found in the drawing around a nested one: once it is removed, the shape's brush is built again (it
// kept the removed gradient's colours).
TEST(SvgPaintServers, ABrushFromTheEnclosingDrawingGoesWithItsGradient) {
  // The gradient sits in the outer svg's defs and the rect in an svg inside a g, so url(#g) is
  // resolved across the border of the nested svg.
  TSvgDocument d(
      u"<svg width=100 height=100><defs id=defs><linearGradient id=g><stop offset=0 stop-color=red />"
      u"<stop offset=1 stop-color=blue /></linearGradient></defs>"
      u"<g><svg width=50 height=50><rect width=50 height=50 fill='url(#g)' /></svg></g></svg>");
  const std::vector<std::string> before = Calls(d.First, "FillRectangle");
  // Makes sure that the gradient was in use at first; otherwise the loop at the end would pass
  // even if the outer gradient had never been found.
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0].find("GradientColors=[#ffff0000;#ff0000ff]"), std::string::npos) << before[0];
  TElement* defs = d.Get(u"defs");
  // Node 0 is the linearGradient because no text stands between the two tags. The test asks for no
  // new style pass here: after the deletion, the next paint must already be without the old brush.
  defs->DeleteChild(AsElement(defs->GetNode(0)));
  for (const std::string& f : Calls(d.Paint(), "FillRectangle"))
    EXPECT_EQ(f.find("GradientColors"), std::string::npos) << f;
}

TEST(SvgPaintServers, TransformListsApplyFromTheLast) {
  struct TCase {
    const char16_t* Text;
    const char* Matrix;  // m11 m12 m21 m22 dx dy
  };
  // The rightmost function reaches a point first: scale(2) translate(10, 20) moves by 10, 20 and
  // then doubles that to 20, 40. rotate(90 10 10) must leave its centre in place: with x' = m11 x
  // + m21 y + dx, the point (10, 10) gives 0 - 10 + 20 = 10, and y' is 10 + 0 + 0 = 10. A single
  // number sets both axes in scale(3) but x alone in translate(5).
  const TCase cases[] = {
      {u"", "1 0 0 1 0 0"},
      {u"translate(5)", "1 0 0 1 5 0"},
      {u"scale(3)", "3 0 0 3 0 0"},
      // translate applies last: the scale does not scale it.
      {u"translate(10, 20) scale(2)", "2 0 0 2 10 20"},
      {u"scale(2) translate(10, 20)", "2 0 0 2 20 40"},
      // matrix() replaces what the functions after it made; skew changes nothing.
      {u"matrix(1 0 0 1 7 8) scale(5)", "1 0 0 1 7 8"},
      {u"skewX(30)", "1 0 0 1 0 0"},
      {u"rotate(90 10 10)", "0 1 -1 0 20 0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    const THtMatrixData m = ParseSVGTransform(nullptr, c.Text);
    // Rounded to 1e-4 (a turn of 90 degrees leaves a cosine of 6e-17).
    const auto r = [](Single V) { return std::round(V * 1e4) / 1e4 + 0.0; };
    // Six %g numbers take at most 13 characters each, so they fit in 128. %g writes a negative
    // zero as -0; the 0.0 added in r turns it into the plain 0 of the table.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g %g %g %g %g %g", r(m.m11()), r(m.m12()), r(m.m21()), r(m.m22()), r(m.dx()),
                  r(m.dy()));
    EXPECT_EQ(std::string(buf), c.Matrix);
  }
}

}  // namespace
}  // namespace ht

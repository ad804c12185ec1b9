/*
 * Checks the SVG text that a writer builds up as chained calls append path commands, attributes
 * and whole elements to one buffer. The writer remembers the last command letter, so what a call
 * writes depends on the calls before it. Expected texts are compared character by character, which
 * makes blanks, rounding and dropped zeros part of the behaviour that callers get. The stroke
 * helpers are static and return their text without a writer.
 */
#include "canvas/svg_writer.h"

#include <gtest/gtest.h>

#include "canvas/path.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::string Text(const THtSVGWriter& w) { return Utf16ToUtf8(w.ToString()); }

TEST(SvgWriter, CommandsLeaveOutRepeatedLetters) {
  THtSVGWriter w;
  EXPECT_TRUE(w.Empty());
  // Coordinates are rounded to two decimals and lose a leading zero. After M the L is left out
  // because SVG reads further pairs as lines. A relative line with no vertical part becomes h, one
  // with no horizontal part v, and the rest l.
  w.Move(0.123f, 5).LineTo(10, 10).LineRel(5, 0).LineRel(5, 0).LineRel(0, -2.5f).LineRel(1, 1);
  EXPECT_EQ(Text(w), "M.12 5 10 10h5 5 v-2.5 l1 1 ");
  EXPECT_FALSE(w.Empty());
  THtSVGWriter a;
  a.Com(u'L').F(1).Com(u'L').F(2).Com(u'L');  // one blank after a number, no second letter
  EXPECT_EQ(Text(a), "L1 2 ");
  THtSVGWriter r;
  // The method h writes an absolute H, while HRel writes the relative h. An offset that rounds to
  // nothing is still written, as v0, and a second Z adds nothing.
  r.MoveRel(1, -1).h(3).HRel(-1).V(2).VRel(0.00004f).Arc(5, 5, 0, 1, 0, 10, 0.5f).Z().Z();
  EXPECT_EQ(Text(r), "m1 -1 H3 h-1 V2 v0 A5 5 0 1 0 10 .5 z");
  THtSVGWriter s;
  // Raw text makes the writer forget the last letter, so the L that M would otherwise imply is
  // written again. Colours carry their alpha in front, but SVG wants it last: 80ff0000 becomes
  // #ff000080.
  s.Move(1, 1).s(u"<x>").LineTo(2, 2).Color(0x80FF0000).FS(1.23456f);
  EXPECT_EQ(Text(s), "M1 1<x>L2 2#ff000080" "1.2346 ");
}

// A dash list given by the caller replaces the style's own pattern. Its values are rounded to
// whole numbers with halves going to the even one, so 2.5 gives 2 and 3.5 gives 4. The built-in
// patterns do not grow with the stroke width.
TEST(SvgWriter, StrokeStylesAndDashes) {
  struct Case {
    THtPenStyle style;
    TSingleArray dashes;
    const char* attrs;
    const char* css;
  } cases[] = {
      {hpsSolid, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\"", "stroke:#0000ff; stroke-width:1.5;"},
      {hpsClear, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\"", "stroke:#0000ff; stroke-width:1.5;"},
      {hpsDash, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\" stroke-dasharray=\"8\"",
       "stroke:#0000ff; stroke-width:1.5; stroke-dasharray:8;"},
      {hpsDot, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\" stroke-dasharray=\"1\"",
       "stroke:#0000ff; stroke-width:1.5; stroke-dasharray:1;"},
      {hpsDashDot, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1\"",
       "stroke:#0000ff; stroke-width:1.5; stroke-dasharray:8,1,1,1;"},
      {hpsDashDotDot, {}, "stroke=\"#0000ff\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1,1,1\"",
       "stroke:#0000ff; stroke-width:1.5; stroke-dasharray:8,1,1,1,1,1;"},
      {hpsDash, {2.5f, 3.5f, 1}, "stroke=\"#0000ff\" stroke-width=\"1.5\" stroke-dasharray=\"2,4,1\"",
       "stroke:#0000ff; stroke-width:1.5; stroke-dasharray:2,4,1;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(THtSVGWriter::StrokeStyle(0xFF0000FF, 1.5f, c.style, c.dashes)), c.attrs);
    EXPECT_EQ(Utf16ToUtf8(THtSVGWriter::StrokeStyleCSS(0xFF0000FF, 1.5f, c.style, c.dashes)), c.css);
  }
  THtPen pen(0xFF102030, 2.25f);
  pen.SetStyle(hpsDot);
  THtSVGWriter w;
  // Each call starts with a blank, so attributes can follow one another directly. The second has
  // no pen style and writes no dash attribute.
  w.Stroke(pen).Stroke(0xFFFFFFFF, 0.3333f);
  EXPECT_EQ(Text(w), " stroke=\"#102030\" stroke-width=\"2.25\" stroke-dasharray=\"1\" stroke=\"#ffffff\" "
                     "stroke-width=\".333\"");
}

TEST(SvgWriter, Elements) {
  struct Case {
    // A colour of 0 means none, and most elements then leave the attribute out. Path differs: a
    // stroke without a fill gets fill="none", since SVG would otherwise fill the shape black.
    void (*write)(THtSVGWriter&);
    const char* text;
  } cases[] = {
      {[](THtSVGWriter& w) { w.Line(0, 1.5f, 10, 20, 0xFF000000, 1); },
       "<line x1=\"0\" y1=\"1.5\" x2=\"10\" y2=\"20\" stroke=\"#000000\" stroke-width=\"1\"/>"},
      {[](THtSVGWriter& w) { w.Circle(5, 6, 2, 0xFFFF0000, 0, 0); },
       "<circle r=\"2\" cx=\"5\" cy=\"6\" fill=\"#ff0000\"/>"},
      {[](THtSVGWriter& w) { w.Ellipse(5, 6, 2, 3, 0, 0xFF00FF00, 0.5f); },
       "<ellipse rx=\"2\" ry=\"3\" cx=\"5\" cy=\"6\" stroke=\"#00ff00\" stroke-width=\".5\"/>"},
      {[](THtSVGWriter& w) { w.Rect(1, 2, 3, 4, 0xFF0000FF, 0, 0, u"opacity:.5", 2, 0); },
       "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"2\" fill=\"#0000ff\" style=\"opacity:.5\"/>"},
      {[](THtSVGWriter& w) { w.Text(1, 2.5f, u"middle", u"a<b \u00A0", u"", u"rotate(9)", u"class=\"t\""); },
       "<text x=\"1 \" y=\"2.5 \" text-anchor=\"middle\" transform=\"rotate(9)\" class=\"t\">a&lt;b &nbsp;</text>"},
      {[](THtSVGWriter& w) { w.Path(u"M0 0L1 1", 0, 0xFF000000, 1); },
       "<path  fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"  d=\"M0 0L1 1\"/>"},
      {[](THtSVGWriter& w) {
         // BeginPath leaves the d attribute open, the commands write into it, and EndPath closes
         // both attribute and element.
         w.BeginPath(0xFFFF0000, 0, 0, u"x:y", true, u"id=\"p\"").Move(0, 0).LineRel(1, 0).EndPath();
       },
       "<path  fill=\"#ff0000\" style=\"x:y\" shape-rendering=\"crispEdges\" id=\"p\" d=\"M0 0h1 \"/>"},
      {[](THtSVGWriter& w) { w.BeginPath(0, 0, 0, u"", false, u"fill=\"red\"").EndPath(); },
       "<path  fill=\"red\" d=\"\"/>"},
  };
  for (const auto& c : cases) {
    THtSVGWriter w;
    c.write(w);
    EXPECT_EQ(Text(w), c.text);
  }
  THtCustomPath p;
  p.AddRectangle(0, 0, 10, 5);
  THtPen pen(0xFF000000, 1);
  pen.SetStyle(hpsDash);
  THtSVGWriter w;
  // The rectangle takes three line commands, as z draws the fourth side back to the start.
  w.StrokePath(p, pen);
  EXPECT_EQ(Text(w), "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-dasharray=\"8\" "
                     "d=\"M0 0h10 v5 h-10 z\"/>");
}

}  // namespace
}  // namespace ht

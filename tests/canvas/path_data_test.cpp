#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "canvas/path.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// One line per record, "kind x y ...", with the numbers rounded to 3 decimals.
std::string Dump(const THtCustomPath& p) {
  std::string out;
  for (const THtPathRec& r : p.Records()) {
    if (!out.empty()) out += " | ";
    out += Utf16ToUtf8(EnumName(r.Kind));
    auto add = [&out](Single v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %g", std::round(v * 1000) / 1000 + 0.0);
      out += buf;
    };
    if (r.Kind == prMoveTo || r.Kind == prLineTo) {
      add(r.Point.X);
      add(r.Point.Y);
    } else {
      for (const TPointF& q : r.Points) {
        add(q.X);
        add(q.Y);
      }
    }
  }
  return out;
}

std::string Parsed(const char* data) {
  THtCustomPath p;
  p.Parse(U(data));
  return Dump(p);
}

TEST(PathData, ParsesCommandsIntoRecords) {
  struct Case {
    const char* data;
    const char* records;
  } cases[] = {
      {"M10 20 30 40", "prMoveTo 10 20 | prLineTo 30 40"},
      {"m10,10 l5,0 h5 v5 z l1 1",
       "prMoveTo 10 10 | prLineTo 20 10 | prLineTo 20 15 | prCloseFigure | prMoveTo 10 10 | prLineTo 11 11"},
      {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0",
       "prMoveTo 0 0 | prCurveTo 0 10 10 10 10 0 | prCurveTo 10 -10 20 -10 20 0"},
      {"M0 0 L10 0 S 20 10 30 0", "prMoveTo 0 0 | prLineTo 10 0 | prCurveTo 10 0 20 10 30 0"},
      {"M0 0 Q 10 10 20 0 T 40 0 60 0",
       "prMoveTo 0 0 | prCurveTo 6.667 6.667 13.333 6.667 20 0 | prCurveTo 26.667 -6.667 33.333 -6.667 40 0 | "
       "prCurveTo 46.667 6.667 53.333 6.667 60 0"},
      {"M0 0 a5 5 0 0 1 10 0", "prMoveTo 0 0 | prArc 0 -5 10 10 180 180"},
      {"M0 0 A1 1 0 0 1 10 0", "prMoveTo 0 0 | prArc 0 -5 10 10 180 180"},  // radii scaled up
      {"M0 0 A5 5 0 0110 0", "prMoveTo 0 0 | prArc 0 -5 10 10 180 180"},    // one-character flags
      {"M10 0 A10 10 0 0 1 0 10", "prMoveTo 10 0 | prArc -10 -10 20 20 0 90"},
      {"M10 0 A10 10 0 1 1 0 -10", "prMoveTo 10 0 | prArc -10 -10 20 20 0 270"},
      {"M0 0 A10 20 0 0 0 10 20", "prMoveTo 0 0 | prArc 0 -20 20 40 180 -90"},
      {"M1.5e1-2.5.5.5L-.25-.75e-1", "prMoveTo 15 -2.5 | prLineTo 0.5 0.5 | prLineTo -0.25 -0.075"},
      {"M0 0 L 5", "prMoveTo 0 0 | prLineTo 5 0"},  // a missing number reads as 0
      {"M0,0;L$5,#5 6", "prMoveTo 0 0 | prLineTo 5 0 | prLineTo 5 6"},  // stray punctuation between tokens
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.data), c.records) << c.data;
}

TEST(PathData, MendedEdges) {
  struct Case {
    const char* data;
    const char* records;
  } cases[] = {
      // Numbers after a close belong to no command and are dropped up to the next letter.
      {"M0 0 L5 0 Z 5 5 6 L1 1", "prMoveTo 0 0 | prLineTo 5 0 | prCloseFigure | prMoveTo 0 0 | prLineTo 1 1"},
      // A lone "." reads nothing and does not stop the reader.
      {"M0 0 . L1 1", "prMoveTo 0 0 | prLineTo 1 1"},
      // A curve letter with too few points changes nothing, and the next command still starts where it should.
      {"M3 4 C 1 1 l1 1", "prMoveTo 3 4 | prLineTo 4 5"},
      {"M3 4 Q 1 1 l1 1", "prMoveTo 3 4 | prLineTo 4 5"},
      // A letter with no numbers runs one group of zeros.
      {"M3 4 S l1 1", "prMoveTo 3 4 | prLineTo 1 1"},
      // An arc with a zero radius is the straight line to its end; one that ends where it starts draws nothing.
      {"M0 0 A0 5 0 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      {"M5 5 A5 5 0 0 1 5 5 L9 9", "prMoveTo 5 5 | prLineTo 9 9"},
      // A rotated arc continues its figure, so a close still closes the figure the arc belongs to.
      {"M0 0 L0 -1 A5 10 30 0 1 10 0 Z",
       "prMoveTo 0 0 | prLineTo 0 -1 | prCurveTo 2.315 -4.469 5.341 -6.629 7.575 -6.405 | "
       "prCurveTo 9.81 -6.182 10.779 -3.623 10 0 | prCloseFigure"},
      // Coordinates are kept within +-1e9, so the text written back reads as it was written.
      {"M0 0 L99999999999 -99999999999", "prMoveTo 0 0 | prLineTo 1e+09 -1e+09"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.data), c.records) << c.data;
}

// After a close the reader stands on the figure start, so a line drawn from there is drawn from there: the path's
// own LineTo after a close would start a new figure at the line's end and lose the segment.
TEST(PathData, LineAfterCloseStartsAtTheFigureStart) {
  struct Case {
    const char* data;
    const char* records;
  } cases[] = {
      {"M0 0 H10 V10 Z L0 10 L5 5",
       "prMoveTo 0 0 | prLineTo 10 0 | prLineTo 10 10 | prCloseFigure | prMoveTo 0 0 | prLineTo 0 10 | "
       "prLineTo 5 5"},
      {"M0 0 a5 5 0 0 1 10 0 Z h3", "prMoveTo 0 0 | prArc 0 -5 10 10 180 180 | prCloseFigure | prMoveTo 0 0 | "
                                    "prLineTo 3 0"},
      {"M2 2 H4 V4 z V0", "prMoveTo 2 2 | prLineTo 4 2 | prLineTo 4 4 | prCloseFigure | prMoveTo 2 2 | prLineTo 2 0"},
      // A quadratic curve after a close starts there too, not at the last point before the close.
      {"M0 0 H10 V10 Z Q0 10 -10 0",
       "prMoveTo 0 0 | prLineTo 10 0 | prLineTo 10 10 | prCloseFigure | prMoveTo 0 0 | "
       "prCurveTo 0 6.667 -3.333 6.667 -10 0"},
      // A move after the close needs nothing more.
      {"M0 0 H10 V10 Z M5 5 L6 6", "prMoveTo 0 0 | prLineTo 10 0 | prLineTo 10 10 | prCloseFigure | prMoveTo 5 5 | "
                                   "prLineTo 6 6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parsed(c.data), c.records) << c.data;
    THtCustomPath p;
    p.Parse(U(c.data));
    THtCustomPath back;
    back.Parse(p.AsString());
    EXPECT_EQ(Dump(back), c.records) << c.data;
  }
}

// An arc whose ellipse does not take it from its start to its end (radii so large that its sweep vanishes in the
// stored angles, or so small that they are not scaled up to reach) would leave the path short of the point the
// reader goes on from: it is the straight line between its ends, as an arc with a zero radius is.
TEST(PathData, ArcThatCannotJoinItsEndsIsTheLineBetweenThem) {
  struct Case {
    const char* data;
    const char* records;
  } cases[] = {
      {"M0 0 A1e9 1e9 0 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      {"M0 0 A1e9 1e9 30 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      {"M0 0 A1e9 1e9 0 0 1 10 0 l5 0", "prMoveTo 0 0 | prLineTo 15 0"},
      {"M0 0 A1e-20 5 0 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      {"M0 0 A.005 .005 0 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      {"M0 0 A.005 .005 45 0 1 10 0", "prMoveTo 0 0 | prLineTo 10 0"},
      // Arcs that reach their ends stay arcs, large ones included.
      {"M0 0 A5 5 0 0 1 10 0", "prMoveTo 0 0 | prArc 0 -5 10 10 180 180"},
      {"M0 0 A100 100 0 0 1 0 200", "prMoveTo 0 0 | prArc -100 0 200 200 270 180"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(c.data), c.records) << c.data;
}

TEST(PathData, UnknownCommandsRaiseAndKeepWhatCameBefore) {
  THtCustomPath p;
  try {
    p.Parse(u"M0 0 L5 5 X5");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Unknown path command X");
  }
  EXPECT_EQ(Dump(p), "prMoveTo 0 0 | prLineTo 5 5");
  try {
    p.Parse(u"10 20");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), String(u"Unknown path command ") + Char(0));
  }
  EXPECT_THROW(p.Parse(u"M0 0 1e"), Exception);  // "e" without a number is a letter of its own
}

TEST(PathData, WritesPathData) {
  struct Case {
    const char* data;
    const char* text;
  } cases[] = {
      {"M0 0 H10 V5 H0 Z", "M0 0h10 v5 h-10 z"},
      {"M0 0 H10 V5 H0", "M0 0h10 v5 h-10 "},
      {"M0 0 H10 V5 L0 0", "M0 0h10 v5 z"},                      // a last line back to the start is the close
      {"M0 0 L10 10 L0 0 L5 0", "M0 0l10 10 -10 -10 h5 "},      // one in mid-figure is written
      // Moves have two decimals; relative steps run from where a reader of the text stands.
      {"M0.123 0.456 L1 1 L1.00001 2", "M.12 .46l.88 .54 v1 "},
      {"M1 1 2 2 3 3", "M1 1l1 1 1 1 "},
      {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M0 0c0 10,10 10,10 0 0 -10,10 -10,10 0"},
      {"M0 0 Z C 1 2 3 4 5 6", "M0 0zC1 2,3 4,5 6 "},               // curves after a close are absolute
      {"M0 0 a5 5 0 0 1 10 0", "M0 0A5 5 0 0 1 10 0 "},
      {"M10 0 A10 10 0 1 1 0 -10", "M10 0A10 10 0 1 1 0 -10 "},
      {"M0 0 A5 5 0 0 1 10 0 L20 0", "M0 0A5 5 0 0 1 10 0 L20 0"},  // lines after an arc are absolute
      {"", ""},
  };
  for (const auto& c : cases) {
    THtCustomPath p;
    p.Parse(U(c.data));
    EXPECT_EQ(Utf16ToUtf8(p.AsString()), c.text) << c.data;
  }
}

TEST(PathData, WritesRecordsThatNoCommandMakes) {
  THtCustomPath e;
  e.AddEllipse(0, 0, 20, 10);  // two half arcs from the right middle instead of nothing
  EXPECT_EQ(Utf16ToUtf8(e.AsString()), "M20 5A10 5 0 0 1 0 5 10 5 0 0 1 20 5 ");
  THtCustomPath full;
  full.AddArc(0, 0, 10, 10, 0, 360, 1);  // its end meets its start: two halves
  EXPECT_EQ(Utf16ToUtf8(full.AsString()), "M10 5A5 5 0 0 1 0 5 5 5 0 0 1 10 5 ");
  THtCustomPath q;
  q.MoveTo(0, 0);
  THtPathRec* r = q.Add();
  r->Kind = prPolyline;
  r->Points = {{1, 1}, {4, 5}, {4, 9}};
  EXPECT_EQ(Utf16ToUtf8(q.AsString()), "M0 0l1 1 3 4 v4 ");
  THtCustomPath rr;
  rr.AddRoundRect(0, 0, 100, 50, 10, 40);
  // The vertical line from the bottom-left arc to the top-left arc's start is written before that arc.
  EXPECT_EQ(Utf16ToUtf8(rr.AsString()),
            "M10 0h80 A10 25 0 0 1 100 25 L100 10v15 A10 25 0 0 1 90 50 L10 50A10 25 0 0 1 0 25 L0 10v15 "
            "A10 25 0 0 1 10 0 ");
}

TEST(PathData, TextReadsBackToTheSameText) {
  const char* corpus[] = {
      "M0 0 H10 V5 H0 Z",
      "m10,10 l5,0 h5 v5 z l1 1",
      "M10 80 C 40 10, 65 10, 95 80 S 150 150, 180 80",
      "M10 80 Q 52.5 10, 95 80 T 180 80",
      "M0 0 a5 5 0 0 1 10 0 A1 1 0 0 1 20 0 A5 10 30 1 0 40 5 z",
      "M 100 100 L 300 100 L 200 300 z M 0 0 L 0.5 0.25 L 0.75 0.125",
      "M600,350 l 50,-25 a25,25 -30 0,1 50,-25 l 50,-25 a25,50 -30 0,1 50,-25 l 50,-25 a25,75 -30 0,1 50,-25",
      "M12.345678 9.87654 l.0001 .0002 l1e-5 3 h-0.33333 v0.66666 c.1 .2 .3 .4 .5 .6 z",
      "M-5.5-5.5h11v11h-11z M3 3 L3 3 L4 3 L5 3 L5 4 L4 4",
      "M1000.123 2000.456 l0.001 0.002 l123456.789 -98765.4321 L16777217 3",
      "M0 0 A10 10 0 1 0 0.01 0 Z M20 20 A3 8 45 0 1 30 30",
      // Rounding that makes a reader fold, drop or close what the first path kept.
      "M0 0 L10 0 L20 0.00001",
      "M.755 0h-.76 6 -6 40 -40 3 -3 13 -12.5 39.5 -40 .76",
      "L0.0000003 0 L0.0000007 0 Z",
      "L0 0h.0002 l-.0002 5 v-5 M7 0",
      // Where a Single cannot hold the fraction, steps run from where the reader stands.
      "M3 0h18080180 l2 3333333",
      "M0 0 L99999999999 5 L-1e12 -7",
  };
  for (const char* data : corpus) {
    THtCustomPath p;
    p.Parse(U(data));
    const String text = p.AsString();
    THtCustomPath q;
    q.Parse(text);
    EXPECT_EQ(Utf16ToUtf8(q.AsString()), Utf16ToUtf8(text)) << data;
  }
}

TEST(PathData, CalcArcFromEndPoints) {
  Single rx = 5, ry = 5, cx, cy, start, sweep;
  THtPath::CalcArc(0, 0, 10, 0, rx, ry, 0, false, true, cx, cy, start, sweep);
  EXPECT_NEAR(cx, 5, 1e-5);
  EXPECT_NEAR(cy, 0, 1e-5);
  EXPECT_NEAR(start, 180, 1e-4);
  EXPECT_NEAR(sweep, 180, 1e-4);
  rx = 1;
  ry = -1;  // too small and negative: absolute, scaled up to reach
  THtPath::CalcArc(0, 0, 10, 0, rx, ry, 0, false, false, cx, cy, start, sweep);
  EXPECT_NEAR(rx, 5, 1e-5);
  EXPECT_NEAR(ry, 5, 1e-5);
  EXPECT_NEAR(sweep, -180, 1e-4);
  rx = 0;
  ry = 3;
  THtPath::CalcArc(1, 2, 10, 0, rx, ry, 0, false, false, cx, cy, start, sweep);
  EXPECT_EQ(cx, 1);
  EXPECT_EQ(cy, 2);
  EXPECT_EQ(sweep, 0);
  EXPECT_EQ(ry, 3);
  // Quarter arcs of an ellipse keep their exact quadrant angles.
  rx = 10;
  ry = 20;
  THtPath::CalcArc(0, 0, 10, 20, rx, ry, 0, false, false, cx, cy, start, sweep);
  EXPECT_FLOAT_EQ(start, 180);
  EXPECT_FLOAT_EQ(sweep, -90);
}

}  // namespace
}  // namespace ht

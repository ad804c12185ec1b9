// Geometry of the canvas layer from the shell: SVG path data through a point-list path, and affine matrices.
#include <charconv>

#include "base/text_routines.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "htcli.h"
#include "platform/rtl/enum_names.h"

namespace htcli {
namespace {

// Runs path data and affine matrices through the canvas geometry types and prints the results as
// text. PathCommand reads its options, parses the data into one path, flattens that into a second
// path if asked, and prints whichever of the two was chosen. MatrixCommand is a small interpreter:
// it keeps one matrix, and each step word either changes it or prints a rectangle or point mapped
// by its present state. Coordinates and matrix values are formatted by Num, which asks for 4
// digits.
ht::String Num(double v) { return ht::FloatToStrDigits(v, 4); }

const char* const kPathUsage = "path [--records] [--flatten TOL] (DATA | -f FILE)";

// path: parses the data into a point-list path and prints its records (with --records) and its path data.
int PathCommand(const Args& args) {
  bool records = false, flatten = false, fromFile = false;
  double tolerance = 0;
  std::string data;
  bool haveData = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--records") {
      records = true;
    } else if (args[i] == "--flatten" && i + 1 < args.size()) {
      flatten = true;
      tolerance = ParseNumber(args[++i]);
    } else if (args[i] == "-f" && i + 1 < args.size() && !haveData) {
      // Accepted only while there is no data yet, so giving both DATA and -f, or -f twice, ends in
      // the usage error.
      fromFile = true;
      data = args[++i];
      haveData = true;
    } else if (!haveData) {
      data = args[i];
      haveData = true;
    } else {
      throw UsageError(std::string("usage: htcli ") + kPathUsage);
    }
  }
  if (!haveData) throw UsageError(std::string("usage: htcli ") + kPathUsage);
  ht::THtCustomPath path;
  path.Parse(FromUtf8(fromFile ? ReadInput(data) : data));
  // Declared outside the if below because shown may point to it until the end of the function.
  ht::THtCustomPath flat;
  const ht::THtCustomPath* shown = &path;
  if (flatten) {
    path.Flatten(static_cast<ht::Single>(tolerance), flat);
    shown = &flat;
  }
  if (records) {
    for (const ht::THtPathRec& r : shown->Records()) {
      ht::String line = ht::EnumName(r.Kind);
      ht::String nums;
      auto add = [&nums](const ht::TPointF& p) {
        if (!nums.empty()) nums += u' ';
        nums += Num(p.X) + u" " + Num(p.Y);
      };
      // Move and line records keep their one coordinate in Point; the other kinds are read from
      // the Points list. A record whose list is empty prints its kind name alone, without the tab.
      if (r.Kind == ht::prMoveTo || r.Kind == ht::prLineTo)
        add(r.Point);
      else
        for (const ht::TPointF& p : r.Points) add(p);
      if (!nums.empty()) line += u"\t" + nums;
      WriteLine(line);
    }
  }
  WriteLine(shown->AsString());
  return 0;
}

const char* const kMatrixUsage =
    "matrix STEP... (init a b c d e f | translate dx dy | scale sx sy | rotate deg | multiply a b c d e f | "
    "inverse | adjoint | rect l t r b | point x y)";

// matrix: applies the steps to the identity, printing transformed rectangles and points where they stand, then the
// values, the flag and the transform texts.
int MatrixCommand(const Args& args) {
  ht::THtMatrixData m;
  m.Reset();
  size_t i = 0;
  // Reads the n numbers after a step word and moves i past them; i already stands behind the word.
  // The count is checked before anything is read: for "scale 2", i is 1 and n is 2, and 3 exceeds
  // the 2 arguments, so the usage error is thrown.
  auto take = [&](size_t n) {
    if (i + n > args.size()) throw UsageError(std::string("usage: htcli ") + kMatrixUsage);
    std::vector<ht::Single> v;
    for (size_t k = 0; k < n; ++k) v.push_back(static_cast<ht::Single>(ParseNumber(args[i + k])));
    i += n;
    return v;
  };
  while (i < args.size()) {
    const std::string step = args[i++];
    if (step == "init") {
      const auto v = take(6);
      m.Init(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (step == "translate") {
      const auto v = take(2);
      m.Translate(v[0], v[1]);
    } else if (step == "scale") {
      const auto v = take(2);
      m.Scale(v[0], v[1]);
    } else if (step == "rotate") {
      m.Rotate(take(1)[0]);
    } else if (step == "multiply") {
      const auto v = take(6);
      ht::THtMatrixData b;
      b.Init(v[0], v[1], v[2], v[3], v[4], v[5]);
      m.Multiply(b);
    } else if (step == "inverse") {
      m.Inverse();
    } else if (step == "adjoint") {
      m.Adjoint();
    } else if (step == "rect") {
      const auto v = take(4);
      // Uses the matrix as it stands at this step. In "point 1 1 scale 2 2 point 1 1" the first
      // point is printed unscaled and the second one scaled.
      const ht::TRectF r = m.TransformRect(ht::TRectF{v[0], v[1], v[2], v[3]});
      WriteLine(u"rect\t" + Num(r.Left) + u" " + Num(r.Top) + u" " + Num(r.Right) + u" " + Num(r.Bottom));
    } else if (step == "point") {
      const auto v = take(2);
      const ht::TPointF p = m.TransformPoint(ht::TPointF{v[0], v[1]});
      WriteLine(u"point\t" + Num(p.X) + u" " + Num(p.Y));
    } else {
      // Thrown only when the loop reaches the word, so the steps before it have already run and
      // printed their lines.
      throw UsageError("unknown matrix step: " + step);
    }
  }
  ht::String values;
  // Each value brings its own trailing space, which is why the flag name can be appended directly.
  for (ht::Single d : m.Data) values += Num(d) + u" ";
  WriteLine(values + ht::EnumName(m.Flags));
  ht::THtCustomMatrix object;
  object.Matrix = m;
  WriteLine(u"record\t" + m.AsString(false));
  WriteLine(u"px\t" + m.AsString(true));
  WriteLine(u"object\t" + object.AsString(false));
  WriteLine(u"scalerotate\t" + m.AsStringScaleRotate());
  return 0;
}

}  // namespace

HTCLI_COMMAND("path", kPathUsage, PathCommand);
HTCLI_COMMAND("matrix", kMatrixUsage, MatrixCommand);

}  // namespace htcli

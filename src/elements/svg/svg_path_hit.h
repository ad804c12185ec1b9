// Point tests on portable paths for SVG hit tests: inside the filled area (non-zero or even-odd) and near the
// outline. Curves, arcs and ellipses are flattened into a bounded number of segments each, so a test costs time
// linear in the path's records whatever canvas class the document paints with.
#pragma once

#include <vector>

#include "platform/rtl/geometry.h"
#include "platform/rtl/types.h"

namespace ht {

class THtCustomPath;

// The closed polygons of a path (each figure closed for filling), flattened.
struct TSVGFlatPath {
  std::vector<std::vector<TPointF>> Figures;
  // Which figures the path itself closed (the others are open for outline tests).
  std::vector<bool> Closed;
};

void FlattenSVGPath(const THtCustomPath& Path, TSVGFlatPath& Out);
// The point lies inside the filled area (Winding: non-zero rule, else even-odd).
Boolean FlatPathContains(const TSVGFlatPath& Path, Single X, Single Y, Boolean Winding);
// The sum of the figures' unsigned areas (each figure closed).
Double FlatPathArea(const TSVGFlatPath& Path);
// The point lies within Width / 2 of the outline.
Boolean FlatPathOutlineNear(const TSVGFlatPath& Path, Single X, Single Y, Single Width);

}  // namespace ht

/*
 * Implements dash handling and copying for pens, whose dash lengths are kept in units of the pen
 * width.
 */
#include "canvas/pen.h"

namespace ht {

std::unique_ptr<THtPen> THtPenMeta::Create(Cardinal, Single) const { RaiseAbstract(); }

HT_DEFINE_CLASS(THtPen)

void THtPen::SetDashes(const TSingleArray& ADashes) {
  if (ADashes.empty()) {
    Dashes.reset();
    return;
  }
  // A fresh array, so pens that share the old pattern keep it; lengths {6, 2} on width 2 become
  // {3, 1}.
  auto D = std::make_shared<TSingleArray>(ADashes);
  // Dividing by 0 has no finite result; a pattern given before the width keeps its lengths.
  const Single W = GetWidth();
  if (W != 0)
    for (Single& V : *D) V /= W;
  Dashes = std::move(D);
}

std::unique_ptr<THtPen> THtPen::Clone() const {
  auto P = ClassType()->Create(GetColor(), GetWidth());
  P->Assign(*this);
  return P;
}

void THtPen::Assign(const THtPen& ASource) {
  SetColor(ASource.GetColor());
  SetWidth(ASource.GetWidth());
  SetLineJoin(ASource.GetLineJoin());
  SetLineCap(ASource.GetLineCap());
  SetStyle(ASource.GetStyle());
  SetDashOffset(ASource.GetDashOffset());
  Mode = ASource.Mode;
  // Shares the already divided array; going through SetDashes would divide by the width a second
  // time.
  Dashes = ASource.Dashes;
}

const TSingleArray& THtPen::DashValues() const {
  static const TSingleArray kNone;
  return Dashes ? *Dashes : kNone;
}

}  // namespace ht

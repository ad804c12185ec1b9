#include "canvas/pen.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

// A back-end pen: counts what reaches its setters.
class TCountingPen : public THtPen {
  HT_DECLARE_CLASS(TCountingPen, THtPen)

 public:
  using THtPen::THtPen;
  void SetWidth(Single Value) override {
    ++WidthCalls;
    THtPen::SetWidth(Value);
  }
  int WidthCalls = 0;
};
HT_DEFINE_CLASS(TCountingPen)

TEST(Pen, CreatedSolidWithDefaults) {
  auto p = THtPen::ClassRef()->Create(0xFF112233, 2);
  EXPECT_EQ(p->Color(), 0xFF112233u);
  EXPECT_EQ(p->Width(), 2);
  EXPECT_EQ(p->Style(), hpsSolid);
  EXPECT_EQ(p->LineJoin(), ljMiter);
  EXPECT_EQ(p->LineCap(), lcFlat);
  EXPECT_EQ(p->DashOffset(), 0);
  EXPECT_EQ(p->Mode, ldmCopy);
  EXPECT_FALSE(p->AlignInset());
  p->SetAlignInset(true);  // the base pen does not store it
  EXPECT_FALSE(p->AlignInset());
  EXPECT_TRUE(p->DashValues().empty());
}

TEST(Pen, DashesAreStoredInUnitsOfTheWidth) {
  THtPen p(0xFF000000, 2);
  p.SetDashes({4, 2});
  EXPECT_EQ(p.DashValues(), (TSingleArray{2, 1}));
  auto c = p.Clone();
  EXPECT_EQ(c->DashValues(), (TSingleArray{2, 1}));  // copied, not divided again
  EXPECT_EQ(c->Dashes, p.Dashes);                    // one shared array
  p.SetDashes({});
  EXPECT_TRUE(p.DashValues().empty());
  THtPen zero(0xFF000000, 0);
  zero.SetDashes({3, 1});  // nothing to divide by: the lengths stay as given
  EXPECT_EQ(zero.DashValues(), (TSingleArray{3, 1}));
}

TEST(Pen, CloneAndAssignCopyEverySettingThroughTheClass) {
  TCountingPen p(0xFF00FF00, 3);
  p.SetStyle(hpsDashDot);
  p.SetLineJoin(ljRound);
  p.SetLineCap(lcSquare);
  p.SetDashOffset(1.5f);
  p.Mode = ldmXOR;
  auto c = p.Clone();
  EXPECT_EQ(c->ClassType(), TCountingPen::ClassRef());
  EXPECT_EQ(c->Color(), 0xFF00FF00u);
  EXPECT_EQ(c->Width(), 3);
  EXPECT_EQ(c->Style(), hpsDashDot);
  EXPECT_EQ(c->LineJoin(), ljRound);
  EXPECT_EQ(c->LineCap(), lcSquare);
  EXPECT_EQ(c->DashOffset(), 1.5f);
  EXPECT_EQ(c->Mode, ldmXOR);
  TCountingPen q(0, 1);
  q.Assign(p);
  EXPECT_EQ(q.WidthCalls, 1);  // through the setter, so a back-end sees it
  EXPECT_EQ(q.Width(), 3);
}

}  // namespace
}  // namespace ht

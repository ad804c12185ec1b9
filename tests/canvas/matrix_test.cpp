/*
 * Checks the affine matrix at three levels: the plain value record, the object that wraps it, and
 * the stack that saves and restores such objects. Each matrix carries a flag that classifies its
 * values, and the tests check it after the operations as well as the numbers, since a stale flag
 * would misdescribe the matrix. Points are mapped as x' = m11*x + m21*y + dx and y' = m12*x +
 * m22*y + dy, which is the convention behind the expected numbers.
 */
#include "canvas/matrix.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// Goes through Init so that Flags is set along with the six values; the tests read it straight
// from the result.
THtMatrixData Make(Single a, Single b, Single c, Single d, Single e, Single f) {
  THtMatrixData m;
  m.Init(a, b, c, d, e, f);
  return m;
}

// Compares the values in storage order. The index moves on inside the check, so the message
// subtracts 1 to name the value that failed.
void ExpectValues(const THtMatrixData& m, std::initializer_list<Single> v, Single tol = 1e-5f) {
  int i = 0;
  for (Single x : v) EXPECT_NEAR(m.Data[i++], x, tol) << "value " << i - 1;
}

// The tolerances differ by position: an offset of 0.00005 still counts as none, while an
// off-diagonal value of 0.00001 already makes a rotation. A scale with offsets is classed as a
// scale.
TEST(Matrix, FlagsClassifyTheValues) {
  struct Case {
    THtMatrixData m;
    THtMatrixFlag flag;
  } cases[] = {
      {Make(1, 0, 0, 1, 0.00005f, 0), mfIdentity},
      {Make(1, 0, 0, 1, 0.0002f, 0), mfTranslation},
      {Make(1, 0.0000005f, 0, 1, 0, 0), mfIdentity},
      {Make(1, 0.00001f, 0, 1, 0, 0), mfRotation},
      {Make(-1, 0, 0, 1, 0, 0), mfNegativeScale},
      {Make(2, 0, 0, 2, 5, 5), mfScale},
      {Make(1.00005f, 0, 0, 1, 0, 0), mfIdentity},
  };
  for (const auto& c : cases) EXPECT_EQ(c.m.Flags, c.flag) << static_cast<int>(c.flag);
}

TEST(Matrix, TranslateScaleRotateApplyAfterTheTransform) {
  THtMatrixData m;
  m.Reset();
  m.Translate(0.00001f, 0);
  EXPECT_EQ(m.Flags, mfIdentity);  // the offset changes, the class does not
  EXPECT_FLOAT_EQ(m.dx(), 0.00001f);

  m.Reset();
  m.Translate(10, 20);
  m.Scale(2, 3);  // offsets are scaled too
  ExpectValues(m, {2, 0, 0, 3, 20, 60});
  EXPECT_EQ(m.Flags, mfScale);

  // The origin first moves to (10,0), and the quarter turn then takes it to (0,10). In the
  // opposite order it would end at (10,0).
  m.Reset();
  m.Translate(10, 0);
  m.Rotate(90);
  const TPointF p = m.TransformPoint(TPointF{0, 0});
  EXPECT_NEAR(p.X, 0, 1e-4);
  EXPECT_NEAR(p.Y, 10, 1e-4);
  EXPECT_EQ(m.Flags, mfRotation);
}

TEST(Matrix, MultiplyAppliesTheArgumentFirst) {
  // The point is doubled first and moved afterwards, so the offsets stay 10 and 20; with the
  // factors swapped below they become 20 and 40.
  THtMatrixData t = Make(1, 0, 0, 1, 10, 20);
  t.Multiply(Make(2, 0, 0, 2, 0, 0));
  ExpectValues(t, {2, 0, 0, 2, 10, 20});
  EXPECT_EQ(t.Flags, mfScale);

  THtMatrixData s = Make(2, 0, 0, 2, 0, 0);
  s.Multiply(Make(1, 0, 0, 1, 10, 20));  // the translation is scaled
  ExpectValues(s, {2, 0, 0, 2, 20, 40});

  THtMatrixData id;
  id.Reset();
  id.Multiply(Make(-1, 0, 0, 2, 0, 0));
  EXPECT_EQ(id.Flags, mfNegativeScale);
  THtMatrixData same = Make(3, 1, 2, 4, 5, 6);
  same.Multiply(THtMatrixData{});  // identity: nothing changes
  ExpectValues(same, {3, 1, 2, 4, 5, 6});
}

TEST(Matrix, InverseAndAdjoint) {
  // The inverse offsets are the old ones negated and divided by the scale: -10 / 2 = -5 and -20 /
  // 4 = -5.
  THtMatrixData m = Make(2, 0, 0, 4, 10, 20);
  EXPECT_TRUE(m.Inverse());
  ExpectValues(m, {0.5f, 0, 0, 0.25f, -5, -5});
  EXPECT_EQ(m.Flags, mfScale);

  // A determinant this close to zero yields the identity, and the result is still true, so a
  // caller cannot tell this case from the return value.
  THtMatrixData singular = Make(0.005f, 0, 0, 0.01f, 3, 4);  // determinant 0.00005
  EXPECT_TRUE(singular.Inverse());
  EXPECT_EQ(singular.Flags, mfIdentity);
  ExpectValues(singular, {1, 0, 0, 1, 0, 0});

  THtMatrixData r;
  r.CreateRotation(30);
  r.Translate(7, -3);
  THtMatrixData inv = r;
  inv.Inverse();
  const TPointF p = inv.TransformPoint(r.TransformPoint(TPointF{4, 9}));
  EXPECT_NEAR(p.X, 4, 1e-4);
  EXPECT_NEAR(p.Y, 9, 1e-4);

  // The adjoint is the inverse before the division by the determinant, so its entries stay whole:
  // the offsets are 18 - 20 = -2 and 10 - 6 = 4.
  THtMatrixData a = Make(1, 2, 3, 4, 5, 6);
  a.Adjoint();
  ExpectValues(a, {4, -2, -3, 1, 3 * 6 - 4 * 5, 2 * 5 - 1 * 6});
}

TEST(Matrix, TransformRectByFlag) {
  struct Case {
    THtMatrixData m;
    TRectF want;
  } cases[] = {
      {Make(1, 0, 0, 1, 0, 0), {0, 0, 10, 10}},
      {Make(1, 0, 0, 1, 5, -5), {5, -5, 15, 5}},
      {Make(2, 0, 0, 3, 1, 1), {1, 1, 21, 31}},
      {Make(-1, 0, 0, 1, 0, 0), {-10, 0, 0, 10}},  // mirrored corners are sorted
  };
  for (const auto& c : cases) {
    const TRectF r = c.m.TransformRect(TRectF{0, 0, 10, 10});
    EXPECT_NEAR(r.Left, c.want.Left, 1e-4);
    EXPECT_NEAR(r.Top, c.want.Top, 1e-4);
    EXPECT_NEAR(r.Right, c.want.Right, 1e-4);
    EXPECT_NEAR(r.Bottom, c.want.Bottom, 1e-4);
  }
  THtMatrixData rot;
  rot.CreateRotation(90);
  const TRectF r = rot.TransformRect(TRectF{0, 0, 10, 10});
  EXPECT_NEAR(r.Left, -10, 1e-4);
  EXPECT_NEAR(r.Top, 0, 1e-4);
  EXPECT_NEAR(r.Right, 0, 1e-4);
  EXPECT_NEAR(r.Bottom, 10, 1e-4);
  // The corners (10,0) and (0,10) land at x = 7.07 and -7.07, while (0,0) and (10,10) both land at
  // x = 0. Mapping just those two would give a rectangle without width.
  rot.CreateRotation(45);  // all four corners count
  const TRectF d = rot.TransformRect(TRectF{0, 0, 10, 10});
  EXPECT_NEAR(d.Left, -7.0711, 1e-3);
  EXPECT_NEAR(d.Right, 7.0711, 1e-3);
  EXPECT_NEAR(d.Bottom, 14.1421, 1e-3);
}

TEST(Matrix, PointsScalesAndComparisons) {
  THtMatrixData m = Make(1.5f, 0, 0, 1.5f, 0, 0);
  const TPoint p = m.TransformPoint(TPoint{1, 3});  // 1.5 and 4.5: halves to even
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 4);
  // The two scales add absolute values, 3 + 4 = 7 and 1 + 2 = 3, whereas ScaleFactor is the length
  // of the first pair, sqrt(9 + 16) = 5. The comparison below ignores offsets and accepts a
  // difference of 0.0000005 but not 0.00001.
  THtMatrixData k = Make(3, -4, 1, 2, 0, 0);
  EXPECT_FLOAT_EQ(k.XScale(), 7);
  EXPECT_FLOAT_EQ(k.YScale(), 3);
  EXPECT_FLOAT_EQ(k.ScaleFactor(), 5);
  EXPECT_TRUE(k.HasRotation());
  EXPECT_TRUE(k.SameScaleRotate(Make(3, -4, 1, 2.0000005f, 99, 99)));
  EXPECT_FALSE(k.SameScaleRotate(Make(3, -4, 1, 2.00001f, 0, 0)));
}

// The record and the object write the same values differently: with both scale and offset the
// record uses the matrix form, the object separate translate and scale parts. The px unit appears
// in translate, not in the matrix form. Without offsets a pure translation becomes empty text, but
// a rotation keeps its matrix form with two zeros.
TEST(Matrix, TransformTexts) {
  struct Case {
    THtMatrixData m;
    const char16_t* record;
    const char16_t* recordPx;
    const char16_t* object;
    const char16_t* scaleRotate;
  } cases[] = {
      {Make(2, 0, 0, 2, 10, 20), u"matrix(2,0,0,2,10,20)", u"matrix(2,0,0,2,10,20)",
       u" translate(10,20) scale(2,2)", u" scale(2,2)"},
      {Make(1, 0, 0, 1, 0.5f, 3), u"translate(.5,3)", u"translate(.5px,3px)", u" translate(.5,3)", u""},
      {Make(1, 0, 0, 1, 0, 0), u"", u"", u"", u""},
      {Make(-0.25f, 0, 0, 2, 0, 0), u" scale(-.25,2)", u" scale(-.25,2)", u" scale(-.25,2)", u" scale(-.25,2)"},
      {Make(0.5f, 0.25f, -0.25f, 0.5f, 1, 2), u"matrix(.5,.25,-.25,.5,1,2)", u"matrix(.5,.25,-.25,.5,1,2)",
       u"matrix(.5,.25,-.25,.5,1,2)", u"matrix(.5,.25,-.25,.5,0,0)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.m.AsString(false), c.record);
    EXPECT_EQ(c.m.AsString(true), c.recordPx);
    THtCustomMatrix o;
    o.Matrix = c.m;
    EXPECT_EQ(o.AsString(false), c.object);
    EXPECT_EQ(c.m.AsStringScaleRotate(), c.scaleRotate);
  }
  THtCustomMatrix o(2, 0, 0, 2, 10, 20);
  EXPECT_EQ(o.AsString(true), u" translate(10px,20px) scale(2,2)");
}

TEST(CustomMatrix, ConstructorsAndCopies) {
  THtCustomMatrix id;
  EXPECT_TRUE(id.IsIdentity());
  auto s = THtCustomMatrix::CreateScaled(2, 3);
  EXPECT_EQ(s->Matrix.Flags, mfScale);
  EXPECT_FLOAT_EQ(s->Determinant(), 6);
  auto r = THtCustomMatrix::CreateRotation(90);
  EXPECT_TRUE(r->HasRotation());
  auto c = r->Clone();
  EXPECT_EQ(c->Matrix.Flags, mfRotation);
  EXPECT_FLOAT_EQ(c->Matrix.m12(), 1);
  id.Assign(*s);
  THtMatrixData d;
  id.GetMatrixData(d);
  EXPECT_FLOAT_EQ(d.m22(), 3);
  // Assign copied the scale into this matrix, so multiplying by the same scale again gives 2 * 2 =
  // 4.
  id.Multiply(*s);
  EXPECT_FLOAT_EQ(id.Matrix.m11(), 4);
}

TEST(CustomMatrixStack, SaveAndRestore) {
  THtCustomMatrixStack stack(true);
  EXPECT_TRUE(stack.CurrentMatrix->IsIdentity());
  EXPECT_THROW(stack.RestoreState(), EAssertionFailed);
  try {
    stack.RestoreState();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("htcanvas"), std::string::npos);
  }
  EXPECT_NE(stack.CurrentMatrix, nullptr);  // nothing was freed
  stack.Multiply(Make(2, 0, 0, 2, 0, 0));
  // SaveState puts the current object itself aside and continues on a new one with the same
  // values, which is why the offset below becomes 5 * 2 = 10. Restoring brings back the same
  // object, so a pointer taken before the save is current again.
  THtCustomMatrix* saved = stack.CurrentMatrix;
  stack.SaveState();
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_NE(stack.CurrentMatrix, saved);
  stack.Multiply(Make(1, 0, 0, 1, 5, 5));
  EXPECT_FLOAT_EQ(stack.CurrentMatrix->Matrix.dx(), 10);
  stack.RestoreState();
  EXPECT_EQ(stack.CurrentMatrix, saved);
  EXPECT_FLOAT_EQ(stack.CurrentMatrix->Matrix.dx(), 0);
  EXPECT_EQ(stack.Count(), 0);
  stack.SaveState();  // left saved: the owning list frees it
}

}  // namespace
}  // namespace ht

#include "canvas/brush.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/images.h"

namespace ht {
namespace {

std::unique_ptr<THtBrush> Gradient(Single Angle, const TRectF& R = TRectF{0, 0, 200, 100}) {
  auto b = THtBrush::ClassRef()->CreateGradient(R, 0xFF0000FF, 0xFFFF0000, Angle, R);
  b->SetGradientColors({0, 1}, {0xFF000000, 0xFFC8C8C8});  // grey 0 to 200: t = channel / 200
  return b;
}

// The position along the gradient that CalcGradientColor found, from the blue channel (0 to 200).
Single PositionAt(const THtBrush& b, Single X, Single Y) {
  return static_cast<Single>(b.CalcGradientColor(X, Y) & 0xFF) / 200;
}

TEST(Brush, KindsAndTheirValues) {
  auto solid = THtBrush::ClassRef()->Create(0x80112233);
  EXPECT_EQ(solid->Kind, hbSolid);
  EXPECT_EQ(solid->Color(), 0x80112233u);
  EXPECT_EQ(solid->Matrix.Flags, mfIdentity);
  struct {
    Single In, Stored;
  } angles[] = {{-90, 270}, {450, 450}, {-720, 0}, {0, 0}, {359, 359}, {-400, 320}, {-1e10f, 80}, {-INFINITY, 0}};
  for (const auto& a : angles) EXPECT_EQ(Gradient(a.In)->Angle, a.Stored) << a.In;
  auto g = Gradient(45);
  EXPECT_EQ(g->Kind, hbGradient);
  EXPECT_EQ(g->Color(), 0u);  // the base keeps neither constructor colour
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 0, 0);
  auto r = THtBrush::ClassRef()->CreateRadialGradient(1, 2, 3, 4, 5, 6, 7, m);
  EXPECT_EQ(r->Kind, hbRadial);
  EXPECT_EQ(r->OffsetY, 2);
  EXPECT_EQ(r->FY, 6);
  EXPECT_EQ(r->Radius, 7);
  EXPECT_EQ(r->Matrix.Flags, mfScale);
}

TEST(Brush, StopsEndAtOne) {
  THtBrush b(0);
  b.SetGradientColors({0, 0.5f}, {1, 2});
  EXPECT_EQ(b.GradientPositions, (std::vector<Single>{0, 0.5f, 1}));
  EXPECT_EQ(b.GradientColors, (TCardinalArray{1, 2, 2}));
  b.SetGradientColors({0, 1}, {1, 2});
  EXPECT_EQ(b.GradientPositions.size(), 2u);
  b.SetGradientColors({}, {});
  EXPECT_TRUE(b.GradientPositions.empty());
}

TEST(Brush, ClonesKeepEverythingTheyDrawWith) {
  THtMatrixData m;
  m.Init(1, 0, 0, 1, 5, 5);
  auto r = THtBrush::ClassRef()->CreateRadialGradient(1, 2, 3, 4, 5, 6, 7, m);
  r->SetColor(0x11223344);
  r->SetGradientColors({0, 0.4f}, {0xFF000000, 0xFFFFFFFF});
  auto c = r->Clone();
  EXPECT_EQ(c->ClassType(), r->ClassType());
  EXPECT_EQ(c->Kind, hbRadial);
  EXPECT_EQ(c->CX, 3);
  EXPECT_EQ(c->Matrix.dx(), 5);
  EXPECT_EQ(c->Color(), 0x11223344u);
  EXPECT_EQ(c->GradientPositions, r->GradientPositions);
  EXPECT_EQ(c->GradientColors, r->GradientColors);
  auto g = Gradient(450);
  auto gc = g->Clone();
  EXPECT_EQ(gc->Angle, 450);
  EXPECT_EQ(gc->FillRect.Right, 200);
  THtImage picture;
  THtBrush image(0xFF000000);
  image.Kind = hbImage;
  image.Image = &picture;
  EXPECT_EQ(image.Clone()->Image, &picture);
}

TEST(Brush, GradientColourAlongTheGradientLine) {
  // A 200 by 100 box; the position is measured on the gradient line of the angle, whose length is
  // |200 sin a| + |100 cos a|, from the line through the start corner.
  struct {
    Single Angle, X, Y, T;
  } cases[] = {
      {90, 0, 50, 0},    {90, 100, 50, 0.5f}, {90, 200, 0, 1},     // to the right: x / 200
      {270, 200, 50, 0}, {270, 50, 50, 0.75f},                     // to the left
      {0, 50, 100, 0},   {0, 50, 25, 0.75f},  {0, 180, 0, 1},      // up: over the height, not the width
      {180, 0, 0, 0},    {180, 0, 50, 0.5f},                       // down
      {450, 100, 50, 0.5f}, {450, 150, 50, 0.75f},                 // 450 is 90
      {45, 0, 100, 0},   {45, 200, 0, 1},     {45, 100, 50, 0.5f}, // corner to corner
      {135, 0, 0, 0},    {135, 200, 100, 1},
      {225, 200, 0, 0},  {225, 0, 100, 1},
      {315, 200, 100, 0}, {315, 0, 0, 1},
      {90, -50, 50, 0},  {90, 400, 50, 1},                         // outside: the end colours
  };
  for (const auto& c : cases) {
    auto b = Gradient(c.Angle);
    EXPECT_NEAR(PositionAt(*b, c.X, c.Y), c.T, 0.01f) << c.Angle << " at " << c.X << "," << c.Y;
  }
}

TEST(Brush, GradientStops) {
  THtBrush b(0xFF123456);
  b.FillRect = TRectF{0, 0, 100, 10};
  b.Angle = 90;
  EXPECT_EQ(b.CalcGradientColor(50, 5), 0xFF123456u);  // no stop: the brush colour
  b.SetGradientColors({0.3f}, {0xFF00FF00});           // one stop (and 1.0 added): that colour
  b.GradientPositions.pop_back();
  b.GradientColors.pop_back();
  EXPECT_EQ(b.CalcGradientColor(90, 5), 0xFF00FF00u);
  b.SetGradientColors({0.5f, 0.5f, 1}, {0xFF0000FF, 0xFFFF0000, 0xFFFF0000});
  EXPECT_EQ(b.CalcGradientColor(50, 5), 0xFF0000FFu);  // equal stops: the first of the two at t = 0.5
  EXPECT_EQ(b.CalcGradientColor(20, 5), 0xFF0000FFu);
  EXPECT_EQ(b.CalcGradientColor(51, 5), 0xFFFF0000u);
  b.SetGradientColors({0, 1}, {0x00000000, 0xFF030303});
  EXPECT_EQ(b.CalcGradientColor(50, 5), 0x80020202u);  // 127.5 and 1.5 round to even
  b.FillRect = TRectF{0, 0, 0, 0};
  EXPECT_EQ(b.CalcGradientColor(50, 5), 0u);  // no gradient line: the start
}

}  // namespace
}  // namespace ht

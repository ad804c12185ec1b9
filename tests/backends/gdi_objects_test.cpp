#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gdi_fonts.h"
#include "backends/gdi_objects.h"
#include "platform/gfx/fonts.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {
namespace {

using gfx::PT_BEZIERTO;
using gfx::PT_CLOSEFIGURE;
using gfx::PT_LINETO;
using gfx::PT_MOVETO;
using TPoints = std::vector<gfx::TGdiPoint>;

std::vector<Single> Sides(const TRectF& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

std::unique_ptr<THtPathGDI> NewPath(Boolean ForClip = false) { return Construct<THtPathGDI>(ForClip); }

TEST(GDIPath, BeginPathTwiceRaises) {
  auto path = NewPath();
  try {
    path->BeginPath();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Duplicate call to BeginPath");
  }
  // Once ended, a path may begin again.
  path->EndPath();
  EXPECT_NO_THROW(path->BeginPath());
}

TEST(GDIPath, LinesSnapToPixelCentresAndDiagonalsNeedCurves) {
  struct TCase {
    Single x1, y1, x2, y2;
    TPoints Points;
    Boolean Curves;
  };
  const TCase cases[] = {
      {0.5f, 3.2f, 10.5f, 3.2f, {{0, 3}, {10, 3}}, false},
      {2.5f, 0.5f, 2.5f, 7.5f, {{2, 0}, {2, 7}}, false},
      {0, 0, 5, 5, {{0, 0}, {5, 5}}, true},
      {-0.5f, 1.5f, -4.5f, 1.5f, {{-1, 1}, {-5, 1}}, false},
  };
  for (const TCase& c : cases) {
    auto path = NewPath();
    path->AddLine(c.x1, c.y1, c.x2, c.y2);
    path->EndPath();
    EXPECT_EQ(path->Points, c.Points) << c.x1 << "," << c.y1;
    EXPECT_EQ(path->PointTypes, (std::vector<Byte>{PT_MOVETO, PT_LINETO}));
    EXPECT_EQ(path->fHasCurves, c.Curves);
  }
}

TEST(GDIPath, RectanglesAndShapeFlags) {
  // A clip path's rectangle reaches one pixel further right and down, so that its region is the whole box.
  for (Boolean clip : {false, true}) {
    auto path = NewPath(clip);
    path->AddRectangle(1, 1, 4, 4);
    EXPECT_TRUE(path->fIsRect);
    EXPECT_EQ(Sides(RectToRectF(path->fRect)), (std::vector<Single>{1, 1, 5, 5}));
    path->EndPath();
    const Integer far = clip ? 5 : 4;
    EXPECT_EQ(path->Points, (TPoints{{1, 1}, {far, 1}, {far, far}, {1, far}}));
    EXPECT_EQ(path->PointTypes.back(), PT_LINETO | PT_CLOSEFIGURE);
    // The region holds the rectangle's pixels, whichever kind of path.
    EXPECT_TRUE(path->GetRegion().Contains(4, 4));
    EXPECT_FALSE(path->GetRegion().Contains(5, 4));
  }
  auto round = NewPath();
  round->AddRoundRect(0, 0, 10, 10, 3, 3);
  EXPECT_TRUE(round->fIsRoundRect);
  EXPECT_TRUE(round->fHasCurves);
  EXPECT_EQ(round->fRadiusX, 6);
  // A line after the shape clears the flag: the points are replayed then.
  round->AddLine(0, 0, 3, 7);
  EXPECT_FALSE(round->fIsRoundRect);
}

TEST(GDIPath, ASecondFigureMakesAShapeAPathOfPoints) {
  // A rectangle, rounded rectangle or added path after another figure: the region holds both figures, not the
  // first one alone (a blur's ring between a border and its box is such a path).
  auto inner = NewPath();
  inner->AddRectangle(10, 10, 10, 10);
  inner->EndPath();
  for (int second = 0; second < 3; ++second) {
    auto path = NewPath();
    if (second == 2) {
      path->AddRectangle(0, 0, 30, 30);
      path->AddPath(*inner);
    } else {
      path->AddPath(*inner);
      if (second == 0) path->AddRectangle(0, 0, 30, 30);
      if (second == 1) path->AddRoundRect(0, 0, 30, 30, 2, 2);
    }
    EXPECT_FALSE(path->fIsRect || path->fIsRoundRect) << second;
    // Alternate filling: the ring between the two holds, the inner box does not.
    EXPECT_TRUE(path->GetRegion().Contains(5, 15)) << second;
    EXPECT_FALSE(path->GetRegion().Contains(15, 15)) << second;
  }
  auto copy = NewPath();
  copy->AddPath(*inner);
  EXPECT_TRUE(copy->fIsRect);
}

TEST(GDIPath, BoundsOfEmptyNegativeAndTransformedPaths) {
  TRectF r{1, 1, 1, 1};
  NewPath()->GetBounds(r, nullptr);
  EXPECT_EQ(Sides(r), (std::vector<Single>{0, 0, 0, 0}));
  auto path = NewPath();
  path->AddLine(-10.5f, -20.5f, -3.5f, -20.5f);
  path->GetBounds(r, nullptr);
  EXPECT_EQ(Sides(r), (std::vector<Single>{-11, -21, -4, -21}));
  // An ended path moves its points; what an open one adds afterwards goes through the matrix.
  THtMatrixData m;
  m.Init(1, 0, 0, 1, 20, 30);
  path->Transform(m);
  path->GetBounds(r, nullptr);
  EXPECT_EQ(Sides(r), (std::vector<Single>{9, 9, 16, 9}));
  auto open = NewPath();
  open->Transform(m);
  open->MoveTo(0, 0);
  open->LineTo(1, 0);
  open->EndPath();
  EXPECT_EQ(open->Points, (TPoints{{20, 30}, {21, 30}}));
  // A matrix without inverse leaves the points alone.
  THtMatrixData flat;
  flat.Init(0, 0, 0, 0, 0, 0);
  path->Transform(flat);
  path->GetBounds(r, nullptr);
  EXPECT_EQ(Sides(r), (std::vector<Single>{9, 9, 16, 9}));
}

TEST(GDIPath, GeometryBeyondDeviceRangeIsLeftOutWithoutFailing) {
  auto path = NewPath();
  path->MoveTo(0, 0);
  EXPECT_NO_THROW(path->LineTo(1e9f, 0));
  path->MoveTo(1, 1);
  path->LineTo(5, 5);
  // A rectangle is pulled in to the range instead.
  EXPECT_NO_THROW(path->AddRectangle(-1e9f, 0, 2e9f, 4));
  path->EndPath();
  ASSERT_EQ(path->PointCount, 6);
  EXPECT_EQ(path->Points[0], (gfx::TGdiPoint{1, 1}));
  EXPECT_EQ(path->Points[1], (gfx::TGdiPoint{5, 5}));
  EXPECT_EQ(path->Points[2], (gfx::TGdiPoint{-(1 << 22), 0}));
}

TEST(GDIPath, ArcsCloneAndAddPath) {
  auto circle = NewPath();
  circle->AddArc(0, 0, 20, 20, 0, 90, 1);
  circle->EndPath();
  ASSERT_GE(circle->PointCount, 4);
  EXPECT_EQ(circle->PointTypes[0], PT_MOVETO);  // the first arc moves, no line from the origin
  EXPECT_EQ(circle->PointTypes.back(), PT_BEZIERTO);
  EXPECT_TRUE(circle->fHasCurves);
  auto copy = circle->Clone();
  auto& c = *As<THtPathGDI>(copy.get());
  c.EndPath();
  EXPECT_EQ(c.Points, circle->Points);
  EXPECT_FALSE(c.fHasCurves);  // drawn with plain GDI
  EXPECT_EQ(c.AsString(), circle->AsString());
  auto both = NewPath();
  both->AddRectangle(0, 0, 2, 2);
  both->AddPath(*circle);
  both->EndPath();
  EXPECT_EQ(both->PointCount, 4 + circle->PointCount);
  EXPECT_TRUE(both->fHasCurves);
}

TEST(GDIPen, APenObjectOnlyWhereTheStockPenCannotDraw) {
  struct TCase {
    Single Width;
    THtPenStyle Style;
    THtLineCap Cap;
    Boolean HasPen;
    Integer GDIWidth;
  };
  const TCase cases[] = {
      {1, hpsSolid, lcFlat, false, 0},      {0.4f, hpsDash, lcFlat, true, 0}, {2.6f, hpsSolid, lcFlat, true, 3},
      {1, hpsSolid, lcRound, true, 1},      {0.5f, hpsSolid, lcFlat, false, 0},
  };
  for (const TCase& c : cases) {
    auto pen = Construct<THtPenGDI>(0xFF112233u, c.Width);
    pen->SetStyle(c.Style);
    pen->SetLineCap(c.Cap);
    ASSERT_EQ(pen->FPen.has_value(), c.HasPen) << c.Width;
    if (c.HasPen) {
      EXPECT_EQ(pen->FPen->Width, c.GDIWidth);
      EXPECT_EQ(pen->FPen->Color, 0x112233u);
    }
  }
}

// ---- Fonts ----

std::vector<uint8_t> FileBytes(const char* Path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(gfx::ReadFontFile(Path, bytes)) << Path;
  return bytes;
}

// The font's OS/2 winAscent and winDescent replaced (the table's checksum is not read).
void SetWinMetrics(std::vector<uint8_t>& Font, uint16_t Ascent, uint16_t Descent) {
  const uint16_t tables = uint16_t(Font[4] << 8 | Font[5]);
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* rec = Font.data() + 12 + 16 * i;
    if (std::memcmp(rec, "OS/2", 4) != 0) continue;
    const size_t off = size_t(rec[8]) << 24 | size_t(rec[9]) << 16 | size_t(rec[10]) << 8 | rec[11];
    Font[off + 74] = uint8_t(Ascent >> 8);
    Font[off + 75] = uint8_t(Ascent);
    Font[off + 76] = uint8_t(Descent >> 8);
    Font[off + 77] = uint8_t(Descent);
    return;
  }
  ADD_FAILURE() << "no OS/2 table";
}

class TGDIFontTest : public ::testing::Test {
 protected:
  std::unique_ptr<THtFontGDI> Font(const char* Family, Single Height) {
    return Construct<THtFontGDI>(Collection.get(), String(Family, Family + std::strlen(Family)), Height,
                                 THtFontStyles());
  }
  void AddBytes(const String& Name, const std::vector<uint8_t>& Bytes) {
    TBytesStream stream(THtBytes(Bytes.begin(), Bytes.end()));
    Collection->AddFontStream(Name, stream);
  }
  std::unique_ptr<THtFontCollection> Collection = THtCanvasGDI::ClassRef()->CreateFontCollection();
};

TEST_F(TGDIFontTest, MetricsComeFromTheTablesAtTheEm) {
  auto f = Font("Liberation Sans", 20);
  EXPECT_EQ(f->RealName, u"Liberation Sans");
  EXPECT_FALSE(f->Fixed);
  // 2048 units: winAscent 1854 -> 905, winDescent 434 -> 212, line gap 67 -> 33 at the 1000-pixel em.
  EXPECT_FLOAT_EQ(f->Ascent, 905 * 0.02f);
  EXPECT_FLOAT_EQ(f->Descent, 212 * 0.02f);
  EXPECT_FLOAT_EQ(f->LineHeight, (905 + 212 + 33) * 0.02f);
  // "i" is 455 units (222 pixels), a space 569 (278): the space's own width, scaled once.
  EXPECT_FLOAT_EQ(f->MinCharWidth, 222 * 0.02f);
  EXPECT_FLOAT_EQ(f->SpaceWidth, 278 * 0.02f);
  auto mono = Font("Liberation Mono", 10);
  EXPECT_TRUE(mono->Fixed);
  EXPECT_FLOAT_EQ(mono->FixedCharWidth, mono->SpaceWidth);
}

TEST_F(TGDIFontTest, MemoryFontsAreFoundByTheirNameAndBadBytesAreSkipped) {
  AddBytes(u"Chat Face", FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  auto f = Font("Chat Face", 16);
  EXPECT_TRUE(f->Custom);
  EXPECT_EQ(f->RealName, u"Chat Face");
  EXPECT_GT(f->LineHeight, 16);
  EXPECT_NO_THROW(AddBytes(u"Broken", std::vector<uint8_t>(64, 7)));
  auto broken = Font("Broken", 16);
  EXPECT_FALSE(broken->Custom);
  EXPECT_GT(broken->Ascent, 0);
}

TEST_F(TGDIFontTest, TallBoxesAreCompressedToTheEm) {
  std::vector<uint8_t> bytes = FileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  SetWinMetrics(bytes, 4096, 2048);  // three ems tall
  AddBytes(u"Tall", bytes);
  auto f = Font("Tall", 10);
  ASSERT_TRUE(f->Custom);
  EXPECT_FLOAT_EQ(f->LineHeight, 10);
  EXPECT_NEAR(f->Ascent, 10 * 2.0 / 3.0, 1e-4);
}

TEST_F(TGDIFontTest, DecorationsKeepTheFaceAndItsWidthsAndBoldChoosesAnother) {
  auto f = Font("Liberation Sans", 20);
  const gfx::TGfxFont* face = f->Font.get();
  f->AddWidth(u"chat", 40);
  // Underline and strike-out are drawn apart from the glyphs: the same face, and what it measured, stay.
  f->SetStyle(THtFontStyles{hfsUnderline, hfsStrikeOut});
  EXPECT_EQ(f->Font.get(), face);
  Single w = 0;
  EXPECT_TRUE(f->GetWidth(u"chat", 1, 4, w));
  EXPECT_EQ(w, 40);
  // Bold is another face, which measures otherwise.
  f->SetStyle(THtFontStyles{hfsBold, hfsUnderline});
  ASSERT_TRUE(f->Font);
  EXPECT_NE(f->Font.get(), face);
  EXPECT_FALSE(f->GetWidth(u"chat", 1, 4, w));
  const THtCanvasClass gdi = THtCanvasGDI::ClassRef();
  EXPECT_GT(gdi->MeasureString(u"chat", f.get(), THtTextStyle(), 1, 1, 4),
            gdi->MeasureString(u"chat", Font("Liberation Sans", 20).get(), THtTextStyle(), 1, 1, 4));
}

}  // namespace
}  // namespace ht

/*
 * Draws small shapes with the GDI canvas into a memory bitmap and checks exact pixels, or the
 * device-context calls it recorded. Most tests call Begin, which ends an open scene and starts one
 * on a new white buffer, so what is read afterwards was drawn since that call; TearDown ends the
 * last scene. Begin's third argument allows or forbids GDI+, and several tests run both ways
 * because the two routes must agree. Pixels are stored premultiplied and are turned back to
 * straight colour before translucent results are compared. Trace is handed over by Begin but not
 * emptied there.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gdi_objects.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "backends/gp_image.h"
#include "gdi_canvas_fixture.h"
#include "gp_canvas_fixture.h"
#include "platform/gfx/gdi_dc.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

using namespace testing_gdi;

TEST_F(TGDICanvasTest, ClassIsRegisteredForPrintingOnly) {
  EXPECT_EQ(HtGDICanvasClass, THtCanvasGDI::ClassRef());
  EXPECT_NE(HtDefaultCanvasClass, THtCanvasGDI::ClassRef());
  const THtCanvasClass c = THtCanvasGDI::ClassRef();
  EXPECT_EQ(c->GetFlags().Raw(), 311u);
  EXPECT_EQ(c->PathClass(), THtPathGDI::ClassRef());
  EXPECT_EQ(c->PenClass(), THtPenGDI::ClassRef());
  EXPECT_EQ(c->BrushClass(), THtBrush::ClassRef());
  // The name is matched without regard to case, and the result is written back into the string
  // passed in.
  String family = u"font awesome 5 FREE";
  c->DecodeFontFamily(family);
  EXPECT_EQ(family, u"Font Awesome 5 Free Solid");
  EXPECT_TRUE(Canvas->AllowGDIP());
  EXPECT_FALSE(Canvas->Print(nullptr, u"title"));
}

TEST_F(TGDICanvasTest, AScrollMovesTheBackBufferAndOnlyTheUncoveredStripIsPainted) {
  // Begin is not used here: the buffer must keep its zero pixels, so that places no fill has
  // reached still read 0, and the scroll must be set before the scene begins.
  Buffer = Construct<THtBitmapGP>(20, 20, true);
  Buffer->Surface().SetPixel(5, 5, kRed);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 20, 20}, Buffer.get());
  scene.Bitmap = Buffer.get();
  scene.ScrollY = -0.4f;  // under half a pixel: nothing moves
  Canvas->BeginScene(scene);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_TRUE(Canvas->Scene.Rects().empty());
  Canvas->EndScene();
  scene.ScrollY = -3;
  Canvas->BeginScene(scene);
  EXPECT_EQ(Pixel(5, 8), kRed);
  // Moving the picture down by 3 takes the red pixel from row 5 to row 8 and uncovers rows 0 to 2,
  // so the one rectangle left to paint ends at 3. The green fill asks for all 20 rows but may
  // change only those three.
  ASSERT_EQ(Canvas->Scene.Rects().size(), 1u);
  EXPECT_EQ(Canvas->Scene.Rects()[0].Bottom, 3);
  auto green = Solid(0xFF00FF00);
  Canvas->FillRectangle(green.get(), 0, 0, 20, 20);
  EXPECT_EQ(Pixel(10, 1), 0xFF00FF00u);
  EXPECT_EQ(Pixel(10, 10), 0u);
  EXPECT_EQ(Pixel(5, 8), kRed);
}

TEST_F(TGDICanvasTest, SnapsEdgesOnDevicePixels) {
  Begin();
  struct TCase {
    Single x;
    Integer Low, High;
  };
  // At scale 1 the sums shown below give, for 10.2, 9.7 -> 10 as the low end and 10 + 0.5 = 10.5
  // -> 11 as the high end. For -1.7 they give -2.2 -> -2 and then -1.5 -> -2, so both ends meet.
  // Halves go away from zero.
  for (const TCase& c : {TCase{10.2f, 10, 11}, TCase{20.7f, 20, 21}, TCase{5, 5, 6}, TCase{-1.7f, -2, -2}})
    EXPECT_EQ(std::pair(Canvas->SnapLow(c.x), Canvas->SnapHigh(c.x)), std::pair(c.Low, c.High)) << c.x;
  // The transform stays for the rest of the scene, so the rotation further down is added to this
  // scaling.
  Canvas->ScaleTransform(2, 2);
  EXPECT_EQ(Canvas->SnapLow(10.2f), 10);   // (10.2 - 0.5) * 2 = 19.4 -> 19 / 2 = 9.5 -> 10
  EXPECT_EQ(Canvas->SnapHigh(10.2f), 10);  // 9.5 + 0.25 = 9.75 -> 10
  // Under a rotation the ends are only rounded.
  Canvas->RotateTransform(30);
  EXPECT_EQ(Canvas->SnapLow(10.5f), 11);
  EXPECT_EQ(Canvas->SnapHigh(20.7f), 21);
}

TEST_F(TGDICanvasTest, LinesLightWholePixelsAndLeaveOutTheLast) {
  Begin();
  auto pen = Pen(kRed, 1);
  Canvas->DrawLine(pen.get(), 10.2f, 5, 20.7f, 5);
  EXPECT_TRUE(Traced("MoveToEx 10 5"));
  EXPECT_TRUE(Traced("LineTo 21 5"));
  // The ends snap to 10 and 21, and LineTo leaves out its end point, so columns 10 to 20 are lit:
  // 11 pixels after the two white ones at 8 and 9.
  EXPECT_EQ(Rows(8, 4, 15, 3, kRed), (TRows{"...............", "..###########..", "..............."}));
  // The far end of a whole-pixel line is lit: it runs to the end of that pixel.
  Canvas->DrawLine(pen.get(), 3, 10, 3, 13);
  EXPECT_EQ(Rows(2, 9, 3, 6, kRed), (TRows{"...", ".#.", ".#.", ".#.", ".#.", "..."}));
}

// With y pointing down, a positive sweep turns clockwise on the screen: 90 degrees from the right
// end leads to the bottom, and -90 leads to the top.
TEST_F(TGDICanvasTest, ArcsTurnTheWayTheirSweepSays) {
  struct TCase {
    Single Start, Sweep;
    Integer LitX, LitY, DarkX, DarkY;  // a pixel on the arc and one on the rest of the ellipse
  };
  // An ellipse 20 x 10 at (5, 5): right end (24, 10), bottom (15, 14), left (5, 10), top (15, 5).
  const TCase cases[] = {{0, 90, 20, 13, 10, 6}, {0, -90, 20, 6, 20, 13}};
  for (const TCase& c : cases) {
    Begin(30, 20, false);
    auto pen = Pen(kRed, 1);
    Canvas->DrawArc(pen.get(), 5, 5, 20, 10, c.Start, c.Sweep);
    // A 3 x 3 window around each point leaves room for a pixel of rounding in the ellipse. Rows
    // shows anything that is not white, so the far window must be wholly untouched.
    TRows near = Rows(c.LitX - 1, c.LitY - 1, 3, 3, kRed), far = Rows(c.DarkX - 1, c.DarkY - 1, 3, 3, kRed);
    EXPECT_NE(near, TRows(3, "...")) << c.Sweep;
    EXPECT_EQ(far, TRows(3, "...")) << c.Sweep;
  }
  // A circle goes through AngleArc from its start, with no line from elsewhere.
  Begin(30, 30, false);
  auto pen = Pen(kRed, 1);
  Canvas->DrawArc(pen.get(), 5, 5, 20, 20, 0, 90);
  // The box at 5 of size 20 gives centre 15 and radius 10. AngleArc counts angles
  // counterclockwise, so the sweep of 90 is passed as -90. It also draws a line from the current
  // position to the start of the arc, so the position must be moved there first; otherwise the top
  // left corner checked next could be crossed.
  EXPECT_TRUE(Traced("AngleArc 15 15 10 0 -90"));
  EXPECT_EQ(Rows(0, 0, 10, 10, kRed), TRows(10, std::string(10, '.')));
}

TEST_F(TGDICanvasTest, RectangleFillsFollowTheirAlpha) {
  struct TCase {
    const char* Name;
    Boolean AllowGDIP;
    Cardinal Color;
    Single X, Y, W, H;
    Integer CheckX, CheckY;
    uint32_t Expected;  // straight ARGB at the checked pixel
  };
  // Alpha 0x80 is 128 of 255, so over white the green and blue keep 255 * 127 / 255 = 127, which
  // is 0x7F, while red stays 255. The opaque box runs from 10.3 to 15.7, which snaps to 10 and 15
  // with 15 left out, hence the white pixel there. A translucent strip 0.4 wide snaps to no column
  // at all.
  const TCase cases[] = {
      {"opaque", true, kBlue, 10.3f, 10.3f, 5.4f, 5.4f, 14, 14, kBlue},
      {"opaque right edge", true, kBlue, 10.3f, 10.3f, 5.4f, 5.4f, 15, 12, kWhite},
      {"translucent plain", false, 0x80FF0000, 2, 2, 6, 6, 4, 4, 0xFFFF7F7F},
      {"translucent through GDI+", true, 0x80FF0000, 2, 2, 6, 6, 4, 4, 0xFFFF7F7F},
      {"narrow translucent plain", false, 0x80FF0000, 2, 2, 0.4f, 6, 2, 4, kWhite},
      {"transparent", true, 0x00FF0000, 2, 2, 6, 6, 4, 4, kWhite},
      {"empty", true, kBlue, 2, 2, 0, 6, 2, 4, kWhite},
  };
  for (const TCase& c : cases) {
    Begin(30, 30, c.AllowGDIP);
    auto brush = Solid(c.Color);
    Canvas->FillRectangle(brush.get(), c.X, c.Y, c.W, c.H);
    EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(c.CheckX, c.CheckY)), c.Expected) << c.Name;
  }
  // The opaque fill covers 10..14 whole, no pixel partly.
  Begin();
  auto blue = Solid(kBlue);
  Canvas->FillRectangle(blue.get(), 10.3f, 10.3f, 5.4f, 5.4f);
  EXPECT_EQ(Rows(9, 9, 7, 7, kBlue),
            (TRows{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
}

TEST_F(TGDICanvasTest, RectangleOutlinesOpaqueAndTranslucent) {
  Begin(30, 30, false);
  auto pen = Pen(kRed, 1);
  Canvas->DrawRectangle(pen.get(), 2, 2, 5, 4);
  EXPECT_EQ(pen->LineCap(), lcSquare);  // the pen keeps what the outline set
  // Width and height count lit pixels: 5 from column 2 gives 2 to 6, and 4 from row 2 gives 2 to
  // 5.
  EXPECT_EQ(Rows(1, 1, 8, 6, kRed),
            (TRows{"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
  // A translucent 3-pixel pen blends four strips; the corners are covered twice.
  Begin(30, 30, false);
  auto thick = Pen(0x80FF0000, 3);
  Canvas->DrawRectangle(thick.get(), 10, 10, 10, 10);
  const uint32_t edge = gfx::UnpremultiplyPixel(Pixel(15, 10)), corner = gfx::UnpremultiplyPixel(Pixel(10, 10));
  EXPECT_EQ(edge, 0xFFFF7F7Fu);
  // One layer takes green from 255 to 127, and a second one over it halves that again to about 63,
  // so a corner is darker than an edge.
  EXPECT_LT(gfx::ColorGreen(corner), gfx::ColorGreen(edge));
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(15, 15)), kWhite);
  Begin(30, 30, false);
  auto thin = Pen(0x80FF0000, 0.4f);
  Canvas->DrawRectangle(thin.get(), 10, 10, 10, 10);
  // Rows writes '.' for pure white alone, so even a faint blend from the 0.4 wide pen would show
  // up as '+'.
  EXPECT_EQ(Rows(9, 9, 12, 12, kRed), TRows(12, std::string(12, '.')));
}

TEST_F(TGDICanvasTest, StatesRestoreClipsAndAnUnbalancedRestoreFails) {
  Begin();
  // The exception is caught by hand because its message is checked as well as its type.
  try {
    Canvas->RestoreState();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Restore from empty GDI state stack");
  }
  auto blue = Solid(kBlue);
  Canvas->SaveState();
  Canvas->IntersectClip(TRectF{0, 0, 5, 30});
  Canvas->TranslateTransform(1, 0);
  Canvas->RestoreState();
  Canvas->FillRectangle(blue.get(), 0, 0, 10, 1);
  // Both the clip and the shift must be gone. A clip left behind would stop the blue at column 4,
  // and a shift left behind would light columns 1 to 10 instead of 0 to 9.
  EXPECT_EQ(Rows(0, 0, 11, 1, kBlue), (TRows{"##########."}));
  // A clip with nothing saved stays inside the scene: the next scene draws everywhere again.
  Canvas->IntersectClip(TRectF{0, 0, 2, 30});
  Canvas->FillRectangle(blue.get(), 0, 1, 10, 1);
  EXPECT_EQ(Rows(0, 1, 4, 1, kBlue), (TRows{"##.."}));
  Canvas->EndScene();
  Begin();
  Canvas->FillRectangle(blue.get(), 0, 1, 10, 1);
  EXPECT_EQ(Rows(0, 1, 4, 1, kBlue), (TRows{"####"}));
}

TEST_F(TGDICanvasTest, GDIPlusCallsFollowTheClipOfTheirMomentAndTheScenesBuffer) {
  // Translucent fills go through GDI+ (pixel centres on whole numbers, so these cover whole pixels): each one inside
  // the clip of its own moment, with plain GDI drawing between.
  constexpr Cardinal kPink = 0xFFFF7F7F;
  Begin();
  auto red = Solid(0x80FF0000);
  auto blue = Solid(kBlue);
  // From -0.5 to 5.5 the fill takes in the centres 0 to 5, which is six whole pixels, and from
  // -0.5 to 0.5 it takes in row 0 alone. Each later red fill uses a row of its own, so one picture
  // shows the clip that was in force at every step.
  Canvas->FillRectangle(red.get(), -0.5f, -0.5f, 6, 1);
  Canvas->SaveState();
  Canvas->IntersectClip(TRectF{0, 0, 3, 30});
  Canvas->FillRectangle(red.get(), -0.5f, 0.5f, 6, 1);
  // Plain GDI must obey the same clip between two GDI+ fills; its blue shows as '+' in row 2.
  Canvas->FillRectangle(blue.get(), 0, 2, 6, 1);
  Canvas->FillRectangle(red.get(), -0.5f, 2.5f, 6, 1);
  Canvas->RestoreState();
  Canvas->FillRectangle(red.get(), -0.5f, 3.5f, 6, 1);
  Canvas->SetClip(TRectF{2, 0, 4, 30});
  Canvas->FillRectangle(red.get(), -0.5f, 4.5f, 6, 1);
  // SetClip replaces the clip and does not narrow it: columns 2 to 3 and column 0 have nothing in
  // common, so an intersection would leave the last row empty.
  Canvas->SetClip(TRectF{0, 0, 1, 30});
  Canvas->FillRectangle(red.get(), -0.5f, 5.5f, 6, 1);
  EXPECT_EQ(Rows(0, 0, 7, 7, kPink),
            (TRows{"######.", "###....", "+++....", "###....", "######.", "..##...", "#......"}));
  // A new scene on another buffer draws there, however like the last one it is.
  Canvas->EndScene();
  // The value is read now because Begin replaces Buffer and frees the old bitmap.
  const auto before = Buffer->Surface().Pixel(0, 0);
  Begin(20, 10);
  Canvas->FillRectangle(red.get(), -0.5f, -0.5f, 6, 1);
  EXPECT_EQ(Rows(0, 0, 7, 1, kPink), (TRows{"######."}));
  EXPECT_EQ(gfx::UnpremultiplyPixel(before), kPink);
}

TEST_F(TGDICanvasTest, ClipPathsNarrowTheClip) {
  Begin();
  auto blue = Solid(kBlue);
  // One point changes nothing.
  auto dot = NewPath(true);
  dot->MoveTo(3, 3);
  Canvas->SaveState();
  Canvas->IntersectClip(dot.get());
  Canvas->FillRectangle(blue.get(), 0, 0, 4, 1);
  EXPECT_EQ(Rows(0, 0, 4, 1, kBlue), (TRows{"####"}));
  // A triangle clips by its inside.
  auto tri = NewPath(true);
  tri->MoveTo(0, 10);
  tri->LineTo(10, 10);
  tri->LineTo(0, 20);
  tri->CloseFigure();
  Canvas->IntersectClip(tri.get());
  Canvas->FillRectangle(blue.get(), 0, 10, 10, 10);
  Canvas->RestoreState();
  // Pixel (0, 0) was painted blue above, so being equal to it means blue. Inside the triangle x +
  // (y - 10) is below 10: (1, 11) gives 2, while (9, 19) gives 18 and stays white.
  EXPECT_EQ(Pixel(1, 11), Pixel(0, 0));
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(9, 19)), kWhite);
  // A rectangle clip path clips as its rectangle.
  Canvas->SaveState();
  auto rect = NewPath(true);
  rect->AddRectangle(20, 20, 3, 3);
  Canvas->IntersectClip(rect.get());
  Canvas->FillRectangle(blue.get(), 18, 20, 10, 1);
  Canvas->RestoreState();
  EXPECT_EQ(Rows(19, 20, 5, 1, kBlue), (TRows{".###."}));
}

TEST_F(TGDICanvasTest, GradientsRunAlongTheCSSAxis) {
  // Angle, then which end of the box shows the first colour.
  struct TCase {
    Single Angle;
    Integer FirstX, FirstY, LastX, LastY;
  };
  const TCase cases[] = {
      {90, 0, 5, 9, 5},   // to right
      {270, 9, 5, 0, 5},  // to left
      {180, 5, 0, 5, 9},  // to bottom
      {0, 5, 9, 5, 0},    // to top
      {45, 5, 9, 5, 0},   // 45 is still upwards
      {46, 0, 5, 9, 5},   // 46 runs right
  };
  for (Boolean gdip : {false, true}) {
    for (const TCase& c : cases) {
      Begin(10, 10, gdip);
      auto brush = Gradient(c.Angle, kRed, kBlue);
      Canvas->FillRectangle(brush.get(), 0, 0, 10, 10);
      const uint32_t first = gfx::UnpremultiplyPixel(Pixel(c.FirstX, c.FirstY));
      const uint32_t last = gfx::UnpremultiplyPixel(Pixel(c.LastX, c.LastY));
      // The end pixels lie slightly inside the box, so a bound of 200 is used and not the pure
      // colour. It still tells the axes apart: a truly diagonal 45 would put (5, 9) three tenths
      // of the way along, with red near 178, and fail.
      EXPECT_GT(gfx::ColorRed(first), 200) << c.Angle << " gdip " << gdip;
      EXPECT_GT(gfx::ColorBlue(last), 200) << c.Angle << " gdip " << gdip;
    }
  }
}

TEST_F(TGDICanvasTest, PlainGradientsContinueTheirEndColours) {
  Begin(20, 4, false);
  auto brush = THtBrush::ClassRef()->CreateGradient(TRectF{0, 0, 20, 4}, 0, 0, 90, TRectF{0, 0, 20, 4});
  // On a box 20 wide the stops fall at x = 10 and x = 15. Pixel 2 lies before the first and pixel
  // 19 after the last, so each must show the nearest stop's colour unmixed.
  brush->SetGradientColors({0.5f, 0.75f}, {kRed, kBlue});
  Canvas->FillRectangle(brush.get(), 0, 0, 20, 4);
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(2, 2)), kRed);
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(19, 2)), kBlue);
}

TEST_F(TGDICanvasTest, PlainGDIPaintsWhatABrushHoldsNeverAStaleColour) {
  Begin(20, 20, false);
  // A solid fill leaves its colour in the DC brush; the next fills must not reuse it.
  auto red = Solid(kRed);
  Canvas->FillRectangle(red.get(), 0, 0, 1, 1);
  auto radial = THtBrush::ClassRef()->CreateRadialGradient(0, 0, 5, 5, 5, 5, 5, THtMatrixData());
  radial->SetGradientColors({0, 1}, {kBlue, 0xFF00FF00});
  Canvas->FillEllipse(radial.get(), 2, 2, 10, 10);
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(7, 7)), 0xFF00FF00u);  // the last colour
  // This brush never gets any colours, so there is nothing to paint with. White at the middle of
  // its ellipse shows that neither the red nor the green of the earlier fills was used again.
  auto empty = THtBrush::ClassRef()->CreateRadialGradient(0, 0, 5, 5, 5, 5, 5, THtMatrixData());
  Canvas->FillEllipse(empty.get(), 12, 12, 6, 6);
  EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(15, 15)), kWhite);
}

TEST_F(TGDICanvasTest, ImageBrushesPaintTheirPattern) {
  gfx::TGfxSurface tile(2, 1);
  tile.SetPixel(0, 0, kRed);
  tile.SetPixel(1, 0, kBlue);
  const std::string png = tile.EncodePNG();
  auto image = THtImageGP::ClassRef()->CreateImage();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  // The brush is made with colour 0 and then switched to a picture by hand. It gets a plain
  // pointer, while the image variable keeps ownership and must outlive the fills.
  auto brush = THtBrush::ClassRef()->Create(0);
  brush->Kind = hbImage;
  brush->Image = image.get();
  for (Boolean gdip : {false, true}) {
    Begin(10, 4, gdip);
    Canvas->FillRectangle(brush.get(), 0, 0, 4, 2);
    // The 2 x 1 tile repeats from the corner of the fill: red, blue, red, blue, with blue shown as
    // '+'. It is one pixel high, so row 1 repeats row 0 and (1, 1) is blue.
    EXPECT_EQ(Rows(0, 0, 5, 1, kRed), (TRows{"#+#+."})) << gdip;
    EXPECT_EQ(gfx::UnpremultiplyPixel(Pixel(1, 1)), kBlue);
  }
}

TEST_F(TGDICanvasTest, RadialFillsThroughGDIPlusKeepCSSOrder) {
  Begin(40, 40, true);
  auto radial = THtBrush::ClassRef()->CreateRadialGradient(0, 0, 20, 20, 20, 20, 15, THtMatrixData());
  // CSS counts stops from the centre outwards, whereas a GDI+ path gradient counts them from the
  // edge inwards. The stops must be turned round on the way, or the centre would come out blue.
  radial->SetGradientColors({0, 1}, {kRed, kBlue});
  Canvas->FillEllipse(radial.get(), 5, 5, 30, 30);
  const uint32_t centre = gfx::UnpremultiplyPixel(Pixel(20, 20));
  EXPECT_GT(gfx::ColorRed(centre), 200);
  EXPECT_LT(gfx::ColorBlue(centre), 60);
}

TEST_F(TGDICanvasTest, AMatrixWithoutInverseDrawsNothingAndTheSceneGoesOn) {
  Begin();
  auto blue = Solid(kBlue);
  Canvas->SaveState();
  // A zero scale on x makes the determinant 0, so the matrix cannot be inverted. It is set inside
  // SaveState and RestoreState, so the later drawing runs under the usable matrix again.
  Canvas->ScaleTransform(0, 1);
  Canvas->FillRectangle(blue.get(), 0, 0, 10, 10);
  auto pen = Pen(kBlue, 1);
  Canvas->DrawLine(pen.get(), 0, 0, 10, 10);
  Canvas->RestoreState();
  EXPECT_EQ(Rows(0, 0, 3, 1, kBlue), (TRows{"..."}));
  // Values that are not numbers draw nothing either (rounded, they would land at 0).
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  Canvas->FillRectangle(blue.get(), nan, 0, 10, 10);
  Canvas->DrawLine(pen.get(), 0, nan, 10, 0);
  Canvas->DrawRectangle(pen.get(), nan, 0, 5, 5);
  auto path = NewPath();
  path->AddRectangle(nan, 0, 5, 5);
  path->AddLine(0, nan, 3, 3);
  Canvas->FillPath(blue.get(), path.get());
  EXPECT_EQ(Rows(0, 0, 3, 1, kBlue), (TRows{"..."}));
  // An ordinary fill of the same three pixels shows that the refused calls did not leave the
  // canvas unable to draw.
  Canvas->FillRectangle(blue.get(), 0, 0, 3, 1);
  EXPECT_EQ(Rows(0, 0, 3, 1, kBlue), (TRows{"###"}));
}

TEST_F(TGDICanvasTest, AgreesWithTheGDIPlusCanvasAwayFromEdges) {
  auto gp = Construct<THtCanvasGP>();
  auto gpBuffer = Construct<THtBitmapGP>(40, 40, true);
  gpBuffer->FillRect(TRect{0, 0, 40, 40}, kWhite);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 40, 40}, gpBuffer.get());
  scene.Bitmap = gpBuffer.get();
  Begin(40, 40, true);
  gp->BeginScene(scene);
  // Each canvas makes brushes and pens through its own class, since the pen classes differ between
  // back-ends; the drawing calls are the same for both.
  for (THtCanvas* c : {static_cast<THtCanvas*>(gp.get()), static_cast<THtCanvas*>(Canvas.get())}) {
    auto brush = c->ClassType()->BrushClass()->Create(kBlue);
    c->FillRectangle(brush.get(), 2.4f, 2.4f, 12, 12);
    c->FillEllipse(brush.get(), 20, 20, 16, 16);
    auto pen = c->ClassType()->PenClass()->Create(kRed, 1);
    c->DrawLine(pen.get(), 2, 30, 15, 30);
  }
  gp->EndScene();
  // The points are the inside of the rectangle, the centre of the ellipse, the middle of the line,
  // the bare background, and a pixel just within the rectangle's corner at 2.4. Pixels on the
  // edges are left out, as the two canvases may treat partly covered ones differently.
  for (auto [x, y] : {std::pair{8, 8}, std::pair{28, 28}, std::pair{8, 30}, std::pair{30, 8}, std::pair{3, 3}})
    EXPECT_EQ(gfx::UnpremultiplyPixel(gpBuffer->Surface().Pixel(x, y)), gfx::UnpremultiplyPixel(Pixel(x, y)))
        << x << "," << y;
}

// The test is asked of the class and needs no scene. Inside the triangle x + y is below 10: (2, 2)
// gives 4 and (8, 8) gives 16.
TEST_F(TGDICanvasTest, PointInPathUsesTheRegion) {
  auto path = NewPath();
  path->MoveTo(0, 0);
  path->LineTo(10, 0);
  path->LineTo(0, 10);
  path->CloseFigure();
  EXPECT_TRUE(THtCanvasGDI::ClassRef()->PointInPath(2, 2, *path));
  EXPECT_FALSE(THtCanvasGDI::ClassRef()->PointInPath(8, 8, *path));
}

// A hit test answers for its point alone: a star of 1000 points a million pixels across (whose region would hold
// millions of rectangles) is tested without building what lies away from the point.
TEST_F(TGDICanvasTest, PointInPathOfAHugeManyPointedStarStaysSmall) {
  auto path = NewPath();
  const int n = 1001;
  for (int i = 0; i < n; ++i) {
    // The whole-number division n / 2 gives 500, so each step turns just under half a circle and
    // every edge passes close to the centre. 500 and 1001 share no factor, so the path visits all
    // 1001 points before it closes.
    const double a = 2 * 3.141592653589793 * i / n * (n / 2);
    const Single x = Single(1000000 * std::cos(a)), y = Single(1000000 * std::sin(a));
    if (i == 0)
      path->MoveTo(x, y);
    else
      path->LineTo(x, y);
  }
  path->CloseFigure();
  // And a small square beside it.
  path->MoveTo(0, 1040000);
  path->LineTo(10, 1040000);
  path->LineTo(10, 1040010);
  path->LineTo(0, 1040010);
  path->CloseFigure();
  // The star's centre lies inside 500 of its windings: outside by the alternate rule.
  EXPECT_FALSE(THtCanvasGDI::ClassRef()->PointInPath(0, 0, *path));
  // The square starts at y = 1040000, beyond the star's radius of 1000000, so only the second
  // figure of the path can contain this point.
  EXPECT_TRUE(THtCanvasGDI::ClassRef()->PointInPath(4, 1040004, *path));
  EXPECT_FALSE(THtCanvasGDI::ClassRef()->PointInPath(2000000, 0, *path));
  // At the largest 32-bit coordinate, adding even one to the point would overflow, and the answer
  // must still be a plain no.
  EXPECT_FALSE(THtCanvasGDI::ClassRef()->PointInPath(2147483647, 2147483647, *path));
}

}  // namespace
}  // namespace ht

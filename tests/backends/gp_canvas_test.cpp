/*
 * Draws through the canvas into an in-memory target, then checks single pixels or a count of
 * painted ones, along with the matrix, clip, state stack and pen that the calls leave behind. Most
 * tests use the fixture's Canvas and Buffer: they call Begin, or fill a THtCanvasScene and pass it
 * to BeginScene, then draw and read Pixel. Colours are written alpha, red, green, blue; pixels of
 * the target are premultiplied, and Straight undoes that where a channel of a translucent or
 * blended pixel is judged. Drawing belongs between the start and end of a scene, and a target
 * local to a test needs EndScene before it is destroyed. Class-level tests ask
 * THtCanvasGP::ClassRef() directly and need no scene.
 */
#include <cmath>
#include <limits>

#include "backends/gp_image.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/test_canvas.h"
#include "gp_canvas_fixture.h"
#include "platform/gfx/draw_target.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"

namespace ht {
namespace {

using testing_gp::Straight;
using testing_gp::TGPCanvasTest;

// ---- Class and start-up -----------------------------------------------------------------------------------------

TEST(GPCanvasClass, IsTheDefaultOnceTheBackEndsAreUpAndNamesItsCompanions) {
  // Nothing in this test installs the default, so it relies on start-up code having run before the
  // first test.
  EXPECT_EQ(HtDefaultCanvasClass, THtCanvasGP::ClassRef());
  const THtCanvasGPMeta* cls = THtCanvasGP::ClassRef();
  // The flags are compared as one raw value, so adding or removing any single flag fails here and
  // needs this number changed with it.
  EXPECT_EQ(cls->GetFlags().Raw(), 55);
  EXPECT_EQ(cls->PenClass(), THtPenGP::ClassRef());
  EXPECT_EQ(cls->BrushClass(), THtBrushGP::ClassRef());
  EXPECT_EQ(cls->PathClass(), THtPathGP::ClassRef());
  EXPECT_EQ(cls->FontClass(), THtFontGP::ClassRef());
  EXPECT_EQ(cls->ImageClass(), THtImageGP::ClassRef());
  EXPECT_EQ(cls->BitmapClass(), THtBitmapGP::ClassRef());
  THtFontCollection* shared = cls->SharedFontCollection();
  ASSERT_TRUE(Is<THtGPFontCollection>(shared));
  EXPECT_TRUE(shared->Shared());
  // The shared collection is one object: a second request returns the same pointer, and a newly
  // constructed canvas takes that pointer too. CreateFontCollection is the way to a collection
  // that does not report itself as shared.
  EXPECT_EQ(shared, cls->SharedFontCollection());
  EXPECT_FALSE(cls->CreateFontCollection()->Shared());
  EXPECT_EQ(Construct<THtCanvasGP>()->FontCollection(), shared);
}

TEST(GPCanvasClass, ListsInstalledFamiliesAndTheMetricCompatibleNames) {
  TStringList fonts;
  THtCanvasGP::ClassRef()->GetFonts(fonts);
  // Windows font lists mark the vertical variants of a family with a leading @, and such names
  // must not appear. substr(0, 1) of an empty name is an empty string and does not throw, so the
  // check holds for any entry.
  for (Integer i = 0; i < fonts.Count(); ++i) EXPECT_NE(fonts[i].substr(0, 1), u"@") << i;
  // These two families must be installed on the machine that runs the test.
  EXPECT_GE(fonts.IndexOf(u"Liberation Sans"), 0);
  EXPECT_GE(fonts.IndexOf(u"DejaVu Sans"), 0);
  for (const char16_t* alias : {u"Arial", u"Times New Roman", u"Courier New", u"Tahoma"})
    EXPECT_TRUE(THtCanvasGP::ClassRef()->HasFont(alias)) << Utf16ToUtf8(alias);
  // The counter-case: without it, a HasFont that said yes to everything would pass the alias
  // checks above.
  EXPECT_FALSE(THtCanvasGP::ClassRef()->HasFont(u"No Such Family"));
}

TEST(GPCanvasClass, ImageListEntriesArePngBytes) {
  TImageList list(nullptr, 2, 1);
  list.Add(TPicture(2, 1, {0xFF336699, 0x80FFFFFF}));
  const THtBytes png = THtCanvasGP::ClassRef()->ImageListItemtoBytes(&list, 0);
  ASSERT_FALSE(png.empty());
  const gfx::TGfxPicture picture = gfx::DecodePicture(png.data(), png.size());
  EXPECT_EQ(picture.Format, gfx::gpfPNG);
  ASSERT_EQ(picture.Frames.size(), 1u);
  EXPECT_EQ(picture.Frames[0].Pixels.Pixel(0, 0), 0xFF336699u);
  // Just the alpha is compared for the translucent pixel, because its colour channels differ
  // between straight and premultiplied form (0x80FFFFFF against 0x80808080). The opaque pixel
  // reads the same in both, so it can be compared whole.
  EXPECT_EQ(picture.Frames[0].Pixels.Pixel(1, 0) >> 24, 0x80u);
  // The list holds one entry, so index 1 is just past the end. That and a null list both give
  // empty bytes instead of an exception.
  EXPECT_TRUE(THtCanvasGP::ClassRef()->ImageListItemtoBytes(&list, 1).empty());
  EXPECT_TRUE(THtCanvasGP::ClassRef()->ImageListItemtoBytes(nullptr, 0).empty());
  // Any other object is no image list.
  TComponent other;
  EXPECT_THROW(THtCanvasGP::ClassRef()->ImageListItemtoBytes(&other, 0), EInvalidCast);
}

TEST(GPCanvasClass, PointInPathFollowsThePath) {
  THtPathGP path(false);
  // A circle of radius 10 around (10, 10). The point (1, 1) lies in its bounding box but about
  // 12.7 from the centre, so a test against the bounds alone would wrongly accept it.
  path.AddEllipse(0, 0, 20, 20);
  EXPECT_TRUE(THtCanvasGP::ClassRef()->PointInPath(10, 10, path));
  EXPECT_FALSE(THtCanvasGP::ClassRef()->PointInPath(1, 1, path));
}

// ---- Scene --------------------------------------------------------------------------------------------------------

TEST_F(TGPCanvasTest, ATargetThatIsNoCanvasNorBitmapIsRefused) {
  THtCanvasScene scene;
  TStringList notACanvas;
  scene.Init(TRect{0, 0, 10, 10}, &notACanvas);
  try {
    Canvas->BeginScene(scene);
    // FAIL returns from the test, so it does not end up in the catch below; it is reached when
    // BeginScene accepts the string list.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"No canvas handle provided");
  }
  // A refused scene leaves no graphics object behind, so the drawing methods have to cope with a
  // null one, as the fill below does.
  EXPECT_EQ(Canvas->Graphics(), nullptr);
  // Outside a scene nothing is drawn and nothing fails.
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 10, 10);
}

TEST_F(TGPCanvasTest, DocumentPixelsLandOnViewportPlusOffsetTimesScale) {
  Buffer = Construct<THtBitmapGP>(200, 200, true);
  THtCanvasScene scene;
  scene.Init(TRect{10, 20, 110, 120}, Buffer.get());
  scene.OffsetX = 5;
  scene.OffsetY = 5;
  scene.Scale = 2;
  BeginScene(scene);
  const THtMatrixData& m = *Canvas->CurrentMatrix();
  EXPECT_FLOAT_EQ(m.m11(), 2);
  EXPECT_FLOAT_EQ(m.m22(), 2);
  // The offset is scaled and the viewport corner is not: 10 + 5 * 2 = 20 across and 20 + 5 * 2 =
  // 30 down.
  EXPECT_FLOAT_EQ(m.dx(), 20);
  EXPECT_FLOAT_EQ(m.dy(), 30);
  // Without smoothing an edge pixel is either fully painted or untouched, which is what lets the
  // checks compare exact values next to an edge.
  Canvas->SetSmoothingMode(false);
  Canvas->FillRectangle(Solid(0xFF0000FF).get(), 0, 0, 2, 2);
  // The 2 by 2 document square covers device pixels 20 to 23 across and 30 to 33 down, so (23, 33)
  // is its last pixel and (25, 35) lies beyond it.
  EXPECT_EQ(Pixel(21, 31), 0xFF0000FFu);
  EXPECT_EQ(Pixel(23, 33), 0xFF0000FFu);
  EXPECT_EQ(Pixel(25, 35), 0u);
}

TEST_F(TGPCanvasTest, AScaleOfOneAddsOnlyTheTranslationAndNoTranslationAddsNothing) {
  Buffer = Construct<THtBitmapGP>(50, 50, true);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 50, 50}, Buffer.get());
  BeginScene(scene);
  // The kind of matrix is compared, not its elements: one with identity values but flagged as a
  // scale or translation would fail.
  EXPECT_EQ(Canvas->CurrentMatrix()->Flags, mfIdentity);
  Canvas->EndScene();
  // The previous scene is ended before this one starts. The corner (3, 4) is now the one thing
  // that differs from neutral, so a pure translation must result.
  scene.Init(TRect{3, 4, 50, 50}, Buffer.get());
  BeginScene(scene);
  EXPECT_EQ(Canvas->CurrentMatrix()->Flags, mfTranslation);
}

TEST_F(TGPCanvasTest, AScrollMovesTheBackBufferUnlessItIsUnderHalfAPixel) {
  Buffer = Construct<THtBitmapGP>(20, 20, true);
  // A single marked pixel makes any movement of the buffer's content visible.
  Buffer->Surface().SetPixel(5, 5, 0xFFFF0000);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 20, 20}, Buffer.get());
  scene.Bitmap = Buffer.get();
  // 0.4 of a pixel rounds to no movement, so the mark stays put and no update rectangle is added.
  scene.ScrollY = -0.4f;
  BeginScene(scene);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
  EXPECT_TRUE(Canvas->Scene.Rects().empty());
  Canvas->EndScene();

  // Minus three moves the content down by three rows: the mark goes from (5, 5) to (5, 8), and
  // rows 0 to 2 at the top are uncovered.
  scene.ScrollY = -3;
  BeginScene(scene);
  EXPECT_EQ(Pixel(5, 8), 0xFFFF0000u);
  // An ASSERT, because the next line indexes the list and must not run when it is empty.
  ASSERT_EQ(Canvas->Scene.Rects().size(), 1u);
  const TRect& strip = Canvas->Scene.Rects()[0];
  EXPECT_EQ(strip.Top, 0);
  EXPECT_EQ(strip.Bottom, 3);
  EXPECT_EQ(strip.Right, 20);
  // Only the uncovered strip is painted.
  Canvas->SetSmoothingMode(false);
  Canvas->FillRectangle(Solid(0xFF00FF00).get(), 0, 0, 20, 20);
  EXPECT_EQ(Pixel(10, 1), 0xFF00FF00u);
  // Inside the green fill but below the strip, so it stays blank. This shows that the uncovered
  // strip acts as a clip for later drawing.
  EXPECT_EQ(Pixel(10, 10), 0u);
  EXPECT_EQ(Pixel(5, 8), 0xFFFF0000u);
}

TEST_F(TGPCanvasTest, EndingTheSceneGivesTheTargetItsClipBack) {
  Buffer = Construct<THtBitmapGP>(20, 20, true);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 20, 20}, Buffer.get());
  scene.AddUpdateRect(TRect{0, 0, 5, 5});
  BeginScene(scene);
  // The update rectangle becomes a clip on the bitmap's own handle, which outlives the scene. If
  // EndScene left it there, later drawing on this bitmap would still be cut to 5 by 5.
  EXPECT_TRUE(Buffer->Handle.ClipRegion().has_value());
  Canvas->EndScene();
  EXPECT_FALSE(Buffer->Handle.ClipRegion().has_value());
}

// ---- State ----------------------------------------------------------------------------------------------------------

TEST_F(TGPCanvasTest, BalancedRestoresSucceedAndOneMoreRaises) {
  Begin();
  Canvas->SaveState();
  Canvas->TranslateTransform(5, 5);
  // The second save holds the translation without the scale, so the first restore undoes just the
  // scale and the second one the translation.
  Canvas->SaveState();
  Canvas->ScaleTransform(2, 2);
  Canvas->RestoreState();
  EXPECT_FLOAT_EQ(Canvas->CurrentMatrix()->m11(), 1);
  EXPECT_FLOAT_EQ(Canvas->CurrentMatrix()->dx(), 5);
  Canvas->RestoreState();
  EXPECT_EQ(Canvas->CurrentMatrix()->Flags, mfIdentity);
  // A change made while the stack is empty serves as the witness: the failing restore must leave
  // this translation of 7 in force.
  Canvas->TranslateTransform(7, 0);
  try {
    Canvas->RestoreState();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Restore from empty GDI+ state stack");
  }
  EXPECT_FLOAT_EQ(Canvas->CurrentMatrix()->dx(), 7);
  // An empty stack has index -1, and the failed restore must not count it down further.
  EXPECT_EQ(Canvas->StateStackIndex(), -1);
}

TEST_F(TGPCanvasTest, RestoringAStateDropsTheClipMadeAfterIt) {
  Begin();
  Canvas->SetSmoothingMode(false);
  Canvas->SaveState();
  Canvas->IntersectClip(TRectF{0, 0, 10, 10});
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(50, 50), 0u);
  Canvas->RestoreState();
  // The same fill as before the restore. The pixel that stayed blank is now reached, so the clip
  // went away with the state.
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(50, 50), 0xFF000000u);
}

TEST_F(TGPCanvasTest, SetClipReplacesAndIntersectClipNarrows) {
  Begin();
  Canvas->SetSmoothingMode(false);
  Canvas->IntersectClip(TRectF{0, 0, 50, 50});
  // This rectangle does not overlap the first clip. Had SetClip intersected, nothing could be
  // drawn; since it replaces, (70, 70) is painted and (20, 20), inside the old clip alone, is not.
  Canvas->SetClip(TRectF{60, 60, 80, 80});
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(70, 70), 0xFF000000u);
  EXPECT_EQ(Pixel(20, 20), 0u);
  // Narrows 60 to 80 down to 60 to 65 in both directions. The red fill therefore reaches (62, 62),
  // while (75, 75) keeps the black of the earlier fill.
  Canvas->IntersectClip(TRectF{0, 0, 65, 65});
  Canvas->FillRectangle(Solid(0xFFFF0000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(62, 62), 0xFFFF0000u);
  EXPECT_EQ(Pixel(75, 75), 0xFF000000u);
}

// ---- Clip paths
// -------------------------------------------------------------------------------------------------------

TEST_F(TGPCanvasTest, AClipPathInViewClipsExactly) {
  Begin();
  auto path = NewPath();
  // The bounds, 0 to 40, lie within the view, the case in which the outline itself must clip. The
  // next test takes bounds outside the view.
  path->AddEllipse(0, 0, 40, 40);
  Canvas->IntersectClip(path.get());
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(20, 20), 0xFF000000u);
  EXPECT_EQ(Pixel(2, 2), 0u);  // inside the bounds, outside the ellipse
  EXPECT_EQ(Pixel(60, 60), 0u);
}

TEST_F(TGPCanvasTest, AClipPathWhoseBoundsLieOutsideTheViewClipsToThoseBounds) {
  Buffer = Construct<THtBitmapGP>(W, H, true);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, W, H}, Buffer.get());
  scene.AddUpdateRect(TRect{0, 0, 50, 50});
  BeginScene(scene);
  auto path = NewPath();
  // The bounds run from 60 to 90 and the update rectangle from 0 to 50, so the two clips have no
  // pixel in common.
  path->AddEllipse(60, 60, 30, 30);
  Canvas->IntersectClip(path.get());
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  // Unclipped, the fill would reach the update rectangle.
  EXPECT_EQ(Painted(), 0);
}

TEST_F(TGPCanvasTest, ARectanglePathClipsAsARectangle) {
  Begin();
  Canvas->SetSmoothingMode(false);
  auto path = NewPath();
  // The arguments are position and size, so the rectangle spans 10 to 30 with the far edge
  // excluded: 29 is painted, 30 is not.
  path->AddRectangle(10, 10, 20, 20);
  Canvas->IntersectClip(path.get());
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 100, 100);
  EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(29, 29), 0xFF000000u);
  EXPECT_EQ(Pixel(30, 30), 0u);
  EXPECT_EQ(Pixel(9, 9), 0u);
}

// ---- Lines and outlines ---------------------------------------------------------------------------------------------

TEST_F(TGPCanvasTest, AnAliasedStraightLineGivesTheSmoothingModeBack) {
  Begin();
  auto pen = PenOf(0xFF000000, 1);
  // Two horizontal lines, a vertical and a slanted one, with smoothing on or off beforehand.
  // DrawLine may change the mode while it draws, but each row must find the caller's mode in force
  // afterwards.
  struct {
    bool SmoothBefore;
    Single x1, y1, x2, y2;
  } cases[] = {{true, 0, 5, 50, 5}, {false, 0, 5, 50, 5}, {true, 5, 0, 5, 50}, {false, 0, 0, 50, 40}};
  for (const auto& c : cases) {
    Canvas->SetSmoothingMode(c.SmoothBefore);
    Canvas->DrawLine(pen.get(), c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Canvas->Graphics()->SmoothingMode(), c.SmoothBefore ? gfx::gsmAntiAlias : gfx::gsmNone);
  }
  // The horizontal hairline covers exactly row 5, opaque.
  EXPECT_EQ(Pixel(20, 5), 0xFF000000u);
  // Column 20 is clear of the other lines: the vertical runs at x = 5, and the slanted one passes
  // x = 20 at y = 16. What is read here comes from the horizontal lines alone.
  EXPECT_EQ(Pixel(20, 4), 0u);
  EXPECT_EQ(Pixel(20, 6), 0u);
}

TEST_F(TGPCanvasTest, LinesSnapThePenWidthToDevicePixelsAndThePenKeepsIt) {
  Begin();
  auto pen = PenOf(0xFF000000, 1.6f);
  Canvas->DrawLine(pen.get(), 0, 10, 50, 10);
  EXPECT_FLOAT_EQ(pen->Width(), 1);  // round(1.6 - 0.25)
  Canvas->ScaleTransform(2, 2);
  // The pen still carries the width that DrawLine wrote into it, so it has to be set anew. Under
  // the scale of 2, 0.1 is a fifth of a device pixel and is raised to one whole pixel, which is
  // 0.5 in document units.
  pen->SetWidth(0.1f);
  Canvas->DrawLine(pen.get(), 0, 20, 20, 20);
  EXPECT_FLOAT_EQ(pen->Width(), 0.5f);  // at least one device pixel
  // 10.3 * 2 = 20.6 rounds to 21 device pixels, and 21 / 2 = 10.5. The quarter that is subtracted
  // for pen widths plays no part here; with it the result would be 10.
  EXPECT_FLOAT_EQ(Canvas->SnapSize(10.3f), 10.5f);
  // Zero stays zero: the minimum of one device pixel does not apply to it.
  EXPECT_FLOAT_EQ(Canvas->SnapWidth(0), 0);
}

TEST_F(TGPCanvasTest, ARectangleOutlineLeavesAntiAliasingOnAndThePenAsItWas) {
  Begin();
  auto pen = PenOf(0xFF000000, 1.6f);
  Canvas->SetSmoothingMode(false);
  Canvas->DrawRectangle(pen.get(), 10, 10, 20, 20);
  // Unlike DrawLine, DrawRectangle does not give the smoothing mode back. A caller that wants hard
  // edges after an outline must switch smoothing off again.
  EXPECT_EQ(Canvas->Graphics()->SmoothingMode(), gfx::gsmAntiAlias);
  // The pen is unchanged here, where DrawLine would have left the snapped width of 1 in it.
  EXPECT_FLOAT_EQ(pen->Width(), 1.6f);
  EXPECT_FALSE(pen->AlignInset());
  // Inset: the outline lies inside the rectangle.
  EXPECT_NE(Pixel(10, 20), 0u);
  EXPECT_EQ(Pixel(8, 20), 0u);
  EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(TGPCanvasTest, ALongDashedRectangleIsDrawnSolidAndThePenKeepsItsStyle) {
  // The buffer is made wide enough to hold the 1100 pixel edge.
  Begin(1200, 20);
  auto pen = PenOf(0xFF000000, 1);
  pen->SetStyle(hpsDash);
  Canvas->SetSmoothingMode(false);
  Canvas->DrawRectangle(pen.get(), 0, 5, 1100, 10);
  EXPECT_EQ(pen->Style(), hpsDash);
  // Walks along the top edge, where a dashed line would show gaps. The ASSERT stops at the first
  // gap and prints its x.
  for (Integer x = 10; x < 1000; x += 7) ASSERT_NE(Pixel(x, 5), 0u) << x;
}

// ---- Fills
// -----------------------------------------------------------------------------------------------------------

std::unique_ptr<THtBrush> Radial(Single Cx, Single Cy, Single Radius, bool WithColors) {
  // The same point is passed twice, so focus and centre coincide, and the identity matrix keeps
  // the circle where the caller put it.
  THtMatrixData identity;
  auto b = THtBrushGP::ClassRef()->CreateRadialGradient(0, 0, Cx, Cy, Cx, Cy, Radius, identity);
  // Red sits at position 0 and blue at 1. Without this call the brush has no colour stops, which
  // is the state the next test needs.
  if (WithColors) b->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  return b;
}

TEST_F(TGPCanvasTest, AnEmptyRectangleOrARadialBrushWithoutColoursFillsNothing) {
  Begin();
  const TRectF whole{0, 0, 100, 100};
  auto linear = THtBrushGP::ClassRef()->CreateGradient(whole, 0xFFFF0000, 0xFF0000FF, 90, whole);
  linear->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  std::unique_ptr<THtBrush> brushes[] = {Solid(0xFF000000), std::move(linear), Radial(50, 50, 40, true)};
  // Each of the three kinds of brush meets zero width, zero height, negative width and negative
  // height. A negative size must not be turned round into a rectangle on the other side of (10,
  // 10).
  for (auto& b : brushes)
    for (auto [w, h] : {std::pair{0.f, 10.f}, {10.f, 0.f}, {-5.f, 10.f}, {10.f, -1.f}})
      Canvas->FillRectangle(b.get(), 10, 10, w, h);
  // Without stops there is no colour to paint, and both routes, FillRectangle and FillPath, have
  // to notice. One Painted check at the end covers all the calls, since none may leave a mark.
  auto bare = Radial(50, 50, 40, false);
  Canvas->FillRectangle(bare.get(), 0, 0, 100, 100);
  auto path = NewPath();
  path->AddRectangle(0, 0, 100, 100);
  Canvas->FillPath(bare.get(), path.get());
  EXPECT_EQ(Painted(), 0);
}

TEST_F(TGPCanvasTest, RadialGradientsRunFromTheCentreOutInCssOrder) {
  Begin();
  auto brush = Radial(50, 50, 40, true);
  Canvas->FillRectangle(brush.get(), 0, 0, 100, 100);
  // The rim point is 38 of 40 pixels from the centre, about 95 percent of the way to blue, which
  // is why it is given some margin. With the stops reversed, the centre would be blue and fail.
  auto centre = Straight(Pixel(50, 50)), rim = Straight(Pixel(50, 88)), corner = Straight(Pixel(2, 2));
  EXPECT_GT(centre.R, 230);
  EXPECT_LT(centre.B, 25);
  EXPECT_GT(rim.B, 200);
  EXPECT_LT(rim.R, 55);
  EXPECT_EQ(corner.B, 255);  // beyond the circle the last colour continues
  EXPECT_EQ(corner.R, 0);

  // Wipes the result of the rectangle fill; otherwise its colours could satisfy the checks on the
  // path fill.
  Buffer->FillRect(TRect{0, 0, W, H}, 0);
  auto path = NewPath();
  path->AddEllipse(0, 0, 100, 100);
  Canvas->FillPath(brush.get(), path.get());
  centre = Straight(Pixel(50, 50));
  EXPECT_GT(centre.R, 230);
  EXPECT_LT(centre.B, 25);
  rim = Straight(Pixel(50, 93));  // inside the path, beyond the gradient's circle
  EXPECT_EQ(rim.B, 255);
}

TEST_F(TGPCanvasTest, ARadialFocusAndMatrixMoveTheCentreColour) {
  Begin();
  THtMatrixData shift;
  // The last two elements are the translation, so the centre moves from (30, 50) to (50, 50).
  shift.Init(1, 0, 0, 1, 20, 0);
  auto brush = THtBrushGP::ClassRef()->CreateRadialGradient(0, 0, 30, 50, 30, 50, 25, shift);
  brush->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  auto path = NewPath();
  path->AddRectangle(0, 0, 100, 100);
  Canvas->FillPath(brush.get(), path.get());
  EXPECT_GT(Straight(Pixel(50, 50)).R, 230);  // the centre went 20 pixels right
  // About 30 pixels from the moved centre and so beyond the radius of 25: pure blue. Had the
  // matrix been ignored, this point would be about 10 pixels from the centre and still mostly red.
  EXPECT_EQ(Straight(Pixel(20, 50)).B, 255);
}

TEST_F(TGPCanvasTest, FillEllipseFillsInsideOnly) {
  Begin();
  Canvas->FillEllipse(Solid(0xFF00FF00).get(), 10, 10, 80, 80);
  EXPECT_EQ(Pixel(50, 50), 0xFF00FF00u);
  EXPECT_EQ(Pixel(12, 12), 0u);
  Buffer->FillRect(TRect{0, 0, W, H}, 0);
  // The gradient's circle matches the ellipse, and its last colour would continue outside. That
  // (12, 12) stays blank is thus due to the ellipse and not to the brush.
  auto radial = Radial(50, 50, 40, true);
  Canvas->FillEllipse(radial.get(), 10, 10, 80, 80);
  EXPECT_GT(Straight(Pixel(50, 50)).R, 230);
  EXPECT_EQ(Pixel(12, 12), 0u);
}

// ---- Refused coordinates
// ----------------------------------------------------------------------------------------------

// cairo keeps the first error of a context for good; such calls must draw nothing and leave the rest drawing.
TEST_F(TGPCanvasTest, ASingularMatrixOrNaNDrawsNothingAndTheRestStillDraws) {
  Begin();
  auto brush = Solid(0xFF000000);
  auto pen = PenOf(0xFF000000, 1);
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  // Each unusable matrix is set between a save and a restore, so that the calls after it start
  // from a good one.
  Canvas->SaveState();
  Canvas->ScaleTransform(0, 0);
  Canvas->FillRectangle(brush.get(), 0, 0, 50, 50);
  Canvas->DrawLine(pen.get(), 0, 0, 50, 50);
  Canvas->RestoreState();
  Canvas->SaveState();
  THtMatrixData bad;
  bad.Init(nan, 0, 0, 1, 0, 0);
  Canvas->MatrixTransform(bad, true);
  Canvas->FillRectangle(brush.get(), 0, 0, 50, 50);
  Canvas->RestoreState();
  // Here the matrix is sound and the coordinates are not, so the arguments themselves have to be
  // checked as well.
  Canvas->FillRectangle(brush.get(), nan, 0, 50, 50);
  Canvas->DrawLine(pen.get(), 0, nan, 50, 50);
  Canvas->IntersectClip(TRectF{nan, 0, 10, 10});
  EXPECT_EQ(Painted(), 0);
  // SetClip replaces whatever clip the NaN call left, so the last fill depends solely on the
  // context still being usable.
  Canvas->SetClip(TRectF{0, 0, 100, 100});
  Canvas->SetSmoothingMode(false);
  Canvas->FillRectangle(brush.get(), 0, 0, 10, 10);
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
}

// ---- Bitmaps, images, blur
// --------------------------------------------------------------------------------------------

std::unique_ptr<THtBitmapGP> FilledBitmap(Integer w, Integer h, Cardinal Color) {
  // Callers pass opaque colours, whose straight and premultiplied values are the same.
  auto b = Construct<THtBitmapGP>(w, h, true);
  b->FillRect(TRect{0, 0, w, h}, Color);
  return b;
}

TEST_F(TGPCanvasTest, DrawBitmapSkipsAnEmptySourceAndBlendsUnderAScale) {
  Begin();
  auto red = FilledBitmap(4, 4, 0xFFFF0000);
  // A source from 2 to 2 has no width, and the one in the next call, from 3 up to 1, has a
  // negative height. Both are skipped although the destination is valid.
  Canvas->DrawBitmap(red.get(), TRectF{0, 0, 4, 4}, TRect{2, 0, 2, 4}, 1);
  Canvas->DrawBitmap(red.get(), TRectF{0, 0, 4, 4}, TRect{0, 3, 4, 1}, 1);
  EXPECT_EQ(Painted(), 0);
  Canvas->ScaleTransform(2, 2);
  // Half opacity takes alpha from 255 to 0x80 and the premultiplied red along with it, hence
  // 0x80800000. The enlarged bitmap keeps hard edges: 17 has the full value and 18 none.
  Canvas->DrawBitmap(red.get(), TRectF{5, 5, 9, 9}, TRect{0, 0, 4, 4}, 0.5f);
  // Device (10, 10) to (18, 18), half transparent.
  EXPECT_EQ(Pixel(10, 10), 0x80800000u);
  EXPECT_EQ(Pixel(17, 17), 0x80800000u);
  EXPECT_EQ(Pixel(18, 18), 0u);
  EXPECT_EQ(Pixel(9, 9), 0u);
}

TEST_F(TGPCanvasTest, DrawBitmapGoesThroughTheTransformUnderARotation) {
  Begin();
  auto bitmap = FilledBitmap(20, 4, 0xFF0000FF);
  Canvas->TranslateTransform(50, 50);
  // A point (x, y) now lands on (50 - y, 50 + x), so the 20 by 4 strip covers 46 to 50 across and
  // 50 to 70 down.
  Canvas->RotateTransform(90);
  ASSERT_EQ(Canvas->CurrentMatrix()->Flags, mfRotation);
  Canvas->DrawBitmap(bitmap.get(), TRectF{0, 0, 20, 4}, TRect{0, 0, 20, 4}, 1);
  // The strip now runs downwards from (50, 50), to the left of x = 50.
  EXPECT_EQ(Straight(Pixel(48, 60)).B, 255);
  // This is where the strip would lie if the rotation were ignored.
  EXPECT_EQ(Pixel(60, 52), 0u);
  // A bitmap of another back end is refused with a cast error instead of being read as if it were
  // a THtBitmapGP.
  auto wrong = Construct<THtTestBitmap>(2, 2, true);
  EXPECT_THROW(Canvas->DrawBitmap(wrong.get(), TRectF{0, 0, 2, 2}, TRect{0, 0, 2, 2}, 1), EInvalidCast);
}

// Goes through PNG encoding and LoadFromBytes, so the tests draw an image that was really decoded.
// The caller checks Loaded, since a failed decode would otherwise show up as a missing picture.
std::unique_ptr<THtImage> PngImage(Integer w, Integer h, uint32_t Premultiplied) {
  gfx::TGfxSurface s(w, h);
  s.Fill(s.Bounds(), Premultiplied);
  const std::string png = s.EncodePNG();
  auto image = THtImageGP::ClassRef()->CreateImage();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  return image;
}

TEST_F(TGPCanvasTest, DrawImageAppliesOpacityAndTheImageColourMatrix) {
  Begin();
  auto image = PngImage(4, 4, 0xFFFF0000);
  ASSERT_TRUE(image->Loaded);
  Canvas->DrawImage(image.get(), TRectF{0, 0, 4, 4}, 1);
  EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u);
  Canvas->DrawImage(image.get(), TRectF{10, 0, 14, 4}, 0.5f);
  EXPECT_EQ(Straight(Pixel(11, 1)).A, 128);
  // A matrix that moves red into blue, at opacity 1, still applies.
  THtColorMatrix m;
  // Rows stand for the source channel and columns for the result: row 0, column 2 feeds red into
  // blue, and row 3, column 3 keeps alpha. The remaining elements must be zero; a one left at
  // [0][0] would give magenta.
  m.M[0][2] = 1;
  m.M[3][3] = 1;
  m.M[4][4] = 1;
  Canvas->SetImageColorMatrix(m);
  Canvas->DrawImage(image.get(), TRectF{20, 0, 24, 4}, 1);
  EXPECT_EQ(Pixel(21, 1), 0xFF0000FFu);
}

TEST_F(TGPCanvasTest, TiledImagesRepeatFromTheOriginAndStopShortWithoutRepeat) {
  Begin();
  // A 2 by 2 checkerboard, which shows the phase of the tiling as well as its presence.
  gfx::TGfxSurface s(2, 2);
  s.SetPixel(0, 0, 0xFFFF0000);
  s.SetPixel(1, 0, 0xFF00FF00);
  s.SetPixel(0, 1, 0xFF00FF00);
  s.SetPixel(1, 1, 0xFFFF0000);
  const std::string png = s.EncodePNG();
  auto image = THtImageGP::ClassRef()->CreateImage();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  Canvas->SetSmoothingMode(false);
  Canvas->FillTiledImage(image.get(), 2, 2, TRectF{0, 0, 20, 20}, TPointF{0, 0}, true, true, 1);
  EXPECT_NE(Pixel(10, 10), 0u);
  // The last pixel of the 20 by 20 area: the tiles have to reach its end.
  EXPECT_NE(Pixel(19, 19), 0u);
  // Steps of 2 and 4 are whole tiles, so the colour repeats; one pixel to the side, in the next
  // check, it must change.
  EXPECT_EQ(Pixel(10, 10), Pixel(12, 14));
  EXPECT_NE(Pixel(10, 10), Pixel(11, 10));
  // Without repeating, one tile less a pixel in each direction.
  Canvas->FillTiledImage(image.get(), 2, 2, TRectF{40, 40, 60, 60}, TPointF{0, 0}, false, false, 1);
  // Five pixels into the area, past the single 2 pixel tile that may be drawn at its corner.
  EXPECT_EQ(Pixel(45, 45), 0u);
  // Half opacity halves the alpha; an opacity that is no number draws nothing.
  Canvas->FillTiledImage(image.get(), 2, 2, TRectF{0, 60, 20, 80}, TPointF{0, 0}, true, true, 0.5f);
  // One step of tolerance for rounding the half.
  EXPECT_NEAR(Straight(Pixel(10, 70)).A, 128, 1);
  Canvas->FillTiledImage(image.get(), 2, 2, TRectF{60, 60, 80, 80}, TPointF{0, 0}, true, true,
                         std::numeric_limits<Single>::quiet_NaN());
  EXPECT_EQ(Pixel(70, 70), 0u);
}

TEST_F(TGPCanvasTest, BlurInTheBackBufferSoftensAnEdgeInsideTheRectangleOnly) {
  Begin();
  Canvas->SetSmoothingMode(false);
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 50, 100);
  Canvas->BlurRect(TRectF{20, 20, 80, 80}, nullptr, 5);
  // The last black column and the first blank one. Blurring must take alpha from the former and
  // give some to the latter, whatever the exact kernel.
  const Integer a = Straight(Pixel(49, 50)).A, b = Straight(Pixel(50, 50)).A;
  EXPECT_LT(a, 255);
  EXPECT_GT(b, 0);
  EXPECT_EQ(Pixel(50, 10), 0u);  // above the rectangle: untouched
  EXPECT_EQ(Pixel(49, 10), 0xFF000000u);
}

TEST_F(TGPCanvasTest, BlurWithABorderPathKeepsTheOutsideAndLeavesThePathAlone) {
  // The target is a plain canvas and not the fixture's bitmap, so the results are read from its
  // own surface instead of through Pixel.
  gfx::TCanvas target(100, 100);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 100, 100}, &target);
  BeginScene(scene);
  Canvas->SetSmoothingMode(false);
  Canvas->FillRectangle(Solid(0xFF000000).get(), 0, 0, 50, 100);
  auto border = NewPath();
  border->AddEllipse(30, 30, 40, 40);
  // The path was created with false and is switched to winding, so a blur that reset the fill mode
  // would be noticed. The text form and the bounds are compared for the same reason: the path
  // belongs to the caller.
  border->SetFillModeWinding(true);
  const String before = border->AsString();
  TRectF boundsBefore, boundsAfter;
  border->GetBounds(boundsBefore, nullptr);
  Canvas->BlurRect(TRectF{20, 20, 80, 80}, border.get(), 5);
  EXPECT_EQ(border->AsString(), before);
  EXPECT_TRUE(border->FillModeWinding());
  border->GetBounds(boundsAfter, nullptr);
  EXPECT_EQ(boundsAfter.Left, boundsBefore.Left);
  EXPECT_EQ(boundsAfter.Bottom, boundsBefore.Bottom);
  const gfx::TGfxSurface& s = target.Surface();
  EXPECT_GT(Straight(s.Pixel(51, 50)).A, 0);  // inside the ellipse: blurred
  EXPECT_EQ(s.Pixel(51, 22), 0u);             // inside the rectangle, outside the ellipse: as it was
  EXPECT_EQ(s.Pixel(48, 22), 0xFF000000u);
  Canvas->EndScene();  // before the target goes
}

TEST_F(TGPCanvasTest, ClearFillsTheUpdateRectanglesOfTheBackBuffer) {
  Buffer = Construct<THtBitmapGP>(W, H, true);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, W, H}, Buffer.get());
  scene.Bitmap = Buffer.get();
  scene.AddUpdateRect(TRect{0, 0, 10, 10});
  scene.AddUpdateRect(TRect{50, 50, 60, 60});
  BeginScene(scene);
  Canvas->Clear(0xFFFFFFFF);
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(55, 55), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(30, 30), 0u);
  // Two rectangles of 10 by 10 make 200 pixels. The exact count catches a spill anywhere, not just
  // at the sampled point.
  EXPECT_EQ(Painted(), 200);
}

TEST_F(TGPCanvasTest, FastScaleStretchesTheBackBufferIntoTheNewRectangle) {
  gfx::TCanvas window(W, H);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, W, H}, &window);
  // The scene has no back buffer yet, so there is nothing to stretch and the answer is false.
  EXPECT_FALSE(Canvas->FastScale(scene, TRectF{0, 0, 50, 50}));
  Buffer = Construct<THtBitmapGP>(W, H, true);
  // The edge of the red part starts at x = 50 and moves left when the buffer is shrunk. The point
  // (40, 25), red beforehand, must therefore lose its red, while (10, 25) keeps it.
  Buffer->FillRect(TRect{0, 0, 50, 100}, 0xFFFF0000);
  scene.Bitmap = Buffer.get();
  Canvas->BeginScene(scene);
  EXPECT_TRUE(Canvas->FastScale(scene, TRectF{0, 0, 50, 50}));
  EXPECT_EQ(Straight(Pixel(10, 25)).R, 255);
  EXPECT_EQ(Straight(Pixel(40, 25)).R, 0);
  EXPECT_EQ(Straight(Pixel(10, 75)).R, 255);  // outside the new rectangle: as it was
  // Wider than the view: the buffer goes to the window as well.
  EXPECT_TRUE(Canvas->FastScale(scene, TRectF{0, 0, 200, 200}));
  EXPECT_EQ(Straight(window.Surface().Pixel(20, 20)).R, 255);
  Canvas->EndScene();  // before the target goes
}

TEST_F(TGPCanvasTest, RecordedDrawingReplaysOnTheCanvas) {
  std::unique_ptr<THtCanvas> made = THtMetaCanvas::ClassRef()->CreateCanvas();
  auto& meta = static_cast<THtMetaCanvas&>(*made);
  THtCanvasScene scene;
  // The recording canvas takes a scene without a target, which the canvas under test refuses,
  // because it stores the calls instead of painting them.
  scene.Init(TRect{0, 0, W, H}, nullptr);
  meta.BeginScene(scene);
  meta.FillRectangle(meta.GetBrush(0xFFFF0000), 10, 10, 20, 20);
  // The path comes from the recording canvas's own path class, so the replay has to carry it over
  // to the path class of the other canvas.
  auto path = meta.ClassType()->PathClass()->Create(false);
  path->AddEllipse(50, 50, 30, 30);
  meta.FillPath(meta.GetBrush(0xFF0000FF), path.get());
  THtTextStyle style;
  style.Color = 0xFF000000;
  meta.DrawString(u"Text", TRectF{10, 60, 90, 80},
                  THtCanvasGP::ClassRef()->SharedFontCollection()->GetFont(u"Arial", 16, {}), style, 1, -1);
  meta.EndScene();
  // The recording is fetched after EndScene, and an ASSERT guards it because Play is called
  // through the pointer below.
  ASSERT_NE(meta.Meta(), nullptr);
  Begin();
  Canvas->SetSmoothingMode(false);
  meta.Meta()->Play(Canvas.get(), 1);
  EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(Straight(Pixel(65, 65)).B, 255);
  // Counts mostly opaque pixels with little red, as black text gives. Columns stop at 50 because
  // the blue ellipse begins there and, having no red, would be counted too; the red square ends
  // above row 60. A loose minimum of 20 avoids depending on exact glyph shapes.
  Integer dark = 0;
  for (Integer y = 60; y < 80; ++y)
    for (Integer x = 10; x < 50; ++x) dark += Straight(Pixel(x, y)).A > 128 && Straight(Pixel(x, y)).R < 64;
  EXPECT_GT(dark, 20);
}

// ---- Form controls --------------------------------------------------------------------------------------------------

TEST_F(TGPCanvasTest, FormControlsDrawTheirStatesOpaqueInsideTheirBox) {
  Begin();
  const TRect r{10, 10, 23, 23};
  // The first flag after 96 is the checked state and the last one is disabled, as the cases below
  // show.
  Canvas->DrawCheck(r, 96, false, false, false, false);
  const uint32_t unchecked = Pixel(16, 16);
  EXPECT_EQ(unchecked, 0xFFFFFFFFu);
  // Drawn over the unchecked box without clearing, so the tick is what can make (15, 17) differ
  // from white.
  Canvas->DrawCheck(r, 96, true, false, false, false);
  EXPECT_NE(Pixel(15, 17), 0xFFFFFFFFu);  // the tick
  Canvas->DrawCheck(TRect{40, 10, 53, 23}, 96, false, false, false, true);
  EXPECT_EQ(Pixel(46, 16), 0xFFD4D0C8u);  // disabled: the face colour
  Canvas->DrawRadio(TRect{10, 40, 23, 53}, 96, true, false, false, false);
  EXPECT_EQ(Straight(Pixel(17, 47)).R, 0);  // the dot
  Canvas->DrawButton(TRect{40, 40, 80, 60}, 96, false, false, false, false);
  EXPECT_EQ(Pixel(60, 50), 0xFFD4D0C8u);
  // The corner pixel shows the light edge of a raised button; the face colour begins further in.
  EXPECT_EQ(Pixel(40, 40), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(90, 90), 0u);
}

// An inset shadow darkens the frame the moved box leaves inside the box, clipped to the box: the middle of the box and
// everything outside it stay clear (it used to be a filled rectangle outside the box).
TEST_F(TGPCanvasTest, AnInsetShadowIsAFrameInsideTheBox) {
  // Runs without and with blur. Begin and EndScene are inside the loop, so each value gets a scene
  // of its own.
  for (const Single blur : {0.0f, 2.0f}) {
    Begin();
    THtShadowProps p;
    // The offset of 6 moves the box from 20 to 80 to 26 to 86. What it leaves uncovered inside the
    // original box is a band 6 pixels wide along the left and top, and that band is the shadow.
    MakeShadowProps(p, TRectF{20, 20, 80, 80}, 0, true, 6, 6, blur, 0xFF000000, 255, true);
    Canvas->DrawShadow(nullptr, p);
    Canvas->EndScene();
    SCOPED_TRACE(blur);
    EXPECT_EQ(Straight(Pixel(50, 50)).A, 0) << "the middle";
    EXPECT_EQ(Straight(Pixel(15, 50)).A, 0) << "left of the box";
    // Inside the moved box, which reaches 86, but outside the original, which ends at 80: the clip
    // must keep it clear.
    EXPECT_EQ(Straight(Pixel(85, 50)).A, 0) << "right of the box";
    EXPECT_EQ(Straight(Pixel(50, 90)).A, 0) << "below the box";
    // The frame is checked against thresholds, not exact values, because the blurred round softens
    // its edges.
    EXPECT_GT(Straight(Pixel(20, 50)).A, 128) << "the left edge, inside";
    EXPECT_GT(Straight(Pixel(50, 20)).A, 128) << "the top edge, inside";
    EXPECT_LT(Straight(Pixel(78, 50)).A, 64) << "the right edge: the moved box covers it";
    EXPECT_LT(Straight(Pixel(50, 78)).A, 64) << "the bottom edge";
  }
}

}  // namespace
}  // namespace ht

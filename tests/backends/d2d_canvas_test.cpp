#include "backends/d2d_canvas.h"
#include "backends/d2d_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "backends/d2d_helper.h"
#include "backends/gp_bitmap.h"
#include "canvas/brush.h"
#include "canvas/pen.h"
#include "canvas/pixels/bitmap32.h"
#include "platform/gfx/render_target.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

constexpr Cardinal kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// The canvas with its protected helpers in reach.
class TTestCanvasDX : public THtCanvasDX {
 public:
  using THtCanvasDX::GetStrokeStyle;
  using THtCanvasDX::LinearGradientBrush;
};

class TD2DCanvasTest : public ::testing::Test {
 protected:
  static constexpr Integer W = 60, H = 60;

  // A DC-mode scene over a bitmap.
  void Begin(Integer AWidth = W, Integer AHeight = H) {
    if (InScene()) Canvas->EndScene();
    Buffer = Construct<THtBitmapGP>(AWidth, AHeight, true);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, AWidth, AHeight}, Buffer.get());
    Canvas->BeginScene(scene);
  }
  // A window-mode scene of the viewport's size on window 7.
  void BeginWindow(Integer AWidth, Integer AHeight, Single ScrollY = 0, Boolean EditorMode = false) {
    if (InScene()) Canvas->EndScene();
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, AWidth, AHeight}, nullptr);
    scene.Window = 7;
    scene.ScrollY = ScrollY;
    scene.EditorMode = EditorMode;
    Canvas->BeginScene(scene);
  }
  bool InScene() const { return Canvas->Context() && Canvas->Context()->Drawing(); }
  uint32_t Pixel(Integer x, Integer y) {
    if (InScene()) Canvas->EndScene();
    return Buffer->Surface().Pixel(x, y);
  }
  Integer Painted() {
    if (InScene()) Canvas->EndScene();
    Integer n = 0;
    for (Integer y = 0; y < Buffer->Surface().Height(); ++y)
      for (Integer x = 0; x < Buffer->Surface().Width(); ++x) n += Buffer->Surface().Pixel(x, y) != 0;
    return n;
  }
  std::unique_ptr<THtBrush> Solid(Cardinal c) { return THtBrush::ClassRef()->Create(c); }
  std::unique_ptr<THtPen> PenOf(Cardinal c, Single w) { return THtPen::ClassRef()->Create(c, w); }
  std::unique_ptr<THtPathDX> NewPath() { return Construct<THtPathDX>(false); }
  void TearDown() override {
    if (InScene()) Canvas->EndScene();
    gfx::TGfxRenderTarget::SetRecreateTargetHook(0);
  }

  std::unique_ptr<TTestCanvasDX> Canvas = Construct<TTestCanvasDX>();
  std::unique_ptr<THtBitmapGP> Buffer;
};

TEST_F(TD2DCanvasTest, ClassAnswers) {
  EXPECT_TRUE(THtCanvasDX::IsDirectXSupported());
  EXPECT_TRUE(THtCanvasDX::ColorFontsSupported());
  EXPECT_EQ(THtCanvasDX::ClassRef()->GetFlags().Raw(), 62u);
  EXPECT_EQ(THtCanvasDX::ClassRef()->PathClass(), THtPathDX::ClassRef());
  EXPECT_EQ(THtCanvasDX::ClassRef()->ImageClass(), THtImageDX::ClassRef());
  EXPECT_EQ(THtCanvasDX::ClassRef()->BitmapClass(), THtBitmapDX::ClassRef());
  EXPECT_THROW(Canvas->Print(nullptr, u"x"), Exception);
  // Print documents record on the back-end's recording canvas: its pages, fonts and pictures.
  const THtCanvasClass print = THtCanvasDX::ClassRef()->PrintCanvasClass();
  EXPECT_EQ(print, THtMetaCanvasDX::ClassRef());
  EXPECT_EQ(print->PageClass(), THtPageDX::ClassRef());
  EXPECT_EQ(print->FontClass(), THtFontDX::ClassRef());
  EXPECT_EQ(print->ImageClass(), THtImageDX::ClassRef());
  TObject notAList;
  EXPECT_THROW(THtCanvasDX::ClassRef()->ImageListItemtoBytes(&notAList, 0), EInvalidCast);
  TStringList fonts;
  THtCanvasDX::ClassRef()->GetFonts(fonts);
  ASSERT_GT(fonts.Count(), 0);
  for (Integer i = 0; i < fonts.Count(); ++i) EXPECT_EQ(fonts.IndexOf(fonts[i]), i) << "listed twice";
}

// The three snaps under the matrices that matter: values that stay, whole device pixels, centres of device pixels.
TEST_F(TD2DCanvasTest, SnappingUnderIdentityScalesAndRotation) {
  struct TCase {
    const char* Name;
    Single Scale;
    Single Rotate;
    Single Size, SizeWant;
    Single Width, WidthWant;
    Single Coord;
    Integer LineWidth;
    Single CoordWant;
  };
  const TCase cases[] = {
      {"identity", 1, 0, 10.5f, 11, 0.2f, 1, 10.3f, 1, 10.3f},
      {"identity negative", 1, 0, -10.5f, -11, 0, 0, 10.3f, 2, 10.3f},
      {"2x odd", 2, 0, 10.3f, 10.5f, 0.2f, 0.5f, 10.3f, 1, 10.25f},
      {"2x even", 2, 0, 10.3f, 10.5f, 1, 1, 10.3f, 2, 10.5f},
      {"9x leaves coordinates", 9, 0, 1.0f / 9, 1.0f / 9, 0.05f, 1.0f / 9, 10.3f, 1, 10.3f},
      {"rotation", 1, 30, 10.3f, 10.3f, 0.2f, 0.2f, 10.3f, 1, 10.3f},
  };
  for (const TCase& c : cases) {
    Begin();
    if (c.Scale != 1) Canvas->ScaleTransform(c.Scale, c.Scale);
    if (c.Rotate != 0) Canvas->RotateTransform(c.Rotate);
    EXPECT_NEAR(Canvas->SnapSize(c.Size), c.SizeWant, 1e-5) << c.Name;
    EXPECT_NEAR(Canvas->SnapWidth(c.Width), c.WidthWant, 1e-5) << c.Name;
    EXPECT_NEAR(Canvas->SnapCoord(c.Coord, c.LineWidth), c.CoordWant, 1e-5) << c.Name;
  }
}

// A 1-px rule at y = 5 lies half on rows 4 and 5; at 2x a pen of width 0.5 at y = 10.3 is crisp on device row 20;
// fractional fill edges are covered partly.
TEST_F(TD2DCanvasTest, LinesAndFillsOnThePixelGrid) {
  Begin();
  auto pen = PenOf(0xFF000000, 1);
  Canvas->DrawLine(pen.get(), 0, 5, 60, 5);
  Canvas->FillRectangle(Solid(kBlue).get(), 10.5f, 20, 5, 5);
  EXPECT_NEAR(Pixel(30, 4) >> 24, 128u, 1);
  EXPECT_NEAR(Pixel(30, 5) >> 24, 128u, 1);
  EXPECT_EQ(Pixel(30, 6), 0u);
  EXPECT_NEAR(Pixel(10, 22) >> 24, 128u, 1);
  EXPECT_EQ(Pixel(11, 22), kBlue);
  Begin();
  Canvas->ScaleTransform(2, 2);
  auto thin = PenOf(0xFF000000, 0.5f);
  Canvas->DrawLine(thin.get(), 0, 10.3f, 30, 10.3f);
  EXPECT_EQ(Pixel(30, 20), 0xFF000000u);
  EXPECT_EQ(Pixel(30, 19), 0u);
  EXPECT_EQ(Pixel(30, 21), 0u);
}

// A pen of width 2 round (10, 10, 20, 20) strokes the rectangle (11, 11, 29, 29): pixels 10 to 29, two deep, sharp.
TEST_F(TD2DCanvasTest, DrawRectangleStrokesInsideOnWholePixels) {
  Begin();
  Canvas->DrawRectangle(PenOf(kRed, 2).get(), 10, 10, 20, 20);
  EXPECT_TRUE(Canvas->Smoothing());
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(11, 20), kRed);
  EXPECT_EQ(Pixel(12, 20), 0u);
  EXPECT_EQ(Pixel(29, 29), kRed);
  EXPECT_EQ(Pixel(30, 20), 0u);
  EXPECT_EQ(Pixel(9, 20), 0u);
}

// The gradient line at 90 degrees runs left to right along the bottom, at 0 from bottom to top, and -90 becomes
// 270 in the brush and runs right to left; a brush without colours gets one transparent stop and keeps it.
TEST_F(TD2DCanvasTest, LinearGradientLines) {
  struct TCase {
    Single Angle, StoredAngle;
    gfx::TGfxPointF Start, End;
  };
  const TCase cases[] = {{90, 90, {0, 50}, {100, 50}}, {0, 0, {0, 50}, {0, 0}}, {-90, 270, {100, 0}, {0, 0}}};
  for (const TCase& c : cases) {
    THtBrush b(TRectF{0, 0, 100, 50}, kRed, kBlue, 0, TRectF{0, 0, 100, 50});
    b.Angle = c.Angle;
    b.Kind = hbGradient;
    b.GradientRect = {0, 0, 100, 50};
    b.GradientColors = {kRed, kBlue};
    b.GradientPositions = {0, 1};
    const gfx::TGfxRtBrush r = Canvas->LinearGradientBrush(b);
    EXPECT_EQ(b.Angle, c.StoredAngle);
    EXPECT_NEAR(r.Start.X, c.Start.X, 1e-3) << c.Angle;
    EXPECT_NEAR(r.Start.Y, c.Start.Y, 1e-3) << c.Angle;
    EXPECT_NEAR(r.End.X, c.End.X, 1e-3) << c.Angle;
    EXPECT_NEAR(r.End.Y, c.End.Y, 1e-3) << c.Angle;
  }
  THtBrush empty(TRectF{0, 0, 10, 10}, 0, 0, 90, TRectF{0, 0, 10, 10});
  empty.Kind = hbGradient;
  empty.GradientColors.clear();
  empty.GradientPositions.clear();
  Canvas->LinearGradientBrush(empty);
  ASSERT_EQ(empty.GradientColors.size(), 1u);
  EXPECT_EQ(empty.GradientColors[0], 0u);
}

// Fills with nothing to show: a transparent solid rectangle, a radial brush without colours.
TEST_F(TD2DCanvasTest, FillsThatDrawNothing) {
  Begin();
  Canvas->FillRectangle(Solid(0x00FF0000).get(), 0, 0, 60, 60);
  THtBrush radial(0, 0, 30, 30, 30, 30, 20, THtMatrixData{});
  radial.Kind = hbRadial;
  Canvas->FillEllipse(&radial, 0, 0, 60, 60);
  EXPECT_EQ(Painted(), 0);
}

TEST_F(TD2DCanvasTest, StrokeStylesFromPens) {
  auto plain = PenOf(kRed, 1);
  EXPECT_EQ(Canvas->GetStrokeStyle(plain.get()).MiterLimit, 4.0f);
  auto dashed = PenOf(kRed, 2);
  dashed->SetStyle(hpsDash);
  dashed->SetDashes({4, 2});
  gfx::TGfxStrokeStyle s = Canvas->GetStrokeStyle(dashed.get());
  EXPECT_EQ(s.DashStyle, gfx::grdCustom);
  EXPECT_EQ(s.DashCap, gfx::gcsSquare);
  EXPECT_EQ(s.MiterLimit, 0.0f);
  auto solidDashes = PenOf(kRed, 2);
  solidDashes->SetDashes({4, 2});
  s = Canvas->GetStrokeStyle(solidDashes.get());
  EXPECT_EQ(s.DashStyle, gfx::grdCustom);
  EXPECT_EQ(s.DashCap, gfx::gcsFlat);
}

// Clear replaces the pixels: alpha 0 is made opaque, alpha 0x80 stays. An empty clip clips everything until the
// matching RestoreState; an unbalanced RestoreState raises nothing.
TEST_F(TD2DCanvasTest, ClearClipsAndTheStateStack) {
  Begin();
  Canvas->Clear(0x00FF0000);
  EXPECT_EQ(Pixel(5, 5), kRed);
  Begin();
  Canvas->Clear(0x80FF0000);
  EXPECT_EQ(Pixel(5, 5) >> 24, 0x80u);
  Begin();
  Canvas->SaveState();
  Canvas->IntersectClip(TRectF{10, 10, 10, 30});
  Canvas->FillRectangle(Solid(kRed).get(), 0, 0, 60, 60);
  Canvas->RestoreState();
  Canvas->RestoreState();
  Canvas->RestoreState();
  Canvas->RestoreState();
  EXPECT_NO_THROW(Canvas->RestoreState());
  Canvas->FillRectangle(Solid(kBlue).get(), 0, 0, 5, 5);
  EXPECT_EQ(Pixel(15, 15), 0u);
  EXPECT_EQ(Pixel(2, 2), kBlue);
}

// A clip path that is not a rectangle masks through a layer; the matching RestoreState pops it.
TEST_F(TD2DCanvasTest, PathClipsMaskThroughALayer) {
  Begin();
  auto path = NewPath();
  path->AddEllipse(10, 10, 40, 40);
  Canvas->SaveState();
  Canvas->IntersectClip(path.get());
  ASSERT_EQ(Canvas->States().back().PushedLayerCount, 1);
  Canvas->FillRectangle(Solid(kRed).get(), 0, 0, 60, 60);
  Canvas->RestoreState();
  Canvas->FillRectangle(Solid(kBlue).get(), 0, 0, 4, 4);
  EXPECT_EQ(Pixel(30, 30), kRed);
  EXPECT_EQ(Pixel(12, 12), 0u);
  EXPECT_EQ(Pixel(2, 2), kBlue);
}

// Every binding stamps a new version, so a picture's bitmap made for one binding is remade for the next, even in
// the same millisecond; every scene starts anti-aliased although a picture switched it off.
TEST_F(TD2DCanvasTest, BindingsHaveTheirOwnVersionAndScenesStartSmooth) {
  auto image = Construct<THtImageDX>();
  gfx::TGfxSurface pixels(2, 2);
  pixels.Fill(pixels.Bounds(), kRed);
  std::string png = pixels.EncodePNG();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  ASSERT_TRUE(image->Loaded);
  Begin();
  const Int64 first = Canvas->ContextVersion();
  Canvas->DrawImage(image.get(), TRectF{4, 4, 6, 6}, 1);
  EXPECT_FALSE(Canvas->Smoothing());
  EXPECT_EQ(image->BitmapVersion, first);
  const gfx::TGfxBitmap* made = image->D2DBitmap.get();
  Begin();
  EXPECT_NE(Canvas->ContextVersion(), first);
  EXPECT_TRUE(Canvas->Smoothing());
  EXPECT_EQ(Canvas->Context()->AntialiasMode(), gfx::gaaPerPrimitive);
  Canvas->DrawImage(image.get(), TRectF{4, 4, 6, 6}, 1);
  EXPECT_NE(image->D2DBitmap.get(), made);
  EXPECT_EQ(Pixel(5, 5), kRed);
}

// A picture drawn at its own size is copied exactly; drawn larger it is scaled first.
TEST_F(TD2DCanvasTest, PicturesAtTheirOwnSizeAreCopiedExactly) {
  gfx::TGfxSurface pixels(3, 2);
  const uint32_t values[] = {kRed, kBlue, 0x80400000, 0xFF00FF00, kWhite, 0x40000040};
  for (int i = 0; i < 6; ++i) pixels.SetPixel(i % 3, i / 3, values[i]);
  const std::string png = pixels.EncodePNG();
  auto image = Construct<THtImageDX>();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  Begin();
  Canvas->DrawImage(image.get(), TRectF{7, 9, 10, 11}, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(7 + i % 3, 9 + i / 3), values[i]) << i;
  Begin();
  Canvas->DrawImage(image.get(), TRectF{0, 0, 30, 20}, 1);
  EXPECT_EQ(image->D2DBitmap->Width(), 30);
}

TEST_F(TD2DCanvasTest, ImagesLoadStillsAndReportBadBytes) {
  auto svg = Construct<THtImageDX>();
  const std::string text = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  svg->LoadFromBytes(THtBytes(text.begin(), text.end()));
  EXPECT_EQ(svg->Kind, 6);
  EXPECT_FALSE(svg->Loaded);
  EXPECT_NE(svg->GetStream(), nullptr);
  auto bad = Construct<THtImageDX>();
  const std::string cut =
      std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 21);
  try {
    bad->LoadFromBytes(THtBytes(cut.begin(), cut.end()));
    FAIL() << "a cut picture loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message().rfind(u"Invalid image. Error -", 0), 0u);
  }
  EXPECT_FALSE(bad->Loaded);
}

// Window mode: the first scene binds and presents whole; a scroll of 10 presents offset (0, -10), the viewport less
// its bottom 10 rows as the scroll rectangle and the uncovered strip as dirty; a scroll of the viewport's height or
// more, or the first scene after a resize, presents whole.
TEST_F(TD2DCanvasTest, PresentParameters) {
  BeginWindow(40, 30);
  Canvas->Clear(kRed);
  Canvas->EndScene();
  EXPECT_EQ(Canvas->LastPresent(), nullptr);
  BeginWindow(40, 30, 10);
  Canvas->Clear(kBlue);
  Canvas->EndScene();
  const gfx::TGfxPresentParameters* p = Canvas->LastPresent();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ScrollX, 0);
  EXPECT_EQ(p->ScrollY, -10);
  ASSERT_TRUE(p->ScrollRect.has_value());
  EXPECT_EQ(p->ScrollRect->Bottom, 20);
  ASSERT_EQ(p->DirtyRects.size(), 1u);
  EXPECT_EQ(p->DirtyRects[0].Top, 20);
  EXPECT_EQ(p->DirtyRects[0].Bottom, 30);
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 5), kRed | 0xFF000000u);
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 25), kBlue);
  BeginWindow(40, 30, 30);
  Canvas->EndScene();
  EXPECT_EQ(Canvas->LastPresent(), nullptr);
  BeginWindow(50, 30, 10);
  EXPECT_TRUE(Canvas->SwapChainRecreated());
  EXPECT_EQ(Canvas->Presenter()->BackBuffer().Width(), 50);
  Canvas->EndScene();
  EXPECT_EQ(Canvas->LastPresent(), nullptr);
}

// A scroll no window can show (huge, infinite or not a number, from a view's own Single scroll position) presents the
// whole frame, in both kinds of chain.
TEST_F(TD2DCanvasTest, ScrollsBeyondAnyWindowPresentWholeFrames) {
  for (Boolean editor : {false, true}) {
    for (Single scroll : {1e30f, -1e30f, INFINITY, -INFINITY, NAN}) {
      BeginWindow(40, 30, 0, editor);
      Canvas->EndScene();
      BeginWindow(40, 30, scroll, editor);
      Canvas->Clear(kBlue);
      Canvas->EndScene();
      EXPECT_EQ(Canvas->LastPresent(), nullptr) << scroll;
      EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 5), kBlue) << scroll;
    }
  }
}

// An EndDraw that asks for a new target raises nothing; the next scene binds again and draws.
TEST_F(TD2DCanvasTest, RecreateTargetBindsAgain) {
  BeginWindow(20, 20);
  const Int64 first = Canvas->ContextVersion();
  gfx::TGfxRenderTarget::SetRecreateTargetHook(1);
  EXPECT_NO_THROW(Canvas->EndScene());
  EXPECT_EQ(Canvas->Context(), nullptr);
  BeginWindow(20, 20);
  EXPECT_NE(Canvas->ContextVersion(), first);
  Canvas->Clear(kRed);
  Canvas->EndScene();
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(3, 3), kRed);
}

// Legacy (editor) mode keeps a copy of the frame, draws it shifted under a scroll and clips drawing to the update
// rectangles (here the uncovered strip).
TEST_F(TD2DCanvasTest, LegacyModeScrollsThroughItsFrameCopy) {
  BeginWindow(20, 20, 0, true);
  Canvas->FillRectangle(Solid(kRed).get(), 0, 10, 20, 10);
  Canvas->EndScene();
  BeginWindow(20, 20, 10, true);
  Canvas->Clear(kBlue);
  Canvas->EndScene();
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 2), kRed);
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 9), kRed);
  EXPECT_EQ(Canvas->Presenter()->WindowPicture().Pixel(5, 12), kBlue);
}

// ---- Paths ----------------------------------------------------------------------------------------------------------

TEST(D2DPath, EllipseRayPointIsThePolarPoint) {
  const TPointF c{10, 20};
  for (Single a : {0.f, 30.f, 90.f, 135.f, 200.f, 300.f}) {
    const TPointF p = EllipseRayPoint(a, c, 5, 5);
    EXPECT_NEAR(p.X, 10 + 5 * std::cos(a * M_PI / 180), 1e-4) << a;
    EXPECT_NEAR(p.Y, 20 + 5 * std::sin(a * M_PI / 180), 1e-4) << a;
  }
  // On an ellipse the ray's point, not the parametric one: at 45 degrees x and y offsets are equal.
  const TPointF e = EllipseRayPoint(45, TPointF{0, 0}, 50, 25);
  EXPECT_NEAR(e.X, e.Y, 1e-4);
}

TEST(D2DPath, ArcsRectanglesAndRoundRects) {
  THtPathDX arc(false);
  arc.AddArc(0, 0, 100, 50, 0, 90, 1);
  arc.EndPath();
  const auto& f = arc.Geometry().Figures();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NEAR(f[0].Start.X, 100, 1e-3);
  EXPECT_NEAR(f[0].Start.Y, 25, 1e-3);
  EXPECT_NEAR(f[0].Segments.back().P.X, 50, 1e-3);
  EXPECT_NEAR(f[0].Segments.back().P.Y, 50, 1e-3);
  THtPathDX large(false);
  large.AddArc(0, 0, 100, 50, 0, 200, 1);
  TRectF b;
  large.GetBounds(b, nullptr);
  EXPECT_NEAR(b.Left, 0, 0.01);  // through the left end
  THtPathDX line(false);
  line.AddArc(5, 6, 0, 10, 0, 90, 1);
  line.EndPath();
  EXPECT_NEAR(line.Geometry().Figures()[0].Start.X, 5, 1e-6);
  THtPathDX fresh(false);
  fresh.GetBounds(b, nullptr);
  EXPECT_EQ(b.Right, 0);
  // A rectangle on an empty path fills by winding, though the stored flag stays.
  THtPathDX rect(false);
  rect.AddRectangle(0, 0, 10, 10);
  EXPECT_EQ(rect.Geometry().FillMode, gfx::ggfWinding);
  EXPECT_FALSE(rect.GetFillModeWinding());
  // A rounded rectangle joins what the path holds instead of replacing it.
  THtPathDX both(false);
  both.MoveTo(0, 0);
  both.LineTo(50, 0);
  both.LineTo(50, 50);
  both.AddRoundRect(100, 100, 20, 20, 5, 5);
  both.EndPath();
  EXPECT_EQ(both.Geometry().Figures().size(), 2u);
  both.GetBounds(b, nullptr);
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Right, 120);
}

// Transform moves what is drawn, as the other back-ends' paths do; clones share the closed geometry and a later
// addition gives the clone its own.
TEST(D2DPath, TransformAndClone) {
  THtPathDX p(false);
  p.AddRectangle(0, 0, 10, 10);
  THtMatrixData m;
  m.Translate(5, 7);
  m.UpdateFlags();
  p.Transform(m);
  TRectF b;
  p.GetBounds(b, nullptr);
  EXPECT_EQ(b.Left, 5);
  EXPECT_EQ(b.Top, 7);
  auto c = p.Clone();
  auto& clone = *As<THtPathDX>(c.get());
  EXPECT_EQ(&clone.Geometry(), &p.Geometry());
  clone.AddRectangle(100, 100, 1, 1);
  EXPECT_NE(&clone.Geometry(), &p.Geometry());
  EXPECT_EQ(p.Geometry().Figures().size(), 1u);
  EXPECT_TRUE(THtCanvasDX::ClassRef()->PointInPath(8, 9, p));
  EXPECT_FALSE(THtCanvasDX::ClassRef()->PointInPath(20, 9, p));
  EXPECT_TRUE(THtCanvasDX::ClassRef()->PointOnPath(5, 9, p, 2));
}

TEST(D2DHelper, BuildersAndTheSingleton) {
  THtD2DHelper& h = GetD2DHelper();
  EXPECT_EQ(&h, &GetD2DHelper());
  EXPECT_EQ(&h.ImagingFactory(), &h.ImagingFactory());
  const gfx::TGfxMatrix r = MakeRotationMatrix(90, {10, 10});
  const gfx::TGfxPointF p = r.Apply({20, 10});
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 20, 1e-4);  // clockwise on screen
  const gfx::TGfxMatrix t = MultiplyMatrix(MakeTranslationMatrix(1, 2), gfx::TGfxMatrix::Scaling(2, 3));
  EXPECT_EQ(t.Dx, 2);
  EXPECT_EQ(t.Dy, 6);
  EXPECT_EQ(MakeFontFeature(u"liga", 1).NameTag, 0x6167696Cu);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

class TD2DShadowTest : public TD2DCanvasTest {
 protected:
  THtShadowProps Props(TRectF R, Single Blur, Single HOffset, Single VOffset, Single Radius = 0) {
    THtShadowProps p;
    MakeShadowProps(p, R, Radius, true, HOffset, VOffset, Blur, 0xFF000000, 255, false);
    p.HasBackground = true;
    return p;
  }
};

// Inset shadows and shadows with unequal corner radii draw nothing here; a shadow outside the clip draws nothing
// and builds no cache.
TEST_F(TD2DShadowTest, ShadowsThatDrawNothing) {
  Begin(200, 200);
  THtShadowProps inset = Props({20, 20, 60, 60}, 4, 2, 2);
  inset.Inset = true;
  Canvas->DrawShadow(nullptr, inset);
  THtShadowProps unequal = Props({20, 20, 60, 60}, 4, 2, 2);
  unequal.OneBorderRadius = false;
  Canvas->DrawShadow(nullptr, unequal);
  EXPECT_EQ(Painted(), 0);
  Begin(200, 200);
  Canvas->DrawShadow(nullptr, Props({500, 500, 600, 600}, 4, 2, 2));
  EXPECT_EQ(Canvas->BlurCache(), nullptr);
  EXPECT_EQ(Painted(), 0);
}

// 99 x 100 takes the small form, 100 x 100 the large one; with blur 4, offset 2 and no radius the corner tile is
// 18 x 17; two large shadows of other sizes with the same radius, blur and colour build the pieces once.
TEST_F(TD2DShadowTest, SmallAndLargeFormsAndTheCache) {
  Begin(400, 400);
  Canvas->DrawShadow(nullptr, Props({20, 20, 119, 120}, 4, 2, 2));
  ASSERT_NE(Canvas->BlurCache(), nullptr);
  EXPECT_TRUE(Canvas->BlurCache()->Small);
  Canvas->DrawShadow(nullptr, Props({20, 20, 120, 120}, 4, 2, 2));
  EXPECT_FALSE(Canvas->BlurCache()->Small);
  ASSERT_NE(Canvas->BlurCache()->BA, nullptr);
  EXPECT_EQ(Canvas->BlurCache()->BA->Width(), 18);
  EXPECT_EQ(Canvas->BlurCache()->BA->Height(), 17);
  const Integer builds = Canvas->BlurCacheBuilds();
  Canvas->DrawShadow(nullptr, Props({150, 150, 350, 300}, 4, 2, 2));
  EXPECT_EQ(Canvas->BlurCacheBuilds(), builds);
  // The small form keys on its offsets and reuses its bitmap without any large pieces.
  Begin(400, 400);
  const Integer before = Canvas->BlurCacheBuilds();
  Canvas->DrawShadow(nullptr, Props({20, 20, 60, 60}, 3, 2, 2));
  Canvas->DrawShadow(nullptr, Props({20, 20, 60, 60}, 3, 2, 2));
  EXPECT_EQ(Canvas->BlurCacheBuilds(), before + 1);
  Canvas->DrawShadow(nullptr, Props({20, 20, 60, 60}, 3, 5, 2));
  EXPECT_EQ(Canvas->BlurCacheBuilds(), before + 2);
}

// What a shadow looks like: dark under the offset box, fading out past its edge, in both forms. The small form
// leaves the part under the box clear; the middle of a large shadow offset further than its corner tile reaches is
// filled.
TEST_F(TD2DShadowTest, ShadowPixels) {
  for (Single size : {60.f, 150.f}) {
    Begin(300, 300);
    Canvas->DrawShadow(nullptr, Props({40, 40, 40 + size, 40 + size}, 4, 0, 15));
    const Integer mid = Integer(40 + size / 2);
    EXPECT_GT(Pixel(mid, Integer(40 + size + 4)) >> 24, 200u) << size;
    EXPECT_EQ(Pixel(mid, Integer(40 + size + 40)), 0u) << size;
    const uint32_t edge = Pixel(Integer(40 + size + 1), mid) >> 24;
    EXPECT_GT(edge, 0u) << size;
    EXPECT_LT(edge, 255u) << size;
    EXPECT_EQ(Pixel(mid, mid) >> 24, size < 100 ? 0u : 255u) << size;
  }
}

// BlurRect blurs what lies under it and nothing else; a radius of 0 draws nothing; in DC mode with a clip rectangle
// off the origin the bind translation applies.
TEST_F(TD2DShadowTest, BlurRect) {
  Begin();
  Canvas->FillRectangle(Solid(kWhite).get(), 0, 0, 30, 60);
  Canvas->FillRectangle(Solid(0xFF000000).get(), 30, 0, 30, 60);
  Canvas->BlurRect(TRectF{0, 0, 60, 30}, nullptr, 0);
  Canvas->BlurRect(TRectF{20, 0, 40, 30}, nullptr, 3);
  const uint32_t blurred = Pixel(30, 10), kept = Pixel(30, 40);
  EXPECT_NE(blurred & 0xFF, 0u);
  EXPECT_NE(blurred & 0xFF, 0xFFu);
  EXPECT_EQ(kept, 0xFF000000u);
  EXPECT_EQ(Pixel(10, 10), kWhite);
  EXPECT_EQ(Pixel(50, 10), 0xFF000000u);
  // A scene whose clip rectangle starts at (20, 0): user x = 20 is target column 0.
  Buffer = Construct<THtBitmapGP>(W, H, true);
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 40, 60}, Buffer.get());
  scene.ClipRect = TRect{20, 0, 60, 60};
  Canvas->BeginScene(scene);
  Canvas->FillRectangle(Solid(kWhite).get(), 20, 0, 10, 60);
  Canvas->FillRectangle(Solid(0xFF000000).get(), 30, 0, 30, 60);
  Canvas->BlurRect(TRectF{20, 0, 40, 30}, nullptr, 3);
  const uint32_t moved = Pixel(10, 10);
  EXPECT_NE(moved & 0xFF, 0u);
  EXPECT_NE(moved & 0xFF, 0xFFu);
}

// A region far larger than the target (a huge element's blur filter) blurs the part the target shows, as the same
// region inside the target does: edges do not fade and nothing beyond the target is worked on.
TEST_F(TD2DShadowTest, BlurRectBeyondTheTargetBlursWhatIsShown) {
  for (const TRectF& region : {TRectF{0, 0, 60, 60}, TRectF{-100000, -100000, 100000, 100000}}) {
    Begin();
    Canvas->FillRectangle(Solid(kWhite).get(), 0, 0, 30, 60);
    Canvas->FillRectangle(Solid(0xFF000000).get(), 30, 0, 30, 60);
    Canvas->BlurRect(region, nullptr, 3);
    const uint32_t blurred = Pixel(30, 10);
    EXPECT_NE(blurred & 0xFF, 0u) << region.Left;
    EXPECT_NE(blurred & 0xFF, 0xFFu) << region.Left;
    EXPECT_EQ(Pixel(0, 0), kWhite) << region.Left;
    EXPECT_EQ(Pixel(59, 59), 0xFF000000u) << region.Left;
  }
}

TEST(D2DShadow, ClearRoundRectInteriorZeroesTheRoundedBox) {
  gfx::TGfxSurface s(20, 20);
  s.Fill(s.Bounds(), 0xFFFFFFFF);
  ClearRoundRectInterior(s, TRectF{2, 2, 18, 18}, 4);
  EXPECT_EQ(s.Pixel(10, 10), 0u);
  EXPECT_EQ(s.Pixel(10, 2), 0u);
  EXPECT_EQ(s.Pixel(2, 2), 0xFFFFFFFFu);  // the corner stays
  EXPECT_EQ(s.Pixel(1, 10), 0xFFFFFFFFu);
  EXPECT_EQ(s.Pixel(18, 10), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

std::unique_ptr<THtImageDX> PictureOf(const gfx::TGfxSurface& Pixels) {
  const std::string png = Pixels.EncodePNG();
  auto image = Construct<THtImageDX>();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  return image;
}

// Tiling keeps the picture's own pixel size; an image brush scales the picture to the fill's width; an image clip
// masks by the picture's alpha, tiled from the user-space origin.
TEST_F(TD2DCanvasTest, TilesImageBrushesAndImageClips) {
  gfx::TGfxSurface two(2, 1);
  two.SetPixel(0, 0, kRed);
  two.SetPixel(1, 0, kBlue);
  auto image = PictureOf(two);
  Begin();
  Canvas->FillTiledImage(image.get(), 2, 1, TRectF{0, 0, 10, 2}, TPointF{0, 0}, true, true, 1);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(Pixel(1, 0), kBlue);
  EXPECT_EQ(Pixel(4, 1), kRed);
  EXPECT_EQ(Pixel(9, 1), kBlue);
  EXPECT_EQ(Pixel(10, 1), 0u);
  Begin();
  THtBrush brush(kRed);
  brush.Kind = hbImage;
  brush.Image = image.get();
  brush.FillRect = TRectF{0, 10, 20, 30};  // 20 wide: each pixel of the picture 10 wide
  Canvas->FillRectangle(&brush, 0, 10, 20, 10);
  // Sampled linearly: near each texel's centre its colour dominates.
  EXPECT_GT(gfx::ColorRed(Pixel(5, 15)), 230);
  EXPECT_GT(gfx::ColorBlue(Pixel(15, 15)), 230);
  Begin();
  gfx::TGfxSurface alpha(2, 1);
  alpha.SetPixel(0, 0, 0xFF000000);
  auto mask = PictureOf(alpha);
  Canvas->SaveState();
  Canvas->IntersectClip(static_cast<THtImage*>(mask.get()));
  Canvas->FillRectangle(Solid(kBlue).get(), 0, 0, 8, 1);
  Canvas->RestoreState();
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(1, 0), 0u);
  EXPECT_EQ(Pixel(6, 0), kBlue);
  EXPECT_EQ(Pixel(7, 0), 0u);
}

// The check box grows by 2, takes the DPI's size and sits one pixel higher; the radio button keeps its rectangle.
TEST_F(TD2DCanvasTest, CheckBoxesAndRadioButtons) {
  Begin();
  Canvas->DrawCheck(TRect{10, 10, 22, 22}, 96, true, false, false, false);
  Canvas->DrawRadio(TRect{30, 10, 42, 22}, 144, true, false, false, false);
  EXPECT_NE(Pixel(11, 11), 0u);
  EXPECT_NE(Pixel(22, 20), 0u);  // the grown part
  EXPECT_EQ(Pixel(24, 15), 0u);
  EXPECT_EQ(Pixel(15, 23), 0u);
  EXPECT_NE(Pixel(36, 16), 0u);
  EXPECT_EQ(Pixel(43, 16), 0u);
  EXPECT_EQ(Pixel(36, 23), 0u);
}

}  // namespace
}  // namespace ht

// Shadows, drawn controls, rounded outlines and image fills drawn the portable way, seen through the test canvas's
// log (the base bodies kept).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_background.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The scene rectangle spans 200000 units each way so that view culling, which tiled fills depend
// on, does not swallow a drawing by accident. The log is cleared after this setup, so its first
// line comes from the test's first draw. The cast holds because the canvas is created through the
// test canvas's own ClassRef, and ownership goes through a raw pointer only to change the smart
// pointer's type.
std::unique_ptr<THtTestCanvas> BaseCanvas() {
  std::unique_ptr<THtCanvas> c = THtTestCanvas::ClassRef()->CreateCanvas();
  auto* t = static_cast<THtTestCanvas*>(c.release());
  t->BaseBodies = true;
  t->Scene.Init(TRect{-100000, -100000, 100000, 100000}, nullptr);
  t->Log().Clear();
  return std::unique_ptr<THtTestCanvas>(t);
}

std::vector<std::string> Lines(const THtTestCanvas& c) {
  std::vector<std::string> L;
  for (const String& s : c.Log().Lines()) L.push_back(Utf16ToUtf8(s));
  return L;
}

// Searching backwards from position 0 can match only at the start of a line, so each comparison
// adds 0 or 1. A prefix also matches longer lines: a pen prefix counts every line drawn with that
// pen, whatever its coordinates.
size_t CountStarting(const std::vector<std::string>& L, const std::string& Prefix) {
  size_t n = 0;
  for (const auto& s : L) n += s.rfind(Prefix, 0) == 0;
  return n;
}

// The box sits at 10,10 rather than at the origin, so a mix-up between scene and bitmap
// coordinates shows in the logged numbers. HasBackground stays at its default unless a test sets
// it on the result.
THtShadowProps Shadow(Single W, Single H, Single Blur, Single HOff = 0, Single VOff = 0) {
  THtShadowProps P;
  MakeShadowProps(P, RectFromSize(10, 10, W, H), 0, false, HOff, VOff, Blur, 0xFF000000, 255, false);
  return P;
}

TEST(Shadows, PropsAndRectHelpers) {
  THtShadowProps P;
  P.BackgroundColor = 0xFF123456;
  P.HasBackground = true;
  // The two background fields are set before this call because MakeShadowProps must leave them
  // alone while it fills in the rest. The rectangle is given as position and size, so right is 1 +
  // 3 = 4 and bottom is 2 + 4 = 6.
  MakeShadowProps(P, RectFromSize(1, 2, 3, 4), 5, true, 6, 7, 8, 0x80FF0000, 200, true);
  EXPECT_EQ(P.R.Right, 4);
  EXPECT_EQ(P.R.Bottom, 6);
  EXPECT_EQ(P.MaxBorderRadius, 5);
  EXPECT_EQ(P.Opacity, 200);
  EXPECT_TRUE(P.Inset);
  EXPECT_EQ(P.BackgroundColor, 0xFF123456u);  // kept
  EXPECT_TRUE(P.HasBackground);
}

TEST(Shadows, SmallBoxesRenderWholeThroughABitmap) {
  auto c = BaseCanvas();
  c->DrawShadow(nullptr, Shadow(199, 200, 2, 3, 4));  // 39800 square pixels: the small path
  // The margin is three times the blur, 6 on each side, so the bitmap is 199 + 12 by 200 + 12. The
  // first matrix moves the box from 10 to 6. After the blur the unshifted box is erased at 10 - 7
  // = 3 and 10 - 8 = 2, which is the margin less the offsets 3 and 4. RestoreState must come
  // between, or the two translations would add up. The result lands at 10 + 3 - 6 = 7 and 10 + 4 -
  // 6 = 8.
  EXPECT_EQ(Lines(*c), (std::vector<std::string>{
                           "CreateBitmap 211 212 1",
                           "BeginScene scene(0,0,211,212,Bitmap=bitmap(211,212))",
                           "SaveState",
                           "MatrixTransform matrix(1,0,0,1,-4,-4) 1",
                           "SetSmoothingMode 0",
                           "FillRectangle brush(#fe000000) 10 10 199 200",
                           "RestoreState",
                           "BlurRect 0,0,211,212 nil 1",
                           "MatrixTransform matrix(1,0,0,1,-7,-8) 1",
                           "SetCompositingMode 0",
                           "FillRectangle brush(#00ffffff) 10 10 199 200",
                           "EndScene",
                           "DrawBitmap bitmap(211,212) 7,8,218,220 0,0,211,212 1",
                       }));
}

TEST(Shadows, ZeroBlurDrawsTheShapeUnblurred) {
  auto c = BaseCanvas();
  THtShadowProps P = Shadow(20, 10, 0);
  P.HasBackground = true;
  P.BackgroundColor = 0xFFFFFFFF;  // an opaque box: nothing to erase
  c->DrawShadow(nullptr, P);
  const auto L = Lines(*c);
  // With blur 0 the margin is 0 too, so the bitmap is exactly as large as the box.
  EXPECT_EQ(L.front(), "CreateBitmap 20 10 1");
  EXPECT_EQ(CountStarting(L, "BlurRect 0,0,20,10 nil 0"), 1u);
  EXPECT_EQ(CountStarting(L, "SetCompositingMode"), 0u);
}

TEST(Shadows, LargeBoxesUseNineSlicesOfOneCachedBitmap) {
  auto c = BaseCanvas();
  c->DrawShadow(nullptr, Shadow(200, 200, 2));  // 40000: the large path
  auto L = Lines(*c);
  EXPECT_EQ(L.front(), "CreateBitmap 29 29 1");  // 4*6 + 0 + 0 + 5
  // Nine slices give eight draws: four corners and four edges, with no draw for the middle. The
  // steps below build on each other, since each one finds the bitmap left by the call before it on
  // the same canvas.
  EXPECT_EQ(CountStarting(L, "DrawBitmap"), 8u);
  EXPECT_EQ(CountStarting(L, "DrawBitmap bitmap(29,29) 4,4,14,14 0,0,10,10 1"), 1u);  // top-left corner
  // Same colour, radius, offsets, blur and background: the bitmap is reused for another box.
  c->Log().Clear();
  THtShadowProps Other = Shadow(300, 400, 2);
  c->DrawShadow(nullptr, Other);
  L = Lines(*c);
  EXPECT_EQ(CountStarting(L, "BeginScene"), 0u);
  EXPECT_EQ(CountStarting(L, "DrawBitmap"), 8u);
  // Only HasBackground differs: the bitmap is drawn again (it holds the erased box or not).
  c->Log().Clear();
  Other.HasBackground = true;
  c->DrawShadow(nullptr, Other);
  L = Lines(*c);
  EXPECT_EQ(CountStarting(L, "BeginScene"), 1u);
  EXPECT_EQ(CountStarting(L, "SetCompositingMode"), 0u);  // nothing erased with a background
  // A larger blur resizes the cached bitmap.
  c->Log().Clear();
  c->DrawShadow(nullptr, Shadow(200, 200, 3));
  // 4 * 9 + 5 = 41, where 9 is three times the new blur. SetSize in place of CreateBitmap shows
  // that the existing bitmap object is kept.
  EXPECT_EQ(Lines(*c).front(), "SetSize 41 41");
}

TEST(Shadows, APathGivenForALargeBoxDrawsTheRectangle) {
  auto c = BaseCanvas();
  THtCustomPath Path;
  Path.AddEllipse(0, 0, 300, 300);
  c->DrawShadow(&Path, Shadow(300, 300, 1));
  const auto L = Lines(*c);
  EXPECT_EQ(CountStarting(L, "FillPath"), 0u);
  // The cached bitmap is 4 * 3 + 5 = 17 wide, and a margin of 3 on both sides leaves 11 for the
  // filled square. It does not depend on the size of the box, so an outline made for that box
  // cannot be used in it.
  EXPECT_EQ(CountStarting(L, "FillRectangle brush(#fe000000) 3 3 11 11"), 1u);
}

// Without a limit the first case would need 100 + 2 * 300000 = 600100 pixels each way. The last
// has an area of only about 10000, under the 40000 that selects the large path, yet it is a
// billion wide, so area alone cannot bound the bitmap.
TEST(Shadows, HugeBlurStaysInBoundedMemory) {
  struct Case {
    Single W, H, Blur, HOff;
  } const Cases[] = {
      {100, 100, 100000, 0},      // small box, blur far beyond any screen
      {1000, 1000, 100000, 0},    // large box
      {1000, 1000, 5, 100000},    // an offset far beyond the limit: not drawn
      {1e9f, 0.00001f, 50, 0},    // a long thin box
  };
  for (const Case& K : Cases) {
    auto c = BaseCanvas();
    c->DrawShadow(nullptr, Shadow(K.W, K.H, K.Blur, K.HOff));
    for (const auto& Line : Lines(*c)) {
      // Both ways of giving a bitmap its size are checked. A case that creates no bitmap passes,
      // as nothing was allocated.
      if (Line.rfind("CreateBitmap", 0) != 0 && Line.rfind("SetSize", 0) != 0) continue;
      long long W = 0, H = 0;
      ASSERT_EQ(std::sscanf(Line.c_str() + Line.find(' ') + 1, "%lld %lld", &W, &H), 2) << Line;
      // The limit counts pixels, not bytes, and the product is taken in 64 bits so that a large
      // result cannot wrap and pass.
      EXPECT_LE(W * H, 16LL * 1024 * 1024) << Line;
    }
  }
}

TEST(Shadows, EdgeSlicesWithoutSizeAreSkipped) {
  auto c = BaseCanvas();
  // An offset larger than the corner leaves the top edge no height: that slice is not drawn.
  c->DrawShadow(nullptr, Shadow(300, 300, 1, 0, 40));
  for (const auto& L : Lines(*c)) {
    if (L.rfind("DrawBitmap", 0) != 0) continue;
    long long l, t, r, b, sl, st, sr, sb;
    // The bitmap's own size is read with %*d, which stores nothing and is not counted, so a full
    // match returns 8 rather than 10. Target and source rectangles must both have a positive width
    // and height.
    ASSERT_EQ(std::sscanf(L.c_str(), "DrawBitmap bitmap(%*d,%*d) %lld,%lld,%lld,%lld %lld,%lld,%lld,%lld", &l, &t, &r,
                          &b, &sl, &st, &sr, &sb),
              8)
        << L;
    EXPECT_GT(r, l) << L;
    EXPECT_GT(b, t) << L;
    EXPECT_GT(sr, sl) << L;
    EXPECT_GT(sb, st) << L;
  }
}

TEST(TextShadows, ShadowTextThenText) {
  auto c = BaseCanvas();
  THtTextStyle S;
  S.Color = 0xFF000000;
  // The shadow goes first so that the text covers it. Its rectangle is moved by 2,3 and only its
  // colour is replaced; the second line shows the caller's style unchanged. The 4 leaves no trace
  // in the log.
  c->DrawTextShadow(u"ab", TRectF{0, 0, 20, 10}, S, nullptr, 2, 3, 4, 0x80FF0000);
  EXPECT_EQ(Lines(*c), (std::vector<std::string>{
                           "DrawString \"ab\" 2,3,22,13 nil style(Color=#80ff0000) 1 2",
                           "DrawString \"ab\" 0,0,20,10 nil style(Color=#ff000000) 1 2",
                       }));
}

TEST(DrawnControls, CheckRadioButton) {
  auto c = BaseCanvas();
  c->DrawCheck(TRect{0, 0, 16, 16}, 96, true, false, true, false);
  c->DrawRadio(TRect{0, 0, 16, 16}, 96, true, false, false, true);
  c->DrawButton(TRect{0, 0, 80, 20}, 96, false, true, false, false);
  const auto L = Lines(*c);
  // The three controls share one log, so the indexes below depend on the order of the calls: three
  // lines for the check, two for the radio, then the button. The assertion stops the test before
  // an index could run past the end.
  ASSERT_GE(L.size(), 6u);
  EXPECT_EQ(L[0], "DrawRectangle pen(#ff000050,1) 1 1 14 14");
  EXPECT_EQ(L[1], "DrawLine pen(#ff000050,2) 4 8 6 11");
  EXPECT_EQ(L[2], "DrawLine pen(#ff000050,2) 6 11 11 3");
  EXPECT_EQ(L[3], "DrawEllipse pen(#ffaaaaaa,1) 0 0 13 13");
  EXPECT_EQ(L[4], "FillEllipse brush(#ff000000) 3 3 7 7");
  // Two stops at .5 make the gradient jump from one colour to the other halfway instead of
  // blending. Only the start of the line is compared, as the path follows it.
  EXPECT_EQ(L[5].rfind("FillPath brush(#00000000,Kind=hbGradient,Angle=1,GradientRect=0,0,80,20,FillRect=0,0,80,20,"
                       "GradientColors=[#ffe3f9ff;#ffe3f9ff;#ffa5d0e5;#ffa5d0e5],GradientPositions=[0;.5;.5;1])",
                       0),
            0u)
      << L[5];
  EXPECT_EQ(CountStarting(L, "DrawPath pen(#ff505090,1)"), 4u);  // the button's outline: four arcs
  EXPECT_EQ(CountStarting(L, "DrawLine pen(#ff505090,1)"), 4u);  // and four lines
}

// The line begins one unit below the given y and goes 3 across per step, up 2 and down 2 in turn.
// With x2 = 8, the third step is an upward one and is cut to 2; with x2 = 10, the fourth would go
// down and is dropped, so the wave ends at 9. The second y, 99, has no effect.
TEST(DrawnControls, WavyLines) {
  struct Case {
    Single x2;
    const char* Path;
  } const Cases[] = {
      {10, "DrawPath nil path(\"M0 6l3 -2 3 2 3 -2 \")"},  // a step down that would pass x2 is left out
      {8, "DrawPath nil path(\"M0 6l3 -2 3 2 2 -2 \")"},
      {0, "DrawPath nil path(\"M0 6\")"},
  };
  for (const Case& K : Cases) {
    auto c = BaseCanvas();
    c->DrawWavyLine(0, 5, K.x2, 99, nullptr);
    EXPECT_EQ(Lines(*c), std::vector<std::string>{K.Path}) << K.x2;
  }
  // Far from 0 a Single no longer moves by 3: the line still ends, and its length is bounded.
  auto c = BaseCanvas();
  c->Log().Enabled = false;
  // Near 1e9 neighbouring Single values lie 64 apart, so adding 3 gives the same number and a loop
  // that waits for x to reach x2 would not end. Returning at all is the check here; the log is off
  // so that the very long path is not written out as text.
  c->DrawWavyLine(1e9f, 0, 3e9f, 0, nullptr);
  c->Log().Enabled = true;
}

TEST(RoundRects, ArcsAndLinesOrAnEllipse) {
  auto c = BaseCanvas();
  THtPen Pen(0xFF000000, 2);
  c->RoundRect(&Pen, TRectF{0, 0, 100, 50}, 10, 10);
  auto L = Lines(*c);
  ASSERT_EQ(L.size(), 8u);
  // The outline is inset by half the pen width, to 1..99 by 1..49. The top line therefore runs
  // from 1 + 10 to 99 - 10, and the right one at x = 99 from 11 to 39. Arcs and lines alternate,
  // which puts the lines at odd indexes.
  EXPECT_EQ(L[1], "DrawLine pen(#ff000000,2) 11 1 89 1");
  EXPECT_EQ(L[3], "DrawLine pen(#ff000000,2) 99 11 99 39");
  c->Log().Clear();
  // 2 * 60 = 120 exceeds the inner width of 98, and that one axis is enough to choose the ellipse,
  // although 2 * 10 is well below the inner height of 48. The ellipse is given the full rectangle,
  // not the inset one.
  c->RoundRect(&Pen, TRectF{0, 0, 100, 50}, 60, 10);  // 2 * RadiusX covers the inner width
  EXPECT_EQ(Lines(*c), std::vector<std::string>{"DrawEllipse pen(#ff000000,2) 0 0 100 50"});
}

// Keep owns the image and must outlive the returned pointer. Adding further images is harmless to
// it, because a growing vector moves the smart pointers and not the images.
THtImage* TestImage(std::vector<std::unique_ptr<THtImage>>& Keep, Integer W, Integer H) {
  Keep.push_back(THtTestImage::ClassRef()->CreateImage());
  Keep.back()->Width = W;
  Keep.back()->Height = H;
  Keep.back()->Loaded = true;
  return Keep.back().get();
}

TEST(ImageFills, SizeModesPositionsAndRepeats) {
  std::vector<std::unique_ptr<THtImage>> Keep;
  THtImage* I = TestImage(Keep, 100, 50);
  TElementBackground B;
  B.Size = bsContain;
  B.Repeat = brNoRepeat;
  auto c = BaseCanvas();
  // Contain takes the smaller of the scales 300 / 100 = 3 and 300 / 50 = 6, which gives 300 by
  // 150. Cover, further down, takes the larger and gives 600 by 300.
  c->FillImage(TRectF{0, 0, 300, 300}, I, 0, 0, &B, 1, 0);
  B.PositionX.SetPixels(10);  // moves a picture that does not tile
  c->FillImage(TRectF{0, 0, 300, 300}, I, 0, 0, &B, 1, 0);
  B.Size = bsCover;
  B.PositionX.SetAuto(true);
  // The centre flag stays set in B for the later calls. It changes nothing for cover, whose height
  // fits exactly, but at natural size it puts the row at (300 - 50) / 2 = 125.
  B.PositionY.Flags.Include(mfNotAuto);
  B.PositionY.Flags.Include(mfCenter);
  c->FillImage(TRectF{0, 0, 300, 300}, I, 0, 0, &B, 1, 0);
  B.Size = bsAuto;
  B.Repeat = brRepeatX;
  // Tiles start at 0, 100 and 200; the last is drawn whole up to 300 although the area ends at
  // 250.
  c->FillImage(TRectF{0, 0, 250, 300}, I, 0, 0, &B, .5f, 0);
  c->FillImage(TRectF{0, 0, 100, 50}, nullptr, 0, 0, &B, 1, 0);  // no image, nothing drawn
  EXPECT_EQ(Lines(*c), (std::vector<std::string>{
                           "DrawImage image(100,50,Loaded=1) 0,0,300,150 1",
                           "DrawImage image(100,50,Loaded=1) 10,0,310,150 1",
                           "DrawImage image(100,50,Loaded=1) 0,0,600,300 1",
                           "DrawImage image(100,50,Loaded=1) 0,125,100,175 .5",
                           "DrawImage image(100,50,Loaded=1) 100,125,200,175 .5",
                           "DrawImage image(100,50,Loaded=1) 200,125,300,175 .5",
                       }));
}

TEST(ImageFills, TilesStartAtTheOriginsPhase) {
  std::vector<std::unique_ptr<THtImage>> Keep;
  THtImage* I = TestImage(Keep, 20, 20);
  auto c = BaseCanvas();
  c->FillTiledImage(I, 20, 20, TRectF{0, 0, 30, 10}, TPointF{-5, 0}, true, false, 1);
  EXPECT_EQ(Lines(*c), (std::vector<std::string>{
                           "DrawImage image(20,20,Loaded=1) -15,0,5,20 1",
                           "DrawImage image(20,20,Loaded=1) 5,0,25,20 1",
                       }));
  c->Log().Clear();
  c->FillTiledImage(I, 0, 20, TRectF{0, 0, 30, 10}, TPointF{}, true, true, 1);  // no tile size: nothing
  EXPECT_TRUE(Lines(*c).empty());
  // A tiny tile over a huge area draws only what is in view, and a view full of millions of tiles nothing.
  c->Scene.Init(TRect{0, 0, 10, 10}, nullptr);
  c->FillTiledImage(I, 1, 1, TRectF{-1e6f, -1e6f, 1e6f, 1e6f}, TPointF{}, true, true, 1);
  // The view of 10 by 10 holds 100 tiles of size 1, while the whole area would take 4e12. The tile
  // size comes from the arguments, not from the picture's 20 by 20.
  EXPECT_EQ(Lines(*c).size(), 100u);
  c->Log().Clear();
  c->Scene.Init(TRect{0, 0, 100000, 100000}, nullptr);
  c->FillTiledImage(I, 1, 1, TRectF{-1e6f, -1e6f, 1e6f, 1e6f}, TPointF{}, true, true, 1);
  // Here 1e10 tiles would be in view. The fill is dropped as a whole rather than cut off after
  // some number of tiles.
  EXPECT_TRUE(Lines(*c).empty());
}

}  // namespace
}  // namespace ht

// Pictures drawn by the GDI+ canvas compared with reference pictures (tests/data/backends/*.png) within a small
// tolerance: shapes, gradients, clips, text and blur. Text uses the project's font configuration only (Liberation
// and DejaVu). HT_UPDATE_GOLDENS=1 writes the pictures anew instead of comparing; a mismatch writes what was drawn
// next to the test program ("<name>.actual.png") for a look.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "gp_canvas_fixture.h"
#include "platform/gfx/pictures.h"

namespace ht {
namespace {

using testing_gp::TGPCanvasTest;

// Each test hands its drawing to Golden as a lambda and draws only through Canvas, with the scene
// already open.
class TGPCanvasGoldenTest : public TGPCanvasTest {
 protected:
  static constexpr Integer GW = 240, GH = 160;

  // Draws on a white back buffer of GW x GH and compares the buffer with the golden picture of that name. At most
  // MaxShare of the pixels may differ, each by more than 24 in some premultiplied channel.
  void Golden(const std::string& Name, double MaxShare, const std::function<void()>& Draw) {
    // Replaces the fixture's buffer with one of GW x GH. Pixel and Buffer refer to this one from
    // here on.
    Begin(GW, GH);
    Buffer->FillRect(TRect{0, 0, GW, GH}, 0xFFFFFFFF);
    Draw();
    // If Draw throws, this is skipped and TearDown ends the scene instead.
    Canvas->EndScene();
    const std::string file = std::string(TAMBERLOOK_GOLDENS_DIR) + "/" + Name + ".png";
    // Only the presence of the variable counts: a value of 0 also rewrites the picture, and the
    // test then passes without comparing anything.
    if (std::getenv("HT_UPDATE_GOLDENS")) {
      Buffer->Surface().SavePNG(file);
      return;
    }
    std::ifstream f(file, std::ios::binary);
    ASSERT_TRUE(f) << "missing golden " << file << " (HT_UPDATE_GOLDENS=1 makes it)";
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const gfx::TGfxPicture golden = gfx::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A reference into golden, which has to stay alive until the loop is done. A picture without
    // frames makes at(0) throw.
    const gfx::TGfxSurface& want = golden.Frames.at(0).Pixels;
    // The sizes must match before the loop, which reads both pictures over GW x GH.
    ASSERT_EQ(want.Width(), GW);
    ASSERT_EQ(want.Height(), GH);
    Integer differing = 0;
    for (Integer y = 0; y < GH; ++y)
      for (Integer x = 0; x < GW; ++x) {
        const uint32_t a = want.Pixel(x, y), b = Pixel(x, y);
        int worst = 0;
        // The largest difference of the four channels decides, not their sum: a pixel off by 24 in
        // every channel still counts as equal, one off by 25 in a single channel does not.
        for (int shift = 0; shift < 32; shift += 8)
          worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        differing += worst > 24;
      }
    // Of 38400 pixels, a MaxShare of 0.002 lets 76 differ and fails at 77; 0.01 lets 384 differ.
    const double share = double(differing) / (GW * GH);
    // The name has no directory, so the picture lands in the working directory of the test run.
    if (share > MaxShare) Buffer->Surface().SavePNG(Name + ".actual.png");
    EXPECT_LE(share, MaxShare) << Name << ": " << differing << " pixels differ";
  }

  // Gives a plain pointer from the canvas's font collection, which callers don't delete, unlike
  // the brushes and pens that the fixture's helpers return as owners.
  THtFont* Font(StringView Family, Single Height, THtFontStyles Style = {}) {
    return Canvas->FontCollection()->GetFont(Family, Height, Style);
  }
  // Sets the decoration colour too, so that underlines match the text unless a test changes it
  // afterwards.
  static THtTextStyle Style(Cardinal Color) {
    THtTextStyle s;
    s.Color = Color;
    s.DecorationColor = Color;
    return s;
  }
};

TEST_F(TGPCanvasGoldenTest, Shapes) {
  Golden("shapes", 0.002, [&] {
    auto pen = PenOf(0xFF000000, 1);
    Canvas->DrawLine(pen.get(), 10, 10, 110, 10);
    Canvas->DrawLine(pen.get(), 10, 10, 10, 70);
    Canvas->DrawLine(pen.get(), 20, 20, 110, 70);
    auto thick = PenOf(0xFF2060C0, 3);
    Canvas->DrawLine(thick.get(), 20, 30, 100, 80);
    auto dashed = PenOf(0xFFC02020, 2);
    dashed->SetStyle(hpsDash);
    Canvas->DrawRectangle(dashed.get(), 120, 10, 50, 30);
    Canvas->DrawRectangle(thick.get(), 180, 10, 50, 30);
    Canvas->DrawEllipse(pen.get(), 120, 50, 50, 30);
    // The temporary brush lives until the end of this statement, long enough for the call but not
    // for a canvas that would keep the pointer.
    Canvas->FillEllipse(Solid(0xFF30A030).get(), 180, 50, 50, 30);
    Canvas->DrawArc(thick.get(), 10, 90, 50, 50, 180, 135);
    Canvas->FillRoundRect(Solid(0x80FF8000).get(), TRectF{70, 90, 140, 140}, 10, 10);
    Canvas->RoundRect(pen.get(), TRectF{70, 90, 140, 140}, 10, 10);
    auto star = NewPath();
    star->MoveTo(190, 90);
    star->LineTo(205, 150);
    star->LineTo(160, 110);
    star->LineTo(220, 110);
    star->LineTo(175, 150);
    star->CloseFigure();
    // The star's lines cross each other. Winding fill also covers the pentagon in the middle,
    // which alternate fill would leave empty.
    star->SetFillModeWinding(true);
    Canvas->FillPath(Solid(0xFF8040C0).get(), star.get());
    Canvas->DrawPath(pen.get(), star.get());
    Canvas->DrawCheck(TRect{150, 120, 163, 133}, 96, true, false, false, false);
    Canvas->DrawRadio(TRect{150, 140, 163, 153}, 96, true, false, false, false);
  });
}

TEST_F(TGPCanvasGoldenTest, Gradients) {
  Golden("gradients", 0.002, [&] {
    const Single angles[] = {0, 90, 135};
    for (int i = 0; i < 3; ++i) {
      // Boxes 70 wide at steps of 75 leave gaps of 5, and the last ends at 230, inside the
      // picture.
      const TRectF r{10 + 75.0f * i, 10, 80 + 75.0f * i, 70};
      auto b = THtBrushGP::ClassRef()->CreateGradient(r, 0, 0, angles[i], r);
      // Offsets and colours pair up by index: red at 0, yellow halfway, blue at 1.
      b->SetGradientColors({0, 0.5f, 1}, {0xFFFF0000, 0xFFFFFF00, 0xFF0000FF});
      Canvas->FillRectangle(b.get(), r);
    }
    THtMatrixData identity;
    auto radial = THtBrushGP::ClassRef()->CreateRadialGradient(0, 0, 45, 115, 45, 115, 35, identity);
    radial->SetGradientColors({0, 0.6f, 1}, {0xFFFFFFFF, 0xFF00A0FF, 0xFF000080});
    Canvas->FillRectangle(radial.get(), 10, 80, 70, 70);
    THtMatrixData squash;
    // Takes the point (100, 100) to (150, 110), near the middle of the rounded box below, and
    // stretches a radius of 30 to 45 across and 24 down.
    squash.Init(1.5f, 0, 0, 0.8f, 0, 30);
    auto focus = THtBrushGP::ClassRef()->CreateRadialGradient(0, 0, 100, 100, 90, 95, 30, squash);
    // The last colour has alpha 0 but the same red, green and blue, so the gradient fades out over
    // the white without changing hue.
    focus->SetGradientColors({0, 1}, {0xFFFFC000, 0x00FFC000});
    auto path = NewPath();
    path->AddRoundRect(95, 80, 130, 70, 15, 15);
    Canvas->FillPath(focus.get(), path.get());
  });
}

TEST_F(TGPCanvasGoldenTest, Clips) {
  Golden("clips", 0.002, [&] {
    Canvas->SaveState();
    Canvas->IntersectClip(TRectF{10, 10, 110, 70});
    auto circle = NewPath();
    circle->AddEllipse(40, -10, 100, 100);
    // The circle has its centre at (90, 40) and radius 50. Both clips together leave a shape with
    // straight top, right and bottom edges at 10, 110 and 70, and a left edge that curves from x
    // 50 at the corners to 40 in the middle.
    Canvas->IntersectClip(circle.get());
    // Fills the whole picture, so that the clip alone gives the shape.
    Canvas->FillRectangle(Solid(0xFF0060C0).get(), 0, 0, GW, GH);
    // Drops both clips; otherwise the next ones would be cut down to this area as well.
    Canvas->RestoreState();
    Canvas->SaveState();
    // The clip box is centred on the origin, so with this order of calls it turns about its own
    // middle, at (170, 80). Swapping them would put it elsewhere.
    Canvas->TranslateTransform(170, 80);
    Canvas->RotateTransform(30);
    Canvas->IntersectClip(TRectF{-40, -25, 40, 25});
    Canvas->FillRectangle(Solid(0xFFC03000).get(), -100, -100, 200, 200);
    Canvas->RestoreState();
    // Narrower than the text box on both sides (10 to 120 against 5 to 235), so the long string is
    // cut where the clip ends, not where its box does.
    Canvas->SetClip(TRectF{10, 90, 120, 150});
    Canvas->DrawString(u"Clipped text runs past the edge", TRectF{5, 100, 235, 130}, Font(u"Arial", 16),
                       Style(0xFF000000), 1, -1);
  });
}

TEST_F(TGPCanvasGoldenTest, Text) {
  // Allows five times the share of the other pictures, since glyph edges vary more than plain
  // shapes.
  Golden("text", 0.01, [&] {
    Canvas->DrawString(u"The quick brown fox", TRectF{5, 2, 235, 22}, Font(u"Arial", 16), Style(0xFF000000), 1, -1);
    Canvas->DrawString(u"jumps over", TRectF{5, 22, 235, 46}, Font(u"Times New Roman", 20, {hfsBold, hfsItalic}),
                       Style(0xFF8000C0), 1, -1);
    THtTextStyle decorated = Style(0xFF006000);
    Canvas->DrawString(u"the lazy dog", TRectF{120, 24, 235, 44},
                       Font(u"Courier New", 14, {hfsUnderline, hfsStrikeOut}), decorated, 1, -1);
    // The Hebrew and Arabic strings below are stored in reading order, so their display from right
    // to left is up to the drawing. The Arabic letters must also take their joined forms.
    THtTextStyle rtl = Style(0xFF000000);
    rtl.RTL = true;
    Canvas->DrawString(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", TRectF{5, 48, 120, 70},
                       Font(u"DejaVu Sans", 15), rtl, 1, -1);
    Canvas->DrawString(u"\u0645\u0631\u062D\u0628\u0627", TRectF{130, 48, 235, 70}, Font(u"DejaVu Sans", 15), rtl, 1,
                       -1);
    // Spacing widens the run by about 3 pixels for each of its 12 characters, and half opacity
    // over white turns the blue pale.
    THtTextStyle spaced = Style(0xFF0000C0);
    spaced.LetterSpacing = 3;
    spaced.Opacity = 0.5f;
    Canvas->DrawString(u"spaced, half", TRectF{5, 72, 235, 92}, Font(u"Arial", 15), spaced, 1, -1);
    const TCSSTextDecorationStyle styles[] = {tsDotted, tsDashed, tsWavy};
    for (int i = 0; i < 3; ++i) {
      THtTextStyle s = Style(0xFF000000);
      s.DecorationStyle = styles[i];
      // Red lines under black text keep a wrong line style apart from a change in the glyphs.
      s.DecorationColor = 0xFFD00000;
      Canvas->DrawString(u"under", TRectF{5 + 75.0f * i, 96, 75 + 75.0f * i, 118}, Font(u"Arial", 16, {hfsUnderline}),
                         s, 1, -1);
    }
    auto fill = Solid(0xFFFFE000);
    auto stroke = PenOf(0xFF000000, 1);
    Canvas->DrawStringEx(u"Outline", TRectF{5, 122, 235, 158}, Font(u"Liberation Sans", 30, {hfsBold}),
                         Style(0xFF000000), {}, fill.get(), stroke.get(), 1, -1);
    Canvas->DrawStringEx(u"fill", TRectF{140, 122, 235, 158}, Font(u"Liberation Serif", 30), Style(0xFF000000),
                         {0, 4, 4, 4}, fill.get(), nullptr, 1, -1);
  });
}

TEST_F(TGPCanvasGoldenTest, Blur) {
  Golden("blur", 0.002, [&] {
    Canvas->FillRectangle(Solid(0xFF000000).get(), 20, 20, 60, 40);
    Canvas->FillEllipse(Solid(0xFFD02020).get(), 50, 30, 40, 40);
    // Blurs what is already in the buffer, so the fills come first. The box leaves 10 pixels
    // around both shapes, more than the blur value of 4.
    Canvas->BlurRect(TRectF{10, 10, 100, 80}, nullptr, 4);
    Canvas->FillRectangle(Solid(0xFF2040D0).get(), 130, 20, 80, 50);
    auto border = NewPath();
    border->AddRoundRect(140, 25, 60, 40, 12, 12);
    // The blue's side edges, at 130 and 210, lie between the border's (140 and 200) and the box's
    // (125 and 215).
    Canvas->BlurRect(TRectF{125, 15, 215, 75}, border.get(), 6);
    THtShadowProps shadow;
    MakeShadowProps(shadow, TRectF{30, 100, 110, 140}, 8, true, 4, 4, 6, 0xFF000000, 160, false);
    Canvas->DrawShadow(nullptr, shadow);
    // Painted after the shadow and over the same rectangle, so only what sticks out past the white
    // box stays visible.
    Canvas->FillRoundRect(Solid(0xFFFFFFFF).get(), TRectF{30, 100, 110, 140}, 8, 8);
    // The same variable is filled anew for the second shadow, which has no box drawn on it, so its
    // middle is compared too.
    MakeShadowProps(shadow, TRectF{140, 95, 220, 145}, 0, false, 0, 0, 10, 0xFF0060FF, 255, false);
    Canvas->DrawShadow(nullptr, shadow);
  });
}

}  // namespace
}  // namespace ht

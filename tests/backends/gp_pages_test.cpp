#include "backends/gp_pages.h"

#include <gtest/gtest.h>

#include <functional>

#include "backends/gp_image.h"
#include "gp_canvas_fixture.h"
#include "platform/gfx/recording.h"

namespace ht {
namespace {

using testing_gp::TGPCanvasTest;

// Pages of 40 x 20 mm at 96 dpi: 151 x 76 pixels.
constexpr Single kPageW = 40, kPageH = 20;

class TGPPagesTest : public TGPCanvasTest {
 protected:
  THtFont* Font() { return Canvas->FontCollection()->GetFont(u"Arial", 14, {}); }
  THtTextStyle Black() const {
    THtTextStyle s;
    s.Color = 0xFF000000;
    s.DecorationColor = 0xFF000000;
    return s;
  }
  THtPageGP& Page(Integer Index) { return *As<THtPageGP>(Canvas->GetPage(Index)); }

  // Draws on page Index through a scene whose canvas is the page's recording.
  void DrawOnPage(Integer Index, const std::function<void()>& Paint) {
    THtPageGP& P = Page(Index);
    THtCanvasScene S;
    S.Init(TRect{0, 0, P.WidthPx, P.HeightPx}, P.AsMetaFile());
    Canvas->BeginScene(S);
    Paint();
    Canvas->EndScene();
  }
  // Draws straight into a back buffer of the page's size.
  gfx::TGfxSurface DrawDirect(Integer Width, Integer Height, const std::function<void()>& Paint) {
    Begin(Width, Height);
    Paint();
    Canvas->EndScene();
    return Buffer->Surface().Clone();
  }
  static gfx::TGfxSurface Replayed(THtPage& P) {
    std::unique_ptr<THtImage> Image = P.AsImage(0, 0);
    const gfx::TGfxSurface* S = As<THtImageGP>(Image.get())->ActiveSurface();
    return S ? S->Clone() : gfx::TGfxSurface();
  }
  static Integer Differences(const gfx::TGfxSurface& A, const gfx::TGfxSurface& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return -1;
    Integer n = 0;
    for (Integer y = 0; y < A.Height(); ++y)
      for (Integer x = 0; x < A.Width(); ++x) n += A.Pixel(x, y) != B.Pixel(x, y);
    return n;
  }
  static Integer Inked(const gfx::TGfxSurface& S) {
    Integer n = 0;
    for (Integer y = 0; y < S.Height(); ++y)
      for (Integer x = 0; x < S.Width(); ++x) n += S.Pixel(x, y) != 0;
    return n;
  }
};

TEST_F(TGPPagesTest, TheGPCanvasPagesAsRecordingsAndPrintsThroughItsRecordingCanvas) {
  EXPECT_EQ(THtCanvasGP::ClassRef()->PageClass(), THtPageGP::ClassRef());
  EXPECT_EQ(THtCanvasGP::ClassRef()->PrintCanvasClass(), THtMetaCanvasGP::ClassRef());
  const auto* Meta = static_cast<const THtMetaCanvasMeta*>(THtMetaCanvasGP::ClassRef());
  EXPECT_EQ(Meta->RefCanvas(), THtCanvasGP::ClassRef());
  EXPECT_EQ(Meta->PageClass(), THtPageMeta::ClassRef());
  EXPECT_EQ(Meta->FontClass(), THtCanvasGP::ClassRef()->FontClass());
}

TEST_F(TGPPagesTest, APageHasARecordingOfItsPixelSizeButNoMetafileBytes) {
  Canvas->BeginPaging(kPageW, kPageH, 96);
  THtPageGP& P = Page(0);
  EXPECT_EQ(P.WidthPx, 151);
  EXPECT_EQ(P.HeightPx, 76);
  auto* Rec = As<gfx::TGfxRecording>(P.AsMetaFile());
  EXPECT_EQ(Rec, P.Meta.get());
  EXPECT_EQ(Rec->Width(), 151);
  EXPECT_EQ(Rec->Height(), 76);
  try {
    P.AsMetaFileBytes();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Metafile is not implemented for class THtPageGP");
  }
  // A page nothing was drawn on replays as a transparent picture of its size.
  std::unique_ptr<THtImage> Image = P.AsImage(0, 0);
  EXPECT_TRUE(Image->Loaded);
  EXPECT_EQ(Image->Width, 151);
  EXPECT_EQ(Image->Height, 76);
  EXPECT_EQ(Inked(Replayed(P)), 0);
}

TEST_F(TGPPagesTest, APageRecordedOnTheGPCanvasReplaysToTheSamePixels) {
  auto Brush = Solid(0xFF2060A0);
  auto Pen = PenOf(0xC0D02020, 2.5f);
  auto Path = NewPath();
  Path->MoveTo(10, 60);
  Path->LineTo(70, 5);
  Path->LineTo(140, 70);
  auto Paint = [&] {
    Canvas->FillRectangle(Brush.get(), 3.25f, 4.5f, 60, 30);
    Canvas->DrawPath(Pen.get(), Path.get());
    Canvas->SaveState();
    Canvas->IntersectClip(TRectF{20, 20, 120, 60});
    Canvas->DrawEllipse(Pen.get(), 15, 15, 110, 50);
    Canvas->RestoreState();
    Canvas->DrawString(u"Page one", TRectF{12, 40, 150, 70}, Font(), Black(), 1, -1);
  };
  Canvas->BeginPaging(kPageW, kPageH, 96);
  DrawOnPage(0, Paint);
  Canvas->EndPaging();
  const gfx::TGfxSurface Page1 = Replayed(Page(0));
  const gfx::TGfxSurface Direct = DrawDirect(151, 76, Paint);
  ASSERT_GT(Inked(Direct), 500);
  EXPECT_EQ(Differences(Page1, Direct), 0);
}

// The count written over "$$|$#": blank-padded to five characters, a longer count whole.
TEST_F(TGPPagesTest, ThePageCountPlaceholderBecomesTheCountOnEveryPageWhenPagingEnds) {
  struct TCase {
    Integer Pages;
    const char16_t* Drawn;
    const char16_t* Expected;
  };
  const TCase Cases[] = {
      {3, u"Page 1 of $$|$#.", u"Page 1 of 3    ."},
      {12, u"$$|$# and $$|$#", u"12    and $$|$#"},  // only the first one of a run
      {100000, u"of $$|$#!", u"of 100000!"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Pages);
    auto Brush = Solid(0xFF40A040);
    const TRectF R{6, 30, 150, 60};
    Canvas->BeginPaging(kPageW, kPageH, 96);
    for (Integer i = 1; i < C.Pages; ++i) Canvas->NewPage(coDefault);
    // The run waits for the count: what is drawn over it later still covers it.
    DrawOnPage(C.Pages - 1, [&] {
      Canvas->DrawString(C.Drawn, R, Font(), Black(), 1, -1);
      Canvas->FillRectangle(Brush.get(), 0, 0, 20, 76);
    });
    const gfx::TGfxSurface Held = Replayed(Page(C.Pages - 1));
    Canvas->EndPaging();
    const gfx::TGfxSurface BarOnly = DrawDirect(151, 76, [&] { Canvas->FillRectangle(Brush.get(), 0, 0, 20, 76); });
    EXPECT_EQ(Differences(Held, BarOnly), 0) << "the run is drawn only when paging ends";
    const gfx::TGfxSurface Ended = Replayed(Page(C.Pages - 1));
    const gfx::TGfxSurface Expected = DrawDirect(151, 76, [&] {
      Canvas->FillRectangle(Brush.get(), 0, 0, 20, 76);
      Canvas->DrawString(C.Expected, R, Font(), Black(), 1, -1);
    });
    EXPECT_EQ(Differences(Ended, Expected), 0);
  }
}

TEST_F(TGPPagesTest, OnlyRunsDrawnOnPagesWhilePagedWaitForTheCount) {
  const TRectF R{6, 30, 150, 60};
  // Not paged: drawn as it is.
  const gfx::TGfxSurface Plain = DrawDirect(151, 76, [&] { Canvas->DrawString(u"$$|$#", R, Font(), Black(), 1, -1); });
  EXPECT_GT(Inked(Plain), 0);
  // Paged, but on a back buffer rather than a page: drawn at once.
  Canvas->BeginPaging(kPageW, kPageH, 96);
  const gfx::TGfxSurface Buffered =
      DrawDirect(151, 76, [&] { Canvas->DrawString(u"$$|$#", R, Font(), Black(), 1, -1); });
  EXPECT_EQ(Differences(Buffered, Plain), 0);
  // Only the drawn part of the string counts: the placeholder outside it holds nothing back.
  DrawOnPage(0, [&] { Canvas->DrawString(u"ab $$|$#", R, Font(), Black(), 1, 2); });
  EXPECT_GT(Inked(Replayed(Page(0))), 0);
  // A new paging run forgets the runs held for the pages it frees.
  DrawOnPage(0, [&] { Canvas->DrawString(u"$$|$#", R, Font(), Black(), 1, -1); });
  Canvas->BeginPaging(kPageW, kPageH, 96);
  Canvas->EndPaging();
  EXPECT_EQ(Inked(Replayed(Page(0))), 0);
  // After paging ended, text goes straight onto the page.
  DrawOnPage(0, [&] { Canvas->DrawString(u"$$|$#", R, Font(), Black(), 1, -1); });
  EXPECT_EQ(Differences(Replayed(Page(0)), Plain), 0);
}

TEST_F(TGPPagesTest, ALandscapePageRecordsAtItsTurnedSize) {
  Canvas->BeginPaging(kPageW, kPageH, 96);
  Canvas->NewPage(coPortrait);
  EXPECT_EQ(Page(1).Meta->Width(), 76);
  EXPECT_EQ(Page(1).Meta->Height(), 151);
  auto Brush = Solid(0xFF000000);
  DrawOnPage(1, [&] { Canvas->FillRectangle(Brush.get(), 0, 140, 76, 20); });
  const gfx::TGfxSurface S = Replayed(Page(1));
  EXPECT_EQ(Inked(S), 76 * 11);
}

}  // namespace
}  // namespace ht

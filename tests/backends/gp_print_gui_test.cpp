// Printing through the print dialog's file output: the pages go into a PDF whose page sizes and count are read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backends/d2d_canvas.h"
#include "backends/gdi_canvas.h"
#include "backends/gp_canvas.h"
#include "backends/gp_objects.h"
#include "backends/gp_pages.h"
#include "canvas/recording/meta_canvas.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/print_dialog.h"
#include "platform/ui/main_loop.h"

namespace ht {
namespace {

struct TMediaBox {
  double Width, Height;
};

// The page sizes of a PDF in points, in file order (every page object carries its own MediaBox).
std::vector<TMediaBox> MediaBoxes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  const std::string Text = Bytes.str();
  static const std::regex Box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
  std::vector<TMediaBox> Boxes;
  for (auto it = std::sregex_iterator(Text.begin(), Text.end(), Box); it != std::sregex_iterator(); ++it)
    Boxes.push_back({std::stod((*it)[3]) - std::stod((*it)[1]), std::stod((*it)[4]) - std::stod((*it)[2])});
  return Boxes;
}

// Page Page (1-based) of a PDF as pdftoppm draws it at 96 dpi.
gfx::TGfxPicture Rendered(const std::string& Pdf, int Page, const std::string& Out) {
  const std::string Command = "pdftoppm -png -r 96 -f " + std::to_string(Page) + " -l " + std::to_string(Page) +
                              " -singlefile '" + Pdf + "' '" + Out + "'";
  if (std::system(Command.c_str()) != 0) return {};
  std::ifstream In(Out + ".png", std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return gfx::DecodePicture(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
}

bool Dark(const gfx::TGfxPicture& P, int X, int Y) {
  return gfx::ColorRed(gfx::UnpremultiplyPixel(P.Frames[0].Pixels.Pixel(X, Y))) < 64;
}

constexpr double kA4Short = 210 * 72 / 25.4, kA4Long = 297 * 72 / 25.4;

class TGPPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();  // a GUI test without a display fails
    Dir = std::filesystem::temp_directory_path() /
          ("tamberlook-print-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string File(const char* Name) const { return (Dir / Name).string(); }

  // Pages of A4 drawn on the GP canvas, each with a black bar whose width tells the page.
  void PageOnGP(THtCanvasGP& Canvas, Integer Index) {
    THtPage& P = *Canvas.GetPage(Index);
    THtCanvasScene S;
    S.Init(TRect{0, 0, P.WidthPx, P.HeightPx}, P.AsMetaFile());
    Canvas.BeginScene(S);
    auto Brush = THtBrushGP::ClassRef()->Create(0xFF000000);
    Canvas.FillRectangle(Brush.get(), 10, 10, Single(10 * (Index + 1)), 10);
    Canvas.EndScene();
  }

  std::filesystem::path Dir;
};

TEST_F(TGPPrintTest, PrintingToAFileGivesEachPageItsOwnSizeAndOrientationInOneDocument) {
  auto Canvas = Construct<THtCanvasGP>();
  Canvas->BeginPaging(210, 297, 96);
  Canvas->NewPage(coLandscape);
  Canvas->NewPage(coPortrait);
  for (Integer i = 0; i < 3; ++i) PageOnGP(*Canvas, i);
  Canvas->EndPaging();
  TPrintDialog Dialog;
  Dialog.FileName = Utf8ToUtf16(File("out.pdf"));
  ASSERT_TRUE(Canvas->Print(&Dialog, u"Two sizes"));
  const auto Boxes = MediaBoxes(File("out.pdf"));
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_NEAR(Boxes[0].Width, kA4Short, 0.5);
  EXPECT_NEAR(Boxes[0].Height, kA4Long, 0.5);
  EXPECT_NEAR(Boxes[1].Width, kA4Long, 0.5);
  EXPECT_NEAR(Boxes[1].Height, kA4Short, 0.5);
  EXPECT_NEAR(Boxes[2].Width, kA4Short, 0.5);
  EXPECT_NEAR(Boxes[2].Height, kA4Long, 0.5);
  // Drawn upright at 96 units per inch: page 2's bar (20 x 10 at 10, 10) where it was drawn, nothing at the
  // far corner.
  const gfx::TGfxPicture Landscape = Rendered(File("out.pdf"), 2, File("page2"));
  ASSERT_EQ(Landscape.Width, 1123);
  ASSERT_EQ(Landscape.Height, 794);
  EXPECT_TRUE(Dark(Landscape, 11, 11));
  EXPECT_TRUE(Dark(Landscape, 28, 18));
  EXPECT_FALSE(Dark(Landscape, 31, 11));
  EXPECT_FALSE(Dark(Landscape, 11, 21));
  EXPECT_FALSE(Dark(Landscape, 1110, 780));
  // The dialog was offered every page.
  EXPECT_EQ(Dialog.MinPage, 1);
  EXPECT_EQ(Dialog.MaxPage, 3);
}

TEST_F(TGPPrintTest, APageRangeAndCopiesChooseWhatIsPrinted) {
  struct TCase {
    Integer From, To, Copies;
    size_t Expected;
  };
  const TCase Cases[] = {{2, 3, 1, 2}, {4, 9, 1, 2}, {5, 5, 3, 3}, {3, 1, 1, 1}};
  auto Canvas = Construct<THtCanvasGP>();
  Canvas->BeginPaging(210, 297, 96);
  for (Integer i = 1; i < 5; ++i) Canvas->NewPage(i == 2 ? coLandscape : coPortrait);
  for (Integer i = 0; i < 5; ++i) PageOnGP(*Canvas, i);
  Canvas->EndPaging();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.From) + "-" + std::to_string(C.To) + " x" + std::to_string(C.Copies));
    TPrintDialog Dialog;
    Dialog.FileName = Utf8ToUtf16(File("range.pdf"));
    Dialog.PrintRange = prPageNums;
    Dialog.FromPage = C.From;
    Dialog.ToPage = C.To;
    Dialog.Copies = C.Copies;
    ASSERT_TRUE(Canvas->Print(&Dialog, u""));
    const auto Boxes = MediaBoxes(File("range.pdf"));
    EXPECT_EQ(Boxes.size(), C.Expected);
    // Page 3 is the landscape one.
    if (C.From == 2 && !Boxes.empty()) EXPECT_GT(Boxes[1].Width, Boxes[1].Height);
  }
}

TEST_F(TGPPrintTest, RecordedPagesPrintInPrintOrderWithoutDisabledPages) {
  // The GDI+, GDI and Direct2D back-ends' print canvases alike; the GDI and Direct2D ones replay each page in plain
  // GDI.
  for (const THtCanvasClass Class : {THtCanvasClass(THtCanvasGP::ClassRef()), THtCanvasClass(THtCanvasGDI::ClassRef()),
                                     THtCanvasClass(THtCanvasDX::ClassRef())}) {
    SCOPED_TRACE(Utf16ToUtf8(Class->ClassName()));
    auto Meta = Class->PrintCanvasClass()->CreateCanvas();
    auto& Recorder = *As<THtMetaCanvas>(Meta.get());
    auto Brush = Class->BrushClass()->Create(0xFF000000);
    // Records go to the page made last.
    Recorder.BeginPaging(210, 297, 96);
    Recorder.FillRectangle(Brush.get(), 10, 10, 10, 10);
    Recorder.NewPage(coLandscape);
    Recorder.FillRectangle(Brush.get(), 10, 10, 20, 10);
    Recorder.NewPage(coPortrait);
    Recorder.FillRectangle(Brush.get(), 10, 10, 30, 10);
    Recorder.EndPaging();
    Recorder.GetPage(2)->Disabled = true;
    Recorder.PrintOrder = {1, 0, 2, 7};
    TPrintDialog Dialog;
    Dialog.FileName = Utf8ToUtf16(File("meta.pdf"));
    ASSERT_TRUE(Recorder.Print(&Dialog, u"Recorded"));
    const auto Boxes = MediaBoxes(File("meta.pdf"));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_GT(Boxes[0].Width, Boxes[0].Height);  // page 2 (landscape) first, in the same file
    EXPECT_LT(Boxes[1].Width, Boxes[1].Height);
    EXPECT_EQ(Dialog.MaxPage, 4);
    // Each page's own drawing: the landscape page's bar is 20 wide, the first page's 10.
    const gfx::TGfxPicture First = Rendered(File("meta.pdf"), 1, File("first"));
    const gfx::TGfxPicture Second = Rendered(File("meta.pdf"), 2, File("second"));
    ASSERT_FALSE(First.Frames.empty());
    ASSERT_FALSE(Second.Frames.empty());
    EXPECT_TRUE(Dark(First, 25, 15));
    EXPECT_TRUE(Dark(Second, 15, 15));
    EXPECT_FALSE(Dark(Second, 25, 15));
    // Nothing left to print: false, and no file is made.
    Recorder.PrintOrder = {2};
    Dialog.FileName = Utf8ToUtf16(File("none.pdf"));
    EXPECT_FALSE(Recorder.Print(&Dialog, u""));
    EXPECT_FALSE(std::filesystem::exists(File("none.pdf")));
  }
}

// The text of a PDF as poppler reads it back.
std::string PdfText(const std::string& Pdf, const std::string& Out) {
  const std::string Command = "pdftotext '" + Pdf + "' '" + Out + "'";
  if (std::system(Command.c_str()) != 0) return {};
  std::ifstream In(Out, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

TEST_F(TGPPrintTest, TextDrawnWhilePagedIsPrintedWithThePageCountFilledIn) {
  auto Canvas = Construct<THtCanvasGP>();
  THtTextStyle Black;
  Black.Color = 0xFF000000;
  Canvas->BeginPaging(210, 297, 96);
  Canvas->NewPage(coLandscape);
  for (Integer i = 0; i < 2; ++i) {
    THtPage& P = *Canvas->GetPage(i);
    THtCanvasScene S;
    S.Init(TRect{0, 0, P.WidthPx, P.HeightPx}, P.AsMetaFile());
    Canvas->BeginScene(S);
    THtFont* Font = Canvas->FontCollection()->GetFont(u"DejaVu Sans", 24, {});
    Canvas->DrawString(i == 0 ? u"Upright page of $$|$#" : u"Turned page of $$|$#", TRectF{20, 20, 700, 60}, Font,
                       Black, 1, -1);
    Canvas->EndScene();
  }
  Canvas->EndPaging();
  TPrintDialog Dialog;
  Dialog.FileName = Utf8ToUtf16(File("text.pdf"));
  ASSERT_TRUE(Canvas->Print(&Dialog, u"Text"));
  const auto Boxes = MediaBoxes(File("text.pdf"));
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_LT(Boxes[0].Width, Boxes[0].Height);
  EXPECT_GT(Boxes[1].Width, Boxes[1].Height);
  const std::string Text = PdfText(File("text.pdf"), File("text.txt"));
  EXPECT_NE(Text.find("Upright page of 2"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Turned page of 2"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("$$|$#"), std::string::npos) << Text;
  // The words are drawn where they were placed, on either page.
  for (int Page : {1, 2}) {
    const gfx::TGfxPicture P = Rendered(File("text.pdf"), Page, File(("text" + std::to_string(Page)).c_str()));
    ASSERT_FALSE(P.Frames.empty());
    int DarkPixels = 0;
    for (int y = 20; y < 60; ++y)
      for (int x = 20; x < 300; ++x) DarkPixels += Dark(P, x, y);
    EXPECT_GT(DarkPixels, 100) << Page;
    EXPECT_FALSE(Dark(P, 500, 300)) << Page;
  }
}

}  // namespace
}  // namespace ht

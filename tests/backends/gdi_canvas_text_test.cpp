// The GDI canvas's text, pictures, blur and control glyphs, and the GDI back-end's pages and printer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "backends/gdi_canvas.h"
#include "backends/gdi_fonts.h"
#include "backends/gdi_image.h"
#include "backends/gdi_pages.h"
#include "backends/gp_bitmap.h"
#include "backends/gp_canvas.h"
#include "backends/gp_fonts.h"
#include "backends/gp_image.h"
#include "canvas/document_converters.h"
#include "canvas/pixels/bitmap_data.h"
#include "gdi_canvas_fixture.h"
#include "platform/gfx/recording.h"
#include "platform/gfx/surface.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/printer.h"

namespace ht {
namespace {

using namespace testing_gdi;

class TGDITextTest : public TGDICanvasTest {
 protected:
  THtFont* Font(Single Height, THtFontStyles Style = {}) {
    Fonts.push_back(THtFontGDI::ClassRef()->Create(Canvas->FontCollection(), u"DejaVu Sans", Height, Style));
    return Fonts.back().get();
  }
  THtTextStyle Style(Cardinal Color = 0xFF000000) {
    THtTextStyle s;
    s.Color = Color;
    s.DecorationColor = Color;
    return s;
  }
  // The drawn picture as rows of '#' (not white) and '.', for comparing two drawings.
  TRows Ink(Integer W, Integer H) const {
    TRows rows;
    for (Integer y = 0; y < H; ++y) {
      std::string row;
      for (Integer x = 0; x < W; ++x) row += Pixel(x, y) == kWhite ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }
  // The rightmost column with ink.
  Integer RightInk(Integer W, Integer H) const {
    Integer right = -1;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        if (Pixel(x, y) != kWhite) right = std::max(right, x);
    return right;
  }
  std::string TracedText() const {
    for (const std::string& line : Trace)
      if (line.rfind("ExtTextOutW", 0) == 0 || line.rfind("DrawTextW", 0) == 0) return line;
    return "";
  }
  std::vector<std::unique_ptr<THtFont>> Fonts;
};

// ---- Text -------------------------------------------------------------------------------------------------------------

TEST_F(TGDITextTest, MeasuresTheWholeRunAsDrawingPlacesIt) {
  const THtCanvasClass gdi = THtCanvasGDI::ClassRef();
  THtFont* font = Font(16);
  // No text and no length measure 0 without a font or any shaping.
  EXPECT_EQ(gdi->MeasureString(u"", nullptr, Style(), 1, 1, -1), 0);
  EXPECT_EQ(gdi->MeasureString(u"abc", nullptr, Style(), 1, 1, 0), 0);
  auto gpFont = THtFontGP::ClassRef()->Create(THtCanvasGP::ClassRef()->SharedFontCollection(), u"DejaVu Sans", 16,
                                              THtFontStyles());
  const String long200 = [] {
    String s;
    for (int i = 0; i < 20; ++i) s += u"abcdefghij";
    return s;
  }();
  struct TCase {
    String Text;
    Integer First, Length;
  };
  // The GDI+ canvas measures every run the same, a run far beyond 65.5 em included.
  for (const TCase& c : {TCase{u"Office", 1, -1}, TCase{long200, 1, -1}, TCase{long200, 3, 150}, TCase{u"a\u00A0b", 1, -1},
                         TCase{u"AVAWAY", 2, 4}}) {
    const Single w = gdi->MeasureString(c.Text, font, Style(), 1, c.First, c.Length);
    EXPECT_FLOAT_EQ(w, THtCanvasGP::ClassRef()->MeasureString(c.Text, gpFont.get(), Style(), 1, c.First, c.Length))
        << Utf16ToUtf8(c.Text);
  }
  EXPECT_GT(gdi->MeasureString(long200, font, Style(), 1, 1, -1), 1600);
  // The ligature drawing makes is measured: less than the characters' own advances add up to.
  const Single office = gdi->MeasureString(u"Office", font, Style(), 1, 1, -1);
  EXPECT_NEAR(office, 46.70, 0.01);
  EXPECT_LT(office, gdi->MeasureString(u"Of", font, Style(), 1, 1, -1) + gdi->MeasureString(u"fice", font, Style(), 1, 1, -1));
  EXPECT_EQ(gdi->MeasureString(u"a\u00A0b", font, Style(), 1, 1, -1), gdi->MeasureString(u"a b", font, Style(), 1, 1, -1));
}

TEST_F(TGDITextTest, RunsReachingOutsideTheTextMeasureTheirPartInsideIt) {
  // A run's first character and length may lie anywhere, at the ends of the integer range too, in either direction:
  // what lies inside the text is measured, as its own text would be. Any negative length runs to the end.
  THtFont* font = Font(16);
  struct TCase {
    Integer First, Length;
    String Inside;
  };
  for (const Boolean rtl : {false, true}) {
    THtTextStyle style = Style();
    style.RTL = rtl;
    for (const TCase& c : {TCase{INT32_MIN, -1, u"abcd"}, TCase{INT32_MIN, 2, u"ab"}, TCase{-5, INT32_MAX, u"abcd"},
                           TCase{2, INT32_MAX, u"bcd"}, TCase{INT32_MAX, -1, u""}, TCase{INT32_MAX, INT32_MAX, u""},
                           TCase{3, INT32_MIN, u"cd"}}) {
      const Single expected =
          c.Inside.empty() ? 0 : THtCanvasGDI::ClassRef()->MeasureString(c.Inside, font, style, 1, 1, -1);
      EXPECT_FLOAT_EQ(THtCanvasGDI::ClassRef()->MeasureString(u"abcd", font, style, 1, c.First, c.Length), expected)
          << c.First << " " << c.Length << (rtl ? " rtl" : "");
    }
  }
}

TEST_F(TGDITextTest, DrawsTheRunAsItsOwnTextWouldBeDrawn) {
  // Each pair must leave the same pixels: a run from the third character to the end against the same characters
  // alone, and a no-break space against a plain one. Any negative length runs to the end, as measuring takes it.
  struct TCase {
    String Text;
    Integer First, Length;
    String Same;
  };
  for (const TCase& c : {TCase{u"abcdefghij", 3, -1, u"cdefghij"}, TCase{u"x\u00A0y\u00A0z", 1, -1, u"x y z"},
                         TCase{u"abcdefghij", 2, 3, u"bcd"}, TCase{u"abcdefghij", 4, -7, u"defghij"},
                         TCase{u"abcdefghij", INT32_MIN, 2, u"ab"}}) {
    Begin(200, 30);
    Trace.clear();
    Canvas->DrawString(c.Text, TRectF{2, 2, 190, 28}, Font(20), Style(), c.First, c.Length);
    const TRows drawn = Ink(200, 30);
    const std::string traced = TracedText();
    Begin(200, 30);
    Canvas->DrawString(c.Same, TRectF{2, 2, 190, 28}, Font(20), Style(), 1, -1);
    EXPECT_EQ(drawn, Ink(200, 30)) << Utf16ToUtf8(c.Same);
    EXPECT_EQ(traced, "ExtTextOutW 0 0 16 " + std::to_string(c.Same.size())) << Utf16ToUtf8(c.Same);
  }
}

TEST_F(TGDITextTest, DrawsOpaqueTextAndNothingWhenInvisible) {
  struct TCase {
    Cardinal Color;
    Single Opacity;
    Boolean Drawn;
  };
  for (const TCase& c : {TCase{0x00FF0000, 1, false}, TCase{0xFFFF0000, 0, false}, TCase{0x80FF0000, 0.5f, true},
                         TCase{0xFFFF0000, 1, true}}) {
    Begin(60, 40);
    Trace.clear();
    THtTextStyle style = Style(c.Color);
    style.Opacity = c.Opacity;
    Canvas->DrawString(u"\u2588\u2588", TRectF{2, 2, 58, 38}, Font(30), style, 1, -1);
    // A translucent colour or opacity is drawn as if opaque: the inside of the block is pure red.
    EXPECT_EQ(Pixel(10, 20) == kRed, c.Drawn) << std::hex << c.Color << " " << c.Opacity;
    EXPECT_EQ(TracedText().empty(), !c.Drawn);
  }
  Begin(60, 40);
  Canvas->DrawString(u"abc", TRectF{2, 2, 58, 38}, Font(30), Style(), 4, -1);
  Canvas->DrawString(u"abc", TRectF{2, 2, 58, 38}, Font(30), Style(), 1, 0);
  EXPECT_EQ(RightInk(60, 40), -1);
}

TEST_F(TGDITextTest, GlyphsFollowTheShapingsCountAndZeroWidthsTakeThePlainLine) {
  struct TCase {
    String Text;
    Boolean RTL, Ellipsis;
    std::string Traced;
  };
  // "Office" shapes to four glyphs (the "ffi" ligature); a combining mark has no advance of its own and a
  // zero-width space none either: those runs are drawn as one plain line, with the direction and ellipsis flags.
  for (const TCase& c : {TCase{u"Office", false, false, "ExtTextOutW 0 0 16 4"},
                         TCase{u"q\u0301x", false, false, "DrawTextW 3 2336"},
                         TCase{u"a\u200Bb", true, true, "DrawTextW 3 166176"}}) {
    Begin(120, 40);
    Trace.clear();
    THtTextStyle style = Style();
    style.RTL = c.RTL;
    if (c.Ellipsis) style.Overflow = toEllipsis;
    Canvas->DrawString(c.Text, TRectF{2, 2, 118, 38}, Font(24), style, 1, -1);
    EXPECT_EQ(TracedText(), c.Traced) << Utf16ToUtf8(c.Text);
    EXPECT_GT(RightInk(120, 40), 10) << Utf16ToUtf8(c.Text);
  }
}

TEST_F(TGDITextTest, SpacingMovesTheFollowingCharacters) {
  Begin(200, 40);
  Canvas->DrawString(u"ab", TRectF{2, 2, 190, 38}, Font(24), Style(), 1, -1);
  const Integer plain = RightInk(200, 40);
  Begin(200, 40);
  // Spacing by character of the string, put before it (as the GDI+ canvas does): 12 pixels before "b".
  Canvas->DrawStringEx(u"ab", TRectF{2, 2, 190, 38}, Font(24), Style(), {5, 12}, nullptr, nullptr, 1, -1);
  EXPECT_EQ(RightInk(200, 40), plain + 12);
}

TEST_F(TGDITextTest, UnderlineAndStrikeOutAreDrawnWithTheRun) {
  Begin(100, 40);
  THtFont* font = Font(24, THtFontStyles{hfsUnderline});
  Canvas->DrawString(u"ab", TRectF{10.4f, 2, 60.4f, 38}, font, Style(kBlue), 1, -1);
  const Integer y = Integer(Round(2 + font->Ascent + font->Descent)) - 1;
  // A one-pixel line from the rounded left to the rounded right, leaving out the last pixel.
  EXPECT_EQ(Rows(8, y, 56, 1, kBlue), TRows{".." + std::string(50, '#') + "...."});
  Begin(100, 40);
  THtFont* struck = Font(24, THtFontStyles{hfsStrikeOut});
  Canvas->DrawString(u"__", TRectF{10, 2, 60, 38}, struck, Style(kBlue), 1, -1);
  // The bar crosses the upper half of the line, where "_" has no ink.
  Integer bar = 0;
  for (Integer y = 2 + Integer(struck->Ascent * 0.4f); y < 2 + Integer(struck->Ascent * 0.9f); ++y)
    bar += Pixel(20, y) == kBlue;
  EXPECT_GE(bar, 1);
}

// ---- Pictures -----------------------------------------------------------------------------------------------------------

THtBytes FileBytes(const std::string& Name) {
  std::ifstream in(std::string(TAMBERLOOK_GOLDENS_DIR) + "/../" + Name, std::ios::binary);
  return THtBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TFixedConverter : public IHtImageConverter {
 public:
  String MetafiletoHTML(const THtBytes&) override { return String(); }
  std::unique_ptr<THtBitmapData> DecodeJPEG(const THtBytes&) override { return nullptr; }
  std::unique_ptr<THtBitmapData> DecodePNG(const THtBytes&) override {
    // One 32-bit pixel: blue 50, green 100, red 200, alpha 128.
    auto data = std::make_unique<THtBitmapData>(1, 1, 32);
    data->SetData(std::make_shared<THtBytes>(THtBytes{50, 100, 200, 128}), 1, 1, 32);
    return data;
  }
  std::unique_ptr<THtBitmapData> DecodeGIF(const THtBytes&) override { return nullptr; }
  THtBytes EncodePNG(const THtBitmapData&) override { return THtBytes(); }
};

TEST(GDIImageTest, DecodesPicturesOnceAndNeverRaises) {
  const THtBytes png = FileBytes("replaced/wide.png"), jpeg = FileBytes("pictures/redblue.jpg"),
                 ico = FileBytes("pictures/redblue.ico");
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(ico.empty());
  struct TCase {
    THtBytes Bytes;
    Byte Kind;
    Boolean Loaded;
  };
  THtBytes corrupt = png;
  corrupt.resize(40);
  const THtBytes nine(png.begin(), png.begin() + 9), ten(png.begin(), png.begin() + 10);
  // Without a registered converter JPEG, PNG and ICO decode through the graphics layer; short or broken bytes stay
  // not loaded, silently; nine bytes or fewer are not even tried (no stream).
  for (const TCase& c : {TCase{png, 4, true}, TCase{jpeg, 3, true}, TCase{ico, 7, true}, TCase{corrupt, 4, false},
                         TCase{nine, 4, false}, TCase{ten, 4, false}, TCase{THtBytes{}, 0, false}}) {
    auto image = Construct<THtImageGDI>();
    EXPECT_NO_THROW(image->LoadFromBytes(c.Bytes));
    EXPECT_EQ(image->Kind, c.Kind);
    EXPECT_EQ(image->Loaded, c.Loaded) << int(c.Kind) << " " << c.Bytes.size();
    EXPECT_EQ(image->Bitmap() != nullptr, c.Loaded);
    EXPECT_EQ(image->GetStream() != nullptr, c.Bytes.size() > 9);
    EXPECT_FALSE(image->Animated);
    EXPECT_FALSE(image->AdvanceFrame(1000));
  }
  auto image = Construct<THtImageGDI>();
  image->LoadFromBytes(png);
  EXPECT_EQ(std::pair(image->Width, image->Height), std::pair(200, 100));
  EXPECT_FALSE(image->Premultiplied());  // an opaque picture is copied, not blended
}

TEST(GDIImageTest, ARegisteredConvertersPngIsPremultipliedHalvesToEven) {
  THtDocumentConverter::RegisterImageConverter(std::make_shared<TFixedConverter>());
  struct TUnregister {
    ~TUnregister() { THtDocumentConverter::RegisterImageConverter(nullptr); }
  } unregister;
  auto image = Construct<THtImageGDI>();
  image->LoadFromBytes(FileBytes("replaced/wide.png"));
  ASSERT_TRUE(image->Loaded);
  EXPECT_TRUE(image->Premultiplied());
  // (200, 100, 50) at alpha 128: 100.39, 50.2, 25.1.
  EXPECT_EQ(image->Bitmap()->Pixel(0, 0), 0x80643219u);
}

TEST_F(TGDITextTest, PicturesAreCopiedOrBlendedInDevicePixels) {
  auto image = Construct<THtImageGDI>();
  image->LoadFromBytes(FileBytes("replaced/wide.png"));
  ASSERT_TRUE(image->Loaded);
  struct TCase {
    TRectF R;
    Single Opacity;
    std::string Call;
  };
  for (const TCase& c : {TCase{{10.4f, 5, 210.4f, 105}, 1, "BitBlt 10 5 200 100 0 0"},
                         TCase{{10, 5, 110, 55}, 1, "StretchBlt 10 5 100 50 0 0 200 100"},
                         TCase{{10, 5, 210, 105}, 0.5f, "AlphaBlend 10 5 200 100 128 1"}}) {
    Begin(250, 120);
    Trace.clear();
    Canvas->DrawImage(image.get(), c.R, c.Opacity);
    EXPECT_TRUE(Traced(c.Call)) << c.Call << " / " << (Trace.empty() ? "" : Trace.back());
  }
  // A uniform picture at its own size leaves its own pixels.
  Begin(250, 120);
  Canvas->DrawImage(image.get(), TRectF{10, 5, 210, 105}, 1);
  EXPECT_EQ(Pixel(100, 50), image->Bitmap()->Pixel(100, 50));
}

TEST_F(TGDITextTest, PicturesThatCoverNoDevicePixelDrawNothingAndRaiseNothing) {
  // A half-transparent picture is blended; one squeezed to nothing by the transform, or lying beyond the reach of
  // device coordinates, covers no pixel: nothing is drawn and nothing is raised, as for an opaque picture.
  gfx::TGfxSurface half(4, 4);
  half.Fill(half.Bounds(), 0x80C86432);
  const std::string png = half.EncodePNG();
  auto image = Construct<THtImageGDI>();
  image->LoadFromBytes(THtBytes(png.begin(), png.end()));
  ASSERT_TRUE(image->Loaded);
  ASSERT_TRUE(image->Premultiplied());
  struct TCase {
    Single ScaleX, ScaleY;
    TRectF R;
  };
  for (const TCase& c : {TCase{0, 0, {2, 2, 6, 6}}, TCase{0, 1, {2, 2, 6, 6}}, TCase{1, 1, {2, 5e7f, 6, 5e7f + 4}},
                         TCase{1, 1, {-5e7f, 2, -5e7f + 4, 6}}}) {
    Begin(20, 20);
    Canvas->SaveState();
    Canvas->ScaleTransform(c.ScaleX, c.ScaleY);
    EXPECT_NO_THROW(Canvas->DrawImage(image.get(), c.R, 1)) << c.ScaleX << " " << c.R.Left << " " << c.R.Top;
    EXPECT_NO_THROW(Canvas->DrawImage(image.get(), c.R, 0.5f));
    Canvas->RestoreState();
    EXPECT_EQ(Pixel(3, 3), kWhite);
  }
}

TEST_F(TGDITextTest, TiledPicturesAreOnePatternFillOfTheirOwnSize) {
  Begin(60, 60);
  gfx::TGfxSurface tile(4, 4);
  tile.Fill({0, 0, 2, 4}, kRed);
  tile.Fill({2, 0, 4, 4}, kBlue);
  // A picture of its own: the GDI+ image class's pixels are drawn the same way.
  auto gp = Construct<THtImageGP>();
  gfx::TGfxPicture picture;
  picture.Width = picture.Height = 4;
  picture.Frames.push_back({std::move(tile), 0});
  gp->SetFrames(std::move(picture));
  Trace.clear();
  // Tile size and opacity are not used; without repeat across, one tile wide.
  Canvas->FillTiledImage(gp.get(), 20, 20, TRectF{10, 10, 50, 50}, TPointF{0, 0}, false, true, 0.3f);
  EXPECT_TRUE(Traced("FillRect 10 10 14 50"));
  EXPECT_EQ(Rows(10, 20, 6, 1, kRed), TRows{"##++.."});
  EXPECT_EQ(Pixel(12, 49), kBlue);
}

TEST_F(TGDITextTest, BlurLeavesTheCallersPathAlone) {
  for (const Boolean border : {false, true}) {
    Begin(40, 40);
    auto black = Solid(0xFF000000);
    Canvas->FillRectangle(black.get(), 10, 10, 20, 20);
    auto path = NewPath();
    path->AddRectangle(10, 10, 20, 20);
    path->EndPath();
    const Integer points = As<THtPathGDI>(path.get())->PointCount;
    Canvas->BlurRect(TRectF{5, 5, 35, 35}, border ? path.get() : nullptr, 3);
    EXPECT_EQ(As<THtPathGDI>(path.get())->PointCount, points);
    // The edge outside the box is blurred; with the border path the inside stays as drawn.
    EXPECT_NE(Pixel(8, 20), kWhite) << border;
    if (border) EXPECT_EQ(Pixel(20, 20), 0xFF000000u);
  }
}

// ---- Control glyphs -------------------------------------------------------------------------------------------------

TEST_F(TGDITextTest, ControlsPassTheClassicStateBits) {
  struct TCase {
    Boolean Checked, Active, HOver, Disabled;
    Cardinal State;
  };
  for (const TCase& c : {TCase{true, false, false, true, 0x1400 | 0x100}, TCase{false, true, false, false, 0x200},
                         TCase{false, false, true, false, 0x1000}, TCase{false, false, false, false, 0}})
    EXPECT_EQ(THtCanvasGDI::ControlState(c.Checked, c.Active, c.HOver, c.Disabled), c.State);
  Begin(60, 60);
  Canvas->DrawCheck(TRect{10, 10, 23, 23}, 96, true, false, false, true);
  EXPECT_TRUE(Traced("DrawFrameControl 0 0 14 14 4 5376"));
  Canvas->DrawRadio(TRect{30, 10, 43, 23}, 96, false, false, true, false);
  EXPECT_TRUE(Traced("DrawFrameControl 1 1 14 14 4 4100"));
  Canvas->DrawButton(TRect{10, 30, 50, 50}, 96, true, true, false, false);
  EXPECT_TRUE(Traced("DrawFrameControl 0 0 39 19 4 5648"));
  // The check box's frame is drawn where it lies: its corner one pixel up and left of R.
  EXPECT_NE(Pixel(9, 9), kWhite);
  EXPECT_EQ(Pixel(8, 8), kWhite);
}

// ---- Pages and the printer ------------------------------------------------------------------------------------------

TEST(GDIPagesTest, APageIsRecordedOnceAndHasNoMetafileBytes) {
  EXPECT_EQ(THtCanvasGDI::ClassRef()->PrintCanvasClass(), THtMetaCanvasGDI::ClassRef());
  EXPECT_EQ(THtMetaCanvasGDI::ClassRef()->PageClass(), THtPageGDI::ClassRef());
  EXPECT_EQ(THtMetaCanvasGDI::ClassRef()->RefCanvas(), THtCanvasGDI::ClassRef());
  THtPageGDI page(210, 297, 1, 96);
  TObject* first = page.AsMetaFile();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(page.AsMetaFile(), first);
  EXPECT_EQ(static_cast<gfx::TGfxRecording*>(first)->Width(), 794);
  try {
    page.AsMetaFileBytes();
    FAIL() << "metafile bytes";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPageGDI");
  }
}

TEST(GDIPagesTest, ThePrinterTurnsTheNextPageWithinOneJob) {
  TPrinter printer;
  EXPECT_FALSE(printer.Printing());
  EXPECT_THROW(printer.NewPage(), Exception);
  printer.SetPaperSize(210, 297);
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), Exception);
  // A PDF has no hardware margins: the printable area is the sheet, at 96 units per inch.
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::HORZSIZE), 210);
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::PHYSICALWIDTH), 794);
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::HORZRES), 794);
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::LOGPIXELSX), 96);
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::PHYSICALOFFSETX), 0);
  // Portrait, then landscape: the first page was drawn on, so the turn takes the next one.
  EXPECT_EQ(printer.Canvas().Width(), 794);
  printer.SetOrientation(poLandscape);
  EXPECT_EQ(printer.Canvas().Width(), 794);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  EXPECT_EQ(printer.Canvas().Width(), 1123);
  EXPECT_EQ(printer.GetDeviceCaps(TPrinter::HORZSIZE), 297);
  printer.Abort();
  EXPECT_FALSE(printer.Printing());
}

}  // namespace
}  // namespace ht

// Pictures and inline frames: sizes from the picture and the CSS, the placeholder, embedded pictures written back,
// resizing and cropping, and frames that must not fetch or nest without end.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "canvas/document_converters.h"
#include "canvas/images.h"
#include "canvas/pixels/bitmap_data.h"
#include "canvas/testing/test_canvas.h"
#include "document/answering_document_helpers.h"
#include "document/document_test_helpers.h"
#include "document/image_test_helpers.h"
#include "elements/image_element.h"
#include "layout/paint_test_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "canvas/canvas.h"

namespace ht {
namespace {

using image_test::Png;
using testing::Calls;

// The answering document, its pictures and frame texts from the maps below (by URL as written).
struct TPictureDocument : image_test::TAnsweringDocument {
  // Looked up when the document asks, so a test may add entries up to that moment. An address that
  // has no entry answers with empty bytes, which is how the tests make a picture fail.
  std::map<String, THtBytes> Pictures;
  // Works like Pictures for the HTML of inline frames. An empty text stands for a page that can't
  // be had.
  std::map<String, String> Pages;

  // Both callbacks capture this, so a document must stay where it was built: a copy or a move
  // would leave them reading the maps of the old object.
  TPictureDocument() {
    Picture = [this](const String& Url) {
      auto it = Pictures.find(Url);
      return it == Pictures.end() ? THtBytes() : it->second;
    };
    Page = [this](const String& Url) {
      auto it = Pages.find(Url);
      return it == Pages.end() ? String() : it->second;
    };
  }
};

String B64(const THtBytes& Bytes) { return FastBase64Encode(Bytes); }

// ---- Sizes ----------------------------------------------------------------------------------------------------------

struct TSizeCase {
  // Printed with a failed check, since all the cases run inside one test and the line number alone
  // wouldn't tell them apart.
  const char* Behaviour;
  const char16_t* Style;
  Integer PngW, PngH;
  // The content size expected after layout, in CSS pixels.
  Single W, H;
};

// With only one side given, the other follows from the picture's ratio: width 50 of a 200 x 100
// picture gives 50 * 100 / 200 = 25. A max-width of 80 likewise gives 80 x 40, while two given
// sides are taken as they stand, even if they distort the picture.
TEST(ImageElement, LaysOutFromThePictureAndTheCssSize) {
  const TSizeCase cases[] = {
      {"picture alone", u"", 200, 100, 200, 100},
      {"CSS width keeps the ratio", u"width: 50px", 200, 100, 50, 25},
      {"CSS height keeps the ratio", u"height: 50px", 200, 100, 100, 50},
      {"max-width scales both sides", u"max-width: 80px", 200, 100, 80, 40},
      {"both sides set", u"width: 30px; height: 70px", 200, 100, 30, 70},
  };
  for (const TSizeCase& c : cases) {
    TPictureDocument d;
    d.Pictures[u"p.png"] = Png(c.PngW, c.PngH);
    d.Load(String(u"<img id=i src=\"p.png\" style=\"") + c.Style + u"\">");
    TImageElement* img = d.Img(u"i");
    ASSERT_NE(img->HI, nullptr) << c.Behaviour;
    EXPECT_FLOAT_EQ(img->ContentWidth, c.W) << c.Behaviour;
    EXPECT_FLOAT_EQ(img->ContentHeight, c.H) << c.Behaviour;
    // Called once more on an element that already has its size. The result must not drift, for
    // example by scaling a side that was scaled before.
    img->CalcIntrinsicSize();
    EXPECT_FLOAT_EQ(img->ContentWidth, c.W) << c.Behaviour << " (CalcIntrinsicSize)";
    EXPECT_FLOAT_EQ(img->ContentHeight, c.H) << c.Behaviour << " (CalcIntrinsicSize)";
  }
}

TEST(ImageElement, TakesTheCssSizeWhileThePictureLoads) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(200, 100);
  d.Load(u"<img id=i src=\"p.png\" style=\"width: 40px; height: 30px\">");
  TImageElement* img = d.Img(u"i");
  ASSERT_NE(img->HI, nullptr);
  // The picture as the loader holds it before it arrives.
  img->HI->LoadState = 1;
  // Both fields are changed together, because a picture with only one of them set would be in a
  // state between loading and loaded.
  img->HI->Loaded = false;
  Integer w = 0, h = 0;
  Boolean ratio = false;
  // The picture object still exists here, so HI alone doesn't tell whether a size is known.
  // Callers have to go by this result.
  EXPECT_FALSE(img->HasIntrinsicSize(w, h, ratio));
  // Forces a real second layout. The first one ran with the finished picture, so its size would
  // prove nothing about the loading state.
  d.Doc()->NeedRecalc = true;
  d.Relayout();
  EXPECT_FLOAT_EQ(img->ContentWidth, 40);
  EXPECT_FLOAT_EQ(img->ContentHeight, 30);
  // Puts the picture back into its finished state before the document is destroyed at the end of
  // the test.
  img->HI->LoadState = 2;
  img->HI->Loaded = true;
}

struct TMissingCase {
  const char* Behaviour;
  const char16_t* Html;
};

// Neither case has a CSS size, so the fallback of 16 x 16 applies. The first address carries no
// data at all, and the second isn't in Pictures and is answered with empty bytes. At 16 pixels the
// outline is below the limit for dashes that the placeholder test covers.
TEST(ImageElement, AFailedOrMissingPictureIs16By16WithASolidOutline) {
  const TMissingCase cases[] = {
      {"failed picture", u"<img id=i src=\"data:image/png;base64,\">"},
      {"unresolvable URL", u"<img id=i src=\"nowhere.png\">"},
  };
  for (const TMissingCase& c : cases) {
    TPictureDocument d;
    d.Load(c.Html);
    TImageElement* img = d.Img(u"i");
    EXPECT_FLOAT_EQ(img->ContentWidth, 16) << c.Behaviour;
    EXPECT_FLOAT_EQ(img->ContentHeight, 16) << c.Behaviour;
    const std::vector<std::string> rects = Calls(d.Paint(), "DrawRectangle");
    ASSERT_EQ(rects.size(), 1u) << c.Behaviour;
    EXPECT_NE(rects[0].find("#ffdddddd"), std::string::npos) << rects[0];
    EXPECT_EQ(rects[0].find("hpsDash"), std::string::npos) << c.Behaviour << ": " << rects[0];
  }
}

// An SVG data URL is rendered into a recorded picture, not decoded into pixels: the picture still gives the
// element its size and is drawn, as the same URL is drawn as a background.
TEST(ImageElement, ARecordedSvgPictureIsSizedAndDrawnLikeADecodedOne) {
  TPictureDocument d;
  // The markup in the address uses single quotes, because a double quote would end the src
  // attribute.
  d.Load(u"<img id=i src=\"data:image/svg+xml,<svg width='20' height='10'><rect width='20' height='10'/></svg>\">");
  TImageElement* img = d.Img(u"i");
  ASSERT_NE(img->HI, nullptr);
  // No entry in Pictures is needed: the address carries the whole drawing, and it is ready as soon
  // as Load returns.
  EXPECT_EQ(img->HI->LoadState, 2);
  EXPECT_TRUE(img->HI->HasMeta);
  EXPECT_FLOAT_EQ(img->ContentWidth, 20);
  EXPECT_FLOAT_EQ(img->ContentHeight, 10);
  const std::vector<std::string> lines = d.Paint();
  EXPECT_EQ(Calls(lines, "DrawImage").size(), 1u);
  EXPECT_TRUE(Calls(lines, "DrawRectangle").empty()) << "no placeholder";
}

// ---- Placeholder ----------------------------------------------------------------------------------------------------

struct TPlaceholderCase {
  const char* Behaviour;
  Single W, H, Scale;
  // The canvas call that must appear exactly once for the case.
  const char* Op;
  bool Dashed;
};

// The limit is exclusive: 20 x 20 still gets a solid outline, and 30 x 20 shows that one long side
// is enough for dashes. The third case has the same 20 x 20 box as the second and differs only in
// the zoom, so the zoom alone turns the outline into a fill.
TEST(ImageElement, PlaceholderIsDashedAbove20PixelsAndFilledUnderAStrongZoom) {
  const TPlaceholderCase cases[] = {
      {"30 px wide: dashed outline", 30, 20, 1, "DrawRectangle", true},
      {"20 x 20: solid outline", 20, 20, 1, "DrawRectangle", false},
      {"under a 5x zoom: filled", 20, 20, 5, "FillRectangle", false},
  };
  for (const TPlaceholderCase& c : cases) {
    TPictureDocument d;
    d.Load(u"<img id=i src=\"nowhere.png\">");
    TImageElement* img = d.Img(u"i");
    THtCanvas* surface = d.Doc()->Surface.get();
    // The scale must not outlive the case's drawing, so it is set between a saved and a restored
    // state.
    surface->SaveState();
    surface->ScaleTransform(c.Scale, c.Scale);
    // Drops what was logged up to here, so that the count below covers only the direct call to
    // DrawPlaceholder.
    d.P->Log->Clear();
    // The box is passed in directly. The element itself was laid out at 16 x 16, which would not
    // reach the sizes tested here.
    img->DrawPlaceholder(TRectF{0, 0, c.W, c.H});
    surface->RestoreState();
    const std::vector<std::string> lines = Calls(d.P->Lines(), c.Op);
    ASSERT_EQ(lines.size(), 1u) << c.Behaviour;
    // One side is made a std::string so that the texts are compared; two const char pointers would
    // compare addresses.
    if (c.Op == std::string("FillRectangle")) EXPECT_NE(lines[0].find("#50505050"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("hpsDash") != std::string::npos, c.Dashed) << c.Behaviour << ": " << lines[0];
    // The canvas's shared pen is left solid for the next painter.
    EXPECT_EQ(surface->GetPen(0xFF000000u, 1)->GetStyle(), hpsSolid);
  }
}

// ---- Attributes -----------------------------------------------------------------------------------------------------

TEST(ImageElement, SourceIsPercentDecodedAndCopiedAsContent) {
  TPictureDocument d;
  d.Pictures[u"a b.png"] = Png(10, 10);
  // The blanks before the address are dropped and %20 becomes a space before the lookup, which is
  // why the picture is stored under the name with a space.
  d.Load(u"<img id=i src=\"  a%20b.png\" hspace=3 vspace=4>");
  TImageElement* img = d.Img(u"i");
  EXPECT_EQ(img->Url(), u"a b.png");
  EXPECT_EQ(img->Content(), u"a b.png");
  ASSERT_NE(img->HI, nullptr);
  // One hspace value sets both the left and the right margin, and one vspace value both the top
  // and the bottom one.
  EXPECT_FLOAT_EQ(img->MarginLeft, 3);
  EXPECT_FLOAT_EQ(img->MarginRight, 3);
  EXPECT_FLOAT_EQ(img->MarginTop, 4);
  EXPECT_FLOAT_EQ(img->MarginBottom, 4);
  // Presentational spacing is not written into "style".
  EXPECT_EQ(img->GetAttribute(u"style"), u"");
}

// The border attribute frames the picture outside its attribute size, as mail clients write it; anything but
// digits adds nothing.
TEST(ImageElement, BorderAttributeFramesThePictureOutsideItsSize) {
  // Blanks around the digits are allowed, so " 3 " counts as 3. The value with a second
  // declaration in it must be refused as a whole: it gives neither a border of 1 nor an absolute
  // position. A minus sign isn't a digit, so "-2" gives 0, as the empty value does.
  const struct {
    const char16_t* Value;
    Single Width;
  } cases[] = {{u"1", 1}, {u" 3 ", 3}, {u"0", 0}, {u"1px;position:absolute", 0}, {u"-2", 0}, {u"", 0}};
  for (const auto& c : cases) {
    TPictureDocument d;
    d.Pictures[u"a.png"] = Png(10, 10);
    d.Load(u"<p>x<img id=i src=\"a.png\" width=30 height=20 border=\"" + String(c.Value) + u"\">y</p>");
    TImageElement* img = d.Img(u"i");
    const std::string what = Utf16ToUtf8(c.Value);
    EXPECT_FLOAT_EQ(img->Style()->BorderLeftWidthPx(), c.Width) << what;
    EXPECT_FLOAT_EQ(img->Style()->BorderTopWidthPx(), c.Width) << what;
    // The content box keeps the attribute size whatever the border is. With a border of 3 the
    // framed picture takes 30 + 2 * 3 = 36 pixels across.
    EXPECT_FLOAT_EQ(img->ContentWidth, 30) << what;
    EXPECT_FLOAT_EQ(img->ContentHeight, 20) << what;
    EXPECT_EQ(img->Style()->Position(), epStatic) << what;
    EXPECT_EQ(img->GetAttribute(u"style"), u"") << what;
  }
}

TEST(ImageElement, ANewUrlDropsThePicture) {
  TPictureDocument d;
  d.Pictures[u"a.png"] = Png(10, 10);
  d.Pictures[u"b.png"] = Png(30, 20);
  d.Load(u"<img id=i src=\"a.png\">");
  TImageElement* img = d.Img(u"i");
  ASSERT_NE(img->HI, nullptr);
  // Setting the attribute only drops the old picture and marks the document. The new picture comes
  // with the next layout, so HI is null in between and must not be used there.
  img->SetAttribute(u"src", u"b.png");
  EXPECT_EQ(img->HI, nullptr);
  EXPECT_TRUE(d.Doc()->NeedRecalc);
  d.Relayout();
  // The width of b.png, not the 10 kept from a.png.
  EXPECT_FLOAT_EQ(img->ContentWidth, 30);
}

TEST(ImageElement, EmbeddedPictureIsWrittenBackAsItsDataUrl) {
  const THtBytes png = Png(3, 2);
  // The expected address is built from the same bytes, so the check on the written HTML covers the
  // whole text and not just its prefix.
  const String url = u"data:image/png;base64," + B64(png);
  TPictureDocument d;
  d.Load(u"<p><img id=i src=\"" + url + u"\"></p>");
  TImageElement* img = d.Img(u"i");
  ASSERT_NE(img->HI, nullptr);
  EXPECT_TRUE(img->Embedded());
  EXPECT_EQ(img->InlinePrefix, u"data:image/png;base64,");
  // An embedded picture leaves the attribute empty, so code that needs the address can't rely on
  // src alone and has to consider Embedded and InlinePrefix too.
  EXPECT_EQ(img->GetAttribute(u"src"), u"");
  // Body may be null for a fragment like this one; the document then writes its own content.
  const std::string html = Utf16ToUtf8(d.Doc()->Body() ? d.Doc()->Body()->InnerHTML() : d.Doc()->InnerHTML());
  EXPECT_NE(html.find("src=\"" + Utf16ToUtf8(url) + "\""), std::string::npos) << html;
  // Writing leaves the large text out of memory again.
  EXPECT_EQ(img->GetAttribute(u"src"), u"");
}

// ---- Resizing and cropping ------------------------------------------------------------------------------------------

TEST(ImageElement, ResizeWritesBothAttributesAndDeclarations) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(200, 100);
  d.Load(u"<img id=i src=\"p.png\">");
  TImageElement* img = d.Img(u"i");
  // Only the width was dragged.
  d.Doc()->SizingElement = img;
  // The height isn't dragged and stays at the laid out 100. It doesn't follow the ratio, which
  // would give 60.
  img->SetUserWidth(120);
  img->ApplyUserSize();
  d.Doc()->SizingElement = nullptr;
  EXPECT_EQ(img->GetAttribute(u"width"), u"120");
  EXPECT_EQ(img->GetAttribute(u"height"), u"100");
  const std::string style = Utf16ToUtf8(img->GetAttribute(u"style"));
  EXPECT_NE(style.find("width:120px"), std::string::npos) << style;
  EXPECT_NE(style.find("height:100px"), std::string::npos) << style;
  // The dragged width is used up once it has been written to the element.
  EXPECT_EQ(img->UserWidth(), 0);
}

// Decodes the test pictures (only their headers exist) into bitmaps of their size and encodes a bitmap as the header
// of a PNG of its size.
class TTestImageConverter : public IHtImageConverter {
 public:
  String MetafiletoHTML(const THtBytes&) override { return String(); }
  std::unique_ptr<THtBitmapData> DecodeJPEG(const THtBytes&) override { return nullptr; }
  std::unique_ptr<THtBitmapData> DecodePNG(const THtBytes& AData) override {
    // A PNG starts with 8 bytes of signature and 8 bytes of length and type of its first chunk.
    // The width follows at byte 16 and the height at byte 20, so 24 bytes are the least that hold
    // both.
    if (AData.size() < 24) return nullptr;
    const auto be = [&](size_t at) {
      // PNG numbers have their highest byte first: the bytes 0, 0, 0, 200 give 200.
      return static_cast<Integer>((AData[at] << 24) | (AData[at + 1] << 16) | (AData[at + 2] << 8) | AData[at + 3]);
    };
    return std::make_unique<THtBitmapData>(be(16), be(20), 32);
  }
  std::unique_ptr<THtBitmapData> DecodeGIF(const THtBytes&) override { return nullptr; }
  // Pixels are ignored and only the size survives. A test can therefore predict the exact bytes of
  // a cropped picture by calling Png with the expected size.
  THtBytes EncodePNG(const THtBitmapData& ABitmap) override {
    ++Encoded;
    return Png(static_cast<uint32_t>(ABitmap.Width()), static_cast<uint32_t>(ABitmap.Height()));
  }
  // Lets a test prove that no encoding took place, which the unchanged picture alone wouldn't
  // show.
  int Encoded = 0;
};

// The registration is shared by the whole program, so the destructor has to undo it: the test that
// crops without a converter depends on none being left. Declare it before the document, so that it
// is destroyed after it.
struct TConverterUse {
  std::shared_ptr<TTestImageConverter> C = std::make_shared<TTestImageConverter>();
  TConverterUse() { THtDocumentConverter::RegisterImageConverter(C); }
  ~TConverterUse() { THtDocumentConverter::RegisterImageConverter(nullptr); }
};

// A Shift-resize of the image from its right edge to UserWidth.
void CropTo(TPictureDocument& D, TImageElement* Img, Integer UserWidth) {
  // The crop mark, the element and the handle describe the running drag and have to be in place
  // before ApplyUserSize reads them. Without the crop mark the same call resizes the picture, as
  // in the test above. Mark and element are cleared afterwards so that later painting sees no
  // drag.
  THtDocument* doc = D.Doc();
  doc->FCropMark = true;
  doc->SizingElement = Img;
  doc->FSizingHandle = 5;
  Img->SetUserWidth(UserWidth);
  Img->ApplyUserSize();
  doc->SizingElement = nullptr;
  doc->FCropMark = false;
}

// 199 against a width of 200 is a difference of one pixel, which counts as no crop. The converter
// is registered so that the result can't be put down to a missing one.
TEST(ImageElement, ShiftResizeWithinAPixelChangesNothing) {
  TConverterUse converter;
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(200, 100);
  d.Load(u"<img id=i src=\"p.png\" style=\"resize: both\">");
  TImageElement* img = d.Img(u"i");
  THtImage* before = img->HI;
  CropTo(d, img, 199);
  // Comparing the pointers shows that the picture was not even replaced by an equal one.
  EXPECT_EQ(img->HI, before);
  EXPECT_EQ(img->InlinePrefix, u"");
  EXPECT_EQ(img->GetAttribute(u"src"), u"p.png");
  EXPECT_EQ(converter.C->Encoded, 0);
  EXPECT_EQ(img->UserWidth(), 0);
}

// The source is decoded to a 200 x 100 bitmap, cut to 100 x 100 and encoded again. The height
// stays, because the drag came from the right edge, and the result is embedded in place of the
// p.png address.
TEST(ImageElement, CroppingAPngToItsLeftHalfGivesAPngDataUrlOfHalfTheWidth) {
  TConverterUse converter;
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(200, 100);
  d.Load(u"<p><img id=i src=\"p.png\" style=\"resize: both\"></p>");
  TImageElement* img = d.Img(u"i");
  CropTo(d, img, 100);
  ASSERT_NE(img->HI, nullptr);
  EXPECT_EQ(img->HI->Width, 100);
  EXPECT_EQ(img->HI->Height, 100);
  EXPECT_EQ(img->InlinePrefix, u"data:image/png;base64,");
  const std::string html = Utf16ToUtf8(img->GetOuterHTML());
  EXPECT_NE(html.find("src=\"data:image/png;base64," + Utf16ToUtf8(B64(Png(100, 100))) + "\""), std::string::npos)
      << html;
}

// No TConverterUse here, so the picture can't be decoded. The element must then keep its picture
// and address and not lose them halfway.
TEST(ImageElement, CroppingWithoutAConverterDoesNothing) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(200, 100);
  d.Load(u"<img id=i src=\"p.png\" style=\"resize: both\">");
  TImageElement* img = d.Img(u"i");
  THtImage* before = img->HI;
  CropTo(d, img, 100);
  EXPECT_EQ(img->HI, before);
  EXPECT_EQ(img->GetAttribute(u"src"), u"p.png");
}

// ---- Painting -------------------------------------------------------------------------------------------------------

TEST(ImageElement, DraggedPictureIsPaintedAtOpacityOneFifth) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(20, 10);
  d.Load(u"<img id=i src=\"p.png\">");
  TImageElement* img = d.Img(u"i");
  std::vector<std::string> images = Calls(d.Paint(), "DrawImage");
  ASSERT_EQ(images.size(), 1u);
  // The opacity is the last field of a logged DrawImage line, so the text after the last blank is
  // compared.
  EXPECT_EQ(images[0].substr(images[0].rfind(' ') + 1), "1");
  // The flag is set directly and no layout follows: it affects painting only, and the next Paint
  // must pick it up.
  img->Flags.Include(efDragMoved);
  images = Calls(d.Paint(), "DrawImage");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].substr(images[0].rfind(' ') + 1), ".2");
}

TEST(ImageElement, BorderedPictureIsClippedToItsBorder) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(20, 10);
  d.Load(u"<img id=i src=\"p.png\" style=\"border: 2px solid red; border-radius: 4px\">");
  const std::vector<std::string> lines = d.Paint();
  // The line count stands for "not found", which the assertion below catches. If there are several
  // pictures, the last one is taken.
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (testing::StartsWith(lines[i], "DrawImage ")) at = i;
  ASSERT_LT(at, lines.size());
  EXPECT_TRUE(testing::ClippedAt(lines, at));
  // Clipping needs a saved canvas state. An index of -1 after painting shows that each save was
  // matched by a restore.
  EXPECT_EQ(d.P->Doc->Surface->StateStackIndex(), -1);
}

// Without blending the picture paints a translucent tint over itself. With blending it must not,
// because the selection is collected as rectangles and drawn in one go; a tint as well would
// darken the picture twice.
TEST(ImageElement, SelectedPictureIsTintedOrAddedToTheBlendedSelection) {
  for (const bool blended : {false, true}) {
    TPictureDocument d;
    d.Pictures[u"p.png"] = Png(20, 10);
    d.Load(u"<p>a<img id=i src=\"p.png\">b</p>", [&](THtDocument* Doc) { Doc->BlendedSelection = blended; });
    d.Doc()->Selection->SelectAll();
    const std::vector<std::string> lines = d.Paint();
    Boolean tinted = false;
    // The tint is recognised by how its colour starts, so other fills on the page don't count.
    for (const std::string& l : Calls(lines, "FillRectangle")) tinted = tinted || l.find("(#30") != std::string::npos;
    EXPECT_EQ(tinted, !blended) << Calls(lines, "FillRectangle").size();
    if (blended) EXPECT_FALSE(d.Doc()->SelectionRects().empty());
  }
}

TEST(ImageElement, LazyPictureIsFetchedAtItsFirstPaint) {
  TPictureDocument d;
  d.Pictures[u"p.png"] = Png(20, 10);
  // Set through the callback of Load, because afterwards would be too late: without lazy loading
  // the picture is already there when Load returns.
  d.Load(u"<img id=i src=\"p.png\">", [](THtDocument* Doc) { Doc->LazyImageLoading = true; });
  TImageElement* img = d.Img(u"i");
  EXPECT_EQ(img->HI, nullptr);
  // Cleared so that the true value checked below can only come from the paint.
  d.Doc()->NeedRecalc = false;
  (void)d.Paint();
  ASSERT_NE(img->HI, nullptr);
  // Painting must not change the layout it is working from, so it only asks for a new one. The
  // picture's size takes effect in the Relayout that follows.
  EXPECT_TRUE(d.Doc()->NeedRecalc);
  d.Relayout();
  EXPECT_FLOAT_EQ(img->ContentWidth, 20);
}

TEST(ImageElement, SurfaceTakingImageReferencesGetsOnlyTheUrl) {
  // The flags belong to the canvas class and so reach the documents of other tests. They are put
  // back right after the paint and before the first ASSERT, which would leave the test early on
  // failure.
  const THtCanvasFlags saved = THtTestCanvas::ClassRef()->GetFlags();
  THtCanvasFlags flags = saved;
  flags.Include(hcfSupportsImageRef);
  THtTestCanvas::ClassRef()->SetFlags(flags);
  TPictureDocument d;
  int asked = 0;
  d.Load(u"<img id=i src=\"p.png\" style=\"width: 40px; height: 30px\">", [&](THtDocument* Doc) {
    // Counts requests and would answer with a valid picture, so a stray fetch shows up in the
    // count.
    Doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
      ++asked;
      return Png(20, 10);
    };
  });
  TImageElement* img = d.Img(u"i");
  const std::vector<std::string> images = Calls(d.Paint(), "DrawImage");
  THtTestCanvas::ClassRef()->SetFlags(saved);
  ASSERT_NE(img->HI, nullptr);
  EXPECT_EQ(img->HI->URL, u"p.png");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(images.size(), 1u);
  // The size comes from the CSS alone, as the picture's own size is never learned on such a
  // canvas.
  EXPECT_FLOAT_EQ(img->ContentWidth, 40);
}

// The same drag to half the width is painted in two ways. A resize draws the picture and then a
// half transparent preview at the new size. A crop draws the picture once and lays a single white
// veil over it.
TEST(ImageElement, SizingShowsThePictureOrVeilsWhatACropDrops) {
  for (const bool crop : {false, true}) {
    TPictureDocument d;
    d.Pictures[u"p.png"] = Png(200, 100);
    d.Load(u"<img id=i src=\"p.png\" style=\"resize: both\">");
    TImageElement* img = d.Img(u"i");
    d.Doc()->SizingElement = img;
    d.Doc()->FSizingHandle = 5;
    d.Doc()->FCropMark = crop;
    img->SetUserWidth(100);
    const std::vector<std::string> lines = d.Paint();
    // The drag is ended before the checks, so that a failing assertion doesn't leave the document
    // in the middle of one.
    d.Doc()->SizingElement = nullptr;
    d.Doc()->FCropMark = false;
    img->SetUserWidth(0);
    const std::vector<std::string> images = Calls(lines, "DrawImage");
    const std::vector<std::string> fills = Calls(lines, "FillPath");
    if (crop) {
      ASSERT_EQ(fills.size(), 1u);
      EXPECT_NE(fills[0].find("#bbffffff"), std::string::npos) << fills[0];
      EXPECT_EQ(images.size(), 1u);
    } else {
      ASSERT_EQ(images.size(), 2u);
      // The preview is 100 x 100: the width follows the drag, and the height keeps its old value.
      EXPECT_NE(images[1].find(" 0,0,100,100 .5"), std::string::npos) << images[1];
      EXPECT_TRUE(fills.empty());
    }
  }
}

// ---- Inline frames --------------------------------------------------------------------------------------------------

TEST(IFrameElement, EditorModeShowsThePlaceholderWithItsSize) {
  TPictureDocument d;
  d.Pages[u"inner.html"] = u"<p>inner</p>";
  d.Load(u"<iframe id=f src=\"inner.html\" style=\"width: 300px; height: 150px\"></iframe>",
         [](THtDocument* Doc) { Doc->EditorMode = true; });
  // The cast holds because Img finds the element by id and the markup gives that id to an iframe.
  auto* frame = static_cast<TIFrameElement*>(d.Img(u"f"));
  EXPECT_EQ(frame->InnerDocument(), nullptr);
  const std::vector<std::string> lines = d.Paint();
  // TextAt gives a position in the log, and a negative one means the text wasn't drawn.
  EXPECT_GE(testing::TextAt(lines, "IFRAME 300x150"), 0);
  const std::vector<std::string> rects = Calls(lines, "DrawRectangle");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NE(rects[0].find("#ff909090"), std::string::npos) << rects[0];
  // Indexing adds a zero entry for an address that was never asked for, so 0 here means no fetch
  // at all.
  EXPECT_EQ(d.Fetches[u"inner.html"], 0);
}

TEST(IFrameElement, NestedDocumentIsFetchedOnceAndPainted) {
  TPictureDocument d;
  d.Pages[u"inner.html"] = u"<p>inner text</p>";
  d.Load(u"<iframe id=f src=\"inner.html\" style=\"width: 300px; height: 150px\"></iframe>");
  auto* frame = static_cast<TIFrameElement*>(d.Img(u"f"));
  ASSERT_NE(frame->InnerDocument(), nullptr);
  EXPECT_EQ(frame->InnerDocument()->CurrentFile, u"/pages/inner.html");
  // Each round forces a layout and a paint, the two moments at which a frame could fetch its page
  // again.
  for (int i = 0; i < 3; ++i) {
    d.Doc()->NeedRecalc = true;
    d.Relayout();
    (void)d.Paint();
  }
  EXPECT_EQ(d.Fetches[u"inner.html"], 1);
  EXPECT_EQ(frame->FetchCount, 1);
  EXPECT_FLOAT_EQ(frame->ContentWidth, 300);
  // A new URL builds the document again.
  d.Pages[u"other.html"] = u"<p>other</p>";
  // The page is put into Pages first, since the lookup happens during the next layout. No
  // NeedRecalc is set by hand here: SetUrl itself must see to it that the layout isn't skipped.
  frame->SetUrl(u"other.html");
  d.Relayout();
  EXPECT_EQ(d.Fetches[u"other.html"], 1);
  ASSERT_NE(frame->InnerDocument(), nullptr);
  EXPECT_EQ(frame->InnerDocument()->CurrentFile, u"/pages/other.html");
}

// The failure has to be remembered. Otherwise a frame without a document would look like one not
// yet loaded and would ask again at each layout.
TEST(IFrameElement, AMissingPageIsAskedForOnce) {
  TPictureDocument d;
  d.Load(u"<iframe id=f src=\"missing.html\" style=\"width: 30px; height: 20px\"></iframe>");
  auto* frame = static_cast<TIFrameElement*>(d.Img(u"f"));
  for (int i = 0; i < 3; ++i) {
    d.Doc()->NeedRecalc = true;
    d.Relayout();
    (void)d.Paint();
  }
  EXPECT_EQ(frame->InnerDocument(), nullptr);
  EXPECT_EQ(d.Fetches[u"missing.html"], 1);
}

// A frame of 100 x 50 showing Src.
String Frame(const String& Src, const String& Id = String()) {
  // Used both for the outer markup and for the pages inside. Frames inside pages are given no id,
  // so "f" names the outer frame.
  return u"<iframe" + (Id.empty() ? String() : u" id=" + Id) + u" style=\"width: 100px; height: 50px\" src=\"" + Src +
         u"\"></iframe>";
}

// The text of the page is shared, but each frame must still build a document for itself to show.
TEST(IFrameElement, FramesOfOnePageReadItOnceAndEachShowsIt) {
  TPictureDocument d;
  d.Pages[u"inner.html"] = u"<p>inner text</p>";
  d.Load(Frame(u"inner.html", u"a") + Frame(u"inner.html", u"b") + Frame(u"inner.html", u"c"));
  (void)d.Paint();
  for (const char16_t* id : {u"a", u"b", u"c"}) {
    auto* frame = static_cast<TIFrameElement*>(d.Img(id));
    ASSERT_NE(frame->InnerDocument(), nullptr) << Utf16ToUtf8(id);
    EXPECT_EQ(frame->InnerDocument()->CurrentFile, u"/pages/inner.html");
  }
  EXPECT_EQ(d.Fetches[u"inner.html"], 1);
}

// Levels of documents below a frame.
int Levels(TIFrameElement* F) {
  // A frame without a document counts 0, which is how a refused or failed frame ends the
  // recursion. Otherwise the deepest frame inside decides: a frame showing a, which shows b, whose
  // frame is refused, gives 2.
  THtDocument* inner = F->InnerDocument();
  if (!inner) return 0;
  int below = 0;
  for (TElement* e = inner; e; e = e->NextElement())
    if (Is<TIFrameElement>(e)) below = std::max(below, Levels(static_cast<TIFrameElement*>(e)));
  return 1 + below;
}

struct TNestingCase {
  const char* Behaviour;
  std::map<String, String> Pages;
  int Levels;
  // Null where every page of the case may be fetched.
  const char16_t* NeverFetched;
};

// The cases take the outer document to be top.html. A frame is refused when its page is already
// open above it, so a shown in b shown in a stops at 2 levels. The second case shows that paths
// are compared after resolving them: ./sub/../top.html is top.html again.
TEST(IFrameElement, SelfAndMutuallyIncludingFramesStop) {
  const TNestingCase cases[] = {
      {"a frame of its own document", {{u"top.html", Frame(u"top.html")}}, 0, u"top.html"},
      {"the same file by another name", {{u"./sub/../top.html", u"<p>x</p>"}}, 0, u"./sub/../top.html"},
      {"two documents showing each other", {{u"a.html", Frame(u"b.html")}, {u"b.html", Frame(u"a.html")}}, 2, nullptr},
      {"a document showing the one above it", {{u"a.html", Frame(u"top.html")}}, 1, u"top.html"},
  };
  for (const TNestingCase& c : cases) {
    TPictureDocument d;
    d.Pages = c.Pages;
    // The map is sorted, so the first key is the page of the outer frame: a.html comes before
    // b.html.
    const String first = c.Pages.begin()->first;
    d.Load(Frame(first, u"f"));
    auto* frame = static_cast<TIFrameElement*>(d.Img(u"f"));
    (void)d.Paint();
    EXPECT_EQ(Levels(frame), c.Levels) << c.Behaviour;
    for (const auto& [url, n] : d.Fetches) EXPECT_LE(n, 1) << c.Behaviour << ": " << Utf16ToUtf8(url);
    // Asks with count and not by index, since indexing would add the entry it is looking for.
    if (c.NeverFetched) EXPECT_EQ(d.Fetches.count(c.NeverFetched), 0u) << c.Behaviour;
  }
}

TEST(IFrameElement, NestingStopsFourDocumentsDown) {
  // No page repeats in this chain, so the check for pages already open never applies and only the
  // depth limit can end it. The ten pages are well beyond that limit.
  TPictureDocument d;
  for (int i = 0; i < 10; ++i)
    d.Pages[u"p" + IntToStr(i) + u".html"] = Frame(u"p" + IntToStr(i + 1) + u".html");
  d.Load(Frame(u"p0.html", u"f"));
  auto* frame = static_cast<TIFrameElement*>(d.Img(u"f"));
  (void)d.Paint();
  EXPECT_EQ(Levels(frame), TIFrameElement::kMaxNesting);
  // The pages p0 to p3 fill the four levels. The frame in p3 must be refused before its page is
  // fetched, not after.
  EXPECT_EQ(d.Fetches.count(u"p4.html"), 0u);
}

}  // namespace
}  // namespace ht

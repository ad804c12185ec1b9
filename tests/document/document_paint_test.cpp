// The document's paint: the recorded lists of a small gallery, the pass's guards (no nested pass, a failing element
// ends the scene, an empty clip paints nothing), the back buffer, the cached replay, paged output, the selection
// highlight, running elements, the resize hint, the raw paint, and the two point queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/path.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

// A test canvas that keeps a cached scene: CachedDraw is logged with what it is given.
class TCachingTestCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TCachingTestCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TCachingTestCanvas() { FCached = true; }
  void CachedDraw(TObject*, const TRect& R, Single DocOffsetX, Single DocOffsetY, Cardinal, Single ADocScale) override {
    Log().Add(THtLogLine(u"CachedDraw").Rect(R).Num(DocOffsetX).Num(DocOffsetY).Num(ADocScale).Take());
  }
};
HT_DEFINE_CLASS(TCachingTestCanvas)

// A back buffer with pixels: what the document fills is kept, and how it is put on the target is recorded.
class TPixelBitmap : public THtBitmap {
  HT_DECLARE_CLASS(TPixelBitmap, THtBitmap)

 public:
  TPixelBitmap(Integer AWidth, Integer AHeight, Boolean DIB)
      : THtBitmap(AWidth, AHeight, DIB), W(AWidth), H(AHeight), Pixels(size_t(AWidth) * size_t(AHeight), 0xFFABCDEFu) {
    ++Made;
  }
  Integer GetWidth() const override { return W; }
  Integer GetHeight() const override { return H; }
  TObject* GetCanvas() const override { return const_cast<TPixelBitmap*>(this); }
  void FillRect(const TRect& R, Cardinal Color) override {
    for (Integer y = std::max(0, R.Top); y < std::min(H, R.Bottom); ++y)
      for (Integer x = std::max(0, R.Left); x < std::min(W, R.Right); ++x) Pixels[size_t(y) * size_t(W) + size_t(x)] = Color;
  }
  void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, Boolean AlphaBlend) override {
    LastTarget = Canvas, LastRect = R, LastAlpha = Alpha, LastBlend = AlphaBlend, ++Drawn;
  }
  void SetSize(Integer NewWidth, Integer NewHeight) override {
    W = NewWidth, H = NewHeight, ++Resized;
    Pixels.assign(size_t(W) * size_t(H), 0xFFABCDEFu);
  }

  Integer W, H;
  std::vector<Cardinal> Pixels;
  static inline int Made = 0;
  int Resized = 0, Drawn = 0;
  TObject* LastTarget = nullptr;
  TRectF LastRect;
  Byte LastAlpha = 0;
  Boolean LastBlend = false;
};
HT_DEFINE_CLASS(TPixelBitmap)

class TPixelBufferCanvasMeta : public THtTestCanvasMeta {
 public:
  using THtTestCanvasMeta::THtTestCanvasMeta;
  THtBitmapClass BitmapClass() const override { return TPixelBitmap::ClassRef(); }
};
template <class T>
using TPixelBufferCanvasMetaImpl = THtCanvasMetaImplOf<T, TPixelBufferCanvasMeta>;

class TPixelBufferCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TPixelBufferCanvas, THtTestCanvas, TPixelBufferCanvasMeta, TPixelBufferCanvasMetaImpl)

 public:
  TPixelBufferCanvas() = default;
};
HT_DEFINE_CLASS(TPixelBufferCanvas)

// A canvas that makes text objects, so text is painted the merged way that reports selected pieces.
class TSilentTextObject : public THtTextObject {
 public:
  void SetColor(Cardinal, Integer, Integer) override {}
  void SetStyle(THtFontStyles, Integer, Integer, Cardinal, TCSSTextDecorationStyle) override {}
  void SetAlignment(THAlign) override {}
};

class TTextObjectCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TTextObjectCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TTextObjectCanvas() = default;
  std::unique_ptr<THtTextObject> CreateTextObject(StringView, THtFont*, const THtTextStyle&, const TRectF&, Integer,
                                                  Integer) override {
    return std::make_unique<TSilentTextObject>();
  }
  void DrawTextObject(THtTextObject*, const TRectF&, THtFont*) override {}
};
HT_DEFINE_CLASS(TTextObjectCanvas)

namespace {

// The host's target: any object; the test canvases draw on nothing.
TObject gTarget;
const TRect kView{0, 0, 800, 600};

struct TDoc {
  std::unique_ptr<THtDocument> Doc;
  std::shared_ptr<THtCanvasLog> Log = std::make_shared<THtCanvasLog>();

  explicit TDoc(const String& Html, THtCanvasClass Cls = THtTestCanvas::ClassRef()) {
    Doc = Construct<THtDocument>(Cls);
    Doc->SetInnerHTML(Html);
    Doc->RecalcIndexes();
    Doc->CalcSize(800, 600);
    if (auto* c = dynamic_cast<THtTestCanvas*>(Doc->Surface.get())) c->SetLog(Log);
    Log->Clear();
  }
  THtTestCanvas& Canvas() const { return static_cast<THtTestCanvas&>(*Doc->Surface); }
  TElement* Get(const String& Id) const {
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  void Draw(Single OffsetX = 0, Single OffsetY = 0, TRect Clip = kView) {
    Doc->Draw(&gTarget, kView, Clip, OffsetX, OffsetY, 0);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const String& l : Log->Lines()) out.push_back(Utf16ToUtf8(l));
    return out;
  }
  int Count(const std::string& Prefix) const {
    int n = 0;
    for (const std::string& l : Lines()) n += l.rfind(Prefix, 0) == 0;
    return n;
  }
};

// The recording canvas measures and makes its objects with the test canvas's classes.
struct TMetaReference {
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  TMetaReference() { HtMetaRefCanvasClass = THtTestCanvas::ClassRef(); }
  ~TMetaReference() { HtMetaRefCanvasClass = Saved; }
};

// What a list of records draws, in the test canvas's notation.
std::string Replayed(const THtMetaList& List) {
  auto canvas = Construct<THtTestCanvas>();
  auto log = std::make_shared<THtCanvasLog>();
  canvas->SetLog(log);
  // Records cull against the scene: one that holds everything.
  THtCanvasScene scene;
  scene.Init(TRect{0, 0, 100000, 100000}, nullptr);
  canvas->BeginScene(scene);
  log->Clear();
  const_cast<THtMetaList&>(List).Play(canvas.get(), 1);
  return Utf16ToUtf8(log->Text());
}

std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// ---- The gallery ----------------------------------------------------------------------------------------------------

TEST(DocumentPaintGallery, RecordedListsAreTheCheckedInOnesOnEveryPaint) {
  TMetaReference reference;
  for (const char* name : {"balloons", "layers", "overflow"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(TAMBERLOOK_DOCUMENT_DATA_DIR) + "/paint/" + name;
    const std::string html = ReadFile(base + ".html");
    ASSERT_FALSE(html.empty()) << base;
    TDoc d(Utf8ToUtf16(html), THtMetaCanvas::ClassRef());
    auto* meta = static_cast<THtMetaCanvas*>(d.Doc->Surface.get());
    d.Draw();
    ASSERT_NE(meta->Meta(), nullptr);
    const std::string first = Replayed(*meta->Meta());
    meta->Meta()->Clear();
    d.Draw();
    EXPECT_EQ(Replayed(*meta->Meta()), first) << "a second paint recorded another list";
    if (std::getenv("HT_UPDATE_GOLDENS")) {
      std::ofstream(base + ".expected", std::ios::binary) << first;
      continue;
    }
    EXPECT_EQ(first, ReadFile(base + ".expected")) << "HT_UPDATE_GOLDENS=1 writes " << base << ".expected";
  }
}

// ---- Guards of the pass -----------------------------------------------------------------------------------------------

TEST(DocumentDraw, ARepaintDuringThePassOnlyMarksIt) {
  TDoc d(u"<p id=p>text</p>");
  int repaints = 0;
  d.Doc->OnRepaint = [&](TObject*) { ++repaints; };
  Boolean paintingSeen = false;
  d.Doc->BeforeElementDraw = [&](TElement* E) {
    if (E->GetAttribute(u"id") != u"p") return;
    paintingSeen = d.Doc->Painting;
    d.Doc->Repaint();
    // A nested Draw is refused as well.
    d.Draw();
  };
  d.Draw();
  EXPECT_TRUE(paintingSeen);
  EXPECT_EQ(repaints, 0);
  EXPECT_TRUE(d.Doc->NeedRepaint);
  EXPECT_FALSE(d.Doc->Painting);
  EXPECT_EQ(d.Count("BeginScene"), 1);
  // The host paints again; nothing asks for more.
  d.Doc->BeforeElementDraw = nullptr;
  d.Draw();
  EXPECT_FALSE(d.Doc->NeedRepaint);
}

// One element's failure (a font that cannot be made, a picture that cannot be drawn) ends that element's paint
// only: the surface states it opened are restored on the way out and the rest of the message paints.
TEST(DocumentDraw, AnElementThatThrowsEndsOnlyItsOwnPaintWithTheStateStackBalanced) {
  // The failing paragraph paints inside a clipped, transformed box: two saved states are open when it throws.
  TDoc d(u"<div id=clip style='overflow:hidden;height:50px;transform:scale(2)'><p id=bad>x</p></div>"
         u"<div><p id=bad>y</p><p>beside</p></div><p>after</p>");
  d.Doc->BeforeElementDraw = [](TElement* E) {
    if (E->GetAttribute(u"id") == u"bad") throw Exception(String(u"paint failed"));
  };
  EXPECT_NO_THROW(d.Draw());
  const std::vector<std::string> lines = d.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "EndScene");
  EXPECT_EQ(d.Count("SaveState"), d.Count("RestoreState"));
  EXPECT_EQ(d.Canvas().StateStackIndex(), -1);
  EXPECT_FALSE(d.Doc->Painting);
  const std::string text = Utf16ToUtf8(d.Log->Text());
  EXPECT_EQ(text.find("\"y\""), std::string::npos) << text;
  EXPECT_NE(text.find("beside"), std::string::npos) << text;
  EXPECT_NE(text.find("after"), std::string::npos) << text;
  // The root itself failing still ends the scene, and the next frame paints whole.
  d.Doc->BeforeElementDraw = [](TElement* E) {
    if (E == E->Document) throw Exception(String(u"paint failed"));
  };
  d.Log->Clear();
  EXPECT_NO_THROW(d.Draw());
  EXPECT_EQ(d.Count("EndScene"), 1);
  d.Doc->BeforeElementDraw = nullptr;
  d.Log->Clear();
  d.Draw();
  EXPECT_EQ(d.Count("EndScene"), 1);
}

TEST(DocumentDraw, AFailingFrameIsSwallowedOnlyAtDesignTime) {
  TDoc d(u"<p id=bad>x</p>");
  d.Doc->BeforeBeginScene = [](TObject*, THtCanvasScene&) { throw Exception(String(u"frame failed")); };
  TComponent host;
  d.Doc->Control = &host;
  EXPECT_THROW(d.Draw(), Exception);
  host.SetDesigning(true);
  EXPECT_NO_THROW(d.Draw());
  EXPECT_FALSE(d.Doc->Painting);
}

TEST(DocumentDraw, AnEmptyClipPaintsNothingAndKeepsTheRequest) {
  struct TCase {
    TRect Clip;
    Boolean NeedRepaint;
  };
  for (const TCase& c : {TCase{{10, 10, 10, 300}, true}, TCase{{10, 10, 300, 10}, false},
                         TCase{{10, 10, 5, 300}, true}}) {
    TDoc d(u"<p>x</p>");
    d.Doc->NeedRepaint = c.NeedRepaint;
    d.Draw(0, 0, c.Clip);
    EXPECT_TRUE(d.Lines().empty());
    EXPECT_EQ(d.Doc->NeedRepaint, c.NeedRepaint);
    EXPECT_FALSE(d.Doc->Painting);
  }
}

TEST(DocumentDraw, ARepaintWithoutAHostPaintsTheLastSceneAtOnce) {
  TDoc d(u"<p>x</p>");
  d.Draw(0, -5);
  d.Log->Clear();
  d.Doc->NeedRepaint = true;
  d.Doc->Repaint();
  EXPECT_EQ(d.Count("BeginScene scene(0,0,800,600,"), 1);
  EXPECT_NE(d.Lines().front().find("OffsetY=-5"), std::string::npos) << d.Lines().front();
  EXPECT_FALSE(d.Doc->NeedRepaint);
  EXPECT_FALSE(d.Doc->Painting);
}

TEST(DocumentDraw, AScrollRepaintsThePositionedLayersWithTheUncoveredStrip) {
  TDoc d(u"<style>body{margin:0}</style><div style='height:3000px'>"
         u"<div style='position:fixed;left:700px;top:540px;width:100px;height:60px'>fixed</div>"
         u"<div style='position:absolute;filter:blur(2px);top:100px;width:50px;height:20px'>near</div>"
         u"<div style='position:absolute;filter:blur(2px);top:2000px;width:50px;height:20px'>far</div></div>");
  ASSERT_EQ(d.Doc->Passes().FixedRects.size(), 3u);
  // The host scrolled the old picture up by 30 pixels and asks for the strip that came into view.
  d.Doc->Scene.ScrollY = -30;
  d.Doc->Scene.AddUpdateRect(TRect{0, 570, 800, 600});
  d.Draw(0, -30);
  const std::vector<std::string> lines = d.Lines();
  ASSERT_FALSE(lines.empty());
  // The fixed box where the viewport puts it, the near filtered box moved up with the document, the far one left out.
  EXPECT_NE(lines.front().find("UpdateRects=[0,570,800,600;700,540,800,600;0,70,50,90]"), std::string::npos)
      << lines.front();
}

TEST(DocumentDraw, AnAnimatedImageMetByThePassSubscribesTheDocument) {
  TDoc d(u"<p id=p>x</p>");
  Boolean meet = true;
  // What painting an animated image does to the document.
  d.Doc->BeforeElementDraw = [&](TElement* E) {
    if (meet && E->GetAttribute(u"id") == u"p") d.Doc->Flags.Include(efHasAnimatedImages);
  };
  d.Draw();
  EXPECT_TRUE(d.Doc->SubscribedtoAnimation);
  EXPECT_TRUE(d.Doc->HasAnimatedImages);
  // A pass that meets none lets the animation thread drop the document.
  meet = false;
  d.Draw();
  EXPECT_FALSE(d.Doc->HasAnimatedImages);
  EXPECT_FALSE(d.Doc->Flags.Contains(efHasAnimatedImages));
}

TEST(DocumentDraw, TheShortFormClampsTheClipAtTheOrigin) {
  TDoc d(u"<p>x</p>");
  d.Doc->Draw(&gTarget, TRect{-20, -30, 400, 300});
  EXPECT_EQ(d.Doc->Scene.ViewPort.Left, -20);
  EXPECT_EQ(d.Doc->Scene.ClipRect.Left, 0);
  EXPECT_EQ(d.Doc->Scene.ClipRect.Top, 0);
  EXPECT_EQ(d.Doc->Scene.ClipRect.Right, 400);
  EXPECT_EQ(d.Doc->FDocOffsetY, 0);
}

// ---- Back buffer -------------------------------------------------------------------------------------------------------

TEST(DocumentBackBuffer, IsMadeOnceAndResizedOnlyWhenTheDeviceSizeChanges) {
  TDoc d(u"<p>x</p>", TPixelBufferCanvas::ClassRef());
  ASSERT_TRUE(d.Doc->DoubleBuffered);
  const int made = TPixelBitmap::Made;
  d.Draw(0, 0, TRect{0, 0, 300, 200});
  d.Draw(0, -10, TRect{0, 0, 300, 200});
  EXPECT_EQ(TPixelBitmap::Made, made + 1);
  auto* b = static_cast<TPixelBitmap*>(d.Doc->B.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Resized, 0);
  EXPECT_EQ(b->Drawn, 2);
  d.Draw(0, 0, TRect{0, 0, 300, 250});
  EXPECT_EQ(b->Resized, 1);
  EXPECT_EQ(b->H, 250);
  EXPECT_EQ(TPixelBitmap::Made, made + 1);
  // The bitmap's origin is the clip's corner: the scene is shifted, the copy goes to the clip.
  d.Log->Clear();
  d.Draw(0, 0, TRect{100, 50, 400, 300});
  const std::vector<std::string> lines = d.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("BeginScene scene(-100,-50,700,550,", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("ClipRect=0,0,300,250"), std::string::npos) << lines.front();
  EXPECT_EQ(b->LastTarget, &gTarget);
  EXPECT_EQ(b->LastRect.Left, 100);
  EXPECT_EQ(b->LastRect.Bottom, 300);
}

TEST(DocumentBackBuffer, ATransparentDocumentLeavesUnpaintedPixelsClearAndIsBlended) {
  struct TCase {
    Boolean Transparent;
    Cardinal Pixel;
    Boolean Blend;
    int Clears;
  };
  for (const TCase& c : {TCase{true, 0u, true, 0}, TCase{false, 0xFFABCDEFu, false, 1}}) {
    TDoc d(u"<p>x</p>", TPixelBufferCanvas::ClassRef());
    d.Doc->SetTransparent(c.Transparent);
    d.Draw(0, 0, TRect{0, 0, 40, 30});
    auto* b = static_cast<TPixelBitmap*>(d.Doc->B.get());
    ASSERT_NE(b, nullptr);
    // The test canvas draws no pixel: every pixel is one the paint left alone.
    for (Cardinal p : b->Pixels) ASSERT_EQ(p, c.Pixel);
    EXPECT_EQ(b->LastBlend, c.Blend);
    EXPECT_EQ(b->LastAlpha, 255);
    // A transparent document does not clear to the default background.
    EXPECT_EQ(d.Count("FillRectangle brush(#00ffffff)"), c.Clears) << Utf16ToUtf8(d.Log->Text());
  }
}

TEST(DocumentBackBuffer, IsFreedOnceDoubleBufferingStops) {
  TDoc d(u"<p>x</p>", TPixelBufferCanvas::ClassRef());
  d.Draw();
  ASSERT_NE(d.Doc->B, nullptr);
  d.Doc->Paged = true;
  d.Draw();
  EXPECT_NE(d.Doc->B, nullptr) << "a paged pass only leaves the buffer alone";
  d.Doc->Paged = false;
  d.Doc->DoubleBuffered = false;
  d.Draw();
  EXPECT_EQ(d.Doc->B, nullptr);
}

TEST(DocumentBackBuffer, PagedOutputUsesNeitherTheBufferNorTheCache) {
  for (Boolean pagedSurface : {false, true}) {
    TDoc d(u"<p>x</p>", TCachingTestCanvas::ClassRef());
    d.Doc->DoubleBuffered = true;
    // Paging sets both; a paged surface alone is enough to turn the buffer off for good.
    if (pagedSurface) d.Doc->Surface->BeginPaging(210, 297, 96);
    d.Doc->Paged = true;
    d.Log->Clear();
    d.Draw();
    d.Doc->fCacheReady = true;
    d.Draw();
    EXPECT_EQ(d.Doc->B, nullptr);
    EXPECT_EQ(d.Count("CreateBitmap"), 0);
    EXPECT_EQ(d.Count("CachedDraw"), 0);
    EXPECT_EQ(d.Count("BeginScene"), 2);
    if (pagedSurface) EXPECT_FALSE(d.Doc->DoubleBuffered);
  }
}

// ---- Cached replay ------------------------------------------------------------------------------------------------------

TEST(DocumentCachedReplay, AHorizontalScrollReplaysAndAVerticalOneRenders) {
  TDoc d(u"<div style='height:2000px'>x</div>", TCachingTestCanvas::ClassRef());
  d.Doc->DoubleBuffered = false;
  struct TStep {
    Single X, Y;
    int Scenes;  // 1: the pass rendered into the cache
    Boolean Whole;
  };
  const TStep steps[] = {
      {0, 0, 1, false},      // first paint: rendered for the current line of the cache
      {-30, 0, 0, false},    // only horizontal: replayed
      {-30, -50, 1, true},   // vertical: rendered, and the cache now holds the whole document
      {0, -400, 0, true},    // the whole document is cached: replayed
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(testing::Message() << s.X << "," << s.Y);
    d.Log->Clear();
    d.Draw(s.X, s.Y);
    EXPECT_EQ(d.Count("BeginScene"), s.Scenes);
    EXPECT_EQ(d.Count("CachedDraw"), 1);
    EXPECT_EQ(d.Doc->FWholeDocumentCached, s.Whole);
    EXPECT_FALSE(d.Doc->NeedRepaint);
    // The host's offsets stand after the pass, for hit testing.
    EXPECT_EQ(d.Doc->FDocOffsetY, s.Y);
  }
  // The render goes into the cache at offset 0 and scale 1.
  d.Log->Clear();
  d.Doc->fCacheReady = false;
  d.Draw(0, -400);
  ASSERT_EQ(d.Count("BeginScene"), 1);
  EXPECT_EQ(d.Count("BeginScene scene(0,0,800,600,Canvas="), 1) << Utf16ToUtf8(d.Log->Text());
  // The cache was made for this line: it is rendered again from the view's top, one document height down.
  EXPECT_NE(d.Lines().front().find("ClipRect=0,400,800,2400)"), std::string::npos) << d.Lines().front();
  EXPECT_FALSE(d.Doc->FWholeDocumentCached);
  // A new line renders the whole document at scale 1.
  d.Log->Clear();
  d.Doc->fCacheReady = false;
  d.Draw(0, -100);
  EXPECT_NE(d.Lines().front().find("ClipRect=0,0,800,2000)"), std::string::npos) << d.Lines().front();
  EXPECT_TRUE(d.Doc->FWholeDocumentCached);
}

// ---- Selection highlight --------------------------------------------------------------------------------------------------

std::string RectsText(const std::vector<TRectF>& Rects) {
  std::string out;
  for (const TRectF& r : Rects)
    out += (out.empty() ? "" : "; ") + Utf16ToUtf8(FloatToStrDigits(r.Left, 2)) + " " +
           Utf16ToUtf8(FloatToStrDigits(r.Top, 2)) + " " + Utf16ToUtf8(FloatToStrDigits(r.Right, 2)) + " " +
           Utf16ToUtf8(FloatToStrDigits(r.Bottom, 2));
  return out;
}

TEST(DocumentSelectionPieces, AreKeptInReadingOrder) {
  struct TCase {
    const char* Name;
    std::vector<TRectF> Added;
    const char* Kept;
  };
  const TCase cases[] = {
      {"along one line", {{0, 0, 20, 10}, {20, 0, 50, 10}}, "0 0 20 10; 20 0 50 10"},
      {"right to left on one line", {{30, 0, 50, 10}, {0, 0, 30, 10}}, "0 0 30 10; 30 0 50 10"},
      {"lines added bottom up", {{0, 20, 40, 30}, {0, 10, 40, 20}, {0, 0, 40, 10}}, "0 0 40 10; 0 10 40 20; 0 20 40 30"},
      {"a piece above the last line only", {{0, 0, 40, 10}, {0, 20, 40, 30}, {50, 10, 60, 20}},
       "0 0 40 10; 50 10 60 20; 0 20 40 30"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc d(u"");
    d.Doc->BlendedSelection = true;
    for (const TRectF& r : c.Added) d.Doc->AddSelectionRect(r);
    EXPECT_EQ(RectsText(d.Doc->SelectionRects()), c.Kept);
  }
  // Without the blended selection nothing is collected.
  TDoc plain(u"");
  plain.Doc->AddSelectionRect(TRectF{0, 0, 1, 1});
  EXPECT_TRUE(plain.Doc->SelectionRects().empty());
}

TEST(DocumentSelectionOutline, MergesPiecesOfALineAndStepsBetweenLines) {
  struct TCase {
    const char* Name;
    std::vector<TRectF> Added;
    const char* Merged;
    const char* Path;
  };
  const TCase cases[] = {
      {"two pieces side by side", {{0, 0, 50, 20}, {50, 0, 100, 20}}, "0 0 100 20", "M0 0h100 v20 h-100 v-20 z"},
      {"two lines", {{50, 0, 200, 20}, {0, 20, 120, 40}}, "50 0 200 20; 0 20 120 40",
       "M50 0h150 v20 h-80 v20 h-120 v-20 h50 v-20 z"},
      {"pieces sharing too little height stay apart", {{0, 0, 50, 20}, {10, 15, 60, 35}}, "0 0 50 20; 10 15 60 35",
       "M0 0h50 v15 h10 v20 h-50 v-15 h-10 v-20 z"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc d(u"");
    d.Doc->BlendedSelection = true;
    for (const TRectF& r : c.Added) d.Doc->AddSelectionRect(r);
    THtCanvasScene scene;
    scene.Init(kView, nullptr);
    d.Canvas().BeginScene(scene);
    d.Log->Clear();
    d.Doc->PaintBlendedSelection();
    d.Canvas().EndScene();
    EXPECT_EQ(RectsText(d.Doc->SelectionRects()), c.Merged);
    const std::vector<std::string> lines = d.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "SetSmoothingMode 0");
    EXPECT_EQ(lines[1].rfind("FillPath brush(#400a246a)", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("DrawPath pen(#ff0a246a,1)", 0), 0u) << lines[2];
    EXPECT_NE(lines[1].find("FillModeWinding=1"), std::string::npos) << lines[1];
    if (*c.Path) EXPECT_NE(lines[1].find(c.Path), std::string::npos) << lines[1];
  }
}

TEST(DocumentSelectionOutline, IsPaintedAfterTheTreeWhenBlended) {
  TTextObjectCanvas::ClassRef()->SetFlags(
      THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts});
  TDoc d(u"<p id=p>selected words</p>", TTextObjectCanvas::ClassRef());
  d.Doc->BlendedSelection = true;
  TElement* text = d.Get(u"p")->Elements()->GetElement(0);
  d.Doc->Selection->SetStartElement(text);
  d.Doc->Selection->StartPos = 1;
  d.Doc->Selection->SetEndElement(text);
  d.Doc->Selection->EndPos = 9;
  d.Draw();
  EXPECT_EQ(d.Doc->SelectionRects().size(), 1u);
  EXPECT_EQ(d.Count("FillPath brush(#400a246a)"), 1);
}

TEST(DocumentTouchMarkers, MarkBothEndsAndMagnifyTheTrackedOne) {
  for (TTouchMarkerTracking tracking : {tmNone, tmLeft}) {
    TDoc d(u"<style>body{margin:0}</style><p id=p style='margin:0'>touch me here</p>");
    d.Doc->TouchEnabled = true;
    d.Doc->TouchMarkerTracking = tracking;
    TElement* text = d.Get(u"p")->Elements()->GetElement(0);
    d.Doc->Selection->SetStartElement(text);
    d.Doc->Selection->StartPos = 1;
    d.Doc->Selection->SetEndElement(text);
    d.Doc->Selection->EndPos = 6;
    d.Draw();
    // One stem per end, and the loupe's frame only over the tracked one.
    EXPECT_EQ(d.Count("DrawLine pen(#a09090fe,2)"), 2) << Utf16ToUtf8(d.Log->Text());
    EXPECT_EQ(d.Count("FillPath brush(#ffffffff)"), tracking == tmNone ? 0 : 1);
    // The feet are where the selection looks for a marker under the pointer.
    EXPECT_LT(d.Doc->Selection->LeftPoint.X, d.Doc->Selection->RightPoint.X);
    EXPECT_GT(d.Doc->Selection->LeftPoint.Y, 0);
  }
  // Without touch input nothing is drawn.
  TDoc d(u"<p id=p>touch me</p>");
  TElement* text = d.Get(u"p")->Elements()->GetElement(0);
  d.Doc->Selection->SetStartElement(text);
  d.Doc->Selection->SetEndElement(text);
  d.Doc->Selection->EndPos = 3;
  d.Draw();
  EXPECT_EQ(d.Count("DrawLine pen(#a09090fe,2)"), 0);
}

// ---- Running elements -----------------------------------------------------------------------------------------------------

TEST(DocumentRunningElements, TheLaterRegistrationWinsPerBlock) {
  struct TCase {
    const char* Name;
    std::vector<const char16_t*> Blocks;  // registration order
    const char* Painted;                  // ids in paint order
  };
  const TCase cases[] = {
      {"footer twice", {u"footer", u"footer"}, "r1"},
      {"heading twice", {u"heading", u"heading"}, "r1"},
      {"heading then footer", {u"heading", u"footer"}, "r1 r0"},
      {"footer then heading", {u"footer", u"heading"}, "r1 r0"},
      {"another block stops a heading", {u"heading", u"header"}, "r1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String html;
    for (size_t i = 0; i < c.Blocks.size(); ++i)
      html += u"<div id=r" + IntToStr(Int64(i)) + u" style='position:running(" + c.Blocks[i] + u")'>x</div>";
    TDoc d(html);
    for (size_t i = 0; i < c.Blocks.size(); ++i) d.Doc->AddRunningElement(d.Get(u"r" + IntToStr(Int64(i))));
    std::string painted;
    d.Doc->BeforeElementDraw = [&](TElement* E) {
      const String id = E->GetAttribute(u"id");
      if (!id.empty()) painted += (painted.empty() ? "" : " ") + Utf16ToUtf8(id);
    };
    d.Doc->PageHasContent = false;
    THtCanvasScene scene;
    scene.Init(kView, nullptr);
    d.Canvas().BeginScene(scene);
    d.Doc->PaintRunningElements();
    d.Canvas().EndScene();
    EXPECT_EQ(painted, c.Painted);
    EXPECT_FALSE(d.Doc->PageHasContent);
    EXPECT_FALSE(d.Doc->FInLayout);
  }
}

TEST(DocumentFootNotes, AreStackedFromTheLeftMarginAndGiveTheirHeight) {
  TDoc d(u"<style>body{margin:0} div{margin:0;width:200px}</style>"
         u"<div id=n1 style='height:20.4px'>one</div><div id=n2 style='height:30px'>two</div>");
  d.Doc->PageMargins.Left = 25;
  d.Doc->AddFootNote(d.Get(u"n1"));
  d.Doc->AddFootNote(d.Get(u"n2"));
  std::vector<std::string> painted;
  d.Doc->BeforeElementDraw = [&](TElement* E) {
    const String id = E->GetAttribute(u"id");
    if (!id.empty()) painted.push_back(Utf16ToUtf8(id));
  };
  THtCanvasScene scene;
  scene.Init(kView, nullptr);
  d.Canvas().BeginScene(scene);
  d.Doc->PaintFootNotes();
  d.Canvas().EndScene();
  EXPECT_EQ(painted, (std::vector<std::string>{"n1", "n2"}));
  EXPECT_FLOAT_EQ(d.Doc->FFootNoteHeight, 50);
  EXPECT_FLOAT_EQ(d.Get(u"n1")->OuterRect.Left, 25);
  EXPECT_FLOAT_EQ(d.Get(u"n1")->OuterRect.Top, 0);
  EXPECT_FLOAT_EQ(d.Get(u"n2")->OuterRect.Top, 20);
  EXPECT_TRUE(d.Doc->FootNotes().empty());
  EXPECT_FALSE(d.Doc->NeedRecalc);
}

// ---- Resize hint -------------------------------------------------------------------------------------------------------------

TEST(DocumentResizeHint, ShowsTheSizeNearTheEdgeWithYHeldAtZero) {
  struct TCase {
    const char* Name;
    TElementFlag Tracking;
    const char* Box;
    const char* Text;
  };
  const TCase cases[] = {
      {"horizontal, near the top", efHSizeTracking, "115,-5,190,18", "\"120 px\""},
      {"vertical", efVSizeTracking, "0,5,75,28", "\"30 px\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc d(u"<style>body{margin:0}</style><div id=box style='width:120px;height:30px'></div>");
    TElement* box = d.Get(u"box");
    d.Doc->SizingElement = box;
    box->Flags.Include(c.Tracking);
    d.Draw();
    const std::vector<std::string> lines = d.Lines();
    std::string round, text;
    for (const std::string& l : lines) {
      if (l.rfind("FillRoundRect", 0) == 0) round = l;
      if (l.rfind("DrawString", 0) == 0) text = l;
    }
    EXPECT_NE(round.find("#e0eeeeee"), std::string::npos) << round;
    EXPECT_NE(round.find(c.Box), std::string::npos) << round;
    EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    EXPECT_NE(text.find("#ff4040f0"), std::string::npos) << text;
  }
  // The host shows its own hint instead.
  TDoc d(u"<div id=box style='width:120px;height:30px'></div>");
  TElement* shown = nullptr;
  d.Doc->OnShowResizeHint = [&](TElement* E) { shown = E; };
  d.Doc->SizingElement = d.Get(u"box");
  d.Doc->SizingElement->Flags.Include(efHSizeTracking);
  d.Draw();
  EXPECT_EQ(shown, d.Get(u"box"));
  EXPECT_EQ(d.Count("FillRoundRect"), 0);
}

// ---- Raw paint -----------------------------------------------------------------------------------------------------------------

TEST(DocumentRawPaint, PaintsIntoTheGivenSurfaceAndPutsTheOwnOneBack) {
  TDoc d(u"<p id=p>raw</p>");
  THtCanvas* own = d.Doc->Surface.get();
  auto other = Construct<THtTestCanvas>();
  auto log = std::make_shared<THtCanvasLog>();
  other->SetLog(log);
  THtCanvasScene scene;
  scene.Init(TRect{10, 20, 410, 320}, nullptr);
  other->BeginScene(scene);
  d.Doc->RawPaint(other.get(), scene);
  EXPECT_EQ(d.Doc->Surface.get(), own);
  EXPECT_TRUE(d.Lines().empty());
  const std::string text = Utf16ToUtf8(log->Text());
  EXPECT_NE(text.find("DrawString \"raw\""), std::string::npos);
  EXPECT_EQ(other->StateStackIndex(), -1);
  // An element that raises ends its own paint only.
  d.Doc->BeforeElementDraw = [](TElement* E) {
    if (E->GetAttribute(u"id") == u"p") throw Exception(String(u"paint failed"));
  };
  EXPECT_NO_THROW(d.Doc->RawPaint(other.get(), scene));
  EXPECT_EQ(d.Doc->Surface.get(), own);
  EXPECT_EQ(other->StateStackIndex(), -1);
  // The own surface comes back also when the paint itself raises.
  d.Doc->OnBeforePaint = [](TObject*) { throw Exception(String(u"paint failed")); };
  EXPECT_THROW(d.Doc->RawPaint(other.get(), scene), Exception);
  EXPECT_EQ(d.Doc->Surface.get(), own);
  EXPECT_EQ(other->StateStackIndex(), -1);
  other->EndScene();
}

// ---- Point queries -----------------------------------------------------------------------------------------------------------

TEST(DocumentElementsFromPoint, ListsEachElementOnceTopmostFirst) {
  TDoc d(u"<div id=base style='height:100px'>"
         u"<div id=low style='position:absolute;left:0;top:0;width:50px;height:50px;z-index:1'></div>"
         u"<div id=high style='position:absolute;left:0;top:0;width:30px;height:30px;z-index:5'></div></div>");
  d.Draw();
  ASSERT_GE(d.Doc->FZIndexes.size(), 3u);
  const auto labels = [&](Single X, Single Y) {
    IHtNodeListPtr list = d.Doc->ElementsFromPoint(X, Y);
    std::string out;
    for (Integer i = 0; i < list->GetCount(); ++i) {
      TElement* e = AsElement(list->GetNode(i));
      const String id = e->GetAttribute(u"id");
      out += (out.empty() ? "" : " ") + (id.empty() ? Utf16ToUtf8(e->Tag()) : Utf16ToUtf8(id));
    }
    return out;
  };
  EXPECT_EQ(labels(10, 10), "high low base body");
  EXPECT_EQ(labels(40, 40), "low base body");
  EXPECT_EQ(labels(100, 80), "base body");
  // Viewport points: with the document scrolled down by 40, the view's (10, 5) is the document's (10, 45).
  d.Draw(0, -40);
  EXPECT_EQ(labels(10, 5), "low base body");
}

TEST(DocumentViewportPoints, GoToDocumentPointsAndBack) {
  TDoc d(u"<p>x</p>");
  d.Doc->Surface->Scene.Scale = 2;
  d.Doc->FDocOffsetX = -10;
  d.Doc->FDocOffsetY = -300;
  const TPointF p = d.Doc->ViewporttoDocument(TPointF{40, 60});
  EXPECT_FLOAT_EQ(p.X, 30);
  EXPECT_FLOAT_EQ(p.Y, 330);
  const TPointF v = d.Doc->DocumenttoViewport(p);
  EXPECT_FLOAT_EQ(v.X, 40);
  EXPECT_FLOAT_EQ(v.Y, 60);
}

TEST(DocumentMetaText, IsFoundThroughTheRecordedMatrices) {
  TMetaReference reference;
  TDoc d(u"<p>x</p>", THtMetaCanvas::ClassRef());
  // Nothing before paging.
  EXPECT_EQ(d.Doc->GetMetaTextRecAt(0, 5, 5), nullptr);
  THtCanvas& c = *d.Doc->Surface;
  c.BeginPaging(210, 297, 96);
  THtFont* font = d.Doc->FontCollection->GetFont(u"Arial", 10, THtFontStyles());
  THtTextStyle style;
  style.Color = 0xFF000000u;
  // A restore with nothing saved changes nothing (a page read from a stream may begin so).
  c.RestoreState();
  c.SaveState();
  THtMatrixData m;
  m.Translate(100, 0);
  c.MatrixTransform(m, true);
  c.DrawString(u"moved", TRectF{0, 0, 20, 10}, font, style, 1, 5);
  c.RestoreState();
  c.DrawString(u"plain", TRectF{0, 0, 20, 10}, font, style, 1, 5);
  struct TCase {
    Integer Page;
    Single X, Y;
    const char16_t* Text;
  };
  for (const TCase& k : {TCase{0, 105, 5, u"moved"}, TCase{0, 5, 5, u"plain"}, TCase{0, 50, 5, nullptr},
                         TCase{1, 5, 5, nullptr}, TCase{-1, 5, 5, nullptr}}) {
    THtMetaTextRec* rec = d.Doc->GetMetaTextRecAt(k.Page, k.X, k.Y);
    if (!k.Text) {
      EXPECT_EQ(rec, nullptr);
    } else {
      ASSERT_NE(rec, nullptr);
      EXPECT_EQ(rec->Text, String(k.Text));
    }
  }
}

// An SVG picture that holds text is recorded by a document of its own, which is gone once the picture is made: the
// recording keeps the fonts its text records point at, wherever the picture is drawn (a CSS background, the body's
// or a table's background attribute).
TEST(DocumentSvgPictures, TextRecordsKeepTheirFontsAfterTheRecordingDocumentIsGone) {
  TMetaReference reference;
  // XML markup without an svg element lays its text out as a document does.
  const String url = u"data:image/svg+xml,<?xml version='1.0'?><div style='width:20px;height:20px'>x</div>";
  TDoc d(u"<div id=a style=\"width:40px;height:40px;background:url('" + url + u"')\"></div>"
         u"<table background=\"" + url + u"\"><tr><td>cell</td></tr></table>");
  THtImage* image = d.Doc->GetImage(url, nullptr, false);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->LoadState, 2);
  ASSERT_TRUE(image->HasMeta);
  const std::string replayed = Replayed(*static_cast<THtMetaList*>(image->Meta));
  EXPECT_NE(replayed.find("DrawString"), std::string::npos) << replayed;
  // Painted through the canvas's own bodies, the backgrounds replay the recording inside the document's paint.
  d.Canvas().BaseBodies = true;
  d.Draw();
  EXPECT_GE(d.Count("DrawString"), 3);
}

}  // namespace
}  // namespace ht

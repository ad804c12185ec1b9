// The document's life cycle around its layout pass: the viewport at 96 dpi, a document never shorter than its
// viewport, the size-change event above one pixel, the script adapter's load event once, the flags and lock after a
// failing pass, and the canvas-class setter.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/layout_startup.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {

// An element whose layout fails: a pass that meets it raises.
class TFailingLayoutElement : public TElement {
  HT_DECLARE_CLASS(TFailingLayoutElement, TElement)

 public:
  // Raised in the middle of the pass, so the document has to undo its layout state while the
  // exception passes through.
  void CalcBoxes(TFlow*) override { throw Exception(String(u"layout failed")); }
};
HT_DEFINE_CLASS(TFailingLayoutElement)

// An adapter that counts its load events.
class TCountingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  void OnLoad(THtDocument*) override { ++Loads; }
  int Loads = 0;
};

namespace {

// Only parses. No layout has run yet, so each test chooses its own viewport and its first CalcSize
// is the document's first pass.
std::unique_ptr<THtDocument> Parsed(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  return doc;
}

TEST(DocumentLayout, ClientSizeIsTheViewportAt96Dpi) {
  auto doc = Parsed(u"<p>x</p>");
  doc->SetDPI(192);
  EXPECT_EQ(doc->Surface->DPI(), 192);
  // At 192 dpi two device pixels make one pixel at 96 dpi, so 1000 by 800 becomes 500 by 400. The
  // scene's viewport below stays in device pixels.
  doc->CalcSize(1000, 800);
  EXPECT_EQ(doc->ClientWidth, 500);
  EXPECT_EQ(doc->ClientHeight, 400);
  EXPECT_EQ(doc->Scene.ViewPort.Right, 1000);
  // Recalc lays out on the last viewport again.
  doc->ClientWidth = 0;
  doc->Recalc();
  EXPECT_EQ(doc->ClientWidth, 500);
}

TEST(DocumentLayout, ShortContentStillFillsTheViewport) {
  auto doc = Parsed(u"<p>short</p>");
  doc->CalcSize(300, 700);
  EXPECT_GE(doc->CalcHeight(), 700);
  EXPECT_FALSE(doc->NeedRecalc);
  // The pass settles its own request but leaves a repaint due, as the new layout has not been
  // drawn yet.
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_FALSE(doc->Calculating);
}

TEST(DocumentLayout, TallContentGrowsTheDocument) {
  auto doc = Parsed(u"<div style=\"height:2000px\">tall</div>");
  doc->CalcSize(300, 500);
  EXPECT_GE(doc->DocumentHeight, 2000);
  EXPECT_GE(doc->CalcHeight(), 2000);
}

TEST(DocumentLayout, BoxesOfAnySizeLeaveTheDocumentAFiniteExtent) {
  // A length or zoom of 1e30 fits a single-precision float, but the product of two does not: 1e60
  // is far above the limit of about 3.4e38 and would become infinite.
  for (const char16_t* html : {u"<input style=\"zoom:1e30\">", u"<input type=checkbox style=\"zoom:0\"><input "
                                                                 u"t9pe=submit style=\"zoom:1e30\">",
                               u"<div style=\"width:1e30px;height:1e30px\">x</div>"}) {
    auto doc = Parsed(html);
    doc->CalcSize(800, 600);
    EXPECT_TRUE(std::isfinite(doc->ContentWidth) && std::isfinite(doc->ContentHeight)) << Utf16ToUtf8(html);
    EXPECT_GE(doc->DocumentHeight, 600) << Utf16ToUtf8(html);
  }
}

TEST(DocumentLayout, SizeChangedFiresAboveOnePixelOnly) {
  auto doc = Parsed(u"<div id=d style=\"height:100px\"></div>");
  int fired = 0;
  doc->OnSizeChanged = [&fired](TObject*) { ++fired; };
  // The viewport is lower than the div, so the div decides the document's height. With a taller
  // viewport its small changes would be hidden by the minimum height.
  doc->CalcSize(400, 50);
  EXPECT_EQ(fired, 1);  // from nothing to the content
  TElement* d = AsElement(doc->FindNodebyAttr(u"div", u"id", u"d"));
  ASSERT_NE(d, nullptr);
  // The argument is a whole style declaration, not just a number. StyleChanged follows because the
  // new inline style has to be taken up before the layout.
  const auto relayoutAt = [&](const char16_t* Height) {
    d->SetSelfStyle(Height);
    d->StyleChanged(true);
    doc->CalcSize(400, 50);
  };
  relayoutAt(u"height:101px");
  EXPECT_EQ(fired, 1);  // exactly one pixel
  relayoutAt(u"height:103px");
  EXPECT_EQ(fired, 2);  // two pixels
  doc->CalcSize(400, 50);
  EXPECT_EQ(fired, 2);  // nothing changed
}

TEST(DocumentLayout, LoadEventRunsOnceAndOnlyWithAnAdapterHeld) {
  auto doc = Parsed(u"<p>x</p>");
  doc->CalcSize(200, 100);
  EXPECT_EQ(doc->ExistingScriptAdapter(), nullptr);  // a pass makes no adapter
  TCountingAdapter adapter(doc.get());
  doc->SetScriptAdapter(&adapter);
  // The earlier pass without an adapter did not use up the load event; it runs in the first pass
  // that has one, and the next pass does not repeat it.
  doc->CalcSize(200, 100);
  doc->CalcSize(300, 100);
  EXPECT_EQ(adapter.Loads, 1);
  // The adapter is destroyed before the document, so it is detached first.
  doc->SetScriptAdapter(nullptr);
}

TEST(DocumentLayout, AFailingPassLeavesTheFlagsAndTheLockFree) {
  // The registry is global and maps the tag to the class, so this must come before parsing, and
  // the tag is set back to the plain element class at the end.
  ElementClasses().RegisterClass(u"x-failing-layout", TFailingLayoutElement::ClassRef());
  auto doc = Parsed(u"<p>a</p><x-failing-layout>b</x-failing-layout>");
  EXPECT_THROW(doc->CalcSize(200, 100), Exception);
  EXPECT_FALSE(doc->Calculating);
  EXPECT_FALSE(doc->FInLayout);
  // Another thread can take the lock at once.
  auto taken = std::async(std::launch::async, [&doc] {
    const bool got = doc->FLayoutLock.TryEnter();
    if (got) doc->FLayoutLock.Leave();
    return got;
  });
  EXPECT_TRUE(taken.get());
  ElementClasses().RegisterClass(u"x-failing-layout", TElement::ClassRef());
}

TEST(DocumentLayout, RepaintClearsTheRequestAndWaitsWhilePainting) {
  auto doc = Parsed(u"<p>x</p>");
  int repaints = 0;
  doc->OnRepaint = [&repaints](TObject*) { ++repaints; };
  doc->Painting = true;
  doc->NeedRepaint = false;
  doc->Repaint();
  // A request made during painting is remembered, not carried out. The host is told only when
  // Repaint is called again after painting has ended.
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_EQ(repaints, 0);
  doc->Painting = false;
  doc->Repaint();
  EXPECT_FALSE(doc->NeedRepaint);
  EXPECT_EQ(repaints, 1);
}

TEST(DocumentLayout, RefreshRenumbersRestylesAndLaysOut) {
  auto doc = Parsed(u"<p id=a>x</p>");
  doc->CalcSize(300, 200);
  // Both marks are set by hand, so Refresh has renumbering as well as layout to do.
  doc->FIndexesStale = true;
  doc->NeedRecalc = true;
  int repaints = 0;
  doc->OnRepaint = [&repaints](TObject*) { ++repaints; };
  doc->Refresh();
  EXPECT_FALSE(doc->FIndexesStale);
  EXPECT_FALSE(doc->NeedRecalc);
  EXPECT_EQ(repaints, 1);
}

TEST(DocumentLayout, CreatedElementsAreNotInserted) {
  auto doc = Parsed(u"<p>x</p>");
  const Integer children = doc->Count();
  std::unique_ptr<TElement> img = doc->CreateElement(u"img");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(Utf16ToUtf8(img->Tag()), "img");
  EXPECT_EQ(img->ClassType(), ElementClasses().GetElementClass(u"img"));
  EXPECT_EQ(img->Parent(), nullptr);
  std::unique_ptr<TElement> text = doc->CreateTextNode(u"hello");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsTextNode());
  EXPECT_EQ(Utf16ToUtf8(text->Content()), "hello");
  EXPECT_EQ(doc->Count(), children);
  // The new node belongs to the caller until this point; release hands the raw pointer over to the
  // tree.
  doc->BodyElement->Add(text.release());
  EXPECT_EQ(Utf16ToUtf8(doc->BodyElement->InnerText()), "xhello");
}

TEST(DocumentCanvasClass, ARecordingCanvasOfTheCurrentClassKeepsFontsAndImages) {
  const THtCanvasClass savedRef = HtMetaRefCanvasClass;
  // The recording canvas refers to this global class. Making it the class the document already
  // uses is what allows fonts and images to be kept, and the old value is put back at the end.
  HtMetaRefCanvasClass = THtTestCanvas::ClassRef();
  auto doc = Parsed(u"<p>x</p>");
  THtImage* image = doc->GetImage(u"data:image/svg+xml;utf8,<svg width='2' height='2'></svg>", nullptr, false);
  ASSERT_NE(image, nullptr);
  THtFontCollection* fonts = doc->FontCollection;
  // A scale other than 1 shows that the setting is carried over to the new surface.
  doc->Surface->Scene.Scale = 2;
  doc->SetCanvasClass(THtMetaCanvas::ClassRef());
  EXPECT_EQ(doc->CanvasClass(), THtMetaCanvas::ClassRef());
  EXPECT_TRUE(doc->Surface->InheritsFrom(THtMetaCanvas::ClassRef()));
  EXPECT_EQ(doc->Surface->ScaleFactor(), 2);
  EXPECT_EQ(doc->FontCollection, fonts);
  // The same pointer means the image came from the kept collection and was not loaded again.
  EXPECT_EQ(doc->GetImage(u"data:image/svg+xml;utf8,<svg width='2' height='2'></svg>", nullptr, false), image);
  HtMetaRefCanvasClass = savedRef;
}

TEST(DocumentCanvasClass, CannotChangeWhileImagesLoadInTheBackground) {
  auto doc = Parsed(u"<p>x</p>");
  THtImage* image = doc->GetImage(u"data:image/svg+xml;utf8,<svg></svg>", nullptr, false);
  ASSERT_NE(image, nullptr);
  doc->BackgroundImageLoading = true;
  // Set by hand to hold the image in the loading state; 2 further down marks it as finished.
  image->LoadState = 1;
  EXPECT_FALSE(doc->AllImagesLoaded());
  // Caught by hand rather than with EXPECT_THROW, so that the message can be checked too.
  try {
    doc->SetCanvasClass(THtMetaCanvas::ClassRef());
    ADD_FAILURE() << "no exception";
  } catch (const EHtmlParserException& e) {
    EXPECT_STREQ(e.what(), "Cannot change canvas class while loading images");
  }
  // The refusal comes before anything is replaced, so the document goes on with its old canvas
  // class.
  EXPECT_EQ(doc->CanvasClass(), THtTestCanvas::ClassRef());
  image->LoadState = 2;
  EXPECT_TRUE(doc->AllImagesLoaded());
}

}  // namespace
}  // namespace ht

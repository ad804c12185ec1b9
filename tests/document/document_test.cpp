// The document's first version: construction, renumbering, the selection's order tests, data-URL images and the
// scroll-bar data of overflowing elements.
#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/layout_startup.h"
#include "layout/overflow_data.h"

namespace ht {
namespace {

// Renumbers even when no markup is given, so every test starts with its elements already carrying
// an Index. The caller owns the document, and the raw element pointers taken from it are good only
// while it lives.
std::unique_ptr<THtDocument> NewDocument(const String& Html = String()) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  if (!Html.empty()) doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  return doc;
}

// The walk starts with Root itself and returns the first match, or null when the walk runs out.
// Most tests use the result unchecked, so the id they pass must occur in their markup.
TElement* ById(TElement* Root, const String& Id) {
  for (TElement* e = Root; e; e = e->NextElement())
    if (e->GetAttribute(u"id") == Id) return e;
  return nullptr;
}

TEST(Document, NeedsACanvasClass) {
  // The default class is process-wide, so it is saved here and put back below. It has to be null
  // as well as the constructor's argument for the exception to be expected.
  const THtCanvasClass saved = HtDefaultCanvasClass;
  HtDefaultCanvasClass = nullptr;
  try {
    (void)Construct<THtDocument>(nullptr);
    // ADD_FAILURE records the failure without leaving the function, so the default class is still
    // restored after the try block.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No canvas class provided to HTML document");
  }
  HtDefaultCanvasClass = saved;
}

TEST(Document, StartsAsItsOwnBodyAndRoot) {
  auto doc = NewDocument();
  EXPECT_EQ(doc->Document, doc.get());
  EXPECT_EQ(doc->BodyElement, doc.get());
  EXPECT_EQ(doc->Container, doc.get());
  EXPECT_EQ(doc->BaseStyle()->Display(), dsBlock);
  EXPECT_EQ(doc->CanvasClass(), THtTestCanvas::ClassRef());
  EXPECT_NE(doc->Surface, nullptr);
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_EQ(doc->DefaultFontName, u"Times New Roman");
  EXPECT_EQ(doc->PageMargins.Top, 15);
  EXPECT_EQ(doc->FNextPageOrientation, coDefault);
  EXPECT_FALSE(doc->EnableAttributeScripts);
  ASSERT_NE(doc->ScriptAdapter(), nullptr);  // the shared object's default class: the base adapter
  EXPECT_EQ(doc->ScriptAdapter()->ClassType(), THtScriptAdapter::ClassRef());
}

TEST(Document, ElementsAnswerFromTheTagRegistry) {
  // The class is written with a capital B but looked up as "big" below, so the case in the markup
  // must not matter. The space separates two names, each found by itself.
  auto doc = NewDocument(u"<p id=p class=\"Big note\">x</p>");
  TElement* p = ById(doc.get(), u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ClassType(), TElement::ClassRef());
  EXPECT_EQ(p->Document, doc.get());
  EXPECT_EQ(ElementClasses().DefaultClass, TElement::ClassRef());
  EXPECT_EQ(p->GetElementClass(u"anything"), TElement::ClassRef());
  // Parsed class names are listed once in the document.
  EXPECT_TRUE(doc->DocumentClasses->Contains(u"big"));
  EXPECT_TRUE(doc->DocumentClasses->Contains(u"note"));
}

TEST(Document, SettingInnerHtmlMarksIndexesStaleAndStylesRenumber) {
  auto doc = NewDocument(u"<p id=a>x</p>");
  // Replacing the children of one element, not of the document, must still raise the flags on the
  // document.
  ById(doc.get(), u"a")->SetInnerHTML(u"<b>1</b><i>2</i>");
  EXPECT_TRUE(doc->FIndexesStale);
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
  doc->RecalcStyles();
  EXPECT_FALSE(doc->FIndexesStale);
  // The numbering follows the NextElement walk in steps of 10000: the document gets 0, the element
  // after it 10000, the next 20000.
  Int64 n = 0;
  for (TElement* e = doc.get(); e; e = e->NextElement()) EXPECT_EQ(e->Index, (n++) * 10000);
}

TEST(Document, StyleChangesFlagTheDocumentOnlyWhenActiveOrForced) {
  auto doc = NewDocument(u"<p id=a>x</p><p id=b>y</p>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  // Set by hand, so that finding the flag cleared later can only come from the StyleChanged call
  // on the sibling a.
  b->SetStyleCalculated(true);
  doc->Changed = false;
  // With the document inactive, the unforced call must leave both flags alone, and the forced one
  // must get through.
  doc->Active = false;
  a->StyleChanged(false);
  EXPECT_FALSE(doc->Changed);
  EXPECT_TRUE(b->StyleCalculated());
  a->StyleChanged(true);
  EXPECT_TRUE(doc->Changed);
  EXPECT_FALSE(b->StyleCalculated());  // the next sibling's structural state may change too
}

TEST(DocumentSelection, EndsInDocumentOrder) {
  auto doc = NewDocument(u"<p id=a>one</p><p id=b>two</p>");
  TDocSelection& sel = *doc->Selection;
  // The selection ends are put on the text inside each paragraph, the paragraph's first node, and
  // not on the paragraph itself.
  TElement* one = AsElement(ById(doc.get(), u"a")->GetNode(0));
  TElement* two = AsElement(ById(doc.get(), u"b")->GetNode(0));
  EXPECT_TRUE(sel.Empty());
  sel.SetStartElement(two);
  sel.StartPos = 2;
  sel.SetEndElement(two);
  sel.EndPos = 2;
  EXPECT_TRUE(sel.Empty());  // a caret
  // The start stays at position 2 of "two" while the end moves before it, to position 1 of "one".
  // The Real accessors swap the ends, elements and positions together, so the range reads from
  // one/1 to two/2.
  sel.SetEndElement(one);
  sel.EndPos = 1;
  EXPECT_TRUE(sel.Inverted());
  EXPECT_EQ(sel.RealStartElement(), one);
  EXPECT_EQ(sel.RealEndElement(), two);
  EXPECT_EQ(sel.RealStartPos(), 1);
  EXPECT_EQ(sel.RealEndPos(), 2);
  // Document order is a, its text, b, its text. Paragraph b begins between the two ends and counts
  // as selected, while a begins before the first end and is just partly selected.
  EXPECT_TRUE(sel.InSelection(ById(doc.get(), u"b")));
  EXPECT_FALSE(sel.InSelection(ById(doc.get(), u"a")));
  EXPECT_TRUE(sel.PartiallyInSelection(ById(doc.get(), u"a")));
  sel.Clear();
  EXPECT_TRUE(sel.Empty());
  EXPECT_FALSE(sel.PartiallyInSelection(ById(doc.get(), u"a")));
}

TEST(DocumentSelection, TouchMarkersAreFoundNearTheirPoints) {
  auto doc = NewDocument(u"<p id=a>one two</p>");
  TDocSelection& sel = *doc->Selection;
  TElement* t = AsElement(ById(doc.get(), u"a")->GetNode(0));
  sel.SetStartElement(t);
  sel.StartPos = 1;
  sel.SetEndElement(t);
  sel.EndPos = 4;
  sel.LeftPoint = TPointF{100, 50};
  sel.RightPoint = TPointF{300, 50};
  Boolean left = false;
  // This point is 20 right of and 10 below the left marker, which is near enough. The point (200,
  // 90) further down is 100 away from both markers sideways and hits neither.
  EXPECT_TRUE(sel.AtPoint(120, 60, left));
  EXPECT_TRUE(left);
  EXPECT_TRUE(sel.AtPoint(290, 40, left));
  EXPECT_FALSE(left);
  EXPECT_FALSE(sel.AtPoint(200, 90, left));
  sel.RightPoint = TPointF{300, 80};
  EXPECT_TRUE(sel.AtPoint(310, 90, left));
  EXPECT_FALSE(left);
  // Halfway between the markers: 15 off each in height but 100 off each sideways, so closeness in
  // one direction is not enough.
  EXPECT_FALSE(sel.AtPoint(200, 65, left));
}

TEST(DocumentImages, DataUrlsAreDecodedAndCachedUnderTheirWholeText) {
  auto doc = NewDocument();
  // Two pictures whose first 1100 characters agree are still two pictures.
  String prefix(1100, u'A');
  // The 1100 characters make 275 whole base64 groups of four, so the differing tail is a complete
  // group of its own in both URLs.
  THtImage* a = doc->GetImage(u"data:image/png;base64," + prefix + u"QUJD", nullptr, false);
  THtImage* b = doc->GetImage(u"data:image/png;base64," + prefix + u"REVG", nullptr, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->LoadState, 2);
  // Asking again with the same text must give the same object, not an equal copy.
  EXPECT_EQ(doc->GetImage(u"data:image/png;base64," + prefix + u"QUJD", nullptr, false), a);
  // This form is percent-encoded text instead of base64.
  THtImage* svg = doc->GetImage(u"data:image/svg+xml;utf8,%3Csvg%3E%3C/svg%3E", nullptr, false);
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(svg->Kind, 6);
  EXPECT_EQ(doc->GetImage(u"https://example.invalid/x.png", nullptr, false), nullptr);
}

TEST(DocumentUrls, GetUrlAsksTheHost) {
  auto doc = NewDocument();
  EXPECT_EQ(doc->GetURL(u"a.css", nullptr), u"");
  doc->OnGetUrl = [](THtDocument*, const String& Url, TElement*) { return u"body{}/*" + Url + u"*/"; };
  EXPECT_EQ(doc->GetURL(u"a.css", nullptr), u"body{}/*a.css*/");
  // The return type is spelled out because a lambda that only throws would be deduced as void and
  // would not fit the handler. The exception must not reach the caller: the result is empty text,
  // as with no handler.
  doc->OnGetUrl = [](THtDocument*, const String&, TElement*) -> String { throw Exception(String(u"offline")); };
  EXPECT_EQ(doc->GetURL(u"a.css", nullptr), u"");
}

TEST(OverflowData, OffsetsAreClampedToTheBarsRangeAndRepaint) {
  auto doc = NewDocument(u"<div id=a>x</div>");
  TElement* a = ById(doc.get(), u"a");
  int repaints = 0;
  doc->OnRepaint = [&repaints](TObject*) { ++repaints; };
  auto data = std::make_unique<TOverflowData>(a);
  // No factory is set here, and the cast further down relies on the bars being
  // THtHeadlessScrollBar objects.
  data->MakeBars();
  EXPECT_FALSE(data->HBar->Visible());
  EXPECT_EQ(data->VBar->Thickness(), 17);
  // The range is 500 with a page of 100, so the largest offset is 500 - 100 = 400: 1000 is cut to
  // 400 and -5 raised to 0.
  data->VBar->SetParams(0, 500, 100);
  data->SetVOffset(1000);
  EXPECT_EQ(data->VOffset(), 400);
  EXPECT_EQ(data->VBar->Position(), 400);
  data->SetVOffset(-5);
  EXPECT_EQ(data->VOffset(), 0);
  // One repaint for each of the two offset changes; making the bars and setting their range cause
  // none.
  EXPECT_EQ(repaints, 2);
  // A user move reaches the offset.
  static_cast<THtHeadlessScrollBar*>(data->VBar.get())->UserScroll(120);
  EXPECT_EQ(data->VOffset(), 120);
  // Placement along the border box; hidden while the element is invisible or the document paged.
  a->OuterRect = TRectF{0, 0, 200, 100};
  a->Flags.Include(efVisible);
  data->VVisible = true;
  data->Updatepos();
  EXPECT_TRUE(data->VBar->Visible());
  EXPECT_FALSE(data->HBar->Visible());
  EXPECT_EQ(data->VBar->Bounds().Right, 200);
  // The bar lies inside the right edge of the border box: 200 less its thickness of 17 is 183.
  EXPECT_EQ(data->VBar->Bounds().Left, 183);
  // VVisible stays true, so it is paging alone that hides the bar.
  doc->Paged = true;
  data->Updatepos();
  EXPECT_FALSE(data->VBar->Visible());
  // The element takes ownership; data is null from here on.
  a->SetOverflow(std::move(data));
}

TEST(OverflowData, BarsAreMadeOnlyWhenOneIsShownAndKeepTheValues) {
  auto doc = NewDocument(u"<div id=a>x</div>");
  TElement* a = ById(doc.get(), u"a");
  int made = 0;
  // The factory is process-wide and holds a reference to the local counter, so it must be reset
  // before this test returns.
  SetScrollBarFactory([&made](TObject*, TScrollBarKind Kind) -> std::unique_ptr<IHtScrollBar> {
    ++made;
    return std::make_unique<THtHeadlessScrollBar>(Kind);
  });
  auto data = std::make_unique<TOverflowData>(a);
  // Content that fits: the values are kept, no bar is made.
  data->SetBars({200, 200, 200}, {100, 100, 0}, false, false);
  EXPECT_FALSE(data->HasBars());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(data->VValues.Max, 200);
  // A content height of 200 with a page of 200 leaves a range of 0, so 50 is clamped to 0 from the
  // kept values, without a bar.
  data->SetVOffset(50);  // nothing to scroll
  EXPECT_EQ(data->VOffset(), 0);
  data->Updatepos();
  EXPECT_EQ(made, 0);
  // Content that overflows: both bars are made once, with the values, and follow later changes.
  data->SetBars({500, 200, 200}, {100, 100, 0}, true, false);
  // Stops the test if there are no bars, since the lines below dereference VBar.
  ASSERT_TRUE(data->HasBars());
  EXPECT_EQ(made, 2);
  EXPECT_EQ(data->VBar->Max(), 500);
  EXPECT_EQ(data->VBar->PageSize(), 200);
  data->SetBars({600, 200, 200}, {100, 100, 0}, true, false);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(data->VBar->Max(), 600);
  SetScrollBarFactory(nullptr);
  a->SetOverflow(std::move(data));
}

}  // namespace
}  // namespace ht

// The pointer on painted documents: cursors of CSS values and resize handles, the handle zones, hover and button
// events, the drag threshold and the drop, sortable lists, interactive resizing and wheel scrolling.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/tables/table_elements.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "paint_test_helpers.h"
#include "document/document_companions.h"

namespace ht {

namespace testing {

// An element whose queued "mouseup" fails, as a script bridge that raises would.
class TFailingMouseUp : public TElement {
  // The class reference this macro provides is what the DoMouseDown test passes to NewNode, so the
  // node is created through the library's own class mechanism rather than with a plain new.
  HT_DECLARE_CLASS(TFailingMouseUp, TElement)

 public:
  TFailingMouseUp() = default;
  void RunEvent(const String& Event, TShiftState Shift) override {
    // Just the release fails. Other events reach the base class, so a "mousedown" is still queued
    // as usual and the test can get as far as the button going up.
    if (Event == u"mouseup") throw std::runtime_error("mouseup failed");
    TElement::RunEvent(Event, Shift);
  }
};
HT_DEFINE_CLASS(TFailingMouseUp)

}  // namespace testing

namespace {

using testing::TPaintedDocument;

// With zero margins the first block starts at document point 0,0, so tests can write pointer
// positions as plain numbers.
const char16_t* const kBase = u"body { margin: 0 } p { margin: 0; font-size: 16px }";

// The constructor paints at once, so rectangles and real positions can be read straight after
// construction. Nodes or styles changed later need Refresh before their geometry is used.
struct TPointerDocument : TPaintedDocument {
  explicit TPointerDocument(const String& Html, const String& Css = kBase) : TPaintedDocument(Html, Css) { Paint(); }

  // The queued element events as "name id" (the element's id, its tag without one), in order.
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    // The queue belongs to the document and has its own lock, so it is held for the whole walk.
    // Reading does not drain the queue: a second call returns the same events plus newer ones,
    // unless ClearElementsEvents or ProcessElementEvents ran in between.
    TCriticalSectionGuard guard(Doc->FEventLock);
    for (const THtElementEvent& e : Doc->FElementEvents) {
      std::string who = "-";
      // The event's element may be null, which leaves the "-" from the line above.
      if (e.E) who = Utf16ToUtf8(e.E->GetAttribute(u"id").empty() ? e.E->Tag() : e.E->GetAttribute(u"id"));
      out.push_back(Utf16ToUtf8(e.Event) + " " + who);
    }
    return out;
  }

  // Styles and layout again after a change that asks for them, then one paint.
  void Refresh() {
    // Layout must come before the paint, because painting uses the positions computed here. The
    // size is fixed at 800 by 600.
    Doc->CalcSize(800, 600);
    Paint();
  }
};

// Rectangles such as BorderRect and Rects are relative to the element. Adding its real position
// gives the document coordinates that the pointer calls take.
TRectF InDocument(TElement* E, const TRectF& R) { return Shifted(R, E->RealLeft(), E->RealTop()); }

// ---- Cursors and handle zones ---------------------------------------------------------------------------------------

TEST(Cursors, CSSValuesAndHandlesGiveThePlatformsCursors) {
  // Opposite directions share a cursor: west and east both give -9, north and south both give -7.
  // Auto and default both give 0.
  const std::pair<TCSSCursor, TCursor> css[] = {
      {ecAuto, 0},    {ecDefault, 0},  {ecCrossHair, -3}, {ecPointer, -21}, {ecText, -4},
      {ecHelp, -20},  {ecWResize, -9}, {ecEResize, -9},   {ecNResize, -7},  {ecSResize, -7},
  };
  for (const auto& [value, cursor] : css) EXPECT_EQ(CSSCursorToCursor(value), cursor) << static_cast<int>(value);
  // Indexed by handle number, 1 to 8 running row by row from the top left corner to the bottom
  // right one. Opposite handles share a cursor (1 and 8, 2 and 7, 3 and 6, 4 and 5). The 0 at
  // either end, like the -1 checked below, shows that a number outside 1 to 8 gives no special
  // cursor.
  const TCursor handles[] = {0, -8, -7, -6, -9, -9, -6, -7, -8, 0};
  for (Integer h = 0; h <= 9; ++h) EXPECT_EQ(SizingCursor(h), handles[h]) << h;
  EXPECT_EQ(SizingCursor(-1), 0);
}

// Name becomes the suffix of the generated test name, so it must be unique in its table and hold
// only letters, digits and underscores. The same goes for the other case structs here.
struct THandleCase {
  const char* Name;
  Integer X, Y;
  Integer Handle;
};

class HandleZones : public ::testing::TestWithParam<THandleCase> {};

// The outer rectangle 100,100 - 200,180: middles at x 150 and y 140.
TEST_P(HandleZones, CornersAndEdgesReach4OutsideAnd8InsideMiddlesAre8Wide) {
  const THandleCase& c = GetParam();
  EXPECT_EQ(SizingHandleAt(TRectF{100, 100, 200, 180}, c.X, c.Y), c.Handle);
}

// Pairs on both sides of each limit. For the left edge at 100 the corner zone runs from 96 to 108,
// so 95 and 109 miss. For the left middle at y 140, 144 still hits and 145 does not. The centre
// lines up with the middles of all four edges but is too far from each of them, so it gives 0.
const THandleCase kHandleCases[] = {
    {"top_left_4_outside", 96, 96, 1},
    {"top_left_8_inside", 108, 108, 1},
    {"top_left_5_outside", 95, 100, 0},
    {"top_left_9_inside", 109, 109, 0},
    {"bottom_left", 100, 184, 6},
    {"top_right", 204, 92 + 4, 3},
    {"bottom_right_8_inside", 192, 172, 8},
    {"left_middle_4_below", 100, 144, 4},
    {"left_middle_5_below", 100, 145, 0},
    {"top_middle_4_left", 146, 100, 2},
    {"top_middle_5_left", 145, 100, 0},
    {"right_middle", 203, 136, 5},
    {"bottom_middle", 154, 183, 7},
    {"centre", 150, 140, 0},
};

INSTANTIATE_TEST_SUITE_P(SizingHandleAt, HandleZones, ::testing::ValuesIn(kHandleCases),
                         [](const auto& I) { return std::string(I.param.Name); });


// ---- Dragging -------------------------------------------------------------------------------------------------------

const char16_t* const kDragHtml =
    u"<div id=free draggable=true style=\"position:relative;left:10px;width:40px;height:20px\"></div>";

// DX and DY are offsets from the point where the drag began, not absolute positions.
struct TThresholdCase {
  const char* Name;
  Integer DX, DY;
  Boolean Starts;
};

class DragThreshold : public ::testing::TestWithParam<TThresholdCase> {};

// Once the drag starts, DragX and DragY hold the whole distance from the press, not just the part
// beyond the threshold: a move of 11 gives 11, not 1. Until then they stay 0 and no event is
// queued.
TEST_P(DragThreshold, TheDragStartsOnlyOnceThePointerHasMovedMoreThan10Pixels) {
  const TThresholdCase& c = GetParam();
  TPointerDocument d(kDragHtml);
  TElement* e = d.Get(u"free");
  // BeginDrag only records the start. The "dragstart" event is queued by the DragTo that passes
  // the threshold, which is why the cases that stay below it expect an empty list.
  e->BeginDrag(100, 100);
  e->DragTo(100 + c.DX, 100 + c.DY, TShiftState{ssLeft});
  EXPECT_EQ(e->Flags.Contains(efDragMoved), c.Starts);
  EXPECT_EQ(d.Doc->DragX, c.Starts ? c.DX : 0);
  EXPECT_EQ(d.Doc->DragY, c.Starts ? c.DY : 0);
  EXPECT_EQ(d.Events(), c.Starts ? std::vector<std::string>{"dragstart free"} : std::vector<std::string>{});
}

// Each axis is compared on its own. Ten right and ten down is about 14 pixels along the diagonal
// and still does not start, while 10 and 11 does because one axis is over. DragX is then 10,
// although that axis alone would not have started the drag.
const TThresholdCase kThresholdCases[] = {
    {"ten_right_ten_down", 10, 10, false}, {"ten_left_ten_up", -10, -10, false}, {"eleven_right", 11, 0, true},
    {"eleven_down", 0, 11, true},          {"eleven_up", 0, -11, true},          {"ten_right_eleven_down", 10, 11, true},
};

INSTANTIATE_TEST_SUITE_P(DragTo, DragThreshold, ::testing::ValuesIn(kThresholdCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(DragTo, APointAtOrLeftOfTheViewportEdgeIsIgnored) {
  TPointerDocument d(kDragHtml);
  TElement* e = d.Get(u"free");
  e->BeginDrag(50, 50);
  // The y distance of 150 is far beyond the threshold, so only the x of 0 can be what stops the
  // drag from starting.
  e->DragTo(0, 200, TShiftState{ssLeft});
  e->DragTo(-30, 200, TShiftState{ssLeft});
  EXPECT_FALSE(e->Flags.Contains(efDragMoved));
  EXPECT_TRUE(d.Events().empty());
  // Once started, such a point does not move the element either.
  e->DragTo(80, 50, TShiftState{ssLeft});
  // Had this point counted, the offsets would have become -50 and 40. They keep the 30 and 0 of
  // the previous step.
  e->DragTo(0, 90, TShiftState{ssLeft});
  EXPECT_EQ(d.Doc->DragX, 30);
  EXPECT_EQ(d.Doc->DragY, 0);
}

TEST(EndDrag, ADropWithoutMovementRunsNoDropAndKeepsTheStyle) {
  TPointerDocument d(kDragHtml);
  TElement* e = d.Get(u"free");
  const String style = e->GetAttribute(u"style");
  e->BeginDrag(20, 10);
  // Five pixels on each axis, below the threshold, so this ends as a press and release without a
  // drag.
  e->DragTo(25, 15, TShiftState{ssLeft});
  e->EndDrag(25, 15);
  EXPECT_TRUE(d.Events().empty());
  EXPECT_EQ(e->GetAttribute(u"style"), style);
  EXPECT_FALSE(e->Flags.Contains(efDrag));
  EXPECT_EQ(e->Style()->Position(), epRelative);
}

// The drag moves by 25 on both axes. The element had left:10px and no top, so the style ends with
// left 10 + 25 = 35 and top 0 + 25 = 25. At y 35 the pointer is over "below", which lies from 20
// to 60, so the drop goes there and not to the dragged element, although that one is under the
// pointer too.
TEST(EndDrag, AMovedDropKeepsThePlaceInTheStyleAndRunsDropUpTheTreeThenDragEnd) {
  TPointerDocument d(kDragHtml + String(u"<div id=below style=\"height:40px\"></div>"));
  TElement* e = d.Get(u"free");
  e->BeginDrag(20, 10);
  d.Refresh();
  e->DragTo(45, 35, TShiftState{ssLeft});
  d.Paint();
  e->EndDrag(45, 35);
  const String style = e->GetAttribute(u"style");
  EXPECT_NE(style.find(u"left:35px"), String::npos) << Utf16ToUtf8(style);
  EXPECT_NE(style.find(u"top:25px"), String::npos) << Utf16ToUtf8(style);
  EXPECT_EQ(d.Events(), (std::vector<std::string>{"dragstart free", "drop below", "drop body", "dragend free"}));
  // The offsets are cleared once they have been written into the style; left in place they would
  // shift the element a second time.
  EXPECT_EQ(d.Doc->DragX, 0);
  EXPECT_EQ(d.Doc->DragY, 0);
}

// ---- Sortable lists -------------------------------------------------------------------------------------------------

const char16_t* const kListCss =
    u"body { margin: 0 } ul { margin: 0; padding: 0 } li { display: inline-block; width: 50px; height: 20px }";

// Joins the ids of the direct children in tree order. Text nodes are skipped and nested lists are
// not entered, so "ab" for an outer list says nothing about the items of an inner one.
std::string Order(TElement* List) {
  std::string out;
  for (Integer i = 0; i < List->Count(); ++i)
    if (TElement* e = AsElement(List->GetNode(i)); e && !e->IsTextNode()) out += Utf16ToUtf8(e->GetAttribute(u"id"));
  return out;
}

// A drag of E from its centre by DX, DY, dropped there.
void DragBy(TPointerDocument& D, TElement* E, Integer DX, Integer DY) {
  // Starting at the centre makes the pointer coincide with the middle of the dragged item, so a
  // case can be worked out from DX alone. The rectangle is read before BeginDrag, while the item
  // is still in its normal place.
  const TRectF r = InDocument(E, E->BorderRect());
  const Integer x = RoundPx((r.Left + r.Right) / 2), y = RoundPx((r.Top + r.Bottom) / 2);
  E->BeginDrag(x, y);
  D.Refresh();
  E->DragTo(x + DX, y + DY, TShiftState{ssLeft});
  D.Paint();
  E->EndDrag(x + DX, y + DY);
}

struct TSortCase {
  const char* Name;
  Integer DX;
  const char* Order;
};

class SortableOrder : public ::testing::TestWithParam<TSortCase> {};

// Items 50 pixels wide at 0, 50 and 100: "a" lands before the item under it while its own middle is left of that
// item's right edge, after it otherwise.
TEST_P(SortableOrder, ADropGoesBeforeOrAfterTheItemByHalfTheDraggedWidth) {
  const TSortCase& c = GetParam();
  // There is no white space between the items. As inline blocks they would otherwise be set apart
  // by the width of a space, and the edges would no longer fall at 50, 100 and 150.
  TPointerDocument d(u"<ul id=list class=sortable><li id=a>a</li><li id=b>b</li><li id=c>c</li></ul>", kListCss);
  DragBy(d, d.Get(u"a"), c.DX, 0);
  EXPECT_EQ(Order(d.Get(u"list")), c.Order);
  EXPECT_TRUE(testing::IndexesAscend(d.Doc.get()));
}

// The middle of "a" starts at 25, so these offsets bring it to 85, 105, 135 and 155. 85 is left of
// b's right edge at 100 and the order stays; 105 is past it and "a" follows "b". 135 is left of
// c's right edge at 150, so "a" stays before "c"; 155 is past it and "a" comes last.
const TSortCase kSortCases[] = {
    {"over_b_left_half", 60, "abc"},
    {"over_b_past_its_middle", 80, "bac"},
    {"over_c_left_half", 110, "bac"},
    {"over_c_past_its_middle", 130, "bca"},
};

INSTANTIATE_TEST_SUITE_P(SortableDrop, SortableOrder, ::testing::ValuesIn(kSortCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SortableDrop, AListNestedInTheDraggedItemIsNoPlaceForItTheItemStays) {
  TPointerDocument d(
      u"<ul id=outer class=sortable><li id=a>a<ul id=inner class=sortable><li id=x>x</li></ul></li>"
      u"<li id=b>b</li></ul>",
      String(kListCss) + u" #a { height: auto } #inner li { display: block }");
  TElement* a = d.Get(u"a");
  TElement* x = d.Get(u"x");
  // Dropped on the nested list's item: the pointer is over a list that lies inside the dragged item.
  const TRectF rx = InDocument(x, x->BorderRect());
  const TRectF ra = InDocument(a, a->BorderRect());
  // DragBy starts at the centre of "a", so the difference of the two centres leads to the centre
  // of "x". The extra 11 pixels make sure the drag passes its threshold even when the centres are
  // level, and still leave the pointer inside the 50 pixel wide item.
  DragBy(d, a, RoundPx((rx.Left + rx.Right) / 2 - (ra.Left + ra.Right) / 2) + 11,
         RoundPx((rx.Top + rx.Bottom) / 2 - (ra.Top + ra.Bottom) / 2));
  EXPECT_EQ(Order(d.Get(u"outer")), "ab");
  // Moving "a" into the inner list would make it a descendant of itself. Both parent links are
  // therefore checked as well as the order.
  EXPECT_EQ(a->Parent(), d.Get(u"outer"));
  EXPECT_EQ(d.Get(u"inner")->Parent(), a);
  EXPECT_TRUE(testing::IndexesAscend(d.Doc.get()));
}

// ---- A group tag dropped on a column header ---------------------------------------------------------------------

TEST(GroupTag, ADropOnAHeaderDetachesTheTagAndTheDocumentFreesItAfterTheMouseHandling) {
  TPointerDocument d(
      u"<div id=host></div><span id=tag class=group-tag field=name draggable=true>group</span>",
      String(kBase) + u" th { display: block; height: 30px }");
  // Table layout aside, a header cell on its own: a TTableCell made by hand inside the host.
  std::unique_ptr<TElement> made = testing::NewElement(d.Doc.get(), u"th", u"h");
  ASSERT_TRUE(Is<TTableCell>(made.get()));
  // The host takes over the raw pointer, so the unique_ptr has to let go of it here or the cell
  // would be freed twice.
  d.Get(u"host")->Add(made.release());
  // The cell was added after the constructor had painted, so it needs styles and layout before its
  // rectangle can be read as the drop point.
  d.Doc->RecalcStyles();
  d.Refresh();
  TElement* cell = d.Get(u"h");
  TElement* tag = d.Get(u"tag");
  std::vector<TElement*> deleted;
  // Records the pointers in the order of deletion. They are only compared later, not followed,
  // since the elements are gone by then.
  d.Doc->OnElementDeleted = [&](TElement* E) { deleted.push_back(E); };

  // The tag is an inline span, so its first line rectangle is used, and the press lands 2 pixels
  // inside its left end.
  const TRectF t = InDocument(tag, tag->Rects(0));
  const Integer x0 = RoundPx(t.Left + 2), y0 = RoundPx((t.Top + t.Bottom) / 2);
  const TRectF c = InDocument(cell, cell->BorderRect());
  const Integer x1 = RoundPx((c.Left + c.Right) / 2), y1 = RoundPx((c.Top + c.Bottom) / 2);
  Boolean ignore = false;
  // The handler is called directly and not through the document's mouse entry point, so the page
  // position is filled in by hand before the press.
  d.Doc->Event->PageX = x0;
  d.Doc->Event->PageY = y0;
  tag->DoMouseDown(x0, y0, true, ignore, TShiftState{ssLeft});
  ASSERT_TRUE(tag->Flags.Contains(efDrag));
  d.Refresh();
  tag->DragTo(x1, y1, TShiftState{ssLeft});
  d.Paint();
  // The button goes up on the header: the drop takes the tag out while its own handler still runs on it.
  tag->DoMouseDown(x1, y1, false, ignore, TShiftState());
  // Detached but still alive: the tag's flags can be read on the next line because nothing has
  // been deleted yet.
  EXPECT_EQ(tag->Parent(), nullptr);
  EXPECT_FALSE(tag->Flags.Contains(efDragMoved));
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(d.Get(u"tag"), nullptr);
  // The mouse handling ends with the events: then it is freed, once.
  d.Doc->ProcessElementEvents();
  // An assertion that ends the test, because front() below must not be called on an empty list.
  ASSERT_EQ(deleted.size(), 2u) << "the tag and its text";
  EXPECT_EQ(deleted.front(), tag);
  EXPECT_TRUE(d.Doc->FReleasedElements.empty());
}

TEST(GroupTag, AReleasedElementThatNeverGetsItsEventsIsFreedWithTheDocument) {
  // Held by a pointer so that the document can be destroyed inside the test, at a chosen moment.
  auto d = std::make_unique<TPointerDocument>(u"<div id=a><span id=s>x</span></div>");
  TElement* s = d->Get(u"s");
  d->Doc->FreeAfterMouseHandling(s);
  d->Doc->FreeAfterMouseHandling(s);  // released once only
  EXPECT_EQ(d->Doc->FReleasedElements.size(), 1u);
  // Once detached, the element is no longer freed along with its former parent's children. The
  // document's list of released elements is then what has to free it.
  EXPECT_EQ(s->Parent(), nullptr);
  d.reset();  // LeakSanitizer reports the element otherwise
}

// ---- Buttons and hover ---------------------------------------------------------------------------------------------

TEST(DoMouseDown, TheActiveStateGoesAlsoWhenTheMouseUpFails) {
  TPointerDocument d(u"<div id=host style=\"height:20px\"></div>");
  // Built without the parser, so the tag, its type and the document are set by hand before the
  // node joins the tree. Add then hands the released pointer over to the host.
  auto* e = static_cast<testing::TFailingMouseUp*>(
      THtNode::NewNode(testing::TFailingMouseUp::ClassRef()).release());
  e->SetTag(u"div");
  e->TagType = htIdent;
  e->Document = d.Doc.get();
  d.Get(u"host")->Add(e);
  d.Doc->RecalcStyles();
  d.Refresh();
  Boolean ignore = false;
  e->DoMouseDown(5, 5, true, ignore, TShiftState{ssLeft});
  ASSERT_TRUE(e->Style()->CurrentPC.Contains(pcActive));
  // The element has no id, so Events falls back to its tag name.
  EXPECT_EQ(d.Events(), std::vector<std::string>{"mousedown div"});
  // The exception does reach the caller, yet the active state must be gone afterwards. Clearing it
  // must therefore not depend on the "mouseup" handler returning normally, or the element would
  // stay drawn as pressed.
  EXPECT_THROW(e->DoMouseDown(5, 5, false, ignore, TShiftState()), std::runtime_error);
  EXPECT_FALSE(e->Style()->CurrentPC.Contains(pcActive));
}

TEST(DoMouseDown, AClickQueuesMouseUpAndClickAndADoubleClickDblClick) {
  TPointerDocument d(u"<div id=a style=\"height:20px\"></div>");
  TElement* a = d.Get(u"a");
  Boolean ignore = false;
  a->DoMouseDown(5, 5, true, ignore, TShiftState{ssLeft});
  // The double click is recognised from ssDouble in the shift state of the release. It comes on
  // top of the ordinary click, not in place of it.
  a->DoMouseDown(5, 5, false, ignore, TShiftState{ssDouble});
  EXPECT_EQ(d.Events(), (std::vector<std::string>{"mousedown a", "mouseup a", "click a", "dblclick a"}));
  // A second button up without a press runs nothing.
  d.Doc->ClearElementsEvents();
  a->DoMouseDown(5, 5, false, ignore, TShiftState());
  EXPECT_TRUE(d.Events().empty());
}

TEST(Hover, EnterAndLeaveToggleHoverOnceAndTellTheHostAboutLinks) {
  TPointerDocument d(u"<a id=l href=\"x\">link</a>");
  TElement* l = d.Get(u"l");
  std::vector<std::string> host;
  d.Doc->OnURLEnter = [&](TObject*) { host.push_back("enter"); };
  d.Doc->OnURLExit = [&](TObject*) { host.push_back("exit"); };
  l->MouseEnter();
  // The repeated call must change nothing: one "mouseover" and one "enter" are expected for the
  // two calls, and likewise for leaving.
  l->MouseEnter();
  EXPECT_TRUE(l->Style()->CurrentPC.Contains(pcHover));
  l->MouseLeave();
  l->MouseLeave();
  EXPECT_FALSE(l->Style()->CurrentPC.Contains(pcHover));
  EXPECT_EQ(d.Events(), (std::vector<std::string>{"mouseover l", "mouseout l"}));
  EXPECT_EQ(host, (std::vector<std::string>{"enter", "exit"}));
}

// ---- MouseMove --------------------------------------------------------------------------------------------------------

TEST(MouseMove, TheTopmostElementUnderThePointerBecomesTheTarget) {
  TPointerDocument d(
      u"<div id=a style=\"height:40px\"><span id=s>text</span></div>"
      u"<div id=pos style=\"position:absolute;left:0;top:0;width:10px;height:10px;z-index:2\"></div>");
  const auto targetAt = [&](Integer X, Integer Y) {
    // Cleared before each move, so that a target left from the previous call cannot pass for the
    // new result.
    d.Doc->Event->Target = nullptr;
    d.Doc->MouseMove(X, Y, TShiftState(), false, THtDrawInfo{});
    TElement* t = d.Doc->Event->Target;
    return t ? Utf16ToUtf8(t->GetAttribute(u"id")) : std::string("-");
  };
  TElement* s = d.Get(u"s");
  const TRectF r = InDocument(s, s->Rects(0));
  // Taken near the right end of the text because the positioned box covers the first 10 pixels and
  // would win there, as the next check at 5,5 shows. The point 300,30 lies right of the text but
  // inside the 40 pixel high block, so the block itself is hit.
  EXPECT_EQ(targetAt(RoundPx(r.Right - 3), RoundPx((r.Top + r.Bottom) / 2)), "s");
  EXPECT_EQ(targetAt(5, 5), "pos");
  EXPECT_EQ(targetAt(300, 30), "a");
}

TEST(MouseMove, TheRightEdgeOfAResizableBoxGivesTheSplitCursor) {
  TPointerDocument d(u"<div id=r style=\"width:100px;height:40px;resize:horizontal;overflow:hidden\"></div>");
  // The box is 100 wide and starts at 0, so x 98 is 2 pixels inside its right edge.
  d.Doc->MouseMove(98, 20, TShiftState(), false, THtDrawInfo{});
  EXPECT_EQ(d.Doc->Cursor, -14);
  EXPECT_EQ(d.Doc->SizingElement, d.Get(u"r"));
  // Not while the button is down, and not in the middle.
  d.Doc->Cursor = 0;
  // Both values are reset because the two moves below are expected to leave them alone; the
  // results of the first move would otherwise still be there.
  d.Doc->SizingElement = nullptr;
  d.Doc->MouseMove(98, 20, TShiftState{ssLeft}, false, THtDrawInfo{});
  d.Doc->MouseMove(50, 20, TShiftState(), false, THtDrawInfo{});
  EXPECT_EQ(d.Doc->Cursor, 0);
  EXPECT_EQ(d.Doc->SizingElement, nullptr);
}

// ---- Resizing ---------------------------------------------------------------------------------------------------------

struct TWidthCase {
  const char* Name;
  Integer Current;  // the user width before the step (0: none)
  Integer Wanted;   // the width the pointer asks for
  Integer Result;
};

class ResizeWidth : public ::testing::TestWithParam<TWidthCase> {};

// Wanted widths below 1 are raised to 1. A wanted width below 10 is dropped when the current user
// width is far larger: 5 after 200 keeps 200, while 9 after 25 is taken, and so is exactly 10
// after 200. With no user width set, -40 is not treated as a collapse and gives 1.
TEST_P(ResizeWidth, TheWidthStaysAtLeast1AndASuddenCollapseIsIgnored) {
  const TWidthCase& c = GetParam();
  TPointerDocument d(u"<div id=r style=\"width:200px;height:40px;padding:5px;resize:both\"></div>");
  TElement* r = d.Get(u"r");
  // The two booleans choose the axes: horizontal alone gives handle 5, the right edge, and both
  // together give handle 8, the bottom right corner.
  r->BeginSizing(true, false, 0, 0);
  EXPECT_EQ(d.Doc->FSizingHandle, 5);
  EXPECT_TRUE(r->Flags.Contains(efHSizeTracking));
  if (c.Current) r->SetUserWidth(c.Current);
  // The right handle: the width is the pointer's distance from the border box's left edge less the padding.
  const Single x = r->BorderRect().Left + r->SurfaceLeft() + r->InnerDeltaX() + static_cast<Single>(c.Wanted);
  r->SizeTo(RoundPx(x), 20);
  EXPECT_EQ(r->GetUserWidth(), c.Result);
  EXPECT_EQ(d.Doc->Cursor, -9);
}

const TWidthCase kWidthCases[] = {
    {"grows", 0, 260, 260},
    {"below_one_stays_one", 0, -40, 1},
    {"a_jump_from_200_below_10_keeps_200", 200, 5, 200},
    {"a_step_to_9_from_25_is_taken", 25, 9, 9},
    {"from_200_to_10_is_taken", 200, 10, 10},
};

INSTANTIATE_TEST_SUITE_P(SizeTo, ResizeWidth, ::testing::ValuesIn(kWidthCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(SizeTo, TheBottomHandleSetsTheHeightAndApplyUserSizeWritesBothIntoTheStyle) {
  TPointerDocument d(u"<div id=r style=\"width:100px;height:40px;resize:both\"></div>");
  TElement* r = d.Get(u"r");
  r->BeginSizing(true, true, 0, 0);
  EXPECT_EQ(d.Doc->FSizingHandle, 8);
  const TRectF b = r->BorderRect();
  // This box has no padding, so the pointer offsets of 150 and 70 from its top left corner are
  // directly the new width and height. One call sets both.
  r->SizeTo(RoundPx(b.Left + r->SurfaceLeft() + 150), RoundPx(b.Top + r->RealTop() + 70));
  EXPECT_EQ(r->GetUserWidth(), 150);
  EXPECT_EQ(r->GetUserHeight(), 70);
  EXPECT_EQ(d.Doc->Cursor, -7);
  // Until this call the new size lives only in the user width and height. Applying it writes the
  // size into the style attribute and ends the tracking on both axes.
  r->ApplyUserSize();
  const String style = r->GetAttribute(u"style");
  EXPECT_NE(style.find(u"width:150px"), String::npos) << Utf16ToUtf8(style);
  EXPECT_NE(style.find(u"height:70px"), String::npos) << Utf16ToUtf8(style);
  EXPECT_FALSE(r->Flags.Contains(efHSizeTracking) || r->Flags.Contains(efVSizeTracking));
}

// ---- Wheel ----------------------------------------------------------------------------------------------------------

TEST(MouseWheel, ANotchOf120Scrolls12PixelsNestedBoxesUnderThePointerToo) {
  TPointerDocument d(
      u"<div id=outer style=\"height:100px;overflow:auto\"><div id=inner style=\"height:60px;overflow:auto\">"
      u"<div style=\"height:300px\"></div></div><div style=\"height:300px\"></div></div>"
      u"<div id=other style=\"height:50px;overflow:auto\"><div style=\"height:300px\"></div></div>");
  // Scroll bars need a host control.
  TObject host;
  d.Doc->Control = &host;
  // The control was set after the constructor's layout, so the layout has to run again for the
  // scroll bars to appear.
  d.Refresh();
  TElement* outer = d.Get(u"outer");
  TElement* inner = d.Get(u"inner");
  TElement* other = d.Get(u"other");
  ASSERT_NE(inner->Overflow(), nullptr);
  const TRectF r = InDocument(inner, inner->BorderRect());
  // Ten pixels inside the inner box, which is also inside the outer one, while "other" lies below
  // both and must not move.
  TPoint at{RoundPx(r.Left + 10), RoundPx(r.Top + 10)};
  d.Doc->MouseWheel(TShiftState(), -120, at);
  EXPECT_EQ(outer->ScrollTop(), 12);
  EXPECT_EQ(inner->ScrollTop(), 12);
  EXPECT_EQ(other->ScrollTop(), 0);
  d.Paint();
  d.Doc->MouseWheel(TShiftState(), 120, at);
  EXPECT_EQ(outer->ScrollTop(), 0);
  // Clamped at the top.
  d.Paint();
  // The list is already back at 0, so a scroll of 24 pixels further up has nowhere to go.
  d.Doc->MouseWheel(TShiftState(), 240, at);
  EXPECT_EQ(outer->ScrollTop(), 0);
  // The host is declared after the document and is destroyed first, so the document must not keep
  // pointing to it.
  d.Doc->Control = nullptr;
}

}  // namespace
}  // namespace ht

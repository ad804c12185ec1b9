// The document's mouse entry points on painted documents: which element events run and in what order, the link
// click that ends the bubbling, taps and touch scrolls, drag-over chains, cursors, the selection the left button
// draws, resizing, the queue while it is dispatched, and handlers that free what the pointer handling holds.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/paint_test_helpers.h"
#include "layout/text_element.h"
#include "document/html_global.h"
#include "document/document_companions.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

// Without margins the first block starts at the top left of the page and blocks follow each other
// without a gap, so a point computed from one element's box cannot land in a margin.
const char16_t* const kCss = u"body { margin: 0 } p, div { margin: 0; font-size: 16px }";

// Each name gets a listener on each element of the tree. An event missing from this list would
// leave no "NAME who" line in the log, though its attribute scripts would still be logged.
const char16_t* const kEvents[] = {u"mouseover", u"mouseout", u"mousemove", u"mousedown", u"mouseup",
                                   u"click",     u"dblclick", u"dragstart", u"dragenter", u"dragleave",
                                   u"drop",      u"dragend",  u"resize",    u"resizeend"};

// The id wins, then "#text" for text nodes, then the tag. That is why a document without an id
// appears as "body" in the expected lists.
std::string Who(TElement* E) {
  if (!E) return "nil";
  const String& id = E->GetAttribute(u"id");
  return Utf16ToUtf8(!id.empty() ? id : E->IsTextNode() ? String(u"#text") : E->Tag());
}

// A listener handle naming its event.
struct TListener : TObject {
  // RunFunction reads the event name off this handle, so one handle per name serves all elements.
  explicit TListener(String AName) : Name(std::move(AName)) {}
  String Name;
};

// Logs "NAME who" per dispatched event (through a listener on every element) and "run NAME who SCRIPT" per
// attribute script; OnRun lets a test act inside a handler.
class TLoggingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  using THtScriptAdapter::RunFunction;
  // The script text is only logged, not executed, so values such as "p()" or "free" are plain
  // labels. Any effect a handler should have comes from OnRun.
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Log.push_back("run " + Utf16ToUtf8(Event) + " " + Who(Element) + " " + Utf16ToUtf8(Script));
    Buttons.push_back(Document->Event->Button);
    // Called last because the hook may free Element; by now the log line has already read its id
    // and tag.
    if (OnRun) OnRun(Element, Event, Script);
  }
  // These lines carry no "run" prefix, so Of("click") returns listener calls and Of("run") returns
  // attribute scripts, even when both come from the same event.
  void RunFunction(THtScriptValue& Result, TElement* Element, TObject* Func, const THtScriptValues&) override {
    Result = THtScriptValue();
    if (auto* l = dynamic_cast<TListener*>(Func)) Log.push_back(Utf16ToUtf8(l->Name) + " " + Who(Element));
  }
  // The lines of one event name, in order.
  std::vector<std::string> Of(const std::string& Name) const {
    std::vector<std::string> out;
    // The added space ends the name, so Of("resize") does not pick up "resizeend r". Searching
    // backwards from position 0 makes this a plain prefix test.
    for (const std::string& l : Log)
      if (l.rfind(Name + " ", 0) == 0) out.push_back(l);
    return out;
  }

  std::vector<std::string> Log;
  std::vector<Integer> Buttons;
  std::function<void(TElement*, const String&, const String&)> OnRun;
};

struct TInputDocument : TPaintedDocument {
  explicit TInputDocument(const String& Html, const String& Css = kCss)
      : TPaintedDocument(Html, Css), Adapter(Doc.get()) {
    // Tests take their points from laid-out boxes, so this has to happen before Inside is called.
    Paint();
    Doc->SetScriptAdapter(&Adapter);
    Doc->EnableAttributeScripts = true;
    for (const char16_t* name : kEvents) Listeners.push_back(std::make_unique<TListener>(name));
    // The elements are given raw pointers to the handles, so Listeners must be filled before this
    // call and must outlive the document's use of them.
    Listen(Doc.get());
    // The host's click notification is recorded apart from the adapter's log, so a test can
    // compare the two routes.
    Doc->OnClick = [this](TObject* Sender) { Clicks.push_back(Who(dynamic_cast<TElement*>(Sender))); };
    Doc->OnRepaint = [](TObject*) {};
  }
  // This struct's own members are destroyed before the base that holds Doc. The document therefore
  // goes first, while the adapter and the listener handles it points to still exist.
  ~TInputDocument() {
    Doc->SetScriptAdapter(nullptr);
    Doc.reset();
  }
  // Text nodes are included, which is how "#text" gets into the drag lists. Elements added to the
  // tree after construction get no listeners.
  void Listen(TElement* E) {
    for (const auto& l : Listeners) E->AddEventListener(l->Name, l.get());
    for (Integer i = 0; i < E->Count(); ++i)
      if (TElement* c = AsElement(E->GetNode(i))) Listen(c);
  }
  // Styles and layout again when a step asked for them, then a paint, as a host does after a step.
  void Settle() {
    // Styles come first, because a restyle can ask for the layout that the next check looks at.
    if (Doc->Changed) Doc->RecalcStyles();
    if (Doc->NeedRecalc || Doc->NeedRepaint) {
      Doc->CalcSize(800, 600);
      Paint();
      // A layout pass raises this flag itself, so if it stayed set, every later step would lay out
      // and paint again.
      Doc->NeedRepaint = false;
    }
  }
  // The third argument of OnMouseDown separates a press from a release: true here, false in Up.
  void Down(Integer X, Integer Y, TShiftState S = TShiftState{ssLeft}) {
    Doc->OnMouseDown(X, Y, true, S);
    Settle();
  }
  void Up(Integer X, Integer Y, TShiftState S = TShiftState{ssLeft}) {
    Doc->OnMouseDown(X, Y, false, S);
    Settle();
  }
  // No button is held by default, so a plain Move hovers; drags and selections have to pass
  // ssLeft.
  void Move(Integer X, Integer Y, TShiftState S = TShiftState()) {
    Doc->OnMouseMove(X, Y, S);
    Settle();
  }
  // P is fixed before the press. If a press handler changes the layout, the release still goes to
  // the old point and may meet another element.
  void Click(TPoint P, TShiftState S = TShiftState{ssLeft}) {
    Down(P.X, P.Y, S);
    Up(P.X, P.Y, S);
  }
  // A point inside the element's first line box.
  TPoint Inside(const char16_t* Id, Single DX = 2, Single DY = 4) {
    // Id must name an element in the document, as the result is used unchecked. The line box is
    // relative to the element, so RealLeft and RealTop turn it into page coordinates: a box at 0,0
    // gives the point 2,4 with the default offsets.
    TElement* e = Get(Id);
    const TRectF r = e->Rects(0);
    return TPoint{static_cast<Integer>(e->RealLeft() + r.Left + DX), static_cast<Integer>(e->RealTop() + r.Top + DY)};
  }

  TLoggingAdapter Adapter;
  std::vector<std::unique_ptr<TListener>> Listeners;
  std::vector<std::string> Clicks;
};

// ---- Clicks -------------------------------------------------------------------------------------------------------

TEST(DocumentInput, ALinkClickEndsTheClickThereWhileAParagraphClickBubbles) {
  struct TCase {
    const char* Name;
    const char16_t* Where;
    std::vector<std::string> Clicks;
  } cases[] = {
      {"on the link", u"a", {"click a", "click p"}},
      {"on the paragraph's own text", u"p", {"click p", "click div"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputDocument d(u"<div id=div><p id=p onclick=\"p()\"><span id=s>some text</span> and "
                     u"<a id=a href=\"#\" onclick=\"a()\">a link</a></p></div>");
    d.Click(d.Inside(c.Where));
    const std::vector<std::string> clicks = d.Adapter.Of("click");
    // The case name selects the expectations, so renaming the first case would send it into the
    // other branch.
    if (std::string(c.Name) == "on the link") {
      // The link's click (its script, its listener, the host) and nothing of the paragraph's after it.
      EXPECT_EQ(clicks, std::vector<std::string>{"click a"});
      EXPECT_EQ(d.Adapter.Of("run"), std::vector<std::string>{"run click a a()"});
      EXPECT_EQ(d.Clicks, std::vector<std::string>{"a"});
    } else {
      // Two pixels into the paragraph lies the span at its start, so the bubbling begins at s and
      // reaches p second.
      ASSERT_GE(clicks.size(), 2u);
      EXPECT_EQ(clicks[0], "click s");
      EXPECT_EQ(clicks[1], "click p");
      EXPECT_EQ(d.Adapter.Of("run"), std::vector<std::string>{"run click p p()"});
      // The host hears of s, p and div at least. The bound is open because elements further up may
      // report the click as well.
      EXPECT_GE(d.Clicks.size(), 3u);
    }
  }
}

// The value decides, not the presence of the attribute: disabled="false" stops both the script and
// the host's click, while disabled="true" lets both through.
TEST(DocumentInput, DisabledFalseBlocksAnElementsEventsAndDisabledTrueDoesNot) {
  const std::pair<const char16_t*, bool> cases[] = {{u"false", false}, {u"true", true}, {u"", true}};
  for (const auto& [value, runs] : cases) {
    SCOPED_TRACE(Utf16ToUtf8(value));
    String html = u"<p id=p onclick=\"p()\"";
    if (*value) html += String(u" disabled=\"") + value + u"\"";
    html += u">text</p>";
    TInputDocument d(html);
    d.Click(d.Inside(u"p"));
    EXPECT_EQ(d.Adapter.Of("run").size(), runs ? 1u : 0u);
    // Only p's own entries are counted, since Clicks may also hold its ancestors.
    EXPECT_EQ(std::count(d.Clicks.begin(), d.Clicks.end(), "p"), runs ? 1 : 0);
  }
}

TEST(DocumentInput, TheDispatchedButtonFollowsTheQueuedShiftState) {
  // Left gives 1, middle 2, right 3, and a state without a mouse button gives 0. With left and
  // right together, left wins.
  const std::pair<TShiftState, Integer> cases[] = {{TShiftState{ssLeft}, 1},
                                                    {TShiftState{ssRight}, 3},
                                                    {TShiftState{ssMiddle}, 2},
                                                    {TShiftState{ssShift}, 0},
                                                    {TShiftState{ssLeft, ssRight}, 1}};
  for (const auto& [shift, button] : cases) {
    TInputDocument d(u"<p id=p onmousedown=\"x()\">text</p>");
    // The paragraph has an attribute script for mousedown only, so this click adds nothing to
    // Buttons and the single entry comes from the RunEvent call below.
    d.Doc->DoOnClick(d.Get(u"p"), shift);
    d.Get(u"p")->RunEvent(u"mousedown", shift);
    d.Doc->ProcessElementEvents();
    ASSERT_EQ(d.Adapter.Buttons.size(), 1u);
    EXPECT_EQ(d.Adapter.Buttons[0], button);
    // The event object keeps the shift state after the dispatch has ended, so it can still be read
    // here.
    EXPECT_EQ(d.Doc->Event->Shift, shift);
  }
}

// ---- Taps and touch -----------------------------------------------------------------------------------------------

TEST(DocumentInput, ATouchTapOutsideTheSelectionDropsItUnlessTheViewScrolledMoreThanFivePixels) {
  // The limit is exclusive and the direction does not matter: a shift of 5 still counts as a tap
  // and drops the selection, while 6 and -6 count as a scroll and keep it.
  const std::pair<Single, bool> cases[] = {{0, false}, {5, false}, {6, true}, {-6, true}};
  for (const auto& [scroll, kept] : cases) {
    SCOPED_TRACE(scroll);
    TInputDocument d(u"<p id=a>first line</p><p id=b>second line</p>");
    d.Doc->TouchEnabled = true;
    // Selection ends are set on text nodes, not on the paragraphs around them.
    TElement* text = AsElement(d.Get(u"a")->GetNode(0));
    d.Doc->Selection->StartPos = 1;
    d.Doc->Selection->SetStartElement(text);
    d.Doc->Selection->EndPos = 5;
    d.Doc->Selection->SetEndElement(text);
    ASSERT_FALSE(d.Doc->Selection->Empty());
    const TShiftState touch{ssLeft, ssTouch};
    // The point lies far below two lines of 16px text, so the tap is outside the selected range.
    d.Down(400, 300, touch);
    // The view offset is moved by hand between press and release; this is the only thing that
    // differs between the cases.
    d.Doc->FDocOffsetY -= scroll;
    d.Up(400, 300, touch);
    EXPECT_EQ(!d.Doc->Selection->Empty(), kept);
  }
}

TEST(DocumentInput, APressOnATouchMarkerTakesThatEndInHandAndATouchMoveWithoutOneSelectsNothing) {
  struct TCase {
    Integer X;            // on the marker line of a selection from x 10 to x 100 at y 20
    Boolean Inverted;     // before the press
    TTouchMarkerTracking Tracking;
    // The end in hand becomes the selection's End. Taking the left marker therefore leaves End
    // before Start, which is inverted, and taking the right marker leaves it after Start, whatever
    // the order was before the press.
    Boolean InvertedAfter;
  } cases[] = {{12, false, tmLeft, true}, {98, false, tmRight, false}, {12, true, tmLeft, true},
               {98, true, tmRight, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    TInputDocument d(u"<p id=a>first line of text</p><p id=b>second</p>");
    d.Doc->TouchEnabled = true;
    TElement* text = AsElement(d.Get(u"a")->GetNode(0));
    d.Doc->Selection->StartPos = c.Inverted ? 8 : 2;
    d.Doc->Selection->SetStartElement(text);
    d.Doc->Selection->EndPos = c.Inverted ? 2 : 8;
    d.Doc->Selection->SetEndElement(text);
    ASSERT_EQ(d.Doc->Selection->Inverted(), c.Inverted);
    // Both markers are placed by hand, so a press at 12 is 2 pixels from the left one and a press
    // at 98 is 2 pixels from the right one.
    d.Doc->Selection->LeftPoint = TPointF{10, 20};
    d.Doc->Selection->RightPoint = TPointF{100, 20};
    d.Adapter.Log.clear();
    d.Doc->OnMouseDown(c.X, 20, true, TShiftState{ssLeft, ssTouch});
    EXPECT_EQ(d.Doc->TouchMarkerTracking, c.Tracking);
    EXPECT_EQ(d.Doc->Selection->Inverted(), c.InvertedAfter);
    // Nothing else: no events, the selection kept.
    EXPECT_TRUE(d.Adapter.Log.empty());
    EXPECT_FALSE(d.Doc->Selection->Empty());
  }
  // A touch move with no marker in hand leaves the selection as it is.
  TInputDocument d(u"<p id=a>first line of text</p><p id=b>second</p>");
  TElement* text = AsElement(d.Get(u"a")->GetNode(0));
  d.Doc->Selection->StartPos = 2;
  d.Doc->Selection->SetStartElement(text);
  d.Doc->Selection->EndPos = 8;
  d.Doc->Selection->SetEndElement(text);
  // Twenty pixels into the second paragraph is a place where a mouse drag with the left button
  // would move the selection's end.
  const TPoint b = d.Inside(u"b", 20);
  d.Move(b.X, b.Y, TShiftState{ssLeft, ssTouch});
  EXPECT_EQ(d.Doc->Selection->EndElement(), text);
  EXPECT_EQ(d.Doc->Selection->EndPos, 8);
}

// ---- Dragging -----------------------------------------------------------------------------------------------------

const char16_t* const kDragHtml =
    u"<div id=outer style=\"height:60px\"><div id=inner style=\"height:30px\">in</div></div>"
    u"<div id=other style=\"height:60px\">other</div>"
    u"<div id=drag draggable=\"true\" style=\"height:20px;width:50px\">drag</div>";

TEST(DocumentInput, DraggingOverNestedElementsQueuesEnterAndLeaveChains) {
  TInputDocument d(kDragHtml);
  const TPoint start = d.Inside(u"drag");
  d.Move(start.X, start.Y);
  d.Down(start.X, start.Y);
  // The press alone already picks the dragged element; no movement is needed for that.
  ASSERT_EQ(d.Doc->DragElement, d.Get(u"drag"));
  d.Adapter.Log.clear();
  const TPoint inner = d.Inside(u"inner");
  d.Move(inner.X, inner.Y, TShiftState{ssLeft});
  // Once more at the same place: the drag has started, nothing new is entered.
  d.Move(inner.X, inner.Y + 1, TShiftState{ssLeft});
  const TPoint other = d.Inside(u"other");
  d.Move(other.X, other.Y, TShiftState{ssLeft});
  // Collects dragenter and dragleave only. The dragstart line is left out because it belongs to
  // the dragged element, not to the elements passed over.
  std::vector<std::string> drag;
  for (const std::string& l : d.Adapter.Log)
    if (l.rfind("drag", 0) == 0 && l.rfind("dragstart", 0) != 0) drag.push_back(l);
  // The topmost node under the pointer is the text; the document here is its own body.
  const std::vector<std::string> expected = {
      "dragenter #text", "dragenter inner", "dragenter outer", "dragenter body",  // over inner
      "dragenter #text", "dragenter other", "dragenter body",                     // over other: entered ...
      "dragleave #text", "dragleave inner", "dragleave outer", "dragleave body",  // ... and left
  };
  // Chains are reported whole, not as a difference. Body lies on both paths, yet moving from inner
  // to other enters it again and also leaves it, and all the enter lines come before the leave
  // lines.
  EXPECT_EQ(drag, expected);
  // The list now holds the new chain from the inside out: the text, other, body. Index 1 is
  // therefore other.
  ASSERT_EQ(d.Doc->FDragOverElements.size(), 3u);
  EXPECT_EQ(d.Doc->FDragOverElements[1], d.Get(u"other"));
  // The drop leaves every element still listed.
  d.Adapter.Log.clear();
  d.Up(other.X, other.Y);
  EXPECT_TRUE(d.Doc->FDragOverElements.empty());
  EXPECT_EQ(d.Doc->DragElement, nullptr);
  // One leave for each of the three elements that were listed before the release.
  EXPECT_EQ(d.Adapter.Of("dragleave").size(), 3u);
}

// ---- Cursor, hover and selection ----------------------------------------------------------------------------------

TEST(DocumentInput, ANegativeCoordinateGivesThePlatformDefaultCursor) {
  const struct {
    Integer X, Y;
    Integer Cursor;
  } cases[] = {{-1, 10, crDefault}, {10, -1, crDefault}, {-5, -5, crDefault}, {300, 500, crIBeam}};
  for (const auto& c : cases) {
    TInputDocument d(u"<p id=p>text</p>");
    // Different from crDefault on purpose: crDefault can then only result from the negative
    // coordinate, while 300,500, which is below the text, shows the document's own default.
    d.Doc->DefaultCursor = crIBeam;
    d.Move(c.X, c.Y);
    EXPECT_EQ(d.Doc->Cursor, c.Cursor) << c.X << "," << c.Y;
  }
}

TEST(DocumentInput, HoverFollowsTheTargetWithEnterAndLeaveEvents) {
  TInputDocument d(u"<div id=a style=\"height:40px\"><p id=b>text</p></div><div id=c style=\"height:40px\">c</div>",
                   String(kCss) + u" p:hover { color: red } .x { cursor: pointer }");
  d.Get(u"c")->SetAttr(u"class", u"x");
  // The class was set after the first layout, so its cursor rule takes effect only after this
  // restyle.
  d.Settle();
  const TPoint b = d.Inside(u"b");
  d.Move(b.X, b.Y);
  // Hovering settles on the paragraph, not on the text node inside it, unlike the drag chains.
  EXPECT_EQ(d.Doc->FHoverElement, d.Get(u"b"));
  // Nothing was hovered before, so the whole chain up to body is entered, innermost first.
  EXPECT_EQ(d.Adapter.Of("mouseover"), (std::vector<std::string>{"mouseover b", "mouseover a", "mouseover body"}));
  d.Adapter.Log.clear();
  const TPoint c = d.Inside(u"c");
  d.Move(c.X, c.Y);
  EXPECT_EQ(d.Doc->FHoverElement, d.Get(u"c"));
  // Body holds both the old and the new target, so it is neither left nor entered again; only b
  // and a are left.
  EXPECT_EQ(d.Adapter.Of("mouseout"), (std::vector<std::string>{"mouseout b", "mouseout a"}));
  EXPECT_EQ(d.Adapter.Of("mouseover"), std::vector<std::string>{"mouseover c"});
  EXPECT_EQ(d.Doc->Cursor, crHandPoint);
}

TEST(DocumentInput, TheLeftButtonDrawsTheSelectionFromTextToText) {
  TInputDocument d(u"<p id=a>first line</p><p id=b>second line</p>");
  TElement* first = AsElement(d.Get(u"a")->GetNode(0));
  TElement* second = AsElement(d.Get(u"b")->GetNode(0));
  const TPoint from = d.Inside(u"a", 1);
  const TPoint to = d.Inside(u"b", 30);
  d.Down(from.X, from.Y);
  EXPECT_EQ(d.Doc->Selection->StartElement(), first);
  // Caret positions count from 1. One pixel into the first letter is closest to the stop in front
  // of it.
  EXPECT_EQ(d.Doc->Selection->StartPos, 1);
  d.Move(to.X, to.Y, TShiftState{ssLeft});
  EXPECT_EQ(d.Doc->Selection->EndElement(), second);
  // Only a lower bound, because the exact stop 30 pixels into the line depends on the glyph
  // widths.
  EXPECT_GT(d.Doc->Selection->EndPos, 1);
  d.Up(to.X, to.Y);
  EXPECT_FALSE(d.Doc->Selection->Empty());
  // A shift-click keeps the start and moves the end; a plain click starts again.
  d.Down(from.X + 20, from.Y, TShiftState{ssLeft, ssShift});
  EXPECT_EQ(d.Doc->Selection->StartElement(), first);
  EXPECT_EQ(d.Doc->Selection->StartPos, 1);
  d.Up(from.X + 20, from.Y, TShiftState{ssLeft, ssShift});
  d.Down(to.X, to.Y);
  EXPECT_EQ(d.Doc->Selection->StartElement(), second);
}

TEST(DocumentInput, DraggingTheSelectionBelowTheContentEndsOnTheLastNode) {
  TInputDocument d(u"<p id=a>first line</p><p id=b>second line</p><p id=c>the last one</p>");
  TElement* last = d.Doc->LastDescendant();
  ASSERT_TRUE(last->IsTextNode());
  const TPoint from = d.Inside(u"a", 1);
  d.Down(from.X, from.Y);
  // Near the bottom of the view but still inside it: an inner height of 600 would give 570.
  const Integer low = static_cast<Integer>(0.95f * d.Doc->InnerHeight);
  // Makes sure the point really is below the last paragraph; otherwise the test would only hit
  // ordinary text.
  ASSERT_GT(low, static_cast<Integer>(d.Get(u"c")->RealTop() + 40));
  d.Move(600, low, TShiftState{ssLeft});
  EXPECT_EQ(d.Doc->Selection->EndElement(), last);
  // The stop behind the last character, so the final letter is part of the selection.
  EXPECT_EQ(d.Doc->Selection->EndPos, last->LastChar() + 1);
}

// ---- Resizing -----------------------------------------------------------------------------------------------------

TEST(DocumentInput, ReleasingAResizeWritesTheSizeIntoTheInlineStyleAndRaisesResizeEndOnce) {
  TInputDocument d(u"<div id=r style=\"resize:both;overflow:auto;width:100px;height:50px\">box</div>");
  TElement* r = d.Get(u"r");
  // The right and bottom edges lie just outside the box, so one is subtracted to reach its last
  // pixel. A box from 0 to 100 gives 99.
  const Integer right = static_cast<Integer>(r->RealLeft() + r->OuterRect.Right) - 1;
  const Integer bottom = static_cast<Integer>(r->RealTop() + r->OuterRect.Bottom) - 1;
  d.Move(right, bottom);
  // Hovering over the corner already selects the element to be resized, before any button is
  // pressed.
  ASSERT_EQ(d.Doc->SizingElement, r);
  Integer ends = 0;
  // The comparison adds 1 for r and 0 for any other element, so a call for the wrong element would
  // show as a missing count.
  d.Doc->OnElementResizeEnd = [&](TElement* E) { ends += E == r; };
  d.Down(right, bottom);
  d.Move(right + 40, bottom + 30, TShiftState{ssLeft});
  // The size follows the distance from the press, not the sum of the moves: after 40 and then 50
  // the width is 150 rather than 190, and after 30 and then 20 the height is 70 rather than 100.
  d.Move(right + 50, bottom + 20, TShiftState{ssLeft});
  // The size the last move gave, 50 and 20 pixels larger than the box.
  const Integer w = r->GetUserWidth(), h = r->GetUserHeight();
  EXPECT_NEAR(w, 150, 1);
  EXPECT_NEAR(h, 70, 1);
  d.Up(right + 50, bottom + 20);
  EXPECT_EQ(d.Adapter.Of("resizeend"), std::vector<std::string>{"resizeend r"});
  EXPECT_EQ(ends, 1);
  EXPECT_GE(d.Adapter.Of("resize").size(), 2u);
  EXPECT_EQ(d.Doc->SizingElement, nullptr);
  const std::string style = Utf16ToUtf8(r->GetAttribute(u"style"));
  EXPECT_NE(style.find("width:" + std::to_string(w) + "px;"), std::string::npos) << style;
  EXPECT_NE(style.find("height:" + std::to_string(h) + "px;"), std::string::npos) << style;
}

// ---- The queue ----------------------------------------------------------------------------------------------------

TEST(DocumentInput, AnEventQueuedWhileDispatchingRunsInTheNextDispatch) {
  TInputDocument d(u"<p id=a onclick=\"a()\">a</p><p id=b onclick=\"b()\">b</p>");
  d.Adapter.OnRun = [&](TElement* E, const String&, const String&) {
    // The script of b arrives here too. Without this check it would queue b once more, and the
    // queue would not be empty after the second dispatch.
    if (Who(E) != "a") return;
    d.Get(u"b")->RunEvent(u"click", TShiftState());
    d.Doc->ProcessElementEvents();  // returns at once: a dispatch is running
  };
  d.Get(u"a")->RunEvent(u"click", TShiftState());
  d.Doc->ProcessElementEvents();
  EXPECT_EQ(d.Adapter.Of("run"), std::vector<std::string>{"run click a a()"});
  // The nested call left the click on b waiting instead of running it inside a's handler.
  EXPECT_EQ(d.Doc->FElementEvents.size(), 1u);
  d.Doc->ProcessElementEvents();
  EXPECT_EQ(d.Adapter.Of("run"), (std::vector<std::string>{"run click a a()", "run click b b()"}));
  EXPECT_TRUE(d.Doc->FElementEvents.empty());
}

TEST(DocumentInput, WithoutAScriptAdapterTheQueueIsDroppedNotKept) {
  TInputDocument d(u"<p id=p>text</p>");
  d.Doc->SetScriptAdapter(nullptr);
  // The class is removed along with the adapter, so the document has nothing from which to make a
  // new one.
  GetHtGlobal()->SetScriptAdapterClass(nullptr);
  for (Integer i = 0; i < 5; ++i) d.Move(10 + i, 5);
  // The adapter class is global, so it is set again at once; later tests in the same process would
  // otherwise run without one.
  GetHtGlobal()->SetScriptAdapterClass(THtScriptAdapter::ClassRef());
  EXPECT_TRUE(d.Doc->FElementEvents.empty());
}

// ---- Handlers that free what the pointer handling holds -----------------------------------------------------------

// Each case frees an element from inside a handler while the pointer handling still holds it (the clicked
// paragraph, the dragged element, an element dragged over, a selection end), then goes on with the pointer. The
// sanitized build checks that nothing freed is reached.
TEST(DocumentInput, AHandlerFreeingWhatThePointerHoldsLeavesNothingDangling) {
  struct TCase {
    const char* Name;
    const char16_t* Script;  // the onclick / ondragenter script that frees the element with id Victim
    const char16_t* Victim;
    bool Drag;
  } cases[] = {
      {"the clicked paragraph", u"free", u"p", false},
      {"the selection's end", u"free", u"q", false},
      {"the dragged element", u"free", u"drag", true},
      {"an element dragged over", u"free", u"inner", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputDocument d(String(kDragHtml) + u"<p id=p onclick=\"free\">para<b id=q>graph</b></p>");
    d.Adapter.OnRun = [&](TElement*, const String& Event, const String&) {
      // Once the victim is gone Get finds nothing, so the remaining events of the chain and later
      // moves do not try to free it twice.
      if (TElement* v = d.Get(c.Victim); v && (Event == u"click" || Event == u"dragenter"))
        v->Parent()->DeleteChild(v);
    };
    // The element with the script need not be the one that goes: inner's handler frees the dragged
    // element in one case and inner itself in another, and p's handler frees either p or its child
    // q.
    d.Get(c.Drag ? u"inner" : u"p")->SetAttr(c.Drag ? u"ondragenter" : u"onclick", c.Script);
    if (c.Drag) {
      const TPoint start = d.Inside(u"drag");
      d.Move(start.X, start.Y);
      d.Down(start.X, start.Y);
      const TPoint inner = d.Inside(u"inner");
      d.Move(inner.X, inner.Y, TShiftState{ssLeft});
      // From y 4 in inner this reaches y 34, below inner's 30 pixels but within outer's 60. The
      // next move reaches y 84, which is in other. Outer has a fixed height, so this holds even
      // after inner is gone.
      d.Move(inner.X + 3, inner.Y + 30, TShiftState{ssLeft});
      d.Move(inner.X + 5, inner.Y + 80, TShiftState{ssLeft});
      d.Up(inner.X + 5, inner.Y + 80);
    } else {
      TElement* q = AsElement(d.Get(u"q")->GetNode(0));
      d.Doc->Selection->StartPos = 1;
      // The selection starts outside the paragraph and ends in the text of q, so freeing either p
      // or q removes just one of its two ends.
      d.Doc->Selection->SetStartElement(AsElement(d.Get(u"other")->GetNode(0)));
      d.Doc->Selection->EndPos = 2;
      d.Doc->Selection->SetEndElement(q);
      // The click must not move the selection's end out of the element that goes.
      d.Doc->EnableSelection = false;
      const TPoint p = d.Inside(u"p");
      // Called directly instead of through Down and Up, so no restyle or layout runs between the
      // press and the release.
      d.Doc->OnMouseDown(p.X, p.Y, true, TShiftState{ssLeft, ssShift});
      d.Doc->OnMouseDown(p.X, p.Y, false, TShiftState{ssLeft, ssShift});
      d.Settle();
      // Losing one end empties the whole selection; it is not shortened to what is left.
      if (std::string(c.Name) == "the selection's end") EXPECT_TRUE(d.Doc->Selection->Empty());
      d.Move(p.X + 1, p.Y + 1);
      d.Move(p.X + 1, p.Y + 200);
    }
    EXPECT_EQ(d.Get(c.Victim), nullptr);
    EXPECT_EQ(d.Doc->DragElement, nullptr);
    EXPECT_EQ(d.Doc->FMouseDownElement, nullptr);
    // Who reads each listed element, so a freed one left in the list would be touched here.
    for (TElement* e : d.Doc->FDragOverElements) EXPECT_NE(Who(e), Utf16ToUtf8(c.Victim));
  }
}

TEST(DocumentInput, FreeingAnElementLetsGoOfEveryReferenceIntoItsSubtree) {
  TInputDocument d(u"<div id=keep><div id=gone><p id=p>text <b id=b>bold</b></p></div></div><p id=z>z</p>");
  TElement* keep = d.Get(u"keep");
  TElement* p = d.Get(u"p");
  TElement* b = d.Get(u"b");
  TElement* bold = AsElement(b->GetNode(0));
  // The references are set by hand and point to different depths of the subtree, so comparing them
  // with the removed element alone would not be enough.
  d.Doc->FHoverElement = bold;
  d.Doc->FMouseDownElement = b;
  d.Doc->DragElement = p;
  d.Doc->SizingElement = b;
  d.Doc->ActiveTable = p;
  d.Doc->Event->Target = bold;
  // Of these seven entries the first four lie in the subtree that goes, which leaves the 3
  // expected below.
  d.Doc->FDragOverElements = {bold, b, p, d.Get(u"gone"), keep, d.Doc->Body(), d.Doc.get()};
  d.Doc->Selection->StartPos = 1;
  d.Doc->Selection->SetStartElement(AsElement(d.Get(u"z")->GetNode(0)));
  d.Doc->Selection->EndPos = 2;
  d.Doc->Selection->SetEndElement(bold);
  // What the host sees while the top element goes: nothing of the document points into the subtree any more.
  std::vector<std::string> seen;
  d.Doc->OnElementDeleted = [&](TElement* E) {
    // Calls for other elements are ignored; what counts is the state when the top of the subtree
    // is reported.
    if (Who(E) != "gone") return;
    // Hover and pressed element are not cleared but move up to the surviving parent, hence "keep
    // keep".
    seen.push_back(Who(d.Doc->FHoverElement) + " " + Who(d.Doc->FMouseDownElement));
    seen.push_back(std::to_string(d.Doc->FDragOverElements.size()));
    seen.push_back(d.Doc->DragElement || d.Doc->SizingElement || d.Doc->ActiveTable || d.Doc->Event->Target
                       ? "held"
                       : "free");
    seen.push_back(d.Doc->Selection->Empty() ? "empty" : "selected");
  };
  keep->DeleteChild(d.Get(u"gone"));
  EXPECT_EQ(seen, (std::vector<std::string>{"keep keep", "3", "free", "empty"}));
  EXPECT_EQ(d.Doc->FDragOverElements.front(), keep);
}

// ---- Nearest caret stop and the wheel -----------------------------------------------------------------------------

TEST(DocumentInput, TheNearestElementIsTheCaretStopUnderOrNearThePoint) {
  TInputDocument d(u"<p id=a>first</p><p id=b>second</p><table><tr><td id=e></td></tr></table>");
  TElement* e = nullptr;
  Integer pos = -1;
  const TPoint a = d.Inside(u"a", 0);
  d.Doc->GetNearestElement(a.X, a.Y, e, pos);
  EXPECT_EQ(e, d.Get(u"a")->GetNode(0));
  EXPECT_EQ(pos, 1);
  // Far right of the second line: its text, at its end.
  const TPoint b = d.Inside(u"b");
  d.Doc->GetNearestElement(700, b.Y, e, pos);
  EXPECT_EQ(e, d.Get(u"b")->GetNode(0));
  // The word has six letters, so the stop behind the last one is 7.
  EXPECT_EQ(pos, 7);
}

TEST(DocumentInput, TheWheelScrollsTheOverflowBoxUnderThePointer) {
  TInputDocument d(u"<div id=s style=\"height:40px;overflow:auto\"><div style=\"height:400px\">tall</div></div>");
  // Scroll bars need a host control.
  TObject host;
  d.Doc->Control = &host;
  // The constructor laid the document out without a control, so a second pass is needed for the
  // box to get its scroll bar.
  d.Doc->CalcSize(800, 600);
  d.Paint();
  TElement* s = d.Get(u"s");
  const TPoint p = d.Inside(u"s", 5, 10);
  d.Doc->OnMouseWheel(TShiftState(), -120, p);
  // A wheel delta of -120 scrolls 12 pixels down, well within the 360 pixels by which the content
  // exceeds the box.
  EXPECT_EQ(s->ScrollTop(), 12);
  EXPECT_EQ(d.Doc->Event->PageX, p.X);
  // The host was declared after the document and is destroyed before it, so the document must let
  // go of it here.
  d.Doc->Control = nullptr;
}

}  // namespace
}  // namespace ht

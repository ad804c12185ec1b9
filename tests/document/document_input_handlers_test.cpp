// The pointer handling against host and script handlers that free or change what it holds while it runs: hover
// handlers that free the element the pointer leaves or enters, and boxes that open and close on a click.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/details_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"
#include "document/document_companions.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kCss = u"body { margin: 0 } p, div { margin: 0; font-size: 16px }";

// A painted document driven as a host drives it: a step, then styles, layout and a paint when the step asked.
struct TPointerDocument : TPaintedDocument {
  explicit TPointerDocument(const String& Html, const String& Css = kCss) : TPaintedDocument(Html, Css) {
    Paint();
    Doc->OnRepaint = [](TObject*) {};
  }
  void Settle() {
    if (Doc->Changed) Doc->RecalcStyles();
    if (Doc->NeedRecalc || Doc->NeedRepaint) {
      Doc->CalcSize(800, 600);
      Paint();
      Doc->NeedRepaint = false;
    }
  }
  void Move(TPoint P, TShiftState S = TShiftState()) {
    Doc->OnMouseMove(P.X, P.Y, S);
    Settle();
  }
  void Click(TPoint P) {
    Doc->OnMouseDown(P.X, P.Y, true, TShiftState{ssLeft});
    Settle();
    Doc->OnMouseDown(P.X, P.Y, false, TShiftState{ssLeft});
    Settle();
  }
  // A point inside the element's first line box.
  TPoint Inside(const char16_t* Id, Single DX = 2, Single DY = 4) {
    TElement* e = Get(Id);
    const TRectF r = e->Rects(0);
    return TPoint{static_cast<Integer>(e->RealLeft() + r.Left + DX), static_cast<Integer>(e->RealTop() + r.Top + DY)};
  }
  void Free(const char16_t* Id) {
    if (TElement* e = Get(Id)) e->Parent()->DeleteChild(e);
  }
};

std::string IdOf(TElement* E) { return E ? Utf16ToUtf8(E->GetAttribute(u"id")) : "nil"; }

// ---- Hover --------------------------------------------------------------------------------------------------------

// The host's enter and leave handlers run in the middle of the hover walk; each case frees an element the walk
// still holds. The sanitized build checks that nothing freed is read, and hover ends on a live element or none.
TEST(DocumentInputHandlers, AHostHoverHandlerFreeingAnElementOfTheWalkLeavesNothingDangling) {
  struct TCase {
    const char* Name;
    bool OnExit;            // the handler is OnElementExit (else OnElementEnter)
    const char16_t* When;   // the element whose enter or leave runs the handler
    const char16_t* Victim; // the element it frees
    const char16_t* From;   // where the pointer rests first
    const char16_t* To;     // where it moves then
  } cases[] = {
      {"leaving frees the element entered next", true, u"a", u"c", u"a", u"c"},
      {"leaving frees the element left", true, u"a", u"a", u"a", u"c"},
      {"entering frees the element entered", false, u"c", u"c", u"a", u"c"},
      {"entering a link frees the link", false, u"l", u"l", u"a", u"l"},
      {"leaving a link frees the link", true, u"l", u"l", u"l", u"c"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPointerDocument d(u"<div id=a style=\"height:40px\">a <a id=l href=\"#x\">link</a></div>"
                       u"<div id=c style=\"height:40px\">c</div><div id=z style=\"height:40px\">z</div>");
    const TPoint from = d.Inside(c.From);
    const TPoint to = d.Inside(c.To);
    d.Move(from);
    const std::string when = Utf16ToUtf8(c.When);
    bool ran = false;
    TElementNotifyEvent handler = [&](TElement* E) {
      if (ran || IdOf(E) != when) return;
      ran = true;
      d.Free(c.Victim);
    };
    (c.OnExit ? d.Doc->OnElementExit : d.Doc->OnElementEnter) = handler;
    d.Move(to);
    EXPECT_TRUE(ran);
    EXPECT_EQ(d.Get(c.Victim), nullptr);
    // Hover is a live element of the tree, or none.
    if (TElement* h = d.Doc->FHoverElement) EXPECT_TRUE(h == d.Doc.get() || h->HasAsParent(d.Doc.get()));
    d.Doc->OnElementExit = nullptr;
    d.Doc->OnElementEnter = nullptr;
    d.Move(d.Inside(u"z"));
    EXPECT_EQ(IdOf(d.Doc->FHoverElement), "z");
  }
}

// ---- Disclosure boxes ---------------------------------------------------------------------------------------------

// A click reaches the target and every ancestor: only the box nearest the target opens or closes, and a release that
// ends a drag is a drop, not a click.
TEST(DocumentInputHandlers, AClickTogglesOnlyTheNearestDisclosureBoxAndADropTogglesNone) {
  const char16_t* const css = u"body { margin: 0 } summary, p, div { display: block; margin: 0; height: 20px }";
  const char16_t* const html =
      u"<details id=outer><summary id=os>outer</summary>"
      u"<details id=inner><summary id=is>inner</summary><p id=ip>inner content</p></details></details>"
      u"<p id=after>after</p>";
  TPointerDocument d(html, css);
  auto* outer = static_cast<TDetailsElement*>(d.Get(u"outer"));
  auto* inner = static_cast<TDetailsElement*>(d.Get(u"inner"));
  d.Click(d.Inside(u"os"));
  ASSERT_TRUE(outer->Open());
  ASSERT_FALSE(inner->Open());
  // The inner box's summary: the inner box opens, the outer one stays open.
  d.Click(d.Inside(u"is"));
  EXPECT_TRUE(inner->Open());
  EXPECT_TRUE(outer->Open());
  d.Click(d.Inside(u"is"));
  EXPECT_FALSE(inner->Open());
  EXPECT_TRUE(outer->Open());
  // A press, a drag and a release on a draggable element inside the open box: the box stays open.
  TPointerDocument g(u"<details id=box><summary id=s>box</summary>"
                     u"<div id=drag draggable=\"true\" style=\"width:50px\">drag</div></details><p id=z>z</p>",
                     css);
  auto* box = static_cast<TDetailsElement*>(g.Get(u"box"));
  g.Click(g.Inside(u"s"));
  ASSERT_TRUE(box->Open());
  const TPoint p = g.Inside(u"drag");
  g.Move(p);
  g.Doc->OnMouseDown(p.X, p.Y, true, TShiftState{ssLeft});
  g.Settle();
  ASSERT_EQ(g.Doc->DragElement, g.Get(u"drag"));
  g.Move(TPoint{p.X + 30, p.Y + 40}, TShiftState{ssLeft});
  g.Doc->OnMouseDown(p.X + 30, p.Y + 40, false, TShiftState{ssLeft});
  g.Settle();
  EXPECT_TRUE(box->Open());
}

// ---- Scripts that replace the document ----------------------------------------------------------------------------

// Runs a callback from inside an attribute script.
class TActingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  using THtScriptAdapter::RunFunction;
  void Run(TElement* Element, const String& Event, const String&) override {
    if (OnRun) OnRun(Element, Event);
  }
  void RunFunction(THtScriptValue& Result, TElement*, TObject*, const THtScriptValues&) override {
    Result = THtScriptValue();
  }
  std::function<void(TElement*, const String&)> OnRun;
};

// A script replaces the whole document while the pointer handling still runs on the old tree (the selection start
// is placed after the press's events, the drag goes on after the move's). Nothing of the old tree is reached.
TEST(DocumentInputHandlers, AScriptReplacingTheDocumentMidGestureLeavesNothingDangling) {
  const char16_t* const events[] = {u"mousedown", u"mousemove", u"mouseover", u"mouseup", u"click", u"dragenter"};
  for (const char16_t* event : events) {
    SCOPED_TRACE(Utf16ToUtf8(event));
    TPointerDocument d(u"<div id=t style=\"height:40px\">some text</div>"
                       u"<div id=drag draggable=\"true\" style=\"height:20px;width:50px\">drag</div>"
                       u"<p id=z>z</p>");
    TActingAdapter adapter(d.Doc.get());
    d.Doc->SetScriptAdapter(&adapter);
    d.Doc->EnableAttributeScripts = true;
    for (const char16_t* id : {u"t", u"drag", u"z"}) d.Get(id)->SetAttr(String(u"on") + event, u"replace");
    bool replaced = false;
    adapter.OnRun = [&](TElement*, const String&) {
      if (replaced) return;
      replaced = true;
      d.Doc->SetInnerHTML(u"<p id=n>new</p>");
    };
    const TPoint t = d.Inside(u"t", 4);
    const TPoint drag = d.Inside(u"drag");
    d.Move(t);
    d.Doc->OnMouseDown(t.X, t.Y, true, TShiftState{ssLeft});
    d.Doc->OnMouseMove(t.X + 30, t.Y + 2, TShiftState{ssLeft});
    d.Doc->OnMouseDown(t.X + 30, t.Y + 2, false, TShiftState{ssLeft});
    d.Settle();
    if (!replaced) {
      d.Move(drag);
      d.Doc->OnMouseDown(drag.X, drag.Y, true, TShiftState{ssLeft});
      d.Doc->OnMouseMove(drag.X + 20, t.Y, TShiftState{ssLeft});
      d.Doc->OnMouseMove(drag.X + 25, t.Y + 5, TShiftState{ssLeft});
      d.Doc->OnMouseDown(drag.X + 25, t.Y + 5, false, TShiftState{ssLeft});
      d.Settle();
    }
    EXPECT_TRUE(replaced);
    EXPECT_EQ(d.Get(u"t"), nullptr);
    d.Move(TPoint{5, 5});
    d.Doc->SetScriptAdapter(nullptr);
  }
}

// ---- Dragging -----------------------------------------------------------------------------------------------------

// A drag whose element a script frees still ends for the elements it was over: the next drag over the same elements
// enters them again.
TEST(DocumentInputHandlers, ADragWhoseElementIsFreedStillEndsAndTheNextDragEntersAgain) {
  TPointerDocument d(u"<div id=outer style=\"height:60px\"><div id=inner style=\"height:30px\">in</div></div>"
                     u"<div id=one draggable=\"true\" style=\"height:20px;width:50px\">one</div>"
                     u"<div id=two draggable=\"true\" style=\"height:20px;width:50px\">two</div>");
  TActingAdapter adapter(d.Doc.get());
  d.Doc->SetScriptAdapter(&adapter);
  d.Doc->EnableAttributeScripts = true;
  for (const char16_t* id : {u"outer", u"inner"}) {
    d.Get(id)->SetAttr(u"ondragenter", u"log");
    d.Get(id)->SetAttr(u"ondragleave", u"log");
  }
  std::vector<std::string> log;
  bool freeOne = true;
  adapter.OnRun = [&](TElement* E, const String& Event) {
    log.push_back(Utf16ToUtf8(Event) + " " + IdOf(E));
    if (freeOne && Event == u"dragenter") {
      freeOne = false;
      d.Free(u"one");
    }
  };
  const TPoint inner = d.Inside(u"inner");
  const auto drag = [&](const char16_t* Id) {
    const TPoint p = d.Inside(Id);
    d.Move(p);
    d.Doc->OnMouseDown(p.X, p.Y, true, TShiftState{ssLeft});
    d.Settle();
    d.Move(inner, TShiftState{ssLeft});
    d.Move(TPoint{inner.X + 2, inner.Y + 2}, TShiftState{ssLeft});
    d.Doc->OnMouseDown(inner.X + 2, inner.Y + 2, false, TShiftState{ssLeft});
    d.Settle();
  };
  drag(u"one");
  ASSERT_EQ(d.Get(u"one"), nullptr);
  EXPECT_TRUE(d.Doc->FDragOverElements.empty());
  log.clear();
  drag(u"two");
  EXPECT_EQ(log, (std::vector<std::string>{"dragenter inner", "dragenter outer", "dragleave inner",
                                           "dragleave outer"}));
  EXPECT_TRUE(d.Doc->FDragOverElements.empty());
  d.Doc->SetScriptAdapter(nullptr);
}

// ---- Stopped propagation ------------------------------------------------------------------------------------------

// A press first runs the move to its point (hover, target) with that move's events: a handler stopping the
// propagation of one of those ends that dispatch, not the press's own "mousedown".
TEST(DocumentInputHandlers, AMoveHandlerStoppingPropagationDoesNotSwallowThePressThatFollows) {
  const char16_t* const stoppers[] = {u"mousemove", u"mouseover"};
  for (const char16_t* stopper : stoppers) {
    SCOPED_TRACE(Utf16ToUtf8(stopper));
    TPointerDocument d(u"<div id=a style=\"height:40px\">a</div><div id=b style=\"height:40px\">b</div>");
    TActingAdapter adapter(d.Doc.get());
    d.Doc->SetScriptAdapter(&adapter);
    d.Doc->EnableAttributeScripts = true;
    d.Get(u"b")->SetAttr(String(u"on") + stopper, u"stop");
    d.Get(u"b")->SetAttr(u"onmousedown", u"down");
    std::vector<std::string> log;
    adapter.OnRun = [&](TElement* E, const String& Event) {
      log.push_back(Utf16ToUtf8(Event) + " " + IdOf(E));
      if (Event == stopper) d.Doc->Event->PropagationStopped = true;
    };
    d.Move(d.Inside(u"a"));
    const TPoint b = d.Inside(u"b");
    d.Doc->OnMouseDown(b.X, b.Y, true, TShiftState{ssLeft});
    d.Settle();
    EXPECT_EQ(log, (std::vector<std::string>{Utf16ToUtf8(stopper) + " b", "mousedown b"}));
    d.Doc->SetScriptAdapter(nullptr);
  }
}

// A press's script that shortens the text under the pointer before the selection start is placed there: the start is
// found on the text as it is now, never past its end.
TEST(DocumentInputHandlers, APressScriptShorteningTheTextUnderThePointerKeepsTheSelectionStartInIt) {
  TPointerDocument d(u"<p id=p>a rather long line of text to press on</p><p id=z>z</p>");
  TActingAdapter adapter(d.Doc.get());
  d.Doc->SetScriptAdapter(&adapter);
  d.Doc->EnableAttributeScripts = true;
  d.Get(u"p")->SetAttr(u"onmousedown", u"shorten");
  TElement* text = AsElement(d.Get(u"p")->GetNode(0));
  adapter.OnRun = [&](TElement*, const String&) { text->SetContent(u"ab"); };
  const TPoint p = d.Inside(u"p", 200);
  d.Move(p);
  d.Doc->OnMouseDown(p.X, p.Y, true, TShiftState{ssLeft});
  d.Settle();
  TDocSelection& s = *d.Doc->Selection;
  EXPECT_EQ(s.StartElement(), text);
  EXPECT_LE(s.StartPos, 3);
  d.Doc->OnMouseMove(p.X + 40, p.Y, TShiftState{ssLeft});
  d.Doc->OnMouseDown(p.X + 40, p.Y, false, TShiftState{ssLeft});
  d.Settle();
  EXPECT_EQ(s.EndElement(), text);
  EXPECT_LE(s.EndPos, 3);
  d.Doc->SetScriptAdapter(nullptr);
}

}  // namespace
}  // namespace ht

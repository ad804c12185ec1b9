// Element events: queued and immediate events, listeners, attribute scripts only where the host allows them, and
// what the document forgets when an element goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/css_animation.h"
#include "layout_test_helpers.h"
#include "document/document_companions.h"

namespace ht {
namespace {

using testing::ById;
using testing::NewDocument;
using testing::NewElement;

// Records what the document asks it to run.
class TRecordingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  using THtScriptAdapter::RunFunction;
  // The base adapter's Run would hand the script on; here it only becomes a log line. The id is
  // read at this moment, so a subclass that deletes the element has to call this version first.
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Log.push_back("run " + Utf16ToUtf8(Event) + " " + Utf16ToUtf8(Script) + " on " + Id(Element));
  }
  void RunFunction(THtScriptValue& Result, TElement* Element, TObject* Func, const THtScriptValues&) override {
    // A listener is told apart by its address alone. First stays 0 unless a test sets it, so in a
    // test with a single unregistered handler the log says "listener 2".
    Log.push_back("listener " + std::to_string(reinterpret_cast<uintptr_t>(Func) == First ? 1 : 2) + " on " +
                  Id(Element));
    Result = THtScriptValue();
  }
  void RunFunction(THtScriptValue& Result, TElement*, const String& FunctionName,
                   const THtScriptValues& Args) override {
    Calls.push_back(Args);
    Log.push_back("function " + Utf16ToUtf8(FunctionName));
    // An unusual negative number, so a comparison that returns -7 can only have come through this
    // call.
    Result = THtScriptValue(Int64(-7));
  }
  static std::string Id(TElement* E) { return E ? Utf16ToUtf8(E->GetAttribute(u"id")) : "nil"; }

  std::vector<std::string> Log;
  std::vector<THtScriptValues> Calls;
  uintptr_t First = 0;
};

class ElementEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree the tests rely on: a carries a click script and holds b, b holds one text child and
    // has no script, and c is a sibling of a.
    doc = NewDocument(u"<div id=a onclick=\"alert(1)\"><p id=b>text</p></div><div id=c></div>");
    adapter = std::make_unique<TRecordingAdapter>(doc.get());
    doc->SetScriptAdapter(adapter.get());
  }
  void TearDown() override {
    // The document was given a plain pointer to the adapter, so it goes first and cannot reach an
    // adapter that is already destroyed.
    doc.reset();
    adapter.reset();
  }
  std::unique_ptr<THtDocument> doc;
  std::unique_ptr<TRecordingAdapter> adapter;
};

TEST_F(ElementEvents, AttributeScriptsRunOnlyWhenTheHostAllowsThem) {
  TElement* a = ById(doc.get(), u"a");
  a->RunImmediateEvent(u"click");
  EXPECT_TRUE(adapter->Log.empty());  // markup from a message never runs script
  doc->EnableAttributeScripts = true;
  a->RunImmediateEvent(u"click");
  ASSERT_EQ(adapter->Log.size(), 1u);
  EXPECT_EQ(adapter->Log[0], "run click alert(1) on a");
}

TEST_F(ElementEvents, WithoutAttributeOrListenerNothingRuns) {
  doc->EnableAttributeScripts = true;
  // b has no onclick, but its parent a does. The empty log therefore also shows that an immediate
  // event on b does not climb to a's script.
  ById(doc.get(), u"b")->RunImmediateEvent(u"click");
  EXPECT_TRUE(adapter->Log.empty());
}

TEST_F(ElementEvents, OnlyTheFirstListenerOfAnEventRuns) {
  TElement* b = ById(doc.get(), u"b");
  TObject first, second;
  adapter->First = reinterpret_cast<uintptr_t>(&first);
  // Both click listeners are stored, and the one added first is called. The mouseover listener is
  // there to show that the event name is matched too.
  b->AddEventListener(u"click", &first);
  b->AddEventListener(u"click", &second);
  b->AddEventListener(u"mouseover", &second);
  b->RunImmediateEvent(u"click");
  ASSERT_EQ(adapter->Log.size(), 1u);
  EXPECT_EQ(adapter->Log[0], "listener 1 on b");
}

TEST_F(ElementEvents, StoppedPropagationRunsNothing) {
  TElement* b = ById(doc.get(), u"b");
  TObject handler;
  b->AddEventListener(u"click", &handler);
  // The stop is set before the event starts, and RunImmediateEvent honours it as it stands rather
  // than clearing it first.
  doc->Event->StopPropagation();
  b->RunImmediateEvent(u"click");
  EXPECT_TRUE(adapter->Log.empty());
}

TEST_F(ElementEvents, WithoutAnAdapterNothingRuns) {
  doc->SetScriptAdapter(nullptr);
  doc->EnableAttributeScripts = true;
  ById(doc.get(), u"a")->RunImmediateEvent(u"click");
  // The adapter would have answered -7; with none attached the comparison falls back to 0, which a
  // sort reads as equal.
  EXPECT_EQ(ById(doc.get(), u"a")->CompareWith(u"cmp", ById(doc.get(), u"b")), 0);
  EXPECT_TRUE(adapter->Log.empty());
}

TEST_F(ElementEvents, QueuedEventsRunLaterInOrderWithTheirTarget) {
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TObject handler;
  b->AddEventListener(u"mousedown", &handler);
  doc->EnableAttributeScripts = true;
  // Each queued entry takes its Target from the document's current event at the time of queuing,
  // so this has to be set before RunEvent.
  doc->Event->Target = b;
  b->RunEvent(u"mousedown", TShiftState());
  // With ssDouble one call queues two events, click and then dblclick, which together with the
  // mousedown makes three.
  doc->DoOnClick(a, TShiftState{ssDouble});
  ASSERT_EQ(doc->FElementEvents.size(), 3u);
  EXPECT_EQ(doc->FElementEvents[0].Target, b);
  EXPECT_EQ(doc->FElementEvents[2].Event, u"dblclick");
  EXPECT_TRUE(adapter->Log.empty());  // nothing runs until the dispatch
  doc->ProcessElementEvents();
  EXPECT_TRUE(doc->FElementEvents.empty());
  // Three events leave two log lines, because a has a script for click but nothing for dblclick.
  ASSERT_EQ(adapter->Log.size(), 2u);
  EXPECT_EQ(adapter->Log[0], "listener 2 on b");
  EXPECT_EQ(adapter->Log[1], "run click alert(1) on a");
}

TEST_F(ElementEvents, DestroyingAnElementForgetsItEverywhere) {
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  std::vector<TElement*> deleted;
  doc->OnElementDeleted = [&deleted](TElement* E) { deleted.push_back(E); };
  // Both events below are queued while b is the target, so c's entry refers to b as well and has
  // to lose that pointer when b goes.
  doc->Event->Target = b;
  b->RunEvent(u"mousedown", TShiftState());
  c->RunEvent(u"mouseup", TShiftState());
  doc->FHoverElement = b;
  doc->FMouseDownElement = b;
  doc->SizingElement = b;
  doc->DragElement = b;
  doc->Selection->SetStartElement(b);
  doc->Selection->SetEndElement(c);
  doc->Selection->EndPos = 1;
  const uint64_t handle = doc->ElementHandle(b);
  ASSERT_EQ(doc->ElementFromHandle(handle), b);
  // Cleared by hand so that the check at the end can only see the value the deletion sets.
  doc->NeedRecalc = false;
  a->DeleteChild(b);
  ASSERT_EQ(doc->FElementEvents.size(), 2u);
  // The entries stay in the queue with their pointers nulled instead of being erased, so positions
  // do not shift. c's entry keeps its own element and loses only the target.
  EXPECT_EQ(doc->FElementEvents[0].E, nullptr);
  EXPECT_EQ(doc->FElementEvents[0].Target, nullptr);
  EXPECT_EQ(doc->FElementEvents[1].E, c);
  EXPECT_EQ(doc->FElementEvents[1].Target, nullptr);
  EXPECT_EQ(doc->FHoverElement, a);  // the nearest survivor
  EXPECT_EQ(doc->FMouseDownElement, a);
  // Unlike hover and mouse-down, sizing and dragging do not pass to the parent; they simply end.
  EXPECT_EQ(doc->SizingElement, nullptr);
  EXPECT_EQ(doc->DragElement, nullptr);
  // Losing one end is enough: c still exists, yet the selection is dropped as a whole.
  EXPECT_TRUE(doc->Selection->Empty());
  EXPECT_EQ(doc->ElementFromHandle(handle), nullptr);
  EXPECT_TRUE(doc->NeedRecalc);
  // The element and its text child went, each told once.
  EXPECT_EQ(deleted.size(), 2u);
  // The dispatch skips the event whose element is gone.
  doc->ProcessElementEvents();
  // c's event is still dispatched, but c has no listener or script for mouseup, so it adds no line
  // either.
  EXPECT_TRUE(adapter->Log.empty());
}

TEST_F(ElementEvents, HoverMovesAboveAWholeDestroyedSubtree) {
  TElement* b = ById(doc.get(), u"b");
  TElement* text = AsElement(b->GetNode(0));
  ASSERT_NE(text, nullptr);
  doc->FHoverElement = text;
  // Deleting a takes b and the text with it, so neither of the hovered text's nearer ancestors may
  // be chosen. The first one left is the document, which is an element itself.
  doc->DeleteChild(ById(doc.get(), u"a"));
  EXPECT_EQ(doc->FHoverElement, doc.get());
}

TEST_F(ElementEvents, AnEventThatDestroysALaterEventsElementSkipsIt) {
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  // The first event's script removes b, whose event is queued after it.
  struct TDeletingAdapter : TRecordingAdapter {
    using TRecordingAdapter::TRecordingAdapter;
    TElement* Victim = nullptr;
    void Run(TElement* Element, const String& Event, const String& Script) override {
      TRecordingAdapter::Run(Element, Event, Script);
      // Runs after the base call has logged a. Victim is cleared afterwards so that a second
      // script could not delete the same element again.
      if (Victim) Victim->Parent()->DeleteChild(Victim);
      Victim = nullptr;
    }
  } deleting(doc.get());
  deleting.Victim = b;
  doc->SetScriptAdapter(&deleting);
  doc->EnableAttributeScripts = true;
  // Gives b a script that would be logged if its event ran; without it the single log line would
  // prove nothing about skipping.
  b->SetAttr(u"onclick", u"x()");
  a->RunEvent(u"click", TShiftState());
  b->RunEvent(u"click", TShiftState());
  doc->ProcessElementEvents();
  ASSERT_EQ(deleting.Log.size(), 1u);
  EXPECT_EQ(deleting.Log[0], "run click alert(1) on a");
  // The local adapter is destroyed at the end of this test, before TearDown destroys the document,
  // so it has to be detached here.
  doc->SetScriptAdapter(nullptr);
}

// An attribute script that removes its own element ends the event there: the element's listeners are not
// looked up on the freed element.
TEST_F(ElementEvents, AScriptThatDestroysItsOwnElementEndsTheEvent) {
  TElement* b = ById(doc.get(), u"b");
  struct TSelfDeletingAdapter : TRecordingAdapter {
    using TRecordingAdapter::TRecordingAdapter;
    void Run(TElement* Element, const String& Event, const String& Script) override {
      TRecordingAdapter::Run(Element, Event, Script);
      // The element is freed while its own event is still being handled, so the caller may not
      // touch it once Run returns.
      Element->Parent()->DeleteChild(Element);
    }
  } deleting(doc.get());
  doc->SetScriptAdapter(&deleting);
  doc->EnableAttributeScripts = true;
  TObject handler;
  // The listener is registered for the same event as the script. A second log line would mean that
  // the lookup went on after the element was gone.
  b->AddEventListener(u"click", &handler);
  b->SetAttr(u"onclick", u"x()");
  doc->FHoverElement = b;
  b->RunEvent(u"click", TShiftState());
  doc->ProcessElementEvents();
  ASSERT_EQ(deleting.Log.size(), 1u);
  EXPECT_EQ(deleting.Log[0], "run click x() on b");
  EXPECT_EQ(ById(doc.get(), u"b"), nullptr);
  EXPECT_EQ(doc->FHoverElement, ById(doc.get(), u"a"));
  doc->SetScriptAdapter(nullptr);
}

// A script may ask the document to dispatch while a dispatch runs: that returns at once, the event the script
// queued waits for the next dispatch, and an element the script destroyed is skipped by the running one.
TEST_F(ElementEvents, ADispatchAskedForInsideAnEventWaitsAndTheRunningOneStaysSafe) {
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  TElement* c = ById(doc.get(), u"c");
  struct TNestingAdapter : TRecordingAdapter {
    using TRecordingAdapter::TRecordingAdapter;
    THtDocument* Doc = nullptr;
    TElement* C = nullptr;
    void Run(TElement* Element, const String& Event, const String& Script) override {
      TRecordingAdapter::Run(Element, Event, Script);
      // Only a's script nests. When c's next() runs in the second dispatch it passes through here
      // without queuing or deleting again.
      if (Script == u"nest()") {
        C->RunEvent(u"click", TShiftState());
        // If this inner call did dispatch, b's late() would be logged before b is deleted two
        // lines below.
        Doc->ProcessElementEvents();
        TElement* victim = ById(Doc, u"b");
        victim->Parent()->DeleteChild(victim);
      }
    }
  } nesting(doc.get());
  nesting.Doc = doc.get();
  nesting.C = c;
  doc->SetScriptAdapter(&nesting);
  doc->EnableAttributeScripts = true;
  a->SetAttr(u"onclick", u"nest()");
  b->SetAttr(u"onclick", u"late()");
  c->SetAttr(u"onclick", u"next()");
  a->RunEvent(u"click", TShiftState());
  b->RunEvent(u"click", TShiftState());
  doc->ProcessElementEvents();
  ASSERT_EQ(nesting.Log.size(), 1u);
  EXPECT_EQ(nesting.Log[0], "run click nest() on a");
  // What remains is c's click, queued during the dispatch. b's entry was used up by the first pass
  // although its script did not run.
  EXPECT_EQ(doc->FElementEvents.size(), 1u);
  doc->ProcessElementEvents();
  ASSERT_EQ(nesting.Log.size(), 2u);
  EXPECT_EQ(nesting.Log[1], "run click next() on c");
  doc->SetScriptAdapter(nullptr);
}

TEST_F(ElementEvents, ScriptsSeeElementsAsHandles) {
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  EXPECT_EQ(a->CompareWith(u"order", b), -7);
  ASSERT_EQ(adapter->Calls.size(), 1u);
  const THtScriptValues& args = adapter->Calls[0];
  ASSERT_EQ(args.size(), 2u);
  // std::get throws when the value holds another type, so this also checks that the arguments
  // arrive as 64-bit handles and not as object pointers.
  const uint64_t ha = std::get<uint64_t>(args[0]);
  const uint64_t hb = std::get<uint64_t>(args[1]);
  EXPECT_NE(ha, reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(doc->ElementFromHandle(ha), a);
  EXPECT_EQ(doc->ElementFromHandle(hb), b);
  EXPECT_EQ(doc->ElementHandle(a), ha);  // one handle per element
  // A number that was not handed out for either element finds nothing, so a script passing a wrong
  // handle gets null instead of a stray pointer.
  EXPECT_EQ(doc->ElementFromHandle(ha + hb + 100), nullptr);
  // The node-set sort passes the function's name as an object.
  THtScriptFunctionName name(u"order");
  EXPECT_EQ(a->CompareWith(&name, b), -7);
}

// The least an animation needs: it reports itself active and does no steps. Only the element it
// belongs to matters to the test.
struct TAnim : TAbstractAnimation {
  explicit TAnim(TElement* AE) { Element = AE; }
  Boolean Active() override { return true; }
  Boolean NextStep(Integer) override { return false; }
};

TEST(ElementEventsLock, AnimationsOfADestroyedElementAreRemoved) {
  auto doc = NewDocument(u"<div id=a></div><div id=b></div>");
  TElement* a = ById(doc.get(), u"a");
  TElement* b = ById(doc.get(), u"b");
  // Two animations of a with one of b between them, so the removal has to take entries that are
  // not neighbours and keep the one in the middle: 3 - 2 = 1.
  doc->AddAnimation(new TAnim(a));
  doc->AddAnimation(new TAnim(b));
  doc->AddAnimation(new TAnim(a));
  EXPECT_EQ(doc->AnimationCount(), 3);
  doc->DeleteChild(a);
  EXPECT_EQ(doc->AnimationCount(), 1);
  b->DeleteAllAnimations();
  EXPECT_EQ(doc->AnimationCount(), 0);
}

}  // namespace
}  // namespace ht

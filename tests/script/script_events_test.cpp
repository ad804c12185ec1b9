/*
 * Connects native event fields with script routines and fires them from the native side, as a
 * window would. A probe object carries the events; its class is published once, registered with
 * each engine, and the object is visible to the script as w. The script's main program assigns the
 * handlers, so they are in place once the engine has run. From then on a call of the field runs
 * the script routine, for as long as the engine lives.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/ui_types.h"
#include "script/script_engine.h"
#include "script/script_exception.h"

namespace ht {

// A window-like object with the native events scripts may handle.
class TEventProbe : public TObject {
  HT_DECLARE_CLASS(TEventProbe, TObject)
 public:
  TCloseQueryEvent OnCloseQuery;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown;
};
HT_DEFINE_CLASS(TEventProbe)

namespace {

// The static flag lets each test ask for the class while its events are registered once per
// process.
void PublishEventProbe() {
  static bool done = false;
  if (done) return;
  done = true;
  PublishClass<TEventProbe>()
      .Event(u"OnCloseQuery", &TEventProbe::OnCloseQuery, u"TCloseQueryEvent")
      .Event(u"OnMouseDown", &TEventProbe::OnMouseDown, u"TMouseEvent")
      .Event(u"OnMouseMove", &TEventProbe::OnMouseMove, u"TMouseMoveEvent")
      .Event(u"OnMouseWheel", &TEventProbe::OnMouseWheel, u"TMouseWheelEvent")
      .Event(u"OnKeyDown", &TEventProbe::OnKeyDown, u"TKeyEvent");
}

// An engine that ran Text with the probe as the global w.
std::unique_ptr<THtScriptParser> RunWith(TEventProbe& Probe, const char* Text) {
  // The order matters: the class is published before the engine registers it, and w is set before
  // Run, because the main program already uses it. The caller has to hold on to the returned
  // engine for as long as its handlers should work, and the probe stays the property of the test.
  PublishEventProbe();
  auto engine = std::make_unique<THtScriptParser>(Utf8ToUtf16(Text));
  engine->RegisterClass(TEventProbe::ClassRef());
  engine->SetObj(u"w", &Probe);
  engine->Run();
  return engine;
}

std::string Global(THtScriptParser& Engine, const char16_t* Name) {
  return Utf16ToUtf8(ScriptValueText(Engine.GetVar(Name)));
}

}  // namespace

TEST(ScriptEvents, MouseEventsPassButtonShiftAndPosition) {
  TEventProbe w;
  auto e = RunWith(w,
                   "procedure Down(Sender: TObject; Button, Shift, X, Y: integer);"
                   " begin log := [Sender = w, Button, Shift, X, Y] end;"
                   " procedure Move(Sender: TObject; Shift, X, Y: integer); begin moved := [Shift, X, Y] end;"
                   " procedure Short(Sender: TObject); begin short := Sender = w end;"
                   " procedure UseShort; begin w.OnMouseMove := @Short end;"
                   " begin w.OnMouseDown := @Down; w.OnMouseMove := @Move end");
  ASSERT_TRUE(w.OnMouseDown && w.OnMouseMove);
  w.OnMouseDown(&w, mbRight, TShiftState{ssShift, ssCtrl}, 10, 20);
  // The button arrives as a number and the shift set as bits: ssShift is 1 and ssCtrl is 4,
  // together 5. ssAlt alone is 2, as the move below shows.
  EXPECT_EQ(Global(*e, u"log"), "[True, 1, 5, 10, 20]");
  w.OnMouseMove(&w, TShiftState{ssAlt}, -3, 4);
  EXPECT_EQ(Global(*e, u"moved"), "[2, -3, 4]");
  // A routine with fewer parameters takes the first arguments.
  e->RunFunction(u"UseShort", {});
  // UseShort has replaced the handler from within the script, so the same field now runs Short
  // instead of Move.
  w.OnMouseMove(&w, TShiftState{}, 1, 1);
  EXPECT_EQ(Global(*e, u"short"), "True");
}

TEST(ScriptEvents, VarArgumentsAnswerTheNativeSide) {
  TEventProbe w;
  auto e = RunWith(w,
                   "procedure Ask(Sender: TObject; var CanClose: boolean); begin CanClose := asked > 0; asked := 1 end;"
                   " procedure Wheel(Sender: TObject; Shift, Delta, X, Y: integer; var Handled: boolean);"
                   " begin wheel := [Delta, X, Y, Handled]; Handled := true end;"
                   " begin asked := 0; w.OnCloseQuery := @Ask; w.OnMouseWheel := @Wheel end");
  // Ask answers with asked > 0 and then sets asked to 1. The first call therefore turns true into
  // false and the second turns false into true, which shows the answer travelling back both ways.
  bool canClose = true;
  w.OnCloseQuery(&w, canClose);
  EXPECT_FALSE(canClose);
  w.OnCloseQuery(&w, canClose);
  EXPECT_TRUE(canClose);
  // The handler logs Handled before it changes it: False in the log shows the value going in, and
  // the true result shows it coming out. The point reaches the script as two separate numbers, 7
  // and 8.
  bool handled = false;
  w.OnMouseWheel(&w, TShiftState{}, -120, TPoint{7, 8}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Global(*e, u"wheel"), "[-120, 7, 8, False]");
}

TEST(ScriptEvents, AnEventOfAnUnknownTypeIsAScriptError) {
  TEventProbe w;
  // The error comes up when the script assigns the handler, not when the event fires, so it leaves
  // through Run and the field stays empty.
  try {
    RunWith(w, "procedure Key(Sender: TObject); begin end; begin w.OnKeyDown := @Key end");
    FAIL() << "no error";
  } catch (const EHtScriptException& ex) {
    EXPECT_NE(ex.Message().find(u"Event type TKeyEvent is not supported"), String::npos)
        << Utf16ToUtf8(ex.Message());
  }
  EXPECT_FALSE(w.OnKeyDown);
}

TEST(ScriptEvents, EventsWithVarArgumentsDoNothingOnceTheEngineDied) {
  TEventProbe w;
  // The returned engine is not kept and is destroyed at the end of this statement, while the probe
  // still holds both handlers. Run by a living engine, they would set canClose to false and
  // handled to true, so unchanged values show that neither ran.
  RunWith(w,
          "procedure Ask(Sender: TObject; var CanClose: boolean); begin CanClose := false end;"
          " procedure Wheel(Sender: TObject; Shift, Delta, X, Y: integer; var Handled: boolean);"
          " begin Handled := true end;"
          " begin w.OnCloseQuery := @Ask; w.OnMouseWheel := @Wheel end");
  bool canClose = true, handled = false;
  w.OnCloseQuery(&w, canClose);
  w.OnMouseWheel(&w, TShiftState{}, 1, TPoint{}, handled);
  EXPECT_TRUE(canClose);
  EXPECT_FALSE(handled);
}

}  // namespace ht

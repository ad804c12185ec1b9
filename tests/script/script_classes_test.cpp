/*
 * Runs short script programs through the engine and compares the text of their global variable
 * result, or of the error raised, with an expected string. A published test control and its
 * descendant stand beside the library's string lists and nodes as the native classes the programs
 * use. The table tests give each program a new engine, so no script state passes from one case to
 * the next. Tests that need a host object, an extra routine or a look at the engine afterwards
 * build the runner themselves and supply those before running it. The later tests cover object
 * lifetime: which numbers reach an object, who may free it, and what is left once it or its engine
 * is gone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/node.h"
#include "platform/rtl/component.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_native.h"
#include "script/script_tables.h"

namespace ht {

// A control-like class: a published property, a field, an event, an indexed property, an object-typed property
// with a default indexed property, overloads, and a virtual method that a descendant overrides.
class TScriptTestControl : public TObject {
  HT_DECLARE_CLASS(TScriptTestControl, TObject)
 public:
  // The fixed contents let a case tell which element it read: t.List[2] must answer l2.
  TScriptTestControl() { FList.Add(u"l0"); FList.Add(u"l1"); FList.Add(u"l2"); }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  // The text is computed from the index and nothing is stored, so Items is published without a
  // write accessor. Items[2] reads as item2.
  String Item(Integer Index) const { return u"item" + IntToStr(Index); }
  // The const_cast lets a const read accessor hand out a list that scripts may change. Publishing
  // List as read-only bars replacing the list, not writing into it: t.List[2] := 'z' still works.
  TStringList* List() const { return const_cast<TStringList*>(&FList); }
  TStringList* Buddy() const { return FBuddy; }
  void SetBuddy(TStringList* Value) { FBuddy = Value; }
  // Borrowed: the control never deletes this list, and null means that none was set.
  TStringList* FBuddy = nullptr;
  // Sum and SumText are both published as Sum, and the prefix in the result shows which one ran:
  // Sum(1, 2) gives "int 3" and Sum('a', 'b') gives "text ab".
  String Sum(Integer A, Integer B) { return u"int " + IntToStr(A + B); }
  String SumText(String A, String B) { return u"text " + A + B; }
  String Describe(Integer N) { return u"base " + IntToStr(N); }
  // Published for this class only. The call still dispatches virtually, so a TScriptTestButton
  // receiver answers "button" through the inherited entry.
  virtual String Kind() { return u"base"; }
  // Without a handler this does nothing. The control passes itself as Sender, which lets a handler
  // read its Caption, or try to free the control while Click is still running.
  void Click() {
    if (OnClick) OnClick(this);
  }
  // Published as a plain field, so scripts read and write it with no accessor. Compound stores
  // start from this zero: += 5 and then += 1 leave 6.
  Integer Tag = 0;
  TNotifyEvent OnClick;
  String FCaption;
  // Held by value, so it lives exactly as long as the control; scripts only ever get its address,
  // through List.
  TStringList FList;
};

class TScriptTestButton : public TScriptTestControl {
  HT_DECLARE_CLASS(TScriptTestButton, TScriptTestControl)
 public:
  // Published under the name Describe with a string parameter where the ancestor takes an integer.
  // Describe(5) on a button therefore converts the 5 and answers "button 5", not "base 5".
  String DescribeText(String S) { return u"button " + S; }
  String Kind() override { return u"button"; }
};

HT_DEFINE_CLASS(TScriptTestControl)
HT_DEFINE_CLASS(TScriptTestButton)

namespace {

// Publishing is done once for the whole process, while the runner's constructor calls this for
// each engine; the static flag turns the later calls into no-ops.
void PublishTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  PublishClass<TScriptTestControl>()
      .Field(u"Tag", &TScriptTestControl::Tag)
      .Property(u"Caption", &TScriptTestControl::Caption, &TScriptTestControl::SetCaption)
      .ReadOnlyProperty(u"List", &TScriptTestControl::List)
      .Property(u"Buddy", &TScriptTestControl::Buddy, &TScriptTestControl::SetBuddy)
      .IndexedProperty(u"Items", &TScriptTestControl::Item, nullptr)
      .Method(u"Sum", &TScriptTestControl::Sum)
      .Method(u"Sum", &TScriptTestControl::SumText)
      .Method(u"Describe", &TScriptTestControl::Describe)
      .Method(u"Kind", &TScriptTestControl::Kind)
      .Method(u"Click", &TScriptTestControl::Click)
      .Event(u"OnClick", &TScriptTestControl::OnClick, u"TNotifyEvent");
  // The descendant declares Describe anew (hiding the ancestor's) and publishes no Kind of its own.
  PublishClass<TScriptTestButton>().Method(u"Describe", &TScriptTestButton::DescribeText);
}

// Runs a program in an engine that knows the test classes; answers the global result's text or "error: " and the
// message up to its line number.
struct TRun {
  // Publishing comes before RegisterClass because registration imports the members published by
  // then. Both classes are registered before the program is parsed, so it can name them.
  explicit TRun(const char* text) : Engine(Utf8ToUtf16(text)) {
    PublishTestClasses();
    Engine.RegisterClass(TScriptTestControl::ClassRef());
    Engine.RegisterClass(TScriptTestButton::ClassRef());
  }
  // Parses, compiles and runs in that order, then looks result up as a variable. A program that
  // never mentions result has no such variable and answers "(no result)", which differs from a
  // result that is empty.
  std::string Run() {
    try {
      Engine.Parse();
      Engine.Compile();
      Engine.Run();
      TExVariable* r = Engine.Vars->GetVariable(u"result");
      return r ? Utf16ToUtf8(ScriptValueText(r->FValue)) : "(no result)";
    } catch (const Exception& e) {
      std::string m = Utf16ToUtf8(e.Message());
      // Cutting at " at line" keeps the expected texts free of source positions. When the message
      // has no such part, find answers npos and substr keeps the whole message.
      return "error: " + m.substr(0, m.find(" at line"));
    }
  }
  // Held by value, so the engine and the objects it owns last as long as the runner. Tests that
  // keep a runner can still read variables and fire events after Run has returned.
  THtScriptParser Engine;
};

// The temporary runner is destroyed once the text has been copied out, so each case also goes
// through the teardown of its engine and of the objects its script left behind.
std::string RunScript(const char* text) { return TRun(text).Run(); }

struct TCase {
  const char* Script;
  const char* Expected;
};

void RunTable(const std::vector<TCase>& Cases) {
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed script text shows
  // which case failed.
  for (const TCase& c : Cases) EXPECT_EQ(RunScript(c.Script), c.Expected) << c.Script;
}

// sl[1] uses the default indexed property and sl.Strings[0] names it, so a list of a and b gives
// "ba". Replacing a with x and then inserting y at 0 gives "y,x". An unknown member is reported as
// a missing method even when it is written without parentheses, while a store to Count reports a
// read-only property.
TEST(ScriptClasses, StringListsFromScripts) {
  RunTable({
      {"var sl: TStringList; begin sl := TStringList.Create; sl.Add('a'); sl.Add('b'); result := sl.Count end", "2"},
      {"var sl; begin sl := TStringList.Create; sl.Add('a'); sl.Add('b'); result := sl[1] + sl.Strings[0] end", "ba"},
      {"var sl; begin sl := TStringList.Create; sl.Add('a'); sl[0] := 'x'; sl.Insert(0, 'y'); result := sl.CommaText end",
       "y,x"},
      {"var sl; begin sl := TStringList.Create; sl.CommaText := 'c,a,b'; sl.Sorted := true; result := sl.Text end",
       "a\nb\nc\n"},
      {"var sl; begin sl := TStringList.Create; sl.CommaText := 'a,b'; sl.Delete(0); result := sl.IndexOf('b') end",
       "0"},
      {"var sl; begin sl := TStringList.Create; sl.Add('a'); sl.Clear; result := sl.Count end", "0"},
      {"var sl; begin sl := TStringList.Create; sl.Add('a'); sl.Sorted := true; result := sl.Sorted end", "True"},
      {"var sl; begin sl := TStringList.Create; sl.Nope end", "error: Method Nope not found in class TStringList"},
      {"var sl; begin sl := TStringList.Create; sl.Count := 3 end", "error: Property 'Count' not found or is read-only"},
      {"var sl; begin sl := TStringList.Create; result := sl.ClassName end", "TStringList"},
  });
}

// The index variable counts from 0. In the first case result grows from the empty text to [, a, 0]
// and then to [[, a, 0], b, 1]. The TList case adds o.Count + 1 per list: 1 + 1 for the one
// holding x and 0 + 1 for the empty one, so 3. Both for and in need an enumerator, and TObject has
// none.
TEST(ScriptClasses, EnumeratorsWalkListsAndNodes) {
  RunTable({
      {"var sl, s, k; begin sl := TStringList.Create; sl.CommaText := 'a,b'; result := '';"
       " for s in sl index k do result := [result, s, k] end",
       "[[, a, 0], b, 1]"},
      {"var sl, s; begin sl := TStringList.Create; result := 0; for s in sl do result := 1 end", "0"},
      {"var sl; begin sl := TStringList.Create; sl.CommaText := 'a,b'; result := ('b' in sl) and not ('c' in sl) end",
       "True"},
      {"var l, a, b, o; begin l := TList.Create; a := TStringList.Create; a.Add('x'); b := TStringList.Create;"
       " l.Add(a); l.Add(b); result := 0; for o in l do result := result + o.Count + 1 end",
       "3"},
      {"var n, c; begin n := THtmlNode.Create; result := 0; for c in n do result := 1 end", "0"},
      {"var o; begin o := TObject.Create; result := 1 in o end", "error: No enumerator found for class TObject"},
      {"var o, x; begin o := TObject.Create; for x in o do end", "error: No enumerator found for class TObject"},
  });
}

// The default index, Items and Nodes all reach the same children in the order they were added. In
// the cycle case p already sits under c when c is added to p, so the second AddNode is refused.
// Neither node was given a tag there, and the expected message has two spaces where a name could
// stand.
TEST(ScriptClasses, NodesBuiltByScripts) {
  RunTable({
      {"var p, c, s, x; begin p := THtmlNode.Create; p.Tag := 'div';"
       " c := THtmlNode.Create; c.Tag := 'a'; p.AddNode(c);"
       " c := THtmlNode.Create; c.Tag := 'b'; p.AddNode(c);"
       " c := THtmlNode.Create; c.Tag := 'i'; p.AddNode(c);"
       " s := ''; for x in p do s := s + x.Tag; result := [s, p.Count, p[1].Tag, p.Items[2].Tag, p.Nodes.Count] end",
       "[abi, 3, b, i, 3]"},
      {"var p, c; begin p := THtmlNode.Create; c := THtmlNode.Create; p.AddNode(c); result := c.Parent = p end", "True"},
      {"var p, c; begin p := THtmlNode.Create; c := THtmlNode.Create; c.AddNode(p); p.AddNode(c) end",
       "error: Node  cannot hold its own ancestor"},
      {"var x, c, s; begin x := THtXMLNode.Create; x.Tag := 'r'; c := THtXMLNode.Create; c.Tag := 'k';"
       " x.AddNode(c); s := ''; for c in x.Nodes do s := s + c.Tag; result := s + x.ClassName end",
       "kTHtXMLNode"},
  });
}

// Sum(1) fits neither overload by count, and the error shows the string one, which was published
// last. Items[1, 2] is refused for its two indexes, although Items has no write accessor either.
TEST(ScriptClasses, PublishedMembersOverloadsAndHiding) {
  RunTable({
      {"var t; begin t := TScriptTestControl.Create; t.Caption := 'x'; t.Tag := 7; result := [t.Caption, t.Tag] end",
       "[x, 7]"},
      {"var t; begin t := TScriptTestControl.Create; t.Tag += 5; t.Tag += 1; result := t.Tag end", "6"},
      {"var t; begin t := TScriptTestControl.Create; result := t.Items[2] + t.List[2] end", "item2l2"},
      {"var t; begin t := TScriptTestControl.Create; t.List[2] := 'z'; result := t.List.Strings[2] end", "z"},
      {"var t; begin t := TScriptTestControl.Create; result := t.Sum(1, 2) + ' ' + t.Sum('a', 'b') end",
       "int 3 text ab"},
      // The descendant's own Describe hides the ancestor's overload, whatever the argument.
      {"var t; begin t := TScriptTestButton.Create; result := t.Describe(5) end", "button 5"},
      {"var t; begin t := TScriptTestControl.Create; result := t.Describe(5) end", "base 5"},
      // A method published for the ancestor runs the receiver's override.
      {"var t; begin t := TScriptTestButton.Create; result := t.Kind end", "button"},
      {"var t; begin t := TScriptTestButton.Create; result := t.ClassName end", "TScriptTestButton"},
      {"var t; begin t := TScriptTestControl.Create; t.Sum(1) end",
       "error: Parameter count mismatch for function Sum\r\nfunction Sum(A1: string; A2: string): string"},
      {"var t; begin t := TScriptTestControl.Create; t.Create end",
       "error: Constructor cannot be called on an object"},
      {"var t; begin t := TScriptTestControl.Create; t.Items[1, 2] := 'x' end",
       "error: Multidimension arrays are not supported"},
  });
}

// The programs never declare n and who; the routine and the main body share them as globals. Three
// strings are added but only two are counted, because OnChange is set to nil before the third.
TEST(ScriptClasses, EventsRunScriptRoutines) {
  RunTable({
      {"procedure Changed(Sender: TObject); begin n := n + 1 end;"
       " var sl; begin n := 0; sl := TStringList.Create; sl.OnChange := @Changed; sl.Add('a'); sl.Add('b');"
       " sl.OnChange := nil; sl.Add('c'); result := n end",
       "2"},
      {"procedure Clicked(Sender: TObject); begin who := Sender.Caption end;"
       " var t; begin t := TScriptTestControl.Create; t.Caption := 'ok'; t.OnClick := @Clicked; t.Click; result := who end",
       "ok"},
  });
}

// String indexes run from 1, so for 'abc' both 0 and 4 are out of range. Array indexes run from 0,
// so for [1, 2] both 2 and -1 are.
TEST(ScriptClasses, IndexErrorsAreScriptErrors) {
  RunTable({
      {"var s; begin s := 'abc'; result := s[4] end", "error: String index out of range"},
      {"var s; begin s := 'abc'; s[0] := 'x' end", "error: String index out of range"},
      {"var a; begin a := [1, 2]; result := a[2] end", "error: Array index out of range"},
      {"var a; begin a := [1, 2]; a[-1] := 3 end", "error: Array index out of range"},
      {"var a; begin a := [1, 2]; a[0, 1] := 3 end", "error: Multidimension arrays are not supported"},
  });
}

// ---- Hardening: handles, class checks, ownership, events ----------------------------------------------------

TEST(ScriptClassesHardening, ForgedNumbersAreNoObjects) {
  TStringList host;
  const Int64 real = ObjectToHandle(&host);
  // A handle is expected to be too large for 32 bits, so a small number such as 12345 cannot be
  // mistaken for one. The table also tries 4294967297, which is 2^32 + 1 and so lies in the range
  // of handles, and it must reach nothing either.
  EXPECT_GE(real, Int64{1} << 32);
  RunTable({
      {"begin TStringList(12345).Add('x') end", "error: Object is nul"},
      {"var x; begin x := 12345; x.Add('x') end", "error: Object instance expected. Method: Add"},
      {"begin TStringList(4294967297).Add('x') end", "error: Object is nul"},
      {"begin result := Assigned(TStringList(123456789012)) end", "False"},
      {"begin result := Assigned(TStringList(0)) end", "False"},
  });
  // A handle's neighbours and other generations of its slot reach nothing.
  for (Int64 forged : {real + 1, real - 1, real + (Int64{1} << 32), real & 0xFFFFFFFF, Int64{-1}})
    EXPECT_EQ(HandleToObject(forged), nullptr) << forged;
  // The true handle still resolves, so the nulls above come from the changed numbers and not from
  // a dead object.
  EXPECT_EQ(HandleToObject(real), &host);
}

// Freeing through one variable is seen by the copies, including one stored in an array. A dead
// copy accepts Free as a no-op but raises on Add. FreeAndNil also sets its variable to Null, which
// is why the list prints as [False, Null].
TEST(ScriptClassesHardening, CopiesOfAFreedObjectReadAsNil) {
  RunTable({
      {"var sl, t; begin sl := TStringList.Create; t := sl; sl.Free; result := Assigned(t) and not Assigned(sl) end",
       "False"},
      {"var sl, t; begin sl := TStringList.Create; t := sl; sl.Free; t.Add('x') end", "error: Object is nul"},
      {"var sl, t; begin sl := TStringList.Create; t := sl; FreeAndNil(sl); t.Free; result := [Assigned(sl), sl] end",
       "[False, Null]"},
      {"var sl, a; begin sl := TStringList.Create; a := [sl]; sl.Free; result := Assigned(TStringList(a[0])) end",
       "False"},
      {"var sl; begin sl := nil; sl.Free; result := 1 end", "1"},
      {"var n; begin n := 0; try n := 1 div n except on E: Exception do n := 2 end; result := [n, Assigned(E)] end",
       "[2, False]"},
  });
  // A handle of a destroyed object stays dead when its slot serves a new object.
  Int64 old;
  {
    // The inner scope destroys this list before b gets its handle, so its slot is free to be used
    // again.
    TStringList a;
    old = ObjectToHandle(&a);
  }
  TStringList b;
  const Int64 fresh = ObjectToHandle(&b);
  EXPECT_EQ(HandleToObject(old), nullptr);
  // If the numbers were equal, a stale copy of the old handle would reach b.
  EXPECT_NE(fresh, old);
}

TEST(ScriptClassesHardening, ObjectsCrossOnlyIntoTheirClass) {
  TRun r("var sl; begin sl := TStringList.Create; TakeNode(sl) end");
  // Registered before Run because the program calls TakeNode by name. The unary plus turns the
  // lambda into a function pointer, and the declared THtNode parameter makes the engine refuse a
  // string list before this code receives it.
  r.Engine.RegisterFunc(u"TakeNode(n: THtNode): string",
                        NativeCode(+[](THtNode* n) -> String { return n ? n->ClassName() : u"nil"; }));
  EXPECT_EQ(r.Run(),
            "error: Cannot cast TStringList to THtNode when calling TakeNode");
  // The message tells where the object was refused: calling a method, setting a property, or a
  // plain cast, which adds nothing. In the Buddy case the property holds the same object as sl, so
  // a string added through sl afterwards shows in t.Buddy.Count.
  RunTable({
      {"var p, sl; begin p := THtmlNode.Create; sl := TStringList.Create; p.AddNode(sl) end",
       "error: Cannot cast TStringList to THtNode when calling AddNode"},
      {"var t, n; begin t := TScriptTestControl.Create; n := THtmlNode.Create; t.Buddy := n end",
       "error: Cannot cast THtmlNode to TStringList when setting Buddy"},
      {"var t, sl; begin t := TScriptTestControl.Create; sl := TStringList.Create; t.Buddy := sl;"
       " sl.Add('b'); result := t.Buddy.Count end",
       "1"},
      {"var n; begin n := THtmlNode.Create; result := TStringList(n).Count end",
       "error: Cannot cast THtmlNode to TStringList"},
  });
}

TEST(ScriptClassesHardening, AScriptFreesOnlyWhatItOwns) {
  // Made by the host and only lent to the engines below, so Free, FreeAndNil and Destroy must all
  // be refused.
  TStringList host;
  host.Add(u"kept");
  for (const char* text : {"begin host.Free end", "begin FreeAndNil(host) end", "begin host.Destroy end"}) {
    TRun r(text);
    // SetObj makes the object a global of the program, so it has to come before Run.
    r.Engine.SetObj(u"host", &host);
    EXPECT_EQ(r.Run(), "error: Object TStringList is not owned by the script") << text;
  }
  // The list still holds "kept" after three refused attempts and the teardown of three engines.
  EXPECT_EQ(host.Count(), 1);
  // A host's node never joins a script's tree (the script's parent would free it).
  THtmlNode hostNode;
  {
    TRun r("var p; begin p := THtmlNode.Create; p.AddNode(hostnode) end");
    r.Engine.SetObj(u"hostnode", &hostNode);
    EXPECT_EQ(r.Run(), "error: Object THtmlNode is not owned by the script");
  }
  // Checked after the engine and the script's parent node are gone: the refused AddNode left no
  // link to this stack object.
  EXPECT_EQ(hostNode.Parent(), nullptr);
  // A child added to a script-made parent belongs to the parent: freeing it is refused, and the parent frees it
  // once (with the engine, or when the script frees the parent).
  EXPECT_EQ(RunScript("var p, c; begin p := THtmlNode.Create; c := THtmlNode.Create; p.AddNode(c); c.Free end"),
            "error: Object THtmlNode is not owned by the script");
  // Freeing the parent frees the child with it, so the handle in c goes dead without the script
  // touching c.
  EXPECT_EQ(RunScript("var p, c; begin p := THtmlNode.Create; c := THtmlNode.Create; p.AddNode(c); p.Free;"
                " result := Assigned(c) end"),
            "False");
  // Here the child is made before its parent, so it must still be freed just once, whichever of
  // the two the engine comes to first.
  EXPECT_EQ(RunScript("var p, c; begin c := THtmlNode.Create; p := THtmlNode.Create; p.AddNode(c); result := 1 end"), "1");
  // A routine cannot free itself while it runs.
  EXPECT_EQ(RunScript("var f; begin f := Eval('function(a: integer): integer begin f.Free; result := a end'); f(1) end"),
            "error: Object TScriptFunc is not owned by the script");
  // A node's own child list is the node's.
  EXPECT_EQ(RunScript("var p; begin p := THtmlNode.Create; p.Nodes.Free end"),
            "error: Object THtNodeList is not owned by the script");
}

TEST(ScriptClassesHardening, AnEventFiredAfterItsEngineDiedDoesNothing) {
  TStringList host;
  TScriptTestControl control;
  {
    // The host and the control are declared outside this block, so they outlive the engine that
    // their handlers belong to.
    TRun r("procedure Changed(Sender: TObject); begin n := n + 1 end;"
           " begin n := 0; host.OnChange := @Changed; control.OnClick := @Changed; host.Add('a'); result := n end");
    r.Engine.SetObj(u"host", &host);
    r.Engine.SetObj(u"control", &control);
    EXPECT_EQ(r.Run(), "1");
    // Fired from native code after Run has returned: while the engine lives, the routine still
    // runs and n goes from 1 to 2.
    host.Add(u"b");
    EXPECT_EQ(r.Engine.GetVar(u"n").AsInteger(), 2);
  }
  // The engine's end does not clear the event. The handler is still set, so the calls below do go
  // through it and find nothing to run.
  ASSERT_TRUE(static_cast<bool>(host.OnChange));
  host.Add(u"c");  // the engine and its routine are gone: nothing runs
  control.Click();
  // a, b and c are all there: a handler that does nothing does not stop the list's own work.
  EXPECT_EQ(host.Count(), 3);
}

// An object's method or store whose event handler frees the object would go on in freed memory: the free is
// refused while the object is busy, and the object stays usable afterwards.
TEST(ScriptClassesHardening, AnObjectCannotBeFreedWhileItsOwnMemberRuns) {
  // Shared start of the programs below: the handler that tries to free its sender, and the
  // variables sl and t. Each case adds only the main body.
  const std::string gone = "procedure Gone(Sender: TObject); begin Sender.Free end; var sl, t; ";
  // The handler is reached from inside different members: a property store, a method, an indexed
  // store and the control's own event. Where a string is needed first, it is added before OnChange
  // is set, so the member under test is the one that fires.
  const std::vector<TCase> cases = {
      {"begin sl := TStringList.Create; sl.Add('b'); sl.OnChange := @Gone; sl.Sorted := true end",
       "error: Object TStringList is in use"},
      {"begin sl := TStringList.Create; sl.OnChange := @Gone; sl.Add('a') end", "error: Object TStringList is in use"},
      {"begin sl := TStringList.Create; sl.OnChange := @Gone; sl.Text := 'a' end", "error: Object TStringList is in use"},
      {"begin sl := TStringList.Create; sl.Add('a'); sl.OnChange := @Gone; sl[0] := 'b' end",
       "error: Object TStringList is in use"},
      {"begin t := TScriptTestControl.Create; t.OnClick := @Gone; t.Click end",
       "error: Object TScriptTestControl is in use"},
  };
  for (const TCase& c : cases) EXPECT_EQ(RunScript((gone + c.Script).c_str()), c.Expected) << c.Script;
  // Once the member returned, the object may be freed.
  EXPECT_EQ(RunScript("procedure Gone(Sender: TObject); begin FreeAndNil(Sender) end;"
                      " var sl; begin sl := TStringList.Create; sl.Add('a'); sl.OnChange := nil; sl.Free;"
                      " result := Assigned(sl) end"),
            "False");
  // A host object whose method fires the event is as busy as one a script calls.
  TScriptTestControl* made = nullptr;
  {
    TRun r("procedure Gone(Sender: TObject); begin Sender.Free end;"
           " begin t := TScriptTestControl.Create; t.OnClick := @Gone end");
    // The program only attaches the handler and never mentions result, hence this text. The event
    // is fired later, from native code.
    EXPECT_EQ(r.Run(), "(no result)");
    made = static_cast<TScriptTestControl*>(VariantToObjectOrNil(r.Engine.GetVar(u"t")));
    ASSERT_NE(made, nullptr);
    // The refusal leaves the handler as an exception and passes through Click to the native
    // caller.
    EXPECT_THROW(made->Click(), Exception);
    // The handle still leads to the same object, so the refused Free destroyed nothing. This is
    // checked inside the block because the engine owns the control and frees it at the end.
    EXPECT_EQ(HandleToObject(ExistingObjectHandle(made)), made);
  }
}

// A list keeps objects it does not own: an object freed since reads as nil, never as freed memory.
TEST(ScriptClassesHardening, ListSlotsOfAFreedObjectReadAsNil) {
  // Both AddObject and TList.Add are covered. The case that keeps its object alive gives 1, which
  // shows that a slot reads as nil because of the free and not by default.
  RunTable({
      {"var sl, o; begin sl := TStringList.Create; o := TStringList.Create; sl.AddObject('a', o); o.Free;"
       " result := Assigned(sl.Objects[0]) end",
       "False"},
      {"var sl, o; begin sl := TStringList.Create; o := TStringList.Create; sl.AddObject('a', o); o.Free;"
       " sl.Objects[0].Add('x') end",
       "error: Object is nul"},
      {"var sl, o; begin sl := TStringList.Create; o := TStringList.Create; o.Add('k'); sl.AddObject('a', o);"
       " result := sl.Objects[0].Count end",
       "1"},
      {"var l, o; begin l := TList.Create; o := TStringList.Create; l.Add(o); o.Free; result := Assigned(l[0]) end",
       "False"},
  });
}

TEST(ScriptClasses, ASecondRunOfAMemberItemLooksNothingUp) {
  TRun r("var sl, i; begin sl := TStringList.Create; for i := 1 to 50 do sl.Add('x'); result := sl.Count end");
  // Read after the runner is built, so look-ups made while registering classes do not count. The
  // counter is not tied to one engine, which is why the test compares a difference and not a
  // total.
  const Int64 before = ScriptMemberResolutions();
  EXPECT_EQ(r.Run(), "50");
  // One look-up for TStringList.Create, one for Add, one for Count.
  EXPECT_EQ(ScriptMemberResolutions() - before, 3);
}

}  // namespace
}  // namespace ht

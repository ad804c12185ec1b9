// The debugger a host attaches to an engine, and the console object of scripts whose messages reach it.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "script/script_values.h"

namespace ht {

class THtScriptParser;
class TScriptFunc;
class THtXMLNode;
class TStringList;
class TExVariable;
struct TReflectMember;
class THtScriptDebuggerVisualizer;

HT_ENUM(THtConsoleMessageType, cmtNone, cmtLog, cmtInfo, cmtWarn, cmtError)

// The host's debugger window, which only the host's debugger talks to.
class IHtDebuggerWindow {
 public:
  virtual ~IHtDebuggerWindow() = default;
  // A module's text is to be shown (or shown again after it changed).
  virtual void ShowSource(const String& ScriptUnitName, const String& Text) = 0;
  // The run stopped at a line and position of a module.
  virtual void ShowPaused(const String& ScriptUnitName, Integer Line, Integer Pos) = 0;
  virtual void ShowRunning() = 0;
  virtual void ShowStopped() = 0;
  virtual void ShowException(const String& Message) = 0;
  virtual void ShowConsoleMessage(THtConsoleMessageType MessageType, const String& Text) = 0;
  // The line attributes of a module changed (breakpoints added or removed).
  virtual void ShowLinesAttributes(const String& ScriptUnitName, const std::vector<Byte>& Attributes) = 0;
  // HTML of a variable, made by its visualizer.
  virtual void ShowVariable(const String& Name, const String& Html) = 0;
  // The routines being run, outermost first.
  virtual void ShowStack(const std::vector<String>& Lines) = 0;
  virtual void Close() = 0;
};

// A host's debugger: the engine calls the first operations around its steps (the base does nothing); the
// operations from Paused on are the window's, which a concrete debugger provides (usually forwarding to the engine);
// the base raises EAbstractError for them.
class THtScriptDebugger : public TObject {
  HT_DECLARE_CLASS(THtScriptDebugger, TObject)
 public:
  explicit THtScriptDebugger(std::shared_ptr<IHtDebuggerWindow> AWindow = nullptr) : FWindow(std::move(AWindow)) {}
  virtual void OnCreate(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnDestroy(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnRun(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnRunFunction(THtScriptParser* Sender, TScriptFunc* ScriptFunc, const std::vector<Variant>& Params) {
    (void)Sender, (void)ScriptFunc, (void)Params;
  }
  virtual void OnStop(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnPause(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnResume(THtScriptParser* Sender) { (void)Sender; }
  // A script error reaches the debugger at the failing expression. A debugger that records it
  // (CurrentException = std::current_exception()) stops the run there, and is not told again while the error
  // travels outwards; one that does not is only told, at each expression the error leaves.
  virtual void OnException(THtScriptParser* Sender, const Exception& E) { (void)Sender, (void)E; }
  // Called again and again while the run is paused on the main thread: the window's commands end the pause.
  virtual void ProcessMessages(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnConsoleLog(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& s) {
    (void)Sender, (void)MessageType, (void)s;
  }

  virtual bool Paused();
  virtual std::vector<Byte> GetLinesAttributes(const String& ScriptUnitName);
  virtual void ToggleBreakpoint(const String& ScriptUnitName, Integer Line);
  virtual std::unique_ptr<THtXMLNode> GetBreakpoints();
  virtual void SetBreakpoint(const String& ScriptUnitName, Integer Line, Integer PassCount, const String& Condition,
                             const String& ScriptID);
  virtual String GetDebugVariable(const String& s);
  // An object by its handle (never an address): "nil" for a stale or made-up one.
  virtual String GetDebugObject(Int64 Handle, Integer Level);
  virtual void ContinueExecution();
  virtual void RuntoCursor(const String& ScriptUnitName, Integer Line);
  virtual void RunUntilReturn();
  virtual void StepOver();
  virtual void TraceInto();
  virtual String Evaluate(const String& Expression);
  virtual void GetStack(TStringList* L);

  // The visualizers, by lower-case type name (process-wide; filled at start-up, read afterwards). A later
  // registration of a name replaces the earlier one; registering nullptr takes the name out.
  static void RegisterVisualizer(const String& TypeName, std::unique_ptr<THtScriptDebuggerVisualizer> Value);
  static THtScriptDebuggerVisualizer* GetTypeVisualizer(const String& TypeName);
  // For an object, the first of its class and its ancestors that has one; for a record its type's; else by the
  // value's type (integer, single, tdatetime, string). nullptr when none matches.
  static THtScriptDebuggerVisualizer* GetVariableVisualizer(TExVariable* EV);

  IHtDebuggerWindow* Window() const { return FWindow.get(); }
  std::exception_ptr CurrentException;

 private:
  std::shared_ptr<IHtDebuggerWindow> FWindow;
};

// Renders a variable, or a field of a native object, as HTML for a debugger window. Names and values are escaped;
// objects are linked by their handles, never their addresses.
class THtScriptDebuggerVisualizer {
 public:
  virtual ~THtScriptDebuggerVisualizer() = default;
  // "<b>NAME</b>: VALUE", the value's text cut to 200 characters (empty for Empty and Null).
  virtual String GetVariableValue(TExVariable* EV, Integer Level);
  // "<b>NAME</b>: VALUE" of the field F of the object Value.
  virtual String GetFieldValue(const TReflectMember& F, TObject* Value);
};

// A table of the fields of the object's class moved up Level ancestors (to the nearest that declares fields), with
// a first row linking the next ancestor that declares fields.
class THtScriptDebuggerObjectVisualizer : public THtScriptDebuggerVisualizer {
 public:
  String GetVariableValue(TExVariable* EV, Integer Level) override;
};

// The first 21 lines of a string list, numbered.
class THtScriptDebuggerStringListVisualizer : public THtScriptDebuggerVisualizer {
 public:
  String GetVariableValue(TExVariable* EV, Integer Level) override;
  String GetFieldValue(const TReflectMember& F, TObject* Value) override;
};

// A swatch and the colour's hexadecimal digits.
class THtScriptDebuggerColorVisualizer : public THtScriptDebuggerVisualizer {
 public:
  String GetFieldValue(const TReflectMember& F, TObject* Value) override;
};

// A read-only check box.
class THtScriptDebuggerBooleanVisualizer : public THtScriptDebuggerVisualizer {
 public:
  String GetFieldValue(const TReflectMember& F, TObject* Value) override;
};

// The HTML of the object a handle stands for, as its visualizer shows it at Level; "nil" for a handle whose object
// is gone or that never stood for one.
String DebugObjectHtml(Int64 Handle, Integer Level);
// The HTML of a variable by its visualizer, the base visualizer's when none is registered for its type.
String DebugVariableHtml(TExVariable* EV);

// Fills and empties the registry (the script layer's start-up and shut-down).
void RegisterStandardVisualizers();
void FreeVisualizers();

// When a console timer started.
class TTimeObject : public TObject {
  HT_DECLARE_CLASS(TTimeObject, TObject)
 public:
  explicit TTimeObject(Int64 ATicks = 0) : Ticks(ATicks) {}
  Int64 Ticks;
};

// The "console" of scripts: millisecond ticks for its timers and their start times. Its members (log, info, warn,
// error, assert, time, timeEnd) are its generic member handler, ConsoleMemberHandler.
class THtConsole : public TObject {
  HT_DECLARE_CLASS(THtConsole, TObject)
 public:
  THtConsole();
  Int64 GetTicks() const;
  Int64 FFrequency = 0;
  bool FIsHighResolution = false;
  std::map<String, std::unique_ptr<TTimeObject>> TimeList;
};

// Sends a console message to the engine's debugger (its own, else the process-wide one); dropped without one.
void SendConsoleMessage(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& Text);

bool ConsoleMemberHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                          Integer StackTop, Integer AParamCount, bool IsSetter, Variant& Res);

}  // namespace ht

// The debugger a host attaches to an engine, and the console object of scripts whose messages reach it.
#pragma once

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

HT_ENUM(THtConsoleMessageType, cmtNone, cmtLog, cmtInfo, cmtWarn, cmtError)

// A host's debugger: the engine calls these around its steps; the base does nothing.
class THtScriptDebugger : public TObject {
  HT_DECLARE_CLASS(THtScriptDebugger, TObject)
 public:
  virtual void OnCreate(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnDestroy(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnRun(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnRunFunction(THtScriptParser* Sender, TScriptFunc* ScriptFunc, const std::vector<Variant>& Params) {
    (void)Sender, (void)ScriptFunc, (void)Params;
  }
  virtual void OnStop(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnPause(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnResume(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnException(THtScriptParser* Sender, const Exception& E) { (void)Sender, (void)E; }
  virtual void ProcessMessages(THtScriptParser* Sender) { (void)Sender; }
  virtual void OnConsoleLog(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& s) {
    (void)Sender, (void)MessageType, (void)s;
  }
};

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

#include "script/script_debugger.h"

#include <chrono>

#include "markup/xml_node.h"
#include "platform/rtl/strings.h"
#include "script/script_engine.h"

namespace ht {

HT_DEFINE_CLASS(THtScriptDebugger)
HT_DEFINE_CLASS(TTimeObject)
HT_DEFINE_CLASS(THtConsole)

namespace debugger_detail {
constinit std::atomic<THtScriptDebugger*> gGlobalDebugger{nullptr};
}  // namespace debugger_detail

void SetGlobalScriptDebugger(THtScriptDebugger* Debugger) {
  delete debugger_detail::gGlobalDebugger.exchange(Debugger);
}
THtScriptDebugger* GlobalScriptDebugger() {
  return debugger_detail::gGlobalDebugger.load(std::memory_order_acquire);
}

namespace {
[[noreturn]] void RaiseAbstractWindowOperation() {
  throw EAbstractError(String(u"Abstract Error"));
}
}  // namespace

bool THtScriptDebugger::Paused() { RaiseAbstractWindowOperation(); }
std::vector<Byte> THtScriptDebugger::GetLinesAttributes(const String&) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::ToggleBreakpoint(const String&, Integer) { RaiseAbstractWindowOperation(); }
std::unique_ptr<THtXMLNode> THtScriptDebugger::GetBreakpoints() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::SetBreakpoint(const String&, Integer, Integer, const String&, const String&) {
  RaiseAbstractWindowOperation();
}
String THtScriptDebugger::GetDebugVariable(const String&) { RaiseAbstractWindowOperation(); }
String THtScriptDebugger::GetDebugObject(Int64, Integer) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::ContinueExecution() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::RuntoCursor(const String&, Integer) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::RunUntilReturn() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::StepOver() { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::TraceInto() { RaiseAbstractWindowOperation(); }
String THtScriptDebugger::Evaluate(const String&) { RaiseAbstractWindowOperation(); }
void THtScriptDebugger::GetStack(TStringList*) { RaiseAbstractWindowOperation(); }

THtConsole::THtConsole() {
  // The steady clock is the high-resolution counter; it counts nanoseconds.
  FIsHighResolution = true;
  FFrequency = 1000000;
}

Int64 THtConsole::GetTicks() const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<Int64>(ns) / FFrequency;
}

void SendConsoleMessage(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& Text) {
  if (THtScriptDebugger* d = Sender->Debugger()) d->OnConsoleLog(Sender, MessageType, Text);
}

bool ConsoleMemberHandler(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                          Integer StackTop, Integer AParamCount, bool IsSetter, Variant& Res) {
  (void)IsSetter;
  (void)Res;
  auto* console = static_cast<THtConsole*>(Instance);
  // Arguments are taken from the end of the list; one that was not passed reads as Empty.
  const auto arg = [&](Integer FromEnd) -> Variant {
    if (FromEnd >= AParamCount) return Variant();
    return Params[static_cast<size_t>(StackTop - FromEnd)]->Value();
  };
  const auto text = [&](Integer FromEnd) { return ScriptValueText(arg(FromEnd)); };
  const String name = LowerCase(MethodName);
  if (name == u"assert") {
    const Variant condition = arg(1);
    if (!condition.IsArray() && VarCompareValue(condition, Variant(false)) == vrEqual) {
      const String message = text(0);
      SendConsoleMessage(Sender, cmtError, message);
      Sender->RuntimeError(u"Assertion failed: " + message);
    }
    return true;
  }
  if (name == u"time") {
    const String label = text(0);
    if (!console->TimeList.contains(label)) console->TimeList.emplace(label, std::make_unique<TTimeObject>(console->GetTicks()));
    return true;
  }
  if (name == u"timeend") {
    const auto it = console->TimeList.find(text(0));
    if (it != console->TimeList.end()) {
      SendConsoleMessage(Sender, cmtInfo, it->first + u": " + IntToStr(console->GetTicks() - it->second->Ticks) + u"ms");
      console->TimeList.erase(it);
    }
    return true;
  }
  static const struct {
    const char16_t* Name;
    THtConsoleMessageType Type;
  } kinds[] = {{u"log", cmtLog}, {u"info", cmtInfo}, {u"warn", cmtWarn}, {u"error", cmtError}};
  for (const auto& k : kinds)
    if (name == k.Name) {
      SendConsoleMessage(Sender, k.Type, text(0));
      return true;
    }
  return false;
}

}  // namespace ht

// The script engine from the shell: the tokens of a file, the postfix items of an expression, the value of an
// expression, and whole programs run under limits.
//
//   htcli script --tokens FILE     one line per token, white space and comments included:
//                                  LINE START END KIND "NAME" [=VALUE] [rtXxx]
//   htcli script --postfix EXPR    the items, blank-separated
//   htcli script --eval EXPR       result: TEXT (TYPE)
//   htcli script --js FILE         the program as JavaScript, exactly as the engine writes it (CR LF line breaks)
//   htcli script FILE [--call NAME [ARG]...] [--eval EXPR] [--check] [--unit NAME=FILE]... [--require-var]
//                [--max-depth N] [--max-steps N] [--time-limit MS] [--max-memory MB] [--allow-dir DIR]...
//                [--allow-net] [--arg TEXT]...
//                                  parses, compiles and runs FILE, printing "console.log: TEXT" for every console
//                                  message as it comes; then "result: TEXT (TYPE)" for --call (a routine run after
//                                  the program, its arguments read as script constants), for --eval, or else for a
//                                  global variable "result". --check parses and compiles in tolerant mode only (the
//                                  static checks included) and prints "diag: LINE START END error|warning|hint
//                                  MESSAGE" per diagnostic. Limits default to 1000 routine levels, 10 s and 256 MB.
//                                  After the run the main-thread queue is drained until no asynchronous call of
//                                  the engine is pending (at most the time limit). The script reaches files only
//                                  inside the --allow-dir folders, the network only with --allow-net, and sees the
//                                  --arg texts as ParamStr(1..).
//   ... FILE [--break LINE[:PASS[:COND]]]... [--first-line] [--do CMD]... [--lines]
//                                  runs under a debugger that prints "pause LINE POS" at each pause (zero-based
//                                  line, 1-based position), then takes the next CMDs: "eval:EXPR" prints
//                                  "eval: TEXT (TYPE)", "var:NAME" prints "var: " and the variable's HTML, "stack"
//                                  prints "stack: NAME [LINE]" per routine being run, outermost first, and each goes
//                                  on to the next CMD; "step", "into", "return", "goto:LINE" and "continue" resume.
//                                  With no CMD left the run continues. --lines prints "lines: " and the main
//                                  module's line attribute bytes after the run (1 code, 2 breakpoint, 8 exit,
//                                  16 break, 32 continue).
//   ... FILE --complete POS [FILTER] | --members POS | --hint POS
//                                  code insight at the 1-based position of FILE, parsed and compiled in tolerant
//                                  mode and not run: the completion lines, the members of the value there, or
//                                  "hint: " and the declaration of the routine being called.
//
// A failure prints "error: MESSAGE" (its CR LF pairs as line breaks) and exits with 1.
#include <cstdio>
#include <string>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>

#include "htcli.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_debugger.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_expression.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "script --tokens FILE | --postfix EXPR | --eval EXPR | --js FILE | FILE [--call NAME [ARG]...] [--eval EXPR] "
    "[--check] [--unit NAME=FILE]... [--require-var] [--max-depth N] [--max-steps N] [--time-limit MS] "
    "[--max-memory MB] [--allow-dir DIR]... [--allow-net] [--arg TEXT]... [--break LINE[:PASS[:COND]]]... "
    "[--first-line] [--do CMD]... [--lines] | FILE --complete POS [FILTER] | FILE --members POS | FILE --hint POS";

struct ScriptLayerUse {
  ScriptLayerUse() { ht::ScriptStartup(); }
  ~ScriptLayerUse() { ht::ScriptShutdown(); }
  ScriptLayerUse(const ScriptLayerUse&) = delete;
  ScriptLayerUse& operator=(const ScriptLayerUse&) = delete;
};

void Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// "error: MESSAGE" with the message's CR LF pairs (and lone CRs) as line breaks, trailing ones dropped.
int Failure(const ht::String& message) {
  std::string text = ht::Utf16ToUtf8(message);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::fflush(stdout);
  Print("error: " + out);
  return 1;
}

int Tokens(const std::string& path) {
  const ht::String text = ht::Utf8ToUtf16(ReadInput(path));
  ht::TScriptTokenizer tk(text);
  try {
    while (tk.NextToken()) {
      const ht::TScriptToken& t = tk.Token;
      std::string line = std::to_string(t.Line) + " " + std::to_string(t.StartPos) + " " + std::to_string(t.EndPos) +
                         " " + ht::Utf16ToUtf8(ht::EnumName(t.TokenType)) + " " + JsonQuoted(t.Name);
      if (t.TokenType == ht::ttInt) line += " =" + std::to_string(t.AsInt64);
      if (t.TokenType == ht::ttNum) line += " =" + ht::Utf16ToUtf8(ht::FloatToJSText(t.AsNumber));
      if (t.TokenType == ht::ttReserved) line += " " + ht::Utf16ToUtf8(ht::EnumName(t.ReservedType));
      Print(line);
    }
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

int Postfix(const std::string& expr) {
  try {
    auto e = ht::TScriptExpression::CreateAndParse(ht::Utf8ToUtf16(expr));
    Print(ht::Utf16ToUtf8(ht::PostfixText(*e)));
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

void PrintResult(const ht::Variant& v) {
  Print("result: " + ht::Utf16ToUtf8(ht::ScriptValueText(v)) + " (" + ht::Utf16ToUtf8(ht::VarTypeText(v.VType())) +
        ")");
}

int Eval(const std::string& expr) {
  try {
    PrintResult(ht::TScriptExpression::Evaluate(ht::Utf8ToUtf16(expr)));
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

// Prints every console message as it comes, whatever its type.
class TPrintingDebugger : public ht::THtScriptDebugger {
 public:
  void OnConsoleLog(ht::THtScriptParser*, ht::THtConsoleMessageType, const ht::String& s) override {
    Print("console.log: " + ht::Utf16ToUtf8(s));
    std::fflush(stdout);
  }
};

ht::Int64 WholeValue(const std::string& text, double Max);

// Prints a pause and carries out the commands of --do, one pause after another.
class TCommandDebugger : public TPrintingDebugger {
 public:
  explicit TCommandDebugger(std::vector<std::string> ACommands) : FCommands(std::move(ACommands)) {}
  void OnPause(ht::THtScriptParser* S) override {
    Print("pause " + std::to_string(S->CurrentLine()) + " " + std::to_string(S->CurrentPos()));
    std::fflush(stdout);
  }
  void ProcessMessages(ht::THtScriptParser* S) override {
    ht::DrainMainThreadQueue();
    while (S->Paused()) {
      if (FNext >= FCommands.size()) return S->Continue();
      const std::string c = FCommands[FNext++];
      if (c.rfind("eval:", 0) == 0) {
        try {
          const ht::Variant v = S->Evaluate(FromUtf8(c.substr(5)));
          Print("eval: " + ht::Utf16ToUtf8(ht::ScriptValueText(v)) + " (" + ht::Utf16ToUtf8(ht::VarTypeText(v.VType())) +
                ")");
        } catch (const ht::Exception& e) {
          Print("eval: error " + ht::Utf16ToUtf8(e.Message()));
        }
      } else if (c.rfind("var:", 0) == 0) {
        Print("var: " + ht::Utf16ToUtf8(VariableHtml(S, FromUtf8(c.substr(4)))));
      } else if (c == "stack") {
        for (size_t i = 0; i < S->DebugStack.size(); ++i)
          Print("stack: " + ht::Utf16ToUtf8(S->DebugStack[i]->Name()) + " [" +
                std::to_string(i < S->DebugLineStack.size() ? S->DebugLineStack[i] : -1) + "]");
      } else if (c == "step") {
        return S->StepOver();
      } else if (c == "into") {
        return S->TraceInto();
      } else if (c == "return") {
        return S->RunUntilReturn();
      } else if (c.rfind("goto:", 0) == 0) {
        return S->RuntoCursor(S->MainUnit->ScriptUnitName(), static_cast<ht::Integer>(WholeValue(c.substr(5), 1e9)));
      } else if (c == "continue") {
        return S->Continue();
      } else {
        Print("unknown command: " + c);
      }
      std::fflush(stdout);
    }
  }

 private:
  static ht::String VariableHtml(ht::THtScriptParser* S, const ht::String& Name);
  std::vector<std::string> FCommands;
  size_t FNext = 0;
};

ht::String TCommandDebugger::VariableHtml(ht::THtScriptParser* S, const ht::String& Name) {
  return ht::DebugVariableHtml(S->GetDebugVariable(Name));
}

// Runs the main-thread queue until the engine has no asynchronous call pending, for at most LimitMs (0: no limit).
void DrainAsyncCalls(ht::THtScriptParser& engine, ht::Integer LimitMs) {
  std::mutex lock;
  std::condition_variable wake;
  bool queued = false;
  ht::SetMainThreadWakeup([&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      queued = true;
    }
    wake.notify_all();
  });
  struct TUnhook {
    ~TUnhook() { ht::SetMainThreadWakeup(nullptr); }
  } unhook;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs > 0 ? LimitMs : 1 << 30);
  for (;;) {
    ht::DrainMainThreadQueue();
    if (engine.PendingAsyncCalls() == 0 && ht::MainThreadQueueLength() == 0) return;
    std::unique_lock<std::mutex> guard(lock);
    if (!wake.wait_until(guard, deadline, [&] { return queued || ht::MainThreadQueueLength() > 0; })) {
      Print("timeout: asynchronous calls still pending");
      return;
    }
    queued = false;
  }
}

struct ProgramOptions {
  std::string File;
  bool Call = false;
  std::string CallName;
  std::vector<std::string> CallArgs;
  bool Eval = false;
  std::string EvalText;
  bool Check = false;
  bool RequireVar = false;
  std::map<ht::String, std::string> Units;  // lower-case module name -> file
  ht::Integer MaxDepth = 1000;
  ht::Int64 MaxSteps = 0;
  ht::Integer TimeLimit = 10000;
  ht::Int64 MaxMemory = ht::Int64{256} << 20;
  std::vector<std::string> AllowDirs;
  bool AllowNet = false;
  std::vector<std::string> ScriptArgs;
  struct TBreak {
    ht::Integer Line = 0;
    ht::Integer PassCount = 0;
    std::string Condition;
  };
  std::vector<TBreak> Breaks;
  bool FirstLine = false;
  std::vector<std::string> Commands;
  bool Lines = false;
  enum TInsight { inNone, inComplete, inMembers, inHint } Insight = inNone;
  ht::Integer InsightPos = 0;
  std::string InsightFilter;
  bool Debugging() const { return !Breaks.empty() || FirstLine || !Commands.empty() || Lines; }
};

// A whole number from 0 to Max given as an option's value.
ht::Int64 WholeValue(const std::string& text, double Max) {
  const double v = ParseNumber(text);
  if (!(v >= 0 && v <= Max) || v != static_cast<double>(static_cast<ht::Int64>(v)))
    throw UsageError("not a whole number from 0 to " + std::to_string(static_cast<ht::Int64>(Max)) + ": " + text);
  return static_cast<ht::Int64>(v);
}

ProgramOptions ReadOptions(const Args& args) {
  ProgramOptions o;
  o.File = args[0];
  const auto value = [&](size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kUsage);
    return args[++i];
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--call") {
      o.Call = true;
      o.CallName = value(i);
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.CallArgs.push_back(args[++i]);
    } else if (a == "--eval") {
      o.Eval = true;
      o.EvalText = value(i);
    } else if (a == "--check") {
      o.Check = true;
    } else if (a == "--require-var") {
      o.RequireVar = true;
    } else if (a == "--unit") {
      const std::string& pair = value(i);
      const size_t eq = pair.find('=');
      if (eq == std::string::npos || eq == 0) throw UsageError("not NAME=FILE: " + pair);
      o.Units[ht::AnsiLowerCase(FromUtf8(pair.substr(0, eq)))] = pair.substr(eq + 1);
    } else if (a == "--max-depth") {
      o.MaxDepth = static_cast<ht::Integer>(WholeValue(value(i), 1e9));
    } else if (a == "--max-steps") {
      o.MaxSteps = WholeValue(value(i), 1e15);
    } else if (a == "--time-limit") {
      o.TimeLimit = static_cast<ht::Integer>(WholeValue(value(i), 1e9));
    } else if (a == "--allow-dir") {
      o.AllowDirs.push_back(value(i));
    } else if (a == "--allow-net") {
      o.AllowNet = true;
    } else if (a == "--arg") {
      o.ScriptArgs.push_back(value(i));
    } else if (a == "--break") {
      const std::string& breakAt = value(i);
      ProgramOptions::TBreak b;
      const size_t c1 = breakAt.find(':');
      b.Line = static_cast<ht::Integer>(WholeValue(breakAt.substr(0, c1), 1e9));
      if (c1 != std::string::npos) {
        const size_t c2 = breakAt.find(':', c1 + 1);
        b.PassCount = static_cast<ht::Integer>(WholeValue(breakAt.substr(c1 + 1, c2 - c1 - 1), 1e9));
        if (c2 != std::string::npos) b.Condition = breakAt.substr(c2 + 1);
      }
      o.Breaks.push_back(b);
    } else if (a == "--complete" || a == "--members" || a == "--hint") {
      o.Insight = a == "--complete" ? ProgramOptions::inComplete
                  : a == "--members" ? ProgramOptions::inMembers
                                     : ProgramOptions::inHint;
      o.InsightPos = static_cast<ht::Integer>(WholeValue(value(i), 1e9));
      if (a == "--complete" && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.InsightFilter = args[++i];
    } else if (a == "--first-line") {
      o.FirstLine = true;
    } else if (a == "--do") {
      o.Commands.push_back(value(i));
    } else if (a == "--lines") {
      o.Lines = true;
    } else if (a == "--max-memory") {
      o.MaxMemory = WholeValue(value(i), 1 << 20) << 20;
    } else {
      throw UsageError(std::string("usage: htcli ") + kUsage);
    }
  }
  return o;
}

const char* WarningKind(ht::THtWarningType t) {
  return t == ht::swtError ? "error" : t == ht::swtWarning ? "warning" : "hint";
}

int Program(const Args& args) {
  const ProgramOptions o = ReadOptions(args);
  const ht::String text = ht::Utf8ToUtf16(ReadInput(o.File));
  TCommandDebugger debugger(o.Commands);
  try {
    ht::THtScriptParser engine(text);
    engine.FInstanceDebugger = &debugger;
    engine.MaxRecursionDepth = o.MaxDepth;
    engine.MaxSteps = o.MaxSteps;
    engine.TimeLimit = o.TimeLimit;
    engine.MemoryLimit = o.MaxMemory;
    if (o.RequireVar) engine.fOptions.Include(ht::soRequireVarDeclaration);
    for (const std::string& d : o.AllowDirs) engine.AllowFolder(FromUtf8(d));
    engine.AllowNetwork = o.AllowNet;
    for (const std::string& a : o.ScriptArgs) engine.ScriptArguments.push_back(FromUtf8(a));
    engine.FProgramName = u"htcli";
    engine.fOnGetUnit = [&o](ht::THtScriptParser*, const ht::String& name, ht::String& unitText) {
      const auto it = o.Units.find(ht::AnsiLowerCase(name));
      if (it == o.Units.end()) return false;
      unitText = ht::Utf8ToUtf16(ReadInput(it->second));
      return true;
    };
    if (o.Insight != ProgramOptions::inNone) {
      engine.TolerantMode = true;
      engine.Parse();
      engine.Compile();
      if (o.Insight == ProgramOptions::inHint) {
        Print("hint: " + ht::Utf16ToUtf8(engine.GetFunctionHintAt(engine.MainUnit, o.InsightPos)));
        return 0;
      }
      std::vector<ht::String> lines;
      if (o.Insight == ProgramOptions::inComplete)
        engine.GetCompletionAt(engine.MainUnit, o.InsightPos, lines, FromUtf8(o.InsightFilter));
      else
        engine.GetVariableCompletionAt(engine.MainUnit, o.InsightPos, lines, u"");
      for (const ht::String& l : lines) Print(ht::Utf16ToUtf8(l));
      return 0;
    }
    if (o.Check) {
      engine.TolerantMode = true;
      engine.Parse();
      engine.Compile();
      if (const ht::THtScriptWarnings* w = engine.MainUnit->Warnings())
        for (ht::Integer i = 0; i < w->Count(); ++i) {
          const ht::THtScriptWarning& d = w->Items(i);
          Print("diag: " + std::to_string(d.SourceLine) + " " + std::to_string(d.SourcePos) + " " +
                std::to_string(d.EndPos) + " " + WarningKind(d.WarningType) + " " + ht::Utf16ToUtf8(d.Message));
        }
      return 0;
    }
    engine.Parse();
    engine.Compile();
    for (const ProgramOptions::TBreak& b : o.Breaks)
      if (!engine.AddBreakPoint(u"Program", b.Line, b.PassCount, FromUtf8(b.Condition)))
        return Failure(u"No breakpoint at line " + ht::IntToStr(b.Line) + u": no code there, or one already");
    if (o.FirstLine) engine.RuntoFirstLine();
    engine.Run();
    DrainAsyncCalls(engine, o.TimeLimit);
    if (o.Lines) {
      std::string line = "lines:";
      for (const ht::Byte b : engine.MainUnit->GetLinesAttributes()) line += " " + std::to_string(b);
      Print(line);
    }
    if (o.Call) {
      std::vector<ht::Variant> params;
      for (const std::string& a : o.CallArgs) params.push_back(ht::TScriptExpression::Evaluate(FromUtf8(a)));
      PrintResult(engine.RunFunction(FromUtf8(o.CallName), params));
    }
    if (o.Eval) PrintResult(engine.Evaluate(FromUtf8(o.EvalText)));
    if (!o.Call && !o.Eval)
      if (ht::TExVariable* result = engine.Vars->GetVariable(u"result")) PrintResult(result->Value());
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

// The program as JavaScript; a refusal is an "error:" line like any failure.
int JScript(const std::string& file) {
  const ht::String text = ht::Utf8ToUtf16(ReadInput(file));
  try {
    ht::THtScriptParser engine(text);
    engine.Parse();
    engine.Compile();
    const std::string js = ht::Utf16ToUtf8(engine.AsJScript());
    std::fwrite(js.data(), 1, js.size(), stdout);
  } catch (const ht::Exception& e) {
    return Failure(e.Message());
  }
  return 0;
}

int Script(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kUsage);
  ScriptLayerUse layer;
  if (args[0] == "--tokens" || args[0] == "--postfix" || args[0] == "--js" ||
      (args[0] == "--eval" && args.size() == 2)) {
    RequireArgs(args, 2, 2, kUsage);
    if (args[0] == "--tokens") return Tokens(args[1]);
    if (args[0] == "--js") return JScript(args[1]);
    if (args[0] == "--postfix") return Postfix(args[1]);
    return Eval(args[1]);
  }
  if (args[0].rfind("--", 0) == 0) throw UsageError(std::string("usage: htcli ") + kUsage);
  return Program(args);
}

}  // namespace

HTCLI_COMMAND("script", kUsage, Script);

}  // namespace htcli

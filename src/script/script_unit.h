// One source module of a script: its text, a byte of attributes per line (which lines hold code), and the
// diagnostics that tolerant parsing and the static checks collect.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/types.h"

namespace ht {

HT_ENUM(THtWarningType, swtError, swtWarning, swtHint)

struct THtScriptWarning {
  String Message;
  Integer SourceLine = 0;  // zero-based
  Integer SourcePos = 0;   // 1-based
  Integer EndPos = 0;
  THtWarningType WarningType = swtError;
};

class THtScriptWarnings {
 public:
  void Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos, THtWarningType AType);
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  const THtScriptWarning& Items(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }
  const THtScriptWarning& operator[](Integer Index) const { return Items(Index); }

 private:
  std::vector<THtScriptWarning> FItems;
};

// Line attribute bits.
constexpr Byte slaCode = 1;
constexpr Byte slaBreakpoint = 2;
constexpr Byte slaExit = 8;
constexpr Byte slaBreak = 16;
constexpr Byte slaContinue = 32;

// A breakpoint on a zero-based line of a module: it stops once it has been passed PassCount times and, with a
// Condition, only when the condition evaluates to True. LogMessage and ScriptID are the host's; the engine does not
// read them.
class THtBreakpoint {
 public:
  THtBreakpoint(const String& AUnitName, Integer ALine, Integer APassCount, const String& ACondition,
                const String& ALogMessage = String(), const String& AScriptID = String())
      : ScriptID(AScriptID), ScriptUnitName(AUnitName), Line(ALine), PassCount(APassCount), Condition(ACondition),
        LogMessage(ALogMessage) {}
  String ScriptID;
  String ScriptUnitName;
  Integer Line = 0;
  Integer PassCount = 0;
  // The passes so far; it only grows (on the thread of the routine passing; a host may read it meanwhile).
  std::atomic<Integer> Counter{0};
  String Condition;
  String LogMessage;
};

class THtScriptUnit {
 public:
  // Total, when given, is the engine's count of breakpoints in all its modules, kept with this module's.
  explicit THtScriptUnit(const String& AName = u"Program", std::atomic<Integer>* Total = nullptr);
  THtScriptUnit(const THtScriptUnit&) = delete;
  THtScriptUnit& operator=(const THtScriptUnit&) = delete;

  const String& ScriptUnitName() const { return FUnitName; }
  const String& ScriptUnitNameLower() const { return fUnitNameLower; }
  void SetScriptUnitName(const String& AName);

  const String& UnitText() const { return FUnitText; }
  void SetUnitText(String AText);

  // The zero-based line of the text (CR, LF and CR LF end a line); empty out of range.
  String GetLine(Integer Line) const;
  // Sets the attribute byte of a line (growing the table to the line + 100 entries).
  void SetLineAttribute(Integer Line, Byte Value);
  Byte LineAttribute(Integer Line) const;
  // True when the line's attribute is exactly "has code".
  bool HasCodeAt(Integer Line) const { return LineAttribute(Line) == slaCode; }
  const std::vector<Byte>& CodeLines() const { return fCodeLines; }

  // Breakpoints. Adding one refuses (nullptr) a line without code or with a breakpoint already.
  THtBreakpoint* AddBreakPoint(Integer ALine, Integer APassCount, const String& ACondition);
  void RemoveBreakpoint(Integer ALine);
  // Removes the line's breakpoint, or adds one with no pass count and no condition.
  void ToggleBreakpoint(Integer ALine);
  bool HasBreakpointAt(Integer ALine) const;
  THtBreakpoint* GetBreakpointAt(Integer ALine) const;
  // The line's breakpoint shared with the caller: a routine running on a worker thread keeps it whole while the
  // host removes it (breakpoints are set and cleared on the host's thread while routines run on others).
  std::shared_ptr<THtBreakpoint> HoldBreakpointAt(Integer ALine) const;
  // In the order of their lines; nullptr out of range.
  THtBreakpoint* GetBreakpoint(Integer Index) const;
  Integer BreakpointCount() const { return fBreakpointCount.load(std::memory_order_acquire); }
  // The attribute bytes with the breakpoint bit set on each breakpoint's line.
  std::vector<Byte> GetLinesAttributes() const;

  void AddWarning(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                  THtWarningType AType);
  // The diagnostics, or nullptr before the first.
  THtScriptWarnings* Warnings() const { return FWarnings.get(); }

  bool Processed = false;

 private:
  String FUnitName;
  String fUnitNameLower;
  String FUnitText;
  std::vector<Byte> fCodeLines;
  std::unique_ptr<THtScriptWarnings> FWarnings;
  // Guards fBreakpoints: the host changes them while the hook of a routine on another thread reads them.
  mutable std::mutex fBreakpointLock;
  std::map<Integer, std::shared_ptr<THtBreakpoint>> fBreakpoints;
  std::atomic<Integer> fBreakpointCount{0};
  std::atomic<Integer>* fEngineBreakpointCount = nullptr;
  // Start offsets of the lines of FUnitText, built on the first GetLine.
  mutable std::vector<Integer> fLineStarts;
};

}  // namespace ht

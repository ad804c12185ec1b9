/*
 * Holds one module's text, an attribute byte per line and the breakpoints set on those lines. Line
 * starts are worked out on the first request for a line and dropped when the text changes. A
 * breakpoint is accepted only where the attribute is exactly slaCode, so attributes have to be set
 * before breakpoints are added. The breakpoint map changes under a mutex, and the module's and the
 * engine's atomic counts are updated inside the same lock.
 */
#include "script/script_unit.h"

#include <iterator>

#include "platform/rtl/case_mapping.h"

namespace ht {

void THtScriptWarnings::Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                            THtWarningType AType) {
  FItems.push_back(THtScriptWarning{AMessage, ASourceLine, ASourcePos, AEndPos, AType});
}

THtScriptUnit::THtScriptUnit(const String& AName, std::atomic<Integer>* Total) : fEngineBreakpointCount(Total) {
  SetScriptUnitName(AName);
}

void THtScriptUnit::SetScriptUnitName(const String& AName) {
  FUnitName = AName;
  fUnitNameLower = AnsiLowerCase(AName);
}

void THtScriptUnit::SetUnitText(String AText) {
  FUnitText = std::move(AText);
  // The cached offsets belong to the old text; left in place, they would make GetLine cut the new
  // text at the wrong places.
  fLineStarts.clear();
}

String THtScriptUnit::GetLine(Integer Line) const {
  if (fLineStarts.empty()) {
    fLineStarts.push_back(0);
    const size_t n = FUnitText.size();
    for (size_t i = 0; i < n; ++i) {
      const Char c = FUnitText[i];
      // In "a\r\nb" the CR at offset 1 moves i to 2, so the next line starts at 3, while c still
      // holds the CR for the test below.
      if (c == u'\r' && i + 1 < n && FUnitText[i + 1] == u'\n') ++i;
      if (c == u'\r' || c == u'\n') fLineStarts.push_back(static_cast<Integer>(i + 1));
    }
  }
  if (Line < 0 || static_cast<size_t>(Line) >= fLineStarts.size()) return String();
  const size_t from = static_cast<size_t>(fLineStarts[static_cast<size_t>(Line)]);
  size_t to = from;
  while (to < FUnitText.size() && FUnitText[to] != u'\r' && FUnitText[to] != u'\n') ++to;
  return FUnitText.substr(from, to - from);
}

void THtScriptUnit::SetLineAttribute(Integer Line, Byte Value) {
  if (Line < 0) return;
  if (static_cast<size_t>(Line) >= fCodeLines.size()) fCodeLines.resize(static_cast<size_t>(Line) + 100, 0);
  fCodeLines[static_cast<size_t>(Line)] = Value;
}

Byte THtScriptUnit::LineAttribute(Integer Line) const {
  return Line >= 0 && static_cast<size_t>(Line) < fCodeLines.size() ? fCodeLines[static_cast<size_t>(Line)] : 0;
}

THtBreakpoint* THtScriptUnit::AddBreakPoint(Integer ALine, Integer APassCount, const String& ACondition) {
  if (!HasCodeAt(ALine)) return nullptr;
  auto b = std::make_shared<THtBreakpoint>(FUnitName, ALine, APassCount, ACondition);
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  // A line that already has a breakpoint keeps it, Counter included; the new object is dropped
  // before either count changes.
  if (!fBreakpoints.emplace(ALine, b).second) return nullptr;
  fBreakpointCount.store(static_cast<Integer>(fBreakpoints.size()), std::memory_order_release);
  if (fEngineBreakpointCount) fEngineBreakpointCount->fetch_add(1, std::memory_order_release);
  return b.get();
}

void THtScriptUnit::RemoveBreakpoint(Integer ALine) {
  std::shared_ptr<THtBreakpoint> gone;  // freed outside the lock, after the last holder lets go
  // Locals are destroyed in reverse order, so the mutex is released before gone drops its
  // reference; this lock must stay declared after gone.
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  const auto it = fBreakpoints.find(ALine);
  if (it == fBreakpoints.end()) return;
  gone = std::move(it->second);
  fBreakpoints.erase(it);
  fBreakpointCount.store(static_cast<Integer>(fBreakpoints.size()), std::memory_order_release);
  if (fEngineBreakpointCount) fEngineBreakpointCount->fetch_sub(1, std::memory_order_release);
}

// Each call takes the lock for itself; holding it here across them would deadlock, as std::mutex
// is not recursive.
void THtScriptUnit::ToggleBreakpoint(Integer ALine) {
  if (HasBreakpointAt(ALine))
    RemoveBreakpoint(ALine);
  else
    AddBreakPoint(ALine, 0, String());
}

bool THtScriptUnit::HasBreakpointAt(Integer ALine) const {
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  return fBreakpoints.contains(ALine);
}

THtBreakpoint* THtScriptUnit::GetBreakpointAt(Integer ALine) const { return HoldBreakpointAt(ALine).get(); }

std::shared_ptr<THtBreakpoint> THtScriptUnit::HoldBreakpointAt(Integer ALine) const {
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  const auto it = fBreakpoints.find(ALine);
  return it == fBreakpoints.end() ? nullptr : it->second;
}

THtBreakpoint* THtScriptUnit::GetBreakpoint(Integer Index) const {
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  if (Index < 0 || static_cast<size_t>(Index) >= fBreakpoints.size()) return nullptr;
  auto it = fBreakpoints.begin();
  std::advance(it, Index);
  return it->second.get();
}

std::vector<Byte> THtScriptUnit::GetLinesAttributes() const {
  std::vector<Byte> result = fCodeLines;
  std::lock_guard<std::mutex> lock(fBreakpointLock);
  // The bit goes only into the copy: stored in fCodeLines it would turn 1 into 3, and HasCodeAt
  // would then refuse the line.
  for (const auto& [line, b] : fBreakpoints)
    if (line >= 0 && static_cast<size_t>(line) < result.size()) result[static_cast<size_t>(line)] |= slaBreakpoint;
  return result;
}

void THtScriptUnit::AddWarning(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                               THtWarningType AType) {
  if (!FWarnings) FWarnings = std::make_unique<THtScriptWarnings>();
  FWarnings->Add(AMessage, ASourceLine, ASourcePos, AEndPos, AType);
}

}  // namespace ht

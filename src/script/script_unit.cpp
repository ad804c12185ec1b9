#include "script/script_unit.h"

#include <iterator>

#include "platform/rtl/case_mapping.h"

namespace ht {

void THtScriptWarnings::Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                            THtWarningType AType) {
  FItems.push_back(THtScriptWarning{AMessage, ASourceLine, ASourcePos, AEndPos, AType});
}

THtScriptUnit::THtScriptUnit(const String& AName) { SetScriptUnitName(AName); }

void THtScriptUnit::SetScriptUnitName(const String& AName) {
  FUnitName = AName;
  fUnitNameLower = AnsiLowerCase(AName);
}

void THtScriptUnit::SetUnitText(String AText) {
  FUnitText = std::move(AText);
  fLineStarts.clear();
}

String THtScriptUnit::GetLine(Integer Line) const {
  if (fLineStarts.empty()) {
    fLineStarts.push_back(0);
    const size_t n = FUnitText.size();
    for (size_t i = 0; i < n; ++i) {
      const Char c = FUnitText[i];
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
  if (HasBreakpointAt(ALine) || !HasCodeAt(ALine)) return nullptr;
  auto b = std::make_unique<THtBreakpoint>(FUnitName, ALine, APassCount, ACondition);
  THtBreakpoint* result = b.get();
  fBreakpoints.emplace(ALine, std::move(b));
  return result;
}

void THtScriptUnit::RemoveBreakpoint(Integer ALine) { fBreakpoints.erase(ALine); }

void THtScriptUnit::ToggleBreakpoint(Integer ALine) {
  if (HasBreakpointAt(ALine))
    RemoveBreakpoint(ALine);
  else
    AddBreakPoint(ALine, 0, String());
}

THtBreakpoint* THtScriptUnit::GetBreakpointAt(Integer ALine) const {
  const auto it = fBreakpoints.find(ALine);
  return it == fBreakpoints.end() ? nullptr : it->second.get();
}

THtBreakpoint* THtScriptUnit::GetBreakpoint(Integer Index) const {
  if (Index < 0 || Index >= BreakpointCount()) return nullptr;
  auto it = fBreakpoints.begin();
  std::advance(it, Index);
  return it->second.get();
}

std::vector<Byte> THtScriptUnit::GetLinesAttributes() const {
  std::vector<Byte> result = fCodeLines;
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

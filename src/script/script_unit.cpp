#include "script/script_unit.h"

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

void THtScriptUnit::AddWarning(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                               THtWarningType AType) {
  if (!FWarnings) FWarnings = std::make_unique<THtScriptWarnings>();
  FWarnings->Add(AMessage, ASourceLine, ASourcePos, AEndPos, AType);
}

}  // namespace ht

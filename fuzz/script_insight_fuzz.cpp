// Code insight over any text: parsed and compiled in tolerant mode, then every insight question asked at every
// position. Nothing crashes, nothing raises, and every answer stays within the text. So that an input stays fast,
// the text is cut to 256 characters and completion (which walks the whole library) is asked at every 8th position
// with a filter, and without one at three positions only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_function.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"
#include "script/script_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size > 2048) return 0;
  ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  if (text.size() > 256) text.resize(256);
  ht::THtScriptParser engine(text);
  engine.TolerantMode = true;
  try {
    engine.Parse();
  } catch (const ht::Exception&) {
    // What the parse built so far is still asked about.
  }
  try {
    engine.Compile();
  } catch (const ht::Exception&) {
    // A compile error in tolerant mode leaves the program as far as it got.
  }
  ht::THtScriptUnit* unit = engine.MainUnit;
  const auto n = static_cast<ht::Integer>(text.size());
  std::vector<ht::String> lines;
  for (ht::Integer pos = 0; pos <= n + 1; ++pos) {
    ht::TScriptExpression* ex = nullptr;
    ht::Integer index = -1;
    if (engine.GetExpressionAt(unit, pos, ex, index) && (!ex || index < 0 || index >= ex->ItemsCount())) std::abort();
    ht::TScriptFunc* f = nullptr;
    if (engine.GetFunctionAt(unit, pos, f) != (f != nullptr)) std::abort();
    (void)engine.GetFunctionHintAt(unit, pos);
    lines.clear();
    if (pos == 0 || pos == n / 2 || pos == n)
      engine.GetCompletionAt(unit, pos, lines, u"");
    else if (pos % 8 == 0)
      engine.GetCompletionAt(unit, pos, lines, u"zq");
    lines.clear();
    engine.GetVariableCompletionAt(unit, pos, lines, u"");
    const ht::TScriptToken t = engine.GetTokenAt(unit, pos);
    if (t.StartPos != 0 && (t.StartPos > pos || t.EndPos < pos || t.EndPos > n)) std::abort();
  }
  return 0;
}

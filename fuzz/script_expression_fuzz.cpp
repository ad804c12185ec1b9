// Expressions of any text, one after another as a statement list would read them: parsed strictly and in
// tolerant mode, then evaluated. Every parse ends, errors are script or value errors, and nothing stays on the run
// stack after an evaluation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"

namespace {

void Run(const ht::String& text, bool tolerant) {
  ht::THtScriptParser engine(text);
  engine.TolerantMode = tolerant;
  engine.SetVar(u"s", ht::Variant(u"abc"));
  engine.SetVar(u"n", ht::Variant(7));
  engine.SetVar(u"a", ht::Variant::CreateArray(3));
  std::vector<std::unique_ptr<ht::TScriptExpression>> parsed;
  ht::TScriptTokenizer& tk = *engine.Tokenizer;
  try {
    tk.NextNonSpace();
    while (!tk.Empty && parsed.size() < 64) {
      const auto before = tk.SavePos();
      auto e = std::make_unique<ht::TScriptExpression>();
      e->ParseTokens(&engine);
      parsed.push_back(std::move(e));
      // A token no expression takes (a ";", a stray bracket) is passed over.
      if (!tk.Empty && tk.SavePos() == before) tk.NextNonSpace();
      else if (!tk.Empty && tk.Token.TokenType != ht::ttSpace && tk.Token.TokenType == ht::ttDelimiter) tk.NextNonSpace();
    }
  } catch (const ht::Exception&) {
    if (tolerant) std::abort();
  }
  for (auto& e : parsed) {
    try {
      e->Calc();
    } catch (const ht::Exception&) {
    }
    if (e->RunStackCount != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::ScriptStartup(), true);
  (void)started;
  if (size > 4096) return 0;
  const ht::String text = ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  Run(text, false);
  Run(text, true);
  return 0;
}

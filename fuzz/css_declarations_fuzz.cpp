// Declaration lists over arbitrary text: reading, preparing and compiling them, converting every length (calc()
// included), writing the rule and reading the written text again, and editing the rule, must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "css/css_startup.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"

namespace {

ht::String InputText(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  if (data[0] & 1) {
    ht::String s;
    for (size_t i = 1; i + 1 < size; i += 2) s += static_cast<ht::Char>(data[i] | (data[i + 1] << 8));
    return s;
  }
  return ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
}

void Exercise(ht::TCSSSection& rule) {
  ht::Single reference = 300;
  for (ht::TCSSValue& v : rule.CompiledValues) {
    v.Measure.Parent = &reference;
    (void)v.Measure.ToPixels();
    (void)v.Measure.ToIntPixels();
    (void)v.Measure.AsString();
    (void)v.TokensHash();
    (void)v.AsString();
    ht::TCSSTokenSequence seq;
    seq.Init(&v.Tokens);
    ht::Cardinal c = 0;
    (void)seq.ReadColor(c);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CssStartup(), true);
  (void)started;
  ht::TCSSSection rule(true);
  ht::AddDeclarations(rule, InputText(data, size));
  Exercise(rule);
  // What the rule writes reads back into as many declarations.
  ht::TCSSSection again(true);
  ht::AddDeclarations(again, rule.AsInlineString());
  if (again.Values.Count() > rule.Values.Count()) std::abort();
  Exercise(again);
  rule.Minify();
  while (!rule.Values.empty()) {
    ht::PCSSValue first = &rule.Values[0];
    rule.DeleteValue(rule.Values.Count() - 1);
    (void)first->AsString();
  }
  Exercise(rule);
  return 0;
}

// Evaluating an expression allocates nothing after its first run in the common case (numbers and variables).
#include <gtest/gtest.h>

#include "platform/rtl/sanitizers.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_tokenizer.h"

#ifdef HT_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace ht {
namespace {

#ifdef HT_ADDRESS_SANITIZER
// The sanitizer's allocator tells every allocation; the hooks stay installed for the program.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void MallocHook(const volatile void*, size_t) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void FreeHook(const volatile void*) {}
bool InstallHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
  return installed;
}
#endif

TEST(ScriptCalcAllocations, ASecondRunAllocatesNothing) {
#ifndef HT_ADDRESS_SANITIZER
  GTEST_SKIP() << "counts allocations through the sanitizer's allocator hooks";
#else
  ASSERT_TRUE(InstallHooks());
  THtScriptParser engine(u"((a * 2 + b - 1) div 3 < c * 1.5) and not (a = b) or (c / 2 > 1)");
  engine.SetVar(u"a", Variant(7));
  engine.SetVar(u"b", Variant(3));
  engine.SetVar(u"c", Variant(2.5));
  engine.Tokenizer->NextNonSpace();
  TScriptExpression e;
  e.ParseTokens(&engine);
  EXPECT_TRUE(e.Calc().AsBoolean());
  gAllocations = 0;
  gCounting = true;
  bool r = false;
  for (int i = 0; i < 100; ++i) r = e.Calc().AsBoolean();
  gCounting = false;
  EXPECT_TRUE(r);
  EXPECT_EQ(gAllocations.load(), 0);
#endif
}

}  // namespace
}  // namespace ht

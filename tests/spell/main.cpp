/*
 * Runs the spell tests with enchant's test folder made before SpellStartup and removed only after
 * SpellShutdown.
 */
#include "layer_test_main.h"
#include "platform/spell/spell_startup.h"
#include "spell_test_config.h"

namespace {
void Start() {
  spelltest::UseSpellTestConfig(TAMBERLOOK_TEST_DATA "/spell");
  ht::spell::SpellStartup();
}
void Stop() {
  ht::spell::SpellShutdown();
  spelltest::RemoveSpellTestConfig();
}
}  // namespace

HT_LAYER_TEST_MAIN(Start, Stop)

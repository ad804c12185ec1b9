#include <cstdlib>

#include "edit_tools/edit_tools_startup.h"
#include "backends/backends_startup.h"
#include "elements/elements_startup.h"
#include "layer_test_main.h"
#include "spell_test_config.h"

namespace {
// The layer's start-up makes the program's spell checker over enchant: enchant sees the project's test dictionary.
void Start() {
  spelltest::UseSpellTestConfig(TAMBERLOOK_TEST_DATA "/spell");
  ht::EditToolsStartup();
  // The toolbars' tests drive an editor.
  ht::ElementsStartup();
  // The toolbars' editors draw and measure on the GDI+ canvas.
  setenv("TAMBERLOOK_CANVAS", "gp", 1);
  ht::BackendsStartup();
}
void Stop() {
  ht::BackendsShutdown();
  ht::ElementsShutdown();
  ht::EditToolsShutdown();
  spelltest::RemoveSpellTestConfig();
}
}  // namespace

HT_LAYER_TEST_MAIN(Start, Stop)

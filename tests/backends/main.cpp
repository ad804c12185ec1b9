#include <cstdlib>

#include "backends/backends_startup.h"
#include "layer_test_main.h"

namespace {
// Text is measured with the project's fonts, never the machine's.
void StartWithTestFonts() {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  // The GDI+ canvas is the default these tests expect; each back-end's tests name their own class.
  setenv("TAMBERLOOK_CANVAS", "gp", 1);
  ht::BackendsStartup();
}
}  // namespace

HT_LAYER_TEST_MAIN(StartWithTestFonts, ht::BackendsShutdown)

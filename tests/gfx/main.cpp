#include <cstdlib>

#include "layer_test_main.h"
#include "platform/gfx/gfx_startup.h"

namespace {
// Text is measured with the project's fonts, never the machine's.
void StartWithTestFonts() {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  ht::gfx::GfxStartup();
}
}  // namespace

HT_LAYER_TEST_MAIN(StartWithTestFonts, ht::gfx::GfxShutdown)

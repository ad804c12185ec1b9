#include <cstdlib>

#include "backends/backends_startup.h"
#include "elements/elements_startup.h"
#include "layer_test_main.h"

namespace {
// The element modules, and the back-end canvases for the editor drawn as on the screen; text is measured with the
// project's fonts, never the machine's.
void StartEditorLayers() {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  // The editor's tests draw and measure on the GDI+ canvas.
  setenv("TAMBERLOOK_CANVAS", "gp", 1);
  ht::ElementsStartup();
  ht::BackendsStartup();
}
void StopEditorLayers() {
  ht::BackendsShutdown();
  ht::ElementsShutdown();
}
}  // namespace

HT_LAYER_TEST_MAIN(StartEditorLayers, StopEditorLayers)

#include <cstdlib>

#include "app/chat_form.h"
#include "backends/backends_startup.h"
#include "edit_tools/edit_tools_startup.h"
#include "editor/html_editor.h"
#include "elements/elements_startup.h"
#include "layer_test_main.h"

namespace {
// The modules the program starts, in its order; text is measured with the project's fonts.
void StartAppLayers() {
  setenv("FONTCONFIG_FILE", TAMBERLOOK_FONTS_CONF, 1);
  // The chat's tests draw and measure on the GDI+ canvas.
  setenv("TAMBERLOOK_CANVAS", "gp", 1);
  ht::BackendsStartup();
  ht::ElementsStartup();
  ht::EditToolsStartup();
  ht::PublishEditorProperties();
  ht::ChatFormStartup();
}
void StopAppLayers() {
  ht::EditToolsShutdown();
  ht::ElementsShutdown();
  ht::BackendsShutdown();
}
}  // namespace

HT_LAYER_TEST_MAIN(StartAppLayers, StopAppLayers)

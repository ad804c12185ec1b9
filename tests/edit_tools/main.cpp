#include "edit_tools/edit_tools_startup.h"
#include "layer_test_main.h"

HT_LAYER_TEST_MAIN(ht::EditToolsStartup, ht::EditToolsShutdown)

/*
 * Gives the test program the UI platform's startup and shutdown functions.
 */
#include "layer_test_main.h"
#include "platform/ui/main_loop.h"

HT_LAYER_TEST_MAIN(ht::PlatformUiStartup, ht::PlatformUiShutdown)

/*
 * Builds the test program's entry point from the elements layer's startup and shutdown.
 */
#include "elements/elements_startup.h"
#include "layer_test_main.h"

HT_LAYER_TEST_MAIN(ht::ElementsStartup, ht::ElementsShutdown)

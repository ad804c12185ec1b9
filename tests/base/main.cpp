/*
 * Builds the test program's entry point around BaseStartup and BaseShutdown.
 */
#include "base/base_startup.h"
#include "layer_test_main.h"

HT_LAYER_TEST_MAIN(ht::BaseStartup, ht::BaseShutdown)

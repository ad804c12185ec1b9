/*
 * Hands the script layer's startup and shutdown functions to the test entry point.
 */
#include "script/script_startup.h"
#include "layer_test_main.h"

HT_LAYER_TEST_MAIN(ht::ScriptStartup, ht::ScriptShutdown)

/*
 * Passes the RTF layer's startup and shutdown, in that order, to the shared test-main macro.
 */
#include "layer_test_main.h"
#include "rtf/rtf_startup.h"

HT_LAYER_TEST_MAIN(ht::RtfStartup, ht::RtfShutdown)

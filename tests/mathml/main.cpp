/*
 * Hands the MathML layer's startup and shutdown functions to the shared test-main macro.
 */
#include "layer_test_main.h"
#include "mathml/mathml_startup.h"

HT_LAYER_TEST_MAIN(ht::MathmlStartup, ht::MathmlShutdown)

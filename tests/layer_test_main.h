// The main function of a layer's test program: the test thread is the main thread (it drains the main-thread
// queue), and the layer is started once for the whole program, as a program's entry does.
#pragma once

#include <gtest/gtest.h>

#include "platform/rtl/threads.h"

#define HT_LAYER_TEST_MAIN(STARTUP, SHUTDOWN)                 \
  namespace {                                                 \
  class LayerEnvironment : public ::testing::Environment {    \
   public:                                                    \
    void SetUp() override { STARTUP(); }                      \
    void TearDown() override { SHUTDOWN(); }                  \
  };                                                          \
  }                                                           \
  int main(int argc, char** argv) {                           \
    ::ht::SetMainThread();                                    \
    ::testing::InitGoogleTest(&argc, argv);                   \
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment); \
    return RUN_ALL_TESTS();                                   \
  }

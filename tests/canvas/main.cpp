#include <gtest/gtest.h>

#include "canvas/canvas_startup.h"

namespace {
// Starts the layer once for the whole test program, as a program's entry does.
class LayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ht::CanvasStartup(); }
  void TearDown() override { ht::CanvasShutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
  return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>

#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/threads.h"

namespace {
// Starts the layer once for the whole test program, as a program's entry does.
class LayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ht::RtlStartup(); }
  void TearDown() override { ht::RtlShutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
  ht::SetMainThread();  // the thread that drains the main-thread queue in tests
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
  return RUN_ALL_TESTS();
}

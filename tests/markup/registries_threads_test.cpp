// Process-wide registries stay intact for threads that still run when the program exits (built with
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "base/compression.h"
#include "markup/ui_texts.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/reflection.h"

namespace ht {
namespace {

struct TExitProbe {
  Integer X = 0;
};

TEST(RegistriesThreadsDeathTest, ThreadsStillRunningAtExitFindTheRegistriesIntact) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PublishRecord<TExitProbe>(u"TExitProbe").Field(u"X", &TExitProbe::X);
        LoadLanguageDocument(static_cast<Integer>(GetACP()), u"<texts><t name=\"a\" value=\"b\"/></texts>");
        std::atomic<bool> looping{false};
        std::thread([&looping] {
          for (;;) {
            FindMember(THtXMLNode::ClassRef(), u"nothing");
            TranslateString(u"A");
            THtZIP::Implementation();
            looping = true;
          }
        }).detach();
        while (!looping.load()) std::this_thread::yield();
        std::exit(0);  // static destructors run while the thread goes on
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ht

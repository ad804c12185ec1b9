// The chat window on the display: the sample conversation, the send road, downloads and the smiley picker.
#include <gtest/gtest.h>

#include <memory>

#include "app/chat_form.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"

namespace ht {
namespace {

class ChatFormGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();
    gfx::GfxStartup();
    TChatSettings settings;
    settings.SenderA = u"A<b>";
    F = std::make_unique<TChatForm>(settings, u"/nonexistent/img/", String());
    F->Show();
    F->FormActivate(F.get());
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return Painted(F->HtPanel1) && Painted(F->HtmlEditor1); }, 10000));
  }
  void TearDown() override {
    F.reset();
    (void)HtProcessMessages();
    gfx::GfxShutdown();
  }
  static bool Painted(THtPanel* P) { return P->Doc() && P->Doc()->PaintCount > 0; }
  Integer CountClass(const String& Class) {
    Integer n = 0;
    for (TElement* e = F->HtPanel1->Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"class") == Class) ++n;
    return n;
  }
  std::unique_ptr<TChatForm> F;
};

TEST_F(ChatFormGui, StartShowsTheSampleConversationOfSixBalloons) {
  EXPECT_EQ(CountClass(u"bubble"), 4);
  EXPECT_EQ(CountClass(u"bubble2"), 2);
  EXPECT_EQ(F->ClientWidth(), 976);
  EXPECT_EQ(F->ClientHeight(), 737);
  EXPECT_EQ(F->Caption(), u"Tamberlook Application");
}

}  // namespace
}  // namespace ht

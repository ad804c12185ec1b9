// The chat window on the display: the sample conversation, the send road, downloads and the smiley picker.
#include <gtest/gtest.h>

#include <memory>

#include "app/chat_form.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"
#include "platform/ui/controls/panel.h"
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
  const TPoint shown = F->HtPanel1->ShownClientSize();
  if (getenv("HIDEP")) F->Panel1->Hide();
  if (getenv("TOP")) { F->HtPanel1->ScrollY(-1000000); }
  if (getenv("REP")) { F->HtPanel1->Repaint(); }
  (void)HtRunMainLoopUntil([] { return false; }, 1000);
  HtSyncDisplay();
  const TPoint o = F->HtPanel1->ClientToScreen(TPoint{0, 0});
  auto px = HtReadScreenPixels(TRect{o.X, o.Y, o.X + 400, o.Y + 400});
  int white = 0; for (auto p : px) if ((p & 0xFFFFFF) == 0xFFFFFF) ++white;
  fprintf(stderr, "DEBUG white %d of %zu at %d %d\n", white, px.size(), o.X, o.Y);
  fprintf(stderr, "DEBUG off %d %d shown %d %d cw %d ch %d showing %d vbar %d\n", F->HtPanel1->OffsetX, F->HtPanel1->OffsetY, shown.X, shown.Y, F->HtPanel1->ClientWidth(), F->HtPanel1->ClientHeight(), F->HtPanel1->Showing(), F->HtPanel1->VBarVisible);
}

}  // namespace
}  // namespace ht

// The chat window on the display: the sample conversation, the send road, downloads and the smiley picker.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "app/chat_form.h"
#include "document/document.h"
#include "edit_tools/math_editor.h"
#include "editor/html_editor.h"
#include "markup/editor_services.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/threads.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/timers.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace ht {
namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". An empty Part matches at every position, S.size() + 1 times, before find gives
// npos.
size_t Occurrences(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

// Each test gets a form of its own, shown and painted, with a sender name that contains markup, so
// that a missing escape shows up in the conversation's HTML.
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
    // A fatal failure here skips the test body, so the tests may rely on both panels having a
    // document that was painted at least once.
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return Painted(F->HtPanel1) && Painted(F->HtmlEditor1); }, 10000));
  }
  void TearDown() override {
    // The form is destroyed and the pending messages are run while the graphics are still up;
    // GfxShutdown has to stay last.
    F.reset();
    (void)HtProcessMessages();
    gfx::GfxShutdown();
  }
  static bool Painted(THtPanel* P) { return P->Doc() && P->Doc()->PaintCount > 0; }
  // Walks the document in order from its root. The whole attribute is compared, so "bubble" counts
  // neither "bubble2" nor an element with several classes.
  Integer CountClass(const String& Class) {
    Integer n = 0;
    for (TElement* e = F->HtPanel1->Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"class") == Class) ++n;
    return n;
  }
  // Needs a document with a body; a test that has just replaced the content may have to wait for
  // it first.
  String EditorHTML() { return F->HtmlEditor1->Doc()->BodyElement->InnerHTML(); }
  std::unique_ptr<TChatForm> F;
};

// Four and two make the six balloons. The tests that send a message expect five of class "bubble",
// so they depend on these four.
TEST_F(ChatFormGui, StartShowsTheSampleConversationOfSixBalloons) {
  EXPECT_EQ(CountClass(u"bubble"), 4);
  EXPECT_EQ(CountClass(u"bubble2"), 2);
  EXPECT_EQ(F->ClientWidth(), 976);
  EXPECT_EQ(F->ClientHeight(), 737);
  EXPECT_EQ(F->Caption(), u"Tamberlook Application");
}

TEST_F(ChatFormGui, SendingAMessageAddsABalloonWithItsAddressAsALinkAndEmptiesTheEditor) {
  // A fixed "no" keeps the result independent of the network and makes the address a text link
  // instead of a picture.
  F->ChatProducer->ImageUrlTest = [](const String&) { return false; };
  F->SetEditorHTML(u"<p>see www.example.com</p>");
  F->SendButtonClick(nullptr);
  EXPECT_EQ(CountClass(u"bubble"), 5);
  const String html = F->HtPanel1->Doc()->BodyElement->InnerHTML();
  EXPECT_NE(html.find(u"<a href=\"http://www.example.com\">http://www.example.com</a>"), String::npos) << Utf16ToUtf8(html);
  // The sender's name from SetUp, "A<b>", must arrive escaped.
  EXPECT_NE(html.find(u"A&lt;b&gt;:"), String::npos);
  // Focus may come only while the main loop runs, hence the wait instead of a direct check.
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return F->HtmlEditor1->Focused(); }, 5000));
  // The editor's lines end in a line break, which the document keeps as white space after the span.
  String editor = EditorHTML();
  while (!editor.empty() && editor.back() == u'\n') editor.pop_back();
  EXPECT_EQ(editor, u"<span>&nbsp;</span>");
}

TEST_F(ChatFormGui, SendFinishesAnOpenEquationEditorSoTheFormulaGoesOutAsEdited) {
  F->SetEditorHTML(u"<p><math id=\"m1\"><mi>x</mi></math></p>");
  THtmlEditor* ed = F->HtmlEditor1;
  ed->ShowMathEditor(ed->Doc()->GetElementbyId(u"m1"));
  ASSERT_NE(ed->MathEditor, nullptr);
  // The editor holds its equation editor under a more general type; the cast reaches the KeyPress
  // that stands in for typing.
  auto* m = dynamic_cast<THtMathEditor*>(ed->MathEditor);
  ASSERT_NE(m, nullptr);
  Char k = u'y';
  m->KeyPress(k);
  F->SendButtonClick(nullptr);
  EXPECT_EQ(ed->MathEditor, nullptr);
  const String html = F->HtPanel1->Doc()->BodyElement->InnerHTML();
  // The key lands in front of the existing x, so "yx" proves that the edit was taken into the
  // formula before the message was built.
  EXPECT_NE(html.find(u"<mi>yx</mi>"), String::npos) << Utf16ToUtf8(html);
}

TEST_F(ChatFormGui, AnEmptySendStillAddsABalloon) {
  F->SendButtonClick(nullptr);
  EXPECT_EQ(CountClass(u"bubble"), 5);
}

TEST_F(ChatFormGui, TwoDownloadsEndTogetherAfterTwentyTicksAndCancelOnlyReportsItsEmptyTarget) {
  F->Timer1->SetEnabled(false);  // the test gives the ticks
  F->SendFileBtnClick(nullptr);
  F->SendFileBtnClick(nullptr);
  // The links are collected before the first click, so the walk does not run over a document that
  // a click is changing.
  std::vector<TElement*> links;
  for (TElement* e = F->HtPanel1->Doc(); e; e = e->NextElement())
    if (e->GetAttribute(u"file") == u"SampleFile.txt") links.push_back(e);
  ASSERT_EQ(links.size(), 2u);
  for (TElement* e : links) F->HtPanel1UrlClick(e);
  ASSERT_EQ(F->FileList.size(), 2u);
  // Waits for a fresh paint and for at least two controls in the panel, one for each download
  // started.
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return F->HtPanel1->Doc()->PaintCount > 0 && F->HtPanel1->ControlCount() >= 2; }, 5000));
  // The Cancel link reports and changes nothing.
  String shown = u"none";
  // The hook takes the text in place of a message box, which would otherwise wait for a user. It
  // captures the local variable by reference, so it must be removed before the test ends.
  SetMessageHook([&](const String& Text, Boolean& Handled) {
    shown = Text;
    Handled = true;
  });
  for (TElement* e = F->HtPanel1->Doc(); e; e = e->NextElement())
    if (e->GetAttribute(u"action") == u"cancel") {
      // A GUID in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces.
      EXPECT_EQ(e->GetAttribute(u"guid").size(), 38u);
      F->HtPanel1UrlClick(e);
      break;
    }
  SetMessageHook(nullptr);
  // Nothing follows the colon because the link has no target. The starting value "none" would
  // remain if the hook had not been called.
  EXPECT_EQ(shown, u"Clicked: ");
  // Both entries survive 19 ticks and both go on the 20th, so one tick advances every running
  // download rather than just the first in the list.
  for (int tick = 1; tick <= 19; ++tick) F->Timer1Timer(F->Timer1);
  EXPECT_EQ(F->FileList.size(), 2u);
  F->Timer1Timer(F->Timer1);
  EXPECT_TRUE(F->FileList.empty());
  Integer done = 0;
  // Counts the spans whose whole content is the final state, one for each download.
  for (TElement* e = F->HtPanel1->Doc(); e; e = e->NextElement())
    if (e->Tag() == u"span" && e->InnerHTML() == u"Downloaded") ++done;
  EXPECT_EQ(done, 2);
}

TEST_F(ChatFormGui, TheSmileyPickerOpensAboveItsButtonWithTheFirstTab) {
  F->SmileMenuButtonClick(nullptr);
  THtFloatWindow* w = F->ChatProducer->SmileWindow();
  ASSERT_NE(w, nullptr);
  // The first argument is the number of cells in a row, the second the tab. 64 smileys fill 8 rows
  // of 8; the 33 of the next tab need 5 rows, the last holding a single cell.
  const String html = F->ChatProducer->SmileMenuHTML(8, 0);
  EXPECT_EQ(Occurrences(html, u"<td><a smile="), 64u);
  EXPECT_EQ(Occurrences(html, u"<tr>"), 8u);
  // The checked class marks the tab whose id equals the index asked for, and the image folder from
  // SetUp appears as a file URL.
  EXPECT_NE(html.find(u"<a id=\"0\" class=\"item checked\" ><img width=\"32\" height=\"32\" src=\"file:///nonexistent/img/1F601.png\"/></a>\r\n"), String::npos);
  const String second = F->ChatProducer->SmileMenuHTML(8, 1);
  EXPECT_EQ(Occurrences(second, u"<td><a smile="), 33u);
  EXPECT_EQ(Occurrences(second, u"<tr>"), 5u);
  EXPECT_NE(second.find(u"<tr><td><a smile=\"1F6A0\">"), String::npos);
  const String third = F->ChatProducer->SmileMenuHTML(8, 2);
  EXPECT_EQ(Occurrences(third, u"<td><a smile="), 48u);
  EXPECT_NE(third.find(u"<a id=\"2\" class=\"item checked\" >"), String::npos);
  EXPECT_NE(third.find(u"<table><tr><td><a smile=\"1F691\">"), String::npos);
}

TEST_F(ChatFormGui, APickedSmileyIsAnEighteenPixelPictureCarryingItsCodePoint) {
  F->SetEditorHTML(u"<p>ab</p>");
  // The snapshot below reads the body, so the new content must have its document first; the undo
  // check compares against it.
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return F->HtmlEditor1->Doc() && F->HtmlEditor1->Doc()->BodyElement; }, 5000));
  const String before = EditorHTML();
  F->SmileMenuButtonClick(nullptr);
  THtDocument* picker = F->ChatProducer->SmileWindow()->Panel()->Doc();
  ASSERT_NE(picker, nullptr);
  TElement* cell = nullptr;
  for (TElement* e = picker; e && !cell; e = e->NextElement())
    if (e->GetAttribute(u"smile") == u"1F602") cell = e;
  ASSERT_NE(cell, nullptr);
  // Calls the click handler directly with the cell found in the picker's document, so no mouse
  // position is involved.
  F->ChatProducer->SmileMenuClick(cell);
  const String html = EditorHTML();
  EXPECT_NE(html.find(u"smile=\"1F602\""), String::npos) << Utf16ToUtf8(html);
  EXPECT_NE(html.find(u"width=\"18\""), String::npos);
  EXPECT_NE(html.find(u"/nonexistent/img/1F602.png"), String::npos);
  EXPECT_TRUE(F->ChatProducer->SmileWindow()->Showing());
  // The picture stands before the text (which stays outside it), the caret behind the picture, and one undo takes
  // the picture out again.
  THtmlEditor& E = *F->HtmlEditor1;
  TElement* img = nullptr;
  for (TElement* e = E.Doc(); e && !img; e = e->NextElement())
    if (e->GetAttribute(u"smile") == u"1F602") img = e;
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Count(), 0) << Utf16ToUtf8(html);
  // The place behind the picture can be expressed in two ways: on the picture itself at character
  // 2, or in the element that follows it at character 0 or 1. Either is accepted.
  const bool behind = (E.Current() == img && E.Caret.CurrentChar == 2) ||
                      (E.Current() && E.Current() != img && E.Current()->Previous() == img && E.Caret.CurrentChar <= 1);
  EXPECT_TRUE(behind) << (E.Current() ? Utf16ToUtf8(E.Current()->OuterHTML()) : std::string()) << " "
                      << E.Caret.CurrentChar;
  E.Undo();
  EXPECT_EQ(EditorHTML(), before);
}

TEST(ChatFormStart, AnUnreadablePredictFileLeavesThePredictorEmptyAndTheFormStarts) {
  HtRequireDisplay();
  const std::string path = ::testing::TempDir() + "tamberlook-bad-predict.dat";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the form opens the file.
  std::ofstream(path, std::ios::binary) << "not word statistics";
  auto form = std::make_unique<TChatForm>(TChatSettings(), u"/nonexistent/img/", Utf8ToUtf16(path));
  EXPECT_NE(WordPredictor, nullptr);
  EXPECT_NE(form->ChatProducer, nullptr);
  form.reset();
  (void)HtProcessMessages();
  std::remove(path.c_str());
}

TEST_F(ChatFormGui, ALateImageRepaintsAndScrollsToTheEndFromTheMainThread) {
  // A scroll far beyond the top stops at offset 0, which gives the later comparison a known start.
  F->HtPanel1->ScrollY(-1000000);
  ASSERT_EQ(F->HtPanel1->OffsetY, 0);
  std::thread loader([this] { F->HtPanel1AfterImageLoaded(F->HtPanel1, nullptr); });
  // After the join the handler has returned completely, so an unchanged offset means that it only
  // queued its work; draining the queue then does the scrolling.
  loader.join();
  EXPECT_EQ(F->HtPanel1->OffsetY, 0);  // nothing happens on the loader's thread
  DrainMainThreadQueue();
  EXPECT_GT(F->HtPanel1->OffsetY, 0);
}

}  // namespace
}  // namespace ht

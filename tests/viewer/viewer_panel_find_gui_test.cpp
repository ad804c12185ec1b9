// The viewer panel's find and replace dialogs on a real display: the buttons of the modeless windows search the
// document with the options of their toggles, replace the selected hit or every hit, and a dialog that outlives
// its panel reaches nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "layout/text_element.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/find_dialog.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class ViewerPanelFind : public TPanelFormTest {
 protected:
  ViewerPanelFind() : TPanelFormTest(640, 480, true) {}
  THtPanel* Panel(const String& Html) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 300, 200);
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  // The selection as "start-end" in its text, "-" when empty.
  static std::string Selected(THtPanel* P) {
    TDocSelection& s = *P->Doc()->Selection;
    if (s.Empty()) return "-";
    return std::to_string(s.RealStartPos()) + "-" + std::to_string(s.RealEndPos());
  }
  static std::string Text(THtPanel* P) {
    std::string out;
    for (TElement* e = P->Doc()->NextElement(); e; e = e->NextElement())
      if (const TTextElement* t = AsTextElement(e)) out += Utf16ToUtf8(t->Text);
    // The line break that ends the HTML lines is a text of its own.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(ViewerPanelFind, FindNextFollowsTheDialogsOptions) {
  THtPanel* p = Panel(u"<p>cat concatenate Cat</p>");
  TFindDialog dialog;
  p->FindDialog(&dialog);
  EXPECT_TRUE(dialog.Showing());
  dialog.SetFindText(u"cat");
  dialog.SetOptions(TFindOptions{frDown, frWholeWord});
  const char* wholeWords[] = {"1-4", "17-20", "-"};
  for (const char* want : wholeWords) {
    dialog.Click(fdbFindNext);
    EXPECT_EQ(Selected(p), want);
  }
  EXPECT_TRUE(dialog.Options().Contains(frFindNext));
  dialog.SetOptions(TFindOptions{frDown, frMatchCase});
  const char* matchingCase[] = {"1-4", "8-11", "-"};
  for (const char* want : matchingCase) {
    dialog.Click(fdbFindNext);
    EXPECT_EQ(Selected(p), want);
  }
  // Up, from the end.
  dialog.SetOptions(TFindOptions{});
  dialog.Click(fdbFindNext);
  EXPECT_EQ(Selected(p), "17-20");
  // An empty text changes nothing.
  dialog.SetFindText(u"");
  dialog.Click(fdbFindNext);
  EXPECT_EQ(Selected(p), "17-20");
  dialog.Click(fdbCancel);
  EXPECT_FALSE(dialog.Showing());
}

TEST_F(ViewerPanelFind, AHitBelowTheViewIsScrolledIn) {
  THtPanel* p = Panel(u"<body style='margin:0'><div style='height:1000px'>top</div><p>needle</p></body>");
  ASSERT_EQ(p->OffsetY, 0);
  TFindDialog dialog;
  p->FindDialog(&dialog);
  dialog.SetFindText(u"needle");
  dialog.Click(fdbFindNext);
  for (int i = 0; i < 50 && p->InSmoothScroll(); ++i) {
    p->AnimationStep(20);
    DrainMainThreadQueue();
    HtProcessMessages();
  }
  EXPECT_GT(p->OffsetY, 1000 - 200);
  EXPECT_LE(p->OffsetY, 1000);
}

TEST_F(ViewerPanelFind, ReplaceAndReplaceAll) {
  THtPanel* p = Panel(u"<p>cat concatenate cat</p>");
  TReplaceDialog dialog;
  p->ReplaceDialog(&dialog);
  dialog.SetFindText(u"cat");
  dialog.SetReplaceText(u"dog");
  dialog.SetOptions(TFindOptions{frDown, frWholeWord});
  // Replace with no hit selected only finds the first one.
  dialog.Click(fdbReplace);
  EXPECT_EQ(Text(p), "cat concatenate cat");
  EXPECT_EQ(Selected(p), "1-4");
  EXPECT_TRUE(dialog.Options().Contains(frReplace));
  dialog.Click(fdbReplace);
  EXPECT_EQ(Text(p), "dog concatenate cat");
  EXPECT_EQ(Selected(p), "17-20");
  // Find Next works in the replace dialog too.
  dialog.Click(fdbFindNext);
  EXPECT_EQ(Selected(p), "-");
  // Replace all keeps to whole words when asked.
  dialog.Click(fdbReplaceAll);
  EXPECT_EQ(Text(p), "dog concatenate dog");
  dialog.SetReplaceText(u"cat");
  dialog.SetFindText(u"dog");
  dialog.SetOptions(TFindOptions{frDown});
  dialog.Click(fdbReplaceAll);
  EXPECT_EQ(Text(p), "cat concatenate cat");
  dialog.SetFindText(u"cat");
  dialog.SetReplaceText(u"cats");
  dialog.Click(fdbReplaceAll);
  EXPECT_EQ(Text(p), "cats concatsenate cats");
}

TEST_F(ViewerPanelFind, ThePanelsOwnDialogsAreMadeOnceForItsOwner) {
  THtPanel* p = Panel(u"<p>cat</p>");
  const Integer before = FForm->ComponentCount();
  p->FindDialog();
  p->FindDialog();
  p->ReplaceDialog();
  EXPECT_EQ(FForm->ComponentCount(), before + 2);
  auto* find = dynamic_cast<TFindDialog*>(FForm->Components(before));
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->Showing());
  find->SetFindText(u"cat");
  find->Click(fdbFindNext);
  EXPECT_EQ(Selected(p), "1-4");
  // The owner frees the dialog: the panel makes a new one next time.
  delete find;
  p->FindDialog();
  EXPECT_EQ(FForm->ComponentCount(), before + 2);
}

TEST_F(ViewerPanelFind, ADialogThatOutlivesItsPanelReachesNothing) {
  THtPanel* p = Panel(u"<p>cat</p>");
  TReplaceDialog dialog;
  p->ReplaceDialog(&dialog);
  dialog.SetFindText(u"cat");
  dialog.SetReplaceText(u"dog");
  delete p;
  dialog.Click(fdbFindNext);
  dialog.Click(fdbReplaceAll);
  EXPECT_TRUE(dialog.Showing());
}

}  // namespace
}  // namespace ht

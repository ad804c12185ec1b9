// The find and replace windows on a real display: the buttons raise their events with what the window holds,
// Cancel hides the window and a later Execute shows it as it was.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialogs/find_dialog.h"
#include "platform/ui/main_loop.h"

namespace ht {
namespace {

TEST(FindDialogWindow, ButtonsRaiseTheirEventsWithTheWindowsSettings) {
  HtRequireDisplay();
  TReplaceDialog dialog;
  std::vector<TFindOptions> finds, replaces;
  dialog.OnFind = [&](TObject*) { finds.push_back(dialog.Options()); };
  dialog.OnReplace = [&](TObject*) { replaces.push_back(dialog.Options()); };
  int closes = 0;
  dialog.OnClose = [&](TObject*) { ++closes; };
  dialog.SetOptions(TFindOptions{frWholeWord});
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(dialog.Showing());
  dialog.SetFindText(u"cat");
  dialog.SetReplaceText(u"dog");
  dialog.Click(fdbFindNext);
  dialog.Click(fdbReplace);
  dialog.Click(fdbReplaceAll);
  ASSERT_EQ(finds.size(), 1u);
  ASSERT_EQ(replaces.size(), 2u);
  // Up (no frDown), whole word, and the button's own flag only.
  EXPECT_EQ(finds[0], (TFindOptions{frWholeWord, frFindNext}));
  EXPECT_EQ(replaces[0], (TFindOptions{frWholeWord, frReplace}));
  EXPECT_EQ(replaces[1], (TFindOptions{frWholeWord, frReplaceAll}));
  EXPECT_EQ(dialog.FindText(), u"cat");
  EXPECT_EQ(dialog.ReplaceText(), u"dog");
  dialog.Click(fdbCancel);
  EXPECT_FALSE(dialog.Showing());
  EXPECT_EQ(closes, 1);
  dialog.Execute();
  EXPECT_TRUE(dialog.Showing());
  EXPECT_EQ(dialog.FindText(), u"cat");
  dialog.CloseDialog();
  HtProcessMessages();
}

TEST(FindDialogWindow, AFindDialogHasNoReplaceButtons) {
  HtRequireDisplay();
  TFindDialog dialog;
  int events = 0;
  dialog.OnFind = [&](TObject*) { ++events; };
  dialog.Execute();
  dialog.Click(fdbReplace);
  dialog.Click(fdbReplaceAll);
  EXPECT_EQ(events, 0);
  // An empty text is the caller's to judge: the event is raised.
  dialog.Click(fdbFindNext);
  EXPECT_EQ(events, 1);
  dialog.CloseDialog();
}

}  // namespace
}  // namespace ht

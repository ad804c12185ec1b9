// The popup menu's items and the find dialog's settings without a display: the item list, OnPopup raised by every
// popup (an empty menu shows nothing and needs no display), and the dialog's texts and options kept until the
// window is made.
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/ui/dialogs/find_dialog.h"
#include "platform/ui/dialogs/popup_menu.h"

namespace ht {
namespace {

TEST(PopupMenu, ItemsAreAddedDeletedAndCheckedByIndex) {
  TPopupMenu menu;
  for (const char16_t* caption : {u"one", u"-", u"two"}) {
    auto item = std::make_unique<TMenuItem>();
    item->Caption = caption;
    menu.Add(std::move(item));
  }
  EXPECT_EQ(menu.Add(nullptr), nullptr);
  ASSERT_EQ(menu.Count(), 3);
  EXPECT_TRUE(menu.Items(1)->IsLine());
  EXPECT_FALSE(menu.Items(0)->IsLine());
  menu.Delete(1);
  EXPECT_EQ(menu.Items(1)->Caption, u"two");
  EXPECT_THROW(menu.Items(2), EListError);
  EXPECT_THROW(menu.Delete(-1), EListError);
  menu.Clear();
  EXPECT_EQ(menu.Count(), 0);
}

TEST(PopupMenu, AnItemHoldsSubItemsItAddsCountsAndFrees) {
  TMenuItem item;
  EXPECT_EQ(item.Add(nullptr), nullptr);
  TMenuItem* sub = item.Add(std::make_unique<TMenuItem>());
  sub->Caption = u"inner";
  sub->Add(std::make_unique<TMenuItem>())->Caption = u"deeper";
  ASSERT_EQ(item.Count(), 1);
  EXPECT_EQ(item.Items(0), sub);
  EXPECT_EQ(item.Items(0)->Items(0)->Caption, u"deeper");
  EXPECT_THROW(item.Items(1), EListError);
  EXPECT_THROW(item.Items(-1), EListError);
  item.Clear();
  EXPECT_EQ(item.Count(), 0);
}

TEST(PopupMenu, EveryPopupRaisesOnPopupAtItsPoint) {
  TPopupMenu menu;
  int popups = 0;
  menu.OnPopup = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &menu);
    ++popups;
  };
  // Nothing to show: no native menu is made.
  menu.Popup(12, 34);
  menu.Popup(56, 78);
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(menu.PopupPoint.X, 56);
  EXPECT_EQ(menu.PopupPoint.Y, 78);
  EXPECT_FALSE(menu.MenuShowing());
  EXPECT_TRUE(menu.ShownRows().empty());
}

TEST(FindDialog, SettingsAreKeptBeforeTheWindowIsMade) {
  TReplaceDialog dialog;
  EXPECT_EQ(dialog.Title(), u"Replace");
  EXPECT_TRUE(dialog.Options().Contains(frDown));
  dialog.SetFindText(u"cat");
  dialog.SetReplaceText(u"dog");
  dialog.SetOptions(TFindOptions{frMatchCase, frWholeWord});
  EXPECT_EQ(dialog.FindText(), u"cat");
  EXPECT_EQ(dialog.ReplaceText(), u"dog");
  EXPECT_EQ(dialog.Options(), (TFindOptions{frMatchCase, frWholeWord}));
  EXPECT_FALSE(dialog.Showing());
  TFindDialog find;
  EXPECT_EQ(find.Title(), u"Find");
}

}  // namespace
}  // namespace ht

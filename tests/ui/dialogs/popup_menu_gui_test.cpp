// The popup menu shown: an item with sub-items is a row with a submenu of them, nested as deep as the items are, and
// the row itself runs nothing when chosen.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/dialogs/popup_menu.h"
#include "platform/ui/main_loop.h"

namespace ht {
namespace {

TEST(PopupMenuWindow, SubItemsAreShownAsSubmenus) {
  HtRequireDisplay();
  TPopupMenu menu;
  int clicks = 0;
  TMenuItem* parent = menu.Add(std::make_unique<TMenuItem>());
  parent->Caption = u"client";
  parent->OnClick = [&](TObject*) { ++clicks; };
  parent->Add(std::make_unique<TMenuItem>())->Caption = u"name";
  TMenuItem* address = parent->Add(std::make_unique<TMenuItem>());
  address->Caption = u"address";
  address->Add(std::make_unique<TMenuItem>())->Caption = u"city";
  menu.Add(std::make_unique<TMenuItem>())->Caption = u"date";
  menu.Popup(10, 10);
  const auto rows = menu.ShownRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Text, u"client");
  ASSERT_EQ(rows[0].SubRows.size(), 2u);
  EXPECT_EQ(rows[0].SubRows[0].Text, u"name");
  ASSERT_EQ(rows[0].SubRows[1].SubRows.size(), 1u);
  EXPECT_EQ(rows[0].SubRows[1].SubRows[0].Text, u"city");
  EXPECT_TRUE(rows[1].SubRows.empty());
  menu.ChooseShownRow(0);
  (void)HtProcessMessages();
  EXPECT_EQ(clicks, 0);
  menu.CloseMenu();
}

}  // namespace
}  // namespace ht

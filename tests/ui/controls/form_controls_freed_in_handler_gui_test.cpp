// Form controls whose owner frees them from inside one of their own notifications, as a form element does when
// the change script it runs replaces the document: the control must not read itself after the handler returns.
#include "platform/ui/controls/form_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/main_loop.h"

namespace ht {
namespace {

class FormControlsFreedInHandlerGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();  // a GUI test without a display fails
    FForm = std::make_unique<TCustomForm>();
    FForm->SetBounds(40, 40, 400, 300);
    FForm->SetBorderStyle(bsNone);
    FForm->Show();
    ASSERT_TRUE(HtRunMainLoopUntil([&] { return FForm->Showing(); }, 10000));
  }
  void TearDown() override { FForm.reset(); }
  std::unique_ptr<TCustomForm> FForm;
};

// Each of the user's notifications in turn frees the combo box; the choice is made once for a new item and once
// for the item already chosen (which reports the choice again without a change of the widget).
TEST_F(FormControlsFreedInHandlerGui, AComboBoxFreedByOneOfItsChoiceNotificationsReadsNothingOfItselfAfterwards) {
  enum TWhich { wClick, wChange, wSelect };
  for (TWhich which : {wClick, wChange, wSelect}) {
    for (Integer pick : {1, 0}) {
      SCOPED_TRACE(std::to_string(which) + " pick " + std::to_string(pick));
      auto* combo = new TComboBox(nullptr);
      combo->SetParent(FForm.get());
      combo->SetBounds(10, 10, 200, 30);
      combo->Items().Add(u"zero");
      combo->Items().Add(u"one");
      combo->SetItemIndex(0);
      int calls = 0;
      const auto free = [&](TObject*) {
        TComboBox* gone = combo;
        combo = nullptr;
        ++calls;
        delete gone;  // the last thing the handler does: its closure may live in the combo box
      };
      const auto count = [&](TObject*) { ++calls; };
      combo->OnClick = which == wClick ? TNotifyEvent(free) : TNotifyEvent(count);
      combo->OnChange = which == wChange ? TNotifyEvent(free) : TNotifyEvent(count);
      combo->OnSelect = which == wSelect ? TNotifyEvent(free) : TNotifyEvent(count);
      combo->PickItem(pick);
      (void)HtProcessMessages();
      EXPECT_EQ(combo, nullptr);
      // The notifications after the one that freed the control do not run.
      EXPECT_EQ(calls, static_cast<int>(which) + 1);
      delete combo;
    }
  }
}

// The list box's protected button handling, as the display's press reaches it.
class TPressedList : public TListBox {
 public:
  using TListBox::TListBox;
  using TListBox::MouseDown;
};

// A double click whose choice frees the list box (OnClick) reports no double click on the freed list.
TEST_F(FormControlsFreedInHandlerGui, AListBoxFreedByItsClickReportsNoDoubleClickAfterwards) {
  auto* list = new TPressedList(nullptr);
  list->SetParent(FForm.get());
  list->SetBounds(10, 60, 200, 100);
  list->SetItemHeight(20);
  list->Items().Add(u"zero");
  list->Items().Add(u"one");
  int clicks = 0, doubles = 0;
  list->OnClick = [&](TObject*) {
    TPressedList* gone = list;
    list = nullptr;
    ++clicks;
    delete gone;  // the last thing the handler does: its closure may live in the list box
  };
  list->OnDblClick = [&](TObject*) { ++doubles; };
  ASSERT_EQ(list->ItemAtPos(TPoint{5, 25}), 1);
  list->MouseDown(mbLeft, TShiftState{ssLeft, ssDouble}, 5, 25);
  (void)HtProcessMessages();
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 0);
  delete list;
}

}  // namespace
}  // namespace ht

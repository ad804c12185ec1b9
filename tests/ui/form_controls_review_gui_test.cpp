// Form controls whose owner frees them from inside one of their own notifications, as a form element does when
// the change script it runs replaces the document: the control must not read itself after the handler returns.
#include "platform/ui/form_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/main_loop.h"

namespace ht {
namespace {

class FormControlsReviewGui : public ::testing::Test {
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
TEST_F(FormControlsReviewGui, AComboBoxFreedByOneOfItsChoiceNotificationsReadsNothingOfItselfAfterwards) {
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

}  // namespace
}  // namespace ht

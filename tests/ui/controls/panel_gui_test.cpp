// The container controls the chat window is made of: a panel's anchored children, a form's aligned ones, push
// buttons, tool bars and the message box's driver hook.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/panel.h"
#include "platform/ui/controls/push_button.h"
#include "platform/ui/controls/tool_bar.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/image_list.h"
#include "platform/ui/main_loop.h"

namespace ht {
namespace {

// Compares edges, not sizes: the third and fourth numbers are the right and bottom edges. All four
// are read without a length check, so a caller must pass exactly four.
void ExpectBounds(const TWinControl* C, std::initializer_list<Integer> LTRB) {
  const TRect r = C->BoundsRect();
  const Integer* v = LTRB.begin();
  EXPECT_EQ(r.Left, v[0]);
  EXPECT_EQ(r.Top, v[1]);
  EXPECT_EQ(r.Right, v[2]);
  EXPECT_EQ(r.Bottom, v[3]);
}

TEST(PanelLayout, AnchoredChildrenKeepTheirDistancesAndStretchBetweenAnchoredSides) {
  HtRequireDisplay();
  auto panel = std::make_unique<TPanel>();
  panel->SetBounds(0, 0, 200, 100);
  auto* fixed = new TWinControl(panel.get());
  auto* stretched = new TWinControl(panel.get());
  auto* right = new TWinControl(panel.get());
  auto* corner = new TWinControl(panel.get());
  fixed->SetBounds(5, 5, 20, 10);
  stretched->SetBounds(10, 20, 150, 10);
  right->SetBounds(170, 20, 25, 10);
  corner->SetBounds(170, 80, 25, 15);
  for (TWinControl* c : {fixed, stretched, right, corner}) c->SetParent(panel.get());
  // Each child's distances are taken against this 200 by 100 size, so the bounds set above must
  // already fit it: stretched ends at 160 and so keeps 40 free on its right.
  panel->Layout().SetReferenceSize(200, 100);
  panel->Layout().AddAnchored(fixed, {akLeft, akTop});
  panel->Layout().AddAnchored(stretched, {akLeft, akTop, akRight});
  panel->Layout().AddAnchored(right, {akTop, akRight});
  panel->Layout().AddAnchored(corner, {akRight, akBottom});
  // Resizing the panel is enough to move the children. It grows by 100 and 50, so corner goes from
  // 170, 80 to 270, 130 at its old size, while stretched keeps its left edge and widens to 260.
  panel->SetBounds(0, 0, 300, 150);
  ExpectBounds(fixed, {5, 5, 25, 15});
  ExpectBounds(stretched, {10, 20, 260, 30});
  ExpectBounds(right, {270, 20, 295, 30});
  ExpectBounds(corner, {270, 130, 295, 145});
}

TEST(PanelLayout, ABottomPanelTakesItsBandAndTheClientControlTheRestInsideThePadding) {
  HtRequireDisplay();
  auto owner = std::make_unique<TPanel>();
  auto* bottom = new TPanel(owner.get());
  auto* client = new TWinControl(owner.get());
  // Only the height of 30 survives the layout; the width of 10 gives way to the full band.
  bottom->SetBounds(0, 0, 10, 30);
  TControlLayout layout;
  layout.AddAligned(bottom, alBottom);
  layout.AddAligned(client, alClient);
  // The padding leaves 5 to 395 across and 5 to 295 down. The bottom panel takes 265 to 295, and
  // the client control ends where it starts.
  layout.Relayout(400, 300, TPadding{5, 5, 5, 5});
  ExpectBounds(bottom, {5, 265, 395, 295});
  ExpectBounds(client, {5, 5, 395, 265});
}

TEST(PushButton, ClickRaisesOnClickAndToolButtonsLineUpSquare) {
  HtRequireDisplay();
  auto bar = std::make_unique<TToolBar>();
  TImageList images(nullptr, 16, 16);
  images.Add(TPicture::Filled(16, 16, 0xFFFF0000u));
  bar->SetImages(&images);
  bar->SetButtonHeight(25);
  auto* a = new TToolButton(bar.get());
  auto* b = new TToolButton(bar.get());
  a->SetImageIndex(0);
  a->SetToolBar(bar.get());
  // Buttons line up in the order they join the bar. Each is as wide as the button height of 25,
  // with or without an image, so b starts at 25.
  b->SetToolBar(bar.get());
  ExpectBounds(a, {0, 0, 25, 25});
  ExpectBounds(b, {25, 0, 50, 25});
  int clicks = 0;
  a->OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, a);
    ++clicks;
  };
  a->Click();
  EXPECT_EQ(clicks, 1);
  auto button = std::make_unique<TPushButton>();
  button->SetCaption(u"Send");
  EXPECT_EQ(button->Caption(), u"Send");
}

TEST(MessageBox, ADriverHookAnswersInsteadOfTheUser) {
  String seen;
  SetMessageHook([&](const String& Text, Boolean& Handled) {
    seen = Text;
    Handled = true;
  });
  HtShowMessage(u"Clicked: <b>");
  // The hook outlives the call and its closure refers to the local seen, so it is removed before
  // the test returns.
  SetMessageHook(nullptr);
  EXPECT_EQ(seen, u"Clicked: <b>");
}

}  // namespace
}  // namespace ht

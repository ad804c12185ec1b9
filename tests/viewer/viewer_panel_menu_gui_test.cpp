// The viewer panel's popup menu on a real display: a right click or the menu key opens the host's menu with the
// items the document describes for the element under the point, a second popup lists them once, captions show as
// plain text, and an item's script runs through the document's adapter only where the host allows it. Menus and
// panels may go in either order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/text_element.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_menu.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

// The panel's owner: a component that publishes the handler the document's items name.
class TMenuHost : public TComponent {
  HT_DECLARE_CLASS(TMenuHost, TComponent)

 public:
  TMenuHost() = default;
  void QuoteIt(TObject* Sender) {
    Quoted.push_back(Sender);
    if (OnQuote) OnQuote();
  }
  std::vector<TObject*> Quoted;
  std::function<void()> OnQuote;
};
HT_DEFINE_CLASS(TMenuHost)

namespace {

void PublishMenuHost() {
  static const bool published = [] {
    PublishClass<TMenuHost>().Method(u"QuoteIt", &TMenuHost::QuoteIt);
    return true;
  }();
  (void)published;
}

class TMenuPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::KeyDown;
  using THtPanel::MouseDown;
  using THtPanel::MouseUp;
  void RightClick(Integer X, Integer Y) {
    MouseDown(mbRight, TShiftState{ssRight}, X, Y);
    MouseUp(mbRight, TShiftState(), X, Y);
  }
};

const char16_t* kHtml =
    u"<body style='margin:0'><div id=d><popup-menu>"
    u"<item caption='Quote' onclick='form.QuoteIt'></item>"
    u"<item caption='&lt;b&gt;Bold&lt;/b&gt; _Under &amp;amp; x'></item>"
    u"<item caption='two&#10;lines'></item>"
    u"</popup-menu><span id=s>hello world</span></div><p id=plain>no menu</p></body>";

class ViewerPanelMenu : public TPanelFormTest {
 protected:
  ViewerPanelMenu() : TPanelFormTest(640, 480, true) {}
  void SetUp() override {
    TPanelFormTest::SetUp();
    PublishMenuHost();
    Host = std::make_unique<TMenuHost>();
    Menu = new TPopupMenu(Host.get());
    auto item = std::make_unique<TMenuItem>();
    item->Caption = u"Select all";
    item->OnClick = [this](TObject*) { ++HostClicks; };
    Menu->Add(std::move(item));
    P = new TMenuPanel(Host.get());
    P->SetCanvasClass(THtTestCanvas::ClassRef());
    P->SetBounds(0, 0, 300, 200);
    P->HTML().SetText(kHtml);
    P->SetParent(FForm.get());
    P->SetPopupMenu(Menu);
    FForm->Show();
    HtProcessMessages();
    P->PaintTo(nullptr, TRect{});
  }
  void TearDown() override {
    THtScriptAdapter::ClearFormMethods();
    if (Menu) Menu->CloseMenu();
    Host.reset();
    TPanelFormTest::TearDown();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const TPopupMenu::TShownRow& r : Menu->ShownRows()) {
      rows.push_back(Utf16ToUtf8(r.Text));
      EXPECT_FALSE(r.Markup) << rows.back();
      EXPECT_FALSE(r.Mnemonic) << rows.back();
    }
    return rows;
  }
  std::unique_ptr<TMenuHost> Host;
  TPopupMenu* Menu = nullptr;
  TMenuPanel* P = nullptr;
  Integer HostClicks = 0;
};

const std::vector<std::string> kRows{"Select all", "-", "Quote", "<b>Bold</b> _Under &amp; x", "two lines"};

TEST_F(ViewerPanelMenu, ARightClickShowsTheDocumentItemsOnceEachTime) {
  for (int round = 0; round < 2; ++round) {
    P->RightClick(5, 5);
    EXPECT_TRUE(Menu->MenuShowing()) << round;
    EXPECT_EQ(Rows(), kRows) << round;
    EXPECT_EQ(Menu->Count(), 5) << round;
    Menu->CloseMenu();
  }
  // The origin is what lies under the point: the span or its text.
  TElement* origin = P->PopupMenuOrigin();
  ASSERT_NE(origin, nullptr);
  EXPECT_TRUE(origin->GetAttribute(u"id") == u"s" || origin->Parent()->GetAttribute(u"id") == u"s");
  // Where the document offers nothing, only the host's items show.
  P->RightClick(5, 150);
  EXPECT_EQ(Rows(), std::vector<std::string>{"Select all"});
  // A left click opens nothing.
  Menu->CloseMenu();
  P->MouseDown(mbLeft, TShiftState{ssLeft}, 5, 5);
  P->MouseUp(mbLeft, TShiftState(), 5, 5);
  EXPECT_FALSE(Menu->MenuShowing());
}

// A host that shows strangers' documents (the chat) keeps its menu its own: with document items off a message's
// "popup-menu" adds nothing, whatever its captions say, and items added before the switch go at the next popup.
TEST_F(ViewerPanelMenu, TheHostDecidesWhetherTheDocumentAddsItems) {
  P->RightClick(5, 5);
  ASSERT_EQ(Rows(), kRows);
  Menu->CloseMenu();
  P->AllowDocumentMenuItems = false;
  for (int round = 0; round < 2; ++round) {
    P->RightClick(5, 5);
    EXPECT_TRUE(Menu->MenuShowing()) << round;
    EXPECT_EQ(Rows(), std::vector<std::string>{"Select all"}) << round;
    EXPECT_EQ(Menu->Count(), 1) << round;
    Menu->CloseMenu();
  }
  P->AllowDocumentMenuItems = true;
  P->RightClick(5, 5);
  EXPECT_EQ(Rows(), kRows);
}

TEST_F(ViewerPanelMenu, TheMenuKeyAndShiftF10OpenTheMenu) {
  Word key = VK_APPS;
  P->KeyDown(key, TShiftState());
  EXPECT_FALSE(Rows().empty());
  Menu->CloseMenu();
  Menu->Clear();
  key = VK_F1 + 9;
  P->KeyDown(key, TShiftState{ssShift});
  EXPECT_FALSE(Rows().empty());
}

TEST_F(ViewerPanelMenu, AnItemsScriptRunsThroughTheAdapterOnlyWhereAllowed) {
  P->RightClick(5, 5);
  ASSERT_EQ(Rows(), kRows);
  TElement* origin = P->PopupMenuOrigin();
  ASSERT_NE(origin, nullptr);
  // The document's attribute scripts are off (markup from outside): the item runs nothing.
  P->Doc()->EnableAttributeScripts = false;
  THtScriptAdapter::AllowFormMethod(u"QuoteIt");
  Menu->ChooseShownRow(2);
  EXPECT_TRUE(Host->Quoted.empty());
  // On, but the host has not listed the method.
  P->Doc()->EnableAttributeScripts = true;
  THtScriptAdapter::ClearFormMethods();
  P->RightClick(5, 5);
  Menu->ChooseShownRow(2);
  EXPECT_TRUE(Host->Quoted.empty());
  // Listed: the handler gets the element the menu was opened over.
  THtScriptAdapter::AllowFormMethod(u"QuoteIt");
  P->RightClick(5, 5);
  Menu->ChooseShownRow(2);
  ASSERT_EQ(Host->Quoted.size(), 1u);
  EXPECT_EQ(Host->Quoted[0], origin);
  EXPECT_FALSE(Menu->MenuShowing());
  // The host's own item runs its own handler; an item without a script runs nothing.
  P->RightClick(5, 5);
  Menu->ChooseShownRow(0);
  EXPECT_EQ(HostClicks, 1);
  P->RightClick(5, 5);
  Menu->ChooseShownRow(3);
  EXPECT_EQ(Host->Quoted.size(), 1u);
}

TEST_F(ViewerPanelMenu, AnItemOfADocumentThatWasReplacedRunsNothing) {
  P->Doc()->EnableAttributeScripts = true;
  THtScriptAdapter::AllowFormMethod(u"QuoteIt");
  P->RightClick(5, 5);
  ASSERT_EQ(Rows(), kRows);
  P->HTML().SetText(kHtml);
  EXPECT_EQ(P->PopupMenuOrigin(), nullptr);
  Menu->ChooseShownRow(2);
  EXPECT_TRUE(Host->Quoted.empty());
}

TEST_F(ViewerPanelMenu, AnItemsScriptMayReplaceTheHtml) {
  P->Doc()->EnableAttributeScripts = true;
  THtScriptAdapter::AllowFormMethod(u"QuoteIt");
  // The document whose script runs stays until the script returns; then the new HTML is shown.
  Host->OnQuote = [this] { P->HTML().SetText(u"<p id=fresh>new</p>"); };
  P->RightClick(5, 5);
  Menu->ChooseShownRow(2);
  ASSERT_EQ(Host->Quoted.size(), 1u);
  ASSERT_NE(P->Doc(), nullptr);
  EXPECT_NE(P->Doc()->GetElementbyId(u"fresh"), nullptr);
  EXPECT_EQ(P->PopupMenuOrigin(), nullptr);
}

TEST_F(ViewerPanelMenu, MenuAndPanelMayGoInEitherOrder) {
  P->RightClick(5, 5);
  ASSERT_EQ(Rows(), kRows);
  Menu->CloseMenu();
  // The panel goes first: the menu's handlers reach nothing (the sanitizer watches).
  delete P;
  P = nullptr;
  Menu->Popup(10, 10);
  Menu->ChooseShownRow(2);
  EXPECT_TRUE(Host->Quoted.empty());
  Menu->CloseMenu();
  // The menu goes first: the panel forgets it.
  P = new TMenuPanel(Host.get());
  P->SetCanvasClass(THtTestCanvas::ClassRef());
  P->SetBounds(0, 0, 300, 200);
  P->HTML().SetText(kHtml);
  P->SetParent(FForm.get());
  P->SetPopupMenu(Menu);
  delete Menu;
  Menu = nullptr;
  EXPECT_EQ(P->PopupMenu(), nullptr);
  P->RightClick(5, 5);
}

}  // namespace
}  // namespace ht

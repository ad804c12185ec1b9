// A panel's image and URL requests as its documents make them: numbers from the panel's image list, "/form/" names
// from the components of its form, the web through the panel's own client only with web loading on, and the
// application's handlers first, whose failures are empty answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/loopback_http_server.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/image_list.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"

namespace ht {
namespace {

uint32_t FirstPixel(const THtBytes& Bytes) {
  if (Bytes.empty()) return 0;
  const gfx::TGfxPicture picture = gfx::DecodePicture(Bytes.data(), Bytes.size());
  return picture.Frames.empty() ? 0 : picture.Frames.front().Pixels.Pixel(0, 0);
}

class ViewerPanelRequests : public ::testing::Test {
 protected:
  ViewerPanelRequests()
      : Server([](const httptest::Request& R) {
          httptest::Response r;
          r.Body = "served " + R.Target;
          return r;
        }) {}
  void SetUp() override {
    HtRequireDisplay();
    gfx::GfxStartup();
    Form = std::make_unique<TCustomForm>();
    Form->SetBounds(0, 0, 320, 240);
    auto* icons = new TImageList(Form.get(), 1, 1);
    icons->SetName(u"Icons");
    icons->Add(TPicture::Filled(1, 1, 0xFFFF0000));
    icons->Add(TPicture::Filled(1, 1, 0xFF0000FF));
    auto* logo = new TImage(Form.get());
    logo->SetName(u"Logo");
    logo->SetPicture(TPicture::Filled(3, 3, 0xFF00FF00));
    Panel = new THtPanel(Form.get());
    Panel->SetCanvasClass(THtTestCanvas::ClassRef());
    Panel->SetBounds(0, 0, 200, 100);
    Panel->Images = icons;
    Panel->AllowLocalAddresses = true;  // the test server listens on loopback
  }
  void TearDown() override {
    Form.reset();
    gfx::GfxShutdown();
  }
  THtDocument* Show(const String& CurrentFile) {
    Panel->CurrentFile = CurrentFile;
    Panel->HTML().SetText(u"<p>x</p>");
    Panel->SetParent(Form.get());
    return Panel->Doc();
  }
  String Address(const std::string& Path) { return Utf8ToUtf16(Server.Url(Path)); }

  httptest::LoopbackServer Server;
  std::unique_ptr<TCustomForm> Form;
  THtPanel* Panel = nullptr;
};

TEST_F(ViewerPanelRequests, NumbersAndFormNamesGiveThePanelsPictures) {
  THtDocument* d = Show(u"/tmp/page.html");
  ASSERT_NE(d, nullptr);
  const struct {
    String Url;
    uint32_t Pixel;  // 0: no picture
  } cases[] = {
      {u"0", 0xFFFF0000}, {u"1", 0xFF0000FF}, {u"2", 0},
      {u"/form/Logo", 0xFF00FF00}, {u"/form/Icons/1", 0xFF0000FF}, {u"/form/Icons/9", 0}, {u"/form/Nothing", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstPixel(Panel->DefaultGetImage(d, c.Url, nullptr)), c.Pixel) << Utf16ToUtf8(c.Url);
    EXPECT_EQ(FirstPixel(d->OnGetImage(d, c.Url, nullptr)), c.Pixel) << Utf16ToUtf8(c.Url);  // as wired
  }
  // The application's handler answers first; one that fails gives no picture.
  Panel->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    if (Url == u"0") throw Exception(String(u"handler failed"));
    return THtBytes{1, 2, 3};
  };
  EXPECT_EQ(Panel->DoGetImage(d, u"1", nullptr), (THtBytes{1, 2, 3}));
  EXPECT_TRUE(Panel->DoGetImage(d, u"0", nullptr).empty());
}

TEST_F(ViewerPanelRequests, TheWebIsAskedThroughThePanelsClientOnlyWithWebLoading) {
  // The requests are answered while the document waits (the worker of a panel is tested on its own).
  Panel->WebLoadingInBackground = false;
  THtDocument* d = Show(Address("/chat/page.html"));
  ASSERT_NE(d, nullptr);
  Panel->WebLoading = false;
  EXPECT_EQ(d->GetURL(u"style.css", nullptr), u"");
  EXPECT_TRUE(Panel->DoGetImage(d, u"pic.png", nullptr).empty());
  EXPECT_TRUE(Server.Requests().empty());

  Panel->WebLoading = true;
  EXPECT_EQ(d->GetURL(u"style.css", nullptr), u"served /chat/style.css");
  const THtBytes bytes = Panel->DoGetImage(d, u"img/pic.png", nullptr);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "served /chat/img/pic.png");
  EXPECT_EQ(Server.Requests().size(), 2u);

  // A handler that raises gives an empty text, not an error.
  Panel->OnGetURL = [](THtDocument*, const String&, TElement*) -> String { throw Exception(String(u"failed")); };
  EXPECT_EQ(Panel->DoGetURL(d, u"style.css", nullptr), u"");
}

}  // namespace
}  // namespace ht

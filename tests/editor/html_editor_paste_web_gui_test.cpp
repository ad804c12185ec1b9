// Pictures of pasted HTML against a web server on the loopback address, through the control's own web requests:
// with the option that embeds them, a picture the server sends becomes a data URL; a missing one, a body that is no
// picture, an answer cut short and a server that never answers keep their address; without it, relative pictures
// point into the source's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/loopback_http_server.h"
#include "document/document.h"
#include "document/load_budget.h"
#include "editor/html_editor.h"
#include "editor_gui_helpers.h"
#include "layout/element.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "viewer/clipboard.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

std::string Png() {
  const THtBytes b = Base64ToBytes(
      u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
  return std::string(b.begin(), b.end());
}

httptest::Response Answer(const httptest::Request& R) {
  httptest::Response a;
  const auto png = [&a](std::string Body) {
    a.Headers = {{"Content-Type", "image/png"}};
    a.Body = std::move(Body);
  };
  if (R.Target == "/pic.png" || R.Target == "/dir/rel.png") {
    png(Png());
  } else if (R.Target == "/cut.png") {
    // The connection closes after a third of the announced picture.
    png(Png().substr(0, 24));
    a.AnnouncedLength = static_cast<long>(Png().size());
  } else if (R.Target == "/silent.png") {
    // Headers only after ten minutes: far longer than any limit of the client (the server's end cuts it short).
    png(Png());
    a.StallMs = 600000;
  } else if (R.Target == "/page.png") {
    a.Headers = {{"Content-Type", "text/html"}};
    a.Body = "<html><body>not a picture</body></html>";
  } else {
    a.Status = 404;
    a.Headers = {{"Content-Type", "text/html"}};
    a.Body = "<html><body>Not Found</body></html>";
  }
  return a;
}

class EditorPasteWeb : public TPanelFormTest {
 protected:
  EditorPasteWeb() : TPanelFormTest(420, 320, false) {}
  void SetUp() override {
    TPanelFormTest::SetUp();
    FClipboard = std::make_shared<THtMemoryClipboard>();
    HtSetClipboardService(FClipboard);
    FServer = std::make_unique<httptest::LoopbackServer>(Answer);
  }
  void TearDown() override {
    FServer.reset();
    HtSetClipboardService(nullptr);
    TPanelFormTest::TearDown();
  }

  // An editor that may reach the loopback server (a message's own content never may).
  THtmlEditor* NewEditor(Boolean Embed) {
    THtmlEditor* e = NewShownEditor(*FForm, u"<p>xy</p>");
    e->AllowLocalAddresses = true;
    if (Embed) e->SetOptions(THtEditorOptions::FromRaw(e->OptionsValue() | (1u << eoEmbedPastedImages)));
    e->SetAbsoluteCaretPosition(1);
    return e;
  }
  // Another program offers the fragment as HTML copied from the page at Source.
  void PasteFrom(THtmlEditor* E, const std::string& Fragment, const std::string& Source) {
    FClipboard->SetFormats({{"HTML Format", BuildCFHTML(Fragment, Source)}});
    FClipboard->ReleaseOwnership();
    E->PastefromClipboard();
  }
  std::string Url(const std::string& Path) const { return FServer->Url(Path); }
  std::vector<std::string> Asked() const {
    std::vector<std::string> paths;
    for (const httptest::Request& r : FServer->Requests()) paths.push_back(r.Target);
    return paths;
  }
  static std::string Body(THtmlEditor* E) { return Utf16ToUtf8(Trim(E->Doc()->Body()->GetInnerHTML())); }
  // The "src" of every picture in the document, in order ("-" for a picture without one).
  static std::vector<std::string> Sources(THtmlEditor* E) {
    const std::string body = Body(E);
    std::vector<std::string> srcs;
    for (size_t at = body.find("<img"); at != std::string::npos; at = body.find("<img", at + 4)) {
      const size_t end = body.find('>', at);
      const size_t src = body.find(" src=\"", at);
      if (src == std::string::npos || src > end) {
        srcs.push_back("-");
        continue;
      }
      srcs.push_back(body.substr(src + 6, body.find('"', src + 6) - src - 6));
    }
    return srcs;
  }

  std::shared_ptr<THtMemoryClipboard> FClipboard;
  std::unique_ptr<httptest::LoopbackServer> FServer;
};

TEST_F(EditorPasteWeb, EmbeddedPicturesBecomeDataUrlsAndFailuresKeepTheirAddress) {
  THtmlEditor* e = NewEditor(true);
  // The document keeps the Base64 of an address without its line breaks.
  const std::string dataUrl = "data:image/bitmap;base64," + Utf16ToUtf8(FastBase64Encode(Png()));
  const struct {
    const char* Src;
    std::string Expected;
  } cases[] = {
      {"/pic.png", dataUrl},                    // a picture: embedded
      {"rel.png", dataUrl},                     // relative to the source's folder, fetched from there
      {"/missing.png", Url("/missing.png")},    // 404: the address stays
      {"/page.png", Url("/page.png")},          // a page, not a picture: the address stays
      {"/cut.png", Url("/cut.png")},            // the server closed after part of the picture: the address stays
  };
  std::string fragment;
  for (const auto& c : cases)
    fragment += "<img src=\"" + (c.Src[0] == '/' ? Url(c.Src) : std::string(c.Src)) + "\">";
  // A local file is neither read nor asked of the web, and does not stay in the message.
  fragment += "<img src=\"file:///home/u/secret.png\">";
  PasteFrom(e, fragment, Url("/dir/page.html"));
  const std::vector<std::string> srcs = Sources(e);
  ASSERT_EQ(srcs.size(), std::size(cases) + 1) << Body(e);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Src);
    EXPECT_EQ(srcs[i], cases[i].Expected);
  }
  EXPECT_EQ(srcs.back(), "-");
  // The paste's own requests come first, each once (showing the pasted pictures may ask again afterwards).
  const std::vector<std::string> expected{"/pic.png", "/dir/rel.png", "/missing.png", "/page.png", "/cut.png"};
  std::vector<std::string> asked = Asked();
  asked.resize(std::min(asked.size(), expected.size()));
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(Body(e).find("secret"), std::string::npos);
  while (e->CanUndo()) e->Undo();
  EXPECT_EQ(Body(e), "<p>xy</p>");
  delete e;
}

TEST_F(EditorPasteWeb, WithoutEmbeddingRelativePicturesPointIntoTheSourceFolder) {
  THtmlEditor* e = NewEditor(false);
  PasteFrom(e, "<img src=\"rel.png\"><img src=\"/top.png\"><img src=\"" + Url("/pic.png") + "\">",
            Url("/dir/page.html"));
  EXPECT_EQ(Sources(e), (std::vector<std::string>{Url("/dir/rel.png"), Url("/top.png"), Url("/pic.png")}));
  EXPECT_EQ(Body(e).find("data:"), std::string::npos) << Body(e);
  delete e;
}

TEST_F(EditorPasteWeb, APictureWhoseServerNeverAnswersEndsWithThePastesWebTime) {
  THtmlEditor* e = NewEditor(true);
  // The web time a document's content may use, which a paste may use as well, made short so that the test does not
  // wait the usual 20 seconds: the request ends there, not in the test.
  e->Doc()->LoadBudget->TimeMs = 300;
  PasteFrom(e, "<img src=\"" + Url("/silent.png") + "\"><img src=\"" + Url("/pic.png") + "\">", "");
  // Both keep their address: the second found the time spent.
  EXPECT_EQ(Sources(e), (std::vector<std::string>{Url("/silent.png"), Url("/pic.png")}));
  delete e;
}

TEST_F(EditorPasteWeb, EachPasteFetchesItsPicturesWhateverTheDocumentLoadedBefore) {
  THtmlEditor* e = NewEditor(true);
  // The document's content has used all its web requests (one here; the time and bytes are spent the same way).
  THtLoadBudget& budget = *e->Doc()->LoadBudget;
  budget.MaxRequests = 1;
  ASSERT_FALSE(budget.TakeRequest(Utf8ToUtf16(Url("/shown-before.png"))).has_value());
  const std::string dataUrl = "data:image/bitmap;base64," + Utf16ToUtf8(FastBase64Encode(Png()));
  // A paste has the same limits as the document, of its own: one picture fetched, the next one not.
  PasteFrom(e, "<img src=\"" + Url("/pic.png") + "\"><img src=\"" + Url("/dir/rel.png") + "\">", "");
  EXPECT_EQ(Sources(e), (std::vector<std::string>{dataUrl, Url("/dir/rel.png")}));
  // The next paste starts again.
  PasteFrom(e, "<img src=\"" + Url("/dir/rel.png") + "\">", "");
  const std::vector<std::string> srcs = Sources(e);
  EXPECT_EQ(std::count(srcs.begin(), srcs.end(), dataUrl), 2);
  delete e;
}

}  // namespace
}  // namespace ht

// The editor and the display's clipboard, with another GTK program on the other side: what the editor copies (HTML,
// its text, a picture) is read by that program, and what that program offers (HTML, RTF, text, a PNG) is pasted.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "editor_gui_helpers.h"
#include "layout/element.h"
#include "peers/peer_process.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// A 1 x 1 PNG picture.
constexpr char16_t kPngBase64[] =
    u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

std::string PngBytes() {
  const THtBytes b = Base64ToBytes(kPngBase64);
  return std::string(b.begin(), b.end());
}

class EditorClipboardPeer : public TPanelFormTest {
 protected:
  EditorClipboardPeer() : TPanelFormTest(420, 320, false) {}
  void SetUp() override {
    TPanelFormTest::SetUp();
    HtSetClipboardService(nullptr);  // the display's clipboard
    FDir = fs::temp_directory_path() / ("ht_editor_clipboard_" + std::to_string(getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    fs::remove_all(FDir);
    TPanelFormTest::TearDown();
  }

  THtmlEditor* NewEditor(const String& Html) { return NewShownEditor(*FForm, Html); }
  static std::string Body(THtmlEditor* E) { return Utf16ToUtf8(Trim(E->Doc()->Body()->GetInnerHTML())); }
  static void Select(THtmlEditor* E, Integer A, Integer B) {
    E->Selection()->SetAbsoluteStart(A);
    E->Selection()->SetAbsoluteEnd(B);
  }
  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }

  // What the other program reads for Target ("text" for GTK's text request), while this process serves the
  // clipboard; "(not offered)" when the target is not there.
  std::string PeerReads(const std::string& Target) {
    const std::string out = Path("read");
    fs::remove(out);
    std::vector<std::string> args{"get", Target, out};
    if (Target == "text") args = {"text"};
    TPeerProcess peer(TAMBERLOOK_CLIPBOARD_PEER, args);
    std::string printed;
    while (std::optional<std::string> line = peer.WaitLine()) printed += *line;
    const int rc = peer.WaitExit();
    if (rc == 2) return "(not offered)";
    EXPECT_EQ(rc, 0) << Target;
    if (Target == "text") return printed;
    std::ifstream f(out, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The other program takes the clipboard with these formats and serves them until told to end.
  std::unique_ptr<TPeerProcess> PeerOffers(const std::vector<std::pair<std::string, std::string>>& Formats) {
    std::vector<std::string> args{"own", "--until-told"};
    int n = 0;
    for (const auto& [target, bytes] : Formats) {
      const std::string name = Path("offer" + std::to_string(n++));
      std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      args.push_back(target + "=" + name);
    }
    auto peer = std::make_unique<TPeerProcess>(TAMBERLOOK_CLIPBOARD_PEER, args);
    EXPECT_EQ(peer->WaitLine(), "owned");
    return peer;
  }

  fs::path FDir;
};

TEST_F(EditorClipboardPeer, AnotherProgramReadsTheCopiedHtmlAndText) {
  THtmlEditor* e = NewEditor(u"<p>one <b>tw\u00f6</b> three</p>");
  e->SetAbsoluteCaretPosition(1);
  Select(e, 5, 8);
  e->CopySelectiontoClipboard();
  const std::string html = PeerReads("text/html");
  EXPECT_NE(html.find("<b>tw\xc3\xb6</b>"), std::string::npos) << html;
  EXPECT_EQ(html.find("one"), std::string::npos) << html;
  const std::string cf = PeerReads("HTML Format");
  const size_t start = cf.find("<!--StartFragment-->");
  EXPECT_LT(start, cf.find("<b>tw\xc3\xb6</b>")) << cf;
  EXPECT_LT(cf.find("<b>tw\xc3\xb6</b>"), cf.find("<!--EndFragment-->")) << cf;
  EXPECT_EQ(PeerReads("text"), "tw\xc3\xb6");
  EXPECT_EQ(PeerReads("image/png"), "(not offered)");

  // A cut leaves the text with the other program and takes it out of the document.
  Select(e, 1, 5);
  e->CutSelectiontoClipboard();
  EXPECT_EQ(PeerReads("text"), "one ");
  EXPECT_EQ(Body(e), "<p><b>tw\xc3\xb6</b> three</p>");
  delete e;
}

TEST_F(EditorClipboardPeer, AnotherProgramReadsACopiedPictureAsItsBytes) {
  THtmlEditor* e = NewEditor(u"<p>a<img src=\"data:image/png;base64," + String(kPngBase64) + u"\">b</p>");
  // The caret on the picture, nothing selected: the picture itself is copied.
  TElement* img = nullptr;
  for (TElement* x = e->Doc(); x; x = x->NextElement())
    if (x->Tag() == u"img") img = x;
  ASSERT_NE(img, nullptr);
  e->SetCurrent(img);
  e->CopySelectiontoClipboard();
  EXPECT_TRUE(PeerReads("image/png") == PngBytes());
  delete e;
}

TEST_F(EditorClipboardPeer, TheEditorPastesWhatAnotherProgramOffers) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Formats;
    const char* Contains;
    const char* Lacks;
  } cases[] = {
      {"HTML, made safe",
       {{"text/html", "<i>X</i><script>alert(1)</script><img src=\"x\" onerror=\"alert(2)\">"}, {"UTF8_STRING", "t"}},
       "<p>ab<i>X</i>",
       "alert"},
      {"RTF before HTML", {{"text/html", "<u>h</u>"}, {"text/rtf", "{\\rtf1\\ansi {\\b bold} end}"}}, "bold", "<u>"},
      {"text with line feeds", {{"UTF8_STRING", "1 < 2\nnext"}}, "<p>ab1 &lt; 2<br/>nextcd</p>", "\n"},
      {"a PNG picture",
       {{"image/png", PngBytes()}, {"text/html", "<u>h</u>"}},
       "<img src=\"data:image/bitmap;base64,iVBORw0KGgo",
       "<u>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(u"<p>abcd</p>");
    e->SetAbsoluteCaretPosition(2);
    auto peer = PeerOffers(c.Formats);
    e->PastefromClipboard();
    const std::string body = Body(e);
    EXPECT_NE(body.find(c.Contains), std::string::npos) << body;
    EXPECT_EQ(body.find(c.Lacks), std::string::npos) << body;
    EXPECT_EQ(peer->Finish(), 0);
    while (e->CanUndo()) e->Undo();
    EXPECT_EQ(Body(e), "<p>abcd</p>");
    delete e;
  }
}

}  // namespace
}  // namespace ht

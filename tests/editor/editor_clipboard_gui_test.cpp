// The editor and the clipboard in a shown window, through an in-process clipboard whose offers count as another
// program's: the clipboard keys against their commands, read-only editing, paste's order of formats (a picture, a
// bitmap made PNG, RTF, HTML, text), text into preformatted text, the host's three events, and pictures of pasted
// HTML fetched only from http(s) addresses. Every paste undone gives the HTML before it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// Every test makes its editor with NewEditor and deletes it before it ends. This matters where
// event handlers hold references to the test's local variables, which must outlive the editor.
class EditorClipboard : public TPanelFormTest {
 protected:
  EditorClipboard() : TPanelFormTest(420, 320, false) {}
  void SetUp() override {
    TPanelFormTest::SetUp();
    FClipboard = std::make_shared<THtMemoryClipboard>();
    HtSetClipboardService(FClipboard);
  }
  void TearDown() override {
    // The service is set for the whole process, so without this a later test would still find this
    // test's clipboard.
    HtSetClipboardService(nullptr);
    TPanelFormTest::TearDown();
  }

  // Returns an editor that has loaded and painted Html, with the caret after Abs characters: 2 in
  // "abcd" stands between b and c. Selection ends count differently, from 1.
  THtmlEditor* NewEditor(const String& Html, Integer Abs) {
    auto* e = new THtmlEditor(FForm.get());
    e->SetCanvasClass(THtTestCanvas::ClassRef());
    e->SetBounds(0, 0, 400, 280);
    e->SetParent(FForm.get());
    TStringList lines;
    lines.SetText(Html);
    e->SetHTML(lines);
    FForm->Show();
    // Waits for the first paint, as the document may not exist until the main loop has run; the
    // caret is set only after that. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Doc() && e->Doc()->PaintCount > 0; }, 10000));
    e->SetAbsoluteCaretPosition(Abs);
    e->UpdateCaret();
    return e;
  }
  // Formats put there by another program.
  void Offer(std::vector<THtClipboardFormat> Formats) {
    FClipboard->SetFormats(std::move(Formats));
    // Ownership is given up after the formats are set, so a paste treats them as a foreign offer
    // and not as the editor's own copy.
    FClipboard->ReleaseOwnership();
  }
  // The marker tells a format that is absent from one that is present but empty.
  std::string Offered(const char* Target) { return FClipboard->GetBytes(Target).value_or("(none)"); }
  static void Keys(THtmlEditor* E, const String& Chord) {
    for (const THtKeyStroke& s : ParseKeyChord(Chord)) DeliverKeyStroke(*E, s);
  }
  // Trimmed, so that blank text around the body's content does not matter to the comparisons.
  static std::string Body(THtmlEditor* E) { return Utf16ToUtf8(Trim(E->Doc()->Body()->GetInnerHTML())); }
  static void Select(THtmlEditor* E, Integer A, Integer B) {
    E->Selection()->SetAbsoluteStart(A);
    E->Selection()->SetAbsoluteEnd(B);
  }
  std::shared_ptr<THtMemoryClipboard> FClipboard;
};

// A 1 x 1 BMP file (24 bits, one red pixel).
std::string OnePixelBmp() {
  std::string b = "BM";
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&b](uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  // The numbers depend on each other: 14 bytes of file header and 40 of information header put the
  // pixels at 54, and one row of 3 bytes padded to 4 makes the file 58 long. Values are written
  // low byte first, so 58 becomes 3A 00 00 00.
  u32(58), u32(0), u32(54);                  // file size, reserved, pixel offset
  u32(40), u32(1), u32(1), u16(1), u16(24);  // information header, width, height, planes, bits
  u32(0), u32(4), u32(2835), u32(2835), u32(0), u32(0);
  // The length is given because the literal starts with a zero byte and would otherwise be empty.
  b += std::string("\x00\x00\xff\x00", 4);  // blue, green, red, padding
  return b;
}

TEST_F(EditorClipboard, CopyAndCutKeysPutTheSelectionOnTheClipboard) {
  for (const char16_t* chord : {u"ctrl+c", u"ctrl+Insert"}) {
    SCOPED_TRACE(Utf16ToUtf8(chord));
    THtmlEditor* e = NewEditor(u"<p>one <b>two</b> three</p>", 1);
    // Positions 5 to 8 are "two": four characters come before it, and the end is left out.
    Select(e, 5, 8);
    Keys(e, chord);
    EXPECT_EQ(Offered("UTF8_STRING"), "two");
    EXPECT_NE(Offered("text/html").find("two"), std::string::npos);
    EXPECT_EQ(Body(e), "<p>one <b>two</b> three</p>") << "a copy changes nothing";
    delete e;
  }
  for (const char16_t* chord : {u"ctrl+x", u"shift+Delete"}) {
    SCOPED_TRACE(Utf16ToUtf8(chord));
    THtmlEditor* e = NewEditor(u"<p>one two three</p>", 1);
    Select(e, 5, 9);
    Keys(e, chord);
    EXPECT_EQ(Offered("UTF8_STRING"), "two ");
    EXPECT_EQ(Body(e), "<p>one three</p>");
    e->Undo();
    EXPECT_EQ(Body(e), "<p>one two three</p>");
    delete e;
  }
}

TEST_F(EditorClipboard, PasteKeysInsertWhatAnotherProgramOffers) {
  for (const char16_t* chord : {u"ctrl+v", u"shift+Insert"}) {
    SCOPED_TRACE(Utf16ToUtf8(chord));
    THtmlEditor* e = NewEditor(u"<p>abcd</p>", 2);
    // Both formats are on offer, so the result shows that HTML wins over text and that the script
    // element is dropped with its content.
    Offer({{"text/html", "<i>X</i><script>alert(1)</script>"}, {"UTF8_STRING", "plain"}});
    Keys(e, chord);
    EXPECT_EQ(Body(e), "<p>ab<i>X</i>cd</p>");
    e->Undo();
    EXPECT_EQ(Body(e), "<p>abcd</p>");
    delete e;
  }
}

TEST_F(EditorClipboard, AReadOnlyEditorCopiesButNeitherPastesNorCuts) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>", 1);
  e->SetReadOnly(true);
  Select(e, 5, 8);
  // With a selection and an offer both ready, a cut or a paste would have something to do if
  // read-only did not stop it.
  Offer({{"UTF8_STRING", "other"}});
  for (const char16_t* chord : {u"ctrl+v", u"shift+Insert", u"ctrl+x", u"shift+Delete"}) Keys(e, chord);
  EXPECT_EQ(Body(e), "<p>one two</p>");
  // Catches a cut that leaves the document alone but still copies, which would replace the other
  // program's text.
  EXPECT_EQ(Offered("UTF8_STRING"), "other");
  Keys(e, u"ctrl+c");
  EXPECT_EQ(Offered("UTF8_STRING"), "two");
  EXPECT_EQ(e->History->Count(), 0);
  delete e;
}

TEST_F(EditorClipboard, PasteTakesTheFirstFormatInItsOrder) {
  // The length of 43 is needed because the picture contains zero bytes.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                        43);
  const std::string rtf =
      "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}ok{\\*\\htmltag72 </p>}{\\*\\htmltag84 <script>alert(1)</script>}"
      "{\\*\\htmltag84 <img src=\"http://x/a.png\" onerror=\"alert(2)\">}}";
  // Contains is found through the data's base64 form: R0lG is "GIF", and iVBORw0KGgo starts a PNG
  // file. Lacks is searched in the whole body, so in the case of HTML before text not even a tag
  // or attribute may contain the letter t. The RTF carries a script and an onerror handler, and
  // "alert" rules out both.
  const struct {
    const char* Name;
    std::vector<THtClipboardFormat> Formats;
    const char* Contains;
    const char* Lacks;
  } cases[] = {
      {"a picture before HTML", {{"image/gif", gif}, {"text/html", "<b>h</b>"}}, "src=\"data:image/bitmap;base64,R0lG",
       "<b>"},
      {"a bitmap as PNG", {{"image/bmp", OnePixelBmp()}}, "src=\"data:image/png;base64,iVBORw0KGgo", "bitmap"},
      {"RTF before a picture and HTML", {{"image/gif", gif}, {"text/rtf", rtf}, {"text/html", "<b>h</b>"}}, "ok",
       "alert"},
      {"HTML before text", {{"text/html", "<b>h</b>"}, {"UTF8_STRING", "t"}}, "<b>h</b>", "t"},
      {"text last", {{"UTF8_STRING", "a<b>\nc"}}, "a&lt;b&gt;<br/>c", "<b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(u"<p>xy</p>", 1);
    Offer(c.Formats);
    e->PastefromClipboard();
    const std::string body = Body(e);
    EXPECT_NE(body.find(c.Contains), std::string::npos) << body;
    EXPECT_EQ(body.find(c.Lacks), std::string::npos) << body;
    while (e->CanUndo()) e->Undo();
    // The loop above undoes every step there is, so this holds however many steps a paste leaves.
    EXPECT_EQ(Body(e), "<p>xy</p>");
    delete e;
  }
}

TEST_F(EditorClipboard, TextIntoPreformattedTextKeepsItsLineBreaks) {
  THtmlEditor* e = NewEditor(u"<pre>ab</pre>", 1);
  // In an ordinary paragraph the same line break would become a br element, as the text case above
  // shows.
  Offer({{"UTF8_STRING", "1\n2"}});
  e->PasteTextfromClipboard();
  EXPECT_EQ(Body(e), "<pre>a1\n2b</pre>");
  delete e;
}

TEST_F(EditorClipboard, TheHostsEventsSeeWhatIsPasted) {
  THtmlEditor* e = NewEditor(u"<p>xy</p>", 1);
  // The handler gets the content as HTML even though plain text was offered, so the tags it adds
  // become markup.
  e->fOnPrepareClipboardText = [](String& Html) { Html = u"<u>" + Html + u"</u>"; };
  Offer({{"UTF8_STRING", "t"}});
  e->PastefromClipboard();
  EXPECT_EQ(Body(e), "<p>x<u>t</u>y</p>");
  // A picture the host takes over is not inserted; one it changes goes in changed.
  Boolean takeOver = true;
  Integer seen = 0;
  // Asked before the other picture event: when it sets Handled, that event is not raised and
  // nothing is inserted, so seen stays 0. The flag is captured by reference, so changing takeOver
  // later is enough.
  e->fOnPrepareClipboardImageEx = [&](TObject*, THtBytes&, Boolean& Handled) { Handled = takeOver; };
  e->fOnPrepareClipboardImage = [&](TObject*, THtBytes& Bytes) {
    ++seen;
    Bytes = THtBytes{'G', 'I', 'F', '8', '9', 'a'};
  };
  // Just the eight signature bytes of a PNG, enough for the paste to take it as a picture. The
  // bytes that end up in the document are the handler's: R0lGODlh is "GIF89a" in base64.
  Offer({{"image/png", std::string("\x89PNG\r\n\x1a\n", 8)}});
  const std::string before = Body(e);
  e->PasteImageFromClipboard();
  EXPECT_EQ(Body(e), before);
  EXPECT_EQ(seen, 0);
  takeOver = false;
  e->PasteImageFromClipboard();
  EXPECT_EQ(seen, 1);
  EXPECT_NE(Body(e).find("base64,R0lGODlh"), std::string::npos) << Body(e);
  delete e;
}

TEST_F(EditorClipboard, PicturesOfPastedHtmlAreFetchedOnlyFromTheWeb) {
  THtmlEditor* e = NewEditor(u"<p>xy</p>", 1);
  std::vector<std::string> asked;
  e->OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Utf16ToUtf8(Url));
    return THtBytes{'G', 'I', 'F', '8', '9', 'a'};
  };
  // Adds the one option to those already set, so the editor's defaults stay in force.
  e->SetOptions(THtEditorOptions::FromRaw(e->OptionsValue() | (1u << eoEmbedPastedImages)));
  Offer({{"text/html", "<img src=\"/home/u/secret.png\"><img src=\"file:///etc/x.png\"><img src=\"http://x/b.png\">"}});
  e->PastefromClipboard();
  // The whole list is compared, so a request for either local address, or a second one for the web
  // picture, would fail. The checks below show that the local addresses are also gone from the
  // HTML.
  EXPECT_EQ(asked, std::vector<std::string>{"http://x/b.png"});
  const std::string body = Body(e);
  EXPECT_EQ(body.find("/home/u"), std::string::npos) << body;
  EXPECT_EQ(body.find("file:"), std::string::npos) << body;
  EXPECT_NE(body.find("data:image/bitmap;base64,R0lGODlh"), std::string::npos) << body;
  delete e;
}

}  // namespace
}  // namespace ht

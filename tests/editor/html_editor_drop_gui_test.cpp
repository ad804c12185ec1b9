// Drag and drop on the editor control: the drop mark while a drag is over the window, picture files dropped left,
// in the middle and right (embedded as data URLs, never a local path; other files skipped; one undo step), the
// host's picture handlers (Handled stops the rest), and the drop target following ReadOnly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/core/drop_data.h"
#include "editor/core/editor_history.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/drop_target.h"
#include "platform/ui/main_loop.h"
#include "editor/editor_gui_helpers.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// A red pixel as PNG.
constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0x25, 0xdb, 0x56, 0xca, 0x00,
    0x00, 0x00, 0x03, 0x50, 0x4c, 0x54, 0x45, 0xff, 0x00, 0x00, 0x19, 0xe2, 0x09, 0x37, 0x00, 0x00, 0x00,
    0x0a, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0xe2, 0x21,
    0xbc, 0x33, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Gives each test a form of 420 x 320 and a temporary directory with two pictures and a text file.
// The tests call DragEnter, DragOver, DragLeave and Drop on the editor directly, with points in
// its client area and hand-built drop data, so no real drag session is needed. Results are then
// read from the body's HTML, the img elements, the history count and fLastDragCursorPos. Loaded
// HTML, history and options belong to one editor, so the table-driven tests make a new editor for
// each case and delete it afterwards.
class HtmlEditorDropGui : public TPanelFormTest {
 protected:
  HtmlEditorDropGui() : TPanelFormTest(420, 320, false) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    // The test's name is part of the directory name, so the tests of this fixture don't share
    // files.
    FDir = std::filesystem::temp_directory_path() /
           ("ht_drop_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
    // Both pictures hold the same bytes; what differs is the name: one has a space, which a URL
    // has to escape, the other an upper-case extension. Each stream is a temporary, closed at the
    // end of its statement, so the data is on disk before a test drops the file.
    std::ofstream(FDir / "a b.png", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    std::ofstream(FDir / "second.PNG", std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    std::ofstream(FDir / "notes.txt") << "<b>not a picture</b>";
  }
  void TearDown() override {
    TPanelFormTest::TearDown();
    std::error_code ec;
    // With an error code remove_all doesn't throw on a file system error, so a failed cleanup
    // doesn't fail the test.
    std::filesystem::remove_all(FDir, ec);
  }

  // A shown editor, 400 x 280, on the test canvas (8 pixels a character, the body's margin 8).
  THtmlEditor* NewEditor(const String& Html) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    return e;
  }
  String Path(const char* Name) const { return Utf8ToUtf16((FDir / Name).string()); }
  // The files as a file manager drags them.
  THtDropData FileList(const std::vector<String>& Paths) const {
    THtDropData d{kDropFormatUriList, {}};
    // Each URL ends in CR LF, the line ending of the uri-list format, so three paths give three
    // lines. A path given twice is listed twice.
    for (const String& p : Paths) d.Bytes += Utf16ToUtf8(FileURLOfPath(p)) + "\r\n";
    return d;
  }
  static String Body(THtmlEditor* E) { return E->Doc()->Body()->GetInnerHTML(); }
  static std::vector<TElement*> Images(THtmlEditor* E) {
    std::vector<TElement*> found;
    // Follows the NextElement chain from the document until it returns null, so nested pictures
    // are found as well as top-level ones.
    for (TElement* e = E->Doc(); e; e = e->NextElement())
      if (e->Tag() == u"img") found.push_back(e);
    return found;
  }

  std::filesystem::path FDir;
};

TEST_F(HtmlEditorDropGui, DragOverMarksTheCaretPlaceNearestThePointerAndLeavingRemovesIt) {
  THtmlEditor* e = NewEditor(u"<p>hello world</p><p>hello world</p>");
  // A Left of -1 stands for "no mark".
  EXPECT_EQ(e->fLastDragCursorPos.Left, -1);
  // "hello" spans x 8 to 48 on the first line.
  struct TCase {
    const char* Where;
    Integer X;
    Integer MarkLeft;
  };
  // The mark goes to the nearest character boundary, 8 + 8 * n. X 27 is 19 pixels into the text,
  // 2.375 characters, so n is 2 and the mark is at 24; X 47 is 4.875 characters in, so n is 5 and
  // the mark is at 48.
  const TCase cases[] = {{"left of the word", 9, 8}, {"in the middle", 27, 24}, {"right of the word", 47, 48}};
  for (const TCase& c : cases) {
    e->DragEnter(TPoint{c.X, 12});
    e->DragOver(TPoint{c.X, 12});
    EXPECT_EQ(e->fLastDragCursorPos.Left, c.MarkLeft) << c.Where;
    EXPECT_GT(e->fLastDragCursorPos.Bottom, e->fLastDragCursorPos.Top) << c.Where;
  }
  // Another line at the same horizontal place keeps the mark where it is.
  const TRect first = e->fLastDragCursorPos;
  e->DragOver(TPoint{47, 12 + 16});
  EXPECT_EQ(e->fLastDragCursorPos.Top, first.Top);
  e->DragLeave();
  EXPECT_EQ(e->fLastDragCursorPos.Left, -1);
  // A drop removes the mark too, also when it brings nothing the editor reads.
  e->DragOver(TPoint{9, 12});
  const String before = Body(e);
  e->Drop(THtDropData{}, TPoint{9, 12});
  EXPECT_EQ(e->fLastDragCursorPos.Left, -1);
  EXPECT_EQ(Body(e), before);
  EXPECT_EQ(e->History->Count(), 0);
}

TEST_F(HtmlEditorDropGui, DroppedHtmlLandsCleanedAtTheDropPointInEachFormatAndUndoesInOneStep) {
  // The header's offsets are all -1 and give no positions, so the part to insert has to be found
  // by the two fragment comments.
  const std::string cfHtml =
      "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:-1\r\nEndFragment:-1\r\n"
      "<html><body><!--StartFragment--><i>new</i><!--EndFragment--></body></html>";
  // FF FE is the byte order mark of little-endian UTF-16. The loop below then writes each ASCII
  // character as its own byte followed by a zero byte.
  RawByteString utf16{'\xFF', '\xFE'};
  for (char c : std::string("<i>new</i>")) utf16 += std::string{c, '\0'};
  // The length must be given: built from the bare literal, the string would end at its first zero
  // byte and be empty. The 8 bytes are a two-byte terminator and "<b>" in UTF-16, which would show
  // up in the result if reading went on past the terminator.
  utf16 += std::string("\0\0<\0b\0>\0", 8);  // a terminator, and bytes after it that are not read
  struct TCase {
    const char* Name;
    THtDropData Data;
    Integer X;
    const Char* Expected;
  };
  const TCase cases[] = {
      {"UTF-8 left of the word", {kDropFormatHTML, "<i>new</i>"}, 9, u"<p><i>new</i>hello world</p>\n"},
      {"UTF-8 in the middle", {kDropFormatHTML, "<i>new</i>"}, 27, u"<p>he<i>new</i>llo world</p>\n"},
      {"UTF-16 by its mark", {kDropFormatHTML, utf16}, 27, u"<p>he<i>new</i>llo world</p>\n"},
      {"HTML Format with its header", {kDropFormatHTMLFormat, cfHtml}, 27, u"<p>he<i>new</i>llo world</p>\n"},
      {"script and handlers go", {kDropFormatHTML, "<i onclick=\"x()\">new</i><script>alert(1)</script>"}, 27,
       u"<p>he<i>new</i>llo world</p>\n"},
  };
  for (const TCase& c : cases) {
    THtmlEditor* e = NewEditor(u"<p>hello world</p>");
    const String before = Body(e);
    // Puts the mark up first, so that the -1 below shows that the drop removed it.
    e->DragOver(TPoint{c.X, 12});
    e->Drop(c.Data, TPoint{c.X, 12});
    EXPECT_EQ(e->fLastDragCursorPos.Left, -1) << c.Name;
    EXPECT_EQ(Body(e), c.Expected) << c.Name;
    EXPECT_EQ(e->History->Count(), 1) << c.Name;
    e->Undo();
    EXPECT_EQ(Body(e), before) << c.Name;
    delete e;
  }
}

TEST_F(HtmlEditorDropGui, DroppedHtmlIsMadeSafeAsPastedHtmlIs) {
  struct TCase {
    const char* Dropped;
    const Char* Expected;
    // Off unless a case sets it, so the same three local pictures can be dropped with the option
    // off and on, with the same result expected.
    Boolean EmbedPastedImages = false;
  };
  const TCase cases[] = {
      {"<b>a</b><script>alert(1)</script>", u"<b>a</b>"},
      {"<img src=\"_resource/X62976\" onerror=\"alert(1)\">", u"<img src=\"_resource/X62976\"/>"},
      {"<a href=\"javascript:alert(1)\">a</a>", u"<a>a</a>"},
      {"<img src=\"file:///etc/passwd\"><img src=\"/home/u/a.png\"><img src=\"a.png\">", u"<img/><img/><img/>"},
      // A local picture is never read to be embedded, also when pasted pictures are.
      {"<img src=\"file:///etc/passwd\"><img src=\"/home/u/a.png\"><img src=\"a.png\">", u"<img/><img/><img/>",
       true},
      {"<span style=\"background:url(vbscript:x)\">a</span>", u"<span style=\"background:none\">a</span>"},
      {"<i>a</i><iframe src=\"http://x\">b</iframe>", u"<i>a</i>"},
  };
  for (const TCase& c : cases) {
    THtmlEditor* e = NewEditor(u"<p>xy</p>");
    if (c.EmbedPastedImages) {
      // Changes a copy of the current options, so the others keep their values.
      THtEditorOptions o = e->Options();
      o.Include(eoEmbedPastedImages);
      e->SetOptions(o);
    }
    // X 15 is 7 pixels into "xy", nearest to the boundary after the first letter, so the expected
    // HTML stands between x and y.
    e->Drop(THtDropData{kDropFormatHTML, c.Dropped}, TPoint{15, 12});
    EXPECT_EQ(Body(e), String(u"<p>x") + c.Expected + u"y</p>\n") << c.Dropped;
    delete e;
  }
}

TEST_F(HtmlEditorDropGui, PictureFilesAreEmbeddedAtTheDropPointAlignedByTheFifthTheyFallInAndUndoneInOneStep) {
  struct TCase {
    const char* Name;
    Integer X;
    std::vector<const char*> Files;
    size_t Pictures;
    const Char* Align;
    Boolean Readable = true;
  };
  // Taking the editor's 400 pixels, a fifth is 80: X 20 lies in the first, 200 in the third and
  // 340 in the last, which starts at 320. SetUp doesn't create missing.gif, yet its case expects
  // an img with an empty source and an undo step.
  const TCase cases[] = {
      {"left fifth", 20, {"a b.png"}, 1, u"left"},
      {"middle", 200, {"a b.png"}, 1, u""},
      {"right fifth", 340, {"a b.png"}, 1, u"right"},
      {"a text file is skipped", 200, {"notes.txt"}, 0, u""},
      {"two pictures around a text file", 200, {"a b.png", "notes.txt", "second.PNG"}, 2, u""},
      {"a file that cannot be read gives an empty picture", 200, {"missing.gif"}, 1, u"", false},
  };
  for (const TCase& c : cases) {
    THtmlEditor* e = NewEditor(u"<p>hello world here</p>");
    const String before = Body(e);
    std::vector<String> paths;
    for (const char* f : c.Files) paths.push_back(Path(f));
    e->Drop(FileList(paths), TPoint{c.X, 12});
    const std::vector<TElement*> images = Images(e);
    ASSERT_EQ(images.size(), c.Pictures) << c.Name;
    const String html = Body(e);
    EXPECT_EQ(html.find(u"file:"), String::npos) << c.Name;
    // Looks for the bare directory too, since a local path could get in without the "file:"
    // scheme.
    EXPECT_EQ(html.find(Utf8ToUtf16(FDir.string())), String::npos) << c.Name;
    for (TElement* img : images) {
      const String src = static_cast<TImageElement*>(img)->Url();
      // Searching backwards from position 0 can match only at the start, so this tests the prefix
      // of the data URL.
      if (c.Readable)
        EXPECT_EQ(src.rfind(u"data:image/png;base64,iVBORw0KGgo", 0), 0u) << c.Name;
      else
        EXPECT_EQ(src, u"") << c.Name;
      EXPECT_EQ(img->GetAttribute(u"align"), c.Align) << c.Name;
    }
    // Two pictures from one drop still make one step, and a drop that inserts none makes no step.
    EXPECT_EQ(e->History->Count(), c.Pictures ? 1 : 0) << c.Name;
    if (c.Pictures) {
      e->Undo();
      EXPECT_EQ(Body(e), before) << c.Name;
    }
    delete e;
  }
}

// Three files are dropped. For the first, the plain handler swaps the bytes and the extended one
// leaves Handled false, so it is embedded. For the second, the extended handler sets Handled, so
// it isn't inserted. The third reaches neither handler, which is why both counters stop at 2 and
// one picture remains.
TEST_F(HtmlEditorDropGui, PictureHandlersSeeEachFileAndHandledStopsItAndAllLaterOnes) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  int plain = 0, extended = 0;
  // The first handler may change the bytes: the embedded picture is what it gives.
  e->fOnPrepareClipboardImage = [&](TObject* Sender, THtBytes& Bytes) {
    EXPECT_EQ(Sender, e);
    // Holds on the second call as well, so the bytes swapped in for the first file don't carry
    // over to the next.
    EXPECT_EQ(Bytes.size(), sizeof kPng);
    if (++plain == 1) Bytes = THtBytes{'G', 'I', 'F', '8', '9', 'a'};
  };
  e->fOnPrepareClipboardImageEx = [&](TObject*, THtBytes&, Boolean& Handled) { Handled = ++extended == 2; };
  e->Drop(FileList({Path("a b.png"), Path("second.PNG"), Path("a b.png")}), TPoint{200, 12});
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(extended, 2);
  const std::vector<TElement*> images = Images(e);
  ASSERT_EQ(images.size(), 1u);
  // The dropped file is named .png, so the gif type shows that the data URL's type follows the
  // bytes the handler left, not the file name.
  EXPECT_EQ(static_cast<TImageElement*>(images[0])->Url().rfind(u"data:image/gif;base64,", 0), 0u);
  // Handled on the first file inserts nothing and leaves no undo step.
  THtmlEditor* f = NewEditor(u"<p>hello</p>");
  f->fOnPrepareClipboardImageEx = [](TObject*, THtBytes&, Boolean& Handled) { Handled = true; };
  f->Drop(FileList({Path("a b.png")}), TPoint{200, 12});
  EXPECT_TRUE(Images(f).empty());
  EXPECT_EQ(f->History->Count(), 0);
}

TEST_F(HtmlEditorDropGui, TheDropTargetFollowsReadOnlyAndAReadOnlyEditorTakesNoDrop) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  ASSERT_NE(e->DropTarget(), nullptr);
  EXPECT_TRUE(e->DropTarget()->Registered());
  e->SetReadOnly(true);
  EXPECT_FALSE(e->DropTarget()->Registered());
  const String before = Body(e);
  // Calling Drop directly bypasses the unregistered target, so this checks that the editor itself
  // refuses the drop while read-only.
  e->Drop(FileList({Path("a b.png")}), TPoint{200, 12});
  EXPECT_EQ(Body(e), before);
  e->SetReadOnly(false);
  EXPECT_TRUE(e->DropTarget()->Registered());
}

}  // namespace
}  // namespace ht

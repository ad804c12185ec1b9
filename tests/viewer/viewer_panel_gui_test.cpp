// The viewer panel on a real display: when it has a document and which, rebuilding from its lines (also from its
// own click handlers), loading, painting by clip, repaint requests, automatic height and the request wiring.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "layout/overflow_data.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/clipboard.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// The panel with its input handlers reachable, as the desktop would call them.
class TTestPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  using THtPanel::MouseDown;
  using THtPanel::MouseUp;
  void Click(Integer X, Integer Y) {
    MouseDown(mbLeft, TShiftState{ssLeft}, X, Y);
    MouseUp(mbLeft, TShiftState{}, X, Y);
  }
};

// Records what the document hands its script adapter.
class TRecordingAdapter : public THtScriptAdapter {
 public:
  void Clear() override {
    ++Clears;
    Scripts.clear();
    Types.clear();
  }
  int Clears = 0;
  void Run(TElement*, const String& Event, const String& Script) override { Runs.push_back(Event + u":" + Script); }
  std::vector<String> Runs;
  void AddScript(const String& Script, const String& ScriptType) override {
    Scripts.push_back(Script);
    Types.push_back(ScriptType);
  }
  std::vector<String> Scripts, Types;
};

class ViewerPanel : public TPanelFormTest {
 protected:
  ViewerPanel() : TPanelFormTest(320, 240, false) {}
  // A panel owned by the form, on the test canvas, 200 x 100, not yet parented.
  TTestPanel* NewPanel() {
    auto* p = new TTestPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 200, 100);
    return p;
  }
  TTestPanel* ParentedPanel(const String& Html) {
    TTestPanel* p = NewPanel();
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    return p;
  }
  static String BodyText(THtPanel* P) { return P->Doc() ? P->Doc()->InnerText() : u"<no document>"; }

};

TEST_F(ViewerPanel, NoParentNoDocumentAndParentingMakesOne) {
  TTestPanel* p = NewPanel();
  EXPECT_EQ(p->Doc(), nullptr);
  p->HTML().SetText(u"<p>first</p>");
  // Lists are not connected before the panel has a parent: still nothing.
  EXPECT_EQ(p->Doc(), nullptr);
  EXPECT_EQ(p->Scale(), 100);
  EXPECT_EQ(p->Screen2Doc(10, 10).X, 0);
  p->SetParent(FForm.get());
  ASSERT_NE(p->Doc(), nullptr);
  EXPECT_NE(BodyText(p).find(u"first"), String::npos);
  EXPECT_EQ(p->Doc()->Control, p);
  // Every later change of a list rebuilds.
  THtDocument* before = p->Doc();
  p->HTML().SetText(u"<p>second</p>");
  EXPECT_NE(BodyText(p).find(u"second"), String::npos);
  (void)before;
  // Without a parent a change leaves the panel without a document.
  p->SetParent(nullptr);
  p->HTML().SetText(u"<p>third</p>");
  EXPECT_EQ(p->Doc(), nullptr);
}

TEST_F(ViewerPanel, HTMLSetInOnElementClickRebuildsAfterTheClick) {
  TTestPanel* p = ParentedPanel(u"<body style='margin:0'><div id=a style='height:60px'>click me</div></body>");
  ASSERT_NE(p->Doc(), nullptr);
  THtDocument* clicked = p->Doc();
  int clicks = 0;
  bool sameDocumentInHandler = false;
  p->OnElementClick = [&](TElement* E) {
    ++clicks;
    if (clicks > 1) return;
    p->HTML().SetText(u"<p>replaced</p>");
    // The document that reported the click is still the panel's while its handlers run.
    sameDocumentInHandler = p->Doc() == clicked && E->Document == clicked;
  };
  // Hit testing works on what was painted, as on the screen.
  p->PaintTo(nullptr, TRect{});
  p->Click(10, 10);
  EXPECT_GE(clicks, 1);
  EXPECT_TRUE(sameDocumentInHandler);
  ASSERT_NE(p->Doc(), nullptr);
  EXPECT_NE(BodyText(p).find(u"replaced"), String::npos);
}

// A message's fixed box over the whole window with the largest z-index takes the clicks meant for the host's own
// content; a host that confines messages keeps it inside the message's container.
TEST_F(ViewerPanel, AConfiningHostKeepsAMessagesFixedBoxInsideItsContainer) {
  const String html =
      u"<body style='margin:0'><div id=host style='height:30px'>host</div><div class=bubble style='height:30px'>hi"
      u"<div id=fake style='position:fixed;left:0;top:0;right:0;bottom:0;z-index:2147483647;background:red'>"
      u"Password?</div></div></body>";
  for (const bool confine : {false, true}) {
    SCOPED_TRACE(confine ? "confined" : "not confined");
    TTestPanel* p = NewPanel();
    p->ConfineMessages = confine;
    p->MessageClasses = u" other  bubble ";
    p->HTML().SetText(html);
    p->SetParent(FForm.get());
    ASSERT_NE(p->Doc(), nullptr);
    EXPECT_EQ(p->Doc()->ConfineMessages, confine);
    EXPECT_EQ(p->Doc()->MessageClasses, (std::vector<String>{u"other", u"bubble"}));
    p->PaintTo(nullptr, TRect{});
    TElement* clicked = nullptr;
    p->OnElementClick = [&](TElement* E) {
      if (!clicked) clicked = E;
    };
    p->Click(150, 10);
    ASSERT_NE(clicked, nullptr);
    bool onFake = false;
    for (TElement* e = clicked; e; e = e->Parent()) onFake = onFake || e->GetAttribute(u"id") == u"fake";
    EXPECT_EQ(onFake, !confine);
    delete p;
  }
}

TEST_F(ViewerPanel, Scale150SurvivesAReload) {
  TTestPanel* p = ParentedPanel(u"<p>one</p>");
  p->SetScale(150);
  EXPECT_EQ(p->Scale(), 150);
  p->HTML().SetText(u"<p>two</p>");
  EXPECT_EQ(p->Scale(), 150);
  EXPECT_NE(BodyText(p).find(u"two"), String::npos);
  p->LoadFromString(u"<p>three</p>");
  EXPECT_EQ(p->Scale(), 150);
}

TEST_F(ViewerPanel, ADPIChangeKeepsTheZoomPercentage) {
  TTestPanel* p = ParentedPanel(u"<p>x</p>");
  p->SetScale(125);
  p->SetDPI(192);
  EXPECT_EQ(p->CurrentDPI, 192);
  EXPECT_EQ(p->Doc()->DPI(), 192);
  EXPECT_EQ(p->Scale(), 125);
  EXPECT_FLOAT_EQ(p->Doc()->Surface->ScaleFactor(), 2.5f);
  // Without a document only the DPI changes.
  TTestPanel* q = NewPanel();
  q->SetDPI(144);
  EXPECT_EQ(q->CurrentDPI, 144);
  EXPECT_EQ(q->Doc(), nullptr);
}

TEST_F(ViewerPanel, Screen2DocTakesOffsetsAndScaleIntoAccount) {
  TTestPanel* p = NewPanel();
  p->VerticalScrollBar = hsbAuto;
  p->HTML().SetText(u"<body style='margin:0'><div style='height:2000px'></div></body>");
  p->SetParent(FForm.get());
  FForm->Show();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return p->Doc()->PaintCount > 0; }, 10000));
  p->SetScale(200);
  p->Scroll(0, 60, false);
  const TPoint origin = p->ClientToScreen(TPoint{0, 0});
  const TPoint d = p->Screen2Doc(origin.X + 30, origin.Y + 40);
  EXPECT_EQ(d.X, 15);
  EXPECT_EQ(d.Y, 50);
}

TEST_F(ViewerPanel, LoadFromStringLeavesTheHTMLLines) {
  TTestPanel* p = ParentedPanel(u"<p>from the lines</p>");
  p->LoadFromString(u"<p>direct</p>");
  EXPECT_NE(BodyText(p).find(u"direct"), String::npos);
  EXPECT_EQ(p->HTML().Text(), u"<p>from the lines</p>\n");
  // The next rebuild takes the lines again.
  p->Styles().SetText(u"p { color: red }");
  EXPECT_NE(BodyText(p).find(u"from the lines"), String::npos);
}

TEST_F(ViewerPanel, ARebuildKeepsANonZeroBackgroundAndHandsTheScriptOver) {
  TRecordingAdapter adapter;
  TTestPanel* p = NewPanel();
  p->SetScriptAdapter(&adapter);
  p->Script().SetText(u"var a = 1;");
  p->HTML().SetText(u"<p>x</p>");
  p->SetParent(FForm.get());
  ASSERT_NE(p->Doc(), nullptr);
  ASSERT_FALSE(adapter.Types.empty());
  // Cleared for the new document, then given the panel's script.
  EXPECT_GE(adapter.Clears, 1);
  ASSERT_EQ(adapter.Types.size(), 1u);
  EXPECT_EQ(adapter.Types.back(), u"passcript");
  EXPECT_EQ(adapter.Scripts.back(), u"var a = 1;\n");
  p->Doc()->DefaultBackgroundColor = 0xFF00FF00u;
  p->HTML().SetText(u"<p>y</p>");
  EXPECT_EQ(p->Doc()->DefaultBackgroundColor, 0xFF00FF00u);
  p->SetScriptAdapter(nullptr);
}

TEST_F(ViewerPanel, TheNewDocumentIsWiredToThePanel) {
  TTestPanel* p = NewPanel();
  p->CurrentFile = u"/tmp/somewhere/page.html";
  p->SetColor(clWhite);
  p->HTML().SetText(u"<p>x</p>");
  p->SetParent(FForm.get());
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->CurrentFile, p->CurrentFile);
  EXPECT_EQ(d->DPI(), p->CurrentDPI);
  EXPECT_EQ(d->DefaultBackgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(d->DefaultTextColor, 0xFF000000u);
  // "Tahoma" 16 pixels: 12 points, 16 CSS pixels.
  EXPECT_FLOAT_EQ(d->DefaultFontSize, 16.0f);
  // The document asks the panel for every URL and image: it never reads a local file by itself.
  EXPECT_TRUE(static_cast<bool>(d->OnGetUrl));
  EXPECT_TRUE(static_cast<bool>(d->OnGetImage));
  EXPECT_TRUE(static_cast<bool>(d->OnGetImageObject));
  EXPECT_TRUE(static_cast<bool>(d->OnGetParam));
}

// The panel's font becomes the document's default family only when it is an outline family the machine has (or
// one the font configuration stands in for with the same metrics); otherwise the document keeps its own.
TEST_F(ViewerPanel, TheFontNameReachesTheDocumentOnlyForAKnownFamily) {
  const struct {
    const char16_t* Font;
    const char16_t* Expected;
  } cases[] = {
      {u"DejaVu Sans", u"DejaVu Sans"},
      {u"Liberation Serif", u"Liberation Serif"},
      {u"No Such Family Anywhere", u"Times New Roman"},
  };
  for (const auto& c : cases) {
    TTestPanel* p = NewPanel();
    p->Font().SetName(c.Font);
    p->Font().SetHeight(-20);
    p->HTML().SetText(u"<p>x</p>");
    p->SetParent(FForm.get());
    ASSERT_NE(p->Doc(), nullptr);
    EXPECT_EQ(p->Doc()->DefaultFontName, String(c.Expected)) << Utf16ToUtf8(c.Font);
    EXPECT_FLOAT_EQ(p->Doc()->DefaultFontSize, 20.0f) << Utf16ToUtf8(c.Font);
    delete p;
  }
}

TEST_F(ViewerPanel, AnEmptyClipPaintsAllAndAClipOutsideNothing) {
  TTestPanel* p = ParentedPanel(u"<p>paint me</p>");
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  const Integer before = d->PaintCount;
  p->PaintTo(nullptr, TRect{});
  EXPECT_EQ(d->PaintCount, before + 1);
  EXPECT_EQ(d->Scene.ClipRect.Right, 200);
  EXPECT_EQ(d->Scene.ClipRect.Bottom, 100);
  p->PaintTo(nullptr, TRect{300, 300, 400, 400});
  EXPECT_EQ(d->PaintCount, before + 1);
  // A clip that meets the client area paints.
  p->PaintTo(nullptr, TRect{150, 50, 400, 400});
  EXPECT_EQ(d->PaintCount, before + 2);
}

TEST_F(ViewerPanel, ARepaintAskedDuringThePaintInvalidatesAgain) {
  TTestPanel* p = ParentedPanel(u"<p>paint me</p>");
  FForm->Show();
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return d->PaintCount > 0; }, 10000));
  int asks = 0;
  d->BeforeEndScene = [&](TObject*, THtCanvasScene&) {
    // Only noted while the paint runs.
    if (asks++ == 0) d->Repaint();
  };
  const Integer before = d->PaintCount;
  p->Repaint();
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return d->PaintCount >= before + 2; }, 10000));
  EXPECT_FALSE(d->NeedRepaint);
}

TEST_F(ViewerPanel, AutoHeightTakesTheContentHeight) {
  TTestPanel* p = ParentedPanel(u"<body style='margin:0'><div style='height:150px'></div></body>");
  EXPECT_EQ(p->Height(), 100);
  p->SetAutoHeight(true);
  EXPECT_EQ(p->Height(), 150);
  p->HTML().SetText(u"<body style='margin:0'><div style='height:230px'></div></body>");
  EXPECT_EQ(p->Height(), 230);
  // Content taller than any window: the panel stops at the largest side a window can have.
  p->HTML().SetText(u"<body style='margin:0'><div style='height:5000000px'></div></body>");
  EXPECT_EQ(p->Height(), kMaxPanelSide);
}

TEST_F(ViewerPanel, LocationNamesLocalFilesAsFileURLs) {
  TTestPanel* p = NewPanel();
  const struct {
    const char16_t* Current;
    const char16_t* Location;
  } cases[] = {
      {u"/home/a/page.html", u"file:///home/a/page.html"},
      {u"https://example.org/x.html", u"https://example.org/x.html"},
      {u"http://example.org/", u"http://example.org/"},
      {u"file:///home/a/b.html", u"file:///home/a/b.html"},
      {u"", u"file://"},
  };
  for (const auto& c : cases) {
    p->CurrentFile = c.Current;
    EXPECT_EQ(p->Location(), String(c.Location)) << Utf16ToUtf8(c.Current);
  }
}

TEST_F(ViewerPanel, TheRepaintMessageBringsStylesAndLayoutUpToDate) {
  TTestPanel* p = ParentedPanel(u"<p>x</p>");
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  d->NeedRecalc = true;
  d->Changed = true;
  HtSendMessage(p->Handle(), WM_HTREPAINT, 0, 0);
  EXPECT_FALSE(d->NeedRecalc);
  EXPECT_FALSE(d->Changed);
}

TEST_F(ViewerPanel, LoadFromFileReadsTheFileAndAMissingOneChangesNothing) {
  const fs::path dir = fs::temp_directory_path() / ("ht_viewer_panel_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "page.html") << "\xEF\xBB\xBF<p>caf\xC3\xA9</p>";
  TTestPanel* p = ParentedPanel(u"<p>before</p>");
  const String file = Utf8ToUtf16((dir / "page.html").string());
  p->LoadFromFile(file);
  EXPECT_EQ(p->CurrentFile, file);
  EXPECT_EQ(p->HTML().Encoding(), seUTF8);
  EXPECT_NE(BodyText(p).find(u"caf\u00e9"), String::npos);
  // A missing file, a folder and a pipe (which would block a read) are refused and change nothing.
  EXPECT_ANY_THROW(p->LoadFromFile(Utf8ToUtf16((dir / "missing.html").string())));
  EXPECT_ANY_THROW(p->LoadFromFile(Utf8ToUtf16(dir.string())));
  ASSERT_EQ(mkfifo((dir / "pipe.html").c_str(), 0600), 0);
  EXPECT_ANY_THROW(p->LoadFromFile(Utf8ToUtf16((dir / "pipe.html").string())));
  EXPECT_EQ(p->CurrentFile, file);
  EXPECT_NE(BodyText(p).find(u"caf\u00e9"), String::npos);
  fs::remove_all(dir);
}

// Document-driven reads of local files go through the panel's requests, which keep to the allowed folders: a name
// climbing out of the document's folder or an absolute name elsewhere answers nothing; a file beside it is read.
TEST_F(ViewerPanel, DocumentDrivenLocalReadsStayInsideTheAllowedFolders) {
  const fs::path dir = fs::temp_directory_path() / ("ht_viewer_reads_" + std::to_string(getpid()));
  fs::create_directories(dir / "doc");
  std::ofstream(dir / "secret.txt") << "secret";
  std::ofstream(dir / "doc" / "inside.txt") << "inside";
  TTestPanel* p = NewPanel();
  p->CurrentFile = Utf8ToUtf16((dir / "doc" / "page.html").string());
  p->HTML().SetText(u"<p>x</p>");
  p->SetParent(FForm.get());
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetURL(u"inside.txt", nullptr), u"inside");
  const char16_t* refused[] = {u"../secret.txt", u"../../secret.txt", u"/etc/passwd", u"file:///etc/passwd"};
  for (const char16_t* url : refused) {
    EXPECT_EQ(d->GetURL(url, nullptr), u"") << Utf16ToUtf8(url);
    EXPECT_TRUE(p->DoGetImage(d, url, nullptr).empty()) << Utf16ToUtf8(url);
  }
  fs::remove_all(dir);
}

TEST_F(ViewerPanel, AutoBarsFollowTheContentAndScrollingMovesTheOffsets) {
  TTestPanel* p = NewPanel();
  p->SetBounds(0, 0, 300, 200);
  p->VerticalScrollBar = hsbAuto;
  p->HorizontalScrollBar = hsbAuto;
  p->HTML().SetText(u"<body style='margin:0'><div style='height:1000px'>tall</div></body>");
  p->SetParent(FForm.get());
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(p->VBarVisible);
  EXPECT_FALSE(p->HBarVisible);
  EXPECT_EQ(p->ClientWidth(), 300 - p->VBar()->Thickness());
  EXPECT_EQ(p->ClientHeight(), 200);
  // The document is laid out for the room beside the bar.
  EXPECT_EQ(d->ClientWidth, p->ClientWidth());
  int scrolls = 0;
  p->OnScroll = [&](TObject*) { ++scrolls; };
  p->Scroll(0, 50, false);
  EXPECT_EQ(p->OffsetY, 50);
  EXPECT_EQ(p->VBar()->Position(), 50);
  p->Scroll(0, 5000, false);
  EXPECT_EQ(p->OffsetY, 1000 - 200);
  p->Scroll(0, 10, false);  // at the end: no move, no event
  EXPECT_EQ(scrolls, 2);
  // Short content: the bar goes and the document takes the whole width again.
  p->HTML().SetText(u"<body style='margin:0'><div style='height:50px'>short</div></body>");
  EXPECT_FALSE(p->VBarVisible);
  EXPECT_EQ(p->OffsetY, 0);
  EXPECT_EQ(p->Doc()->ClientWidth, 300);
}

TEST_F(ViewerPanel, CopyCommandsPutTheDocumentOrItsSelectionOnTheClipboard) {
  TTestPanel* p = ParentedPanel(u"<p>alpha <b>beta</b></p>");
  p->CurrentFile = u"/tmp/page.html";
  p->CopytoClipboard();
  ASSERT_TRUE(THtClipboard::HasHTML());
  EXPECT_NE(THtClipboard::GetHTML().find(u"<b>beta</b>"), String::npos);
  EXPECT_NE(THtClipboard::GetText().find(u"alpha beta"), String::npos);
  // Nothing selected: the clipboard keeps what it has.
  p->HTML().SetText(u"<p>gamma</p>");
  p->CopySelectiontoClipboard();
  EXPECT_NE(THtClipboard::GetText().find(u"alpha beta"), String::npos);
  p->PaintTo(nullptr, TRect{});
  p->Doc()->Selection->SelectAll();
  ASSERT_FALSE(p->Doc()->Selection->Empty());
  p->CopySelectiontoClipboard();
  const String html = THtClipboard::GetHTML();
  EXPECT_NE(html.find(u"<p>gamma</p>"), String::npos);
  EXPECT_EQ(html.find(u"alpha"), String::npos);
}

// An element whose overflow scrolls gets native bars on the panel when one is first shown, both as thick as a
// horizontal bar is high, placed along its border box; a user move scrolls it and runs its "scroll" event.
TEST_F(ViewerPanel, OverflowBarsAreNativeBarsOnThePanel) {
  TRecordingAdapter adapter;
  TTestPanel* p = NewPanel();
  p->SetBounds(0, 0, 300, 200);
  p->SetScriptAdapter(&adapter);
  p->HTML().SetText(
      u"<body style='margin:0'><div id=fits style='overflow:auto;height:40px'>short</div>"
      u"<div id=s onscroll='moved' style='overflow:auto;width:120px;height:60px;padding:5px;border:2px solid'>"
      u"<div style='height:400px'>tall</div></div></body>");
  p->SetParent(FForm.get());
  THtDocument* d = p->Doc();
  ASSERT_NE(d, nullptr);
  d->EnableAttributeScripts = true;
  p->PaintTo(nullptr, TRect{});
  TElement* fits = d->GetElementbyId(u"fits");
  TElement* s = d->GetElementbyId(u"s");
  ASSERT_TRUE(fits && s);
  // Content that fits makes no bars at all.
  ASSERT_NE(fits->Overflow(), nullptr);
  EXPECT_FALSE(fits->Overflow()->HasBars());
  TOverflowData* o = s->Overflow();
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->HasBars());
  EXPECT_EQ(dynamic_cast<THtHeadlessScrollBar*>(o->VBar.get()), nullptr);
  EXPECT_TRUE(o->VBar->Visible());
  EXPECT_FALSE(o->HBar->Visible());
  EXPECT_EQ(o->BarSize(), o->HBar->Thickness());
  // Right edge of the border box (2 + 5 + 120 + 5 + 2 = 134 wide, 40 down), padding box high (70).
  const TRect r = o->VBar->Bounds();
  EXPECT_EQ(r.Right, 134);
  EXPECT_EQ(r.Left, 134 - o->BarSize());
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Bottom - r.Top, 70);
  // The user drags the bar.
  o->VBar->SetPositionSilently(100);
  ASSERT_TRUE(static_cast<bool>(o->VBar->OnChange));
  o->VBar->OnChange(o->VBar.get());
  EXPECT_EQ(o->VOffset(), 100);
  EXPECT_TRUE(d->NeedRepaint);
  ASSERT_FALSE(adapter.Runs.empty());
  EXPECT_EQ(adapter.Runs.back(), u"scroll:moved");
  p->SetScriptAdapter(nullptr);
}

}  // namespace
}  // namespace ht

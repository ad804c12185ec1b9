// The editor's whole-document operations on a display: the running page header and footer, saving in each
// encoding (and a failed save changing nothing), the contents and search lists, and what a drop or a resize of an
// element leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/editor_gui_helpers.h"
#include "editor/html_editor.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

class HtmlEditorPage : public TPanelFormTest {
 protected:
  HtmlEditorPage() : TPanelFormTest(420, 320, false) {}

  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
    TPanelFormTest::TearDown();
  }

  THtmlEditor* Editor(const String& Html) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    e->fAfterSave = [this](TObject*) { ++Saves; };
    return e;
  }
  static TElement* ById(THtmlEditor* E, const String& Id) {
    for (TElement* e = E->Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  static Integer CountClass(THtmlEditor* E, const String& Class) {
    Integer n = 0;
    for (TElement* e = E->Doc(); e; e = e->NextElement())
      if (e->GetAttribute(u"class") == Class) ++n;
    return n;
  }
  fs::path Scratch() {
    if (Dir.empty()) {
      std::string pattern = (fs::temp_directory_path() / "ht_editor_save_XXXXXX").string();
      EXPECT_NE(mkdtemp(pattern.data()), nullptr);
      Dir = pattern;
    }
    return Dir;
  }
  static std::string Read(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path Dir;
  Integer Saves = 0;
};

TEST_F(HtmlEditorPage, HeaderAndFooterLiveInOneRunningElementEachFirstInTheBody) {
  THtmlEditor* e = Editor(u"<p>text</p>");
  e->SetPageFooter(u"one");
  e->SetPageFooter(u"<b>two</b>");
  EXPECT_EQ(CountClass(e, u"footer"), 1);
  EXPECT_EQ(e->GetPageFooter(), u"<b>two</b>");
  e->SetPageHeader(u"top");
  TElement* first = AsElement(e->Doc()->Body()->GetNode(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetAttribute(u"class"), u"header");
  EXPECT_EQ(e->GetPageHeader(), u"top");
  // Neither an undo step nor a change to save.
  EXPECT_EQ(e->History->Count(), 0);
  EXPECT_FALSE(e->Modified());

  // A running "heading" of another class is the header.
  THtmlEditor* f = Editor(u"<div class=\"top\" style=\"position: running(heading)\">old</div><p>x</p>");
  EXPECT_EQ(f->GetPageHeader(), u"old");
  f->SetPageHeader(u"new");
  EXPECT_EQ(CountClass(f, u"header"), 0);
  EXPECT_EQ(f->GetPageHeader(), u"new");
  EXPECT_EQ(f->GetPageFooter(), u"");
}

TEST_F(HtmlEditorPage, SaveWritesEachEncodingAndReportsTheFile) {
  const struct {
    THtmlEncoding Encoding;
    std::string Start;       // the first bytes
    std::string Contains;    // "é" as the encoding writes it
  } cases[] = {
      {heDefault, "\xEF\xBB\xBF", "caf\xC3\xA9"},
      {heUTF8, "\xEF\xBB\xBF", "caf\xC3\xA9"},
      {heUTF16, "\xFF\xFE", std::string("c\0a\0f\0\xE9\0", 8)},
      {heANSI, "<", "caf\xE9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Encoding));
    THtmlEditor* e = Editor(u"<p>caf\u00E9</p>");
    e->SetModified(true);
    e->SetEncoding(c.Encoding);
    const fs::path file = Scratch() / "out.html";
    const Integer saves = Saves;
    e->SavetoFile(Utf8ToUtf16(file.string()));
    const std::string bytes = Read(file);
    EXPECT_EQ(bytes.substr(0, c.Start.size()), c.Start);
    EXPECT_NE(bytes.find(c.Contains), std::string::npos);
    EXPECT_EQ(e->CurrentFile, Utf8ToUtf16(file.string()));
    EXPECT_FALSE(e->Modified());
    EXPECT_EQ(Saves, saves + 1);
  }
}

TEST_F(HtmlEditorPage, AFailedSaveKeepsTheOldFileAndTheEditorsState) {
  THtmlEditor* e = Editor(u"<p>new text</p>");
  const fs::path old = Scratch() / "old.html";
  std::ofstream(old, std::ios::binary) << "old contents";
  e->SavetoFile(Utf8ToUtf16(old.string()));
  e->SetModified(true);
  const std::string saved = Read(old);
  const Integer saves = Saves;
  // A folder that does not exist takes no file.
  const String missing = Utf8ToUtf16((Scratch() / "gone" / "x.html").string());
  EXPECT_THROW(e->SavetoFile(missing), Exception);
  EXPECT_EQ(e->CurrentFile, Utf8ToUtf16(old.string()));
  EXPECT_TRUE(e->Modified());
  EXPECT_EQ(Saves, saves);
  EXPECT_EQ(Read(old), saved);
}

TEST_F(HtmlEditorPage, ContentsAndSearchListsComeFromTheDocument) {
  THtmlEditor* e = Editor(u"<h1>Alpha</h1><p>one word</p><h2>Beta</h2><p>word two</p>");
  const String toc = e->CreateTableofContents();
  EXPECT_NE(toc.find(u"Alpha"), String::npos);
  EXPECT_LT(toc.find(u"Alpha"), toc.find(u"Beta"));
  EXPECT_NE(e->CreateSearchResult(u"word").find(u"<a"), String::npos);
}

TEST_F(HtmlEditorPage, ADroppedElementChangesSidesNearTheEdges) {
  const struct {
    const Char* Style;  // the element's own style
    double AtWidth;     // the drop's x as a share of the document's width, or
    Integer FromLeft;   // ... pixels from the left (>= 0) or from the right (< 0) when AtWidth is 0
    const Char* Float;  // the float declared afterwards ("" none)
  } cases[] = {
      {u"", 0, -10, u"right"},     {u"", 0, 10, u"left"},
      {u"", 0.5, 0, u""},          {u"float: left", 0.75, 0, u"right"},
      {u"float: right", 0.3, 0, u"left"}, {u"float: right", 0.5, 0, u"right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Style) + " " + std::to_string(c.AtWidth) + " " + std::to_string(c.FromLeft));
    THtmlEditor* e = Editor(String(u"<p>text</p><div id=\"d\" style=\"position: relative; width: 50px; ") +
                            c.Style + u"\">box</div>");
    TElement* d = ById(e, u"d");
    ASSERT_NE(d, nullptr);
    const Single w = e->Doc()->CalcWidth();
    const Integer x = c.AtWidth > 0 ? static_cast<Integer>(c.AtWidth * w)
                                    : (c.FromLeft >= 0 ? c.FromLeft : static_cast<Integer>(w) + c.FromLeft);
    const Integer undo = e->History->Count();
    e->DoElementDragEnd(d, TPoint{x, 5});
    // The declaration as the style attribute writes it, blanks aside.
    const auto compact = [](String S) {
      S.erase(std::remove(S.begin(), S.end(), u' '), S.end());
      return S;
    };
    const String style = compact(d->GetAttribute(u"style"));
    const String expected = c.Float[0] ? String(u"float:") + c.Float : String();
    if (c.Float[0]) {
      EXPECT_NE(style.find(expected), String::npos) << Utf16ToUtf8(style);
    } else {
      EXPECT_EQ(style.find(u"float"), String::npos) << Utf16ToUtf8(style);
    }
    // A side change is one undo step of its own; the element is relative, so it stays where the drag put it.
    const Boolean changed = c.Style != String(u"float: ") + c.Float && c.Float[0];
    EXPECT_EQ(e->History->Count(), undo + (changed ? 1 : 0));
    if (changed) {
      e->Undo();
      d = ById(e, u"d");
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(compact(d->GetAttribute(u"style")).find(expected), String::npos);
    }
  }
}

TEST_F(HtmlEditorPage, AResizedPictureLosesItsSizeAttributesACellKeepsThem) {
  THtmlEditor* e = Editor(
      u"<p><img id=\"i\" width=\"40\" height=\"30\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"></p>"
      u"<table><tr><td id=\"c\" width=\"40\" height=\"30\">x</td></tr></table>");
  for (const Char* id : {u"i", u"c"}) {
    TElement* el = ById(e, id);
    ASSERT_NE(el, nullptr);
    THtDocument* d = e->Doc();
    d->SizingElement = el;
    d->FUserWidth = 60;
    d->FUserHeight = 45;
    // The editor's part of the end of a resize: the viewer's own (ApplyUserSize) is its business.
    e->DoElementResizeEnd(el);
    d->SizingElement = nullptr;
    const Boolean picture = String(id) == u"i";
    EXPECT_EQ(el->HasAttribute(u"width"), !picture) << Utf16ToUtf8(id);
    EXPECT_EQ(el->HasAttribute(u"height"), !picture) << Utf16ToUtf8(id);
  }
}

}  // namespace
}  // namespace ht

// Pictures and inline frames under hostile markup and unusual lives: embedded pictures that must survive being
// written out, pictures and frames that move to another document, frames that name their own file by another
// spelling or multiply at every level, and sizes that do not convert.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/url_routines.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/answering_document_helpers.h"
#include "document/document_test_helpers.h"
#include "document/file_access.h"
#include "document/image_test_helpers.h"
#include "document/load_budget.h"
#include "elements/image_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using image_test::Png;
using testing::Calls;

// The answering document, with the frames and the body written back.
struct THostileDocument : image_test::TAnsweringDocument {
  TIFrameElement* Frame(const char16_t* Id) { return static_cast<TIFrameElement*>(P->Get(Id)); }
  std::string Html() { return Utf16ToUtf8(Doc()->Body() ? Doc()->Body()->InnerHTML() : Doc()->InnerHTML()); }
};

// Documents made below a frame, its own included.
int DocumentsBelow(TIFrameElement* F) {
  THtDocument* inner = F->InnerDocument();
  if (!inner) return 0;
  int n = 1;
  for (TElement* e = inner; e; e = e->NextElement())
    if (Is<TIFrameElement>(e)) n += DocumentsBelow(static_cast<TIFrameElement*>(e));
  return n;
}

int TotalFetches(const std::map<String, int>& Fetches) {
  int n = 0;
  for (const auto& [url, count] : Fetches) n += count;
  return n;
}

// Frames absolutely placed over one another, all in view whatever the size of the document they are in.
String StackedFrames(const std::vector<String>& Srcs) {
  String html;
  for (const String& src : Srcs)
    html += u"<iframe style=\"position:absolute; left:0; top:0; width:40px; height:40px\" src=\"" + src +
            u"\"></iframe>";
  return html;
}

// The src attribute of the first img of Html, parsed again in a fresh document.
String SrcAfterReparse(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  for (TElement* e = doc.get(); e; e = e->NextElement())
    if (Is<TImageElement>(e)) return e->GetAttribute(u"src");
  return u"<no img>";
}

// ---- Embedded pictures written out ----------------------------------------------------------------------------------

struct TWriteBackCase {
  const char* Behaviour;
  String Url;
};

TEST(ReplacedHostile, AnEmbeddedPictureIsWrittenBackAsADataUrlThatReadsAsTheSamePicture) {
  const String svg = u"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='8'><rect width='10' height='8'/></svg>";
  const TWriteBackCase cases[] = {
      {"a Base64 PNG", u"data:image/png;base64," + FastBase64Encode(Png(3, 2))},
      {"a Base64 PNG with an upper-case marker", u"data:image/png;BASE64," + FastBase64Encode(Png(3, 2))},
      {"raw SVG text", u"data:image/svg+xml;utf8," + svg},
      {"percent-escaped SVG text", u"data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='4'"
                                   u"%20height='4'%3E%3C/svg%3E"},
      {"text bytes with quotes and markup in the prefix", u"data:image/png;a=\"x\"&b=<y>,AAAA"},
      {"a payload that is no picture", u"data:image/x-unknown;base64,AAAAAAAAAAAAAAAA"},
  };
  for (const TWriteBackCase& c : cases) {
    THostileDocument d;
    d.Load(u"<p><img id=i></p>");
    TImageElement* img = d.Img(u"i");
    img->SetAttribute(u"src", c.Url);
    d.Relayout();
    ASSERT_NE(img->HI, nullptr) << c.Behaviour;
    EXPECT_EQ(img->GetAttribute(u"src"), u"") << c.Behaviour << ": the bytes live in the picture";
    // What is written reads back as a URL of the same bytes: here the very text, or its Base64 re-encoding.
    const String written = SrcAfterReparse(Utf8ToUtf16(d.Html()));
    std::string before, after;
    auto decoded = [](const String& Url) {
      const size_t comma = Url.find(u',');
      const String head = Url.substr(0, comma);
      const String payload = Url.substr(comma + 1);
      if (head.size() >= 7 && SameText(head.substr(head.size() - 7), u";base64")) {
        const THtBytes b = Base64DecodetoBytes(payload);
        return std::string(b.begin(), b.end());
      }
      return Utf16ToUtf8(URLDecode(payload));
    };
    EXPECT_EQ(decoded(written), decoded(c.Url)) << c.Behaviour << ": " << Utf16ToUtf8(written);
    EXPECT_EQ(img->GetAttribute(u"src"), u"") << c.Behaviour << ": writing leaves the text out of memory";
    // A new canvas class drops every picture reference; what is written then is still the picture.
    img->ClearJointMatrices();
    EXPECT_EQ(decoded(SrcAfterReparse(Utf8ToUtf16(d.Html()))), decoded(c.Url)) << c.Behaviour << " (no picture)";
  }
}

// ---- Attributes -------------------------------------------------------------------------------------------------------

struct TSpacingCase {
  const char* Behaviour;
  const char16_t* Value;
  Single Margin;
};

TEST(ReplacedHostile, HspaceAndVspaceTakeANumberAndNothingElse) {
  const TSpacingCase cases[] = {
      {"a number", u"4", 4},
      {"a number with blanks", u" 2.5 ", 2.5},
      {"declarations after the number", u"1px;position:absolute;left:300px;top:0;width:700px;x:1", 0},
      {"a comment and a block", u"1/**/;} p { color: red", 0},
      {"not a number", u"nan", 0},
  };
  for (const TSpacingCase& c : cases) {
    THostileDocument d;
    d.Picture = [](const String&) { return Png(20, 10); };
    d.Load(u"<p>x<img id=i src=\"p.png\" hspace=\"" + String(c.Value) + u"\" vspace=\"" + String(c.Value) +
           u"\"></p>");
    TImageElement* img = d.Img(u"i");
    EXPECT_FLOAT_EQ(img->MarginLeft, c.Margin) << c.Behaviour;
    EXPECT_FLOAT_EQ(img->MarginTop, c.Margin) << c.Behaviour;
    EXPECT_EQ(img->Style()->Position(), epStatic) << c.Behaviour;
    EXPECT_FLOAT_EQ(img->ContentWidth, 20) << c.Behaviour;
  }
}

// ---- Pictures and frames that move to another document --------------------------------------------------------------

TEST(ReplacedHostile, APictureMovedToAnotherDocumentIsAskedForThereAndOutlivesTheOneItLeft) {
  THostileDocument a, b;
  a.Picture = [](const String&) { return Png(20, 10); };
  int askedInB = 0;
  b.Picture = [&](const String&) {
    ++askedInB;
    return Png(20, 10);
  };
  a.Load(u"<p><img id=i src=\"p.png\"></p>");
  b.Load(u"<p id=host>b</p>");
  TImageElement* img = a.Img(u"i");
  ASSERT_NE(img->HI, nullptr);
  b.P->Get(u"host")->Add(img);
  a.P.reset();  // frees the first document and its image cache
  b.Doc()->Changed = true;
  b.Doc()->NeedRecalc = true;
  b.Relayout();
  (void)b.Paint();
  ASSERT_NE(img->HI, nullptr);
  EXPECT_EQ(askedInB, 1);
  EXPECT_FLOAT_EQ(img->ContentWidth, 20);
  EXPECT_NE(b.Html().find("src=\"p.png\""), std::string::npos) << b.Html();
}

TEST(ReplacedHostile, AFrameMovedToAnotherDocumentOutlivesTheOneItLeft) {
  THostileDocument a, b;
  a.Page = [](const String& Url) {
    return Url == u"outer.html" ? StackedFrames({u"inner.html"}) : String(u"<p>inner</p>");
  };
  a.Load(StackedFrames({u"outer.html"}));
  b.Load(u"<p id=host>b</p>");
  TIFrameElement* frame = nullptr;
  for (TElement* e = a.Doc(); e; e = e->NextElement())
    if (Is<TIFrameElement>(e)) frame = static_cast<TIFrameElement*>(e);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->InnerDocument(), nullptr);
  b.P->Get(u"host")->Add(frame);
  a.P.reset();
  b.Doc()->Changed = true;
  b.Doc()->NeedRecalc = true;
  b.Relayout();
  // The nested document lays out its own frame now; the chain above it is the new document's.
  (void)b.Paint();
  EXPECT_EQ(DocumentsBelow(frame), 2);
}

TEST(ReplacedHostile, AFrameWhoseUrlTurnsToARefusedOneShowsThePlaceholderAndNotItsOldPage) {
  THostileDocument r;
  r.Page = [](const String& Url) { return Url == u"a.html" ? String(u"<p>a</p>") : String(); };
  r.Load(u"<iframe id=f style=\"width:40px; height:40px\" src=\"a.html\"></iframe>");
  (void)r.Paint();
  ASSERT_NE(r.Frame(u"f")->InnerDocument(), nullptr);
  // Its own page: refused.
  r.Frame(u"f")->SetAttribute(u"src", u"top.html");
  r.Relayout();
  (void)r.Paint();
  EXPECT_EQ(r.Frame(u"f")->InnerDocument(), nullptr);
  // Back to the page it had: loaded again.
  r.Frame(u"f")->SetAttribute(u"src", u"a.html");
  r.Relayout();
  (void)r.Paint();
  EXPECT_NE(r.Frame(u"f")->InnerDocument(), nullptr);
}

// ---- Frames that multiply or name themselves --------------------------------------------------------------------------

TEST(ReplacedHostile, FramesThatMultiplyAtEveryLevelStopAtAFixedNumberOfDocuments) {
  // Every page holds ten frames of new addresses: four levels would be 11110 documents.
  THostileDocument d;
  d.Page = [](const String& Url) {
    std::vector<String> srcs;
    for (int i = 0; i < 10; ++i) srcs.push_back(Url + u"." + IntToStr(i));
    return StackedFrames(srcs);
  };
  d.Load(StackedFrames({u"a", u"b"}));
  for (int i = 0; i < 3; ++i) (void)d.Paint();
  int documents = 0;
  for (TElement* e = d.Doc(); e; e = e->NextElement())
    if (Is<TIFrameElement>(e)) documents += DocumentsBelow(static_cast<TIFrameElement*>(e));
  EXPECT_GE(documents, 2);
  EXPECT_LE(documents, 2 * TIFrameElement::kMaxDocuments);
  EXPECT_LE(TotalFetches(d.Fetches), 2 * TIFrameElement::kMaxDocuments);
  for (const auto& [url, n] : d.Fetches) EXPECT_EQ(n, 1) << Utf16ToUtf8(url);
}

TEST(ReplacedHostile, FramesNamingLargePagesStopAtAFixedAmountOfTextAndDocuments) {
  // Twenty frames of a page of a million characters (a comment: parsed at once, nothing to lay out) would hold
  // twenty million characters of text; three hundred frames of a small page three hundred documents.
  struct TCase {
    const char* Behaviour;
    int Frames;
    size_t PageSize;
  } cases[] = {{"large pages", 20, 1000000}, {"many small pages", 300, 20}};
  for (const TCase& c : cases) {
    const String page = u"<!--" + String(c.PageSize, u'x') + u"-->";
    {
      THostileDocument d;
      d.Page = [&](const String&) { return page; };
      std::vector<String> srcs;
      for (int i = 0; i < c.Frames; ++i) srcs.push_back(u"p" + IntToStr(i) + u".html");
      d.Load(StackedFrames(srcs));
      (void)d.Paint();
      int built = 0;
      for (TElement* e = d.Doc(); e; e = e->NextElement())
        if (Is<TIFrameElement>(e) && static_cast<TIFrameElement*>(e)->InnerDocument()) ++built;
      EXPECT_GT(built, 0) << c.Behaviour;
      EXPECT_LT(built, c.Frames) << c.Behaviour;
      EXPECT_EQ(TIFrameElement::LiveDocuments(), built) << c.Behaviour;
      EXPECT_LE(TIFrameElement::LiveDocuments(), TIFrameElement::kMaxLiveDocuments) << c.Behaviour;
      EXPECT_LE(TIFrameElement::LiveText(), TIFrameElement::kMaxLiveText) << c.Behaviour;
      for (const auto& [url, n] : d.Fetches) EXPECT_LE(n, 1) << c.Behaviour << ": " << Utf16ToUtf8(url);
    }
    // Freed with their frames.
    EXPECT_EQ(TIFrameElement::LiveDocuments(), 0) << c.Behaviour;
    EXPECT_EQ(TIFrameElement::LiveText(), 0) << c.Behaviour;
  }
}

TEST(ReplacedHostile, TheFramesOfOneLoadStopAtTheLoadsAmountOfPageTextAtEveryLevelAndGiveItBack) {
  // Frames naming one page of 1,000 characters (read once), directly or through a page of frames: each document
  // built counts its text against the load of the document that holds the frames, and past the amount the frames
  // stay empty; what the documents held is given back when they go.
  struct TCase {
    const char* Behaviour;
    const char16_t* Src;  // of every frame of the document
  } cases[] = {{"frames of the document", u"page.html"}, {"frames of a framed page", u"holder.html"}};
  const String page = u"<!--" + String(1000, u'x') + u"-->";
  for (const TCase& c : cases) {
    std::shared_ptr<THtLoadBudget> budget;
    {
      THostileDocument d;
      d.Page = [&](const String& Url) {
        if (Url.find(u"holder") != String::npos) return StackedFrames(std::vector<String>(30, u"page.html"));
        return page;
      };
      d.Load(StackedFrames(std::vector<String>(30, c.Src)),
             [&](THtDocument* doc) {
               budget = doc->LoadBudget;
               budget->MaxFrameText = 10 * static_cast<Int64>(page.size()) + 500;
             });
      for (int i = 0; i < 3; ++i) (void)d.Paint();
      EXPECT_GT(budget->FrameText(), 0) << c.Behaviour;
      EXPECT_LE(budget->FrameText(), budget->MaxFrameText) << c.Behaviour;
      EXPECT_LE(TIFrameElement::LiveDocuments(), 10) << c.Behaviour;
      EXPECT_EQ(TIFrameElement::LiveText(), budget->FrameText()) << c.Behaviour;
    }
    EXPECT_EQ(budget->FrameText(), 0) << c.Behaviour;
    EXPECT_EQ(TIFrameElement::LiveDocuments(), 0) << c.Behaviour;
  }
}

// A folder of its own with the files given, removed afterwards.
struct TTempFolder {
  std::filesystem::path Dir;
  TTempFolder() {
    char name[] = "/tmp/replaced_hostile_XXXXXX";
    Dir = mkdtemp(name);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  void Write(const std::string& Name, const String& Text) const {
    std::ofstream(Dir / Name) << Utf16ToUtf8(Text);
  }
  void Link(const std::string& Name, const std::string& Target) const {
    std::filesystem::create_symlink(Target, Dir / Name);
  }
  String File(const std::string& Name) const { return Utf8ToUtf16((Dir / Name).string()); }
};

struct TSpellingCase {
  const char* Behaviour;
  const char16_t* Src;
};

TEST(ReplacedHostile, AFrameNamingItsOwnFileByAnotherSpellingIsNotLoaded) {
  const TSpellingCase cases[] = {
      {"a link to the file", u"link.html"},
      {"a link to the folder", u"sub/top.html"},
      {"a percent-escaped name", u"%74op.html"},
      {"a dot segment", u"./top.html"},
      {"a fragment", u"top.html#x"},
  };
  for (const TSpellingCase& c : cases) {
    TTempFolder t;
    t.Write("top.html", StackedFrames({c.Src}));
    t.Link("link.html", "top.html");
    t.Link("sub", ".");
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->CurrentFile = t.File("top.html");
    int fetches = 0;
    doc->OnGetUrl = [&](THtDocument* Sender, const String& Url, TElement*) {
      ++fetches;
      String text;
      (void)ReadContentTextFile(Sender, Url, text);
      return text;
    };
    RawByteString bytes;
    ASSERT_TRUE(ReadRegularFile(t.File("top.html"), bytes, 1 << 20));
    doc->SetInnerHTML(Utf8ToUtf16(bytes));
    doc->CalcSize(800, 600);
    TObject target;
    doc->Scene.Canvas = &target;
    doc->Draw(&target, TRect{0, 0, 800, 600}, TRect{0, 0, 800, 600}, 0, 0, 0);
    TIFrameElement* frame = nullptr;
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (Is<TIFrameElement>(e)) frame = static_cast<TIFrameElement*>(e);
    ASSERT_NE(frame, nullptr) << c.Behaviour;
    EXPECT_EQ(frame->InnerDocument(), nullptr) << c.Behaviour;
    EXPECT_EQ(fetches, 0) << c.Behaviour;
  }
}

TEST(ReplacedHostile, AFrameWithoutACssSizeShowsItsDocumentOrPlaceholderInTheBoxItIsLaidOutIn) {
  for (const bool editor : {false, true}) {
    THostileDocument d;
    d.Page = [](const String&) { return String(u"<p style=\"margin:0\">inner</p>"); };
    d.Load(u"<iframe id=f src=\"inner.html\"></iframe>", [&](THtDocument* Doc) { Doc->EditorMode = editor; });
    TIFrameElement* frame = d.Frame(u"f");
    const std::vector<std::string> lines = d.Paint();
    EXPECT_FLOAT_EQ(frame->InnerWidth, 16) << editor;
    EXPECT_FLOAT_EQ(frame->ContentWidth, frame->InnerWidth) << editor;
    EXPECT_FLOAT_EQ(frame->ContentHeight, frame->InnerHeight) << editor;
    if (editor) {
      EXPECT_GE(testing::TextAt(lines, "IFRAME 16x16"), 0) << editor;
    } else {
      ASSERT_NE(frame->InnerDocument(), nullptr);
      // The nested document was laid out at the frame's size when it painted.
      EXPECT_GT(frame->InnerDocument()->ContentWidth, 0);
    }
  }
}

TEST(ReplacedHostile, AHugeFramePaintsOnlyThePartTheViewShows) {
  // The frame's document used to get a back buffer of the whole frame: far beyond any bitmap, the paint raised.
  for (const char16_t* size : {u"width=40000 height=40000", u"width=2147483647 height=2147483647"}) {
    THostileDocument d;
    d.Page = [](const String&) { return String(u"<p>inner</p>"); };
    d.Load(u"<p>x</p><iframe id=f src=\"inner.html\" " + String(size) + u"></iframe>");
    TIFrameElement* frame = d.Frame(u"f");
    const TRect view{0, 0, 800, 600};
    TestCanvasLog()->Clear();
    EXPECT_NO_THROW(d.Doc()->Draw(&d.Target, view, view, 0, 0, 0)) << Utf16ToUtf8(size);
    ASSERT_NE(frame->InnerDocument(), nullptr);
    EXPECT_GT(frame->InnerDocument()->PaintCount, 0) << Utf16ToUtf8(size);
    // Every back buffer of the pass, the frame's included, is no larger than the view.
    int bitmaps = 0;
    for (const String& line : TestCanvasLog()->Lines()) {
      int w = 0, h = 0;
      if (std::sscanf(Utf16ToUtf8(line).c_str(), "CreateBitmap %d %d", &w, &h) != 2) continue;
      ++bitmaps;
      EXPECT_LE(w, 800) << Utf16ToUtf8(size) << ": " << Utf16ToUtf8(line);
      EXPECT_LE(h, 600) << Utf16ToUtf8(size) << ": " << Utf16ToUtf8(line);
    }
    EXPECT_GT(bitmaps, 0) << Utf16ToUtf8(size);
  }
}

}  // namespace
}  // namespace ht

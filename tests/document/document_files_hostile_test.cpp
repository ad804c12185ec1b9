// Faults found by reading the document's text and file layer against hostile input: declarations that name the
// wrong character set, code pages whose announced names read back as other pages, side-folder names that only
// differ in what a file name cannot hold, generated HTML with half characters, and section sizes that are no size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document_test_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

String Name(const fs::path& P) { return Utf8ToUtf16(P.string()); }

class TTempFolder {
 public:
  TTempFolder() {
    std::string templ = (fs::temp_directory_path() / "ht_files_hostile_XXXXXX").string();
    Path = mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
  }
  ~TTempFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

std::unique_ptr<THtDocument> Parsed(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  doc->RecalcIndexes();
  return doc;
}

std::string BodyText(THtDocument& Doc) {
  TElement* p = ById(&Doc, u"t");
  return p ? Utf16ToUtf8(p->InnerText()) : std::string("<no element>");
}

// ---- Writers and readers -----------------------------------------------------------------------------------------

// A page saved in a code page and loaded again keeps its text: the file's own declaration, in either form, names
// the bytes it holds and the reader takes that name back to the same code page.
TEST(DocumentFilesHostile, CodePageSavesReadBackWithTheirText) {
  struct TCase {
    const char* What;
    const char16_t* Meta;
    Cardinal CodePage;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {"charset form, system page", u"<meta charset=\"utf-8\">", 0, u"caf\u00E9 \u00FC\u00DF"},
      {"charset form, 1251", u"<meta charset=\"utf-8\">", 1251, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"charset form, five-digit page", u"<meta charset=\"utf-8\">", 28595, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"content-type form, five-digit page", u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
       28595, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"content-type form, KOI8", u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", 20866,
       u"\u041F\u0440\u0438\u0432\u0435\u0442"},
  };
  TTempFolder tmp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto doc = Parsed(String(u"<html><head>") + c.Meta + u"</head><body><p id=t>" + c.Text + u"</p></body></html>");
    const fs::path out = tmp.Path / "page.html";
    doc->SaveToFileANSI(Name(out), c.CodePage);
    auto back = Construct<THtDocument>(THtTestCanvas::ClassRef());
    back->LoadfromFile(Name(out));
    EXPECT_EQ(BodyText(*back), Utf16ToUtf8(c.Text)) << ReadBytes(out);
  }
}

// A stateful 7-bit code page (the ISO-2022 family, UTF-7) and UTF-16 write ASCII bytes that are no ASCII text: the
// escape sequences of "\u932B\u5320" in ISO-2022-JP hold "<b>", which a reader that declines such a declaration
// takes for markup. Saving in one is refused before the file is touched; the multi-byte pages that keep every ASCII
// byte ASCII still save and read back with their text and nothing more.
TEST(FilesReview, CodePagesThatAreNotAsciiCompatibleAreRefused) {
  const String text = u"\u932B\u5320x";
  TTempFolder tmp;
  const fs::path out = tmp.Path / "page.html";
  for (Cardinal page : {50220u, 50221u, 50222u, 65000u, 1200u}) {
    SCOPED_TRACE(page);
    auto doc = Parsed(u"<html><head><meta charset=\"utf-8\"></head><body><p id=t>" + text + u"</p></body></html>");
    std::ofstream(out, std::ios::binary) << "old";
    try {
      doc->SaveToFileANSI(Name(out), page);
      ADD_FAILURE() << "saved: " << ReadBytes(out);
    } catch (const EEncodingError& e) {
      EXPECT_EQ(Utf16ToUtf8(e.Message()), "Code page " + std::to_string(page) + " is not ASCII compatible");
    }
    EXPECT_EQ(ReadBytes(out), "old");
  }
  for (Cardinal page : {932u, 936u, 949u, 950u, 20932u}) {
    SCOPED_TRACE(page);
    auto doc = Parsed(u"<html><head><meta charset=\"utf-8\"></head><body><p id=t>" + text + u"</p></body></html>");
    doc->SaveToFileANSI(Name(out), page);
    auto back = Construct<THtDocument>(THtTestCanvas::ClassRef());
    back->LoadfromFile(Name(out));
    TElement* p = ById(back.get(), u"t");
    ASSERT_TRUE(p) << ReadBytes(out);
    EXPECT_EQ(Utf16ToUtf8(p->InnerHTML()), Utf16ToUtf8(text)) << ReadBytes(out);
  }
}

// The character-set declaration of a saved file never contradicts its mark: a UTF-16 file does not announce UTF-8.
TEST(DocumentFilesHostile, EveryWriterRewritesTheCharsetDeclaration) {
  TTempFolder tmp;
  auto doc = Parsed(u"<html><head><meta charset=\"windows-1251\"></head><body><p id=t>x</p></body></html>");
  const fs::path out = tmp.Path / "page.html";
  doc->SaveToFileUTF8(Name(out));
  EXPECT_NE(ReadBytes(out).find("<meta charset=\"utf-8\""), std::string::npos) << ReadBytes(out);
  doc->SaveToFileANSIEncoded(Name(out));
  EXPECT_NE(ReadBytes(out).find("<meta charset=\"windows-1252\""), std::string::npos) << ReadBytes(out);
  // Outside a save the declaration stays as the page wrote it.
  EXPECT_NE(Utf16ToUtf8(doc->OuterHTML()).find("<meta charset=\"windows-1251\""), std::string::npos);
}

// ---- The local copy ----------------------------------------------------------------------------------------------

// Two references that differ only in characters a file name cannot hold (lone surrogates) are two files.
TEST(DocumentFilesHostile, LocalNamesThatOnlyDifferInUnwritableCharactersStayApart) {
  TTempFolder tmp;
  String html = u"<img id=a src=\"x";
  html += Char(0xD800);
  html += u".png\"><img id=b src=\"x";
  html += Char(0xD801);
  html += u".png\">";
  auto doc = Parsed(html);
  doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    const std::string tag = std::to_string(static_cast<int>(Url[1]));
    return THtBytes(tag.begin(), tag.end());
  };
  doc->SavetoLocalFile(Name(tmp.Path / "p.html"), heUTF8);
  const String a = ById(doc.get(), u"a")->GetAttribute(u"src");
  const String b = ById(doc.get(), u"b")->GetAttribute(u"src");
  ASSERT_TRUE(StrStartsWith(a, u"p.html.files/")) << Utf16ToUtf8(a);
  ASSERT_TRUE(StrStartsWith(b, u"p.html.files/")) << Utf16ToUtf8(b);
  EXPECT_EQ(ReadBytes(tmp.Path / Utf16ToUtf8(a)), std::to_string(0xD800));
  EXPECT_EQ(ReadBytes(tmp.Path / Utf16ToUtf8(b)), std::to_string(0xD801));
}

// The saved page finds its side folder whatever its file is called: a "%", "#", "?" or ":" in the page's name is
// no escape, fragment, query or scheme in the references to the folder.
TEST(DocumentFilesHostile, ReferencesToTheSideFolderSurviveUrlCharactersInThePageName) {
  TTempFolder tmp;
  for (const char* page : {"50%25 off.html", "a#b.html", "q?x.html", "c:d.html"}) {
    SCOPED_TRACE(page);
    auto doc = Parsed(u"<img id=i src=\"pic.png\">");
    doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes{'P'}; };
    doc->SavetoLocalFile(Name(tmp.Path / page), heUTF8);
    const std::string src = Utf16ToUtf8(ById(doc.get(), u"i")->GetAttribute(u"src"));
    EXPECT_LT(src.find('/'), src.find(':')) << src;
    // Decoded as a URL path, the reference names the file that was written.
    std::string path;
    bool cut = false;
    for (size_t i = 0; i < src.size() && !cut; ++i) {
      if (src[i] == '#' || src[i] == '?') {
        cut = true;
      } else if (src[i] == '%' && i + 2 < src.size() && isxdigit(src[i + 1]) && isxdigit(src[i + 2])) {
        path += static_cast<char>(std::stoi(src.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += src[i];
      }
    }
    EXPECT_EQ(ReadBytes(tmp.Path / path), "P") << src;
  }
}

// ---- Generated HTML ----------------------------------------------------------------------------------------------

bool HasLoneSurrogate(const String& S) {
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= S.size() || S[i + 1] < 0xDC00 || S[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The context around a hit is cut between characters, never inside a surrogate pair, wherever the hit stands.
TEST(DocumentFilesHostile, SearchContextNeverSplitsASurrogatePair) {
  const String pair = u"\U0001F600";
  for (int before = 0; before < 4; ++before) {
    for (int after = 0; after < 4; ++after) {
      SCOPED_TRACE(std::to_string(before) + "/" + std::to_string(after));
      String text(before, u'a');
      for (int i = 0; i < 40; ++i) text += pair;
      text += u"HIT";
      text += String(after, u'b');
      for (int i = 0; i < 40; ++i) text += pair;
      auto doc = Parsed(u"<p>" + text + u"</p>");
      doc->CalcSize(800, 600);
      const String r = doc->CreateSearchResult(u"hit", false);
      EXPECT_NE(r.find(u"<span>HIT</span>"), String::npos);
      EXPECT_FALSE(HasLoneSurrogate(r)) << Utf16ToUtf8(r);
    }
  }
}

// ---- Paging ------------------------------------------------------------------------------------------------------

struct TMetaReference {
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  TMetaReference() { HtMetaRefCanvasClass = THtTestCanvas::ClassRef(); }
  ~TMetaReference() { HtMetaRefCanvasClass = Saved; }
};

// A section size that is no size (nothing, negative, beyond any number) keeps the page size it found: the pages
// after it have room, and everything after the section is printed.
TEST(DocumentFilesHostile, ASectionSizeThatIsNoSizeKeepsThePage) {
  TMetaReference reference;
  for (const char16_t* size : {u"0 0", u"-5mm -5mm", u"1e30px 1e30px", u"0mm 100mm"}) {
    SCOPED_TRACE(Utf16ToUtf8(size));
    auto doc = Construct<THtDocument>(THtMetaCanvas::ClassRef());
    doc->Parse(String(u"<p>first</p><doc-section size='") + size +
                   u"'><div style='height:1500px'>tall</div><p>last</p></doc-section>",
               heDefault, 0);
    doc->GeneratePagesForPrint(0, 0, false, 0);
    auto& canvas = static_cast<THtMetaCanvas&>(*doc->Surface);
    ASSERT_GE(canvas.PageCount(), 2);
    bool lastSeen = false;
    for (Integer i = 0; i < canvas.PageCount(); ++i) {
      EXPECT_GT(canvas.Pages(i)->WidthMM, 0) << i;
      EXPECT_GT(canvas.Pages(i)->HeightMM, 0) << i;
      auto* page = dynamic_cast<THtPageMeta*>(canvas.Pages(i));
      for (Integer k = 0; page && page->Meta && k < page->Meta->Count(); ++k)
        if (auto* t = dynamic_cast<THtMetaTextRec*>(page->Meta->GetRec(k))) lastSeen = lastSeen || t->Text == u"last";
    }
    EXPECT_TRUE(lastSeen);
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A reference longer than a file name may be is still copied: its side-folder name is cut to a length every file
// system takes, keeping its extension (a second name cut alike gets its suffix after it), and two such references
// sharing their start stay two files.
TEST(DocumentFilesHostile, LongReferencesAreCopiedUnderShortenedNames) {
  TTempFolder tmp;
  const String longA = String(300, u'a') + u"1.png";
  const String longB = String(300, u'a') + u"2.png";
  const String longC = String(200, u'\u00E9') + String(100, u'\u4E2D') + u".gif";
  auto doc = Parsed(u"<img id=a src=\"" + longA + u"\"><img id=b src=\"" + longB + u"\"><img id=c src=\"" + longC +
                    u"\">");
  doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    return THtBytes{static_cast<Byte>(Url[Url.size() - 5])};
  };
  doc->SavetoLocalFile(Name(tmp.Path / "p.html"), heUTF8);
  std::set<std::string> names;
  for (const char16_t* id : {u"a", u"b", u"c"}) {
    SCOPED_TRACE(Utf16ToUtf8(id));
    const std::string src = Utf16ToUtf8(ById(doc.get(), id)->GetAttribute(u"src"));
    ASSERT_EQ(src.rfind("p.html.files/", 0), 0u) << src;
    const std::string name = src.substr(13);
    EXPECT_LE(name.size(), 255u);
    if (id != std::u16string_view(u"b"))
      EXPECT_EQ(name.substr(name.size() - 4), id == std::u16string_view(u"c") ? ".gif" : ".png");
    EXPECT_EQ(ReadBytes(tmp.Path / src).size(), 1u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The root a writer adds goes after the declarations: a doctype inside "html" is ignored by every reader, so the
// page read back had lost its doctype and its standards mode (and an XHTML page its letter case).
TEST(DocumentFilesHostile, TheAddedRootFollowsTheDoctype) {
  TTempFolder tmp;
  for (const char16_t* html : {u"<!DOCTYPE html><p id=t>x</p><p>y</p>", u"<!DOCTYPE xhtml><Foo><p id=t>x</p></Foo>"}) {
    SCOPED_TRACE(Utf16ToUtf8(html));
    auto doc = Parsed(html);
    ASSERT_FALSE(doc->CaseInsensitive());
    const fs::path out = tmp.Path / "page.html";
    doc->SaveToFileUTF8(Name(out));
    const std::string bytes = ReadBytes(out);
    EXPECT_EQ(bytes.find("<!DOCTYPE"), 3u) << bytes;
    auto back = Construct<THtDocument>(THtTestCanvas::ClassRef());
    back->LoadfromFile(Name(out));
    EXPECT_FALSE(back->CaseInsensitive()) << bytes;
    ASSERT_NE(back->ProcessingInstructins(), nullptr);
    EXPECT_EQ(back->ProcessingInstructins()->Count(), 1);
    EXPECT_EQ(BodyText(*back), BodyText(*doc));
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The 7-bit writer turns characters into references only where references mean characters: the bodies of style
// and script elements take their own escapes, so a style sheet's generated content and font names and a script's
// strings read back as they were, not as "&#233;".
TEST(DocumentFilesHostile, EncodedSavesEscapeStyleAndScriptBodiesInTheirOwnLanguage) {
  TTempFolder tmp;
  auto doc = Parsed(
      u"<html><head><style>p::before{content:\"\u00E9\u2192\U0001F600\"}</style>"
      u"<!-- <style> \u00E9 --></head><body><p id=t title=\"\u00E9<style>\">\u00E9</p>"
      u"<script>var s=\"\u00E9\U0001F600\";</script></body></html>");
  const fs::path out = tmp.Path / "page.html";
  doc->SaveToFileANSIEncoded(Name(out));
  const std::string bytes = ReadBytes(out);
  for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << bytes;
  EXPECT_NE(bytes.find("<style>p::before{content:\"\\E9 \\2192 \\1F600 \"}</style>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<script>var s=\"\\u00E9\\uD83D\\uDE00\";</script>"), std::string::npos) << bytes;
  // Text, attribute values and comments keep their references.
  EXPECT_NE(bytes.find("<!-- <style> &#233; -->"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("title=\"&#233;"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(">&#233;</p>"), std::string::npos) << bytes;
  auto back = Construct<THtDocument>(THtTestCanvas::ClassRef());
  back->LoadfromFile(Name(out));
  EXPECT_EQ(BodyText(*back), "\xC3\xA9");
}

}  // namespace
}  // namespace ht

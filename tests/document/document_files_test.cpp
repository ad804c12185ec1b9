// The document as HTML text and files: outer and indented HTML, the writers in four encodings against committed
// files, the readers, the local copy with its side folder, data URLs, image files, and the head utilities.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/base64.h"
#include "base/files.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document_test_helpers.h"
#include "image_test_helpers.h"
#include "markup/html_parser.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;
using image_test::Gif;
using image_test::Png;
using image_test::Text;

// The folder holds both the input, accents.html, and the expected output of each writer, which the
// tests compare byte for byte. An editor that changes line ends or adds a mark there breaks them.
const fs::path kSaveData = fs::path(TAMBERLOOK_DOCUMENT_DATA_DIR) / ".." / "save";

// Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that cannot be opened
// reads as an empty string, so a comparison with non-empty text also proves that the file exists.
std::string ReadBytes(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The length comes from the view, so zero bytes inside the data are written too. A caller passing
// UTF-16 bytes must build its string with an explicit length, since a bare literal ends at its
// first zero.
void WriteBytes(const fs::path& P, std::string_view Bytes) {
  std::ofstream out(P, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

String Name(const fs::path& P) { return Utf8ToUtf16(P.string()); }

// A fresh folder per test, removed afterwards.
class TTempFolder {
 public:
  // mkdtemp replaces the six X characters in place and creates the folder, which is why the
  // template is a modifiable string and becomes the path afterwards. If that fails, Path stays
  // empty.
  TTempFolder() {
    std::string templ = (fs::temp_directory_path() / "ht_files_XXXXXX").string();
    Path = mkdtemp(templ.data()) ? fs::path(templ) : fs::path();
  }
  ~TTempFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor. Symbolic
    // links are removed as links, not followed, which matters to the tests that put links in this
    // folder.
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  fs::path Path;
};

// The text is already UTF-16, so no encoding or code page is passed. Indexes are recalculated here
// so that each test starts from a finished tree.
std::unique_ptr<THtDocument> Parsed(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Parse(Html, heDefault, 0);
  doc->RecalcIndexes();
  return doc;
}

// The fixture parsed as the developer driver parses a file.
std::unique_ptr<THtDocument> ParsedFile(const fs::path& P) {
  // The bytes are decoded outside the document, so the document's own file reader plays no part in
  // tests of the writers. CurrentFile is set by hand because Parse is given text and no path.
  auto doc = Parsed(DecodeMarkupBytes(ReadBytes(P)));
  doc->CurrentFile = Name(P);
  return doc;
}

// Unlike ParsedFile, this goes through the document's own reader, with its mark detection and
// line-end handling. Exceptions from LoadfromFile pass on to the test.
std::unique_ptr<THtDocument> Loaded(const fs::path& P) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->LoadfromFile(Name(P));
  return doc;
}

// ---- Writers ---------------------------------------------------------------------------------------------------

struct TWriterCase {
  // Selects the branch in RunWriter and also serves as the trace label and, with its colon
  // replaced, as the output file's name, so it has to be unique among the cases.
  const char* Mode;
  const char* Expected;
  // What the reader reports after loading the written file: the encoding of a byte-order mark if
  // there is one, otherwise heDefault, as for the ANSI and 7-bit files.
  THtmlEncoding ReadBackEncoding;
  // The paragraph as it reads back from the file.
  const char16_t* ReadBackText;
};

// Maps a mode to one writer call. Modes that match no branch go to the stream writers, where
// anything other than the three named ones is written as UTF-8; "stream:utf8" relies on that, and
// a mistyped mode would end there too.
void RunWriter(THtDocument& Doc, const std::string& Mode, const fs::path& Out) {
  const String out = Name(Out);
  if (Mode == "utf8") {
    Doc.SaveToFileUTF8(out);
  } else if (Mode == "utf16") {
    Doc.SavetoFileUnicode(out);
  } else if (Mode == "ansi") {
    // Code page 0 stands for the system code page, which these tests take to be windows-1252.
    Doc.SaveToFileANSI(out, 0);
  } else if (Mode == "ansi:1251") {
    Doc.SaveToFileANSI(out, 1251);
  } else if (Mode == "encoded") {
    Doc.SaveToFileANSIEncoded(out);
  } else {
    // The stream writers are captured in memory and then dumped unchanged, so their output can be
    // compared with the same committed files as that of the file writers.
    TMemoryStream stream;
    if (Mode == "stream:encoded")
      Doc.SaveToStreamANSIEncoded(stream);
    else
      Doc.SavetoStream(stream, Mode == "stream:utf16" ? heUTF16 : Mode == "stream:ansi" ? heANSI : heUTF8);
    stream.SaveToFile(out);
  }
}

// Each case parses the fixture afresh, writes it in one mode, compares the bytes, checks that the
// document's settings are back, and loads the result again to see what survived the encoding.
TEST(DocumentWriters, MatchTheCommittedFilesByteForByteAndReadBack) {
  const TWriterCase cases[] = {
      {"utf8", "accents.utf8.html", heUTF8, u"caf\u00e9 \U0001F600 \u0416\u0443\u043a"},
      {"utf16", "accents.utf16.html", heUTF16, u"caf\u00e9 \U0001F600 \u0416\u0443\u043a"},
      {"ansi", "accents.ansi.html", heDefault, u"caf\u00e9 \U0001F600 ???"},
      {"ansi:1251", "accents.cp1251.html", heDefault, u"caf? \U0001F600 \u0416\u0443\u043a"},
      {"encoded", "accents.encoded.html", heDefault, u"caf\u00e9 \U0001F600 \u0416\u0443\u043a"},
      {"stream:utf8", "accents.utf8.html", heUTF8, nullptr},
      {"stream:utf16", "accents.utf16.html", heUTF16, nullptr},
      {"stream:ansi", "accents.ansi.html", heDefault, nullptr},
      {"stream:encoded", "accents.encoded.html", heDefault, nullptr},
  };
  TTempFolder tmp;
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    auto doc = ParsedFile(kSaveData / "accents.html");
    // A value that differs from what most modes write, so a writer that forgot to restore the
    // setting would be noticed.
    doc->Encoding = heUTF16;
    std::string file = c.Mode;
    // Gives "stream:utf8" the file name "stream_utf8.html", so each case has an output file of its
    // own.
    std::replace(file.begin(), file.end(), ':', '_');
    const fs::path out = tmp.Path / (file + ".html");
    RunWriter(*doc, c.Mode, out);
    EXPECT_EQ(ReadBytes(out), ReadBytes(kSaveData / c.Expected));
    // The save announced its own encoding only while it ran.
    EXPECT_EQ(doc->Encoding, heUTF16);
    // The 1251 case passes its code page as an argument; it must not remain in the document after
    // the save.
    EXPECT_EQ(doc->Codepage, 0);
    auto back = Loaded(out);
    EXPECT_EQ(back->Encoding, c.ReadBackEncoding);
    EXPECT_EQ(back->CurrentFile, Name(out));
    // The stream cases leave the text null: they must produce the same bytes as a file case that
    // already checks it.
    if (c.ReadBackText) {
      TElement* p = ById(back.get(), u"p");
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Utf16ToUtf8(p->InnerText()), Utf16ToUtf8(c.ReadBackText));
    }
  }
}

TEST(DocumentWriters, UnicodeFileStartsWithExactlyOneMark) {
  TTempFolder tmp;
  auto doc = Parsed(u"<p>x</p>");
  doc->SavetoFileUnicode(Name(tmp.Path / "u.html"));
  const std::string bytes = ReadBytes(tmp.Path / "u.html");
  // Stops the test before the substr calls below, which throw when the start lies past the end of
  // the string.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.substr(2, 2), "\xFF\xFE");
  // The explicit length keeps the zero byte. In little-endian order "<" is 3C 00, so the text
  // starts right after the two bytes of the mark.
  EXPECT_EQ(bytes.substr(2, 2), std::string("<\0", 2));
}

TEST(DocumentWriters, EncodedTextUsesOneReferencePerCharacter) {
  TMemoryStream stream;
  // The tree writer already writes a character outside the basic plane in text as one reference; raw text (a
  // comment, an attribute value) reaches the encoder as a surrogate pair, which must become one reference too: a
  // reference to either half reads back as U+FFFD.
  auto doc = Parsed(u"<html><body>\u00e9<!--\U0001F600--><p id=p title=\"\U0001F600\u00e9\">x</p></body></html>");
  doc->SaveToStreamANSIEncoded(stream);
  const std::string text(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  // U+1F600 is 128512 in decimal. Its pair D83D DE00 combines as 0x10000 + 0x3D * 0x400 + 0x200;
  // two separate references to the halves would fail this search.
  EXPECT_NE(text.find("&#233;<!--&#128512;-->"), std::string::npos) << text;
  // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass a
  // plain comparison with 128.
  for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 128u);
  TTempFolder tmp;
  doc->SaveToFileANSIEncoded(Name(tmp.Path / "e.html"));
  auto back = Loaded(tmp.Path / "e.html");
  TElement* p = ById(back.get(), u"p");
  ASSERT_NE(p, nullptr);
  // The expected bytes are the UTF-8 forms of U+1F600 and U+00E9, so the references in the
  // attribute value were turned back into the same two characters.
  EXPECT_EQ(Utf16ToUtf8(p->GetAttribute(u"title")), "\xF0\x9F\x98\x80\xC3\xA9");
}

TEST(DocumentWriters, AnsiStreamAnnouncesTheCodePageItWrites) {
  auto doc = Parsed(u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\"></head>"
                    u"<body>\u00e9\u0416</body></html>");
  // 1251 makes a mix-up visible, because the two pages keep opposite letters: windows-1252 writes
  // E9 and "?", while 1251 would write "?" and C6.
  doc->Codepage = 1251;
  TMemoryStream stream;
  doc->SavetoStream(stream, heANSI);
  const std::string raw(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  // The bytes are the system code page's, and so is the declaration (not the 1251 the document came with).
  EXPECT_NE(raw.find("charset=windows-1252\""), std::string::npos) << raw;
  EXPECT_NE(raw.find("\xE9?"), std::string::npos) << raw;
  // The document's own code page is set aside for the save and must be back afterwards.
  EXPECT_EQ(doc->Codepage, 1251);
}

// The document is itself the root element, so its tag and its number of children decide which tags
// are written. The trees are built by hand to control both exactly, without whatever a parser
// might add.
TEST(DocumentWriters, WrapOnlyTextWithoutAnHtmlRoot) {
  struct TCase {
    const char* Name;
    String Tag;
    Integer Children;
    // The text SaveToFileUTF8 writes, without its byte-order mark; Unwrapped is what
    // SaveToStreamANSIEncoded writes for the same tree.
    const char* Expected;
    const char* Unwrapped;
  };
  const TCase cases[] = {
      // A tag of its own and two children: the document writes its tags, wrapped in an "html" root.
      {"body with two children", u"body", 2, "<html><body><p>1</p><p>2</p></body></html>",
       "<body><p>1</p><p>2</p></body>"},
      // An "html" document with one child writes neither its own tag nor a wrapper.
      {"html with one child", u"html", 1, "<p>1</p>", "<p>1</p>"},
      // One child and another tag: no own tags, but the text gets its root.
      {"div with one child", u"div", 1, "<html><p>1</p></html>", "<p>1</p>"},
  };
  TTempFolder tmp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->SetTag(c.Tag);
    for (Integer i = 1; i <= c.Children; ++i) {
      // release() gives up the test's ownership before the element is handed to the tree. Add
      // returns the pointer to go on with, here as the parent of the text node.
      std::unique_ptr<TElement> p = doc->CreateElement(u"p");
      TElement* added = doc->Add(p.release());
      std::unique_ptr<TElement> t = doc->CreateTextNode(IntToStr(i));
      added->Add(t.release());
    }
    // Parse is not used here, so the indexes are brought up to date by hand, as Parsed does after
    // parsing.
    doc->RecalcIndexes();
    doc->SaveToFileUTF8(Name(tmp.Path / "w.html"));
    EXPECT_EQ(ReadBytes(tmp.Path / "w.html"), std::string("\xEF\xBB\xBF") + c.Expected);
    // The ANSI stream writer never wraps.
    TMemoryStream stream;
    doc->SaveToStreamANSIEncoded(stream);
    const std::string raw(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    EXPECT_EQ(raw, c.Unwrapped);
  }
}

TEST(DocumentWriters, FailuresLeaveEncodingAndExistingFilesAlone) {
  TTempFolder tmp;
  auto doc = Parsed(u"<p>\u0416</p>");
  // Both settings get values that differ from the defaults and from what the saves below use, so a
  // failed save that left its own setting behind would show.
  doc->Encoding = heUTF8;
  doc->Codepage = 1250;
  // A code page this system cannot convert raises before the file is touched.
  WriteBytes(tmp.Path / "keep.html", "old");
  EXPECT_THROW(doc->SaveToFileANSI(Name(tmp.Path / "keep.html"), 4), EEncodingError);
  // Comparing the old content proves that the conversion is tried before the file is opened for
  // writing, since opening it would already have emptied it.
  EXPECT_EQ(ReadBytes(tmp.Path / "keep.html"), "old");
  EXPECT_EQ(doc->Encoding, heUTF8);
  EXPECT_EQ(doc->Codepage, 1250);
  // A folder that does not exist: the file error reaches the caller, the encoding is back.
  EXPECT_THROW(doc->SaveToFileUTF8(Name(tmp.Path / "missing" / "x.html")), EFCreateError);
  EXPECT_THROW(doc->SavetoFileUnicode(Name(tmp.Path / "missing" / "x.html")), EFCreateError);
  EXPECT_EQ(doc->Encoding, heUTF8);
  EXPECT_EQ(doc->Codepage, 1250);
}

TEST(DocumentText, OuterHtmlStartsWithDeclarationsAndFormattedIndents) {
  auto doc = Parsed(u"<!DOCTYPE html><html lang=\"en\"><head><title>t</title></head><body><div><p>x</p></div>"
                    u"</body></html>");
  const String outer = doc->OuterHTML();
  // Seventeen characters are the fifteen of the doctype plus CR LF, so the declaration stands on a
  // line of its own even in the unformatted output.
  EXPECT_EQ(Utf16ToUtf8(outer.substr(0, 17)), "<!DOCTYPE html>\r\n");
  EXPECT_NE(outer.find(u"<html lang=\"en\"><head>"), String::npos) << Utf16ToUtf8(outer);
  EXPECT_EQ(outer.substr(outer.size() - 7), u"</html>");
  const String formatted = doc->FormattedHTML(2);
  EXPECT_NE(formatted.find(u"\r\n</html>"), String::npos) << Utf16ToUtf8(formatted);
  // The argument is the indent per level: div lies two levels below html, so it gets 2 * 2 = 4
  // spaces, while the closing html tag above gets none.
  EXPECT_NE(formatted.find(u"\r\n    <div>"), String::npos) << Utf16ToUtf8(formatted);
}

// ---- Readers ---------------------------------------------------------------------------------------------------

TEST(DocumentReaders, LoadFromFileFollowsTheMarkAndEndsLinesInCrLf) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    THtmlEncoding Encoding;
    const char16_t* Text;
  };
  // Twenty-four bytes are the two of the mark and eleven characters of two bytes each. The length
  // is given because the data is full of zeros; the big-endian string below holds the same text
  // with each pair swapped.
  const std::string utf16le("\xFF\xFE<\0p\0 \0i\0d\0=\0p\0>\0\xE9\0\n\0x\0", 24);
  const std::string utf16be("\xFE\xFF\0<\0p\0 \0i\0d\0=\0p\0>\0\xE9\0\n\0x", 24);
  // CR LF counts as one break, but LF CR counts as two. In the last case "\n\r" gives two breaks
  // and "\r\r\n\n" gives three. A lone E9 is not valid UTF-8, so that unmarked file is read in the
  // system code page.
  const TCase cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF<p id=p>\xC3\xA9\nx", heUTF8, u"\u00e9\r\nx"},
      {"UTF-16 little-endian mark", utf16le, heUTF16, u"\u00e9\r\nx"},
      {"UTF-16 big-endian mark", utf16be, heUTF16, u"\u00e9\r\nx"},
      {"UTF-8 without a mark", "<p id=p>\xC3\xA9\r\nx", heDefault, u"\u00e9\r\nx"},
      {"system code page", "<p id=p>\xE9\rx", heDefault, u"\u00e9\r\nx"},
      {"every break kind and empty lines", "<p id=p>a\n\rb\r\r\n\nc", heDefault, u"a\r\n\r\nb\r\n\r\n\r\nc"},
  };
  TTempFolder tmp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(tmp.Path / "in.html", c.Bytes);
    auto doc = Loaded(tmp.Path / "in.html");
    EXPECT_EQ(doc->Encoding, c.Encoding);
    TElement* p = ById(doc.get(), u"p");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Count(), 0);
    // None of the inputs ends in a line break, yet the text does: the reader closes the last line
    // with CR LF as well.
    EXPECT_EQ(Utf16ToUtf8(p->GetNode(0)->Content()), Utf16ToUtf8(String(c.Text) + u"\r\n"));
  }
}

TEST(DocumentReaders, DamagedOrMissingFilesGiveClearErrors) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  // The first case has two bytes of mark and three of text, so one character is cut in half. In
  // the second, C3 opens a two-byte sequence, but "(" is not a continuation byte.
  const TCase cases[] = {
      {"odd UTF-16", std::string("\xFF\xFE<\0p", 5), "has a UTF-16 byte-order mark but an odd number of bytes"},
      {"bad UTF-8", "\xEF\xBB\xBF<p>\xC3(</p>", "has a UTF-8 byte-order mark but is not UTF-8 text"},
  };
  TTempFolder tmp;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(tmp.Path / "bad.html", c.Bytes);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    try {
      doc->LoadfromFile(Name(tmp.Path / "bad.html"));
      ADD_FAILURE() << "no exception";
    } catch (const EEncodingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      // The message must name the file as well as the fault, so that a caller who only shows the
      // text still tells the user which file is meant.
      EXPECT_NE(std::string(e.what()).find("bad.html"), std::string::npos) << e.what();
    }
    // The bytes are decoded before anything is parsed, so a failed load leaves a new document
    // without children.
    EXPECT_EQ(doc->Count(), 0);
  }
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  EXPECT_THROW(doc->LoadfromFile(Name(tmp.Path / "none.html")), EFOpenError);
  try {
    // A folder exists but holds no text, so it has to be refused with a message of its own and not
    // read as an empty page.
    doc->LoadfromFile(Name(tmp.Path));
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
  }
  // A huge file is refused by its size, before anything is read (the file is sparse: it takes no room).
  {
    // The temporary stream is closed at the end of the statement, so the byte is on disk before
    // the file is resized.
    std::ofstream(tmp.Path / "huge.html").put('<');
  }
  // 300 << 20 is 314,572,800 bytes. The cast does the shift in the type that resize_file takes.
  fs::resize_file(tmp.Path / "huge.html", std::uintmax_t(300) << 20);
  try {
    doc->LoadfromFile(Name(tmp.Path / "huge.html"));
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("is too large to load"), std::string::npos) << e.what();
  }
  EXPECT_EQ(doc->Count(), 0);
}

TEST(DocumentReaders, LoadFromStreamReadsFromItsPositionInTheGivenEncoding) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    THtmlEncoding Encoding;
    Integer CodePage;
    const char16_t* Text;
  };
  // The byte C6 is U+0416 in 1251 and U+00C6 in windows-1252, so these two cases show which page
  // was used. In the last case the UTF-8 mark overrides both arguments; read as 1251, C3 A9 would
  // give two characters.
  const TCase cases[] = {
      {"UTF-8 by default", "<p id=p>\xC3\xA9</p>", heDefault, 0, u"\u00e9"},
      {"UTF-16 without a mark", std::string("<\0p\0 \0i\0d\0=\0p\0>\0\x16\x04", 18), heUTF16, 0, u"\u0416"},
      {"ANSI in the given code page", "<p id=p>\xC6</p>", heANSI, 1251, u"\u0416"},
      {"ANSI in the system code page", "<p id=p>\xC6</p>", heANSI, 0, u"\u00c6"},
      {"a mark wins", "\xEF\xBB\xBF<p id=p>\xC3\xA9</p>", heANSI, 1251, u"\u00e9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream;
    // Four bytes the reader must not see. Read from the start, the last case would not begin with
    // its mark and would be decoded as 1251.
    stream.WriteRaw("SKIP");
    stream.WriteRaw(c.Bytes);
    stream.SetPosition(4);
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->LoadfromStream(stream, c.Encoding, c.CodePage);
    TElement* p = ById(doc.get(), u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Utf16ToUtf8(p->InnerText()), Utf16ToUtf8(c.Text));
  }
}

// ---- The local copy --------------------------------------------------------------------------------------------

TEST(DocumentLocalCopy, WritesLinkedFilesUnderSafeDistinctNames) {
  TTempFolder tmp;
  auto doc = Parsed(
      u"<html><head>"
      u"<link id=l1 rel=stylesheet href=\"css/site.css?v=2\">"
      u"<link id=l2 rel=\"alternate stylesheet\" href=\"alt.css\">"
      u"<link id=l3 rel=stylesheet href=\"../../evil/x.css\">"
      u"<link id=l4 rel=stylesheet href=\"/..\">"
      u"</head><body>"
      u"<img id=i0 src=\"img.php?id=1\"><img id=i1 src=\"img.php?id=2\"><img id=i2 src=\"img.php?id=1\">"
      u"<img id=i3 src=\".\"><img id=i4 src=\"data:image/png;base64,AAAA\"><img id=i5 src=\"missing.png\">"
      u"</body></html>");
  // The answer contains the requested address, so each file's content shows which reference it was
  // fetched for. "alt.css" gets an answer as well: it stays uncopied because it is an alternate
  // style sheet, not because the fetch failed.
  doc->OnGetUrl = [](THtDocument*, const String& Url, TElement*) {
    return Url == u"alt.css" ? String(u"ALT") : u"/* " + Url + u" */";
  };
  doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    // An empty result means there is no picture: no file is written and the element keeps its
    // reference.
    if (Url == u"missing.png") return THtBytes();
    const std::string u = Utf16ToUtf8(Url);
    return THtBytes(u.begin(), u.end());
  };
  const fs::path out = tmp.Path / "page.html";
  doc->SavetoLocalFile(Name(out), heUTF8);

  struct TRef {
    const char16_t* Id;
    const char16_t* Attr;
    const char16_t* Value;
    const char* File;  // nullptr: nothing written
    const char* Bytes;
  };
  // Slashes and "?" become "_", so "../../evil/x.css" stays a single name inside the folder. Both
  // "img.php?id=1" and "img.php?id=2" shorten to "img.php_i", so the second gets "_1", while i2
  // repeats the address of i0 and shares its file. "/.." and "." leave no usable name and get
  // numbers.
  const TRef refs[] = {
      {u"l1", u"href", u"page.html.files/css_site.css_v", "css_site.css_v", "\xEF\xBB\xBF/* css/site.css?v=2 */"},
      {u"l2", u"href", u"alt.css", nullptr, nullptr},
      {u"l3", u"href", u"page.html.files/.._.._evil_x.css", ".._.._evil_x.css", "\xEF\xBB\xBF/* ../../evil/x.css */"},
      {u"l4", u"href", u"page.html.files/3", "3", "\xEF\xBB\xBF/* /.. */"},
      {u"i0", u"src", u"page.html.files/img.php_i", "img.php_i", "img.php?id=1"},
      {u"i1", u"src", u"page.html.files/img.php_i_1", "img.php_i_1", "img.php?id=2"},
      {u"i2", u"src", u"page.html.files/img.php_i", "img.php_i", "img.php?id=1"},
      {u"i3", u"src", u"page.html.files/3_3", "3_3", "."},
      {u"i4", u"src", u"data:image/png;base64,AAAA", nullptr, nullptr},
      {u"i5", u"src", u"missing.png", nullptr, nullptr},
  };
  for (const TRef& r : refs) {
    SCOPED_TRACE(Utf16ToUtf8(r.Id));
    TElement* e = ById(doc.get(), r.Id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Utf16ToUtf8(e->GetAttribute(r.Attr)), Utf16ToUtf8(r.Value));
    if (r.File) EXPECT_EQ(ReadBytes(tmp.Path / "page.html.files" / r.File), r.Bytes);
  }
  // Only the side folder and the page were written.
  size_t inFolder = 0;
  for (const auto& entry : fs::directory_iterator(tmp.Path / "page.html.files")) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++inFolder;
  }
  // Six files for seven rewritten references, because i0 and i2 share one. Unexpected files from
  // l2, i4 or i5 would raise the count.
  EXPECT_EQ(inFolder, 6u);
  size_t top = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.Path)) ++top;
  // The two entries are the page and its side folder.
  EXPECT_EQ(top, 2u);
  const std::string saved = ReadBytes(out);
  EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF");
  // The loop above looked at the tree in memory; this checks that the saved page carries the
  // rewritten reference too.
  EXPECT_NE(saved.find("href=\"page.html.files/css_site.css_v\""), std::string::npos);
}

TEST(DocumentLocalCopy, NeverWritesThroughLinks) {
  TTempFolder tmp;
  fs::create_directory(tmp.Path / "elsewhere");
  // Two ways out of the folder: for a.html the side folder itself is a link, for b.html the folder
  // is real but the picture's name in it is a link. The second link's target does not exist, so
  // writing through it would create a file in "elsewhere".
  fs::create_directory_symlink(tmp.Path / "elsewhere", tmp.Path / "a.html.files");
  fs::create_directory(tmp.Path / "b.html.files");
  fs::create_symlink(tmp.Path / "elsewhere" / "target", tmp.Path / "b.html.files" / "x.png");
  for (const char* page : {"a.html", "b.html"}) {
    SCOPED_TRACE(page);
    auto doc = Parsed(u"<img id=i src=\"x.png\">");
    doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return Text("PIC"); };
    doc->SavetoLocalFile(Name(tmp.Path / page), heUTF8);
    // The picture keeps its reference; the page itself is saved.
    EXPECT_EQ(ById(doc.get(), u"i")->GetAttribute(u"src"), u"x.png");
    EXPECT_TRUE(fs::exists(tmp.Path / page));
  }
  // Covers both pages: a write through either link would have left something here.
  EXPECT_TRUE(fs::is_empty(tmp.Path / "elsewhere"));
}

// ---- Data URLs -------------------------------------------------------------------------------------------------

TEST(DocumentDataUrls, PayloadFollowsTheFirstCommaInEveryForm) {
  // The encoder is given a string, so the picture's bytes are copied into one once and used by
  // both the base64 and the percent-coded cases.
  const std::string png = [] {
    const THtBytes b = Png(7, 5);
    return std::string(b.begin(), b.end());
  }();
  const String svg = u"<svg width='20' height='10'></svg>";
  struct TCase {
    const char* Name;
    String Url;
    // The expected kind follows the decoded content: 4 for the PNG cases and 6 for the SVG ones,
    // whichever way the payload was encoded.
    Byte Kind;
    Integer Width;
  };
  const TCase cases[] = {
      {"base64 picture", u"data:image/png;base64," + FastBase64Encode(png), 4, 7},
      {"base64 upper case", u"data:image/png;BASE64," + FastBase64Encode(png), 4, 7},
      {"base64 SVG", u"data:image/svg+xml;base64," + FastBase64Encode(Utf16ToUtf8(svg)), 6, 20},
      {"utf8 form", u"data:image/svg+xml;utf8," + svg, 6, 20},
      {"charset form", u"data:image/svg+xml;charset=utf-8," + svg, 6, 20},
      {"plain percent-coded", u"data:image/svg+xml,%3Csvg%20width='20'%20height='10'%3E%3C/svg%3E", 6, 20},
      {"xml declaration", u"data:image/svg+xml,%3C?xml%20version='1.0'?%3E" + svg, 6, 20},
      {"percent-coded picture bytes", u"data:image/png,%89PNG%0D%0A%1A%0A" +
           Utf8ToUtf16([&] {
             std::string s;
             // The first eight bytes, the PNG signature, are already in the literal above, partly
             // as plain letters, so the case mixes coded and uncoded characters. Unsigned bytes
             // keep the table index between 0 and 15; 0x1F becomes "%1F".
             for (unsigned char c : png.substr(8)) {
               static const char hex[] = "0123456789ABCDEF";
               s += '%';
               s += hex[c >> 4];
               s += hex[c & 15];
             }
             return s;
           }()),
       4, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Parsed(u"<p>x</p>");
    THtImage* image = doc->GetImage(c.Url, nullptr, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->LoadState, 2);
    EXPECT_EQ(image->Kind, c.Kind);
    EXPECT_EQ(image->Width, c.Width);
    // A second request for the same address must return the same object and not decode the data
    // again.
    EXPECT_EQ(doc->GetImage(c.Url, nullptr, false), image);
  }
}

TEST(DocumentDataUrls, PicturesSharingALongPrefixStayApart) {
  auto doc = Parsed(u"<p>x</p>");
  // The same first 1024 characters and the same length: only the end tells them apart.
  const String pad = u"<svg width='" + String(1100, u'0');
  // Both addresses have the same length, and 1100 zeros precede the digit that differs. Leading
  // zeros do not change the number, so the widths are 3 and 5.
  THtImage* a = doc->GetImage(u"data:image/svg+xml;utf8," + pad + u"3' height='4'></svg>", nullptr, false);
  THtImage* b = doc->GetImage(u"data:image/svg+xml;utf8," + pad + u"5' height='6'></svg>", nullptr, false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Width, 3);
  EXPECT_EQ(b->Width, 5);
  // Asking again for the second address must find the second picture, although the first one
  // shares its long beginning.
  EXPECT_EQ(doc->GetImage(u"data:image/svg+xml;utf8," + pad + u"5' height='6'></svg>", nullptr, false), b);
}

// ---- Image files -----------------------------------------------------------------------------------------------

// A 3 x 2 BMP at 32 bits per pixel, rows top-down: red green blue / white black grey.
std::string Bmp32() {
  std::string b = "BM";
  // Appends the lowest n bytes of v, least significant first, as BMP fields are stored: le(54, 4)
  // gives 36 00 00 00. n may be at most 4, because a shift by 32 is undefined for this type.
  const auto le = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  // File size: 54 bytes of headers and 3 * 2 * 4 = 24 bytes of pixels.
  le(54 + 24, 4);
  le(0, 4);
  le(54, 4);
  le(40, 4);
  le(3, 4);
  // A negative height marks the rows as stored from the top down. The encoder's output below has a
  // positive height and the rows in the opposite order.
  le(static_cast<uint32_t>(-2), 4);
  le(1, 2);
  le(32, 2);
  le(0, 4);
  le(24, 4);
  le(0, 4);
  le(0, 4);
  le(0, 4);
  le(0, 4);
  // The values are written as 0xAARRGGBB, so in the file red, 0xFFFF0000, becomes 00 00 FF FF:
  // blue, green, red, alpha.
  for (uint32_t px : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u}) le(px, 4);
  return b;
}

TEST(DocumentImageFiles, BmpFilesAreReencodedAt24BitsAnyOtherFileIsReturnedAsIs) {
  TTempFolder tmp;
  // The extension is in capitals on purpose: a bitmap must be recognised whatever the case of its
  // extension.
  WriteBytes(tmp.Path / "p.BMP", Bmp32());
  const THtBytes bytes = THtDocument::ImageFiletoBytes(Name(tmp.Path / "p.BMP"));
  // Header, then two rows of 9 bytes padded to 12, the bottom row first, blue green red.
  ASSERT_EQ(bytes.size(), 54u + 24u);
  // The reverse of the writer in Bmp32: it collects n little-endian bytes from the highest down,
  // so 4E 00 00 00 reads as 78.
  const auto at = [&bytes](size_t i, int n) {
    uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | bytes[i + static_cast<size_t>(k)];
    return v;
  };
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(at(2, 4), 78u);
  EXPECT_EQ(at(10, 4), 54u);
  EXPECT_EQ(at(18, 4), 3u);
  EXPECT_EQ(at(22, 4), 2u);
  // This field proves the re-encoding. The file size cannot, because two padded rows of 12 bytes
  // take the same 24 bytes as six pixels of four.
  EXPECT_EQ(at(28, 2), 24u);
  EXPECT_EQ(at(34, 4), 24u);
  const THtBytes pixels(bytes.begin() + 54, bytes.end());
  // The bottom row comes first: white, black, grey and three bytes of padding. Then come red,
  // green and blue, each with its blue byte first, so red is 00 00 FF.
  const THtBytes expected = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0,
                             0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0};
  EXPECT_EQ(pixels, expected);

  // The content is no picture at all, which shows that a file without the bitmap extension is
  // passed on without being decoded.
  WriteBytes(tmp.Path / "p.png", "not really a png");
  const THtBytes png = THtDocument::ImageFiletoBytes(Name(tmp.Path / "p.png"));
  EXPECT_EQ(std::string(png.begin(), png.end()), "not really a png");
  EXPECT_EQ(THtDocument::ImageFiletoString(Name(tmp.Path / "p.png")), u"not really a png");
  WriteBytes(tmp.Path / "high.bin", "\xE9\xFF");
  // Each byte becomes the character with the same number, so E9 FF gives U+00E9 U+00FF; the bytes
  // are not decoded as UTF-8.
  EXPECT_EQ(THtDocument::ImageFiletoString(Name(tmp.Path / "high.bin")), u"\u00e9\u00ff");
}

TEST(DocumentImageFiles, FailuresGiveEmptyResults) {
  TTempFolder tmp;
  WriteBytes(tmp.Path / "text.bmp", "not a bitmap at all");
  WriteBytes(tmp.Path / "huge.png", "x");
  fs::resize_file(tmp.Path / "huge.png", std::uintmax_t(300) << 20);
  // One byte over the limit, sparse: refused before anything is read.
  WriteBytes(tmp.Path / "over.png", "x");
  fs::resize_file(tmp.Path / "over.png", (std::uintmax_t(64) << 20) + 1);
  // A pipe with no writer under a picture's name: opening it for a plain read would block for ever.
  ASSERT_EQ(::mkfifo((tmp.Path / "pipe.png").c_str(), 0600), 0);
  fs::create_directory(tmp.Path / "folder.png");
  fs::create_symlink(tmp.Path / "pipe.png", tmp.Path / "link-to-pipe.png");
  // Besides blank names, missing files and a damaged bitmap, the list has things that are no
  // regular files: folders, a pipe, a link to that pipe and an endless device. A plain read of the
  // last three would hang or never end.
  for (const fs::path& p : {fs::path(""), fs::path("  "), tmp.Path / "none.png", tmp.Path / "text.bmp", tmp.Path,
                            tmp.Path / "huge.png", tmp.Path / "over.png", tmp.Path / "pipe.png",
                            tmp.Path / "folder.png", tmp.Path / "link-to-pipe.png", fs::path("/dev/zero")}) {
    SCOPED_TRACE(p.string());
    EXPECT_TRUE(THtDocument::ImageFiletoBytes(Name(p)).empty());
    // The text form is the file's bytes as they stand: only a bitmap that does not decode has some.
    if (p.filename() != "text.bmp") EXPECT_TRUE(THtDocument::ImageFiletoString(Name(p)).empty());
  }
}

TEST(DocumentImageFiles, PictureFilesUpToTheLimitAndThroughLinksAreRead) {
  TTempFolder tmp;
  WriteBytes(tmp.Path / "full.png", "x");
  // Exactly 67,108,864 bytes are still accepted. Together with over.png in the previous test, one
  // byte longer and refused, this fixes the limit from both sides.
  fs::resize_file(tmp.Path / "full.png", std::uintmax_t(64) << 20);
  EXPECT_EQ(THtDocument::ImageFiletoBytes(Name(tmp.Path / "full.png")).size(), std::size_t(64) << 20);
  // The user chose the file: a link to a picture gives the picture.
  WriteBytes(tmp.Path / "a.png", "png bytes");
  fs::create_symlink(tmp.Path / "a.png", tmp.Path / "link.png");
  const THtBytes linked = THtDocument::ImageFiletoBytes(Name(tmp.Path / "link.png"));
  EXPECT_EQ(std::string(linked.begin(), linked.end()), "png bytes");
}

TEST(DocumentImageFiles, EmbedAllImagesInlinesLoadedPicturesOnly) {
  auto doc = Parsed(u"<img id=a src=\"a.png\"><img id=b src=\"b.gif\"><img id=c src=\"none.png\">"
                    u"<img id=d src=\"data:image/png;base64,AAAA\"><img id=e src=\"never.png\">");
  doc->OnGetImage = [](THtDocument*, const String& Url, TElement*) {
    if (Url == u"a.png") return Png(2, 2);
    if (Url == u"b.gif") return Gif(3, 3);
    return THtBytes();
  };
  // Embedding uses pictures the document has already loaded, so they are requested first.
  // "none.png" is requested but yields nothing, and "never.png" is not requested at all; both must
  // keep their references.
  for (const char16_t* url : {u"a.png", u"b.gif", u"none.png"}) doc->GetImage(url, nullptr, false);
  doc->EmbedAllImages();
  EXPECT_EQ(ById(doc.get(), u"a")->GetAttribute(u"src"), u"data:image/png;base64," + FastBase64Encode(Png(2, 2)));
  EXPECT_EQ(ById(doc.get(), u"b")->GetAttribute(u"src"), u"data:image/gif;base64," + FastBase64Encode(Gif(3, 3)));
  EXPECT_EQ(ById(doc.get(), u"c")->GetAttribute(u"src"), u"none.png");
  // A source that is already a data URL is left as it is and not encoded a second time.
  EXPECT_EQ(ById(doc.get(), u"d")->GetAttribute(u"src"), u"data:image/png;base64,AAAA");
  EXPECT_EQ(ById(doc.get(), u"e")->GetAttribute(u"src"), u"never.png");
}

// ---- Head and style utilities ----------------------------------------------------------------------------------

TEST(DocumentHead, HeadIsFoundOrMadeFirst) {
  auto withHead = Parsed(u"<html><head><title>t</title></head><body><p>x</p></body></html>");
  TElement* head = withHead->Head();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Tag(), u"head");
  EXPECT_EQ(withHead->Head(), head);

  // Built without the parser so that the tree has a body but certainly no head.
  auto bare = Construct<THtDocument>(THtTestCanvas::ClassRef());
  bare->SetTag(u"html");
  std::unique_ptr<TElement> body = bare->CreateElement(u"body");
  bare->Add(body.release());
  TElement* made = bare->Head();
  ASSERT_NE(made, nullptr);
  // The body was added earlier, so index 0 shows that the new head was inserted in front of it and
  // not appended.
  EXPECT_EQ(bare->GetNode(0), made);
  EXPECT_EQ(bare->Head(), made);
}

TEST(DocumentHead, StyleAndScriptElementsGoIntoTheHeadUnparsed) {
  auto doc = Parsed(u"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>");
  // The text contains a closing tag and markup on purpose: it must be stored as the element's raw
  // content and not be parsed into further elements.
  TElement* style = doc->AddStyleElement(u"p { color: blue } </style><b>");
  TElement* script = doc->AddScriptElement(u"var a = 1 < 2;");
  ASSERT_NE(style, nullptr);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(style->Parent()->Tag(), u"head");
  EXPECT_EQ(script->Parent(), style->Parent());
  EXPECT_EQ(style->Content(), u"p { color: blue } </style><b>");
  IHtNodeListPtr sheets = doc->StyleSheets();
  ASSERT_NE(sheets, nullptr);
  // The sheet that came with the page and the one just added.
  EXPECT_EQ(sheets->GetCount(), 2);
  // The "<" in the script must be written as it is; as a reference it would change the script,
  // since references mean nothing inside a script element.
  EXPECT_NE(doc->OuterHTML().find(u"<script>var a = 1 < 2;</script>"), String::npos) << Utf16ToUtf8(doc->OuterHTML());
}

TEST(DocumentHead, PresentationalAttributesBecomeStyle) {
  auto doc = Parsed(u"<table><tr><td id=a style=\"color:red\" width=\"50\" valign=\"top\">x</td>"
                    u"<td id=b bgcolor=\"#00ff00\">y</td><td id=c title=\"t\">z</td></tr></table>");
  // Taken before the conversion, which removes the attributes this style is derived from.
  const String derivedA = ById(doc.get(), u"a")->VirtualSelfStyle();
  ASSERT_FALSE(derivedA.empty());
  doc->ConvertAttributesToStyle();
  TElement* a = ById(doc.get(), u"a");
  // The page's own style stays in front, and the derived declarations follow after a semicolon.
  EXPECT_EQ(a->GetAttribute(u"style"), u"color:red;" + derivedA);
  EXPECT_FALSE(a->HasAttribute(u"width"));
  EXPECT_FALSE(a->HasAttribute(u"valign"));
  TElement* b = ById(doc.get(), u"b");
  EXPECT_FALSE(b->GetAttribute(u"style").empty());
  EXPECT_FALSE(b->HasAttribute(u"bgcolor"));
  TElement* c = ById(doc.get(), u"c");
  // An element without presentational attributes must not end up with an empty style attribute,
  // and its other attributes stay.
  EXPECT_FALSE(c->HasAttribute(u"style"));
  EXPECT_EQ(c->GetAttribute(u"title"), u"t");
}

TEST(DocumentHead, SupportedPropertiesAreWellFormedAndSortedByName) {
  const String text = THtDocument::SupportedCSSProperties();
  std::unique_ptr<THtXMLNode> xml = THtXMLNode::Create(text);
  ASSERT_EQ(xml->Tag(), u"table");
  THtXMLNode* body = xml->NodebyName(u"tbody");
  ASSERT_NE(body, nullptr);
  // A loose lower bound, so the list can grow or shrink a little without breaking the test, while
  // an almost empty table still fails.
  ASSERT_GT(body->Count(), 100);
  String last;
  Boolean sawDisplay = false;
  for (Integer i = 0; i < body->Count(); ++i) {
    THtXMLNode* row = body->GetNode(i);
    const String name = row->GetAttribute(u"name");
    // Starting from an empty string, each name must be strictly greater than the one before, so
    // the check catches duplicates as well as wrong order.
    EXPECT_LT(last, name);
    last = name;
    if (name == u"display") {
      sawDisplay = true;
      // The cells are read by index below, so the row must have all four before they are touched.
      ASSERT_EQ(row->Count(), 4);
      EXPECT_EQ(row->GetNode(1)->Value(), u"enum");
      EXPECT_EQ(row->GetNode(2)->Value(), u"no");
      // The value names without the enumeration's prefix ("dsInlineBlock" lists as "InlineBlock"), in order.
      EXPECT_EQ(row->GetNode(3)->Value().substr(0, 26), u"Inline Block InlineBlock N")
          << Utf16ToUtf8(row->GetNode(3)->Value());
    }
  }
  // Without this, the checks of the "display" row would be skipped silently if the property
  // vanished from the list.
  EXPECT_TRUE(sawDisplay);
}

}  // namespace
}  // namespace ht

#include "canvas/document_converters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "canvas/pixels/bitmap_data.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The two document classes are empty: they exist for their class references, by which
// UnRegisterConverter picks a record.
class TFakeDocument : public TObject {
  HT_DECLARE_CLASS(TFakeDocument, TObject)
};
HT_DEFINE_CLASS(TFakeDocument)
class TOtherDocument : public TObject {
  HT_DECLARE_CLASS(TOtherDocument, TObject)
};
HT_DEFINE_CLASS(TOtherDocument)

// Answers with its tag and what it was given, so that a test sees which converter ran on what.
class TFakeConverter : public IHtDocumentConverter {
 public:
  TFakeConverter(String ATag, TClass AClass = TFakeDocument::ClassRef()) : Tag(std::move(ATag)), Class(AClass) {}
  String FiletoHTML(const String& AFileName, const String& AOptions) override {
    // Echoes the path without opening the file, which tells this route apart from the text route,
    // where the file's content shows up in the result.
    return Tag + u":file:" + AFileName + AOptions;
  }
  String StreamtoHTML(TStream& AStream, const String& AOptions) override {
    // Reading starts at the stream's current position, so a stream left part-way through by format
    // detection would show up here as missing leading characters.
    return Tag + u":html:" + Utf8ToUtf16(AStream.ReadRaw(AStream.Size())) + AOptions;
  }
  String StreamtoText(TStream& AStream, const THtTextCallback& AOnText, const String& AOptions) override {
    // Throws before anything is read or reported, while the caller still has its stream open.
    if (Fail) throw EConvertError("converter failed");
    const String text = Utf8ToUtf16(AStream.ReadRaw(AStream.Size()));
    // Tests pass nullptr when they want only the return value, so the callback is checked first.
    if (AOnText) AOnText(text);
    return Tag + u":text:" + text + AOptions;
  }
  TClass DocumentClass() override { return Class; }
  String Tag;
  TClass Class;
  bool Fail = false;
};

// Names streams that start with "#!" after what follows, reading a little as qualifiers do.
class TFakeQualifier : public IHtDocumentFormatQualifier {
 public:
  String GetStreamFormat(TStream& AStream) override {
    if (Fail) throw EReadError("cannot qualify");
    // Takes up to five bytes and leaves the stream advanced; putting the position back is up to
    // the caller. "#!Q  body" is read as "#!Q  " and gives "Q  ", while the three bytes "#!Q" give
    // "Q". An empty stream fails the comparison and gives an empty name.
    const std::string head = AStream.ReadRaw(5);
    return head.compare(0, 2, "#!") == 0 ? Utf8ToUtf16(head.substr(2)) : String();
  }
  bool Fail = false;
};

class DocumentConverters : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeDocumentConverters();
    // The test's own name is part of the directory, so different tests do not share files.
    Dir = std::filesystem::temp_directory_path() /
          ("htconv_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    FreeDocumentConverters();
    std::filesystem::remove_all(Dir);
  }
  String File(const std::string& Name, const std::string& Content) {
    const auto path = Dir / Name;
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and the file closed before its path is used. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << Content;
    return Utf8ToUtf16(path.string());
  }
  std::filesystem::path Dir;
};

TEST_F(DocumentConverters, NothingRegisteredGivesEmptyResults) {
  // The file does exist, so the empty results below come from the empty registry and not from a
  // failed open.
  const String file = File("a.html", "<p>");
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(file), u"");
  EXPECT_EQ(THtDocumentConverter::FiletoText(file, nullptr), u"");
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"HTML"), nullptr);
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), nullptr);
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(file), u"");
  // The fake qualifier would call this stream "X"; with none registered the format stays empty.
  TBytesStream s(std::vector<Byte>{'#', '!', 'X'});
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"");
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"");
  EXPECT_EQ(THtDocumentConverter::StreamtoText(s, nullptr), u"");
  EXPECT_THROW(THtDocumentConverter::Converters(0), EListError);
}

TEST_F(DocumentConverters, SameFormatNameReplacesOtherCaseAppends) {
  auto first = std::make_shared<TFakeConverter>(u"first");
  auto second = std::make_shared<TFakeConverter>(u"second");
  auto lower = std::make_shared<TFakeConverter>(u"lower");
  THtDocumentConverter::RegisterConverter(u"RTF", u".rtf", u"Rich text", first);
  THtDocumentConverter::RegisterConverter(u"RTF", u".rtf", u"Rich text", second);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 1);
  EXPECT_EQ(THtDocumentConverter::Converters(0)->Converter, second);
  EXPECT_EQ(THtDocumentConverter::Converters(0)->Name, u"Rich text");
  // Registration compares format names exactly, so "rtf" gets its own record behind "RTF" instead
  // of replacing it.
  THtDocumentConverter::RegisterConverter(u"rtf", u".rtf", u"Other", lower);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 2);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"Rtf"), second);  // the first of the two, without regard to case
  EXPECT_THROW(THtDocumentConverter::Converters(2), EListError);
}

TEST_F(DocumentConverters, UnregisteringRemovesTheFirstRecordOfTheClass) {
  // A record without a converter stands first, so the removal below has to pass over it to reach a
  // match.
  THtDocumentConverter::RegisterConverter(u"NONE", u"", u"", nullptr);
  THtDocumentConverter::RegisterConverter(u"A", u".a", u"", std::make_shared<TFakeConverter>(u"a"));
  THtDocumentConverter::RegisterConverter(u"B", u".b", u"",
                                          std::make_shared<TFakeConverter>(u"b", TOtherDocument::ClassRef()));
  THtDocumentConverter::RegisterConverter(u"C", u".c", u"", std::make_shared<TFakeConverter>(u"c"));
  // A and C share this class, but one call removes one record: NONE, A, B, C becomes NONE, B, C,
  // which puts B at index 1 and C at 2.
  THtDocumentConverter::UnRegisterConverter(TFakeDocument::ClassRef());
  ASSERT_EQ(THtDocumentConverter::ConverterCount(), 3);
  EXPECT_EQ(THtDocumentConverter::Converters(1)->FileType, u"B");
  EXPECT_EQ(THtDocumentConverter::Converters(2)->FileType, u"C");
  THtDocumentConverter::UnRegisterConverter(TClass(nullptr));  // the record without converter stays
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 3);
}

TEST_F(DocumentConverters, FileFormatsComeFromTheExtensionThenTheQualifier) {
  THtDocumentConverter::RegisterConverter(u"HTML", u".html", u"", std::make_shared<TFakeConverter>(u"html"));
  THtDocumentConverter::RegisterConverter(u"MD", u".md", u"", std::make_shared<TFakeConverter>(u"md"));
  THtDocumentConverter::RegisterConverter(u"PDF", u".pdf", u"", std::make_shared<TFakeConverter>(u"pdf"));
  THtDocumentConverter::RegisterConverter(u"Q", u"", u"", std::make_shared<TFakeConverter>(u"q"));
  const String htm = File("page.htm", "x"), md = File("notes.Md", "# t"), pdf = File("doc.Pdf", "%PDF");
  // ".htm" reaches the converter registered with ".html".
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(htm), u"html:file:" + htm);
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(md), u"md:file:" + md);  // looked up as "Md"
  EXPECT_EQ(THtDocumentConverter::FiletoText(md, nullptr), u"");      // no fallback to the extension
  String reported;
  // The callback receives the bare text while the return value carries the tag, so the two cannot
  // be mistaken for each other.
  EXPECT_EQ(THtDocumentConverter::FiletoText(pdf, [&](const String& t) { reported = t; }), u"pdf:text:%PDF");
  EXPECT_EQ(reported, u"%PDF");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(pdf), u"pdf:file:" + pdf);  // by the extension as written

  auto qualifier = std::make_shared<TFakeQualifier>();
  // Up to here no qualifier was registered, so the results above rest on the extension alone.
  THtDocumentConverter::RegisterFormatQualifier(qualifier);
  // No converter is registered for ".bin", which leaves the format to the content. The blanks
  // after Q fall within the five bytes read and stay in the name.
  const String tagged = File("data.bin", "#!Q  body");
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(tagged), u"Q  ");
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(Utf8ToUtf16((Dir / "missing.bin").string())), u"");
  // The same file that just gave a format now makes the qualifier throw, and GetFileFormat answers
  // with an empty name instead of passing the exception on.
  qualifier->Fail = true;
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(tagged), u"");
}

TEST_F(DocumentConverters, StreamsAreConvertedFromWhereTheyStood) {
  THtDocumentConverter::RegisterConverter(u"Q", u"", u"", std::make_shared<TFakeConverter>(u"q"));
  THtDocumentConverter::RegisterFormatQualifier(std::make_shared<TFakeQualifier>());
  // Shorter than the five bytes the qualifier asks for, so detection runs into the end of the
  // stream.
  const std::string text = "#!Q";
  TBytesStream s(std::vector<Byte>(text.begin(), text.end()));
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"Q");
  EXPECT_EQ(s.Position(), 0);
  // An empty format name makes the qualifier decide; the full "#!Q" in the result shows that the
  // stream was put back before the converter read it.
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"q:html:#!Q");
  // The converter has read to the end, and the next conversion starts from the current position,
  // so the test rewinds by hand.
  s.SetPosition(0);
  // A format given by the caller is matched without regard to case, so "q" finds "Q".
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u"q"), u"q:html:#!Q");
  s.SetPosition(0);
  EXPECT_EQ(THtDocumentConverter::StreamtoText(s, nullptr), u"q:text:#!Q");
}

TEST_F(DocumentConverters, AFailingConverterPropagatesAfterTheFileIsClosed) {
  auto failing = std::make_shared<TFakeConverter>(u"t");
  failing->Fail = true;
  THtDocumentConverter::RegisterConverter(u"TXT", u".txt", u"", failing);
  const String file = File("a.txt", "abc");
  const auto openFiles = [] {
    // Counts this process's open descriptors through Linux's /proc. The directory iterator holds
    // one itself, but it does so in both counts, so the comparison still holds.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = openFiles();
  EXPECT_THROW(THtDocumentConverter::FiletoText(file, nullptr), EConvertError);
  EXPECT_EQ(openFiles(), before);
}

class TFakeImageConverter : public IHtImageConverter {
 public:
  String MetafiletoHTML(const THtBytes&) override { return u"<img>"; }
  std::unique_ptr<THtBitmapData> DecodeJPEG(const THtBytes&) override { return nullptr; }
  std::unique_ptr<THtBitmapData> DecodePNG(const THtBytes&) override {
    // The fixed 32-bit pixel format, returned whatever the input, lets the test recognise that its
    // call arrived here.
    return std::make_unique<THtBitmapData>(1, 1, 32);
  }
  std::unique_ptr<THtBitmapData> DecodeGIF(const THtBytes&) override { return nullptr; }
  THtBytes EncodePNG(const THtBitmapData&) override { return {0x89, 'P', 'N', 'G'}; }
};

TEST_F(DocumentConverters, TheImageConverterIsOneReferenceDroppedAtShutDown) {
  auto images = std::make_shared<TFakeImageConverter>();
  THtDocumentConverter::RegisterImageConverter(images);
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), images);
  EXPECT_EQ(THtDocumentConverter::ImageConverter()->DecodePNG({})->PixelBits(), 32);
  THtDocumentConverter::RegisterConverter(u"A", u"", u"", std::make_shared<TFakeConverter>(u"a"));
  // The fixture's TearDown calls this again, so shutting down an already empty registry has to
  // work.
  FreeDocumentConverters();
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), nullptr);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  // Only the local pointer is left; a reference still kept by the registry would make this 2.
  EXPECT_EQ(images.use_count(), 1);
}

}  // namespace
}  // namespace ht

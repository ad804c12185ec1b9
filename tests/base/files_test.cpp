/*
 * Checks how whole files are loaded and saved: decoding chosen by the leading bytes, exact bytes
 * on disk, and errors that carry the file name. Each test works in its own temporary directory,
 * made before it and removed after it. Files are prepared and inspected with standard streams, so
 * the functions under test are not used to verify themselves, apart from one UTF-16 round trip.
 */
#include "base/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array, not
    // a pointer to a literal.
    char tmpl[] = "/tmp/htfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  String Path(const std::string& name) const { return Utf8ToUtf16(FDir + "/" + name); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(FDir + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream f(FDir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string FDir;
};

TEST_F(FilesTest, LoadTextFileDecodesByTheFirstBytes) {
  // Texts with zero bytes pass their length explicitly, since the constructor would otherwise stop
  // at the first zero.
  const std::pair<std::string, String> cases[] = {
      {std::string("\xFE\xFF\x00\x41", 4), u"A"},
      {std::string("\xFF\xFE\x41\x00", 4), u"A"},
      {std::string("\x41\x00\x42\x00", 4), u"AB"},
      {std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},       // odd last byte dropped
      {"\xEF\xBB\xBF\xC3\xA9", u"\u00E9"},
      {"\xEF\xBB\xC3\xA9", u"\u00EF\u00BB\u00C3\u00A9"},   // no full mark: 8-bit text
      {"AB", u"AB"},
      {"\x80\x81 x", u"\u20AC\u0081 x"},                    // system code page, every byte kept
      {"", u""},
      {"\xE9", u"\u00E9"},                                  // one byte: one 8-bit character
      {std::string("\x00", 1), String(1, u'\0')},
      {"\xEF\xBB\xBF", u""},
  };
  int i = 0;
  for (const auto& [bytes, text] : cases) {
    const std::string name = "case" + std::to_string(i++);
    Write(name, bytes);
    EXPECT_EQ(LoadTextFile(Path(name)), text) << name;
    // The raw loader must return the same bytes unchanged, byte order marks and odd last bytes
    // included.
    EXPECT_EQ(LoadFileToRawString(Path(name)), bytes) << name;
  }
}

TEST_F(FilesTest, SaversWriteExactBytesAndReplaceOldContent) {
  const String text = u"A\u00E9\u20AC\U0001F600";
  SaveTextFileUTF16(text, Path("u16"));
  // Two bytes of mark, three units of two bytes and one surrogate pair of four make 12; U+1F600 is
  // stored as D83D DE00, low byte first.
  EXPECT_EQ(Read("u16"), std::string("\xFF\xFE\x41\x00\xE9\x00\xAC\x20\x3D\xD8\x00\xDE", 12));
  EXPECT_EQ(LoadTextFile(Path("u16")), text);

  // The old file is longer than the new content, so leftover bytes would show if the saver did not
  // truncate it.
  Write("raw", std::string(1000, 'z'));
  const std::string bytes("\x00\xFF\r\n\x1A", 5);
  SaveRawStringToFile(bytes, Path("raw"));
  EXPECT_EQ(Read("raw"), bytes);
  SaveAnsiStringToFile("caf\xE9", Path("ansi"));
  EXPECT_EQ(Read("ansi"), "caf\xE9");
  SaveRawStringToFile("", Path("ansi"));
  EXPECT_EQ(Read("ansi"), "");
}

TEST_F(FilesTest, FailuresNameTheFile) {
  try {
    LoadTextFile(Path("missing.txt"));
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"missing.txt"), String::npos);
  }
  EXPECT_THROW(LoadFileToRawString(Path("missing.txt")), EFOpenError);
  try {
    SaveRawStringToFile("x", Path("no-such-dir/out.txt"));
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(u"out.txt"), String::npos);
  }
  EXPECT_THROW(SaveTextFileUTF16(u"x", Path("no-such-dir/out.txt")), EFCreateError);
}

}  // namespace
}  // namespace ht

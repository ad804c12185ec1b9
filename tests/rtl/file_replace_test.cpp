// Replacing a file's contents: the target changes only once the new bytes are whole, keeps its permissions and its
// link, and a failed write leaves the old file and no stray temporary file.
#include "platform/rtl/file_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, so that Names() shows exactly what a replacement
// left behind, stray temporary files included.
class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ht_replace_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer, and Dir
    // can be set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
  }
  void TearDown() override { fs::remove_all(Dir); }

  static std::string Read(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  String Name(const char* N) const { return Utf8ToUtf16((Dir / N).string()); }

  fs::path Dir;
};

TEST_F(FileReplace, NewAndExistingFilesGetTheBytesAndNothingElseIsLeft) {
  ReplaceFileContents(Name("a.html"), "first");
  EXPECT_EQ(Read(Dir / "a.html"), "first");
  ReplaceFileContents(Name("a.html"), std::string(40000, 'x'));
  // Going from 40000 bytes to 5 shows that no tail of the longer text survives.
  ReplaceFileContents(Name("a.html"), "short");
  EXPECT_EQ(Read(Dir / "a.html"), "short");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.html"});
}

TEST_F(FileReplace, KeepsPermissionsAndFollowsALink) {
  Write(Dir / "real.html", "old");
  // 0640 differs both from the 0644 a new file gets under the common umask 022 and from the 0600
  // of mkstemp, so finding it later means it was carried over.
  ASSERT_EQ(chmod((Dir / "real.html").c_str(), 0640), 0);
  fs::create_symlink(Dir / "real.html", Dir / "link.html");
  ReplaceFileContents(Name("link.html"), "new");
  EXPECT_TRUE(fs::is_symlink(Dir / "link.html"));
  EXPECT_EQ(Read(Dir / "real.html"), "new");
  struct stat st;
  ASSERT_EQ(stat((Dir / "real.html").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.html", "real.html"}));
}

TEST_F(FileReplace, FailuresRaiseAndKeepTheOldFile) {
  // A missing folder, a path that is itself a folder and an empty path are all reported as
  // failures to create.
  EXPECT_THROW(ReplaceFileContents(Name("missing/a.html"), "x"), EFCreateError);
  EXPECT_THROW(ReplaceFileContents(Utf8ToUtf16(Dir.string()), "x"), EFCreateError);
  EXPECT_THROW(ReplaceFileContents(String(), "x"), EFCreateError);

  // A write stopped by the file-size limit: 39 KB of old text survive a 39 KB save that could write only 8 KB.
  const std::string old(39 * 1024, 'o');
  Write(Dir / "big.html", old);
  struct rlimit keep;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
  struct sigaction ignore {}, oldAction {};
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that can be
  // raised as an exception, so this has to come before the limit is lowered.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
  struct rlimit limit = keep;
  // Only the soft limit drops; the hard limit stays, so the process may raise the soft one again
  // without privileges.
  limit.rlim_cur = 8 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is kept in a flag and checked later, because the limit holds for the whole process
  // and should be lifted before the test reads files or reports.
  bool raised = false;
  try {
    ReplaceFileContents(Name("big.html"), std::string(39 * 1024, 'n'));
  } catch (const EWriteError&) {
    raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &keep);
  sigaction(SIGXFSZ, &oldAction, nullptr);
  EXPECT_TRUE(raised);
  EXPECT_EQ(Read(Dir / "big.html"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"big.html"});
}

TEST_F(FileReplace, ADeviceIsWrittenInPlace) {
  // Renaming a finished file over this path would put a plain file where the device was, and would
  // need the right to create entries in /dev.
  EXPECT_NO_THROW(ReplaceFileContents(u"/dev/null", "bytes"));
}

}  // namespace
}  // namespace ht

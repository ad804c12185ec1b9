/*
 * Runs small script programs against a temporary folder tree and checks which file operations the
 * engine lets through. The fixture builds the tree anew for each test, and Run gives every program
 * a new engine, then turns its result variable or its exception into text to compare. Files
 * changed by one program stay changed for later programs of the same test, while the engine's
 * folder and variables do not.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_values.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

// A scratch tree: allowed/ (with a.txt and a link "out" to the sibling folder), outside/ (with secret.txt).
class ScriptAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ht_script_access_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    fs::create_directories(Root / "allowed" / "sub");
    fs::create_directories(Root / "outside");
    std::ofstream(Root / "allowed" / "a.txt") << "a";
    std::ofstream(Root / "outside" / "secret.txt") << "s";
    fs::create_directory_symlink(Root / "outside", Root / "allowed" / "out");
  }
  // remove_all deletes a symbolic link itself and does not follow it.
  void TearDown() override { fs::remove_all(Root); }

  // Runs the program with the allowed folder granted (unless Grant is false) and the engine's folder in it.
  std::string Run(const std::string& Program, bool Grant = true) {
    try {
      THtScriptParser engine(Utf8ToUtf16(Program));
      engine.CurrentDir = Utf8ToUtf16((Root / "allowed").string());
      // The grant reuses CurrentDir, so the folder has to be set first. Both must be in place
      // before the program runs.
      if (Grant) engine.AllowFolder(engine.CurrentDir);
      engine.Run();
      TExVariable* r = engine.Vars->GetVariable(u"result");
      return r ? Utf16ToUtf8(ScriptValueText(r->FValue)) : "(none)";
    } catch (const Exception& e) {
      std::string m = Utf16ToUtf8(e.Message());
      // The position at the end of the message is cut off so that tests compare the reason alone.
      // Without that marker, find gives npos and the whole message is kept.
      return "error: " + m.substr(0, m.find(" at line "));
    }
  }
  std::string P(const char* Rel) const { return (Root / Rel).string(); }
  fs::path Root;
};

TEST_F(ScriptAccess, FilesInsideTheAllowedFolderOnly) {
  EXPECT_EQ(Run("result := FileExists('a.txt')"), "True");
  // The path contains ".." but resolves to a file inside the folder, so the decision must rest on
  // the resolved path and not on its spelling.
  EXPECT_EQ(Run("result := FileExists('" + P("allowed/sub/../a.txt") + "')"), "True");
  EXPECT_EQ(Run("result := DirectoryExists('sub')"), "True");
  EXPECT_EQ(Run("MkDir('new'); result := DirectoryExists('new')"), "True");
  EXPECT_EQ(Run("ForceDirectories('x/y/z'); result := DirectoryExists('x/y')"), "True");
  // The three steps depend on their order from left to right: rename, look, delete. Afterwards
  // a.txt is gone from the tree.
  EXPECT_EQ(Run("result := RenameFile('a.txt', 'b.txt') and FileExists('b.txt') and DeleteFile('b.txt')"), "True");
  EXPECT_FALSE(fs::exists(Root / "allowed" / "b.txt"));
  const std::string denied = "error: File access denied: ";
  // "..", an absolute path and a symbolic link out of the folder are refused, as is everything without a grant.
  EXPECT_EQ(Run("result := FileExists('../outside/secret.txt')"), denied + "../outside/secret.txt");
  EXPECT_EQ(Run("result := FileExists('" + P("outside/secret.txt") + "')"), denied + P("outside/secret.txt"));
  EXPECT_EQ(Run("result := FileExists('out/secret.txt')"), denied + "out/secret.txt");
  EXPECT_EQ(Run("result := DeleteFile('out/secret.txt')"), denied + "out/secret.txt");
  EXPECT_EQ(Run("result := FileExists('a.txt')", false), denied + "a.txt");
  EXPECT_EQ(Run("MkDir('/tmp/ht_never_made')"), denied + "/tmp/ht_never_made");
  EXPECT_EQ(Run("result := FileOpen('out/secret.txt', 0)"), denied + "out/secret.txt");
  // The refused DeleteFile must not have acted before it raised its error.
  EXPECT_TRUE(fs::exists(Root / "outside" / "secret.txt"));
}

TEST_F(ScriptAccess, SetCurrentDirMovesOnlyTheEnginesFolder) {
  const fs::path before = fs::current_path();
  EXPECT_EQ(Run("result := SetCurrentDir('sub') and FileExists('../a.txt')"), "True");
  EXPECT_EQ(fs::current_path(), before);
  // This is a new engine that starts in the allowed folder again, so ".." leads out of it. In the
  // program above, "../a.txt" was read from sub and stayed inside.
  EXPECT_EQ(Run("result := SetCurrentDir('..')"), "error: File access denied: ..");
}

TEST_F(ScriptAccess, DiskFreeAndFileHandles) {
  EXPECT_EQ(Run("result := DiskFree(0) > 0"), "True");
  // This failure is reported as -1, not as an exception.
  EXPECT_EQ(Run("result := DiskFree(3)"), "-1");
  EXPECT_EQ(Run("var h; begin h := FileOpen('a.txt', 0); result := h >= 0; FileClose(h) end"), "True");
}

TEST_F(ScriptAccess, ArgumentsOnlyWhatTheHostHands) {
  // Arguments count from 1, and one past the end reads as empty text: "2", "a", "b" and nothing
  // give "2ab".
  THtScriptParser engine(u"result := IntToStr(ParamCount()) + ParamStr(1) + ParamStr(2) + ParamStr(3)");
  engine.ScriptArguments = {u"a", u"b"};
  engine.Run();
  EXPECT_EQ(engine.GetVar(u"result").AsString(), u"2ab");
}

}  // namespace
}  // namespace ht

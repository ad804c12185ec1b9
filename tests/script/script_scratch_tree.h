// Test helpers of the script library's tests: a program's answer as text, and a scratch tree of folders for the
// file routines.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_values.h"

namespace ht {

// "error: " and the first part of the message (without the place it names).
inline std::string ScriptErrorText(const Exception& e) {
  const std::string m = Utf16ToUtf8(e.Message());
  return "error: " + m.substr(0, m.find(" at line "));
}

// The text of an engine's global "result", "(none)" when there is none.
inline std::string ScriptResultText(THtScriptParser& Engine) {
  TExVariable* r = Engine.Vars->GetVariable(u"result");
  return r ? Utf16ToUtf8(ScriptValueText(r->FValue)) : "(none)";
}

// A scratch tree: allowed/ (with a.txt, sub/ and a link "out" to the sibling folder), outside/ (with secret.txt).
class TScriptScratchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ht_script_tree_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    std::filesystem::create_directories(Root / "allowed" / "sub");
    std::filesystem::create_directories(Root / "outside");
    std::ofstream(Root / "allowed" / "a.txt") << "a";
    std::ofstream(Root / "outside" / "secret.txt") << "s";
    std::filesystem::create_directory_symlink(Root / "outside", Root / "allowed" / "out");
  }
  void TearDown() override { std::filesystem::remove_all(Root); }

  // Runs the program with the engine's folder in allowed/, granted unless Grant is false.
  std::string Run(const std::string& Program, bool Grant = true, bool Network = false) {
    try {
      THtScriptParser engine(Utf8ToUtf16(Program));
      engine.CurrentDir = Utf8ToUtf16((Root / "allowed").string());
      engine.TimeLimit = 10000;
      engine.AllowNetwork = Network;
      if (Grant) engine.AllowFolder(engine.CurrentDir);
      engine.Run();
      return ScriptResultText(engine);
    } catch (const Exception& e) {
      return ScriptErrorText(e);
    }
  }
  std::string P(const char* Rel) const { return (Root / Rel).string(); }
  std::string Text(const char* Rel) const {
    std::ifstream in(Root / Rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path Root;
};

}  // namespace ht

// Cases for the independent readers of tests/oracle/writer_oracle.py: the round-trip tests write one JSON object a
// line (texts as JSON strings, every UTF-16 code unit kept) and run the script over the file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/rtl/types.h"

namespace ht::oracle {

// A JSON string: every code unit outside printable ASCII as \uXXXX, so that any text (lone surrogates included)
// arrives exactly.
inline void AppendJson(std::string& out, StringView s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char16_t c : s) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 15];
    }
  }
  out += '"';
}

inline std::string Json(StringView s) {
  std::string out;
  AppendJson(out, s);
  return out;
}

// Runs the script of that kind over the lines; skips the test when Python or the reader it needs is missing.
inline void CheckWithOracle(const std::string& kind, const std::string& lines) {
  // The process id keeps programs that run at the same time (shards, other checkouts) off each other's files.
  const std::string path =
      testing::TempDir() + "writer_oracle_" + kind + "_" + std::to_string(getpid()) + ".jsonl";
  std::ofstream(path, std::ios::binary) << lines;
  // Debian's interpreter first: the packaged readers (tinycss2) are installed for it.
  const std::string python =
      std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
  const std::string script = std::string(TAMBERLOOK_TEST_DATA) + "/../oracle/writer_oracle.py";
  const std::string cmd = python + " '" + script + "' " + kind + " '" + path + "'";
  const int rc = std::system(cmd.c_str());
  std::remove(path.c_str());
  const int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (status == 127 || status == 77) GTEST_SKIP() << "no " << kind << " reader in this Python";
  EXPECT_EQ(status, 0) << cmd;
}

}  // namespace ht::oracle

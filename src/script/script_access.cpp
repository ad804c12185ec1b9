// What a host lets its scripts reach: files and folders inside the folders it allows, the network when it allows it,
// and the arguments it hands. Paths are made absolute against the engine's own current folder, then "." and ".."
// and every symbolic link of the part that exists are resolved before the check, so neither a ".." nor a link
// leads out of an allowed folder. (A link changed between the check and the use is not guarded against.)
#include <system_error>
#include <filesystem>

#include "platform/rtl/file_paths.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"

namespace ht {

namespace {

namespace fs = std::filesystem;

fs::path ToPath(StringView s) { return fs::path(Utf16ToUtf8(s)); }
String FromPath(const fs::path& p) { return Utf8ToUtf16(p.string()); }

// Absolute, with ".", ".." and the symbolic links of the existing part resolved; empty when it cannot be.
fs::path Resolve(StringView Path, StringView Base) {
  if (Path.empty() || Path.find(u'\0') != StringView::npos) return {};
  fs::path p = ToPath(Path);
  if (p.is_relative()) p = ToPath(Base) / p;
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) return {};
  return r.lexically_normal();
}

}  // namespace

String ProcessCurrentDir() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  return ec ? String(u"/") : FromPath(p);
}

void THtScriptParser::AllowFolder(StringView Folder) {
  const fs::path r = Resolve(Folder, CurrentDir);
  std::error_code ec;
  if (r.empty() || !fs::is_directory(r, ec)) return;
  fAllowedFolders.push_back(FromPath(r));
}

String THtScriptParser::CheckFileAccess(StringView Path) {
  const fs::path r = Resolve(Path, CurrentDir);
  if (!r.empty())
    for (const String& folder : fAllowedFolders)
      if (PathIsInside(r, ToPath(folder))) return FromPath(r);
  RuntimeErrorFmt(u"File access denied: %s", {Path});
}

void THtScriptParser::CheckNetworkAccess(StringView Url) {
  if (!AllowNetwork) RuntimeErrorFmt(u"Network access denied: %s", {Url});
}

void THtScriptParser::InheritSettings(const THtScriptParser& Maker) {
  MaxRecursionDepth = Maker.MaxRecursionDepth;
  MaxSteps = Maker.MaxSteps;
  TimeLimit = Maker.TimeLimit;
  MemoryLimit = Maker.MemoryLimit;
  AllowNetwork = Maker.AllowNetwork;
  ScriptArguments = Maker.ScriptArguments;
  CurrentDir = Maker.CurrentDir;
  fAllowedFolders = Maker.fAllowedFolders;
  fOptions = Maker.fOptions;
}

}  // namespace ht

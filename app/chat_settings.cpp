/*
 * Finds the chat's folders, reads its settings and puts the word completion data in place.
 * LoadChatSettings reads the file in the configuration folder and hands its text to
 * ParseChatSettings, which starts from the defaults of TChatSettings and overwrites the keys it
 * finds. PreparePredictData works in the data folder and reports failure through its Error
 * argument. No state is kept between calls, so the environment is read afresh each time.
 */
#include "app/chat_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/rtl/unicode.h"

namespace ht {

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// An XDG base folder: the variable when it holds an absolute path, else HOME followed by Fallback.
std::string XdgFolder(const char* Variable, const char* Fallback) {
  const char* v = std::getenv(Variable);
  if (v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // Without a usable HOME the folder lies under /tmp, for example "/tmp/.config".
  return std::string(home && home[0] ? home : "/tmp") + Fallback;
}

}  // namespace

TChatSettings ParseChatSettings(std::string_view Text) {
  TChatSettings s;
  bool inChat = false;
  size_t start = 0;
  // With "<=" an empty rest is still read as one blank line, which is skipped. The loop ends
  // because start moves past the end: for a text of 5 characters without a line break it becomes
  // 6.
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string_view::npos) end = Text.size();
    const std::string line = Trim(Text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // The name must match exactly, case included; another section header switches reading off
      // until "[chat]" comes again.
      inChat = line == "[chat]";
      continue;
    }
    // Only the first "=" separates, so "sender_a = A=B" gives the value "A=B".
    const size_t eq = line.find('=');
    if (!inChat || eq == std::string::npos) continue;
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    const String value = Utf8ToUtf16(Trim(std::string_view(line).substr(eq + 1)));
    // The last of repeated keys wins, and a key with nothing behind "=" replaces the default with
    // an empty string.
    if (key == "sender_a") s.SenderA = value;
    else if (key == "sender_b") s.SenderB = value;
    else if (key == "image_url") s.ImageUrl = value;
    else if (key == "map_page_host") s.MapPageHost = value;
    else if (key == "map_domain") s.MapDomain = value;
    else if (key == "map_static_host") s.MapStaticHost = value;
    else if (key == "map_key") s.MapKey = value;
  }
  return s;
}

String ChatConfigFolder() { return Utf8ToUtf16(XdgFolder("XDG_CONFIG_HOME", "/.config") + "/tamberlook/"); }
String ChatDataFolder() { return Utf8ToUtf16(XdgFolder("XDG_DATA_HOME", "/.local/share") + "/tamberlook/"); }

String ChatSettingsPath() { return ChatConfigFolder() + u"settings.ini"; }

TChatSettings LoadChatSettings() {
  std::ifstream in(Utf16ToUtf8(ChatSettingsPath()), std::ios::binary);
  if (!in) return TChatSettings();
  // A settings file is small; a huge one is read only in part.
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts off the zeros behind what was read; a short read still leaves the right count in gcount.
  text.resize(static_cast<size_t>(in.gcount()));
  return ParseChatSettings(text);
}

String ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return u"./";
  return Utf8ToUtf16(exe.parent_path().string() + "/");
}

String PreparePredictData(const String& ShippedFile, String& Error) {
  namespace fs = std::filesystem;
  const fs::path folder = Utf16ToUtf8(ChatDataFolder());
  const fs::path target = folder / "predict.dat";
  std::error_code ec;
  // A file already there is used as it is and never compared with the shipped one.
  if (fs::is_regular_file(target, ec)) return Utf8ToUtf16(target.string());
  const fs::path shipped = Utf16ToUtf8(ShippedFile);
  if (!fs::is_regular_file(shipped, ec)) {
    Error = u"predict.dat is missing: neither " + Utf8ToUtf16(target.string()) + u" nor " + ShippedFile + u" exists";
    return String();
  }
  fs::create_directories(folder, ec);
  // Copied under a temporary name and renamed: a start that is cut short never leaves half a file behind.
  const fs::path temporary = folder / ("predict.dat." + std::to_string(getpid()) + ".tmp");
  // The first test of ec is for create_directories and must come before copy_file, which sets ec
  // anew.
  if (ec || !fs::copy_file(shipped, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
    Error = u"predict.dat could not be copied to " + Utf8ToUtf16(folder.string());
    fs::remove(temporary, ec);
    return String();
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    Error = u"predict.dat could not be placed in " + Utf8ToUtf16(folder.string());
    return String();
  }
  return Utf8ToUtf16(target.string());
}

}  // namespace ht

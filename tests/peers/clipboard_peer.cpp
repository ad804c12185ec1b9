// Another program on the display, for the clipboard tests: reads or owns raw clipboard formats through the GTK
// clipboard in a process of its own.
//
//   clipboard_peer targets                      the offered formats, one a line
//   clipboard_peer get TARGET OUT               the bytes of TARGET into OUT (exit 2 when not offered)
//   clipboard_peer text                         GTK's text request, as UTF-8
//   clipboard_peer own TARGET=FILE... [--hold S]  owns the clipboard with those formats, prints "owned", and serves
//                                               them until another program takes the clipboard or S seconds pass
//   clipboard_peer own TARGET=FILE... --until-told  the same, served until another program takes the clipboard or
//                                               a line or the end arrives on the standard input (no time limit)
#include <atomic>
#include <cstdio>
#include <memory>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/clipboard_service.h"
#include "platform/ui/main_loop.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

int Run(const std::vector<std::string>& args) {
  ht::THtClipboardService& clipboard = ht::HtClipboardService();
  if (args.size() == 1 && args[0] == "targets") {
    for (const auto& t : clipboard.Targets()) std::printf("%s\n", t.c_str());
    return 0;
  }
  if (args.size() == 3 && args[0] == "get") {
    const auto bytes = clipboard.GetBytes(args[1]);
    if (!bytes) return 2;
    std::ofstream(args[2], std::ios::binary).write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    return 0;
  }
  if (args.size() == 1 && args[0] == "text") {
    const auto text = clipboard.GetText();
    if (!text) return 2;
    std::fputs(ht::Utf16ToUtf8(*text).c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "own") {
    std::vector<ht::THtClipboardFormat> formats;
    double hold = 10;
    bool untilTold = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--hold" && i + 1 < args.size()) {
        hold = std::stod(args[++i]);
        continue;
      }
      if (args[i] == "--until-told") {
        untilTold = true;
        continue;
      }
      const size_t eq = args[i].find('=');
      if (eq == std::string::npos) throw std::runtime_error("TARGET=FILE expected: " + args[i]);
      formats.push_back({args[i].substr(0, eq), ReadFile(args[i].substr(eq + 1))});
    }
    clipboard.SetFormats(std::move(formats));
    std::printf("owned\n");
    std::fflush(stdout);
    if (!untilTold) {
      ht::HtRunMainLoopUntil([&] { return !clipboard.Owned(); }, static_cast<ht::Cardinal>(hold * 1000));
      return 0;
    }
    // A reader of the standard input tells the main loop (through its queue, which wakes it) once told. It may
    // still be blocked in its read when the program ends, so it is left to the process's end.
    auto told = std::make_shared<std::atomic<bool>>(false);
    std::thread([told] {
      std::string line;
      std::getline(std::cin, line);
      told->store(true);
      ht::QueueToMainThread([] {});
    }).detach();
    ht::HtRunMainLoopUntil([&] { return told->load() || !clipboard.Owned(); }, 24u * 3600 * 1000);
    return 0;
  }
  std::fputs("usage: clipboard_peer targets | get TARGET OUT | text | own TARGET=FILE... [--hold S | --until-told]\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  ht::SetMainThread();
  ht::PlatformUiStartup();
  int rc;
  try {
    rc = Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clipboard_peer: %s\n", e.what());
    rc = 1;
  }
  ht::PlatformUiShutdown();
  return rc;
}

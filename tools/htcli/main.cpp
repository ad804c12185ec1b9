#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#ifdef HTCLI_MIMALLOC
#include <mimalloc.h>
#endif

#include "canvas/canvas_startup.h"
#include "htcli.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace htcli {

namespace {
struct Command {
  std::string usage;
  CommandFn fn;
};
std::map<std::string, Command>& Table() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
  Table()[name] = Command{usage, std::move(fn)};
}

double ParseNumber(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) throw UsageError("not a number: " + s);
  return v;
}

std::string ReadInput(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  // A directory opens as a stream whose end lies at the largest offset there is: it would be taken for a file of
  // that size.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw std::runtime_error("cannot open " + path + ": it is a directory");
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  // A regular file is read with one read into a buffer of its size: a growing string stream would copy a large
  // document several times and hold two copies at its peak.
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  if (size < 0) {  // not seekable (a pipe): read it as a stream
    f.clear();
    f.seekg(0);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  f.seekg(0);
  f.read(bytes.data(), size);
  bytes.resize(static_cast<size_t>(f.gcount()));
  return bytes;
}

InputBytes::InputBytes(const std::string& path) {
  if (path != "-") {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (p != MAP_FAILED) {
        mapped_ = static_cast<const char*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
    if (mapped_) return;
  }
  copy_ = ReadInput(path);
}

InputBytes::~InputBytes() {
  if (mapped_) ::munmap(const_cast<char*>(mapped_), size_);
}

void WriteText(ht::StringView text) {
  const auto bytes = ht::Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void WriteLine(const ht::String& text) {
  WriteText(text);
  std::fputc('\n', stdout);
}

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

ht::String FromUtf8(const std::string& s) { return ht::Utf8ToUtf16(s); }

std::string JsonQuoted(const ht::String& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const auto escaped = [&out](unsigned c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      default: break;
    }
    if (c < 0x20) {
      escaped(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += ht::Utf16ToUtf8(text.substr(i, 2));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no UTF-8 form; JSON keeps it as an escape.
      escaped(c);
    } else {
      out += ht::Utf16ToUtf8(ht::String(1, c));
    }
  }
  return out + "\"";
}

std::string EscapedLineBreaks(const ht::String& s) {
  std::string out;
  for (char c : ht::Utf16ToUtf8(s)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

void RequireArgs(const Args& args, size_t min, size_t max, const char* usage) {
  if (args.size() < min || args.size() > max) throw UsageError(std::string("usage: htcli ") + usage);
}

}  // namespace htcli

namespace {
void PrintUsage() {
  std::fputs("usage: htcli COMMAND [ARGS]\ncommands:\n", stderr);
  for (const auto& [name, cmd] : htcli::Table()) std::fprintf(stderr, "  %s\n", cmd.usage.c_str());
}

#ifdef HTCLI_FULL_PROGRAM
// Runs the driver that has every command, from the folder of this program, with the same arguments; returns only when
// it cannot be started.
void RunFullProgram(char** argv) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<size_t>(n) >= self.size()) return;
  self.resize(static_cast<size_t>(n));
  const std::string full = self.substr(0, self.rfind('/') + 1) + HTCLI_FULL_PROGRAM;
  std::fflush(nullptr);
  ::execv(full.c_str(), argv);
  std::fprintf(stderr, "htcli: cannot start %s: %s\n", full.c_str(), std::strerror(errno));
}
#endif

#ifdef HTCLI_MIMALLOC
// Whether an argument names an input large enough for large pages to pay: a regular file of at least a mebibyte, or
// standard input ("-") when it is not a regular file of known smaller size.
bool LargeInput(int argc, char** argv) {
  constexpr off_t kLargeInput = off_t(1) << 20;
  for (int i = 2; i < argc; ++i) {
    struct stat st {};
    const bool stdinArg = std::strcmp(argv[i], "-") == 0;
    if (stdinArg ? ::fstat(0, &st) != 0 : ::stat(argv[i], &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      if (stdinArg) return true;
      continue;
    }
    if (st.st_size >= kLargeInput) return true;
  }
  return false;
}
#endif

// Keeps messages to one line, as scripts read them.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}
}  // namespace

int main(int argc, char** argv) {
#ifdef HTCLI_MIMALLOC
  // A large document is a hundred megabytes of fresh blocks, and on a virtual machine the first touch of each 4 KiB
  // page costs more than the parse itself; 2 MiB pages take one fault where small ones take 512 (the 15 MB test
  // page: 8,400 faults against 700). The allocator takes this choice from the environment when it starts, before
  // main, and enabling it from here changes little (measured), so the driver starts itself again once with the
  // choice in its environment (a command of the full program gets it as that program starts). A
  // MIMALLOC_LARGE_OS_PAGES the user set stands (0 turns large pages off); where the program cannot be started
  // again it simply goes on.
  // A small input keeps small pages: a 2 MiB page is taken whole however little of it is used, and an empty page
  // drawn on large pages peaked at 8 MiB more than on small ones.
  const bool startAgain = !std::getenv("MIMALLOC_LARGE_OS_PAGES") && LargeInput(argc, argv) &&
                          ::setenv("MIMALLOC_LARGE_OS_PAGES", "1", 0) == 0;
#endif
#ifdef HTCLI_FULL_PROGRAM
  if (argc < 2 || !htcli::Table().contains(argv[1])) RunFullProgram(argv);
#endif
#ifdef HTCLI_MIMALLOC
  if (startAgain) {
    ::execv("/proc/self/exe", argv);
    mi_option_enable(mi_option_large_os_pages);
  }
#endif
  if (argc < 2) {
    PrintUsage();
    return 1;
  }
  const auto it = htcli::Table().find(argv[1]);
  if (it == htcli::Table().end()) {
    std::fprintf(stderr, "htcli: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 1;
  }
  htcli::Args args(argv + 2, argv + argc);
  ht::SetMainThread();
  ht::CanvasStartup();
  int rc;
  try {
    rc = it->second.fn(args);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", OneLine(e.what()).c_str());
    rc = 1;
  }
  std::fflush(stdout);
  ht::CanvasShutdown();
  return rc;
}

#include "platform/rtl/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

[[noreturn]] void RaiseCreate(const String& FileName, int Err) {
  throw EFCreateError(u"Cannot create file \"" + FileName + u"\". " + SysErrorMessage(Err));
}

// The file a name leads to: a symbolic link resolved (a dangling one is replaced itself).
std::string TargetPath(const std::string& Path) {
  struct stat st;
  if (::lstat(Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(Path.c_str(), resolved)) return resolved;
  }
  return Path;
}

// Closes the descriptor and removes the temporary file unless the replacement went through.
struct TTempFile {
  std::string Path;
  int Fd = -1;
  bool Keep = false;
  ~TTempFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Keep && !Path.empty()) ::unlink(Path.c_str());
  }
};

// A new file beside Target, made exclusively so that nothing else's file is ever taken over; created with mode 0666
// so that the process's file-creation mask applies as it would to the target itself.
void CreateBeside(const std::string& Target, const String& FileName, TTempFile& Temp) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = Target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : Target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? Target : Target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "." + name + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      Temp.Path = std::move(path);
      Temp.Fd = fd;
      return;
    }
    if (errno != EEXIST) RaiseCreate(FileName, errno);
  }
  RaiseCreate(FileName, EEXIST);
}

void WriteAll(int Fd, std::string_view Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Fd, Bytes.data() + done, std::min<size_t>(Bytes.size() - done, size_t(1) << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError(String(u"Stream write error"));
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void ReplaceFileContents(const String& FileName, std::string_view Bytes) {
  const std::string path = Utf16ToUtf8(FileName);
  if (path.empty() || path.find('\0') != std::string::npos) RaiseCreate(FileName, ENOENT);
  const std::string target = TargetPath(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) RaiseCreate(FileName, EISDIR);
  if (exists && !S_ISREG(old.st_mode)) {
    TFileStream f(FileName, fmCreate | fmShareDenyNone);
    f.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    return;
  }
  TTempFile temp;
  CreateBeside(target, FileName, temp);
  WriteAll(temp.Fd, Bytes);
  if (exists) (void)::fchmod(temp.Fd, old.st_mode & 07777);
  // The data is on disk before the name moves, so that a crash leaves the old file or the new one, never an empty
  // one under the old name.
  if (::fsync(temp.Fd) != 0 && errno != EINVAL && errno != EROFS) throw EWriteError(String(u"Stream write error"));
  const int fd = temp.Fd;
  temp.Fd = -1;
  if (::close(fd) != 0) throw EWriteError(String(u"Stream write error"));
  if (::rename(temp.Path.c_str(), target.c_str()) != 0) RaiseCreate(FileName, errno);
  temp.Keep = true;
}

}  // namespace ht

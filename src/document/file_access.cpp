#include "document/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/files.h"
#include "base/url_routines.h"
#include "document/document.h"
#include "document/html_global.h"
#include "platform/rtl/file_paths.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// The folder part of a file name with its trailing "/" (empty without one).
String FolderOf(const String& FileName) {
  const size_t slash = FileName.find_last_of(u'/');
  return slash == String::npos ? String() : FileName.substr(0, slash + 1);
}

std::optional<std::filesystem::path> CanonicalPath(const String& Name) {
  std::optional<UTF8String> bytes = Utf16ToUtf8Strict(Name);
  if (!bytes || bytes->empty() || bytes->find('\0') != UTF8String::npos) return std::nullopt;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(std::filesystem::path(*bytes), ec);
  if (ec) return std::nullopt;
  return p;
}

// ReadRegularFile on a path.
bool ReadPath(const std::filesystem::path& Path, RawByteString& Bytes, Int64 MaxSize, bool FollowLink = false) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (FollowLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  struct FdCloser {
    int Fd;
    ~FdCloser() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > MaxSize) return false;
  RawByteString data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (static_cast<Int64>(data.size()) + n > MaxSize) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  Bytes = std::move(data);
  return true;
}

}  // namespace

String ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return String();
  return FolderOf(Utf8ToUtf16(self.string()));
}

String ContentBaseFolder(const THtDocument* Doc) {
  if (!Doc || Doc->CurrentFile.empty()) return ProgramFolder();
  const String folder = FolderOf(Doc->CurrentFile);
  if (folder.starts_with(u'/')) return folder;
  // A file named relative to the working folder: its folder is taken from there, once, now.
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return folder;
  String absolute = Utf8ToUtf16(cwd.string());
  if (!absolute.ends_with(u'/')) absolute.push_back(u'/');
  return absolute + folder;
}

String ContentFileName(const THtDocument* Doc, const String& Url) {
  // A NUL ends no file name: decoding would cut the name there and name another file ("x.png%00.txt" is not
  // "x.png"), so such a URL names none.
  if (Url.find(u'\0') != String::npos) return String();
  String name = URLDecode(Url);
  if (name.find(u'\0') != String::npos) return String();
  if (name.find(u':') == String::npos && !name.starts_with(u"\\\\") && !name.starts_with(u"//"))
    name = ContentBaseFolder(Doc) + name;
  return name;
}

std::vector<String> ContentFolders(const THtDocument* Doc) {
  if (Doc && Doc->NoLocalFiles) return {};
  std::vector<String> folders = GetHtGlobal()->GetAllowedFolders();
  // A document with no file (a list item, a hint, a message given as text) has no folder of its own: the
  // program's folder is no content's to read.
  if (folders.empty() && Doc && !Doc->CurrentFile.empty()) folders.push_back(ContentBaseFolder(Doc));
  return folders;
}

namespace {

std::optional<std::filesystem::path> AllowedPath(const String& FileName, const std::vector<String>& Folders) {
  if (FileName.empty() || FileName[0] != u'/' || FileName.starts_with(u"//")) return std::nullopt;
  std::optional<std::filesystem::path> file = CanonicalPath(FileName);
  if (!file) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  for (const String& folder : Folders) {
    if (folder.empty() || folder[0] != u'/') continue;
    const std::optional<std::filesystem::path> canonical = CanonicalPath(folder);
    if (canonical && PathIsInside(*file, *canonical)) return file;
  }
  return std::nullopt;
}

}  // namespace

String AllowedContentFile(const String& FileName, const std::vector<String>& Folders) {
  const std::optional<std::filesystem::path> path = AllowedPath(FileName, Folders);
  if (!path) return String();
  // The answer is read again by its text: a name that is not UTF-8 has no exact text, and the replacement
  // characters of a loose conversion would name another file, possibly through a link that leads out.
  std::optional<String> text = Utf8ToUtf16Strict(path->string());
  return text ? std::move(*text) : String();
}

Boolean ReadRegularFile(const String& FileName, RawByteString& Bytes, Int64 MaxSize, Boolean FollowLink) {
  return ReadPath(std::filesystem::path(Utf16ToUtf8(FileName)), Bytes, MaxSize, FollowLink);
}

Boolean ReadContentFile(const THtDocument* Doc, const String& Url, RawByteString& Bytes, Int64 MaxSize) {
  Bytes.clear();
  const std::optional<std::filesystem::path> path = AllowedPath(ContentFileName(Doc, Url), ContentFolders(Doc));
  return path && ReadPath(*path, Bytes, MaxSize);
}

Boolean ReadContentTextFile(const THtDocument* Doc, const String& Url, String& Text) {
  Text.clear();
  RawByteString bytes;
  if (!ReadContentFile(Doc, Url, bytes, kMaxContentTextFileSize)) return false;
  Text = TextFromBytes(bytes);
  return true;
}

}  // namespace ht

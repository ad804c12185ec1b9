// Files, folders and paths for scripts (TFile, TDirectory, TPath, TIniFile) and the internet client.
//
// Every path a routine touches is made absolute against the engine's own folder, resolved and checked against the
// folders the host allows ("File access denied: %s"); TPath only works on the text of paths and touches nothing.
// Texts are read and written as UTF-8. Listings give the paths as the script wrote the folder, joined with the
// names, at most kMaxItems of them. The internet client answers only when the host allows the network, and only
// for http and https addresses ("Network access denied: %s"); a request lasts at most the engine's time limit and
// brings at most its memory limit; its password and certificate settings are not for scripts.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/inet_client.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_replace.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "script/script_classes.h"
#include "script/script_engine.h"
#include "script/script_exception.h"
#include "script/script_library.h"
#include "script/script_library_classes.h"

namespace ht {

HT_DEFINE_CLASS(TIniFile)
HT_DEFINE_CLASS(TFile)
HT_DEFINE_CLASS(TDirectory)
HT_DEFINE_CLASS(TPath)

namespace {

namespace fs = std::filesystem;

// Library routines take no engine parameter; they ask here for the engine whose script is calling,
// so limits, folder and access rights are that engine's own.
THtScriptParser& Engine() { return CallingEngine(); }
fs::path ToPath(const String& s) { return fs::path(Utf16ToUtf8(s)); }
String FromPath(const fs::path& p) { return Utf8ToUtf16(p.string()); }
// The usual first step of the file and folder routines: the access check runs before the file
// system is asked anything about the path.
fs::path Checked(const String& Path) { return ToPath(CheckedScriptPath(Path)); }

// Builds texts such as "Cannot delete file a.txt: No such file or directory". The TFile and
// TDirectory routines pass the path as the script wrote it, the whole-file helpers the checked
// one.
[[noreturn]] void FileError(const String& What, const String& Path, const std::error_code& ec) {
  throw EInOutError(What + u" " + Path + u": " + Utf8ToUtf16(ec.message()));
}

}  // namespace

String CheckedScriptPath(const String& Path) { return Engine().CheckFileAccess(Path); }

std::string ReadWholeFile(const String& CheckedPath) {
  const std::string name = Utf16ToUtf8(CheckedPath);
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe; the type test
  // below then turns the pipe away. O_CLOEXEC keeps the descriptor out of programs the process
  // starts.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) FileError(u"Cannot open file", CheckedPath, std::error_code(errno, std::generic_category()));
  // Closes the descriptor on every way out, the throwing ones included.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st{};
  // Asking the open descriptor rather than the path means the file tested is the file read.
  // Folders, pipes and devices are reported as an invalid argument, since a successful fstat
  // leaves no error code to show.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    FileError(u"Cannot open file", CheckedPath, std::make_error_code(std::errc::invalid_argument));
  // Refuses a large file before any of it is read; the running total in the loop covers what this
  // first look cannot know.
  if (st.st_size > kMaxFileSize) throw EInOutError(u"File too large: " + CheckedPath);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal can interrupt a read before any data arrives; that is not a failure, so the read
      // is tried again.
      if (errno == EINTR) continue;
      FileError(u"Cannot read file", CheckedPath, std::error_code(errno, std::generic_category()));
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<Int64>(bytes.size()) + n > kMaxFileSize) throw EInOutError(u"File too large: " + CheckedPath);
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// The limit is tested before the copy: 1048576 bytes pass, one more raises. Name serves only for
// the message.
std::vector<Byte> ScriptByteArray(std::string_view Bytes, const String& Name) {
  if (static_cast<Int64>(Bytes.size()) > kMaxByteArray) throw EInOutError(u"File too large: " + Name);
  return std::vector<Byte>(Bytes.begin(), Bytes.end());
}

// Flags decides what happens to existing content. O_APPEND adds at the end and O_TRUNC empties the
// file first; with neither, the bytes overwrite from the start and the tail of a longer file
// stays.
void WriteToFile(const String& CheckedPath, std::string_view Bytes, int Flags) {
  const std::string name = Utf16ToUtf8(CheckedPath);
  // With O_NOFOLLOW the open fails when the last part of the path is a symbolic link. The mode
  // 0644 matters only for a file created here and is narrowed by the process umask.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | Flags, 0644);
  if (fd < 0) FileError(u"Cannot create file", CheckedPath, std::error_code(errno, std::generic_category()));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // One write may take only part of the data: if 4 of 10 bytes go out, the view shrinks to the
  // remaining 6 and the loop goes on until it is empty.
  while (!Bytes.empty()) {
    const ssize_t n = write(fd, Bytes.data(), Bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError(u"Cannot write file", CheckedPath, std::error_code(errno, std::generic_category()));
    }
    Bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Appending writes into the existing file, so a failure midway can leave part of the new text
// there. The other way hands the full contents to ReplaceFileContents.
void WriteWholeFile(const String& CheckedPath, std::string_view Bytes, bool Append) {
  if (Append) WriteToFile(CheckedPath, Bytes, O_APPEND);
  else ReplaceFileContents(CheckedPath, Bytes);
}

// ---- TIniFile ----------------------------------------------------------------------------------------------------

TIniFile::TIniFile(const String& Path) : FFileName(Path) {
  // A missing file gives an empty object, and the error code form of exists makes a failed lookup
  // count as missing instead of throwing. FDirty stays false, so opening a file without changing
  // it writes nothing.
  std::error_code ec;
  if (!fs::exists(ToPath(Path), ec)) return;
  const String text = Utf8ToUtf16(ReadWholeFile(Path));
  TSection* current = nullptr;
  size_t start = 0;
  // The last line ends at text.size(), which sets start one past it and ends the loop. A text
  // without a final line feed therefore still has its last line read.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == String::npos) end = text.size();
    const String line = Trim(StringView(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    // Front and back differ, so a match has at least two characters and size() - 2 cannot wrap;
    // "[]" opens a section with an empty name.
    if (line.front() == u'[' && line.back() == u']') {
      // Make may move the sections in memory, but current is set again at each call and so never
      // points at an old place. A heading met a second time continues the earlier section.
      current = &Make(Trim(StringView(line).substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find(u'=');
    // Lines before the first heading and lines without "=" are not kept. Like comments, they are
    // absent from what UpdateFile writes later.
    if (!current || eq == String::npos) continue;
    // Only the first "=" separates: "a=b=c" is the name a with the value b=c.
    const String ident = Trim(StringView(line).substr(0, eq));
    // The first of two lines of one name counts.
    if (current->Index.emplace(LowerCase(ident), current->Values.size()).second)
      current->Values.emplace_back(ident, Trim(StringView(line).substr(eq + 1)));
  }
}

TIniFile::~TIniFile() {
  try {
    UpdateFile();
  } catch (...) {
    // A destructor cannot report the failed write; UpdateFile reports it when called.
  }
}

// The result points into FSections and holds only until a section is added or erased.
const TIniFile::TSection* TIniFile::Find(const String& Section) const {
  const auto it = FIndex.find(LowerCase(Section));
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

// Null means that the section or the name is missing; an entry with an empty value still gives a
// pointer.
const String* TIniFile::FindValue(const String& Section, const String& Ident) const {
  const TSection* s = Find(Section);
  if (!s) return nullptr;
  const auto it = s->Index.find(LowerCase(Ident));
  return it == s->Index.end() ? nullptr : &s->Values[it->second].second;
}

// The index entry is made with the place the new section is about to take, so push_back must
// follow directly. Case does not matter in the lookup and the first spelling is kept: "Main" and
// then "MAIN" give one section, named Main.
TIniFile::TSection& TIniFile::Make(const String& Section) {
  const auto [it, made] = FIndex.emplace(LowerCase(Section), FSections.size());
  if (made) FSections.push_back({Section, {}, {}});
  return FSections[it->second];
}

// Needed after an erase, because each later section moves down one place and the stored places
// would point at the wrong ones.
void TIniFile::Reindex() {
  FIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i) FIndex.emplace(LowerCase(FSections[i].Name), i);
}

// Default stands in only for a missing entry; one that is present but empty gives the empty text.
String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const String* v = FindValue(Section, Ident);
  return v ? *v : Default;
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  // A line break in a name or value would make lines of its own when the file is read again.
  for (const String* t : {&Section, &Ident, &Value})
    if (t->find_first_of(u"\r\n") != String::npos) throw EInOutError(u"Line break in an initialisation file entry");
  // The reader splits at the first "=", so a name "a=b" with the value c would come back as a with
  // the value b=c.
  if (Ident.find(u'=') != String::npos || Section.find(u']') != String::npos)
    throw EInOutError(u"Invalid initialisation file name: " + Ident);
  if (static_cast<Integer>(FSections.size()) >= kMaxItems) throw EInOutError(u"Too many initialisation file entries");
  TSection& s = Make(Section);
  // One emplace both looks up and reserves: made is true for a new name, whose place is the
  // current end of Values.
  const auto [it, made] = s.Index.emplace(LowerCase(Ident), s.Values.size());
  if (made) {
    if (static_cast<Integer>(s.Values.size()) >= kMaxItems) {
      // The name was indexed just above without a value behind it; taking it out again keeps the
      // index and Values in step when the limit is hit.
      s.Index.erase(it);
      throw EInOutError(u"Too many initialisation file entries");
    }
    s.Values.emplace_back(Ident, Value);
  } else {
    // Only the value changes; the entry keeps its place and its first spelling.
    s.Values[it->second].second = Value;
  }
  FDirty = true;
}

bool TIniFile::SectionExists(const String& Section) const { return Find(Section) != nullptr; }

bool TIniFile::ValueExists(const String& Section, const String& Ident) const {
  return FindValue(Section, Ident) != nullptr;
}

std::vector<String> TIniFile::SectionNames() const {
  std::vector<String> names;
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

// The names in the order they stand in the file, as first spelled; an unknown section gives an
// empty list.
std::vector<String> TIniFile::SectionKeys(const String& Section) const {
  std::vector<String> keys;
  if (const TSection* s = Find(Section))
    for (const auto& [k, v] : s->Values) keys.push_back(k);
  return keys;
}

// A section that does not exist leaves FDirty alone, so erasing it causes no write.
void TIniFile::EraseSection(const String& Section) {
  const auto it = FIndex.find(LowerCase(Section));
  if (it == FIndex.end()) return;
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(it->second));
  Reindex();
  FDirty = true;
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  const auto sit = FIndex.find(LowerCase(Section));
  if (sit == FIndex.end()) return;
  TSection& s = FSections[sit->second];
  const auto it = s.Index.find(LowerCase(Ident));
  if (it == s.Index.end()) return;
  s.Values.erase(s.Values.begin() + static_cast<std::ptrdiff_t>(it->second));
  // The values after the erased one have moved down, so the section's index is built anew: with
  // a,b,c, deleting b takes c from place 2 to 1.
  s.Index.clear();
  for (size_t i = 0; i < s.Values.size(); ++i) s.Index.emplace(LowerCase(s.Values[i].first), i);
  FDirty = true;
}

// Writes the whole file from memory, sections and values in their kept order. The blank line after
// each section is skipped when the file is read.
void TIniFile::UpdateFile() {
  if (!FDirty) return;
  String text;
  for (const TSection& s : FSections) {
    text += u"[" + s.Name + u"]\n";
    for (const auto& [k, v] : s.Values) text += k + u"=" + v + u"\n";
    text += u"\n";
  }
  const std::string bytes = Utf16ToUtf8(text);
  // The same limit as for reading, so a file written here is not too large to open again.
  if (static_cast<Int64>(bytes.size()) > kMaxFileSize) throw EInOutError(u"File too large: " + FFileName);
  WriteWholeFile(FFileName, bytes);
  // Cleared only after the write went through. When it raises, the changes still count as unsaved
  // and a later call, or the destructor, tries again.
  FDirty = false;
}

namespace {

// The path is checked here because the TIniFile constructor uses it as it comes, for reading at
// once and for later writes.
TObject* NewIniFile(const TClassMeta*, String FileName) { return new TIniFile(CheckedScriptPath(FileName)); }
// A missing entry is read as empty text, which is no number, so missing, empty and malformed
// values all give Default.
Integer IniReadInteger(TIniFile* F, String Section, String Ident, Integer Default) {
  return StrToIntDef(Trim(F->ReadString(Section, Ident, String())), Default);
}
void IniWriteInteger(TIniFile* F, String Section, String Ident, Integer Value) {
  F->WriteString(Section, Ident, IntToStr(Value));
}
// Only "0" and "false", in any case, count as false; other text, "no" included, counts as true. A
// missing or blank entry gives Default.
bool IniReadBool(TIniFile* F, String Section, String Ident, bool Default) {
  const String v = Trim(F->ReadString(Section, Ident, String()));
  if (v.empty()) return Default;
  return v != u"0" && !SameText(v, u"false");
}
void IniWriteBool(TIniFile* F, String Section, String Ident, bool Value) {
  F->WriteString(Section, Ident, Value ? u"1" : u"0");
}
// The list belongs to the script. A nil list raises before anything is done, and old contents are
// cleared, so the result is not added to them.
void FillList(TStringList* List, const std::vector<String>& Lines) {
  if (!List) throw EHtScriptException(u"Object is nul");
  List->Clear();
  for (const String& l : Lines) List->Add(l);
}
void IniReadSections(TIniFile* F, TStringList* List) { FillList(List, F->SectionNames()); }
void IniReadSection(TIniFile* F, String Section, TStringList* List) { FillList(List, F->SectionKeys(Section)); }

// ---- TFile -------------------------------------------------------------------------------------------------------

bool FileExists_(String Path) {
  // With the error code, a file system failure reads as false instead of raising; the access check
  // on the path can still raise.
  std::error_code ec;
  return fs::is_regular_file(Checked(Path), ec);
}
String ReadAllText(String Path) { return Utf8ToUtf16(ReadWholeFile(CheckedScriptPath(Path))); }
void WriteAllText(String Path, String Text) { WriteWholeFile(CheckedScriptPath(Path), Utf16ToUtf8(Text)); }
void AppendAllText(String Path, String Text) { WriteWholeFile(CheckedScriptPath(Path), Utf16ToUtf8(Text), true); }
std::vector<String> ReadAllLines(String Path) {
  const String text = ReadAllText(Path);
  std::vector<String> lines;
  size_t start = 0;
  // Since start must be below the size, a final line feed adds no empty line: "a\r\nb\n" gives a
  // and b, while "a\n\nb" gives a, an empty line and b. A CR is dropped only directly before the
  // line feed or the end of the text.
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == String::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == u'\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}
std::vector<Byte> ReadAllBytes(String Path) {
  const String path = CheckedScriptPath(Path);
  std::error_code ec;
  // Refuses a file above the array limit before reading it, as ReadWholeFile alone would load up
  // to kMaxFileSize. If the size cannot be had, the read that follows reports the reason;
  // ScriptByteArray tests the bytes actually read once more.
  if (static_cast<Int64>(fs::file_size(ToPath(path), ec)) > kMaxByteArray && !ec)
    throw EInOutError(u"File too large: " + path);
  return ScriptByteArray(ReadWholeFile(path), path);
}
void WriteAllBytes(String Path, std::vector<Byte> Bytes) {
  WriteWholeFile(CheckedScriptPath(Path),
                 std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}
void FileDelete(String Path) {
  const fs::path p = Checked(Path);
  std::error_code ec;
  // Folders are refused first, because fs::remove would also delete an empty one. It returns false
  // without an error code when nothing was there, so "no such file" is put in for that case.
  if (fs::is_directory(p, ec) || !fs::remove(p, ec))
    FileError(u"Cannot delete file", Path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
}
// The copy option none makes an existing target an error, so a copy does not overwrite. The source
// must be a regular file.
void FileCopy(String Source, String Dest) {
  std::error_code ec;
  const fs::path from = Checked(Source), to = Checked(Dest);
  if (!fs::is_regular_file(from, ec)) FileError(u"Cannot copy file", Source, std::make_error_code(std::errc::no_such_file_or_directory));
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) FileError(u"Cannot copy file", Source, ec);
}
void FileMove(String Source, String Dest) {
  std::error_code ec;
  const fs::path from = Checked(Source), to = Checked(Dest);
  // A POSIX rename replaces an existing target without a word, hence this test. symlink_status
  // looks at a link itself, so a link that leads nowhere also counts as taken.
  if (fs::exists(fs::symlink_status(to, ec))) FileError(u"Cannot move file", Source, std::make_error_code(std::errc::file_exists));
  // A rename works only within one file system; moving to another one ends in the error below
  // rather than in a copy.
  fs::rename(from, to, ec);
  if (ec) FileError(u"Cannot move file", Source, ec);
}
// Raises for a missing file instead of giving a special number. The size limits for reading do not
// apply, so a file too large to read can still be measured.
Int64 FileGetSize(String Path) {
  std::error_code ec;
  const auto size = fs::file_size(Checked(Path), ec);
  if (ec) FileError(u"Cannot read file", Path, ec);
  return static_cast<Int64>(size);
}

// ---- TDirectory --------------------------------------------------------------------------------------------------

bool DirExists(String Path) {
  std::error_code ec;
  return fs::is_directory(Checked(Path), ec);
}
// Creates missing parent folders too, and a folder that already exists is no error.
void DirCreate(String Path) {
  std::error_code ec;
  fs::create_directories(Checked(Path), ec);
  if (ec) FileError(u"Cannot create folder", Path, ec);
}
void DirDelete(String Path, bool Recursive) {
  const fs::path p = Checked(Path);
  std::error_code ec;
  // The status is that of the path itself, so a link to a folder is not taken for one and is
  // refused.
  if (!fs::is_directory(fs::symlink_status(p, ec)))
    FileError(u"Cannot delete folder", Path, std::make_error_code(std::errc::not_a_directory));
  // remove_all takes links away without following them.
  if (Recursive) fs::remove_all(p, ec);
  else fs::remove(p, ec);
  if (ec) FileError(u"Cannot delete folder", Path, ec);
}
void DirDelete1(String Path) { DirDelete(Path, false); }
bool DirIsEmpty(String Path) {
  std::error_code ec;
  return fs::is_empty(Checked(Path), ec);
}
// Serves the four listing routines: Folders chooses which kind is listed, and an empty pattern
// means all names not starting with a point.
std::vector<String> List(const String& Path, const String& Pattern, bool Folders) {
  const fs::path p = Checked(Path);
  const std::string pattern = Utf16ToUtf8(Pattern.empty() ? String(u"*") : Pattern);
  std::vector<String> out;
  std::error_code ec;
  fs::directory_iterator it(p, ec), end;
  if (ec) FileError(u"Cannot list folder", Path, ec);
  for (; it != end; it.increment(ec)) {
    if (ec) FileError(u"Cannot list folder", Path, ec);
    std::error_code ec2;
    // is_directory follows links, so a link to a folder is listed among the folders. Whatever is
    // not a folder goes to the files, a link that leads nowhere included.
    if (it->is_directory(ec2) != Folders) continue;
    const std::string name = it->path().filename().string();
    // FNM_PERIOD lets a leading point match only a point in the pattern: "*" leaves out ".git",
    // ".*" finds it.
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    if (static_cast<Integer>(out.size()) >= kMaxItems) throw EListError(u"List capacity exceeded");
    // Built from the script's own spelling: "docs" and "docs/" both give "docs/a.txt", and an
    // empty path gives the bare name.
    String full = Path;
    if (!full.empty() && full.back() != u'/') full += u'/';
    out.push_back(full + Utf8ToUtf16(name));
  }
  // The file system gives entries in no fixed order; sorting makes repeated listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<String> GetFiles(String Path) { return List(Path, String(), false); }
std::vector<String> GetFilesLike(String Path, String Pattern) { return List(Path, Pattern, false); }
std::vector<String> GetDirectories(String Path) { return List(Path, String(), true); }
std::vector<String> GetDirectoriesLike(String Path, String Pattern) { return List(Path, Pattern, true); }
String GetCurrentDirectory() { return Engine().CurrentDir; }
// Changes the folder of the calling engine only, not that of the process. The checked path is
// stored, and only once it has proved to be a folder, so a failed call keeps the old one.
void SetCurrentDirectory(String Path) {
  const fs::path p = Checked(Path);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) FileError(u"Cannot open folder", Path, std::make_error_code(std::errc::not_a_directory));
  Engine().CurrentDir = FromPath(p);
}

// ---- TPath -------------------------------------------------------------------------------------------------------

String Combine(String A, String B) {
  // A rooted second part replaces the first: "a" with "/b" gives "/b". Otherwise exactly one slash
  // is put in if A does not end with one, so "a" and "a/" with "b" both give "a/b".
  if (A.empty() || (!B.empty() && B[0] == u'/')) return B;
  if (B.empty()) return A;
  return A.back() == u'/' ? A + B : A + u'/' + B;
}
String GetFileName(String Path) { return FromPath(ToPath(Path).filename()); }
// Only the last point counts: "b.tar.gz" has the extension ".gz", with its point, and "b.tar" as
// the name without it. A name such as ".profile" has no extension.
String GetExtension(String Path) { return FromPath(ToPath(Path).filename().extension()); }
String GetFileNameWithoutExtension(String Path) { return FromPath(ToPath(Path).filename().stem()); }
// The text before the last slash: "a/b" gives "a", "b" gives an empty text, and "/b" gives "/" so
// that the root is not lost.
String GetDirectoryName(String Path) {
  const size_t slash = Path.find_last_of(u'/');
  if (slash == String::npos) return String();
  return slash == 0 ? String(u"/") : Path.substr(0, slash);
}
String ChangeExtension(String Path, String Ext) {
  fs::path p = ToPath(Path);
  const std::string ext = Utf16ToUtf8(Ext);
  // The extension may come with or without its point: "a.txt" with "md" or ".md" gives "a.md". An
  // empty one removes the old extension together with the point.
  p.replace_extension(ext.empty() || ext[0] == '.' ? ext : "." + ext);
  return FromPath(p);
}
bool HasExtension(String Path) { return !GetExtension(Path).empty(); }
bool IsPathRooted(String Path) { return !Path.empty() && Path[0] == u'/'; }
// Works on the text alone, against the engine's folder: with "/w" as that folder, "a/../b" gives
// "/w/b". Links are not followed and no access is checked, so the result still has to pass the
// check when a file routine gets it.
String GetFullPath(String Path) {
  fs::path p = ToPath(Path);
  if (p.is_relative()) p = ToPath(Engine().CurrentDir) / p;
  return FromPath(p.lexically_normal());
}

// ---- THtInetClient -----------------------------------------------------------------------------------------------

// A request lasts no longer than the engine's time limit and brings no more than its memory limit.
TObject* NewInetClient(const TClassMeta*) {
  auto client = std::make_unique<THtInetClient>();
  const THtScriptParser& e = Engine();
  // A TotalTimeOut of 0 counts as no limit here, so the engine's limit takes its place; otherwise
  // the smaller wins. An engine limit of 0 or less leaves the client's own setting.
  if (e.TimeLimit > 0 && (client->TotalTimeOut == 0 || e.TimeLimit < client->TotalTimeOut))
    client->TotalTimeOut = e.TimeLimit;
  // Limits are copied when the client is made; changing the engine's limits later does not reach
  // clients that exist already.
  if (e.MemoryLimit > 0) client->MaxBodySize = std::min<UInt64>(client->MaxBodySize, static_cast<UInt64>(e.MemoryLimit));
  return client.release();
}

void CheckUrl(const String& Url) {
  Engine().CheckNetworkAccess(Url);
  const String lower = LowerCase(Url);
  if (!lower.starts_with(u"http://") && !lower.starts_with(u"https://"))
    Engine().RuntimeErrorFmt(u"Network access denied: %s", {Url});
}
String InetGet(THtInetClient* C, String Url) {
  CheckUrl(Url);
  return C->Get(Url);
}
std::vector<Byte> InetGetBytes(THtInetClient* C, String Url) {
  CheckUrl(Url);
  return C->GetBytes(Url);
}
String InetPost(THtInetClient* C, String Url, String Query, String ContentType) {
  CheckUrl(Url);
  return C->Post(Url, Utf16ToUtf8(Query), ContentType);
}
String InetPost2(THtInetClient* C, String Url, String Query) { return InetPost(C, Url, Query, String()); }
String InetDelete(THtInetClient* C, String Url, String Query) {
  CheckUrl(Url);
  return C->Delete(Url, Utf16ToUtf8(Query));
}

}  // namespace

// Delete, GetFiles and GetDirectories are each published twice with different parameters; the
// short Delete is the one that is not recursive. Routines that need conversion or a path check are
// wrapped in functions above, the others point straight at the TIniFile methods.
void RegisterFileClasses(THtScriptParser* Global) {
  PublishClass<TIniFile>()
      .Unit(u"IniFiles")
      .Constructor(u"Create", &NewIniFile)
      .ReadOnlyProperty(u"FileName", &TIniFile::FileName)
      .Method(u"ReadString", &TIniFile::ReadString)
      .Method(u"WriteString", &TIniFile::WriteString)
      .MethodFn(u"ReadInteger", &IniReadInteger)
      .MethodFn(u"WriteInteger", &IniWriteInteger)
      .MethodFn(u"ReadBool", &IniReadBool)
      .MethodFn(u"WriteBool", &IniWriteBool)
      .Method(u"SectionExists", &TIniFile::SectionExists)
      .Method(u"ValueExists", &TIniFile::ValueExists)
      .MethodFn(u"ReadSections", &IniReadSections)
      .MethodFn(u"ReadSection", &IniReadSection)
      .Method(u"EraseSection", &TIniFile::EraseSection)
      .Method(u"DeleteKey", &TIniFile::DeleteKey)
      .Method(u"UpdateFile", &TIniFile::UpdateFile);
  PublishClass<TFile>()
      .Unit(u"IOUtils")
      .StaticMethod(u"Exists", &FileExists_)
      .StaticMethod(u"ReadAllText", &ReadAllText)
      .StaticMethod(u"WriteAllText", &WriteAllText)
      .StaticMethod(u"AppendAllText", &AppendAllText)
      .StaticMethod(u"ReadAllLines", &ReadAllLines)
      .StaticMethod(u"ReadAllBytes", &ReadAllBytes)
      .StaticMethod(u"WriteAllBytes", &WriteAllBytes)
      .StaticMethod(u"Delete", &FileDelete)
      .StaticMethod(u"Copy", &FileCopy)
      .StaticMethod(u"Move", &FileMove)
      .StaticMethod(u"GetSize", &FileGetSize);
  PublishClass<TDirectory>()
      .Unit(u"IOUtils")
      .StaticMethod(u"Exists", &DirExists)
      .StaticMethod(u"CreateDirectory", &DirCreate)
      .StaticMethod(u"Delete", &DirDelete1)
      .StaticMethod(u"Delete", &DirDelete)
      .StaticMethod(u"IsEmpty", &DirIsEmpty)
      .StaticMethod(u"GetFiles", &GetFiles)
      .StaticMethod(u"GetFiles", &GetFilesLike)
      .StaticMethod(u"GetDirectories", &GetDirectories)
      .StaticMethod(u"GetDirectories", &GetDirectoriesLike)
      .StaticMethod(u"GetCurrentDirectory", &GetCurrentDirectory)
      .StaticMethod(u"SetCurrentDirectory", &SetCurrentDirectory);
  PublishClass<TPath>()
      .Unit(u"IOUtils")
      .StaticMethod(u"Combine", &Combine)
      .StaticMethod(u"GetFileName", &GetFileName)
      .StaticMethod(u"GetExtension", &GetExtension)
      .StaticMethod(u"GetFileNameWithoutExtension", &GetFileNameWithoutExtension)
      .StaticMethod(u"GetDirectoryName", &GetDirectoryName)
      .StaticMethod(u"ChangeExtension", &ChangeExtension)
      .StaticMethod(u"HasExtension", &HasExtension)
      .StaticMethod(u"IsPathRooted", &IsPathRooted)
      .StaticMethod(u"GetFullPath", &GetFullPath);
  for (TClass cls : {TIniFile::ClassRef(), TFile::ClassRef(), TDirectory::ClassRef(), TPath::ClassRef()})
    Global->RegisterClass(cls);
}

// TotalTimeOut and MaxBodySize are left out on purpose of the limits: published as fields, they
// would let a script undo what NewInetClient sets. Requests go through the wrappers, so CheckUrl
// is not bypassed.
void RegisterInetClientClass(THtScriptParser* Global) {
  PublishClass<THtInetClient>()
      .Unit(u"htinet")
      .Constructor(u"Create", &NewInetClient)
      .MethodFn(u"Get", &InetGet)
      .MethodFn(u"GetBytes", &InetGetBytes)
      .MethodFn(u"Post", &InetPost2)
      .MethodFn(u"Post", &InetPost)
      .MethodFn(u"Delete", &InetDelete)
      .ReadOnlyProperty(u"ResponseCode", &THtInetClient::ResponseCode)
      .ReadOnlyProperty(u"ResponseContentType", &THtInetClient::ResponseContentType)
      .Field(u"TimeOut", &THtInetClient::TimeOut)
      .Field(u"User", &THtInetClient::User)
      .Field(u"Referer", &THtInetClient::Referer)
      .Field(u"ContentType", &THtInetClient::ContentType);
  Global->RegisterClass(THtInetClient::ClassRef());
}

}  // namespace ht

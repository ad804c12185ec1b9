// Zip archives for scripts (TZipFile): reading, extracting and writing archives of stored and deflated entries.
//
// An archive is outside input. It is read whole (at most kMaxFileSize bytes) and its directory checked before any
// entry is used. An entry is extracted only when its name is relative and stays below the target folder: no "/"
// or "\" at the start, no drive letter, no ".." part, and the entry is no link; each folder made on the way is
// resolved and checked before the next is made in it, so a link already in the target folder does not lead out. Sizes are
// bounded: an entry at most kMaxFileSize bytes unpacked, an extraction at most kMaxZipExtract bytes in all, and an
// entry that unpacks to more (or fewer) bytes than its directory claims, or to another checksum, is refused.
// Encrypted entries and zip64 archives are refused. Written archives hold deflated entries with UTF-8 names.
//
// Modes: zmRead reads; zmWrite starts a new archive, written at Close; zmReadWrite opens an archive (a new one when
// the file does not exist) whose entries can be read and to which Add appends, and Close writes it back, the old
// entries as they were (their names' bytes too) and the new ones after them, only when something was added.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "base/compression.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_paths.h"
#include "platform/rtl/file_replace.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/unicode.h"
#include "script/script_engine.h"
#include "script/script_library.h"
#include "script/script_library_classes.h"

namespace ht {

HT_DECLARE_EXCEPTION(EZipException, Exception)

constexpr Int64 kMaxZipExtract = Int64(256) << 20;

// Modes of Open, as scripts name them.
enum TZipMode : Integer { zmClosed = 0, zmRead = 1, zmReadWrite = 2, zmWrite = 3 };

class TZipFile : public TObject {
  HT_DECLARE_CLASS(TZipFile, TObject)
 public:
  TZipFile() = default;
  ~TZipFile() override;
  void Open(const String& FileName, Integer Mode);
  void Close();
  Integer Mode() const { return FMode; }
  Integer FileCount() const { return static_cast<Integer>(FEntries.size()); }
  std::vector<String> FileNames() const;
  String FileName(Integer Index) const;
  // The unpacked bytes of the entry of that name.
  std::vector<Byte> Read(const String& Name) const;
  void Extract(const String& Name, const String& Path) const;
  void ExtractAll(const String& Path) const;
  void Add(const String& FileName, const String& ArchiveName);

 private:
  struct TEntry {
    String Name;
    std::string RawName;  // the name's bytes as the archive held them (written back unchanged)
    uint16_t Method = 0, Flags = 0, Time = 0, Date = 0, MadeBy = 0;
    uint32_t Crc = 0, Packed = 0, Size = 0, Attributes = 0, Offset = 0;
  };
  const TEntry& Find(const String& Name) const;
  // The fields the local and the central header share: version needed up to the extra field's length (none).
  static void PutEntryFields(std::string& Out, const TEntry& E, size_t NameLength);
  std::string Unpack(const TEntry& E) const;
  void ExtractTo(const TEntry& E, const std::filesystem::path& Folder, Int64& Budget) const;
  void CheckReading() const;
  void CheckWriting() const;
  // Reads the archive's directory from Data (the whole file); FileName names it in messages.
  void ReadDirectory(std::string Data, const String& FileName);

  Integer FMode = zmClosed;
  String FFileName;  // checked
  std::string FData;  // the archive read, or the local part written so far
  std::vector<TEntry> FEntries;
  // The last entry of each name: a name added again replaces the older entry for Read, as it does on disk when
  // ExtractAll writes the entries in order (and for other zip readers).
  std::unordered_map<String, size_t> FByName;
  bool FChanged = false;  // an entry was added since Open
};

HT_DEFINE_CLASS(TZipFile)

namespace {

namespace fs = std::filesystem;

uint16_t Get16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<Byte>(d[at]) | static_cast<Byte>(d[at + 1]) << 8);
}
uint32_t Get32(const std::string& d, size_t at) { return Get16(d, at) | static_cast<uint32_t>(Get16(d, at + 2)) << 16; }
void Put16(std::string& d, uint32_t v) {
  d += static_cast<char>(v & 0xFF);
  d += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& d, uint32_t v) {
  Put16(d, v & 0xFFFF);
  Put16(d, v >> 16);
}

[[noreturn]] void Corrupt(const String& Name) { throw EZipException(u"Zip file is corrupt: " + Name); }

// Relative, below the folder it is extracted into, and with no name part that leads up.
bool SafeEntryName(const String& Name) {
  if (Name.empty() || Name[0] == u'/' || Name[0] == u'\\' || Name.find(u'\0') != String::npos) return false;
  if (Name.size() >= 2 && Name[1] == u':') return false;
  size_t start = 0;
  while (start <= Name.size()) {
    size_t end = Name.find_first_of(u"/\\", start);
    if (end == String::npos) end = Name.size();
    if (Name.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool IsLinkEntry(uint16_t MadeBy, uint32_t Attributes) {
  return (MadeBy >> 8) == 3 && ((Attributes >> 16) & 0170000) == 0120000;
}

void DosTime(std::time_t t, uint16_t& Time, uint16_t& Date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  Time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  Date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace

void TZipFile::PutEntryFields(std::string& Out, const TEntry& E, size_t NameLength) {
  Put16(Out, 20);
  Put16(Out, E.Flags);
  Put16(Out, E.Method);
  Put16(Out, E.Time);
  Put16(Out, E.Date);
  Put32(Out, E.Crc);
  Put32(Out, E.Packed);
  Put32(Out, E.Size);
  Put16(Out, static_cast<uint32_t>(NameLength));
  Put16(Out, 0);
}

TZipFile::~TZipFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report the failed write; Close reports it when called.
  }
}

void TZipFile::CheckReading() const {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(u"Zip file is not open for reading");
}

void TZipFile::CheckWriting() const {
  if (FMode != zmWrite && FMode != zmReadWrite) throw EZipException(u"Zip file is not open for writing");
}

void TZipFile::Open(const String& FileName, Integer Mode) {
  Close();
  if (Mode != zmRead && Mode != zmWrite && Mode != zmReadWrite) throw EZipException(u"Zip file mode not supported");
  const String path = CheckedScriptPath(FileName);
  std::error_code ec;
  if (Mode == zmWrite || (Mode == zmReadWrite && !fs::exists(fs::path(Utf16ToUtf8(path)), ec))) {
    FFileName = path;
    FMode = Mode;
    FChanged = Mode == zmWrite;
    return;
  }
  ReadDirectory(ReadWholeFile(path), FileName);
  FFileName = path;
  FMode = Mode;
  FChanged = false;
}

void TZipFile::ReadDirectory(std::string data, const String& FileName) {
  // The end record: the last signature that leaves room for its fixed part.
  if (data.size() < 22) Corrupt(FileName);
  size_t eocd = std::string::npos;
  const size_t lowest = data.size() > 22 + 65535 ? data.size() - 22 - 65535 : 0;
  for (size_t at = data.size() - 22 + 1; at-- > lowest;)
    if (Get32(data, at) == 0x06054b50) {
      eocd = at;
      break;
    }
  if (eocd == std::string::npos) Corrupt(FileName);
  const uint16_t count = Get16(data, eocd + 10);
  const uint32_t dirSize = Get32(data, eocd + 12), dirAt = Get32(data, eocd + 16);
  // The 16-bit count is full at 65,535 entries, which an ordinary archive may hold: only the zip64 locator, which
  // lies right before the end record, marks an archive whose real counts and offsets are elsewhere.
  if (eocd >= 20 && Get32(data, eocd - 20) == 0x07064b50)
    throw EZipException(u"Zip64 archives are not supported: " + FileName);
  if (static_cast<UInt64>(dirAt) + dirSize > eocd) Corrupt(FileName);
  std::vector<TEntry> entries;
  size_t at = dirAt;
  for (uint16_t i = 0; i < count; ++i) {
    if (at + 46 > dirAt + dirSize || Get32(data, at) != 0x02014b50) Corrupt(FileName);
    TEntry e;
    e.MadeBy = Get16(data, at + 4);
    e.Flags = Get16(data, at + 8);
    e.Method = Get16(data, at + 10);
    e.Time = Get16(data, at + 12);
    e.Date = Get16(data, at + 14);
    e.Crc = Get32(data, at + 16);
    e.Packed = Get32(data, at + 20);
    e.Size = Get32(data, at + 24);
    const size_t n = Get16(data, at + 28), m = Get16(data, at + 30), k = Get16(data, at + 32);
    e.Attributes = Get32(data, at + 38);
    e.Offset = Get32(data, at + 42);
    if (at + 46 + n + m + k > dirAt + dirSize) Corrupt(FileName);
    e.RawName = data.substr(at + 46, n);
    e.Name = Utf8ToUtf16(e.RawName);
    if (e.Packed == 0xFFFFFFFF || e.Size == 0xFFFFFFFF || e.Offset == 0xFFFFFFFF)
      throw EZipException(u"Zip64 archives are not supported: " + FileName);
    // Entries lie before the directory: what Add appends (in place of the old directory) cannot overwrite them.
    if (e.Offset >= dirAt) Corrupt(FileName);
    entries.push_back(std::move(e));
    at += 46 + n + m + k;
  }
  // The directory and what follows it are written anew at Close when entries are added.
  data.resize(dirAt);
  FData = std::move(data);
  FEntries = std::move(entries);
  for (size_t i = 0; i < FEntries.size(); ++i) FByName[FEntries[i].Name] = i;
}

void TZipFile::Close() {
  if ((FMode == zmWrite || FMode == zmReadWrite) && FChanged) {
    std::string out = std::move(FData);
    const size_t dirAt = out.size();
    for (const TEntry& e : FEntries) {
      const std::string& name = e.RawName;
      Put32(out, 0x02014b50);
      Put16(out, e.MadeBy);
      PutEntryFields(out, e, name.size());
      Put16(out, 0);
      Put16(out, 0);
      Put16(out, 0);
      Put32(out, e.Attributes);
      Put32(out, e.Offset);
      out += name;
    }
    const size_t dirSize = out.size() - dirAt;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(FEntries.size()));
    Put16(out, static_cast<uint32_t>(FEntries.size()));
    Put32(out, static_cast<uint32_t>(dirSize));
    Put32(out, static_cast<uint32_t>(dirAt));
    Put16(out, 0);
    const String target = FFileName;
    FMode = zmClosed;
    FEntries.clear();
    ReplaceFileContents(target, out);
  }
  FMode = zmClosed;
  FChanged = false;
  FData.clear();
  FEntries.clear();
  FByName.clear();
}

std::vector<String> TZipFile::FileNames() const {
  std::vector<String> names;
  for (const TEntry& e : FEntries) names.push_back(e.Name);
  return names;
}

String TZipFile::FileName(Integer Index) const {
  if (Index < 0 || Index >= FileCount()) throw EZipException(u"Zip entry index out of range");
  return FEntries[static_cast<size_t>(Index)].Name;
}

const TZipFile::TEntry& TZipFile::Find(const String& Name) const {
  const auto it = FByName.find(Name);
  if (it != FByName.end()) return FEntries[it->second];
  throw EZipException(u"File not found in zip file: " + Name);
}

std::string TZipFile::Unpack(const TEntry& E) const {
  if (E.Flags & 1) throw EZipException(u"Encrypted zip entries are not supported: " + E.Name);
  if (E.Size > kMaxFileSize) throw EZipException(u"Zip entry too large: " + E.Name);
  const size_t local = E.Offset;
  if (local + 30 > FData.size() || Get32(FData, local) != 0x04034b50) Corrupt(E.Name);
  const size_t start = local + 30 + Get16(FData, local + 26) + Get16(FData, local + 28);
  if (start > FData.size() || FData.size() - start < E.Packed) Corrupt(E.Name);
  const std::string_view packed(FData.data() + start, E.Packed);
  std::string out;
  if (E.Method == 0) {
    if (E.Packed != E.Size) Corrupt(E.Name);
    out.assign(packed);
  } else if (E.Method == 8) {
    // Unpacks into exactly the size the directory claims: an entry that gives more or fewer bytes lies about it.
    out.resize(E.Size);
    try {
      ZInflateRawExact(packed.data(), packed.size(), out.data(), out.size());
    } catch (const EZLibError&) {
      Corrupt(E.Name);
    }
  } else {
    throw EZipException(u"Zip compression method not supported: " + E.Name);
  }
  if (BytesCRC32(out.data(), out.size()) != E.Crc) Corrupt(E.Name);
  return out;
}

std::vector<Byte> TZipFile::Read(const String& Name) const {
  CheckReading();
  const TEntry& e = Find(Name);
  if (e.Size > kMaxByteArray) throw EInOutError(u"File too large: " + Name);
  return ScriptByteArray(Unpack(e), Name);
}

void TZipFile::ExtractTo(const TEntry& E, const fs::path& Folder, Int64& Budget) const {
  if (!SafeEntryName(E.Name)) throw EZipException(u"Invalid zip entry name: " + E.Name);
  if (IsLinkEntry(E.MadeBy, E.Attributes)) throw EZipException(u"Zip entry is a link: " + E.Name);
  String rel = E.Name;
  for (Char& c : rel)
    if (c == u'\\') c = u'/';
  const bool isFolder = rel.back() == u'/';
  const fs::path target = (Folder / fs::path(Utf16ToUtf8(rel))).lexically_normal();
  const fs::path dir = isFolder ? target : target.parent_path();
  // The folders are made one at a time, each resolved (links in it followed) and checked to lie in the target folder
  // before the next is made in it: a link already in the target folder that leads out is refused before anything
  // is made where it leads.
  std::error_code ec;
  fs::path real = Folder;
  for (const fs::path& part : dir.lexically_relative(Folder)) {
    if (part.empty() || part == ".") continue;
    const fs::path next = real / part;
    if (!fs::exists(fs::symlink_status(next, ec))) {
      fs::create_directory(next, ec);
      if (ec) throw EInOutError(u"Cannot create folder " + Utf8ToUtf16(next.string()) + u": " + Utf8ToUtf16(ec.message()));
    }
    real = fs::weakly_canonical(next, ec);
    if (ec || !PathIsInside(real, Folder)) throw EZipException(u"Invalid zip entry name: " + E.Name);
    if (!fs::is_directory(real, ec))
      throw EInOutError(u"Cannot create folder " + Utf8ToUtf16(next.string()) + u": not a folder");
  }
  CheckedScriptPath(Utf8ToUtf16(real.string()));
  if (isFolder) return;
  if (static_cast<Int64>(E.Size) > Budget) throw EZipException(u"Zip file unpacks to too much data");
  const std::string bytes = Unpack(E);
  Budget -= static_cast<Int64>(bytes.size());
  const fs::path file = real / target.filename();
  // The file itself is never a link followed out.
  WriteToFile(Utf8ToUtf16(file.string()), bytes, O_TRUNC);
}

void TZipFile::Extract(const String& Name, const String& Path) const {
  CheckReading();
  Int64 budget = kMaxZipExtract;
  ExtractTo(Find(Name), fs::path(Utf16ToUtf8(CheckedScriptPath(Path))), budget);
}

void TZipFile::ExtractAll(const String& Path) const {
  CheckReading();
  const fs::path folder(Utf16ToUtf8(CheckedScriptPath(Path)));
  // Nothing is written from an archive with one entry that may not be.
  Int64 claimed = 0;
  for (const TEntry& e : FEntries) {
    if (!SafeEntryName(e.Name)) throw EZipException(u"Invalid zip entry name: " + e.Name);
    if (IsLinkEntry(e.MadeBy, e.Attributes)) throw EZipException(u"Zip entry is a link: " + e.Name);
    claimed += e.Size;
  }
  if (claimed > kMaxZipExtract) throw EZipException(u"Zip file unpacks to too much data");
  Int64 budget = kMaxZipExtract;
  for (const TEntry& e : FEntries) ExtractTo(e, folder, budget);
}

void TZipFile::Add(const String& FileName, const String& ArchiveName) {
  CheckWriting();
  const String path = CheckedScriptPath(FileName);
  TEntry e;
  e.Name = ArchiveName.empty() ? Utf8ToUtf16(fs::path(Utf16ToUtf8(path)).filename().string()) : ArchiveName;
  if (!SafeEntryName(e.Name)) throw EZipException(u"Invalid zip entry name: " + e.Name);
  if (FEntries.size() >= 0xFFFF) throw EZipException(u"Too many zip entries");
  const std::string bytes = ReadWholeFile(path);
  TBytes packed;
  try {
    packed = ZCompressWithWindow(bytes.data(), bytes.size(), -15, 6);
  } catch (const EZLibError&) {
    throw EZipException(u"Cannot pack " + FileName);
  }
  if (static_cast<Int64>(FData.size() + packed.size()) > kMaxZipExtract) throw EZipException(u"Zip file too large");
  e.Method = 8;
  e.Flags = 0x0800;  // UTF-8 names
  e.Crc = BytesCRC32(bytes.data(), bytes.size());
  e.Packed = static_cast<uint32_t>(packed.size());
  e.Size = static_cast<uint32_t>(bytes.size());
  e.Attributes = 0100644u << 16;
  e.Offset = static_cast<uint32_t>(FData.size());
  std::error_code ec;
  const auto when = fs::last_write_time(fs::path(Utf16ToUtf8(path)), ec);
  DosTime(ec ? std::time(nullptr)
             : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when)),
          e.Time, e.Date);
  e.MadeBy = 3 << 8 | 20;
  e.RawName = Utf16ToUtf8(e.Name);
  if (e.RawName.size() > 0xFFFF) throw EZipException(u"Invalid zip entry name: " + e.Name);
  Put32(FData, 0x04034b50);
  PutEntryFields(FData, e, e.RawName.size());
  FData += e.RawName;
  FData.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  FByName[e.Name] = FEntries.size();
  FEntries.push_back(std::move(e));
  FChanged = true;
}

namespace {

TObject* NewZipFile(const TClassMeta*) { return new TZipFile(); }
void ZipAdd1(TZipFile* Z, String FileName) { Z->Add(FileName, String()); }
bool ZipIsValid(String FileName) {
  TZipFile z;
  try {
    z.Open(FileName, zmRead);
  } catch (const EZipException&) {
    return false;
  } catch (const EInOutError&) {
    return false;
  }
  return true;
}
void ZipExtractZipFile(String ZipFile, String Path) {
  TZipFile z;
  z.Open(ZipFile, zmRead);
  z.ExtractAll(Path);
}
// The regular files below the folder (links neither followed nor stored), names relative to it.
void ZipDirectoryContents(String ZipFile, String Path) {
  const fs::path folder(Utf16ToUtf8(CheckedScriptPath(Path)));
  TZipFile z;
  z.Open(ZipFile, zmWrite);
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw EInOutError(u"Cannot list folder " + Path);
  std::vector<fs::path> files;
  for (; it != end; it.increment(ec)) {
    if (ec) throw EInOutError(u"Cannot list folder " + Path);
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    if (files.size() >= 0xFFFF) throw EZipException(u"Too many zip entries");
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files)
    z.Add(Utf8ToUtf16(f.string()), Utf8ToUtf16(f.lexically_relative(folder).generic_string()));
  z.Close();
}

}  // namespace

void RegisterZipClass(THtScriptParser* Global) {
  PublishClass<TZipFile>()
      .Unit(u"Zip")
      .Constructor(u"Create", &NewZipFile)
      .Method(u"Open", &TZipFile::Open)
      .Method(u"Close", &TZipFile::Close)
      .MethodFn(u"Add", &ZipAdd1)
      .Method(u"Add", &TZipFile::Add)
      .Method(u"Read", &TZipFile::Read)
      .Method(u"Extract", &TZipFile::Extract)
      .Method(u"ExtractAll", &TZipFile::ExtractAll)
      .ReadOnlyProperty(u"Mode", &TZipFile::Mode)
      .ReadOnlyProperty(u"FileCount", &TZipFile::FileCount)
      .ReadOnlyProperty(u"FileNames", &TZipFile::FileNames)
      .IndexedProperty(u"FileName", &TZipFile::FileName, nullptr)
      .StaticMethod(u"IsValid", &ZipIsValid)
      .StaticMethod(u"ExtractZipFile", &ZipExtractZipFile)
      .StaticMethod(u"ZipDirectoryContents", &ZipDirectoryContents);
  Global->RegisterClass(TZipFile::ClassRef());
  Global->RegisterConst(u"zmClosed", Variant(Integer{zmClosed}));
  Global->RegisterConst(u"zmRead", Variant(Integer{zmRead}));
  Global->RegisterConst(u"zmReadWrite", Variant(Integer{zmReadWrite}));
  Global->RegisterConst(u"zmWrite", Variant(Integer{zmWrite}));
}

}  // namespace ht

// The container, file and archive classes of the runtime library (bit sets, collections, object lists, stacks and
// queues, initialisation files, zip archives, and the class-level file, folder and path routines).
//
// Choices made here, where the names alone leave them open:
// - The object lists, stacks and queues never own their items: the engine frees what its scripts make, so an item
//   freed elsewhere reads as nil, never as freed memory. A collection owns the items it makes (Add, Insert).
// - Bit sets, lists and collections hold at most kMaxItems entries ("List capacity exceeded").
// - Every file and folder goes through the calling engine's access check; files are read whole up to
//   kMaxFileSize bytes ("File too large: %s"), and up to kMaxByteArray bytes where they become an array of bytes
//   (each byte of a script array is a whole value).
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/rtl/list.h"
#include "platform/rtl/object.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace ht {

class THtScriptParser;

constexpr Integer kMaxItems = 1 << 24;
constexpr Int64 kMaxFileSize = Int64(64) << 20;
constexpr Int64 kMaxByteArray = Int64(1) << 20;
// Bytes as a script's array of bytes: "File too large: %s" (with Name) above kMaxByteArray.
std::vector<Byte> ScriptByteArray(std::string_view Bytes, const String& Name);

// A growable set of bits: setting a bit past the end grows it; reading past the end raises "Bits index out of
// range".
class TBits : public TObject {
  HT_DECLARE_CLASS(TBits, TObject)
 public:
  TBits() = default;
  Integer Size() const { return static_cast<Integer>(FBits.size()); }
  void SetSize(Integer Value);
  bool Bits(Integer Index) const;
  void SetBits(Integer Index, bool Value);
  // The index of the first clear bit; Size when every bit is set.
  Integer OpenBit() const;

 private:
  std::vector<bool> FBits;
};

class TCollection;

// An item of a collection: it knows its collection and its place there.
class TCollectionItem : public TObject {
  HT_DECLARE_CLASS(TCollectionItem, TObject)
 public:
  TCollectionItem() = default;
  TCollection* Collection() const { return FCollection; }
  Integer Index() const;
  void SetIndex(Integer Value);
  Integer ID() const { return FID; }
  String DisplayName;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
};

// Items of one class (TCollectionItem or a descendant), made by Add and Insert and freed with the collection.
class TCollection : public TObject {
  HT_DECLARE_CLASS(TCollection, TObject)
 public:
  explicit TCollection(TClass AItemClass = nullptr);
  ~TCollection() override;
  TClass ItemClass() const { return FItemClass; }
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer Index);
  void Delete(Integer Index);
  void Clear();
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TCollectionItem* Items(Integer Index) const;
  TCollectionItem* FindItemID(Integer ID) const;
  void Exchange(Integer A, Integer B);
  void Move(Integer From, Integer To);
  Integer IndexOf(const TCollectionItem* Item) const;

 private:
  void CheckIndex(Integer Index) const;
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FNextID = 0;
};

// Lists of objects held by reference (see above); the list enumerator walks them.
class TObjectList : public TList {
  HT_DECLARE_CLASS(TObjectList, TList)
 public:
  TObjectList() = default;
};

// Last in, first out.
class TObjectStack : public TList {
  HT_DECLARE_CLASS(TObjectStack, TList)
 public:
  TObjectStack() = default;
};

// First in, first out.
class TObjectQueue : public TList {
  HT_DECLARE_CLASS(TObjectQueue, TList)
 public:
  TObjectQueue() = default;
};

// An initialisation file: "[Section]" lines and "Name=Value" lines, names without regard to case. Read once when
// made; the writes go to the file at UpdateFile and when the object goes (written to a new file that then replaces
// the old one), so many writes cost one file.
class TIniFile : public TObject {
  HT_DECLARE_CLASS(TIniFile, TObject)
 public:
  // Path is absolute and already checked.
  explicit TIniFile(const String& Path);
  ~TIniFile() override;
  const String& FileName() const { return FFileName; }
  String ReadString(const String& Section, const String& Ident, const String& Default) const;
  void WriteString(const String& Section, const String& Ident, const String& Value);
  bool SectionExists(const String& Section) const;
  bool ValueExists(const String& Section, const String& Ident) const;
  std::vector<String> SectionNames() const;
  std::vector<String> SectionKeys(const String& Section) const;
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Ident);
  // Writes the changes made since the last time.
  void UpdateFile();

 private:
  struct TSection {
    String Name;
    std::vector<std::pair<String, String>> Values;
    std::unordered_map<String, size_t> Index;  // lower-cased name -> place in Values
  };
  const TSection* Find(const String& Section) const;
  const String* FindValue(const String& Section, const String& Ident) const;
  TSection& Make(const String& Section);
  void Reindex();
  String FFileName;
  std::vector<TSection> FSections;
  std::unordered_map<String, size_t> FIndex;  // lower-cased name -> place in FSections
  bool FDirty = false;
};

// Class-level routines over files, folders and paths (their methods are static).
class TFile : public TObject {
  HT_DECLARE_CLASS(TFile, TObject)
};
class TDirectory : public TObject {
  HT_DECLARE_CLASS(TDirectory, TObject)
};
class TPath : public TObject {
  HT_DECLARE_CLASS(TPath, TObject)
};

// The absolute path the calling engine lets a script reach (its access check), as text.
String CheckedScriptPath(const String& Path);
// A whole file (at most kMaxFileSize bytes) and a whole file written anew.
std::string ReadWholeFile(const String& CheckedPath);
void WriteWholeFile(const String& CheckedPath, std::string_view Bytes, bool Append = false);
// Bytes written to a file opened with these flags besides writing and creating (a link as the file itself is
// never followed).
void WriteToFile(const String& CheckedPath, std::string_view Bytes, int Flags);

// Registration of the classes above, the zip archive and the internet client.
void RegisterContainerClasses(THtScriptParser* Global);
void RegisterFileClasses(THtScriptParser* Global);
void RegisterZipClass(THtScriptParser* Global);
void RegisterInetClientClass(THtScriptParser* Global);

}  // namespace ht

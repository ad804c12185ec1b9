// TStringList: strings with an attached object each, optionally kept sorted, compared ordinally (ASCII case folding
// only when not case-sensitive). A list tells its owner about changes (OnChange, once per whole-list operation and
// once per BeginUpdate/EndUpdate bracket that changed it) and remembers the encoding its text was read in.
#pragma once

#include <vector>

#include "platform/rtl/component.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

enum TDuplicates { dupIgnore, dupAccept, dupError };
// The encoding a list's text came in: seDefault for the system code page (or text that never was bytes).
enum TStringsEncoding { seDefault, seUTF8, seUTF16 };

struct TStringItem {
  String FString;
  TObject* FObject = nullptr;
};

using TStringListSortCompare = Integer (*)(class TStringList* List, Integer Index1, Integer Index2);

class TStringList : public TObject {
  HT_DECLARE_CLASS(TStringList, TObject)

 public:
  TStringList() = default;
  ~TStringList() override = default;

  virtual Integer Add(StringView S);
  virtual Integer AddObject(StringView S, TObject* AObject);
  virtual void Insert(Integer Index, StringView S);
  void InsertObject(Integer Index, StringView S, TObject* AObject);
  virtual void Delete(Integer Index);
  virtual void Clear();
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);

  virtual Integer IndexOf(StringView S) const;
  Integer IndexOfObject(const TObject* AObject) const;
  // Binary search of a sorted list: the first index whose string is not below S; True when it equals S.
  virtual bool Find(StringView S, Integer& Index) const;
  virtual void Sort();
  void CustomSort(TStringListSortCompare Compare);

  Integer Count() const { return static_cast<Integer>(FList.size()); }
  Integer Capacity() const { return static_cast<Integer>(FList.capacity()); }
  void SetCapacity(Integer NewCapacity);

  const String& Strings(Integer Index) const;
  const String& Get(Integer Index) const { return Strings(Index); }
  const String& operator[](Integer Index) const { return Strings(Index); }
  virtual void Put(Integer Index, StringView S);
  TObject* Objects(Integer Index) const;
  virtual void PutObject(Integer Index, TObject* AObject);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  // Every string followed by LineBreak.
  String Text() const;
  // Splits at CR LF, CR or LF; a final line break adds no empty line.
  void SetText(StringView Value);
  // Items separated by commas; an item holding a blank, control character, comma or double quote is quoted.
  String CommaText() const;
  void SetCommaText(StringView Value);
  // "name=value" access.
  String Names(Integer Index) const;
  String ValueFromIndex(Integer Index) const;
  String Values(StringView Name) const;
  void SetValues(StringView Name, StringView Value);
  Integer IndexOfName(StringView Name) const;

  String LineBreak = u"\n";

  // The text of Source (and its objects), with one change notification.
  void Assign(const TStringList& Source);
  // Changes between BeginUpdate and the matching EndUpdate notify once, at the end, and only when something changed.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  TStringsEncoding Encoding() const { return FEncoding; }
  // Set by whoever read the text from bytes (a file's byte-order mark or the markup rules); no change notification.
  void SetEncoding(TStringsEncoding Value) { FEncoding = Value; }
  // After every change of the strings (not of the attached objects), unless an update bracket is open.
  TNotifyEvent OnChange;

 protected:
  // Notes a change: OnChange now, or at the end of the open update bracket.
  void Changed();
  virtual Integer CompareStrings(StringView S1, StringView S2) const;
  virtual void InsertItem(Integer Index, StringView S, TObject* AObject);
  [[noreturn]] void Error(const char* Msg, Integer Data) const;
  void CheckIndex(Integer Index) const;

  std::vector<TStringItem> FList;

 private:
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
  TStringsEncoding FEncoding = seDefault;
  Integer FUpdateCount = 0;
  bool FChangedInUpdate = false;
};

}  // namespace ht

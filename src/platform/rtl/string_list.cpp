/*
 * Stores the strings and their attached objects in one vector and funnels insertions through
 * InsertItem, which stores and then calls Changed. On a sorted list, Find supplies both the lookup
 * result and the insertion position, so the order kept by Sort must match what CompareStrings
 * currently says. Changed either fires OnChange at once or, inside a BeginUpdate/EndUpdate
 * bracket, leaves a flag that the outermost EndUpdate turns into one call. The whole-list loaders
 * Assign, SetText and SetCommaText open such a bracket, clear the list and add items one by one,
 * so sorting and duplicate rules apply to loaded text too.
 */
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TStringList)

namespace {
const char* const SListIndexError = "SListIndexError";
const char* const SSortedListError = "SSortedListError";
const char* const SDuplicateString = "SDuplicateString";
}  // namespace

// The number is accepted but not put into the exception; only the message name travels.
void TStringList::Error(const char* Msg, Integer) const { throw EStringListError(std::string_view(Msg)); }

void TStringList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) Error(SListIndexError, Index);
}

Integer TStringList::CompareStrings(StringView S1, StringView S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

Integer TStringList::Add(StringView S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(StringView S, TObject* AObject) {
  Integer Result;
  if (!FSorted) {
    // Unsorted lists append and do not look at FDuplicates at all.
    Result = Count();
  } else if (Find(S, Result)) {
    // The existing item stays as it is: its index is returned and AObject is not stored.
    if (FDuplicates == dupIgnore) return Result;
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
  }
  // For a sorted list Result is the slot Find chose, so inserting there keeps the order. With
  // dupAccept a new equal string lands before the existing equal ones.
  InsertItem(Result, S, AObject);
  return Result;
}

void TStringList::InsertItem(Integer Index, StringView S, TObject* AObject) {
  // The item, with its own copy of S, is built before the vector shifts or reallocates.
  FList.insert(FList.begin() + Index, TStringItem{String(S), AObject});
  Changed();
}

void TStringList::Changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange(this);
}

void TStringList::BeginUpdate() { ++FUpdateCount; }

void TStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count stays at zero or above.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0 || !FChangedInUpdate) return;
  // The flag is cleared before the handler runs, so a handler that opens its own bracket starts
  // with a clean state.
  FChangedInUpdate = false;
  if (OnChange) OnChange(this);
}

namespace {

// One BeginUpdate/EndUpdate bracket around an edit. The notification at its end runs the list's handler, which may
// raise (the viewer lays a document out from it): End sends it where an exception can reach the caller. The
// destructor only closes a bracket that an exception left open, and lets that first exception go on.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TStringList& L) : FList(L) { FList.BeginUpdate(); }
  ~TUpdateBracket() {
    if (!FOpen) return;
    try {
      FList.EndUpdate();
    } catch (...) {
    }
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

  void End() {
    // Marked closed before EndUpdate, because the handler may throw from there; the destructor
    // must not then lower the count a second time.
    FOpen = false;
    FList.EndUpdate();
  }

 private:
  TStringList& FList;
  bool FOpen = true;
};

}  // namespace

void TStringList::Assign(const TStringList& Source) {
  // Clear would empty the source as well if both were the same list.
  if (&Source == this) return;
  TUpdateBracket bracket(*this);
  Clear();
  // Adding goes by this list's own settings: a sorted target reorders the items and treats
  // duplicates its own way. Sorting, case and duplicate settings are not taken from Source.
  for (const TStringItem& Item : Source.FList) AddObject(Item.FString, Item.FObject);
  FEncoding = Source.FEncoding;
  // Two empty lists: still one notification, as a text was given.
  Changed();
  bracket.End();
}

void TStringList::Insert(Integer Index, StringView S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, StringView S, TObject* AObject) {
  if (FSorted) Error(SSortedListError, 0);
  // Index equal to Count is allowed here and appends, which is why CheckIndex is not used.
  if (Index < 0 || Index > Count()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(Integer Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  const bool had = !FList.empty();
  FList.clear();
  FList.shrink_to_fit();
  // Clearing an empty list is no change; callers that want a notification anyway call Changed
  // themselves.
  if (had) Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
  Changed();
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  if (FSorted) Error(SSortedListError, 0);
  TStringItem Item = std::move(FList[static_cast<size_t>(CurIndex)]);
  FList.erase(FList.begin() + CurIndex);
  // NewIndex is the position in the finished list, so it needs no adjustment after the erase.
  // Moving 0 to 2 in a, b, c, d leaves b, c, d, and inserting at 2 gives b, c, a, d.
  FList.insert(FList.begin() + NewIndex, std::move(Item));
  Changed();
}

Integer TStringList::IndexOf(StringView S) const {
  if (FSorted) {
    Integer Result;
    return Find(S, Result) ? Result : -1;
  }
  for (Integer I = 0; I < Count(); ++I)
    if (CompareStrings(FList[static_cast<size_t>(I)].FString, S) == 0) return I;
  return -1;
}

Integer TStringList::IndexOfObject(const TObject* AObject) const {
  for (Integer I = 0; I < Count(); ++I)
    if (FList[static_cast<size_t>(I)].FObject == AObject) return I;
  return -1;
}

// Keeps everything before L below S and everything after H not below S, so L ends at the first
// match or at the insertion point. Searching c in a, b, d probes b, then d, and ends with Index 2
// and False.
bool TStringList::Find(StringView S, Integer& Index) const {
  bool Result = false;
  Integer L = 0, H = Count() - 1;
  while (L <= H) {
    const Integer I = L + (H - L) / 2;
    const Integer C = CompareStrings(FList[static_cast<size_t>(I)].FString, S);
    if (C < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (C == 0) {
        Result = true;
        if (FDuplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return Result;
}

void TStringList::Sort() {
  // Stable, so strings that compare equal, such as two spellings differing in case, keep their
  // relative order.
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& A, const TStringItem& B) {
    return CompareStrings(A.FString, B.FString) < 0;
  });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
  if (FSorted || Count() < 2 || !Compare) return;
  // Sort a permutation (the comparison takes indexes into the unchanged list), then apply it.
  std::vector<Integer> Order(FList.size());
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(), [this, Compare](Integer A, Integer B) { return Compare(this, A, B) < 0; });
  std::vector<TStringItem> Sorted;
  Sorted.reserve(FList.size());
  // Strings are moved out only after all comparisons are done, since Compare reads the list by
  // index. An exception from Compare leaves the list untouched.
  for (Integer I : Order) Sorted.push_back(std::move(FList[static_cast<size_t>(I)]));
  FList.swap(Sorted);
  Changed();
}

void TStringList::SetCapacity(Integer NewCapacity) {
  // Only grows the storage; a smaller value is ignored and drops no items.
  if (NewCapacity > Count()) FList.reserve(static_cast<size_t>(NewCapacity));
}

const String& TStringList::Strings(Integer Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(Integer Index, StringView S) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FString = String(S);
  Changed();
}

TObject* TStringList::Objects(Integer Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::PutObject(Integer Index, TObject* AObject) {
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FObject = AObject;
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Find relies on the order as soon as the flag is set, so the items are sorted first. Duplicates
  // already present stay.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The order depends on the comparison: B comes before a by code unit, but after it when case is
  // folded. Without a new sort Find would miss items.
  if (FSorted) Sort();
}

String TStringList::Text() const {
  // One block of the final size: a long list would otherwise copy its text once per doubling.
  size_t size = FList.size() * LineBreak.size();
  for (const TStringItem& Item : FList) size += Item.FString.size();
  String Result;
  Result.reserve(size);
  for (const TStringItem& Item : FList) {
    Result += Item.FString;
    Result += LineBreak;
  }
  return Result;
}

// Value must not view a string of this list, because Clear releases those before Value is read.
void TStringList::SetText(StringView Value) {
  TUpdateBracket bracket(*this);
  Clear();
  // Setting a text is a change even when the list was and stays empty.
  Changed();
  size_t I = 0;
  const size_t N = Value.size();
  while (I < N) {
    size_t Start = I;
    while (I < N && Value[I] != u'\r' && Value[I] != u'\n') ++I;
    Add(Value.substr(Start, I - Start));
    // CR and then LF are each skipped at most once, so CR LF is one break but LF CR is two. The
    // text a, CR LF, LF, b gives a, an empty string and b.
    if (I < N && Value[I] == u'\r') ++I;
    if (I < N && Value[I] == u'\n') ++I;
  }
  bracket.End();
}

namespace {
bool NeedsQuotes(StringView S) {
  if (S.empty()) return false;
  for (Char C : S)
    if (C <= u' ' || C == u',' || C == u'"') return true;
  return false;
}
}  // namespace

String TStringList::CommaText() const {
  String Result;
  for (size_t I = 0; I < FList.size(); ++I) {
    if (I) Result += u',';
    const String& S = FList[I].FString;
    if (!NeedsQuotes(S)) {
      Result += S;
      continue;
    }
    Result += u'"';
    for (Char C : S) {
      // A quote inside a quoted item is doubled, which SetCommaText turns back into one.
      if (C == u'"') Result += u'"';
      Result += C;
    }
    Result += u'"';
  }
  return Result;
}

void TStringList::SetCommaText(StringView Value) {
  TUpdateBracket bracket(*this);
  Clear();
  Changed();
  size_t I = 0;
  const size_t N = Value.size();
  auto SkipBlanks = [&] {
    while (I < N && Value[I] <= u' ') ++I;
  };
  SkipBlanks();
  // Blanks separate items just as commas do: a b,c gives three items. Two commas in a row give an
  // empty item between them, as the unquoted branch then reads nothing and the comma is consumed
  // below.
  while (I < N) {
    String Item;
    if (Value[I] == u'"') {
      ++I;
      // Runs to the closing quote, or to the end of the text when there is none. Blanks and commas
      // in between belong to the item.
      while (I < N) {
        if (Value[I] == u'"') {
          if (I + 1 < N && Value[I + 1] == u'"') {
            Item += u'"';
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        Item += Value[I++];
      }
    } else {
      const size_t Start = I;
      while (I < N && Value[I] > u' ' && Value[I] != u',') ++I;
      Item.assign(Value.substr(Start, I - Start));
    }
    Add(Item);
    SkipBlanks();
    if (I < N && Value[I] == u',') {
      ++I;
      SkipBlanks();
      if (I == N) Add(u"");  // a trailing comma ends with an empty item
    }
  }
  bracket.End();
}

String TStringList::Names(Integer Index) const {
  const String& S = Strings(Index);
  // Only the first equals sign splits, so a=b=c has the name a and the value b=c.
  const size_t P = S.find(u'=');
  return P == String::npos ? String() : S.substr(0, P);
}

String TStringList::ValueFromIndex(Integer Index) const {
  const String& S = Strings(Index);
  const size_t P = S.find(u'=');
  return P == String::npos ? String() : S.substr(P + 1);
}

Integer TStringList::IndexOfName(StringView Name) const {
  // Scans linearly even when sorted, because the order is that of whole lines, not of names. Lines
  // without an equals sign do not match any name.
  for (Integer I = 0; I < Count(); ++I) {
    const String& S = FList[static_cast<size_t>(I)].FString;
    const size_t P = S.find(u'=');
    if (P != String::npos && CompareStrings(StringView(S).substr(0, P), Name) == 0) return I;
  }
  return -1;
}

String TStringList::Values(StringView Name) const {
  const Integer I = IndexOfName(Name);
  // An absent name and a name with an empty value both give an empty string; IndexOfName tells
  // them apart.
  return I >= 0 ? ValueFromIndex(I) : String();
}

void TStringList::SetValues(StringView Name, StringView Value) {
  const Integer I = IndexOfName(Name);
  String Line(Name);
  Line += u'=';
  Line += Value;
  // An empty value removes the line rather than storing a bare name with an equals sign.
  if (Value.empty()) {
    if (I >= 0) Delete(I);
  } else if (I < 0) {
    Add(Line);
  } else if (FSorted) {
    // Put raises on a sorted list, and the new value may belong elsewhere in the order, so the
    // line is removed and added again. It comes back without its attached object, whereas Put
    // below keeps it.
    Delete(I);
    Add(Line);
  } else {
    Put(I, Line);
  }
}

}  // namespace ht

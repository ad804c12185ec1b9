#include "markup/attributes.h"

#include <algorithm>
#include <iterator>

#include "base/fast_string.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

inline Char FirstUnit(StringView s) { return s.empty() ? Char(0) : s[0]; }

// Characters that escaping would add to a value (the sum of the escape length table over units below U+0100).
Integer EscapeExtra(StringView value) {
  Integer extra = 0;
  for (Char c : value)
    if (c < 0x100) extra += EscapeExtraLength[c];
  return extra;
}

// Characters that XML 1.0 does not allow in a document at all, not even as references: the control characters other
// than tab, line feed and carriage return, lone surrogates and the two noncharacters U+FFFE and U+FFFF.
bool IsXMLForbiddenChar(Char c) {
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

// An XML attribute value: the usual references, a carriage return as "&#xD;" (written raw it would read back as a
// blank), and U+FFFD for the characters XML forbids, as the text writer does.
String EscapeXMLAttributeValue(const String& Value, Integer extra) {
  auto special = [](Char c) { return c == 0x0D || IsXMLForbiddenChar(c) || IsSurrogate(c); };
  if (std::none_of(Value.begin(), Value.end(), special)) return extra == 0 ? Value : EscapeXML(Value, extra);
  String clean;
  clean.reserve(Value.size() + 8);
  const size_t n = Value.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = Value[i];
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(Value[i + 1])) {
      clean += c;
      clean += Value[++i];
    } else if (IsXMLForbiddenChar(c) || IsSurrogate(c)) {
      clean += Char(0xFFFD);
    } else {
      clean += c;
    }
  }
  const String escaped = EscapeXML(clean);
  String out;
  out.reserve(escaped.size() + 8);
  for (Char c : escaped) {
    if (c == 0x0D)
      out += u"&#xD;";
    else
      out += c;
  }
  return out;
}

// An HTML attribute value. Every reader of HTML turns a raw carriage return into a line feed, so it is written as a
// reference.
String EscapeHTMLAttributeValue(const String& Value, Integer extra) {
  String escaped = extra == 0 ? Value : EscapeHTML(Value, extra);
  if (escaped.find(u'\r') == String::npos) return escaped;
  String out;
  out.reserve(escaped.size() + 8);
  for (Char c : escaped) {
    if (c == u'\r')
      out += u"&#13;";
    else
      out += c;
  }
  return out;
}

// A name that reads back as one attribute: no blank, NUL, quote, "/", "=", "<" or ">" (and not empty), and no
// control character first: the reader steps over every control character in the run of blanks before a name, so
// written after its blank the name would lose them. (The reader takes such a name from a tag with no blank before
// it, as in "<p\x07>".) One that cannot be written is left out rather than let it split or end the tag, or read back
// as another name.
bool IsWritableName(StringView Name) {
  if (Name.empty() || Name.front() <= 0x20) return false;
  for (Char c : Name)
    switch (c) {
      case 0: case u'\t': case u'\n': case u'\f': case u'\r': case u' ': case u'"': case u'\'': case u'/': case u'=':
      case u'<': case u'>':
        return false;
      default:
        break;
    }
  return true;
}

}  // namespace

Boolean IsBooleanAttribute(StringView Name) {
  static constexpr StringView kNames[] = {
      u"allowfullscreen", u"async",   u"autofocus", u"autoplay", u"checked",  u"compact",        u"controls",
      u"declare",         u"default", u"defer",     u"disabled", u"formnovalidate", u"hidden",   u"inert",
      u"ismap",           u"itemscope", u"loop",    u"multiple", u"muted",    u"nohref",         u"noresize",
      u"noshade",         u"novalidate", u"nowrap", u"open",     u"playsinline", u"readonly",    u"required",
      u"reversed",        u"selected", u"truespeed"};
  for (StringView n : kNames)
    if (n == Name) return true;
  return false;
}

namespace {

// An array of entries of its own carries its capacity in a word in front of the entries (the list header then
// needs no field for it): a list that holds its entries in its room knows the capacity from the room's size.
constexpr size_t kArrayHeader = sizeof(int64_t);
static_assert(kArrayHeader % alignof(THtAttribute) == 0, "entries after the header stay aligned");

size_t ArrayBytes(Integer Count) { return kArrayHeader + static_cast<size_t>(Count) * sizeof(THtAttribute); }

Integer ArrayCapacity(const THtAttribute* Entries) noexcept {
  return static_cast<Integer>(*reinterpret_cast<const int64_t*>(reinterpret_cast<const char*>(Entries) - kArrayHeader));
}

THtAttribute* NewEntries(Integer Count) {
  char* block = TPoolAllocator<char>().allocate(ArrayBytes(Count));
  *reinterpret_cast<int64_t*>(block) = Count;
  auto* entries = reinterpret_cast<THtAttribute*>(block + kArrayHeader);
  for (Integer i = 0; i < Count; ++i) ::new (static_cast<void*>(entries + i)) THtAttribute();
  return entries;
}

void FreeEntries(THtAttribute* Entries) noexcept {
  if (!Entries) return;
  const Integer count = ArrayCapacity(Entries);
  for (Integer i = 0; i < count; ++i) Entries[i].~THtAttribute();
  TPoolAllocator<char>().deallocate(reinterpret_cast<char*>(Entries) - kArrayHeader, ArrayBytes(count));
}

size_t BlockSize(Integer Room) { return sizeof(THtAttributes) + static_cast<size_t>(Room) * sizeof(THtAttribute); }

}  // namespace

THtAttributes::~THtAttributes() {
  if (!InRoom()) FreeEntries(FList);
  THtAttribute* room = RoomEntries();
  for (Integer i = 0; i < FRoom; ++i) room[i].~THtAttribute();
}

std::unique_ptr<THtAttributes> THtAttributes::NewWithRoom(bool caseSensitive, Integer Room) {
  if (Room < 0 || Room > 255) Room = 0;
  const size_t size = BlockSize(Room);
  void* block = PoolSmallObjects && size <= SmallBlocks::MaxSize ? SmallBlocks::Allocate(size) : ::operator new(size);
  auto* list = ::new (block) THtAttributes(caseSensitive);
  list->FRoom = static_cast<uint8_t>(Room);
  if (Room > 0) {
    THtAttribute* room = list->RoomEntries();
    for (Integer i = 0; i < Room; ++i) ::new (static_cast<void*>(room + i)) THtAttribute();
    list->FList = room;
  }
  return std::unique_ptr<THtAttributes>(list);
}

void THtAttributes::operator delete(THtAttributes* List, std::destroying_delete_t) noexcept {
  const size_t size = BlockSize(List->FRoom);
  List->~THtAttributes();
  // Lists made by a plain new have no room and came from TPooled's operator new, which this mirrors.
  if (PoolSmallObjects && size <= SmallBlocks::MaxSize)
    SmallBlocks::Free(List, size);
  else
    ::operator delete(static_cast<void*>(List));
}

Integer THtAttributes::Capacity() const noexcept {
  if (!FList) return 0;
  return InRoom() ? FRoom : ArrayCapacity(FList);
}

void THtAttributes::SetCapacityTo(Integer NewCapacity) {
  THtAttribute* entries = NewEntries(NewCapacity);
  std::move(FList, FList + FCount, entries);
  if (InRoom()) {
    // The room stays part of the block; its entries are only emptied.
    for (Integer i = 0; i < FRoom; ++i) FList[i] = THtAttribute();
  } else {
    FreeEntries(FList);
  }
  FList = entries;
}

Integer THtAttributes::Compare(StringView Stored, StringView Searched) const {
  if (Stored.size() == Searched.size() && (Stored.data() == Searched.data() || Stored == Searched)) return 0;
  if (CaseSensitive) {
    Integer c = Integer(FirstUnit(Stored)) - Integer(FirstUnit(Searched));
    if (c != 0) return c;
    return CompareStr(Stored, Searched);
  }
  // The first units compare lowered, the rest folded to upper case: the two foldings differ only for [ \ ] ^ _ `,
  // which therefore sort before the letters at the first position and after them later on. Stored lists rely on
  // exactly this order, so it is kept.
  Integer c = Integer(AsciiLower(FirstUnit(Stored))) - Integer(AsciiLower(FirstUnit(Searched)));
  if (c != 0) return c;
  // CompareText, with runs of identical code units skipped before any folding (names often share a prefix).
  const size_t n = Stored.size() < Searched.size() ? Stored.size() : Searched.size();
  const Char* s = Stored.data();
  const Char* a = Searched.data();
  for (size_t i = 1; i < n; ++i) {
    if (s[i] == a[i]) continue;
    c = Integer(AsciiUpper(s[i])) - Integer(AsciiUpper(a[i]));
    if (c != 0) return c;
  }
  return static_cast<Integer>(Stored.size()) - static_cast<Integer>(Searched.size());
}

bool THtAttributes::Find(StringView AttrName, Integer& Index) const {
  if (FCount == 0 || AttrName.empty()) {
    Index = 0;
    return false;
  }
  Integer lo = 0;
  Integer hi = FCount - 1;
  bool found = false;
  while (lo <= hi) {
    Integer mid = (lo + hi) >> 1;
    Integer c = Compare(FList[mid].Name.View(), AttrName);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // An equal entry does not end the search: an earlier one may hold the same name (Add puts a repeat in
      // front), and lo ends on the first of them.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

Integer THtAttributes::Indexof(StringView AttrName) const {
  Integer index;
  return Find(AttrName, index) ? index : -1;
}

const String& THtAttributes::GetAttribute(StringView Name) const {
  Integer index;
  if (Find(Name, index)) return FList[index].Value;
  return THtName::EmptyString();
}

bool THtAttributes::SetAttribute(StringView Name, const String& Value) {
  Integer index;
  if (Find(Name, index)) {
    if (FList[index].Value == Value) return false;
    FList[index].Value = Value;
    return true;
  }
  InsertAt(index, Name, Value);
  return true;
}

void THtAttributes::Add(StringView AttrName, const String& AttrValue) {
  Integer index;
  Find(AttrName, index);
  InsertAt(index, AttrName, AttrValue);
}

void THtAttributes::Add(StringView AttrName, String&& AttrValue) {
  Integer index;
  Find(AttrName, index);
  InsertAt(index, AttrName, std::move(AttrValue));
}

void THtAttributes::Reserve(Integer ACapacity) {
  if (ACapacity > Capacity()) SetCapacityTo(ACapacity);
}

THtName THtAttributes::StoredName(StringView Name) const {
  // The name is interned straight from the caller's text unless it needs lowering.
  bool lower = false;
  if (!CaseSensitive)
    for (Char c : Name)
      if (c >= u'A' && c <= u'Z') {
        lower = true;
        break;
      }
  return lower ? THtName(LowerCase(Name)) : THtName(Name);
}

void THtAttributes::GrowForOneMore() {
  // Geometric growth: a parser that adds attributes one by one must not copy the array on every insertion.
  if (const Integer capacity = Capacity(); FCount == capacity) SetCapacityTo(capacity == 0 ? 2 : capacity * 2);
}

void THtAttributes::InsertAt(Integer Index, StringView Name, String Value) {
  // Name and Value may live in this very list (copying one attribute onto another): the value arrives as a copy
  // and the name is taken before the array moves. Making the value's block may fail, so it is made before any entry
  // moves: a failure after the shift would leave the new name without its value and the last entry past the end.
  THtName name = StoredName(Name);
  THtAttrValue value(std::move(Value));
  GrowForOneMore();
  for (Integer i = FCount; i > Index; --i) FList[i] = std::move(FList[i - 1]);
  THtAttribute& entry = FList[Index];
  entry.Name = std::move(name);
  entry.Value = std::move(value);
  ++FCount;
}

void THtAttributes::AppendUnsorted(StringView AttrName, String AttrValue) {
  AppendStored(StoredName(AttrName), std::move(AttrValue));
}

void THtAttributes::AppendUnsorted(const THtName& AttrName, String AttrValue) {
  bool lower = false;
  if (!CaseSensitive)
    for (Char c : AttrName.View())
      if (c >= u'A' && c <= u'Z') {
        lower = true;
        break;
      }
  AppendStored(lower ? StoredName(AttrName.View()) : AttrName, std::move(AttrValue));
}

// The name and the value are made before the list grows: a failure leaves the list as it was.
void THtAttributes::AppendStored(THtName Name, String AttrValue) {
  THtAttrValue value(std::move(AttrValue));
  GrowForOneMore();
  THtAttribute& entry = FList[FCount];
  entry.Name = std::move(Name);
  entry.Value = std::move(value);
  ++FCount;
}

namespace {

// A few entries (the usual tag) are stored one by one, in place; more are sorted once.
constexpr Integer kSortAppendedFrom = 16;

}  // namespace

void THtAttributes::SortAppended(Integer First, const std::vector<bool>* Replaces) {
  if (First < 0) First = 0;
  const Integer last = FCount;
  if (First >= last) return;
  auto replaces = [Replaces](Integer k) {
    return !Replaces || (static_cast<size_t>(k) < Replaces->size() && (*Replaces)[static_cast<size_t>(k)]);
  };

  // Entries that came in order, each after every entry before it, are where storing them one by one puts them
  // (none is found, each goes in at the end): the list stays as it is. An empty name is never found and would have
  // gone in at the front, so it does not count as in order.
  Integer inOrder = First;
  while (inOrder < last && !FList[inOrder].Name.View().empty() &&
         (inOrder == 0 || Compare(FList[inOrder - 1].Name.View(), FList[inOrder].Name.View()) < 0))
    ++inOrder;
  if (inOrder == last) return;

  if (last - First <= kSortAppendedFrom) {
    // Exactly what storing them in turn does: entries 0..w-1 are in order, those from r on still wait, and the
    // slots between are free.
    Integer w = First;
    for (Integer r = First; r < last; ++r) {
      THtAttribute entry = std::move(FList[r]);
      FCount = w;
      Integer at = 0;
      if (Find(entry.Name.View(), at)) {
        if (replaces(r - First)) FList[at].Value = std::move(entry.Value);
        continue;
      }
      for (Integer i = w; i > at; --i) FList[i] = std::move(FList[i - 1]);
      FList[at] = std::move(entry);
      ++w;
    }
    FCount = w;
    for (Integer i = w; i < last; ++i) FList[i] = THtAttribute();
    return;
  }

  // The positions of the appended entries, sorted by name (equal names keep the order they came in). The names'
  // texts are sorted beside their positions: a comparison then reads the two texts only, not first the entries and
  // their names' records, which for a long list lie all over memory.
  struct TKey {
    StringView Name;
    Integer Pos;
  };
  std::vector<TKey> keys(static_cast<size_t>(last - First));
  for (size_t k = 0; k < keys.size(); ++k) {
    const Integer pos = First + static_cast<Integer>(k);
    keys[k] = TKey{FList[pos].Name.View(), pos};
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [this](const TKey& a, const TKey& b) { return Compare(a.Name, b.Name) < 0; });
  std::vector<Integer> order(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].Pos;
  keys = std::vector<TKey>();

  // One entry per run of equal names: the entry of that name already there (the first, as Find sees it) or else
  // the run's first; each later one of the run with its flag set then replaces the value. An empty name is never
  // found, so each such entry went in at the front: newest first.
  // Both vectors are allocated before the first entry moves out: a failure then leaves the appended entries where
  // they were, not past the end of the list.
  std::vector<THtAttribute> fresh;  // in name order; the empty names first, newest first
  fresh.reserve(order.size());
  std::vector<THtAttribute> merged;
  if (First > 0) merged.reserve(static_cast<size_t>(First) + order.size());
  FCount = First;  // Find now searches the entries that were in order before
  size_t empties = 0;
  while (empties < order.size() && FList[order[empties]].Name.View().empty()) ++empties;
  for (size_t i = empties; i-- > 0;) fresh.push_back(std::move(FList[order[i]]));
  for (size_t i = empties; i < order.size();) {
    const StringView name = FList[order[i]].Name.View();
    size_t end = i + 1;
    while (end < order.size() && Compare(FList[order[end]].Name.View(), name) == 0) ++end;
    Integer at = 0;
    THtAttribute* target = nullptr;
    size_t from = i;
    if (Find(name, at)) {
      target = &FList[at];
    } else {
      fresh.push_back(std::move(FList[order[i]]));
      target = &fresh.back();
      from = i + 1;
    }
    for (size_t j = from; j < end; ++j)
      if (replaces(order[j] - First)) target->Value = std::move(FList[order[j]].Value);
    i = end;
  }
  for (Integer i = First; i < last; ++i) FList[i] = THtAttribute();

  if (First == 0) {
    std::move(fresh.begin(), fresh.end(), FList);
    FCount = static_cast<Integer>(fresh.size());
    return;
  }
  // The earlier entries and the new ones share no name (empty names aside, which go first): merging them gives the
  // sorted list.
  std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(empties), std::back_inserter(merged));
  std::merge(std::make_move_iterator(FList), std::make_move_iterator(FList + First),
             std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(empties)),
             std::make_move_iterator(fresh.end()), std::back_inserter(merged),
             [this](const THtAttribute& a, const THtAttribute& b) { return Compare(a.Name.View(), b.Name.View()) < 0; });
  std::move(merged.begin(), merged.end(), FList);
  FCount = static_cast<Integer>(merged.size());
}

void THtAttributes::ClearAttr(StringView Name) {
  Integer index;
  if (!Find(Name, index)) return;
  for (Integer i = index; i < FCount - 1; ++i) FList[i] = std::move(FList[i + 1]);
  --FCount;
  FList[FCount] = THtAttribute();
}

void THtAttributes::Clear() {
  for (Integer i = 0; i < FCount; ++i) FList[i] = THtAttribute();
  FCount = 0;
}

void THtAttributes::TakeEntries(THtAttributes& Source) {
  if (&Source == this) return;
  Clear();
  CaseSensitive = Source.CaseSensitive;
  // A list too small for them gets storage of exactly their number.
  if (Capacity() < Source.FCount) SetCapacityTo(Source.FCount);
  std::move(Source.FList, Source.FList + Source.FCount, FList);
  FCount = Source.FCount;
  Source.Clear();
}

void THtAttributes::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= FCount)
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

const String& THtAttributes::GetName(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].Name.Str();
}

const THtName& THtAttributes::GetNameRec(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].Name;
}

const String& THtAttributes::GetValue(Integer Index) const {
  CheckIndex(Index);
  return FList[Index].Value;
}

void THtAttributes::SetValue(Integer Index, const String& Value) {
  CheckIndex(Index);
  FList[Index].Value = Value;
}

PHtAttribute THtAttributes::GetItem(Integer Index) {
  CheckIndex(Index);
  return &FList[Index];
}

const THtAttribute* THtAttributes::GetItem(Integer Index) const {
  CheckIndex(Index);
  return &FList[Index];
}

String THtAttributes::AsString() const {
  String result;
  for (Integer i = 0; i < FCount; ++i) {
    if (!IsWritableName(FList[i].Name.View())) continue;
    if (!result.empty()) result += u' ';
    result += FList[i].Name.Str();
    result += u"=\"";
    result += EscapeHTMLAttributeValue(FList[i].Value, EscapeExtra(FList[i].Value));
    result += u'"';
  }
  return result;
}

void THtAttributes::FastAsString(TFastString& FS) const {
  for (Integer i = 0; i < FCount; ++i) {
    const THtAttribute& a = FList[i];
    const String& name = a.Name.Str();
    if (!IsWritableName(name)) continue;
    // Only HTML's boolean attributes take the short form: any other one written so would read back empty.
    if (!CaseSensitive && a.Value == name && IsBooleanAttribute(name)) {
      FS.AddChar(u' ');
      FS.Add(name);
      continue;
    }
    FS.AddChar(u' ');
    FS.Add(name);
    FS.Add2Char(u'=', u'"');
    Integer extra = EscapeExtra(a.Value);
    if (CaseSensitive)
      FS.Add(EscapeXMLAttributeValue(a.Value, extra));
    else if (extra == 0 && a.Value.Str().find(u'\r') == String::npos)
      FS.Add(a.Value.Str());  // the common case: nothing to escape, nothing copied
    else
      FS.Add(EscapeHTMLAttributeValue(a.Value, extra));
    FS.AddChar(u'"');
  }
}

void THtAttributes::FastAsUTF8String(TFastRawString& FS) const {
  for (Integer i = 0; i < FCount; ++i) {
    const THtAttribute& a = FList[i];
    if (!IsWritableName(a.Name.View())) continue;
    FS.AddChar(' ');
    FS.AddUTF8(a.Name.Str());
    FS.Add2Char('=', '"');
    Integer extra = EscapeExtra(a.Value);
    if (CaseSensitive)
      FS.AddUTF8(EscapeXMLAttributeValue(a.Value, extra));
    else
      FS.AddUTF8(EscapeHTMLAttributeValue(a.Value, extra));
    FS.AddChar('"');
  }
}

}  // namespace ht

#include "markup/node_names.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ht {

namespace {

constexpr Cardinal kHashSeed = 63689;
constexpr Cardinal kHashStep = 378551;

template <bool Lower>
Integer HashOf(StringView s) noexcept {
  Cardinal h = 0;
  Cardinal a = kHashSeed;
  for (Char c : s) {
    if (Lower && c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    h = h * a + c;
    a *= kHashStep;
  }
  return static_cast<Integer>(h);
}

THtNameRec* NewRecord(StringView s, bool interned) {
  auto rec = std::make_unique<THtNameRec>();
  rec->Value.assign(s);
  rec->Hash = HashOf<false>(s);
  rec->LowerHash = HashOf<true>(s);
  rec->Interned = interned;
  return rec.release();
}

// The table and its records live until the process ends (they stay reachable through this pointer), so a
// record handed to a tree can never dangle, whatever order the layers shut down in.
struct TNameTable {
  std::mutex Lock;
  std::unordered_map<StringView, const THtNameRec*> Map;
};

TNameTable& Table() {
  static TNameTable* table = new TNameTable;
  return *table;
}

// A small per-thread cache in front of the locked table: parsing asks for the same few names again and again.
constexpr Cardinal kCacheSize = 512;
thread_local const THtNameRec* tCache[kCacheSize];

}  // namespace

Integer NameHash(StringView s) noexcept { return HashOf<false>(s); }
Integer LowerNameHash(StringView s) noexcept { return HashOf<true>(s); }

const String& THtName::EmptyString() noexcept {
  static const String empty;
  return empty;
}

const THtNameRec* THtName::Lookup(StringView s) {
  if (s.empty()) return nullptr;
  if (s.size() > static_cast<size_t>(MaxInternedLength)) return NewRecord(s, false);
  Integer hash = HashOf<false>(s);
  const THtNameRec*& slot = tCache[static_cast<Cardinal>(hash) & (kCacheSize - 1)];
  if (slot && slot->Hash == hash && slot->Value == s) return slot;
  TNameTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  auto it = table.Map.find(s);
  if (it != table.Map.end()) {
    slot = it->second;
    return it->second;
  }
  if (table.Map.size() >= static_cast<size_t>(MaxInternedNames)) return NewRecord(s, false);
  // The record goes with a failing insert rather than leak.
  std::unique_ptr<THtNameRec> rec(NewRecord(s, true));
  table.Map.emplace(StringView(rec->Value), rec.get());
  slot = rec.get();
  return rec.release();
}

const THtNameRec* THtName::Share(const THtNameRec* rec) {
  if (!rec || rec->Interned) return rec;
  return NewRecord(rec->Value, false);
}

void THtName::Release(const THtNameRec* rec) noexcept {
  if (rec && !rec->Interned) delete rec;
}

THtName& THtName::operator=(const THtName& other) {
  if (this != &other && FRec != other.FRec) {
    const THtNameRec* rec = Share(other.FRec);
    Release(FRec);
    FRec = rec;
  }
  return *this;
}

THtName& THtName::operator=(THtName&& other) noexcept {
  if (this != &other) {
    Release(FRec);
    FRec = other.FRec;
    other.FRec = nullptr;
  }
  return *this;
}

THtName& THtName::operator=(StringView s) {
  if (FRec && FRec->Value == s) return *this;
  const THtNameRec* rec = Lookup(s);
  Release(FRec);
  FRec = rec;
  return *this;
}

Integer THtName::InternedCount() {
  TNameTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  return static_cast<Integer>(table.Map.size());
}

}  // namespace ht

/*
 * Keeps a process-wide table from a resource's name and type to its bytes. The public calls fold
 * name and type into a single string key, ignoring ASCII case, and then work on the table under
 * its lock. The table stores views and copies no bytes, so registered data must stay in place for
 * as long as it can be found or a caller still uses it.
 */
#include "platform/rtl/embedded_resources.h"

#include <charconv>
#include <map>
#include <mutex>

#include "platform/rtl/strings.h"

namespace ht {

namespace {

// A numeric type and a type name that spells a number are different types: the key tells them apart.
String KeyOf(StringView Name, StringView TypeKey) {
  String key;
  key.reserve(Name.size() + TypeKey.size() + 1);
  for (Char c : Name) key.push_back(AsciiLower(c));
  // Without a separator, name "a" with type "$b$c" and name "a$b" with type "$c" would share the
  // key "a$b$c".
  key.push_back(u'\0');
  for (Char c : TypeKey) key.push_back(AsciiLower(c));
  return key;
}

String NumericTypeKey(Integer Type) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Type);
  String key(u"#");
  for (const char* p = digits; p != end; ++p) key.push_back(static_cast<Char>(*p));
  return key;
}

// Type number 10 becomes "#10" and a type named "10" becomes "$10". As the first character always
// differs, not even a type named "#10" can collide.
String NamedTypeKey(StringView TypeName) { return String(u"$") + String(TypeName); }

struct TResourceTable {
  std::mutex Lock;
  std::map<String, std::string_view, std::less<>> Items;
};

TResourceTable& Table() {
  // Never freed, so calls made from static destructors still find a live table and mutex.
  static TResourceTable* table = new TResourceTable();  // reached from any thread until the process ends
  return *table;
}

void Register(const String& Key, std::string_view Bytes) {
  TResourceTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  // Registering the same key again replaces the earlier bytes.
  t.Items[Key] = Bytes;
}

void Unregister(const String& Key) {
  TResourceTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Items.erase(Key);
}

bool Find(const String& Key, std::string_view& Bytes) {
  TResourceTable& t = Table();
  std::lock_guard<std::mutex> guard(t.Lock);
  const auto it = t.Items.find(Key);
  // A missing entry clears Bytes. An empty resource looks the same there, so only the result tells
  // them apart.
  Bytes = it == t.Items.end() ? std::string_view() : it->second;
  return it != t.Items.end();
}

}  // namespace

void RegisterEmbeddedResource(StringView Name, Integer Type, std::string_view Bytes) {
  Register(KeyOf(Name, NumericTypeKey(Type)), Bytes);
}
void RegisterEmbeddedResource(StringView Name, StringView TypeName, std::string_view Bytes) {
  Register(KeyOf(Name, NamedTypeKey(TypeName)), Bytes);
}
void UnregisterEmbeddedResource(StringView Name, Integer Type) { Unregister(KeyOf(Name, NumericTypeKey(Type))); }
void UnregisterEmbeddedResource(StringView Name, StringView TypeName) {
  Unregister(KeyOf(Name, NamedTypeKey(TypeName)));
}
bool FindEmbeddedResource(StringView Name, Integer Type, std::string_view& Bytes) {
  return Find(KeyOf(Name, NumericTypeKey(Type)), Bytes);
}
bool FindEmbeddedResource(StringView Name, StringView TypeName, std::string_view& Bytes) {
  return Find(KeyOf(Name, NamedTypeKey(TypeName)), Bytes);
}

}  // namespace ht

#include "markup/ui_texts.h"

#include <map>
#include <mutex>
#include <utility>

#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

using TLanguageDocuments = std::map<String, std::shared_ptr<const THtXMLNode>>;

// The registry, by the decimal text of the language identifier (the order of a sorted string list). Readers copy
// a document's pointer under the lock and walk it without the lock.
struct TLanguageRegistry {
  std::mutex Lock;
  std::unique_ptr<TLanguageDocuments> Documents;  // null until the first registration
};

// Made on first use and never destroyed, so that a thread still translating at program exit finds it intact.
TLanguageRegistry& Registry() {
  static auto* registry = new TLanguageRegistry();
  return *registry;
}

}  // namespace

std::shared_ptr<const THtXMLNode> GetLanguageDocument(Integer LangId) {
  const String key = IntToStr(LangId);
  TLanguageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (!r.Documents) return nullptr;
  auto it = r.Documents->find(key);
  return it == r.Documents->end() ? nullptr : it->second;
}

String TranslateString(const String& S) {
  const std::shared_ptr<const THtXMLNode> doc = GetLanguageDocument(static_cast<Integer>(GetACP()));
  if (!doc) return S;
  const String key = LowerCase(S);
  for (Integer i = 0; i < doc->Count(); ++i) {
    const THtNode* entry = doc->THtNode::GetNode(i);
    if (entry->HasAttribute(u"name") && entry->GetAttribute(u"name") == key) return entry->GetAttribute(u"value");
  }
  return S;
}

void RegisterLanguageDocument(Integer LangId, std::unique_ptr<THtXMLNode> Doc) {
  const String key = IntToStr(LangId);
  std::shared_ptr<const THtXMLNode> fresh(std::move(Doc));
  std::shared_ptr<const THtXMLNode> old;  // let go outside the lock
  TLanguageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (!r.Documents) r.Documents = std::make_unique<TLanguageDocuments>();
  if (fresh) {
    std::shared_ptr<const THtXMLNode>& slot = (*r.Documents)[key];
    old = std::exchange(slot, std::move(fresh));
  } else if (auto it = r.Documents->find(key); it != r.Documents->end()) {
    old = std::move(it->second);
    r.Documents->erase(it);
  }
}

void LoadLanguageDocument(Integer LangId, const String& XML) {
  RegisterLanguageDocument(LangId, THtXMLNode::Create(XML));
}

void ClearLanguageDocuments() {
  TLanguageRegistry& r = Registry();
  std::unique_ptr<TLanguageDocuments> documents;
  {
    std::lock_guard<std::mutex> guard(r.Lock);
    documents = std::move(r.Documents);
  }
}

String LoadUser32String(Integer Ident) {
  static constexpr const Char* kCaptions[] = {u"OK", u"Cancel", u"Abort", u"Retry",     u"Ignore",  u"Yes",
                                              u"No", u"Close",  u"Help",  u"Try again", u"Continue"};
  if (Ident < 800 || Ident > 810) return String();
  return kCaptions[Ident - 800];
}

}  // namespace ht

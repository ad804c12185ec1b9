#include "markup/ui_texts.h"

#include <map>
#include <mutex>

#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The registry, by the decimal text of the language identifier (the order of a sorted string list).
struct TLanguageRegistry {
  std::mutex Lock;
  std::unique_ptr<std::map<String, std::unique_ptr<THtXMLNode>>> Documents;  // null until the first registration
};

TLanguageRegistry& Registry() {
  static TLanguageRegistry registry;
  return registry;
}

}  // namespace

THtXMLNode* GetLanguageDocument(Integer LangId) {
  TLanguageRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (!r.Documents) return nullptr;
  auto it = r.Documents->find(IntToStr(LangId));
  return it == r.Documents->end() ? nullptr : it->second.get();
}

String TranslateString(const String& S) {
  THtXMLNode* doc = GetLanguageDocument(static_cast<Integer>(GetACP()));
  if (!doc) return S;
  const String key = LowerCase(S);
  for (Integer i = 0; i < doc->Count(); ++i) {
    const THtNode* entry = doc->THtNode::GetNode(i);
    if (entry->HasAttribute(u"name") && entry->GetAttribute(u"name") == key) return entry->GetAttribute(u"value");
  }
  return S;
}

void RegisterLanguageDocument(Integer LangId, std::unique_ptr<THtXMLNode> Doc) {
  TLanguageRegistry& r = Registry();
  std::unique_ptr<THtXMLNode> old;  // freed outside the lock
  std::lock_guard<std::mutex> guard(r.Lock);
  if (!r.Documents) r.Documents = std::make_unique<std::map<String, std::unique_ptr<THtXMLNode>>>();
  std::unique_ptr<THtXMLNode>& slot = (*r.Documents)[IntToStr(LangId)];
  old = std::move(slot);
  if (Doc)
    slot = std::move(Doc);
  else
    r.Documents->erase(IntToStr(LangId));
}

void LoadLanguageDocument(Integer LangId, const String& XML) {
  RegisterLanguageDocument(LangId, THtXMLNode::Create(XML));
}

void ClearLanguageDocuments() {
  TLanguageRegistry& r = Registry();
  std::unique_ptr<std::map<String, std::unique_ptr<THtXMLNode>>> documents;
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

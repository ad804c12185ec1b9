#include "platform/spell/enchant_service.h"

#include <enchant.h>

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/unicode.h"

namespace ht::spell {

namespace {

// Hunspell first for every tag: Debian's enchant.ordering puts aspell before it for English.
constexpr const char* kProviderOrder = "hunspell,nuspell,aspell";

// The longest word, in UTF-8 bytes, enchant is asked to suggest for. Hunspell neither accepts nor suggests for a
// word of 300 bytes or more, and enchant looks through the personal word list at a cost that grows with every
// character of the word (seconds for a pasted word of a few hundred kilobytes): a longer word has no suggestions.
constexpr size_t kLongestSuggestedWord = 299;

// The language part of a tag: "de" of "de_DE" and of "de".
std::string_view LanguageOf(std::string_view tag) { return tag.substr(0, tag.find_first_of("_-")); }

// Appends the UTF-8 form of a word IsSpellableWord accepted (so every surrogate is paired).
void AppendUtf8(std::string& out, StringView word) {
  for (size_t i = 0; i < word.size(); ++i) {
    char32_t cp = word[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (IsHighSurrogate(word[i])) cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(word[++i]) - 0xDC00);
    AppendCodePointUtf8(out, cp);
  }
}

class TEnchantService : public TSpellService {
 public:
  explicit TEnchantService(EnchantBroker* ABroker) : FBroker(ABroker) {}
  ~TEnchantService() override { enchant_broker_free(FBroker); }

  std::vector<String> Languages() override {
    std::vector<std::string> tags;
    enchant_broker_list_dicts(
        FBroker,
        [](const char* tag, const char*, const char*, const char*, void* data) {
          static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
        },
        &tags);
    FTags = OrderSpellTags(std::move(tags), UserLocaleTag());
    std::vector<String> langs;
    langs.reserve(FTags.size());
    for (const std::string& tag : FTags) {
      enchant_broker_set_ordering(FBroker, tag.c_str(), kProviderOrder);
      langs.push_back(SpellTagToLang(Utf8ToUtf16(tag)));
    }
    return langs;
  }

  std::unique_ptr<TSpellLanguageChecker> CreateChecker(StringView ALang) override;

  EnchantBroker* Broker() const { return FBroker; }

 private:
  EnchantBroker* FBroker;
  std::vector<std::string> FTags;  // enchant's tags of the last Languages()
};

class TEnchantChecker : public TSpellLanguageChecker {
 public:
  TEnchantChecker(std::shared_ptr<TEnchantService> AService, std::string ATag)
      : TSpellLanguageChecker(AService), FService(AService.get()), FTag(std::move(ATag)) {}
  ~TEnchantChecker() override {
    if (FDict) enchant_broker_free_dict(FService->Broker(), FDict);
  }

 protected:
  TSpellAnswer DoCheck(StringView AWord) override {
    EnchantDict* dict = Dict();
    if (!dict) return saNoAnswer;
    const std::string& word = Utf8Of(AWord);
    const int result = enchant_dict_check(dict, word.data(), static_cast<ssize_t>(word.size()));
    return result == 0 ? saCorrect : result > 0 ? saWrong : saNoAnswer;
  }

  bool DoSuggest(StringView AWord, std::vector<String>& ASuggestions) override {
    EnchantDict* dict = Dict();
    if (!dict) return false;
    const std::string& word = Utf8Of(AWord);
    if (word.size() > kLongestSuggestedWord) return true;
    size_t count = 0;
    char** list = enchant_dict_suggest(dict, word.data(), static_cast<ssize_t>(word.size()), &count);
    const bool failed = enchant_dict_get_error(dict) != nullptr;
    if (list) {
      if (!failed) {
        ASuggestions.reserve(count);
        for (size_t i = 0; i < count && list[i]; ++i) ASuggestions.push_back(Utf8ToUtf16(list[i]));
      }
      enchant_dict_free_string_list(dict, list);
    }
    return !failed;
  }

 private:
  // The dictionary, requested on the first word. Enchant answers a tag it cannot load with a dictionary of the
  // same language under another tag ("en" for "en_GB"), which is not the language asked for: no answer then.
  EnchantDict* Dict() {
    if (FRequested) return FDict;
    FRequested = true;
    EnchantDict* dict = enchant_broker_request_dict(FService->Broker(), FTag.c_str());
    if (!dict) return nullptr;
    std::string described;
    enchant_dict_describe(
        dict,
        [](const char* tag, const char*, const char*, const char*, void* data) {
          *static_cast<std::string*>(data) = tag;
        },
        &described);
    if (described != FTag) {
      enchant_broker_free_dict(FService->Broker(), dict);
      return nullptr;
    }
    FDict = dict;
    return FDict;
  }

  const std::string& Utf8Of(StringView AWord) {
    FBuffer.clear();
    AppendUtf8(FBuffer, AWord);
    return FBuffer;
  }

  TEnchantService* FService;  // kept alive by the base
  std::string FTag;
  EnchantDict* FDict = nullptr;
  bool FRequested = false;
  std::string FBuffer;
};

std::unique_ptr<TSpellLanguageChecker> TEnchantService::CreateChecker(StringView ALang) {
  for (const std::string& tag : FTags) {
    if (SameSpellLang(Utf8ToUtf16(tag), ALang)) {
      return std::make_unique<TEnchantChecker>(std::static_pointer_cast<TEnchantService>(shared_from_this()), tag);
    }
  }
  return nullptr;
}

std::shared_ptr<TSpellService> gShared;
bool gSharedTried = false;

}  // namespace

std::shared_ptr<TSpellService> CreateEnchantService() {
  EnchantBroker* broker = enchant_broker_init();
  if (!broker) return nullptr;
  return std::make_shared<TEnchantService>(broker);
}

std::shared_ptr<TSpellService> SharedEnchantService() {
  if (!gSharedTried) {
    gSharedTried = true;
    gShared = CreateEnchantService();
  }
  return gShared;
}

void ReleaseSharedEnchantService() {
  gShared.reset();
  gSharedTried = false;
}

std::string UserLocaleTag() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return {};
  return std::string(locale);
}

std::vector<std::string> OrderSpellTags(std::vector<std::string> ATags, std::string_view AUserTag) {
  std::sort(ATags.begin(), ATags.end());
  ATags.erase(std::unique(ATags.begin(), ATags.end()), ATags.end());
  if (AUserTag.empty()) return ATags;
  const std::string_view language = LanguageOf(AUserTag);
  // 0: the user's own tag, 1: its language's other tags, 2: the rest; stable, so each group keeps byte order.
  const auto rank = [&](const std::string& tag) {
    if (tag == AUserTag) return 0;
    return LanguageOf(tag) == language ? 1 : 2;
  };
  std::stable_sort(ATags.begin(), ATags.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  return ATags;
}

}  // namespace ht::spell

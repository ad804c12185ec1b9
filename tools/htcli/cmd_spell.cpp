// The spell checker from the shell: the program's checker over enchant (the machine's dictionaries) or over word
// lists, as the editor uses it.
//
//   htcli spell [--langs TAG,...] [--list TAG=FILE]... [--lang TAG] [--add WORD]... [--suggest] [--autocorrect]
//               [--calls] [--] WORD...
//     --langs     only these enchant languages, in this order (all of enchant's otherwise)
//     --list      a word list of its own for the language TAG instead of enchant, in the order given
//     --lang      the language named to CheckWord, Suggest and Autocorrect (empty: all languages)
//     --add       AddWord before the words are checked
//   prints "langs TAG..." ("langs -" without any language: then no checker is installed, as for the editor, and
//   every word is ok), then per word `word "W" ok|wrong`, with --suggest `suggest "W" ["S1","S2"]`, with
//   --autocorrect `autocorrect "W" "NEW"` or `autocorrect "W" -`, and with --calls at the end
//   "calls check=N suggest=N" (calls that reached the back-ends). Strings are JSON.
//   htcli spell distance A B   prints LevenshteinDistance(A, B)
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "edit_tools/spell_checker.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"
#include "platform/spell/enchant_service.h"
#include "platform/spell/spell_startup.h"
#include "platform/spell/word_list_service.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "spell [--langs TAG,...] [--list TAG=FILE]... [--lang TAG] [--add WORD]... [--suggest] [--autocorrect] "
    "[--calls] [--] WORD... | spell distance A B";

[[noreturn]] void Usage(const std::string& why = {}) {
  throw UsageError((why.empty() ? std::string() : why + "; ") + "usage: htcli " + kUsage);
}

struct SpellLayer {
  SpellLayer() { ht::spell::SpellStartup(); }
  ~SpellLayer() { ht::spell::SpellShutdown(); }
};

struct Options {
  bool HasLangs = false;
  std::vector<ht::String> Langs;
  std::vector<std::pair<ht::String, ht::String>> Lists;
  ht::String Lang;
  std::vector<ht::String> Added;
  bool Suggest = false, Autocorrect = false, Calls = false;
  std::vector<ht::String> Words;
};

std::vector<ht::String> SplitTags(const std::string& list) {
  std::vector<ht::String> tags;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) tags.push_back(FromUtf8(list.substr(start, comma - start)));
    start = comma + 1;
  }
  return tags;
}

Options ParseOptions(const Args& args) {
  Options o;
  size_t i = 0;
  const auto value = [&](const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) Usage(option + " needs a value");
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--", 0) != 0) break;
    if (a == "--langs") {
      o.HasLangs = true;
      o.Langs = SplitTags(value(a));
    } else if (a == "--list") {
      const std::string& v = value(a);
      const size_t eq = v.find('=');
      if (eq == 0 || eq == std::string::npos || eq + 1 == v.size()) Usage("--list needs TAG=FILE");
      o.Lists.emplace_back(FromUtf8(v.substr(0, eq)), FromUtf8(v.substr(eq + 1)));
    } else if (a == "--lang") {
      o.Lang = FromUtf8(value(a));
    } else if (a == "--add") {
      o.Added.push_back(FromUtf8(value(a)));
    } else if (a == "--suggest") {
      o.Suggest = true;
    } else if (a == "--autocorrect") {
      o.Autocorrect = true;
    } else if (a == "--calls") {
      o.Calls = true;
    } else {
      Usage("unknown option " + a);
    }
  }
  for (; i < args.size(); ++i) o.Words.push_back(FromUtf8(args[i]));
  if (o.HasLangs && !o.Lists.empty()) Usage("--langs and --list exclude each other");
  return o;
}

int Distance(const Args& args) {
  RequireArgs(args, 3, 3, kUsage);
  const ht::Integer d = ht::THtWinSpellChecker::LevenshteinDistance(FromUtf8(args[1]), FromUtf8(args[2]));
  std::printf("%d\n", d);
  return 0;
}

int Spell(const Args& args) {
  if (!args.empty() && args[0] == "distance") return Distance(args);
  const Options o = ParseOptions(args);
  const SpellLayer layer;

  std::shared_ptr<ht::spell::TSpellService> service;
  if (!o.Lists.empty()) {
    auto lists = ht::spell::TWordListSpellService::Create();
    for (const auto& [tag, file] : o.Lists) lists->AddListFile(tag, file);
    service = lists;
  } else {
    service = ht::spell::SharedEnchantService();
  }
  const auto checker = o.HasLangs ? std::make_shared<ht::THtWinSpellChecker>(service, o.Langs)
                                  : std::make_shared<ht::THtWinSpellChecker>(service);
  // As the program's start-up does: a checker without languages is not installed, and without one every word is
  // correct.
  const bool installed = checker->LangCount() > 0;
  std::string out = "langs";
  for (ht::Integer i = 0; i < checker->LangCount(); ++i) out += " " + ht::Utf16ToUtf8(checker->LangAt(i).Lang);
  if (!installed) out += " -";
  out += "\n";
  for (const ht::String& word : o.Added) checker->AddWord(word);
  const ht::spell::TSpellCallCounts before = service ? service->Calls() : ht::spell::TSpellCallCounts();

  for (const ht::String& word : o.Words) {
    const std::string quoted = JsonQuoted(word);
    out += "word " + quoted + (!installed || checker->CheckWord(word, o.Lang) ? " ok\n" : " wrong\n");
    if (o.Suggest) {
      out += "suggest " + quoted + " [";
      if (installed) {
        const std::vector<ht::String> suggestions = checker->Suggest(word, o.Lang);
        for (size_t i = 0; i < suggestions.size(); ++i) out += (i ? "," : "") + JsonQuoted(suggestions[i]);
      }
      out += "]\n";
    }
    if (o.Autocorrect) {
      ht::String fixed;
      const bool corrected = installed && checker->Autocorrect(word, fixed, o.Lang);
      out += "autocorrect " + quoted + " " + (corrected ? JsonQuoted(fixed) : std::string("-")) + "\n";
    }
  }
  if (o.Calls) {
    const ht::spell::TSpellCallCounts after = service ? service->Calls() : ht::spell::TSpellCallCounts();
    out += "calls check=" + std::to_string(after.Check - before.Check) +
           " suggest=" + std::to_string(after.Suggest - before.Suggest) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

HTCLI_COMMAND("spell", kUsage, Spell);

}  // namespace htcli

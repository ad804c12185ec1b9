// Hyphenation from the shell: the points of words in one language, optionally after loading a word list into it.
#include <cstdio>
#include <string>
#include <vector>

#include "base/hyphenation.h"
#include "htcli.h"
#include "platform/rtl/streams.h"

namespace htcli {
namespace {

const char* const kHyphenUsage = "hyphen [--dict FILE] LANG WORD...   hyphenation points, one line per word";

// One line per word: the word as given, a tab, its points separated by one blank.
int Hyphen(const Args& args) {
  size_t first = 0;
  std::string dict;
  bool haveDict = false;
  if (args.size() >= 2 && args[0] == "--dict") {
    dict = args[1];
    haveDict = true;
    first = 2;
  }
  if (args.size() < first + 2) throw UsageError(std::string("usage: htcli ") + kHyphenUsage);
  ht::THtLanguage* language = ht::THtLanguage::GetLanguage(FromUtf8(args[first]));
  if (haveDict) {
    const std::string bytes = ReadInput(dict);
    ht::TBytesStream stream(std::vector<ht::Byte>(bytes.begin(), bytes.end()));
    language->LoadHyphenationfromStream(stream);
  }
  for (size_t i = first + 1; i < args.size(); ++i) {
    std::string line = args[i] + '\t';
    bool firstPoint = true;
    for (const ht::Cardinal p : language->GetHyphenationPositions(FromUtf8(args[i]))) {
      if (!firstPoint) line += ' ';
      line += std::to_string(p);
      firstPoint = false;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("hyphen", kHyphenUsage, Hyphen);

}  // namespace htcli

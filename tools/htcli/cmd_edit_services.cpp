/*
 * Implements two editing services and hands them to the library through its global pointers
 * ht::LiveSpellChecker and ht::PrintPreviewService. The checker parses its whole word list once,
 * on construction, and then answers from two in-memory tables. The print service keeps no state
 * and turns each preview request into one line on stdout. Installing replaces whatever the pointer
 * held, and removal leaves it empty rather than restoring an earlier service.
 */
#include "cmd_edit_services.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "htcli.h"
#include "markup/editor_services.h"
#include "platform/rtl/unicode.h"

namespace htcli {

namespace {

class TWordListChecker final : public ht::IHtLiveSpellChecker {
 public:
  explicit TWordListChecker(const std::string& Text) {
    size_t start = 0;
    while (start < Text.size()) {
      size_t end = Text.find('\n', start);
      if (end == std::string::npos) end = Text.size();
      std::string line = Text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const size_t eq = line.find('=');
      if (eq == std::string::npos) {
        FCorrect.insert(FromUtf8(line));
        continue;
      }
      // Indexing creates the entry even when nothing follows the "=", and a repeated word adds to
      // its earlier list. Empty pieces are dropped: "teh=the,,ten" gives "the" and "ten".
      std::vector<ht::String>& list = FSuggestions[FromUtf8(line.substr(0, eq))];
      const std::string rest = line.substr(eq + 1);
      size_t at = 0;
      while (at < rest.size()) {
        size_t comma = rest.find(',', at);
        if (comma == std::string::npos) comma = rest.size();
        if (comma > at) list.push_back(FromUtf8(rest.substr(at, comma - at)));
        at = comma + 1;
      }
    }
  }

  // Only FCorrect decides, so a word that also has suggestions still passes once it is listed
  // alone or added by AddWord.
  bool CheckWord(const ht::String& AWord, const ht::String&) override { return FCorrect.count(AWord) > 0; }
  std::vector<ht::String> Suggest(const ht::String& AWord, const ht::String&) override {
    const auto it = FSuggestions.find(AWord);
    return it == FSuggestions.end() ? std::vector<ht::String>() : it->second;
  }
  bool Autocorrect(const ht::String&, ht::String&, const ht::String&) override { return false; }
  void AddWord(const ht::String& AWord) override { FCorrect.insert(AWord); }

 private:
  std::set<ht::String> FCorrect;
  std::map<ht::String, std::vector<ht::String>> FSuggestions;
};

class TPrintReporter final : public ht::IHtPrintPreviewService {
 public:
  void ShowPreview(ht::TObject*, ht::TObject*, const ht::String& ACaption, ht::Integer AWidth,
                   ht::Integer AHeight) override {
    std::string caption;
    // Going byte by byte is safe in UTF-8, where no byte of a multi-byte character equals a quote
    // or backslash.
    for (char c : ht::Utf16ToUtf8(ACaption)) {
      if (c == '"' || c == '\\') caption += '\\';
      caption += c;
    }
    const std::string line =
        "preview \"" + caption + "\" " + std::to_string(AWidth) + " " + std::to_string(AHeight) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed at once so that a reader on a pipe sees the line without waiting for the buffer to
    // fill.
    std::fflush(stdout);
  }
};

}  // namespace

void InstallWordListChecker(const std::string& Text) {
  ht::LiveSpellChecker = std::make_shared<TWordListChecker>(Text);
}

void InstallPrintReporter() { ht::PrintPreviewService = std::make_shared<TPrintReporter>(); }

void RemoveEditServices(bool Checker, bool PrintReporter) {
  if (PrintReporter) ht::PrintPreviewService.reset();
  if (Checker) ht::LiveSpellChecker.reset();
}

}  // namespace htcli

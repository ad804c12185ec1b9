// Hyphenation word lists from anywhere: loading never crashes, hangs or keeps more than the text's worth, and every
// point a lookup gives, listed or from the Russian rule, leaves at least one character on each side in ascending
// order and never splits a surrogate pair.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/files.h"
#include "base/hyphenation.h"
#include "canvas/canvas_startup.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"

namespace {

void Check(const ht::TCardinalArray& Points, ht::StringView Word) {
  ht::Cardinal Previous = 1;
  for (const ht::Cardinal P : Points) {
    if (P <= Previous || P > Word.size()) {
      std::fprintf(stderr, "point %u out of order or outside a word of %zu characters\n", P, Word.size());
      std::abort();
    }
    if (ht::IsHighSurrogate(Word[P - 2]) && ht::IsLowSurrogate(Word[P - 1])) {
      std::fprintf(stderr, "point %u splits a surrogate pair\n", P);
      std::abort();
    }
    Previous = P;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::CanvasStartup(), true);
  (void)started;
  if (size > 65536) return 0;
  // A language of its own per input, so that nothing carries over between runs.
  ht::THtLanguage Language(u"ru");
  ht::TBytesStream Stream(std::vector<ht::Byte>(data, data + size));
  Language.LoadHyphenationfromStream(Stream);

  ht::TStringList Lines;
  Lines.SetText(ht::TextFromBytes(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (Language.HyphenCount() > Lines.Count()) {
    std::fprintf(stderr, "%d words listed from %d lines\n", Language.HyphenCount(), Lines.Count());
    std::abort();
  }
  for (ht::Integer I = 0; I < Lines.Count(); ++I) {
    const ht::String& Line = Lines[I];
    const ht::StringView Word = ht::StringView(Line).substr(0, Line.find(u' '));
    Check(Language.GetHyphenationPositions(Word), Word);
    Check(ht::THtLanguage::RussianHyphenationPositions(Line), Line);
  }
  return 0;
}

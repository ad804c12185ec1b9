#include "canvas/text_runs.h"

#include <array>
#include <vector>

namespace ht {

HT_DEFINE_CLASS(THtTextRun)
HT_DEFINE_CLASS(THtTextRuns)

std::unique_ptr<THtTextRun> THtTextRunMeta::CreateRun() const { RaiseAbstract(); }

const THtTextStyle& DefaultTextStyle() {
  static const THtTextStyle kDefault;
  return kDefault;
}

namespace {

// Classes of the first 256 code points, as bits.
enum : uint8_t {
  ccWordStop = 1,       // ends a word: blanks, no-break space and the ASCII punctuation that separates words
  ccGroupGoesOn = 2,    // continues a group of punctuation
  ccAsciiAlnum = 4,     // ASCII letter or digit
  ccPunctuation = 8,    // starts a punctuation run
  ccWordExtender = 16,  // continues a word of letters: apostrophe, hyphen, digits, "_", "`"
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    uint8_t v = 0;
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (digit || letter) v |= ccAsciiAlnum;
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E))
      v |= ccPunctuation;
    for (char s : std::string_view("\t\n\r !\"#$%&()*+,-./:;<=>?"))
      if (c == static_cast<unsigned char>(s)) v |= ccWordStop;
    if (c == 0xA0) v |= ccWordStop;
    if (!digit && ((c < 0x40 && c != 0 && c != '\t' && c != '\r' && c != '\n' && c != ' ') ||
                   std::string_view("[\\]^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos))
      v |= ccGroupGoesOn;
    if (digit || c == '\'' || c == '-' || c == '_' || c == '`') v |= ccWordExtender;
    t[c] = v;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Has(Char c, uint8_t bits) { return c < 256 && (kClasses[c] & bits) != 0; }
inline bool IsDigit(Char c) { return c >= '0' && c <= '9'; }
inline bool IsHighSurrogateChar(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogateChar(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that must not begin a line, and those that must not end one (the first list keeps U+0401 as the
// line-breaking tables of the CJK fonts have it).
constexpr StringView kNotAtLineStart = u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D"
                                       u"\u3015\u3009\u300B\u300D\u300F\u3017\u3011";
constexpr StringView kNotAtLineEnd = u"([{\u2018\u201C";

inline bool NotAtLineStart(Char c) { return kNotAtLineStart.find(c) != StringView::npos; }
inline bool NotAtLineEnd(Char c) { return kNotAtLineEnd.find(c) != StringView::npos; }

constexpr THtTextRunFlags kBlankFlags{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};

struct TRunScan {
  Integer End;  // 0-based index after the run
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi;
};

// The run that starts at index i (0-based) of s.
TRunScan ScanRun(StringView s, size_t i) {
  const size_t n = s.size();
  const Char c = s[i];
  size_t j = i + 1;
  if (c == '\t') {
    while (j < n && s[j] == '\t') ++j;
    return {static_cast<Integer>(j), kBlankFlags + trfTab, bdNeutral};
  }
  if (c == '\r' || c == '\n') {
    if (j < n && (s[j] == '\r' || s[j] == '\n') && s[j] != c) ++j;
    return {static_cast<Integer>(j), kBlankFlags + trfLineBreak, bdNeutral};
  }
  if (c == ' ') {
    while (j < n && s[j] == ' ') ++j;
    return {static_cast<Integer>(j), kBlankFlags, bdNeutral};
  }
  if (c == 0xA0) {
    while (j < n && s[j] == 0xA0) ++j;
    return {static_cast<Integer>(j), THtTextRunFlags{trfSpace}, bdNeutral};
  }
  if (IsDigit(c)) {
    // A number: letters and digits, "," and "." between two of them, and letters of any script.
    while (j < n) {
      const Char d = s[j];
      if (Has(d, ccAsciiAlnum)) {
        ++j;
      } else if (d == ',' || d == '.') {
        if (!(Has(s[j - 1], ccAsciiAlnum) && j + 1 < n && Has(s[j + 1], ccAsciiAlnum))) break;
        ++j;
      } else if (BidiCharClass(d) == bdLTR) {
        ++j;
      } else {
        break;
      }
    }
    return {static_cast<Integer>(j), {}, bdWeakLRT};
  }
  if (Has(c, ccPunctuation)) {
    if (c == '/') return {static_cast<Integer>(j), THtTextRunFlags{trfBreakBefore}, bdNeutral};
    if (c == '!' || c == '%' || c == ',' || c == '-' || c == '?') {
      // A separator inside a number (1,000 after a word's digits, 3-4) neither breaks nor is neutral.
      if ((c == ',' || c == '-') && i > 0 && IsDigit(s[i - 1]) && j < n && IsDigit(s[j]))
        return {static_cast<Integer>(j), {}, bdWeakLRT};
      return {static_cast<Integer>(j), THtTextRunFlags{trfBreakAfter}, bdNeutral};
    }
    while (j < n && Has(s[j], ccGroupGoesOn)) ++j;
    return {static_cast<Integer>(j), {}, bdNeutral};
  }
  if (IsCJKRunChar(c)) {
    THtTextRunFlags f;
    if (!NotAtLineStart(c)) f.Include(trfBreakBefore);
    if (!NotAtLineEnd(c) && !(j < n && NotAtLineStart(s[j]))) f.Include(trfBreakAfter);
    return {static_cast<Integer>(j), f, bdLTR};
  }
  // A word: characters of the first one's bidi class; a word of letters also takes apostrophes, hyphens, digits,
  // "_" and "`"; a high surrogate always goes on, and so does the low surrogate that completes it.
  const THtTextRunBidi bidi = BidiCharClass(c);
  bool pairOpen = IsHighSurrogateChar(c);
  while (j < n) {
    const Char d = s[j];
    if (pairOpen && IsLowSurrogateChar(d)) {
      pairOpen = false;
      ++j;
      continue;
    }
    pairOpen = false;
    if (Has(d, ccWordStop) || IsCJKRunChar(d)) break;
    if (IsHighSurrogateChar(d)) {
      pairOpen = true;
    } else if (BidiCharClass(d) != bidi && !(bidi == bdLTR && Has(d, ccWordExtender))) {
      break;
    }
    ++j;
  }
  return {static_cast<Integer>(j), {}, bidi};
}

}  // namespace

void SplitStringToRuns(StringView s, THtTextRuns& Runs, THtTextRunClass RunClass) {
  // The runs are gathered first and join the list together: its item array then grows once to the size it needs
  // instead of step by step (every text element of a page comes through here). The gathering array stays with the
  // thread, given back after a long text.
  thread_local std::vector<std::unique_ptr<THtTextRun>> made;
  made.clear();
  size_t i = 0;
  while (i < s.size()) {
    const TRunScan scan = ScanRun(s, i);
    std::unique_ptr<THtTextRun> run = RunClass->CreateRun();
    run->Start = static_cast<Integer>(i) + 1;
    run->Count = scan.End - static_cast<Integer>(i);
    run->Flags = scan.Flags;
    run->Bidi = scan.Bidi;
    made.push_back(std::move(run));
    i = static_cast<size_t>(scan.End);
  }
  // Into new empty slots, all at once: an object list has nothing to say about an addition, and a notification per
  // run was a virtual call per word of the page.
  const Integer from = Runs.Count();
  const Integer wanted = from + static_cast<Integer>(made.size());
  if (Runs.Capacity() < wanted) Runs.SetCapacity(wanted);
  Runs.SetCount(wanted);
  void** slots = const_cast<void**>(Runs.List());
  for (size_t k = 0; k < made.size(); ++k) slots[from + static_cast<Integer>(k)] = made[k].release();
  made.clear();
  if (made.capacity() > 4096) made.shrink_to_fit();
}

}  // namespace ht

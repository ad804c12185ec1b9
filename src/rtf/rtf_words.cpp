#include "rtf/rtf_words.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace ht::rtf {

namespace {

struct TWordRow {
  std::u16string_view Name;
  TRTFWord Word;
};

// In code-unit order of the names, for the reader of this list.
constexpr TWordRow kWords[] = {
    {u"ansicpg", rwAnsicpg},
    {u"b", rwB},
    {u"blue", rwBlue},
    {u"brdrb", rwBrdrb},
    {u"brdrcf", rwBrdrcf},
    {u"brdrdash", rwBrdrdash},
    {u"brdrdashd", rwBrdrdashd},
    {u"brdrdashdd", rwBrdrdashdd},
    {u"brdrdashsm", rwBrdrdashsm},
    {u"brdrdb", rwBrdrdb},
    {u"brdrdot", rwBrdrdot},
    {u"brdrl", rwBrdrl},
    {u"brdrnil", rwBrdrnil},
    {u"brdrnone", rwBrdrnone},
    {u"brdrr", rwBrdrr},
    {u"brdrs", rwBrdrs},
    {u"brdrt", rwBrdrt},
    {u"brdrtbl", rwBrdrtbl},
    {u"brdrth", rwBrdrth},
    {u"brdrw", rwBrdrw},
    {u"bullet", rwBullet},
    {u"caps", rwCaps},
    {u"cbpat", rwCbpat},
    {u"cell", rwCell},
    {u"cellx", rwCellx},
    {u"cf", rwCf},
    {u"clbrdrb", rwClbrdrb},
    {u"clbrdrl", rwClbrdrl},
    {u"clbrdrr", rwClbrdrr},
    {u"clbrdrt", rwClbrdrt},
    {u"clcbpat", rwClcbpat},
    {u"clcfpat", rwClcfpat},
    {u"clftsWidth", rwClftsWidth},
    {u"clvmrg", rwClvmrg},
    {u"clwWidth", rwClwWidth},
    {u"contextualspace", rwContextualspace},
    {u"cs", rwCs},
    {u"deff", rwDeff},
    {u"deleted", rwDeleted},
    {u"dn", rwDn},
    {u"embo", rwEmbo},
    {u"emdash", rwEmdash},
    {u"endash", rwEndash},
    {u"f", rwF},
    {u"fcharset", rwFcharset},
    {u"fhiminor", rwFhiminor},
    {u"fi", rwFi},
    {u"fldinst", rwFldinst},
    {u"fs", rwFs},
    {u"green", rwGreen},
    {u"highlight", rwHighlight},
    {u"htmlrtf", rwHtmlrtf},
    {u"i", rwI},
    {u"ilvl", rwIlvl},
    {u"intbl", rwIntbl},
    {u"lang", rwLang},
    {u"lastrow", rwLastrow},
    {u"ldblquote", rwLdblquote},
    {u"li", rwLi},
    {u"line", rwLine},
    {u"lquote", rwLquote},
    {u"ls", rwLs},
    {u"ltrch", rwLtrch},
    {u"margb", rwMargb},
    {u"margl", rwMargl},
    {u"margr", rwMargr},
    {u"margt", rwMargt},
    {u"nosupersub", rwNosupersub},
    {u"objattph", rwObjattph},
    {u"par", rwPar},
    {u"pard", rwPard},
    {u"plain", rwPlain},
    {u"pntext", rwPntext},
    {u"qc", rwQc},
    {u"qj", rwQj},
    {u"ql", rwQl},
    {u"qr", rwQr},
    {u"rdblquote", rwRdblquote},
    {u"red", rwRed},
    {u"row", rwRow},
    {u"rquote", rwRquote},
    {u"rtlch", rwRtlch},
    {u"s", rwS},
    {u"sa", rwSa},
    {u"sb", rwSb},
    {u"sl", rwSl},
    {u"strike", rwStrike},
    {u"sub", rwSub},
    {u"super", rwSuper},
    {u"tab", rwTab},
    {u"trowd", rwTrowd},
    {u"trqc", rwTrqc},
    {u"trql", rwTrql},
    {u"trqr", rwTrqr},
    {u"u", rwU},
    {u"uc", rwUc},
    {u"ul", rwUl},
    {u"ulnone", rwUlnone},
    {u"up", rwUp},
};
// The lookup runs once per control word of the text: the words are grouped by length and first letter at compile
// time, so a word is compared only with the few of its own length and initial (five at most), never searched for
// by ordered string comparisons over the whole table.
constexpr size_t kLetters = 26;

constexpr size_t LongestWord() {
  size_t n = 0;
  for (const TWordRow& r : kWords) n = std::max(n, r.Name.size());
  return n;
}
constexpr size_t kLongest = LongestWord();
constexpr size_t kGroups = kLongest * kLetters;

// The group of a name of Length code units starting with First; kGroups for a name no word can match.
constexpr size_t GroupOf(size_t Length, char16_t First) {
  if (Length == 0 || Length > kLongest || First < u'a' || First > u'z') return kGroups;
  return (Length - 1) * kLetters + static_cast<size_t>(First - u'a');
}

struct TWordIndex {
  // The rows in group order; group g holds Rows[Start[g]] up to Rows[Start[g + 1]].
  TWordRow Rows[std::size(kWords)] = {};
  unsigned char Start[kGroups + 1] = {};
};

constexpr TWordIndex MakeWordIndex() {
  TWordIndex index;
  size_t counts[kGroups + 1] = {};
  for (const TWordRow& r : kWords) ++counts[GroupOf(r.Name.size(), r.Name[0])];
  size_t at = 0;
  for (size_t g = 0; g <= kGroups; ++g) {
    index.Start[g] = static_cast<unsigned char>(at);
    at += counts[g];
  }
  size_t next[kGroups + 1] = {};
  for (size_t g = 0; g <= kGroups; ++g) next[g] = index.Start[g];
  for (const TWordRow& r : kWords) index.Rows[next[GroupOf(r.Name.size(), r.Name[0])]++] = r;
  return index;
}

constexpr TWordIndex kIndex = MakeWordIndex();

constexpr bool EveryWordIndexed() {
  if (std::size(kWords) > 255) return false;
  for (const TWordRow& r : kWords)
    if (GroupOf(r.Name.size(), r.Name[0]) == kGroups) return false;
  return true;
}
static_assert(EveryWordIndexed(), "every word starts with a lower-case letter and the table fits the index");

}  // namespace

TRTFWord RTFWordOf(StringView Name) {
  const size_t g = Name.empty() ? kGroups : GroupOf(Name.size(), Name[0]);
  if (g == kGroups) return rwNone;
  const std::u16string_view rest(Name.data() + 1, Name.size() - 1);
  for (size_t i = kIndex.Start[g]; i < kIndex.Start[g + 1]; ++i)
    if (kIndex.Rows[i].Name.substr(1) == rest) return kIndex.Rows[i].Word;
  return rwNone;
}

}  // namespace ht::rtf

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

// Sorted by name in code-unit order, as the binary search needs; the assertion below keeps it so.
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
static_assert(std::is_sorted(std::begin(kWords), std::end(kWords),
                             [](const TWordRow& a, const TWordRow& b) { return a.Name < b.Name; }),
              "the word table must stay sorted for its binary search");

}  // namespace

TRTFWord RTFWordOf(StringView Name) {
  const std::u16string_view n(Name.data(), Name.size());
  auto it = std::lower_bound(std::begin(kWords), std::end(kWords), n,
                             [](const TWordRow& r, std::u16string_view k) { return r.Name < k; });
  return (it != std::end(kWords) && it->Name == n) ? it->Word : rwNone;
}

}  // namespace ht::rtf

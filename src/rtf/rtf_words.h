// The control words the converter knows, looked up once per word (inside the RTF layer only).
#pragma once

#include "platform/rtl/types.h"

namespace ht::rtf {

enum TRTFWord : Integer {
  rwNone = -1,
  // character words
  rwB, rwCaps, rwCf, rwDn, rwUp, rwEmbo, rwF, rwFs, rwHighlight, rwI, rwStrike, rwUl, rwUlnone, rwSub, rwSuper,
  rwRtlch, rwLtrch,
  // paragraph words
  rwLi, rwFi, rwSb, rwSa, rwSl, rwQl, rwQc, rwQr, rwQj, rwCbpat, rwLine, rwBrdrt, rwBrdrr, rwBrdrb, rwBrdrl,
  rwClbrdrt, rwClbrdrr, rwClbrdrb, rwClbrdrl, rwBrdrs, rwBrdrdot, rwBrdrdash, rwBrdrdashsm, rwBrdrdashd, rwBrdrdashdd,
  rwBrdrth, rwBrdrdb, rwBrdrtbl, rwBrdrnone, rwBrdrnil, rwBrdrw, rwBrdrcf, rwClcbpat, rwClcfpat, rwTrqc, rwTrql,
  rwTrqr,
  // other words
  rwAnsicpg, rwLang, rwDeff, rwDeleted, rwPlain, rwPard, rwPar, rwS, rwNosupersub, rwU, rwUc, rwTab, rwBullet,
  rwEmdash, rwEndash, rwLquote, rwRquote, rwLdblquote, rwRdblquote, rwObjattph, rwMargt, rwMargr, rwMargb, rwMargl,
  rwFldinst, rwPntext, rwHtmlrtf, rwContextualspace, rwLs, rwIlvl, rwIntbl, rwTrowd, rwCellx, rwClwWidth,
  rwClftsWidth, rwClvmrg, rwCell, rwRow, rwLastrow,
  // words read by destinations
  rwCs, rwFhiminor, rwFcharset, rwRed, rwGreen, rwBlue,
};

constexpr bool IsCharWord(Integer W) { return W >= rwB && W <= rwLtrch; }
constexpr bool IsParaWord(Integer W) { return W >= rwLi && W <= rwTrqr; }
constexpr bool IsOtherWord(Integer W) { return W >= rwAnsicpg && W <= rwLastrow; }

// The word's id, rwNone for a word the converter does not know.
TRTFWord RTFWordOf(StringView Name);

}  // namespace ht::rtf

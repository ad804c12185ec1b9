#include "css/css_shadow.h"

#include "platform/rtl/strings.h"

namespace ht {

void TElementShadow::ParseBoxShadow(TCSSTokenSequence& Seq) {
  if (Seq.Eof || !Seq.T) return;
  if (Seq.T->CType == ctIdent) {
    if (SameText(Seq.T->Name, u"none")) return;
    if (SameText(Seq.T->Name, u"inset")) Inset = true;
    if (!Seq.Next(1)) return;
  }
  X.Decode(Seq);
  if (Seq.Next(1)) {
    Y.Decode(Seq);
    if (Seq.Next(1)) Blur.Decode(Seq);
  }
  // calc() here would point into tokens that only the declaration keeps: shadows take plain lengths.
  X.Calc = Y.Calc = Blur.Calc = nullptr;
  if (Seq.Next(1)) {
    if (Seq.T->CType == ctDimension && !Seq.Next(1)) return;  // a spread without a colour
    Seq.ReadColor(Color);
  }
  Opacity = 1;
}

void TElementShadow::ParseTextShadow(TCSSTokenSequence& Seq) {
  if (Seq.Eof || !Seq.T) return;
  const TCSSTokenType k = Seq.T->CType;
  if (k == ctIdent || k == ctHash || k == ctFunction) {
    Seq.ReadColor(Color);
    // A colour function ends on its closing parenthesis; the offsets follow it.
    if (!Seq.Next(1)) return;
  }
  X.Decode(Seq);
  if (Seq.Next(1)) {
    Y.Decode(Seq);
    if (Seq.Next(1)) {
      Blur.Decode(Seq);
      if (Seq.Next(1)) Seq.ReadColor(Color);
    }
  }
  X.Calc = Y.Calc = Blur.Calc = nullptr;
  Opacity = 1;
}

}  // namespace ht

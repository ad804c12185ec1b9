#include "css/css_background.h"

#include "platform/rtl/strings.h"

namespace ht {

void TElementBackground::ParseImage(TCSSTokenSequence& Seq) {
  if (!Seq.T || (!Seq.T->Name.empty() && Seq.T->Name[0] == u'-')) return;  // a vendor-prefixed value
  Gradient.Stops.reset();
  for (; !Seq.Eof; Seq.Next(1)) {
    const TCSSToken& t = *Seq.T;
    if (t.CType == ctURI) {
      ImageURL = t.Name;
    } else if (t.CType == ctIdent && t.Name == u"none") {
      ImageURL.clear();
      return;
    }
  }
}

void TElementBackground::Assign(const TElementBackground& Source) {
  ImageURL = Source.ImageURL;
  Gradient = Source.Gradient;
  Origin = Source.Origin;
  Attachment = Source.Attachment;
  SizeX = Source.SizeX;
  SizeY = Source.SizeY;
  PositionX = Source.PositionX;
  PositionY = Source.PositionY;
  Repeat = Source.Repeat;
  Size = Source.Size;
  BaseURL = Source.BaseURL;
}

void TElementBackground::Clear() {
  ImageURL.clear();
  LoadedURL.clear();
  Gradient.Stops.reset();
}

}  // namespace ht

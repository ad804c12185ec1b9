// The list behind a document's FormValues: one "name=value" line per named form input. Writing a line writes its
// value into every input of that name, so a host fills a form by setting values in the list; while the document
// refills the list from the inputs (FUpdating) nothing is written back.
#pragma once

#include "platform/rtl/string_list.h"

namespace ht {

class THtDocument;

class TFormValuesList : public TStringList {
  HT_DECLARE_CLASS(TFormValuesList, TStringList)

 public:
  explicit TFormValuesList(THtDocument* ADocument) : FDocument(ADocument) {}

  // Stores the line, then (unless refilling) sets the value of every form input whose "name" equals the line's
  // name without regard to case. A line without a name writes nothing: it would otherwise reach every unnamed input.
  void Put(Integer Index, StringView S) override;

  THtDocument* FDocument;
  Boolean FUpdating = false;
};

}  // namespace ht

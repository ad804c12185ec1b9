#include "document/form_values.h"

#include <vector>

#include "document/document.h"
#include "layout/element.h"
#include "platform/rtl/case_mapping.h"

namespace ht {

HT_DEFINE_CLASS(TFormValuesList)

void TFormValuesList::Put(Integer Index, StringView S) {
  inherited::Put(Index, S);
  if (FUpdating || !FDocument) return;
  const String name = Names(Index);
  if (name.empty()) return;
  const String value = ValueFromIndex(Index);
  // The inputs are found first and written afterwards: an input may rebuild its own content when its value changes,
  // and the walk must not run through a subtree that is being replaced.
  std::vector<TBaseInputElement*> inputs;
  for (TElement* e = FDocument; e; e = e->NextElement())
    if (Is<TBaseInputElement>(e) && AnsiSameText(e->GetAttribute(u"name"), name))
      inputs.push_back(static_cast<TBaseInputElement*>(e));
  for (TBaseInputElement* input : inputs) input->SetValue(value);
}

}  // namespace ht

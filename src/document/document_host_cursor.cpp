// The document's cursor handed to its host control.
#include "platform/ui/controls.h"

namespace ht {

void ApplyHostCursor(TObject* Control, Integer Cursor) {
  auto* control = dynamic_cast<TWinControl*>(Control);
  if (control && control->Cursor() != Cursor) control->SetCursor(static_cast<TCursor>(Cursor));
}

}  // namespace ht

// Editors shown in a test form: the way the GUI tests of the editor and its toolbars make one.
#pragma once

#include <utility>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "platform/ui/main_loop.h"

namespace ht {

// Sets Html as a stored form loads it (without the change event) and ends the loading.
inline void LoadAsStored(THtmlEditor* E, const String& Html) {
  TNotifyEvent keep = std::move(E->HTML().OnChange);
  E->HTML().OnChange = nullptr;
  E->HTML().SetText(Html);
  E->HTML().OnChange = std::move(keep);
  E->Loaded();
}

// An editor owned by Form, 400 x 280 at its origin on the test canvas (8 pixels a character), loaded with Html; the
// form is shown and the call returns once the editor has painted.
inline THtmlEditor* NewShownEditor(TCustomForm& Form, const String& Html) {
  auto* e = new THtmlEditor(&Form);
  e->SetCanvasClass(THtTestCanvas::ClassRef());
  e->SetBounds(0, 0, 400, 280);
  e->SetParent(&Form);
  LoadAsStored(e, Html);
  Form.Show();
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return e->Doc() && e->Doc()->PaintCount > 0; }, 10000));
  return e;
}

}  // namespace ht

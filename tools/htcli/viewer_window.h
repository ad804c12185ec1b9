// The viewer control in an 800 x 600 window of its own on the display, as the --gtk runs of "htcli form" and
// "htcli replaced" use it: the window is shown and the document's first paint awaited, the command runs its
// operations, the document is restyled, laid out and painted again, and the window goes.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controls.h"

namespace ht {
class THtDocument;
class THtPanel;
}  // namespace ht

namespace htcli {

// The document layer with the user interface, for the life of a --gtk run.
struct TDocumentLayerUse {
  TDocumentLayerUse();
  ~TDocumentLayerUse();
};

class TViewerWindow : public ht::TCustomForm {
 public:
  // MakePanel creates the window's viewer with the window as its owner.
  explicit TViewerWindow(const std::function<ht::THtPanel*(ht::TComponent*)>& MakePanel);
  // Shows the window and waits for the document's first paint; raises when none comes within ten seconds.
  ht::THtDocument* ShowPainted();
  // Styles and lays the document out again and waits for the panel's next paint.
  void Repaint();
  ht::THtPanel* Panel = nullptr;
};

// Frees the window and handles the messages its going leaves.
void CloseViewerWindow(std::unique_ptr<TViewerWindow> Window);

}  // namespace htcli

/*
 * Turns showing and repainting a viewer panel into blocking calls, by running the main loop until
 * the document's PaintCount has risen.
 */
#include "viewer_window.h"

#include <stdexcept>

#include "document/document.h"
#include "elements/elements_startup.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"

namespace htcli {

TDocumentLayerUse::TDocumentLayerUse() { ht::ElementsStartup(); }
TDocumentLayerUse::~TDocumentLayerUse() { ht::ElementsShutdown(); }

TViewerWindow::TViewerWindow(const std::function<ht::THtPanel*(ht::TComponent*)>& MakePanel)
    : ht::TCustomForm(nullptr) {
  SetBorderStyle(ht::bsNone);
  SetBounds(0, 0, 800, 600);
  Panel = MakePanel(this);
  Panel->SetColor(ht::clWhite);
  Panel->SetBounds(0, 0, 800, 600);
  Panel->SetParent(this);
}

ht::THtDocument* TViewerWindow::ShowPainted() {
  Show();
  // Doc() may still be null while the loop runs, so it is tested before PaintCount is read.
  if (!ht::HtRunMainLoopUntil([&] { return Panel->Doc() && Panel->Doc()->PaintCount > 0; }, 10000))
    throw std::runtime_error("the window was not painted");
  return Panel->Doc();
}

// Needs a document in the panel, as there is after ShowPainted has returned.
void TViewerWindow::Repaint() {
  ht::THtDocument* doc = Panel->Doc();
  doc->RecalcStyles();
  doc->Recalc();
  // Read after the layout and before Invalidate, so only a later paint ends the wait: from 3, the
  // count must reach 4. A timeout here raises nothing, unlike in ShowPainted.
  const ht::Integer before = doc->PaintCount;
  Panel->Invalidate();
  (void)ht::HtRunMainLoopUntil([&] { return doc->PaintCount > before; }, 10000);
  (void)ht::HtProcessMessages();
}

// The caller gives up ownership, so a Panel pointer kept from the window must not be used
// afterwards.
void CloseViewerWindow(std::unique_ptr<TViewerWindow> Window) {
  Window.reset();
  (void)ht::HtProcessMessages();
}

}  // namespace htcli

#include "markup/editor_services.h"

namespace ht {

std::shared_ptr<IHtLiveSpellChecker> LiveSpellChecker;
std::shared_ptr<IHtWordPredictor> WordPredictor;
std::shared_ptr<IHtPrintPreviewService> PrintPreviewService;

void ClearEditorServices() {
  // Move each reference out before dropping it, so a service whose destructor looks at the references sees its
  // own already gone.
  { auto service = std::move(PrintPreviewService); }
  { auto service = std::move(WordPredictor); }
  { auto service = std::move(LiveSpellChecker); }
}

}  // namespace ht

#include "elements/elements_startup.h"

#include "document/document.h"
#include "document/document_startup.h"
#include "document/html_global.h"
#include "elements/control_element.h"
#include "elements/details_element.h"
#include "elements/forms/form_misc_elements.h"
#include "elements/html_math_element.h"
#include "elements/image_element.h"
#include "elements/svg/svg_style.h"
#include "elements/tables/table_elements.h"
#include "elements/tables/table_selection.h"
#include "mathml/mathml_startup.h"
#include "platform/rtl/rtl_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gElements;
}

void ElementsStartup() {
  gElements.Startup([] {
    DocumentStartup();
    RegisterImageElementClasses();
    RegisterControlElementClass();
    RegisterTableElementClasses();
    TDocSelection::SetCellModule(&TableSelectionCells());
    RegisterDetailsElementClass();
    FormElementsStartup();
    // Formulas: the formula tag registry first, then "math" in the documents' registry.
    MathmlStartup();
    RegisterMathElementClass();
    RegisterSVGElementClasses();
  });
}

void ElementsShutdown() {
  gElements.Shutdown([] {
    // No worker thread may still make or read a module's element once its module goes.
    StopDocumentThreads();
    MathmlShutdown();
    FormElementsShutdown();
    TDocSelection::SetCellModule(nullptr);
    ReleaseTableCellDefaults();
    DocumentShutdown();
  });
}

}  // namespace ht

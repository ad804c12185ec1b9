// The cell mode of the document's selection, carried out on table grids: the block of cells between two cell ends
// and the queries over it (TSelectionCells, document.h). The element modules' start-up installs it.
#pragma once

namespace ht {

class TSelectionCells;

// The one cell mode of the process; it holds no state.
const TSelectionCells& TableSelectionCells();

}  // namespace ht

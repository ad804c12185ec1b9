// Start-up and shut-down of the editing tools layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void EditToolsStartup();
void EditToolsShutdown();

}  // namespace ht

// Start-up and shut-down of the canvas layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void CanvasStartup();
void CanvasShutdown();

}  // namespace ht

// Start-up and shut-down of the back-ends layer (reference-counted; the canvas layer and the graphics layer are
// started first).
#pragma once

namespace ht {

void BackendsStartup();
void BackendsShutdown();

}  // namespace ht

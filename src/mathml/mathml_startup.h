// Start-up and shut-down of the formula layer (reference-counted; the canvas layer is started first): the formula
// tag registry is made at start-up and freed at the last shut-down.
#pragma once

namespace ht {

void MathmlStartup();
void MathmlShutdown();

}  // namespace ht

// Start-up and shut-down of the base layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void BaseStartup();
void BaseShutdown();

}  // namespace ht

// Start-up and shut-down of the markup layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void MarkupStartup();
void MarkupShutdown();

}  // namespace ht

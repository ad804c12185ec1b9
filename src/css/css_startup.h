// Start-up and shut-down of the css layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void CssStartup();
void CssShutdown();

}  // namespace ht

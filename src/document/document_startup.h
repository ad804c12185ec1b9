// Start-up and shut-down of the document layer (reference-counted; the layers below are started first).
#pragma once

namespace ht {

void DocumentStartup();
void DocumentShutdown();

}  // namespace ht

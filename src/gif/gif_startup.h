// Start-up and shut-down of the GIF layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void GifStartup();
void GifShutdown();

}  // namespace ht

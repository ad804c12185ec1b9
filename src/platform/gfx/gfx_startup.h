// Start-up and shut-down of the graphics layer (reference-counted like the engine's layers). The font machinery
// and the picture decoders come up on first use; the last shut-down releases them.
#pragma once

namespace ht::gfx {

void GfxStartup();
void GfxShutdown();

}  // namespace ht::gfx

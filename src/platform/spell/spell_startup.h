// Start-up and shut-down of the spelling services (reference-counted like the engine's layers). Enchant starts on
// first need; the last shut-down lets go of the program's enchant service.
#pragma once

namespace ht::spell {

void SpellStartup();
void SpellShutdown();

}  // namespace ht::spell

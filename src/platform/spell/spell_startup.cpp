/*
 * Brackets the spelling layer between RTL start-up and shut-down, letting go of the shared enchant
 * service before the RTL stops.
 */
#include "platform/spell/spell_startup.h"

#include "platform/rtl/rtl_startup.h"
#include "platform/spell/enchant_service.h"

namespace ht::spell {

namespace {
constinit TLayerLifetime gSpell;
}

void SpellStartup() {
  gSpell.Startup([] { RtlStartup(); });
}

void SpellShutdown() {
  gSpell.Shutdown([] {
    ReleaseSharedEnchantService();
    RtlShutdown();
  });
}

}  // namespace ht::spell

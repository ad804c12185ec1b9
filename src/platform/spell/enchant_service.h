// Spelling through enchant: the machine's dictionaries (hunspell, nuspell or aspell) as a spelling service.
//
// The languages are enchant's dictionaries, each tag once: the tags of the user's locale language first (the
// locale's own tag, then the language's other tags), then the rest, each group ordered by tag. Every listed tag is
// served by hunspell before nuspell and aspell, whatever enchant's ordering files say (Debian's ordering serves
// English from aspell when its dictionaries are installed). A language's dictionary is loaded on its first word;
// one that does not load, or that enchant would replace by another language's dictionary, gives no answer.
// ENCHANT_CONFIG_DIR is honoured, as enchant reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spell/spell_service.h"

namespace ht::spell {

// A service with an enchant broker of its own; nullptr when enchant cannot start.
std::shared_ptr<TSpellService> CreateEnchantService();
// The process-wide service, created on first need (one broker for the program); nullptr when enchant cannot start.
// SpellShutdown lets go of it; checkers made from it keep it alive.
std::shared_ptr<TSpellService> SharedEnchantService();
void ReleaseSharedEnchantService();

// The user's locale as enchant writes tags ("de_DE" for "de_DE.UTF-8@euro"), from the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; empty for "C" and "POSIX".
std::string UserLocaleTag();
// ATags each once: AUserTag first, then the other tags of its language ("de" and "de_*" for "de_DE"), then the
// rest, each group in byte order.
std::vector<std::string> OrderSpellTags(std::vector<std::string> ATags, std::string_view AUserTag);

}  // namespace ht::spell

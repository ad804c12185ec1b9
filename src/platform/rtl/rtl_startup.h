// Start-up and shut-down of the run-time layer. Every layer has such a pair; each calls the pair of the layer
// below, counts its callers and does its work on the first start-up and the last shut-down. Nothing runs from
// static initialisers.
#pragma once

namespace ht {

void RtlStartup();
void RtlShutdown();

}  // namespace ht

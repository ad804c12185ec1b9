// Start-up and shut-down of the script layer (reference-counted; the markup layer below is started first).
#pragma once

namespace ht {

void ScriptStartup();
void ScriptShutdown();

}  // namespace ht

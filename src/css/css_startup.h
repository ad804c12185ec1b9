// Start-up and shut-down of the css layer (reference-counted; the layer below is started first).
#pragma once

namespace ht {

void CssStartup();
void CssShutdown();

// The CSS engine's own start-up and shut-down, run once however often they are called (a use counter pairs them):
// the property table, the default media set and the second built-in sheet; the shut-down also frees the user-agent
// sheet and the registered style extensions. CssStartup calls InitCSSEngine after starting the markup layer.
void InitCSSEngine();
void FinalizeCSSEngine();

}  // namespace ht

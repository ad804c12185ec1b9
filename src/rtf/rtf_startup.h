// The RTF layer's start-up: the CSS layer below it (the markup tables of its HTML output, the CSS lengths its list
// output reads); reference-counted.
#pragma once

namespace ht {

void RtfStartup();
void RtfShutdown();

}  // namespace ht

// Start-up and shut-down of the element modules: the picture and frame elements, details, the control element,
// tables, the form elements and the math element (with the formula layer under it). Their classes join the tag
// registry here, so a program that starts this layer (or one above it) parses "table", "img", "input" or "math"
// into them; the layers below never name them.
#pragma once

namespace ht {

// Reference-counted like every layer's pair; the document layer starts first and stops last.
void ElementsStartup();
void ElementsShutdown();

}  // namespace ht

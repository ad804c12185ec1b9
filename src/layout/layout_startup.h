// Start-up and shut-down of the element layer, and the process-wide tag registry from which every document makes
// the elements its markup names.
#pragma once

#include "markup/element_classes.h"

namespace ht {

// Reference-counted like every layer's pair; the layers below start first. The document layer's start-up runs it
// (the layout and the document form one library, and the document layer starts the shared object).
void LayoutStartup();
void LayoutShutdown();

// The registry every element answers GetElementClass from: made and filled on first use, freed by the last
// LayoutShutdown. Filled once, then only read.
TElementClasses& ElementClasses();

// Made with the layout layer's own classes (InitElementClasses); the element modules add theirs when their layer
// starts (ElementsStartup), with RegisterElementClass (document/html_global.h).

// The layout layer's own entries: TElement for every tag without an entry, TTextElement for text nodes and "br".
// Tables, images and the other element modules add theirs with RegisterElementClass.
void InitElementClasses(TElementClasses& Registry);

}  // namespace ht

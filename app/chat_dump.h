// Developer hooks for tests that drive the program from outside: with TAMBERLOOK_DUMP_DIR=DIR set, SIGUSR1 and the
// program's end write into DIR viewer.html (the conversation's body), editor.html (the editor body's inner HTML),
// window.png (the client area as drawn on the screen) and layout.txt (where the controls, the viewer's embedded
// controls, its links and the visible popups are), then print "dumped" on standard error.
#pragma once

#include "platform/rtl/types.h"

namespace ht {

class TChatForm;

// The folder from TAMBERLOOK_DUMP_DIR; empty when unset.
String DumpFolder();
// Writes the four files into Folder; raises on a write failure.
void WriteChatDump(TChatForm& Form, const String& Folder);
// The layout lines of layout.txt.
String ChatLayoutText(TChatForm& Form);
// With a dump folder: SIGUSR1 asks for a dump, which the main loop writes at its next turn. Call once, after the
// form is made; the hooks live as long as the form.
void InstallDumpHooks(TChatForm& Form);

}  // namespace ht

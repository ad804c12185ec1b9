#include "edit_tools/edit_tools_startup.h"

#include <memory>

#include "edit_tools/context_toolbars.h"
#include "edit_tools/emoji_pictures.h"
#include "edit_tools/math_editor.h"
#include "edit_tools/spell_checker.h"
#include "edit_tools/text_styles.h"
#include "markup/markup_startup.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/spell/spell_startup.h"

namespace ht {

namespace {
constinit TLayerLifetime gEditTools;
}

void EditToolsStartup() {
  gEditTools.Startup([] {
    MarkupStartup();
    spell::SpellStartup();
    // The program's spell checker over the machine's dictionaries; without any, none is installed and the program
    // goes on without spell checking.
    InstallLiveSpellChecker(std::make_shared<THtWinSpellChecker>());
    // The editor's toolbars are made of this layer's items.
    InstallEditorToolbars();
    // A double click on a formula opens this layer's equation editor.
    InstallMathEditor();
    // The emoji picker's pictures, as "_resource/X62976:PNG" ...
    RegisterEmojiPictures();
    CreateStyleBook();
  });
}

void EditToolsShutdown() {
  gEditTools.Shutdown([] {
    FreeStyleBook();
    UnregisterEmojiPictures();
    RemoveMathEditor();
    RemoveEditorToolbars();
    // The spelling services let go of the program's enchant service; the checker keeps what it uses until the
    // markup layer's shut-down drops it with the other editing services (the word predictor among them).
    spell::SpellShutdown();
    MarkupShutdown();
  });
}

}  // namespace ht

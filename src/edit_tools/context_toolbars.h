// The editor's toolbars out of the built item classes: the classes by name, the default item lists of the selection
// toolbar (text and image) and of the docked toolbar, and the maker the editor asks for them.
#pragma once

#include <vector>

#include "edit_tools/context_panel.h"

namespace ht {

// The item class of that name (as the class is named, "THtEditContexBold" ...); nil when none is built.
CHtEditContextItem FindEditContextItemClass(StringView Name);
// Every built item class, for drivers and fuzzing.
const std::vector<CHtEditContextItem>& EditContextItemClasses();
// Adds the default items of a kind of toolbar, in their order, through Add.
void AddDefaultToolbarItems(THtEditContextPanel& Panel, THtEditorToolbarKind Kind);
// Installs (and removes) the maker through which the editor makes its toolbars.
void InstallEditorToolbars();
void RemoveEditorToolbars();

}  // namespace ht

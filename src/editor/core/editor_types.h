// The editor's value types: its options, the template-field labelling mode, the kinds of undo step, its exception,
// the caret record, the word separators and one autoreplace rule. Nothing here needs a window.
#pragma once

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/set.h"
#include "platform/rtl/types.h"

namespace ht {

// Bit n of the option set is option n; the values are stored as numbers.
HT_ENUM(THtEditorOption, eoCaretVisible, eoSelectionDisabled, eoAnimateCaret, eoEmbedDroppedImages,
        eoEmbedPastedImages, eoEmbedPastedStyles, eoClearPastedFormatting, eoProportionalImageResize, eoAddColMarks,
        eoAddRowMarks, eoUrlDetection, eoEnterSoftBreak, eoSelectionToolbar, eoHighlightCurrentBlock,
        eoPasteTextAsPara, eoPasteTextBlockAsPara, eoContextToolbar, eoDisableBlockJoinOnPaste)
using THtEditorOptions = TSet<THtEditorOption, Cardinal>;
// The options of a new editor: a visible (animated) caret, table marks, the selection toolbar and the highlighted
// current block.
inline constexpr Cardinal kDefaultEditorOptions = 13061;

HT_ENUM(THtTemplateMode, htmName, htmCaption, htmValue)
HT_ENUM(THtEditorOperation, eopOther, eopTyping, eopBackspace, eopAutocorrect)
HT_ENUM(TTextCaseAction, tcaSentense, tcaLower, tcaUpper, tcaFirstUpper, tcaChangeCase)

HT_DECLARE_EXCEPTION(EHtmlEditorException, Exception)

// The source module that the editor's internal consistency checks name when they fail.
inline constexpr const char* kEditorModule = "src/editor/html_editor";
// Raises the platform's assertion error, "Assertion failure" with the module and the line.
[[noreturn]] void EditorAssertionFailure(Integer Line);

// The caret: a place in the element tree (the editor's current element and CurrentChar) and where it is drawn.
struct THtCaret {
  // Top-left in unscaled control coordinates: document coordinates minus the scroll offsets in document units.
  Integer X = 0;
  Integer Y = 0;
  // 1-based, in front of that character; for a caret stop that is not text 1 is in front of it, 2 behind it.
  Integer CurrentChar = 0;
  // The remembered column of vertical moves, in document coordinates.
  Integer UserX = 0;
  // In document units.
  Integer Height = 16;
  // The caret stood at the selection's start when it was saved: at a boundary the right-hand element takes it.
  Boolean SelectRight = false;
};

// The characters that end a word for word moves, word deletion and word correction: one string, in this order.
inline constexpr Char kWordSeparators[] = u"\t\n\r \u00A0+-,.:;/\\=[]()!~`<>\"'|?\u2026*<>";
static_assert(sizeof(kWordSeparators) / sizeof(Char) == 32, "31 separators and the terminating zero");
// (The document's own word selection uses a shorter set without the grave accent and the apostrophe.)
Boolean IsEditorWordSeparator(Char C);

// One word-end replacement rule: typing Template replaces it by Value; a non-empty Block also makes the block an
// element of that tag with Attributes.
struct THtAutoreplaceItem {
  String Template;
  String Value;
  String Block;
  String Attributes;
  Char Key = 0;  // the key that triggers the rule: Template's last character
};

}  // namespace ht

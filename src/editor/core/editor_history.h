// The editor's undo and redo history: HTML snapshots of the smallest element that a command changes, with the caret
// and the selection, addressed by the element's place among the tagged elements after the body so that a snapshot
// still finds its element once the tree has been rebuilt around it. Each editor owns two stacks (History and
// RedoHistory); every change reaches them through THtEditorCore::DocChanged.
#pragma once

#include <memory>

#include "editor/core/editor_types.h"
#include "platform/rtl/object.h"

namespace ht {

class TElement;
class THtEditorCore;
class THtObjectList;

// The most snapshots a stack keeps, read at every push: one value for the whole process.
extern Integer MaxEditorHistoryDepth;

// One snapshot, taken before a command changes the tree.
class THtEditorState : public TObject {
  HT_DECLARE_CLASS(THtEditorState, TObject)

 public:
  // A snapshot of Element in editor E (the html element is recorded as the body, an element outside the body and
  // the document as the whole document, an untagged node as its nearest tagged ancestor).
  THtEditorState(THtEditorCore* E, TElement* Element);

  THtEditorOperation Operation = eopOther;
  // The absolute caret position; -1 when the editor had no current element.
  Integer CaretPosition = -1;
  // Absolute positions of the selection's ends; both 0 for an empty selection.
  Integer SelectionStart = 0;
  Integer SelectionEnd = 0;
  // 0 the body, n > 0 the n-th tagged element after it in document order, -1 the whole document.
  Integer TagIndex = -1;
  // The current element's tag index; 0 without one or when it is a caret stop. Not used when restoring.
  Integer CurrentTagIndex = 0;
  // The scroll offsets; not used when restoring.
  Single OffsetX = 0;
  Single OffsetY = 0;
  // The caret stood at or before the first character of its text.
  Boolean CaretAtStart = false;
  // The element's outer HTML, or the document's inner HTML.
  String ElementCode;
  // Typing and Backspace: the text element the caret was in. Compared only, together with TextSerial: an element
  // freed and another made at the same address has another serial.
  TElement* TextElement = nullptr;
  Int64 TextSerial = 0;
  Boolean CellMode = false;
};

class THtEditorStateStack : public TObject {
  HT_DECLARE_CLASS(THtEditorStateStack, TObject)

 public:
  explicit THtEditorStateStack(THtEditorCore* AEditor);
  ~THtEditorStateStack() override;

  Integer Count() const;
  // The newest snapshot; nil when empty.
  THtEditorState* Last() const;
  // Records a snapshot of Element: row groups and rows as their table, a run typed into one text element as one
  // step, at most MaxEditorHistoryDepth snapshots (the oldest goes). Nothing while the editor's history is disabled.
  void Push(TElement* Element, THtEditorOperation Operation);
  // Restores the newest snapshot, pushing its inverse onto the other stack, and drops it.
  void Pop(Boolean ARepaint);
  // Applies State (owned by the caller); with PushInverse a snapshot of the element it replaces goes onto the
  // editor's other stack first.
  void RestoreState(THtEditorState* State, Boolean PushInverse);
  // Drops the newest snapshot unapplied (nothing while the history is disabled).
  void DeleteLastState();

  // The snapshots, oldest first; owning. Live previews append their own state here directly to commit it.
  std::unique_ptr<THtObjectList> Stack;
  THtEditorCore* Editor;

 private:
  void TrimToDepth();
};

}  // namespace ht

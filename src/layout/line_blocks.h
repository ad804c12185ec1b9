// Line blocks: the fragments of elements that a line flow places (a run of text, an inline box, the box of a
// block-level child, the marker of an out-of-flow element). Each element owns its blocks (THtLineBlocks); the flow
// that lays them out chains the blocks of all its elements through NextBlock and PreviousBlock without owning them.
//
// Chain invariant: A.NextBlock = B exactly when B.PreviousBlock = A, and no block links to itself. Only the linked
// setters and RemoveFromFlow change the links, and each keeps both sides in step.
#pragma once

#include <cstddef>
#include <vector>

#include "base/graphics_routines.h"
#include "base/object_list.h"
#include "canvas/text_runs.h"
#include "css/css_properties.h"
#include "layout/flow.h"

namespace ht {

class TElement;
class THtLineBlock;
class TBaseElementStyle;
struct THtWord;

class THtLineBlock : public THtTextRun {
  HT_DECLARE_CLASS(THtLineBlock, THtTextRun)

 public:
  THtLineBlock() = default;
  explicit THtLineBlock(TElement* AE) : E(AE) {}
  // Unlinks the block unless its element's container is being destroyed.
  ~THtLineBlock() override;

  // --- Fields, in declared order (after the run's) --------------------------------------------------------------
  // VAlign comes first and takes one byte: it sits in the run's last bytes beside Bidi, which keeps a block at 72
  // bytes (every text element of a chat holds at least one).
  TVAlign VAlign : 8 = vaBaseLine;

 private:
  THtLineBlock* FNextBlock = nullptr;
  THtLineBlock* FPreviousBlock = nullptr;

 public:
  TElement* E = nullptr;  // not owned
  Single Left = 0;        // along the line, from the element's content origin
  Single Top = 0;         // across the line
  Single LogicalHeight = 0;
  Single Ascent = 0;

  // --- Links ----------------------------------------------------------------------------------------------------
  THtLineBlock* NextBlock() const noexcept { return FNextBlock; }
  THtLineBlock* PreviousBlock() const noexcept { return FPreviousBlock; }
  // Set one link and keep the other side in step (the old neighbour loses its back link). A self link is a
  // programming error (assertion).
  void SetNextBlock(THtLineBlock* Value) {
    // A block added at the tail of a chain: both sides free, nothing to unhook (every block a flow adds).
    if (Value && Value != this && !FNextBlock && !Value->FPreviousBlock) {
      FNextBlock = Value;
      Value->FPreviousBlock = this;
      return;
    }
    ReplaceNextBlock(Value);
  }
  void SetPreviousBlock(THtLineBlock* Value);
  // Joins the two neighbours to each other and clears both links of this block.
  void RemoveFromFlow();

  // --- Geometry and flags ---------------------------------------------------------------------------------------
  Single Descent() const { return LogicalHeight - Ascent; }
  Integer LastChar() const { return Start + Count - 1; }
  Boolean Vertical() const;
  Single X() const { return Vertical() ? Top : Left; }
  Single Y() const { return Vertical() ? Left : Top; }
  Single XSize() const { return Vertical() ? LogicalHeight : LogicalWidth; }
  Single YSize() const { return Vertical() ? LogicalWidth : LogicalHeight; }
  void SetX(Single Value) { (Vertical() ? Top : Left) = Value; }
  void SetY(Single Value) { (Vertical() ? Left : Top) = Value; }
  void SetXSize(Single Value) { (Vertical() ? LogicalHeight : LogicalWidth) = Value; }
  void SetYSize(Single Value) { (Vertical() ? LogicalWidth : LogicalHeight) = Value; }
  TRectF RealRect() const;
  TRectF LogicalR() const;
  // The block's rectangle in its flow: (X, Y) to (X + XSize, Y + YSize), so a vertical block spans (Top, Left) to
  // (Top + LogicalHeight, Left + LogicalWidth).
  TRectF R() const {
    // The writing direction asked once: the flow takes this rectangle for every block it places.
    return Vertical() ? TRectF{Top, Left, Top + LogicalHeight, Left + LogicalWidth}
                      : TRectF{Left, Top, Left + LogicalWidth, Top + LogicalHeight};
  }
  // The white-space mode that governs the block: pre-line for a line-break element, nowrap for a box that is not
  // inline-level, else the element's.
  TWhiteSpace WhiteSpace() const;
  Boolean CanBreakBefore() const;
  Boolean InFlow() const { return !Flags.Contains(trfOutofFlow); }
  Boolean IsText() const { return Flags.Contains(trfText); }
  Boolean IsLineBreak() const { return Flags.Contains(trfLineBreak); }
  Boolean IsLineElement() const;
  Integer VisibleLength() const;
  Boolean IsLetters() const;
  Boolean IsNumbers() const;
  Boolean CanBreakAfter() const;
  void UpdateFlags();
  // The two blocks' elements have the same container.
  Boolean SameBlock(const THtLineBlock* ABlock) const;
  // The two blocks stand on the same visual line (see the .cpp for nested containers).
  Boolean SameLine(const THtLineBlock* Block) const;

  // --- Walks ----------------------------------------------------------------------------------------------------
  THtLineBlock* Next() const;
  THtLineBlock* Previous() const;
  THtLineBlock* Last() const;
  THtLineBlock* NextVisible() const;
  THtLineBlock* PreviousVisible() const;
  THtLineBlock* LineStart() const;
  THtLineBlock* LineEnd() const;
  THtLineBlock* WrappedLineStart() const;
  THtLineBlock* Nearestto(Integer x) const;

  // --- Text -----------------------------------------------------------------------------------------------------
  String Text() const;
  String DisplayText() const;
  String FullLineText() const;
  Boolean GetWord(THtWord& W) const;
  void SelectWordAt(Integer CharPos, Boolean ALeft, Boolean ARight);

 private:
  // Passes the word test of GetWord: a text block that is no space, blank, line break or hidden block.
  Boolean StartsWord() const;
  // Whether this block is skipped by the visible walks started at From.
  Boolean PassedOver(const THtLineBlock* From) const;
  // SetNextBlock where a side is taken: the old neighbours lose their links.
  void ReplaceNextBlock(THtLineBlock* Value);
};

// The blocks of one element in the order they were made; owns them. Most elements have one block: it sits in a slot
// of the list itself, and a longer array comes from the pool.
class THtLineBlocks : public THtPooledObjectList {
  HT_DECLARE_CLASS(THtLineBlocks, THtPooledObjectList)

 public:
  THtLineBlocks() : THtPooledObjectList(true) {}
  // Frees the blocks last to first.
  ~THtLineBlocks() override;
  THtLineBlock* CreateBlock(TElement* E);
  THtLineBlock* GetBlock(Integer Index) const { return static_cast<THtLineBlock*>(Get(Index)); }
  THtLineBlock* GetLineBlock(Integer Line) const;
  // Frees the blocks last to first, each unlinking itself, and gives the array back: the list is empty after.
  void FreeBlocks() noexcept;
};

// The element's line-block list, held inside the element: nearly every element has blocks once laid out, and a list
// of its own was two more heap blocks per element. Reads as the owning pointer it replaces, never nil.
class TLineBlocksHolder {
 public:
  THtLineBlocks* operator->() noexcept { return &FList; }
  const THtLineBlocks* operator->() const noexcept { return &FList; }
  THtLineBlocks& operator*() noexcept { return FList; }
  const THtLineBlocks& operator*() const noexcept { return FList; }
  THtLineBlocks* get() noexcept { return &FList; }
  const THtLineBlocks* get() const noexcept { return &FList; }
  explicit operator bool() const noexcept { return true; }
  friend bool operator==(const TLineBlocksHolder&, std::nullptr_t) noexcept { return false; }

 private:
  THtLineBlocks FList;
};

// One word spread over blocks: StartBlock to EndBlock along NextBlock, both included.
struct THtWord {
  THtLineBlock* StartBlock = nullptr;
  THtLineBlock* EndBlock = nullptr;

  String Text() const;
  Boolean InSelection() const;
  Integer AbsoluteStart() const;
  Integer AbsoluteEnd() const;
  // Makes the word the document's selection; returns the end position.
  Integer Select() const;
};

// The characters a word ends at (also where a search hit's context may start).
Boolean IsWordSeparator(Char C);

}  // namespace ht

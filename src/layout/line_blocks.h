// Line blocks: the fragments of elements that a line flow places (a run of text, an inline box, the box of a
// block-level child, the marker of an out-of-flow element). Each element owns its blocks (THtLineBlocks); the flow
// that lays them out chains the blocks of all its elements through NextBlock and PreviousBlock without owning them.
//
// Chain invariant: A.NextBlock = B exactly when B.PreviousBlock = A, and no block links to itself. Only the linked
// setters and RemoveFromFlow change the links, and each keeps both sides in step.
#pragma once

#include <vector>

#include "base/graphics_routines.h"
#include "base/object_list.h"
#include "canvas/text_runs.h"
#include "css/css_properties.h"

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
 private:
  THtLineBlock* FNextBlock = nullptr;
  THtLineBlock* FPreviousBlock = nullptr;

 public:
  TElement* E = nullptr;  // not owned
  Single Left = 0;        // along the line, from the element's content origin
  Single Top = 0;         // across the line
  Single LogicalHeight = 0;
  Single Ascent = 0;
  TVAlign VAlign = vaBaseLine;

  // --- Links ----------------------------------------------------------------------------------------------------
  THtLineBlock* NextBlock() const noexcept { return FNextBlock; }
  THtLineBlock* PreviousBlock() const noexcept { return FPreviousBlock; }
  // Set one link and keep the other side in step (the old neighbour loses its back link). A self link is a
  // programming error (assertion).
  void SetNextBlock(THtLineBlock* Value);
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
};

// The blocks of one element in the order they were made; owns them.
class THtLineBlocks : public THtObjectList {
  HT_DECLARE_CLASS(THtLineBlocks, THtObjectList)

 public:
  THtLineBlocks() : THtObjectList(true) {}
  // Frees the blocks last to first.
  ~THtLineBlocks() override;
  THtLineBlock* CreateBlock(TElement* E);
  THtLineBlock* GetBlock(Integer Index) const { return static_cast<THtLineBlock*>(Get(Index)); }
  THtLineBlock* GetLineBlock(Integer Line) const;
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

// One line of a flow.
struct THtLineInfo {
  Single Y = 0;
  Single Height = 0;
  Single Ascent = 0;
  Single TopMargin = 0;
  Single BottomMargin = 0;
  Integer Width = 0;
  Integer LeftOffset = 0;
  Integer RightOffset = 0;
  THAlign Align = thInherit;
  THtLineBlock* FirstBox = nullptr;
  Boolean IsBlock = false;
};

// The metrics gathered while a line is filled.
struct THtLineSize {
  Single Ascent = 0, Descent = 0, MarginAscent = 0, MarginDescent = 0, AboveTop = 0, BelowBottom = 0, Inner = 0,
         Outer = 0;
  Single InnerHeight() const;
  Single MarginHeight() const;
};

struct TCSSValue;

// The line-layout state of one block container: its chain of blocks, the content widths gathered while they are
// added and, after line breaking, its lines. Owns its lines, neither its blocks nor its owner.
class TFlow : public TObject {
  HT_DECLARE_CLASS(TFlow, TObject)

 public:
  explicit TFlow(TElement* AContainer);

  std::vector<THtLineInfo> Lines;
  Single LineMinWidth = 0;
  Single LineMaxWidth = 0;
  Single FloatsWidth = 0;
  Single CurX = 0;
  Single CurY = 0;
  Single ContentHeight = 0;
  TCSSValue* TabStops = nullptr;
  Boolean DecimalTab = false;
  Integer Line = 0;
  TElement* Owner = nullptr;
  Single MaxContentWidth = 0;
  Single MinWidth = 0;
  Integer TextIndent = 0;
  Integer ContentWidth = 0;
  Integer StartY = 0;
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  THtLineBlock* FirstBlocktoPrint = nullptr;
  THtLineBlock* LastBlocktoPrint = nullptr;
  THtLineBlock* FirstNonPrintedBlock = nullptr;
  TRectF ContentRect;

  // Starts a new layout of the flow: indent, width bookkeeping and the chain start afresh; lines and print
  // markers are kept.
  void Reset();
  Integer LineCount() const { return static_cast<Integer>(Lines.size()); }
  THtLineInfo* CurrentLine() { return &Lines[static_cast<size_t>(Line)]; }
};

}  // namespace ht

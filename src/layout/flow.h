// The line flow of one block container: the chain of line blocks its content adds in document order, the minimum
// and maximum content widths gathered while they are added, and, once lines are broken, the lines themselves.
//
// Per layout: Reset, AddBlock for every block in document order, UpdateMinMax (the content widths are final), the
// per-pass preparation, then line breaking, which ends with ArrangeColumns and ApplyWritingMode. The flow owns its
// lines, neither its blocks (each element owns its own) nor its owner.
//
// Vertical writing. A block of an element with efVertical spans (Top, Left) to (Top + LogicalHeight,
// Left + LogicalWidth): X, Y, XSize and YSize (and R) say so, and painting and hit testing use the same rectangle.
// ApplyWritingMode turns an element's outer rectangle so that, in every vertical mode, its new right is its new left
// plus its old width.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/graphics_routines.h"
#include "base/small_blocks.h"
#include "css/css_properties.h"
#include "layout/layout_memo.h"
#include "platform/rtl/object.h"

namespace ht {

class TBaseElementStyle;
class TElement;
class THtLineBlock;
class THtNode;
class THtNodeList;
struct TCSSValue;
struct TFlowPaintIndex;
struct TFlowLayerIndex;
struct TMeasure;

// One line of a flow.
struct THtLineInfo {
  Single Y = 0;             // top of the line
  Single Height = 0;        // inner height
  Single Ascent = 0;        // baseline distance from Y
  Single TopMargin = 0;     // room above and below the inner height taken by inline boxes' margins
  Single BottomMargin = 0;
  Integer Width = 0;        // content width, rounded up
  Integer LeftOffset = 0;   // while built: room of left floats; once placed: the line's alignment offset
  Integer RightOffset = 0;  // while built: room of right floats
  THAlign Align = thInherit;
  Boolean IsBlock = false;           // the line holds one block-level box (beside Align, where it takes no padding)
  THtLineBlock* FirstBox = nullptr;  // first block of the line (the box itself on a block line)
};

// The metrics gathered while a line is filled.
struct THtLineSize {
  Single Ascent = 0, Descent = 0, MarginAscent = 0, MarginDescent = 0, AboveTop = 0, BelowBottom = 0, Inner = 0,
         Outer = 0;
  Single InnerHeight() const;
  Single MarginHeight() const;
};

// The owner's strut (line_breaking.cpp), asked for once per run of line breaking: every line of inline content
// takes it, and a chat of one-line balloons asked for the owner's font and line-height twice per line.
struct THtLineStrut {
  int State = -1;  // -1: not asked yet; 0: the owner has none; 1: Ascent and Descent hold it
  Single Ascent = 0, Descent = 0;
};

// What a flow whose lines each hold one block box of the owner's children keeps of its last pass, so that the next
// pass keeps the lines of an unchanged prefix of children as they stand and resumes at the first child that changed
// (a message appended to a long chat breaks one line, not ten thousand). The state after each child's block and
// after each line is what the pass that kept the prefix would have reached there; the keys are what that state
// depends on besides the children themselves.
struct TFlowResume {
  struct TBoxState {
    Single MinWidth = 0, MaxContentWidth = 0;
  };
  struct TLineState {
    Single ContentHeight = 0;
    Integer ContentWidth = 0;
    TRectF ContentRect;
    Single DocWidth = 0, DocHeight = 0;  // the document's scrollable area grown by the lines so far (-1e30: none)
    Boolean Result = false;
    // The line holds the block box of this child alone (else nil), which could be kept as it stood after the line.
    Boolean Keepable = false;
    const THtNode* Child = nullptr;
  };
  // Children of the owner whose subtree changed, that came (with the node they came before) or that left since
  // the box step last read this list (compared, never followed: a child may be gone); no line from the first of
  // them on is kept. Overflowed when there were too many to note, or the children were reordered: every child is
  // then asked.
  static constexpr size_t MaxNotedChanges = 64;
  std::vector<const THtNode*> Changed;
  Boolean Overflowed = false;
  void NoteChanged(const THtNode* Child) {
    if (Changed.size() < MaxNotedChanges)
      Changed.push_back(Child);
    else
      Overflowed = true;
  }
  Boolean Valid = false;  // the last line breaking left the records below
  // This pass: the box step kept the first From children, their blocks and lines (0: it kept none). Kept: how many
  // lines the last line breaking kept.
  Integer From = 0, Kept = 0;
  // The box step's key.
  Single BoxWidth = 0;
  Cardinal BoxFlags = 0;
  Integer TextIndent = 0;
  TLayoutViewKey BoxView;
  // The line breaking's key: the owner's size and flags, where its content starts in the document, its top margin
  // as its first child's margin left it, and the view.
  Single Width = 0, Height = 0;
  Cardinal Flags = 0;
  Single OriginX = 0, OriginY = 0, MarginTop = 0;
  TLayoutViewKey View;
  // The last line gave the owner's bottom margin this much of its height.
  Integer FinishLine = -1;
  Single FinishCut = 0;
  std::vector<TBoxState> Boxes;  // after each child of the owner
  std::vector<TLineState> Lines;  // after each line
  // The head of Lines whose every line could be kept and held the owner's child of its own number when it was
  // broken, and the line of each of those children: the box step keeps that head up to the first noted change
  // without asking every child again.
  Integer Matched = 0;
  // ChildReorderCount when Lines were last checked against the owner's children: another count means a reorder
  // nobody noted, and every child is asked again.
  UInt64 ReorderCount = 0;
  std::unordered_map<const THtNode*, Integer> LineOf;
  // Lines keeps its first Count records.
  void TrimLines(Integer Count) {
    for (Integer k = Count; k < Matched; ++k) LineOf.erase(Lines[static_cast<size_t>(k)].Child);
    Matched = std::min(Matched, Count);
    Lines.resize(static_cast<size_t>(Count));
  }
  // Adds the record of the next line; Children: the owner's children.
  void AddLine(const TLineState& S, const THtNodeList* Children);
};

// Every block box with children owns a flow, and a chat has tens of thousands of them: the flow and its line array
// (a few lines each) come from the small-block pool, which makes them in a few instructions and frees them without
// a heap header to consolidate.
class TFlow : public TObject, public TPooled {
  HT_DECLARE_CLASS(TFlow, TObject)

 public:
  explicit TFlow(TElement* AContainer);

  // --- Fields, in declared order ------------------------------------------------------------------------------
  THtLineInfos Lines;  // one entry per line; made with one
  Single LineMinWidth = 0;         // width of the current unbreakable stretch while blocks are added
  Single LineMaxWidth = 0;         // width of the current line while blocks are added
  Single FloatsWidth = 0;          // floats met on the current line while blocks are added
  Single CurX = 0;
  Single CurY = 0;
  Single ContentHeight = 0;
  TCSSValue* TabStops = nullptr;  // the owner's tab-stops declaration (not owned); taken by line breaking
  Boolean DecimalTab = false;
  Integer Line = 0;
  TElement* Owner = nullptr;
  Single MaxContentWidth = 0;
  Single MinWidth = 0;
  Integer TextIndent = 0;
  Integer ContentWidth = 0;  // grows only between two Resets
  Integer StartY = 0;
  THtLineBlock* FirstBlock = nullptr;
  THtLineBlock* LastBlock = nullptr;
  THtLineBlock* FirstBlocktoPrint = nullptr;
  THtLineBlock* LastBlocktoPrint = nullptr;
  THtLineBlock* FirstNonPrintedBlock = nullptr;
  TRectF ContentRect;
  // An inline element of the flow declared unicode-bidi when its boxes were made: its lines may need levels. Never
  // cleared (a line without such an element is placed as any other).
  Boolean BidiControls = false;
  // The records of an owner whose lines may be kept from pass to pass (nil for any other).
  std::unique_ptr<TFlowResume> Resume;
  // Blocks of the chain marked trfProcessed by line breaking since paged output last cleared the marks from
  // FirstNonPrintedBlock on (at least as many as bear the mark there); -1 when not known. The clearing before each
  // page stops once it has found them all.
  Integer ProcessedMarks = -1;
  // Blanks hung at line ends (given a negative width) by line breaking since paged output last gave the blanks from
  // FirstNonPrintedBlock on their width back, counted the same way; -1 when not known.
  Integer HungBlanks = -1;

  // --- Adding blocks ------------------------------------------------------------------------------------------
  // Starts a new layout: indent, width bookkeeping and the chain start afresh; lines and print markers are kept.
  void Reset();
  // Links a block at the tail (taking it out of any chain it was in) and updates the content widths. False when
  // the block is a collapsible blank that collapses away: it is then hidden and not linked.
  Boolean AddBlock(THtLineBlock* ABlock);
  // Closes the width bookkeeping after the last block: trailing collapsible blanks are hidden.
  void UpdateMinMax();
  // Grows the content rectangle by a block's (placing a line calls it for every block on it).
  void UpdateContentRect(const TRectF& R) {
    if (R.Left < ContentRect.Left) ContentRect.Left = std::trunc(R.Left);
    if (R.Top < ContentRect.Top) ContentRect.Top = std::trunc(R.Top);
    if (R.Right > ContentRect.Right) ContentRect.Right = std::ceil(R.Right);
    if (R.Bottom > ContentRect.Bottom) ContentRect.Bottom = R.Bottom;
  }
  Boolean IsLineStart() const { return FirstBlock == nullptr; }
  // Sets trfProcessed on a block of the chain (a box line breaking has laid out), counted in ProcessedMarks.
  void MarkProcessed(THtLineBlock* B);
  // After Reset: the chain from First to Last as the last pass left it stands for the blocks added so far, with the
  // widths they gathered (every one a block box).
  void KeepHead(THtLineBlock* First, THtLineBlock* Last, const TFlowResume::TBoxState& State);

  // --- Lines --------------------------------------------------------------------------------------------------
  Integer LineCount() const { return static_cast<Integer>(Lines.size()); }
  // Raises "flow line index out of range" for an index outside 0 .. LineCount - 1.
  THtLineInfo* GetLine(Integer Index);
  // Lines[Line]; checked in debug builds only (line breaking keeps Line on an existing entry).
  THtLineInfo* CurrentLine();
  // Closes the current line and opens the next one (growing Lines when needed).
  void NextLine();
  // The owner's child on line ALine nearest to x (within 10000 pixels); nil when none.
  TElement* GetLineElement(Integer ALine, Single x);
  // Adds one block to the metrics of the line being filled; False when the block does not count.
  Boolean UpdateLineSize(THtLineInfo& ALine, THtLineBlock* Block, THtLineSize& Size);
  // Resolves the neutral and weak bidirectional classes of the blocks First to Last (one line).
  void ResolveBidi(THtLineBlock* First, THtLineBlock* Last);
  // Moves every block of line Index (and the outer rectangles of boxes on it).
  void OffsetLine(Integer Index, Single dx, Single dy);
  // Distributes the finished lines into the owner's columns.
  void ArrangeColumns();
  // Turns finished horizontal lines into vertical ones.
  void ApplyWritingMode(TCSSWritingMode Mode);

  // --- Line breaking and flexible boxes (line_breaking.cpp, flex_layout.cpp) -----------------------------------
  // Breaks the block chain into lines (a flex owner outside paged output lays out its items instead). True when a
  // line of inline content was placed or a box laid out on a line changed; False after a page break that leaves
  // the rest for the next page.
  Boolean CalcLines();
  // Lays out the items of a flex owner in flex lines; always True.
  Boolean CalcFlexLines();
  // Finishes the current line from FirstBox to LastBox: bidirectional runs, justification, tab stops, height and
  // baseline, a block box beside the floats, alignment in LineSpace, and every block's place.
  // Strut: the run's record of the owner's strut, filled when first needed.
  Boolean CalcCurrentLine(THtLineBlock* FirstBox, THtLineBlock* LastBox, THtLineSize& LineSize, Single LineSpace,
                          Integer StartX, Boolean IsLastLine, Boolean HasRTL, THtLineStrut& Strut);
  // The x at which the content after the tab block LB starts.
  Single CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, Single X);

 private:
  // "Last" of AddBlock: the tail after skipping back over out-of-flow blocks and inline start and end marks.
  // Remembered for the tail it was found from, so that a long run of marks is not walked again for every block.
  THtLineBlock* LastContentBlock();
  void LinkAtTail(THtLineBlock* ABlock);
  void UnlinkBlock(THtLineBlock* ABlock);
  // Step of AddBlock for block boxes (trailing collapsible blanks before a block box are removed).
  void RemoveTrailingBlanks();

  THtLineBlock* FMemoTail = nullptr;
  THtLineBlock* FMemoLast = nullptr;

 public:
  // The paint walk's cull index of a long flow (element_paint.cpp), valid for one layout version; shared
  // with a pass that is using it.
  std::shared_ptr<const TFlowPaintIndex> PaintIndex;
  // How many blocks at the head of the chain the line breakings since that index was made kept as they stood, and
  // the document's style version after the last of them.
  Integer PaintKeep = 0;
  Cardinal PaintStylesVersion = 0;
  // The stacking layers the flow's blocks paint in, their least and greatest (element_paint.cpp), for the layout
  // and style versions named; LayerAny when some block may paint in any layer.
  Integer LayerLo = 0, LayerHi = 0;
  Boolean LayerAny = false;
  Cardinal LayerVersion = 0, LayerStylesVersion = 0;
  // The last block the span took in and its line, and how many lines at the head the line breakings since kept as they stood
  // (and LayerIndexKeep the same for the layer index): a flow that kept every line the span saw only takes in the
  // blocks after that one (a message appended to a long chat).
  const THtLineBlock* LayerLast = nullptr;
  Integer LayerLastLine = -1;
  Integer LayerKeep = 0, LayerIndexKeep = 0;
  // Whether the flow's spaces merge into its text runs (justified text, word spacing), for the versions named.
  Boolean MergeSpaced = false;
  Cardinal MergePositionsVersion = 0, MergeStylesVersion = 0;
  // The layer index of a long flow with blocks in more than one layer (element_paint.cpp), for the same versions.
  std::shared_ptr<const TFlowLayerIndex> LayerIndex;
};

// The line-height of S: while the lines of the flow that S's element owns are broken, the value their run read once
// at its start; else asked of S. A chat of short lines asked it per line and per run of text.
TMeasure OwnerLineHeight(TBaseElementStyle* S);

}  // namespace ht

// What the last full layout of a block box left, so that a pass that finds the box's subtree unchanged (no style,
// content or child edit since, the same available width, no floats around it, the same viewport, or only the same
// zoom for a subtree that reads no viewport length) keeps its blocks, lines and sizes and only moves it. Two halves:
// the box step's results for the box itself (its subtree is not boxed again) and the layout's (its subtree is not
// laid out again).
#pragma once

#include <atomic>
#include <vector>

#include "base/graphics_routines.h"
#include "base/small_blocks.h"
#include "canvas/text_runs.h"
#include "css/css_properties.h"

namespace ht {

class TStyledHTMLNode;
class TElement;
class THtLineBlock;
struct THtLineInfo;

// The lines of a flow, in pool blocks while they are few (flow.h).
using THtLineInfos = std::vector<THtLineInfo, TPoolAllocator<THtLineInfo>>;

// The document values a layout reads besides the tree: a change of any of them lays everything out again.
struct TLayoutViewKey {
  Integer ClientWidth = 0, ClientHeight = 0, ScaledClientWidth = 0, ScaledClientHeight = 0;
  Single Zoom = 1;
  Single LeftDelta = 0, TopDelta = 0;
  Boolean operator==(const TLayoutViewKey&) const = default;
  // The same view but perhaps for the client size: what a subtree that reads no viewport length depends on.
  Boolean SameScale(const TLayoutViewKey& O) const {
    return Zoom == O.Zoom && LeftDelta == O.LeftDelta && TopDelta == O.TopDelta;
  }
};

// Counts the reads of the viewport's size that lengths in viewport units make, in every document: a box in whose box
// step, preparation and layout the count did not move has results that no client size changes (a change of the
// lengths themselves restyles the box and so drops its memo).
extern std::atomic<Int64> gViewportReads;

// The fields of a line block that the box step or the layout writes.
struct TBlockMemo {
  Integer Start = 0, Count = 0;
  Single LogicalWidth = 0, LogicalHeight = 0, Ascent = 0;
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
  TVAlign VAlign = vaBaseLine;
};

// One per block box laid out (a chat has tens of thousands): a pool block.
struct TLayoutMemo : TPooled {
  TLayoutViewKey View;
  // Box step: valid while the subtree keeps what the last full layout left.
  Boolean Valid = false;
  // The layout passed a child's margin through the box's top or bottom: where the box stands depends on the blocks
  // before it, so it is kept only within a head of its owner's lines that is kept whole, never moved on its own.
  Boolean LinesOnly = false;
  Int64 Stamp = 0;  // edit count when that layout started
  TStyledHTMLNode* Container = nullptr;
  Cardinal BoxContainerFlags = 0;
  Single BoxContainerWidth = 0;
  Cardinal BoxSizeFlags = 0;
  Single BoxInnerWidth = 0, BoxInnerHeight = 0, BoxContentWidth = 0, BoxContentHeight = 0;
  Single BoxOuterWidth = 0, BoxOuterHeight = 0;
  TBlockMemo BoxBlock;
  Boolean BoxTaken = false;  // the box half was filled by the last full box step
  Int64 BoxViewportReads = 0;   // gViewportReads when that box step started
  Boolean ViewportFree = false;  // the last full box step and layout read no viewport length: only SameScale counts
  Int64 BoxStamp = 0;        // edit count when it was
  // Layout: inputs ...
  Single ContainerWidth = 0, ContainerHeight = 0;
  Cardinal ContainerFlags = 0;
  Single MarginTopIn = 0, MarginBottomIn = 0, MarginLeftIn = 0, MarginRightIn = 0;
  // ... and results.
  Boolean Result = true;
  Cardinal SizeFlags = 0;
  Single InnerWidth = 0, InnerHeight = 0, ContentWidth = 0, ContentHeight = 0, VDelta = 0;
  TRectF Outer;  // relative to the first block's Left and Top
  TBlockMemo Block;
  // The growth of the document's scrollable area by the subtree, relative to the box's origin in the document
  // (-1e30 when none).
  Single AnchorX = 0, AnchorY = 0, ExtentX = 0, ExtentY = 0;
};

// A flex container's items are laid out several times each (measured, placed, stretched), and every nested
// container lays its own items out as often again each time: without this, the work multiplies with the depth.
// Within one layout pass a container notes each layout of its content that left everything below it exactly as it
// found it, with what that layout gave the container itself; a later layout that finds the same state (and the
// same arguments, place and surroundings) only sets the container's own results again, and the document's
// scrollable area grows by what that layout added.
struct TFlexOwnState {
  struct TBlock {
    Integer Start = 0, Count = 0, Line = 0;
    Single LogicalWidth = 0, Left = 0, Top = 0, LogicalHeight = 0, Ascent = 0;
    THtTextRunFlags Flags;
    THtTextRunBidi Bidi = bdLTR;
    TVAlign VAlign = vaBaseLine;
  };
  TRectF OuterRect;
  Single MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
  Single ContentWidth = 0, ContentHeight = 0, VDelta = 0, InnerWidth = 0, InnerHeight = 0;
  Cardinal SizeFlags = 0, Flags = 0;
  Integer StartPage = 0;
  std::vector<TBlock> Blocks;
  // The own flow's.
  THtLineInfos Lines;
  Single LineMinWidth = 0, LineMaxWidth = 0, FloatsWidth = 0, CurX = 0, CurY = 0, FlowContentHeight = 0;
  Single MaxContentWidth = 0, MinWidth = 0;
  Integer Line = 0, TextIndent = 0, FlowContentWidth = 0, StartY = 0, ProcessedMarks = 0, HungBlanks = 0;
  Integer PaintKeep = 0;
  Cardinal PaintStylesVersion = 0;
  const void* TabStops = nullptr;
  Boolean DecimalTab = false, BidiControls = false;
  THtLineBlock *FirstBlock = nullptr, *LastBlock = nullptr, *FirstBlocktoPrint = nullptr,
               *LastBlocktoPrint = nullptr, *FirstNonPrintedBlock = nullptr;
  TRectF ContentRect;
};

struct TFlexPassMemo {
  struct TEntry {
    UInt64 A = 0, B = 0;  // the state before, as FlexPassKey gives it
    TFlexOwnState Own;    // what the layout gave the container
    Single ExtentX = 0, ExtentY = 0;
    Boolean Result = true;
  };
  static constexpr size_t MaxEntries = 4;
  std::vector<TEntry> Entries;
  size_t Next = 0;  // the entry the next one replaces once all are taken
};

}  // namespace ht

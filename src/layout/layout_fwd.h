// The element layer: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

class TBaseInputElement;
struct TBlockMemo;
class TElement;
class TElementList;
class TElementStyle;
struct TFlexItemSize;
struct TFlexLineSizes;
class TFlow;
struct TFlowPaint;
struct TFlowResume;
struct THtDrawInfo;
struct THtFixedRect;
class THtLineBlock;
class THtLineBlocks;
struct THtLineInfo;
struct THtLineSize;
struct THtWord;
struct TIncrementalPasses;
struct TLayoutMemo;
struct TLayoutViewKey;
class TOverflowData;
class TSavedState;
struct TScrollBarValues;
class TTextElement;

}  // namespace ht

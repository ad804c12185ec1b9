// The element: the styled node that lays itself out, paints itself and answers the pointer. Every rendered node of
// a document is one (block and inline elements, text, form inputs, images, tables) and so is the document itself,
// the root of its own tree.
//
// Document order. Every element carries an Index (ten-thousandths in an Int64) that ascends in document order
// (pre-order). The document numbers its tree 0, 1, 2 ... (RecalcIndexes); an element inserted since then takes the
// midpoint of its two neighbours, so an edit never renumbers others. When the midpoint can no longer lie strictly
// between them, the document renumbers at once: two elements never share an Index.
//
// Ownership. The child list owns the children; the style object belongs to the element whose style it is
// (FStyle->Element()), and a text node only refers to its parent's. Line blocks, the own flow, the ::before and
// ::after boxes, scroll bars, listeners and the joint matrix are owned here. The document (Document) is not owned.
//
// src/layout and src/document form one library: elements call their document and the document is an element, so
// headers of either folder forward-declare the classes of the other.
#pragma once

#include <memory>
#include <vector>

#include "canvas/matrix.h"
#include "css/css_styled_node.h"
#include "layout/line_blocks.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TElement;
class TElementStyle;
class TFlow;
class THtPath;
class THtDocument;
class THtFont;
class THtLineBlock;
class THtLineBlocks;
class TOverflowData;
class TStringList;
class TDocSelection;
class TCSSWeightList;
struct TTransform;
struct THtWord;
struct TElementShadow;
class THtPath;
struct TLayoutMemo;
struct TFlexPassMemo;
struct TFlowResume;
struct TChildStyleNote;

// The flags of a text element (TTextElement::TextFlags); declared here because every element passes them on
// (SetTextFlag).
HT_ENUM(THtTextFlag, tfFontChanged, tfLeftIsBlock, tfRightIsBlock, tfTextPrepared, tfSpaceElement, tfSingleWord,
        tfNearBlock, tfInSelection, tfRelativeFont)
using THtTextFlags = TSet<THtTextFlag, Word>;

// The part of a table an element's class plays (TElement::TableRole).
HT_ENUM(TTableRole, trNone, trTable, trRow, trCell)

// Where a point lies relative to an element's boxes: outside, in the padding or border before or after the content
// box, or inside it.
HT_ENUM(THitTestArea, htOutside, htBefore, htInside, htAfter)

// The record handed down the paint walk: the layer being painted, the drawing offset of in-flow content and that
// of the containing block of absolutely positioned descendants.
struct THtDrawInfo {
  Integer ZIndex = 0;
  Single CX = 0;
  Single CY = 0;
  Single ACX = 0;
  Single ACY = 0;
};

// The child list of elements: a node list whose items are elements.
class TElementList : public THtNodeList {
  HT_DECLARE_CLASS(TElementList, THtNodeList)

 public:
  explicit TElementList(bool AOwnsObjects = true, bool AIsRefCounted = false)
      : THtNodeList(AOwnsObjects, AIsRefCounted) {}
  // The item at Index as an element; nil for a node of another class.
  inline TElement* GetElement(Integer Index) const;
};

// The node as an element; nil for nil and for any other node.
inline TElement* AsElement(THtNode* Node) noexcept;

// The ascending z-index values of a stacking context. Most elements open none: the list is one pointer until its
// first value, and reads as the vector it holds (empty without one).
class TZIndexList {
 public:
  using value_type = Integer;
  using iterator = std::vector<Integer>::iterator;
  using const_iterator = std::vector<Integer>::const_iterator;

  bool empty() const noexcept { return !FValues || FValues->empty(); }
  size_t size() const noexcept { return FValues ? FValues->size() : 0; }
  iterator begin() noexcept { return FValues ? FValues->begin() : iterator(); }
  iterator end() noexcept { return FValues ? FValues->end() : iterator(); }
  const_iterator begin() const noexcept { return Values().begin(); }
  const_iterator end() const noexcept { return Values().end(); }
  Integer operator[](size_t Index) const { return (*FValues)[Index]; }
  // At is an iterator of this list (any, while it is empty).
  void insert(iterator At, Integer Value) {
    if (!FValues) {
      FValues = std::make_unique<std::vector<Integer>>(1, Value);
      return;
    }
    FValues->insert(At, Value);
  }
  void assign(size_t Count, Integer Value) {
    if (!FValues) FValues = std::make_unique<std::vector<Integer>>();
    FValues->assign(Count, Value);
  }
  void clear() noexcept { FValues.reset(); }
  const std::vector<Integer>& Values() const noexcept { return FValues ? *FValues : EmptyValues(); }
  operator const std::vector<Integer>&() const noexcept { return Values(); }  // NOLINT: reads as the vector
  friend bool operator==(const TZIndexList& A, const std::vector<Integer>& B) { return A.Values() == B; }

 private:
  static const std::vector<Integer>& EmptyValues() noexcept {
    static const std::vector<Integer> none;
    return none;
  }
  std::unique_ptr<std::vector<Integer>> FValues;
};

class TElement : public TStyledHTMLNode {
  HT_DECLARE_CLASS(TElement, TStyledHTMLNode)

 public:
  TElement();
  // Forgets the element in its document, frees what it owns, then its children (see the .cpp for the order).
  ~TElement() override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
 protected:
  std::unique_ptr<TOverflowData> FOverflow;  // scroll bars; nil until layout gives the element some
  std::unique_ptr<TStringList> FListeners;   // event name -> handler (not owned); nil until the first listener

 public:
  TCSSPseudo FPseudoRules;                   // pseudo-elements some sheet has a matching rule for
  TZIndexList FZIndexes;                     // ascending distinct z-index values of the stacking context opened here
  THtDocument* Document = nullptr;           // not owned; copied from the parent whenever the parent is set
  std::unique_ptr<TFlow> SelfFlow;           // own line flow; nil until CreateSelfFlow
  TLineBlocksHolder LineBlocks;              // the element's line blocks (held inside the element, never nil)
  THtMatrixData M;                           // own transform (identity after construction)
  Integer FAbsolutePosition = 0;             // AbsoluteLinePosition as the document's prefix sums last gave it
  Boolean FPaintPrepNeeded = true;           // BeforePaint has work in this subtree (as the last full walk found)
  // No entry for this element in its parent's list of children with work (Passes().PaintPrepLists) stands before this
  // index (the largest Integer: it has none).
  Integer FPrepListedAt = 0x7FFFFFFF;
  std::unique_ptr<THtCustomMatrix> MJoint;   // accumulated transform, made on demand by painting and hit testing
  // Incremental passes. FEditStamp: the edit count (NextEditStamp) of the last change of style, content or children
  // in this element's subtree. FStyleDirtyBelow: a descendant waits for its style pass. FSubtreePlain: the box step
  // found nothing in the subtree that reaches outside it (floats, positioned, transformed or scrolling boxes, ...).
  // FLayoutMemo: what the last full layout of a block box left, for a pass that finds the subtree unchanged.
  Int64 FEditStamp = 0;
  Boolean FStyleDirtyBelow = false;
  Boolean FSubtreePlain = false;
  Boolean FReuseArmed = false;  // the box step kept the subtree: the layout may only move it
  Byte FStructBits = 0xFF;      // first (1) and last (2) child of its parent at its last style pass
  // Its place in its parent's child list when its parent's pass last walked it (-1: never): a sibling added or
  // taken away before it moves it, which tells the pass that rules counting earlier siblings may answer anew.
  Integer FStyledIndex = -1;
  std::unique_ptr<TLayoutMemo> FLayoutMemo;
  // FFlexMemo: the layouts of a flex container's content in this layout pass that changed nothing (flex_layout.cpp).
  std::unique_ptr<TFlexPassMemo> FFlexMemo;

  // --- Properties ---------------------------------------------------------------------------------------------
  TElementList* Elements() { return static_cast<TElementList*>(GetNodes()); }
  TElement* Parent() const noexcept { return AsElement(FParent); }
  void SetParentElement(TElement* Value) { SetParent(Value); }
  // The element's style object: always a TElementStyle (ElementStyleClass), a text node's being its parent's.
  TElementStyle* Style() const;
  // Stores the reference only; an own style object it replaces is freed.
  void SetStyle(TBaseElementStyle* Value);
  Boolean StyleCalculated() const { return Flags.Contains(efStyleCalculated); }
  void SetStyleCalculated(Boolean Value);
  Integer ScrollLeft() { return GetScrollLeft(); }
  Integer ScrollTop() { return GetScrollTop(); }
  void SetScrollLeftValue(Integer Value) { SetScrollLeft(Value); }
  void SetScrollTopValue(Integer Value) { SetScrollTop(Value); }
  TOverflowData* Overflow() const { return FOverflow.get(); }
  void SetOverflow(std::unique_ptr<TOverflowData> Value);
  TStringList* Listeners() const { return FListeners.get(); }
  // True when the element's style object is its own (not a parent's shared with it).
  Boolean OwnsStyle() const;

  // --- Overrides of the node's slots --------------------------------------------------------------------------
  THtNodeList* GetNodes() override;
  void SetParent(THtNode* Value) override;
  // Passes both elements to the named script function as opaque handles; 0 without a script adapter.
  Integer CompareWith(TObject* Compare, THtNode* Other) override;
  Integer CompareWith(const String& FunctionName, TObject* Obj);
  void ExecFunction(TObject* Func) override;
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;
  THtNode* CreateChild(THtNodeClass NodeClass) override;
  THtNode* AddChild(THtNodeClass NodeClass) override;
  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  void SetSelfStyle(const String& Value) override;
  void SetInnerText(const String& Value) override;
  void FastInnerHTML(TFastString& FS) override;
  THtmlNode* AddHTML(const String& HTML) override;
  void SetUserWidth(Integer Value) override;
  void SetUserHeight(Integer Value) override;
  String GetDefaultFontName() override;
  THAlign GetDefaultTextAlign() override;
  Cardinal GetDefaultTextColor() override;
  TRectF* ViewportRect() override;
  Single ViewportScale() override;
  Integer GetUserWidth() override;
  Integer GetUserHeight() override;
  void StyleChanged(Boolean ForceRecalc) override;
  void AttributeWritten() override;
  Integer StartLine() override;
  Integer EndLine() override;
  // The text of a content value with attr(), counter(page), counter(pagecount), counter() and counters() resolved
  // (decorations.cpp).
  String ResolveContent(const String& Value) override;
  // The document's setting (quirks mode compares tag and attribute names without case).
  bool CaseInsensitive() override;
  const TBaseElementStyleMeta* ElementStyleClass() override;
  void BindStyle() override;
  void ResetStyle() override;
  void CollectPseudoClasses() override;
  void ParseAttributes(THtmlParser* HP) override;
  using THtmlNode::ParseAttributes;
  void ParseAttribute(const String& Param, const String& Value) override;
  // Geometry (element_geometry.cpp).
  Single GetRealLeft() override;
  Single GetRealTop() override;
  // The same, given the container's own (RealLeft/RealTop of the container): a caller that knows it spares the walk
  // to the root.
  Single RealLeftFrom(Single ContainerLeft);
  Single RealTopFrom(Single ContainerTop);
  // RealLeft and RealTop in one walk to the root: the layout steps that record or grow by a box's place on the page
  // ask for both, and two walks paid the climb, its class tests and the style reads twice.
  virtual void GetRealOrigin(Single& X, Single& Y);
  Single GetSurfaceLeft() override;
  Single GetSurfaceTop() override;
  Single* RootWidthRef() override;
  Single* RootHeightRef() override;
  Integer VScrollBarWidth() override;
  Integer HScrollBarHeight() override;
  Single MinContentWidth() override;
  Single MaxContentWidth() override;
  // The element's box on one of its lines (0 = its first): the border box, except for an inline element spread
  // over lines, whose part on each line keeps its place relative to the baseline.
  TRectF Rects(Integer Line) override;

  // --- Virtual operations added by the element, in slot order -------------------------------------------------
  virtual void CalcBlockSizes();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual Integer GetScrollLeft();
  virtual Integer GetScrollTop();
  virtual void SetScrollLeft(Integer Value);
  virtual void SetScrollTop(Integer Value);
  virtual Boolean ApplyTransform(Single CX, Single CY);
  virtual void CalcChildBoxes(TFlow* Flow);
  virtual void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T);
  virtual void InverseTransformPoint(TPointF& P);
  virtual void AdjustDrawOffset(THtDrawInfo& DI);
  virtual void AddContentOffset(Single& X, Single& Y);
  virtual Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio);
  virtual void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawInline(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawTable(TFlow* Flow, const THtDrawInfo& DI);
  virtual void FillBackground(const THtDrawInfo& DI);
  virtual void BeforePaint();
  virtual void CalcContentWidth(Single AMinWidth, Single AMaxWidth);
  virtual void DrawChildAtRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI);
  // Passes a change notification up to the root (0 text, 1 size or image, 4 and 6 table edits).
  virtual void NotifyParent(TElement* Element, Integer Kind, Integer Index);
  virtual void ClearJointMatrices();
  virtual Boolean ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                                Boolean Outside);
  virtual void HideControls();
  virtual void AdjustComputedStyle();
  virtual Boolean IsInView(Single AX, Single AY);
  virtual void RecalcStyle();
  virtual void UpdateStyleFlags();
  virtual Boolean CalcChildStyles(TCSSStyleSheet* Styles);
  virtual void ParseStyles(const String& StyleText);
  // Queues the event for the document's dispatch.
  virtual void RunEvent(const String& Event, TShiftState Shift);
  // Runs the "on" attribute and the first listener of the event now (only with a script adapter that allows it).
  virtual void RunImmediateEvent(const String& Event);
  virtual Integer AbsolutePositionDelta();
  virtual void DrawBlock(TFlow* Flow, const THtDrawInfo& DI);
  virtual void CalcBoxes(TFlow* Flow);
  // Empty; tables override it.
  virtual void CalcTableColumns();
  virtual void BeforeCalcLayout();
  virtual Boolean CalcLayout();
  virtual Boolean CalcStyle(TCSSStyleSheet* Styles);
  // True for an element whose style pass gives it another style on pages than on the screen (printed form fields
  // take a frame): the print restyle never takes its screen style over.
  virtual Boolean StyledOtherwiseOnPages() const { return false; }
  virtual void DrawBorder(const THtDrawInfo& DI);
  virtual void DrawOutline(const THtDrawInfo& DI);
  virtual void Draw(TFlow* Flow, const THtDrawInfo& DI);
  virtual Integer LastChar();
  virtual Boolean HitTest(Single X, Single Y, Boolean SelfOnly, Boolean Outside);
  virtual void CalcElementHeight();
  virtual void UpdateVAlign();
  virtual void DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift);
  virtual Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI);
  virtual void MouseWheel(TShiftState Shift, Integer WheelDelta, TPoint& MousePos);
  virtual void EndDrag(Integer X, Integer Y);
  virtual void BeginSizing(Boolean Horizontal, Boolean Vertical, Single X, Single Y);
  virtual void ApplyUserSize();
  virtual THtLineBlock* GetNearestLineBlockAt(Single X, Single Y);
  virtual TPointF CharPoint(Integer CharIndex, Boolean AfterPrevious);
  virtual THtLineBlock* FirstRun();
  virtual THtLineBlock* LastRun();
  virtual THtLineBlock* LastVisibleRun();
  virtual void Focus();
  virtual Boolean GetFirstWord(THtWord& W);

  // --- What the element modules answer (src/elements overrides these; the layers below never name its classes) --
  // The part of a table the element's class plays: the table, one of its rows or one of its cells.
  virtual TTableRole TableRole() const { return trNone; }
  // A cell's table; nil for any other element and for a cell outside a table.
  virtual TElement* CellTable() const { return nullptr; }
  // A cell of a table with one column (the box step gives such a cell its container's width).
  virtual Boolean InOneColumnTable() const { return false; }
  // An element that shows a picture ("img", "iframe"): a resize keeps its sides in proportion, a Shift resize
  // crops it, and it alone at the end of a selection counts as selected whole.
  virtual Boolean IsImageElement() const { return false; }
  // Forgets the picture the element took from the document's image cache (the cache is being emptied); it asks
  // again at its next size query or paint.
  virtual void ForgetCachedImage() {}
  // In cell mode, whether the element (a table row) keeps its tags in the HTML of the selection because selected
  // cells lie in it.
  virtual Boolean HoldsSelectedCells([[maybe_unused]] const TDocSelection& Sel) { return false; }
  // The designer's marks over a table cell: its column selected, or the grid where its table is hovered.
  virtual void DrawCellMarks([[maybe_unused]] const THtDrawInfo& DI) {}
  // A group tag of Field dropped on the element: a table's header cell ungroups its column and answers True; any
  // other element answers False.
  virtual Boolean UngroupDrop([[maybe_unused]] const String& Field) { return false; }

  // --- Hit testing (hit_test.cpp) -----------------------------------------------------------------------------
  // Points are document points. The searches move, transform and clip them exactly as the last paint did, and only
  // what that paint reached can be hit: an element is hittable with efVisible and efDrawn and without efDragMoved.
  //
  // Where the point lies relative to the element's boxes; resized elements are always inside.
  THitTestArea HitTestEx(Integer X, Integer Y);
  // The draw info of the element's own flow: DI (as AdjustDrawOffset left it) with the content offset added to both
  // offsets, as the paint walk hands it to the blocks of the flow.
  THtDrawInfo ContentDrawInfo(const THtDrawInfo& DI);
  // The line block under (X, Y), filtered by ATag ("*": any tagged element) and AStyleClass when given; Res keeps
  // the block of the topmost layer. DI is the draw info this element was painted with.
  void GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                      const THtDrawInfo& DI, Boolean Outside);
  // Every element under (X, Y) on layer MinZ or above, appended topmost first (descendants before ancestors, later
  // siblings before earlier ones).
  void CollectElementsAtPoint(Single X, Single Y, Integer MinZ, Boolean Outside, std::vector<TElement*>& List,
                              const THtDrawInfo& DI);

  // --- Pointer: hover, dragging and resizing (element_pointer.cpp) --------------------------------------------
  // Arms a drag at the document point (X, Y); the element is positioned relatively while it is dragged.
  void BeginDrag(Integer X, Integer Y);
  // One pointer move of a drag: the drag starts once the pointer has left a 10-pixel square around the press.
  void DragTo(Integer X, Integer Y, TShiftState Shift);
  // One pointer move of a resize: the user size follows the handle in use.
  void SizeTo(Integer X, Integer Y);
  void EndSizing();
  // Moves the dragged element within its "sortable" list, or into the one under the drop point, animating the
  // other items from their old places.
  void SortableDrop(Integer X, Integer Y);

  // --- Painting (element_paint.cpp) ---------------------------------------------------------------------------
  // The blur filter of the border box ("blur" and at least three tokens; any other filter paints nothing).
  void DrawFilter(const THtDrawInfo& DI);
  // box-reflect paints nothing.
  void DrawBoxReflect();
  // In paged output: every line of the element as a named destination under its "id".
  void DrawAnchors();
  // In paged output: opens a link region over the element's lines (closed by EndLink after its blocks).
  void DrawLinkRegion();
  // Whether a running element with a page value shows on page APage.
  Boolean IsOnPage(Integer APage);
  // False only in paged output for an element first painted on an earlier page.
  Boolean NotOnEarlierPage();
  // The "orientation" attribute chooses the orientation of the document's next page.
  void SetPageOrientation();
  // The child node at Index, without a range check.
  THtNode* ChildAt(Integer AIndex) { return GetNodes()->GetNode(AIndex); }
  // Rounded-rectangle paths of the document's canvas class, owned by the caller: circular corners for fills and
  // clips of backgrounds and shadows, elliptic ones for rounded overflow clips and the blur filter.
  std::unique_ptr<THtPath> CreateBorderPath(const TRectF& R, Boolean ForClip);
  std::unique_ptr<THtPath> CreateClipPath(const TRectF& R);
  // A resize handle or touch knob centred at (X, Y), Size half its side: Style 1 round, any other square.
  void DrawSizeHandle(Single X, Single Y, Integer Size, Cardinal Color, Byte Style);
  // Decorations the walk calls (backgrounds, shadows, borders, list markers and design-mode overlays).
  void DrawBoxShadow(const THtDrawInfo& DI);
  void DrawListMarker(const THtDrawInfo& DI);
  void DrawDesignerSelection(const THtDrawInfo& DI);
  void DrawDesignerGrid(const THtDrawInfo& DI);

  // --- Decorations (backgrounds.cpp, decorations.cpp, designer_overlays.cpp) ------------------------------------
  // The background image of AStyle within R (the box FillBackground found); Previous paints the image a running
  // background-image transition fades from. Fetches the image on first use; a failed fetch drops the reference.
  void FillBackgroundImage(const TRectF& R, TBaseElementStyle* AStyle, Boolean Previous, Single AOpacity);
  // The box shadow Shadow of this element (the style's own through DrawBoxShadow(DI); table cells pass theirs).
  void DrawBoxShadow(const THtDrawInfo& DI, const TElementShadow& Shadow);
  // The outer rectangle as a resize in progress changes it (for an inline element the rectangle of its first line).
  TRectF SizingRect();

  // --- Style pass (style_pass.cpp) -----------------------------------------------------------------------------
  // Adds or removes a pseudo-class of the element (and, Recursive, of its whole subtree).
  void SetPseudoClass(TCSSPseudoClass PClass, Boolean Add, Boolean Recursive);
  // Sets or clears a text element's flag: on this element when it is text, on the ancestors (RecursiveUp) and on
  // the subtree with the ::before and ::after boxes (RecursiveDown); nothing at StopElement.
  void SetTextFlag(THtTextFlag TextFlag, Boolean Value, Boolean RecursiveUp, Boolean RecursiveDown,
                   TStyledHTMLNode* StopElement = nullptr);
  // Inserts Z into FZIndexes, which stays ascending and free of repeats.
  void AddZIndex(Integer Z);
  // Sets attributes from text as written inside a start tag ('width="10" title="x"'); the tag stays.
  void ParseAttributesString(const String& S);

  // --- Own flow -----------------------------------------------------------------------------------------------
  void CreateSelfFlow();
  // Adds to X and Y the outer left and top of every ancestor below the element's container.
  void AddContainerOffset(Single& X, Single& Y);
  // The word after W in the element's own flow (from its first block when W.StartBlock is nil); with LettersOnly
  // only a word that starts with a letter. False when there is none or the element has no own flow.
  Boolean GetNextSiblingWord(THtWord& W, Boolean LettersOnly);
  // Marks the misspelt words of the own flow through the document's OnSpellCheck (when spell checking is on).
  void ProcessSpellcheck();

  // --- Margin collapsing (margin_collapse.cpp) -----------------------------------------------------------------
  // The pixels by which the block line this element starts is pulled up in its container's Flow; Margin is the
  // element's own top margin rounded. May grow the container's top margin so that the margin passes through it.
  Integer CollapseTopMargin(TFlow* Flow, Integer Margin);
  // For the block on the last line of its container's Flow: how far its bottom margin reaches past the
  // container's, at least 0; the container's bottom margin grows to the element's.
  Integer CollapseBottomMargin(TFlow* Flow);
  // The box takes part in margin collapsing (a static or relative in-flow block-level box that is not the body).
  Boolean MarginCollapseEligible();

  // --- Layout pass (element_layout.cpp) ------------------------------------------------------------------------
  // The layout of the content once the width is known: lines (or flex items), the content height, the baseline of
  // an inline box, a table cell's content offset, scroll bars and the own flow's content rectangle.
  Boolean CalcContentLayout(Boolean ARecalcFloats, Boolean AUpdateHeight);
  // The steps of CalcContentLayout; a flex container skips them when this pass already found them changing nothing
  // from the state it stands in.
  Boolean LayContentOut(Boolean ARecalcFloats, Boolean AUpdateHeight);
  // What LayContentOut reads and writes in a flex container's subtree, with the arguments and the place and
  // container sizes it lays out at, in Key (A, B); False when the subtree holds something this does not cover.
  Boolean FlexPassKey(Boolean ARecalcFloats, Boolean AUpdateHeight, UInt64& A, UInt64& B);
  // Creates the scroll-bar data of an element whose overflow scrolls and sets both bars' values and visibility.
  void UpdateOverflow();
  // Moves the element to the place line layout gave its first block, then applies floats and relative, absolute,
  // fixed and running positioning. Flow is nil for the placement of out-of-flow elements after line layout.
  void PositionBox(TFlow* Flow);
  // Places every absolute, fixed and running element of the subtree.
  void PositionOutOfFlow();
  // Grows the document's scrollable area and the container flow's content rectangle by the element's box.
  void ExtendContentArea();
  // Incremental passes (element_layout.cpp): the element and its ancestors note a change of their subtree; a
  // descendant's style pass is pending.
  void NoteSubtreeChanged();
  void NoteStyleDirty();
  // A child of this element left it: it is no longer among the children its next style pass looks at.
  void ForgetChildToStyle(const TElement* Child);
  // A new edit count for a layout memo taken now: an edit after it notes a larger one (NoteSubtreeChanged).
  static Int64 NewEditStamp();
  // The box step keeps an unchanged block subtree and adds its block to Flow as the last pass left it; False when
  // the subtree must be boxed.
  Boolean ReuseBoxes(TFlow* Flow);
  // Line breaking of the own flow when the box step kept its first lines (SelfFlow->Resume->From > 0): True when
  // the lines resume there (the state after the kept lines restored); otherwise the kept children are prepared as
  // a pass that boxes them would have and the lines are broken from the first (False).
  Boolean ResumeKeptLines();
  // The own flow's lines may be kept from pass to pass: a block container with nothing that reaches across its lines
  // (floats, columns, paging, flex, scrolling, generated boxes, margins that pass through it).
  Boolean KeepsLines();
  // Where the own content's coordinates start in the document.
  void ContentOrigin(Single& X, Single& Y);

  // --- Box step (element_boxes.cpp) ---------------------------------------------------------------------------
  void CalcBlockBoxes(TFlow* Flow);
  void CalcInlineBoxes(TFlow* Flow);
  // Inner size from the style and an intrinsic size, then the size of OuterRect.
  void CalcBoxSize(Single ADeltaX, Single ADeltaY, Single AMinWidth, Single AMaxWidth);
  // Set InnerWidth (InnerHeight); True when the size came from the style, the user or both offsets.
  Boolean CalcStyleWidth(Single ADeltaX, Single AMinWidth, Single AMaxWidth);
  Boolean CalcStyleHeight();
  Boolean IsFlexItem();

  // --- Coordinates, scrolling and transforms (element_geometry.cpp) -------------------------------------------
  // Local point to document point.
  TPoint ClienttoDocument(TPoint P);
  // Local point to device pixels of the drawing surface.
  TPoint ClientToDestCanvas(TPoint P);
  // Window position of the content box (where a hosted control goes). For an inline-level element the left is
  // that of Rects(0), which starts after the margin, plus the left border and the start padding.
  Integer ControlLeft();
  Integer ControlTop();
  // Whether a document rectangle meets the visible part of the surface (True without a surface).
  Boolean RectInView(const TRectF& R);
  Boolean RectInView(const TRect& R);
  Boolean InView();
  // The element stays in place on the surface when the document scrolls.
  Boolean IsFixed();
  // Scrolls this element's vertical bar so that E, a descendant, is visible.
  void ScrollIntoView(TElement* E);
  TRectF GetBoundingClientRect();
  // Rebuilds M from the transform; False when a scale factor is 0 (nothing to draw).
  Boolean CalcTransformMatrix(Single CX, Single CY);
  void RestoreTransform();
  void InitJointMatrix();
  void PointToLocal(TPointF& P);
  TPointF ParentTransformPoint(TPointF P);

  // --- Insertion (see the header comment for the Index rule) --------------------------------------------------
  // E right after the child EAfter (at the front when EAfter is nil). Raises "Element not found" when EAfter is
  // not a child of this element; E is then left exactly where it was.
  TElement* InsertAfter(TElement* EAfter, TElement* E);
  // E right before the child EBefore; "Element not found" as InsertAfter.
  TElement* InsertBefore(TElement* EBefore, TElement* E);
  // E as the last child (a child of this element moves to the end).
  TElement* Add(TElement* E);
  // Front before the first child and Back after the last, each in order (children of this element among them move
  // too): linear in the children of this element and of the parents the moved ones leave, however many move, and
  // the tree is numbered once. None may be this element, one of its ancestors or a document.
  void AdoptChildren(const std::vector<TElement*>& Front, const std::vector<TElement*>& Back);
  // InsertAfter(nil, E): E becomes the first child.
  TElement* AppendChild(TElement* E) { return InsertAfter(nullptr, E); }

  // --- HTML and text ------------------------------------------------------------------------------------------
  // AddHTML at the front of the child list; returns the first new node (nil when the HTML gave none).
  THtmlNode* InsertHTML(const String& HTML);

  // --- Navigation (nil when there is no such element) ---------------------------------------------------------
  TElement* Next() const { return AsElement(FNextSibling); }
  TElement* Previous() const { return AsElement(PreviousSibling()); }
  TElement* NextElement() const;
  TElement* PreviousElement() const;
  TElement* NextVisibleElement() const;
  TElement* NextNonEmptySibling() const;
  TElement* PreviousNonEmptySibling() const;
  Boolean IsLineElement();
  TElement* NextLineElement() const;
  TElement* PreviousLineElement() const;
  // The nearest strict ancestor of this element that is also an ancestor of AElement; never this element.
  TElement* CommonParentWith(TElement* AElement) const;
  // The deepest last descendant (this element without children).
  TElement* LastDescendant() const;

  // --- Other --------------------------------------------------------------------------------------------------
  // Registers a listener; AHandler is not owned.
  void AddEventListener(const String& Event, TObject* AHandler);
  void DeleteAllAnimations();
  // Numbers the element and its subtree from the document's counter, in pre-order.
  void RecalcIndex();
  // Text nodes (built from text, or a text element class).
  Boolean IsTextNode() { return TagType == htString || IsText(); }
  // A text element's own empty mark (no line block in the current layout); other text nodes are empty without
  // content.
  Boolean TextEmpty();
  // The part of a text node's content the document's selection covers, escaped as HTML entities.
  virtual String SelectedHTMLText();
  // The number of characters (line breaks counting 2) before the element in document order: the sum of the
  // AbsolutePositionDelta of every element before it.
  // Answered from the document's prefix sums, made again after a tree, text or layout change.
  Integer AbsoluteLinePosition();
  // The number of tagged elements after the root up to this one.
  Integer AbsoluteTagIndex();
  // The window pixel of the element's first line.
  TPoint AbsolutePosition();
  // The first character position of a text node (1); 0 for other elements.
  virtual Integer FirstChar();

  // The ascent of the element's font: where its text's top stands above the baseline.
  Single FontAscent();

 protected:
  // Adds the class names of ClassText that the document's class list lacks (a parsed element's classes).
  void NoteDocumentClasses(const String& ClassText);
  // The text element's construction: only the line-block list is made.
  struct TTextConstruction {};
  explicit TElement(TTextConstruction);
  // Shares the parent's style object (text nodes).
  void ShareStyle(TBaseElementStyle* Value);
  // The document's selection-only output decides, per element, what it writes (FastInnerHTML).
  void SelectionOnlyHTML(TFastString& FS);
  // Steps of the layout pass (element_layout.cpp).
  void ResolveMargins();
  void PrepareSelfFlow();
  void SizeFirstRun(THtLineBlock* First, TDisplayStyle D);
  Single InlineBoxBaseline(THtLineBlock* First);
  // The baseline of the box's last line of text from its border box's top, looking into its last in-flow block
  // children that have one; false when it has none.
  Boolean LastLineBaseline(Single& Baseline, Integer Depth);
  void UpdateContentHeight();
  void PlaceFloat(TFlow* Flow, THtLineBlock* B);
  void PlaceOutOfFlow(THtLineBlock* B);
  // The element has followed its new parent from Old (possibly none) into Document: what it holds of Old (a picture
  // of its image cache, a nested document's link to it) must go or follow.
  virtual void MovedToDocument([[maybe_unused]] THtDocument* Old) {}

 private:
  // The children noted as waiting for their style pass (or holding a descendant that does) since the last pass.
  void NoteChildToStyle(const TElement* Child);
  // Where the children this element's pass must look at begin: past the first ones when all the children noted
  // since its last pass are among the last few and none before them moved; 0 when every child is looked at.
  Integer ChildrenToStyleFrom(const TChildStyleNote* Note);
  // Gives the lowest index of a child it styles again (the child count when none).
  Integer RestyleNewFirstAndLast();
  // The children that the sheets' sibling conditions (positions, types, sibling combinators) may now answer
  // otherwise, after children came, went or changed: they are styled again. Those before From neither came, moved
  // nor changed since the last pass.
  void RestyleReachedSiblings(Integer From);
  // Cuts the sibling searches kept over the children back to those before the first child, from From on, that
  // came, moved or is styled again (those before From neither came, moved nor changed).
  void KeepSiblingSearchesBefore(Integer From);
  // CalcLayout once it is clear that the box is laid out (not kept from the last pass).
  Boolean CalcLayoutSteps();
  // Incremental layout (element_layout.cpp).
  Boolean ReuseUnit();
  // From: the children before it are known to be plain.
  void UpdateSubtreePlain(Integer From = 0);
  // ViewportReads: gViewportReads when the box step of the element started.
  void RememberBoxes(THtLineBlock* Block, Int64 ViewportReads);
  // What the box step last gave the box, taken back (its subtree keeps what the last layout left).
  void RestoreBoxStep();
  // The box step of the own flow: how many of the first children stand as the last pass left them (their blocks
  // are then the head of the chain); 0 when none.
  Integer KeepLinePrefix();
  // The child stands in Owner's flow as the last pass left it and may stay untouched.
  Boolean KeptInLines(TElement* Owner);
 public:
  // The records' keys: the box step's (Kept children were kept), and the line breaking's once it is over (with the
  // size and flags it started with); the records are then valid when the flow still qualifies.
  void NoteBoxKey(TFlowResume& R, Integer Kept);
  void NoteLinesKey(TFlowResume& R, Single Width, Single Height, Cardinal SizeFlagsAtStart);
  // After the line Line of Owner's flow, holding Block alone: the child could be kept as it stands.
  Boolean KeepableInLines(TElement* Owner, THtLineBlock* Block, Integer Line);
 private:
  // RealLeftFrom and RealTopFrom with the container (the element of Container, nil when none) already found.
  Single RealLeftIn(TElement* C, Single ContainerLeft);
  Single RealTopIn(TElement* C, Single ContainerTop);
  Boolean ReuseLayout(Boolean& Result);
  void RememberLayout(Boolean Result, Single LocalWidth, Single LocalHeight, Int64 Stamp, Boolean MarginsKept);
  // The style pass (style_pass.cpp).
  void BuildSelfStyleSheet();
  void SetStructuralPseudoClasses(TElementStyle* S);
  void RunKeyframes(TElementStyle* S, TCSSStyleSheet* Styles, TCSSWeightList& List);
  Boolean CalcSharedStyle();
  void BuildPseudoBox(TStyledHTMLNode*& Slot, TCSSWeightList* Rules, TCSSStyleSheet* Styles);
  void BuildBoxContent(TElement* Box, const String& Content, TCSSStyleSheet* Styles);
  // The generated content this element's content declaration gives for Owner (the element of a ::before or
  // ::after box, or the list item itself for ::marker).
  String BuildContent(TElement* Owner);
  // Attributes (element_attributes.cpp).
  void LoadLinkedStyleSheet();
  void TakeScript();
  void TakeStyleElement();

  // Takes E out of its parent's child list (not freed); its parent becomes nil.
  static void Detach(TElement* E);
  // The Index strictly between A and B (nil ends count as one whole unit away); False when none is left.
  static bool MidIndex(const TElement* A, const TElement* B, Int64& Result);
  // Gives E its Index between A and B and its descendants theirs between E and B; False when there is no room.
  static bool PlaceIndexes(TElement* E, const TElement* A, const TElement* B);
  // E joins this element's child list at Position; renumbers the document when E's Index could not be made
  // strictly ascending.
  void LinkChild(TElement* E, Integer Position, bool IndexExact);
  void TakeStyleFor(TElement* E);
  // Numbers the whole tree this element belongs to again (its document's, or the detached tree's).
  void RenumberTree();
  void ShareOrInheritStyle(THtNode* Child);
  void ConvertChildList();
  void LeaveFlows();
  void MoveToDocument(THtDocument* NewDocument);
  // The children from FirstNew to the end, with their subtrees and the node after them, ascend in Index.
  bool NewNodesAscend(Integer FirstNew);
  static bool IsCaretStop(TElement* E, bool Backward);
  // Box step parts (element_boxes.cpp).
  void CalcReplacedInlineBoxes(TFlow* Flow);
  void CalcTextInlineBoxes(TFlow* Flow);
  void SetProvisionalBaseline(THtLineBlock* Block);
  Single AvailableWidth();
  // The font of an inline element's lines: its first child's when that is text with a font, else its style's.
  THtFont* InlineFont();
};

// Inline: the layout passes ask this of every child they walk.
inline TElement* AsElement(THtNode* Node) noexcept {
  return Is<TElement>(Node) ? static_cast<TElement*>(Node) : nullptr;
}
inline TElement* TElementList::GetElement(Integer Index) const { return AsElement(GetNode(Index)); }

// A border width in whole pixels: a hairline shows as one pixel, a fraction above half a pixel is dropped.
Integer BorderPixels(Single W);

// The window cursor of a CSS cursor value (the platform's cursor identifiers; 0 is the default cursor).
TCursor CSSCursorToCursor(TCSSCursor Cursor);
// The size cursor of a resize handle (1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right); 0 for none.
TCursor SizingCursor(Integer Handle);
// The resize handle of the outer rectangle R (document pixels) under (X, Y): corners and edges reach 4 pixels
// outside and 8 inside, the middle handles are 8 pixels wide or high; 0 for none.
Integer SizingHandleAt(const TRectF& R, Integer X, Integer Y);

// An element whose class is a form input: a replaced element with a value and a disabled state.
class TBaseInputElement : public TElement {
  HT_DECLARE_CLASS(TBaseInputElement, TElement)

 public:
  // A control's frame is grey whatever the text colour.
  Cardinal GetDefaultBorderColor() override { return 0xFF808080u; }
  TBaseInputElement() = default;
  Boolean StyledOtherwiseOnPages() const override { return true; }
  Boolean IsReplacedElement() override;

  virtual String GetValue();
  virtual void SetValue(const String& Value);
  virtual Boolean GetDisabled();
  virtual void SetDisabled(Boolean Value);
  virtual String GetDisplayValue();

  String Value() { return GetValue(); }
  String DisplayValue() { return GetDisplayValue(); }
  Boolean Disabled() { return GetDisabled(); }
};

// Calls Fn for every node of a subtree in pre-order, walking without recursion.
template <class Fn>
void EachInSubtree(THtNode* Root, Fn&& F) {
  THtNode* n = Root;
  while (n) {
    F(n);
    if (n->Count() > 0) {
      n = n->GetNode(0);
      continue;
    }
    while (n != Root && !n->NextSibling()) n = n->Parent();
    if (n == Root) break;
    n = n->NextSibling();
  }
}

// As EachInSubtree, and after each element its ::before and ::after boxes with what they hold: the boxes are no
// children, yet they belong to the subtree (its document, its flows, its cached pictures) as much as the children do.
template <class Fn>
void EachInSubtreeAndBoxes(THtNode* Root, Fn&& F) {
  EachInSubtree(Root, [&F](THtNode* n) {
    F(n);
    if (TElement* e = AsElement(n))
      for (TStyledHTMLNode* box : {e->Before, e->After})
        if (box) EachInSubtree(box, F);
  });
}

}  // namespace ht

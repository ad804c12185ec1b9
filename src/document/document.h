// The document: one HTML document and the root element of its own tree. It owns what an element consults while it
// computes its style, lays itself out, paints and reacts to the pointer: the style sheet, the selection, the
// drawing surface, the event queue, the animation list, the paging state and the image cache.
//
// This is the document's first version: the fields and operations the element layer relies on, with the companions
// it names (the script adapter registry, the mouse event, the selection, scroll-bar data, the style-sheet cache).
// Style and layout passes, painting, parsing and image loading are added by the layers that build them.
//
// Threads: everything runs on the thread that owns the document, except that the animation and image-loader
// threads only raise Changed, NeedRecalc and NeedRepaint (atomics), and that the event queue is guarded by its own
// lock, which is never held while script code runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "canvas/canvas_fwd.h"
#include "canvas/canvas_scene.h"
#include "css/css_canvas_types.h"
#include "css/css_fwd.h"
#include "css/css_values.h"
#include "document/document_companions.h"
#include "document/document_fwd.h"
#include "layout/element.h"
#include "layout/layout_fwd.h"
#include "markup/html_parser.h"
#include "platform/rtl/bytes.h"
#include "platform/rtl/threads.h"

namespace ht {

class TAbstractAnimation;
class TStream;
class TStringList;
class THtStringList;

// ---- Queued element events --------------------------------------------------------------------------------------

struct THtElementEvent {
  TElement* E = nullptr;
  TElement* Target = nullptr;
  String Event;
  TShiftState Shift;
};
using THtElementEvents = std::vector<THtElementEvent>;

// ---- Selection --------------------------------------------------------------------------------------------------

// The cell-mode half of the selection: the table module carries it out (elements/tables/table_selection.cpp) and
// installs it when it starts. Without it no element is a cell of a table grid, and the cell queries answer nil and 0.
class TSelectionCells {
 public:
  // With only the end in a cell: whether a cell next to it in the grid is already selected whole.
  virtual Boolean NeighbourSelected(const TDocSelection& S, TElement* Cell) const = 0;
  // In single-table cell mode: whether E lies in the block of cells between the two ends.
  virtual Boolean InCellBlock(const TDocSelection& S, TElement* E) const = 0;
  // In cell mode: whether E is a table selected from its first cell to its last.
  virtual Boolean WholeTable(const TDocSelection& S, TElement* E) const = 0;
  // The selection's queries of the same names.
  virtual Boolean IsTopSelectedCell(const TDocSelection& S, TElement* E) const = 0;
  virtual TElement* SelectedTable(const TDocSelection& S) const = 0;
  virtual TElement* TopCell(const TDocSelection& S) const = 0;
  virtual TElement* FirstCell(const TDocSelection& S) const = 0;
  virtual TElement* LastCell(const TDocSelection& S) const = 0;
  virtual Integer SelectedRows(const TDocSelection& S) const = 0;
  virtual Integer SelectedCols(const TDocSelection& S) const = 0;

 protected:
  ~TSelectionCells() = default;
};

// The selection by its two ends (an element and a position at each), as the user made them.
class TDocSelection : public TObject {
  HT_DECLARE_CLASS(TDocSelection, TObject)

 public:
  explicit TDocSelection(THtDocument* ADocument) : FDocument(ADocument) {}

  TElement* StartElement() const { return FStartElement; }
  TElement* EndElement() const { return FEndElement; }
  void SetStartElement(TElement* E);
  void SetEndElement(TElement* E);

  Boolean Empty() const;
  Boolean Inverted() const;
  TElement* RealStartElement() const;
  TElement* RealEndElement() const;
  Integer RealStartPos() const;
  Integer RealEndPos() const;
  void Clear();
  void Invert();
  Boolean InSelection(TElement* E) const;
  Boolean FullSelected(TElement* E) const;
  Boolean PartiallyInSelection(TElement* E) const;
  // Cell mode (answered by the table module, TSelectionCells).
  Boolean IsTopSelectedCell(TElement* E) const;
  // In single-table cell mode, the table of the start cell; nil otherwise.
  TElement* SelectedTable() const;
  // Replaces the selected characters of a one-element selection.
  void SetText(const String& Value);
  // Whether (X, Y) lies on one of the two touch markers; Left tells which.
  Boolean AtPoint(Integer X, Integer Y, Boolean& Left) const;

  // --- Absolute positions: character counts over the whole document, so that they survive a re-parse ----------
  // Text ends count their visible characters 1-based; any other end adds its position (0 before, 1 after).
  Integer GetAbsoluteStart() const;
  Integer GetAbsoluteEnd() const;
  Integer AbsoluteStart() const { return GetAbsoluteStart(); }
  Integer AbsoluteEnd() const { return GetAbsoluteEnd(); }
  // The element that holds the count becomes the end; a start past the document changes nothing, an end past it
  // becomes the end of the last element.
  void SetAbsoluteStart(Integer Value);
  void SetAbsoluteEnd(Integer Value);
  // Keeps the ends as absolute positions (-1: nothing selected); RestoreSelection sets them again, clearing the
  // selection when the kept start no longer lies in the document.
  void SaveSelection();
  void RestoreSelection();

  // --- Whole-document and text changes --------------------------------------------------------------------------
  void SelectAll();
  Boolean GetAllSelected() const;
  Boolean AllSelected() const { return GetAllSelected(); }
  // Moves the ends onto the nearest caret stops inside the selection.
  void ShrinktoText();

  // --- Queries --------------------------------------------------------------------------------------------------
  // The smallest element around the selection (asserts that there is a start; check Empty first).
  TElement* TopElement() const;
  TElement* TopCell() const;
  TElement* FirstCell() const;
  TElement* LastCell() const;
  TElement* LastSelected() const;
  Integer SelectedRows() const;
  Integer SelectedCols() const;
  // The element itself when it is a table cell ("td", "th"), else its nearest cell ancestor; nil when none.
  static TElement* CellOf(TElement* E);
  // The nearest "table" above an element (the element itself not counted); nil when none.
  static TElement* TableOf(TElement* Cell);
  // The table module's cell mode; nil before the module starts.
  static const TSelectionCells* CellModule();
  static void SetCellModule(const TSelectionCells* Module);
  Integer SelectedFontCount() const;
  Integer VisibleLength() const;

  Integer StartPos = 0;
  Integer EndPos = 0;
  TPointF LeftPoint;
  TPointF RightPoint;
  Boolean CellMode = false;
  Boolean SingleTable = false;
  // What SaveSelection kept; public so that a kept selection can be carried to a document made again.
  Integer FSavedStart = -1;
  Integer FSavedEnd = -1;
  Boolean FSavedCellMode = false;

 private:
  void UpdateCellMode();
  // Both ends and positions at once, through the cell-mode update, without looking at the ends they replace.
  void SetEnds(TElement* AStart, Integer AStartPos, TElement* AEnd, Integer AEndPos);
  // Puts the ends into document order.
  void Order();
  THtDocument* FDocument;
  TElement* FStartElement = nullptr;
  TElement* FEndElement = nullptr;
};

// ---- The document -----------------------------------------------------------------------------------------------

using TElementNotifyEvent = std::function<void(TElement* Sender)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using THtGetParamEvent = std::function<String(TElement* Element, const String& Param)>;
using THtDragEndEvent = std::function<void(TElement* Element, TPoint Point)>;
using TSpellCheckEvent = std::function<Boolean(TElement* Element, const String& Word)>;

using TGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
using TNewPageEvent = std::function<Boolean(TObject* Sender, Integer Page)>;
using THtTableColumnMoveEvent = std::function<void(TElement* Table, Integer OldIndex, Integer NewIndex)>;
using THtCreateControlEvent = std::function<void(TObject* Sender, TElement* Element, TObject*& Control)>;
using TAfterControlCreated = std::function<void(TElement* AElement, TObject* AControl)>;
using TAniNotifyEvent = std::function<void(TObject* Sender, TAbstractAnimation* AAnimation)>;
using THtSceneNotifyEvent = std::function<void(TObject* Sender, THtCanvasScene& Scene)>;

// How Parse decides quirks mode: by the doctype (qmAuto), always standards (qmDocType), or quirks unless a doctype
// says otherwise (qmQuirks).
HT_ENUM(THtQuirksMode, qmAuto, qmDocType, qmQuirks)
HT_ENUM(TTouchMarkerTracking, tmNone, tmLeft, tmRight)
HT_ENUM(THtDocumentOption, hoAddColMarks, hoAddRowMarks)
using THtDocumentOptions = TSet<THtDocumentOption, Byte>;

// The four page margins in whole pixels: top, right, bottom, left.
struct THtPageMargins {
  Integer Top = 15, Right = 15, Bottom = 15, Left = 15;
};

class THtDocument : public TElement {
  HT_DECLARE_CLASS(THtDocument, TElement)

 private:
  // The first member, so that it outlives the others (Passes()).
  std::unique_ptr<TIncrementalPasses> FPasses;

 public:
  // ACanvasClass nil takes HtDefaultCanvasClass; with neither, Exception "No canvas class provided to HTML
  // document". AThreaded gives the document a private font collection.
  explicit THtDocument(THtCanvasClass ACanvasClass = nullptr, Boolean AThreaded = false);
  // Frees what the document owns, then the tree (whose elements no longer reach the document).
  ~THtDocument() override;
  // The root style is displayed block; the document is its own container.
  void AfterConstruction() override;

  // --- State flags ----------------------------------------------------------------------------------------------
  Boolean Active = true;
  Boolean Destroying = false;
  std::atomic<Boolean> Changed{false};
  std::atomic<Boolean> NeedRecalc{false};
  std::atomic<Boolean> NeedRepaint{false};
  Boolean FIndexesStale = false;
  Boolean FInLayout = false;
  Boolean FDisplayChanged = false;
  // Written by the animation thread too.
  std::atomic<Boolean> SubscribedtoAnimation{false};
  // The thread that made the document, which alone lays it out, paints it and frees it: the animation thread's
  // main-thread pass updates only the main thread's documents.
  const std::thread::id OwnerThread = std::this_thread::get_id();
  Boolean Calculating = false;
  Boolean Painting = false;
  // Read by the animation thread: a hidden document is not advanced.
  std::atomic<Boolean> Visible{true};
  Boolean EditorMode = false;
  Boolean TouchEnabled = false;
  TObject* TagObject = nullptr;  // the host's; not owned
  THtDocumentOptions Options;
  // Set once the script adapter's OnLoad ran (once per document).
  Boolean FLoadEventFired = false;

  // --- Content and style ----------------------------------------------------------------------------------------
  TElement* BodyElement = nullptr;
  std::unique_ptr<TCSSStyleSheet> Styles;
  std::unique_ptr<TCSSStyleSheet> FMessageContainerRules;
  Boolean SharedStyles = true;
  std::unique_ptr<THtStringList> DocumentClasses;
  TCSSMedia Media = cmScreen;
  Integer ClientWidth = 0, ClientHeight = 0;
  Integer ScaledClientWidth = 0, ScaledClientHeight = 0;
  Integer DeviceWidth = 0;
  Integer DocumentWidth = 0, DocumentHeight = 0;
  String DefaultFontName = u"Times New Roman";
  THAlign DefaultTextAlign = thStart;
  Cardinal DefaultTextColor = 0xFF000000u;
  Cardinal DefaultBackgroundColor = 0xFFFFFFu;
  Boolean DefaultColorOnly = false;
  Single DefaultFontSize = 16;
  Integer MaxNonBreakPart = 10;
  Single Opacity = 1;
  // Size factor of fonts and of replaced elements' intrinsic sizes; fit-in-one-page printing lowers it.
  Single FZoom = 1;
  THtFontCollection* FontCollection = nullptr;
  // Base of relative file names (linked sheets, fonts, local images).
  String CurrentFile;
  Boolean FQuirksMode = true;
  THtQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
  // qmQuirks turns quirks mode on, qmDocType off; qmAuto leaves it as the last parse set it.
  void SetQuirksModeSelector(THtQuirksMode Value);
  // From the "title" element at parse time.
  String Title;
  // Each declaration met before the root ("<!DOCTYPE html>" ...), in order; nil until the first.
  TStringList* ProcessingInstructins() const { return FProcessingInstructins.get(); }
  THtmlEncoding Encoding = heUTF16;
  Integer Codepage = 0;
  // Whether the layout depends on the viewport beyond media queries: every pass then restyles.
  Boolean DependOnViewport = false;
  std::unique_ptr<TCSSWeightList> ElementWeights, BeforeWeights, AfterWeights;
  Boolean EnableAnimations = true;
  std::unique_ptr<TElementList> FTransitionElements;
  Boolean HasFixedAttachment = false;

  // --- Drawing --------------------------------------------------------------------------------------------------
  std::unique_ptr<THtCanvas> Surface;
  // The back buffer of double-buffered painting; made by the first paint.
  std::unique_ptr<THtBitmap> B;
  TObject* Control = nullptr;  // the host control; nil without one
  THtDocument* ParentDocument = nullptr;  // the outer document of a nested one; not owned
  Boolean DoubleBuffered = false;
  Integer PrintDPI = 96;
  // The scene of the last Draw; its ViewPort is the last layout viewport in device pixels.
  THtCanvasScene Scene;
  // The surface's cached scene is valid.
  Boolean fCacheReady = false;
  Boolean ForceFullRepaint = false;
  Boolean AdaptiveZoom = false;
  Integer PaintCount = 0;
  Integer DefaultCursor = 0;
  Boolean BackgroundImageLoading = false;
  Boolean LazyImageLoading = false;
  // Reads no local file (style sheets, fonts, images, GetURL's files): the document of an SVG picture, which has no
  // file of its own and must not read from the program's folder what the document showing the picture could not.
  Boolean NoLocalFiles = false;
  // What the document may load for its content (load_budget.h): web requests, bytes and decoded pixels. A frame's
  // document takes the budget of the document holding it.
  std::shared_ptr<THtLoadBudget> LoadBudget;
  Integer DPI() const { return FDPI; }
  // Also the surface's DPI.
  void SetDPI(Integer Value);
  Boolean Transparent() const { return FTransparent; }
  void SetTransparent(Boolean Value);
  void SetDesignerSelectionColor(Cardinal Value);
  // The scene's target.
  TObject* DestCanvas() const { return Scene.Canvas; }
  Single FDocOffsetX = 0, FDocOffsetY = 0;
  TRectF FViewPortF;
  TElementNotifyEvent BeforeElementDraw;

  // --- Paging ---------------------------------------------------------------------------------------------------
  // Read by the animation thread.
  std::atomic<Boolean> Paged{false};
  Integer Page = 0;
  Integer ForcedPage = 0;
  Integer HPage = 0;
  Single PageWidthMM = 0, PageHeightMM = 0;
  Single PageWidthPixels = 0, PageHeightPixels = 0;
  Integer NextRealTop = 0;
  Boolean RepeatPage = false;
  Boolean FitInOnePage = false;
  THtPageMargins PageMargins;
  TCSSOrientation FNextPageOrientation = coDefault;
  Single FFootNoteHeight = 0;
  // Added to the top of the bottom margin area when running footers are placed; paging sets it.
  Single FFooterOffset = 0;
  Boolean PageHasContent = false;
  Integer PageBreakCount = 0;
  Boolean ShowPageBreaks = false;
  // ForcedPage when the current page began: a page that is continued keeps it.
  Integer FSavedForcedPage = 0;
  // Written directly; read through GetOrientation, which styles the @page rule first.
  TCSSOrientation Orientation = coPortrait;
  // GetOrientation has styled the @page rule since the last parse.
  Boolean FOrientationRead = false;
  // The section in force: the first one when paging begins, then the last one drawn. Not owned.
  TPageBreakElement* FCurrentSection = nullptr;
  // The sections that took an earlier section in this paging run (a freed section is taken out of their chain).
  std::vector<TPageBreakElement*> FChainedSections;
  // GeneratePagesForPrint makes at most this many pages (below 1 counts as 1), so that content which never fits a
  // page cannot page forever.
  Integer PageLimit = 10000;

  // --- Layout ---------------------------------------------------------------------------------------------------
  TCriticalSection FLayoutLock;
  // The flow the document's own box is laid into; made by the first layout pass.
  std::unique_ptr<TFlow> FRootFlow;
  // The notes of the incremental passes (layout/incremental_passes.h): versions of positions and styles, the
  // paint preparation lists, the inputs of the last style pass, the fixed rectangles.
  TIncrementalPasses& Passes() const { return *FPasses.get(); }
  // What a style pass depends on besides the tree (the sheets and their changes, the media, the viewport where
  // size queries read it, paging, the default font size, the body, the zoom), to compare with the last whole pass.
  std::vector<Int64> StyleInputs() const;
  // The inputs the last style pass over the whole tree (or the incremental passes since) styled every element
  // with; empty when not known.
  std::vector<Int64> FStyledWith;
  // Set once a length in viewport units is converted (element.cpp, which sets it too): a style may then hold a
  // font size or border converted for the viewport of its pass, which the print restyle converts again.
  Boolean FViewportRead = false;
  // Whether a print restyle would give every element the style it has now (document_styles.cpp).
  Boolean ScreenStylesHoldForPrint();
  // Takes the styles as the print restyle would leave them, where ScreenStylesHoldForPrint said they hold.
  void TakeScreenStylesForPrint();

  // --- Selection and editing ------------------------------------------------------------------------------------
  std::unique_ptr<TDocSelection> Selection;
  Boolean EnableSelection = true;
  Boolean HideSelection = false;
  Boolean BlendedSelection = false;
  Integer SelectHandleStyle = 0;
  Cardinal HighlightTextColor = 0xFFFFEF80u;
  Boolean HighlightCurrentBlock = false;
  TTouchMarkerTracking TouchMarkerTracking = tmNone;
  Boolean SpellChecking = false;
  Boolean ShowImages = true;
  Cardinal DesignerSelectionColor = 0;
  Boolean DesignerGrid = false;
  TElement* ActiveTable = nullptr;
  Integer Cursor = 0;
  // Set while only the selection is written out (GetSelectedHTML).
  Boolean FSelectionOnly = false;
  // Attribute scripts ("onclick" ...) run only when the host allows them; HTML from a message never runs script.
  Boolean EnableAttributeScripts = false;

  // --- Pointer state --------------------------------------------------------------------------------------------
  std::unique_ptr<THtMouseEvent> Event;
  TElement* DragElement = nullptr;
  TPoint DragPoint;
  Integer DragX = 0, DragY = 0;
  TElementPosition FDragElementPosition = epStatic;
  TElement* SizingElement = nullptr;
  Integer FUserWidth = 0, FUserHeight = 0;
  Byte FSizingHandle = 0;
  Boolean FFreeResize = false;
  Boolean EnableResize = true;
  Boolean ProportionalImageResize = false;
  // Set when an image resize starts with Shift held: the aspect ratio is not kept (the resize crops).
  Boolean FCropMark = false;
  TElement* FHoverElement = nullptr;
  TElement* FMouseDownElement = nullptr;
  THtElementEvents FElementEvents;
  TCriticalSection FEventLock;
  // The element under the pointer during a drag and its ancestors, innermost first, as the last move found them.
  std::vector<TElement*> FDragOverElements;
  // The rounded document offsets at button down: a release after the view scrolled farther is no tap.
  TPoint FMouseDownOffset{0, 0};
  // Set while ProcessElementEvents runs: a dispatch asked for from inside an event returns at once, and what the
  // event queued waits for the next dispatch.
  Boolean FDispatchingEvents = false;
  // Elements a drop took out of the tree (a group tag on a table header) while the mouse handling still runs on them;
  // freed when the outermost ProcessElementEvents ends, or with the document.
  std::vector<std::unique_ptr<TElement>> FReleasedElements;

  // --- Events ---------------------------------------------------------------------------------------------------
  THtGetParamEvent OnGetParam;
  TNotifyEvent OnURLEnter, OnURLExit;
  TElementNotifyEvent OnElementEnter, OnElementExit, OnElementDeleted;
  THtDragEndEvent OnElementDragEnd;
  TSpellCheckEvent OnSpellCheck;
  TGetUrlEvent OnGetUrl;
  TGetImageEvent OnGetImage;
  TGetImageObject OnGetImageObject;
  TNotifyEvent OnRepaint;
  TNotifyEvent OnClick;
  // Named so because the element's BeforePaint operation has the plain name.
  TNotifyEvent OnBeforePaint;
  // Raised by a layout pass after which the content is more than a pixel wider, narrower, taller or shorter.
  TNotifyEvent OnSizeChanged;
  TElementNotifyEvent OnElementResizeEnd, OnShowResizeHint;
  THtDragEndEvent OnElementDragMoved;
  TNewPageEvent OnNewPage;
  THtTableColumnMoveEvent AfterTableColumnMoved;
  THtCreateControlEvent OnCreateControl;
  TAfterControlCreated AfterControlCreated;
  // Lets "control" elements take a control of the host's form by their "name" and read component text from their
  // content. Off by default: markup from outside (a message) must never reach the form's own controls or make
  // objects of its choosing; only a host that shows its own markup turns it on.
  Boolean TrustControlMarkup = false;
  // Confines messages: a host that shows strangers' markup (the chat) turns it on, so that no message escapes its
  // balloon. Every element of a class in MessageClasses is a message's container: it is positioned, clips what
  // overflows it and is a stacking context, whatever the document's rules say (an inline one becomes an inline
  // block, a box that can clip), so the message's layers stay inside it. Fixed and running boxes are placed as
  // absolute ones, inside their container rather than against the window.
  Boolean ConfineMessages = false;
  std::vector<String> MessageClasses;
  // Whether E is a message's container (ConfineMessages on and E of one of MessageClasses).
  Boolean IsMessageContainer(TElement* E) const;
  // The declarations every container gets, above any of the document's: made on first use.
  TCSSStyleSheet* MessageContainerRules();
  TAniNotifyEvent OnAnimationEnd;
  TAfterImageLoadedEvent AfterImageLoaded, OnImageLoadedFailed;
  THtSceneNotifyEvent BeforeBeginScene, BeforeEndScene;

  // --- Properties -----------------------------------------------------------------------------------------------
  THtCanvasClass CanvasClass() const { return FCanvasClass; }
  // A new surface of the class (keeping the scale factor). Unless one class records for the other, fonts and
  // images follow the new class. Raises "Cannot change canvas class while loading images" while background loads
  // are pending.
  void SetCanvasClass(THtCanvasClass Value);
  const String& HighlightText() const { return FHighlightText; }
  // Stored lower-cased.
  void SetHighlightText(const String& Value);
  // Whether a paint must draw the whole viewport (fixed backgrounds, or the host asks for it).
  Boolean NeedFullRepaint() const { return HasFixedAttachment || ForceFullRepaint; }
  // Marks the surface's cached scene stale, when the surface keeps one.
  void ResetCache();
  Integer DocOffsetX() const;
  Integer DocOffsetY() const;
  TElement* Body() const { return BodyElement; }
  // Made on first use from the shared object's adapter class; nil when the host set that to nil.
  THtScriptAdapter* ScriptAdapter();
  // Frees an owned adapter and keeps the given one, not owned.
  void SetScriptAdapter(THtScriptAdapter* Value);
  THtScriptAdapter* ExistingScriptAdapter() const { return FScriptAdapter; }

  // --- Document order -------------------------------------------------------------------------------------------
  // The element counter, advanced by one.
  Integer GenIndex() { return FNextIndex++; }
  // Renumbers the whole tree 0, 1, 2 ... in document order.
  void RecalcIndexes();

  // --- Virtual operations added by the document, in slot order -----------------------------------------------
  // Parses the whole text into the (empty) document, once: declarations before the root, quirks mode, the tree,
  // its normalisation, then the sheet's quirks rules, imports, fonts and extensions, and the first style pass.
  // A second call raises "THtDOcument.Parse should be called only once" and leaves the tree as it was.
  virtual void Parse(const String& HTML, THtmlEncoding AEncoding, Integer ACodePage);
  // One animation tick of Step milliseconds (the animation thread calls it).
  virtual void Animate(Integer Step);
  // The repaint request: while a paint runs only NeedRepaint; otherwise the host's OnRepaint, or the paint pass at
  // once on the last scene; NeedRepaint is clear afterwards.
  virtual void Repaint();
  // A new element of the registry's class for the tag, not inserted; the caller owns it.
  virtual std::unique_ptr<TElement> CreateElement(const String& ATag);
  // A new text element holding AContent, not inserted; the caller owns it.
  virtual std::unique_ptr<TElement> CreateTextNode(const String& AContent);
  // The node's parse: the document's Parse with the encoding unknown.
  void Parse(const String& HTML) override;
  // The element layer's setters, then the tree is normalised again (the document stays the "html" node).
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  // While Parse builds the tree: a body start tag at the top level carries on the body built first, when nothing
  // between them would be ordered otherwise by the normalisation, and the attributes the body lacks are taken.
  THtmlNode* BodyToContinue(THtmlParser* HP) override;
  // After a reset the root's font size is the document's default again.
  void ResetStyle() override;

  // --- Passes (filled in by the layers that build them) --------------------------------------------------------
  // Renumbers when stale, clears StyleCalculated, runs CalcStyle with Styles.
  void RecalcStyles();
  // The style pass over the whole tree: under the layout lock, with the in-pass mark set (FInLayout) and the
  // sheets' @media rules chosen for Media, ClientWidth and DeviceWidth.
  Boolean CalcStyle(TCSSStyleSheet* AStyles) override;
  // CalcSize on the last viewport; the cached scene is stale afterwards.
  void Recalc();
  // RecalcIndexes, RecalcStyles, Recalc (twice when the first leaves NeedRecalc set), then Repaint.
  void Refresh();
  // The layout pass for a viewport in device pixels (document_layout.cpp); nothing while one runs. The client size
  // is the viewport's at 96 dpi.
  void CalcSize(const TRect& AViewPort);
  // CalcSize on (0, 0, AWidth, AHeight).
  void CalcSize(Integer AWidth, Integer AHeight);
  // The same pass stopped after the box step: the sizes the box step gives, before lines are laid out (the
  // developer driver's box listing).
  void CalcSizeToBoxStep(Integer AWidth, Integer AHeight);
  // The layout again without the style pass and the box step (document_layout_pass.cpp); nothing while a pass
  // runs. It takes no lock.
  void RecalcLayout();
  void ParseStyles(const String& Text) override;

  // --- Animations -----------------------------------------------------------------------------------------------
  // The list owns the running animations; additions, removals and reads run under the animation lock (the
  // animation thread reads the list too). Registering the document with the animation thread comes with the
  // document's animation step.
  void AddAnimation(TAbstractAnimation* A);
  void RemoveAnimation(TAbstractAnimation* A);
  // Removes every animation of E except AExcept.
  void DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept);
  Integer AnimationCount();
  // Removes and frees every animation, the last first.
  void DeleteAllAnimations();
  // Calls Fn for every animation of the list, under the animation lock (the animation step and diagnostics).
  void ForEachAnimation(const std::function<void(TAbstractAnimation*)>& Fn);
  // The lock of the animation list; the style pass also reads and refills keyframe clocks under it.
  TCriticalSection& AnimationLock() { return *FAnimationLock; }
  // Registers the document with the process-wide animation thread (AnimationThread(), made on first use), once
  // until the thread drops it; the paint pass calls it after an animated image too.
  void SubscribetoAnimation();
  // The host's OnAnimationEnd, then "transitionend" queued on A's element, and A's transition stops running. Runs
  // on the animation thread under the animation lock.
  void DoAnimationEnd(TAbstractAnimation* A);
  // Mirrors efHasAnimatedImages for the animation thread (the flag word itself is the main thread's); set when the
  // document subscribes.
  std::atomic<Boolean> HasAnimatedImages{false};
  // Turns what the animation step noted into SetStyleCalculated(False) on the elements whose animations changed
  // their style; the style pass calls it first.
  void ApplyAnimatedStyles();
  // Leaves the animation thread: once it returns no tick sees the document.
  void UnsubscribeFromAnimation();

  // --- Running elements, footnotes, paging ------------------------------------------------------------------------
  void AddRunningElement(TElement* E);
  void AddFootNote(TElement* E);
  const std::vector<TElement*>& RunningElements() const { return FRunningElements; }
  const std::vector<TElement*>& FootNotes() const { return FFootNotes; }
  // The document y of the usable bottom of the current page (the inner bottom of the document when not paged).
  Single PageBottom();
  // The bottom of the body's last line below the top page margin; that margin alone without lines.
  Single LastPageHeight();
  // Paging (document_paging.cpp): BeginPaging, NextPage until it answers False, EndPaging.
  TCSSOrientation GetOrientation();
  // Page size and orientation from a "size" text ("A4 landscape", "150mm 200mm" ...).
  void SetPageSize(const String& SizeText);
  // Page size, orientation and fit flag from the @page rule (or CustomPageSize), and the margins the running
  // header and footer need. DefaultMarginMM is not used.
  void GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize, Single DefaultMarginMM);
  // The margins of the page about to be laid out: @page, the current section's "margins", running elements.
  void CalcPageMargins();
  void BeginPaging(Single APageWidthMM, Single APageHeightMM, Boolean AFitInOnePage, Integer ATopOffset);
  // Lays out and records one page; False when nothing is left for a further page.
  Boolean NextPage(Integer TopOffset);
  void EndPaging();
  // The whole run, at most PageLimit pages; a size of 0 takes the @page size, or A4.
  void GeneratePagesForPrint(Single APageWidthMM, Single APageHeightMM, Boolean AFitInOnePage, Integer ATopOffset);

  // --- Resources ------------------------------------------------------------------------------------------------
  // OnGetUrl's answer (else the shared object's); empty without a handler, on failure, for text longer than a local
  // text file may be, or past the load budget.
  String GetURL(const String& Url, TElement* Element);
  // The same for any size up to MaxSize characters (GetURL: a local text file's limit); the answer counts against
  // the load budget, and an answer past either is dropped.
  String FetchURL(const String& Url, TElement* Element, Int64 MaxSize);
  // The image for a URL (document_images.cpp): a data URL, the cache, a named source, the background loader,
  // OnGetImageObject, a URL-only image, OnGetImage, a local file (only without OnGetImage and OnGetUrl), GetURL.
  // Every answer is cached, nil included; nil when none.
  THtImage* GetImage(const String& Url, TElement* Element, Boolean SetURLOnly);
  // Renders SVG text (or, without text, Bytes read as text) into Image as a recorded vector picture through a
  // nested document on the recording canvas: laid out in 300 x 150, sized by its content (an empty side 1000).
  // Safe on the image loader's thread: the nested document has fonts of its own. The nested document reads no local
  // file, and pictures nest at most a few deep on a thread: a deeper one raises (the image fails).
  static void RenderSvgImage(THtImage* Image, const THtBytes& Bytes, const String& Text);
  // The name the custom-font loader registered an @font-face family under; Family itself otherwise (a reference
  // to one of them: valid while Family and the style sheets are).
  const String& GetCustomFontName(const String& Family);
  // True without a cache; False while a cached image waits for a background load.
  Boolean AllImagesLoaded();
  // Detaches every cached image from the tree, then frees the cache.
  void ClearSharedImages();
  // ClearSharedImages when a cache exists.
  void ResetImageCache();

  // --- HTML text and files (document_files.cpp) -------------------------------------------------------------------
  // The processing instructions, then the children; the document's own tags only when it has a tag, two children
  // or more and no "html" child. Styles are brought up to date first.
  String GetOuterHTML() override;
  // The same indented by Spaces blanks per level, without the style pass.
  String FormattedHTML(Integer Spaces);
  // heDefault and heUTF8 as UTF-8, heANSI in the system code page, heUTF16 as UTF-16.
  void SavetoFile(const String& FileName, THtmlEncoding AEncoding);
  // Each writer announces its own encoding for the duration of the save and puts Encoding and Codepage back
  // afterwards, also when it raises. Text without an "html" root is wrapped in one (not by the ANSI stream writer).
  void SaveToFileUTF8(const String& FileName);
  void SavetoFileUnicode(const String& FileName);
  // In ACodePage (the system code page when 0); characters it cannot hold become "?". A code page that is not ASCII
  // compatible (UTF-16, UTF-7, the ISO-2022 family) raises EEncodingError before the file is touched.
  void SaveToFileANSI(const String& FileName, Cardinal ACodePage);
  // 7-bit text, every code unit from 128 on as a decimal numeric reference.
  void SaveToFileANSIEncoded(const String& FileName);
  void SaveToStreamANSIEncoded(TStream& AStream);
  void SavetoStream(TStream& AStream, THtmlEncoding AEncoding);
  // Linked style sheets (OnGetUrl, or the shared object) and, with OnGetImage, pictures are written into the
  // folder FileName + ".files" and the references point there; then SavetoFile. One that fails keeps its reference.
  void SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding);
  // A byte-order mark chooses the decoding (and the parse encoding); every line ends in CR LF. Damaged text
  // behind a mark and files over the size limit raise.
  void LoadfromFile(const String& FileName);
  // The rest of the stream from its position: a mark, else AEncoding (heANSI in ACodePage when valid).
  void LoadfromStream(TStream& AStream, THtmlEncoding AEncoding, Integer ACodePage);
  // Every "img" whose cached picture is loaded and has file bytes gets them as a Base64 data URL.
  void EmbedAllImages();
  // The file's bytes (".bmp" in any case re-encoded as a 24-bit BMP); empty for a blank name or on any failure.
  static THtBytes ImageFiletoBytes(const String& FileName);
  // The encoded bytes of entry Index of an image list: PNG bytes for a TCustomImageList (empty for an index out of
  // range), else what the default canvas class answers (document_image_list.cpp).
  static THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index);
  // The file's bytes widened one character per byte; empty on any failure.
  static String ImageFiletoString(const String& FileName);

  // --- Head and style utilities (document_head.cpp) --------------------------------------------------------------
  // The head element, made as the first child of the "html" element (or of the document) when there is none.
  TElement* Head();
  // Every "style" element.
  IHtNodeListPtr StyleSheets();
  // A new element added to the document's "head" child (the document without one); its content is not parsed.
  TElement* AddStyleElement(const String& StyleContent);
  TElement* AddScriptElement(const String& ScriptContent);
  // Presentational attributes become declarations appended to each element's "style" and are removed.
  void ConvertAttributesToStyle();
  // The CSS property table as an indented XML table, rows sorted by name.
  static String SupportedCSSProperties();

  // --- Queries and text search (document_queries.cpp) ------------------------------------------------------------
  // Lookups in document order after the document itself: the first element whose "id" is AID exactly (nil when
  // none); every such element; every element whose attribute AttrName is AttrValue exactly (an absent attribute
  // counts as empty).
  TElement* GetElementbyId(const String& AID);
  void GetElementsbyID(const String& ID, THtNodeList& List);
  void GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList& List);
  // The AIndex-th tagged element from the document (0: the document); nil past the last.
  TElement* ElementbyAbsoluteTagIndex(Integer AIndex);
  // The caret stop holding a document-wide character position; with SelectRight a position at an element's end
  // answers the next caret stop. -1 and an empty document give nil.
  TElement* GetElementbyAbsolutePosition(Integer Value, Boolean SelectRight);
  // The text block at a document-wide character position; CharPos becomes the character index in its element.
  THtLineBlock* GetLineBlockbyAbsoluteCharPosition(Integer& CharPos);
  // Words of the laid-out document for spell checking and replacement: the first word, then the next one after W
  // (with LettersOnly only words that start with a letter).
  Boolean GetFirstWord(THtWord& W) override;
  Boolean GetNextWord(THtWord& W, Boolean LettersOnly);
  // Replaces W by NewText through the selection; W becomes the first word at or after W's old start.
  Boolean ReplaceWord(THtWord& W, const String& NewText);
  // Text from StartElement on, down or up; TextPos is the position to start at in StartElement and becomes the
  // 1-based position of the hit in the element answered (0 and nil without one).
  TElement* FindText(const String& Text, Integer& TextPos, TElement* StartElement, Boolean Down,
                     Boolean CaseSensitive);
  // False when a form input carries the :invalid pseudo-class.
  Boolean FormValid();
  // The name=value lines of the named form inputs (the list is owned by the document). Setting writes every line's
  // value into every input of that name.
  TFormValuesList* FormValues();
  void SetFormValues(const TStringList& Value);
  // The selected text: CR LF between blocks, one blank between table cells.
  String SelectedText();
  // The HTML of the selection (each element decides in FastInnerHTML what of it is selected).
  String GetSelectedHTML();
  // The headings h1 to h5 in document order, each as an element with the heading's tag that holds its text both as
  // its "content" attribute and as its text.
  String CreateTableofContents();
  // Every occurrence of each word of s as a numbered paragraph with a link to its place, under the last "h2" seen;
  // "<h3>-</h3>" when there is none. AllWords is not consulted.
  String CreateSearchResult(const String& s, Boolean AllWords);

  // --- Selection output -----------------------------------------------------------------------------------------
  // Keeps the selected pieces of the pass in reading order (document_paint.cpp).
  void AddSelectionRect(const TRectF& R);
  const std::vector<TRectF>& SelectionRects() const { return FSelectionRects; }

  // --- Painting (document_paint.cpp) ------------------------------------------------------------------------------
  using TElement::Draw;
  // Paints into the host's target: a request while a paint runs only sets NeedRepaint; styles and layout are brought
  // up to date first. Painting is clear afterwards, also when the pass raises.
  void Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, Single ADocOffsetX, Single ADocOffsetY,
            uintptr_t AWindowHandle);
  // The same over DrawRect (negative left and top of the clip held at 0), offsets 0, no window.
  void Draw(TObject* Canvas, const TRect& DrawRect);
  // The main paint pass on Scene. From BeginScene on, a raising step still ends the scene.
  void PaintDocument();
  // Paints the tree into another surface inside a scene the caller has begun there; the own surface is put back.
  void RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene);
  // Every element under a viewport point, topmost layer first, each once.
  IHtNodeListPtr ElementsFromPoint(Single x, Single y);
  // The recorded text under (X, Y) of a recorded page; nil without a recording surface or such a page.
  THtMetaTextRec* GetMetaTextRecAt(Integer Page, Single X, Single Y);
  // Steps of the pass, each on the surface inside the scene.
  void PaintBlendedSelection();
  void PaintTouchMarkers();
  void PaintResizeHint();
  void PaintFootNotes();
  void PaintRunningElements();
  void PaintRunningElement(TElement* E);
  // The whole-pixel document offsets the surface's cached scene was made for, and whether it holds the whole
  // document.
  TPoint FCachedOffset{0, 0};
  Boolean FWholeDocumentCached = false;

  // --- Pointer and events (document_input.cpp) ------------------------------------------------------------------
  // The host's mouse entry points, in viewport pixels: button down (Down) or up, moves, and the wheel. Each ends by
  // running the queued element events. Exceptions of a move are swallowed; those of buttons and the wheel reach the
  // host.
  void OnMouseDown(Integer X, Integer Y, Boolean Down, TShiftState Shift);
  void OnMouseMove(Integer X, Integer Y, TShiftState State);
  void OnMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  // The element and caret position nearest a document point (nil and 0 when none).
  void GetNearestElement(Integer x, Integer y, TElement*& E, Integer& CharPos);
  void DoElementEnter(TElement* E);
  void DoElementExit(TElement* E);
  void DoOnClick(TElement* E, TShiftState Shift);
  void QueueElementEvent(TElement* E, const String& EventName, TShiftState Shift);
  // Takes the whole queue under the lock, then runs it outside the lock: events whose element is gone are skipped,
  // and a stopped propagation (a script's, or a link's click) ends the run. One dispatch at a time: asked for while
  // one runs, it returns at once and what was queued meanwhile waits for the next. Without a script adapter the
  // queue is dropped.
  void ProcessElementEvents();
  void ClearElementsEvents();
  // Detaches E from its parent now and frees it once the mouse handling has returned (document_hit.cpp).
  void FreeAfterMouseHandling(TElement* E);
  // Frees the elements FreeAfterMouseHandling took.
  void FreeReleasedElements();
  // Forgets E everywhere the document refers to it (called by the element's destructor).
  void RemoveElementReferences(TElement* E);
  // The same for an element that moves into another document: the host is not told of a deletion.
  void ForgetElement(TElement* E);
  // No section refers to E any more (the current one, or the earlier section of another).
  void ForgetPageSection(TPageBreakElement* E);
  // Calls Fn for each of Elements in order, skipping those destroyed by an earlier call (the walks up the parent
  // chain of the pointer handling, whose calls reach the host and scripts). Answers the last of them still alive.
  TElement* ForEachLive(const std::vector<TElement*>& Elements, const std::function<void(TElement*)>& Fn);
  // Runs an element's scripts with E marked live: Script answers false when E was destroyed while it ran.
  template <class Fn>
  bool RunForElement(TElement* E, Fn&& Script) {
    FScriptElements.push_back(E);
    const size_t at = FScriptElements.size() - 1;
    struct TPop {
      std::vector<TElement*>& V;
      size_t At;
      ~TPop() { V.resize(At); }
    } pop{FScriptElements, at};
    Script();
    return FScriptElements[at] == E;
  }

  // --- Elements as script values ----------------------------------------------------------------------------------
  // A handle for E that scripts can hold; it stops resolving once E is destroyed.
  uint64_t ElementHandle(TElement* E);
  // The element behind a handle; nil for an unknown or stale handle.
  TElement* ElementFromHandle(uint64_t Handle) const;

  // --- Hit testing (document_hit.cpp) -----------------------------------------------------------------------------
  // The line block under a document point, searched from the root as the paint walk starts it (a zeroed draw
  // info); ATag and AStyleClass filter as the element's search does (empty: no filter). Res is nil when none.
  using TElement::GetLineBlockAt;
  void GetLineBlockAt(Single X, Single Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  // The element of the line block under a viewport point; nil when none.
  TElement* GetElementAt(Integer X, Integer Y, const String& ATag, const String& AStyleClass);
  // A document point as a viewport point and back (the document's offsets, the surface's scale).
  TPointF DocumenttoViewport(TPointF P) const;
  TPointF ViewporttoDocument(TPointF P) const;

  // --- Print preview and printing (print_preview.cpp, document_print.cpp) --------------------------------------
  // The HTML of a preview of PrintDoc's pages (empty when PrintDoc is nil or has no pages): Zoom is a percentage,
  // HPages + VPages chooses one (2), two (3), four (4) or six (5) pages to a sheet, ColumnView the body's class.
  // Every page is an "img" whose source is its index. This document itself is not used.
  String GeneratePrintPreviewTemplate(THtDocument* PrintDoc, Integer Zoom, Integer HPages, Integer VPages,
                                      Boolean ColumnView);
  // AHTML (with AStyles over it when not empty) laid out on default pages by the print canvas of the process's
  // default canvas class, as the bytes of the PDF exporter registered for the process ("PDF exporter not
  // registered" without one). Raises when no default canvas class is set.
  static THtBytes HTMLtoPDF(const String& AHTML, const String& AStyles);
  // The same PDF written to FileName, which is made only once the whole PDF is.
  static void HTMLtoPDFFile(const String& AHTML, const String& FileName);
  // Pages the document on default pages unless it is paged already, then prints its surface's pages through
  // PrintDialog (a TPrintDialog; nil: the platform's defaults). False when nothing was printed.
  Boolean Print(TObject* PrintDialog);

  // --- Element slot overrides -------------------------------------------------------------------------------------
  Single GetRealTop() override { return 0; }
  void GetRealOrigin(Single& X, Single& Y) override {
    X = GetRealLeft();
    Y = 0;
  }
  // Tag and attribute names compare without case in quirks mode.
  bool CaseInsensitive() override { return FQuirksMode; }
  Integer GetScrollLeft() override;
  Integer GetScrollTop() override;
  Integer GetUserWidth() override;
  Integer GetUserHeight() override;
  TRectF* ViewportRect() override {
    FViewportRead = true;
    return &FViewPortF;
  }

 private:
  // The preview's pages one to a sheet, F the zoom factor.
  String GeneratePreviewPages(THtDocument* PrintDoc, Double F);
  THtCanvasClass FCanvasClass = nullptr;
  THtScriptAdapter* FScriptAdapter = nullptr;
  Boolean FOwnsScriptAdapter = false;
  Integer FNextIndex = 0;
  String FHighlightText;
  std::unique_ptr<THtObjectList> FAnimations;
  // Made with the document: the animation thread may add to the list while the main thread reads it.
  std::unique_ptr<TCriticalSection> FAnimationLock = std::make_unique<TCriticalSection>();
  // Elements whose style an animation step changed, for the next style pass; guarded by the animation lock.
  std::vector<TElement*> FAnimatedStyleElements;
  // Milliseconds of ticks that found the animation lock taken (the step never waits for it), given to the next.
  std::atomic<Integer> FAnimationBacklog{0};
  std::vector<TElement*> FRunningElements;
  std::vector<TElement*> FFootNotes;
  std::vector<TRectF> FSelectionRects;
  std::unique_ptr<THtImages> FImages;
  std::unique_ptr<TFormValuesList> FFormValues;
  // Adds to the cache under the animation lock (the animation step walks it on its thread).
  void CacheImage(const String& Key, THtImage* Image);
  // The picture of a data URL, cached under a key over the whole URL (document_images.cpp).
  THtImage* DataUrlImage(const String& Url);
  std::vector<THtElementEvents*> FDispatching;  // the events ProcessElementEvents runs, outermost first
  std::vector<TElement*> FScriptElements;    // elements whose scripts run now; nil once destroyed
  std::unordered_map<TElement*, uint64_t> FHandleOf;
  std::unordered_map<uint64_t, TElement*> FElementOf;
  uint64_t FNextHandle = 0;
  std::unique_ptr<THtFontCollection> FOwnFontCollection;
  Integer FDPI = 96;
  Boolean FTransparent = false;
  // The document paint pass on the last scene (Repaint without a host).
  void PaintLastScene();
  THtQuirksMode FQuirksModeSelector = qmAuto;
  std::unique_ptr<TStringList> FProcessingInstructins;
  // The @import addresses fetched so far: each is fetched once per document, so cycles and self-imports end.
  std::unique_ptr<std::unordered_set<String>> FFetchedImports;

  // Steps of the pointer handling (document_input.cpp).
  void FillMouseEvent(Integer X, Integer Y);
  void DragOver(TShiftState State);
  void HoverMove(TShiftState State, Boolean ClearedEnd);
  // The selection end under the pointer while the left button extends it.
  void ExtendSelection();
  void PlaceSelectionStart();
  // The text line block under the page point that belongs to Target's subtree; nil when none.
  THtLineBlock* TextBlockIn(TElement* Target);
  // The restyle after hover changes: E (its parent when E is text) and its first following sibling that is not
  // text (sibling selectors).
  void RestyleHoverChange(TElement* E);

  // Steps of Parse (document_parse.cpp).
  // Reads the declarations before the root; False when the text ends before any other item.
  Boolean ReadDeclarations(THtmlParser& HP);
  // The document becomes the "html" node with a known body (also after the inner and outer HTML setters).
  void NormaliseTree();
  void FetchImports();
  // Parse's merging of the top-level bodies into the first while it builds the tree (BodyToContinue).
  struct TBodyMerge {
    Boolean Active = false;  // Parse is building the tree and merging has not been given up
    Boolean Merged = false;  // a start tag carried on the first body: the normalisation finishes the merge
    TElement* Body = nullptr;  // the first top-level body
    Integer Scanned = 0;       // the top-level children looked at so far
    const THtNode* LastScanned = nullptr;
  };
  TBodyMerge FBodyMerge;

 public:
  // Whether a style sheet (imported or linked) at Url may still be fetched: each address once per document, and a
  // bounded number of addresses, so a message's links and imports cannot make it read one sheet hundreds of times.
  Boolean TakeStyleSheetAddress(const String& Url);

 private:
  void LoadCustomFonts();
  // A font whose source is a named virtual source: True when the source delivered it (nothing else is tried).
  Boolean LoadVirtualFont(TCSSCustomFont& Font);
  // A font file next to the document, read only when the name passes the content-file check.
  void LoadFontFile(TCSSCustomFont& Font);

  void CalcSizeSteps(Integer AWidth, Integer AHeight, Boolean WholePass);
  // What CalcSize does before its box and layout steps, and the load event it fires once after them: a paging run
  // takes the viewport and the styles from the first and lays the document out itself, page by page.
  void SizeForPaging(const TRect& AViewPort);
  // Steps of CalcSize, in their order.
  void PrepareSizing(Integer AWidth, Integer AHeight);
  void SetClientSize(Integer AWidth, Integer AHeight);
  // A viewport in device pixels as the layout pass sees it at 96 dpi.
  TRectF ViewPortAt96(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) const;
  void RunStylePassWhenDue();
  void ResetRootFlow();
  void FireLoadEventOnce();
  void SetRectFromClientSize();
  void RunBoxStep();
  // The steps after the box step (document_layout_pass.cpp): preparation, the first run at the origin, layout,
  // positioned elements, the document's size and rectangles.
  void RunLayoutSteps();
  void UpdateDocumentSize();
  // The document's size rules after layout: content taller than the document, the body's own size, and never
  // shorter than the viewport (document_layout.cpp).
  void ApplyBodySize();
};

}  // namespace ht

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
#include <variant>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_values.h"
#include "document/document_companions.h"
#include "document/html_global.h"
#include "layout/element.h"
#include "platform/rtl/threads.h"

namespace ht {

class TAbstractAnimation;
class TCSSStyleSheet;
class TCSSWeightList;
class TDocSelection;
class THtDocument;
class THtImage;
class THtImages;
class THtScriptAdapter;
class THtStringList;
class TTableElement;

// ---- Queued element events --------------------------------------------------------------------------------------

struct THtElementEvent {
  TElement* E = nullptr;
  TElement* Target = nullptr;
  String Event;
  TShiftState Shift;
};
using THtElementEvents = std::vector<THtElementEvent>;

// ---- Selection --------------------------------------------------------------------------------------------------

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
  // In single-table cell mode, the table of the start cell; nil otherwise.
  TElement* SelectedTable() const;
  // Replaces the selected characters of a one-element selection.
  void SetText(const String& Value);
  // Whether (X, Y) lies on one of the two touch markers; Left tells which.
  Boolean AtPoint(Integer X, Integer Y, Boolean& Left) const;

  Integer StartPos = 0;
  Integer EndPos = 0;
  TPointF LeftPoint;
  TPointF RightPoint;
  Boolean CellMode = false;
  Boolean SingleTable = false;

 private:
  void UpdateCellMode();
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

struct THtFixedRect {
  Boolean Fixed = false;
  TRectF R;
};

// The four page margins in whole pixels: top, right, bottom, left.
struct THtPageMargins {
  Integer Top = 15, Right = 15, Bottom = 15, Left = 15;
};

class THtDocument : public TElement {
  HT_DECLARE_CLASS(THtDocument, TElement)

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
  Boolean SubscribedtoAnimation = false;
  Boolean Calculating = false;
  Boolean Painting = false;

  // --- Content and style ----------------------------------------------------------------------------------------
  TElement* BodyElement = nullptr;
  std::unique_ptr<TCSSStyleSheet> Styles;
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
  Single Opacity = 1;
  // Size factor of fonts and of replaced elements' intrinsic sizes; fit-in-one-page printing lowers it.
  Single FZoom = 1;
  THtFontCollection* FontCollection = nullptr;
  String CurrentFile;
  Boolean FQuirksMode = true;
  std::unique_ptr<TCSSWeightList> ElementWeights, BeforeWeights, AfterWeights;
  Boolean EnableAnimations = true;
  std::unique_ptr<TElementList> FTransitionElements;
  Boolean HasFixedAttachment = false;

  // --- Drawing --------------------------------------------------------------------------------------------------
  std::unique_ptr<THtCanvas> Surface;
  TObject* Control = nullptr;  // the host control; nil without one
  Boolean DoubleBuffered = false;
  Integer PrintDPI = 96;
  Single FDocOffsetX = 0, FDocOffsetY = 0;
  TRectF FViewPortF;
  TElementNotifyEvent BeforeElementDraw;

  // --- Paging ---------------------------------------------------------------------------------------------------
  Boolean Paged = false;
  Integer Page = 0;
  Integer ForcedPage = 0;
  Single PageWidthPixels = 0, PageHeightPixels = 0;
  THtPageMargins PageMargins;
  TCSSOrientation FNextPageOrientation = coDefault;
  Single FFootNoteHeight = 0;
  // Added to the top of the bottom margin area when running footers are placed; paging sets it.
  Single FFooterOffset = 0;
  Boolean PageHasContent = false;
  Integer PageBreakCount = 0;
  Boolean ShowPageBreaks = false;

  // --- Layout ---------------------------------------------------------------------------------------------------
  std::vector<THtFixedRect> FFixedRects;
  TCriticalSection FLayoutLock;
  // The flow the document's own box is laid into; made by the first layout pass.
  std::unique_ptr<TFlow> FRootFlow;
  // Absolute positions: the prefix sums of the tree are valid while FPositionsMade equals FPositionsVersion, which
  // tree and text changes and every flow reset advance.
  Cardinal FPositionsVersion = 1;
  Cardinal FPositionsMade = 0;

  // --- Selection and editing ------------------------------------------------------------------------------------
  std::unique_ptr<TDocSelection> Selection;
  Boolean EnableSelection = true;
  Boolean HideSelection = false;
  Boolean BlendedSelection = false;
  Integer SelectHandleStyle = 0;
  Cardinal HighlightTextColor = 0xFFFFEF80u;
  Boolean HighlightCurrentBlock = false;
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

  // --- Events ---------------------------------------------------------------------------------------------------
  THtGetParamEvent OnGetParam;
  TNotifyEvent OnURLEnter, OnURLExit;
  TElementNotifyEvent OnElementEnter, OnElementExit, OnElementDeleted;
  THtDragEndEvent OnElementDragEnd;
  TSpellCheckEvent OnSpellCheck;
  TGetUrlEvent OnGetUrl;
  TGetImageEvent OnGetImage;
  TNotifyEvent OnRepaint;

  // --- Properties -----------------------------------------------------------------------------------------------
  THtCanvasClass CanvasClass() const { return FCanvasClass; }
  const String& HighlightText() const { return FHighlightText; }
  // Stored lower-cased.
  void SetHighlightText(const String& Value);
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

  // --- Passes (filled in by the layers that build them) --------------------------------------------------------
  // Renumbers when stale, clears StyleCalculated, runs CalcStyle with Styles.
  void RecalcStyles();
  // The style pass over the whole tree: under the layout lock, with the in-pass mark set (FInLayout) and the
  // sheets' @media rules chosen for Media, ClientWidth and DeviceWidth.
  Boolean CalcStyle(TCSSStyleSheet* AStyles) override;
  void Recalc();
  // The layout pass for a client area of AWidth by AHeight pixels (document_layout.cpp); nothing while one runs.
  void CalcSize(Integer AWidth, Integer AHeight);
  // The same pass stopped after the box step: the sizes the box step gives, before lines are laid out (the
  // developer driver's box listing).
  void CalcSizeToBoxStep(Integer AWidth, Integer AHeight);
  // The layout again without the style pass and the box step (document_layout_pass.cpp); nothing while a pass
  // runs. It takes no lock.
  void RecalcLayout();
  // The repaint request: NeedRepaint, and the host's OnRepaint unless a paint is running.
  virtual void Repaint();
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
  // Calls Fn for every animation of the list, under the animation lock (the animation step and diagnostics).
  void ForEachAnimation(const std::function<void(TAbstractAnimation*)>& Fn);
  // The lock of the animation list; the style pass also reads and refills keyframe clocks under it.
  TCriticalSection& AnimationLock() { return *FAnimationLock; }

  // --- Running elements, footnotes, paging ------------------------------------------------------------------------
  void AddRunningElement(TElement* E);
  void AddFootNote(TElement* E);
  const std::vector<TElement*>& RunningElements() const { return FRunningElements; }
  const std::vector<TElement*>& FootNotes() const { return FFootNotes; }
  Single PageBottom();

  // --- Resources ------------------------------------------------------------------------------------------------
  // OnGetUrl's answer; empty without a handler or on failure.
  String GetURL(const String& Url, TElement* Element);
  // The image for a URL: data: URLs and the cache for now; nil when none.
  THtImage* GetImage(const String& Url, TElement* Element, Boolean SetURLOnly);
  String GetCustomFontName(const String& Family);

  // --- Selection output -----------------------------------------------------------------------------------------
  // The HTML of the selection (each element decides in FastInnerHTML what of it is selected).
  String GetSelectedHTML();
  void AddSelectionRect(const TRectF& R);
  const std::vector<TRectF>& SelectionRects() const { return FSelectionRects; }

  // --- Pointer and events ---------------------------------------------------------------------------------------
  void DoElementEnter(TElement* E);
  void DoElementExit(TElement* E);
  void DoOnClick(TElement* E, TShiftState Shift);
  void QueueElementEvent(TElement* E, const String& EventName, TShiftState Shift);
  // Takes the whole queue under the lock, then runs it outside the lock: events whose element is gone are skipped,
  // and a stopped propagation ends the run.
  void ProcessElementEvents();
  void ClearElementsEvents();
  // Forgets E everywhere the document refers to it (called by the element's destructor).
  void RemoveElementReferences(TElement* E);
  // The same for an element that moves into another document: the host is not told of a deletion.
  void ForgetElement(TElement* E);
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

  // --- Element slot overrides -------------------------------------------------------------------------------------
  Single GetRealTop() override { return 0; }
  // Tag and attribute names compare without case in quirks mode.
  bool CaseInsensitive() override { return FQuirksMode; }
  Integer GetScrollLeft() override;
  Integer GetScrollTop() override;
  Integer GetUserWidth() override;
  Integer GetUserHeight() override;
  TRectF* ViewportRect() override { return &FViewPortF; }

 private:
  THtCanvasClass FCanvasClass = nullptr;
  THtScriptAdapter* FScriptAdapter = nullptr;
  Boolean FOwnsScriptAdapter = false;
  Integer FNextIndex = 0;
  String FHighlightText;
  std::unique_ptr<THtObjectList> FAnimations;
  // Made with the document: the animation thread may add to the list while the main thread reads it.
  std::unique_ptr<TCriticalSection> FAnimationLock = std::make_unique<TCriticalSection>();
  std::vector<TElement*> FRunningElements;
  std::vector<TElement*> FFootNotes;
  std::vector<TRectF> FSelectionRects;
  std::unique_ptr<THtImages> FImages;
  std::vector<THtElementEvents*> FDispatching;  // the events ProcessElementEvents runs, outermost first
  std::vector<TElement*> FScriptElements;    // elements whose scripts run now; nil once destroyed
  std::unordered_map<TElement*, uint64_t> FHandleOf;
  std::unordered_map<uint64_t, TElement*> FElementOf;
  uint64_t FNextHandle = 0;
  std::unique_ptr<THtFontCollection> FOwnFontCollection;

  void CalcSizeSteps(Integer AWidth, Integer AHeight, Boolean WholePass);
  // Steps of CalcSize, in their order.
  void SetClientSize(Integer AWidth, Integer AHeight);
  void RunStylePassWhenDue();
  void ResetRootFlow();
  void SetRectFromClientSize();
  void RunBoxStep();
  // The steps after the box step (document_layout_pass.cpp): preparation, the first run at the origin, layout,
  // positioned elements, the document's size and rectangles.
  void RunLayoutSteps();
  void UpdateDocumentSize();
};

}  // namespace ht

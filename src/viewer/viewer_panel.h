// THtPanel: the window control that hosts and shows one document. Its HTML, style and script lines build a new
// document whenever one of them changes (or the panel gets a parent window); the document lays itself out for the
// client area, paints double-buffered through the draw callback of the panel's drawing area, asks the panel for
// URLs, images and parameters, and reports clicks and hovering through the panel's events.
//
// Native structure: the control's own window (a fixed container) holds a drawing area over the client rectangle,
// the panel's two scroll bars along the right and bottom edges, and any controls that elements host, placed in
// device pixels. The client rectangle is the control minus the visible bars.
//
// Threads: main thread, except that the image loader thread raises OnAfterImageLoaded and OnImageLoadFailed and
// asks DoGetImage and DoGetURL (through the shared object); those paths touch only the request context and the
// internet client, which is made once under a lock.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/base64.h"
#include "document/document.h"
#include "document/html_global.h"
#include "markup/html_parser.h"
#include "platform/rtl/enum_names.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/scroll_bar.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel_client.h"

namespace ht {

class TAbstractAnimation;
class TCustomImageList;
class TElement;
class TFindDialog;
class THtDocument;
class THtDrawingArea;
class THtZoomGesture;
class THtPanGesture;
class THtImage;
class THtInetClient;
class THtScriptAdapter;
class THtWebFetcher;
class TPopupMenu;
class TReplaceDialog;
class TStringList;
struct TViewerRequestContext;
namespace gfx {
class TCanvas;
}

HT_ENUM(THtScrollbar, hsbNone, hsbAlways, hsbAuto)
HT_ENUM(THtSelectHandleStyle, shPlatform, shiOS, shWindows)

// The document class a panel makes: a maker of a new document on a canvas class (threaded or not). The editor
// panel gives its own; the default makes a THtDocument.
using THtDocumentClass = std::function<std::unique_ptr<THtDocument>(THtCanvasClass ACanvasClass, Boolean AThreaded)>;
using TElementClickEx = std::function<void(TElement* Sender, TMouseButton Button, TShiftState Shift)>;
// Sender: the scroll bar's style hook (none on this platform); DC: the native drawing context.
using TVScrollBarPaintEvent = std::function<void(TObject* Sender, void* DC)>;
using TAfterImageLoaded = std::function<void(TObject* Sender, THtImage* Image)>;
using THtElementNotifyEvent = std::function<void(TElement* Sender)>;
using THtPanelDragEndEvent = std::function<void(TElement* Element, TPoint Point)>;
using THtPanelGetParamEvent = std::function<String(TElement* Element, const String& Param)>;
using THtPanelGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
using THtPanelTableColumnMoveEvent = std::function<void(TElement* Table, Integer OldIndex, Integer NewIndex)>;
using THtPanelAniNotifyEvent = std::function<void(TObject* Sender, TAbstractAnimation* AAnimation)>;
using THtPanelCreateControlEvent = std::function<void(TObject* Sender, TElement* Element, TObject*& Control)>;
using THtPanelAfterControlCreated = std::function<void(TElement* AElement, TObject* AControl)>;

// The message the animation step posts when the document's host must repaint it.
inline constexpr Cardinal WM_HTREPAINT = WM_USER + 1;
// One step of the animated scroll and of the animated zoom; LParam carries the tick's milliseconds.
inline constexpr Cardinal WM_HTSMOOTHSCROLL = WM_USER + 3;
inline constexpr Cardinal WM_HTSMOOTHZOOM = WM_USER + 4;
// What the user did to one of the panel's bars (the native bar's change, told by kind).
inline constexpr Integer SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                         SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
inline constexpr Integer SB_LINELEFT = SB_LINEUP, SB_LINERIGHT = SB_LINEDOWN, SB_PAGELEFT = SB_PAGEUP,
                         SB_PAGERIGHT = SB_PAGEDOWN, SB_LEFT = SB_TOP, SB_RIGHT = SB_BOTTOM;

// What the animation thread may touch of a panel: the two mode flags and the window id. The subscribed step holds
// this, never the panel, so a tick that runs after the panel went posts to a gone id, and the message is dropped.
struct THtPanelAnimationState {
  std::atomic<Boolean> InSmoothScroll{false}, InSmoothZoom{false};
  std::atomic<THtWindowId> Window{0};
  // Posts one scroll step while a scroll runs, else one zoom step while a zoom runs.
  void Step(Integer Ms);
};
// The largest side a panel takes by itself (automatic height): the largest window the desktop makes.
inline constexpr Integer kMaxPanelSide = 32767;
// The largest zoom in percent: the wheel, a pinch and code all stop here, so that the scale, the offsets and the
// scaled content sizes stay within 32 bits.
inline constexpr Integer kMaxPanelScale = 10000;
// A scaled content size in whole pixels, towards zero and saturated to 32 bits (0 for NaN): a long document at a
// large zoom must give the largest range, not a wrapped one.
inline Integer TruncToInteger(Double V) {
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return 2147483647;
  if (V <= -2147483648.0) return -2147483647 - 1;
  return static_cast<Integer>(V);
}

class THtPanel : public TWinControl {
  HT_DECLARE_CLASS(THtPanel, TWinControl)

 public:
  explicit THtPanel(TComponent* AOwner = nullptr);
  ~THtPanel() override;

  // --- Published properties ---------------------------------------------------------------------------------------
  Boolean Active() const { return FActive; }
  void SetActive(Boolean Value);
  Boolean AllowFocus = true;
  Boolean AllowScaling = true;
  Boolean AdaptiveZoom() const { return FAdaptiveZoom; }
  void SetAdaptiveZoom(Boolean Value);
  Boolean AutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(Boolean Value);
  Boolean BackgroundImageLoading = false;
  Boolean CleartypeText = true;
  Boolean ClearHTMLAfterLoad = false;
  String CurrentFile;
  Boolean EnableSelection() const { return GetEnableSelection(); }
  Cardinal HighlightTextColor() const { return FHighlightTextColor; }
  void SetHighlightTextColor(Cardinal Value);
  THtScrollbar HorizontalScrollBar = hsbNone;
  THtScrollbar VerticalScrollBar = hsbNone;
  TStringList& HTML() { return *FHTML; }
  // Copies the lines (which rebuilds the document through the list's change event).
  void SetHTML(const TStringList& Value);
  TCustomImageList* Images = nullptr;
  Boolean LazyImageLoading = false;
  Boolean PreservePositionOnHTMLChange = false;
  THtQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
  void SetQuirksModeSelector(THtQuirksMode Value);
  Integer Scale() const;
  Boolean ScaleFromCenter = false;
  Single ScaleMin = 10, ScaleMax = 1000;
  TStringList& Script() { return *FScript; }
  void SetScript(const TStringList& Value);
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  TStringList& Styles() { return *FStyles; }
  void SetStyles(const TStringList& Value);
  Boolean TouchScroll = true;
  Boolean Transparent() const { return FTransparentFlag; }
  void SetTransparent(Boolean Value);
  Boolean WebLoading = true;
  // What a document's content may reach over the web (web loading on): loopback, private and link-local addresses
  // (a name resolving to one included), and web pages in frames. Both off: a message reaches neither.
  Boolean AllowLocalAddresses = false;
  Boolean AllowWebFrames = false;
  // Sheets, frame pages and pictures the document asks for over the web are fetched on a worker thread: the document
  // is shown at once without them and built again as they arrive (viewer_web_fetcher.h). Off: they are fetched
  // while the document waits.
  Boolean WebLoadingInBackground = true;
  // Handed to the document (see THtDocument::TrustControlMarkup); off by default.
  Boolean TrustControlMarkup = false;
  // Whether the document's "popup-menu" elements add items to the popup menu. A host that shows documents from
  // strangers (the chat's messages) turns it off: a message must not put "Delete conversation" into its menu.
  Boolean AllowDocumentMenuItems = true;
  // Confines each message (see THtDocument::ConfineMessages), handed to every new document: a host that shows
  // strangers' markup turns it on and names the classes of its message containers, separated by spaces.
  Boolean ConfineMessages = false;
  String MessageClasses;

  // --- Published events ---------------------------------------------------------------------------------------------
  THtPanelAfterControlCreated AfterControlCreated;
  TNotifyEvent AfterPaint;
  THtPanelTableColumnMoveEvent AfterTableColumnMoved;
  TAfterImageLoaded OnAfterImageLoaded, OnImageLoadFailed;
  THtPanelAniNotifyEvent OnAnimationEnd;
  THtPanelCreateControlEvent OnCreateControl;
  THtElementNotifyEvent OnElementClick, OnElementEnter, OnElementExit, OnElementResizeEnd, OnUrlClick;
  THtElementNotifyEvent OnShowResizeHint() const { return FOnShowResizeHint; }
  void SetOnShowResizeHint(THtElementNotifyEvent Value);
  TNotifyEvent OnURLEnter, OnURLExit;
  TElementClickEx OnElementClickEx;
  THtPanelDragEndEvent OnElementDragEnd;
  TGetImageEvent OnGetImage;
  THtPanelGetParamEvent OnGetParam;
  TGetUrlEvent OnGetURL;
  TNotifyEvent OnScroll;
  // Never raised: the toolkit draws the scroll bars and no style engine exists to register a scrolling style hook
  // with, the hook that would raise it.
  TVScrollBarPaintEvent OnVScrollBarPaint;

  // --- Public, not published ------------------------------------------------------------------------------------
  THtDocument* Doc() const { return FDoc.get(); }
  THtDocument* Document() const { return FDoc.get(); }
  THtCanvasClass CanvasClass() const { return FCanvasClass; }
  void SetCanvasClass(THtCanvasClass Value);
  THtScriptAdapter* ScriptAdapter() const { return FScriptAdapter; }
  void SetScriptAdapter(THtScriptAdapter* Value);
  THtPanelGetImageObject OnGetImageObject;
  // CurrentFile as a URL: unchanged for "http:", "https:" and "file:" addresses, else "file://" + CurrentFile.
  String Location() const;
  Integer InnerWidth() const;
  Integer InnerHeight() const;
  Integer OuterWidth() const { return InnerWidth(); }
  Integer OuterHeight() const { return InnerHeight(); }
  // The client area without the visible scroll bars.
  TRect ClientRect() const override;

  // The element hint window ("floathint"), owned by the panel.
  THtFloatWindow* HtFloatHint = nullptr;
  Integer OffsetX = 0, OffsetY = 0;
  THtDocumentClass DocumentClass;
  Integer CurrentDPI = 96;
  TObject* TagObject = nullptr;
  Int64 LastPaintTime = 0;

  // --- Operations ---------------------------------------------------------------------------------------------------
  void NotifyDocumentChanged();
  void Print(TObject* PrintDialog, Single PrintScale);
  // A screen point as a document point: client coordinates plus the offsets, over the surface scale, rounded.
  TPoint Screen2Doc(Integer X, Integer Y) const;
  void SetDPI(Integer NewDPI);
  // The scroll bars' ranges and visibility for the content and the modes; the client rectangle follows.
  void UpdateScrollBars();
  // Sets the change events of HTML, Styles and Script to HTMLChanged, then rebuilds once.
  void ConnectLists();
  // After the owner finished loading its stored properties.
  virtual void Loaded();
  void SetParent(TWinControl* AParent) override;
  // Drops the document's cached scene and invalidates the client area.
  virtual void Repaint();
  // The document's repaint request: invalidates without dropping the cached scene.
  void DoRepaint(TObject* Sender);
  // The document's OnSizeChanged.
  void DocumentSizeChanged(TObject* Sender);
  void ChangeScale(Integer M, Integer D);
  void WndProc(TMessage& Message) override;
  // The drawing area's native paint context and rectangle while Paint runs (nil outside).
  void* PaintContext() const { return FPaintContext; }
  const TRect& PaintClipRect() const { return FPaintClip; }
  // Runs the paint as the draw callback does, for a context and clip (tests, printing a window).
  void PaintTo(void* Context, const TRect& Clip);
  // The client size the window shows now (it follows a change of bounds at the main loop's next layout).
  TPoint ShownClientSize() const;
  // The native scroll bars of the panel (made with it, hidden until the modes show them).
  IHtScrollBar* HBar() const { return FHBar.get(); }
  IHtScrollBar* VBar() const { return FVBar.get(); }
  Boolean VBarVisible = false, HBarVisible = false;
  // Sets the scale in percent of the DPI-scaled size (the document is laid out again).
  void SetScalePercent(Integer Value) { SetScale(Value); }

  // --- Moving the view --------------------------------------------------------------------------------------------
  void ScrollX(Integer DX) { Scroll(static_cast<Single>(DX), 0, false); }
  void ScrollY(Integer DY) { Scroll(0, static_cast<Single>(DY), false); }
  void PageDown() { Scroll(0, static_cast<Single>(Height()), true); }
  void PageUp() { Scroll(0, -static_cast<Single>(Height()), true); }
  // A document rectangle (CSS pixels) brought into the view; a client rectangle centred in it.
  void ScrollRectIntoView(const TRect& R);
  void ScrollCanvasRectIntoCenter(const TRect& R);
  // An element's first box brought into the view; to 10 CSS pixels below the view's top; to the view's middle
  // (animated, horizontally to 0).
  void ScrollIntoView(TElement* E);
  void ScrollIntoTop(TElement* E);
  void ScrollIntoCenter(TElement* E);
  // The selection brought into the view (nothing for an empty selection); its middle line to the view's middle
  // (animated, horizontally to 0).
  void ScrollSelectionIntoView();
  void ScrollSelectionIntoCenter();
  // The user's action on the vertical / horizontal bar: a code above, and the thumb's place for the others.
  void VScrollCode(Integer Code, Integer TrackPos);
  void HScrollCode(Integer Code, Integer TrackPos);
  // The horizontal wheel (positive: right).
  void HorizontalWheel(Integer Delta);
  // Where aligned child controls go: the client area moved by the offsets of the bars that exist.
  TRect AdjustClientRect() const;
  // Animated scroll and zoom.
  void SetTargetPosition(Integer TargetX, Integer TargetY);
  void SetTargetScale(Integer TargetScale);
  // The animation thread's step (tests call it with chosen milliseconds and drain the posted messages).
  void AnimationStep(Integer Ms) { FAnimation->Step(Ms); }
  Boolean InSmoothScroll() const { return FAnimation->InSmoothScroll; }
  Boolean InSmoothZoom() const { return FAnimation->InSmoothZoom; }
  Boolean SubscribedtoAnimation() const { return FSubscribedtoAnimation; }
  // Zooms so that the client point Center stays where it is; Fast may stretch the old image while paints are slow.
  void ScalefromPoint(Integer ScalePercent, TPoint Center, Boolean Fast);
  // X on the device pixel grid when the canvas draws at integer coordinates.
  Single AlignToDevicePixels(Single X) const;
  Boolean fInZoom = false;
  // A pan gesture extends the selection instead of scrolling.
  Boolean TouchSelectionMode = false;
  // A two-finger zoom: Begin with the fingers' distance, then each change and the End with the distance now. The
  // zoom follows the distance from the scale at the beginning; near 100 % it snaps to 100.
  enum class TZoomGesturePhase { Begin, Change, End };
  void ZoomGesture(TZoomGesturePhase Phase, Integer Distance);
  // A one-finger pan on a touch screen: Begin where the finger goes down, each Change and the End with the finger's
  // client point. A pan that starts on the selection's markers extends the selection (TouchSelectionMode); one
  // while an element is dragged or resized moves it; any other moves the view with the finger. Answers whether the
  // panel took the step itself (False: the view followed the finger).
  enum class TPanGesturePhase { Begin, Change, End };
  Boolean PanGesture(TPanGesturePhase Phase, Integer X, Integer Y);

  // --- Popup menu, find and replace (viewer_panel_menu.cpp, viewer_panel_find.cpp) -------------------------------
  // The menu a right click or the menu key opens. Setting a menu without an OnPopup handler installs
  // PopupMenuPopup, which adds the items the document describes for the clicked element.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  // Opens the popup menu at a client point (nothing without a menu).
  void ContextPopup(TPoint ClientPos);
  void PopupMenuPopup(TObject* Sender);
  void PopupItemClick(TObject* Sender);
  // The element the last popup was opened over; nil once it is gone.
  TElement* PopupMenuOrigin() const;
  // Shows the find or the replace dialog, modeless; nil means the panel's own, made on first use.
  void FindDialog(TFindDialog* ADialog = nullptr);
  void ReplaceDialog(TReplaceDialog* ADialog = nullptr);
  void FindDialogFind(TObject* Sender);
  void ReplaceDialogReplace(TObject* Sender);

  // --- Virtual operations added by the class, in slot order -----------------------------------------------------
  virtual void SetScale(Integer Value);
  virtual String GetHTMLText();
  virtual void HTMLChanged();
  virtual String DoGetURL(THtDocument* Sender, const String& Url, TElement* Element);
  virtual THtImage* DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element);
  virtual void DoDocumentClick(TObject* Sender);
  virtual void DoElementResizeEnd(TElement* Sender);
  virtual void DoElementDragEnd(TElement* Element, TPoint Point);
  virtual String DoGetParam(TElement* Element, const String& Param);
  virtual Boolean GetEnableSelection() const;
  virtual void SetEnableSelection(Boolean Value);
  virtual void DoElementDeleted(TElement* E);
  virtual Integer GetContentWidth();
  virtual Integer GetContentHeight();
  virtual void CreateDocument();
  virtual Integer GetViewportHeight();
  virtual void BeginSmoothScroll();
  virtual void EndSmoothScroll();
  virtual void Scroll(Single DX, Single DY, Boolean AUpdateScrollBars);
  virtual void DoUrlEnter(TObject* Sender);
  virtual void DoUrlExit(TObject* Sender);
  virtual void DoElementEnter(TElement* E);
  virtual void DoElementExit(TElement* E);
  virtual void CopySelectiontoClipboard();
  virtual void CopytoClipboard();
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromURL(const String& AURL);
  virtual void LoadFromString(const String& s, THtmlEncoding AEncoding = heDefault, Integer ACodePage = 0);
  virtual void LoadfromResource(const String& AResourceName, THtmlEncoding AEncoding = heDefault);

  // The element hint window (float_window_panel.cpp): shows Template for AElement at the pointer (500 x 500 at
  // most), hides it, or shows an element's "floathint" (200 x 200, no animation).
  void ShowFloatHint(TElement* AElement, const String& Template, THtFloatWindowAnimation Animation);
  void HideFloatHint();
  void ShowElementFloatHint(TElement* AElement);
  Boolean FloatHintShowing() const;

  // The image callbacks that are not virtual.
  THtBytes DoGetImage(THtDocument* Sender, const String& Url, TElement* Element);
  THtBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element);

  // The panel's internet client, made on first use (from any thread, once): the main thread's requests and the
  // web fetches made for them.
  THtInetClient& InetClient();
  // The client of the requests its documents make on other threads (the image loader's): a slow answer there never
  // holds up the main thread's requests, which the one client would serialise behind it.
  THtInetClient& BackgroundInetClient();

 protected:
  void Paint() override;
  void Resize() override;
  virtual void AdjustSize();
  void VisibleChanging() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseLeave() override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // A link to "#id" brings the first element with that id to the view's top.
  void JumpToFragment(TElement* Link, TShiftState Shift);
  void FontChanged() override;
  void ColorChanged() override;
  bool HintShow(String& HintStr) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The menu key and Shift+F10 open the popup menu: True when the key was taken.
  Boolean PopupMenuKey(Word Key, TShiftState Shift);

  // Document wiring that raises the panel's own events.
  void DoTableColumnMoved(TElement* Table, Integer OldIndex, Integer NewIndex);
  void DoAnimationEnd(TObject* Sender, TAbstractAnimation* AAnimation);
  void DoAfterImageLoaded(THtImage* Image);
  void DoImageLoadFailed(THtImage* Image);
  // The request context of one document's request (base file, flags, owner, list and client).
  TViewerRequestContext RequestContext(THtDocument* Sender);
  // The default font size of a document for the panel's font: points x 4/3, scaled to CurrentDPI.
  Single DocumentFontSize() const;
  // The content height in device pixels (ContentHeight x CurrentDPI / 96, rounded), at most kMaxPanelSide.
  Integer ContentPixelHeight() const;
  // The viewport of the layout: the client rectangle down to the viewport height.
  TRect LayoutViewPort();
  // Lays the scroll bars and the drawing area out for the current client rectangle.
  void PlaceClientParts();

  // Internal state.
  std::unique_ptr<THtDocument> FDoc;
  std::unique_ptr<TStringList> FStyles, FScript, FHTML;
  String FDirectHTML;
  THtmlEncoding fForcedEncoding = heDefault;
  Integer fForcedCodePage = 0;
  Boolean FInDocEvent = false;
  Boolean FHTMLChanged = false;
  // A LoadFromString that came while the rebuild waited for a document event: the rebuild shows that text (a later
  // change of the lines in the same event takes its place).
  Boolean FDeferredLoad = false;
  String FDeferredHTML;
  THtmlEncoding FDeferredEncoding = heDefault;
  Integer FDeferredCodePage = 0;
  std::vector<TElement*> fUrlClickList;
  THtLazyInetClient fInetClient;
  THtLazyInetClient fBackgroundInetClient;
  // The web fetches of the document's content; made on first use, forgotten when the content changes.
  std::unique_ptr<THtWebFetcher> FWebFetcher;
  // What the last build showed, so that an arrival builds the same content again.
  String FBuiltText;
  THtmlEncoding FBuiltEncoding = heDefault;
  Integer FBuiltCodePage = 0;
  // Whether a web request of C for Url goes to the worker: Answer then holds what arrived (empty while on its way).
  Boolean FetchInBackground(const TViewerRequestContext& C, const String& Url, Boolean Picture, THtBytes& Answer);
  // An answer arrived: the same content is built again, and the document finds it.
  void WebAnswerArrived();
  // The content changed: earlier answers and requests are forgotten.
  void ForgetWebAnswers();
  // Builds the document from s (LoadFromString without forgetting the web's answers).
  void BuildFromString(const String& s, THtmlEncoding AEncoding, Integer ACodePage);
  String FHintStr;
  TElement* HintElement = nullptr;
  Integer FScrollDX = 0, FScrollDY = 0;
  Int64 FLastFullPaintTime = 0;
  Integer FLastAdjustWidth = 0, FLastAdjustHeight = 0;
  Boolean FInAdjust = false;
  Boolean fEditorMode = false;
  Boolean fDisableKeyboard = false;
  Boolean FTouchEnabled = false;
  TPoint MouseDownPos;
  Boolean fIsDoubleClick = false;
  // The last press came from touch; the current press turned into a scroll (no click is raised for it).
  Boolean fIsTouchClick = false;
  Boolean fTouchScrolled = false;
  // Tick count of the last double click: a click soon after it is a triple click.
  Int64 DoubleClickTime = 0;
  Integer fZoomStartDistance = 0, fZoomStartScale = 100;
  // The popup menu and the dialogs; the origin as a handle of the document's, which stops resolving when the
  // element goes. Handlers given to the menu and the dialogs hold FAlive weakly: they outlive the panel.
  TPopupMenu* FPopupMenu = nullptr;
  TNotifyEvent fPopupMenuSave;
  uint64_t fPopupMenuOrigin = 0;
  TFindDialog* fFindDialog = nullptr;
  TReplaceDialog* fReplaceDialog = nullptr;
  std::shared_ptr<Boolean> FAlive = std::make_shared<Boolean>(true);
  void InstallPopupMenuHandler();

 private:
  void DrawClient(void* Context, const TRect& Clip);
  // Holds changes of the HTML back while the document does work of its own (building, laying out, painting), as
  // during a mouse event: a request handler that replaces the HTML must not free the document under its own call.
  // Done() ends the wait and runs the rebuild that came meanwhile; leaving by an exception only ends the wait.
  class TRebuildWait {
   public:
    explicit TRebuildWait(THtPanel& P) : FPanel(P), FOuter(P.FInDocEvent) { P.FInDocEvent = true; }
    ~TRebuildWait() { FPanel.FInDocEvent = FOuter; }
    void Done() {
      FPanel.FInDocEvent = FOuter;
      if (!FOuter && FPanel.FHTMLChanged) FPanel.HTMLChanged();
    }

   private:
    THtPanel& FPanel;
    Boolean FOuter;
  };
  // The lists' change event.
  void ListChanged(TObject*);
  Boolean Designing() const { return ComponentState().Contains(csDesigning); }
  Boolean LoadingState() const { return ComponentState().Contains(csLoading); }
  Boolean DestroyingState() const { return ComponentState().Contains(csDestroying); }
  void ApplyScrollBarValues();
  // Which of the panel's bars the modes and the content size show.
  void ChooseScrollBars();
  Boolean FInUpdateScrollBars = false;
  void SubscribeAnimation();
  void UnsubscribeAnimation();
  void SmoothScrollStep(Integer Ms);
  void SmoothZoomStep(Integer Ms);
  // The step messages and the horizontal wheel; False for any other message.
  Boolean ScrollMessage(TMessage& Message);
  std::shared_ptr<THtPanelAnimationState> FAnimation = std::make_shared<THtPanelAnimationState>();
  Boolean FSubscribedtoAnimation = false;
  Integer FInitialYOffset = 0, FTargetYOffset = 0, FInitialXOffset = 0, FTargetXOffset = 0;
  Integer FScrollTimeCounter = 0, FLastScrollCounter = 0;
  Integer FInitialScale = 100, FTargetScale = 100;
  Integer FZoomTimeCounter = 0, FLastZoomTimeCounter = 0;
  TPoint FLastZoomCenter;
  Boolean FZoomUp = false;
  Int64 FLastZoomTime = 0;
  Integer MaxOffsetX();
  Integer MaxOffsetY();

  Boolean FActive = true;
  Boolean FAdaptiveZoom = false;
  Boolean FAutoHeight = false;
  Boolean FEnableSelection = false;
  Cardinal FHighlightTextColor = 0xFFFFEF80u;
  THtQuirksMode FQuirksModeSelector = qmAuto;
  Boolean FTransparentFlag = false;
  THtCanvasClass FCanvasClass = nullptr;
  THtScriptAdapter* FScriptAdapter = nullptr;
  THtElementNotifyEvent FOnShowResizeHint;
  std::unique_ptr<THtDrawingArea> FArea;
  std::unique_ptr<THtZoomGesture> FZoomGesture;
  std::unique_ptr<THtPanGesture> FPanGesture;
  // The finger's last point of a pan that moves the view.
  TPoint FPanLast;
  // The pan's own handling; False leaves the step to the view's default (following the finger).
  Boolean DoPanGesture(TPanGesturePhase Phase, TPoint P);
  std::unique_ptr<IHtScrollBar> FHBar, FVBar;
  // The window target the document paints on: pixels of the client size kept between paints.
  std::unique_ptr<gfx::TCanvas> FTarget;
  void* FPaintContext = nullptr;
  TRect FPaintClip;
  Boolean FListsConnected = false;
};

}  // namespace ht

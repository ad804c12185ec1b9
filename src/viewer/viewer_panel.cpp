// THtPanel: construction, the three line lists, rebuilding and wiring the document, loading, properties, copying
// and printing. Painting, sizes and messages are in viewer_panel_paint.cpp, input and scrolling in
// viewer_panel_input.cpp, the URL and image requests in viewer_panel_urls.cpp.
#include "viewer/viewer_panel.h"
#include "viewer/viewer_web_fetcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/files.h"
#include "base/graphics_routines.h"
#include "base/inet_client.h"
#include "canvas/canvas.h"
#include "canvas/pixels/raster_routines.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "markup/html_parser.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/embedded_resources.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/pan_gesture.h"
#include "platform/ui/system_info.h"
#include "platform/ui/viewer_window.h"
#include "viewer/clipboard.h"
#include "viewer/window_utilities.h"

namespace ht {

HT_DEFINE_CLASS(THtPanel)

HT_DECLARE_EXCEPTION(EResNotFound, Exception)

namespace {

// Files the panel loads as its HTML are refused beyond this size, as the document's own file loader refuses them.
constexpr UInt64 kMaxHTMLFileSize = UInt64(256) << 20;

// The bytes of an HTML file the panel is to show: a regular file only (a pipe or a device could block the read or
// never end) and no more than the limit, counted while reading (the size can change under a writer).
RawByteString ReadHTMLFile(const String& FileName) {
  struct stat st {};
  if (::stat(Utf16ToUtf8(FileName).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw EFOpenError(u"File \"" + FileName + u"\" is not a regular file");
  TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
  RawByteString data;
  char block[65536];
  for (;;) {
    const Int64 n = f.Read(block, sizeof block);
    if (n <= 0) break;
    if (data.size() + static_cast<size_t>(n) > kMaxHTMLFileSize)
      throw EReadError(u"File \"" + FileName + u"\" is too large to show (at most " +
                       IntToStr(static_cast<Int64>(kMaxHTMLFileSize)) + u" bytes)");
    data.append(block, static_cast<size_t>(n));
  }
  return data;
}

std::unique_ptr<THtDocument> MakePlainDocument(THtCanvasClass ACanvasClass, Boolean AThreaded) {
  return Construct<THtDocument>(ACanvasClass, AThreaded);
}

Boolean StartsWithText(const String& S, StringView Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    Char a = S[i], b = Prefix[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<Char>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<Char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---- Construction and destruction -----------------------------------------------------------------------------

THtPanel::THtPanel(TComponent* AOwner) : TWinControl(AOwner) {
  // 2. The panel's defaults.
  FActive = true;
  SetShowHint(true);
  AllowFocus = true;
  WebLoading = true;
  CleartypeText = true;
  AllowScaling = true;
  // 3. Its font, document class and text lists.
  Font().SetName(u"Tahoma");
  Font().SetHeight(-16);
  DocumentClass = MakePlainDocument;
  FStyles = std::make_unique<TStringList>();
  FScript = std::make_unique<TStringList>();
  FHTML = std::make_unique<TStringList>();
  // 4. A ready touch screen: dragging selects instead of scrolling, and the document knows about touch.
  TouchScroll = true;
  FTouchEnabled = false;
  if (HtMultiTouchScreen()) {
    TouchScroll = false;
    FTouchEnabled = true;
  }
  // Elements that scroll their overflow get native bars on their host panel (headless ones elsewhere).
  HtUseControlScrollBars(true);
  // The client area: a drawing area under the panel's scroll bars; both bars hidden until the modes show them.
  FArea = std::make_unique<THtDrawingArea>(*this, [this](void* Context, const TRect& Clip) { DrawClient(Context, Clip); });
  FZoomGesture = std::make_unique<THtZoomGesture>(*this, [this](Integer Phase, Integer Distance) {
    ZoomGesture(Phase == 0 ? TZoomGesturePhase::Begin : Phase == 1 ? TZoomGesturePhase::Change : TZoomGesturePhase::End,
                Distance);
  });
  FPanGesture = std::make_unique<THtPanGesture>(*this, [this](Integer Phase, Integer X, Integer Y) {
    PanGesture(Phase == 0 ? TPanGesturePhase::Begin : Phase == 1 ? TPanGesturePhase::Change : TPanGesturePhase::End,
               X, Y);
  });
  FHBar = HtCreateControlScrollBar(*this, sbHorizontal);
  FVBar = HtCreateControlScrollBar(*this, sbVertical);
  FHBar->OnChange = [this](IHtScrollBar* Bar) { Scroll(Bar->Position() - OffsetX, 0, false); };
  FVBar->OnChange = [this](IHtScrollBar* Bar) { Scroll(0, Bar->Position() - OffsetY, false); };
  // What the user did to a bar arrives as a code; the panel moves the view (and the thumb) itself.
  FHBar->OnScrollCode = [this](IHtScrollBar*, Integer Code, Integer Value) {
    HScrollCode(Code, Value);
    return true;
  };
  FVBar->OnScrollCode = [this](IHtScrollBar*, Integer Code, Integer Value) {
    VScrollCode(Code, Value);
    return true;
  };
  FAnimation->Window = Handle();
  // 5. A panel made outside the designer and not being loaded is ready at once.
  const TComponent* owner = Owner();
  if (!Designing() && !(owner && owner->ComponentState().Contains(csLoading))) Loaded();
  // 7. The float hint and the zoom limits at the window's scale.
  CurrentDPI = 96 * FArea->ScaleFactor();
  HtFloatHint = new THtFloatWindow(this);
  HtFloatHint->SetBackgroundImageLoading(false);
  HtFloatHint->SetWebLoading(false);
  ScaleMin = 10.0f;
  ScaleMax = 1000.0f;
}

THtPanel::~THtPanel() {
  // A request in work ends early; no arrival reaches the panel afterwards.
  FWebFetcher.reset();
  // Children and owned components go while the panel is whole.
  BeginDestruction();
  // A tick that still runs holds only the shared state: its post finds no window.
  FAnimation->Window = 0;
  FAnimation->InSmoothScroll = false;
  FAnimation->InSmoothZoom = false;
  UnsubscribeAnimation();
  if (FDoc) FDoc->UnsubscribeFromAnimation();
  HtFloatHint = nullptr;
  {
    std::unique_ptr<THtDocument> doc = std::move(FDoc);
    doc.reset();
  }
  FHTML->OnChange = nullptr;
  FStyles->OnChange = nullptr;
  FScript->OnChange = nullptr;
  { auto l = std::move(FHTML); }
  { auto l = std::move(FStyles); }
  { auto l = std::move(FScript); }
  fUrlClickList.clear();
  FHBar.reset();
  FVBar.reset();
  FZoomGesture.reset();
  FPanGesture.reset();
  FArea.reset();
  FTarget.reset();
}

// ---- Lists and the rebuild ------------------------------------------------------------------------------------

void THtPanel::ConnectLists() {
  FListsConnected = true;
  FHTML->OnChange = [this](TObject* Sender) { ListChanged(Sender); };
  FStyles->OnChange = [this](TObject* Sender) { ListChanged(Sender); };
  FScript->OnChange = [this](TObject* Sender) { ListChanged(Sender); };
  HTMLChanged();
}

void THtPanel::Loaded() { ConnectLists(); }

void THtPanel::SetParent(TWinControl* AParent) {
  TWinControl::SetParent(AParent);
  if (AParent && !LoadingState()) ConnectLists();
}

void THtPanel::ListChanged(TObject*) {
  ForgetWebAnswers();
  // Lines changed while a rebuild waits take the place of any string loaded before, also of the one being built.
  FDeferredLoad = false;
  if (FInDocEvent) {
    FDirectHTML.clear();
    fForcedEncoding = heDefault;
    fForcedCodePage = 0;
  }
  HTMLChanged();
}

void THtPanel::SetHTML(const TStringList& Value) { FHTML->Assign(Value); }
void THtPanel::SetStyles(const TStringList& Value) { FStyles->Assign(Value); }
void THtPanel::SetScript(const TStringList& Value) { FScript->Assign(Value); }

String THtPanel::GetHTMLText() { return !FDirectHTML.empty() ? FDirectHTML : FHTML->Text(); }

void THtPanel::HTMLChanged() {
  // 1. Keep the old document's scale and background for the new one.
  Single scale = static_cast<Single>(CurrentDPI) / 96.0f;
  Cardinal background = 0;
  if (FDoc) {
    if (FDoc->Surface) scale = FDoc->Surface->ScaleFactor();
    background = FDoc->DefaultBackgroundColor;
  }
  // 2. The document must outlive the mouse event that is being delivered to it.
  if (FInDocEvent) {
    FHTMLChanged = true;
    return;
  }
  if (FDeferredLoad) {
    FDeferredLoad = false;
    LoadFromString(std::exchange(FDeferredHTML, String()), FDeferredEncoding, FDeferredCodePage);
    return;
  }
  // 3. The old document stops animating and scrolling.
  if (FDoc) FDoc->UnsubscribeFromAnimation();
  EndSmoothScroll();
  FAnimation->InSmoothZoom = false;
  UnsubscribeAnimation();
  FHTMLChanged = false;
  fUrlClickList.clear();
  FHintStr = Hint();
  HintElement = nullptr;
  fPopupMenuOrigin = 0;
  {
    std::unique_ptr<THtDocument> old = std::move(FDoc);
    old.reset();
  }
  // 4. A panel without a parent makes no document.
  if (!Parent()) return;
  // The new document asks the request handlers while it is built and laid out: HTML they replace waits.
  TRebuildWait wait(*this);
  // 5. Make the document with the old scale and background.
  CreateDocument();
  if (background != 0) FDoc->DefaultBackgroundColor = background;
  if (FDoc->Surface) FDoc->Surface->Scene.Scale = scale;
  // 6. The panel's style lines.
  const String styles = FStyles->Text();
  if (!styles.empty()) FDoc->ParseStyles(styles);
  // 7. The panel's script.
  if (FScript->Count() > 0)
    if (THtScriptAdapter* adapter = FDoc->ScriptAdapter()) adapter->AddScript(FScript->Text(), u"passcript");
  // 8. The document's host is the panel.
  FDoc->Control = this;
  // 9. The encoding of the HTML lines, unless one is forced.
  THtmlEncoding encoding = fForcedEncoding;
  if (FHTML->Encoding() == seUTF8) encoding = heUTF8;
  if (FHTML->Encoding() == seUTF16) encoding = heUTF16;
  // 10. The HTML text (the lines cleared after the load when asked).
  const String text = GetHTMLText();
  FBuiltText = text;
  FBuiltEncoding = encoding;
  FBuiltCodePage = fForcedCodePage;
  if (ClearHTMLAfterLoad) {
    TNotifyEvent keep = std::move(FHTML->OnChange);
    FHTML->OnChange = nullptr;
    struct TBack {
      TStringList& L;
      TNotifyEvent& E;
      ~TBack() { L.OnChange = std::move(E); }
    } back{*FHTML, keep};
    FHTML->Clear();
  }
  // 11. Parse the document.
  FDoc->Parse(text, encoding, fForcedCodePage);
  // 12. GTK composes the frames itself: there is no drawing to lock while the document is laid out.
  FDoc->CalcSize(LayoutViewPort());
  // 13. An auto-height panel takes the content's height.
  if (FAutoHeight) SetHeight(ContentPixelHeight());
  // 14. The scene's target is the window target the paint hands over (DrawClient).
  FDoc->Scene.Canvas = FTarget.get();
  // 15. Back to the top unless the position is kept.
  if (!PreservePositionOnHTMLChange) {
    OffsetX = 0;
    OffsetY = 0;
  }
  // 16. Repaint.
  if (Visible()) Repaint();
  // 17. The scroll bars and the size-change handler.
  UpdateScrollBars();
  FDoc->OnSizeChanged = [this](TObject* Sender) { DocumentSizeChanged(Sender); };
  // 18. The document's items in the popup menu.
  InstallPopupMenuHandler();
  wait.Done();
}

void THtPanel::CreateDocument() {
  FDoc = (DocumentClass ? DocumentClass : MakePlainDocument)(FCanvasClass, true);
  THtDocument& D = *FDoc;
  D.OnGetUrl = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return DoGetURL(Sender, Url, Element);
  };
  D.OnGetImage = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return DoGetImage(Sender, Url, Element);
  };
  D.OnGetImageObject = [this](THtDocument* Sender, const String& Url, TElement* Element) {
    return DoGetImageObject(Sender, Url, Element);
  };
  D.CurrentFile = CurrentFile;
  D.OnRepaint = [this](TObject* Sender) { DoRepaint(Sender); };
  D.OnURLEnter = [this](TObject* Sender) { DoUrlEnter(Sender); };
  D.OnURLExit = [this](TObject* Sender) { DoUrlExit(Sender); };
  D.OnElementEnter = [this](TElement* E) { DoElementEnter(E); };
  D.OnElementExit = [this](TElement* E) { DoElementExit(E); };
  D.OnClick = [this](TObject* Sender) { DoDocumentClick(Sender); };
  D.OnElementDragEnd = [this](TElement* E, TPoint P) { DoElementDragEnd(E, P); };
  D.OnElementResizeEnd = [this](TElement* E) { DoElementResizeEnd(E); };
  D.AfterTableColumnMoved = [this](TElement* T, Integer OldIndex, Integer NewIndex) {
    DoTableColumnMoved(T, OldIndex, NewIndex);
  };
  D.LazyImageLoading = LazyImageLoading;
  D.BackgroundImageLoading = BackgroundImageLoading;
  D.TouchEnabled = FTouchEnabled;
  D.SetDPI(CurrentDPI);
  D.SelectHandleStyle = static_cast<Integer>(SelectHandleStyle);
  D.OnGetParam = [this](TElement* E, const String& Param) { return DoGetParam(E, Param); };
  D.OnAnimationEnd = [this](TObject* Sender, TAbstractAnimation* A) { DoAnimationEnd(Sender, A); };
  D.AfterControlCreated = AfterControlCreated;
  D.OnCreateControl = OnCreateControl;
  D.TrustControlMarkup = TrustControlMarkup;
  D.ConfineMessages = ConfineMessages;
  D.MessageClasses.clear();
  for (size_t i = 0; i < MessageClasses.size();) {
    const size_t end = std::min(MessageClasses.find_first_of(u" \t\r\n\f", i), MessageClasses.size());
    if (end > i) D.MessageClasses.push_back(MessageClasses.substr(i, end - i));
    i = end + 1;
  }
  D.AfterImageLoaded = [this](THtImage* Image) { DoAfterImageLoaded(Image); };
  D.OnImageLoadedFailed = [this](THtImage* Image) { DoImageLoadFailed(Image); };
  D.TagObject = TagObject;
  D.EditorMode = fEditorMode;
  D.EnableSelection = GetEnableSelection();
  D.DeviceWidth = HtScreenWidth();
  D.OnElementDeleted = [this](TElement* E) { DoElementDeleted(E); };
  D.SetTransparent(FTransparentFlag);
  D.Active = FActive;
  D.SetQuirksModeSelector(FQuirksModeSelector);
  D.HighlightTextColor = FHighlightTextColor;
  D.AdaptiveZoom = FAdaptiveZoom;
  D.OnShowResizeHint = FOnShowResizeHint;
  // The panel's own adapter starts empty for every document it is given to.
  if (FScriptAdapter) {
    FScriptAdapter->Clear();
    D.SetScriptAdapter(FScriptAdapter);
  }
  if (IsTrueTypeFont(Font().Name())) D.DefaultFontName = Font().Name();
  D.DefaultFontSize = DocumentFontSize();
  D.DefaultBackgroundColor = ColorToARGB(this, Color());
  const TColor fontColor = Font().Color();
  D.DefaultTextColor = fontColor < 0 ? ColorToARGB(this, fontColor) : WinColorToARGB(fontColor);
}

Single THtPanel::DocumentFontSize() const {
  Single size = std::fabs(static_cast<Single>(Font().Size())) * 4.0f / 3.0f;
  if (Font().PixelsPerInch() != CurrentDPI && Font().PixelsPerInch() > 0)
    size = size * static_cast<Single>(CurrentDPI) / static_cast<Single>(Font().PixelsPerInch());
  return size;
}

// ---- Loading --------------------------------------------------------------------------------------------------

void THtPanel::LoadFromFile(const String& FileName) {
  if (StartsWithText(FileName, u"http:") || StartsWithText(FileName, u"https:")) {
    LoadFromURL(FileName);
    return;
  }
  // Read before anything changes: a missing or oversized file leaves the panel as it was.
  const RawByteString bytes = ReadHTMLFile(FileName);
  Integer codePage = 0;
  const THtmlEncoding found = THtmlParser::GetBufferEncoding(bytes, codePage);
  const String text = DecodeMarkupBytes(bytes);
  CurrentFile = FileName;
  FHTML->SetEncoding(found == heUTF8 ? seUTF8 : found == heUTF16 ? seUTF16 : seDefault);
  FHTML->SetText(text);
}

void THtPanel::LoadFromURL(const String& AURL) {
  THtInetClient& client = InetClient();
  const String text = client.Get(AURL);
  CurrentFile = AURL;
  FHTML->SetEncoding(seDefault);
  FHTML->SetText(text);
}

void THtPanel::LoadFromString(const String& s, THtmlEncoding AEncoding, Integer ACodePage) {
  ForgetWebAnswers();
  if (FInDocEvent) {
    // The rebuild waits for the document's event to end; it must then show this text, not the lines.
    FDeferredLoad = true;
    FDeferredHTML = s;
    FDeferredEncoding = AEncoding;
    FDeferredCodePage = ACodePage;
    HTMLChanged();
    return;
  }
  BuildFromString(s, AEncoding, ACodePage);
}

void THtPanel::BuildFromString(const String& s, THtmlEncoding AEncoding, Integer ACodePage) {
  struct TReset {
    THtPanel& P;
    ~TReset() {
      P.FDirectHTML.clear();
      P.fForcedEncoding = heDefault;
      P.fForcedCodePage = 0;
    }
  } reset{*this};
  fForcedEncoding = AEncoding;
  fForcedCodePage = ACodePage;
  FDirectHTML = s;
  HTMLChanged();
}

void THtPanel::LoadfromResource(const String& AResourceName, THtmlEncoding AEncoding) {
  std::string_view bytes;
  if (!FindEmbeddedResource(AResourceName, RT_HTML, bytes))
    throw EResNotFound(u"Resource " + AResourceName + u" not found");
  String text;
  if (AEncoding == heUTF8 || AEncoding == heANSI) {
    text = SystemCodePageToString(bytes);
  } else {
    text.resize(bytes.size() / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<Char>(static_cast<Byte>(bytes[2 * i]) | static_cast<Byte>(bytes[2 * i + 1]) << 8);
  }
  LoadFromString(text, AEncoding, 0);
}

THtInetClient& THtPanel::InetClient() { return fInetClient.Get(); }

THtInetClient& THtPanel::BackgroundInetClient() { return fBackgroundInetClient.Get(); }

// ---- Properties -----------------------------------------------------------------------------------------------

void THtPanel::SetActive(Boolean Value) {
  FActive = Value;
  if (FDoc) FDoc->Active = Value;
}

void THtPanel::SetAdaptiveZoom(Boolean Value) {
  FAdaptiveZoom = Value;
  if (FDoc) FDoc->AdaptiveZoom = Value;
}

void THtPanel::SetAutoHeight(Boolean Value) {
  FAutoHeight = Value;
  FLastAdjustWidth = FLastAdjustHeight = -1;
  AdjustSize();
}

void THtPanel::SetHighlightTextColor(Cardinal Value) {
  FHighlightTextColor = Value;
  if (FDoc) FDoc->HighlightTextColor = Value;
}

void THtPanel::SetQuirksModeSelector(THtQuirksMode Value) {
  FQuirksModeSelector = Value;
  if (FDoc) FDoc->SetQuirksModeSelector(Value);
}

void THtPanel::SetTransparent(Boolean Value) {
  FTransparentFlag = Value;
  if (FDoc) {
    FDoc->SetTransparent(Value);
    FDoc->NeedRepaint = true;
  }
  Repaint();
}

void THtPanel::SetCanvasClass(THtCanvasClass Value) {
  FCanvasClass = Value;
  if (!FDoc) return;
  FDoc->SetCanvasClass(Value ? Value : HtDefaultCanvasClass);
  // The window stays: the target's pixels are made again for the new class's first paint.
  FTarget.reset();
  FDoc->Scene.Canvas = nullptr;
  FDoc->Refresh();
}

void THtPanel::SetScriptAdapter(THtScriptAdapter* Value) {
  FScriptAdapter = Value;
  if (FDoc) FDoc->SetScriptAdapter(Value);
}

void THtPanel::SetOnShowResizeHint(THtElementNotifyEvent Value) {
  FOnShowResizeHint = Value;
  if (FDoc) FDoc->OnShowResizeHint = std::move(Value);
}

Boolean THtPanel::GetEnableSelection() const { return FEnableSelection; }

void THtPanel::SetEnableSelection(Boolean Value) {
  FEnableSelection = Value;
  if (FDoc) FDoc->EnableSelection = Value;
  if (Value) TouchScroll = false;
}

void THtPanel::VisibleChanging() {
  TWinControl::VisibleChanging();
  // Called before the flag changes: the document takes the coming state.
  if (FDoc) FDoc->Visible = !Visible();
}

String THtPanel::Location() const {
  if (StartsWithText(CurrentFile, u"http:") || StartsWithText(CurrentFile, u"https:") ||
      StartsWithText(CurrentFile, u"file:"))
    return CurrentFile;
  return u"file://" + CurrentFile;
}

Integer THtPanel::InnerWidth() const {
  const Single s = FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  return static_cast<Integer>(Round(ClientWidth() / (s > 0 ? s : 1.0f)));
}

Integer THtPanel::InnerHeight() const {
  const Single s = FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f;
  return static_cast<Integer>(Round(ClientHeight() / (s > 0 ? s : 1.0f)));
}

TPoint THtPanel::Screen2Doc(Integer X, Integer Y) const {
  if (!FDoc || !FDoc->Surface) return TPoint{0, 0};
  const TPoint p = ScreenToClient(TPoint{X, Y});
  const Single s = FDoc->Surface->ScaleFactor();
  return TPoint{static_cast<Integer>(Round((p.X + OffsetX) / s)), static_cast<Integer>(Round((p.Y + OffsetY) / s))};
}

void THtPanel::SetDPI(Integer NewDPI) {
  if (!FDoc) {
    CurrentDPI = NewDPI;
    return;
  }
  const Integer percent = Scale();
  CurrentDPI = NewDPI;
  FDoc->SetDPI(NewDPI);
  SetScale(percent);
  if (FDoc->AdaptiveZoom) {
    FDoc->Recalc();
    Repaint();
  }
}

void THtPanel::ChangeScale(Integer M, Integer D) {
  if (M != D && D != 0) SetDPI(MulDiv(CurrentDPI, M, D));
}

void THtPanel::NotifyDocumentChanged() {
  fUrlClickList.clear();
  HintElement = nullptr;
  fPopupMenuOrigin = 0;
}

// ---- Clipboard and printing -----------------------------------------------------------------------------------

void THtPanel::CopySelectiontoClipboard() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  THtClipboard::SetHTML(FDoc->GetSelectedHTML(), FDoc->SelectedText(), Location());
}

void THtPanel::CopytoClipboard() {
  if (!FDoc) return;
  THtClipboard::SetHTML(FDoc->GetOuterHTML(), FDoc->InnerText(), Location());
}

void THtPanel::Print(TObject* PrintDialog, Single PrintScale) {
  if (!FDoc) return;
  THtCanvasClass current = FDoc->CanvasClass();
  std::unique_ptr<THtDocument> printDoc = Construct<THtDocument>(current->PrintCanvasClass(), false);
  printDoc->OnGetUrl = FDoc->OnGetUrl;
  printDoc->OnGetImage = FDoc->OnGetImage;
  printDoc->CurrentFile = FDoc->CurrentFile;
  printDoc->TagObject = FDoc->TagObject;
  const String styles = FStyles->Text();
  if (!styles.empty()) printDoc->ParseStyles(styles);
  String html;
  {
    const THtmlEncoding saved = FDoc->Encoding;
    FDoc->Encoding = heDefault;
    struct TBack {
      THtDocument& D;
      THtmlEncoding E;
      ~TBack() { D.Encoding = E; }
    } back{*FDoc, saved};
    html = FDoc->GetOuterHTML();
  }
  printDoc->Parse(html, heDefault, 0);
  if (printDoc->Surface) printDoc->Surface->Scene.Scale = PrintScale;
  printDoc->GeneratePagesForPrint(0, 0, false, 0);
  if (printDoc->Surface) printDoc->Surface->Print(PrintDialog, String());
}

}  // namespace ht

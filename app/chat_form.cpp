/*
 * Builds the chat window, fills it with sample balloons on first activation and turns each sent
 * message into a new balloon. The image, map and file buttons load their text into the editor and
 * then share SendButtonClick, which reads the editor's markup, lets ChatProducer replace addresses
 * and appends the balloon to the viewer's document. Clicking a file entry swaps it for a progress
 * bar, whose element FileList holds while Timer1 advances it. FileList points into the viewer's
 * document, so an entry must leave the list before its element is destroyed. Layout and scrolling
 * that cannot run at once go through the main thread's queue.
 */
#include "app/chat_form.h"

#include <algorithm>
#include <cstdio>

#include "app/chat_producer.h"
#include "document/document.h"
#include "document/html_global.h"
#include "edit_tools/word_predictor.h"
#include "editor/html_editor.h"
#include "elements/control_element.h"
#include "markup/editor_services.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/panel.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/push_button.h"
#include "platform/ui/controls/tool_bar.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/image_list.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/system_info.h"
#include "platform/ui/timers.h"
#include "viewer/viewer_panel.h"

namespace ht {

// The two bubble classes are the balloons, floated left and right at 60% of the width. Their
// ::before boxes are the tails: small rotated squares in the balloon's own colour that stick out 7
// pixels past its side, so a change of background colour has to be made in both rules.
const char16_t kChatStyles[] =
    u"body {margin: 10px 10px}\n"
    u"img {max-width: 50vw}\n"
    u".operson {float:right; padding-left:0px; color:#5586e5; font-weight:600}\n"
    u".alter {float:right}\n"
    u".altertext {float:right; position: relative}\n"
    u".round {background-color:#5ba6e7; -webkit-border-radius: 4px; -moz-border-radius: 4px; border-radius: 4px}\n"
    u".time {display: block; float: right; color:#888; font-size: 12px; margin-top: 10px}\n"
    u".personName {padding-left:0px; color:#5586e5; font-weight:600}\n"
    u".personSay {padding-left:0px; color:#000; font-weight:600}\n"
    u".personName2 {float: right; padding-left:0px; color:#5586e5; font-weight:600}\n"
    u".personSay2 {padding-left:0px; color:#000; font-weight:600}\n"
    u"ul {list-style-type:none; padding:0px; margin:0px}\n"
    u"ul li {padding-left: 0px}\n"
    u".bubble {background-color: #F2F2F2; border-radius: 5px; box-shadow: 0 0 6px #B2B2B2; display: inline-block; "
    u"padding: 10px 18px; position: relative; vertical-align: top; float: left; margin: 10px 10px; border-color: "
    u"#cdecb0; word-wrap: break-word; width: 60%}\n"
    u".bubble::before {background-color: #F2F2F2; content: \"\\a0\"; display: block; height: 16px; position: "
    u"absolute; top: 11px; transform: rotate( 49deg ); width: 20px; box-shadow: -2px 2px 2px rgba( 178, 178, 178, "
    u".4 ); left: -7px}\n"
    u".bubble2::before {position: absolute; background-color: #dfeecf; content: \"\\00a0\"; display: block; height: "
    u"19px; right: -7px; top: 11px; transform: rotate( 39deg); width: 20px; box-shadow: -2px 2px 2px 0 rgba( 178, "
    u"178, 178, .4 )}\n"
    u".bubble2 {float: right; width: 60%; background-color: #dfeecf; border-radius: 5px; box-shadow: 0 0 6px "
    u"#B2B2B2; display: inline-block; padding: 10px 18px; position: relative; vertical-align: top; margin: 10px "
    u"10px; border-color: #cdecb0}\n";

// HtPanel1UrlClick writes a control of type tprogressbar into the conversation, so this must have
// run before the first file entry is clicked.
void ChatFormStartup() { RegisterProgressBarClass(); }

namespace {

// The smiley button's icon: a yellow face with two eyes and a smile, 16 x 16.
TPicture SmileyIcon() {
  constexpr Integer N = 16;
  std::vector<uint32_t> px(N * N, 0);
  for (Integer y = 0; y < N; ++y)
    for (Integer x = 0; x < N; ++x) {
      // The centre lies between pixels, at 7.5, which keeps the face symmetric. Squared distances
      // are compared: pixel (7, 1) has 0.25 + 42.25 = 42.5, between 6.5² = 42.25 and 7.5² = 56.25,
      // and becomes outline; the corner (0, 0) has 112.5 and stays transparent.
      const double dx = x - 7.5, dy = y - 7.5, d = dx * dx + dy * dy;
      uint32_t c = 0;
      if (d <= 7.5 * 7.5) c = d >= 6.5 * 6.5 ? 0xFF8A6D00u : 0xFFFFD43Bu;
      if ((x == 5 || x == 10) && (y == 5 || y == 6)) c = 0xFF4A3A00u;
      if (y >= 9 && y <= 11 && x >= 4 && x <= 11) {
        const double sx = x - 7.5;
        // A flat arc that is lowest in the middle: at x = 7 it lies at about 11.2 and colours row
        // 11 alone, at x = 4 it has risen to about 10.5 and colours rows 10 and 11.
        const double curve = 11.2 - 0.06 * sx * sx;
        if (std::abs(y - curve) < 0.75) c = 0xFF4A3A00u;
      }
      px[static_cast<size_t>(y) * N + x] = c;
    }
  return TPicture(N, N, std::move(px));
}

TPushButton* NewButton(TComponent* Owner, TWinControl* Parent, Integer X, Integer Y, Integer W, Integer H,
                       const String& Caption) {
  auto* b = new TPushButton(Owner);
  b->SetBounds(X, Y, W, H);
  b->SetCaption(Caption);
  b->SetParent(Parent);
  return b;
}

TEdit* NewEdit(TComponent* Owner, TWinControl* Parent, Integer X, Integer Y, Integer W, Integer H,
               const String& Text) {
  auto* e = new TEdit(Owner);
  // With automatic sizing on, the edit would take its height from the font and not keep the H
  // given here.
  e->SetAutoSize(false);
  e->SetBounds(X, Y, W, H);
  e->SetText(Text);
  e->SetParent(Parent);
  return e;
}

}  // namespace

TChatForm::TChatForm(const TChatSettings& Settings, const String& ImageFolder, const String& PredictFile)
    : TCustomForm(nullptr), FSettings(Settings), FImageFolder(ImageFolder), FPredictFile(PredictFile) {
  SetCaption(u"Tamberlook Application");
  Font().SetName(u"Tahoma");
  Font().SetHeight(-11);
  // Centred on the screen with a client area of 976 x 737.
  const Integer w = 976, h = 737;
  // On a screen smaller than the window the halved difference is negative, and the window starts
  // at 0 so that its top-left corner stays visible: a width of 800 gives -88, hence 0.
  SetBounds(std::max(0, (ScreenWidth() - w) / 2), std::max(0, (ScreenHeight() - h) / 2), w, h);
  // CreateControls has to come first, as FormCreate writes into HtmlEditor1 and hands it to the
  // producer. OnResize is set after both, when FLayout exists for Relayout to use.
  CreateControls();
  FormCreate(this);
  OnResize = [this](TObject*) {
    // The desktop resized the window: the controls follow once GTK has finished this round of layout.
    QueueToMainThread([this] { Relayout(); }, this);
  };
  OnClose = [](TObject*, TCloseAction&) { HtQuitMainLoop(); };
}

TChatForm::~TChatForm() {
  // Queued calls capture this, so those still waiting are dropped before the members go. They were
  // queued with this as their key; a new QueueToMainThread call in this class needs the same key.
  RemoveQueuedEvents(this);
  if (Timer1) Timer1->SetEnabled(false);
  FileList.clear();
}

void TChatForm::CreateControls() {
  ImageList1 = new TImageList(this, 16, 16);
  // The first picture gets index 0, the index SmileMenuBtn asks for below.
  ImageList1->Add(SmileyIcon());

  HtPanel1 = new THtPanel(this);
  THtPanel& v = *HtPanel1;
  v.Font().SetName(u"Tahoma");
  v.Font().SetHeight(17);
  v.SetColor(clWhite);
  v.SetShowHint(true);
  v.BackgroundImageLoading = true;
  v.VerticalScrollBar = hsbAlways;
  v.SetHighlightTextColor(0);
  v.AllowScaling = false;
  v.ScaleMin = 10;
  v.ScaleMax = 1000;
  // Messages may carry markup from others: they never add items to the viewer's popup menu.
  v.AllowDocumentMenuItems = false;
  v.Styles().SetText(kChatStyles);
  // Runs after every paint but acts once for each time Button1Click sets the flag. The scroll is
  // queued so that it does not happen inside the paint itself.
  v.AfterPaint = [this](TObject*) {
    if (!FScrollToEndAfterPaint) return;
    FScrollToEndAfterPaint = false;
    QueueToMainThread([this] { HtPanel1->ScrollY(1000000); }, this);
  };
  v.OnUrlClick = [this](TElement* E) { HtPanel1UrlClick(E); };
  v.OnAfterImageLoaded = [this](TObject* S, THtImage* I) { HtPanel1AfterImageLoaded(S, I); };
  v.SetBounds(0, 0, 976, 737 - 289);
  v.SetParent(this);

  Panel1 = new TPanel(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetBounds(0, 737 - 289, 976, 289);
  Panel1->SetParent(this);

  HtmlEditor1 = new THtmlEditor(this);
  THtmlEditor& e = *HtmlEditor1;
  e.SetBounds(6, 36, 835, 139);
  e.SetDefaultCursor(crIBeam);
  e.SetColor(clWindow);
  e.Font().SetName(u"Verdana");
  e.Font().SetHeight(-16);
  e.SetShowHint(true);
  e.TouchScroll = false;
  e.SetHighlightTextColor(0);
  e.AllowScaling = false;
  e.ScaleMin = 10;
  e.ScaleMax = 1000;
  e.SetSpellChecking(true);
  e.SetWordCorrection(true);
  e.SetBlockHighlightColor(0x50E0E060u);
  e.SetEncoding(heDefault);
  THtEditorOptions options = THtEditorOptions::FromRaw(kDefaultEditorOptions);
  // Added on top of the editor's default options, which stay as they are.
  options.Include(eoContextToolbar);
  e.SetOptions(options);
  e.SetDefaultParaTag(u"p");
  e.SetWantTabs(true);
  e.Styles().SetText(u"body {margin: 8 8} td, th {resize: horizontal}");
  e.SetParent(Panel1);

  SendButton = NewButton(this, Panel1, 856, 39, 105, 26, u"Send");
  SendButton->OnClick = [this](TObject* S) { SendButtonClick(S); };

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetBounds(6, 6, 964, 27);
  ToolBar1->SetButtonHeight(25);
  ToolBar1->SetImages(ImageList1);
  ToolBar1->SetParent(Panel1);
  SmileMenuBtn = new TToolButton(this);
  SmileMenuBtn->SetImageIndex(0);
  SmileMenuBtn->SetToolBar(ToolBar1);
  SmileMenuBtn->OnClick = [this](TObject* S) { SmileMenuButtonClick(S); };

  ImageBtn = NewButton(this, Panel1, 6, 181, 105, 26, u"Add Image URL");
  ImageBtn->OnClick = [this](TObject* S) { ImageBtnClick(S); };
  ImageEdit = NewEdit(this, Panel1, 116, 183, 725, 21, FSettings.ImageUrl);
  MapBtn = NewButton(this, Panel1, 5, 214, 105, 26, u"Add map URL");
  MapBtn->OnClick = [this](TObject* S) { MapBtnClick(S); };
  // Without a configured map host the field starts empty, since no usable address could be built.
  MapEdit = NewEdit(this, Panel1, 116, 217, 725, 21,
                    FSettings.MapPageHost.empty()
                        ? String()
                        : u"https://" + FSettings.MapPageHost + u"/maps/@41.3870938,2.1695682,19.25z?");
  SendFileBtn = NewButton(this, Panel1, 6, 248, 105, 25, u"Add File");
  SendFileBtn->OnClick = [this](TObject* S) { SendFileBtnClick(S); };
  FileEdit = NewEdit(this, Panel1, 117, 251, 724, 21, u"SampleFile.txt");

  // The panel's children keep their places against its sides when the window is resized.
  TControlLayout& pl = Panel1->Layout();
  // The bounds set above were chosen for this size, and the anchors keep the gaps they leave: 976
  // - (6 + 835) = 135 pixels to the right of the editor and 976 - (856 + 105) = 15 to the right of
  // the Send button. Change a position and this size together.
  pl.SetReferenceSize(976, 289);
  pl.AddAnchored(HtmlEditor1, {akLeft, akTop, akRight});
  pl.AddAnchored(SendButton, {akTop, akRight});
  pl.AddAnchored(ToolBar1, {akLeft, akTop});
  pl.AddAnchored(ImageBtn, {akLeft, akTop});
  pl.AddAnchored(ImageEdit, {akLeft, akTop, akRight});
  pl.AddAnchored(MapBtn, {akLeft, akTop});
  pl.AddAnchored(MapEdit, {akLeft, akTop, akRight});
  pl.AddAnchored(SendFileBtn, {akLeft, akTop});
  pl.AddAnchored(FileEdit, {akLeft, akTop, akRight});
  Panel1->SetPadding({5, 5, 5, 5});

  FLayout = std::make_unique<TControlLayout>();
  // The bottom panel takes its 289 pixels first and the viewer gets what is left, 737 - 289 = 448
  // at the starting size.
  FLayout->AddAligned(Panel1, alBottom);
  FLayout->AddAligned(HtPanel1, alClient);
  Relayout();

  Timer1 = new TTimer(this);
  Timer1->SetInterval(100);
  Timer1->SetOnTimer([this](TObject* S) { Timer1Timer(S); });
}

void TChatForm::Relayout() { FLayout->Relayout(ClientWidth(), ClientHeight()); }

// The old document is replaced, so element pointers taken from the editor before this call must
// not be used after it.
void TChatForm::SetEditorHTML(const String& HTML) { HtmlEditor1->HTML().SetText(HTML); }

void TChatForm::FormCreate(TObject*) {
  // 1. The editor starts with one no-break space.
  SetEditorHTML(u"&nbsp;");
  // 2. The producer with the emoji pictures' folder and the editor.
  ChatProducer = std::make_unique<TChatProducer>(FImageFolder, HtmlEditor1);
  // The values are given by position, so their order has to match the fields of MapSettings. With
  // an empty key or static host, a map address in a message becomes a plain link instead of a
  // picture.
  ChatProducer->MapSettings = {FSettings.MapPageHost, FSettings.MapDomain, FSettings.MapStaticHost, FSettings.MapKey};
  // The emoji pictures are the only local files that documents (the picker, messages with smileys) may read.
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) global->SetAllowedFolders({FImageFolder});
  // 3. No downloads yet.
  FileList.clear();
  // 4. Word completion: without its data the program still starts, without predictions.
  auto predictor = std::make_shared<THtWordPredictor>();
  // Installed before any data is read, so the early return below still leaves a predictor in
  // place, just an empty one.
  WordPredictor = predictor;
  if (FPredictFile.empty()) {
    std::fputs("tamberlook: no predict.dat: word completion is off\n", stderr);
    return;
  }
  try {
    predictor->LoadfromFile(FPredictFile);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "tamberlook: %s could not be read (%s): word completion is off\n",
                 Utf16ToUtf8(FPredictFile).c_str(), ex.what());
    // A load that failed midway may have left part of its data behind; a fresh predictor takes its
    // place.
    WordPredictor = std::make_shared<THtWordPredictor>();
  }
}

// The window can be activated many times, but the sample conversation is loaded only the first
// time; otherwise each return to the window would wipe out the sent messages.
void TChatForm::FormActivate(TObject* Sender) {
  if (!Activated) Button1Click(Sender);
  Activated = true;
}

// Starts the conversation over: it makes the list L, which SendButtonClick needs, and replaces the
// viewer's whole document.
void TChatForm::Button1Click(TObject*) {
  L = std::make_unique<TChatBalloonList>();
  const TDateTime now = Now();
  const String& a = FSettings.SenderA;
  const String& b = FSettings.SenderB;
  struct TSample {
    TChatDirection Direction;
    const String* Sender;
    const char16_t* Message;
    double Days;
  };
  // The last number is an offset in days from now: 0.01 is 14.4 minutes, 0.03 is 43.2. The
  // balloons are added in the order written here, not by time.
  const TSample samples[] = {
      {cdFromWeb, &a, u"Lorem ipsum dolor sit amet, consectetur adipiscing elit", 0},
      {cdToWeb, &b,
       u"Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
       u"exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat",
       0.01},
      {cdFromWeb, &a, u"Duis aute irure dolor in reprehenderit in voluptate velit esse", 0.02},
      {cdFromWeb, &a, u"Excepteur sint occaecat cupidatat non proident, sunt in culpa", 0.03},
      {cdToWeb, &b, u"Et harum quidem rerum facilis est et expedita distinctio", 0.01},
      {cdFromWeb, &a, u"Nam libero tempore, cum soluta nobis est", 0.03},
  };
  for (const TSample& s : samples)
    L->Add(std::make_unique<TChatBalloon>(s.Direction, *s.Sender, s.Message, now + s.Days, false));
  // The old document goes with its elements: no download of it may run on.
  FileList.clear();
  // The index -1 asks for the whole list, where SendButtonClick passes the index of one balloon.
  HtPanel1->HTML().SetText(ChatProducer->Generate(*L, -1));
  // A view scrolled before its first paint is drawn only where later scrolls uncover it: before the first paint
  // the scroll waits for it.
  if (HtPanel1->Doc() && HtPanel1->Doc()->PaintCount > 0)
    HtPanel1->ScrollY(1000000);
  else
    FScrollToEndAfterPaint = true;
}

void TChatForm::SendButtonClick(TObject*) {
  // An open equation editor is finished first, so that the formula goes out as edited.
  HtmlEditor1->FinalizeEditing();
  THtDocument* editorDoc = HtmlEditor1->Doc();
  if (!editorDoc || !editorDoc->BodyElement || !HtPanel1->Doc() || !HtPanel1->Doc()->BodyElement) return;
  // 1. The message as the user formatted it.
  TElement* body = editorDoc->BodyElement;
  // The body loses its tag before its markup is read, as ReplaceHTMLUrls does with its own root.
  // The editor's document is not used again after that: step 7 loads a new one.
  body->SetTag(u"");
  String html = body->InnerHTML();
  // 2. Its addresses become links, pictures, map pictures or file icons.
  html = ChatProducer->ReplaceHTMLUrls(html);
  // 3, 4. A new balloon and its HTML.
  L->Add(std::make_unique<TChatBalloon>(cdFromWeb, FSettings.SenderA, html, Now() + 0.03, true));
  const String balloon = ChatProducer->Generate(*L, L->Count() - 1);
  // 5. Into the conversation, styled and laid out.
  THtDocument* doc = HtPanel1->Doc();
  // Only the new balloon is added. A reload as in Button1Click would destroy the elements of
  // running downloads that FileList points to.
  doc->BodyElement->AddHTML(balloon);
  // Styles come before layout, because Recalc measures the new elements with them.
  doc->RecalcStyles();
  doc->Recalc();
  // 6. To the end of the conversation, smoothly.
  HtPanel1->SetTargetPosition(0, 1000000);
  // 7. The editor empty again, with the focus.
  SetEditorHTML(u"<span>&nbsp;</span>");
  HtmlEditor1->SetFocus();
}

// Sends through the editor, so the field's text replaces whatever was being typed there.
// SendButtonClick then turns the address into a picture or a link.
void TChatForm::ImageBtnClick(TObject* Sender) {
  SetEditorHTML(ImageEdit->Text());
  SendButtonClick(Sender);
}

void TChatForm::MapBtnClick(TObject* Sender) {
  SetEditorHTML(MapEdit->Text());
  SendButtonClick(Sender);
}

// Sends a file entry made of a large icon, the name and a Download button. The file attribute on
// the link is what makes HtPanel1UrlClick treat a click as a download.
void TChatForm::SendFileBtnClick(TObject* Sender) {
  const String N = FileEdit->Text();
  String E;
  // The extension counts only if no separator follows the last dot: "SampleFile.txt" gives ".txt",
  // while "dir.d/readme" gives none and the icon address ends at its slash.
  if (const size_t dot = N.rfind(u'.'); dot != String::npos && N.find_first_of(u"/\\:", dot) == String::npos)
    E = N.substr(dot);
  SetEditorHTML(u"<img style=\"float:left; margin: 10px\" src=\"_shelllargeicons/" + EscapeHTML(E) + u"\"><p>" + N +
                u"<p><a file=\"" + EscapeHTML(N) + u"\"><button>Download</button></a>");
  SendButtonClick(Sender);
}

void TChatForm::SmileMenuButtonClick(TObject*) {
  // The button's Left and Top are relative to its toolbar, so the toolbar does the conversion to
  // screen coordinates.
  const TPoint P = SmileMenuBtn->Parent()->ClientToScreen(TPoint{SmileMenuBtn->Left(), SmileMenuBtn->Top()});
  ChatProducer->ShowSmileMenu(P.X, P.Y, DefaultSmileTabs());
}

// A link with a file attribute starts a simulated download; for other links the address is shown
// in a message.
void TChatForm::HtPanel1UrlClick(TElement* Sender) {
  if (!Sender) return;
  if (!Sender->GetAttribute(u"file").empty()) {
    // 1. A download: the link becomes a progress bar 300 pixels wide and a Cancel button.
    const String G = GUIDToString(CreateGUID());
    // This replaces the clicked link itself, so Sender must not be used from here on.
    Sender->SetOuterHTML(u"<div><control type=\"tprogressbar\" width=\"300\" id=\"" + G +
                         u"\"></control><a action=\"cancel\" guid=\"" + G + u"\"><button>Cancel</button></div>");
    THtDocument* doc = HtPanel1->Doc();
    doc->RecalcStyles();
    doc->Recalc();
    HtPanel1->Repaint();
    // The new element is looked up by its id in the whole document, as the markup call hands back
    // no pointer to it. FileList does not own it.
    for (TElement* e = doc; e; e = e->NextElement())
      if (e->GetAttribute(u"id") == G) {
        FileList.push_back(e);
        break;
      }
    return;
  }
  HtShowMessage(u"Clicked: " + Sender->GetAttribute(u"href"), this);
}

// Moves each running download on by one step; those that reach 100 are replaced by a short text.
void TChatForm::Timer1Timer(TObject*) {
  // A copy is walked: downloads that end in this tick leave the list without the next one being skipped.
  const std::vector<TElement*> running = FileList;
  bool changed = false;
  for (TElement* e : running) {
    auto* host = dynamic_cast<TControlElement*>(e);
    auto* bar = host ? dynamic_cast<TProgressBar*>(host->Control()) : nullptr;
    if (!bar) continue;  // not laid out yet: its control comes with its first box pass
    // Five steps of a hundred every 100 ms: a bar that starts at 0 is full after 20 ticks, about
    // two seconds.
    bar->SetPosition(bar->Position() + 5);
    if (bar->Position() < 100) continue;
    // Taken off the list first, because the next line replaces the content of the surrounding div
    // and with it the element e points to.
    FileList.erase(std::find(FileList.begin(), FileList.end(), e));
    if (TElement* div = e->Parent()) div->SetInnerHTML(u"<span>Downloaded</span>");
    changed = true;
  }
  // One style and layout pass serves all downloads that ended in this tick; a tick that only moved
  // bars needs none.
  if (changed) {
    THtDocument* doc = HtPanel1->Doc();
    doc->RecalcStyles();
    doc->Recalc();
    HtPanel1->Repaint();
  }
}

void TChatForm::HtPanel1AfterImageLoaded(TObject*, THtImage*) {
  // The image loader's thread: only posts the repaint and the scroll to the end to the main thread.
  QueueToMainThread(
      [this] {
        HtPanel1->Repaint();
        HtPanel1->VScrollCode(SB_BOTTOM, 0);
      },
      this);
}

}  // namespace ht

// THtmlEditor: the WYSIWYG editing control. A viewer control (THtPanel) whose document is editable: it keeps a caret
// and a selection in the element tree (the editing core, THtEditorCore), draws the caret, answers focus, keys and
// the pointer, and tells the host and its subscribers where the caret went.
//
// The caret place, its moves and the typing style are the core's (src/editor/core); this class owns the window side:
// the drawn caret (THtControlCaret of the platform layer), scrolling and zoom, painting of what the editor adds to
// the document (the proposed word's tail, the drop mark), the document's wiring and the editor's life cycle.
//
// References into the document (Current, ShiftElement, DesignerElement) are dropped before every reload and when the
// document reports an element deleted, so none outlives its element.
#pragma once

#include <memory>
#include <vector>

#include "editor/core/editor_core.h"
#include "viewer/viewer_panel.h"

namespace ht {

class THtControlCaret;
class THtDropTarget;
class THtEditorMathEditor;
struct THtDropData;
class THtInputMethod;
class THtmlEditor;
class THtObjectList;
class THtTemplateStorage;

// Controls told of every caret move (the toolbar combo boxes). A subscriber that is a component is dropped by the
// editor when it is freed.
class IHtEditNotify {
 public:
  virtual void OnCaretMoved(THtmlEditor* Sender) = 0;

 protected:
  ~IHtEditNotify() = default;
};

using TWordCorrectionEvent = std::function<Boolean(TElement* E, const String& AWord, String& NewWord)>;
using TEditorActionEvent = std::function<void(THtmlEditor* Editor, TObject* Action)>;
using THtPrepareClipboardEvent = std::function<void(String& ClipboardHTML)>;
using THtPrepareClipboardImageEvent = std::function<void(TObject* Sender, THtBytes& ClipboardImage)>;
using THtPrepareClipboardImageExEvent = std::function<void(TObject* Sender, THtBytes& ClipboardImage, Boolean& Handled)>;
using THtSurrogatePairEvent = std::function<Boolean(THtmlEditor* Sender, Char cHigh, Char cLow)>;


class THtmlEditor : public THtPanel, public THtEditorCore {
  HT_DECLARE_CLASS(THtmlEditor, THtPanel)

 public:
  explicit THtmlEditor(TComponent* AOwner = nullptr);
  ~THtmlEditor() override;

  // --- Fields that hosts and the editor's parts read -------------------------------------------------------------
  TNotifyEvent fOnCaretMoved;
  Boolean fSpellChecking = false;
  TSpellCheckEvent fOnSpellCheck;
  TWordCorrectionEvent fOnWordCorrection;
  Boolean fWordCorrection = false;
  TNotifyEvent fOnChange;
  TNotifyEvent fAfterLoad;
  Boolean fTableDrawMode = false;
  TElement* fTableDrawElement = nullptr;
  THtTemplateMode fTemplateMode = htmName;
  TNotifyEvent fAfterSave;
  THtmlEncoding fDefaultEncoding = heDefault;
  TEditorActionEvent fOnAfterAction;
  THtPrepareClipboardEvent fOnPrepareClipboardText;
  THtPrepareClipboardImageEvent fOnPrepareClipboardImage;
  THtPrepareClipboardImageExEvent fOnPrepareClipboardImageEx;
  Boolean fWantTabs = false;
  Boolean fWantReturns = true;
  Integer fTabSpaces = 4;
  TShiftState fLastShiftState;
  TCursor fDefaultCursor = crIBeam;
  TNotifyEvent fAfterChange;
  TElementNotifyEvent fOnURLDetected;
  TNotifyEvent FOnCreateSelectionToolbar;
  TNotifyEvent FOnCreateContextToolbar;
  THtSurrogatePairEvent FOnSurrogatePair;
  TNotifyEvent fOnBeforePopup;
  Boolean FShowSpellCheckerAfterScroll = false;
  Boolean fChanged = false;
  Boolean fReadOnly = false;
  std::unique_ptr<THtObjectList> Subscribers;
  // The drop mark on screen; Left = -1 when none.
  TRect fLastDragCursorPos{-1, 0, -1, 0};
  Boolean FMouseInContext = false;
  Integer NewTableCols = 0;
  Integer NewTableRows = 0;
  String AddTableAttributes;
  // The toolbars arrive with the editing tools; until then they stay empty.
  TObject* SelectionToolbar = nullptr;
  TObject* ContextToolbar = nullptr;
  TObject* SpellToolbar = nullptr;
  // The open equation editor (owned; nil when none) and the math element it edits. Neither outlives the document:
  // a reload or the element's deletion frees the equation editor without writing back and clears both.
  THtEditorMathEditor* MathEditor = nullptr;
  TElement* MathElement = nullptr;
  // The template variables and their menus (editor_templates.h), owned.
  std::unique_ptr<THtTemplateStorage> Templates;

  // --- Published properties ------------------------------------------------------------------------------------
  Boolean SpellChecking() const { return fSpellChecking; }
  void SetSpellChecking(Boolean Value);
  void SetOnSpellCheck(TSpellCheckEvent Value) { fOnSpellCheck = std::move(Value); }
  Boolean ReadOnly() const { return GetReadOnly(); }
  Cardinal BlockHighlightColor() const { return GetBlockHighlightColor(); }
  Cardinal GetBlockHighlightColor() const { return fBlockHighlightColor; }
  void SetBlockHighlightColor(Cardinal Value);
  THtTemplateMode TemplateMode() const { return fTemplateMode; }
  void SetTemplateMode(THtTemplateMode Value);
  void SetOptions(THtEditorOptions Value);
  // The option set as its number (bit n = option n), for the reflection table and the shell.
  Cardinal OptionsValue() const { return fEditorOptions.Raw(); }
  void SetOptionsValue(Cardinal Value);
  // Published plain values, as accessors for the reflection table.
  Boolean WordCorrection() const { return fWordCorrection; }
  void SetWordCorrection(Boolean V) { fWordCorrection = V; }
  Boolean PreserveStyleOnNewBlock() const { return fPreserveStyleOnNewBlock; }
  void SetPreserveStyleOnNewBlock(Boolean V) { fPreserveStyleOnNewBlock = V; }
  String DefaultParaTag() const { return fDefaultParaTag; }
  void SetDefaultParaTag(String V) { fDefaultParaTag = std::move(V); }
  Boolean TrackChanges() const { return fTrackChanges; }
  void SetTrackChanges(Boolean V) { fTrackChanges = V; }
  String Author() const { return fAuthor; }
  void SetAuthor(String V) { fAuthor = std::move(V); }
  Boolean WantTabs() const { return fWantTabs; }
  void SetWantTabs(Boolean V) { fWantTabs = V; }
  Boolean WantReturns() const { return fWantReturns; }
  void SetWantReturns(Boolean V) { fWantReturns = V; }
  Integer TabSpaces() const { return fTabSpaces; }
  void SetTabSpaces(Integer V) { fTabSpaces = V; }
  THtmlEncoding Encoding() const { return fDefaultEncoding; }
  void SetEncoding(THtmlEncoding V) { fDefaultEncoding = V; }
  // The encoding by its ordinal, for the reflection table (the encodings have no name table).
  Integer EncodingOrdinal() const { return static_cast<Integer>(fDefaultEncoding); }
  void SetEncodingOrdinal(Integer V);

  // --- Public properties -----------------------------------------------------------------------------------------
  Boolean Modified() const { return fChanged; }
  Integer AbsoluteCaretPosition() const { return GetAbsoluteCaretPosition(); }
  void SetAbsoluteCaretPositionValue(Integer Value) { SetAbsoluteCaretPosition(Value); }
  Boolean TableDrawMode() const { return fTableDrawMode; }
  TCursor DefaultCursor() const { return fDefaultCursor; }
  void SetDefaultCursor(TCursor Value);
  Boolean DisableHistory() const { return fDisableHistory; }
  void SetDisableHistory(Boolean Value) { fDisableHistory = Value; }
  TDocSelection* GetSelection() const { return Selection(); }

  // --- Events ------------------------------------------------------------------------------------------------------
  TNotifyEvent& OnCaretMoved() { return fOnCaretMoved; }
  TWordCorrectionEvent& OnWordCorrection() { return fOnWordCorrection; }
  TNotifyEvent& OnChange() { return fOnChange; }
  TNotifyEvent& AfterChange() { return fAfterChange; }
  TNotifyEvent& AfterLoad() { return fAfterLoad; }
  TNotifyEvent& AfterSave() { return fAfterSave; }
  TEditorActionEvent& OnAfterAction() { return fOnAfterAction; }
  TElementNotifyEvent& OnURLDetected() { return fOnURLDetected; }
  THtSurrogatePairEvent& OnSurrogatePair() { return FOnSurrogatePair; }
  TNotifyEvent& OnBeforePopup() { return fOnBeforePopup; }
  TNotifyEvent& OnCreateSelectionToolbar() { return FOnCreateSelectionToolbar; }
  TNotifyEvent& OnCreateContextToolbar() { return FOnCreateContextToolbar; }

  // --- Virtual operations added by the editor, in slot order ------------------------------------------------------
  virtual Boolean DoSpellCheck(TElement* Element, const String& Word);
  Boolean DoWordCorrection(TElement* E, const String& AWord, String& NewWord) override;
  // Typing's questions to the host (html_editor_typing.cpp).
  Boolean TypingWordCorrection() const override { return fWordCorrection; }
  Boolean DoSurrogatePair(Char High, Char Low) override;
  void DoURLDetected(TElement* Link) override;
  void DoAfterChange() override;
  void DoCaretMoved() override;
  void SetModified(Boolean Value) override;
  Boolean GetReadOnly() const override;
  virtual void SetReadOnly(Boolean Value);
  virtual Boolean CanEdit();
  // The clipboard (html_editor_clipboard.cpp): copy the selection (or the picture or block at the caret), cut it,
  // paste the best format offered (a picture, RTF, HTML, text), or only its text or its picture.
  void CopySelectiontoClipboard() override;
  void CutSelectiontoClipboard();
  virtual void PastefromClipboard();
  void PasteTextfromClipboard();
  void PasteImageFromClipboard();
  // True when a metafile was inserted (never: no converter turns metafiles into HTML here).
  Boolean PasteMetafileFromClipboard();
  // Paste's questions to the host: its events on pasted HTML and pictures, pictures fetched from http(s) addresses
  // only, an empty document loaded through the HTML text.
  void DoPrepareClipboardText(String& HTML) override;
  void DoPrepareClipboardImage(THtBytes& Bytes) override;
  THtBytes FetchPastedImage(const String& Url) override;
  void LoadDocumentHTML(const String& HTML) override;
  // The floating toolbars, and the equation editor as a band over the formula Math (html_editor_math.cpp): any open
  // one ended first; nothing without the editing tools' maker.
  virtual void ShowSelectionToolbar(Integer X, Integer Y, Single AScale);
  virtual void ShowSpellToolbar(Integer X, Integer Y, Single AScale);
  virtual void ShowMathEditor(TElement* Math);

  // --- Operations -----------------------------------------------------------------------------------------------
  void Refresh(Boolean ARepaint) override;
  void Loaded() override;
  void HTMLChanged() override;
  void CreateDocument() override;
  void DoElementDeleted(TElement* E) override;
  String DoGetParam(TElement* Element, const String& Param) override;
  void Scroll(Single DX, Single DY, Boolean AUpdateScrollBars) override;
  void SetScale(Integer Value) override;
  Integer GetContentHeight() override;
  Integer GetViewportHeight() override;
  void EndSmoothScroll() override;

  // Notifications and toolbars.
  void Subscribe(TObject* Item);
  void Unsubscribe(TObject* Item);
  void HideAllToolbars();
  // The floating toolbars hidden, and an open equation editor ended: its formula written back into the math element
  // as one undo step (only while the editor may be edited), then freed.
  void FinalizeEditing();
  // An open equation editor freed without writing back; MathElement cleared.
  void FreeMathEditor();
  // The toolbars (html_editor_toolbars.cpp): the docked toolbar made and brought up to date, its band's top in client
  // pixels and whether a client point lies in it, and the screen point of a point of its document.
  void CreateContextToolbar();
  void UpdateContextToolbar();
  // Lays the docked band's present document out at the editor's width and routes its repaints to the editor.
  void WireContextToolbarDocument();
  Integer ContextToolbarTop();
  Boolean PointInContextToolbar(Single X, Single Y);
  TPoint GetToolbarScreenPosition(TObject* Sender, const TPoint& P);
  // The pointer over the docked toolbar's band goes to its document (True: the editor does nothing more).
  Boolean ContextToolbarMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  Boolean ContextToolbarMouseMove(TShiftState Shift, Integer X, Integer Y);
  Boolean ContextToolbarMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  // Frees the selection, spelling and docked toolbars (the editor's end, a reload for the docked one).
  void FreeToolbars(Boolean DockedToo);
  // The spelling toolbar under the caret's word when it is marked misspelled, else the floating toolbars hidden.
  void ShowSpellcheckerSuggestions();
  // Alt+F7: the caret to the next misspelled word after it, the word selected and centred; its suggestions follow
  // when the scroll ends.
  void ShowNextMisspelledWord();
  void DoBeforeBeginScene(TObject* Sender, THtCanvasScene& Scene);
  void DoBeforeEndScene(TObject* Sender, THtCanvasScene& Scene);

  // The pointer in control pixels, around the viewer's own handling (html_editor_mouse.cpp); public so that a driver
  // may act as the pointer.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // The key map (html_editor_keys.cpp): the host's handler first (a key it sets to 0 leaves nothing for the editor).
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // The writing direction of the block at the caret ("direction:rtl" or "direction:ltr" in its own CSS; a list item
  // gives its list, a cell its table), one undo step.
  void SetBlockDirection(Boolean RightToLeft);

  // Drag and drop from other programs (html_editor_drop.cpp); points in control pixels. The window is a drop target
  // for HTML and file lists while the editor is editable; every drop is a copy. DragOver moves the drop mark to the
  // caret place nearest to P; DragLeave removes it; Drop removes it and inserts the HTML at P, or the picture files
  // of a file list.
  void DragEnter(const TPoint& P);
  void DragOver(const TPoint& P);
  void DragLeave();
  void Drop(const THtDropData& Data, const TPoint& P);
  // The picture files of Files at Point, in list order (each read once and embedded as a data URL; other files
  // skipped); the host's picture handlers may stop the rest. One undo step.
  void InsertDroppedFiles(const std::vector<String>& Files, const TPoint& Point);
  static Boolean IsImageFile(const String& FileName);
  THtDropTarget* DropTarget() const { return FDropTarget.get(); }

  // The document as a whole (html_editor_page.cpp). PageHeader and PageFooter: the inner HTML of the first element
  // positioned as the running block "heading" or "footer"; set, a "div" of class "header" or "footer" is made first
  // in the body when there is none (no undo step, Modified unchanged). SavetoFile writes in Encoding, then sets
  // CurrentFile, clears Modified and raises AfterSave; without a document, or when the write fails, it raises and
  // changes none of them. The contents and search lists are the document's, empty without one.
  String GetPageHeader();
  void SetPageHeader(const String& Value);
  String GetPageFooter();
  void SetPageFooter(const String& Value);
  void SavetoFile(const String& FileName);
  String CreateTableofContents();
  String CreateSearchResult(const String& s);
  // A dragged element dropped at Point (document pixels): near an edge it changes sides (its own undo step), then,
  // unless positioned relative or absolute, it moves into the text nearest the point.
  void DoElementDragEnd(TElement* Element, TPoint Point) override;
  // A resized picture loses its width and height attributes; the size the user gave stays in its style.
  void DoElementResizeEnd(TElement* Element) override;

  // The footnote's text in the platform's input box ("Edit footnote"); confirmed, it replaces the content as text,
  // one undo step.
  void EditFootnote(TElement* Footnote);
  // Table drawing's press: the table of the set size at the caret, sized from its right edge while the button is
  // held (html_editor_tables.cpp).
  void StartTableDrawing(Integer X, Integer Y);

  // The caret on the screen.
  void CreateSystemCaret();
  void ShowSystemCaret(Boolean Show);
  void PlaceSystemCaret(Integer X, Integer Y) override;
  void DrawDropMark(const TRect& R);
  // The selection from its start to its end in device pixels; empty without a selection or a shown caret.
  TRectF GetSelectionRect();
  // The drawn caret (nil before the first focus).
  THtControlCaret* SystemCaret() const { return FSystemCaret.get(); }
  // The answer to "which keys does the control want" (arrows, characters, all keys; Tab when WantTabs, Return
  // only when WantReturns).
  Integer WMGetDlgCode();
  Integer WantedKeys() override { return WMGetDlgCode(); }
  // Focus arriving and leaving.
  void WMSetFocus();
  void WMKillFocus();

  // Input methods (html_editor_ime.cpp), as the window's input-method context reports them: a composition starts;
  // its text changes (while it has text a placeholder EM SPACE stands at the caret); a result arrives (typed like
  // keys outside a composition, put in the placeholder's place inside one); the composition ends (the placeholder
  // goes). UpdateCompositionWindow tells the method where the caret is.
  void WMIMEStartComposition();
  void WMIMEComposition(const String& Preedit);
  void WMIMEResult(const String& Result);
  void WMIMEEndComposition();
  void ImeCommit(const String& Text);
  void UpdateCompositionWindow();
  void EndCompositionOnFocusLoss();
  Boolean Composing() const { return fComposing; }
  // Told of every composition text the input method shows (a driver prints it).
  std::function<void(const String& Preedit)> fOnImePreedit;

  // The held keys and buttons of the message being handled: a key or mouse event (or a driver acting as one)
  // states them for its duration; outside one the device's state is read.
  void BeginMessageState(TShiftState Shift) {
    fMessageShift = Shift;
    fInMessage = true;
  }
  void EndMessageState() { fInMessage = false; }
  // The held keys and button, as the current message has them.
  Boolean ShiftHeld() const override;
  Boolean CtrlHeld() const override;
  Boolean LeftButtonHeld() const override;

  // --- The core's host ------------------------------------------------------------------------------------------
  THtDocument* EditorDocument() const override { return Doc(); }
  Integer EditorOffsetX() const override { return OffsetX; }
  Integer EditorOffsetY() const override { return OffsetY; }
  Boolean EditorFocused() const override { return Focused(); }
  void EditorScrollRectIntoView(const TRect& R) override { ScrollRectIntoView(R); }
  void EditorScrollBy(Integer DX, Integer DY) override;
  Boolean EditorTouchInput() const override { return fIsTouchClick; }
  void EditorRepaint() override { Repaint(); }
  void EditorPage(Boolean Down) override;
  void EditorScrollIntoView(TElement* E) override { ScrollIntoView(E); }
  void CaretHeightChanged() override;
  void RepaintIfNeeded() override;

 protected:
  void Paint() override;
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::unique_ptr<THtControlCaret> FSystemCaret;
  std::unique_ptr<THtInputMethod> FInputMethod;
  std::unique_ptr<THtDropTarget> FDropTarget;
  void CreateDropTarget();
  Boolean fComposing = false;
  void CreateInputMethod();
  TShiftState fMessageShift;
  Boolean fInMessage = false;
  // Set by a key down that inserted a dash, so that the hyphen the same stroke types is dropped.
  Boolean fDashInserted = false;
  // Enter: a new paragraph, or a line break when soft (Shift, inverted by eoEnterSoftBreak).
  void KeyEnter(Boolean Shift);
  // The Shift key of the key event is the left one.
  Boolean ShiftKeyIsLeft() const;
  // The proposed word's tail, painted behind the caret's run.
  void PaintPredictedTail();
  void PaintDropMark();
  // Pasted or dropped HTML cleaned as clipboard HTML, the pictures it embeds fetched under a web budget of the
  // paste's own (fPasteBudget while it runs).
  void CleanPastedHTML(String& HTML);
  std::shared_ptr<THtLoadBudget> fPasteBudget;
};

// Publishes the editor's properties for the reflection table (the shell and stored forms set them by name).
void PublishEditorProperties();

}  // namespace ht

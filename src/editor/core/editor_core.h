// The editing core: the caret as a place in the element tree (the current element and a 1-based character
// position), the caret stops it may stand on, absolute character positions and the block highlight, written
// against the document alone and a small host interface. The editor control (THtmlEditor) is the host: it owns the
// window, the drawn caret, scrolling and the notifications, and answers the virtual operations below.
//
// References into the document (Current, ShiftElement, DesignerElement, fSelectedImage) are dropped by the host
// before its document is freed and when the document reports an element deleted (DoElementDeleted).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "editor/core/editor_text_style.h"
#include "editor/core/editor_types.h"
#include "layout/element.h"
#include "platform/rtl/bytes.h"

namespace ht {

class TDocSelection;
class THtDocument;
class THtEditorSchema;
class THtmlAnalyzer;
class TImageElement;
class THtEditorStateStack;
class THtLineBlock;
class TTableElement;
class TTextElement;

class THtEditorCore {
 public:
  THtEditorCore();
  virtual ~THtEditorCore();
  THtEditorCore(const THtEditorCore&) = delete;
  THtEditorCore& operator=(const THtEditorCore&) = delete;

  // --- What the host answers ----------------------------------------------------------------------------------------
  virtual THtDocument* EditorDocument() const = 0;
  // The scroll offsets in device pixels.
  virtual Integer EditorOffsetX() const = 0;
  virtual Integer EditorOffsetY() const = 0;
  // The control holds the keyboard focus.
  virtual Boolean EditorFocused() const = 0;
  // Brings a document rectangle into the view; moves the view by device pixels.
  virtual void EditorScrollRectIntoView(const TRect& R) = 0;
  virtual void EditorScrollBy(Integer DX, Integer DY) = 0;
  // Held keys and the left button, as the current message has them.
  virtual Boolean ShiftHeld() const = 0;
  virtual Boolean CtrlHeld() const = 0;
  virtual Boolean LeftButtonHeld() const = 0;
  // Touch input is on for the current press.
  virtual Boolean EditorTouchInput() const { return false; }
  // Moves the drawn caret to device pixels (X, Y).
  virtual void PlaceSystemCaret(Integer X, Integer Y) = 0;
  // The caret height was recomputed while the caret is shown: the drawn caret is made again with it.
  virtual void CaretHeightChanged() = 0;
  // Carries out a pending repaint of the document.
  virtual void RepaintIfNeeded() = 0;
  // The caret notification (host events, subscribers, toolbars).
  virtual void DoCaretMoved() = 0;
  // Brings the document up to date after a change and places the caret again.
  virtual void Refresh(Boolean ARepaint) = 0;
  // Stores the modified flag; setting it fires the host's change event.
  virtual void SetModified(Boolean Value) = 0;
  virtual Boolean GetReadOnly() const = 0;
  // Scrolls the view by its height, down or up, and repaints.
  virtual void EditorPage(Boolean Down) { (void)Down; }
  // Repaints the control; brings an element into the view.
  virtual void EditorRepaint() {}
  virtual void EditorScrollIntoView(TElement* E) { (void)E; }

  // --- State ------------------------------------------------------------------------------------------------------
  THtEditorOptions fEditorOptions = THtEditorOptions::FromRaw(kDefaultEditorOptions);
  String fDefaultParaTag = u"p";
  TElement* ShiftElement = nullptr;
  Integer ShiftPos = 0;
  TElement* fCurrent = nullptr;
  Boolean fCaretVisible = false;
  Boolean fCaretDisabled = false;
  Integer fCaretSavedPos = -1;
  Boolean LineEndFlag = false;
  TElement* fSelectedImage = nullptr;
  Cardinal fBlockHighlightColor = 0x508080A0u;
  THtCaret Caret;
  THtEditorTextStyle TextStyle;
  THtEditorTextStyle LastStyle;
  TElement* DesignerElement = nullptr;
  // The undo and redo snapshots; while fDisableHistory is set nothing is recorded or dropped.
  std::unique_ptr<THtEditorStateStack> History;
  std::unique_ptr<THtEditorStateStack> RedoHistory;
  Boolean fDisableHistory = false;

  THtEditorOptions Options() const { return fEditorOptions; }
  TElement* Current() const { return fCurrent; }
  // Makes Value current: restyles a changed document first, checks that Value is laid out, recomputes the caret
  // height and moves the block highlight.
  void SetCurrent(TElement* Value);
  TDocSelection* Selection() const;
  // The element whose format a non-empty selection shows: the first one it covers a character of. A selection that
  // starts at the very end of a text (or behind an object) begins with what follows, so the text of a "sub" selected
  // from either side reads as subscript. Nil without a selection or in cell mode.
  TElement* SelectionFormatElement() const;
  // The element the typing style is read from: the selection's format element, else the current element (at a
  // boundary between two runs that is the text before the caret, where typing would continue).
  TElement* FormatElement() const;

  // --- The caret place --------------------------------------------------------------------------------------------
  Boolean CurrentIsText() const;
  // Raises EInvalidCast when the current element is not text.
  TTextElement* CurrentText() const;
  THtLineBlock* CurrentRun(Boolean UseLineEndFlag) const;
  // The one operation that places the caret; True when the place has a visible point.
  Boolean CarettoElement(TElement* E, Integer CharPos, Boolean UpdateUserX, Boolean AfterPrevious);
  // The caret in line block LB of E nearest to document x X.
  Boolean CarettoElement(TElement* E, THtLineBlock* LB, Integer X, Boolean UpdateUserX);
  // Set the current element and position only: callers follow with UpdateCaret or another move.
  void CarettoStartof(TElement* E);
  void CarettoEndof(TElement* E);
  void CaretStart();
  void CaretEnd();
  TElement* AppendDefaultPara();
  // One position right or left; False when the caret could not move.
  Boolean CaretNext();
  Boolean CaretPrevious(Boolean IsBackspace);
  // Word moves stop in front of a word's first character; the separators are kWordSeparators.
  void CaretNextWord();
  void CaretPreviousWord();
  void CaretLineStart();
  void CaretLineEnd();
  void CaretParaStart();
  void CaretParaEnd();
  // Vertical moves keep the remembered column (Caret.UserX); in a table they keep the cell's column.
  Boolean CaretUp();
  Boolean CaretDown();
  void CaretNextCell();
  void CaretPreviousCell();
  void CaretFirstCell();
  void CaretLastCell();
  // The character at the caret (0 without text there, LF on a line break), the word around it, and the word
  // nearest to a control point.
  Char CharAtCursor() const;
  String WordAtCursor() const;
  String WordAt(Integer ScreenX, Integer ScreenY, TTextElement*& E, Integer& CharPos);
  // The caret at a control point (device pixels): a click, a page move. An image the style lets resize is selected
  // as an object, an empty cell gets a placeholder, the empty area below a table that ends the document a new
  // paragraph.
  void SetCarettoPoint(Integer X, Integer Y);
  // A page down or up, the caret at the same place of the view.
  void CaretPageDown();
  void CaretPageUp();
  void SelectAll();
  Boolean Selected() const;
  void SelectWordAtCursor();
  // Selects the run of visible text after FromElement (the document start for nil) whose own computed style
  // passes the declarations CSS, from the first text that passes to the last one before a text that fails.
  void SelectTextbyStyle(const String& CSS, TElement* FromElement);
  // Where a dragged element would drop at a control point: a 1-pixel caret rectangle in device pixels, all zero
  // when there is no place.
  TRect DropCaretRect(Integer X, Integer Y);
  // A line break after AddAfter (a snapshot of its parent first when AddHistory); the break, or nil.
  TElement* AddLineBreak(TElement* AddAfter, Boolean AddHistory, Boolean Soft);
  void UpdateShiftAnchor(TShiftState Shift);
  Integer Unscale(Integer Value) const;
  Integer ScaleToDevice(Single Value) const;
  TPoint DoctoScreen(Integer X, Integer Y) const;
  Boolean IsPlaceholderText(TElement* E) const;
  Boolean CaretAtBlockEnd(TElement* Block);
  // Stores the caret point (unscaled control coordinates), moves the drawn caret and, while Shift is held, makes
  // the selection follow the caret from the anchor.
  void SetCaret(Integer X, Integer Y);
  void UpdateCaret();
  void DisableCaret() { fCaretDisabled = true; }
  void EnableCaret() { fCaretDisabled = false; }
  void UpdateCaretPosition();
  void UpdateCaretHeight();

  // --- Absolute character positions --------------------------------------------------------------------------------
  Integer GetAbsoluteCaretPosition() const;
  void SetAbsoluteCaretPosition(Integer Value);
  TElement* GetElementbyAbsolutePosition(Integer Value, Boolean SelectRight) const;
  void SaveCaret();
  void RestoreCaret();

  // --- Undo and redo -------------------------------------------------------------------------------------------------
  // Every command calls this before its first change: a snapshot of TopElement (the smallest tagged element holding
  // the whole change, or the document; nil records nothing), the redo stack emptied when ClearRedo, and the editor
  // marked modified.
  void DocChanged(TElement* TopElement, THtEditorOperation AOperation, Boolean ClearRedo);
  void Undo();
  void Redo();
  Boolean CanUndo() const;
  // A read-only editor redoes nothing.
  Boolean CanRedo() const;
  // A number for E that no element made later gets, also at E's address once E is freed (typing snapshots tell
  // their text element by it).
  Int64 ElementSerial(TElement* E);

  // --- Inline formatting of the selection ------------------------------------------------------------------------
  // None of these records an undo snapshot but ClearSelectionFormatting: the callers do (the typing style through
  // StartUpdate). Text runs are split at the selection's ends, so that a wrapper covers exactly the selected
  // characters. Attribute texts are HTML attribute syntax (name="value" ...).
  // Wraps the selected characters in Tag with Attributes (in cell mode: the equivalent CSS on the cells).
  void TagSelection(const String& Tag, const String& Attributes);
  // Takes the formatting of Tag with Attributes off the selected characters (or cancels it with a span when it
  // comes from elsewhere); the unselected parts of the first and last run keep it.
  void UntagSelection(const String& Tag, const String& Attributes);
  // Characters FromPos..ToPos of T in a new Tag element (an "xtemplate" field whole); an existing wrapper is kept
  // (with PropName, its declaration updated). The run that holds the characters after ToPos when T was split, else T.
  TElement* WrapbyTag(TTextElement* T, const String& Tag, const String& Attributes, const String& PropName,
                      const String& PropValue, Integer FromPos, Integer ToPos);
  // T out of its wrapper W; the rest of W's content gets a copy of W's formatting. Runs being unwrapped together
  // with T are taken out of Runs (may be nil).
  void UnwrapRun(TTextElement* T, TElement* W, std::vector<TElement*>* Runs);
  // The nearest inline wrapper of T with Tag and Attributes, unwrapped.
  void UntagRun(TTextElement* T, const String& Tag, const String& Attributes);
  // CSS declarations on the selection: on an element selected whole, else on a span around the selected text.
  void SetSelectionCSS(const String& CSS);
  // Letter case of the selected characters, changed in place (one character for one character).
  void SetSelectionCase(TTextCaseAction CaseAction);
  // Takes the character formatting off the selection (one undo step; none when nothing changed).
  void ClearSelectionFormatting();
  // The format at the selection's start as declarations, into FFormatPainter.
  void GetFormatFromSelection();
  // CSS added to (a property taken off) the selected cells of the outermost selected table.
  void ApplyCellCSS(const String& CSS);
  void ClearCellCSS(const String& PropName);
  // BL in a new Tag element with Attributes, at BL's place; nil when BL has no parent, the parent is a table, row
  // group or row (which hold their own parts only), or the tag is not allowed there. No snapshot, no relayout.
  TElement* WrapBlock(TElement* BL, const String& Tag, const String& Attributes);
  // Block's children into Target after After (at the front for nil), then Block deleted; a child the editing
  // schema refuses under Target stays in Block with the ones after it, and Block with them.
  void JoinBlocks(TElement* Block, TElement* Target, TElement* After, Boolean ARecalc);
  // The editing schema allows Tag under Parent (no schema: everything).
  Boolean CanAddTag(const String& Tag, TElement* Parent) const;
  // The editing schema made from the host's XML Schema text (an empty text: none); the old one is freed once the
  // new one is built, and stays when the text is refused (EConvertError for a "maxOccurs" that is no number).
  void SetEditSchema(const String& XSDSchema);
  std::unique_ptr<THtEditorSchema> fEditSchema;
  // E may be edited: its computed style allows editing and it is not inside a tracked deletion.
  Boolean CanEditElement(TElement* E) const;
  // The format painter: declarations picked up by GetFormatFromSelection, applied once to the next mouse selection.
  String FFormatPainter;

  // --- New blocks and line breaks (editor_newline.cpp) --------------------------------------------------------------
  // A new text element in front of EBefore (when given) or after EAfter, its text S set as typed when not empty.
  TTextElement* AddTextElement(TElement* EBefore, TElement* EAfter, const String& S);
  // T split at CharPos: Before is the part in front (nil when nothing), After the part from CharPos on (nil when
  // nothing); a leading space of a new right part becomes a no-break space so that it stays visible.
  void SplitTextElement(TTextElement* T, Integer CharPos, TElement*& Before, TElement*& After);
  // A new block after the caret's block (inside a box of its own after the caret's top inline element), its tag
  // following the caret's context ("dt" gives "dd", "li" gives "li" ...); nil when the tag may not go there.
  TElement* AddPara();
  // The nearest ancestor of E with Tag split in front of E (after E with SplitAfter); the nodes moved keep copies of
  // their inline ancestors. Raises EHtmlEditorException when there is no such ancestor.
  Boolean SplitBlockAt(const String& Tag, TElement* E, TElement*& Block, TElement*& NewBlock, Boolean SplitAfter);
  // Enter: the caret's block split at the caret (a new block at its end, an empty last item leaving its list);
  // the second half, or nil when none was made.
  TElement* SplitBlockAtCursor(Boolean AddHistory);
  // The list item at the caret split in two; the new item, or nil.
  TElement* SplitListItem();
  // A horizontal rule at the caret (splitting the text or the paragraph there); the rule, or nil.
  TElement* AddHR();
  // The line break forms without AddAfter (AddLineBreak's nil form).
  TElement* AddLineBreakAtCaret(Boolean AddHistory, Boolean Soft);

  // --- Objects at the caret (editor_insert.cpp) ----------------------------------------------------------------------
  // Element (new, or moved from elsewhere) at character CharPos of InsertTo: in front of a text at its start, into a
  // text split there, else after InsertTo. One snapshot; MoveCaret tells whether the caret should pass it. False
  // when the editing schema refuses the tag there.
  Boolean InsertElementTo(TElement* Element, TElement* InsertTo, Integer CharPos, Boolean& MoveCaret);
  // A footnote holding Footnote as text, after the selection or at the caret; nil when there is no place.
  TElement* InsertFootnote(const String& Footnote);
  // A picture from bytes (a data URL "data:image/" + AFormat + ";base64," ..., "data:image/bitmap;base64," without a
  // format) or, with no bytes, from Url, with AStyle as its inline style; the caret passes it.
  TImageElement* AddImageAtCursor(const TBytes& ImageData, const String& Url, const String& AFormat,
                                  const String& AStyle);
  // A picture from Url with a size (0: none) and an "align" value (empty: none).
  TImageElement* AddImageAtCursor(const String& Url, Integer AWidth, Integer AHeight, const String& Align);
  // Every block around T down to the body (or the nearest cell, row or table) split at CharPos, an empty paragraph
  // between the halves at the top level, the caret in it.
  void SplitBlocktoRoot(TTextElement* T, Integer CharPos);
  // Enter keeps the inline formatting, inline style and alignment of the block it splits in the new block.
  Boolean fPreserveStyleOnNewBlock = false;

  // --- Pasted HTML (editor_paste.cpp) -------------------------------------------------------------------------------
  // HTML merged into the document at the caret (a selection deleted first): pasted, dropped or from the host. The
  // fragment is made safe first (pasted_markup.h), also when it becomes the whole of an empty document. Returns the
  // first inserted element (the body for an empty document), nil when nothing was inserted; raises
  // EHtmlEditorException "Document is not created" without a document.
  TElement* AddHTMLAtCursor(const String& HTML);
  // Clipboard or dropped HTML (CF_HTML text with its header, or a bare fragment) prepared for AddHTMLAtCursor under
  // the editor's options: the fragment cut out, pictures rebased on an http(s) source or embedded, table rows put
  // in a table, formatting cleared; DoPrepareClipboardText last.
  void CleanClipboardHTML(String& HTML);
  // Plain text as HTML (already escaped) under the paste options: line breaks as "<br/>" or paragraphs, pairs of
  // blanks kept visible. LF and lone CR count as CR LF.
  static void PlainTextToHTML(String& Text, THtEditorOptions Options);
  // HTML for a compressed metafile picture referenced from pasted HTML: none is made.
  virtual String MetafileToHTML(const THtBytes& Bytes);
  // What the host answers for paste: the last look at pasted HTML or text, at a picture's bytes, the bytes of a
  // picture at an http(s) address (empty when none), and an empty document loaded whole with HTML.
  virtual void DoPrepareClipboardText(String& HTML) { (void)HTML; }
  virtual void DoPrepareClipboardImage(THtBytes& Bytes) { (void)Bytes; }
  virtual THtBytes FetchPastedImage(const String& Url) {
    (void)Url;
    return THtBytes();
  }
  virtual void LoadDocumentHTML(const String& HTML);

  // --- Deletion (editor_delete.cpp) ------------------------------------------------------------------------------
  // Delete: the character Char of E, or, past its end, the join with what follows.
  void DeleteChar(TElement* E, Integer Char);
  // Backspace: the character before the caret, or the join with what precedes.
  void DeletePreviousChar();
  // Ctrl+Backspace: from the previous word's start to the caret, one undo step.
  void DeletePreviousWord();
  // The selected content deleted (the whole document leaves one empty default paragraph); errors carry the prefix
  // "DeleteSelection: ".
  void DeleteSelection(Boolean DeleteEmptyElements, Boolean AddtoHistory, Boolean DoRefresh);
  // In cell mode: the inner HTML of every selected top-level cell that may be edited and does not hold the caret.
  void SetSelectedCellsHTML(const String& HTML);
  // The cells of a cell-mode selection that may be edited and do not hold the caret, in document order.
  std::vector<TElement*> SelectedEditableCells();
  // E deleted with its inline parents left empty; CaretForward keeps the caret after E even in another block.
  void DeleteElement(TElement* E, Boolean AddHistory, Boolean CaretForward);
  // E deleted, or its list when E is the list's only item (recursively); the caret moved out first.
  void RemoveElement(TElement* E);
  // T deleted, the caret moved to the nearest place in the same block first.
  void DeleteTextElement(TTextElement* T);
  void MoveCaretOutOf(TElement* E);
  void StoreCaretUserX();
  // The layout after an edit inside E: what the edit touched is laid out again, the whole document only when E's
  // container changed its height; the caret follows.
  void RelayoutElement(TElement* E);
  // The element whose layout an edit inside E can change: E's container, widened to what lays out its
  // out-of-flow content, a cell's table, the outermost flexible box around it. Nil without a container.
  TElement* RelayoutRoot(TElement* E) const;
  // Node shows nothing: only blank text, line breaks and empty blocks or inline elements.
  Boolean IsEmptyBlock(TElement* Node) const;
  Boolean IsEmptyInline(TElement* Node) const;

  // --- Block formatting, lists and indentation (editor_blocks.cpp) -------------------------------------------------
  // Each records one undo snapshot wide enough to give back the HTML before it, changes the tree in place and lays
  // the document out again. Values that would reach CSS (alignments, line heights, list style types) must be plain
  // CSS words; anything else changes nothing.
  // text-align of the block at the caret, or of every block the selection touches with the blocks nested in them.
  void SetAlignment(const String& Align);
  // vertical-align of the cell at the caret, or of the selected cells.
  void SetVerticalAlignment(const String& VAlign);
  // The block at the caret becomes "h1".."h6", or a default paragraph for 0; other levels change nothing.
  void SetHeaderLevel(Integer Level);
  void SetLineHeight(const String& LineHeight);
  // The enclosing list gets ListStyle ("ul" or "ol") and the list-style-type (none for an empty type); without a
  // list the blocks at the caret become a list.
  void SetListStyle(const String& ListStyle, const String& ListStyleType);
  // The blocks at the caret or in the selection become items of a ListTag list (a new one inside Target when given).
  void ListSelection(const String& ListTag, TElement* Target);
  // E becomes an item of a ListTag list: a neighbouring list of that tag, or a new one (inside Target when given).
  void MakeListItem(TElement* E, const String& ListTag, TElement* Target);
  // The items at the caret or in the selection become default paragraphs.
  void UnListSelection();
  // One level deeper (list items nested, other blocks in a "blockquote") or shallower.
  void IncreaseIdent();
  void DecreaseIdent();
  // One list item or blockquote one level out.
  void OutdentElement(TElement* E);
  // Empty default paragraphs at the end of the body deleted (the body keeps its first block).
  void RemoveTrailingEmptyPara();

  // --- Footnotes ---------------------------------------------------------------------------------------------------
  // The footnote whose generated marker the selection starts on (an element floated as a footnote); nil when none.
  TElement* FootnoteOfSelection() const;
  // The footnote's content becomes Text, as text (never markup), as one undo step.
  void SetFootnoteText(TElement* Footnote, const String& Text);

  // --- Typing (editor_typing.cpp, editor_autoreplace.cpp) -----------------------------------------------------
  // A high surrogate typed last and still waiting for its low half (0 when none).
  Char FLastSurrogate = 0;
  // The word the predictor proposes for the word at the caret, and the part of it not typed yet.
  String FPredictedWord;
  String FPredictedTail;
  // The word-end replacement rules, in registration order (the defaults come with the constructor).
  std::vector<THtAutoreplaceItem> AutoreplaceList;
  // One UTF-16 unit typed at the caret; a pair arrives as two calls. Errors carry the prefix "AddChar: ".
  void AddChar(Char Key);
  // Text that arrives in one piece (an accepted proposal, an input-method result): no undo snapshot of its own.
  void AddString(const String& Str);
  // At a space, CR or a rule's key: word correction, typed addresses, the capital at a line start and the
  // replacement rules. Text is the current run's new text with Key in it, CharPos the key's position; both may
  // change. True when Text or the document changed.
  virtual Boolean ProcessWordEnd(Char Key, String& Text, Integer& CharPos, Boolean IsLineStart);
  // Adds a rule, or overwrites the last one with the same template (compared exactly). ATemplate must not be empty.
  void RegisterAutoreplace(const String& ATemplate, const String& AValue, const String& ABlock,
                           const String& AAttributes);
  // Gives T's whole text every difference between the typing style and the style found at the caret.
  void ApplyTypingStyle(TTextElement* T);
  // Asks the word predictor for the word being typed at the caret.
  void UpdatePrediction();
  // The Tab key's acceptance: the rest of the proposed word and a space typed; False when nothing is proposed or
  // Ctrl or Shift is held.
  Boolean AcceptPrediction();
  // What the host answers for typing: automatic word correction on, the correction of one word, a typed surrogate
  // pair taken over, a link made from a typed address, a character typed.
  virtual Boolean TypingWordCorrection() const { return false; }
  virtual Boolean DoWordCorrection(TElement* E, const String& AWord, String& NewWord);
  virtual Boolean DoSurrogatePair(Char High, Char Low);
  virtual void DoURLDetected(TElement* Link);
  virtual void DoAfterChange() {}

  // --- Tracked changes (track_changes.cpp) ---------------------------------------------------------------------
  // While fTrackChanges is on, insertions are wrapped in elements of class "_added" and deletions kept in elements
  // of class "_deleted", titled "<b>" + the author (escaped: it stays text) + "</b> " + the local date and time.
  Boolean fTrackChanges = false;
  String fAuthor;
  // Node or one of its ancestors has the class "_added" ("_deleted").
  Boolean IsInAdded(TElement* Node) const;
  Boolean IsInDeleted(TElement* Node) const;
  // The time stamped on new markers (the host may answer another clock); the title made of it.
  virtual TDateTime ChangeTime() const;
  String ChangeTitle() const;
  // E wrapped in an insertion (a deletion) marker; a cell keeps its place and a marker span inside it takes its
  // content. Nil when changes are not tracked, E is already inside such a marker or the wrapper may not go there.
  TElement* MarkAdded(TElement* E);
  TElement* MarkDeleted(TElement* E);
  // The body's content moved into a new "div" marker of Class (tracked changes on or not); the div, nil without body.
  // Every insertion inside E removed for real, with what it holds: a deletion that takes E along never keeps
  // text that was only ever inserted.
  void RemoveInsertionsIn(TElement* E);
  TElement* WrapBodyInMarker(const String& Class);
  // The caret stands at the very start of a deletion marker (not the body).
  Boolean CaretAtDeletedStart() const;
  // While changes are tracked: the text selection from S (its character StartPos) to T (before its character
  // EndPos) is marked deleted instead of removed; what lies inside an insertion goes for real. The caret is left
  // after the first part kept; nil when there is none.
  void MarkSelectionDeleted(TElement* S, TElement* T, Integer StartPos, Integer EndPos);
  // E marked deleted as part of a deleted selection: inside an insertion it goes for real (False: E is gone), the
  // insertions it holds go, one the marker may not wrap (a list item) has its children marked instead.
  Boolean MarkOrRemoveDeleted(TElement* E);
  // Neighbouring deletion markers of one author and time inside Root (the parts of one deleted selection, marked
  // element by element) become one marker; only plain markers (a span with nothing but the class and the title).
  void MergeDeletionMarkers(TElement* Root);
  // What a cell selection over several tables holds outside its selected cells, in document order: text after a
  // nested table in the cell around it, a paragraph between two tables. Holders gets the selected cells that hold
  // another selected cell or lie in a table taken whole: they are not marked as cells.
  std::vector<TElement*> CellSelectionRest(const std::vector<TElement*>& Cells, std::vector<TElement*>& Holders);
  // Every marker in document order as a link entry (position, title, at most 200 characters of its text), inside
  // "<body>" ... "</body>". Text from the document never becomes markup of the report.
  String ChangesReport();
  // Every insertion accepted (the class goes) and every deletion removed (rows through their table), one undo step.
  void ApplyAllChanges();

  // --- Table cell commands (editor_tables.cpp) -------------------------------------------------------------------
  // A new table of Cols columns, HeaderRows header rows ("th") and Rows body rows ("td") whose cells hold the markup
  // CellContent, inserted at the caret as pasted HTML (Attributes is the table's attribute text); never inside a
  // heading, and a block the table was split into is dissolved. What AddHTMLAtCursor answers, or nil.
  TElement* AddTable(Integer Cols, Integer Rows, const String& Attributes, const String& CellContent,
                     Integer HeaderRows);
  // Row (table-wide, header rows first) deleted, or marked deleted while changes are tracked; the caret leaves the
  // row first. A row the table does not have changes nothing.
  void DeleteTableRow(TTableElement* Table, Integer Row);
  // The selected rectangle of cells (either drag direction) merged into its top left cell; nothing when the
  // selection is no rectangle of whole cells.
  void MergeSelectedCells();
  // The single selected cell back to one row and one column, new cells taking the freed places.
  void UnMergeSelectedCell();

  // The document deletes E: the caret and the anchors must not keep it.
  void ForgetElement(TElement* E);
  // The whole document goes (a reload): nothing of it may be kept.
  void ForgetAllElements();

 protected:
  // Styles, indexes and layout of the document brought up to date (no caret update).
  void RelayoutDocument();
  // A placeholder text (one no-break space) right after E, the caret in front of it.
  TElement* PlaceholderAfter(TElement* E);
  Boolean CaretVertical(Boolean Down);
  // An image or drawing selected as an object: current at position 1, the caret hidden, marked when the caret shows.
  void SelectObject(TElement* E);
  // Element put at InsertTo's character CharPos without a snapshot; True when it went behind the caret's place.
  Boolean PlaceElement(TElement* Element, TElement* InsertTo, Integer CharPos);
  // While changes are tracked: T's characters At..At+Width-1 (0-based) move into a deletion marker beside what
  // stays of T (the neighbouring marker's text when there is one); the caret stays where the key leaves it.
  void TrackDeletedChars(TTextElement* T, size_t At, size_t Width, Boolean Forward);
  // While changes are tracked, outside an insertion: the object E (a picture, a line break, a rule) stays, marked
  // deleted, in one undo step; Delete (Forward) leaves the caret after it, Backspace in front of it. False when
  // changes are not tracked or E lies in an insertion: the caller deletes it for real.
  Boolean TrackDeletedObject(TElement* E, Boolean Forward);
  // Row R of T removed through the table (spans from above reaching into it shrink, its last row takes the table),
  // after its cells that span rows below have moved down into the next row, one row shorter and with their content:
  // the cells they merged stay merged instead of leaving empty cells in the rows below.
  void RemoveTableRow(TTableElement* T, Integer R);
  // Delete past the end of T: the line break, empty run, block or list that follows is taken into T's line.
  void JoinFollowing(TTextElement* T);
  // Enter on an empty last item B (the caret first inside it): the item moves out of a nested list, or a paragraph
  // after its list takes its place. False when done (Result the moved item or nil); True when the rule does not apply.
  Boolean LeaveEmptyItem(TElement* B, Boolean AddHistory, TElement*& Result);
  // The first caret stop after the table around E; nil when the table ends the document.
  TElement* FirstStopAfterTable(TElement* E);
  // Class and a new title on a tracked-change marker (the title set as a value: never parsed).
  void SetChangeMarker(TElement* E, const String& Class);
  void CaretRowEndCell(Boolean Last);
  // The drawing ("svg", not HTML inside it) under a document point; nil when none.
  TElement* DrawingAt(const TPointF& P);
  // The caret rectangle at (E, CharPos) in device pixels, all zero when the place has no point.
  TRect CaretRectAt(TElement* E, Integer CharPos);
  // Pasted HTML's roads (editor_paste.cpp): Lead + Trail into the caret's run with the caret between them; HTML
  // inline at the caret; the analysed fragment's blocks between the halves of the caret's block. Each returns the
  // first element it inserted (nil for none) and leaves the caret behind what it inserted.
  TElement* InsertPastedText(const String& Lead, const String& Trail);
  TElement* InsertPastedInline(const String& Html);
  TElement* InsertPastedBlocks(THtmlAnalyzer& A);
  // Where inline content goes at the caret (the caret's text split there): in Parent before Before (nil: the end).
  void PastePointAtCaret(TElement*& Parent, TElement*& Before);
  // Span's children in its place (those the editing schema refuses where they land unwrapped first), Span
  // deleted; First and Last the children moved (nil when none).
  void UnwrapPastedSpan(TElement* Span, TElement*& First, TElement*& Last);

 private:
  void TypeChar(Char Key);
  // The three ways a typed unit lands: a new text element, after a link, into the current run.
  void TypeNewElement(const String& Typed);
  void TypeAfterLink(const String& Typed, TElement* Link);
  void TypePlain(Char Key, const String& Typed);
  // T becomes the caret's run at its start and takes the typed unit and the typing style (its own undo step).
  void FillNewRun(TTextElement* T, const String& Typed, Boolean ClearRedo);
  // The run's text with the key stored and recorded (Top, as Op) with the caret after the key, so that undo gives
  // back what was typed before the word-end processing changes it.
  void SnapshotTypedText(TTextElement* T, const String& Text, TElement* Top, THtEditorOperation Op);
  // The caret out of a tracked deletion for a typed key (before it at its start, else after it); False when the
  // key is refused.
  Boolean LeaveDeletion();
  // Template fields: False when the key is refused.
  Boolean LeaveTemplateField(TElement* Field);
  // A typed address before CharPos made into a link; False when there is none.
  Boolean DetectTypedLink(String& Text, Integer& CharPos);
  // The replacement rules for Key; True when one applied.
  Boolean ApplyAutoreplace(Char Key, String& Text, Integer& CharPos, Boolean IsLineStart);
  // A rule's block action ("ul", "ol", "blockquote", "hr") on the caret's block, Text stored first.
  void ApplyBlockRule(const THtAutoreplaceItem& Rule, String& Text, Integer& CharPos);
  std::unordered_map<const TElement*, Int64> fElementSerials;
  Int64 fNextElementSerial = 1;
};

// Caret updates suspended for the guard's life (no scrolling, selection clearing or notification), resumed also when
// an exception passes.
class TCaretUpdatesSuspended {
 public:
  explicit TCaretUpdatesSuspended(THtEditorCore& E) : FEditor(E) { FEditor.DisableCaret(); }
  ~TCaretUpdatesSuspended() { FEditor.EnableCaret(); }
  TCaretUpdatesSuspended(const TCaretUpdatesSuspended&) = delete;
  TCaretUpdatesSuspended& operator=(const TCaretUpdatesSuspended&) = delete;

 private:
  THtEditorCore& FEditor;
};

// The editor's own replacement rules: symbols, dashes, the ellipsis, and lists, quotations and rules typed at a line
// start.
void RegisterDefaultAutoreplace(THtEditorCore& Editor);

// Caret updates suspended for a formatting command, so that putting the caret back keeps the selection; the state
// before comes back afterwards (the typing style suspends them around its whole change).
class TFormatCaretGuard {
 public:
  explicit TFormatCaretGuard(THtEditorCore& E) : FEditor(E), FWas(E.fCaretDisabled) { FEditor.DisableCaret(); }
  ~TFormatCaretGuard() { FEditor.fCaretDisabled = FWas; }
  TFormatCaretGuard(const TFormatCaretGuard&) = delete;
  TFormatCaretGuard& operator=(const TFormatCaretGuard&) = delete;

 private:
  THtEditorCore& FEditor;
  Boolean FWas;
};

// Tags of one kind of formatting are equal ("em" and "cite" as "i", "strong" as "b", "strike" and "del" as "s", "ins"
// as "u"), compared without regard to case.
Boolean SameFormatTag(const String& A, const String& B);
// A font name as a CSS string in single quotes that can end neither the string nor a double-quoted attribute
// holding it: quotes, backslashes, ampersands and line breaks are written as CSS escapes.
String CssQuotedFontName(const String& Name);
// The attribute text style="CSS", escaped so that the declarations cannot leave the attribute.
String StyleAttribute(const String& CSS);

// E's inner text holds something other than spaces and control characters (a no-break space counts).
Boolean HasVisibleText(TElement* E);
// The nearest ancestor whose tag is exactly "td" or "th"; nil for nil or when there is none.
TElement* ParentCell(TElement* E);
// The caret stop before E in document order, outside E, also while the document deletes E; nil when none.
TElement* CaretStopBefore(TElement* E);
// E is Ancestor or lies inside it.
Boolean ElementInside(const TElement* E, const TElement* Ancestor);
// The leading spaces and no-break spaces of S, never counting its last character.
String LeadingBlanks(const String& S);
// The block that indenting moves for E: its nearest "li" or "p" ancestor, else its nearest block ancestor below the
// body; nil when none.
TElement* IndentableBlock(TElement* E);

}  // namespace ht

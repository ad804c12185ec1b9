/*
 * Lets the user insert a table by pointing at a size in a picker, change the border, padding,
 * spacing, width and colour of that table or of a selected one, and merge or vertically align
 * cells. The add-table button holds the settings in its Current fields: UpdateState fills them
 * from the selected table, clicks in the drop-down list change them, and ApplyToTable writes them
 * to the table. The list's markup carries the values as attributes, which the button reads back on
 * a click and compares when it marks the current choices. While the user points at the picker, a
 * preview table sits in the document; it is resized in place, or the saved state is restored and a
 * new one inserted. The table is remembered with its serial, so code reaches it through
 * StillEditorElement before editing it.
 */
#include "edit_tools/table_items.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "base/color_values.h"
#include "base/graphics_routines.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "elements/tables/table_elements.h"
#include "layout/element.h"
#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/edit_dialogs.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextAddTable)
HT_DEFINE_CLASS(THtEditContextAddTableList)
HT_DEFINE_CLASS(THtEditContextCellItem)
HT_DEFINE_CLASS(THtEditContextMergeCells)
HT_DEFINE_CLASS(THtEditContexCellAlign)
HT_DEFINE_CLASS(THtEditContexAlignTop)
HT_DEFINE_CLASS(THtEditContexAlignBottom)
HT_DEFINE_CLASS(THtEditContexAlignMiddle)

namespace {

// The picker's size. Render takes the row count from here but writes the cells of a row out by
// hand, so a change of kPickerCols needs the same change in that markup.
constexpr Integer kPickerRows = 8;
constexpr Integer kPickerCols = 10;

// A null element, a missing attribute and an empty attribute all give the same empty string;
// callers that must tell them apart use HasAttribute.
String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

// Succeeds only when the whole value is a decimal integer in range: "12" and "-3" pass, while
// "12px", "+3", " 3" and an overflowing number fail. Value is written on success only.
Boolean IntAttr(TElement* E, StringView Name, Integer& Value) {
  const String v = Attr(E, Name);
  if (v.empty()) return false;
  const std::string s = Utf16ToUtf8(v);
  Integer n = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  Value = n;
  return true;
}

String Num(Integer V) { return Utf8ToUtf16(std::to_string(V)); }

// Localized text goes straight into an attribute of the markup, hence the escaping.
String Title(THtEditContextItem* Item, const char16_t* Key) { return EscapeHTML(Item->Localize(Key, String())); }

// Settings buttons saturate instead of overflowing.
Integer PlusTwo(Integer V) { return V > INT_MAX - 2 ? INT_MAX : V + 2; }

// Reads the same pcChecked state that SetChecked writes; an element without a style counts as
// unchecked.
Boolean Checked(TElement* E) {
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s && s->CurrentPC.Contains(pcChecked);
}

void SetChecked(TElement* E, Boolean Value) {
  // The style notes the change for its next pass.
  if (TBaseElementStyle* s = E ? E->BaseStyle() : nullptr) s->ApplyPseudoClass(pcChecked, Value);
}

// A cell of the size picker: its table has the id "main".
TTableCell* PickerCell(TElement* E) {
  // The picker lies inside a cell of an outer table that has no id, so entering that outer cell
  // gives nullptr here.
  auto* cell = dynamic_cast<TTableCell*>(E);
  if (!cell) return nullptr;
  TTableElement* t = cell->Table();
  return t && Attr(t, u"id") == u"main" ? cell : nullptr;
}

// Appends cells in document order without clearing Out. The walk stops at a cell and at a table
// below N, so the cells of nested tables are left out; N itself may be the table, since only its
// children are tested.
void CollectCells(THtNode* N, std::vector<TTableCell*>& Out) {
  for (Integer i = 0; N && i < N->Count(); ++i) {
    THtNode* c = N->GetNode(i);
    if (auto* cell = dynamic_cast<TTableCell*>(c))
      Out.push_back(cell);
    else if (dynamic_cast<TTableElement*>(c) == nullptr)
      CollectCells(c, Out);
  }
}

// The cell's place in the picker, clamped to the picker's size.
void PickerPlace(TTableCell* Cell, Integer& Col, Integer& Row) {
  // Both results count from zero, so callers add one: the last cell gives 9 and 7, shown as "10 x
  // 8".
  Col = std::clamp<Integer>(Cell->Col, 0, kPickerCols - 1);
  Row = std::clamp<Integer>(Cell->GetRow(), 0, kPickerRows - 1);
}

}  // namespace

// --- The add-table button -----------------------------------------------------------------------------------------

void THtEditContextAddTable::SetEditorElement(TElement* E) {
  // The pointer and its serial are set together, as StillEditorElement compares them later. The
  // preview flag is cleared for each new element, so code that inserts a preview must set it after
  // this call.
  EditorElement = E;
  THtmlEditor* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  FEditorSerial = E && ed ? ed->ElementSerial(E) : 0;
  FPreviewTable = false;
}

// Gives the remembered table only while the editor still reports the same serial for its address.
// If memory was reused for another element, the serials differ and the reference, its serial and
// the preview flag are dropped together. Edit through the returned pointer, not through
// EditorElement.
TElement* THtEditContextAddTable::StillEditorElement() {
  if (!EditorElement) return nullptr;
  auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  // The address is only compared until the serial matches: a deleted table is never followed.
  if (!ed || ed->ElementSerial(EditorElement) != FEditorSerial) {
    EditorElement = nullptr;
    FEditorSerial = 0;
    FPreviewTable = false;
  }
  return EditorElement;
}

String THtEditContextAddTable::Render() {
  // Comes first because the title depends on whether a table is selected.
  UpdateState();
  Id = u"addtable";
  const String title = Title(this, EditorElement ? u"Table properties" : u"Insert table");
  const String face =
      u"<div id=\"addtable\" class=\"ecbutton down fade\" style=\"width:16px\" title=\"" + title +
      u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M-0.5,3 h13 "
      u"M-0.5,6 h13 M-0.5,9 h13 M-0.5,12 h12 M-0.5,15 h13 M0,3 v12 M4,3 v12 M8,3 v12 M12,3 v12 \"/></svg></div>";
  FSubmenuClass = THtEditContextAddTableList::ClassRef();
  FDefaultSubmenuWidth = 600;
  // Starting values for a new table. They replace what UpdateState has just read from a selected
  // one; OnClick calls UpdateState again, which reads that table's own values back.
  CurrentWidth = 100;
  CurrentPadding = 2;
  return face;
}

// Points the button at the selected table and loads its settings. Without one EditorElement
// becomes null, which means inserting, and the Current values stay as they are, so the next new
// table starts from the last settings used.
void THtEditContextAddTable::UpdateState() {
  THtEditContextLiveItem::UpdateState();
  auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  if (!ed) return;
  // A preview stays the table the picker resizes while its list is open, whatever the caret did meanwhile.
  if (FPreviewTable && SubmenuShown() && StillEditorElement()) return;
  TDocSelection* sel = ed->Selection();
  // A table counts as selected only in cell mode; a caret that merely stands in a cell leaves the
  // button in its inserting role.
  auto* table = sel && sel->CellMode ? dynamic_cast<TTableElement*>(sel->SelectedTable()) : nullptr;
  SetEditorElement(table);
  if (!table) return;
  CurrentLineWidth = table->CellBorderWidth;
  CurrentPadding = table->CellPadding;
  CurrentSpacing = table->VCellSpacing;
  // CurrentWidth is 0 for automatic, positive for a percentage and -1 for a width this list cannot
  // express, such as pixels; ApplyToTable leaves the last kind alone.
  CurrentWidth = 0;
  if (TBaseElementStyle* st = table->BaseStyle()) {
    CurrentColor = st->BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle);
    const TMeasure w = st->Width();
    if (!w.GetAuto()) {
      // Rounded to whole percent, so 66.6% becomes 67. The finite test and the clamp come before
      // the rounding because lround has no defined result for NaN or for values beyond its range.
      if (w.FMUnit == muPercent && std::isfinite(w.FValue))
        CurrentWidth = static_cast<Integer>(std::lround(std::clamp<double>(w.FValue, -1e6, 1e6)));
      else
        CurrentWidth = -1;
    }
  }
}

void THtEditContextAddTable::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  // The state must be current before the inherited click: if that opens the list, the list's
  // Render looks at EditorElement to decide whether to show the picker.
  UpdateState();
  THtEditContextLiveItem::OnClick(Sender, Button, Shift);
  if (SubmenuShown()) UpdateSubmenuState();
}

// Takes the snapshot that OnSubmenuElementEnter restores before it inserts another preview. It has
// to cover the place where InsertPreview works, so the target is widened when the selection lies
// too deep.
void THtEditContextAddTable::SaveEditorState() {
  THtmlEditor* ed = Editor();
  TDocSelection* sel = ed->Selection();
  TElement* e = nullptr;
  // The starting element is the top of a selection, else the caret's block, else the document
  // itself.
  if (sel && !sel->Empty())
    e = sel->TopElement();
  else if (TElement* cur = ed->Current())
    e = static_cast<TElement*>(cur->NearestBlockParent());
  if (!e) e = ed->Doc();
  // A table goes in before the block: the block's parent holds both.
  TElement* target = e && e->Parent() ? e->Parent() : e;
  // The preview goes before the caret's block, whatever the selection holds: a snapshot of an element inside that
  // block (a selection within nested inlines) would be put back by its place in a document the table has shifted.
  TElement* cur = ed->Current();
  // For example, with a selection inside i within b within p within div, the first target is b.
  // The block is p, and its parent div is not inside b, so the target becomes div, which holds the
  // paragraph and the table put before it.
  auto* block = cur ? static_cast<TElement*>(cur->NearestBlockParent()) : nullptr;
  if (block && block->Parent() && target && !ElementInside(block->Parent(), target)) target = block->Parent();
  FLastState = std::make_unique<THtEditorState>(ed, target);
}

// Only cells of the size grid count as a choice; the controls of the settings block do not.
Boolean THtEditContextAddTable::IsChoiceElement(TElement* Node) { return PickerCell(Node) != nullptr; }

void THtEditContextAddTable::HideSubmenu() {
  // The closed list edits nothing: a preview goes back below, a committed one is the history's now.
  EditorElement = nullptr;
  FEditorSerial = 0;
  FPreviewTable = false;
  THtEditContextLiveItem::HideSubmenu();
}

// Builds a table of Cols by Rows at the caret's block and moves the block, or the content of a
// cell, into the first new cell. It returns without touching the document when there is no caret,
// when the block is the body or lies outside it, or when the block is a row or row group.
// Otherwise it ends with the table remembered as a preview and the document marked as needing a
// restore.
void THtEditContextAddTable::InsertPreview(Integer Cols, Integer Rows) {
  THtmlEditor* ed = Editor();
  THtDocument* doc = ed->Doc();
  TElement* cur = ed->Current();
  if (!doc || !cur) return;
  auto* block = static_cast<TElement*>(cur->NearestBlockParent());
  TElement* body = doc->Body();
  // Rows and row groups hold only their own parts; a block that is no part of the body cannot move into a cell.
  if (!block || !body || block == body || !ElementInside(block, body)) return;
  if (TBaseElementStyle* st = block->BaseStyle())
    if (st->Display() == dsTableRow || st->Display() == dsTableRowGroup) return;
  TElement* parent = block->Parent();
  // Until release() hands the element to the tree, this pointer owns it, so the return below frees
  // an element that was not used.
  std::unique_ptr<TElement> made = doc->CreateElement(u"table");
  auto* table = dynamic_cast<TTableElement*>(made.get());
  if (!table || !parent) return;
  TElement* inCell = nullptr;
  // A cell's own content goes into the new table; the new table stays in the cell.
  if (block->Tag() == u"td" || block->Tag() == u"th") {
    // The table is appended to the cell first and the older content moved afterwards, so the cell
    // goes on holding the table when its other children leave.
    block->AppendChild(made.release());
    inCell = block;
  } else {
    parent->InsertBefore(block, made.release());
  }
  // Each cell starts with a non-breaking space as its content; one row of two columns gives
  // "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>".
  String rows;
  for (Integer r = 0; r < Rows; ++r) {
    rows += u"<tr>";
    for (Integer c = 0; c < Cols; ++c) rows += u"<td>&nbsp;</td>";
    rows += u"</tr>";
  }
  table->SetInnerHTML(rows);
  // Equal columns at full width to begin with. ApplyToTable, called below, replaces both
  // declarations when CurrentWidth is a percentage.
  table->AddCSS(u"width: 100%; table-layout: fixed", true);
  std::vector<TTableCell*> cells;
  CollectCells(table, cells);
  TTableCell* first = cells.empty() ? nullptr : cells.front();
  if (first) {
    if (inCell) {
      // The cell's children before the table move into the first new cell, in order.
      std::vector<TElement*> moved;
      // The list is collected before anything moves, because moving children while counting them
      // would skip some. The new table is left out, or it would be moved into its own cell.
      for (Integer i = 0; i < inCell->Count(); ++i)
        if (auto* c = dynamic_cast<TElement*>(inCell->GetNode(i)); c && c != table) moved.push_back(c);
      first->AdoptChildren(moved, {});
    } else {
      first->InsertAfter(nullptr, block);
      const String& tag = block->Tag();
      // These blocks are unwrapped: their children move up into the cell and the emptied block is
      // deleted, in that order, since deleting first would take the text with it. Other blocks,
      // such as a div, stay whole inside the cell.
      if (editor_tree::OneOf(tag, {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"li"})) {
        block->MoveChildrentoParent(true);
        first->DeleteChild(block);
      }
    }
  }
  // The order matters: SetEditorElement clears the preview flag, and ApplyToTable needs it set, or
  // it would record an undo step for a mere preview.
  SetEditorElement(table);
  FPreviewTable = true;
  if (TBaseElementStyle* st = table->BaseStyle()) st->ApplyPseudoClass(pcHover, true);
  ApplyToTable();
  ed->Refresh(true);
  // Tells OnSubmenuElementEnter that the snapshot must be restored before another table is
  // inserted.
  NeedRestore = true;
  FDocumentChanged = true;
}

// Makes the preview follow the pointer. A table that is still there is only resized; otherwise the
// document is put back to the snapshot, if it was changed, and a new preview is inserted.
void THtEditContextAddTable::OnSubmenuElementEnter(TElement* Sender) {
  THtEditContextLiveItem::OnSubmenuElementEnter(Sender);
  TTableCell* cell = PickerCell(Sender);
  if (!cell) return;
  Integer c = 0, r = 0;
  PickerPlace(cell, c, r);
  THtmlEditor* ed = Editor();
  // When the call reports a reloaded document, the restore below is skipped and the preview goes
  // straight into the document as it now stands.
  if (FollowReloadedDocument()) NeedRestore = false;
  if (auto* table = dynamic_cast<TTableElement*>(StillEditorElement())) {
    // The place counts from zero: column 2 and row 1 give a table of two rows and three columns.
    table->SetRowCount(r + 1);
    table->SetColCount(c + 1);
    ed->Refresh(true);
    return;
  }
  if (NeedRestore && FLastState) {
    ed->History->RestoreState(FLastState.get(), false);
    NeedRestore = false;
    FDocumentChanged = false;
    // The restore may have replaced the elements it covers, so the old address is forgotten before
    // InsertPreview sets a new one.
    EditorElement = nullptr;
  }
  InsertPreview(c + 1, r + 1);
}

// Handles the palette's ids and returns true when the click belonged to it, even if the colour
// dialog was cancelled; the caller then applies the unchanged colour and looks no further.
Boolean THtEditContextAddTable::ColorClick(TElement* Sender) {
  const String id = Attr(Sender, u"id");
  if (id == u"c") {
    if (TBaseElementStyle* s = Sender->BaseStyle()) CurrentColor = s->BackgroundColor();
    return true;
  }
  if (id == u"auto") {
    // Opaque black: the top byte is alpha.
    CurrentColor = 0xFF000000u;
    return true;
  }
  if (id == u"other") {
    Cardinal color = CurrentColor;
    // The dialog works on a copy, so cancelling keeps CurrentColor. On acceptance the alpha byte
    // is forced to full, whatever the dialog returned.
    if (HtColorDialog(color, dynamic_cast<TWinControl*>(FOwner ? FOwner->FEditor : nullptr)))
      CurrentColor = 0xFF000000u | color;
    return true;
  }
  return false;
}

void THtEditContextAddTable::OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  if (!Sender) return;
  // 1. The palette.
  if (ColorClick(Sender)) {
    // With no table yet, the colour just stays in CurrentColor until a preview is inserted and
    // takes it.
    ApplyToTable();
    return;
  }
  // 2. A picker cell keeps the preview table as the inserted table.
  if (Attr(Sender, u"id").empty() || dynamic_cast<TTableCell*>(Sender)) {
    THtEditContextLiveItem::OnSubmenuClick(Sender, Button, Shift);
    return;
  }
  // 3. The settings: only the controls of the settings block (the picker's table and the block itself also carry
  // ids, and a click reaches them as ancestors of what was clicked).
  const String id = Attr(Sender, u"id");
  const Boolean setting = Sender->HasAttribute(u"w") || Sender->HasAttribute(u"p") || Sender->HasAttribute(u"m") ||
                          Sender->HasAttribute(u"ww") || id == u"pp" || id == u"mp";
  if (!setting) return;
  // A checked control already shows the current value, so there is nothing to read from it. The
  // plus buttons carry neither p nor m and are not checked by UpdateSubmenuState, so each click
  // counts: padding 5 becomes 7, then 9.
  if (!Checked(Sender)) {
    Integer v = 0;
    if (IntAttr(Sender, u"w", v)) CurrentLineWidth = v;
    if (IntAttr(Sender, u"p", v)) CurrentPadding = v;
    if (IntAttr(Sender, u"m", v)) CurrentSpacing = v;
    if (id == u"pp") CurrentPadding = PlusTwo(CurrentPadding);
    if (id == u"mp") CurrentSpacing = PlusTwo(CurrentSpacing);
    // The automatic button carries ww="0", which ApplyToTable takes as no width.
    if (IntAttr(Sender, u"ww", v)) CurrentWidth = v;
  }
  if (SubmenuShown()) UpdateSubmenuState();
  ApplyToTable();
}

// Writes all the Current values to the remembered table, or does nothing when it is gone or not
// yet inserted; settings clicked before the first preview wait in the fields until InsertPreview
// calls this.
void THtEditContextAddTable::ApplyToTable() {
  auto* table = dynamic_cast<TTableElement*>(StillEditorElement());
  if (!table) return;
  THtmlEditor* ed = Editor();
  // A table that was there before the list opened: each change is one undo step of its own, although the list keeps
  // the history off for its previews.
  if (!FPreviewTable) {
    // The step is recorded before the first edit below. The history flag is put back to what it
    // was, not simply switched on or off, so the list's own handling of it goes on undisturbed.
    const Boolean off = ed->DisableHistory();
    ed->SetDisableHistory(false);
    ed->DocChanged(table, eopOther, true);
    ed->SetDisableHistory(off);
  }
  // Every declaration goes into the style attribute at once: the presentational attributes written between them
  // rebuild the element's inline sheet from that attribute, which would drop a declaration not written there yet.
  // 1. Width: automatic takes the attribute's width and the inline one away.
  if (CurrentWidth == 0) {
    // Width lives in three places: the attribute, the style derived from it and the inline style.
    // Leaving one of them would keep the table from becoming automatic. A CurrentWidth of -1
    // enters neither branch, so a pixel width survives a change of colour or padding.
    table->SetAttr(u"width", String());
    table->RemoveVirtualCSS(u"width");
    table->ClearCSS(u"width", true);
  } else if (CurrentWidth > 0) {
    const String w = Num(CurrentWidth) + u"%";
    table->SetAttr(u"width", w);
    // SetAttr stores the text and ParseAttribute makes the element act on it; the attributes below
    // are written in the same two steps.
    table->ParseAttribute(u"width", w);
    // The preview's own width in the style attribute would outweigh the attribute.
    table->AddCSS(u"width: " + w + u"; table-layout:auto", true);
  }
  // 2. Collapsed borders go with no spacing.
  table->AddCSS(CurrentSpacing != 0 ? u"border-collapse: separate" : u"border-collapse: collapse", true);
  // 3. Spacing and padding.
  table->SetAttr(u"cellspacing", Num(CurrentSpacing));
  table->ParseAttribute(u"cellspacing", Num(CurrentSpacing));
  // An earlier pass wrote the spacing of its time into the style attribute, which outweighs the attribute.
  table->AddCSS(u"border-spacing: " + Num(CurrentSpacing) + u"px", true);
  table->SetAttr(u"cellpadding", Num(CurrentPadding));
  table->ParseAttribute(u"cellpadding", Num(CurrentPadding));
  // 4. Border.
  if (CurrentLineWidth != 0) {
    // The border has its own branch for zero, because removing it means undoing both the derived
    // style and the inline declarations, not just writing "0".
    table->SetAttr(u"border", Num(CurrentLineWidth));
    table->ParseAttribute(u"border", Num(CurrentLineWidth));
  } else {
    // The attribute goes with what it put into the style.
    if (THtAttributes* a = table->Attributes()) a->ClearAttr(u"border");
    table->RemoveVirtualCSS(u"border-width");
    table->RemoveVirtualCSS(u"border-style");
    table->ClearCSS(u"border", true);
    table->ClearCSS(u"border-style", true);
    table->ClearCSS(u"border-width", true);
    // Reset by hand along with the style: UpdateState reads CellBorderWidth back as the line
    // width, so an old value would make the list show a border that is gone.
    table->BorderWidth = 0;
    table->CellBorderWidth = 0;
  }
  // 5. Colour.
  const String color = ARGBToHtmlColor(CurrentColor);
  // The colour is written whatever the line width is, and after the border declarations have been
  // cleared.
  table->SetAttr(u"bordercolor", color);
  table->AddCSS(u"border-color: " + color, true);
  ed->Refresh(true);
}

// Marks in the open list the controls that match the Current values. A value without a control of
// its own, such as padding 7 or a width of -1, leaves its group with nothing checked. Does nothing
// while there is no list document.
void THtEditContextAddTable::UpdateSubmenuState() {
  THtDocument* doc = FSubmenu ? FSubmenu->Document() : nullptr;
  if (!doc) return;
  struct TWidth {
    const char16_t* Id;
    Integer Value;
  };
  // These ids and values have to agree with the width buttons that SettingsBlock writes.
  for (const TWidth& w : {TWidth{u"w50", 50}, TWidth{u"w75", 75}, TWidth{u"w100", 100}, TWidth{u"wauto", 0}})
    SetChecked(FindElementById(doc, w.Id), CurrentWidth == w.Value);
  // Only direct children of the block are visited, so a control with w, p or m has to stay at that
  // level to be marked. Values are compared as text, which works because both sides are written by
  // Num.
  if (TElement* block = FindElementById(doc, u"tableborder"))
    for (Integer i = 0; i < block->Count(); ++i) {
      auto* e = dynamic_cast<TElement*>(block->GetNode(i));
      if (!e) continue;
      if (e->HasAttribute(u"w"))
        SetChecked(e, Attr(e, u"w") == Num(CurrentLineWidth));
      else if (e->HasAttribute(u"p"))
        SetChecked(e, Attr(e, u"p") == Num(CurrentPadding));
      else if (e->HasAttribute(u"m"))
        SetChecked(e, Attr(e, u"m") == Num(CurrentSpacing));
    }
  doc->Refresh();
}

// --- The submenu --------------------------------------------------------------------------------------------------

namespace {

// The settings block; "<%COLOR%>" takes the palette.
String SettingsBlock() {
  // The attributes written here are what the button's code reads: w is the line width, ww the
  // table width in percent, p the padding and m the spacing. Renaming one means changing
  // OnSubmenuClick and UpdateSubmenuState as well.
  const String crlf = u"\r\n";
  String html = u"<div id=\"tableborder\" style=\"position:absolute; width:190px\">" + crlf;
  struct TLine {
    Integer W, Top;
    const char16_t* Style;
  };
  const TLine lines[] = {{0, 5, u"border-bottom-style: dotted;"},
                         {1, 20, u"border-bottom-style: solid;"},
                         {2, 35, u"border-bottom-style: solid; border-width: 2px;"},
                         {3, 50, u"border-bottom-style: solid; border-width: 3px;"},
                         {4, 65, u"border-bottom-style: solid; border-width: 4px;"},
                         {5, 80, u"border-bottom-style: solid; border-width: 5px;"}};
  for (const TLine& l : lines)
    html += u"<div id=\"s" + Num(l.W) + u"\" w=\"" + Num(l.W) + u"\" class=\"lt\" style=\"" + l.Style +
            u" left: 122px; top: " + Num(l.Top) + u"px;\"></div>" + crlf;
  struct TWidth {
    const char16_t* Id;
    Integer WW, Top, Width;
    const char16_t* Text;
  };
  const TWidth widths[] = {{u"w50", 50, 10, 50, u"50%"},
                           {u"w75", 75, 35, 75, u"75%"},
                           {u"w100", 100, 60, 100, u"100%"},
                           {u"wauto", 0, 85, 70, u"Auto"}};
  for (const TWidth& w : widths)
    html += u"<div id=\"" + String(w.Id) + u"\" ww=\"" + Num(w.WW) + u"\" class=\"x s w\" style=\"left: 10px; top: " +
            Num(w.Top) + u"px; width: " + Num(w.Width) + u"px;\">" + w.Text + u"</div>" + crlf;
  struct TBox {
    const char16_t* Id;
    Integer Value, Left, Top;
    const char16_t* Pad;
  };
  // Value is what a click applies; Pad only shapes the sample box, so the box for 12 is drawn with
  // "6px 8px".
  const TBox pads[] = {{u"m1", 0, 11, 126, u"-2px 2px"},
                       {u"m2", 2, 34, 124, u"-1px 3px"},
                       {u"m3", 5, 60, 120, u"1px 5px"},
                       {u"m4", 8, 90, 116, u"3px 6px"},
                       {u"m5", 12, 122, 110, u"6px 8px"}};
  for (const TBox& b : pads)
    html += u"<div id=\"" + String(b.Id) + u"\" p=\"" + Num(b.Value) + u"\" class=\"ma\" style=\"padding: " + b.Pad +
            u"; left: " + Num(b.Left) + u"px; top: " + Num(b.Top) + u"px;\">A</div>" + crlf;
  // The text ends inside an open style attribute: each use adds its position and the closing
  // quote.
  const String plus =
      u"class=\"ma s\" style=\"color: gray; padding: 0px 5px; border: none; border-radius: 9px; font-size: 18px; ";
  html += u"<div id=\"pp\" " + plus + u"left: 159px; top: 112px;\">+</div>" + crlf;
  // Pad is null here and must not be read; this loop draws the spacing as the inner box's margin
  // instead.
  const TBox spaces[] = {{u"r1", 0, 11, 155, nullptr},
                         {u"r2", 2, 34, 153, nullptr},
                         {u"r3", 4, 60, 151, nullptr},
                         {u"r4", 6, 89, 149, nullptr},
                         {u"r5", 8, 121, 147, nullptr}};
  for (const TBox& b : spaces)
    html += u"<div id=\"" + String(b.Id) + u"\" m=\"" + Num(b.Value) + u"\" class=\"mx\" style=\"left: " +
            Num(b.Left) + u"px; top: " + Num(b.Top) + u"px;\"><div class=\"b\" style=\"margin: " + Num(b.Value) +
            u"px\">M</div></div>" + crlf;
  html += u"<div id=\"mp\" " + plus + u"left: 159px; top: 153px;\">+</div>" + crlf;
  html += u"</div>" + crlf;
  html += u"<div style=\"border-left: solid btnface 1px; padding-left: 10px; position: absolute; left: 190px; top:0; "
          u"width: 200px; height: 190px;\"><%COLOR%></div>";
  return html;
}

}  // namespace

String THtEditContextAddTableList::Render() {
  const String crlf = u"\r\n";
  // The button that opened the list is reached through the owner. If it cannot be found, the list
  // is drawn as for inserting.
  auto* parent = FOwner ? dynamic_cast<THtEditContextAddTable*>(FOwner->FParent) : nullptr;
  // 1. The picker's rules.
  String html = u"<style> body{font-size: 12pt; min-height: 192px;} #main td {width: 12px; height: 14px; border: "
                u"solid silver 1px;}" + crlf + u"#main td:hover {background: orange}" + crlf +
                u"#main td:checked {background: orange}" + crlf +
                u".title {color: navy; text-align: center; font-size: 18px; font-family: 'Arial'; padding: 2px 3px; }" +
                crlf;
  // 2. The settings' rules, with the buttons' gradient from the button face colour.
  const Cardinal b = HtmlColorToARGB(u"btnface");
  html += u".x {border: dotted silver 1px; width:20px; color: gray; height: 20px; position: absolute;}" + crlf +
          u".x:hover, .lt:hover, .ma:hover, .mx:hover {background: #ffea70; border-color: darkorange; color: "
          u"darkorange}" + crlf +
          u".x:active, .lt:active, .ma:active, .mx:active {background: #ffef90}" + crlf +
          u".ma {position: absolute; border: solid btnface 1px; color: gray}" + crlf +
          u".mx {position: absolute; border: solid btnface 1px; color: btntext; background: graytext}" + crlf +
          u".mx div {padding: 1px}" + crlf + u".b {border: solid btnface 1px; background: window; color: gray}" +
          crlf +
          u".lt {width: 60px; height: 10px; position: absolute; border-left: none; border-top: none; border-right: "
          u"none; border-color: silver; border-width: 1px;}" + crlf + u".s {box-shadow: 0 0 1 #ccc}" + crlf +
          u".w {height: 14px; font-size: 10px; border: solid btnface 1px; text-align: center; padding-top: 2px}" +
          crlf + u".x, .ma, .mx {background: linear-gradient(to bottom, " + ARGBToHtmlColor(LightenColor(b, 10)) +
          u", " + ARGBToHtmlColor(b) + u" 50%, " + ARGBToHtmlColor(DarkenColor(b, 10)) + u" 100%); }" + crlf +
          u"#left {border-left: solid silver 2px;} #top {border-top: solid silver 2px;} #right {border-right: solid "
          u"silver 2px;} #bottom {border-bottom: solid silver 2px;}" + crlf +
          u"#all:checked {border: solid darkorange 2px} #none:checked {border: dotted darkorange 1px}" + crlf +
          u"#left:checked {border-left-color: darkorange} #top:checked {border-top-color: darkorange} "
          u"#right:checked {border-right-color: darkorange} #bottom:checked {border-bottom-color: darkorange}" + crlf +
          u".lt:checked {border-color: darkorange}" + crlf +
          u".ma:checked, .mx:checked, .mx:checked div, .w:checked {border-color: darkorange; color: darkorange}" +
          crlf + u"</style>" + crlf;
  // 3. The picker, only when inserting.
  const Boolean grid = !parent || !parent->EditorElement;
  // For an existing table the size grid is left out, and the settings then stand alone without the
  // outer table.
  if (grid) {
    html += u"<table><tr><td><div class=\"title\" id=\"title\">1 x 1</div><table id=\"main\" cellspacing=\"2\" "
            u"style=\"border-collapse: separate\">";
    // Ten cells a row, to match kPickerCols. The ids repeat in every row and do not identify a
    // cell; its place comes from PickerPlace.
    for (Integer r = 0; r < kPickerRows; ++r)
      html += u"<tr><td id=\"1\"/><td id=\"2\"/><td id=\"3\"/><td id=\"4\"/><td id=\"5\"/><td id=\"6\"/><td "
              u"id=\"7\"/><td id=\"8\"/><td id=\"9\"/><td id=\"10\"/></tr>" + crlf;
    html += u"</table></td><td style=\"padding: 5px; position: relative; vertical-align: top;\">";
  }
  // 4. The settings and the palette.
  String settings = SettingsBlock();
  // Nine is the length of the marker. The test matters because replace throws when the position is
  // npos.
  const size_t at = settings.find(u"<%COLOR%>");
  if (at != String::npos) settings.replace(at, 9, ColorsHTML());
  html += settings;
  // 5. The picker's outer table, opened in step 3, closes around the settings.
  if (grid) html += u"</td></tr></table>";
  return html;
}

// Shows the size under the pointer in the list itself; the table in the document is handled by the
// button's OnSubmenuElementEnter. Entering something other than a picker cell leaves the last size
// and marks standing.
void THtEditContextAddTableList::OnElementEnter(TElement* Sender) {
  THtEditContextHTMLItem::OnElementEnter(Sender);
  THtDocument* doc = Document();
  if (TTableCell* cell = PickerCell(Sender)) {
    Integer c = 0, r = 0;
    PickerPlace(cell, c, r);
    if (TElement* title = FindElementById(doc, u"title")) title->SetInnerHTML(Num(c + 1) + u" x " + Num(r + 1));
    std::vector<TTableCell*> cells;
    CollectCells(cell->Table(), cells);
    // Every cell is set, not only the new ones, so marks also vanish when the pointer moves back.
    // Column 2 and row 1 give the title "3 x 2" and six checked cells.
    for (TTableCell* t : cells) SetChecked(t, t->GetRow() <= r && t->Col <= c);
  }
  if (doc) doc->Recalc();
}

// --- Cells --------------------------------------------------------------------------------------------------------

Boolean THtEditContextCellItem::IsApplicable(TObject* E, Boolean) {
  // Cell commands apply only to an HTML editor whose selection is in cell mode; a null or
  // different object gives false.
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  TDocSelection* sel = ed ? ed->Selection() : nullptr;
  return sel && sel->CellMode;
}

String THtEditContextMergeCells::Render() {
  Id = u"mergecells";
  return u"<div id=\"mergecells\" class=\"ecbutton fade\" title=\"" + Title(this, u"Merge Cells") +
         u"\"><span style=\"font-size: 18px; line-height: 16px; color: darkorange;\">&#9869;</span></div>";
}

void THtEditContextMergeCells::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextCellItem::OnClick(Sender, Button, Shift);
  Editor()->MergeSelectedCells();
}

// The button shows as active when the vertical alignment of the editor's TextStyle equals
// Alignment(), the same value that OnClick sets.
void THtEditContexCellAlign::UpdateState() {
  THtEditContextCellItem::UpdateState();
  SetActive(Editor()->TextStyle.fVAlign == Alignment());
}

void THtEditContexCellAlign::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextCellItem::OnClick(Sender, Button, Shift);
  Editor()->TextStyle.SetVAlign(Alignment());
}

String THtEditContexAlignTop::Render() {
  Id = u"aligntop";
  return u"<div id=\"aligntop\" class=\"ecbutton fade\" style=\"color:#668\">&#9620;</div>";
}

String THtEditContexAlignBottom::Render() {
  Id = u"alignbottom";
  return u"<div id=\"alignbottom\" class=\"ecbutton fade\" style=\"color:#668\">&#9601;</div>";
}

String THtEditContexAlignMiddle::Render() {
  Id = u"alignmiddle";
  return u"<div id=\"alignmiddle\" class=\"ecbutton fade\" style=\"color:#668\">&#10134;</div>";
}

}  // namespace ht

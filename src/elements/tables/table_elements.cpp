// The table grid over the markup: row lists, column descriptions, the column every cell starts in, spans, the grid
// queries, and the presentational attributes and cell style rules of tables.
#include "elements/tables/table_elements.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/fast_string.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/html_global.h"
#include "layout/element_style.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TTableElement)
HT_DEFINE_CLASS(TTableRow)
HT_DEFINE_CLASS(TTableCell)

void RegisterTableElementClasses() {
  RegisterElementClass(u"table", TTableElement::ClassRef());
  RegisterElementClass(u"tr", TTableRow::ClassRef());
  RegisterElementClass(u"td", TTableCell::ClassRef());
  RegisterElementClass(u"th", TTableCell::ClassRef());
}

namespace {

TDisplayStyle DisplayOf(const TElement* E) { return E && E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }

// A row as the grid sees it: a table row displayed as one.
TTableRow* AsGridRow(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || !Is<TTableRow>(e) || DisplayOf(e) != dsTableRow) return nullptr;
  return static_cast<TTableRow*>(e);
}

// A cell the grid places: exactly a table cell, not display none.
TTableCell* AsGridCell(THtNode* N) {
  TElement* e = AsElement(N);
  if (!e || !Is<TTableCell>(e) || DisplayOf(e) == dsNone) return nullptr;
  return static_cast<TTableCell*>(e);
}

TTableRow* RowAt(const TElementList* L, Integer Index) {
  if (!L || Index < 0 || Index >= L->Count()) return nullptr;
  return static_cast<TTableRow*>(L->GetElement(Index));
}

// An attribute read as a whole number; False when absent or not one. The layout reads "rowspan" for every cell
// several times a pass: one lookup, and the blanks around the number skipped in place rather than copied away.
Boolean IntAttribute(const TElement* E, StringView Name, Integer& Value) {
  StringView v = E->GetAttribute(Name);
  while (!v.empty() && v.front() <= u' ') v.remove_prefix(1);
  while (!v.empty() && v.back() <= u' ') v.remove_suffix(1);
  return !v.empty() && TryStrToInt(v, Value);
}

// ---- Cell defaults from the table's attributes ------------------------------------------------------------------
//
// "cellpadding" and "border" give cells declarations of their own where their style has none. Declarations live in
// style sheets and a computed style only points at them, so the few sheets the values need are made once and kept
// for the process; the values are held to a range that bounds their number.

constexpr Integer MaxCellDefaultPixels = 1000;

struct TCellDefaults {
  PCSSValue Padding[4] = {};    // top, left, right, bottom
  PCSSValue BorderWidth[4] = {};  // top, right, bottom, left
  PCSSValue BorderStyle[4] = {};
};

std::mutex& CellDefaultsLock() {
  static std::mutex lock;
  return lock;
}

PCSSValue FindValue(const TCSSWeightList& L, TCSSProperty P) {
  for (Integer i = 0; i < L.Count(); ++i)
    if (L.Value(i)->PropID() == P) return L.Value(i);
  return nullptr;
}

using TCellDefaultsCache =
    std::map<std::pair<Integer, Integer>, std::pair<std::unique_ptr<TCSSStyleSheet>, TCellDefaults>>;

// Emptied by the layer's shut-down: its sheets point into the CSS layer's tables, which go with that layer.
TCellDefaultsCache& CellDefaultsCache() {
  static TCellDefaultsCache* cache = new TCellDefaultsCache();  // never destroyed after the layers at exit
  return *cache;
}

const TCellDefaults& CellDefaults(Integer Padding, Integer Border) {
  std::lock_guard<std::mutex> guard(CellDefaultsLock());
  TCellDefaultsCache& cache = CellDefaultsCache();
  auto& slot = cache[{Padding, Border}];
  if (!slot.first) {
    const String p = IntToStr(Padding) + u"px", b = IntToStr(Border) + u"px";
    slot.first = std::make_unique<TCSSStyleSheet>();
    slot.first->ParseValues(u"padding-top:" + p + u";padding-left:" + p + u";padding-right:" + p +
                                u";padding-bottom:" + p + u";border-top-width:" + b + u";border-right-width:" + b +
                                u";border-bottom-width:" + b + u";border-left-width:" + b +
                                u";border-top-style:solid;border-right-style:solid;border-bottom-style:solid;"
                                u"border-left-style:solid",
                            0);
    TCSSWeightList wl;
    slot.first->GetAllSelectors(wl);
    TCellDefaults& d = slot.second;
    const TCSSProperty pad[4] = {cspPaddingTop, cspPaddingLeft, cspPaddingRight, cspPaddingBottom};
    const TCSSProperty bw[4] = {cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth};
    const TCSSProperty bs[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
    for (int i = 0; i < 4; ++i) {
      d.Padding[i] = FindValue(wl, pad[i]);
      d.BorderWidth[i] = FindValue(wl, bw[i]);
      d.BorderStyle[i] = FindValue(wl, bs[i]);
    }
  }
  return slot.second;
}

// Adds a declaration below every one the style has (it counts only where nothing else declares the property).
void AppendDeclaration(TBaseElementStyle* S, PCSSValue V) {
  if (!V) return;
  S->FProps.push_back(V);
  TCSSproperties gained;
  gained.set(static_cast<size_t>(V->PropID()));
  S->PropertySet |= gained;
  TBaseElementStyle::NoteDeclared(gained);
  if (V->Apply) {
    TCSSTokenSequence seq;
    seq.Init(&V->Tokens);
    V->Apply(S, *V, seq);
  }
}

// A colour as an attribute writes one: a name or "#" and hex digits; nothing that could end the declaration.
Boolean ColorWord(StringView V) {
  if (V.empty()) return false;
  for (Char c : V)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'#')) return false;
  return true;
}

Boolean Declares(const TBaseElementStyle* S, TCSSProperty P) { return S->PropertySet[static_cast<size_t>(P)]; }

}  // namespace

// ---- Table -----------------------------------------------------------------------------------------------------

TTableElement::TTableElement() = default;

TTableElement::~TTableElement() {
  // The rows that name this table outlive it by a moment (the element frees its children later): they forget it
  // first, so that none reaches the lists freed with it.
  Flags.Include(efDestroying);
  // Rows of a group moved out of the table before a style pass noticed are listed here but no longer below it.
  for (TElementList* list : {Header.get(), Body.get()})
    if (list)
      for (Integer i = 0; i < list->Count(); ++i)
        if (auto* r = static_cast<TTableRow*>(list->GetElement(i)); r->Table == this) r->Table = nullptr;
  for (TTableRow* r : AdoptedRows)
    if (r->Table == this) r->Table = nullptr;
  std::vector<THtNode*> pending;
  if (FNodes)
    for (THtNode* n : *FNodes) pending.push_back(n);
  while (!pending.empty()) {
    THtNode* n = pending.back();
    pending.pop_back();
    TElement* e = AsElement(n);
    if (!e) continue;
    if (Is<TTableRow>(e) && static_cast<TTableRow*>(e)->Table == this) static_cast<TTableRow*>(e)->Table = nullptr;
    if (THtNodeList* nodes = e->ChildNodeList())
      for (THtNode* c : *nodes) pending.push_back(c);
  }
}

void TTableElement::ForgetRow(TTableRow* ARow) {
  AdoptedRows.erase(ARow);
  const Integer before = HeaderCount() + BodyCount();
  if (Header) Header->RemoveItem(ARow);
  if (Body) Body->RemoveItem(ARow);
  if (HeaderCount() + BodyCount() == before) return;
  RowCount = HeaderCount() + BodyCount();
  TableFlags.Include(tfNeedPrepare);
  StyleChanged(true);
}

Boolean TTableElement::RowsMatchMarkup() const {
  // Every row the grid would take from the markup is registered here, and there are as many as the lists hold; the
  // row groups in the markup are the ones noted (compared by address only: a noted group may be gone already).
  Integer count = 0, bodies = 0;
  const THtNode *head = nullptr, *foot = nullptr;
  Boolean match = true;
  const auto check = [&](THtNode* N) {
    if (TTableRow* r = AsGridRow(N)) {
      ++count;
      if (r->Table != this) match = false;
    }
  };
  if (FNodes)
    for (THtNode* n : *FNodes) {
      if (!match) return false;
      TElement* e = AsElement(n);
      if (!e) continue;
      if (Is<TTableRow>(e)) {
        check(e);
        continue;
      }
      const String& tag = e->Tag();
      if (tag == u"thead") head = e;
      if (tag == u"tfoot") foot = e;
      if (tag == u"tbody") {
        if (!TBodies || bodies >= TBodies->Count() || TBodies->Get(bodies) != static_cast<TObject*>(e)) match = false;
        ++bodies;
      }
      if (tag == u"thead" || tag == u"tbody" || tag == u"tfoot")
        if (THtNodeList* nodes = e->ChildNodeList())
          for (THtNode* c : *nodes) check(c);
    }
  return match && count == RowCount && head == THead && foot == TFoot &&
         bodies == (TBodies ? TBodies->Count() : 0);
}

Boolean TTableElement::CaptionAndColumnsMatchMarkup() const {
  // Walked as Prepare notes them; the noted parts are compared by address only (they may be gone already).
  size_t at = 0;
  Boolean match = true;
  const auto check = [&](const TElement* Col) {
    Integer span = 1;
    if (!IntAttribute(Col, u"span", span) || span < 0) span = 1;
    span = std::min(span, std::max<Integer>(0, MaxTableColumns - 1 - static_cast<Integer>(at)));
    for (Integer k = 0; k < span && match; ++k, ++at)
      if (at >= ColDesc.size() || ColDesc[at] != Col) match = false;
  };
  if (FNodes)
    for (THtNode* n : *FNodes) {
      if (!match) return false;
      const TElement* e = AsElement(n);
      if (!e) continue;
      if (e->Tag() == u"col") {
        check(e);
      } else if (e->Tag() == u"colgroup") {
        if (THtNodeList* cols = e->ChildNodeList())
          for (THtNode* c : *cols)
            if (const TElement* ce = AsElement(c); ce && ce->Tag() == u"col") check(ce);
      }
    }
  if (!match || at != ColDesc.size() || ColDescCount != static_cast<Integer>(at)) return false;
  // The groups are the markup's here (RowsMatchMarkup ran first).
  THtNode* caption = NodebyName(u"caption");
  if (!caption && THead) caption = THead->NodebyName(u"caption");
  if (!caption && TBodies && TBodies->Count() > 0) caption = TBodies->GetElement(0)->NodebyName(u"caption");
  return AsElement(caption) == Caption;
}

void TTableElement::PrepareWhenMarkupDiffers() {
  if (!RowsMatchMarkup() || !CaptionAndColumnsMatchMarkup()) Prepare();
}

void TTableElement::AfterConstruction() {
  inherited::AfterConstruction();
  if (BaseStyle()) BaseStyle()->SetDisplay(dsTable);
}

void TTableElement::AfterParse() {
  inherited::AfterParse();
  Prepare();
}

Integer TTableElement::HeaderCount() const { return Header ? Header->Count() : 0; }
Integer TTableElement::BodyCount() const { return Body ? Body->Count() : 0; }

void TTableElement::RegisterRow(TElement* ARow, TElementList* List) {
  auto* r = static_cast<TTableRow*>(ARow);
  // A row moved into a table nested in its old one is still below the old table, so it never left it by a parent
  // change: the old table lets it go here, or its lists would keep the row after it is freed.
  if (r->Table && r->Table != this) r->Table->ForgetRow(r);
  AdoptedRows.erase(r);
  r->Row = RowCount;
  r->Table = this;
  List->Add(r);
  ++RowCount;
}

void TTableElement::AddColDesc(TElement* Col) {
  // A missing, unreadable or negative span describes one column; the descriptions stop short of the column limit,
  // so a huge span costs nothing.
  Integer span = 1;
  if (!IntAttribute(Col, u"span", span) || span < 0) span = 1;
  const Integer room = MaxTableColumns - 1 - static_cast<Integer>(ColDesc.size());
  span = std::min(span, std::max(0, room));
  ColDesc.insert(ColDesc.end(), static_cast<size_t>(span), Col);
  ColDescCount = static_cast<Integer>(ColDesc.size());
}

void TTableElement::Prepare() {
  SpanReachRows = -1;
  // 1. Find the caption and start the row lists afresh.
  Caption = AsElement(NodebyName(u"caption"));
  if (!Header) Header = std::make_unique<TElementList>(false);
  if (!Body) Body = std::make_unique<TElementList>(false);
  if (!TBodies) TBodies = std::make_unique<TElementList>(false);
  // A row that left with its group keeps no link to this table; the rows still in it register again below.
  for (TElementList* list : {Header.get(), Body.get()})
    for (Integer i = 0; i < list->Count(); ++i)
      if (auto* r = static_cast<TTableRow*>(list->GetElement(i)); r->Table == this) r->Table = nullptr;
  Header->Clear();
  Body->Clear();
  TBodies->Clear();
  THead = TFoot = nullptr;
  TableFlags = TTableFlags();
  RowCount = 0;
  ColDescCount = 0;
  ColDesc.clear();
  // 2. Register the rows of the header, the bodies and the footer, and the table's own rows.
  const auto rowsOf = [this](TElement* Group, TElementList* List) {
    if (THtNodeList* nodes = Group->ChildNodeList())
      for (THtNode* n : *nodes)
        if (TTableRow* r = AsGridRow(n)) RegisterRow(r, List);
  };
  if (FNodes)
    for (THtNode* n : *FNodes) {
      TElement* e = AsElement(n);
      if (!e) continue;
      if (TTableRow* r = AsGridRow(e)) {
        RegisterRow(r, Body.get());
        continue;
      }
      const String& tag = e->Tag();
      if (tag == u"thead") {
        THead = e;
        rowsOf(e, Header.get());
      } else if (tag == u"tbody") {
        TBodies->Add(e);
        rowsOf(e, Body.get());
      } else if (tag == u"tfoot") {
        TFoot = e;
        rowsOf(e, Body.get());
      } else if (tag == u"col") {
        AddColDesc(e);
      } else if (tag == u"colgroup") {
        if (THtNodeList* cols = e->ChildNodeList())
          for (THtNode* c : *cols)
            if (TElement* ce = AsElement(c); ce && ce->Tag() == u"col") AddColDesc(ce);
      }
    }
  // Rows are numbered header rows first, whatever the markup order.
  for (Integer i = 0; i < Header->Count(); ++i) static_cast<TTableRow*>(Header->GetElement(i))->Row = i;
  for (Integer i = 0; i < Body->Count(); ++i)
    static_cast<TTableRow*>(Body->GetElement(i))->Row = Header->Count() + i;
  // 3. A caption inside the header or the first body counts too.
  if (!Caption && THead) Caption = AsElement(THead->NodebyName(u"caption"));
  if (!Caption && TBodies->Count() > 0) Caption = AsElement(TBodies->GetElement(0)->NodebyName(u"caption"));
  // 4. Rows without a body get an implicit one.
  if (TBodies->Count() == 0) MakeImplicitBody();
  // 5. Place every cell in the grid.
  BuildGrid();
}

void TTableElement::MakeImplicitBody() {
  TElement* body = AsElement(AddChild(TElement::ClassRef()));
  if (!body) return;
  body->SetTag(u"tbody");
  TBodies->Add(body);
  if (TElementStyle* s = body->Style()) {
    if (StyleCalculated() && Document) body->CalcStyle(Document->Styles.get());
    s->SetDisplay(dsTableRowGroup);
  }
  for (TElementFlag f : {efHasOutOfFlowElements, efHasFloatElements})
    if (Flags.Contains(f)) body->Flags.Include(f);
  // The rows move in one pass: added one at a time, each was searched for in the table's list and the rest shifted
  // over it, quadratic in a table of many rows.
  std::vector<TElement*> rows;
  rows.reserve(static_cast<size_t>(Body->Count()));
  for (Integer i = 0; i < Body->Count(); ++i) rows.push_back(Body->GetElement(i));
  body->AdoptChildren({}, rows);
}

void TTableElement::SetGridColCount(Integer Value) {
  if (Value >= MaxTableColumns) throw Exception(String(u"Too many table columns"));
  ColCount = static_cast<Word>(std::max(0, Value));
}

void TTableElement::BuildGrid() {
  // 1. Per column, the rows a row span still covers, the current row included; every counter of a row counts down
  // once when the row ends, so a short row or an empty one never leaves a span pending for longer than it spans.
  ColCount = 0;
  std::vector<Integer> pending(static_cast<size_t>(MaxTableColumns), 0);
  Integer pendingEnd = 0;  // one past the last column with a counter above 0
  const Integer descs = static_cast<Integer>(ColDesc.size());
  // The advance: the next column not covered by a row span from above, whether or not a cell starts there yet.
  const auto advance = [&](Integer Col) {
    do ++Col;
    while (Col < MaxTableColumns - 1 && pending[static_cast<size_t>(Col)] > 0);
    return Col;
  };
  Integer index = 0;
  const auto walk = [&](TElementList* Rows) {
    if (!Rows) return;
    for (Integer k = 0; k < Rows->Count(); ++k) {
      auto* row = static_cast<TTableRow*>(Rows->GetElement(k));
      row->Row = index++;
      Integer col = -1;
      if (THtNodeList* cells = row->ChildNodeList())
        for (THtNode* n : *cells) {
          TTableCell* cell = AsGridCell(n);
          if (!cell) continue;
          // 2a. A cell that would need a column count at the limit is left out of the grid, as are the ones after
          // it in the row.
          const Integer next = col >= MaxTableColumns ? col : advance(col);
          if (next >= MaxTableColumns - 1) {
            cell->Col = NoGridColumn;
            col = MaxTableColumns;
            continue;
          }
          col = next;
          if (col >= ColCount) ColCount = static_cast<Word>(col + 1);
          // 2b. Where cells overlap through a column span, the longer row span keeps its columns covered.
          cell->Col = static_cast<Word>(col);
          const Integer rowSpan = cell->GetRowSpan();
          const Integer last = std::min<Integer>(col + cell->ColSpan - 1, MaxTableColumns - 1);
          for (Integer c = col; c <= last; ++c)
            pending[static_cast<size_t>(c)] = std::max(pending[static_cast<size_t>(c)], rowSpan);
          pendingEnd = std::max(pendingEnd, last + 1);
          // 2d. Columns reached only by a trailing span count when a "col" describes them.
          col = col + cell->ColSpan - 1;
          if (col >= ColCount && col < descs) ColCount = static_cast<Word>(col + 1);
          // 2e. Note spans, which the layout and editing consult.
          if (cell->ColSpan > 1) TableFlags.Include(tfHasColspans);
          if (rowSpan > 1) TableFlags.Include(tfHasRowspans);
        }
      // 3. Columns that "col" elements describe count; row spans left running carry on.
      if (ColCount < descs) ColCount = static_cast<Word>(descs);
      Integer end = 0;
      for (Integer c = 0; c < pendingEnd; ++c)
        if (pending[static_cast<size_t>(c)] > 0 && --pending[static_cast<size_t>(c)] > 0) end = c + 1;
      pendingEnd = end;
    }
  };
  walk(Header.get());
  walk(Body.get());
}

void TTableElement::SetInnerHTML(const String& Value) {
  if (Header) Header->Clear();
  if (Body) Body->Clear();
  if (TBodies) TBodies->Clear();
  THead = TFoot = nullptr;
  Caption = nullptr;
  TableFlags = TTableFlags();
  RowCount = 0;
  ColDescCount = 0;
  ColDesc.clear();
  inherited::SetInnerHTML(Value);
  Prepare();
}

void TTableElement::SetOuterHTML(const String& Value) {
  inherited::SetOuterHTML(Value);
  Prepare();
}

void TTableElement::FastInnerHTML(TFastString& FS) {
  // A sort reorders the body list only: the rows are written in that order, all into the first "tbody".
  if (RowsReordered && TBodies && TBodies->Count() > 0 && Body) {
    TElement* first = TBodies->GetElement(0);
    for (Integer i = 0; i < Body->Count(); ++i) first->Add(Body->GetElement(i));
  }
  inherited::FastInnerHTML(FS);
}

TTableRow* TTableElement::AddRow() {
  if (!Body) Prepare();
  if (!TBodies || TBodies->Count() == 0) MakeImplicitBody();
  TElement* group = TBodies->GetElement(TBodies->Count() - 1);
  auto* row = static_cast<TTableRow*>(group->AddChild(TTableRow::ClassRef()));
  row->SetTag(u"tr");
  row->Table = this;
  row->Row = RowCount;
  Body->Add(row);
  ++RowCount;
  StyleChanged(true);
  return row;
}

TTableRow* TTableElement::Row(Integer Index) const {
  const Integer h = HeaderCount();
  return Index < h ? RowAt(Header.get(), Index) : RowAt(Body.get(), Index - h);
}

TTableCell* TTableElement::GetCells(Integer ACol, Integer ARow) const {
  if (ARow >= RowCount || ARow < 0) throw ERangeError(String(u"Table row index out of range"));
  TTableRow* r = Row(ARow);
  return r ? r->Cells(ACol) : nullptr;
}

TTableCell* TTableElement::HeaderCell(Integer ACol) const {
  const Integer h = HeaderCount();
  if (h == 0) return nullptr;
  if (h == 1) return RowAt(Header.get(), 0)->Cells(ACol);
  for (Integer i = h - 1; i >= 0; --i)
    if (THtNodeList* cells = RowAt(Header.get(), i)->ChildNodeList())
      for (THtNode* n : *cells) {
        TElement* e = AsElement(n);
        if (e && Is<TTableCell>(e) && DisplayOf(e) == dsTableCell && static_cast<TTableCell*>(e)->Col == ACol)
          return static_cast<TTableCell*>(e);
      }
  return nullptr;
}

TTableCell* TTableElement::BodyCell(Integer ACol) const {
  const Integer b = BodyCount();
  if (b == 0) return nullptr;
  if (b == 1) return RowAt(Body.get(), 0)->Cells(ACol);
  for (Integer i = b - 1; i >= 0; --i)
    if (TTableCell* c = RowAt(Body.get(), i)->Cells(ACol)) return c;
  return nullptr;
}

TTableCell* TTableElement::GetLastCell() const {
  if (RowCount == 0 || ColCount == 0) return nullptr;
  TTableRow* r = Row(RowCount - 1);
  return r ? r->Cells(ColCount - 1) : nullptr;
}

void TTableElement::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  Integer v = 0;
  if (Param == u"cellspacing") {
    if (TryStrToInt(Trim(Value), v)) AddVirtualCSS2(u"border-spacing", IntToStr(v) + u"px");
  } else if (Param == u"cellpadding") {
    if (TryStrToInt(Trim(Value), v)) CellPadding = v;
  } else if (Param == u"border") {
    if (Value == u"0") return;
    // Written without a value, the attribute stands for itself.
    if (Value.empty() || Value == Param)
      v = 1;
    else if (!TryStrToInt(Trim(Value), v))
      return;
    CellBorderWidth = v;
    AddVirtualCSS2(u"border-width", IntToStr(v) + u"px");
    AddVirtualCSS2(u"border-style", u"solid");
  } else if (Param == u"bordercolor") {
    if (ColorWord(Value)) AddVirtualCSS2(u"border-color", Value);
  }
  // "bgcolor" is declared by the inherited handling.
}

Boolean TTableElement::CalcStyle(TCSSStyleSheet* Styles) {
  // 1. The element's style first; a changed markup prepares the table again.
  const Boolean result = inherited::CalcStyle(Styles);
  // Rows arrive and groups, captions and "col"s leave through tree edits the table hears nothing of (a group's inner
  // HTML, a row's or a group's outer HTML, a node moved): the markup is checked against what is noted, at the cost of
  // a walk over the rows the grid makes anyway.
  // Prepared at once: the steps below read the noted groups, which may be gone.
  PrepareWhenMarkupDiffers();
  // 2. A prepared table builds its grid again.
  if (RowCount > 0 && !TableFlags.Contains(tfNeedPrepare)) BuildGrid();
  // 3. A table not displayed as a table paints its background itself.
  const TDisplayStyle d = DisplayOf(this);
  if (d != dsTable && d != dsInlineTable) Flags.Include(efHasBackground);
  // 4. Separate borders take the cells' border width.
  if (!CollapseBorders && CellBorderWidth > 0) BorderWidth = CellBorderWidth;
  // 5. The paged window starts at the first row again.
  FirstRow = 0;
  FirstHeaderRow = 0;
  PrevLastRow = -1;
  PrevLastHeaderRow = -1;
  // 6. Row groups display as row groups.
  const auto group = [](TElement* G) {
    if (G && G->BaseStyle()) G->BaseStyle()->SetDisplay(dsTableRowGroup);
  };
  group(THead);
  if (TBodies)
    for (Integer i = 0; i < TBodies->Count(); ++i) group(TBodies->GetElement(i));
  group(TFoot);
  // 7. Prepare when the rows changed.
  if (TableFlags.Contains(tfNeedPrepare)) {
    Prepare();
    TableFlags.Exclude(tfNeedPrepare);
  }
  return result;
}

// ---- Row -------------------------------------------------------------------------------------------------------

TTableRow::TTableRow() = default;

TTableRow::~TTableRow() {
  if (TTableElement* t = Table; t && !t->Flags.Contains(efDestroying)) t->ForgetRow(this);
}

void TTableRow::SetParent(THtNode* Value) {
  inherited::SetParent(Value);
  if (TTableElement* t = Table; t && !HasAsParent(t)) {
    Table = nullptr;
    t->ForgetRow(this);
  }
}

void TTableRow::AfterConstruction() {
  inherited::AfterConstruction();
  if (BaseStyle()) BaseStyle()->SetDisplay(dsTableRow);
}

TTableCell* TTableRow::Cells(Integer Index) const {
  if (!FNodes) return nullptr;
  for (THtNode* n : *FNodes) {
    TElement* e = AsElement(n);
    if (!e || !Is<TTableCell>(e)) continue;
    auto* c = static_cast<TTableCell*>(e);
    if (c->InGrid() && c->Col <= Index && Index <= c->Col + c->ColSpan - 1) return c;
  }
  return nullptr;
}

TTableCell* TTableRow::AddCell(const String& CellHTML) {
  auto* cell = static_cast<TTableCell*>(AddChild(TTableCell::ClassRef()));
  cell->SetTag(u"td");
  cell->SetInnerHTML(CellHTML);
  StyleChanged(true);
  return cell;
}

Boolean TTableRow::CalcStyle(TCSSStyleSheet* Styles) {
  // 1. The element's style first.
  const TDisplayStyle before = DisplayOf(this);
  const Boolean result = inherited::CalcStyle(Styles);
  TBaseElementStyle* s = BaseStyle();
  if (!s) return result;
  // 2. Find the row's table: its container, or its group's container.
  if (!Table) {
    TElement* c = AsElement(Container);
    if (c && Is<TTableElement>(c)) {
      Table = static_cast<TTableElement*>(c);
    } else if (c && c->Container && c->Container != c && Is<TTableElement>(AsElement(c->Container))) {
      Table = static_cast<TTableElement*>(AsElement(c->Container));
    }
    if (Table) Table->AdoptedRows.insert(this);
  }
  // 3. A row outside a table is a block.
  if (!Table) {
    if (s->Display() != dsNone) s->SetDisplay(dsBlock);
    return result;
  }
  // 4. A row inside a table displays as a row.
  if (s->Display() != dsNone) s->SetDisplay(dsTableRow);
  // 5. A row that starts or stops showing prepares its table again.
  if (s->Display() != before) Table->TableFlags.Include(tfNeedPrepare);
  return result;
}

// ---- Cell ------------------------------------------------------------------------------------------------------

TTableCell::TTableCell() = default;

void TTableCell::AfterConstruction() {
  inherited::AfterConstruction();
  if (BaseStyle()) BaseStyle()->SetDisplay(dsBlock);
}

TTableElement* TTableCell::Table() const {
  TElement* p = Parent();
  if (p && DisplayOf(p) == dsTableRow && Is<TTableRow>(p) && static_cast<TTableRow*>(p)->Table)
    return static_cast<TTableRow*>(p)->Table;
  THtNode* t = UpTo(u"table");
  TElement* e = AsElement(t);
  return e && Is<TTableElement>(e) ? static_cast<TTableElement*>(e) : nullptr;
}

TElement* TTableCell::CellTable() const { return Table(); }

Boolean TTableCell::InOneColumnTable() const {
  TTableElement* table = Table();
  return table && table->ColCount == 1;
}

Integer TTableCell::GetRow() const {
  TElement* p = Parent();
  return p && Is<TTableRow>(p) ? static_cast<TTableRow*>(p)->Row : 0;
}

Integer TTableCell::GetRowSpan() const {
  Integer v = 1;
  if (!IntAttribute(this, u"rowspan", v) || v < 1) v = 1;
  TElement* p = Parent();
  if (p && Is<TTableRow>(p)) {
    auto* row = static_cast<TTableRow*>(p);
    if (row->Table) v = std::max(1, std::min(v, row->Table->RowCount - row->Row));
  }
  return v;
}

TTableCell* TTableCell::NextRowCell() const {
  for (TElement* e = Next(); e; e = e->Next())
    if (Is<TTableCell>(e) && static_cast<TTableCell*>(e)->InGrid()) return static_cast<TTableCell*>(e);
  return nullptr;
}

TTableCell* TTableCell::PreviousRowCell() const {
  for (TElement* e = Previous(); e; e = e->Previous())
    if (Is<TTableCell>(e) && static_cast<TTableCell*>(e)->InGrid()) return static_cast<TTableCell*>(e);
  return nullptr;
}

namespace {

// The first (Last false) or last grid cell that starts in a row; a row whose columns are all covered from above, or
// that has no cells, has none.
TTableCell* EdgeGridCell(TTableRow* Row, Boolean Last) {
  TTableCell* found = nullptr;
  if (THtNodeList* nodes = Row ? Row->ChildNodeList() : nullptr)
    for (THtNode* n : *nodes) {
      TElement* e = AsElement(n);
      if (!e || !Is<TTableCell>(e) || !static_cast<TTableCell*>(e)->InGrid()) continue;
      found = static_cast<TTableCell*>(e);
      if (!Last) break;
    }
  return found;
}

}  // namespace

TTableCell* TTableCell::NextCell() const {
  if (TTableCell* c = NextRowCell()) return c;
  TTableElement* t = Table();
  if (!t) return nullptr;
  // Rows whose columns are all taken by spans from above hold no cell to stop at.
  for (Integer r = GetRow() + 1; r < t->RowCount; ++r)
    if (TTableCell* c = EdgeGridCell(t->Row(r), false)) return c;
  return nullptr;
}

TTableCell* TTableCell::PreviousCell() const {
  if (TTableCell* c = PreviousRowCell()) return c;
  TTableElement* t = Table();
  if (!t) return nullptr;
  for (Integer r = std::min(GetRow(), t->RowCount) - 1; r >= 0; --r)
    if (TTableCell* c = EdgeGridCell(t->Row(r), true)) return c;
  return nullptr;
}

void TTableCell::ResetStyle() { inherited::ResetStyle(); }

THAlign TTableCell::GetDefaultTextAlign() { return Tag() == u"th" ? thCenter : inherited::GetDefaultTextAlign(); }

Cardinal TTableCell::GetDefaultBorderColor() {
  TTableElement* t = Table();
  TBaseElementStyle* ts = t ? t->BaseStyle() : nullptr;
  if (ts && (Declares(ts, cspBorderTopColor) || Declares(ts, cspBorderColor))) return ts->BorderTopColor();
  // A border the cell's own style declares takes the text colour; the frame a table's border attribute gives
  // its cells stays grey.
  TBaseElementStyle* cs = BaseStyle();
  for (const TCSSProperty p : {cspBorder, cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft, cspBorderStyle,
                               cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle})
    if (cs && Declares(cs, p)) return inherited::GetDefaultBorderColor();
  return 0xFF808080u;
}

void TTableCell::ParseAttribute(const String& Param, const String& Value) {
  inherited::ParseAttribute(Param, Value);
  if (Param == u"colspan") {
    Integer v = 0;
    if (TryStrToInt(Trim(Value), v)) ColSpan = static_cast<Word>(std::clamp(v, 1, MaxCellColSpan));
  }
  // "bgcolor" is declared by the inherited handling.
}

Boolean TTableCell::RelativeWidth() {
  TBaseElementStyle* s = BaseStyle();
  TTableElement* t = Table();
  if (!s || !t) return false;
  TMeasure w = s->Width();
  if (w.GetAuto() || !Declares(s, cspWidth)) return t->RelativeWidth();
  if (w.FMUnit == muPercent && Parent()) return t->RelativeWidth();
  return false;
}

void TTableCell::AdjustComputedStyle() {
  // 1. The element's adjustments, without margins.
  inherited::AdjustComputedStyle();
  TBaseElementStyle* s = BaseStyle();
  if (!s || !OwnsStyle()) return;
  s->DeleteProps(TCSSproperties().set(cspMarginLeft).set(cspMarginTop).set(cspMarginRight).set(cspMarginBottom).set(
      cspMargin));
  TTableElement* t = Table();
  // 3. A cell takes its row's background.
  if (s->Display() == dsTableCell && Parent()) TakeRowBackground();
  // 4. A cell outside a table is a block.
  if (!t) {
    if (s->Display() != dsNone) s->SetDisplay(dsBlock);
    s->UpdateGeneralProps();
    CalcBoxDeltas();
    return;
  }
  // 2. The table's "cellpadding" pads the sides the cell declares nothing for.
  if (t->CellPadding != 0) {
    const TCellDefaults& d = CellDefaults(std::clamp(t->CellPadding, -MaxCellDefaultPixels, MaxCellDefaultPixels), 0);
    const TCSSProperty sides[4] = {cspPaddingTop, cspPaddingLeft, cspPaddingRight, cspPaddingBottom};
    for (int i = 0; i < 4; ++i)
      if (!Declares(s, sides[i]) && !Declares(s, cspPadding)) AppendDeclaration(s, d.Padding[i]);
  }
  // 5. A cell neither floats nor displays as anything but a cell.
  s->DeleteProps(TCSSproperties().set(cspFloat));
  if (s->Display() != dsNone) s->SetDisplay(dsTableCell);
  // 6. The table's "border" gives the sides the cell declares nothing for a border.
  if (t->CellBorderWidth != 0) {
    const TCellDefaults& d = CellDefaults(0, std::clamp(t->CellBorderWidth, 0, MaxCellDefaultPixels));
    const TCSSProperty side[4] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
    const TCSSProperty style[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
    const TCSSProperty width[4] = {cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth};
    for (int i = 0; i < 4; ++i) {
      if (Declares(s, side[i]) || Declares(s, style[i]) || Declares(s, cspBorder) || Declares(s, cspBorderStyle))
        continue;
      if (!Declares(s, width[i])) AppendDeclaration(s, d.BorderWidth[i]);
      AppendDeclaration(s, d.BorderStyle[i]);
    }
  }
  s->UpdateGeneralProps();
  // The box deltas were read from the style before this adjustment.
  CalcBoxDeltas();
}

Integer TTableCell::AbsolutePositionDelta() { return 1; }

void TTableCell::TakeRowBackground() {
  TElement* row = Parent();
  TBaseElementStyle* s = BaseStyle();
  TBaseElementStyle* rs = row ? row->BaseStyle() : nullptr;
  if (!s || !rs || !row->Flags.Contains(efHasBackground) || !rs->ExistingBackground()) return;
  if (s->BackgroundPresent()) return;
  s->Background().Assign(*rs->ExistingBackground());
}

void TTableCell::FillBackground(const THtDrawInfo& DI) {
  if (!Flags.Contains(efHasBackground)) TakeRowBackground();
  inherited::FillBackground(DI);
}

void ReleaseTableCellDefaults() {
  std::lock_guard<std::mutex> guard(CellDefaultsLock());
  CellDefaultsCache().clear();
}

}  // namespace ht

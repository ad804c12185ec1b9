// The table element classes: the grid a table keeps over its markup (which rows are header and body rows, the
// column every cell starts in, spans, column descriptions), the presentational attributes turned into style, the
// row layout and the paging of rows. Column widths live in TTableColumns (table_columns.h); editing, painting and
// pointer handling complete these classes elsewhere.
//
// Files: table_elements.cpp (grid and style hooks), table_layout.cpp (row layout and paging), table_columns.cpp
// (column widths and user sizing).
//
// The grid stays bounded whatever the markup says: fewer than MaxTableColumns columns, spans capped, column
// descriptions capped. A cell that would need the column count to reach MaxTableColumns is left out of the grid
// (Col holds NoGridColumn) and is neither laid out nor painted.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "layout/element.h"
#include "layout/layout_memo.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/set.h"

namespace ht {

class TTableColumns;
class TTableRow;
class TTableCell;

HT_ENUM(TTableFlag, tfHasColspans, tfHasRowspans, tfHasAutoColumns, tfNeedPrepare)
using TTableFlags = TSet<TTableFlag, Byte>;

// A grid query with a row index outside the table.
HT_DECLARE_EXCEPTION(ERangeError, Exception)

// A table holds fewer columns than this; the grid's pending row-span counters are this many.
constexpr Integer MaxTableColumns = 2048;
// The largest "colspan" a cell takes.
constexpr Integer MaxCellColSpan = 1024;
// The Col of a cell left out of the grid (it would start at or past MaxTableColumns).
constexpr Word NoGridColumn = 0xFFFF;

// Frees the table's column data; its body lives with TTableColumns (table_columns.cpp), so that this header needs
// no more than a forward declaration of it.
struct TTableColumnsDeleter {
  void operator()(TTableColumns* P) const noexcept;
};

class TTableElement : public TElement {
  HT_DECLARE_CLASS(TTableElement, TElement)

 public:
  TTableElement();
  ~TTableElement() override;
  void AfterConstruction() override;
  // The grid is built once the table's markup is read.
  void AfterParse() override;
  TTableRole TableRole() const override { return trTable; }

  // --- Fields, in declared order ------------------------------------------------------------------------------
  SmallInt SortColumn = -1;  // column of the last sort; -1 none
  Word ColCount = 0;         // grid columns; below MaxTableColumns (changed through SetGridColCount)
  Boolean SortAscending = false;
  Boolean RowsReordered = false;  // a sort left the body list in another order than the markup
  Boolean CollapseBorders = false;
  Boolean LastRowComplete = false, HeaderFits = false;  // paged layout
  // The paged window: body-list indexes (LastRow is table-wide while the rows are stacked).
  Integer FirstRow = 0, LastRow = 0, PrevLastRow = -1, FirstHeaderRow = 0, LastHeaderRow = 0, PrevLastHeaderRow = -1;
  Integer RowCount = 0;            // rows in Header plus Body
  Single ColumnsWidth = 0;         // the reference of percentage column widths
  std::unique_ptr<TElementList> Header;  // rows of "thead" (not owned; nil before Prepare)
  std::unique_ptr<TElementList> Body;    // every other row, in document order (not owned; nil before Prepare)
  TTableFlags TableFlags;
  std::unique_ptr<TTableColumns, TTableColumnsDeleter> Columns;  // per-column layout data; nil until measured
  std::vector<TElement*> ColDesc;  // entry i: the "col" describing grid column i (not owned)
  Integer CellBorderWidth = 0;     // from the "border" attribute; 0 none
  Integer ColDescCount = 0;        // used entries of ColDesc
  Integer HCellSpacing = 2, VCellSpacing = 2;
  Integer CellPadding = 1;
  Integer BorderHeight = 0, BorderWidth = 0;
  Integer SelectedColumn = -1;
  TElement* THead = nullptr;  // not owned
  TElement* TFoot = nullptr;  // not owned
  std::unique_ptr<TElementList> TBodies;  // the "tbody" elements (not owned; nil before Prepare)
  TElement* Caption = nullptr;            // not owned
  // Rows that took this table from their container in a style pass without being registered (a row below another
  // element of the table): they are neither in the lists nor surely below the table later, so the table remembers
  // them to let them go when it is freed.
  std::unordered_set<TTableRow*> AdoptedRows;
  Integer AddRowMark = -1, AddColMark = -1;
  Boolean HeaderFit = false, HeaderRepeat = false;  // paged layout
  // The last row each row's cells reach (Row + MaxRowSpan - 1), as a tree of maxima over the rows, for the paint to
  // find the rows above the view whose cells span into it without looking at every row above: built by the first
  // paint after a layout, for SpanReachRows rows (-1: to be built).
  std::vector<Integer> SpanReach;
  Integer SpanReachRows = -1;

  // --- Model (table_elements.cpp) -----------------------------------------------------------------------------
  // Rebuilds the row lists, the column descriptions and the caption from the markup, then the grid.
  void Prepare();
  // Assigns every visible cell its column and sets ColCount. Outside markup never aborts it: a cell that would start
  // at or past the last column is left out of the grid. Editing callers that need the error use SetGridColCount.
  void BuildGrid();
  // The guarded write of ColCount: MaxTableColumns or more raises "Too many table columns" and keeps the old value.
  void SetGridColCount(Integer Value);
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  void FastInnerHTML(TFastString& FS) override;
  // A new "tr" at the end of the last "tbody" and of Body.
  TTableRow* AddRow();

  // Grid queries.
  TTableRow* Row(Integer Index) const;
  // Raises ERangeError "Table row index out of range" for ARow at or past RowCount.
  TTableCell* GetCells(Integer ACol, Integer ARow) const;
  TTableCell* HeaderCell(Integer ACol) const;
  TTableCell* BodyCell(Integer ACol) const;
  TTableCell* GetLastCell() const;
  TTableCell* LastCell() const { return GetLastCell(); }
  Integer HeaderCount() const;
  Integer BodyCount() const;

  // Style hooks.
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;

  // --- Editing, sorting, grouping and export (table_editing.cpp) ---------------------------------------------
  // Each operation leaves the grid consistent and brings the document up to date (nested operations once, when the
  // outermost ends). Cell contents given as text stay text: they never become markup.
  //
  // The write accessors of ColCount and RowCount: columns and rows are added or taken at the end. MaxTableColumns
  // or more columns raise "Too many table columns" before anything changes; a row count of 0 frees the table.
  void SetColCount(Integer Value);
  void SetRowCount(Integer Value);
  // A column before NewColIndex (0 .. ColCount) whose new cells hold CellContent as text; answers the "col" that
  // describes it. At the column limit it raises "Too many table columns" and the table is as it was.
  TElement* InsertCol(Integer NewColIndex, const String& CellContent, const String& AWidth);
  // A row at the table-wide index NewRowIndex (0 .. RowCount) whose new cells hold CellContent as text.
  void InsertRow(Integer NewRowIndex, const String& CellContent);
  void DeleteCol(Integer ColIndex);
  // Raises ERangeError "Table row index out of range" for a row the table does not have. Deleting the last row
  // frees the table itself: the caller must not touch it afterwards.
  void DeleteRow(Integer RowIndex);
  void MoveColumn(Integer Index, Integer NewIndex);
  void RemoveUnecessaryColspans();
  void SetColumnStyle(Integer ColumnIndex, const String& AStyle);
  // Sorts the body rows by Col (-1 clears the sort); the direction toggles when Col is the current sort column.
  void Sort(Integer Col, Boolean Asc);
  void SetSortColumn(Integer Value);
  // The order of two body rows under the current sort (negative: Row1 first).
  Integer CompareRows(TTableRow* Row1, TTableRow* Row2);
  void Group(Integer Col);
  // Undoes the grouping by the column whose cells have "field" = ColName and moves it to column NewIndex.
  void Ungroup(const String& ColName, Integer NewIndex);
  // A group caption row before body row Index, showing Value as text ("-" when blank).
  void InsertGroupRow(Integer Index, const String& Value);
  // The grid as tab-separated text: each field quoted with quotes doubled, CR LF between rows.
  String AsCSV();
  // A registered row leaves the table (freed, or moved out of it): the lists drop it at once and the next style
  // pass prepares the grid again, so no list ever names a row that is gone.
  void ForgetRow(TTableRow* ARow);

  // --- Column widths (table_columns.cpp) ----------------------------------------------------------------------
  void CalcContentWidth(Single AMinWidth, Single AMaxWidth) override;
  void CalcBoxes(TFlow* Flow) override;
  void CalcTableColumns() override;
  void ApplyUserSize() override;
  // The width of Span columns from Col with the spacing between them (Columns' RangeWidth; 0 before measuring).
  Single ColWidth(Integer Col, Integer Span);
  // The left edge of the cell of Span columns starting at Col in the table's content box (Columns' ColumnLeft; 0
  // before measuring).
  Single ColumnLeft(Integer Col, Integer Span);
  Single StyleInnerWidth();

  // --- Row layout and paging (table_layout.cpp) ---------------------------------------------------------------
  void BeforeCalcLayout() override;
  Boolean CalcLayout() override;
  THtLineBlock* GetNearestLineBlockAt(Single X, Single Y) override;
  // The heights of rows Index .. Index + Count - 1 (table-wide) with one VCellSpacing between each two.
  Single RowsHeight(Integer Index, Integer Count);
  void DistributeSpanHeight(Integer Index);
  void GrowRows(Integer First, Integer Last, Single Extra);
  void ShrinkRows(Integer First, Integer Last, Single Excess);
  Boolean RowAvoidsBreak(Integer Index);
  Integer HeaderHeight();
  void SizeGroupBox(TElement* Group);

  // --- Painting and pointer (table_paint.cpp) -----------------------------------------------------------------
  // The table paints its caption, background, border, row and cell backgrounds and rows itself; unpaged, only the
  // rows in view (and rows whose spanning cells reach into view) are painted. In designer-grid mode it shows the
  // insertion marks AddRowMark and AddColMark.
  void MouseEnter() override;
  void MouseLeave() override;
  // Tables, rows and cells have no work of their own before a paint: a subtree without scroll bars or elements that
  // have some is skipped by later passes, so a long table costs nothing there frame after frame.
  void BeforePaint() override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawTable(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  // The border box; when SelfOnly asks for positioned elements only, nothing unless the table is positioned.
  Boolean ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                        Boolean Outside) override;
  void DrawBlock(TFlow* Flow, const THtDrawInfo& DI) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  // Sets the insertion marks in designer-grid mode.
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
  // The caption and the rows for layer Z; DI is the table's draw info, DI2 the one of its content.
  void PaintRows(Integer Z, const THtDrawInfo& DI, const THtDrawInfo& DI2);
  // The backgrounds of the rows First .. Last (table-wide) and of their cells; DI is the table content's draw info.
  void PaintRowBackgrounds(Integer First, Integer Last, const THtDrawInfo& DI);
  // The page's window of rows under the repeated header rows, then the window advances to the next page.
  void PaintPaged(TFlow* Flow, const THtDrawInfo& DI2, const THtDrawInfo& DI);
  // The background and border of the cell that covers column Col of the page's first body row from a row above
  // the page, over the rows it still covers on this page; answers the cell (nil when none was painted).
  TTableCell* PaintSpannedCellAbove(Integer Col, const THtDrawInfo& DI);

 private:
  void RegisterRow(TElement* ARow, TElementList* List);
  // False when the rows in the markup are not the ones registered (a row arrived, or left with its group).
  Boolean RowsMatchMarkup() const;
  // False when the noted caption or column descriptions are not the ones the markup gives (one was removed, added or
  // moved by a tree edit the table heard nothing of).
  Boolean CaptionAndColumnsMatchMarkup() const;
  // Prepares again when the rows, groups, caption or columns noted are not the markup's. The style pass, the box step
  // and the layout each check first: a tree edit (a removal most of all) need not bring the table a style pass.
  void PrepareWhenMarkupDiffers();
  void AddColDesc(TElement* Col);
  void MakeImplicitBody();
  // Layout steps.
  Boolean LayoutRowsPaged(Single CaptionHeight, Boolean Fixed);
  void LayoutHeaderRowsPaged(Single Y0, Single& Y, Boolean Movable, Boolean Fixed);
  void LayoutBodyRowsPaged(Single Y0, Single& Y, Boolean Movable, Boolean Fixed);
  void StackRows(Single CaptionHeight);
  // The top of the first row below a caption of CaptionHeight; one row placed there and Y moved past it; the
  // table's size from the bottom Y of the stacked rows.
  Single FirstRowTop(Single CaptionHeight);
  void StackRow(Integer Index, Single& Y);
  void SizeToStackedRows(Single Y);
  // The last row whose height a layout of row Index shares out or reads when stretching its cells.
  Integer LastRowSpannedFrom(Integer Index);
  // The unpaged layout without a declared height: laying out, sharing out spans and stacking in one walk over the
  // rows; answers the bottom of the stacked rows.
  Single LayOutAndStackRows(Single CaptionHeight);
  void FitDeclaredHeight();
  // Painting steps.
  void DrawInsertionMarks(const THtDrawInfo& DI2);
  template <class Fn>
  void ForRowsToPaint(Integer First, Integer Last, const THtDrawInfo& DI, Fn&& F);
  // Calls F(row), in table order, for the rows First .. Below - 1 whose cells reach row Below or further.
  template <class Fn>
  void ForRowsSpanningInto(Integer First, Integer Below, Fn&& F);
  void DrawRowGroupBorders(const THtDrawInfo& DI2, Integer First, Integer Last);
};

class TTableRow : public TElement {
  HT_DECLARE_CLASS(TTableRow, TElement)

 public:
  TTableRow();
  // Leaves its table's row lists.
  ~TTableRow() override;
  void AfterConstruction() override;
  // A row moved out of its table leaves the table's row lists.
  void SetParent(THtNode* Value) override;
  TTableRole TableRole() const override { return trRow; }
  // In cell mode: the row keeps its tags in the selection's HTML when the block of selected cells reaches it
  // (table_selection.cpp).
  Boolean HoldsSelectedCells(const TDocSelection& Sel) override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
  std::vector<Single> SpanHeights;  // entry k: height needed by cells starting here with row span k + 2
  Boolean HeightFixed = false, HeightRelative = false;
  Integer Row = 0;  // table-wide index, header rows first
  Single MaxTopBorder = 0, MaxBottomBorder = 0;
  TTableElement* Table = nullptr;  // the owning table; nil for a row outside a table

  // --- Model (table_elements.cpp) -----------------------------------------------------------------------------
  // The cell covering column Index in this row (also one starting left of it); nil when none.
  TTableCell* Cells(Integer Index) const;
  // Appends a new "td" holding CellHTML.
  TTableCell* AddCell(const String& CellHTML);
  // Moves the cell covering column Index to the place of the one covering NewIndex (table_editing.cpp).
  void MoveCell(Integer Index, Integer NewIndex);
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;

  // --- Layout (table_layout.cpp) ------------------------------------------------------------------------------
  // The row's box step, then its measure in the table's columns while its table measures along (table_columns.cpp).
  void CalcBoxes(TFlow* Flow) override;
  // Outside paged output a row of a table leaves its preparation (and its cells') to its layout, which the table
  // does for every row it holds in the same pass: a long table is then walked once for both.
  void BeforeCalcLayout() override;
  Boolean CalcLayout() override;
  void UpdateHeight(Single NewHeight);
  Integer MaxRowSpan() const;
  Single MaxSpanHeight() const;
  Single GetSpanHeight(Integer ARowSpan) const;
  void SetSpanHeight(Integer ARowSpan, Single Value);

  // --- Painting and pointer (table_paint.cpp) -----------------------------------------------------------------
  void BeforePaint() override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  // The row's box reaches down to the last row its longest row span covers.
  Boolean ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                        Boolean Outside) override;
  Boolean IsInView(Single AX, Single AY) override;
  // No resize cursor where a cell spanning rows continues across the row's bottom edge.
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
  void BeginSizing(Boolean Horizontal, Boolean Vertical, Single X, Single Y) override;
  // False when the point (X - DX, Y - DY) lies within RowResizeZonePixels of the row's bottom, inside the row's
  // border box, over a cell that continues below the row; True otherwise.
  Boolean RowResizeZone(Single X, Single Y, Single DX, Single DY);

 private:
  // The bottom of the last row the row's longest row span covers, in the row's coordinates.
  Single SpannedBottom();
  Boolean FPreparationDeferred = false;  // BeforeCalcLayout left the preparation to the row's layout
};

// What the last layout of a cell by its row left, so that a pass finding the cell unchanged (no style, content or
// child edit since, no box step, the same width, container and view) keeps its lines and only moves it.
// Table operations made while a batch lives are nested in it: what they ask of the document (a grid rebuilt,
// indexes, styles, layout) is done once when the batch ends, instead of after each of them. Rows deleted one by one
// from a long table then restyle it once, not once per row. A batch holds edits of one table at a time.
class TTableEditBatch {
 public:
  explicit TTableEditBatch(TTableElement* Table);
  ~TTableEditBatch();
  TTableEditBatch(const TTableEditBatch&) = delete;
  TTableEditBatch& operator=(const TTableEditBatch&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> fState;
};

struct TCellLayoutKeep {
  Boolean Valid = false;
  // Inputs ...
  Int64 Stamp = 0;  // edit count when that layout started
  Single Width = 0;
  Cardinal SizeFlagsIn = 0;
  TStyledHTMLNode* Container = nullptr;
  Single ContainerWidth = 0;
  Cardinal ContainerFlags = 0;
  TLayoutViewKey View;
  // ... and results (the box relative to the place the row gave).
  Boolean Result = true;
  Cardinal SizeFlags = 0;
  Single InnerWidth = 0, InnerHeight = 0, ContentWidth = 0, ContentHeight = 0, VDelta = 0;
  TRectF Outer;
  Single BlockWidth = 0, BlockHeight = 0, BlockAscent = 0;
};

class TTableCell : public TElement {
  HT_DECLARE_CLASS(TTableCell, TElement)

 public:
  TTableCell();
  void AfterConstruction() override;
  TTableRole TableRole() const override { return trCell; }
  TElement* CellTable() const override;
  Boolean InOneColumnTable() const override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
  Word Col = 0;      // grid column where the cell starts; NoGridColumn when left out of the grid
  Word ColSpan = 1;  // columns covered, 1 .. MaxCellColSpan

  // --- Model (table_elements.cpp) -----------------------------------------------------------------------------
  // The parent row's table, else the nearest "table" above; nil when none.
  TTableElement* Table() const;
  // The parent row's table-wide index; 0 without a row.
  Integer GetRow() const;
  Integer Row() const { return GetRow(); }
  // "rowspan" read as a count of at least 1, capped at the rows from the cell's row to the table's end.
  Integer GetRowSpan() const;
  Integer RowSpan() const { return GetRowSpan(); }
  // The cell is placed in its table's grid (not left out past the last column).
  Boolean InGrid() const { return Col != NoGridColumn; }
  TTableCell* NextRowCell() const;
  TTableCell* PreviousRowCell() const;
  TTableCell* NextCell() const;
  TTableCell* PreviousCell() const;
  // The write accessors of ColSpan and RowSpan: merge to the right or downwards, or split (table_editing.cpp).
  void SetColSpan(Integer Value);
  void SetRowSpan(Integer Value);

  // Style hooks, in slot order.
  void SetUserWidth(Integer Value) override;  // table_columns.cpp
  void ResetStyle() override;
  THAlign GetDefaultTextAlign() override;
  Cardinal GetDefaultBorderColor() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean RelativeWidth() override;
  void AdjustComputedStyle() override;
  Integer AbsolutePositionDelta() override;
  void FillBackground(const THtDrawInfo& DI) override;

  // --- Layout (table_layout.cpp) ------------------------------------------------------------------------------
  // A box step makes the lines of the cell again: the kept layout goes.
  void CalcBoxes(TFlow* Flow) override;
  // A cell that may keep its layout leaves its lines as they are until its row knows its width.
  void BeforeCalcLayout() override;
  Boolean CalcLayout() override;
  // The row's layout of the cell: the kept one when the cell and its inputs did not change (Result as it gave),
  // else a new one, remembered for the next pass. Left and Top: where the row puts the cell.
  Boolean LayoutInRow(Single Left, Single Top);

  // --- Painting and pointer (table_paint.cpp) -----------------------------------------------------------------
  void BeforePaint() override;
  // A header cell dropped on another header cell of the table moves its column there; dropped on a group box that
  // holds no group tag yet, it becomes the box's tag and the table is grouped by its column. A cell whose markup does
  // not read back as XML is not dropped.
  void EndDrag(Integer X, Integer Y) override;
  // The designer's marks: the whole cell when its column is the table's selected one, else the grid over borderless
  // sides while the designer grid is on and the table is hovered.
  void DrawCellMarks(const THtDrawInfo& DI) override;
  // A group tag dropped on the cell ungroups Field at the cell's column (table_editing.cpp).
  Boolean UngroupDrop(const String& Field) override;

  // --- User sizing (table_columns.cpp) ------------------------------------------------------------------------
  void ApplyUserSize() override;
  void SetCellWidth(Integer Value);

 private:
  // Copies the row's background into a cell without its own.
  void TakeRowBackground();
  // The kept layout may be used in this pass, and the cell's subtree reaches nothing outside it.
  Boolean MayKeepLayout() const;
  Boolean SubtreeKeepsToItself();
  TCellLayoutKeep FKeep;
  Boolean FPreparationDeferred = false;  // BeforeCalcLayout left the lines for the row to keep or lay out again
};

// How close to a row's bottom edge the pointer resizes the row.
constexpr Single RowResizeZonePixels = 5;

// Puts "table", "tr", "td" and "th" into the tag registry (the element layer's start-up).
void RegisterTableElementClasses();
// The steps the paint took on this thread finding rows above the view whose cells span into it (a work count for
// tests of long tables).
Int64 TableSpanReachSteps();
// Frees the cell declarations made from tables' "cellpadding" and "border" (the element layer's shut-down, once no
// document is left).
void ReleaseTableCellDefaults();

}  // namespace ht

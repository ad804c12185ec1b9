// Tables painting themselves and answering the pointer, on the test canvas and the recording canvas: row and cell
// backgrounds with and without cell spacing, only the rows in view painted, the header rows repeated on every page,
// a cell spanning rows painted again on the page it continues on, the designer insertion marks and where the
// pointer sets them, the row-resize cursor refused where a spanning cell continues, and the hit tests of tables and
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "canvas/recording/meta_canvas.h"
#include "canvas/recording/meta_records.h"
#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "elements/tables/table_elements.h"
#include "layout/flow.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

// A test canvas that, like the real ones, puts the document's scroll offset into its current matrix, so that what
// is culled follows the scroll.
class TScrollingTableCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TScrollingTableCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TScrollingTableCanvas() = default;
  void BeginScene(const THtCanvasScene& AScene) override {
    THtTestCanvas::BeginScene(AScene);
    TranslateTransform(static_cast<Single>(Scene.ViewPort.Left) + Scene.OffsetX,
                       static_cast<Single>(Scene.ViewPort.Top) + Scene.OffsetY);
  }
};
HT_DEFINE_CLASS(TScrollingTableCanvas)

namespace {

TObject gTarget;
const TRect kView{0, 0, 800, 600};

// A document on a logging canvas (the test canvas, or the recording canvas measuring with it).
struct TTableDoc {
  std::unique_ptr<THtDocument> Doc;
  std::shared_ptr<THtCanvasLog> Log = std::make_shared<THtCanvasLog>();

  // Hosted: the document has a host control (scroll bars are made only then).
  explicit TTableDoc(const String& Html, THtCanvasClass Cls = THtTestCanvas::ClassRef(), Boolean Hosted = false) {
    Doc = Construct<THtDocument>(Cls);
    if (Hosted) Doc->Control = &gTarget;
    Doc->SetInnerHTML(Html);
    Doc->RecalcIndexes();
    Doc->CalcSize(800, 600);
    if (auto* c = dynamic_cast<THtTestCanvas*>(Doc->Surface.get())) c->SetLog(Log);
    Log->Clear();
  }
  void Draw(Single OffsetY = 0) {
    Log->Clear();
    Doc->Draw(&gTarget, kView, kView, 0, OffsetY, 0);
  }
  std::vector<std::string> Lines(const std::string& Prefix = std::string()) const {
    std::vector<std::string> out;
    for (const String& l : Log->Lines()) {
      std::string s = Utf16ToUtf8(l);
      if (s.rfind(Prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }
  TElement* Get(const String& Id) const {
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (!e->IsTextNode() && e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }
  TTableElement* Table() const {
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (Is<TTableElement>(e)) return static_cast<TTableElement*>(e);
    return nullptr;
  }
  // The document point of the table's content origin.
  TPointF ContentOrigin() const {
    TTableElement* t = Table();
    return TPointF{t->RealLeft() + t->OuterRect.Left + t->LeftDelta(),
                   t->RealTop() + t->OuterRect.Top + t->TopDelta() + t->VDelta};
  }
  // The pointer moving over the document, as the document's mouse handling walks the tree.
  void MoveTo(Single X, Single Y, TShiftState State = TShiftState()) {
    Doc->Event->Target = nullptr;
    Doc->Cursor = crDefault;
    Doc->SizingElement = nullptr;
    static_cast<TElement*>(Doc.get())->MouseMove(static_cast<Integer>(X), static_cast<Integer>(Y), State, false,
                                                 THtDrawInfo{});
  }
};

String Rows(Integer N, const String& Cells, Integer FirstNumber = 0) {
  String s;
  for (Integer i = 0; i < N; ++i) {
    String c = Cells;
    const String n = IntToStr(FirstNumber + i);
    for (size_t p = c.find(u'#'); p != String::npos; p = c.find(u'#', p + n.size())) c.replace(p, 1, n);
    s += u"<tr>" + c + u"</tr>";
  }
  return s;
}

// ---- Backgrounds --------------------------------------------------------------------------------------------------

TEST(TablePaintBackgrounds, RowBackgroundGoesAcrossTheRowWithoutSpacingAndThroughTheCellsWithIt) {
  struct TCase {
    Integer Spacing;
    const char16_t* Css;   // the rows' background
    const char* Brush;     // as the brush shows it
  };
  // A translucent row colour too is painted exactly once over every place, or cells would show it darker.
  const TCase cases[] = {{0, u"#ff0000", "#ffff0000"}, {2, u"#ff0000", "#ffff0000"},
                         {0, u"rgba(255,0,0,0.5)", "#80ff0000"}, {2, u"rgba(255,0,0,0.5)", "#80ff0000"}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.Spacing) + " " + k.Brush);
    TTableDoc d(u"<table cellspacing=" + IntToStr(k.Spacing) +
                u" cellpadding=0><col width=100><col width=100>"
                u"<tr style='background:" + String(k.Css) + u"'><td>a</td><td style='background:#00ff00'>b</td></tr>"
                u"<tr style='background:" + String(k.Css) + u"'><td>c</td><td>d</td></tr></table>");
    d.Draw();
    std::vector<std::string> fills;
    int green = 0;
    for (const std::string& l : d.Lines("FillRectangle")) {
      if (l.find(k.Brush) != std::string::npos) fills.push_back(l);
      green += l.find("#ff00ff00") != std::string::npos;
    }
    if (k.Spacing == 0) {
      // One fill per row, as wide as both columns.
      ASSERT_EQ(fills.size(), 2u);
      EXPECT_NE(fills[0].find(") 0 0 200 "), std::string::npos) << fills[0];
      EXPECT_NE(fills[1].find(") 0 "), std::string::npos) << fills[1];
      EXPECT_NE(fills[1].find(" 200 "), std::string::npos) << fills[1];
    } else {
      // Only through the cells: the green cell keeps its own colour, the other three show the row's.
      ASSERT_EQ(fills.size(), 3u);
      for (const std::string& f : fills) EXPECT_NE(f.find(" 100 "), std::string::npos) << f;
      EXPECT_NE(fills[0].find(") 2 2 100 "), std::string::npos) << fills[0];
    }
    EXPECT_EQ(green, 1);
  }
}

TEST(TablePaintLayers, ATableOpeningAStackingContextPaintsItsRowsOnceAmongItsParentsLayers) {
  // The positioned block gives the body a second layer; the translucent table is painted in its own layer only.
  TTableDoc d(u"<div style='position:relative;z-index:1'>top</div>"
              u"<table style='opacity:0.5'><tr style='background:#ff0000'><td>a</td></tr></table>");
  d.Draw();
  int texts = 0, fills = 0;
  for (const std::string& l : d.Lines("DrawString")) texts += l.find("\"a\"") != std::string::npos;
  for (const std::string& l : d.Lines("FillRectangle")) fills += l.find("ff0000)") != std::string::npos;
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(fills, 1);
}

TEST(TablePaintLayers, ATableThatHidesItsOverflowKeepsItsRowsInsideItsBox) {
  TTableDoc d(u"<table style='display:block;overflow:hidden;height:30px'>" +
              Rows(5, u"<td><div style='height:20px'>r#</div></td>") + u"</table>");
  d.Draw();
  TTableElement* t = d.Table();
  ASSERT_LT(t->CalcHeight(), 60);
  Boolean clipped = false;
  for (const std::string& l : d.Lines()) {
    if (l.rfind("IntersectClip", 0) == 0) clipped = true;
    if (l.find("\"r0\"") != std::string::npos) EXPECT_TRUE(clipped) << "rows painted before the clip";
  }
  EXPECT_TRUE(clipped);
}

// ---- Rows in view -------------------------------------------------------------------------------------------------

TEST(TablePaintInView, OnlyTheRowsInViewArePaintedAndARowSpanningIntoTheViewToo) {
  // 500 rows of 20 pixels; the first row's first cell spans all of them, the others hold their number.
  const Integer n = 500;
  String rows = u"<tr><td rowspan=" + IntToStr(n) +
                u" style='background:#0000ff;vertical-align:top'>span</td><td>r0</td></tr>";
  rows += Rows(n - 1, u"<td><div style='height:20px'>r#</div></td>", 1);
  TTableDoc d(u"<table cellpadding=0 cellspacing=0><col width=100><col width=100>" + rows + u"</table>",
              TScrollingTableCanvas::ClassRef());
  // The document offset: the view shows y = -scroll .. -scroll + 600.
  std::vector<Integer> rowsDrawn;
  d.Doc->BeforeElementDraw = [&](TElement* E) {
    if (Is<TTableRow>(E)) rowsDrawn.push_back(static_cast<TTableRow*>(E)->Row);
  };
  for (Single scroll : {0.0f, -5000.0f, -9500.0f}) {
    SCOPED_TRACE(scroll);
    rowsDrawn.clear();
    d.Draw(scroll);
    // Only the rows in view are walked at all, and the first row, whose cell spans down into the view.
    const Integer first = static_cast<Integer>(-scroll / 20);
    ASSERT_FALSE(rowsDrawn.empty());
    EXPECT_EQ(rowsDrawn.front(), 0);
    for (size_t i = 1; i < rowsDrawn.size(); ++i) {
      EXPECT_GE(rowsDrawn[i], first - 1);
      EXPECT_LE(rowsDrawn[i], first + 31);
    }
    EXPECT_LE(rowsDrawn.size(), 33u);
    // A view of 600 pixels holds about 30 rows.
    const Integer firstInView = static_cast<Integer>(-scroll / 20);
    int texts = 0;
    for (const std::string& l : d.Lines("DrawString")) {
      const size_t q = l.find("\"r");
      if (q == std::string::npos) continue;
      ++texts;
      const Integer row = std::stoi(l.substr(q + 2));
      EXPECT_GE(row, firstInView - 1) << l;
      EXPECT_LE(row, firstInView + 31) << l;
    }
    EXPECT_GE(texts, 20);
    // The spanning cell's background reaches every view; its text stands in the first row.
    int blue = 0;
    for (const std::string& l : d.Lines("FillRectangle")) blue += l.find("#ff0000ff") != std::string::npos;
    EXPECT_EQ(blue, 1);
  }
}

TEST(TablePaintInView, TheRowsAboveTheViewPaintedAreExactlyThoseWhoseCellsSpanIntoIt) {
  // Rows of 20 pixels whose first cells span 1, 2, 3, 5 or 40 rows in a pattern, and two rows spanning far: at
  // every scroll the rows painted above the first row in view are those that reach it, in table order.
  const Integer n = 400;
  const Integer spans[] = {1, 2, 1, 3, 1, 1, 5, 2, 1, 40, 1, 1};
  const auto spanOf = [&](Integer i) {
    if (i == 3) return Integer{300};
    if (i == 150) return Integer{200};
    return spans[i % 12];
  };
  String rows;
  for (Integer i = 0; i < n; ++i) {
    const Integer span = std::min(spanOf(i), n - i);
    rows += u"<tr>" + (span > 1 ? u"<td rowspan=" + IntToStr(span) + u">s</td>" : String(u"<td>s</td>")) +
            u"<td><div style='height:20px'>r" + IntToStr(i) + u"</div></td></tr>";
  }
  TTableDoc d(u"<table cellpadding=0 cellspacing=0><col width=100><col width=100>" + rows + u"</table>",
              TScrollingTableCanvas::ClassRef());
  std::vector<Integer> rowsDrawn;
  d.Doc->BeforeElementDraw = [&](TElement* E) {
    if (Is<TTableRow>(E)) rowsDrawn.push_back(static_cast<TTableRow*>(E)->Row);
  };
  TTableElement* t = d.Table();
  ASSERT_NE(t, nullptr);
  for (Single scroll : {0.0f, -7.0f, -400.0f, -2990.0f, -3000.0f, -4213.0f, -7400.0f}) {
    SCOPED_TRACE(scroll);
    rowsDrawn.clear();
    d.Draw(scroll);
    ASSERT_FALSE(rowsDrawn.empty());
    // The first row in view: the first whose bottom is below the top of the view.
    Integer first = 0;
    while (first < n && d.ContentOrigin().Y + t->Row(first)->OuterRect.Bottom <= -scroll)
      ++first;
    std::vector<Integer> expected;
    for (Integer i = 0; i < first; ++i)
      if (i + t->Row(i)->MaxRowSpan() - 1 >= first) expected.push_back(i);
    std::vector<Integer> above;
    for (Integer r : rowsDrawn)
      if (r < first) above.push_back(r);
    EXPECT_EQ(above, expected);
    EXPECT_TRUE(std::is_sorted(rowsDrawn.begin(), rowsDrawn.end()));
  }
}

TEST(TablePaintInView, FindingTheRowsThatSpanIntoTheViewDoesNotLookAtEveryRowAbove) {
  // Every row starts a cell spanning two rows; the view shows the table's last rows. A look at every row above
  // would grow with the rows; the work grows with their logarithm.
  const auto steps = [](Integer N) {
    TTableDoc d(u"<table cellpadding=0 cellspacing=0>" + Rows(N, u"<td rowspan=2>a</td><td>b#</td>") + u"</table>",
                TScrollingTableCanvas::ClassRef());
    const Single end = -static_cast<Single>(std::max<Integer>(0, d.Doc->DocumentHeight - 600));
    d.Draw(end);
    const Int64 before = TableSpanReachSteps();
    d.Draw(end);
    return TableSpanReachSteps() - before;
  };
  const Int64 small = steps(500), large = steps(4000);
  ASSERT_GT(small, 0);
  EXPECT_LT(static_cast<double>(large) / static_cast<double>(small), 2.0) << small << " -> " << large;
}

TEST(TablePaintInView, ALongTableHasNoWorkBeforeAPaintUnlessACellScrolls) {
  TTableDoc d(u"<table><tr id=r0><td>a</td></tr><tr id=r1><td><div id=sc style='overflow:auto;height:20px'>" +
              String(u"b<br>").append(20, u'b') + u"</div></td></tr><tr id=r2><td>c</td></tr></table>",
              THtTestCanvas::ClassRef(), true);
  d.Draw();
  d.Draw();
  ASSERT_NE(d.Get(u"sc")->Overflow(), nullptr);
  EXPECT_TRUE(d.Get(u"sc")->FPaintPrepNeeded);
  EXPECT_FALSE(d.Get(u"r0")->FPaintPrepNeeded);
  EXPECT_TRUE(d.Get(u"r1")->FPaintPrepNeeded) << "its cell holds scroll bars to place";
  EXPECT_FALSE(d.Get(u"r2")->FPaintPrepNeeded);
  EXPECT_TRUE(d.Table()->FPaintPrepNeeded);
}

// ---- Paged --------------------------------------------------------------------------------------------------------

// The recording canvas measures and makes its objects with the test canvas's classes.
struct TMetaReference {
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  TMetaReference() { HtMetaRefCanvasClass = THtTestCanvas::ClassRef(); }
  ~TMetaReference() { HtMetaRefCanvasClass = Saved; }
};

// A table printed page after page on the recording canvas, as the paging pass does it: pages of 600 pixels, the
// table laid out for each page at the top of the page's content and painted onto the page.
struct TPrintedTable {
  TMetaReference Reference;
  std::unique_ptr<TTableDoc> D;
  TTableElement* T = nullptr;
  THtMetaCanvas* Canvas = nullptr;

  explicit TPrintedTable(const String& Content, const String& TableAttributes = String()) {
    D = std::make_unique<TTableDoc>(u"<table cellpadding=0 " + TableAttributes + u"><col width=100><col width=100>" +
                                        Content + u"</table>",
                                    THtMetaCanvas::ClassRef());
    T = D->Table();
    Canvas = static_cast<THtMetaCanvas*>(D->Doc->Surface.get());
  }
  // Prints until the last body row is on a page (at most MaxPages pages).
  Integer Print(Integer MaxPages = 10) {
    THtDocument& doc = *D->Doc;
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, 100000, 100000}, nullptr);
    Canvas->BeginScene(scene);
    Canvas->BeginPaging(210, 297, 96);
    doc.Paged = true;
    doc.PageHeightPixels = 600;
    doc.PageMargins = THtPageMargins();
    T->BeforeCalcLayout();
    Integer pages = 0;
    for (Integer page = 0; page < MaxPages; ++page) {
      if (page > 0) Canvas->NewPage(coPortrait);
      doc.Page = page;
      doc.PageHasContent = false;
      // Each page lays its content out again from the top of the page's content box.
      T->OffsetRects(0, -T->OuterRect.Top);
      T->Flags.Exclude(efCompletelyDrawn);
      EXPECT_TRUE(T->CalcLayout());
      T->Draw(nullptr, THtDrawInfo{});
      ++pages;
      if (T->FirstRow >= T->BodyCount()) break;
    }
    return pages;
  }
  // The records of a page in the test canvas's notation.
  std::vector<std::string> PageLines(Integer Page) const {
    auto* p = static_cast<THtPageMeta*>(Canvas->GetPage(Page));
    std::vector<std::string> out;
    if (!p || !p->Meta) return out;
    auto canvas = Construct<THtTestCanvas>();
    auto log = std::make_shared<THtCanvasLog>();
    canvas->SetLog(log);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, 100000, 100000}, nullptr);
    canvas->BeginScene(scene);
    log->Clear();
    p->Meta->Play(canvas.get(), 1);
    for (const String& l : log->Lines()) out.push_back(Utf16ToUtf8(l));
    return out;
  }
  std::vector<std::string> PageTexts(Integer Page) const {
    std::vector<std::string> out;
    auto* p = static_cast<THtPageMeta*>(Canvas->GetPage(Page));
    if (!p || !p->Meta) return out;
    for (Integer i = 0; i < p->Meta->Count(); ++i)
      if (auto* t = dynamic_cast<THtMetaTextRec*>(p->Meta->GetRec(i))) out.push_back(Utf16ToUtf8(t->Text));
    return out;
  }
};

TEST(TablePaintPaged, TwoHeaderRowsRepeatAtTheTopOfEveryPage) {
  // Rows of 50 pixels: about eleven fit on a page under the header, so 26 rows take three pages.
  TPrintedTable p(u"<thead><tr><th>H1</th><th>A</th></tr><tr><th>H2</th><th>B</th></tr></thead>" +
                  Rows(26, u"<td><div style='height:50px'>r#</div></td><td></td>"));
  ASSERT_EQ(p.Print(), 3);
  ASSERT_EQ(p.Canvas->PageCount(), 3);
  Integer bodyRows = 0;
  for (Integer page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> texts = p.PageTexts(page);
    ASSERT_GE(texts.size(), 4u);
    // The header first, whole, once.
    EXPECT_EQ(texts[0], "H1");
    EXPECT_EQ(texts[1], "A");
    EXPECT_EQ(texts[2], "H2");
    EXPECT_EQ(texts[3], "B");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "H1"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "H2"), 1);
    // Then this page's body rows, continuing where the last page stopped.
    for (size_t i = 4; i < texts.size(); ++i) EXPECT_EQ(texts[i], "r" + std::to_string(bodyRows + Integer(i) - 4));
    bodyRows += static_cast<Integer>(texts.size()) - 4;
  }
  EXPECT_EQ(bodyRows, 26) << "every body row printed once";
}

TEST(TablePaintPaged, ACellSpanningRowsCutByThePageEndIsPaintedAgainFromTheNextPagesFirstRow) {
  // Eleven rows of 50 pixels fit on the first page; the eleventh row's cell spans it and the next two. Without cell
  // spacing the rows' own background is painted across them first, and the continued cell over it.
  for (Integer spacing : {2, 0}) {
    SCOPED_TRACE(spacing);
    const String tr = spacing == 0 ? String(u"<tr style='background:#ffff00'>") : String(u"<tr>");
    String rows;
    for (Integer i = 0; i < 16; ++i) {
      rows += tr + u"<td><div style='height:50px'>r" + IntToStr(i) + u"</div></td>";
      if (i == 10) rows += u"<td rowspan=3 style='background:#0000ff;border:1px solid #00ff00'>s</td>";
      rows += u"</tr>";
    }
    TPrintedTable p(rows, u"cellspacing=" + IntToStr(spacing));
    ASSERT_EQ(p.Print(), 2);
    const std::vector<std::string> second = p.PageTexts(1);
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(second[0], "r11") << "the spanning cell's row ended the first page";
    // The cell's background on the second page: from the top of the page's first row (row 11) to the bottom of the
    // last row it spans there (row 12), in column 1.
    TTableRow* r11 = p.T->Row(11);
    TTableRow* r12 = p.T->Row(12);
    const Single x = p.T->RealLeft() + p.T->OuterRect.Left + p.T->LeftDelta() + p.T->ColumnLeft(1, 1);
    const Single y = p.T->RealTop() + p.T->OuterRect.Top + p.T->TopDelta() + r11->OuterRect.Top;
    const Single h = r12->OuterRect.Bottom - r11->OuterRect.Top;
    String expected = u"FillRectangle brush(#ff0000ff) ";
    WriteNumber(expected, x);
    expected += u" ";
    WriteNumber(expected, y);
    expected += u" ";
    WriteNumber(expected, p.T->ColWidth(1, 1));
    expected += u" ";
    WriteNumber(expected, h);
    int blue = 0, green = 0, yellowAfterBlue = 0;
    Boolean found = false;
    for (const std::string& l : p.PageLines(1)) {
      if (l.find("#ffffff00") != std::string::npos && blue > 0) ++yellowAfterBlue;
      blue += l.find("#ff0000ff") != std::string::npos;
      green += l.find("#ff00ff00") != std::string::npos;
      found = found || l == Utf16ToUtf8(expected);
    }
    EXPECT_TRUE(found) << Utf16ToUtf8(expected);
    EXPECT_EQ(blue, 1);
    EXPECT_GT(green, 0) << "its border too";
    EXPECT_EQ(yellowAfterBlue, 0) << "a row background painted over the continued cell";
    // On the first page it is painted in its own row, once.
    int firstBlue = 0;
    for (const std::string& l : p.PageLines(0)) firstBlue += l.find("#ff0000ff") != std::string::npos;
    EXPECT_EQ(firstBlue, 1);
    // The rows keep their places after the page was painted.
    EXPECT_EQ(p.T->Row(10)->OuterRect.Bottom - p.T->Row(10)->OuterRect.Top, 50);
  }
}

// ---- Insertion marks ----------------------------------------------------------------------------------------------

// Four rows of 20 pixels and three columns of 100 in designer-grid mode with both kinds of marks, below a block
// (the strip above the table belongs to the document's content).
struct TDesignerTable : TTableDoc {
  TDesignerTable()
      : TTableDoc(u"<div style='height:30px'></div><table cellpadding=0><col width=100><col width=100><col width=100>" +
                  Rows(4, u"<td><div style='height:20px'></div></td><td>#</td><td></td>") + u"</table>") {
    Doc->DesignerGrid = true;
    Doc->DesignerSelectionColor = 0xFF3366CCu;
    Doc->Options.Include(hoAddRowMarks);
    Doc->Options.Include(hoAddColMarks);
    Draw();
  }
};

TEST(TableInsertionMarks, ThePointerBesideTheTableChoosesTheRowOrColumnToInsert) {
  TDesignerTable d;
  TTableElement* t = d.Table();
  const TPointF o = d.ContentOrigin();
  const Single rowBottom2 = o.Y + t->Row(2)->OuterRect.Bottom;
  struct TCase {
    const char* Where;
    Single X, Y;
    Integer RowMark, ColMark;
  };
  const TCase cases[] = {
      {"5 px left, on the boundary of rows 2 and 3", o.X - 5, rowBottom2 + 1, 3, -1},
      {"beside the first row's top", o.X - 5, o.Y + 3, 0, -1},
      {"beside the last row's bottom", o.X + 8, o.Y + t->Row(3)->OuterRect.Bottom - 10, 4, -1},
      {"too far left", o.X - 21, rowBottom2, -1, -1},
      {"in the strip above the table near the second column's left", o.X + t->ColumnLeft(1, 1) + 7, o.Y - 5, -1, 1},
      {"above the table after the last column", o.X + t->ColumnLeft(3, 1) - 8, o.Y - 10, -1, 3},
      {"in the strip between two boundaries", o.X + t->ColumnLeft(1, 1) + 40, o.Y - 5, -1, -1},
      {"inside the table", o.X + 150, o.Y + 30, -1, -1},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Where);
    t->AddRowMark = t->AddColMark = -1;
    d.Doc->NeedRepaint = false;
    d.Doc->ActiveTable = nullptr;
    d.MoveTo(k.X, k.Y);
    EXPECT_EQ(t->AddRowMark, k.RowMark);
    EXPECT_EQ(t->AddColMark, k.ColMark);
    const Boolean marked = k.RowMark >= 0 || k.ColMark >= 0;
    EXPECT_EQ(d.Doc->NeedRepaint.load(), marked) << "only a change of mark repaints";
    EXPECT_EQ(d.Doc->ActiveTable, marked ? t : nullptr);
    if (marked) EXPECT_EQ(d.Doc->Event->Target, t);
  }
}

TEST(TableInsertionMarks, StayAsTheyAreOutsideTheDesignerGridAndWhileAButtonIsHeld) {
  TDesignerTable d;
  TTableElement* t = d.Table();
  const TPointF o = d.ContentOrigin();
  for (Integer variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    t->AddRowMark = 2;
    t->AddColMark = -1;
    d.Doc->DesignerGrid = variant != 0;
    TShiftState state;
    if (variant == 1) state.Include(ssLeft);
    if (variant == 2) state.Include(ssRight);
    d.MoveTo(o.X - 5, o.Y + 3, state);
    EXPECT_EQ(t->AddRowMark, 2);
  }
}

TEST(TableInsertionMarks, ArePaintedWhereTheyInsert) {
  TDesignerTable d;
  TTableElement* t = d.Table();
  const TPointF o = d.ContentOrigin();
  const std::string c = "#ff3366cc";
  struct TCase {
    Integer RowMark, ColMark;
    Single AX, AY;         // the anchor
    Single BX, BY, BW, BH;  // the bar
  };
  const Single w = t->InnerWidth, h = t->InnerHeight;
  const Single colX = o.X + t->ColumnLeft(2, 1) + t->InnerDeltaX();
  const Single lastBottom = o.Y + t->Row(3)->OuterRect.Bottom;
  const TCase cases[] = {
      {1, -1, o.X, o.Y + t->Row(1)->OuterRect.Top, o.X, o.Y + t->Row(1)->OuterRect.Top - 1, w, 3},
      {4, -1, o.X, lastBottom, o.X, lastBottom - 1, w, 3},
      {-1, 2, colX, o.Y - 8, colX - 1, o.Y, 3, h},
  };
  const auto fmt = [](Single V) {
    String out;
    WriteNumber(out, V);
    return Utf16ToUtf8(out);
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.RowMark) + " " + std::to_string(k.ColMark));
    t->AddRowMark = k.RowMark;
    t->AddColMark = k.ColMark;
    d.Draw();
    const std::string circle = "FillEllipse brush(" + c + ") " + fmt(k.AX - 8) + " " + fmt(k.AY - 8) + " 16 16";
    const std::string bar = "FillRectangle brush(" + c + ") " + fmt(k.BX) + " " + fmt(k.BY) + " " + fmt(k.BW) + " " +
                            fmt(k.BH);
    const std::string outline = "DrawRectangle pen(" + c + ",1";
    const std::string plusH = "DrawLine pen(#ffffffff,3";
    Boolean hasCircle = false, hasBar = false, hasOutline = false;
    int plus = 0;
    for (const std::string& l : d.Lines()) {
      hasCircle = hasCircle || l == circle;
      hasBar = hasBar || l == bar;
      hasOutline = hasOutline || l.rfind(outline, 0) == 0;
      plus += l.rfind(plusH, 0) == 0;
    }
    EXPECT_TRUE(hasCircle) << circle << "\n" << Utf16ToUtf8(d.Log->Text());
    EXPECT_TRUE(hasBar) << bar;
    EXPECT_TRUE(hasOutline);
    EXPECT_EQ(plus, 2);
  }
  t->AddRowMark = t->AddColMark = -1;
  d.Draw();
  EXPECT_TRUE(d.Lines("FillEllipse").empty());
}

// ---- Row resizing -------------------------------------------------------------------------------------------------

TEST(TableRowResize, NoResizeCursorWhereACellSpanningRowsContinues) {
  // Column 0: a cell spanning the first three rows; column 1: one cell per row.
  TTableDoc d(u"<style>tr{resize:vertical}</style><table cellpadding=0><col width=100><col width=100>"
              u"<tr id=r0><td rowspan=3>s</td><td><div style='height:20px'></div></td></tr>"
              u"<tr id=r1><td><div style='height:20px'></div></td></tr>"
              u"<tr id=r2><td><div style='height:20px'></div></td></tr>"
              u"<tr id=r3><td>x</td><td><div style='height:20px'></div></td></tr></table>");
  d.Draw();
  TTableElement* t = d.Table();
  const TPointF o = d.ContentOrigin();
  const Single col0 = o.X + t->ColumnLeft(0, 1) + 10, col1 = o.X + t->ColumnLeft(1, 1) + 10;
  struct TCase {
    const char16_t* Row;
    Single X;
    Boolean Resizes;
  };
  const TCase cases[] = {
      {u"r0", col0, false},  // the spanning cell's own row
      {u"r1", col0, false},  // it spans down from the row above
      {u"r2", col0, true},   // its last row: a row boundary
      {u"r0", col1, true},   {u"r1", col1, true}, {u"r3", col0, true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(Utf16ToUtf8(k.Row) + (k.X == col0 ? " column 0" : " column 1"));
    auto* r = static_cast<TTableRow*>(d.Get(k.Row));
    ASSERT_TRUE(r);
    const Single y = r->RealTop() + r->OuterRect.Bottom - 1;
    EXPECT_EQ(r->RowResizeZone(k.X, y, r->RealLeft(), r->RealTop()), k.Resizes);
    d.MoveTo(k.X, y);
    EXPECT_EQ(d.Doc->Cursor == crVSplit, k.Resizes) << d.Doc->Cursor;
    // A press there starts a resize only where the cursor offers one.
    r->Flags.Exclude(efVSizeTracking);
    r->BeginSizing(false, true, k.X, y);
    EXPECT_EQ(r->Flags.Contains(efVSizeTracking), k.Resizes);
    r->Flags.Exclude(efVSizeTracking);
  }
}

// ---- Dropping header cells ----------------------------------------------------------------------------------------

// A group box above a table whose header cells carry the field they show.
struct TGroupingTable : TTableDoc {
  explicit TGroupingTable(const String& Box, const String& SecondHeader = u"<th field=b>B</th>")
      : TTableDoc(u"<div class=table-group-box id=box style='height:40px'>" + Box +
                  u"</div><table cellpadding=0><col width=100><col width=100>"
                  u"<thead><tr><th field=a id=ha><a href='#' onclick='sort()'>A</a></th>" + SecondHeader +
                  u"</tr></thead><tr><td>x</td><td>1</td></tr><tr><td>y</td><td>2</td></tr>"
                  u"<tr><td>x</td><td>3</td></tr></table>") {
    Draw();
  }
  // The cell dragged and dropped at the centre of Target (as the document's drag does it).
  void Drop(TElement* Cell, TElement* Target) {
    const TRectF r = Target->BorderRect();
    const Single x = Target->RealLeft() + (r.Left + r.Right) / 2, y = Target->RealTop() + (r.Top + r.Bottom) / 2;
    Cell->Flags.Include(efDrag);
    Cell->Flags.Include(efDragMoved);
    Cell->EndDrag(static_cast<Integer>(x), static_cast<Integer>(y));
  }
  String BoxHTML() { return Get(u"box")->InnerHTML(); }
  String FirstHeader() { return Table()->Row(0)->Cells(0)->GetAttribute(u"field"); }
};

TEST(TableHeaderDrop, OnAnEmptyGroupBoxTheHeaderBecomesItsTagAndGroupsTheTable) {
  TGroupingTable d{String()};
  const Integer rows = d.Table()->RowCount;
  d.Drop(d.Get(u"ha"), d.Get(u"box"));
  const std::string box = Utf16ToUtf8(d.BoxHTML());
  EXPECT_NE(box.find("group-tag"), std::string::npos) << box;
  EXPECT_NE(box.find("field=\"a\""), std::string::npos) << box;
  EXPECT_EQ(box.find("onclick"), std::string::npos) << box;
  EXPECT_EQ(box.find("<th"), std::string::npos) << box;
  EXPECT_GT(d.Table()->RowCount, rows) << "group rows were added";
  EXPECT_TRUE(d.Doc->NeedRecalc.load());
}

TEST(TableHeaderDrop, IsRefusedWhereItCannotBeTaken) {
  struct TCase {
    const char* Why;
    const char16_t* Box;
    const char16_t* SecondHeader;
    const char16_t* Dragged;
  };
  const TCase cases[] = {
      {"the box already holds a tag", u"<div class=group-tag field=b>B</div>", u"<th field=b>B</th>", u"ha"},
      {"the cell's markup does not read as XML", u"", u"<th field=b id=hb>B<script>if (a<b) f()</script></th>", u"hb"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Why);
    TGroupingTable d(k.Box, k.SecondHeader);
    const String before = d.BoxHTML();
    const Integer rows = d.Table()->RowCount;
    d.Doc->NeedRecalc = false;
    EXPECT_NO_THROW(d.Drop(d.Get(k.Dragged), d.Get(u"box")));
    EXPECT_EQ(d.BoxHTML(), before);
    EXPECT_EQ(d.Table()->RowCount, rows);
    EXPECT_EQ(d.FirstHeader(), u"a");
  }
}

TEST(TableHeaderDrop, OnAnotherHeaderCellTheColumnMovesThere) {
  TGroupingTable d(String(), u"<th field=b id=hb>B</th>");
  d.Drop(d.Get(u"ha"), d.Get(u"hb"));
  EXPECT_EQ(d.FirstHeader(), u"b");
  EXPECT_EQ(d.BoxHTML(), String());
}

// ---- Hit tests ----------------------------------------------------------------------------------------------------

TEST(TableHitTest, ARowReachesDownOverItsSpanningCellsAndATableIsFoundOnlyWhenPositionedForPositionedQueries) {
  TTableDoc d(u"<table cellpadding=0><col width=100><col width=100>"
              u"<tr id=r0><td rowspan=2 id=s>s</td><td><div style='height:20px'></div></td></tr>"
              u"<tr id=r1><td><div style='height:20px'></div></td></tr></table>");
  d.Draw();
  auto* r0 = static_cast<TTableRow*>(d.Get(u"r0"));
  TTableElement* t = d.Table();
  const Single x = r0->RealLeft() + t->ColumnLeft(0, 1) + 5;
  const Single below = r0->RealTop() + d.Get(u"r1")->OuterRect.Top + 5;  // in row 1, over the spanning cell
  EXPECT_TRUE(r0->ContainsPoint(x, below, r0->RealLeft(), r0->RealTop(), false, false));
  EXPECT_FALSE(r0->ContainsPoint(x, below, r0->RealLeft(), r0->RealTop(), true, false));
  // Column 1 of row 1 is row 1's own cell, not row 0's.
  const Single x1 = r0->RealLeft() + t->ColumnLeft(1, 1) + 5;
  EXPECT_FALSE(r0->ContainsPoint(x1, below, r0->RealLeft(), r0->RealTop(), false, false));
  const Single tx = t->RealLeft() + t->OuterRect.Left + 3, ty = t->RealTop() + t->OuterRect.Top + 3;
  EXPECT_TRUE(t->ContainsPoint(tx, ty, t->RealLeft(), t->RealTop(), false, false));
  EXPECT_FALSE(t->ContainsPoint(tx, ty, t->RealLeft(), t->RealTop(), true, false));
  EXPECT_FALSE(t->ContainsPoint(tx, ty, t->RealLeft(), t->RealTop(), false, true)) << "outside an ancestor's clip";
  EXPECT_FALSE(t->ContainsPoint(t->RealLeft() - 50, ty, t->RealLeft(), t->RealTop(), false, false));
}

}  // namespace
}  // namespace ht

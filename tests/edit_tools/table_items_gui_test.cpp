// The table items over a live editor: the size picker's live preview (in place of the paragraph, resized, put back
// on close, kept by a click as one undo step), the settings on a preview and on a selected table (one undo step
// each), and the cell items shown only in cell mode.
#include <gtest/gtest.h>

#include <utility>

#include "css/css_computed_style.h"
#include "edit_tools/table_items.h"
#include "editor/core/editor_history.h"
#include "elements/tables/table_elements.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

class TableItemsGui : public TToolbarItemTest {
 protected:
  // The picker cell in row R, column C (both from 0).
  static TElement* PickerCell(THtEditContextPanel* List, Integer C, Integer R) {
    auto* main = dynamic_cast<TTableElement*>(ById(List->Document(), u"main"));
    if (!main) return nullptr;
    return main->GetCells(C, R);
  }

  static Integer CheckedCells(THtEditContextPanel* List) {
    Integer n = 0;
    auto* main = dynamic_cast<TTableElement*>(ById(List->Document(), u"main"));
    for (Integer r = 0; main && r < main->RowCount; ++r)
      for (Integer c = 0; c < main->ColCount; ++c)
        if (TTableCell* cell = main->GetCells(c, r); cell && cell->BaseStyle() &&
                                                      cell->BaseStyle()->CurrentPC.Contains(pcChecked))
          ++n;
    return n;
  }

  static void SelectCells(THtmlEditor* E, TTableElement* T, Integer C0, Integer R0, Integer C1, Integer R1) {
    TDocSelection* sel = E->Selection();
    sel->Clear();
    sel->CellMode = true;
    sel->SetStartElement(T->GetCells(C0, R0));
    sel->SetEndElement(T->GetCells(C1, R1));
  }

  static std::string Attr(TElement* E, const char16_t* Name) {
    return E && E->HasAttribute(Name) ? Utf8(E->GetAttribute(Name)) : std::string("<none>");
  }
};

TEST_F(TableItemsGui, HoverPutsATableInPlaceOfTheParagraphResizesItAndCloseGivesTheDocumentBack) {
  THtmlEditor* e = NewEditor(u"<p>hello</p><p>after</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
  auto* item = dynamic_cast<THtEditContextAddTable*>(tb->Items(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ById(tb->Document(), u"addtable")->GetAttribute(u"title"), u"Insert table");
  Click(*tb, ById(tb->Document(), u"addtable"));
  ASSERT_TRUE(item->SubmenuShown());
  THtEditContextPanel* list = item->Submenu();

  // Row 3, column 5.
  list->OnElementEnter(PickerCell(list, 4, 2));
  EXPECT_EQ(Utf8(ById(list->Document(), u"title")->GetInnerHTML()), "5 x 3");
  EXPECT_EQ(CheckedCells(list), 15);
  auto* table = dynamic_cast<TTableElement*>(ByTag(e->Doc()->Body(), u"table"));
  ASSERT_NE(table, nullptr) << Utf8(BodyHTML(e));
  EXPECT_EQ(table->RowCount, 3);
  EXPECT_EQ(table->ColCount, 5);
  const String style = table->GetAttribute(u"style");
  EXPECT_TRUE(HasCompact(style, u"width: 100%")) << Utf8(style);
  // The preview's own "table-layout: fixed" gives way to the settings written over it (a width in percent).
  EXPECT_TRUE(HasCompact(style, u"table-layout:auto")) << Utf8(style);
  EXPECT_EQ(Attr(table, u"width"), "100%");
  EXPECT_EQ(Attr(table, u"cellpadding"), "2");
  EXPECT_NE(table->GetCells(0, 0)->GetInnerText().find(u"hello"), String::npos);
  EXPECT_EQ(BodyHTML(e).find(u"<p>hello"), String::npos) << Utf8(BodyHTML(e));
  // The table stands where the paragraph stood: before "after".
  EXPECT_LT(BodyHTML(e).find(u"<table"), BodyHTML(e).find(u"after"));
  EXPECT_EQ(e->History->Count(), undo);

  // Row 1, column 2: the same table, smaller.
  list->OnElementEnter(PickerCell(list, 1, 0));
  EXPECT_EQ(ByTag(e->Doc()->Body(), u"table"), table);
  EXPECT_EQ(table->RowCount, 1);
  EXPECT_EQ(table->ColCount, 2);
  EXPECT_EQ(CheckedCells(list), 2);

  // The last picker cell: never more than 8 rows and 10 columns.
  list->OnElementEnter(PickerCell(list, 9, 7));
  EXPECT_EQ(Utf8(ById(list->Document(), u"title")->GetInnerHTML()), "10 x 8");
  EXPECT_EQ(CheckedCells(list), 80);
  EXPECT_EQ(table->RowCount, 8);
  EXPECT_EQ(table->ColCount, 10);

  Click(*tb, ById(tb->Document(), u"addtable"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_EQ(e->History->Count(), undo);
  EXPECT_FALSE(e->DisableHistory());
}

TEST_F(TableItemsGui, HoversOverManySizesThenCloseGiveEveryDocumentBackExactly) {
  // The caret or a selection in places the preview table reaches from different sides: the snapshot taken at the
  // opening must hold whatever the preview moves.
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Start, End;  // End < 0: the caret at Start
  };
  const TCase cases[] = {
      {"paragraph", u"<p>hello</p><p>after</p>", 2, -1},
      {"list item", u"<ul><li>one</li><li>two</li></ul><p>after</p>", 5, -1},
      {"cell", u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table><p>after</p>", 1, -1},
      {"nested block", u"<div><p>x</p><p>y</p></div><p>after</p>", 3, -1},
      {"selection in nested inlines", u"<p>a<i>b<b>cde</b>f</i>g</p><p>after</p>", 3, 5},
      {"selection in one inline", u"<p>a<b>bold</b>c</p><p>after</p>", 2, 4},
      {"selection over two paragraphs", u"<p>one</p><p>two</p><p>after</p>", 1, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(c.Html);
    PlaceCaret(e, c.End < 0 ? c.Start : c.End);
    if (c.End >= 0) {
      e->Selection()->SetAbsoluteStart(c.Start);
      e->Selection()->SetAbsoluteEnd(c.End);
    }
    const String before = BodyHTML(e);
    const Integer undo = e->History->Count();
    auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
    THtEditContextItem* item = tb->Items(0);
    Click(*tb, ById(tb->Document(), u"addtable"));
    THtEditContextPanel* list = item->Submenu();
    ASSERT_NE(list, nullptr);
    for (auto [col, row] : {std::pair{4, 2}, {0, 0}, {9, 7}, {2, 5}, {1, 1}}) list->OnElementEnter(PickerCell(list, col, row));
    Click(*tb, ById(tb->Document(), u"addtable"));
    EXPECT_FALSE(item->SubmenuShown());
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
    EXPECT_EQ(e->History->Count(), undo);
    EXPECT_FALSE(e->Modified());
    // Kept by a click, then undone: the same document again.
    Click(*tb, ById(tb->Document(), u"addtable"));
    list = item->Submenu();
    list->OnElementEnter(PickerCell(list, 2, 1));
    Click(*list, PickerCell(list, 2, 1));
    EXPECT_NE(ByTag(e->Doc()->Body(), u"table"), nullptr);
    EXPECT_EQ(e->History->Count(), undo + 1);
    e->Undo();
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
    tb.reset();
    delete e;
  }
}

TEST_F(TableItemsGui, APickerClickKeepsThePreviewAsOneUndoStep) {
  THtmlEditor* e = NewEditor(u"<p>hello</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"addtable"));
  THtEditContextPanel* list = item->Submenu();
  list->OnElementEnter(PickerCell(list, 1, 1));
  Click(*list, PickerCell(list, 1, 1));
  EXPECT_FALSE(item->SubmenuShown());
  auto* table = dynamic_cast<TTableElement*>(ByTag(e->Doc()->Body(), u"table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount, 2);
  EXPECT_EQ(table->ColCount, 2);
  EXPECT_EQ(e->History->Count(), undo + 1);
  EXPECT_FALSE(e->DisableHistory());
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

TEST_F(TableItemsGui, SettingsClicksWriteThePreviewTable) {
  struct TCase {
    std::vector<const char16_t*> Clicks;
    const char16_t* Attribute;
    const char* Value;
    const char16_t* StyleHas;     // nullptr: nothing asked of the style
    const char16_t* StyleHasNot;  // nullptr: nothing asked
  };
  const TCase cases[] = {
      // From padding 2, three steps of 2.
      {{u"pp", u"pp", u"pp"}, u"cellpadding", "8", nullptr, nullptr},
      {{u"wauto"}, u"width", "", nullptr, u"width:"},
      {{u"w75"}, u"width", "75%", u"table-layout:auto", nullptr},
      // The preview's own width gives way too: the style attribute outweighs the attribute.
      {{u"w50"}, u"width", "50%", u"width:50%", u"width:100%"},
      {{u"r3"}, u"cellspacing", "4", u"border-collapse:separate", nullptr},
      // The spacing the style attribute states is the attribute's, not the collapsed preview's 0 (the style wins).
      {{u"r3"}, u"cellspacing", "4", nullptr, u"border-spacing:0px"},
      {{u"r5", u"r1"}, u"cellspacing", "0", nullptr, u"border-spacing:8px"},
      {{u"s3"}, u"border", "3", nullptr, nullptr},
      // Before any colour is picked the lines are the automatic colour, opaque black, never transparent.
      {{u"s1"}, u"bordercolor", "#000000", u"border-color:#000000", u"#00000000"},
      // A line width and back to none: no border left behind in the style either.
      {{u"s3", u"s0"}, u"border", "<none>", nullptr, u"border-width"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Clicks.front()));
    THtmlEditor* e = NewEditor(u"<p>hello</p>");
    PlaceCaret(e, 2);
    auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
    THtEditContextItem* item = tb->Items(0);
    Click(*tb, ById(tb->Document(), u"addtable"));
    THtEditContextPanel* list = item->Submenu();
    list->OnElementEnter(PickerCell(list, 2, 1));
    for (const char16_t* id : c.Clicks) Click(*list, ById(list->Document(), id));
    auto* table = dynamic_cast<TTableElement*>(ByTag(e->Doc()->Body(), u"table"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Attr(table, c.Attribute), c.Value);
    String style = table->GetAttribute(u"style");
    String compact;
    for (Char ch : style)
      if (ch != u' ') compact += ch;
    if (c.StyleHas) EXPECT_NE(compact.find(c.StyleHas), String::npos) << Utf8(style);
    if (c.StyleHasNot) EXPECT_EQ(compact.find(c.StyleHasNot), String::npos) << Utf8(style);
    // The settings belong to the preview: closing takes them out with it.
    Click(*tb, ById(tb->Document(), u"addtable"));
    EXPECT_EQ(ByTag(e->Doc()->Body(), u"table"), nullptr);
    tb.reset();
    delete e;
  }
}

TEST_F(TableItemsGui, ASelectedTableIsEditedWithoutPickerEachSettingOneUndoStep) {
  THtmlEditor* e = NewEditor(u"<table id=\"t\" border=\"2\" cellpadding=\"4\"><tr><td>a</td><td>b</td></tr></table>");
  auto* t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  ASSERT_NE(t, nullptr);
  SelectCells(e, t, 0, 0, 1, 0);
  auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
  auto* item = dynamic_cast<THtEditContextAddTable*>(tb->Items(0));
  EXPECT_EQ(ById(tb->Document(), u"addtable")->GetAttribute(u"title"), u"Table properties");
  Click(*tb, ById(tb->Document(), u"addtable"));
  ASSERT_TRUE(item->SubmenuShown());
  THtEditContextPanel* list = item->Submenu();
  EXPECT_EQ(ById(list->Document(), u"main"), nullptr);
  EXPECT_NE(ById(list->Document(), u"tableborder"), nullptr);
  EXPECT_EQ(item->CurrentLineWidth, 2);
  EXPECT_EQ(item->CurrentPadding, 4);
  // The table's own line width shows checked; clicking it changes nothing but writes every setting.
  TElement* s2 = ById(list->Document(), u"s2");
  ASSERT_TRUE(s2->BaseStyle()->CurrentPC.Contains(pcChecked));
  const Integer undo = e->History->Count();
  Click(*list, s2);
  EXPECT_EQ(item->CurrentLineWidth, 2);
  EXPECT_EQ(Attr(t, u"cellpadding"), "4");
  EXPECT_EQ(Attr(t, u"bordercolor").empty(), false);
  EXPECT_EQ(e->History->Count(), undo + 1);
  Click(*list, ById(list->Document(), u"m5"));
  EXPECT_EQ(Attr(t, u"cellpadding"), "12");
  EXPECT_EQ(e->History->Count(), undo + 2);
  Click(*tb, ById(tb->Document(), u"addtable"));
  EXPECT_FALSE(item->SubmenuShown());
  // Closing keeps what was set; each setting goes back with one undo.
  t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  EXPECT_EQ(Attr(t, u"cellpadding"), "12");
  e->Undo();
  t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  EXPECT_EQ(Attr(t, u"cellpadding"), "4");
  EXPECT_NE(Attr(t, u"bordercolor"), "<none>");
  e->Undo();
  t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  EXPECT_EQ(Attr(t, u"bordercolor"), "<none>");
}

TEST_F(TableItemsGui, ADeletedTableIsDroppedNotWritten) {
  // A deletion frees the table the panel edits; a reload frees everything.
  enum TWay { twDelete, twReload };
  for (TWay way : {twDelete, twReload}) {
    SCOPED_TRACE(static_cast<int>(way));
    THtmlEditor* e = NewEditor(u"<table id=\"t\"><tr><td>a</td><td>b</td></tr></table><p>z</p>");
    auto* t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
    SelectCells(e, t, 0, 0, 1, 0);
    auto tb = Toolbar(e, {THtEditContextAddTable::ClassRef()});
    auto* item = dynamic_cast<THtEditContextAddTable*>(tb->Items(0));
    Click(*tb, ById(tb->Document(), u"addtable"));
    ASSERT_NE(item->EditorElement, nullptr);
    THtEditContextPanel* list = item->Submenu();
    if (way == twDelete) {
      e->Selection()->Clear();
      e->DeleteElement(t, true, true);
    } else {
      e->HTML().SetText(u"<p id=\"r\">new</p>");
    }
    const String after = BodyHTML(e);
    Click(*list, ById(list->Document(), u"m4"));
    Click(*list, ById(list->Document(), u"auto"));
    EXPECT_EQ(item->StillEditorElement(), nullptr);
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(after));
    tb.reset();
    delete e;
  }
}

TEST_F(TableItemsGui, CellItemsShowOnlyInCellModeAndSetTheVerticalAlignment) {
  THtmlEditor* e = NewEditor(u"<table id=\"t\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>");
  PlaceCaret(e, 0);
  const std::initializer_list<CHtEditContextItem> classes = {
      THtEditContextMergeCells::ClassRef(), THtEditContexAlignTop::ClassRef(), THtEditContexAlignMiddle::ClassRef(),
      THtEditContexAlignBottom::ClassRef()};
  {
    auto tb = Toolbar(e, classes);
    for (const char16_t* id : {u"mergecells", u"aligntop", u"alignmiddle", u"alignbottom"})
      EXPECT_EQ(ById(tb->Document(), id), nullptr) << Utf8(id);
  }
  auto* t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  SelectCells(e, t, 0, 0, 1, 0);
  auto tb = Toolbar(e, classes);
  for (const char16_t* id : {u"mergecells", u"aligntop", u"alignmiddle", u"alignbottom"})
    EXPECT_NE(ById(tb->Document(), id), nullptr) << Utf8(id);
  Click(*tb, ById(tb->Document(), u"alignbottom"));
  EXPECT_NE(BodyHTML(e).find(u"bottom"), String::npos) << Utf8(BodyHTML(e));
  tb->UpdateItemsState();
  EXPECT_TRUE(ById(tb->Document(), u"alignbottom")->HasClass(u"active"));
  EXPECT_FALSE(ById(tb->Document(), u"aligntop")->HasClass(u"active"));
  t = dynamic_cast<TTableElement*>(e->Doc()->GetElementbyId(u"t"));
  SelectCells(e, t, 0, 0, 1, 0);
  Click(*tb, ById(tb->Document(), u"mergecells"));
  EXPECT_NE(BodyHTML(e).find(u"colspan=\"2\""), String::npos) << Utf8(BodyHTML(e));
}

}  // namespace

}  // namespace ht

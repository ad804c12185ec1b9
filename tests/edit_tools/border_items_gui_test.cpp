// The border button and its editor panel over a live editor: what the button reads from the element at the caret,
// what each control writes as one undo step, lists, cell selections, the body, the colour dialog, and an element
// deleted while the panel is open.
#include <gtest/gtest.h>

#include "css/css_computed_style.h"
#include "edit_tools/border_items.h"
#include "editor/core/editor_history.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

// Opens the border button's panel over an editor, presses its controls by id and compares the
// element's style, the undo count and the checked marks. The tests place the caret or selection
// first, because the button takes its element from there when OpenPanel runs. OpenPanel has to
// come before the other panel helpers, which reach the panel through FItem. A test that deletes
// its editor resets the toolbar before that, and FItem must not be used from then on.
class BorderItemsGui : public TToolbarItemTest {
 protected:
  void TearDown() override {
    // The toolbar works over an editor, so it goes before the base class tears down.
    FToolbar.reset();
    SetEditDialogHook(nullptr);
    TToolbarItemTest::TearDown();
  }

  // The border button over E with its panel open.
  THtEditContextPanel* OpenPanel(THtmlEditor* E) {
    FToolbar = Toolbar(E, {THtEditContextBorder::ClassRef()});
    // The toolbar was built from this one class, which is what makes the cast valid.
    FItem = static_cast<THtEditContextBorder*>(FToolbar->Items(0));
    Click(*FToolbar, ById(FToolbar->Document(), u"border"));
    // An expectation and not an assertion, since gtest's ASSERT macros return without a value and
    // this method returns a pointer.
    EXPECT_TRUE(FItem->SubmenuShown());
    return FItem->Submenu();
  }
  // A click on the panel's first element with the id (or attribute) given.
  void Press(StringView Id) { Click(*FItem->Submenu(), ById(FItem->Submenu()->Document(), Id)); }
  void PressAttr(StringView Name, StringView Value) {
    Click(*FItem->Submenu(), ByAttribute(FItem->Submenu()->Document(), Name, Value));
  }
  THtEditContextBorderPanel* Panel() {
    return static_cast<THtEditContextBorderPanel*>(FItem->Submenu()->Items(0));
  }
  String Style(THtmlEditor* E, StringView Id) { return E->Doc()->GetElementbyId(String(Id))->GetAttribute(u"style"); }
  // Reads the pc set of the element's style, where pcChecked marks a control as checked, and not
  // an attribute. An id that is not found reads as unchecked.
  Boolean IsChecked(StringView Id) {
    TElement* e = ById(FItem->Submenu()->Document(), Id);
    return e && e->BaseStyle()->CurrentPC.Contains(pcChecked);
  }

  std::unique_ptr<THtEditContextPanel> FToolbar;
  // Points at the item inside FToolbar: null before OpenPanel and no longer usable once the
  // toolbar is reset.
  THtEditContextBorder* FItem = nullptr;
};

TEST_F(BorderItemsGui, PaddedParagraphWithoutBorderGetsTheLeftSideAsOneDeclarationText) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\" style=\"padding: 4px\">text</p>");
  PlaceCaret(e, 2);
  // Taken before the panel opens, so the later undo + 1 shows that opening it records nothing and
  // the press records exactly one step.
  const Integer undo = e->History->Count();
  OpenPanel(e);
  EXPECT_EQ(FItem->CurrentPadding, 4);
  EXPECT_EQ(FItem->CurrentBorder, THtBorderSides());
  // With no border set the face draws a dotted silver frame in its place; after the press it shows
  // the real side instead.
  EXPECT_NE(FItem->Render().find(u"top:5px;border:dotted silver 1px;}</style>"), String::npos);
  EXPECT_TRUE(IsChecked(u"none"));
  Press(u"left");
  // The declarations go in as one text, which the style attribute keeps in its own form.
  EXPECT_EQ(Utf8(Panel()->BorderCSS()),
            "border-top: none;border-right: none;border-bottom: none;border-left:  solid #000000 1px;padding: 4px "
            "4px;border-radius: 0px;");
  // Where a property family holds a shorthand, the new declarations come after the old ones in their own order.
  EXPECT_EQ(Utf8(Style(e, u"p")),
            "border-top:none;border-right:none;border-bottom:none;border-left:solid #000000 1px;padding:4px "
            "4px;border-radius:0px;");
  EXPECT_EQ(e->History->Count(), undo + 1);
  EXPECT_TRUE(IsChecked(u"left"));
  EXPECT_FALSE(IsChecked(u"none"));
  // The face draws the chosen side.
  EXPECT_NE(FItem->Render().find(u"top:5px;border-left:  solid #000000 1px;}"), String::npos);
}

TEST_F(BorderItemsGui, UnequalPaddingsAreUnknownAndWriteNoPadding) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\" style=\"padding: 2px 2px 2px 3px\">text</p>");
  PlaceCaret(e, 2);
  OpenPanel(e);
  // The left padding of 3px differs from the other 2px, so no single number fits and -1 stands for
  // unknown. Writing one value back would level the sides, so the padding is left out of the text.
  EXPECT_EQ(FItem->CurrentPadding, -1);
  Press(u"top");
  EXPECT_EQ(Panel()->BorderCSS().find(u"padding"), String::npos) << Utf8(Panel()->BorderCSS());
  EXPECT_NE(Style(e, u"p").find(u"border-top:solid #000000 1px;"), String::npos) << Utf8(Style(e, u"p"));
}

TEST_F(BorderItemsGui, CheckedAllDoesNothingAndACheckedSideGoes) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\">text</p>");
  PlaceCaret(e, 2);
  OpenPanel(e);
  Press(u"all");
  EXPECT_TRUE(IsChecked(u"all"));
  // Counted after the first press, so an equal count later means the second press on "all"
  // recorded no step.
  const Integer undo = e->History->Count();
  const String all = Style(e, u"p");
  Press(u"all");
  EXPECT_EQ(e->History->Count(), undo);
  EXPECT_EQ(Style(e, u"p"), all);
  // A press on a checked side takes that side away: top becomes none while right stays solid. With
  // one side missing "all" is no longer checked either.
  Press(u"top");
  EXPECT_EQ(e->History->Count(), undo + 1);
  EXPECT_NE(Style(e, u"p").find(u"border-top:none;border-right:solid"), String::npos) << Utf8(Style(e, u"p"));
  EXPECT_FALSE(IsChecked(u"top"));
  EXPECT_FALSE(IsChecked(u"all"));
}

TEST_F(BorderItemsGui, RadiusNineOrMoreRoundsFully) {
  struct TCase {
    std::vector<const char16_t*> Presses;
    const char* Written;
  };
  // rp raises the radius chosen before it. From r2 it reaches the 5px that r3 writes, and from r4
  // it reaches the 50% that r5 writes.
  const TCase cases[] = {{{u"r5"}, "border-radius:50%;"},
                         {{u"r3"}, "border-radius:5px;"},
                         {{u"r4", u"rp"}, "border-radius:50%;"},
                         {{u"r2", u"rp"}, "border-radius:5px;"}};
  for (const TCase& c : cases) {
    THtmlEditor* e = NewEditor(u"<p id=\"p\">text</p>");
    PlaceCaret(e, 2);
    OpenPanel(e);
    for (const char16_t* id : c.Presses) Press(id);
    EXPECT_NE(Utf8(Style(e, u"p")).find(c.Written), std::string::npos) << Utf8(Style(e, u"p"));
    // The toolbar has to go before the editor it works over is deleted.
    FToolbar.reset();
    delete e;
  }
}

TEST_F(BorderItemsGui, ListPaddingKeepsTheLeftIndentation) {
  THtmlEditor* e = NewEditor(u"<ul id=\"l\" style=\"padding: 0px\"><li style=\"display: inline\">item</li></ul>");
  PlaceCaret(e, 2);
  OpenPanel(e);
  ASSERT_NE(FItem->EditorElement, nullptr);
  // The caret stands in an inline list item, so the element the panel describes is the list around
  // it.
  ASSERT_EQ(FItem->EditorElement->Tag(), u"ul");
  Press(u"m3");
  // Top, right and bottom are written as separate properties. A shorthand would set the left side
  // as well and lose the indentation that holds the list markers.
  EXPECT_NE(Style(e, u"l").find(u"padding-top:5px;padding-right:5px;padding-bottom:5px;"), String::npos)
      << Utf8(Style(e, u"l"));
  EXPECT_EQ(Style(e, u"l").find(u"padding: 5px"), String::npos);
  EXPECT_TRUE(IsChecked(u"m3"));
}

TEST_F(BorderItemsGui, CellSelectionTakesTheChoiceOnEverySelectedCell) {
  THtmlEditor* e = NewEditor(
      u"<table><tr><td id=\"a\">one</td><td id=\"b\">two</td></tr><tr><td id=\"c\">three</td><td>x</td></tr></table>");
  PlaceCaret(e, 2);
  TDocSelection* sel = e->Selection();
  // The ends go into the text nodes of two different cells, which is what switches the selection
  // to cell mode.
  sel->SetStartElement(static_cast<TElement*>(e->Doc()->GetElementbyId(u"a")->GetNode(0)));
  sel->StartPos = 1;
  sel->SetEndElement(static_cast<TElement*>(e->Doc()->GetElementbyId(u"b")->GetNode(0)));
  sel->EndPos = 3;
  // Without cell mode the press would not test what happens to several cells, so the test stops
  // here.
  ASSERT_TRUE(sel->CellMode);
  OpenPanel(e);
  Press(u"bottom");
  EXPECT_NE(Style(e, u"a").find(u"border-bottom"), String::npos) << Utf8(e->Doc()->Body()->GetInnerHTML());
  EXPECT_NE(Style(e, u"b").find(u"border-bottom"), String::npos) << Utf8(e->Doc()->Body()->GetInnerHTML());
  // Cell c lies in the next row, outside the selection, and must not even gain an empty style
  // attribute.
  EXPECT_FALSE(e->Doc()->GetElementbyId(u"c")->HasAttribute(u"style"));
}

TEST_F(BorderItemsGui, CaretInTheBodyHasNoElementAndClicksOnlyMark) {
  THtmlEditor* e = NewEditor(u"text");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  OpenPanel(e);
  // The text stands directly in the body, so there is no element to describe or write to. The
  // press below still moves the panel's own mark, but changes neither the document nor the undo
  // count.
  EXPECT_EQ(FItem->EditorElement, nullptr);
  Press(u"left");
  EXPECT_TRUE(IsChecked(u"left"));
  EXPECT_EQ(BodyHTML(e), before);
  EXPECT_EQ(e->History->Count(), undo);
}

TEST_F(BorderItemsGui, ColourFromTheDialogOrASwatchAndACancelledDialogChangesNothing) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\">text</p>");
  PlaceCaret(e, 2);
  OpenPanel(e);
  Press(u"left");
  // Taken after the left side is set, so the cancelled dialog is measured against a document that
  // already has a border colour to lose.
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  String preset;
  Boolean confirm = false;
  SetEditDialogHook([&](const String& Kind, const String&, String& Value, Boolean& Handled) {
    EXPECT_EQ(Kind, u"color");
    preset = Value;
    // The hook changes Value even when it is about to cancel, so the first press also shows that a
    // cancelled dialog's value is ignored.
    Value = u"#123456";
    Handled = true;
    return confirm;
  });
  Press(u"other");
  EXPECT_EQ(Utf8(preset), "#000000");
  EXPECT_EQ(FItem->CurrentColor, 0xFF000000u);
  EXPECT_EQ(BodyHTML(e), before);
  EXPECT_EQ(e->History->Count(), undo);
  // Confirmed: the colour as chosen (no channel exchange), written at once.
  confirm = true;
  Press(u"other");
  // The digits keep their order behind an opaque FF: #123456 becomes 0xFF123456, with red 12,
  // green 34 and blue 56.
  EXPECT_EQ(FItem->SelectedColor, 0xFF123456u);
  EXPECT_NE(Style(e, u"p").find(u"border-left:solid #123456 1px;"), String::npos) << Utf8(Style(e, u"p"));
  // The dialog opens on the colour picked last.
  Press(u"other");
  EXPECT_EQ(Utf8(preset), "#123456");
  // "auto" is black again.
  Press(u"auto");
  EXPECT_NE(Style(e, u"p").find(u"border-left:solid #000000 1px;"), String::npos) << Utf8(Style(e, u"p"));
}

TEST_F(BorderItemsGui, ElementDeletedWhileThePanelIsOpenIsNeverWritten) {
  // An undo replaces the element the panel describes; a deletion frees it; a reload frees them all.
  enum TWay { twUndo, twDelete, twReload };
  // Each way gets its own editor and panel, since it leaves the panel without the element it was
  // opened for.
  for (TWay way : {twUndo, twDelete, twReload}) {
    SCOPED_TRACE(static_cast<int>(way));
    THtmlEditor* e = NewEditor(u"<p id=\"p\">text</p><p id=\"q\">more</p>");
    PlaceCaret(e, 2);
    OpenPanel(e);
    Press(u"left");
    ASSERT_NE(FItem->EditorElement, nullptr);
    switch (way) {
      case twUndo: e->Undo(); break;
      case twDelete: e->DeleteElement(e->Doc()->GetElementbyId(u"p"), true, true); break;
      case twReload: e->HTML().SetText(u"<p id=\"r\">new</p>"); break;
    }
    // Taken after the undo, deletion or reload, so a difference later can only come from the press
    // on "top".
    const String after = BodyHTML(e);
    Press(u"top");
    EXPECT_TRUE(IsChecked(u"top"));
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(after));
    // The panel still marks the press, but StillEditorElement gives null for an element that is
    // gone, and nothing is written.
    EXPECT_EQ(FItem->StillEditorElement(), nullptr);
    FToolbar.reset();
    delete e;
  }
}

}  // namespace

}  // namespace ht

// The block items over a live editor: the alignment buttons' state and applicability, the list gallery's preview,
// close and commit, the spacing preview and its face, and the clear-formatting button.
#include <gtest/gtest.h>

#include "edit_tools/paragraph_items.h"
#include "editor/core/editor_history.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class ParagraphItemsGui : public TToolbarItemTest {};

// Drives a click from the paragraph's stored alignment to a new one and checks three things
// together: the HTML, the undo history and the marks on the buttons.
TEST_F(ParagraphItemsGui, RightAlignedParagraphMarksOnlyTheRightButtonAndAClickAlignsAsOneStep) {
  THtmlEditor* e = NewEditor(u"<p style=\"text-align: right\">one two</p>");
  PlaceCaret(e, 2);
  auto tb = Toolbar(e, {THtEditContexAlignLeft::ClassRef(), THtEditContexAlignCenter::ClassRef(),
                        THtEditContexAlignRight::ClassRef(), THtEditContexAlignFull::ClassRef()});
  tb->UpdateItemsState();
  // One comparison covers both directions: the mark must be on "right" and must be missing from
  // the other three.
  for (const char16_t* id : {u"left", u"center", u"right", u"justify"})
    EXPECT_EQ(ById(tb->Document(), id)->HasClass(u"active"), String(id) == u"right") << Utf8(id);
  // Taken just before the click, so the check below measures what the click adds and does not
  // depend on how many steps the editor starts with.
  const Integer undo = e->History->Count();
  Click(*tb, ById(tb->Document(), u"center"));
  EXPECT_NE(BodyHTML(e).find(u"center"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
  // No UpdateItemsState call stands between the click and these checks: the click itself has to
  // move the mark from "right" to "center".
  EXPECT_TRUE(ById(tb->Document(), u"center")->HasClass(u"active"));
  EXPECT_FALSE(ById(tb->Document(), u"right")->HasClass(u"active"));
}

// The limit scales with the resolution: 1000 * 120 / 96 = 1250 client pixels at 120 DPI. The limit
// itself still counts as too narrow, and one pixel more shows the buttons, hence the pairs
// 1000/1001 and 1250/1251.
TEST_F(ParagraphItemsGui, AlignmentButtonsCollapseAtAThousandPixelsPerNinetySixDpi) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  struct TCase {
    Integer Dpi;
    Integer ClientWidth;
    Boolean Shown;
  };
  const TCase cases[] = {{96, 1000, false}, {96, 1001, true}, {120, 1250, false}, {120, 1251, true}};
  for (const TCase& c : cases) {
    e->CurrentDPI = c.Dpi;
    // The client area is what counts: whatever the frame takes is added on.
    e->SetBounds(0, 0, c.ClientWidth, 200);
    // The first SetBounds only measures the frame. If a width of 1000 left a client width of 996,
    // the frame takes 4 and the second call asks for 1004. The assertion below stops the test if
    // that did not land exactly, since one pixel decides the result.
    e->SetBounds(0, 0, c.ClientWidth + (c.ClientWidth - e->ClientWidth()), 200);
    ASSERT_EQ(e->ClientWidth(), c.ClientWidth);
    for (CHtEditContextItem cls : {THtEditContexAlignLeft::ClassRef(), THtEditContexAlignCenter::ClassRef(),
                                   THtEditContexAlignRight::ClassRef(), THtEditContexAlignFull::ClassRef()}) {
      EXPECT_EQ(cls->IsApplicable(e, true), c.Shown) << Utf8(cls->ClassName()) << " " << c.ClientWidth;
      // A toolbar that never collapses always shows them.
      EXPECT_TRUE(cls->IsApplicable(e, false));
    }
  }
  e->CurrentDPI = 96;
}

// With an image as the current element, the choice of buttons is made when the toolbar is built,
// so the image must be current before Toolbar is called.
TEST_F(ParagraphItemsGui, ImageAsCurrentHidesLeftAndRightButKeepsCentreAndJustify) {
  THtmlEditor* e = NewEditor(u"<p>a<img src=\"x.png\" width=\"20\" height=\"20\">b</p>");
  TElement* img = ByTag(e->Doc(), u"img");
  ASSERT_NE(img, nullptr);
  e->SetCurrent(img);
  // The rest means nothing if the editor settled on another element, so the test stops here in
  // that case.
  ASSERT_EQ(e->Current(), img);
  auto tb = Toolbar(e, {THtEditContexAlignLeft::ClassRef(), THtEditContexAlignCenter::ClassRef(),
                        THtEditContexAlignRight::ClassRef(), THtEditContexAlignFull::ClassRef()});
  // An item that does not apply leaves no element in the toolbar's document at all, so its absence
  // shows as a null lookup and not as a disabled button.
  EXPECT_EQ(ById(tb->Document(), u"left"), nullptr);
  EXPECT_EQ(ById(tb->Document(), u"right"), nullptr);
  EXPECT_NE(ById(tb->Document(), u"center"), nullptr);
  EXPECT_NE(ById(tb->Document(), u"justify"), nullptr);
}

TEST_F(ParagraphItemsGui, CellSelectionHidesListAndIndentButtons) {
  THtmlEditor* e = NewEditor(u"<table><tr><td>a</td><td>b</td></tr></table>");
  const CHtEditContextItem classes[] = {THtEditContextListStyle::ClassRef(), THtEditContextIncreaseIndent::ClassRef(),
                                        THtEditContextDecreaseIndent::ClassRef()};
  // The same classes are asked first without a selection: being inside a table is not what hides
  // them, so the change below comes from the cell selection.
  for (CHtEditContextItem c : classes) EXPECT_TRUE(c->IsApplicable(e, false)) << Utf8(c->ClassName());
  e->SelectAll();
  // Sets the cell mode directly on the selection, which spares the test a pointer drag across
  // cells.
  e->Selection()->CellMode = true;
  for (CHtEditContextItem c : classes) EXPECT_FALSE(c->IsApplicable(e, false)) << Utf8(c->ClassName());
  // Spacing keeps to the common rule.
  EXPECT_TRUE(THtEditContextLineHeight::ClassRef()->IsApplicable(e, false));
}

// Covers the life of a preview: entering an entry changes the document without an undo step,
// closing the gallery takes the change back, and a click keeps it as exactly one step.
TEST_F(ParagraphItemsGui, ListGalleryPreviewsOnHoverRestoresOnCloseAndCommitsOneUndoStep) {
  THtmlEditor* e = NewEditor(u"<ul><li>one</li><li>two</li></ul><p>three</p>");
  PlaceCaret(e, 1);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextListStyle::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"list"));
  ASSERT_TRUE(item->SubmenuShown());
  // This pointer is used again after the gallery has been closed and reopened, so the test relies
  // on the item keeping the same panel object.
  THtEditContextPanel* gallery = item->Submenu();
  // Calling the handler directly stands in for the pointer moving onto the entry.
  gallery->OnElementEnter(ByAttribute(gallery->Document(), u"listtype", u"lower-roman"));
  EXPECT_NE(BodyHTML(e).find(u"<ol"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_NE(BodyHTML(e).find(u"lower-roman"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo);
  // Closed by the face: the document is back, no step recorded.
  Click(*tb, ById(tb->Document(), u"list"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_EQ(e->History->Count(), undo);
  // A hover and a click on another entry (on its list item, as a pointer would): one step with the chosen list.
  Click(*tb, ById(tb->Document(), u"list"));
  gallery->OnElementEnter(ByAttribute(gallery->Document(), u"listtype", u"decimal"));
  // The entry clicked is not the one last previewed: the square list must replace the decimal
  // preview, not add to it. The target is a list item inside the entry, so the click has to be
  // traced up to the element that carries the type.
  Click(*gallery, ByTag(ByAttribute(gallery->Document(), u"listtype", u"square"), u"li"));
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_NE(BodyHTML(e).find(u"<ul"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_NE(BodyHTML(e).find(u"square"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(BodyHTML(e).find(u"decimal"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
  // History must be recording again once the choice is committed, or later edits could not be
  // undone.
  EXPECT_FALSE(e->DisableHistory());
  // One undo must lead back to the text before either preview, not to the decimal list that was
  // shown in between.
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

TEST_F(ParagraphItemsGui, ListPreviewBesideAListGivesBothBackOnClose) {
  // A preview may join the caret's paragraph to the list next to it; closing must give back that list's items too.
  struct TCase {
    const char16_t* Html;
    Integer Caret;
  };
  // The list stands after the paragraph, before it, and beside it inside a shared div.
  const TCase cases[] = {{u"<p>para</p><ul><li>one</li><li>two</li></ul>", 1},
                         {u"<ul><li>one</li><li>two</li></ul><p>para</p>", 7},
                         {u"<div><p>para</p><ul><li>one</li></ul></div>", 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Html));
    THtmlEditor* e = NewEditor(c.Html);
    PlaceCaret(e, c.Caret);
    const String before = BodyHTML(e);
    auto tb = Toolbar(e, {THtEditContextListStyle::ClassRef()});
    THtEditContextItem* item = tb->Items(0);
    Click(*tb, ById(tb->Document(), u"list"));
    THtEditContextPanel* gallery = item->Submenu();
    // The previews follow one another without a close, and go from bulleted to numbered. Closing
    // must therefore restore the original text, not the state before the latest preview.
    for (const char16_t* type : {u"disc", u"circle", u"decimal"}) {
      gallery->OnElementEnter(ByAttribute(gallery->Document(), u"listtype", type));
      EXPECT_NE(BodyHTML(e), before);
    }
    Click(*tb, ById(tb->Document(), u"list"));
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
    // The toolbar goes before the editor it was made for, and each case starts with a fresh
    // editor.
    tb.reset();
    delete e;
  }
}

TEST_F(ParagraphItemsGui, SpacingPreviewWritesFactorTimesOnePointTwoAndTheFaceFollows) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextLineHeight::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  // Looks the element up at every call, so a face rebuilt in the meantime is still read correctly.
  auto faceText = [&] { return ById(tb->Document(), u"lineheight")->GetInnerText(); };
  Click(*tb, ById(tb->Document(), u"lineheight"));
  THtEditContextPanel* list = item->Submenu();
  // Entries are keyed with a decimal comma while the CSS and the face use a point: "1,15" is
  // written as 1.15 * 1.2 = 1.38 and shown as 1.15. The face has to follow the preview already,
  // before anything is committed.
  list->OnElementEnter(ByAttribute(list->Document(), u"lineheight", u"1,15"));
  EXPECT_NE(BodyHTML(e).find(u"line-height:1.38"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_NE(faceText().find(u"1.15"), String::npos) << Utf8(faceText());
  EXPECT_EQ(e->History->Count(), undo);
  // The pointer passes the entry it clicks: the click keeps that preview.
  list->OnElementEnter(ByAttribute(list->Document(), u"lineheight", u"2,5"));
  Click(*list, ByAttribute(list->Document(), u"lineheight", u"2,5"));
  EXPECT_FALSE(item->SubmenuShown());
  // 2.5 * 1.2 = 3 is written without decimals. The semicolon in the searched text keeps a value
  // such as 3.6 from matching.
  EXPECT_NE(BodyHTML(e).find(u"line-height:3;"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(BodyHTML(e).find(u"1.38"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
  tb->UpdateItemsState();
  EXPECT_NE(faceText().find(u"2.5"), String::npos) << Utf8(faceText());
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

// A percentage is read as the factor itself, 150% giving 1.5, while a plain number is divided by
// 1.2, so 2.4 gives 2.0. A pixel height yields no factor and shows 1.0.
TEST_F(ParagraphItemsGui, SpacingFaceReadsPercentagesAndShowsOneForPixels) {
  struct TCase {
    const char16_t* Html;
    const char16_t* Shown;
  };
  const TCase cases[] = {{u"<p style=\"line-height: 150%\">one</p>", u"1.5"},
                         {u"<p style=\"line-height: 30px\">one</p>", u"1.0"},
                         {u"<p style=\"line-height: 2.4\">one</p>", u"2.0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Html));
    THtmlEditor* e = NewEditor(c.Html);
    PlaceCaret(e, 1);
    auto tb = Toolbar(e, {THtEditContextLineHeight::ClassRef()});
    tb->UpdateItemsState();
    const String text = ById(tb->Document(), u"lineheight")->GetInnerText();
    EXPECT_NE(text.find(c.Shown), String::npos) << Utf8(text);
    tb.reset();
    delete e;
  }
}

TEST_F(ParagraphItemsGui, ClearFormattingShowsOnlyWithASelectionAndClearsIt) {
  THtmlEditor* e = NewEditor(u"<p><b>bold</b> text</p>");
  PlaceCaret(e, 1);
  EXPECT_FALSE(THtEditContextClearFormat::ClassRef()->IsApplicable(e, false));
  auto tb = Toolbar(e, {THtEditContextClearFormat::ClassRef()});
  EXPECT_EQ(ById(tb->Document(), u"clearformat"), nullptr);
  e->SelectAll();
  ASSERT_TRUE(THtEditContextClearFormat::ClassRef()->IsApplicable(e, false));
  // The toolbar was built with only a caret and has no such button; showing it again makes it take
  // the new selection into account, so the lookup below finds one.
  tb->Show(0, 0, nullptr);
  Click(*tb, ById(tb->Document(), u"clearformat"));
  EXPECT_EQ(BodyHTML(e).find(u"<b>"), String::npos) << Utf8(BodyHTML(e));
}

// Both clicks work from the one caret placed at the start: the second must find the block that the
// first has wrapped in a blockquote and take it out again.
TEST_F(ParagraphItemsGui, IndentButtonsNestAndUnnestTheBlock) {
  THtmlEditor* e = NewEditor(u"<p>one</p>");
  PlaceCaret(e, 1);
  const String before = BodyHTML(e);
  auto tb = Toolbar(e, {THtEditContextIncreaseIndent::ClassRef(), THtEditContextDecreaseIndent::ClassRef()});
  Click(*tb, ById(tb->Document(), u"increase-indent"));
  EXPECT_NE(BodyHTML(e).find(u"<blockquote"), String::npos) << Utf8(BodyHTML(e));
  Click(*tb, ById(tb->Document(), u"decrease-indent"));
  EXPECT_EQ(BodyHTML(e).find(u"<blockquote"), String::npos) << Utf8(BodyHTML(e));
}

}  // namespace

}  // namespace ht

// Named text styles over a live editor: the gallery's order and samples under the document's style sheets, block and
// inline previews and their restoring, the commit as one undo step, creating a style from the caret's formatting,
// and names, captions and style sheets that must stay text in the gallery.
#include <gtest/gtest.h>

#include "edit_tools/text_styles.h"
#include "css/css_computed_style.h"
#include "editor/core/editor_history.h"
#include "platform/ui/dialogs/input_box.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

// Drives the text-style gallery over a live editor by calling the panel's own enter and click
// handlers, so no real mouse is involved. A test loads HTML, sets the caret or selection, opens
// the gallery, then hovers entries for previews or clicks one to commit. Results are read from the
// body's HTML, the undo count and the item's Changed and NeedRestore flags. The style book and the
// input-box hook are shared by the whole program, so both are put back after each test.
class TextStylesGui : public TToolbarItemTest {
 protected:
  // The toolbar goes first, while the editor and form it was shown over still exist; the base
  // class takes those down last.
  void TearDown() override {
    FToolbar.reset();
    // A hook may capture a test's locals by reference, and those are gone by now.
    SetInputQueryHook(nullptr);
    // Styles a test created leave with the book.
    FreeStyleBook();
    // The gallery test expects exactly the ten initial styles, so a book still holding "Alarm"
    // would fail it.
    CreateStyleBook();
    TToolbarItemTest::TearDown();
  }

  // The text-style button over E with its gallery open.
  THtEditContextPanel* OpenGallery(THtmlEditor* E) {
    // Replaces any earlier toolbar, so pointers into the previous gallery must not be used after a
    // second call.
    FToolbar = Toolbar(E, {THtEditContextTextStyle::ClassRef()});
    // The cast holds because the toolbar is built from this one item class.
    FItem = static_cast<THtEditContextTextStyle*>(FToolbar->Items(0));
    Click(*FToolbar, ById(FToolbar->Document(), u"textstyle"));
    EXPECT_TRUE(FItem->SubmenuShown());
    return FItem->Submenu();
  }
  // The button toggles: the same click that opened the gallery closes it, which is also what takes
  // back an uncommitted preview.
  void CloseGallery() { Click(*FToolbar, ById(FToolbar->Document(), u"textstyle")); }

  TElement* Entry(THtEditContextPanel* Gallery, StringView Name) {
    return ByAttribute(Gallery->Document(), u"name", Name);
  }
  // An entry's second element child is its sample. Text nodes are not counted, and an entry with
  // fewer than two element children gives null. Entry itself must not be null.
  static TElement* Sample(TElement* Entry) {
    for (Integer i = 0, seen = 0; i < Entry->Count(); ++i)
      if (auto* c = dynamic_cast<TElement*>(Entry->GetNode(i)); c && ++seen == 2) return c;
    return nullptr;
  }

  std::unique_ptr<THtEditContextPanel> FToolbar;
  // Owned by FToolbar, so it is stale once that is reset or replaced.
  THtEditContextTextStyle* FItem = nullptr;
};

TEST_F(TextStylesGui, GalleryListsTheBookInOrderThenCreateStyleWithSamplesUnderTheDocumentsSheets) {
  THtmlEditor* e = NewEditor(u"<html><head><style>h1 {color: red}</style></head><body><p>one</p></body></html>");
  PlaceCaret(e, 1);
  THtEditContextPanel* g = OpenGallery(e);
  std::vector<std::string> names;
  TElement* body = g->Document()->Body();
  // Only body children with a class attribute count. One without a name is listed by its id, which
  // is how the button appears as "createstyle" at the end.
  for (Integer i = 0; i < body->Count(); ++i)
    if (auto* c = dynamic_cast<TElement*>(body->GetNode(i)); c && c->HasAttribute(u"class"))
      names.push_back(c->HasAttribute(u"name") ? Utf8(c->GetAttribute(u"name")) : Utf8(c->GetAttribute(u"id")));
  const std::vector<std::string> expected = {"Normal",   "Header 1", "Header 2", "Header 3", "Header 4", "Header 5",
                                             "Pre",      "Quote",    "Citation", "Marked",   "createstyle"};
  EXPECT_EQ(names, expected);
  TElement* h1 = Sample(Entry(g, u"Header 1"));
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->Tag(), u"h1");
  // The mask drops the top byte, so only the colour 0xFF0000 from the document's h1 rule is
  // compared.
  EXPECT_EQ(h1->BaseStyle()->TextColor() & 0xFFFFFFu, 0xFF0000u);
  EXPECT_NE(Sample(Entry(g, u"Normal"))->BaseStyle()->TextColor() & 0xFFFFFFu, 0xFF0000u);
  // The quote's attributes ride on the entry for the preview and stand on its sample.
  EXPECT_EQ(Entry(g, u"Quote")->GetAttribute(u"attrs"), u"type=\"cite\"");
  EXPECT_EQ(Sample(Entry(g, u"Quote"))->GetAttribute(u"type"), u"cite");
  // Each caption names a family and a size in points.
  const String caption = Entry(g, u"Normal")->GetInnerText();
  EXPECT_NE(caption.find(u"12"), String::npos) << Utf8(caption);
}

TEST_F(TextStylesGui, BlockPreviewsRetagTheParagraphAndClosingGivesItBack) {
  THtmlEditor* e = NewEditor(u"<p>one two</p><p>three</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  // Taken before the gallery opens, so opening, previewing and closing must together add no undo
  // step.
  const Integer undo = e->History->Count();
  THtEditContextPanel* g = OpenGallery(e);
  g->OnElementEnter(Entry(g, u"Header 2"));
  EXPECT_NE(BodyHTML(e).find(u"<h2>one two</h2>"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_TRUE(FItem->Changed);
  // Moves straight from one preview to the next. The quote must hold the bare text, not an h2 left
  // from the first preview.
  g->OnElementEnter(Entry(g, u"Quote"));
  EXPECT_NE(BodyHTML(e).find(u"<blockquote type=\"cite\">one two</blockquote>"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo);
  CloseGallery();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_FALSE(FItem->Changed);
  EXPECT_EQ(e->History->Count(), undo);
}

TEST_F(TextStylesGui, ClickOnAPreviewedBlockStyleKeepsItAsOneUndoStep) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  THtEditContextPanel* g = OpenGallery(e);
  g->OnElementEnter(Entry(g, u"Header 3"));
  // The click lands on the sample inside the entry and reaches the entry through its ancestors.
  Click(*g, Sample(Entry(g, u"Header 3")));
  EXPECT_FALSE(FItem->SubmenuShown());
  EXPECT_NE(BodyHTML(e).find(u"<h3>one two</h3>"), String::npos) << Utf8(BodyHTML(e));
  // Preview and commit together count as one step, so the single Undo below must bring back the
  // paragraph as it was before the hover.
  EXPECT_EQ(e->History->Count(), undo + 1);
  EXPECT_FALSE(e->DisableHistory());
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

TEST_F(TextStylesGui, InlinePreviewWrapsTheSelectionAndABlockStyleNextUndoesItFirst) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  const String before = BodyHTML(e);
  THtEditContextPanel* g = OpenGallery(e);
  g->OnElementEnter(Entry(g, u"Marked"));
  EXPECT_NE(BodyHTML(e).find(u"<mark>"), String::npos) << Utf8(BodyHTML(e));
  // An inline preview adds markup inside the block, and this flag stays set until that markup is
  // taken out again.
  EXPECT_TRUE(FItem->NeedRestore);
  // "Normal" on a block that already is a paragraph: the mark goes, the paragraph stays.
  g->OnElementEnter(Entry(g, u"Normal"));
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_FALSE(FItem->NeedRestore);
  EXPECT_FALSE(FItem->Changed);
  // Previews the mark once more, so that closing is checked for an inline style as well as for a
  // block one.
  g->OnElementEnter(Entry(g, u"Marked"));
  CloseGallery();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

TEST_F(TextStylesGui, BlockStylesLeaveCellsAloneAndACellSelectionHidesTheButton) {
  THtmlEditor* e = NewEditor(u"<table><tr><td>a</td><td>b</td></tr></table>");
  PlaceCaret(e, 1);
  const String before = BodyHTML(e);
  THtEditContextPanel* g = OpenGallery(e);
  // The caret's text sits directly in a cell with no paragraph around it, so there is no block to
  // retag and the preview must change nothing.
  g->OnElementEnter(Entry(g, u"Header 1"));
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_FALSE(FItem->Changed);
  CloseGallery();
  EXPECT_TRUE(THtEditContextTextStyle::ClassRef()->IsApplicable(e, false));
  e->SelectAll();
  // With only a caret in the cell the button applied; it is the selection of whole cells that
  // rules it out.
  e->Selection()->CellMode = true;
  EXPECT_FALSE(THtEditContextTextStyle::ClassRef()->IsApplicable(e, false));
}

TEST_F(TextStylesGui, CreateStyleTakesColourAndBoldAndShowsTheNewEntryAboveTheButton) {
  THtmlEditor* e = NewEditor(u"<p><span style=\"color: #ff0000\"><b>red bold</b></span> plain</p>");
  PlaceCaret(e, 2);
  // Doubles as the index of the new style, since the book appends: with ten styles the new one is
  // Items(10).
  const Integer count = StyleBook->Count();
  THtEditContextPanel* g = OpenGallery(e);
  String asked;
  // Stands in for the name box. Handled says the hook answered, the return value is OK or Cancel,
  // and the name goes back through Value.
  SetInputQueryHook([&](const String& Caption, const String& Prompt, String& Value, Boolean& Handled) {
    asked = Caption + u"|" + Prompt;
    Value = u"Alarm";
    Handled = true;
    return true;
  });
  Click(*g, ById(g->Document(), u"createstyle"));
  EXPECT_EQ(Utf8(asked), "Create style|Enter style name");
  ASSERT_EQ(StyleBook->Count(), count + 1);
  THtStyleBookItem* made = StyleBook->Items(count);
  EXPECT_EQ(Utf8(made->Name), "Alarm");
  EXPECT_EQ(Utf8(made->Tag), "");
  // The colour comes from the outer span and the weight from the b element, so formatting is
  // gathered from both levels around the caret.
  EXPECT_EQ(Utf8(made->Style), "color: #ff0000;font-weight: bold;");
  EXPECT_FALSE(made->IsBlock);
  // The list stays open, the new entry right above the button, its sample in a span.
  EXPECT_TRUE(FItem->SubmenuShown());
  TElement* entry = Entry(g, u"Alarm");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Sample(entry)->Tag(), u"span");
  TElement* button = ById(g->Document(), u"createstyle");
  EXPECT_EQ(entry->Parent(), button->Parent());
  EXPECT_EQ(entry->NodeIndex() + 1, button->NodeIndex());
  EXPECT_NE(entry->GetOuterHTML().find(u"line-height: 40px"), String::npos);
  // A later gallery lists it after "Marked".
  CloseGallery();
  g = OpenGallery(e);
  EXPECT_EQ(Entry(g, u"Marked")->NodeIndex() + 1, Entry(g, u"Alarm")->NodeIndex());
}

TEST_F(TextStylesGui, CancellingTheNameBoxCreatesNothingAndKeepsTheListOpen) {
  THtmlEditor* e = NewEditor(u"<p><b>bold</b></p>");
  PlaceCaret(e, 2);
  const Integer count = StyleBook->Count();
  THtEditContextPanel* g = OpenGallery(e);
  // Handled with a false result is a cancelled box, unlike an unhandled call.
  SetInputQueryHook([](const String&, const String&, String&, Boolean& Handled) {
    Handled = true;
    return false;
  });
  Click(*g, ById(g->Document(), u"createstyle"));
  EXPECT_EQ(StyleBook->Count(), count);
  EXPECT_TRUE(FItem->SubmenuShown());
}

TEST_F(TextStylesGui, NamesCaptionsAndStyleSheetsStayTextInTheGallery) {
  // A style sheet whose text holds an end tag, a family with markup in it, a style named with quotes and "<".
  THtmlEditor* e = NewEditor(u"<p>one</p>");
  // Copied raw into the gallery's markup, the end tag in this CSS comment would close the style
  // element and turn the div into a real one.
  e->Doc()->AddStyleElement(u"span {font-family: \"a<b>c\"} /* </style><div id=\"injected\">x</div> */");
  e->Doc()->Refresh();
  // The quote would end the name attribute early and the "<" would start an element if the name
  // were not escaped.
  StyleBook->Add(u"q\"<i id=\"named\">", String(), String(), u"color: red", false);
  PlaceCaret(e, 1);
  THtEditContextPanel* g = OpenGallery(e);
  EXPECT_EQ(ById(g->Document(), u"injected"), nullptr);
  EXPECT_EQ(ById(g->Document(), u"named"), nullptr);
  TElement* entry = Entry(g, u"q\"<i id=\"named\">");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetAttribute(u"styles"), u"color: red");
  EXPECT_NE(entry->GetInnerText().find(u"a<b>c"), String::npos) << Utf8(entry->GetInnerText());
  // The family's "<b>" must show as caption characters and not become an element.
  EXPECT_EQ(ByTag(entry, u"b"), nullptr);
}

TEST_F(TextStylesGui, ADocumentSheetLeftOpenKeepsTheGallerysOwnLayout) {
  // A sheet that ends inside a comment, a block or a string cannot take in the rules that size the entries.
  for (const char16_t* sheet : {u"p {color: red} /* open", u"p {color: red", u"@media screen { p {color: red",
                                u"p {font-family: \"open"}) {
    SCOPED_TRACE(Utf8(sheet));
    THtmlEditor* e = NewEditor(u"<p>one</p>");
    e->Doc()->AddStyleElement(sheet);
    e->Doc()->Refresh();
    PlaceCaret(e, 1);
    THtEditContextPanel* g = OpenGallery(e);
    TElement* entry = Entry(g, u"Normal");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->BaseStyle(), nullptr);
    // This size comes from the gallery's own rules, which an unclosed comment, block or string
    // before them would swallow.
    EXPECT_EQ(Utf8(entry->BaseStyle()->Width().AsString()), "160px");
    EXPECT_EQ(Utf8(entry->BaseStyle()->Height().AsString()), "55px");
    // Takes this round's toolbar down before the next NewEditor waits for focus.
    FToolbar.reset();
  }
}

TEST_F(TextStylesGui, CreatedStyleQuotesAFamilyFromTheDocument) {
  // The entity decodes to a double quote, so the family is x"y.
  THtmlEditor* e = NewEditor(u"<p><span style=\"font-family: 'x&quot;y'\">text</span></p>");
  PlaceCaret(e, 2);
  const Integer count = StyleBook->Count();
  THtEditContextPanel* g = OpenGallery(e);
  SetInputQueryHook([](const String&, const String&, String& Value, Boolean& Handled) {
    Value = u"Fam";
    Handled = true;
    return true;
  });
  Click(*g, ById(g->Document(), u"createstyle"));
  ASSERT_EQ(StyleBook->Count(), count + 1);
  const String css = StyleBook->Items(count)->Style;
  // A double quote here could end a style attribute written with double quotes, so the family is
  // put in single ones.
  EXPECT_EQ(css.find(u'"'), String::npos) << Utf8(css);
  EXPECT_NE(css.find(u"font-family:'x"), String::npos) << Utf8(css);
  TElement* entry = Entry(g, u"Fam");
  ASSERT_NE(entry, nullptr);
  // The entry must carry the stored CSS unchanged, since previews work from the entry's
  // attributes.
  EXPECT_EQ(entry->GetAttribute(u"styles"), css);
}

}  // namespace

}  // namespace ht

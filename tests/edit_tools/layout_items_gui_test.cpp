// The layout, case, footnote, image and emoji items over a live editor: column previews and their undo steps, the
// case preview undone before the next, image items against text items, the float items, the footnote's input box
// and an emoji pick.
#include <gtest/gtest.h>

#include <string_view>

#include "canvas/images.h"
#include "edit_tools/layout_items.h"
#include "edit_tools/table_items.h"
#include "editor/core/editor_history.h"
#include "elements/image_element.h"
#include "platform/rtl/embedded_resources.h"
#include "platform/ui/dialogs/input_box.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

// Drives toolbar items against a live editor by clicking their faces, entering and clicking the
// entries of their lists, and comparing the body's HTML and the undo count with values read
// beforehand. Entering an entry only previews it, a click commits it as one undo step, and closing
// a list has to bring back the last committed state. A list has a document of its own, so entries
// are looked up there and results in the editor's document. Elements of the edited document are
// looked up again after a change, because undo or a rewrite may put others in their place.
class LayoutItemsGui : public TToolbarItemTest {
 protected:
  void TearDown() override {
    // The footnote test's hook captures that test's locals by reference, and they are gone once
    // its body returns. Clearing the hook here, for every test and before the base teardown, keeps
    // a later input query from calling into them.
    SetInputQueryHook(nullptr);
    TToolbarItemTest::TearDown();
  }
  // A null element and a missing attribute both read as an empty string. A check that a property
  // is present then fails with a message rather than crashing, but a check that one is absent also
  // passes when the element was not found.
  static String StyleOf(TElement* E) { return E && E->HasAttribute(u"style") ? E->GetAttribute(u"style") : String(); }
};

TEST_F(LayoutItemsGui, ColumnEntriesPreviewOnTheBlockAndCloseTakesThemBack) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\">one two three</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  // Read before the list opens, so that opening it, previewing and closing it are all measured
  // against the same count.
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextColumns::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"columns"));
  ASSERT_TRUE(item->SubmenuShown());
  THtEditContextPanel* list = item->Submenu();
  // The two entries set different properties, and the second preview must not wipe out the first:
  // the count of 3 from this line is still expected after the line entry is entered.
  list->OnElementEnter(ByAttribute(list->Document(), u"columns", u"3"));
  list->OnElementEnter(ByAttribute(list->Document(), u"line", u"2"));
  const String style = StyleOf(e->Doc()->GetElementbyId(u"p"));
  EXPECT_TRUE(HasCompact(style, u"column-count: 3")) << Utf8(style);
  EXPECT_TRUE(HasCompact(style, u"column-rule: solid 2px gray")) << Utf8(style);
  // The style is already on the paragraph here, yet nothing has been recorded, since nothing was
  // clicked.
  EXPECT_EQ(e->History->Count(), undo);
  // The face works as a switch: the click that opened the list is repeated to close it, which has
  // to take both previews back.
  Click(*tb, ById(tb->Document(), u"columns"));
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_EQ(e->History->Count(), undo);
}

TEST_F(LayoutItemsGui, EachColumnClickIsOneUndoStepAndTheListStaysOpenMarkingTheChoice) {
  THtmlEditor* e = NewEditor(u"<p id=\"p\">one two three</p>");
  PlaceCaret(e, 2);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  auto tb = Toolbar(e, {THtEditContextColumns::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"columns"));
  THtEditContextPanel* list = item->Submenu();
  // Each entry is entered before it is clicked, as a mouse would do it, so a preview is in place
  // at the moment of the choice. Two rounds must add two steps, not four.
  for (const char16_t* n : {u"2", u"3"}) {
    TElement* entry = ByAttribute(list->Document(), u"columns", n);
    list->OnElementEnter(entry);
    Click(*list, entry);
  }
  EXPECT_TRUE(item->SubmenuShown());
  EXPECT_EQ(e->History->Count(), undo + 2);
  // The mark has to move with the choice: 2 was chosen first and must have lost its mark when 3
  // was clicked.
  EXPECT_TRUE(ByAttribute(list->Document(), u"columns", u"3")->HasClass(u"active"));
  EXPECT_FALSE(ByAttribute(list->Document(), u"columns", u"2")->HasClass(u"active"));
  // Closing keeps the choices.
  Click(*tb, ById(tb->Document(), u"columns"));
  EXPECT_TRUE(HasCompact(StyleOf(e->Doc()->GetElementbyId(u"p")), u"column-count: 3"));
  // The flag must be down again once the list is closed, whatever the previews did with it, or
  // edits made afterwards could go unrecorded.
  EXPECT_FALSE(e->DisableHistory());
  // The steps come off in reverse order: 3 goes back to 2, then 2 to the paragraph without
  // columns. Reaching 2 shows that the second step started from the committed choice and not from
  // the untouched text.
  e->Undo();
  EXPECT_TRUE(HasCompact(StyleOf(e->Doc()->GetElementbyId(u"p")), u"column-count: 2")) << Utf8(BodyHTML(e));
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
}

TEST_F(LayoutItemsGui, CasePreviewsUndoTheEarlierOneAndCloseRestores) {
  THtmlEditor* e = NewEditor(u"<p>Mixed Case words</p>");
  // The case entries work on the selected text, so a caret alone would not do here.
  e->SelectAll();
  const String before = BodyHTML(e);
  auto tb = Toolbar(e, {THtEditContextTextCase::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"textcase"));
  THtEditContextPanel* list = item->Submenu();
  list->OnElementEnter(ByAttribute(list->Document(), u"textcase", u"2"));
  EXPECT_NE(BodyHTML(e).find(u"MIXED CASE WORDS"), String::npos) << Utf8(BodyHTML(e));
  // Entry 2 gives capitals and entry 1 small letters, so this preview has to replace the one
  // before it.
  list->OnElementEnter(ByAttribute(list->Document(), u"textcase", u"1"));
  EXPECT_NE(BodyHTML(e).find(u"mixed case words"), String::npos) << Utf8(BodyHTML(e));
  Click(*tb, ById(tb->Document(), u"textcase"));
  // The mixed capitals cannot be worked out from text that is all small letters, so an exact match
  // means the text was brought back from what was kept before the previews.
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  // A click keeps the entry as one step.
  const Integer undo = e->History->Count();
  Click(*tb, ById(tb->Document(), u"textcase"));
  // The panel fetched at the first opening is used again, so hiding and reopening the list must
  // keep the same panel alive.
  list->OnElementEnter(ByAttribute(list->Document(), u"textcase", u"2"));
  Click(*list, ByAttribute(list->Document(), u"textcase", u"2"));
  // Unlike the columns' list, this one closes on a choice.
  EXPECT_FALSE(item->SubmenuShown());
  EXPECT_NE(BodyHTML(e).find(u"MIXED CASE WORDS"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
}

TEST_F(LayoutItemsGui, AReloadUnderAnOpenListKeepsTheNewDocument) {
  // The host loads another document while a list previews: hovering and closing, or choosing, must never write
  // the old document's snapshot over the new one.
  struct TCase {
    const char* Name;
    CHtEditContextItem Class;
    // The id of the item's button in the toolbar's document, clicked to open the list and to close
    // it.
    const char16_t* Face;
    // Entries are found by this attribute: the First value is entered before the reload, the
    // Second is entered and clicked after it.
    const char16_t* Attribute;
    const char16_t* First;
    const char16_t* Second;
  };
  const TCase cases[] = {
      {"table", THtEditContextAddTable::ClassRef(), u"addtable", u"id", u"3", u"5"},
      {"columns", THtEditContextColumns::ClassRef(), u"columns", u"columns", u"3", u"2"},
      {"case", THtEditContextTextCase::ClassRef(), u"textcase", u"textcase", u"2", u"1"},
  };
  for (const TCase& c : cases) {
    // Three items, each with the list closed and with an entry chosen, make six runs, and each run
    // has an editor of its own.
    for (const bool choose : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (choose ? " chosen" : " closed"));
      THtmlEditor* e = NewEditor(u"<p>hello old</p><p>world</p>");
      PlaceCaret(e, 2);
      if (c.Class == THtEditContextTextCase::ClassRef()) e->SelectAll();
      auto tb = Toolbar(e, {c.Class});
      THtEditContextItem* item = tb->Items(0);
      Click(*tb, ById(tb->Document(), c.Face));
      THtEditContextPanel* list = item->Submenu();
      ASSERT_NE(list, nullptr);
      // Searches inside the list's "main" element if it has one, otherwise the whole list. It
      // reports a missing entry with EXPECT because the ASSERT macros return without a value and
      // cannot be used in a lambda that returns one.
      auto entry = [&](const char16_t* Value) {
        TElement* m = ById(list->Document(), u"main");
        TElement* x = ByAttribute(m ? m : list->Document(), c.Attribute, Value);
        EXPECT_NE(x, nullptr);
        return x;
      };
      list->OnElementEnter(entry(c.First));
      // The preview of the First entry is still in force here, so the item may hold state that
      // belongs to the document now being replaced.
      e->LoadDocumentHTML(u"<p>new text</p><p>two</p><p>three</p>");
      (void)HtProcessMessages();
      // Taken after the waiting messages have run, so that work put off by the load is already
      // part of the text compared below.
      const String loaded = BodyHTML(e);
      PlaceCaret(e, 2);
      const Integer undo = e->History->Count();
      if (choose) {
        list->OnElementEnter(entry(c.Second));
        Click(*list, entry(c.Second));
        // The columns' list stays open after a choice.
        if (item->SubmenuShown()) Click(*tb, ById(tb->Document(), c.Face));
        // "hello" occurs only in the old document and "three" only in the new one, so the two
        // checks together tell which of them is in the editor.
        EXPECT_EQ(BodyHTML(e).find(u"hello"), String::npos) << Utf8(BodyHTML(e));
        EXPECT_NE(BodyHTML(e).find(u"three"), String::npos) << Utf8(BodyHTML(e));
        // A choice need not record a step here. If it did, a single undo must lead to the loaded
        // text exactly and not to anything from before the load.
        if (e->History->Count() > undo) {
          e->Undo();
          EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(loaded));
        }
      } else {
        Click(*tb, ById(tb->Document(), c.Face));
        EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(loaded));
      }
      EXPECT_FALSE(item->SubmenuShown());
      EXPECT_FALSE(e->DisableHistory());
      // The toolbar was built over this editor, so it goes first and its items do not outlive what
      // they work on.
      tb.reset();
      delete e;
    }
  }
}

TEST_F(LayoutItemsGui, ImageItemsAndTextItemsTakeTurns) {
  THtmlEditor* e = NewEditor(
      u"<p>text <img id=\"i\" src=\"x.png\" width=\"20\" height=\"20\"> more <svg id=\"s\" width=\"10\" "
      u"height=\"10\"></svg></p><svg><image id=\"m\" width=\"5\" height=\"5\"/></svg>");
  struct TCase {
    const char16_t* Current;  // nullptr: everything selected
    Boolean Image, Text;
  };
  // An HTML image and an inline svg count as images. The image element inside an svg counts as
  // neither image nor text, so both groups stay away from it. The last row has no current element
  // of its own and selects everything.
  const TCase cases[] = {{u"i", true, false}, {u"s", true, false}, {u"m", false, false}, {nullptr, false, true}};
  const CHtEditContextItem imageItems[] = {
      THtEditContextImageAlignLeft::ClassRef(), THtEditContextImageAlignRight::ClassRef(),
      THtEditContextImageAlignInline::ClassRef(), THtEditContextImageAlignClear::ClassRef()};
  const CHtEditContextItem textItems[] = {THtEditContextColumns::ClassRef(), THtEditContextFootnote::ClassRef(),
                                          THtEditContextTextCase::ClassRef()};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Current ? Utf8(c.Current) : "selection");
    if (c.Current) {
      // A selection left over would make the text items applicable, so it is dropped before the
      // element is made current.
      e->Selection()->Clear();
      TElement* cur = e->Doc()->GetElementbyId(c.Current);
      ASSERT_NE(cur, nullptr);
      e->SetCurrent(cur);
      // If the editor had settled on another element, the answers below would be about that one.
      ASSERT_EQ(e->Current(), cur);
    } else {
      e->SelectAll();
    }
    // The question goes to the item's class, so no toolbar or item has to be made for it.
    for (CHtEditContextItem k : imageItems) EXPECT_EQ(k->IsApplicable(e, false), c.Image) << Utf8(k->ClassName());
    for (CHtEditContextItem k : textItems) EXPECT_EQ(k->IsApplicable(e, false), c.Text) << Utf8(k->ClassName());
  }
}

TEST_F(LayoutItemsGui, FloatRightReplacesLeftEmptiesAlignAndIsTheOnlyActiveItem) {
  THtmlEditor* e =
      NewEditor(u"<p>text <img id=\"i\" align=\"left\" style=\"float:left\" src=\"x.png\" width=\"20\" height=\"20\"> "
                u"more</p>");
  TElement* img = e->Doc()->GetElementbyId(u"i");
  e->SetCurrent(img);
  auto tb = Toolbar(e, {THtEditContextImageAlignLeft::ClassRef(), THtEditContextImageAlignInline::ClassRef(),
                        THtEditContextImageAlignRight::ClassRef(), THtEditContextImageAlignClear::ClassRef()});
  tb->UpdateItemsState();
  // The image starts out floated twice, by its "align" attribute and by its style, and the left
  // item shows as active for it.
  EXPECT_TRUE(ById(tb->Document(), u"imageleft")->HasClass(u"active"));
  const String original = BodyHTML(e);
  const Integer undo = e->History->Count();
  Click(*tb, ById(tb->Document(), u"imageright"));
  img = e->Doc()->GetElementbyId(u"i");
  const String style = StyleOf(img);
  EXPECT_TRUE(HasCompact(style, u"float: right")) << Utf8(style);
  EXPECT_FALSE(HasCompact(style, u"float:left")) << Utf8(style);
  // The old attribute has to give way as well, or it would still ask for the left side beside the
  // new float. An attribute that is empty and one that is gone both pass.
  EXPECT_EQ(img->GetAttribute(u"align"), u"");
  EXPECT_EQ(e->History->Count(), undo + 1);
  // The items' states follow the current element, so the image is made current again before they
  // are updated.
  e->SetCurrent(img);
  tb->UpdateItemsState();
  for (const char16_t* id : {u"imageleft", u"imageinline", u"imageright", u"imageclear"})
    EXPECT_EQ(ById(tb->Document(), id)->HasClass(u"active"), String(id) == u"imageright") << Utf8(id);
  // Clear: no float of its own, a block.
  Click(*tb, ById(tb->Document(), u"imageclear"));
  img = e->Doc()->GetElementbyId(u"i");
  // The whole word is searched for, so even a "float: none" left in the style would fail.
  EXPECT_EQ(StyleOf(img).find(u"float"), String::npos) << Utf8(StyleOf(img));
  EXPECT_TRUE(HasCompact(StyleOf(img), u"display: block")) << Utf8(StyleOf(img));
  // Each item one step: two undos give the image its own float and "align" back.
  e->Undo();
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(original));
}

TEST_F(LayoutItemsGui, FootnoteTakesTheInputBoxTextAndCancelChangesNothing) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  PlaceCaret(e, 3);
  String asked;
  Boolean confirm = false;
  // Stands in for the dialog: Handled keeps the real box from opening, and the returned value is
  // the user's OK or Cancel. The text is filled in on Cancel too, so the first click shows that a
  // cancelled answer is ignored. Since confirm is captured by reference, setting it later changes
  // the next answer.
  SetInputQueryHook([&](const String& Caption, const String& Prompt, String& Value, Boolean& Handled) {
    asked = Caption + u"|" + Prompt;
    Handled = true;
    Value = u"the note";
    return confirm;
  });
  auto tb = Toolbar(e, {THtEditContextFootnote::ClassRef()});
  const String before = BodyHTML(e);
  Click(*tb, ById(tb->Document(), u"footnote"));
  EXPECT_EQ(Utf8(asked), "Insert footnote|Footnote text:");
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  confirm = true;
  Click(*tb, ById(tb->Document(), u"footnote"));
  EXPECT_NE(BodyHTML(e).find(u"the note"), String::npos) << Utf8(BodyHTML(e));
}

TEST_F(LayoutItemsGui, AnEmojiPickInsertsThePictureAsDataOneCharacterHigh) {
  // The program's pictures are registered by its start-up; here one picture stands for the first face.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xDF, 0xC0, 0xF0, 0x1F, 0x00, 0x06, 0x80, 0x02, 0x7F,
      0x10, 0x4C, 0x1B, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::string_view saved;
  // Whatever is registered under this name is kept in saved, so that the end of the test can put
  // it back for the tests that follow.
  const bool had = FindEmbeddedResource(u"X62976", u"PNG", saved);
  // The view points straight at the array. The array is static, so the bytes stay valid for as
  // long as the registration may be read.
  RegisterEmbeddedResource(u"X62976", u"PNG", std::string_view(reinterpret_cast<const char*>(kPng), sizeof kPng));
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  PlaceCaret(e, 3);
  // A caret is enough for this item; it needs neither a selection nor an image.
  EXPECT_TRUE(THtEditContextSmiles::ClassRef()->IsApplicable(e, false));
  auto tb = Toolbar(e, {THtEditContextSmiles::ClassRef()});
  THtEditContextItem* item = tb->Items(0);
  Click(*tb, ById(tb->Document(), u"smiles"));
  ASSERT_TRUE(item->SubmenuShown());
  THtEditContextPanel* list = item->Submenu();
  auto* face = dynamic_cast<TImageElement*>(ByAttribute(list->Document(), u"src", u"_resource/X62976:PNG"));
  ASSERT_NE(face, nullptr);
  // The picture arrives while messages are processed, so the loop runs until its bytes are there,
  // for 5000 ms at most. A pick before that would have no bytes to write into the document.
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return face->HI && !face->HI->GetBytes().empty(); }, 5000));
  // A click beside the pictures inserts nothing.
  const String before = BodyHTML(e);
  Click(*list, list->Document()->Body());
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  Click(*list, face);
  // The list stays open after a pick, so several can be made in a row.
  EXPECT_TRUE(item->SubmenuShown());
  auto* added = dynamic_cast<TImageElement*>(ByTag(e->Doc()->Body(), u"img"));
  ASSERT_NE(added, nullptr) << Utf8(BodyHTML(e));
  // The inserted address carries the picture's own bytes. The resource address used in the list
  // would mean nothing to a reader outside the program.
  EXPECT_NE(BodyHTML(e).find(u"<img src=\"data:image/bitmap;base64,iVBORw0KGgo"), String::npos) << Utf8(BodyHTML(e));
  // A width in em follows the font size of the text around it, which keeps the picture in step
  // with the characters beside it.
  EXPECT_TRUE(HasCompact(StyleOf(added), u"width: 1em")) << Utf8(StyleOf(added));
  EXPECT_TRUE(HasCompact(StyleOf(added), u"resize: none")) << Utf8(StyleOf(added));
  item->HideSubmenu();
  // The pick is one undo step.
  e->Undo();
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  // Puts the table of resources back as it was: the earlier picture if there was one, otherwise no
  // entry at all.
  if (had)
    RegisterEmbeddedResource(u"X62976", u"PNG", saved);
  else
    UnregisterEmbeddedResource(u"X62976", u"PNG");
}

}  // namespace

}  // namespace ht

// The font combo beside a live editor: its list (favourites, separator, installed families), following the caret's
// family, the live preview of a hovered family and its end, the hint's sample and its escaping, and read-only.
#include <gtest/gtest.h>

#include "edit_tools/font_combo.h"
#include "editor/core/editor_history.h"
#include "platform/rtl/string_list.h"
#include "toolbar_item_fixture.h"
#include "viewer/balloon_hint.h"

namespace ht {

namespace {

class FontComboGui : public TToolbarItemTest {
 protected:
  THtFontCombo* NewCombo(THtmlEditor* E, std::initializer_list<const char16_t*> Favourites = {}) {
    auto* c = new THtFontCombo(FForm.get());
    c->SetBounds(0, 290, 200, 24);
    c->SetParent(FForm.get());
    if (Favourites.size() > 0) {
      TStringList f;
      for (const char16_t* n : Favourites) f.Add(n);
      c->SetFavoriteFonts(f);
    }
    c->SetEditor(E);
    c->LoadFonts();
    return c;
  }
  static std::vector<std::string> ItemsOf(THtFontCombo* C) {
    std::vector<std::string> out;
    for (Integer i = 0; i < C->Items().Count(); ++i) out.push_back(Utf8(C->Items()[i]));
    return out;
  }
};

TEST_F(FontComboGui, FavouritesComeFirstThenTheLineThenEveryInstalledFamily) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  THtFontCombo* c = NewCombo(e, {u"Verdana", u"DejaVu Sans", u"Arial", u"Zeta"});
  const std::vector<std::string> items = ItemsOf(c);
  ASSERT_GE(items.size(), 6u);
  const std::vector<std::string> head(items.begin(), items.begin() + 5);
  // "Zeta" sorts after the line, as the list's order puts it.
  const std::vector<std::string> expected = {"!Arial", "!DejaVu Sans", "!Verdana", "!Z", "!Zeta"};
  EXPECT_EQ(head, expected);
  for (size_t i = 5; i < items.size(); ++i) EXPECT_NE(items[i][0], '!') << items[i];
  // An installed favourite is listed twice, once in each part.
  EXPECT_GE(c->Items().IndexOf(u"DejaVu Sans"), 5);
  // The default favourites.
  THtFontCombo* d = NewCombo(e);
  EXPECT_EQ(Utf8(d->Items()[0]), "!Arial");
  EXPECT_EQ(Utf8(d->Items()[7]), "!Z");
  EXPECT_EQ(Utf8(FontComboItemName(d->Items()[6])), "Verdana");
}

TEST_F(FontComboGui, CaretInAFavouriteFamilySelectsTheFavouriteItem) {
  THtmlEditor* e = NewEditor(u"<p><span style=\"font-family: Verdana\">verdana text</span></p><p>plain</p>");
  THtFontCombo* c = NewCombo(e, {u"Verdana", u"DejaVu Sans"});
  PlaceCaret(e, 3);
  c->OnCaretMoved(e);
  ASSERT_EQ(Utf8(e->TextStyle.fFontName), "Verdana");
  EXPECT_EQ(Utf8(c->Text()), "!Verdana");
  EXPECT_EQ(c->LastItemIndex, c->ItemIndex());
  // A family that is no item leaves none selected.
  e->TextStyle.fFontName = u"No Such Family";
  c->OnCaretMoved(e);
  EXPECT_EQ(c->ItemIndex(), -1);
}

TEST_F(FontComboGui, HoverPreviewsTheFamilyWithoutAnUndoStepAndClosingGivesTheDocumentBack) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  THtFontCombo* c = NewCombo(e, {u"DejaVu Serif"});
  c->SetLivePreview(true);
  const String before = BodyHTML(e);
  const Integer undo = e->History->Count();
  c->SetDroppedDown(true);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return c->DroppedDown(); }, 5000));
  ASSERT_NE(c->LastState, nullptr);
  EXPECT_TRUE(e->DisableHistory());
  c->WMHoverItem(c->Items().IndexOf(u"!DejaVu Serif"));
  EXPECT_NE(BodyHTML(e).find(u"DejaVu Serif"), String::npos) << Utf8(BodyHTML(e));
  c->WMHoverItem(c->Items().IndexOf(u"Liberation Mono"));
  EXPECT_NE(BodyHTML(e).find(u"Liberation Mono"), String::npos) << Utf8(BodyHTML(e));
  // The separator previews nothing.
  const String shown = BodyHTML(e);
  c->WMHoverItem(c->Items().IndexOf(u"!Z"));
  EXPECT_EQ(BodyHTML(e), shown);
  EXPECT_EQ(e->History->Count(), undo);
  c->SetDroppedDown(false);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return !c->DroppedDown() && !c->LastState; }, 5000));
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  EXPECT_EQ(e->History->Count(), undo);
  EXPECT_FALSE(e->DisableHistory());
  EXPECT_FALSE(e->Doc()->HideSelection);
}

TEST_F(FontComboGui, PickingAFamilyAppliesItAsOneUndoStepAndTheLineGivesThePreviousChoiceBack) {
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  THtFontCombo* c = NewCombo(e, {u"DejaVu Serif"});
  c->SetLivePreview(true);
  const Integer undo = e->History->Count();
  c->SetDroppedDown(true);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return c->DroppedDown(); }, 5000));
  c->WMHoverItem(c->Items().IndexOf(u"Liberation Mono"));
  c->PickItem(c->Items().IndexOf(u"!DejaVu Serif"));
  (void)HtRunMainLoopUntil([&] { return !c->DroppedDown(); }, 5000);
  EXPECT_EQ(Utf8(c->SelectedFont()), "DejaVu Serif");
  EXPECT_NE(BodyHTML(e).find(u"DejaVu Serif"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(BodyHTML(e).find(u"Liberation Mono"), String::npos) << Utf8(BodyHTML(e));
  EXPECT_EQ(e->History->Count(), undo + 1);
  const Integer chosen = c->ItemIndex();
  c->PickItem(c->Items().IndexOf(u"!Z"));
  EXPECT_EQ(c->ItemIndex(), chosen);
  EXPECT_EQ(Utf8(c->SelectedFont()), "DejaVu Serif");
}

TEST_F(FontComboGui, HintShowsTheDefaultSampleAndKeepsNamesAndTextAsText) {
  // No selection and no word at the caret, a font below 10 pixels: the default sample at 12 pixels.
  THtmlEditor* e = NewEditor(u"<p style=\"font-size: 8px\">&nbsp;</p>");
  PlaceCaret(e, 0);
  THtFontCombo* c = NewCombo(e, {u"a\"<b>x</b>'"});
  c->DropDown();
  EXPECT_EQ(Utf8(c->SelectedText), "ABCDEFG abcdefg");
  EXPECT_EQ(c->SelectedSize, 12);
  const Integer hostile = c->Items().IndexOf(u"!a\"<b>x</b>'");
  ASSERT_GE(hostile, 0);
  c->UpdateFontHint(hostile);
  const String hint = c->HintWindow()->Description;
  EXPECT_EQ(hint.find(u"<b>"), String::npos) << Utf8(hint);
  EXPECT_NE(hint.find(u"a&quot;&lt;b&gt;x&lt;/b&gt;'</p>"), String::npos) << Utf8(hint);
  EXPECT_NE(hint.find(u"font-size: 12px; font-family: 'a"), String::npos) << Utf8(hint);
  EXPECT_NE(hint.find(u">ABCDEFG abcdefg</span>"), String::npos) << Utf8(hint);
  c->CloseUp();
  // A selection with markup characters is the sample, as text.
  THtmlEditor* f = NewEditor(u"<p>&lt;i&gt;x&lt;/i&gt; words</p>");
  f->SelectAll();
  THtFontCombo* g = NewCombo(f, {u"DejaVu Serif"});
  g->DropDown();
  g->UpdateFontHint(g->Items().IndexOf(u"!DejaVu Serif"));
  EXPECT_NE(g->HintWindow()->Description.find(u"&lt;i&gt;x&lt;/i&gt;"), String::npos)
      << Utf8(g->HintWindow()->Description);
  g->CloseUp();
}

TEST_F(FontComboGui, ReadOnlyEditorDisablesItsCombos) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  THtFontCombo* a = NewCombo(e);
  THtFontCombo* b = NewCombo(e);
  e->SetReadOnly(true);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  e->SetReadOnly(false);
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(b->Enabled());
  // A combo freed first is no longer told; an editor freed first leaves the combo without one.
  delete a;
  e->SetReadOnly(true);
  EXPECT_FALSE(b->Enabled());
  delete e;
  EXPECT_EQ(b->Editor(), nullptr);
}

}  // namespace

}  // namespace ht

// The font combo beside a live editor: its list (favourites, separator, installed families), following the caret's
// family, the live preview of a hovered family and its end, the hint's sample and its escaping, and read-only.
#include <gtest/gtest.h>

#include "edit_tools/font_combo.h"
#include "editor/core/editor_history.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/graphics.h"
#include "platform/ui/viewer_window.h"
#include "toolbar_item_fixture.h"
#include "viewer/balloon_hint.h"

namespace ht {

namespace {

// A font combo that notes every row it is asked to draw.
class TNotingFontCombo : public THtFontCombo {
 public:
  using THtFontCombo::THtFontCombo;
  struct TRow {
    Integer Index;
    TRect Rect;
    TOwnerDrawState State;
  };
  std::vector<TRow> Rows;
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State, const TListItemCanvas& Canvas) override {
    Rows.push_back({Index, Rect, State});
    THtFontCombo::DrawItem(Index, Rect, State, Canvas);
  }
  bool Drew(Integer Index, bool EditPart) const {
    for (const TRow& r : Rows)
      if (r.Index == Index && r.State.Contains(odComboBoxEdit) == EditPart) return true;
    return false;
  }
};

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
  // Only the favourite's leading mark goes: a "!" inside the family stays in the hint's name and its CSS.
  THtFontCombo* d = NewCombo(e, {u"Yikes! Sans"});
  d->DropDown();
  d->UpdateFontHint(d->Items().IndexOf(u"!Yikes! Sans"));
  EXPECT_NE(d->HintWindow()->Description.find(u">Yikes! Sans</p>"), String::npos) << Utf8(d->HintWindow()->Description);
  EXPECT_NE(d->HintWindow()->Description.find(u"font-family: 'Yikes! Sans'"), String::npos)
      << Utf8(d->HintWindow()->Description);
  d->CloseUp();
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

TEST_F(FontComboGui, ScalingStartsFromTheStoredWidthAndLoadingFindsTheEditor) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  auto* c = new THtFontCombo(FForm.get());
  c->SetLoading(true);
  c->SetBounds(0, 280, 145, 24);
  c->SetParent(FForm.get());
  c->SetLoading(false);
  c->Loaded();
  EXPECT_EQ(c->FInitialWidth, 145);
  // The editor is the form's first editor; the fonts are listed.
  EXPECT_EQ(c->Editor(), e);
  EXPECT_GT(c->Items().Count(), 8);
  // Two zooms of 3 / 2 and back: the width comes from the stored one each time (145 * 3 / 2 = 217.5, rounded to
  // the even 218; 218 * 3 / 2 from the current width would give 327).
  c->ChangeScale(3, 2, false);
  EXPECT_EQ(c->Width(), 218);
  c->ChangeScale(3, 2, false);
  EXPECT_EQ(c->Width(), 218);
  // A change of resolution scales the current width.
  c->ChangeScale(2, 1, true);
  EXPECT_EQ(c->Width(), 436);
  // Set outside loading, the stored width stays.
  c->SetBounds(0, 280, 100, 24);
  EXPECT_EQ(c->FInitialWidth, 145);
}

TEST_F(FontComboGui, OpenListDrawsEveryRowItselfAndReportsTheHighlightedOne) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  auto* c = new TNotingFontCombo(FForm.get());
  c->SetBounds(0, 290, 300, 24);
  c->SetParent(FForm.get());
  c->SetEditor(e);
  c->LoadFonts();
  c->SetItemIndex(c->Items().IndexOf(u"DejaVu Serif"));
  c->SetDroppedDown(true);
  const Integer chosen = c->ItemIndex();
  ASSERT_GE(chosen, 8);
  // The open list starts with the chosen row over the box: it and its neighbours are drawn as list rows.
  ASSERT_TRUE(HtRunMainLoopUntil(
      [&] { return c->DroppedDown() && c->Drew(chosen, false) && c->Drew(chosen + 1, false) && c->Drew(chosen - 1, false); },
      5000));
  Integer rowHeight = -1;
  for (const TNotingFontCombo::TRow& r : c->Rows) {
    ASSERT_GE(r.Index, 0);
    ASSERT_LT(r.Index, c->Items().Count());
    if (r.State.Contains(odComboBoxEdit)) {
      EXPECT_EQ(r.Index, chosen);
      continue;
    }
    // Fixed-height rows, at least the item height (the theme may ask for more), each wide enough for name and sample.
    if (rowHeight < 0) rowHeight = r.Rect.Bottom - r.Rect.Top;
    EXPECT_EQ(r.Rect.Bottom - r.Rect.Top, rowHeight) << r.Index;
    EXPECT_GE(rowHeight, c->ItemHeight());
    EXPECT_GE(r.Rect.Right - r.Rect.Left, c->Width() / 2) << r.Index;
  }
  // The list opens with the chosen row highlighted: drawn as selected, and reported as the row under the pointer.
  bool highlighted = false;
  for (const TNotingFontCombo::TRow& r : c->Rows)
    if (r.Index == chosen && !r.State.Contains(odComboBoxEdit) && r.State.Contains(odSelected)) highlighted = true;
  EXPECT_TRUE(highlighted);
  EXPECT_EQ(c->fLastListItem, chosen);
  c->SetDroppedDown(false);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return !c->DroppedDown(); }, 5000));
}

// The leftmost inked column of the right half of the closed box, where the chosen row shows its sample.
static Integer SampleStart(TNotingFontCombo* C, Integer Index) {
  C->Rows.clear();
  C->SetItemIndex(Index);
  EXPECT_TRUE(HtRunMainLoopUntil([&] { return C->Drew(Index, true); }, 5000));
  (void)HtProcessMessages();
  HtSyncDisplay();
  const TPoint o = C->ClientToScreen(TPoint{0, 0});
  const Integer w = C->Width(), h = C->Height();
  const std::vector<uint32_t> px = HtReadScreenPixels(TRect{o.X, o.Y, o.X + w, o.Y + h});
  if (px.size() != static_cast<size_t>(w) * h) return -1;
  for (Integer x = w / 2; x < w; ++x)
    for (Integer y = 0; y < h; ++y) {
      const uint32_t p = px[static_cast<size_t>(y) * w + x];
      if ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255) < 3 * 100) return x;
    }
  return -1;
}

TEST_F(FontComboGui, EachRowShowsItsSampleInItsOwnFamily) {
  THtmlEditor* e = NewEditor(u"<p>text</p>");
  auto* c = new TNotingFontCombo(FForm.get());
  c->Font().SetName(u"DejaVu Sans");
  c->Font().SetHeight(-16);
  c->SetBounds(0, 280, 400, 30);
  c->SetParent(FForm.get());
  c->SetEditor(e);
  c->LoadFonts();
  const Integer mono = c->Items().IndexOf(u"DejaVu Sans Mono"), serif = c->Items().IndexOf(u"Liberation Serif");
  ASSERT_GE(mono, 0);
  ASSERT_GE(serif, 0);
  const Integer monoStart = SampleStart(c, mono), serifStart = SampleStart(c, serif);
  ASSERT_GT(monoStart, 0);
  ASSERT_GT(serifStart, 0);
  // Both samples end at the row's right edge: a monospaced "ABC abc" is the wider, so it starts further left.
  EXPECT_LT(monoStart + 3, serifStart) << monoStart << " " << serifStart;
  // The same family drawn again gives the same row.
  EXPECT_EQ(SampleStart(c, mono), monoStart);
}

}  // namespace

}  // namespace ht

namespace ht {

TEST_F(FontComboGui, FreeingInAnyOrderWithTheListOpenOrAHoverQueuedTouchesNothingFreed) {
  // The editor goes with the list open and a family previewed: the combo forgets it and closes without it.
  THtmlEditor* e = NewEditor(u"<p>one two</p>");
  e->SelectAll();
  THtFontCombo* c = NewCombo(e, {u"DejaVu Serif"});
  c->SetLivePreview(true);
  c->SetDroppedDown(true);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return c->DroppedDown(); }, 5000));
  c->WMHoverItem(c->Items().IndexOf(u"!DejaVu Serif"));
  delete e;
  EXPECT_EQ(c->Editor(), nullptr);
  EXPECT_EQ(c->LastState, nullptr);
  c->WMHoverItem(c->Items().IndexOf(u"Liberation Mono"));
  c->SetDroppedDown(false);
  (void)HtRunMainLoopUntil([&] { return !c->DroppedDown(); }, 5000);
  delete c;
  // The combo goes with a hover queued and its preview showing: the hover never runs, the document comes back.
  THtmlEditor* f = NewEditor(u"<p>one two</p>");
  f->SelectAll();
  const String before = BodyHTML(f);
  THtFontCombo* g = NewCombo(f, {u"DejaVu Serif"});
  g->SetLivePreview(true);
  g->SetFocus();
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return g->Focused(); }, 5000));
  g->SetDroppedDown(true);
  ASSERT_TRUE(HtRunMainLoopUntil([&] { return g->DroppedDown(); }, 5000));
  g->WMHoverItem(g->Items().IndexOf(u"Liberation Mono"));
  g->HoverItem(g->Items().IndexOf(u"!DejaVu Serif"));
  delete g;
  while (HtProcessMessages()) {
  }
  EXPECT_EQ(Utf8(BodyHTML(f)), Utf8(before));
  EXPECT_FALSE(f->DisableHistory());
}

}  // namespace ht

// The character map's window on the display (acted on through the modal-form hook, as a user would): at least
// 900 x 700 with the table of Symbol, a clicked cell (Ω, and one beyond U+FFFF) previewed and answered by OK,
// Cancel after a click, the preview centred after a resize; and the symbol item inserting the picked character.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "edit_tools/char_map.h"
#include "edit_tools/font_combo.h"
#include "edit_tools/insert_dialog_items.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/modal_form.h"
#include "platform/ui/main_loop.h"
#include "toolbar_item_fixture.h"
#include "viewer/viewer_panel.h"

namespace ht {

namespace {

// The cell div of a code point in the map's document.
TElement* Cell(THtCharMap& M, char32_t Cp) {
  String ch;
  AppendCodePoint(ch, Cp);
  std::function<TElement*(THtNode*)> find = [&](THtNode* N) -> TElement* {
    if (!N) return nullptr;
    if (auto* e = dynamic_cast<TElement*>(N); e && e->Tag() == u"div" && e->HasAttribute(u"data-xhint") &&
                                              e->GetAttribute(u"data-xhint") == ch)
      return e;
    for (Integer i = 0; i < N->Count(); ++i)
      if (TElement* f = find(N->GetNode(i))) return f;
    return nullptr;
  };
  return M.Map && M.Map->Doc() ? find(M.Map->Doc()) : nullptr;
}

class CharMapGui : public ::testing::Test {
 protected:
  void TearDown() override { SetModalFormShownHook(nullptr); }

  // Shows the map; Act runs once it is on the screen and ends it.
  Boolean Run(THtCharMap& M, const std::function<void(THtCharMap&, TModalForm&)>& Act) {
    Boolean heard = false;
    SetModalFormShownHook([&](TModalForm& F) {
      heard = true;
      Act(M, F);
      // A failed expectation inside Act must not leave the window waiting for a person.
      if (F.Modal() && F.ModalResult() == mrNone) {
        ADD_FAILURE() << "the form was left open";
        F.SetModalResult(mrCancel);
      }
    });
    const Boolean ok = M.ShowModal();
    EXPECT_TRUE(heard);
    EXPECT_EQ(M.Map, nullptr);
    EXPECT_EQ(M.Form(), nullptr);
    return ok;
  }
};

TEST_F(CharMapGui, ACellClickedThenOkAnswersThatCharacterInTheFontOfTheTable) {
  struct TCase {
    char32_t Cp;
    TModalResult Result;
    Boolean Ok;
  };
  const TCase cases[] = {{937, mrOk, true}, {0x1D538, mrOk, true}, {937, mrCancel, false}, {0, mrOk, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<long long>(c.Cp));
    THtCharMap m;
    const Boolean ok = Run(m, [&](THtCharMap& M, TModalForm& F) {
      EXPECT_GE(F.Width(), 900);
      EXPECT_GE(F.Height(), 700);
      EXPECT_EQ(F.Caption(), u"Symbol");
      ASSERT_NE(M.FontList(), nullptr);
      EXPECT_EQ(M.FontList()->Items()[0], u"Symbol");
      EXPECT_EQ(M.FontList()->SelectedFont(), u"Symbol");
      EXPECT_EQ(M.SymbolFont, u"Symbol");
      if (c.Cp) {
        TElement* cell = Cell(M, c.Cp);
        ASSERT_NE(cell, nullptr);
        // A click on the cell's text reaches the panel's element click with the div.
        M.Map->OnElementClick(cell);
        ASSERT_NE(M.Sym->Doc(), nullptr);
        const String preview = M.Sym->Doc()->Body()->GetInnerHTML();
        EXPECT_NE(preview.find(u"class=\"main\""), String::npos);
        EXPECT_NE(preview.find(u"font-family: 'Symbol'"), String::npos) << Utf16ToUtf8(preview);
      }
      F.SetModalResult(c.Result);
    });
    EXPECT_EQ(ok, c.Ok);
    String expected;
    if (c.Cp) AppendCodePoint(expected, c.Cp);
    EXPECT_EQ(m.Symbol, expected);
    EXPECT_EQ(m.SymbolFont, u"Symbol");
  }
}

TEST_F(CharMapGui, ThePreviewStaysCentredAndAClickOutsideACellTakesNothing) {
  THtCharMap m;
  (void)Run(m, [](THtCharMap& M, TModalForm& F) {
    for (Integer w : {1000, 1201}) {
      F.SetBounds(F.Left(), F.Top(), w, 760);
      EXPECT_TRUE(HtRunMainLoopUntil([&] { return F.Width() == w; }, 5000));
      M.FormResize(&F);
      EXPECT_EQ(M.Sym->Left(), w / 2 - 25);
    }
    M.SymbolClick(dynamic_cast<TElement*>(M.Map->Doc()->Body()));
    EXPECT_TRUE(M.Symbol.empty());
    F.SetModalResult(mrOk);
  });
  EXPECT_TRUE(m.Symbol.empty());
}

class SymbolItemGui : public TToolbarItemTest {
 protected:
  void TearDown() override {
    SetEditDialogHook(nullptr);
    TToolbarItemTest::TearDown();
  }
};

TEST_F(SymbolItemGui, ThePickedCharacterIsInsertedWholeInItsFont) {
  struct TCase {
    const char16_t* Answer;  // nullptr: cancelled
    const char16_t* Style;   // the span's style, nullptr: nothing inserted
    char32_t CodePoint;
  };
  const TCase cases[] = {
      {u"{\"font\": \"Symbol\", \"char\": 8486}", u"font-family: 'Symbol';", 8486},
      {u"{\"font\": \"DejaVu Sans\", \"char\": 120120}", u"font-family: 'DejaVu Sans';", 0x1D538},
      {u"{\"font\": \"Symbol\", \"char\": 32}", nullptr, 0},
      {u"{\"font\": \"Symbol\"}", nullptr, 0},
      {nullptr, nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer ? Utf16ToUtf8(c.Answer) : "cancel");
    THtmlEditor* e = NewEditor(u"<p>ab</p>");
    PlaceCaret(e, 1);
    String asked;
    SetEditDialogHook([&](const String& Kind, const String&, String& Value, Boolean& Handled) {
      asked = Kind;
      Handled = true;
      if (!c.Answer) return false;
      Value = c.Answer;
      return true;
    });
    auto tb = Toolbar(e, {THtEditContextSymbol::ClassRef()});
    if (TElement* face = ById(tb->Document(), u"symbol"))
      Click(*tb, face);
    else
      tb->Items(0)->OnClick(nullptr, mbLeft, TShiftState());
    EXPECT_EQ(asked, u"charmap");
    TElement* span = ByTag(e->Doc()->Body(), u"span");
    if (c.Style) {
      ASSERT_NE(span, nullptr) << Utf8(BodyHTML(e));
      EXPECT_EQ(span->GetAttribute(u"style"), c.Style);
      String ch;
      AppendCodePoint(ch, c.CodePoint);
      EXPECT_EQ(span->GetInnerText(), ch);
      EXPECT_EQ(Utf8(e->Doc()->Body()->GetInnerText()), "a" + Utf8(ch) + "b");
    } else {
      EXPECT_EQ(span, nullptr) << Utf8(BodyHTML(e));
    }
    delete e;
  }
}

}  // namespace

}  // namespace ht

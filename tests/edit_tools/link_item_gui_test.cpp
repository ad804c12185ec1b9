// The link item over a live editor: a new link from the word at the caret, from nothing (the address as its text),
// from a selection and around an image; an existing link edited; the host told after each but the image; an
// address that would run script refused; and an address holding quotes kept whole in its attribute.
#include <gtest/gtest.h>

#include <vector>

#include "edit_tools/link_item.h"
#include "editor/core/editor_history.h"
#include "markup/attributes.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/multi_input.h"
#include "toolbar_item_fixture.h"

namespace ht {

namespace {

class LinkItemGui : public TToolbarItemTest {
 protected:
  void SetUp() override {
    TToolbarItemTest::SetUp();
    SetEditDialogHook([this](const String& Kind, const String& Caption, String& Value, Boolean& Handled) {
      Handled = true;
      FAsked.push_back(Kind + u"|" + Caption + u"|" + Value);
      if (!FAnswer) return false;
      Value = MultiInputValuesJSON(*FAnswer);
      return true;
    });
  }
  void TearDown() override {
    SetEditDialogHook(nullptr);
    TToolbarItemTest::TearDown();
  }

  // The link button clicked with the dialog answered by Values (nullptr: cancelled); how often the host was told.
  Integer ClickLink(THtmlEditor* E, const std::vector<String>* Values) {
    Integer told = 0;
    E->OnAfterAction() = [&](THtmlEditor*, TObject* Action) {
      ++told;
      EXPECT_NE(dynamic_cast<THtEditContextLink*>(Action), nullptr);
    };
    FAnswer = Values;
    auto tb = Toolbar(E, {THtEditContextLink::ClassRef()});
    // The face shows with a selection or an image; the caret's paths are the item's own all the same.
    if (TElement* face = ById(tb->Document(), u"link"))
      Click(*tb, face);
    else
      tb->Items(0)->OnClick(nullptr, mbLeft, TShiftState());
    E->OnAfterAction() = nullptr;
    return told;
  }

  static std::vector<std::string> AttributeNames(TElement* E) {
    std::vector<std::string> names;
    if (THtAttributes* a = E ? E->Attributes() : nullptr)
      for (Integer i = 0; i < a->Count(); ++i) names.push_back(Utf8(a->GetName(i)));
    return names;
  }

  std::vector<String> FAsked;
  const std::vector<String>* FAnswer = nullptr;
};

TEST_F(LinkItemGui, NewLinksFromTheWordTheCaretASelectionAndAnImage) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    Integer Caret;      // -1: select everything in the paragraph's text
    std::vector<String> Values;
    const char* LinkText;
    std::vector<std::string> Attributes;
    Integer Told;
  };
  const TCase cases[] = {
      {"word", u"<p>one two three</p>", 5, {u"http://a.example/", u"", u""}, "two", {"href"}, 1},
      {"between blanks", u"<p>one \u00a0 two</p>", 5, {u"http://b.example/", u"", u""}, "http://b.example/",
       {"href"}, 1},
      {"selection", u"<p>one two three</p>", -1, {u"http://c.example/", u"Tip", u""}, "one two three",
       {"href", "title"}, 1},
      {"image", u"<p>x<img id=\"i\" src=\"p.png\" width=\"8\" height=\"8\">y</p>", -2,
       {u"http://d.example/", u"", u"_blank"}, "", {"href", "target"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtmlEditor* e = NewEditor(c.Html);
    if (c.Caret >= 0) {
      PlaceCaret(e, c.Caret);
    } else if (c.Caret == -1) {
      e->SelectAll();
    } else {
      e->SetCurrent(e->Doc()->GetElementbyId(u"i"));
    }
    const Integer undo = e->History->Count();
    EXPECT_EQ(ClickLink(e, &c.Values), c.Told);
    TElement* a = ByTag(e->Doc()->Body(), u"a");
    ASSERT_NE(a, nullptr) << Utf8(BodyHTML(e));
    EXPECT_EQ(a->GetAttribute(u"href"), c.Values[0]);
    EXPECT_EQ(AttributeNames(a), c.Attributes) << Utf8(BodyHTML(e));
    if (c.Caret == -2)
      EXPECT_NE(ByTag(a, u"img"), nullptr) << Utf8(BodyHTML(e));
    else
      EXPECT_EQ(Utf8(a->GetInnerText()), c.LinkText);
    // The word selected for the wrap is let go again.
    if (c.Caret >= 0) EXPECT_TRUE(e->Selection()->Empty());
    EXPECT_GT(e->History->Count(), undo);
    delete e;
  }
}

TEST_F(LinkItemGui, AnExistingLinkShowsItsValuesAndKeepsAnEmptiedTitle) {
  THtmlEditor* e = NewEditor(u"<p>see <a href=\"http://old.example/\" title=\"Old\" target=\"_top\">here</a></p>");
  PlaceCaret(e, 6);
  const std::vector<String> values = {u"http://new.example/", u"", u"_top"};
  EXPECT_EQ(ClickLink(e, &values), 1);
  ASSERT_EQ(FAsked.size(), 1u);
  EXPECT_EQ(Utf8(FAsked[0]), "multi|Edit link|[\"http://old.example/\",\"Old\",\"_top\"]");
  TElement* a = ByTag(e->Doc()->Body(), u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetAttribute(u"href"), u"http://new.example/");
  EXPECT_TRUE(a->HasAttribute(u"title"));
  EXPECT_EQ(a->GetAttribute(u"title"), u"");
  e->Undo();
  a = ByTag(e->Doc()->Body(), u"a");
  EXPECT_EQ(a->GetAttribute(u"title"), u"Old");
}

TEST_F(LinkItemGui, CancelAndScriptAddressesChangeNothing) {
  THtmlEditor* e = NewEditor(u"<p>one two <a href=\"http://x.example/\">three</a></p>");
  const String before = BodyHTML(e);
  PlaceCaret(e, 1);
  EXPECT_EQ(ClickLink(e, nullptr), 0);
  EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  for (const char16_t* url : {u"javascript:alert(1)", u"JAVA\tSCRIPT:x", u"file:///etc/passwd"}) {
    const std::vector<String> values = {url, u"", u""};
    PlaceCaret(e, 1);
    EXPECT_EQ(ClickLink(e, &values), 0) << Utf8(url);
    PlaceCaret(e, 9);
    EXPECT_EQ(ClickLink(e, &values), 0) << Utf8(url);
    EXPECT_EQ(Utf8(BodyHTML(e)), Utf8(before));
  }
}

TEST_F(LinkItemGui, QuotesInTheValuesStayInsideTheirAttributes) {
  // Each path: the word (wrapped through the selection), the caret between blanks (written as markup) and an image.
  const String url = u"http://q.example/?a=\"1\" onclick=\"alert(2)\"&b=<i>";
  const String title = u"say \"hi\" & bye";
  const std::vector<String> values = {url, title, u"t\" x=\"y"};
  struct TCase {
    const char16_t* Html;
    Integer Caret;  // -2: the image
  };
  const TCase cases[] = {{u"<p>one two</p>", 1},
                         {u"<p>one \u00a0 two</p>", 5},
                         {u"<p><img id=\"i\" src=\"p.png\" width=\"8\" height=\"8\"></p>", -2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.Html));
    THtmlEditor* e = NewEditor(c.Html);
    if (c.Caret >= 0)
      PlaceCaret(e, c.Caret);
    else
      e->SetCurrent(e->Doc()->GetElementbyId(u"i"));
    ClickLink(e, &values);
    TElement* a = ByTag(e->Doc()->Body(), u"a");
    ASSERT_NE(a, nullptr) << Utf8(BodyHTML(e));
    EXPECT_EQ(a->GetAttribute(u"href"), url);
    EXPECT_EQ(a->GetAttribute(u"title"), title);
    EXPECT_EQ(a->GetAttribute(u"target"), values[2]);
    // No attribute of its own (the element keeps its names sorted).
    EXPECT_EQ(AttributeNames(a), (std::vector<std::string>{"href", "target", "title"})) << Utf8(BodyHTML(e));
    EXPECT_EQ(ByTag(a, u"i"), nullptr) << Utf8(BodyHTML(e));
    delete e;
  }
}

TEST_F(LinkItemGui, HostileValuesReadBackExactlyOnEveryPathAndAfterAReload) {
  // Values a paste can hold: markup, references that would decode to other text, line breaks, control characters
  // and lone surrogates. Each path writes them differently; each must read back as typed, also from the written HTML.
  const String hostile[] = {
      u"http://h.example/a\nb\rc\td",
      u"http://h.example/&quot;&amp;&lt;b&gt;&#34;&#x3C;&nbsp",
      u"http://h.example/\u00a0\u2028x\u0001y\u0008",
      String(u"http://h.example/") + Char(0xD800) + u"x" + Char(0xDC00),
      u"http://h.example/'></a><script>alert(1)</script>",
      u"http://h.example/?a=`b` c=d /e=f",
      String(u"http://h.example/n") + Char(0) + u"ul",
  };
  struct TPath {
    const char* Name;
    const char16_t* Html;
    Integer Caret;  // -2: the image
  };
  const TPath paths[] = {{"word", u"<p>one two</p>", 1},
                         {"between blanks", u"<p>one \u00a0 two</p>", 5},
                         {"image", u"<p><img id=\"i\" src=\"p.png\" width=\"8\" height=\"8\"></p>", -2},
                         {"existing link", u"<p>see <a href=\"http://o.example/\">here</a></p>", 6}};
  for (const String& v : hostile) {
    const std::vector<String> values = {v, u"t " + v, u"_" + v};
    for (const TPath& p : paths) {
      SCOPED_TRACE(std::string(p.Name) + " " + Utf8(v));
      THtmlEditor* e = NewEditor(p.Html);
      if (p.Caret >= 0)
        PlaceCaret(e, p.Caret);
      else
        e->SetCurrent(e->Doc()->GetElementbyId(u"i"));
      ClickLink(e, &values);
      const String written = BodyHTML(e);
      THtmlEditor* reread = NewEditor(written);
      // A NUL reads back as U+FFFD, as every HTML reader makes it.
      auto read = [](String S) {
        for (Char& c : S)
          if (c == 0) c = 0xFFFD;
        return Utf8(S);
      };
      for (THtmlEditor* x : {e, reread}) {
        TElement* a = ByTag(x->Doc()->Body(), u"a");
        ASSERT_NE(a, nullptr) << Utf8(written);
        EXPECT_EQ(read(a->GetAttribute(u"href")), read(values[0])) << Utf8(written);
        EXPECT_EQ(read(a->GetAttribute(u"title")), read(values[1])) << Utf8(written);
        EXPECT_EQ(read(a->GetAttribute(u"target")), read(values[2])) << Utf8(written);
        EXPECT_EQ(AttributeNames(a), (std::vector<std::string>{"href", "target", "title"})) << Utf8(written);
        EXPECT_EQ(ByTag(x->Doc()->Body(), u"script"), nullptr) << Utf8(written);
      }
      delete reread;
      delete e;
    }
  }
}

TEST_F(LinkItemGui, TheButtonShowsWithASelectionOrAnImageOnly) {
  THtmlEditor* e = NewEditor(u"<p>one <img id=\"i\" src=\"p.png\" width=\"8\" height=\"8\"></p>");
  PlaceCaret(e, 1);
  EXPECT_FALSE(THtEditContextLink::ClassRef()->IsApplicable(e, false));
  e->SelectAll();
  EXPECT_TRUE(THtEditContextLink::ClassRef()->IsApplicable(e, false));
  e->Selection()->Clear();
  e->SetCurrent(e->Doc()->GetElementbyId(u"i"));
  EXPECT_TRUE(THtEditContextLink::ClassRef()->IsApplicable(e, false));
}

}  // namespace

}  // namespace ht

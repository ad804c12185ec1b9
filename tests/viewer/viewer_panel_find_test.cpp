// Finding and replacing through the selection on laid-out documents (test canvas): the whole-word rule, searches
// that go on from the selection in both directions, replacing a selected hit and replacing all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "layout/text_element.h"
#include "platform/rtl/unicode.h"
#include "viewer/viewer_panel_find.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> LaidOut(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(800, 600);
  return doc;
}

std::string U8(const String& S) { return Utf16ToUtf8(S); }

// The document's texts in order, "|" between two elements.
std::string Texts(THtDocument& Doc) {
  std::string out;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement())
    if (const TTextElement* t = AsTextElement(e)) out += (out.empty() ? "" : "|") + U8(t->Text);
  return out;
}

// The selection as "id:start-end" (the id of the text's parent), "-" when empty.
std::string Selected(THtDocument& Doc) {
  TDocSelection& s = *Doc.Selection;
  if (s.Empty()) return "-";
  return U8(s.RealStartElement()->Parent()->GetAttribute(u"id")) + ":" + std::to_string(s.RealStartPos()) + "-" +
         std::to_string(s.RealEndPos());
}

TEST(ViewerFind, WholeWordHitHasNoLetterOnEitherSide) {
  struct Case {
    const char* text;
    Integer pos, len;
    Boolean whole;
  } cases[] = {
      {"cat", 1, 3, true},
      {"cats", 1, 3, false},          // a letter follows
      {"bobcat", 4, 3, false},        // a letter precedes
      {"a cat.", 3, 3, true},         // punctuation follows
      {"(cat)", 2, 3, true},
      {"cat5", 1, 3, true},           // a digit is no letter
      {"\xC3\xA9" "cat", 2, 3, false},  // an accented letter precedes
      {"cat\xC3\xA9", 1, 3, false},     // one follows
      {"\xF0\x9D\x90\x80" "cat", 3, 3, false},  // a letter outside the basic plane (a surrogate pair) precedes
      {"cat\xF0\x9D\x90\x80", 1, 3, false},
      {"cat\xC2\xA0x", 1, 3, true},     // a no-break space follows
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWholeWordHit(U(c.text), c.pos, c.len), c.whole) << c.text << " at " << c.pos;
}

TEST(ViewerFind, WholeWordSearchSkipsHitsInsideLongerWordsBothWays) {
  // "cat" at 4 (in concatenate), 13 (before a comma), 18 (in cats) and 23.
  auto doc = LaidOut(u"<p id=p>concatenate cat, cats cat</p>");
  const THtFindOptions down{true, false, true}, up{false, false, true};
  EXPECT_NE(FindNextInDocument(*doc, u"cat", down), nullptr);
  EXPECT_EQ(Selected(*doc), "p:13-16");
  FindNextInDocument(*doc, u"cat", down);
  EXPECT_EQ(Selected(*doc), "p:23-26");
  EXPECT_EQ(FindNextInDocument(*doc, u"cat", down), nullptr);
  EXPECT_EQ(Selected(*doc), "-");
  // Up without a selection starts at the end of the document.
  FindNextInDocument(*doc, u"cat", up);
  EXPECT_EQ(Selected(*doc), "p:23-26");
  FindNextInDocument(*doc, u"cat", up);
  EXPECT_EQ(Selected(*doc), "p:13-16");
  EXPECT_EQ(FindNextInDocument(*doc, u"cat", up), nullptr);
  // Without the option every hit counts.
  FindNextInDocument(*doc, u"cat", THtFindOptions{});
  EXPECT_EQ(Selected(*doc), "p:4-7");
}

TEST(ViewerFind, SkippingOneCharacterHitsEnds) {
  // Skipping a one-character hit must move the search on (it used to start again on the same hit).
  auto doc = LaidOut(u"<p id=p>aaa a aa</p>");
  const THtFindOptions down{true, false, true}, up{false, false, true};
  FindNextInDocument(*doc, u"a", down);
  EXPECT_EQ(Selected(*doc), "p:5-6");
  EXPECT_EQ(FindNextInDocument(*doc, u"a", down), nullptr);
  FindNextInDocument(*doc, u"a", up);
  EXPECT_EQ(Selected(*doc), "p:5-6");
  EXPECT_EQ(FindNextInDocument(*doc, u"a", up), nullptr);
  auto none = LaidOut(u"<p id=p>aaaa</p>");
  EXPECT_EQ(FindNextInDocument(*none, u"a", down), nullptr);
  EXPECT_EQ(FindNextInDocument(*none, u"aa", up), nullptr);
}

TEST(ViewerFind, SearchesGoOnFromTheSelectionAcrossElements) {
  auto doc = LaidOut(u"<p id=a>x x</p><p id=b>X</p>");
  const THtFindOptions down{true, false, false}, up{false, false, false}, downCase{true, true, false};
  const char* downs[] = {"a:1-2", "a:3-4", "b:1-2", "-", "a:1-2"};
  for (const char* want : downs) {
    FindNextInDocument(*doc, u"x", down);
    EXPECT_EQ(Selected(*doc), want);
  }
  // Up from a one-character hit finds the one before it, not the same one again.
  doc->Selection->Clear();
  const char* ups[] = {"b:1-2", "a:3-4", "a:1-2", "-"};
  for (const char* want : ups) {
    FindNextInDocument(*doc, u"x", up);
    EXPECT_EQ(Selected(*doc), want);
  }
  FindNextInDocument(*doc, u"X", downCase);
  EXPECT_EQ(Selected(*doc), "b:1-2");
  // An empty text finds nothing and leaves the selection.
  EXPECT_EQ(FindNextInDocument(*doc, u"", down), nullptr);
  EXPECT_EQ(Selected(*doc), "b:1-2");
}

TEST(ViewerFind, ReplaceAllReplacesEveryHitOnce) {
  struct Case {
    const char* what;
    const char16_t* html;
    const char16_t* text;
    const char16_t* replacement;
    THtFindOptions options;
    Integer count;
    const char* result;  // the texts
  } cases[] = {
      {"plain", u"<p>a cat and a cat</p>", u"cat", u"dog", {}, 2, "a dog and a dog"},
      {"in several elements", u"<p>cat</p><p>Cat <b>cat</b></p>", u"cat", u"dog", {}, 3, "dog|dog |dog"},
      {"a replacement that holds the text", u"<p>a b a</p>", u"a", u"aa", {}, 2, "aa b aa"},
      {"the same text in another case", u"<p>a A</p>", u"a", u"A", {}, 2, "A A"},
      {"by nothing", u"<p>a-a-a</p>", u"a", u"", {}, 3, "--"},
      {"whole words only", u"<p>cat cats bobcat cat.</p>", u"cat", u"dog", {true, false, true}, 2,
       "dog cats bobcat dog."},
      {"matching case", u"<p>Cat cat CAT</p>", u"cat", u"dog", {true, true, false}, 1, "Cat dog CAT"},
      {"the direction does not matter", u"<p>cat cat</p>", u"cat", u"dog", {false, false, false}, 2, "dog dog"},
      {"no hit", u"<p>cat</p>", u"dog", u"cat", {}, 0, "cat"},
      {"an empty text", u"<p>cat</p>", u"", u"x", {}, 0, "cat"},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.html);
    EXPECT_EQ(ReplaceAllInDocument(*doc, c.text, c.replacement, c.options), c.count) << c.what;
    EXPECT_EQ(Texts(*doc), c.result) << c.what;
    EXPECT_TRUE(doc->Selection->Empty()) << c.what;
  }
}

TEST(ViewerFind, ReplaceTakesOnlyASelectedHitThenSelectsTheNext) {
  auto doc = LaidOut(u"<p id=p>one two one two</p>");
  const THtFindOptions down{};
  // Nothing selected: nothing is replaced, the first hit is selected.
  EXPECT_FALSE(ReplaceSelectedHit(*doc, u"two", u"2", down));
  EXPECT_EQ(Selected(*doc), "p:5-8");
  EXPECT_TRUE(ReplaceSelectedHit(*doc, u"two", u"2", down));
  EXPECT_EQ(Texts(*doc), "one 2 one two");
  EXPECT_EQ(Selected(*doc), "p:11-14");
  // A selection that is not a hit stays as it is.
  TDocSelection& s = *doc->Selection;
  s.StartPos = 1;
  s.EndPos = 4;
  EXPECT_FALSE(ReplaceSelectedHit(*doc, u"two", u"2", down));
  EXPECT_EQ(Texts(*doc), "one 2 one two");
  EXPECT_EQ(Selected(*doc), "p:11-14");
  EXPECT_TRUE(ReplaceSelectedHit(*doc, u"TWO", u"2", down));
  EXPECT_EQ(Texts(*doc), "one 2 one 2");
  EXPECT_EQ(Selected(*doc), "-");
}

}  // namespace
}  // namespace ht

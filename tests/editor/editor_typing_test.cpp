// Typing on a window-less host: each case places the caret, types its keys one UTF-16 unit at a time through
// AddChar, and compares the document's HTML and the caret; one undo then gives back the HTML before the typing.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/editor_history.h"
#include "editor/editor_test_host.h"
#include "markup/editor_services.h"

namespace ht {
namespace {

// Drives a test editor host key by key and checks the serialised body, the caret and the undo
// history. Table rows go through RunCases, which builds a new host per row, so no row sees
// another's text or history; tests that need other state build their own host. CaretAt has to run
// before Type, because it sets both the insertion point and the styles the typed text is compared
// with. Caret positions are 1-based and lie between characters: in "ab", 1 is before a and 3 is
// after b. The global WordPredictor is the one piece of state that outlives a host, and the test
// that sets it also clears it.
std::string Body(TTestEditorHost& H) { return Utf16ToUtf8(H.Doc->Body()->GetInnerHTML()); }

// The caret at CharPos of element Id's child node Child, the typing style read there as a caret move reads it.
void CaretAt(TTestEditorHost& H, const char16_t* Id, Integer Child, Integer CharPos) {
  TElement* at = H.ById(Id, Child);
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
  // caret where it was.
  ASSERT_NE(at, nullptr);
  (void)H.CarettoElement(at, CharPos, true, false);
  // Both styles are read after the move, since Current() is then the element at the new caret. A
  // test that wants a pending style must set it after this call, or these assignments overwrite
  // it.
  H.TextStyle.Assign(H.Current());
  H.LastStyle.Assign(H.Current());
}

// Iterating over UTF-16 units means a character outside the basic plane reaches AddChar as two
// calls, high half first.
void Type(TTestEditorHost& H, const std::u16string& Keys) {
  for (Char c : Keys) H.AddChar(c);
}

std::string CurrentText(TTestEditorHost& H) {
  TTextElement* t = AsTextElement(H.Current());
  // The dash stands for a current element that is not text, so a mismatch shows up as a failed
  // comparison instead of a null dereference.
  return t ? Utf16ToUtf8(t->Text) : std::string("-");
}

struct TTypingCase {
  const char* Name;
  const char16_t* Html;
  const char16_t* Id;  // the caret goes into this element's child node Child at position Pos
  Integer Child, Pos;
  const char16_t* Keys;
  const char* Expected;
  const char* CaretText;  // the current run's text after typing
  // Counted in UTF-16 units from 1 within the current run, not within the paragraph: "a", a
  // surrogate pair and then the caret gives 4.
  Integer CaretPos;       // and the caret's position in it
  // Plain typing takes one step. A replacement adds its own step on top of the typing, so those
  // rows need 2.
  Integer Undos;          // undo steps that give back the HTML before the typing
};

void RunCases(const std::vector<TTypingCase>& Cases, Boolean WordCorrection = false, Boolean UrlDetection = false) {
  for (const TTypingCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    h.WordCorrection = WordCorrection;
    if (UrlDetection) h.fEditorOptions.Include(eoUrlDetection);
    // The baseline is the serialised body and not c.Html, because serialising rewrites the markup,
    // for example id=a as id="a".
    const std::string before = Body(h);
    CaretAt(h, c.Id, c.Child, c.Pos);
    Type(h, c.Keys);
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_EQ(CurrentText(h), c.CaretText);
    EXPECT_EQ(h.Caret.CurrentChar, c.CaretPos);
    // No high half may stay pending once the keys are done, including in the rows where an
    // unpaired half was dropped; a leftover could combine with a later key.
    EXPECT_EQ(h.FLastSurrogate, 0);
    for (Integer i = 0; i < c.Undos; ++i) h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

// The non-breaking space of an empty paragraph counts as a character, so the caret before it is at
// 1. Typing x replaces it and leaves the caret at 2, while a typed space is added beside it. In
// "word " the caret starts at 6 and is still at 6 after the comma, because one character went out
// as one came in.
TEST(EditorTyping, CharactersLandAtTheCaret) {
  RunCases({
      {"a run typed at a paragraph's end", u"<p id=a>ab</p>", u"a", 0, 3, u"cde", "<p id=\"a\">abcde</p>", "abcde", 6, 1},
      {"in the middle of a word", u"<p id=a>ad</p>", u"a", 0, 2, u"bc", "<p id=\"a\">abcd</p>", "abcd", 4, 1},
      {"a surrogate pair typed as two keys stays whole", u"<p id=a>ab</p>", u"a", 0, 2, u"\U0001F600",
       "<p id=\"a\">a&#x01F600;b</p>", "a\U0001F600b", 4, 1},
      {"a high half followed by a plain key is dropped", u"<p id=a>ab</p>", u"a", 0, 3, u"\xD83Dx",
       "<p id=\"a\">abx</p>", "abx", 4, 1},
      {"a low half without its high half is dropped", u"<p id=a>ab</p>", u"a", 0, 3, u"\xDE00x",
       "<p id=\"a\">abx</p>", "abx", 4, 1},
      {"the placeholder of an empty paragraph is replaced", u"<p id=a>&nbsp;</p>", u"a", 0, 1, u"x",
       "<p id=\"a\">x</p>", "x", 2, 1},
      {"a space typed there keeps the placeholder", u"<p id=a>&nbsp;</p>", u"a", 0, 1, u" ",
       "<p id=\"a\">&nbsp;&nbsp;</p>", "\u00A0\u00A0", 2, 1},
      {"a comma after a space takes the space's place", u"<p id=a>word </p>", u"a", 0, 6, u",",
       "<p id=\"a\">word,</p>", "word,", 6, 1},
  });
}

TEST(EditorTyping, TypingAtALinksEndNeverExtendsTheLink) {
  // The two inputs differ in what follows the link: in the first there is no text run after it
  // that could take the key, in the second there is one.
  for (const char16_t* html : {u"<p id=a><a id=l href=x>link</a></p>", u"<p id=a><a id=l href=x>link</a> more</p>"}) {
    SCOPED_TRACE(Utf16ToUtf8(html));
    TTestEditorHost h(html);
    TTextElement* t = h.TextOf(u"l");
    (void)h.CarettoElement(t, t->LastChar() + 1, true, false);
    h.TextStyle.Assign(h.Current());
    h.LastStyle.Assign(h.Current());
    Type(h, u"s");
    EXPECT_EQ(Utf16ToUtf8(h.ById(u"l")->GetInnerHTML()), "link");
    EXPECT_NE(Body(h).find("</a>s"), std::string::npos) << Body(h);
  }
}

TEST(EditorTyping, AHostMayTakeOverASurrogatePair) {
  TTestEditorHost h(u"<p id=a>ab</p>");
  Char high = 0, low = 0;
  h.OnSurrogatePair = [&](Char H, Char L) {
    high = H;
    low = L;
    // Returning true tells the editor that the pair has been dealt with, so the body below stays
    // "ab".
    return true;
  };
  CaretAt(h, u"a", 0, 2);
  Type(h, u"\U0001F600");
  EXPECT_EQ(Body(h), "<p id=\"a\">ab</p>");
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(high, 0xD83D);
  EXPECT_EQ(low, 0xDE00);
  EXPECT_EQ(h.FLastSurrogate, 0);
}

// Rules differ in when they fire and what they keep. "(tm)" fires on its closing bracket, "html"
// on the space after it, which stays, and "..." on a space that is swallowed, leaving the caret at
// 6 after "wait" and the ellipsis. The block rules also swallow their marker and change the
// paragraph's element, and they apply only at the start of a block, as the last row shows.
TEST(EditorTyping, ReplacementRules) {
  RunCases({
      {"(tm) becomes the trade mark sign", u"<p id=a>Brand</p>", u"a", 0, 6, u"(tm)", "<p id=\"a\">Brand&TRADE;</p>",
       "Brand\u2122", 7, 2},
      {"rules without a block apply in a line, without regard to case", u"<p id=a>some text</p>", u"a", 0, 6, u"html ",
       "<p id=\"a\">some HTML text</p>", "some HTML text", 11, 2},
      {"an ellipsis", u"<p id=a>wait</p>", u"a", 0, 5, u"... ", "<p id=\"a\">wait\u2026</p>", "wait\u2026", 6, 2},
      {"a star and a space at a paragraph's start make a bulleted item", u"<p id=a>&nbsp;</p>", u"a", 0, 1, u"* ",
       "<ul><li id=\"a\">&nbsp;</li></ul>", "\u00A0", 1, 2},
      {"a numbered item", u"<p id=a>&nbsp;</p>", u"a", 0, 1, u"1. ", "<ol><li id=\"a\">&nbsp;</li></ol>", "\u00A0", 1, 2},
      {"a quotation mark and a space make a cited quotation", u"<p id=a>&nbsp;</p>", u"a", 0, 1, u"> ",
       "<blockquote type=\"cite\">&nbsp;&nbsp;</blockquote>", "\u00A0\u00A0", 3, 2},
      {"a star at an item's start nests the item", u"<ul><li>a</li><li id=b>&nbsp;</li></ul>", u"b", 0, 1, u"* ",
       "<ul><li>a<ul><li id=\"b\">&nbsp;</li></ul></li></ul>", "\u00A0", 1, 2},
      {"a star inside a line stays text", u"<p id=a>x</p>", u"a", 0, 2, u"* ", "<p id=\"a\">x*&nbsp;</p>", "x*\u00A0", 4, 1},
  });
}

TEST(EditorTyping, UndoingAReplacementGivesBackWhatWasTyped) {
  TTestEditorHost h(u"<p id=a>Brand</p>");
  CaretAt(h, u"a", 0, 6);
  Type(h, u"(c)");
  EXPECT_EQ(Body(h), "<p id=\"a\">Brand\u00A9</p>");
  // Only the replacement is taken back here; the typed characters belong to the step beneath it.
  h.Undo();
  EXPECT_EQ(Body(h), "<p id=\"a\">Brand(c)</p>");
}

// The closing space triggers the link and lands in a new run after it, so the caret is at 2 in
// that run. Without a link everything stays in one run: 3 + 1 + 13 + 1 characters put the caret at
// 19. The last two arguments switch word correction off and address detection on.
TEST(EditorTyping, TypedAddressesBecomeLinks) {
  RunCases({
      {"https at a word's start", u"<p id=a>see</p>", u"a", 0, 4, u" https://x.org ",
       "<p id=\"a\">see&nbsp;<a href=\"https://x.org\">https://x.org</a>&nbsp;</p>", "\u00A0", 2, 2},
      {"an upper-case scheme stays text", u"<p id=a>see</p>", u"a", 0, 4, u" HTTPS://x.org ",
       "<p id=\"a\">see HTTPS://x.org&nbsp;</p>", "see HTTPS://x.org\u00A0", 19, 1},
  }, false, true);
}

TEST(EditorTyping, WordCorrectionAndTheFirstCapital) {
  {
    SCOPED_TRACE("the first word of a line is capitalised; one undo brings it back");
    TTestEditorHost h(u"<p id=a>&nbsp;</p>");
    h.WordCorrection = true;
    CaretAt(h, u"a", 0, 1);
    Type(h, u"hello");
    const std::string typed = Body(h);
    // The space ends the word and so triggers the capital. It is not part of the correction's undo
    // step, which is why it is still there after Undo.
    Type(h, u" ");
    EXPECT_EQ(Body(h), "<p id=\"a\">Hello&nbsp;</p>");
    h.Undo();
    EXPECT_EQ(Body(h), "<p id=\"a\">hello&nbsp;</p>");
  }
  {
    SCOPED_TRACE("a corrected word is recorded as a correction");
    TTestEditorHost h(u"<p id=a>I saw</p>");
    h.WordCorrection = true;
    h.Corrections[u"teh"] = u"the";
    CaretAt(h, u"a", 0, 6);
    Type(h, u" teh ");
    EXPECT_EQ(Body(h), "<p id=\"a\">I saw the&nbsp;</p>");
    // Stops the test before Last() is asked for an entry of an empty history.
    ASSERT_GT(h.History->Count(), 0);
    EXPECT_EQ(h.History->Last()->Operation, eopAutocorrect);
    h.Undo();
    EXPECT_EQ(Body(h), "<p id=\"a\">I saw teh&nbsp;</p>");
  }
}

TEST(EditorTyping, ATypedRunIsOneUndoStep) {
  TTestEditorHost h(u"<p id=a>start</p>");
  CaretAt(h, u"a", 0, 6);
  const Integer steps = h.History->Count();
  Type(h, u"ing more");
  EXPECT_EQ(Body(h), "<p id=\"a\">starting more</p>");
  // Eight keys, one of them a space, share a single step, so a word boundary alone does not start
  // a new one.
  EXPECT_EQ(h.History->Count(), steps + 1);
  h.Undo();
  EXPECT_EQ(Body(h), "<p id=\"a\">start</p>");
}

TEST(EditorTyping, APendingBoldStyleGivesABoldCharacter) {
  TTestEditorHost h(u"<p id=a>one two</p>");
  CaretAt(h, u"a", 0, 8);
  h.TextStyle.SetBold(true);  // nothing to format at the caret: the value waits for typing
  Type(h, u"xy");
  EXPECT_EQ(Body(h), "<p id=\"a\">one two<b>xy</b></p>");
  // The bold element goes together with its text, so no empty tag is left behind.
  h.Undo();
  EXPECT_EQ(Body(h), "<p id=\"a\">one two</p>");
}

TEST(EditorTyping, APendingFontNameIsWrittenAsAQuotedCssString) {
  TTestEditorHost h(u"<p id=a>one two</p>");
  CaretAt(h, u"a", 0, 8);
  h.TextStyle.SetFontName(u"My \"Font' &x");
  Type(h, u"x");
  const std::string body = Body(h);
  // Each special character becomes a CSS hex escape ended by a space that belongs to the escape.
  // Without that space the F of Font, itself a hex digit, would be read as part of \22. After \27
  // there are two spaces: the first ends the escape, the second is the name's own.
  EXPECT_NE(body.find("<span style=\"font-family: 'My \\22 Font\\27  \\26 x'\">x</span>"), std::string::npos) << body;
  ASSERT_NE(h.ById(u"a", 1), nullptr);
}

// The field's text "name" has positions 1 to 5. Only the two edges accept a key, and they pass it
// to the neighbouring text: at 1 it joins the run before the field, at 5 it goes in front of the
// y.
TEST(EditorTyping, TemplateFields) {
  {
    SCOPED_TRACE("inside a field nothing is typed");
    TTestEditorHost h(u"<p id=a>x<xtemplate id=f>name</xtemplate>y</p>");
    CaretAt(h, u"f", 0, 3);
    Type(h, u"z");
    EXPECT_EQ(Body(h), "<p id=\"a\">x<xtemplate id=\"f\">name</xtemplate>y</p>");
  }
  {
    SCOPED_TRACE("in front of it the key goes before it");
    TTestEditorHost h(u"<p id=a>x<xtemplate id=f>name</xtemplate>y</p>");
    CaretAt(h, u"f", 0, 1);
    Type(h, u"z");
    EXPECT_EQ(Body(h), "<p id=\"a\">xz<xtemplate id=\"f\">name</xtemplate>y</p>");
  }
  {
    SCOPED_TRACE("at its end the key goes after it");
    TTestEditorHost h(u"<p id=a>x<xtemplate id=f>name</xtemplate>y</p>");
    CaretAt(h, u"f", 0, 5);
    Type(h, u"z");
    EXPECT_EQ(Body(h), "<p id=\"a\">x<xtemplate id=\"f\">name</xtemplate>zy</p>");
  }
}

TEST(EditorTyping, CellModePutsTheTextIntoEverySelectedCell) {
  TTestEditorHost h(u"<table><tr><td id=a>one</td><td id=b>two</td></tr><tr><td id=c>three</td><td>four</td></tr>"
                    u"</table>");
  const std::string before = Body(h);
  CaretAt(h, u"a", 0, 4);
  h.Selection()->SetStartElement(h.TextOf(u"a"));
  h.Selection()->StartPos = 1;
  h.Selection()->SetEndElement(h.TextOf(u"b"));
  h.Selection()->EndPos = 4;
  // The test never sets CellMode; it follows from a selection whose ends lie in different cells.
  // The checks below mean nothing without it, hence the ASSERT.
  ASSERT_TRUE(h.Selection()->CellMode);
  Type(h, u"x");
  EXPECT_EQ(Utf16ToUtf8(h.ById(u"a")->GetInnerHTML()), "onex");
  // The second cell receives the whole content of the caret's cell, not just the key, so "two"
  // becomes "onex" and not "twox".
  EXPECT_EQ(Utf16ToUtf8(h.ById(u"b")->GetInnerHTML()), "onex");
  EXPECT_EQ(Utf16ToUtf8(h.ById(u"c")->GetInnerHTML()), "three");
  h.Undo();
  h.Undo();
  EXPECT_EQ(Body(h), before);
}

TEST(EditorTyping, EnterAfterThreeDashesAloneMakesARule) {
  TTestEditorHost h(u"<p id=a>---</p>");
  CaretAt(h, u"a", 0, 4);
  String text = u"---";
  Integer pos = 4;
  // Enter is handed straight to the word-end step, with the text before the caret and the caret's
  // position after it. True means the dashes were turned into a rule, false that nothing was done
  // with them.
  EXPECT_TRUE(h.ProcessWordEnd(u'\r', text, pos, true));
  EXPECT_NE(Body(h).find("<hr"), std::string::npos) << Body(h);
  EXPECT_EQ(Body(h).find("---"), std::string::npos) << Body(h);
  // Dashes after other text stay text.
  TTestEditorHost g(u"<p id=a>x---</p>");
  CaretAt(g, u"a", 0, 5);
  String text2 = u"x---";
  Integer pos2 = 5;
  EXPECT_FALSE(g.ProcessWordEnd(u'\r', text2, pos2, true));
}

TEST(EditorTyping, ProtectedTextTakesNothing) {
  TTestEditorHost h(u"<p id=a contenteditable=false>fixed</p><p id=b>free</p>");
  CaretAt(h, u"a", 0, 2);
  Type(h, u"z");
  EXPECT_EQ(Body(h), "<p contenteditable=\"false\" id=\"a\">fixed</p><p id=\"b\">free</p>");
  EXPECT_TRUE(h.CanEditElement(h.ById(u"b", 0)));
  // The attribute sits on the paragraph while the question is about its text run, so the answer
  // has to take the parent into account.
  EXPECT_FALSE(h.CanEditElement(h.ById(u"a", 0)));
}

TEST(EditorTyping, AddStringInsertsInOnePieceWithoutASnapshot) {
  TTestEditorHost h(u"<p id=a>ab</p>");
  CaretAt(h, u"a", 0, 2);
  const Integer steps = h.History->Count();
  h.AddString(u"XY");
  EXPECT_EQ(Body(h), "<p id=\"a\">aXYb</p>");
  EXPECT_EQ(h.Caret.CurrentChar, 4);
  // Without a selection AddString records no step, so a caller that wants the insertion to be
  // undoable has to provide for that itself.
  EXPECT_EQ(h.History->Count(), steps);
}

// A selection is replaced where it stands (not at its paragraph's start), the deletion and the insertion one step.
TEST(EditorTyping, AddStringReplacesTheSelectionAsOneUndoStep) {
  struct TCase {
    const char* Name;
    const char16_t* Html;
    // Numbered from 1 through the document's text, with To exclusive and no position for a
    // paragraph break: in "abcd" and "efgh", 3 to 8 covers c, d, e, f and g, leaving "ab" and "h".
    Integer From, To;  // absolute selection
    const char* Expected;
  } cases[] = {
      {"inside one run", u"<p id=a>abcd</p>", 2, 4, "<p id=\"a\">aXYd</p>"},
      {"over two paragraphs", u"<p id=a>abcd</p><p>efgh</p>", 3, 8, "<p id=\"a\">abXYh</p>"},
      {"a whole run: the placeholder gives way", u"<p id=a>ab</p>", 1, 3, "<p id=\"a\">XY</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEditorHost h(c.Html);
    const std::string before = Body(h);
    CaretAt(h, u"a", 0, 1);
    h.Selection()->SetAbsoluteStart(c.From);
    h.Selection()->SetAbsoluteEnd(c.To);
    h.AddString(u"XY");
    EXPECT_EQ(Body(h), c.Expected);
    EXPECT_EQ(h.History->Count(), 1);
    h.Undo();
    EXPECT_EQ(Body(h), before);
  }
}

TEST(EditorTyping, RegisterAutoreplaceOverwritesTheSameTemplate) {
  TTestEditorHost h(u"<p id=a>x</p>");
  const size_t n = h.AutoreplaceList.size();
  h.RegisterAutoreplace(u"(c)", u"C", u"", u"");
  h.RegisterAutoreplace(u":)", u"\u263A", u"", u"");
  // "(c)" is already in the list and is overwritten in place at index 0; only ":)" is appended, so
  // the list grows by one.
  ASSERT_EQ(h.AutoreplaceList.size(), n + 1);
  EXPECT_EQ(h.AutoreplaceList[0].Value, u"C");
  // An entry's key is the last character of its template, the one whose typing can complete it. An
  // empty template has no such character and is refused with an exception.
  EXPECT_EQ(h.AutoreplaceList.back().Key, u')');
  EXPECT_THROW(h.RegisterAutoreplace(u"", u"x", u"", u""), EHtmlEditorException);
}

// Proposes a word for exactly "wor" and an empty string otherwise, so "w" and "wo" bring no
// proposal and the third key does.
class TFixedPredictor : public IHtWordPredictor {
 public:
  String Predict(const String& Prefix, const String& Starts) override {
    LastPrefix = Prefix;
    return Starts == u"wor" ? String(u"world") : String();
  }
  void Parse(const String&) override {}
  void SavetoStream(TStream&) override {}
  void SavetoFile(const String&) override {}
  void LoadfromStream(TStream&) override {}
  void LoadfromFile(const String&) override {}
  String LastPrefix;
};

TEST(EditorTyping, ThePredictorProposesAndTabAcceptsTheRest) {
  auto p = std::make_shared<TFixedPredictor>();
  WordPredictor = p;
  // Clears the global on every way out of the test, so later tests run without a predictor. Being
  // declared before the host, it is destroyed after it.
  struct TReset {
    ~TReset() { WordPredictor.reset(); }
  } reset;
  TTestEditorHost h(u"<p id=a>hello </p>");
  CaretAt(h, u"a", 0, 7);
  Type(h, u"wor");
  EXPECT_EQ(h.FPredictedWord, u"world");
  EXPECT_EQ(h.FPredictedTail, u"ld");
  h.Shift = true;
  // With Shift held the proposal is refused but not discarded, since the next call can still
  // accept it.
  EXPECT_FALSE(h.AcceptPrediction());
  h.Shift = false;
  EXPECT_TRUE(h.AcceptPrediction());
  EXPECT_EQ(Body(h), "<p id=\"a\">hello world&nbsp;</p>");
  EXPECT_TRUE(h.FPredictedWord.empty());
  // The typed "wor", the accepted "ld" and the added space all go in one step.
  h.Undo();
  EXPECT_EQ(Body(h), "<p id=\"a\">hello </p>");
}

}  // namespace
}  // namespace ht

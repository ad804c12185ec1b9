// The document as text on laid-out documents (test canvas): lookups by id, attribute, tag index and character
// position, the word walk and word replacement, text search in both directions, form values written back into
// inputs, the selected text and HTML, the table of contents and the search result.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/form_values.h"
#include "document_test_helpers.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/html_parser.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// A form input with a plain value that counts how often it was written.
class TTestInput : public TBaseInputElement {
  HT_DECLARE_CLASS(TTestInput, TBaseInputElement)

 public:
  String V;
  int Writes = 0;
  String GetValue() override { return V; }
  void SetValue(const String& Value) override {
    V = Value;
    ++Writes;
  }
};
HT_DEFINE_CLASS(TTestInput)

// An element whose HTML cannot be written (a writer that fails half-way).
class TFailingElement : public TElement {
  HT_DECLARE_CLASS(TFailingElement, TElement)

 public:
  void FastInnerHTML(TFastString&) override { throw std::runtime_error("cannot write"); }
};
HT_DEFINE_CLASS(TFailingElement)

std::unique_ptr<THtDocument> LaidOut(const String& Html, Integer Width = 800) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  doc->CalcSize(Width, 600);
  return doc;
}

std::string U8(const String& S) { return Utf16ToUtf8(S); }

// An element as the cases name it: its id, its tag, its parent's name and ">#text" for a text node, "-" for nil.
std::string Name(TElement* E) {
  if (!E) return "-";
  const String id = E->GetAttribute(u"id");
  if (!id.empty()) return U8(id);
  if (E->IsTextNode()) return Name(E->Parent()) + ">#text";
  if (E->Parent() == nullptr) return "#document";
  return U8(E->Tag());
}

std::string Names(THtNodeList& List) {
  std::string out;
  for (Integer i = 0; i < List.Count(); ++i) out += (out.empty() ? "" : " ") + Name(AsElement(List.GetNode(i)));
  return out;
}

// "id" names an element, "id>k" its k-th child node.
TElement* Ref(THtDocument* Doc, const std::string& R) {
  const size_t gt = R.find('>');
  TElement* e = ById(Doc, Utf8ToUtf16(R.substr(0, gt)));
  if (!e || gt == std::string::npos) return e;
  return AsElement(e->GetNode(std::stoi(R.substr(gt + 1))));
}

// Every word of the document as "START:TEXT", LettersOnly as the walk is asked.
std::string AllWords(THtDocument* Doc, Boolean LettersOnly) {
  std::string out;
  THtWord w;
  for (Boolean found = LettersOnly ? Doc->GetNextWord(w, true) : Doc->GetFirstWord(w); found;
       found = Doc->GetNextWord(w, LettersOnly))
    out += (out.empty() ? "" : " ") + std::to_string(w.AbsoluteStart()) + ":" + U8(w.Text());
  return out;
}

TTestInput* AddInput(TElement* Parent, const String& Name, const String& Value) {
  auto* input = static_cast<TTestInput*>(AsElement(THtNode::NewNode(TTestInput::ClassRef()).release()));
  input->SetTag(u"input");
  input->TagType = htIdent;
  if (!Name.empty()) input->SetAttr(u"name", Name);
  input->V = Value;
  Parent->Add(input);
  return input;
}

// ---- Lookups ------------------------------------------------------------------------------------------------------

TEST(DocumentQueries, LookupsByIdAndAttributeNeverAnswerTheDocument) {
  auto doc = LaidOut(u"<p id=a class=x>one</p><p id=b>two</p><p id=a>three</p>");
  doc->SetAttr(u"id", u"b");
  doc->SetAttr(u"class", u"x");
  EXPECT_EQ(Name(doc->GetElementbyId(u"a")), "a");
  EXPECT_EQ(doc->GetElementbyId(u"a"), ById(doc.get(), u"a"));
  // The document carries the id too, but only the paragraph is found.
  EXPECT_EQ(Name(doc->GetElementbyId(u"b")), "b");
  EXPECT_EQ(doc->GetElementbyId(u"nosuch"), nullptr);
  EXPECT_EQ(doc->GetElementbyId(u"A"), nullptr);  // ids compare exactly
  {
    THtNodeList list(false);
    doc->GetElementsbyID(u"a", list);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Names(list), "a a");
  }
  {
    THtNodeList list(false);
    doc->GetElementsbyAttr(u"class", u"x", list);
    EXPECT_EQ(Names(list), "a");
  }
  {
    // An empty value collects every element without the attribute (text nodes too), never the document.
    THtNodeList list(false);
    doc->GetElementsbyAttr(u"id", u"", list);
    for (Integer i = 0; i < list.Count(); ++i) {
      TElement* e = AsElement(list.GetNode(i));
      EXPECT_NE(e, doc.get());
      EXPECT_TRUE(e->GetAttribute(u"id").empty());
    }
    Integer without = 0;
    for (TElement* e = doc->NextElement(); e; e = e->NextElement())
      if (e->GetAttribute(u"id").empty()) ++without;
    EXPECT_EQ(list.Count(), without);
    EXPECT_GE(without, 3);  // the three texts at least
  }
}

TEST(DocumentQueries, TagIndexStartsAtTheDocumentAndEndsWithNil) {
  auto doc = LaidOut(u"<p id=a>one <b id=b>two</b></p><p id=c>three</p>");
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(0), doc.get());
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(-1), nullptr);
  // Every tagged element is found again by its own index; text nodes have none.
  Integer tagged = 0;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
    if (e->Tag().empty()) continue;
    ++tagged;
    EXPECT_EQ(e->AbsoluteTagIndex(), tagged);
    EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(tagged), e) << Name(e);
  }
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(tagged + 1), nullptr);
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(1000000), nullptr);
}

TEST(DocumentQueries, CharacterPositionsFindTheirCaretStop) {
  // "abc" counts 0..3, the line break 3..5, "de" 5..7.
  auto doc = LaidOut(u"<p id=a>abc<br id=r>de</p><p id=b>fg</p>");
  struct Case {
    Integer value;
    Boolean right;
    const char* expected;
  } cases[] = {
      {-1, false, "-"},        {0, false, "a>#text"},    {2, false, "a>#text"},
      {3, false, "a>#text"},   {3, true, "r"},           {4, false, "r"},
      {5, false, "r"},         {6, false, "a>#text"},    {7, false, "a>#text"},
      {7, true, "b>#text"},    {8, false, "b>#text"},    {9, false, "b>#text"},
      {500, false, "b>#text"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Name(doc->GetElementbyAbsolutePosition(c.value, c.right)), c.expected)
        << c.value << (c.right ? " right" : "");
  // The last text's first character: its block, and the position inside the element.
  Integer pos = 8;
  THtLineBlock* block = doc->GetLineBlockbyAbsoluteCharPosition(pos);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Name(block->E), "b>#text");
  EXPECT_EQ(pos, 2);
  // Nothing before the document.
  pos = -1;
  EXPECT_EQ(doc->GetLineBlockbyAbsoluteCharPosition(pos), nullptr);
  EXPECT_EQ(pos, -1);
}

// ---- Words --------------------------------------------------------------------------------------------------------

TEST(DocumentQueries, WordWalkSkipsBlanksHiddenTextAndJoinsInlineParts) {
  struct Case {
    const char* what;
    const char16_t* html;
    Boolean lettersOnly;
    const char* expected;
  } cases[] = {
      {"no first word in blanks", u"<p>   </p><p> </p>", false, ""},
      {"words in order across blocks", u"<p>one two</p><p>three</p>", false, "1:one 5:two 8:three"},
      {"a word split by inline markup", u"<p>wo<b>rd</b> end</p>", false, "1:word 6:end"},
      {"numbers are words", u"<p>a 12 b</p>", false, "1:a 3:12 6:b"},
      {"letters only skips numbers", u"<p>a 12 b</p>", true, "1:a 6:b"},
      {"hidden text is no word", u"<p>one <span style='display:none'>two</span> three</p>", false, "1:one 6:three"},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.html);
    EXPECT_EQ(AllWords(doc.get(), c.lettersOnly), c.expected) << c.what;
    THtWord w;
    EXPECT_EQ(doc->GetFirstWord(w), std::string(c.expected).size() > 0) << c.what;
  }
}

TEST(DocumentQueries, ReplaceWordMovesToTheWordAtTheOldStart) {
  auto doc = LaidOut(u"<p id=p>alpha beta gamma</p><p>delta</p>");
  THtWord w;
  ASSERT_TRUE(doc->GetFirstWord(w));
  ASSERT_TRUE(doc->GetNextWord(w, false));
  ASSERT_EQ(U8(w.Text()), "beta");
  EXPECT_TRUE(doc->ReplaceWord(w, u"BETTER"));
  EXPECT_EQ(U8(w.Text()), "BETTER");
  EXPECT_EQ(w.AbsoluteStart(), 7);
  EXPECT_EQ(U8(ById(doc.get(), u"p")->InnerText()), "alpha BETTER gamma");
  // The following words are walked from the new one.
  ASSERT_TRUE(doc->GetNextWord(w, false));
  EXPECT_EQ(U8(w.Text()), "gamma");
  // Two words for one: the first of them.
  EXPECT_TRUE(doc->ReplaceWord(w, u"ga mma"));
  EXPECT_EQ(U8(w.Text()), "ga");
}

TEST(DocumentQueries, ReplacingTheLastWordByNothingAnswersFalse) {
  {
    auto doc = LaidOut(u"<p>one two</p>");
    THtWord w;
    ASSERT_TRUE(doc->GetFirstWord(w));
    ASSERT_TRUE(doc->GetNextWord(w, false));
    EXPECT_FALSE(doc->ReplaceWord(w, u""));
  }
  {
    // The only word gone: the walk finds none and W is emptied.
    auto doc = LaidOut(u"<p>solo</p>");
    THtWord w;
    ASSERT_TRUE(doc->GetFirstWord(w));
    EXPECT_FALSE(doc->ReplaceWord(w, u""));
    EXPECT_EQ(w.StartBlock, nullptr);
    EXPECT_EQ(w.EndBlock, nullptr);
  }
}

// ---- Text search --------------------------------------------------------------------------------------------------

TEST(DocumentQueries, FindTextDownAndUpReportsUnreversedPositions) {
  const char16_t* html = u"<p id=a>abc Abc abc</p><p id=b>xx ABC</p><p id=c>none</p>";
  struct Case {
    const char* what;
    const char16_t* text;
    Integer pos;
    const char* start;
    Boolean down, matchCase;
    const char* element;
    Integer found;
  } cases[] = {
      {"down from the start", u"abc", 1, "a>0", true, false, "a>#text", 1},
      {"down after the first hit", u"abc", 2, "a>0", true, false, "a>#text", 5},
      {"down with case", u"abc", 2, "a>0", true, true, "a>#text", 9},
      {"down into the next element", u"abc", 10, "a>0", true, false, "b>#text", 4},
      {"down with case finds nothing further", u"ABC", 5, "b>0", true, true, "-", 0},
      {"up from mid-text finds the occurrence to the left", u"abc", 8, "a>0", false, false, "a>#text", 5},
      {"up from mid-text, an occurrence ending at the start counts", u"abc", 7, "a>0", false, false, "a>#text", 5},
      {"up from mid-text skips what lies right of the start", u"abc", 6, "a>0", false, false, "a>#text", 1},
      {"up with case", u"abc", 8, "a>0", false, true, "a>#text", 1},
      {"up into the previous element finds its last occurrence", u"abc", 2, "b>0", false, false, "a>#text", 9},
      {"up from the caret after the last character", u"abc", 7, "b>0", false, false, "b>#text", 4},
      {"up from past the end searches the whole text", u"abc", 8, "b>0", false, false, "b>#text", 4},
      {"down from a non-text element", u"none", 1, "c", true, false, "c>#text", 1},
      {"nothing found", u"zzz", 1, "a>0", true, false, "-", 0},
  };
  auto doc = LaidOut(html);
  for (const Case& c : cases) {
    Integer pos = c.pos;
    TElement* start = Ref(doc.get(), c.start);
    TElement* found = doc->FindText(c.text, pos, start, c.down, c.matchCase);
    EXPECT_EQ(Name(found), c.element) << c.what;
    EXPECT_EQ(pos, c.found) << c.what;
  }
  Integer pos = 1;
  EXPECT_EQ(doc->FindText(u"abc", pos, nullptr, true, false), nullptr);
}

// ---- Forms --------------------------------------------------------------------------------------------------------

TEST(DocumentQueries, FormPutWritesEveryInputOfANameInAnyCase) {
  auto doc = LaidOut(u"<form id=f></form>");
  TElement* form = ById(doc.get(), u"f");
  TTestInput* a1 = AddInput(form, u"Color", u"red");
  TTestInput* a2 = AddInput(form, u"color", u"blue");
  TTestInput* b = AddInput(form, u"size", u"");
  TTestInput* unnamed = AddInput(form, u"", u"u");

  // Filling writes nothing back; the later input of a name gives the value; an empty value keeps its line.
  TFormValuesList* values = doc->FormValues();
  EXPECT_EQ(U8(values->Text()), "color=blue\nsize=\n");
  EXPECT_EQ(a1->Writes + a2->Writes + b->Writes + unnamed->Writes, 0);
  EXPECT_EQ(values, doc->FormValues());

  // One line changes every input of the name, whatever its case.
  TStringList set;
  set.Add(u"COLOR=green");
  doc->SetFormValues(set);
  EXPECT_EQ(U8(a1->V), "green");
  EXPECT_EQ(U8(a2->V), "green");
  EXPECT_EQ(b->Writes, 0);
  EXPECT_EQ(unnamed->Writes, 0);

  // An empty value is written too, and a field that was empty can be filled.
  set.Clear();
  set.Add(u"color=");
  set.Add(u"SIZE=12");
  doc->SetFormValues(set);
  EXPECT_EQ(U8(a1->V), "");
  EXPECT_EQ(U8(a2->V), "");
  EXPECT_EQ(U8(b->V), "12");

  // A line without a name never reaches the unnamed input; a name no input has changes nothing.
  set.Clear();
  set.Add(u"=x");
  set.Add(u"nosuch=1");
  doc->SetFormValues(set);
  EXPECT_EQ(U8(unnamed->V), "u");
  EXPECT_EQ(unnamed->Writes, 0);

  // The list's own Put writes through; while the document refills it, it does not.
  values = doc->FormValues();
  const Integer at = values->IndexOfName(u"size");
  ASSERT_GE(at, 0);
  values->Put(at, u"size=7");
  EXPECT_EQ(U8(b->V), "7");
  const int writes = b->Writes;
  values->FUpdating = true;
  values->Put(at, u"size=8");
  values->FUpdating = false;
  EXPECT_EQ(b->Writes, writes);
  EXPECT_EQ(U8(b->V), "7");
}

TEST(DocumentQueries, FormValidFollowsTheInvalidPseudoClassOfInputs) {
  auto doc = LaidOut(u"<form id=f><p id=p>x</p></form>");
  EXPECT_TRUE(doc->FormValid());
  TTestInput* input = AddInput(ById(doc.get(), u"f"), u"n", u"v");
  doc->RecalcStyles();
  EXPECT_TRUE(doc->FormValid());
  // Another element's :invalid does not count.
  ById(doc.get(), u"p")->SetPseudoClass(pcInvalid, true, false);
  EXPECT_TRUE(doc->FormValid());
  input->SetPseudoClass(pcInvalid, true, false);
  EXPECT_FALSE(doc->FormValid());
  input->SetPseudoClass(pcInvalid, false, false);
  EXPECT_TRUE(doc->FormValid());
}

// ---- Selected text and HTML ---------------------------------------------------------------------------------------

TEST(DocumentQueries, SelectedTextSeparatesBlocksByCrLfAndCellsByABlank) {
  struct Case {
    const char* what;
    const char16_t* html;
    const char* start;  // "id" or "id>k" (the k-th child node of id)
    Integer startPos;
    const char* end;
    Integer endPos;
    const char* expected;
  } cases[] = {
      {"two paragraphs, one CR LF", u"<p id=a>one</p><p id=b>two</p>", "a>0", 2, "b>0", 3, "ne\r\ntw"},
      {"two cells, one blank", u"<table><tr><td id=a>one</td><td id=b>two</td></tr></table>", "a>0", 1, "b>0", 4,
       "one two"},
      {"a line break", u"<p id=a>one<br>two</p><p id=b>x</p>", "a>0", 1, "a>2", 4, "one\r\ntwo"},
      {"one text", u"<p id=a>one two</p>", "a>0", 5, "a>0", 8, "two"},
      {"list items", u"<ul><li id=a>one</li><li id=b>two</li></ul>", "a>0", 1, "b>0", 4, "one\r\ntwo"},
      {"a block at the start adds no line break before the text", u"<div id=d><p id=a>one</p></div>", "d", 0,
       "a>0", 4, "one"},
      {"rows: a line break each, no blank at a row's end",
       u"<table><tr><td id=a>a</td><td>b</td></tr><tr><td>c</td><td id=d>d</td></tr></table>", "a>0", 1, "d>0", 2,
       "a b\r\nc d"},
      {"cells selected whole start without a blank", u"<table><tr><td id=a>one</td><td id=b>two</td></tr></table>",
       "a", 0, "b", 1, "one two"},
      {"a block of cells from its top right to its bottom left corner",
       u"<table><tr><td>a</td><td id=b>b</td><td>x</td></tr><tr><td id=c>c</td><td>d</td><td>y</td></tr></table>",
       "b", 0, "c", 1, "a b\r\nc d"},
      {"an empty block at the end adds no line break", u"<p id=a>one</p><div id=e></div><p>z</p>", "a>0", 1, "e",
       1, "one"},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.html);
    TDocSelection& sel = *doc->Selection;
    sel.StartPos = c.startPos;
    sel.SetStartElement(Ref(doc.get(), c.start));
    sel.EndPos = c.endPos;
    sel.SetEndElement(Ref(doc.get(), c.end));
    EXPECT_EQ(U8(doc->SelectedText()), c.expected) << c.what;
  }
}

TEST(DocumentQueries, SelectedTextOfAllAndOfNothing) {
  auto doc = LaidOut(u"<p>one</p><p>two <b>three</b></p>");
  EXPECT_EQ(U8(doc->SelectedText()), "");
  EXPECT_EQ(U8(doc->GetSelectedHTML()), "");
  doc->Selection->SelectAll();
  EXPECT_EQ(U8(doc->SelectedText()), "one\r\ntwo three");
  const std::string html = U8(doc->GetSelectedHTML());
  EXPECT_NE(html.find("<b>three</b>"), std::string::npos) << html;
  EXPECT_FALSE(doc->FSelectionOnly);
}

TEST(DocumentQueries, SelectedHtmlClearsTheSelectionOnlyFlagWhenWritingFails) {
  auto doc = LaidOut(u"<p id=p>one</p>");
  TElement* failing = AsElement(THtNode::NewNode(TFailingElement::ClassRef()).release());
  failing->SetTag(u"span");
  failing->TagType = htIdent;
  ById(doc.get(), u"p")->Add(failing);
  doc->Selection->SelectAll();
  EXPECT_THROW((void)doc->GetSelectedHTML(), std::runtime_error);
  EXPECT_FALSE(doc->FSelectionOnly);
}

// ---- Generated HTML -----------------------------------------------------------------------------------------------

TEST(DocumentQueries, TableOfContentsKeepsHeadingQuotesInsideTheContentAttribute) {
  struct Case {
    const char* what;
    const char16_t* html;
    const char* expected;
  } cases[] = {
      {"headings h1 to h5 in order", u"<h1>One</h1><p>x</p><h3>Three</h3><h6>six</h6><h5>Five</h5>",
       "<h1 content=\"One\">One</h1><h3 content=\"Three\">Three</h3><h5 content=\"Five\">Five</h5>"},
      {"markup characters escaped", u"<h2>a &lt;b&gt; &amp; c</h2>",
       "<h2 content=\"a &lt;b&gt; &amp; c\">a &lt;b&gt; &amp; c</h2>"},
      {"a quote stays in the attribute", u"<h2>say \"hi\"</h2>",
       "<h2 content=\"say &quot;hi&quot;\">say \"hi\"</h2>"},
      {"the same entry wherever the heading stands", u"<p>x</p><h4> Four  </h4><div><h4>Four</h4></div>",
       "<h4 content=\"Four\">Four</h4><h4 content=\"Four\">Four</h4>"},
      {"no headings", u"<p>text</p>", ""},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.html);
    EXPECT_EQ(U8(doc->CreateTableofContents()), c.expected) << c.what;
  }
  // A heading written to add an attribute adds none: the generated element has only its content attribute.
  auto doc = LaidOut(u"<h2>x\" onclick=\"alert(1)</h2>");
  auto toc = LaidOut(doc->CreateTableofContents());
  TElement* h2 = nullptr;
  for (TElement* e = toc.get(); e; e = e->NextElement())
    if (e->Tag() == u"h2") h2 = e;
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(U8(h2->GetAttribute(u"onclick")), "");
  EXPECT_EQ(U8(h2->GetAttribute(u"content")), "x\" onclick=\"alert(1)");
}

TEST(DocumentQueries, SearchResultListsHitsInOrderWithContext) {
  struct Case {
    const char* what;
    const char16_t* html;
    const char16_t* words;
    const char* expected;
  } cases[] = {
      {"no hit", u"<p>alpha</p>", u"beta", "<h3>-</h3>"},
      {"only blanks", u"<p>alpha</p>", u"   ", "<h3>-</h3>"},
      {"one hit", u"<p id=p>say Hello there</p>", u"hello",
       "<p>1. <a href=\"0\" pos=\"0\" charpos=\"5\">say <span>Hello</span> there</a></p>"},
      {"search order: every hit of the first word, then of the second", u"<p>b a b a</p>", u" a  b ",
       "<p>1. <a href=\"0\" pos=\"0\" charpos=\"3\">b <span>a</span> b a</a></p>"
       "<p>2. <a href=\"1\" pos=\"0\" charpos=\"7\">b a b <span>a</span></a></p>"
       "<p>3. <a href=\"2\" pos=\"0\" charpos=\"1\"><span>b</span> a b a</a></p>"
       "<p>4. <a href=\"3\" pos=\"0\" charpos=\"5\">b a <span>b</span> a</a></p>"},
      {"the heading once, before the first hit under it", u"<h2>Part &lt;1&gt;</h2><p>x</p><p>y x</p>", u"x",
       "<h2>Part &lt;1&gt;</h2><p>1. <a href=\"0\" pos=\"8\" charpos=\"1\"><span>x</span></a></p>"
       "<p>2. <a href=\"1\" pos=\"9\" charpos=\"3\">y <span>x</span></a></p>"},
      {"a heading without hits is dropped", u"<h2>One</h2><p>a</p><h2>Two</h2><p>b</p>", u"b",
       "<h2>Two</h2><p>1. <a href=\"0\" pos=\"7\" charpos=\"1\"><span>b</span></a></p>"},
      {"snippet text escaped", u"<p>a&lt;b x</p>", u"x",
       "<p>1. <a href=\"0\" pos=\"0\" charpos=\"5\">a&lt;b <span>x</span></a></p>"},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.html);
    EXPECT_EQ(U8(doc->CreateSearchResult(c.words, true)), c.expected) << c.what;
    // AllWords changes nothing.
    EXPECT_EQ(doc->CreateSearchResult(c.words, true), doc->CreateSearchResult(c.words, false)) << c.what;
  }
}

TEST(DocumentQueries, SearchContextStartsAtASeparatorWithinSixtyCharacters) {
  // 40 letters, a blank, 40 letters, the hit: the context goes back to the blank, 40 characters before the hit.
  const String a(40, u'a'), b(40, u'b');
  {
    auto doc = LaidOut(u"<p>" + a + u" " + b + u"HIT" + u"</p>");
    const std::string r = U8(doc->CreateSearchResult(u"hit", false));
    EXPECT_NE(r.find("charpos=\"82\"> " + U8(b) + "<span>HIT</span>"), std::string::npos) << r;
  }
  {
    // Without a separator the context stops 60 characters before the hit; 50 characters follow it.
    const String run(100, u'c');
    auto doc = LaidOut(u"<p>" + run + u"HIT" + run + u"</p>");
    const std::string r = U8(doc->CreateSearchResult(u"hit", false));
    EXPECT_NE(r.find("charpos=\"101\">" + std::string(60, 'c') + "<span>HIT</span>" + std::string(50, 'c') + "</a>"),
              std::string::npos)
        << r;
  }
}

TEST(DocumentQueries, SpellCheckingAsksForEveryWordOnceBesideTheDocumentWideWalk) {
  // The document's word walk runs over the whole document; the paint's spell check of each flow stays within the
  // flow, so each word is asked for once.
  auto doc = LaidOut(u"<p>hello world</p><div>again <b>here</b></div>");
  std::vector<std::string> asked;
  doc->SpellChecking = true;
  doc->OnSpellCheck = [&asked](TElement*, const String& Word) {
    asked.push_back(U8(Word));
    return true;
  };
  TObject target;
  const TRect view{0, 0, 800, 600};
  doc->Draw(&target, view, view, 0, 0, 0);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"again", "hello", "here", "world"}));
}

}  // namespace
}  // namespace ht

// The editing schema and the fragment analyzer: which tag may stand under which parent (choices, sequences, groups
// and their limits, parents the schema does not define, hostile schemas), the editor asking the schema, and what the
// analyzer finds in a fragment.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/editor_schema.h"
#include "editor/core/html_analyzer.h"
#include "editor/editor_test_host.h"
#include "markup/node.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// Each element stands for one case: "p" has an unlimited choice plus a group, "ul" a choice
// limited to 2, "table" a sequence with a limit per element, "span" nothing but a group. "em"
// refers to a group that is never defined, "pre" has no type, and "loop" and "loop2" refer to each
// other, with "x" to be found only in "loop2". "div" is left out on purpose, since the tests need
// a parent the schema does not know. Adding or changing an element here alters the answers
// expected in several tests below.
constexpr const char16_t* kSchema =
    u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    u"  <xs:element name=\"p\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">\n"
    u"    <xs:element ref=\"b\"/><xs:element ref=\"i\"/><xs:group ref=\"inline\"/>\n"
    u"  </xs:choice></xs:complexType></xs:element>\n"
    u"  <xs:element name=\"ul\"><xs:complexType><xs:choice maxOccurs=\"2\">\n"
    u"    <xs:element ref=\"li\"/><xs:element ref=\"p\"/>\n"
    u"  </xs:choice></xs:complexType></xs:element>\n"
    u"  <xs:element name=\"table\"><xs:complexType><xs:sequence>\n"
    u"    <xs:element ref=\"caption\" maxOccurs=\"1\"/><xs:element ref=\"tbody\" maxOccurs=\"unbounded\"/>\n"
    u"  </xs:sequence></xs:complexType></xs:element>\n"
    u"  <xs:element name=\"span\"><xs:complexType><xs:group ref=\"inline\"/></xs:complexType></xs:element>\n"
    u"  <xs:element name=\"em\"><xs:complexType><xs:group ref=\"nothing\"/></xs:complexType></xs:element>\n"
    u"  <xs:element name=\"pre\"/>\n"
    u"  <xs:group name=\"inline\"><xs:choice><xs:element ref=\"span\"/><xs:element ref=\"a\"/></xs:choice></xs:group>\n"
    u"  <xs:element name=\"cite\"><xs:complexType><xs:group ref=\"loop\"/></xs:complexType></xs:element>\n"
    u"  <xs:group name=\"loop\"><xs:choice><xs:group ref=\"loop2\"/></xs:choice></xs:group>\n"
    u"  <xs:group name=\"loop2\"><xs:choice><xs:group ref=\"loop\"/><xs:element ref=\"x\"/></xs:choice></xs:group>\n"
    u"</xs:schema>";

// A parent node with the given tag and children (tags; "" for a text node).
std::unique_ptr<THtmlNode> Parent(const String& Tag, std::initializer_list<const char16_t*> Children = {}) {
  std::unique_ptr<THtmlNode> p = THtmlNode::CreateTagged(Tag);
  for (const char16_t* c : Children) {
    std::unique_ptr<THtmlNode> n = THtmlNode::CreateTagged(c);
    if (!*c) n->SetContent(u"text");
    // release() gives up ownership here, so from this call on the child belongs to the tree under
    // p.
    p->AddNode(n.release());
  }
  return p;
}

TEST(EditorSchema, AnswersByTheParentsContentModel) {
  const THtEditorSchema schema(kSchema);
  struct TCase {
    const char* Name;
    std::unique_ptr<THtmlNode> P;
    const char16_t* Tag;
    Boolean Expected;
  };
  // The limits count differently. A choice counts its tagged children together: "ul" with "li" and
  // a text has 1 of 2 and takes another, while "li" and "p" make 2 of 2 and refuse a further "li",
  // though only one is there. A sequence counts for each element: one "caption" fills its limit of
  // 1, while two "tbody" leave room for more.
  TCase cases[] = {
      {"a choice's element", Parent(u"p"), u"b", true},
      {"a tag the choice does not name", Parent(u"p"), u"table", false},
      {"an element of a group in the choice", Parent(u"p"), u"a", true},
      {"tags compare case-sensitively", Parent(u"p"), u"B", false},
      {"an undefined parent accepts anything", Parent(u"div"), u"table", true},
      {"a parent defined without a type accepts anything", Parent(u"pre"), u"table", true},
      {"a choice under its limit", Parent(u"ul", {u"li", u""}), u"li", true},
      {"a choice at maxOccurs 2 refuses a third tagged child of any tag", Parent(u"ul", {u"li", u"p"}), u"li", false},
      {"a sequence element", Parent(u"table"), u"caption", true},
      {"a sequence element with maxOccurs 1 refuses a second", Parent(u"table", {u"caption"}), u"caption", false},
      {"a sequence element without a limit", Parent(u"table", {u"tbody", u"tbody"}), u"tbody", true},
      {"a tag the sequence does not name", Parent(u"table"), u"tr", false},
      {"a group as the whole content model", Parent(u"span"), u"span", true},
      {"a group that is not defined refuses", Parent(u"em"), u"b", false},
      {"groups that refer to each other answer without end", Parent(u"cite"), u"x", true},
      {"a cycle with nothing to find refuses", Parent(u"cite"), u"y", false},
  };
  // The nodes stay owned by the cases array; the schema only gets a pointer to look at.
  for (TCase& c : cases) EXPECT_EQ(schema.CanAddTag(c.P.get(), c.Tag), c.Expected) << c.Name;
}

TEST(EditorSchema, TextThatIsNoXmlAllowsEverything) {
  for (const char16_t* text : {u"", u"not xml at all", u"<xs:schema><xs:element name=\"p\">", u"<<<>>>"}) {
    const THtEditorSchema schema(text);
    // kSchema refuses this very pair, a "table" in a "p", so a true answer shows that no rule came
    // out of the text.
    EXPECT_TRUE(schema.CanAddTag(Parent(u"p").get(), u"table")) << Utf16ToUtf8(text);
  }
}

TEST(EditorSchema, AMaxOccursThatIsNoNumberIsRefusedAndTheOldSchemaStays) {
  TTestEditorHost h(u"<p id=a>x</p><div id=d>y</div>");
  EXPECT_TRUE(h.CanAddTag(u"table", h.ById(u"a"))) << "without a schema everything is allowed";
  h.SetEditSchema(kSchema);
  EXPECT_FALSE(h.CanAddTag(u"table", h.ById(u"a")));
  EXPECT_TRUE(h.CanAddTag(u"b", h.ById(u"a")));
  // "many" cannot be converted to a number, and the exception must leave before the schema in
  // force is replaced.
  EXPECT_THROW(h.SetEditSchema(u"<xs:schema><xs:element name=\"div\"><xs:complexType><xs:choice maxOccurs=\"many\">"
                               u"<xs:element ref=\"p\"/></xs:choice></xs:complexType></xs:element></xs:schema>"),
               EConvertError);
  // The rejected schema defines only "div". Had it been taken over, "p" would be an undefined
  // parent and would accept the table.
  EXPECT_FALSE(h.CanAddTag(u"table", h.ById(u"a"))) << "the old schema is kept";
  // The reverse check: kSchema does not define "div", so it accepts the table, whereas the
  // rejected schema would allow nothing but "p" there.
  EXPECT_TRUE(h.CanAddTag(u"table", h.ById(u"d")));
  h.SetEditSchema(u"");
  EXPECT_TRUE(h.CanAddTag(u"table", h.ById(u"a"))) << "an empty text removes the schema";
}

TEST(EditorSchema, CommandsAskTheSchema) {
  // A list may not stand in the body: the paragraph stays a paragraph, and no undo step is left.
  TTestEditorHost h(u"<p id=a>abc</p>");
  // The body may hold "p" and "blockquote" only, so the "ul" that the list command needs is
  // refused.
  h.SetEditSchema(u"<xs:schema><xs:element name=\"body\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
                  u"<xs:element ref=\"p\"/><xs:element ref=\"blockquote\"/></xs:choice></xs:complexType></xs:element>"
                  u"</xs:schema>");
  (void)h.CarettoElement(h.ById(u"a")->NextLineElement(), 2, true, false);
  h.SetListStyle(u"ul", u"");
  EXPECT_EQ(Utf16ToUtf8(h.Doc->Body()->GetInnerHTML()), "<p id=\"a\">abc</p>");
  // JoinBlocks stops at a child the target refuses and keeps the block with what is left.
  TTestEditorHost j(u"<div id=t><b>x</b></div><div id=s><b>1</b><i>2</i><b>3</b></div>");
  // Only "b" may stand in a "div", so of the three children of "s" the "i" in the middle is the
  // one refused.
  j.SetEditSchema(u"<xs:schema><xs:element name=\"div\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
                  u"<xs:element ref=\"b\"/></xs:choice></xs:complexType></xs:element></xs:schema>");
  TElement* t = j.ById(u"t");
  j.JoinBlocks(j.ById(u"s"), t, AsElement(t->LastChild()), true);
  // The first "b" moves and the "i" ends the joining. The last "b" would be allowed but stays as
  // well: taking it past the "i" would change the order of the content.
  EXPECT_EQ(Utf16ToUtf8(j.Doc->Body()->GetInnerHTML()),
            "<div id=\"t\"><b>x</b><b>1</b></div><div id=\"s\"><i>2</i><b>3</b></div>");
}

struct TFragmentCase {
  const char16_t* Html;
  Boolean Plain, Blocks, Inline, Cells, Single;
  const char* Leading;
  const char* Trailing;
  const char* RootTag;
};

TEST(HtmlAnalyzer, FindsWhatAFragmentConsistsOf) {
  // Loose text beside a block does not count as inline content, see "a", "c" around the paragraph.
  // Line breaks after a lone paragraph neither make it less single nor count as trailing text, but
  // a comment before it does end its being single. Leading text is empty where an element comes
  // first, and trailing text keeps its blank, as in " text".
  const TFragmentCase cases[] = {
      {u"<p>one</p>", false, true, false, false, true, "", "", "p"},
      {u"plain words", true, false, false, false, false, "plain words", "plain words", ""},
      {u"a<p>b</p>c", false, true, false, false, false, "a", "c", ""},
      {u"<b>bold</b> text", false, false, true, false, false, "", " text", ""},
      {u"<table><tr><td>x</td></tr></table>", false, true, false, true, true, "", "", "table"},
      {u"<p>a</p>\n\n", false, true, false, false, true, "", "", "p"},
      {u"<p>a</p><p>b</p>", false, true, false, false, false, "", "", ""},
      // A single inline element becomes the root; its text counts as leading and trailing text.
      {u"<span style=\"color:red\">x</span>", false, false, true, false, false, "x", "x", "span"},
      {u"<!-- note --><p>x</p>", false, true, false, false, false, "", "", ""},
      {u"", true, false, false, false, false, "", "", ""},
  };
  for (const TFragmentCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    const THtmlAnalyzer a(c.Html);
    EXPECT_EQ(a.PlainText(), c.Plain);
    EXPECT_EQ(a.HasBlocks(), c.Blocks);
    EXPECT_EQ(a.HasInline(), c.Inline);
    EXPECT_EQ(a.HasTableCells(), c.Cells);
    EXPECT_EQ(a.SingleBlock(), c.Single);
    EXPECT_EQ(Utf16ToUtf8(a.LeadingText()), c.Leading);
    EXPECT_EQ(Utf16ToUtf8(a.TrailingText()), c.Trailing);
    // The root carries a tag only where one element makes up the fragment; with several nodes side
    // by side it is an untagged holder for them.
    EXPECT_EQ(Utf16ToUtf8(a.Root()->Tag()), c.RootTag);
  }
}

TEST(HtmlAnalyzer, ChangesBeforeInsertion) {
  THtmlAnalyzer a(u"a<p>b</p>c");
  a.DeleteLeadingText();
  a.DeleteTrailingText();
  EXPECT_EQ(Utf16ToUtf8(a.Root()->GetInnerHTML()), "<p>b</p>");
  // Items are wrapped run by run: the blank between the first two does not end their run and goes
  // into the list with them, while the paragraph does, so "three" gets a list of its own.
  THtmlAnalyzer items(u"<li>one</li> <li>two</li><p>x</p><li>three</li>");
  items.CheckListItems();
  EXPECT_EQ(Utf16ToUtf8(items.Root()->GetInnerHTML()), "<ul><li>one</li> <li>two</li></ul><p>x</p><ul><li>three</li></ul>");
  // True although the lists share the top level with a paragraph.
  EXPECT_TRUE(items.HasRootTag(u"ul"));
  // The items now stand one level down inside the lists, so the search has to go below the top
  // level.
  EXPECT_NE(items.FindNode(u"li"), nullptr);
  // Bold pasted into bold loses its own "b"; one with attributes, or formatting not inherited, stays.
  TTestEditorHost h(u"<p><b id=b>x</b></p>");
  THtmlAnalyzer f(u"<b>one</b><b class=k>two</b><i>three</i>");
  // What is inherited is judged from the element inside "b", where the caret would be. Only the
  // tag goes and its text stays: "one" is left bare, while "i" is kept because no "i" surrounds
  // the caret.
  f.RemoveInheritedFormatting(h.ById(u"b")->NextLineElement());
  EXPECT_EQ(Utf16ToUtf8(f.Root()->GetInnerHTML()), "one<b class=\"k\">two</b><i>three</i>");
}

TEST(HtmlAnalyzer, NeedsBlockSplitByTheCaretsBlock) {
  TTestEditorHost h(u"<p id=p>x</p><div id=d>x</div><table><tr><td id=c>x</td></tr></table><li id=l>x</li>"
                    u"<h2 id=h>x</h2>");
  struct TCase {
    const char16_t* Fragment;
    const char16_t* At;
    // The answer depends on both sides. A paragraph splits a "p", which cannot hold another, but
    // fits into a "div" or a cell. A list splits a "p" yet nests in an "li", whereas a bare "li"
    // splits the "li" around the caret even when inline content comes before it. Purely inline
    // content never splits in these cases.
    Boolean Expected;
  } cases[] = {
      {u"<p>one</p>", u"p", true},       {u"<p>one</p>", u"d", false},   {u"<p>one</p>", u"c", false},
      {u"<ul><li>a</li></ul>", u"p", true}, {u"<ul><li>a</li></ul>", u"l", false},
      {u"<b>a</b><li>b</li>", u"l", true}, {u"<b>bold</b>", u"p", false}, {u"<blockquote>q</blockquote>", u"h", true},
  };
  for (const TCase& c : cases) {
    const THtmlAnalyzer a(c.Fragment);
    // The caret position is the first line element inside the block, not the block itself, so the
    // analyzer has to find the enclosing block on its own.
    EXPECT_EQ(a.NeedsBlockSplit(h.ById(c.At)->NextLineElement()), c.Expected)
        << Utf16ToUtf8(c.Fragment) << " at " << Utf16ToUtf8(c.At);
  }
}

// Unlike the schema, which tells "B" from "b", this comparison ignores case. "em" against "I"
// needs both rules at once: the pair counts as one format, and the case differs.
TEST(EditorSchema, SameFormatTagTreatsEquivalentTagsAlike) {
  EXPECT_TRUE(SameFormatTag(u"STRONG", u"b"));
  EXPECT_TRUE(SameFormatTag(u"em", u"I"));
  EXPECT_TRUE(SameFormatTag(u"del", u"strike"));
  EXPECT_FALSE(SameFormatTag(u"b", u"i"));
}

}  // namespace
}  // namespace ht

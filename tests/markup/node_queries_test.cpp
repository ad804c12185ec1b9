/*
 * Pins down what the query, typed attribute and text methods of THtmlNode return, on small trees
 * built by hand rather than parsed. Each test keeps its root on the stack, hangs children below
 * it, mostly through Child, and reads the results back from the same nodes. Much of the attention
 * goes to absent and empty attributes, which some methods treat alike and others tell apart. Order
 * matters within a test, since later checks build on attributes stored by earlier lines.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "markup/attributes.h"
#include "markup/node.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Appends a new child at the end of parent's list. The downcast holds because AddChild is handed
// THtmlNode's own class reference, so that is the class it creates.
THtmlNode* Child(THtNode* parent, const char16_t* tag) {
  THtNode* child = parent->AddChild(THtmlNode::ClassRef());
  child->SetTag(tag);
  return static_cast<THtmlNode*>(child);
}

TEST(NodeQueries, AttributeAccessWithoutAList) {
  THtmlNode node;
  EXPECT_EQ(node.GetAttribute(u"x"), u"");
  EXPECT_FALSE(node.HasAttribute(u"x"));
  node.SetAttr(u"x", u"");
  // The result tells whether the stored value changed. Writing an empty value over an absent
  // attribute changes nothing, and neither does writing 1 over 1 below, where X and x are the same
  // name.
  EXPECT_FALSE(node.SetAttribute(u"x", u""));
  EXPECT_EQ(node.Attributes(), nullptr);  // nothing was created
  EXPECT_TRUE(node.HasAttributeValue(u"x", u""));
  EXPECT_FALSE(node.HasAttributeValue(u"x", u"1"));
  EXPECT_TRUE(node.SetAttribute(u"X", u"1"));
  EXPECT_FALSE(node.SetAttribute(u"x", u"1"));
  EXPECT_TRUE(node.HasAttributeValue(u"x", u"1"));
  EXPECT_FALSE(node.HasAttributeValue(u"x", u""));
  // An empty style is stored once a list exists.
  node.SetSelfStyle(u"");
  EXPECT_TRUE(node.HasAttribute(u"style"));
  node.SetStyleClass(u"a b");
  EXPECT_EQ(node.StyleClass(), u"a b");
  node.SetStyleClass(u"");
  // An empty class removes the attribute, while the empty style above stays; the text expected at
  // the end therefore has style but no class.
  EXPECT_FALSE(node.HasAttribute(u"class"));
  node.SetId(u"main");
  EXPECT_EQ(node.Id(), u"main");
  THtmlNode copy;
  copy.SetAttr(u"keep", u"1");
  copy.CopyAttributesFrom(&node);
  EXPECT_EQ(copy.Attributes()->AsString(), u"id=\"main\" keep=\"1\" style=\"\" x=\"1\"");
}

TEST(NodeQueries, TypedNumbersAndFlags) {
  THtmlNode node;
  EXPECT_THROW(node.GetAttrI(u"n"), EConvertError);
  EXPECT_EQ(node.GetAttrF(u"n"), 0);
  node.SetAttrI(u"n", -42);
  EXPECT_EQ(node.GetAttrI(u"n"), -42);
  node.SetAttr(u"n", u"4x");
  EXPECT_THROW(node.GetAttrI(u"n"), EConvertError);

  struct FloatCase {
    double value;
    const char16_t* attrF;   // SetAttrF: at most two decimals
    const char16_t* general;  // SetFloat: up to 15 significant digits
  };
  // 1.375 is exact in binary, so it is a true tie at two decimals and goes up to 1.38. 0.1 + 0.2
  // lies slightly above 0.3, which 15 digits hide. Other rows sit at the borders of SetFloat's
  // exponent form: 123456789012345 has 15 digits and stays plain, while 1e15 has 16 and becomes
  // 1E15; 0.0001 stays plain, while 0.00001 becomes 1E-5.
  const FloatCase floats[] = {
      {2.0, u"2", u"2"},           {1.25, u"1.25", u"1.25"},     {-0.5, u"-0.5", u"-0.5"},
      {1.375, u"1.38", u"1.375"},  {0.1 + 0.2, u"0.3", u"0.3"},  {123456.789, u"123456.79", u"123456.789"},
      {1e20, u"100000000000000000000", u"1E20"}, {1.5e-7, u"0", u"1.5E-7"}, {0.00001, u"0", u"1E-5"},
      {0.0001, u"0", u"0.0001"},   {0.00012, u"0", u"0.00012"}, {1e15, u"1000000000000000", u"1E15"},
      {123456789012345.0, u"123456789012345", u"123456789012345"},
  };
  // The user's locale must not leak into markup, even one with a decimal comma.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because the next setlocale call may overwrite the text the returned pointer
  // leads to.
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const FloatCase& c : floats) {
    node.SetAttrF(u"f", c.value);
    EXPECT_EQ(node.GetAttribute(u"f"), c.attrF) << c.value;
    node.SetFloat(u"g", c.value);
    EXPECT_EQ(node.GetAttribute(u"g"), c.general) << c.value;
  }
  // The locale belongs to the whole process, so leaving it changed would affect the tests that run
  // afterwards.
  std::setlocale(LC_NUMERIC, saved.c_str());
  node.SetAttr(u"f", u"2.5");
  EXPECT_EQ(node.GetAttrF(u"f"), 2.5);
  EXPECT_EQ(node.GetFloat(u"f"), 2.5);

  struct BoolCase {
    const char16_t* text;
    bool value;
  };
  for (BoolCase c : {BoolCase{u"1", true}, BoolCase{u"true", true}, BoolCase{u"on", true}, BoolCase{u"TRUE", false},
                     BoolCase{u"yes", false}, BoolCase{u"", false}}) {
    node.SetAttr(u"b", c.text);
    EXPECT_EQ(node.GetAttrB(u"b"), c.value) << String(c.text).size();
  }
  node.SetAttrB(u"b", true);
  EXPECT_EQ(node.GetAttribute(u"b"), u"1");
  node.SetAttrB(u"b", false);
  EXPECT_EQ(node.GetAttribute(u"b"), u"0");
}

TEST(NodeQueries, DatesAndTimesRoundTripToTheSecond) {
  THtmlNode node;
  EXPECT_EQ(node.GetDate(u"d"), 0);
  EXPECT_EQ(node.GetDateTime(u"d"), 0);
  const TDateTime values[] = {
      EncodeDate(2026, 12, 13) + EncodeTime(15, 40, 59, 0),
      EncodeDate(1999, 1, 2) + EncodeTime(0, 0, 1, 0),
      EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 0),
  };
  // A TDateTime counts days, so a second is 1/86400 and the tolerance is half of that. The whole
  // part is the date, which SetDate keeps, and the fraction is the time. At 23:59:59 an error of
  // one second upwards would already land on the next day.
  for (TDateTime v : values) {
    node.SetDateTime(u"dt", v);
    EXPECT_NEAR(node.GetDateTime(u"dt"), v, 0.5 / 86400) << Utf16ToUtf8(node.GetAttribute(u"dt"));
    node.SetDate(u"d", v);
    EXPECT_EQ(node.GetDate(u"d"), Trunc(v));
    node.SetTime(u"t", v);
    EXPECT_NEAR(node.GetTime(u"t"), v - Trunc(v), 0.5 / 86400);
  }
  node.SetDateTime(u"dt", EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0));
  EXPECT_EQ(node.GetAttribute(u"dt"), u"2026-03-04T05:06:07");
  node.SetAttr(u"bad", u"tomorrow");
  EXPECT_ANY_THROW(node.GetDate(u"bad"));
}

TEST(NodeQueries, NameQueries) {
  THtmlNode root;
  root.SetTag(u"table");  // FindNode never returns the node itself
  THtmlNode* t1 = Child(&root, u"table");
  THtmlNode* tr1 = Child(t1, u"tr");
  THtmlNode* td1 = Child(tr1, u"td");
  THtmlNode* td2 = Child(tr1, u"td");
  td2->SetAttr(u"class", u"x");
  THtmlNode* t2 = Child(&root, u"table");
  Child(t2, u"tr")->SetAttr(u"id", u"second");
  THtNode* text = root.AddChild(THtmlNode::ClassRef());
  text->SetContent(u"t");

  EXPECT_EQ(root.FindNode(u"table"), t1);
  EXPECT_EQ(root.FindNode(u"td"), td1);
  EXPECT_EQ(td1->FindNode(u"td"), nullptr);
  EXPECT_EQ(root.FindNode(u"nothing"), nullptr);
  EXPECT_EQ(root.NodebyName(u"table/tr"), tr1);  // only the first table is tried
  EXPECT_EQ(root.NodebyName(u"table/tr/td"), td1);
  EXPECT_EQ(root.NodebyName(u"table/th"), nullptr);
  // Indexes start at 0 among the children of that name, so 1 is the second td and 2 is past the
  // end.
  EXPECT_EQ(tr1->NodebyNameIndex(u"td", 1), td2);
  EXPECT_EQ(tr1->NodebyNameIndex(u"td", 2), nullptr);
  EXPECT_EQ(tr1->Countof(u"td"), 2);
  EXPECT_EQ(tr1->NodebyAttr(u"class", u"x"), td2);
  EXPECT_EQ(tr1->NodebyNameAttr(u"td", u"class", u"x"), td2);
  EXPECT_EQ(tr1->NodebyNameAttr(u"th", u"class", u"x"), nullptr);
  EXPECT_EQ(tr1->NodebyAttr(u"class", u""), nullptr);  // the attribute must be there
  EXPECT_EQ(root.FindNodebyAttr(u"tr", u"id", u"second"), t2->GetNode(0));
  EXPECT_EQ(root.FindNodebyAttr(u"td", u"class", u"x"), td2);
  // An empty name stands for any tag. Of the nodes without a class, t1 is the first below root in
  // document order.
  EXPECT_EQ(root.FindNodebyAttr(u"", u"class", u""), t1);  // an empty value matches nodes without it
  EXPECT_EQ(td2->FindNodebyAttr(u"", u"a", u""), nullptr);
}

TEST(NodeQueries, SearchesOfAVeryDeepTreeDoNotRecurse) {
  // Markup read from outside can nest far deeper than the stack allows one call frame per level.
  THtmlNode root;
  THtNode* n = &root;
  for (int i = 0; i < 100000; ++i) n = Child(n, u"div");
  n->SetAttr(u"id", u"deep");
  // p follows the whole chain in document order, so finding it means coming back up 100000 levels,
  // which must not use the call stack either.
  Child(&root, u"p");
  EXPECT_EQ(root.FindNodebyAttr(u"div", u"id", u"deep"), n);
  EXPECT_EQ(root.FindNodebyAttr(u"", u"id", u"none"), nullptr);
  EXPECT_EQ(root.FindNode(u"p"), root.LastChild());
}

TEST(NodeQueries, SearchesFollowTheChildListsNotTheParentLinks) {
  // A node put straight into a child list has no parent link; the searches still go on past it.
  THtmlNode root;
  THtmlNode* div = Child(&root, u"div");
  auto* loose = new THtmlNode;
  loose->SetTag(u"span");
  // Insert bypasses AddChild, so no parent is set. p comes after loose in document order, and a
  // walk that climbed through Parent() would end at loose and miss it.
  div->Nodes()->Insert(0, loose);
  THtmlNode* p = Child(&root, u"p");
  p->SetAttr(u"id", u"x");
  EXPECT_EQ(root.FindNode(u"span"), loose);
  EXPECT_EQ(root.FindNode(u"p"), p);
  EXPECT_EQ(root.FindNodebyAttr(u"", u"id", u"x"), p);
}

TEST(NodeQueries, EnumerateElementsNumbersToTheEndOfTheTree) {
  THtmlNode root;
  THtmlNode* body = Child(&root, u"body");
  THtmlNode* p = Child(body, u"p");
  THtmlNode* comment = Child(body, u"!");
  comment->TagType = htComment;
  THtNode* text = body->AddChild(THtmlNode::ClassRef());
  THtmlNode* div = Child(body, u"div");
  THtmlNode* after = Child(&root, u"DataPacket");
  after->SetAttr(u"x", u"1");
  // Numbering starts with 0 at the node it is called on and runs on past that node's subtree: body
  // 0, p 1, div 2, then DataPacket 3. The comment and the untagged text node use up no number, and
  // root lies before the start.
  body->EnumerateElements();
  EXPECT_EQ(body->GetAttribute(u"_id"), u"0");
  EXPECT_EQ(p->GetAttribute(u"_id"), u"1");
  EXPECT_FALSE(comment->HasAttribute(u"_id"));
  EXPECT_FALSE(text->HasAttribute(u"_id"));
  EXPECT_EQ(div->GetAttribute(u"_id"), u"2");
  EXPECT_EQ(after->GetAttribute(u"_id"), u"3");
  EXPECT_EQ(after->GetAttribute(u"id"), u"3");
  EXPECT_FALSE(root.HasAttribute(u"_id"));
}

TEST(NodeQueries, HooksOfThePlainHtmlNode) {
  THtmlNode node;
  node.AddClass(u"a");
  node.ToggleClass(u"a");
  EXPECT_FALSE(node.HasClass(u"a"));
  node.CSS(u"color: red");
  // HasClass alone would also be false if AddClass and ToggleClass had cancelled each other out;
  // the absent list shows that none of the three calls wrote anything.
  EXPECT_EQ(node.Attributes(), nullptr);
  EXPECT_EQ(node.GetJQueryList(u"p", false), nullptr);
  EXPECT_EQ(node.CompareWith(nullptr, &node), 0);
  EXPECT_TRUE(node.CaseInsensitive());
}

TEST(NodeQueries, TextContentAndRawInnerText) {
  THtmlNode root;
  root.SetContent(u"<");
  THtmlNode* p = Child(&root, u"p");
  p->AddChild(THtmlNode::ClassRef())->SetContent(u"a");
  THtmlNode* script = Child(&root, u"script");
  script->TagType = htScript;
  script->SetContent(u"s()");
  EXPECT_EQ(root.TextContent(), u"<as()");
  EXPECT_EQ(root.GetRawInnerText(), u"");
}

TEST(NodeQueries, RecodeTextDecodesStoredBytesAgain) {
  THtmlNode root;
  THtNode* text = root.AddChild(THtmlNode::ClassRef());
  text->SetContent(u"\u00C3\u00A9");  // the two bytes of UTF-8 "é", widened one per character
  text->SetAttr(u"title", u"\u00C3\u00A9!");
  // Each character counts as one byte again, so C3 A9 decodes to E9. The call on root reaches the
  // child's content and its attribute values.
  root.RecodeText(heUTF8, 0);
  EXPECT_EQ(text->Content(), u"\u00E9");
  EXPECT_EQ(text->GetAttribute(u"title"), u"\u00E9!");
  text->SetContent(u"\u00E9");  // 0xE9 read as windows-1251 is CYRILLIC SMALL LETTER SHORT I
  root.RecodeText(heANSI, 1251);
  EXPECT_EQ(text->Content(), u"\u0439");
  root.RecodeText(heDefault, 0);
  EXPECT_EQ(text->Content(), u"\u0439");
}

}  // namespace
}  // namespace ht

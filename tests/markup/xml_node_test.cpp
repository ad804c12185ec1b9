// XML nodes: reading text and files, the tree editing operations, lookups, values and processing instructions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtXMLNode> Read(const String& xml) { return THtXMLNode::Create(xml); }

// Returns the message of the exception that reading throws, or the empty string when the text is
// accepted. The message is copied into the result before the exception object goes away.
std::string XmlError(const String& xml) {
  try {
    Read(xml);
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

TEST(XmlRead, BlankRunsGoToTheParentContent) {
  auto a = Read(u"<a>\n  <b>x</b>\n</a>");
  EXPECT_EQ(a->Tag(), u"a");
  // The run before b ("\n  ") and the one after it ("\n") are joined in the parent's own content,
  // and no text child is made, hence the count of 1 below.
  EXPECT_EQ(a->Content(), u"\n  \n");
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->GetNode(0)->Tag(), u"b");
  EXPECT_EQ(a->GetNode(0)->Content(), u"x");
  EXPECT_EQ(a->Value(), u"\n  \n");
  EXPECT_EQ(a->TagType, htIdent);
}

TEST(XmlRead, PreservedSpaceBecomesText) {
  // The blank before b comes ahead of any child, so it is the element's own content. The one after
  // b becomes a child with an empty tag, where the default handling would have added it to the
  // content.
  auto a = Read(u"<a xml:space=\"preserve\"> <b/> </a>");
  EXPECT_TRUE(a->PreserveSpace());
  EXPECT_EQ(a->Content(), u" ");
  ASSERT_EQ(a->Count(), 2);
  EXPECT_EQ(a->GetNode(0)->Tag(), u"b");
  EXPECT_EQ(a->GetNode(1)->Tag(), u"");
  EXPECT_EQ(a->GetNode(1)->Content(), u" ");
}

TEST(XmlRead, MixedContent) {
  auto a = Read(u"<a>t<b/>u</a>");
  EXPECT_EQ(a->Content(), u"t");
  ASSERT_EQ(a->Count(), 2);
  EXPECT_EQ(a->GetNode(1)->Content(), u"u");
  // Value joins the node's own content with that of its text children: "t" + "u".
  EXPECT_EQ(a->Value(), u"tu");
}

TEST(XmlRead, InstructionsCommentsAndTrailingText) {
  auto r = Read(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><!DOCTYPE r><r A=\"1\" a=\"2\"/>tail<x/>");
  ASSERT_NE(r->ProcessingInstructins(), nullptr);
  ASSERT_EQ(r->ProcessingInstructins()->Count(), 1);
  EXPECT_EQ(r->Tag(), u"r");
  // Reading stops at the end of the root element: neither "tail" nor x becomes a child, and the
  // comment and DOCTYPE before the root leave no node either.
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(r->GetPIAttribute(u"xml", u"version"), u"1.0");
  EXPECT_EQ(r->GetPIAttribute(u"xml", u"encoding"), u"UTF-8");
  EXPECT_EQ(r->GetPIAttribute(u"xml", u"none"), u"");
  EXPECT_EQ(r->GetPIAttribute(u"other", u"version"), u"");
  // Attribute names keep their case and are told apart.
  EXPECT_EQ(r->GetAttribute(u"A"), u"1");
  EXPECT_EQ(r->GetAttribute(u"a"), u"2");
  EXPECT_TRUE(r->Attributes()->CaseSensitive);
}

TEST(XmlRead, EmptyAndElementlessTexts) {
  // A text without any element is no error; it gives a node with no tag, children or content.
  for (const char16_t* text : {u"", u"just text", u"<!-- only a comment -->"}) {
    auto n = Read(text);
    EXPECT_EQ(n->Tag(), u"");
    EXPECT_EQ(n->Count(), 0);
    EXPECT_EQ(n->Content(), u"");
  }
}

TEST(XmlRead, ChildKindsAreKept) {
  auto r = Read(u"<r><!--c--><![CDATA[<d>]]><?pi x?></r>");
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->GetNode(0)->TagType, htComment);
  EXPECT_EQ(r->GetNode(1)->TagType, htCData);
  EXPECT_EQ(r->GetNode(1)->Content(), u"<d>");
  EXPECT_EQ(r->GetNode(2)->TagType, htDirective);
}

// XML's own ends of an instruction and of a comment, not HTML's.
TEST(XmlRead, InstructionsAndCommentsEndWhereXmlEndsThem) {
  // HTML would take "<!-->" and "<!--->" as complete empty comments. Here both run on to the next
  // "-->", so ">c" and "->d" are their contents. In the same way the ">" in "a>b" and "1>2" does
  // not end an instruction; only "?>" does.
  auto r = Read(u"<?pi a>b?><r><?x 1>2?><!-->c--><!--->d--></r>");
  ASSERT_NE(r->ProcessingInstructins(), nullptr);
  EXPECT_EQ(r->ProcessingInstructins()->Strings(0), u"pi a>b");
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->GetNode(0)->Content(), u"x 1>2");
  EXPECT_EQ(r->GetNode(1)->TagType, htComment);
  EXPECT_EQ(r->GetNode(1)->Content(), u">c");
  EXPECT_EQ(r->GetNode(2)->Content(), u"->d");
  // The instruction ahead of the root is written on its own line, ended by \r\n, while the one
  // inside the element gets no break.
  EXPECT_EQ(r->Code(), u"<?pi a>b?>\r\n<r><?x 1>2?><!-->c--><!--->d--></r>");
}

TEST(XmlRead, TagOrderError) {
  const std::string msg = XmlError(u"<a><b></a>");
  // Finding the text at index 0 is a test for a prefix, which leaves the reported position open.
  EXPECT_EQ(msg.rfind("Tag order error: /b expected, /a found at position ", 0), 0u) << msg;
  // An unclosed element is accepted as read so far.
  EXPECT_EQ(XmlError(u"<a><b>x"), "");
}

TEST(XmlRead, NestingLimit) {
  // Builds that many elements inside one another, the outermost included, all properly closed.
  const auto nested = [](int levels) {
    String s;
    for (int i = 0; i < levels; ++i) s += u"<e>";
    for (int i = 0; i < levels; ++i) s += u"</e>";
    return s;
  };
  // The limit itself is still accepted: 1024 levels pass and 1025 fail.
  EXPECT_EQ(XmlError(nested(THtXMLNode::MaxXMLDepth)), "");
  EXPECT_EQ(XmlError(nested(THtXMLNode::MaxXMLDepth + 1)), "XML contains too many nested elements (more than 1024)");
  // None of these elements is closed, so the error has to come while the opening tags are being
  // read, long before recursion 100000 levels deep could exhaust the stack.
  String deep;
  for (int i = 0; i < 100000; ++i) deep += u"<e>";
  EXPECT_THROW(Read(deep), EHtXML);
  // The limit counts per document: a second reading starts again at zero.
  EXPECT_EQ(XmlError(nested(1000)), "");
}

// Gives each test one temporary file, which Write fills and TearDown removes. A further Write in
// the same test replaces the former bytes.
class XmlFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(FPath); }
  String Write(const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its name is returned.
    std::ofstream(FPath, std::ios::binary) << bytes;
    return Utf8ToUtf16(FPath.string());
  }
  // The process id in the name keeps test processes that run at the same time from sharing the
  // file.
  std::filesystem::path FPath =
      std::filesystem::temp_directory_path() / ("xml_node_test_" + std::to_string(::getpid()) + ".xml");
};

TEST_F(XmlFileTest, Encodings) {
  // Each case is the same element holding U+00E9, stored in different bytes. The UTF-16 ones need
  // an explicit length, since a string built from the bare literal would end at its first zero
  // byte: 8 characters take 16 bytes, and a byte order mark adds 2.
  const struct {
    std::string bytes;
    THtmlEncoding enc;
  } cases[] = {
      {"\xEF\xBB\xBF<r>\xC3\xA9</r>", heDefault},
      {"<r>\xC3\xA9</r>", heUTF8},
      {std::string("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18), heDefault},
      {std::string("\xFE\xFF\0<\0r\0>\0\xE9\0<\0/\0r\0>", 18), heDefault},
      {std::string("<\0r\0>\0\xE9\0<\0/\0r\0>\0", 16), heUTF16},
      {"<r>\xE9</r>", heDefault},
      // Without a mark and a declaration the file is UTF-8, XML's default, unless its bytes are no UTF-8.
      {"<r>\xC3\xA9</r>", heDefault},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>", heDefault},
      {"<?xml version=\"1.0\" encoding='iso-8859-1'?><r>\xE9</r>", heDefault},
  };
  for (const auto& c : cases) {
    auto r = THtXMLNode::CreateFromFile(Write(c.bytes), c.enc);
    EXPECT_EQ(r->Tag(), u"r");
    EXPECT_EQ(r->Content(), u"\u00e9");
  }
}

TEST_F(XmlFileTest, DeclaredEncodingIsRead) {
  // Byte E9 is U+0439 in windows-1251 but U+00E9 in Latin-1, so the result shows that the
  // declaration was followed.
  auto r = THtXMLNode::CreateFromFile(Write("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\xE9</r>"));
  EXPECT_EQ(r->Content(), u"\u0439");
}

TEST_F(XmlFileTest, ShortFileAndMissingFile) {
  // Two bytes are too few for an XML file. The error then names the file instead of a position in
  // the text.
  const String name = Write("<a");
  try {
    THtXMLNode::CreateFromFile(name);
    FAIL();
  } catch (const EHtXML& e) {
    EXPECT_EQ(e.Message(), u"Incorrect XML file " + name);
  }
  EXPECT_THROW(THtXMLNode::CreateFromFile(name + u".missing"), Exception);
}

TEST(XmlEdit, AddPathsAndGetCreate) {
  auto r = THtXMLNode::Create();
  r->SetTag(u"r");
  // Add creates every step of the path anew, so two calls give two x elements with one y each, and
  // the root counts 2 children.
  THtXMLNode* y1 = r->Add(u"x/y");
  THtXMLNode* y2 = r->Add(u"x/y");
  EXPECT_NE(y1, y2);
  EXPECT_EQ(r->Count(), 2);
  EXPECT_EQ(y1->TagType, htIdent);
  EXPECT_EQ(y1->Parent()->Parent(), r.get());
  EXPECT_EQ(r->GetCreateNode(u"x/y"), y1);
  EXPECT_EQ(r->GetCreateNode(u"x/y"), y1);
  // GetCreateNode follows the first match of each step and creates just what is lacking: z goes
  // into the first x, beside y1. Only q is new under the root, which brings its count to 3.
  THtXMLNode* z = r->GetCreateNode(u"x/z");
  EXPECT_EQ(z->Parent(), y1->Parent());
  EXPECT_EQ(r->GetCreateNode(u"q")->Tag(), u"q");
  EXPECT_EQ(r->Count(), 3);
  EXPECT_EQ(r->NodebyName(u"x/z"), z);
}

TEST(XmlEdit, ExtractInsertDelete) {
  auto r = Read(u"<r><a/><b/><c/></r>");
  THtXMLNode* a = r->GetNode(0);
  THtXMLNode* b = r->GetNode(1);
  THtXMLNode* c = r->GetNode(2);
  r->Extract(b);
  // An extracted node belongs to the caller, so it is held here until release() hands it back to
  // the tree through InsertNode.
  std::unique_ptr<THtXMLNode> owned(b);
  EXPECT_EQ(a->NextSibling(), c);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(r->Count(), 2);
  r->InsertNode(0, owned.release());
  EXPECT_EQ(r->GetNode(0), b);
  EXPECT_EQ(b->NextSibling(), a);
  EXPECT_EQ(b->Parent(), r.get());
  // The order is now b, a, c, so this frees a, and the pointer a must not be used from here on.
  // Two children remain, which makes index 2 the first invalid one.
  r->Delete(1);
  EXPECT_EQ(b->NextSibling(), c);
  try {
    r->GetNode(2);
    FAIL();
  } catch (const EHtXML& e) {
    EXPECT_STREQ(e.what(), "Node index 2 out of range");
  }
  // A node that never had children throws as well.
  EXPECT_THROW(THtXMLNode::Create()->GetNode(0), EHtXML);
}

TEST(XmlEdit, CloneCopiesTreeNotKind) {
  auto r = Read(u"<?pi a?><r k=\"v\" K=\"w\">text<!--note--><c x=\"1\"><d/></c></r>");
  // The copy stands alone: it has no parent and does not take over the instructions. K is written
  // before k because the attributes are kept sorted by character code, not in the order of the
  // source text.
  auto copy = r->Clone();
  // The comment child comes out as plain text.
  EXPECT_EQ(copy->Code(), u"<r K=\"w\" k=\"v\">textnote<c x=\"1\"><d/></c></r>");
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_EQ(copy->ProcessingInstructins(), nullptr);
  EXPECT_EQ(copy->GetNode(0)->TagType, htUnknown);  // the comment's kind is not copied
  EXPECT_EQ(copy->GetNode(0)->Content(), u"note");
  EXPECT_TRUE(copy->Attributes()->CaseSensitive);
}

TEST(XmlEdit, AttributesCopyAndLowering) {
  auto src = Read(u"<s b=\"2\" a=\"1\"/>");
  auto dst = Read(u"<d z=\"9\"/>");
  // The copied attributes replace the old ones, so z is gone afterwards.
  dst->CopyAttributesFrom(src.get());
  EXPECT_EQ(dst->Attributes()->Count(), 2);
  EXPECT_EQ(dst->GetAttribute(u"z"), u"");
  EXPECT_EQ(dst->GetAttribute(u"b"), u"2");
  auto empty = Read(u"<e/>");
  // A source without attributes is the exception: it leaves the target's list as it was instead of
  // clearing it.
  dst->CopyAttributesFrom(empty.get());
  EXPECT_EQ(dst->Attributes()->Count(), 2);

  // Lower-casing must leave the list sorted, or lookups by binary search miss names.
  auto n = Read(u"<n Zeta=\"1\" alpha=\"2\" Beta=\"3\" mid=\"4\" ALPHA=\"5\"/>");
  // The list stands as ALPHA, Beta, Zeta, alpha, mid before the call. Lowering the names in place
  // would give alpha, beta, zeta, alpha, mid, with the second alpha out of order.
  n->LowerAttributes();
  const THtAttributes& list = *n->Attributes();
  // Equal neighbours are allowed, since both alpha entries stay in the list.
  for (Integer i = 1; i < list.Count(); ++i) EXPECT_LE(CompareStr(list.GetName(i - 1), list.GetName(i)), 0);
  EXPECT_EQ(n->GetAttribute(u"zeta"), u"1");
  EXPECT_EQ(n->GetAttribute(u"beta"), u"3");
  EXPECT_EQ(n->GetAttribute(u"mid"), u"4");
  EXPECT_EQ(n->GetAttribute(u"alpha"), u"5");  // the entry that sorted first (ALPHA) is still the one found
  EXPECT_EQ(list.Count(), 5);
}

TEST(XmlEdit, SortAndNamespaces) {
  auto r = Read(u"<r><i n=\"b\"/><i n=\"B\"/><i n=\"a\"/><i/></r>");
  // Ascending order by character code: the missing attribute counts as empty and comes first, then
  // B, a, b.
  r->SortbyAttr(u"n", true);
  EXPECT_EQ(r->Code(), u"<r><i/><i n=\"B\"/><i n=\"a\"/><i n=\"b\"/></r>");
  // Sorting has to relink the siblings too, not just reorder the list; the last node must end the
  // chain.
  EXPECT_EQ(r->GetNode(0)->NextSibling(), r->GetNode(1));
  EXPECT_EQ(r->GetNode(3)->NextSibling(), nullptr);
  r->SortbyAttr(u"n", false);
  EXPECT_EQ(r->GetNode(0)->GetAttribute(u"n"), u"b");

  auto ns = Read(u"<s:r><s:a><t:b/>x</s:a><c/></s:r>");
  // Strips the prefixes below the node only; the node it is called on remains s:r.
  ns->RemoveNamespaces();
  EXPECT_EQ(ns->Code(), u"<s:r><a><b/>x</a><c/></s:r>");
  EXPECT_EQ(ns->LocalName(), u"r");
  EXPECT_EQ(ns->Prefix(), u"s");
  EXPECT_EQ(ns->GetNode(1)->Prefix(), u"");
  EXPECT_EQ(ns->GetNode(1)->LocalName(), u"c");
}

TEST(XmlValues, ReadAndWriteValue) {
  auto r = Read(u"<r><a>1</a><b k=\"v\"/><c><x/>tail</c></r>");
  EXPECT_EQ(r->SafeNodeValue(u"a"), u"1");
  EXPECT_EQ(r->SafeNodeValue(u"none"), u"");
  EXPECT_EQ(r->NodebyAttr(u"k", u"v"), r->GetNode(1));
  EXPECT_EQ(r->NodebyAttr(u"k", u"V"), nullptr);
  THtXMLNode* c = r->NodebyName(u"c");
  // The children of c are x and the text "tail", so index 1 receives the value.
  c->SetValue(u"new");  // empty own content and children: the first text child takes it
  EXPECT_EQ(c->Content(), u"");
  EXPECT_EQ(c->GetNode(1)->Content(), u"new");
  EXPECT_EQ(c->Value(), u"new");
  // This element holds its text as its own content and has no children, so the content itself is
  // replaced.
  r->NodebyName(u"a")->SetValue(u"2");
  EXPECT_EQ(r->SafeNodeValue(u"a"), u"2");
  EXPECT_TRUE(r->HasChildNodes());
  EXPECT_FALSE(r->GetNode(1)->HasChildNodes());
  EXPECT_TRUE(r->GetNode(0)->IsTextElement());
  EXPECT_FALSE(r->GetNode(1)->IsTextElement());
}

TEST(XmlConstructors, FromNameAndTagObject) {
  auto parent = THtXMLNode::Create();
  auto n = THtXMLNode::CreateFromName(u"k", u"v", parent.get());
  EXPECT_EQ(n->Tag(), u"k");
  EXPECT_EQ(n->Content(), u"v");
  EXPECT_EQ(n->Parent(), parent.get());
  // The constructor sets only the link upwards. The parent does not list the node, so the
  // unique_ptr remains its sole owner.
  EXPECT_EQ(parent->Count(), 0);
  // The node keeps this pointer, not a copy. Declared first, the object outlives t.
  TObject tag;
  auto t = THtXMLNode::CreateWithTag(u"<a/>", &tag);
  EXPECT_EQ(t->TagObject(), &tag);
  EXPECT_EQ(t->Tag(), u"a");
  EXPECT_EQ(THtXMLNode::ClassRef()->CreateXML(u"<q/>")->Tag(), u"q");
}

// A subclass maps tags to its own classes; the readers must create every node through it.
class TMyXMLNode : public THtXMLNode {
  HT_DECLARE_CLASS(TMyXMLNode, THtXMLNode)

 public:
  // Gives the same class whatever the tag, so a whole tree consists of this class.
  THtNodeClass GetElementClass(const String&, THtNode*) override { return ClassRef(); }
};
HT_DEFINE_CLASS(TMyXMLNode)

TEST(XmlConstructors, SubclassesCreateTheirOwnChildren) {
  std::unique_ptr<THtXMLNode> r = TMyXMLNode::ClassRef()->CreateXML(u"<r><a><b/></a>t</r>");
  ASSERT_TRUE(Is<TMyXMLNode>(r.get()));
  EXPECT_TRUE(Is<TMyXMLNode>(r->GetNode(0)));
  EXPECT_TRUE(Is<TMyXMLNode>(r->GetNode(0)->GetNode(0)));
  EXPECT_TRUE(Is<TMyXMLNode>(r->Add(u"n/m")));
  // The target itself is a plain THtXMLNode, yet its children come out as TMyXMLNode: Assign takes
  // their class from the source.
  THtXMLNode target;
  target.Assign(r.get());
  EXPECT_TRUE(Is<TMyXMLNode>(target.GetNode(0)));
}

// A subclass that answers by tag: the reader asks with each element's own tag, and with the empty tag for text.
class TByTagXMLNode : public THtXMLNode {
  HT_DECLARE_CLASS(TByTagXMLNode, THtXMLNode)

 public:
  // Defined after the two subclasses because its body names them.
  THtNodeClass GetElementClass(const String& Tag, THtNode*) override;
};
// Inherits the mapping by tag, so a node of this class answers for its own children just as the
// base does.
class TTaggedB : public TByTagXMLNode {
  HT_DECLARE_CLASS(TTaggedB, TByTagXMLNode)
};
class TTextOfTagged : public TByTagXMLNode {
  HT_DECLARE_CLASS(TTextOfTagged, TByTagXMLNode)
};
HT_DEFINE_CLASS(TByTagXMLNode)
HT_DEFINE_CLASS(TTaggedB)
HT_DEFINE_CLASS(TTextOfTagged)
THtNodeClass TByTagXMLNode::GetElementClass(const String& Tag, THtNode*) {
  // Comments have no tag either, so they get this class too.
  if (Tag.empty()) return TTextOfTagged::ClassRef();
  return Tag == u"b" ? TTaggedB::ClassRef() : TByTagXMLNode::ClassRef();
}

TEST(XmlConstructors, ChildrenAreMadeOfTheClassOfTheirTag) {
  std::unique_ptr<THtXMLNode> r = TByTagXMLNode::ClassRef()->CreateXML(u"<r><a><b/></a><b>x</b>t<!--c--></r>");
  // ClassType is compared exactly, since an Is check for the base class would also accept its two
  // subclasses. The x inside b is that element's own content and makes no node.
  EXPECT_EQ(r->GetNode(0)->ClassType(), TByTagXMLNode::ClassRef());
  EXPECT_EQ(r->GetNode(0)->GetNode(0)->ClassType(), TTaggedB::ClassRef());
  EXPECT_EQ(r->GetNode(1)->ClassType(), TTaggedB::ClassRef());
  EXPECT_EQ(r->GetNode(2)->ClassType(), TTextOfTagged::ClassRef());  // the text after an element
  EXPECT_EQ(r->GetNode(3)->ClassType(), TTextOfTagged::ClassRef());  // the comment
  EXPECT_EQ(r->Code(), u"<r><a><b/></a><b>x</b>t<!--c--></r>");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(XmlPaths, AssignAlongPaths) {
  auto r = Read(u"<r><a k=\"1\"><b>old</b></a><a k=\"2\"/></r>");
  r->XPathSet(u"a/b", u"new");  // every a goes on with the next step; the second one gets a new b
  EXPECT_EQ(r->GetNode(0)->SafeNodeValue(u"b"), u"new");
  EXPECT_EQ(r->GetNode(1)->SafeNodeValue(u"b"), u"new");
  r->XPathSet(u"@top", u"t");  // a single attribute step sets it on the node itself
  EXPECT_EQ(r->GetAttribute(u"top"), u"t");
  // Unlike the plain step b above, a step with a condition is not created when nothing matches,
  // and so c is not created either.
  r->XPathSet(u"a[@k='3']/c", u"x");  // no child meets the condition: nothing changes
  EXPECT_EQ(r->Code(), u"<r top=\"t\"><a k=\"1\"><b>new</b></a><a k=\"2\"><b>new</b></a></r>");
  // The condition selects the second a alone, and the final step sets an attribute on it instead
  // of an element below it.
  r->XPathSet(u"a[@k='2']/@v", u"9");
  EXPECT_EQ(r->GetNode(1)->GetAttribute(u"v"), u"9");

  auto e = THtXMLNode::Create();
  e->SetTag(u"e");
  e->SetNode(u"x/y", u"1");  // missing steps are created
  EXPECT_EQ(e->Code(), u"<e><x><y>1</y></x></e>");
  EXPECT_EQ(e->GetNode1(u"x/y"), u"1");
  // The path exists by now, so the value is replaced and no second y appears.
  e->SetNode(u"x/y", u"2");
  EXPECT_EQ(e->Code(), u"<e><x><y>2</y></x></e>");
  // An empty path has no step to follow and leaves the tree unchanged.
  e->XPathSet(u"", u"ignored");
  EXPECT_EQ(e->Code(), u"<e><x><y>2</y></x></e>");
}

}  // namespace
}  // namespace ht

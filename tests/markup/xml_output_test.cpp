// XML output: compact and indented writers in UTF-16 and UTF-8, the escaper, raw sections that cannot be ended
// early, files, and Assign.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "markup/json_reader.h"
#include "markup/xml_node.h"
#include "markup/xml_output.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

std::unique_ptr<THtXMLNode> Read(const String& xml) { return THtXMLNode::Create(xml); }

TEST(XmlEscape, Table) {
  const struct {
    String in;
    String out;
  } cases[] = {
      {u"plain \"text\"\tok", u"plain \"text\"\tok"},
      {u"1<2 & 3>2", u"1&lt;2 &amp; 3&gt;2"},
      // Controls that XML 1.0 forbids, even as references, become U+FFFD.
      {u"\u0001", u"\uFFFD"},
      {String(1, Char(0)), u"\uFFFD"},
      {u"\u00a0", u"&#160;"},
      {u"\U0001F600", u"&#x01F600;"},
      // A raw carriage return would read back as a line feed.
      {u"\n\r", u"\n&#xD;"},
      {u"\u000b\u000c\u001f", u"\uFFFD\uFFFD\uFFFD"},
      // Unpaired surrogates and the two non-characters cannot appear in XML text at all.
      {String(1, Char(0xD800)), u"\uFFFD"},
      {String(u"a") + Char(0xDC00) + u"b", u"a\uFFFDb"},
      {String(1, Char(0xD83D)) + u"x", u"\uFFFDx"},
      {String(1, Char(0xFFFE)), u"\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeXMLText(c.in), c.out) << Utf16ToUtf8(c.out);
    // A count given by the caller, right or wrong, changes nothing.
    EXPECT_EQ(EscapeXMLText(c.in, 0), c.out);
    EXPECT_EQ(EscapeXMLText(c.in, 1), c.out);
  }
}

TEST(XmlEscape, RawSectionsCannotEndEarly) {
  auto r = Read(u"<r/>");
  const struct {
    THTMLTokenType kind;
    const char16_t* content;
    const char16_t* code;
  } cases[] = {
      {htComment, u"a-->b", u"<!--a- ->b-->"},
      {htComment, u"x-", u"<!--x- -->"},
      {htComment, u"--", u"<!--- - -->"},
      {htCData, u"a]]>b", u"<![CDATA[a]]]]><![CDATA[>b]]>"},
      {htCData, u"]]>]]>", u"<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {htDirective, u"pi a?>b", u"<?pi a? >b?>"},
  };
  for (const auto& c : cases) {
    THtXMLNode* n = r->Add(u"");
    n->TagType = c.kind;
    n->SetValue(c.content);
  }
  String expected = u"<r>";
  for (const auto& c : cases) expected += c.code;
  expected += u"</r>";
  EXPECT_EQ(r->Code(), expected);
  // Read back, nothing leaked out of the sections: no element, no text, and the CDATA pieces join up again. (The
  // instruction stays out: our tokenizer ends an instruction at any ">", which XML allows inside one.)
  r->Delete(r->Count() - 1);
  auto back = Read(r->Code());
  String cdata;
  for (Integer i = 0; i < back->Count(); ++i) {
    const THtXMLNode* n = back->GetNode(i);
    EXPECT_TRUE(n->TagType == htComment || n->TagType == htCData || n->TagType == htDirective) << i;
    if (n->TagType == htCData) cdata += n->Content();
  }
  EXPECT_EQ(cdata, u"a]]>b]]>]]>");
}

TEST(XmlWrite, CompactForms) {
  auto x = THtXMLNode::Create();
  x->SetTag(u"x");
  x->SetAttr(u"a", u"1");
  x->SetValue(u"1<2");
  EXPECT_EQ(x->Code(), u"<x a=\"1\">1&lt;2</x>");
  EXPECT_EQ(x->XML(), x->Code());
  auto y = THtXMLNode::Create();
  y->SetTag(u"y");
  EXPECT_EQ(y->Code(), u"<y/>");
  y->Nodes();  // an empty child list
  EXPECT_EQ(y->Code(), u"<y></y>");
  auto pi = Read(u"<?xml version=\"1.0\"?><r/>");
  EXPECT_EQ(pi->Code(), u"<?xml version=\"1.0\"?>\r\n<r/>");
  EXPECT_EQ(pi->UTF8Code(false), "<r/>");
}

TEST(XmlWrite, BlankRunsAndIndentation) {
  auto a = Read(u"<a>\n  <b/>\n  <c/>\n</a>");
  EXPECT_EQ(a->Code(), u"<a><b/><c/></a>");
  EXPECT_EQ(a->UTF8Code(false), "<a>\n  \n  \n<b/><c/></a>");
  EXPECT_EQ(a->FormattedCode(), u"<a>\n  \n  \n\r\n  <b/>\r\n  <c/>\r\n</a>");

  auto t = Read(u"<a><b/><c/></a>");
  EXPECT_EQ(t->FormattedCode(), u"<a>\r\n  <b/>\r\n  <c/>\r\n</a>");
  EXPECT_EQ(t->UTF8FormattedCode(false), "\r\n<a>\r\n  <b/>\r\n  <c/>\r\n</a>");
  EXPECT_EQ(t->UTF8FormattedCode(true), std::string(XMLUTF8Header) + "\r\n<a>\r\n  <b/>\r\n  <c/>\r\n</a>");
  EXPECT_EQ(t->UTF8Code(true), std::string(XMLUTF8Header) + "\n<a><b/><c/></a>");
  // The child of a node with a parent still gets its own line; a text-only element no closing break.
  EXPECT_EQ(Read(u"<a><b>x<i/></b></a>")->GetNode(0)->FormattedCode(), u"<b>x\r\n  <i/>\r\n</b>");
  EXPECT_EQ(Read(u"<p xml:space=\"preserve\">a<!--c--></p>")->FormattedCode(),
            u"<p xml:space=\"preserve\">a<!--c--></p>");
}

TEST(XmlWrite, InnerCodeAndUtf8) {
  auto n = THtXMLNode::Create();
  n->SetTag(u"n");
  n->SetValue(u"a&b");
  EXPECT_EQ(n->InnerCode(), u"a&b");
  EXPECT_EQ(Read(u"<r>x<i>1</i><j/></r>")->InnerCode(), u"x<i>1</i><j/>");
  auto text = THtXMLNode::Create();
  text->SetValue(u"loose");
  EXPECT_EQ(text->InnerCode(), u"");
  auto u = Read(u"<r a=\"\u00e9\">\u00e9\U0001F600</r>");
  EXPECT_EQ(u->UTF8Code(false), "<r a=\"\xC3\xA9\">\xC3\xA9&#x01F600;</r>");
}

// Attribute values obey the same rule as text: control characters XML forbids are references, never raw.
TEST(XmlWrite, AttributeValuesNeverHoldForbiddenControls) {
  auto n = THtXMLNode::Create();
  n->SetTag(u"n");
  n->SetAttribute(u"a", String(u"x\u0001\u000B\"y") + u"\tz\r" + Char(0xFFFE) + Char(0xDC00));
  EXPECT_EQ(n->Code(), u"<n a=\"x\uFFFD\uFFFD&quot;y&#9;z&#xD;\uFFFD\uFFFD\"/>");
  EXPECT_EQ(n->UTF8Code(false), "<n a=\"x\uFFFD\uFFFD&quot;y&#9;z&#xD;\uFFFD\uFFFD\"/>");
}

TEST(XmlWrite, AssignCopiesChildrenKeepsOwnContent) {
  auto src = Read(u"<s k=\"1\"><a x=\"2\"><b/></a>t<!--c--><c/></s>");
  auto dst = Read(u"<d old=\"1\">own<z/></d>");
  dst->Assign(src.get());
  EXPECT_EQ(dst->Tag(), u"s");
  EXPECT_EQ(dst->Content(), u"own");
  EXPECT_EQ(dst->GetAttribute(u"old"), u"");
  EXPECT_EQ(dst->GetAttribute(u"k"), u"1");
  ASSERT_EQ(dst->Count(), src->Count());
  for (Integer i = 0; i < src->Count(); ++i) EXPECT_EQ(dst->GetNode(i)->Code(), src->GetNode(i)->Code()) << i;
  EXPECT_EQ(dst->GetNode(0)->Parent(), dst.get());
}

// Assigning a node from itself changes nothing, and from one of its own descendants takes that descendant's copy
// (clearing the node first would have freed what was still to be read); attributes copied from the node itself stay.
TEST(XmlWrite, AssignFromItselfOrADescendant) {
  const String xml = u"<s k=\"1\"><a x=\"2\"><b y=\"3\">t</b></a><c/></s>";
  auto self = Read(xml);
  const String before = self->Code();
  self->Assign(self.get());
  self->CopyAttributesFrom(self.get());
  EXPECT_EQ(self->Code(), before);
  self->Assign(static_cast<THtXMLNode*>(self->GetNode(0)));
  EXPECT_EQ(self->Code(), u"<a x=\"2\"><b y=\"3\">t</b></a>");
  EXPECT_EQ(self->GetNode(0)->Parent(), self.get());
  auto deeper = Read(xml);
  deeper->Assign(static_cast<THtXMLNode*>(deeper->GetNode(0)->GetNode(0)));
  EXPECT_EQ(deeper->Code(), u"<b y=\"3\"></b>");  // the node's own (empty) content stays, as Assign does
}

bool HasControlReference(const String& code) {
  for (size_t at = code.find(u"&#"); at != String::npos; at = code.find(u"&#", at + 2)) {
    Integer v = 0;
    size_t i = at + 2;
    while (i < code.size() && code[i] >= '0' && code[i] <= '9' && v < 100) v = v * 10 + (code[i++] - '0');
    if (i > at + 2 && i < code.size() && code[i] == ';' && v < 32) return true;
  }
  return false;
}

class XmlFiles : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(FPath); }
  std::string Bytes() const {
    std::ifstream in(FPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  String Name() const { return Utf8ToUtf16(FPath.string()); }
  std::filesystem::path FPath =
      std::filesystem::temp_directory_path() / ("xml_output_test_" + std::to_string(::getpid()) + ".xml");
};

TEST_F(XmlFiles, SaveForms) {
  auto r = Read(u"<?xml version=\"1.0\"?><r a=\"\u00e9\"><b/></r>");
  r->SaveToFileUTF8(Name());
  EXPECT_EQ(Bytes(), "\xEF\xBB\xBF" + std::string(XMLUTF8Header) + "\n<r a=\"\xC3\xA9\"><b/></r>");
  r->SaveToFileUTF8Format(Name());
  EXPECT_EQ(Bytes(), "\xEF\xBB\xBF" + std::string(XMLUTF8Header) + "\r\n<r a=\"\xC3\xA9\">\r\n  <b/>\r\n</r>");
  r->SaveToFileANSI(Name());
  EXPECT_EQ(Bytes(), "<?xml version=\"1.0\"?>\r\n<r a=\"\xE9\"><b/></r>");
  // What was written reads back to the same tree.
  EXPECT_EQ(THtXMLNode::CreateFromFile(Name())->Code(), r->Code());
}

// Every fixture, and every JSON file the reader accepts, written with SaveToFileUTF8 must be well-formed XML.
TEST_F(XmlFiles, SavedFilesAreWellFormed) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  namespace fs = std::filesystem;
  std::vector<std::unique_ptr<THtXMLNode>> trees;
  for (const auto& e : fs::directory_iterator(fs::path(TAMBERLOOK_TEST_DATA) / "xml"))
    trees.push_back(THtXMLNode::CreateFromFile(Utf8ToUtf16(e.path().string())));
  auto hostile = Read(u"<r/>");
  for (const char16_t* text : {u"pi a-->b", u"pi ]]>", u"pi ?>", u"pi x-", u"pi <&>\"'"}) {
    for (THTMLTokenType kind : {htComment, htCData, htDirective, htString}) {
      THtXMLNode* n = hostile->Add(u"");
      n->TagType = kind;
      n->SetValue(text);
    }
    hostile->Add(u"e")->SetAttr(u"v", text);
  }
  trees.push_back(std::move(hostile));
  const fs::path suite = fs::path(TAMBERLOOK_TEST_DATA) / "JSONTestSuite" / "test_parsing";
  for (const auto& e : fs::directory_iterator(suite)) {
    const std::string name = e.path().filename().string();
    if (name[0] != 'y') continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    auto tree = THtXMLNode::CreatefromJSON(Utf8ToUtf16(ss.str()));
    // A root scalar makes no element. Control characters have no XML 1.0 form at all: they are written as
    // character references, which our reader reads back but a strict XML 1.0 reader refuses.
    if (!tree->Tag().empty() && !HasControlReference(tree->Code())) trees.push_back(std::move(tree));
  }
  ASSERT_GT(trees.size(), 50u);
  int checked = 0;
  for (auto& tree : trees) {
    tree->SaveToFileUTF8(Name());
    const std::string cmd = "xmllint --noout '" + FPath.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << tree->UTF8Code(false);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(trees.size()));
}

}  // namespace
}  // namespace ht

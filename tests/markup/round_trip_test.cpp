// Round trips over generated adversarial documents: what the writers make of a parsed tree reads back as the same
// tree, and no text in it (a style body, a comment, an attribute value, a JSON string) turns into markup on the way.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/fast_string.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "markup/xml_node.h"
#include "platform/rtl/unicode.h"
#include "../oracle/oracle_cases.h"

namespace ht {
namespace {

std::string U8(const String& s) { return Utf16ToUtf8(s); }

// ---- Generated HTML ------------------------------------------------------------------------------------------

// Pieces that try to end the text they stand in, chosen at random and glued together.
const char16_t* const kBreakouts[] = {
    u"</style>", u"</STYLE x>", u"</style/>", u"</style\t>", u"</script>", u"</Script >", u"</scriptx>",
    u"<!--", u"-->", u"--!>", u"<!-->", u"<!--->", u"<!-x>", u"<", u"<<", u"</", u"]]>", u"<![CDATA[", u"?>",
    u">", u"\"", u"'", u"&", u"&amp;", u"&lt;", u"&#13;", u"&#0;", u"&npart;", u"&part;", u"\u2202",
    u"\u2202\u0338", u"\r", u"\n", u"\f", u"\t", u" ", u"\u00A0", u"\U0001F600", u"<b id=x>", u"</b>",
    u"<p>", u"a/b", u"=", u"x", u"y z", u"{", u"}", u";"};

const char16_t* const kAttrNames[] = {u"id", u"class", u"value", u"checked", u"title", u"a/b", u"a//b/",
                                      u"data-x", u"href", u"style", u"selected", u"x\fy", u"disabled"};

class THtmlGenerator {
 public:
  explicit THtmlGenerator(unsigned seed) : rng(seed) {}

  String Document() {
    String s;
    const int parts = 2 + Pick(10);
    for (int i = 0; i < parts; ++i) Fragment(s, 0);
    return s;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  String Noise(int maxParts) {
    String s;
    const int n = Pick(maxParts + 1);
    for (int i = 0; i < n; ++i) {
      if (Pick(40) == 0)
        s += Char(0);
      else
        s += kBreakouts[Pick(static_cast<int>(std::size(kBreakouts)))];
    }
    return s;
  }

  String Attributes() {
    String s;
    const int n = Pick(4);
    for (int i = 0; i < n; ++i) {
      s += u' ';
      s += kAttrNames[Pick(static_cast<int>(std::size(kAttrNames)))];
      switch (Pick(4)) {
        case 0: break;  // no value
        case 1: {
          String v = Noise(3);
          std::erase(v, u'"');
          s += u"=\"" + v + u"\"";
          break;
        }
        case 2: {
          String v = Noise(3);
          std::erase(v, u'\'');
          s += u"='" + v + u"'";
          break;
        }
        default: s += u"=value"; break;
      }
    }
    return s;
  }

  void Fragment(String& s, int depth) {
    switch (Pick(12)) {
      case 0: s += u"<style" + Attributes() + u">" + Noise(6) + u"</style>"; break;
      case 1: s += u"<script" + Attributes() + u">" + Noise(6) + u"</script>"; break;
      case 2: s += u"<!--" + Noise(4) + u"-->"; break;
      case 3: s += u"<![CDATA[" + Noise(3) + u"]]>"; break;
      case 4: s += u"<?pi " + Noise(2) + u"?>"; break;
      case 5: {
        static const char16_t* const kTags[] = {u"b", u"div", u"p", u"span", u"svg", u"math", u"pre", u"textarea",
                                               u"input", u"li", u"a"};
        const String tag = kTags[Pick(static_cast<int>(std::size(kTags)))];
        s += u"<" + tag + Attributes() + u">";
        if (depth < 4) {
          const int n = Pick(4);
          for (int i = 0; i < n; ++i) Fragment(s, depth + 1);
        }
        if (Pick(4) != 0) s += u"</" + tag + u">";
        break;
      }
      default: s += Noise(4); break;
    }
  }

  std::mt19937 rng;
};

bool IsIntegrationPoint(const String& t) {
  return t == u"foreignobject" || t == u"desc" || t == u"title" || t == u"mi" || t == u"mo" || t == u"mn" ||
         t == u"ms" || t == u"mtext" || t == u"annotation-xml";
}

// The text a comment reads back with: the writer puts a blank in front of a leading ">" or "->" and between the
// dashes of every "--" that ends a comment ("-->", "--!>").
String CommentAsWritten(const String& s) {
  const auto ends = [&s](size_t i) {
    if (i + 1 >= s.size() || s[i] != u'-' || s[i + 1] != u'-') return false;
    size_t j = i + 2;
    if (j < s.size() && s[j] == u'!') ++j;
    return j < s.size() && s[j] == u'>';
  };
  String out;
  if (!s.empty() && (s[0] == u'>' || (s.size() > 1 && s[0] == u'-' && s[1] == u'>'))) out += u' ';
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (ends(i)) out += u' ';
  }
  return out;
}

// The tree as text: elements with their attributes, raw bodies, comments, instructions, CDATA inside svg and math,
// and text, where neighbouring texts count as one and a CDATA section outside svg and math counts as a comment: HTML
// shows nothing of it, and the writer keeps it hidden that way.
class TCanon {
 public:
  String Of(THtNode& Root) {
    Walk(Root, false);
    Flush();
    return out;
  }

 private:
  void Flush() {
    // The reader passes over the blanks at the very start of a document.
    if (out.empty()) text.erase(0, text.find_first_not_of(u"\t\n\r\f \x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0e\x0f"
                                                        u"\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f"));
    if (text.empty()) return;
    out += u"T(" + text + u")";
    text.clear();
  }

  void Attributes(const THtNode& n) {
    if (const THtAttributes* a = n.Attributes())
      for (Integer i = 0; i < a->Count(); ++i) out += u" " + a->GetName(i) + u"=[" + a->GetValue(i) + u"]";
  }

  void Walk(THtNode& n, bool foreign) {
    for (Integer i = 0; i < n.Count(); ++i) {
      THtNode& c = *n.GetNode(i);
      const String& tag = c.Tag();
      if (c.TagType == htComment) {
        Flush();
        out += u"C(" + c.Content() + u")";
      } else if (c.TagType == htDirective) {
        Flush();
        out += u"P(" + c.Content() + u")";
      } else if (c.TagType == htCData) {
        if (foreign) {
          Flush();
          out += u"D(" + c.Content() + u")";
        } else {
          Flush();
          out += u"C(" + CommentAsWritten(c.Content()) + u")";
        }
      } else if (tag.empty()) {
        text += c.Content();
      } else if (tag == u"style" || tag == u"script") {
        Flush();
        out += u"R<" + tag;
        Attributes(c);
        out += u">(" + c.Content() + u")";
      } else {
        Flush();
        out += u"<" + tag;
        Attributes(c);
        out += u">";
        const bool inner = tag == u"svg" || tag == u"math" ? true : IsIntegrationPoint(tag) ? false : foreign;
        Walk(c, inner);
        Flush();
        out += u"</" + tag + u">";
      }
    }
  }

  String out;
  String text;
};

std::unique_ptr<THtmlNode> ParseHtml(const String& text) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(text);
  return root;
}

String Formatted(THtmlNode& root) {
  TFastString fs(4096);
  bool afterBlock = false;
  root.FastFormattedHTML(fs, 0, 2, afterBlock);
  return fs.ToString();
}

// The elements with their attribute names, and the raw bodies: what the formatted writer must keep.
void Markup(THtNode& n, std::vector<String>& out) {
  for (Integer i = 0; i < n.Count(); ++i) {
    THtNode& c = *n.GetNode(i);
    if (c.Tag().empty() || c.Tag() == u"!" || c.Tag() == u"?") continue;
    String item = c.Tag();
    if (const THtAttributes* a = c.Attributes())
      for (Integer k = 0; k < a->Count(); ++k) item += u" " + a->GetName(k) + u"=" + a->GetValue(k);
    if (c.Tag() == u"style" || c.Tag() == u"script" || c.Tag() == u"pre" || c.Tag() == u"textarea") {
      String inner = static_cast<THtmlNode&>(c).InnerHTML();
      // A NUL of a CDATA section goes out as "&#0;" and comes back as U+FFFD, which goes out as itself.
      for (size_t at = inner.find(u"&#0;"); at != String::npos; at = inner.find(u"&#0;", at))
        inner.replace(at, 4, 1, Char(0xFFFD));
      item += u" {" + inner + c.Content() + u"}";
    }
    out.push_back(item);
    Markup(c, out);
  }
}

TEST(HtmlRoundTrip, GeneratedDocumentsReadBackTheSame) {
  THtmlGenerator gen(20240611);
  for (int i = 0; i < 600; ++i) {
    const String doc = gen.Document();
    auto first = ParseHtml(doc);
    const String written = first->InnerHTML();
    auto second = ParseHtml(written);
    const String a = TCanon().Of(*first);
    const String b = TCanon().Of(*second);
    ASSERT_EQ(U8(b), U8(a)) << "input: " << U8(doc) << "\nwritten: " << U8(written);

    // The formatted writer changes blanks between blocks only: every element, attribute and raw or preformatted
    // body reads back as it was.
    const String formatted = Formatted(*first);
    auto third = ParseHtml(formatted);
    std::vector<String> before, after;
    Markup(*first, before);
    Markup(*third, after);
    ASSERT_EQ(after, before) << "input: " << U8(doc) << "\nformatted: " << U8(formatted);
  }
}

// A tag name may end in "/" (a tag cut off by the end of the input, a blank after the slash): both writers leave it
// a name of its own, never the end of an empty element, so that an editor's undo snapshot reads back as it was.
TEST(HtmlRoundTrip, TagNamesEndingInASlashReadBackTheSame) {
  const char16_t* const docs[] = {u"<p/", u"h<<p/", u"<p/ >x</p/ >y", u"<b/ id=a>x", u"<div><i/ ></i/ ></div>"};
  for (const char16_t* doc : docs) {
    auto first = ParseHtml(doc);
    const String written = first->InnerHTML();
    auto second = ParseHtml(written);
    EXPECT_EQ(U8(TCanon().Of(*second)), U8(TCanon().Of(*first))) << U8(doc) << " written: " << U8(written);
    // (The formatted writer changes blanks between blocks only.)
    const String formatted = Formatted(*first);
    auto third = ParseHtml(formatted);
    std::vector<String> before, after;
    Markup(*first, before);
    Markup(*third, after);
    EXPECT_EQ(after, before) << U8(doc) << " formatted: " << U8(formatted);
  }
}

// Odd characters in and around tag names. Whatever name the reader makes reads back as itself from both writers. A
// name made by a program may hold what would end it (a blank, a quote, "<", ">", "=", a NUL) or start with what
// opens no tag: it is written as one name with U+FFFD in their place, never as attributes, text or more elements,
// and what is written reads back as written.
TEST(HtmlRoundTrip, OddTagNamesStayOneName) {
  const struct {
    String C;
    bool Kept;  // a name "a" + C + "b" made by a program reads back as itself
  } odd[] = {{u"'", false},      {u"\"", false}, {String(1, Char(0)), false}, {u"/", true},  {u"//", true},
             {u"<", false},      {u"=", false},   {u" ", false},               {u"\t", false}, {u"\uFFFD", true},
             {u">", false},      {u"&", false},   {u"!", false},               {u"/ ", false}, {u"\u00E9", true}};
  const auto canonOf = [](const String& Html) { return U8(TCanon().Of(*ParseHtml(Html))); };
  for (const auto& o : odd) {
    const String& c = o.C;
    SCOPED_TRACE("character " + U8(c));
    const String docs[] = {u"<a" + c + u"b>x</a" + c + u"b>y",
                           u"<a" + c + u">x</a" + c + u">y",
                           u"<" + c + u"a>x</" + c + u"a>y",
                           u"<t" + c + u"r " + c + u"x=1>z",
                           u"<ta" + c + c + u"b c=\"d\">e",
                           u"<\u00E9" + c + u"b>x</\u00E9" + c + u"b>y",
                           u"<\uFFFD" + c + u"b id=i>x",
                           u"<a" + c};
    for (const String& doc : docs) {
      auto first = ParseHtml(doc);
      const String written = first->InnerHTML();
      EXPECT_EQ(canonOf(written), U8(TCanon().Of(*first))) << U8(doc) << " written: " << U8(written);
      std::vector<String> before, after;
      Markup(*first, before);
      Markup(*ParseHtml(Formatted(*first)), after);
      EXPECT_EQ(after, before) << U8(doc);
    }
    for (const String& name : {u"a" + c + u"b", c + u"a", u"a" + c}) {
      auto root = THtmlNode::CreateTagged(u"");
      THtNode* made = root->AddNode(THtmlNode::CreateTagged(name).release());
      made->AddNode(THtmlNode::CreateTagged(u"i").release());
      for (const String& written : {root->InnerHTML(), Formatted(*root)}) {
        auto back = ParseHtml(written);
        ASSERT_EQ(back->Count(), 1) << U8(written);
        THtNode* e = back->GetNode(0);
        EXPECT_FALSE(e->Attributes() && e->Attributes()->Count() > 0) << U8(written);
        ASSERT_EQ(e->Count(), 1) << U8(written);
        EXPECT_EQ(U8(e->GetNode(0)->Tag()), "i");
        if (written == root->InnerHTML()) EXPECT_EQ(U8(back->InnerHTML()), U8(written)) << "written again the same";
        EXPECT_EQ(canonOf(back->InnerHTML()), U8(TCanon().Of(*back))) << U8(written);
        if (o.Kept && name == u"a" + c + u"b") EXPECT_EQ(U8(e->Tag()), U8(name));
        EXPECT_EQ(e->Tag().find(Char(0)), String::npos);
      }
    }
  }
}

// A CDATA section outside svg and math shows nothing, and a saved or forwarded copy shows nothing of it either: it
// is written as a comment. Formatting what the formatted writer wrote changes nothing.
const char16_t* const kHiddenCData[] = {
    u"<p>x<![CDATA[ab]]>cd</p>",
    u"<div></div><![CDATA[ab]]>cd<div></div><![CDATA[ef]]>",
    u"<div><p>a</p><![CDATA[-->--!>]]><p>b</p><![CDATA[>x]]>  </div>",
    u"<svg><![CDATA[<b>]]></svg><math><mi><![CDATA[<i>]]></mi></math><![CDATA[->y]]>z",
};

TEST(HtmlRoundTrip, CDataOutsideSvgAndMathStaysHidden) {
  auto first = ParseHtml(kHiddenCData[0]);
  EXPECT_EQ(U8(first->InnerHTML()), "<p>x<!--ab-->cd</p>");
  for (const char16_t* doc : kHiddenCData) {
    SCOPED_TRACE(U8(doc));
    auto tree = ParseHtml(doc);
    auto back = ParseHtml(tree->InnerHTML());
    EXPECT_EQ(U8(back->InnerText()), U8(tree->InnerText()));
    EXPECT_EQ(U8(TCanon().Of(*back)), U8(TCanon().Of(*tree)));
    const String formatted = Formatted(*tree);
    auto again = ParseHtml(formatted);
    EXPECT_EQ(U8(Formatted(*again)), U8(formatted));
    // The formatted writer only moves blanks between blocks.
    const auto visible = [](THtmlNode& n) {
      String s = n.InnerText();
      std::erase_if(s, [](Char c) { return c <= u' '; });
      return U8(s);
    };
    EXPECT_EQ(visible(*again), visible(*tree)) << U8(formatted);
  }
}

// ---- XML from JSON -------------------------------------------------------------------------------------------

const char* const kJsonNames[] = {"a", "a b", "a_x0020_b", "_x0020_", "xmlns", "XMLns", "xml:lang", "xmlfoo",
                                  "",  "1st", "n:s", "\\u00e9t\\u00e9", "_x", "a_x005F_b", "<x>", "k\\u0001",
                                  "x/y", "/"};
const char* const kJsonStrings[] = {"plain", "\\u0001", "\\u0000", "\\r", "\\n", "\\t", "a\\r\\nb", "\\ud800",
                                    "\\uFFFE", "\\uffff", "]]>", "<b>", "&amp;", "\\\"q\\\"", "'", "--", "?>",
                                    "\\u00a0", "\\ud83d\\ude00", "  ", "", "\\u000b\\u000c\\u001f", "x&#1;"};

class TJsonGenerator {
 public:
  explicit TJsonGenerator(unsigned seed) : rng(seed) {}

  std::string Value(int depth) {
    switch (depth >= 3 ? Pick(3) : Pick(6)) {
      case 0: return Str(kJsonStrings[Pick(static_cast<int>(std::size(kJsonStrings)))]);
      case 1: return Pick(2) ? "12.5" : "-3";
      case 2: return Pick(2) ? "true" : "null";
      case 3: {
        std::string s = "[";
        const int n = Pick(4);
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + Value(depth + 1);
        return s + "]";
      }
      default: return Object(depth);
    }
  }

  std::string Object(int depth) {
    std::string s = "{";
    const int n = Pick(5);
    for (int i = 0; i < n; ++i) {
      if (i) s += ",";
      s += Str(kJsonNames[Pick(static_cast<int>(std::size(kJsonNames)))]) + ":" + Value(depth + 1);
    }
    return s + "}";
  }

 private:
  int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  static std::string Str(const char* s) { return std::string("\"") + s + "\""; }
  std::mt19937 rng;
};

// What XML 1.0 cannot carry at all: written as U+FFFD, so compared as U+FFFD.
String XmlChars(const String& s) {
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      r += c;
      r += s[++i];
    } else if ((c < 0x20 && c != 9 && c != 10 && c != 13) || IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      r += Char(0xFFFD);
    } else {
      r += c;
    }
  }
  return r;
}

String XmlCanon(const THtNode& n) {
  String s = u"<" + n.Tag();
  if (const THtAttributes* a = n.Attributes())
    for (Integer i = 0; i < a->Count(); ++i) s += u" " + a->GetName(i) + u"=[" + XmlChars(a->GetValue(i)) + u"]";
  s += u">(" + XmlChars(n.Content()) + u")";
  for (Integer i = 0; i < n.Count(); ++i) s += XmlCanon(*n.GetNode(i));
  return s + u"</>";
}

bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

TEST(XmlRoundTrip, JsonTreesWrittenAsXmlReadBackTheSame) {
  TJsonGenerator gen(77);
  std::vector<std::string> files;
  const std::string dir = testing::TempDir();
  for (int i = 0; i < 300; ++i) {
    const std::string json = gen.Object(0);
    auto first = THtXMLNode::CreatefromJSON(Utf8ToUtf16(json));
    const String expected = XmlCanon(*first);
    const UTF8String utf8 = first->UTF8Code(true);
    auto fromUtf8 = THtXMLNode::Create(Utf8ToUtf16(utf8));
    ASSERT_EQ(U8(XmlCanon(*fromUtf8)), U8(expected)) << json << "\n" << utf8;
    auto fromUtf16 = THtXMLNode::Create(first->Code());
    ASSERT_EQ(U8(XmlCanon(*fromUtf16)), U8(expected)) << json;
    if (i % 10 == 0) {
      // A sample goes to xmllint, compact and indented.
      for (const UTF8String& text : {utf8, first->UTF8FormattedCode(true)}) {
        files.push_back(dir + "round_trip_" + std::to_string(getpid()) + "_" + std::to_string(files.size()) + ".xml");
        std::ofstream(files.back(), std::ios::binary) << text;
      }
    }
  }
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint not available";
  std::string cmd = "xmllint --noout";
  for (const std::string& f : files) cmd += " '" + f + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  for (const std::string& f : files) std::remove(f.c_str());
}

}  // namespace
}  // namespace ht

// ---- Independent readers ------------------------------------------------------------------------------------

namespace ht {
namespace {

const char* KindName(const THtNode& n) {
  if (n.Tag() == u"style" || n.Tag() == u"script") return "raw";
  switch (n.TagType) {
    case htComment: return "comment";
    case htDirective: return "instruction";
    case htCData: return "cdata";
    default: return n.Tag().empty() ? "text" : "element";
  }
}

// The tree as the oracle reads it: one [depth, kind, tag, [[name, value], ...], content] per node.
void TreeLines(const THtNode& node, int depth, std::string& out) {
  for (Integer i = 0; i < node.Count(); ++i) {
    const THtNode& c = *node.GetNode(i);
    if (!out.empty()) out += ',';
    out += '[' + std::to_string(depth) + ",\"" + KindName(c) + "\"," + oracle::Json(c.Tag()) + ",[";
    if (const THtAttributes* a = c.Attributes())
      for (Integer k = 0; k < a->Count(); ++k)
        out += (k ? ",[" : "[") + oracle::Json(a->GetName(k)) + "," + oracle::Json(a->GetValue(k)) + "]";
    out += "]," + oracle::Json(c.Content()) + "]";
    TreeLines(c, depth + 1, out);
  }
}

// Python's html.parser reads every written document into the same elements, attributes, comments and texts as the
// engine read from the generated one.
TEST(HtmlRoundTrip, AnIndependentReaderSeesWhatTheEngineRead) {
  THtmlGenerator gen(31337);
  std::string lines;
  for (int i = 0; i < 400 + static_cast<int>(std::size(kHiddenCData)); ++i) {
    const String doc = i < 400 ? gen.Document() : String(kHiddenCData[i - 400]);
    auto tree = ParseHtml(doc);
    std::string nodes;
    TreeLines(*tree, 0, nodes);
    lines += "{\"input\":" + oracle::Json(doc) + ",\"written\":" + oracle::Json(tree->InnerHTML()) + ",\"tree\":[" +
             nodes + "]}\n";
  }
  oracle::CheckWithOracle("html", lines);
}

// minidom reads every document written from JSON into the elements, names and values the JSON holds, and xmllint
// accepts all of them, compact and indented.
TEST(XmlRoundTrip, AnIndependentReaderSeesWhatTheJsonHolds) {
  TJsonGenerator gen(4711);
  std::string lines;
  for (int i = 0; i < 200; ++i) {
    const std::string json = gen.Object(0);
    auto tree = THtXMLNode::CreatefromJSON(Utf8ToUtf16(json));
    lines += "{\"json\":" + oracle::Json(Utf8ToUtf16(json)) + ",\"compact\":" +
             oracle::Json(Utf8ToUtf16(tree->UTF8Code(true))) + ",\"formatted\":" +
             oracle::Json(Utf8ToUtf16(tree->UTF8FormattedCode(true))) + "}\n";
  }
  oracle::CheckWithOracle("xml", lines);
}

}  // namespace
}  // namespace ht

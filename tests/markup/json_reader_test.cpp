// The JSON reader: tokens, the name/value step, JSON to XML with its limits, and the public JSON test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "markup/json_reader.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Feeds JSON text to three levels of the reader and compares what comes out. The tokenizer tests
// step a THtJSONTokenizer by hand, NameValueStep drives a THtJSONParser over its tokenizer, and
// the remaining reader tests go through THtXMLNode::CreatefromJSON and look at the resulting XML
// code, the node tree or the exception message. The suite test at the end runs a directory of
// files through that same entry point and judges each by the first letter of its name.
String JsonToCode(const String& json) { return THtXMLNode::CreatefromJSON(json)->Code(); }

// The message of the exception that reading raises, "" when it succeeds.
std::string JsonError(const String& json) {
  try {
    THtXMLNode::CreatefromJSON(json);
  } catch (const Exception& e) {
    // Other exception types are not caught here: they escape and fail the calling test, so a
    // refusal has to be an Exception.
    return e.what();
  }
  return "";
}

// Punctuation leaves the text of the last named token in place, which is why the colon after abc
// still carries "abc" and the closing brackets carry "null". Comments are no token kind: each
// slash comes out as its own jtUnknown.
TEST(JsonTokenizer, TokenKindsAndTexts) {
  THtJSONTokenizer t(u"  {abc: 'x\\u0041', \"q\":-1.5e2, t:[true,null]} // c");
  std::vector<std::pair<THtJSONTokenType, String>> got;
  while (t.NextToken()) got.emplace_back(t.Token.CType, t.Token.CType == jtSpace ? String() : t.Token.Name);
  const std::vector<std::pair<THtJSONTokenType, String>> want = {
      {jtObjectStart, u""}, {jtIdent, u"abc"},   {jtColon, u"abc"}, {jtSpace, u""},     {jtString, u"xA"},
      {jtComma, u"xA"},     {jtSpace, u""},      {jtString, u"q"},  {jtColon, u"q"},    {jtNumber, u"-1.5e2"},
      {jtComma, u"-1.5e2"}, {jtSpace, u""},      {jtIdent, u"t"},   {jtColon, u"t"},    {jtArrayStart, u"t"},
      {jtValue, u"true"},   {jtComma, u"true"},  {jtValue, u"null"}, {jtArrayEnd, u"null"}, {jtObjectEnd, u"null"},
      {jtSpace, u""},       {jtUnknown, u"/"},   {jtUnknown, u"/"}, {jtSpace, u""}};
  // Has to be fatal, because the loop below indexes got by the positions of want.
  ASSERT_EQ(got.size(), want.size() + 1);  // the last identifier "c"
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    if (want[i].first != jtSpace) EXPECT_EQ(got[i].second, want[i].second) << i;
  }
  EXPECT_EQ(got.back().first, jtIdent);
  EXPECT_TRUE(t.Eof);
}

TEST(JsonTokenizer, NumberValueAndPositions) {
  THtJSONTokenizer t(u"[1e40]");
  ASSERT_TRUE(t.NextToken());
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.CType, jtNumber);
  EXPECT_DOUBLE_EQ(t.Token.Value, 1e40);
  // Positions count from 0 and the end is exclusive: in [1e40] the number fills indexes 1 to 4, so
  // EndPos is 5, the index of the closing bracket.
  EXPECT_EQ(t.Token.StartPos, 1);
  EXPECT_EQ(t.Token.EndPos, 5);
}

TEST(JsonTokenizer, StringEscapes) {
  const struct {
    const char16_t* json;
    const char16_t* text;
  } cases[] = {
      {u"'\\u00e9'", u"\u00e9"},       {u"'\\x41'", u"A"},          {u"\"it's\"", u"it's"},
      {u"'say \"hi\"'", u"say \"hi\""}, {u"'\\/\\\\\\b\\f\\n\\r\\t'", u"/\\\b\f\n\r\t"},
      {u"'\\uD83D\\uDE00'", u"\U0001F600"}, {u"'\\xZZ'", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    THtJSONTokenizer t(c.json);
    ASSERT_TRUE(t.NextToken()) << Utf16ToUtf8(c.json);
    EXPECT_EQ(t.Token.CType, jtString);
    EXPECT_EQ(t.Token.Name, String(c.text)) << Utf16ToUtf8(c.json);
  }
}

TEST(JsonReader, ErrorsTable) {
  const struct {
    const char16_t* json;
    const char* message;
  } cases[] = {
      {u"", "JSON is empty"},
      {u"  \r\n ", "JSON is empty"},
      {u"[1,]", "Incorrect JSON, token expected."},
      {u"{'a':1,}", "Name/Value expected after comma"},
      {u"[1] x", "JSON is not terminated properly"},
      {u"[1] [", "JSON is not terminated properly"},
      {u"[abc]", "Incorrect JSON, token expected."},
      {u"[1 2]", "Incorrect JSON, token expected."},
      {u"[1", "Incorrect JSON, token expected."},
      {u"{Abc: 1}", "Incorrect JSON, token expected."},
      {u"{'a' 1}", "Name expected"},
      {u"{'a': }", "Value expected"},
      {u"{'a': 'it\\'s'}", "Incorrect unicode escape at line 0"},
      {u"{\n'a':\n'\\q'}", "Incorrect unicode escape at line 2"},
      {u"['\\u12']", "Incorrect unicode escape at line 0"},
      {u"{'a': 01}", "Incorrect number"},
      {u"{'a': .5}", "Incorrect number"},
      {u"[-]", "Incorrect number"},
      {u"['a\nb']", "Unescaped control symbol"},
      {u"['abc", "Unterminated string"},
      {u"['abc\\", "Unterminated string"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonError(c.json), c.message) << Utf16ToUtf8(c.json);
}

// NextNameValue starts with the tokenizer on the name and leaves it on the value's first token:
// after 'a': 1 the current token is the number. Two NextNSToken calls then pass the comma and
// reach b, as spaces take no call.
TEST(JsonReader, NameValueStep) {
  THtJSONParser p(u"{'a': 1, b: [true], 'c': {'d': 'x'}, e: word}");
  THtJSONTokenizer& t = *p.Tokenizer;
  ASSERT_TRUE(t.NextNSToken());
  ASSERT_TRUE(t.NextNSToken());
  EXPECT_EQ(p.NextNameValue(), jtNumber);
  EXPECT_EQ(p.Name, u"a");
  EXPECT_EQ(t.Token.Name, u"1");
  t.NextNSToken();
  t.NextNSToken();
  EXPECT_EQ(p.NextNameValue(), jtArrayStart);
  EXPECT_EQ(p.Name, u"b");
  // Empty text gives a parser without a tokenizer, so the pointer needs a check before use unless
  // the text is known to be non-empty, as above.
  THtJSONParser empty(u"");
  EXPECT_EQ(empty.Tokenizer, nullptr);
}

// Scalars in an object become attributes, while objects and arrays become child elements; inside
// an array a scalar is wrapped in a value element. A repeated scalar name keeps its last value,
// and a slash in a name opens one element per part. Unsafe characters turn into _xHHHH_ with their
// hex code, so a space gives _x0020_. Expected attributes are listed in the order of their escaped
// names, not of the input.
TEST(JsonReader, MappingToXml) {
  const struct {
    const char16_t* json;
    const char16_t* xml;
  } cases[] = {
      {u"{'a':1,'b':{'c':'x'},'d':[1,{'e':true}]}",
       u"<object a=\"1\"><b c=\"x\"/><d><value>1</value><object e=\"true\"/></d></object>"},
      {u"[]", u"<array/>"},
      {u"{}", u"<object/>"},
      {u"[[], {}, 'a<b', null]", u"<array><array/><object/><value>a&lt;b</value><value>null</value></array>"},
      {u"{'k': 1, 'k': 2}", u"<object k=\"2\"/>"},
      {u"{'a/b': {'c': 1}}", u"<object><a><b c=\"1\"/></a></object>"},
      {u"{abc: bare}", u"<object abc=\"bare\"/>"},
      {u"'scalar'", u"scalar"},
      {u"  42  ", u"42"},
      {u"{'x': \"q\\\"uote\"}", u"<object x=\"q&quot;uote\"/>"},
      // Names that are no XML names cannot break out of the tag.
      {u"{'a b': 1, '\"><i x=\"': 2, '': 3, '1st': 4, 'n:s': 5}",
       u"<object _=\"3\" _x0022__x003E__x003C_i_x0020_x_x003D__x0022_=\"2\" _x0031_st=\"4\" a_x0020_b=\"1\" "
       u"n_x003A_s=\"5\"/>"},
      {u"{'<x>/y z': []}", u"<object><_x003C_x_x003E_><y_x0020_z/></_x003C_x_x003E_></object>"},
      // Two names never meet in one safe form: a literal escape form is escaped in its turn; names beginning
      // with "xml" never declare namespaces; a "_x" that is no escape form stays.
      {u"{'a b': 1, 'a_x0020_b': 2, 'max_x': 3}", u"<object a_x0020_b=\"1\" a_x005F_x0020_b=\"2\" max_x=\"3\"/>"},
      {u"{'xmlns': 1, 'XmlX': 2, 'xml:lang': 3, 'xmlns': {}}",
       u"<object _x0058_mlX=\"2\" _x0078_ml_x003A_lang=\"3\" _x0078_mlns=\"1\"><_x0078_mlns/></object>"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonToCode(c.json), c.xml) << Utf16ToUtf8(c.json);
}

// The XML code cannot tell an empty object from an empty array under a name, so FIsArray is
// checked on the nodes themselves.
TEST(JsonReader, ArrayFlagAndTree) {
  auto root = THtXMLNode::CreatefromJSON(u"{'d': [1, {'e': true}], 'o': {}}");
  EXPECT_FALSE(root->FIsArray);
  EXPECT_TRUE(root->NodebyName(u"d")->FIsArray);
  EXPECT_FALSE(root->NodebyName(u"o")->FIsArray);
  EXPECT_EQ(root->GetNode(0)->GetNode(0)->Value(), u"1");
  EXPECT_EQ(root->GetNode(0)->GetNode(1)->GetAttribute(u"e"), u"true");
}

String Nested(int levels, const char16_t* open, const char16_t* close) {
  String s;
  for (int i = 0; i < levels; ++i) s += open;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

// The last accepted depth is 1025 for arrays and objects alike, and 1026 is refused. The
// 100000-level text must end in the same message, not in an exhausted stack.
TEST(JsonReader, NestingLimit) {
  EXPECT_EQ(JsonError(Nested(1025, u"[", u"]")), "");
  EXPECT_EQ(JsonError(Nested(1026, u"[", u"]")), "JSON contains too many nested nodes");
  String objects;
  for (int i = 0; i < 1025; ++i) objects += u"{'a':";
  objects += u"1";
  for (int i = 0; i < 1025; ++i) objects += u"}";
  EXPECT_EQ(JsonError(objects), "");
  // The levels a path name opens count as well, so a long path cannot build an unbounded chain.
  String path = u"{'";
  for (int i = 0; i < 5000; ++i) path += u"a/";
  path += u"b': {}}";
  EXPECT_EQ(JsonError(path), "JSON contains too many nested nodes");
  EXPECT_EQ(JsonError(Nested(100000, u"[", u"]")), "JSON contains too many nested nodes");
}

// ---- The public JSON test suite --------------------------------------------------------------------------------

namespace fs = std::filesystem;

fs::path SuiteDir() {
  const fs::path local = fs::path(TAMBERLOOK_TEST_DATA) / "JSONTestSuite" / "test_parsing";
  // The fallback is returned unchecked; the caller asserts that it exists.
  if (fs::exists(local)) return local;
  return fs::path(TAMBERLOOK_SHARED_DATA) / "JSONTestSuite" / "test_parsing";
}

// Binary mode keeps line ends and stray bytes as they are on disk. A file that cannot be opened
// reads as an empty string.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A suite file as text: UTF-8 (a byte-order mark dropped), or UTF-16 by its mark.
String SuiteText(const std::string& bytes) {
  // Plain char may be signed: without the cast 0xFF could read as -1, missing the mark test and
  // spoiling the shift below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    String s;
    // Pairs are low byte first, so 5B 00 becomes 0x005B, a left bracket. An odd last byte is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      s += Char(byte(i) | (byte(i + 1) << 8));
    return s;
  }
  // compare clamps to the length of the text, so files shorter than three bytes are fine here.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToUtf16(std::string_view(bytes).substr(3));
  return Utf8ToUtf16(bytes);
}

// The n_ files the reader accepts on purpose, from the list with reasons.
std::set<std::string> AcceptedByDesign() {
  std::set<std::string> names;
  std::ifstream in(fs::path(TAMBERLOOK_TEST_DATA) / "json_accepted_n.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Only the file name before the first blank is kept; a line without a blank is taken whole,
    // since substr clamps npos.
    names.insert(line.substr(0, line.find_first_of(" \t")));
  }
  return names;
}

// Names starting with y must be read and those with n refused unless listed. Files with other
// first letters may go either way, but still must not crash or throw anything but Exception.
// Writing the tree out sits inside the try, so a failure there counts as a refusal.
TEST(JsonTestSuite, AcceptsValidRejectsInvalidNeverCrashes) {
  const fs::path dir = SuiteDir();
  // Stops here because directory_iterator would throw on a missing directory.
  ASSERT_TRUE(fs::exists(dir)) << dir;
  const std::set<std::string> accepted = AcceptedByDesign();
  int files = 0;
  std::set<std::string> acceptedSeen;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const String text = SuiteText(ReadBytes(entry.path()));
    bool ok = true;
    std::string message;
    try {
      auto root = THtXMLNode::CreatefromJSON(text);
      (void)root->Code();
      (void)root->UTF8FormattedCode(true);
    } catch (const Exception& e) {
      ok = false;
      message = e.what();
    }
    ++files;
    if (name[0] == 'y') EXPECT_TRUE(ok) << name << ": " << message;
    if (name[0] == 'n') {
      if (ok) acceptedSeen.insert(name);
      // Checks both directions: an unlisted file that is read fails, and so does a listed one that
      // is now refused, which keeps the list current.
      EXPECT_EQ(ok, accepted.count(name) == 1) << name << (ok ? " accepted but not listed" : " listed but refused");
    }
  }
  // Guards against an empty or partial suite directory, where the loop would pass having checked
  // little or nothing.
  EXPECT_GT(files, 300);
}

}  // namespace
}  // namespace ht

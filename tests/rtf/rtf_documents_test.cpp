// Documents a word processor wrote (LibreOffice, from the HTML beside them; make_libreoffice_fixtures.sh remakes them)
// convert to their source text word for word, pandoc's RTF reader finds no word the conversion lacks, the conversion
// has as many list items, cells, links and pictures, with the same addresses, as LibreOffice reading the same RTF
// makes, and an embedded picture holds the bytes the RTF gives.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/base64.h"
#include "markup/node.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream in(Path);
  EXPECT_TRUE(in) << Path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The words of the converted body as a reader sees them: text nodes in order, blocks and line breaks apart.
std::vector<std::string> WordsOf(const String& Html) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(Html);
  String text;
  std::vector<std::pair<THtNode*, bool>> todo;  // node, closing
  for (Integer i = root->Count() - 1; i >= 0; --i) todo.push_back({root->GetNode(i), false});
  while (!todo.empty()) {
    auto [n, closing] = todo.back();
    todo.pop_back();
    const String& tag = n->Tag();
    const bool block = tag == u"p" || tag == u"div" || tag == u"br" || tag == u"li" || tag == u"td";
    if (closing) {
      if (block) text += u' ';
      continue;
    }
    if (tag == u"style") continue;
    if (tag.empty()) text += n->TextContent();
    if (block) text += u' ';
    todo.push_back({n, true});
    for (Integer i = n->Count() - 1; i >= 0; --i) todo.push_back({n->GetNode(i), false});
  }
  std::vector<std::string> words;
  std::string word;
  for (Char c : text) {
    if (c <= u' ' || c == 0xA0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += Utf16ToUtf8(String(1, c));
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

TEST(RTFDocuments, WordProcessorDocumentsGiveTheirSourceText) {
  for (const char* name : {"lo_formatting", "lo_scripts", "lo_quotes", "lo_structure"}) {
    const std::string base = std::string(TAMBERLOOK_TEST_DATA "/rtf/") + name;
    const String html = TRTFParser::ConvertFile(Utf8ToUtf16(base + ".rtf"), nullptr, nullptr);
    const std::vector<std::string> words = WordsOf(html);
    EXPECT_EQ(words, ReadLines(base + ".words")) << name;
    const std::set<std::string> have(words.begin(), words.end());
    for (const std::string& w : ReadLines(base + ".pandoc")) EXPECT_TRUE(have.count(w)) << name << ": " << w;
  }
}

// "li N", "td N", "a N", "img N" and "href ADDRESS" lines, as the fixture lists them.
std::vector<std::string> Structure(const String& Html, std::vector<TBytes>* Pictures = nullptr) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(Html);
  int li = 0, td = 0, a = 0, img = 0;
  std::vector<std::string> hrefs;
  std::vector<THtNode*> todo{root.get()};
  std::vector<THtNode*> order;
  while (!todo.empty()) {
    THtNode* n = todo.back();
    todo.pop_back();
    order.push_back(n);
    for (Integer i = n->Count() - 1; i >= 0; --i) todo.push_back(n->GetNode(i));
  }
  for (THtNode* n : order) {
    const String& tag = n->Tag();
    li += tag == u"li";
    td += tag == u"td";
    img += tag == u"img";
    if (tag == u"a") {
      ++a;
      hrefs.push_back("href " + Utf16ToUtf8(n->GetAttribute(u"href")));
    }
    if (tag == u"img" && Pictures) {
      const String src = n->GetAttribute(u"src");
      const String prefix = u"data:image/bitmap;base64,";
      if (src.rfind(prefix, 0) == 0) Pictures->push_back(Base64ToBytes(src.substr(prefix.size())));
    }
  }
  std::vector<std::string> lines = {"li " + std::to_string(li), "td " + std::to_string(td), "a " + std::to_string(a),
                                    "img " + std::to_string(img)};
  lines.insert(lines.end(), hrefs.begin(), hrefs.end());
  return lines;
}

TEST(RTFDocuments, StructureAsLibreOfficeReadsIt) {
  for (const char* name : {"lo_formatting", "lo_scripts", "lo_quotes", "lo_structure"}) {
    const std::string base = std::string(TAMBERLOOK_TEST_DATA "/rtf/") + name;
    std::vector<TBytes> pictures;
    EXPECT_EQ(Structure(TRTFParser::ConvertFile(Utf8ToUtf16(base + ".rtf"), nullptr, nullptr), &pictures),
              ReadLines(base + ".counts"))
        << name;
    if (std::string(name) != "lo_structure") continue;
    // The picture's bytes are the hexadecimal data after \pngblip and its size words.
    std::ifstream in(base + ".rtf", std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = rtf.find("\\pngblip");
    ASSERT_NE(at, std::string::npos);
    at = rtf.find_first_of("0123456789abcdef", rtf.find_first_of(" \r\n", at));
    TBytes expected;
    for (; at + 1 < rtf.size() && rtf[at] != '}'; ++at) {
      if (std::isspace(static_cast<unsigned char>(rtf[at]))) continue;
      expected.push_back(static_cast<Byte>(std::stoi(rtf.substr(at, 2), nullptr, 16)));
      ++at;
    }
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0], expected);
    EXPECT_EQ(std::string(expected.begin(), expected.begin() + 4), "\x89PNG");
  }
}

}  // namespace
}  // namespace ht

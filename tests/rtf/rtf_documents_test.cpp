// Documents a word processor wrote (LibreOffice, from the HTML beside them; make_libreoffice_fixtures.sh remakes them)
// convert to their source text word for word, and pandoc's RTF reader finds no word the conversion lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
  for (const char* name : {"lo_formatting", "lo_scripts", "lo_quotes"}) {
    const std::string base = std::string(TAMBERLOOK_TEST_DATA "/rtf/") + name;
    const String html = TRTFParser::ConvertFile(Utf8ToUtf16(base + ".rtf"), nullptr, nullptr);
    const std::vector<std::string> words = WordsOf(html);
    EXPECT_EQ(words, ReadLines(base + ".words")) << name;
    const std::set<std::string> have(words.begin(), words.end());
    for (const std::string& w : ReadLines(base + ".pandoc")) EXPECT_TRUE(have.count(w)) << name << ": " << w;
  }
}

}  // namespace
}  // namespace ht

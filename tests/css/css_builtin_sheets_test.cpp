#include "css/css_builtin_sheets.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TEST(CSSBuiltInSheets, UserAgentSheetRulesAndOrders) {
  TCSSStyleSheet* ua = DefaultStyleSheet();
  ASSERT_NE(ua, nullptr);
  EXPECT_EQ(ua, DefaultStyleSheet());
  // The text holds 88 rules (two give quotes their marks, the last two the bidi elements their unicode-bidi); "col"
  // and "colgroup" name display keywords the engine does not know, lose their only declaration and are dropped like
  // any such rule, before they are numbered.
  TCSSParser parser(String(UserAgentStyleSheetText()), true);
  Integer read = 0;
  while (parser.ParseSection()) ++read;
  EXPECT_EQ(read, 88);
  ASSERT_EQ(ua->SectionCount(), 86);
  EXPECT_EQ(ua->Main->TagMap->FindList(u"col"), nullptr);
  // Rule-order numbers count selectors from 1 in source order; every weight is 0.
  Cardinal expected = 0;
  Integer selectors = 0;
  for (Integer i = 0; i < ua->SectionCount(); ++i) {
    const TCSSSection* r = ua->Section(i);
    for (Integer j = 0; j < r->Selectors->Count(); ++j) {
      const auto* s = static_cast<const TCSSSelector*>(r->Selectors->GetItem(j));
      EXPECT_EQ(s->Order, ++expected) << i;
      EXPECT_EQ(s->Weight, 0u) << i;
      ++selectors;
    }
  }
  EXPECT_EQ(ua->SelectorCounter, selectors);
  const auto* first = static_cast<const TCSSSelector*>(ua->Section(0)->Selectors->GetItem(0));
  EXPECT_EQ(first->Order, 1u);
  EXPECT_TRUE(first->Pseudo.Contains(pcLink));
  // The text is kept as shipped, odd names included.
  const std::string text = Utf16ToUtf8(String(UserAgentStyleSheetText()));
  EXPECT_NE(text.find("apadding-bottom: -1px"), std::string::npos);
  EXPECT_NE(text.find("list-style-type: disk"), std::string::npos);
  EXPECT_NE(text.find("summary:before {content:\\25B8;}"), std::string::npos);
  // The footnote markers are filed with the pseudo-elements.
  ASSERT_TRUE(ua->Before && ua->After);
  EXPECT_FALSE(ua->HasMediaQueries);
}

TEST(CSSBuiltInSheets, SecondSheetCountsFrom100) {
  TCSSStyleSheet* base = BaseStyleSheet();
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->SectionCount(), 4);
  EXPECT_EQ(static_cast<const TCSSSelector*>(base->Section(0)->Selectors->GetItem(0))->Order, 101u);
  EXPECT_EQ(static_cast<const TCSSSelector*>(base->Section(3)->Selectors->GetItem(0))->Order, 106u);
  ASSERT_NE(DefaultMediaSet(), nullptr);
  EXPECT_EQ(base->Section(0)->MediaSet, DefaultMediaSet());
}

TEST(CSSBuiltInSheets, ConcurrentFirstUseBuildsOneSheet) {
  std::vector<TCSSStyleSheet*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = DefaultStyleSheet(); });
  for (std::thread& t : threads) t.join();
  for (TCSSStyleSheet* s : seen) EXPECT_EQ(s, DefaultStyleSheet());
}

TEST(CSSBuiltInSheets, PresentationalAttributeValues) {
  struct AlignCase {
    const char* value;
    THAlign align;
  };
  for (const AlignCase& c : {AlignCase{"Center", thCenter}, {"CENTER", thCenter}, {"c", thCenter},
                             {"left", thLeft}, {"", thLeft}, {"middle", thLeft}, {"justify", thJustify},
                             {"Right", thRight}, {"xcenter", thXCenter}})
    EXPECT_EQ(HtmlAlignToHAlign(U(c.value)), c.align) << c.value;
  struct SizeCase {
    const char* value;
    Integer px;
  };
  for (const SizeCase& c : {SizeCase{"3", 16}, {"+1", 18}, {"-1", 10}, {"+5", 8}, {"9", 9}, {"abc", 10},
                            {"12pt", 12}, {"xpt", 10}, {"1", 10}, {"7", 48}, {"0", 10}, {"+2147483647", 2147483647},
                            {"99999999999", 10}})
    EXPECT_EQ(HtmlFontSizeToPx(U(c.value)), c.px) << c.value;
}

TEST(CSSBuiltInSheets, PageSizes) {
  EXPECT_EQ(PageSizes[0].Name, u"A5");
  EXPECT_EQ(PageSizes[1].Width, 210);
  EXPECT_EQ(PageSizes[1].Height, 297);
  EXPECT_EQ(PageSizes[PageSizeCount - 1].Name, u"executive");
  EXPECT_EQ(PageSizes[PageSizeCount - 1].Height, 267);
}

}  // namespace
}  // namespace ht

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/dictionary.h"
#include "markup/node.h"
#include "markup/node_names.h"
#include "markup/node_names_probes.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

String LongName(Char fill, Integer extra = 1) { return String(THtName::MaxInternedLength + extra, fill); }

TEST(NodeNames, EqualShortNamesShareOneRecordAndCompareByText) {
  struct Case {
    String A, B;
    bool Equal;
  };
  const Case cases[] = {
      {u"td", u"td", true},   {u"td", u"TD", false},     {u"td", u"", false},
      {u"", u"", true},       {u"data-x", u"data-y", false}, {LongName(u'q'), LongName(u'q'), true},
      {LongName(u'q'), LongName(u'q', 2), false}, {LongName(u'q'), u"q", false}, {LongName(u'q'), u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.A) + " / " + Utf16ToUtf8(c.B));
    THtName a(c.A), b(c.B);
    EXPECT_EQ(a == b, c.Equal);
    EXPECT_EQ(b == a, c.Equal);
    EXPECT_TRUE(a == StringView(c.A));
    // Only equal names short enough for the table share a record.
    EXPECT_EQ(a.SameRecord(b), c.Equal && c.A.size() <= static_cast<size_t>(THtName::MaxInternedLength));
    EXPECT_EQ(a.Str(), c.A);
    EXPECT_EQ(a.View(), StringView(c.A));
    EXPECT_EQ(static_cast<const String&>(a), c.A);
    EXPECT_EQ(a.Length(), static_cast<Integer>(c.A.size()));
    EXPECT_EQ(a.Empty(), c.A.empty());
    EXPECT_EQ(a.Hash(), RSHash(c.A));
    EXPECT_EQ(a.LowerHash(), LowerNameHash(c.A));
  }
  EXPECT_EQ(sizeof(THtName), 4u);
}

// The process-wide table is looked up for every attribute name a document brings, and a pasted page may bring
// tens of thousands of made-up ones. Whatever their shape (a common prefix, numbers counting down, names differing in
// their first letter only), interning a new name examines a few slots of the index, as many after 9n names as after
// n: the index neither clusters nor degrades as it grows, so the work grows with the names. Every name still finds
// its own record.
TEST(NodeNames, TableWorkGrowsLinearlyWithTheNamesInterned) {
  const struct {
    const char* Shape;
    String (*Name)(Integer);
  } shapes[] = {
      {"common prefix, counting down", [](Integer i) { return u"data-zq" + IntToStr(9000000 - i); }},
      {"counting up", [](Integer i) { return u"g" + IntToStr(1000000 + i); }},
      {"first letter differs", [](Integer i) {
         String s = IntToStr(i) + u"-tail-shared-by-all";
         s.insert(s.begin(), Char(u'a' + i % 26));
         return s;
       }},
  };
  constexpr Integer n = 1000;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.Shape);
    Integer next = 0;
    const auto intern = [&](Integer Count) {
      const int64_t before = NameTableProbes();
      for (const Integer end = next + Count; next < end; ++next) (void)THtName(shape.Name(next));
      return NameTableProbes() - before;
    };
    const int64_t small = intern(n);
    const int64_t large = intern(8 * n);
    // (A new name is looked for, then put in: at least two slots.)
    EXPECT_GE(small, 2 * n);
    EXPECT_LE(small, 4 * n) << "slots examined per new name, the first n";
    EXPECT_LE(large, 4 * 8 * n) << "slots examined per new name, the next 8n";
    for (Integer i = 0; i < next; i += 97) {
      const THtName a(shape.Name(i)), b(shape.Name(i));
      EXPECT_TRUE(a.SameRecord(b));
      EXPECT_EQ(a.Str(), shape.Name(i));
    }
  }
}

TEST(NodeNames, PrivateRecordsBelongToTheirHandle) {
  const Integer before = THtName::PrivateCount();
  const String text = LongName(u'p');
  {
    auto original = std::make_unique<THtName>(text);
    THtName copy(*original);
    EXPECT_FALSE(copy.SameRecord(*original));
    THtName assigned(u"div");
    assigned = *original;
    EXPECT_EQ(THtName::PrivateCount(), before + 3);
    original.reset();  // the copies keep their own text
    EXPECT_EQ(copy.Str(), text);
    EXPECT_EQ(assigned.Str(), text);
    EXPECT_EQ(assigned.Hash(), RSHash(text));
    THtName moved(std::move(copy));
    EXPECT_TRUE(copy.Empty());  // NOLINT(bugprone-use-after-move): a moved-from name is empty
    EXPECT_EQ(moved.Str(), text);
    assigned = std::move(moved);  // frees the record assigned held
    THtName& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.Str(), text);
    EXPECT_EQ(THtName::PrivateCount(), before + 1);
    assigned = StringView(u"span");
    EXPECT_EQ(THtName::PrivateCount(), before);
    assigned = StringView(text);
    assigned = THtName();
    EXPECT_TRUE(assigned.Empty());
  }
  EXPECT_EQ(THtName::PrivateCount(), before);
  // A stream of made-up long names, each dropped before the next, keeps nothing.
  for (Integer i = 0; i < 3 * THtName::PrivateChunkSize; ++i) {
    THtName name(LongName(u'x') + IntToStr(i));
    ASSERT_EQ(name.Length(), THtName::MaxInternedLength + 1 + static_cast<Integer>(IntToStr(i).size()));
  }
  EXPECT_EQ(THtName::PrivateCount(), before);
  // Many alive at once, freed in another order than made, are all read back right.
  std::vector<THtName> names;
  const size_t first = static_cast<size_t>(2 * THtName::PrivateChunkSize + 5);
  for (size_t i = 0; i < first; ++i) names.emplace_back(LongName(u'y') + IntToStr(static_cast<Int64>(i)));
  for (size_t i = 0; i < names.size(); i += 2) names[i] = THtName();
  for (Integer i = 0; i < THtName::PrivateChunkSize; ++i) names.emplace_back(LongName(u'z') + IntToStr(i));
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].Empty()) continue;
    const String expected = i < first ? LongName(u'y') + IntToStr(static_cast<Int64>(i))
                                      : LongName(u'z') + IntToStr(static_cast<Int64>(i - first));
    ASSERT_EQ(names[i].Str(), expected) << i;
    ASSERT_EQ(names[i].Hash(), RSHash(expected)) << i;
  }
  names.clear();
  EXPECT_EQ(THtName::PrivateCount(), before);
}

// Fills the process-wide table and checks what names made after that are like; ends the process.
[[noreturn]] void FillTheTableAndCheck() {
  THtName early(u"early-name");
  for (Integer i = 0; THtName::InternedCount() < THtName::MaxInternedNames; ++i) THtName(u"n" + IntToStr(i));
  const Integer privates = THtName::PrivateCount();
  bool ok = true;
  auto check = [&ok](bool c, const char* what) {
    if (!c) std::fprintf(stderr, "failed: %s\n", what);
    ok = ok && c;
  };
  {
    THtName a(u"Late"), b(u"Late");
    check(!a.SameRecord(b) && a == b && a.Str() == u"Late", "late names are private and equal");
    check(a.LowerHash() == LowerNameHash(u"late") && a.Hash() == RSHash(u"Late"), "late names' hashes");
    check(THtName(u"early-name").SameRecord(early), "names from before still shared");
    check(!(a == early) && !(early == a), "private and shared names differ");
    THtmlNode node;
    node.SetTag(a);
    check(node.TagHash() == LowerNameHash(u"late") && node.Tag() == u"Late", "a node with a late tag");
    check(THtName::InternedCount() == THtName::MaxInternedNames, "the table stays full");
    check(THtName::PrivateCount() == privates + 3, "one private record per handle");
  }
  check(THtName::PrivateCount() == privates, "private records freed");
  std::fprintf(stderr, ok ? "full table ok\n" : "full table wrong\n");
  std::exit(ok ? 0 : 1);
}

// Fills the process-wide table, so it runs in a child process of its own.
TEST(NodeNamesDeathTest, AFullTableGivesPrivateRecords) {
  EXPECT_EXIT(FillTheTableAndCheck(), ::testing::ExitedWithCode(0), "full table ok");
}

TEST(NodeNames, TagHashIsTheLowerCasedNameHash) {
  THtmlNode fresh;
  EXPECT_EQ(fresh.TagHash(), LowerNameHash(u""));
  EXPECT_EQ(fresh.TagHash(), RSHash(u""));
  THtmlNode node;
  for (const String& tag : {String(u"DIV"), String(u"div"), String(u"x-Custom"), LongName(u'Q'), String(u""),
                            String(u"Table")}) {
    SCOPED_TRACE(Utf16ToUtf8(tag));
    node.SetTag(tag);
    EXPECT_EQ(node.TagHash(), LowerNameHash(tag));
    EXPECT_EQ(node.Tag(), tag);
    THtmlNode other;
    other.SetTag(node.TagName());
    EXPECT_EQ(other.TagHash(), node.TagHash());
    EXPECT_TRUE(other.TagName() == node.TagName());
  }
}

}  // namespace
}  // namespace ht

#include <gtest/gtest.h>

#include "base/fast_string.h"
#include "markup/attributes.h"
#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

String Names(const THtAttributes& a) {
  String s;
  for (Integer i = 0; i < a.Count(); ++i) {
    if (i > 0) s += u' ';
    s += a.GetName(i);
  }
  return s;
}

String Written(const THtAttributes& a) {
  TFastString fs;
  a.FastAsString(fs);
  return fs.AsString();
}

// The stored order compares the first character lowered and the rest upper-cased, so "[", "_" and "`" sort before
// the letters at the first position and after them later on.
TEST(Attributes, OrderTable) {
  struct Case {
    std::vector<const char16_t*> inserted;
    const char16_t* order;
  };
  const Case cases[] = {
      {{u"z", u"a", u"m"}, u"a m z"},
      {{u"b", u"_x", u"[x", u"`x", u"a"}, u"[x _x `x a b"},
      {{u"ab", u"a_", u"a[", u"a`", u"aZ"}, u"ab az a[ a_ a`"},
      {{u"Class", u"ID", u"data-x", u"data"}, u"class data data-x id"},
      {{u"b", u"", u"a"}, u" a b"},
  };
  for (const Case& c : cases) {
    THtAttributes a;
    for (const char16_t* name : c.inserted) a.SetAttribute(name, u"v");
    EXPECT_EQ(Names(a), c.order);
    for (const char16_t* name : c.inserted)
      if (*name) EXPECT_EQ(a.GetAttribute(String(name)), u"v") << String(name).size();
  }
}

TEST(Attributes, CaseSensitiveListsCompareExactly) {
  THtAttributes a(true);
  a.SetAttribute(u"b", u"1");
  a.SetAttribute(u"B", u"2");
  a.SetAttribute(u"a", u"3");
  EXPECT_EQ(Names(a), u"B a b");
  EXPECT_EQ(a.GetAttribute(u"B"), u"2");
  EXPECT_EQ(a.GetAttribute(u"b"), u"1");
  EXPECT_EQ(a.Indexof(u"A"), -1);
}

TEST(Attributes, FindReportsTheInsertionPoint) {
  THtAttributes a;
  Integer index = 9;
  EXPECT_FALSE(a.Find(u"x", index));
  EXPECT_EQ(index, 0);
  a.SetAttribute(u"Class", u"x");
  EXPECT_EQ(a.GetName(0), u"class");
  EXPECT_EQ(a.GetAttribute(u"CLASS"), u"x");
  a.SetAttribute(u"m", u"1");
  EXPECT_FALSE(a.Find(u"", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(a.Find(u"d", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(a.Find(u"z", index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(a.Find(u"M", index));
  EXPECT_EQ(index, 1);
}

TEST(Attributes, AddKeepsDuplicatesAndTheNewerOneWins) {
  THtAttributes a;
  a.Add(u"x", u"old");
  a.Add(u"X", u"new");
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetValue(0), u"new");
  EXPECT_EQ(a.GetAttribute(u"x"), u"new");
  EXPECT_EQ(a.Indexof(u"x"), 0);
  a.ClearAttr(u"x");
  EXPECT_EQ(a.GetAttribute(u"x"), u"old");
}

TEST(Attributes, SetAttributeReportsChangeAndClearAttrKeepsOrder) {
  THtAttributes a;
  EXPECT_TRUE(a.SetAttribute(u"a", u"1"));
  EXPECT_FALSE(a.SetAttribute(u"A", u"1"));
  EXPECT_TRUE(a.SetAttribute(u"a", u"2"));
  a.SetAttribute(u"b", u"3");
  a.SetAttribute(u"c", u"4");
  a.ClearAttr(u"zz");
  EXPECT_EQ(a.Count(), 3);
  a.ClearAttr(u"c");
  EXPECT_EQ(Names(a), u"a b");
  a.ClearAttr(u"a");
  EXPECT_EQ(Names(a), u"b");
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_GT(a.Capacity(), 0);  // storage kept for reuse
}

TEST(Attributes, IndexAccessIsBoundsChecked) {
  THtAttributes a;
  a.SetAttribute(u"a", u"1");
  EXPECT_EQ(a.GetItem(0)->Value, u"1");
  a.SetValue(0, u"2");
  EXPECT_EQ(a.GetValue(0), u"2");
  for (Integer bad : {-1, 1, 100}) {
    EXPECT_THROW(a.GetName(bad), EListError);
    EXPECT_THROW(a.GetValue(bad), EListError);
    EXPECT_THROW(a.SetValue(bad, u"x"), EListError);
    EXPECT_THROW(a.GetItem(bad), EListError);
  }
}

TEST(Attributes, GrowsGeometrically) {
  THtAttributes a;
  Integer reallocations = 0, capacity = a.Capacity();
  for (int i = 0; i < 1000; ++i) {
    a.Add(u"n" + String(1, static_cast<Char>(u'A' + i % 26)), u"v");
    if (a.Capacity() != capacity) ++reallocations, capacity = a.Capacity();
  }
  EXPECT_EQ(a.Count(), 1000);
  EXPECT_LE(reallocations, 11);
}

TEST(Attributes, Writers) {
  THtAttributes a;
  a.SetAttribute(u"checked", u"checked");
  a.SetAttribute(u"value", u"");
  a.SetAttribute(u"title", u"a<b");
  a.SetAttribute(u"alt", u"x\u00A0y");
  EXPECT_EQ(Written(a), u" alt=\"x&nbsp;y\" checked title=\"a&lt;b\" value=\"\"");
  EXPECT_EQ(a.AsString(), u"alt=\"x&nbsp;y\" checked=\"checked\" title=\"a&lt;b\" value=\"\"");
  TFastRawString raw;
  a.FastAsUTF8String(raw);
  EXPECT_EQ(raw.AsString(), " alt=\"x&nbsp;y\" checked=\"checked\" title=\"a&lt;b\" value=\"\"");

  THtAttributes xml(true);
  xml.SetAttribute(u"checked", u"checked");
  xml.SetAttribute(u"v", u"\u00A0\u00E9");
  EXPECT_EQ(Written(xml), u" checked=\"checked\" v=\"&#160;\u00E9\"");
  TFastRawString xmlRaw;
  xml.FastAsUTF8String(xmlRaw);
  EXPECT_EQ(xmlRaw.AsString(), " checked=\"checked\" v=\"&#160;\xC3\xA9\"");

  THtAttributes two;
  two.SetAttribute(u"b", u"2");
  two.SetAttribute(u"a", u"1");
  EXPECT_EQ(two.AsString(), u"a=\"1\" b=\"2\"");
  EXPECT_EQ(THtAttributes().AsString(), u"");
}

TEST(Attributes, ReserveAndTakeEntries) {
  THtAttributes source(true);
  source.Reserve(8);
  EXPECT_EQ(source.Capacity(), 8);
  String moved = u"moved value";
  source.Add(u"e", std::move(moved));
  for (const char16_t* n : {u"d", u"C", u"b", u"a"}) source.Add(n, String(n) + u"!");
  EXPECT_EQ(source.Capacity(), 8);  // no growth within the reserved room

  THtAttributes target;  // case-insensitive until it takes the entries over
  target.SetAttribute(u"old", u"gone");
  target.TakeEntries(source);
  EXPECT_TRUE(target.CaseSensitive);
  EXPECT_EQ(Names(target), u"C a b d e");
  EXPECT_EQ(target.GetAttribute(u"e"), u"moved value");
  EXPECT_EQ(target.GetAttribute(u"C"), u"C!");
  EXPECT_EQ(target.GetAttribute(u"old"), u"");
  // The source keeps its room for reuse and is usable again; the target grew to fit.
  EXPECT_EQ(source.Count(), 0);
  EXPECT_EQ(source.Capacity(), 8);
  source.Add(u"x", u"1");
  EXPECT_EQ(Names(source), u"x");
  EXPECT_GE(target.Capacity(), 5);
  target.TakeEntries(target);  // taking from itself changes nothing
  EXPECT_EQ(target.Count(), 5);

  // A fresh list gets storage of exactly the entries' size.
  THtAttributes exact;
  exact.TakeEntries(target);
  EXPECT_EQ(exact.Capacity(), 5);
  EXPECT_EQ(exact.GetAttribute(u"a"), u"a!");
}

TEST(Attributes, CopyingAnEntryOntoTheSameListIsSafe) {
  THtAttributes a;
  a.SetAttribute(u"b", u"value");
  for (int i = 0; i < 20; ++i) a.SetAttribute(a.GetName(0) + String(1, static_cast<Char>(u'a' + i)), a.GetValue(0));
  EXPECT_EQ(a.Count(), 21);
}

}  // namespace
}  // namespace ht

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "base/fast_string.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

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

// Whatever the list's size and wherever the repeated name sorts, lookups land on the first of the equal entries,
// which Add put in front: the newer value, then the older one once the newer is cleared.
TEST(Attributes, LookupsLandOnTheFirstOfEqualNamesAtEverySize) {
  for (Integer size = 1; size <= 33; ++size)
    for (Integer k = 0; k < size; ++k)
      for (Integer repeats = 1; repeats <= 3; ++repeats) {
        THtAttributes a;
        for (Integer i = 0; i < size; ++i) a.SetAttribute(u"n" + String(i < 10 ? u"0" : u"") + IntToStr(i), u"v");
        const String name = u"n" + String(k < 10 ? u"0" : u"") + IntToStr(k);
        for (Integer r = 1; r <= repeats; ++r) a.Add(name, IntToStr(r));
        SCOPED_TRACE(testing::Message() << "size " << size << ", repeated " << k << ", " << repeats << " times");
        Integer index = -1;
        ASSERT_TRUE(a.Find(name, index));
        EXPECT_EQ(index, k);
        EXPECT_EQ(a.GetAttribute(name), IntToStr(repeats));
        EXPECT_TRUE(a.SetAttribute(name, u"set"));
        EXPECT_EQ(a.GetValue(k), u"set");
        a.ClearAttr(name);
        EXPECT_EQ(a.GetAttribute(name), repeats > 1 ? IntToStr(repeats - 1) : String(u"v"));
      }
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

// Lists whose first entries live in the list's own block: filled past that room (the entries move to storage of
// their own), emptied and refilled, handed entries from another list, and freed. Under ASan an entry left in the
// room, or freed with the wrong size, shows up.
TEST(Attributes, ListsWithRoomOfTheirOwnGrowPastIt) {
  for (Integer room : {0, 1, 2, 3, 300}) {
    for (Integer n : {0, 1, 2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << "room " << room << ", entries " << n);
      std::unique_ptr<THtAttributes> list = THtAttributes::NewWithRoom(false, room);
      const THtAttributes* address = list.get();
      EXPECT_EQ(list->Capacity(), room > 255 ? 0 : room);
      String expected;
      for (Integer i = n; i-- > 0;) list->SetAttribute(u"N" + IntToStr(i), u"a value longer than the short form " + IntToStr(i));
      for (Integer i = 0; i < n; ++i) expected += (i ? u" n" : u"n") + IntToStr(i);
      EXPECT_EQ(Names(*list), expected);
      for (Integer i = 0; i < n; ++i)
        EXPECT_EQ(list->GetAttribute(u"n" + IntToStr(i)), u"a value longer than the short form " + IntToStr(i));
      EXPECT_EQ(list.get(), address);
      if (n > 0) list->ClearAttr(u"n0");
      EXPECT_EQ(list->Count(), n > 0 ? n - 1 : 0);

      THtAttributes source(true);
      source.Add(u"B", u"second");
      source.Add(u"a", u"first");
      list->TakeEntries(source);
      EXPECT_EQ(list->AsString(), u"B=\"second\" a=\"first\"");
      list->Clear();
      list->SetAttribute(u"id", u"again");
      EXPECT_EQ(list->GetAttribute(u"id"), u"again");
    }
  }
  // A node's own list and the parser's exact one hold their attributes the same way.
  THtmlNode node;
  node.SetAttr(u"class", u"note");
  node.SetAttr(u"id", u"n1");
  node.SetAttr(u"title", u"grown past the room");
  EXPECT_EQ(node.Attributes()->AsString(), u"class=\"note\" id=\"n1\" title=\"grown past the room\"");
  auto parsed = THtmlNode::CreateTagged(u"");
  parsed->Parse(u"<p b=2 a=1 c=3>x</p><i z=1></i>");
  THtNode* p = parsed->FindNode(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Attributes()->Capacity(), 3);
  p->SetAttr(u"d", u"4");
  EXPECT_EQ(p->Attributes()->AsString(), u"a=\"1\" b=\"2\" c=\"3\" d=\"4\"");
}

TEST(Attributes, CopyingAnEntryOntoTheSameListIsSafe) {
  THtAttributes a;
  a.SetAttribute(u"b", u"value");
  for (int i = 0; i < 20; ++i) a.SetAttribute(a.GetName(0) + String(1, static_cast<Char>(u'a' + i)), a.GetValue(0));
  EXPECT_EQ(a.Count(), 21);
}

// Names and values of every entry, in list order.
String Entries(const THtAttributes& a) {
  String s;
  for (Integer i = 0; i < a.Count(); ++i) s += u"[" + a.GetName(i) + u"=" + a.GetValue(i) + u"]";
  return s;
}

// Appending in bulk and sorting once gives exactly the list that storing the pairs one by one gives: SetAttribute
// for a pair that replaces, otherwise Add when Find does not see the name (so an empty name always goes in, at the
// front). Short runs take the in-place path, long ones the sort; entries already there (duplicates made by Add
// among them) take part as they would.
TEST(Attributes, SortAppendedStoresAsOneByOne) {
  std::mt19937 rng(2024);
  const char16_t* const names[] = {u"a", u"A", u"b", u"B", u"ab", u"aB", u"_x", u"[x", u"`x", u"x_", u"",
                                   u"zz", u"Zz", u"data-1", u"data-2", u"\u00e9", u"a`", u"a["};
  const size_t kinds = sizeof names / sizeof *names;
  for (bool caseSensitive : {false, true}) {
    for (int round = 0; round < 300; ++round) {
      THtAttributes expected(caseSensitive), actual(caseSensitive);
      auto name = [&] {
        String n = names[rng() % kinds];
        if (rng() % 3 == 0) n += IntToStr(static_cast<Integer>(rng() % 50));
        return n;
      };
      const int before = static_cast<int>(rng() % 5);
      for (int i = 0; i < before; ++i) {
        const String n = name();
        expected.Add(n, u"old" + IntToStr(i));
        actual.Add(n, u"old" + IntToStr(i));
      }
      const int count = round % 2 == 0 ? static_cast<int>(rng() % 16) : 17 + static_cast<int>(rng() % 80);
      const bool allReplace = round % 5 == 0;
      std::vector<bool> replaces;
      for (int i = 0; i < count; ++i) {
        const String n = name();
        const String v = IntToStr(i);
        const bool replace = allReplace || rng() % 2 == 0;
        Integer index;
        if (replace)
          expected.SetAttribute(n, v);
        else if (!expected.Find(n, index))
          expected.Add(n, v);
        actual.AppendUnsorted(n, v);
        replaces.push_back(replace);
      }
      actual.SortAppended(before, allReplace ? nullptr : &replaces);
      ASSERT_EQ(Utf16ToUtf8(Entries(actual)), Utf16ToUtf8(Entries(expected)))
          << "round " << round << (caseSensitive ? " case-sensitive" : "");
      // The list is in order again: lookups find what was stored.
      for (Integer i = 0; i < actual.Count(); ++i)
        if (!actual.GetName(i).empty()) ASSERT_GE(actual.Indexof(actual.GetName(i)), 0);
    }
  }
}

// The readers put a tag's (an object's) attributes in order once: many names in descending order come out sorted,
// and repeated names keep the value they kept before (HTML and XML: the first valued occurrence, replaced by a
// later one without value; JSON: the last member).
TEST(Attributes, ReadersSortManyAttributesOnce) {
  String html = u"<a b=1 A=2 c c=3 a=4 B";
  String xml = u"<a b=\"1\" a=\"2\" b=\"3\"";
  String json = u"{\"b\":1,\"a\":2,\"b\":3,\"n\":{\"z\":1,\"y\":2}";
  String sorted;
  for (Integer i = 40; i >= 1; --i) {
    const String n = u"n" + String(i < 10 ? u"0" : u"") + IntToStr(i);
    html += u" " + n + u"=" + IntToStr(i);
    xml += u" " + n + u"=\"" + IntToStr(i) + u"\"";
    json += u",\"" + n + u"\":" + IntToStr(i);
  }
  for (Integer i = 1; i <= 40; ++i) sorted += u"[n" + String(i < 10 ? u"0" : u"") + IntToStr(i) + u"=" + IntToStr(i) + u"]";

  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(html + u">x</a>");
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(Utf16ToUtf8(Entries(*root->GetNode(0)->Attributes())), Utf16ToUtf8(u"[a=2][b=b][c=c]" + sorted));

  auto doc = THtXMLNode::Create(xml + u"/>");
  EXPECT_EQ(Utf16ToUtf8(Entries(*doc->Attributes())), Utf16ToUtf8(u"[a=2][b=1]" + sorted));

  auto object = THtXMLNode::CreatefromJSON(json + u"}");
  EXPECT_EQ(Utf16ToUtf8(Entries(*object->Attributes())), Utf16ToUtf8(u"[a=2][b=3]" + sorted));
  // A nested object's members are its own; an object without plain members has no attribute list.
  ASSERT_EQ(object->Count(), 1);
  EXPECT_EQ(Utf16ToUtf8(Entries(*object->GetNode(0)->Attributes())), "[y=2][z=1]");
  EXPECT_EQ(THtXMLNode::CreatefromJSON(u"{\"o\":{\"p\":[1]}}")->Attributes(), nullptr);
}

// Short values are held once and shared by every entry that holds the same text, in any list; longer ones each
// have their own. Writing one entry never shows in another, a value survives the table that shared it moving on,
// and a reference to a value stays valid while the list around it grows.
TEST(AttributeValues, ShortValuesAreSharedAndEntriesStayApart) {
  struct TCase {
    StringView Value;
    bool Shared;
  };
  const TCase cases[] = {
      {u"", false},          {u"a", true},          {u"seven77", true}, {u"eight888", false},
      {StringView(u"a\0b", 3), true}, {u"\U0001F600x", true}, {u"a longer value with blanks", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Value));
    auto first = THtAttributes::NewWithRoom(false, 2);
    THtAttributes second;
    first->SetAttribute(u"v", String(c.Value));
    second.SetAttribute(u"v", String(c.Value));
    const String& one = first->GetAttribute(u"v");
    const String& two = second.GetAttribute(u"v");
    EXPECT_EQ(one, c.Value);
    EXPECT_EQ(&one == &two, c.Shared || c.Value.empty());  // every empty value is the one empty string
    EXPECT_EQ(first->GetItem(0)->Value.IsShared(), c.Shared);
    // Copying an entry's value onto itself, and onto another entry, keeps it.
    first->SetValue(0, first->GetValue(0));
    EXPECT_EQ(first->GetAttribute(u"v"), c.Value);
    first->SetAttribute(u"w", first->GetValue(0));
    EXPECT_EQ(first->GetAttribute(u"w"), c.Value);
    // The list grows past its room: the earlier reference still reads the value.
    const String& kept = first->GetAttribute(u"v");
    for (int i = 0; i < 20; ++i) first->SetAttribute(u"x" + IntToStr(i), IntToStr(i));
    EXPECT_EQ(kept, c.Value);
    // Writing one list leaves the other alone.
    first->SetAttribute(u"v", u"other");
    EXPECT_EQ(second.GetAttribute(u"v"), c.Value);
    first.reset();
    EXPECT_EQ(two, c.Value);
  }
  // Tens of thousands of other short values push a value out of the thread's table: the entry still holds it.
  THtAttributes held;
  held.SetAttribute(u"id", u"k0");
  const String& k0 = held.GetAttribute(u"id");
  THtAttributes churn;
  for (int i = 0; i < 60000; ++i) churn.SetAttribute(u"id", u"c" + IntToStr(i));
  EXPECT_EQ(k0, u"k0");
  THtAttributes again;
  again.SetAttribute(u"id", u"k0");
  EXPECT_EQ(again.GetAttribute(u"id"), u"k0");
}

// Values that repeat one unit at several lengths ("0000", "00000" ...) are different values and each keeps its own
// place among the thread's recent values: met again, each is still the block made for it.
TEST(AttributeValues, RunsOfOneUnitAtSeveralLengthsAreEachShared) {
  const StringView runs[][4] = {{u"0000", u"00000", u"000000", u"0000000"},
                                {u"----", u"-----", u"------", u"-------"},
                                {u"\u00A0\u00A0\u00A0\u00A0", u"\u00A0\u00A0\u00A0\u00A0\u00A0",
                                 u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0", u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0"}};
  for (const auto& group : runs) {
    SCOPED_TRACE(Utf16ToUtf8(group[0]));
    std::vector<THtAttrValue> first;
    for (StringView v : group) first.emplace_back(v);
    for (size_t i = 0; i < std::size(group); ++i) {
      const THtAttrValue again(group[i]);
      EXPECT_EQ(&again.Str(), &first[i].Str()) << group[i].size() << " units";
    }
  }
}

}  // namespace
}  // namespace ht

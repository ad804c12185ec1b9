// An attribute list that fails to allocate in the middle of a change is left as it was: no entry lost, none
// half-written. Every allocation of the change is made to fail in turn, until the change goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "failing_new.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using TEntries = std::vector<std::pair<String, String>>;

TEntries Entries(const THtAttributes& List) {
  TEntries out;
  for (Integer i = 0; i < List.Count(); ++i) out.emplace_back(List.GetName(i), List.GetValue(i));
  return out;
}

String Dump(const TEntries& Entries) {
  String s;
  for (const auto& [name, value] : Entries) s += name + u"=" + value + u";";
  return s;
}

// A value no list holds yet (so that storing it has to make its block) of Length units.
String FreshValue(size_t Length) {
  static unsigned serial = 0;
  ++serial;
  String s(Length, u'v');
  for (size_t k = 0; k < Length && k < 3; ++k) s[k] = Char(0x4E00 + ((serial >> (10 * k)) & 0x3FF));
  return s;
}

TEST(AttributesAllocationFailure, AFailedChangeLeavesTheListAsItWas) {
  struct TCase {
    const char* Name;
    Integer Before;  // entries the list holds before the change
    Integer Room;    // entries the list has room for in its own block
    size_t Length;   // units of the value the change stores
    std::function<void(THtAttributes&, const String&)> Change;
    const char16_t* Stored;  // the name that reads the value once the change went through
    bool Append = false;     // pairs are appended to the list (including the value twice) before the change
  };
  const auto setNew = [](THtAttributes& l, const String& v) { l.SetAttribute(u"a15", v); };
  const auto setOld = [](THtAttributes& l, const String& v) { l.SetAttribute(u"a1", v); };
  const auto add = [](THtAttributes& l, const String& v) { l.Add(u"a1", v); };
  const auto addMoved = [](THtAttributes& l, const String& v) { l.Add(u"a15", String(v)); };
  const auto setValue = [](THtAttributes& l, const String& v) { l.SetValue(0, v); };
  // Readers append a tag's pairs and sort them once (a name already there takes the new value): the appending is
  // done before the failures start, and the sorting must keep every appended pair.
  const auto sort = [](THtAttributes& l, const String&) { l.SortAppended(5, nullptr); };
  const auto sortAll = [](THtAttributes& l, const String&) { l.SortAppended(0, nullptr); };
  const TCase cases[] = {
      {"insert, list full", 4, 4, 3, setNew, u"a15"},
      {"insert, list full, long", 4, 4, 40, setNew, u"a15"},
      {"insert, room left", 3, 4, 5, setNew, u"a15"},
      {"insert, room left, long", 3, 4, 12, setNew, u"a15"},
      {"insert, growing array", 8, 0, 7, setNew, u"a15"},
      {"insert, growing array, long", 8, 0, 8, setNew, u"a15"},
      {"replace", 4, 4, 6, setOld, u"a1"},
      {"replace, long", 4, 4, 30, setOld, u"a1"},
      {"add a repeat", 4, 4, 2, add, u"a1"},  // the new entry goes beside the one it repeats
      {"add taken over", 4, 0, 50, addMoved, u"a15"},
      {"set by index", 2, 2, 4, setValue, u"a0"},
      {"set by index, long", 2, 2, 9, setValue, u"a0"},
      {"sort appended pairs", 5, 2, 3, sort, u"z7", true},
      {"sort appended pairs, long", 5, 2, 20, sort, u"a2", true},
      {"sort pairs appended to an empty list", 0, 0, 6, sortAll, u"z7", true},
  };
  // The names are interned before any allocation fails: the name table is not what is tested here.
  THtAttributes names;
  for (int i = 0; i < 20; ++i) {
    names.SetAttribute(u"a" + IntToStr(i), u"x");
    names.SetAttribute(u"z" + IntToStr(i), u"x");
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Allocation failAt of the change fails; the last round is the one in which the change made fewer.
    bool failed = true;
    for (long failAt = 0; failed && failAt < 10000; ++failAt) {
      auto list = THtAttributes::NewWithRoom(false, c.Room);
      for (Integer i = 0; i < c.Before; ++i) list->SetAttribute(u"a" + IntToStr(i), i % 2 ? FreshValue(9) : u"x");
      const String value = FreshValue(c.Length);
      if (c.Append) {
        for (int i = 0; i < 20; ++i) list->AppendUnsorted(u"z" + IntToStr(i), i == 7 ? value : IntToStr(i));
        list->AppendUnsorted(u"a2", value);
      }
      const TEntries before = Entries(*list);
      bool threw = false;
      tAllocationsBeforeFailure = failAt;
      try {
        c.Change(*list, value);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      failed = tAllocationsBeforeFailure < 0;
      tAllocationsBeforeFailure = -1;
      if (threw) {
        const TEntries after = Entries(*list);
        EXPECT_EQ(Utf16ToUtf8(Dump(after)), Utf16ToUtf8(Dump(before))) << "allocation " << failAt << " failed";
        if (after != before) break;
        continue;
      }
      // A change that did not throw (a failure it could do without, or none at all) went through, and every other
      // entry kept its value.
      const TEntries after = Entries(*list);
      const auto has = [&after](const String& Name, const String& Value) {
        return std::find(after.begin(), after.end(), std::make_pair(Name, Value)) != after.end();
      };
      EXPECT_TRUE(has(c.Stored, value)) << Utf16ToUtf8(Dump(after)) << ", allocation " << failAt;
      if (c.Append) EXPECT_EQ(list->GetAttribute(u"a2"), value);  // the appended pair replaced the one there
      for (const auto& [name, old] : before)
        if (name != c.Stored && !(c.Append && name == u"a2"))
          EXPECT_TRUE(has(name, old)) << Utf16ToUtf8(name) << ", allocation " << failAt;
    }
    EXPECT_FALSE(failed) << "the change kept allocating";
  }
}

// A name interned for the first time whose table insert fails leaves no record behind (the leak checker watches
// at exit), and the name can still be interned afterwards.
TEST(AttributesAllocationFailure, AFailedNameInsertLeavesNoRecord) {
  for (long fail = 0;; ++fail) {
    const String name = u"never-seen-" + IntToStr(static_cast<Integer>(fail));
    bool made = false;
    tAllocationsBeforeFailure = fail;
    try {
      THtName interned(name);
      made = true;
      tAllocationsBeforeFailure = -1;
      EXPECT_EQ(interned.Str(), name);
    } catch (const std::bad_alloc&) {
    }
    tAllocationsBeforeFailure = -1;
    if (made) break;
    EXPECT_EQ(THtName(name).Str(), name);
  }
}

}  // namespace
}  // namespace ht

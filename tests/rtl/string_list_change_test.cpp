// The change notification and the encoding of a string list: the viewer rebuilds its document from every change of
// its HTML, style and script lists, so a notification must come once per change and never for a change that did
// not happen.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

namespace ht {
namespace {

struct TCounter {
  int Count = 0;
  void Attach(TStringList& L) {
    L.OnChange = [this](TObject*) { ++Count; };
  }
};

TEST(StringListChange, EachEditNotifiesOnce) {
  struct TCase {
    const char* Name;
    void (*Edit)(TStringList&);
    int Expected;
  };
  const TCase cases[] = {
      {"Add", [](TStringList& L) { L.Add(u"x"); }, 1},
      {"Insert", [](TStringList& L) { L.Insert(0, u"x"); }, 1},
      {"Delete", [](TStringList& L) { L.Delete(0); }, 1},
      {"Put", [](TStringList& L) { L.Put(1, u"x"); }, 1},
      {"Exchange", [](TStringList& L) { L.Exchange(0, 1); }, 1},
      {"Move", [](TStringList& L) { L.Move(0, 1); }, 1},
      {"Clear", [](TStringList& L) { L.Clear(); }, 1},
      {"SetText of many lines", [](TStringList& L) { L.SetText(u"a\r\nb\nc"); }, 1},
      {"SetText empty", [](TStringList& L) { L.SetText(u""); }, 1},
      {"SetCommaText", [](TStringList& L) { L.SetCommaText(u"a,b,c"); }, 1},
      {"Sort", [](TStringList& L) { L.Sort(); }, 1},
      {"PutObject is no text change", [](TStringList& L) { L.PutObject(0, nullptr); }, 0},
      {"a failed Delete changes nothing",
       [](TStringList& L) { EXPECT_THROW(L.Delete(7), EStringListError); }, 0},
  };
  for (const TCase& c : cases) {
    TStringList L;
    L.Add(u"b");
    L.Add(u"a");
    TCounter counter;
    counter.Attach(L);
    c.Edit(L);
    EXPECT_EQ(counter.Count, c.Expected) << c.Name;
  }
}

TEST(StringListChange, UpdateBracketNotifiesOnceAtTheEndAndOnlyAfterAChange) {
  TStringList L;
  TCounter counter;
  counter.Attach(L);
  L.BeginUpdate();
  L.BeginUpdate();
  L.Add(u"a");
  L.Add(u"b");
  L.EndUpdate();
  EXPECT_EQ(counter.Count, 0);
  L.EndUpdate();
  EXPECT_EQ(counter.Count, 1);
  L.BeginUpdate();
  L.EndUpdate();
  EXPECT_EQ(counter.Count, 1);
  // An unmatched EndUpdate is ignored.
  L.EndUpdate();
  L.Add(u"c");
  EXPECT_EQ(counter.Count, 2);
}

// The viewer lays a message out from the notification: what its handler raises reaches the caller of the edit (it
// must not end the program from the bracket's end), and the list is out of its bracket for the next edit.
TEST(StringListChange, AHandlerThatRaisesAtTheBracketsEndReachesTheCaller) {
  const struct {
    const char* Name;
    void (*Edit)(TStringList&);
  } cases[] = {
      {"SetText", [](TStringList& L) { L.SetText(u"a\nb"); }},
      {"SetCommaText", [](TStringList& L) { L.SetCommaText(u"a,b"); }},
      {"Assign", [](TStringList& L) {
         TStringList Source;
         Source.Add(u"a");
         L.Assign(Source);
       }},
  };
  for (const auto& c : cases) {
    TStringList L;
    int calls = 0;
    L.OnChange = [&calls](TObject*) {
      ++calls;
      throw Exception(String(u"layout failed"));
    };
    EXPECT_THROW(c.Edit(L), Exception) << c.Name;
    EXPECT_EQ(L.UpdateCount(), 0) << c.Name;
    EXPECT_EQ(L.Strings(0), u"a") << c.Name;
    EXPECT_THROW(L.Add(u"c"), Exception) << c.Name;
    EXPECT_EQ(calls, 2) << c.Name;
  }
}

TEST(StringListChange, AssignCopiesTextObjectsAndEncodingWithOneNotification) {
  TStringList Source;
  TObject tag;
  Source.AddObject(u"one", &tag);
  Source.Add(u"two");
  Source.SetEncoding(seUTF8);
  TStringList L;
  L.Add(u"old");
  TCounter counter;
  counter.Attach(L);
  L.Assign(Source);
  EXPECT_EQ(counter.Count, 1);
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L[0], u"one");
  EXPECT_EQ(L.Objects(0), &tag);
  EXPECT_EQ(L.Encoding(), seUTF8);
  // A handler that replaces the list's text from inside the notification sees it whole.
  String seen;
  L.OnChange = [&](TObject*) { seen = L.Text(); };
  L.SetText(u"x\ny");
  EXPECT_EQ(seen, u"x\ny\n");
}

}  // namespace
}  // namespace ht

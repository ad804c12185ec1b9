/*
 * Exercises a string list through its public calls and compares the whole content, joined into one
 * string, after the edits. The cases cover sorted lists with their duplicate rules, unsorted
 * editing with attached objects, and the text, comma-text and name=value views. The steps of a
 * test build on one list, so each expected string depends on the edits before it and steps can't
 * be reordered freely.
 */
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

namespace ht {
namespace {

// The separator goes between items only, so empty items still show: "a", "b", "", "" gives
// "a|b||". An empty list and a list holding one empty string both give an empty result.
String Joined(const TStringList& L) {
  String S;
  for (Integer I = 0; I < L.Count(); ++I) {
    if (I) S += u'|';
    S += L[I];
  }
  return S;
}

// Besides the message, this requires that a failed call leaves the items as they were. Run is a
// plain function pointer, so the lambdas passed in can't capture and receive the list as their
// argument.
void ExpectError(void (*Run)(TStringList&), TStringList& L, const char* Message) {
  const String Before = Joined(L);
  try {
    Run(L);
    ADD_FAILURE() << "no error, expected " << Message;
  } catch (const EStringListError& E) {
    EXPECT_STREQ(E.what(), Message);
  }
  EXPECT_EQ(Joined(L), Before);
}

TEST(StringList, SortedListsAndDuplicates) {
  TStringList L;
  L.SetSorted(true);
  for (const char16_t* S : {u"pear", u"Apple", u"banana", u"apple"}) L.Add(S);
  // Not case-sensitive: "apple" equals "Apple" and is ignored.
  EXPECT_EQ(Joined(L), u"Apple|banana|pear");
  Integer Index = -1;
  EXPECT_TRUE(L.Find(u"BANANA", Index));
  EXPECT_EQ(Index, 1);
  // When the text is absent, Find still sets Index to where it would be inserted: "cherry" belongs
  // after "banana" at 1, hence 2.
  EXPECT_FALSE(L.Find(u"cherry", Index));
  EXPECT_EQ(Index, 2);
  EXPECT_EQ(L.IndexOf(u"PEAR"), 2);
  EXPECT_EQ(L.IndexOf(u"kiwi"), -1);

  L.SetCaseSensitive(true);
  EXPECT_EQ(L.Add(u"Zoo"), 1);  // ordinal order: every upper-case letter before every lower-case one
  EXPECT_EQ(L.Add(u"apple"), 2);
  EXPECT_EQ(Joined(L), u"Apple|Zoo|apple|banana|pear");
  EXPECT_EQ(L.IndexOf(u"APPLE"), -1);

  L.SetDuplicates(dupError);
  ExpectError([](TStringList& X) { X.Add(u"pear"); }, L, "SDuplicateString");
  ExpectError([](TStringList& X) { X.Insert(0, u"fig"); }, L, "SSortedListError");
  ExpectError([](TStringList& X) { X.Put(0, u"fig"); }, L, "SSortedListError");
  L.SetDuplicates(dupAccept);
  L.Add(u"pear");
  EXPECT_EQ(Joined(L), u"Apple|Zoo|apple|banana|pear|pear");
}

TEST(StringList, UnsortedEditingAndObjects) {
  TStringList L;
  TObject Obj;
  L.Add(u"b");
  L.AddObject(u"a", &Obj);
  L.Insert(0, u"c");
  EXPECT_EQ(Joined(L), u"c|b|a");
  EXPECT_EQ(L.Objects(2), &Obj);
  EXPECT_EQ(L.IndexOfObject(&Obj), 2);
  L.Exchange(0, 2);
  L.Put(1, u"B");
  EXPECT_EQ(Joined(L), u"a|B|c");
  L.Move(0, 2);
  EXPECT_EQ(Joined(L), u"B|c|a");
  L.Delete(1);
  EXPECT_EQ(Joined(L), u"B|a");
  L.SetSorted(true);  // sorts
  EXPECT_EQ(Joined(L), u"a|B");
  // With sorting off, Add appends and no longer drops "A" as a duplicate of "a".
  L.SetSorted(false);
  L.Add(u"A");
  EXPECT_EQ(Joined(L), u"a|B|A");

  ExpectError([](TStringList& X) { X.Strings(3); }, L, "SListIndexError");
  ExpectError([](TStringList& X) { X.Objects(-1); }, L, "SListIndexError");
  ExpectError([](TStringList& X) { X.Delete(3); }, L, "SListIndexError");
  ExpectError([](TStringList& X) { X.Insert(4, u"x"); }, L, "SListIndexError");
  ExpectError([](TStringList& X) { X.PutObject(3, nullptr); }, L, "SListIndexError");
}

TEST(StringList, TextCommaTextAndValues) {
  TStringList L;
  // All three line-break forms split, the doubled break keeps an empty line, and the final break
  // adds no sixth item.
  L.SetText(u"one\r\ntwo\rthree\n\nfive\n");
  EXPECT_EQ(Joined(L), u"one|two|three||five");
  EXPECT_EQ(L.Text(), u"one\ntwo\nthree\n\nfive\n");

  L.Clear();
  for (const char16_t* S : {u"plain", u"with space", u"a,b", u"say \"hi\"", u""}) L.Add(S);
  const String Comma = L.CommaText();
  EXPECT_EQ(Comma, u"plain,\"with space\",\"a,b\",\"say \"\"hi\"\"\",");
  TStringList Back;
  Back.SetCommaText(Comma);
  EXPECT_EQ(Joined(Back), Joined(L));
  Back.SetCommaText(u" x  y,\"unterminated");
  EXPECT_EQ(Joined(Back), u"x|y|unterminated");
  // The explicit length of 5 is needed because a null-terminated read would stop after "a". The
  // two commas after "b" yield two empty items.
  Back.SetCommaText(String(u"a\0b,,", 5));  // control characters separate like blanks
  EXPECT_EQ(Joined(Back), u"a|b||");

  TStringList V;
  V.SetValues(u"width", u"10");
  V.SetValues(u"height", u"20");
  V.SetValues(u"WIDTH", u"30");  // names match without case; the line takes the new spelling
  EXPECT_EQ(Joined(V), u"WIDTH=30|height=20");
  EXPECT_EQ(V.Values(u"Height"), u"20");
  EXPECT_EQ(V.Names(1), u"height");
  // Setting an empty value removes the whole line instead of leaving "width=".
  V.SetValues(u"width", u"");
  EXPECT_EQ(Joined(V), u"height=20");
}

}  // namespace
}  // namespace ht

// Incremental style passes under sibling and position selectors: the searches over earlier siblings that one pass
// makes are taken up by the next, so every edit of a child list (children appended, inserted, deleted, given or
// taken a class, several passes apart) must leave each child the colour a pass over the edited markup gives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/element_style.h"
#include "layout/incremental_passes.h"
#include "layout_test_helpers.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

using testing::ById;

// Red after a paragraph, blue for .b after an .a, green for the second child when it is a span.
const String kSiblingCss = u"p ~ div{color:#f00}.a ~ .b{color:#00f}span:nth-child(2){color:#0f0}";

std::unique_ptr<THtDocument> ListDocument(const String& Children, const String& Css = kSiblingCss) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->ParseStyles(Css);
  doc->SetInnerHTML(u"<html><body><div id=l>" + Children + u"</div></body></html>");
  doc->RecalcIndexes();
  doc->RecalcStyles();
  return doc;
}

// "id:colour" of each element child of the list, the colour as r, g, b or k (black).
std::string Colours(THtDocument* Doc) {
  std::string out;
  TElement* list = ById(Doc, u"l");
  for (Integer i = 0; list && i < list->Count(); ++i) {
    TElement* e = AsElement(list->GetNode(i));
    if (!e || e->IsTextNode()) continue;
    const Cardinal c = e->Style()->TextColor() & 0xFFFFFFu;
    const char* name = c == 0xFF0000u ? "r" : c == 0x00FF00u ? "g" : c == 0x0000FFu ? "b" : c == 0 ? "k" : "?";
    if (!out.empty()) out += ' ';
    out += Utf16ToUtf8(e->GetAttribute(u"id")) + ":" + name;
  }
  return out;
}

TElement* List(THtDocument* Doc) { return ById(Doc, u"l"); }

using TStep = std::function<void(THtDocument*)>;

TStep Append(const String& Html) {
  return [Html](THtDocument* D) { List(D)->AddHTML(Html); };
}
TStep Prepend(const String& Html) {
  return [Html](THtDocument* D) { List(D)->InsertHTML(Html); };
}
// The new element (given as markup) goes right before the child with the id.
TStep InsertBefore(const String& Id, const String& Html) {
  return [Id, Html](THtDocument* D) {
    THtmlNode* added = List(D)->AddHTML(Html);
    List(D)->InsertBefore(ById(D, Id), AsElement(added));
  };
}
TStep Delete(const String& Id) {
  return [Id](THtDocument* D) { List(D)->DeleteChild(ById(D, Id)); };
}
TStep SetClass(const String& Id, const String& Class) {
  return [Id, Class](THtDocument* D) { ById(D, Id)->SetAttribute(u"class", Class); };
}
// Moves the child to the end of the list.
TStep MoveLast(const String& Id) {
  return [Id](THtDocument* D) { List(D)->Add(ById(D, Id)); };
}
const TStep kPass = nullptr;  // a style pass between two edits

// Runs the edits in order, a style pass for each kPass, and a last pass after them.
void RunSteps(THtDocument* Doc, const std::vector<TStep>& Steps) {
  for (const TStep& step : Steps)
    if (step)
      step(Doc);
    else
      Doc->RecalcStyles();
  Doc->RecalcStyles();
}

struct TSiblingEdit {
  const char* Name;
  const char16_t* Children;
  std::vector<TStep> Steps;
  const char* Expected;
};

TEST(SiblingRestyle, EditsOfAChildListGiveTheColoursOfAWholePass) {
  const std::vector<TSiblingEdit> cases = {
      {"a div appended after a paragraph", u"<p id=p></p><div id=d1></div>", {Append(u"<div id=d2></div>")},
       "p:k d1:r d2:r"},
      {"a div appended to divs alone", u"<div id=d1></div><div id=d2></div>", {Append(u"<div id=d3></div>")},
       "d1:k d2:k d3:k"},
      {"two divs appended, passes between", u"<div id=d1></div><p id=p></p><div id=d2></div>",
       {Append(u"<div id=d3></div>"), kPass, Append(u"<div id=d4></div>"), kPass, Append(u"<div id=d5></div>")},
       "d1:k p:k d2:r d3:r d4:r d5:r"},
      {"a paragraph appended, then a div", u"<div id=d1></div><div id=d2></div>",
       {Append(u"<p id=p></p>"), kPass, Append(u"<div id=d3></div>")}, "d1:k d2:k p:k d3:r"},
      {"a paragraph put first", u"<div id=d1></div><div id=d2></div>",
       {Append(u"<div id=d3></div>"), kPass, Prepend(u"<p id=p></p>")}, "p:k d1:r d2:r d3:r"},
      {"a paragraph put in the middle", u"<div id=d1></div><div id=d2></div><div id=d3></div>",
       {InsertBefore(u"d2", u"<p id=p></p>"), kPass, Append(u"<div id=d4></div>")}, "d1:k p:k d2:r d3:r d4:r"},
      {"the paragraph deleted, a div appended", u"<p id=p></p><div id=d1></div><div id=d2></div>",
       {Delete(u"p"), kPass, Append(u"<div id=d3></div>")}, "d1:k d2:k d3:k"},
      {"the last div deleted, one appended", u"<p id=p></p><div id=d1></div><div id=d2></div>",
       {Delete(u"d2"), kPass, Append(u"<div id=d3></div>")}, "p:k d1:r d3:r"},
      {"the paragraph moved to the end, a div appended", u"<p id=p></p><div id=d1></div><div id=d2></div>",
       {MoveLast(u"p"), kPass, Append(u"<div id=d3></div>")}, "d1:k d2:k p:k d3:r"},
      {"a div after the paragraph made one", u"<div id=d1></div><div id=d2></div><div id=d3></div>",
       {Append(u"<div id=d4></div>"), kPass,
        [](THtDocument* D) {
          List(D)->InsertBefore(ById(D, u"d2"), AsElement(List(D)->AddHTML(u"<p id=p></p>")));
          List(D)->DeleteChild(ById(D, u"d1"));
        },
        kPass, Append(u"<div id=d5></div>")},
       "p:k d2:r d3:r d4:r d5:r"},
      {"the first span given the class", u"<span id=s1></span><span id=s2 class=b></span><span id=s3 class=b></span>",
       {SetClass(u"s1", u"a"), kPass, Append(u"<span id=s4 class=b></span>")}, "s1:k s2:b s3:b s4:b"},
      {"the class taken from the first span",
       u"<span id=s1 class=a></span><span id=s2 class=b></span><span id=s3 class=b></span>",
       {SetClass(u"s1", u""), kPass, Append(u"<span id=s4 class=b></span>")}, "s1:k s2:g s3:k s4:k"},
      {"the last span given the class, one appended", u"<span id=s1></span><span id=s2 class=b></span>",
       {Append(u"<span id=s3 class=b></span>"), kPass, SetClass(u"s3", u"a"), Append(u"<span id=s4 class=b></span>")},
       "s1:k s2:g s3:k s4:b"},
      {"the first span deleted", u"<span id=s1></span><span id=s2></span><span id=s3></span>",
       {Delete(u"s1"), kPass, Append(u"<span id=s4></span>")}, "s2:k s3:g s4:k"},
      {"a span put first", u"<span id=s1></span><span id=s2></span>",
       {Append(u"<span id=s3></span>"), kPass, Prepend(u"<span id=s0></span>")}, "s0:k s1:g s2:k s3:k"},
      {"a div and a span appended at once", u"<p id=p class=a></p><span id=s1></span>",
       {Append(u"<div id=d1 class=b></div>"), Append(u"<span id=s2 class=b></span>")}, "p:k s1:g d1:b s2:b"},
  };
  for (const TSiblingEdit& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = ListDocument(c.Children);
    RunSteps(doc.get(), c.Steps);
    EXPECT_EQ(Colours(doc.get()), c.Expected);
    // The passes took up what earlier ones found: a whole pass over the same tree agrees.
    doc->Passes().StyleInputs.clear();
    doc->RecalcStyles();
    EXPECT_EQ(Colours(doc.get()), c.Expected) << "after a whole pass";
  }
}

// A list long enough that its children's positions are counted once and kept: every few elements red by position,
// every third <i> blue and the second <b> green by position among their own tag. Elements, texts and a comment.
const String kPositionCss = u":nth-child(4n+2){color:#f00}i:nth-of-type(3n){color:#00f}b:nth-of-type(2){color:#0f0}";

String LongList(int Count) {
  String html;
  for (int i = 0; i < Count; ++i) {
    const String id = u"e" + IntToStr(i);
    html += i % 3 == 0 ? u"<b id=" + id + u"></b>" : u"<i id=" + id + u"></i>";
    if (i % 5 == 4) html += u" text ";
    if (i == 17) html += u"<!-- a comment -->";
  }
  return html;
}

std::unique_ptr<THtDocument> PositionDocument(const String& Children) { return ListDocument(Children, kPositionCss); }

TStep Rename(const String& Id, const String& Tag) {
  return [Id, Tag](THtDocument* D) {
    ById(D, Id)->SetTag(Tag);
    // A new tag is no edit the passes follow: the whole tree is styled again.
    D->Passes().StyleInputs.clear();
  };
}

TEST(SiblingRestyle, PositionsInALongListGiveTheColoursOfAWholePass) {
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } cases[] = {
      {"elements appended one by one",
       {Append(u"<i id=a1></i>"), kPass, Append(u"<b id=a2></b>"), kPass, Append(u"<i id=a3></i>"), kPass,
        Append(u"<b id=a4></b>")}},
      {"texts and elements appended", {Append(u" more "), Append(u"<i id=a1></i>"), kPass, Append(u" and "),
                                       kPass, Append(u"<b id=a2></b> end")}},
      {"the last deleted, one appended", {Delete(u"e39"), kPass, Append(u"<i id=a1></i>"), kPass,
                                          Delete(u"a1"), Append(u"<b id=a2></b>")}},
      {"one put in the middle", {InsertBefore(u"e20", u"<b id=a1></b>"), kPass, Append(u"<i id=a2></i>")}},
      {"one put first", {Prepend(u"<i id=a1></i>"), kPass, Append(u"<i id=a2></i>")}},
      {"a middle one deleted", {Delete(u"e12"), kPass, Append(u"<b id=a1></b>")}},
      {"the last renamed", {Rename(u"e39", u"b"), kPass, Append(u"<i id=a1></i>")}},
      {"an appended one renamed", {Append(u"<i id=a1></i>"), kPass, Rename(u"a1", u"b"), kPass,
                                   Append(u"<b id=a2></b>")}},
      {"a middle one renamed", {Rename(u"e21", u"b"), kPass, Append(u"<i id=a1></i>"), kPass,
                                Append(u"<b id=a2></b>")}},
      {"the first renamed", {Append(u"<i id=a1></i>"), kPass, Rename(u"e0", u"i"), kPass,
                             Append(u"<b id=a2></b>")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = PositionDocument(LongList(40));
    RunSteps(doc.get(), c.Steps);
    // The same children parsed afresh and styled in one pass.
    auto fresh = PositionDocument(List(doc.get())->InnerHTML());
    const std::string expected = Colours(fresh.get());
    ASSERT_NE(expected.find(":r"), std::string::npos);
    ASSERT_NE(expected.find(":g"), std::string::npos);
    ASSERT_NE(expected.find(":b"), std::string::npos);
    EXPECT_EQ(Colours(doc.get()), expected);
  }
}

TEST(SiblingRestyle, EachPassLeavesItsSiblingSearchesToTheNext) {
  auto doc = ListDocument(u"<p id=p></p><div id=d1></div><div id=d2></div>");
  const TCSSSiblingSearches& searches = doc->Passes().SiblingSearches;
  EXPECT_GT(searches.Count(), 0u);
  List(doc.get())->AddHTML(u"<div id=d3></div>");
  doc->RecalcStyles();
  EXPECT_GT(searches.Count(), 0u);
  EXPECT_EQ(Colours(doc.get()), "p:k d1:r d2:r d3:r");
  // A list that goes takes its searches along.
  const size_t before = searches.Count();
  doc->SetInnerHTML(u"<html><body><div id=l><p id=q></p></div></body></html>");
  EXPECT_LT(searches.Count(), before);
}

}  // namespace
}  // namespace ht

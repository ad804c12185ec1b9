// Presentational attributes, classes, tag changes, counters and text listings of styled nodes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"
#include "../cost_growth.h"

namespace ht {
namespace {

using testing::TStyledDocument;

// Each case parses one piece of markup and compares the node's virtual style as an exact string,
// so declaration order, semicolons and quoting all count. An empty expectation means that the
// attribute yields nothing on that tag or with that value.
TEST(PresentationalAttributes, BecomeVirtualStyle) {
  struct Case {
    const char16_t* html;
    const char16_t* selector;
    const char16_t* virtualStyle;
  };
  // The same attribute can count on one tag and not on another: align=center gives xcenter on a
  // div and nothing on a table, and leftmargin works on body alone of the two tags tried. A font
  // size of 3 is 16px and +1 is one step up, 18px, while 1pt is dropped.
  const Case cases[] = {
      {u"<div align=center>x</div>", u"div", u"text-align:xcenter;"},
      {u"<div align=Center>x</div>", u"div", u"text-align:xcenter;"},
      {u"<div align=left>x</div>", u"div", u"text-align:left;"},
      {u"<table align=center><tr><td>x</td></tr></table>", u"table", u""},
      {u"<font size=3>x</font>", u"font", u"font-size:16px;"},
      {u"<font size=+1>x</font>", u"font", u"font-size:18px;"},
      {u"<font size=1pt>x</font>", u"font", u""},
      {u"<div size=3>x</div>", u"div", u""},
      {u"<body leftmargin=10>x</body>", u"body", u"margin-left:10px;"},
      {u"<body marginwidth=3 topmargin=4>x</body>", u"body", u"margin-left:3px;margin-right:3px;margin-top:4px;"},
      {u"<div leftmargin=10>x</div>", u"div", u""},
      {u"<td bgcolor=#ff0000 valign=Middle width=100 nowrap>x</td>", u"td",
       u"background-color:#ff0000;white-space:nowrap;vertical-align:middle;width:100;"},  // attributes in name order
      {u"<td valign=center>x</td>", u"td", u""},
      {u"<font face='Comic Sans' color=blue>x</font>", u"font", u"color:blue;font-family:'Comic Sans';"},
      {u"<div dir=RTL>x</div>", u"div", u"direction:rtl;unicode-bidi:isolate;"},
      {u"<bdo dir=rtl>x</bdo>", u"bdo", u"direction:rtl;"},  // its own sheet rule overrides
      {u"<span dir=auto>x</span>", u"span", u"unicode-bidi:plaintext;"},
      {u"<span dir=sideways>x</span>", u"span", u"direction:sideways;"},  // dropped when the style is read
      {u"<body text=green>x</body>", u"body", u"color:green;"},
      {u"<textarea wrap=soft>x</textarea>", u"textarea", u"white-space:pre-wrap;"},
      {u"<div background='a b.png'>x</div>", u"div", u"background-image:url(\"a b.png\");"},
      {u"<c:red>x</c:red>", u"span", u"color:red;"},
  };
  for (const Case& c : cases) {
    TStyledDocument doc(c.html);
    TStyledHTMLNode* n = doc.Find(c.selector);
    // The null check has to end the test here, because the next line dereferences the node.
    ASSERT_NE(n, nullptr) << Utf16ToUtf8(c.html);
    EXPECT_EQ(n->VirtualSelfStyle(), c.virtualStyle) << Utf16ToUtf8(c.html);
  }
}

TEST(PresentationalAttributes, ReachTheComputedStyle) {
  TStyledDocument doc(u"<html><body leftmargin=10><div align=center><font size=3 face=Times>a</font>"
                      u"<c:red>b</c:red></div><div leftmargin=10>c</div></body></html>");
  TBaseElementStyle& body = doc.Style(u"body");
  TMeasure m;
  body.GetMeasureProp(cspMarginLeft, m, nullptr, false, false);
  EXPECT_FLOAT_EQ(m.ToPixels(), 10);
  // The selector picks the second div, the one with leftmargin. Its margin must be absent, not
  // merely zero, so the set of declared properties is tested instead of a measure.
  EXPECT_FALSE(doc.Style(u"div + div").PropertySet[cspMarginLeft]);
  // The alignment keyword is held as a number in the declaration's first value, hence the cast of
  // the enum for the comparison.
  EXPECT_EQ(doc.Style(u"div").FindProp(cspTextAlign, false)->FirstColor(), static_cast<Cardinal>(thXCenter));
  TBaseElementStyle& font = doc.Style(u"font");
  EXPECT_FLOAT_EQ(font.FontSize().ToPixels(), 16);
  EXPECT_EQ(font.FontFamily(), u"Times");
  Cardinal c = 0;
  // The c:red element is found as a span, since parsing turns it into one. The expected colour has
  // its alpha in the top byte: FF, then FF0000 for red.
  ASSERT_TRUE(doc.Style(u"span").GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFFFF0000u);
}

// Attribute values holding semicolons, braces or quotes end in one of two ways: where a colour,
// length or keyword is expected the whole value is dropped, and where free text is allowed it
// stays a single string.
TEST(PresentationalAttributes, CanNeverAddDeclarationsOrRules) {
  TStyledDocument doc(
      u"<body text='red;position:absolute'><div bgcolor='red;position:fixed' color='x} p {color:red'"
      u" width='1px;z-index:9' align='left;float:left'>a</div>"
      u"<font face=\"x';color:red;font-family:'y\">b</font>"
      u"<p background='a\");position:fixed;b:url(\"c'>c</p></body>");
  // The value is not cut at its first semicolon: a prefix that would be valid alone, such as red,
  // is dropped along with the rest.
  EXPECT_EQ(doc.Find(u"body")->VirtualSelfStyle(), u"");
  EXPECT_EQ(doc.Find(u"div")->VirtualSelfStyle(), u"");
  TBaseElementStyle& font = doc.Style(u"font");
  // If the quote inside the face value ended the string, color would become a second declaration.
  // One property whose family is the entire text shows that the quotes were escaped on writing and
  // decoded on reading.
  ASSERT_EQ(font.FProps.size(), 1u);
  EXPECT_EQ(font.FontFamily(), u"x';color:red;font-family:'y");
  TBaseElementStyle& p = doc.Style(u"p");
  EXPECT_EQ(p.fPosition, epStatic);
  // Static could also be the value of a style that never mentions position, so this checks
  // separately that no such declaration arrived.
  EXPECT_FALSE(p.PropertySet[cspPosition]);
  ASSERT_NE(p.ExistingBackground(), nullptr);
  // The attribute's text is the image address, whole (its escapes in the url() are decoded again).
  EXPECT_EQ(p.ExistingBackground()->ImageURL, u"a\");position:fixed;b:url(\"c");
  // The body's link colour as a rule of the document's sheet.
  EXPECT_EQ(PresentationalColorRule(u"a", u"#0000ff"), u"a {color: #0000ff;}");
  // A closing brace in the colour would end the rule and start another, so the result is no rule
  // at all.
  EXPECT_EQ(PresentationalColorRule(u"a", u"red;} body {display:none"), u"");
}

TEST(StyledNodeClasses, ClassListFollowsTheClassAttribute) {
  TStyledDocument doc(u"<p class='A  B'>x</p><p class='a\tb'>y</p>", u".b { color: red }");
  TStyledHTMLNode* p1 = doc.Find(u"p");
  TCSSNodeClasses c = p1->ClassList();
  // Two spaces between the names produce no empty entry, and the entries come out lower-case: 'A
  // B' gives a and b.
  ASSERT_EQ(c.Count, 2);
  EXPECT_EQ(c.Items[0].s, u"a");
  EXPECT_EQ(c.Items[1].s, u"b");
  EXPECT_TRUE(c.Multi);
  TStyledHTMLNode* p2 = doc.Find(u"p + p");
  c = p2->ClassList();
  ASSERT_EQ(c.Count, 1);  // a tab separates nothing here
  EXPECT_EQ(c.Items[0].s, u"a\tb");
  EXPECT_FALSE(c.Multi);
  Cardinal color = 0;
  EXPECT_TRUE(p1->BaseStyle()->GetColorProp(cspColor, color, false, false));
  EXPECT_FALSE(p2->BaseStyle()->GetColorProp(cspColor, color, false, false));

  EXPECT_TRUE(p1->HasClass(u"a"));
  EXPECT_FALSE(p1->HasClass(u"A"));  // entries are lower-case; the argument is taken as it is
  p1->SetStyleClass(u"a b c");
  // Adding a name that is already present must leave the attribute text as it was, without a
  // duplicate.
  p1->AddClass(u"b");
  EXPECT_EQ(p1->StyleClass(), u"a b c");
  p1->AddClass(u"d");
  EXPECT_EQ(p1->StyleClass(), u"a b c d");
  EXPECT_TRUE(p1->HasClass(u"d"));
  // Unlike HasClass, removal ignores the case of its argument: B takes out b, and the remaining
  // names keep their order.
  p1->RemoveClass(u"B");
  EXPECT_EQ(p1->StyleClass(), u"a c d");
  EXPECT_FALSE(p1->HasClass(u"b"));
  p1->RemoveClass(u"zz");
  EXPECT_EQ(p1->StyleClass(), u"a c d");
  // Any way the attribute changes, the list follows.
  p1->SetAttribute(u"Class", u"Q");
  ASSERT_EQ(p1->ClassList().Count, 1);
  EXPECT_EQ(p1->ClassList().Items[0].s, u"q");
  p1->SetStyleClass(u"");
  // An empty attribute gives an empty list, not a list with one blank name.
  EXPECT_EQ(p1->ClassList().Count, 0);
  auto list = doc.RootNode()->GetJQueryList(u".q", false);
  EXPECT_EQ(list->Count(), 0);
}

// A body tag nested in a body is renamed to xbody, except under foreignobject, where it keeps its
// name. The root's own tag matters: the first tree starts from a body, the second from an untagged
// root, so there the parsed body is the first one.
TEST(StyledNodeTags, ChangesAfterParsing) {
  auto root = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"body");
  root->Parse(u"<div><body>x</body></div><svg><foreignobject><body>y</body></foreignobject></svg>");
  EXPECT_NE(root->FindNode(u"xbody"), nullptr);
  EXPECT_NE(root->FindNode(u"foreignobject")->FindNode(u"body"), nullptr);
  auto doc = THtmlNode::CreateTagged(TStyledHTMLNode::ClassRef(), u"");
  doc->Parse(u"<html><body><c:blue>z</c:blue></body></html>");
  EXPECT_EQ(doc->FindNode(u"xbody"), nullptr);  // the document's own body stays
  EXPECT_NE(doc->FindNode(u"body"), nullptr);
  THtmlNode* span = doc->FindNode(u"span");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(AsStyledNode(span)->VirtualSelfStyle(), u"color:blue;");
}

TEST(StyledNodeCounters, SetIncrementAndFormat) {
  TStyledDocument doc(u"<div id=r><p id=a>x</p><p id=b><span id=c>y</span></p></div>");
  TStyledHTMLNode* r = doc.Find(u"#r");
  TStyledHTMLNode* a = doc.Find(u"#a");
  TStyledHTMLNode* c = doc.Find(u"#c");
  r->SetCounter(u"n", 5);
  EXPECT_TRUE(r->Flags.Contains(efHasCounters));
  // The search goes outwards from c and reaches r, whose counter goes from 5 to 6. No counter is
  // created on c itself.
  c->IncrementCounter(u"n");  // found on the parent's parent
  EXPECT_EQ((*r->Counters())[0].Value, 6);
  a->SetCounter(u"n", 1);
  // Only the nearest holder changes: a goes from 1 to 2 while r stays at 6.
  c->IncrementCounter(u"n");  // the parent's preceding sibling comes first
  EXPECT_EQ((*a->Counters())[0].Value, 2);
  EXPECT_EQ((*r->Counters())[0].Value, 6);
  c->IncrementCounter(u"none");  // nobody has it: nothing happens
  EXPECT_FALSE(c->Counters());

  struct Case {
    TListStyleType type;
    Integer value;
    const char16_t* text;
  };
  // Letters count without a zero digit: 52 is 1*26+26, so az; 53 is 2*26+1, so BA; 702 is
  // 26*26+26, so zz, and 703 needs a third letter. Values a system cannot express fall back to
  // decimal, except that Roman zero is empty. INT32_MIN is included because its negation does not
  // fit the type.
  const Case cases[] = {
      {lstUpperRoman, 1994, u"MCMXCIV"}, {lstLowerRoman, 1994, u"mcmxciv"}, {lstUpperRoman, 0, u""},
      {lstUpperRoman, 4000, u"4000"},    {lstUpperAlpha, 3, u"C"},          {lstLowerAlpha, 26, u"z"},
      {lstLowerAlpha, 27, u"aa"},        {lstLowerLatin, 52, u"az"},        {lstUpperLatin, 53, u"BA"},
      {lstLowerAlpha, 702, u"zz"},       {lstLowerAlpha, 703, u"aaa"},      {lstLowerAlpha, 0, u"0"},
      {lstLowerAlpha, -4, u"-4"},        {lstDecimal, 42, u"42"},           {lstDisk, 7, u"7"},
      {lstUpperRoman, -200, u"-200"},    {lstLowerRoman, -1, u"-1"},        {lstUpperRoman, 2000000000, u"2000000000"},
      {lstUpperAlpha, INT32_MIN, u"-2147483648"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(TStyledHTMLNode::FormatCounter(k.type, k.value), k.text) << Utf16ToUtf8(EnumName(k.type)) << " " << k.value;
  EXPECT_EQ(IntToRoman(3999), u"MMMCMXCIX");
}

// The reset puts the counter on the ol with 3, and the two items each add one to that same
// counter, giving 5, instead of starting counters of their own.
TEST(StyledNodeCounters, CounterPropertiesReachTheNodes) {
  TStyledDocument doc(u"<ol><li>a</li><li>b</li></ol>",
                      u"ol { counter-reset: item 3 } li { counter-increment: item }");
  TStyledHTMLNode* ol = doc.Find(u"ol");
  ASSERT_TRUE(ol->Counters());
  EXPECT_EQ((*ol->Counters())[0].Name, u"item");
  EXPECT_EQ((*ol->Counters())[0].Value, 5);
}

TEST(StyledNodeText, ListItemsAreNumberedOrBulleted) {
  TStyledDocument doc(u"<ul><li>one</li><li>two</li></ul><ol start=5><li>a</li><li>b</li><li>c</li></ol>"
                      u"<ol type=I><li>x</li><li>y</li></ol><div style='display:none'>hidden</div>"
                      u"<ul style='list-style-type: none'><li>plain</li></ul>");
  EXPECT_EQ(doc.Find(u"li")->InnerText(), u"\r\n* one");
  // Numbering begins at the start attribute, so the third item is 5+2=7. The line break and the
  // marker are part of the item's own text.
  EXPECT_EQ(doc.Find(u"ol li:last-child")->InnerText(), u"\r\n7. c");
  EXPECT_EQ(doc.Find(u"ol[type=I] li:last-child")->InnerText(), u"\r\nII. y");
  EXPECT_EQ(doc.Find(u"div")->InnerText(), u"");
  // Without a list style the marker goes but the leading line break stays.
  EXPECT_EQ(doc.Find(u"ul[style] li")->InnerText(), u"\r\nplain");
}

TEST(StyledNodeText, LangAndDebugPrint) {
  TStyledDocument doc(u"<div lang=de><p lang=''><b class='x<y' id='i&j'>a&lt;b</b></p></div>");
  // The empty lang on the paragraph is passed over and the div's value is used. With no language
  // on the way up, as at the root, the answer is en.
  EXPECT_EQ(doc.Find(u"b")->Lang(), u"de");
  EXPECT_EQ(doc.RootNode()->Lang(), u"en");
  TStyledHTMLNode* b = doc.Find(u"b");
  // The fractions are chosen to pin the rounding in the listing: halves go to the even neighbour,
  // so 2.5 prints as 2 and 3.5 as 4, while 1.4 and 4.6 go to 1 and 5.
  b->OuterRect = {1.4f, 2.5f, 3.5f, 4.6f};
  TStringList lines;
  doc.Find(u"p")->DebugPrint(u" ", lines);
  // One line per node: the p, the b and its text, which has an empty tag name. Each level indents
  // by two more spaces, and markup characters in classes, ids and text are escaped.
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], u"&nbsp;<b>p</b><span color=\"green\"></span> [0, 0] (0, 0, 0, 0)<br>");
  EXPECT_EQ(lines[1], u"&nbsp;&nbsp;&nbsp;<b>b</b>.x&lt;y#i&amp;j<span color=\"green\"></span> [0, 0] (1, 2, 4, 5)<br>");
  EXPECT_EQ(lines[2], u"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<b></b><span color=\"green\">a&lt;b</span> [0, 0] (0, 0, 0, 0)<br>");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Every counter of the subtree, in document order.
std::string CounterDump(THtNode* Root) {
  std::string out;
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (TStyledHTMLNode* s = AsStyledNode(n); s && s->Counters())
      for (const TCSSCounter& c : *s->Counters()) out += Utf16ToUtf8(c.Name) + "=" + std::to_string(c.Value) + " ";
    // The separator is written for nodes without counters too, so the same counter sitting on a
    // different node changes the dump.
    out += "|";
    // Children are pushed last to first, so the first child is popped next and the order is that
    // of the document.
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  return out;
}

// A counter pass finds the same counters as the walk over the siblings, whatever the order of the calls: counters
// set on siblings the pass has already looked past, new names on nodes that hold others, names nobody holds.
TEST(StyledNodeCounters, ACounterPassFindsWhatTheWalkFinds) {
  // The fixed seed makes each run build the same trees and operations, so a failure can be
  // repeated.
  std::mt19937 rng(2024);
  for (int round = 0; round < 15; ++round) {
    // A random tree of divs: each new node goes under one of the last few made.
    String html;
    const int n = 20 + static_cast<int>(rng() % 60);
    html += u"<div id=n0>";
    int open = 1;
    for (int i = 1; i < n; ++i) {
      // Up to two open divs are closed before the next one starts. The count never drops below 1,
      // so n0 stays open and every other node lies inside it.
      const int close = static_cast<int>(rng() % 3);
      for (int k = 0; k < close && open > 1; ++k, --open) html += u"</div>";
      html += u"<div id=n" + IntToStr(i) + u">";
      ++open;
    }
    for (; open > 0; --open) html += u"</div>";
    TStyledDocument walked(html), passed(html);
    struct TOp {
      int node;
      bool set;
      const char16_t* name;
      Integer value;
    };
    // The operations are drawn once, before either document runs them; drawing inside the run
    // would give the two documents different sequences. About one in four sets a counter and the
    // others increment.
    std::vector<TOp> ops;
    const char16_t* const names[] = {u"a", u"b", u"c"};
    for (int i = 0; i < 4 * n; ++i)
      ops.push_back({static_cast<int>(rng() % n), rng() % 4 == 0, names[rng() % 3], static_cast<Integer>(rng() % 9)});
    auto run = [&ops, n](TStyledDocument& doc) {
      std::vector<TStyledHTMLNode*> nodes;
      for (int i = 0; i < n; ++i) nodes.push_back(doc.Find(u"#n" + IntToStr(i)));
      for (const TOp& op : ops) {
        TStyledHTMLNode* node = nodes[static_cast<size_t>(op.node)];
        if (op.set)
          node->SetCounter(op.name, op.value);
        else
          node->IncrementCounter(op.name);
      }
    };
    run(walked);
    {
      // The pass is not handed to the run: being alive during the calls is the only difference
      // between the two documents. It ends with this block, before the counters are compared.
      TCSSCounterPass pass;
      run(passed);
    }
    ASSERT_EQ(CounterDump(passed.RootNode()), CounterDump(walked.RootNode())) << Utf16ToUtf8(html);
  }
}

// A style pass over a list of thousands of counted items, and the text of every item: the cost grows with the list,
// not with its square (four times the items may not cost sixteen times the work).
TEST(StyledNodeCounters, NumberingALongListGrowsLinearly) {
  auto html = [](Integer n) {
    String s = u"<ol>";
    for (Integer i = 0; i < n; ++i) s += u"<li>x</li>";
    return s + u"</ol>";
  };
  const String css = u"ol { counter-reset: item 0 } li { counter-increment: item }";
  TStyledDocument small(html(1000), css), large(html(4000), css);
  EXPECT_EQ((*small.Find(u"ol")->Counters())[0].Value, 1000);
  EXPECT_EQ((*large.Find(u"ol")->Counters())[0].Value, 4000);
  // Linear work grows about 4 times and quadratic work about 16 times, so a limit of 8 tells them
  // apart with room for noise. The lambda picks the small document by comparing with 1000, which
  // must therefore stay equal to the base size passed here and to the small list's length.
  EXPECT_LT(test_cost::GrowthAtFourTimes([&](Integer n) { (n == 1000 ? small : large).Restyle(); }, 1000), 8.0);
  // The text listing numbers each item from its position among its siblings, as cheaply.
  THtNode* ol = large.Find(u"ol");
  EXPECT_EQ(AsStyledNode(ol->GetNode(ol->Count() - 1))->InnerText(), u"\r\n4000. x");
  // If each item counted its preceding siblings, 1000 items would take about half a million steps
  // and 4000 about eight million, the growth the limit below rules out.
  auto listItems = [&](Integer n) {
    THtNode* list = (n == 1000 ? small : large).Find(u"ol");
    for (Integer i = 0; i < list->Count(); ++i) (void)AsStyledNode(list->GetNode(i))->InnerText();
  };
  EXPECT_LT(test_cost::GrowthAtFourTimes(listItems, 1000), 8.0);
}

}  // namespace
}  // namespace ht

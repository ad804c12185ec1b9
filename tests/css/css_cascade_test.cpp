/*
 * Checks which declarations win for an element. Each test parses HTML into a node tree and CSS
 * into a TCSSStyleSheet, and GetElementSelectors then adds the matching declarations to a
 * TCSSWeightList, ordered by weight and then by rule order, so the last entry for a property is
 * the winner. On top of this come media state, pseudo-element indexes, merging of sheets,
 * attribute filing and a shared match pass. Randomised tests compare the indexed lookup and the
 * list with simpler models, and the last test bounds how the cost of building a list grows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_style_sheet.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"
#include "../cost_growth.h"

namespace ht {
namespace {

// A parsed HTML tree with the document's sheet.
struct TDoc {
  std::unique_ptr<THtmlNode> Root = THtmlNode::CreateTagged(u"");
  TCSSStyleSheet Sheet;

  // The default of -1 leaves each selector the weight of its own specificity. Another value fixes
  // one weight for the whole sheet, as 0 does where a document rule has to tie with the user-agent
  // rules.
  TDoc(const char* html, const char* css, Integer weight = -1) {
    Root->Parse(U(html));
    Sheet.Parse(U(css), weight);
  }
  // Records a failure naming the id but still returns null, because an ASSERT cannot be used in a
  // function that returns a value. A caller that goes on to use the node has to allow for this.
  THtNode* Node(const char* id) const {
    THtNode* n = Find(Root.get(), U(id));
    EXPECT_NE(n, nullptr) << id;
    return n;
  }
  static THtNode* Find(THtNode* n, const String& id) {
    // Depth first, so the first match in document order is returned. The attribute list is tested
    // first because a node may have none.
    if (n->Attributes() && n->GetAttribute(u"id") == id) return n;
    for (Integer i = 0; i < n->Count(); ++i)
      if (THtNode* f = Find(n->GetNode(i), id)) return f;
    return nullptr;
  }
  // The element list from the user-agent sheet and the document's sheet.
  void Cascade(THtNode* e, TCSSWeightList& list) const {
    // A lookup appends to the list, so entries of an earlier element would otherwise stay in it.
    list.Clear();
    TCSSStyleSheet* ua = DefaultStyleSheet();
    // User-agent rules are numbered from 1 and document rules from 10001, so at equal weight the
    // document's declaration sorts later and wins.
    ua->GetElementSelectors(e, list, ua->Main.get(), TCSSPseudo());
    Sheet.GetElementSelectors(e, list, Sheet.Main.get(), TCSSPseudo());
  }
  // The list is ascending, so the search runs from the back and stops at the first entry of that
  // name. The result is the declaration as text, with its semicolon and any !important, or "" when
  // nothing matched.
  static std::string Winner(const TCSSWeightList& list, const char* prop) {
    for (Integer i = list.Count() - 1; i >= 0; --i)
      if (Utf16ToUtf8(list.Value(i)->Name) == prop) return Utf16ToUtf8(list.Value(i)->AsString());
    return "";
  }
};

// The winning "color" declaration for the element with id t, inline style included.
std::string Color(const char* html, const char* css, Integer weight = -1) {
  TDoc doc(html, css, weight);
  THtNode* e = doc.Node("t");
  // Node has already recorded the failure; this only avoids using the null pointer, and "?" equals
  // none of the expected texts.
  if (!e) return "?";
  TCSSWeightList list;
  TCSSStyleSheet* ua = DefaultStyleSheet();
  ua->GetElementSelectors(e, list, ua->Main.get(), TCSSPseudo());
  doc.Sheet.GetElementSelectors(e, list, doc.Sheet.Main.get(), TCSSPseudo());
  // Declared outside the condition because the list points at values that this sheet owns, and
  // they must still exist when Winner reads them.
  TCSSStyleSheet own;
  const String& style = e->GetAttribute(u"style");
  if (!style.empty()) {
    // The style attribute is parsed as bare declarations, each with the inline weight. Since there
    // is no selector to match, GetAllSelectors takes every one of them.
    own.ParseValues(style, static_cast<Integer>(CSSInlineWeight));
    own.GetAllSelectors(list);
  }
  return TDoc::Winner(list, "color");
}

// Each row names one rule of the cascade, and an empty expected text means that the selector must
// not match. For instance :is(#t, p) weighs as an id and beats the later p.a, while :where(#t)
// adds nothing, so p:where(#t) only ties with p and loses by order.
TEST(CSSCascade, WinnerByWeightThenOrder) {
  struct Case {
    const char* name;
    const char* html;
    const char* css;
    const char* expected;
  };
  // No row calls TestMediaSets, which is why the print rule in the last one counts: until a medium
  // has been tested, its rules apply.
  const Case cases[] = {
      {"class beats tag whatever the order", "<p id=t class=x>a</p>", ".x{color:green} p{color:red}", "color:green;"},
      {"id beats class", "<p id=t class=x>a</p>", "#t{color:blue} .x{color:green}", "color:blue;"},
      {"later rule of equal weight wins", "<p id=t>a</p>", "p{color:red} p{color:blue}", "color:blue;"},
      {"inline beats id", "<p id=t style='color:orange'>a</p>", "#t{color:blue}", "color:orange;"},
      {"important beats inline", "<p id=t style='color:orange'>a</p>", "p{color:red!important}",
       "color:red!important;"},
      {"important universal ties inline, inline comes later", "<p id=t style='color:orange'>a</p>",
       "*{color:red!important}", "color:orange;"},
      {"descendant across a plain parent", "<div><span><p id=t>a</p></span></div>", "div p{color:red}",
       "color:red;"},
      {"child needs the parent", "<div><span><p id=t>a</p></span></div>", "div > p{color:red}", ""},
      {"adjacent over text", "<div><h1>x</h1> text <p id=t>a</p></div>", "h1 + p{color:red}", "color:red;"},
      {"adjacent needs the nearest element", "<div><h1>x</h1><b>y</b><p id=t>a</p></div>", "h1 + p{color:red}",
       ""},
      {"general sibling", "<div><h1>x</h1><b>y</b><p id=t>a</p></div>", "h1 ~ p{color:red}", "color:red;"},
      {"general sibling only before", "<div><p id=t>a</p><h1>x</h1></div>", "h1 ~ p{color:red}", ""},
      {"sibling is not an ancestor", "<h1><p id=t>a</p></h1>", "h1 ~ p{color:red}", ""},
      {"adjacent chain through an ancestor", "<h1><b>x</b><p><span id=t>a</span></p></h1>",
       "h1 + p span{color:red}", ""},
      {"negation skips the rejected ancestor", "<div><div class=x><p id=t>a</p></div></div>",
       "div:not(.x) p{color:red}", "color:red;"},
      {"negation rejects the only ancestor", "<div class=x><p id=t>a</p></div>", "div:not(.x) p{color:red}", ""},
      {"a lone negation reaches every element", "<div><p id=t>a</p></div>", ":not(.x){color:red}", "color:red;"},
      {"is weighs as its most specific selector", "<p id=t class=a>a</p>", ":is(#t, p){color:red} p.a{color:blue}",
       "color:red;"},
      {"where weighs nothing", "<p id=t class=a>a</p>", "p:where(#t){color:red} p{color:blue}", "color:blue;"},
      {"is with a combinator inside", "<div class=x><p><b id=t>a</b></p></div>", "b:is(.x p > *){color:red}",
       "color:red;"},
      {"print rules apply before the media test", "<p id=t>a</p>", "@media print { p{color:black} }",
       "color:black;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Color(c.html, c.css), c.expected) << c.name;
}

TEST(CSSCascade, DocumentRuleBeatsUserAgentRuleOfEqualWeight) {
  // The user-agent sheet weighs every selector 0; a document sheet read with the same fixed weight wins by order.
  TDoc doc("<ul><li id=t>a</li></ul>", "li{display:block}", 0);
  TCSSWeightList list;
  doc.Cascade(doc.Node("t"), list);
  EXPECT_EQ(TDoc::Winner(list, "display"), "display:block;");
  // Both sheets must have contributed. With a single entry, the two order checks below would look
  // at the same item.
  ASSERT_GE(list.Count(), 2);
  EXPECT_LT(list[0].Order, 10000u);
  EXPECT_GT(list[list.Count() - 1].Order, 10000u);
}

// The medium and width are tested first and the sheet keeps the outcome, which later lookups use.
// At 500 the 600px limit holds and green wins, at 700 it fails and red remains, and in print the
// black rule comes after the red one.
TEST(CSSCascade, MediaSetsFollowTheMediumAndWidth) {
  TDoc doc("<p id=t>a</p>",
           "p{color:red} @media print { p{color:black} } @media screen and (max-width: 600px) { p{color:green} }");
  THtNode* e = doc.Node("t");
  TCSSWeightList list;
  EXPECT_TRUE(doc.Sheet.TestMediaSets(cmScreen, 500, 0));
  doc.Sheet.GetElementSelectors(e, list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:green;");
  // Returns whether any outcome changed: going from 500 to 700 crosses the limit, and repeating
  // 700 changes nothing.
  EXPECT_TRUE(doc.Sheet.TestMediaSets(cmScreen, 700, 0));
  EXPECT_FALSE(doc.Sheet.TestMediaSets(cmScreen, 700, 0));
  list.Clear();
  doc.Sheet.GetElementSelectors(e, list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  doc.Sheet.TestMediaSets(cmPrint, 700, 0);
  list.Clear();
  doc.Sheet.GetElementSelectors(e, list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:black;");
}

// The state routine of the tests: hover for nodes with a data-hover attribute, plus the structural states.
TCSSPseudo HoverState(THtNode* Node, TCSSPseudo Wanted) {
  // The structural states still have to be supplied, because this routine takes the place of the
  // one that the sheets call by default.
  TCSSPseudo s = StructuralPseudoState(Node, Wanted);
  if (Node->HasAttribute(u"data-hover")) s.Include(pcHover);
  return s;
}

// Installs HoverState in the global hook and puts the former routine back on destruction, so a
// test that leaves early through an ASSERT does not affect later ones. Saved is set in the
// initialiser, before the body overwrites the hook.
struct TStateGuard {
  TStateGuard() : Saved(CSSNodeStateProc) { CSSNodeStateProc = &HoverState; }
  ~TStateGuard() { CSSNodeStateProc = Saved; }
  TCSSNodeStateProc Saved;
};

// The first link lacks the hover state and matches nothing. The second gets both the tag rule and
// the bare :hover rule. The paragraph is blue through its hovered parent but not bold, since the
// bare :hover asks about the element itself.
TEST(CSSCascade, DynamicPseudoClassNeedsTheState) {
  TStateGuard guard;
  TDoc doc("<a id=t href=x>a</a><a id=h data-hover href=x>b</a><div id=d data-hover><p id=p>c</p></div>",
           "a:hover{color:red} div:hover p{color:blue} :hover{font-weight:bold}");
  // A rule with a pseudo-class is still filed under its tag, so the empty result below comes from
  // the state and not from a missing entry.
  ASSERT_NE(doc.Sheet.Main->TagMap->FindList(u"a"), nullptr);
  TCSSWeightList list;
  doc.Sheet.GetElementSelectors(doc.Node("t"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(list.Count(), 0);
  doc.Sheet.GetElementSelectors(doc.Node("h"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  EXPECT_EQ(TDoc::Winner(list, "font-weight"), "font-weight:bold;");
  list.Clear();
  doc.Sheet.GetElementSelectors(doc.Node("p"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:blue;");
  EXPECT_EQ(TDoc::Winner(list, "font-weight"), "");
}

// The main index must return the plain p rule alone. Rules for ::before and ::after are found only
// through their own index, together with the matching pseudo-element bit.
TEST(CSSCascade, PseudoElementRulesLiveInTheirOwnIndexes) {
  TDoc doc("<p id=t>a</p><div id=d>b</div>", "p::before{color:red} ::after{color:blue} p{color:green}");
  THtNode* p = doc.Node("t");
  TCSSWeightList list;
  doc.Sheet.GetElementSelectors(p, list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:green;");
  EXPECT_EQ(list.Count(), 1);
  ASSERT_TRUE(doc.Sheet.Before && doc.Sheet.After);
  list.Clear();
  doc.Sheet.GetElementSelectors(p, list, doc.Sheet.Before.get(), TCSSPseudo{pcBefore});
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  // A bare pseudo-element rule is filed under "*" and applies to every element.
  for (const char* id : {"t", "d"}) {
    list.Clear();
    doc.Sheet.GetElementSelectors(doc.Node(id), list, doc.Sheet.After.get(), TCSSPseudo{pcAfter});
    EXPECT_EQ(TDoc::Winner(list, "color"), "color:blue;") << id;
  }
  TCSSPseudo found;
  // Tells which pseudo-elements have a rule for the node: the div has only the bare ::after, the
  // paragraph also its own ::before.
  doc.Sheet.GetElementPseudoClasses(doc.Node("d"), found);
  EXPECT_EQ(found.Raw(), TCSSPseudo{pcAfter}.Raw());
  // Emptied so that the bit found for the div cannot stand in for the paragraph's.
  found = TCSSPseudo();
  doc.Sheet.GetElementPseudoClasses(p, found);
  EXPECT_EQ(found.Raw(), (TCSSPseudo{pcBefore} + pcAfter).Raw());
}

TEST(CSSCascade, OnlyABareUniversalRuleMergesIntoTheFirst) {
  TDoc doc("<p id=t class=a>a</p><p id=u>b</p>", "*{color:red} *.a{color:green} *:first-child{margin:0} *{top:1px}");
  const TCSSRuleList* any = doc.Sheet.Main->AnyList();
  ASSERT_NE(any, nullptr);
  // The second bare rule went into the first; the others keep their own entries.
  EXPECT_EQ(any->Count(), 3);
  // The merged rule stays in the sheet at its index but has given its declarations away.
  EXPECT_EQ(doc.Sheet.Section(3)->Values.Count(), 0);
  TCSSWeightList list;
  // The second paragraph has no class and is not a first child, so red and top can reach it only
  // through the merged universal rule.
  doc.Sheet.GetElementSelectors(doc.Node("u"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  EXPECT_EQ(TDoc::Winner(list, "top"), "top:1px;");
  list.Clear();
  doc.Sheet.GetElementSelectors(doc.Node("t"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:green;");
}

// A bare "*" rule merges only into a rule that is a bare "*" alone: a group such as "*, .b" would hand the
// merged declarations to its other selectors, at their weight and order.
TEST(CSSCascade, UniversalRulesNeverMergeIntoAGroupRule) {
  // Had the red joined the group, it would also apply through .b, with the weight of a class and a
  // later order than .x, and would beat the blue.
  EXPECT_EQ(Color("<p id=t class='x b'>a</p>", ".x{color:blue} *, .b{top:1px} *{color:red}"), "color:blue;");
  // The same for a pseudo-element in the group: a merged red would show up among the ::before
  // declarations, where only top belongs.
  TDoc doc("<p id=t>a</p>", "*, ::before{top:1px} *{color:red}");
  ASSERT_NE(doc.Sheet.Before, nullptr);
  TCSSWeightList list;
  doc.Sheet.GetElementSelectors(doc.Node("t"), list, doc.Sheet.Before.get(), TCSSPseudo{pcBefore});
  EXPECT_EQ(TDoc::Winner(list, "top"), "top:1px;");
  EXPECT_EQ(TDoc::Winner(list, "color"), "");
}

// Assign lets both sheets refer to the same rule. Merging the blue into it would therefore
// recolour the shared sheet, so the document has to keep a second entry, which wins by its later
// order.
TEST(CSSCascade, UniversalRulesNeverMergeIntoAnotherSheetsRule) {
  TCSSStyleSheet shared;
  shared.Parse(u"*{color:red}");
  TCSSStyleSheet doc;
  doc.Assign(shared);
  doc.Parse(u"*{color:blue}");
  EXPECT_EQ(shared.Section(0)->Values[0].Tokens[0].Name, u"red");
  ASSERT_EQ(doc.Main->AnyList()->Count(), 2);
  TCSSWeightList list;
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(u"");
  root->Parse(u"<p>a</p>");
  doc.GetElementSelectors(root->GetNode(0), list, doc.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:blue;");
}

// The second "*" rule merges into the first, and the repeated colour is replaced instead of added,
// so four declarations leave three entries, each with the inline weight.
TEST(CSSCascade, InlineDeclarationsOfTwoListsEndInOneRule) {
  TCSSStyleSheet inlineSheet;
  inlineSheet.Parse(u"*{color:red; top:1px}", static_cast<Integer>(CSSInlineWeight));
  inlineSheet.Parse(u"*{color:blue; left:2px}", static_cast<Integer>(CSSInlineWeight));
  TCSSWeightList list;
  inlineSheet.GetAllSelectors(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:blue;");
  for (const TCSSWeightItem& i : list) EXPECT_EQ(i.Weight, CSSInlineWeight);
}

// Six additions leave five entries. A repeat needs the same weight, order and declaration: &a
// appears again at 0xFF000001 and is kept, and that weight sorts last because weights compare as
// unsigned numbers.
TEST(CSSCascade, WeightListKeepsWeightThenOrderAndDropsRepeats) {
  TCSSValue a, b, c;
  TCSSWeightList list;
  list.AddValue(16, 10005, &a);
  list.AddValue(1, 10009, &b);
  list.AddValue(16, 10002, &c);
  list.AddValue(0xFF000001u, 3, &a);
  list.AddValue(16, 10005, &a);  // the same declaration again: kept once
  list.AddValue(16, 10007, &b);
  ASSERT_EQ(list.Count(), 5);
  const Cardinal weights[] = {1, 16, 16, 16, 0xFF000001u};
  const Cardinal orders[] = {10009, 10002, 10005, 10007, 3};
  for (Integer i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i].Weight, weights[i]) << i;
    EXPECT_EQ(list[i].Order, orders[i]) << i;
  }
}

// Merging gives the rules new numbers that continue the receiving sheet's own count. The first
// sheet has used 10001 to 10005, so p becomes 10006. The second has used 10001; its first merge
// takes 10002 and 10003, and its second gives p 10004. The shared sheet must keep 10001.
TEST(CSSCascade, MergingASharedSheetLeavesOtherDocumentsAlone) {
  TCSSStyleSheet shared;
  shared.Parse(u"p{color:red} .x{top:1px}");
  TCSSStyleSheet first, second;
  first.Parse(u"a{b:c} a{b:c} a{b:c} a{b:c} a{b:c}");
  second.Parse(u"a{b:c}");
  EXPECT_EQ(first.SelectorCounter, 10005);
  first.Assign(shared);
  second.Assign(shared);
  second.Assign(shared);  // a second merge into the same sheet numbers the rules again there only
  // Gives the order of the newest entry filed under a tag, or 0 if there is none. The newest one
  // matters for the sheet that was merged into twice.
  auto order = [](const TCSSStyleSheet& s, const char16_t* tag) {
    const TCSSRuleList* l = s.Main->TagMap->FindList(tag);
    return l && l->Count() ? l->Items.back().Order : 0u;
  };
  EXPECT_EQ(order(first, u"p"), 10006u);
  EXPECT_EQ(order(second, u"p"), 10004u);
  EXPECT_EQ(order(shared, u"p"), 10001u);
  EXPECT_EQ(static_cast<TCSSSelector*>(shared.Section(0)->Selectors->GetItem(0))->Order, 10001u);
}

// The extension sheet is cleared and then destroyed, yet its class rule and its keyframes must go
// on working in the document that took them over.
TEST(CSSCascade, MergedRulesOutliveTheirSheet) {
  TDoc doc("<p id=t class=x>a</p>", "p{color:green}");
  {
    auto extension = std::make_unique<TCSSStyleSheet>();
    extension->Parse(u".x{color:red} @keyframes k { from { top: 0 } to { top: 5px } }");
    doc.Sheet.Assign(*extension);
    extension->Clear();
  }
  TCSSWeightList list;
  doc.Sheet.GetElementSelectors(doc.Node("t"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  TCSSAnimationSteps steps;
  doc.Sheet.GetAnimationSteps(u"k", steps);
  // The words from and to are stored as the percentages 0 and 100.
  EXPECT_EQ(steps, (TCSSAnimationSteps{0, 100}));
  list.Clear();
  // The second argument is the index of a step and not its percentage, so 1 picks the "to" step.
  // Its declarations come with the inline weight and order 0.
  doc.Sheet.GetAnimationSelectors(u"k", 1, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].Weight, CSSInlineWeight);
  EXPECT_EQ(list[0].Order, 0u);
  EXPECT_EQ(TDoc::Winner(list, "top"), "top:5px;");
  list.Clear();
  // An index past the last step and an unknown animation name both add nothing.
  doc.Sheet.GetAnimationSelectors(u"k", 2, list);
  doc.Sheet.GetAnimationSelectors(u"nope", 0, list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(CSSCascade, MediaStateIsPerSheet) {
  TCSSStyleSheet shared;
  shared.Parse(u"@media print { p{color:black} }");
  TDoc screen("<p id=t>a</p>", ""), print("<p id=t>a</p>", "");
  screen.Sheet.Assign(shared);
  print.Sheet.Assign(shared);
  // The flag travels with the merged rules, although the document's own sheet text is empty.
  EXPECT_TRUE(screen.Sheet.HasMediaQueries);
  // Both media tests run before either lookup. If the two documents shared the outcome, the later
  // print test would make the black rule show up on the screen as well.
  screen.Sheet.TestMediaSets(cmScreen, 800, 0);
  print.Sheet.TestMediaSets(cmPrint, 800, 0);
  TCSSWeightList list;
  screen.Sheet.GetElementSelectors(screen.Node("t"), list, screen.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(list.Count(), 0);
  print.Sheet.GetElementSelectors(print.Node("t"), list, print.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:black;");
}

// The names in the sheet match whatever their case: .b finds the class B, and [TYPE=Text] finds
// type. An element without the attribute x satisfies [x!=1], which is the only rule that reaches
// the second input. A compound such as .a.c or [data-a][data-b] fails as soon as one part is
// missing.
TEST(CSSCascade, AttributeAndClassListsAreVisited) {
  TDoc doc("<input id=t type=Text data-b=2 class='a B'><input id=u>",
           "[type=Text]{color:red} [x!=1]{top:1px} .b{left:1px} .a.c{right:1px} #t.a{bottom:1px} "
           "[TYPE=Text]{width:1px} [data-a][data-b]{height:1px} [data-b][data-b=2]{z-index:2}");
  TCSSWeightList list;
  doc.Sheet.GetElementSelectors(doc.Node("t"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "color"), "color:red;");
  EXPECT_EQ(TDoc::Winner(list, "top"), "top:1px;");
  EXPECT_EQ(TDoc::Winner(list, "left"), "left:1px;");
  EXPECT_EQ(TDoc::Winner(list, "right"), "");
  EXPECT_EQ(TDoc::Winner(list, "bottom"), "bottom:1px;");
  EXPECT_EQ(TDoc::Winner(list, "width"), "width:1px;");
  EXPECT_EQ(TDoc::Winner(list, "height"), "");
  EXPECT_EQ(TDoc::Winner(list, "z-index"), "z-index:2;");
  list.Clear();
  doc.Sheet.GetElementSelectors(doc.Node("u"), list, doc.Sheet.Main.get(), TCSSPseudo());
  EXPECT_EQ(TDoc::Winner(list, "top"), "top:1px;");
  EXPECT_EQ(list.Count(), 1);
}

// Rules asking for one exact value are filed under it: each element gets the rules of its own value, beside those of
// any other test on the same attribute, and the cascade's order among them is the sheet's.
TEST(CSSCascade, ExactValueAttributeRulesReachOnlyTheirValue) {
  TDoc doc("<p id=a title=v1>a</p><p id=b title=v2>b</p><p id=c title=V1>c</p><p id=d>d</p>",
           "[title=v1]{color:red} [title=\"v2\"]{color:blue} [title^=v]{top:1px} [TITLE=v1]{color:green} "
           "[title=v3]{right:1px}");
  struct TCase {
    const char* Id;
    const char* Color;
    const char* Top;
  };
  // For "v1" both red and green match, and green wins by its later order although it writes the
  // attribute name in capitals. The value "V1" matches nothing, not even ^=v, because values are
  // compared with their case.
  for (const TCase& c : {TCase{"a", "color:green;", "top:1px;"}, TCase{"b", "color:blue;", "top:1px;"},
                         TCase{"c", "", ""}, TCase{"d", "", ""}}) {
    TCSSWeightList list;
    doc.Sheet.GetElementSelectors(doc.Node(c.Id), list, doc.Sheet.Main.get(), TCSSPseudo());
    EXPECT_EQ(TDoc::Winner(list, "color"), c.Color) << c.Id;
    EXPECT_EQ(TDoc::Winner(list, "top"), c.Top) << c.Id;
    EXPECT_EQ(TDoc::Winner(list, "right"), "") << c.Id;
  }
}

// Rules whose attribute tests differ only in the case of their value share one list: an element with either
// value still gets the rule that asks for its own value, whichever rule the sheet gave first.
TEST(CSSCascade, ExactValueRulesDifferingInCaseEachReachTheirValue) {
  TDoc doc("<p id=a title=ABC>a</p><p id=b title=abc>b</p><p id=c title=Abc>c</p>",
           "[title=ABC]{color:red} [title=abc]{color:blue}");
  // The third paragraph has a value that falls into the same list but equals neither rule's, so
  // being filed together must not be taken for a match.
  for (const auto& [id, color] : {std::pair{"a", "color:red;"}, {"b", "color:blue;"}, {"c", ""}}) {
    TCSSWeightList list;
    doc.Sheet.GetElementSelectors(doc.Node(id), list, doc.Sheet.Main.get(), TCSSPseudo());
    EXPECT_EQ(TDoc::Winner(list, "color"), color) << id;
  }
}

// Filing by attribute and value only saves tests: over random attribute rules (values differing in case, quotes,
// blanks, several conditions, other operators) each element gets exactly the rules that match it when each rule
// is the sheet's only one.
TEST(CSSCascade, AttributeRulesFiledByValueReachTheElementsEachMatches) {
  const char* const rules[] = {"[title=a]", "[TITLE=A]", "[title=\"a b\"]", "[title='A']", "[title]", "[title^=a]",
                               "[data-x=a][title=A]", "[title=a][data-x]", "[title!=a]", "[data-x=\"\"]", "[title=a i]"};
  const char* const values[] = {"a", "A", "a b", "", "ab"};
  // A fixed seed makes every run produce the same documents, so a failure can be repeated.
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    std::string html, css;
    for (int e = 0; e < 8; ++e) {
      html += "<p id=e" + std::to_string(e);
      // About one element in four has no title and about half have no data-x, so rules also meet
      // missing attributes.
      if (rng() % 4) html += std::string(" title=\"") + values[rng() % 5] + "\"";
      if (rng() % 2) html += std::string(" data-x=\"") + values[rng() % 5] + "\"";
      html += ">x</p>";
    }
    std::vector<std::string> picked;
    for (int r = 0; r < 6; ++r) {
      // The z-index carries the position of the rule, so two picks of the same selector can still
      // be told apart in the results.
      picked.push_back(std::string(rules[rng() % std::size(rules)]) + "{z-index:" + std::to_string(r) + "}");
      css += picked.back() + " ";
    }
    TDoc all(html.c_str(), css.c_str());
    for (int e = 0; e < 8; ++e) {
      const std::string id = "e" + std::to_string(e);
      TCSSWeightList list;
      all.Sheet.GetElementSelectors(all.Node(id.c_str()), list, all.Sheet.Main.get(), TCSSPseudo());
      std::vector<std::string> got, want;
      for (Integer i = 0; i < list.Count(); ++i) got.push_back(Utf16ToUtf8(list.Value(i)->AsString()));
      for (const std::string& rule : picked) {
        // With a single rule in the sheet no other rule can interfere, which makes this the
        // reference for whether it matches.
        TDoc one(html.c_str(), rule.c_str());
        TCSSWeightList alone;
        one.Sheet.GetElementSelectors(one.Node(id.c_str()), alone, one.Sheet.Main.get(), TCSSPseudo());
        for (Integer i = 0; i < alone.Count(); ++i) want.push_back(Utf16ToUtf8(alone.Value(i)->AsString()));
      }
      // The indexed lookup is ordered by weight and the reference by position in the sheet, so
      // both are sorted and only their contents are compared.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << html << "\n" << css << "\n" << id;
    }
  }
}

// One match pass shared by the lookups of every element and pseudo-element of a tree, in any order, gives each
// lookup the list it gets alone: a chain sees the pseudo-element's bit at every node, so the answers kept about
// ancestors and earlier siblings are kept apart per pseudo-element.
TEST(CSSCascade, ASharedMatchPassGivesTheListsOfSeparateLookups) {
  TDoc doc("<div class=a><p id=p1>x<span>y</span></p><p class=b><span class=a>z</span></p>"
           "<div><div><p><span>w</span><i></i></p></div></div><ul><li>1<li class=b>2<li>3</ul></div><p></p>",
           "div p{color:red} div div p span{top:1px} .a ~ .b{left:1px} p + p span{right:1px} "
           ".a span::before{content:'1'} div p::after{content:'2'} li:first-child ~ li{bottom:1px} "
           "ul > li:last-child::before{content:'3'} div::before p{width:1px} p::after span{height:1px} "
           ":first-child + .b{z-index:1} div :empty{margin-top:1px} span::marker{color:blue} "
           "div span::marker{top:2px} div::marker div::marker p::marker{left:2px}");
  // The lookups below use each of these indexes, and a sheet without rules for one of the
  // pseudo-elements would have a null pointer there.
  ASSERT_TRUE(doc.Sheet.Before && doc.Sheet.After && doc.Sheet.Marker);
  std::vector<THtNode*> elements;
  // An explicit stack walks the tree. Children are pushed from last to first, so that they are
  // taken off in document order.
  std::vector<THtNode*> pending{doc.Root.get()};
  while (!pending.empty()) {
    THtNode* n = pending.back();
    pending.pop_back();
    if (IsElementNode(n)) elements.push_back(n);
    for (Integer i = n->Count() - 1; i >= 0; --i) pending.push_back(n->GetNode(i));
  }
  const struct {
    const TCSSStyleMaps* Map;
    TCSSPseudo Pseudo;
  } maps[] = {{doc.Sheet.Main.get(), TCSSPseudo()},
              {doc.Sheet.Before.get(), TCSSPseudo{pcBefore}},
              {doc.Sheet.After.get(), TCSSPseudo{pcAfter}},
              {doc.Sheet.Marker.get(), TCSSPseudo{pcMarker}}};
  // One pass serves every element, every index and both rounds, so an answer kept for the wrong
  // node or pseudo-element would show as a difference.
  TCSSMatchPass pass;
  Integer found = 0;
  for (int round = 0; round < 2; ++round)  // the second round meets the answers the first one kept
    for (THtNode* e : elements)
      for (const auto& m : maps) {
        TCSSWeightList alone, shared;
        doc.Sheet.GetElementSelectors(e, alone, m.Map, m.Pseudo);
        doc.Sheet.GetElementSelectors(e, shared, m.Map, m.Pseudo, cmScreen, 0, 0, &pass);
        ASSERT_EQ(shared.Count(), alone.Count()) << Utf16ToUtf8(e->Path()) << " pseudo " << m.Pseudo.Raw();
        for (Integer i = 0; i < alone.Count(); ++i) {
          // Compares addresses: both lookups read the same sheet, so they must return the very
          // same declaration and not just an equal one.
          EXPECT_EQ(shared.Value(i), alone.Value(i));
          EXPECT_EQ(shared[i].Order, alone[i].Order);
        }
        found += alone.Count();
      }
  // Guards against an empty success, as two lists without entries would agree as well.
  EXPECT_GT(found, 20);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The list as inserting every entry in place builds it: after the entries of lower weight and of equal weight and
// not greater order, unless an entry of equal weight and order holds the same declaration.
std::vector<TCSSWeightItem> InsertedInPlace(const std::vector<TCSSWeightItem>& Adds) {
  std::vector<TCSSWeightItem> list;
  for (const TCSSWeightItem& a : Adds) {
    auto at = list.begin();
    while (at != list.end() && (at->Weight < a.Weight || (at->Weight == a.Weight && at->Order <= a.Order))) ++at;
    bool repeat = false;
    // Weight, order and address must all agree. The same declaration under another order is a
    // separate entry and stays.
    for (const TCSSWeightItem& e : list) repeat = repeat || (e.Weight == a.Weight && e.Order == a.Order && e.Value == a.Value);
    if (!repeat) list.insert(at, a);
  }
  return list;
}

TEST(CSSCascade, WeightListsOfManyEntriesKeepTheOrderOfInsertionInPlace) {
  // Sized once and never grown, because the expected and the tested list both hold pointers into
  // it.
  std::vector<TCSSValue> values(40);
  std::mt19937 rng(77);
  // Few weights and orders, so that ties and repeats abound; some runs long enough to be checked as a block.
  for (const Integer kinds : {2, 3, 50}) {
    // With two kinds there are 2 * 2 * 40 = 160 possible entries, so a round of up to 200
    // additions is bound to bring ties and often exact repeats.
    for (int round = 0; round < 20; ++round) {
      std::vector<TCSSWeightItem> adds;
      TCSSWeightList list;
      const int n = 1 + static_cast<int>(rng() % 200);
      for (int i = 0; i < n; ++i) {
        const TCSSWeightItem a{static_cast<Cardinal>(rng() % kinds), static_cast<Cardinal>(rng() % kinds),
                               &values[rng() % values.size()]};
        adds.push_back(a);
        list.AddValue(a.Weight, a.Order, a.Value);
        // Now and then the list is read between additions: the count must be right at that moment,
        // and later additions must still find their place.
        if (rng() % 50 == 0) ASSERT_EQ(list.Count(), static_cast<Integer>(InsertedInPlace(adds).size()));  // read midway
      }
      const std::vector<TCSSWeightItem> expected = InsertedInPlace(adds);
      ASSERT_EQ(list.Count(), static_cast<Integer>(expected.size()));
      for (Integer i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i].Weight, expected[static_cast<size_t>(i)].Weight) << i;
        EXPECT_EQ(list[i].Order, expected[static_cast<size_t>(i)].Order) << i;
        EXPECT_EQ(list[i].Value, expected[static_cast<size_t>(i)].Value) << i;
      }
      // The emptied list must report no entries, including those added last.
      list.Clear();
      EXPECT_EQ(list.Count(), 0);
    }
  }
}

// An element that thousands of rules match, arriving from the lightest rule to the heaviest and back: building the
// list grows as n log n, not as n squared (four times the entries may not cost sixteen times the work).
TEST(CSSCascade, BuildingAWeightListOfManyRulesGrowsNearLinearly) {
  TCSSValue v;
  // Reads the count at the end, so that any ordering the list has put off until it is read belongs
  // to the measured work.
  auto build = [&v](Cardinal n) {
    TCSSWeightList list;
    // The weights fall from n to 1, so each entry belongs before all earlier ones; inserting in
    // place would move the whole list every time. The second loop then runs from n + 1 to 2n, each
    // entry heavier than the last. No weight occurs twice, so 2n entries remain.
    for (Cardinal i = 0; i < n; ++i) list.AddValue(n - i, i, &v);  // each one lighter than all before it
    for (Cardinal i = 0; i < n; ++i) list.AddValue(n + 1 + i, i, &v);
    return list.Count();
  };
  const double ratio = test_cost::GrowthAtFourTimes([&](Integer n) { EXPECT_EQ(build(static_cast<Cardinal>(n)), 2 * n); },
                                                     8000);
  // Four times the entries cost a little under 5 times the work at n log n and 16 times at n
  // squared. The limit of 9 lies between them and leaves room for uneven measurements.
  EXPECT_LT(ratio, 9.0);
}

}  // namespace
}  // namespace ht

#include "css/css_selectors.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "css/css_parser.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// The rule read from "SELECTORS {}"; its selectors are compiled chains.
std::unique_ptr<TCSSSection> Rule(const char* selectors) {
  TCSSParser p(U(selectors) + u"{}", true);
  EXPECT_TRUE(p.ParseSection()) << selectors;
  return std::unique_ptr<TCSSSection>(p.Section.release());
}

const TCSSSelector* First(const TCSSSection& r) {
  return r.Selectors->Count() ? static_cast<const TCSSSelector*>(r.Selectors->GetItem(0)) : nullptr;
}

TEST(CSSSelector, SpecificityRoutineAndText) {
  struct Case {
    const char* selector;
    Integer specificity;
    TCSSMatchProc routine;
    const char* text;
  };
  const Case cases[] = {
      {"p", 1, &TestTag, "p"},
      {"DIV", 1, &TestTag, "div"},
      {"*", 0, &TestAny, "*"},
      {"*::before", 16, &TestAny, "*::before"},
      {".a", 16, &TestClasses, ".a"},
      {"p.a", 17, &TestTagClasses, "p.a"},
      {"#x", 256, &TestId, "#x"},
      {"#Main", 256, &TestId, "#Main"},
      {"[href]", 16, &TestAttrs, "[href]"},
      {"[x]:first-child", 32, &TestAttrsPseudo, "[x]:first-child"},
      {".a:hover", 32, &TestClassesPseudo, ".a:hover"},
      {"a:hover", 17, &TestGeneral, "a:hover"},
      {":hover:hover", 16, &TestGeneral, ":hover"},
      {"p::before", 17, &TestTag, "p::before"},
      {"a[x][y]", 17, &TestGeneral, "a[x][y]"},
      {"ul li.a:hover", 34, &TestGeneral, "ul li.a:hover"},
      {"ul > li.a:first-child", 34, &TestGeneral, "ul>li.a:first-child"},
      {"h1 + p ~ span", 3, &TestTag, "h1+p~span"},
      {"div:not(.x) p", 2, &TestTag, "div:not(.x) p"},
      {"li:nth-child(odd)", 17, &TestGeneral, "li:nth-child(odd)"},
      {"::selection", 16, &TestGeneral, "::selection"},
      {"li:first-of-type:focus-within", 33, &TestGeneral, "li:first-of-type:focus-within"},
      {":root", 16, &TestGeneral, ":root"},
      {"html:ROOT", 17, &TestGeneral, "html:root"},
      // a tag name in a negation's list leaves that negation empty, as alone, and the list goes on after it;
      // the empty one is written last, where its ")" may end the compound
      {"li:not(p, .q) a", 2, &TestTag, "li:not(.q):not(*) a"},
      {"li:not(.q):not(p) > a", 2, &TestTag, "li:not(.q):not(*)>a"},
      // ":is()" weighs as its most specific selector, ":where()" nothing; both are written back as lists
      {":is(p, #x, .a)", 256, &TestGeneral, ":is(p, #x, .a)"},
      {"p:WHERE(#x .a)", 1, &TestTag, "p:where(#x .a)"},
      {":where(p) :is(div > .a, b ~ i)", 17, &TestGeneral, ":where(p) :is(div>.a, b~i)"},
      {"li:not(:is(.a, .b)).c", 17, &TestTagClasses, "li.c:not(:is(.a, .b))"},
      {"a:is(:is(b, .c) + d)", 18, &TestTag, "a:is(:is(b, .c)+d)"},
      // an argument that is no selector list makes the compound match nothing, as an empty ":not()" does
      {"p:is()", 17, &TestGeneral, "p:unknown"},
      {"p:where(.a,)", 17, &TestGeneral, "p:unknown"},
      {"p:is(> .a)", 17, &TestGeneral, "p:unknown"},
      {"p:is(::before)", 17, &TestGeneral, "p:unknown"},
  };
  for (const Case& c : cases) {
    auto rule = Rule(c.selector);
    const TCSSSelector* s = First(*rule);
    ASSERT_NE(s, nullptr) << c.selector;
    EXPECT_EQ(s->Specificity(), c.specificity) << c.selector;
    EXPECT_EQ(s->Match, c.routine) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(s->AsString()), c.text) << c.selector;
    // The text form reads back into the same selector.
    auto again = Rule(Utf16ToUtf8(s->AsString()).c_str());
    EXPECT_EQ(Utf16ToUtf8(First(*again)->AsString()), c.text) << c.selector;
  }
}

TEST(CSSSelector, Fields) {
  auto rule = Rule("ul > li.A:first-child::before, :lang(en), li:nth-child(2n+1), td:nth-child(3)");
  ASSERT_EQ(rule->Selectors->Count(), 4);
  auto* s = static_cast<TCSSSelector*>(rule->Selectors->GetItem(0));
  EXPECT_EQ(s->Tag, u"li");
  EXPECT_EQ(s->Combinator, 1);
  ASSERT_NE(s->LeftSelector, nullptr);
  EXPECT_EQ(s->LeftSelector->Tag, u"ul");
  ASSERT_EQ(s->Classes.size(), 1u);
  EXPECT_EQ(s->Classes[0].s, u"a");
  EXPECT_EQ(s->PseudoClass, pcFirstChild);
  EXPECT_EQ(s->PseudoCount, 2);
  EXPECT_EQ(s->Pseudo, (TCSSPseudo{pcFirstChild, pcBefore}));
  EXPECT_EQ(s->Section, rule.get());
  auto* lang = static_cast<TCSSSelector*>(rule->Selectors->GetItem(1));
  EXPECT_EQ(lang->Pseudo, TCSSPseudo{pcUnknown});
  EXPECT_EQ(static_cast<TCSSSelector*>(rule->Selectors->GetItem(2))->NthIndex, -1);  // 2n+1 is odd
  EXPECT_EQ(static_cast<TCSSSelector*>(rule->Selectors->GetItem(3))->NthIndex, 3);
}

TEST(CSSSelector, AttributeConditions) {
  struct Case {
    const char* selector;
    const char* name;
    const char* value;
    Byte op;
  };
  const Case cases[] = {
      {"[type=text]", "type", "text", 0}, {"[type=\"text\"]", "type", "text", 0}, {"[a^=b]", "a", "b", 1},
      {"[a$=b]", "a", "b", 2},           {"[a*=b]", "a", "b", 3},                {"[a~=b]", "a", "b", 4},
      {"[a|=en]", "a", "en", 5},         {"[x!=1]", "x", "1", 6},                {"[disabled]", "disabled", "", 0},
      {"[a =b]", "a", "b", 0},           {"[a ~=b]", "a ", "b", 4},
  };
  for (const Case& c : cases) {
    auto rule = Rule(c.selector);
    const TCSSSelector* s = First(*rule);
    ASSERT_EQ(s->Conditions.size(), 1u) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(s->Conditions[0].Name), c.name) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(s->Conditions[0].Value), c.value) << c.selector;
    EXPECT_EQ(s->Conditions[0].Op, c.op) << c.selector;
  }
}

class SelectorMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = THtmlNode::CreateTagged(u"");
    Root->Parse(
        u"<div id=d1 class=\"x\"><p id=p1>1</p></div>"
        u"<div id=d2><p id=p2 class=\"a B\">2</p><p id=p3 lang=\"en-US\" title=\"a b c\">3</p>"
        u"<ul id=u1><li id=l1>a</li><li id=l2 class=q>b</li><li id=l3 data-x=\"1\">c</li></ul>"
        u"<input id=i1 type=text disabled><a id=a1 href=\"#\">x</a></div>");
  }

  // The ids of the elements the selector list matches, in document order, joined by blanks (the same with one
  // matching pass for the whole walk as without).
  std::string Matches(const char* selectors) {
    auto rule = Rule(selectors);
    std::string out, withPass;
    Walk(Root.get(), *rule, out, nullptr);
    TCSSMatchPass pass;
    Walk(Root.get(), *rule, withPass, &pass);
    EXPECT_EQ(withPass, out) << selectors;
    return out;
  }

  void Walk(THtNode* n, const TCSSSection& rule, std::string& out, TCSSMatchPass* pass) {
    for (Integer i = 0; i < rule.Selectors->Count(); ++i) {
      if (SelectorChainMatches(static_cast<const TCSSSelector*>(rule.Selectors->GetItem(i)), n,
                               &StructuralPseudoState, pass)) {
        if (!out.empty()) out += ' ';
        out += Utf16ToUtf8(n->GetAttribute(u"id"));
        break;
      }
    }
    for (Integer i = 0; i < n->Count(); ++i) Walk(n->GetNode(i), rule, out, pass);
  }

  std::unique_ptr<THtmlNode> Root;
};

TEST_F(SelectorMatching, Table) {
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      // tag, class, id
      {"p", "p1 p2 p3"},
      {"P", "p1 p2 p3"},
      {".a", "p2"},
      {".b.a", "p2"},
      {".A", "p2"},
      {".a.c", ""},
      {"p.a", "p2"},
      {"div.a", ""},
      {"#p1", "p1"},
      {"#P1", ""},
      {"p#p3", "p3"},
      // attribute parts
      {"[lang]", "p3"},
      {"[lang|=en]", "p3"},
      {"[lang|=en-U]", ""},
      {"[lang^=en]", "p3"},
      {"[lang$=US]", "p3"},
      {"[lang*=n-U]", "p3"},
      {"[lang*=\"\"]", ""},
      {"[title~=b]", "p3"},
      {"[title~=\"a b\"]", "p3"}, {"[title~=\"a c\"]", ""},
      {"[type=text]", "i1"},
      {"[type='text'][disabled]", "i1"},
      {"[type=TEXT]", ""},
      {"li[data-x!=1]", "l1 l2"},
      {"li[data-x!=2]", "l1 l2 l3"},
      {"[a =b]", ""},
      // pseudo-classes
      {"li:nth-child(odd)", "l1 l3"},
      {"li:nth-child(EVEN)", "l2"},
      {"li:nth-child(3)", "l3"},
      {"li:nth-child(2n+1)", "l1 l3"},
      {"p:nth-of-type(2)", "p3"},
      {"li:first-child", "l1"},
      {"li:last-child", "l3"},
      {"p:only-child", "p1"},
      {".q:first-child", ""},
      {"[data-x]:last-child", "l3"},
      {"a:link", "a1"},
      {"a:hover", ""},
      {":lang(en)", ""},
      // the top element: the one whose parent is no element
      {"body:root > div, html:root > body > div", "d1 d2"},
      {":root p", "p1 p2 p3"},
      {"div:root, ul:root, :root ul:root", ""},
      {"li:not(:root)", "l1 l2 l3"},
      // combinators
      {"div p", "p1 p2 p3"},
      {"div > p", "p1 p2 p3"},
      {"body > div", "d1 d2"},
      {"ul li", "l1 l2 l3"},
      {"div li", "l1 l2 l3"},
      {"div > li", ""},
      {"p + p", "p3"},
      {"p + ul", "u1"},
      {"p + li", ""},
      {"p ~ input", "i1"},
      {"li ~ li", "l2 l3"},
      {"div + div", "d2"},
      {"* > p", "p1 p2 p3"},
      {"div#d2 > ul > li.q + li", "l3"},
      // negations
      {"div:not(.x) p", "p2 p3"},
      {"p:not(.a)", "p1 p3"},
      {"p:not([lang])", "p1 p2"},
      {"input:not([disabled])", ""},
      {"p:not(p)", ""},
      {"li:not(.q):not([data-x])", "l1"},
      // chains that give up early where a leftward part cannot match anywhere
      {"div#d2 p ~ ul li", "l1 l2 l3"},
      {"div ul > li + li", "l2 l3"},
      {"div.x ~ div li.q", "l2"},
      {"div > p ~ p + ul > li ~ li", "l2 l3"},
      {"div.x p ~ ul li", ""},
      {"div#d1 ~ div > p:not(.a) ~ ul li", "l1 l2 l3"},
      // lists
      {"#p1, #l2", "p1 l2"},
      // a comma inside a function's parentheses does not end the selector
      {"div:not(.x, .y) li", "l1 l2 l3"},
      {"ul:not(.a, .b) li.q, #p1", "p1 l2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(c.selector), c.ids) << c.selector;
}

// The an+b argument of the position pseudo-classes, namespace prefixes, and what makes a selector match nothing
// rather than something else.
TEST_F(SelectorMatching, PositionsNamespacesAndUnreadableParts) {
  Root = THtmlNode::CreateTagged(u"");
  Root->Parse(
      u"<ol id=o><li id=a>1</li><li id=b>2</li><li id=c>3</li><li id=d>4</li><li id=e>5</li><li id=f>6</li>"
      u"<li id=g>7</li></ol>"
      u"<div id=v><p id=p1>1</p><b id=b1>x</b><p id=p2>2</p><p id=p3 class=k>3</p><b id=b2>y</b><p id=p4>4</p></div>");
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {"li:nth-child(2n+1)", "a c e g"},
      {"li:nth-child(2n)", "b d f"},
      {"li:nth-child(odd)", "a c e g"},
      {"li:nth-child(even)", "b d f"},
      {"li:nth-child(-n+3)", "a b c"},
      {"li:nth-child(3n)", "c f"},
      {"li:nth-child(3n+1)", "a d g"},
      {"li:nth-child(n)", "a b c d e f g"},
      {"li:nth-child(n+5)", "e f g"},
      {"li:nth-child(-2n+5)", "a c e"},
      {"li:nth-child(2n-1)", "a c e g"},
      {"li:nth-child( 3n + 2 )", "b e"},
      {"li:nth-child(+4)", "d"},
      {"li:nth-child(0n+2)", "b"},
      {"li:nth-child(0), li:nth-child(-1), li:nth-child(-n-1)", ""},
      {"li:nth-child(99999999999999n+1)", "a"},
      {"p:nth-of-type(2n)", "p2 p4"},
      {"p:nth-of-type(odd)", "p1 p3"},
      {"b:nth-of-type(even)", "b2"},
      {".k:nth-of-type(3)", "p3"},
      {".k:nth-of-type(2)", ""},
      {"[class]:nth-child(even)", "p3"},
      {"p:nth-child(2n):not(.k)", "p4"},
      // arguments that read as no position match nothing (they never fall back to some number)
      {"li:nth-child(2.5), li:nth-child(2px), li:nth-child(n2), li:nth-child(2n+), li:nth-child(x)", ""},
      {"li:nth-child(2n+1 of .q), li:nth-child(), li:nth-child(--n)", ""},
      {"li:not(:nth-child(2x))", ""},
      // pseudo-classes this reader does not know, negated, make the selector match nothing rather than everything
      {"li:not(:nth-last-child(2)), li:not(:last-of-type), p:not(:nth-last-of-type(1))", ""},
      {"li:last-of-type, li:nth-last-child(1)", ""},
      // namespace prefixes: there are no namespaces, so "*|" and "|" leave the plain name; a named one matches
      // nothing
      {"*|li:nth-child(7)", "g"},
      {"|p.k", "p3"},
      {"ol > *|li:first-child", "a"},
      {"div *|*:nth-child(2)", "b1"},
      {"#v > |b", "b1 b2"},
      {"svg|p, html|li, x|*", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(c.selector), c.ids) << c.selector;
  // What the writer makes of them reads back the same.
  for (const char* text : {"li:nth-child(-n+3)", "li:nth-child(3n)", "li:nth-child(2n-1)", "p:nth-of-type(n+5)",
                           "li:nth-child(-2n+5)", "li:nth-child(n)", "li:nth-child(-n-1)", "li:nth-child(0)"}) {
    auto a = Rule(text);
    const std::string written = Utf16ToUtf8(First(*a)->AsString());
    auto b = Rule(written.c_str());
    EXPECT_EQ(Utf16ToUtf8(First(*b)->AsString()), written) << text;
    EXPECT_EQ(First(*b)->NthA, First(*a)->NthA) << text;
    EXPECT_EQ(First(*b)->NthB, First(*a)->NthB) << text;
  }
  EXPECT_EQ(Utf16ToUtf8(First(*Rule("li:nth-child( -n + 3 )"))->AsString()), "li:nth-child(-n+3)");
  EXPECT_EQ(Utf16ToUtf8(First(*Rule("*|li"))->AsString()), "li");
}

TEST_F(SelectorMatching, IsAndWhere) {
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {":is(p, li.q)", "p1 p2 p3 l2"},
      {":where(p, li.q)", "p1 p2 p3 l2"},
      {"div:is(.x, #u1, #d2) > p", "p1 p2 p3"},
      // combinators inside, outside and both
      {":is(.x p, ul > li:first-child)", "p1 l1"},
      {":is(div, ul) :is(p.a, li[data-x])", "p2 l3"},
      {":is(p + p, li ~ li)", "p3 l2 l3"},
      {"#d2 > :is(div *)", "p2 p3 u1 i1 a1"},
      {":where(#d2) > :is(p, ul) > li", "l1 l2 l3"},
      {":is(#d1, #u1) > :is(p, li):not(.q)", "p1 l1 l3"},
      // nested, and inside a negation
      {":is(:is(#d1, #u1) > *)", "p1 l1 l2 l3"},
      {":is(:where(.x) p, :is(ul li:last-child))", "p1 l3"},
      {"p:not(:is(.a, [lang]))", "p1"},
      {"li:not(:is(.q, :last-child))", "l1"},
      {"div:not(:is(.x)) p", "p2 p3"},
      // a comma inside does not split the outer list, and a broken argument drops only its own selector
      {":is(#p1, #l1), #a1", "p1 l1 a1"},
      {"p:is(), #l1", "l1"},
      {"p:is(.a,), li:is(, .q), li:is(.q >), p:is(p::before), #i1", "i1"},
      {"p:is(.a", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(c.selector), c.ids) << c.selector;
}

// Nesting is bounded: a deep enough ":is()" matches nothing instead of recursing without end.
TEST_F(SelectorMatching, IsNestedTooDeepMatchesNothing) {
  auto nested = [](Integer depth) {
    std::string s = "p";
    for (Integer i = 0; i < depth; ++i) s = ":is(" + s + ")";
    return s;
  };
  EXPECT_EQ(Matches(nested(MaxSelectorNesting - 1).c_str()), "p1 p2 p3");
  EXPECT_EQ(Matches(nested(MaxSelectorNesting).c_str()), "");
  EXPECT_EQ(Matches(nested(5000).c_str()), "");
}

// Matching as it was first written: recursion over the compounds, each combinator searching its ancestors or
// siblings afresh. The reference for the matching that remembers what it found.
bool ReferenceMatches(const TCSSSelector* S, THtNode* Node) {
  TCSSPseudo wanted = S->Pseudo;
  for (const TCSSSelector* n : S->NotList) wanted += n->Pseudo;
  const TCSSPseudo state = wanted.Raw() ? StructuralPseudoState(Node, wanted) : TCSSPseudo();
  if (!S->Matches(Node, state)) return false;
  for (const TCSSSelector* n : S->NotList)
    if (n->Matches(Node, state)) return false;
  const TCSSSelector* L = S->LeftSelector;
  if (!L) return true;
  auto parent = [](THtNode* x) -> THtNode* {
    THtNode* p = x->Parent();
    return p && p != x && IsElementNode(p) ? p : nullptr;
  };
  auto previous = [](THtNode* x) -> THtNode* {
    for (THtNode* p = x->PreviousSibling(); p; p = p->PreviousSibling())
      if (IsElementNode(p)) return p;
    return nullptr;
  };
  switch (S->Combinator) {
    case 1:
      return parent(Node) && ReferenceMatches(L, parent(Node));
    case 2:
      return previous(Node) && ReferenceMatches(L, previous(Node));
    case 3:
      for (THtNode* p = previous(Node); p; p = previous(p))
        if (ReferenceMatches(L, p)) return true;
      return false;
    default:
      for (THtNode* p = parent(Node); p; p = parent(p))
        if (ReferenceMatches(L, p)) return true;
      return false;
  }
}

void CollectElements(THtNode* n, std::vector<THtNode*>& out) {
  if (IsElementNode(n)) out.push_back(n);
  for (Integer i = 0; i < n->Count(); ++i) CollectElements(n->GetNode(i), out);
}

// Random trees and chains: every node gets the reference answer, with and without a pass, and with one pass
// shared by many selectors (answers are kept per compound).
TEST(CSSSelector, ChainsMatchAsWithoutMemory) {
  std::mt19937 rng(77);
  const char* const tags[] = {"div", "p", "a", "b"};
  const char* const compounds[] = {"div", "p", "a", "b", "*", "div:first-child", "p:last-child", "a:only-child",
                                   "b:first-of-type", ":only-of-type", "*:nth-child(2)", "p:nth-of-type(2)",
                                   ":empty", "a:not(:first-child)", "div:not(.x)", ".x", "p.x"};
  const char* const combinators[] = {" ", " > ", " + ", " ~ "};
  for (int tree = 0; tree < 30; ++tree) {
    std::string html;
    int open = 0;
    for (int i = 0; i < 120; ++i) {
      const unsigned r = rng() % 10;
      if (r < 4) {
        html += std::string("<") + tags[rng() % 4] + (rng() % 4 == 0 ? " class=x>" : ">");
        ++open;
      } else if (r < 7 && open > 0) {
        html += std::string("</") + tags[rng() % 4] + ">";
        --open;
      } else if (r < 8) {
        html += "<!--c-->";
      } else {
        html += "t";
      }
    }
    auto root = THtmlNode::CreateTagged(u"");
    root->Parse(U(html.c_str()));
    std::vector<THtNode*> nodes;
    CollectElements(root.get(), nodes);
    std::vector<std::unique_ptr<TCSSSection>> rules;
    TCSSMatchPass shared;
    for (int k = 0; k < 12; ++k) {
      std::string text = compounds[rng() % 17];
      const int more = static_cast<int>(rng() % 5);
      for (int j = 0; j < more; ++j) text += std::string(combinators[rng() % 4]) + compounds[rng() % 17];
      rules.push_back(Rule(text.c_str()));
      const TCSSSelector* s = First(*rules.back());
      TCSSMatchPass own;
      for (THtNode* n : nodes) {
        const bool expected = ReferenceMatches(s, n);
        ASSERT_EQ(SelectorChainMatches(s, n), expected) << text << " / " << html;
        ASSERT_EQ(SelectorChainMatches(s, n, &StructuralPseudoState, &own), expected) << text << " / " << html;
        ASSERT_EQ(SelectorChainMatches(s, n, &StructuralPseudoState, &shared), expected) << text << " / " << html;
        const TCSSPseudo all = TCSSPseudo::FromRaw(0xFFFFFFFFu);
        ASSERT_EQ(own.StructuralState(n, all).Raw(), StructuralPseudoState(n, all).Raw()) << html;
      }
    }
  }
}

// Long chains over long sibling lists and deep nesting: no recursion per compound or per sibling (a small stack
// is enough), and descendant chains never try the same compound at the same node twice (ten compounds over 250
// nested elements used to take minutes).
TEST(CSSSelector, LongChainsOnASmallStack) {
  struct Job {
    std::string Failure;
  } job;
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    // A pass keeps its answers by compound: the rules live as long as the passes.
    std::vector<std::unique_ptr<TCSSSection>> rules;
    auto count = [&rules](const std::string& selector, THtNode* root, TCSSMatchPass* pass) {
      rules.push_back(Rule(selector.c_str()));
      std::vector<THtNode*> nodes;
      CollectElements(root, nodes);
      int matched = 0;
      for (THtNode* n : nodes) matched += SelectorChainMatches(First(*rules.back()), n, &StructuralPseudoState, pass);
      return matched;
    };
    auto check = [j](const std::string& what, int got, int expected) {
      if (got != expected)
        j->Failure += what + ": " + std::to_string(got) + " instead of " + std::to_string(expected) + "\n";
    };
    String siblings = u"<div>";
    for (int i = 0; i < 2000; ++i) siblings += u"<a></a>t";
    auto flat = THtmlNode::CreateTagged(u"");
    flat->Parse(siblings);
    std::string adjacent = "a", general = "a";
    for (int i = 1; i < 500; ++i) adjacent += " + a";
    for (int i = 1; i < 50; ++i) general += " ~ a";
    TCSSMatchPass pass;
    check("500 adjacent", count(adjacent, flat.get(), &pass), 1501);
    check("b ~ a without a pass", count("b ~ a", flat.get(), nullptr), 0);
    check("50 general", count(general, flat.get(), &pass), 1951);
    check("b ~ a", count("b ~ a", flat.get(), &pass), 0);
    check("div > a ~ a", count("div > a ~ a", flat.get(), &pass), 1999);
    // 600 general siblings over the 2,000: compounds x children is more answers than the pass keeps child by child.
    std::string longGeneral = "a";
    for (int i = 1; i < 600; ++i) longGeneral += " ~ a";
    TCSSMatchPass longPass;
    check("600 general", count(longGeneral, flat.get(), &longPass), 1401);

    String nested;
    for (int i = 0; i < 250; ++i) nested += u"<div>";
    auto deep = THtmlNode::CreateTagged(u"");
    deep->Parse(nested);
    const std::string nine = " div div div div div div div div div";
    TCSSMatchPass deepPass;
    for (TCSSMatchPass* p : {static_cast<TCSSMatchPass*>(nullptr), &deepPass}) {
      check("p and nine divs", count("p" + nine, deep.get(), p), 0);
      check("ten divs", count("div" + nine, deep.get(), p), 241);
      check("ten divs and a child", count("div" + nine + " > div", deep.get(), p), 240);
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.Failure, "");
}

// The first, last and of-type states among many siblings of many tags, with comments and text between them.
TEST(CSSSelector, OfTypeStatesAmongManyTags) {
  String html = u"<div>";
  for (int i = 0; i < 300; ++i) {
    const String tag = u"t" + IntToStr(i % 100);
    html += u"<!--c--><" + tag + u" id=" + IntToStr(i) + u"></" + tag + u">x";
  }
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(html + u"</div>");
  std::vector<THtNode*> nodes;
  CollectElements(root.get(), nodes);
  TCSSMatchPass pass;
  for (const char* selector : {":first-of-type", ":only-of-type", ":first-child", ":last-child", "t5:nth-of-type(2)"}) {
    auto rule = Rule(selector);
    std::string ids, reference;
    for (THtNode* n : nodes) {
      if (SelectorChainMatches(First(*rule), n, &StructuralPseudoState, &pass)) ids += Utf16ToUtf8(n->GetAttribute(u"id")) + " ";
      if (ReferenceMatches(First(*rule), n)) reference += Utf16ToUtf8(n->GetAttribute(u"id")) + " ";
    }
    EXPECT_EQ(ids, reference) << selector;
  }
  auto firsts = Rule(":first-of-type");
  int count = 0;
  for (THtNode* n : nodes) count += SelectorChainMatches(First(*firsts), n, &StructuralPseudoState, &pass);
  EXPECT_EQ(count, 102);  // the body, the div and the first of each of the hundred tags
}

// Matching a chain never retries a part on elements that an earlier try has already ruled out: on a deep tree or a
// long run of siblings, a chain whose leftmost part matches nowhere costs work in proportion to the tree, not to
// the number of ways of placing its parts.
thread_local long tStateCalls = 0;

TCSSPseudo CountingState(THtNode* Node, TCSSPseudo Wanted) {
  if (++tStateCalls > 100000) throw std::runtime_error("chain matching retries parts");
  return StructuralPseudoState(Node, Wanted);
}

TEST(CSSSelector, ChainsOnDeepTreesAndLongSiblingRunsTakeLinearWork) {
  String deep;
  for (int i = 0; i < 300; ++i) deep += u"<div>";
  deep += u"<p id=t>x</p>";
  String wide = u"<div>";
  for (int i = 0; i < 300; ++i) wide += u"<div></div>";
  wide += u"<p id=t>x</p></div>";
  String descendants = u"x", siblings = u"x";
  for (int i = 0; i < 12; ++i) {
    descendants += u" div:not(:hover)";
    siblings += u" ~ div:not(:hover)";
  }
  const struct {
    const String& html;
    String selector;
  } cases[] = {{deep, descendants + u" p"}, {wide, siblings + u" ~ p"}, {deep, u"div " + siblings + u" ~ p"}};
  for (const auto& c : cases) {
    auto root = THtmlNode::CreateTagged(u"");
    root->Parse(c.html);
    THtNode* t = root.get();
    while (t->Count() > 0) t = t->GetNode(t->Count() - 1);
    while (t && t->Tag() != u"p") t = t->Parent();
    ASSERT_NE(t, nullptr);
    TCSSParser parser(c.selector + u"{}", true);
    ASSERT_TRUE(parser.ParseSection());
    const auto* s = static_cast<const TCSSSelector*>(parser.Section->Selectors->GetItem(0));
    tStateCalls = 0;
    bool matched = true;
    EXPECT_NO_THROW(matched = SelectorChainMatches(s, t, &CountingState)) << Utf16ToUtf8(c.selector);
    EXPECT_FALSE(matched);
  }
}

TEST(CSSSelector, BrokenSelectorsNeverFail) {
  // Odd token runs build some chain (or none) without looping or crashing.
  const char* const texts[] = {":", "::", ":not(", ":not(:not(a))", "a:nth-child(", "[", "[a", "a >", "> a", "+ + +",
                               ".", "#", "a:not([x)", "a((b", "*|*", "a/b", "@x y", "'s' p", "12 34%"};
  for (const char* t : texts) {
    TCSSParser p(U(t) + u"{}", true);
    while (p.ParseSection()) {
      for (Integer i = 0; i < p.Section->Selectors->Count(); ++i) (void)p.Section->Selectors->GetItem(i)->AsString();
    }
  }
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Blanks around the argument of a pseudo-class are no part of it.
TEST(CSSSelector, BlanksInsidePseudoClassParentheses) {
  const struct {
    const char* selector;
    const char* same;
  } cases[] = {
      {"li:nth-child( 2 )", "li:nth-child(2)"},
      {"li:nth-child(  odd)", "li:nth-child(odd)"},
      {"li:nth-of-type( 3  )", "li:nth-of-type(3)"},
      {"p:not( .a )", "p:not(.a)"},
      {"p:not( .a ).b", "p:not(.a).b"},
  };
  for (const auto& c : cases) {
    auto a = Rule(c.selector);
    auto b = Rule(c.same);
    ASSERT_NE(First(*a), nullptr) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(First(*a)->AsString()), Utf16ToUtf8(First(*b)->AsString())) << c.selector;
    EXPECT_EQ(First(*a)->NthIndex, First(*b)->NthIndex) << c.selector;
    EXPECT_EQ(First(*a)->Specificity(), First(*b)->Specificity()) << c.selector;
  }
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(u"<ul><li>a</li><li>b</li><li>c</li></ul>");
  THtNode* ul = root->GetNode(0);
  auto r = Rule("li:nth-child( 2 )");
  EXPECT_FALSE(SelectorChainMatches(First(*r), ul->GetNode(0), nullptr));
  EXPECT_TRUE(SelectorChainMatches(First(*r), ul->GetNode(1), nullptr));
}

// A ")" in an attribute value and a comment between compounds keep their meaning through the writer: a bare ")"
// would close the ":is()" around the block, and a comment is no extra compound.
TEST(CSSSelector, ParenthesesInValuesAndCommentsBetweenCompoundsReadBackTheSame) {
  const struct {
    const char* selector;
    const char* text;
  } cases[] = {
      {":is([title=\")\"], .z)", ":is([title=\\)], .z)"},
      {":not([title=\")\"])", ":not([title=\\)])"},
      {".a /* x */ .b", ".a .b"},
      {".a /**/ > /**/ .b", ".a>.b"},
      {":is(.a /* ) , */ .b)", ":is(.a .b)"},
  };
  for (const auto& c : cases) {
    auto rule = Rule(c.selector);
    ASSERT_NE(First(*rule), nullptr) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(First(*rule)->AsString()), c.text) << c.selector;
    auto again = Rule(Utf16ToUtf8(First(*rule)->AsString()).c_str());
    ASSERT_NE(First(*again), nullptr) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(First(*again)->AsString()), c.text) << c.selector;
  }
  auto root = THtmlNode::CreateTagged(u"");
  root->Parse(u"<div class=a><p class=b title=')'>x</p></div>");
  THtNode* p = root->GetNode(0)->GetNode(0);
  for (const char* text : {".a /* x */ .b", ":is(.a /* ) */ .b)", ":is([title=\")\"], .z)"}) {
    auto r = Rule(text);
    auto back = Rule(Utf16ToUtf8(First(*r)->AsString()).c_str());
    EXPECT_TRUE(SelectorChainMatches(First(*r), p, nullptr)) << text;
    EXPECT_TRUE(SelectorChainMatches(First(*back), p, nullptr)) << text;
  }
}

// Pseudo-elements are written after every condition on the element, where other readers take them: one written
// before a pseudo-class, ":is()" or ":not()" makes them drop the whole rule.
TEST(CSSSelector, PseudoElementsAreWrittenLast) {
  const struct {
    const char* selector;
    const char* text;
  } cases[] = {
      {"li:first-child::before", "li:first-child::before"},
      {"p:not(.x)::after", "p:not(.x)::after"},
      {":is(.a, .b)::before", ":is(.a, .b)::before"},
      {"a:hover:where(.q)::marker", "a:hover:where(.q)::marker"},
      {"p::first-letter", "p::first-letter"},
  };
  for (const auto& c : cases) {
    auto rule = Rule(c.selector);
    ASSERT_NE(First(*rule), nullptr) << c.selector;
    EXPECT_EQ(Utf16ToUtf8(First(*rule)->AsString()), c.text) << c.selector;
    auto again = Rule(c.text);
    EXPECT_EQ(Utf16ToUtf8(First(*again)->AsString()), c.text) << c.selector;
    EXPECT_EQ(First(*again)->Pseudo.Raw(), First(*rule)->Pseudo.Raw()) << c.selector;
  }
}

// Classes and ids whose names begin with a digit (or "-" and a digit) are written escaped, since the plain form
// reads back as something else; a class of escaped blanks keeps its name.
TEST(CSSSelector, NamesThatCouldReadAsNumbersAreEscaped) {
  const struct {
    const char* selector;
    const char* text;
  } cases[] = {
      {".-\\31 ", ".-\\31 "},
      {"#\\31 23", "#\\31 23"},
      {"#-\\31 x", "#-\\31 x"},
      {".\\-", ".\\-"},
      {".\\a ", ".\\a "},
      {".a\\31 ", ".a1"},
      // Control characters in an attribute block are escaped, or they would read back as blanks.
      {"[title=\"a\\d b\"]", "[title=a\\d b]"},
  };
  for (const auto& c : cases) {
    auto r = Rule(c.selector);
    ASSERT_NE(First(*r), nullptr) << c.selector;
    const String text = First(*r)->AsString();
    EXPECT_EQ(Utf16ToUtf8(text), c.text) << c.selector;
    auto again = Rule(Utf16ToUtf8(text).c_str());
    ASSERT_NE(First(*again), nullptr) << c.selector;
    EXPECT_EQ(First(*again)->Classes.size(), First(*r)->Classes.size()) << c.selector;
    if (!First(*r)->Classes.empty()) EXPECT_EQ(First(*again)->Classes[0].s, First(*r)->Classes[0].s);
    EXPECT_EQ(First(*again)->Id, First(*r)->Id) << c.selector;
    EXPECT_EQ(First(*again)->AttrText, First(*r)->AttrText) << c.selector;
  }
  EXPECT_EQ(First(*Rule(".\\a "))->Classes[0].s, u"\n");
}

}  // namespace
}  // namespace ht

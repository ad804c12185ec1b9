// Custom properties of one node and the replacement of var() calls: values, fallbacks, cycles and the bounds that
// keep a hostile message cheap.
#include <gtest/gtest.h>

#include <string>

#include "css/css_custom_props.h"
#include "css/css_values.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

TCSSTokens Tokens(const String& Value) {
  TCSSSection rule(true);
  AddDeclarations(rule, u"--v: " + Value);
  return rule.Values.empty() ? TCSSTokens() : rule.Values[0].Tokens;
}

std::string Text(const TCSSTokens& T) {
  std::string out;
  for (const TCSSToken& t : T) out += (out.empty() ? "" : " ") + Utf16ToUtf8(t.Name);
  return out;
}

// The declarations of one node, highest priority first.
struct TNode {
  TCSSSection Rule{true};
  std::vector<const TCSSValue*> Declared;
  explicit TNode(const String& Css) {
    AddDeclarations(Rule, Css);
    for (Integer i = Rule.Values.Count() - 1; i >= 0; --i) Declared.push_back(&Rule.Values[i]);
  }
};

std::string Value(const TCSSCustomProps* P, const char16_t* Name) {
  const TCSSTokens* t = P ? P->Find(Name) : nullptr;
  return t ? Text(*t) : "<none>";
}

TEST(CustomProps, ValuesCyclesAndKeywords) {
  struct Case {
    const char16_t* Parent;
    const char16_t* Node;
    const char16_t* Name;
    const char* Value;
  };
  const Case cases[] = {
      {u"", u"--a: 3px", u"a", "3px"},
      {u"--a: 3px", u"--b: 1px", u"a", "3px"},                                   // inherited
      {u"--a: 3px", u"--a: 4px", u"a", "4px"},                                   // overridden
      {u"--a: 3px", u"--a: 4px; --a: 5px", u"a", "5px"},                         // the later declaration wins
      {u"", u"--a: 1px; --b: var(--a) 2px", u"b", "1px 2px"},
      {u"", u"--b: var(--a, 7px)", u"b", "7px"},                                 // missing: the fallback
      {u"", u"--b: var(--a)", u"b", "<none>"},                                   // missing without fallback
      {u"", u"--a: var(--b, 1px); --b: var(--a, 2px)", u"a", "<none>"},          // a cycle, fallbacks or not
      {u"", u"--a: var(--b, 1px); --b: var(--a, 2px)", u"b", "<none>"},
      {u"", u"--a: var(--a, 1px)", u"a", "<none>"},                              // a self reference
      {u"", u"--a: var(--b); --b: var(--c); --c: var(--a); --d: var(--a, 9px)", u"d", "9px"},
      {u"", u"--a: var(--b); --b: var(--c); --c: var(--a); --d: var(--b); --e: var(--d)", u"d", "<none>"},
      {u"--a: 3px", u"--a: initial", u"a", "<none>"},
      {u"--a: 3px", u"--a: inherit", u"a", "3px"},
      {u"--a: 3px", u"--a: unset", u"a", "3px"},
      {u"--a: 3px", u"--a: var(--a)", u"a", "<none>"},  // the node's own name is a cycle, not the parent's value
      {u"--x: 1px", u"--a: var(--x); --x: 2px", u"a", "2px"},  // calls read the node's own values
  };
  for (const Case& c : cases) {
    TNode parent(c.Parent), node(c.Node);
    TCSSVarBudget budget;
    auto p = ComputeCustomProps(nullptr, parent.Declared, budget);
    auto n = ComputeCustomProps(p, node.Declared, budget);
    EXPECT_EQ(Value(n.get(), c.Name), c.Value) << Utf16ToUtf8(c.Node);
  }
}

TEST(CustomProps, ANodeWithoutDeclarationsSharesItsParentsProperties) {
  TNode parent(u"--a: 1px");
  TCSSVarBudget budget;
  auto p = ComputeCustomProps(nullptr, parent.Declared, budget);
  EXPECT_EQ(ComputeCustomProps(p, {}, budget), p);
}

TEST(CustomProps, ReplacingKeepsFallbacksAndTheirParentheses) {
  TNode node(u"--c: lime");
  TCSSVarBudget budget;
  auto props = ComputeCustomProps(nullptr, node.Declared, budget);
  struct Case {
    const char16_t* In;
    bool Ok;
    const char* Out;
  };
  const Case cases[] = {
      {u"var(--c)", true, "lime"},
      {u"1px solid var(--c)", true, "1px solid lime"},
      {u"var(--x, rgb(0, 255, 0)) 2px", true, "rgb ( 0 , 255 , 0 ) 2px"},
      {u"var(--x, var(--y, var(--c)))", true, "lime"},
      {u"calc(var(--x, 4px) + 1px)", true, "calc ( 4px + 1px )"},
      {u"var(--x)", false, ""},
      {u"var(c)", false, ""},  // no custom property named
  };
  for (const Case& c : cases) {
    TCSSTokens out;
    EXPECT_EQ(ReplaceVarCalls(Tokens(c.In), props.get(), out, budget), c.Ok) << Utf16ToUtf8(c.In);
    if (c.Ok) EXPECT_EQ(Text(out), c.Out) << Utf16ToUtf8(c.In);
  }
}

// Chains over the limit, values over the token limit and values that double at each step are invalid, and the node
// stops replacing once its budget is spent.
TEST(CustomProps, BoundsMakeValuesInvalid) {
  String chain;
  for (int i = 0; i < 40; ++i)
    chain += u"--v" + Utf8ToUtf16(std::to_string(i + 1)) + u": var(--v" + Utf8ToUtf16(std::to_string(i)) + u");";
  TNode chained(u"--v0: 1px;" + chain);
  TCSSVarBudget budget;
  auto props = ComputeCustomProps(nullptr, chained.Declared, budget);
  EXPECT_EQ(Value(props.get(), u"v32"), "1px");
  EXPECT_EQ(Value(props.get(), u"v33"), "<none>");

  String doubling = u"--d0: a b;";
  for (int i = 1; i <= 30; ++i)
    doubling += u"--d" + Utf8ToUtf16(std::to_string(i)) + u": var(--d" + Utf8ToUtf16(std::to_string(i - 1)) +
                u") var(--d" + Utf8ToUtf16(std::to_string(i - 1)) + u");";
  TNode doubled(doubling);
  TCSSVarBudget spent;
  props = ComputeCustomProps(nullptr, doubled.Declared, spent);
  EXPECT_EQ(Value(props.get(), u"d30"), "<none>");
  EXPECT_LE(spent.Written, TCSSCustomProps::MaxNodeTokens + TCSSCustomProps::MaxValueTokens);

  String big;
  for (size_t i = 0; i <= TCSSCustomProps::MaxValueTokens; ++i) big += u"1px ";
  TNode large(u"--big: " + big + u"; --ok: 1px");
  TCSSVarBudget b2;
  props = ComputeCustomProps(nullptr, large.Declared, b2);
  EXPECT_EQ(Value(props.get(), u"big"), "<none>");
  EXPECT_EQ(Value(props.get(), u"ok"), "1px");
}

// Nested fallbacks and long chains of declarations cost work in proportion to their size.
TEST(CustomProps, WorkGrowsLinearly) {
  const auto nestedWork = [](int N) {
    String v = u"1px";
    for (int i = 0; i < N; ++i) v = u"var(--a, " + v + u")";
    TCSSTokens out;
    TCSSVarBudget budget;
    EXPECT_TRUE(ReplaceVarCalls(Tokens(v), nullptr, out, budget));
    return budget.Read;
  };
  const auto chainWork = [](int N) {
    String css = u"--c0: 1px;";
    for (int i = 1; i < N; ++i)
      css += u"--c" + Utf8ToUtf16(std::to_string(i)) + u": var(--c" + Utf8ToUtf16(std::to_string(i - 1)) +
             u", var(--z" + Utf8ToUtf16(std::to_string(i)) + u"));";
    TNode node(css);
    TCSSVarBudget budget;
    ComputeCustomProps(nullptr, node.Declared, budget);
    return budget.Read;
  };
  EXPECT_LE(nestedWork(800), 9 * nestedWork(100));
  EXPECT_LE(chainWork(800), 9 * chainWork(100));
}

}  // namespace
}  // namespace ht

#include "css/css_custom_props.h"

#include <algorithm>
#include <utility>

#include "css/css_values.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

bool IsVarFunctionAt(const TCSSTokens& T, size_t I) {
  return T[I].CType == ctFunction && I + 1 < T.size() && T[I + 1].CType == ctOpenPar && SameText(T[I].Name, u"var");
}

size_t SkipSpaces(const TCSSTokens& T, size_t I, size_t End) {
  while (I < End && T[I].CType == ctSpace) ++I;
  return I;
}

// The name a var() call at I refers to, without "--"; empty when the call names no custom property.
String CalledName(const TCSSTokens& T, size_t I, size_t End) {
  const size_t j = SkipSpaces(T, I + 2, End);
  if (j >= End || T[j].CType != ctIdent || !IsCustomPropertyName(T[j].Name)) return String();
  return T[j].Name.substr(2);
}

bool SameToken(const TCSSToken& A, const TCSSToken& B) {
  return A.CType == B.CType && A.Name == B.Name && A.StartPos == B.StartPos && A.EndPos == B.EndPos &&
         A.Flags == B.Flags && A.Color == B.Color && A.MUnit == B.MUnit;
}

// Whether R was made from a declaration reading as V does (everything of V that replacing reads).
bool MadeFrom(const TCSSReplacement& R, const TCSSValue& V) {
  return R.Important == V.Important && SameToken(R.NameToken, V.NameToken) &&
         std::equal(R.Tokens.begin(), R.Tokens.end(), V.Tokens.begin(), V.Tokens.end(), SameToken);
}

// Replaces V's var() calls under Props, then checks and expands what they give, into a new replacement.
std::shared_ptr<TCSSReplacement> MakeReplacement(const TCSSValue& V, const TCSSCustomProps* Props,
                                                 TCSSVarBudget& Budget) {
  auto r = std::make_shared<TCSSReplacement>();
  TCSSValue replaced;
  const size_t before = Budget.Written;
  const bool ok = ReplaceVarCalls(V.Tokens, Props, replaced.Tokens, Budget);
  r->Written = Budget.Written - before;
  if (!ok) return r;
  std::erase_if(replaced.Tokens, [](const TCSSToken& T) { return T.CType == ctSpace; });
  if (replaced.Tokens.empty()) return r;
  replaced.NameToken = V.NameToken;
  replaced.Important = V.Important;
  if (!InitCSSValue(replaced, r->Store.get()) || replaced.HasVar) return r;
  r->Store->CompileValue(replaced);
  for (TCSSValue& v : r->Store->CompiledValues) r->Values.push_back(&v);
  return r;
}

bool IsKeyword(const TCSSTokens& T, const char16_t* Word) {
  size_t first = SkipSpaces(T, 0, T.size());
  if (first >= T.size() || T[first].CType != ctIdent || !SameText(T[first].Name, Word)) return false;
  return SkipSpaces(T, first + 1, T.size()) == T.size();
}

}  // namespace

TCSSReplacement::TCSSReplacement() : Store(std::make_unique<TCSSSection>(true)) {}
TCSSReplacement::~TCSSReplacement() = default;

const TCSSTokens* TCSSCustomProps::Find(const String& Name) const {
  const auto it = Values.find(Name);
  return it == Values.end() ? nullptr : &it->second.Tokens;
}

std::vector<size_t> ClosingParentheses(const TCSSTokens& Tokens) {
  std::vector<size_t> close(Tokens.size(), Tokens.size());
  std::vector<size_t> open;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    if (Tokens[i].CType == ctOpenPar) {
      open.push_back(i);
    } else if (Tokens[i].CType == ctClosePar && !open.empty()) {
      close[open.back()] = i;
      open.pop_back();
    }
  }
  return close;
}

bool IsCustomPropertyName(const String& Name) {
  return Name.size() > 2 && Name[0] == u'-' && Name[1] == u'-';
}

bool HasVarCall(const TCSSTokens& Tokens) {
  for (size_t i = 0; i < Tokens.size(); ++i)
    if (IsVarFunctionAt(Tokens, i)) return true;
  return false;
}

bool ReplaceVarCalls(const TCSSTokens& In, const TCSSCustomProps* Props, TCSSTokens& Out, TCSSVarBudget& Budget,
                     Integer* Chain) {
  Out.clear();
  Integer chain = 0;
  const std::vector<size_t> close = ClosingParentheses(In);
  Budget.Read += In.size();
  // The spans still to be written, last first: a fallback is written before what follows its call, without
  // recursion however deep fallbacks nest.
  std::vector<std::pair<size_t, size_t>> spans{{0, In.size()}};
  while (!spans.empty()) {
    auto [i, end] = spans.back();
    spans.pop_back();
    while (i < end) {
      if (!IsVarFunctionAt(In, i)) {
        Out.push_back(In[i++]);
        continue;
      }
      const size_t callEnd = std::min(close[i + 1], end);
      const String name = CalledName(In, i, callEnd);
      if (name.empty()) return false;
      // After the name: the call's end, or a comma and the fallback up to it.
      size_t j = SkipSpaces(In, i + 2, callEnd) + 1;
      j = SkipSpaces(In, j, callEnd);
      const bool hasFallback = j < callEnd && In[j].CType == ctComma;
      if (j < callEnd && !hasFallback) return false;
      const TCSSCustomProps::TEntry* entry = nullptr;
      if (Props)
        if (const auto it = Props->Values.find(name); it != Props->Values.end()) entry = &it->second;
      if (entry) {
        Out.insert(Out.end(), entry->Tokens.begin(), entry->Tokens.end());
        Budget.Written += entry->Tokens.size();
        chain = std::max(chain, entry->Chain + 1);
        i = callEnd + 1;
      } else if (hasFallback) {
        spans.emplace_back(callEnd + 1, end);
        spans.emplace_back(j + 1, callEnd);
        break;
      } else {
        return false;
      }
      if (Out.size() > TCSSCustomProps::MaxValueTokens || Budget.Written > TCSSCustomProps::MaxNodeTokens)
        return false;
    }
  }
  if (Out.size() > TCSSCustomProps::MaxValueTokens) return false;
  if (Chain) *Chain = chain;
  return true;
}

std::shared_ptr<const TCSSReplacement> ReplaceDeclaration(const TCSSValue& V, const TCSSCustomProps* Props,
                                                          TCSSVarBudget& Budget) {
  // A node's budget stops replacing part way once it runs out. An answer is shared only where the budget cannot
  // have cut it short, here or where it was made: it then depends on V and Props alone.
  const auto fits = [&Budget](size_t Written) { return Budget.Written + Written <= TCSSCustomProps::MaxNodeTokens; };
  if (!Props) return MakeReplacement(V, Props, Budget);
  auto& kept = Props->Replaced;
  if (const auto it = kept.find(&V); it != kept.end() && MadeFrom(*it->second, V) && fits(it->second->Written)) {
    Budget.Read += V.Tokens.size();
    Budget.Written += it->second->Written;
    return it->second;
  }
  std::shared_ptr<TCSSReplacement> r = MakeReplacement(V, Props, Budget);
  if (Budget.Written <= TCSSCustomProps::MaxNodeTokens) {
    r->NameToken = V.NameToken;
    r->Tokens = V.Tokens;
    r->Important = V.Important;
    // The nodes sharing Props may read any number of declarations (an inline style each): past the bound, the
    // answers kept so far are let go (the nodes holding them keep them alive).
    if (kept.size() >= TCSSCustomProps::MaxReplaced) kept.clear();
    kept[&V] = r;
  }
  return r;
}

std::shared_ptr<const TCSSCustomProps> ComputeCustomProps(const std::shared_ptr<const TCSSCustomProps>& Parent,
                                                          const std::vector<const TCSSValue*>& Declared,
                                                          TCSSVarBudget& Budget) {
  if (Declared.empty()) return Parent;
  auto props = std::make_shared<TCSSCustomProps>();
  auto& values = props->Values;
  if (Parent) values = Parent->Values;
  // The winner of each name (the list comes highest priority first); those holding var() calls are the nodes of a
  // graph whose edges are the calls, fallbacks included, between them.
  std::unordered_map<String, size_t> node;
  std::vector<const TCSSValue*> nodes;
  std::vector<String> names;
  std::unordered_map<String, bool> seen;
  for (const TCSSValue* v : Declared) {
    String name = v->NameToken.Name.substr(2);
    if (!seen.emplace(name, true).second) continue;
    const TCSSTokens& t = v->Tokens;
    if (IsKeyword(t, u"initial")) {
      values.erase(name);
    } else if (IsKeyword(t, u"inherit") || IsKeyword(t, u"unset")) {
      // The parent's value is already there (or none is).
    } else if (t.size() > TCSSCustomProps::MaxValueTokens) {
      values.erase(name);
    } else if (!HasVarCall(t)) {
      values[name] = TCSSCustomProps::TEntry{t, 0};
    } else {
      node.emplace(name, nodes.size());
      nodes.push_back(v);
      names.push_back(std::move(name));
    }
  }
  const size_t n = nodes.size();
  std::vector<std::vector<size_t>> edges(n);
  std::vector<bool> selfLoop(n, false);
  for (size_t k = 0; k < n; ++k) {
    const TCSSTokens& t = nodes[k]->Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
      if (!IsVarFunctionAt(t, i)) continue;
      const auto it = node.find(CalledName(t, i, t.size()));
      if (it == node.end()) continue;
      if (it->second == k) selfLoop[k] = true;
      edges[k].push_back(it->second);
    }
  }
  // Strongly connected components, found with an explicit stack; each comes out after the ones it refers to, so a
  // value is made once everything it calls is final. A component of more than one node, or a node calling itself,
  // is a cycle: all of it is invalid whatever fallbacks its calls give.
  constexpr size_t none = static_cast<size_t>(-1);
  std::vector<size_t> index(n, none), low(n, 0);
  std::vector<bool> onStack(n, false);
  std::vector<size_t> stack;
  std::vector<std::pair<size_t, size_t>> calls;  // node, next edge
  size_t counter = 0;
  TCSSTokens out;
  const auto finish = [&](size_t root) {
    std::vector<size_t> component;
    size_t w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack[w] = false;
      component.push_back(w);
    } while (w != root);
    if (component.size() > 1 || selfLoop[root]) {
      for (size_t c : component) values.erase(names[c]);
      return;
    }
    Integer chain = 0;
    if (ReplaceVarCalls(nodes[root]->Tokens, props.get(), out, Budget, &chain) &&
        chain <= TCSSCustomProps::MaxReferenceChain)
      values[names[root]] = TCSSCustomProps::TEntry{out, chain};
    else
      values.erase(names[root]);
  };
  for (size_t s = 0; s < n; ++s) {
    if (index[s] != none) continue;
    index[s] = low[s] = counter++;
    stack.push_back(s);
    onStack[s] = true;
    calls.emplace_back(s, 0);
    while (!calls.empty()) {
      auto& [v, e] = calls.back();
      if (e < edges[v].size()) {
        const size_t w = edges[v][e++];
        if (index[w] == none) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          onStack[w] = true;
          calls.emplace_back(w, 0);
        } else if (onStack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const size_t done = v;
      calls.pop_back();
      if (low[done] == index[done]) finish(done);
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
    }
  }
  return props;
}

}  // namespace ht

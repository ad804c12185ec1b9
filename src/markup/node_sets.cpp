#include "markup/node_sets.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/date_text.h"
#include "base/text_routines.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

std::vector<THtNode*> Entries(const THtNodeList& List) {
  std::vector<THtNode*> out;
  out.reserve(static_cast<std::size_t>(List.Count()));
  for (THtNode* node : List) out.push_back(node);
  return out;
}

void Refill(THtNodeList& List, const std::vector<THtNode*>& Nodes) {
  List.Clear();
  for (THtNode* node : Nodes) List.Add(node);
}

// True when a proper ancestor of Node is in Set.
bool HasAncestorIn(const THtNode* Node, const std::unordered_set<const THtNode*>& Set) {
  for (const THtNode* p = Node->Parent(); p; p = p->Parent())
    if (Set.count(p)) return true;
  return false;
}

// Switches a list's owning flag off for a while, so that moving entries never frees a node.
class TOwnershipPause {
 public:
  explicit TOwnershipPause(THtNodeList& List) : FList(List), FOwns(List.OwnsObjects()) { List.SetOwnsObjects(false); }
  ~TOwnershipPause() { FList.SetOwnsObjects(FOwns); }
  TOwnershipPause(const TOwnershipPause&) = delete;
  TOwnershipPause& operator=(const TOwnershipPause&) = delete;

 private:
  THtNodeList& FList;
  bool FOwns;
};

// ---- The sort ---------------------------------------------------------------------------------------------------
// The classic quicksort (middle pivot, scans towards each other, not stable) over a permutation of entry numbers.
// The recursion takes the smaller part and loops over the larger, so it never goes deeper than log2(n); a range
// that keeps partitioning badly after a depth budget is finished with a heap sort, so the work stays O(n log n)
// whatever the data. The scans never leave their range, even with a compare function that contradicts itself.

template <class Cmp, class Swap>
class TEntrySorter {
 public:
  TEntrySorter(std::vector<Integer>& Perm, Cmp& C, Swap& S) : FPerm(Perm), FCmp(C), FSwap(S) {}

  void Sort() {
    const Integer n = static_cast<Integer>(FPerm.size());
    if (n < 2) return;
    Integer budget = 8;
    for (Integer k = n; k > 1; k >>= 1) budget += 2;
    QuickSort(0, n - 1, budget);
  }

 private:
  void Exchange(Integer i, Integer j) {
    std::swap(FPerm[static_cast<std::size_t>(i)], FPerm[static_cast<std::size_t>(j)]);
    FSwap(FPerm[static_cast<std::size_t>(i)], FPerm[static_cast<std::size_t>(j)]);
  }
  Integer At(Integer i) const { return FPerm[static_cast<std::size_t>(i)]; }

  void QuickSort(Integer L, Integer R, Integer budget) {
    while (L < R) {
      if (budget-- <= 0) {
        HeapSort(L, R);
        return;
      }
      Integer I = L, J = R;
      const Integer pivot = At(L + (R - L) / 2);
      do {
        while (I < R && FCmp(At(I), pivot) < 0) ++I;
        while (J > L && FCmp(At(J), pivot) > 0) --J;
        if (I <= J) {
          if (I != J) Exchange(I, J);
          ++I;
          --J;
        }
      } while (I <= J);
      if (J - L < R - I) {
        if (L < J) QuickSort(L, J, budget);
        L = I;
      } else {
        if (I < R) QuickSort(I, R, budget);
        R = J;
      }
    }
  }

  void SiftDown(Integer L, Integer root, Integer count) {
    for (;;) {
      Integer child = 2 * root + 1;
      if (child >= count) return;
      if (child + 1 < count && FCmp(At(L + child + 1), At(L + child)) > 0) ++child;
      if (FCmp(At(L + child), At(L + root)) <= 0) return;
      Exchange(L + root, L + child);
      root = child;
    }
  }

  void HeapSort(Integer L, Integer R) {
    const Integer count = R - L + 1;
    for (Integer i = count / 2 - 1; i >= 0; --i) SiftDown(L, i, count);
    for (Integer end = count - 1; end > 0; --end) {
      Exchange(L, L + end);
      SiftDown(L, 0, end);
    }
  }

  std::vector<Integer>& FPerm;
  Cmp& FCmp;
  Swap& FSwap;
};

template <class Cmp, class Swap>
void SortPermutation(std::vector<Integer>& Perm, Cmp C, Swap S) {
  TEntrySorter<Cmp, Swap>(Perm, C, S).Sort();
}

// Writes the sorted order into the list; a child list keeps its nodes and gets its sibling links rebuilt.
void ApplyOrder(THtNodeList& List, const std::vector<THtNode*>& Nodes, const std::vector<Integer>& Perm) {
  {
    TOwnershipPause pause(List);
    for (std::size_t k = 0; k < Perm.size(); ++k)
      List.Put(static_cast<Integer>(k), Nodes[static_cast<std::size_t>(Perm[k])]);
  }
  if (List.OwnsObjects()) List.RelinkSiblings();
}

// The order a parent's child list takes while sorted siblings trade places in it.
struct TParentOrder {
  std::vector<THtNode*> Kids;
  std::unordered_map<THtNode*, Integer> Position;
};

void ExchangeInModel(TParentOrder& Model, THtNode* A, THtNode* B) {
  auto ia = Model.Position.find(A);
  auto ib = Model.Position.find(B);
  if (ia == Model.Position.end() || ib == Model.Position.end()) return;
  std::swap(Model.Kids[static_cast<std::size_t>(ia->second)], Model.Kids[static_cast<std::size_t>(ib->second)]);
  std::swap(ia->second, ib->second);
}

// Brings a parent's real child list into the order of its model, with exchanges (which keep the sibling links).
void ApplyParentOrder(THtNode* Parent, const TParentOrder& Model) {
  THtNodeList* kids = Parent->ChildNodeList();
  if (!kids) return;
  std::unordered_map<THtNode*, Integer> where;
  for (Integer i = 0; i < kids->Count(); ++i) where[kids->GetNode(i)] = i;
  const Integer n =
      static_cast<Integer>(Model.Kids.size()) < kids->Count() ? static_cast<Integer>(Model.Kids.size()) : kids->Count();
  for (Integer k = 0; k < n; ++k) {
    THtNode* want = Model.Kids[static_cast<std::size_t>(k)];
    THtNode* have = kids->GetNode(k);
    if (want == have) continue;
    auto it = where.find(want);
    if (it == where.end()) continue;
    const Integer m = it->second;
    kids->Exchange(k, m);
    where[want] = k;
    where[have] = m;
  }
}

std::vector<String> SortKeys(const String& AttrName) {
  String text = AttrName;
  for (Char& c : text)
    if (c == u',') c = u'\n';
  // Lines end at CR, LF or CR LF; a final line break adds no empty line; blanks are kept.
  std::vector<String> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
    keys.push_back(text.substr(i, j - i));
    if (j < text.size() && text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ++j;
    i = j + 1;
  }
  return keys;
}

Integer Sign(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

}  // namespace

// ---- Actions ----------------------------------------------------------------------------------------------------

THtNodeList& NodeSetAttribute(THtNodeList& List, const String& Name, const String& Value) {
  List.SetAttr(Name, Value);
  return List;
}

THtNodeList& NodeSetOn(THtNodeList& List, const String& EventName, const String& Func) {
  List.SetAttr(u"on" + EventName, Func);
  return List;
}

THtNodeList& NodeSetStyle(THtNodeList& List, const String& StyleName, const String& StyleValue) {
  List.SetCSS(StyleName, StyleValue);
  return List;
}

THtNodeList& NodeSetEach(THtNodeList& List, TObject* Func) {
  for (Integer i = 0; i < List.Count(); ++i)
    if (THtNode* node = List.GetNode(i)) node->ExecFunction(Func);
  return List;
}

void NodeSetSetHTML(THtNodeList& List, const String& Value) {
  const std::vector<THtNode*> entries = Entries(List);
  std::unordered_set<const THtNode*> replaced;
  for (THtNode* node : entries)
    if (Is<THtmlNode>(node)) replaced.insert(node);
  // A node below another entry goes when that entry's content is replaced: it leaves the list first, so nothing
  // ever reaches it afterwards.
  std::vector<THtNode*> kept;
  kept.reserve(entries.size());
  bool dropped = false;
  for (THtNode* node : entries) {
    if (node && HasAncestorIn(node, replaced)) {
      dropped = true;
      continue;
    }
    kept.push_back(node);
  }
  if (dropped) Refill(List, kept);
  for (THtNode* node : kept)
    if (Is<THtmlNode>(node)) static_cast<THtmlNode*>(node)->SetInnerHTML(Value);
}

// ---- Reshaping --------------------------------------------------------------------------------------------------

THtNodeList& NodeSetFirst(THtNodeList& List) {
  while (List.Count() > 1) List.Delete(List.Count() - 1);
  return List;
}

THtNodeList& NodeSetLast(THtNodeList& List) {
  while (List.Count() > 1) List.Delete(0);
  return List;
}

THtNodeList& NodeSetParent(THtNodeList& List) {
  if (List.OwnsObjects()) return List;
  for (Integer i = 0; i < List.Count(); ++i) {
    THtNode* node = List.GetNode(i);
    List.Put(i, node ? node->Parent() : nullptr);
  }
  return List;
}

THtNodeList& NodeSetChildren(THtNodeList& List) {
  if (List.OwnsObjects()) return List;
  std::vector<THtNode*> children;
  for (THtNode* node : List)
    if (node && node->ChildNodeList())
      for (THtNode* child : *node->ChildNodeList()) children.push_back(child);
  Refill(List, children);
  return List;
}

THtNodeList& NodeSetAppend(THtNodeList& List, const String& Tag) {
  std::vector<THtNode*> made;
  const Integer n = List.Count();
  for (Integer i = 0; i < n; ++i) {
    THtNode* node = List.GetNode(i);
    if (!node) continue;
    THtNodeClass cls = node->GetElementClass(Tag);
    if (!cls) continue;
    THtNode* child = node->AddChild(cls);
    child->SetTag(Tag);
    made.push_back(child);
  }
  if (!List.OwnsObjects()) Refill(List, made);
  return List;
}

// ---- Removing ---------------------------------------------------------------------------------------------------

void NodeSetRemove(THtNodeList& List) {
  if (List.OwnsObjects()) {
    List.Remove();
    return;
  }
  const std::vector<THtNode*> entries = Entries(List);
  // The entries whose parent deletes them; each frees its subtree, so entries inside it must not be deleted again.
  std::unordered_set<const THtNode*> deleted;
  for (THtNode* node : entries)
    if (node && node->Parent()) deleted.insert(node);
  std::vector<THtNode*> plan;
  std::unordered_set<const THtNode*> seen;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    THtNode* node = *it;
    if (!node || !node->Parent() || !seen.insert(node).second) continue;
    if (HasAncestorIn(node, deleted)) continue;
    plan.push_back(node);
  }
  List.Clear();
  for (THtNode* node : plan) node->Parent()->DeleteChild(node);
}

void DeleteNodesFromParents(const std::vector<THtNode*>& Nodes) {
  if (Nodes.empty()) return;
  const std::unordered_set<const THtNode*> removed(Nodes.begin(), Nodes.end());
  std::vector<THtNode*> parents;
  parents.reserve(Nodes.size());
  for (THtNode* n : Nodes)
    if (parents.empty() || parents.back() != n->Parent()) parents.push_back(n->Parent());
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  std::vector<THtNode*> taken;
  taken.reserve(removed.size());
  for (THtNode* p : parents)
    p->Nodes()->RemoveWhere([&](THtNode* c) {
      if (!removed.count(c)) return false;
      taken.push_back(c);
      return true;
    });
  for (THtNode* n : taken) delete n;
}

// ---- Sorting ----------------------------------------------------------------------------------------------------

void NodeSetSortbyAttr(THtNodeList& List, const String& AttrName, THtSortCompareType Compare, bool Asc) {
  const std::vector<THtNode*> nodes = Entries(List);
  const std::size_t n = nodes.size();
  if (n < 2) return;
  struct TKey {
    String Name;
    bool Descending;
  };
  std::vector<TKey> keys;
  for (String& k : SortKeys(AttrName)) {
    const bool caret = !k.empty() && k[0] == u'^';
    if (caret) k.erase(0, 1);
    keys.push_back(TKey{std::move(k), caret ? Asc : !Asc});
  }
  // Every key is read before anything moves: a value that does not read raises here, with the list untouched.
  const bool numeric = Compare == scFloat || Compare == scDate;
  std::vector<String> texts;
  std::vector<double> numbers;
  (numeric ? numbers.reserve(n * keys.size()) : texts.reserve(n * keys.size()));
  for (THtNode* node : nodes)
    for (const TKey& key : keys) {
      const String& value = node ? node->GetAttribute(key.Name) : THtName::EmptyString();
      if (Compare == scFloat)
        numbers.push_back(iStrToFloat(value));
      else if (Compare == scDate)
        numbers.push_back(value.empty() ? 0 : StrToDateFmt(value, u""));
      else
        texts.push_back(value);
    }
  const std::size_t width = keys.size();
  auto cmp = [&](Integer a, Integer b) -> Integer {
    for (std::size_t k = 0; k < width; ++k) {
      const std::size_t ia = static_cast<std::size_t>(a) * width + k;
      const std::size_t ib = static_cast<std::size_t>(b) * width + k;
      Integer c;
      if (numeric)
        c = Sign(numbers[ia], numbers[ib]);
      else if (Compare == scCaseInsensitive)
        c = CompareText(texts[ia], texts[ib]);
      else
        c = CompareStr(texts[ia], texts[ib]);
      if (keys[k].Descending) c = -c;
      if (c != 0) return c;
    }
    return 0;
  };
  std::vector<Integer> perm(n);
  for (std::size_t i = 0; i < n; ++i) perm[i] = static_cast<Integer>(i);
  SortPermutation(perm, cmp, [](Integer, Integer) {});
  ApplyOrder(List, nodes, perm);
}

void NodeSetSortElements(THtNodeList& List, TObject* Compare, bool Asc) {
  const std::vector<THtNode*> nodes = Entries(List);
  const std::size_t n = nodes.size();
  if (n < 2) return;
  // Siblings that trade places in the list trade places in their parent too. The sort runs on a copy and the
  // parents' new orders are kept aside: a compare function that raises leaves list and tree as they were. A node's
  // own child list is its parent's list, so it is reordered once, not twice.
  const bool trackParents = !List.OwnsObjects();
  std::unordered_map<THtNode*, TParentOrder> parents;
  auto cmp = [&](Integer a, Integer b) -> Integer {
    THtNode* na = nodes[static_cast<std::size_t>(a)];
    THtNode* nb = nodes[static_cast<std::size_t>(b)];
    if (!na) return 0;
    const Integer c = na->CompareWith(Compare, nb);
    const Integer s = c > 0 ? 1 : (c < 0 ? -1 : 0);
    return Asc ? s : -s;
  };
  auto swap = [&](Integer a, Integer b) {
    if (!trackParents) return;
    THtNode* na = nodes[static_cast<std::size_t>(a)];
    THtNode* nb = nodes[static_cast<std::size_t>(b)];
    if (!na || !nb || na == nb || !na->Parent() || na->Parent() != nb->Parent()) return;
    THtNode* parent = na->Parent();
    auto it = parents.find(parent);
    if (it == parents.end()) {
      TParentOrder model;
      if (THtNodeList* kids = parent->ChildNodeList())
        for (THtNode* kid : *kids) {
          model.Position[kid] = static_cast<Integer>(model.Kids.size());
          model.Kids.push_back(kid);
        }
      it = parents.emplace(parent, std::move(model)).first;
    }
    ExchangeInModel(it->second, na, nb);
  };
  std::vector<Integer> perm(n);
  for (std::size_t i = 0; i < n; ++i) perm[i] = static_cast<Integer>(i);
  SortPermutation(perm, cmp, swap);
  ApplyOrder(List, nodes, perm);
  for (const auto& [parent, model] : parents) ApplyParentOrder(parent, model);
}

}  // namespace ht

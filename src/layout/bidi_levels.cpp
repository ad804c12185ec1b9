// Explicit bidirectional embeddings of one line: inline elements whose unicode-bidi is embed, bidi-override,
// isolate, isolate-override or plaintext open a level of their own, as the embedding and isolate controls of the
// Unicode bidirectional algorithm do. The blocks of the line get their levels (explicit, then weak and neutral
// classes resolved per embedding, then the implicit step), and the line is laid out in visual order by reversing
// runs of blocks from the highest level down. Lines without such elements keep the simpler two-direction placement
// of line_breaking.cpp.
#include "layout/bidi_levels.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_computed_style.h"
#include "layout/element.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"

namespace ht {

namespace {

// Resolved classes of the weak and neutral steps.
enum TBidiClass : uint8_t { bcL, bcR, bcEN, bcN };

// Deeper embeddings than this are not opened (the level stays within the algorithm's limit of 125).
constexpr int kMaxContextDepth = 60;

Boolean StrongOf(THtTextRunBidi B, TBidiClass& C) {
  if (B == bdLTR) C = bcL;
  else if (B == bdRTL) C = bcR;
  else return false;
  return true;
}

}  // namespace

struct TBidiLine::TContext {
  TElement* E = nullptr;
  int Parent = -1;
  int Depth = 0;
  Boolean RTL = false;       // the direction it embeds in (after Auto is settled)
  Boolean Auto = false;      // direction from the first strong text inside (plaintext, the line's own rule)
  Boolean Isolate = false;   // a neutral to the text around it
  int Override = -1;         // -1 none, else 0 left to right, 1 right to left
  uint8_t Level = 0;
  std::vector<std::pair<Boolean, int>> Units;  // (is a nested context, index) in logical order
  Boolean Listed = false;                      // already a unit of its parent
};

String OverriddenText(StringView Text, Boolean RTL) {
  String s;
  s.reserve(Text.size() + 2);
  s += RTL ? u'\u202E' : u'\u202D';
  s.append(Text);
  s += u'\u202C';
  return s;
}

TBidiLine::TBidiLine() = default;
TBidiLine::~TBidiLine() = default;

Boolean TBidiLine::Analyse(TFlow& F, THtLineBlock* First, THtLineBlock* Last) {
  TElement* O = F.Owner;
  TBaseElementStyle* OS = O ? O->Style() : nullptr;
  if (!OS) return false;
  FContexts.clear();
  FItems.clear();
  TContext root;
  root.E = O;
  root.RTL = OS->CalculatedDirection == cdRTL;
  const TCSSUnicodeBidi ou = OS->UnicodeBidi();
  // An override keeps the owner's direction; otherwise the line's own rule holds: a left-to-right owner takes the
  // direction of the line's first strong text (as plaintext does for any owner).
  if (ou == ubBidiOverride || ou == ubIsolateOverride) root.Override = root.RTL ? 1 : 0;
  root.Auto = root.Override < 0 && (ou == ubPlaintext || !root.RTL);
  Boolean Explicit = root.Override >= 0 || ou == ubPlaintext;
  FContexts.push_back(std::move(root));

  std::unordered_map<const TElement*, int> Of;
  Of.emplace(O, 0);
  std::vector<TElement*> Chain;
  TElement* LastStart = nullptr;
  int LastContext = 0;
  for (THtLineBlock* b = First; b; b = b->NextBlock()) {
    const Boolean Floated = !b->InFlow() && b->E && b->E->Style() && b->E->Style()->Float() != fNone;
    if (!Floated) {
      // Where the block stands in the tree: the marks of an inline element inside it, anything else in its parent.
      TElement* S = nullptr;
      if (b->E) S = b->Flags.Contains(trfInlineStart) || b->Flags.Contains(trfInlineEnd) ? b->E : b->E->Parent();
      int c = 0;
      if (S == LastStart && S) {
        c = LastContext;
      } else if (S) {
        Chain.clear();
        TElement* e = S;
        auto hit = Of.end();
        while (e && (hit = Of.find(e)) == Of.end()) {
          Chain.push_back(e);
          e = e->Parent();
        }
        c = hit == Of.end() ? 0 : hit->second;
        for (auto it = Chain.rbegin(); it != Chain.rend(); ++it) {
          TElement* x = *it;
          TBaseElementStyle* xs = x->Style();
          const TCSSUnicodeBidi u = xs && xs->Display() == dsInline ? xs->UnicodeBidi() : ubNormal;
          if (u != ubNormal && FContexts[static_cast<size_t>(c)].Depth < kMaxContextDepth) {
            TContext n;
            n.E = x;
            n.Parent = c;
            n.Depth = FContexts[static_cast<size_t>(c)].Depth + 1;
            n.RTL = xs->CalculatedDirection == cdRTL;
            n.Auto = u == ubPlaintext;
            n.Isolate = u == ubIsolate || u == ubIsolateOverride || u == ubPlaintext;
            if (u == ubBidiOverride || u == ubIsolateOverride) n.Override = n.RTL ? 1 : 0;
            FContexts.push_back(std::move(n));
            c = static_cast<int>(FContexts.size()) - 1;
            Explicit = true;
          }
          Of.emplace(x, c);
        }
        LastStart = S;
        LastContext = c;
      }
      TItem it;
      it.B = b;
      it.Context = c;
      FItems.push_back(it);
      const int index = static_cast<int>(FItems.size()) - 1;
      FContexts[static_cast<size_t>(c)].Units.emplace_back(false, index);
      // A context met for the first time joins its parent's units here, in logical order.
      for (int k = c; k > 0 && !FContexts[static_cast<size_t>(k)].Listed; k = FContexts[static_cast<size_t>(k)].Parent) {
        FContexts[static_cast<size_t>(k)].Listed = true;
        FContexts[static_cast<size_t>(FContexts[static_cast<size_t>(k)].Parent)].Units.emplace_back(true, k);
      }
    }
    if (b == Last) break;
  }
  return Explicit;
}

// The direction of the first strong text inside context C, nested isolates passed over; -1 when there is none.
int TBidiLine::FirstStrong(int C) const {
  for (const auto& [nested, i] : FContexts[static_cast<size_t>(C)].Units) {
    if (nested) {
      if (FContexts[static_cast<size_t>(i)].Isolate) continue;
      const int r = FirstStrong(i);
      if (r >= 0) return r;
      continue;
    }
    const THtLineBlock* b = FItems[static_cast<size_t>(i)].B;
    if (b->IsText() && (b->Bidi == bdLTR || b->Bidi == bdRTL)) return b->Bidi == bdRTL ? 1 : 0;
  }
  return -1;
}

void TBidiLine::Resolve() {
  // Levels, outermost first (a context always comes after its parent).
  for (size_t k = 0; k < FContexts.size(); ++k) {
    TContext& c = FContexts[k];
    if (c.Auto) {
      const int s = FirstStrong(static_cast<int>(k));
      if (s >= 0) c.RTL = s == 1;
      else if (k > 0) c.RTL = false;
    }
    if (k == 0) {
      c.Level = c.RTL ? 1 : 0;
    } else {
      const uint8_t p = FContexts[static_cast<size_t>(c.Parent)].Level;
      c.Level = c.RTL ? static_cast<uint8_t>((p + 1) | 1) : static_cast<uint8_t>((p + 2) & ~1);
    }
  }
  for (size_t k = 0; k < FContexts.size(); ++k) ResolveContext(static_cast<int>(k));
  // The edges of an inline element that opens no level of its own go with its content: the opening edge takes the
  // level of what follows it, the closing edge that of what precedes it, so that the box wraps its own text.
  auto mark = [](const THtLineBlock* b) { return b->Flags.Contains(trfInlineStart) || b->Flags.Contains(trfInlineEnd); };
  const size_t n = FItems.size();
  for (size_t i = 0; i < n; ++i) {
    TItem& it = FItems[i];
    if (!mark(it.B) || FContexts[static_cast<size_t>(it.Context)].E == it.B->E) continue;
    const Boolean opening = it.B->Flags.Contains(trfInlineStart);
    for (size_t k = i; opening ? k + 1 < n : k > 0;) {
      k = opening ? k + 1 : k - 1;
      if (!mark(FItems[k].B)) {
        it.Level = FItems[k].Level;
        break;
      }
    }
  }
  // Blanks at the end of the line take the line's level (and the place at its end).
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    THtLineBlock* b = it->B;
    if (!b->InFlow() || b->Flags.Contains(trfInlineEnd)) continue;
    if (!((b->Flags.Contains(trfSpace) && b->Flags.Contains(trfBlank)) || b->IsLineBreak())) break;
    it->Level = FContexts[0].Level;
  }
  for (TItem& it : FItems) {
    THtLineBlock* b = it.B;
    b->Bidi = (it.Level & 1) ? bdRTL : bdLTR;
    if (FContexts[static_cast<size_t>(it.Context)].Override >= 0 && b->IsText())
      b->Flags.Include(trfBidiOverride);
    else
      b->Flags.Exclude(trfBidiOverride);
  }
}

void TBidiLine::ResolveContext(int C) {
  const TContext& ctx = FContexts[static_cast<size_t>(C)];
  const size_t n = ctx.Units.size();
  const TBidiClass own = ctx.RTL ? bcR : bcL;
  std::vector<TBidiClass> cls(n, bcN);
  // The classes each unit brings: a nested embedding is strong in its own direction, an isolate is neutral; the
  // marks of the context's own element stand at its edges in its direction.
  for (size_t u = 0; u < n; ++u) {
    const auto [nested, i] = ctx.Units[u];
    if (nested) {
      const TContext& x = FContexts[static_cast<size_t>(i)];
      cls[u] = x.Isolate ? bcN : (x.RTL ? bcR : bcL);
      continue;
    }
    const THtLineBlock* b = FItems[static_cast<size_t>(i)].B;
    const Boolean ownMark = C > 0 && b->E == ctx.E &&
                            (b->Flags.Contains(trfInlineStart) || b->Flags.Contains(trfInlineEnd));
    if (ctx.Override >= 0) cls[u] = ctx.Override == 1 ? bcR : bcL;
    else if (ownMark) cls[u] = own;
    else if (b->Bidi == bdWeakLRT) cls[u] = bcEN;
    else if (!StrongOf(b->Bidi, cls[u])) cls[u] = bcN;
  }
  if (ctx.Override < 0) {
    // A number after left-to-right text (or at the start of a left-to-right embedding) is left to right.
    TBidiClass strong = own;
    for (size_t u = 0; u < n; ++u) {
      if (cls[u] == bcL || cls[u] == bcR) strong = cls[u];
      else if (cls[u] == bcEN && strong == bcL) cls[u] = bcL;
    }
    // Neutrals between two strong units of one direction (numbers counting as right to left) take it; any other
    // takes the embedding's direction.
    for (size_t u = 0; u < n;) {
      if (cls[u] != bcN) {
        ++u;
        continue;
      }
      size_t end = u;
      while (end < n && cls[end] == bcN) ++end;
      auto dir = [](TBidiClass c) { return c == bcL ? bcL : bcR; };
      const TBidiClass before = u == 0 ? own : dir(cls[u - 1]);
      const TBidiClass after = end == n ? own : dir(cls[end]);
      const TBidiClass take = before == after ? before : own;
      for (size_t k = u; k < end; ++k) cls[k] = take;
      u = end;
    }
  }
  // The implicit levels.
  const uint8_t lv = ctx.Level;
  for (size_t u = 0; u < n; ++u) {
    const auto [nested, i] = ctx.Units[u];
    if (nested) continue;
    uint8_t level = lv;
    if ((lv & 1) == 0) {
      if (cls[u] == bcR) level = static_cast<uint8_t>(lv + 1);
      else if (cls[u] == bcEN) level = static_cast<uint8_t>(lv + 2);
    } else if (cls[u] == bcL || cls[u] == bcEN) {
      level = static_cast<uint8_t>(lv + 1);
    }
    FItems[static_cast<size_t>(i)].Level = level;
  }
}

Boolean TBidiLine::LineRTL() const { return !FContexts.empty() && FContexts[0].RTL; }

void TBidiLine::Place(Single X) {
  std::vector<TItem*> order;
  order.reserve(FItems.size());
  uint8_t high = 0, low = 255;
  for (TItem& it : FItems) {
    order.push_back(&it);
    high = std::max(high, it.Level);
    low = std::min(low, it.Level);
  }
  // From the highest level down to the lowest odd one, every run at that level or above is reversed.
  const int lowOdd = (low & 1) ? low : low + 1;
  for (int level = high; level >= lowOdd; --level)
    for (size_t i = 0; i < order.size();) {
      if (order[i]->Level < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < order.size() && order[end]->Level >= level) ++end;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  for (TItem* it : order) {
    it->B->Left = X;
    if (it->B->InFlow()) X += it->B->LogicalWidth;
  }
}

}  // namespace ht

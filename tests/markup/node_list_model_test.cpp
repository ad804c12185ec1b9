#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "base/small_blocks.h"
#include "markup/node.h"
#include "markup/node_list.h"

namespace ht {
namespace {

// Orders by address: the order of an owning list then differs from that of the insertions.
Integer ByAddress(void* a, void* b) {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void ExpectSame(const THtNodeList& list, const std::vector<THtNode*>& model, bool linked, int step) {
  ASSERT_EQ(list.Count(), static_cast<Integer>(model.size())) << step;
  ASSERT_GE(list.Capacity(), list.Count()) << step;
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(list.GetNode(static_cast<Integer>(i)), model[i]) << step << " at " << i;
    if (linked) {
      ASSERT_EQ(model[i]->NextSibling(), i + 1 < model.size() ? model[i + 1] : nullptr) << step << " at " << i;
    }
  }
}

// Random changes to an owning child list, a plain view and a counted view, each checked against a vector after every
// step: the item arrays pass through the list's slot, pool arrays of every size and heap arrays past 64 items, with
// the position index made and dropped on the way. Every block goes back to the pool by the end.
TEST(NodeListModel, RandomChangesKeepItemsLinksAndArrays) {
  const int64_t blocks = SmallBlocks::BlocksInUse();
  std::mt19937 rng(1215);
  const auto below = [&rng](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  for (int round = 0; round < 16; ++round) {
    {
      THtmlNode root;
      THtNodeList* kids = root.Nodes();
      THtNodeList view(false);
      IHtNodeListPtr counted = THtNodeList::NewRefCounted();
      auto* countedList = static_cast<THtNodeList*>(counted.get());
      std::vector<THtNode*> kidsModel, viewModel, countedModel;
      // A node about to be freed leaves the views first.
      const auto forget = [&](THtNode* node) {
        for (auto [list, model] : {std::pair{&view, &viewModel}, std::pair{countedList, &countedModel}})
          for (size_t i = model->size(); i-- > 0;)
            if ((*model)[i] == node) {
              list->Delete(static_cast<Integer>(i));
              model->erase(model->begin() + static_cast<ptrdiff_t>(i));
            }
      };
      // The size the lists hover around changes every 150 steps, so that every boundary is crossed in both
      // directions, a long list shrinking to one item among them.
      size_t target = 1;
      for (int step = 0; step < 1200; ++step) {
        if (step % 150 == 0) target = size_t(1) << below(8);
        const bool grow = kidsModel.size() < target && below(4) != 0;
        switch (below(14)) {
          case 0:
          case 1:
          case 2:
          case 3: {
            // The child list grows towards twice the target and shrinks past it, item by item.
            if (grow || kidsModel.empty()) {
              auto* node = new THtmlNode;
              const size_t at = below(kidsModel.size() + 1);
              kids->Insert(static_cast<Integer>(at), node);
              kidsModel.insert(kidsModel.begin() + static_cast<ptrdiff_t>(at), node);
            } else if (below(2)) {
              const size_t at = below(kidsModel.size());
              forget(kidsModel[at]);
              kids->Delete(static_cast<Integer>(at));
              kidsModel.erase(kidsModel.begin() + static_cast<ptrdiff_t>(at));
            } else {
              THtNode* node = kidsModel[below(kidsModel.size())];
              ASSERT_GE(kids->RemoveItem(node), 0);
              kidsModel.erase(std::find(kidsModel.begin(), kidsModel.end(), node));
              forget(node);
              delete node;
            }
            break;
          }
          case 12: {
            // Appending keeps an up-to-date position index up to date.
            THtNode* node = root.AddChild(THtmlNode::ClassRef());
            kidsModel.push_back(node);
            break;
          }
          case 13: {
            if (kidsModel.empty()) break;
            const size_t a = below(kidsModel.size()), b = below(kidsModel.size());
            if (below(2)) {
              kids->Exchange(static_cast<Integer>(a), static_cast<Integer>(b));
              std::swap(kidsModel[a], kidsModel[b]);
            } else {
              kids->Move(static_cast<Integer>(a), static_cast<Integer>(b));
              THtNode* node = kidsModel[a];
              kidsModel.erase(kidsModel.begin() + static_cast<ptrdiff_t>(a));
              kidsModel.insert(kidsModel.begin() + static_cast<ptrdiff_t>(b), node);
            }
            break;
          }
          case 4: {
            // Room for exactly what is there, or a little more: shrinking arrays, and back into the slot.
            const Integer capacity = static_cast<Integer>(kidsModel.size() + below(3));
            kids->SetCapacity(capacity);
            view.SetCapacity(static_cast<Integer>(viewModel.size() + below(3)));
            countedList->SetCapacity(static_cast<Integer>(countedModel.size() + below(3)));
            break;
          }
          case 5: {
            if (kidsModel.empty()) break;
            // Asked often enough, a long child list builds its position index (a side block).
            const size_t at = below(kidsModel.size());
            ASSERT_EQ(kids->PositionOf(kidsModel[at]), static_cast<Integer>(at));
            ASSERT_EQ(kids->TaggedBefore(static_cast<Integer>(at)), 0);
            break;
          }
          case 6: {
            if (kidsModel.empty()) break;
            const size_t at = below(kidsModel.size());
            auto* node = new THtmlNode;
            forget(kidsModel[at]);
            kids->Put(static_cast<Integer>(at), node);
            kidsModel[at] = node;
            break;
          }
          case 7: {
            kids->Sort(ByAddress);
            std::stable_sort(kidsModel.begin(), kidsModel.end(),
                             [](THtNode* a, THtNode* b) { return ByAddress(a, b) < 0; });
            view.Sort(ByAddress);
            std::stable_sort(viewModel.begin(), viewModel.end(),
                             [](THtNode* a, THtNode* b) { return ByAddress(a, b) < 0; });
            break;
          }
          case 8:
          case 9: {
            // The views take children of the tree, some more than once.
            if (kidsModel.empty()) break;
            THtNode* node = kidsModel[below(kidsModel.size())];
            THtNodeList& list = below(2) ? view : *countedList;
            std::vector<THtNode*>& model = &list == &view ? viewModel : countedModel;
            if (model.size() < target && below(4) != 0) {
              const size_t at = below(model.size() + 1);
              list.Insert(static_cast<Integer>(at), node);
              model.insert(model.begin() + static_cast<ptrdiff_t>(at), node);
            } else if (!model.empty()) {
              size_t at = below(model.size());
              if (below(2)) {
                list.Delete(static_cast<Integer>(at));
              } else {
                // The first entry of the node goes (a view may hold a node twice).
                at = static_cast<size_t>(std::find(model.begin(), model.end(), model[at]) - model.begin());
                ASSERT_EQ(list.RemoveItem(model[at]), static_cast<Integer>(at));
              }
              model.erase(model.begin() + static_cast<ptrdiff_t>(at));
            }
            break;
          }
          case 10: {
            const size_t keep = below(viewModel.size() + 1);
            view.SetCount(static_cast<Integer>(keep));
            viewModel.resize(keep);
            break;
          }
          default: {
            if (below(20) != 0) break;
            switch (below(3)) {
              case 0:
                for (THtNode* node : kidsModel) forget(node);
                kids->Clear();
                kidsModel.clear();
                break;
              case 1:
                view.Clear();
                viewModel.clear();
                break;
              default:
                countedList->Clear();
                countedModel.clear();
            }
          }
        }
        ExpectSame(*kids, kidsModel, true, step);
        ExpectSame(view, viewModel, false, step);
        ExpectSame(*countedList, countedModel, false, step);
        if (HasFatalFailure()) return;
      }
    }
    ASSERT_EQ(SmallBlocks::BlocksInUse(), blocks) << round;
  }
}

}  // namespace
}  // namespace ht

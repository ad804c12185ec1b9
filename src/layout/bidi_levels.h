// Explicit bidirectional levels of one line (unicode-bidi on inline elements and on the line's owner) and the
// visual order they give; used by line breaking for lines that hold such elements.
#pragma once

#include <cstdint>
#include <vector>

#include "layout/layout_fwd.h"
#include "platform/rtl/types.h"

namespace ht {

class THtLineBlock;
class TFlow;

// The characters of a block under an override, framed by the override mark of its direction and the mark that ends
// it, so that the canvas shapes them in the order they stand.
String OverriddenText(StringView Text, Boolean RTL);

class TBidiLine {
 public:
  TBidiLine();
  ~TBidiLine();
  TBidiLine(const TBidiLine&) = delete;
  TBidiLine& operator=(const TBidiLine&) = delete;

  // Gathers the blocks First to Last (one line; floats left out) and the embeddings they stand in. True when an
  // element on the line, or the owner itself, asks for an embedding, override or isolation: only then does the
  // line need this placement.
  Boolean Analyse(TFlow& F, THtLineBlock* First, THtLineBlock* Last);
  // Gives every block its level: Bidi becomes the direction it is drawn in (odd levels right to left), and text
  // under an override is marked trfBidiOverride.
  void Resolve();
  // The line's own direction, after Resolve.
  Boolean LineRTL() const;
  // Lays the blocks out left to right in visual order from X (each Left is set; out-of-flow blocks take no room).
  void Place(Single X);

 private:
  struct TContext;
  struct TItem {
    THtLineBlock* B = nullptr;
    int Context = 0;
    uint8_t Level = 0;
  };
  int FirstStrong(int C) const;
  void ResolveContext(int C);

  std::vector<TContext> FContexts;  // 0: the owner
  std::vector<TItem> FItems;        // the line's blocks in logical order
};

}  // namespace ht

// The paint walk: one element and its subtree onto the document's surface, one stacking layer at a time.
//
// Inside one element the order is filter, box shadow and background (an inset shadow after the background, an outer
// one before it), border, outline, overflow clip, content, then the design-mode overlays. A stacking context paints
// its own flow once per layer value of FZIndexes, ascending; every other element makes one pass with the layer it
// was given, and each child decides in its own Draw what belongs to that layer. Paged output walks the blocks of the
// current page in flow order and leaves the print markers where the next page resumes.
//
// Surface states (overflow clips, transforms) and paths made here are restored and freed also when a nested step
// raises: every one is held by a guard.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/graphics_routines.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/paint_prep.h"
#include "layout/paint_walk.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

constexpr Single kNoClip = 1000000;  // the reach of an overflow clip along an axis that does not clip

Boolean Declares(const TBaseElementStyle* S, TCSSProperty P) { return S->PropertySet[static_cast<size_t>(P)]; }

Single UnitOpacity(Single O) { return std::isnan(O) ? 1.0f : std::clamp(O, 0.0f, 1.0f); }

Boolean OverflowClips(const TBaseElementStyle* S) { return S->OverflowX() != eoVisible || S->OverflowY() != eoVisible; }


// The transform ApplyTransform put on the surface, taken off again when the scope ends.
class TTransformScope {
 public:
  explicit TTransformScope(TElement* E) : FElement(E) {}
  ~TTransformScope() {
    if (FElement) FElement->RestoreTransform();
  }
  TTransformScope(const TTransformScope&) = delete;
  TTransformScope& operator=(const TTransformScope&) = delete;

 private:
  TElement* FElement;
};


// The rectangle a box's view test covers: its border box and, with a shadow, the shadow's reach.
TRectF BoxViewRect(TElement* E, TBaseElementStyle* Style) {
  TRectF r = E->BorderRect();
  if (Declares(Style, cspBoxShadow) && !Style->NoShadow()) {
    TElementShadow sh = Style->BoxShadow();
    const Single grow = static_cast<Single>(RoundPx(sh.Blur.ToPixels())) +
                        static_cast<Single>(std::max(std::abs(RoundPx(sh.X.ToPixels())), std::abs(RoundPx(sh.Y.ToPixels()))));
    r = TRectF{r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow};
  }
  return r;
}


// The layer a text block of the painting element's flow belongs to: its element's, except that the text of a
// stacking context itself is painted in the context's layer-0 pass.
Integer TextBlockLayer(const TElement* Painter, const THtLineBlock* B) {
  const TElement* e = B->E;
  if (e && e->Container == Painter && Painter->Flags.Contains(efStackingContext)) return 0;
  const TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
  return s ? s->ZIndex : 0;
}

// ---- Layer spans: which layer passes can paint anything of a box ---------------------------------------------------
//
// A stacking context paints its flow once per layer, and each pass used to walk every box of the context to find
// the boxes of its layer: a message of thousands of layers (distinct z-indexes, nested relative boxes) cost passes
// times boxes. The span of a box holds the least and the greatest layer that a pass reaching it can paint in: its
// own layer, and, unless it opens a stacking context of its own (painted whole in its own layer's pass), the layers
// of its flow's blocks. A pass skips the boxes whose span leaves its layer out, and a long flow keeps its blocks
// by layer, so that a pass visits only the blocks of its layer. Boxes of other classes paint their own way: they
// reach every pass, as before.

struct TLayerSpan {
  Integer Lo = 1, Hi = 0;  // empty while Lo > Hi
  Boolean Any = false;
  void Add(Integer Z) {
    if (Lo > Hi) {
      Lo = Hi = Z;
    } else {
      Lo = std::min(Lo, Z);
      Hi = std::max(Hi, Z);
    }
  }
  void Add(const TLayerSpan& S) {
    Any = Any || S.Any;
    if (S.Lo <= S.Hi) {
      Add(S.Lo);
      Add(S.Hi);
    }
  }
  Boolean Reaches(Integer Z) const { return Any || (Lo <= Z && Z <= Hi); }
  Boolean Single() const { return !Any && Lo == Hi; }
};

// Spans are trusted while the layout and the styles stand as they were when they were taken (a paint that runs
// script or a hook may change either: it then walks as before).
Boolean LayerSpansUsable(const TElement* E) {
  const THtDocument* doc = E->Document;
  return doc && !doc->Calculating && !doc->BeforeElementDraw && !doc->Paged;
}

TLayerSpan LayerSpanOf(TElement* E);

// The last block that a span or an index made from F's chain took in, when the blocks up to it stand as they did
// then: every line up to its own was kept by the line breakings since (Keep) and no style pass came after the last
// of them. Only a block that starts its line is taken (a chain of one block per line, as a chat's balloons).
THtLineBlock* KeptHeadEnd(const TFlow& F, Integer Keep, const THtLineBlock* Last, Integer LastLine, Cardinal Styles) {
  if (!Last || LastLine < 0 || LastLine >= Keep || LastLine >= F.LineCount() || F.PaintStylesVersion != Styles)
    return nullptr;
  // Last is compared, not followed, until the kept line shows it is alive.
  THtLineBlock* first = F.Lines[static_cast<size_t>(LastLine)].FirstBox;
  return first == Last ? first : nullptr;
}

// The span of what a pass reaching E's flow paints of it (E itself not counted).
TLayerSpan FlowLayerSpan(TElement* E, TFlow& F) {
  THtDocument* doc = E->Document;
  const Cardinal version = doc->Passes().PositionsVersion, styles = doc->Passes().StylesVersion;
  TLayerSpan span;
  if (F.LayerVersion == version && F.LayerStylesVersion == styles) {
    span.Lo = F.LayerLo;
    span.Hi = F.LayerHi;
    span.Any = F.LayerAny;
    return span;
  }
  THtLineBlock* from = F.FirstBlock;
  const THtLineBlock* last = nullptr;
  if (THtLineBlock* kept = KeptHeadEnd(F, F.LayerKeep, F.LayerLast, F.LayerLastLine, styles)) {
    span.Lo = F.LayerLo;
    span.Hi = F.LayerHi;
    span.Any = F.LayerAny;
    last = kept;
    from = kept->NextBlock();
  }
  for (THtLineBlock* b = from; b; b = b->NextBlock()) {
    AddChildWalkSteps(1);
    last = b;
    if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd)) continue;
    if (b->Flags.Contains(trfText)) {
      span.Add(TextBlockLayer(E, b));
    } else if (b->E == E) {
      span.Any = true;
    } else if (b->E && b->E->Flags.Contains(efVisible)) {
      span.Add(LayerSpanOf(b->E));
    }
  }
  F.LayerLo = span.Lo;
  F.LayerHi = span.Hi;
  F.LayerAny = span.Any;
  F.LayerVersion = version;
  F.LayerStylesVersion = styles;
  F.LayerLast = last;
  F.LayerLastLine = last ? last->Line : -1;
  F.LayerKeep = std::numeric_limits<Integer>::max();
  return span;
}

TLayerSpan LayerSpanOf(TElement* E) {
  TLayerSpan span;
  const TBaseElementStyle* s = E->BaseStyle();
  if (!s) return span;  // Draw paints nothing without a style
  if (E->ClassType() != TElement::ClassRef()) {
    span.Any = true;
    return span;
  }
  span.Add(s->ZIndex);
  if (E->Flags.Contains(efStackingContext)) return span;
  // A box that clips sets its clip in the passes below its own layer too (every pass when it is positioned): those
  // passes reach it as before.
  if (OverflowClips(s)) {
    if (s->Position() != epStatic) span.Any = true;
    span.Lo = std::numeric_limits<Integer>::min();
  }
  if (E->SelfFlow) span.Add(FlowLayerSpan(E, *E->SelfFlow));
  return span;
}

// The layer of a block of P's flow: the span of what the pass reaching it paints.
TLayerSpan BlockLayerSpan(const TElement* Painter, THtLineBlock* B) {
  TLayerSpan span;
  if (B->Flags.Contains(trfHidden) || B->Flags.Contains(trfInlineEnd)) return span;
  if (B->Flags.Contains(trfText)) {
    span.Add(TextBlockLayer(Painter, B));
  } else if (B->E == Painter) {
    span.Any = true;
  } else if (B->E && B->E->Flags.Contains(efVisible)) {
    span = LayerSpanOf(B->E);
  }
  return span;
}

Boolean DrawThroughLayerWalk(TFlowPaint& P, const TLayerSpan& Span, Integer Z);

// One block of a layer pass; P.Block may move on over the text runs merged with it.
void DrawLayerBlockUncontained(TFlowPaint& P, Integer Z, Boolean Merged) {
  THtLineBlock* b = P.Block;
  if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd)) return;
  if (b->Flags.Contains(trfText)) {
    if (TextBlockLayer(P.E, b) != Z) return;
    if (Merged) {
      // A space where the line ends is not painted.
      if (b->Flags.Contains(trfSpace) && b->NextBlock() && b->NextBlock()->Line != b->Line) return;
      DrawTextRuns(P);
    } else if (b->E) {
      b->E->DrawChildAtRun(P.Flow, b, P.DI);
    }
    return;
  }
  if (b->E && b->E->Flags.Contains(efVisible)) {
    if (b->E != P.E && LayerSpansUsable(b->E)) {
      const TLayerSpan span = LayerSpanOf(b->E);
      if (!span.Reaches(Z) || DrawThroughLayerWalk(P, span, Z)) return;
    }
    b->E->DrawChildAtRun(P.Flow, b, P.DI);
  }
}

void DrawLayerBlock(TFlowPaint& P, Integer Z, Boolean Merged) {
  PaintContained([&] { DrawLayerBlockUncontained(P, Z, Merged); });
}

void DrawLayerBlocksFrom(TFlowPaint& P, THtLineBlock* First, Integer Z, Boolean Merged) {
  for (P.Block = First; P.Block; P.Block = P.Block->NextBlock()) DrawLayerBlock(P, Z, Merged);
}

// The vertical stretch of the flow's coordinates (before the pass's offset CY) that can reach the surface's clip
// rectangle: False when the surface's matrix does not keep vertical order (rotated, skewed or flipped).
Boolean FlowSpanInView(const TFlowPaint& P, Single& Top, Single& Bottom) {
  THtCanvas* c = P.Surface;
  const THtMatrixData* m = c ? c->CurrentMatrix() : nullptr;
  if (!m || m->m12() != 0 || m->m21() != 0 || !(m->m22() > 0) || !std::isfinite(m->m22()) || !std::isfinite(m->dy()))
    return false;
  // Two device pixels beyond the clip cover the rounding of DocumentRectInView.
  const TRect& clip = c->Scene.ClipRect;
  Top = (static_cast<Single>(clip.Top) - 2 - m->dy()) / m->m22() - P.DI.CY;
  Bottom = (static_cast<Single>(clip.Bottom) + 2 - m->dy()) / m->m22() - P.DI.CY;
  return std::isfinite(Top) && std::isfinite(Bottom);
}

// The cull index of a long flow: which blocks Draw itself would skip when out of view (a plain block box that
// clips both axes, so that its Draw tests its own rectangle before anything else), with the vertical extent of
// that test, in flow order. Prefix maxima of the bottoms and suffix minima of the tops make the blocks that can be
// in view one window found by two binary searches; the other blocks are always visited. Made once per layout
// version and style version (a style pass alone may give a box a shadow or lift its clip), so a frame of a long chat
// visits the balloons near the view and not the others.
}  // namespace

// The blocks of a long flow by layer: those of one layer in (layer, index) order, the others (boxes whose span
// holds several layers) apart.
struct TFlowLayerIndex {
  Cardinal Version = 0;
  Cardinal StylesVersion = 0;
  Boolean OneLayer = false;  // every block that paints anything paints in one layer: nothing kept
  // That layer, once a block paints in it; the last block taken in and its line (KeptHeadEnd).
  Boolean Painted = false;
  Integer Layer = 0;
  const THtLineBlock* Last = nullptr;
  Integer LastLine = -1;
  std::vector<THtLineBlock*> Blocks;
  std::vector<std::pair<Integer, uint32_t>> ByLayer;
  std::vector<uint32_t> Wide;
  std::vector<std::pair<Integer, Integer>> WideSpans;  // least and greatest layer (the whole range for any)
};

struct TFlowPaintIndex {
  Cardinal Version = 0;
  Cardinal StylesVersion = 0;
  std::vector<THtLineBlock*> Blocks;
  std::vector<Single> Tops;           // of each cullable block (+infinity for the others)
  std::vector<Single> MaxBottom;      // of the cullable blocks up to each index
  std::vector<Single> MinTop;         // of the cullable blocks from each index on
  std::vector<uint32_t> AlwaysDrawn;  // indexes of the other blocks, ascending
};

namespace {

// A box that a layer pass other than its own only passes through (see PassesLayersThrough) and the flow paint its
// pass-through Draw sets up, which every such pass sets up alike.
struct TLayerWalkOwner {
  TFlowPaint P;  // the pass's layer is filled in by each pass
  Boolean Merged = false;
  Single CurX = 0, CurY = 0;
  uint32_t Parent = UINT32_MAX;  // the owner whose flow holds this one's box; none for the first
  THtLineBlock* At = nullptr;    // this one's box's block in that flow
  Integer Layer = 0;             // the box's own layer, whose pass paints it whole
};

// What the layer passes of one paint meet below a box that they pass through: the blocks that a pass paints or
// enters as a whole box (entries), in the order the walk down through every pass-through box would meet them. A
// pass takes the entries of its layer and of the boxes whose span holds several, instead of walking down from the
// box again: a chain of nested boxes that each open a layer costs each pass its own boxes, not the chain above them.
struct TLayerWalk {
  const THtDocument* Doc = nullptr;
  const TElement* Box = nullptr;  // the box recorded
  Integer PaintCount = 0;
  Cardinal Version = 0, StylesVersion = 0;
  Single In[4] = {};      // the offsets the walk came in with
  Single Matrix[6] = {};  // the surface's matrix then (the view tests of the boxes passed through read it)
  std::vector<TLayerWalkOwner> Owners;
  std::vector<THtLineBlock*> Blocks;  // of each entry
  std::vector<uint32_t> EntryOwner;   // the owner whose flow holds it
  std::vector<uint32_t> Seq;          // where in that flow's chain
  std::vector<std::pair<Integer, uint32_t>> ByLayer;  // (layer, entry) of the entries of one layer, sorted
  std::vector<uint32_t> Wide;                         // the entries of several layers
  std::vector<std::pair<Integer, Integer>> WideSpans;
};

constexpr size_t kIndexedFlowBlocks = 64;

Boolean Cullable(const TElement* Painter, const THtLineBlock* B, TRectF& R) {
  TElement* e = B->E;
  if (!e || B->Flags.Contains(trfText) || e->ClassType() != TElement::ClassRef() || e->Container != Painter ||
      !e->Flags.Contains(efVisible) || !e->Document || e == e->Document->BodyElement)
    return false;
  TElementStyle* s = e->Style();
  if (!s || s->Display() == dsInline || s->Display() == dsNone || s->Visibility == cvHidden ||
      s->Position() == epRunning)
    return false;
  if (s->OverflowX() == eoHidden && s->OverflowY() == eoHidden) {
    R = BoxViewRect(e, s);
  } else {
    // A static block that clips nothing: out of view, Draw paints none of its own box (its view rectangle is out),
    // and its content's walk stops at the content rectangle of its flow (no out-of-flow descendants). Both tests
    // read the same rectangles as here.
    if (s->Display() != dsBlock || s->Position() != epStatic || s->OverflowX() != eoVisible ||
        s->OverflowY() != eoVisible || s->HasTransform() || e->IsReplacedElement() ||
        e->Flags.Contains(efHasOutOfFlowElements) || e->Flags.Contains(efDesignerSelected) ||
        e->Flags.Contains(efStackingContext))
      return false;
    R = BoxViewRect(e, s);
    if (e->SelfFlow && e->SelfFlow->FirstBlock) {
      const TRectF c = Shifted(e->SelfFlow->ContentRect, e->OuterRect.Left, e->OuterRect.Top);
      R.Top = std::min(R.Top, c.Top);
      R.Bottom = std::max(R.Bottom, c.Bottom);
    }
  }
  return std::isfinite(R.Top) && std::isfinite(R.Bottom);
}

std::shared_ptr<const TFlowPaintIndex> PaintIndexOf(TFlowPaint& P) {
  TFlow& f = *P.Flow;
  THtDocument* doc = P.E->Document;
  if (!doc || doc->Calculating || doc->BeforeElementDraw) return nullptr;
  if (f.PaintIndex && f.PaintIndex->Version == doc->Passes().PositionsVersion &&
      f.PaintIndex->StylesVersion == doc->Passes().StylesVersion)
    return f.PaintIndex;
  size_t n = 0;
  for (THtLineBlock* b = f.FirstBlock; b && n < kIndexedFlowBlocks; b = b->NextBlock()) ++n;
  if (n < kIndexedFlowBlocks) {
    f.PaintIndex.reset();
    return nullptr;
  }
  // The head of the flow whose lines the layouts since the last index kept, with no style pass after the last of
  // them, stands as the last index saw it: its entries are taken over (the tail's suffix minima are made again).
  // An index no paint holds any more is cut back and extended where it stands, so that an append to a long chat
  // costs the new blocks alone.
  THtLineBlock* from = f.FirstBlock;
  std::shared_ptr<TFlowPaintIndex> idx;
  size_t keep = 0;
  if (const TFlowPaintIndex* old = f.PaintIndex.get();
      old && f.PaintKeep > 0 && f.PaintStylesVersion == doc->Passes().StylesVersion && !old->Blocks.empty() &&
      old->Blocks.front() == f.FirstBlock) {
    keep = std::min(static_cast<size_t>(f.PaintKeep), old->Blocks.size());
    if (f.PaintIndex.use_count() == 1) {
      idx = std::const_pointer_cast<TFlowPaintIndex>(f.PaintIndex);
      idx->Blocks.resize(keep);
      idx->Tops.resize(keep);
      idx->MaxBottom.resize(keep);
      while (!idx->AlwaysDrawn.empty() && idx->AlwaysDrawn.back() >= keep) idx->AlwaysDrawn.pop_back();
      idx->MinTop.resize(keep);
    } else {
      idx = std::make_shared<TFlowPaintIndex>();
      idx->Blocks.assign(old->Blocks.begin(), old->Blocks.begin() + static_cast<std::ptrdiff_t>(keep));
      idx->Tops.assign(old->Tops.begin(), old->Tops.begin() + static_cast<std::ptrdiff_t>(keep));
      idx->MaxBottom.assign(old->MaxBottom.begin(), old->MaxBottom.begin() + static_cast<std::ptrdiff_t>(keep));
      idx->MinTop.assign(old->MinTop.begin(), old->MinTop.begin() + static_cast<std::ptrdiff_t>(keep));
      for (uint32_t a : old->AlwaysDrawn)
        if (a < keep) idx->AlwaysDrawn.push_back(a);
    }
    from = idx->Blocks.back()->NextBlock();
  } else {
    idx = std::make_shared<TFlowPaintIndex>();
  }
  idx->Version = doc->Passes().PositionsVersion;
  idx->StylesVersion = doc->Passes().StylesVersion;
  for (THtLineBlock* b = from; b; b = b->NextBlock()) {
    AddChildWalkSteps(1);
    const uint32_t i = static_cast<uint32_t>(idx->Blocks.size());
    idx->Blocks.push_back(b);
    TRectF r;
    Single top = std::numeric_limits<Single>::infinity(), bottom = -top;
    if (Cullable(P.E, b, r)) {
      top = r.Top;
      bottom = r.Bottom;
      // The walk that drew every block marked each reached box as drawn, which hit testing reads.
      b->E->Flags.Include(efDrawn);
    } else {
      idx->AlwaysDrawn.push_back(i);
    }
    idx->MaxBottom.push_back(i == 0 ? bottom : std::max(idx->MaxBottom.back(), bottom));
    idx->Tops.push_back(top);
  }
  // Suffix minima: the new entries', then the kept ones' until one stands as it was (those before it then do too).
  const std::vector<Single>& tops = idx->Tops;
  idx->MinTop.resize(tops.size());
  Single low = std::numeric_limits<Single>::infinity();
  for (size_t i = tops.size(); i-- > keep;) idx->MinTop[i] = low = std::min(low, tops[i]);
  for (size_t i = keep; i-- > 0;) {
    low = std::min(low, tops[i]);
    if (idx->MinTop[i] == low) break;
    idx->MinTop[i] = low;
  }
  f.PaintIndex = idx;
  f.PaintKeep = std::numeric_limits<Integer>::max();
  return idx;
}

std::shared_ptr<const TFlowLayerIndex> LayerIndexOf(TFlowPaint& P) {
  TFlow& f = *P.Flow;
  THtDocument* doc = P.E->Document;
  if (!LayerSpansUsable(P.E)) return nullptr;
  const Cardinal version = doc->Passes().PositionsVersion, styles = doc->Passes().StylesVersion;
  if (f.LayerIndex && f.LayerIndex->Version == version && f.LayerIndex->StylesVersion == styles) return f.LayerIndex;
  size_t n = 0;
  for (THtLineBlock* b = f.FirstBlock; b && n < kIndexedFlowBlocks; b = b->NextBlock()) ++n;
  if (n < kIndexedFlowBlocks) {
    f.LayerIndex.reset();
    return nullptr;
  }
  auto idx = std::make_shared<TFlowLayerIndex>();
  idx->Version = version;
  idx->StylesVersion = styles;
  Boolean first = true, one = true;
  Integer layer = 0;
  THtLineBlock* from = f.FirstBlock;
  // The head of an index of one layer that the layouts since kept: only the blocks after it are asked, and the
  // index stays one of one layer while they paint in it too (otherwise the whole chain is asked).
  if (const TFlowLayerIndex* old = f.LayerIndex.get(); old && old->OneLayer)
    if (THtLineBlock* kept = KeptHeadEnd(f, f.LayerIndexKeep, old->Last, old->LastLine, styles)) {
      first = !old->Painted;
      layer = old->Layer;
      idx->Last = kept;
      from = kept->NextBlock();
    }
  for (THtLineBlock* b = from; b; b = b->NextBlock()) {
    AddChildWalkSteps(1);
    idx->Last = b;
    if (from != f.FirstBlock && !one) break;
    const uint32_t i = static_cast<uint32_t>(idx->Blocks.size());
    idx->Blocks.push_back(b);
    const TLayerSpan span = BlockLayerSpan(P.E, b);
    if (span.Single()) {
      idx->ByLayer.emplace_back(span.Lo, i);
      if (!first && span.Lo != layer) one = false;
      layer = span.Lo;
      first = false;
    } else if (span.Any || span.Lo <= span.Hi) {
      idx->Wide.push_back(i);
      idx->WideSpans.emplace_back(span.Any ? INT32_MIN : span.Lo, span.Any ? INT32_MAX : span.Hi);
      one = false;
    }
  }
  if (!one && from != f.FirstBlock) {
    // A block after the kept head paints in another layer: the index of the whole chain is made.
    f.LayerIndex.reset();
    return LayerIndexOf(P);
  }
  if (one) {
    idx->OneLayer = true;
    idx->Blocks = {};
    idx->ByLayer = {};
  } else {
    std::sort(idx->ByLayer.begin(), idx->ByLayer.end());
  }
  idx->Painted = !first;
  idx->Layer = layer;
  idx->LastLine = idx->Last ? idx->Last->Line : -1;
  f.LayerIndex = idx;
  f.LayerIndexKeep = std::numeric_limits<Integer>::max();
  return idx;
}

// A pass over the blocks of a long flow that may paint in layer Z, from its layer index; False when most blocks
// may (the pass then walks the flow as usual, with its cull index).
Boolean DrawLayerPassByLayer(TFlowPaint& P, const TFlowLayerIndex& L, Integer Z, Boolean Merged) {
  if (L.OneLayer) return false;
  const auto first = std::lower_bound(L.ByLayer.begin(), L.ByLayer.end(), std::make_pair(Z, uint32_t{0}));
  const auto last = std::upper_bound(first, L.ByLayer.end(), std::make_pair(Z, UINT32_MAX));
  const size_t single = static_cast<size_t>(last - first);
  if ((single + L.Wide.size()) * 2 >= L.Blocks.size()) return false;
  std::vector<uint32_t> order;
  order.reserve(single + L.Wide.size());
  for (auto it = first; it != last; ++it) order.push_back(it->second);
  const size_t mid = order.size();
  for (size_t k = 0; k < L.Wide.size(); ++k)
    if (L.WideSpans[k].first <= Z && Z <= L.WideSpans[k].second) order.push_back(L.Wide[k]);
  std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(mid), order.end());
  THtDocument* doc = P.E->Document;
  const Cardinal version = L.Version, stylesVersion = L.StylesVersion;
  const size_t n = L.Blocks.size();
  size_t done = 0;  // blocks before this one are painted (text runs merge over several)
  for (uint32_t i : order) {
    if (i < done) continue;
    P.Block = L.Blocks[i];
    DrawLayerBlock(P, Z, Merged);
    // The pass changed the layout or the styles under the index: the rest is walked through the chain.
    if (doc->Passes().PositionsVersion != version || doc->Passes().StylesVersion != stylesVersion) {
      if (P.Block) DrawLayerBlocksFrom(P, P.Block->NextBlock(), Z, Merged);
      return true;
    }
    size_t j = i;
    while (j < n && L.Blocks[j] != P.Block) ++j;
    done = j < n ? j + 1 : i + 1;
  }
  return true;
}

// ---- Layer walks: the passes through boxes that only pass them on ------------------------------------------------
//
// A relative box without a z-index opens a layer one above its container's, so boxes nested n deep make n layer
// passes, and every pass walked down through all the boxes above the one of its layer: n squared box visits. A box
// that a pass other than its own merely passes through (no clip, transform or hiding, a short flow of its own) does
// the same in every such pass of one paint: its offsets, its view test and its flow paint stand as they were. The
// first pass that passes through it records, through the same Draw calls with a layer no box has, what lies below
// it, and every pass of the paint draws from that record the entries of its layer.

constexpr Integer kRecordLayer = std::numeric_limits<Integer>::min();  // the layer of a recording walk

struct TLayerWalkRecorder {
  TLayerWalk* W = nullptr;
  uint32_t Current = UINT32_MAX;                // the owner whose flow is being recorded
  THtLineBlock* At = nullptr;                   // the block of the box whose flow is recorded next
  std::unordered_map<Integer, Integer> Chain;  // the layers of the owners above (painted whole in their passes)
};

thread_local TLayerWalkRecorder* tRecorder = nullptr;

// The records of the paint under way, by the flow of the box recorded (a paint of another document or another
// paint drops them).
thread_local std::unordered_map<const TFlow*, std::shared_ptr<const TLayerWalk>> tLayerWalks;
thread_local Integer tLayerWalksMade = 0;
thread_local Integer tLayerPassDepth = 0;  // stacking contexts whose layer passes are under way

// The layer passes of a stacking context: records are made and used only inside them, and go when the outermost
// ends.
class TLayerPassScope {
 public:
  TLayerPassScope() { ++tLayerPassDepth; }
  ~TLayerPassScope() {
    if (--tLayerPassDepth == 0) tLayerWalks.clear();
  }
  TLayerPassScope(const TLayerPassScope&) = delete;
  TLayerPassScope& operator=(const TLayerPassScope&) = delete;
};

// Whether a pass other than E's own layer's does nothing at E but walk its flow, the same way in each such pass.
Boolean PassesLayersThrough(TElement* E) {
  if (E->ClassType() != TElement::ClassRef() || !LayerSpansUsable(E)) return false;
  TElementStyle* s = E->Style();
  if (!s || s->ZIndex == kRecordLayer || E->Flags.Contains(efStackingContext) || E->Flags.Contains(efDragMoved) ||
      E->Flags.Contains(efDesignerSelected))
    return false;
  const TDisplayStyle display = s->Display();
  const TElementPosition pos = s->Position();
  if ((display != dsBlock && display != dsInlineBlock && display != dsListItem) ||
      (pos != epStatic && pos != epRelative) || s->Visibility == cvHidden || OverflowClips(s) || s->HasTransform() ||
      !E->SelfFlow)
    return false;
  // A box whose words the spell-check handler has not been asked about yet is asked when a pass first paints its
  // flow; a recording walk through it would ask ahead of that pass (the handler may answer or change the document
  // differently then).
  const THtDocument* doc = E->Document;
  if (!E->Flags.Contains(efSpellChecked) && doc && doc->SpellChecking && doc->OnSpellCheck) return false;
  // A long flow paints through its indexes.
  size_t n = 0;
  for (THtLineBlock* b = E->SelfFlow->FirstBlock; b && n < kIndexedFlowBlocks; b = b->NextBlock()) ++n;
  return n < kIndexedFlowBlocks;
}

void AddLayerWalkEntry(TLayerWalkRecorder& R, uint32_t Owner, uint32_t Seq, THtLineBlock* B, const TLayerSpan& Span) {
  TLayerWalk& w = *R.W;
  const uint32_t i = static_cast<uint32_t>(w.Blocks.size());
  if (Span.Single()) {
    if (R.Chain.count(Span.Lo)) return;
    w.ByLayer.emplace_back(Span.Lo, i);
  } else if (Span.Any || Span.Lo <= Span.Hi) {
    w.Wide.push_back(i);
    w.WideSpans.emplace_back(Span.Any ? INT32_MIN : Span.Lo, Span.Any ? INT32_MAX : Span.Hi);
  } else {
    return;
  }
  w.Blocks.push_back(B);
  w.EntryOwner.push_back(Owner);
  w.Seq.push_back(Seq);
}

// The pass-through Draw of P.E reached its flow: its blocks become entries, and the boxes below that pass layers
// through are recorded where they stand.
void RecordLayerWalkOwner(TLayerWalkRecorder& R, TFlowPaint& P, Boolean Merged) {
  TLayerWalk& w = *R.W;
  const uint32_t owner = static_cast<uint32_t>(w.Owners.size());
  const TBaseElementStyle* own = P.E->BaseStyle();
  w.Owners.push_back(
      TLayerWalkOwner{P, Merged, P.Flow->CurX, P.Flow->CurY, R.Current, R.At, own ? own->ZIndex : 0});
  uint32_t seq = 0;
  for (THtLineBlock* b = P.Flow->FirstBlock; b; b = b->NextBlock(), ++seq) {
    if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd)) continue;
    TElement* e = b->E;
    if (b->Flags.Contains(trfText) || e == P.E) {
      AddLayerWalkEntry(R, owner, seq, b, BlockLayerSpan(P.E, b));
      continue;
    }
    if (!e || !e->Flags.Contains(efVisible)) continue;
    if (!PassesLayersThrough(e)) {
      AddLayerWalkEntry(R, owner, seq, b, LayerSpanOf(e));
      continue;
    }
    // Painted whole in its own layer's pass; every other pass goes through it.
    const Integer z = e->BaseStyle()->ZIndex;
    TLayerSpan self;
    self.Add(z);
    AddLayerWalkEntry(R, owner, seq, b, self);
    ++R.Chain[z];
    const uint32_t up = R.Current;
    R.Current = owner;
    R.At = b;
    THtDrawInfo di = P.DI;
    di.ZIndex = kRecordLayer;
    PaintContained([&] { e->DrawChildAtRun(P.Flow, b, di); });
    R.Current = up;
    if (--R.Chain[z] == 0) R.Chain.erase(z);
  }
}

// Whether the pass of layer Z paints one of the owners from Owner up whole (and with it what the entry holds).
Boolean OwnerPaintedWhole(const TLayerWalk& W, uint32_t Owner, Integer Z) {
  for (uint32_t o = Owner; o != UINT32_MAX; o = W.Owners[o].Parent)
    if (W.Owners[o].Layer == Z) return true;
  return false;
}

void DrawLayerWalkPass(const TLayerWalk& W, Integer Z, THtDocument* Doc) {
  const auto first = std::lower_bound(W.ByLayer.begin(), W.ByLayer.end(), std::make_pair(Z, uint32_t{0}));
  const auto last = std::upper_bound(first, W.ByLayer.end(), std::make_pair(Z, UINT32_MAX));
  std::vector<uint32_t> order;
  order.reserve(static_cast<size_t>(last - first));
  for (auto it = first; it != last; ++it) order.push_back(it->second);
  const size_t mid = order.size();
  for (size_t k = 0; k < W.Wide.size(); ++k)
    if (W.WideSpans[k].first <= Z && Z <= W.WideSpans[k].second && !OwnerPaintedWhole(W, W.EntryOwner[W.Wide[k]], Z))
      order.push_back(W.Wide[k]);
  std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(mid), order.end());
  // Text runs merge over the blocks after their first: those are skipped, owner by owner.
  std::unordered_map<uint32_t, uint32_t> doneBefore;
  for (uint32_t i : order) {
    const uint32_t owner = W.EntryOwner[i];
    if (auto it = doneBefore.find(owner); it != doneBefore.end() && W.Seq[i] < it->second) continue;
    const TLayerWalkOwner& o = W.Owners[owner];
    TFlowPaint p = o.P;
    p.DI.ZIndex = Z;
    p.Flow->CurX = o.CurX;
    p.Flow->CurY = o.CurY;
    p.Block = W.Blocks[i];
    DrawLayerBlock(p, Z, o.Merged);
    // The pass changed the layout or the styles under the record: what it names may be gone. The rest of the pass
    // walks the flows on from where it stands, each owner's from the block after the box it was in, as the walk
    // down through the boxes would have gone on.
    if (Doc->Passes().PositionsVersion != W.Version || Doc->Passes().StylesVersion != W.StylesVersion) {
      THtLineBlock* from = p.Block ? p.Block->NextBlock() : nullptr;
      for (uint32_t up = owner; up != UINT32_MAX; up = W.Owners[up].Parent) {
        const TLayerWalkOwner& u = W.Owners[up];
        if (from) {
          TFlowPaint q = u.P;
          q.DI.ZIndex = Z;
          q.Flow->CurX = u.CurX;
          q.Flow->CurY = u.CurY;
          DrawLayerBlocksFrom(q, from, Z, u.Merged);
        }
        from = u.At ? u.At->NextBlock() : nullptr;
      }
      return;
    }
    if (p.Block != W.Blocks[i]) {
      uint32_t seq = W.Seq[i];
      for (THtLineBlock* b = W.Blocks[i]; b && b != p.Block; b = b->NextBlock()) ++seq;
      doneBefore[owner] = seq + 1;
    }
  }
}

// The pass of layer Z reached the box of P.Block, whose span Span reaches Z: when the box only passes the pass
// through, the pass draws the entries of its layer from the paint's record of the box (made here once) and says so.
Boolean DrawThroughLayerWalk(TFlowPaint& P, const TLayerSpan& Span, Integer Z) {
  THtLineBlock* b = P.Block;
  TElement* c = b->E;
  // A box whose layers lie close together is walked through faster than recorded (most boxes: asked first).
  if (LayerWalkMinSpan() < 0 || static_cast<Int64>(Span.Hi) - Span.Lo < LayerWalkMinSpan()) return false;
  if (tRecorder || Z == kRecordLayer || !P.Surface || tLayerPassDepth == 0) return false;
  if (!PassesLayersThrough(c) || c->BaseStyle()->ZIndex == Z) return false;
  THtDocument* doc = c->Document;
  const THtMatrixData* m = P.Surface->CurrentMatrix();
  if (!m) return false;
  const Single in[4] = {P.DI.CX, P.DI.CY, P.DI.ACX, P.DI.ACY};
  const Single matrix[6] = {m->m11(), m->m12(), m->m21(), m->m22(), m->dx(), m->dy()};
  const auto same = [&](const TLayerWalk& W) {
    return W.Doc == doc && W.PaintCount == doc->PaintCount && W.Version == doc->Passes().PositionsVersion &&
           W.StylesVersion == doc->Passes().StylesVersion;
  };
  if (!tLayerWalks.empty() && !same(*tLayerWalks.begin()->second)) tLayerWalks.clear();
  std::shared_ptr<const TLayerWalk> walk;
  if (auto it = tLayerWalks.find(c->SelfFlow.get()); it != tLayerWalks.end()) walk = it->second;
  if (!walk || walk->Box != c || !std::equal(in, in + 4, walk->In) || !std::equal(matrix, matrix + 6, walk->Matrix)) {
    auto w = std::make_shared<TLayerWalk>();
    w->Doc = doc;
    w->Box = c;
    w->PaintCount = doc->PaintCount;
    w->Version = doc->Passes().PositionsVersion;
    w->StylesVersion = doc->Passes().StylesVersion;
    std::copy(in, in + 4, w->In);
    std::copy(matrix, matrix + 6, w->Matrix);
    TLayerWalkRecorder recorder;
    recorder.W = w.get();
    ++recorder.Chain[c->BaseStyle()->ZIndex];
    struct TRecording {
      explicit TRecording(TLayerWalkRecorder* R) { tRecorder = R; }
      ~TRecording() { tRecorder = nullptr; }
    } recording(&recorder);
    THtDrawInfo di = P.DI;
    di.ZIndex = kRecordLayer;
    PaintContained([&] { c->DrawChildAtRun(P.Flow, b, di); });
    std::sort(w->ByLayer.begin(), w->ByLayer.end());
    // The recording walk itself may have changed the layout (a handler): the pass then goes on as before.
    if (doc->Passes().PositionsVersion != w->Version || doc->Passes().StylesVersion != w->StylesVersion) return false;
    ++tLayerWalksMade;
    if (!tLayerWalks.empty() && !same(*tLayerWalks.begin()->second)) tLayerWalks.clear();
    if (c->SelfFlow) tLayerWalks[c->SelfFlow.get()] = w;
    walk = std::move(w);
  }
  DrawLayerWalkPass(*walk, Z, doc);
  return true;
}

void DrawLayerPass(TFlowPaint& P, Integer Z, Boolean SimpleLayouts) {
  P.DI.ZIndex = Z;
  TBaseElementStyle* own = P.E->BaseStyle();
  const Boolean merged = (P.TextLayouts || SimpleLayouts) && own && own->NoTextShadow();
  if (Z == kRecordLayer && tRecorder) {
    RecordLayerWalkOwner(*tRecorder, P, merged);
    return;
  }
  if (const std::shared_ptr<const TFlowLayerIndex> layers = P.Flow->FirstBlock ? LayerIndexOf(P) : nullptr;
      layers && DrawLayerPassByLayer(P, *layers, Z, merged))
    return;
  const std::shared_ptr<const TFlowPaintIndex> idx = P.Flow->FirstBlock ? PaintIndexOf(P) : nullptr;
  Single top = 0, bottom = 0;
  if (!idx || !FlowSpanInView(P, top, bottom)) {
    DrawLayerBlocksFrom(P, P.Flow->FirstBlock, Z, merged);
    return;
  }
  const size_t n = idx->Blocks.size();
  const size_t lo = static_cast<size_t>(
      std::lower_bound(idx->MaxBottom.begin(), idx->MaxBottom.end(), top) - idx->MaxBottom.begin());
  const size_t hi = static_cast<size_t>(
      std::upper_bound(idx->MinTop.begin(), idx->MinTop.end(), bottom) - idx->MinTop.begin());
  THtDocument* doc = P.E->Document;
  const Cardinal version = idx->Version, stylesVersion = idx->StylesVersion;
  size_t done = 0;  // blocks before this one are painted (text runs merge over several)
  // False when the pass changed the layout or the styles under the index: the rest is walked through the chain, as
  // without one.
  const auto visit = [&](size_t i) -> Boolean {
    if (i < done) return true;
    P.Block = idx->Blocks[i];
    DrawLayerBlock(P, Z, merged);
    if (doc->Passes().PositionsVersion != version || doc->Passes().StylesVersion != stylesVersion) {
      if (P.Block) DrawLayerBlocksFrom(P, P.Block->NextBlock(), Z, merged);
      return false;
    }
    size_t j = i;
    while (j < n && idx->Blocks[j] != P.Block) ++j;
    done = j < n ? j + 1 : i + 1;
    return true;
  };
  size_t k = 0;
  const std::vector<uint32_t>& always = idx->AlwaysDrawn;
  for (; k < always.size() && always[k] < lo; ++k)
    if (!visit(always[k])) return;
  for (size_t i = lo; i < hi && i < n; ++i)
    if (!visit(i)) return;
  for (; k < always.size(); ++k)
    if (always[k] >= hi && !visit(always[k])) return;
}

// Paged output: the blocks of the current page in flow order, with the incoming layer.
void DrawPagedBlocks(TFlowPaint& P, Boolean SimpleLayouts) {
  TFlow& f = *P.Flow;
  THtLineBlock* b = f.FirstBlocktoPrint;
  if (b == f.LastBlocktoPrint) return;
  TElement* e = P.E;
  const Boolean link = e->Style() && e->Style()->CurrentPC.Contains(pcLink);
  if (link) e->DrawLinkRegion();
  Boolean continues = false;
  while (b && b != f.LastBlocktoPrint) {
    TElement* be = b->E;
    const Boolean skip = b->Flags.Contains(trfHidden) ||
                         (!b->Flags.Contains(trfText) && be && be->Style() && be->Style()->Position() == epRunning);
    if (!skip && be) {
      if (b->Flags.Contains(trfText) && (P.TextLayouts || SimpleLayouts)) {
        P.Block = b;
        PaintContained([&] { DrawTextRuns(P); });
        b = P.Block;
        be = b->E;
      } else {
        PaintContained([&] { be->DrawChildAtRun(P.Flow, b, P.DI); });
      }
      if (be) {
        if (!continues && !b->Flags.Contains(trfInlineEnd) && be->Flags.Contains(efCompletelyDrawn))
          f.FirstNonPrintedBlock = b->NextBlock();
        else if (!be->Flags.Contains(efCompletelyDrawn) && be->SelfFlow && be->Style() &&
                 be->Style()->Position() != epAbsolute && be->Style()->Position() != epRunning)
          continues = true;
      }
    }
    b = b->NextBlock();
  }
  if (link) {
    if (THtCanvas* c = SurfaceOf(e)) c->EndLink();
  }
  if (!continues) f.FirstNonPrintedBlock = f.LastBlocktoPrint;
}

}  // namespace

Integer& LayerWalkMinSpan() {
  static Integer span = 16;
  return span;
}

Integer LayerWalksMade() { return tLayerWalksMade; }

// ---- Before a pass ------------------------------------------------------------------------------------------------

namespace {
constexpr Integer kListedPrepChildren = 64;
constexpr Integer kNotListed = std::numeric_limits<Integer>::max();
}  // namespace

// Runs before every paint of an unpaged document: places the scroll bars of the subtree (and, in classes that
// override it, their hosted controls). A chat of ten thousand balloons has some hundred thousand elements and none
// of them has work here, so walking them all on every animation frame would cost more than painting the screen.
// The first walk visits everything and notes in FPaintPrepNeeded whether a subtree has work; later walks skip the
// subtrees without any. The notes outlive layouts: what can give a subtree work (a child inserted, scroll bars
// made) marks its way up (NotePaintPrepChanged), so appending a balloon costs its own subtree, not the chat. Only
// elements of the plain classes can be found without work (a subclass that overrides BeforePaint is always
// visited); text elements have none, because they refresh their selection range when they are painted. A hidden
// child is not visited but keeps its note in its parent's, so showing it again finds it.
void TElement::BeforePaint() {
  THtDocument* doc = Document;
  const Boolean full = !doc || doc->Calculating || doc->Passes().PaintPrepMade == 0;
  if (FOverflow) FOverflow->Updatepos();
  Boolean needed = FOverflow != nullptr ||
                   (ClassType() != TElement::ClassRef() && ClassType() != THtDocument::ClassRef());
  if (doc && this == doc && full) doc->Passes().PaintPrepLists.clear();
  const auto prepare = [&](TElement* c) {
    if (!c) return;
    // The list is made again: where the child stands in it is known again once it is placed.
    c->FPrepListedAt = kNotListed;
    if (!(c->Style() && c->Style()->Display() == dsNone) && (full || c->FPaintPrepNeeded)) c->BeforePaint();
    needed = needed || c->FPaintPrepNeeded;
  };
  const auto list = [&](std::vector<TElement*>& L, TElement* c) {
    c->FPrepListedAt = std::min(c->FPrepListedAt, static_cast<Integer>(L.size()));
    L.push_back(c);
  };
  TElementList* L = Elements();
  const Integer count = L ? L->Count() : 0;
  // A parent of many children (the conversation itself) notes which of them have work, so that later walks do not
  // meet the others one by one.
  const Boolean listed = doc && count >= kListedPrepChildren;
  std::vector<TElement*> withWork;
  if (listed && !full) {
    if (auto it = doc->Passes().PaintPrepLists.find(this); it != doc->Passes().PaintPrepLists.end()) {
      // A copy (the walk below may note lists of other parents), each child once.
      std::vector<TElement*> was = it->second;
      if (was.size() > 1) {
        std::sort(was.begin(), was.end());
        was.erase(std::unique(was.begin(), was.end()), was.end());
      }
      for (TElement* c : was) {
        prepare(c);
        if (c && c->FPaintPrepNeeded) list(withWork, c);
      }
      doc->Passes().PaintPrepLists[this] = std::move(withWork);
      FPaintPrepNeeded = needed;
      return;
    }
  }
  for (Integer k = 0; k < count; ++k) {
    TElement* c = L->GetElement(k);
    prepare(c);
    if (listed && c && c->FPaintPrepNeeded) list(withWork, c);
  }
  if (listed) doc->Passes().PaintPrepLists[this] = std::move(withWork);
  FPaintPrepNeeded = needed;
  if (doc && this == doc && full && !doc->Calculating) doc->Passes().PaintPrepMade = 1;
}

void NotePaintPrepChanged(TElement* E) {
  E->FPaintPrepNeeded = true;
  THtDocument* doc = E->Document;
  // Every element with a note has its place in its parent's list and a parent with a note, so the climb stops at
  // the first parent that had one. E itself may be new (notes start set) and is always placed; a parent lists a
  // child at most once in a row here, and the walk drops the rare repeats.
  for (TElement *c = E, *p = E->Parent(); p; c = p, p = p->Parent()) {
    if (doc && !doc->Passes().PaintPrepLists.empty())
      if (auto it = doc->Passes().PaintPrepLists.find(p);
          it != doc->Passes().PaintPrepLists.end() && (it->second.empty() || it->second.back() != c)) {
        c->FPrepListedAt = std::min(c->FPrepListedAt, static_cast<Integer>(it->second.size()));
        it->second.push_back(c);
      }
    if (p->FPaintPrepNeeded) break;
    p->FPaintPrepNeeded = true;
  }
}

void ForgetPaintPrep(TElement* E, Boolean Own) {
  THtDocument* doc = E->Document;
  const Integer at = E->FPrepListedAt;
  E->FPrepListedAt = kNotListed;
  if (!doc || doc == E || doc->Passes().PaintPrepLists.empty()) return;
  if (Own) doc->Passes().PaintPrepLists.erase(E);
  TElement* p = E->Parent();
  if (!p || at == kNotListed) return;  // not in its parent's list
  auto it = doc->Passes().PaintPrepLists.find(p);
  if (it == doc->Passes().PaintPrepLists.end()) return;
  std::vector<TElement*>& L = it->second;
  // A child listed near the end (one just added, as the holder of a balloon's markup while it is parsed) leaves a
  // hole where it stood, so that the places the others know stay true. Otherwise the parent's list goes whole (its
  // next walk looks at each child once): taking one child out of a long list at a time would make emptying a parent
  // of many children with work quadratic.
  constexpr size_t kNearEnd = 64;
  if (at >= 0 && static_cast<size_t>(at) <= L.size() && L.size() - static_cast<size_t>(at) <= kNearEnd) {
    for (size_t i = static_cast<size_t>(at); i < L.size(); ++i)
      if (L[i] == E) L[i] = nullptr;
  } else {
    doc->Passes().PaintPrepLists.erase(it);
  }
}

// ---- Draw ---------------------------------------------------------------------------------------------------------

void TElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  if (!style || !Document) return;
  if (Document->BeforeElementDraw) Document->BeforeElementDraw(this);
  // 2. The element's own drawing offset.
  THtDrawInfo d = DI;
  AdjustDrawOffset(d);
  // 3. Paged output names the element's anchors once; hit testing reaches only what a paint reached.
  const Boolean paged = Document->Paged;
  if (paged && !Flags.Contains(efDrawn)) DrawAnchors();
  Flags.Include(efDrawn);
  // 4. Hidden elements and running elements outside paged output paint nothing (their controls hide).
  if (style->Visibility == cvHidden || (style->Position() == epRunning && !paged)) {
    if (SelfFlow) SelfFlow->FirstNonPrintedBlock = SelfFlow->LastBlocktoPrint;
    HideControls();
    return;
  }
  // 5. An element that hides its overflow both ways and lies out of view paints nothing.
  if (style->OverflowX() == eoHidden && style->OverflowY() == eoHidden && !IsInView(DI.CX, DI.CY)) return;
  // 6. The element's transform, restored afterwards.
  const TDisplayStyle display = style->Display();
  const Boolean transformed = display != dsInline || IsReplacedElement() || style->HasTransform();
  if (transformed && !ApplyTransform(d.CX, d.CY)) return;
  TTransformScope restore(transformed ? this : nullptr);
  // 7. Paged output notes the page the element starts on.
  if (paged && StartPage == -1) StartPage = Document->Page;
  // 8. An opacity is a fraction: a message's "opacity: 1.5" or "-3" is held to 0..1 (and one that is not a number
  // counts as opaque), so no product of nested opacities leaves that range or wraps a colour's alpha byte.
  TElement* parent = Parent();
  const Single base = parent && parent->BaseStyle() ? parent->BaseStyle()->CalculatedOpacity : Document->Opacity;
  style->CalculatedOpacity = UnitOpacity(style->Opacity()) * UnitOpacity(base);
  // 9. Paint by display: inline, table or block.
  switch (display) {
    case dsInline:
      if (d.ZIndex == style->ZIndex) DrawInline(Flow, d);
      break;
    case dsTable:
    case dsInlineTable:
      DrawTable(Flow, d);
      break;
    default:
      DrawBlock(Flow, d);
      break;
  }
}

// ---- DrawBlock ----------------------------------------------------------------------------------------------------

void TElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  if (!style) return;
  // 1. A nested stacking context is painted whole during the pass of its own layer.
  if (Flags.Contains(efStackingContext) && style->ZIndex != DI.ZIndex) return;
  if (OpacityIsZero(style->CalculatedOpacity)) return;
  const TDisplayStyle display = style->Display();
  const Boolean rowOrCell = display == dsTableRow || display == dsTableCell;
  // 2. Only the element's own layer paints its box.
  const Boolean ownLayer = style->ZIndex == DI.ZIndex;
  const Boolean shown =
      ownLayer && (Flags.Contains(efDesignerSelected) || display == dsTableRow || IsInView(DI.CX, DI.CY));
  // 3. A clipping box of no height shows nothing inside.
  const Boolean paged = IsPaged(this);
  const Boolean clips = OverflowClips(style);
  const Boolean collapsed = !paged && clips && BorderRect().Bottom - BorderRect().Top == 0;
  // 4. Filter, shadow, background and border.
  if (ownLayer && !collapsed && shown) {
    if (Declares(style, cspFilter)) DrawFilter(DI);
    Boolean shadowed = false, inset = false;
    if (Declares(style, cspBoxShadow) && !rowOrCell) {
      TElementShadow sh = style->BoxShadow();
      shadowed = !sh.IsEmpty();
      inset = sh.Inset;
    }
    const Boolean background = Flags.Contains(efHasBackground) && !rowOrCell;
    if (shadowed && inset) {
      if (background) FillBackground(DI);
      DrawBoxShadow(DI);
    } else {
      if (shadowed) DrawBoxShadow(DI);
      if (background) FillBackground(DI);
    }
    DrawBorder(DI);
    if (Declares(style, cspOutline) || Declares(style, cspOutlineStyle)) DrawOutline(DI);
  }
  // 5. Static elements do not clip the passes of layers above their own.
  std::unique_ptr<TSavedState> clip;
  if (clips) {
    TRectF r = Shifted(PaddingRect(), DI.CX, DI.CY);
    if (style->OverflowX() == eoVisible) {
      r.Left = -kNoClip;
      r.Right = kNoClip;
    }
    if (style->OverflowY() == eoVisible) {
      r.Top = -kNoClip;
      r.Bottom = kNoClip;
    }
    if (!RectInView(r)) return;
    THtCanvas* surface = SurfaceOf(this);
    if (surface && !collapsed && (style->Position() != epStatic || DI.ZIndex <= style->ZIndex)) {
      clip = std::make_unique<TSavedState>(surface);
      if (paged && !NotOnEarlierPage()) r.Top = 0;
      if (style->OverflowX() == eoHidden && style->OverflowY() == eoHidden && Declares(style, cspBorderTopLeftradius)) {
        std::unique_ptr<THtPath> path = CreateClipPath(r);
        surface->IntersectClip(path.get());
      } else {
        surface->IntersectClip(r);
      }
    }
  }
  // 6. The content.
  if (!collapsed) DrawInnerElements(Flow, DI);
  clip.reset();
  // 7. Designer marks and the box reflection.
  if (!shown || !ownLayer) return;
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  if (display == dsTableCell) DrawCellMarks(DI);
  if (Declares(style, cspBoxReflect)) DrawBoxReflect();
}

void TElement::DrawTable(TFlow* Flow, const THtDrawInfo& DI) { DrawBlock(Flow, DI); }

// ---- DrawInline ---------------------------------------------------------------------------------------------------

// The text of an inline element belongs to the flow of its block container, which paints it.
void TElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  if (!style) return;
  if (Flags.Contains(efHasBackground)) FillBackground(DI);
  if (Flags.Contains(efHasBorder)) DrawBorder(DI);
  if (Declares(style, cspOutline) || Declares(style, cspOutlineStyle)) DrawOutline(DI);
  if (IsReplacedElement()) DrawInnerElements(Flow, DI);
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  if (style->CurrentPC.Contains(pcLink)) DrawLinkRegion();
}

// ---- DrawInnerElements --------------------------------------------------------------------------------------------

void TElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  // 1. Nothing without a flow of blocks.
  if (!SelfFlow || !SelfFlow->FirstBlock) return;
  TFlow& flow = *SelfFlow;
  TElementStyle* style = Style();
  const TDisplayStyle display = style ? style->Display() : dsBlock;
  // 2. A list item's marker.
  if (display == dsListItem && style && DI.ZIndex == style->ZIndex) DrawListMarker(DI);
  // 3. Out-of-flow descendants may lie outside the content rectangle.
  const Boolean paged = IsPaged(this);
  if (!Flags.Contains(efHasOutOfFlowElements) && display != dsTableRow && display != dsTableRowGroup) {
    const TRectF r = Shifted(flow.ContentRect, DI.CX + OuterRect.Left, DI.CY + OuterRect.Top);
    if (!RectInView(r)) {
      if (paged) flow.FirstNonPrintedBlock = flow.LastBlocktoPrint;
      return;
    }
  }
  // 4. Spelling, once.
  if (!Flags.Contains(efSpellChecked)) ProcessSpellcheck();
  // 5. The content's origin, moved by the element's scroll offsets.
  const TRectF inner = InnerRect();
  flow.CurX = DI.CX + inner.Left;
  flow.CurY = DI.CY + inner.Top + VDelta;
  if (FOverflow) {
    flow.CurX -= static_cast<Single>(FOverflow->HOffset());
    flow.CurY -= static_cast<Single>(FOverflow->VOffset());
  }
  // 6. The paint pass over the flow.
  const THtCanvasFlags flags = Document && Document->CanvasClass() ? Document->CanvasClass()->GetFlags()
                                                                   : THtCanvasFlags();
  TFlowPaint p;
  p.E = this;
  p.Flow = &flow;
  p.Surface = SurfaceOf(this);
  p.TextLayouts = flags.Contains(hcfSupportsTextLayouts);
  const Boolean simpleLayouts = flags.Contains(hcfSupportsSimpleLayouts);
  // 7. The draw info of the content.
  p.DI = ContentDrawInfo(DI);
  // 8. Which runs merge into one text call: with justified text or word spacing, spaces merge too.
  // Text alignment is inherited, and reading it walks up to the ancestor that declares it: a flow asked once per
  // layer pass keeps the answer while the layout and the styles stand.
  const Cardinal positions = Document ? Document->Passes().PositionsVersion : 0;
  const Cardinal styles = Document ? Document->Passes().StylesVersion : 0;
  if (!Document || flow.MergePositionsVersion != positions || flow.MergeStylesVersion != styles) {
    const TElement* firstElement = flow.FirstBlock->E;
    flow.MergeSpaced = (style && style->TextAlign() == thJustify) ||
                       (firstElement && firstElement->BaseStyle() &&
                        Declares(firstElement->BaseStyle(), cspWordSpacing));
    flow.MergePositionsVersion = Document ? positions : 0;
    flow.MergeStylesVersion = Document ? styles : 0;
  }
  const Boolean spaced = flow.MergeSpaced;
  p.MergeMask = spaced ? THtTextRunFlags{trfText, trfSpace, trfBlank} : THtTextRunFlags{trfText};
  // 9. Paged output makes no layer passes.
  if (paged) {
    DrawPagedBlocks(p, simpleLayouts);
    return;
  }
  // 10. FZIndexes may change while children paint (a style pass started from a handler): walk a copy.
  if (Flags.Contains(efStackingContext) && !FZIndexes.empty()) {
    const std::vector<Integer> layers = FZIndexes;
    TLayerPassScope passes;
    for (Integer z : layers) DrawLayerPass(p, z, simpleLayouts);
  } else {
    DrawLayerPass(p, p.DI.ZIndex, simpleLayouts);
  }
}

// ---- DrawChildAtRun -----------------------------------------------------------------------------------------------

void TElement::DrawChildAtRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  if (!Style() || Style()->Display() != dsInline || Block == FirstRun()) {
    Draw(Flow, DI);
    return;
  }
  // A later run of a link closes the link region its first run opened.
  if (IsPaged(this) && Block && Block->E && Block->E->Style() && Block->E->Style()->CurrentPC.Contains(pcLink))
    if (THtCanvas* c = SurfaceOf(this)) c->EndLink();
}

// ---- Filter, reflection, anchors, links ---------------------------------------------------------------------------

void TElement::DrawFilter(const THtDrawInfo& DI) {
  TElementStyle* style = Style();
  THtCanvas* surface = SurfaceOf(this);
  const TCSSValue* v = style ? style->Filter() : nullptr;
  if (!surface || !v || v->Tokens.size() < 3 || LowerCase(v->Tokens[0].Name) != u"blur") return;
  const TRectF r = Shifted(BorderRect(), DI.CX, DI.CY);
  std::unique_ptr<THtPath> path = CreateClipPath(r);
  // The radius comes from a message's style sheet as written; the canvas holds the blur to what it can draw.
  Single radius = v->Tokens[2].AsFloat();
  if (!std::isfinite(radius)) radius = 0;
  surface->BlurRect(r, path.get(), radius);
}

void TElement::DrawBoxReflect() {}

namespace {

// Calls Fn with every line rectangle of E in surface coordinates.
template <class Fn>
void EachLineOnSurface(TElement* E, Fn&& F) {
  const Integer first = E->StartLine(), last = E->EndLine();
  const Single sx = E->SurfaceLeft(), sy = E->SurfaceTop();
  for (Integer l = first; l <= last; ++l) F(Shifted(E->Rects(l - first), sx, sy));
}

}  // namespace

void TElement::DrawAnchors() {
  THtCanvas* surface = SurfaceOf(this);
  if (!surface || !HasAttribute(u"id")) return;
  const String id = GetAttribute(u"id");
  EachLineOnSurface(this, [&](const TRectF& R) { surface->DrawLink(R, id, true); });
}

void TElement::DrawLinkRegion() {
  THtCanvas* surface = SurfaceOf(this);
  if (!surface || !IsPaged(this)) return;
  const String href = GetAttribute(u"href");
  surface->BeginLink(href, GetAttribute(u"title"));
  EachLineOnSurface(this, [&](const TRectF& R) { surface->DrawLink(R, href, false); });
}

// ---- Pages --------------------------------------------------------------------------------------------------------

Boolean TElement::IsOnPage(Integer APage) {
  const TBaseElementStyle* style = BaseStyle();
  if (!style || !Document) return true;
  const Integer v = style->Page();
  const THtDocument& d = *Document;
  if (v == 0) return true;
  if (v == 1) return d.Page == APage;
  if (v == d.ForcedPage + 1) return true;
  switch (v) {
    case -9991:
      return d.Flags.Contains(efCompletelyDrawn);
    case -9994:
      return !d.Flags.Contains(efCompletelyDrawn);
    case -9992:
      return ((Int64{d.Page} - APage + 1) & 1) != 0;
    case -9993:
      return ((Int64{d.Page} - APage + 1) & 1) == 0;
    default:
      break;
  }
  if (v < 0) return Int64{d.ForcedPage} + 1 >= -Int64{v};
  return false;
}

Boolean TElement::NotOnEarlierPage() {
  return !(Document && Document->Paged && StartPage >= 0 && StartPage < Document->Page);
}

void TElement::SetPageOrientation() {
  if (!Document) return;
  const String o = LowerCase(GetAttribute(u"orientation"));
  if (o == u"portrait")
    Document->FNextPageOrientation = coPortrait;
  else if (o == u"landscape")
    Document->FNextPageOrientation = coLandscape;
}

// ---- Culling ------------------------------------------------------------------------------------------------------

Boolean TElement::IsInView(Single AX, Single AY) {
  TElementStyle* style = Style();
  if (!style) return false;
  // 1. The body and running elements are always in view.
  if ((Document && this == Document->BodyElement) || style->Position() == epRunning) return true;
  TRectF r;
  if (style->Display() != dsInline) {
    // 2. A box: its own rectangle.
    r = BoxViewRect(this, style);
  } else if (IsReplacedElement()) {
    // 3. A replaced inline element: any of its blocks.
    if (!LineBlocks) return false;
    for (Integer i = 0; i < LineBlocks->Count(); ++i) {
      TRectF b = LineBlocks->GetBlock(i)->R();
      b.Top -= PaddingTop + BorderTop;
      b.Bottom = b.Top + CalcHeight();
      if (RectInView(Shifted(b, AX, AY))) return true;
    }
    return false;
  } else {
    // 4. An inline element always has its start and end blocks once laid out.
    if (!LineBlocks || LineBlocks->Count() == 0) return false;
    const THtLineBlock* first = LineBlocks->GetBlock(0);
    r = first->R();
    if (LineBlocks->Count() > 1) {
      const THtLineBlock* second = LineBlocks->GetBlock(1);
      const TRectF s = second->R();
      r.Right = std::max(r.Right, s.Right);
      r.Bottom = std::max(r.Bottom, s.Bottom);
      if (second->Line != first->Line) {
        r.Left = 0;
        r.Right = Container ? Container->CalcWidth() : r.Right;
      }
    }
  }
  // 5. In view when the rectangle is.
  return RectInView(Shifted(r, AX, AY));
}

// ---- Paths --------------------------------------------------------------------------------------------------------

std::unique_ptr<THtPath> TElement::CreateBorderPath(const TRectF& R, Boolean ForClip) {
  const THtPathClass cls = Document && Document->CanvasClass() ? Document->CanvasClass()->PathClass()
                                                               : static_cast<THtPathClass>(THtCustomPath::ClassRef());
  std::unique_ptr<THtPath> p = cls->Create(ForClip);
  p->SetFillModeWinding(true);
  const Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (w <= 0 || h <= 0) return p;
  TBaseElementStyle* s = BaseStyle();
  if (!s || s->BorderOneRadius(0, 0)) {
    p->AddRectangle(R.Left, R.Top, w, h);
    return p;
  }
  const Single c = std::min(w, h) / 2;
  Single rx = 0, ry = 0;
  s->MaxBorderRadiusXY(rx, ry);
  if (s->BorderOneRadius(RoundPx(rx), RoundPx(ry))) {
    p->AddRoundRect(R.Left, R.Top, w, h, std::min(rx, c), std::min(ry, c));
    return p;
  }
  TMeasure mx, my;
  auto corner = [&](void (TBaseElementStyle::*Get)(TMeasure&, TMeasure&)) {
    (s->*Get)(mx, my);
    return std::clamp(mx.ToPixels(), 0.0f, c);
  };
  const Single tl = corner(&TBaseElementStyle::BorderTopLeftRadius);
  const Single tr = corner(&TBaseElementStyle::BorderTopRightRadius);
  const Single br = corner(&TBaseElementStyle::BorderBottomRightRadius);
  const Single bl = corner(&TBaseElementStyle::BorderBottomLeftRadius);
  p->StartFigure();
  p->AddLine(R.Left + tl, R.Top, R.Right - tr, R.Top);
  if (tr > 0) p->AddArc(R.Right - 2 * tr, R.Top, 2 * tr, 2 * tr, 270, 90, 0);
  p->LineTo(R.Right, R.Bottom - br);
  if (br > 0) p->AddArc(R.Right - 2 * br, R.Bottom - 2 * br, 2 * br, 2 * br, 0, 90, 0);
  p->LineTo(R.Left + bl, R.Bottom);
  if (bl > 0) p->AddArc(R.Left, R.Bottom - 2 * bl, 2 * bl, 2 * bl, 90, 90, 0);
  p->LineTo(R.Left, R.Top + tl);
  if (tl > 0) p->AddArc(R.Left, R.Top, 2 * tl, 2 * tl, 180, 90, 0);
  p->CloseFigure();
  return p;
}

std::unique_ptr<THtPath> TElement::CreateClipPath(const TRectF& R) {
  const THtPathClass cls = Document && Document->CanvasClass() ? Document->CanvasClass()->PathClass()
                                                               : static_cast<THtPathClass>(THtCustomPath::ClassRef());
  std::unique_ptr<THtPath> p = cls->Create(false);
  p->SetFillModeWinding(true);
  const Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  TBaseElementStyle* s = BaseStyle();
  // An empty box clips everything away, whatever its radii (the corner path would leave a pixel open).
  if (!s || s->BorderOneRadius(0, 0) || !(w > 0 && h > 0)) {
    p->AddRectangle(R.Left, R.Top, std::max(w, 0.0f), std::max(h, 0.0f));
    return p;
  }
  TMeasure mx, my;
  auto corner = [&](void (TBaseElementStyle::*Get)(TMeasure&, TMeasure&), Single& X, Single& Y) {
    (s->*Get)(mx, my);
    X = std::max(mx.ToPixels(), 0.0f);
    Y = std::max(my.ToPixels(), 0.0f);
  };
  Single tlx, tly, trx, try_, brx, bry, blx, bly;
  corner(&TBaseElementStyle::BorderTopLeftRadius, tlx, tly);
  corner(&TBaseElementStyle::BorderTopRightRadius, trx, try_);
  corner(&TBaseElementStyle::BorderBottomRightRadius, brx, bry);
  corner(&TBaseElementStyle::BorderBottomLeftRadius, blx, bly);
  tly = std::min(tly, h);
  bry = std::min(bry, h);
  tlx = std::min(tlx, w);
  trx = std::min(trx, w);
  brx = std::min(brx, w);
  blx = std::min(blx, w);
  const Single rtlx = static_cast<Single>(RoundPx(tlx)), rtly = static_cast<Single>(RoundPx(tly));
  if (trx == rtlx && brx == rtlx && blx == rtlx && try_ == rtly && bry == rtly && bly == rtly && tlx == rtlx &&
      tly == rtly) {
    p->AddRoundRect(R.Left, R.Top, w, h, std::min(tlx, w / 2), std::min(tly, h / 2));
    return p;
  }
  const Single right = R.Right - 1, bottom = R.Bottom - 1;
  p->AddLine(R.Left + tlx, R.Top, right - trx, R.Top);
  if (trx > 0) p->AddArc(right - 2 * trx, R.Top, 2 * trx, 2 * std::min(try_, h), 270, 90, 0);
  p->LineTo(right, bottom - bry);
  if (brx > 0) p->AddArc(right - 2 * brx, bottom - 2 * bry, 2 * brx, 2 * bry, 360, 90, 0);
  p->LineTo(R.Left + blx, bottom);
  if (blx > 0) p->AddArc(R.Left, bottom - 2 * std::min(bly, h), 2 * blx, 2 * std::min(bly, h), 90, 90, 0);
  p->LineTo(R.Left, R.Top + tly);
  if (tlx > 0) p->AddArc(R.Left, R.Top, 2 * tlx, 2 * tly, 180, 90, 0);
  return p;
}

// ---- Handles ------------------------------------------------------------------------------------------------------

void TElement::DrawSizeHandle(Single X, Single Y, Integer Size, Cardinal Color, Byte HandleStyle) {
  THtCanvas* surface = SurfaceOf(this);
  if (!surface) return;
  const Single s = static_cast<Single>(Size);
  if (HandleStyle == 1) {
    surface->FillEllipse(surface->GetBrush(Color), X - s, Y - s, 2 * s, 2 * s);
    const Single half = s / 2;
    surface->FillEllipse(surface->GetBrush(LightenColor(Color, 60)), X - 1 - half, Y - 1 - half, half + 1,
                         half + 1);
    return;
  }
  surface->FillRectangle(surface->GetBrush(Color & 0x50FFFFFFu), X - s, Y - s, 2 * s, 2 * s);
  surface->DrawRectangle(surface->GetPen(Color, 1), X - s, Y - s, 2 * s, 2 * s);
}

}  // namespace ht

#include "gif/gif_reduce.h"

#include "base/text_routines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace ht {

// ---- Views ------------------------------------------------------------------------------------------------------

TDIBReader::TDIBReader(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  ABitmap.SetPixelFormat(APixelFormat);
}

TDIBWriter::TDIBWriter(TGifBitmap& ABitmap, THtGIFPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
                       const TGIFPalette& APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(APalette), FHeight(AHeight), FWidth(AWidth) {
  if (APixelFormat != gpf8bit && APixelFormat != gpf24bit) GIFError(u"Unsupported PixelFormat");
  if (AWidth == 0 || AHeight == 0) GIFError(u"Invalid image dimensions");
  // The size is checked once, before the first of the three resizes.
  CheckGIFPictureSize(std::abs(AWidth), std::abs(AHeight));
  // Format first, so the pixels are allocated once, at their final size.
  ABitmap.SetPixelFormat(APixelFormat);
  ABitmap.SetHeight(std::abs(AHeight));
  ABitmap.SetWidth(std::abs(AWidth));
  ABitmap.SetPalette(APalette);
}

// ---- TFastColorLookup -------------------------------------------------------------------------------------------

namespace {
// The least of distance << 8 | index over the candidates (red, green, blue and index arrays of N values each).
inline Integer NearestCandidate(const Integer* Values, size_t N, Integer r, Integer g, Integer b) {
  const Integer *red = Values, *green = red + N, *blue = green + N, *index = blue + N;
  Integer best = 0x7FFFFFFF;
  for (size_t k = 0; k < N; ++k) {
    const Integer dr = r - red[k], dg = g - green[k], db = b - blue[k];
    best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | index[k]);
  }
  return best;
}

// The squared distance from each of N entries (red, green and blue arrays) to the nearest point of the cell from
// Low to Low + Side - 1 in each channel, into Nearest; answers the least squared distance from an entry to the
// farthest point of the cell.
inline Integer CellDistances(const Integer* const* Channels, Integer N, const Integer* Low, Integer Side,
                             Integer* Nearest) {
  Integer bound = 0x30000;
  for (Integer i = 0; i < N; ++i) {
    Integer inside = 0, outside = 0;
    for (Integer c = 0; c < 3; ++c) {
      const Integer v = Channels[c][i], lo = Low[c], hi = Low[c] + Side - 1;
      // At most one of the two is positive: the distance outside the cell's range.
      const Integer gap = std::max(lo - v, 0) + std::max(v - hi, 0);
      const Integer reach = std::max(v - lo, hi - v);
      inside += gap * gap;
      outside += reach * reach;
    }
    Nearest[i] = inside;
    bound = std::min(bound, outside);
  }
  return bound;
}

#if defined(__x86_64__) || defined(__i386__)
// The same loops where the processor multiplies and compares four 32-bit lanes at once.
__attribute__((target("sse4.2"))) Integer NearestCandidateSSE42(const Integer* Values, size_t N, Integer r,
                                                                 Integer g, Integer b) {
  return NearestCandidate(Values, N, r, g, b);
}

__attribute__((target("sse4.2"))) Integer CellDistancesSSE42(const Integer* const* Channels, Integer N,
                                                              const Integer* Low, Integer Side, Integer* Nearest) {
  return CellDistances(Channels, N, Low, Side, Nearest);
}
#endif

bool WideLanes() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = CPUHasSSE42();
  return has;
#else
  return false;
#endif
}
}  // namespace


TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette)
    : FSlots(new TSlot[65536]),
      FFilled(new uint64_t[1024]()),
      FCells(new TCandidates[kCellsPerSide * kCellsPerSide * kCellsPerSide]),
      FWideLanes(WideLanes()) {
  FColors = static_cast<Integer>(std::min<size_t>(256, Palette.size()));
  for (Integer i = 0; i < FColors; ++i) {
    const TGIFColor& c = Palette[static_cast<size_t>(i)];
    FPaletteEntries[i][0] = c.Red;
    FPaletteEntries[i][1] = c.Green;
    FPaletteEntries[i][2] = c.Blue;
    FChannels[0][i] = c.Red, FChannels[1][i] = c.Green, FChannels[2][i] = c.Blue;
    const Integer key = (c.Red >> 3) | (c.Green >> 2) << 5 | (c.Blue >> 3) << 11;
    const uint64_t bit = uint64_t(1) << (key & 63);
    if (!(FFilled[key >> 6] & bit)) {
      FSlots[static_cast<size_t>(key)] = SlotOf(i);
      FFilled[key >> 6] |= bit;
    }
  }
}

TFastColorLookup::~TFastColorLookup() = default;

const TFastColorLookup::TCandidates& TFastColorLookup::Candidates(Integer Cell) {
  TCandidates& list = FCells[static_cast<size_t>(Cell)];
  if (list.Made) return list;
  list.Made = true;
  constexpr Integer side = 1 << kCellShift;
  const Integer low[3] = {(Cell % kCellsPerSide) * side, (Cell / kCellsPerSide % kCellsPerSide) * side,
                          (Cell / (kCellsPerSide * kCellsPerSide)) * side};
  // The squared distances from each entry to the nearest and to the farthest point of the cell.
  Integer nearest[256];
  const Integer* channels[3] = {FChannels[0], FChannels[1], FChannels[2]};
#if defined(__x86_64__) || defined(__i386__)
  const Integer bound = FWideLanes ? CellDistancesSSE42(channels, FColors, low, side, nearest)
                                   : CellDistances(channels, FColors, low, side, nearest);
#else
  const Integer bound = CellDistances(channels, FColors, low, side, nearest);
#endif
  // Every colour of the cell has an entry within bound; one whose nearest point is farther is never chosen.
  Byte chosen[256];
  for (Integer i = 0; i < FColors; ++i)
    if (nearest[i] <= bound) chosen[list.Count++] = static_cast<Byte>(i);
  list.Values.resize(4 * list.Count);
  for (size_t k = 0; k < list.Count; ++k) {
    const Byte* e = FPaletteEntries[chosen[k]];
    for (size_t c = 0; c < 3; ++c) list.Values[c * list.Count + k] = e[c];
    list.Values[3 * list.Count + k] = chosen[k];
  }
  return list;
}

// The least squared distance, the lowest index among equally near entries: what a scan of all entries in index
// order finds when it takes an entry only when strictly nearer, looking only at the entries that can win in the
// colour's cell. Index 0 when there are no entries. The distance and the index are compared as one number (the
// distance above the index's eight bits), so the least of them is the answer and the loop has no branch to miss.
Integer TFastColorLookup::Search(Integer r, Integer g, Integer b) {
  if (FColors == 0) return 0;
  const Integer cell = (r >> kCellShift) | ((g >> kCellShift) | (b >> kCellShift) * kCellsPerSide) * kCellsPerSide;
  const TCandidates& list = Candidates(cell);
  // Some entry always qualifies (the one whose farthest point set the bound); this keeps the answer a real entry.
  if (list.Count == 0) return 0;
#if defined(__x86_64__) || defined(__i386__)
  if (FWideLanes) return NearestCandidateSSE42(list.Values.data(), list.Count, r, g, b) & 0xFF;
#endif
  return NearestCandidate(list.Values.data(), list.Count, r, g, b) & 0xFF;
}

const TFastColorLookup::TSlot& TFastColorLookup::Fill(Integer Key, Integer r, Integer g, Integer b) {
  TSlot& slot = FSlots[static_cast<size_t>(Key)];
  slot = SlotOf(Search(r, g, b));
  FFilled[Key >> 6] |= uint64_t(1) << (Key & 63);
  return slot;
}

// ---- Dithering --------------------------------------------------------------------------------------------------

TDitherEngine::TDitherEngine(Integer AWidth, TFastColorLookup& Lookup) : FLookup(&Lookup), FWidth(AWidth) {
  for (Integer i = -255; i <= 255; ++i) ErrorLimit[i + 255] = i;
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

Integer TDitherEngine::Dither(Cardinal RGB, Byte* Res) {
  const Integer index = FLookup->Lookup(RGB, Res);
  FColumn += FDirection;
  return index;
}

namespace {
// The pixels left in the row from Column in Direction.
Integer PixelsLeft(Integer Column, Integer Direction, Integer Width) {
  if (Column < 0 || Column >= Width) return 0;
  return Direction > 0 ? Width - Column : Column + 1;
}
}  // namespace

void TDitherEngine::DitherRow(Byte* Source, Byte* Target) {
  const Integer step = FDirection, count = PixelsLeft(FColumn, step, FWidth);
  const TFastColorLookup::TView lookup = FLookup->View();
  for (Integer k = 0; k < count; ++k, Source += 3 * step, Target += step) {
    const TFastColorLookup::TSlot& chosen = lookup.Slot(Source[2], Source[1], Source[0]);
    *Target = chosen.Index;
    Source[0] = chosen.Blue, Source[1] = chosen.Green, Source[2] = chosen.Red;
  }
  FColumn += count * step;
}

void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection == 1 ? 0 : FWidth - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(Integer AWidth, TFastColorLookup& Lookup)
    : TDitherEngine(AWidth, Lookup), Errors(4 * (static_cast<size_t>(AWidth) + 2), kErrorZero) {
  // Small errors pass whole, middle ones by half, large ones are held at 32.
  for (Integer i = 0; i <= 255; ++i) {
    const Integer limited = i < 16 ? i : i < 48 ? 16 + (i - 16) / 2 : 32;
    ErrorLimit[255 + i] = limited;
    ErrorLimit[255 - i] = -limited;
  }
  for (Integer carried = -kCarriedRange; carried < kCarriedRange; ++carried)
    CarriedLimit[carried + kCarriedRange] = static_cast<signed char>(LimitError((carried + 8) / 16));
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  std::fill(Errors.begin(), Errors.end(), static_cast<uint16_t>(kErrorZero));
  ErrorIndex = 0;
  std::fill_n(CurrentError, 3, 0);
  std::fill_n(BelowError, 3, 0);
  std::fill_n(BelowPrevError, 3, 0);
}

namespace {
// The lane of a channel in an entry of carried errors: the row loop stores an entry as one 64-bit number with red in
// its low 16 bits, so the lanes follow the machine's byte order.
constexpr size_t ErrorLane(Integer Channel) {
  return static_cast<size_t>(std::endian::native == std::endian::little ? Channel : 3 - Channel);
}
}  // namespace

Integer TFloydSteinbergDitherer::CarriedError(Integer Entry, Integer Channel) const {
  return Integer(Errors[4 * static_cast<size_t>(Entry) + ErrorLane(Channel)]) - kErrorZero;
}

void TFloydSteinbergDitherer::SetCarriedError(Integer Entry, Integer Channel, Integer Value) {
  Errors[4 * static_cast<size_t>(Entry) + ErrorLane(Channel)] = static_cast<uint16_t>(Value + kErrorZero);
}

Integer TFloydSteinbergDitherer::Dither(Cardinal RGB, Byte* Res) {
  const Integer value[3] = {static_cast<Integer>((RGB >> 16) & 0xFF), static_cast<Integer>((RGB >> 8) & 0xFF),
                            static_cast<Integer>(RGB & 0xFF)};
  Integer v[3];
  for (Integer c = 0; c < 3; ++c) {
    // What the row above carried for this pixel lies in the next entry in the scan direction.
    const Integer carried = CarriedError(ErrorIndex + FDirection, c);
    const Integer e = (CurrentError[c] + carried + 8) / 16;
    v[c] = std::clamp(value[c] + LimitError(e), 0, 255);
    CurrentError[c] = v[c];
  }
  const Integer index = FLookup->Lookup(Cardinal(v[0]) << 16 | Cardinal(v[1]) << 8 | Cardinal(v[2]), Res);
  FColumn += FDirection;
  const Integer chosen[3] = {Res[2], Res[1], Res[0]};
  for (Integer c = 0; c < 3; ++c) {
    // Every channel hands its error on, an error of 0 too, so the pending errors below move on with the pixel.
    const Integer d = v[c] - chosen[c];
    SetCarriedError(ErrorIndex, c, BelowPrevError[c] + 3 * d);
    BelowPrevError[c] = BelowError[c] + 5 * d;
    BelowError[c] = d;
    CurrentError[c] = 7 * d;
  }
  ErrorIndex += FDirection;
  return index;
}

// Dither's steps for a whole row. Everything the loop reads stays in locals: the pixel bytes it writes may alias
// any member, which would otherwise be read again after every pixel. Each pixel waits for the one before it (its
// error), so the loop is as fast as that chain is short and as its other work is small: the locals are as wide as
// pointers (no sign extensions), the chosen channels are read as bytes of their own, and the errors for the row
// below travel as one number for all three channels (red, green and blue 16 bits apart). Sums and small multiples
// of such numbers are the numbers of the channels' sums and multiples, however the carries between the channels
// fall; adding kErrorZero to every channel leaves each channel's value, which stays within +-16 * 255, whole in its
// own lane, so an entry is stored at once and each lane read back alone.
void TFloydSteinbergDitherer::DitherRow(Byte* Source, Byte* Target) {
  using TWide = ptrdiff_t;
  constexpr uint64_t zero = uint64_t(kErrorZero) * 0x0000000100010001u;
  const auto pack = [](const Integer* Channels) {
    return uint64_t(TWide(Channels[0])) + (uint64_t(TWide(Channels[1])) << 16) + (uint64_t(TWide(Channels[2])) << 32);
  };
  const auto lane = [](uint64_t Packed, Integer Channel) {
    return static_cast<Integer>((Packed >> (16 * Channel)) & 0xFFFF) - kErrorZero;
  };
  const TWide dir = FDirection, count = PixelsLeft(FColumn, FDirection, FWidth);
  TWide currentR = CurrentError[0], currentG = CurrentError[1], currentB = CurrentError[2];
  // Both with kErrorZero added to each channel.
  uint64_t below = pack(BelowError) + zero, belowPrev = pack(BelowPrevError) + zero;
  const signed char* const limit = CarriedLimit + kCarriedRange;
  const TFastColorLookup::TView lookup = FLookup->View();
  // The entry the errors of this pixel go to, and the one the row above left for it (the next in the scan
  // direction).
  uint16_t* errors = Errors.data() + 4 * static_cast<size_t>(ErrorIndex);
  const TWide ahead = 4 * dir;
  constexpr TWide laneR = TWide(ErrorLane(0)), laneG = TWide(ErrorLane(1)), laneB = TWide(ErrorLane(2));
  // The value a channel asks for: its own plus the limited error carried to it (the lane's value less kErrorZero).
  // The row above's part is added to the table's address before the neighbour's error is known, so that the
  // neighbour's error goes straight into the load; the empty statement keeps the compiler from folding the two
  // additions back into one after the neighbour's error, which puts an addition on the chain.
  const auto wanted = [limit](TWide Value, TWide Lane, TWide Current) {
    const signed char* from = limit + (Lane - kErrorZero);
    asm("" : "+r"(from));
    return std::clamp<TWide>(Value + from[Current], 0, 255);
  };
  for (TWide k = 0; k < count; ++k, Source += 3 * dir, Target += dir, errors += ahead) {
    const TWide r = wanted(Source[2], errors[ahead + laneR], currentR);
    const TWide g = wanted(Source[1], errors[ahead + laneG], currentG);
    const TWide b = wanted(Source[0], errors[ahead + laneB], currentB);
    const TFastColorLookup::TSlot& chosen = lookup.Slot(r, g, b);
    const TWide cr = chosen.Red, cg = chosen.Green, cb = chosen.Blue;
    *Target = chosen.Index;
    Source[0] = static_cast<Byte>(cb), Source[1] = static_cast<Byte>(cg), Source[2] = static_cast<Byte>(cr);
    const TWide dr = r - cr, dg = g - cg, db = b - cb;
    currentR = 7 * dr, currentG = 7 * dg, currentB = 7 * db;
    // Every channel hands its error on, an error of 0 too, so the pending errors below move on with the pixel.
    const uint64_t d = uint64_t(dr) + (uint64_t(dg) << 16) + (uint64_t(db) << 32);
    const uint64_t entry = belowPrev + 3 * d;
    std::memcpy(errors, &entry, sizeof entry);
    belowPrev = below + 5 * d;
    below = d + zero;
  }
  FColumn += static_cast<Integer>(count * dir);
  ErrorIndex += static_cast<Integer>(count * dir);
  CurrentError[0] = static_cast<Integer>(currentR), CurrentError[1] = static_cast<Integer>(currentG);
  CurrentError[2] = static_cast<Integer>(currentB);
  for (Integer c = 0; c < 3; ++c) BelowError[c] = lane(below, c), BelowPrevError[c] = lane(belowPrev, c);
}

void TFloydSteinbergDitherer::NextLine() {
  for (Integer c = 0; c < 3; ++c) SetCarriedError(ErrorIndex, c, BelowPrevError[c]);
  std::fill_n(CurrentError, 3, 0);
  std::fill_n(BelowError, 3, 0);
  std::fill_n(BelowPrevError, 3, 0);
  TDitherEngine::NextLine();
  ErrorIndex = FDirection == 1 ? 0 : FWidth + 1;
}

// ---- Octree quantization ----------------------------------------------------------------------------------------

TColorQuantizer::TColorQuantizer(Integer MaxColors, Integer ColorBits)
    : FMaxColors(MaxColors), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() { DeleteTree(); }

void TColorQuantizer::DeleteTree() {
  FBlocks.clear();
  FBlockUsed = 0;
  FFreeNodes = nullptr;
  FTree = nullptr;
  FLeafCount = 0;
  std::fill(std::begin(FReducibleNodes), std::end(FReducibleNodes), nullptr);
}

TOctreeNode* TColorQuantizer::NewNode(Integer Level) {
  constexpr Integer kBlock = 1024;
  TOctreeNode* node;
  if (FFreeNodes) {
    node = FFreeNodes;
    FFreeNodes = node->Next;
    *node = TOctreeNode();
  } else {
    if (FBlocks.empty() || FBlockUsed == kBlock) {
      FBlocks.emplace_back(new TOctreeNode[kBlock]);
      FBlockUsed = 0;
    }
    node = &FBlocks.back()[FBlockUsed++];
  }
  if (Level == FColorBits) {
    node->IsLeaf = true;
    ++FLeafCount;
  } else {
    node->Next = FReducibleNodes[Level];
    FReducibleNodes[Level] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* Node) {
  Node->Next = FFreeNodes;
  FFreeNodes = Node;
}

TOctreeNode* TColorQuantizer::AddColor(TOctreeNode* Node, Cardinal Color, Integer Level, Integer* LeafLevel) {
  const Integer red = (Color >> 16) & 0xFF, green = (Color >> 8) & 0xFF, blue = Color & 0xFF;
  while (!Node->IsLeaf) {
    const Integer mask = 0x80 >> Level, shift = 7 - Level;
    const Integer index = ((red & mask) >> shift) << 2 | ((green & mask) >> shift) << 1 | ((blue & mask) >> shift);
    ++Level;
    if (!Node->Child[index]) Node->Child[index] = NewNode(Level);
    Node = Node->Child[index];
  }
  ++Node->PixelCount;
  Node->RedSum += red;
  Node->GreenSum += green;
  Node->BlueSum += blue;
  if (LeafLevel) *LeafLevel = Level;
  return Node;
}

void TColorQuantizer::ReduceTree() {
  Integer level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* node = FReducibleNodes[level];
  if (!node) return;
  FReducibleNodes[level] = node->Next;
  Integer children = 0;
  for (TOctreeNode*& child : node->Child) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    ++children;
  }
  // The children are leaves (the deepest reducible level folds first), freed last to first.
  for (Integer i = 7; i >= 0; --i)
    if (node->Child[i]) FreeNode(std::exchange(node->Child[i], nullptr));
  node->IsLeaf = true;
  FLeafCount -= children - 1;
}

std::vector<TRGBQuad> TColorQuantizer::GetColorTable() const {
  std::vector<TRGBQuad> table;
  // Depth first without recursion: children in index order.
  std::vector<const TOctreeNode*> stack;
  if (FTree) stack.push_back(FTree);
  while (!stack.empty()) {
    const TOctreeNode* node = stack.back();
    stack.pop_back();
    if (node->IsLeaf) {
      TRGBQuad q;
      if (node->PixelCount > 0) {
        q.Blue = static_cast<Byte>(node->BlueSum / node->PixelCount);
        q.Green = static_cast<Byte>(node->GreenSum / node->PixelCount);
        q.Red = static_cast<Byte>(node->RedSum / node->PixelCount);
      }
      table.push_back(q);
      continue;
    }
    for (Integer i = 7; i >= 0; --i)
      if (node->Child[i]) stack.push_back(node->Child[i]);
  }
  return table;
}

bool TDIBQuantizer::ProcessImage(const TDIBReader& DIB) {
  if (!FTree) FTree = NewNode(0);
  const TGifBitmap& b = DIB.Bitmap();
  // A leaf at level L or above is chosen by the top L bits of each channel alone. Once the tree has folded, most
  // leaves of a photograph stand that high: the leaf of each combination of the top bits is kept here when it is
  // one, so that a pixel reaches it without the walk down, until a fold may free a leaf or move its colours up.
  constexpr Integer kPrefixBits = 3;
  constexpr Cardinal kPrefixes = 1u << (3 * kPrefixBits);
  TOctreeNode* prefixLeaf[kPrefixes] = {};
  Cardinal kept[kPrefixes];  // the prefixes that hold a leaf, so that a fold clears only them
  Integer keptCount = 0;
  for (Integer y = 0; y < b.Height(); ++y) {
    const Byte* p = b.GetScanLine(y);
    for (Integer x = 0, w = b.Width(); x < w; ++x, p += 3) {
      const Cardinal prefix = Cardinal(p[2] >> (8 - kPrefixBits)) << (2 * kPrefixBits) |
                              Cardinal(p[1] >> (8 - kPrefixBits)) << kPrefixBits | Cardinal(p[0] >> (8 - kPrefixBits));
      if (TOctreeNode* leaf = prefixLeaf[prefix]) {
        ++leaf->PixelCount;
        leaf->RedSum += p[2];
        leaf->GreenSum += p[1];
        leaf->BlueSum += p[0];
        continue;
      }
      Integer level = 0;
      TOctreeNode* leaf = AddColor(FTree, Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16, 0, &level);
      if (FLeafCount > FMaxColors) {
        while (FLeafCount > FMaxColors) ReduceTree();
        for (Integer k = 0; k < keptCount; ++k) prefixLeaf[kept[k]] = nullptr;
        keptCount = 0;
      } else if (level <= kPrefixBits) {
        prefixLeaf[prefix] = leaf;
        kept[keptCount++] = prefix;
      }
    }
  }
  return true;
}

TGIFPalette Quantize(const TDIBReader& Reader, Integer MaxColors, Integer ColorBits) {
  TDIBQuantizer quantizer(MaxColors, ColorBits);
  quantizer.ProcessImage(Reader);
  TGIFPalette palette;
  for (const TRGBQuad& q : quantizer.GetColorTable()) palette.push_back(TGIFColor{q.Red, q.Green, q.Blue});
  return palette;
}

std::unique_ptr<TGifBitmap> ReduceColors(TGifBitmap& Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                         Integer ReductionBits, const TGIFPalette& Palette) {
  auto result = std::make_unique<TGifBitmap>();
  if (ColorReduction == rmNone) {
    result->Assign(&Bitmap);
    result->SetPixelFormat(gpf24bit);
    return result;
  }
  TDIBReader reader(Bitmap, gpf24bit);
  const TGIFPalette palette =
      ColorReduction == rmQuantize ? Quantize(reader, 1 << std::clamp(ReductionBits, 1, 8), 6) : Palette;
  TFastColorLookup lookup(palette);
  if (lookup.Colors() == 0) return result;
  std::unique_ptr<TDitherEngine> dither;
  if (DitherMode == dmFloydSteinberg)
    dither = std::make_unique<TFloydSteinbergDitherer>(Bitmap.Width(), lookup);
  else
    dither = std::make_unique<TDitherEngine>(Bitmap.Width(), lookup);
  TDIBWriter writer(*result, gpf8bit, Bitmap.Width(), Bitmap.Height(), palette);
  dither->Reset();
  for (Integer i = 0; i < Bitmap.Height(); ++i) {
    dither->DitherRow(Bitmap.GetScanLine(i) + static_cast<size_t>(dither->Column()) * 3,
                      result->GetScanLine(i) + dither->Column());
    dither->NextLine();
  }
  return result;
}

// ---- THistogram -------------------------------------------------------------------------------------------------

THistogram::THistogram(TGIFColorTable& AColorTable) : FCount(AColorTable.Count()), FColorTable(&AColorTable) {
  PHistogram.resize(static_cast<size_t>(FCount));
  for (Integer i = 0; i < FCount; ++i) {
    TOptimizeEntry& e = PHistogram[static_cast<size_t>(i)];
    e.ColorIndex = i;
    e.Color = AColorTable.GetColor(i);
    FList.push_back(&e);
  }
}

bool THistogram::ProcessFrame(THtGIFFrame& Image) {
  if (Image.Empty()) return false;
  FImages.push_back(&Image);
  const bool transparent = Image.Transparent();
  const Integer t = transparent ? Image.GraphicControlExtension()->TransparentColorIndex() : -1;
  bool used = false;
  Byte* p = Image.Data();
  for (Integer i = 0; i < Image.DataSize(); ++i) {
    if (p[i] == t) {
      used = true;
      continue;
    }
    if (p[i] >= FCount) p[i] = 0;
    if (FCount == 0) continue;
    Integer& count = PHistogram[p[i]].Count;
    if (count == 2147483647) break;
    ++count;
  }
  Image.SetHasBitmap(false);
  if (transparent && !used) {
    Image.GraphicControlExtension()->SetTransparentColorIndex(0);
    Image.GraphicControlExtension()->SetTransparent(false);
  }
  return used;
}

Integer THistogram::Prune() {
  // Equal counts keep their table order.
  std::stable_sort(FList.begin(), FList.end(), [](const TOptimizeEntry* a, const TOptimizeEntry* b) {
    return a->Count > b->Count;
  });
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->Count == 0) {
      for (size_t k = i; k < FList.size(); ++k) FList[k]->Count = -1;
      FList.resize(i);
      break;
    }
  FCount = static_cast<Integer>(FList.size());
  return FCount;
}

void THistogram::MapImages(bool UseTransparency, Byte NewTransparentColorIndex) {
  Byte map[256] = {};
  for (const TOptimizeEntry* e : FList) map[e->ColorIndex & 0xFF] = static_cast<Byte>(e->NewColorIndex);
  for (THtGIFFrame* frame : FImages) {
    Integer t = -1;
    if (frame->Transparent() && UseTransparency) {
      t = frame->GraphicControlExtension()->TransparentColorIndex();
      frame->GraphicControlExtension()->SetTransparentColorIndex(NewTransparentColorIndex);
    }
    Byte* p = frame->Data();
    for (Integer i = 0; i < frame->DataSize(); ++i) p[i] = p[i] == t ? NewTransparentColorIndex : map[p[i]];
  }
}

// ---- TColorTableOptimizer ---------------------------------------------------------------------------------------

void TColorTableOptimizer::ProcessImages() {
  FUseTransparency = false;
  TGIFImageList& frames = FImage->Frames();
  if (FImage->GlobalColorTable()->Count() > 0) {
    auto histogram = std::make_unique<THistogram>(*FImage->GlobalColorTable());
    bool counted = false;
    for (Integer i = 0; i < frames.Count(); ++i) {
      THtGIFFrame* f = frames.GetFrame(i);
      if (f->Empty() || f->ColorTable()->Count() > 0) continue;
      FUseTransparency = histogram->ProcessFrame(*f) || FUseTransparency;
      counted = true;
    }
    if (counted) FHistogramList.push_back(std::move(histogram));
  }
  for (Integer i = 0; i < frames.Count(); ++i) {
    THtGIFFrame* f = frames.GetFrame(i);
    if (f->Empty() || f->ColorTable()->Count() == 0) continue;
    auto histogram = std::make_unique<THistogram>(*f->ColorTable());
    FUseTransparency = histogram->ProcessFrame(*f) || FUseTransparency;
    FHistogramList.push_back(std::move(histogram));
  }
}

void TColorTableOptimizer::MergeColors() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(),
                   [](const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Color > b->Color; });
  TOptimizeEntry* representative = nullptr;
  for (TOptimizeEntry* e : FHistogram) {
    if (representative && e->Color == representative->Color) {
      representative->Count += e->Count;
      e->Count = 0;
      e->Mapping = representative;
    } else {
      representative = e;
    }
  }
}

void TColorTableOptimizer::MapColors() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(),
                   [](const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Count > b->Count; });
  const Integer limit = FUseTransparency ? 255 : 256;
  FFinalCount = 0;
  while (FFinalCount < static_cast<Integer>(FHistogram.size()) && FFinalCount < limit &&
         FHistogram[static_cast<size_t>(FFinalCount)]->Count > 0)
    ++FFinalCount;
  FColorTable.assign(256, TGIFColor{});
  for (Integer k = 0; k < FFinalCount; ++k) {
    FColorTable[static_cast<size_t>(k)] = ColorToGIFColor(FHistogram[static_cast<size_t>(k)]->Color);
    FHistogram[static_cast<size_t>(k)]->NewColorIndex = k;
  }
  // The colours that did not fit take their nearest kept colour; those folded into an equal colour take its index
  // (the list is by count, so every colour that was kept or fitted comes before the folded ones).
  for (size_t i = static_cast<size_t>(FFinalCount); i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    if (e->Count > 0) {
      Integer best = 195075, index = 0;
      const TGIFColor c = ColorToGIFColor(e->Color);
      for (Integer k = 0; k < FFinalCount; ++k) {
        const TGIFColor& kept = FColorTable[static_cast<size_t>(k)];
        const Integer dr = c.Red - kept.Red, dg = c.Green - kept.Green, db = c.Blue - kept.Blue;
        const Integer d = dr * dr + dg * dg + db * db;
        if (d < best) {
          best = d;
          index = k;
        }
      }
      e->NewColorIndex = index;
    } else if (e->Mapping) {
      e->NewColorIndex = e->Mapping->NewColorIndex;
    } else {
      e->NewColorIndex = 0;
    }
  }
  if (FUseTransparency) {
    FNewTransparentColorIndex = static_cast<Byte>(FFinalCount);
    FColorTable[static_cast<size_t>(FFinalCount)] = TGIFColor{};
    ++FFinalCount;
  }
}

void TColorTableOptimizer::ReplaceColorMaps() {
  TGIFImageList& frames = FImage->Frames();
  TGIFColorTable& global = *FImage->GlobalColorTable();
  // A frame that disposes of itself to the background paints the header's background colour: it stays.
  bool painted = false;
  for (Integer i = 0; i < frames.Count(); ++i) {
    const TGIFGraphicControlExtension* g = frames.GetFrame(i)->GraphicControlExtension();
    painted = painted || (g && g->Disposal() == fdmBackground);
  }
  const bool keepBackground = painted && global.Count() > 0;
  const Cardinal background = keepBackground ? FImage->Header().BackgroundColor() : 0;
  for (Integer i = 0; i < frames.Count(); ++i) frames.GetFrame(i)->ColorTable()->Clear();
  global.ImportPalette(TGIFPalette(FColorTable.begin(), FColorTable.begin() + FFinalCount));
  if (keepBackground) {
    Integer index = global.IndexOf(background);
    if (index < 0 && global.Count() < 256) index = global.Add(background);
    FImage->Header().SetBackgroundColorIndex(static_cast<Byte>(std::max(index, 0)));
  }
  global.SetOptimized(true);
}

void TColorTableOptimizer::Optimize() {
  ProcessImages();
  for (auto& histogram : FHistogramList) {
    histogram->Prune();
    FHistogram.insert(FHistogram.end(), histogram->List().begin(), histogram->List().end());
  }
  MergeColors();
  MapColors();
  ReplaceColorMaps();
  for (auto& histogram : FHistogramList) histogram->MapImages(FUseTransparency, FNewTransparentColorIndex);
  TGIFImageList& frames = FImage->Frames();
  for (Integer i = 0; i < frames.Count(); ++i) {
    frames.GetFrame(i)->SetHasBitmap(false);
    frames.GetFrame(i)->SetPalette(TGIFPalette());
  }
}

}  // namespace ht

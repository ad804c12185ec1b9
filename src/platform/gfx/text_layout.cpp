/*
 * Lays out a single line of text with pango and hands its glyph runs to a drawing callback; a
 * second, shorter path measures simple Latin lines by shaping them straight with harfbuzz. Create
 * converts the text to UTF-8 and maps UTF-16 units to bytes, the setters record values and mark
 * the layout dirty, and the next width query, hit test or draw rebuilds it. Build copies pango's
 * runs into arrays of its own, which Draw replays. The measurer declines text it cannot take,
 * leaving the caller to use a full layout. Pango layouts and fonts are handled while holding
 * FontLock.
 */
#include "platform/gfx/text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/fonts_internal.h"
#include "platform/gfx/render_target.h"

namespace ht::gfx {

using namespace detail;

namespace {

// A setting over a range of UTF-16 units.
template <class T>
struct TRangeValue {
  // Half-open: Start is included and End is not.
  uint32_t Start = 0, End = 0;
  T Value{};
};

// Searches from the newest setting back, so a later one wins where ranges overlap: after 0..10 and
// then 5..8, unit 6 gets the second value. Null means that no setting covers the unit. The pointer
// leads into Ranges and dies when the vector grows.
template <class T>
const T* ValueAt(const std::vector<TRangeValue<T>>& Ranges, uint32_t Unit) {
  for (auto it = Ranges.rbegin(); it != Ranges.rend(); ++it)
    if (Unit >= it->Start && Unit < it->End) return &it->Value;
  return nullptr;
}

// Writes the list in the syntax pango and harfbuzz parse, such as "kern=0,liga=1". The tag's first
// letter sits in its lowest byte: 0x6E72656B reads "kern".
std::string FeatureText(const std::vector<TGfxFontFeature>& Features) {
  std::string s;
  for (const TGfxFontFeature& f : Features) {
    char tag[4];
    for (int i = 0; i < 4; ++i) {
      const char c = char((f.Tag >> (8 * i)) & 0xFF);
      // Separators, quotes and unprintable bytes become spaces, so an odd tag cannot change how
      // the entries around it are split.
      tag[i] = (c >= 0x20 && c < 0x7F && c != ',' && c != '=' && c != '"') ? c : ' ';
    }
    if (!s.empty()) s += ',';
    s.append(tag, 4);
    s += '=' + std::to_string(f.Value);
  }
  return s;
}

// The format's size made sane: at least a little above nothing, at most 100,000 pixels.
float SaneSize(float Size) { return !std::isfinite(Size) || Size <= 0 ? 1 : std::min(Size, 100000.0f); }

// The family pango is asked for: a font loaded from bytes under its internal name.
std::string PangoFamilyOf(const TGfxTextFormat& Format) {
  // Families the collection does not have are asked for by their own name, cut to 255 bytes.
  const TGfxPrivateFonts* store = Format.Collection;
  std::string family =
      store && store->Has(Format.Family) ? store->InternalFamily(Format.Family) : Format.Family.substr(0, 255);
  // A comma would make the name a list of families.
  std::replace(family.begin(), family.end(), ',', ' ');
  return family;
}

// The caller frees the result. Weight and stretch are clamped first, so out-of-range formats still
// give a usable description.
PangoFontDescription* NewDescription(const TGfxTextFormat& Format, const std::string& PangoFamily) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, PangoFamily.c_str());
  pango_font_description_set_weight(desc, PangoWeight(std::clamp(Format.Weight, 100, 1000)));
  // The format counts stretch from 1 to 9, PangoStretch from 0 to 8.
  pango_font_description_set_stretch(desc, PangoStretch(std::clamp(Format.Stretch, 1, 9) - 1));
  pango_font_description_set_style(desc, Format.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units rather than points; 12 pixels become 12 * 1024 = 12288.
  pango_font_description_set_absolute_size(desc, double(SaneSize(Format.Size)) * PANGO_SCALE);
  return desc;
}

// One run as the layout keeps it between draws.
struct TKeptRun {
  float X = 0;  // pen start from the line's left
  std::vector<uint16_t> Glyphs;
  std::vector<float> Advances;
  std::vector<TGfxPointF> Offsets;
  // One entry per UTF-16 unit of the run: the index in Glyphs where the unit's cluster is found.
  std::vector<uint16_t> ClusterMap;
  // Counted in UTF-16 units of the whole text, not in pango's bytes.
  uint32_t TextPosition = 0, TextLength = 0;
  TGfxFaceRef Face;
  bool RightToLeft = false;
  float Width = 0;
};

}  // namespace

struct TGfxTextLayout::TImpl {
  std::u16string Text;
  TUtf8Run Utf8;
  std::vector<int32_t> ByteOf;  // per unit (and one past the end): its first UTF-8 byte
  TGfxTextFormat Format;
  std::string PangoFamily;
  float MaxWidthValue = 0, MaxHeightValue = 0;
  // Ranges are appended in call order and never merged; ValueAt relies on that order.
  std::vector<TRangeValue<std::string>> Features;
  std::vector<TRangeValue<int32_t>> Weights;
  std::vector<TRangeValue<bool>> Italics, Strikes;
  std::vector<TRangeValue<TGfxColor>> Colors;
  bool RightToLeft = false, Justified = false, Ellipsis = false;

  PangoLayout* Layout = nullptr;
  // Set by Add and the setters, cleared by Build. Runs, Width and LineLeft are current only while
  // it is false.
  bool Dirty = true;
  float Width = 0;
  float LineLeft = 0;  // the line's left from the layout's origin
  std::vector<TKeptRun> Runs;
  TGfxFaceLineMetrics Metrics;
  bool HaveMetrics = false;

  ~TImpl() {
    if (Layout) {
      // Releasing the layout can release fonts that others use too, so it needs the same lock as
      // building.
      std::lock_guard<std::recursive_mutex> guard(FontLock());
      g_object_unref(Layout);
    }
  }

  // Pixels per font design unit: size 16 with 2048 units per em gives 1/128. Without metrics it is
  // 0 instead of a division by zero.
  float Scale() const { return Metrics.UnitsPerEm > 0 ? Format.Size / float(Metrics.UnitsPerEm) : 0; }

  // Cuts the range to the text: with 10 units, Start 8 and Length 5 give 8..10. The sum is taken
  // in 64 bits, so a huge Length meaning "to the end" does not wrap. A range left empty is dropped
  // without forcing a rebuild.
  template <class T>
  void Add(std::vector<TRangeValue<T>>& v, uint32_t Start, uint32_t Length, T Value) {
    const uint32_t n = uint32_t(Text.size());
    const uint32_t s = std::min(Start, n);
    const uint32_t e = uint32_t(std::min<uint64_t>(uint64_t(s) + Length, n));
    if (e <= s) return;
    v.push_back({s, e, std::move(Value)});
    Dirty = true;
  }

  PangoFontDescription* Description() const { return NewDescription(Format, PangoFamily); }

  // Reads the line metrics from the font of the base format alone; weights or italics set on
  // ranges do not influence them. The caller holds FontLock.
  void ReadMetrics() {
    if (HaveMetrics) return;
    // Set before the attempt, so a failed load is not repeated; Metrics then keep their defaults,
    // which Create checks.
    HaveMetrics = true;
    PangoContext* context = LayoutContext(false);
    if (!context) return;
    PangoFontDescription* desc = Description();
    PangoFont* font = pango_context_load_font(context, desc);
    pango_font_description_free(desc);
    if (!font) return;
    const TGfxFaceRef face = FaceFor(font);
    g_object_unref(font);
    const TGfxFontMetrics& m = face->Metrics();
    Metrics.UnitsPerEm = m.UnitsPerEm;
    Metrics.Family = face->FamilyName();
    if (m.HasOS2 && m.UseTypoMetrics) {
      Metrics.Ascent = m.TypoAscender;
      // The font stores its descender as a negative number below the baseline, while
      // Metrics.Descent is a positive distance.
      Metrics.Descent = -m.TypoDescender;
      Metrics.LineGap = m.TypoLineGap;
    } else if (m.HasOS2) {
      Metrics.Ascent = m.WinAscent;
      Metrics.Descent = m.WinDescent;
      // The gap shrinks by what the Win heights already add over the hhea ones. With a gap of 100,
      // Win 900 + 300 = 1200 and hhea 900 + 250 = 1150, 50 is left; it never falls below 0.
      Metrics.LineGap = std::max(0, m.HheaLineGap - ((m.WinAscent + m.WinDescent) - (m.HheaAscender - m.HheaDescender)));
    } else {
      Metrics.Ascent = m.HheaAscender;
      Metrics.Descent = -m.HheaDescender;
      Metrics.LineGap = m.HheaLineGap;
    }
    Metrics.UnderlinePosition = m.UnderlinePosition;
    Metrics.UnderlineThickness = m.UnderlineThickness;
    Metrics.StrikethroughPosition = m.StrikeoutPosition;
    Metrics.StrikethroughThickness = m.StrikeoutSize;
  }

  PangoAttrList* Attributes() const {
    PangoAttrList* attrs = pango_attr_list_new();
    // Pango's attributes count UTF-8 bytes with an exclusive end. ByteOf's extra last entry serves
    // ranges that reach the end of the text. The list takes over the attribute, so it is not freed
    // here.
    auto put = [&](PangoAttribute* a, uint32_t s, uint32_t e) {
      a->start_index = guint(ByteOf[s]);
      a->end_index = guint(ByteOf[e]);
      pango_attr_list_insert(attrs, a);
    };
    for (const auto& r : Features) put(pango_attr_font_features_new(r.Value.c_str()), r.Start, r.End);
    for (const auto& r : Weights) put(pango_attr_weight_new(PangoWeight(std::clamp(r.Value, 100, 1000))), r.Start, r.End);
    for (const auto& r : Italics)
      put(pango_attr_style_new(r.Value ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), r.Start, r.End);
    // Strikethrough and colour are drawn by the receiver of the runs; as attributes they only split the runs.
    for (const auto& r : Strikes) put(pango_attr_strikethrough_new(r.Value), r.Start, r.End);
    // Multiplying by 257 spreads 8 bits over pango's 16: 255 becomes 65535.
    for (const auto& r : Colors)
      put(pango_attr_foreground_new(guint16(ColorRed(r.Value) * 257), guint16(ColorGreen(r.Value) * 257),
                                    guint16(ColorBlue(r.Value) * 257)),
          r.Start, r.End);
    return attrs;
  }

  // Reshapes the text if something changed since the last call; the caller must hold FontLock.
  // Runs are replaced, so pointers into the old ones become invalid.
  void Build() {
    if (!Dirty) return;
    // Cleared up front: if there is no context, the layout stays empty until a setter marks it
    // dirty again.
    Dirty = false;
    ReadMetrics();
    Runs.clear();
    Width = 0;
    LineLeft = 0;
    if (Layout) g_object_unref(Layout);
    Layout = nullptr;
    PangoContext* context = LayoutContext(RightToLeft);
    if (!context) return;
    Layout = pango_layout_new(context);
    // The base direction comes from the context, thus from RightToLeft, and not from the first
    // strong letter of the text.
    pango_layout_set_auto_dir(Layout, FALSE);
    // Line breaks in the text do not start a new paragraph, which keeps everything on the line
    // read below.
    pango_layout_set_single_paragraph_mode(Layout, TRUE);
    pango_layout_set_text(Layout, Utf8.Text.data(), int(Utf8.Text.size()));
    PangoFontDescription* desc = Description();
    pango_layout_set_font_description(Layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = Attributes();
    pango_layout_set_attributes(Layout, attrs);
    pango_attr_list_unref(attrs);
    // An infinite, negative or enormous width means no box: no ellipsis, no justification and no
    // right alignment.
    const bool boxed = std::isfinite(MaxWidthValue) && MaxWidthValue >= 0 && MaxWidthValue < 1e9f;
    PangoRectangle logical;
    // The natural width has to be measured before any width is set, since it decides which of the
    // branches applies.
    pango_layout_get_extents(Layout, nullptr, &logical);
    float natural = float(logical.width) / PANGO_SCALE;
    if (boxed && Ellipsis && natural > MaxWidthValue) {
      pango_layout_set_width(Layout, int(MaxWidthValue * PANGO_SCALE));
      pango_layout_set_ellipsize(Layout, PANGO_ELLIPSIZE_END);
    } else if (boxed && Justified && natural < MaxWidthValue && natural > 0) {
      // Set only when the line fits: a width the line passes would wrap it.
      pango_layout_set_width(Layout, int(MaxWidthValue * PANGO_SCALE));
      pango_layout_set_justify(Layout, TRUE);
      pango_layout_set_justify_last_line(Layout, TRUE);
    }
    PangoLayoutLine* line = pango_layout_get_line_readonly(Layout, 0);
    if (!line) return;
    // Measured again because an ellipsis or justification has changed the line.
    pango_layout_line_get_extents(line, nullptr, &logical);
    Width = float(logical.width) / PANGO_SCALE;
    // A right-to-left line starts at the right of its box (the leading edge).
    LineLeft = RightToLeft && boxed ? MaxWidthValue - Width : 0;
    float x = 0;
    // Pango lists a line's runs in visual order, left to right, so x can simply add up their
    // widths whatever their direction.
    for (GSList* l = line->runs; l; l = l->next) {
      const auto* run = static_cast<PangoGlyphItem*>(l->data);
      const PangoGlyphString* gs = run->glyphs;
      TKeptRun k;
      k.X = x;
      const int32_t firstByte = run->item->offset;
      const int32_t endByte = run->item->offset + run->item->length;
      // Bytes outside the map count as the end of the text, so the end of the last run needs no
      // case of its own.
      const auto unitAt = [&](int32_t byte) {
        return byte >= 0 && size_t(byte) < Utf8.UnitOf.size() ? uint32_t(Utf8.UnitOf[size_t(byte)])
                                                               : uint32_t(Text.size());
      };
      k.TextPosition = unitAt(firstByte);
      k.TextLength = unitAt(endByte) - k.TextPosition;
      // Odd bidi levels are right-to-left.
      k.RightToLeft = (run->item->analysis.level & 1) != 0;
      k.Face = run->item->analysis.font ? FaceFor(run->item->analysis.font) : nullptr;
      k.Glyphs.resize(size_t(gs->num_glyphs));
      k.Advances.resize(size_t(gs->num_glyphs));
      k.Offsets.resize(size_t(gs->num_glyphs));
      // 0xFFFF marks units that no glyph has claimed yet; the loop after the glyphs fills them in.
      k.ClusterMap.assign(k.TextLength, 0xFFFF);
      for (int i = 0; i < gs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = gs->glyphs[i];
        uint16_t glyph;
        // Tested first so that invisible glyphs keep their own mark, 0xFFFF, and do not end up as
        // glyph 0, the missing-glyph shape. Ids that do not fit 16 bits, or equal that mark,
        // become 0 as well.
        if (gi.glyph == PANGO_GLYPH_EMPTY)
          glyph = 0xFFFF;
        else if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
          glyph = 0;
        else
          glyph = gi.glyph >= 0xFFFF ? 0 : uint16_t(gi.glyph);
        k.Glyphs[size_t(i)] = glyph;
        k.Advances[size_t(i)] = float(gi.geometry.width) / PANGO_SCALE;
        k.Offsets[size_t(i)] = {float(gi.geometry.x_offset) / PANGO_SCALE, float(gi.geometry.y_offset) / PANGO_SCALE};
        k.Width += k.Advances[size_t(i)];
        // log_clusters counts bytes from the start of the item. A unit before the run would wrap
        // to a large number here and fail the range test below.
        const uint32_t u = unitAt(firstByte + gs->log_clusters[i]) - k.TextPosition;
        // Left to right, a cluster keeps its first glyph: a letter drawn as glyphs 4 and 5 maps to
        // 4. Right to left, a later glyph overwrites, so it maps to 5.
        if (u < k.TextLength && (k.ClusterMap[u] == 0xFFFF || k.RightToLeft)) k.ClusterMap[u] = uint16_t(i);
      }
      // Units inside a cluster (a ligature's second letter, a low surrogate) take the cluster's glyph.
      for (uint32_t u = 0; u < k.TextLength; ++u)
        if (k.ClusterMap[u] == 0xFFFF) k.ClusterMap[u] = u > 0 ? k.ClusterMap[u - 1] : 0;
      x += k.Width;
      Runs.push_back(std::move(k));
    }
  }
};

TGfxTextLayout::TGfxTextLayout(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}
TGfxTextLayout::~TGfxTextLayout() = default;

// Returns null when there is no font map or the base font gives no metrics. The text is copied, so
// the caller's buffer may go afterwards.
std::unique_ptr<TGfxTextLayout> TGfxTextLayout::Create(const char16_t* Text, uint32_t Count,
                                                       const TGfxTextFormat& Format, float MaxWidth, float MaxHeight) {
  auto impl = std::make_unique<TImpl>();
  impl->Text.assign(Text, Count);
  impl->Format = Format;
  // The stored size is the sane one, so that Scale and the runs' EmSize agree with what pango is
  // given.
  impl->Format.Size = SaneSize(Format.Size);
  impl->PangoFamily = PangoFamilyOf(Format);
  impl->MaxWidthValue = MaxWidth;
  impl->MaxHeightValue = MaxHeight;
  ToUtf8(impl->Text.data(), int32_t(Count), impl->Utf8);
  // For "a", "é" and an emoji, four units in all, the table becomes 0, 1, 3, 3 and the end entry
  // 7.
  impl->ByteOf.resize(size_t(Count) + 1);
  int32_t byte = 0;
  for (uint32_t u = 0; u < Count; ++u) {
    const char16_t c = Text[u];
    impl->ByteOf[u] = byte;
    if (c >= 0xD800 && c <= 0xDBFF && u + 1 < Count && Text[u + 1] >= 0xDC00 && Text[u + 1] <= 0xDFFF) {
      impl->ByteOf[++u] = byte;  // a low surrogate shares its pair's bytes
      byte += 4;
    } else {
      // Lone surrogates and U+0000 count as three bytes. These lengths must match what ToUtf8
      // writes, or attributes and hit tests would land on the wrong characters.
      byte += c < 0x80 && c != 0 ? 1 : c < 0x800 && c != 0 ? 2 : 3;
    }
  }
  impl->ByteOf[Count] = byte;
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  if (!FontMap()) return nullptr;
  impl->ReadMetrics();
  if (impl->Metrics.UnitsPerEm <= 0) return nullptr;
  return std::unique_ptr<TGfxTextLayout>(new TGfxTextLayout(std::move(impl)));
}

uint32_t TGfxTextLayout::TextLength() const { return uint32_t(FImpl->Text.size()); }
float TGfxTextLayout::MaxWidth() const { return FImpl->MaxWidthValue; }

void TGfxTextLayout::SetMaxWidth(float Value) {
  // Only stored; whether the value makes a usable box is decided in Build.
  FImpl->MaxWidthValue = Value;
  FImpl->Dirty = true;
}

void TGfxTextLayout::SetFeatures(const std::vector<TGfxFontFeature>& Features, uint32_t Start, uint32_t Length) {
  // The list is turned into text at once, so the caller's vector is not needed later.
  FImpl->Add(FImpl->Features, Start, Length, FeatureText(Features));
}
void TGfxTextLayout::SetWeight(int32_t Weight, uint32_t Start, uint32_t Length) {
  FImpl->Add(FImpl->Weights, Start, Length, Weight);
}
void TGfxTextLayout::SetItalic(bool Italic, uint32_t Start, uint32_t Length) {
  FImpl->Add(FImpl->Italics, Start, Length, Italic);
}
void TGfxTextLayout::SetStrikethrough(bool On, uint32_t Start, uint32_t Length) {
  FImpl->Add(FImpl->Strikes, Start, Length, On);
}
void TGfxTextLayout::SetColor(TGfxColor Color, uint32_t Start, uint32_t Length) {
  FImpl->Add(FImpl->Colors, Start, Length, Color);
}
void TGfxTextLayout::SetRightToLeft(bool Value) {
  // Setting the same value again keeps the shaped runs.
  if (FImpl->RightToLeft != Value) FImpl->Dirty = true;
  FImpl->RightToLeft = Value;
}
void TGfxTextLayout::SetJustified(bool Value) {
  if (FImpl->Justified != Value) FImpl->Dirty = true;
  FImpl->Justified = Value;
}
void TGfxTextLayout::SetEllipsisTrimming(bool Value) {
  if (FImpl->Ellipsis != Value) FImpl->Dirty = true;
  FImpl->Ellipsis = Value;
}

// The width comes from pango's logical extents, after any ellipsis or justification. It is 0 if no
// layout could be built.
float TGfxTextLayout::WidthIncludingTrailingWhitespace() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  FImpl->Build();
  return FImpl->Width;
}

// Needs no Build, as it depends on the base font only: ascent 800 and descent 200 at 1000 units
// per em and size 20 give 20 pixels. Fallback fonts in the runs do not change it.
float TGfxTextLayout::Height() {
  return float(FImpl->Metrics.Ascent + FImpl->Metrics.Descent) * FImpl->Scale();
}

const TGfxFaceLineMetrics& TGfxTextLayout::FaceMetrics() { return FImpl->Metrics; }

// Gives the horizontal extent of a range, measured from the layout's origin. An empty range, or
// one starting past the text, returns false with both results 0.
bool TGfxTextLayout::HitTestRange(uint32_t Start, uint32_t Length, float& Left, float& Width) {
  Left = Width = 0;
  const uint32_t n = TextLength();
  if (Length == 0 || Start >= n) return false;
  const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(Start) + Length, n));
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  FImpl->Build();
  if (!FImpl->Layout) return false;
  PangoLayoutLine* line = pango_layout_get_line_readonly(FImpl->Layout, 0);
  if (!line) return false;
  int x1 = 0, x2 = 0;
  // FALSE asks for the leading edge of the character. The end of the range is therefore the
  // leading edge of the unit after it.
  pango_layout_line_index_to_x(line, FImpl->ByteOf[Start], FALSE, &x1);
  if (end >= n) {
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // No unit follows the last one, so the line's trailing edge is used: its right side, or its
    // left side when the line runs right to left.
    x2 = FImpl->RightToLeft ? logical.x : logical.x + logical.width;
  } else {
    pango_layout_line_index_to_x(line, FImpl->ByteOf[end], FALSE, &x2);
  }
  // In right-to-left text the second edge lies left of the first, hence the minimum and the
  // absolute difference. A range of mixed directions yields the one span between its two edges.
  Left = FImpl->LineLeft + float(std::min(x1, x2)) / PANGO_SCALE;
  Width = float(std::abs(x2 - x1)) / PANGO_SCALE;
  return true;
}

void TGfxTextLayout::Draw(TGfxPointF Origin, const std::function<void(TGfxTextGlyphRun&)>& Renderer) {
  {
    // Held only while building; Renderer runs without the lock. It must not cause a rebuild of
    // this layout, since that would replace the runs being walked.
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    FImpl->Build();
  }
  const float scale = FImpl->Scale();
  // Origin is the top left of the line, while glyphs are placed on the baseline, one ascent lower.
  const float baseline = Origin.Y + float(FImpl->Metrics.Ascent) * scale;
  std::vector<float> advances;
  for (TKeptRun& k : FImpl->Runs) {
    if (!k.Face || k.Glyphs.empty()) continue;
    // A copy, so a renderer that changes the advances does not alter the kept ones for the next
    // draw. It is reused for the next run, so the pointer holds only during the callback.
    advances = k.Advances;
    TGfxTextGlyphRun r;
    r.Origin = {Origin.X + FImpl->LineLeft + k.X, baseline};
    r.Glyphs = k.Glyphs.data();
    r.Advances = advances.data();
    r.Offsets = k.Offsets.data();
    r.Count = uint32_t(k.Glyphs.size());
    r.ClusterMap = k.ClusterMap.data();
    r.TextPosition = k.TextPosition;
    r.TextLength = k.TextLength;
    r.Face = k.Face;
    r.EmSize = FImpl->Format.Size;
    r.RightToLeft = k.RightToLeft;
    r.Width = k.Width;
    // Looking at the run's first unit is enough, because the colour and strikethrough attributes
    // made pango split runs where these settings change.
    if (const TGfxColor* c = ValueAt(FImpl->Colors, k.TextPosition)) {
      r.HasColor = true;
      r.Color = *c;
    }
    const bool* strike = ValueAt(FImpl->Strikes, k.TextPosition);
    r.Strikethrough = strike && *strike;
    // Font positions grow upwards and y grows downwards, hence the sign: 250 of 1000 units at size
    // 20 gives -5, five pixels above the baseline.
    r.StrikeOffset = -float(FImpl->Metrics.StrikethroughPosition) * scale;
    r.StrikeThickness = float(FImpl->Metrics.StrikethroughThickness) * scale;
    Renderer(r);
  }
}

void DrawTextGlyphRun(TGfxRenderTarget& Target, const TGfxTextGlyphRun& Run, const TGfxRtBrush& Brush) {
  if (!Run.Face || Run.Count == 0) return;
  // Kept per thread, so drawing many runs does not allocate each time.
  thread_local std::vector<TGfxPointF> positions;
  positions.resize(Run.Count);
  float x = Run.Origin.X;
  for (uint32_t i = 0; i < Run.Count; ++i) {
    // An offset shifts its own glyph only; the pen moves by advances alone. From X = 5 with
    // advances 10 and 8, the pens stand at 5 and 15.
    positions[i] = {x + Run.Offsets[i].X, Run.Origin.Y + Run.Offsets[i].Y};
    x += Run.Advances[i];
  }
  Target.DrawGlyphs(Run.Glyphs, positions.data(), Run.Count, *Run.Face, Run.EmSize, Brush);
}

void TGfxTextLayout::Draw(TGfxRenderTarget& Target, TGfxPointF Origin, const TGfxRtBrush& Brush) {
  Draw(Origin, [&](TGfxTextGlyphRun& r) {
    TGfxRtBrush b = Brush;
    // A colour set on the range replaces the brush's paint but keeps its opacity.
    if (r.HasColor) b = TGfxRtBrush::Solid(r.Color, Brush.Opacity);
    DrawTextGlyphRun(Target, r, b);
    // Drawn after the glyphs, so the line lies over them, in the run's own colour.
    if (r.Strikethrough && r.StrikeThickness > 0) {
      const float y = r.Origin.Y + r.StrikeOffset;
      Target.DrawLine({r.Origin.X, y}, {r.Origin.X + r.Width, y}, b, r.StrikeThickness, nullptr);
    }
  });
}

// ---- Measuring simple lines ---------------------------------------------------------------------------------------

namespace {

// The highest character the direct path takes (the end of Latin Extended-B).
constexpr char16_t kLastSimpleChar = 0x24F;

// Letters of the Latin script in the range the direct path takes; the rest there (digits, punctuation, signs) is
// common to all scripts, and a run of those alone is itemized as such.
bool LatinLetter(char16_t c) {
  // The two ordinal signs, U+00AA and U+00BA, count as Latin letters; the multiplication and
  // division signs, U+00D7 and U+00F7, sit among the letters but do not.
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == 0xAA || c == 0xBA ||
         (c >= 0xC0 && c <= kLastSimpleChar && c != 0xD7 && c != 0xF7);
}

// A layout shapes with at most this many features (the font's own first), dropping the rest.
constexpr size_t kMaxShapingFeatures = 32;

}  // namespace

// Filled by Create and only read from then on, which lets Measure be const on a shared object.
struct TGfxLineMeasurer::TImpl {
  PangoFont* Font = nullptr;
  hb_font_t* Hb = nullptr;
  std::vector<hb_feature_t> FontFeatures;
  hb_language_t Language = nullptr;
  // The characters the font has, as the layout's itemizing asks; spaces never change a run's font.
  std::vector<bool> Covered = std::vector<bool>(kLastSimpleChar + 1, false);

  ~TImpl() {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    if (Hb) hb_font_destroy(Hb);
    if (Font) g_object_unref(Font);
  }
};

TGfxLineMeasurer::TGfxLineMeasurer(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}
TGfxLineMeasurer::~TGfxLineMeasurer() = default;

// Returns null when there is no context, font set, harfbuzz font or first font with a space; the
// caller then has no direct path for this format.
std::shared_ptr<const TGfxLineMeasurer> TGfxLineMeasurer::Create(const TGfxTextFormat& Format) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  PangoContext* context = LayoutContext(false);
  if (!context) return nullptr;
  PangoFontDescription* desc = NewDescription(Format, PangoFamilyOf(Format));
  PangoLanguage* language = pango_context_get_language(context);
  PangoFontset* set = pango_context_load_fontset(context, desc, language);
  pango_font_description_free(desc);
  if (!set) return nullptr;
  // A layout gives each character the first font of the set that has it: the direct path takes the characters the
  // first font has.
  PangoFont* first = nullptr;
  pango_fontset_foreach(
      set,
      [](PangoFontset*, PangoFont* font, gpointer data) -> gboolean {
        *static_cast<PangoFont**>(data) = font;
        // TRUE ends the walk, so only the first font is taken.
        return TRUE;
      },
      &first);
  auto impl = std::make_unique<TImpl>();
  // The reference must be taken before the set is released, which may hold the only other one.
  if (first) impl->Font = PANGO_FONT(g_object_ref(first));
  g_object_unref(set);
  // A run of spaces alone takes the font that has a space.
  if (!impl->Font || !pango_font_has_char(impl->Font, ' ')) return nullptr;
  hb_font_t* hb = pango_font_get_hb_font(impl->Font);
  if (!hb) return nullptr;
  // The harfbuzz font belongs to the pango font, so a reference of its own is needed for the
  // destructor to give back.
  impl->Hb = hb_font_reference(hb);
  hb_feature_t features[kMaxShapingFeatures];
  guint count = 0;
  pango_font_get_features(impl->Font, features, kMaxShapingFeatures, &count);
  impl->FontFeatures.assign(features, features + count);
  impl->Language = hb_language_from_string(pango_language_to_string(language), -1);
  // Asked once for the whole range, so that Measure only looks up a table. Characters below U+0020
  // stay false, which makes Measure decline tabs and line breaks.
  for (char32_t c = 0x20; c <= kLastSimpleChar; ++c)
    impl->Covered[c] = c == 0x20 || c == 0xA0 || pango_font_has_char(impl->Font, gunichar(c));
  return std::shared_ptr<const TGfxLineMeasurer>(new TGfxLineMeasurer(std::move(impl)));
}

// True means Width holds the line's width. On false, Width is left untouched and the caller has to
// measure another way.
bool TGfxLineMeasurer::Measure(const char16_t* Text, uint32_t Count, const std::vector<TGfxFontFeature>& Features,
                               float& Width) const {
  if (Count == 0) {
    Width = 0;
    return true;
  }
  // Longer text gains nothing here, and the sum of its advances must stay within pango's units.
  if (!Text || Count > 4096 || !LatinOnly(Text, int32_t(Count))) return false;
  bool latin = false;
  for (uint32_t i = 0; i < Count; ++i) {
    // The table ends at kLastSimpleChar, so this lookup depends on LatinOnly having turned away
    // higher characters.
    if (!FImpl->Covered[Text[i]]) return false;
    latin = latin || LatinLetter(Text[i]);
  }
  // The features as the layout hands them to harfbuzz: the font's own, then the list's text parsed entry by entry
  // (entries harfbuzz cannot read are dropped), at most kMaxShapingFeatures. A thread keeps the last list parsed.
  thread_local std::vector<TGfxFontFeature> parsedFor;
  thread_local std::vector<hb_feature_t> parsed;
  const auto same = [](const TGfxFontFeature& a, const TGfxFontFeature& b) { return a.Tag == b.Tag && a.Value == b.Value; };
  // An empty vector means that this thread has parsed nothing yet; the marker pushed below keeps
  // the two states apart, even for an empty list.
  if (parsed.empty() || !std::equal(Features.begin(), Features.end(), parsedFor.begin(), parsedFor.end(), same)) {
    parsedFor = Features;
    parsed.clear();
    const std::string text = FeatureText(Features);
    // In "kern=0,liga=1" the entries are 0..6 and 7..13; then from is 14, past the size of 13, and
    // the loop ends. Empty text passes once and adds nothing.
    for (size_t from = 0; from <= text.size();) {
      const size_t comma = std::min(text.find(',', from), text.size());
      hb_feature_t f;
      if (comma > from && hb_feature_from_string(text.data() + from, int(comma - from), &f)) parsed.push_back(f);
      from = comma + 1;
    }
    parsed.push_back({});  // marks the list parsed even when it holds nothing
  }
  // The layout sets them over the whole text; set globally they do the same, and harfbuzz keeps the plan it made
  // for them instead of making one per run.
  thread_local std::vector<hb_feature_t> all;
  all = FImpl->FontFeatures;
  // The bound i + 1 leaves out the marker at the end of parsed.
  for (size_t i = 0; i + 1 < parsed.size() && all.size() < kMaxShapingFeatures; ++i) {
    all.push_back(parsed[i]);
    all.back().start = HB_FEATURE_GLOBAL_START;
    all.back().end = HB_FEATURE_GLOBAL_END;
  }
  TDirectShaping how;
  // One Latin letter makes the whole line Latin; "12.5" alone stays common, as the layout would
  // itemize it.
  how.Script = latin ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON;
  how.Language = FImpl->Language;
  how.Features = all.data();
  how.FeatureCount = unsigned(all.size());
  how.Flags = hb_buffer_flags_t(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT);
  how.InvisibleGlyph = PANGO_GLYPH_EMPTY;
  // Taken only now, since the checks and parsing above touch no font; it stays held while the
  // buffer is read.
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  hb_buffer_t* buf = ShapeDirect(FImpl->Hb, Text, int32_t(Count), how);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  // 64 bits hold the sum of many 32-bit advances, so the range test below sees the true total
  // before it is narrowed.
  int64_t sum = 0;
  for (unsigned i = 0; i < n; ++i) {
    // The layout would look for such a character in another font, so a width from this one would
    // be wrong.
    if (info[i].codepoint == 0) return false;  // a glyph the font lacks after all
    sum += pos[i].x_advance;
  }
  if (sum < INT32_MIN || sum > INT32_MAX) return false;
  // The layout adds the advances in pango's units and divides once.
  Width = float(int32_t(sum)) / PANGO_SCALE;
  return true;
}

}  // namespace ht::gfx

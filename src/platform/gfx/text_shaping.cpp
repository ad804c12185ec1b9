/*
 * Turns a run of UTF-16 units into glyph indices, whole-pixel advances, offsets and a
 * unit-to-glyph map. ShapeText takes the font lock and first tries harfbuzz alone for
 * left-to-right Latin text. If that declines, the text becomes UTF-8, pango splits it into items,
 * and a TEmitter appends each shaped item in display order. Both paths fill the same reused
 * vectors, so the returned count, not a vector's size, says how much is valid. The UTF-8 run and
 * the pango glyph string are shared under the lock, while the harfbuzz buffer belongs to its
 * thread.
 */
#include "platform/gfx/text_shaping.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "platform/gfx/fonts_internal.h"

namespace ht::gfx {

namespace detail {

// Keeps one UnitOf entry per UTF-8 byte, so that pango's byte offsets lead back to UTF-16 units.
// "a" followed by the pair D83D DE00 (U+1F600) gives 5 bytes and UnitOf {0, 1, 1, 1, 1, 3}, the
// last being the end entry.
void ToUtf8(const char16_t* s, int32_t n, TUtf8Run& r) {
  r.Text.clear();
  r.UnitOf.clear();
  auto put = [&r](char c, int32_t unit) {
    r.Text.push_back(c);
    r.UnitOf.push_back(unit);
  };
  for (int32_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    // Taken before i steps over a low surrogate, so all four bytes of a pair map to its high
    // surrogate.
    const int32_t unit = i;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == 0) {
      c = 0xFFFD;  // the shaper stops at a NUL
    }
    if (c < 0x80) {
      put(char(c), unit);
    } else if (c < 0x800) {
      put(char(0xC0 | (c >> 6)), unit);
      put(char(0x80 | (c & 0x3F)), unit);
    } else if (c < 0x10000) {
      put(char(0xE0 | (c >> 12)), unit);
      put(char(0x80 | ((c >> 6) & 0x3F)), unit);
      put(char(0x80 | (c & 0x3F)), unit);
    } else {
      put(char(0xF0 | (c >> 18)), unit);
      put(char(0x80 | ((c >> 12) & 0x3F)), unit);
      put(char(0x80 | ((c >> 6) & 0x3F)), unit);
      put(char(0x80 | (c & 0x3F)), unit);
    }
  }
  r.UnitOf.push_back(n);
}

// U+00E9 passes, U+2019 does not. Surrogates lie above the limit too, so text that passes needs no
// UTF-16 repair before harfbuzz sees it.
bool LatinOnly(const char16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x24F) return false;
  }
  return true;
}

namespace {

// One harfbuzz buffer per thread for the direct path.
struct TThreadBuffer {
  hb_buffer_t* Buffer = hb_buffer_create();
  ~TThreadBuffer() { hb_buffer_destroy(Buffer); }
};

}  // namespace

// The result is the thread's own buffer: the caller must not destroy it and must read it before
// the next call on the same thread overwrites it. Adding the text as UTF-16 makes the cluster
// values unit indices.
hb_buffer_t* ShapeDirect(hb_font_t* Font, const char16_t* Text, int32_t Count, const TDirectShaping& How) {
  thread_local TThreadBuffer tb;
  hb_buffer_t* buf = tb.Buffer;
  hb_buffer_clear_contents(buf);
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(Text), Count, 0, Count);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, How.Script);
  hb_buffer_set_language(buf, How.Language);
  hb_buffer_set_flags(buf, How.Flags);
  hb_buffer_set_invisible_glyph(buf, How.InvisibleGlyph);
  hb_shape(Font, buf, How.Features, How.FeatureCount);
  return buf;
}

}  // namespace detail

using namespace detail;

namespace {

template <class T>
void GrowTo(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

class TEmitter {
 public:
  TEmitter(const TFontImpl& Font, const TUtf8Run& Run, int32_t Count, TGfxShapeOutput& Out)
      : FFont(Font), FRun(Run), FOut(Out) {
    // Faces and FFaceFonts start with the primary font and grow together, so one index serves
    // both.
    FOut.Faces.clear();
    FOut.Faces.push_back(Font.PrimaryFace());
    FFaceFonts.push_back(Font.Primary());
    GrowTo(FOut.Order, size_t(Count));
    // The vector may hold an earlier call's values. -1 marks a unit that no glyph has claimed yet.
    std::fill(FOut.Order.begin(), FOut.Order.begin() + Count, -1);
  }

  void Add(PangoGlyphString* gs, PangoFont* font, int32_t itemOffset) {
    const uint16_t face = FaceIndexOf(font);
    const size_t need = size_t(FCount) + size_t(gs->num_glyphs);
    GrowTo(FOut.Glyphs, need);
    GrowTo(FOut.Advances, need);
    GrowTo(FOut.FaceIndex, need);
    GrowTo(FOut.Offsets, need);
    for (int i = 0; i < gs->num_glyphs; ++i) {
      const PangoGlyphInfo& gi = gs->glyphs[i];
      uint16_t glyph;
      double advance = gi.geometry.width / double(PANGO_SCALE);
      if (gi.glyph == PANGO_GLYPH_EMPTY) {
        // Handled ahead of the range check below, which would turn the empty glyph into a visible
        // glyph 0.
        glyph = GfxNoGlyph;
      } else if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        // A character no face has: the face's own missing-glyph shape and width.
        glyph = 0;
        const TGfxFaceRef& f = FOut.Faces[face];
        const int32_t upem = f->Metrics().UnitsPerEm;
        // Replaces the width pango gave its placeholder: an advance of 1024 units in a 2048-unit
        // em at 16 pixels is 8.
        advance = upem > 0 ? f->GlyphAdvance(0) * FFont.PixelSize() / upem : 0;
      } else {
        // Indices from GfxNoGlyph up do not fit beside the marker in 16 bits and become the
        // missing glyph.
        glyph = gi.glyph >= GfxNoGlyph ? 0 : uint16_t(gi.glyph);
      }
      FOut.Glyphs[FCount] = glyph;
      // Each advance is rounded by itself: a pango width of 7680 is 7.5 pixels and becomes 8.
      FOut.Advances[FCount] = static_cast<int32_t>(std::lround(advance));
      FOut.FaceIndex[FCount] = face;
      FOut.Offsets[FCount] = {float(gi.geometry.x_offset / double(PANGO_SCALE)),
                              float(gi.geometry.y_offset / double(PANGO_SCALE))};
      // log_clusters counts bytes from the item's start, so the item's offset is added before the
      // lookup in UnitOf.
      const int32_t byte = itemOffset + gs->log_clusters[i];
      if (byte >= 0 && size_t(byte) < FRun.UnitOf.size()) {
        int32_t& slot = FOut.Order[size_t(FRun.UnitOf[size_t(byte)])];
        // Where several glyphs share a cluster, such as a base and its mark, the first in display
        // order stays.
        if (slot < 0) slot = FCount;
      }
      ++FCount;
    }
  }

  // Call once after the last Add. Going upwards lets a gap copy a neighbour that is already
  // filled: {0, 1, -1, -1, 2} becomes {0, 1, 1, 1, 2}.
  int32_t Finish(int32_t Count) {
    // Units inside a cluster (the second "f" of a ligature, a low surrogate) take the glyph of the cluster's start.
    for (int32_t u = 0; u < Count; ++u)
      if (FOut.Order[size_t(u)] < 0) FOut.Order[size_t(u)] = u > 0 ? FOut.Order[size_t(u - 1)] : 0;
    return FCount;
  }

 private:
  uint16_t FaceIndexOf(PangoFont* font) {
    for (size_t i = 0; i < FFaceFonts.size(); ++i)
      if (FFaceFonts[i] == font) return uint16_t(i);
    FFaceFonts.push_back(font);
    FOut.Faces.push_back(FaceFor(font));
    return uint16_t(FFaceFonts.size() - 1);
  }

  const TFontImpl& FFont;
  const TUtf8Run& FRun;
  TGfxShapeOutput& FOut;
  // Borrowed pointers, compared by identity while the pango items that hold the fonts are alive.
  std::vector<PangoFont*> FFaceFonts;
  int32_t FCount = 0;
};

// The direct path for Latin text: harfbuzz on the primary face's font as pango would shape it, clusters counted in
// UTF-16 units from the start. False (and nothing written) when the face lacks a glyph, so that the full path with
// fallback takes the run.
bool ShapeLatinDirect(const TFontImpl& font, const char16_t* Text, int32_t Count, TGfxShapeOutput& Out,
                      int32_t& Glyphs) {
  if (!font.HbFont()) return false;
  TDirectShaping how;
  static hb_language_t english = hb_language_from_string("en", -1);
  how.Language = english;
  hb_buffer_t* buf = ShapeDirect(font.HbFont(), Text, Count, how);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  // One missing glyph gives up the whole run, and this check has to stay ahead of the first write
  // to Out.
  for (unsigned i = 0; i < n; ++i)
    if (info[i].codepoint == 0 || info[i].codepoint >= GfxNoGlyph) return false;
  GrowTo(Out.Glyphs, n);
  GrowTo(Out.Advances, n);
  GrowTo(Out.FaceIndex, n);
  GrowTo(Out.Offsets, n);
  GrowTo(Out.Order, size_t(Count));
  Out.Faces.clear();
  Out.Faces.push_back(font.PrimaryFace());
  const double k = font.PixelsPerHbUnit();
  int32_t next = 0;  // the next unit without a glyph
  for (unsigned i = 0; i < n; ++i) {
    Out.Glyphs[i] = uint16_t(info[i].codepoint);
    Out.Advances[i] = static_cast<int32_t>(std::lround(pos[i].x_advance * k));
    Out.FaceIndex[i] = 0;
    // Harfbuzz offsets grow upwards and the output's grow downwards, hence the minus sign.
    Out.Offsets[i] = {float(pos[i].x_offset * k), float(-pos[i].y_offset * k)};
    // Left to right, clusters only grow: every unit up to this cluster's start belongs to the glyph before.
    const int32_t cluster = std::min<int32_t>(int32_t(info[i].cluster), Count - 1);
    // For "office" with an "ffi" ligature the clusters are 0, 1, 4, 5: the glyph at 4 first gives
    // units 2 and 3 to glyph 1, and Order ends as {0, 1, 1, 1, 2, 3}.
    for (; next < cluster; ++next) Out.Order[size_t(next)] = int32_t(i) - 1 < 0 ? 0 : int32_t(i) - 1;
    if (next == cluster) Out.Order[size_t(next++)] = int32_t(i);
  }
  // Units after the last cluster's start belong to the last glyph, as the "i" of a closing "fi"
  // ligature does.
  for (; next < Count; ++next) Out.Order[size_t(next)] = n > 0 ? int32_t(n) - 1 : 0;
  Glyphs = int32_t(n);
  return true;
}

}  // namespace

int32_t ShapeText(const TGfxFont& Font, const char16_t* Text, int32_t Count, bool RightToLeft, TGfxShapeOutput& Out) {
  const auto& font = static_cast<const TFontImpl&>(Font);
  if (!font.Primary()) return -1;
  if (Count <= 0 || !Text) {
    Out.Faces.clear();
    Out.Faces.push_back(font.PrimaryFace());
    return 0;
  }
  // Must be held before the static run and glyph string below are touched, as calls from all
  // threads share them.
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  int32_t direct = 0;
  if (!RightToLeft && LatinOnly(Text, Count) && ShapeLatinDirect(font, Text, Count, Out, direct)) return direct;
  static TUtf8Run run;  // reused under the lock
  ToUtf8(Text, Count, run);
  static PangoGlyphString* glyphs = pango_glyph_string_new();
  const int len = static_cast<int>(run.Text.size());
  TEmitter emit(font, run, Count, Out);
  PangoAttrList* attrs = pango_attr_list_new();
  GList* items = pango_itemize_with_base_dir(font.Context(), RightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR,
                                             run.Text.data(), 0, len, attrs, nullptr);
  pango_attr_list_unref(attrs);
  GList* visual = pango_reorder_items(items);
  for (GList* l = visual; l; l = l->next) {
    auto* item = static_cast<PangoItem*>(l->data);
    // The whole text goes along as context, so letters at an item's edge can join with their
    // neighbours. The next pass overwrites the glyph string, so Add copies it at once.
    pango_shape_with_flags(run.Text.data() + item->offset, item->length, run.Text.data(), len, &item->analysis, glyphs,
                           PANGO_SHAPE_NONE);
    emit.Add(glyphs, item->analysis.font ? item->analysis.font : font.Primary(), item->offset);
  }
  // The reordered list has its own links but shares the items, so the items are freed once,
  // through the original list, and only after the loop has used their fonts.
  g_list_free(visual);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
  return emit.Finish(Count);
}

}  // namespace ht::gfx

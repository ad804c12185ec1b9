#include "platform/gfx/text_shaping.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "platform/gfx/fonts_internal.h"

namespace ht::gfx {

using namespace detail;

namespace {

// UTF-8 of the run and, for each byte offset, the UTF-16 unit it came from (one entry past the end).
struct TUtf8Run {
  std::string Text;
  std::vector<int32_t> UnitOf;
};

void ToUtf8(const char16_t* s, int32_t n, TUtf8Run& r) {
  r.Text.clear();
  r.UnitOf.clear();
  auto put = [&r](char c, int32_t unit) {
    r.Text.push_back(c);
    r.UnitOf.push_back(unit);
  };
  for (int32_t i = 0; i < n; ++i) {
    char32_t c = s[i];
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

// Text the primary face can take whole, in the Latin script: shaped as one item without itemizing.
bool SimpleLatin(const char16_t* s, int32_t n, PangoFont* primary) {
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x24F) return false;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!pango_font_has_char(primary, s[i])) return false;
  return true;
}

template <class T>
void GrowTo(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

class TEmitter {
 public:
  TEmitter(const TFontImpl& Font, const TUtf8Run& Run, int32_t Count, TGfxShapeOutput& Out)
      : FFont(Font), FRun(Run), FOut(Out) {
    FOut.Faces.clear();
    FOut.Faces.push_back(Font.PrimaryFace());
    FFaceFonts.push_back(Font.Primary());
    GrowTo(FOut.Order, size_t(Count));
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
        glyph = GfxNoGlyph;
      } else if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        // A character no face has: the face's own missing-glyph shape and width.
        glyph = 0;
        const TGfxFaceRef& f = FOut.Faces[face];
        const int32_t upem = f->Metrics().UnitsPerEm;
        advance = upem > 0 ? f->GlyphAdvance(0) * FFont.PixelSize() / upem : 0;
      } else {
        glyph = gi.glyph >= GfxNoGlyph ? 0 : uint16_t(gi.glyph);
      }
      FOut.Glyphs[FCount] = glyph;
      FOut.Advances[FCount] = static_cast<int32_t>(std::lround(advance));
      FOut.FaceIndex[FCount] = face;
      FOut.Offsets[FCount] = {float(gi.geometry.x_offset / double(PANGO_SCALE)),
                              float(gi.geometry.y_offset / double(PANGO_SCALE))};
      const int32_t byte = itemOffset + gs->log_clusters[i];
      if (byte >= 0 && size_t(byte) < FRun.UnitOf.size()) {
        int32_t& slot = FOut.Order[size_t(FRun.UnitOf[size_t(byte)])];
        if (slot < 0) slot = FCount;
      }
      ++FCount;
    }
  }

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
  std::vector<PangoFont*> FFaceFonts;
  int32_t FCount = 0;
};

}  // namespace

int32_t ShapeText(const TGfxFont& Font, const char16_t* Text, int32_t Count, bool RightToLeft, TGfxShapeOutput& Out) {
  const auto& font = static_cast<const TFontImpl&>(Font);
  if (!font.Primary()) return -1;
  if (Count <= 0 || !Text) {
    Out.Faces.clear();
    Out.Faces.push_back(font.PrimaryFace());
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  static TUtf8Run run;  // reused under the lock
  ToUtf8(Text, Count, run);
  static PangoGlyphString* glyphs = pango_glyph_string_new();
  const int len = static_cast<int>(run.Text.size());
  TEmitter emit(font, run, Count, Out);
  if (!RightToLeft && SimpleLatin(Text, Count, font.Primary())) {
    PangoAnalysis analysis = {};
    analysis.font = font.Primary();
    analysis.level = 0;
    analysis.gravity = PANGO_GRAVITY_SOUTH;
    analysis.script = PANGO_SCRIPT_LATIN;
    analysis.language = pango_context_get_language(font.Context());
    pango_shape_with_flags(run.Text.data(), len, run.Text.data(), len, &analysis, glyphs, PANGO_SHAPE_NONE);
    emit.Add(glyphs, font.Primary(), 0);
    return emit.Finish(Count);
  }
  PangoAttrList* attrs = pango_attr_list_new();
  GList* items = pango_itemize_with_base_dir(font.Context(), RightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR,
                                             run.Text.data(), 0, len, attrs, nullptr);
  pango_attr_list_unref(attrs);
  GList* visual = pango_reorder_items(items);
  for (GList* l = visual; l; l = l->next) {
    auto* item = static_cast<PangoItem*>(l->data);
    pango_shape_with_flags(run.Text.data() + item->offset, item->length, run.Text.data(), len, &item->analysis, glyphs,
                           PANGO_SHAPE_NONE);
    emit.Add(glyphs, item->analysis.font ? item->analysis.font : font.Primary(), item->offset);
  }
  g_list_free(visual);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
  return emit.Finish(Count);
}

}  // namespace ht::gfx

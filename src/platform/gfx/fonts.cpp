/*
 * Finds installed fonts through fontconfig, registers fonts given as bytes under private family
 * names, and turns a family at a pixel size into a pango font with its harfbuzz and cairo
 * counterparts. The configuration, font map, layout contexts, face table and private fonts exist
 * once per process, are made on first use and are guarded by one recursive lock. Bytes passed to
 * AddFont go into a memory file, from there into fontconfig's application fonts, and are renamed
 * there; Create then asks pango for that internal name as it would for an installed family.
 * FaceFor shares one face object per pango font for as long as somebody holds it. ShutdownFonts
 * releases the shared state, users before what they use.
 */
#include "platform/gfx/fonts.h"

#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "platform/gfx/fonts_internal.h"

namespace ht::gfx {

namespace detail {

namespace {

// These pointers are read and written under FontLock(). ShutdownFonts sets them back to null, so a
// later call builds them anew.
FcConfig* gConfig = nullptr;
PangoFontMap* gFontMap = nullptr;
PangoContext* gLayoutContexts[2] = {nullptr, nullptr};
FT_Library gFreeType = nullptr;
// The references are weak, so the table keeps no face alive. A living face holds a reference to
// its pango font, so the key of a live entry cannot be the address of some other, newer font.
std::map<PangoFont*, std::weak_ptr<const TGfxFace>>* gFaces = nullptr;

// Fonts loaded from bytes, one entry per distinct content for the process.
// A font loaded from bytes: its only copy lives in the memory file Fd; the hash and size find identical bytes.
struct TPrivateEntry {
  // Only narrows the search: entries with equal hash and size are still compared byte by byte.
  size_t Hash = 0;
  size_t Size = 0;
  std::string Family;  // the family name given to it inside
  // Stays open as long as the entry, because fontconfig knows the font by the path
  // /proc/self/fd/N, which stops resolving once N is closed.
  int Fd = -1;
};
std::vector<TPrivateEntry>* gPrivate = nullptr;
size_t gPrivateBytes = 0;  // the bytes of every entry together
// Atomic because the getter and the setter run without FontLock(). Relaxed access is enough, as
// the number stands alone and publishes no other data.
std::atomic<size_t> gPrivateBytesLimit{size_t(256) << 20};

// Font tables are big-endian. The uint8_t casts keep a signed char from spreading its sign over
// the high byte: 01 F4 gives 500.
uint16_t BE16(const char* d) { return uint16_t((uint8_t(d[0]) << 8) | uint8_t(d[1])); }
// The same two bytes as two's complement: FF 38 is 65336 unsigned and -200 here.
int16_t SBE16(const char* d) { return int16_t(BE16(d)); }

// Changes A to Z and nothing else, whatever the locale. Bytes of multi-byte UTF-8 characters pass
// unchanged, so names that differ in the case of an accented letter stay different keys.
std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

}  // namespace

// Recursive because locked functions call each other: LayoutContext holds it while FontMap and
// then FontConfig take it again. As a local static it is ready on the first call, whatever the
// order of static initialisation.
std::recursive_mutex& FontLock() {
  static std::recursive_mutex lock;
  return lock;
}

FcConfig* FontConfig() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  // When loading gives null, the pointer stays null and the next call tries again, so callers test
  // the result.
  if (!gConfig) {
    // Reads FONTCONFIG_FILE when it is set, the system configuration otherwise; builds the cache when missing.
    gConfig = FcInitLoadConfigAndFonts();
  }
  return gConfig;
}

PangoFontMap* FontMap() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  if (!gFontMap) {
    FcConfig* config = FontConfig();
    // The FreeType kind is asked for explicitly, because the fontconfig calls made on this map
    // need it. pango answers null when cairo was built without that backend.
    gFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Ties pango to the configuration that MatchFont and RegisterBytes work on; otherwise a font
    // added there would be unknown when pango loads it by name.
    if (gFontMap && config) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(gFontMap), config);
  }
  return gFontMap;
}

namespace {

// The caller owns the result and destroys it after handing it over; cairo and pango keep copies of
// their own.
cairo_font_options_t* NewTextFontOptions() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  return options;
}

}  // namespace

void SetTextFontOptions(cairo_t* Cr) {
  cairo_font_options_t* options = NewTextFontOptions();
  cairo_set_font_options(Cr, options);
  cairo_font_options_destroy(options);
}

// The caller owns the returned context and gives it back with g_object_unref.
PangoContext* NewTextContext(PangoFontMap* Map, const char* Language) {
  PangoContext* context = pango_font_map_create_context(Map);
  cairo_font_options_t* options = NewTextFontOptions();
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // pango rounds glyph positions to whole units by default, which would undo the unrounded metrics
  // set just above.
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_language(context, pango_language_from_string(Language));
  return context;
}

// Lends a cached context that stays owned here until ShutdownFonts, so the caller does not unref
// it. Null when there is no font map.
PangoContext* LayoutContext(bool RightToLeft) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  // Bound by reference, so the assignment below fills the cache slot itself.
  PangoContext*& context = gLayoutContexts[RightToLeft ? 1 : 0];
  if (!context) {
    PangoFontMap* map = FontMap();
    if (!map) return nullptr;
    context = NewTextContext(map, "en-us");
    pango_context_set_base_dir(context, RightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  }
  return context;
}

// Contexts go before the font map they were made from, and the map before the configuration it
// reads. The private descriptors are closed after that, once the configuration that names them by
// path has been given up. Pointers are nulled on the way, so a second call finds nothing to do.
void ShutdownFonts() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  for (PangoContext*& context : gLayoutContexts)
    if (context) {
      g_object_unref(context);
      context = nullptr;
    }
  // Drops the weak references; a face still held elsewhere lives on with its own references.
  delete gFaces;
  gFaces = nullptr;
  if (gFontMap) {
    g_object_unref(gFontMap);
    gFontMap = nullptr;
  }
  if (gConfig) {
    FcConfigDestroy(gConfig);
    gConfig = nullptr;
  }
  if (gPrivate) {
    for (auto& e : *gPrivate)
      if (e.Fd >= 0) close(e.Fd);
    delete gPrivate;
    gPrivate = nullptr;
    gPrivateBytes = 0;
  }
  if (gFreeType) {
    FT_Done_FreeType(gFreeType);
    gFreeType = nullptr;
  }
}

// Reads fixed offsets of three tables. Each is handled on its own: a table that is missing or too
// short leaves its fields at the zeros set first.
void ReadTableMetrics(hb_face_t* Face, TGfxFontMetrics& M) {
  M = {};
  M.UnitsPerEm = static_cast<int32_t>(hb_face_get_upem(Face));
  // The second argument is one past the last byte the reader touches: for OS/2 the two bytes at 76
  // end at 78. The data belongs to the blob, so a reader copies numbers out and keeps no pointer.
  auto table = [Face](hb_tag_t tag, unsigned need, auto&& read) {
    hb_blob_t* blob = hb_face_reference_table(Face, tag);
    unsigned len = 0;
    const char* d = hb_blob_get_data(blob, &len);
    if (d && len >= need) read(d, len);
    hb_blob_destroy(blob);
  };
  table(HB_TAG('O', 'S', '/', '2'), 78, [&](const char* d, unsigned) {
    M.HasOS2 = true;
    M.StrikeoutSize = SBE16(d + 26);
    M.StrikeoutPosition = SBE16(d + 28);
    M.TypoAscender = SBE16(d + 68);
    M.TypoDescender = SBE16(d + 70);
    M.TypoLineGap = SBE16(d + 72);
    M.WinAscent = BE16(d + 74);
    M.WinDescent = BE16(d + 76);
    M.UseTypoMetrics = (BE16(d + 62) & 0x80) != 0;
  });
  table(HB_TAG('h', 'h', 'e', 'a'), 10, [&](const char* d, unsigned) {
    M.HheaAscender = SBE16(d + 4);
    M.HheaDescender = SBE16(d + 6);
    M.HheaLineGap = SBE16(d + 8);
  });
  table(HB_TAG('p', 'o', 's', 't'), 16, [&](const char* d, unsigned) {
    M.UnderlinePosition = SBE16(d + 8);
    M.UnderlineThickness = SBE16(d + 10);
    // The flag is a 32-bit number of which any non-zero value means fixed pitch, so its bytes are
    // or-ed without being assembled.
    M.FixedPitch = (uint8_t(d[12]) | uint8_t(d[13]) | uint8_t(d[14]) | uint8_t(d[15])) != 0;
  });
}

// Each source is tested on its own. A font without a scaled font, a harfbuzz font or a fontconfig
// pattern leaves the matching members at their defaults, and the glyph queries then answer 0.
TFaceImpl::TFaceImpl(PangoFont* Font) : FFont(PANGO_FONT(g_object_ref(Font))) {
  if (auto* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(Font)))
    FCairoFace = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
  if (hb_font_t* hb = pango_font_get_hb_font(Font)) {
    hb_face_t* face = hb_font_get_face(hb);
    ReadTableMetrics(face, FMetrics);
    // A harfbuzz font fresh from its face is scaled to the units per em, so advances come out in
    // font units and not in pango's size-dependent scale.
    FUnscaled = hb_font_create(face);
    hb_font_make_immutable(FUnscaled);
  }
  if (PANGO_IS_FC_FONT(Font)) {
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(Font));
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
      FFamily = reinterpret_cast<const char*>(family);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) FSyntheticBold = embolden;
    // The xy entry is the horizontal shear, as in x' = x + 0.2 y. A matrix that merely scales has
    // 0 there and does not count as italic.
    FcMatrix* matrix = nullptr;
    if (FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
      FSyntheticItalic = matrix->xy != 0;
  }
}

// The last reference may be dropped on any thread, so the lock is taken here and not expected of
// the caller.
TFaceImpl::~TFaceImpl() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  if (FUnscaled) hb_font_destroy(FUnscaled);
  if (FCairoFace) cairo_font_face_destroy(FCairoFace);
  g_object_unref(FFont);
}

// Glyph 0 is the face's "missing" glyph, so 0 serves as the answer both for an unmapped character
// and for a face without a harfbuzz font.
uint32_t TFaceImpl::GlyphIndex(char32_t Ch) const {
  hb_codepoint_t g = 0;
  if (!FUnscaled || !hb_font_get_nominal_glyph(FUnscaled, Ch, &g)) return 0;
  return g;
}

int32_t TFaceImpl::GlyphAdvance(uint32_t Glyph) const {
  if (!FUnscaled) return 0;
  return hb_font_get_glyph_h_advance(FUnscaled, Glyph);
}

TGfxFaceRef FaceFor(PangoFont* Font) {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  if (!gFaces) gFaces = new std::map<PangoFont*, std::weak_ptr<const TGfxFace>>();
  // A font seen for the first time gets an empty entry, whose lock() fails just like that of an
  // expired one; both cases go on to fill the slot.
  auto& slot = (*gFaces)[Font];
  if (auto face = slot.lock()) return face;
  auto face = std::make_shared<const TFaceImpl>(Font);
  // Stored before the sweep below, so the new entry is not expired when the sweep reaches it.
  slot = face;
  // Drop entries whose faces are gone, so the table stays as large as the faces in use.
  if (gFaces->size() > 64)
    for (auto it = gFaces->begin(); it != gFaces->end();)
      it = it->second.expired() ? gFaces->erase(it) : std::next(it);
  return face;
}

// Takes over the caller's references to the context, the description and the primary font; the
// destructor gives them back.
TFontImpl::TFontImpl(PangoContext* Context, PangoFontDescription* Desc, PangoFont* Primary, double APixelSize)
    : FContext(Context), FDesc(Desc), FPrimary(Primary), FPrimaryFace(FaceFor(Primary)), FPixelSize(APixelSize) {
  if (hb_font_t* hb = pango_font_get_hb_font(Primary)) {
    int xScale = 0, yScale = 0;
    hb_font_get_scale(hb, &xScale, &yScale);
    if (xScale > 0) {
      FHbFont = hb_font_reference(hb);
      // The harfbuzz scale is the pixel size in harfbuzz units: 16 pixels at a scale of 16384 make
      // one unit 1/1024 pixel. Without a positive scale FHbFont stays null.
      FPixelsPerHbUnit = APixelSize / xScale;
    }
  }
}

TFontImpl::~TFontImpl() {
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  // Given up here while the guard is held. Left to the member's own destructor, it would go after
  // the body, when the guard has already been released.
  FPrimaryFace.reset();
  if (FHbFont) hb_font_destroy(FHbFont);
  g_object_unref(FPrimary);
  pango_font_description_free(FDesc);
  g_object_unref(FContext);
}

}  // namespace detail

using namespace detail;

namespace {

// True when Family is one of the pattern's family values bound strongly (the name asked for and the families
// the configuration substitutes for it with the same metrics).
bool StronglyBound(FcPattern* Pattern, const FcChar8* Family) {
  // Expects a pattern that has been through FcConfigSubstitute, since that step adds the
  // configuration's replacements with their bindings. The value points into the pattern and is not
  // freed.
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(Pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
    if (value.type == FcTypeString && binding == FcValueBindingStrong && FcStrCmpIgnoreCase(value.u.s, Family) == 0)
      return true;
  return false;
}

}  // namespace

// fontconfig picks the nearest font even when the family is not installed, so the match alone
// proves nothing. Found is decided by comparing the picked font's names with the strongly bound
// names of the expanded request. A missing family therefore still gives a family, file and index,
// with Found false.
TGfxFontMatch MatchFont(std::string_view Family, bool Bold, bool Italic) {
  TGfxFontMatch result;
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  FcConfig* config = FontConfig();
  if (!config) return result;
  FcPattern* pattern = FcPatternCreate();
  const std::string family(Family.substr(0, 255));
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both calls have to come before the match: fontconfig compares complete patterns, and
  // StronglyBound reads the names added here.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  // Only the installed fonts: fonts registered from bytes are found by their own names, never by a family.
  FcFontSet* sets[] = {FcConfigGetFonts(config, FcSetSystem)};
  FcResult res = FcResultNoMatch;
  FcPattern* match = sets[0] ? FcFontSetMatch(config, sets, 1, pattern, &res) : nullptr;
  if (match) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
      // The first name stands unless a strongly bound one is found further on, since a face may be
      // listed under several names.
      if (i == 0) result.Family = reinterpret_cast<const char*>(value);
      if (!family.empty() && StronglyBound(pattern, value)) {
        result.Found = true;
        result.Family = reinterpret_cast<const char*>(value);
        break;
      }
    }
    // The string belongs to the match, so it is copied before FcPatternDestroy.
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) result.File = reinterpret_cast<const char*>(value);
    if (FcPatternGetString(match, FC_FONTFORMAT, 0, &value) == FcResultMatch)
      result.Format = reinterpret_cast<const char*>(value);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.Index = index;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

std::vector<std::string> OutlineFamilies() {
  // The set sorts by byte value and drops repeats, which are common because regular and bold faces
  // share a family. The lock ends with the inner block.
  std::set<std::string> names;
  {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    FcConfig* config = FontConfig();
    FcFontSet* system = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    if (system) {
      FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
      FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
      FcFontSet* sets[] = {system};
      if (FcFontSet* list = FcFontSetList(config, sets, 1, pattern, objects)) {
        for (int i = 0; i < list->nfont; ++i) {
          FcChar8* value = nullptr;
          for (int k = 0; FcPatternGetString(list->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k)
            names.insert(reinterpret_cast<const char*>(value));
        }
        FcFontSetDestroy(list);
      }
      FcObjectSetDestroy(objects);
      FcPatternDestroy(pattern);
    }
  }
  return {names.begin(), names.end()};
}

size_t PrivateFontBytesLimit() { return gPrivateBytesLimit.load(std::memory_order_relaxed); }
void SetPrivateFontBytesLimit(size_t Value) { gPrivateBytesLimit.store(Value, std::memory_order_relaxed); }

TGfxPrivateFonts::TGfxPrivateFonts() = default;
TGfxPrivateFonts::~TGfxPrivateFonts() = default;

namespace {

// Whether FreeType reads the bytes as a scalable face.
bool IsScalableFont(const uint8_t* Bytes, size_t Size) {
  // Made once and kept for later checks. Runs under FontLock(), which AddFont holds.
  if (!gFreeType && FT_Init_FreeType(&gFreeType) != 0) return false;
  // Only face 0 is opened, so the first face of a collection decides. FreeType reads from the
  // caller's bytes while the face is open, hence the close before returning.
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(gFreeType, Bytes, FT_Long(Size), 0, &face) != 0) return false;
  const bool ok = FT_IS_SCALABLE(face) && face->num_glyphs > 0;
  FT_Done_Face(face);
  return ok;
}

// A file descriptor holding the bytes, readable by path through /proc/self/fd, so that the font machinery
// (which opens fonts by file name) sees them; -1 on failure.
int BytesToFile(const uint8_t* Bytes, size_t Size) {
  int fd = memfd_create("tamberlook-font", MFD_CLOEXEC);
  if (fd < 0) {
    // Without memfd a temporary file serves instead. The duplicated descriptor keeps its contents
    // reachable after fclose has closed the stream.
    FILE* f = tmpfile();
    if (!f) return -1;
    fd = dup(fileno(f));
    fclose(f);
    if (fd < 0) return -1;
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so each round goes on from where the last one stopped.
  while (done < Size) {
    const ssize_t n = write(fd, Bytes + done, Size - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += size_t(n);
  }
  return fd;
}

// Whether the memory file holds exactly these bytes.
bool FileHoldsBytes(int Fd, const uint8_t* Bytes, size_t Size) {
  // Compares piece by piece without loading the stored copy whole: 150000 bytes take reads of
  // 65536, 65536 and 18928. A short read counts as a difference, and pread leaves the file offset
  // alone.
  uint8_t buffer[65536];
  for (size_t at = 0; at < Size;) {
    const size_t want = std::min(sizeof buffer, Size - at);
    if (pread(Fd, buffer, want, off_t(at)) != ssize_t(want) || std::memcmp(buffer, Bytes + at, want) != 0) return false;
    at += want;
  }
  return true;
}

// The internal family of the bytes, registering them with the font machinery on first sight; "" on failure.
std::string RegisterBytes(const uint8_t* Bytes, size_t Size) {
  if (!gPrivate) gPrivate = new std::vector<TPrivateEntry>();
  const size_t hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(Bytes), Size));
  // Searched before the limits are tested, so bytes that are already loaded are accepted even when
  // the process is full.
  for (const auto& e : *gPrivate)
    if (e.Hash == hash && e.Size == Size && FileHoldsBytes(e.Fd, Bytes, Size)) return e.Family;
  const size_t limit = PrivateFontBytesLimit();
  // The limit may have been lowered below what is loaded; testing that first keeps the unsigned
  // subtraction from wrapping. With a limit of 100 and 90 loaded, 10 still fit and 11 are refused.
  // The FreeType check is the costly one and comes last.
  if (gPrivate->size() >= GfxMaxPrivateFonts || gPrivateBytes > limit || Size > limit - gPrivateBytes ||
      !IsScalableFont(Bytes, Size))
    return {};
  FcConfig* config = FontConfig();
  PangoFontMap* map = FontMap();
  if (!config || !map) return {};
  const int fd = BytesToFile(Bytes, Size);
  if (fd < 0) return {};
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Entries are appended and not removed before ShutdownFonts, so the size plus one is a number no
  // registered font has yet.
  const std::string family = "Tamberlook Private " + std::to_string(gPrivate->size() + 1);
  bool added = false;
  if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
    // Rename the faces of that file, so that only the registered name reaches them.
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetApplication)) {
      // One file can yield several patterns, as a collection does, and they get the same family.
      // The set belongs to the configuration: it is edited in place and not destroyed.
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        // The set also holds the private fonts added earlier, so the path picks out the patterns
        // of this file.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            path != reinterpret_cast<const char*>(file))
          continue;
        FcPatternDel(set->fonts[i], FC_FAMILY);
        // The language list runs parallel to the family list, so it goes together with the names
        // it described.
        FcPatternDel(set->fonts[i], FC_FAMILYLANG);
        FcPatternAddString(set->fonts[i], FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        added = true;
      }
    }
  }
  // Without a renamed face the internal name would lead nowhere, so the descriptor is closed and
  // nothing is recorded.
  if (!added) {
    close(fd);
    return {};
  }
  // pango remembers earlier lookups; this makes it consult the configuration again, so that the
  // new family can be loaded.
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  TPrivateEntry entry;
  entry.Hash = hash;
  entry.Size = Size;
  entry.Family = family;
  entry.Fd = fd;
  gPrivate->push_back(std::move(entry));
  gPrivateBytes += Size;
  return family;
}

}  // namespace

// When two stores add the same bytes under different names, the second call finds the existing
// entry and merely adds its own name for the same internal family.
bool TGfxPrivateFonts::AddFont(std::string_view Name, const uint8_t* Bytes, size_t Size) {
  if (Name.empty() || !Bytes || Size == 0 || Size > GfxMaxFontBytes) return false;
  const std::string key = LowerAscii(Name);
  if (FFamilies.count(key)) return false;
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  std::string family = RegisterBytes(Bytes, Size);
  if (family.empty()) return false;
  FFamilies.emplace(key, std::move(family));
  return true;
}

bool TGfxPrivateFonts::Has(std::string_view Name) const { return FFamilies.count(LowerAscii(Name)) != 0; }

std::string TGfxPrivateFonts::InternalFamily(std::string_view Name) const {
  const auto it = FFamilies.find(LowerAscii(Name));
  return it == FFamilies.end() ? std::string() : it->second;
}

std::shared_ptr<TGfxFont> TGfxFont::Create(std::string_view Family, bool Bold, bool Italic, double PixelSize,
                                           const TGfxPrivateFonts* Store) {
  // Written as a negation so that NaN, for which any such comparison is false, is refused too.
  if (!(PixelSize > 0) || PixelSize > 100000) return nullptr;
  std::string family = Store && Store->Has(Family) ? Store->InternalFamily(Family) : std::string(Family.substr(0, 255));
  // A comma would make the name a list of families.
  std::replace(family.begin(), family.end(), ',', ' ');
  std::lock_guard<std::recursive_mutex> guard(FontLock());
  PangoFontMap* map = FontMap();
  if (!map) return nullptr;
  PangoContext* context = NewTextContext(map, "en");
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_weight(desc, Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units times PANGO_SCALE, so 16 becomes 16384 and no screen
  // resolution enters into it.
  pango_font_description_set_absolute_size(desc, PixelSize * PANGO_SCALE);
  pango_context_set_font_description(context, desc);
  PangoFont* primary = pango_font_map_load_font(map, context, desc);
  if (!primary) {
    pango_font_description_free(desc);
    g_object_unref(context);
    return nullptr;
  }
  return std::make_shared<TFontImpl>(context, desc, primary, PixelSize);
}

bool ReadFontFile(const std::string& Path, std::vector<uint8_t>& Out) {
  Out.clear();
  // Opened without blocking and checked on the open file, so that a pipe or a device never stalls the reader and
  // nothing can swap the file between the check and the read.
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && uint64_t(st.st_size) <= GfxMaxFontBytes;
  if (ok) {
    Out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < Out.size()) {
      const ssize_t n = read(fd, Out.data() + done, Out.size() - done);
      // A file that shrinks while being read ends the loop early. What was read is kept, and one
      // byte is enough for success.
      if (n <= 0) break;
      done += size_t(n);
    }
    Out.resize(done);
    ok = done > 0;
  }
  close(fd);
  if (!ok) Out.clear();
  return ok;
}

bool ReadFontFileMetrics(const std::string& File, int32_t Index, TGfxFontMetrics& Out) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(File.c_str());
  if (!blob) return false;
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(Index));
  hb_blob_destroy(blob);
  // harfbuzz answers an empty face, not null, for data it cannot read; the glyph count of 0 tells.
  // Out is left as it was in that case.
  const bool ok = hb_face_get_glyph_count(face) > 0;
  if (ok) ReadTableMetrics(face, Out);
  hb_face_destroy(face);
  return ok;
}

}  // namespace ht::gfx

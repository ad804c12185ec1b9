#include "platform/gfx/font_coverage.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "platform/gfx/fonts.h"
#include "platform/gfx/fonts_internal.h"

namespace ht::gfx {

namespace {

// The charset of the installed face at File and Index, as the configuration's font set holds it (a copy the caller
// destroys); nil when the set does not list that face or the face has no charset.
FcCharSet* InstalledCharSet(const std::string& File, int32_t Index) {
  std::lock_guard<std::recursive_mutex> guard(detail::FontLock());
  FcConfig* config = detail::FontConfig();
  FcFontSet* system = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
  if (!system) return nullptr;
  FcCharSet* result = nullptr;
  for (int i = 0; i < system->nfont && !result; ++i) {
    FcPattern* p = system->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || File != reinterpret_cast<const char*>(file))
      continue;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (index != Index) continue;
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs) result = FcCharSetCopy(cs);
  }
  return result;
}

}  // namespace

bool FontCoverage(std::string_view Family, TGfxFontCoverage& Out) {
  Out = TGfxFontCoverage();
  const TGfxFontMatch match = MatchFont(Family, false, false);
  if (match.File.empty()) return false;
  Out.Family = match.Family;
  Out.File = match.File;
  Out.Index = match.Index;
  FcCharSet* cs = InstalledCharSet(match.File, match.Index);
  if (!cs) return true;
  // The set is kept as pages of 256 code points with a bit map each; runs of set bits become ranges, a run that
  // goes on across a page boundary continuing the last range.
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 base = FcCharSetFirstPage(cs, map, &next); base != FC_CHARSET_DONE;
       base = FcCharSetNextPage(cs, map, &next)) {
    for (unsigned w = 0; w < FC_CHARSET_MAP_SIZE; ++w) {
      FcChar32 bits = map[w];
      if (!bits) continue;
      for (unsigned b = 0; b < 32; ++b) {
        if (!(bits & (FcChar32(1) << b))) continue;
        const char32_t cp = static_cast<char32_t>(base + w * 32 + b);
        if (!Out.Ranges.empty() && Out.Ranges.back().First + Out.Ranges.back().Count == cp)
          ++Out.Ranges.back().Count;
        else
          Out.Ranges.push_back(TGfxCharRange{cp, 1});
        ++Out.Total;
      }
    }
  }
  FcCharSetDestroy(cs);
  return true;
}

}  // namespace ht::gfx

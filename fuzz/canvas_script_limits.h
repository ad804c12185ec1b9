// What the canvas-script fuzz targets leave out: scripts that name bitmaps larger than a million pixels. Bitmaps a
// script names are made at the size it asks for, and the allocation limit of a fuzz run is not what the targets test.
#pragma once

#include <charconv>
#include <string>

inline bool SmallBitmaps(const std::string& s) {
  for (size_t at = s.find("bitmap("); at != std::string::npos; at = s.find("bitmap(", at + 1)) {
    long w = 0, h = 0;
    const char* p = s.data() + at + 7;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(p, end, w);
    if (r.ec != std::errc() || r.ptr >= end || *r.ptr != ',') continue;
    r = std::from_chars(r.ptr + 1, end, h);
    if (r.ec != std::errc()) continue;
    // Each side first, so that the product cannot overflow; a negative size counts by its magnitude.
    const auto large = [](long v) { return v > (1 << 20) || v < -(1 << 20); };
    if (large(w) || large(h) || w * h > (1 << 20) || w * h < -(1 << 20)) return false;
  }
  return true;
}

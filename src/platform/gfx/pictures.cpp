#include "platform/gfx/pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/gfx/gfx_errors.h"

namespace ht::gfx {

namespace {

std::atomic<uint64_t> gMaxPixels{uint64_t(64) * 1000 * 1000};

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

TGfxPictureFormat Sniff(const uint8_t* d, size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return gpfPNG;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return gpfJPEG;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return gpfGIF;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return gpfBMP;
  if (n >= 4 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0) return gpfICO;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return gpfTIFF;
  if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return gpfWebP;
  return gpfUnknown;
}

bool PeekPNG(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  const uint32_t w = BE32(d + 16), h = BE32(d + 20);
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  I.Width = int32_t(w);
  I.Height = int32_t(h);
  return true;
}

bool PeekJPEG(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  size_t i = 2;
  while (i + 1 < n) {
    if (d[i] != 0xFF) return false;
    while (i < n && d[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return false;
    const uint8_t m = d[i++];
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0xD9 || m == 0xDA) return false;  // end or scan data before any frame header
    if (i + 2 > n) return false;
    const size_t len = BE16(d + i);
    if (len < 2) return false;
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      if (i + 7 > n) return false;
      I.Height = BE16(d + i + 3);
      I.Width = BE16(d + i + 5);
      return true;
    }
    i += len;
  }
  return false;
}

}  // namespace

int32_t JpegScanCount(const uint8_t* d, size_t n) {
  int32_t scans = 0;
  size_t i = 2;
  while (i + 1 < n) {
    if (d[i] != 0xFF) {
      ++i;  // bytes between segments: passed over as the decoder does
      continue;
    }
    while (i < n && d[i] == 0xFF) ++i;
    if (i >= n) break;
    const uint8_t m = d[i++];
    if (m == 0xD9) break;
    // A stuffed zero between segments is no marker: the decoder passes over it as over any other byte there.
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
    if (i + 2 > n) break;
    // A length below 2 leaves the segment empty: the decoder reads on after the length bytes.
    const size_t len = std::max<size_t>(BE16(d + i), 2);
    i += len;
    if (m != 0xDA) continue;
    ++scans;
    // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
    while (i + 1 < n && !(d[i] == 0xFF && d[i + 1] != 0x00 && d[i + 1] != 0xFF && (d[i + 1] < 0xD0 || d[i + 1] > 0xD7)))
      ++i;
  }
  return scans;
}

namespace {

// Walks the blocks of a GIF as its decoder reads them: counts its images, keeps each one's delay as stored (for the
// first GfxMaxPictureFrames) and widens the size to every frame, read to the end of the file. False for a file whose
// frames it cannot account for: the decoder would read it another way, and a frame the walk does not see is one the
// screen is not widened to take in (the decoder composes it outside its buffers).
bool PeekGIF(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  if (n < 13) return false;
  I.Width = LE16(d + 6);
  I.Height = LE16(d + 8);
  size_t i = 13;
  if (d[10] & 0x80) i += 3u * (2u << (d[10] & 7));
  auto skipSubBlocks = [&](size_t& p) {
    while (p < n) {
      const size_t len = d[p++];
      if (len == 0) return true;
      p += len;
    }
    return false;
  };
  int32_t frames = 0;
  int32_t pendingDelay = 0;
  while (i < n) {
    const uint8_t b = d[i++];
    if (b == 0x3B) break;
    if (b == 0x21) {
      if (i >= n) break;
      const uint8_t label = d[i++];
      // The graphic control, plain text and application extensions begin with a block of fixed fields. The decoder
      // reads that first block whatever its size and then the blocks up to the next empty one, so an empty first
      // block there does not end the extension for it as it would for a reading by blocks alone.
      const bool fixedFields = label == 0xF9 || label == 0x01 || label == 0xFF;
      if (fixedFields && i < n && d[i] == 0) return false;
      if (label == 0xF9 && i + 5 <= n && d[i] >= 4) pendingDelay = LE16(d + i + 2);
      if (!skipSubBlocks(i)) break;
    } else if (b == 0x2C) {
      if (i + 9 > n) break;
      // A frame reaching beyond the logical screen enlarges the picture the decoder builds.
      I.Width = std::max<int32_t>(I.Width, LE16(d + i) + LE16(d + i + 4));
      I.Height = std::max<int32_t>(I.Height, LE16(d + i + 2) + LE16(d + i + 6));
      const uint8_t flags = d[i + 8];
      i += 9;
      if (flags & 0x80) i += 3u * (2u << (flags & 7));
      ++i;  // minimum code size
      // Every frame counts towards the pixel limit; the delays of the frames that are kept are enough.
      ++frames;
      if (frames <= GfxMaxPictureFrames) I.DelaysCs.push_back(pendingDelay);
      pendingDelay = 0;
      if (!skipSubBlocks(i)) break;
    }
    // Any other byte is passed over, as the decoder passes over it: the frames after it are decoded all the same.
  }
  I.FrameCount = std::max(frames, 1);
  return true;
}

// The DIB header sizes that exist; the decoder allocates the header by the size the file claims, so any other
// value is refused here.
bool KnownDibHeaderSize(uint32_t size) {
  switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

// A DIB's palette must lie inside the bytes that follow its header: the decoders allocate as many entries as the
// header claims.
bool PaletteFits(const uint8_t* dib, size_t available) {
  const uint32_t header = LE32(dib);
  if (header < 40) return true;  // the core header has no palette count
  const uint64_t colours = LE32(dib + 32);
  return header <= available && colours * 4 <= available - header;
}

bool PeekBMP(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  if (n < 26) return false;
  const uint32_t header = LE32(d + 14);
  if (!KnownDibHeaderSize(header) || 14 + size_t(header) > n || !PaletteFits(d + 14, n - 14)) return false;
  // The decoder reads up to the pixel data's offset before anything else: it must lie inside the file.
  if (LE32(d + 10) > n) return false;
  if (header == 12) {
    I.Width = LE16(d + 18);
    I.Height = LE16(d + 20);
    return true;
  }
  const int32_t w = int32_t(LE32(d + 18)), h = int32_t(LE32(d + 22));
  if (w < 0 || h == INT32_MIN) return false;
  I.Width = w;
  I.Height = h < 0 ? -h : h;
  return true;
}

// Every entry's image must lie inside the file, and an embedded DIB must have a header size that exists.
bool PeekICO(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  if (n < 6) return false;
  const size_t count = LE16(d + 4);
  if (count == 0 || 6 + count * 16 > n) return false;
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* e = d + 6 + k * 16;
    const size_t size = LE32(e + 8), offset = LE32(e + 12);
    if (size < 4 || offset > n || size > n - offset) return false;
    const uint8_t* image = d + offset;
    const bool png = size >= 8 && std::memcmp(image, "\x89PNG", 4) == 0;
    if (!png && (!KnownDibHeaderSize(LE32(image)) || LE32(image) > size || !PaletteFits(image, size))) return false;
    I.Width = std::max<int32_t>(I.Width, e[0] ? e[0] : 256);
    I.Height = std::max<int32_t>(I.Height, e[1] ? e[1] : 256);
  }
  return I.Width > 0;
}

bool PeekTIFF(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  if (n < 8) return false;
  const bool le = d[0] == 'I';
  auto u16 = [&](size_t p) { return le ? LE16(d + p) : BE16(d + p); };
  auto u32 = [&](size_t p) { return le ? LE32(d + p) : BE32(d + p); };
  const size_t ifd = u32(4);
  if (ifd + 2 > n) return false;
  const size_t count = u16(ifd);
  for (size_t k = 0; k < count && ifd + 2 + k * 12 + 12 <= n; ++k) {
    const size_t e = ifd + 2 + k * 12;
    const uint16_t tag = u16(e), type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    const uint32_t v = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
    if (v > 0x7FFFFFFF) return false;
    (tag == 256 ? I.Width : I.Height) = int32_t(v);
  }
  return I.Width > 0 && I.Height > 0;
}

bool PeekWebP(const uint8_t* d, size_t n, TGfxPictureInfo& I) {
  size_t i = 12;
  int32_t frames = 0;
  while (i + 8 <= n) {
    const uint8_t* c = d + i;
    const size_t len = LE32(c + 4);
    const uint8_t* data = c + 8;
    const size_t avail = n - i - 8;
    if (std::memcmp(c, "VP8X", 4) == 0 && avail >= 10) {
      I.Width = int32_t((data[4] | (data[5] << 8) | (data[6] << 16)) + 1);
      I.Height = int32_t((data[7] | (data[8] << 8) | (data[9] << 16)) + 1);
    } else if (std::memcmp(c, "VP8 ", 4) == 0 && avail >= 10 && I.Width == 0) {
      if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return false;
      I.Width = LE16(data + 6) & 0x3FFF;
      I.Height = LE16(data + 8) & 0x3FFF;
    } else if (std::memcmp(c, "VP8L", 4) == 0 && avail >= 5 && I.Width == 0) {
      if (data[0] != 0x2F) return false;
      const uint32_t bits = LE32(data + 1);
      I.Width = int32_t((bits & 0x3FFF) + 1);
      I.Height = int32_t(((bits >> 14) & 0x3FFF) + 1);
    } else if (std::memcmp(c, "ANMF", 4) == 0) {
      ++frames;
    }
    if (len > n) break;
    i += 8 + len + (len & 1);
  }
  I.FrameCount = std::max(frames, 1);
  return I.Width > 0 && I.Height > 0;
}

const char* LoaderName(TGfxPictureFormat f) {
  switch (f) {
    case gpfPNG: return "png";
    case gpfJPEG: return "jpeg";
    case gpfGIF: return "gif";
    case gpfBMP: return "bmp";
    case gpfICO: return "ico";
    case gpfTIFF: return "tiff";
    case gpfWebP: return "webp";
    default: return nullptr;
  }
}

bool OverLimit(int64_t w, int64_t h, int64_t frames) {
  const uint64_t max = gMaxPixels.load(std::memory_order_relaxed);
  if (w <= 0 || h <= 0) return true;
  const unsigned __int128 total = (unsigned __int128)uint64_t(w) * uint64_t(h) * uint64_t(std::max<int64_t>(frames, 1));
  return total > max || w * h > TGfxSurface::MaxPixels;
}

struct TLoadState {
  int64_t Frames = 1;
  bool Refused = false;
  bool Empty = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* state = static_cast<TLoadState*>(data);
  state->Empty = width <= 0 || height <= 0;
  if (state->Empty || OverLimit(width, height, state->Frames)) {
    state->Refused = true;
    // A size of 0 makes every decoder stop before it allocates the pixels.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

TGfxSurface FromPixbuf(GdkPixbuf* pb) {
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  if (gdk_pixbuf_get_bits_per_sample(pb) != 8 || (channels != 3 && channels != 4))
    throw EGfxPictureError("Unsupported pixel layout");
  const bool alpha = gdk_pixbuf_get_has_alpha(pb) && channels == 4;
  const guint8* pixels = gdk_pixbuf_read_pixels(pb);
  TGfxSurface s(w, h);
  for (int y = 0; y < h; ++y) {
    const guint8* p = pixels + size_t(y) * size_t(stride);
    uint32_t* out = s.Row(y);
    if (!alpha) {
      for (int x = 0; x < w; ++x, p += channels)
        out[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    } else {
      for (int x = 0; x < w; ++x, p += 4) {
        const uint32_t c = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        out[x] = p[3] == 255 ? c : PremultiplyColor(c);
      }
    }
  }
  return s;
}

struct TLoaderGuard {
  GdkPixbufLoader* Loader;
  ~TLoaderGuard() {
    if (Loader) {
      gdk_pixbuf_loader_close(Loader, nullptr);
      g_object_unref(Loader);
    }
  }
};

}  // namespace

bool PictureTooLarge(const TGfxPictureInfo& Info) { return OverLimit(Info.Width, Info.Height, Info.FrameCount); }

uint64_t PictureMaxPixels() { return gMaxPixels.load(std::memory_order_relaxed); }
void SetPictureMaxPixels(uint64_t Value) { gMaxPixels.store(Value, std::memory_order_relaxed); }

bool PeekPicture(const uint8_t* Data, size_t Size, TGfxPictureInfo& Info) {
  Info = {};
  if (!Data) return false;
  Info.Format = Sniff(Data, Size);
  switch (Info.Format) {
    case gpfPNG: return PeekPNG(Data, Size, Info);
    case gpfJPEG: return PeekJPEG(Data, Size, Info);
    case gpfGIF: return PeekGIF(Data, Size, Info);
    case gpfBMP: return PeekBMP(Data, Size, Info);
    case gpfICO: return PeekICO(Data, Size, Info);
    case gpfTIFF: return PeekTIFF(Data, Size, Info);
    case gpfWebP: return PeekWebP(Data, Size, Info);
    default: return false;
  }
}

TGfxPicture DecodePicture(const uint8_t* Data, size_t Size) {
  TGfxPictureInfo info;
  if (!PeekPicture(Data, Size, info)) {
    if (info.Format == gpfUnknown) throw EGfxPictureError("Unknown picture format");
    throw EGfxPictureError("Invalid picture header");
  }
  if (info.Width <= 0 || info.Height <= 0) throw EGfxPictureError("Invalid picture header");
  if (OverLimit(info.Width, info.Height, info.FrameCount)) throw EGfxPictureError("Picture too large");
  if (info.Format == gpfJPEG && JpegScanCount(Data, Size) > GfxMaxJpegScans) throw EGfxPictureError("Too many scans");

  // A GIF frame beyond the logical screen makes the decoder compose outside its buffers: such a file is decoded
  // from a copy whose screen takes in every frame (the size the limit was checked with).
  std::vector<uint8_t> widened;
  if (info.Format == gpfGIF && (info.Width > LE16(Data + 6) || info.Height > LE16(Data + 8))) {
    if (info.Width > 0xFFFF || info.Height > 0xFFFF) throw EGfxPictureError("Invalid picture header");
    widened.assign(Data, Data + Size);
    widened[6] = uint8_t(info.Width), widened[7] = uint8_t(info.Width >> 8);
    widened[8] = uint8_t(info.Height), widened[9] = uint8_t(info.Height >> 8);
    Data = widened.data();
  }

  GError* error = nullptr;
  TLoaderGuard guard{gdk_pixbuf_loader_new_with_type(LoaderName(info.Format), &error)};
  if (!guard.Loader) {
    const std::string message = error ? error->message : "No decoder";
    g_clear_error(&error);
    throw EGfxPictureError(message);
  }
  TLoadState state;
  state.Frames = info.FrameCount;
  g_signal_connect(guard.Loader, "size-prepared", G_CALLBACK(OnSizePrepared), &state);
  bool ok = gdk_pixbuf_loader_write(guard.Loader, Data, Size, &error);
  if (ok) ok = gdk_pixbuf_loader_close(guard.Loader, &error);
  if (!ok || state.Refused) {
    const std::string message = state.Empty     ? "Invalid picture header"
                                : state.Refused ? "Picture too large"
                                : error         ? error->message
                                                : "Invalid picture";
    g_clear_error(&error);
    throw EGfxPictureError(message);
  }

  TGfxPicture picture;
  picture.Format = info.Format;
  GdkPixbufAnimation* anim = gdk_pixbuf_loader_get_animation(guard.Loader);
  if (anim && !gdk_pixbuf_animation_is_static_image(anim)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal now = {0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(anim, &now);
    const int32_t frames = std::min(info.FrameCount, GfxMaxPictureFrames);
    for (int32_t k = 0; k < frames; ++k) {
      GdkPixbuf* pb = gdk_pixbuf_animation_iter_get_pixbuf(iter);
      if (!pb) break;
      const int delayMs = gdk_pixbuf_animation_iter_get_delay_time(iter);
      TGfxPictureFrame frame;
      frame.Pixels = FromPixbuf(pb);
      frame.DelayCs = info.Format == gpfGIF && size_t(k) < info.DelaysCs.size() ? info.DelaysCs[size_t(k)]
                                                                                  : std::max(delayMs, 0) / 10;
      picture.Frames.push_back(std::move(frame));
      if (delayMs < 0) break;  // an animation that does not go on
      now.tv_usec += glong(delayMs) * 1000;
      now.tv_sec += now.tv_usec / 1000000;
      now.tv_usec %= 1000000;
      gdk_pixbuf_animation_iter_advance(iter, &now);
    }
    g_object_unref(iter);
    G_GNUC_END_IGNORE_DEPRECATIONS
  } else if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(guard.Loader)) {
    picture.Frames.push_back({FromPixbuf(pb), 0});
  }
  if (picture.Frames.empty()) throw EGfxPictureError("Invalid picture");
  picture.Width = picture.Frames[0].Pixels.Width();
  picture.Height = picture.Frames[0].Pixels.Height();
  return picture;
}

}  // namespace ht::gfx

// Decoding pictures (PNG, JPEG, GIF, BMP, ICO, TIFF, WebP) into premultiplied frames, through gdk-pixbuf.
//
// Picture bytes come from messages and files, so the size is read from the headers before any pixel is decoded,
// and a picture whose frames together hold more pixels than the limit is refused at once; the decoder's own size
// report is checked against the limit as well. Only the formats above are ever decoded (never SVG or the rarer
// formats gdk-pixbuf may have modules for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/surface.h"

namespace ht::gfx {

enum TGfxPictureFormat { gpfUnknown, gpfPNG, gpfJPEG, gpfGIF, gpfBMP, gpfICO, gpfTIFF, gpfWebP };

struct TGfxPictureInfo {
  TGfxPictureFormat Format = gpfUnknown;
  int32_t Width = 0, Height = 0;  // 0 when the header does not tell
  int32_t FrameCount = 1;         // frames an animation announces (GIF image blocks, WebP frames)
  std::vector<int32_t> DelaysCs;  // GIF: each frame's delay in hundredths as the file stores it (0 kept)
};

// Reads the format and size from the headers alone (and walks a GIF's blocks to count its frames). False when the
// bytes are no picture of a known format or the header is cut short.
bool PeekPicture(const uint8_t* Data, size_t Size, TGfxPictureInfo& Info);

struct TGfxPictureFrame {
  TGfxSurface Pixels;   // the whole picture as it shows while this frame is on (earlier frames composed)
  int32_t DelayCs = 0;  // hundredths of a second
};

struct TGfxPicture {
  TGfxPictureFormat Format = gpfUnknown;
  int32_t Width = 0, Height = 0;
  std::vector<TGfxPictureFrame> Frames;  // at least one
};

// The pixel limit over all frames of a picture; 64 megapixels unless set. Process-wide.
uint64_t PictureMaxPixels();
void SetPictureMaxPixels(uint64_t Value);
// Whether the frames a header announces hold more pixels together than PictureMaxPixels.
bool PictureTooLarge(const TGfxPictureInfo& Info);
// Frames beyond this count are not decoded (the animation ends with the last one kept).
inline constexpr int32_t GfxMaxPictureFrames = 4096;

// A JPEG's scans: each takes a pass over the whole picture, so a small file that repeats one scan many times keeps
// the decoder busy for as long as it likes. Regular progressive files have about ten. More are refused before
// decoding ("Too many scans").
inline constexpr int32_t GfxMaxJpegScans = 32;
// The start-of-scan markers of a JPEG, found by walking its segments and passing over each scan's coded data.
int32_t JpegScanCount(const uint8_t* Data, size_t Size);

// Raises EGfxPictureError ("Unknown picture format", "Picture too large", or the decoder's message) for bytes it
// cannot decode. Animated GIF frames carry the delays the file stores; other animations the decoder's.
TGfxPicture DecodePicture(const uint8_t* Data, size_t Size);

}  // namespace ht::gfx

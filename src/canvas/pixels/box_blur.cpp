#include "canvas/pixels/box_blur.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/text_routines.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HT_BOX_BLUR_SSE 1
#else
#define HT_BOX_BLUR_SSE 0
#endif

namespace ht {

namespace {

// The clipped rectangle: First is its top-left pixel.
struct TBlurArea {
  Byte* First = nullptr;
  Int64 Stride = 0;
  Integer W = 0, H = 0, R = 0;
  Cardinal* Row(Integer y) const { return reinterpret_cast<Cardinal*>(First + y * Stride); }
};

// Clips and limits the radius; false when there is nothing to blur.
bool PrepareArea(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect, Integer Radius,
                 TBlurArea& A) {
  if (!Data) return false;
  const Integer left = std::max(Rect.Left, 0), top = std::max(Rect.Top, 0);
  const Integer right = std::min(Rect.Right, Width), bottom = std::min(Rect.Bottom, Height);
  const Int64 w = Int64(right) - left, h = Int64(bottom) - top;
  // Sums of a window of 2r + 1 bytes stay below 2^31 and exact in the vector path's division for r < 2^22.
  const Int64 r = std::min<Int64>({Radius, w / 2 - 1, h / 2 - 1, (1 << 22) - 1});
  if (r < 1) return false;
  A.Stride = Stride;
  A.First = static_cast<Byte*>(Data) + Int64(top) * Stride + Int64(left) * 4;
  A.W = static_cast<Integer>(w);
  A.H = static_cast<Integer>(h);
  A.R = static_cast<Integer>(r);
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Portable path: four Cardinal sums per pixel, division by an exact multiply and shift.

// floor(n / d) = (n * M) >> Shift for every n < 256 * d: with l = ceil(log2 d), Shift = 8 + 2l and M = ceil(2^Shift
// / d), the error M * d - 2^Shift < d adds less than 1/d to n / d, whose fraction is at most (d - 1) / d.
struct TExactDivision {
  explicit TExactDivision(Cardinal d) : Half((d - 1) / 2) {
    const int l = std::bit_width(d - 1);
    Shift = 8 + 2 * l;
    M = ((UInt64(1) << Shift) + d - 1) / d;
  }
  // round(sum / d) for an odd d.
  Cardinal Round(Cardinal sum) const { return static_cast<Cardinal>((UInt64(sum + Half) * M) >> Shift); }
  UInt64 M;
  int Shift;
  Cardinal Half;
};

struct TSums {
  Cardinal C[4] = {};
  void Add(Cardinal p, Cardinal times = 1) {
    for (int k = 0; k < 4; ++k) C[k] += (p >> (8 * k) & 255) * times;
  }
  void Step(Cardinal enter, Cardinal leave) {
    for (int k = 0; k < 4; ++k) C[k] += (enter >> (8 * k) & 255) - (leave >> (8 * k) & 255);
  }
  Cardinal Pixel(const TExactDivision& div) const {
    Cardinal p = 0;
    for (int k = 0; k < 4; ++k) p |= div.Round(C[k]) << (8 * k);
    return p;
  }
};

void HorizontalPassPortable(const TBlurArea& A, Cardinal* line, const TExactDivision& div) {
  const Integer w = A.W, r = A.R;
  for (Integer y = 0; y < A.H; ++y) {
    Cardinal* row = A.Row(y);
    std::memcpy(line, row, static_cast<size_t>(w) * 4);
    TSums s;
    s.Add(line[0], static_cast<Cardinal>(r) + 1);
    for (Integer k = 1; k <= r; ++k) s.Add(line[k]);
    for (Integer i = 0; i < w; ++i) {
      row[i] = s.Pixel(div);
      s.Step(line[std::min(i + r + 1, w - 1)], line[std::max(i - r, 0)]);
    }
  }
}

// Rows are written in place from the top; the last r + 1 original rows are kept in a ring, since the window of a
// later row still needs them.
void VerticalPassPortable(const TBlurArea& A, Cardinal* ring, TSums* columns, const TExactDivision& div) {
  const Integer w = A.W, h = A.H, r = A.R;
  for (Integer x = 0; x < w; ++x) {
    columns[x] = TSums();
    columns[x].Add(A.Row(0)[x], static_cast<Cardinal>(r) + 1);
  }
  for (Integer k = 1; k <= r; ++k) {
    const Cardinal* row = A.Row(k);
    for (Integer x = 0; x < w; ++x) columns[x].Add(row[x]);
  }
  for (Integer y = 0; y < h; ++y) {
    Cardinal* row = A.Row(y);
    std::memcpy(ring + Int64(y % (r + 1)) * w, row, static_cast<size_t>(w) * 4);
    for (Integer x = 0; x < w; ++x) row[x] = columns[x].Pixel(div);
    if (y == h - 1) break;
    const Cardinal* enter = A.Row(std::min(y + r + 1, h - 1));
    const Cardinal* leave = ring + Int64(std::max(y - r, 0) % (r + 1)) * w;
    for (Integer x = 0; x < w; ++x) columns[x].Step(enter[x], leave[x]);
  }
}

void BoxBlurArea(const TBlurArea& A) {
  const TExactDivision div(static_cast<Cardinal>(2 * A.R + 1));
  std::vector<Cardinal> line(static_cast<size_t>(A.W));
  std::vector<Cardinal> ring(static_cast<size_t>(A.R + 1) * static_cast<size_t>(A.W));
  std::vector<TSums> columns(static_cast<size_t>(A.W));
  for (int pass = 0; pass < 2; ++pass) {
    HorizontalPassPortable(A, line.data(), div);
    VerticalPassPortable(A, ring.data(), columns.data(), div);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// SSE4.2 path: the four channels of a pixel in one register; the same passes and the same exact rounding, by a
// single-precision reciprocal whose quotient is off by at most one and is corrected with an integer multiply.

#if HT_BOX_BLUR_SSE

struct TVectorDivision {
  __m128 Inverse;
  __m128i D, DMinus1, Half;
};

__attribute__((target("sse4.2"))) inline __m128i LoadPixel(Cardinal p) {
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(p)));
}

// n := sum + r < 256 d; float(n) * (1 / d) is within 256 * 3 * 2^-24 of n / d, so truncation lands on the quotient
// or one beside it, and the remainder tells which.
__attribute__((target("sse4.2"))) inline Cardinal RoundedPixel(__m128i sum, const TVectorDivision& k) {
  const __m128i n = _mm_add_epi32(sum, k.Half);
  __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), k.Inverse));
  const __m128i rem = _mm_sub_epi32(n, _mm_mullo_epi32(q, k.D));
  q = _mm_sub_epi32(q, _mm_cmpgt_epi32(rem, k.DMinus1));
  q = _mm_add_epi32(q, _mm_cmplt_epi32(rem, _mm_setzero_si128()));
  const __m128i words = _mm_packus_epi32(q, q);
  return static_cast<Cardinal>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

__attribute__((target("sse4.2"))) void HorizontalPassVector(const TBlurArea& A, Cardinal* line,
                                                             const TVectorDivision& k) {
  const Integer w = A.W, r = A.R;
  for (Integer y = 0; y < A.H; ++y) {
    Cardinal* row = A.Row(y);
    std::memcpy(line, row, static_cast<size_t>(w) * 4);
    __m128i s = _mm_mullo_epi32(LoadPixel(line[0]), _mm_set1_epi32(r + 1));
    for (Integer i = 1; i <= r; ++i) s = _mm_add_epi32(s, LoadPixel(line[i]));
    // The window reaches past neither end in the middle of the row; only the two ends clamp.
    const Integer headEnd = std::min(r, w), tailStart = std::max(w - r - 1, headEnd);
    Integer i = 0;
    for (; i < headEnd; ++i) {
      row[i] = RoundedPixel(s, k);
      s = _mm_add_epi32(s, _mm_sub_epi32(LoadPixel(line[std::min(i + r + 1, w - 1)]), LoadPixel(line[0])));
    }
    for (; i < tailStart; ++i) {
      row[i] = RoundedPixel(s, k);
      s = _mm_add_epi32(s, _mm_sub_epi32(LoadPixel(line[i + r + 1]), LoadPixel(line[i - r])));
    }
    for (; i < w; ++i) {
      row[i] = RoundedPixel(s, k);
      s = _mm_add_epi32(s, _mm_sub_epi32(LoadPixel(line[std::min(i + r + 1, w - 1)]), LoadPixel(line[i - r])));
    }
  }
}

// One column's four channel sums (a struct, so that a vector of them keeps the register type's alignment).
struct TColumnSums {
  __m128i V;
};

__attribute__((target("sse4.2"))) void VerticalPassVector(const TBlurArea& A, Cardinal* ring, TColumnSums* sums,
                                                           const TVectorDivision& k) {
  const Integer w = A.W, h = A.H, r = A.R;
  const __m128i times = _mm_set1_epi32(r + 1);
  for (Integer x = 0; x < w; ++x) sums[x].V = _mm_mullo_epi32(LoadPixel(A.Row(0)[x]), times);
  for (Integer j = 1; j <= r; ++j) {
    const Cardinal* row = A.Row(j);
    for (Integer x = 0; x < w; ++x) sums[x].V = _mm_add_epi32(sums[x].V, LoadPixel(row[x]));
  }
  for (Integer y = 0; y < h; ++y) {
    Cardinal* row = A.Row(y);
    std::memcpy(ring + Int64(y % (r + 1)) * w, row, static_cast<size_t>(w) * 4);
    if (y == h - 1) {
      for (Integer x = 0; x < w; ++x) row[x] = RoundedPixel(sums[x].V, k);
      break;
    }
    const Cardinal* enter = A.Row(std::min(y + r + 1, h - 1));
    const Cardinal* leave = ring + Int64(std::max(y - r, 0) % (r + 1)) * w;
    for (Integer x = 0; x < w; ++x) {
      const __m128i c = sums[x].V;
      row[x] = RoundedPixel(c, k);
      sums[x].V = _mm_add_epi32(c, _mm_sub_epi32(LoadPixel(enter[x]), LoadPixel(leave[x])));
    }
  }
}

__attribute__((target("sse4.2"))) void BoxBlurAreaVector(const TBlurArea& A) {
  const Integer d = 2 * A.R + 1;
  TVectorDivision k;
  k.Inverse = _mm_set1_ps(1.0f / static_cast<float>(d));
  k.D = _mm_set1_epi32(d);
  k.DMinus1 = _mm_set1_epi32(d - 1);
  k.Half = _mm_set1_epi32(A.R);
  std::vector<Cardinal> line(static_cast<size_t>(A.W));
  std::vector<Cardinal> ring(static_cast<size_t>(A.R + 1) * static_cast<size_t>(A.W));
  std::vector<TColumnSums> sums(static_cast<size_t>(A.W));
  for (int pass = 0; pass < 2; ++pass) {
    HorizontalPassVector(A, line.data(), k);
    VerticalPassVector(A, ring.data(), sums.data(), k);
  }
}

#endif

}  // namespace

void BoxBlurPixelsPortable(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect,
                           Integer Radius) {
  TBlurArea A;
  if (PrepareArea(Data, Width, Height, Stride, Rect, Radius, A)) BoxBlurArea(A);
}

void BoxBlurPixelsSSE42(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect, Integer Radius) {
#if HT_BOX_BLUR_SSE
  if (CPUHasSSE42()) {
    TBlurArea A;
    if (PrepareArea(Data, Width, Height, Stride, Rect, Radius, A)) BoxBlurAreaVector(A);
    return;
  }
#endif
  BoxBlurPixelsPortable(Data, Width, Height, Stride, Rect, Radius);
}

void BoxBlurPixels(void* Data, Integer Width, Integer Height, Integer Stride, const TRect& Rect, Integer Radius) {
  BoxBlurPixelsSSE42(Data, Width, Height, Stride, Rect, Radius);
}

}  // namespace ht

/*
 * Wraps zlib for whole buffers and for streams. THtZIP passes its calls to a registered
 * implementation kept behind a lock; TDefZipImplementation uses zlib's one-call functions for one
 * pair of methods, and ZCompressWithWindow and TFixedZDecompressionStream for the other. Large
 * buffers are handed to zlib in parts, because its counters are narrower than size_t. zlib
 * failures become exceptions with their text from ZText. The stream keeps its own place in the
 * source and can go back only by starting again.
 */
#include "base/compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace ht {

namespace {

const char* ZText(int code) {
  switch (code) {
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return "unknown error";
  }
}

[[noreturn]] void RaiseDecompression(int code) { throw EZDecompressionError(std::string_view(ZText(code))); }
[[noreturn]] void RaiseCompression(int code) { throw EZCompressionError(std::string_view(ZText(code))); }
[[noreturn]] void RaiseInvalidOperation() { throw EZDecompressionError(std::string_view("Invalid ZStream operation!")); }

// The registered implementation. Made on first use and never destroyed, so that a thread still compressing at
// program exit finds it intact.
struct TZipRegistry {
  std::mutex Lock;
  IHtZipImplementationPtr Implementation;
};

// Lock guards Implementation, so both are reached only through RegisterImplementation and
// Implementation.
TZipRegistry& ZipRegistry() {
  static auto* registry = new TZipRegistry();
  return *registry;
}

IHtZipImplementationPtr Registered() {
  // The caller holds its own shared pointer, so an implementation replaced during a call lives on
  // until that call is done.
  auto impl = THtZIP::Implementation();
  if (!impl) throw EZLibError(std::string_view("No compression implementation is registered"));
  return impl;
}

}  // namespace

// ---- THtZIP ----

void THtZIP::Compress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) { Registered()->Compress(Src, Dest, BestSpeed); }
void THtZIP::Decompress(const TBytes& Src, TBytes& Dest) { Registered()->Decompress(Src, Dest); }
void THtZIP::ZCompress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) {
  Registered()->ZCompress(Src, Dest, BestSpeed);
}
void THtZIP::ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxSize) {
  Registered()->ZDecompress(Src, Dest, MaxSize);
}

// Passing null unregisters; from then on the compression calls raise EZLibError.
void THtZIP::RegisterImplementation(IHtZipImplementationPtr AImplementation) {
  IHtZipImplementationPtr old;
  TZipRegistry& r = ZipRegistry();
  {
    std::lock_guard<std::mutex> guard(r.Lock);
    old = std::move(r.Implementation);
    r.Implementation = std::move(AImplementation);
  }
  // The previous implementation is let go outside the lock.
}

IHtZipImplementationPtr THtZIP::Implementation() {
  TZipRegistry& r = ZipRegistry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // The copy is made under the lock, so its reference is counted before another thread can let the
  // implementation go.
  return r.Implementation;
}

// ---- TDefZipImplementation ----

void TDefZipImplementation::Compress(const TBytes& Src, TBytes& Dest, Boolean /*BestSpeed*/) {
  // compressBound gives the worst case, so the output fits in one call; len then comes back as the
  // true size.
  uLongf len = compressBound(static_cast<uLong>(Src.size()));
  Dest.assign(len, 0);
  const int rc = compress2(Dest.data(), &len, Src.data(), static_cast<uLong>(Src.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    Dest.clear();
    RaiseCompression(rc);
  }
  Dest.resize(len);
}

void TDefZipImplementation::Decompress(const TBytes& Src, TBytes& Dest) {
  if (Src.empty() && Dest.empty()) return;  // nothing expected from nothing
  // The caller must size Dest to the expected length beforehand, since zlib is told only this much
  // room. Longer data raises an error.
  uLongf len = static_cast<uLongf>(Dest.size());
  const int rc = uncompress(Dest.data(), &len, Src.data(), static_cast<uLong>(Src.size()));
  if (rc != Z_OK) RaiseDecompression(rc);
}

void TDefZipImplementation::ZCompress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) {
  // 15 is the largest window, with the zlib header; level 1 is the fastest and 9 the smallest
  // output.
  Dest = ZCompressWithWindow(Src, 15, BestSpeed ? 1 : 9);
}

void TDefZipImplementation::ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxSize) {
  constexpr size_t kBlock = 1 << 20;
  Dest.clear();
  TBytesStream source(Src);
  TFixedZDecompressionStream z(&source, 15);
  for (;;) {
    // Ask for one byte beyond the limit so that exceeding it is noticed without holding more.
    const size_t left = MaxSize - Dest.size();
    // With a limit of 100, 101 bytes are asked for, and receiving the 101st is the error. The test
    // keeps an unlimited size from wrapping to 0.
    const size_t room = left == SIZE_MAX ? left : left + 1;
    // Small outputs stay small: the block grows with what has come so far, up to 1 MiB.
    const size_t want = std::min({kBlock, room, std::max<size_t>(65536, Dest.size())});
    const size_t at = Dest.size();
    // With full reads the blocks are 64, 64, 128 and 256 KiB and so on, which keeps the number of
    // reallocations low.
    Dest.resize(at + want);
    const Int64 got = z.Read(Dest.data() + at, static_cast<Int64>(want));
    Dest.resize(at + static_cast<size_t>(got));
    if (Dest.size() > MaxSize) {
      Dest.clear();
      throw EZDecompressionError(std::string_view("Decompressed data exceeds the size limit"));
    }
    if (got == 0) break;
  }
}

TBytes ZCompressWithWindow(const TBytes& Src, Integer WindowBits, Integer Level) {
  return ZCompressWithWindow(Src.data(), Src.size(), WindowBits, Level);
}

TBytes ZCompressWithWindow(const void* Src, size_t Count, Integer WindowBits, Integer Level) {
  // zlib counts in 32 bits: larger inputs are fed in parts, and the output grows as it needs to.
  constexpr size_t kPart = size_t(1) << 30;
  z_stream z{};
  int rc = deflateInit2(&z, Level, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) RaiseCompression(rc);
  const auto* in = static_cast<const Bytef*>(Src);
  size_t left = Count;
  // Up to 1 GiB the bound makes one allocation enough; larger inputs start with 1 GiB and grow by
  // half.
  TBytes out(Count <= kPart ? deflateBound(&z, static_cast<uLong>(Count)) : kPart);
  size_t produced = 0;
  // The body runs at least once, so that empty input still gives a complete stream.
  do {
    const size_t part = std::min(left, kPart);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(part);
    in += part;
    left -= part;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output area may mean that deflate holds more, so it is called again; after the last
    // part it goes on until the stream end is written.
    do {
      if (produced == out.size()) out.resize(out.size() + std::max<size_t>(out.size() / 2, 65536));
      const size_t room = std::min(out.size() - produced, kPart);
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(room);
      rc = deflate(&z, flush);
      produced += room - z.avail_out;
      // Z_BUF_ERROR only says that this call could make no progress, so it is not treated as a
      // failure.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        deflateEnd(&z);
        RaiseCompression(rc);
      }
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  } while (left > 0);
  deflateEnd(&z);
  out.resize(produced);
  return out;
}

// Decompresses headerless deflate data and succeeds only if the stream ends after exactly
// DestCount bytes; too few, too many or cut-off data raises an error.
void ZInflateRawExact(const void* Src, size_t SrcCount, void* Dest, size_t DestCount) {
  constexpr size_t kPart = size_t(1) << 30;
  z_stream z{};
  int rc = inflateInit2(&z, -MAX_WBITS);
  if (rc != Z_OK) RaiseDecompression(rc);
  const auto* in = static_cast<const Bytef*>(Src);
  auto* out = static_cast<Bytef*>(Dest);
  size_t inLeft = SrcCount, outLeft = DestCount;
  // One byte of room past the end: data that fills it says it holds more than it was said to.
  Bytef spare = 0;
  for (;;) {
    if (z.avail_in == 0 && inLeft > 0) {
      const size_t part = std::min(inLeft, kPart);
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(part);
      in += part;
      inLeft -= part;
    }
    // With Dest full, inflate may still have to read the end mark, so it gets the spare byte as
    // room. If 10 bytes are expected, an eleventh lands there and raises the error.
    const bool intoSpare = outLeft == 0;
    const size_t room = intoSpare ? 1 : std::min(outLeft, kPart);
    z.next_out = intoSpare ? &spare : out;
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = room - z.avail_out;
    if (intoSpare && got > 0) {
      inflateEnd(&z);
      throw EZDecompressionError(std::string_view("Decompressed data is longer than expected"));
    }
    if (!intoSpare) {
      out += got;
      outLeft -= got;
    }
    // Z_BUF_ERROR: no progress was possible, with room for output, so the input has run out.
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    if (rc == Z_OK || rc == Z_BUF_ERROR) throw EZDecompressionError(std::string_view("Unexpected end of compressed data"));
    RaiseDecompression(rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
  }
  if (outLeft != 0) throw EZDecompressionError(std::string_view("Decompressed data is shorter than expected"));
}

// Crc is the running checksum: start with 0 and pass the last result to continue over several
// blocks. A Count of 0 returns it unchanged.
Cardinal BytesCRC32(const void* Data, size_t Count, Cardinal Crc) {
  constexpr size_t kPart = size_t(1) << 30;
  uLong crc = Crc;
  const auto* p = static_cast<const Bytef*>(Data);
  while (Count > 0) {
    const size_t part = std::min(Count, kPart);
    crc = crc32(crc, p, static_cast<uInt>(part));
    p += part;
    Count -= part;
  }
  return static_cast<Cardinal>(crc);
}

// ---- TFixedZDecompressionStream ----

HT_DEFINE_CLASS(TFixedZDecompressionStream)

TFixedZDecompressionStream::TFixedZDecompressionStream(TStream* source, Integer WindowBits, Boolean OwnsStream)
    : FOwnsStream(OwnsStream), FSource(source), FZ(new z_stream_s{}), FBuffer(kBufferSize) {
  if (!FSource) throw EZDecompressionError(std::string_view("Invalid ZStream operation!"));
  // The compressed data may begin anywhere in the source; Restart returns to this point.
  FSourceStart = FSource->Position();
  FSourcePos = FSourceStart;
  const int rc = inflateInit2(FZ.get(), WindowBits);
  if (rc != Z_OK) {
    FZ.reset();
    // A constructor that throws gets no destructor call, so the owned source is freed here.
    if (FOwnsStream) delete FSource;
    RaiseDecompression(rc);
  }
}

TFixedZDecompressionStream::~TFixedZDecompressionStream() {
  if (FZ) inflateEnd(FZ.get());
  if (FOwnsStream) delete FSource;
}

// Fills the buffer in as many rounds as it takes, so a short result means the data has ended;
// after that it returns 0.
Int64 TFixedZDecompressionStream::Read(void* buffer, Int64 count) {
  if (count <= 0 || FFinished) return 0;
  z_stream& z = *FZ;
  Byte* out = static_cast<Byte*>(buffer);
  Int64 left = count;
  int rc = Z_OK;
  while (left > 0 && rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      // Others may have moved the shared source since the last refill, so the stream goes back to
      // its own place first.
      if (FSource->Position() != FSourcePos) FSource->SetPosition(FSourcePos);
      const Int64 n = FSource->Read(FBuffer.data(), static_cast<Int64>(FBuffer.size()));
      if (n <= 0) {
        // A source with no data at all is an empty stream; one that stops inside the data is broken.
        if (!FInputSeen) break;
        throw EZDecompressionError(std::string_view("Unexpected end of compressed data"));
      }
      FInputSeen = true;
      // Counts everything fetched, including bytes still waiting in FBuffer.
      FSourcePos += n;
      z.next_in = FBuffer.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const uInt chunk = static_cast<uInt>(std::min<Int64>(left, UINT_MAX));
    z.next_out = out;
    z.avail_out = chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    const uInt produced = chunk - z.avail_out;
    out += produced;
    left -= produced;
    if (rc == Z_NEED_DICT) RaiseDecompression(rc);  // no preset dictionary is ever available
    if (rc == Z_BUF_ERROR) break;
    if (rc < 0) RaiseDecompression(rc);
  }
  if (rc == Z_STREAM_END) {
    FFinished = true;
    // Give back what was read past the data, so the source can be read on from there.
    FSourcePos -= z.avail_in;
    // If 1000 bytes were fetched and 100 are unused, the source ends up 900 bytes further on.
    z.avail_in = 0;
    if (FSource->Position() != FSourcePos) FSource->SetPosition(FSourcePos);
  }
  return count - left;
}

Int64 TFixedZDecompressionStream::Read(TBytes& Buffer, Int64 Offset, Int64 Count) {
  // An offset equal to the size is allowed and reads nothing; a larger Count is cut to what fits.
  if (Offset < 0 || Offset > static_cast<Int64>(Buffer.size())) return 0;
  Count = std::min<Int64>(Count, static_cast<Int64>(Buffer.size()) - Offset);
  if (Count <= 0) return 0;
  return Read(Buffer.data() + Offset, Count);
}

Int64 TFixedZDecompressionStream::Write(const void*, Int64) { RaiseInvalidOperation(); }

Int64 TFixedZDecompressionStream::Write(const TBytes&, Int64, Int64) { RaiseInvalidOperation(); }

void TFixedZDecompressionStream::Restart() {
  // The reset also sets total_out to 0, which Seek uses as the position. FSize is kept, since the
  // same data will come again.
  const int rc = inflateReset(FZ.get());
  if (rc != Z_OK) RaiseDecompression(rc);
  FZ->avail_in = 0;
  FZ->next_in = FBuffer.data();
  FSource->SetPosition(FSourceStart);
  FSourcePos = FSourceStart;
  FFinished = false;
  FInputSeen = false;
}

void TFixedZDecompressionStream::Discard(Int64 count, bool toEnd) {
  Byte block[8192];
  if (toEnd) {
    while (Read(block, sizeof block) > 0) {
    }
    return;
  }
  while (count > 0) {
    const Int64 n = std::min<Int64>(count, sizeof block);
    ReadBuffer(block, n);  // running out raises the stream read error
    count -= n;
  }
}

Int64 TFixedZDecompressionStream::Seek(Int64 offset, TSeekOrigin origin) {
  // Positions count decompressed bytes. From 5000, a seek to 6000 discards 1000 bytes, while a
  // seek to 2000 restarts and discards 2000.
  const Int64 pos = static_cast<Int64>(FZ->total_out);
  if (origin == soBeginning && offset >= 0) {
    if (offset < pos) {
      Restart();
      Discard(offset, false);
    } else {
      Discard(offset - pos, false);
    }
  } else if (origin == soCurrent && offset >= 0) {
    Discard(offset, false);
  } else if (origin == soEnd && offset == 0) {
    // The end is found only by decompressing everything that is left, so no offset from it is
    // accepted.
    Discard(0, true);
  } else {
    RaiseInvalidOperation();
  }
  return static_cast<Int64>(FZ->total_out);
}

Int64 TFixedZDecompressionStream::Size() {
  // FSize is negative until known. The first call runs through to the end and then decompresses
  // again up to the old position; later calls use the stored value.
  if (FSize < 0) {
    const Int64 old = Position();
    FSize = Seek(0, soEnd);
    Seek(old, soBeginning);
  }
  return FSize;
}

}  // namespace ht

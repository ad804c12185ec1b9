// The compression facade: byte arrays in and out through one process-wide implementation (zlib by default), and
// the inflating stream that reads compressed data from any source stream.
#pragma once

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

struct z_stream_s;

namespace ht {

using TBytes = std::vector<Byte>;

HT_DECLARE_EXCEPTION(EZLibError, Exception)
HT_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
HT_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)

// ZDecompress stops with EZDecompressionError beyond this many output bytes unless the caller gives a limit, so a
// small crafted input cannot claim unbounded memory.
constexpr size_t kDefaultZDecompressLimit = size_t(1) << 30;

class IHtZipImplementation {
 public:
  virtual ~IHtZipImplementation() = default;
  // zlib format at the default level; Dest holds exactly the compressed bytes.
  virtual void Compress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) = 0;
  // Decompresses into Dest as the caller sized it (the expected output length); the length is kept. Data that does
  // not fit, or is broken, raises EZDecompressionError.
  virtual void Decompress(const TBytes& Src, TBytes& Dest) = 0;
  // A complete zlib stream, level 1 with BestSpeed, else level 9.
  virtual void ZCompress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) = 0;
  // The whole decompressed content of a zlib stream; empty input gives empty output. A broken or truncated stream,
  // or more than MaxSize output bytes, raises EZDecompressionError.
  virtual void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxSize = kDefaultZDecompressLimit) = 0;
};

using IHtZipImplementationPtr = std::shared_ptr<IHtZipImplementation>;

// Class-level operations forwarding to the registered implementation (safe to call from any thread).
class THtZIP {
 public:
  THtZIP() = delete;
  static void Compress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed = false);
  static void Decompress(const TBytes& Src, TBytes& Dest);
  static void ZCompress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed = false);
  static void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxSize = kDefaultZDecompressLimit);
  // Replaces the registered implementation; an empty pointer lets it go (calls then raise EZLibError).
  static void RegisterImplementation(IHtZipImplementationPtr AImplementation);
  static IHtZipImplementationPtr Implementation();
};

class TDefZipImplementation : public IHtZipImplementation {
 public:
  void Compress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) override;
  void Decompress(const TBytes& Src, TBytes& Dest) override;
  void ZCompress(const TBytes& Src, TBytes& Dest, Boolean BestSpeed) override;
  void ZDecompress(const TBytes& Src, TBytes& Dest, size_t MaxSize = kDefaultZDecompressLimit) override;
};

// Deflates Src with zlib's window-bits convention (8..15 zlib format, negative raw, +16 gzip) at Level (0..9).
TBytes ZCompressWithWindow(const TBytes& Src, Integer WindowBits, Integer Level);
TBytes ZCompressWithWindow(const void* Src, size_t Count, Integer WindowBits, Integer Level);

// Inflates raw deflate data (no header, no trailer: a zip entry's bytes) into exactly DestCount bytes at Dest.
// Data that is broken, that ends before DestCount bytes, or that would give more, raises EZDecompressionError;
// nothing is written past Dest + DestCount, and what follows the end of the data in Src is not read.
void ZInflateRawExact(const void* Src, size_t SrcCount, void* Dest, size_t DestCount);

// The CRC-32 of zip, gzip and PNG (reflected polynomial 0xEDB88320) of Count bytes; Crc carries on from an earlier
// part (0 to start).
Cardinal BytesCRC32(const void* Data, size_t Count, Cardinal Crc = 0);

// Reads the decompressed bytes of compressed data that starts at the source's current position. WindowBits has
// zlib's meaning: 8..15 zlib format, negative raw deflate, +16 gzip, +32 either (detected). The source is read in
// blocks of 64 KiB and, once the data ends, left right behind it. Reading is forwards; seeking back restarts.
// A source that ends before the compressed data does raises EZDecompressionError (a source with no data at all
// reads as empty).
class TFixedZDecompressionStream : public TStream {
  HT_DECLARE_CLASS(TFixedZDecompressionStream, TStream)
 public:
  explicit TFixedZDecompressionStream(TStream* source, Integer WindowBits = 15, Boolean OwnsStream = false);
  ~TFixedZDecompressionStream() override;

  using TStream::Read;
  using TStream::Write;
  Int64 Read(void* buffer, Int64 count) override;
  // Reads into Buffer at Offset, at most the bytes the array holds after Offset.
  Int64 Read(TBytes& Buffer, Int64 Offset, Int64 Count);
  // Writing raises "Invalid ZStream operation!".
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Write(const TBytes& Buffer, Int64 Offset, Int64 Count);
  // The position counts decompressed bytes. Allowed: from the beginning (backwards restarts), forwards from the
  // current position, and to the end with offset 0; anything else raises "Invalid ZStream operation!".
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  // Decompresses once to the end to learn it; cached.
  Int64 Size() override;

  // True once the compressed data has ended.
  bool Finished() const noexcept { return FFinished; }
  // The stream's record of the source position (right behind the data once it has ended).
  Int64 SourcePosition() const noexcept { return FSourcePos; }

 private:
  static constexpr size_t kBufferSize = 65536;
  void Restart();
  void Discard(Int64 count, bool toEnd);

  bool FOwnsStream;
  TStream* FSource;
  Int64 FSourceStart;
  Int64 FSourcePos;
  std::unique_ptr<z_stream_s> FZ;
  std::vector<Byte> FBuffer;
  Int64 FSize = -1;
  bool FFinished = false;
  bool FInputSeen = false;  // some source byte has been read since the start
};

}  // namespace ht

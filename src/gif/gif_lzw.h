// LZW coding of GIF pixel data: the data sub-block reader and writer over a byte stream, the code reader, the
// frame decoder and the encoder. Codes are 3 to 12 bits, packed least significant bit first.
#pragma once

#include <memory>

#include "platform/rtl/streams.h"

namespace ht {

class THtGIFFrame;
class THtIdPointerDictionary;

// A byte stream over the payload of data sub-blocks. Only Read and Write mean anything.
class TGIFStream : public TStream {
  HT_DECLARE_CLASS(TGIFStream, TStream)
 public:
  explicit TGIFStream(TStream& Stream) : FStream(Stream) {}
  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;

 protected:
  TStream& FStream;
};

// Reads the payload of a sequence of data sub-blocks, whole sub-blocks at a time but never past the terminator.
class TGIFReader : public TGIFStream {
  HT_DECLARE_CLASS(TGIFReader, TGIFStream)
 public:
  TGIFReader(TStream& Stream, Integer ABufferSize);
  // Fewer than Count bytes only at the end of the sub-blocks.
  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void*, Int64) override { return 0; }
  // Skips the rest of the sub-blocks: the underlying stream then stands just after the terminator.
  void SkipData();
  // EOF: the terminator or the end of the stream was met and nothing is left unread.
  bool IsEOF() const { return FEOF && FBufferCount == 0; }

 private:
  void FillBuffer();

  std::unique_ptr<Byte[]> FBuffer;
  Byte* FData;
  Integer FBufferSize;
  Integer FBufferCount = 0;
  bool FEOF = false;
};

// Writes its input as data sub-blocks of up to 255 bytes. The flush on destruction ends a run of data that filled
// the last sub-block exactly with one empty sub-block.
class TGIFWriter : public TGIFStream {
  HT_DECLARE_CLASS(TGIFWriter, TGIFStream)
 public:
  explicit TGIFWriter(TStream& Stream) : TGIFStream(Stream) {}
  ~TGIFWriter() override;
  Int64 Read(void*, Int64) override { return 0; }
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 WriteByte(Byte Value) { return Write(&Value, 1); }
  void Flush();

 private:
  Byte FBuffer[256] = {};
  Integer FBufferCount = 1;
  bool FNeedsFlush = false;
};

// Reads codes of 1 to 15 bits from the sub-blocks through a 256-byte window refilled 254 bytes at a time.
class TGIFBitReader : public TObject {
  HT_DECLARE_CLASS(TGIFBitReader, TObject)
 public:
  explicit TGIFBitReader(TStream& AStream) : FStream(AStream, 4096) {}
  // The next code, or -1 at the end of the data. A code is answered only while strictly more bits than its width
  // remain.
  Integer ReadBits(Integer Bits) {
    if (FLastBit - FStartBit <= Bits && !Refill(Bits)) return -1;
    const Integer i = FStartBit >> 3;
    const Integer j = (FStartBit + Bits) >> 3;
    Cardinal v = FBuffer[i];
    if (j > i) {
      v |= Cardinal(FBuffer[i + 1]) << 8;
      if (j > i + 1) v |= Cardinal(FBuffer[i + 2]) << 16;
    }
    const Integer result = static_cast<Integer>((v >> (FStartBit & 7)) & (0x7FFFu >> (15 - Bits)));
    FStartBit += Bits;
    return result;
  }
  void SkipData();
  bool IsEOF() const { return FEOF; }

 private:
  bool Refill(Integer Bits);

  TGIFReader FStream;
  Byte FBuffer[260] = {};  // the 256-byte window and room for the third byte a code may peek at
  Integer FStartBit = 0;
  Integer FLastBit = 0;
  Integer FLastByte = 2;
  bool FEOF = false;
};

// Reads the minimum code size byte and the data sub-blocks of one frame at the stream's position and fills the
// frame's pixel buffer (Width x Height bytes, rows top to bottom; interlaced data is put in place).
void DecodeFrameData(THtGIFFrame& Frame, TStream& Stream);

class TGIFEncoder : public TObject {
  HT_DECLARE_CLASS(TGIFEncoder, TObject)
 public:
  // Writes the minimum code size byte, the data sub-blocks and the terminator for AWidth x AHeight pixel bytes.
  // A pixel not below AMaxColor raises "Color not in color table".
  void Compress(TStream& AStream, Integer ABitsPerPixel, Integer AWidth, Integer AHeight, const Byte* AData,
                Integer AMaxColor);

 protected:
  virtual void EmitCode(Integer Code);
  virtual void EmitClear();
  virtual void Encode();

  Integer MaxColor = 0;
  Byte BitsPerPixel = 0;
  TStream* Stream = nullptr;
  Integer Width = 0, Height = 0;
  const Byte* Data = nullptr;
  TGIFWriter* GIFStream = nullptr;
  Cardinal OutputBucket = 0;
  Integer OutputBits = 0;
  bool ClearFlag = false;
  Integer BitsPerCode = 0;
  Integer InitialBitsPerCode = 0;
  SmallInt MaxCode = 0, ClearCode = 0, EOFCode = 0, BaseCode = 0;
  const Byte* Pixel = nullptr;
  Integer cX = 0;
  Integer Y = 0, Pass = 0;

 private:
  // Bytes of codes collected before they go to the sub-block writer in one call.
  Byte FOut[256];
  Integer FOutCount = 0;
  void FlushOut();
};

class TLZWEncoder : public TGIFEncoder {
  HT_DECLARE_CLASS(TLZWEncoder, TGIFEncoder)
 public:
  TLZWEncoder();
  ~TLZWEncoder() override;

 protected:
  void EmitCode(Integer Code) override;
  void EmitClear() override;
  void Encode() override;
  Integer TableSize() const;

  SmallInt FreeEntry = 0;
  // (prefix code << 8) | pixel -> code, for the strings defined since the last clear.
  std::unique_ptr<THtIdPointerDictionary> HashTable;
};

}  // namespace ht

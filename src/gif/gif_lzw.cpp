#include "gif/gif_lzw.h"

#include <algorithm>
#include <cstring>

#include "base/dictionary.h"
#include "gif/gif_frame.h"

namespace ht {

HT_DEFINE_CLASS(TGIFStream)
HT_DEFINE_CLASS(TGIFReader)
HT_DEFINE_CLASS(TGIFWriter)
HT_DEFINE_CLASS(TGIFBitReader)
HT_DEFINE_CLASS(TGIFEncoder)
HT_DEFINE_CLASS(TLZWEncoder)

// ---- TGIFStream -------------------------------------------------------------------------------------------------

Int64 TGIFStream::Read(void*, Int64) { return 0; }
Int64 TGIFStream::Write(const void*, Int64) { return 0; }
Int64 TGIFStream::Seek(Int64, TSeekOrigin) { return 0; }

// ---- TGIFReader -------------------------------------------------------------------------------------------------

TGIFReader::TGIFReader(TStream& Stream, Integer ABufferSize)
    : TGIFStream(Stream),
      FBuffer(new Byte[static_cast<size_t>(ABufferSize)]),
      FData(FBuffer.get()),
      FBufferSize(ABufferSize) {}

Int64 TGIFReader::Read(void* Buffer, Int64 Count) {
  Byte* out = static_cast<Byte*>(Buffer);
  Int64 copied = 0;
  while (Count > 0) {
    if (FBufferCount == 0) {
      if (FEOF) break;
      FillBuffer();
      if (FBufferCount == 0) break;
      continue;
    }
    const Integer n = static_cast<Integer>(std::min<Int64>(Count, FBufferCount));
    std::memcpy(out + copied, FData, static_cast<size_t>(n));
    FData += n;
    FBufferCount -= n;
    copied += n;
    Count -= n;
  }
  return copied;
}

void TGIFReader::FillBuffer() {
  HT_ASSERT(FData >= FBuffer.get() && FData <= FBuffer.get() + FBufferSize, "htgif");
  HT_ASSERT(FBufferCount >= 0 && FBufferCount <= FBufferSize, "htgif");
  if (FBufferCount > 0 && FData != FBuffer.get()) std::memmove(FBuffer.get(), FData, static_cast<size_t>(FBufferCount));
  FData = FBuffer.get();
  while (!FEOF && FBufferCount < FBufferSize) {
    Integer n = StreamReadByte(FStream);
    if (n <= 0) {
      FEOF = true;
      break;
    }
    // A sub-block cut short by the end of the stream gives what it holds.
    const Int64 remaining = FStream.Size() - FStream.Position();
    if (remaining < n) n = static_cast<Integer>(std::max<Int64>(remaining, 0));
    if (FBufferCount + n > FBufferSize) {
      FStream.Seek(-1, soCurrent);  // the count byte is read again next time
      break;
    }
    n = static_cast<Integer>(FStream.Read(FBuffer.get() + FBufferCount, n));
    FBufferCount += n;
  }
}

void TGIFReader::SkipData() {
  FData = FBuffer.get();
  FBufferCount = 0;
  if (!FEOF) {
    for (Integer n = StreamReadByte(FStream); n > 0; n = StreamReadByte(FStream)) FStream.Seek(n, soCurrent);
  }
  FEOF = true;
}

// ---- TGIFWriter -------------------------------------------------------------------------------------------------

TGIFWriter::~TGIFWriter() { Flush(); }

Int64 TGIFWriter::Write(const void* Buffer, Int64 Count) {
  FNeedsFlush = true;
  const Byte* in = static_cast<const Byte*>(Buffer);
  const Int64 total = Count;
  while (Count > 0) {
    const Integer n = static_cast<Integer>(std::min<Int64>(Count, 256 - FBufferCount));
    std::memcpy(FBuffer + FBufferCount, in, static_cast<size_t>(n));
    FBufferCount += n;
    in += n;
    Count -= n;
    if (FBufferCount == 256) Flush();
  }
  return total;
}

void TGIFWriter::Flush() {
  if (!FNeedsFlush) return;
  FBuffer[0] = static_cast<Byte>(FBufferCount - 1);
  FStream.WriteBuffer(FBuffer, FBufferCount);
  FBufferCount = 1;
}

// ---- TGIFBitReader ----------------------------------------------------------------------------------------------

bool TGIFBitReader::Refill(Integer Bits) {
  if (FEOF) return false;
  // The last two bytes of the window stay, holding any unread bits.
  FBuffer[0] = FBuffer[FLastByte - 2];
  FBuffer[1] = FBuffer[FLastByte - 1];
  const Integer n = static_cast<Integer>(FStream.Read(FBuffer + 2, 254));
  FLastByte = n + 2;
  FStartBit = FStartBit - FLastBit + 16;
  FLastBit = (n + 2) * 8;
  if (FLastBit - FStartBit <= Bits) return false;
  FEOF = FStream.IsEOF();
  return true;
}

void TGIFBitReader::SkipData() {
  FStream.SkipData();
  FEOF = true;
}

// ---- Decoding ---------------------------------------------------------------------------------------------------

namespace {

[[noreturn]] void LZWAssertion(const char* What) { AssertionFailed(What, "htgif", __LINE__); }

// The state of one frame's decoding: the string table, the output stack of the string being given out.
//
// Strings whose chain is sound (each entry built on a shorter sound one, down to a single value) also know their
// length, so their values go straight into the output, written from the back; the others (built on an undefined
// code, or on a first code after a clear that is no single value) take the stack, which checks every step.
class TLZWDecoder {
 public:
  TLZWDecoder(TGIFBitReader& ABits, Integer AMinCodeSize)
      : Bits(ABits), MinCodeSize(AMinCodeSize), ClearCode(1 << AMinCodeSize), EndCode(ClearCode + 1) {
    CodeSize = MinCodeSize + 1;
    GrowthLimit = 2 * ClearCode;
    NextFree = ClearCode + 2;
  }

  // Fills up to Count pixels (the low byte of each value); answers how many before the end of the data.
  Integer Fill(Byte* Out, Integer Count) {
    Integer done = 0;
    while (done < Count) {
      if (Top > 0) {
        const Integer n = std::min(Top, Count - done);
        for (Integer k = 0; k < n; ++k) Out[done + k] = Stack[--Top];
        done += n;
        continue;
      }
      const Integer n = DecodeNextCode(Out + done, Count - done);
      if (n < 0) break;
      done += n;
    }
    return done;
  }

 private:
  void Push(Integer Value) {
    if (Top >= StackSize) GIFError(u"Invalid GIF data");
    Stack[Top++] = static_cast<Byte>(Value);
  }

  void Reset() {
    std::memset(Prefix, 0, sizeof(Prefix));
    for (Integer i = 0; i < ClearCode; ++i) Suffix[i] = static_cast<uint16_t>(i);
    std::fill(Length, Length + ClearCode, uint16_t(1));
    std::fill(Length + ClearCode, Length + 4096, uint16_t(0));
    CodeSize = MinCodeSize + 1;
    GrowthLimit = 2 * ClearCode;
    NextFree = ClearCode + 2;
    Top = 0;
  }

  // Decodes the next code: its values go to Out when its string is sound and fits in Room (at least 1), else
  // onto the stack. Answers the values written to Out, or -1 at the end of the data.
  Integer DecodeNextCode(Byte* Out, Integer Room) {
    Integer c;
    if (FirstCall) {
      // Data that does not begin with a clear code decodes as if it did.
      FirstCall = false;
      c = ClearCode;
    } else {
      c = Bits.ReadBits(CodeSize);
    }
    if (c < 0) return -1;
    if (c == ClearCode) {
      if (ClearCode >= 4096) LZWAssertion("LZW ClearCode too large");
      Reset();
      do c = Bits.ReadBits(CodeSize);
      while (c == ClearCode);
      // Given out as it stands, even the end code or a code not in the table.
      FirstCode = OldCode = c;
      if (c < 0) return -1;
      Out[0] = static_cast<Byte>(c);
      return 1;
    }
    if (c == EndCode) return -1;
    const Integer in = c;
    const Integer previousFirst = FirstCode;
    Integer extra = 0;
    if (c >= NextFree) {
      // The code being defined (or an undefined one): the previous string plus its first value.
      extra = 1;
      c = OldCode;
      if (c >= 4096) LZWAssertion("LZW Code too large");
    }
    const Integer length = Length[c];
    Integer written = 0;
    if (length > 0 && length + extra <= Room) {
      Integer k = length - 1;
      while (c >= ClearCode) {
        Out[k--] = static_cast<Byte>(Suffix[c]);
        c = Prefix[c];
      }
      Out[0] = static_cast<Byte>(c);
      if (extra) Out[length] = static_cast<Byte>(previousFirst);
      written = length + extra;
    } else {
      if (extra) Push(previousFirst);
      while (c >= ClearCode) {
        Push(Suffix[c]);
        if (Prefix[c] == c) GIFError(u"Circular decoder table entry");
        c = Prefix[c];
      }
      Push(Suffix[c]);
    }
    FirstCode = Suffix[c];
    if (NextFree <= 4095) {
      Prefix[NextFree] = static_cast<uint16_t>(OldCode);
      Suffix[NextFree] = static_cast<uint16_t>(FirstCode);
      Length[NextFree] = OldCode < 4096 && Length[OldCode] > 0 ? static_cast<uint16_t>(Length[OldCode] + 1) : 0;
      ++NextFree;
      if (NextFree >= GrowthLimit && GrowthLimit <= 4095) {
        GrowthLimit *= 2;
        ++CodeSize;
      }
    }
    OldCode = in;
    return written;
  }

  static constexpr Integer StackSize = 8192;
  TGIFBitReader& Bits;
  const Integer MinCodeSize, ClearCode, EndCode;
  Integer CodeSize, GrowthLimit, NextFree;
  Integer FirstCode = 0, OldCode = 0;
  bool FirstCall = true;
  Integer Top = 0;
  uint16_t Prefix[4096] = {};
  uint16_t Suffix[4096] = {};
  uint16_t Length[4096] = {};  // of sound strings; 0 for the others
  Byte Stack[StackSize];
};

}  // namespace

void DecodeFrameData(THtGIFFrame& Frame, TStream& Stream) {
  const Integer m = StreamReadByte(Stream);
  // A code size beyond 12 bits leaves the frame without pixels (and its data in the stream).
  if (m < 0 || m > 12) return;
  Frame.AllocateData();
  Frame.ClearData();
  Byte* data = Frame.Data();
  const Integer w = Frame.Width(), h = Frame.Height();
  TGIFBitReader bits(Stream);
  auto decoder = std::make_unique<TLZWDecoder>(bits, m);
  if (data && w > 0 && h > 0) {
    if (Frame.Interlaced()) {
      // Rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3, 5 ...
      Integer row = 0, step = 8, pass = 0;
      for (Integer i = 0; i < h; ++i) {
        if (decoder->Fill(data + static_cast<size_t>(row) * static_cast<size_t>(w), w) < w) break;
        row += step;
        while (row >= h && step > 0) {
          if (pass > 0) step /= 2;
          ++pass;
          row = step / 2;
        }
      }
    } else {
      decoder->Fill(data, w * h);
    }
  }
  // An early end skips the rest of the data too, so the blocks after the frame are read where they begin.
  bits.SkipData();
}

// ---- Encoding ---------------------------------------------------------------------------------------------------

void TGIFEncoder::Compress(TStream& AStream, Integer ABitsPerPixel, Integer AWidth, Integer AHeight,
                           const Byte* AData, Integer AMaxColor) {
  MaxColor = AMaxColor;
  BitsPerPixel = static_cast<Byte>(ABitsPerPixel);
  if (BitsPerPixel <= 1) BitsPerPixel = 2;
  HT_ASSERT(BitsPerPixel <= 8, "htgif");
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Data = AData;
  StreamWriteByte(AStream, BitsPerPixel);
  InitialBitsPerCode = BitsPerPixel + 1;
  BitsPerCode = InitialBitsPerCode;
  MaxCode = static_cast<SmallInt>((1 << BitsPerCode) - 1);
  ClearCode = static_cast<SmallInt>(1 << BitsPerPixel);
  EOFCode = static_cast<SmallInt>(ClearCode + 1);
  BaseCode = static_cast<SmallInt>(ClearCode + 2);
  OutputBucket = 0;
  OutputBits = 0;
  cX = AWidth * AHeight;
  Pixel = AData;
  Y = 0;
  Pass = 0;
  {
    TGIFWriter writer(AStream);
    GIFStream = &writer;
    try {
      if (AData && AWidth > 0 && AHeight > 0) Encode();
      // An empty picture is the end code alone, without a clear code.
      EmitCode(EOFCode);
      FlushOut();
    } catch (...) {
      FlushOut();
      GIFStream = nullptr;
      throw;
    }
    GIFStream = nullptr;
  }
  StreamWriteByte(AStream, 0);
}

void TGIFEncoder::FlushOut() {
  if (FOutCount > 0 && GIFStream) GIFStream->Write(FOut, FOutCount);
  FOutCount = 0;
}

void TGIFEncoder::EmitCode(Integer Code) {
  if (OutputBits > 0)
    OutputBucket = (OutputBucket & (0xFFFFu >> (16 - OutputBits))) | (Cardinal(Code) << OutputBits);
  else
    OutputBucket = Cardinal(Code);
  OutputBits += BitsPerCode;
  auto put = [this](Byte b) {
    if (FOutCount == static_cast<Integer>(sizeof(FOut))) FlushOut();
    FOut[FOutCount++] = b;
  };
  while (OutputBits >= 8) {
    put(static_cast<Byte>(OutputBucket));
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (Code == EOFCode) {
    // The last byte is padded with zero bits.
    while (OutputBits > 0) {
      put(static_cast<Byte>(OutputBucket));
      OutputBucket >>= 8;
      OutputBits -= 8;
    }
    OutputBits = 0;
  }
}

void TGIFEncoder::EmitClear() {
  ClearFlag = true;
  EmitCode(ClearCode);
}

void TGIFEncoder::Encode() { throw EAbstractError("Abstract error"); }

TLZWEncoder::TLZWEncoder() = default;
TLZWEncoder::~TLZWEncoder() = default;

namespace {

// The table is keyed by (prefix << 8) | pixel; the key is spread over all bits first (an invertible mix, so two
// keys never meet), because the table places an entry by the key's low bits and the pixel values of a picture of
// few colours use only a few of them.
inline Integer SpreadKey(Cardinal Key) {
  Key ^= Key >> 16;
  Key *= 0x7FEB352Du;
  Key ^= Key >> 15;
  return static_cast<Integer>(Key);
}

}  // namespace

// Room for every string a clear allows (4096 codes), or for one per pixel of a smaller picture.
Integer TLZWEncoder::TableSize() const { return std::min(8192, std::max(Width * Height, 16)); }

void TLZWEncoder::EmitCode(Integer Code) {
  TGIFEncoder::EmitCode(Code);
  if (ClearFlag) {
    BitsPerCode = InitialBitsPerCode;
    MaxCode = static_cast<SmallInt>((1 << BitsPerCode) - 1);
    ClearFlag = false;
  } else if (FreeEntry > MaxCode) {
    // The code size grows right after the code at which the next code to assign no longer fits: the moment the
    // decoder grows too.
    ++BitsPerCode;
    MaxCode = static_cast<SmallInt>(BitsPerCode == 12 ? 4096 : (1 << BitsPerCode) - 1);
  }
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  HashTable->Clear(TableSize());
  FreeEntry = static_cast<SmallInt>(ClearCode + 2);
}

void TLZWEncoder::Encode() {
  HashTable = std::make_unique<THtIdPointerDictionary>(TableSize());
  struct TDropTable {
    std::unique_ptr<THtIdPointerDictionary>& Table;
    ~TDropTable() { Table.reset(); }
  } drop{HashTable};
  EmitClear();
  Integer prefix = *Pixel++;
  if (prefix >= MaxColor) GIFError(u"Color not in color table");
  while (cX > 1) {
    --cX;
    const Integer p = *Pixel++;
    if (p >= MaxColor) GIFError(u"Color not in color table");
    const Integer key = SpreadKey(static_cast<Cardinal>(prefix) << 8 | static_cast<Cardinal>(p));
    if (void* code = HashTable->ValueOf(key)) {
      prefix = static_cast<Integer>(reinterpret_cast<intptr_t>(code));
      continue;
    }
    EmitCode(prefix);
    prefix = p;
    if (FreeEntry >= 4095) {
      // The code 4095 is never assigned: a clear comes instead.
      EmitClear();
    } else {
      HashTable->SetValue(key, reinterpret_cast<void*>(static_cast<intptr_t>(FreeEntry)));
      ++FreeEntry;
    }
  }
  EmitCode(prefix);
}

}  // namespace ht

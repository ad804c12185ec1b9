// Byte streams: the abstract TStream with buffer and little-endian helpers, memory, byte-vector and file streams.
// Values are always written field by field in little-endian order; structs are never dumped.
#pragma once

#include <string_view>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes: one access mode or fmCreate, combined with one share mode.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmExclusive = 0x0004;  // with fmCreate: fail when the file exists
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  HT_DECLARE_CLASS(TStream, TObject)
 public:
  // Reads up to count bytes; returns the number read (0 at the end or for a count of 0 or less).
  virtual Int64 Read(void* buffer, Int64 count) = 0;
  // Writes up to count bytes; returns the number written.
  virtual Int64 Write(const void* buffer, Int64 count) = 0;
  // Returns the new position.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  // Found by seeking to the end and back unless a stream knows better.
  virtual Int64 Size();
  // Streams that cannot change their size ignore this.
  virtual void SetSize(Int64 newSize);

  // Reads exactly count bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* buffer, Int64 count);
  // Writes exactly count bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, Int64 count);
  // Copies count bytes from source's current position; a count of 0 copies all of source from its start.
  // Returns the number copied; a short source raises EReadError.
  Int64 CopyFrom(TStream& source, Int64 count);

  // Little-endian values; reading past the end raises EReadError.
  Byte ReadByte();
  Word ReadWord();
  SmallInt ReadSmallInt();
  Cardinal ReadCardinal();
  Integer ReadInt32();
  Int64 ReadInt64();
  UInt64 ReadUInt64();
  Single ReadSingle();
  Double ReadDouble();
  void WriteByte(Byte v);
  void WriteWord(Word v);
  void WriteSmallInt(SmallInt v);
  void WriteCardinal(Cardinal v);
  void WriteInt32(Integer v);
  void WriteInt64(Int64 v);
  void WriteUInt64(UInt64 v);
  void WriteSingle(Single v);
  void WriteDouble(Double v);
  // Raw bytes: WriteRaw writes them all; ReadRaw reads up to count bytes (fewer at the end).
  void WriteRaw(std::string_view bytes);
  RawByteString ReadRaw(Int64 count);
};

// A growable block of memory. The position may lie past the end; writing there fills the gap with zeros.
class TMemoryStream : public TStream {
  HT_DECLARE_CLASS(TMemoryStream, TStream)
 public:
  TMemoryStream() = default;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return static_cast<Int64>(FData.size()); }
  // Growing fills with zeros; a position past the new end moves to the end.
  void SetSize(Int64 newSize) override;

  Byte* Memory() noexcept { return FData.data(); }
  const Byte* Memory() const noexcept { return FData.data(); }
  void Clear();
  // Replaces the content by all of stream (read from its start); the position is kept within the new size.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const String& fileName);
  // Writes the whole content to stream at its position.
  void SaveToStream(TStream& stream);
  void SaveToFile(const String& fileName);

 protected:
  std::vector<Byte> FData;
  Int64 FPosition = 0;
};

// A memory stream over a byte vector; Bytes() has exactly Size() bytes.
class TBytesStream : public TMemoryStream {
  HT_DECLARE_CLASS(TBytesStream, TMemoryStream)
 public:
  TBytesStream() = default;
  explicit TBytesStream(std::vector<Byte> bytes);
  const std::vector<Byte>& Bytes() const noexcept { return FData; }
  // Hands the bytes over and leaves the stream empty.
  std::vector<Byte> TakeBytes();
};

// A file opened by name (UTF-16; UTF-8 for the operating system). Raises EFOpenError "Cannot open file "<name>".
// <reason>" or EFCreateError "Cannot create file "<name>". <reason>". Share modes other than fmShareDenyNone and
// fmShareCompat take an advisory lock (exclusive for fmShareExclusive and fmShareDenyRead, shared for
// fmShareDenyWrite); a conflicting lock fails the opening.
class TFileStream : public TStream {
  HT_DECLARE_CLASS(TFileStream, TStream)
 public:
  TFileStream(const String& fileName, Word mode);
  ~TFileStream() override;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  // Raises EWriteError when the file cannot be resized.
  void SetSize(Int64 newSize) override;

  const String& FileName() const noexcept { return FFileName; }
  int Handle() const noexcept { return FHandle; }

 private:
  String FFileName;
  int FHandle = -1;
};

// Text of the operating system's last error (errno), for messages.
String SysErrorMessage(int errorCode);

}  // namespace ht

/*
 * Moves bytes between callers and memory or files through three primitives, Read, Write and Seek,
 * on which the typed readers and writers, the exact-length transfers and stream-to-stream copying
 * are built. A primitive may transfer less than asked and reports failure only by its count;
 * ReadBuffer and WriteBuffer loop over it and turn a zero or negative result into an exception.
 * Memory streams keep their bytes in a vector with a separate position that may lie outside it,
 * while file streams leave the position to the operating system's descriptor. A file stream's
 * constructor either ends with an open handle or throws, so its other methods use the handle
 * unchecked.
 */
#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TStream)
HT_DEFINE_CLASS(TMemoryStream)
HT_DEFINE_CLASS(TBytesStream)
HT_DEFINE_CLASS(TFileStream)

namespace {

[[noreturn]] void RaiseReadError() { throw EReadError(String(u"Stream read error")); }
[[noreturn]] void RaiseWriteError() { throw EWriteError(String(u"Stream write error")); }

// Largest block moved at a time by CopyFrom and the file routines.
constexpr Int64 kCopyBlock = 64 * 1024;

// A memory stream never grows beyond this; larger requests are treated as out of memory rather than left to the
// allocator, so that a corrupt length in a file cannot take the process down.
constexpr Int64 kMaxMemoryStreamSize = Int64(1) << 36;

[[noreturn]] void RaiseMemoryStreamOutOfMemory() {
  throw EOutOfMemory(String(u"Out of memory while expanding memory stream"));
}

// Builds the value by shifting, so the result does not depend on the host's byte order: the bytes
// 34 12 (hex) read as a Word give 0x1234. The work is done in the unsigned type and cast to T
// last, which restores the sign of negative values.
template <typename T>
T ReadLE(TStream& s) {
  Byte b[sizeof(T)];
  s.ReadBuffer(b, sizeof(T));
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

// The reverse of ReadLE. A SmallInt of -2 becomes 0xFFFE and is stored as FE FF.
template <typename T>
void WriteLE(TStream& s, T value) {
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  Byte b[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<Byte>(v >> (8 * i));
  s.WriteBuffer(b, sizeof(T));
}

}  // namespace

// ---- TStream ----

Int64 TStream::Size() {
  // The position is saved first because both Seek calls that follow would otherwise lose it for
  // the caller.
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(Int64) {}

void TStream::ReadBuffer(void* buffer, Int64 count) {
  if (count <= 0) return;
  Byte* p = static_cast<Byte*>(buffer);
  // Streams may deliver less than asked without being at the end (pipes, files being written).
  while (count > 0) {
    Int64 n = Read(p, count);
    // No progress counts as failure, which also keeps the loop from spinning at the end of the
    // stream. Bytes read before the exception stay consumed.
    if (n <= 0) RaiseReadError();
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
  if (count <= 0) return;
  const Byte* p = static_cast<const Byte*>(buffer);
  while (count > 0) {
    Int64 n = Write(p, count);
    if (n <= 0) RaiseWriteError();
    p += n;
    count -= n;
  }
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  // Zero means the whole source, so a caller with a computed length must skip the call when that
  // length is 0. A negative count copies nothing.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count <= 0) return 0;
  Int64 result = count;
  Byte buffer[kCopyBlock];
  while (count > 0) {
    // A count of 150000 moves as blocks of 65536, 65536 and 18928 bytes. When a later block fails,
    // the earlier ones have already been written.
    Int64 n = count < kCopyBlock ? count : kCopyBlock;
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    count -= n;
  }
  return result;
}

Byte TStream::ReadByte() { return ReadLE<Byte>(*this); }
Word TStream::ReadWord() { return ReadLE<Word>(*this); }
SmallInt TStream::ReadSmallInt() { return ReadLE<SmallInt>(*this); }
Cardinal TStream::ReadCardinal() { return ReadLE<Cardinal>(*this); }
Integer TStream::ReadInt32() { return ReadLE<Integer>(*this); }
Int64 TStream::ReadInt64() { return ReadLE<Int64>(*this); }
UInt64 TStream::ReadUInt64() { return ReadLE<UInt64>(*this); }
Single TStream::ReadSingle() {
  Cardinal bits = ReadCardinal();
  Single v;
  // Copies the bit pattern; a cast would convert the number, and a pointer cast would break the
  // aliasing rules. Going through the integer keeps the byte order little-endian.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
Double TStream::ReadDouble() {
  UInt64 bits = ReadUInt64();
  Double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void TStream::WriteByte(Byte v) { WriteLE(*this, v); }
void TStream::WriteWord(Word v) { WriteLE(*this, v); }
void TStream::WriteSmallInt(SmallInt v) { WriteLE(*this, v); }
void TStream::WriteCardinal(Cardinal v) { WriteLE(*this, v); }
void TStream::WriteInt32(Integer v) { WriteLE(*this, v); }
void TStream::WriteInt64(Int64 v) { WriteLE(*this, v); }
void TStream::WriteUInt64(UInt64 v) { WriteLE(*this, v); }
void TStream::WriteSingle(Single v) {
  Cardinal bits;
  std::memcpy(&bits, &v, sizeof v);
  WriteCardinal(bits);
}
void TStream::WriteDouble(Double v) {
  UInt64 bits;
  std::memcpy(&bits, &v, sizeof v);
  WriteUInt64(bits);
}

void TStream::WriteRaw(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size())); }

RawByteString TStream::ReadRaw(Int64 count) {
  RawByteString result;
  if (count <= 0) return result;
  // Grow as data arrives, so that a huge count from a corrupt header costs no more than the stream holds.
  char buffer[kCopyBlock];
  while (count > 0) {
    Int64 n = Read(buffer, count < kCopyBlock ? count : kCopyBlock);
    if (n <= 0) break;
    result.append(buffer, static_cast<std::size_t>(n));
    count -= n;
  }
  return result;
}

// ---- TMemoryStream ----

Int64 TMemoryStream::Read(void* buffer, Int64 count) {
  Int64 size = Size();
  if (count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  // Only what is left can be delivered: with 10 bytes, position 7 and a count of 8, the result is
  // 3.
  Int64 n = size - FPosition;
  if (n > count) n = count;
  std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
  if (count <= 0 || FPosition < 0) return 0;
  // Compares with the limit minus count because FPosition + count could overflow: Seek can leave
  // the position at INT64_MAX.
  if (count > kMaxMemoryStreamSize || FPosition > kMaxMemoryStreamSize - count) RaiseMemoryStreamOutOfMemory();
  Int64 end = FPosition + count;
  if (end > Size()) {
    // The source may lie in our own memory, which growing moves.
    const Byte* src = static_cast<const Byte*>(buffer);
    const Byte* begin = FData.data();
    // The source is remembered as an offset and looked up again after the resize. With 10 bytes,
    // position 8 and 5 bytes taken from offset 2, the vector grows to 13 and bytes 2 to 6 land at
    // 8 to 12.
    if (begin && src >= begin && src < begin + FData.size()) {
      std::size_t offset = static_cast<std::size_t>(src - begin);
      SetSize(end);
      std::memmove(FData.data() + FPosition, FData.data() + offset, static_cast<std::size_t>(count));
      FPosition = end;
      return count;
    }
    SetSize(end);
  }
  // Without growth the source may still overlap the target inside FData, which memcpy does not
  // allow.
  std::memmove(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

Int64 TMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  // Each guard below moves offset to the side where the subtraction cannot overflow for its sign.
  // With base 10 and offset INT64_MAX, INT64_MAX - offset is 0, less than 10, so the position
  // saturates.
  Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
  // Saturate instead of overflowing; a negative position reads and writes nothing.
  if (offset > 0 && base > INT64_MAX - offset)
    FPosition = INT64_MAX;
  else if (offset < 0 && base < INT64_MIN - offset)
    FPosition = INT64_MIN;
  else
    FPosition = base + offset;
  return FPosition;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) newSize = 0;
  if (newSize > kMaxMemoryStreamSize) RaiseMemoryStreamOutOfMemory();
  try {
    FData.resize(static_cast<std::size_t>(newSize));
  } catch (const std::bad_alloc&) {
    RaiseMemoryStreamOutOfMemory();
  }
  // Done after the resize, so a failed request leaves the position as well as the content
  // unchanged.
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear() alone keeps the capacity; this asks the vector to give the memory back.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  Int64 count = stream.Size();
  // Resizing comes first because ReadBuffer fills FData in place. If the source then delivers less
  // than its Size(), the exception leaves this stream already resized and its old content partly
  // overwritten.
  SetSize(count);
  if (count > 0) stream.ReadBuffer(FData.data(), count);
}

void TMemoryStream::LoadFromFile(const String& fileName) {
  // The shared lock lasts until file goes out of scope, also when loading throws.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  if (!FData.empty()) stream.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const String& fileName) {
  // Opening with fmCreate empties an existing file before the first byte is written.
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TBytesStream ----

TBytesStream::TBytesStream(std::vector<Byte> bytes) {
  if (static_cast<Int64>(bytes.size()) > kMaxMemoryStreamSize) RaiseMemoryStreamOutOfMemory();
  FData = std::move(bytes);
}

std::vector<Byte> TBytesStream::TakeBytes() {
  std::vector<Byte> result = std::move(FData);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly. Without the
  // position reset, the next Write would first fill a gap with zeros.
  FData.clear();
  FPosition = 0;
  return result;
}

// ---- TFileStream ----

String SysErrorMessage(int errorCode) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
#else
  const char* text = strerror_r(errorCode, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
  return Utf8ToUtf16(text);
}

TFileStream::TFileStream(const String& fileName, Word mode) : FFileName(fileName) {
  std::string path = Utf16ToUtf8(fileName);
  // Only the high byte decides, leaving the low byte for options: fmCreate | fmExclusive is
  // 0xFF04, which still matches and adds O_EXCL.
  bool create = (mode & 0xFF00) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    if (mode & fmExclusive) flags |= O_EXCL;
  } else {
    switch (mode & 3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  // A name with an embedded NUL would silently open another file.
  int err = 0;
  if (path.empty() || path.find('\0') != std::string::npos) {
    err = ENOENT;
  } else {
    do {
      FHandle = ::open(path.c_str(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
      err = errno;
    } else {
      struct stat st;
      // A directory can be opened for reading and would fail only at the first read; rejecting it
      // here reports the error with the file name.
      if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
    }
  }
  if (!err) {
    // fmOpenRead | fmShareDenyWrite is 0x0020, so share is 0x20 and a shared lock is taken.
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
    Word share = mode & 0xF0;
    int lock = 0;
    if (share == fmShareExclusive || share == fmShareDenyRead) lock = LOCK_EX;
    else if (share == fmShareDenyWrite) lock = LOCK_SH;
    if (lock && ::flock(FHandle, lock | LOCK_NB) != 0) err = errno == EWOULDBLOCK ? EBUSY : errno;
  }
  if (err) {
    // The destructor does not run for an object whose constructor throws, so the handle must be
    // closed here.
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    String reason = SysErrorMessage(err);
    if (create)
      throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Int64 TFileStream::Read(void* buffer, Int64 count) {
  if (count <= 0) return 0;
  Byte* p = static_cast<Byte*>(buffer);
  Int64 total = 0;
  while (total < count) {
    Int64 want = count - total;
    // Caps one system call at 1 GiB; the loop makes up larger counts.
    if (want > (Int64(1) << 30)) want = Int64(1) << 30;
    ssize_t n = ::read(FHandle, p + total, static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    // End of file and errors both stop the loop, and the bytes already read are still reported. A
    // caller that needs them all learns of the shortfall through ReadBuffer.
    if (n <= 0) break;
    total += n;
  }
  return total;
}

Int64 TFileStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  const Byte* p = static_cast<const Byte*>(buffer);
  Int64 total = 0;
  while (total < count) {
    Int64 want = count - total;
    if (want > (Int64(1) << 30)) want = Int64(1) << 30;
    ssize_t n = ::write(FHandle, p + total, static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    // An error after partial progress returns the partial count; WriteBuffer then tries the rest
    // and raises if nothing more is accepted.
    if (n <= 0) break;
    total += n;
  }
  return total;
}

Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  // A failed seek (before the start, say) leaves the position where it was.
  if (r < 0) return ::lseek(FHandle, 0, SEEK_CUR);
  return r;
}

Int64 TFileStream::Size() {
  // Asking the descriptor leaves the file position alone, unlike the seeking fallback in the base
  // class.
  struct stat st;
  if (::fstat(FHandle, &st) != 0) return TStream::Size();
  return st.st_size;
}

void TFileStream::SetSize(Int64 newSize) {
  if (newSize < 0) newSize = 0;
  Int64 pos = Position();
  int r;
  do {
    r = ::ftruncate(FHandle, static_cast<off_t>(newSize));
  } while (r != 0 && errno == EINTR);
  if (r != 0) RaiseWriteError();
  // ftruncate does not move the position. Left past the new end, the next write would leave a gap
  // of zeros and grow the file again.
  if (pos > newSize) Seek(0, soEnd);
}

}  // namespace ht

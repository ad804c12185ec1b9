/*
 * Serves small reads and writes from one buffer that holds either bytes read ahead or bytes
 * waiting to be written, with FWriting telling which. Read flushes pending bytes before it fills
 * the buffer, and Write calls SyncFile to drop read-ahead before it collects bytes. Requests too
 * big for the buffer go straight to the base stream. Seek, Size and SetSize settle the buffer
 * first where its contents would matter.
 */
#include "platform/rtl/buffered_file_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(TBufferedFileStream)

// The file itself is always positioned at FBufferStart + FCount while reading ahead and at FBufferStart while
// bytes wait to be written; the logical position is FBufferStart + FCursor.

TBufferedFileStream::TBufferedFileStream(const String& fileName, Word mode, Integer bufferSize)
    : TFileStream(fileName, mode) {
  FBuffer.resize(static_cast<size_t>(bufferSize > 0 ? bufferSize : DefaultBufferSize));
}

TBufferedFileStream::~TBufferedFileStream() {
  try {
    FlushBuffer();
  } catch (...) {
    // Nothing can report it from here; see the header.
  }
}

void TBufferedFileStream::FlushBuffer() {
  if (!FWriting) return;
  const Int64 pending = FCount;
  // The buffer is emptied before the write, so a failed flush is not tried again by the
  // destructor.
  FWriting = false;
  FCount = FCursor = 0;
  if (pending == 0) return;
  const Int64 written = TFileStream::Write(FBuffer.data(), pending);
  // A short write still advances the start by the bytes the file took.
  FBufferStart += written > 0 ? written : 0;
  if (written != pending) throw EWriteError(String(u"Stream write error"));
}

void TBufferedFileStream::SyncFile() {
  if (FWriting) {
    FlushBuffer();
    return;
  }
  if (FCount == 0) return;
  const Int64 pos = FBufferStart + FCursor;
  // The file stands behind the bytes read ahead: with start 0, count 32768 and cursor 4 it is
  // moved back from 32768 to 4, where the next write belongs.
  FBufferStart = TFileStream::Seek(pos, soBeginning);
  FCount = FCursor = 0;
}

Int64 TBufferedFileStream::Read(void* buffer, Int64 count) {
  if (count <= 0) return 0;
  if (FWriting) FlushBuffer();
  Byte* dst = static_cast<Byte*>(buffer);
  Int64 total = 0;
  const Int64 bufferSize = static_cast<Int64>(FBuffer.size());
  for (;;) {
    const Int64 n = std::min(FCount - FCursor, count - total);
    if (n > 0) {
      std::memcpy(dst + total, FBuffer.data() + FCursor, static_cast<size_t>(n));
      FCursor += n;
      total += n;
    }
    if (total == count) break;
    // The buffer is used up: the file stands right behind it.
    FBufferStart += FCount;
    FCount = FCursor = 0;
    // A remainder of at least a whole buffer is read once, directly into the caller's memory, and
    // may come back short.
    if (count - total >= bufferSize) {
      const Int64 got = TFileStream::Read(dst + total, count - total);
      if (got > 0) {
        FBufferStart += got;
        total += got;
      }
      break;
    }
    const Int64 got = TFileStream::Read(FBuffer.data(), bufferSize);
    if (got <= 0) break;
    FCount = got;
  }
  return total;
}

Int64 TBufferedFileStream::Write(const void* buffer, Int64 count) {
  if (count <= 0) return 0;
  if (!FWriting) {
    SyncFile();
    FWriting = true;
  }
  const Int64 bufferSize = static_cast<Int64>(FBuffer.size());
  // With 32760 of 32768 bytes waiting, 16 more do not fit: the 32760 are flushed and the 16 start
  // a new buffer.
  if (FCount + count > bufferSize) {
    FlushBuffer();
    if (count >= bufferSize) {
      const Int64 written = TFileStream::Write(buffer, count);
      FBufferStart += written > 0 ? written : 0;
      return written;
    }
    // FlushBuffer cleared the flag, and the bytes copied below are pending again.
    FWriting = true;
  }
  std::memcpy(FBuffer.data() + FCount, buffer, static_cast<size_t>(count));
  FCount += count;
  FCursor = FCount;
  return count;
}

Int64 TBufferedFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  // Asking for the position leaves the buffer alone, so it costs no flush between small writes.
  if (origin == soCurrent && offset == 0) return FBufferStart + FCursor;
  if (!FWriting && origin != soEnd) {
    // A move inside the bytes read ahead keeps them.
    const Int64 logical = FBufferStart + FCursor;
    const Int64 target = origin == soBeginning ? offset : logical + offset;
    // A move before the start fails and leaves the position where it was.
    if (target < 0) return logical;
    // The end is included: with start 1000 and count 500, a target of 1500 only moves the cursor,
    // and the next Read refills.
    if (target >= FBufferStart && target <= FBufferStart + FCount) {
      FCursor = target - FBufferStart;
      return target;
    }
    FCount = FCursor = 0;
    FBufferStart = TFileStream::Seek(target, soBeginning);
    return FBufferStart;
  }
  const Int64 logical = FBufferStart + FCursor;
  // Pending bytes go out first, so that an seek from the end counts them.
  SyncFile();
  FBufferStart =
      TFileStream::Seek(origin == soCurrent ? logical + offset : offset, origin == soCurrent ? soBeginning : origin);
  return FBufferStart;
}

Int64 TBufferedFileStream::Size() {
  // Waiting bytes may lengthen the file; bytes read ahead cannot, so they stay.
  if (FWriting) FlushBuffer();
  return TFileStream::Size();
}

void TBufferedFileStream::SetSize(Int64 newSize) {
  SyncFile();
  TFileStream::SetSize(newSize);
}

}  // namespace ht

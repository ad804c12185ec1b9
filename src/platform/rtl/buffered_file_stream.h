// A file stream that reads and writes through a buffer of its own, for readers and writers that move a few bytes
// at a time (little-endian fields of binary files): each small Read or Write is a copy, not a system call.
#pragma once

#include <vector>

#include "platform/rtl/streams.h"

namespace ht {

class TBufferedFileStream : public TFileStream {
  HT_DECLARE_CLASS(TBufferedFileStream, TFileStream)
 public:
  static constexpr Integer DefaultBufferSize = 32768;

  // Opens as TFileStream does; a buffer size below 1 selects the default.
  TBufferedFileStream(const String& fileName, Word mode, Integer bufferSize = DefaultBufferSize);
  // Writes what is still buffered; a failure here is lost, so writers call FlushBuffer before they finish.
  ~TBufferedFileStream() override;

  Int64 Read(void* buffer, Int64 count) override;
  Int64 Write(const void* buffer, Int64 count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 newSize) override;

  // Writes the buffered bytes to the file; raises EWriteError "Stream write error" when the file takes fewer.
  void FlushBuffer();

 private:
  // Leaves the buffer empty with the file positioned at the logical position (pending bytes are written first).
  void SyncFile();

  std::vector<Byte> FBuffer;
  Int64 FBufferStart = 0;  // file offset of FBuffer[0]
  Int64 FCount = 0;        // bytes read ahead into the buffer, or waiting to be written
  Int64 FCursor = 0;       // logical position, relative to FBufferStart
  bool FWriting = false;   // the buffer holds bytes to write (FCursor == FCount) rather than bytes read ahead
};

}  // namespace ht

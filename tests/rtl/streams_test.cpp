/*
 * Exercises the memory, byte-vector and file streams, which share one position for reading and
 * writing, so the tests move it back before they read what they wrote. Typed values, raw text and
 * copies between streams all pass through it. Much of the rest is about limits: short reads,
 * positions outside the content, sizes too large to allocate, and files that cannot be opened or
 * are locked.
 */
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// A stream that hands out at most a few bytes per call, as pipes and sockets do.
class TTrickleStream : public TMemoryStream {
 public:
  // Caps a single call at three bytes, so a caller that needs more has to loop.
  Int64 Read(void* buffer, Int64 count) override { return TMemoryStream::Read(buffer, count < 3 ? count : 3); }
};

TEST(MemoryStream, LittleEndianValuesRoundTripWithExactBytes) {
  TMemoryStream s;
  s.WriteByte(0xAB);
  s.WriteWord(0x1234);
  s.WriteCardinal(0xDEADBEEF);
  s.WriteInt32(-2);
  s.WriteInt64(-0x0102030405060708LL);
  s.WriteSmallInt(-3);
  s.WriteSingle(1.5f);
  s.WriteDouble(-0.1);
  s.WriteUInt64(std::numeric_limits<UInt64>::max());
  ASSERT_EQ(s.Size(), 1 + 2 + 4 + 4 + 8 + 2 + 4 + 8 + 8);
  // The byte is at 0, the word at 1, the cardinal at 3 and the Int32 at 7. That last one, -2, is
  // stored as FE FF FF FF.
  const Byte* m = s.Memory();
  EXPECT_EQ(m[0], 0xAB);
  EXPECT_EQ(m[1], 0x34);  // low byte first
  EXPECT_EQ(m[2], 0x12);
  EXPECT_EQ(m[3], 0xEF);
  EXPECT_EQ(m[6], 0xDE);
  EXPECT_EQ(m[7], 0xFE);
  EXPECT_EQ(m[10], 0xFF);

  // No type marks are stored, so the reads must repeat the order and widths of the writes.
  s.SetPosition(0);
  EXPECT_EQ(s.ReadByte(), 0xAB);
  EXPECT_EQ(s.ReadWord(), 0x1234);
  EXPECT_EQ(s.ReadCardinal(), 0xDEADBEEFu);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_EQ(s.ReadInt64(), -0x0102030405060708LL);
  EXPECT_EQ(s.ReadSmallInt(), -3);
  EXPECT_EQ(s.ReadSingle(), 1.5f);
  EXPECT_EQ(s.ReadDouble(), -0.1);
  EXPECT_EQ(s.ReadUInt64(), std::numeric_limits<UInt64>::max());
  try {
    s.ReadByte();
    FAIL() << "read past the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
}

TEST(MemoryStream, SeekSizeAndGaps) {
  TMemoryStream s;
  // Seeking past the end is allowed and by itself adds nothing to the stream.
  EXPECT_EQ(s.Seek(10, soBeginning), 10);
  s.WriteByte(7);  // writing past the end fills the gap with zeros
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Memory()[5], 0);
  EXPECT_EQ(s.Seek(-1, soEnd), 10);
  // Counted from the position just set: 10 - 4.
  EXPECT_EQ(s.Seek(-4, soCurrent), 6);
  s.SetSize(3);  // shrinking moves the position to the new end
  EXPECT_EQ(s.Position(), 3);
  // Growing leaves the position alone and fills the new bytes with zeros.
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Memory()[4], 0);

  // A position before the start reads and writes nothing; it never touches memory.
  s.SetPosition(-5);
  Byte b = 1;
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_EQ(s.Write(&b, 1), 0);
  EXPECT_EQ(s.Size(), 5);
  // Offsets that would overflow saturate.
  s.SetPosition(std::numeric_limits<Int64>::max());
  EXPECT_EQ(s.Seek(10, soCurrent), std::numeric_limits<Int64>::max());
  EXPECT_EQ(s.Read(&b, 1), 0);
  // A write that would need absurd memory raises instead of aborting the process.
  EXPECT_THROW(s.Write(&b, 1), EOutOfMemory);
  EXPECT_THROW(s.SetSize(std::numeric_limits<Int64>::max()), EOutOfMemory);
  // Neither failed request changed the size.
  EXPECT_EQ(s.Size(), 5);

  // Writing a copy of its own content, which growing moves.
  TMemoryStream self;
  self.WriteRaw("abcdefgh");
  self.Write(self.Memory() + 2, 6);
  self.SetPosition(0);
  // ReadRaw returns what is there, 8 + 6 bytes, and does not raise for the rest of the 100.
  EXPECT_EQ(self.ReadRaw(100), "abcdefghcdefgh");

  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ReadBufferCollectsShortReadsAndCopyFromCopies) {
  TTrickleStream src;
  src.WriteRaw("hello, world");
  src.SetPosition(0);
  char buf[12];
  src.ReadBuffer(buf, 12);  // four reads of three bytes
  EXPECT_EQ(std::string(buf, 12), "hello, world");

  TMemoryStream dst;
  dst.WriteRaw("[");
  // Deliberately not at the start, to show that a count of 0 rewinds the source first.
  src.SetPosition(7);
  EXPECT_EQ(dst.CopyFrom(src, 0), 12);  // 0: everything, from the start
  EXPECT_EQ(dst.CopyFrom(src, 0), 12);
  // With a count above 0 the copy starts at the source's position, here at the w of world.
  src.SetPosition(7);
  EXPECT_EQ(dst.CopyFrom(src, 5), 5);
  dst.SetPosition(0);
  EXPECT_EQ(dst.ReadRaw(1000), "[hello, worldhello, worldworld");
  src.SetPosition(10);
  // Only two bytes are left after position 10, and a copy that comes up short raises.
  EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

TEST(BytesStream, WrapsAndHandsOverBytes) {
  TBytesStream s({1, 2, 3});
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.ReadByte(), 1);
  // The read left the position at 1, so without this the 4 would overwrite the 2.
  s.Seek(0, soEnd);
  s.WriteByte(4);
  EXPECT_EQ(s.Bytes(), (std::vector<Byte>{1, 2, 3, 4}));
  // Taking the bytes leaves the stream empty.
  std::vector<Byte> taken = s.TakeBytes();
  EXPECT_EQ(taken.size(), 4u);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_TRUE(Is<TMemoryStream>(&s));
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time out of each other's directories.
    FDir = std::filesystem::temp_directory_path() /
           ("ht_streams_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  String PathOf(const char* utf8Name) { return Utf8ToUtf16((FDir / utf8Name).string()); }
  std::filesystem::path FDir;
};

TEST_F(FileStreamTest, CreatesWritesReadsAndResizesNonAsciiNames) {
  String name = PathOf("d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC.bin");  // "déjà €.bin"
  {
    // The inner scope closes the file before it is opened again below.
    TFileStream f(name, fmCreate);
    f.WriteCardinal(0x01020304);
    f.WriteRaw("tail");
    EXPECT_EQ(f.Size(), 8);
    // Cuts tail down to ta and pulls the position back from 8 to the new end.
    f.SetSize(6);
    EXPECT_EQ(f.Position(), 6);
  }
  TFileStream f(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(f.Size(), 6);
  EXPECT_EQ(f.ReadCardinal(), 0x01020304u);
  EXPECT_EQ(f.ReadRaw(100), "ta");
  EXPECT_EQ(f.Seek(-1, soBeginning), 6);  // an impossible seek leaves the position
  Byte b;
  EXPECT_EQ(f.Write(&b, 1), 0);  // opened for reading only
  // Write reports a refusal as 0 bytes written; the typed writers turn that into an exception.
  EXPECT_THROW(f.WriteByte(1), EWriteError);

  TMemoryStream m;
  // The stream above still has the file open with fmShareDenyNone, and the load goes through.
  m.LoadFromFile(name);
  EXPECT_EQ(m.Size(), 6);
  m.SaveToFile(PathOf("copy.bin"));
  EXPECT_EQ(std::filesystem::file_size(FDir / "copy.bin"), 6u);
}

TEST_F(FileStreamTest, ErrorsNameTheFileAndTheReason) {
  String missing = PathOf("missing.txt");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + missing + u"\". No such file or directory");
  }
  String inMissingDir = PathOf("no/such/dir.txt");
  try {
    TFileStream f(inMissingDir, fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + inMissingDir + u"\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(Utf8ToUtf16(FDir.string()), fmOpenRead), EFOpenError);  // a directory
  EXPECT_THROW(TFileStream(String(), fmOpenRead), EFOpenError);
  // A C string would end at the null character and name the file a, so the whole name is refused.
  EXPECT_THROW(TFileStream(PathOf("a") + String(1, u'\0') + u"b", fmCreate), EFCreateError);

  String existing = PathOf("there.txt");
  { TFileStream f(existing, fmCreate); }
  // With fmExclusive, creation fails if the file is already there.
  EXPECT_THROW(TFileStream(existing, fmCreate | fmExclusive), EFCreateError);
}

TEST_F(FileStreamTest, ShareModesLock) {
  String name = PathOf("locked.txt");
  TFileStream writer(name, fmCreate | fmShareExclusive);
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
  // The exclusive lock stops only an opener that asks for a lock itself; one that denies nothing
  // still gets in while the writer is open.
  EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone));
}

}  // namespace
}  // namespace ht

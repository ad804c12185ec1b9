/*
 * Checks that TBufferedFileStream behaves like an unbuffered stream although its bytes pass
 * through a buffer. Each test works in a directory of its own, which the fixture creates and
 * removes. The first test runs the same random operations on a file and on a TMemoryStream and
 * compares results and positions after each step; the others look at when buffered bytes reach the
 * file and what happens when it refuses them.
 */
#include "platform/rtl/buffered_file_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

class BufferedFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test runs at the same time out of each other's
    // directory.
    FDir = std::filesystem::temp_directory_path() / ("ht_buffered_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  String PathOf(const char* name) { return Utf8ToUtf16((FDir / name).string()); }
  std::filesystem::path FDir;
};

// Random reads, writes and seeks of every size around the buffer's behave exactly as on a memory stream.
TEST_F(BufferedFileStreamTest, BehavesLikeAMemoryStreamUnderMixedReadsWritesAndSeeks) {
  for (const Integer bufferSize : {1, 7, 64}) {
    const String name = PathOf("mixed.bin");
    TBufferedFileStream file(name, fmCreate, bufferSize);
    TMemoryStream model;
    std::mt19937 rng(static_cast<unsigned>(bufferSize));
    Byte next = 1;
    for (int step = 0; step < 4000; ++step) {
      const int op = static_cast<int>(rng() % 6);
      // From 0 to three times the buffer plus 1, so a buffer of 7 sees sizes 0 to 22: nothing, a
      // part, an exact fill and several fills.
      const Int64 n = static_cast<Int64>(rng() % (3 * static_cast<unsigned>(bufferSize) + 2));
      if (op <= 1) {
        std::vector<Byte> data(static_cast<size_t>(n));
        for (auto& b : data) b = next++;
        ASSERT_EQ(file.Write(data.data(), n), model.Write(data.data(), n)) << step;
      } else if (op <= 3) {
        // The spare byte keeps the vectors from being empty when n is 0. Whole vectors are
        // compared, so bytes changed beyond the count read show up too.
        std::vector<Byte> a(static_cast<size_t>(n) + 1), b(static_cast<size_t>(n) + 1);
        const Int64 got = file.Read(a.data(), n);
        ASSERT_EQ(got, model.Read(b.data(), n)) << step;
        ASSERT_EQ(a, b) << step;
      } else if (op == 4) {
        const Int64 size = model.Size();
        // Up to 2 bytes past the end, so later reads and writes also start beyond it.
        const Int64 to = static_cast<Int64>(rng() % static_cast<unsigned>(size + 3));
        ASSERT_EQ(file.Seek(to, soBeginning), model.Seek(to, soBeginning)) << step;
      } else {
        const TSeekOrigin origin = rng() % 2 ? soCurrent : soEnd;
        const Int64 base = origin == soCurrent ? model.Position() : model.Size();
        const Int64 by = -std::min<Int64>(static_cast<Int64>(rng() % 5), base);  // the model allows negative places
        ASSERT_EQ(file.Seek(by, origin), model.Seek(by, origin)) << step;
      }
      ASSERT_EQ(file.Position(), model.Position()) << step;
    }
    EXPECT_EQ(file.Size(), model.Size());
    EXPECT_EQ(file.Seek(-5, soBeginning), file.Position());  // an impossible seek leaves the position
  }
}

TEST_F(BufferedFileStreamTest, PendingBytesReachTheFileOnFlushAndOnDestruction) {
  const String name = PathOf("pending.bin");
  {
    TBufferedFileStream file(name, fmCreate);
    file.WriteInt32(0x01020304);
    EXPECT_EQ(std::filesystem::file_size(FDir / "pending.bin"), 0u);  // still buffered
    file.FlushBuffer();
    EXPECT_EQ(std::filesystem::file_size(FDir / "pending.bin"), 4u);
    file.WriteRaw("tail");
    // Size counts bytes that are still buffered: 4 in the file and 4 pending.
    EXPECT_EQ(file.Size(), 8);
    // Not flushed by hand; the destructor at the end of this block has to write it, together with
    // "tail".
    file.WriteByte(9);
  }
  TBufferedFileStream file(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(file.ReadInt32(), 0x01020304);
  // Asking for more than is left returns the 5 remaining bytes, while ReadByte at the end throws.
  EXPECT_EQ(file.ReadRaw(100), "tail\x09");
  EXPECT_THROW(file.ReadByte(), EReadError);
}

TEST_F(BufferedFileStreamTest, AWriteTheFileRefusesRaisesOnFlush) {
  const String name = PathOf("readonly.bin");
  { TBufferedFileStream create(name, fmCreate); }
  // The file is opened for reading, but the refusal shows only when the buffer is written out.
  TBufferedFileStream file(name, fmOpenRead);
  file.WriteRaw("abc");  // taken into the buffer
  EXPECT_THROW(file.FlushBuffer(), EWriteError);
  EXPECT_NO_THROW(file.FlushBuffer());  // the failed bytes are not written twice
  // The refused bytes no longer count towards the size.
  EXPECT_EQ(file.Size(), 0);
}

}  // namespace
}  // namespace ht

/*
 * Builds long texts as a linked chain of chunks, so that appending seldom copies what is already
 * there. The first chunk record is part of the chain object and the rest are on the heap; new text
 * goes into the tail, and the total length is FCountBeforeTail plus the tail's Length. Every step
 * that adds, moves or drops chunks must keep that sum and FTail right. Operations that reach back
 * past the tail flatten the text and append it again. TFastString adds number formatting and
 * 16-bit output on top of the chain, and TFastRawString converts UTF-16 to UTF-8 directly into
 * reserved chunk space.
 */
#include "base/fast_string.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"

namespace ht {

namespace {

// The two digits of R stand at R * 2 and R * 2 + 1, so FormatDigits divides once for every two
// digits.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of V right-aligned into a 20-position buffer; returns the index of the first digit.
int FormatDigits(uint64_t V, char (&Buf)[20]) {
  // Twenty positions hold the largest 64-bit value. For 12345 the loop stores "45", then "23", the
  // last branch stores "1", and the result is 15.
  int P = 20;
  while (V >= 100) {
    const unsigned R = static_cast<unsigned>(V % 100);
    V /= 100;
    Buf[--P] = DigitPairs[R * 2 + 1];
    Buf[--P] = DigitPairs[R * 2];
  }
  if (V >= 10) {
    Buf[--P] = DigitPairs[V * 2 + 1];
    Buf[--P] = DigitPairs[V * 2];
  } else {
    Buf[--P] = static_cast<char>('0' + V);
  }
  return P;
}

// The unsigned cast matters for char: where char is signed, a UTF-8 byte such as 0xC3 would be
// negative and would count as blank.
template <typename T>
bool IsBlank(T C) {
  return static_cast<std::make_unsigned_t<T>>(C) <= 32;
}

[[noreturn]] void TooLong() { throw EOutOfMemory(std::string_view("Text builder exceeds 2 GB")); }

}  // namespace

namespace detail {

// The first record is a member, so just its buffer is freed; later records go together with their
// buffers. FTail must return to FFirst, or it would point at a deleted record.
template <typename T>
void TChunkChain<T>::Clear() {
  delete[] FFirst.Buffer;
  TChunk* C = FFirst.Next;
  while (C) {
    TChunk* Next = C->Next;
    delete[] C->Buffer;
    delete C;
    C = Next;
  }
  FFirst = TChunk();
  FTail = &FFirst;
  FCountBeforeTail = 0;
}

// Makes room for at least N more elements in a fresh buffer and returns its start. The new tail
// has Length 0; the caller fills the space and then raises the length.
template <typename T>
T* TChunkChain<T>::NewChunk(Integer N) {
  if (N < 0) N = 0;
  // The length counters are 32-bit: refuse a text that would not fit them, and never give a chunk room beyond it.
  const Int64 Used = static_cast<Int64>(FCountBeforeTail) + FTail->Length;
  if (Used + N > INT_MAX) TooLong();
  Integer Cap = std::max(FDelta, N);
  if (Used + Cap > INT_MAX) Cap = static_cast<Integer>(INT_MAX - Used);
  // Reached with N = 0 when FDelta is 0 or the text already has INT_MAX elements. A Capacity of 0
  // would mark the record as having no buffer, and the next call would overwrite its pointer.
  if (Cap == 0) Cap = 1;
  T* Buffer = new T[static_cast<size_t>(Cap)];
  // A tail without a buffer, as in an empty chain, is filled in place. Otherwise a new record is
  // linked, and both allocations are done before the chain changes, so a failure leaves it intact.
  if (FTail->Capacity != 0) {
    TChunk* C;
    try {
      C = new TChunk;
    } catch (...) {
      delete[] Buffer;
      throw;
    }
    FCountBeforeTail += FTail->Length;
    FTail->Next = C;
    FTail = C;
  }
  FTail->Buffer = Buffer;
  FTail->Capacity = Cap;
  FTail->Length = 0;
  return Buffer;
}

template <typename T>
void TChunkChain<T>::AppendRepeated(T C, Integer N) {
  if (N <= 0) return;
  T* P = Reserve(N);
  std::fill(P, P + N, C);
  FTail->Length += N;
}

template <typename T>
void TChunkChain<T>::AppendInt(Int64 Value) {
  // Negating in unsigned arithmetic also works for the lowest Int64, whose magnitude 2^63 has no
  // positive Int64 counterpart.
  uint64_t Magnitude = static_cast<uint64_t>(Value);
  if (Value < 0) {
    Append1(T('-'));
    Magnitude = 0 - Magnitude;
  }
  if (Magnitude < 10) {
    Append1(static_cast<T>('0' + Magnitude));
    return;
  }
  char Buf[20];
  const int First = FormatDigits(Magnitude, Buf);
  const Integer N = 20 - First;
  T* P = Reserve(N);
  for (Integer I = 0; I < N; ++I) P[I] = static_cast<T>(Buf[First + I]);
  FTail->Length += N;
}

// Puts a copy of Src in front without moving existing text. The new buffer is exactly Len long, so
// the first chunk starts out full.
template <typename T>
void TChunkChain<T>::Prepend(const T* Src, Integer Len) {
  if (Len <= 0) return;
  if (static_cast<Int64>(TotalLength()) + Len > INT_MAX) TooLong();
  T* Buffer = new T[static_cast<size_t>(Len)];
  TChunk* C;
  try {
    C = new TChunk(FFirst);
  } catch (...) {
    delete[] Buffer;
    throw;
  }
  std::memcpy(Buffer, Src, static_cast<size_t>(Len) * sizeof(T));
  // The old first chunk's text moves, as a record, behind the new first chunk; its buffer stays where it is.
  FFirst.Next = C;
  // If the first chunk was also the tail, its text now lives in C. Without this, later appends
  // would land between the prefix and the old text.
  if (FTail == &FFirst) FTail = C;
  FFirst.Buffer = Buffer;
  FFirst.Capacity = Len;
  FFirst.Length = Len;
  // Right in both cases: the new chunk always precedes the tail, even when the tail was the first
  // chunk and the count was 0.
  FCountBeforeTail += Len;
}

// Appends the text of ASource, by relinking its chunks where that pays off.
template <typename T>
void TChunkChain<T>::Grab(TChunkChain& ASource) {
  // Linking a chain to itself would form a cycle, so the text is copied out first.
  if (&ASource == this) {
    const TText Copy = ToText();
    Append(Copy.data(), static_cast<Integer>(Copy.size()));
    return;
  }
  const Integer SourceLength = ASource.TotalLength();
  if (SourceLength == 0) return;
  if (static_cast<Int64>(TotalLength()) + SourceLength > INT_MAX) TooLong();
  // A single chunk less than half full is copied, so that its unused space is not carried along:
  // 100 of 256 is copied, 128 of 256 is linked.
  if (ASource.FTail == &ASource.FFirst && static_cast<Int64>(ASource.FFirst.Length) * 2 < ASource.FFirst.Capacity) {
    Append(ASource.FFirst.Buffer, ASource.FFirst.Length);
    return;
  }
  // The source's first record is a member of ASource and cannot be linked itself, so a heap copy
  // takes over its buffer. This is the one step that can throw, and it precedes all changes.
  TChunk* C = new TChunk(ASource.FFirst);
  FTail->Next = C;
  // With 10 before the tail and 5 in it, plus a source with 7 before its tail and 3 in it, the
  // count becomes 22 and the total 25.
  FCountBeforeTail += FTail->Length + ASource.FCountBeforeTail;
  FTail = ASource.FTail == &ASource.FFirst ? C : ASource.FTail;
  // The buffers now belong to this chain; resetting the source keeps its Clear from freeing them a
  // second time.
  ASource.FFirst = TChunk();
  ASource.FTail = &ASource.FFirst;
  ASource.FCountBeforeTail = 0;
}

// A cut within the tail just lowers Length. A longer one flattens the text and rebuilds it, and an
// ACount beyond the whole text leaves it empty.
template <typename T>
void TChunkChain<T>::DeleteFromEnd(Integer ACount) {
  if (ACount <= 0) return;
  if (ACount <= FTail->Length) {
    FTail->Length -= ACount;
    return;
  }
  TText S = ToText();
  S.resize(ACount >= static_cast<Integer>(S.size()) ? 0 : S.size() - static_cast<size_t>(ACount));
  Clear();
  Append(S.data(), static_cast<Integer>(S.size()));
}

template <typename T>
void TChunkChain<T>::TrimTrailing(bool SpacesOnly) {
  while (FTail->Length > 0) {
    const T C = FTail->Buffer[FTail->Length - 1];
    if (SpacesOnly ? C != T(' ') : !IsBlank(C)) break;
    --FTail->Length;
  }
  if (FTail->Length > 0) return;
  // The tail ran empty: the blanks may continue in earlier chunks.
  TText S = ToText();
  size_t N = S.size();
  while (N > 0 && IsBlank(S[N - 1])) --N;
  S.resize(N);
  Clear();
  Append(S.data(), static_cast<Integer>(S.size()));
}

// Compares piece by piece across chunk borders without building a joined text. An empty S gives
// false here, whereas EndsWith accepts it for any non-empty text.
template <typename T>
bool TChunkChain<T>::StartsWith(TView S) const {
  if (S.empty() || TotalLength() == 0 || static_cast<size_t>(TotalLength()) < S.size()) return false;
  size_t Done = 0;
  for (const TChunk* C = &FFirst; C && Done < S.size(); C = C->Next) {
    const size_t N = std::min(static_cast<size_t>(C->Length), S.size() - Done);
    if (N && TView(C->Buffer, N) != S.substr(Done, N)) return false;
    Done += N;
  }
  return Done == S.size();
}

template <typename T>
bool TChunkChain<T>::EndsWith(TView S) const {
  const Integer Total = TotalLength();
  if (Total == 0) return false;
  if (S.empty()) return true;
  if (static_cast<size_t>(Total) < S.size()) return false;
  if (static_cast<size_t>(FTail->Length) >= S.size())
    return TView(FTail->Buffer + FTail->Length - S.size(), S.size()) == S;
  // S reaches back past the tail, so the ending is joined first. Positions count from 1: with
  // Total 10 and four elements in S, the copy starts at 7.
  return ToTextFrom(Total - static_cast<Integer>(S.size()) + 1) == S;
}

template <typename T>
Integer TChunkChain<T>::PosOf(TView S) const {
  if (S.empty() || S.size() > static_cast<size_t>(TotalLength())) return 0;
  // Each step searches the previous chunk joined with the current one, so an occurrence is found when it lies
  // within one chunk or across two neighbouring chunks.
  TText Joined;
  const TChunk* Prev = nullptr;
  Integer Offset = 0;  // lengths of the chunks before Prev
  for (const TChunk* C = &FFirst; C; C = C->Next) {
    Joined.clear();
    if (Prev && Prev->Length) Joined.append(Prev->Buffer, static_cast<size_t>(Prev->Length));
    if (C->Length) Joined.append(C->Buffer, static_cast<size_t>(C->Length));
    const size_t At = Joined.find(S);
    // The result counts from 1, and 0 means not found. With chunks "abc" and "def" and S "cd", the
    // second step has At = 2 and Offset = 0 and returns 3.
    if (At != TText::npos) return Offset + static_cast<Integer>(At) + 1;
    if (Prev) Offset += Prev->Length;
    Prev = C;
  }
  return 0;
}

template <typename T>
T TChunkChain<T>::LastChar() const {
  // The tail can be empty while earlier chunks hold text, so the fallback walks forward and keeps
  // the last element seen; an empty text gives 0.
  if (FTail->Length > 0) return FTail->Buffer[FTail->Length - 1];
  T Result = T(0);
  for (const TChunk* C = &FFirst; C; C = C->Next)
    if (C->Length > 0) Result = C->Buffer[C->Length - 1];
  return Result;
}

// Dest must have room for TotalLength() elements; no terminator is written.
template <typename T>
void TChunkChain<T>::CopyTo(T* Dest) const {
  for (const TChunk* C = &FFirst; C; C = C->Next) {
    if (C->Length <= 0) continue;
    std::memcpy(Dest, C->Buffer, static_cast<size_t>(C->Length) * sizeof(T));
    Dest += C->Length;
  }
}

template <typename T>
typename TChunkChain<T>::TText TChunkChain<T>::ToText() const {
  TText S;
  S.resize(static_cast<size_t>(TotalLength()));
  if (!S.empty()) CopyTo(S.data());
  return S;
}

template <typename T>
typename TChunkChain<T>::TText TChunkChain<T>::ToTextFrom(Integer StartPos) const {
  if (StartPos < 1) StartPos = 1;
  const Integer Total = TotalLength();
  if (StartPos > Total) return TText();
  TText S;
  S.reserve(static_cast<size_t>(Total - StartPos + 1));
  // With chunks of 4 and 6 elements and StartPos 7, Skip goes from 6 to 2 at the first chunk, and
  // the last four elements of the second are copied.
  Integer Skip = StartPos - 1;
  for (const TChunk* C = &FFirst; C; C = C->Next) {
    if (C->Length <= Skip) {
      Skip -= C->Length;
      continue;
    }
    S.append(C->Buffer + Skip, static_cast<size_t>(C->Length - Skip));
    Skip = 0;
  }
  return S;
}

// The member templates are defined in this source file, so each element type in use needs its
// instantiation here.
template class TChunkChain<Char>;
template class TChunkChain<char>;

}  // namespace detail

TFastString& TFastString::Add(Double Value, Integer Digits) {
  static constexpr double Scales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  // The decimals and the scale must agree, or the point would land in the wrong place.
  Digits = std::clamp<Integer>(Digits, 0, 8);
  const double Scale = Scales[Digits];
  const Int64 Whole = Round(Value);
  // When the fraction would round to zero at this precision, the whole number is written alone:
  // 2.001 with two digits gives 0.1 here and becomes "2".
  if (Digits == 0 || std::fabs(Value - static_cast<double>(Whole)) * Scale < 0.5) {
    FChain.AppendInt(Whole);
    return *this;
  }
  const Int64 Scaled = Round(Value * Scale);
  // Without this case, a Scaled of 0 with one digit would lose its only digit as a trailing zero
  // and append nothing.
  if (Scaled == 0) {
    FChain.Append1(u'0');
    return *this;
  }
  char Buf[20];
  const uint64_t Magnitude = Scaled < 0 ? 0 - static_cast<uint64_t>(Scaled) : static_cast<uint64_t>(Scaled);
  const int First = FormatDigits(Magnitude, Buf);
  const int N = 20 - First;
  int Last = 20;  // fraction digits end here once trailing zeros are dropped
  while (Last > 20 - Digits && Last > First && Buf[Last - 1] == '0') --Last;
  // For 1234.5 with two digits, Scaled is 123450, the last zero is dropped and the text is
  // "1234.5". Values below one get no leading zero: -0.05 with three digits gives Scaled -50 and
  // the text "-.05".
  Char Out[32];
  int Len = 0;
  if (Scaled < 0) Out[Len++] = u'-';
  if (N > Digits)
    for (int I = First; I < 20 - Digits; ++I) Out[Len++] = static_cast<Char>(Buf[I]);
  if (Last > 20 - Digits) {
    Out[Len++] = u'.';
    // Restores the zeros between the point and the first stored digit, which the integer Scaled
    // cannot hold.
    for (int I = N; I < Digits; ++I) Out[Len++] = u'0';
    for (int I = std::max(First, 20 - Digits); I < Last; ++I) Out[Len++] = static_cast<Char>(Buf[I]);
  }
  FChain.Append(Out, Len);
  return *this;
}

TFastString& TFastString::Grab(TFastString& ASource) {
  FChain.Grab(ASource.FChain);
  return *this;
}

// ABuffer needs two bytes per code unit and is not touched when the text is empty.
void TFastString::SavetoBuffer(void* ABuffer) const {
  if (FChain.TotalLength() > 0) FChain.CopyTo(static_cast<Char*>(ABuffer));
}

// Writes each unit low byte first whatever the host's byte order, so 0x20AC becomes AC 20. Going
// through the fixed buffer, 4096 units at a time, avoids flattening the text.
void TFastString::SavetoStream(TStream& AStream) const {
  unsigned char Bytes[8192];
  for (const detail::TTextChunk<Char>* C = &FChain.First(); C; C = C->Next) {
    Integer Done = 0;
    while (Done < C->Length) {
      const Integer N = std::min<Integer>(C->Length - Done, sizeof(Bytes) / 2);
      for (Integer I = 0; I < N; ++I) {
        const Char U = C->Buffer[Done + I];
        Bytes[2 * I] = static_cast<unsigned char>(U & 0xFF);
        Bytes[2 * I + 1] = static_cast<unsigned char>(U >> 8);
      }
      AStream.WriteBuffer(Bytes, 2 * static_cast<Int64>(N));
      Done += N;
    }
  }
}

TFastRawString& TFastRawString::AddUTF8(StringView s) {
  const size_t Count = s.size();
  if (Count == 0) return *this;
  // Keeps Count * 3 within Integer for the reservation below.
  if (Count > static_cast<size_t>(INT_MAX / 3)) TooLong();
  // Three bytes per code unit cover every case: a pair gives four bytes for two units, U+FFFD three for one.
  char* const Start = FChain.Reserve(static_cast<Integer>(Count * 3));
  unsigned char* P = reinterpret_cast<unsigned char*>(Start);
  size_t I = 0;
  // Copies plain ASCII two units at a time. The first pair with anything else ends this loop, and
  // the general loop goes on from the same I.
  while (I + 1 < Count && s[I] < 0x80 && s[I + 1] < 0x80) {
    P[0] = static_cast<unsigned char>(s[I]);
    P[1] = static_cast<unsigned char>(s[I + 1]);
    P += 2;
    I += 2;
  }
  for (; I < Count; ++I) {
    uint32_t C = s[I];
    if (C < 0x80) {
      *P++ = static_cast<unsigned char>(C);
      continue;
    }
    if (C >= 0xD800 && C <= 0xDFFF) {
      if (C <= 0xDBFF && I + 1 < Count && s[I + 1] >= 0xDC00 && s[I + 1] <= 0xDFFF) {
        C = ((C - 0xD800) << 10) + (s[I + 1] - 0xDC00u) + 0x10000;
        ++I;
      } else {
        C = 0xFFFD;  // a surrogate without its partner
      }
    }
    if (C < 0x800) {
      *P++ = static_cast<unsigned char>(0xC0 | (C >> 6));
      *P++ = static_cast<unsigned char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      *P++ = static_cast<unsigned char>(0xE0 | (C >> 12));
      *P++ = static_cast<unsigned char>(0x80 | ((C >> 6) & 0x3F));
      *P++ = static_cast<unsigned char>(0x80 | (C & 0x3F));
    } else {
      *P++ = static_cast<unsigned char>(0xF0 | (C >> 18));
      *P++ = static_cast<unsigned char>(0x80 | ((C >> 12) & 0x3F));
      *P++ = static_cast<unsigned char>(0x80 | ((C >> 6) & 0x3F));
      *P++ = static_cast<unsigned char>(0x80 | (C & 0x3F));
    }
  }
  // Just the bytes written count as text; the rest of the reservation stays free in the tail.
  FChain.Commit(static_cast<Integer>(reinterpret_cast<char*>(P) - Start));
  return *this;
}

}  // namespace ht

// Text builders. TFastString collects UTF-16 text, TFastRawString bytes, in a chain of chunks: text that has been
// appended never moves, and an append that does not fit into the last chunk goes whole into a new chunk of at least
// the builder's chunk size. Nothing is copied until the whole text is asked for.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TStream;

namespace detail {

template <typename T>
struct TTextChunk {
  T* Buffer = nullptr;
  Integer Capacity = 0;
  Integer Length = 0;
  TTextChunk* Next = nullptr;
};

// The chunk chain shared by both builders.
template <typename T>
class TChunkChain {
 public:
  using TChunk = TTextChunk<T>;
  using TView = std::basic_string_view<T>;
  using TText = std::basic_string<T>;

  explicit TChunkChain(Integer ADelta) : FDelta(ADelta < 1 ? 1 : ADelta) {}
  TChunkChain(const TChunkChain&) = delete;
  TChunkChain& operator=(const TChunkChain&) = delete;
  ~TChunkChain() { Clear(); }

  void Clear();
  Integer TotalLength() const { return FCountBeforeTail + FTail->Length; }
  // Room for N units behind the tail's text (a new chunk when the tail lacks it); the caller writes them and
  // then calls Commit(N).
  T* Reserve(Integer N) {
    if (N <= FTail->Capacity - FTail->Length) return FTail->Buffer + FTail->Length;
    return NewChunk(N);
  }
  void Commit(Integer N) { FTail->Length += N; }
  void Append(const T* Src, Integer Len) {
    if (Len <= 0) return;
    std::memcpy(Reserve(Len), Src, static_cast<size_t>(Len) * sizeof(T));
    FTail->Length += Len;
  }
  void Append1(T C) {
    if (FTail->Length < FTail->Capacity) {
      FTail->Buffer[FTail->Length++] = C;
    } else {
      *NewChunk(1) = C;
      FTail->Length = 1;
    }
  }
  void Append2(T C1, T C2) {
    T* P = Reserve(2);
    P[0] = C1;
    P[1] = C2;
    FTail->Length += 2;
  }
  void AppendRepeated(T C, Integer N);
  void AppendInt(Int64 Value);
  void Prepend(const T* Src, Integer Len);
  void Grab(TChunkChain& ASource);
  void DeleteFromEnd(Integer ACount);
  void TrimTrailing(bool SpacesOnly);
  bool StartsWith(TView S) const;
  bool EndsWith(TView S) const;
  Integer PosOf(TView S) const;
  T LastChar() const;
  void CopyTo(T* Dest) const;
  TText ToText() const;
  TText ToTextFrom(Integer StartPos) const;
  const TChunk& First() const { return FFirst; }
  const TChunk* Tail() const { return FTail; }
  Integer ChunkSize() const { return FDelta; }

 private:
  T* NewChunk(Integer N);

  TChunk FFirst;
  TChunk* FTail = &FFirst;
  Integer FCountBeforeTail = 0;
  Integer FDelta;
};

extern template class TChunkChain<Char>;
extern template class TChunkChain<char>;

}  // namespace detail

class TFastString : public TObject {
 public:
  // ADelta: the least capacity, in code units, of every new chunk (serialisers use 65535).
  explicit TFastString(Integer ADelta = 256) : FChain(ADelta) {}
  ~TFastString() override = default;

  void Clear() { FChain.Clear(); }

  TFastString& Add(StringView s) {
    FChain.Append(s.data(), static_cast<Integer>(s.size()));
    return *this;
  }
  TFastString& Add(const Char* Src, Integer Len) {
    FChain.Append(Src, Len);
    return *this;
  }
  TFastString& Add(const Char* s) { return Add(StringView(s)); }
  TFastString& Add(const String& s) { return Add(StringView(s)); }
  // Decimal text, "-" before a negative value, no leading zeros.
  TFastString& Add(Integer Value) {
    FChain.AppendInt(Value);
    return *this;
  }
  TFastString& Add(Int64 Value) {
    FChain.AppendInt(Value);
    return *this;
  }
  // At most Digits (0 to 8) decimals, "." as the point, no trailing zeros, no zero before the point (.5).
  TFastString& Add(Double Value, Integer Digits);
  // A single code unit goes through AddChar; this keeps a character from being appended as its number.
  TFastString& Add(Char) = delete;
  TFastString& AddChar(Char c) {
    FChain.Append1(c);
    return *this;
  }
  TFastString& Add2Char(Char c1, Char c2) {
    FChain.Append2(c1, c2);
    return *this;
  }
  TFastString& AddSpaces(Integer SpaceCount) {
    FChain.AppendRepeated(u' ', SpaceCount);
    return *this;
  }
  TFastString& Prepend(StringView s) {
    FChain.Prepend(s.data(), static_cast<Integer>(s.size()));
    return *this;
  }
  // Appends the text of ASource, taking over its chunks where that saves copying; ASource may end up empty.
  TFastString& Grab(TFastString& ASource);
  void DeletefromEnd(Integer ACount) { FChain.DeleteFromEnd(ACount); }
  void TrimTrailingBlanks() { FChain.TrimTrailing(false); }
  void TrimTrailingSpaces() { FChain.TrimTrailing(true); }

  bool StartsWith(StringView s) const { return FChain.StartsWith(s); }
  bool EndsWith(StringView s) const { return FChain.EndsWith(s); }
  // 1-based position of s; finds an occurrence inside one chunk or across two neighbouring chunks.
  Integer PosOf(StringView s) const { return FChain.PosOf(s); }
  Char LastChar() const { return FChain.LastChar(); }

  void ToString(String& s) const { s = FChain.ToText(); }
  String ToString() const { return FChain.ToText(); }
  void ToStringFrom(String& s, Integer StartPos) const { s = FChain.ToTextFrom(StartPos); }
  String AsString() const { return FChain.ToText(); }
  Integer TotalLength() const { return FChain.TotalLength(); }
  // Copies all code units, without terminator, to ABuffer (TotalLength * 2 bytes).
  void SavetoBuffer(void* ABuffer) const;
  // Writes the text as UTF-16 little-endian, without byte-order mark or terminator.
  void SavetoStream(TStream& AStream) const;

  const detail::TChunkChain<Char>& Chunks() const { return FChain; }

  // The character-set name of the output; the builder never reads it, the HTML writer copies it into the
  // character-set declaration.
  String Charset;

 private:
  detail::TChunkChain<Char> FChain;
};

class TFastRawString : public TObject {
 public:
  explicit TFastRawString(Integer ADelta = 256) : FChain(ADelta) {}
  ~TFastRawString() override = default;

  void Clear() { FChain.Clear(); }

  TFastRawString& Add(std::string_view s) {
    FChain.Append(s.data(), static_cast<Integer>(s.size()));
    return *this;
  }
  TFastRawString& Add(const char* Src, Integer Len) {
    FChain.Append(Src, Len);
    return *this;
  }
  TFastRawString& Add(const char* s) { return Add(std::string_view(s)); }
  TFastRawString& Add(const std::string& s) { return Add(std::string_view(s)); }
  TFastRawString& AddChar(char c) {
    FChain.Append1(c);
    return *this;
  }
  TFastRawString& Add2Char(char c1, char c2) {
    FChain.Append2(c1, c2);
    return *this;
  }
  TFastRawString& AddSpaces(Integer SpaceCount) {
    FChain.AppendRepeated(' ', SpaceCount);
    return *this;
  }
  TFastRawString& AddInt(Integer Value) {
    FChain.AppendInt(Value);
    return *this;
  }
  // The UTF-8 encoding of s; a surrogate without its partner becomes U+FFFD.
  TFastRawString& AddUTF8(StringView s);

  bool StartsWith(std::string_view s) const { return FChain.StartsWith(s); }
  Integer PosOf(std::string_view s) const { return FChain.PosOf(s); }

  void ToString(RawByteString& s) const { s = FChain.ToText(); }
  RawByteString ToString() const { return FChain.ToText(); }
  void ToUTF8String(UTF8String& s) const { s = FChain.ToText(); }
  RawByteString AsString() const { return FChain.ToText(); }
  Integer TotalLength() const { return FChain.TotalLength(); }

  const detail::TChunkChain<char>& Chunks() const { return FChain; }

 private:
  detail::TChunkChain<char> FChain;
};

}  // namespace ht

/*
 * Turns GIF structures into stream bytes and back. Each record read fills a local buffer of Size
 * bytes first and then picks the fields out at fixed offsets, so struct padding and the machine's
 * byte order never reach the stream; writes take the reverse path. Strict reads go through
 * ReadStrict, which raises by way of GIFError, while StreamReadByte reports the end as -1 so that
 * loops can stop on it. The functions keep no state of their own: the stream position carries the
 * order, so calls must follow the file's layout.
 */
#include "gif/gif_format.h"

#include <cstring>

#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

namespace ht {

void GIFError(StringView Msg) { throw EHtGIFException(String(Msg)); }

void ReadStrict(TStream& Stream, void* Buffer, Int64 Count) {
  // A count of zero or less leaves the stream untouched and raises nothing.
  if (Count <= 0) return;
  if (Stream.Read(Buffer, Count) != Count) GIFError(u"Premature end of data");
}

Integer StreamReadByte(TStream& Stream) {
  Byte b;
  // The byte widens to 0..255, so a stored 255 stays distinct from the -1 for the end.
  return Stream.Read(&b, 1) == 1 ? b : -1;
}

void StreamWriteByte(TStream& Stream, Byte Value) { Stream.WriteBuffer(&Value, 1); }

TGIFColor ColorToGIFColor(Cardinal Color) {
  // Each cast keeps the low eight bits and the top byte is dropped: 0x00FF8040 gives red 0x40,
  // green 0x80, blue 0xFF.
  return TGIFColor{static_cast<Byte>(Color), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color >> 16)};
}

Cardinal GIFColorToColor(const TGIFColor& RGB) {
  return Cardinal(RGB.Red) | Cardinal(RGB.Green) << 8 | Cardinal(RGB.Blue) << 16;
}

void WriteTextBlocks(TStream& Stream, const TStringList& Strings) {
  std::string bytes;
  for (Integer i = 0; i < Strings.Count(); ++i) {
    for (Char c : Strings[i]) bytes.push_back(static_cast<char>(c & 0xFF));
    bytes += "\r\n";
  }
  size_t pos = 0;
  while (pos < bytes.size()) {
    // A length byte holds at most 255, so 300 bytes go out as blocks of 255 and 45.
    const size_t n = std::min<size_t>(255, bytes.size() - pos);
    StreamWriteByte(Stream, static_cast<Byte>(n));
    Stream.WriteBuffer(bytes.data() + pos, static_cast<Int64>(n));
    pos += n;
  }
  // The zero length ends the chain; an empty list writes this byte alone.
  StreamWriteByte(Stream, 0);
}

void ReadTextBlocks(TStream& Stream, TStringList& Strings) {
  Strings.Clear();
  String text;
  Byte block[255];
  // Both a zero length and the end of the stream stop the loop, but a block cut short raises in
  // ReadStrict.
  for (Integer n = StreamReadByte(Stream); n > 0; n = StreamReadByte(Stream)) {
    ReadStrict(Stream, block, n);
    for (Integer i = 0; i < n; ++i) text.push_back(static_cast<Char>(block[i]));
  }
  Strings.SetText(text);
}

bool SignatureMatches(const Byte* Buffer, const char* Signature) {
  for (int i = 0; i < 3; ++i) {
    Byte c = Buffer[i];
    // Only the buffer's side is upper-cased, so Signature must be given in capitals.
    if (c >= 'a' && c <= 'z') c = static_cast<Byte>(c - 'a' + 'A');
    if (c != static_cast<Byte>(Signature[i])) return false;
  }
  return true;
}

// ---- Records ----------------------------------------------------------------------------------------------------

namespace {

// Low byte first: 0x2C, 0x01 gives 300.
inline Word Le16(const Byte* p) { return static_cast<Word>(p[0] | p[1] << 8); }
inline void PutLe16(Byte* p, Word v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
}

}  // namespace

void TGIFScreenDescriptor::Read(TStream& Stream) {
  Byte b[Size];
  // A short stream raises here, before any field has changed.
  ReadStrict(Stream, b, Size);
  ScreenWidth = Le16(b);
  ScreenHeight = Le16(b + 2);
  PackedFields = b[4];
  BackgroundColorIndex = b[5];
  AspectRatio = b[6];
}

void TGIFScreenDescriptor::Write(TStream& Stream) const {
  Byte b[Size];
  PutLe16(b, ScreenWidth);
  PutLe16(b + 2, ScreenHeight);
  b[4] = PackedFields;
  b[5] = BackgroundColorIndex;
  b[6] = AspectRatio;
  Stream.WriteBuffer(b, Size);
}

void TGIFImageDescriptor::Read(TStream& Stream) {
  Byte b[Size];
  ReadStrict(Stream, b, Size);
  // Stored unchecked; THtGIFFrame::LoadFromStream compares it with bsImageSeparator.
  Separator = b[0];
  Left = Le16(b + 1);
  Top = Le16(b + 3);
  Width = Le16(b + 5);
  Height = Le16(b + 7);
  PackedFields = b[9];
}

void TGIFImageDescriptor::Write(TStream& Stream) const {
  Byte b[Size];
  b[0] = Separator;
  PutLe16(b + 1, Left);
  PutLe16(b + 3, Top);
  PutLe16(b + 5, Width);
  PutLe16(b + 7, Height);
  b[9] = PackedFields;
  Stream.WriteBuffer(b, Size);
}

Integer TGIFGCERec::ReadLoose(TStream& Stream) {
  Byte b[Size];
  const Integer n = static_cast<Integer>(Stream.Read(b, Size));
  Byte* fields[] = {&BlockSize, &PackedFields, nullptr, nullptr, &TransparentColorIndex, &Terminator};
  // Seeded with the current delay so that a read ending between its two bytes replaces only the
  // low one: 0x0102 with a third byte of 0x0A becomes 0x010A.
  Byte delay[2] = {static_cast<Byte>(DelayTime), static_cast<Byte>(DelayTime >> 8)};
  for (Integer i = 0; i < n; ++i) {
    // Offsets 2 and 3 are the delay, and their null entries in fields must not be dereferenced.
    if (i == 2 || i == 3)
      delay[i - 2] = b[i];
    else
      *fields[i] = b[i];
  }
  DelayTime = Le16(delay);
  return n;
}

void TGIFGCERec::Write(TStream& Stream) const {
  Byte b[Size] = {BlockSize, PackedFields, 0, 0, TransparentColorIndex, Terminator};
  PutLe16(b + 2, DelayTime);
  Stream.WriteBuffer(b, Size);
}

void TGIFPlainTextExtensionRec::Read(TStream& Stream) {
  Byte b[Size];
  ReadStrict(Stream, b, Size);
  BlockSize = b[0];
  Left = Le16(b + 1);
  Top = Le16(b + 3);
  Width = Le16(b + 5);
  Height = Le16(b + 7);
  CellWidth = b[9];
  CellHeight = b[10];
  TextFGColorIndex = b[11];
  TextBGColorIndex = b[12];
}

void TGIFPlainTextExtensionRec::Write(TStream& Stream) const {
  Byte b[Size];
  b[0] = BlockSize;
  PutLe16(b + 1, Left);
  PutLe16(b + 3, Top);
  PutLe16(b + 5, Width);
  PutLe16(b + 7, Height);
  b[9] = CellWidth;
  b[10] = CellHeight;
  b[11] = TextFGColorIndex;
  b[12] = TextBGColorIndex;
  Stream.WriteBuffer(b, Size);
}

void TGIFApplicationRec::FromBytes(const Byte* Bytes) {
  // Fixed-length codes without a terminating zero; Bytes must hold all 11.
  std::memcpy(Identifier, Bytes, 8);
  std::memcpy(Authentication, Bytes + 8, 3);
}

void TGIFApplicationRec::ToBytes(Byte* Bytes) const {
  std::memcpy(Bytes, Identifier, 8);
  std::memcpy(Bytes + 8, Authentication, 3);
}

}  // namespace ht

// The byte layout of GIF 87a and 89a streams: the module's error class, strict and single-byte reads, the packed
// records (read and written field by field, little-endian), colours and text carried as data sub-blocks.
//
// Colours that cross the module's interfaces are red | green << 8 | blue << 16 (top byte 0 for colours taken
// from a colour table), not the ARGB of the rest of the engine.
#pragma once

#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace ht {

class TStream;
class TStringList;

HT_DECLARE_EXCEPTION(EHtGIFException, Exception)

HT_ENUM(THtGIFVersion, gvUnknown, gv87a, gv89a)
// A byte wide, because a file may store the values 4 to 7 beyond the named methods and they are kept as read.
enum TFrameDisposalMethod : Byte { fdmUnspecified, fdmNoDisposal, fdmBackground, fdmPreviousFrame };

// Raises EHtGIFException with Msg.
[[noreturn]] void GIFError(StringView Msg);
// Reads exactly Count bytes; fewer raise "Premature end of data".
void ReadStrict(TStream& Stream, void* Buffer, Int64 Count);
// One byte, or -1 at the end of the stream (every loop that reads single bytes ends there).
Integer StreamReadByte(TStream& Stream);
void StreamWriteByte(TStream& Stream, Byte Value);

struct TGIFColor {
  Byte Red = 0, Green = 0, Blue = 0;
  bool operator==(const TGIFColor&) const = default;
};
using TGIFPalette = std::vector<TGIFColor>;

TGIFColor ColorToGIFColor(Cardinal Color);
Cardinal GIFColorToColor(const TGIFColor& RGB);

// A string list as data sub-blocks (one byte per character, lines joined by CR LF) and back.
void WriteTextBlocks(TStream& Stream, const TStringList& Strings);
void ReadTextBlocks(TStream& Stream, TStringList& Strings);

// True when the first three bytes, upper-cased, are those of Signature ("GIF").
bool SignatureMatches(const Byte* Buffer, const char* Signature);

// ---- Records --------------------------------------------------------------------------------------------------
// Each is read strictly ("Premature end of data") and written field by field.

struct TGIFScreenDescriptor {
  Word ScreenWidth = 0, ScreenHeight = 0;
  Byte PackedFields = 0, BackgroundColorIndex = 0, AspectRatio = 0;
  static constexpr Integer Size = 7;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

struct TGIFImageDescriptor {
  Byte Separator = 0;
  Word Left = 0, Top = 0, Width = 0, Height = 0;
  Byte PackedFields = 0;
  static constexpr Integer Size = 10;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

struct TGIFGCERec {
  Byte BlockSize = 0, PackedFields = 0;
  Word DelayTime = 0;
  Byte TransparentColorIndex = 0, Terminator = 0;
  static constexpr Integer Size = 6;
  // A plain read: the fields a short stream cannot fill keep their values; answers the bytes read.
  Integer ReadLoose(TStream& Stream);
  void Write(TStream& Stream) const;
};

struct TGIFPlainTextExtensionRec {
  Byte BlockSize = 0;
  Word Left = 0, Top = 0, Width = 0, Height = 0;
  Byte CellWidth = 0, CellHeight = 0, TextFGColorIndex = 0, TextBGColorIndex = 0;
  static constexpr Integer Size = 13;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

using TGIFIdentifierCode = Byte[8];
using TGIFAuthenticationCode = Byte[3];

struct TGIFApplicationRec {
  TGIFIdentifierCode Identifier = {};
  TGIFAuthenticationCode Authentication = {};
  static constexpr Integer Size = 11;
  // The 11 bytes in stream order.
  void FromBytes(const Byte* Bytes);
  void ToBytes(Byte* Bytes) const;
};

// Stream markers.
inline constexpr Byte bsExtensionIntroducer = 0x21;  // "!"
inline constexpr Byte bsImageSeparator = 0x2C;       // ","
inline constexpr Byte bsTrailer = 0x3B;              // ";"

}  // namespace ht

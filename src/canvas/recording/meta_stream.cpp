// The stream form of recorded pictures. Little-endian, no header: a u32 record count, then per record a u16 tag and
// its body. The reader takes the bytes as outside input: a count, length or byte count larger than what the stream
// has left raises EReadError before anything is allocated for it, and every read is checked.
#include <algorithm>
#include <cstring>

#include "canvas/recording/meta_records.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace ht {

namespace {

// These values are part of the stored stream: SavetoStream of each record type writes one and the
// switch in THtMetaList::LoadfromStream picks the reader by it. Renumbering one, or reusing a
// number, would make streams saved earlier load as the wrong record. A new kind needs a number
// here, a SavetoStream that writes it and a case in that switch.
enum : Word {
  kTagNone = 0,
  kTagText = 1,
  kTagPath = 2,
  kTagLine = 3,
  kTagImage = 4,
  kTagMatrix = 5,
  kTagState = 6,
  kTagClip = 7,
  kTagEllipse = 8,
  kTagRect = 9,
  kTagSmoothing = 10,
};

// Builds the message from the name of the offending field, for example "Recorded picture damaged:
// a count exceeds the bytes left". Because it never returns, callers can use it as the last step
// of a bounds check and go on with the value below it.
[[noreturn]] void Damaged(StringView What) {
  throw EReadError(u"Recorded picture damaged: " + String(What) + u" exceeds the bytes left");
}

// Clamped at zero, so a position past the end counts as nothing left and not as a negative amount.
Int64 BytesLeft(TStream& ST) { return std::max<Int64>(0, ST.Size() - ST.Position()); }

Byte ReadByteChecked(TStream& ST) { return ST.ReadByte(); }

// The replacement for a stroke or fill that was recorded without its pen or brush: black, 1 pixel.
const THtPen& BlackPen() {
  // Built on first use and shared by later calls, so the returned reference stays valid after the
  // call and WritePen can bind to it.
  static const THtPen Pen(0xFF000000, 1);
  return Pen;
}
const THtBrush& BlackBrush() {
  static const THtBrush Brush(0xFF000000);
  return Brush;
}

// A null path still writes all three fields, as empty text and two false flags, because
// ReadPathData reads the same three without a marker for absence. Callers that must tell "no path"
// from "empty path" write their own flag first, as THtMetaClipRec does.
void WritePathData(TStream& ST, const THtPath* P) {
  THtMetaCanvasRec::WriteString(ST, P ? P->AsString() : String());
  THtMetaCanvasRec::WriteBoolean(ST, P ? P->FForClip : false);
  THtMetaCanvasRec::WriteBoolean(ST, P ? P->FillModeWinding() : false);
}

// The geometry travels as text and is rebuilt by Parse. The two flags are stored after Parse, so
// the values from the stream are the ones that stay. The path object comes from the canvas class,
// which must therefore be non-null here.
std::unique_ptr<THtPath> ReadPathData(TStream& ST, THtCanvasClass CanvasClass) {
  const String Data = THtMetaCanvasRec::ReadString(ST);
  std::unique_ptr<THtPath> P = CanvasClass->PathClass()->Create(false);
  P->Parse(Data);
  P->FForClip = THtMetaCanvasRec::ReadBoolean(ST);
  P->FFillModeWindings = THtMetaCanvasRec::ReadBoolean(ST);
  return P;
}

}  // namespace

// ---- Items --------------------------------------------------------------------------------------------------------

void THtMetaCanvasRec::WriteWord(TStream& ST, Word V) { ST.WriteWord(V); }
void THtMetaCanvasRec::WriteCardinal(TStream& ST, Cardinal V) { ST.WriteCardinal(V); }
void THtMetaCanvasRec::WriteInteger(TStream& ST, Integer V) { ST.WriteInt32(V); }
void THtMetaCanvasRec::WriteSingle(TStream& ST, Single V) { ST.WriteSingle(V); }
void THtMetaCanvasRec::WriteBoolean(TStream& ST, Boolean V) { ST.WriteByte(V ? 1 : 0); }

// The prefix counts 16-bit units, not bytes, and each unit follows low byte first. A one-character
// string holding 0x20AC is written as the count 1 and then the bytes AC 20. An empty string is the
// count alone.
void THtMetaCanvasRec::WriteString(TStream& ST, StringView S) {
  ST.WriteCardinal(static_cast<Cardinal>(S.size()));
  if (S.empty()) return;
  std::string Bytes(S.size() * 2, '\0');
  for (size_t i = 0; i < S.size(); ++i) {
    Bytes[2 * i] = static_cast<char>(S[i] & 0xFF);
    Bytes[2 * i + 1] = static_cast<char>(S[i] >> 8);
  }
  ST.WriteRaw(Bytes);
}

void THtMetaCanvasRec::WriteRect(TStream& ST, const TRectF& R) {
  ST.WriteSingle(R.Left);
  ST.WriteSingle(R.Top);
  ST.WriteSingle(R.Right);
  ST.WriteSingle(R.Bottom);
}

// The flag byte is followed by three zero bytes, which keeps the matrix a multiple of four bytes
// long. ReadMatrix consumes the same three, so neither side can drop them alone.
void THtMetaCanvasRec::WriteMatrix(TStream& ST, const THtMatrixData& M) {
  for (Single V : M.Data) ST.WriteSingle(V);
  ST.WriteByte(static_cast<Byte>(M.Flags));
  static constexpr Byte kPadding[3] = {};
  ST.WriteBuffer(kPadding, 3);
}

// A null font is written as an empty family, height 0 and style 0, which keeps the layout the same
// for ReadFont. The style comes from the font object itself, so a caller with its own style must
// set it on the font beforehand.
void THtMetaCanvasRec::WriteFont(TStream& ST, const THtFont* F) {
  WriteString(ST, F ? StringView(F->Family()) : StringView());
  ST.WriteSingle(F ? F->Height() : 0);
  ST.WriteByte(F ? F->Style().Raw() : 0);
}

// Every field is written whatever the kind of brush, so a solid brush also carries its matrix,
// rectangles and gradient lists. That gives ReadBrush one layout to follow. The order of the seven
// singles matters: ReadBrush uses them by index, F[0] for OffsetX up to F[6] for Radius.
void THtMetaCanvasRec::WriteBrush(TStream& ST, const THtBrush& B) {
  ST.WriteByte(static_cast<Byte>(B.Kind));
  ST.WriteCardinal(B.Color());
  for (Single V : {B.OffsetX, B.OffsetY, B.CX, B.CY, B.FX, B.FY, B.Radius}) ST.WriteSingle(V);
  WriteMatrix(ST, B.Matrix);
  ST.WriteSingle(B.Angle);
  WriteRect(ST, B.GradientRect);
  WriteRect(ST, B.FillRect);
  // Colours and positions each have a count of their own, and ReadBrush sizes each list from its
  // own count.
  ST.WriteCardinal(static_cast<Cardinal>(B.GradientColors.size()));
  for (Cardinal C : B.GradientColors) ST.WriteCardinal(C);
  ST.WriteCardinal(static_cast<Cardinal>(B.GradientPositions.size()));
  for (Single P : B.GradientPositions) ST.WriteSingle(P);
}

// Dash lengths are written as the pen stores them (in units of its width) and read back as stored: dividing them by
// the width again on every load would shrink the pattern.
void THtMetaCanvasRec::WritePen(TStream& ST, const THtPen* P) {
  const THtPen& Pen = P ? *P : BlackPen();
  ST.WriteByte(static_cast<Byte>(Pen.LineJoin()));
  ST.WriteByte(static_cast<Byte>(Pen.LineCap()));
  ST.WriteCardinal(Pen.Color());
  ST.WriteSingle(Pen.Width());
  ST.WriteByte(static_cast<Byte>(Pen.Style()));
  ST.WriteSingle(Pen.DashOffset());
  ST.WriteByte(static_cast<Byte>(Pen.Mode));
  const TSingleArray& Dashes = Pen.DashValues();
  ST.WriteCardinal(static_cast<Cardinal>(Dashes.size()));
  for (Single D : Dashes) ST.WriteSingle(D);
}

// 64 bytes at fixed places; padding and the place of the font features are zeros.
void THtMetaCanvasRec::WriteTextStyle(TStream& ST, const THtTextStyle& S) {
  // Starting from zeros is what fills the gaps: bytes 12 to 23, 27, 41 to 43 and 57 to 63 are
  // never assigned below. ReadTextStyle ignores them. The offsets here and there must be changed
  // together.
  Byte B[64] = {};
  auto PutSingle = [&B](size_t At, Single V) { std::memcpy(B + At, &V, 4); };
  // Puts the low byte first whatever the byte order of the machine. For V = 0xFF102030 at 28,
  // bytes 28 to 31 become 30 20 10 FF.
  auto PutCardinal = [&B](size_t At, Cardinal V) {
    for (int i = 0; i < 4; ++i) B[At + static_cast<size_t>(i)] = static_cast<Byte>(V >> (8 * i));
  };
  PutSingle(0, S.WordSpacing);
  PutSingle(4, S.LetterSpacing);
  PutSingle(8, S.Opacity);
  B[24] = static_cast<Byte>(S.Overflow);
  B[25] = S.Shadow ? 1 : 0;
  B[26] = S.RTL ? 1 : 0;
  PutCardinal(28, S.Color);
  PutCardinal(32, S.ShadowColor);
  PutCardinal(36, S.DecorationColor);
  B[40] = static_cast<Byte>(S.DecorationStyle);
  PutSingle(44, S.ShadowX);
  PutSingle(48, S.ShadowY);
  PutSingle(52, S.ShadowBlur);
  B[56] = static_cast<Byte>(S.WritingMode);
  ST.WriteBuffer(B, 64);
}

Cardinal THtMetaCanvasRec::ReadCardinal(TStream& ST) { return ST.ReadCardinal(); }
Integer THtMetaCanvasRec::ReadInteger(TStream& ST) { return ST.ReadInt32(); }
Single THtMetaCanvasRec::ReadSingle(TStream& ST) { return ST.ReadSingle(); }
// WriteBoolean stores 0 or 1, but any non-zero byte is accepted as true.
Boolean THtMetaCanvasRec::ReadBoolean(TStream& ST) { return ReadByteChecked(ST) != 0; }

// Guards every list, string and byte block in the records: callers size their buffers from the
// result, so the check has to come before the allocation. ItemBytes is the size of one item in the
// stream. With 10 bytes left and items of 4, a count of 2 passes (8 bytes) and 3 raises (12
// bytes).
size_t THtMetaCanvasRec::ReadCount(TStream& ST, size_t ItemBytes) {
  const Cardinal N = ST.ReadCardinal();
  // Both factors are widened to 64 bits first. In 32 bits, a count of 0x40000001 times 4 would
  // wrap to 4 and pass the check.
  if (static_cast<Int64>(N) * static_cast<Int64>(ItemBytes) > BytesLeft(ST)) Damaged(u"a count");
  return N;
}

String THtMetaCanvasRec::ReadString(TStream& ST) {
  // Two bytes per unit, matching WriteString: a count of 3 needs 6 bytes left.
  const size_t N = ReadCount(ST, 2);
  String S(N, u'\0');
  if (N == 0) return S;
  std::vector<Byte> Bytes(N * 2);
  ST.ReadBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  for (size_t i = 0; i < N; ++i) S[i] = static_cast<Char>(Bytes[2 * i] | (Bytes[2 * i + 1] << 8));
  return S;
}

TRectF THtMetaCanvasRec::ReadRect(TStream& ST) {
  TRectF R;
  R.Left = ST.ReadSingle();
  R.Top = ST.ReadSingle();
  R.Right = ST.ReadSingle();
  R.Bottom = ST.ReadSingle();
  return R;
}

// Mirrors WriteMatrix: the values, the flag byte, then three padding bytes that are read only to
// move the stream on. The range check takes mfRotation as the highest flag, so a flag added above
// it would be recomputed on load until this bound is moved.
THtMatrixData THtMetaCanvasRec::ReadMatrix(TStream& ST) {
  THtMatrixData M;
  for (Single& V : M.Data) V = ST.ReadSingle();
  const Byte Flags = ST.ReadByte();
  Byte Padding[3];
  ST.ReadBuffer(Padding, 3);
  // A flag outside the enumeration is not trusted: the class is worked out from the values.
  if (Flags <= static_cast<Byte>(mfRotation))
    M.Flags = static_cast<THtMatrixFlag>(Flags);
  else
    M.UpdateFlags();
  return M;
}

THtFont* THtMetaCanvasRec::ReadFont(TStream& ST, THtFontCollection* FontCollection) {
  const String Family = ReadString(ST);
  const Single Height = ST.ReadSingle();
  const Byte Style = ST.ReadByte();
  // The check comes after the three fields are read and before the collection is used. It means
  // that a picture with even one text record cannot be loaded without a collection, while pictures
  // without text can.
  if (!FontCollection) throw EReadError(String(u"Recorded picture holds text but no font collection was given"));
  return FontCollection->GetFont(Family, Height, THtFontStyles::FromRaw(Style));
}

// Reads the whole body before looking at the kind, because WriteBrush writes all fields for every
// kind. Returning early for a solid brush would leave the stream in the middle of the brush and
// the following fields would be misread.
std::unique_ptr<THtBrush> THtMetaCanvasRec::ReadBrush(TStream& ST, THtCanvasClass CanvasClass) {
  const Byte Kind = ST.ReadByte();
  const Cardinal Color = ST.ReadCardinal();
  Single F[7];
  for (Single& V : F) V = ST.ReadSingle();
  const THtMatrixData Matrix = ReadMatrix(ST);
  const Single Angle = ST.ReadSingle();
  const TRectF GradientRect = ReadRect(ST);
  const TRectF FillRect = ReadRect(ST);
  TCardinalArray Colors(ReadCount(ST, 4));
  for (Cardinal& C : Colors) C = ST.ReadCardinal();
  std::vector<Single> Positions(ReadCount(ST, 4));
  for (Single& P : Positions) P = ST.ReadSingle();
  const THtBrushClass Cls = CanvasClass->BrushClass();
  std::unique_ptr<THtBrush> B;
  // A kind that is neither gradient nor radial, including a value outside the enumeration, becomes
  // a plain brush of the stored colour, and the gradient data already read is dropped. A linear
  // gradient uses the rectangles and angle; a radial one uses the seven singles and the matrix.
  if (Kind == hbGradient)
    B = Cls->CreateGradient(GradientRect, Color, Color, Angle, FillRect);
  else if (Kind == hbRadial)
    B = Cls->CreateRadialGradient(F[0], F[1], F[2], F[3], F[4], F[5], F[6], Matrix);
  else
    return Cls->Create(Color);
  // The creators above get no colour lists; for the linear gradient the single colour stands at
  // both ends. The stored stops are supplied here.
  B->SetGradientColors(Positions, Colors);
  return B;
}

std::unique_ptr<THtPen> THtMetaCanvasRec::ReadPen(TStream& ST, THtCanvasClass CanvasClass) {
  const Byte Join = ST.ReadByte();
  const Byte Cap = ST.ReadByte();
  const Cardinal Color = ST.ReadCardinal();
  const Single Width = ST.ReadSingle();
  const Byte Style = ST.ReadByte();
  const Single DashOffset = ST.ReadSingle();
  const Byte Mode = ST.ReadByte();
  TSingleArray Dashes(ReadCount(ST, 4));
  for (Single& D : Dashes) D = ST.ReadSingle();
  std::unique_ptr<THtPen> P = CanvasClass->PenClass()->Create(Color, Width);
  // Stored directly in the field, with no scaling by the width: a pen of width 2 saved with dashes
  // 3 and 1 gets 3 and 1 back. With no dashes in the stream, the field keeps what Create gave it.
  if (!Dashes.empty()) P->Dashes = std::make_shared<TSingleArray>(std::move(Dashes));
  // Values outside an enumeration fall back to its first value.
  P->SetStyle(Style <= hpsClear ? static_cast<THtPenStyle>(Style) : hpsSolid);
  P->SetLineJoin(Join <= ljRound ? static_cast<THtLineJoin>(Join) : ljMiter);
  P->SetLineCap(Cap <= lcRound ? static_cast<THtLineCap>(Cap) : lcFlat);
  P->SetDashOffset(DashOffset);
  P->Mode = Mode <= ldmXOR ? static_cast<THtLineDrawMode>(Mode) : ldmCopy;
  return P;
}

// Takes the fixed 64-byte block in one read and picks fields out at the offsets WriteTextStyle
// uses. Enumeration bytes above the last known value become toClip, tsSolid or wmHorizontalTB, so
// a bad byte does not reach a cast.
THtTextStyle THtMetaCanvasRec::ReadTextStyle(TStream& ST) {
  Byte B[64];
  ST.ReadBuffer(B, 64);
  auto GetSingle = [&B](size_t At) {
    Single V;
    std::memcpy(&V, B + At, 4);
    return V;
  };
  auto GetCardinal = [&B](size_t At) {
    // Each byte is widened to Cardinal before the shift. Left as a byte it would be promoted to a
    // signed int, and a top byte such as 0xFF shifted by 24 would not fit in it.
    return Cardinal{B[At]} | Cardinal{B[At + 1]} << 8 | Cardinal{B[At + 2]} << 16 | Cardinal{B[At + 3]} << 24;
  };
  THtTextStyle S;
  S.WordSpacing = GetSingle(0);
  S.LetterSpacing = GetSingle(4);
  S.Opacity = GetSingle(8);
  S.Overflow = B[24] <= toEllipsis ? static_cast<TCSSTextOverflow>(B[24]) : toClip;
  S.Shadow = B[25] != 0;
  S.RTL = B[26] != 0;
  S.Color = GetCardinal(28);
  S.ShadowColor = GetCardinal(32);
  S.DecorationColor = GetCardinal(36);
  S.DecorationStyle = B[40] <= tsWavy ? static_cast<TCSSTextDecorationStyle>(B[40]) : tsSolid;
  S.ShadowX = GetSingle(44);
  S.ShadowY = GetSingle(48);
  S.ShadowBlur = GetSingle(52);
  S.WritingMode = B[56] <= wmSidewaysLR ? static_cast<TCSSWritingMode>(B[56]) : wmHorizontalTB;
  return S;
}

// ---- Records ------------------------------------------------------------------------------------------------------

void THtMetaCanvasRec::SavetoStream(TStream& ST) const { ST.WriteWord(kTagNone); }

void THtMetaTextRec::SavetoStream(TStream& ST) const {
  // WriteFont takes the style from the font object, so the record's own style has to be put there
  // first. This changes the font that Font points to, even though the method is const.
  if (Font) Font->SetStyle(FontStyle);
  ST.WriteWord(kTagText);
  WriteString(ST, Text);
  WriteFont(ST, Font);
  WriteBoolean(ST, RTL);
  WriteBoolean(ST, Ellipsis);
  WriteRect(ST, R);
  ST.WriteCardinal(UnderlineColor);
  ST.WriteSingle(Opacity);
  WriteTextStyle(ST, TextStyle);
}

std::unique_ptr<THtMetaCanvasRec> THtMetaTextRec::LoadFromStream(TStream& ST, THtCanvasClass,
                                                                 THtFontCollection* FontCollection) {
  // The fields are read into locals, one statement each, because the stream order must be kept.
  // C++ does not fix the order in which function arguments are evaluated, so reading them inside
  // the constructor call could swap fields. The tag has already been consumed by the list.
  const String Text = ReadString(ST);
  THtFont* Font = ReadFont(ST, FontCollection);
  const Boolean ARTL = ReadBoolean(ST);
  const Boolean AEllipsis = ReadBoolean(ST);
  const TRectF AR = ReadRect(ST);
  const Cardinal Underline = ST.ReadCardinal();
  const Single AOpacity = ST.ReadSingle();
  const THtTextStyle Style = ReadTextStyle(ST);
  auto Rec = std::make_unique<THtMetaTextRec>(StringView(), AR, Font, Style);
  Rec->Text = Text;
  Rec->RTL = ARTL;
  Rec->Ellipsis = AEllipsis;
  Rec->UnderlineColor = Underline;
  Rec->Opacity = AOpacity;
  return Rec;
}

// The Fill flag decides what follows it, a brush or a pen, and LoadFromStream branches on the same
// flag. Exactly one of the two is written, with the black replacement if the object is absent, so
// a reloaded record has a real brush or pen where the saved one had null.
void THtMetaPathRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagPath);
  WritePathData(ST, Path.get());
  WriteBoolean(ST, Fill);
  if (Fill)
    WriteBrush(ST, Brush ? *Brush : BlackBrush());
  else
    WritePen(ST, Pen.get());
}

std::unique_ptr<THtMetaCanvasRec> THtMetaPathRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                 THtFontCollection*) {
  std::unique_ptr<THtMetaPathRec> Rec(new THtMetaPathRec());
  Rec->Path = ReadPathData(ST, CanvasClass);
  Rec->Fill = ReadBoolean(ST);
  if (Rec->Fill)
    Rec->Brush = ReadBrush(ST, CanvasClass);
  else
    Rec->Pen = ReadPen(ST, CanvasClass);
  // The bounds are not in the stream, so they are worked out again from the parsed path.
  Rec->Path->GetBounds(Rec->Bounds, nullptr);
  return Rec;
}

void THtMetaLineRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagLine);
  // The order x1, y1, x2, y2 is the one LoadFromStream passes on as V[0] to V[3].
  for (Single V : {x1, y1, x2, y2}) ST.WriteSingle(V);
  WritePen(ST, Pen.get());
}

std::unique_ptr<THtMetaCanvasRec> THtMetaLineRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                 THtFontCollection*) {
  Single V[4];
  for (Single& X : V) X = ST.ReadSingle();
  std::unique_ptr<THtPen> Pen = ReadPen(ST, CanvasClass);
  return std::make_unique<THtMetaLineRec>(Pen.get(), V[0], V[1], V[2], V[3]);
}

void THtMetaImageRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagImage);
  WriteRect(ST, RSource);
  WriteRect(ST, RDest);
  ST.WriteSingle(Opacity);
  // A record that was itself loaded still holds the bytes it came from, and these are written back
  // unchanged without asking the image for them.
  if (!ImageData.empty()) {
    ST.WriteCardinal(static_cast<Cardinal>(ImageData.size()));
    ST.WriteBuffer(ImageData.data(), static_cast<Int64>(ImageData.size()));
    return;
  }
  // Only tested for null: without an image, or with an image that has no stream, a zero length is
  // written and the record ends there. The bytes themselves come from GetBytes.
  TStream* Data = Image ? Image->GetStream() : nullptr;
  if (!Data) {
    ST.WriteCardinal(0);
    return;
  }
  const THtBytes Bytes = Image->GetBytes();
  ST.WriteCardinal(static_cast<Cardinal>(Bytes.size()));
  if (!Bytes.empty()) ST.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
}

std::unique_ptr<THtMetaCanvasRec> THtMetaImageRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                  THtFontCollection*) {
  const TRectF Source = ReadRect(ST);
  const TRectF Dest = ReadRect(ST);
  const Single AOpacity = ST.ReadSingle();
  THtBytes Bytes(ReadCount(ST, 1));
  if (!Bytes.empty()) ST.ReadBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  // The image must be created before the bytes are moved into ImageData below, since the move
  // gives up the buffer. With a stored length of zero it is created from an empty block.
  std::unique_ptr<THtImage> Image = CanvasClass->ImageClass()->CreateFromBytes(Bytes);
  auto Rec = std::make_unique<THtMetaImageRec>(Image.release(), Source, Dest, AOpacity);
  // release() above ended the local ownership of the image; the flag marks it as created by the
  // record's own loading and not supplied by a caller.
  Rec->FImageSelfCreated = true;
  Rec->ImageData = std::move(Bytes);
  return Rec;
}

void THtMetaMatrixRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagMatrix);
  WriteMatrix(ST, M);
}

std::unique_ptr<THtMetaCanvasRec> THtMetaMatrixRec::LoadFromStream(TStream& ST, THtCanvasClass,
                                                                   THtFontCollection*) {
  return std::make_unique<THtMetaMatrixRec>(ReadMatrix(ST));
}

void THtMetaStateRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagState);
  WriteBoolean(ST, Save);
}

std::unique_ptr<THtMetaCanvasRec> THtMetaStateRec::LoadFromStream(TStream& ST, THtCanvasClass, THtFontCollection*) {
  return std::make_unique<THtMetaStateRec>(ReadBoolean(ST));
}

void THtMetaSmoothingRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagSmoothing);
  WriteBoolean(ST, Smooth);
}

std::unique_ptr<THtMetaCanvasRec> THtMetaSmoothingRec::LoadFromStream(TStream& ST, THtCanvasClass,
                                                                      THtFontCollection*) {
  return std::make_unique<THtMetaSmoothingRec>(ReadBoolean(ST));
}

// Unlike a path record, the path here is optional, so a flag goes before it. With no path the
// record is the tag, the rectangle and one zero byte.
void THtMetaClipRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagClip);
  WriteRect(ST, Clip);
  WriteBoolean(ST, Path != nullptr);
  if (Path) WritePathData(ST, Path.get());
}

std::unique_ptr<THtMetaCanvasRec> THtMetaClipRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                 THtFontCollection*) {
  const TRectF AClip = ReadRect(ST);
  auto Rec = std::make_unique<THtMetaClipRec>(AClip, nullptr);
  if (ReadBoolean(ST)) Rec->Path = ReadPathData(ST, CanvasClass);
  return Rec;
}

// The flag after the four values tells the reader whether a brush or a pen follows. A brush wins
// if both are set, and then the pen is not written. With neither, WritePen receives null and
// writes the black pen.
void THtMetaEllipseRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagEllipse);
  for (Single V : {X, Y, w, h}) ST.WriteSingle(V);
  WriteBoolean(ST, Brush != nullptr);
  if (Brush)
    WriteBrush(ST, *Brush);
  else
    WritePen(ST, Pen.get());
}

std::unique_ptr<THtMetaCanvasRec> THtMetaEllipseRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                    THtFontCollection*) {
  Single V[4];
  for (Single& A : V) A = ST.ReadSingle();
  auto Rec = std::make_unique<THtMetaEllipseRec>(V[0], V[1], V[2], V[3], nullptr, nullptr);
  if (ReadBoolean(ST))
    Rec->Brush = ReadBrush(ST, CanvasClass);
  else
    Rec->Pen = ReadPen(ST, CanvasClass);
  return Rec;
}

// After the six values come Rounded, Fill and a third flag that every branch writes: whether a
// whole brush or pen follows, or just its plain values. Fill is tested first, so a filled record
// writes no pen data. A filled rectangle without a brush takes 33 bytes: 2 for the tag, 24 for the
// values, 3 flags and 4 for the colour.
void THtMetaRectRec::SavetoStream(TStream& ST) const {
  ST.WriteWord(kTagRect);
  for (Single V : {X, Y, w, h, Rx, Ry}) ST.WriteSingle(V);
  WriteBoolean(ST, Rounded);
  WriteBoolean(ST, Fill);
  if (Fill) {
    WriteBoolean(ST, Brush != nullptr);
    if (Brush)
      WriteBrush(ST, *Brush);
    else
      ST.WriteCardinal(BrushColor);
  } else if (Stroke) {
    WriteBoolean(ST, Pen != nullptr);
    if (Pen) {
      WritePen(ST, Pen.get());
    } else {
      ST.WriteCardinal(PenColor);
      ST.WriteSingle(PenWidth);
    }
  } else {
    // Neither fill nor outline: an outline with a black 1-pixel pen, as for every record without its pen.
    WriteBoolean(ST, false);
    ST.WriteCardinal(0xFF000000);
    ST.WriteSingle(1);
  }
}

std::unique_ptr<THtMetaCanvasRec> THtMetaRectRec::LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                                 THtFontCollection*) {
  Single V[6];
  for (Single& A : V) A = ST.ReadSingle();
  auto Rec = std::make_unique<THtMetaRectRec>(V[0], V[1], V[2], V[3], nullptr, nullptr);
  Rec->Rx = V[4];
  Rec->Ry = V[5];
  Rec->Rounded = ReadBoolean(ST);
  Rec->Fill = ReadBoolean(ST);
  // Read before branching on Fill because all branches of SavetoStream place this flag at the same
  // spot.
  const Boolean HasObject = ReadBoolean(ST);
  if (Rec->Fill) {
    if (HasObject)
      Rec->Brush = ReadBrush(ST, CanvasClass);
    else
      Rec->BrushColor = ST.ReadCardinal();
  } else {
    // The stream does not store Stroke. Whatever is not filled is an outline, so a record saved
    // with neither comes back with Stroke set and the black 1-pixel pen values.
    Rec->Stroke = true;
    if (HasObject) {
      Rec->Pen = ReadPen(ST, CanvasClass);
    } else {
      Rec->PenColor = ST.ReadCardinal();
      Rec->PenWidth = ST.ReadSingle();
    }
  }
  return Rec;
}

// ---- The list -----------------------------------------------------------------------------------------------------

void THtMetaList::SavetoStream(TStream& ST) const {
  ST.WriteCardinal(static_cast<Cardinal>(FRecs.size()));
  for (const THtMetaCanvasRec* Rec : FRecs) Rec->SavetoStream(ST);
}

// Consumes each tag and hands the stream to the matching reader, which must stop exactly at the
// end of its body because nothing marks where a record ends. Nothing here empties the list first.
// If a reader raises, the records added before it stay in the list.
void THtMetaList::LoadfromStream(TStream& ST, THtCanvasClass ACanvasClass, THtFontCollection* AFontCollection) {
  const Integer N = ST.ReadInt32();
  if (N <= 0) return;
  // Every record is at least its tag.
  if (static_cast<Int64>(N) * 2 > BytesLeft(ST)) Damaged(u"the record count");
  for (Integer i = 0; i < N; ++i) {
    const Word Tag = ST.ReadWord();
    std::unique_ptr<THtMetaCanvasRec> Rec;
    // A record type that writes a body needs a case here. Without one, the default branch would
    // take the first two bytes of that body as the next tag.
    switch (Tag) {
      case kTagText:
        Rec = THtMetaTextRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagPath:
        Rec = THtMetaPathRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagLine:
        Rec = THtMetaLineRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagImage:
        Rec = THtMetaImageRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagMatrix:
        Rec = THtMetaMatrixRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagState:
        Rec = THtMetaStateRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagClip:
        Rec = THtMetaClipRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagEllipse:
        Rec = THtMetaEllipseRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagRect:
        Rec = THtMetaRectRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      case kTagSmoothing:
        Rec = THtMetaSmoothingRec::LoadFromStream(ST, ACanvasClass, AFontCollection);
        break;
      default:
        continue;  // a tag without a body of its own: the next two bytes are the next tag
    }
    // Ownership passes to the list only once the record has been read completely; until then the
    // unique_ptr frees it if a later read raises.
    Add(std::move(Rec));
  }
}

}  // namespace ht

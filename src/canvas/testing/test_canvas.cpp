/*
 * Implements a canvas that rasterises nothing and writes drawing calls as notation lines to a log,
 * with fonts, images and bitmaps whose sizes follow from simple arithmetic or file headers. A
 * canvas method opens a TLogCall, which raises a depth counter on the canvas, and builds a
 * THtLogLine only at depth 1 with the log enabled. Some methods then run the THtCanvas body, whose
 * nested calls sit deeper and stay silent. When BaseBodies is set, certain composite operations
 * step aside before counting, so the simpler calls made by the base body are logged instead.
 * Bitmaps write straight to the process-wide log, outside that depth counting.
 */
#include "canvas/testing/test_canvas.h"

#include <algorithm>
#include <limits>

#include "canvas/testing/canvas_notation.h"
#include "platform/rtl/streams.h"

namespace ht {

HT_DEFINE_CLASS(THtTestFont)
HT_DEFINE_CLASS(THtTestImage)
HT_DEFINE_CLASS(THtTestBitmap)
HT_DEFINE_CLASS(THtTestCanvas)
HT_DEFINE_CLASS(THtConvertingTestPen)
HT_DEFINE_CLASS(THtConvertingTestBrush)
HT_DEFINE_CLASS(THtConvertingTestPath)
HT_DEFINE_CLASS(THtConvertingTestFont)
HT_DEFINE_CLASS(THtConvertingTestImage)
HT_DEFINE_CLASS(THtConvertingTestCanvas)

void THtCanvasLog::Add(String Line) {
  // Callers in this file also test Enabled before building a line, to save the formatting; this
  // test covers a caller that does not.
  if (!Enabled) return;
  std::lock_guard<std::mutex> Guard(FLock);
  FLines.push_back(std::move(Line));
}

const std::shared_ptr<THtCanvasLog>& TestCanvasLog() {
  // Never freed: canvases and bitmaps may outlive every static.
  static const auto* Log = new std::shared_ptr<THtCanvasLog>(std::make_shared<THtCanvasLog>());
  return *Log;
}

// Each line, the last included, ends with a newline, so an empty log gives an empty string.
String THtCanvasLog::Text() const {
  String S;
  for (const String& Line : FLines) {
    S += Line;
    S.push_back(u'\n');
  }
  return S;
}

// ---- Fonts --------------------------------------------------------------------------------------------------------

THtTestFont::THtTestFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  // All metrics scale with the height, and ascent plus descent equals it. A height of 20 gives
  // ascent 16, descent 4, line height 24 and a space width of 10, the same half height that
  // MeasureString uses for a narrow character.
  Ascent = 0.8f * AHeight;
  Descent = 0.2f * AHeight;
  LineHeight = 1.2f * AHeight;
  SpaceWidth = MinCharWidth = FixedCharWidth = 0.5f * AHeight;
  UnderlinePosition = 0.1f * AHeight;
  StrikeoutPosition = -0.24f * AHeight;
  UnderlineThikness = 0.05f * AHeight;
}

// ---- Images -------------------------------------------------------------------------------------------------------

THtTestImage::THtTestImage() = default;
THtTestImage::~THtTestImage() = default;

// The image keeps ownership. LoadFromBytes replaces the stream, so a pointer obtained before
// another load must not be used after it.
TStream* THtTestImage::GetStream() { return FStream.get(); }

namespace {

// The caller must have checked that At + 3 is inside the array. Each shifted byte is widened to
// uint32_t first, because a byte promoted to int would overflow when 0x80 or more is shifted by
// 24. Bytes 00 00 01 2C give 300.
uint32_t BigEndian32(const THtBytes& B, size_t At) {
  return (uint32_t{B[At]} << 24) | (uint32_t{B[At + 1]} << 16) | (uint32_t{B[At + 2]} << 8) | B[At + 3];
}
uint32_t LittleEndian32(const THtBytes& B, size_t At) {
  return (uint32_t{B[At + 3]} << 24) | (uint32_t{B[At + 2]} << 16) | (uint32_t{B[At + 1]} << 8) | B[At];
}
uint32_t LittleEndian16(const THtBytes& B, size_t At) { return (uint32_t{B[At + 1]} << 8) | B[At]; }

// The picture size a header states, or false when the header is too short or the size is not a positive Integer.
bool HeaderSize(const THtBytes& B, Byte Kind, Int64& W, Int64& H) {
  switch (Kind) {
    case 4:  // PNG: the IHDR chunk first, big-endian width and height
      // Width and height occupy bytes 16 to 23, hence the minimum of 24; the chunk name at 12 to
      // 15 confirms that those bytes really are sizes.
      if (B.size() < 24 || B[12] != 'I' || B[13] != 'H' || B[14] != 'D' || B[15] != 'R') return false;
      W = BigEndian32(B, 16);
      H = BigEndian32(B, 20);
      break;
    case 5:  // GIF: the logical screen
      if (B.size() < 10) return false;
      W = LittleEndian16(B, 6);
      H = LittleEndian16(B, 8);
      break;
    case 2: {  // BMP: a core header (16-bit sizes) or an info header (32-bit; a negative height is top-down)
      // 18 bytes are just enough to read the header length at 14 to 17. Each branch then checks
      // the length its own fields need: 22 for two 16-bit values from 18, 26 for two 32-bit ones.
      if (B.size() < 18) return false;
      const uint32_t HeaderBytes = LittleEndian32(B, 14);
      if (HeaderBytes == 12) {
        if (B.size() < 22) return false;
        W = LittleEndian16(B, 18);
        H = LittleEndian16(B, 20);
      } else {
        if (B.size() < 26) return false;
        // The cast to int32_t restores the sign: FFFFFFF6 becomes -10 and not 4294967286. Because
        // H is 64 bits wide, negating the lowest 32-bit value does not overflow; the resulting
        // 2147483648 is refused by the range test at the end, as is a negative width.
        W = static_cast<int32_t>(LittleEndian32(B, 18));
        H = static_cast<int32_t>(LittleEndian32(B, 22));
        if (H < 0) H = -H;
      }
      break;
    }
    default:
      return false;
  }
  // PNG sizes are read as unsigned 32-bit values and may exceed Integer. LoadFromBytes narrows
  // both sizes without a further test, so it depends on this one.
  return W > 0 && H > 0 && W <= std::numeric_limits<Integer>::max() && H <= std::numeric_limits<Integer>::max();
}

}  // namespace

void THtTestImage::LoadFromBytes(const THtBytes& Bytes, Boolean Option) {
  THtImage::LoadFromBytes(Bytes, Option);
  FStream = std::make_unique<TBytesStream>(Bytes);
  // Cleared after the base call and before the header is read, so loading unreadable bytes over an
  // earlier picture leaves a 0 by 0 image that is not loaded, not the old size.
  Width = Height = 0;
  Loaded = false;
  Int64 W = 0, H = 0;
  if (HeaderSize(Bytes, Kind, W, H)) {
    // Runs before the size and Loaded are set, so if it throws, the image stays 0 by 0 and not
    // loaded.
    TakeDecodedPixels(W, H);
    Width = static_cast<Integer>(W);
    Height = static_cast<Integer>(H);
    Loaded = true;
  }
}

// ---- Bitmaps ------------------------------------------------------------------------------------------------------

THtTestBitmap::THtTestBitmap(Integer AWidth, Integer AHeight, Boolean ADIB)
    : THtBitmap(AWidth, AHeight, ADIB), DIB(ADIB), FWidth(std::max(AWidth, 0)), FHeight(std::max(AHeight, 0)) {
  // The line shows the arguments as passed, while the stored size is clamped: -5 by 10 is logged
  // as -5 10 and kept as 0 by 10. No call depth is consulted, so a bitmap made inside a canvas
  // operation is logged too.
  THtCanvasLog& Log = *TestCanvasLog();
  if (Log.Enabled) Log.Add(THtLogLine(u"CreateBitmap").Int(AWidth).Int(AHeight).Bool(ADIB).Take());
}

void THtTestBitmap::SetSize(Integer NewWidth, Integer NewHeight) {
  THtCanvasLog& Log = *TestCanvasLog();
  // Logged on every call, even when the size does not change, and again with the unclamped values.
  if (Log.Enabled) Log.Add(THtLogLine(u"SetSize").Int(NewWidth).Int(NewHeight).Take());
  FWidth = std::max(NewWidth, 0);
  FHeight = std::max(NewHeight, 0);
}

// ---- Class-level operations ---------------------------------------------------------------------------------------

void THtTestCanvasMeta::GetFonts(TStringList& List) const {
  // A fixed list, so results do not depend on the fonts installed on the machine. Names are
  // appended; the list is not cleared first.
  for (StringView Name : {u"Arial", u"Courier New", u"Times New Roman", u"Segoe UI", u"Tahoma"}) List.Add(Name);
}

// AFirstChar counts from 1, and anything lower means the start; a negative ALength means up to the
// end. Narrow characters take half the height and CJK ones the full height. Letter spacing is
// added after every character, the last included. At height 10, three narrow characters (one a
// blank) and one CJK character give 15 + 10 = 25; letter spacing 1 and word spacing 2 add 4 + 2,
// for 31.
Single THtTestCanvasMeta::MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single,
                                        Integer AFirstChar, Integer ALength) const {
  const size_t First = AFirstChar < 1 ? 0 : static_cast<size_t>(AFirstChar) - 1;
  // Also handles an empty string, and keeps substr from being given a start beyond the end.
  if (First >= s.size()) return 0;
  const StringView Part = ALength < 0 ? s.substr(First) : s.substr(First, static_cast<size_t>(ALength));
  // Counted first and multiplied once, so a width does not depend on the order of its characters.
  Integer Wide = 0, Blanks = 0;
  for (Char c : Part) {
    if (IsCJKRunChar(c)) ++Wide;
    if (c == u' ') ++Blanks;
  }
  const Integer Narrow = static_cast<Integer>(Part.size()) - Wide;
  // Without a font the height is 0, so only letter and word spacing contribute to the width.
  const Single H = Font ? Font->Height() : 0;
  return static_cast<Single>(Narrow) * 0.5f * H + static_cast<Single>(Wide) * H +
         static_cast<Single>(Part.size()) * TextStyle.LetterSpacing + static_cast<Single>(Blanks) * TextStyle.WordSpacing;
}

// ---- The canvas ---------------------------------------------------------------------------------------------------

// Counts the calls in progress; a line is written only for the outermost one.
class THtTestCanvas::TLogCall {
 public:
  // Counting in the constructor and destructor keeps the depth right on early returns and
  // exceptions as well.
  explicit TLogCall(THtTestCanvas& ACanvas) : Canvas(ACanvas) { ++Canvas.FLogDepth; }
  ~TLogCall() { --Canvas.FLogDepth; }
  TLogCall(const TLogCall&) = delete;
  TLogCall& operator=(const TLogCall&) = delete;

  // Writes the line when this is the outermost call.
  void Write(THtLogLine& Line) {
    if (Canvas.FLogDepth == 1) Canvas.Log().Add(Line.Take());
  }
  // Includes the Enabled test so that HT_LOG does not format arguments for a log that is switched
  // off.
  bool Outermost() const { return Canvas.FLogDepth == 1 && Canvas.Log().Enabled; }

 private:
  THtTestCanvas& Canvas;
};

// Starts on the same log that bitmaps write to, so canvas and bitmap lines appear there in the
// order of the calls.
THtTestCanvas::THtTestCanvas() : FLog(TestCanvasLog()) {}
THtTestCanvas::~THtTestCanvas() = default;

void THtTestCanvas::AfterConstruction() {
  THtCanvas::AfterConstruction();
  // A collection that is already set is kept; the shared one only fills the gap.
  if (!FontCollection()) SetFontCollection(ClassType()->SharedFontCollection());
}

// Writes the call's line (when outermost) before the body runs, so that calls the body makes come after it.
#define HT_LOG(...)             \
  TLogCall Call(*this);         \
  if (Call.Outermost()) {       \
    THtLogLine Line = __VA_ARGS__; \
    Call.Write(Line);           \
  }

void THtTestCanvas::BeginScene(const THtCanvasScene& AScene) {
  // HT_LOG declares Call in the method's own scope, not in a nested block, so the depth stays
  // raised while the base body runs. Wrapping the macro in braces would make logged operations
  // called by that body appear as extra lines.
  HT_LOG(THtLogLine(u"BeginScene").Scene(AScene))
  THtCanvas::BeginScene(AScene);
}

void THtTestCanvas::BeforeEndScene() { HT_LOG(THtLogLine(u"BeforeEndScene")) }
void THtTestCanvas::EndScene() { HT_LOG(THtLogLine(u"EndScene")) }

void THtTestCanvas::SaveState() {
  HT_LOG(THtLogLine(u"SaveState"))
  THtCanvas::SaveState();
}

void THtTestCanvas::RestoreState() {
  HT_LOG(THtLogLine(u"RestoreState"))
  THtCanvas::RestoreState();
}

// Both overloads use the same operation name; the form of the argument, l,t,r,b or path(...),
// tells them apart when the line is read back. No clip is computed here.
void THtTestCanvas::IntersectClip(const TRectF& R) { HT_LOG(THtLogLine(u"IntersectClip").RectF(R)) }
void THtTestCanvas::IntersectClip(THtPath* ClipPath) { HT_LOG(THtLogLine(u"IntersectClip").Path(ClipPath)) }
void THtTestCanvas::SetClip(const TRectF& R) { HT_LOG(THtLogLine(u"SetClip").RectF(R)) }
void THtTestCanvas::SetSmoothingMode(Boolean Smooth) { HT_LOG(THtLogLine(u"SetSmoothingMode").Bool(Smooth)) }
void THtTestCanvas::SetCompositingMode(Boolean ModeOver) {
  HT_LOG(THtLogLine(u"SetCompositingMode").Bool(ModeOver))
}
void THtTestCanvas::DrawPath(THtPen* Pen, THtPath* Path) { HT_LOG(THtLogLine(u"DrawPath").Pen(Pen).Path(Path)) }
void THtTestCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  HT_LOG(THtLogLine(u"FillPath").Brush(Brush).Path(Path))
}
void THtTestCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  HT_LOG(THtLogLine(u"DrawLine").Pen(Pen).Num(x1).Num(y1).Num(x2).Num(y2))
}
void THtTestCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  HT_LOG(THtLogLine(u"FillEllipse").Brush(Brush).Num(X).Num(Y).Num(w).Num(h))
}
void THtTestCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  HT_LOG(THtLogLine(u"DrawEllipse").Pen(Pen).Num(X).Num(Y).Num(w).Num(h))
}
void THtTestCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  HT_LOG(THtLogLine(u"FillRectangle").Brush(Brush).Num(X).Num(Y).Num(w).Num(h))
}
void THtTestCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  HT_LOG(THtLogLine(u"DrawRectangle").Pen(Pen).Num(X).Num(Y).Num(w).Num(h))
}
void THtTestCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  // This must come before HT_LOG. Returning here leaves the depth untouched, so operations the
  // base body calls can be outermost and get their own lines in place of a RoundRect line; after
  // HT_LOG they would be at depth 2 and vanish.
  if (BaseBodies) return THtCanvas::RoundRect(Pen, R, RadiusX, RadiusY);
  HT_LOG(THtLogLine(u"RoundRect").Pen(Pen).RectF(R).Num(RadiusX).Num(RadiusY))
}
void THtTestCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (BaseBodies) return THtCanvas::FillRoundRect(Brush, R, RadiusX, RadiusY);
  HT_LOG(THtLogLine(u"FillRoundRect").Brush(Brush).RectF(R).Num(RadiusX).Num(RadiusY))
}
void THtTestCanvas::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               Integer AFirstChar, Integer ALength) {
  // The whole string is written along with the range as passed, not the selected part, so a replay
  // makes the same call.
  HT_LOG(THtLogLine(u"DrawString").Str(s).RectF(R).Font(Font).Style(TextStyle).Int(AFirstChar).Int(ALength))
}
void THtTestCanvas::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                 const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke,
                                 Integer AFirstChar, Integer ALength) {
  // The arguments must stay in the order of the parameters, since the notation identifies them by
  // position.
  HT_LOG(THtLogLine(u"DrawStringEx")
             .Str(s)
             .RectF(R)
             .Font(Font)
             .Style(TextStyle)
             .Singles(ASpacing)
             .Brush(AFill)
             .Pen(AStroke)
             .Int(AFirstChar)
             .Int(ALength))
}
void THtTestCanvas::DrawLink(const TRectF& R, const String& Href, Boolean IsAnchor) {
  HT_LOG(THtLogLine(u"DrawLink").RectF(R).Str(Href).Bool(IsAnchor))
}
void THtTestCanvas::BeginLink(const String& Href, const String& Title) {
  HT_LOG(THtLogLine(u"BeginLink").Str(Href).Str(Title))
}
void THtTestCanvas::EndLink() { HT_LOG(THtLogLine(u"EndLink")) }

void THtTestCanvas::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  HT_LOG(THtLogLine(u"MatrixTransform").Matrix(M).Bool(Add))
  THtCanvas::MatrixTransform(M, Add);
}

void THtTestCanvas::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (BaseBodies) return THtCanvas::DrawShadow(Path, Props);
  HT_LOG(THtLogLine(u"DrawShadow").Path(Path).Shadow(Props))
}
void THtTestCanvas::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  HT_LOG(THtLogLine(u"BlurRect").RectF(R).Path(BorderPath).Num(BlurRadius))
}
void THtTestCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  // Only an image with HasMeta goes to the base body. Any other image, or null, is logged as
  // DrawImage even with BaseBodies set; the null test has to precede the HasMeta read.
  if (BaseBodies && Image && Image->HasMeta) return THtCanvas::DrawImage(Image, R, Opacity);
  HT_LOG(THtLogLine(u"DrawImage").Image(Image).RectF(R).Num(Opacity))
}
void THtTestCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                              const TElementBackground* Background, Single Opacity, Single Radius) {
  if (BaseBodies) return THtCanvas::FillImage(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius);
  HT_LOG(THtLogLine(u"FillImage")
             .RectF(R)
             .Image(Image)
             .Num(OriginDeltaX)
             .Num(OriginDeltaY)
             .Background(Background)
             .Num(Opacity)
             .Num(Radius))
}
void THtTestCanvas::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) {
  // The notation gives a bitmap as its width and height only, so its pixels do not show in the
  // log. The destination may have fractions; the source rectangle is in integers.
  HT_LOG(THtLogLine(u"DrawBitmap").Handle(B).RectF(DestR).Rect(SrcR).Num(Opacity))
}

void THtTestCanvas::BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) {
  // The line is written before the base runs, so it is in the log even if the base raises.
  HT_LOG(THtLogLine(u"BeginPaging").Num(APageWidthMM).Num(APageHeightMM).Int(ADPI))
  THtCanvas::BeginPaging(APageWidthMM, APageHeightMM, ADPI);
}

void THtTestCanvas::EndPaging() {
  HT_LOG(THtLogLine(u"EndPaging"))
  THtCanvas::EndPaging();
}

void THtTestCanvas::NewPage(TCSSOrientation Orientation) {
  HT_LOG(THtLogLine(u"NewPage").Enum(Orientation))
  THtCanvas::NewPage(Orientation);
}

#undef HT_LOG

void RegisterTestCanvas() {
  // A default class chosen earlier wins, so registration order matters and a repeated call changes
  // nothing.
  if (!HtDefaultCanvasClass) HtDefaultCanvasClass = THtTestCanvas::ClassRef();
}

}  // namespace ht

// THtTestCanvas: a deterministic canvas that draws nothing and logs every call, with text metrics that depend on no
// installed font. Layout and paint tests of every later layer run on it, and `htcli canvas` replays scripts on it,
// so its log format and its metrics are a contract.
//
// Metrics (h is the font's Height; a null font measures 0 per character):
//   MeasureString  0.5 h per UTF-16 code unit, 1.0 h for U+3000-30FF, U+4E00-9FFF and U+F900-FAFF, plus the
//                  style's LetterSpacing per code unit and WordSpacing per U+0020; the Scale argument is not used.
//   fonts          Ascent 0.8 h, Descent 0.2 h, LineHeight 1.2 h; SpaceWidth, MinCharWidth, FixedCharWidth 0.5 h;
//                  UnderlinePosition 0.1 h and StrikeoutPosition -0.24 h (from the baseline, down positive, as the
//                  back-ends give them), UnderlineThikness 0.05 h; neither fixed nor custom.
//   GetFonts       Arial, Courier New, Times New Roman, Segoe UI, Tahoma (so HasFont knows exactly these).
//   GetFlags       7 (hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing) unless SetFlags changed it.
//   images         THtTestImage keeps its bytes and reads its size from PNG, GIF and BMP headers (Loaded then).
//   bitmaps        THtTestBitmap keeps its size and nothing else; it logs "CreateBitmap W H DIB" when made and
//                  "SetSize W H" when resized.
//
// Every test canvas and bitmap writes into one process-wide log (TestCanvasLog) unless given another one: a shadow
// drawn through a bitmap and a second canvas shows as one sequence of calls. Tests clear it before they draw.
// BaseBodies makes a canvas keep the portable bodies of DrawShadow, RoundRect, FillRoundRect and FillImage, and of
// DrawImage for recorded pictures, so that the calls those make are what the log shows (instead of one line).
//
// THtConvertingTestCanvas logs the same way, but its pen, brush, path, font and image classes are its own: recorded
// pictures replay on it the converting way.
//
// The log holds one line per call: the operation's name, then its arguments in order, each after one blank
// (canvas_notation.h gives the notation of every value). Logged: the calls that a recording canvas records
// (state, clips, paths, lines, ellipses, rectangles, rounded rectangles, text, links, matrices, shadows, images,
// image fills) and the scene (BeginScene, BeforeEndScene, EndScene), paging (BeginPaging, NewPage, EndPaging),
// link (BeginLink, EndLink), clip (SetClip), mode (SetSmoothingMode, SetCompositingMode), bitmap (DrawBitmap)
// and blur (BlurRect) calls. Every other operation keeps the base body, so it shows as the logged calls that body
// makes (Clear as FillRectangle, ScaleTransform as MatrixTransform, DrawArc as DrawPath ...). A call made from
// inside a logged call (the first NewPage of BeginPaging) is not logged again, so a log replayed as a script logs
// itself.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/path.h"

namespace ht {

class TBytesStream;

// The lines a test canvas writes. Several canvases may share one log.
class THtCanvasLog {
 public:
  void Add(String Line);
  const std::vector<String>& Lines() const { return FLines; }
  // Every line followed by a line feed.
  String Text() const;
  void Clear() { FLines.clear(); }

  std::atomic<Boolean> Enabled{true};

 private:
  std::mutex FLock;
  std::vector<String> FLines;
};

// The log every test canvas and bitmap writes into unless told otherwise.
const std::shared_ptr<THtCanvasLog>& TestCanvasLog();

class THtTestFont : public THtFont {
  HT_DECLARE_CLASS(THtTestFont, THtFont)

 public:
  THtTestFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
};

class THtTestImage : public THtImage {
  HT_DECLARE_CLASS(THtTestImage, THtImage)

 public:
  THtTestImage();
  ~THtTestImage() override;

  TStream* GetStream() override;
  // Keeps the bytes, sets Kind, and reads Width and Height from a PNG, GIF or BMP header; Loaded when both are
  // positive. Other bytes give an image of size 0 that is not loaded.
  void LoadFromBytes(const THtBytes& Bytes, Boolean Option = false) override;

 private:
  std::unique_ptr<TBytesStream> FStream;
};

class THtTestBitmap : public THtBitmap {
  HT_DECLARE_CLASS(THtTestBitmap, THtBitmap)

 public:
  THtTestBitmap(Integer AWidth, Integer AHeight, Boolean DIB);

  Integer GetHeight() const override { return FHeight; }
  Integer GetWidth() const override { return FWidth; }
  TObject* GetCanvas() const override { return nullptr; }
  void FillRect(const TRect&, Cardinal) override {}
  void DrawOnCanvas(TObject*, const TRectF&, Byte, Boolean) override {}
  void SetSize(Integer NewWidth, Integer NewHeight) override;

  Boolean DIB;

 private:
  Integer FWidth, FHeight;
};

class THtTestCanvasMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;

  THtStringList& InstalledFontNames() const override { return OwnInstalledFontNames(); }
  THtFontClass FontClass() const override { return THtTestFont::ClassRef(); }
  THtImageClass ImageClass() const override { return THtTestImage::ClassRef(); }
  THtBitmapClass BitmapClass() const override { return THtTestBitmap::ClassRef(); }
  THtFontCollection* SharedFontCollection() const override {
    return OwnSharedFontCollection(THtFontCollection::ClassRef());
  }
  THtCanvasFlags GetFlags() const override { return THtCanvasFlags::FromRaw(FFlags.load()); }
  void GetFonts(TStringList& List) const override;
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override;

  // Changes what GetFlags answers for this class.
  void SetFlags(THtCanvasFlags Value) const { FFlags.store(Value.Raw()); }

 private:
  mutable std::atomic<uint16_t> FFlags{7};
};

template <class T>
using THtTestCanvasMetaImpl = THtCanvasMetaImplOf<T, THtTestCanvasMeta>;

class THtTestCanvas : public THtCanvas {
  HT_DECLARE_CLASS_META(THtTestCanvas, THtCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  THtTestCanvas();
  ~THtTestCanvas() override;
  // Takes the class's shared font collection when none is set.
  void AfterConstruction() override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  using THtCanvas::IntersectClip;

  void BeginScene(const THtCanvasScene& AScene) override;
  void BeforeEndScene() override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(Boolean Smooth) override;
  void SetCompositingMode(Boolean ModeOver) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                  Integer ALength) override;
  void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke, Integer AFirstChar,
                    Integer ALength) override;
  void DrawLink(const TRectF& R, const String& Href, Boolean IsAnchor) override;
  void BeginLink(const String& Href, const String& Title) override;
  void EndLink() override;
  void MatrixTransform(const THtMatrixData& M, Boolean Add) override;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                 const TElementBackground* Background, Single Opacity, Single Radius) override;
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, Single Opacity) override;
  void BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) override;
  void EndPaging() override;
  void NewPage(TCSSOrientation Orientation) override;

  THtCanvasLog& Log() const { return *FLog; }
  // Keep the portable bodies of DrawShadow, RoundRect, FillRoundRect and FillImage (see above).
  Boolean BaseBodies = false;
  // Makes this canvas write into another log (shared with other canvases).
  void SetLog(std::shared_ptr<THtCanvasLog> ALog) { FLog = std::move(ALog); }
  const std::shared_ptr<THtCanvasLog>& SharedLog() const { return FLog; }

 protected:
  class TLogCall;

 private:
  std::shared_ptr<THtCanvasLog> FLog;
  Integer FLogDepth = 0;  // calls in progress; only the outermost one is logged
};

// The converting twin: the same log and metrics, companions of classes of its own.
class THtConvertingTestPen : public THtPen {
  HT_DECLARE_CLASS(THtConvertingTestPen, THtPen)

 public:
  using THtPen::THtPen;
};

class THtConvertingTestBrush : public THtBrush {
  HT_DECLARE_CLASS(THtConvertingTestBrush, THtBrush)

 public:
  using THtBrush::THtBrush;
};

class THtConvertingTestPath : public THtCustomPath {
  HT_DECLARE_CLASS(THtConvertingTestPath, THtCustomPath)

 public:
  explicit THtConvertingTestPath(Boolean AForClip) : THtCustomPath(AForClip) {}
};

class THtConvertingTestFont : public THtTestFont {
  HT_DECLARE_CLASS(THtConvertingTestFont, THtTestFont)

 public:
  using THtTestFont::THtTestFont;
};

class THtConvertingTestImage : public THtTestImage {
  HT_DECLARE_CLASS(THtConvertingTestImage, THtTestImage)

 public:
  THtConvertingTestImage() = default;
};

class THtConvertingTestCanvasMeta : public THtTestCanvasMeta {
 public:
  using THtTestCanvasMeta::THtTestCanvasMeta;

  THtPenClass PenClass() const override { return THtConvertingTestPen::ClassRef(); }
  THtBrushClass BrushClass() const override { return THtConvertingTestBrush::ClassRef(); }
  THtPathClass PathClass() const override { return THtConvertingTestPath::ClassRef(); }
  THtFontClass FontClass() const override { return THtConvertingTestFont::ClassRef(); }
  THtImageClass ImageClass() const override { return THtConvertingTestImage::ClassRef(); }
  THtFontCollection* SharedFontCollection() const override {
    return OwnSharedFontCollection(THtFontCollection::ClassRef());
  }
};

template <class T>
using THtConvertingTestCanvasMetaImpl = THtCanvasMetaImplOf<T, THtConvertingTestCanvasMeta>;

class THtConvertingTestCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(THtConvertingTestCanvas, THtTestCanvas, THtConvertingTestCanvasMeta,
                        THtConvertingTestCanvasMetaImpl)

 public:
  THtConvertingTestCanvas() = default;
};

// Makes the test canvas the default canvas class unless a back-end registered one.
void RegisterTestCanvas();

}  // namespace ht

// Recorded drawing: THtMetaList, a replayable list of drawing records (one per call a recording canvas received),
// and the record classes. Playing a list repeats the calls on any canvas with an opacity on top: a record whose
// pens, brushes, paths, fonts and images are of the target canvas's classes uses them directly (creating nothing);
// otherwise it converts them for the one draw (pens and brushes of the target's classes, paths re-read from their
// path data, fonts from the target's collection, images decoded again from their bytes).
//
// The stream form (SavetoStream, LoadfromStream) is little-endian with no header: a 32-bit record count, then per
// record a 16-bit tag and its fields. Reading treats the bytes as outside input: every count, length and byte count
// is checked against the bytes left before anything is allocated, and a short stream raises EReadError.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "canvas/canvas.h"

namespace ht {

class TStream;
class THtMetaCanvasRec;

// Sender, Canvas, AOpacity, APage.
using THtMetaRecDrawEvent = std::function<void(THtMetaCanvasRec*, THtCanvas*, Single, Integer)>;

class THtMetaList : public TObject {
  HT_DECLARE_CLASS(THtMetaList, TObject)

 public:
  // Lists of pages and of the recording canvas own their records; N-up sheet lists do not.
  explicit THtMetaList(Boolean AOwnsObjects = true);
  ~THtMetaList() override;
  THtMetaList(const THtMetaList&) = delete;
  THtMetaList& operator=(const THtMetaList&) = delete;

  // Appends ARec (taken over when the list owns its records) and returns it.
  THtMetaCanvasRec* Add(THtMetaCanvasRec* ARec);
  template <class T>
  T* Add(std::unique_ptr<T> ARec) {
    T* Raw = ARec.get();
    Add(static_cast<THtMetaCanvasRec*>(ARec.release()));
    return Raw;
  }
  Integer Count() const { return static_cast<Integer>(FRecs.size()); }
  // Raises EListError outside 0 .. Count - 1.
  THtMetaCanvasRec* GetRec(Integer Index) const;
  Boolean OwnsObjects() const { return FOwnsObjects; }
  // Frees the records when owning; empties the list.
  void Clear();

  // Replays every record in order (OnDrawRecord first when set).
  void Play(THtCanvas* ACanvas, Single AOpacity);
  // Image records keep their encoded bytes and drop the back-end image (one-way).
  void Unify();
  void SavetoStream(TStream& ST) const;
  // Appends the records of a stream; objects are made by ACanvasClass, fonts by AFontCollection (needed only when
  // the stream holds text). Raises EReadError on a damaged or short stream; the records read before stay.
  void LoadfromStream(TStream& ST, THtCanvasClass ACanvasClass, THtFontCollection* AFontCollection);

  const THtMetaRecDrawEvent& OnDrawRecord() const { return FOnDrawRec; }
  void SetOnDrawRecord(THtMetaRecDrawEvent Value) { FOnDrawRec = std::move(Value); }

  // Takes over a font collection that the text records point into, so that its fonts live as long as the records:
  // a recording made by a document that goes before it (an SVG picture's) would otherwise keep freed fonts.
  void KeepFonts(std::unique_ptr<THtFontCollection> Fonts);

  Integer Page = 0;

 private:
  THtMetaRecDrawEvent FOnDrawRec;
  std::vector<THtMetaCanvasRec*> FRecs;
  // Freed after the records (those go in the destructor's body).
  std::vector<std::unique_ptr<THtFontCollection>> FKeptFonts;
  Boolean FOwnsObjects;
};

// The base of the records: draws nothing itself (abstract), writes the tag 0 alone.
class THtMetaCanvasRec : public TObject {
  HT_DECLARE_CLASS(THtMetaCanvasRec, TObject)

 public:
  THtMetaCanvasRec() = default;

  virtual void Draw(THtCanvas* Canvas, Single AOpacity);
  virtual void Unify() {}
  virtual void SavetoStream(TStream& ST) const;

  // Items of the stream form.
  static void WriteWord(TStream& ST, Word V);
  static void WriteCardinal(TStream& ST, Cardinal V);
  static void WriteInteger(TStream& ST, Integer V);
  static void WriteSingle(TStream& ST, Single V);
  static void WriteBoolean(TStream& ST, Boolean V);
  static void WriteString(TStream& ST, StringView S);
  static void WriteRect(TStream& ST, const TRectF& R);
  static void WriteMatrix(TStream& ST, const THtMatrixData& M);
  static void WriteFont(TStream& ST, const THtFont* F);
  static void WriteBrush(TStream& ST, const THtBrush& B);
  static void WritePen(TStream& ST, const THtPen* P);
  static void WriteTextStyle(TStream& ST, const THtTextStyle& S);
  static Cardinal ReadCardinal(TStream& ST);
  static Integer ReadInteger(TStream& ST);
  static Single ReadSingle(TStream& ST);
  static Boolean ReadBoolean(TStream& ST);
  static String ReadString(TStream& ST);
  static TRectF ReadRect(TStream& ST);
  static THtMatrixData ReadMatrix(TStream& ST);
  static THtFont* ReadFont(TStream& ST, THtFontCollection* FontCollection);
  static std::unique_ptr<THtBrush> ReadBrush(TStream& ST, THtCanvasClass CanvasClass);
  static std::unique_ptr<THtPen> ReadPen(TStream& ST, THtCanvasClass CanvasClass);
  static THtTextStyle ReadTextStyle(TStream& ST);
  // A count of items of ItemBytes each that must fit in the bytes left of ST; raises EReadError otherwise.
  static size_t ReadCount(TStream& ST, size_t ItemBytes);
};

// Converting objects for a canvas of another class. MakeCanvasBrush gives a new brush for gradients (the caller
// frees it when its kind is not hbSolid) and the canvas's shared brush, alpha scaled, for solid and image brushes.
// MakeCanvasPen gives the canvas's shared pen with the recorded settings; its dash array is shared with the
// recorded pen (both hold it), so neither can leave the other's dangling.
THtBrush* MakeCanvasBrush(const THtBrush& Brush, THtCanvas& Canvas, Single AOpacity);
THtPen* MakeCanvasPen(const THtPen& Pen, THtCanvas& Canvas);

class THtMetaTextRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaTextRec, THtMetaCanvasRec)

 public:
  // The text with every no-break space, carriage return and line feed replaced by a space.
  THtMetaTextRec(StringView s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle);
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  String Text;
  THtFontRef Font;  // held in its font collection
  THtFontStyles FontStyle;
  Boolean RTL = false;
  Boolean Ellipsis = false;
  TRectF R;
  Cardinal UnderlineColor;
  Single Opacity;
  THtTextStyle TextStyle;

 protected:
  // The recorded font, or the target collection's font of the same face (styled and scaled as recorded).
  THtFont* TargetFont(THtCanvas& Canvas) const;
};

class THtMetaTextExRec : public THtMetaTextRec {
  HT_DECLARE_CLASS(THtMetaTextExRec, THtMetaTextRec)

 public:
  THtMetaTextExRec(StringView s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle,
                   const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke);
  ~THtMetaTextExRec() override;

  void Draw(THtCanvas* Canvas, Single AOpacity) override;

  Boolean HasFill = false, HasStroke = false;
  std::unique_ptr<THtBrush> Fill;
  std::unique_ptr<THtPen> Stroke;
  Cardinal FillColor = 0, StrokeColor = 0;
  Single StrokeWidth = 0;
  std::vector<Single> Spacing;
};

class THtMetaPathRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaPathRec, THtMetaCanvasRec)

 public:
  THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen, Boolean AFill);
  ~THtMetaPathRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  std::unique_ptr<THtPath> Path;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;
  Boolean Fill;
  TRectF Bounds;

 private:
  THtMetaPathRec() = default;
};

class THtMetaLineRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaLineRec, THtMetaCanvasRec)

 public:
  THtMetaLineRec(const THtPen* APen, Single ax1, Single ay1, Single ax2, Single ay2);
  ~THtMetaLineRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  Single x1, y1, x2, y2;
  std::unique_ptr<THtPen> Pen;  // a base THtPen with the recorded settings
};

class THtMetaImageRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaImageRec, THtMetaCanvasRec)

 public:
  THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, Single AOpacity);
  ~THtMetaImageRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void Unify() override;
  void SavetoStream(TStream& ST) const override;

  THtImage* Image;  // owned when FImageSelfCreated
  TRectF RSource, RDest;
  THtBytes ImageData;
  Single Opacity;
  Boolean FImageSelfCreated = false;

 protected:
  // A new image of the canvas's ImageClass decoded from the recorded bytes; null when there are none.
  std::unique_ptr<THtImage> ConvertedImage(THtCanvas& Canvas, Boolean TakeSize);
};

class THtMetaFillImageRec : public THtMetaImageRec {
  HT_DECLARE_CLASS(THtMetaFillImageRec, THtMetaImageRec)

 public:
  // Keeps a copy of ABackground whose set lengths are frozen into pixels.
  THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, Single AOriginDeltaX, Single AOriginDeltaY,
                      const TElementBackground* ABackground, Single AOpacity, Single ARadius);
  ~THtMetaFillImageRec() override;

  void Draw(THtCanvas* Canvas, Single AOpacity) override;

  Single OriginDeltaX, OriginDeltaY, Radius;
  std::unique_ptr<TElementBackground> Background;
};

class THtMetaMatrixRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaMatrixRec, THtMetaCanvasRec)

 public:
  explicit THtMetaMatrixRec(const THtMatrixData& AMatrix) : M(AMatrix) {}
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  // Always multiplies the target's current matrix.
  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  THtMatrixData M;
};

class THtMetaStateRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaStateRec, THtMetaCanvasRec)

 public:
  explicit THtMetaStateRec(Boolean ASave) : Save(ASave) {}
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  Boolean Save;
};

// Anti-aliasing switched on or off (crisp SVG shapes switch it off around their drawing).
class THtMetaSmoothingRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaSmoothingRec, THtMetaCanvasRec)

 public:
  explicit THtMetaSmoothingRec(Boolean ASmooth) : Smooth(ASmooth) {}
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  Boolean Smooth;
};

class THtMetaClipRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaClipRec, THtMetaCanvasRec)

 public:
  THtMetaClipRec(const TRectF& AClip, const THtPath* APath);
  ~THtMetaClipRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  TRectF Clip;
  std::unique_ptr<THtPath> Path;
};

class THtMetaEllipseRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaEllipseRec, THtMetaCanvasRec)

 public:
  THtMetaEllipseRec(Single ax, Single ay, Single aw, Single ah, const THtBrush* ABrush, const THtPen* APen);
  ~THtMetaEllipseRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  Single X, Y, w, h;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;
};

class THtMetaRectRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaRectRec, THtMetaCanvasRec)

 public:
  THtMetaRectRec(Single AX, Single AY, Single AW, Single AH, const THtBrush* ABrush, const THtPen* APen);
  ~THtMetaRectRec() override;
  static std::unique_ptr<THtMetaCanvasRec> LoadFromStream(TStream& ST, THtCanvasClass CanvasClass,
                                                          THtFontCollection* FontCollection);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;
  void SavetoStream(TStream& ST) const override;

  Single X, Y, w, h;
  Single Rx = 0, Ry = 0;
  Boolean Rounded = false, Fill = false, Stroke = false;
  std::unique_ptr<THtPen> Pen;
  std::unique_ptr<THtBrush> Brush;
  Cardinal BrushColor = 0, PenColor = 0;
  Single PenWidth = 0;
};

class THtMetaLinkRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaLinkRec, THtMetaCanvasRec)

 public:
  THtMetaLinkRec(const TRectF& AR, const String& AHRef, Boolean AIsAnchor) : R(AR), Href(AHRef), IsAnchor(AIsAnchor) {}

  void Draw(THtCanvas* Canvas, Single AOpacity) override;

  TRectF R;
  String Href;
  Boolean IsAnchor;
};

class THtMetaShadowRec : public THtMetaCanvasRec {
  HT_DECLARE_CLASS(THtMetaShadowRec, THtMetaCanvasRec)

 public:
  // PathData: the path data of APath's point-list companion, empty without one.
  THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps);

  void Draw(THtCanvas* Canvas, Single AOpacity) override;

  String PathData;
  THtShadowProps Props;
};

}  // namespace ht

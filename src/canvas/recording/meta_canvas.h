// THtMetaCanvas, the recording canvas: it draws nothing itself, every drawing call becomes a record appended to a
// THtMetaList (meta_records.h), the scene's own list or, while paging, the list of the current page (THtPageMeta).
// Text measuring, fonts, pens, brushes, images and paths are those of a reference canvas class (RefCanvas), so that
// what is recorded carries objects of a real back-end. Pages go to paged exporters (ExportTo), one by one or several
// to a sheet (HPages x VPages).
#pragma once

#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/recording/meta_records.h"

namespace ht {

class THtPagedExporter;

// A page of a recording canvas: its records (owned, Page = Number - 1).
class THtPageMeta : public THtPage {
  HT_DECLARE_CLASS(THtPageMeta, THtPage)

 public:
  THtPageMeta(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);
  ~THtPageMeta() override;

  // A base THtImage that replays the records (the list stays with the page), sized at DPI (96 when 0).
  std::unique_ptr<THtImage> AsImage(Integer AWidth, Integer DPI) override;
  THtBytes AsMetaFileBytes() override { return THtBytes(); }
  virtual void ClearCache() {}

  std::unique_ptr<THtMetaList> Meta;
};

class THtMetaCanvasMeta : public THtCanvasMeta {
 public:
  using THtCanvasMeta::THtCanvasMeta;

  // HtMetaRefCanvasClass when set, else HtDefaultCanvasClass, else the base canvas class.
  virtual THtCanvasClass RefCanvas() const;

  THtStringList& InstalledFontNames() const override { return OwnInstalledFontNames(); }
  THtBrushClass BrushClass() const override { return RefCanvas()->BrushClass(); }
  THtPenClass PenClass() const override { return RefCanvas()->PenClass(); }
  THtFontClass FontClass() const override { return RefCanvas()->FontClass(); }
  THtImageClass ImageClass() const override { return RefCanvas()->ImageClass(); }
  THtPathClass PathClass() const override { return RefCanvas()->PathClass(); }
  THtPageClass PageClass() const override;
  THtBitmapClass BitmapClass() const override { return RefCanvas()->BitmapClass(); }
  THtFontCollection* SharedFontCollection() const override { return RefCanvas()->SharedFontCollection(); }
  std::unique_ptr<THtFontCollection> CreateFontCollection() const override {
    return RefCanvas()->CreateFontCollection();
  }
  // The reference's flags without hcfNeedBuffer and hcfSupportsTextLayouts.
  THtCanvasFlags GetFlags() const override;
  void GetFonts(TStringList& List) const override { RefCanvas()->GetFonts(List); }
  Boolean HasFont(StringView FontName) const override { return RefCanvas()->HasFont(FontName); }
  THtBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override {
    return RefCanvas()->ImageListItemtoBytes(ImageList, Index);
  }
  Single MeasureString(StringView s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale, Integer AFirstChar,
                       Integer ALength) const override {
    return RefCanvas()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  Boolean PointInPath(Single X, Single Y, const THtPath& Path) const override {
    return RefCanvas()->PointInPath(X, Y, Path);
  }
  Boolean PointOnPath(Single X, Single Y, const THtPath& Path, Single w) const override {
    return RefCanvas()->PointOnPath(X, Y, Path, w);
  }
};

template <class T>
using THtMetaCanvasMetaImpl = THtCanvasMetaImplOf<T, THtMetaCanvasMeta>;

class THtMetaCanvas : public THtCanvas {
  HT_DECLARE_CLASS_META(THtMetaCanvas, THtCanvas, THtMetaCanvasMeta, THtMetaCanvasMetaImpl)

 public:
  THtMetaCanvas();
  // Frees its own list, the N-up sheets and their records, then (base) the pages with their lists.
  ~THtMetaCanvas() override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  using THtCanvas::IntersectClip;

  void BeginScene(const THtCanvasScene& AScene) override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  // Nothing is recorded for an empty length, an opacity of exactly 0 or a colour of alpha 0.
  void DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, Integer AFirstChar,
                  Integer ALength) override;
  // The same without the colour test.
  void DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke, Integer AFirstChar,
                    Integer ALength) override;
  void DrawLink(const TRectF& R, const String& Href, Boolean IsAnchor) override;
  // Records M and combines the current matrix (multiplied when Add, replaced otherwise).
  void MatrixTransform(const THtMatrixData& M, Boolean Add) override;
  void SetSmoothingMode(Boolean Smooth) override;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                 const TElementBackground* Background, Single Opacity, Single Radius) override;
  // In every text record of exactly THtMetaTextRec, "$$|$#" becomes the page count.
  void EndPaging() override;
  // Records go to the new page's list from now on.
  void NewPage(TCSSOrientation Orientation) override;
  // Through the exporter registered for "PDF"; raises "PDF exporter not registered" without one.
  void SavetoPDFStream(TStream& Stream) override;

  // Hands every page (PrintOrder when not empty; disabled pages and invalid entries skipped), or every N-up sheet,
  // to the exporter. EndDocument runs in every case.
  void ExportTo(THtPagedExporter& AExporter);
  // Moves Source's pages (unified) behind this canvas's. Every page is checked to be a THtPageMeta before any moves;
  // another class raises EInvalidCast and changes neither canvas.
  void AddPages(THtMetaCanvas& Source);

  // The list drawing calls go to (null before BeginScene or paging). Setting it does not change who frees it.
  THtMetaList* Meta() const { return FList; }
  void SetMeta(THtMetaList* Value) { FList = Value; }
  Boolean OwnsList() const { return FOwnsList; }
  // The sheets of the last N-up layout.
  const std::vector<std::unique_ptr<THtMetaList>>& Multipages() const { return FMultipages; }

  TObject* FCanvas = nullptr;  // a reference nobody reads
  std::vector<Integer> PrintOrder;

 protected:
  void Record(std::unique_ptr<THtMetaCanvasRec> Rec);
  void BuildMultipages();
  void ExportPages(THtPagedExporter& AExporter);

  THtMetaList* FList = nullptr;
  Boolean FOwnsList = false;

 private:
  std::vector<std::unique_ptr<THtMetaList>> FMultipages;
  THtMetaList FSheetRecords{true};  // the state and matrix records of the sheets, owned here
};

}  // namespace ht

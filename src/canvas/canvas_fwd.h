// The canvas layer (its contract, pixels and recording canvas): its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

class IHtDocumentConverter;
class IHtDocumentFormatQualifier;
class IHtFontService;
class IHtImageConverter;
class TBitmap32;
class THtBitmap;
class THtBitmapData;
class THtBitmapDataMeta;
class THtBitmapMeta;
class THtBrush;
class THtBrushMeta;
class THtCanvas;
class THtCanvasMeta;
struct THtCanvasScene;
struct THtCanvasState;
struct THtColorMatrix;
class THtColorSpace;
class THtCustomFont;
class THtCustomMatrix;
class THtCustomMatrixStack;
class THtCustomPath;
class THtDocumentConverter;
class THtDocumentConverterRec;
class THtExporterContainer;
class THtFont;
class THtFontCollection;
class THtFontCollectionMeta;
class THtFontMeta;
class THtFontWidthRec;
class THtImage;
class THtImageMeta;
class THtImages;
struct THtMatrixData;
class THtMetaCanvas;
class THtMetaCanvasMeta;
class THtMetaCanvasRec;
class THtMetaClipRec;
class THtMetaEllipseRec;
class THtMetaFillImageRec;
class THtMetaImageRec;
class THtMetaLineRec;
class THtMetaLinkRec;
class THtMetaList;
class THtMetaMatrixRec;
class THtMetaPathRec;
class THtMetaRectRec;
class THtMetaShadowRec;
class THtMetaStateRec;
class THtMetaTextExRec;
class THtMetaTextRec;
class THtPage;
class THtPageClassMeta;
class THtPageMeta;
class THtPagedExporter;
class THtPagedExporterMeta;
class THtPath;
class THtPathMeta;
struct THtPathRec;
class THtPen;
class THtPenMeta;
class THtSVGWriter;
class THtShadowCache;
struct THtShadowProps;
class THtTextObject;
class THtTextRun;
class THtTextRunMeta;
class THtTextRuns;
struct THtTextStyle;


using THtCanvasClass = const THtCanvasMeta*;

}  // namespace ht

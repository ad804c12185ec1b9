/*
 * Stores drawing calls as records instead of painting them, and later hands the lists to an
 * exporter. A drawing call builds a record and passes it to Record, which appends it to the
 * current list: one made by BeginScene, or that of the newest page once NewPage has switched over.
 * Flag queries are answered through a real canvas class chosen as reference. When paging ends, the
 * page total is written into the recorded text. Export then plays the pages singly or arranged on
 * sheets; the sheets only point to records held elsewhere, so they must go before the pages do.
 */
#include "canvas/recording/meta_canvas.h"

#include <algorithm>

#include "canvas/paged_exporters.h"
#include "css/css_background.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(THtPageMeta)
HT_DEFINE_CLASS(THtMetaCanvas)

// ---- Recorded pages -----------------------------------------------------------------------------------------------

THtPageMeta::THtPageMeta(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(std::make_unique<THtMetaList>(true)) {
  // Pages are numbered from 1 but the list counts from 0: page 1 gets 0.
  Meta->Page = ANumber - 1;
}

THtPageMeta::~THtPageMeta() = default;

// The image receives a pointer to this page's list, not a copy, so the page must outlive any use
// of the image's records. An ADPI of 0 means 96.
std::unique_ptr<THtImage> THtPageMeta::AsImage(Integer, Integer ADPI) {
  const double D = ADPI == 0 ? 96 : ADPI;
  auto Pixels = [D](Single MM) {
    // The product is rounded to Single before the division, which can decide a value close to a
    // half. Example: 210 mm at 96 DPI gives 20160 / 25.4 = 793.7, so 794 pixels; negative sizes
    // become 0.
    const double V = static_cast<double>(static_cast<Single>(D) * MM) / 25.4;
    return static_cast<Integer>(std::clamp<Int64>(Round(V), 0, 1 << 30));
  };
  auto Image = THtImage::ClassRef()->CreateImage();
  Image->Loaded = true;
  Image->HasMeta = true;
  Image->MetaRef = true;
  Image->Width = Pixels(WidthMM);
  Image->Height = Pixels(HeightMM);
  Image->Meta = Meta.get();
  return Image;
}

// ---- Class-level operations ---------------------------------------------------------------------------------------

THtCanvasClass THtMetaCanvasMeta::RefCanvas() const {
  // Every measured word and every flag query of a recording canvas comes here, and a failing dynamic_cast walks the
  // whole class hierarchy. Metaclasses neither change nor go, so the answer for the pair of classes set is kept
  // until one of them is set otherwise.
  struct TChosen {
    // The two classes that were set when the choice was made, and the choice; a null Chosen means
    // nothing has been worked out yet.
    THtCanvasClass Ref = nullptr, Default = nullptr, Chosen = nullptr;
  };
  // One cache per thread, so it needs no lock.
  thread_local TChosen chosen;
  const THtCanvasClass ref = HtMetaRefCanvasClass, def = HtDefaultCanvasClass;
  if (chosen.Chosen && chosen.Ref == ref && chosen.Default == def) return chosen.Chosen;
  // Stays the answer when both classes are null or are themselves recording classes; otherwise the
  // reference class is preferred to the default.
  THtCanvasClass result = THtCanvas::ClassRef();
  // A reference that is itself a recording class would forward to itself forever.
  for (THtCanvasClass C : {ref, def})
    if (C && !dynamic_cast<const THtMetaCanvasMeta*>(C)) {
      result = C;
      break;
    }
  chosen = TChosen{ref, def, result};
  return result;
}

// NewPage casts to this class to find the list it records into.
THtPageClass THtMetaCanvasMeta::PageClass() const { return THtPageMeta::ClassRef(); }

THtCanvasFlags THtMetaCanvasMeta::GetFlags() const {
  // The mask clears bits 0 and 3 of the reference's flags and passes the rest on: raw 0x000F
  // becomes 0x0006.
  return THtCanvasFlags::FromRaw(RefCanvas()->GetFlags().Raw() & static_cast<uint16_t>(~9u));
}

// ---- The canvas ---------------------------------------------------------------------------------------------------

THtMetaCanvas::THtMetaCanvas() = default;

THtMetaCanvas::~THtMetaCanvas() {
  // The sheets refer to page records: they go before the pages do.
  FMultipages.clear();
  FSheetRecords.Clear();
  // Only a list made by BeginScene is deleted here; a page's list is freed with its page.
  if (FOwnsList) delete FList;
  FList = nullptr;
}

// The one way from the drawing calls into the current list. It takes ownership of Rec, which is
// released if there is no list and the call raises.
void THtMetaCanvas::Record(std::unique_ptr<THtMetaCanvasRec> Rec) {
  if (!FList) throw Exception(String(u"Recording canvas: drawing before BeginScene or BeginPaging"));
  FList->Add(std::move(Rec));
}

void THtMetaCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  // A list already in place, from an earlier scene or a page, is kept, and the new scene's records
  // are added behind it.
  if (!FList) {
    FList = new THtMetaList(true);
    FOwnsList = true;
  }
  // The list has to exist before these transforms, since recording a matrix without one raises. A
  // scale of 1 and a viewport at the origin add nothing.
  if (Scene.Scale != 1.0f) ScaleTransform(Scene.Scale, Scene.Scale);
  if (Scene.ViewPort.Left != 0 || Scene.ViewPort.Top != 0)
    TranslateTransform(static_cast<Single>(Scene.ViewPort.Left), static_cast<Single>(Scene.ViewPort.Top));
}

void THtMetaCanvas::SaveState() {
  THtCanvas::SaveState();
  // True stands for saving and false, in RestoreState, for restoring. BuildMultipages wraps pages
  // in the same pair.
  Record(std::make_unique<THtMetaStateRec>(true));
}

void THtMetaCanvas::RestoreState() {
  THtCanvas::RestoreState();
  Record(std::make_unique<THtMetaStateRec>(false));
}

void THtMetaCanvas::SetSmoothingMode(Boolean Smooth) { Record(std::make_unique<THtMetaSmoothingRec>(Smooth)); }

// Both clip forms share one record type: this one passes a null path, the other an empty rectangle
// along with its path.
void THtMetaCanvas::IntersectClip(const TRectF& R) { Record(std::make_unique<THtMetaClipRec>(R, nullptr)); }

void THtMetaCanvas::IntersectClip(THtPath* ClipPath) {
  Record(std::make_unique<THtMetaClipRec>(TRectF(), ClipPath));
}

void THtMetaCanvas::DrawPath(THtPen* Pen, THtPath* Path) {
  // The last argument separates outline from fill: false comes with a pen and no brush, true in
  // FillPath with a brush and no pen.
  Record(std::make_unique<THtMetaPathRec>(Path, nullptr, Pen, false));
}

void THtMetaCanvas::FillPath(THtBrush* Brush, THtPath* Path) {
  Record(std::make_unique<THtMetaPathRec>(Path, Brush, nullptr, true));
}

void THtMetaCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  Record(std::make_unique<THtMetaLineRec>(Pen, x1, y1, x2, y2));
}

void THtMetaCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  Record(std::make_unique<THtMetaEllipseRec>(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Record(std::make_unique<THtMetaEllipseRec>(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  Record(std::make_unique<THtMetaRectRec>(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  Record(std::make_unique<THtMetaRectRec>(X, Y, w, h, nullptr, Pen));
}

namespace {
std::unique_ptr<THtMetaRectRec> Rounded(const TRectF& R, Single RadiusX, Single RadiusY, const THtBrush* Brush,
                                        const THtPen* Pen) {
  // The record wants a corner and a size, so the edges are converted: left 10, top 20, right 110,
  // bottom 50 become 10, 20, 100, 30.
  auto Rec = std::make_unique<THtMetaRectRec>(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Brush, Pen);
  Rec->Rx = RadiusX;
  Rec->Ry = RadiusY;
  Rec->Rounded = true;
  return Rec;
}

// The part of s that a call draws: ALength characters from AFirstChar (a negative length: to the end).
StringView DrawnPart(StringView s, Integer AFirstChar, Integer ALength) {
  // AFirstChar counts from 1, and anything lower means the start. For "abcdef", 3 and 2 give "cd".
  const size_t First = AFirstChar < 1 ? 0 : static_cast<size_t>(AFirstChar) - 1;
  // A start at or past the end draws nothing; returning here also keeps substr from being called
  // with a position out of range.
  if (First >= s.size()) return StringView();
  return ALength < 0 ? s.substr(First) : s.substr(First, static_cast<size_t>(ALength));
}
}  // namespace

void THtMetaCanvas::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  Record(Rounded(R, RadiusX, RadiusY, nullptr, Pen));
}

void THtMetaCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  Record(Rounded(R, RadiusX, RadiusY, Brush, nullptr));
}

void THtMetaCanvas::DrawString(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               Integer AFirstChar, Integer ALength) {
  // Text that would be invisible, by zero opacity or a zero alpha byte in its colour, leaves no
  // record.
  if (ALength == 0 || TextStyle.Opacity == 0 || (TextStyle.Color >> 24) == 0) return;
  const StringView Part = DrawnPart(s, AFirstChar, ALength);
  if (Part.empty()) return;
  Record(std::make_unique<THtMetaTextRec>(Part, R, Font, TextStyle));
}

void THtMetaCanvas::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                 const std::vector<Single>& ASpacing, THtBrush* AFill, THtPen* AStroke,
                                 Integer AFirstChar, Integer ALength) {
  // Unlike DrawString this does not test the colour's alpha, because AFill or AStroke may paint
  // the text instead.
  if (ALength == 0 || TextStyle.Opacity == 0) return;
  const StringView Part = DrawnPart(s, AFirstChar, ALength);
  if (Part.empty()) return;
  Record(std::make_unique<THtMetaTextExRec>(Part, R, Font, TextStyle, ASpacing, AFill, AStroke));
}

void THtMetaCanvas::DrawLink(const TRectF& R, const String& Href, Boolean IsAnchor) {
  Record(std::make_unique<THtMetaLinkRec>(R, Href, IsAnchor));
}

void THtMetaCanvas::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  // Recorded first, so that if there is no list the exception leaves FCurrentMatrix unchanged.
  Record(std::make_unique<THtMetaMatrixRec>(M));
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

void THtMetaCanvas::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  Record(std::make_unique<THtMetaShadowRec>(Path, Props));
}

void THtMetaCanvas::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  // The source is the whole image at its size when recorded. A null image still makes a record,
  // with an empty source.
  const TRectF Source{0, 0, Image ? static_cast<Single>(Image->Width) : 0,
                      Image ? static_cast<Single>(Image->Height) : 0};
  Record(std::make_unique<THtMetaImageRec>(Image, Source, R, Opacity));
}

void THtMetaCanvas::FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                              const TElementBackground* Background, Single Opacity, Single Radius) {
  Record(std::make_unique<THtMetaFillImageRec>(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius));
}

void THtMetaCanvas::EndPaging() {
  THtCanvas::EndPaging();
  static constexpr StringView kPlaceholder = u"$$|$#";
  // Taken once paging has ended, when the number of pages is final.
  const String Total = IntToStr(PageCount());
  for (Integer p = 0; p < PageCount(); ++p) {
    auto* Page = dynamic_cast<THtPageMeta*>(GetPage(p));
    if (!Page) continue;
    THtMetaList& List = *Page->Meta;
    for (Integer i = 0; i < List.Count(); ++i) {
      THtMetaCanvasRec* Rec = List.GetRec(i);
      // Compares the exact class, so records of other classes, those of DrawStringEx among them,
      // keep their text as it is.
      if (Rec->ClassType() != THtMetaTextRec::ClassRef()) continue;
      String& Text = static_cast<THtMetaTextRec*>(Rec)->Text;
      if (Text.find(kPlaceholder) == String::npos) continue;
      String Replaced;
      size_t At = 0;
      // The search resumes behind the placeholder just found, so several in one text are handled
      // and inserted digits are not scanned again. With 12 pages "1 / $$|$#" becomes "1 / 12".
      for (size_t Found; (Found = Text.find(kPlaceholder, At)) != String::npos; At = Found + kPlaceholder.size())
        Replaced.append(Text, At, Found - At).append(Total);
      // Adds what follows the last placeholder.
      Replaced.append(Text, At, String::npos);
      Text = std::move(Replaced);
    }
  }
}

void THtMetaCanvas::NewPage(TCSSOrientation Orientation) {
  THtCanvas::NewPage(Orientation);
  auto* Page = dynamic_cast<THtPageMeta*>(fPages.back().get());
  if (!Page) return;  // a back-end's page class without records keeps recording where it was
  // The list BeginScene made is no longer reachable once the pages take over: it is freed here, once.
  if (FOwnsList) {
    delete FList;
    FOwnsList = false;
  }
  // The page owns this list. FOwnsList must be false by now, or the destructor would free the list
  // a second time.
  FList = Page->Meta.get();
}

void THtMetaCanvas::SavetoPDFStream(TStream& Stream) {
  // Looked up by name at run time, so PDF output depends on an exporter having been registered
  // under it.
  const THtPagedExporterClass Cls = THtPagedExporter::FindExporter(u"PDF");
  if (!Cls) throw Exception(String(u"PDF exporter not registered"));
  std::unique_ptr<THtPagedExporter> Exporter = Cls->CreateExporter();
  // The document is complete, EndDocument included, before it is written to the stream.
  ExportTo(*Exporter);
  Exporter->SavetoStream(Stream);
}

void THtMetaCanvas::BuildMultipages() {
  // Sheets are built afresh on each call. They go before FSheetRecords because they point into it.
  FMultipages.clear();
  FSheetRecords.Clear();
  // Counts below 1 are taken as 1, which also keeps the divisions and the remainder below from
  // dividing by zero.
  const Integer HP = std::max(FHPages, 1), VP = std::max(FVPages, 1);
  const Int64 N = Int64{HP} * VP;
  const double W = FPageWidthPixels, H = FPageHeightPixels;
  const bool Landscape = FMultipageOrientation == coLandscape;
  // a and b are the sheet's width and height: the page size, with the sides swapped if its
  // orientation differs from the one wanted. Pages of 794 x 1123 on a landscape sheet give a =
  // 1123 and b = 794.
  const double a = (Landscape == (W > H)) ? W : H;
  const double b = (Landscape == (W > H)) ? H : W;
  THtMetaList* Sheet = nullptr;
  for (Integer i = 0; i < PageCount(); ++i) {
    const Int64 c = i % N;
    if (c == 0) {
      FMultipages.push_back(std::make_unique<THtMetaList>(false));
      Sheet = FMultipages.back().get();
    }
    // One, two or four pages share a sheet the usual way; other counts get the largest scale at which HP pages fit
    // across the sheet and VP down it, so that they never overlap.
    double s;
    if (N == 4)
      s = 0.5;
    else if (N <= 2 || !(W > 0) || !(H > 0))
      s = W > H ? H / W : W / H;
    else
      s = std::min(a / (HP * W), b / (VP * H));
    THtMatrixData M;
    // Cells fill row by row: with HP = 3, c = 4 is column 1, row 1, and the offset is a / 3 across
    // and b / 2 down.
    M.Init(static_cast<Single>(s), 0, 0, static_cast<Single>(s), static_cast<Single>(a / HP * static_cast<double>(c % HP)),
           static_cast<Single>(b / VP * static_cast<double>(c / HP)));
    // FSheetRecords owns these three records and the sheet only lists them. Saving and restoring
    // around the page keeps its matrix from reaching the next cell.
    auto* Save = FSheetRecords.Add(std::make_unique<THtMetaStateRec>(true));
    auto* Matrix = FSheetRecords.Add(std::make_unique<THtMetaMatrixRec>(M));
    auto* Restore = FSheetRecords.Add(std::make_unique<THtMetaStateRec>(false));
    Sheet->Add(Save);
    Sheet->Add(Matrix);
    // A page of another class has no records to list, so its cell stays empty.
    if (auto* Page = dynamic_cast<THtPageMeta*>(GetPage(i)))
      for (Integer k = 0; k < Page->Meta->Count(); ++k) Sheet->Add(Page->Meta->GetRec(k));
    Sheet->Add(Restore);
  }
}

void THtMetaCanvas::ExportTo(THtPagedExporter& AExporter) {
  // Outside the try block, so a document that failed to begin is not ended. Once begun, it is
  // ended on success and on failure alike, and the exception goes on to the caller.
  AExporter.BeginDocument();
  try {
    ExportPages(AExporter);
  } catch (...) {
    AExporter.EndDocument();
    throw;
  }
  AExporter.EndDocument();
}

void THtMetaCanvas::ExportPages(THtPagedExporter& AExporter) {
  if (FMultipageOrientation == coDefault) {
    // Returns whether to go on: skipped pages answer true, while false from the exporter ends the
    // loop. With three pages, a PrintOrder of 2, 0, 9 renders the third and the first and passes
    // over 9.
    auto Render = [&](Integer Index) {
      // Entries that name no page are skipped.
      if (Index < 0 || Index >= PageCount()) return true;
      auto* Page = dynamic_cast<THtPageMeta*>(GetPage(Index));
      if (!Page || Page->Disabled) return true;
      return AExporter.RenderPage(Page->Meta.get(), Page->WidthPx, Page->HeightPx);
    };
    if (!PrintOrder.empty()) {
      for (Integer Index : PrintOrder)
        if (!Render(Index)) break;
    } else {
      for (Integer i = 0; i < PageCount(); ++i)
        if (!Render(i)) break;
    }
    return;
  }
  BuildMultipages();
  const Integer W = FPageWidthPixels, H = FPageHeightPixels;
  // The sheet is given to the exporter with the sides swapped when needed, matching the a and b
  // that BuildMultipages laid it out for.
  const bool Same = (FMultipageOrientation == coLandscape) == (W > H);
  for (const auto& Sheet : FMultipages)
    if (!AExporter.RenderPage(Sheet.get(), Same ? W : H, Same ? H : W)) break;
}

void THtMetaCanvas::AddPages(THtMetaCanvas& Source) {
  // Adding a canvas to itself would append to the very vector being walked.
  if (&Source == this) return;
  // Every page is checked first, so that a page of another class leaves both canvases as they were.
  for (const auto& Page : Source.fPages)
    if (!dynamic_cast<THtPageMeta*>(Page.get())) throw EInvalidCast(String(u"Invalid class typecast"));
  // Reserving first means no push_back below has to reallocate, so running out of memory shows up
  // before any page has moved.
  fPages.reserve(fPages.size() + Source.fPages.size());
  for (auto& Page : Source.fPages) {
    static_cast<THtPageMeta*>(Page.get())->Meta->Unify();
    fPages.push_back(std::move(Page));
  }
  // Only null pointers are left in the source after the moves.
  Source.fPages.clear();
  // Sheets built from the source's pages refer to records that now belong here; they are not kept.
  Source.FMultipages.clear();
  Source.FSheetRecords.Clear();
  // The source's current list may belong to a page that has just moved. With null, later drawing
  // on the source raises in Record instead of adding to this canvas's page; a list of its own is
  // kept.
  if (!Source.FOwnsList) Source.FList = nullptr;
}

}  // namespace ht

/*
 * Tracks which device rectangles need repainting, supplies the default class-level services of a
 * canvas, and draws basic shapes in terms of paths. A scene is set up with Init, gathers update
 * rectangles, and is then copied by BeginScene, which must run before drawing because it resets
 * the matrices and the state stack. Shape calls build a temporary path and pass it to DrawPath or
 * FillPath, which raise here, so a derived class has to supply them. Clear and the visibility
 * tests read the rectangles of the copied scene. Font lists, shared collections and the font
 * service outlive any one canvas, so they are guarded by locks or atomic pointers.
 */
#include "canvas/canvas.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "base/text_routines.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"

namespace ht {

HT_DEFINE_CLASS(THtTextObject)
HT_DEFINE_CLASS(THtShadowCache)
HT_DEFINE_CLASS(THtCanvas)

THtCanvasClass HtDefaultCanvasClass = nullptr;
THtCanvasClass HtMetaRefCanvasClass = nullptr;
THtCanvasClass HtGDICanvasClass = nullptr;

namespace {

[[noreturn]] void RaiseAbstractCall() { throw EAbstractError(String(u"Abstract Error")); }

// Saturates instead of wrapping: rectangle sums are made in Int64, and a result outside the
// Integer range becomes the nearest limit, so an edge cannot jump to the opposite sign.
Integer ClampToInteger(Int64 v) {
  return static_cast<Integer>(
      std::clamp<Int64>(v, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// Edges that only touch do not overlap.
bool Overlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

// The mutex is allocated once and never freed, so a thread still running during process exit can
// lock it after other statics are gone.
std::mutex& FontServiceLock() {
  static std::mutex* Lock = new std::mutex;
  return *Lock;
}

// Hands out the bare slot, so callers must hold FontServiceLock for as long as they use the
// reference.
IHtFontServicePtr& FontServiceRef() {
  static IHtFontServicePtr* Service = new IHtFontServicePtr;
  return *Service;
}

}  // namespace

TCriticalSection& FontListLock() {
  static TCriticalSection* Lock = new TCriticalSection;
  return *Lock;
}

// ---- Scene --------------------------------------------------------------------------------------------------------

void THtCanvasScene::Init(const TRect& AViewPort, TObject* ACanvas) {
  *this = THtCanvasScene();
  Canvas = ACanvas;
  ViewPort = AViewPort;
  // The clip starts as the whole viewport. AddUpdateRect only ever enlarges it, so it still covers
  // rectangles that stick out of the viewport.
  ClipRect = AViewPort;
}

// The sign is turned: a scroll position of 12.4 rounds to 12 and gives a delta of -12. The limits
// are symmetric (-INT32_MAX, not INT32_MIN) so that the negated value still fits an Integer.
Int64 THtCanvasScene::ScrollDeltaX() const { return -std::clamp<Int64>(Round(ScrollX), -INT32_MAX, INT32_MAX); }
Int64 THtCanvasScene::ScrollDeltaY() const { return -std::clamp<Int64>(Round(ScrollY), -INT32_MAX, INT32_MAX); }

// Callers get an empty list instead of a null check. Do not keep the reference across
// AddUpdateRect, which may replace the list or reallocate it.
const TRectArray& THtCanvasScene::Rects() const {
  static const TRectArray kNone;
  return UpdateRects ? *UpdateRects : kNone;
}

void THtCanvasScene::AddUpdateRect(const TRect& R) {
  if (R.Top >= R.Bottom || R.Left >= R.Right) return;
  if (!Overlap(R, ViewPort)) return;
  // Only containment in one single existing rectangle drops R. An area covered by two rectangles
  // together is still added, and existing rectangles that R covers stay in the list.
  for (const TRect& L : Rects())
    if (R.Left >= L.Left && R.Top >= L.Top && R.Right <= L.Right && R.Bottom <= L.Bottom) return;
  // Scenes are copied with a shared list, so it is duplicated before the append when another scene
  // holds it too. Without this step the new rectangle would also appear in the other copies.
  if (!UpdateRects)
    UpdateRects = std::make_shared<TRectArray>();
  else if (UpdateRects.use_count() > 1)
    UpdateRects = std::make_shared<TRectArray>(*UpdateRects);
  UpdateRects->push_back(R);
  ClipRect.Left = std::min(ClipRect.Left, R.Left);
  ClipRect.Top = std::min(ClipRect.Top, R.Top);
  ClipRect.Right = std::max(ClipRect.Right, R.Right);
  ClipRect.Bottom = std::max(ClipRect.Bottom, R.Bottom);
}

// Widens the rectangles in place, without the copying AddUpdateRect does, so each scene holding
// the same list sees the new edges. No edge is pushed outward past the viewport.
void THtCanvasScene::ExpandUpdateRects(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
  if (!UpdateRects) return;
  for (TRect& U : *UpdateRects) {
    U.Left = ClampToInteger(std::max<Int64>(ViewPort.Left, Int64{U.Left} - ALeft));
    U.Top = ClampToInteger(std::max<Int64>(ViewPort.Top, Int64{U.Top} - ATop));
    U.Right = ClampToInteger(std::min<Int64>(ViewPort.Right, Int64{U.Right} + ARight));
    U.Bottom = ClampToInteger(std::min<Int64>(ViewPort.Bottom, Int64{U.Bottom} + ABottom));
  }
}

void THtCanvasScene::AddScrollUpdateRects(Integer dx, Integer dy, Integer Width, Integer Height, Integer Stride,
                                          Byte*& psrc, Byte*& pdest) {
  // Negative sizes become 0 first, because the clamps below need a lower bound that is not above
  // the upper one.
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  // A move of the whole buffer or more copies nothing: the pointers stay inside the buffer.
  dx = std::clamp(dx, -Width, Width);
  dy = std::clamp(dy, -Height, Height);
  // Either pointer may be null, for a caller that wants only the rectangles; it then stays null.
  auto Move = [](Byte*& p, std::ptrdiff_t Bytes) {
    if (p) p += Bytes;
  };
  const std::ptrdiff_t Row = Stride;
  // Pixels take 4 bytes. With Width 100 and dx 10, pdest advances 40 bytes, so source column 0
  // lands in column 10. Areas that were already stale travel with the pixels, hence the existing
  // rectangles grow to the right by 10.
  if (dx > 0) {
    Move(pdest, std::ptrdiff_t{dx} * 4);
    ExpandUpdateRects(0, 0, dx, 0);
  } else if (dx < 0) {
    Move(psrc, -std::ptrdiff_t{dx} * 4);
    ExpandUpdateRects(-dx, 0, 0, 0);
  }
  // Each vertical branch moves a pointer forward in memory, whatever the row order. With Stride
  // 400 and dy 5, pdest advances 2000 bytes; with Stride -400, where rows run the other way, psrc
  // advances 2000 bytes instead.
  if (dy > 0) {
    if (Stride > 0)
      Move(pdest, Row * dy);
    else
      Move(psrc, -Row * dy);
    ExpandUpdateRects(0, 0, 0, dy);
  } else if (dy < 0) {
    if (Stride > 0)
      Move(psrc, -Row * dy);
    else
      Move(pdest, Row * dy);
    ExpandUpdateRects(0, -dy, 0, 0);
  }
  // The uncovered strips are added only after both expansions, as they already have their exact
  // size and would otherwise be widened too. With Width 100, dx 10 gives columns 0 to 10 and dx
  // -10 gives columns 90 to 100.
  if (dx > 0)
    AddUpdateRect(TRect{0, 0, dx, Height});
  else if (dx < 0)
    AddUpdateRect(TRect{Width + dx, 0, Width, Height});
  if (dy > 0)
    AddUpdateRect(TRect{0, 0, Width, dy});
  else if (dy < 0)
    AddUpdateRect(TRect{0, Height + dy, Width, Height});
}

// ---- Prepared text layouts, shadow cache ----------------------------------------------------------------------------

void THtTextObject::SetColor(Cardinal, Integer, Integer) { RaiseAbstractCall(); }
void THtTextObject::SetStyle(THtFontStyles, Integer, Integer, Cardinal, TCSSTextDecorationStyle) {
  RaiseAbstractCall();
}
void THtTextObject::SetAlignment(THAlign) { RaiseAbstractCall(); }

THtShadowCache::~THtShadowCache() = default;

// ---- Class-level operations ---------------------------------------------------------------------------------------

std::unique_ptr<THtCanvas> THtCanvasMeta::CreateCanvas() const { RaiseAbstract(); }
THtStringList& THtCanvasMeta::InstalledFontNames() const { RaiseAbstract(); }
// Base canvas code reaches the brush, pen, path and page classes through ClassType(), so
// overriding one of these getters changes what GetBrush, GetPen, the portable shapes and NewPage
// create.
THtBrushClass THtCanvasMeta::BrushClass() const { return THtBrush::ClassRef(); }
THtPenClass THtCanvasMeta::PenClass() const { return THtPen::ClassRef(); }
THtFontClass THtCanvasMeta::FontClass() const { return THtFont::ClassRef(); }
THtImageClass THtCanvasMeta::ImageClass() const { return THtImage::ClassRef(); }
THtPathClass THtCanvasMeta::PathClass() const { return THtCustomPath::ClassRef(); }
THtPageClass THtCanvasMeta::PageClass() const { return THtPage::ClassRef(); }
THtCanvasClass THtCanvasMeta::PrintCanvasClass() const { return this; }
THtBitmapClass THtCanvasMeta::BitmapClass() const { return THtBitmap::ClassRef(); }
THtFontCollection* THtCanvasMeta::SharedFontCollection() const { return nullptr; }

// The false marks a private collection that the caller owns; OwnSharedFontCollection passes true
// for the shared one.
std::unique_ptr<THtFontCollection> THtCanvasMeta::CreateFontCollection() const {
  return THtFontCollection::ClassRef()->Create(this, false);
}

THtCanvasFlags THtCanvasMeta::GetFlags() const {
  return THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
}

void THtCanvasMeta::GetFonts(TStringList&) const {}

Boolean THtCanvasMeta::HasFont(StringView FontName) const {
  TCriticalSectionGuard Guard(FontListLock());
  THtStringList& Names = InstalledFontNames();
  // An empty list is the only sign that it has not been filled. If GetFonts reports nothing, the
  // next call asks again.
  if (Names.Count() == 0) {
    TStringList Fonts;
    GetFonts(Fonts);
    for (Integer i = 0; i < Fonts.Count(); ++i) Names.AddObject(AnsiLowerCase(Fonts[i]), nullptr);
  }
  String Name = AnsiLowerCase(FontName);
  if (Names.Contains(Name)) return true;
  // The suffixes are tried once, in this order, and cuts add up. "Arial Bold Narrow" loses both
  // and becomes "arial", but "Arial Narrow Bold" loses only " bold", since " narrow" was tested
  // before it reached the end. Only the name left after the last cut is looked up, not the steps
  // between.
  static constexpr StringView kSuffixes[] = {u" narrow", u" black", u" bold",       u" extrabold",
                                             u" medium", u" light", u" extralight", u" regular"};
  for (StringView Suffix : kSuffixes)
    if (EndsWith(Name, Suffix)) Name.resize(Name.size() - Suffix.size());
  return Names.Contains(Name);
}

THtBytes THtCanvasMeta::ImageListItemtoBytes(TObject*, Integer) const { return THtBytes(); }

Single THtCanvasMeta::MeasureString(StringView, THtFont*, const THtTextStyle&, Single, Integer, Integer) const {
  RaiseAbstract();
}

void THtCanvasMeta::SplitString(StringView s, THtTextRuns& Runs, THtTextRunClass RunClass) const {
  SplitStringToRuns(s, Runs, RunClass);
}

// The whole string is compared with each generic name, so Family must hold a single family. A
// comma-separated list, or a name not in the table, is left as it is.
void THtCanvasMeta::DecodeFontFamily(String& Family) const {
  static constexpr struct {
    StringView Generic, Installed;
  } kFamilies[] = {
      {u"monospace", u"Courier New"}, {u"serif", u"Times New Roman"},        {u"times", u"Times New Roman"},
      {u"sans-serif", u"Arial"},      {u"system-ui", u"Segoe UI"},           {u"cursive", u"Lucida Calligraphy"},
      {u"fantasy", u"Harrington"},
  };
  for (const auto& F : kFamilies)
    if (SameText(Family, F.Generic)) {
      Family = String(F.Installed);
      return;
    }
}

Boolean THtCanvasMeta::PointInPath(Single, Single, const THtPath&) const { return false; }
Boolean THtCanvasMeta::PointOnPath(Single, Single, const THtPath&, Single) const { return false; }

// Lock-free creation: threads that arrive together may each build a list, but only one is
// published. The acquire load makes sure a thread that sees the pointer also sees the finished
// object.
THtStringList& THtCanvasMeta::OwnInstalledFontNames() const {
  THtStringList* List = FInstalledFontNames.load(std::memory_order_acquire);
  if (List) return *List;
  auto Made = std::make_unique<THtStringList>();
  // On success the atomic pointer takes over the list, which is never freed. On failure List
  // receives the winner's pointer and the unique_ptr destroys the spare one.
  if (FInstalledFontNames.compare_exchange_strong(List, Made.get(), std::memory_order_acq_rel))
    return *Made.release();
  return *List;  // another thread made it first
}

// Publishes in the same way as OwnInstalledFontNames. Cls matters only until a collection exists;
// a later call with a different class still gets the first one.
THtFontCollection* THtCanvasMeta::OwnSharedFontCollection(THtFontCollectionClass Cls) const {
  THtFontCollection* Collection = FSharedFontCollection.load(std::memory_order_acquire);
  if (Collection) return Collection;
  std::unique_ptr<THtFontCollection> Made = Cls->Create(this, true);
  if (FSharedFontCollection.compare_exchange_strong(Collection, Made.get(), std::memory_order_acq_rel))
    return Made.release();
  return Collection;
}

// ---- The canvas ---------------------------------------------------------------------------------------------------

THtCanvas::THtCanvas() = default;
THtCanvas::~THtCanvas() = default;

void THtCanvas::Abstract() const { RaiseAbstractCall(); }

// Index is 0-based, although the number NewPage gives a page starts at 1. The canvas keeps
// ownership, and BeginPaging destroys the pages, so do not hold the pointer across it.
THtPage* THtCanvas::GetPage(Integer Index) const {
  if (Index < 0 || Index >= PageCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return fPages[static_cast<size_t>(Index)].get();
}


void THtCanvas::BeginScene(const THtCanvasScene& AScene) {
  // The copy shares the update list with the caller's scene, so the widening below shows there as
  // well.
  Scene = AScene;
  // Only the index is reset; the entries stay allocated for SaveState to reuse.
  FStateStackIndex = -1;
  // The base leaves the current matrix reset and does not apply RootMatrix to it.
  FCurrentMatrix.Reset();
  InitialMatrix.Reset();
  RootMatrix.Reset();
  RootMatrix.Translate(static_cast<Single>(Scene.ViewPort.Left) + Scene.OffsetX,
                       static_cast<Single>(Scene.ViewPort.Top) + Scene.OffsetY);
  if (Scene.Scale != 1) RootMatrix.Scale(Scene.Scale, Scene.Scale);
  // The strip a scroll uncovered: widen every update rectangle toward it (the deltas are held to the Integer range,
  // so that the sums below stay in range).
  const Int64 dx = Scene.ScrollDeltaX(), dy = Scene.ScrollDeltaY();
  // Without a list, Clear and CanvasRectInView work with the whole ClipRect, so there is nothing
  // to widen.
  if ((dx == 0 && dy == 0) || !Scene.UpdateRects) return;
  for (TRect& U : *Scene.UpdateRects) {
    // With ScrollX 15, dx is -15 and a rectangle starting at 40 now starts at 25. A delta of 0
    // takes the else branch, where it only lifts a negative edge to 0.
    if (dx > 0)
      U.Right = ClampToInteger(std::min<Int64>(Scene.ViewPort.Right, U.Right + dx));
    else
      U.Left = ClampToInteger(std::max<Int64>(0, U.Left + dx));
    if (dy > 0)
      U.Bottom = ClampToInteger(std::min<Int64>(Scene.ViewPort.Bottom, U.Bottom + dy));
    else
      U.Top = ClampToInteger(std::max<Int64>(0, U.Top + dy));
  }
}

void THtCanvas::CachedDraw(TObject*, const TRect&, Single, Single, Cardinal, Single) {}

void THtCanvas::SaveState() {
  // The cast to a signed type matters: on an empty stack the test is -1 >= -1 and an entry is
  // added, while an unsigned size minus 1 would wrap. After a matching restore the index is -1
  // with one entry left, and that entry is used again.
  if (FStateStackIndex >= static_cast<Integer>(FStateStack.size()) - 1) FStateStack.emplace_back();
  ++FStateStackIndex;
  FStateStack[static_cast<size_t>(FStateStackIndex)].M = FCurrentMatrix;
}

void THtCanvas::RestoreState() {
  if (FStateStackIndex < 0) return;
  FCurrentMatrix = FStateStack[static_cast<size_t>(FStateStackIndex)].M;
  --FStateStackIndex;
}

void THtCanvas::DrawPath(THtPen*, THtPath*) { Abstract(); }
void THtCanvas::FillPath(THtBrush*, THtPath*) { Abstract(); }

// The path lives only for this call, as in the other portable shapes, and is freed even if
// DrawPath raises. An implementation of DrawPath or FillPath must therefore not keep the pointer.
void THtCanvas::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddLine(x1, y1, x2, y2);
  DrawPath(Pen, Path.get());
}

void THtCanvas::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
  DrawPath(Pen, Path.get());
}

void THtCanvas::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  // The sweep runs 0.4 degrees past a full turn, so the end of the arc overlaps its start before
  // the figure is closed. DrawEllipse uses exactly 360.
  Path->AddArc(X, Y, w, h, 0, 360.4f, 1.0f);
  Path->CloseFigure();
  FillPath(Brush, Path.get());
}

void THtCanvas::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddArc(X, Y, w, h, 0, 360, 1.0f);
  Path->CloseFigure();
  DrawPath(Pen, Path.get());
}

void THtCanvas::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddRectangle(X, Y, w, h);
  FillPath(Brush, Path.get());
}

void THtCanvas::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddRectangle(X, Y, w, h);
  DrawPath(Pen, Path.get());
}


void THtCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  // Goes through the virtual FillRectangle, so a native override serves this case. A single zero
  // radius still takes the path route.
  if (RadiusX == 0 && RadiusY == 0) {
    FillRectangle(Brush, R);
    return;
  }
  std::unique_ptr<THtPath> Path = ClassType()->PathClass()->Create(false);
  Path->AddRoundRect(R, RadiusX, RadiusY);
  FillPath(Brush, Path.get());
}


void THtCanvas::DrawString(StringView, const TRectF&, THtFont*, const THtTextStyle&, Integer, Integer) {
  Abstract();
}

void THtCanvas::DrawStringEx(StringView s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             const std::vector<Single>&, THtBrush*, THtPen*, Integer AFirstChar, Integer ALength) {
  DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
}

std::unique_ptr<THtTextObject> THtCanvas::CreateTextObject(StringView, THtFont*, const THtTextStyle&, const TRectF&,
                                                           Integer, Integer) {
  return nullptr;
}

void THtCanvas::DrawTextObject(THtTextObject*, const TRectF&, THtFont*) {}
void THtCanvas::DrawLink(const TRectF&, const String&, Boolean) {}
void THtCanvas::BeginLink(const String&, const String&) {}

// All three transform helpers end in the virtual MatrixTransform, so an override of that one
// method sees each change they make. A neutral scale or translation is dropped before it gets
// there; a rotation by 0 is not.
void THtCanvas::ScaleTransform(Single XScale, Single YScale) {
  if (XScale == 1 && YScale == 1) return;
  THtMatrixData M;
  M.Init(XScale, 0, 0, YScale, 0, 0);
  MatrixTransform(M, true);
}

void THtCanvas::TranslateTransform(Single XOffset, Single YOffset) {
  if (XOffset == 0 && YOffset == 0) return;
  THtMatrixData M;
  M.Init(1, 0, 0, 1, XOffset, YOffset);
  MatrixTransform(M, true);
}

void THtCanvas::RotateTransform(Single Angle) {
  THtMatrixData M;
  M.CreateRotation(Angle);
  MatrixTransform(M, true);
}

void THtCanvas::MatrixTransform(const THtMatrixData& M, Boolean Add) {
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

void THtCanvas::BlurRect(const TRectF&, THtPath*, Single) {}
void THtCanvas::DrawBitmap(THtBitmap*, const TRectF&, const TRect&, Single) {}

THtPen* THtCanvas::GetPen(Cardinal AColor, Single AWidth) {
  if (FPen) {
    // The previous user may have left other joins, caps or dashes on this shared object, so they
    // are put back on each request. The same object is returned each time, and a pen still held
    // from an earlier call changes as well.
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    FPen->SetLineJoin(ljMiter);
    FPen->SetLineCap(lcFlat);
    FPen->SetStyle(hpsSolid);
    FPen->SetDashes({});
  } else {
    FPen = ClassType()->PenClass()->Create(AColor, AWidth);
  }
  return FPen.get();
}

THtBrush* THtCanvas::GetBrush(Cardinal AColor) {
  if (FSolidBrush)
    FSolidBrush->SetColor(AColor);
  else
    FSolidBrush = ClassType()->BrushClass()->Create(AColor);
  return FSolidBrush.get();
}

void THtCanvas::SetImageColorMatrix(const THtColorMatrix& CM) {
  if (!FImageColorMatrix) FImageColorMatrix = std::make_unique<THtColorMatrix>();
  *FImageColorMatrix = CM;
}

// The pixel size uses FDPI as it is at this moment: 210 mm at 96 DPI gives 794 pixels. SetDPI does
// not recompute it.
void THtCanvas::SetPageWidthMM(Single Value) {
  FPageWidthMM = Value;
  FPageWidthPixels = PixelsForMM(Value, FDPI);
}

void THtCanvas::SetPageHeightMM(Single Value) {
  FPageHeightMM = Value;
  FPageHeightPixels = PixelsForMM(Value, FDPI);
}

void THtCanvas::BeginPaging(Single APageWidthMM, Single APageHeightMM, Integer ADPI) {
  // The DPI has to be stored before the two setters run, since they derive the pixel sizes from
  // it.
  FDPI = ADPI;
  SetPageWidthMM(APageWidthMM);
  SetPageHeightMM(APageHeightMM);
  FPaged = true;
  fPages.clear();
  NewPage(coDefault);
}

void THtCanvas::NewPage(TCSSOrientation Orientation) {
  const Integer N = PageCount() + 1;
  std::unique_ptr<THtPage> Page;
  // Both comparisons are strict, so a square page is never turned. With 297 by 210 mm and
  // coPortrait, the page becomes 210 by 297, and the canvas keeps that size for the pages that
  // follow.
  if ((Orientation == coPortrait && FPageWidthMM > FPageHeightMM) ||
      (Orientation == coLandscape && FPageWidthMM < FPageHeightMM)) {
    Page = ClassType()->PageClass()->Create(FPageHeightMM, FPageWidthMM, N, FDPI);
    // The old width is saved because the next call overwrites FPageWidthMM.
    const Single W = FPageWidthMM;
    SetPageWidthMM(FPageHeightMM);
    SetPageHeightMM(W);
  } else {
    Page = ClassType()->PageClass()->Create(FPageWidthMM, FPageHeightMM, N, FDPI);
  }
  fPages.push_back(std::move(Page));
}

Boolean THtCanvas::Print(TObject*, const String&) { return false; }

void THtCanvas::SavetoPDF(const String& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SavetoPDFStream(Stream);
}

// Adding both terms keeps the scale readable under quarter turns: at scale 2 turned by 90 degrees
// m11 is 0 and m12 is 2 in size. At angles between, the sum is larger, about 2.83 at 45 degrees.
Single THtCanvas::CurrentScale() const { return std::fabs(FCurrentMatrix.m11()) + std::fabs(FCurrentMatrix.m12()); }

void THtCanvas::Clear(Cardinal AColor) {
  // The rectangles are in device pixels but FillRectangle takes user space. At scale 2, a device
  // area of 100 by 50 is passed as 50 by 25, and the current matrix brings it back to 100 by 50.
  THtMatrixData Inverse = FCurrentMatrix;
  Inverse.Inverse();
  // A copy: a back-end's fill must not see the list change under it.
  const TRectArray Rects = Scene.Rects().empty() ? TRectArray{Scene.ClipRect} : Scene.Rects();
  for (const TRect& U : Rects) FillRectangle(GetBrush(AColor), Inverse.TransformRect(RectToRectF(U)));
}

Boolean THtCanvas::FastScale(const THtCanvasScene&, const TRectF&) { return false; }

Integer THtCanvas::Scale(Single X) const { return ClampToInteger(Round(static_cast<double>(X * Scene.Scale))); }

Boolean THtCanvas::CanvasRectInView(const TRect& R) const {
  if (!Overlap(R, Scene.ClipRect)) return false;
  const TRectArray& Rects = Scene.Rects();
  // No update rectangles means the whole ClipRect is to be painted, not that nothing is.
  if (Rects.empty()) return true;
  return std::any_of(Rects.begin(), Rects.end(), [&R](const TRect& U) { return Overlap(R, U); });
}

Boolean THtCanvas::DocumentRectInView(const TRectF& R) const {
  const TRectF T = FCurrentMatrix.TransformRect(R);
  // Moving each edge out by half a pixel before rounding keeps partly covered pixels: 10.8 to 20.2
  // becomes 10 to 21.
  const TRect D{ClampToInteger(Round(T.Left - 0.5f)), ClampToInteger(Round(T.Top - 0.5f)),
                ClampToInteger(Round(T.Right + 0.5f)), ClampToInteger(Round(T.Bottom + 0.5f))};
  return CanvasRectInView(D);
}

void THtCanvas::RegisterFontService(IHtFontServicePtr AFontService) {
  std::lock_guard<std::mutex> Guard(FontServiceLock());
  // Replaces the earlier service; a null pointer unregisters it. If this drops the last reference,
  // the old service's destructor runs with the lock held, so it must not call FontService or
  // RegisterFontService, as the mutex is not recursive.
  FontServiceRef() = std::move(AFontService);
}

IHtFontServicePtr THtCanvas::FontService() {
  std::lock_guard<std::mutex> Guard(FontServiceLock());
  // Returns a counted reference taken under the lock, so the service stays alive for the caller
  // even if another thread replaces it meanwhile.
  return FontServiceRef();
}

}  // namespace ht

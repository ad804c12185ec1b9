// Pictures and inline frames. The picture of an "img" belongs to the document's image cache: the element only
// points at it, so a URL change or a new canvas class simply drops the pointer and the next size query or paint
// asks the document again.
#include "elements/image_element.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>

#include "base/base64.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "canvas/canvas.h"
#include "canvas/document_converters.h"
#include "canvas/fonts.h"
#include "canvas/images.h"
#include "canvas/path.h"
#include "canvas/pixels/bitmap_data.h"
#include "canvas/pixels/raster_routines.h"
#include "canvas/recording/meta_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/html_global.h"
#include "document/load_budget.h"
#include "layout/element_layout_helpers.h"
#include "layout/element_style.h"
#include "layout/paint_walk.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(TImageElement)
HT_DEFINE_CLASS(TIFrameElement)

namespace {

Boolean DeclaresProperty(const TBaseElementStyle* S, TCSSProperty P) {
  return S && S->PropertySet[static_cast<size_t>(P)];
}

Boolean DeclaresRadius(const TBaseElementStyle* S) {
  return DeclaresProperty(S, cspBorderTopLeftradius) || DeclaresProperty(S, cspBorderTopRightRadius) ||
         DeclaresProperty(S, cspBorderBottomLeftRadius) || DeclaresProperty(S, cspBorderBottomRightRadius);
}

// The picture's size is known: decoded pixels, or a recorded picture (an SVG one), which the canvas draws as it
// draws a background's. A picture still with the loader (state 1) is the loader's: not read meanwhile.
Boolean Decoded(THtImage* I) {
  if (!I || I->LoadState.load(std::memory_order_acquire) == 1) return false;
  return I->HasData() && I->Width > 0 && I->Height > 0;
}

Boolean CssSet(TMeasure M) { return !M.GetAuto(); }

// The number of an "hspace" or "vspace" attribute, trimmed; empty unless it is made of digits, signs and points
// only. The value goes into a declaration as it is: anything else could end it and add declarations of its own.
String SpacingNumber(const String& Value) {
  const String n = Trim(Value);
  for (Char c : n)
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+')) return String();
  return n;
}

// The platform's highlight colour as a colour value (a system colour).
constexpr Integer clHighlight = static_cast<Integer>(0xFF000000u | static_cast<Cardinal>(COLOR_HIGHLIGHT));

}  // namespace

// ---- Attributes -------------------------------------------------------------------------------------------------------

void TImageElement::SetUrl(const String& Value) {
  if (Value != FUrl) {
    if (HI) {
      HI = nullptr;
      if (Document) Document->NeedRecalc = true;
    }
    InlinePrefix.clear();
  }
  FUrl = Value;
  StoreSrc(Value);
  StyleChanged(false);
}

// The picture belongs to the image cache of the document left, which frees it with the cache: the new document is
// asked again.
void TImageElement::MovedToDocument(THtDocument*) { HI = nullptr; }

void TImageElement::StoreSrc(const String& Value) { EnsureAttributes()->SetAttribute(u"src", Value); }

Boolean TImageElement::Embedded() const { return !InlinePrefix.empty() || StrStartsWith(TrimLeft(FUrl), u"data:"); }

void TImageElement::ParseAttribute(const String& Param, const String& Value) {
  const String old = FUrl;
  if (SameText(Param, u"src") || SameText(Param, u"xlink:href")) {
    FUrl = TrimLeft(Value);
    // A data URL's payload is Base64 or raw text, where "%" means nothing.
    if (!StrStartsWith(FUrl, u"data:")) FUrl = URLDecode(FUrl);
    if (SameText(Param, u"src") && FUrl.size() < 1000) StoreContent(this, FUrl);
  } else if (SameText(Param, u"hspace")) {
    if (const String n = SpacingNumber(Value); !n.empty()) {
      AddVirtualCSS(u"margin-left: " + n + u"px;");
      AddVirtualCSS(u"margin-right: " + n + u"px;");
    }
  } else if (SameText(Param, u"vspace")) {
    if (const String n = SpacingNumber(Value); !n.empty()) {
      AddVirtualCSS(u"margin-top: " + n + u"px;");
      AddVirtualCSS(u"margin-bottom: " + n + u"px;");
    }
  } else if (SameText(Param, u"border")) {
    // Mail clients frame pictures with border="1" (and unframe linked ones with border="0"): a solid border that
    // wide, in the text colour, as browsers draw it. Only plain digits become a declaration.
    const String n = Trim(Value);
    const bool digits = !n.empty() && n.size() <= 4 &&
                        std::all_of(n.begin(), n.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
    if (digits) AddVirtualCSS(u"border: " + n + u"px solid;");
  }
  if (FUrl != old && HI) {
    HI = nullptr;
    if (Document) Document->NeedRecalc = true;
    InlinePrefix.clear();
  }
  inherited::ParseAttribute(Param, Value);
}

// ---- Loading ------------------------------------------------------------------------------------------------------

void TImageElement::LoadImage() {
  if (FUrl.empty() && !Content().empty()) FUrl = TrimLeft(Content());
  if (FUrl.empty() || !Document) return;
  const THtCanvasClass cls = Document->CanvasClass();
  const Boolean urlOnly = cls && cls->GetFlags().Contains(hcfSupportsImageRef);
  HI = Document->GetImage(FUrl, this, urlOnly);
  if (!HI) {
    FUrl.clear();
    return;
  }
  if (StrStartsWith(TrimLeft(FUrl), u"data:")) {
    const String url = TrimLeft(FUrl);
    const size_t comma = url.find(u',');
    InlinePrefix = comma == String::npos ? url : url.substr(0, comma + 1);
    // The bytes live in the picture; they are written back as a data URL only while HTML is written.
    StoreSrc(String());
  }
}

Boolean TImageElement::Loaded() { return Decoded(HI); }

TObject* TImageElement::InternalObject() { return HI; }

void TImageElement::ClearJointMatrices() {
  inherited::ClearJointMatrices();
  HI = nullptr;
}

Boolean TImageElement::CalcLayout() {
  const Boolean result = inherited::CalcLayout();
  // The line layout of the own flow measures text content, which a picture has none of: the content size is the
  // content box the box step gave the picture.
  ContentWidth = InnerWidth;
  ContentHeight = InnerHeight;
  return result;
}

Boolean TImageElement::CalcStyle(TCSSStyleSheet* Styles) {
  const Boolean result = inherited::CalcStyle(Styles);
  if (TElementStyle* s = Style(); s && s->Display() == dsInline) s->SetDisplay(dsInlineBlock);
  return result;
}

// ---- Intrinsic size -----------------------------------------------------------------------------------------------

Boolean TImageElement::HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) {
  HasRatio = false;
  TElementStyle* s = Style();
  if (s && s->Display() == dsNone) return false;
  if (!HI && Document) {
    if (!Document->LazyImageLoading)
      LoadImage();
    else if (Document->Paged && s && s->Width().Relative() && s->Height().Relative())
      LoadImage();
  }
  if (Decoded(HI)) {
    Width = HI->Width;
    Height = HI->Height;
    HasRatio = true;
    return true;
  }
  // Without a picture size the CSS size (or nothing yet) is the content size.
  if ((s && CssSet(s->Width())) || (HI && HI->LoadState.load(std::memory_order_acquire) != 3)) {
    CalcIntrinsicSize();
    return false;
  }
  Width = Height = 16;
  ContentWidth = ContentHeight = 16;
  return true;
}

void TImageElement::CalcIntrinsicSize() {
  TElementStyle* s = Style();
  if (!s) return;
  double ratio = 1;
  const Boolean decoded = Decoded(HI);
  TMeasure w = s->Width(), h = s->Height();
  const Boolean wSet = CssSet(w), hSet = CssSet(h);
  const Boolean known = decoded || (wSet && hSet);
  if (decoded) {
    const double zoom = static_cast<double>(s->Zoom) * (Document ? Document->FZoom : 1);
    ContentWidth = static_cast<Single>(HI->Width * zoom);
    ContentHeight = static_cast<Single>(HI->Height * zoom);
    if (ContentHeight > 0.01) ratio = static_cast<double>(ContentWidth) / ContentHeight;
  }
  if (wSet) {
    ContentWidth = w.ToPixels();
    if (!hSet && decoded) ContentHeight = static_cast<Single>(ContentWidth / ratio);
  }
  if (hSet) {
    ContentHeight = static_cast<Single>(h.ToIntPixels());
    if (!wSet && decoded) ContentWidth = static_cast<Single>(ContentHeight * ratio);
  }
  if (TMeasure mh = s->MaxHeight(); CssSet(mh) && known) {
    ContentHeight = std::min(ContentHeight, static_cast<Single>(mh.ToIntPixels()));
    if (!wSet) ContentWidth = static_cast<Single>(ContentHeight * ratio);
  }
  if (TMeasure mw = s->MaxWidth(); CssSet(mw) && known) {
    ContentWidth = std::min(ContentWidth, static_cast<Single>(mw.ToIntPixels()));
    if (ratio != 0 && !hSet) ContentHeight = static_cast<Single>(ContentWidth / ratio);
  }
  if (ContentWidth == 0 && (!HI || HI->LoadState.load(std::memory_order_acquire) == 3))
    ContentWidth = ContentHeight = 16;
}

// ---- Painting -----------------------------------------------------------------------------------------------------

void TImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  FPaintBorder = false;
  inherited::DrawInline(Flow, DI);
  FPaintBorder = true;
  if (Flags.Contains(efHasBorder) && IsInView(DI.CX, DI.CY)) DrawBorder(DI);
}

void TImageElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  if (IsPaged(this)) {
    CalcIntrinsicSize();
    OuterRect.Right = OuterRect.Left + ContentWidth;
    OuterRect.Bottom = OuterRect.Top + ContentHeight;
  }
  FPaintBorder = false;
  inherited::DrawBlock(Flow, DI);
  FPaintBorder = true;
  if (Flags.Contains(efHasBorder)) DrawBorder(DI);
}

void TImageElement::DrawBorder(const THtDrawInfo& DI) {
  if (FPaintBorder) inherited::DrawBorder(DI);
}

void TImageElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  TElementStyle* s = Style();
  if (s && DI.ZIndex == s->ZIndex) DrawImage(InnerRect(), DI);
}

namespace {

// The document's selection covers the element and is shown.
Boolean ShowsSelected(TElement* E) {
  THtDocument* doc = E->Document;
  return doc && doc->Selection && !doc->Selection->Empty() && !doc->HideSelection && doc->Selection->InSelection(E);
}

}  // namespace

void TImageElement::DrawImage(TRectF R, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  THtCanvas* surface = SurfaceOf(this);
  if (!doc || !s || !surface || !doc->ShowImages) return;
  const auto askRelayout = [&] {
    if (s->Position() != epAbsolute && s->Position() != epFixed) doc->NeedRecalc = true;
    doc->NeedRepaint = true;
    CalcIntrinsicSize();
  };
  // The picture arrived after the layout gave the box no height.
  if (InnerHeight == 0 && Decoded(HI)) askRelayout();
  R = Shifted(R, DI.CX, DI.CY);
  const TRectF box{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight};
  if (!surface->DocumentRectInView(box)) return;
  if (!HI && doc->LazyImageLoading) {
    LoadImage();
    if (HI) askRelayout();
  }
  const THtCanvasFlags flags = doc->CanvasClass() ? doc->CanvasClass()->GetFlags() : THtCanvasFlags();
  const Single opacity = s->CalculatedOpacity;
  if (HI && (Decoded(HI) || flags.Contains(hcfSupportsImageRef))) {
    if (HI->Animated) doc->Flags.Include(efHasAnimatedImages);
    {
      std::unique_ptr<TSavedState> clip;
      if (s->BorderPresent() || DeclaresRadius(s)) {
        clip = std::make_unique<TSavedState>(surface);
        std::unique_ptr<THtPath> path = CreateBorderPath(Shifted(BorderRect(), DI.CX, DI.CY), true);
        if (path) surface->IntersectClip(path.get());
      }
      if (ContentWidth > 0 && ContentHeight > 0)
        surface->DrawImage(HI, box, Flags.Contains(efDragMoved) ? 0.2f : opacity);
    }
    if (ShowsSelected(this)) {
      if (doc->BlendedSelection)
        doc->AddSelectionRect(box);
      else
        surface->FillRectangle(surface->GetBrush((ColorToARGB(nullptr, clHighlight) & 0x00FFFFFFu) | 0x30000000u),
                               box);
    }
  } else if (ContentWidth > 0 && ContentHeight > 0 && !OpacityIsZero(opacity) && opacity > 0 &&
             ((!doc->BackgroundImageLoading && !doc->Paged) || !HI ||
              HI->LoadState.load(std::memory_order_acquire) == 3)) {
    DrawPlaceholder(box);
  }
  if (doc->SizingElement == this) DrawSizingImage(DI);
}

void TImageElement::DrawPlaceholder(const TRectF& R) {
  THtCanvas* surface = SurfaceOf(this);
  if (!surface) return;
  THtPen* pen = surface->GetPen(0xFFDDDDDDu, 1);
  if (R.Right - R.Left > 20 || R.Bottom - R.Top > 20) pen->SetStyle(hpsDash);
  const THtMatrixData* m = surface->CurrentMatrix();
  // Under a strong zoom an outline would be a thin frame around a large empty area: the box is filled instead.
  if (m->m11() + m->m22() < 10)
    surface->DrawRectangle(pen, R);
  else
    surface->FillRectangle(surface->GetBrush(0x50505050u), R);
  pen->SetStyle(hpsSolid);
}

// ---- Writing HTML -------------------------------------------------------------------------------------------------

template <class Fn>
void TImageElement::WithDataUrl(Fn&& Write) {
  if (InlinePrefix.empty()) {
    Write();
    return;
  }
  // A Base64 payload is written from the picture's bytes. Anything else goes out as the URL it came as: a text
  // payload ("utf8," or percent-escaped) re-encoded as Base64 under its own prefix would read back as other bytes,
  // and a picture without file bytes (a rendered SVG, one that is not decoded, none since a canvas change) would be
  // written with an empty "src".
  const Boolean base64 = InlinePrefix.size() >= 8 && SameText(StringView(InlinePrefix).substr(InlinePrefix.size() - 8),
                                                              u";base64,");
  String url;
  if (base64 && HI && HI->LoadState.load(std::memory_order_acquire) != 1 && HI->GetStream()) {
    const THtBytes bytes = HI->GetBytes();
    if (!bytes.empty()) url = InlinePrefix + FastBase64Encode(bytes);
  }
  if (url.empty() && StrStartsWith(TrimLeft(FUrl), u"data:")) url = TrimLeft(FUrl);
  if (url.empty()) {
    Write();
    return;
  }
  StoreSrc(url);
  struct TEmpty {
    TImageElement* E;
    ~TEmpty() { E->StoreSrc(String()); }
  } empty{this};
  Write();
}

void TImageElement::FastInnerHTML(TFastString& FS) {
  WithDataUrl([&] { inherited::FastInnerHTML(FS); });
}

void TImageElement::FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  WithDataUrl([&] { inherited::FastFormattedHTML(FS, Level, Spaces, AfterBlock); });
}

String TImageElement::GetRawInnerText() { return u" "; }

// ---- Resizing and cropping ----------------------------------------------------------------------------------------

void TImageElement::ApplyUserSize() {
  THtDocument* doc = Document;
  if (doc && doc->FCropMark) {
    ApplyCrop();
  } else if (TElementStyle* s = Style()) {
    const auto side = [&](Integer User, TMeasure M, Single Content) -> Integer {
      if (User > 0) return User;
      if (!CssSet(M) && Content != 0) return RoundFinitePx(Content);
      return 0;
    };
    const Integer w = side(GetUserWidth(), s->Width(), ContentWidth);
    const Integer h = side(GetUserHeight(), s->Height(), ContentHeight);
    if (w > 0) {
      AddCSS(u"width:" + IntToStr(w) + u"px;", true);
      SetAttribute(u"width", IntToStr(w));
    }
    if (h > 0) {
      AddCSS(u"height:" + IntToStr(h) + u"px;", true);
      SetAttribute(u"height", IntToStr(h));
    }
    SetUserWidth(0);
    SetUserHeight(0);
    NotifyParent(this, 1, 0);
    EndSizing();
    return;
  }
  SetUserWidth(0);
  SetUserHeight(0);
  EndSizing();
}

void TImageElement::ApplyCrop() {
  THtDocument* doc = Document;
  const TRectF o = OuterRect;
  const TRectF sz = SizingRect();
  const TRectF c{std::max(o.Left, sz.Left), std::max(o.Top, sz.Top), std::min(o.Right, sz.Right),
                 std::min(o.Bottom, sz.Bottom)};
  const Single ow = o.Right - o.Left, oh = o.Bottom - o.Top;
  const Single cw = c.Right - c.Left, ch = c.Bottom - c.Top;
  // A drag that ends within a pixel of where it began is no crop.
  if (std::fabs(cw - ow) <= 1 && std::fabs(ch - oh) <= 1) return;
  if (!doc || !Decoded(HI) || ow <= 0 || oh <= 0 || cw <= 0 || ch <= 0) return;
  std::shared_ptr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  if (!conv) return;
  const double sx = static_cast<double>(HI->Width) / ow, sy = static_cast<double>(HI->Height) / oh;
  const TRect px{RoundFinitePx((c.Left - o.Left) * sx), RoundFinitePx((c.Top - o.Top) * sy), RoundFinitePx((c.Right - o.Left) * sx),
                 RoundFinitePx((c.Bottom - o.Top) * sy)};
  const THtBytes bytes = HI->GetBytes();
  if (bytes.empty()) return;
  std::unique_ptr<THtBitmapData> bitmap;
  try {
    switch (HI->Kind) {
      case 2: {
        // A BMP file: its 14-byte file header, then the DIB.
        if (bytes.size() <= 14) return;
        TBytesStream st(THtBytes(bytes.begin() + 14, bytes.end()));
        bitmap = std::make_unique<THtBitmapData>(0, 0, 24);
        bitmap->LoadfromDIB(st, THtBytesRef(), 24, true);
        break;
      }
      case 3: bitmap = conv->DecodeJPEG(bytes); break;
      case 4: bitmap = conv->DecodePNG(bytes); break;
      case 5: bitmap = conv->DecodeGIF(bytes); break;
      default: return;
    }
    if (!bitmap) return;
    bitmap->Crop(px);
    const THtBytes png = conv->EncodePNG(*bitmap);
    if (png.empty()) return;
    InlinePrefix = u"data:image/png;base64,";
    FUrl = InlinePrefix + FastBase64Encode(png);
    HI = doc->GetImage(FUrl, this, false);
    StoreSrc(String());
    doc->NeedRecalc = true;
  } catch (const Exception&) {
    // A picture the converter cannot read stays as it was.
  }
}

void TImageElement::DrawSizingImage(const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  THtCanvas* surface = SurfaceOf(this);
  if (!doc || !surface) return;
  TRectF S = Shifted(SizingRect(), SurfaceLeft(), SurfaceTop());
  if (!Decoded(HI)) return;
  if (!doc->FCropMark) {
    surface->DrawImage(HI, S, 0.5f);
    return;
  }
  // The border box clockwise, then the crop rectangle the other way: the even fill veils what the crop drops.
  const TRectF b = Shifted(BorderRect(), DI.CX, DI.CY);
  std::unique_ptr<THtPath> path = doc->CanvasClass()->PathClass()->Create(false);
  path->MoveTo(b.Left, b.Top);
  path->LineTo(b.Right, b.Top);
  path->LineTo(b.Right, b.Bottom);
  path->LineTo(b.Left, b.Bottom);
  path->LineTo(b.Left, b.Top);
  path->LineTo(S.Left, S.Top);
  path->LineTo(S.Left, S.Bottom);
  path->LineTo(S.Right, S.Bottom);
  path->LineTo(S.Right, S.Top);
  path->LineTo(S.Left, S.Top);
  path->CloseFigure();
  surface->FillPath(surface->GetBrush(0xBBFFFFFFu), path.get());
}

// ---- Inline frames ------------------------------------------------------------------------------------------------

TIFrameElement::TIFrameElement() = default;
TIFrameElement::~TIFrameElement() = default;

namespace {

// The frame documents of the process and the page text they were built from (documents of pictures are made on the
// loader thread, and a picture's document may hold frames).
std::atomic<Integer> gFrameDocuments{0};
std::atomic<Int64> gFrameText{0};

// The document of a frame knows the frame: the chain of documents above a frame is taken through the frames that
// own them, which stay right when a frame moves to another document (and the document it left is freed). It counts
// itself and its text in the process's totals while it lives, and its text in the frame text of the load it was
// made for (Budget, the budget of the document holding the frame).
class TIFrameDocument final : public THtDocument {
 public:
  TIFrameDocument(THtCanvasClass ACanvasClass, Int64 ATextSize, std::shared_ptr<THtLoadBudget> ABudget)
      : THtDocument(ACanvasClass, false), FTextSize(ATextSize), FCharged(std::move(ABudget)) {
    gFrameDocuments.fetch_add(1);
    gFrameText.fetch_add(FTextSize);
    if (FCharged) FCharged->AddFrameText(FTextSize);
  }
  ~TIFrameDocument() override {
    gFrameDocuments.fetch_sub(1);
    gFrameText.fetch_sub(FTextSize);
    if (FCharged) FCharged->AddFrameText(-FTextSize);
  }
  TIFrameElement* OwnerFrame = nullptr;
  Int64 TextSize() const { return FTextSize; }
  const THtLoadBudget* Charged() const { return FCharged.get(); }

 private:
  Int64 FTextSize;
  std::shared_ptr<THtLoadBudget> FCharged;
};

TIFrameElement* OwnerFrameOf(THtDocument* Doc) {
  auto* frameDoc = dynamic_cast<TIFrameDocument*>(Doc);
  return frameDoc ? frameDoc->OwnerFrame : nullptr;
}

// A document's file as a comparable name: percent-decoded, without a fragment, "." and ".." resolved and, for a
// local file, links resolved as far as they exist (a link, or a folder link, to the same file is the same file).
std::string FrameFileKey(const String& Name) {
  String s = URLDecode(Name);
  if (const size_t hash = s.find(u'#'); hash != String::npos) s.resize(hash);
  if (StrStartsWith(s, u"file://")) s.erase(0, 7);
  const std::filesystem::path path = std::filesystem::path(Utf16ToUtf8(s)).lexically_normal();
  if (path.is_absolute()) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    if (!ec) return real.string();
  }
  return path.string();
}

}  // namespace

Integer TIFrameElement::LiveDocuments() { return gFrameDocuments.load(); }
Int64 TIFrameElement::LiveText() { return gFrameText.load(); }

void TIFrameElement::LoadImage() {
  THtDocument* doc = Document;
  if (FUrl.empty() || !doc || doc->EditorMode) return;
  // The nested document stays while the URL does: a size query must not fetch the text again.
  if (FLoadedUrl == FUrl) return;
  if (!FRefusedUrl.empty() && FRefusedUrl == FUrl) return;
  const String file = CombineURL(doc->CurrentFile, FUrl);
  // A frame showing its own document, or one above it, would nest without end; so would any chain of frames, which
  // stops a fixed number of documents down. Frames that hold several frames at every level multiply within that
  // depth: the frame of the top-level document counts the documents made below it and stops at a fixed number.
  const std::string key = FrameFileKey(file);
  // A refused URL shows the placeholder: the page of an earlier URL goes rather than stand for this one.
  const auto refuse = [this] {
    FRefusedUrl = FUrl;
    FLoadedUrl.clear();
    FInnerDocument.reset();
  };
  Integer depth = 0;
  TIFrameElement* top = this;
  for (THtDocument* d = doc; d;) {
    ++depth;
    if (!d->CurrentFile.empty() && FrameFileKey(d->CurrentFile) == key) {
      refuse();
      return;
    }
    TIFrameElement* owner = OwnerFrameOf(d);
    if (owner) top = owner;
    d = owner ? owner->Document : d->ParentDocument;
  }
  if (depth > kMaxNesting || (top != this && top->FDocumentsMade >= kMaxDocuments) ||
      gFrameDocuments.load() >= kMaxLiveDocuments) {
    refuse();
    return;
  }
  // A page that another frame of this load read already is not read (nor counted against the budget) again.
  std::shared_ptr<const String> page = doc->LoadBudget ? doc->LoadBudget->FramePage(file) : nullptr;
  if (!page) {
    ++FetchCount;
    page = std::make_shared<const String>(doc->GetURL(FUrl, this));
    if (doc->LoadBudget && !page->empty()) doc->LoadBudget->KeepFramePage(file, page);
  }
  const String& text = *page;
  // An empty answer keeps the document there was; the URL counts as tried, so that a failing address is not fetched
  // again at every size query either.
  FLoadedUrl = FUrl;
  if (text.empty()) return;
  // The documents of all frames together are held to a fixed amount of page text (the document this frame had is
  // not counted: it goes when the new one comes).
  const auto* heldDoc = static_cast<TIFrameDocument*>(FInnerDocument.get());
  const Int64 held = heldDoc ? heldDoc->TextSize() : 0;
  const Int64 size = static_cast<Int64>(text.size());
  if (gFrameText.load() - held + size > kMaxLiveText) return;
  // So are the frames of one load, at every level: one message may not fill the process's amount alone.
  if (const THtLoadBudget* budget = doc->LoadBudget.get())
    if (budget->FrameText() - (heldDoc && heldDoc->Charged() == budget ? held : 0) + size > budget->MaxFrameText) return;
  THtCanvasClass cls = doc->CanvasClass();
  if (cls && cls->InheritsFrom(THtMetaCanvas::ClassRef())) cls = static_cast<const THtMetaCanvasMeta*>(cls)->RefCanvas();
  std::unique_ptr<TIFrameDocument> inner = Construct<TIFrameDocument>(cls, size, doc->LoadBudget);
  inner->OwnerFrame = this;
  inner->ParentDocument = doc;
  inner->OnGetImage = doc->OnGetImage;
  inner->OnGetUrl = doc->OnGetUrl;
  // What the frame's page loads counts against the budget of the document holding the frame.
  inner->LoadBudget = doc->LoadBudget;
  inner->OnRepaint = doc->OnRepaint;
  inner->CurrentFile = file;
  if (inner->Surface && doc->Surface) inner->Surface->Scene.Scale = doc->Surface->ScaleFactor();
  inner->Parse(text);
  inner->CalcStyle(inner->Styles.get());
  // Laid out by its first paint, at the frame's size.
  inner->NeedRecalc = true;
  // A frame of the top-level document starts its count again with its new document (the old one goes with its own).
  if (top == this) FDocumentsMade = 0;
  ++top->FDocumentsMade;
  FInnerDocument = std::move(inner);
}

void TIFrameElement::MovedToDocument(THtDocument* Old) {
  inherited::MovedToDocument(Old);
  if (FInnerDocument) FInnerDocument->ParentDocument = Document;
}

void TIFrameElement::CalcIntrinsicSize() {
  TElementStyle* s = Style();
  if (!s) return;
  TMeasure w = s->Width(), h = s->Height();
  // A side without a CSS size keeps the content box the layout gave the frame (16 x 16 without any size): taken as
  // 0 it would paint neither the nested document nor the placeholder into the box the frame holds.
  ContentWidth = CssSet(w) ? w.ToPixels() : InnerWidth;
  ContentHeight = CssSet(h) ? h.ToPixels() : InnerHeight;
}

void TIFrameElement::DrawImage(TRectF R, const THtDrawInfo& DI) {
  THtDocument* doc = Document;
  TElementStyle* s = Style();
  THtCanvas* surface = SurfaceOf(this);
  if (!doc || !s || !surface || !doc->ShowImages) return;
  CalcIntrinsicSize();
  R = Shifted(R, DI.CX, DI.CY);
  const TRectF box{R.Left, R.Top, R.Left + ContentWidth, R.Top + ContentHeight};
  if (!surface->DocumentRectInView(box)) return;
  if (FInnerDocument && !doc->EditorMode) {
    std::unique_ptr<TSavedState> clip;
    if (s->BorderPresent()) {
      clip = std::make_unique<TSavedState>(surface);
      std::unique_ptr<THtPath> path = CreateBorderPath(Shifted(BorderRect(), DI.CX, DI.CY), true);
      if (path) surface->IntersectClip(path.get());
    }
    if (FInnerDocument->Surface) FInnerDocument->Surface->Scene.Scale = surface->ScaleFactor();
    // The nested document paints where this paint goes, at the frame's place there: onto this document's back
    // buffer while it has one (what goes onto the final target directly is covered when the buffer is copied
    // there), with the content box taken through the surface's transform (scroll offsets and zoom).
    TObject* target = surface->Scene.Canvas ? surface->Scene.Canvas : doc->DestCanvas();
    const TRectF t = surface->CurrentMatrix()->TransformRect(box);
    const TRect r{RoundFinitePx(t.Left), RoundFinitePx(t.Top), RoundFinitePx(t.Right), RoundFinitePx(t.Bottom)};
    // Through a back buffer of its own as large as the frame: a frame larger than this paint (markup may make it
    // far larger than any bitmap) paints straight onto the target instead.
    const TRect& host = surface->Scene.ClipRect;
    const Boolean fits = host.Right <= host.Left || host.Bottom <= host.Top ||
                         (static_cast<Int64>(r.Right) - r.Left <= static_cast<Int64>(host.Right) - host.Left &&
                          static_cast<Int64>(r.Bottom) - r.Top <= static_cast<Int64>(host.Bottom) - host.Top);
    FInnerDocument->DoubleBuffered = fits;
    FInnerDocument->Draw(target, r, r, 0, 0, 0);
  } else if (ContentWidth > 0 && ContentHeight > 0 && !doc->Paged) {
    surface->DrawRectangle(surface->GetPen(0xFF909090u, 1), box);
    if (doc->FontCollection) {
      const String text = u"IFRAME " + IntToStr(RoundFinitePx(ContentWidth)) + u"x" + IntToStr(RoundFinitePx(ContentHeight));
      THtFont* font = doc->FontCollection->GetFont(u"Arial", 13, THtFontStyles());
      font->SetScale(surface->ScaleFactor());
      THtTextStyle style;
      style.Color = 0xFF4040F0u;
      const Integer length = static_cast<Integer>(text.size());
      const Single textWidth = doc->CanvasClass()->MeasureString(text, font, style, surface->ScaleFactor(), 1, length);
      const Single left = box.Left + std::max(0.0f, (ContentWidth - textWidth) * 0.5f);
      const Single top = box.Top + std::max(0.0f, ContentHeight * 0.5f - 10);
      surface->DrawString(text, TRectF{left, top, left + textWidth, top + 18}, font, style, 1, length);
    }
  }
  if (ShowsSelected(this)) surface->FillRectangle(surface->GetBrush(0x503030FFu), box);
  if (doc->SizingElement == this) DrawSizingImage(DI);
}

void RegisterImageElementClasses() {
  RegisterElementClass(u"img", TImageElement::ClassRef());
  RegisterElementClass(u"iframe", TIFrameElement::ClassRef());
}

}  // namespace ht

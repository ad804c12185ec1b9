// How a document turns an image URL into a THtImage: one fixed order of sources, every answer (none included)
// remembered in the document's cache, and SVG text rendered into a recorded picture through a nested document.
//
// Threads: GetImage runs on the document's thread. An image queued for the background loader belongs to the loader
// while it is in state 1. The animation step walks the cache on its own thread under the animation lock, so the
// cache changes (additions, freeing) happen under that lock too.
#include <charconv>
#include <cmath>
#include <memory>

#include "base/base64.h"
#include "base/text_routines.h"
#include "base/url_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/recording/meta_records.h"
#include "css/css_background.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "document/image_loader.h"
#include "document/load_budget.h"
#include "layout/element_layout_helpers.h"
#include "markup/html_parser.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// The viewport SVG text is laid out in first, and the size a side without content gets.
constexpr Integer kSvgLayoutWidth = 300;
constexpr Integer kSvgLayoutHeight = 150;
constexpr Integer kSvgEmptySide = 1000;
// How many SVG pictures may be rendered one inside another on a thread. A picture that names itself (or a chain of
// pictures that name each other) would otherwise render again and again until the stack ends.
constexpr Integer kSvgNestingLimit = 4;
thread_local Integer tSvgNesting = 0;

void DetachImages(TStyledHTMLNode* Node) {
  TBaseElementStyle* style = Node ? Node->BaseStyle() : nullptr;
  if (!style) return;
  if (TElementBackground* bg = style->ExistingBackground()) {
    bg->Image = nullptr;
    bg->PrevImage = nullptr;
    bg->LoadedURL.clear();
  }
}

// The element's background pictures and, for a picture element, its picture: it asks for them again (from their
// URLs) at its next size query or paint.
void DetachCachedImages(TElement* E) {
  if (!E) return;
  DetachImages(E);
  E->ForgetCachedImage();
}

int HexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Bytes a host or a file delivered, into Image: rendered as SVG when the URL names an SVG file, else decoded.
void LoadImageBytes(THtImage* Image, const THtBytes& Bytes, const String& Url) {
  if (Pos(u".svg", AnsiLowerCase(Url)) > 0)
    THtDocument::RenderSvgImage(Image, Bytes, String());
  else
    Image->LoadFromBytes(Bytes);
}

// The bytes of a data URL's payload, which follows the first ",": Base64 when the part before it ends in
// ";base64", else percent-coded byte by byte. Bytes is empty, and the answer False, without a ",".
Boolean DataUrlBytes(StringView Url, std::string& Bytes) {
  Bytes.clear();
  const size_t comma = Url.find(u',');
  if (comma == StringView::npos) return false;
  const StringView head = Url.substr(0, comma);
  const StringView payload = Url.substr(comma + 1);
  if (head.size() >= 7 && SameText(head.substr(head.size() - 7), u";base64")) {
    const THtBytes bytes = Base64DecodetoBytes(payload);
    Bytes.assign(bytes.begin(), bytes.end());
    return true;
  }
  Bytes.reserve(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) {
    const Char c = payload[i];
    if (c == u'%' && i + 2 < payload.size() && HexDigitValue(payload[i + 1]) >= 0 &&
        HexDigitValue(payload[i + 2]) >= 0) {
      Bytes.push_back(static_cast<char>(HexDigitValue(payload[i + 1]) * 16 + HexDigitValue(payload[i + 2])));
      i += 2;
    } else if (c < 0x80) {
      Bytes.push_back(static_cast<char>(c));
    } else {
      // A character the URL carries unescaped stands for its UTF-8 bytes.
      const std::string utf8 = Utf16ToUtf8(payload.substr(i, IsHighSurrogate(c) && i + 1 < payload.size() ? 2 : 1));
      Bytes += utf8;
      if (IsHighSurrogate(c) && i + 1 < payload.size()) ++i;
    }
  }
  return true;
}

// The cache key of a data URL: its length and a hash over all of it. Two URLs can share a key, so a hit is
// confirmed against the URL the cached image was made from.
String DataUrlKey(StringView Url) {
  uint64_t h = 14695981039346656037ull;
  for (Char c : Url) {
    h ^= static_cast<uint64_t>(c);
    h *= 1099511628211ull;
  }
  char text[48];
  auto res = std::to_chars(text, text + sizeof text, static_cast<unsigned long long>(Url.size()));
  *res.ptr++ = ':';
  res = std::to_chars(res.ptr, text + sizeof text, static_cast<unsigned long long>(h), 16);
  return u"data:" + Utf8ToUtf16(std::string_view(text, static_cast<size_t>(res.ptr - text)));
}

}  // namespace

// A name from the root becomes one that climbs from the base folder to the root: the content-file check resolves
// it and still confines it to the allowed folders.
String LocalImageFileUrl(const THtDocument* Doc, String Name) {
  if (StrStartsWith(Name, u"file://")) Name.erase(0, 7);
  if (!StrStartsWith(Name, u"/")) return Name;
  String climb;
  for (Char c : ContentBaseFolder(Doc))
    if (c == u'/') climb += u"../";
  return climb + Name.substr(1);
}

// ---- The cache ------------------------------------------------------------------------------------------------------

void THtDocument::CacheImage(const String& Key, THtImage* Image) {
  TCriticalSectionGuard guard(*FAnimationLock);
  if (!FImages) FImages = std::make_unique<THtImages>();
  FImages->AddObject(Key, Image);
}

Boolean THtDocument::AllImagesLoaded() {
  if (!FImages) return true;
  for (Integer i = 0; i < FImages->Count(); ++i)
    if (auto* image = static_cast<THtImage*>(FImages->Objects(i)); image && image->LoadState == 1) return false;
  return true;
}

void THtDocument::ClearSharedImages() {
  // An image still queued or being filled belongs to the loader: it lets go of them before they are freed. Always
  // asked: the loader marks an image settled before its handler gets it, so "no image reads 1" does not mean the
  // loader is done with them (the call returns at once when nothing of this document is queued or in work).
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) global->UnsubscribeLoads(this);
  // No element keeps a reference into the cache once it is gone.
  // The ::before and ::after boxes are no children, yet a box can hold a picture: the walk takes them in too.
  EachInSubtreeAndBoxes(this, [](THtNode* n) { DetachCachedImages(AsElement(n)); });
  // The animation step reads the cached images under the animation lock.
  TCriticalSectionGuard guard(*FAnimationLock);
  FImages.reset();
  // The pictures that held the decoded pixels are gone.
  if (LoadBudget) LoadBudget->ResetPixels();
}

void THtDocument::ResetImageCache() {
  if (FImages) ClearSharedImages();
}

// ---- Resolution -----------------------------------------------------------------------------------------------------

THtImage* THtDocument::DataUrlImage(const String& Url) {
  // The key names a slot; a slot taken by another URL (a hash collision) sends the URL to the next one.
  const String base = DataUrlKey(Url);
  String key = base;
  for (Integer n = 1;; ++n) {
    Integer at = -1;
    if (!FImages || !FImages->Find(key, at)) break;
    auto* cached = static_cast<THtImage*>(FImages->Objects(at));
    if (cached && cached->URL == Url) return cached;
    key = base + u"#" + IntToStr(n);
  }
  THtImageClass cls = FCanvasClass ? FCanvasClass->ImageClass() : THtImage::ClassRef();
  std::unique_ptr<THtImage> image = cls->CreateImage();
  image->URL = Url;
  THtPixelBudgetScope pixels(LoadBudget ? LoadBudget->Pixels() : nullptr);
  try {
    std::string bytes;
    // A URL without a payload ("data:", "data:;base64,") or one that decodes to nothing is a failed image.
    if (!DataUrlBytes(Url, bytes) || bytes.empty()) throw Exception(String(u"Data URL holds no picture"));
    if (StrStartsWith(bytes, "<svg") || StrStartsWith(bytes, "<?xml")) {
      RenderSvgImage(image.get(), THtBytes(), Utf8ToUtf16(bytes));
    } else {
      const THtBytes data(bytes.begin(), bytes.end());
      if (THtImage::IsSVG(data))
        RenderSvgImage(image.get(), data, String());
      else
        image->LoadFromBytes(data);
    }
    image->LoadState = 2;
  } catch (const Exception&) {
    image->LoadState = 3;
  }
  THtImage* result = image.get();
  CacheImage(key, image.release());
  return result;
}

THtImage* THtDocument::GetImage(const String& Url, TElement* Element, Boolean SetURLOnly) {
  THtImageClass cls = FCanvasClass ? FCanvasClass->ImageClass() : THtImage::ClassRef();
  // Every picture decoded here draws from the document's pixel budget: one past it fails (the placeholder shows).
  THtPixelBudgetScope pixels(LoadBudget ? LoadBudget->Pixels() : nullptr);
  // Bytes taken in count against the load budget; past it they are dropped as a failed fetch.
  const auto charged = [this](const THtBytes& Bytes) {
    return !LoadBudget || LoadBudget->Charge(static_cast<Int64>(Bytes.size()));
  };
  // Makes the answer of a source: the picture loaded by Load, state 2, cached under Key. A picture that cannot be
  // decoded is cached as failed (state 3), so that it is not fetched again at every paint.
  const auto answer = [&](const String& Key, std::unique_ptr<THtImage> Image, const auto& Load) {
    Image->URL = Url;
    try {
      Load(Image.get());
      Image->LoadState = 2;
    } catch (const Exception&) {
      Image->LoadState = 3;
    }
    THtImage* result = Image.get();
    CacheImage(Key, Image.release());
    return result;
  };

  // 1. A data URL.
  if (StrStartsWith(Url, u"data:")) return DataUrlImage(Url);

  // 2. The cache: an image, or nil when the URL had none.
  if (FImages) {
    Integer at = -1;
    if (FImages->Find(Url, at)) return static_cast<THtImage*>(FImages->Objects(at));
  }

  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  // 3. A named source ("_resource/NAME" ...); one that delivers nothing lets the others try.
  if (global && global->IsVirtualImage(Url)) {
    THtBytes bytes;
    if (global->GetImage(this, Url, bytes) && !bytes.empty())
      return answer(Url, cls->CreateImage(), [&](THtImage* I) {
        if (THtImage::IsSVG(bytes))
          RenderSvgImage(I, bytes, String());
        else
          I->LoadFromBytes(bytes);
      });
  }

  // 4. The background loader fills an empty image later; it is cached first, so that it is asked for once.
  if (BackgroundImageLoading && global) {
    std::unique_ptr<THtImage> image = cls->CreateImage();
    image->URL = Url;
    THtImage* result = image.get();
    CacheImage(Url, image.release());
    global->LoadImage(this, Url, result, false);
    return result;
  }

  // 5. A ready image from the host, which the cache now owns.
  if (OnGetImageObject)
    if (THtImage* image = OnGetImageObject(this, Url, Element)) {
      image->LoadState = 2;
      CacheImage(Url, image);
      return image;
    }

  // 6. Only the URL, for a surface that takes images by reference.
  if (SetURLOnly) {
    std::unique_ptr<THtImage> image = cls->CreateImage();
    image->URL = Url;
    THtImage* result = image.get();
    CacheImage(Url, image.release());
    return result;
  }

  // 7. Bytes from the host; none go on to GetURL.
  if (OnGetImage) {
    THtBytes bytes;
    try {
      bytes = OnGetImage(this, Url, Element);
    } catch (const Exception&) {
      bytes.clear();
    }
    if (!bytes.empty() && !charged(bytes)) {
      CacheImage(Url, nullptr);
      return nullptr;
    }
    if (!bytes.empty())
      return answer(Url, cls->CreateImage(), [&](THtImage* I) { LoadImageBytes(I, bytes, Url); });
  } else if (!OnGetUrl) {
    // 8. A local file, only inside the allowed folders; one that cannot be read lets GetURL try.
    try {
      RawByteString raw;
      if (ReadContentFile(this, LocalImageFileUrl(this, Url), raw) && !raw.empty()) {
        const THtBytes bytes(raw.begin(), raw.end());
        if (!charged(bytes)) {
          CacheImage(Url, nullptr);
          return nullptr;
        }
        return answer(Url, cls->CreateImage(), [&](THtImage* I) { LoadImageBytes(I, bytes, Url); });
      }
    } catch (const Exception&) {
    }
  }

  // 9. The URL fetch (the host's, else the shared object's, which never goes to the network). Nothing: nil is
  // cached, and the URL is not asked for again.
  const String text = FetchURL(Url, Element, kMaxContentFileSize);
  if (text.empty()) {
    CacheImage(Url, nullptr);
    return nullptr;
  }
  return answer(Url, cls->CreateImage(), [&](THtImage* I) {
    if (Pos(u".svg", AnsiLowerCase(Url)) > 0)
      RenderSvgImage(I, THtBytes(), text);
    else
      I->LoadFromString(text);
  });
}

// ---- SVG pictures ---------------------------------------------------------------------------------------------------

void THtDocument::RenderSvgImage(THtImage* Image, const THtBytes& Bytes, const String& Text) {
  if (!Image) return;
  if (tSvgNesting >= kSvgNestingLimit) throw Exception(String(u"SVG pictures nested too deep"));
  ++tSvgNesting;
  struct TLeave {
    ~TLeave() { --tSvgNesting; }
  } leave;
  // Fonts of its own: the loader thread renders while the main thread lays out with the shared ones.
  std::unique_ptr<THtDocument> nested = Construct<THtDocument>(THtMetaCanvas::ClassRef(), true);
  const String source =
      Text.empty() ? DecodeMarkupBytes(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()))
                   : Text;
  // It has no file: what it names is not read from the disk.
  nested->NoLocalFiles = true;
  nested->Parse(source);
  nested->DoubleBuffered = false;
  nested->CalcSize(TRect{0, 0, kSvgLayoutWidth, kSvgLayoutHeight});
  const auto side = [](Single Content) {
    const Integer v = RoundPx(Content);
    return v == 0 ? kSvgEmptySide : v;
  };
  const Integer width = side(nested->ContentWidth);
  const Integer height = side(nested->ContentHeight);
  const TRect viewport{0, 0, width, height};

  Image->HasMeta = true;
  nested->DefaultBackgroundColor = 0;
  // The image is the scene's target; the recording canvas records what the document paints.
  nested->Draw(Image, viewport, viewport, 0, 0, 0);
  auto* surface = static_cast<THtMetaCanvas*>(nested->Surface.get());
  // The records outlive the canvas: they keep their own bytes, and the image owns the list.
  THtMetaList* list = surface ? surface->Meta() : nullptr;
  if (!Image->MetaRef) delete Image->Meta;
  Image->Meta = list;
  Image->MetaRef = false;
  Image->HasMeta = list != nullptr;
  if (list) {
    list->Unify();
    // The canvas frees only the list it still points at.
    surface->SetMeta(nullptr);
    // The text records point at the nested document's fonts: the list keeps them once the document is gone (it
    // still reaches them through its raw pointer until then).
    list->KeepFonts(std::move(nested->FOwnFontCollection));
  }
  Image->Width = width;
  Image->Height = height;
  Image->Kind = 6;
}

}  // namespace ht

// THtPanel: the URL, image and parameter requests of its documents. The application's handlers answer first; then
// the shared object's URL hook; then the request functions of viewer_urls.h, which decide what the web, the image
// list, the owner's components and the allowed local files give. Nothing here reads a file itself, so a document
// reaches no local file those functions would refuse. Every failure is an empty answer.
#include "canvas/canvas.h"
#include "document/document.h"
#include "document/html_global.h"
#include "elements/image_element.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_urls.h"
#include "viewer/viewer_web_fetcher.h"

#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

Boolean StartsWithForm(const String& Url) { return Url.size() >= 6 && Url.compare(0, 6, u"/form/") == 0; }

}  // namespace

TViewerRequestContext THtPanel::RequestContext(THtDocument* Sender) {
  TViewerRequestContext C;
  C.BaseFile = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : CurrentFile;
  C.WebLoading = WebLoading;
  C.AllowLocalAddresses = AllowLocalAddresses;
  C.AllowWebFrames = AllowWebFrames;
  C.Designing = Designing();
  // On the image loader's thread: the request ends early when the document goes.
  C.Cancel = CurrentLoadCancel();
  C.Doc = Sender;
  C.Images = Images;
  C.Owner = Owner();
  // Off the main thread (the image loader) the request has a client of its own: the main thread's requests never
  // wait behind it.
  if (IsMainThread())
    C.InetClient = [this]() -> THtInetClient& { return InetClient(); };
  else
    C.InetClient = [this]() -> THtInetClient& { return BackgroundInetClient(); };
  return C;
}

Boolean THtPanel::FetchInBackground(const TViewerRequestContext& C, const String& Url, Boolean Picture,
                                    THtBytes& Answer) {
  Answer.clear();
  // Off the main thread (the image loader) the request may wait; so may one the web would not answer anyway.
  if (!WebLoadingInBackground || !IsMainThread() || !ViewerIsWebRequest(C, Url)) return false;
  if (!C.WebLoading || C.Designing || !C.InetClient || (C.ForFrame && !C.AllowWebFrames)) return true;
  if (DestroyingState()) return true;
  if (!FWebFetcher) {
    std::weak_ptr<Boolean> alive = FAlive;
    FWebFetcher = std::make_unique<THtWebFetcher>([this, alive] {
      if (alive.lock()) WebAnswerArrived();
    });
  }
  if (std::optional<THtBytes> arrived = FWebFetcher->Take(C, Url, Picture)) Answer = std::move(*arrived);
  return true;
}

void THtPanel::WebAnswerArrived() {
  if (DestroyingState()) return;
  // The document is doing work of its own: the build waits for the next turn of the queue.
  if (FInDocEvent) {
    std::weak_ptr<Boolean> alive = FAlive;
    QueueToMainThread([this, alive] {
      if (alive.lock()) WebAnswerArrived();
    }, FWebFetcher.get());
    return;
  }
  const Boolean keep = PreservePositionOnHTMLChange;
  PreservePositionOnHTMLChange = true;
  struct TKeep {
    THtPanel& P;
    Boolean Keep;
    ~TKeep() { P.PreservePositionOnHTMLChange = Keep; }
  } keepPosition{*this, keep};
  // The content the panel showed, built again (the lines may have been cleared after the load).
  BuildFromString(FBuiltText, FBuiltEncoding, FBuiltCodePage);
}

void THtPanel::ForgetWebAnswers() {
  if (FWebFetcher) FWebFetcher->Reset();
}

String THtPanel::DoGetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  String result;
  if (Designing() && StartsWithForm(Url)) return result;
  try {
    if (OnGetURL) return OnGetURL(Sender, Url, Element);
    if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) {
      result = global->GetURL(Sender, Url, Element);
      if (!result.empty()) return result;
    }
    TViewerRequestContext context = RequestContext(Sender);
    context.ForFrame = Element && Is<TIFrameElement>(Element);
    THtBytes answer;
    if (FetchInBackground(context, Url, false, answer))
      return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(answer.data()), answer.size()));
    result = ViewerFetchUrl(context, Url);
  } catch (...) {
    // A failed request is a missing resource to the document.
  }
  return result;
}

THtBytes THtPanel::DoGetImage(THtDocument* Sender, const String& Url, TElement* Element) {
  try {
    if (OnGetImage) return OnGetImage(Sender, Url, Element);
  } catch (...) {
    return THtBytes();
  }
  return DefaultGetImage(Sender, Url, Element);
}

THtBytes THtPanel::DefaultGetImage(THtDocument* Sender, const String& Url, TElement*) {
  try {
    const TViewerRequestContext context = RequestContext(Sender);
    THtBytes answer;
    if (FetchInBackground(context, Url, true, answer)) return answer;
    return ViewerDefaultImage(context, Url);
  } catch (...) {
    return THtBytes();
  }
}

THtImage* THtPanel::DoGetImageObject(THtDocument* Sender, const String& Url, TElement* Element) {
  try {
    if (OnGetImageObject) return OnGetImageObject(Sender, Url, Element);
  } catch (...) {
  }
  return nullptr;
}

String THtPanel::DoGetParam(TElement* Element, const String& Param) {
  try {
    if (OnGetParam) return OnGetParam(Element, Param);
  } catch (...) {
  }
  return String();
}

}  // namespace ht

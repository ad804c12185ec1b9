// THtPanel: the URL, image and parameter requests of its documents. The application's handlers answer first; then
// the shared object's URL hook; then the request functions of viewer_urls.h, which decide what the web, the image
// list, the owner's components and the allowed local files give. Nothing here reads a file itself, so a document
// reaches no local file those functions would refuse. Every failure is an empty answer.
#include "canvas/canvas.h"
#include "document/document.h"
#include "document/html_global.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_urls.h"

namespace ht {

namespace {

Boolean StartsWithForm(const String& Url) { return Url.size() >= 6 && Url.compare(0, 6, u"/form/") == 0; }

}  // namespace

TViewerRequestContext THtPanel::RequestContext(THtDocument* Sender) {
  TViewerRequestContext C;
  C.BaseFile = Sender && !Sender->CurrentFile.empty() ? Sender->CurrentFile : CurrentFile;
  C.WebLoading = WebLoading;
  C.Designing = Designing();
  C.Doc = Sender;
  C.Images = Images;
  C.Owner = Owner();
  C.InetClient = [this]() -> THtInetClient& { return InetClient(); };
  return C;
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
    result = ViewerFetchUrl(RequestContext(Sender), Url);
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
    return ViewerDefaultImage(RequestContext(Sender), Url);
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

// What a viewer panel answers when its document asks for the text behind a URL or for the bytes of an image and no
// handler of the application did.
#pragma once

#include <functional>

#include "base/base64.h"
#include "platform/rtl/types.h"

namespace ht {

class THtDocument;
class THtInetClient;
class TComponent;
class TCustomImageList;

// One request of a document to its panel.
struct TViewerRequestContext {
  String BaseFile;                   // the requesting document's CurrentFile when not empty, else the panel's
  Boolean WebLoading = false;
  Boolean Designing = false;
  const THtDocument* Doc = nullptr;  // the requesting document
  TCustomImageList* Images = nullptr;
  TComponent* Owner = nullptr;       // the panel's owner, for "/form/NAME"
  std::function<THtInetClient&()> InetClient;  // the panel's client, created on first use
};

// The text behind Url; empty on any failure or refusal.
String ViewerFetchUrl(const TViewerRequestContext& C, const String& Url);
// The bytes of the image Url names; empty on any failure or refusal.
THtBytes ViewerDefaultImage(const TViewerRequestContext& C, const String& Url);

}  // namespace ht

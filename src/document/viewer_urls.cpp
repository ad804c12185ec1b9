// Stand-in until the URL and image requests are built: every request answers nothing.
#include "document/viewer_urls.h"

namespace ht {

String ViewerFetchUrl(const TViewerRequestContext&, const String&) { return String(); }

THtBytes ViewerDefaultImage(const TViewerRequestContext&, const String&) { return THtBytes(); }

}  // namespace ht

// "htcli load-images FILE.html [--net] [--cancel-after K] URL...": the background image loader from the shell. A
// document of FILE (on the test canvas) loads its images in the background through an OnGetImage that reads each
// URL as a file name inside the allowed folders (by default FILE's folder; a folder, a missing file or a name
// outside raises), or, with --net only, fetches http(s) URLs through the HTTP client. Each URL goes through
// GetImage; then, while any is still loading, the document is laid out, painted and the main-thread queue drained.
// With --cancel-after K the document is freed once K images have loaded. One line per URL, in order: the URL, the
// load state, the kind, the width and the height, separated by tabs.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/inet_client.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/images.h"
#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/file_access.h"
#include "document/html_global.h"
#include "document/image_loader.h"
#include "htcli.h"
#include "markup/html_parser.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage = "load-images FILE.html [--net] [--cancel-after K] URL...";
constexpr ht::Integer kWidth = 800, kHeight = 600;

struct TResult {
  ht::Integer State = 0, Kind = 0, Width = 0, Height = 0;
};

TResult Snapshot(ht::THtImage* Image) {
  TResult r;
  if (!Image) return r;
  r.State = Image->LoadState;
  r.Kind = Image->Kind;
  r.Width = Image->Width;
  r.Height = Image->Height;
  return r;
}

bool IsWebUrl(const std::string& Url) { return Url.rfind("http://", 0) == 0 || Url.rfind("https://", 0) == 0; }

int LoadImagesCommand(const Args& args) {
  if (args.empty()) throw UsageError(std::string("usage: htcli ") + kUsage);
  bool net = false;
  long cancelAfter = -1;
  std::vector<std::string> urls;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--net") {
      net = true;
    } else if (args[i] == "--cancel-after") {
      if (i + 1 >= args.size()) throw UsageError(std::string("usage: htcli ") + kUsage);
      cancelAfter = WholeArgument(args[++i], 1e6, kUsage);
    } else {
      urls.push_back(args[i]);
    }
  }
  LayoutLayerUse layers;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(args[0], ec);
  if (ec) throw std::runtime_error("cannot open " + args[0]);
  const ht::String text = ht::DecodeMarkupBytes(ReadInput(args[0]));

  std::unique_ptr<ht::THtDocument> doc = ht::Construct<ht::THtDocument>(ht::THtTestCanvas::ClassRef());
  doc->CurrentFile = ht::Utf8ToUtf16(file.string());
  doc->BackgroundImageLoading = true;
  // Runs on the loader thread: it reads only what stays put while the document lives (its CurrentFile, the shared
  // object's allowed folders) and never waits for the main thread.
  ht::THtDocument* owner = doc.get();
  doc->OnGetImage = [owner, net](ht::THtDocument*, const ht::String& Url, ht::TElement*) {
    const std::string url = ht::Utf16ToUtf8(Url);
    if (IsWebUrl(url)) {
      if (!net) throw ht::Exception(ht::String(u"Network access needs --net: ") + Url);
      ht::THtInetClient client;  // its safe defaults and its body size limit
      return client.GetBytes(Url);
    }
    ht::RawByteString bytes;
    if (!ht::ReadContentFile(owner, ht::LocalImageFileUrl(owner, Url), bytes)) throw ht::Exception(ht::String(u"Cannot read ") + Url);
    return ht::THtBytes(bytes.begin(), bytes.end());
  };
  doc->SetInnerHTML(text);
  doc->RecalcIndexes();
  doc->CalcSize(kWidth, kHeight);

  std::vector<ht::THtImage*> images;
  for (const std::string& url : urls) images.push_back(doc->GetImage(FromUtf8(url), nullptr, false));
  std::vector<TResult> results(urls.size());
  const auto loaded = [&] {
    long n = 0;
    for (ht::THtImage* image : images) n += image && image->LoadState == 2 ? 1 : 0;
    return n;
  };
  const auto loading = [&] {
    for (ht::THtImage* image : images)
      if (image && image->LoadState == 1) return true;
    return false;
  };
  const auto snapshotAll = [&] {
    for (size_t i = 0; i < images.size(); ++i) results[i] = Snapshot(images[i]);
  };

  for (;;) {
    if (cancelAfter >= 0 && loaded() >= cancelAfter) {
      // What freeing the document does first: the loader lets go of it; then the states are read and it goes.
      ht::GetHtGlobal()->UnsubscribeLoads(doc.get());
      snapshotAll();
      doc.reset();
      break;
    }
    if (!loading()) {
      snapshotAll();
      break;
    }
    if (doc->NeedRecalc) doc->Recalc();
    (void)PaintOnce(doc.get(), kWidth, kHeight);
    ht::DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  for (size_t i = 0; i < urls.size(); ++i) {
    const TResult& r = results[i];
    std::printf("%s\t%d\t%d\t%d\t%d\n", urls[i].c_str(), r.State, r.Kind, r.Width, r.Height);
  }
  doc.reset();
  ht::DrainMainThreadQueue();
  return 0;
}

}  // namespace

HTCLI_COMMAND("load-images", kUsage, LoadImagesCommand);

}  // namespace htcli

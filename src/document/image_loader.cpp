#include "document/image_loader.h"

#include <thread>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/images.h"
#include "document/document.h"
#include "document/html_global.h"
#include "document/load_budget.h"
#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(TImageLoadRec)
HT_DEFINE_CLASS(THtImageLoader)

namespace {

constexpr Cardinal kIdlePollMs = 5;

std::mutex& LoaderLock() {
  static std::mutex* lock = new std::mutex();  // reached by documents freed at any time until the process ends
  return *lock;
}

// Changed under LoaderLock; read without it.
constinit std::atomic<THtImageLoader*> gLoader{nullptr};

// Bytes that start like SVG or XML text ("<s...", "<?xml") are drawn as SVG; "<html" and the rest are decoded.
Boolean LooksLikeSvg(const THtBytes& Bytes) {
  return Bytes.size() > 5 && Bytes[0] == '<' && (Bytes[1] == '?' || Bytes[1] == 's');
}

// A handler of the host that raises must not end the loader.
template <class Fn, class... Args>
void CallHandler(const Fn& Handler, Args&&... A) {
  if (!Handler) return;
  try {
    Handler(std::forward<Args>(A)...);
  } catch (...) {
  }
}

}  // namespace

THtImageLoader* GlobalImageLoader() { return gLoader.load(std::memory_order_acquire); }

void StopImageLoader() {
  TThreadPtr<THtImageLoader> loader;
  {
    std::lock_guard<std::mutex> guard(LoaderLock());
    loader.reset(gLoader.exchange(nullptr, std::memory_order_acq_rel));
  }
  try {
    loader.reset();  // terminates, waits for the item in work, frees the queue
  } catch (...) {
    // Shut-down always completes.
  }
}

// ---- The shared object's entrance -------------------------------------------------------------------------------

void THtGlobal::LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, Boolean IsInline) {
  if (!Doc || !Image) return;
  THtImageLoader* loader = gLoader.load(std::memory_order_acquire);
  if (!loader) {
    std::lock_guard<std::mutex> guard(LoaderLock());
    loader = gLoader.load(std::memory_order_acquire);
    if (!loader) {
      loader = ConstructThread<THtImageLoader>().release();
      gLoader.store(loader, std::memory_order_release);
    }
  }
  loader->LoadImage(Url, Doc, Image, IsInline);
}

void THtGlobal::UnsubscribeLoads(THtDocument* Doc) {
  if (THtImageLoader* loader = gLoader.load(std::memory_order_acquire)) loader->Unsubscribe(Doc);
}

// ---- The loader -------------------------------------------------------------------------------------------------

THtImageLoader::THtImageLoader() : TThread(false) { SetName(u"HtImageLoader"); }

THtImageLoader::~THtImageLoader() {
  std::lock_guard<std::mutex> guard(FQueueLock);
  FQueue.clear();
  FQueueCount = 0;
}

void THtImageLoader::LoadImage(const String& Url, THtDocument* Doc, THtImage* Image, Boolean IsInline) {
  if (Terminated() || !Doc || !Image) return;
  auto rec = std::make_unique<TImageLoadRec>();
  rec->Url = Url;
  rec->Doc = Doc;
  rec->Image = Image;
  rec->IsInline = IsInline;
  // The handlers as they are now: the loader never reads the document's fields on its thread.
  rec->OnGetImage = Doc->OnGetImage;
  rec->AfterImageLoaded = Doc->AfterImageLoaded;
  rec->OnImageLoadedFailed = Doc->OnImageLoadedFailed;
  rec->Budget = Doc->LoadBudget;
  if (std::shared_ptr<IHtGlobal> global = GetHtGlobal()) rec->OnGetUrl = global->GetOnGetUrl();
  Image->LoadState = 1;
  std::lock_guard<std::mutex> guard(FQueueLock);
  FQueue.push_back(std::move(rec));
  FQueueCount.store(static_cast<Integer>(FQueue.size()), std::memory_order_release);
}

void THtImageLoader::Unsubscribe(THtDocument* Doc) {
  if (!Doc) return;
  std::vector<std::unique_ptr<TImageLoadRec>> dropped;  // freed outside the lock
  std::unique_lock<std::mutex> lock(FQueueLock);
  for (auto it = FQueue.begin(); it != FQueue.end();) {
    if ((*it)->Doc == Doc) {
      (*it)->Image->LoadState = 0;
      dropped.push_back(std::move(*it));
      it = FQueue.erase(it);
    } else {
      ++it;
    }
  }
  FQueueCount.store(static_cast<Integer>(FQueue.size()), std::memory_order_release);
  // A record of Doc in work: its result is dropped, and Doc may go only once the loader has let go of it.
  if (FWorkDoc == Doc) {
    FCancelled.store(true, std::memory_order_release);
    FWorkDone.wait(lock, [&] { return FWorkDoc != Doc; });
  }
}

void THtImageLoader::Execute() {
  // There is no COM apartment to enter here.
  while (!Terminated()) {
    if (FQueueCount.load(std::memory_order_acquire) > 0) {
      try {
        RunItem();
      } catch (...) {
        // One item's failure never ends the loader.
      }
    }
    if (Terminated()) break;
    if (FQueueCount.load(std::memory_order_acquire) > 0)
      std::this_thread::yield();
    else
      Sleep(kIdlePollMs);
  }
}

Boolean THtImageLoader::RunItem() {
  // Take the oldest record.
  {
    std::unique_ptr<TImageLoadRec> rec;
    {
      std::lock_guard<std::mutex> guard(FQueueLock);
      if (FQueue.empty()) return false;
      rec = std::move(FQueue.front());
      FQueue.pop_front();
      FQueueCount.store(static_cast<Integer>(FQueue.size()), std::memory_order_release);
      FWorkDoc = rec->Doc;
      FCancelled.store(false, std::memory_order_release);
    }
    TCriticalSectionGuard guard(FItemLock);
    FCurrent = std::move(rec);
  }
  // Whatever happens below: the record is freed (its image back to 0 when its document left) and a document
  // waiting in Unsubscribe is let go.
  struct TFinish {
    THtImageLoader* L;
    ~TFinish() {
      {
        TCriticalSectionGuard guard(L->FItemLock);
        if (!L->CurrentWanted() && L->FCurrent->Image->LoadState == 1) L->FCurrent->Image->LoadState = 0;
        L->FCurrent.reset();
      }
      {
        std::lock_guard<std::mutex> guard(L->FQueueLock);
        L->FWorkDoc = nullptr;
      }
      L->FWorkDone.notify_all();
    }
  } finish{this};

  // Only this thread changes FCurrent while it is in work.
  const TImageLoadRec& rec = *FCurrent;
  THtPixelBudgetScope pixels(rec.Budget ? rec.Budget->Pixels() : nullptr);
  // A request the fetch makes ends early once the document unsubscribes: Unsubscribe waits for this record.
  THtLoadCancelScope cancel(&FCancelled);
  const auto charged = [&rec](Int64 Size) { return !rec.Budget || rec.Budget->Charge(Size); };
  // Fetch, holding no lock.
  if (rec.OnGetImage) {
    THtBytes bytes;
    try {
      bytes = rec.IsInline ? Base64DecodetoBytes(rec.Url) : rec.OnGetImage(rec.Doc, rec.Url, nullptr);
    } catch (...) {
      Failed();
      return true;
    }
    if (bytes.empty() || (!rec.IsInline && !charged(static_cast<Int64>(bytes.size()))))
      Failed();
    else
      FillFromBytes(bytes);
  } else if (rec.OnGetUrl) {
    String text;
    try {
      text = rec.OnGetUrl(rec.Doc, rec.Url, nullptr);
    } catch (...) {
      Failed();
      return true;
    }
    if (Terminated()) return true;
    if (!charged(static_cast<Int64>(text.size()))) {
      Failed();
      return true;
    }
    FillFromText(text);
  }
  // With neither handler nothing can be fetched: the image keeps state 1.
  return true;
}

void THtImageLoader::FillFromBytes(const THtBytes& Bytes) {
  TCriticalSectionGuard guard(FItemLock);
  if (!FCurrent || !CurrentWanted()) return;
  THtImage* image = FCurrent->Image;
  try {
    if (LooksLikeSvg(Bytes))
      THtDocument::RenderSvgImage(image, Bytes, String());
    else
      image->LoadFromBytes(Bytes);
  } catch (...) {
    image->LoadState = 3;
    CallHandler(FCurrent->OnImageLoadedFailed, image);
    return;
  }
  Byte loading = 1;
  image->LoadState.compare_exchange_strong(loading, 2, std::memory_order_release, std::memory_order_relaxed);
  Repaint(FCurrent->Doc);
  CallHandler(FCurrent->AfterImageLoaded, image);
}

void THtImageLoader::FillFromText(const String& Text) {
  TCriticalSectionGuard guard(FItemLock);
  if (!FCurrent || !CurrentWanted()) return;
  THtImage* image = FCurrent->Image;
  try {
    image->LoadFromString(Text);
  } catch (...) {
    image->LoadState = 3;
    CallHandler(FCurrent->OnImageLoadedFailed, image);
    return;
  }
  Byte loading = 1;
  image->LoadState.compare_exchange_strong(loading, 2, std::memory_order_release, std::memory_order_relaxed);
  CallHandler(FCurrent->AfterImageLoaded, image);
  // The picture's size may change the layout.
  if (!Terminated()) FCurrent->Doc->NeedRecalc = true;
  Repaint(FCurrent->Doc);
}

void THtImageLoader::Failed() {
  TCriticalSectionGuard guard(FItemLock);
  if (!FCurrent || !CurrentWanted()) return;
  FCurrent->Image->LoadState = 3;
  CallHandler(FCurrent->OnImageLoadedFailed, FCurrent->Image);
}

void THtImageLoader::Repaint(THtDocument* Doc) {
  if (!Terminated() && Doc) Doc->NeedRepaint = true;
}

}  // namespace ht

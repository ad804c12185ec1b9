// The background image loader: one thread per process ("HtImageLoader") that takes the images documents queue (the
// shared object's LoadImage), fetches their bytes through the document's OnGetImage (or the shared OnGetUrl), fills
// the images and flags the documents for repaint. Nothing is sent to the main thread: it sees NeedRepaint and
// NeedRecalc at its next paint or animation pass.
//
// Threads and locks:
// - A record carries copies of the document's handlers, taken on the main thread when it is queued: the loader never
//   reads the document's fields.
// - The fetch runs with no lock held. Unsubscribe (the document's destructor) drops the document's queued records
//   and, when a record of it is being fetched or filled, waits until that has returned; afterwards the loader calls
//   no handler of the document and touches none of its images. Handlers therefore must never wait for the main
//   thread (which may be the one waiting in Unsubscribe).
// - FQueueLock guards the queue and which document is in work; FItemLock guards the record in work and the filling
//   of its image. They are never held together.
// - An image is filled while in state 1 and then set to 2 (release): a reader that sees 2 sees the whole picture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "base/base64.h"
#include "document/html_global.h"
#include "platform/rtl/threads.h"

namespace ht {

class THtDocument;
class THtImage;
class THtLoadBudget;

// One queued load; it owns neither the document nor the image. The handlers are the document's (and the shared
// object's URL fetch) as they were when the load was queued.
class TImageLoadRec : public TObject {
  HT_DECLARE_CLASS(TImageLoadRec, TObject)

 public:
  String Url;
  THtDocument* Doc = nullptr;
  THtImage* Image = nullptr;
  Boolean IsInline = false;  // Url is itself the Base64 text of the image bytes
  TGetImageEvent OnGetImage;
  TGetUrlEvent OnGetUrl;
  TAfterImageLoadedEvent AfterImageLoaded;
  TAfterImageLoadedEvent OnImageLoadedFailed;
  // The document's load budget: the bytes fetched and the pixels decoded count against it.
  std::shared_ptr<THtLoadBudget> Budget;
};

class THtImageLoader : public TThread {
  HT_DECLARE_CLASS(THtImageLoader, TThread)

 public:
  // Starts at once (create it with ConstructThread).
  THtImageLoader();
  // Frees the records still queued; the owner has stopped the thread before (TThreadPtr).
  ~THtImageLoader() override;

  // Queues a load of Image for Doc and puts Image in state 1; nothing once the thread is told to terminate.
  void LoadImage(const String& Url, THtDocument* Doc, THtImage* Image, Boolean IsInline);
  // Drops Doc's queued loads (their images back to state 0) and waits for a load of Doc in work; once it returns
  // the loader no longer touches Doc, its images or its handlers.
  void Unsubscribe(THtDocument* Doc);
  // Records queued now (tests, diagnostics).
  Integer QueueCount() const { return FQueueCount.load(std::memory_order_acquire); }

 protected:
  void Execute() override;

 private:
  // One record: taken, fetched, filled, freed. False when the queue was empty.
  Boolean RunItem();
  // The bytes or text fetched for FCurrent, into its image; under FItemLock, unless the document left meanwhile.
  void FillFromBytes(const THtBytes& Bytes);
  void FillFromText(const String& Text);
  void Failed();
  // The document may repaint; nothing once the thread is told to terminate.
  void Repaint(THtDocument* Doc);
  // Whether the record in work is still wanted (its document has not unsubscribed).
  Boolean CurrentWanted() const { return !FCancelled.load(std::memory_order_acquire); }

  std::deque<std::unique_ptr<TImageLoadRec>> FQueue;  // oldest first; FQueueLock
  std::atomic<Integer> FQueueCount{0};
  std::mutex FQueueLock;
  std::condition_variable FWorkDone;  // FWorkDoc went back to nil
  THtDocument* FWorkDoc = nullptr;    // the document of the record in work; FQueueLock
  std::atomic<bool> FCancelled{false};  // the record in work's document unsubscribed
  TCriticalSection FItemLock;
  std::unique_ptr<TImageLoadRec> FCurrent;  // the record in work; FItemLock
};

// The name under which ReadContentFile reads a local picture a document names: "file://" dropped, a name from the
// root kept (still only inside the allowed folders), any other name relative to the document's base folder.
String LocalImageFileUrl(const THtDocument* Doc, String Name);

// The loader, made by the first LoadImage; nil before and after the layer's shut-down stopped it.
THtImageLoader* GlobalImageLoader();
// Stops the loader, waits for it and frees it, with whatever is still queued (the layer's shut-down).
void StopImageLoader();

}  // namespace ht

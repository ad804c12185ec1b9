// What one document may load on behalf of its content: a message's sheets, frames and pictures together. Web
// requests are counted and share one span of time from the first on; each address is asked for once (a repeat gets
// the first answer); every byte the document takes in (web or local, text or picture) counts against one amount;
// decoded pixels come from a pixel budget. A frame's document shares the budget of the document that holds it.
//
// Threads: the document's thread and the image loader's thread use one budget at once; every member is safe to
// call from both.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/base64.h"
#include "canvas/images.h"
#include "platform/rtl/types.h"

namespace ht {

class THtLoadBudget {
 public:
  static constexpr Integer kDefaultMaxRequests = 32;
  static constexpr Int64 kDefaultMaxBytes = Int64(16) << 20;
  static constexpr Integer kDefaultTimeMs = 20000;
  // Characters of page text that the frame documents of one load may be built from at once, frames at every level
  // together. A document costs some hundred bytes of memory per character of its text once styled and laid out, so
  // that frames naming one page many times would otherwise take gigabytes; frames past the amount show their
  // placeholder.
  static constexpr Int64 kDefaultMaxFrameText = Int64(1) << 20;

  // Limits: set them before the first request.
  Integer MaxRequests = kDefaultMaxRequests;
  Int64 MaxBytes = kDefaultMaxBytes;
  Integer TimeMs = kDefaultTimeMs;
  Int64 MaxFrameText = kDefaultMaxFrameText;

  // A web request for Url. The remembered answer of an address asked for before (empty for one that failed or is
  // still in work on another thread); nullopt when Url may be fetched now, which counts it and starts the time.
  // A request past the count or the time gets an empty answer.
  std::optional<THtBytes> TakeRequest(const String& Url);
  // The answer of a request TakeRequest let through (empty when it failed).
  void Remember(const String& Url, const THtBytes& Answer);
  // Milliseconds left of the web time (counted from the first request); at least 1 while any is left, 0 after.
  Integer TimeLeftMs() const;
  // Takes Bytes from the amount; False, taking nothing, when fewer are left.
  Boolean Charge(Int64 Bytes);
  // Whether any of the amount is left.
  Boolean BytesLeft() const;
  // How much of the amount is left.
  Int64 BytesRemaining() const;
  Integer Requests() const;

  // The text of a frame's page taken in during this load, by its resolved address: frames that name one page read
  // it (and count its bytes) once. Nil for a page not read yet.
  std::shared_ptr<const String> FramePage(const String& Address) const;
  void KeepFramePage(const String& Address, std::shared_ptr<const String> Text);
  // The characters of page text the live frame documents of this load were built from: a frame document adds its
  // own when it is made and takes them away when it goes.
  Int64 FrameText() const { return FFrameText.load(); }
  void AddFrameText(Int64 Chars) { FFrameText.fetch_add(Chars); }

  // The decoded pixels of the document's pictures; the whole budget again once the image cache is cleared.
  THtPixelBudget* Pixels() { return FPixels.get(); }
  void SetPixelLimit(Int64 Limit);
  void ResetPixels();

 private:
  using TClock = std::chrono::steady_clock;
  mutable std::mutex FLock;
  Integer FRequests = 0;
  Int64 FBytes = 0;
  Boolean FStarted = false;
  TClock::time_point FStart;
  std::unordered_map<String, THtBytes> FAnswers;  // by address; an entry in work holds nothing yet
  std::unordered_map<String, std::shared_ptr<const String>> FFramePages;  // by resolved address
  std::atomic<Int64> FFrameText{0};
  Int64 FPixelLimit = THtPixelBudget::kDefaultLimit;
  std::unique_ptr<THtPixelBudget> FPixels = std::make_unique<THtPixelBudget>();
};

// The flag that tells a fetch in work on this thread that the document it fetches for goes (the image loader sets
// it while it fetches), so that a web request the fetch makes ends early; nil where no such fetch runs.
const std::atomic<bool>* CurrentLoadCancel();
// While a scope lives, CurrentLoadCancel() on its thread is Flag.
class THtLoadCancelScope {
 public:
  explicit THtLoadCancelScope(const std::atomic<bool>* Flag);
  ~THtLoadCancelScope();
  THtLoadCancelScope(const THtLoadCancelScope&) = delete;
  THtLoadCancelScope& operator=(const THtLoadCancelScope&) = delete;

 private:
  const std::atomic<bool>* FPrevious;
};

}  // namespace ht

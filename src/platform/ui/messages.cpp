#include "platform/ui/messages.h"

#include <mutex>
#include <unordered_map>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace ht {

namespace {

struct TWindowRegistry {
  std::mutex Lock;
  std::unordered_map<THtWindowId, THtMessageTarget*> Targets;
  THtWindowId LastId = 0;
};

// Made on first use and never destroyed: a worker may still post while the program exits.
TWindowRegistry& Registry() {
  static TWindowRegistry* registry = new TWindowRegistry();
  return *registry;
}

THtMessageTarget* FindTarget(THtWindowId Id) {
  TWindowRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  const auto it = r.Targets.find(Id);
  return it == r.Targets.end() ? nullptr : it->second;
}

}  // namespace

THtWindowId HtAllocateWindowId(THtMessageTarget* Target) {
  HT_ASSERT(Target != nullptr, "messages");
  TWindowRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  const THtWindowId id = ++r.LastId;
  r.Targets.emplace(id, Target);
  return id;
}

void HtReleaseWindowId(THtWindowId Id) {
  TWindowRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Targets.erase(Id);
}

bool HtIsWindow(THtWindowId Id) { return Id != 0 && FindTarget(Id) != nullptr; }

bool HtPostMessage(THtWindowId Id, Cardinal Msg, UInt64 WParam, Int64 LParam) {
  if (!HtIsWindow(Id)) return false;
  // The target is looked up again when the call runs: ids are given back on the main thread only, so a target
  // found there stays alive for the whole delivery.
  QueueToMainThread([Id, message = TMessage{Msg, WParam, LParam, 0}]() mutable {
    if (THtMessageTarget* target = FindTarget(Id)) target->WndProc(message);
  });
  return true;
}

Int64 HtSendMessage(THtWindowId Id, Cardinal Msg, UInt64 WParam, Int64 LParam) {
  HT_ASSERT(IsMainThread(), "messages");
  THtMessageTarget* target = FindTarget(Id);
  if (!target) return 0;
  TMessage message{Msg, WParam, LParam, 0};
  target->WndProc(message);
  return message.Result;
}

}  // namespace ht

// Window ids and posted messages. A control takes an id when it is made and gives it back when it goes; a message
// posted to an id from any thread is delivered on the main thread, through the main-thread queue, to the control's
// WndProc, in posting order with the other queued calls. An id that is gone by then (or was never given) drops the
// message: posting to a destroyed control is a no-op. Needs no display: the queue is drained by the main loop or
// by DrainMainThreadQueue.
#pragma once

#include "platform/ui/ui_types.h"

namespace ht {

class THtMessageTarget {
 public:
  virtual void WndProc(TMessage& Message) = 0;

 protected:
  ~THtMessageTarget() = default;
};

// Gives Target a new id (main thread). Ids are never reused.
THtWindowId HtAllocateWindowId(THtMessageTarget* Target);
// Takes the id back (main thread); messages still queued for it are dropped when their turn comes.
void HtReleaseWindowId(THtWindowId Id);
// True while the id belongs to a target.
bool HtIsWindow(THtWindowId Id);
// Queues the message for Id from any thread; False when the id is not (or no longer) given. While the main-thread
// queue is shut down (before the run-time layer starts, after it stops) the message is dropped.
bool HtPostMessage(THtWindowId Id, Cardinal Msg, UInt64 WParam, Int64 LParam);
// Delivers the message at once on the main thread and answers its Result; 0 for an id that is gone.
Int64 HtSendMessage(THtWindowId Id, Cardinal Msg, UInt64 WParam, Int64 LParam);

}  // namespace ht

// A control as the target of drags from other programs (and from this one): the desktop's drag and drop attached to
// the control's window. While registered, a drag that offers one of the accepted formats reports where the pointer
// is (enter, over, leave), and a drop hands over the data of the first accepted format the drag offers, in the order
// the formats were given. The effect shown to the source is always a copy.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/ui/ui_types.h"

namespace ht {

class TWinControl;

// What a drop brought: the format it came in (one of the accepted ones) and its bytes, exactly as many as the
// source sent (no terminating zero is relied on; a zero inside is data).
struct THtDropData {
  String Format;
  RawByteString Bytes;
};

class THtDropTarget {
 public:
  // Attached to Control's client window for the target's life; Control outlives it. Formats are the accepted
  // formats in order of preference ("text/html", "text/uri-list" ...). Not registered until Register.
  THtDropTarget(TWinControl& Control, std::vector<String> Formats);
  ~THtDropTarget();
  THtDropTarget(const THtDropTarget&) = delete;
  THtDropTarget& operator=(const THtDropTarget&) = delete;

  // Drags are accepted from now on / no more (a drag over the window then shows "no drop"). Both may be repeated.
  void Register();
  void Revoke();
  bool Registered() const noexcept { return FRegistered; }

  // The pointer in the control's client pixels. OnDragEnter comes with the first position of a drag over the
  // window, OnDragOver with it and every later one; OnDragLeave when the drag leaves or is dropped (before the drop).
  std::function<void(const TPoint& P)> OnDragEnter;
  std::function<void(const TPoint& P)> OnDragOver;
  std::function<void()> OnDragLeave;
  // The drop at P with the data of the preferred format the drag offered (Format empty when the source gave none).
  std::function<void(const THtDropData& Data, const TPoint& P)> OnDrop;

 private:
  friend struct TDropSignals;
  void* FWidget = nullptr;  // GtkWidget*
  std::vector<String> FFormats;
  bool FRegistered = false;
  bool FInside = false;
  TPoint FDropPoint;
  std::vector<unsigned long> FHandlers;
};

}  // namespace ht

// The input method of one control: the desktop's input-method context (composition of characters that need more
// than one key, dead keys, typing by code point) attached to the control's window. Key events reach the context
// before the control's own key handling; what the context composes arrives through the four handlers.
#pragma once

#include <functional>

#include "platform/rtl/types.h"
#include "platform/ui/key_translation.h"

namespace ht {

class TWinControl;

class THtInputMethod {
 public:
  // Attached to Control's client window for the method's life; Control outlives it.
  explicit THtInputMethod(TWinControl& Control);
  ~THtInputMethod();
  THtInputMethod(const THtInputMethod&) = delete;
  THtInputMethod& operator=(const THtInputMethod&) = delete;

  // A composition starts, its text changes (empty when it was cleared), a result is committed, it ends.
  std::function<void()> OnPreeditStart;
  std::function<void(const String& Text)> OnPreeditChanged;
  std::function<void(const String& Text)> OnCommit;
  std::function<void()> OnPreeditEnd;

  // The caret rectangle in the control's client pixels: the method places its windows there.
  void SetCursorLocation(Integer X, Integer Y, Integer W, Integer H);
  // Drops a composition in progress (the caret moved away from it).
  void Reset();
  // The composition shown by the method now (empty when none).
  String PreeditText() const;
  // The key press the method is reading now, for a result it commits on that key outside a composition: the result
  // is that stroke's typing (key down, then a key press per unit). Given once per press (False afterwards and
  // outside the reading of a press), so that a second result of the same key is not a second key down.
  bool TakeKeyStroke(THtKeyStroke& Stroke);

 private:
  void* FContext = nullptr;  // GtkIMContext*, one reference held
  void* FWidget = nullptr;   // GtkWidget* the key events arrive at
  unsigned long FEventHandler = 0, FFocusIn = 0, FFocusOut = 0, FRealize = 0;
  THtKeyStroke FStroke;
  bool FStrokePending = false;
  void AttachWindow();
};

}  // namespace ht

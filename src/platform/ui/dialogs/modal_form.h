// A form shown modally: ShowModal shows it above the other windows of the program, runs a nested main loop until
// its ModalResult is set (a button's own result, Escape, Return, the window's close box) and the close query
// allows it, hides it and answers the result. Forms of the editing tools (the insert-image dialog, the character
// map) are built on it in code for one use.
//
// A process-wide hook hears every modal form once it is on the screen, so that tests and drivers can act on it as a
// user would (click its controls, set its result) without a person. Main thread only.
#pragma once

#include <functional>

#include "platform/ui/controls.h"

namespace ht {

class TPushButton;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

using TCloseQueryEvent = std::function<void(TObject* Sender, Boolean& CanClose)>;

class TModalForm : public TCustomForm {
  HT_DECLARE_CLASS(TModalForm, TCustomForm)
 public:
  explicit TModalForm(TComponent* AOwner = nullptr);
  ~TModalForm() override;

  TModalResult ModalResult() const noexcept { return FModalResult; }
  // A result other than mrNone while the form is shown modally asks OnCloseQuery: allowed, the modal loop ends with
  // it; refused, the result goes back to mrNone and the form stays.
  void SetModalResult(TModalResult Value);
  // Shows the form (centred on the screen when CenterOnScreen) and waits for its result; mrCancel when the form
  // could not be shown modally (it already is). The form is hidden again when this returns.
  TModalResult ShowModal();
  Boolean Modal() const noexcept { return FLoop != nullptr; }

  Boolean CenterOnScreen = true;
  // Clicked by Return (unless the focused control is a button) and Escape; nil: none.
  TPushButton* DefaultButton = nullptr;
  TPushButton* CancelButton = nullptr;
  TCloseQueryEvent OnCloseQuery;

  // Asks OnCloseQuery for Result; True when the form may close.
  Boolean CloseQuery(TModalResult Result);
  // The window was mapped: the shown hook hears the form once, from the main loop.
  void ScheduleShown();

 private:
  void* FLoop = nullptr;  // GMainLoop* while shown modally
  TModalResult FModalResult = mrNone;
  unsigned long FKeyHandler = 0;
  unsigned FShownIdle = 0;
  Boolean FShownReported = false;
};

// Hears each modal form once it is on the screen (nil: none). The hook may set the form's result.
using TModalFormShownHook = std::function<void(TModalForm& Form)>;
void SetModalFormShownHook(TModalFormShownHook Hook);

}  // namespace ht

// TFindDialog and TReplaceDialog: the modeless find and replace windows. Execute shows the window and returns at
// once; the user's Find Next raises OnFind, Replace and Replace All raise OnReplace, each with FindText,
// ReplaceText and Options read from the window at that moment. Closing the window only hides it; a later Execute
// shows it again with what it held. Properties can be set before and while the window shows; the window is made
// on the first Execute (the only member that needs a display).
#pragma once

#include "platform/rtl/component.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"
#include "platform/ui/ui_types.h"

namespace ht {

HT_ENUM(TFindOption, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase,
        frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp)
using TFindOptions = TSet<TFindOption, uint32_t>;

// The window's buttons, for code that acts as the user (tests, scripted runs).
HT_ENUM(TFindDialogButton, fdbFindNext, fdbReplace, fdbReplaceAll, fdbCancel)

class TFindDialog : public TComponent {
  HT_DECLARE_CLASS(TFindDialog, TComponent)

 public:
  explicit TFindDialog(TComponent* AOwner = nullptr);
  ~TFindDialog() override;

  String FindText() const;
  void SetFindText(const String& Value);
  TFindOptions Options() const;
  void SetOptions(TFindOptions Value);
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value);

  // Shows the window (made on the first call, above the owner when the owner is a form) and returns at once:
  // True when it shows.
  bool Execute();
  // Hides the window.
  void CloseDialog();
  Boolean Showing() const;
  // Acts as a click on the button (a button the dialog does not have does nothing).
  void Click(TFindDialogButton Button);

  TNotifyEvent OnFind;
  TNotifyEvent OnClose;

 protected:
  TFindDialog(TComponent* AOwner, Boolean AReplace);
  Boolean IsReplace() const { return FReplace; }
  // The text of the replacement entry (empty in a find dialog).
  String EntryReplaceText() const;
  void SetEntryReplaceText(const String& Value);
  virtual void DoReplace() {}

 private:
  friend struct TFindDialogSignals;
  void Build();
  void ApplyOptions();
  // Reads the window's texts and switches into the fields.
  void ReadWindow();
  void ButtonClicked(TFindDialogButton Button);

  Boolean FReplace = false;
  String FFindText, FReplaceText;
  TFindOptions FOptions = TFindOptions{frDown};
  String FTitle;
  // Native parts (GtkWidget*), made by Build; the window holds one reference.
  void* FWindow = nullptr;
  void* FFindEntry = nullptr;
  void* FReplaceEntry = nullptr;
  void* FMatchCase = nullptr;
  void* FWholeWord = nullptr;
  void* FUp = nullptr;
  void* FDown = nullptr;
  void* FDirectionFrame = nullptr;
  void* FButtons[4] = {};
};

class TReplaceDialog : public TFindDialog {
  HT_DECLARE_CLASS(TReplaceDialog, TFindDialog)

 public:
  explicit TReplaceDialog(TComponent* AOwner = nullptr);

  String ReplaceText() const { return EntryReplaceText(); }
  void SetReplaceText(const String& Value) { SetEntryReplaceText(Value); }

  // Raised by Replace (Options holds frReplace) and Replace All (frReplaceAll).
  TNotifyEvent OnReplace;

 protected:
  void DoReplace() override {
    if (OnReplace) OnReplace(this);
  }
};

}  // namespace ht

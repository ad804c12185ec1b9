// A push button: a native button with a caption, or with a picture (a tool bar's button), raising OnClick when the
// user presses and releases it (or presses Space or Return while it has the focus), and from Click.
#pragma once

#include "platform/ui/controls.h"

namespace ht {

class TPicture;

class TPushButton : public TWinControl {
  HT_DECLARE_CLASS(TPushButton, TWinControl)
 public:
  explicit TPushButton(TComponent* AOwner = nullptr);
  ~TPushButton() override;

  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(const String& Value);
  // Shows the picture in place of the caption; an empty picture shows the caption again.
  void SetPicture(const TPicture& Picture);
  // What a press does: raises OnClick.
  virtual void Click();

  void SetFocus() override;
  bool Focused() const override;

  TNotifyEvent OnClick;

 protected:
  void Resize() override;
  void FontChanged() override;

 private:
  void* FButton = nullptr;  // GtkButton*
  void* FCss = nullptr;     // GtkCssProvider*
  String FCaption;
};

}  // namespace ht

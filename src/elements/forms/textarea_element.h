// The "textarea" element: a memo control over the content box. The memo's first text is the element's text
// children, read once when it is made; afterwards the memo holds the text, and values go to and come from it.
#pragma once

#include "layout/element.h"

namespace ht {

class TMemo;

class TTextAreaElement : public TBaseInputElement {
  HT_DECLARE_CLASS(TTextAreaElement, TBaseInputElement)

 public:
  // "cols" and "rows" are read as integers up to these; larger ones count as these, so that markup cannot ask for a
  // window larger than the system makes.
  static constexpr Integer MaxCols = 2000;
  static constexpr Integer MaxRows = 2000;

  TTextAreaElement() = default;
  ~TTextAreaElement() override;

  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void BeforePaint() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  Boolean GetDisabled() override;
  void SetDisabled(Boolean Value) override;

  TMemo* Control() const { return FControl; }
  // The "cols" and "rows" the memo was made with; 0 when absent or not integers.
  Integer Cols() const { return FCols; }
  Integer RowCount() const { return FRows; }
  // The memo's change notification: the "change" event.
  void ControlChange();

 private:
  TMemo* FControl = nullptr;  // owned
  Integer FCols = 0;
  Integer FRows = 0;

  void CreateControl();
  Integer FontPx();
};

}  // namespace ht

// The equation editor's toolbar: eleven buttons, each opening a gallery of MathML templates (or, for the first, of
// characters); a click on a gallery cell inserts its template or character at the equation editor's caret as one
// undo state. And the HTML editor's equation button, whose gallery of formulas inserts a math element and opens the
// equation editor on it.
//
// A cell is the gallery's element with the id "math"; clicks elsewhere in a gallery insert nothing. Every insertion
// needs an equation editor that may be edited and has a caret element.
#pragma once

#include "edit_tools/context_panel.h"

namespace ht {

class THtMathEditor;

// The base of the eleven buttons: a click opens (or closes) the button's gallery; a template cell's click inserts
// the cell's formula at the caret and closes the gallery.
class THtMathContextItem : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextItem, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  // The gallery the button opens; set by Render.
  CHtEditContextItem FSubmenuClass = nullptr;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // The owning toolbar's equation editor (nil for any other editor object).
  THtMathEditor* MathEditor() const;
};

class THtMathContextChar : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextChar, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
  // A character cell's text goes in at the caret; the gallery stays open for the next one.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtMathContextCharList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextCharList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextFrac : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextFrac, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextFracList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextFracList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextIndex : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextIndex, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextIndexList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextIndexList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextRoot : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextRoot, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextRootList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextRootList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextIntegral : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextIntegral, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextIntegralList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextIntegralList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextSum : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextSum, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextSumList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextSumList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextFenced : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextFenced, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextFencedList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextFencedList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextFunc : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextFunc, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextFuncList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextFuncList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextDiacritic : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextDiacritic, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextDiacriticList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextDiacriticList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextLim : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextLim, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextLimList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextLimList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

class THtMathContextMatrix : public THtMathContextItem {
  HT_DECLARE_CLASS(THtMathContextMatrix, THtMathContextItem)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
};

class THtMathContextMatrixList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtMathContextMatrixList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

// The HTML editor's equation button: offered unless the caret is on a replaced element (a picture, a formula) or the
// editor is read-only; its gallery's formula goes in at the caret as one undo step and opens in the equation editor.
class THtEditContextEquation : public THtEditContextItem {
  HT_DECLARE_CLASS(THtEditContextEquation, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

class THtEditContextEquationList : public THtEditContextItem {
  HT_DECLARE_CLASS(THtEditContextEquationList, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

// The equation editor's buttons in toolbar order.
const std::vector<CHtEditContextItem>& MathToolbarItems();

}  // namespace ht

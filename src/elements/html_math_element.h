// The "math" element of HTML documents: a replaced element, like a picture, that shows the formula built from its
// own markup. Its MathML children stay in the document's tree but are neither laid out nor painted; the element is
// as large as its formula, laid out with the font size of the text around it and painted in the element's text
// colour inside its content box.
#pragma once

#include <memory>

#include "layout/element.h"

namespace ht {

class TMathDocument;

class THtMathElement : public TElement {
  HT_DECLARE_CLASS(THtMathElement, TElement)

 public:
  THtMathElement();
  ~THtMathElement() override;

  // The formula read from the element's outer markup; nil before the element is parsed, and for a math element
  // inside another (whose formula already shows it).
  std::unique_ptr<TMathDocument> MathDoc;

  // --- Overrides of the element, in slot order --------------------------------------------------------------------
  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  // The formula's rounded size, held within the engine's length bound; without a formula the sizes are left as they
  // were. True in both cases.
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  // The formula, centred in the content box and clipped to it grown by half the formula's font size on each side
  // (fences and radicals reach a little out), so that a formula never paints over its neighbours.
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  // Lays the formula out with the element's font size and the document's canvas class, then sizes the box. A change
  // of the markup since the formula was read (an edited child, an undo putting markup back) reads it again first.
  void CalcBoxes(TFlow* Flow) override;
  // Nothing: the MathML children are the formula's markup, never boxes of the document (a block-level math element
  // would otherwise lay them out as text it never paints).
  void CalcChildBoxes(TFlow* Flow) override;
  // Styles none of them either (styling a formula's markup element by element cost more than laying the formula out
  // and painting it); the whole subtree counts as styled, so that no pass waits for it. A descendant that waited for
  // its style (a changed attribute, a child put in or taken out) counts as a change of the formula's markup.
  Boolean CalcChildStyles(TCSSStyleSheet* Styles) override;

 private:
  // Builds the formula from the outer markup, unless an ancestor is a math element.
  void BuildFormula();
  // After a change in or below the element: the formula read again when its markup is no longer what it was read
  // from, dropped when the element went inside another math element, built when it came out of one.
  void RefreshFormula();

  // The markup the formula was read from, and the edit count when it was last compared.
  String FMarkup;
  Int64 FFormulaStamp = 0;
};

// Puts "math" into the tag registry (the element layer's start-up, after the formula registry exists).
void RegisterMathElementClass();

}  // namespace ht

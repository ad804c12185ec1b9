// The classes of the formula tags (the contents of MathElementClasses): rows, tokens, placeholders, scripts,
// under- and overscripts, fractions, radicals, tables and fences. Each overrides the caret rules, the edits and the
// layout rule (CalcChildren) that differ from TMathElement's.
#pragma once

#include <vector>

#include "mathml/math_element.h"

namespace ht {

// "mrow", "mtd": a row the user edits freely. Without element children it is an empty row, a text element with the
// one caret position 1.
class TMathMrowElement : public TMathElement {
  HT_DECLARE_CLASS(TMathMrowElement, TMathElement)

 public:
  TMathMrowElement();

  Boolean IsText() const override;
  Boolean IsSequence() const override { return true; }
  Boolean HasLeadingCaretStop() const override;
  Boolean HasTrailingCaretStop() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
  void DeleteAt(Integer CharPos) override;
  void BackspaceAt(Integer CharPos) override;
  TRectF CharRect(Integer Index) const override;
  void InsertString(const String& S, Integer CharPos) override;
  void Draw(const TMathPaintContext& P) override;
};

// "menclose": a row; its notation is painted around it.
class TMathMEncloseElement : public TMathMrowElement {
  HT_DECLARE_CLASS(TMathMEncloseElement, TMathMrowElement)

 public:
  // The row, then the "notation" attribute's drawing (the attribute compared as a whole).
  void Draw(const TMathPaintContext& P) override;
};

// "mtext", "mi", "mn", "mo", "mspace", "ms": a token holding characters.
class TMathTextElement : public TMathElement {
  HT_DECLARE_CLASS(TMathTextElement, TMathElement)

 public:
  Boolean IsText() const override { return true; }
  Integer CharCount() const override;
  // The node's Value with line breaks as blanks and without trailing characters below 33.
  String Text() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
  void HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos) override;
  TRectF CharRect(Integer Index) const override;
  void InsertString(const String& S, Integer CharPos) override;
  void DeleteAt(Integer CharPos) override;
  void BackspaceAt(Integer CharPos) override;

  // Stores a new text as the token's value (the text nodes and comments the reader left below it are let go, so
  // that the value is the text and nothing more).
  void StoreText(const String& S);
  void Draw(const TMathPaintContext& P) override;
};

// "ph": a placeholder box of one character.
class TMathPlaceholderElement : public TMathElement {
  HT_DECLARE_CLASS(TMathPlaceholderElement, TMathElement)

 public:
  Boolean IsText() const override { return true; }
  Integer CharCount() const override { return 1; }
  void CalcChildren(TMathCalcContext& Ctx) override;
  TRectF CharRect(Integer Index) const override;
  void Draw(const TMathPaintContext& P) override;
};

// "msup": a base and a superscript.
class TMathSupElement : public TMathElement {
  HT_DECLARE_CLASS(TMathSupElement, TMathElement)

 public:
  Boolean HasLeadingCaretStop() const override { return true; }
  Single ScriptScale() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
};

// "msub": a base and a subscript.
class TMathSubElement : public TMathElement {
  HT_DECLARE_CLASS(TMathSubElement, TMathElement)

 public:
  Boolean HasLeadingCaretStop() const override { return true; }
  Single ScriptScale() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
};

// "msubsup" (a base with a subscript and a superscript) and "munderover" (limits under and over it).
class TMathSubSupElement : public TMathElement {
  HT_DECLARE_CLASS(TMathSubSupElement, TMathElement)

 public:
  Single ScriptScale() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
};

// "mmultiscripts": a base, postscript pairs, and after "mprescripts" prescript pairs.
class TMathMultiScriptsElement : public TMathElement {
  HT_DECLARE_CLASS(TMathMultiScriptsElement, TMathElement)

 public:
  Boolean HasLeadingCaretStop() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
  void InsertString(const String& S, Integer CharPos) override;
};

// "mover": a base and a script (or accent) over it.
class TMathOverElement : public TMathElement {
  HT_DECLARE_CLASS(TMathOverElement, TMathElement)

 public:
  void CalcChildren(TMathCalcContext& Ctx) override;
  void Draw(const TMathPaintContext& P) override;
};

// "munder": a base and a script (or accent) under it.
class TMathUnderElement : public TMathElement {
  HT_DECLARE_CLASS(TMathUnderElement, TMathElement)

 public:
  void CalcChildren(TMathCalcContext& Ctx) override;
  void Draw(const TMathPaintContext& P) override;
};

// "mfrac": numerator over denominator, or side by side when bevelled.
class TMathFracElement : public TMathElement {
  HT_DECLARE_CLASS(TMathFracElement, TMathElement)

 public:
  Boolean HasLeadingCaretStop() const override;
  void CalcChildren(TMathCalcContext& Ctx) override;
  // The attribute "bevelled" is "true".
  Boolean IsBevelled() const;
  // The parts, then the bar ("linethickness" in pixels; a width that is no positive finite length draws none).
  void Draw(const TMathPaintContext& P) override;
};

// "msqrt": a radical around a row.
class TMathSqrtElement : public TMathElement {
  HT_DECLARE_CLASS(TMathSqrtElement, TMathElement)

 public:
  Boolean IsSequence() const override { return true; }
  Boolean HasLeadingCaretStop() const override { return true; }
  void CalcChildren(TMathCalcContext& Ctx) override;
  void Draw(const TMathPaintContext& P) override;
  // The radical sign along the left and over the top of the content, XOffset from its left edge.
  void DrawRadical(const TMathPaintContext& P, Single XOffset);
};

// "mroot": a radical around a base, with an index.
class TMathRootElement : public TMathSqrtElement {
  HT_DECLARE_CLASS(TMathRootElement, TMathSqrtElement)

 public:
  void CalcChildren(TMathCalcContext& Ctx) override;
  void Draw(const TMathPaintContext& P) override;
};

// "mtable": rows (the element children) of cells (their element children), whatever their tags.
class TMathTableElement : public TMathElement {
  HT_DECLARE_CLASS(TMathTableElement, TMathElement)

 public:
  TMathTableElement();

  std::vector<Single> ColWidths;  // filled by layout
  Single CellSpacing = 2.0f;

  void CalcChildren(TMathCalcContext& Ctx) override;
  Integer ColCount() const { return static_cast<Integer>(ColWidths.size()); }
  // CellSpacing + the widths and spacings of the columns before column J (J held to ColCount).
  Single ColumnX(Integer J) const;

 private:
  // ColumnX of every column, summed once per layout in the order ColumnX sums; used while it matches ColWidths.
  std::vector<Single> FColumnX;
};

// "mfenced": a row between an opening and a closing fence, whose widths are its margins.
class TMathFencedElement : public TMathElement {
  HT_DECLARE_CLASS(TMathFencedElement, TMathElement)

 public:
  Boolean IsSequence() const override { return true; }
  void CalcChildren(TMathCalcContext& Ctx) override;
  void Draw(const TMathPaintContext& P) override;
};

}  // namespace ht

// TMathDocument: the root of a formula. It is made from MathML text (which never raises: whatever the XML reader
// could build is the formula), lays the whole formula out (Calc, and Recalc after every edit), and owns the caret
// the equation editor moves through the formula.
#pragma once

#include <memory>

#include "mathml/math_elements.h"

namespace ht {

class TMathDocument : public TMathMrowElement {
  HT_DECLARE_CLASS(TMathDocument, TMathMrowElement)

 public:
  // An empty document (no tag); margins 0, InitialFontSize 26.
  TMathDocument();
  ~TMathDocument() override;

  // The formula of a MathML text: the first element becomes the document itself, whatever its tag.
  static std::unique_ptr<TMathDocument> Create(String AXML);

  // --- Fields -----------------------------------------------------------------------------------------------------
  THtCanvas* FCanvas = nullptr;  // the canvas of the last paint, not owned
  Integer FLeftOffset = 0, FTopOffset = 0;
  TMathElement* FocusedElement = nullptr;
  TMathCaret Caret;
  Integer InitialFontSize = 26;
  Cardinal Color = 0;
  Boolean EditorMode = false;

  THtCanvas* Canvas() const { return FCanvas; }
  TMathElement* Current() const { return Caret.Element; }
  // Puts the caret on E (CharPos unchanged) and focuses E, or the ancestor a caret inside E stands for.
  void SetCurrent(TMathElement* E);
  // The caret position counted over the whole formula; 0 without a caret.
  Integer AbsoluteCaretPosition() const;
  // Puts the caret at the position whose count is Value (its same-place twin for a count two positions share); no
  // caret for 0 or less, the formula's last position past the end.
  void SetAbsoluteCaretPosition(Integer Value);

  // --- Layout -----------------------------------------------------------------------------------------------------
  // Lays the whole formula out with CanvasClass's shared fonts, the root font "Arial" of InitialFontSize pixels
  // (held to 1 .. 10,000).
  void Calc(THtCanvasClass ACanvasClass);
  // Calc with the canvas class of the last layout; nothing before the first.
  void Recalc();

  // --- Painting ---------------------------------------------------------------------------------------------------
  // Paints the laid-out formula on ACanvas, centred in R (its corner on whole pixels), in Color; the focused element
  // gets its highlight, and empty rows their dotted box (shrunk by a sixth on each side outside EditorMode).
  void Paint(THtCanvas* ACanvas, const TRectF& R);

  // --- Caret ------------------------------------------------------------------------------------------------------
  void CaretStart();
  void CaretEnd();
  Boolean CaretNext();
  Boolean CaretPrevious();
  void CarettoStartOf(TMathElement* M);
  void CarettoEndOf(TMathElement* M);
  // The caret into the first empty row inside M (M included); False when there is none.
  Boolean CarettoFirstPlaceholder(TMathElement* M);

  // --- Edits at the caret -----------------------------------------------------------------------------------------
  void AddString(const String& S);
  void DeleteCurrentChar();
  void DeletePreviousChar();
  // Removes and frees an element of this formula (not the document), moving the caret out of it first.
  void DeleteElement(TMathElement* AElement);
  // Replaces an element (not a row, not the document) by an empty row.
  void ReplaceWithPlaceholder(TMathElement* AElement);

 private:
  // After an element went: a caret at the end of an element that has lost its trailing stop goes to its last
  // position inside, and one in a text element to a position of its text.
  void KeepCaretOnAStop();

 public:

  // --- Overrides --------------------------------------------------------------------------------------------------
  void HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos) override;
};

}  // namespace ht

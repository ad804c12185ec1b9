// Formula elements: a MathML formula is a tree of TMathElement nodes, one object per tag, built by the XML reader
// (a formula element answers GetElementClass from the formula tag registry, MathElementClasses, so that reading
// under it makes formula classes). The root is a TMathDocument (math_document.h); the classes of the tags are in
// math_elements.h.
//
// Every element lays itself out (math_layout.cpp), tells where the caret may stand inside and around it, answers
// hit tests and caret rectangles (math_caret.cpp), and inserts and deletes characters and sub-formulas
// (math_editing.cpp).
//
// Children: the model sees only element children (nodes with a tag). Text the reader keeps in a child text node (or
// a comment) counts in its token's Value but is neither laid out nor a caret stop. "Child i" below is the i-th
// element child.
//
// Caret positions are pairs (element, CharPos). A text element (IsText: tokens, placeholders, empty rows) has the
// positions 1 .. CharCount + 1, position i before its i-th character; any other element may offer position 1 (its
// leading stop, just before it) and 2 (its trailing stop, after its last child).
//
// Geometry is in Single pixels. OuterRect is the element's box in its parent's content coordinates; an element's
// content origin is (OuterRect.Left + MarginLeft, OuterRect.Top) in its parent's system.
#pragma once

#include <memory>
#include <vector>

#include "base/font_styles.h"
#include "base/graphics_routines.h"
#include "canvas/fonts.h"
#include "css/css_properties.h"
#include "markup/xml_node.h"

namespace ht {

class THtCanvas;
class THtCanvasMeta;
using THtCanvasClass = const THtCanvasMeta*;
class THtFont;
class THtPen;
class TElementClasses;
class TMathDocument;
class TMathElement;

// The caret of a formula. X, Y and Height are kept for the equation editor (control pixels); the model reads and
// writes Element and CharPos.
struct TMathCaret {
  TMathElement* Element = nullptr;
  Integer X = 0, Y = 0;
  Integer CharPos = 0;
  Integer Height = 0;
};

// What a layout operation hands its children: the canvas class that measures, the font in force, a colour carried
// along (painting does not use it), the running X of a row being placed and the vertical origin (0 throughout).
struct TMathCalcContext {
  THtCanvasClass CanvasClass = nullptr;
  THtFont* Font = nullptr;
  Cardinal Color = 0;
  Single X = 0;
  Single Y = 0;
};

// What painting hands an element: the canvas and the canvas position of its parent's content origin.
struct TMathPaintContext {
  THtCanvas* Canvas = nullptr;
  Single CX = 0, CY = 0;
};

class TMathElement : public THtXMLNode {
  HT_DECLARE_CLASS(TMathElement, THtXMLNode)

 public:
  // Margins of 1 pixel on each side (rows set 0).
  TMathElement();
  ~TMathElement() override;

  // Deepest nesting a formula keeps (the root is level 1): deeper elements are dropped when a formula is read or a
  // sub-formula inserted, so no pass over the tree recurses further.
  static constexpr Integer MaxNesting = 256;

  // --- Fields -----------------------------------------------------------------------------------------------------
  THtFontRef Font;  // held; nil while the element is not laid out
  THtCanvasClass CanvasClass = nullptr;
  Single InnerWidth = 0;
  Single InnerHeight = 0;
  Single Ascent = 0;  // top to baseline; 0 without a baseline
  Single Center = 0;  // top to the middle axis
  Single MarginLeft = 0;
  Single MarginRight = 0;
  Single MArginTop = 0;
  Single MarginBottom = 0;
  TRectF OuterRect;
  TVAlign VAlign = vaBaseLine;
  Boolean Separate = false;  // stands apart from its row (scripts, fraction parts, root index, table cells)

  // --- Overrides --------------------------------------------------------------------------------------------------
  // Answers from MathElementClasses, so that reading under a formula element makes formula classes.
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;

  // --- Virtual operations -----------------------------------------------------------------------------------------
  // The font of a text of this element: Size 0 means the context font's rounded height, an empty family the
  // context font's; the "style" attribute applies; the size is multiplied by ScriptScale.
  virtual THtFont* MakeFont(const TMathCalcContext& Ctx, THtFontStyles Style, String Family, Integer Size);
  // Lays the element out with the context's font and sets OuterRect at (0, Ctx.Y).
  virtual void CalcOuterRect(const TMathCalcContext& Ctx);
  virtual Boolean IsText() const { return false; }
  // The class's layout rule; the base lays the children out as one row.
  virtual void CalcChildren(TMathCalcContext& Ctx);
  // Element coordinates to formula coordinates: adds the content origin of the element and of every ancestor.
  virtual void ToDocumentRect(TRectF& R) const;
  virtual Boolean HasLeadingCaretStop() const { return false; }
  virtual Boolean HasTrailingCaretStop() const { return false; }
  virtual void DeleteAt(Integer CharPos);
  virtual void BackspaceAt(Integer CharPos);
  // The position counted over the whole formula (see math_caret.cpp).
  virtual Integer AbsoluteCaretPos(Integer CharPos) const;
  // Size factor of the element's text: the parent's, 1 at the root; scripts multiply by 0.72.
  virtual Single ScriptScale() const;
  // The caret position under (X, Y), given in the parent's content coordinates; Target nil on entry.
  virtual void HitTest(Single X, Single Y, TMathElement*& Target, Integer& CharPos);
  virtual Integer CharCount() const { return 0; }
  // The rectangle of a caret position, in formula coordinates.
  virtual TRectF CharRect(Integer Index) const;
  virtual void InsertString(const String& S, Integer CharPos);
  // Inserts text, or the sub-formula of a MathML text, at a caret position of this element (the caret element).
  virtual void InsertMath(const String& S, Integer CharPos);
  virtual String Text() const { return String(); }
  virtual Boolean IsSequence() const { return false; }
  // From (this, CharPos) to the next caret position; E nil when there is none.
  virtual void GetNextCaretPos(TMathElement*& E, Integer& CharPos) const;
  // From (this, CharPos) to the previous caret position; E nil when there is none.
  virtual void GetPreviousCaretPos(TMathElement*& E, Integer& CharPos) const;

  // --- Tree -------------------------------------------------------------------------------------------------------
  // The formula document at the root; nil for an element outside one.
  TMathDocument* Document() const;
  TMathElement* Parent() const noexcept { return static_cast<TMathElement*>(FParent); }
  // The element child at Index (0-based); nil past the end.
  TMathElement* GetElement(Integer Index) const;
  TMathElement* FirstElement() const;
  TMathElement* LastElement() const;
  TMathElement* NextElement() const;
  TMathElement* PreviousElement() const;
  Boolean HasElements() const { return FirstElement() != nullptr; }
  // The next element in document order (first element child, else the next element sibling of this element or of
  // its nearest ancestor that has one); nil after the last. Below Stop only, when given.
  TMathElement* NextInOrder(const TMathElement* Stop = nullptr) const;
  // The previous element in document order (the deepest last element of the previous sibling, else the parent).
  TMathElement* PreviousInOrder() const;
  // 1 for the root.
  Integer Level() const;
  // True when this element is E or lies inside it.
  Boolean IsOrIsInside(const TMathElement* E) const;

  // --- Caret and focus --------------------------------------------------------------------------------------------
  Boolean Focused() const;
  Boolean CanFocus() const;
  // The next element in document order that is a text element or has a leading stop; nil when none.
  TMathElement* NextTextElement() const;
  // The previous element in document order that is a text element; nil when none.
  TMathElement* PreviousTextElement() const;
  // The last caret position inside the element.
  void LastCaretPos(TMathElement*& E, Integer& CharPos) const;

  // --- Layout helpers (math_layout.cpp) ---------------------------------------------------------------------------
  Single OuterWidth() const { return InnerWidth + MarginLeft + MarginRight; }
  // One tenth of the font height: the unit of gaps.
  Single ScriptUnit() const;
  // Measures and places children First .. Last (element indexes) as a row.
  void MeasureRow(TMathCalcContext& Ctx, Integer First, Integer Last);
  void PlaceRow(TMathCalcContext& Ctx, Integer First, Integer Last);
  // Moves the element onto the line (its baseline on LineAscent, or its axis on LineAxis) and centres it in Width.
  void AlignInRow(Single LineAscent, Single LineAxis, Single Width);
  // Moves the children below the top edge (at least MinTop down) and grows the height to hold them.
  void FitChildren(Integer MinTop);
  // The "style" attribute's font-size, font-style, font-weight and font-family.
  void ApplyStyleAttribute(String& Family, Integer& Size, THtFontStyles& Style) const;
  // The measured width of ALength characters of S from the first (all with -1) in the element's font.
  Single MeasureText(StringView S, Integer ALength = -1) const;
  // Moves the box by (DX, DY), keeping its size.
  void MoveBy(Single DX, Single DY);
  // A script context: a copy of Ctx whose font is the family of Ctx's font at Size pixels, without style.
  static TMathCalcContext ScriptContext(const TMathCalcContext& Ctx, Single Size);

  // --- Painting (math_paint.cpp) ----------------------------------------------------------------------------------
  // Paints the element; P holds the canvas position of its parent's content origin. An element without a font (one
  // its parent's layout rule left out) paints nothing.
  virtual void Draw(const TMathPaintContext& P);
  // The context of the children: P moved by the box's corner and the left margin.
  TMathPaintContext ChildContext(const TMathPaintContext& P) const;
  // The focused element's box, filled.
  void DrawFocus(const TMathPaintContext& P);
  // A crisp one-pixel horizontal line from (P.CX + X1, P.CY + Y) to (P.CX + X2, the same y).
  void DrawHorizontalLine(const TMathPaintContext& P, Single X1, Single Y, Single X2);
  // Arrows over (X1 .. X2) at Y, the head on the left or the right; Half draws only the upper barb (a harpoon).
  void DrawLeftArrow(const TMathPaintContext& P, Single X1, Single Y, Single X2, Boolean Half);
  void DrawRightArrow(const TMathPaintContext& P, Single X1, Single Y, Single X2, Boolean Half);
  // Stretchy fences at the left (XOffset from the content's left edge) and the right of the content: the glyph for
  // content of one line, else a path for ( ) [ ] { } | and U+2016, nothing for any other character.
  void DrawOpenFence(const TMathPaintContext& P, Single XOffset, StringView Ch);
  void DrawCloseFence(const TMathPaintContext& P, Single XOffset, StringView Ch);
  // Horizontal braces over Width: the glyph when the element is one line high, else a curly path (only for U+23DE
  // on top and U+23DF below).
  void DrawTopBrace(const TMathPaintContext& P, Single XOffset, Single Width, StringView Ch);
  void DrawBottomBrace(const TMathPaintContext& P, Single XOffset, Single Width, StringView Ch);
  // Round(V - 0.25) + 0.5: a one-pixel line on a pixel centre.
  static Single SnapToPixel(Single V);
  // The colour the formula paints with (its document's Color).
  Cardinal PaintColor() const;
  // A pen of the canvas's pen class in the formula's colour.
  std::unique_ptr<THtPen> NewLinePen(THtCanvas* Canvas, Single Width = 1) const;
  // Draws S (one glyph or a token's text) into R with the element's font and the formula's colour.
  void DrawText(THtCanvas* Canvas, StringView S, const TRectF& R) const;

  // --- Editing helpers --------------------------------------------------------------------------------------------
  // A new token "mi" holding S, not yet in a tree.
  static std::unique_ptr<TMathElement> NewToken(const String& S);
  // Inserts a detached element into this element's child list before Before (nil: at the end); False, and the
  // element freed, when it would lie deeper than MaxNesting.
  Boolean InsertChildElement(std::unique_ptr<TMathElement> Child, TMathElement* Before);
};

using TMathElementClass = const THtXMLNodeMeta*;

// The formula tag registry: made by InitMathElementClasses (or the first registration) and freed by the layer's
// shut-down.
extern TElementClasses* MathElementClasses;
// Smallest pixel height of a script font.
extern Integer MinScriptFontSize;

// Makes the registry when it does not exist and registers the formula tags.
void InitMathElementClasses();
// Registers Class for Tag (lower-cased); "*" also sets the class of unknown tags, the empty tag that of text nodes.
// The class must derive from TMathElement (EInvalidCast otherwise).
void RegisterMathElementClass(const String& Tag, THtNodeClass Class);
void FreeMathElementClasses();

// Reads formula text into an empty node without ever raising for the text: what the reader built before it met a
// fault (a tag out of order, nesting deeper than it reads) is kept; then elements nested deeper than MaxNesting
// are dropped.
void ReadFormulaText(THtXMLNode& Node, String XML);
// Drops the element children of Root's subtree that lie deeper than MaxNesting, counting Root at RootLevel.
void DropDeepElements(THtNode& Root, Integer RootLevel);

}  // namespace ht

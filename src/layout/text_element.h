// The text element: one text node of the document, or a forced line break ("br"). It prepares its characters
// (template substitution, text-transform), has the canvas class cut them into runs, measures the runs with its font,
// turns them into line blocks and hands those to the flow of its containing block.
//
// It has no style object of its own: it refers to its parent's, which follows it to every new parent.
//
// Work is done once per change, not once per layout: the runs are cut again only when the text changes, measured
// again only when the font object or the surface scale changes, and the line blocks of one layout are reused by the
// next. White space is measured arithmetically, never through the canvas.
#pragma once

#include <memory>

#include "canvas/fonts.h"
#include "canvas/text_runs.h"
#include "layout/element.h"
#include "platform/rtl/set.h"

namespace ht {

class THtFont;
class THtLineBlock;
class THtTextRuns;

// THtTextFlag and THtTextFlags are declared with the element (SetTextFlag takes them).

// The drawing options a text element sets for its text: its spacing, opacity, colours, overflow, direction,
// decoration style and writing mode. Font features and shadows are never the element's (a shadow is drawn from the
// style), so the full record, 88 bytes of mostly empty fields, is made only for the call to the surface (Record). A
// chat holds hundreds of thousands of text elements: this keeps each one within the small-block pool.
struct TTextElementStyle {
  Single WordSpacing = 0;
  Single LetterSpacing = 0;
  Single Opacity = 1;
  Cardinal Color = 0;  // ARGB
  Cardinal DecorationColor = 0;
  TCSSTextOverflow Overflow : 8 = toClip;
  TCSSTextDecorationStyle DecorationStyle : 8 = tsSolid;
  TCSSWritingMode WritingMode : 8 = wmHorizontalTB;
  Boolean RTL = false;

  void Reset() { *this = TTextElementStyle(); }
  // The surface's record of these options, every other field at its default.
  THtTextStyle Record() const;
};

class TTextElement : public TElement {
  HT_DECLARE_CLASS(TTextElement, TElement)

 public:
  // Only the line-block list is made: no style object (the parent's is shared), no transform set-up.
  TTextElement();
  // Frees the runs and drops the shared style before the element destructor runs.
  ~TTextElement() override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
  String Text;  // the prepared characters: cut into runs, measured, drawn, counted for caret positions

 protected:
  std::unique_ptr<THtTextRuns> FTextRuns;  // the runs of Text; nil until the text is first prepared
  Integer FFirstRunIndex = 0;              // first run that takes part in layout
  Integer FLastRunIndex = -1;              // last such run; -1 without runs
  // The parts of TextStyle the runs were last measured with: another value measures them again.
  Single FMeasuredLetterSpacing = 0, FMeasuredWordSpacing = 0;

 public:
  THtFontRef Font;  // from the document's font collection, held; nil until first applied
  THtTextFlags TextFlags;
  Boolean Empty = true;  // the element produces no line block in the current layout
  Integer SelStart = 0, SelEnd = 0;
  TTextElementStyle TextStyle;

  // --- Properties ---------------------------------------------------------------------------------------------
  // Pre-line for a line-break element, else the shared style's white-space.
  TWhiteSpace WhiteSpace() const;
  // The advance of one blank with letter and word spacing: the unit of kept white space and of tab stops.
  Single BlankAdvance() const;
  // The width of Count kept tabs that start X pixels past the content edge: the first reaches the next multiple of
  // eight blank advances past X, each further one eight blanks more.
  Single TabAdvance(Single X, Integer Count) const;
  // The text as written inside an "xtemplate" parent (kept for substitution through the document's OnGetParam).
  const String& Template() const { return FRareText ? FRareText->Template : THtName::EmptyString(); }
  THtTextRuns* TextRuns() const { return FTextRuns.get(); }
  Integer FirstRunIndex() const { return FFirstRunIndex; }
  Integer LastRunIndex() const { return FLastRunIndex; }

  // --- Overrides ----------------------------------------------------------------------------------------------
  void SetParent(THtNode* Value) override;
  void SetContent(const String& Value) override;
  String GetInnerText() override;
  String GetRawInnerText() override;
  // A field's text is written as its template, not as the label layout shows in its place.
  void FastInnerHTML(TFastString& FS) override;
  void FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) override;
  void CreateStyle() override;
  Single GetRealLeft() override;
  Single GetRealTop() override;
  void GetRealOrigin(Single& X, Single& Y) override {
    X = GetRealLeft();
    Y = GetRealTop();
  }
  Single GetSurfaceLeft() override;
  Single GetSurfaceTop() override;
  void BindStyle() override;
  TRectF InnerRect() override;
  Boolean Visible() override;
  Boolean IsText() override { return true; }
  void ClearJointMatrices() override;
  void CalcBoxes(TFlow* Flow) override;
  Boolean CalcLayout() override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
  // Hit through its blocks alone (hit_test.cpp); never outside an ancestor's clip.
  Boolean ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                        Boolean Outside) override;

  // --- Painting (text_paint.cpp) -----------------------------------------------------------------------------
  void BeforePaint() override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawChildAtRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) override;
  // One block into R (surface coordinates): highlight and selection backgrounds, the text, the spelling marks.
  void DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo& DI);
  // Backgrounds of the document's highlight text inside LB.
  void DrawHighlight(THtLineBlock* LB, const TRectF& R, TFlow* Flow);
  // The selection background inside LB (mirrored in a right-to-left block).
  void DrawSelection(THtLineBlock* LB, TFlow* Flow, const TRectF& R);
  // A red wavy line under a misspelt block.
  void DrawSpellMarks(THtLineBlock* LB, const TRectF& R, Single H);
  // One end marker of a touch selection; R is the caret rectangle in surface coordinates.
  void DrawTouchMarker(const TRectF& R, Boolean IsLeft, Boolean ShowMagnifier, const THtDrawInfo& DI);
  // A magnified copy of the marked line above the marker.
  void DrawMagnifier(const TRectF& R, const THtDrawInfo& DI);
  // Blank paint: blank text under normal or nowrap white space without decorations draws no text.
  Boolean BlankPaint();
  // Width of N characters of Text from position AFrom, as the surface measures them.
  Single CharsWidth(Integer AFrom, Integer N);
  // Sets tfInSelection, SelStart and SelEnd from the document's selection (text_positions.cpp).
  void GetSelectionRange();

  // --- Positions (text_positions.cpp) -------------------------------------------------------------------------
  // Positions are 1-based; caret position p stands before character p. Visible indexes count only the characters
  // of blocks that are not hidden.
  TPointF CharPoint(Integer CharIndex, Boolean AfterPrevious) override;
  // The character under a point of the element's lines; 0 when none.
  Integer CharAtPoint(Integer X, Integer Y);
  // The caret position in LB nearest to X; never inside a surrogate pair or before an Arabic mark's letter.
  Integer NearestSpace(Integer X, THtLineBlock* LB);
  THtLineBlock* CharBlock(Integer CharPos);
  Integer CharBlockIndex(Integer N);
  Integer CharIndex(Integer VisibleIndex);
  Integer VisibleToCharIndex(Integer VisibleIndex);
  Integer VisibleCharIndex(Integer CharPos);
  Integer VisibleLength();
  Integer FirstChar() override;
  Integer LastChar() override;
  Integer LastVisibleChar();
  THtLineBlock* LastRun() override;
  THtLineBlock* LastVisibleRun() override;
  // The element's box on one of its lines, in the coordinates of its flow.
  TRectF Rects(Integer Line) override;
  Integer LineAt(Integer X, Integer Y);
  Boolean IsLineEnd();
  TTextElement* NextTextElement();
  TTextElement* PreviousTextElement();
  Boolean IsNext(TTextElement* TE);
  Integer AbsoluteCharPosition(Integer CharPos);
  // The visible length; a line break counts 2 (the CR LF it stands for).
  Integer AbsolutePositionDelta() override;
  String SelectedText();
  void SelectWordAt(Integer CharPos);
  // Selects the nearest paragraph-level ancestor ("p", "li", "td" ...) whole.
  void SelectPara();
  String GetWordAt(Integer CharPos);
  void ReplaceWordAt(Integer CharPos, const String& NewWord);
  // Spell checking asks to ignore a word; nothing is kept.
  void IgnoreWordAt(Integer CharPos);

  // --- Added virtual operations -------------------------------------------------------------------------------
  // Cuts Text into runs with the document's canvas class.
  virtual void BuildTextRuns();

  // --- Operations ---------------------------------------------------------------------------------------------
  // Sets the text as a user typed it: outside pre and pre-wrap, spaces that would collapse are kept as no-break
  // spaces (a leading one at a line start or after a block, a trailing one before a block, every second one of a
  // pair), and interior no-break spaces between two other characters become plain spaces.
  void SetAndPrepareContent(const String& S);
  // Makes Font current; True when another font object was taken.
  Boolean ApplyFont(Single COpacity, Boolean ApplyColor);
  // Split LB so that its first part fits into Offset pixels (SplitBlock) or holds CharPos characters
  // (SplitBlockAtChar). The second part is a new block right after LB, in LineBlocks and in the flow chain; LB
  // itself is returned when nothing was split. A block of one character or narrower than 8 pixels is never split, a
  // first part is never empty, and a surrogate pair is never cut.
  THtLineBlock* SplitBlock(THtLineBlock* LB, Single Offset);
  THtLineBlock* SplitBlockAtChar(THtLineBlock* LB, Integer CharPos);
  Single LineHeight();
  // Width of ALength characters of S from AFirstChar (1-based); -1 measures to the end of S.
  Single TextWidth(const String& S, Integer AFirstChar, Integer ALength);
  // Walks back in document order to the nearest visible text element or element not displayed inline: True when
  // there is none, it lies in another container, it is a "br", or its last line lies above this element's first.
  Boolean IsLineStart();
  // The characters of the blocks that are not hidden, from the node's content.
  String VisibleText();

 protected:
  void PrepareText();
  void MeasureRuns();
  void PrepareRuns();
  void BuildLineBlocks(TFlow* Flow);

 private:
  // S under the shared style's text-transform (the run-time layer's case mapping, never the process locale).
  String Transformed(const String& S) const;
  Boolean ParentIsTemplate() const;
  Boolean TemplateHandler() const;
  // The scale text is measured at: the print resolution when paged, else the surface's.
  Single MeasureScale() const;
  Single SurfaceScale() const;
  // Character count n of LB made into a second block (n of LB's characters stay, measuring w).
  THtLineBlock* SplitAfter(THtLineBlock* LB, Integer N, Single W);

  // Stores an empty value without making the side record.
  void SetTemplate(const String& Value);

  // What few text nodes hold (the text written inside a template), made on first use: a chat holds hundreds of
  // thousands of text nodes, nearly all without one.
  struct TRareText {
    String Template;
  };
  // Declared before FRareText: it fills the four bytes after TextStyle.
  Integer FSplitHint = -1;  // index of the block the last split made
  std::unique_ptr<TRareText> FRareText;

 public:
  // Passes the fields line breaking reads and writes besides the element's and its blocks' to Add.
  template <typename F>
  void AddLayoutFields(F&& Add) const {
    Add(static_cast<UInt64>(static_cast<uint32_t>(FFirstRunIndex)));
    Add(static_cast<UInt64>(static_cast<uint32_t>(FLastRunIndex)));
    Add(static_cast<UInt64>(static_cast<uint32_t>(FSplitHint)));
    Add(static_cast<UInt64>(Empty));
    Add(reinterpret_cast<UInt64>(Font.get()));
    Add(static_cast<UInt64>(FTextRuns ? FTextRuns->Count() : -1));
  }
};

// The element as a text element; nil for nil and for any other element.
inline TTextElement* AsTextElement(THtNode* Node) noexcept {
  return Is<TTextElement>(Node) ? static_cast<TTextElement*>(Node) : nullptr;
}

}  // namespace ht

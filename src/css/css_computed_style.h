// The computed style of one styled node. It copies no values out of the style sheets: it keeps the declarations
// that won the cascade for its node (highest priority first), the set of properties they declare, the few values
// the apply step fills directly (display, position, z-index, clear, text style bits, white-space, word breaking,
// direction, visibility, zoom), the node's background, transition and animation objects, and the values saved
// before a style pass. Every property is read through a getter that looks at the winning declaration, running
// transitions, ancestors for inherited properties, and the defaults the node supplies.
//
// A style pass uses the object in this order for each element (the element layer keeps it): save the previous
// values when none are saved; Reset, then Inherit from the parent's style; ApplyWeightList with the cascade's list;
// IntFontSize from FontSize; the current keyframe step and ::marker rules with ApplyWeightList(..., True); change
// detection; transitions; FLastProps emptied.
#pragma once

#include <bit>
#include <memory>
#include <vector>

#include "base/font_styles.h"
#include "base/graphics_routines.h"
#include "base/small_blocks.h"
#include "css/css_shadow.h"
#include "css/css_measure.h"
#include "css/css_properties.h"
#include "css/css_selectors.h"
#include "css/css_values.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"

namespace ht {

class TCSSAnimation;
class TCSSTransition;
class TCriticalSection;
class TCSSWeightList;
class TElementBackground;
class TFastStringList;
class TStyledHTMLNode;
class TBaseElementStyle;
class TCSSCustomProps;
struct TCSSReplacement;
struct TTransform;

// The colour value "none" (nothing is painted).
constexpr Cardinal CSSNoneColor = 0x1FFFFFFFu;

// column-rule: width, colour and line style.
// Holds a style's animation lock, when it has one, for a scope.
class TAnimationLockScope {
 public:
  explicit TAnimationLockScope(const TBaseElementStyle& Style);
  ~TAnimationLockScope();
  TAnimationLockScope(const TAnimationLockScope&) = delete;
  TAnimationLockScope& operator=(const TAnimationLockScope&) = delete;

 private:
  TCriticalSection* FLock;
};

struct TCSSColumnRule {
  TMeasure Width;
  Cardinal Color = 0;
  TLineStyle Style = lsNone;
};

// Property groups that apply to an element (or are given in percent).
HT_ENUM(TCSSGeneralProperty, cgBorder, cgMargin, cgPadding, cgBackground)
using TCSSGeneralProperties = TSet<TCSSGeneralProperty, Byte>;

// One value saved before a style pass, so that a change can be detected and animated from it. Decl is compared,
// never read: the sheet it came from may be gone by the time the values are compared.
struct TCSSPropValueRec {
  PCSSValue Decl = nullptr;     // the declaration the value was saved from
  Cardinal Value = 0;           // a single (lengths in pixels, numbers), an ARGB colour, an ordinal or a token hash
  Single RawValue = 0;          // the declared number of a length, before conversion
  TCSSPropRec* Prop = nullptr;  // the property
  // What the typed value alone does not show: the token hash of a text (font-family, content ...) or of a value
  // computed when used (calc(), var()), and a length's declared unit and auto.
  Cardinal Hash = 0;
  Boolean FunctionValue = false;  // the value is a function (calc(), var() ...), compared by its tokens
  TMeasureUnit Unit = muNone;
  Boolean Auto = false;

  Single AsSingle() const { return std::bit_cast<Single>(Value); }
  void SetSingle(Single V) { Value = std::bit_cast<Cardinal>(V); }
};

// Held by a layout pass around the steps that only read styles. While one is held on this thread, getters the pass
// asks again and again (the line height, the font family) keep their answer on the style and give it back until any
// style changes: applying declarations, resetting or inheriting a style, a style gaining or losing declarations, a
// display change and a node tree change all end what was kept. Outside a scope nothing is kept.
class TStyleReadScope {
 public:
  TStyleReadScope();
  ~TStyleReadScope();
  TStyleReadScope(const TStyleReadScope&) = delete;
  TStyleReadScope& operator=(const TStyleReadScope&) = delete;

  // The reading answers kept now must carry to count: 0 when no scope is held on this thread.
  static UInt64 KeptEpoch() noexcept;
  // Ends every kept answer (called by whatever changes what a style answers).
  static void NoteStylesChanged() noexcept;
};

// One kept answer: the epoch and node tree version it was taken at.
struct TKeptStamp {
  UInt64 Epoch = 0;
  UInt64 Tree = 0;
  // Whether the answer kept under this stamp still holds.
  Boolean Holds() const noexcept;
  // Stamps an answer being kept now; False (and nothing stamped) when no scope is held.
  Boolean Take() noexcept;
};

// The metaclass of style classes: the virtual constructor through which a node makes the style its class asks for.
class TBaseElementStyleMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<TBaseElementStyle> CreateStyle() const;  // raises EAbstractError here
};

template <class T>
class TBaseElementStyleMetaImpl : public TClassMetaImpl<T, TBaseElementStyleMeta> {
 public:
  using TClassMetaImpl<T, TBaseElementStyleMeta>::TClassMetaImpl;
  using TBaseElementStyleMeta::Create;
  std::unique_ptr<TBaseElementStyle> CreateStyle() const override { return Construct<T>(); }
};

using TBaseElementStyleClass = const TBaseElementStyleMeta*;

// Every element of a document has a style: they come from the small-block pool (an element style is well within
// its largest size), so a conversation's thousands of styles are made and freed without the heap.
class TBaseElementStyle : public TObject, public TPooled {
  HT_DECLARE_CLASS_META(TBaseElementStyle, TObject, TBaseElementStyleMeta, TBaseElementStyleMetaImpl)

 public:
  TBaseElementStyle();
  ~TBaseElementStyle() override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
 protected:
  TStyledHTMLNode* FElement = nullptr;  // not owned; set by the node that makes the style

 public:
  // The node's font size in CSS pixels without zoom; written by the style pass after the cascade. em lengths of
  // this style and percentages of font-relative properties refer to it.
  Single IntFontSize = 0;

 protected:
  std::unique_ptr<TElementBackground> FBackground;  // made on first read of Background

 public:
  // The declarations that apply, highest priority first; not owned. Its array, like the style, is a pool block.
  std::vector<PCSSValue, TPoolAllocator<PCSSValue>> FProps;
  std::vector<TCSSPropValueRec> FLastProps;   // saved before a style pass; empty outside one
  TCSSGeneralProperties GeneralProps;         // the groups that apply
  TCSSGeneralProperties RelativeProps;        // the groups given in percent (margins and paddings only)
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  Integer ZIndex = 0;
  Byte Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  THtFontStyles CalculatedTextStyle;
  Single Zoom = 1;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;
  TCSSDirection CalculatedDirection = cdLTR;
  Single CalculatedOpacity = 0;  // kept for the element layer
  TCSSVisibility Visibility = cvVisible;
  TCSSPseudo CurrentPC;                        // the pseudo-classes the node is in
  // Sorted; property name to TCSSTransition (owned). Animated values on the animation thread write into the
  // transitions' cells and step Animation: the element layer takes them out of its document's animation list,
  // under that list's lock, before this style is freed.
  std::unique_ptr<TFastStringList> Transitions;
  std::unique_ptr<TCSSAnimation> Animation;
  TCSSproperties PropertySet;                  // the properties this style declares
  // The custom properties in force on this node, their var() calls already replaced; the parent's own object when
  // the node declares none, an empty one on the top node when none is in force. Nil before the first style pass.
  std::shared_ptr<const TCSSCustomProps> CustomProps;
  // What replacing var() calls gave this node's declarations (shared with the nodes that read the same custom
  // properties); those of the previous pass live one pass longer, as saved values still name them.
  std::vector<std::shared_ptr<const TCSSReplacement>> FSubstituted, FSubstitutedBefore;

  // --- Properties ---------------------------------------------------------------------------------------------
  TDisplayStyle Display() const { return fDisplay; }
  // Changing the display moves the declaration clock of "display": kept walks that stop at the first box that is
  // not inline (VerticalAlign's) must not hold across it.
  void SetDisplay(TDisplayStyle Value);
  TElementPosition Position() const { return fPosition; }
  void SetPosition(TElementPosition Value) { fPosition = Value; }
  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value);
  // The background, made on first read with this style owning its measures and the node's inner size as their
  // percentage reference.
  TElementBackground& Background();
  // The background when one was made, else nil (reading it this way never makes one).
  TElementBackground* ExistingBackground() const { return FBackground.get(); }
  // The animation, made with one iteration when there is none; always marked running. The caller holds
  // AnimationLock() (TAnimationLockScope) while it uses the answer.
  TCSSAnimation& GetAnimation();

  // --- Virtual operations, in slot order ----------------------------------------------------------------------
  // Applies one declaration to the fields above (the properties whose declarations dispatch here).
  virtual void ApplyValue(TCSSValue& V, TCSSTokenSequence& Seq);
  virtual Boolean SameStyle(TBaseElementStyle& Style, Boolean Force);
  // Replaces a var() reference at the cursor by the tokens that stand for it; nothing here.
  virtual void ResolveVariable(TCSSTokenSequence& Seq);
  // (The virtual constructor is the metaclass's CreateStyle.)
  // Takes the fields that are inherited by value from the parent's style.
  virtual void Inherit(const TBaseElementStyle& s);
  // Clears the computed fields before a style pass; declarations, saved values, pseudo-classes and transitions
  // stay.
  virtual void Reset();
  // The first family of the font-family list in force; the node's default font without one.
  virtual String FontFamily();
  // The reference of the ch unit: the advance of "0" in the style's font at IntFontSize, in pixels without zoom.
  // Half the font size here, where no font can be measured; the layout's style measures its font.
  virtual double ZeroAdvance();
  // The lock under which another thread ticks Animation (the document's animation lock); nil here, where none
  // does. The style writes Animation and its fields under it.
  virtual TCriticalSection* AnimationLock() const;

  // --- Property lookup ----------------------------------------------------------------------------------------
  // The first declaration of PropID in this style's list, or nil; ancestors are never consulted.
  PCSSValue OwnProp(TCSSProperty PropID) const;
  // The first declaration of PropID of the nearest style, starting with this one, that declares it; with
  // AInherited false only this style is asked. An "inherit" declaration is answered as it is.
  PCSSValue FindProp(TCSSProperty PropID, Boolean AInherited) const;
  // The nearest style, starting with this one, that declares PropID (or Also); nil when none does.
  // Answers found by a long walk are kept along the way, so that reading a property inherited from far up costs
  // the same at any depth; they hold while no node changes parent or style object and no style starts declaring
  // either property.
  const TBaseElementStyle* NearestDeclaring(TCSSProperty PropID, TCSSProperty Also) const;
  const TBaseElementStyle* NearestDeclaring(TCSSProperty PropID) const { return NearestDeclaring(PropID, PropID); }
  // Tells the lookups above that styles started declaring the properties of Gained (whoever sets bits of
  // PropertySet other than through ApplyWeightList calls it).
  static void NoteDeclared(const TCSSproperties& Gained);
  // A colour (ARGB) or number: True when a value was found (a running transition, a declaration, or for color the
  // node's default text colour at the root).
  Boolean GetColorProp(TCSSProperty PropID, Cardinal& Res, Boolean AInherit, Boolean ATransitions);
  Boolean GetNumberProp(TCSSProperty PropID, Single& Res, Boolean AInherit, Boolean ATransitions);
  // A length: auto (0 px, flags [mfInitial]) unless found; ParentRef is the percentage reference.
  void GetMeasureProp(TCSSProperty PropID, TMeasure& M, Single* ParentRef, Boolean AInherited,
                      Boolean ATransitions);
  // The percentage reference of a property by its relative-to code; nil for codes without one (or before the
  // node has a container).
  Single* GetPropParent(const TCSSPropRec& Prop) const;
  // The current value of a running transition of the property; False when none runs.
  Boolean GetTransitionColor(TCSSProperty PropID, Cardinal& Res) const;
  Boolean GetTransitionValue(TCSSProperty PropID, Single& Res) const;
  Boolean GetTransitionMeasure(TCSSProperty PropID, TMeasure& M);

  // --- Applying the cascade -----------------------------------------------------------------------------------
  // Makes the winning declarations of List this style's declarations and runs their apply routines, lowest
  // priority first. With Prepend the list's declarations go in front of the existing ones (a keyframe step,
  // ::marker rules) and none is skipped.
  void ApplyWeightList(const TCSSWeightList& List, Boolean Prepend);
  // Recomputes GeneralProps and RelativeProps from the declarations.
  void UpdateGeneralProps();
  // The animation and transition shorthands.
  void ParseAnimation(TCSSTokenSequence& Seq);
  void ParseTransitions(TCSSTokenSequence& Seq);

  // --- Inheritance, comparison, pseudo-classes ----------------------------------------------------------------
  // Removes every declaration of the given properties, keeping the order of the others.
  void DeleteProps(const TCSSproperties& Props);
  // Adds or removes a pseudo-class; when that changes the set, the node's parent and then the node are told that
  // their style changed. False when the pseudo-class was already as asked.
  Boolean ApplyPseudoClass(TCSSPseudoClass PClass, Boolean Add);
  // Saves the values of the current declarations into FLastProps, the start points of change detection and
  // transitions.
  void SaveLastProps();

  // --- Change detection and transitions -----------------------------------------------------------------------
  // Compares the declarations with the values saved: sets NeedRepaint for any change and NeedRecalc for a change
  // of a property that moves boxes (never clears either); True when anything changed. A declaration added or
  // removed is a change; lengths compare number, unit and auto, values computed when used (calc(), var()) and
  // texts compare their tokens.
  Boolean StyleChanged(Boolean& NeedRecalc, Boolean& NeedRepaint);
  // Overwrites the saved value of a property named as in CSS (a length in pixels; a colour or ordinal as an
  // integer); a declared property that was not saved gets an entry. Unknown names do nothing.
  void SetLastPropValue(const String& PropName, double AValue);
  // The saved colour of PropID on this node, or with AInherit on the nearest ancestor that saved one; past the
  // root the default text colour for color, else 0.
  Cardinal GetLastColorProp(TCSSProperty PropID, Boolean AInherit) const;
  // The saved number (pixels for a length) of PropID found the same way; False when none was saved.
  Boolean GetLastNumberProp(TCSSProperty PropID, Single& Res, Boolean AInherit) const;
  // transition-delay in milliseconds; 0 without one.
  Integer TransitionDelay() const;
  // The transform of the element, its origin the centre of the box unless transform-origin says otherwise; with
  // UseTransitions the components that running transitions animate ("transform.x", "transform.y",
  // "transform.r", "transform.sx", "transform.sy", "transform.rx") take their current values.
  void GetTransform(TTransform& T, Boolean UseTransitions);

  // --- Getters ------------------------------------------------------------------------------------------------
  // Keyword getters answer a member of their enumeration always: an "inherit" they do not follow, or a keyword the
  // property does not know, gives the default of the getter.
  TFloat Float() const;
  TCSSJustifyContent JustifyContent() const;
  TCSSAlignItems AlignItems() const;
  TCSSAlignItems AlignSelf() const;
  TCSSFlexDirection FlexDirection() const;
  TCSSFlexWrap FlexWrap() const;
  Single FlexGrow() const;
  Single FlexShrink() const;
  TCSSAppearance Appearance() const;
  TElementResize Resize() const;
  TCSSTableLayout TableLayout() const;
  TCSSTextOverflow TextOverflow() const;
  TCSSTextDecorationStyle TextDecorationStyle() const;
  TCSSDraggable Draggable() const;
  TCSSPageBreak PageBreakBefore() const;
  TCSSPageBreak PageBreakAfter() const;
  TCSSPageBreak PageBreakInside() const;
  TCSSBreakAfter BreakAfter() const;
  TBackgroundRepeat BackgroundRepeat() const;
  TBackgroundAttachment BackgroundAttachment() const;
  TBackgroundOrigin BackgroundOrigin() const;
  TCSSTextTransform TextTransform() const;
  TCSSCursor Cursor() const;
  TCSSDirection Direction() const;
  // unicode-bidi of this node (not inherited); normal without one.
  TCSSUnicodeBidi UnicodeBidi() const;
  TCSSWritingMode WritingMode() const;
  TCSSWordWrap WordWrap() const;
  TCSSWordBreak WordBreak() const;
  TCSSHyphens Hyphens() const;
  TBorderCollapse BorderCollapse() const;
  // The list-style-type in force (disk without one).
  TListStyleType ListStyleType() const;
  TCSSListStylePosition ListStylePosition() const;
  TCSSPointerEvents PointerEvents() const;
  Boolean ContentEditable() const;
  // column-count rounded (halves to even) and kept within 1 .. 1000; 1 without one.
  Integer ColumnCount() const;
  Single Opacity() const;
  Cardinal TextColor();
  Cardinal TextDecorationColor();
  // The background colour when backgrounds apply to the element (0 otherwise), and whether one is painted.
  Cardinal BackgroundColor();
  Boolean BackgroundPresent();
  THtFontStyles TextStyle() const { return CalculatedTextStyle; }
  THtFontStyles FontStyle() const;
  PCSSValue Filter() const;
  PCSSValue TabStops() const;
  PCSSValue BoxReflect() const;
  String PageSize() const;
  String RunningBlock() const;

  // Lengths, with the percentage reference each property has.
  TMeasure Left();
  TMeasure Right();
  TMeasure Top();
  TMeasure Bottom();
  // width and height with the container's inner size (the root's reference at the root) as percentage reference.
  TMeasure Width();
  TMeasure Height();
  TMeasure MinWidth();
  TMeasure MaxWidth();
  TMeasure MinHeight();
  TMeasure MaxHeight();
  TMeasure FlexBasis();
  TMeasure TextIndent();
  TMeasure LetterSpacing();
  TMeasure WordSpacing();
  TMeasure TabInterval();
  TMeasure ColumnWidth();
  TMeasure ColumnGap();
  TMeasure BackgroundPositionX();
  TMeasure BackgroundPositionY();
  TMeasure MarginLeft();
  TMeasure MarginTop();
  TMeasure MarginRight();
  TMeasure MarginBottom();
  TMeasure PaddingLeft();
  TMeasure PaddingTop();
  TMeasure PaddingRight();
  TMeasure PaddingBottom();
  Single MarginLeftPx();
  Single MarginTopPx();
  Single MarginRightPx();
  Single MarginBottomPx();
  Single PaddingLeftPx();
  Single PaddingTopPx();
  Single PaddingRightPx();
  Single PaddingBottomPx();
  // The pixels of this style's own length declaration of PropID (a running transition first); absolute units are
  // converted without the zoom.
  Single OwnPropPx(TCSSProperty PropID);
  // The font size: the winning font-size (or font shorthand) declaration, whose percentages and em refer to the
  // parent's font size; without one a fixed pixel value equal to the parent's font size (this style's own at the
  // root).
  TMeasure FontSize();
  // The line height in force; "normal" and no declaration at all give the multiplier 1.2.
  TMeasure LineHeight();
  THAlign TextAlign();
  TVAlign VerticalAlign() const;
  TCSSTextDecorationLine TextDecorationLine() const;
  TBoxSizing BoxSizing() const;
  TElementOverflow OverflowX() const;
  TElementOverflow OverflowY() const;
  // The page property: 0 none, 1 first, -9991 last, -9994 "last-", -9992 odd, -9993 even, N or -N for a number.
  Integer Page() const;
  TCSSColumnRule ColumnRule();

  // --- Borders, radii, outlines, shadows ----------------------------------------------------------------------
  TLineStyle BorderSideStyle(TCSSProperty Side, TCSSProperty SideStyle, Integer Index) const;
  Cardinal BorderSideColor(TCSSProperty Side, TCSSProperty SideColor, TCSSProperty SideStyle);
  // A side's width as declared (auto when none is); thin, medium and thick are 1, 3 and 5 pixels wherever they
  // are written.
  void BorderSideWidth(TCSSProperty Side, TCSSProperty SideWidth, TMeasure& M);
  TLineStyle BorderTopStyle() const;
  TLineStyle BorderRightStyle() const;
  TLineStyle BorderBottomStyle() const;
  TLineStyle BorderLeftStyle() const;
  Cardinal BorderTopColor();
  Cardinal BorderRightColor();
  Cardinal BorderBottomColor();
  Cardinal BorderLeftColor();
  // A side's width: 0 for a side without a visible line style, 3 px when the side has a style but no width.
  TMeasure BorderTopWidth();
  TMeasure BorderRightWidth();
  TMeasure BorderBottomWidth();
  TMeasure BorderLeftWidth();
  Single BorderTopWidthPx();
  Single BorderRightWidthPx();
  Single BorderBottomWidthPx();
  Single BorderLeftWidthPx();
  Boolean BorderPresent();
  // One rectangle can draw the whole border (equal styles, widths and colours).
  Boolean BorderOneStyle();
  void BorderRadius(TMeasure& RX, TMeasure& RY);
  void BorderTopLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderTopRightRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomRightRadius(TMeasure& RX, TMeasure& RY);
  // With a box size given (not negative), percentages are of that box's width (RX) and height (RY), as a painted
  // corner takes them.
  void MaxBorderRadiusXY(Single& RX, Single& RY, Single BoxWidth = -1, Single BoxHeight = -1);
  Integer MaxBorderRadius();
  Boolean BorderOneRadius(Integer RX, Integer RY);
  TMeasure BorderSpacingX();
  TMeasure BorderSpacingY();
  TLineStyle OutlineStyle() const;
  Cardinal OutlineColor();
  Single OutlineWidthPx();
  TElementShadow BoxShadow();
  TElementShadow TextShadow();
  Boolean NoShadow();
  Boolean NoTextShadow();
  // A transform is declared, or a transition of transform runs.
  Boolean HasTransform() const;
  // R scaled by the node's viewport scale, each coordinate rounded half away from zero.
  TRect ScaleRect(const TRect& R) const;

  // --- What a length owned by this style needs to become pixels -----------------------------------------------
  // Whether the style's node has a parent with a style.
  Boolean HasParentStyle() const;
  // The style of the node's parent; nil at the root.
  TBaseElementStyle* ParentStyle() const;
  // The font size, in whole pixels, of the element rem lengths refer to (13 without an element).
  Integer RootFontSize();
  // The size of the rectangle vw and vh refer to, and the divisor of such lengths.
  Single ViewportWidth() const;
  Single ViewportHeight() const;
  Single ViewportScale() const;

 private:
  // One answer of NearestDeclaring kept on a style the walk passed: valid while the node tree version and the
  // declaration clock of both properties are as they were.
  struct TNearestEntry {
    const TBaseElementStyle* Target = nullptr;
    UInt64 TreeVersion = 0;
    UInt64 Clock = 0;
    TCSSProperty PropID = cspUnknown;
    TCSSProperty Also = cspUnknown;
    Boolean InlineRun = false;  // the walk also stopped at the first style that is not inline
  };
  mutable std::vector<TNearestEntry, TPoolAllocator<TNearestEntry>> FNearest;
  // LineHeight's answer kept for a layout pass (TStyleReadScope).
  TKeptStamp FLineHeightStamp;
  TMeasure FLineHeight;
  TMeasure ComputeLineHeight();
  const TBaseElementStyle* CachedNearest(TCSSProperty PropID, TCSSProperty Also, Boolean InlineRun = false) const;
  // The first style, starting with this one, that declares vertical-align or is not inline; nil past the root.
  // Kept along the way as NearestDeclaring's answers are, so that every element of a deep run of inline elements
  // finds it in a few steps.
  const TBaseElementStyle* InlineVAlignSource() const;

  TMeasure SideWidth(TCSSProperty Side, TCSSProperty SideStyle, TCSSProperty SideWidth, Integer Index);
  Single SideWidthPx(TCSSProperty Side, TCSSProperty SideStyle, TCSSProperty SideWidth, Integer Index);
  void CornerRadius(TCSSProperty Corner, Integer Which, TMeasure& RX, TMeasure& RY);
  // The first token's ordinal of this style's own declaration of PropID when it is a member of E; else Default.
  template <class E>
  E OwnEnum(TCSSProperty PropID, E Default) const;
  // The same for the nearest declaration on this style or an ancestor.
  template <class E>
  E InheritedEnum(TCSSProperty PropID, E Default) const;
  // The same, walking up past styles whose declaration is "inherit" or unknown.
  template <class E>
  E DeclaredUpEnum(TCSSProperty PropID, E Default) const;
  TMeasure MarginSide(TCSSProperty PropID, Boolean Horizontal);
  TMeasure PaddingSide(TCSSProperty PropID, Integer Which);
  Single GroupPx(TCSSGeneralProperty Group, TCSSProperty PropID);
  // Sets an enumeration field from the ordinal in a declaration's colour cell: "inherit" takes the parent's field,
  // a cell that is no ordinal of the enumeration changes nothing.
  template <class E>
  void SetOrdinal(E TBaseElementStyle::*Field, Cardinal Cell, Integer Count);
  void ApplyTextDecorationLine(Cardinal Value);
  void ApplyTextDecoration(Cardinal Value);
  void AddTransition(const String& Name, TCSSPropRec* PropRec, Integer Duration, Integer Delay, TCSSTiming Timing);
  friend void ApplyDisplay(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
  friend void ApplyFontWeight(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
  friend void ApplyWhiteSpace(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
};

// The style of a node when it is a styled node that has one; nil otherwise.
TBaseElementStyle* StyleOf(const THtNode* Node);

// Styles the walks of VerticalAlign on this thread have looked at so far, for the tests of their growth.
Int64 VerticalAlignWalkSteps();

}  // namespace ht

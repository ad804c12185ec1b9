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
class TCSSWeightList;
class TElementBackground;
class TFastStringList;
class TStyledHTMLNode;
class TBaseElementStyle;

// The colour value "none" (nothing is painted).
constexpr Cardinal CSSNoneColor = 0x1FFFFFFFu;

// Property groups that apply to an element (or are given in percent).
HT_ENUM(TCSSGeneralProperty, cgBorder, cgMargin, cgPadding, cgBackground)
using TCSSGeneralProperties = TSet<TCSSGeneralProperty, Byte>;

// One value saved before a style pass, so that a change can be detected and animated from it.
struct TCSSPropValueRec {
  PCSSValue Decl = nullptr;     // the declaration the value was saved from
  Cardinal Value = 0;           // a single (lengths in pixels, numbers), an ARGB colour, an ordinal or a token hash
  Single RawValue = 0;          // the declared number of a length, before conversion
  TCSSPropRec* Prop = nullptr;  // the property

  Single AsSingle() const { return std::bit_cast<Single>(Value); }
  void SetSingle(Single V) { Value = std::bit_cast<Cardinal>(V); }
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

class TBaseElementStyle : public TObject {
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
  std::vector<PCSSValue> FProps;              // the declarations that apply, highest priority first; not owned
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
  std::unique_ptr<TFastStringList> Transitions;  // sorted; property name to TCSSTransition (owned)
  std::unique_ptr<TCSSAnimation> Animation;
  TCSSproperties PropertySet;                  // the properties this style declares

  // --- Properties ---------------------------------------------------------------------------------------------
  TDisplayStyle Display() const { return fDisplay; }
  void SetDisplay(TDisplayStyle Value) { fDisplay = Value; }
  TElementPosition Position() const { return fPosition; }
  void SetPosition(TElementPosition Value) { fPosition = Value; }
  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value) { FElement = Value; }
  // The background, made on first read with this style owning its measures and the node's inner size as their
  // percentage reference.
  TElementBackground& Background();
  // The background when one was made, else nil (reading it this way never makes one).
  TElementBackground* ExistingBackground() const { return FBackground.get(); }
  // The animation, made with one iteration when there is none; always marked running.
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

  // --- Property lookup ----------------------------------------------------------------------------------------
  // The first declaration of PropID in this style's list, or nil; ancestors are never consulted.
  PCSSValue OwnProp(TCSSProperty PropID) const;
  // The first declaration of PropID of the nearest style, starting with this one, that declares it; with
  // AInherited false only this style is asked. An "inherit" declaration is answered as it is.
  PCSSValue FindProp(TCSSProperty PropID, Boolean AInherited) const;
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

  // --- Getters ------------------------------------------------------------------------------------------------
  // The font size: the winning font-size (or font shorthand) declaration, whose percentages and em refer to the
  // parent's font size; without one a fixed pixel value equal to the parent's font size (this style's own at the
  // root).
  TMeasure FontSize();
  // width and height with the container's inner size (the root's reference at the root) as percentage reference.
  TMeasure Width();
  TMeasure Height();
  // The list-style-type in force (disk without one).
  TListStyleType ListStyleType() const;
  // The background colour when backgrounds apply to the element (0 otherwise), and whether one is painted.
  Cardinal BackgroundColor();
  Boolean BackgroundPresent();
  // One side of the border: its line style, and its width as declared (auto when none is).
  TLineStyle BorderSideStyle(TCSSProperty Side, TCSSProperty SideStyle, Integer Index) const;
  void BorderSideWidth(TCSSProperty Side, TCSSProperty SideWidth, TMeasure& M);
  // A side's width: 0 for a side without a visible line style, 3 px when the side has a style but no width.
  TMeasure BorderTopWidth();
  TMeasure BorderRightWidth();
  TMeasure BorderBottomWidth();
  TMeasure BorderLeftWidth();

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
  TMeasure SideWidth(TCSSProperty Side, TCSSProperty SideStyle, TCSSProperty SideWidth, Integer Index);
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

}  // namespace ht

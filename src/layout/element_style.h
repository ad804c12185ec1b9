// The element's style object: the CSS engine's computed style bound to an element, with what needs the element's
// document: var() calls read at use against the node's custom properties, the choice of an installed font family, the font
// object of the computed font, the background brush with opacity, and the start of transitions when a style pass
// changes animatable values.
//
// Threads: everything here runs on the main thread. The animation thread writes the current values of running
// transitions into the atomic cells of their TCSSTransition objects; animations are handed to and taken from the
// document's animation list only through AddAnimation and RemoveAnimation, which take its lock.
#pragma once

#include "css/css_computed_style.h"

namespace ht {

class TElement;
class THtBrush;
class THtFont;
class THtDocument;
class TCSSTransition;

class TElementStyle : public TBaseElementStyle {
  HT_DECLARE_CLASS(TElementStyle, TBaseElementStyle)

 public:
  TElementStyle() = default;

  // var() references deeper than this resolve like a missing custom property.
  static constexpr Integer MaxVariableDepth = 32;

  // The bound element (nil before binding).
  TElement* Element() const;
  THtDocument* Document() const;

  // Replaces the var() call at the cursor by the tokens of the node's custom property of that name; without one, by
  // the fallback when the call gives one; else the cursor stays. A property whose value is again a var()
  // call is followed, but a cycle or a chain deeper than MaxVariableDepth counts as missing.
  void ResolveVariable(TCSSTokenSequence& Seq) override;
  // The first installed family of the font-family list in force (generic names decoded); the last one, decoded,
  // when none is installed; the document's default font without a list.
  String FontFamily() override;
  // FontFamily's answer without a copy: kept on the style during a layout pass (TStyleReadScope), where every text
  // element and inline box of the style asks for it; the reference holds until the next call on this style.
  const String& UsedFontFamily();
  // The advance of "0" in the font of the computed family, size and style (unzoomed); half the font size without a
  // font collection or canvas to measure with.
  double ZeroAdvance() override;
  // The document's animation lock, under which the animation thread ticks keyframe clocks.
  TCriticalSection* AnimationLock() const override;
  // The font of the computed style from the document's font collection, scaled to the element's viewport scale.
  THtFont* GetFont();
  // The document's font for this style's family at Size pixels in Style: the collection's GetFont answer. During a
  // layout pass (TStyleReadScope) the answer is kept on the style for the next question of the same size and face
  // (the text elements and the inline box of one style ask in turn), and a style that names no family takes its
  // parent's kept answer for the same size and face. An answer ends with the pass's styles, with the collection's
  // generation (another canvas, fonts let go) and with another size (zoom, font size) or face.
  THtFont* PassFont(Single Size, THtFontStyles Style);
  // The surface's shared brush in BGColor, its alpha scaled by COpacity.
  THtBrush* CreateBGColorBrush(Cardinal BGColor, Single COpacity);
  // Starts the transitions the last style pass calls for; the number started.
  virtual Integer ApplyTransitions();

  // The translate, scale and rotation components of the transform in force before the pass; saved with the last
  // values, because the declaration they came from may be gone by the time transitions start.
  struct TLastTransform {
    Boolean Saved = false;
    Single X = 0, Y = 0, SX = 1, SY = 1, R = 0, RX = 0;
  };
  TLastTransform LastTransform;
  // Saves the last values (SaveLastProps) and the transform components.
  void SaveLastValues();

 private:
  Integer FResolveDepth = 0;  // nesting of ResolveVariable
  // UsedFontFamily's answer and when it was taken.
  TKeptStamp FFamilyStamp;
  String FFamily;
  // PassFont's answer and the question it answers.
  struct TKeptFont {
    TKeptStamp Stamp;
    THtFont* Font = nullptr;  // held by the collection while its generation is Generation
    UInt64 Generation = 0;
    uint32_t SizeBits = 0;    // the size as bits (a NaN size asks for the same font as 0)
    THtFontStyles Face;       // the style without underline and strike-out
  };
  TKeptFont FKeptFont;

  String ComputeFontFamily();

  void PropertyTransition(TCSSPropRec* P, TCSSTransition* T, Integer& Started);
  void TransformTransitions(TCSSTransition* T, Integer& Started);
  void NumberTransition(const String& Name, Single A, Single B, TCSSTransition* T, TCSSPropRec* P,
                        Integer& Started);
  void MeasureTransition(const String& Name, Single Old, Single New, TCSSTransition* T, Integer& Started);
  void ColorTransition(TCSSPropRec* P, TCSSTransition* T, Integer& Started);
  // The object stored under Name in the transition list, made as a copy of T for P on first use.
  TCSSTransition* TransitionFor(const String& Name, TCSSTransition* T, TCSSPropRec* P);
  // The running keyframe animation that still has iterations, or nil.
  class TCSSAnimation* LiveAnimation() const;
};

// The element's style as a TElementStyle; nil without one.
TElementStyle* ElementStyleOf(const TElement* E);

}  // namespace ht

// The computed style of SVG content: the paint properties (fill, stroke, their opacities, dashes, joins, caps,
// stop colour and offset, text anchor, shape rendering) and the position measures that SVG attributes write. The
// SVG module adds its sixteen paint properties to the CSS property table and its tags to the tag registry at
// start-up (RegisterSVGElementClasses); from then on presentation attributes, style sheets and style attributes
// reach these fields through the one cascade.
//
// A fill or stroke of 0 means "not set" and paints nothing, like "none" (SVGColorNone): an svg inside HTML fills
// and strokes nothing until something declares a paint.
#pragma once

#include <vector>

#include "canvas/pen.h"
#include "css/css_measure.h"
#include "css/css_properties.h"
#include "layout/element_style.h"
#include "platform/rtl/enum_names.h"

namespace ht {

HT_ENUM(THtTextAnchor, taStart, taEnd, taMiddle)
HT_ENUM(THtFillRule, frNonZero, frEvenOdd)
HT_ENUM(TSVGDominantBaseline, dbAuto, dbAlphabetic, dbCentral, dbMiddle)
HT_ENUM(TSVGShapeRendering, srDefault, srCrispEdges)

// The colour "none" reads as.
constexpr Cardinal SVGColorNone = 0x1FFFFFFF;

// Singles compared with the tolerance of SVG geometry: max(min(|a|, |b|) * 1e-4, 1e-4).
Boolean SVGSame(Single A, Single B);
inline Boolean SVGZero(Single A) { return SVGSame(A, 0); }

class TSVGElementStyle : public TElementStyle {
  HT_DECLARE_CLASS(TSVGElementStyle, TElementStyle)

 public:
  // The five position measures are owned by the style (their Style is this object).
  TSVGElementStyle();

  // --- Fields, in order ---------------------------------------------------------------------------------------
  Cardinal Fill = 0;
  Cardinal Stroke = 0;
  Cardinal StopColor = 0;
  TMeasure StopOffset;
  TMeasure X, Y;
  TMeasure DX, DY;
  TMeasure StrokeDashOffset;
  String FillUrl;  // "#id" of a url() fill; cleared by Reset and by a colour fill
  Single StopOpacity = 1;
  THtTextAnchor TextAnchor = taStart;
  THtFillRule FillRule = frNonZero;
  TSVGDominantBaseline DominantBaseline = dbAuto;
  std::vector<Single> StrokeDashArray;  // empty: solid
  THtLineJoin StrokeLineJoin = ljMiter;
  THtLineCap StrokeLineCap = lcFlat;
  TSVGShapeRendering ShapeRendering = srDefault;
  // Cached by the element after each style pass. A negative value means "not cached yet", so that a declared 0
  // stays distinguishable from an absent declaration.
  Single FStrokeWidth = -1;
  Single FStrokeOpacity = -1;
  // fill-opacity as FillOpacity answers it, cached the same way (negative: not cached).
  Single FFillOpacity = -1;

  // --- Overrides ----------------------------------------------------------------------------------------------
  void ApplyValue(TCSSValue& V, TCSSTokenSequence& Seq) override;
  Boolean SameStyle(TBaseElementStyle& Style, Boolean Force) override;
  void Inherit(const TBaseElementStyle& s) override;
  void Reset() override;
  Integer ApplyTransitions() override;

  // --- Accessors ----------------------------------------------------------------------------------------------
  // fill-opacity with inheritance and transitions; 1 when not declared, at most 1.
  Single FillOpacity();
  // stroke-opacity the same way; 1 when not declared; not clamped.
  Single StrokeOpacity();
  // stroke-width with inheritance and transitions, percentages of the element's inner width; 0 px when absent.
  TMeasure StrokeWidth();
  // Whether stroke-width is declared on the element or an ancestor (a declared 0 draws no stroke).
  Boolean StrokeWidthDeclared() const;
};

// The SVG rows of the CSS property table (idempotent).
void InitSVGProperties();
TCSSPropRec* AddSVGProperty(StringView Name, TCSSProperty ID, TCSSPropertyType PropType, Boolean Inherited,
                            Byte RelativeTo, Single DefaultValue, Boolean Relayout);
// The properties, then the tags in order, with pattern last (the element layer's start-up).
void RegisterSVGElementClasses();

}  // namespace ht

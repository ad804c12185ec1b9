/*
 * Turns CSS declarations into the paint state of SVG elements and, at start-up, adds the SVG
 * properties and tags to the shared registries. A style is filled from two sides: Inherit copies
 * paint fields from another SVG style, and ApplyValue writes one declared value at a time over
 * them. Fill opacity, stroke opacity and stroke width take another path: they have no case in
 * ApplyValue and are looked up by property ID each time their accessor is called. The registration
 * code supplies the property rows and the tag-to-class pairs.
 */
#include "elements/svg/svg_style.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas.h"
#include "css/css_values.h"
#include "document/document.h"
#include "document/html_global.h"
#include "elements/svg/svg_base_element.h"
#include "elements/svg/svg_references.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_image.h"
#include "elements/svg/svg_shapes.h"
#include "elements/svg/svg_text.h"
#include "elements/svg/svg_use.h"
#include "layout/element.h"

namespace ht {

HT_DEFINE_CLASS(TSVGElementStyle)

Boolean SVGSame(Single A, Single B) {
  // The tolerance is relative for large values and has an absolute floor for small ones. For 20000
  // and 20001 it is 2, so they count as the same; for 0 and 0.00005 the floor of 0.0001 applies,
  // and they match too. A NaN on either side never matches.
  const Single tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f);
  return std::fabs(A - B) <= tolerance;
}

TSVGElementStyle::TSVGElementStyle() {
  // A measure is tied to its style by Init, so a new TMeasure field has to be added here as well.
  for (TMeasure* m : {&StopOffset, &X, &Y, &DX, &DY}) m->Init(this);
  StrokeDashOffset.Init(this);
}

void TSVGElementStyle::Reset() {
  inherited::Reset();
  StopOpacity = 1;
  Stroke = 0;
  Fill = 0;
  // The url() fill belongs to the pass that declared it: a later pass without it must not keep the gradient.
  FillUrl.clear();
  StrokeDashArray.clear();
}

void TSVGElementStyle::Inherit(const TBaseElementStyle& s) {
  inherited::Inherit(s);
  // A source that is not an SVG style, such as that of an HTML element around the svg, has none of
  // these fields, so they keep their present values.
  if (const auto* p = dynamic_cast<const TSVGElementStyle*>(&s)) {
    Fill = p->Fill;
    FillRule = p->FillRule;
    Stroke = p->Stroke;
    TextAnchor = p->TextAnchor;
    DominantBaseline = p->DominantBaseline;
    // Assigning the measure would also take over the other style's owner pointer. The own pointer
    // is saved and put back, so the offset stays tied to this style and not to the one it was
    // copied from.
    TBaseElementStyle* keep = StrokeDashOffset.Style;
    StrokeDashOffset = p->StrokeDashOffset;
    StrokeDashOffset.Style = keep;
    StrokeDashOffset.Parent = nullptr;
    StrokeDashArray = p->StrokeDashArray;
    ShapeRendering = p->ShapeRendering;
  }
  // Shapes and containers draw in user space: no zoom of their own and no line breaking.
  if (FElement && Is<TSVGBaseElement>(FElement)) {
    Zoom = 1;
    WhiteSpace = wsNowrap;
  }
}

namespace {

// The text of the current token.
const String& TokenText(const TCSSTokenSequence& Seq) {
  // The function returns a reference, so the fallback must outlive the call; hence a static
  // string.
  static const String empty;
  return Seq.T ? Seq.T->Name : empty;
}

}  // namespace

// The base class handles the value first, then the switch stores the SVG properties. Most cases
// look only at the current token of Seq, so a value without one is left to the base class alone.
void TSVGElementStyle::ApplyValue(TCSSValue& V, TCSSTokenSequence& Seq) {
  inherited::ApplyValue(V, Seq);
  if (V.Tokens.empty() || !Seq.T) return;
  const String& text = TokenText(Seq);
  switch (V.PropID()) {
    case cspClipPath:
      // The clip reference is kept on the element, not in the style. Only the part after the # is
      // passed on: "#clip1" gives "clip1".
      if (auto* e = dynamic_cast<TSVGBaseElement*>(FElement)) {
        const size_t hash = text.find(u'#');
        if (hash != String::npos) e->SetClipReference(text.substr(hash + 1));
      }
      break;
    case cspDominantBaseline: {
      // The keyword is matched against the enumerator names with their db prefix, so renaming an
      // enumerator changes the accepted CSS keyword. A keyword that matches none leaves the field
      // as it was.
      Integer value = 0;
      if (EnumValueByName(u"db", text, EnumTypeInfo<TSVGDominantBaseline>(), value))
        DominantBaseline = static_cast<TSVGDominantBaseline>(value);
      break;
    }
    case cspFill:
      if (Seq.T->CType == ctURI) {
        FillUrl = text;
      } else {
        // A colour (or none) replaces a url() fill declared below it.
        Cardinal c = 0;
        // Text that does not read as a colour changes neither Fill nor FillUrl.
        if (Seq.ReadColor(c)) {
          Fill = c;
          FillUrl.clear();
        }
      }
      break;
    case cspFillRule:
      FillRule = text == u"evenodd" ? frEvenOdd : frNonZero;
      break;
    case cspStroke: {
      Cardinal c = 0;
      if (Seq.ReadColor(c)) Stroke = c;
      break;
    }
    case cspStopColor: {
      Cardinal c = 0;
      if (Seq.ReadColor(c)) StopColor = c;
      break;
    }
    case cspStopOpacity:
      StopOpacity = Seq.T->AsFloat();
      break;
    case cspStrokeDasharray:
      // Only the numbers count: commas and blanks separate entries, whatever tokens the sequence keeps.
      StrokeDashArray.clear();
      for (const TCSSToken& t : V.Tokens)
        if (t.CType == ctNumber || t.CType == ctDimension || t.CType == ctPercentage) {
          // A non-finite entry becomes 0 and is not dropped, because entries alternate between
          // dash and gap and a missing one would swap the roles of those after it. "5, 3 2" gives
          // 5, 3, 2, while "none" has no numbers and leaves the list empty.
          const Single v = t.AsFloat();
          StrokeDashArray.push_back(std::isfinite(v) ? v : 0);
        }
      break;
    case cspStrokeDashoffset:
      StrokeDashOffset.Decode(Seq);
      break;
    case cspStrokeLinejoin:
      // Any other keyword selects the miter join, which is also the field's initial value; the cap
      // below falls back to flat in the same way.
      StrokeLineJoin = text == u"bevel" ? ljBevel : text == u"round" ? ljRound : ljMiter;
      break;
    case cspStrokeLinecap:
      StrokeLineCap = text == u"square" ? lcSquare : text == u"round" ? lcRound : lcFlat;
      break;
    case cspShapeRendering:
      ShapeRendering = text == u"crispEdges" ? srCrispEdges : srDefault;
      break;
    case cspTextAnchor:
      if (text == u"end")
        TextAnchor = taEnd;
      else if (text == u"middle")
        TextAnchor = taMiddle;
      break;
    default:
      break;
  }
}

Single TSVGElementStyle::FillOpacity() {
  Single v = 1;
  // An undeclared or non-finite value counts as fully opaque. A declared 1.5 is then cut to 1, and
  // 0.4 passes unchanged.
  if (!GetNumberProp(cspFillOpacity, v, true, true) || !std::isfinite(v)) return 1;
  return std::min(v, 1.0f);
}

Single TSVGElementStyle::StrokeOpacity() {
  Single v = 1;
  if (!GetNumberProp(cspStrokeOpacity, v, true, true) || !std::isfinite(v)) return 1;
  return v;
}

TMeasure TSVGElementStyle::StrokeWidth() {
  TMeasure m;
  m.Init(this);
  // Percentages refer to the element's inner width, so the result depends on that width at the
  // time of the call. A style without an element passes no reference.
  Single* ref = FElement ? &FElement->InnerWidth : nullptr;
  GetMeasureProp(cspStrokeWidth, m, ref, true, true);
  return m;
}

// Tells a declared width of 0 from a missing declaration, which StrokeWidth cannot do since both
// come out as 0 px.
Boolean TSVGElementStyle::StrokeWidthDeclared() const { return FindProp(cspStrokeWidth, true) != nullptr; }

// The base comparison decides alone when it finds a difference or when Force is set. Otherwise the
// paint must match too: colours exactly, opacities and pixel width within the tolerance of
// SVGSame, so opacities 0.5 and 0.50005 are equal. A style of another class is never the same.
Boolean TSVGElementStyle::SameStyle(TBaseElementStyle& Style, Boolean Force) {
  const Boolean base = inherited::SameStyle(Style, Force);
  if (!base || Force) return base;
  auto* other = dynamic_cast<TSVGElementStyle*>(&Style);
  if (!other) return false;
  return Fill == other->Fill && Stroke == other->Stroke && SVGSame(FillOpacity(), other->FillOpacity()) &&
         SVGSame(StrokeWidth().ToPixels(), other->StrokeWidth().ToPixels()) &&
         SVGSame(StrokeOpacity(), other->StrokeOpacity());
}

Integer TSVGElementStyle::ApplyTransitions() {
  // Printing and page images show the final state.
  THtDocument* doc = Document();
  if (doc && doc->Surface && doc->Surface->Paged()) return 0;
  return inherited::ApplyTransitions();
}

// ---- Registration ---------------------------------------------------------------------------------------------------

TCSSPropRec* AddSVGProperty(StringView Name, TCSSProperty ID, TCSSPropertyType PropType, Boolean Inherited,
                            Byte RelativeTo, Single DefaultValue, Boolean Relayout) {
  return RegisterCSSProperty(Name, ID, PropType, Inherited, RelativeTo, DefaultValue, Relayout);
}

void InitSVGProperties() {
  struct TRow {
    const char16_t* Name;
    TCSSProperty ID;
    TCSSPropertyType Type;
    Boolean Inherited;
    Single Default;
  };
  // Only the two opacities are marked as inherited here. Fill, stroke, dashes and the like reach
  // descendants through the field copies in Inherit, so a new property that should be inherited
  // needs one of these two routes.
  static constexpr TRow kRows[] = {
      {u"clip-path", cspClipPath, cptComplex, false, 0},
      {u"dominant-baseline", cspDominantBaseline, cptEnum, false, 0},
      {u"fill", cspFill, cptComplex, false, 0},
      {u"fill-opacity", cspFillOpacity, cptNumber, true, 1},
      {u"fill-rule", cspFillRule, cptEnum, false, 0},
      {u"stroke", cspStroke, cptComplex, false, 0},
      {u"stroke-width", cspStrokeWidth, cptLength, false, 0},
      {u"stroke-opacity", cspStrokeOpacity, cptNumber, true, 1},
      {u"stop-color", cspStopColor, cptColor, false, 0},
      {u"stop-opacity", cspStopOpacity, cptNumber, false, 1},
      {u"stroke-dasharray", cspStrokeDasharray, cptComplex, false, 0},
      {u"stroke-dashoffset", cspStrokeDashoffset, cptLength, false, 0},
      {u"stroke-linejoin", cspStrokeLinejoin, cptEnum, false, 0},
      {u"stroke-linecap", cspStrokeLinecap, cptEnum, false, 0},
      {u"shape-rendering", cspShapeRendering, cptEnum, false, 0},
      {u"text-anchor", cspTextAnchor, cptEnum, false, 0},
  };
  for (const TRow& r : kRows) AddSVGProperty(r.Name, r.ID, r.Type, r.Inherited, 0, r.Default, false);
}

void RegisterSVGElementClasses() {
  InitSVGProperties();
  // Tags without behaviour of their own are created as the plain base element.
  const THtNodeClass base = TSVGBaseElement::ClassRef();
  // Tag names are listed in lower case, so clipPath stands as "clippath". Several tags may share a
  // class: polygon and polyline do, as do text and tspan, and such a class has to tell its tags
  // apart itself where they differ.
  const std::pair<const char16_t*, THtNodeClass> kTags[] = {
      {u"svg", TSVGElement::ClassRef()},
      {u"g", TSVGGElement::ClassRef()},
      {u"rect", TSVGRectElement::ClassRef()},
      {u"line", TSVGLineElement::ClassRef()},
      {u"path", TSVGPathElement::ClassRef()},
      {u"polygon", TSVGPolyLineElement::ClassRef()},
      {u"polyline", TSVGPolyLineElement::ClassRef()},
      {u"ellipse", TSVGEllipseElement::ClassRef()},
      {u"circle", TSVGCircleElement::ClassRef()},
      {u"text", TSVGTextElement::ClassRef()},
      {u"tspan", TSVGTextElement::ClassRef()},
      {u"image", TSVGImageElement::ClassRef()},
      {u"radialelement", base},
      {u"stop", base},
      {u"use", TSVGUseElement::ClassRef()},
      {u"foreignobject", TSVGForeignObject::ClassRef()},
      {u"radialgradient", TSVGDefsElement::ClassRef()},
      {u"lineargradient", TSVGDefsElement::ClassRef()},
      {u"defs", TSVGDefsElement::ClassRef()},
      {u"clippath", TSVGClipPathElement::ClassRef()},
      {u"symbol", base},
      // A pattern paints through the shapes that name it (its first image), never where it stands.
      {u"pattern", TSVGDefsElement::ClassRef()},
  };
  for (const auto& [tag, cls] : kTags) RegisterElementClass(tag, cls);
}

}  // namespace ht

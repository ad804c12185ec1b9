// The drawable SVG shapes (rect, ellipse, circle, line, path, polyline, polygon) and the plain containers g and a.
// Coordinates are user-space coordinates of the enclosing svg element.
#pragma once

#include <memory>

#include "elements/svg/svg_base_element.h"
#include "elements/svg/svg_path_hit.h"
#include "elements/svg/svg_style.h"

namespace ht {

class THtPath;

class TSVGRectElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGRectElement, TSVGBaseElement)

 public:
  TSVGRectElement() = default;
  Single rx = 0, ry = 0;

  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void CalcBoxes(TFlow*) override {}
  void AddToPath(THtPath* Path) override;
  // The rectangle (x, y, width, height) in user space.
  TRectF ShapeRect();

 protected:
  Boolean IsGeometryContainer() const override { return false; }
  void UpdateBounds() override { OuterRect = ShapeRect(); }
};

class TSVGEllipseElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGEllipseElement, TSVGBaseElement)

 public:
  TSVGEllipseElement() = default;
  Single rx = 0, ry = 0;

  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  void AddToPath(THtPath* Path) override;
  // The radii and centre from the style, whether or not the element was boxed (clip path content never is).
  void Geometry(Single& CX, Single& CY, Single& RX, Single& RY);

 protected:
  Boolean IsGeometryContainer() const override { return false; }
  void UpdateBounds() override { CalcBoxes(nullptr); }
};

class TSVGCircleElement : public TSVGEllipseElement {
  HT_DECLARE_CLASS(TSVGCircleElement, TSVGEllipseElement)

 public:
  TSVGCircleElement() = default;
  void ParseAttribute(const String& Param, const String& Value) override;
};

class TSVGLineElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGLineElement, TSVGBaseElement)

 public:
  TSVGLineElement() = default;

  void ParseAttribute(const String& Param, const String& Value) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void CalcBoxes(TFlow*) override {}
  void AddToPath(THtPath*) override {}
  // The end points in user space.
  void Ends(Single& X1, Single& Y1, Single& X2, Single& Y2);

 protected:
  Boolean IsGeometryContainer() const override { return false; }
  void UpdateBounds() override;
};

class TSVGPathElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGPathElement, TSVGBaseElement)

 public:
  TSVGPathElement();
  ~TSVGPathElement() override;

  // --- Fields, in order -----------------------------------------------------------------------------------------
  Single LastHitX = 0, LastHitY = 0;
  Boolean LastHitResult = false;
  Boolean LastHitValid = false;  // the cache holds an answer (dropped whenever the geometry may have changed)
  THtFillRule BuiltFillRule = frNonZero;
  Boolean IsRect = false;
  std::unique_ptr<THtPath> BasePath;
  TRectF PathBounds;  // the bounds of the built path (OuterRect is grown by half the stroke width)
  // The built path encloses area: a path of straight open lines (the toolbar icons) has none, so it fills nothing
  // and its stroke is all that shows.
  Boolean HasArea = false;

  // --- Virtual operation added ----------------------------------------------------------------------------------
  virtual void BuildPath();

  // --- Overrides ------------------------------------------------------------------------------------------------
  void ParseAttributes(THtmlParser* HP) override;
  using TSVGBaseElement::ParseAttributes;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void CalcBoxes(TFlow*) override {}
  void AddToPath(THtPath* Path) override;
  void GetStats(TSVGStats& Stats) override;
  void ParseAttribute(const String& Param, const String& Value) override;

  void ParsePath(const String& PathData);
  void EnsurePath();
  // The path data the element draws ("d", or the points of a polyline or polygon).
  virtual String PathData();

 protected:
  Boolean IsGeometryContainer() const override { return false; }
  void StyleUpdated(Boolean StrokeChanged) override;
  void UpdateBounds() override { EnsurePath(); }

 private:
  // The flattened path of hit tests and of the area test, made with the path.
  std::unique_ptr<TSVGFlatPath> FFlat;
};

class TSVGPolyLineElement : public TSVGPathElement {
  HT_DECLARE_CLASS(TSVGPolyLineElement, TSVGPathElement)

 public:
  TSVGPolyLineElement() = default;
  void ParseAttribute(const String& Param, const String& Value) override;
  void CalcBoxes(TFlow*) override {}
  void BuildPath() override;
  String PathData() override;
};

class TSVGGElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGGElement, TSVGBaseElement)

 public:
  TSVGGElement() = default;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  Boolean IsReplacedElement() override { return false; }
};

class TSVGAElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGAElement, TSVGBaseElement)

 public:
  TSVGAElement() = default;
};

}  // namespace ht

// The base of every SVG shape and container (everything inside an svg element but nested svg elements): it turns
// presentation attributes into declarations of its virtual style, keeps its geometry in the user space of the
// nearest svg element, applies its own transform, clips to a clip path, makes the brush and pen of its fill and
// stroke, and answers hit tests with points in user space. It takes no part in HTML line layout.
#pragma once

#include <memory>

#include "layout/element.h"

namespace ht {

class THtBrush;
class THtCanvas;
class THtPen;
class THtPath;
class TSVGElement;
class TSVGElementStyle;

// What a drawing holds: one primitive per shape or container, polygons, paths, texts and path points.
struct TSVGStats {
  Integer Primitives = 0;
  Integer Polygons = 0;
  Integer Paths = 0;
  Integer Texts = 0;
  Integer Points = 0;
};

class TSVGBaseElement : public TElement {
  HT_DECLARE_CLASS(TSVGBaseElement, TElement)

 public:
  TSVGBaseElement();
  ~TSVGBaseElement() override;
  void SetParent(THtNode* Value) override;

  // --- Fields, in order -----------------------------------------------------------------------------------------
  // The resolved clippath element; not owned. The clip path lets go of it when it is freed (see
  // TSVGClipPathElement), so that markup removed while the drawing shows leaves nothing dangling.
  THtNode* ClipNode = nullptr;
  String ClipReference;         // identifier of the clip path; empty when none
  std::unique_ptr<THtBrush> PaintServerBrush;
  // The svg element whose index of ids names this one (TSVGElement::FindById keeps it); it drops its index when this
  // element goes or moves.
  TSVGElement* IndexedIn = nullptr;

  // --- New virtual operations, in slot order --------------------------------------------------------------------
  // Adds the element's geometry to Path: a container adds that of its shapes, a shape its outline.
  virtual void AddToPath(THtPath* Path);
  // Counts the element and what it holds into Stats.
  virtual void GetStats(TSVGStats& Stats);

  // --- Overrides of the element ---------------------------------------------------------------------------------
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;
  const TBaseElementStyleMeta* ElementStyleClass() override;
  void FindContainer() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  Boolean ApplyTransform(Single CX, Single CY) override;
  void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void AdjustComputedStyle() override;
  void RecalcStyle() override;
  void UpdateStyleFlags() override;
  void CalcBoxes(TFlow* Flow) override;
  Boolean CalcLayout() override;
  Boolean HitTest(Single X, Single Y, Boolean SelfOnly, Boolean Outside) override;
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;

  // --- For the subclasses ---------------------------------------------------------------------------------------
  TSVGElementStyle* SVGStyle() const;
  // The nearest enclosing svg element; nil outside one.
  TSVGElement* SVGContainer() const;
  // Pushes the clip of the clip path onto the canvas; True when it saved the canvas state (the caller restores).
  Boolean ApplyClip();
  void ResolveClipPath();
  void SetClipReference(const String& Value);
  // Points ClipNode at Node (or nil), registering with the clip path that must clear it when it goes.
  void SetClipNode(THtNode* Node);
  // The fill colour with its alpha scaled by F, fill-opacity and the element's own opacity; 0 for no fill.
  Cardinal FillColor(Single F);
  // The brush to fill with (the canvas's shared one for a colour, PaintServerBrush for a url() fill), or nil. The
  // paint-server brush is built again when the fill, the box, the opacity or the drawing's ids change.
  THtBrush* GetFillBrush(Single F, const TRectF& FillRect);
  // The canvas's shared pen set up for the stroke, or nil when nothing is stroked.
  THtPen* GetStrokePen(Single F);
  Boolean HasStroke();
  Boolean HasFill(Single F);
  // Half the stroke width when the element is stroked, else 0 (the hit band).
  Single StrokeHalf();
  // The point mapped through the inverse of the element's own transform.
  TPointF LocalPoint(Single X, Single Y);

 protected:
  // A container's geometry is that of its content; shapes answer False and add their own outline.
  virtual Boolean IsGeometryContainer() const { return true; }
  // Walks the content as geometry with a stack (a message's nesting must not use up the call stack): shapes go to
  // Leaf, containers to Container and are walked into.
  template <class TLeaf, class TContainer>
  void WalkGeometry(TLeaf&& Leaf, TContainer&& Container);
  // After each style pass of the element: what a shape caches from its style (the path element's hit cache, its
  // bounds grown by the stroke) is dropped; StrokeChanged tells whether the stroke width or opacity changed.
  virtual void StyleUpdated([[maybe_unused]] Boolean StrokeChanged) {}
  // Sets OuterRect from the style's geometry, so that the transform turns about the shape's box.
  virtual void UpdateBounds() {}
  // The children that draw: elements that are not text and whose display is not none.
  void DrawChildren(TFlow* Flow, const THtDrawInfo& DI);

 private:
  // What PaintServerBrush was built for.
  struct TBrushKey {
    String Url;
    TRectF Rect;
    Single Opacity = -1;
    Integer Epoch = -1;
    const TSVGElement* Svg = nullptr;
  };
  std::unique_ptr<TBrushKey> FBrushKey;
};

// A canvas state pushed (when Active) and popped at the end of the scope, also when a child's drawing raises.
struct TSVGCanvasState {
  THtCanvas* Canvas;
  Boolean Active;
  TSVGCanvasState(THtCanvas* ACanvas, Boolean AActive);
  ~TSVGCanvasState();
  TSVGCanvasState(const TSVGCanvasState&) = delete;
  TSVGCanvasState& operator=(const TSVGCanvasState&) = delete;
};

// An attribute's value as the value of one declaration: cut at the first character that would end it or open a
// block (";", "{", "}"), so that a presentation attribute from a message never adds rules of its own.
String SVGDeclarationValue(const String& Value);

// A font-family attribute as the value of a declaration: one quoted name, without quotes or escapes of its own that
// could end the string early.
String SVGFontFamilyValue(const String& Value);

// The transform origin of an SVG box: the near edge, the far edge, the middle, or a length (percentages of the box's
// whole-pixel size) on each axis.
void SVGBoxTransformOrigin(const TRectF& Box, Single& OX, Single& OY, TTransform& T);

// Whether (PX, PY) lies within T of the segment from (X1, Y1) to (X2, Y2) (see the .cpp for the exact rule).
Boolean SegmentHitTest(Single x1, Single y1, Single x2, Single y2, Single px, Single py, Single t);

}  // namespace ht

// The svg element. Towards the HTML around it, it is a replaced element like a picture: an intrinsic size from its
// width, height and viewBox, one place in a line, one character position. Towards its content, it is the
// coordinate system: it maps user space (after the viewBox) to the page when painting and page points back into
// user space for hit tests, owns the flow its content ties its blocks into, and styles and boxes that content
// lazily, at its first paint.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "elements/svg/svg_base_element.h"
#include "layout/element.h"

namespace ht {

HT_ENUM(TPreserveAspectRatio, paMeet, paSlice, paNone)

class TSVGClipPathElement;

// What one paint of a drawing has spent on reuse: `use` elements draw (and build clip geometry for) other elements,
// which markup from a message could multiply without end. The outermost svg element of a paint keeps it.
struct TSVGReuse {
  static constexpr Integer MaxDepth = 8;        // use inside use
  static constexpr Integer MaxElements = 8192;  // elements drawn or walked through use in one paint
  Integer Elements = 0;
  // The use elements being drawn, outermost first, with what each names.
  std::vector<std::pair<THtNode*, THtNode*>> Active;
  // The element whose clip geometry is being built (a use in its clip path must not name it or its ancestors).
  THtNode* ClipTarget = nullptr;
};

class TSVGElement : public TElement {
  HT_DECLARE_CLASS(TSVGElement, TElement)

 public:
  TSVGElement();
  ~TSVGElement() override;

  // --- Fields, in order -----------------------------------------------------------------------------------------
  std::unique_ptr<THtCustomMatrix> FInverseMatrix;  // scratch matrix of InverseTransformPoint; made on first use
  Boolean Nested = false;         // the parent is an SVG shape or container (set with the intrinsic size)
  Boolean HasViewBox = false;
  Boolean ChildrenBoxed = false;  // the content was styled and boxed once (at the first paint)
  TRectF ViewBox;                 // min-x, min-y, min-x + width, min-y + height
  Double VXRatio = 1, VYRatio = 1;
  TPreserveAspectRatio PreserveAspect = paMeet;

  // --- Overrides of the element, in slot order ------------------------------------------------------------------
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;
  const TBaseElementStyleMeta* ElementStyleClass() override;
  Single GetSurfaceLeft() override;
  Single GetSurfaceTop() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  Single MinContentWidth() override;
  Single MaxContentWidth() override;
  void CalcBlockSizes() override;
  void CalcChildBoxes(TFlow* Flow) override;
  void InverseTransformPoint(TPointF& P) override;
  void AddContentOffset(Single& X, Single& Y) override;
  Boolean HasIntrinsicSize(Integer& Width, Integer& Height, Boolean& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void BeforePaint() override;
  Boolean ContainsPoint(Single X, Single Y, Single ARealLeft, Single ARealTop, Boolean SelfOnly,
                        Boolean Outside) override;
  Boolean IsInView(Single AX, Single AY) override;
  Boolean CalcChildStyles(TCSSStyleSheet* Styles) override;
  Integer AbsolutePositionDelta() override { return 1; }
  Boolean CalcLayout() override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
  void MouseWheel(TShiftState Shift, Integer WheelDelta, TPoint& MousePos) override;
  // Moved elsewhere: references resolved through the drawings around it are resolved again.
  void SetParent(THtNode* Value) override;
  void ApplyUserSize() override;
  Integer LastChar() override { return 1; }

  // The statistics of the content (zeroed first).
  void GetStats(TSVGStats& Stats);
  // The user-space point of a point in the svg element's content coordinates (its container's, as hit tests give
  // them once RealLeft and RealTop are taken off): the inverse of the painting's mapping.
  TPointF ContentToUser(TPointF P);
  // The offsets that centre a viewBox smaller than the box (0 without a viewBox).
  void ViewBoxOffsets(Single& DX, Single& DY);
  // The first clip path in the content with this id, or nil. The index behind it is made at the first question after
  // each style pass of the content, so that shapes naming clip paths cost linear time, also when the id is missing.
  TSVGClipPathElement* FindClipPath(const String& Id);
  // Drops the index (a clip path it names is going or moving, or the content may have changed).
  void ForgetClipPaths();
  // The first SVG shape or container in the content (not inside a nested svg element) with this id, or nil; the
  // nearest enclosing svg elements are asked in turn when this one has none. Indexed like the clip paths.
  TSVGBaseElement* FindById(const String& Id);
  // Drops the index of ids; IdEpoch changes, so that references resolved through it are resolved again.
  void ForgetIds();
  // Changes whenever the index of ids is dropped: references into the content compare it before they are used.
  Integer IdEpoch = 0;
  // The sum of IdEpoch over this element and the svg elements around it, whose indexes FindById also reads:
  // changes whenever any of them is dropped (a reference found in an enclosing drawing is resolved again too).
  Integer IdEpochs();
  // The svg element whose paint this one's is part of (itself unless it is nested in another drawing).
  TSVGElement* ReuseRoot();
  TSVGReuse Reuse;

 private:
  Integer FIntrinsicWidth = 300, FIntrinsicHeight = 150;
  std::unordered_map<String, TSVGClipPathElement*> FClipPaths;
  Boolean FClipPathsIndexed = false;
  std::unordered_map<String, TSVGBaseElement*> FIds;
  Boolean FIdsIndexed = false;
  // The enclosing svg element (nested drawings), or nil.
  TSVGElement* OuterSVG();
  // Lays out the HTML of the foreignObject elements in the content.
  void LayOutForeignObjects();
};

}  // namespace ht

// Pictures and HTML inside a drawing. An image element draws a picture fetched through the document's image rules
// (the same allowed folders, web loading and named sources as an img element; a drawing shown as a picture reads no
// local file); a foreignObject hosts ordinary HTML, laid out by the element layer and painted in the drawing's user
// space.
#pragma once

#include "elements/svg/svg_base_element.h"

namespace ht {

class THtImage;

class TSVGImageElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGImageElement, TSVGBaseElement)

 public:
  TSVGImageElement() = default;

  // --- Fields, in order -------------------------------------------------------------------------------------------
  String Url;              // from src or xlink:href; cleared when the document cannot provide it (asked once)
  THtImage* HI = nullptr;  // from the document's image cache, not owned

  // Draws the picture at R's top left in its content size.
  virtual void DrawImage(const TRectF& R);

  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean IsReplacedElement() override { return true; }
  void ClearJointMatrices() override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void CalcBoxes(TFlow* Flow) override;

  // HI from the document for Url (nothing when Url is empty).
  void LoadImage();
  // ContentWidth and ContentHeight from the picture's size, the zoom and the CSS width and height.
  void CalcImageSize();

 protected:
  Boolean IsGeometryContainer() const override { return false; }
  void UpdateBounds() override;
};

class TSVGForeignObject : public TElement {
  HT_DECLARE_CLASS(TSVGForeignObject, TElement)

 public:
  TSVGForeignObject() = default;

  void FindContainer() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  void GetTransformOrigin(Single& OX, Single& OY, Single CX, Single CY, TTransform& T) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  void AdjustComputedStyle() override;
};

}  // namespace ht

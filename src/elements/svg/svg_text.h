// Text in a drawing: "text" and "tspan" lay their characters out with the element layer's line flow, never broken
// into words or lines, and paint them through the canvas's text drawing with the SVG brush and pen.
#pragma once

#include <vector>

#include "elements/svg/svg_base_element.h"
#include "layout/text_element.h"

namespace ht {

class TSVGTextElement : public TSVGBaseElement {
  HT_DECLARE_CLASS(TSVGTextElement, TSVGBaseElement)

 public:
  TSVGTextElement() = default;

  // --- Fields, in order -------------------------------------------------------------------------------------------
  Boolean Boxed = false;       // the text has been laid out; only a new inner text lays it out again
  std::vector<Single> DXList;  // a "dx" of several numbers: per-character spacing

  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;
  void SetInnerText(const String& Value) override;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean ContainsPoint(Single X, Single Y, Single DX, Single DY, Boolean SelfOnly, Boolean Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void GetStats(TSVGStats& Stats) override;

 protected:
  Boolean IsGeometryContainer() const override { return false; }

 private:
  Boolean IsTextTag() const;
  // The blocks of a text element's flow placed: anchor shift, the text's x, y, dx and dy, and tspan offsets.
  void PlaceBlocks(TFlow* Flow);
};

// The characters inside text and tspan: one run for the whole text.
class TSVGText : public TTextElement {
  HT_DECLARE_CLASS(TSVGText, TTextElement)

 public:
  TSVGText() = default;
  void BuildTextRuns() override;
};

}  // namespace ht

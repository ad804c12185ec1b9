// The small element classes of the forms module and the module's tag registrations: the label that hands clicks
// and hover to its input, the fieldset that draws its border around its legend, frames and framesets that keep their
// sources and frame sizes, and the comment node that never takes part in layout.
#pragma once

#include <vector>

#include "css/css_measure.h"
#include "layout/element.h"

namespace ht {

// "label": forwards a click to its target input once, and shows the input hovered while the pointer is over the
// label. The target is the element whose id equals "for" when that is not empty, otherwise the first descendant
// tagged "input".
class THtLabelElement : public TElement {
  HT_DECLARE_CLASS(THtLabelElement, TElement)

 public:
  THtLabelElement() = default;
  void StyleChanged(Boolean ForceRecalc) override;
  void DoMouseDown(Integer X, Integer Y, Boolean Down, Boolean& Ignore, TShiftState Shift) override;
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
  void MouseEnter() override;
  void MouseLeave() override;
  // The input the label stands for; nil when there is none.
  TElement* Target();

 private:
  // The label's hover state becomes its input's.
  void CopyHoverToTarget();
};

// "fieldset": its border leaves a notch behind its legend. The legend is painted by the paint walk like any child
// (positioned absolutely by the built-in sheet, in its own pass), once.
class TFieldSetElement : public TElement {
  HT_DECLARE_CLASS(TFieldSetElement, TElement)

 public:
  TFieldSetElement() = default;
  void CalcBoxes(TFlow* Flow) override;
  void DrawBorder(const THtDrawInfo& DI) override;
  // The legend child found at a box pass; nil when none was found or it has left the fieldset since.
  TElement* Legend();
  // The notch the border leaves behind the legend, from the border box's left edge: Start to End. False without a
  // legend.
  Boolean NotchLimits(Single& Start, Single& End);

 private:
  // Compared by address only until it is confirmed to be a child still: a legend that was freed is never read.
  TElement* FLegend = nullptr;
};

// "frame": its "src" is kept as the element's content; nothing is loaded.
class TFrameElement : public TElement {
  HT_DECLARE_CLASS(TFrameElement, TElement)

 public:
  TFrameElement() = default;
  void ParseAttribute(const String& Param, const String& Value) override;
  Boolean CalcStyle(TCSSStyleSheet* Styles) override;
  // A resize of the frame by the user is handed to its frameset, which gives the difference to the next frame.
  Boolean MouseMove(Integer X, Integer Y, TShiftState State, Boolean Outside, const THtDrawInfo& DI) override;
};

// "frameset": the "rows" or "cols" list as lengths, and the pixel sizes of its frames (empty until something sets
// them).
class TFrameSetElement : public TFrameElement {
  HT_DECLARE_CLASS(TFrameSetElement, TFrameElement)

 public:
  // More items than this in "rows" or "cols" are not read: the list stays bounded whatever the markup.
  static constexpr Integer MaxSizeItems = 1000;

  std::vector<TMeasure> Rows;
  std::vector<Integer> Sizes;
  Boolean IsRows = false;

  TFrameSetElement() = default;
  void ParseAttribute(const String& Param, const String& Value) override;
  // Reads a "rows" (IsRows) or "cols" list; an item without a number (such as "*") is a zero length.
  void ParseSizes(const String& Value, Boolean AIsRows);
  // The position of Frame among the frame children (a nested frameset counts); -1 when it is not one.
  Integer FrameIndex(TElement* Frame);
  // The size of the frame; 0 when it has none.
  Integer FrameSize(TElement* Frame);
  // The sum of the sizes of the frames before E; 0 when E is not a frame child.
  Integer FrameLeft(TElement* E);
  // E's size becomes W (cols) or h (rows); the next frame gives or takes the difference. Nothing for the last
  // frame or a frame without a size.
  void UpdateSize(TElement* E, Integer W, Integer h);
};

// A comment node ("!"): part of the tree and of its HTML, never of layout or painting.
class THtCommentElement : public TElement {
  HT_DECLARE_CLASS(THtCommentElement, TElement)

 public:
  THtCommentElement() = default;
  void AfterConstruction() override;
};

// Registers the forms module's tags: "frameset", "frame", "label", "!", "fieldset", "input", "select", "textarea",
// in that order, when the first user starts the module (the element layer's start-up); FormElementsShutdown
// counts the users down and frees nothing.
void FormElementsStartup();
void FormElementsShutdown();

}  // namespace ht

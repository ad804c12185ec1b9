// Documents with SVG content for the SVG tests: laid out at 800 x 600 and painted on the test canvas.
#pragma once

#include <string>
#include <vector>

#include "elements/svg/svg_base_element.h"
#include "elements/svg/svg_root_element.h"
#include "elements/svg/svg_shapes.h"
#include "elements/svg/svg_style.h"
#include "layout/paint_test_helpers.h"

namespace ht::testing {

// HTML laid out and painted once (the first paint styles and boxes the svg content).
struct TSvgDocument : TPaintedDocument {
  std::vector<std::string> First;
  explicit TSvgDocument(const String& Html, const String& Css = u"body { margin: 0 }")
      : TPaintedDocument(Html, Css) {
    First = Paint();
  }
  TSVGElementStyle* StyleOf(const char16_t* Id) { return dynamic_cast<TSVGElementStyle*>(Get(Id)->BaseStyle()); }
  template <class T>
  T* As(const char16_t* Id) {
    return dynamic_cast<T*>(Get(Id));
  }
  // The lines of the first paint from the first that starts with From on.
  std::vector<std::string> From(const std::string& Op) const {
    std::vector<std::string> out;
    Boolean on = false;
    for (const std::string& l : First) {
      if (!on && StartsWith(l, Op)) on = true;
      if (on) out.push_back(l);
    }
    return out;
  }
};

}  // namespace ht::testing

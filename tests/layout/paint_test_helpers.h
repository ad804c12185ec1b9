// Documents for the paint tests: HTML and CSS laid out by the document's pass at 800 x 600 and painted on the test
// canvas inside a scene over the viewport; helpers that read the canvas log.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/testing/canvas_notation.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "layout_test_helpers.h"
#include "platform/rtl/unicode.h"

namespace ht::testing {

// A text object that logs what is set on it into its canvas's log.
class TLoggedTextObject : public THtTextObject {
 public:
  explicit TLoggedTextObject(THtCanvasLog& ALog) : Log(ALog) {}
  void SetColor(Cardinal Color, Integer FirstChar, Integer Length) override {
    Log.Add(THtLogLine(u"SetColor").Color(Color).Int(FirstChar).Int(Length).Take());
  }
  void SetStyle(THtFontStyles Style, Integer FirstChar, Integer Length, Cardinal AUnderlineColor,
                TCSSTextDecorationStyle AUnderlineStyle) override {
    Log.Add(THtLogLine(u"SetStyle")
                .Int(Style.Raw())
                .Int(FirstChar)
                .Int(Length)
                .Color(AUnderlineColor)
                .Enum(AUnderlineStyle)
                .Take());
  }
  void SetAlignment(THAlign) override {}
  THtCanvasLog& Log;
};

// The test canvas with text layouts: CreateTextObject and DrawTextObject are logged under their names.
class TTextLayoutCanvas : public THtTestCanvas {
  HT_DECLARE_CLASS_META(TTextLayoutCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TTextLayoutCanvas() = default;
  std::unique_ptr<THtTextObject> CreateTextObject(StringView s, THtFont* Font, const THtTextStyle& TextStyle,
                                                  const TRectF& R, Integer AFirstChar, Integer ALength) override {
    Log().Add(THtLogLine(u"CreateTextObject").Str(s).RectF(R).Font(Font).Style(TextStyle).Int(AFirstChar).Int(ALength).Take());
    return std::make_unique<TLoggedTextObject>(Log());
  }
  void DrawTextObject(THtTextObject*, const TRectF& R, THtFont* Font) override {
    Log().Add(THtLogLine(u"DrawTextObject").RectF(R).Font(Font).Take());
  }
};

// The class reports text layouts.
inline THtCanvasClass TextLayoutCanvasClass() {
  TTextLayoutCanvas::ClassRef()->SetFlags(
      THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts});
  return TTextLayoutCanvas::ClassRef();
}

// A laid-out document on the test canvas with a scene over the viewport, its log cleared.
struct TPaintedDocument {
  std::unique_ptr<THtDocument> Doc;
  std::shared_ptr<THtCanvasLog> Log = std::make_shared<THtCanvasLog>();

  explicit TPaintedDocument(const String& Html, const String& Css = String(), THtCanvasClass Cls = nullptr) {
    Doc = Construct<THtDocument>(Cls ? Cls : THtTestCanvas::ClassRef());
    if (!Css.empty()) Doc->ParseStyles(Css);
    Doc->SetInnerHTML(Html);
    Doc->RecalcIndexes();
    Doc->CalcSize(800, 600);
    auto* canvas = static_cast<THtTestCanvas*>(Doc->Surface.get());
    canvas->SetLog(Log);
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, 800, 600}, nullptr);
    canvas->BeginScene(scene);
    Log->Clear();
  }

  TElement* Get(const char16_t* Id) { return ById(Doc.get(), Id); }

  // One paint pass as the document starts it; the lines it logged.
  std::vector<std::string> Paint() {
    Log->Clear();
    Doc->Draw(Doc->FRootFlow.get(), THtDrawInfo{});
    return Lines();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const String& l : Log->Lines()) out.push_back(Utf16ToUtf8(l));
    return out;
  }
};

inline Boolean StartsWith(const std::string& S, const std::string& Prefix) { return S.rfind(Prefix, 0) == 0; }

// The lines of one operation.
inline std::vector<std::string> Calls(const std::vector<std::string>& Lines, const std::string& Op) {
  std::vector<std::string> out;
  for (const std::string& l : Lines)
    if (StartsWith(l, Op + " ")) out.push_back(l);
  return out;
}

// The index of the first DrawString of Text, -1 when none.
inline Integer TextAt(const std::vector<std::string>& Lines, const std::string& Text) {
  for (size_t i = 0; i < Lines.size(); ++i)
    if (StartsWith(Lines[i], "DrawString \"" + Text + "\"")) return static_cast<Integer>(i);
  return -1;
}

// Whether a clip is in force at line I (a saved state with an IntersectClip after it that is not restored yet).
inline Boolean ClippedAt(const std::vector<std::string>& Lines, size_t I) {
  std::vector<Boolean> stack;
  Boolean clipped = false;
  for (size_t i = 0; i < I && i < Lines.size(); ++i) {
    if (StartsWith(Lines[i], "SaveState")) {
      stack.push_back(clipped);
    } else if (StartsWith(Lines[i], "RestoreState")) {
      if (!stack.empty()) {
        clipped = stack.back();
        stack.pop_back();
      }
    } else if (StartsWith(Lines[i], "IntersectClip")) {
      clipped = true;
    }
  }
  return clipped;
}

}  // namespace ht::testing

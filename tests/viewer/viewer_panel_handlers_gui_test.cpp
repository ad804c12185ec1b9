// The viewer panel when its own handlers replace what it shows: the new text must be the one shown once the event
// that carried the handler is over.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "platform/gfx/gfx_startup.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class TClickPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  void Click(Integer X, Integer Y) {
    MouseDown(mbLeft, TShiftState{ssLeft}, X, Y);
    MouseUp(mbLeft, TShiftState{}, X, Y);
  }
};

class ViewerPanelHandlers : public TPanelFormTest {
 protected:
  ViewerPanelHandlers() : TPanelFormTest(320, 240, false) {}
  TClickPanel* ParentedPanel(const String& Html) {
    auto* p = new TClickPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 200, 100);
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    return p;
  }
  static String BodyText(THtPanel* P) { return P->Doc() ? P->Doc()->InnerText() : u"<no document>"; }

};

// A string loaded from a click handler is what the panel shows after the click, not the HTML lines again; the lines
// themselves stay as they were, and the next rebuild takes them.
TEST_F(ViewerPanelHandlers, LoadFromStringInAClickHandlerShowsThatString) {
  TClickPanel* p = ParentedPanel(u"<body style='margin:0'><a id=a href='x' style='display:block;height:60px'>"
                                 u"from the lines</a></body>");
  ASSERT_NE(p->Doc(), nullptr);
  struct {
    const char* Handler;
    std::function<void(TClickPanel*, std::function<void(TElement*)>)> Assign;
  } cases[] = {
      {"OnElementClick", [](TClickPanel* P, std::function<void(TElement*)> F) { P->OnElementClick = F; }},
      {"OnUrlClick", [](TClickPanel* P, std::function<void(TElement*)> F) { P->OnUrlClick = F; }},
      {"OnElementClickEx",
       [](TClickPanel* P, std::function<void(TElement*)> F) {
         P->OnElementClickEx = [F](TElement* E, TMouseButton, TShiftState) { F(E); };
       }},
  };
  for (const auto& c : cases) {
    p->OnElementClick = nullptr;
    p->OnUrlClick = nullptr;
    p->OnElementClickEx = nullptr;
    p->HTMLChanged();  // back to the lines
    ASSERT_NE(BodyText(p).find(u"from the lines"), String::npos) << c.Handler;
    bool loaded = false;
    c.Assign(p, [&](TElement*) {
      if (loaded) return;
      loaded = true;
      p->LoadFromString(u"<p>direct from the handler</p>");
    });
    p->PaintTo(nullptr, TRect{});
    p->Click(10, 10);
    ASSERT_TRUE(loaded) << c.Handler;
    EXPECT_NE(BodyText(p).find(u"direct from the handler"), String::npos) << c.Handler;
    EXPECT_EQ(p->HTML().Text(), u"<body style='margin:0'><a id=a href='x' style='display:block;height:60px'>"
                                u"from the lines</a></body>\n")
        << c.Handler;
  }
  // Within one event the last change wins: lines set after the string, or a string loaded after the lines.
  p->OnUrlClick = nullptr;
  p->OnElementClickEx = nullptr;
  for (bool linesLast : {true, false}) {
    p->HTML().SetText(u"<body style='margin:0'><div style='height:60px'>click</div></body>");
    bool done = false;
    p->OnElementClick = [&, linesLast](TElement*) {
      if (std::exchange(done, true)) return;
      if (!linesLast) p->HTML().SetText(u"<p>the lines</p>");
      p->LoadFromString(u"<p>the string</p>");
      if (linesLast) p->HTML().SetText(u"<p>the lines</p>");
    };
    p->PaintTo(nullptr, TRect{});
    p->Click(10, 10);
    EXPECT_NE(BodyText(p).find(linesLast ? u"the lines" : u"the string"), String::npos) << linesLast;
  }
}

// The request handlers run while the document that asks is being built, laid out or painted: HTML replaced from
// there must not free that document under itself; the replacement is shown once the document is done.
TEST_F(ViewerPanelHandlers, HTMLReplacedFromARequestHandlerIsShownAfterTheRequest) {
  for (int which : {1, 0}) {
    auto* p = new TClickPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 200, 100);
    int asked = 0;
    auto replace = [&] {
      if (asked++ == 0) p->HTML().SetText(u"<p>replaced from the handler</p>");
    };
    if (which == 0)
      p->OnGetURL = [&](THtDocument*, const String&, TElement*) {
        replace();
        return String(u"p { color: red }");
      };
    else
      p->OnGetImage = [&](THtDocument*, const String&, TElement*) {
        replace();
        return THtBytes();
      };
    p->HTML().SetText(u"<link rel=stylesheet href='a.css'><p>first</p>"
                      u"<div style='height:20px;background-image:url(pic.png)'></div>");
    p->SetParent(FForm.get());
    p->PaintTo(nullptr, TRect{});
    p->PaintTo(nullptr, TRect{});
    EXPECT_GE(asked, 1) << which;
    EXPECT_NE(BodyText(p).find(u"replaced from the handler"), String::npos) << which;
    delete p;
  }
}

}  // namespace
}  // namespace ht

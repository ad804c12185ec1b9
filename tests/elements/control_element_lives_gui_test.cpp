// Control elements in a viewer panel under markup that tries to take over controls, and under lives that end in
// either order: the element, the viewer and the form that owns the controls freed one before the other.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/control_element.h"
#include "elements/image_element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

class ControlElementLives : public TPanelFormTest {
 protected:
  ControlElementLives() : TPanelFormTest(640, 480, true) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    RegisterProgressBarClass();
  }

  // A 400 x 300 panel on the test canvas under Parent (the form when none), painted once.
  THtPanel* Panel(const String& Html, Boolean Trusted, TWinControl* Parent = nullptr, const String& Name = String()) {
    auto* p = new THtPanel(FForm.get());
    if (!Name.empty()) p->SetName(Name);
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 400, 300);
    p->CurrentDPI = 96;
    p->TrustControlMarkup = Trusted;
    p->HTML().SetText(Html);
    p->SetParent(Parent ? Parent : FForm.get());
    p->SetScale(100);
    DrainMainThreadQueue();
    p->PaintTo(nullptr, TRect{});
    return p;
  }
  static TControlElement* Element(THtPanel* P, const char16_t* Id) {
    TElement* e = ById(P->Doc(), Id);
    return Is<TControlElement>(e) ? static_cast<TControlElement*>(e) : nullptr;
  }
};

TEST_F(ControlElementLives, TrustedMarkupNamingTheViewerOrAWindowAroundItTakesNoControl) {
  // The form holds a box, the box the viewer: taking either as the element's control would make the viewer a
  // parent of itself.
  auto* box = new TWinControl(FForm.get());
  box->SetName(u"Box1");
  box->SetParent(FForm.get());
  for (const char16_t* name : {u"Viewer1", u"Box1", u"viewer1"}) {
    THtPanel* p = Panel(u"<body><control id=c name=" + String(name) + u" type=tprogressbar></control></body>", true,
                        box, u"Viewer1");
    TControlElement* e = Element(p, u"c");
    ASSERT_NE(e, nullptr) << Utf16ToUtf8(name);
    EXPECT_NE(e->Control(), static_cast<TWinControl*>(p)) << Utf16ToUtf8(name);
    EXPECT_NE(e->Control(), box) << Utf16ToUtf8(name);
    // The type still makes its own bar.
    EXPECT_NE(dynamic_cast<TProgressBar*>(e->Control()), nullptr) << Utf16ToUtf8(name);
    EXPECT_EQ(p->Parent(), box);
    EXPECT_EQ(box->Parent(), FForm.get());
    delete p;
  }
}

TEST_F(ControlElementLives, AFramesDocumentHostsNoControlEvenInATrustingViewer) {
  // The frame's page is outside markup whatever the viewer trusts: no host, no form, no component text.
  auto* p = new THtPanel(FForm.get());
  p->SetCanvasClass(THtTestCanvas::ClassRef());
  p->SetBounds(0, 0, 400, 300);
  p->CurrentDPI = 96;
  p->TrustControlMarkup = true;
  p->OnGetURL = [](THtDocument*, const String&, TElement*) {
    return String(u"<body><control id=made type=tprogressbar width=100></control>"
                  u"<control id=text>object Bar9: TProgressBar\n Position = 5\nend</control></body>");
  };
  p->HTML().SetText(u"<body><iframe id=f src=\"page.html\" style=\"width:300px;height:100px\"></iframe></body>");
  p->SetParent(FForm.get());
  p->SetScale(100);
  DrainMainThreadQueue();
  p->PaintTo(nullptr, TRect{});
  p->PaintTo(nullptr, TRect{});
  auto* frame = dynamic_cast<TIFrameElement*>(ById(p->Doc(), u"f"));
  ASSERT_NE(frame, nullptr);
  THtDocument* inner = frame->InnerDocument();
  ASSERT_NE(inner, nullptr);
  for (const char16_t* id : {u"made", u"text"}) {
    auto* e = dynamic_cast<TControlElement*>(ById(inner, id));
    ASSERT_NE(e, nullptr) << Utf16ToUtf8(id);
    EXPECT_EQ(e->Control(), nullptr) << Utf16ToUtf8(id);
  }
  EXPECT_EQ(FForm->FindComponent(u"Bar9"), nullptr);
  delete p;
}

TEST_F(ControlElementLives, AControlElementMovedToAnotherViewersDocumentTakesItsControlAlong) {
  THtPanel* a = Panel(u"<body><control id=c type=tprogressbar width=120></control></body>", false);
  THtPanel* b = Panel(u"<body><p id=host>b</p></body>", false);
  TControlElement* e = Element(a, u"c");
  ASSERT_NE(e, nullptr);
  TWinControl* bar = e->Control();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->Parent(), a);
  ById(b->Doc(), u"host")->Add(e);
  b->Doc()->Changed = true;
  b->Doc()->NeedRecalc = true;
  b->PaintTo(nullptr, TRect{});
  EXPECT_EQ(e->Control(), bar);
  EXPECT_EQ(bar->Parent(), b);
  EXPECT_TRUE(bar->Visible());
  // The viewer it left goes first; the bar lives on in the other one, and goes with its element.
  delete a;
  b->PaintTo(nullptr, TRect{});
  EXPECT_EQ(bar->Parent(), b);
  delete b;
}

struct TOwnershipCase {
  const char* Behaviour;
  const char16_t* Html;
  Boolean FormBar;  // the form has a bar named Download1 (made before the viewer)
};

TEST_F(ControlElementLives, EveryControlIsFreedOnceWhateverIsFreedFirst) {
  const TOwnershipCase cases[] = {
      {"made from its class", u"<body><control id=c type=tprogressbar></control></body>", false},
      {"taken from the form by name", u"<body><control id=c name=download1></control></body>", true},
      {"read from component text into the viewer",
       u"<body><control id=c type=internal>object Bar7: TProgressBar\n Position = 5\nend</control></body>", false},
  };
  enum TOrder { ElementThenForm, ViewerThenForm, FormAlone, ControlThenElement };
  for (const TOwnershipCase& c : cases) {
    for (const TOrder order : {ElementThenForm, ViewerThenForm, FormAlone, ControlThenElement}) {
      const std::string what = std::string(c.Behaviour) + " / order " + std::to_string(order);
      FForm = std::make_unique<TCustomForm>();
      FForm->SetBounds(0, 0, 640, 480);
      TProgressBar* formBar = nullptr;
      if (c.FormBar) {
        formBar = new TProgressBar(FForm.get());
        formBar->SetName(u"Download1");
        formBar->SetParent(FForm.get());
      }
      THtPanel* p = Panel(c.Html, true);
      TControlElement* e = Element(p, u"c");
      ASSERT_NE(e, nullptr) << what;
      ASSERT_NE(e->Control(), nullptr) << what;
      if (formBar) EXPECT_EQ(e->Control(), formBar) << what;
      switch (order) {
        case ElementThenForm:
          e->Parent()->DeleteChild(e);
          p->PaintTo(nullptr, TRect{});
          if (formBar) EXPECT_EQ(FForm->FindComponent(u"Download1"), formBar) << what;
          break;
        case ViewerThenForm:
          delete p;
          break;
        case FormAlone:
          break;
        case ControlThenElement:
          delete e->Control();
          EXPECT_EQ(e->Control(), nullptr) << what;
          e->Parent()->DeleteChild(e);
          break;
      }
      // The sanitizer reports a control freed twice, or one never freed.
      FForm.reset();
    }
  }
  FForm = std::make_unique<TCustomForm>();
}

}  // namespace
}  // namespace ht

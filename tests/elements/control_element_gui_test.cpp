// Control elements in a viewer panel on the display: a registered progress bar made from "type", its size, its
// placement at the first paint, the height it keeps, its properties written back, and what markup may not do
// (take a form's control by "name", read component text, rename or restyle a control) unless the host allows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "elements/control_element.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/main_loop.h"
#include "viewer/viewer_panel.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {

// A control class that publishes its font, as a text control would.
class TLabelForTest : public TWinControl {
  HT_DECLARE_CLASS(TLabelForTest, TWinControl)
 public:
  using TWinControl::TWinControl;
  // Called from a const method, Font() hands out a const object, so the const is cast away to give
  // the plain TFont* that the published getter returns.
  TFont* FontObject() const { return const_cast<TFont*>(&Font()); }
};
HT_DEFINE_CLASS(TLabelForTest)

namespace {

// Tests build panels on the base fixture's form through Panel, then reach elements and their
// controls by markup id. A panel that a test does not delete is left to its owner, the form.
class ControlElements : public TPanelFormTest {
 protected:
  ControlElements() : TPanelFormTest(640, 480, true) {}

  void SetUp() override {
    TPanelFormTest::SetUp();
    RegisterProgressBarClass();
    // A static initializer runs once per process, so the font property is published a single time,
    // while the registration below is repeated for each test because TearDown takes it back.
    static const bool published = [] {
      PublishClass<TLabelForTest>().ReadOnlyProperty(u"Font", &TLabelForTest::FontObject);
      return true;
    }();
    (void)published;
    RegisterControlClass(
        u"TLabelForTest", TLabelForTest::ClassRef(), [](TComponent* O) { return new TLabelForTest(O); }, {u"Width"});
  }
  void TearDown() override {
    UnregisterControlClass(u"TLabelForTest");
    TPanelFormTest::TearDown();
  }

  // A snapshot taken inside AfterControlCreated. The visibility has to be copied at that moment,
  // because the first paint changes it and the control itself no longer tells.
  struct TMade {
    TElement* Element;
    TObject* Control;
    Boolean VisibleWhenMade;
  };
  // Filled by each panel built through Panel and not emptied when one is deleted, so a test that
  // builds several has to clear it first. The pointers may outlive what they point to.
  std::vector<TMade> Created;

  // A 400 x 300 panel on the test canvas at zoom 100 (Trusted: the host's markup setting), painted once.
  THtPanel* Panel(const String& Html, Boolean Trusted = false, Boolean Paint = true) {
    auto* p = new THtPanel(FForm.get());
    p->SetCanvasClass(THtTestCanvas::ClassRef());
    p->SetBounds(0, 0, 400, 300);
    p->CurrentDPI = 96;
    p->TrustControlMarkup = Trusted;
    // Set before the text and the parent, so a control made at any later step is recorded. A
    // control that is no TWinControl counts as not visible.
    p->AfterControlCreated = [this](TElement* E, TObject* C) {
      auto* w = dynamic_cast<TWinControl*>(C);
      Created.push_back({E, C, w && w->Visible()});
    };
    p->HTML().SetText(Html);
    p->SetParent(FForm.get());
    p->SetScale(100);
    // Runs what the steps above queued for the main thread, so that the paint and the checks after
    // it do not depend on a running message loop.
    DrainMainThreadQueue();
    // This paint is what puts a made control in its place and shows it. Tests that change a
    // control afterwards paint again to see the element's reaction.
    if (Paint) p->PaintTo(nullptr, TRect{});
    return p;
  }
  static TControlElement* Element(THtPanel* P, const char16_t* Id) {
    TElement* e = ById(P->Doc(), Id);
    return Is<TControlElement>(e) ? static_cast<TControlElement*>(e) : nullptr;
  }
  // Null stands for two cases: the id is no control element, or its control is absent or of
  // another class. One check on the result covers both.
  static TProgressBar* Bar(THtPanel* P, const char16_t* Id) {
    TControlElement* e = Element(P, Id);
    return e ? dynamic_cast<TProgressBar*>(e->Control()) : nullptr;
  }
};

TEST_F(ControlElements, ARegisteredProgressBarIs300WideHiddenUntilTheFirstPaintThenOverTheContentBox) {
  THtPanel* p = Panel(u"<body style='margin:5px'>x <control id=bar type=tprogressbar width=300></control></body>");
  TControlElement* e = Element(p, u"bar");
  ASSERT_NE(e, nullptr);
  TProgressBar* bar = Bar(p, u"bar");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(Created.size(), 1u);
  EXPECT_EQ(Created[0].Element, e);
  EXPECT_FALSE(Created[0].VisibleWhenMade);
  EXPECT_TRUE(e->OwnsControl());
  EXPECT_EQ(bar->Parent(), p);
  EXPECT_EQ(bar->Width(), 300);
  EXPECT_TRUE(bar->Visible());
  // The body margin and the text before the tag keep the expected place away from the panel's
  // corner, so a bar that was never moved there would fail.
  EXPECT_EQ(bar->Left(), e->ControlLeft());
  EXPECT_EQ(bar->Top(), e->ControlTop());
  EXPECT_NEAR(e->InnerWidth, 300, 0.01);
}

TEST_F(ControlElements, TypesAreFoundWithoutRegardToCaseAndAnUnregisteredTypeLaysOutAsAnEmptyInlineBlock) {
  struct TCase {
    const char16_t* Type;
    Boolean Made;
  } cases[] = {{u"tprogressbar", true}, {u"TProgressBar", true}, {u"TPROGRESSBAR", true}, {u"tnosuchbar", false},
               {u"", false}};
  for (const TCase& c : cases) {
    // Records of the previous case's panel would otherwise make the emptiness check below fail.
    Created.clear();
    THtPanel* p = Panel(u"<body>a<control id=c type='" + String(c.Type) + u"' width=300>fallback</control>b</body>");
    TControlElement* e = Element(p, u"c");
    ASSERT_NE(e, nullptr) << Utf16ToUtf8(c.Type);
    // The element exists for each type, known or not; only its control depends on the registry.
    EXPECT_EQ(e->Control() != nullptr, c.Made) << Utf16ToUtf8(c.Type);
    if (!c.Made) {
      // Nothing made, nothing drawn inside: the content never lays out.
      EXPECT_TRUE(Created.empty());
      EXPECT_NEAR(e->InnerHeight, 0, 0.01) << Utf16ToUtf8(c.Type);
    }
    delete p;
  }
}

TEST_F(ControlElements, ACssHeightIsKeptWhileTheProgramChangesTheHeightAndWithoutOneTheFirstHeightIs) {
  THtPanel* p = Panel(u"<body><control id=a type=tprogressbar style='height:40px'></control>"
                      u"<control id=b type=tprogressbar height=23></control></body>");
  TProgressBar* a = Bar(p, u"a");
  TProgressBar* b = Bar(p, u"b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Height(), 40);
  EXPECT_EQ(b->Height(), 23);
  // One bar is shrunk, 40 to 10, and the other grown, 23 to 60, so the next paint has to restore
  // the height in both directions.
  a->SetHeight(10);
  b->SetHeight(60);
  p->PaintTo(nullptr, TRect{});
  EXPECT_EQ(a->Height(), 40);
  EXPECT_EQ(b->Height(), 23);
}

TEST_F(ControlElements, AClassWithAFontGetsTheElementsFontSizeInPointsAt96Dpi) {
  THtPanel* p = Panel(u"<body><control id=a type=tlabelfortest style='font-size:24px'></control>"
                      u"<control id=b type=tlabelfortest style='font-size:8px'></control>"
                      u"<control id=c type=tprogressbar style='font-size:24px'></control></body>");
  // Points are pixels times 72 / 96: 24 px gives 18 and 8 px gives 6.
  struct TCase {
    const char16_t* Id;
    Integer Size;
  } cases[] = {{u"a", 18}, {u"b", 6}};
  for (const TCase& c : cases) {
    TControlElement* e = Element(p, c.Id);
    ASSERT_TRUE(e && e->Control()) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(e->Control()->Font().Size(), c.Size) << Utf16ToUtf8(c.Id);
  }
  // A class without a published font keeps its own.
  TProgressBar fresh;
  // The markup asks for 24 px here too, so a size equal to that of a bar made without any markup
  // shows that the style was not applied.
  EXPECT_EQ(Bar(p, u"c")->Font().Size(), fresh.Font().Size());
}

TEST_F(ControlElements, WritingTheDocumentWritesThePropertiesBackAndLeavesOtherAttributes) {
  THtPanel* p = Panel(u"<body><control id=bar type=tprogressbar position=10 data-x=keep width=300></control></body>");
  TProgressBar* bar = Bar(p, u"bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Position(), 10);
  // The attribute was parsed as 10, so finding 50 in the written markup proves that the value
  // comes from the control and not from the stored attribute.
  bar->SetPosition(50);
  const std::string html = Utf16ToUtf8(p->Doc()->Body()->InnerHTML());
  EXPECT_NE(html.find("position=\"50\""), std::string::npos) << html;
  EXPECT_NE(html.find("data-x=\"keep\""), std::string::npos) << html;
  EXPECT_NE(html.find("type=\"tprogressbar\""), std::string::npos) << html;
  EXPECT_NE(html.find("width=\"300\""), std::string::npos) << html;
}

TEST_F(ControlElements, AttributesSetOnlyMarkupPropertiesAndSkipWhatDoesNotConvert) {
  // The last three fields are what the bar must end up with; alNone, 0 and 100 are what it has
  // when an attribute is skipped. Hyphens and case do not matter in an align value, but "middle"
  // names no TAlign. A bad value costs only its own attribute: "position=abc max=50" leaves the
  // position at 0 and still sets the maximum to 50, and "1e3" is not taken as an integer, so the
  // maximum stays 100.
  struct TCase {
    const char16_t* Attrs;
    TAlign Align;
    Integer Position;
    Integer Max;
  } cases[] = {
      {u"align=al-client", alClient, 0, 100},
      {u"align=alclient", alClient, 0, 100},
      {u"align=ALTOP", alTop, 0, 100},
      {u"align=middle", alNone, 0, 100},
      {u"position=abc max=50", alNone, 0, 50},
      {u"position=30 max=1e3", alNone, 30, 100},
      {u"position=70 visible=maybe", alNone, 70, 100},
  };
  for (const TCase& c : cases) {
    THtPanel* p = Panel(u"<body><control id=bar type=tprogressbar " + String(c.Attrs) + u"></control></body>");
    TProgressBar* bar = Bar(p, u"bar");
    ASSERT_NE(bar, nullptr) << Utf16ToUtf8(c.Attrs);
    EXPECT_EQ(bar->Align(), c.Align) << Utf16ToUtf8(c.Attrs);
    EXPECT_EQ(bar->Position(), c.Position) << Utf16ToUtf8(c.Attrs);
    EXPECT_EQ(bar->Max(), c.Max) << Utf16ToUtf8(c.Attrs);
    delete p;
  }
}

TEST_F(ControlElements, NameIdAndStyleAttributesNeverRenameOrRestyleTheControl) {
  // The markup is trusted, so the result does not hang on the trust setting. Panel1 matches no
  // control here, and the type makes the bar.
  THtPanel* p = Panel(u"<body><control id=bar name=Panel1 type=tprogressbar hint=hello enabled=false "
                      u"style='color:red'></control></body>",
                      true);
  TProgressBar* bar = Bar(p, u"bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Name(), u"");
  EXPECT_EQ(bar->Hint(), u"");
  EXPECT_TRUE(bar->Enabled());
  // The name attribute ends up on the element, while the bar's own Name stays empty.
  EXPECT_EQ(Element(p, u"bar")->Name, u"Panel1");
}

TEST_F(ControlElements, AFormControlIsTakenByNameOnlyWhenTheHostTrustsItsMarkupAndStaysTheForms) {
  auto* own = new TProgressBar(FForm.get());
  // The markup spells this name in lower case, so the lookup has to ignore case.
  own->SetName(u"Download1");
  own->SetParent(FForm.get());
  own->SetPosition(42);
  // Not trusted: the name finds nothing and the type makes a new bar.
  THtPanel* p = Panel(u"<body><control id=c name=download1 type=tprogressbar></control></body>");
  EXPECT_NE(Element(p, u"c")->Control(), own);
  EXPECT_EQ(own->Parent(), FForm.get());
  delete p;
  // Trusted: the form's bar, parented to the host and never freed by the element.
  p = Panel(u"<body><control id=c name=download1 type=tprogressbar></control></body>", true);
  TControlElement* e = Element(p, u"c");
  EXPECT_EQ(e->Control(), own);
  EXPECT_FALSE(e->OwnsControl());
  EXPECT_EQ(own->Parent(), p);
  delete p;  // frees the element: the bar lives on
  EXPECT_EQ(FForm->FindComponent(u"Download1"), own);
  // Being taken and released by an element leaves the bar's own state as the program set it.
  EXPECT_EQ(own->Position(), 42);
}

TEST_F(ControlElements, ComponentTextIsReadOnlyWhenTheHostTrustsItsMarkup) {
  const String html =
      u"<body><control id=c>object Bar1: TProgressBar\n  Position = 30\n  Max = 200\nend</control></body>";
  THtPanel* p = Panel(html);
  // There is no type attribute to fall back on, so the untrusted text leaves the element without a
  // control.
  EXPECT_EQ(Element(p, u"c")->Control(), nullptr);
  delete p;
  p = Panel(html, true);
  TProgressBar* bar = Bar(p, u"c");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Position(), 30);
  EXPECT_EQ(bar->Max(), 200);
  EXPECT_TRUE(Element(p, u"c")->OwnsControl());
  delete p;
  // Text that is no component text, or names a class nobody registered, gives no control and no error.
  for (const char16_t* text : {u"object Bar1: TNoSuchClass\nend", u"object Bar1: TProgressBar\n Position = \n",
                               u"object Bar1: TProgressBar\n Colour = 3\nend"}) {
    // In order, the texts have an unregistered class, a property without a value and a property
    // the bar does not have. The last two name a registered class, so a half-read component must
    // not be kept as the control.
    p = Panel(u"<body><control id=c>" + String(text) + u"</control></body>", true);
    EXPECT_EQ(Element(p, u"c")->Control(), nullptr) << Utf16ToUtf8(text);
    delete p;
  }
}

TEST_F(ControlElements, AControlTheFormFreesFirstIsForgotten) {
  THtPanel* p = Panel(u"<body><control id=c type=tprogressbar></control></body>");
  TControlElement* e = Element(p, u"c");
  ASSERT_NE(e->Control(), nullptr);
  // The form owns made controls too: freeing it first must leave the element without a dangling control.
  delete e->Control();
  // The element has to notice the deletion by itself, since the test deletes the control directly
  // and tells the element nothing.
  EXPECT_EQ(e->Control(), nullptr);
  // Painting places controls, so it would touch the freed bar if the element still held it.
  p->PaintTo(nullptr, TRect{});
}

TEST_F(ControlElements, WithoutAHostOnlyTheDocumentsEventSuppliesAControlWhichTheElementOwns) {
  // A bare document has no viewer panel behind it, hence no window that could be a control's
  // parent.
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  TProgressBar* supplied = nullptr;
  // Set before Parse, so it is in place whenever the document asks for a control. It answers for b
  // alone; a keeps the null it was given.
  doc->OnCreateControl = [&](TObject*, TElement* E, TObject*& Control) {
    // Made without an owner, so no form would free it and the element has to.
    if (E->GetAttribute(u"id") == u"b") Control = supplied = new TProgressBar(nullptr);
  };
  doc->Parse(u"<control id=a type=tprogressbar width=300></control><control id=b position=20></control>", heDefault,
             0);
  doc->CalcSize(TRect{0, 0, 800, 600});
  auto* a = dynamic_cast<TControlElement*>(ById(doc.get(), u"a"));
  auto* b = dynamic_cast<TControlElement*>(ById(doc.get(), u"b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Control(), nullptr);  // a registered type needs a host
  ASSERT_EQ(b->Control(), supplied);
  EXPECT_TRUE(b->OwnsControl());
  // With no host there is nothing to parent the bar to and nothing to show it, so it stays hidden
  // even after layout.
  EXPECT_EQ(supplied->Parent(), nullptr);
  EXPECT_FALSE(supplied->Visible());
  // Attributes are applied to a supplied control as well, although this element has no type.
  EXPECT_EQ(supplied->Position(), 20);
  doc.reset();  // frees the supplied bar with its element (the sanitizer sees a leak or a double free)
}

}  // namespace
}  // namespace ht

// The "input" element without a window host: the type table, check boxes and radio groups across the document with
// their change events, toggling on the release only, "readonly" and "disabled", "required" and validity, sizes,
// painting through the canvas, and the printed value of a paged document.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>

#include "base/text_routines.h"
#include "canvas/recording/meta_canvas.h"
#include "canvas/testing/test_canvas.h"
#include "document/document_companions.h"
#include "document/document_test_helpers.h"
#include "elements/forms/input_element.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"
#include "platform/rtl/unicode.h"
#include "canvas/canvas.h"

namespace ht {

// The test canvas with the form-control glyphs logged under their names (the base draws them from primitives).
class TControlGlyphCanvas : public THtTestCanvas {
  // TInputDocument hands ClassRef() of this class to the document, so every paint in these tests
  // goes through the overrides below.
  HT_DECLARE_CLASS_META(TControlGlyphCanvas, THtTestCanvas, THtTestCanvasMeta, THtTestCanvasMetaImpl)

 public:
  TControlGlyphCanvas() = default;
  // The three glyph overrides write the same order: rectangle, DPI, checked, active, hover,
  // disabled. The tests search the log line for runs such as " 96 1 0 0 0", so a change of this
  // order breaks them.
  void DrawCheck(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override {
    Log().Add(THtLogLine(u"DrawCheck").Rect(R).Int(DPI).Bool(Checked).Bool(Active).Bool(HOver).Bool(Disabled).Take());
  }
  void DrawRadio(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                 Boolean Disabled) override {
    Log().Add(THtLogLine(u"DrawRadio").Rect(R).Int(DPI).Bool(Checked).Bool(Active).Bool(HOver).Bool(Disabled).Take());
  }
  void DrawButton(const TRect& R, Integer DPI, Boolean Checked, Boolean Active, Boolean HOver,
                  Boolean Disabled) override {
    Log().Add(THtLogLine(u"DrawButton").Rect(R).Int(DPI).Bool(Checked).Bool(Active).Bool(HOver).Bool(Disabled).Take());
  }
};

HT_DEFINE_CLASS(TControlGlyphCanvas)

namespace {

using testing::Calls;
using testing::TPaintedDocument;

// The change, focus and blur events as they run: "change:ID".
class TEventLog : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  // Kept in the order the listeners ran. Tests compare the whole vector, so both a missing event
  // and a swapped pair show up.
  std::vector<std::string> Events;
  using THtScriptAdapter::RunFunction;
  // Nothing is executed: the function object given to the listener only carries a name, which
  // TInputDocument sets to the event's own name. A listener of another class is logged as "?", and
  // an element without an id leaves the part after the colon empty.
  void RunFunction(THtScriptValue& Result, TElement* Element, TObject* Func, const THtScriptValues&) override {
    Result = THtScriptValue();
    auto* name = dynamic_cast<THtScriptFunctionName*>(Func);
    Events.push_back((name ? Utf16ToUtf8(name->Name) : std::string("?")) + ":" +
                     Utf16ToUtf8(Element->GetAttribute(u"id")));
  }
};

// A painted document on the glyph canvas whose inputs report change, focus and blur to one log.
// The base builds the tree first; the adapter and the listeners are attached afterwards, so the
// log starts empty for each test.
struct TInputDocument : TPaintedDocument {
  std::unique_ptr<TEventLog> Adapter;
  // Owns the listener objects. The elements are given plain pointers to them, so these must live
  // for as long as a test can still fire events.
  std::vector<std::unique_ptr<THtScriptFunctionName>> Names;

  explicit TInputDocument(const String& Html, const String& Css = u"body { margin: 0 }")
      : TPaintedDocument(Html, Css, TControlGlyphCanvas::ClassRef()) {
    Adapter = std::make_unique<TEventLog>(Doc.get());
    Doc->SetScriptAdapter(Adapter.get());
    for (const char16_t* ev : {u"change", u"focus", u"blur"}) {
      Names.push_back(std::make_unique<THtScriptFunctionName>());
      Names.back()->Name = ev;
    }
    // Walks the whole tree once, starting at the document itself. Inputs that enter the tree later
    // get no listeners and so log nothing.
    for (TElement* e = Doc.get(); e; e = e->NextElement())
      if (Is<TInputElement>(e))
        for (const auto& n : Names) e->AddEventListener(n->Name, n.get());
    Paint();
  }
  // Members of this struct are destroyed before the base and its Doc. Without the reset, the
  // document would still hold a pointer to the freed adapter while it is torn down.
  ~TInputDocument() { Doc->SetScriptAdapter(nullptr); }

  // Null also when the id belongs to an element that is no input, so the cast is only made after
  // the class check.
  TInputElement* Input(const char16_t* Id) {
    TElement* e = Get(Id);
    return Is<TInputElement>(e) ? static_cast<TInputElement*>(e) : nullptr;
  }
  // Calls the element directly with the left button and a fixed point, so neither the layout nor
  // the document's search for the element under the pointer plays a part.
  void Press(TElement* E, Boolean Down) {
    Boolean ignore = false;
    E->DoMouseDown(2, 2, Down, ignore, TShiftState{ssLeft});
  }
  void Click(TElement* E) {
    Press(E, true);
    Press(E, false);
  }
  // The order matters: sizes are computed from the styles, and the paint uses the sizes. Needed
  // after a test changes something that selectors or layout depend on.
  void Restyle() {
    Doc->RecalcStyles();
    Doc->CalcSize(800, 600);
    Paint();
  }
  // The id must exist, since the element found is used without a check.
  Boolean Has(const char16_t* Id, TCSSPseudoClass PC) { return Get(Id)->Style()->CurrentPC.Contains(PC); }
};

TEST(InputElement, IsRegisteredForItsTag) {
  TInputDocument d(u"<input id=a><INPUT id=b type=checkbox>");
  EXPECT_NE(d.Input(u"a"), nullptr);
  EXPECT_NE(d.Input(u"b"), nullptr);
}

// Pins three rules: the type is matched whatever its case, an unknown type falls back to text, and
// only submit and reset bring a caption of their own. A value replaces that caption, as "Send"
// does for SUBMIT, while a plain button without a value stays blank.
TEST(InputElement, TypeTableIsLowerCasedAndGivesButtonsTheirCaptions) {
  struct TCase {
    const char16_t* Html;
    TInputType Type;
    const char* Caption;
  } cases[] = {
      {u"<input id=i>", itText, ""},
      {u"<input id=i type=text>", itText, ""},
      {u"<input id=i type=CHECKBOX>", itCheck, ""},
      {u"<input id=i type=check>", itCheck, ""},
      {u"<input id=i type=Radio>", itRadio, ""},
      {u"<input id=i type=password>", itText, ""},
      {u"<input id=i type=email>", itText, ""},
      {u"<input id=i type=tel>", itText, ""},
      {u"<input id=i type=number>", itText, ""},
      {u"<input id=i type=Date>", itText, ""},
      {u"<input id=i type=time>", itText, ""},
      {u"<input id=i type=unknown-kind>", itText, ""},
      {u"<input id=i type=submit>", itButton, "Submit"},
      {u"<input id=i type=reset>", itButton, "Reset"},
      {u"<input id=i type=button>", itButton, ""},
      {u"<input id=i type=SUBMIT value=Send>", itButton, "Send"},
      {u"<input id=i type=color value=Pick>", itButton, "Pick"},
  };
  for (const TCase& c : cases) {
    TInputDocument d(c.Html);
    TInputElement* i = d.Input(u"i");
    ASSERT_NE(i, nullptr) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(i->InputType, c.Type) << Utf16ToUtf8(c.Html);
    EXPECT_EQ(Utf16ToUtf8(i->Caption()), c.Caption) << Utf16ToUtf8(c.Html);
  }
}

// Attributes are taken in the order of their names. In "checked name=n" the box made by "checked"
// is lost when "name" derives the type again, giving itText. With an explicit type the result is
// the same in either order. The checked state itself survives in all four cases, even on the text
// input.
TEST(InputElement, CheckedMakesACheckBoxOnlyUntilALaterAttributeIsParsed) {
  struct TCase {
    const char16_t* Html;
    TInputType Type;
  } cases[] = {
      {u"<input checked>", itCheck},
      // "id" and "name" sort after "checked": the type is derived again and the check box is gone.
      {u"<input checked name=n>", itText},
      {u"<input type=radio checked name=n>", itRadio},
      {u"<input type=checkbox checked name=n>", itCheck},
  };
  for (const TCase& c : cases) {
    TInputDocument d(c.Html);
    TInputElement* i = nullptr;
    // The input is found by walking the tree because an id in the markup would itself sort after
    // "checked" and change the type under test.
    for (TElement* e = d.Doc.get(); e; e = e->NextElement())
      if (Is<TInputElement>(e)) i = static_cast<TInputElement*>(e);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->InputType, c.Type) << Utf16ToUtf8(c.Html);
    EXPECT_TRUE(i->Checked()) << Utf16ToUtf8(c.Html);
    EXPECT_TRUE(i->Style()->CurrentPC.Contains(pcChecked)) << Utf16ToUtf8(c.Html);
  }
}

TEST(InputElement, ARadioTurnsOffItsNameAcrossTheWholeDocumentEachFiringChange) {
  TInputDocument d(u"<form><input type=radio name=g id=a checked><input type=radio name=g id=b></form>"
                   u"<div><input type=radio name=g id=c></div>"
                   u"<form><input type=checkbox name=g id=d checked><input type=radio name=h id=e checked></form>");
  // The clicked radio stands outside both forms, so turning off "a" and "d" shows that a group is
  // bounded by its name and not by its form.
  d.Click(d.Input(u"c"));
  EXPECT_FALSE(d.Input(u"a")->Checked());
  EXPECT_FALSE(d.Input(u"b")->Checked());
  EXPECT_TRUE(d.Input(u"c")->Checked());
  EXPECT_FALSE(d.Input(u"d")->Checked());  // any input of the name that is on
  EXPECT_TRUE(d.Input(u"e")->Checked());   // another name
  EXPECT_FALSE(d.Input(u"a")->HasAttribute(u"checked"));
  // On is stored as the attribute "checked" with the value "true"; off removes the attribute
  // altogether, as the line before expects.
  EXPECT_EQ(d.Input(u"c")->GetAttribute(u"checked"), u"true");
  // Read without a Restyle() after the click: the pseudo-classes must already be right when the
  // click returns.
  EXPECT_FALSE(d.Has(u"a", pcChecked));
  EXPECT_TRUE(d.Has(u"c", pcChecked));
  // The inputs that were on are turned off first, in document order, and the clicked one reports
  // last. "b" was already off and "e" has another name, so neither fires.
  EXPECT_EQ(d.Adapter->Events, (std::vector<std::string>{"change:a", "change:d", "change:c"}));
  EXPECT_EQ(Utf16ToUtf8(d.Input(u"c")->GetValue()), "true");
  EXPECT_EQ(Utf16ToUtf8(d.Input(u"a")->GetValue()), "false");
}

TEST(InputElement, ClickingARadioThatIsOnLeavesItOn) {
  TInputDocument d(u"<input type=radio name=g id=a checked><input type=radio name=g id=b>");
  d.Click(d.Input(u"a"));
  d.Click(d.Input(u"a"));
  EXPECT_TRUE(d.Input(u"a")->Checked());
  EXPECT_FALSE(d.Input(u"b")->Checked());
}

TEST(InputElement, RadioNamesAreComparedExactlyWhateverTheyHold) {
  // Names that would break a query written around them, or widen it to every named element.
  struct TCase {
    const char16_t* Name;
  } cases[] = {{u"a\""}, {u"a\"]"}, {u"x\"] | //*[@name"}, {u"]"}, {u"'"}, {u"A"}};
  for (const TCase& c : cases) {
    const String n = c.Name;
    String quoted;
    // The name is written between double quotes, so only that character has to be escaped; the
    // others go in as they are. The ASSERT on the parsed name below makes sure the test really
    // runs with the intended name.
    for (Char ch : n) quoted += ch == u'"' ? String(u"&quot;") : String(1, ch);
    String html;
    html += u"<input type=radio id=same1 checked name=\"" + quoted + u"\">";
    html += u"<input type=radio id=other checked name=a>";
    html += u"<input type=radio id=same2 name=\"" + quoted + u"\">";
    TInputDocument d(html);
    ASSERT_EQ(d.Input(u"same1")->GetAttribute(u"name"), n);
    d.Click(d.Input(u"same2"));
    EXPECT_FALSE(d.Input(u"same1")->Checked()) << Utf16ToUtf8(n);
    EXPECT_TRUE(d.Input(u"same2")->Checked()) << Utf16ToUtf8(n);
    // Guards against matching too much. A comparison that ignores case would turn this radio off
    // for the name "A", and one that stops at the quote would do so for a".
    EXPECT_TRUE(d.Input(u"other")->Checked()) << Utf16ToUtf8(n);
  }
}

// An empty name counts as no name. Comparing the names alone would not do, as the click on "b"
// must leave on both "a", which has no name, and "c", whose name is written but empty.
TEST(InputElement, RadiosWithoutANameAreGroupsOfTheirOwn) {
  TInputDocument d(u"<input type=radio id=a checked><input type=radio id=b><input type=radio name='' id=c checked>");
  d.Click(d.Input(u"b"));
  EXPECT_TRUE(d.Input(u"a")->Checked());
  EXPECT_TRUE(d.Input(u"b")->Checked());
  EXPECT_TRUE(d.Input(u"c")->Checked());
}

TEST(InputElement, TogglesOnTheReleaseOnlyAndNeverWhenReadOnlyOrDisabled) {
  struct TCase {
    const char16_t* Html;
    Boolean Toggles;
  } cases[] = {
      {u"<input type=checkbox id=i>", true},
      {u"<input type=radio id=i>", true},
      {u"<input type=checkbox id=i readonly>", false},
      {u"<input type=checkbox id=i disabled>", false},
      {u"<input type=radio id=i readonly>", false},
      {u"<input type=radio id=i disabled>", false},
  };
  for (const TCase& c : cases) {
    TInputDocument d(c.Html);
    TInputElement* i = d.Input(u"i");
    // Cleared first, so that the check after the release sees what the click set and not what
    // building and painting the document left behind.
    d.Doc->Changed = false;
    d.Press(i, true);
    EXPECT_FALSE(i->Checked()) << Utf16ToUtf8(c.Html);
    EXPECT_TRUE(d.Adapter->Events.empty()) << Utf16ToUtf8(c.Html);
    d.Press(i, false);
    EXPECT_EQ(i->Checked(), c.Toggles) << Utf16ToUtf8(c.Html);
    if (c.Toggles) EXPECT_TRUE(d.Doc->Changed.load()) << Utf16ToUtf8(c.Html);
    // The log also takes focus and blur, so exactly one entry means that the click fired its
    // change event and neither of the others.
    EXPECT_EQ(d.Adapter->Events.size(), c.Toggles ? 1u : 0u) << Utf16ToUtf8(c.Html);
  }
  // A second click turns a check box off again.
  TInputDocument d(u"<input type=checkbox id=i>");
  // Two clicks end where they began, yet each fires its own change event. A radio differs:
  // clicking one that is on leaves it on.
  d.Click(d.Input(u"i"));
  d.Click(d.Input(u"i"));
  EXPECT_FALSE(d.Input(u"i")->Checked());
  EXPECT_EQ(d.Adapter->Events, (std::vector<std::string>{"change:i", "change:i"}));
}

TEST(InputElement, ClicksThroughTheDocumentReachTheInputUnderThePointer) {
  TInputDocument d(u"<input type=checkbox id=i>");
  TInputElement* i = d.Input(u"i");
  // The middle of the laid-out box is used because this test goes through the document, which has
  // to find the input from the point. Press() skips that step.
  const TRectF r = i->GetBoundingClientRect();
  const Integer x = static_cast<Integer>((r.Left + r.Right) / 2), y = static_cast<Integer>((r.Top + r.Bottom) / 2);
  d.Doc->OnMouseDown(x, y, true, TShiftState{ssLeft});
  EXPECT_FALSE(i->Checked());
  d.Doc->OnMouseDown(x, y, false, TShiftState{ssLeft});
  EXPECT_TRUE(i->Checked());
}

TEST(InputElement, RequiredTextIsInvalidWhileEmptyAndValidOnceItHasAValue) {
  TInputDocument d(u"<style>input:invalid { width: 77px } input:valid { width: 55px }</style>"
                   u"<input id=r required><input id=f required value=x><input id=o>");
  EXPECT_TRUE(d.Has(u"r", pcInvalid));
  EXPECT_FALSE(d.Has(u"r", pcValid));
  // The two widths show that the pseudo-class reaches layout: 77 while the required input is
  // empty, 55 once it has a value. An input that is not required counts as valid even when empty.
  EXPECT_EQ(d.Get(u"r")->InnerWidth, 77);
  EXPECT_TRUE(d.Has(u"f", pcValid));
  EXPECT_TRUE(d.Has(u"o", pcValid));
  EXPECT_FALSE(d.Has(u"o", pcInvalid));
  // One invalid input is enough to make the whole document's forms invalid, although "f" and "o"
  // are valid.
  EXPECT_FALSE(d.Doc->FormValid());
  d.Input(u"r")->SetValue(u"typed");
  // The new value is followed by a style pass before anything is read, since validity is seen
  // through selectors and the width depends on which rule matches.
  d.Input(u"r")->StyleChanged(true);
  d.Restyle();
  EXPECT_TRUE(d.Has(u"r", pcValid));
  EXPECT_FALSE(d.Has(u"r", pcInvalid));
  EXPECT_EQ(d.Get(u"r")->InnerWidth, 55);
  EXPECT_TRUE(d.Doc->FormValid());
}

TEST(InputElement, IntrinsicSizesOfEachKind) {
  TInputDocument d(u"<style>input { font-size: 16px }</style>"
                   u"<input id=t><input id=c type=checkbox><input id=z type=radio style='zoom: 2'>"
                   u"<input id=b type=submit value=Go>");
  // Zoom scales the glyph's own size: the radio's 14 by 14 becomes 28 by 28 at zoom 2. Only the
  // glyphs ask to keep their ratio; a text input may be stretched in one direction.
  struct TCase {
    const char16_t* Id;
    Integer W, H;
    Boolean Ratio;
  } cases[] = {{u"t", 150, 20, false}, {u"c", 14, 14, true}, {u"z", 28, 28, true}};
  for (const TCase& c : cases) {
    Integer w = 0, h = 0;
    Boolean ratio = false;
    EXPECT_TRUE(d.Input(c.Id)->HasIntrinsicSize(w, h, ratio));
    EXPECT_EQ(w, c.W) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(h, c.H) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(ratio, c.Ratio) << Utf16ToUtf8(c.Id);
  }
  TInputElement* b = d.Input(u"b");
  const Single caption = d.Doc->CanvasClass()->MeasureString(u"Go", b->Style()->GetFont(), DefaultTextStyle(), 1, 1, 2);
  Integer w = 0, h = 0;
  // Starts as true, so the false expected below must have been written by the call.
  Boolean ratio = true;
  EXPECT_TRUE(b->HasIntrinsicSize(w, h, ratio));
  // A button is as wide as its caption plus 16 pixels, rounded to a whole pixel after the sum.
  EXPECT_EQ(w, static_cast<Integer>(std::nearbyint(caption + 16)));
  EXPECT_EQ(h, 20);
  EXPECT_FALSE(ratio);
}

// With a font of 10px, "10" gives 10 em or 100 pixels and "2.5" gives 25. Anything that is not a
// plain positive number, a unit included, is dropped as a whole and leaves the default of 150.
TEST(InputElement, SizeGivesAWidthInEmOnlyForAPlainNumber) {
  struct TCase {
    const char16_t* Size;
    Single Width;
  } cases[] = {{u"10", 100}, {u"2.5", 25}, {u"10px", 150}, {u"-3", 150}, {u"3;color:red", 150},
               {u"1em; background: red", 150}, {u"", 150}};
  for (const TCase& c : cases) {
    TInputDocument d(u"<input id=i style='font-size: 10px; border: 0; padding: 0' size='" + String(c.Size) + u"'>");
    TInputElement* i = d.Input(u"i");
    EXPECT_FLOAT_EQ(i->InnerWidth, c.Width) << Utf16ToUtf8(c.Size);
    // The size must not be pasted into a style declaration as text: "1em; background: red" would
    // then set a background too.
    EXPECT_FALSE(i->Style()->BackgroundPresent()) << Utf16ToUtf8(c.Size);
  }
}

TEST(InputElement, CheckBoxesAndRadiosAreDrawnByTheCanvasInTheirState) {
  TInputDocument d(u"<input type=checkbox id=c checked><input type=radio id=r disabled>"
                   u"<input type=radio id=n style='appearance: none; background: red'>"
                   u"<input type=checkbox id=h style='opacity: 0'>");
  const std::vector<std::string> lines = d.Paint();
  const std::vector<std::string> checks = Calls(lines, "DrawCheck");
  const std::vector<std::string> radios = Calls(lines, "DrawRadio");
  ASSERT_EQ(checks.size(), 1u);  // the transparent one is not drawn
  ASSERT_EQ(radios.size(), 1u);  // the one without the radio appearance is a plain box
  // DPI, checked, active, hover, disabled.
  EXPECT_NE(checks[0].find(" 96 1 0 0 0"), std::string::npos) << checks[0];
  // The leading space and the DPI tie the match to the flags behind the rectangle; the last 1 is
  // the "disabled" attribute reaching the canvas.
  EXPECT_NE(radios[0].find(" 96 0 0 0 1"), std::string::npos) << radios[0];
  // The plain radio paints its CSS background instead.
  EXPECT_FALSE(Calls(lines, "FillRectangle").empty());
}

TEST(InputElement, AButtonIsNativeLookingOnlyWithoutBorderOrBackgroundAndCentresItsCaption) {
  TInputDocument plain(u"<input type=button id=b value=Go style='width: 100px; padding: 0'>");
  std::vector<std::string> lines = plain.Paint();
  EXPECT_EQ(Calls(lines, "DrawButton").size(), 1u);
  EXPECT_GE(testing::TextAt(lines, "Go"), 0);

  // Differs from the first button only by its background, which alone is enough to replace the
  // native glyph with a plain filled box.
  TInputDocument styled(u"<input type=button id=b value=Go style='width: 100px; padding: 0; background: red'>");
  lines = styled.Paint();
  EXPECT_TRUE(Calls(lines, "DrawButton").empty());
  EXPECT_FALSE(Calls(lines, "FillRectangle").empty());
  const Integer at = testing::TextAt(lines, "Go");
  ASSERT_GE(at, 0);
  // The caption starts where it is centred in the box.
  TInputElement* b = styled.Input(u"b");
  const TRectF r = b->Rects(0);
  const Single w = styled.Doc->CanvasClass()->MeasureString(u"Go", b->Style()->GetFont(), DefaultTextStyle(), 1, 1, 2);
  // The measured width is rounded before centring. In a box from 0 to 100, a caption measuring
  // 17.6 counts as 18 and starts at (100 - 18) / 2 = 41.
  const Single left = r.Left + ((r.Right - r.Left) - std::nearbyint(w)) / 2;
  EXPECT_NE(lines[static_cast<size_t>(at)].find(Utf16ToUtf8(FloatToStrDigits(left, 2))), std::string::npos)
      << lines[static_cast<size_t>(at)] << " left " << left;
}

TEST(InputElement, DisabledIsKeptByTheElementWithoutAControl) {
  TInputDocument d(u"<input type=checkbox id=c><input id=t disabled>");
  EXPECT_FALSE(d.Input(u"c")->Disabled());
  EXPECT_TRUE(d.Input(u"t")->Disabled());
  d.Input(u"c")->SetDisabled(true);
  EXPECT_TRUE(d.Input(u"c")->Disabled());
  // The flags are checked, active, hover and disabled, so only the last is set. With no native
  // control to hold it, the state has to come from the element.
  EXPECT_NE(Calls(d.Paint(), "DrawCheck")[0].find(" 0 0 0 1"), std::string::npos);
  d.Click(d.Input(u"c"));
  EXPECT_FALSE(d.Input(u"c")->Checked());
}

TEST(InputElement, ValuesTravelThroughTheValueAttribute) {
  TInputDocument d(u"<input id=t value=abc><input id=c type=checkbox value=on>");
  EXPECT_EQ(d.Input(u"t")->Value(), u"abc");
  EXPECT_EQ(d.Input(u"t")->DisplayValue(), u"abc");
  d.Input(u"t")->SetValue(u"xyz");
  EXPECT_EQ(d.Input(u"t")->GetAttribute(u"value"), u"xyz");
  EXPECT_EQ(d.Input(u"t")->Value(), u"xyz");
  // For a check box the value is its state, not its attribute: "value=on" is ignored here and an
  // unchecked box gives "false".
  EXPECT_EQ(d.Input(u"c")->Value(), u"false");
  EXPECT_EQ(d.Input(u"t")->Control(), nullptr);
  // A dash stands for having no control, as is the case for every input without a window host.
  EXPECT_EQ(d.Input(u"t")->ControlKind(), u"-");
}

// Recording canvases measure with the test canvas while a test runs.
struct TMetaReference {
  // Initialised before the constructor's body runs, so it holds the class that was set before. The
  // variable is global, and restoring it in the destructor also covers a test that leaves early
  // through an ASSERT.
  THtCanvasClass Saved = HtMetaRefCanvasClass;
  TMetaReference() { HtMetaRefCanvasClass = THtTestCanvas::ClassRef(); }
  ~TMetaReference() { HtMetaRefCanvasClass = Saved; }
};

TEST(InputElement, PrintedTextInputsShowTheirValueInAGreyFrameUnlessTheyHaveOne) {
  // Declared before the document, so it is destroyed after it and the test canvas stays in place
  // for the document's whole life.
  TMetaReference reference;
  auto doc = Construct<THtDocument>(THtMetaCanvas::ClassRef());
  doc->Parse(u"<input id=a value=first><input id=b border=0 value=second>"
             u"<input id=c style='border: 3px dotted red' value=third><input id=d type=checkbox>",
             heDefault, 0);
  doc->GeneratePagesForPrint(0, 0, false, 0);
  // The cast relies on the document having been built with THtMetaCanvas just above.
  auto& canvas = static_cast<THtMetaCanvas&>(*doc->Surface);
  ASSERT_GE(canvas.PageCount(), 1);
  std::string text;
  auto* page = dynamic_cast<THtPageMeta*>(canvas.Pages(0));
  ASSERT_TRUE(page && page->Meta);
  // Gathers the text records in the order they were recorded. The check box adds no text, so three
  // values are expected from four inputs.
  for (Integer i = 0; i < page->Meta->Count(); ++i)
    if (auto* t = dynamic_cast<THtMetaTextRec*>(page->Meta->GetRec(i))) text += Utf16ToUtf8(t->Text) + "|";
  EXPECT_EQ(text, "first|second|third|");
  // Only an input that says nothing about its border gets the grey frame of 1 pixel. "border=0"
  // counts as having said something, so "b" stays without one, and the dotted border of "c" is
  // kept.
  struct TCase {
    const char16_t* Id;
    Single Top;
    TLineStyle Style;
  } cases[] = {{u"a", 1, lsSolid}, {u"b", 0, lsNone}, {u"c", 3, lsDotted}};
  for (const TCase& c : cases) {
    TElement* e = ById(doc.get(), c.Id);
    EXPECT_FLOAT_EQ(e->Style()->BorderTopWidthPx(), c.Top) << Utf16ToUtf8(c.Id);
    EXPECT_EQ(e->Style()->BorderTopStyle(), c.Style) << Utf16ToUtf8(c.Id);
    // Applies to "a" alone, the one case with a top of 1: its frame must exist in the computed
    // style without a "style" attribute appearing.
    EXPECT_FALSE(e->HasAttribute(u"style") && c.Top == 1) << "the frame is not written into the markup";
  }
  EXPECT_EQ(ById(doc.get(), u"a")->Style()->BorderTopColor(), 0xFF808080u);
}

TEST(InputElement, OutsideMarkupNeverAbortsLayout) {
  // Nothing is compared in this test; it passes when each document gets through parsing, layout,
  // painting, clicks and a second layout. The markup mixes quotes in radio names, numbers too
  // large or equal to zero, unreadable limits and dates, zero and negative zoom, and stray end
  // tags.
  const char16_t* cases[] = {
      u"<input type=radio name='\"]' checked><input type=radio name='\"]' checked><input type=radio name='\"]'>",
      u"<input size=99999999999999999999><input size=1e9999><input size=0>",
      u"<input type=number maxlength=abc decimaldigits=x maxvalue=y minvalue=z value=q>",
      u"<input type=date value='not a date'><input type=time value=25:99>",
      u"<input type=submit value=''><input type=reset style='zoom: 0'><input type=checkbox style='zoom: -5'>",
      u"<input><input><input>x</input></input>",
  };
  for (const char16_t* html : cases) {
    TInputDocument d(html);
    // Clicking while walking is possible because the listeners only write to the log and leave the
    // tree as it is.
    for (TElement* e = d.Doc.get(); e; e = e->NextElement())
      if (Is<TInputElement>(e)) d.Click(e);
    d.Restyle();
  }
}

}  // namespace
}  // namespace ht

#include <gtest/gtest.h>

#include <memory>

#include "base/fast_string_list.h"
#include "css/css_computed_style.h"
#include "css/css_style_pass.h"
#include "css/css_transform.h"
#include "css/css_transition.h"
#include "platform/rtl/unicode.h"
#include "styled_document.h"

namespace ht {
namespace {

using testing::TStyledDocument;

struct TChangeCase {
  const char16_t* Before;
  const char16_t* After;
  bool Changed;
  bool Recalc;
  bool Repaint;
};

std::ostream& operator<<(std::ostream& os, const TChangeCase& c) {
  return os << Utf16ToUtf8(c.Before) << " -> " << Utf16ToUtf8(c.After);
}

class StyleChangeTable : public ::testing::TestWithParam<TChangeCase> {};

String Page(const char16_t* Style) {
  return String(u"<html><body><div id=a style=\"") + Style + u"\">text</div><p>other</p></body></html>";
}

// The inline style of one element is replaced between two passes of a pass that saves and compares every node.
// The first inline sheet is freed before the comparison, which must not read the declarations it saved from.
TEST_P(StyleChangeTable, StylePassReportsWhatTheChangeNeeds) {
  const TChangeCase& c = GetParam();
  TStyledDocument doc(Page(c.Before));
  doc.Find(u"#a")->SetAttribute(u"style", c.After);
  TStylePass pass(&doc.Sheet);
  pass.DetectChanges = true;
  pass.StyleTree(doc.RootNode());
  EXPECT_EQ(pass.NeedRecalc, c.Recalc);
  EXPECT_EQ(pass.NeedRepaint, c.Repaint);
}

// The answer itself, with the values saved from the first style.
TEST_P(StyleChangeTable, StyleChangedAnswersWhetherAnythingChanged) {
  const TChangeCase& c = GetParam();
  TStyledDocument before(Page(c.Before));
  TStyledDocument after(Page(c.After));
  TBaseElementStyle& old = before.Style(u"#a");
  TBaseElementStyle& now = after.Style(u"#a");
  old.SaveLastProps();
  now.FLastProps = old.FLastProps;
  Boolean recalc = false, repaint = false;
  EXPECT_EQ(now.StyleChanged(recalc, repaint), c.Changed);
  EXPECT_EQ(recalc, c.Recalc);
  EXPECT_EQ(repaint, c.Repaint);
  // Both flags are only ever set.
  recalc = repaint = true;
  now.StyleChanged(recalc, repaint);
  EXPECT_TRUE(recalc && repaint);
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, StyleChangeTable,
    ::testing::Values(
        TChangeCase{u"color: red", u"color: red", false, false, false},
        TChangeCase{u"color: red", u"color: blue", true, false, true},  // a colour only repaints
        TChangeCase{u"width: 10px", u"width: 20px", true, true, true},
        TChangeCase{u"width: 10px", u"width: 10.0px", false, false, false},
        TChangeCase{u"width: 10px", u"width: 10em", true, true, true},  // another unit is another length
        TChangeCase{u"width: 0px", u"width: auto", true, true, true},
        TChangeCase{u"width: calc(10px + 1em)", u"width: calc(10px + 1em)", false, false, false},
        TChangeCase{u"width: calc(10px + 1em)", u"width: calc(10px + 2em)", true, true, true},
        TChangeCase{u"width: 10px", u"width: calc(10px)", true, true, true},
        TChangeCase{u"opacity: 0.5", u"opacity: 0.25", true, false, true},
        TChangeCase{u"opacity: 0.5", u"opacity: .5", false, false, false},
        // A number in another unit, or a keyword where a number was, is another value.
        TChangeCase{u"transition-duration: 1s", u"transition-duration: 1ms", true, false, true},
        TChangeCase{u"z-index: 0", u"z-index: auto", true, false, true},
        TChangeCase{u"z-index: auto", u"z-index: auto", false, false, false},
        TChangeCase{u"z-index: auto", u"z-index: inherit", true, false, true},
        TChangeCase{u"column-count: 2", u"column-count: auto", true, true, true},
        TChangeCase{u"font-family: Arial", u"font-family: Tahoma", true, true, true},  // texts are compared
        TChangeCase{u"font-family: Arial", u"font-family: Arial", false, false, false},
        TChangeCase{u"clear: left", u"clear: both", true, false, true},
        TChangeCase{u"animation-name: spin", u"animation-name: turn", true, false, true},
        TChangeCase{u"display: block", u"display: inline", true, true, true},
        TChangeCase{u"color: red; width: 10px", u"color: red", true, true, true},   // removed declarations
        TChangeCase{u"color: red; width: 10px", u"width: 10px", true, false, true},
        TChangeCase{u"color: red", u"", true, false, true},                        // nothing left is a change too
        TChangeCase{u"", u"color: red", true, false, true},
        TChangeCase{u"transition: color 1s", u"transition: color 2s", true, false, true}));

// The same detection through a style pass that saves and compares each node, the way a document restyles after an
// edit of a style sheet: only the node whose rule changed reports.
TEST(StyleChangeDetection, StylePassCollectsWhatTheNodesNeed) {
  TStyledDocument doc(u"<html><body><p class=x>a</p><p>b</p></body></html>", u".x { color: red }");
  TStylePass pass(&doc.Sheet);
  pass.DetectChanges = true;
  pass.StyleTree(doc.RootNode());
  EXPECT_FALSE(pass.NeedRecalc);
  EXPECT_FALSE(pass.NeedRepaint);  // nothing changed since the document's own pass

  // A later rule of the same weight wins; the styles' declarations of the first rule stay alive.
  doc.Sheet.Parse(u".x { color: blue }", -1);
  pass.StyleTree(doc.RootNode());
  EXPECT_FALSE(pass.NeedRecalc);
  EXPECT_TRUE(pass.NeedRepaint);
  EXPECT_TRUE(doc.Style(u".x").FLastProps.empty());  // emptied at the end of the pass

  TStylePass second(&doc.Sheet);
  second.DetectChanges = true;
  doc.Sheet.Parse(u".x { margin-left: 4px }", -1);
  second.StyleTree(doc.RootNode());
  EXPECT_TRUE(second.NeedRecalc);
}

// Values saved before an inline style change are the ones compared: a pass that finds them does not save again.
TEST(StyleChangeDetection, ValuesSavedBeforeAnInlineChangeAreKept) {
  TStyledDocument doc(u"<html><body><div id=a style=\"width: 10px\">t</div></body></html>");
  TStyledHTMLNode* a = doc.Find(u"#a");
  a->AddCSS(u"width: 30px", true, 0);  // saves first
  ASSERT_FALSE(a->BaseStyle()->FLastProps.empty());
  TStylePass pass(&doc.Sheet);
  pass.DetectChanges = true;
  pass.StyleTree(doc.RootNode());
  EXPECT_TRUE(pass.NeedRecalc);
  EXPECT_FLOAT_EQ(a->BaseStyle()->Width().ToPixels(), 30);
}

TEST(StyleChangeDetection, SetLastPropValueOverwritesOrAppends) {
  TStyledDocument doc(u"<html><body><div id=a style=\"position: absolute; left: 10px; opacity: 0.5; "
                      u"color: #102030\">t</div></body></html>");
  TBaseElementStyle& s = doc.Style(u"#a");
  s.SaveLastProps();
  const size_t saved = s.FLastProps.size();

  // A number set by name reads back as that number.
  s.SetLastPropValue(u"opacity", 0.25);
  Single n = 0;
  ASSERT_TRUE(s.GetLastNumberProp(cspOpacity, n, false));
  EXPECT_FLOAT_EQ(n, 0.25f);
  s.SetLastPropValue(u"color", 0xFF0000FF);
  EXPECT_EQ(s.GetLastColorProp(cspColor, false), 0xFF0000FFu);
  s.SetLastPropValue(u"no-such-property", 3);
  EXPECT_EQ(s.FLastProps.size(), saved);

  // left moved since the save: the old place is what the change is measured from.
  s.SetLastPropValue(u"left", 30);
  ASSERT_TRUE(s.GetLastNumberProp(cspLeft, n, false));
  EXPECT_FLOAT_EQ(n, 30);
  Boolean recalc = false, repaint = false;
  EXPECT_TRUE(s.StyleChanged(recalc, repaint));
  EXPECT_TRUE(recalc);

  // Declared but not saved: an entry is appended and read like any other.
  s.FLastProps.clear();
  s.SaveLastProps();
  std::erase_if(s.FLastProps, [](const TCSSPropValueRec& r) { return r.Prop->ID == cspLeft; });
  s.SetLastPropValue(u"left", 10);
  EXPECT_EQ(s.FLastProps.back().Prop->ID, cspLeft);
  recalc = repaint = false;
  EXPECT_FALSE(s.StyleChanged(recalc, repaint));
  // A number appended so is in the declared unit.
  std::erase_if(s.FLastProps, [](const TCSSPropValueRec& r) { return r.Prop->ID == cspOpacity; });
  s.SetLastPropValue(u"opacity", 0.5);
  EXPECT_FALSE(s.StyleChanged(recalc, repaint));
  s.SetLastPropValue(u"top", 5);  // not declared: nothing to save
  EXPECT_NE(s.FLastProps.back().Prop->ID, cspTop);
}

TEST(StyleChangeDetection, SavedValuesOfAncestorsAndDefaults) {
  TStyledDocument doc(u"<html><body style=\"color: #112233; line-height: 20px\"><p>t</p></body></html>");
  TBaseElementStyle& body = doc.Style(u"body");
  TBaseElementStyle& p = doc.Style(u"p");
  EXPECT_EQ(p.GetLastColorProp(cspColor, true), doc.Find(u"p")->GetDefaultTextColor());  // nothing saved
  EXPECT_EQ(p.GetLastColorProp(cspBackgroundColor, true), 0u);
  body.SaveLastProps();
  EXPECT_EQ(p.GetLastColorProp(cspColor, true), 0xFF112233u);
  EXPECT_EQ(p.GetLastColorProp(cspColor, false), 0u);
  Single n = 0;
  EXPECT_TRUE(p.GetLastNumberProp(cspLineHeight, n, true));
  EXPECT_FLOAT_EQ(n, 20);
  EXPECT_FALSE(p.GetLastNumberProp(cspLineHeight, n, false));
  EXPECT_FALSE(p.GetLastNumberProp(cspOpacity, n, true));
}

TEST(StyleChangeDetection, TransitionDelayInMilliseconds) {
  const struct {
    const char16_t* Css;
    Integer Ms;
  } cases[] = {{u"transition-delay: 0.2s", 200}, {u"transition-delay: 150ms", 150}, {u"color: red", 0},
               {u"transition-delay: 0.0025s", 2}, {u"transition-delay: 1e10s", 0x7FFFFFFF}};
  for (const auto& c : cases) {
    TStyledDocument doc(String(u"<html><body><p style=\"") + c.Css + u"\">t</p></body></html>");
    EXPECT_EQ(doc.Style(u"p").TransitionDelay(), c.Ms) << Utf16ToUtf8(c.Css);
  }
}

TEST(StyleTransform, DeclaredTransformAndOrigin) {
  TStyledDocument doc(u"<html><body><p style=\"transform: translate(5px, 6px) rotate(30deg); "
                      u"transform-origin: left top\">t</p><i>u</i></body></html>");
  TTransform t;
  TBaseElementStyle& p = doc.Style(u"p");
  p.GetTransform(t, false);
  EXPECT_EQ(t.Style, &p);
  ASSERT_EQ(t.Items.size(), 2u);
  EXPECT_EQ(t.Items[0].Kind, ttTranslate);
  EXPECT_FLOAT_EQ(t.Items[1].Values[0].FValue, 30);
  EXPECT_TRUE(t.OriginX.Flags.Contains(mfLeft));
  EXPECT_TRUE(t.OriginY.Flags.Contains(mfTop));

  TTransform none;
  doc.Style(u"i").GetTransform(none, true);
  EXPECT_TRUE(none.Items.empty());
  EXPECT_EQ(none.OriginX.Flags, (TMeasureFlags{mfNotAuto, mfCenter}));
  EXPECT_EQ(none.OriginY.Flags, (TMeasureFlags{mfNotAuto, mfCenter}));
}

TEST(StyleTransform, RunningComponentTransitionsTakeTheirCurrentValues) {
  TStyledDocument doc(u"<html><body><p style=\"transition: transform 1s\">t</p>"
                      u"<i style=\"transform: rotate(10deg); transition: transform 1s\">u</i></body></html>");
  TBaseElementStyle& p = doc.Style(u"p");
  ASSERT_TRUE(p.Transitions);
  auto add = [](TBaseElementStyle& s, const char16_t* Name, Single Value, bool Running) {
    auto* t = new TCSSTransition;
    t->Assign(*static_cast<TCSSTransition*>(s.Transitions->Objects(s.Transitions->IndexOf(u"transform"))));
    t->CurrentValue = Value;
    t->Running = Running;
    s.Transitions->AddObject(Name, t);
  };
  add(p, u"transform.x", 40, true);
  add(p, u"transform.y", 7, false);  // not running: no part of the transform
  EXPECT_TRUE(p.HasTransform());
  TTransform t;
  p.GetTransform(t, true);
  ASSERT_EQ(t.Items.size(), 1u);
  EXPECT_EQ(t.Items[0].Kind, ttTranslateX);
  EXPECT_EQ(t.Items[0].Values[0].FMUnit, muPX);
  EXPECT_FLOAT_EQ(t.Items[0].Values[0].FValue, 40);
  TTransform without;
  p.GetTransform(without, false);
  EXPECT_TRUE(without.Items.empty());

  TBaseElementStyle& i = doc.Style(u"i");
  add(i, u"transform.r", 45, true);
  add(i, u"transform.sx", 2, true);
  TTransform r;
  i.GetTransform(r, true);
  ASSERT_EQ(r.Items.size(), 2u);
  EXPECT_EQ(r.Items[0].Kind, ttRotate);
  EXPECT_FLOAT_EQ(r.Items[0].Values[0].FValue, 45);
  EXPECT_EQ(r.Items[0].Values[0].FMUnit, muDeg);  // the declared unit stays
  EXPECT_EQ(r.Items[1].Kind, ttScaleX);
  EXPECT_FLOAT_EQ(r.Items[1].Values[0].FValue, 2);
}

}  // namespace
}  // namespace ht

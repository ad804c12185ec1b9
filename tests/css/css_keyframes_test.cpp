#include "css/css_keyframes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../cost_growth.h"

#include "base/dictionary.h"
#include "base/object_list.h"
#include "css/css_fonts.h"
#include "css/css_parser.h"
#include "css/css_style_sheet.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// The step rules of one @keyframes block, filed in a map under its name.
void FileSteps(TCSSKeyFrameMap& map, const char* text) {
  TCSSParser p(U(text), true);
  while (p.ParseSection())
    if (!p.KeyFramesName.empty()) map.Add(p.KeyFramesName, p.Section.release());
  map.SortSteps();
}

std::vector<Integer> Percents(const TCSSKeyFrameList& l) {
  std::vector<Integer> r;
  for (Integer i = 0; i < l.Count(); ++i) r.push_back(l.Get(i));
  return r;
}

TEST(CSSKeyFrames, StepsByPercentage) {
  TCSSKeyFrameMap map;
  FileSteps(map, "@keyframes spin { to { a: b } 50% { c: d } 150% { e: f } -10% { g: h } from { i: j } }");
  FileSteps(map, "@keyframes spin { 12.5% { k: l } } @keyframes fade { from, to { m: n } x { o: p } }");
  ASSERT_NE(map.Find(u"spin"), nullptr);
  EXPECT_EQ(Percents(*map.Find(u"spin")), (std::vector<Integer>{0, 12, 50, 100}));
  ASSERT_NE(map.Find(u"fade"), nullptr);
  EXPECT_EQ(Percents(*map.Find(u"fade")), (std::vector<Integer>{0, 100}));
  EXPECT_EQ(map.Find(u"fade")->GetObject(0), map.Find(u"fade")->GetObject(1));
  EXPECT_EQ(map.Find(u"nope"), nullptr);
  // two lists and eight step rules, each owned once
  EXPECT_EQ(map.Owned->Count(), 10);
}

// Steps are filed as read and ordered once: equal percentages keep the order they were written in, and a sheet
// that alternates the ends of the range costs linear time, not a sorted insertion per step.
TEST(CSSKeyFrames, EqualPercentagesKeepTheirOrderAtLinearCost) {
  TCSSStyleSheet sheet;
  sheet.Parse(u"@keyframes k { 100% { a: 1 } 0% { a: 2 } 50% { a: 3 } 0% { a: 4 } }", -1, false);
  const TCSSKeyFrameList* list = sheet.KeyFrames()->Find(u"k");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Percents(*list), (std::vector<Integer>{0, 0, 50, 100}));
  const char* expected[] = {"2", "4", "3", "1"};
  for (Integer i = 0; i < 4; ++i) {
    const TCSSValue& v = static_cast<TCSSSection*>(list->GetObject(i))->Values[0];
    ASSERT_FALSE(v.Tokens.empty());
    EXPECT_EQ(v.Tokens[0].Name, U(expected[i])) << i;
  }
  // Only the filing is timed: the steps are read beforehand.
  auto filing = [](Integer n) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
      String css = u"@keyframes k {";
      for (Integer i = 0; i < n; ++i) css += u"100%{a:1}0%{a:2}";
      css += u"}";
      TCSSParser p(css, true);
      std::vector<TCSSSection*> steps;
      while (p.ParseSection()) steps.push_back(p.Section.release());
      TCSSKeyFrameMap map;
      const double start = test_cost::ThreadSeconds();
      for (TCSSSection* s : steps) map.Add(u"k", s);
      map.SortSteps();
      best = std::min(best, test_cost::ThreadSeconds() - start);
      EXPECT_EQ(Percents(*map.Find(u"k")).front(), 0);
    }
    return best;
  };
  EXPECT_LT(filing(4000) / std::max(filing(1000), 1e-6), 9.0);
}

TEST(CSSAnimation, StepTime) {
  TCSSAnimation a;
  a.Percents = {0, 50, 100};
  a.Duration = 1000;
  EXPECT_EQ(a.CalcStepTime(), 0);
  EXPECT_EQ(a.StepTime, 500);
  a.Step = 2;
  a.Elapsed = 700;
  EXPECT_EQ(a.CalcStepTime(), 2);
  EXPECT_EQ(a.StepTime, 500);
  EXPECT_TRUE(a.Changed);
  a.Step = 7;  // beyond the steps
  EXPECT_EQ(a.CalcStepTime(), 7);
  EXPECT_EQ(a.StepTime, 0);
}

TEST(CSSAnimation, Progress) {
  TCSSAnimation a;
  a.Duration = 1000;
  a.Elapsed = 250;
  EXPECT_FLOAT_EQ(a.Progress(), 25);
  a.Elapsed = -1;
  EXPECT_FLOAT_EQ(a.Progress(), -1);
  a.Elapsed = 10;
  a.Duration = 0;  // no division by zero
  EXPECT_FLOAT_EQ(a.Progress(), 0);
}

TEST(CSSAnimation, DelayThenSteps) {
  TCSSAnimation a;
  a.Percents = {0, 50, 100};
  a.Duration = 100;
  a.Delay = 100;
  a.Iterations = 1;
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(a.Tick(10)) << i;
  EXPECT_FALSE(a.Tick(10));
  EXPECT_EQ(a.Elapsed, 10);
  // Past half-way the clock reaches step 2; the style takes it over once allowed.
  a.Elapsed = 60;
  EXPECT_TRUE(a.Tick(10));
  EXPECT_EQ(a.NewStep, 2);
  EXPECT_EQ(a.Step, 0);
  a.Changed = true;
  EXPECT_TRUE(a.Tick(10));
  EXPECT_EQ(a.Step, 2);
  EXPECT_FALSE(a.Changed);
  // The tick that passes the duration ends the only iteration.
  a.Elapsed = 95;
  a.Tick(10);
  EXPECT_EQ(a.Iterations, 0);
  EXPECT_EQ(a.Elapsed, -1);
}

TEST(CSSAnimation, EndlessAndInert) {
  TCSSAnimation a;
  a.Percents = {0, 100};
  a.Duration = 50;
  a.Iterations = -1;
  a.Elapsed = 45;
  EXPECT_TRUE(a.Tick(10));
  EXPECT_EQ(a.Elapsed, -1);
  EXPECT_EQ(a.Iterations, -1);
  EXPECT_TRUE(a.Tick(10));  // the next iteration starts
  EXPECT_EQ(a.Elapsed, 9);
  TCSSAnimation none;
  none.Percents = {0, 100};
  EXPECT_FALSE(none.Tick(10));  // no duration
  none.Duration = 10;
  none.Percents = {0};
  EXPECT_FALSE(none.Tick(10));  // one step only
  TCSSAnimation huge;
  huge.Percents = {0, 100};
  huge.Duration = 0x7FFFFFFF;
  huge.Elapsed = 0x7FFFFFF0;
  huge.Delay = -0x7FFFFFFF;
  (void)huge.Tick(0x7FFFFFFF);
  EXPECT_EQ(huge.Elapsed, 0x7FFFFFFF);
}

TEST(CSSCustomFont, FamilyLowerCased) {
  EXPECT_EQ(TCSSCustomFont(u"Open Sans", u"url(a.woff)", u"").FamilyName, u"open sans");
  EXPECT_EQ(TCSSCustomFont(U("ÉCOLE Ωmega Шрифт"), u"", u"").FamilyName, U("école ωmega шрифт"));
}

TEST(CSSExtension, MergedOnceEachInRegistrationOrder) {
  FreeCSSExtensions();
  THtStringList classes;
  classes.AddObject(u"chat", nullptr);
  classes.AddObject(u"quote", nullptr);
  std::vector<String> merged;
  auto merge = [&merged](TCSSExtension& e) { merged.push_back(e.CSSText); };
  TCSSExtension::AddExtensions(classes, merge);
  EXPECT_TRUE(merged.empty());
  TCSSExtension::RegisterExtension({u"chat"}, u"first{}");
  TCSSExtension::RegisterExtension({u"other"}, u"never{}");
  TCSSExtension::RegisterExtension({u"quote", u"chat"}, u"second{}");
  TCSSExtension::RegisterExtension({u"chat"}, u"third{}");
  TCSSExtension::AddExtensions(classes, merge);
  EXPECT_EQ(merged, (std::vector<String>{u"first{}", u"second{}", u"third{}"}));
  FreeCSSExtensions();
  EXPECT_EQ(CSSExtensions(), nullptr);
}

}  // namespace
}  // namespace ht

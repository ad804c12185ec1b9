// The progress bar and the property access of control classes on the display: the kinds of the property table
// (integer, enumeration, Boolean, floating point, 64-bit integer, text), markup-settable properties, write-back
// text, and component text read into a new or an existing bar.
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/component.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/main_loop.h"

namespace ht {

// A control class of the test's own with a floating-point, a 64-bit and a text property.
class TGaugeForTest : public TWinControl {
  HT_DECLARE_CLASS(TGaugeForTest, TWinControl)
 public:
  using TWinControl::TWinControl;
  // PublishClass is given these getter and setter pairs with no separate kind, so their C++ types
  // (double, Int64, String) are all the registration says about how text converts. Changing a type
  // here changes which conversion the test covers.
  double Ratio() const { return FRatio; }
  void SetRatio(double V) { FRatio = V; }
  Int64 Total() const { return FTotal; }
  void SetTotal(Int64 V) { FTotal = V; }
  String Caption() const { return FCaption; }
  void SetCaption(String V) { FCaption = V; }

 private:
  double FRatio = 0;
  Int64 FTotal = 0;
  String FCaption;
};
HT_DEFINE_CLASS(TGaugeForTest)

namespace {

class ProgressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();
    // Runs before each test of the fixture, so registering the same class repeatedly in one
    // process has to be harmless.
    RegisterProgressBarClass();
  }
  // False means either that no such property exists or that the text was refused. The case tables
  // tell these apart by reading the value back with Get, which answers "?" for an unknown
  // property.
  static bool Set(TWinControl* C, const char16_t* Prop, const char16_t* Text) {
    const TReflectMember* m = FindControlProperty(C, Prop);
    return m && SetControlPropertyText(C, *m, Text);
  }
  static std::string Get(TWinControl* C, const char16_t* Prop) {
    const TReflectMember* m = FindControlProperty(C, Prop);
    return m ? Utf16ToUtf8(ControlPropertyText(C, *m)) : "?";
  }
};

TEST_F(ProgressBar, PositionStaysWithinMinAndMaxAndTheBarShowsItsFraction) {
  TProgressBar bar;
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMin(20);
  // With Min 20 and Max still 100, position 60 gives (60 - 20) / (100 - 20) = 0.5.
  bar.SetPosition(60);
  EXPECT_DOUBLE_EQ(bar.Fraction(), 0.5);
  bar.SetMax(10);  // below Min: Min comes along
  EXPECT_EQ(bar.Min(), 10);
  EXPECT_EQ(bar.Position(), 10);
  // Min and Max are now both 10, so the range is empty and the fraction has to be 0 rather than a
  // division by zero.
  EXPECT_DOUBLE_EQ(bar.Fraction(), 0);
}

TEST_F(ProgressBar, TheRegistryFindsTheClassWithoutRegardToCaseAndKnowsItsMarkupProperties) {
  for (const char16_t* name : {u"TProgressBar", u"tprogressbar", u"TPROGRESSBAR"}) {
    const TControlClassInfo* info = FindControlClass(name);
    ASSERT_NE(info, nullptr) << Utf16ToUtf8(name);
    // Declared before the bar so that it is destroyed after it: the bar is freed first and leaves
    // its owner, which then has nothing left to free a second time.
    TComponent owner;
    std::unique_ptr<TWinControl> made(info->Create(&owner));
    EXPECT_TRUE(Is<TProgressBar>(made.get()));
    EXPECT_EQ(made->Owner(), &owner);
  }
  EXPECT_EQ(FindControlClass(u"TProgress"), nullptr);
  TProgressBar bar;
  for (const char16_t* p : {u"align", u"Height", u"MAX", u"min", u"position", u"visible", u"width"})
    EXPECT_TRUE(IsMarkupProperty(&bar, p)) << Utf16ToUtf8(p);
  // Markup reaches only part of the property table: "name" is refused here, yet the next test sets
  // it through FindControlProperty.
  for (const char16_t* p : {u"name", u"id", u"style", u"hint", u"enabled", u"left", u"top"})
    EXPECT_FALSE(IsMarkupProperty(&bar, p)) << Utf16ToUtf8(p);
}

TEST_F(ProgressBar, PropertiesAreSetFromTextByTheirKind) {
  TProgressBar bar;
  // The cases run in order on one bar, so After for a refused text is the value an earlier case
  // left: "4x" keeps the 40 set just before it, and "middle" keeps alClient.
  struct TCase {
    const char16_t* Prop;
    const char16_t* Text;
    bool Set;
    const char* After;
  } cases[] = {
      {u"position", u"40", true, "40"},      {u"Position", u"4x", false, "40"},   {u"max", u"", false, "100"},
      {u"align", u"al-client", true, "alClient"}, {u"align", u"middle", false, "alClient"},
      {u"align", u"alclient", true, "alClient"},  {u"ALIGN", u"al-Top", true, "alTop"},
      {u"visible", u"false", true, "False"}, {u"visible", u"TRUE", true, "True"}, {u"visible", u"yes", false, "True"},
      {u"name", u"1bad", false, ""},         {u"name", u"Bar1", true, "Bar1"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Set(&bar, c.Prop, c.Text), c.Set) << Utf16ToUtf8(c.Prop) << "=" << Utf16ToUtf8(c.Text);
    EXPECT_EQ(Get(&bar, c.Prop), c.After) << Utf16ToUtf8(c.Prop) << "=" << Utf16ToUtf8(c.Text);
  }
  EXPECT_EQ(FindControlProperty(&bar, u"colour"), nullptr);
}

TEST_F(ProgressBar, FloatingPointAnd64BitAndTextPropertiesConvertAndWriteBackWithAPoint) {
  // Publishing comes before the first lookup, since Set and Get find Ratio, Total and Caption
  // through the property table.
  PublishClass<TGaugeForTest>()
      .Property(u"Ratio", &TGaugeForTest::Ratio, &TGaugeForTest::SetRatio)
      .Property(u"Total", &TGaugeForTest::Total, &TGaugeForTest::SetTotal)
      .Property(u"Caption", &TGaugeForTest::Caption, &TGaugeForTest::SetCaption);
  TGaugeForTest g;
  // A decimal comma is read like a point, so "0,25" comes back as "0.25". Text that is no number
  // is accepted for a floating-point property and gives 0. 99999999999 is beyond 32 bits and is
  // refused even though the setter takes an Int64, so Total stays 123.
  struct TCase {
    const char16_t* Prop;
    const char16_t* Text;
    bool Set;
    const char* After;
  } cases[] = {
      {u"ratio", u"2.5", true, "2.5"},  {u"ratio", u"0,25", true, "0.25"}, {u"ratio", u"abc", true, "0"},
      {u"total", u"123", true, "123"},  {u"total", u"99999999999", false, "123"},
      {u"caption", u"a b", true, "a b"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Set(&g, c.Prop, c.Text), c.Set) << Utf16ToUtf8(c.Prop) << "=" << Utf16ToUtf8(c.Text);
    EXPECT_EQ(Get(&g, c.Prop), c.After) << Utf16ToUtf8(c.Prop) << "=" << Utf16ToUtf8(c.Text);
  }
}

TEST_F(ProgressBar, ComponentTextMakesANewBarOrSetsAnExistingOne) {
  TComponent owner;
  // Max stands before Position because a position of 150 would be cut to 100 while Max still had
  // its default. In Hint the doubled quote is one quote and #65 is the character A, joined to the
  // string before it.
  std::unique_ptr<TWinControl> made(
      ReadComponentText(u"object Bar1: TProgressBar\n  Max = 200\n  Position = 150\n  Align = alTop\n"
                        u"  Hint = 'it''s '#65\nend",
                        nullptr, &owner));
  auto* bar = dynamic_cast<TProgressBar*>(made.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Name(), u"Bar1");
  EXPECT_EQ(bar->Owner(), &owner);
  EXPECT_EQ(bar->Max(), 200);
  EXPECT_EQ(bar->Position(), 150);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(bar->Hint(), u"it's A");
  // The object's name may be left out and spaces do as well as line breaks. Given an existing bar,
  // the reader returns that same pointer, so made remains its only owner.
  EXPECT_EQ(ReadComponentText(u"object TProgressBar Position = 7 end", bar, nullptr), bar);
  EXPECT_EQ(bar->Position(), 7);
  // TEdit is not a class of the existing bar, so the reader raises instead of setting anything on
  // it.
  EXPECT_THROW(ReadComponentText(u"object X: TEdit end", bar, nullptr), EInvalidCast);
}

TEST_F(ProgressBar, ComponentTextThatIsNotValidRaisesAndLeavesNothingBehind) {
  TComponent owner;
  // ClassError picks the expected exception: EClassNotFound for a well-formed object of an unknown
  // class, EReadError for the other cases.
  struct TCase {
    const char16_t* Text;
    bool ClassError;
  } cases[] = {
      {u"", false},
      {u"objects X: TProgressBar end", false},
      {u"object X: TNoSuchBar end", true},
      {u"object X: TProgressBar", false},
      {u"object X: TProgressBar\n Position 5\nend", false},
      {u"object X: TProgressBar\n Position = 'x\nend", false},
      {u"object X: TProgressBar\n object Y: TProgressBar\n end\nend", false},
      {u"object X: TProgressBar\n Colour = 5\nend", false},
      {u"object X: TProgressBar\n Position = 5\nend trailing", false},
      {u"object X: TProgressBar\n Hint = #99999999\nend", false},
  };
  for (const TCase& c : cases) {
    if (c.ClassError)
      EXPECT_THROW(ReadComponentText(c.Text, nullptr, &owner), EClassNotFound) << Utf16ToUtf8(c.Text);
    else
      EXPECT_THROW(ReadComponentText(c.Text, nullptr, &owner), EReadError) << Utf16ToUtf8(c.Text);
    // Some texts, such as the one with Colour, name a known class before they fail, so a bar made
    // by then must be freed and gone from the owner. The owner is shared by the cases, so a
    // leftover would also fail the later ones.
    EXPECT_EQ(owner.ComponentCount(), 0) << Utf16ToUtf8(c.Text);
  }
}

}  // namespace
}  // namespace ht

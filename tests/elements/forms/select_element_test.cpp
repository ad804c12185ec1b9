// The select element without a host control: its option lists, the value rules that hold without a control, the
// options it appends, its size, the value it prints on a paged document, and markup that must stay bounded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/testing/test_canvas.h"
#include "elements/forms/select_element.h"
#include "elements/forms/select_element_items.h"
#include "layout/element_style.h"
#include "layout/paint_test_helpers.h"
#include "canvas/canvas.h"

namespace ht {
namespace {

using testing::TPaintedDocument;

const char16_t* const kCss = u"body { margin: 0; font-size: 16px }";

TSelectElement* Select(TPaintedDocument& D, const char16_t* Id = u"s") {
  TElement* e = D.Get(Id);
  EXPECT_TRUE(e && Is<TSelectElement>(e));
  return static_cast<TSelectElement*>(e);
}

std::vector<std::string> Utf8(const std::vector<String>& L) {
  std::vector<std::string> out;
  for (const String& s : L) out.push_back(Utf16ToUtf8(s));
  return out;
}

struct TOptionsCase {
  const char16_t* Html;
  std::vector<std::string> Keys;
  std::vector<std::string> Names;
  Integer Selected;
  std::string Display;
  Boolean DropDown;
};

TEST(SelectElement, OptionsGiveKeysNamesAndTheSelectionOfTheMarkup) {
  const TOptionsCase cases[] = {
      {u"<select id=s><option value=a>A</option><option value=b selected>B</option></select>", {"a", "b"}, {"A", "B"},
       1, "B", true},
      // Options without "value" have empty keys.
      {u"<select id=s><option>One</option><option>Two</option></select>", {"", ""}, {"One", "Two"}, -1, "", true},
      // The last option marked "selected" wins.
      {u"<select id=s><option value=1 selected>x</option><option value=2 selected>y</option></select>", {"1", "2"},
       {"x", "y"}, 1, "y", true},
      // Only direct "option" children count.
      {u"<select id=s><span>no</span><option value=k>K</option></select>", {"k"}, {"K"}, -1, "", true},
      // The name is the option's HTML as written: an entity stays one.
      {u"<select id=s size=2><option value=e>a &amp; b</option></select>", {"e"}, {"a &amp; b"}, -1, "", false},
      {u"<select id=s size=3></select>", {}, {}, -1, "", false},
  };
  for (const TOptionsCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    TPaintedDocument d(c.Html, kCss);
    TSelectElement* s = Select(d);
    EXPECT_EQ(Utf8(s->Keys()), c.Keys);
    EXPECT_EQ(Utf8(s->Names()), c.Names);
    EXPECT_EQ(s->SelectedIndex(), c.Selected);
    EXPECT_EQ(Utf16ToUtf8(s->GetDisplayValue()), c.Display);
    EXPECT_EQ(s->DropDown(), c.DropDown);
  }
}

TEST(SelectElement, SetValueChoosesTheKeyAndAnUnknownValueChoosesNothing) {
  TPaintedDocument d(u"<select id=s><option value=a>A</option><option value=b>B</option></select>", kCss);
  TSelectElement* s = Select(d);
  const struct {
    const char16_t* Value;
    Integer Index;
    const char* Display;
  } cases[] = {{u"b", 1, "B"}, {u"a", 0, "A"}, {u"B", -1, ""}, {u"", -1, ""}, {u"b", 1, "B"}, {u"zz", -1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Value));
    s->SetValue(c.Value);
    EXPECT_EQ(s->SelectedIndex(), c.Index);
    EXPECT_EQ(Utf16ToUtf8(s->DisplayValue()), c.Display);
  }
}

TEST(SelectElement, WithoutAControlValuesAreEmptyAndTheStateCannotBeDisabled) {
  TPaintedDocument d(u"<select id=s><option value=a selected>A</option></select>", kCss);
  TSelectElement* s = Select(d);
  EXPECT_EQ(s->Control(), nullptr);
  EXPECT_EQ(s->GetValue(), u"");
  EXPECT_EQ(s->GetDisplayValue(), u"A");
  s->SetDisabled(true);
  EXPECT_FALSE(s->GetDisabled());
}

TEST(SelectElement, AddStringAppendsAnOptionWhoseKeyFallsBackToItsName) {
  TPaintedDocument d(u"<select id=s><option value=a>A</option></select>", kCss);
  TSelectElement* s = Select(d);
  s->AddString(u"Bee", u"b");
  s->AddString(u"Sea", u"");
  EXPECT_EQ(Utf8(s->Keys()), (std::vector<std::string>{"a", "b", "Sea"}));
  EXPECT_EQ(Utf8(s->Names()), (std::vector<std::string>{"A", "Bee", "Sea"}));
  ASSERT_EQ(s->Count(), 3);
  auto* last = AsElement(s->GetNode(2));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Tag(), u"option");
  // The option's own "value" is the key as given, empty here.
  EXPECT_EQ(last->GetAttribute(u"value"), u"");
  EXPECT_EQ(last->GetInnerText(), u"Sea");
  EXPECT_EQ(AsElement(s->GetNode(1))->GetAttribute(u"value"), u"b");
  // Replacing the inner HTML reads the options again.
  s->SetInnerHTML(u"<option value=z selected>Zed</option>");
  EXPECT_EQ(Utf8(s->Keys()), (std::vector<std::string>{"z"}));
  EXPECT_EQ(s->GetDisplayValue(), u"Zed");
}

TEST(SelectElement, ControlChangeWritesSelectedBackToTheOptionsOfTheValue) {
  // Without a control the value is empty: every option with a key loses "selected", and one whose key is empty is
  // the one chosen.
  TPaintedDocument d(u"<select id=s><option id=a value=a selected>A</option><option id=b value=b>B</option>"
                     u"<option id=c>C</option></select>",
                     kCss);
  TSelectElement* s = Select(d);
  s->ControlChange();
  EXPECT_FALSE(d.Get(u"a")->HasAttribute(u"selected"));
  EXPECT_FALSE(d.Get(u"b")->HasAttribute(u"selected"));
  EXPECT_EQ(d.Get(u"c")->GetAttribute(u"selected"), u"true");
}

TEST(SelectElement, RowsAreTheSizeHeldWithinBounds) {
  const struct {
    const char16_t* Size;
    Integer Rows;
  } cases[] = {{u"3", 3}, {u" 5 ", 5}, {u"0", 1}, {u"-4", 1}, {u"abc", 1}, {u"", 1}, {u"99999999999", 1},
               {u"1000000", TSelectElement::MaxRows}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Size));
    TPaintedDocument d(String(u"<select id=s size=\"") + c.Size + u"\"><option>x</option></select>", kCss);
    EXPECT_EQ(Select(d)->Rows(), c.Rows);
    EXPECT_FALSE(Select(d)->DropDown());
  }
}

TEST(SelectElement, WithoutAControlItTakesItsContainersWidthAndNoHeight) {
  TPaintedDocument d(u"<div style=\"width: 300px\"><select id=s><option>x</option></select></div>", kCss);
  TSelectElement* s = Select(d);
  Integer w = -1, h = -1;
  Boolean ratio = true;
  EXPECT_TRUE(s->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(ratio);
}

TEST(SelectElement, TheWidestNameIsMeasuredRoundedUp) {
  // The test canvas measures half the font height per character: 16 px gives 8 px a character.
  TPaintedDocument d(u"<select id=s><option>abc</option><option>abcdefg</option><option>a</option></select>",
                     kCss);
  EXPECT_EQ(Select(d)->MaxItemWidth(), 7 * 8);
  // Measured with the select's own font.
  TPaintedDocument big(u"<select id=s style=\"font-size: 20px\"><option>abcdefg</option></select>", kCss);
  EXPECT_EQ(Select(big)->MaxItemWidth(), 7 * 10);
  TPaintedDocument odd(u"<select id=s style=\"font-size: 15px\"><option>abc</option></select>", kCss);
  EXPECT_EQ(Select(odd)->MaxItemWidth(), 23);  // 22.5 rounded up
}

TEST(SelectElement, APagedDocumentPrintsTheDisplayValueInAFrame) {
  TPaintedDocument d(u"<p><select id=s><option value=a>Apple</option><option value=b selected>Banana</option>"
                     u"</select></p>",
                     kCss);
  // On screen nothing of the select is drawn by the element itself.
  EXPECT_LT(testing::TextAt(d.Paint(), "Banana"), 0);
  d.Doc->Paged = true;
  d.Doc->RecalcStyles();
  d.Doc->CalcSize(800, 600);
  d.Doc->RecalcStyles();
  d.Doc->CalcSize(800, 600);
  const std::vector<std::string> lines = d.Paint();
  EXPECT_GE(testing::TextAt(lines, "Banana"), 0);
  EXPECT_LT(testing::TextAt(lines, "Apple"), 0);
  EXPECT_TRUE(Select(d)->Style()->BorderPresent());
  // A "border" of 0 keeps the printed select frameless.
  TPaintedDocument n(u"<select id=s border=0><option selected>x</option></select>", kCss);
  n.Doc->Paged = true;
  n.Doc->RecalcStyles();
  n.Doc->CalcSize(800, 600);
  EXPECT_FALSE(Select(n)->Style()->BorderPresent());
}

TEST(SelectElement, ThousandsOfOptionsAreListedOnlyUpToTheBound) {
  String html = u"<select id=s>";
  const Integer n = TSelectElement::MaxOptions + 500;
  for (Integer i = 0; i < n; ++i) html += u"<option value=v>o</option>";
  html += u"</select>";
  TPaintedDocument d(html, kCss);
  TSelectElement* s = Select(d);
  EXPECT_EQ(static_cast<Integer>(s->Keys().size()), TSelectElement::MaxOptions);
  EXPECT_EQ(static_cast<Integer>(s->Names().size()), TSelectElement::MaxOptions);
  EXPECT_EQ(s->Count(), n);  // the tree keeps them all
  s->AddString(u"late", u"l");
  EXPECT_EQ(static_cast<Integer>(s->Keys().size()), TSelectElement::MaxOptions);
  EXPECT_EQ(s->Count(), n + 1);
}

// The process's default canvas class for one test (the list items are documents made without a class).
struct TDefaultCanvasClass {
  explicit TDefaultCanvasClass(THtCanvasClass Cls) : Saved(HtDefaultCanvasClass) { HtDefaultCanvasClass = Cls; }
  ~TDefaultCanvasClass() { HtDefaultCanvasClass = Saved; }
  THtCanvasClass Saved;
};

TEST(SelectListItems, AnItemIsAnHTMLDocumentMeasuredInItsWidthPlusSixPixelsAtTheScale) {
  TDefaultCanvasClass cls(THtTestCanvas::ClassRef());
  const struct {
    const char16_t* Html;
    Single Scale;
    Integer Height;
  } cases[] = {
      {u"plain", 1, 0},  // the document's own height is added below
      {u"<div style=\"height: 40px\">tall</div>", 1, 40 + 6},
      {u"<div style=\"height: 40px\">tall</div>", 2, 40 + 12},
      {u"<div style=\"height: 40px\">a</div><div style=\"height: 40px\">b</div>", 1, 80 + 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Html));
    Integer h = 999;
    MeasureListItem(c.Html, u"Arial", 16, TRect{0, 0, 216, 16}, c.Scale, h);
    EXPECT_NE(h, 999);
    if (c.Height > 0) EXPECT_EQ(h, c.Height);
  }
  // Text wraps in the width less 16 pixels: a narrower item is taller.
  Integer wide = 0, narrow = 0;
  const String words = u"<div style=\"margin:0\">one two three four five six seven eight nine ten</div>";
  MeasureListItem(words, u"Arial", 16, TRect{0, 0, 1016, 16}, 1, wide);
  MeasureListItem(words, u"Arial", 16, TRect{0, 0, 116, 16}, 1, narrow);
  EXPECT_GT(narrow, wide);
}

TEST(SelectListItems, AFailingItemKeepsItsOfferedHeightAndStaysBlank) {
  // No default canvas class: the item document cannot be made, and nothing reaches the list.
  TDefaultCanvasClass cls(nullptr);
  Integer h = 17;
  EXPECT_NO_THROW(MeasureListItem(u"<b>x</b>", u"Arial", 16, TRect{0, 0, 100, 16}, 1, h));
  EXPECT_EQ(h, 17);
  TObject target;
  Boolean drawn = true;
  EXPECT_NO_THROW(drawn = DrawListItem(&target, TRect{0, 0, 100, 16}, u"<b>x</b>", u"Arial", 16, false, 0xFFFFFFFF,
                                       0xFF000000));
  EXPECT_FALSE(drawn);
}

TEST(SelectListItems, AnItemIsPaintedAsHTMLWithTheListsOrTheHighlightColours) {
  TDefaultCanvasClass cls(THtTestCanvas::ClassRef());
  const std::shared_ptr<THtCanvasLog>& log = TestCanvasLog();
  TObject target;
  for (const Boolean selected : {false, true}) {
    SCOPED_TRACE(selected);
    log->Clear();
    EXPECT_TRUE(DrawListItem(&target, TRect{0, 20, 200, 40}, u"a &amp; <b>bold</b>", u"Arial", 16, selected,
                             0xFF102030, 0xFF405060));
    std::vector<std::string> lines;
    for (const String& l : log->Lines()) lines.push_back(Utf16ToUtf8(l));
    // The entity is read as HTML: the item shows "&", and the bold run is a run of its own.
    EXPECT_GE(testing::TextAt(lines, "a & "), 0);
    EXPECT_GE(testing::TextAt(lines, "bold"), 0);
    const std::string text = lines[static_cast<size_t>(testing::TextAt(lines, "bold"))];
    // Selected: the highlight text colour of the system table (white); otherwise the list's font colour.
    EXPECT_NE(text.find(selected ? "Color=#ffffffff" : "Color=#ff405060"), std::string::npos) << text;
  }
  log->Clear();
}

}  // namespace
}  // namespace ht

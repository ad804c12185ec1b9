// The form controls on a real display: placement at their bounds, colours on the screen, typing through the
// display server (xdotool), owner-drawn list items, number limits and date text.
#include "platform/ui/controls/form_controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/date_time.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/main_loop.h"
#include "platform/ui/viewer_window.h"

namespace ht {
namespace {

// The form's own colour, which no control uses: a control that paints beyond its bounds shows on it.
constexpr TColor kFormColor = 0x403020;
constexpr uint32_t kFormRGB = 0x203040;

std::string RectText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

class FormControlsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    HtRequireDisplay();  // a GUI test without a display fails
    FForm = std::make_unique<TCustomForm>();
    FForm->SetBounds(60, 40, 640, 420);
    FForm->SetBorderStyle(bsNone);
    FForm->SetColor(kFormColor);
    FForm->Show();
    ASSERT_TRUE(Wait([&] { return FForm->Showing(); }));
  }
  void TearDown() override { FForm.reset(); }

  template <class T>
  T* Make(Integer left, Integer top, Integer width, Integer height) {
    T* c = new T(FForm.get());  // the form owns it
    c->SetParent(FForm.get());
    c->SetBounds(left, top, width, height);
    return c;
  }
  static void XDoTool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }
  static bool Wait(const std::function<bool()>& done) { return HtRunMainLoopUntil(done, 10000); }
  // Keys go where the pointer is (no window manager gives the form the focus).
  static void PointAt(TWinControl* c, Integer x, Integer y) {
    const TPoint p = c->ClientToScreen(TPoint{x, y});
    XDoTool("mousemove " + std::to_string(p.X) + " " + std::to_string(p.Y));
  }
  // The screen pixel at a client point of the control, 0x00RRGGBB.
  static uint32_t Pixel(TWinControl* c, Integer x, Integer y) {
    HtSyncDisplay();
    const TPoint p = c->ClientToScreen(TPoint{x, y});
    const std::vector<uint32_t> px = HtReadScreenPixels(TRect{p.X, p.Y, p.X + 1, p.Y + 1});
    return px.empty() ? 0xFFFFFFFFu : px[0];
  }
  // Every event the display server has sent so far is handled.
  static void Settle() {
    HtSyncDisplay();
    while (HtProcessMessages()) {
    }
  }
  static bool PixelIs(TWinControl* c, Integer x, Integer y, uint32_t rgb) {
    return Wait([&] { return Pixel(c, x, y) == rgb; });
  }
  // Shown on the screen at its place in the form.
  bool Placed(TWinControl* c) const {
    return Wait([&] { return c->Showing() && Offset(c).X == c->Left() && Offset(c).Y == c->Top(); });
  }
  TPoint Offset(TWinControl* c) const {
    const TPoint a = c->ClientToScreen(TPoint{}), f = FForm->ClientToScreen(TPoint{});
    return TPoint{a.X - f.X, a.Y - f.Y};
  }

  std::unique_ptr<TCustomForm> FForm;
};

TEST_F(FormControlsGui, SixControlsSitExactlyAtTheirBounds) {
  struct Placed {
    TWinControl* C;
    TRect R;
  };
  auto* list = Make<TListBox>(180, 60, 140, 48);
  list->SetBorderStyle(bsNone);
  list->SetColor(clLime);
  const Placed placed[] = {
      {Make<TEdit>(10, 10, 160, 24), TRect{10, 10, 170, 34}},
      {Make<TNumberBox>(180, 10, 140, 28), TRect{180, 10, 320, 38}},
      {Make<TDateTimePicker>(330, 10, 180, 28), TRect{330, 10, 510, 38}},
      {Make<TComboBox>(10, 60, 160, 30), TRect{10, 60, 170, 90}},
      {list, TRect{180, 60, 320, 108}},
      {Make<TMemo>(330, 60, 180, 90), TRect{330, 60, 510, 150}},
  };
  ASSERT_TRUE(Wait([&] {
    for (const Placed& p : placed)
      if (!p.C->Showing()) return false;
    return true;
  }));
  for (const Placed& p : placed) {
    SCOPED_TRACE(Utf16ToUtf8(p.C->ClassType()->ClassName()));
    EXPECT_TRUE(Wait([&] { return Offset(p.C).X == p.R.Left && Offset(p.C).Y == p.R.Top; }));
    EXPECT_EQ(p.C->Width(), p.R.Right - p.R.Left);
    EXPECT_EQ(p.C->Height(), p.R.Bottom - p.R.Top);
  }
  // Nothing of any control shows outside its bounds (left of and above each, inside the form).
  for (const Placed& p : placed) {
    EXPECT_TRUE(PixelIs(FForm.get(), p.R.Left - 1, p.R.Top - 1, kFormRGB));
    EXPECT_TRUE(PixelIs(FForm.get(), 5, p.R.Top + 2, kFormRGB));
    EXPECT_TRUE(PixelIs(FForm.get(), p.R.Left + 2, 5, kFormRGB));
  }
  // The list's own colour covers its bounds to the pixel and not one pixel more.
  EXPECT_TRUE(PixelIs(list, 0, 0, 0x00FF00));
  EXPECT_TRUE(PixelIs(list, 139, 47, 0x00FF00));
  EXPECT_EQ(Pixel(list, 140, 20), kFormRGB);
  EXPECT_EQ(Pixel(list, 20, 48), kFormRGB);
  // Moving by a pixel moves on the screen too.
  list->SetBounds(181, 61, 140, 48);
  EXPECT_TRUE(Wait([&] { return Offset(list).X == 181 && Offset(list).Y == 61; }));
}

TEST_F(FormControlsGui, AHostHoldingControlsPaintsOnlyItsOwnBounds) {
  // A host (as the viewer panel is) with a form control on it, away from the form's corner.
  auto* host = Make<TWinControl>(100, 80, 200, 120);
  host->SetColor(clLime);
  auto* edit = new TEdit(host);
  edit->SetParent(host);
  edit->SetBounds(10, 10, 100, 24);
  ASSERT_TRUE(Placed(host));
  EXPECT_TRUE(PixelIs(host, 150, 100, 0x00FF00));
  EXPECT_EQ(Pixel(FForm.get(), 50, 50), kFormRGB);
  EXPECT_EQ(Pixel(FForm.get(), 99, 79), kFormRGB);
}

TEST_F(FormControlsGui, ColoursArriveAsControlColoursAndShowAsTheElementsColours) {
  auto* edit = Make<TEdit>(20, 20, 120, 30);
  // The element's 0xFFFF0000 (red) arrives red/blue swapped.
  edit->SetColor(ARGBToControlColor(0xFFFF0000u));
  EXPECT_EQ(edit->Color(), 0x0000FF);
  EXPECT_TRUE(PixelIs(edit, 60, 15, 0xFF0000));
  edit->SetColor(ARGBToControlColor(0xFF0000FFu));
  EXPECT_TRUE(PixelIs(edit, 60, 15, 0x0000FF));
  // Nothing of the edit shows outside its bounds.
  EXPECT_EQ(Pixel(edit, 121, 15), kFormRGB);
  EXPECT_EQ(Pixel(edit, 60, 31), kFormRGB);
  auto* memo = Make<TMemo>(200, 20, 120, 60);
  memo->SetBorderStyle(bsNone);
  memo->SetColor(ARGBToControlColor(0xFF00FF00u));
  EXPECT_TRUE(PixelIs(memo, 60, 40, 0x00FF00));
}

TEST_F(FormControlsGui, OutsideTextStaysTextInStylesAndHints) {
  auto* edit = Make<TEdit>(20, 20, 160, 30);
  edit->SetColor(clLime);
  // A family name written to break out of the style sheet changes nothing but the family.
  edit->Font().SetName(u"a\" } entry { background-color: #ff0000; } x { font-family: \"b\n\\");
  edit->SetTextHint(u"<b>hint</b> &amp;");
  edit->SetText(u"<i>x</i>&lt;");
  EXPECT_EQ(edit->Text(), u"<i>x</i>&lt;");
  EXPECT_EQ(edit->TextHint(), u"<b>hint</b> &amp;");
  ASSERT_TRUE(Placed(edit));
  EXPECT_TRUE(PixelIs(edit, 150, 15, 0x00FF00));
  HtProcessMessages();
  EXPECT_EQ(Pixel(edit, 150, 15), 0x00FF00u);
}

TEST_F(FormControlsGui, TypingIntoAnEditUpdatesTextAndRaisesOnChange) {
  auto* edit = Make<TEdit>(20, 20, 200, 28);
  std::vector<String> seen;
  edit->OnChange = [&](TObject* sender) { seen.push_back(static_cast<TEdit*>(sender)->Text()); };
  ASSERT_TRUE(Placed(edit));
  PointAt(edit, 10, 10);
  edit->SetFocus();
  EXPECT_TRUE(edit->Focused());
  XDoTool("type --delay 30 abc");
  ASSERT_TRUE(Wait([&] { return edit->Text() == u"abc"; }));
  EXPECT_EQ(seen, (std::vector<String>{u"a", u"ab", u"abc"}));
  // Text set by code changes once, and the same text again not at all.
  edit->SetText(u"xyz");
  edit->SetText(u"xyz");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.back(), u"xyz");
  // The limit holds for typing and for text set by code.
  edit->SetText(String());
  edit->SetMaxLength(3);
  XDoTool("type --delay 30 12345");
  EXPECT_TRUE(Wait([&] { return edit->Text() == u"123"; }));
  HtProcessMessages();
  EXPECT_EQ(edit->Text(), u"123");
  edit->SetText(u"abcdef");
  EXPECT_EQ(edit->Text(), u"abc");
}

TEST_F(FormControlsGui, ThePointerOverAControlReachesOnMouseMoveOnceInTheControlsPixels) {
  auto* edit = Make<TEdit>(40, 30, 200, 28);
  auto* memo = Make<TMemo>(40, 80, 200, 80);
  std::vector<std::pair<TObject*, TPoint>> moves;
  for (TWinControl* c : {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo)})
    c->OnMouseMove = [&](TObject* sender, TShiftState, Integer x, Integer y) { moves.push_back({sender, {x, y}}); };
  ASSERT_TRUE(Placed(edit));
  ASSERT_TRUE(Placed(memo));
  // A new window that appears under a resting pointer may see the first move as its own: the pointer comes in
  // from the form's corner until the edit reports it.
  bool arrived = false;
  for (Integer attempt = 0; attempt < 5 && !arrived; ++attempt) {
    PointAt(FForm.get(), 5 + attempt, 5);
    Settle();
    PointAt(edit, 50, 12);
    arrived = HtRunMainLoopUntil([&] { return !moves.empty() && moves.back().second.X == 50; }, 2000);
  }
  ASSERT_TRUE(arrived);
  moves.clear();
  PointAt(edit, 61, 14);
  PointAt(memo, 70, 40);
  ASSERT_TRUE(Wait([&] { return !moves.empty() && moves.back().first == memo; }));
  Settle();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].first, edit);
  EXPECT_EQ(moves[0].second.X, 61);
  EXPECT_EQ(moves[0].second.Y, 14);
  EXPECT_EQ(moves[1].second.X, 70);
  EXPECT_EQ(moves[1].second.Y, 40);
}

TEST_F(FormControlsGui, AReadOnlyOrDisabledEditTakesNoTyping) {
  auto* edit = Make<TEdit>(20, 20, 200, 28);
  auto* other = Make<TEdit>(20, 60, 200, 28);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(u"keep");
  ASSERT_TRUE(Placed(edit));
  edit->SetReadOnly(true);
  PointAt(edit, 10, 10);
  edit->SetFocus();
  XDoTool("type --delay 30 zz");
  // The same keys reach another edit, so they did arrive.
  Settle();  // the keys are handled before the focus moves on
  PointAt(other, 10, 10);
  other->SetFocus();
  XDoTool("type --delay 30 q");
  ASSERT_TRUE(Wait([&] { return other->Text() == u"q"; }));
  EXPECT_EQ(edit->Text(), u"keep");
  EXPECT_EQ(changes, 1);
  edit->SetReadOnly(false);
  edit->SetEnabled(false);
  EXPECT_FALSE(edit->CanFocus());
  EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
}

TEST_F(FormControlsGui, TheFocusEntersAndLeavesAWholeControl) {
  auto* edit = Make<TEdit>(20, 20, 200, 28);
  auto* memo = Make<TMemo>(20, 60, 200, 80);
  int editEnter = 0, editExit = 0, memoEnter = 0;
  edit->OnEnter = [&](TObject*) { ++editEnter; };
  edit->OnExit = [&](TObject*) { ++editExit; };
  memo->OnEnter = [&](TObject*) { ++memoEnter; };
  ASSERT_TRUE(Placed(memo));
  PointAt(edit, 10, 10);
  edit->SetFocus();
  ASSERT_TRUE(Wait([&] { return editEnter == 1; }));
  memo->SetFocus();
  ASSERT_TRUE(Wait([&] { return editExit == 1 && memoEnter == 1; }));
  EXPECT_TRUE(memo->Focused());
  EXPECT_FALSE(edit->Focused());
  EXPECT_EQ(editEnter, 1);
}

// A list whose items have their own heights, drawn in colours of their own.
struct TDrawn {
  Integer Index;
  TRect Rect;
  TOwnerDrawState State;
};

TEST_F(FormControlsGui, AListBoxMeasuresAndDrawsItemsOfTheirOwnHeights) {
  auto* list = Make<TListBox>(20, 20, 100, 80);
  list->SetBorderStyle(bsNone);
  list->SetColor(clLime);
  list->SetStyle(lbOwnerDrawVariable);
  const Integer heights[] = {10, 20, 30};
  const uint32_t colours[] = {0xFF0000, 0x00FFFF, 0x0000FF};
  std::vector<Integer> measured;
  std::vector<TDrawn> drawn;
  list->OnMeasureItem = [&](TWinControl* control, Integer index, Integer& height, const TListItemCanvas& canvas) {
    EXPECT_EQ(control, list);
    EXPECT_NE(canvas.Handle(), nullptr);
    EXPECT_EQ(canvas.ItemRect().Right - canvas.ItemRect().Left, list->Width());
    EXPECT_EQ(height, list->ItemHeight());  // measuring starts from the item height
    measured.push_back(index);
    height = heights[index];
  };
  list->OnDrawItem = [&](TWinControl*, Integer index, const TRect& rect, TOwnerDrawState state,
                         const TListItemCanvas& canvas) {
    drawn.push_back({index, rect, state});
    HtFillRect(canvas.Handle(), rect, colours[index]);
  };
  for (const char16_t* item : {u"<b>one</b>", u"two", u"three"}) list->AddItem(item);
  EXPECT_EQ(list->ContentHeight(), 60);
  EXPECT_EQ(measured, (std::vector<Integer>{0, 1, 2}));  // measured once, after the items are all in
  EXPECT_EQ(RectText(list->ItemRect(0)), "0,0,100,10");
  EXPECT_EQ(RectText(list->ItemRect(1)), "0,10,100,30");
  EXPECT_EQ(RectText(list->ItemRect(2)), "0,30,100,60");
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 15}), 1);
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 59}), 2);
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 70}), -1);
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 70}, false), 3);
  ASSERT_TRUE(Wait([&] { return drawn.size() >= 3; }));
  EXPECT_TRUE(PixelIs(list, 50, 5, 0xFF0000));
  EXPECT_TRUE(PixelIs(list, 50, 29, 0x00FFFF));
  EXPECT_TRUE(PixelIs(list, 50, 30, 0x0000FF));
  EXPECT_TRUE(PixelIs(list, 50, 75, 0x00FF00));  // below the last item: the list's colour
  // The chosen item is drawn selected.
  drawn.clear();
  list->SetItemIndex(1);
  ASSERT_TRUE(Wait([&] {
    for (const TDrawn& d : drawn)
      if (d.Index == 1 && d.State.Contains(odSelected)) return true;
    return false;
  }));
  for (const TDrawn& d : drawn) EXPECT_EQ(d.State.Contains(odSelected), d.Index == 1);
  // A new width measures again; the heights stay what the owner says.
  measured.clear();
  list->SetWidth(90);
  EXPECT_EQ(list->ContentHeight(), 60);
  EXPECT_EQ(measured.size(), 3u);
}

TEST_F(FormControlsGui, AListOfThreeItemsOf16PixelsIs48PixelsHigh) {
  auto* list = Make<TListBox>(20, 20, 120, 48);
  list->SetBorderStyle(bsNone);
  list->SetStyle(lbOwnerDrawVariable);
  list->OnMeasureItem = [](TWinControl*, Integer, Integer& height, const TListItemCanvas&) { height = 16; };
  list->OnDrawItem = [](TWinControl*, Integer index, const TRect& rect, TOwnerDrawState, const TListItemCanvas& c) {
    HtFillRect(c.Handle(), rect, index % 2 ? 0x0000FF : 0xFF0000);
  };
  for (const char16_t* item : {u"a", u"b", u"c"}) list->AddItem(item);
  EXPECT_EQ(list->Height(), 48);
  EXPECT_EQ(list->ContentHeight(), 48);
  EXPECT_EQ(RectText(list->ItemRect(2)), "0,32,120,48");  // the full width: no scroll bar
  EXPECT_TRUE(PixelIs(list, 60, 47, 0xFF0000));
  EXPECT_TRUE(PixelIs(list, 60, 16, 0x0000FF));
  EXPECT_EQ(Pixel(list, 60, 48), kFormRGB);
  // A fourth item does not fit: the list scrolls, with a bar beside the items.
  list->AddItem(u"d");
  EXPECT_TRUE(Wait([&] { return list->ItemRect(0).Right < 120; }));
  list->SetTopIndex(1);
  EXPECT_EQ(list->TopIndex(), 1);
  EXPECT_EQ(list->ItemRect(1).Top, 0);
  // Inside a border the items start one pixel in.
  list->Clear();
  list->SetBorderStyle(bsSingle);
  list->AddItem(u"a");
  EXPECT_EQ(RectText(list->ItemRect(0)), "1,1,119,17");
}

TEST_F(FormControlsGui, ClicksAndKeysChooseListItems) {
  auto* list = Make<TListBox>(20, 20, 120, 100);
  list->SetItemHeight(20);
  for (const char16_t* item : {u"a", u"b", u"c", u"d"}) list->AddItem(item);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  ASSERT_TRUE(Placed(list));
  PointAt(list, 30, 50);  // the third item, inside the border
  XDoTool("click 1");
  ASSERT_TRUE(Wait([&] { return clicks == 1; }));
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Focused());
  XDoTool("key Down");
  ASSERT_TRUE(Wait([&] { return clicks == 2; }));
  EXPECT_EQ(list->ItemIndex(), 3);
  // Choices made by code raise nothing.
  list->SetItemIndex(0);
  list->SetItemIndex(9);
  EXPECT_EQ(list->ItemIndex(), -1);
  HtProcessMessages();
  EXPECT_EQ(clicks, 2);
  // Several at once.
  list->SetMultiSelect(true);
  list->PickItem(1);
  list->PickItem(3, TShiftState{ssCtrl});
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(1));
  EXPECT_FALSE(list->Selected(2));
  EXPECT_TRUE(list->Selected(3));
  list->PickItem(0, TShiftState{ssShift});  // from the last click's item to this one
  EXPECT_EQ(list->SelCount(), 4);
}

TEST_F(FormControlsGui, ANumberBoxHoldsItsValueInsideTheLimits) {
  auto* box = Make<TNumberBox>(20, 20, 150, 30);
  struct Case {
    TNumberBoxMode Mode;
    Integer Decimal;
    Double Min, Max;
    const char16_t* Set;
    const char16_t* Text;
    Double Value;
  };
  const Case cases[] = {
      {nbmInteger, 2, 0, 1000, u"5000", u"1000", 1000},      {nbmInteger, 2, 0, 1000, u"-3", u"0", 0},
      {nbmInteger, 2, 0, 0, u"-123456", u"-123456", -123456}, {nbmInteger, 2, 5, 0, u"1", u"5", 5},
      {nbmInteger, 2, 5, 0, u"99999", u"99999", 99999},      {nbmInteger, 2, 0, 0, u"7.6", u"8", 8},
      {nbmFloat, 2, 0, 0, u"3.14159", u"3.14", 3.14},        {nbmFloat, 2, 0, 0, u"2.50", u"2.5", 2.5},
      {nbmFloat, 2, 0, 0, u"1,5", u"1.5", 1.5},              {nbmCurrency, 2, 0, 0, u"2.5", u"2.50", 2.5},
      {nbmFloat, 3, -1, 1, u"-0.0004", u"0", 0},             {nbmInteger, 2, 0, 0, u"abc", u"", 0},
      {nbmInteger, 2, 10, 20, u"", u"", 10},                 {nbmInteger, 2, 0, 0, u"inf", u"", 0},
      {nbmInteger, 2, 0, 0, u" 42 ", u"42", 42},
  };
  for (const Case& c : cases) {
    box->SetMode(c.Mode);
    box->SetDecimal(c.Decimal);
    box->SetMinValue(c.Min);
    box->SetMaxValue(c.Max);
    box->SetText(c.Set);
    SCOPED_TRACE(std::string(c.Set, c.Set + std::char_traits<char16_t>::length(c.Set)));
    EXPECT_EQ(box->Text(), c.Text);
    EXPECT_DOUBLE_EQ(box->Value(), c.Value);
  }
  box->SetMinValue(0);
  box->SetMaxValue(0);
  box->SetValue(1e300);  // beyond every whole number a double holds exactly
  EXPECT_EQ(box->Value(), box->HighestValue());
  EXPECT_FALSE(box->HasLimits());
}

TEST_F(FormControlsGui, TypedNumbersBeyondTheLimitComeBackInside) {
  auto* box = Make<TNumberBox>(20, 20, 150, 30);
  box->SetMaxValue(1000);
  box->SetText(String());
  int changes = 0;
  box->OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(Placed(box));
  PointAt(box, 10, 10);
  box->SetFocus();
  XDoTool("type --delay 30 2000");
  ASSERT_TRUE(Wait([&] { return box->Text() == u"2000"; }));
  EXPECT_EQ(box->Value(), 1000);  // read inside the limits while it is typed
  XDoTool("key Return");
  EXPECT_TRUE(Wait([&] { return box->Text() == u"1000"; }));
  EXPECT_EQ(changes, 5);  // four keys and the value put inside
}

TFormatSettings DottedSettings() {
  TFormatSettings s = TFormatSettings::Invariant();
  s.DateSeparator = u'.';
  s.ShortDateFormat = u"dd/MM/yyyy";
  s.LongTimeFormat = u"hh:nn:ss";
  return s;
}

TEST_F(FormControlsGui, APickerWritesAndReadsItsTextWithTheFormatSettings) {
  auto* picker = Make<TDateTimePicker>(20, 20, 200, 30);
  // A new picker writes with the user's settings.
  EXPECT_EQ(picker->Text(), DateToStr(picker->DateTime(), FormatSettings()));
  picker->SetFormatSettings(DottedSettings());
  int changes = 0;
  picker->OnChange = [&](TObject*) { ++changes; };
  picker->SetDateTime(EncodeDateTime(2024, 5, 7, 15, 4, 9, 0));
  EXPECT_EQ(picker->Text(), u"07.05.2024");
  EXPECT_EQ(changes, 0);  // values set by code raise nothing
  // Typed text is read with the same settings; the time of day stays.
  EXPECT_TRUE(picker->EnterText(u"8.6.2024"));
  EXPECT_EQ(picker->Date(), EncodeDate(2024, 6, 8));
  EXPECT_NEAR(picker->Time(), EncodeTime(15, 4, 9, 0), 1e-9);
  EXPECT_EQ(picker->Text(), u"08.06.2024");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(picker->EnterText(u"31.02.2024"));
  EXPECT_EQ(picker->Text(), u"08.06.2024");  // the last value back
  EXPECT_EQ(changes, 1);
  // Limits.
  picker->SetMaxDate(EncodeDate(2024, 6, 1));
  EXPECT_EQ(picker->Date(), EncodeDate(2024, 6, 1));
  EXPECT_TRUE(picker->EnterText(u"01.01.2030"));
  EXPECT_EQ(picker->Text(), u"01.06.2024");
  // A time picker.
  picker->SetKind(dtkTime);
  EXPECT_EQ(picker->Text(), u"15:04:09");
  EXPECT_TRUE(picker->EnterText(u"7:30 PM"));
  EXPECT_EQ(picker->Text(), u"19:30:00");
  EXPECT_EQ(picker->Date(), EncodeDate(2024, 6, 1));
  EXPECT_FALSE(picker->DroppedDown());
}

TEST_F(FormControlsGui, TypingAndTheCalendarChangeADatePicker) {
  auto* picker = Make<TDateTimePicker>(20, 20, 220, 30);
  picker->SetFormatSettings(DottedSettings());
  picker->SetDate(EncodeDate(2024, 5, 7));
  int changes = 0, drops = 0;
  picker->OnChange = [&](TObject*) { ++changes; };
  picker->OnDropDown = [&](TObject*) { ++drops; };
  ASSERT_TRUE(Placed(picker));
  PointAt(picker, 10, 10);
  picker->SetFocus();
  XDoTool("key ctrl+a");
  XDoTool("type --delay 30 24.12.2025");
  XDoTool("key Return");
  ASSERT_TRUE(Wait([&] { return changes == 1; }));
  EXPECT_EQ(picker->Date(), EncodeDate(2025, 12, 24));
  picker->SetDroppedDown(true);
  EXPECT_TRUE(Wait([&] { return picker->DroppedDown() && drops == 1; }));
  picker->SetDroppedDown(false);
  EXPECT_TRUE(Wait([&] { return !picker->DroppedDown(); }));
}

TEST_F(FormControlsGui, AComboBoxKeepsItsItemsAsPlainText) {
  auto* combo = Make<TComboBox>(20, 20, 200, 30);
  combo->SetStyle(csDropDownList);
  combo->SetDropDownCount(20);
  int changes = 0, clicks = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->OnClick = [&](TObject*) { ++clicks; };
  combo->Items().Add(u"<b>bold</b> &amp;");
  combo->Items().Add(u"two");
  combo->AddItem(u"three");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), u"");
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->Text(), u"<b>bold</b> &amp;");  // as written, never read as markup
  combo->SetItemIndex(3);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetText(u"two");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 0);  // choices made by code raise nothing
  // The user's choice raises the events.
  combo->PickItem(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  combo->PickItem(2);
  EXPECT_EQ(changes, 2);
  // New items keep the choice; a list that no longer has the item chooses none.
  combo->Items().Add(u"four");
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->Items().Delete(3);
  combo->Items().Delete(2);
  EXPECT_EQ(combo->ItemIndex(), -1);
  // A field that takes typing keeps its choice across the change of style.
  combo->SetItemIndex(1);
  combo->SetStyle(csDropDown);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"two");
  combo->SetText(u"free text");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), u"free text");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(combo->DropDownCount(), 20);
}

TEST_F(FormControlsGui, AMemoKeepsLinesAndReportsEachChangeOnce) {
  auto* memo = Make<TMemo>(20, 20, 240, 120);
  std::vector<String> seen;
  memo->OnChange = [&](TObject*) { seen.push_back(memo->Text()); };
  memo->SetText(u"one\r\ntwo\rthree\n<b>four</b>");
  EXPECT_EQ(memo->Text(), u"one\ntwo\nthree\n<b>four</b>");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(memo->LineCount(), 4);
  EXPECT_EQ(memo->Lines(1), u"two");
  EXPECT_EQ(memo->Lines(3), u"<b>four</b>");
  EXPECT_EQ(memo->Lines(4), u"");
  memo->SetScrollBars(ssVertical);
  memo->SetMaxLength(5);
  EXPECT_EQ(memo->Text(), u"one\nt");
  memo->SetMaxLength(0);
  memo->SetText(String());
  seen.clear();
  ASSERT_TRUE(Placed(memo));
  PointAt(memo, 20, 20);
  memo->SetFocus();
  XDoTool("type --delay 30 ab");
  XDoTool("key Return");
  XDoTool("type --delay 30 c");
  ASSERT_TRUE(Wait([&] { return memo->Text() == u"ab\nc"; }));
  EXPECT_EQ(seen, (std::vector<String>{u"a", u"ab", u"ab\n", u"ab\nc"}));
}

TEST_F(FormControlsGui, TextControlsTakeTheHeightTheirFontNeedsOrTheOneTheyAreGiven) {
  auto* edit = Make<TEdit>(20, 20, 120, 40);
  edit->Font().SetHeight(-12);
  const Integer small = edit->Height();
  EXPECT_LT(small, 40);
  edit->Font().SetHeight(-24);
  EXPECT_GT(edit->Height(), small + 8);
  // A height set afterwards stays, small as it is: the part shrinks its padding and is clipped.
  edit->SetHeight(24 + 4);
  EXPECT_EQ(edit->Height(), 28);
  edit->SetColor(clLime);
  EXPECT_TRUE(PixelIs(edit, 60, 26, 0x00FF00));
  EXPECT_EQ(Pixel(edit, 60, 28), kFormRGB);
  edit->SetAutoSize(false);
  edit->Font().SetHeight(-11);
  EXPECT_EQ(edit->Height(), 28);
  // A number box, a picker and a combo box grow with their font too, by the growth of a line of text.
  for (TWinControl* c : {static_cast<TWinControl*>(Make<TNumberBox>(20, 80, 150, 10)),
                         static_cast<TWinControl*>(Make<TDateTimePicker>(20, 80, 150, 10)),
                         static_cast<TWinControl*>(Make<TComboBox>(20, 80, 150, 10))}) {
    SCOPED_TRACE(Utf16ToUtf8(c->ClassType()->ClassName()));
    c->Font().SetHeight(-12);
    const Integer before = c->Height();
    EXPECT_GT(before, 12);
    c->Font().SetHeight(-24);
    EXPECT_GE(c->Height(), before + 10);
    EXPECT_LE(c->Height(), before + 20);
  }
}

}  // namespace
}  // namespace ht

/*
 * Lets the user change the border, padding and corners of the image, table cell or block at the
 * caret, through a toolbar button and its drop-down panel. The button's UpdateState picks the
 * element and reads its style into the Current fields, which the panel shares through BorderItem.
 * A click in the panel changes those fields, updates the marks and writes the resulting CSS to the
 * element or to the selected cells. The element pointer is kept between clicks, so it has to pass
 * StillEditorElement before use, and RememberDocumentState has to follow each write.
 */
#include "edit_tools/border_items.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "base/color_values.h"
#include "base/graphics_routines.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "layout/text_element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/edit_dialogs.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextBorder)
HT_DEFINE_CLASS(THtEditContextBorderPanel)

namespace {

// A null element, a missing attribute and an empty one all give an empty string, so callers can
// compare the result without further tests.
String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

// An attribute as a whole number; False when it is absent or no number.
Boolean IntAttr(TElement* E, StringView Name, Integer& Value) {
  // The whole text must be a number: "12" passes, while "12px", "+5" and an empty value do not.
  // Value may have changed even when the result is False, as "12px" leaves 12 in it, so it is to
  // be used only after True.
  if (!E || !E->HasAttribute(Name)) return false;
  const std::string s = Utf16ToUtf8(E->GetAttribute(Name));
  const auto r = std::from_chars(s.data(), s.data() + s.size(), Value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

String Num(Integer V) { return Utf8ToUtf16(std::to_string(V)); }

// Halves round away from zero, so 2.5 gives 3. The limits keep the cast within Integer, and an
// infinite or undefined length counts as 0.
Integer Whole(Single V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<Integer>(std::clamp<double>(std::round(static_cast<double>(V)), -1e9, 1e9));
}

// Steps of the panel's "+" buttons saturate instead of overflowing.
Integer PlusTwo(Integer V) { return V > INT_MAX - 2 ? INT_MAX : V + 2; }

// ": ", the line style, the colour, the width: the value of one side's declaration.
String SideValue(TLineStyle Style, Cardinal Color, Integer Width) {
  // A style other than solid or dotted is written as dashed. The text starts with the colon
  // because the callers put the property name in front: "border-top" and a solid 2-pixel line give
  // "border-top: solid", the colour and "2px;".
  const char16_t* style = Style == lsSolid ? u" solid " : Style == lsDotted ? u" dotted " : u" dashed ";
  return u": " + String(style) + ARGBToHtmlColor(Color) + u" " + Num(Width) + u"px;";
}

// This table and kSides run in parallel, top, right, bottom, left, and are read with one index.
// The ids in UpdateChecks follow the same order, so a change to one has to be made in the others.
constexpr const char16_t* kSideNames[] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
constexpr THtBorderSide kSides[] = {bsTop, bsRight, bsBottom, bsLeft};

// The panel's controls are plain div elements, so their checked state is the pseudo-class in their
// style, which also drives the :checked rules. An element without a style counts as unchecked.
Boolean Checked(TElement* E) {
  TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
  return s && s->CurrentPC.Contains(pcChecked);
}

void SetChecked(TElement* E, Boolean Value) {
  if (TBaseElementStyle* s = E ? E->BaseStyle() : nullptr) s->ApplyPseudoClass(pcChecked, Value);
}

}  // namespace

// --- The button ---------------------------------------------------------------------------------------------------

TElement* THtEditContextBorder::StillEditorElement() {
  if (!EditorElement) return nullptr;
  auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  // The editor forgets the serial of every element deleted and of all at a reload; a new element at the same
  // address gets a new one. The address is only compared, never followed, until the serial matches.
  if (!ed || ed->ElementSerial(EditorElement) != FEditorElementSerial || !SameDocumentState()) {
    // Once dropped, the element stays dropped until the next UpdateState picks one again.
    EditorElement = nullptr;
    FEditorElementSerial = 0;
  }
  return EditorElement;
}

Boolean THtEditContextBorder::SameDocumentState() const {
  // The top record and both counts must equal the remembered ones. Any difference means the
  // history has moved since the last snapshot, so the kept element may no longer be the one the
  // user sees marked.
  auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  return ed && ed->History && ed->RedoHistory && ed->History->Last() == FHistoryTop &&
         ed->History->Count() == FHistoryCount && ed->RedoHistory->Count() == FRedoCount;
}

void THtEditContextBorder::RememberDocumentState() {
  auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr);
  if (!ed || !ed->History || !ed->RedoHistory) return;
  FHistoryTop = ed->History->Last();
  FHistoryCount = ed->History->Count();
  FRedoCount = ed->RedoHistory->Count();
}

void THtEditContextBorder::UpdateState() {
  // 1. The open panel follows; the element is found again.
  THtEditContextHTMLItem::UpdateState();
  // Cleared before the early returns below, so that a failed search leaves no element from an
  // earlier caret position. The Current fields are not reset on those returns and keep their last
  // values.
  EditorElement = nullptr;
  FEditorElementSerial = 0;
  THtmlEditor* ed = Editor();
  // 2. The selection's top element stands for the caret's, unless it is the whole document.
  TElement* cur = ed->Current();
  if (!cur) return;
  THtDocument* doc = ed->Doc();
  TElement* body = doc ? doc->Body() : nullptr;
  TElement* c = cur;
  TDocSelection* sel = ed->Selection();
  if (sel && !sel->Empty()) {
    TElement* top = sel->TopElement();
    if (top && top != static_cast<TElement*>(doc) && top != body) c = top;
  }
  // 3. An image, else the cell around.
  TElement* found = nullptr;
  // The image test looks at the caret's element, not at the selection's top element, so an image
  // at the caret wins even inside a wider selection.
  if (cur->Tag() == u"img") {
    found = cur;
  } else {
    // The nearest cell above is preferred to a block inside it: with the caret in a paragraph of a
    // td, the td gets the border.
    for (TElement* p = c->Parent(); p && !found; p = p->Parent())
      if (p->Tag() == u"td" || p->Tag() == u"th") found = p;
  }
  // 4. Else the block itself or the one around it.
  if (!found) {
    if (!Is<TTextElement>(c) && editor_tree::IsBlockLike(c))
      found = c;
    else
      found = static_cast<TElement*>(c->NearestBlockParent());
  }
  // 5. The body is never edited here.
  if (!found || found == body || found == static_cast<TElement*>(doc)) return;
  TBaseElementStyle* st = found->BaseStyle();
  if (!st) return;
  // Set only after the body and style checks. The serial and the history snapshot are taken
  // together with it, since StillEditorElement tests the pointer against both.
  EditorElement = found;
  FEditorElementSerial = ed->ElementSerial(found);
  RememberDocumentState();
  // 6. Defaults.
  CurrentLineWidth = 1;
  CurrentLinerStyle = lsSolid;
  // -1 means unknown: BorderCSS then writes no padding or radius, and the element keeps what it
  // has.
  CurrentPadding = -1;
  CurrentRadius = -1;
  CurrentColor = 0xFF000000u;
  // 7. One padding when all four agree.
  Integer lo = 1000, hi = 0;
  // Values are rounded before they are compared. Paddings of 5 on all sides give lo = hi = 5 and
  // are taken over; 5, 10, 5, 10 give 5 and 10 and stay unknown. As lo starts at 1000, a common
  // padding above that stays unknown too.
  for (Single v : {st->PaddingTopPx(), st->PaddingRightPx(), st->PaddingBottomPx(), st->PaddingLeftPx()}) {
    lo = std::min(lo, Whole(v));
    hi = std::max(hi, Whole(v));
  }
  if (lo == hi) CurrentPadding = lo;
  // 8. The largest corner.
  CurrentRadius = std::max(-1, st->MaxBorderRadius());
  // 9. Without a border no side is chosen.
  if (!st->BorderPresent()) {
    // The defaults stay in force, so the first side the user picks gets a solid black line of one
    // pixel.
    CurrentBorder = THtBorderSides();
    return;
  }
  // 10. The widest side.
  CurrentLineWidth = 1;
  // The panel holds one width for all sides: 1, 3, 0 and 2 give 3. Starting at 1 keeps a line
  // thinner than a pixel visible.
  for (Single v : {st->BorderTopWidthPx(), st->BorderRightWidthPx(), st->BorderBottomWidthPx(), st->BorderLeftWidthPx()})
    CurrentLineWidth = std::max(CurrentLineWidth, Whole(v));
  // 11. Style and colour of the first side with a line.
  const TLineStyle styles[] = {st->BorderTopStyle(), st->BorderRightStyle(), st->BorderBottomStyle(),
                               st->BorderLeftStyle()};
  // The width may come from another side than the style and colour. A dotted 1-pixel top with a
  // solid 4-pixel left reads as dotted, 4 pixels, in the top's colour.
  for (int i = 0; i < 4; ++i)
    if (styles[i] != lsNone) {
      CurrentLinerStyle = styles[i];
      CurrentColor = i == 0   ? st->BorderTopColor()
                     : i == 1 ? st->BorderRightColor()
                     : i == 2 ? st->BorderBottomColor()
                              : st->BorderLeftColor();
      break;
    }
}

String THtEditContextBorder::SidesCSS() {
  // Lists just the chosen sides and is empty when there are none, which Render uses to draw a
  // dotted placeholder. BorderCSS differs in that it also switches the other sides off.
  const String side = SideValue(CurrentLinerStyle, CurrentColor, CurrentLineWidth);
  String css;
  for (int i = 0; i < 4; ++i)
    if (CurrentBorder.Contains(kSides[i])) css += kSideNames[i] + side;
  return css;
}

String THtEditContextBorder::Render() {
  Id = u"border";
  UpdateState();
  const String sides = SidesCSS();
  return u"<style>.box {display: inline-block; box-sizing:border-box;height:15px;width:15px;position: absolute;top:5px;" +
         String(sides.empty() ? u"border:dotted silver 1px;" : u"") + sides +
         u"}</style><div id=\"border\" title=\"" + EscapeHTML(Localize(u"Border style", String())) +
         u"\" class=\"ecbutton fade down\" style=\"padding-right:14px; \"><div class=\"box\"></div>&nbsp;</div>";
}

void THtEditContextBorder::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  // The panel finds its way back to this button through its owner's parent, in FindBorderItem.
  ShowSubmenu(Sender, THtEditContextBorderPanel::ClassRef(), 600);
}

// --- The panel ----------------------------------------------------------------------------------------------------

void THtEditContextBorderPanel::FindBorderItem() {
  // Without a parent item the panel still renders, but its clicks change nothing. A parent of
  // another class raises an error instead.
  THtEditContextItem* parent = FOwner ? FOwner->FParent : nullptr;
  if (!parent) {
    BorderItem = nullptr;
    return;
  }
  BorderItem = dynamic_cast<THtEditContextBorder*>(parent);
  if (!BorderItem) RaiseInvalidCast();
}

String THtEditContextBorderPanel::Render() {
  FindBorderItem();
  const Cardinal b = HtmlColorToARGB(u"btnface");
  const Cardinal l = LightenColor(b, 10), d = DarkenColor(b, 10);
  const String crlf = u"\r\n";
  // 1. The shared rules and the buttons' gradient.
  String html =
      u"<style>body {min-height: 192px; font-size: 13px; } .x {border: dotted silver 1px; width:20px; height: 20px; "
      u"position: absolute;}" + crlf +
      u".x:hover, .lt:hover, .ma:hover {background: #ffea70; border-color: darkorange}" + crlf +
      u".x:active, .lt:active, .ma:active {background: #ffef90; padding: 1px 1px}" + crlf +
      u".ma {position: absolute; border: solid menu 1px; color: btntext}" + crlf +
      u".lt {width: 60px; height: 10px; position: absolute; border-left: none; border-top: none; border-right: none; "
      u"border-color: silver; border-width: 1px;}" + crlf + u".s  {box-shadow: 0 0 1 #ccc}" + crlf +
      u".x, .ma {background: linear-gradient(to bottom, " + ARGBToHtmlColor(l) + u"," + ARGBToHtmlColor(b) +
      u" 50%," + ARGBToHtmlColor(d) + u" 100%); }";
  // 2. The side boxes and the checked marks.
  for (const char16_t* rule :
       {u"#all {border: solid silver 2px;}", u"#none {border: dotted silver 1px;}",
        u"#left {border-left: solid silver 2px;}", u"#top {border-top: solid silver 2px;}",
        u"#right {border-right: solid silver 2px;}", u"#bottom {border-bottom: solid silver 2px;}",
        u"#all:checked {border: solid darkorange 2px}", u"#none:checked {border: dotted darkorange 1px}",
        u"#left:checked {border-left: solid darkorange 2px;}", u"#top:checked {border-top: solid darkorange 2px;}",
        u"#right:checked {border-right: solid darkorange 2px;}",
        u"#bottom:checked {border-bottom: solid darkorange 2px;}", u".lt:checked {border-color: darkorange}",
        u".ma:checked {border-color: darkorange; color: darkorange} </style>"})
    html += String(rule) + crlf;
  // 3. The controls. The 5-pixel line repeats the id "s4"; the clicks go by the attributes, not the ids.
  static constexpr const char16_t* kControls[] = {
      u"<div id=\"all\" bs=\"15\" set=\"true\" class=\"x s\" style=\"left: 20px; top: 5px; \"></div>",
      u"<div id=\"none\" bs=\"0\" set=\"true\" class=\"x s\" style=\"left: 54px; top: 6px; \"></div>",
      u"<div id=\"left\" bs=\"3\" class=\"x\" style=\"left: 10px; top: 70px;\" ></div>",
      u"<div id=\"top\" bs=\"0\" class=\"x\" style=\"left: 39px; top: 52px;\" ></div>",
      u"<div id=\"right\" bs=\"1\" class=\"x\" style=\"left: 68px; top: 70px;\" ></div>",
      u"<div id=\"bottom\" bs=\"2\" class=\"x\" style=\"left: 39px; top: 88px;\" ></div>",
      u"<div id=\"s1\" ls=\"2\" w=\"1\" class=\"lt\" style=\"border-bottom-style: solid; left: 119px; top: 5px;\" "
      u"></div>",
      u"<div id=\"s2\" ls=\"2\" w=\"2\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 2px; left: "
      u"119px; top: 20px;\" ></div>",
      u"<div id=\"s3\" ls=\"2\" w=\"3\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 3px; left: "
      u"119px; top: 35px;\" ></div>",
      u"<div id=\"s4\" ls=\"2\" w=\"4\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 4px; left: "
      u"119px; top: 50px;\" ></div>",
      u"<div id=\"s4\" ls=\"2\" w=\"5\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 5px; left: "
      u"119px; top: 65px;\" ></div>",
      u"<div id=\"d1\" ls=\"3\" w=\"1\" class=\"lt\" style=\"border-bottom-style: dotted; left: 119px; top: 80px;\" "
      u"></div>",
      u"<div id=\"a1\" ls=\"4\" w=\"1\" class=\"lt\" style=\"border-bottom-style: dashed; left: 119px; top: 95px;\" "
      u"></div>",
      u"<div id=\"m1\" p=0 class=\"ma\" style=\"padding: -2px 2px; left: 11px; top: 141px;\" >A</div>",
      u"<div id=\"m2\" p=2 class=\"ma\" style=\"padding: -1px 3px; left: 34px; top: 139px;\" >A</div>",
      u"<div id=\"m3\" p=5 class=\"ma\" style=\"padding: 1px 5px; left: 60px; top: 135px;\" >A</div>",
      u"<div id=\"m4\" p=8 class=\"ma\" style=\"padding: 3px 6px; left: 90px; top: 131px;\" >A</div>",
      u"<div id=\"m5\" p=12 class=\"ma\" style=\"padding: 6px 8px; left: 122px; top: 125px;\" >A</div>",
      u"<div id=\"mp\" class=\"ma s\" style=\"color: gray; padding: 0px 6px; left: 159px; top: 127px;border: none; "
      u"border-radius: 9px;font-size: 18px\" >+</div>",
      u"<div id=\"r1\" r=0 class=\"ma\" style=\"padding: 0 3; left: 11px; top: 165px;\" >R</div>",
      u"<div id=\"r2\" r=3 class=\"ma\" style=\"padding: 0 3; left: 39px; top: 165px; border-radius: 3px;\" >R</div>",
      u"<div id=\"r3\" r=5 class=\"ma\" style=\"padding: 0 3; left: 67px; top: 165px; border-radius: 5px;\" >R</div>",
      u"<div id=\"r4\" r=7 class=\"ma\" style=\"padding: -1 4 1 4; left: 94px; top: 165px; border-radius: 7px;\" "
      u">R</div>",
      u"<div id=\"r5\" r=9 class=\"ma\" style=\"padding: -1 5 1 5; left: 124px; top: 165px; border-radius: 9px;\" "
      u">R</div>",
      u"<div id=\"rp\" class=\"ma s\" style=\"color: btntext; padding: 0px 6px; left: 159px; top: 161px;border: none; "
      u"border-radius: 9px;font-size: 18px\" >+</div>"};
  // The attributes carry the meaning of a control. "bs" is a side number, or with set="true" a bit
  // mask: 15 is 1 + 2 + 4 + 8, all four sides, and 0 is none. "ls" has to match the number of the
  // TLineStyle value and goes with the width "w"; "p" is a padding and "r" a radius. UpdateChecks
  // and OnAnyClick both read them, so a new sample needs no code of its own.
  for (const char16_t* c : kControls) {
    html += String(c) + crlf;
    if (String(c).rfind(u"<div id=\"m5\"", 0) == 0) html += crlf;
  }
  // The colour column.
  html += u"<div style=\"border-left: solid menubar 1px; padding-left: 10px; position: absolute; left: 190px; top:0; "
          u"width: 200px; height: 190px;\">" +
          ColorsHTML() + u"</div>" + crlf;
  return html;
}

void THtEditContextBorderPanel::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  UpdateChecks();
}

Boolean THtEditContextBorderPanel::ChooseColor(TElement* Sender) {
  // False tells the caller to stop without applying anything. The chosen colour is left in
  // SelectedColor, and OnAnyClick copies it to CurrentColor.
  if (!BorderItem) return false;
  const String id = Attr(Sender, u"id");
  if (id == u"c") {
    if (TBaseElementStyle* s = Sender->BaseStyle()) BorderItem->SelectedColor = s->BackgroundColor();
    return true;
  }
  if (id == u"other") {
    // The dialog starts from the colour picked last, not from the line's current one. The alpha is
    // then forced to opaque.
    Cardinal color = BorderItem->SelectedColor;
    TObject* ed = FOwner ? FOwner->FEditor : nullptr;
    if (!HtColorDialog(color, dynamic_cast<TWinControl*>(ed))) return false;
    BorderItem->SelectedColor = 0xFF000000u | color;
    return true;
  }
  return true;
}

void THtEditContextBorderPanel::UpdateChecks() {
  FindBorderItem();
  THtDocument* doc = Document();
  if (!BorderItem || !doc) return;
  THtEditContextBorder& b = *BorderItem;
  static constexpr const char16_t* kIds[] = {u"top", u"right", u"bottom", u"left"};
  for (int i = 0; i < 4; ++i) SetChecked(FindElementById(doc, kIds[i]), b.CurrentBorder.Contains(kSides[i]));
  // Both marks need an exact match, so with one, two or three sides chosen neither is set.
  SetChecked(FindElementById(doc, u"all"), b.CurrentBorder == THtBorderSides{bsTop, bsRight, bsBottom, bsLeft});
  SetChecked(FindElementById(doc, u"none"), b.CurrentBorder == THtBorderSides());
  if (TElement* body = doc->Body())
    for (Integer i = 0; i < body->Count(); ++i) {
      // Only direct children of the body are visited, so a sample placed inside another element
      // would get no mark.
      auto* e = dynamic_cast<TElement*>(body->GetNode(i));
      if (!e || Is<TTextElement>(e)) continue;
      // A line sample is marked when width and style both match. A dashed line of 2 pixels marks
      // none, because the dashed sample has w="1"; likewise a padding of 7 matches no "p".
      if (e->HasAttribute(u"w"))
        SetChecked(e, Attr(e, u"w") == Num(b.CurrentLineWidth) &&
                          Attr(e, u"ls") == Num(static_cast<Integer>(b.CurrentLinerStyle)));
      else if (e->HasAttribute(u"p"))
        SetChecked(e, Attr(e, u"p") == Num(b.CurrentPadding));
      else if (e->HasAttribute(u"r"))
        SetChecked(e, Attr(e, u"r") == Num(b.CurrentRadius));
    }
  doc->Refresh();
}

void THtEditContextBorderPanel::OnAnyClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  // 1. Only controls with an id take part.
  THtEditContextHTMLItem::OnAnyClick(Sender, Button, Shift);
  if (Attr(Sender, u"id").empty()) return;
  FindBorderItem();
  if (!BorderItem) return;
  THtEditContextBorder& b = *BorderItem;
  const String id = Attr(Sender, u"id");
  const Boolean fixedSet = Attr(Sender, u"set") == u"true";
  Integer v = 0;
  // The marks come from the last UpdateChecks and so tell whether the click switches something
  // off. A checked line, padding or radius sample changes no field here, but its values are still
  // applied again below.
  if (Checked(Sender)) {
    // 2. A checked set box stays as it is; a checked side goes.
    if (fixedSet) return;
    if (IntAttr(Sender, u"bs", v) && v >= 0 && v <= 7) b.CurrentBorder.Exclude(static_cast<THtBorderSide>(v));
  } else {
    // 3. Sides: a whole set, or one side more.
    if (IntAttr(Sender, u"bs", v)) {
      // The mask replaces the whole choice, while a single side is added to it. The range test
      // keeps the cast within what the set can hold.
      if (fixedSet)
        b.CurrentBorder = THtBorderSides::FromRaw(static_cast<uint8_t>(v & 15));
      else if (v >= 0 && v <= 7)
        b.CurrentBorder.Include(static_cast<THtBorderSide>(v));
    }
    // 4. The values a control carries.
    if (IntAttr(Sender, u"w", v) && v >= 0) b.CurrentLineWidth = v;
    // A line style or width alone chooses no side. With no side chosen it is kept in the fields
    // and shows once a side is clicked.
    if (IntAttr(Sender, u"ls", v) && v >= 0 && v <= static_cast<Integer>(lsOutset))
      b.CurrentLinerStyle = static_cast<TLineStyle>(v);
    if (IntAttr(Sender, u"p", v) && v >= 0) b.CurrentPadding = v;
    if (IntAttr(Sender, u"r", v) && v >= 0) b.CurrentRadius = v;
    // 5. The "+" buttons (an unknown value, -1, becomes 1).
    if (id == u"mp") b.CurrentPadding = PlusTwo(b.CurrentPadding);
    // From 7 this gives 9, which matches the last sample and which BorderCSS writes as 50%.
    if (id == u"rp") b.CurrentRadius = PlusTwo(b.CurrentRadius);
    // 6. Colours: a swatch or the dialog; a cancelled dialog changes nothing.
    if (id == u"c" || id == u"other") {
      if (!ChooseColor(Sender)) return;
      b.CurrentColor = b.SelectedColor;
    }
    // 7. The automatic colour.
    if (id == u"auto") b.CurrentColor = 0xFF000000u;
  }
  // 8. The marks follow, then the element.
  if (Document()) UpdateChecks();
  ApplyBorder();
}

String THtEditContextBorderPanel::BorderCSS() {
  if (!BorderItem) return String();
  THtEditContextBorder& b = *BorderItem;
  const String side = SideValue(b.CurrentLinerStyle, b.CurrentColor, b.CurrentLineWidth);
  // Sides that are not chosen are written as none, since leaving them out would keep a line the
  // element already has. With only the top chosen, the text holds one line and three "none"
  // declarations.
  String css;
  // 1. Every side: its line, or none.
  for (int i = 0; i < 4; ++i) css += kSideNames[i] + (b.CurrentBorder.Contains(kSides[i]) ? side : u": none;");
  // 2. The padding; a list keeps its left padding, which holds its indentation.
  if (b.CurrentPadding != -1) {
    // Without an element the tag is empty and the plain form is used: a padding of 5 gives
    // "padding: 5px 5px;".
    TElement* e = b.EditorElement;
    const String p = Num(b.CurrentPadding);
    const String tag = e ? e->Tag() : String();
    if (tag == u"ul" || tag == u"ol" || tag == u"dd")
      css += u"padding-top:" + p + u"px;padding-right:" + p + u"px;padding-bottom:" + p + u"px;";
    else
      css += u"padding: " + p + u"px " + p + u"px;";
  }
  // 3. The corners; 9 and more round them fully.
  if (b.CurrentRadius != -1)
    css += b.CurrentRadius <= 8 ? u"border-radius: " + Num(b.CurrentRadius) + u"px;" : String(u"border-radius: 50%;");
  return css;
}

void THtEditContextBorderPanel::ApplyBorder() {
  if (!BorderItem) return;
  // An element deleted since (by an undo, a deletion, a reload) is dropped: only the marks changed.
  TElement* e = BorderItem->StillEditorElement();
  if (!e) return;
  THtmlEditor* ed = Editor();
  TDocSelection* sel = ed->Selection();
  // Built after the check above, because BorderCSS reads the tag of EditorElement to choose the
  // form of the padding.
  const String css = BorderCSS();
  // In cell mode the CSS goes to the whole selection, though the form of its padding still follows
  // EditorElement. Otherwise it goes to that element alone.
  if (!sel || sel->Empty() || !sel->CellMode) {
    ed->DocChanged(e, eopOther, true);
    e->AddCSS(css, true, 0);
  } else {
    ed->DocChanged(sel->TopElement(), eopOther, true);
    ed->SetSelectionCSS(css);
  }
  // Taken after the write, so that what the calls above did to the history counts as known.
  // Without it the next click in the open panel could find a different history, drop the element
  // and change only the marks.
  BorderItem->RememberDocumentState();
  if (THtDocument* d = ed->Doc()) d->Refresh();
  ed->Repaint();
}

}  // namespace ht

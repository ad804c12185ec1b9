/*
 * Implements the toolbar buttons for character formatting: style toggles, colours, font family and
 * font size. The editor's TextStyle is the shared state: the buttons read it to show the current
 * setting and write it to change the text. A button with a submenu names the class of its content
 * in Render. Hovering over an entry applies it as a preview and sets FDocumentChanged; a click
 * closes the submenu first, which takes the preview back, and then applies the choice. The
 * UpdateState methods run often, so those that write a face leave it alone when it already shows
 * the value.
 */
#include "edit_tools/character_items.h"

#include "editor/core/editor_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "canvas/canvas.h"
#include "canvas/fonts.h"
#include "css/css_computed_style.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/system_info.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextToggle)
HT_DEFINE_CLASS(THtEditContexBold)
HT_DEFINE_CLASS(THtEditContextItalic)
HT_DEFINE_CLASS(THtEditContextUnderline)
HT_DEFINE_CLASS(THtEditContexStrike)
HT_DEFINE_CLASS(THtEditContextColor)
HT_DEFINE_CLASS(THtEditContextTextColor)
HT_DEFINE_CLASS(THtEditContextBGColor)
HT_DEFINE_CLASS(THtEditContextFontList)
HT_DEFINE_CLASS(THtEditContextFont)
HT_DEFINE_CLASS(THtEditContextFontFlex)
HT_DEFINE_CLASS(THtEditContextFontSizeList)
HT_DEFINE_CLASS(THtEditContextFontSize)

namespace {

// A family name wider than 140 pixels is cut off instead of widening the button or wrapping to a
// second line.
constexpr const char16_t* kFontFaceStyle =
    u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: nowrap;}</style>";

// Accepts nil. A missing attribute and an empty one both give an empty string, so callers can
// compare the result directly.
String Attr(TElement* E, StringView Name) {
  return E && E->HasAttribute(Name) ? E->GetAttribute(Name) : String();
}

// Writes the low 24 bits, highest digit first, and drops the alpha byte: 0xFF336699 gives
// "336699". The shift runs from 20 down to 0 in steps of 4.
String Hex6(Cardinal C) {
  char buf[6];
  for (int i = 0; i < 6; ++i) buf[i] = "0123456789abcdef"[(C >> (20 - 4 * i)) & 0xF];
  return Utf8ToUtf16(std::string(buf, 6));
}

void RepaintToolbar(THtEditContextItem* Item) {
  if (THtDocument* d = Item->Document()) d->NeedRepaint = true;
}

}  // namespace

// Gives at most one decimal and none for a whole size: 10.5 stays "10.5", while 11.96 is rounded
// to 120 tenths and shown as "12".
String FormatPointSize(Single Points) {
  // In the default rounding mode a tie goes to the even tenth: 7.25 is 72.5 tenths, becomes 72 and
  // is shown as "7.2".
  const double tenths = std::nearbyint(static_cast<double>(Points) * 10.0);
  // Room for the largest single written out whole (39 digits), its sign and one decimal.
  char buf[64];
  // Beyond 2^53 tenths a double has no fraction left to round: the value is written as it stands.
  const double value = std::fabs(tenths) < 9007199254740992.0 ? tenths / 10.0 : static_cast<double>(Points);
  // to_chars ignores the locale, so the decimal sign is a point everywhere and the ".0" test below
  // holds.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
  if (r.ec != std::errc()) return u"0";
  std::string s(buf, r.ptr);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  // A tiny negative value such as -0.04 rounds to minus zero, is written "-0.0" and loses its
  // decimal above. The sign is dropped here.
  if (s == "-0") s = "0";
  return Utf8ToUtf16(s);
}

// --- Toggles ------------------------------------------------------------------------------------------------------

void THtEditContextToggle::OnClick(TElement*, TMouseButton, TShiftState) { SetFlag(!Flag()); }

// The pressed look is taken from the editor's style each time and not kept in the button, so it
// follows the caret as well as clicks. OnClick likewise inverts what Flag reports at that moment.
void THtEditContextToggle::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  SetActive(Flag());
}

String THtEditContexBold::Render() {
  // Id equals the id attribute in the markup returned below. The other buttons here keep the same
  // pairing, so change both together.
  Id = u"bold";
  return u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>";
}
Boolean THtEditContexBold::Flag() { return Editor()->TextStyle.fBold; }
void THtEditContexBold::SetFlag(Boolean V) { Editor()->TextStyle.SetBold(V); }

String THtEditContextItalic::Render() {
  Id = u"italic";
  return u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>";
}
Boolean THtEditContextItalic::Flag() { return Editor()->TextStyle.fItalic; }
void THtEditContextItalic::SetFlag(Boolean V) { Editor()->TextStyle.SetItalic(V); }

String THtEditContextUnderline::Render() {
  Id = u"underline";
  return u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>";
}
Boolean THtEditContextUnderline::Flag() { return Editor()->TextStyle.fUnderline; }
void THtEditContextUnderline::SetFlag(Boolean V) { Editor()->TextStyle.SetUnderline(V); }

String THtEditContexStrike::Render() {
  Id = u"strike";
  return u"<div id=\"strike\" class=\"ecbutton fade\"><s>S</s></div>";
}
Boolean THtEditContexStrike::Flag() { return Editor()->TextStyle.fStrikeout; }
void THtEditContexStrike::SetFlag(Boolean V) { Editor()->TextStyle.SetStrikeout(V); }

// --- Colours ------------------------------------------------------------------------------------------------------

String THtEditContextColor::Render() { return ColorsHTML(); }

String THtEditContextTextColor::Render() {
  // The submenu's class is set while rendering; its content is the palette from
  // THtEditContextColor. The inner div "textcolor-color" is the bar that UpdateState looks up by
  // that id.
  FSubmenuClass = THtEditContextColor::ClassRef();
  Id = u"textcolor";
  return u"<div id=\"textcolor\" class=\"ecbutton down fade\" style=\"position: relative\"><div id=\"textcolor-color\" "
         u"style=\"position:absolute; bottom: 2px; width: 50%;  height: 3px; background:red\"></div>A</div>";
}

void THtEditContextTextColor::UpdateState() {
  THtDocument* d = Document();
  TElement* bar = FindElementById(d, u"textcolor-color");
  if (!bar) return;
  // A caret move that keeps the colour leaves the bar, its style and the toolbar's paint alone.
  const String css = u"background: #" + Hex6(Editor()->TextStyle.fColor);
  // The style reads back with a closing semicolon, which is why one is added for the comparison.
  // If the texts differ in any way, the bar is simply written again.
  if (bar->VirtualSelfStyle() == css + u";") return;
  bar->CSS(css);
  RepaintToolbar(this);
}

void THtEditContextTextColor::ApplyColor(Cardinal ARGB) { Editor()->TextStyle.SetColor(ARGB); }

void THtEditContextTextColor::OnSubmenuElementEnter(TElement* Sender) {
  // The palette's swatches are recognised by the id "c", which they share. The colour comes from
  // the swatch's computed background, so what is applied is what the user sees.
  if (Attr(Sender, u"id") != u"c") return;
  TBaseElementStyle* s = Sender->BaseStyle();
  if (!s) return;
  FDocumentChanged = true;
  ApplyColor(s->BackgroundColor());
}

void THtEditContextTextColor::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  const String id = Attr(Sender, u"id");
  if (id == u"c") {
    TBaseElementStyle* s = Sender->BaseStyle();
    // Read before HideSubmenu, because Sender belongs to the submenu that is about to close.
    const Cardinal color = s ? s->BackgroundColor() : 0;
    // Closing puts back any preview; the colour then goes in as the editor's own undo step.
    HideSubmenu();
    ApplyColor(color);
  } else if (id == u"other") {
    HideSubmenu();
    // The dialog starts from the current text colour with the alpha byte forced to opaque, and its
    // answer is forced the same way: 0x00336699 goes in as 0xFF336699. Cancelling writes nothing.
    Cardinal color = 0xFF000000u | (Editor()->TextStyle.fColor & 0xFFFFFFu);
    if (HtColorDialog(color, Editor())) ApplyColor(0xFF000000u | color);
  }
}

String THtEditContextBGColor::Render() {
  FSubmenuClass = THtEditContextColor::ClassRef();
  Id = u"bgcolor";
  return u"<div id=\"bgcolor\" class=\"ecbutton down fade\" title=\"" + Localize(u"Background", String()) +
         u"\" style=\"position: relative;width:16px\"><div id=\"bgcolor-color\" style=\"position:absolute; top: "
         u"25%; width: 17px; height: 17px; left: 2px; border-radius: 50%; text-align: center; "
         u"padding-left:1px;background: infobk\">A</div>&nbsp;</div>";
}

void THtEditContextBGColor::ApplyColor(Cardinal ARGB) { Editor()->TextStyle.SetBgColor(ARGB); }

// --- Font family --------------------------------------------------------------------------------------------------

namespace {

String FontFace(const String& Style) {
  // The no-break space gives the box the height of a line until UpdateState puts a name in.
  // UpdateState finds the box as the first child tag of "font", so no other element may come
  // before it.
  return String(kFontFaceStyle) + u"<div id=\"font\" class=\"ecbutton down fade\" style=\"" + Style +
         u"\"><div class=\"fontname\">&nbsp;</div></div>";
}

}  // namespace

String THtEditContextFont::Render() {
  Id = u"font";
  FSubmenuClass = THtEditContextFontList::ClassRef();
  return FontFace(u"border: solid btnface 1px; min-width: 110px; text-align: left; ");
}

String THtEditContextFontFlex::Render() {
  Id = u"font";
  FSubmenuClass = THtEditContextFontList::ClassRef();
  // The width is judged once and remembered, so that FRenderedNarrow describes exactly the markup
  // returned here.
  const Boolean narrow = Narrow();
  FRenderedNarrow = narrow;
  return FontFace(String(narrow ? u"width:auto;min-width: 50px;" : u"min-width:110px;") +
                  u"border:solid btnface 1px; padding-right:14px; text-align: left; ");
}

Boolean THtEditContextFontFlex::Narrow() {
  // Narrow only when the owner allows collapsing and the editor is below 1000 pixels, scaled to
  // the screen. Without an owner the wide face is used.
  return FOwner && FOwner->AllowCollapse && Editor()->Width() < ScaleToScreen(1000);
}

// False once the editor's width has crossed the limit since the last Render, which means the face
// no longer fits and has to be rendered again.
Boolean THtEditContextFontFlex::FaceUnchanged() { return Narrow() == FRenderedNarrow; }

void THtEditContextFont::UpdateState() {
  TElement* face = FindElementById(Document(), u"font");
  if (face)
    if (auto* box = dynamic_cast<TElement*>(face->FirstChildTag())) {
      // The name is the document's text, never markup; a name already shown is not parsed in again.
      const String text = EscapeHTML(Editor()->TextStyle.fFontName);
      // Both sides are in escaped form: a font called "A&B" is compared as "A&amp;B". Comparing
      // the raw name would never match for such fonts and would parse it in on every update.
      if (box->GetInnerHTML() == text) return;
      box->SetInnerHTML(text);
    }
  RepaintToolbar(this);
}

void THtEditContextFont::OnSubmenuElementEnter(TElement* Sender) {
  // The "..." entry has no name attribute, so hovering over it previews nothing.
  if (!Sender || !Sender->HasAttribute(u"name")) return;
  FDocumentChanged = true;
  Editor()->TextStyle.SetFontName(Sender->GetAttribute(u"name"));
}

void THtEditContextFont::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!Sender) return;
  if (Sender->HasAttribute(u"name")) {
    // Copied out before the submenu closes, since Sender is one of its elements.
    const String name = Sender->GetAttribute(u"name");
    HideSubmenu();
    Editor()->SetFocus();
    Editor()->TextStyle.SetFontName(name);
    UpdateState();
  } else if (Attr(Sender, u"id") == u"expand" && FSubmenu && FSubmenu->Count() > 0) {
    // This branch keeps the submenu open: the list item is switched to all families and its HTML
    // replaces the content of the same window.
    if (auto* list = dynamic_cast<THtEditContextFontList*>(FSubmenu->Items(0))) list->Expanded = true;
    THtFloatWindow* w = FSubmenu->FWindow.get();
    if (w && w->Panel()) {
      TStringList lines;
      lines.SetText(FSubmenu->Render(String()));
      w->Panel()->SetHTML(lines);
      if (THtFloatForm* f = w->Form()) {
        // The window grows to at least 600 but not past the bottom of the screen. With its top at
        // 700 on a screen 1080 high, a height of 300 becomes 380.
        const Integer h = std::min(std::max(f->Height(), 600), ScreenHeight() - f->Top());
        f->SetBounds(f->Left(), f->Top(), f->Width(), h);
      }
    }
  }
}

String THtEditContextFontList::Render() {
  // 1. The families in use (at most eight) and six common ones, or every installed family.
  TStringList names;
  THtDocument* doc = nullptr;
  // Without an owner or an editor there is no canvas class to ask, and the list holds just the six
  // common families.
  if (auto* ed = dynamic_cast<THtmlEditor*>(FOwner ? FOwner->FEditor : nullptr)) doc = ed->Doc();
  THtCanvasClass cls = doc ? doc->CanvasClass() : nullptr;
  if (Expanded) {
    if (cls) cls->GetFonts(names);
  } else {
    if (cls)
      if (THtFontCollection* fc = cls->SharedFontCollection()) fc->GetFontFamilies(names);
    while (names.Count() > 8) names.Delete(names.Count() - 1);
    // A common family already in use is not added twice, so the short list has between 6 and 14
    // names.
    for (const char16_t* f : {u"Arial", u"Courier New", u"Times New Roman", u"Tahoma", u"Verdana", u"Calibri"})
      if (names.IndexOf(f) < 0) names.Add(f);
  }
  // 2. In text order, ignoring case.
  std::vector<String> sorted;
  for (Integer i = 0; i < names.Count(); ++i) sorted.push_back(names[i]);
  // Names that differ only in case compare as equal, and the stable sort leaves them in the order
  // they came.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const String& a, const String& b) { return AnsiLowerCase(a) < AnsiLowerCase(b); });
  // 3. Each family in its own font; the name enters as text and as a quoted CSS string.
  String html;
  for (const String& f : sorted) {
    // An icon font has no letters to write its own name with, so it is left out of the short and
    // the full list.
    if (AnsiLowerCase(f) == u"fontawesome") continue;
    const String text = EscapeHTML(f);
    // The name attribute is what the hover and click handlers read back; the parser undoes the
    // escaping, so they get the plain family name.
    html += u"<div class=\"ecitem fade\" name=\"" + text +
            u"\" style=\"max-width:200px; padding: 4px 5px; font-size: 11pt;font-family: " + CssQuotedFontName(f) +
            u"\">" + text + u"</div>";
  }
  // 4. The entry that lists every installed family.
  if (!Expanded)
    html += u"<div class=\"ecitem fade\" id=\"expand\" style=\"max-width:200px; padding: 4px 3px; text-align: "
            u"center\">...</div>";
  return html;
}

// --- Font size ----------------------------------------------------------------------------------------------------

String THtEditContextFontSize::Render() {
  Id = u"fontsize";
  FSubmenuClass = THtEditContextFontSizeList::ClassRef();
  return u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: "
         u"24px;\">10</div>";
}

void THtEditContextFontSize::UpdateState() {
  // With no current element there is no size to read, so the face keeps its last number. The "10"
  // from Render stands until the first update.
  if (Editor()->Current())
    if (TElement* face = FindElementById(Document(), u"fontsize")) {
      const String size = FormatPointSize(Editor()->TextStyle.GetFontSizeValue(muPt));
      // The size already shown stays as it is.
      if (face->GetInnerHTML() == size) return;
      face->SetInnerHTML(size);
    }
  RepaintToolbar(this);
}

namespace {

// The "size" attribute as a whole number of points; False when it is none.
Boolean SizeOf(TElement* E, Integer& Size) {
  if (!E || !E->HasAttribute(u"size")) return false;
  const std::string s = Utf16ToUtf8(E->GetAttribute(u"size"));
  // from_chars accepts no leading space or plus sign and stops at the first character that is not
  // a digit, so "12pt" would give 12. A number too large for Integer is reported in ec. Callers
  // use Size only when the result is True.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), Size);
  return r.ec == std::errc() && Size > 0 && Size <= 1638;
}

}  // namespace

void THtEditContextFontSize::OnSubmenuElementEnter(TElement* Sender) {
  Integer size = 0;
  if (!SizeOf(Sender, size)) return;
  FDocumentChanged = true;
  Editor()->TextStyle.SetFontSizeValue(static_cast<Single>(size), muPt);
}

void THtEditContextFontSize::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  Integer size = 0;
  if (!SizeOf(Sender, size)) return;
  // The size is already parsed into a local, so closing the submenu cannot affect it. The focus
  // then returns to the editor before the change is made.
  HideSubmenu();
  Editor()->SetFocus();
  Editor()->TextStyle.SetFontSizeValue(static_cast<Single>(size), muPt);
  // Shows the new size on the button at once instead of waiting for the next update.
  UpdateState();
}

String THtEditContextFontSizeList::Render() {
  String html = u"<style>div{max-width: 100px;}</style>";
  // Each entry is drawn in its own size. The size attribute must be a plain whole number, since
  // SizeOf reads it back on hover and click.
  for (const char16_t* n : {u"8", u"9", u"10", u"11", u"12", u"14", u"16", u"18", u"20", u"22", u"24", u"26", u"28",
                            u"36", u"48"})
    html += u"<div class=\"ecitem fade\" style=\"font-size: " + String(n) + u"pt\" size=\"" + String(n) + u"\">" +
            String(n) + u"</div>";
  return html;
}

}  // namespace ht

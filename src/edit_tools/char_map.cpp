/*
 * Shows the characters a font contains as an HTML table in a modal window and keeps the one the
 * user clicks. ShowModal builds the window. Its font list leads to FontChanged, which loads the
 * table made by GenerateMapHTML, and clicks in the table lead to SymbolClick, which fills Symbol
 * and the preview. SymbolFont links the two steps: GenerateMapHTML sets it and SymbolClick draws
 * the preview with it. The viewers, the form and the font list are raw pointers that are set only
 * while ShowModal runs, so the handlers test for nil first.
 */
#include "edit_tools/char_map.h"

#include <cmath>
#include <memory>

#include "css/css_values.h"
#include "document/document.h"
#include "edit_tools/font_combo.h"
#include "layout/element.h"
#include "markup/ui_texts.h"
#include "platform/gfx/font_coverage.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/controls/panel.h"
#include "platform/ui/controls/push_button.h"
#include "platform/ui/dialogs/edit_dialogs.h"
#include "platform/ui/dialogs/form_answer.h"
#include "platform/ui/dialogs/modal_form.h"
#include "platform/ui/system_info.h"
#include "viewer/viewer_panel.h"

namespace ht {

HT_DEFINE_CLASS(THtCharMap)

namespace {

// A family name as a CSS string for a style element: quoted by the CSS writer, and "<" escaped as well, so that no
// name can close the element around it.
String StyleElementFamily(const String& Name) {
  String quoted;
  AppendQuotedString(quoted, Name);
  String out;
  out.reserve(quoted.size());
  for (Char c : quoted) {
    // The space after 3c ends the CSS escape. Without it a hex digit that follows would be read as
    // part of the code: "<a" has to become "\3c a", not the single code point 3CA.
    if (c == u'<')
      out += u"\\3c ";
    else
      out += c;
  }
  return out;
}

Integer Scaled(double F, Integer V) { return static_cast<Integer>(std::lround(F * V)); }

}  // namespace

String AttributeFamily(const String& Name) {
  // A name with an apostrophe and no double quote, backslash or line break goes between double quotes, which need no
  // escape there: the symbol's span joins the document through the paste clean-up, which drops a style holding any
  // backslash, and with it the font.
  String quoted;
  if (Name.find(u'\'') != String::npos && Name.find_first_of(u"\"\\\n\r\f") == String::npos)
    quoted = u'"' + Name + u'"';
  else
    AppendQuotedString(quoted, Name);
  String out;
  // The escaping comes second and covers the delimiters too, so the quotes around "O'Neil" become
  // &quot; and do not end the attribute. The HTML parser undoes this step before the CSS parser
  // sees the string. One pass over the characters keeps the ampersands added here from being
  // escaped again.
  for (Char c : quoted) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The tooltip is two generated boxes on the cell: :after takes its text from the data-xhint
// attribute and :before is the arrow, made from one coloured border. Both stay hidden until hover
// or focus. GenerateMapHTML writes the class names and the attribute, so a rename has to be made
// in both places.
String CharMapStyle() {
  return u"body {font-size: 18px; margin: 10px;}\r\n"
         u"table {border-collapse: collapse; background: window;}\r\n"
         u"td {border: solid btnface 1px; text-align: center;}\r\n"
         u"td div {width: 25px; height: 25px;}\r\n"
         u"td div:hover {color: white; background: blue;}\r\n"
         u".xhint, [data-xhint] {position: relative; display: inline-block;}\r\n"
         u".xxhint:before, .xxhint:after, [data-xhint]:before, [data-xhint]:after {position: absolute; visibility: "
         u"hidden; opacity: 0; z-index: 1000000;}\r\n"
         u".xhint:hover:before, .xhint:hover:after, .xhint:focus:before, .xhint:focus:after, "
         u"[data-xhint]:hover:before, [data-xhint]:hover:after, [data-xhint]:focus:before, [data-xhint]:focus:after "
         u"{visibility: visible; opacity: 0.9;}\r\n"
         u".xhint:before, [data-xhint]:before {content: ''; position: absolute; background: transparent; border: 6px "
         u"solid transparent; z-index: 1000001;}\r\n"
         u".xhint:after, [data-xhint]:after {content: attr(data-xhint); background: #383838; color: white; padding: "
         u"10px 12px; font-size: 28px; line-height: 28px; white-space: nowrap; min-width: 30px; min-height: 30px; "
         u"border-radius: 4px;}\r\n"
         u".xhint--top:before {border-top-color: #383838; margin-bottom: -12px;}\r\n"
         u".xhint--bottom:before {border-bottom-color: #383838;}\r\n"
         u".xhint--top:after {margin-left: -20px;}\r\n"
         u".xhint--top:before, .xhint--top:after {bottom: 100%; left: 50%;}\r\n"
         u".xhint--top:hover:after, .xhint--top:hover:before, .xhint--top:focus:after, .xhint--top:focus:before "
         u"{transform: translateY(-8px);}\r\n"
         u".xhint--bottom:before {margin-top: -12px;}\r\n"
         u".xhint--bottom:after {margin-left: -20px;}\r\n"
         u".xhint--bottom:before, .xhint--bottom:after {top: 100%; left: 50%;}\r\n"
         u".xhint--bottom:hover:after, .xhint--bottom:hover:before, .xhint--bottom:focus:after, "
         u".xhint--bottom:focus:before {transform: translateY(8px);}\r\n";
}

THtCharMap::THtCharMap() = default;
THtCharMap::~THtCharMap() = default;

String THtCharMap::GenerateMapHTML(const String& FontName) {
  SymbolFont = FontName;
  gfx::TGfxFontCoverage coverage;
  if (!gfx::FontCoverage(Utf16ToUtf8(FontName), coverage))
    throw ECharMapError(u"No font can be created for \"" + FontName + u"\"");
  String html = u"<style>.x {font-family: " + StyleElementFamily(FontName) + u"}</style> <table><tr>";
  // 110 units per character is an estimate that saves repeated growth. A cell with a four-digit
  // code and the longer hint class takes 93 units, which leaves room for the row tags.
  html.reserve(html.size() + coverage.Total * 110);
  Integer inRow = 0, row = 0;
  const char16_t* hint = u"xhint--bottom";
  for (const gfx::TGfxCharRange& r : coverage.Ranges) {
    for (uint32_t k = 0; k < r.Count; ++k) {
      const char32_t cp = r.First + k;
      // Tested before a cell is added, so a row closes after 21 cells and a font with exactly 21
      // gets no empty second row. row counts the finished rows: it reaches 4 when the fifth row
      // opens, and from there the tooltips go above the cells.
      if (inRow > 20) {
        html += u"</tr><tr>";
        inRow = 0;
        if (++row > 3) hint = u"xhint--top";
      }
      // Control characters and the space have nothing to show. They are skipped before inRow is
      // raised, so they leave no gap in a row.
      if (cp <= 32) continue;
      // A numeric reference needs no further escaping, even for markup characters: "<" is written
      // as &#60;. ShowModal searches the HTML for exactly this decimal form, so the two must stay
      // alike.
      const String ref = u"&#" + IntToStr(static_cast<Int64>(cp)) + u";";
      html += u"<td class=\"x\" width=\"35\"><div class=\"";
      html += hint;
      html += u"\" data-xhint=\"" + ref + u"\">" + ref + u"</div></td>\r\n";
      ++inRow;
    }
  }
  return html + u"</tr></table>";
}

void THtCharMap::FontChanged(TObject*) {
  // Without the viewer and the list there is nothing to fill, so a call outside ShowModal does
  // nothing.
  if (!Map || !FFontList) return;
  TStringList lines;
  lines.SetText(GenerateMapHTML(FFontList->SelectedFont()));
  Map->SetHTML(lines);
  if (THtDocument* d = Map->Doc()) d->Recalc();
}

void THtCharMap::SymbolClick(TElement* Sender) {
  // Only the div inside a cell carries a character. A click on the cell's border or beside the
  // table leaves the earlier choice in place.
  if (!Sender || Sender->Tag() != u"div") return;
  if (Sym) {
    TStringList lines;
    // The rule for class x stands in the table's own HTML and does not reach the preview, so the
    // font is given again on the wrapper. The class main is what the preview's style sheet sizes
    // and frames.
    lines.SetText(u"<div class=\"main\" style=\"font-family: " + AttributeFamily(SymbolFont) + u"\">" +
                  Sender->GetOuterHTML() + u"</div>");
    Sym->SetHTML(lines);
  }
  // The parser has already decoded the reference, so this is the character itself, as two units
  // beyond U+FFFF.
  Symbol = Sender->HasAttribute(u"data-xhint") ? Sender->GetAttribute(u"data-xhint") : String();
}

void THtCharMap::FormResize(TObject*) {
  if (!FForm || !Sym) return;
  Sym->SetBounds(FForm->Width() / 2 - 25, Sym->Top(), Sym->Width(), Sym->Height());
}

Boolean THtCharMap::ShowModal() {
  {
    // A driver or test answers in the user's place: {"font": F, "char": N} clicks the cell of N in F's table.
    Boolean handled = false;
    TFormAnswer initial;
    TFormAnswerValue font;
    font.Text = u"Symbol";
    initial.emplace_back(u"font", font);
    String answer = FormAnswerJSON(initial);
    const Boolean ok = AskEditDialogHook(u"charmap", u"Symbol", answer, handled);
    // When the hook does not handle the request, the code goes on to the real window. A refused or
    // unreadable answer counts as Cancel.
    if (handled) {
      TFormAnswer a;
      if (!ok || !ParseFormAnswer(answer, a)) return false;
      const TFormAnswerValue* f = FindFormAnswer(a, u"font");
      const TFormAnswerValue* c = FindFormAnswer(a, u"char");
      const String family = f && f->Kind == TFormAnswerValue::akString ? f->Text : String(u"Symbol");
      const String html = GenerateMapHTML(family);
      // The range and the whole-number test come before the conversion, so 65.5, a negative number
      // or one past the last code point never reaches the cast.
      if (c && c->Kind == TFormAnswerValue::akNumber && c->Number > 32 && c->Number <= 0x10FFFF &&
          c->Number == std::floor(c->Number)) {
        const char32_t cp = static_cast<char32_t>(c->Number);
        // A character counts only if the font's table has a cell for it. The opening quote and the
        // closing semicolon make the match exact: 94 is not found in the cell of 945.
        if (html.find(u"data-xhint=\"&#" + IntToStr(static_cast<Int64>(cp)) + u";\"") != String::npos) {
          Symbol.clear();
          AppendCodePoint(Symbol, cp);
        }
      }
      return !Symbol.empty();
    }
  }
  std::unique_ptr<TModalForm> form = std::make_unique<TModalForm>(nullptr);
  // Clears the pointers on every way out, also when building the table raises. It is declared
  // after form and so destroyed before it, which means no member still points into the window
  // while that is torn down.
  struct TReset {
    THtCharMap* Self;
    ~TReset() {
      Self->Map = nullptr;
      Self->Sym = nullptr;
      Self->FFontList = nullptr;
      Self->FForm = nullptr;
    }
  } reset{this};
  FForm = form.get();
  // 1. The window: half the screen, at least 900 by 700, scaled to the screen's pixels per inch.
  const double f = ScreenPixelsPerInch() / 96.0;
  form->SetCaption(u"Symbol");
  form->Font().SetSize(8);
  // On a screen of 1920 by 1080 this gives 960 by 700, since half the height, 540, is below the
  // minimum.
  form->SetBounds(0, 0, std::max<Integer>(std::lround(ScreenWidth() / 2.0), 900),
                  std::max<Integer>(std::lround(ScreenHeight() / 2.0), 700));
  // 2. The table.
  Map = new THtPanel(form.get());
  Map->VerticalScrollBar = hsbAlways;
  Map->SetParent(form.get());
  {
    TStringList styles;
    styles.SetText(CharMapStyle());
    Map->SetStyles(styles);
  }
  Map->OnElementClick = [this](TElement* E) { SymbolClick(E); };
  // 3. The bottom bar with the buttons at its right.
  auto* bottom = new TPanel(form.get());
  bottom->SetParent(form.get());
  bottom->SetBounds(0, 0, form->Width(), 60);
  auto* buttons = new TPanel(form.get());
  buttons->SetParent(bottom);
  buttons->SetBounds(form->Width() - Scaled(f, 220), 0, Scaled(f, 220), 60);
  auto* ok = new TPushButton(form.get());
  ok->SetParent(buttons);
  ok->SetCaption(TSysTranslate::SOk());
  ok->SetBounds(Scaled(f, 25), Scaled(f, 22), Scaled(f, 75), 25);
  auto* cancel = new TPushButton(form.get());
  cancel->SetParent(buttons);
  cancel->SetCaption(TSysTranslate::SCancel());
  // At 96 pixels per inch Cancel starts at 25 + 75 + 10 = 110 and ends at 185, inside the 220 wide
  // button panel.
  cancel->SetBounds(Scaled(f, 25) + ok->Width() + Scaled(f, 10), Scaled(f, 22), ok->Width(), 25);
  TModalForm* fm = form.get();
  ok->OnClick = [fm](TObject*) { fm->SetModalResult(mrOk); };
  cancel->OnClick = [fm](TObject*) { fm->SetModalResult(mrCancel); };
  form->DefaultButton = ok;
  form->CancelButton = cancel;
  // 4. The preview.
  Sym = new THtPanel(form.get());
  Sym->SetParent(bottom);
  Sym->SetBounds(form->Width() - Scaled(f, 25), Scaled(f, 5), Scaled(f, 52), Scaled(f, 50));
  {
    TStringList styles;
    styles.SetText(u".main {border: solid gray 1px; border-radius: 3px; text-align: center; position: absolute; "
                   u"font-size: 38px; width: 48px; height: 48px; vertical-align: center;}");
    Sym->SetStyles(styles);
  }
  // 5. The top bar with the font list, "Symbol" first and chosen.
  auto* top = new TPanel(form.get());
  top->SetParent(form.get());
  FFontList = new THtFontCombo(form.get());
  FFontList->SetParent(top);
  FFontList->SetBounds(14, 10, Scaled(f, 350), FFontList->Height());
  FFontList->LoadFonts();
  // Sorting goes off before the insert, since a sorted list would not keep "Symbol" at index 0,
  // the entry chosen next.
  FFontList->Items().SetSorted(false);
  FFontList->Items().Insert(0, u"Symbol");
  FFontList->SetItemIndex(0);
  FFontList->SetSelectedFont(u"Symbol");
  const Integer topHeight = FFontList->Height() + 16;
  // The bars and the table follow the window's size.
  THtCharMap* self = this;
  // Captures by value, because a copy of this lambda also serves as the resize handler. With a
  // client height of 700 and a top bar of 40, the bottom bar starts at 640 and the table gets 600.
  // The max calls keep a very low window from putting the bars over each other or giving the table
  // a negative height.
  auto relayout = [self, fm, top, bottom, buttons, topHeight, f] {
    const Integer w = fm->ClientWidth(), h = fm->ClientHeight();
    top->SetBounds(0, 0, w, topHeight);
    bottom->SetBounds(0, std::max(h - 60, topHeight), w, 60);
    buttons->SetBounds(w - Scaled(f, 220), 0, Scaled(f, 220), 60);
    self->Map->SetBounds(0, topHeight, w, std::max(h - 60 - topHeight, 0));
  };
  relayout();
  // 6. The table of Symbol.
  FontChanged(FFontList);
  // 7. The events.
  form->OnResize = [self, relayout](TObject* Sender) {
    relayout();
    self->FormResize(Sender);
  };
  FFontList->OnUserChange = [self](TObject* Sender) { self->FontChanged(Sender); };
  // 8. Modal until OK or Cancel.
  const TModalResult result = form->ShowModal();
  return result == mrOk && !Symbol.empty();
}

}  // namespace ht

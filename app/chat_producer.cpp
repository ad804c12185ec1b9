/*
 * Builds the chat's HTML and runs the emoji picker. Generate fills the balloon template from a
 * list of balloons. ShowSmileMenu stores the tabs, has SmileMenuHTML build their page and shows it
 * in a float window made on first use. Clicks come back through SmileMenuClick, which tells grid
 * cells from tabs by the attributes SmileMenuHTML wrote, so the two methods must change together:
 * a cell's picture goes into the editor at the caret, a tab rebuilds the page from the stored
 * tabs.
 */
#include "app/chat_producer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/html_editor.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/system_info.h"
#include "viewer/float_window.h"
#include "layout/text_element.h"
#include "document/document.h"
#include "viewer/viewer_panel.h"

namespace ht {

namespace {

// The four arguments are class, name, message and time. Generate must pass them in this order and
// already escaped, as they are put in unchanged.
constexpr char16_t kMessageTemplate[] =
    u"<div class=\"%s\"><span class=\"personName\">%s:</span><br><span class=\"personSay\">%s</span>"
    u"<span class=\"time\">%s</span></div>";
constexpr char16_t kStylesTemplate[] =
    u"body {max-width: %0:dpx; max-height: %1:dpx; min-height: %1:dpx;background:window}  td:hover {background: "
    u"#aaaaff; } td {padding: 3px 3px;} .item {display: inline-block; padding: 5px 5px; margin: 2px 2px; "
    u"border-bottom: solid transparent 2px}  .item:hover, .checked {border-bottom: solid #88f 2px; } .menu "
    u"{background: white;} table {background: #eee; margin: 5px 5px}";
// The closing tag in front ends the menu block that SmileMenuHTML opened for the tabs; the block
// and table opened here are closed at the end of that method.
constexpr char16_t kGridFrame[] =
    u"</div> <div style=\"min-height: %0:dpx; max-height: %0:dpx; overflow-y: auto;\"><table>";

String Decimal(Integer V) { return Utf8ToUtf16(std::to_string(V)); }

// A code point as at least five upper-case hexadecimal digits: the emoji picture's file name.
String Hex5(Cardinal C) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String s;
  // The size test pads with zeros: 0x41 gives 00041, 0x1F601 gives 1F601, and 0 gives five zeros.
  for (; C > 0 || s.size() < 5; C >>= 4) s.insert(s.begin(), kHex[C & 0xF]);
  return s;
}

// Fills the indexed arguments "%0:d", "%1:d" ... of a template with numbers.
String FormatIndexed(const String& Template, std::initializer_list<Integer> Args) {
  String r = Template;
  Integer index = 0;
  for (Integer v : Args) {
    const String key = u"%" + Decimal(index++) + u":d";
    const String value = Decimal(v);
    // An argument may occur more than once, and the search goes on behind the number just put in.
    // With 360 and 250, "%0:dpx" becomes "360px" and both "%1:dpx" become "250px".
    for (size_t at = r.find(key); at != String::npos; at = r.find(key, at + value.size()))
      r.replace(at, key.size(), value);
  }
  return r;
}

// Fills the "%s" arguments of the balloon template in order.
String FormatStrings(const String& Template, std::initializer_list<String> Args) {
  String r;
  auto arg = Args.begin();
  for (size_t i = 0; i < Template.size(); ++i) {
    // Inserted values go straight to the result and are not scanned, so a "%s" typed in a message
    // cannot take the next argument. Once the arguments run out, a "%s" stays as text.
    if (Template[i] == u'%' && i + 1 < Template.size() && Template[i + 1] == u's' && arg != Args.end()) {
      r += *arg++;
      ++i;
    } else {
      r.push_back(Template[i]);
    }
  }
  return r;
}

}  // namespace

TChatBalloon::TChatBalloon(TChatDirection ADirection, const String& AFromName, const String& AMessage,
                           const TDateTime& ADateTime, Boolean AIsHTML)
    : FDirection(ADirection), FFromName(AFromName), FDateTime(ADateTime), FMessage(AMessage), FIsHTML(AIsHTML) {}

TChatBalloon* TChatBalloonList::Items(Integer Index) const {
  // Tested before the cast, which would turn a negative index into a huge one. The pointer
  // returned stays the list's; adding balloons does not move the objects it points to.
  if (Index < 0 || Index >= Count())
    throw EArgumentOutOfRangeException(std::string("Argument out of range"));
  return FItems[static_cast<size_t>(Index)].get();
}

std::vector<TSmileBarRec> DefaultSmileTabs() {
  // MenuSym is only the picture on the tab and need not be the first of its grid: the third tab
  // shows 1F6A1, but its grid starts at 1F691 and so repeats part of the second.
  return {{0x1F601, 0x1F601, 0x1F640}, {0x1F680, 0x1F680, 0x1F6A0}, {0x1F6A1, 0x1F691, 0x1F6C0}};
}

TChatProducer::TChatProducer(const String& AImageFolder, THtmlEditor* AEditor)
    : fStyles(kStylesTemplate),
      fMenuWidth(360),
      fMenuHeight(250),
      fEditor(AEditor),
      fMessageTemplate(kMessageTemplate),
      fSmileWidth(18),
      fImageFolder(AImageFolder) {
  ImageUrlTest = [](const String& URL) { return IsImageUrl(URL); };
}

// The picker window is the platform's to free at the end of the program: the producer leaves it.
TChatProducer::~TChatProducer() = default;

String TChatProducer::Generate(const TChatBalloonList& L, Integer Index) const {
  auto balloon = [this](const TChatBalloon& B) {
    return FormatStrings(fMessageTemplate, {B.Direction() == cdToWeb ? u"bubble2" : u"bubble", EscapeHTML(B.FromName()),
                                            B.IsHTML() ? B.Message() : EscapeHTMLEntities(B.Message()),
                                            FormatDateTime(u"hh:nn", B.DateTime())});
  };
  if (Index >= 0) return balloon(*L.Items(Index));
  String r = u"<body>";
  for (Integer i = 0; i < L.Count(); ++i) r += balloon(*L.Items(i));
  return r + u"</body>";
}

void TChatProducer::ShowSmileMenu(Integer X, Integer Y, const std::vector<TSmileBarRec>& Smiles) {
  if (!SMForm) {
    SMForm = new THtFloatWindow(nullptr);
    SMForm->OnUrlClick = [this](TElement* E) { SmileMenuClick(E); };
    SMForm->SetAutosize(false);
    SMForm->SetHideOnLeave(true);
    SMForm->SetBackgroundImageLoading(false);
  }
  // Must be set before SmileMenuHTML, which reads it. The copy also serves later tab clicks, when
  // the caller's vector may be gone.
  fSmileArray = Smiles;
  // The menu height is in 96 dpi pixels and Y in screen pixels, so the upward shift is scaled: 255
  // at 96 dpi, 510 at 192.
  const Integer H = static_cast<Integer>(std::nearbyint((fMenuHeight + 5) * static_cast<double>(ScreenPixelsPerInch()) / 96));
  SMForm->Show(X, Y - H, fMenuWidth + 50, fMenuHeight + 20, SmileMenuHTML(8, 0), nullptr, fwaNone);
}

String TChatProducer::SmileMenuHTML(Integer Columns, Integer Selected) const {
  String r = u"<style>" + FormatIndexed(fStyles, {fMenuWidth, fMenuHeight}) + u"</style><div class=\"menu\">";
  for (size_t i = 0; i < fSmileArray.size(); ++i) {
    r += u"<a id=\"" + Decimal(static_cast<Integer>(i)) + u"\"";
    r += static_cast<Integer>(i) == Selected ? u" class=\"item checked\" " : u" class=\"item\" ";
    r += u"><img width=\"32\" height=\"32\" src=\"file://" + fImageFolder + Hex5(fSmileArray[i].MenuSym) +
         u".png\"/></a>\r\n";
  }
  r += FormatIndexed(kGridFrame, {fMenuHeight - 50});
  if (Selected >= 0 && static_cast<size_t>(Selected) < fSmileArray.size() && Columns > 0) {
    const TSmileBarRec& tab = fSmileArray[static_cast<size_t>(Selected)];
    // Both ends belong to the range, and the rows are rounded up: 1F680 to 1F6A0 is 33 symbols, in
    // 8 columns (33 + 7) / 8 = 5 rows, the last with one cell. The signed 64-bit count makes a
    // reversed range zero or negative, which gives no rows instead of wrapping round.
    const Int64 count = static_cast<Int64>(tab.EndSym) - tab.StartSym + 1;
    const Int64 rows = count > 0 ? (count + Columns - 1) / Columns : 0;
    for (Int64 row = 0; row < rows; ++row) {
      r += u"<tr>";
      for (Integer j = 0; j < Columns; ++j) {
        const Int64 c = tab.StartSym + row * Columns + j;
        if (c > tab.EndSym) continue;
        const String hex = Hex5(static_cast<Cardinal>(c));
        r += u"<td><a smile=\"" + hex + u"\"><img width=\"32\" height=\"32\" src=\"file://" + fImageFolder + hex +
             u".png\"/></a></td>";
      }
      r += u"</tr>";
    }
  }
  return r + u"</table></div>";
}

namespace {

// Puts a picture at the editor's caret as one undo step, the caret behind it.
void InsertImageAtCaret(THtmlEditor& Editor, const String& ImageHTML) {
  THtDocument* doc = Editor.Doc();
  if (!doc || !doc->BodyElement) return;
  constexpr char16_t kMark[] = u"data-chat-new";
  // ImageHTML must begin with "<img": those four characters are cut off and written again with the
  // mark behind them. The mark is how the new element is found once the markup has been parsed.
  const String marked = u"<img " + String(kMark) + u"=\"1\"" + ImageHTML.substr(4);
  TElement* E = Editor.Current();
  const Integer p = Editor.Caret.CurrentChar;
  if (E && E->Parent()) {
    Editor.DocChanged(E->Parent(), eopOther, true);
    if (auto* text = AsTextElement(E)) {
      // The caret counts from 1, so in "Hello" a caret of 3 splits the text into "He" and "llo".
      // The clamp keeps substr from raising when the caret lies outside the text. Both halves are
      // escaped again, because the plain text goes back in as markup.
      const size_t at = static_cast<size_t>(std::clamp<Integer>(p - 1, 0, static_cast<Integer>(text->Text.size())));
      E->SetOuterHTML(EscapeHTMLEntities(text->Text.substr(0, at)) + marked + EscapeHTMLEntities(text->Text.substr(at)));
    } else {
      E->SetOuterHTML(p <= 1 ? marked + E->OuterHTML() : E->OuterHTML() + marked);
    }
  } else {
    Editor.DocChanged(doc->BodyElement, eopOther, true);
    doc->BodyElement->AddHTML(marked);
  }
  Editor.Refresh(true);
  // Searches the whole document for the mark, as E may no longer stand for anything in it after
  // the replacement. The mark is removed at once, so it neither stays in the message nor misleads
  // the next insertion.
  for (TElement* e = doc; e; e = e->NextElement())
    if (e->HasAttribute(kMark)) {
      e->Attributes()->ClearAttr(kMark);
      Editor.CarettoElement(e, 2, true, false);
      break;
    }
  Editor.SetModified(true);
}

}  // namespace

void TChatProducer::SmileMenuClick(TElement* Sender) {
  if (!fEditor || !Sender) return;
  const String smile = Sender->GetAttribute(u"smile");
  if (!smile.empty()) {
    // A grid cell: its picture into the message at the caret, 18 x 18; the picker stays open.
    fEditor->SetFocus();
    const String size = Decimal(fSmileWidth);
    InsertImageAtCaret(*fEditor, u"<img src=\"" + EscapeHTML(fImageFolder + smile + u".png") + u"\" width=\"" + size +
                                     u"\" height=\"" + size + u"\" smile=\"" + EscapeHTML(smile) + u"\">");
    return;
  }
  const String id = Sender->GetAttribute(u"id");
  if (id.empty() || !SMForm) return;
  // A tab: its grid.
  Integer tab = 0;
  try {
    tab = Sender->GetAttrI(u"id");
  } catch (const std::exception&) {
    return;
  }
  // The grid scrolls inside its own block, so the panel needs no bars. A tab number outside the
  // stored tabs gives a page with an empty grid.
  SMForm->Panel()->VerticalScrollBar = hsbNone;
  SMForm->Panel()->HorizontalScrollBar = hsbNone;
  SMForm->SetHTML(SmileMenuHTML(8, tab));
}

}  // namespace ht

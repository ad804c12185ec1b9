/*
 * Lets a click edit or create a link. OnClick asks for the three values in one dialog and checks
 * the address before it touches the document. It then changes the enclosing link, wraps the
 * current image, tags the selection or the word at the caret, or inserts new markup. An existing
 * link takes the values through SetAttr, while a new one takes attribute text built and escaped by
 * LinkAttributes.
 */
#include "edit_tools/link_item.h"

#include <vector>

#include "document/document.h"
#include "editor/core/pasted_markup.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "layout/element.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "markup/ui_texts.h"
#include "platform/ui/dialogs/multi_input.h"

namespace ht {

HT_DEFINE_CLASS(THtEditContextLink)

namespace {

// A value between double quotes: the entity escaping, and the quote itself, which it leaves.
String QuotedValue(const String& V, Boolean Entities) {
  const String e = Entities ? EscapeHTMLEntities(V) : EscapeHTML(V);
  String out;
  out.reserve(e.size());
  // Quotes are replaced after the escaping, since the ampersand of an earlier &quot; would itself
  // be escaped. The value a"b comes out as "a&quot;b".
  for (Char c : e) {
    if (c == u'"')
      out += u"&quot;";
    else
      out += c;
  }
  return u"\"" + out + u"\"";
}

// A missing node or attribute reads as empty text, so its dialog field starts blank.
String Attr(THtNode* N, StringView Name) { return N && N->HasAttribute(Name) ? N->GetAttribute(Name) : String(); }

}  // namespace

Boolean IsAcceptedLinkAddress(const String& Url) {
  // A scheme (read as a browser reads it, skipping blanks and control characters) must be one pasted markup may
  // keep; an address without one is a place on the same site or a host name typed bare.
  for (Char c : Url) {
    if (c <= u' ') continue;
    // The first colon decides: "java script:x" gets here despite the blank, and a bare "host:80"
    // is judged as if it began with a scheme.
    if (c == u':') return IsSafePastedAddress(Url);
    // A colon after one of these belongs to the path, query or fragment, so "page?t=1:30" is
    // accepted.
    if (c == u'/' || c == u'?' || c == u'#') break;
  }
  return true;
}

String LinkAttributes(const String& Url, const String& Title, const String& Target, Boolean Entities) {
  String a = u"href=" + QuotedValue(Url, Entities);
  // The leading space separates the attributes: "/a" with no title and target "_blank" gives
  // href="/a" target="_blank".
  if (!Title.empty()) a += u" title=" + QuotedValue(Title, Entities);
  if (!Target.empty()) a += u" target=" + QuotedValue(Target, Entities);
  return a;
}

Boolean THtEditContextLink::IsApplicable(TObject* E, Boolean) {
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  if (!ed) return true;
  if (!ed->Doc()) return false;
  TDocSelection* sel = ed->Selection();
  if (sel && !sel->Empty()) return true;
  TElement* cur = ed->Current();
  return cur && cur->IsReplacedElement();
}

String THtEditContextLink::Render() {
  Id = u"link";
  return u"<div id=\"link\" class=\"ecbutton fade\" title=\"" + EscapeHTML(Localize(u"Add or edit link", String())) +
         u"\"><svg viewBox=\"0 -70 469 400\" width=\"13\" height=\"13\"><g fill=\"windowtext\">"
         u"<path d=\"M300,0 h60 a109,109 0 0 1 0,218 h-60 v-50 h60 a59,59 0 0 0 0,-118 h-60 a59,59 0 0 0 -59,59 "
         u"h-50 a109,109 0 0 1 109,-109z\"/>"
         u"<path d=\"M169,330 h-60 a109,109 0 0 1 0,-218 h60 v50 h-60 a59,59 0 0 0 0,118 h60 a59,59 0 0 0 59,-59 "
         u"h50 a109,109 0 0 1 -109,109z\"/>"
         u"<path d=\"M150,140 h169 v50 h-169z\"/></g></svg></div>";
}

void THtEditContextLink::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  THtmlEditor* ed = Editor();
  TElement* cur = ed->Current();
  if (!cur) return;
  const String caption = TranslateString(u"Edit link");
  const std::vector<String> prompts = {TranslateString(u"URL:"), TranslateString(u"Title:"),
                                       TranslateString(u"Target:")};
  auto* link = dynamic_cast<TElement*>(cur->UpTo(u"a"));
  // 1. The link around the caret.
  if (link) {
    // The order matches the prompts: 0 is the address, 1 the title, 2 the target.
    std::vector<String> values = {Attr(link, u"href"), Attr(link, u"title"), Attr(link, u"target")};
    if (!MultiInputQuery(caption, prompts, values, 250, ed)) return;
    if (!IsAcceptedLinkAddress(values[0])) return;
    ed->DocChanged(link, eopOther, true);
    link->SetAttr(u"href", values[0]);
    // An emptied title or target is still set, as empty text, whereas LinkAttributes leaves it
    // out.
    link->SetAttr(u"title", values[1]);
    link->SetAttr(u"target", values[2]);
    ed->Refresh(true);
    if (ed->OnAfterAction()) ed->OnAfterAction()(ed, this);
    return;
  }
  // 2. A new link.
  std::vector<String> values(3);
  if (!MultiInputQuery(caption, prompts, values, 250, ed)) return;
  const String& url = values[0];
  if (!IsAcceptedLinkAddress(url)) return;
  const String attributes = LinkAttributes(url, values[1], values[2], true);
  // Each way out below must enable the caret again, including any return added later.
  ed->DisableCaret();
  TDocSelection* sel = ed->Selection();
  // Noted before SelectWordAtCursor can change the selection; the end of the method relies on it.
  const Boolean wasEmpty = !sel || sel->Empty();
  if (wasEmpty && dynamic_cast<TImageElement*>(cur) && cur->Parent()) {
    // The parent is reported because wrapping replaces the image among its children.
    ed->DocChanged(cur->Parent(), eopOther, true);
    ed->WrapBlock(cur, u"a", attributes);
    ed->Refresh(true);
    ed->EnableCaret();
    ed->UpdateCaret();
    return;
  }
  if (wasEmpty) ed->SelectWordAtCursor();
  sel = ed->Selection();
  if (!sel || sel->Empty()) {
    // No word at the caret: the address itself becomes the link's text.
    ed->AddHTMLAtCursor(u"<a " + LinkAttributes(url, values[1], values[2], false) + u">" + EscapeHTMLEntities(url) + u"</a>");
  } else {
    ed->DocChanged(sel->TopElement(), eopOther, true);
    ed->TagSelection(u"a", attributes);
    ed->Refresh(true);
  }
  if (ed->OnAfterAction()) ed->OnAfterAction()(ed, this);
  // Only a selection made here from the word at the caret is cleared; the user's own stays.
  if (wasEmpty)
    if (TDocSelection* s = ed->Selection()) s->Clear();
  ed->EnableCaret();
  ed->UpdateCaret();
}

}  // namespace ht

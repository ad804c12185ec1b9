// THtmlEditor and the clipboard: copy (the selection, or the picture or block at the caret), cut, and paste in the
// order of what the clipboard offers: a picture, RTF converted to HTML, HTML, then text. Everything pasted joins the
// document through AddHTMLAtCursor (or AddImageAtCursor for a picture); the host's three events see it first.
#include <algorithm>

#include "document/document.h"
#include "document/load_budget.h"
#include "editor/core/editor_tree.h"
#include "editor/html_editor.h"
#include "elements/image_element.h"
#include "layout/text_element.h"
#include "markup/html_output.h"
#include "platform/gfx/pictures.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "rtf/rtf_parser.h"
#include "viewer/clipboard.h"
#include "viewer/viewer_urls.h"

namespace ht {

namespace {

// The element at the caret shows its text as written (pasted text keeps its line breaks as characters there).
Boolean KeepsWhiteSpace(TElement* E) {
  auto* t = E ? AsTextElement(E) : nullptr;
  if (!t) return false;
  const TWhiteSpace ws = t->WhiteSpace();
  return ws == wsPre || ws == wsPreWrap;
}

// A picture's bytes as PNG: BMP decoded and encoded again. Raises when the bytes cannot be decoded.
THtBytes BitmapAsPNG(const THtBytes& Bmp) {
  const gfx::TGfxPicture picture = gfx::DecodePicture(Bmp.data(), Bmp.size());
  const std::string png = picture.Frames.front().Pixels.EncodePNG();
  return THtBytes(png.begin(), png.end());
}

}  // namespace

void THtmlEditor::CopySelectiontoClipboard() {
  TDocSelection* sel = Selection();
  if (sel && !sel->Empty()) {
    THtPanel::CopySelectiontoClipboard();
    return;
  }
  TElement* E = fCurrent;
  if (!E || !Doc()) return;
  if (auto* img = dynamic_cast<TImageElement*>(E)) {
    // The picture's own bytes.
    if (img->HI) THtClipboard::SetImage(*img->HI);
    return;
  }
  if (E->IsReplacedElement() || (!Is<TTextElement>(E) && !E->IsLineBreak() && editor_tree::IsBlockLike(E)))
    THtClipboard::SetHTML(E->GetOuterHTML(), E->GetInnerText(), Location());
}

void THtmlEditor::CutSelectiontoClipboard() {
  CopySelectiontoClipboard();
  if (CanEdit()) DeleteSelection(true, true, true);
}

void THtmlEditor::PastefromClipboard() {
  if (!CanEdit()) return;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return;
  // 1. A metafile, through a registered converter: none is registered, and the clipboard offers none.
  if (THtClipboard::HasEMF() && !THtClipboard::HasRTF() && PasteMetafileFromClipboard()) return;
  // 2. A picture (a clipboard that also carries RTF pastes as RTF); a picture that fails goes on to the others.
  if (THtClipboard::HasImage()) {
    try {
      PasteImageFromClipboard();
      return;
    } catch (const Exception&) {
    }
  }
  String html;
  if (THtClipboard::HasRTF()) {
    // 3. RTF converted to HTML (its pictures dropped) and cleaned as clipboard HTML.
    html = RTFtoHTML(THtClipboard::GetRTF());
    CleanPastedHTML(html);
  } else if (THtClipboard::HasHTML()) {
    // 4. HTML with its header.
    html = THtClipboard::GetHTML();
    CleanPastedHTML(html);
  } else {
    // 5. Text, escaped and made HTML.
    html = EscapeHTMLEntities(THtClipboard::GetText());
    if (!KeepsWhiteSpace(fCurrent)) PlainTextToHTML(html, Options());
    DoPrepareClipboardText(html);
  }
  // 6. Into the document.
  if (!html.empty()) (void)AddHTMLAtCursor(html);
}

void THtmlEditor::PasteTextfromClipboard() {
  if (!CanEdit()) return;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) return;
  String html = EscapeHTMLEntities(THtClipboard::GetText());
  if (!KeepsWhiteSpace(fCurrent)) PlainTextToHTML(html, Options());
  DoPrepareClipboardText(html);
  if (!html.empty()) (void)AddHTMLAtCursor(html);
}

void THtmlEditor::PasteImageFromClipboard() {
  if (!THtClipboard::HasImage()) return;
  THtBytes bytes;
  String format;
  // 1. A bitmap goes in as PNG.
  const THtBytes bmp = THtClipboard::GetBitmap();
  if (!bmp.empty()) {
    bytes = BitmapAsPNG(bmp);
    format = u"png";
  } else {
    // 2. The first of JPEG, PNG and GIF, as it is.
    bytes = THtClipboard::GetImage();
  }
  if (bytes.empty()) return;
  // 3. The host may take the picture over or change it.
  Boolean handled = false;
  if (fOnPrepareClipboardImageEx) fOnPrepareClipboardImageEx(this, bytes, handled);
  if (handled) return;
  DoPrepareClipboardImage(bytes);
  if (bytes.empty()) return;
  (void)AddImageAtCursor(bytes, String(), format, String());
}

Boolean THtmlEditor::PasteMetafileFromClipboard() {
  // No image converter turns metafiles into HTML in this program, so there is never anything to insert.
  const THtBytes bytes = THtClipboard::GetEMF();
  (void)bytes;
  return false;
}

void THtmlEditor::DoPrepareClipboardText(String& HTML) {
  if (fOnPrepareClipboardText) fOnPrepareClipboardText(HTML);
}

void THtmlEditor::DoPrepareClipboardImage(THtBytes& Bytes) {
  if (fOnPrepareClipboardImage) fOnPrepareClipboardImage(this, Bytes);
}

void THtmlEditor::CleanPastedHTML(String& HTML) {
  // The document's web budget is for what its content loads, and once spent (its time runs from its first request)
  // it would refuse the pictures of every later paste. Each paste gets a budget of its own with the document's
  // limits, which still bounds the requests, time and bytes one paste may take.
  auto budget = std::make_shared<THtLoadBudget>();
  if (THtDocument* doc = Doc(); doc && doc->LoadBudget) {
    budget->MaxRequests = doc->LoadBudget->MaxRequests;
    budget->MaxBytes = doc->LoadBudget->MaxBytes;
    budget->TimeMs = doc->LoadBudget->TimeMs;
  }
  struct TScope {
    THtmlEditor& E;
    ~TScope() { E.fPasteBudget.reset(); }
  } scope{*this};
  fPasteBudget = std::move(budget);
  CleanClipboardHTML(HTML);
}

THtBytes THtmlEditor::FetchPastedImage(const String& Url) {
  // Only pictures on the web: a local file named by pasted markup is never read (it would leave in the message).
  const String l = LowerCase(Trim(Url));
  if (l.rfind(u"http://", 0) != 0 && l.rfind(u"https://", 0) != 0) return THtBytes();
  THtBytes bytes;
  if (OnGetImage || !fPasteBudget) {
    bytes = DoGetImage(Doc(), Trim(Url), nullptr);
  } else {
    TViewerRequestContext context = RequestContext(Doc());
    context.Budget = fPasteBudget.get();
    bytes = ViewerDefaultImage(context, Trim(Url));
  }
  // The web answers with a body whatever the status: an error page or any other body that is no picture would
  // replace a working address with a broken embedded one, so only bytes in a picture format the engine decodes
  // (known by their signature) count as fetched.
  gfx::TGfxPictureInfo info;
  (void)gfx::PeekPicture(bytes.data(), bytes.size(), info);
  if (info.Format == gfx::gpfUnknown) return THtBytes();
  return bytes;
}

void THtmlEditor::LoadDocumentHTML(const String& HTML) {
  TStringList lines;
  lines.SetText(HTML);
  SetHTML(lines);
}

}  // namespace ht

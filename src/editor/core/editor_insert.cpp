// Objects put in at the caret: an element at a character position (splitting the text there), footnotes, pictures
// from bytes or from a URL; and the split of every block around a run down to the body, with an empty paragraph
// between the halves. Each records one undo snapshot wide enough for what it changes, before its first change.
#include <charconv>

#include "base/base64.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "elements/image_element.h"
#include "layout/text_element.h"
#include "markup/html_output.h"

namespace ht {

using namespace editor_tree;

namespace {

String DecimalText(Integer V) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return String(buf, r.ptr);
}

// A picture format fit for a data URL's media type: letters, digits and "+", "-", "." only, so that the format can
// never end the media type and smuggle parameters or data into the URL.
Boolean IsFormatToken(const String& F) {
  if (F.empty()) return false;
  for (Char c : F)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
          c == u'-' || c == u'.'))
      return false;
  return true;
}

}  // namespace

Boolean THtEditorCore::PlaceElement(TElement* Element, TElement* InsertTo, Integer CharPos) {
  TTextElement* T = InsertTo->IsLineBreak() ? nullptr : AsTextElement(InsertTo);
  if (T && CharPos < 2) {
    InsertTo->Parent()->InsertBefore(InsertTo, Element);
    return false;
  }
  if (T && CharPos <= T->LastChar()) {
    TElement *before = nullptr, *after = nullptr;
    SplitTextElement(T, CharPos, before, after);
    if (before)
      before->Parent()->InsertAfter(before, Element);
    else
      after->Parent()->InsertBefore(after, Element);
    return true;
  }
  InsertTo->Parent()->InsertAfter(InsertTo, Element);
  return true;
}

Boolean THtEditorCore::InsertElementTo(TElement* Element, TElement* InsertTo, Integer CharPos, Boolean& MoveCaret) {
  MoveCaret = false;
  THtDocument* doc = EditorDocument();
  if (!doc || !Element || !InsertTo || !InsertTo->Parent() || ElementInside(InsertTo, Element)) return false;
  if (!Element->Tag().empty() && !Is<TTextElement>(Element) && !CanAddTag(Element->Tag(), InsertTo->Parent()))
    return false;
  // A move changes both places: the snapshot holds the old and the new one.
  DocChanged(Element->Parent() ? CommonAncestor(InsertTo->Parent(), Element->Parent()) : InsertTo->Parent(), eopOther,
             true);
  MoveCaret = PlaceElement(Element, InsertTo, CharPos);
  doc->NeedRecalc = true;
  SetModified(true);
  return true;
}

TElement* THtEditorCore::InsertFootnote(const String& Footnote) {
  THtDocument* doc = EditorDocument();
  if (!doc) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !fCurrent->Parent()) return nullptr;
  std::unique_ptr<TElement> span = doc->CreateElement(u"span");
  if (!span) return nullptr;
  span->SetAttribute(u"style", u"float:footnote");
  // After the selection when there is one, else at the caret; one snapshot around the place.
  TDocSelection* sel = Selection();
  TElement* at = fCurrent;
  Integer pos = Caret.CurrentChar;
  TElement* top = fCurrent->Parent();
  if (sel && !sel->Empty() && sel->RealEndElement() && sel->RealEndElement()->Parent()) {
    at = sel->RealEndElement();
    pos = sel->RealEndPos();
    top = CommonAncestor(sel->TopElement(), at->Parent());
  }
  if (!CanAddTag(u"span", at->Parent())) return nullptr;
  DocChanged(top, eopOther, true);
  if (sel) sel->Clear();
  TElement* S = span.release();
  (void)PlaceElement(S, at, pos);
  // The note's text is text: markup characters in it are written as entities.
  S->AddHTML(EscapeHTMLEntities(Footnote));
  SetModified(true);
  // The caret goes on behind the note (the text it stood in may have been split).
  Refresh(true);
  TElement* next = S->LastDescendant()->NextLineElement();
  if (next && NearestBlock(next) == NearestBlock(S))
    (void)CarettoElement(next, AsTextElement(next) ? AsTextElement(next)->FirstChar() : 1, true, false);
  else if (TElement* prev = CaretStopBefore(S))
    (void)CarettoElement(prev, prev->LastChar() + 1, true, false);
  return S;
}

TImageElement* THtEditorCore::AddImageAtCursor(const TBytes& ImageData, const String& Url, const String& AFormat,
                                               const String& AStyle) {
  THtDocument* doc = EditorDocument();
  if (!doc) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !fCurrent->Parent()) return nullptr;
  std::unique_ptr<TElement> made = doc->CreateElement(u"img");
  auto* img = dynamic_cast<TImageElement*>(made.get());
  if (!img) return nullptr;
  String url = Url;
  if (!ImageData.empty())
    url = (IsFormatToken(AFormat) ? u"data:image/" + AFormat + u";base64," : String(u"data:image/bitmap;base64,")) +
          BytesToBase64(ImageData);
  img->SetUrl(url);
  if (!AStyle.empty()) img->SetAttribute(u"style", AStyle);
  Boolean move = false;
  if (!InsertElementTo(img, fCurrent, Caret.CurrentChar, move)) return nullptr;
  made.release();
  // A picture put in while changes are tracked is an insertion like typed or pasted content.
  (void)MarkAdded(img);
  RelayoutDocument();
  SetModified(true);
  if (move) {
    (void)CarettoElement(img, 1, true, false);
    (void)CaretNext();
  } else {
    UpdateCaret();
  }
  EditorRepaint();
  return img;
}

TImageElement* THtEditorCore::AddImageAtCursor(const String& Url, Integer AWidth, Integer AHeight,
                                               const String& Align) {
  THtDocument* doc = EditorDocument();
  if (!doc) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !fCurrent->Parent() || !CanAddTag(u"img", fCurrent->Parent())) return nullptr;
  std::unique_ptr<TElement> made = doc->CreateElement(u"img");
  auto* img = dynamic_cast<TImageElement*>(made.get());
  if (!img) return nullptr;
  // The snapshot first (the picture goes into the current element's parent, splitting its text there).
  DocChanged(fCurrent->Parent(), eopOther, true);
  img->SetUrl(Url);
  img->SetAttribute(u"src", Url);
  if (!Align.empty()) img->SetAttribute(u"align", Align);
  TTextElement* T = fCurrent->IsLineBreak() ? nullptr : AsTextElement(fCurrent);
  Boolean inFrontOfText = false;
  made.release();
  if (T && Caret.CurrentChar < 2) {
    fCurrent->Parent()->InsertBefore(fCurrent, img);
    inFrontOfText = true;
  } else if (!T && !fCurrent->IsLineBreak() && Caret.CurrentChar <= 1) {
    fCurrent->Parent()->InsertBefore(fCurrent, img);
    fCurrent = img;
    Caret.CurrentChar = 1;
  } else {
    (void)PlaceElement(img, fCurrent, Caret.CurrentChar);
  }
  (void)MarkAdded(img);
  // The size as presentational attributes, then the source.
  if (AWidth > 0) {
    img->SetAttribute(u"width", DecimalText(AWidth));
    img->ParseAttribute(u"width", DecimalText(AWidth));
  }
  if (AHeight > 0) {
    img->SetAttribute(u"height", DecimalText(AHeight));
    img->ParseAttribute(u"height", DecimalText(AHeight));
  }
  img->ParseAttribute(u"src", Url);
  RelayoutDocument();
  EditorRepaint();
  if (!inFrontOfText && Align.empty()) {
    (void)CarettoElement(img, 1, true, false);
    (void)CaretNext();
  } else {
    UpdateCaret();
  }
  SetModified(true);
  return img;
}

void THtEditorCore::SplitBlocktoRoot(TTextElement* T, Integer CharPos) {
  THtDocument* doc = EditorDocument();
  if (!doc || !T || !T->Parent() || !doc->Body() || !ElementInside(T, doc->Body())) return;
  TElement* body = doc->Body();
  // The ancestors below the root (the body, or the nearest cell, row or table), innermost first.
  std::vector<TElement*> chain;
  TElement* root = T->Parent();
  while (root && root != body && !OneOf(root->Tag(), {u"td", u"tr", u"table"})) {
    chain.push_back(root);
    root = root->Parent();
  }
  if (!root) return;
  // The new paragraph goes below the body even when the root is a cell: the snapshot holds the body.
  DocChanged(body, eopOther, true);
  TElement *before = nullptr, *after = nullptr;
  SplitTextElement(T, CharPos, before, after);
  // Copies of the chain, outermost first: each after the ancestor it copies (the outermost in the root) or first in
  // the copy above it, with the siblings that follow the ancestor behind it.
  std::vector<TElement*> copies(chain.size(), nullptr);
  for (size_t k = chain.size(); k-- > 0;) {
    TElement* a = chain[k];
    std::unique_ptr<TElement> made = doc->CreateElement(a->Tag());
    if (!made) return;
    if (a->Attributes() && a->Attributes()->Count() > 0) made->ParseAttributesString(a->Attributes()->AsString());
    TElement* c = made.release();
    if (k + 1 == chain.size()) {
      a->Parent()->InsertAfter(a, c);
    } else {
      TElement* up = copies[k + 1];
      up->InsertAfter(nullptr, c);
      TElement* last = c;
      for (TElement* s = a->Next(); s;) {
        TElement* next = s->Next();
        last = up->InsertAfter(last, s);
        s = next;
      }
    }
    copies[k] = c;
  }
  // The right part of the run and what follows it go to the start of the innermost copy.
  if (!copies.empty()) {
    TElement* first = before ? before->Next() : after;
    TElement* last = nullptr;
    for (TElement* s = first; s;) {
      TElement* next = s->Next();
      last = copies[0]->InsertAfter(last, s);
      s = next;
    }
  }
  // The empty paragraph between the halves, at the top level.
  auto topLevel = [body](TElement* E) {
    while (E && E->Parent() && E->Parent() != body) E = E->Parent();
    return E && E->Parent() == body ? E : nullptr;
  };
  TElement* anchor = topLevel(before ? before : after);
  if (!anchor) return;
  std::unique_ptr<TElement> p = doc->CreateElement(u"p");
  TElement* P = before ? body->InsertAfter(anchor, p.release()) : body->InsertBefore(anchor, p.release());
  P->SetInnerHTML(u"&nbsp;");
  SetModified(true);
  Refresh(true);
  if (TElement* text = P->NextLineElement(); text && ElementInside(text, P)) (void)CarettoElement(text, 1, true, false);
}

}  // namespace ht

// The editor's operations on the document as a whole: the running page header and footer that paged output repeats,
// saving to a file, the contents and search lists, and the adjustments after the user dragged or resized an element
// with the mouse (the viewer moves and sizes it; the editor decides its side and where it goes in the text).
#include "css/css_computed_style.h"
#include "document/document.h"
#include "editor/html_editor.h"
#include "layout/element_style.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The running name and the class of the element each running block is kept in.
struct TRunningBlock {
  const Char* Name;
  const Char* Class;
};
constexpr TRunningBlock kHeaderBlock{u"heading", u"header"};
constexpr TRunningBlock kFooterBlock{u"footer", u"footer"};

// The first element in document order that is positioned as the running block of that name.
TElement* FindRunningBlock(THtDocument* Doc, const Char* Name) {
  if (!Doc) return nullptr;
  if (Doc->Changed) Doc->RecalcStyles();
  for (TElement* e = Doc; e; e = e->NextElement()) {
    if (e->IsTextNode()) continue;
    const TBaseElementStyle* s = e->BaseStyle();
    if (s && s->Position() == epRunning && s->RunningBlock() == Name) return e;
  }
  return nullptr;
}

String RunningBlockHTML(THtDocument* Doc, const TRunningBlock& Block) {
  TElement* e = FindRunningBlock(Doc, Block.Name);
  return e ? e->GetInnerHTML() : String();
}

// The block's content replaced, the block made first in the body when the document has none yet.
void SetRunningBlockHTML(THtDocument* Doc, const TRunningBlock& Block, const String& Value) {
  if (!Doc) return;
  TElement* e = FindRunningBlock(Doc, Block.Name);
  if (!e) {
    TElement* body = Doc->Body();
    if (!body) return;
    std::unique_ptr<TElement> made = Doc->CreateElement(u"div");
    if (!made) return;
    e = body->InsertAfter(nullptr, made.release());
    e->SetStyleClass(Block.Class);
    e->SetSelfStyle(String(u"position: running(") + Block.Name + u")");
    // Styled before the next walk, so that a second call finds this element instead of making another.
    e->StyleChanged(true);
  }
  e->SetInnerHTML(Value);
}

// The float an element declares itself (not one it inherits or takes from its context).
TFloat OwnFloat(TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s && s->OwnProp(cspFloat) ? s->Float() : fNone;
}

}  // namespace

String THtmlEditor::GetPageHeader() { return RunningBlockHTML(Doc(), kHeaderBlock); }
String THtmlEditor::GetPageFooter() { return RunningBlockHTML(Doc(), kFooterBlock); }
void THtmlEditor::SetPageHeader(const String& Value) { SetRunningBlockHTML(Doc(), kHeaderBlock, Value); }
void THtmlEditor::SetPageFooter(const String& Value) { SetRunningBlockHTML(Doc(), kFooterBlock, Value); }

void THtmlEditor::SavetoFile(const String& FileName) {
  // A save that did not happen must not look like one: no document, or a write that fails, raises before the
  // file name, the modified flag or the host hear of it.
  THtDocument* d = Doc();
  if (!d) throw EHtmlEditorException(u"Document is not created");
  d->SavetoFile(FileName, fDefaultEncoding);
  CurrentFile = FileName;
  SetModified(false);
  if (fAfterSave) fAfterSave(this);
}

String THtmlEditor::CreateTableofContents() {
  THtDocument* d = Doc();
  return d ? d->CreateTableofContents() : String();
}

String THtmlEditor::CreateSearchResult(const String& s) {
  THtDocument* d = Doc();
  return d ? d->CreateSearchResult(s, true) : String();
}

void THtmlEditor::DoElementDragEnd(TElement* Element, TPoint Point) {
  THtPanel::DoElementDragEnd(Element, Point);
  THtDocument* d = Doc();
  if (GetReadOnly() || !d || !Element || !Element->Parent()) return;
  // Near the right edge (or, for an element floating left, past seven tenths) it goes right; near the left edge (or,
  // for one floating right, before the first third) it goes left.
  const Single w = d->CalcWidth();
  const TFloat own = OwnFloat(Element);
  const Single x = static_cast<Single>(Point.X);
  const Char* side = nullptr;
  if ((own == fLeft && x > 0.7f * w) || x > w - 20)
    side = u"float: right";
  else if ((own == fRight && w / 3 > x) || x < 20)
    side = u"float: left";
  if (side) {
    // The side is a change of its own: undone, the element is back on its old side (and in its old place, which
    // the move below records as a further step).
    DocChanged(Element->Parent(), eopOther, true);
    Element->AddCSS(side, true);
    SetModified(true);
  }
  if (d->Changed) d->RecalcStyles();
  const TBaseElementStyle* s = Element->BaseStyle();
  if (s && (s->Position() == epRelative || s->Position() == epAbsolute)) return;
  TElement* nearest = nullptr;
  Integer charPos = 0;
  d->GetNearestElement(Point.X, Point.Y, nearest, charPos);
  if (!nearest || nearest == Element || nearest == d->Body() || ElementInside(nearest, Element)) return;
  Boolean moveCaret = false;
  if (InsertElementTo(Element, nearest, charPos, moveCaret)) {
    RelayoutDocument();
    UpdateCaret();
    Repaint();
  }
}

void THtmlEditor::DoElementResizeEnd(TElement* Element) {
  THtPanel::DoElementResizeEnd(Element);
  if (!Element || !(SameText(Element->Tag(), u"img") || SameText(Element->Tag(), u"svg"))) return;
  // The size the user gave stays in the element's style; the attributes would only contradict it. The viewer has
  // already applied the size (and may have cleared its own record of it), so the attributes go whatever it kept.
  THtAttributes* attrs = Element->Attributes();
  if (!attrs || !(Element->HasAttribute(u"width") || Element->HasAttribute(u"height"))) return;
  attrs->ClearAttr(u"width");
  attrs->ClearAttr(u"height");
  Element->AttributeWritten();
}

}  // namespace ht

#include "layout/element.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/fast_string.h"
#include "base/text_routines.h"
#include "canvas/canvas.h"
#include "canvas/path.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "layout/element_layout_helpers.h"
#include "layout/flow.h"
#include "layout/incremental_passes.h"
#include "layout/layout_memo.h"
#include "layout/layout_startup.h"
#include "layout/line_blocks.h"
#include "layout/overflow_data.h"
#include "layout/paint_prep.h"
#include "layout/text_element.h"
#include "markup/html_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TElementList)
HT_DEFINE_CLASS(TElement)
HT_DEFINE_CLASS(TBaseInputElement)

namespace {

constexpr Int64 IndexUnit = 10000;  // one whole number of the document order

Boolean IsInlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

Boolean IsBlockLevel(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

// Numbers a tree (or a detached subtree) with the whole numbers Next gives, in pre-order.
template <class Gen>
void NumberSubtree(THtNode* Root, Gen&& Next) {
  EachInSubtree(Root, [&Next](THtNode* n) {
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->Index = Next() * IndexUnit;
  });
}

}  // namespace


// ---- Construction and destruction ---------------------------------------------------------------------------------

TElement::TElement() = default;

TElement::TElement(TTextConstruction) {}

namespace {

// The elements being destroyed on this thread, innermost first, each with whether its container is an ancestor.
struct TDyingElement {
  const TStyledHTMLNode* Element;
  const TStyledHTMLNode* Container;
  bool ContainerIsAncestor;
  const TDyingElement* Outer;
};
thread_local const TDyingElement* tDying = nullptr;

}  // namespace

Boolean ContainerIsAncestor(const TStyledHTMLNode* E) {
  const TStyledHTMLNode* c = E ? E->Container : nullptr;
  if (!c || c == E) return false;
  const THtNode* parent = E->Parent();
  if (c == parent) return true;
  // E itself, or its parent, may be going right now: then the answer is known (the container of E is an ancestor
  // of E exactly when it is the parent or an ancestor of the parent).
  const TDyingElement* d = tDying;
  for (Integer i = 0; d && i < 2; ++i, d = d->Outer) {
    if (d->Element == E && d->Container == c) return d->ContainerIsAncestor;
    if (d->Element == parent && d->Container == c) return d->ContainerIsAncestor;
  }
  return E->HasAsParent(c);
}

TElement::~TElement() {
  // 1. Everything below (and the document) can tell that this element is going.
  Flags.Include(efDestroying);
  // A document that is going takes every flow of its tree with it: none of its elements needs to know where its
  // container stands (that answer only decides whether blocks unlink and flow ends are cleared). The document itself
  // is past its own destructor here: only its address is compared.
  const bool documentGoing = Document && (Document == this || Document->Destroying);
  TDyingElement dying{this, Container, false, tDying};
  if (!documentGoing) dying.ContainerIsAncestor = ContainerIsAncestor(this);
  tDying = &dying;
  // 2. The document forgets the element: selection, pointer state, queued events, animations.
  if (Document && Document != this && !Document->Destroying) {
    Document->RemoveElementReferences(this);
    ForgetPaintPrep(this, true);
    if (!Document->Passes().StyleNotes.empty()) Document->Passes().StyleNotes.erase(this);
    Document->Passes().SiblingSearches.Forget(this);
  }
  // 3. What the element owns; each reference is cleared before its object goes.
  LineBlocks->FreeBlocks();
  SelfFlow.reset();
  if (TStyledHTMLNode* b = Before) {
    Before = nullptr;
    delete b;
  }
  if (TStyledHTMLNode* a = After) {
    After = nullptr;
    delete a;
  }
  FOverflow.reset();
  FListeners.reset();
  MJoint.reset();
  // 4. The container's flow may still name blocks just freed as its head or tail. Only a container that is still
  // an ancestor is certain to be alive.
  if (!documentGoing && Container && Container != this && dying.ContainerIsAncestor && !(Document && Document->Paged))
    if (TElement* c = AsElement(Container); c && c->SelfFlow) {
      c->SelfFlow->FirstBlock = nullptr;
      c->SelfFlow->LastBlock = nullptr;
    }
  // The parent (unless it goes too) lost a child: its layout and its children's first and last change.
  if (TElement* p = Parent(); p && !p->Flags.Contains(efDestroying) && !(Document && Document->Destroying)) {
    p->NoteSubtreeChanged();
    NoteStyleDirty();
    p->ForgetChildToStyle(this);
    if (p->SelfFlow && p->SelfFlow->Resume) p->SelfFlow->Resume->NoteChanged(this);
  }
  // 5. The children.
  if (FNodes) FNodes->Clear();
  tDying = dying.Outer;
  // A style shared with the parent (text) is the parent's to free.
  if (FStyle && FStyle->Element() != this) (void)FStyle.release();
}

// ---- Properties ---------------------------------------------------------------------------------------------------

Boolean TElement::OwnsStyle() const { return FStyle && FStyle->Element() == this; }

void TElement::SetStyle(TBaseElementStyle* Value) { ShareStyle(Value); }

void TElement::ShareStyle(TBaseElementStyle* Value) {
  if (FStyle.get() == Value) return;
  TBaseElementStyle* const old = FStyle.get();
  if (FStyle && FStyle->Element() != this) (void)FStyle.release();
  FStyle.reset(Value);  // an own style it replaces is freed
  NoteNodeTreeChanged();
  // A node without children (every text node, which lets go of its parent's style as it goes) has no one to follow.
  if (!old || !FNodes || FNodes->Count() == 0) return;
  // Descendants that shared the old object (text under text, or a chain of nodes without styles of their own)
  // follow, so none keeps a style its owner may free. Only the pointer is compared: the old object may be gone.
  // An explicit stack: a deep chain must not exhaust the stack.
  std::vector<TElement*> stack{this};
  while (!stack.empty()) {
    TElement* n = stack.back();
    stack.pop_back();
    if (!n->FNodes) continue;
    for (THtNode* child : *n->FNodes)
      if (TElement* c = AsElement(child); c && c->FStyle.get() == old) {
        (void)c->FStyle.release();
        c->FStyle.reset(Value);
        stack.push_back(c);
      }
  }
}

void TElement::SetStyleCalculated(Boolean Value) {
  if (Value) {
    Flags.Include(efStyleCalculated);
  } else {
    Flags.Exclude(efStyleCalculated);
    NoteStyleDirty();
  }
}

void TElement::SetOverflow(std::unique_ptr<TOverflowData> Value) {
  FOverflow = std::move(Value);
  if (FOverflow) NotePaintPrepChanged(this);
}

void TElement::CreateSelfFlow() {
  if (!SelfFlow) SelfFlow = std::make_unique<TFlow>(this);
}

// ---- Node slots ---------------------------------------------------------------------------------------------------

THtNodeList* TElement::GetNodes() {
  if (!FNodes) ReplaceNodesList(std::make_unique<TElementList>(true, false));
  return FNodes.get();
}

// Setters that rebuild the child list through the node layer leave a plain node list; the element's own list
// class comes back here, with the children in order.
void TElement::ConvertChildList() {
  if (!FNodes || Is<TElementList>(FNodes.get())) return;
  std::vector<THtNode*> children;
  TakeChildren(children);
  std::unique_ptr<THtNodeList> old = ReplaceNodesList(std::make_unique<TElementList>(true, false));
  for (THtNode* child : children) FNodes->Add(child);
}

void TElement::SetParent(THtNode* Value) {
  if (Document) ++Document->Passes().PositionsVersion;
  if (!Value && FParent) LeaveFlows();
  // The old parent's content changes, and so may which of its children is the first or the last; it keeps no line
  // from this child's on.
  if (TElement* old = Parent(); old && old != Value) {
    old->NoteSubtreeChanged();
    NoteStyleDirty();
    old->ForgetChildToStyle(this);
    if (old->SelfFlow && old->SelfFlow->Resume) old->SelfFlow->Resume->NoteChanged(this);
  }
  ForgetPaintPrep(this, false);
  inherited::SetParent(Value);
  if (TElement* p = Parent()) {
    p->NoteSubtreeChanged();
    // A parent that keeps its lines takes no line of a child put in as kept (one may take the place and address of
    // a child freed before), nor of the children after it, which moved.
    if (p->SelfFlow && p->SelfFlow->Resume) {
      p->SelfFlow->Resume->NoteChanged(this);
      if (THtNode* next = NextSibling()) p->SelfFlow->Resume->NoteChanged(next);
    }
  }
  if (TElement* p = AsElement(Value)) {
    if (p->Document != Document) MoveToDocument(p->Document);
    // A shared style follows the parent: the old parent may be gone long before this node.
    if (FStyle && !OwnsStyle()) ShareStyle(p->FStyle.get());
  }
  if (Parent()) NotePaintPrepChanged(this);
  StyleChanged(true);
}

// The whole subtree follows its new parent into another document, and the document it leaves forgets every node of
// it (pointer state, queued events, animations, script handles): a node never refers to, nor is named by, a
// document it does not belong to.
void TElement::MoveToDocument(THtDocument* NewDocument) {
  THtDocument* old = Document;
  const bool forget = old && old != this && !old->Destroying;
  EachInSubtreeAndBoxes(this, [&](THtNode* n) {
    if (TElement* e = AsElement(n)) {
      if (forget) ForgetPaintPrep(e, true);
      e->Document = NewDocument;
      e->MovedToDocument(old);
      if (forget) old->ForgetElement(e);
    }
  });
}

// A subtree that leaves its parent leaves the line flows of the tree too: its blocks are unlinked from every chain,
// flows outside it stop naming them as their ends, and containers outside it are forgotten. A detached subtree so
// never points into the tree it left, whatever is freed first.
void TElement::LeaveFlows() {
  const auto inside = [this](const TStyledHTMLNode* N) { return N == this || N->HasAsParent(this); };
  std::vector<TElement*> containers;
  EachInSubtreeAndBoxes(this, [&](THtNode* n) {
    TElement* e = AsElement(n);
    if (!e) return;
    if (e->LineBlocks)
      for (Integer i = 0; i < e->LineBlocks->Count(); ++i) e->LineBlocks->GetBlock(i)->RemoveFromFlow();
    if (e->Container && !inside(e->Container)) {
      if (TElement* c = AsElement(e->Container);
          c && std::find(containers.begin(), containers.end(), c) == containers.end())
        containers.push_back(c);
      e->Container = nullptr;
    }
  });
  for (TElement* c : containers)
    for (TElement* up = c; up; up = up->Parent())
      if (up->SelfFlow) {
        TFlow& f = *up->SelfFlow;
        if (f.FirstBlock && f.FirstBlock->E && inside(f.FirstBlock->E)) f.FirstBlock = nullptr;
        if (f.LastBlock && f.LastBlock->E && inside(f.LastBlock->E)) f.LastBlock = nullptr;
      }
}

void TElement::AttributeWritten() {
  if (Document) ++Document->Passes().AttributesVersion;
  // Any attribute may be what a selector asks about: a styled element takes its style pass again.
  if (StyleCalculated() && !IsTextNode()) StyleChanged(false);
}

void TElement::StyleChanged(Boolean ForceRecalc) {
  Flags.Exclude(efStyleCalculated);
  NoteStyleDirty();
  if (Document && (Document->Active || ForceRecalc)) {
    Document->Changed = true;
    if (FParent)
      if (TStyledHTMLNode* next = AsStyledNode(FNextSibling)) {
        next->Flags.Exclude(efStyleCalculated);
        if (TElement* p = Parent(); p && AsElement(next)) p->NoteChildToStyle(AsElement(next));
      }
  }
}

THtNodeClass TElement::GetElementClass(const String& Tag, THtNode*) { return ElementClasses().GetElementClass(Tag); }

void TElement::ShareOrInheritStyle(THtNode* Child) {
  TElement* e = AsElement(Child);
  if (!e) return;
  if (!e->FStyle)
    e->ShareStyle(FStyle.get());
  else if (Flags.Contains(efStyleCalculated) && FStyle && e->OwnsStyle())
    e->FStyle->Inherit(*FStyle);
}

THtNode* TElement::AddChild(THtNodeClass NodeClass) {
  // The new last child follows this element's whole subtree; tables add implicit bodies, rows and cells anywhere in
  // a document, so its Index goes between that subtree and what follows it. Only at the end of the document (as
  // while parsing) does a fresh number from the document fit.
  TElement* before = Document ? LastDescendant() : nullptr;
  THtNode* child = inherited::AddChild(NodeClass);
  if (TElement* e = AsElement(child)) {
    if (Document) {
      TElement* after = e->NextElement();
      if (!after) {
        // Elements appended at the end by edits are numbered from their neighbour, past the counter.
        e->Index = std::max(Int64(Document->GenIndex()) * IndexUnit, before->Index + IndexUnit);
      } else if (!PlaceIndexes(e, before, after))
        RenumberTree();
    }
    if (Flags.Contains(efStyleCalculated)) e->FindContainer();
    ShareOrInheritStyle(e);
  }
  return child;
}

THtNode* TElement::CreateChild(THtNodeClass NodeClass) {
  THtNode* child = inherited::CreateChild(NodeClass);
  if (TElement* e = AsElement(child)) {
    e->Document = Document;
    if (Document) e->Index = Int64(Document->GenIndex()) * IndexUnit;
    ShareOrInheritStyle(e);
    NotePaintPrepChanged(e);
  }
  return child;
}

void TElement::AfterParse() {
  inherited::AfterParse();
  // The parser calls this before the node builds its class list, so the names come from the attribute.
  NoteDocumentClasses(GetAttribute(u"class"));
}

void TElement::NoteDocumentClasses(const String& ClassText) {
  if (!Document || !Document->DocumentClasses || ClassText.empty()) return;
  TClassesArray classes;
  SplitClassNames(ClassText, classes);
  for (const TCSSClassRec& c : classes)
    if (!Document->DocumentClasses->Contains(c.s)) Document->DocumentClasses->AddObject(c.s, nullptr);
}

Integer TElement::CompareWith(TObject* Compare, THtNode* Other) {
  auto* name = Is<THtScriptFunctionName>(Compare) ? static_cast<THtScriptFunctionName*>(Compare) : nullptr;
  return name ? CompareWith(name->Name, Other) : 0;
}

Integer TElement::CompareWith(const String& FunctionName, TObject* Obj) {
  THtScriptAdapter* adapter = Document ? Document->ScriptAdapter() : nullptr;
  if (!adapter) return 0;
  // Scripts see elements only as handles; another object passes as none.
  TElement* other = Is<TElement>(Obj) ? static_cast<TElement*>(Obj) : nullptr;
  THtScriptValues args{THtScriptValue(Document->ElementHandle(this)),
                       THtScriptValue(other ? Document->ElementHandle(other) : uint64_t(0))};
  THtScriptValue result;
  adapter->RunFunction(result, this, FunctionName, args);
  if (const Int64* i = std::get_if<Int64>(&result)) return static_cast<Integer>(std::clamp<Int64>(*i, INT32_MIN, INT32_MAX));
  if (const uint64_t* u = std::get_if<uint64_t>(&result)) return static_cast<Integer>(std::min<uint64_t>(*u, INT32_MAX));
  if (const Double* d = std::get_if<Double>(&result))
    return std::isfinite(*d) ? static_cast<Integer>(std::clamp(std::trunc(*d), -2147483648.0, 2147483647.0)) : 0;
  if (const Boolean* b = std::get_if<Boolean>(&result)) return *b ? 1 : 0;
  return 0;
}

void TElement::ExecFunction(TObject* Func) {
  auto* name = Is<THtScriptFunctionName>(Func) ? static_cast<THtScriptFunctionName*>(Func) : nullptr;
  THtScriptAdapter* adapter = Document && name ? Document->ScriptAdapter() : nullptr;
  if (!adapter) return;
  THtScriptValue result;
  adapter->RunFunction(result, this, name->Name, THtScriptValues{THtScriptValue(Document->ElementHandle(this))});
}

// ---- HTML and text ------------------------------------------------------------------------------------------------

THtmlNode* TElement::AddHTML(const String& HTML) {
  const Integer before = Count();
  THtmlNode* first = inherited::AddHTML(HTML);
  ConvertChildList();
  if (Document) {
    // The new nodes took numbers from the counter: they fit where they stand unless a node follows them in document
    // order (this element is not the last of the tree) or the builder reordered them. Only then is the document
    // numbered again, so appending to a long document costs the new nodes alone.
    if (Count() > before && !NewNodesAscend(before)) Document->FIndexesStale = true;
    Document->RecalcStyles();
  }
  return first;
}

bool TElement::NewNodesAscend(Integer FirstNew) {
  TElement* prev = FirstNew > 0 ? AsElement(GetNode(FirstNew - 1)) : this;
  if (prev) prev = prev->LastDescendant();
  TElement* last = AsElement(GetNode(Count() - 1));
  if (!prev || !last) return false;
  TElement* stop = last->LastDescendant()->NextElement();
  for (TElement* e = AsElement(GetNode(FirstNew)); e; e = e->NextElement()) {
    if (!(prev->Index < e->Index)) return false;
    prev = e;
    if (e == stop) break;
  }
  return true;
}

THtmlNode* TElement::InsertHTML(const String& HTML) {
  std::unique_ptr<THtNode> node = NewNode(GetElementClass(u"div"));
  TElement* holder = AsElement(node.get());
  if (!holder) return nullptr;
  holder->SetTag(u"div");
  holder->TagType = htIdent;
  InsertAfter(nullptr, holder);
  (void)node.release();  // the child list owns it now
  holder->Parse(HTML);
  THtmlNode* first = nullptr;
  if (holder->Count() > 0 && Is<THtmlNode>(holder->GetNode(0))) first = static_cast<THtmlNode*>(holder->GetNode(0));
  holder->MoveChildrentoParent(true);
  DeleteChild(holder);
  if (Document) {
    Document->FIndexesStale = true;
    Document->RecalcStyles();
  }
  return first;
}

void TElement::SetInnerHTML(const String& Value) {
  Flags.Exclude(efSelfStyleProcessed);
  inherited::SetInnerHTML(Value);
  ConvertChildList();
  if (SelfFlow) SelfFlow->Reset();
  RecalcStyle();
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->FIndexesStale = true;
  }
}

void TElement::SetInnerText(const String& Value) {
  inherited::SetInnerText(Value);
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
  }
}

void TElement::SetOuterHTML(const String& Value) {
  Flags.Exclude(efSelfStyleProcessed);
  SelfFlow.reset();
  if (OwnsStyle()) {
    FStyle->FProps.clear();
    FStyle->PropertySet = TCSSproperties();
    FStyle->FLastProps.clear();
    TStyleReadScope::NoteStylesChanged();
  }
  inherited::SetOuterHTML(Value);
  ConvertChildList();
  StyleChanged(true);
  if (Document) {
    Document->NeedRecalc = true;
    Document->NeedRepaint = true;
    Document->FIndexesStale = true;
  }
}

void TElement::SetSelfStyle(const String& Value) {
  inherited::SetSelfStyle(Value);
  Flags.Exclude(efSelfStyleProcessed);
}

// ---- Selection-only output ----------------------------------------------------------------------------------------

void TElement::FastInnerHTML(TFastString& FS) {
  if (Document && Document->FSelectionOnly && Document->Selection)
    SelectionOnlyHTML(FS);
  else
    inherited::FastInnerHTML(FS);
}

Boolean TElement::TextEmpty() {
  if (TTextElement* t = AsTextElement(this)) return t->Empty;
  return Content().empty();
}

Integer TElement::FirstChar() { return IsTextNode() ? 1 : 0; }

String TElement::SelectedHTMLText() {
  if (!Document || !Document->Selection) return String();
  TDocSelection& sel = *Document->Selection;
  if (!sel.InSelection(this)) return String();
  if (sel.FullSelected(this)) return Content();
  Integer selStart = 1;
  Integer selEnd = static_cast<Integer>(Content().size());
  if (!sel.Inverted()) {
    if (sel.StartElement() == this) selStart = sel.StartPos;
    if (sel.EndElement() == this) selEnd = sel.EndPos - 1;
  } else {
    if (sel.StartElement() == this) selEnd = sel.StartPos - 1;
    if (sel.EndElement() == this) selStart = sel.EndPos;
  }
  if (selEnd < selStart) return String();
  return Copy(Content(), selStart, selEnd - selStart + 1);
}

void TElement::SelectionOnlyHTML(TFastString& FS) {
  TDocSelection& sel = *Document->Selection;
  // 1. Wholly outside the selection: nothing.
  if (!sel.PartiallyInSelection(this)) return;
  // 2. Text.
  if (IsTextNode()) {
    if (Flags.Contains(efLineBreak))
      FS.Add(u"<br/>");
    else
      FS.Add(EscapeHTMLEntities(SelectedHTMLText()));
    return;
  }
  // 3-8. Whether the element keeps its own tags.
  const String& tag = Tag();
  const TDisplayStyle display = FStyle ? FStyle->Display() : dsInline;
  TElement* realStart = sel.RealStartElement();
  TElement* realEnd = sel.RealEndElement();
  Boolean keep = (IsInlineLevel(display) || !StrInArray(tag, {u"p", u"div", u"td", u"th", u"tr"})) && realStart &&
                 realStart->FParent == this;
  if (StrInArray(tag, {u"p", u"li", u"blockquote"})) {
    if (realStart && realEnd && realStart->Container == realEnd->Container)
      keep = keep || sel.FullSelected(this);
    else
      keep = true;
  }
  if (tag == u"table" && sel.CellMode) {
    if (sel.StartElement() && sel.StartElement()->HasAsParent(this))
      keep = true;
    else
      keep = keep || (sel.EndElement() && sel.EndElement()->HasAsParent(this));
  }
  if (IsBlockLevel(display) && !sel.CellMode) {
    // The selection ends where the block's text begins.
    TElement* line = NextLineElement();
    if (line && line->HasAsParent(this) && realEnd && line->Index >= realEnd->Index && sel.RealEndPos() <= 1 &&
        !line->IsReplacedElement())
      return;
  }
  if (sel.CellMode && HoldsSelectedCells(sel)) keep = true;
  if (tag == u"col") keep = keep || sel.CellMode;
  // 9. Only the children.
  if (!keep && (!sel.FullSelected(this) || this == Document->BodyElement) &&
      !StrInArray(tag, {u"span", u"b", u"i", u"u", u"s"})) {
    if (FNodes)
      for (THtNode* child : *FNodes)
        if (Is<THtmlNode>(child)) static_cast<THtmlNode*>(child)->FastInnerHTML(FS);
    return;
  }
  // 10. The element with its tags; its children filter themselves.
  inherited::FastInnerHTML(FS);
}

// ---- Defaults the document answers ----------------------------------------------------------------------------------

String TElement::GetDefaultFontName() { return Document ? Document->DefaultFontName : inherited::GetDefaultFontName(); }
THAlign TElement::GetDefaultTextAlign() {
  return Document ? Document->DefaultTextAlign : inherited::GetDefaultTextAlign();
}
Cardinal TElement::GetDefaultTextColor() {
  return Document ? Document->DefaultTextColor : inherited::GetDefaultTextColor();
}
TRectF* TElement::ViewportRect() {
  // Lengths in viewport units read it: a box whose layout never did is kept at another client size, and a document
  // that converted one is restyled for print.
  gViewportReads.fetch_add(1, std::memory_order_relaxed);
  if (Document) Document->FViewportRead = true;
  return Document && Document != this ? Document->ViewportRect() : inherited::ViewportRect();
}
Single TElement::ViewportScale() {
  const THtCanvas* surface = Document ? Document->Surface.get() : nullptr;
  if (!surface || surface->DPI() <= 0) return 1;
  return surface->Scene.Scale * 96 / static_cast<Single>(surface->DPI());
}

void TElement::SetUserWidth(Integer Value) {
  if (Document) Document->FUserWidth = Value;
}
void TElement::SetUserHeight(Integer Value) {
  if (Document) Document->FUserHeight = Value;
}
Integer TElement::GetUserWidth() {
  return Document && Document->SizingElement == this ? Document->FUserWidth : 0;
}
Integer TElement::GetUserHeight() {
  return Document && Document->SizingElement == this ? Document->FUserHeight : 0;
}

Integer TElement::StartLine() {
  THtLineBlock* first = FirstRun();
  return first ? first->Line : 0;
}

Integer TElement::EndLine() {
  const Integer n = LineBlocks ? LineBlocks->Count() : 0;
  if (n == 0) return StartLine();
  for (Integer i = n - 1; i > 0; --i)
    if (!LineBlocks->GetBlock(i)->Flags.Contains(trfHidden)) return LineBlocks->GetBlock(i)->Line;
  return LineBlocks->GetBlock(0)->Line;
}

// ---- Slots whose bodies come with layout, painting and the pointer: sound defaults -----------------------------

void TElement::NotifyParent(TElement* Element, Integer Kind, Integer AIndex) {
  if (TElement* p = Parent()) p->NotifyParent(Element, Kind, AIndex);
}

Integer TElement::AbsolutePositionDelta() { return 0; }
void TElement::CalcTableColumns() {}
Integer TElement::LastChar() { return IsTextNode() ? static_cast<Integer>(Content().size()) : 0; }
THtLineBlock* TElement::FirstRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(0) : nullptr;
}
THtLineBlock* TElement::LastRun() {
  return LineBlocks && LineBlocks->Count() > 0 ? LineBlocks->GetBlock(LineBlocks->Count() - 1) : nullptr;
}
THtLineBlock* TElement::LastVisibleRun() {
  for (Integer i = LineBlocks ? LineBlocks->Count() - 1 : -1; i >= 0; --i)
    if (!LineBlocks->GetBlock(i)->Flags.Contains(trfHidden)) return LineBlocks->GetBlock(i);
  return nullptr;
}


void TElement::DeleteAllAnimations() {
  if (Document) Document->DeleteElementAnimations(this, nullptr);
}

// ---- Document order -------------------------------------------------------------------------------------------------

void TElement::RecalcIndex() {
  if (Document) {
    THtDocument* doc = Document;
    NumberSubtree(this, [doc] { return Int64(doc->GenIndex()); });
  } else {
    Int64 counter = 0;
    NumberSubtree(this, [&counter] { return counter++; });
  }
}

bool TElement::MidIndex(const TElement* A, const TElement* B, Int64& Result) {
  if (A && B) {
    // On the stored integers in double precision, to the nearest, ties to even.
    Result = static_cast<Int64>(std::nearbyint((static_cast<double>(A->Index) + static_cast<double>(B->Index)) / 2));
    return Result > A->Index && Result < B->Index;
  }
  if (A) {
    Result = A->Index + IndexUnit;
    return true;
  }
  if (B) {
    Result = B->Index - IndexUnit;
    return true;
  }
  Result = 0;
  return true;
}

bool TElement::PlaceIndexes(TElement* E, const TElement* A, const TElement* B) {
  Int64 index = 0;
  bool exact = MidIndex(A, B, index);
  E->Index = index;
  if (E->Count() == 0) return exact;
  // A moved subtree: its descendants follow E in document order, spread evenly below the next node (one unit apart
  // at the end), so Index keeps ascending through the whole subtree.
  Int64 descendants = -1;
  EachInSubtree(E, [&descendants](THtNode*) { ++descendants; });
  Int64 step = IndexUnit;
  if (B) {
    step = (B->Index - index) / (descendants + 1);
    if (step < 1) {
      step = 1;
      exact = false;  // no room: the tree is numbered again
    }
  }
  Int64 i = 0;
  EachInSubtree(E, [&](THtNode* n) {
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->Index = index + i * step;
    ++i;
  });
  return exact;
}

void TElement::Detach(TElement* E) {
  if (THtNode* parent = E->FParent) {
    if (THtNodeList* list = parent->ChildNodeList()) list->RemoveItem(E);
    E->SetParentElement(nullptr);
  }
}

void TElement::TakeStyleFor(TElement* E) {
  if (!E->FStyle || E->IsText()) E->ShareStyle(FStyle.get());
}

void TElement::LinkChild(TElement* E, Integer Position, bool IndexExact) {
  GetNodes()->Insert(Position, E);
  E->SetParentElement(this);
  E->FindContainer();
  if (!IndexExact) RenumberTree();
}

void TElement::RenumberTree() {
  // No Index was left strictly between the neighbours of an inserted element: the whole tree is numbered again
  // now, so that two elements never compare equal.
  TElement* root = this;
  while (TElement* p = root->Parent()) root = p;
  if (Is<THtDocument>(root)) {
    static_cast<THtDocument*>(root)->RecalcIndexes();
  } else {
    Int64 counter = 0;
    NumberSubtree(root, [&counter] { return counter++; });
  }
}

namespace {
// Moving an element into its own subtree (or into itself) would cut the tree loose in a cycle; a document is the
// root of its own tree and belongs to its owner, never to a parent.
void CheckNotInside(TElement* Target, TElement* E) {
  if (E == Target || Target->HasAsParent(E))
    throw EArgumentException(String(u"Cannot move a node into its own subtree"));
  if (Is<THtDocument>(E)) throw EArgumentException(String(u"A document cannot become a child"));
}
}  // namespace

TElement* TElement::InsertAfter(TElement* EAfter, TElement* E) {
  if (!E) return nullptr;
  // The reference is checked before anything moves: on failure E stays where it was.
  if (EAfter && (!FNodes || FNodes->IndexOf(EAfter) < 0)) throw Exception(String(u"Element not found"));
  if (EAfter == E) return E;
  CheckNotInside(this, E);
  Detach(E);
  TakeStyleFor(E);
  TElement* before;
  TElement* after;
  if (EAfter) {
    before = EAfter->LastDescendant();
    after = before->NextElement();
  } else {
    before = this;
    after = FNodes && FNodes->Count() > 0 ? AsElement(FNodes->GetNode(0)) : NextElement();
  }
  const bool exact = PlaceIndexes(E, before, after);
  LinkChild(E, EAfter ? FNodes->IndexOf(EAfter) + 1 : 0, exact);
  return E;
}

TElement* TElement::InsertBefore(TElement* EBefore, TElement* E) {
  if (!E) return nullptr;
  if (!EBefore || !FNodes || FNodes->IndexOf(EBefore) < 0) throw Exception(String(u"Element not found"));
  if (EBefore == E) return E;
  CheckNotInside(this, E);
  Detach(E);
  TakeStyleFor(E);
  const bool exact = PlaceIndexes(E, EBefore->PreviousElement(), EBefore);
  LinkChild(E, FNodes->IndexOf(EBefore), exact);
  return E;
}

TElement* TElement::Add(TElement* E) {
  if (!E) return nullptr;
  CheckNotInside(this, E);
  // A child of this element moves to the end; a list never holds an element twice.
  if (THtNode* parent = E->FParent) {
    E->LeaveFlows();
    if (THtNodeList* list = parent->ChildNodeList()) list->RemoveItem(E);
  }
  TElement* before = LastDescendant();
  TElement* after = before->NextElement();
  const bool exact = PlaceIndexes(E, before, after);
  GetNodes()->Add(E);
  E->SetParentElement(this);
  if (E->IsText()) E->ShareStyle(FStyle.get());
  E->FindContainer();
  if (!exact) RenumberTree();
  return E;
}

void TElement::AdoptChildren(const std::vector<TElement*>& Front, const std::vector<TElement*>& Back) {
  if (Front.empty() && Back.empty()) return;
  // The moved elements and their old parents as sorted lists, searched by halving: a merge of many bodies moves as
  // many children from as many parents, and a hashed set allocated a node for each of them.
  std::vector<THtNode*> moving;
  std::vector<THtNode*> parents;
  moving.reserve(Front.size() + Back.size());
  for (const std::vector<TElement*>* run : {&Front, &Back})
    for (TElement* e : *run) {
      moving.push_back(e);
      if (THtNode* parent = e->FParent; parent && parent != this) parents.push_back(parent);
    }
  std::sort(moving.begin(), moving.end());
  if (std::adjacent_find(moving.begin(), moving.end()) != moving.end()) {
    // The error the first bad element in order raises, whichever check it fails.
    std::unordered_set<THtNode*> seen;
    for (const std::vector<TElement*>* run : {&Front, &Back})
      for (TElement* e : *run) {
        CheckNotInside(this, e);
        if (!seen.insert(e).second) throw EArgumentException(String(u"An element cannot move twice"));
      }
  }
  for (const std::vector<TElement*>* run : {&Front, &Back})
    for (TElement* e : *run) CheckNotInside(this, e);
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  const auto isMoving = [&moving](THtNode* n) { return std::binary_search(moving.begin(), moving.end(), n); };
  // Nothing has changed before this point: a bad argument leaves the tree as it was.
  for (TElement* e : Front) e->LeaveFlows();
  for (TElement* e : Back) e->LeaveFlows();
  for (THtNode* parent : parents)
    if (THtNodeList* list = parent->ChildNodeList())
      list->RemoveWhere(isMoving);
  // The own children are taken out whole and put back between the two runs.
  std::vector<THtNode*> own;
  THtNodeList* nodes = GetNodes();
  for (Integer i = 0; i < nodes->Count(); ++i)
    if (THtNode* n = nodes->GetNode(i); !isMoving(n)) own.push_back(n);
  nodes->RemoveWhere([](THtNode*) { return true; });
  auto link = [this, nodes](TElement* e) {
    nodes->Add(e);
    e->SetParentElement(this);
    if (e->IsText()) e->ShareStyle(FStyle.get());
    e->FindContainer();
  };
  for (TElement* e : Front) link(e);
  for (THtNode* n : own) nodes->Add(n);
  for (TElement* e : Back) link(e);
  RenumberTree();
}

// ---- Navigation -----------------------------------------------------------------------------------------------------

TElement* TElement::NextElement() const {
  if (FNodes && FNodes->Count() > 0) return AsElement(FNodes->GetNode(0));
  for (const THtNode* n = this; n; n = n->Parent())
    if (THtNode* next = n->NextSibling()) return AsElement(next);
  return nullptr;
}

TElement* TElement::PreviousElement() const {
  if (THtNode* prev = PreviousSibling()) return AsElement(prev->Last());
  return Parent();
}

TElement* TElement::LastDescendant() const { return AsElement(const_cast<TElement*>(this)->Last()); }

TElement* TElement::NextVisibleElement() const {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->Visible()) return e;
  return nullptr;
}

namespace {
Boolean NonEmptySibling(TElement* E) {
  if (!E->IsTextNode()) return true;
  if (E->Flags.Contains(efLineBreak) || E->TextEmpty()) return false;
  if (TTextElement* t = AsTextElement(E)) return !Trim(t->Text).empty();
  return !Trim(E->Content()).empty();
}
}  // namespace

TElement* TElement::NextNonEmptySibling() const {
  for (TElement* e = Next(); e; e = e->Next())
    if (NonEmptySibling(e)) return e;
  return nullptr;
}

TElement* TElement::PreviousNonEmptySibling() const {
  for (TElement* e = Previous(); e; e = e->Previous())
    if (NonEmptySibling(e)) return e;
  return nullptr;
}

Boolean TElement::IsLineElement() {
  if (IsTextNode()) return Visible();
  if (!Visible() || !FStyle) return false;
  const TElementPosition pos = FStyle->Position();
  return (pos == epStatic || pos == epRelative) && FStyle->Float() == fNone && IsReplacedElement() &&
         IsInlineLevel(FStyle->Display());
}

bool TElement::IsCaretStop(TElement* E, bool Backward) {
  if (!E->Visible()) return false;
  if (E->FStyle) {
    const TElementPosition pos = E->FStyle->Position();
    if (pos == epAbsolute || pos == epFixed || pos == epRunning || E->FStyle->Float() != fNone) return false;
  }
  if (!E->FirstRun() || E->Flags.Contains(efDestroying)) return false;
  if (E->IsTextNode()) return !E->TextEmpty();
  if (E->Count() > 0 || !E->FStyle) return false;
  const TDisplayStyle d = E->FStyle->Display();
  // An empty inline-table is a stop going forward only.
  return d == dsInlineBlock || d == dsInlineFlex || (!Backward && d == dsInlineTable);
}

TElement* TElement::NextLineElement() const {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (IsCaretStop(e, false)) return e;
  return nullptr;
}

TElement* TElement::PreviousLineElement() const {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
    if (IsCaretStop(e, true)) return e;
  return nullptr;
}

TElement* TElement::CommonParentWith(TElement* AElement) const {
  if (!AElement) return nullptr;
  for (TElement* p = Parent(); p; p = p->Parent())
    if (AElement->HasAsParent(p)) return p;
  return nullptr;
}

// ---- Events -----------------------------------------------------------------------------------------------------------

void TElement::AddEventListener(const String& Event, TObject* AHandler) {
  if (!FListeners) FListeners = std::make_unique<TStringList>();
  FListeners->AddObject(Event, AHandler);
}

void TElement::RunEvent(const String& Event, TShiftState Shift) {
  if (Document) Document->QueueElementEvent(this, Event, Shift);
}

void TElement::RunImmediateEvent(const String& Event) {
  if (!Document) return;
  THtScriptAdapter* adapter = Document->ScriptAdapter();
  if (!adapter || (Document->Event && Document->Event->PropagationStopped)) return;
  // Attribute scripts only when the host allowed them: markup from a message never runs script.
  if (Document->EnableAttributeScripts) {
    // A copy: the script may change the attribute or free the element.
    const String script = GetAttribute(u"on" + Event);
    if (!script.empty() && !Document->RunForElement(this, [&] { adapter->Run(this, Event, script); }))
      return;  // the script destroyed this element
  }
  if (FListeners) {
    const Integer i = FListeners->IndexOf(Event);
    if (i >= 0) {
      THtScriptValue result;
      adapter->RunFunction(result, this, FListeners->Objects(i), THtScriptValues());
    }
  }
}

// ---- Form inputs -----------------------------------------------------------------------------------------------------

Boolean TBaseInputElement::IsReplacedElement() { return true; }
String TBaseInputElement::GetValue() { return String(); }
void TBaseInputElement::SetValue(const String&) {}
Boolean TBaseInputElement::GetDisabled() { return false; }
void TBaseInputElement::SetDisabled(Boolean) {}
String TBaseInputElement::GetDisplayValue() { return GetValue(); }

}  // namespace ht

// THtMathEditor: the equation editor control (see math_editor.h).
#include "edit_tools/math_editor.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_scene.h"
#include "edit_tools/context_panel.h"
#include "edit_tools/math_items.h"
#include "editor/core/pasted_markup.h"
#include "editor/html_editor.h"
#include "markup/html_tokenizer.h"
#include "markup/node_list.h"
#include "markup/node_sets.h"
#include "markup/xml_node.h"
#include "mathml/math_document.h"
#include "platform/gfx/draw_target.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/control_caret.h"
#include "platform/ui/viewer_window.h"
#include "viewer/clipboard.h"
#include "viewer/viewer_panel.h"

namespace ht {

HT_DEFINE_CLASS(THtMathEditor)

namespace {

// Key codes of the key table.
constexpr Word kSpace = 32, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45,
               kDelete = 46, kC = 67, kV = 86, kX = 88, kZ = 90, kPadMinus = 109, kMinus = 189, kFullStop = 190;

constexpr Char kNoBreakSpace = 0x00A0, kEnDash = 0x2013, kEmDash = 0x2014, kEllipsis = 0x2026;
constexpr Char kBackspace = 8;

// The colour of the formula's lines and text, and the band's background.
constexpr Cardinal kFormulaColor = 0xFF303035u;
constexpr Cardinal kWhite = 0xFFFFFFFFu;

size_t StateBytes(const THtMathEditorState& S) { return S.XML.size() * sizeof(Char); }

// The UTF-8 length of a text, stopping once it passes Limit.
size_t Utf8LengthUpTo(const String& S, size_t Limit) {
  size_t n = 0;
  for (Char c : S) {
    n += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
    if (n > Limit) break;
  }
  return n;
}

// MathML's own elements, and the editor's placeholder box: what a formula is made of.
Boolean IsFormulaTag(const String& Tag) {
  static const std::unordered_set<String> kTags{
      u"math",      u"maction",   u"maligngroup", u"malignmark",  u"menclose",       u"merror",   u"mfenced",
      u"mfrac",     u"mglyph",    u"mi",          u"mlabeledtr",  u"mlongdiv",       u"mmultiscripts",
      u"mn",        u"mo",        u"mover",       u"mpadded",     u"mphantom",       u"mprescripts",
      u"mroot",     u"mrow",      u"ms",          u"mscarries",   u"mscarry",        u"msgroup",  u"msline",
      u"mspace",    u"msqrt",     u"msrow",       u"mstack",      u"mstyle",         u"msub",     u"msubsup",
      u"msup",      u"mtable",    u"mtd",         u"mtext",       u"mtr",            u"munder",   u"munderover",
      u"none",      u"semantics", u"annotation",  u"annotation-xml", u"ph"};
  return kTags.count(Tag) > 0;
}

// Root's subtree reduced to the formula: elements of other vocabularies (HTML and SVG inside text elements or
// annotations, style sheets, forms, pictures) go with all they hold, and so do comments and instructions; a CDATA
// section becomes the text it holds. What the formula draws is then all that is written back into the message: a
// reader of the message sees nothing the editor did not show, and the HTML reader finds no markup it would read
// differently from the XML the formula was written as.
void KeepFormulaOnly(THtNode* Root) {
  std::vector<THtNode*> stack;
  std::vector<THtNode*> removed;
  const auto push = [&](THtNode* N) {
    for (Integer i = N->Count() - 1; i >= 0; --i) stack.push_back(N->GetNode(i));
  };
  push(Root);
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    const Boolean text = n->Tag().empty();
    if (text && n->TagType == htCData) n->TagType = htIdent;
    if ((text && (n->TagType == htComment || n->TagType == htDirective)) || (!text && !IsFormulaTag(n->Tag()))) {
      removed.push_back(n);
      continue;
    }
    push(n);
  }
  DeleteNodesFromParents(removed);
}

}  // namespace

// ---- States ---------------------------------------------------------------------------------------------------------

void THtMathEditorStates::Push(THtMathEditorState State) {
  FTextBytes += StateBytes(State);
  FItems.push_back(std::move(State));
  while (FItems.size() > 1 && (FItems.size() > kMaxStates || FTextBytes > kMaxTextBytes)) {
    FTextBytes -= StateBytes(FItems.front());
    FItems.pop_front();
  }
}

THtMathEditorState THtMathEditorStates::Pop() {
  THtMathEditorState s = std::move(FItems.back());
  FItems.pop_back();
  FTextBytes -= StateBytes(s);
  return s;
}

void THtMathEditorStates::Clear() {
  FItems.clear();
  FTextBytes = 0;
}

// ---- Life cycle -------------------------------------------------------------------------------------------------

THtMathEditor::THtMathEditor(TComponent* AOwner) : THtEditorMathEditor(AOwner) {
  TabStop = true;
  SetColor(clWhite);
  CanEdit = true;
}

THtMathEditor::~THtMathEditor() {
  // The caret's window and the toolbar go before the control's window.
  FCaret.reset();
  ToolBar.reset();
  Doc.reset();
}

THtCanvasClass THtMathEditor::LayoutClass() const { return FCanvasClass ? FCanvasClass : HtDefaultCanvasClass; }

void THtMathEditor::Prepare(TMathDocument& D) const {
  // Every formula this editor holds draws its empty rows full size.
  D.EditorMode = true;
  if (THtCanvasClass c = LayoutClass()) D.Calc(c);
}

void THtMathEditor::SetMathML(const String& Value) {
  FMathML = Value;
  std::unique_ptr<TMathDocument> d = TMathDocument::Create(FMathML);
  // The editor shows what it will write back.
  KeepFormulaOnly(d.get());
  Prepare(*d);
  Doc = std::move(d);
  PlaceFormula();
  Invalidate();
}

String THtMathEditor::ResultMarkup(Integer MaxDepth) {
  if (!Doc) return String();
  // The formula's markup made safe as pasted markup is: MathML from other programs may carry pictures of local
  // files, frames or event attributes inside its text elements.
  try {
    std::unique_ptr<THtXMLNode> copy = THtXMLNode::Create(Doc->Code());
    KeepFormulaOnly(copy.get());
    MakePastedNodesSafe(copy.get());
    // The root counted so that its children lying MaxDepth levels below it are the deepest kept.
    DropDeepElements(*copy, TMathElement::MaxNesting - std::max(MaxDepth, 0));
    return copy->InnerCode();
  } catch (const Exception&) {
    // The formula's own text always reads back; should it not, nothing of it goes into the document.
    return String();
  }
}

// ---- The toolbar ----------------------------------------------------------------------------------------------------

void THtMathEditor::MakeToolBar() {
  if (ToolBar || !Parent()) return;
  auto t = std::make_unique<THtEditContextPanel>(this, nullptr);
  t->SetScale(1.0f);
  for (CHtEditContextItem c : MathToolbarItems()) t->Add(c);
  ToolBar = std::move(t);
  ToolBar->ShowOn(this, alBottom);
  PlaceToolBar(Visible());
  PlaceFormula();
}

void THtMathEditor::PlaceToolBar(Boolean Shown) {
  THtPanel* p = ToolBar ? ToolBar->Panel() : nullptr;
  if (!p) return;
  const Integer h = std::min(p->Height(), Height());
  p->SetBounds(Left(), Top() + Height() - h, Width(), h);
  p->SetVisible(Shown);
}

void THtMathEditor::VisibleChanging() {
  THtEditorMathEditor::VisibleChanging();
  // The toolbar shows and hides with the control (made on its first showing).
  const Boolean showing = !Visible();
  if (showing) MakeToolBar();
  PlaceToolBar(showing);
}

void THtMathEditor::SetParent(TWinControl* AParent) {
  THtEditorMathEditor::SetParent(AParent);
  if (Visible()) MakeToolBar();
}

void THtMathEditor::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  THtEditorMathEditor::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceToolBar(Visible());
}

// ---- Geometry and the caret ------------------------------------------------------------------------------------

TRect THtMathEditor::DrawingArea() const {
  const Integer toolbar = ToolBar && ToolBar->Panel() ? ToolBar->Panel()->Height() : 0;
  return TRect{0, 0, Width(), std::max(0, Height() - toolbar)};
}

void THtMathEditor::PlaceFormula() {
  if (!Doc) return;
  const TRect a = DrawingArea();
  const Single w = Doc->OuterRect.Right - Doc->OuterRect.Left, h = Doc->OuterRect.Bottom - Doc->OuterRect.Top;
  const double l = std::nearbyint(a.Left + (static_cast<double>(a.Right - a.Left) - w) / 2);
  const double t = std::nearbyint(a.Top + (static_cast<double>(a.Bottom - a.Top) - h) / 2);
  if (!std::isfinite(l) || !std::isfinite(t)) return;
  Doc->FLeftOffset = static_cast<Integer>(std::clamp(l, -1073741824.0, 1073741824.0));
  Doc->FTopOffset = static_cast<Integer>(std::clamp(t, -1073741824.0, 1073741824.0));
}

TMathElement* THtMathEditor::Current() const { return Doc ? Doc->Caret.Element : nullptr; }

Integer THtMathEditor::CurrentChar() const { return Doc ? Doc->Caret.CharPos : 0; }

void THtMathEditor::PlaceCaret() {
  TMathElement* e = Current();
  if (!e) return;
  TRectF r = e->CharRect(Doc->Caret.CharPos);
  r.Left += static_cast<Single>(Doc->FLeftOffset);
  r.Right += static_cast<Single>(Doc->FLeftOffset);
  r.Top += static_cast<Single>(Doc->FTopOffset);
  r.Bottom += static_cast<Single>(Doc->FTopOffset);
  auto whole = [](Single v) {
    return static_cast<Integer>(std::clamp<double>(std::nearbyint(static_cast<double>(v)), -1073741824.0, 1073741824.0));
  };
  const Integer x = whole(r.Left), y = whole(r.Top), h = whole(r.Bottom - r.Top);
  Doc->Caret.X = x;
  Doc->Caret.Y = y;
  Doc->Caret.Height = h;
  if (!FCaret) FCaret = std::make_unique<THtControlCaret>(*this);
  if (!FCaret->Exists() || FCaret->Height() != h || FCaret->Width() != 1) FCaret->Create(1, std::max(0, h));
  FCaret->Show();
  FCaret->SetPos(x, y);
}

void THtMathEditor::CarettoElement(TMathElement* M, Integer CaretPos) {
  if (!M || !Doc) return;
  // The caret on M; the focus on M or the structure a caret in M stands for.
  Doc->SetCurrent(M);
  Doc->Caret.CharPos = CaretPos;
  PlaceCaret();
  Invalidate();
}

void THtMathEditor::UpdateCaret() { CarettoElement(Current(), CurrentChar()); }

void THtMathEditor::CaretLineStart() {
  if (!Doc) return;
  Doc->CaretStart();
  UpdateCaret();
}

void THtMathEditor::CaretLineEnd() {
  if (!Doc) return;
  Doc->CaretEnd();
  UpdateCaret();
}

void THtMathEditor::CaretNext() {
  if (!Doc) return;
  (void)Doc->CaretNext();
  UpdateCaret();
}

void THtMathEditor::CaretPrevious() {
  if (!Doc) return;
  (void)Doc->CaretPrevious();
  UpdateCaret();
}

void THtMathEditor::CarettoStartOf(TMathElement* M) {
  if (!Doc || !M) return;
  Doc->CarettoStartOf(M);
  UpdateCaret();
}

namespace {

// The structure a caret in E moves through with Up and Down (E its part), or nil: a row's own parent when E sits in
// a row.
TMathElement* VerticalStructure(TMathElement*& E) {
  if (!E) return nullptr;
  TMathElement* p = E->Parent();
  if (!p) return nullptr;
  if (p->Tag() == u"mrow") {
    E = p;
    p = p->Parent();
  }
  return p;
}

}  // namespace

void THtMathEditor::CaretUp() {
  TMathElement* e = Current();
  TMathElement* p = VerticalStructure(e);
  if (!p) return;
  const Integer i = e->ChildIndex();
  // From a fraction's denominator to its numerator; from a sub-superscript's subscript to its superscript.
  if (p->Tag() == u"mfrac" && i == 1)
    CarettoStartOf(p->GetElement(0));
  else if (p->Tag() == u"msubsup" && i == 1)
    CarettoStartOf(p->GetElement(2));
}

void THtMathEditor::CaretDown() {
  TMathElement* e = Current();
  TMathElement* p = VerticalStructure(e);
  if (!p) return;
  const Integer i = e->ChildIndex();
  if (p->Tag() == u"mfrac" && i == 0)
    CarettoStartOf(p->GetElement(1));
  else if (p->Tag() == u"msubsup" && i == 2)
    CarettoStartOf(p->GetElement(1));
}

// ---- Edits ----------------------------------------------------------------------------------------------------------

void THtMathEditor::InsertCharacter(Char Ch) { InsertText(String(1, Ch)); }

void THtMathEditor::InsertText(const String& Text) {
  if (!Doc || !CanEdit) return;
  PushState(true);
  Doc->AddString(Text);
  PlaceFormula();
  UpdateCaret();
}

void THtMathEditor::DeleteNext() {
  if (!Doc || !CanEdit) return;
  PushState(true);
  Doc->DeleteCurrentChar();
  PlaceFormula();
  UpdateCaret();
}

void THtMathEditor::DeletePrevious() {
  if (!Doc || !CanEdit) return;
  PushState(true);
  Doc->DeletePreviousChar();
  PlaceFormula();
  UpdateCaret();
}

void THtMathEditor::PastefromClipboard() {
  if (!CanEdit || !THtClipboard::HasMathML()) return;
  (void)PasteMathML(THtClipboard::GetMathML());
}

Boolean THtMathEditor::PasteMathML(const String& Text) {
  if (!CanEdit) return false;
  // Outside text: too much of it, or text the XML reader refuses, changes nothing.
  if (Utf8LengthUpTo(Text, kMaxPastedBytes) > kMaxPastedBytes) return false;
  String xml;
  try {
    std::unique_ptr<THtXMLNode> node = THtXMLNode::Create(Text);
    node->RemoveNamespaces();
    KeepFormulaOnly(node.get());
    xml = node->Code();
  } catch (const Exception&) {
    return false;
  }
  PushState(true);
  // The pasted formula replaces the whole one; it has no caret until a click or a key puts one in.
  std::unique_ptr<TMathDocument> d = TMathDocument::Create(xml);
  Prepare(*d);
  Doc = std::move(d);
  PlaceFormula();
  if (FCaret) FCaret->Hide();
  Invalidate();
  return true;
}

// ---- Undo and redo ----------------------------------------------------------------------------------------------

THtMathEditorState THtMathEditor::CurrentState() const {
  THtMathEditorState s;
  if (!Doc) return s;
  s.XML = Doc->Code();
  s.CaretPos = Doc->Caret.Element ? Doc->AbsoluteCaretPosition() : 0;
  return s;
}

void THtMathEditor::PushState(Boolean ClearRedo) {
  if (!Doc) return;
  if (ClearRedo) RedoStack.Clear();
  StateStack.Push(CurrentState());
}

void THtMathEditor::ApplyState(const THtMathEditorState& State) {
  std::unique_ptr<TMathDocument> d = TMathDocument::Create(State.XML);
  Prepare(*d);
  d->SetAbsoluteCaretPosition(State.CaretPos);
  Doc = std::move(d);
  PlaceFormula();
  if (!Current() && FCaret) FCaret->Hide();
  UpdateCaret();
  Invalidate();
}

void THtMathEditor::PopState() {
  if (StateStack.Empty() || !Doc) return;
  RedoStack.Push(CurrentState());
  ApplyState(StateStack.Pop());
}

void THtMathEditor::Redo() {
  if (RedoStack.Empty() || !Doc) return;
  PushState(false);
  ApplyState(RedoStack.Pop());
}

// ---- Input ----------------------------------------------------------------------------------------------------------

Integer THtMathEditor::WantedKeys() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }

void THtMathEditor::KeyDown(Word& Key, TShiftState Shift) {
  const Boolean ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt), shift = Shift.Contains(ssShift);
  Boolean handled = true;
  // Every key that changes the formula needs CanEdit; moves and the empty copy do not.
  switch (Key) {
    case kSpace:
      if (ctrl && shift)
        InsertCharacter(kNoBreakSpace);
      else
        handled = false;
      break;
    case kEnd: CaretLineEnd(); break;
    case kHome: CaretLineStart(); break;
    case kLeft: CaretPrevious(); break;
    case kUp: CaretUp(); break;
    case kRight: CaretNext(); break;
    case kDown: CaretDown(); break;
    case kInsert:
      if (ctrl)
        CopySelectiontoClipboard();
      else if (shift)
        PastefromClipboard();
      else
        handled = false;
      break;
    case kDelete: DeleteNext(); break;
    case kC:
      if (ctrl) CopySelectiontoClipboard();
      handled = ctrl;
      break;
    case kV:
      if (ctrl && !alt) PastefromClipboard();
      handled = ctrl && !alt;
      break;
    case kX:
      if (ctrl && !alt) {
        CopySelectiontoClipboard();
        DeleteSelection();
      }
      handled = ctrl && !alt;
      break;
    case kZ:
      if (ctrl && !alt && CanEdit) Undo();
      handled = ctrl && !alt;
      break;
    case kPadMinus:
    case kMinus:
      if (ctrl)
        InsertCharacter(alt ? kEmDash : kEnDash);
      else
        handled = false;
      break;
    case kFullStop:
      if (ctrl && alt)
        InsertCharacter(kEllipsis);
      else
        handled = false;
      break;
    default: handled = false;
  }
  // A key the table took types nothing more.
  if (handled) Key = 0;
}

void THtMathEditor::KeyPress(Char& Key) {
  // A character above U+FFFF comes as two presses: the first unit waits for the second and the pair is typed as one
  // edit. A unit without its partner types nothing (a state taken between the two would hold half a character,
  // which the written formula can only show as a replacement character).
  const Char high = std::exchange(FHighSurrogate, Char(0));
  if (IsHighSurrogate(Key)) {
    FHighSurrogate = Key;
    return;
  }
  if (IsLowSurrogate(Key)) {
    if (high) InsertText(String{high, Key});
    return;
  }
  if (Key == kBackspace) {
    DeletePrevious();
    return;
  }
  // Enter and the other control characters type nothing.
  if (Key < 32) return;
  InsertCharacter(Key);
}

void THtMathEditor::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  THtEditorMathEditor::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  if (ToolBar) ToolBar->HideSubmenus();
  if (!Doc) return;
  TMathElement* target = nullptr;
  Integer pos = 0;
  Doc->HitTest(static_cast<Single>(X - Doc->FLeftOffset), static_cast<Single>(Y - Doc->FTopOffset), target, pos);
  if (!target) return;
  // A structure without caret stops of its own sends the caret into the next text.
  if (!target->IsText() && !target->HasLeadingCaretStop() && !target->HasTrailingCaretStop())
    target = target->NextTextElement();
  if (target) CarettoElement(target, pos);
  Invalidate();
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void THtMathEditor::Resize() {
  THtEditorMathEditor::Resize();
  PlaceFormula();
  if (Current()) PlaceCaret();
}

void THtMathEditor::Paint() {
  void* context = Canvas().Handle();
  const TRect area = DrawingArea();
  if (!context) return;
  HtFillRect(context, area, 0xFFFFFF);
  THtCanvasClass cls = LayoutClass();
  if (!Doc || !cls || area.Right <= area.Left || area.Bottom <= area.Top) return;
  const Integer w = area.Right - area.Left, h = area.Bottom - area.Top;
  if (!FTarget || FTarget->Width() != w || FTarget->Height() != h) FTarget = std::make_unique<gfx::TCanvas>(w, h);
  FTarget->Surface().Clear();
  // The drawn caret has a window of its own above the formula: the paint neither hides it nor places it again
  // (either makes the platform draw the control anew, and the paints would never end) unless the formula moved.
  const Integer left = Doc->FLeftOffset, top = Doc->FTopOffset;
  {
    std::unique_ptr<THtCanvas> c = cls->CreateCanvas();
    THtCanvasScene scene;
    scene.Init(TRect{0, 0, w, h}, FTarget.get());
    scene.Window = static_cast<uintptr_t>(Handle());
    c->BeginScene(scene);
    c->SaveState();
    const TRectF r{0, 0, static_cast<Single>(w), static_cast<Single>(h)};
    c->IntersectClip(r);
    c->Clear(kWhite);
    Doc->Color = kFormulaColor;
    Doc->Paint(c.get(), r);
    c->RestoreState();
    c->EndScene();
    // The canvas goes with the paint: the formula keeps no reference to it.
    Doc->FCanvas = nullptr;
  }
  gfx::TGfxSurface& px = FTarget->Surface();
  HtPaintPixels(context, px.TopRow(), px.Width(), px.Height(), px.Stride(), area.Left, area.Top);
  if (Current() && (Doc->FLeftOffset != left || Doc->FTopOffset != top)) PlaceCaret();
}

// ---- The maker ------------------------------------------------------------------------------------------------------

void InstallMathEditor() {
  SetMathEditorMaker([](THtmlEditor* Editor) -> THtEditorMathEditor* {
    auto* m = new THtMathEditor(Editor);
    if (Editor) m->FCanvasClass = Editor->CanvasClass();
    return m;
  });
}

void RemoveMathEditor() { SetMathEditorMaker(nullptr); }

}  // namespace ht

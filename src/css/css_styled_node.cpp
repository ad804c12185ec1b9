#include "css/css_styled_node.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_block_floats.h"
#include "css/css_computed_style.h"
#include "css/css_style_sheet.h"
#include "css/drawn_marks.h"
#include "markup/attributes.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TStyledHTMLNode)

namespace {

const String kEmpty;

// What a paging run remembers of a long child list (drawn_marks.h): the last marking left every child marked when
// the list held Count children, the last being Last; since then the children in Unmarked lost the mark.
struct TDrawnChildren {
  Integer Count = 0;
  const THtNode* Last = nullptr;
  std::vector<TStyledHTMLNode*> Unmarked;
};

// Shorter lists are passed whole: what the walk saves there is not worth an entry. Past MaxUnmarked children that
// lost the mark, the list is passed whole again.
constexpr Integer kDrawnChildrenMin = 64;
constexpr size_t kMaxUnmarked = 1024;

struct TDrawnMarkRun {
  Boolean Active = false;
  UInt64 Version = 0;  // NodeTreeVersion after the last marking
  std::unordered_map<const TStyledHTMLNode*, TDrawnChildren> Lists;
};

thread_local TDrawnMarkRun tDrawnRun;
thread_local Int64 tPagingWorkSteps = 0;

// Node lost the mark: its parent's list, if remembered, notes it among those to mark again.
void NoteUnmarkedChild(TStyledHTMLNode* Node) {
  if (tDrawnRun.Lists.empty()) return;
  TStyledHTMLNode* p = AsStyledNode(Node->Parent());
  // A ::before or ::after node is in no list: the walk passes it apart.
  if (!p || Node == p->Before || Node == p->After) return;
  const auto it = tDrawnRun.Lists.find(p);
  if (it == tDrawnRun.Lists.end()) return;
  if (it->second.Unmarked.size() >= kMaxUnmarked)
    tDrawnRun.Lists.erase(it);
  else
    it->second.Unmarked.push_back(Node);
}

bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > u' ') return false;
  return true;
}

// Gives a sheet up: a shared one loses one holder, a private one is freed.
void ReleaseSheet(TCSSStyleSheet* Sheet) {
  if (!Sheet) return;
  if (Sheet->RefCounter.load() != 0)
    Sheet->RefCounter.fetch_sub(1);
  else
    delete Sheet;
}

}  // namespace

TCSSNodeClasses NodeClasses(THtNode* Node) {
  if (const TStyledHTMLNode* s = AsStyledNode(Node)) return s->ClassList();
  return ClassesFromAttribute(Node);
}

TCSSPseudo NodePseudoState(THtNode* Node, TCSSPseudo Wanted) {
  // Being the top element is no state the style pass keeps: it is asked of the tree.
  if (const TBaseElementStyle* s = StyleOf(Node))
    return (s->CurrentPC + NodeOwnPseudoState(Node, Wanted * TCSSPseudo{pcRoot})) * Wanted;
  return StructuralPseudoState(Node, Wanted);
}

// ---------------------------------------------------------------------------------------------------------------
// Construction

TStyledHTMLNode::TStyledHTMLNode() = default;

TStyledHTMLNode::~TStyledHTMLNode() {
  Flags.Include(efDestroying);
  if (!tDrawnRun.Lists.empty()) tDrawnRun.Lists.erase(this);
  ReleaseSheet(std::exchange(SelfStyleSheet, nullptr));
  FSide.reset();
  FStyle.reset();
}

void TStyledHTMLNode::AfterConstruction() {
  inherited::AfterConstruction();
  CreateStyle();
}

void TStyledHTMLNode::SetBaseStyle(std::unique_ptr<TBaseElementStyle> Value) {
  FStyle = std::move(Value);
  if (FStyle) FStyle->SetElement(this);
}

TStyledHTMLNode::TSide::~TSide() = default;

TStyledHTMLNode::TSide& TStyledHTMLNode::Side() {
  if (!FSide) FSide = std::make_unique<TSide>();
  return *FSide;
}

TBlockFloats& TStyledHTMLNode::FloatMap() {
  std::unique_ptr<TBlockFloats>& map = Side().FloatMap;
  if (!map) map = std::make_unique<TBlockFloats>(this);
  return *map;
}

const String& TStyledHTMLNode::VirtualSelfStyle() const {
  const String* vs = VirtualStyleOrNull();
  return vs ? *vs : kEmpty;
}

String& TStyledHTMLNode::EnsureVirtualStyle() {
  std::unique_ptr<String>& vs = Side().VirtualSelfStyle;
  if (!vs) vs = std::make_unique<String>();
  return *vs;
}

Single TStyledHTMLNode::PaddingLeft() const {
  return FStyle && FStyle->CalculatedDirection == cdRTL ? FPaddingRight : FPaddingLeft;
}

Single TStyledHTMLNode::PaddingRight() const {
  return FStyle && FStyle->CalculatedDirection == cdRTL ? FPaddingLeft : FPaddingRight;
}

TCSSNodeClasses TStyledHTMLNode::ClassList() const {
  TCSSNodeClasses r;
  if (const TClassesArray* classes = ClassHashesOrNull()) {
    r.Items = classes->data();
    r.Count = static_cast<Integer>(classes->size());
  }
  r.Multi = Flags.Contains(efMultiClass);
  return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Overrides of the node's slots

bool TStyledHTMLNode::SetAttribute(const String& Name, const String& Value) {
  if (!inherited::SetAttribute(Name, Value)) return false;
  // The reactions go by the name as the attribute list stores it (lower-cased in HTML), so that "Class" keeps the
  // class list in step as "class" does.
  const THtAttributes* attrs = Attributes();
  ParseAttribute(attrs && !attrs->CaseSensitive ? LowerCase(Name) : Name, Value);
  CollectPseudoClasses();
  StyleChanged(false);
  return true;
}

void TStyledHTMLNode::SetOuterHTML(const String& Value) {
  FreeSelfStyleSheet();
  inherited::SetOuterHTML(Value);
}

void TStyledHTMLNode::CSS(const String& Value) { AddVirtualCSS(Value); }

// ---------------------------------------------------------------------------------------------------------------
// Hooks

TRectF* TStyledHTMLNode::ViewportRect() { return &OuterRect; }
Single* TStyledHTMLNode::RootWidthRef() { return nullptr; }
Single* TStyledHTMLNode::RootHeightRef() { return nullptr; }
Integer TStyledHTMLNode::GetUserWidth() { return 0; }
Integer TStyledHTMLNode::GetUserHeight() { return 0; }
void TStyledHTMLNode::SetUserWidth(Integer) {}
void TStyledHTMLNode::SetUserHeight(Integer) {}

void TStyledHTMLNode::CreateStyle() {
  const TBaseElementStyleMeta* cls = ElementStyleClass();
  if (!cls) return;
  FStyle = cls->CreateStyle();
  FStyle->SetElement(this);
}

const TBaseElementStyleMeta* TStyledHTMLNode::ElementStyleClass() { return TBaseElementStyle::ClassRef(); }

Single TStyledHTMLNode::GetRealLeft() { return 0; }
Single TStyledHTMLNode::GetRealTop() { return 0; }
Single TStyledHTMLNode::GetSurfaceLeft() { return 0; }
Single TStyledHTMLNode::GetSurfaceTop() { return 0; }

void TStyledHTMLNode::BindStyle() {}

void TStyledHTMLNode::ResetStyle() {
  if (FStyle) FStyle->Reset();
}

String TStyledHTMLNode::ResolveContent(const String& Value) { return Value; }

void TStyledHTMLNode::FreeSelfStyleSheet() {
  if (SelfStyleSheet) {
    DropStyleDeclarations();
    ReleaseSheet(std::exchange(SelfStyleSheet, nullptr));
  }
  Flags.Exclude(efSelfStyleProcessed);
}

TStyledHTMLNode* TStyledHTMLNode::HtmlRoot() {
  TStyledHTMLNode* top = this;
  for (THtNode* p = Parent(), *last = this; p && p != last; last = p, p = p->Parent()) {
    TStyledHTMLNode* s = AsStyledNode(p);
    if (!s) break;
    if (s->Tag() == u"html") return s;
    top = s;
  }
  return top;
}

String TStyledHTMLNode::GetDefaultFontName() { return u"Arial"; }
THAlign TStyledHTMLNode::GetDefaultTextAlign() { return thStart; }
// A border declared without a colour takes the text colour (currentColor).
Cardinal TStyledHTMLNode::GetDefaultBorderColor() { return FStyle ? FStyle->TextColor() : 0xFF808080u; }
Cardinal TStyledHTMLNode::GetDefaultTextColor() { return 0xFF000000u; }
void TStyledHTMLNode::CollectPseudoClasses() {}
Single TStyledHTMLNode::ViewportScale() { return 1; }

Integer TStyledHTMLNode::VScrollBarWidth() { return 0; }
Integer TStyledHTMLNode::HScrollBarHeight() { return 0; }
Single TStyledHTMLNode::MinContentWidth() { return 0; }
Single TStyledHTMLNode::MaxContentWidth() { return 0; }

void TStyledHTMLNode::StyleChanged(Boolean) { Flags.Exclude(efStyleCalculated); }

Integer TStyledHTMLNode::StartLine() { return 0; }
Integer TStyledHTMLNode::EndLine() { return 0; }
Boolean TStyledHTMLNode::Visible() { return Flags.Contains(efVisible); }
Boolean TStyledHTMLNode::IsText() { return false; }
Boolean TStyledHTMLNode::IsReplacedElement() { return false; }
TObject* TStyledHTMLNode::InternalObject() { return nullptr; }

// ---------------------------------------------------------------------------------------------------------------
// Inline and virtual style

void TStyledHTMLNode::SaveStyleValues() {
  if (FStyle && FStyle->FLastProps.empty()) FStyle->SaveLastProps();
}

void TStyledHTMLNode::DropStyleDeclarations() {
  if (!FStyle) return;
  SaveStyleValues();
  FStyle->FProps.clear();
  FStyle->PropertySet.reset();
  TStyleReadScope::NoteStylesChanged();
}

TCSSStyleSheet* TStyledHTMLNode::NewSelfStyleSheet() const {
  auto sheet = std::make_unique<TCSSStyleSheet>();
  // The order the style pass builds it in: the author's style attribute wins over presentational attributes.
  if (const String* vs = VirtualStyleOrNull(); vs && !vs->empty())
    sheet->ParseValues(*vs, static_cast<Integer>(CSSInlineWeight));
  const String& style = SelfStyle();
  if (!style.empty()) sheet->ParseValues(style, static_cast<Integer>(CSSInlineWeight));
  return sheet.release();
}

void TStyledHTMLNode::ReplaceSelfStyleSheet(TCSSStyleSheet* Sheet) {
  // The style may hold declarations of the sheet that goes.
  DropStyleDeclarations();
  ReleaseSheet(std::exchange(SelfStyleSheet, Sheet));
}

void TStyledHTMLNode::UniqueSelfStyle() {
  if (!SelfStyleSheet || SelfStyleSheet->RefCounter.load() == 0) return;
  ReplaceSelfStyleSheet(NewSelfStyleSheet());
}

void TStyledHTMLNode::UpdateSelfStyleSheet() {
  if (Flags.Contains(efSelfStyleProcessed)) return;
  FreeSelfStyleSheet();
  if (!SelfStyle().empty() || !VirtualSelfStyle().empty()) SelfStyleSheet = NewSelfStyleSheet();
  Flags.Include(efSelfStyleProcessed);
}

void TStyledHTMLNode::AddCSS(const String& Css, Boolean UpdateStyleAttr, Integer AWeight) {
  SaveStyleValues();
  if (SelfStyleSheet) {
    UniqueSelfStyle();
  } else {
    SelfStyleSheet = NewSelfStyleSheet();
    Flags.Include(efSelfStyleProcessed);
  }
  // A bare declaration list: its text cannot close the rule and open others.
  SelfStyleSheet->ParseValues(Css, AWeight == 0 ? static_cast<Integer>(CSSInlineWeight) : AWeight);
  if (UpdateStyleAttr) SetAttr(u"style", SelfStyleSheet->AsInlineString());
  StyleChanged(true);
  DropStyleDeclarations();
}

void TStyledHTMLNode::ClearCSS(const String& PropName, Boolean UpdateStyleAttr) {
  if (!SelfStyleSheet || SelfStyleSheet->ValuebyName(PropName).empty()) return;
  SaveStyleValues();
  UniqueSelfStyle();
  SelfStyleSheet->RemoveProperty(PropName);
  if (UpdateStyleAttr) SetAttr(u"style", SelfStyleSheet->AsInlineString());
  StyleChanged(true);
  DropStyleDeclarations();
}

void TStyledHTMLNode::ClearCSSRecursive(const String& PropName, Boolean UpdateStyleAttr) {
  std::vector<THtNode*> stack{this};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->ClearCSS(PropName, UpdateStyleAttr);
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
}

void TStyledHTMLNode::AddVirtualCSS(const String& Css) {
  if (IsBlank(Css)) return;
  if (String* vs = VirtualStyleOrNull(); vs && !vs->empty()) {
    TCSSStyleSheet current, added;
    current.ParseValues(*vs, -1);
    added.ParseValues(Css, -1);
    if (added.SectionCount() == 0) return;
    if (current.SectionCount() > 0)
      for (const TCSSValue& v : added.Section(0)->Values) current.RemoveProperty(v.NameToken.Name);
    *vs = current.AsInlineString();
  }
  String& vs = EnsureVirtualStyle();
  vs += Css;
  if (vs.back() != u';') vs += u';';
  if (SelfStyleSheet) {
    AddCSS(Css, false, 0);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::AddVirtualCSS2(const String& CSSName, const String& CSSValue) {
  if (IsBlank(CSSValue)) return;
  if (String* vs = VirtualStyleOrNull(); vs && !vs->empty() && vs->find(CSSName) != String::npos) {
    TCSSStyleSheet current;
    current.ParseValues(*vs, -1);
    current.RemoveProperty(CSSName);
    *vs = current.AsInlineString();
  }
  const String decl = CSSName + u":" + CSSValue + u";";
  EnsureVirtualStyle() += decl;
  if (SelfStyleSheet) {
    // Rebuilt rather than appended to, so that a presentational attribute set after styling still yields to the
    // style attribute, as when styled from scratch.
    SaveStyleValues();
    ReplaceSelfStyleSheet(NewSelfStyleSheet());
    StyleChanged(true);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::RemoveVirtualCSS(const String& CSSName) {
  String* vs = VirtualStyleOrNull();
  if (!vs || vs->find(CSSName) == String::npos) return;
  TCSSStyleSheet current;
  current.ParseValues(*vs, -1);
  current.RemoveProperty(CSSName);
  *vs = current.AsInlineString();
  if (SelfStyleSheet) {
    SaveStyleValues();
    ReplaceSelfStyleSheet(NewSelfStyleSheet());
  } else {
    Flags.Exclude(efSelfStyleProcessed);
  }
  StyleChanged(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Flags

void TStyledHTMLNode::SetFlag(TElementFlag Flag, Boolean Value, Boolean RecursiveUp, Boolean RecursiveDown,
                              TStyledHTMLNode* StopElement) {
  struct TVisit {
    TStyledHTMLNode* Node;
    Boolean Up;
    Boolean Down;
    TStyledHTMLNode* Stop;
  };
  const Boolean drawnFlag = Flag == efCompletelyDrawn;
  auto set = [Flag, Value, drawnFlag](TStyledHTMLNode* n) {
    if (Value) {
      n->Flags.Include(Flag);
    } else {
      n->Flags.Exclude(Flag);
      if (drawnFlag) NoteUnmarkedChild(n);
    }
  };
  if (Value && drawnFlag && tDrawnRun.Active) CheckDrawnMarkTree();
  // Depth-first in child order, as nested calls would visit: a node, its subtree, then its ::before and ::after.
  std::vector<TVisit> work{{this, RecursiveUp, RecursiveDown, StopElement}};
  while (!work.empty()) {
    const TVisit v = work.back();
    work.pop_back();
    TStyledHTMLNode* n = v.Node;
    if (drawnFlag) ++tPagingWorkSteps;
    // A subtree marked completely drawn counts as marked already.
    if (Value && drawnFlag && v.Down && !v.Up && n->Flags.Contains(efCompletelyDrawn)) continue;
    set(n);
    if (n == v.Stop) continue;
    if (v.Up)
      for (THtNode *p = n->Parent(), *last = n; p && p != last; last = p, p = p->Parent()) {
        TStyledHTMLNode* s = AsStyledNode(p);
        if (!s) break;
        set(s);
      }
    if (v.Down) {
      if (n->After) work.push_back({n->After, v.Up, v.Down, v.Stop});
      if (n->Before) work.push_back({n->Before, v.Up, v.Down, v.Stop});
      const Integer count = n->Count();
      // In a paging run, a long list whose children the last marking left marked, and that kept its children
      // since, has only those that lost the mark marked again: the others would each be skipped as marked already.
      TDrawnChildren* known = nullptr;
      if (Value && drawnFlag && tDrawnRun.Active && count >= kDrawnChildrenMin) {
        auto [it, added] = tDrawnRun.Lists.try_emplace(n);
        known = &it->second;
        if (!added && known->Count == count && known->Last == n->GetNode(count - 1)) {
          for (auto u = known->Unmarked.rbegin(); u != known->Unmarked.rend(); ++u)
            work.push_back({*u, false, true, nullptr});
          known->Unmarked.clear();
          continue;
        }
        *known = TDrawnChildren{count, n->GetNode(count - 1), {}};
      }
      for (Integer i = count - 1; i >= 0; --i)
        if (TStyledHTMLNode* c = AsStyledNode(n->GetNode(i))) work.push_back({c, false, true, nullptr});
    }
  }
}

void SetDrawnMarkRun(Boolean Active) {
  tDrawnRun.Lists.clear();
  tDrawnRun.Active = Active;
  tDrawnRun.Version = NodeTreeVersion();
}

void CheckDrawnMarkTree() {
  // A node that got another parent (or a new one put in, or one freed) may stand in a remembered list.
  if (tDrawnRun.Version != NodeTreeVersion()) {
    tDrawnRun.Lists.clear();
    tDrawnRun.Version = NodeTreeVersion();
  }
}

void AcceptDrawnMarkTree() { tDrawnRun.Version = NodeTreeVersion(); }

Int64 PagingWorkSteps() { return tPagingWorkSteps; }
void AddPagingWorkSteps(Int64 N) { tPagingWorkSteps += N; }

// ---------------------------------------------------------------------------------------------------------------
// Other

Cardinal TStyledHTMLNode::BackgroundColor() {
  for (TStyledHTMLNode* n = this; n;) {
    TBaseElementStyle* s = n->BaseStyle();
    if (!s) break;
    if (s->BackgroundPresent()) return s->BackgroundColor();
    if (s->fDisplay != dsInline) break;
    THtNode* p = n->Parent();
    n = p && p != n ? AsStyledNode(p) : nullptr;
  }
  return 0;
}

}  // namespace ht

#include "markup/node.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/color_values.h"
#include "markup/attributes.h"
#include "markup/html_output.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "markup/xpath.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtNode)
HT_DEFINE_CLASS(THtmlNode)

// A document holds one of these per element and text; the tag is a four-byte name id beside the node's two flag
// bytes (the tag hash is read from the name's record), so the whole node is six words. A field added here costs
// every tree a word per node.
static_assert(sizeof(void*) != 8 || sizeof(THtmlNode) == 48, "an element node is six words");

namespace {

constinit std::atomic<UInt64> gNodeTreeVersion{0};

}  // namespace

UInt64 NodeTreeVersion() noexcept { return gNodeTreeVersion.load(std::memory_order_relaxed); }

void NoteNodeTreeChanged() noexcept { gNodeTreeVersion.fetch_add(1, std::memory_order_relaxed); }

namespace {

bool TagIn(const String& tag, std::initializer_list<StringView> tags) {
  for (StringView t : tags)
    if (tag == t) return true;
  return false;
}

// Searches that must not leave the current table stop at these.
bool IsTableStopTag(const String& tag) {
  return TagIn(tag, {u"td", u"th", u"tr", u"table", u"tbody", u"thead"});
}


}  // namespace

#ifndef NDEBUG
void NodeTreeMisuse(const char* what) {
  std::fprintf(stderr, "Node tree misuse: %s\n", what);
  std::abort();
}
#endif

std::unique_ptr<THtNode> THtNodeMeta::CreateNode() const { RaiseAbstract(); }

// ---- Construction and properties --------------------------------------------------------------------------------

THtNode::~THtNode() {
#ifndef NDEBUG
  // The destructor does not take the node out of its parent's list: a listed node must go through DeleteChild.
  if (FListed) NodeTreeMisuse("a node was freed while its parent still lists it");
#endif
  // The children first (the whole subtree goes with them), then the attributes.
  if (FNodes) FreeChildList();
  FData.Reset();
}

String& TNodeData::EnsureText() {
  if (String* text = Text()) return *text;
  auto text = std::make_unique<TText>();
  String& result = text->Value;
  if (FBits == 0) {
    FBits = reinterpret_cast<uintptr_t>(text.release()) | kText;
  } else {
    auto* pair = new TPair{{}, reinterpret_cast<THtAttributes*>(FBits), text.release()};
    FBits = reinterpret_cast<uintptr_t>(pair) | kBoth;
  }
  return result;
}

std::unique_ptr<THtAttributes> TNodeData::ExchangeAttributes(std::unique_ptr<THtAttributes> Value) {
  std::unique_ptr<THtAttributes> old(Attributes());
  switch (FBits & kKindMask) {
    case kList:
      FBits = reinterpret_cast<uintptr_t>(Value.release());
      break;
    case kBoth:
      if (Value) {
        Pair()->Attributes = Value.release();
      } else {
        TPair* pair = Pair();
        FBits = reinterpret_cast<uintptr_t>(pair->Text) | kText;
        delete pair;
      }
      break;
    default:  // text alone
      if (Value) {
        // The pair is the one allocation here that may fail: the new list goes with it rather than leak.
        auto* pair = new TPair{{}, Value.get(), reinterpret_cast<TText*>(FBits & ~kKindMask)};
        Value.release();
        FBits = reinterpret_cast<uintptr_t>(pair) | kBoth;
      }
      break;
  }
  return old;
}

void TNodeData::Reset() noexcept {
  const uintptr_t bits = FBits;
  if (bits == 0) return;
  FBits = 0;
  switch (bits & kKindMask) {
    case kList:
      delete reinterpret_cast<THtAttributes*>(bits);
      break;
    case kText:
      delete reinterpret_cast<TText*>(bits & ~kKindMask);
      break;
    default: {
      TPair* pair = reinterpret_cast<TPair*>(bits & ~kKindMask);
      delete pair->Attributes;
      delete pair->Text;
      delete pair;
    }
  }
}

namespace {

// Freeing a subtree recurses once per level. Below this depth that is what happens; deeper child lists are set
// aside and freed by the outermost destructor, so a very deep tree cannot exhaust the stack.
constexpr int kMaxFreeDepth = 128;
thread_local int tFreeDepth = 0;
thread_local std::vector<THtNodeList*>* tDeferredLists = nullptr;

}  // namespace

void THtNode::FreeChildList() noexcept {
  if (tDeferredLists && tFreeDepth >= kMaxFreeDepth) {
    // The children outlive this node for a moment: they must not reach back to it.
    for (THtNode* child : *FNodes) child->FParent = nullptr;
    NoteNodeTreeChanged();
    tDeferredLists->push_back(FNodes.release());
    return;
  }
  if (tDeferredLists) {
    ++tFreeDepth;
    FNodes.reset();
    --tFreeDepth;
    return;
  }
  std::vector<THtNodeList*> deferred;
  tDeferredLists = &deferred;
  ++tFreeDepth;
  FNodes.reset();
  while (!deferred.empty()) {
    THtNodeList* list = deferred.back();
    deferred.pop_back();
    delete list;
  }
  --tFreeDepth;
  tDeferredLists = nullptr;
}

std::unique_ptr<THtNode> THtNode::NewNode(THtNodeClass NodeClass) {
  HT_ASSERT(NodeClass != nullptr, "node");
  return NodeClass->CreateNode();
}

void THtNode::SetTag(StringView Value) {
  TagChanging();
  FTag = Value;
}

void THtNode::SetTag(const THtName& Value) {
  TagChanging();
  FTag = Value;
}

void THtNode::TagChanging() noexcept {
  // The parent's list counts its children by tag (ChildIndex, TagIndex), and takes this one's old tag out of them.
  if (FListed && FParent && FParent->FNodes) FParent->FNodes->TagChanging(this);
}

void THtNode::SetAttributesList(std::unique_ptr<THtAttributes> Value) { FData.ExchangeAttributes(std::move(Value)); }

std::unique_ptr<THtNodeList> THtNode::ReplaceNodesList(std::unique_ptr<THtNodeList> Value) {
  std::swap(FNodes, Value);
  return Value;
}

THtAttributes* THtNode::EnsureAttributes() {
  if (THtAttributes* list = FData.Attributes()) return list;
  std::unique_ptr<THtAttributes> list = CreateAttributes();
  THtAttributes* result = list.get();
  FData.ExchangeAttributes(std::move(list));
  return result;
}

namespace {

// Into the node's text when it has one (a copy then reuses the text's buffer); an empty value on a node without text
// makes none.
template <class S>
void AssignText(TNodeData& Data, S&& Value) {
  if (String* text = Data.Text())
    *text = std::forward<S>(Value);
  else if (!Value.empty())
    Data.EnsureText() = std::forward<S>(Value);
}

}  // namespace

void THtNode::WriteContent(String Value) { AssignText(FData, std::move(Value)); }

void THtNode::TakeChildren(std::vector<THtNode*>& Out) {
  if (!FNodes) return;
  const Integer n = FNodes->Count();
  Out.reserve(Out.size() + static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) {
    THtNode* child = FNodes->GetNode(i);
    child->FListed = false;
    child->FNextSibling = nullptr;
    Out.push_back(child);
  }
  const bool owns = FNodes->OwnsObjects();
  FNodes->SetOwnsObjects(false);
  // The item array stays: a caller that puts the children back (in a new order) then needs no memory for them, and
  // so cannot lose them half-way.
  FNodes->SetCount(0);
  FNodes->SetOwnsObjects(owns);
}

// ---- Virtual operations -----------------------------------------------------------------------------------------

THtNodeList* THtNode::GetNodes() {
  if (!FNodes) FNodes = std::make_unique<THtNodeList>(true, false);
  return FNodes.get();
}

void THtNode::SetParent(THtNode* Value) {
  FParent = Value;
  NoteNodeTreeChanged();
}

void THtNode::SetContent(const String& Value) { AssignText(FData, Value); }

void THtNode::ExecFunction(TObject*) {}

Integer THtNode::CompareWith(TObject*, THtNode*) { return 0; }

THtNodeClass THtNode::GetElementClass(const String& Tag, THtNode* ARoot) {
  if (ARoot) return ARoot->GetElementClass(Tag, nullptr);
  if (FParent) {
    THtNode* root = Root();
    return root->GetElementClass(Tag, nullptr);
  }
  return ClassType();
}

THtNode* THtNode::CreateChild(THtNodeClass NodeClass) {
  std::unique_ptr<THtNode> child = NewNode(NodeClass);
  child->FParent = this;
  NoteNodeTreeChanged();
  GetNodes()->Add(child.get());
  return child.release();
}

// Room for the usual one or two attributes in the list's own block.
std::unique_ptr<THtAttributes> THtNode::CreateAttributes() { return THtAttributes::NewWithRoom(false, 2); }

THtNode* THtNode::AddChild(THtNodeClass NodeClass) {
  std::unique_ptr<THtNode> child = NewNode(NodeClass);
  child->SetParent(this);
  GetNodes()->Add(child.get());
  return child.release();
}

void THtNode::DeleteChild(THtNode* E) {
  const Integer index = FNodes ? FNodes->IndexOf(E) : -1;
  if (index < 0) throw Exception(String(u"Child node not found"));
  FNodes->Delete(index);
}

std::unique_ptr<THtNodeList> THtNode::GetJQueryList(const String&, bool) { return nullptr; }

IHtNodeListPtr THtNode::XPath(const String& Path, bool FirstOnly, THtNode* Current) {
  return NodeXPath(*this, Path, FirstOnly, Current);
}
void THtNode::XPath(const String& Path, const THtNodeProcRef& Proc) { NodeXPath(*this, Path, Proc); }
String THtNode::XPathValue(const String& Path, THtNode* Current) { return NodeXPathValue(*this, Path, Current); }

String THtNode::TextContent() {
  // One buffer for the whole subtree: joining each child's text into its parent's would copy deep text once per
  // level above it.
  if (!FNodes || FNodes->Count() == 0) return Content();
  String result;
  TextPieces([&result](const String& Content) {
    result += Content;
    return true;
  });
  return result;
}

void THtNode::TextPieces(const std::function<bool(const String& Content)>& Piece) const {
  if (!Piece(Content())) return;
  // Pre-order with an explicit stack of (node, next child): a deep tree must not exhaust the call stack.
  std::vector<std::pair<const THtNode*, Integer>> open;
  const THtNode* node = this;
  Integer next = 0;
  for (;;) {
    const THtNodeList* list = node->FNodes.get();
    if (list && next < list->Count()) {
      const THtNode* child = list->GetNode(next++);
      if (!Piece(child->Content())) return;
      // A child without tag (text) gives its content only.
      if (!child->Tag().empty() && child->FNodes && child->FNodes->Count() > 0) {
        open.emplace_back(node, next);
        node = child;
        next = 0;
      }
      continue;
    }
    if (open.empty()) return;
    node = open.back().first;
    next = open.back().second;
    open.pop_back();
  }
}

// ---- Attaching and moving ---------------------------------------------------------------------------------------

THtNode* THtNode::AddNode(THtNode* Node) {
  GetNodes()->Add(Node);
  Node->FParent = this;
  NoteNodeTreeChanged();
  return Node;
}

void THtNode::Exchange(THtNode* Node1, THtNode* Node2) {
  THtNodeList* list = GetNodes();
  const Integer i1 = list->IndexOf(Node1);
  const Integer i2 = list->IndexOf(Node2);
  if (i1 < 0) list->Error("List index out of bounds (%d)", i1);
  if (i2 < 0) list->Error("List index out of bounds (%d)", i2);
  list->Exchange(i1, i2);
}

void THtNode::MoveNode(THtNode* OldNode, THtNode* NewNode) {
  THtNodeList* list = GetNodes();
  const Integer oldIndex = list->IndexOf(OldNode);
  const Integer newIndex = list->IndexOf(NewNode);
  if (oldIndex < 0) list->Error("List index out of bounds (%d)", oldIndex);
  if (newIndex < 0) list->Error("List index out of bounds (%d)", newIndex);
  if (OldNode == NewNode) return;
  list->RemoveItem(OldNode);
  list->Insert(newIndex, OldNode);
  NoteChildReorder();
}

// ---- Navigation -------------------------------------------------------------------------------------------------

THtNode* THtNode::PreviousSibling() const {
  if (!FParent || !FParent->FNodes) return nullptr;
  const Integer index = FParent->FNodes->PositionOf(this);
  return index > 0 ? FParent->FNodes->GetNode(index - 1) : nullptr;
}

THtNode* THtNode::NextNode() const {
  if (Count() > 0) return FNodes->GetNode(0);
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return n->FNextSibling;
  return nullptr;
}

THtNode* THtNode::PreviousNode() const {
  if (THtNode* previous = PreviousSibling()) return previous->Last();
  return FParent;
}

THtNode* THtNode::Last() {
  THtNode* n = this;
  while (n->Count() > 0) n = n->FNodes->LastNode();
  return n;
}

THtNode* THtNode::LastChild() const { return Count() > 0 ? FNodes->LastNode() : nullptr; }

THtNode* THtNode::FirstChildTag() const {
  if (FNodes)
    for (THtNode* child : *FNodes)
      if (!child->Tag().empty() && child->Tag() != u"!") return child;
  return nullptr;
}

THtNode* THtNode::LastChildTag() const {
  const Integer index = FNodes ? FNodes->LastTaggedPosition() : -1;
  return index >= 0 ? FNodes->GetNode(index) : nullptr;
}

THtNode* THtNode::Root() {
  THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return n;
}

THtNode* THtNode::UpTo(StringView ATag) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    if (p->Tag() == ATag) return p;
  return nullptr;
}

THtNode* THtNode::UpTo(std::initializer_list<StringView> ATags) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    if (TagIn(p->Tag(), ATags)) return p;
  return nullptr;
}

bool THtNode::HasAsParent(const THtNode* E) const {
  for (THtNode* p = FParent; p; p = p->FParent)
    if (p == E) return true;
  return false;
}

bool THtNode::HasParentTag(StringView ATag) const { return UpTo(ATag) != nullptr; }

String THtNode::Path() const {
  std::vector<const THtNode*> chain;
  for (const THtNode* n = this; n; n = n->FParent) chain.push_back(n);
  String result;
  for (size_t i = chain.size(); i-- > 0;) {
    if (i + 1 < chain.size()) result += u'/';
    result += chain[i]->Tag();
  }
  return result;
}

Integer THtNode::TagIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  const THtNodeList& siblings = *FParent->FNodes;
  const Integer index = siblings.PositionOf(this);
  if (index >= 0) return siblings.SameTagBefore(index);
  // A node its parent does not list: every sibling counts.
  Integer count = 0;
  for (THtNode* sibling : siblings)
    if (sibling->Tag() == Tag()) ++count;
  return count;
}

Integer THtNode::ChildIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  const THtNodeList& siblings = *FParent->FNodes;
  const Integer index = siblings.PositionOf(this);
  // A node its parent does not list: every sibling counts.
  return siblings.TaggedBefore(index >= 0 ? index : siblings.Count());
}

Integer THtNode::NodeIndex() const {
  if (!FParent || !FParent->FNodes) return -1;
  return FParent->FNodes->PositionOf(this);
}

THtNode* THtNode::ChildBelowTag(std::initializer_list<StringView> Tags, const THtNode* Stop) const {
  const THtNode* previous = nullptr;
  for (const THtNode* n = this; n && n != Stop;) {
    if (TagIn(n->Tag(), Tags)) return const_cast<THtNode*>(previous);
    previous = n;
    if (n->FParent == n) break;
    n = n->FParent;
  }
  return nullptr;
}

THtNode* THtNode::AncestorWithTag(std::initializer_list<StringView> Tags, const THtNode* Stop,
                                  bool CrossTables) const {
  for (const THtNode* n = this; n && n != Stop;) {
    if (!CrossTables && IsTableStopTag(n->Tag()) && !TagIn(n->Tag(), Tags)) return nullptr;
    if (TagIn(n->Tag(), Tags)) return const_cast<THtNode*>(n);
    if (n->FParent == n) break;
    n = n->FParent;
  }
  return nullptr;
}

// ---- THtmlNode --------------------------------------------------------------------------------------------------

std::unique_ptr<THtmlNode> THtmlNode::CreateTagged(const THtNodeMeta* Cls, const String& ATag) {
  HT_ASSERT(Cls != nullptr && Cls->InheritsFrom(THtmlNode::ClassRef()), "node");
  std::unique_ptr<THtNode> node = Cls->CreateNode();
  std::unique_ptr<THtmlNode> result(static_cast<THtmlNode*>(node.release()));
  result->SetTag(ATag);
  if (!ATag.empty()) result->TagType = htIdent;
  return result;
}

THtmlNode* THtmlNode::GetNode(Integer Index) const {
  // Without a child list there is no child to give (rather than failing on the missing list).
  THtNodeList* list = ChildNodeList();
  return list ? static_cast<THtmlNode*>(list->GetNode(Index)) : nullptr;
}

THtmlNode* THtmlNode::FindNode(StringView NodeName) const { return As<THtmlNode>(THtNode::FindNode(NodeName)); }

// Parsing.
THtNode* THtmlNode::InternalParse(THtmlParser* HP) { return HtmlInternalParse(*this, *HP); }

THtmlNode* THtmlNode::BodyToContinue(THtmlParser*) { return nullptr; }
void THtmlNode::AfterParse() {}
void THtmlNode::SetInnerHTML(const String& Value) { HtmlSetInnerHTML(*this, Value); }
void THtmlNode::SetOuterHTML(const String& Value) { HtmlSetOuterHTML(*this, Value); }
THtNode* THtmlNode::FindAutoCloseParent(const String& Tag, THtNode* Stop) {
  return HtmlFindAutoCloseParent(*this, Tag, Stop);
}
void THtmlNode::SetInnerText(const String& Value) { HtmlSetInnerText(*this, Value); }
void THtmlNode::Parse(const String& HTML) { HtmlParse(*this, HTML); }
void THtmlNode::ParseAttributes(THtmlParser* HP) {
  if (HP) HtmlParseAttributes(*this, *HP);
}
void THtmlNode::ParseAttributes(const String& s) { HtmlParseAttributesText(*this, s); }
THtmlNode* THtmlNode::AddHTML(const String& HTML) { return HtmlAddHTML(*this, HTML); }

// Output.
String THtmlNode::GetInnerHTML() { return HtmlInnerHTML(*this); }
String THtmlNode::GetOuterHTML() { return HtmlOuterHTML(*this); }
String THtmlNode::GetInnerText() { return HtmlInnerText(*this); }
String THtmlNode::GetRawInnerText() {
  String result;
  if (TagType == htScript || TagType == htStyle || TagType == htComment || TagType == htDirective ||
      TagType == htCData || Tag() == u"noscript")
    return result;
  if (THtNodeList* list = ChildNodeList())
    for (THtNode* child : *list)
      if (Is<THtmlNode>(child)) result += static_cast<THtmlNode*>(child)->GetRawInnerText();
  return result;
}
void THtmlNode::FastInnerHTML(TFastString& FS) { WriteFastInnerHTML(*this, FS); }
void THtmlNode::FastInnerText(TFastString& FS) { WriteFastInnerText(*this, FS); }
void THtmlNode::FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  WriteFastFormattedHTML(*this, FS, Level, Spaces, AfterBlock);
}
String THtmlNode::HTMLtoText(const String& HTML) { return HtmlToText(HTML, ClassRef()); }

bool THtmlNode::CaseInsensitive() { return true; }

void THtmlNode::MoveChildrentoParent(bool ABefore) {
  THtNode* parent = Parent();
  HT_ASSERT(parent != nullptr, "node");
  if (Count() == 0) return;
  THtNodeList* target = parent->GetNodes();
  Integer position = target->IndexOf(this);
  if (position < 0) target->Error("List index out of bounds (%d)", position);
  if (!ABefore) ++position;
  // Room for every child before the first leaves: an insert that cannot grow the parent's list would lose the
  // children not yet moved.
  if (const Integer room = target->Count() + Count(); target->Capacity() < room) target->SetCapacity(room);
  std::vector<THtNode*> children;
  TakeChildren(children);
  for (THtNode* child : children) {
    target->Insert(position++, child);
    child->SetParent(parent);
  }
}

void THtmlNode::MoveChildrento(THtmlNode* E, Integer Index) {
  if (!E || E == this || Count() == 0) return;
  THtNodeList* own = ChildNodeList();
  // Moving an ancestor of E into E would cut the subtree loose in a cycle.
  for (THtNode* child : *own)
    if (child != E && E->HasAsParent(child))
      throw EArgumentException(String(u"Cannot move a node into its own subtree"));
  THtNodeList* target = E->GetNodes();
  const Integer moving = Count() - (own->IndexOf(E) >= 0 ? 1 : 0);
  Integer position = Index < 0 ? target->Count() : Index;
  if (position > target->Count()) target->Error("List index out of bounds (%d)", position);
  std::vector<THtNode*> children;
  children.reserve(static_cast<size_t>(moving));
  // Room for every child before the first leaves: a child taken out with no place to go would be lost.
  if (const Integer room = target->Count() + moving; target->Capacity() < room) target->SetCapacity(room);
  for (THtNode* child : *own)
    if (child != E) children.push_back(child);
  // All of them leave in one pass: taken out one by one, each was searched for and the rest shifted over it, which
  // was quadratic in a long list.
  own->RemoveWhere([E](THtNode* child) { return child != E; });
  for (THtNode* child : children) {
    target->Insert(position++, child);
    child->SetParent(E);
  }
}

Integer THtmlNode::AbsoluteTagIndex() {
  Integer count = 0;
  for (THtNode* n = Root(); n && n != this;) {
    n = n->NextNode();
    if (n && !n->Tag().empty()) ++count;
  }
  return count;
}

void THtmlNode::SetThemeColorPrc(TThemeColorProc Proc) { SetThemeColorProc(Proc); }
TThemeColorProc THtmlNode::ThemeColorPrc() { return GetThemeColorProc(); }

namespace {

// Text that was widened byte by byte from the system code page becomes the characters of the declared encoding.
String RecodeString(const String& S, THtmlEncoding Encoding, Integer Codepage) {
  if (Encoding != heUTF8 && Encoding != heANSI) return S;
  RawByteString bytes = StringToSystemCodePage(S);
  if (Encoding == heUTF8) return Utf8ToUtf16(bytes);
  if (Codepage == 0) return SystemCodePageToString(bytes);
  try {
    return CodePageToString(bytes, static_cast<Cardinal>(Codepage));
  } catch (const EEncodingError&) {
    return S;  // a declared code page we cannot convert leaves the text as read
  }
}

void RecodeNode(THtNode* node, THtmlEncoding Encoding, Integer Codepage, std::vector<THtNode*>& pending) {
  if (!node->Content().empty()) THtNode::StoreContent(node, RecodeString(node->Content(), Encoding, Codepage));
  if (THtAttributes* attributes = node->Attributes())
    for (Integer i = 0; i < attributes->Count(); ++i)
      attributes->SetValue(i, RecodeString(attributes->GetValue(i), Encoding, Codepage));
  if (THtNodeList* list = node->ChildNodeList())
    for (Integer i = list->Count() - 1; i >= 0; --i) pending.push_back(list->GetNode(i));
}

}  // namespace

void THtmlNode::RecodeText(THtmlEncoding Encoding, Integer Codepage) {
  // Pre-order with an explicit stack: a deep tree must not exhaust the call stack.
  std::vector<THtNode*> pending{this};
  while (!pending.empty()) {
    THtNode* node = pending.back();
    pending.pop_back();
    RecodeNode(node, Encoding, Codepage, pending);
  }
}

}  // namespace ht

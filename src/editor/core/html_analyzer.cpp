// The fragment analyzer's parse, collapse, queries and changes.
#include "editor/core/html_analyzer.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "editor/core/pasted_markup.h"
#include "markup/node.h"
#include "markup/node_list.h"

namespace ht {

namespace {

Boolean TagOneOf(const String& S, std::initializer_list<const char16_t*> List) {
  for (const char16_t* t : List)
    if (S == t) return true;
  return false;
}

// Untagged text whose content is only characters below 33.
Boolean IsBlankNode(const THtNode* N) {
  if (!N->Tag().empty()) return false;
  for (Char c : N->Content())
    if (c >= 33) return false;
  return true;
}

// Only tab, line feed, carriage return, blank and no-break space.
Boolean IsBlankContent(const String& S) {
  for (Char c : S)
    if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != 0x00A0) return false;
  return true;
}

// The next node in document order after N's subtree, inside Stop (nil when it would leave Stop).
THtNode* NextAfterSubtree(const THtNode* N, const THtNode* Stop) {
  for (const THtNode* n = N; n && n != Stop; n = n->Parent())
    if (THtNode* next = n->NextSibling()) return next;
  return nullptr;
}

THtNode* NextInside(const THtNode* N, const THtNode* Stop) {
  if (N->Count() > 0) return N->GetNode(0);
  return NextAfterSubtree(N, Stop);
}

// Every child of N taken out of its list in one pass (not freed), in order.
std::vector<THtNode*> TakeAllChildren(THtNode* N) {
  std::vector<THtNode*> out;
  if (N->Count() == 0) return out;
  out.reserve(static_cast<size_t>(N->Count()));
  N->Nodes()->RemoveWhere([&out](THtNode* c) {
    out.push_back(c);
    return true;
  });
  return out;
}

// N's children into its parent at its place, then N freed. The parent's list is laid out anew once: moving the
// children over one at a time searched and shifted both lists per child, which a long fragment pays squared.
void Unwrap(THtNode* N) {
  THtNode* parent = N->Parent();
  const std::vector<THtNode*> children = TakeAllChildren(N);
  if (children.empty()) {
    parent->DeleteChild(N);
    return;
  }
  // Room for all of them before any moves, so that no add can fail half-way and lose the nodes still to come.
  THtNodeList* list = parent->Nodes();
  if (const Integer room = list->Count() + static_cast<Integer>(children.size()); list->Capacity() < room)
    list->SetCapacity(room);
  const std::vector<THtNode*> siblings = TakeAllChildren(parent);
  for (THtNode* s : siblings) {
    if (s == N)
      for (THtNode* c : children) parent->AddNode(c);
    parent->AddNode(s);
  }
  parent->DeleteChild(N);
}

}  // namespace

void THtmlAnalyzer::UnwrapNode(THtNode* N) { Unwrap(N); }

Boolean THtmlAnalyzer::IsBlockTag(const String& Tag) {
  return TagOneOf(Tag, {u"div",  u"p",        u"li",       u"ul",     u"ol",     u"html",   u"address", u"blockquote",
                        u"body", u"dd",       u"dl",       u"dt",     u"fieldset", u"form", u"frame",   u"frameset",
                        u"h1",   u"h2",       u"h3",       u"h4",     u"h5",     u"h6",     u"noframes", u"center",
                        u"dir",  u"hr",       u"menu",     u"pre",    u"td",     u"th",     u"tr",      u"table",
                        u"thead", u"tbody",   u"tfoot",    u"caption"});
}

THtmlAnalyzer::THtmlAnalyzer(const String& HTML, Boolean MakeSafe) {
  // 1. The fragment parsed into a root of its own (made safe first when asked).
  fNode = THtmlNode::CreateTagged(String());
  fNode->Parse(HTML);
  if (MakeSafe) MakePastedNodesSafe(fNode.get());
  THtmlNode* root = fNode.get();
  // 2. Blank text after a leading block is dropped (the block itself always stays).
  if (root->Count() > 1 && IsBlockTag(root->GetNode(0)->Tag()))
    while (root->Count() > 1 && IsBlankNode(root->GetNode(root->Count() - 1)))
      root->DeleteChild(root->GetNode(root->Count() - 1));
  // 3. A single element of the root's own class becomes the root.
  THtNode* only = root->Count() == 1 ? root->GetNode(0) : nullptr;
  if (only && !only->Tag().empty() && static_cast<const TClassMeta*>(only->ClassType()) == static_cast<const TClassMeta*>(root->ClassType())) {
    root->SetTag(only->Tag());
    root->TagType = only->TagType;
    root->CopyAttributesFrom(only);
    // The element's children take its place in one move (it is the root's only child).
    const std::vector<THtNode*> children = TakeAllChildren(only);
    root->DeleteChild(only);
    if (!children.empty()) root->GetNodes()->SetCapacity(static_cast<Integer>(children.size()));
    for (THtNode* c : children) root->AddNode(c);
    if (root->Tag() == u"body") root->SetTag(String());
  } else {
    root->SetTag(String());
  }
}

THtmlAnalyzer::~THtmlAnalyzer() = default;

THtNode* THtmlAnalyzer::FirstNode() const {
  const String& tag = fNode->Tag();
  if ((!tag.empty() && tag != u"body") || fNode->Count() == 0) return fNode.get();
  return fNode->GetNode(0);
}

Boolean THtmlAnalyzer::PlainText() const {
  if (!fNode->Tag().empty() && fNode->Tag() != u"body") return false;
  for (Integer i = 0; i < fNode->Count(); ++i)
    if (!fNode->GetNode(i)->Tag().empty()) return false;
  return true;
}

Boolean THtmlAnalyzer::HasBlocks() const {
  return NodeHasBlocks(fNode.get()) || (IsBlockTag(fNode->Tag()) && fNode->Tag() != u"body");
}

Boolean THtmlAnalyzer::HasInline() const {
  for (THtNode* n = fNode.get(); n; n = NextInside(n, fNode.get())) {
    if (n->Tag().empty() || IsBlockTag(n->Tag())) continue;
    if (n->TagType == htScript || n->TagType == htStyle || n->TagType == htComment || n->TagType == htDirective)
      continue;
    return true;
  }
  return false;
}

Boolean THtmlAnalyzer::HasTableCells() const {
  for (THtNode* n = fNode.get(); n; n = NextInside(n, fNode.get()))
    if (n->Tag() == u"td" || n->Tag() == u"th") return true;
  return false;
}

Boolean THtmlAnalyzer::SingleBlock() const {
  if (fNode->Count() == 1 && IsBlockTag(fNode->GetNode(0)->Tag())) return true;
  return IsBlockTag(fNode->Tag()) && fNode->Tag() != u"body";
}

String THtmlAnalyzer::LeadingText() const {
  String s;
  if (fNode->Count() == 0 || (!fNode->Tag().empty() && fNode->Tag() != u"body" && SingleBlock())) return s;
  for (Integer i = 0; i < fNode->Count() && fNode->GetNode(i)->Tag().empty(); ++i) s += fNode->GetNode(i)->Content();
  return s;
}

String THtmlAnalyzer::TrailingText() const {
  if (fNode->Count() == 0 || (!fNode->Tag().empty() && fNode->Tag() != u"body" && SingleBlock())) return String();
  Integer first = fNode->Count();
  while (first > 0 && fNode->GetNode(first - 1)->Tag().empty()) --first;
  String s;
  for (Integer i = first; i < fNode->Count(); ++i) s += fNode->GetNode(i)->Content();
  return s;
}

Boolean THtmlAnalyzer::NodeHasBlocks(THtNode* ANode) const {
  if (!ANode) return false;
  THtNode* n = nullptr;
  for (Integer i = 0; i < ANode->Count(); ++i)
    if (!ANode->GetNode(i)->Tag().empty()) {
      n = ANode->GetNode(i);
      break;
    }
  for (; n; n = NextInside(n, ANode))
    if (IsBlockTag(n->Tag())) return true;
  return false;
}

Boolean THtmlAnalyzer::IsBlockNode(THtNode* Node) const {
  return Node && (IsBlockTag(Node->Tag()) || NodeHasBlocks(Node));
}

THtNode* THtmlAnalyzer::FindNode(const String& Tag) const { return fNode->THtNode::FindNode(Tag); }

Boolean THtmlAnalyzer::HasRootTag(const String& Tag) const { return fNode->NodebyName(Tag) != nullptr; }

void THtmlAnalyzer::DeleteLeadingText() {
  while (fNode->Count() > 0 && fNode->GetNode(0)->Tag().empty()) fNode->DeleteChild(fNode->GetNode(0));
}

void THtmlAnalyzer::DeleteLeadingNodes(Integer Count) {
  if (Count <= 0) return;
  // Taken out in one pass: deleting the first child over and over shifted the rest of the list per node.
  std::vector<std::unique_ptr<THtNode>> gone;
  Integer seen = 0;
  fNode->Nodes()->RemoveWhere([&](THtNode* c) {
    if (seen++ >= Count) return false;
    gone.emplace_back(c);
    return true;
  });
}

void THtmlAnalyzer::DeleteTrailingText() {
  while (fNode->Count() > 0 && fNode->GetNode(fNode->Count() - 1)->Tag().empty())
    fNode->DeleteChild(fNode->GetNode(fNode->Count() - 1));
}

void THtmlAnalyzer::CheckListItems() {
  // The root's list laid out anew in one pass: taking the items out of it one at a time shifted the rest of the
  // list per item, which a fragment of thousands of items paid squared.
  const std::vector<THtNode*> children = TakeAllChildren(fNode.get());
  if (children.empty()) return;
  // Never more top-level nodes than before: the adds below need no memory.
  fNode->GetNodes()->SetCapacity(static_cast<Integer>(children.size()));
  THtNode* wrapper = nullptr;
  size_t i = 0;
  try {
    for (; i < children.size(); ++i) {
      THtNode* c = children[i];
      if (c->Tag() == u"li" || (wrapper && c->Tag().empty() && IsBlankContent(c->Content()))) {
        if (!wrapper) {
          std::unique_ptr<THtmlNode> ul = THtmlNode::CreateTagged(u"ul");
          wrapper = ul.get();
          fNode->AddNode(ul.release());
        }
        wrapper->AddNode(c);
      } else {
        wrapper = nullptr;
        fNode->AddNode(c);
      }
    }
  } catch (...) {
    // The nodes not placed yet belong to nobody: freed rather than lost.
    for (; i < children.size(); ++i) delete children[i];
    throw;
  }
}

void THtmlAnalyzer::RemoveUnallowedBlocks(THtNode* TopNode) {
  // The block that would receive the fragment is found, and every block is allowed in it.
  for (THtNode* n = TopNode; n; n = n->Parent())
    if (IsBlockTag(n->Tag())) break;
}

Boolean THtmlAnalyzer::NeedsBlockSplit(THtNode* E) const {
  const THtNode* B = E;
  while (B && !IsBlockTag(B->Tag())) B = B->Parent();
  if (!B || TagOneOf(B->Tag(), {u"html", u"body", u"td", u"th", u"table", u"dl", u"dd", u"blockquote", u"ul", u"ol"}))
    return false;
  const Boolean intoHeadingOrPara = TagOneOf(B->Tag(), {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p"});
  const Boolean intoItem = intoHeadingOrPara || B->Tag() == u"li";
  for (THtNode* n = FirstNode(); n;) {
    const String& t = n->Tag();
    if (intoItem && TagOneOf(t, {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p", u"li", u"table"})) return true;
    if (intoHeadingOrPara && TagOneOf(t, {u"ol", u"ul", u"dl", u"blockquote"})) return true;
    // A block is stepped over; anything else is entered.
    n = IsBlockTag(t) ? NextAfterSubtree(n, fNode.get()) : NextInside(n, fNode.get());
  }
  return false;
}

void THtmlAnalyzer::RemoveInheritedFormatting(THtNode* E) {
  if (!E) return;
  auto inherited = [E](const String& Tag) {
    for (const THtNode* a = E->Parent(); a; a = a->Parent())
      if (a->Tag() == Tag) return true;
    return false;
  };
  // The children an unwrapped element leaves stand at its index and are looked at next, so one pass finds every
  // wrapper, nested ones too (starting over after each would make a long fragment cost its length squared).
  for (Integer i = 0; i < fNode->Count();) {
    THtNode* c = fNode->GetNode(i);
    if (TagOneOf(c->Tag(), {u"i", u"b", u"u", u"s", u"sub", u"sup", u"code"}) &&
        (!c->Attributes() || c->Attributes()->Count() == 0) && inherited(c->Tag()))
      Unwrap(c);
    else
      ++i;
  }
}

}  // namespace ht

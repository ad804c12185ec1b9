#include "markup/html_tree_builder.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "base/object_list.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/node.h"
#include "markup/node_list.h"

namespace ht {

namespace {

// The builder acts for THtmlNode on the node's own slots (attribute list, child list), which the node keeps for
// node classes; this gives it the same access without widening the node's public interface.
struct TNodeSlots : THtNode {
  static void SetAttributes(THtNode& Node, std::unique_ptr<THtAttributes> List) {
    (Node.*(&TNodeSlots::SetAttributesList))(std::move(List));
  }
  static std::unique_ptr<THtNodeList> ReplaceNodes(THtNode& Node, std::unique_ptr<THtNodeList> List) {
    return (Node.*(&TNodeSlots::ReplaceNodesList))(std::move(List));
  }
};

// ---- The tags the builder knows ------------------------------------------------------------------------------
// What the rules below ask of a tag (which lists it is in, which of the index's kinds it is), found with one look-up
// instead of a comparison with every name of every list: the rules ask for each start and end tag.

enum TTagBit : uint32_t {
  tbVoid = 1u << 0,
  tbFormatting = 1u << 1,      // reopened after an end tag closes it early
  tbRowPart = 1u << 2,         // tr td th p
  tbTable = 1u << 3,           // table tr td th
  tbTableContainer = 1u << 4,  // table thead tbody
  tbCellContent = 1u << 5,     // p span ul div: goes into the preceding cell when met between cells
  tbClosesP = 1u << 6,
  tbInHead = 1u << 7,          // may stay in head
  tbInRow = 1u << 8,           // may stay in a row: tr tbody thead tfoot caption td th font desc
  tbRowGroup = 1u << 9,        // thead tbody tfoot table
};

// The index's kinds (THtmlOpenElements::Nearest).
enum TOpenKind : int {
  okNone = -1, okA, okP, okTr, okTd, okTh, okUl, okOl, okDl, okDd, okDiv, okHead, okBody, okHtml, okTable, okThead,
  okTbody, okTfoot
};

struct TTagInfo {
  StringView Name;
  uint32_t Bits = 0;
  TOpenKind Kind = okNone;
};

constexpr TTagInfo kKnownTags[] = {
    {u"a", tbFormatting, okA},
    {u"address", tbClosesP},
    {u"article", tbClosesP},
    {u"aside", tbClosesP},
    {u"b", tbFormatting},
    {u"base", tbInHead},
    {u"basefont", tbInHead},
    {u"bgsound", tbInHead},
    {u"big", tbFormatting},
    {u"blockquote", tbClosesP},
    {u"body", 0, okBody},
    {u"br", tbVoid},
    {u"caption", tbInRow},
    {u"center", tbClosesP},
    {u"code", tbFormatting},
    {u"col", tbVoid},
    {u"dd", 0, okDd},
    {u"desc", tbInRow},
    {u"details", tbClosesP},
    {u"dir", tbClosesP},
    {u"div", tbCellContent | tbClosesP, okDiv},
    {u"dl", tbClosesP, okDl},
    {u"em", tbFormatting},
    {u"fieldset", tbClosesP},
    {u"figcaption", tbClosesP},
    {u"figure", tbClosesP},
    {u"font", tbFormatting | tbInRow},
    {u"footer", tbClosesP},
    {u"frame", tbVoid},
    {u"h1", tbClosesP},
    {u"h2", tbClosesP},
    {u"h3", tbClosesP},
    {u"h4", tbClosesP},
    {u"h5", tbClosesP},
    {u"h6", tbClosesP},
    {u"head", 0, okHead},
    {u"header", tbClosesP},
    {u"hgroup", tbClosesP},
    {u"hr", tbVoid},
    {u"html", 0, okHtml},
    {u"i", tbFormatting},
    {u"img", tbVoid},
    {u"input", tbVoid},
    {u"link", tbVoid | tbInHead},
    {u"menu", tbClosesP},
    {u"meta", tbVoid | tbInHead},
    {u"nav", tbClosesP},
    {u"nobr", tbFormatting},
    {u"noscript", tbInHead},
    {u"ol", tbClosesP, okOl},
    {u"p", tbRowPart | tbCellContent | tbClosesP, okP},
    {u"pre", tbClosesP},
    {u"s", tbFormatting},
    {u"script", tbInHead},
    {u"section", tbClosesP},
    {u"small", tbFormatting},
    {u"span", tbCellContent},
    {u"strike", tbFormatting},
    {u"strong", tbFormatting},
    {u"style", tbInHead},
    {u"summary", tbClosesP},
    {u"table", tbTable | tbTableContainer | tbRowGroup, okTable},
    {u"tbody", tbTableContainer | tbInRow | tbRowGroup, okTbody},
    {u"td", tbRowPart | tbTable | tbInRow, okTd},
    {u"tfoot", tbInRow | tbRowGroup, okTfoot},
    {u"th", tbRowPart | tbTable | tbInRow, okTh},
    {u"thead", tbTableContainer | tbInRow | tbRowGroup, okThead},
    {u"title", tbInHead},
    {u"tr", tbRowPart | tbTable | tbInRow, okTr},
    {u"tt", tbFormatting},
    {u"u", tbFormatting},
    {u"ul", tbCellContent | tbClosesP, okUl},
    {u"wbr", tbVoid},
};

// An open-addressed table over kKnownTags, keyed by a hash of the name (names of 1 to 12 ASCII characters).
class TKnownTags {
 public:
  TKnownTags() {
    for (const TTagInfo& info : kKnownTags) {
      Cardinal i = Slot(info.Name);
      while (FSlots[i]) i = (i + 1) & (kSlots - 1);
      FSlots[i] = &info;
    }
  }
  const TTagInfo& Find(StringView T) const noexcept {
    static constexpr TTagInfo kUnknown{};
    if (T.empty() || T.size() > 12) return kUnknown;
    for (Cardinal i = Slot(T);; i = (i + 1) & (kSlots - 1)) {
      const TTagInfo* info = FSlots[i];
      if (!info) return kUnknown;
      if (SameName(info->Name, T)) return *info;
    }
  }

 private:
  static constexpr Cardinal kSlots = 512;
  // Names are short: a loop the compiler keeps inline beats a call of the library's comparison.
  static bool SameName(StringView a, StringView b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // The length and the first, second and last characters, mixed so that no two known names share a slot: a known
  // name is found at the first slot, and an unknown one mostly meets an empty slot there. (The probing only keeps
  // the table correct should a name added later collide.)
  static Cardinal Slot(StringView T) noexcept {
    const Cardinal second = T.size() > 1 ? T[1] : 0;
    const Cardinal h = static_cast<Cardinal>(T.size()) * 23u + T[0] * 11u + second * 3u + T.back() * 5u;
    return (h * 0x9E3779B1u >> 20) & (kSlots - 1);
  }
  const TTagInfo* FSlots[kSlots] = {};
};

const TTagInfo& TagInfo(StringView T) noexcept {
  static const TKnownTags table;
  return table.Find(T);
}
bool TagHas(StringView T, uint32_t Bits) noexcept { return (TagInfo(T).Bits & Bits) != 0; }

bool IsVoidTag(StringView T) { return TagHas(T, tbVoid); }
bool IsFormattingTag(StringView T) { return TagHas(T, tbFormatting); }
bool IsRowPartTag(StringView T) { return TagHas(T, tbRowPart); }
bool IsTableTag(StringView T) { return TagHas(T, tbTable); }
bool IsTableContainerTag(StringView T) { return TagHas(T, tbTableContainer); }
bool IsCellContentTag(StringView T) { return TagHas(T, tbCellContent); }

bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > u' ') return false;
  return true;
}

// The elements being built on this thread, for FindAutoCloseParent (a node operation that is not handed the parser).
thread_local THtmlOpenElements* tOpenElements = nullptr;
thread_local bool tOpenElementsIndex = true;

// Node's frame for as long as its content is read; the index of the parser becomes the thread's current one.
class TOpenFrame {
 public:
  TOpenFrame(THtmlNode& Node, THtmlParser& HP) : FPrevious(tOpenElements) {
    if (!HP.OpenElements) HP.OpenElements = std::make_unique<THtmlOpenElements>();
    FOpen = HP.OpenElements.get();
    FOpen->Push(&Node, HP.Root);
    tOpenElements = tOpenElementsIndex ? FOpen : nullptr;
  }
  ~TOpenFrame() {
    FOpen->Pop();
    tOpenElements = FPrevious;
  }
  TOpenFrame(const TOpenFrame&) = delete;
  TOpenFrame& operator=(const TOpenFrame&) = delete;

 private:
  THtmlOpenElements* FPrevious;
  THtmlOpenElements* FOpen;
};

// The searches of the implied closes: through the index when it answers, else up the tree.
// The names of the index's kinds, for the searches up the tree.
constexpr StringView kKindNames[] = {u"a",    u"p",    u"tr",   u"td",    u"th",    u"ul",    u"ol",    u"dl",   u"dd",
                                     u"div",  u"head", u"body", u"html",  u"table", u"thead", u"tbody", u"tfoot"};
static_assert(std::size(kKindNames) == THtmlOpenElements::kKinds && okTfoot + 1 == THtmlOpenElements::kKinds);

unsigned KindMask(std::initializer_list<TOpenKind> Kinds) {
  unsigned mask = 0;
  for (const TOpenKind k : Kinds) mask |= 1u << k;
  return mask;
}

// Calls Walk with the names of Kinds (at most four), as the node's own searches take them.
template <class F>
THtNode* WithKindNames(std::initializer_list<TOpenKind> Kinds, F&& Walk) {
  StringView n[4];
  size_t count = 0;
  for (const TOpenKind k : Kinds) n[count++] = kKindNames[k];
  switch (count) {
    case 1: return Walk({n[0]});
    case 2: return Walk({n[0], n[1]});
    case 3: return Walk({n[0], n[1], n[2]});
    default: return Walk({n[0], n[1], n[2], n[3]});
  }
}

// The searches of the implied closes: through the index when it answers, else up the tree.
THtNode* AncestorWithTag(const THtNode& Node, std::initializer_list<TOpenKind> Kinds, THtNode* Stop,
                         bool CrossTables) {
  if (tOpenElements && tOpenElements->Answers(&Node, Stop))
    return tOpenElements->AncestorWithTag(KindMask(Kinds), CrossTables);
  return WithKindNames(Kinds, [&](std::initializer_list<StringView> Tags) {
    return Node.AncestorWithTag(Tags, Stop, CrossTables);
  });
}

THtNode* ChildBelowTag(const THtNode& Node, std::initializer_list<TOpenKind> Kinds, THtNode* Stop) {
  if (tOpenElements && tOpenElements->Answers(&Node, Stop)) return tOpenElements->ChildBelowTag(KindMask(Kinds));
  return WithKindNames(Kinds, [&](std::initializer_list<StringView> Tags) { return Node.ChildBelowTag(Tags, Stop); });
}

Integer OpenBucket(Integer Hash) { return static_cast<Integer>(static_cast<Cardinal>(Hash) & 255u); }

THtmlNode* AsHtml(THtNode* Node) { return Is<THtmlNode>(Node) ? static_cast<THtmlNode*>(Node) : nullptr; }

// An item re-delivered this many times in one element, with no pending formatting element left to reopen, cannot
// be making progress; it is dropped rather than looping.
constexpr int kMaxStalledRepeats = 32;

// What the content loop does with one item.
enum TStepKind {
  skNext,     // item consumed (or ignored): read the next one
  skDescend,  // run Child's InternalParse, then handle its result
  skReturn,   // leave this element with Result (AfterParse already decided)
};

struct TStep {
  TStepKind Kind = skNext;
  THtNode* Node = nullptr;  // the child to descend into, or the result to return
};

// The last cell among the children of the element being filled, kept as its content is built: every child is
// looked at once, however many items between cells ask for the cell. When the list changed other than by
// appending (a node placed in front of a table), the search starts over.
struct TLastCell {
  Integer Scanned = 0;               // children looked at so far
  const THtNode* LastScanned = nullptr;  // the child at Scanned - 1 when it was looked at
  THtNode* Cell = nullptr;

  THtNode* Find(const THtNode& Node) {
    const THtNodeList* list = Node.ChildNodeList();
    const Integer n = list ? list->Count() : 0;
    if (Scanned > n || (Scanned > 0 && list->GetNode(Scanned - 1) != LastScanned)) *this = TLastCell();
    for (; Scanned < n; ++Scanned) {
      THtNode* c = list->GetNode(Scanned);
      if (c->Tag() == u"td" || c->Tag() == u"th") Cell = c;
      LastScanned = c;
    }
    return Cell;
  }
};

// A new child of Node made by CreateChild with the class the registry gives for Tag; nil when it gives none.
THtNode* NewChild(THtmlNode& Node, THtmlParser& HP, const String& Tag) {
  THtNodeClass cls = Node.GetElementClass(Tag, HP.GlobalRoot);
  if (!cls) return nullptr;
  return Node.CreateChild(cls);
}

THtNode* NewElementChild(THtmlNode& Node, THtmlParser& HP, const String& Tag) {
  THtNode* child = NewChild(Node, HP, Tag);
  if (child) {
    child->SetTag(Tag);
    child->TagType = htIdent;
  }
  return child;
}

// Hands the parser's current text to a node (a copy: the tokenizer fills the same buffer again for the next item).
void TakeText(THtNode& Node, THtmlParser& HP) { Node.SetContent(HP.Value); }

void RemovePending(THtObjectList& Pending, const THtNode& Closing) {
  for (Integer i = Pending.Count() - 1; i >= 0; --i) {
    auto* n = static_cast<THtNode*>(Pending.Get(i));
    if (n->HasAsParent(&Closing)) Pending.Delete(i);
  }
}

void RemovePendingTag(THtObjectList& Pending, StringView Tag) {
  for (Integer i = Pending.Count() - 1; i >= 0; --i)
    if (static_cast<THtNode*>(Pending.Get(i))->Tag() == Tag) Pending.Delete(i);
}

// Case of an end tag that is not Node's own: the open element it closes, nil when it is stray. Formatting
// elements closed on the way are kept on the pending list to be opened again for the content that follows.
// The walk never goes above the parser's stop node.
THtNode* FindClosedByEndTag(THtmlNode& Node, THtmlParser& HP) {
  const String& end = HP.Tag;
  THtObjectList& pending = *HP.IncorrectStack;
  RemovePendingTag(pending, end);
  // A stray end tag (none of the open elements it could reach has its name) is answered without the walk.
  if (tOpenElements && tOpenElements->Answers(&Node, HP.Root) && !tOpenElements->MayBeClosedByEndTag(end))
    return nullptr;
  const Integer kept = pending.Count();
  const THtNode* stop = HP.Root;
  THtNode* h = &Node;
  for (;;) {
    const String& tag = h->Tag();
    if (IsRowPartTag(end) && tag == u"table") break;
    if (!IsTableTag(end) && IsTableTag(tag)) break;
    if (end == u"span" && tag == u"div") break;
    if (tag == u"body" || tag == u"html") break;
    if (end == u"table" && h != stop) {
      if (h->Tag() == u"tr" && h->Parent()) h = h->Parent();
      if (h->Tag() == u"tbody" && h->Parent() && h != stop) h = h->Parent();
    }
    if (h->Tag() == end) return h;
    if (IsFormattingTag(h->Tag())) pending.Add(h);
    if (h == stop || !h->Parent()) break;
    h = h->Parent();
  }
  pending.SetCount(kept);
  return nullptr;
}

// A reopened copy of the last pending formatting element, as a child of Node.
THtNode* ReopenPending(THtmlNode& Node, THtmlParser& HP) {
  THtObjectList& pending = *HP.IncorrectStack;
  auto* source = static_cast<THtNode*>(pending.Get(pending.Count() - 1));
  pending.Delete(pending.Count() - 1);
  THtNode* child = NewElementChild(Node, HP, source->Tag());
  if (child) child->CopyAttributesFrom(source);
  return child;
}

// Comments, instructions, CDATA and raw script or style bodies become leaf children.
void AddLeafItem(THtmlNode& Node, THtmlParser& HP) {
  const bool raw = HP.TagType == htScript || HP.TagType == htStyle;
  const bool cdata = HP.TagType == htCData;
  const String classTag = raw ? HP.Tag : HP.TagType == htDirective ? String(u"?") : String(u"!");
  THtNode* child = NewChild(Node, HP, classTag);
  if (!child) return;
  child->TagType = HP.TagType;
  TakeText(*child, HP);
  if (cdata) return;
  child->SetTag(classTag);
  // A comment or instruction never carries attributes: an empty list left in the parser would only make the
  // writer treat it as an element.
  if (!raw && !(HP.Attributes && HP.Attributes->Count() > 0)) return;
  if (THtmlNode* h = AsHtml(child)) h->ParseAttributes(&HP);
}

// Text or a start tag: where it goes, possibly after closing open elements.
TStep PlaceTextOrElement(THtmlNode& Node, THtmlParser& HP, TLastCell& LastCell) {
  const bool isText = HP.Tag.empty();
  const String& T = HP.Tag;
  const String& own = Node.Tag();
  if (!isText) {
    if (IsVoidTag(T)) {
      // A void element never closes an open element.
      HP.TagClosed = true;
    } else {
      const bool container = IsTableContainerTag(own);
      if (container && (T == u"td" || T == u"th")) {
        // A cell directly in a table part gets an implied row.
        THtNode* row = NewElementChild(Node, HP, u"tr");
        if (!AsHtml(row)) return {skNext, nullptr};
        HP.RepeatCurrent = true;
        return {skDescend, row};
      }
      if (container && T == u"p" && HP.FStackLevel < HtmlMaxNestingLevel) {
        // A paragraph directly in a table part gets an implied row and cell. (At the depth cap the cell would
        // hand the paragraph straight back to this element, so the cap's rule below applies instead.)
        THtNode* row = NewElementChild(Node, HP, u"tr");
        if (!row) return {skNext, nullptr};
        THtmlNode* rowHtml = AsHtml(row);
        THtNode* cell = rowHtml ? NewElementChild(*rowHtml, HP, u"td") : nullptr;
        if (!cell) return {skNext, nullptr};
        HP.RepeatCurrent = true;
        return {skDescend, cell};
      }
      THtNode* R = nullptr;
      if (!(container && T == u"p")) {
        if (T == u"td") {
          R = ChildBelowTag(Node, {okTr}, HP.Root);
        } else if (T == u"tr" && own == u"tr") {
          R = AncestorWithTag(Node, {okTr}, HP.Root, true);
        } else if (own == u"tr" && IsCellContentTag(T)) {
          // Content found between cells goes into the preceding cell.
          THtNode* cell = LastCell.Find(Node);
          if (cell && AsHtml(cell)) {
            HP.RepeatCurrent = true;
            return {skDescend, cell};
          }
        } else {
          R = Node.FindAutoCloseParent(T, HP.Root);
        }
      }
      if (!R && HP.FStackLevel > HtmlMaxNestingLevel && &Node != HP.Root) {
        // Past the cap the element goes next to its parent. Never above the stop node, though: content set into
        // a node that is already deep goes in flat, one element after the other, rather than being dropped.
        THtNode* P = Node.Parent();
        if (P) R = P != HP.Root ? P : &Node;
      }
      if (R) {
        HP.RepeatCurrent = true;
        return {skReturn, R};
      }
    }
  }

  // A body the node holds already may take the tag's attributes and carry on with the content that follows.
  if (!isText && T == u"body")
    if (THtmlNode* body = Node.BodyToContinue(&HP)) {
      if (HP.TagClosed) return {skNext, nullptr};
      HP.ContinuingElement = true;
      return {skDescend, body};
    }

  // Create the node. A closed element met directly in a tbody goes in front of the table being built.
  THtNode* child = nullptr;
  THtNode* P = Node.Parent();
  if (!isText && HP.TagClosed && T != u"tr" && own == u"tbody" && P && P->Parent()) {
    THtNode* G = P->Parent();
    THtNodeClass cls = Node.GetElementClass(T, HP.GlobalRoot);
    if (!cls) return {skNext, nullptr};
    child = G->CreateChild(cls);
    THtNodeList* list = G->Nodes();
    if (list->Count() >= 2) list->Move(list->Count() - 1, list->Count() - 2);
  } else {
    child = NewChild(Node, HP, T);
    if (!child) return {skNext, nullptr};
  }
  if (isText) {
    child->TagType = htString;
    TakeText(*child, HP);
    return {skNext, nullptr};
  }
  child->SetTag(HP.TagName());
  if (!AsHtml(child)) return {skNext, nullptr};
  return {skDescend, child};
}

// One item of Node's content loop.
TStep HandleItem(THtmlNode& Node, THtmlParser& HP, TLastCell& LastCell) {
  if (HP.IsCloseTag) {
    if (HP.Tag == Node.Tag()) {
      RemovePending(*HP.IncorrectStack, Node);
      Node.AfterParse();
      return {skReturn, nullptr};
    }
    if (THtNode* h = FindClosedByEndTag(Node, HP)) {
      Node.AfterParse();
      return {skReturn, h};
    }
    return {skNext, nullptr};
  }
  if (HP.IncorrectStack->Count() > 0) {
    HP.RepeatCurrent = true;
    THtNode* child = ReopenPending(Node, HP);
    return {child && AsHtml(child) ? skDescend : skNext, child};
  }
  switch (HP.TagType) {
    case htComment:
    case htDirective:
    case htCData:
    case htScript:
    case htStyle:
      AddLeafItem(Node, HP);
      return {skNext, nullptr};
    case htString:
    case htIdent:
      return PlaceTextOrElement(Node, HP, LastCell);
    default:
      return {skNext, nullptr};
  }
}

// Step 2 of InternalParse: the element's own start tag. True when the element has no content to read.
bool TakeStartItem(THtmlNode& Node, THtmlParser& HP) {
  if (!HP.Tag.empty() && Node.Tag().empty()) Node.SetTag(HP.TagName());
  Node.TagType = HP.TagType;
  Node.ParseAttributes(&HP);
  return HP.TagClosed;
}

// A fresh parser for text that arrived as Unicode (never decoded again by a character-set declaration).
std::unique_ptr<THtmlParser> NewHtmlParser(String Text) {
  auto parser = std::make_unique<THtmlParser>(std::move(Text), false);
  return parser;
}

THtmlNode* RootOf(THtmlNode& Node) { return AsHtml(Node.Root()); }

// The nesting level of Node in its whole tree (0 for a parentless node). The builder counts on from there, so the
// depth cap holds for the tree however many times content is added into its deepest node.
Integer DepthOf(const THtNode& Node) {
  Integer depth = 0;
  for (const THtNode* p = Node.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

void SetHtmlOpenElementsIndex(bool Enabled) noexcept { tOpenElementsIndex = Enabled; }

THtmlOpenElements::THtmlOpenElements() noexcept {
  static_assert(kBuckets == 256, "OpenBucket masks with 255");
  for (Integer& top : FBucketTop) top = -1;
}

void THtmlOpenElements::Push(THtNode* Node, const THtNode* Root) {
  const Integer index = static_cast<Integer>(FFrames.size());
  TFrame& frame = FFrames.emplace_back();
  frame.Node = Node;
  if (index > 0) {
    const TFrame& below = FFrames[static_cast<size_t>(index) - 1];
    std::copy(std::begin(below.Nearest), std::end(below.Nearest), frame.Nearest);
  } else {
    std::fill(std::begin(frame.Nearest), std::end(frame.Nearest), -1);
  }
  if (FStopFrame < 0 && Node == Root) FStopFrame = index;
  frame.Chained = index == FStopFrame ||
                  (FStopFrame >= 0 && index > 0 && FFrames[static_cast<size_t>(index) - 1].Chained &&
                   Node->Parent() == FFrames[static_cast<size_t>(index) - 1].Node);
  if (const int kind = TagInfo(Node->Tag()).Kind; kind != okNone) frame.Nearest[kind] = index;
  Integer& top = FBucketTop[OpenBucket(Node->TagHash())];
  frame.PreviousSameBucket = top;
  top = index;
}

void THtmlOpenElements::Pop() noexcept {
  const TFrame& frame = FFrames.back();
  FBucketTop[OpenBucket(frame.Node->TagHash())] = frame.PreviousSameBucket;
  if (FStopFrame == static_cast<Integer>(FFrames.size()) - 1) FStopFrame = -1;
  FFrames.pop_back();
}

bool THtmlOpenElements::Answers(const THtNode* Node, const THtNode* Stop) const noexcept {
  return !FFrames.empty() && FFrames.back().Node == Node && FFrames.back().Chained && FStopFrame >= 0 &&
         FFrames[static_cast<size_t>(FStopFrame)].Node == Stop;
}

Integer THtmlOpenElements::NearestOf(unsigned Kinds) const noexcept {
  const TFrame& top = FFrames.back();
  Integer match = -1;
  for (int kind = 0; kind < kKinds; ++kind)
    if (Kinds & (1u << kind)) match = std::max(match, top.Nearest[kind]);
  return match;
}

THtNode* THtmlOpenElements::AncestorWithTag(unsigned Kinds, bool CrossTables) const noexcept {
  const TFrame& top = FFrames.back();
  Integer match = NearestOf(Kinds);
  // The stop node is not examined: a match at or below it is none.
  if (match <= FStopFrame) match = -1;
  if (!CrossTables)
    for (const int kind : {okTd, okTh, okTr, okTable, okTbody, okThead})
      if (!(Kinds & (1u << kind)) && top.Nearest[kind] > FStopFrame && top.Nearest[kind] > match)
        return nullptr;  // the search leaves the table first
  return match >= 0 ? FFrames[static_cast<size_t>(match)].Node : nullptr;
}

THtNode* THtmlOpenElements::ChildBelowTag(unsigned Kinds) const noexcept {
  const Integer match = NearestOf(Kinds);
  const Integer last = static_cast<Integer>(FFrames.size()) - 1;
  // None when nothing matches above the stop node, and none when the innermost element matches itself.
  return match > FStopFrame && match < last ? FFrames[static_cast<size_t>(match) + 1].Node : nullptr;
}

bool THtmlOpenElements::MayBeClosedByEndTag(const String& End) const {
  // The end-tag search examines the stop node too, and gives up at the first element of the tags below (before
  // looking at its name). An end table tag jumps over rows and bodies; for it only the stop node bounds the search.
  Integer limit = FStopFrame - 1;
  const TTagInfo& end = TagInfo(End);
  if (end.Kind != okTable) {
    const TFrame& top = FFrames.back();
    auto bound = [&](int Kind) { limit = std::max(limit, top.Nearest[Kind]); };
    bound(okBody);
    bound(okHtml);
    if (end.Bits & tbRowPart) bound(okTable);
    if (!(end.Bits & tbTable))
      for (const int kind : {okTable, okTr, okTd, okTh}) bound(kind);
    if (End == u"span") bound(okDiv);
  }
  for (Integer i = FBucketTop[OpenBucket(LowerNameHash(End))]; i > limit;
       i = FFrames[static_cast<size_t>(i)].PreviousSameBucket)
    if (FFrames[static_cast<size_t>(i)].Node->Tag() == End) return true;
  return false;
}

THtNode* HtmlInternalParse(THtmlNode& Node, THtmlParser& HP) {
  ++HP.FStackLevel;
  if (HP.ContinuingElement)
    HP.ContinuingElement = false;
  else if (!HP.RepeatCurrent && TakeStartItem(Node, HP))
    return nullptr;
  TOpenFrame frame(Node, HP);
  int stalled = 0;
  Integer stalledAt = -1;  // where the item counted in stalled starts
  TLastCell lastCell;
  for (;;) {
    const bool repeated = HP.RepeatCurrent;
    if (!HP.NextItem()) break;
    if (!repeated) {
      stalled = 0;
    } else if (HP.IncorrectStack->Count() == 0) {
      // The repeats are counted per item: a child that ends at the next start tag hands that tag back here, and
      // a long run of such children ("<p>a<p>b...") is progress, not one item stalled.
      if (HP.StartPos != stalledAt) {
        stalledAt = HP.StartPos;
        stalled = 0;
      }
      if (++stalled > kMaxStalledRepeats) continue;  // NextItem has cleared RepeatCurrent: the item is dropped
    }
    TStep step = HandleItem(Node, HP, lastCell);
    if (step.Kind == skReturn) return step.Node;
    if (step.Kind == skNext) continue;
    for (THtNode* child = step.Node;;) {
      THtNode* R = static_cast<THtmlNode*>(child)->InternalParse(&HP);
      --HP.FStackLevel;
      if (!R || R->Parent() == &Node) break;
      // The row implied around a paragraph's cell was never open as an element of its own: what closes its cell
      // goes on in the row (an end tag seen again there is stray and ignored) instead of ending the table, and so
      // the whole build, early.
      THtNode* row = R->Parent();
      if (row && row->Parent() == &Node && AsHtml(row)) {
        HP.RepeatCurrent = true;
        child = row;
        continue;
      }
      Node.AfterParse();
      return R;
    }
  }
  Node.AfterParse();
  return nullptr;
}

THtNode* HtmlFindAutoCloseParent(THtmlNode& Node, const String& Tag, THtNode* Stop) {
  const TTagInfo& tag = TagInfo(Tag);
  const TTagInfo& own = TagInfo(Node.Tag());
  // A "desc" in a row is a cell of a grouped column, hidden: it stays in the row, so that a grouped table written
  // out and read again keeps its rows.
  if (own.Kind == okTr && !(tag.Bits & tbInRow)) return AncestorWithTag(Node, {okTable}, Stop, true);
  switch (tag.Kind) {
    case okThead:
    case okTbody:
      return ChildBelowTag(Node, {okTable}, Stop);
    case okTr:
      if (THtNode* r = ChildBelowTag(Node, {okThead, okTbody, okTfoot, okTable}, Stop)) return r;
      if (own.Bits & tbRowGroup) return nullptr;
      return AncestorWithTag(Node, {okTr}, Stop, true);
    case okTd:
    case okTh:
      return ChildBelowTag(Node, {okTr}, Stop);
    case okTable:
      return own.Kind == okTable ? AncestorWithTag(Node, {okTable}, Stop, true) : nullptr;
    default:
      break;
  }
  if (!Tag.empty() && Tag[0] == u't') return nullptr;
  switch (tag.Kind) {
    case okDd:
      if (THtNode* r = ChildBelowTag(Node, {okDl}, Stop)) return r;
      return AncestorWithTag(Node, {okDd}, Stop, false);
    case okBody:
      return AncestorWithTag(Node, {okHead}, Stop, false);
    case okA:
      return AncestorWithTag(Node, {okA}, Stop, false);
    default:
      break;
  }
  if (Tag == u"li") return ChildBelowTag(Node, {okUl, okOl}, Stop);
  if (Tag == u"dt") return ChildBelowTag(Node, {okDl}, Stop);
  if (own.Kind == okHead && !(tag.Bits & tbInHead)) return AncestorWithTag(Node, {okHead}, Stop, false);
  if (tag.Bits & tbClosesP) return AncestorWithTag(Node, {okP}, Stop, false);
  return nullptr;
}

void HtmlParseAttributes(THtmlNode& Node, THtmlParser& HP) {
  if (!HP.Attributes) return;
  TNodeSlots::SetAttributes(Node, HP.TakeAttributes());
}

void HtmlParseAttributesText(THtmlNode& Node, const String& s) {
  // The blank before "/>" ends an unquoted last value, which would otherwise take the "/" in.
  auto parser = NewHtmlParser(u"<x " + s + u" />");
  if (parser->NextItem()) Node.ParseAttributes(parser.get());
}

void HtmlParse(THtmlNode& Node, const String& HTML) { HtmlParse(Node, String(HTML)); }

void HtmlParse(THtmlNode& Node, String&& HTML) {
  if (THtNodeList* list = Node.ChildNodeList()) list->Clear();
  auto parser = NewHtmlParser(std::move(HTML));
  parser->FStackLevel = DepthOf(Node);
  parser->GlobalRoot = RootOf(Node);
  // The node being filled is the stop node: an implicit close never reaches it or anything above it, so the
  // whole text is read into it.
  parser->Root = &Node;
  Node.InternalParse(parser.get());
  if (!Node.Parent()) {
    bool hasBody = false;
    if (THtNodeList* list = Node.ChildNodeList())
      for (THtNode* child : *list)
        if (child->Tag() == u"body" || child->Tag() == u"html") {
          hasBody = true;
          break;
        }
    if (!hasBody) Node.SetTag(u"body");
  }
}

void HtmlSetInnerHTML(THtmlNode& Node, const String& Value) {
  if (THtNodeList* list = Node.ChildNodeList()) list->Clear();
  THtNode* temp = Node.AddChild(Node.GetElementClass(u"div", nullptr));
  THtmlNode* wrapper = AsHtml(temp);
  if (!wrapper) {
    Node.DeleteChild(temp);
    return;
  }
  auto parser = NewHtmlParser(u"<div>" + Value + u"</div>");
  parser->Root = wrapper;
  parser->FStackLevel = DepthOf(Node);  // the wrapper's children end up as Node's
  parser->GlobalRoot = RootOf(Node);
  parser->SetCaseSensitive(!(parser->GlobalRoot && parser->GlobalRoot->CaseInsensitive()));
  if (parser->NextItem()) wrapper->InternalParse(parser.get());
  parser.reset();
  wrapper->MoveChildrentoParent(true);
  Node.DeleteChild(wrapper);
}

void HtmlSetOuterHTML(THtmlNode& Node, const String& Value) {
  if (Node.ChildNodeList()) TNodeSlots::ReplaceNodes(Node, std::make_unique<THtNodeList>(true, false));
  TNodeSlots::SetAttributes(Node, nullptr);
  auto parser = NewHtmlParser(Value);
  parser->Root = &Node;
  parser->FStackLevel = DepthOf(Node);
  parser->GlobalRoot = RootOf(Node);
  if (!parser->NextItem()) return;
  while (parser->TagType == htCustom) {
    if (!parser->NextItem()) return;
    if (parser->TagType == htString && parser->Tag.empty() && IsBlank(parser->Value) && !parser->NextItem()) return;
  }
  Node.SetTag(u"");
  Node.InternalParse(parser.get());
}

THtmlNode* HtmlAddHTML(THtmlNode& Node, const String& HTML) {
  THtNode* temp = Node.AddChild(Node.GetElementClass(u"div", nullptr));
  THtmlNode* holder = AsHtml(temp);
  if (!holder) {
    Node.DeleteChild(temp);
    return nullptr;
  }
  holder->Parse(HTML);
  THtmlNode* first = holder->Count() > 0 ? AsHtml(holder->GetNode(0)) : nullptr;
  holder->MoveChildrentoParent(true);
  Node.DeleteChild(holder);
  return first;
}

void HtmlSetInnerText(THtmlNode& Node, const String& Value) {
  THtNode* kept = nullptr;
  if (Node.Count() > 0) {
    THtNode* first = Node.GetNode(0);
    if (first->Tag().empty()) kept = first;
    for (Integer i = Node.Count() - 1; i >= 0; --i) {
      THtNode* child = Node.GetNode(i);
      if (child != kept) Node.DeleteChild(child);
    }
  }
  if (!kept) {
    THtNodeClass cls = Node.GetElementClass(u"", nullptr);
    if (!cls) return;
    kept = Node.AddChild(cls);
  }
  kept->SetContent(Value);
}

}  // namespace ht

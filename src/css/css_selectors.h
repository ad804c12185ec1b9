// Selectors: one compound selector (tag, id, classes, attribute conditions, pseudo-classes, negations) linked to the
// compound on its left through a combinator, built from the parser's tokens, with a match routine chosen per
// compound, the specificity that weighs ordinary rules, and the text form.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_tokenizer.h"
#include "css/css_values.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

class THtNode;

// Ordinals are bit numbers of TCSSPseudo: keep the order.
HT_ENUM(TCSSPseudoClass, pcNone, pcLink, pcHover, pcActive, pcVisited, pcFocus, pcBefore, pcAfter, pcFirstLetter,
        pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild, pcNthOfType, pcFirstOfType, pcChecked, pcEmpty, pcTarget,
        pcValid, pcInvalid, pcSelection, pcOnlyOfType, pcMarker, pcFocusWithin, pcRoot, pcUnknown)
using TCSSPseudo = TSet<TCSSPseudoClass, Cardinal>;

// pcBefore, pcAfter and pcMarker: the pseudo-elements; every other member is a state of the node.
constexpr Cardinal CSSPseudoElementMask = 0x4000C0;

struct TCSSClassRec {
  String s;          // lower-cased class name
  Integer hash = 0;  // RSHash of s
};
// A node's classes and a selector's: a few entries, in a pool block like the node itself.
using TClassesArray = std::vector<TCSSClassRec, TPoolAllocator<TCSSClassRec>>;

// One attribute condition. Op: 0 equal (or present when Value is empty), 1 "^=", 2 "$=", 3 "*=", 4 "~=", 5 "|=",
// 6 "!=".
struct TCSSCondition {
  String Name;
  String Value;
  Byte Op = 0;
};

class TCSSSelector;
// A match routine: State is the node style's current pseudo-class set plus the pseudo-element being styled.
using TCSSMatchProc = Boolean (*)(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);

Boolean TestAny(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestTag(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestId(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestClasses(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestTagClasses(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestAttrs(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestAttrsPseudo(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestClassesPseudo(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);
Boolean TestGeneral(const TCSSSelector* Selector, THtNode* Node, TCSSPseudo State);

class TCSSSelector : public TCSSSelectorBase {
 public:
  explicit TCSSSelector(TCSSSelector* ALeftSelector = nullptr);
  ~TCSSSelector() override;

  TCSSPseudoClass PseudoClass = pcNone;  // the first pseudo-class added
  Integer PseudoCount = 0;               // distinct pseudo-classes added
  Byte Combinator = 0;                   // 0 descendant, 1 child ">", 2 adjacent "+", 3 general sibling "~"
  String Tag;                            // lower-cased; "*" for the universal selector
  String Id;                             // case kept
  String AttrText;                       // the raw attribute blocks, joined by the character 1
  std::vector<TCSSCondition> Conditions;
  Boolean AnyTag = false;
  TClassesArray Classes;
  TCSSPseudo Pseudo;
  Integer NthIndex = 0;                  // -1 odd, -2 even, -3 another an+b form, else the 1-based position
  // The argument as a*n+b: the positions (1-based) it selects are b, a+b, 2a+b, ... (n = 0, 1, 2, ...).
  Integer NthA = 0;
  Integer NthB = 0;
  TCSSSelector* LeftSelector = nullptr;  // owned
  std::vector<TCSSSelector*> NotList;    // owned
  // One ":is()" or ":where()": the compound matches only where one of the listed selectors (each a whole chain)
  // matches the element. ":where()" adds nothing to the specificity.
  struct TMatchesAny {
    std::vector<TCSSSelector*> Items;  // owned
    Boolean Where = false;
  };
  std::vector<TMatchesAny> AnyOfLists;
  // (Section and Weight come from TCSSSelectorBase.)
  Cardinal Order = 0;
  Integer StartPos = 0;
  Integer EndPos = 0;
  TCSSMatchProc Match = &TestGeneral;

  void AddClass(const String& Name);
  void AddPseudoClass(const String& Name, const TCSSToken* Arg);
  void ParseAttributes();
  void Compile();
  Integer Specificity() const;
  Boolean CheckAttributes(THtNode* Node) const;
  // The match routine bound to this selector.
  Boolean Matches(THtNode* Node, TCSSPseudo State) const { return Match(this, Node, State); }

  String AsString() const override;
  void AppendText(String& Out) const override;
};

// Reads the argument of ":nth-child()" and ":nth-of-type()": "odd", "even", an integer or an a*n+b form ("2n+1",
// "-n+3", "3n", "n"), blanks around it and around the sign before b allowed. False for anything else.
Boolean ReadNthArgument(StringView Text, Integer& A, Integer& B);

// How deep ":is()" and ":where()" may nest; deeper ones match nothing.
constexpr Integer MaxSelectorNesting = 16;

// Builds the chain of one selector from its tokens (trailing white space removed); nil without tokens.
TCSSSelector* BuildSelector(const TCSSToken* Tokens, Integer Count);
// The chain as CSS text.
void SelectorAsString(const TCSSSelector* Selector, String& Result);
// The same text appended to Out.
void AppendSelectorText(const TCSSSelector* Selector, String& Out);

// --- The classes of a node ------------------------------------------------------------------------------------------
// A node's classes as the class tests see them; Multi tells that the node has more than one.
struct TCSSNodeClasses {
  const TCSSClassRec* Items = nullptr;
  Integer Count = 0;
  Boolean Multi = false;
};
// A node's classes as the class tests see them: a styled node's class list, for other nodes the class attribute
// (css_styled_node.cpp).
TCSSNodeClasses NodeClasses(THtNode* Node);
// The classes of a plain node's class attribute (cached for the node last asked about, per thread).
TCSSNodeClasses ClassesFromAttribute(THtNode* Node);
// Splits a class attribute into lower-cased, hashed names.
void SplitClassNames(StringView Text, TClassesArray& Out);

// --- Whole chains, for tools and queries outside the cascade --------------------------------------------------------
// True for nodes that are elements (not text, comments or directives).
Boolean IsElementNode(const THtNode* Node);
// True for the top element of its tree (:root): an element whose parent is no element.
Boolean IsRootElement(const THtNode* Node);
// The states a plain tree can tell by itself: first, last and only child, first and only of type, empty, link,
// checked and root; only those in Wanted are looked for (and answered).
TCSSPseudo StructuralPseudoState(THtNode* Node, TCSSPseudo Wanted = TCSSPseudo::FromRaw(0xFFFFFFFFu));
// The states a node can tell without looking at its siblings (empty, link, checked and root), as far as Wanted asks.
TCSSPseudo NodeOwnPseudoState(THtNode* Node, TCSSPseudo Wanted = TCSSPseudo::FromRaw(0xFFFFFFFFu));
// The state of a node, as far as Wanted asks for it.
using TCSSNodeStateProc = TCSSPseudo (*)(THtNode* Node, TCSSPseudo Wanted);
// A styled node's state is its style's current pseudo-classes, which the style pass keeps; other nodes answer their
// structural states (css_styled_node.cpp).
TCSSPseudo NodePseudoState(THtNode* Node, TCSSPseudo Wanted);

class TCSSMatchPass;

// What the general-sibling searches of style passes found over each parent's children, kept by the owner of the
// tree from one pass to the next (TCSSMatchPass::KeepSiblingSearches): a child appended to a long list then asks
// only about the siblings no pass has tried yet. A search is kept by its compound (the one whose combinator looks
// back), state routine and parent: the element children before Next all failed the part left of the compound, and
// the one just before TrueFrom matched it. It holds while those children keep their places and states and the
// parent its own: the owner cuts a parent's searches back to the children before the first one that came, moved or
// changed (Truncate), forgets a parent that changed or goes (Forget), and forgets everything when the sheets change
// (Clear), since compounds are known by address.
class TCSSSiblingSearches {
 public:
  struct TSearch {
    const TCSSSelector* S;
    TCSSNodeStateProc StateOf;
    Integer Next;
    Integer TrueFrom;
  };
  TCSSSiblingSearches() = default;
  TCSSSiblingSearches(const TCSSSiblingSearches&) = delete;
  TCSSSiblingSearches& operator=(const TCSSSiblingSearches&) = delete;
  ~TCSSSiblingSearches();

  // The search of S with StateOf over Parent's children; nil when none is kept.
  const TSearch* Find(const THtNode* Parent, const TCSSSelector* S, TCSSNodeStateProc StateOf) const;
  // Keeps Search over Parent's children in place of the one of the same compound and routine. Bounded: past
  // MaxSearches everything kept is forgotten first (a search forgotten is only a walk over the siblings again).
  void Keep(const THtNode* Parent, const TSearch& Search);
  // What the searches over Parent's children say about the children from Position on is forgotten.
  void Truncate(const THtNode* Parent, Integer Position);
  // Forgets the searches over Parent's children, and what a pass under way found over them so far.
  void Forget(const THtNode* Parent);
  void Clear();
  size_t Count() const { return FCount; }
  static constexpr size_t MaxSearches = size_t{1} << 18;

 private:
  friend class TCSSMatchPass;
  std::unordered_map<const THtNode*, std::vector<TSearch>> FParents;
  size_t FCount = 0;
  TCSSMatchPass* FPass = nullptr;  // the pass that hands its searches back when it ends, while one is under way
};

// One matching pass over a tree that does not change meanwhile (a style pass, a query, a tool's walk). It keeps what
// the chains found at the nodes they were tried on, so that descendant and general-sibling combinators never search
// the same ancestors or siblings twice however many nodes are matched, and it works the first, last and of-type
// states out once per parent. The answers are those found without it. It keeps them by compound, node and state
// routine (a few routines side by side: the cascade's, one per pseudo-element): the selectors matched in a pass must
// live as long as it does, and it is cleared (or a new one taken) once the tree, a node's state or anything else
// the answers depend on has changed.
class TCSSMatchPass {
 public:
  TCSSMatchPass();
  ~TCSSMatchPass();
  TCSSMatchPass(const TCSSMatchPass&) = delete;
  TCSSMatchPass& operator=(const TCSSMatchPass&) = delete;

  void Clear();
  // StructuralPseudoState, from tables built once per parent.
  TCSSPseudo StructuralState(THtNode* Node, TCSSPseudo Wanted);
  // Starts the general-sibling searches of this pass from those kept in Searches, and hands what it found back to
  // Searches when it ends. Searches must outlive the pass; a node the pass asked about that goes before the pass
  // ends is forgotten there first (TCSSSiblingSearches::Forget).
  void KeepSiblingSearches(TCSSSiblingSearches* Searches);

  struct TData;

 private:
  friend class TCSSSiblingSearches;
  friend Boolean SelectorChainMatches(const TCSSSelector*, THtNode*, TCSSNodeStateProc, TCSSMatchPass*);
  std::unique_ptr<TData> FData;
};

// Whether the chain ending in Selector matches Node: every compound by its match routine with no negation matching,
// walking to ancestors and earlier siblings as the combinators say. Without a pass, what one call finds is kept for
// that call only: a long chain never tries the same compound at the same node twice, but a descendant or
// general-sibling combinator searches the ancestors or siblings again for every node matched.
Boolean SelectorChainMatches(const TCSSSelector* Selector, THtNode* Node,
                             TCSSNodeStateProc StateOf = &StructuralPseudoState, TCSSMatchPass* Pass = nullptr);

}  // namespace ht

/*
 * Parses a path expression into steps and walks a node tree along them. The constructor cuts the
 * path at its slashes, and a step keeps its kind, its tag and the conditions read from its
 * brackets. A walk keeps its pending child loops in an array of frames; one form collects nodes or
 * yields a single value, the other calls back for each match. An operand that is itself a path
 * gets its own processor, kept with the condition and paying from the same work budget. The
 * functions at the end parse a path, choose the start node and run one walk.
 */
#include "markup/xpath.h"

#include <atomic>

#include "base/string_parser.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TXPathProcessor)

namespace {

inline bool IsQuote(Char c) { return c == u'"' || c == u'\''; }

// A connective at the scanner: its first letter written in lower case, the rest in any case, then a blank. The
// scanner moves past the word and the blank.
bool TakeKeyword(TStringParser& sp, StringView word) {
  // The word needs a character after it, so the read at word.size() stays inside the text; "order"
  // is not taken for "or" because "d" follows. On False the scanner has not moved, and the caller
  // can try the next word.
  const std::size_t left = static_cast<std::size_t>(sp.pend - sp.p);
  if (left <= word.size() || sp.p[0] != word[0]) return false;
  if (!SameText(StringView(sp.p + 1, word.size() - 1), word.substr(1))) return false;
  if (sp.p[word.size()] > 0x20) return false;
  sp.Skip(static_cast<Integer>(word.size()) + 1);
  return true;
}

using TWalkFrame = TXPathWalkFrame;

std::atomic<Int64> gWorkLimit{XPathMaxExaminations};

// Where a frame's loop stands with its present child, so that it can go on once deeper frames are
// done. WalkSteps tests a child in kExamine and goes inside it in kDescend; WalkProc does the
// reverse. Only WalkSteps uses kDone, to end a loop early.
enum : Byte { kExamine, kDescend, kNextChild, kDone };

}  // namespace

Int64 XPathWorkLimit() noexcept { return gWorkLimit.load(std::memory_order_relaxed); }
void SetXPathWorkLimit(Int64 Limit) noexcept { gWorkLimit.store(Limit > 0 ? Limit : 1, std::memory_order_relaxed); }

// ---- Parsing ----------------------------------------------------------------------------------------------------

TXPathProcessor::TXPathProcessor(const String& xpath, Integer ANesting) : FNesting(ANesting) {
  String path = xpath;
  if (path.empty()) return;
  // One leading slash means the root and is removed; a second stays for ExtractPathPart, which
  // reads it as "any depth". So "//b" searches the whole tree from its root, while ".//b" is cut
  // to "/b" and searches below the start node.
  if (path[0] == u'/') {
    Root = true;
    path.erase(0, 1);
  }
  if (path.size() >= 2 && path[0] == u'.' && path[1] == u'/') path.erase(0, 2);
  Integer cursor = 0;
  while (cursor < static_cast<Integer>(path.size())) {
    Nodes.emplace_back();
    ExtractPathPart(path, cursor, &Nodes.back());
  }
  // Linked once the array has stopped moving.
  for (std::size_t i = 0; i < Nodes.size(); ++i) {
    Nodes[i].Next = i + 1 < Nodes.size() ? &Nodes[i + 1] : nullptr;
    Nodes[i].Processor = this;
  }
}

// Reads one step and leaves Cursor behind the slash that ends it. In "item[a/b=1]/c" the slash
// inside the brackets does not count: the step ends at 11 with the tag "item" and the condition
// text "a/b=1", and Cursor becomes 12.
void TXPathProcessor::ExtractPathPart(const String& Path, Integer& Cursor, PXPathNode Node) {
  const Integer n = static_cast<Integer>(Path.size());
  Integer i = Cursor;
  if (i < n && Path[static_cast<std::size_t>(i)] == u'/') {
    Node->All = true;
    ++i;
  }
  const Integer start = i;
  Integer firstBracket = -1;
  Integer depth = 0;
  bool quoted = false;
  for (; i < n; ++i) {
    const Char c = Path[static_cast<std::size_t>(i)];
    if (IsQuote(c)) {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == u'[') {
        if (firstBracket < 0) firstBracket = i;
        ++depth;
      } else if (c == u']') {
        // A stray "]" must not take depth below zero, or a later slash could no longer end the
        // step.
        if (depth > 0) --depth;
      } else if (c == u'/' && depth == 0) {
        break;
      }
    }
  }
  const Integer end = i;
  String tag;
  if (firstBracket >= 0) {
    tag = Path.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(firstBracket - start));
    // The step's last character is taken to be the closing bracket.
    const Integer condStart = firstBracket + 1;
    const Integer condEnd = end - 1;
    if (condEnd > condStart)
      ParseConditions(Path.substr(static_cast<std::size_t>(condStart), static_cast<std::size_t>(condEnd - condStart)),
                      Node);
  } else {
    tag = Path.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  if (tag == u"*") {
    Node->Kind = xkAsterisk;
  } else if (tag == u"..") {
    Node->Kind = xkParent;
  } else if (SameText(tag, u"current")) {
    Node->Kind = xkCurrent;
  } else if (tag == u"text()") {
    Node->Kind = xkTag;
    // With an empty tag the ordinary name test finds the nodes that have no tag of their own.
    tag.clear();
  } else if (!tag.empty() && tag[0] == u'@') {
    Node->Kind = xkAttr;
    tag.erase(0, 1);
  } else {
    Node->Kind = xkTag;
  }
  Node->Tag = std::move(tag);
  // Just one slash is passed: in "a//b" the second is left in place and sets All on the next step.
  // After the final slash of "a/" the path is used up, so no empty step follows.
  Cursor = end < n ? end + 1 : end;
}

void TXPathProcessor::ParseConditions(const String& Text, PXPathNode Node) {
  if (Text.empty()) return;
  Integer index = 0;
  // A number is a position only if it is the whole text; "10=a" fails the conversion and is read
  // as a comparison.
  if (Text[0] >= u'0' && Text[0] <= u'9' && TryStrToInt(Text, index)) {
    TXCondition c;
    c.ctype = ctIndex;
    c.index = index;
    Node->Conditions.push_back(std::move(c));
    return;
  }
  if (SameText(Text, u"last()")) {
    TXCondition c;
    c.ctype = ctIndex;
    // Cannot collide with a written position, since those begin with a digit.
    c.index = -1;
    Node->Conditions.push_back(std::move(c));
    return;
  }
  TStringParser sp(Text);
  // One turn reads an optional connective, a left operand and, after an operator, a right one:
  // "a=1 or b" gives a comparison and then, marked boOr, a test of b alone.
  while (!sp.Empty()) {
    const PChar before = sp.p;
    TXCondition c;
    sp.SkipBlanks();
    if (TakeKeyword(sp, u"and")) {
      sp.SkipBlanks();
      if (TakeKeyword(sp, u"not")) c.Op = boNot;
    } else if (TakeKeyword(sp, u"not")) {
      c.Op = boNot;
    } else if (TakeKeyword(sp, u"or")) {
      c.Op = boOr;
    }
    sp.SkipBlanks();
    sp.ReadOperand(c.left, c.leftstr, c.leftattr);
    sp.SkipBlanks();
    bool hasOperator = true;
    switch (sp.Current()) {
      case u'=':
        c.ctype = ctEQ;
        sp.Skip(1);
        break;
      case u'!':
        c.ctype = ctNotEQ;
        sp.Skip(2);
        break;
      case u'<':
        sp.Skip(1);
        c.ctype = ctLess;
        if (sp.Current() == u'=') {
          c.ctype = ctLessEQ;
          sp.Skip(1);
        }
        break;
      case u'>':
        sp.Skip(1);
        c.ctype = ctAbove;
        if (sp.Current() == u'=') {
          c.ctype = ctAboveEQ;
          sp.Skip(1);
        }
        break;
      default:
        hasOperator = false;  // a test of the left operand alone; the next condition starts here
    }
    if (hasOperator && !sp.Empty()) {
      sp.SkipBlanks();
      sp.ReadOperand(c.right, c.rightstr, c.rightattr);
      sp.SkipBlanks();
    }
    Node->Conditions.push_back(std::move(c));
    // Text that is neither operand nor operator (a lone "]") still moves the scan on.
    if (sp.p == before) sp.Skip(1);
  }
}

// ---- Conditions -------------------------------------------------------------------------------------------------

TXPathProcessor* TXPathProcessor::SubPath(std::shared_ptr<TXPathProcessor>& Cache, const String& Path) {
  *FBudget -= XPathOperandCost;
  // Charged on every use, cached or not, so a condition tested on many nodes still uses up the
  // budget. The callers take null as "nothing found".
  if (*FBudget <= 0) return nullptr;
  if (!Cache) {
    // Operand paths nested beyond the limit find nothing: a hostile path cannot run the stack down.
    if (FNesting + 1 > XPathMaxConditionNesting) return nullptr;
    Cache = std::make_shared<TXPathProcessor>(Path, FNesting + 1);
    // The nested processor draws on the same counter, which bounds the walk as a whole and not
    // each operand by itself.
    Cache->FBudget = FBudget;
  }
  return Cache.get();
}

String TXPathProcessor::OperandValue(std::shared_ptr<TXPathProcessor>& Cache, const String& Path, THtNode* N) {
  // A bare number stands for itself (no element name begins with a digit), so price>10 compares with 10.
  Integer number = 0;
  if (!Path.empty() && ((Path[0] >= u'0' && Path[0] <= u'9') || Path[0] == u'-') && TryStrToInt(Path, number))
    return Path;
  TXPathProcessor* p = SubPath(Cache, Path);
  if (!p || !p->FirstStep()) return String();
  // A walk without a match leaves Value alone, so anything from an earlier node has to go first.
  p->Value.clear();
  // Inside a condition "current" stays the node set for the outer walk; the tested node stands in
  // only when none is set.
  p->Current = Current ? Current : N;
  p->Walk(p->StartNode(N), p->FirstStep(), nullptr, false);
  String value = std::move(p->Value);
  p->Value.clear();
  return value;
}

bool TXPathProcessor::OperandFinds(std::shared_ptr<TXPathProcessor>& Cache, const String& Path, THtNode* N) {
  TXPathProcessor* p = SubPath(Cache, Path);
  if (!p || !p->FirstStep()) return false;
  p->Current = N;
  if (!p->FFound) p->FFound = std::make_unique<THtNodeList>(false, false);
  p->FFound->Clear();
  p->Walk(p->StartNode(N), p->FirstStep(), p->FFound.get(), true);
  const bool found = p->FFound->Count() > 0;
  // The list is kept for the next call but must not hold on to nodes between calls.
  p->FFound->Clear();
  return found;
}

bool TXPathProcessor::ReadText(THtNode* N, String& Text) {
  Text.clear();
  bool complete = true;
  N->TextPieces([&](const String& Piece) {
    if (!ChargeText(Piece)) return complete = false;
    Text += Piece;
    return true;
  });
  return complete;
}

// The first piece that is not empty settles the answer. The result is False if ChargeText refuses
// a piece before that, and TestCondition then counts the condition as not met.
bool TXPathProcessor::TextIsEmpty(THtNode* N, bool& Empty) {
  Empty = true;
  bool known = true;
  N->TextPieces([&](const String& Piece) {
    if (!ChargeText(Piece)) return known = false;
    if (!Piece.empty()) Empty = false;
    return Empty;
  });
  return known || !Empty;
}

bool TXPathProcessor::TextEquals(THtNode* N, const String& Expected, bool& Equal) {
  // Compared piece by piece: the first difference, or text beyond the expected length, settles it.
  size_t at = 0;
  bool differs = false;
  bool known = true;
  N->TextPieces([&](const String& Piece) {
    if (!ChargeText(Piece)) return known = false;
    // The value of at never passes Expected.size(), so the subtraction cannot wrap. With "abc"
    // expected and the pieces "ab" and "cd", the second has 2 units where 1 is left, and the texts
    // differ.
    if (Piece.size() > Expected.size() - at || Expected.compare(at, Piece.size(), Piece) != 0) {
      differs = true;
      return false;
    }
    at += Piece.size();
    return true;
  });
  Equal = !differs && at == Expected.size();
  // A difference is final whatever the unread pieces hold; equality needs all of them.
  return known || differs;
}

bool TXPathProcessor::TestCondition(TXCondition& C, THtNode* N) {
  if (C.ctype == ctIndex) {
    THtNode* parent = N->Parent();
    if (!parent) return false;
    if (C.index == -1) return parent->LastChildTag() == N;
    return N->ChildIndex() == C.index;
  }
  const bool hasRight = !C.right.empty();
  if (C.leftstr || hasRight) {
    // (Without a right operand the left one is a literal here.)
    const bool leftText = !C.leftstr && !C.leftattr && C.left == u"text()";
    String left;
    if (C.leftstr)
      left = C.left;
    else if (C.leftattr)
      left = N->GetAttribute(C.left);
    else if (!leftText)
      left = OperandValue(C.LeftPath, C.left, N);
    if (!hasRight) return !left.empty();
    String right;
    if (C.rightstr)
      right = C.right;
    else if (C.rightattr)
      right = N->GetAttribute(C.right);
    else
      right = OperandValue(C.RightPath, C.right, N);
    // The text was left unread above: for "=" and "!=" TextEquals can stop at the first
    // difference, and only an ordering needs it as one string.
    if (leftText) {
      if (C.ctype == ctEQ || C.ctype == ctNotEQ) {
        bool equal = false;
        if (!TextEquals(N, right, equal)) return false;
        return equal == (C.ctype == ctEQ);
      }
      if (!ReadText(N, left)) return false;
    }
    switch (C.ctype) {
      case ctEQ:
        return left == right;
      case ctNotEQ:
        return left != right;
      default: {
        Integer l = 0, r = 0;
        // Ordering works on integers alone: "9" is below "10", and a side that does not convert,
        // such as "abc", makes the test False. "=" compares strings, so "01" and "1" differ.
        if (!TryStrToInt(left, l) || !TryStrToInt(right, r)) return false;
        switch (C.ctype) {
          case ctLess:
            return l < r;
          case ctAbove:
            return l > r;
          case ctLessEQ:
            return l <= r;
          case ctAboveEQ:
            return l >= r;
          default:
            return false;
        }
      }
    }
  }
  if (C.leftattr) return N->HasAttribute(C.left);
  if (C.left == u"text()") {
    bool empty = true;
    return TextIsEmpty(N, empty) && !empty;
  }
  return OperandFinds(C.LeftPath, C.left, N);
}

bool TXPathProcessor::TestConditions(TXPathNode& S, THtNode* N) {
  // No precedence: each condition folds into the result of those before it, and every one is evaluated.
  bool result = true;
  // "a or b and c" is worked out as (a or b) and c: with only a true, the result goes true, true,
  // false, where the usual precedence would give true.
  for (TXCondition& c : S.Conditions) {
    const bool r = TestCondition(c, N);
    switch (c.Op) {
      case boAnd:
        result = result && r;
        break;
      case boOr:
        result = result || r;
        break;
      case boNot:
        result = result && !r;
        break;
    }
  }
  return result;
}

// ---- Walks ------------------------------------------------------------------------------------------------------

THtNode* TXPathProcessor::StartNode(THtNode* N) const { return Root ? N->Root() : N; }

namespace {

inline bool StepMatches(TXPathProcessor& P, TXPathNode& S, THtNode* C) {
  // The name is compared first because conditions may walk other paths and spend budget.
  return (S.Kind == xkAsterisk || C->Tag() == S.Tag) && (S.Conditions.empty() || P.TestConditions(S, C));
}

// Looks the list up anew at each call, as a frame stores an index and no list. Null past the end
// is what finishes a loop.
inline THtNode* ChildAt(THtNode* N, Integer Index) {
  THtNodeList* kids = N->ChildNodeList();
  return kids && Index < kids->Count() ? kids->GetNode(Index) : nullptr;
}

}  // namespace

// Later matches overwrite FValueNode, and only the last one has its text built, after the walk. If
// two a elements each hold a b, a value query for "a/b" yields the text from the second.
void TXPathProcessor::Walk(THtNode* N, TXPathNode* S, THtNodeList* List, bool FirstOnly) {
  FValueNode = nullptr;
  WalkSteps(N, S, List, FirstOnly);
  if (FValueNode) {
    Value = FValueNode->TextContent();
    FValueNode = nullptr;
  }
}

void TXPathProcessor::WalkSteps(THtNode* N, TXPathNode* S, THtNodeList* List, bool FirstOnly) {
  if (!N || !S) return;
  // The walk keeps its own stack of child loops, so the depth of the tree never reaches the machine stack.
  std::vector<TWalkFrame>& stack = FStack;
  // The array is a member, so its memory serves one walk after another. Operand paths walk in
  // processors of their own with their own arrays, so testing a condition leaves these frames
  // alone.
  stack.clear();
  // Applies step S to node N: attribute, parent and current steps finish at once (or pass on to the next step);
  // tag and "*" steps open a child loop.
  auto enter = [&](THtNode* node, TXPathNode* step, bool firstOnly) {
    while (node && step) {
      switch (step->Kind) {
        case xkAttr:
          if (List) {
            if (node->HasAttribute(step->Tag)) List->Add(node);
          } else {
            Value = node->GetAttribute(step->Tag);
            // Drops a node noted earlier; otherwise Walk would replace this value with that node's
            // text.
            FValueNode = nullptr;
          }
          return;
        case xkParent:
        case xkCurrent: {
          THtNode* target = step->Kind == xkParent ? node->Parent() : Current;
          if (!target) return;
          if (step->Next) {
            node = target;
            step = step->Next;
            // The limit to one match stays with the frame of the first step; the loops of later
            // steps collect freely.
            firstOnly = false;
            continue;
          }
          if (List)
            List->Add(target);
          else
            FValueNode = target;
          return;
        }
        default:
          if (node->Count() > 0) stack.push_back(TWalkFrame{node, step, 0, kExamine, firstOnly});
          return;
      }
    }
  };

  enter(N, S, FirstOnly);
  while (!stack.empty()) {
    TWalkFrame& f = stack.back();
    THtNode* child = ChildAt(f.N, f.Index);
    if (!child || f.Phase == kDone) {
      stack.pop_back();
      continue;
    }
    TXPathNode* step = f.S;
    switch (f.Phase) {
      case kExamine:
        // A refusal ends the whole walk, but what was found up to then remains.
        if (!Examine()) {
          stack.clear();
          return;
        }
        // Moved on before any call of enter, whose push_back may relocate the frames and leave f
        // dangling.
        f.Phase = kDescend;
        if (StepMatches(*this, *step, child)) {
          if (step->Next) {
            enter(child, step->Next, false);  // may grow the stack: f is not used after this
            continue;
          }
          if (!List) {
            // A value query takes the first match among siblings (and, with "//", what lies inside it).
            FValueNode = child;
            f.Phase = kDone;
            // A match further inside replaces this one: with a b holding "y" inside another b,
            // "//b" yields "y".
            if (step->All) enter(child, step, false);
            continue;
          }
          List->Add(child);
          if (f.FirstOnly) {
            stack.clear();
            return;
          }
        }
        break;
      case kDescend:
        f.Phase = kNextChild;
        if (step->All) {
          // Entering the same step one level down is how "//" reaches every depth; in a list query
          // a child that matched is searched as well.
          enter(child, step, false);
          continue;
        }
        break;
      case kNextChild:
        // For "a/b" this ends the outer loop after the first a that led to a match, so the list
        // holds the matching b children of that a.
        if (f.FirstOnly && List && List->Count() > 0) {
          stack.pop_back();
          continue;
        }
        ++f.Index;
        f.Phase = kExamine;
        break;
      default:
        break;
    }
  }
}

// Returns False only if Proc cleared its flag. Matches are reported at once, so Proc runs while
// the walk is still under way.
bool TXPathProcessor::WalkProc(THtNode* N, TXPathNode* S, const THtNodeProcRef& Proc) {
  if (!N || !S) return true;
  bool going = true;
  std::vector<TWalkFrame>& stack = FStack;
  stack.clear();
  auto report = [&](THtNode* node) {
    bool flag = true;
    Proc(node, flag);
    if (!flag) going = false;
  };
  auto enter = [&](THtNode* node, TXPathNode* step) {
    while (node && step && going) {
      if (step->Kind == xkParent) {
        THtNode* parent = node->Parent();
        if (!parent) return;
        if (step->Next) {
          node = parent;
          step = step->Next;
          continue;
        }
        report(parent);
        return;
      }
      if (step->Kind == xkAttr) {
        // As in the list form: the node that carries the attribute.
        if (!step->Next && node->HasAttribute(step->Tag)) report(node);
        return;
      }
      // "current" has no node in this walk, so it matches nothing.
      if (step->Kind == xkCurrent) return;
      if (node->Count() > 0) stack.push_back(TWalkFrame{node, step, 0, kExamine, false});
      return;
    }
  };

  enter(N, S);
  while (going && !stack.empty()) {
    TWalkFrame& f = stack.back();
    THtNode* child = ChildAt(f.N, f.Index);
    if (!child) {
      stack.pop_back();
      continue;
    }
    TXPathNode* step = f.S;
    switch (f.Phase) {
      case kExamine:
        // Running out of examinations is not a stop asked for by Proc, so the result is still True
        // here.
        if (!Examine()) return going;
        // With "//" the matches inside a child come before the child itself.
        f.Phase = kDescend;
        if (step->All) {
          enter(child, step);
          continue;
        }
        break;
      case kDescend:
        f.Phase = kNextChild;
        // The child is tested after its inside is done, so inner matches come before outer ones,
        // the reverse of WalkSteps.
        if (StepMatches(*this, *step, child)) {
          if (step->Next) {
            enter(child, step->Next);
            continue;
          }
          report(child);
        }
        break;
      default:
        ++f.Index;
        f.Phase = kExamine;
        break;
    }
  }
  return going;
}

// ---- Entry points -----------------------------------------------------------------------------------------------

IHtNodeListPtr NodeXPath(THtNode& Node, const String& Path, bool FirstOnly, THtNode* Current) {
  // The interface in result holds the list, and the raw pointer serves the walk. An empty path
  // gives an empty list, not null.
  auto* list = new THtNodeList(false, true);
  IHtNodeListPtr result = list->AsInterface();
  TXPathProcessor p(Path);
  if (!p.FirstStep()) return result;
  p.Current = Current ? Current : &Node;
  p.Walk(p.StartNode(&Node), p.FirstStep(), list, FirstOnly);
  return result;
}

void NodeXPath(THtNode& Node, const String& Path, const THtNodeProcRef& Proc) {
  TXPathProcessor p(Path);
  if (!p.FirstStep() || !Proc) return;
  p.WalkProc(p.StartNode(&Node), p.FirstStep(), Proc);
}

// An empty result can mean that nothing matched as well as that the match has an empty value.
String NodeXPathValue(THtNode& Node, const String& Path, THtNode* Current) {
  TXPathProcessor p(Path);
  if (!p.FirstStep()) return String();
  p.Current = Current ? Current : &Node;
  p.Walk(p.StartNode(&Node), p.FirstStep(), nullptr, false);
  return p.Value;
}

}  // namespace ht

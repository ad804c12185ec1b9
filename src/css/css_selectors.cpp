#include "css/css_selectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "base/dictionary.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

constexpr Char AttrBlockSeparator = 1;

bool IsDelim(const TCSSToken& t, Char c) { return t.CType == ctDelimiter && t.Name.size() == 1 && t.Name[0] == c; }

String AsciiLowered(StringView s) {
  String r(s);
  for (Char& c : r) c = AsciiLower(c);
  return r;
}

bool ContainsText(StringView s, StringView part) { return !part.empty() && s.find(part) != StringView::npos; }
bool BeginsWith(StringView s, StringView start) {
  return !start.empty() && s.size() >= start.size() && s.compare(0, start.size(), start) == 0;
}
bool FinishesWith(StringView s, StringView tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The pseudo-classes a compound requires, apart from the pseudo-elements (which the cascade files separately).
bool HasStatePseudo(TCSSPseudo P) { return (P.Raw() & ~CSSPseudoElementMask) != 0; }

bool AllIn(TCSSPseudo Needed, TCSSPseudo State) { return (Needed.Raw() & ~State.Raw()) == 0; }

// nth-child by the element index among siblings, nth-of-type by the index among siblings of the same tag (k, 0-based):
// the position k + 1 must be one of b, a+b, 2a+b, ...
bool PositionPasses(const TCSSSelector* S, Integer k) {
  const Int64 a = S->NthA, b = S->NthB, position = static_cast<Int64>(k) + 1;
  if (a == 0) return position == b;
  const Int64 steps = position - b;
  return steps % a == 0 && steps / a >= 0;
}

bool ClassTest(const TCSSSelector* S, const TCSSNodeClasses& NC) {
  const size_t need = S->Classes.size();
  if (static_cast<size_t>(NC.Count) < need) return false;
  if (need == 0) return true;
  if (!NC.Multi) {
    const TCSSClassRec& a = NC.Items[0];
    const TCSSClassRec& b = S->Classes[0];
    return a.hash == b.hash && a.s == b.s;
  }
  for (const TCSSClassRec& c : S->Classes) {
    bool found = false;
    for (Integer i = 0; i < NC.Count && !found; ++i) found = NC.Items[i].hash == c.hash && NC.Items[i].s == c.s;
    if (!found) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Node classes

void SplitClassNames(StringView Text, TClassesArray& Out) {
  Out.clear();
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && Text[i] <= 32) ++i;
    const size_t start = i;
    while (i < Text.size() && Text[i] > 32) ++i;
    if (i > start) {
      TCSSClassRec r;
      r.s = AsciiLowered(Text.substr(start, i - start));
      r.hash = RSHash(r.s);
      Out.push_back(std::move(r));
    }
  }
}

TCSSNodeClasses ClassesFromAttribute(THtNode* Node) {
  struct TCache {
    const THtNode* Node = nullptr;
    String Text;
    TClassesArray Items;
  };
  thread_local TCache cache;
  TCSSNodeClasses r;
  if (!Node || !Node->Attributes()) return r;
  const String& text = Node->Attributes()->GetAttribute(u"class");
  if (text.empty()) return r;
  if (cache.Node != Node || cache.Text != text) {
    cache.Node = Node;
    cache.Text = text;
    SplitClassNames(text, cache.Items);
  }
  r.Items = cache.Items.data();
  r.Count = static_cast<Integer>(cache.Items.size());
  r.Multi = r.Count > 1;
  return r;
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSSelector

TCSSSelector::TCSSSelector(TCSSSelector* ALeftSelector) : LeftSelector(ALeftSelector) {}

TCSSSelector::~TCSSSelector() {
  // The chain to the left can be long: free it iteratively rather than by recursion.
  TCSSSelector* left = LeftSelector;
  LeftSelector = nullptr;
  while (left) {
    TCSSSelector* next = left->LeftSelector;
    left->LeftSelector = nullptr;
    delete left;
    left = next;
  }
  for (TCSSSelector* n : NotList) delete n;
  for (TMatchesAny& l : AnyOfLists)
    for (TCSSSelector* i : l.Items) delete i;
}

void TCSSSelector::AddClass(const String& Name) {
  TCSSClassRec r;
  // A name read from a selector holds a blank only when it was escaped there: it is kept, so that the class never
  // shrinks to nothing (which would match any element once written back).
  r.s = LowerCase(Name);
  r.hash = RSHash(r.s);
  Classes.push_back(std::move(r));
}

void TCSSSelector::AddPseudoClass(const String& Name, const TCSSToken* Arg) {
  Integer v = EnumValueByName<TCSSPseudoClass>(Name, u"pc");
  // "none" names no state; it would otherwise take bit 0, which no node reports either.
  if (v <= pcNone || v > pcUnknown) v = pcUnknown;
  const auto pc = static_cast<TCSSPseudoClass>(v);
  if (Pseudo.Contains(pc)) return;
  Pseudo.Include(pc);
  ++PseudoCount;
  if (PseudoClass == pcNone) PseudoClass = pc;
  if (!Arg || (pc != pcNthChild && pc != pcNthOfType)) return;
  Integer a = 0, b = 0;
  if (!ReadNthArgument(Arg->Name, a, b)) {
    // An argument that reads as no position makes the selector match nothing, as an unknown pseudo-class does,
    // rather than some other position.
    AddPseudoClass(u"unknown", nullptr);
    return;
  }
  NthA = a;
  NthB = b;
  if (a == 2 && b == 1)
    NthIndex = -1;
  else if (a == 2 && b == 0)
    NthIndex = -2;
  else if (a == 0 && b > 0)
    NthIndex = b;
  else
    NthIndex = -3;
}

Boolean ReadNthArgument(StringView Text, Integer& A, Integer& B) {
  size_t i = 0;
  const size_t n = Text.size();
  // CSS white space: blank, tab, line feed, carriage return, form feed.
  const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
  const auto blanks = [&] {
    while (i < n && isBlank(Text[i])) ++i;
  };
  // Digits, capped so that a long run neither overflows nor wraps into another position.
  const auto digits = [&](Int64& v) {
    const size_t start = i;
    v = 0;
    for (; i < n && Text[i] >= u'0' && Text[i] <= u'9'; ++i) v = std::min<Int64>(v * 10 + (Text[i] - u'0'), 1000000000);
    return i > start;
  };
  blanks();
  size_t end = n;
  while (end > i && isBlank(Text[end - 1])) --end;
  const StringView word = Text.substr(i, end - i);
  if (SameText(word, u"odd")) {
    A = 2;
    B = 1;
    return true;
  }
  if (SameText(word, u"even")) {
    A = 2;
    B = 0;
    return true;
  }
  Int64 sign = 1;
  if (i < n && (Text[i] == u'+' || Text[i] == u'-')) sign = Text[i++] == u'-' ? -1 : 1;
  Int64 first = 0;
  const bool hasDigits = digits(first);
  if (i < n && (Text[i] == u'n' || Text[i] == u'N')) {
    ++i;
    A = static_cast<Integer>(sign * (hasDigits ? first : 1));
    blanks();
    if (i >= n) {
      B = 0;
      return true;
    }
    if (Text[i] != u'+' && Text[i] != u'-') return false;
    const Int64 bSign = Text[i++] == u'-' ? -1 : 1;
    blanks();
    Int64 second = 0;
    if (!digits(second)) return false;
    blanks();
    if (i < n) return false;
    B = static_cast<Integer>(bSign * second);
    return true;
  }
  if (!hasDigits) return false;
  blanks();
  if (i < n) return false;
  A = 0;
  B = static_cast<Integer>(sign * first);
  return true;
}

void TCSSSelector::ParseAttributes() {
  Conditions.clear();
  size_t start = 0;
  const size_t len = AttrText.size();
  while (start <= len) {
    size_t end = AttrText.find(AttrBlockSeparator, start);
    if (end == String::npos) end = len;
    const StringView block = StringView(AttrText).substr(start, end - start);
    TCSSCondition c;
    const size_t eq = block.find(u'=');
    if (eq != StringView::npos) {
      c.Name = Trim(block.substr(0, eq));
      c.Value = Trim(block.substr(eq + 1));
      if (!c.Name.empty()) {
        switch (c.Name.back()) {
          case u'!': c.Op = 6; break;
          case u'$': c.Op = 2; break;
          case u'*': c.Op = 3; break;
          case u'^': c.Op = 1; break;
          case u'|': c.Op = 5; break;
          case u'~': c.Op = 4; break;
          default: break;
        }
        if (c.Op != 0) c.Name.pop_back();
      }
    } else {
      c.Name = String(block);
    }
    Conditions.push_back(std::move(c));
    if (end >= len) break;
    start = end + 1;
  }
}

void TCSSSelector::Compile() {
  for (TCSSSelector* s = this; s; s = s->LeftSelector) {
    if (!s->AttrText.empty()) s->ParseAttributes();
    for (TCSSSelector* n : s->NotList)
      if (!n->AttrText.empty()) n->ParseAttributes();
    const bool U = s->AnyTag, T = !s->Tag.empty(), I = !s->Id.empty(), A = !s->AttrText.empty(),
               C = !s->Classes.empty(), P = HasStatePseudo(s->Pseudo);
    TCSSMatchProc m = &TestGeneral;
    if (U && !I && !A && !C && !P)
      m = &TestAny;
    else if (!U && T && !I && !A && !C && !P)
      m = &TestTag;
    else if (!U && !T && I && !A && !C && !P)
      m = &TestId;
    else if (!U && !T && !I && !A && C && !P)
      m = &TestClasses;
    else if (!U && T && !I && !A && C && !P)
      m = &TestTagClasses;
    else if (!U && !T && !I && A && !C && P)
      m = &TestAttrsPseudo;
    else if (!U && !T && !I && A && !C && !P)
      m = &TestAttrs;
    else if (!U && !T && !I && !A && C && P)
      m = &TestClassesPseudo;
    s->Match = m;
  }
}

Integer TCSSSelector::Specificity() const {
  Integer r = 0;
  for (const TCSSSelector* s = this; s; s = s->LeftSelector) {
    if (!s->Tag.empty() && !s->AnyTag) r += 1;
    r += 16 * static_cast<Integer>(s->Classes.size());
    r += 16 * s->PseudoCount;
    if (!s->Id.empty()) r += 256;
    if (!s->AttrText.empty()) r += 16;
    // ":is()" weighs as its most specific selector; ":where()" weighs nothing.
    for (const TMatchesAny& l : s->AnyOfLists) {
      if (l.Where) continue;
      Integer most = 0;
      for (const TCSSSelector* i : l.Items) most = std::max(most, i->Specificity());
      r += most;
    }
  }
  return r;
}

Boolean TCSSSelector::CheckAttributes(THtNode* Node) const {
  THtAttributes* attrs = Node ? Node->Attributes() : nullptr;
  if (!attrs) return false;
  for (const TCSSCondition& c : Conditions) {
    Integer index = 0;
    if (!attrs->Find(c.Name, index)) return c.Op == 6;
    const String& v = attrs->GetValue(index);
    bool ok = false;
    switch (c.Op) {
      case 0: ok = c.Value.empty() || v == c.Value; break;
      case 1: ok = BeginsWith(v, c.Value); break;
      case 2: ok = FinishesWith(v, c.Value); break;
      case 3: ok = ContainsText(v, c.Value); break;
      case 4: ok = ContainsText(u" " + v + u" ", u" " + c.Value + u" "); break;
      case 5: ok = v == c.Value || BeginsWith(v, c.Value + u"-"); break;
      case 6: ok = v != c.Value; break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

String TCSSSelector::AsString() const {
  String s;
  SelectorAsString(this, s);
  return s;
}

void TCSSSelector::AppendText(String& Out) const { AppendSelectorText(this, Out); }

// ---------------------------------------------------------------------------------------------------------------
// Match routines

Boolean TestAny(const TCSSSelector*, THtNode*, TCSSPseudo) { return true; }

namespace {

// A document made of a fragment is its own body: being the top element as well, it answers to "html" too, so that
// the rules a page keeps on its top element (custom properties above all) reach it.
bool TagMatches(const String& Tag, THtNode* Node) {
  const String& own = Node->Tag();
  return Tag == own || (own == u"body" && Tag == u"html" && IsRootElement(Node));
}

}  // namespace

Boolean TestTag(const TCSSSelector* S, THtNode* Node, TCSSPseudo) { return TagMatches(S->Tag, Node); }

Boolean TestId(const TCSSSelector* S, THtNode* Node, TCSSPseudo) {
  return Node->Attributes() && Node->HasAttributeValue(u"id", S->Id);
}

Boolean TestClasses(const TCSSSelector* S, THtNode* Node, TCSSPseudo) {
  return ClassTest(S, NodeClasses(Node));
}

Boolean TestTagClasses(const TCSSSelector* S, THtNode* Node, TCSSPseudo) {
  const TCSSNodeClasses nc = NodeClasses(Node);
  if (static_cast<size_t>(nc.Count) < S->Classes.size()) return false;
  if (!TagMatches(S->Tag, Node)) return false;
  return ClassTest(S, nc);
}

Boolean TestAttrs(const TCSSSelector* S, THtNode* Node, TCSSPseudo) {
  return Node->Attributes() && S->CheckAttributes(Node);
}

namespace {

// The position conditions of the compound: each of nth-child and nth-of-type it holds must pass, and then counts as
// present in State for the test of the other pseudo-classes.
bool NthHolds(const TCSSSelector* S, THtNode* Node, TCSSPseudo& State) {
  if (S->Pseudo.Contains(pcNthChild)) {
    if (!PositionPasses(S, Node->ChildIndex())) return false;
    State.Include(pcNthChild);
  }
  if (S->Pseudo.Contains(pcNthOfType)) {
    if (!PositionPasses(S, Node->TagIndex())) return false;
    State.Include(pcNthOfType);
  }
  return true;
}

}  // namespace

Boolean TestAttrsPseudo(const TCSSSelector* S, THtNode* Node, TCSSPseudo State) {
  if (!Node->Attributes()) return false;
  if (!NthHolds(S, Node, State)) return false;
  return AllIn(S->Pseudo, State) && S->CheckAttributes(Node);
}

Boolean TestClassesPseudo(const TCSSSelector* S, THtNode* Node, TCSSPseudo State) {
  const TCSSNodeClasses nc = NodeClasses(Node);
  if (static_cast<size_t>(nc.Count) < S->Classes.size()) return false;
  if (!AllIn(S->Pseudo, State + pcNthChild + pcNthOfType)) return false;
  if (!ClassTest(S, nc)) return false;
  return NthHolds(S, Node, State);
}

Boolean TestGeneral(const TCSSSelector* S, THtNode* Node, TCSSPseudo State) {
  if (!S->AnyTag && !S->Tag.empty() && !TagMatches(S->Tag, Node)) return false;
  if (!S->Id.empty() && !(Node->Attributes() && Node->HasAttributeValue(u"id", S->Id))) return false;
  if (!S->Classes.empty() && !ClassTest(S, NodeClasses(Node))) return false;
  if (!NthHolds(S, Node, State) || !AllIn(S->Pseudo, State)) return false;
  if (!S->AttrText.empty()) {
    if (!Node->Attributes()) return false;
    // A negation built outside the parser may not have been compiled yet.
    if (S->Conditions.empty()) const_cast<TCSSSelector*>(S)->ParseAttributes();
    if (!S->CheckAttributes(Node)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Building from tokens

namespace {

class TSelectorBuilder {
 public:
  TSelectorBuilder(const TCSSToken* t, Integer n, Integer Depth = 0) : t(t), n(n), Depth(Depth) {}

  TCSSSelector* Build() {
    Integer i = 0;
    TCSSSelector* S = new TCSSSelector(nullptr);
    while (i < n) {
      const Integer before = i;
      if (i > 0) S = new TCSSSelector(S);
      if (t[i].CType == ctSpace) {
        if (++i >= n) break;
      }
      if (t[i].CType == ctDelimiter && !t[i].Name.empty() && t[i].Name[0] != u'.' && t[i].Name[0] != u'*' &&
          !NamespaceBar(i)) {
        S->Combinator = IsDelim(t[i], u'+') ? 2 : IsDelim(t[i], u'>') ? 1 : IsDelim(t[i], u'~') ? 3 : 0;
        ++i;
        while (i < n && t[i].CType == ctSpace) ++i;
        if (i >= n) break;
      }
      i = ReadNamespacePrefix(i);
      if (i >= n) break;
      if (S->Tag.empty() && (IsTagKind(t[i]) || t[i].Name == u"*")) {
        S->Tag = AsciiLowered(t[i].Name);
        ++i;
      }
      i = ReadCompound(*S, i, false);
      if (i == before) ++i;  // never stall on a token no step takes
    }
    if (Invalid) S->AddPseudoClass(u"unknown", nullptr);
    S->StartPos = t[0].StartPos;
    S->EndPos = t[n - 1].EndPos;
    for (TCSSSelector* s = S; s; s = s->LeftSelector)
      if (s->Tag == u"*") s->AnyTag = true;
    S->Compile();
    return S;
  }

 private:
  static bool IsTagKind(const TCSSToken& k) {
    switch (k.CType) {
      case ctIdent:
      case ctAtKeyword:
      case ctString:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        return true;
      default:
        return false;
    }
  }

  // Whether t[k] is the "|" of a namespace prefix: a tag name or "*" follows it.
  bool NamespaceBar(Integer k) const {
    return k + 1 < n && IsDelim(t[k], u'|') && (t[k + 1].CType == ctIdent || IsDelim(t[k + 1], u'*'));
  }

  // Steps over the namespace prefix of a type selector ("*|a", "|a"), returning the index of the tag name. Elements
  // here carry no namespace, so both match as the plain name; any named prefix was never declared (the reader
  // skips "@namespace"), which makes the selector match nothing.
  Integer ReadNamespacePrefix(Integer i) {
    if (NamespaceBar(i)) return i + 1;
    if (i + 1 < n && (t[i].CType == ctIdent || IsDelim(t[i], u'*')) && NamespaceBar(i + 1)) {
      if (!IsDelim(t[i], u'*')) Invalid = true;
      return i + 2;
    }
    return i;
  }

  // Appends the texts of the tokens after i up to the closing token; returns the index of that token (or n).
  Integer AppendUpTo(String& s, Integer i, TCSSTokenType Close) {
    for (++i; i < n && t[i].CType != Close; ++i) s += t[i].Name;
    return i;
  }

  // Reads the parts of a compound from i on; returns the index of the first token not taken. Inside a negation
  // (Negated) ")" and "]" and any other token end the compound without being taken.
  Integer ReadCompound(TCSSSelector& S, Integer i, bool Negated) {
    while (i < n) {
      const TCSSToken& k = t[i];
      if (k.CType == ctColon) {
        if (++i < n && t[i].CType == ctColon) ++i;
        if (i >= n) return i;
        const String name = t[i].Name;
        if (i + 1 < n && t[i + 1].CType == ctOpenPar) {
          i += 2;
          // Blanks around the argument are no part of it (":nth-child( 2 )").
          while (i < n && t[i].CType == ctSpace) ++i;
          if (i >= n) {
            S.AddPseudoClass(name, nullptr);
            return i;
          }
          if (t[i].CType == ctClosePar) {
            S.AddPseudoClass(name, nullptr);
          } else if (SameText(name, u"is") || SameText(name, u"where")) {
            i = ReadAnyOf(S, i, SameText(name, u"where"));
            if (i >= n) return i;
          } else if (!Negated && name == u"not") {
            i = ReadNegation(S, i);
            while (i < n && t[i].CType == ctSpace) ++i;  // blanks before its ")"
            if (i >= n) return i;
          } else {
            // The whole argument as written, up to its ")": "2n+1" comes as more than one token.
            TCSSToken arg = t[i];
            arg.Name.clear();
            for (; i < n && t[i].CType != ctClosePar; ++i) arg.Name += t[i].Name;
            S.AddPseudoClass(name, &arg);
            if (i >= n) return i;
          }
        } else {
          S.AddPseudoClass(name, nullptr);
        }
      } else if (k.CType == ctHash) {
        S.Id = k.Name;
      } else if (IsDelim(k, u'.')) {
        if (i + 1 < n && t[i + 1].CType == ctIdent) S.AddClass(t[++i].Name);
      } else if (k.CType == ctFunction || k.CType == ctOpenPar) {
        i = AppendUpTo(S.AttrText, i, ctClosePar);
        if (i >= n) return i;
      } else if (k.CType == ctOpenBr) {
        if (!S.AttrText.empty()) S.AttrText += AttrBlockSeparator;
        i = AppendUpTo(S.AttrText, i, ctCloseBr);
        if (i >= n) return i;
      } else if (k.CType == ctClosePar || k.CType == ctCloseBr || k.CType == ctSlash) {
        return Negated ? i : i + 1;
      } else {
        return i;
      }
      ++i;
    }
    return i;
  }

  // i is the first token inside ":not(". The negation's parts are read; the walk of the outer compound then
  // steps over the token that ended it, so a tag name inside is passed over and ends nothing else.
  // A list (":not(.a, .b)") negates each of its compounds: one negation per compound.
  Integer ReadNegation(TCSSSelector& S, Integer i) {
    for (;;) {
      auto* N = new TCSSSelector(nullptr);
      S.NotList.push_back(N);
      i = ReadCompound(*N, i, true);
      // A condition this reader does not know cannot be negated: "not unknown" would match every element. The
      // selector matches nothing instead, as it would hold the condition outside the negation.
      if (N->Pseudo.Contains(pcUnknown)) Invalid = true;
      Integer j = i;
      // A tag name ends its negation unread, which stays empty; when a comma follows, the list goes on after it.
      if (j < n && (IsTagKind(t[j]) || IsDelim(t[j], u'*'))) ++j;
      while (j < n && t[j].CType == ctSpace) ++j;
      if (j >= n || t[j].CType != ctComma) return i;
      i = j + 1;
      while (i < n && t[i].CType == ctSpace) ++i;
    }
  }

  // i is the first token inside ":is(" or ":where(" (blanks passed over); returns the index of its ")" (or n when
  // it has none). The argument is a list of whole selectors, split at the commas outside any inner parentheses.
  // An empty list or member, a combinator with nothing on one side, a pseudo-element, a list left open or one nested
  // too deep make the compound match nothing, as an empty ":not()" does.
  Integer ReadAnyOf(TCSSSelector& S, Integer i, bool Where) {
    Integer close = i, depth = 0;
    for (; close < n; ++close) {
      if (t[close].CType == ctOpenPar) ++depth;
      if (t[close].CType == ctClosePar && depth-- == 0) break;
    }
    TCSSSelector::TMatchesAny list;
    list.Where = Where;
    bool valid = close < n && Depth + 1 < MaxSelectorNesting;
    Integer start = i;
    depth = 0;
    for (Integer k = i; valid && k <= close; ++k) {
      if (k < close && t[k].CType == ctOpenPar) ++depth;
      if (k < close && t[k].CType == ctClosePar) --depth;
      if (k < close && (t[k].CType != ctComma || depth > 0)) continue;
      Integer a = start, b = k;
      while (a < b && t[a].CType == ctSpace) ++a;
      while (b > a && t[b - 1].CType == ctSpace) --b;
      start = k + 1;
      if (a == b || IsCombinator(t[a]) || IsCombinator(t[b - 1])) {
        valid = false;
        break;
      }
      TCSSSelector* item = TSelectorBuilder(t + a, b - a, Depth + 1).Build();
      list.Items.push_back(item);
      for (const TCSSSelector* c = item; c && valid; c = c->LeftSelector)
        valid = (c->Pseudo.Raw() & CSSPseudoElementMask) == 0 && !c->Pseudo.Contains(pcFirstLetter) &&
                !c->Pseudo.Contains(pcSelection);
    }
    if (valid) {
      S.AnyOfLists.push_back(std::move(list));
    } else {
      for (TCSSSelector* item : list.Items) delete item;
      S.AddPseudoClass(u"unknown", nullptr);
    }
    return close;
  }

  static bool IsCombinator(const TCSSToken& k) { return IsDelim(k, u'>') || IsDelim(k, u'+') || IsDelim(k, u'~'); }

  const TCSSToken* t;
  Integer n;
  Integer Depth;         // how many ":is()" or ":where()" this selector stands in
  bool Invalid = false;  // a part no element can be said to hold: the selector matches nothing
};

}  // namespace

TCSSSelector* BuildSelector(const TCSSToken* Tokens, Integer Count) {
  if (!Tokens || Count <= 0) return nullptr;
  return TSelectorBuilder(Tokens, Count).Build();
}

// ---------------------------------------------------------------------------------------------------------------
// Text form

namespace {

bool IsNameChar(Char c) {
  return c > 255 || c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

// A character the tokenizer would read otherwise, written as an escape: hexadecimal (and a blank) for control
// characters and digits, which a plain backslash would not protect, the character itself after a backslash else.
void AppendEscapedChar(String& s, Char c) {
  if (c == 0) {
    s += u'\xFFFD';  // what an escaped zero reads back as
    return;
  }
  s += u'\\';
  if (c < 32 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')) {
    static const char16_t hex[] = u"0123456789abcdef";
    if (c >= 16) s += hex[(c >> 4) & 15];
    s += hex[c & 15];
    s += u' ';
  } else {
    s += c;
  }
}

// Names (classes, ids, tags read from strings) written so that they read back as one identifier: a digit at the
// start, or after a leading "-", would make a number of it, and a lone "-" is no name at all. An id follows the same
// rule, since "#123" is no id selector for other readers.
void AppendName(String& s, StringView name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const Char c = name[i];
    const bool digit = c >= u'0' && c <= u'9';
    const bool leading = i == 0 || (i == 1 && name[0] == u'-');
    const bool loneDash = c == u'-' && name.size() == 1;
    if (IsNameChar(c) && c != u'\\' && !(digit && leading) && !loneDash)
      s += c;
    else
      AppendEscapedChar(s, c);
  }
}

// Whether the tag is the text of one keyframe step percentage ("50%", "-.5%", "12.5%", "1e2%"), which reads back
// as the same percentage token.
bool IsStepPercentage(StringView tag) {
  size_t i = 0;
  auto digits = [&tag, &i] {
    const size_t start = i;
    while (i < tag.size() && tag[i] >= u'0' && tag[i] <= u'9') ++i;
    return i > start;
  };
  if (i < tag.size() && tag[i] == u'-') ++i;
  bool mantissa = digits();
  if (i + 1 < tag.size() && tag[i] == u'.') {
    ++i;
    if (!digits()) return false;
    mantissa = true;
  }
  if (!mantissa) return false;
  if (i < tag.size() && (tag[i] == u'e' || tag[i] == u'E')) {
    ++i;
    if (i < tag.size() && (tag[i] == u'+' || tag[i] == u'-')) ++i;
    if (!digits()) return false;
  }
  return i + 1 == tag.size() && tag[i] == u'%';
}

void AppendTag(String& s, StringView tag) {
  // "*", at-rule names and keyframe steps are written as they were read. Any other tag that starts with a digit, a
  // "." or a sign came from a string or an escape ("p \"1{}*{color:red}\"", "\\."): written raw it would read back
  // as other tokens, so it goes through the name writer, which escapes what no identifier may hold.
  // Only the rules read from "@font-face" and "@page" keep a raw "@": the reader takes any other at-name at the
  // start of a rule as an at-rule of its own ("\\@import x{...}" would come back as an import, "\\@charset{...}"
  // as the sheet's charset), so an escaped one stays escaped.
  if (tag == u"*" || IsStepPercentage(tag)) {
    s += tag;
  } else if (!tag.empty() && tag[0] == u'@' && (SameText(tag, u"@font-face") || SameText(tag, u"@page"))) {
    s += u'@';
    AppendName(s, tag.substr(1));
  } else {
    AppendName(s, tag);
  }
}

// The text of an attribute block: the characters that would end the block, start a string, comment or address, or
// be dropped from a selector are escaped.
void AppendAttrText(String& s, StringView text) {
  for (Char c : text) {
    if (c < 0x20 || c == 0x7F) {
      AppendEscapedChar(s, c);  // a raw line break or tab would read back as a blank
      continue;
    }
    switch (c) {
      case u']': case u'[': case u'{': case u'}': case u';': case u',': case u'/': case u'#': case u'(': case u')':
      case u'"': case u'\'': case u'\\':
        AppendEscapedChar(s, c);
        break;
      default:
        s += c;
    }
  }
}

void AppendCompound(const TCSSSelector* C, String& s) {
  AppendTag(s, C->Tag);
  if (!C->Id.empty()) {
    s += u'#';
    AppendName(s, C->Id);
  }
  for (const TCSSClassRec& c : C->Classes) {
    s += u'.';
    AppendName(s, c.s);
  }
  if (!C->AttrText.empty()) {
    // Each block in its own brackets, so that the text reads back into the same blocks.
    s += u'[';
    size_t start = 0;
    for (;;) {
      const size_t end = C->AttrText.find(AttrBlockSeparator, start);
      AppendAttrText(s, StringView(C->AttrText).substr(start, end == String::npos ? String::npos : end - start));
      if (end == String::npos) break;
      s += u"][";
      start = end + 1;
    }
    s += u']';
  }
  // Pseudo-classes first, pseudo-elements after every condition on the element: other readers drop a rule whose
  // pseudo-element comes before a pseudo-class, ":is()" or ":not()" ("li::before:first-child").
  const auto appendPseudo = [&](bool Elements) {
    for (Integer pc = pcLink; pc <= pcUnknown; ++pc) {
      if (!C->Pseudo.Contains(static_cast<TCSSPseudoClass>(pc))) continue;
      const bool element = (CSSPseudoElementMask >> pc) & 1 || pc == pcFirstLetter || pc == pcSelection;
      if (element != Elements) continue;
      // The CSS name: "FirstChild" is written "first-child"; pseudo-elements take two colons.
      s += element ? u"::" : u":";
      for (const Char c : StringView(EnumNameView(static_cast<TCSSPseudoClass>(pc))).substr(2)) {
        if (c >= u'A' && c <= u'Z') {
          if (s.back() != u':') s += u'-';
          s += static_cast<Char>(c + 32);
        } else {
          s += c;
        }
      }
      if ((pc == pcNthChild || pc == pcNthOfType) && (C->NthIndex != 0 || C->NthA != 0 || C->NthB != 0)) {
        s += u'(';
        if (C->NthIndex == -1) {
          s += u"odd";
        } else if (C->NthIndex == -2) {
          s += u"even";
        } else if (C->NthA == 0) {
          s += IntToStr(C->NthB);
        } else {
          s += C->NthA == 1 ? String(u"n") : C->NthA == -1 ? String(u"-n") : IntToStr(C->NthA) + u"n";
          if (C->NthB > 0) s += u"+" + IntToStr(C->NthB);
          if (C->NthB < 0) s += IntToStr(C->NthB);
        }
        s += u')';
      }
    }
  };
  appendPseudo(false);
  for (const TCSSSelector::TMatchesAny& l : C->AnyOfLists) {
    s += l.Where ? u":where(" : u":is(";
    String item;
    for (size_t k = 0; k < l.Items.size(); ++k) {
      if (k) s += u", ";
      SelectorAsString(l.Items[k], item);
      s += item;
    }
    s += u')';
  }
  // An empty negation (one that held only a tag) is written once, last, as ":not(*)": it reads back as the same
  // empty one, but its ")" ends the compound for the reader, so nothing of the compound may follow it. It makes the
  // compound match nothing whatever the other negations say, so one of them stands for all.
  bool emptyNegation = false;
  String inner;
  for (const TCSSSelector* n : C->NotList) {
    inner.clear();
    AppendCompound(n, inner);
    if (inner.empty()) {
      emptyNegation = true;
      continue;
    }
    s += u":not(";
    s += inner;
    s += u')';
  }
  appendPseudo(true);
  if (emptyNegation) s += u":not(*)";
}

}  // namespace

void SelectorAsString(const TCSSSelector* Selector, String& Result) {
  Result.clear();
  AppendSelectorText(Selector, Result);
}

void AppendSelectorText(const TCSSSelector* Selector, String& Out) {
  const size_t start = Out.size();
  // The chain runs from the rightmost compound leftwards: its links are gathered first and written from the left
  // end, so that a long selector costs its length (a compound put in front of the text each time cost its square).
  // Nearly every chain is short: its links stay on the stack.
  const TCSSSelector* shortChain[16];
  std::vector<const TCSSSelector*> longChain;
  size_t links = 0;
  for (const TCSSSelector* C = Selector; C; C = C->LeftSelector) {
    if (links == std::size(shortChain)) longChain.assign(shortChain, shortChain + links);
    if (links >= std::size(shortChain))
      longChain.push_back(C);
    else
      shortChain[links] = C;
    ++links;
  }
  const TCSSSelector* const* chain = links > std::size(shortChain) ? longChain.data() : shortChain;
  for (size_t i = links; i-- > 0;) {
    const TCSSSelector* C = chain[i];
    if (C->LeftSelector) {
      static const char16_t* const combinators[4] = {u" ", u">", u"+", u"~"};
      // A name ending in "--" followed by ">" would make "-->", which other readers take for the end of an HTML
      // comment and drop (then "-->p{...}" styles every p): a blank keeps them apart.
      if (C->Combinator == 1 && Out.size() - start >= 2 && Out.ends_with(u"--")) Out += u' ';
      Out += combinators[C->Combinator < 4 ? C->Combinator : 0];
    }
    const size_t before = Out.size();
    AppendCompound(C, Out);
    // A compound that holds nothing (a stray delimiter made it) matches any element, as "*" does; written empty it
    // would vanish when read back.
    if (Out.size() == before) Out += u'*';
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Whole chains

Boolean IsElementNode(const THtNode* Node) {
  if (!Node || Node->Tag().empty()) return false;
  const THTMLTokenType k = Node->TagType;
  if (k == htComment || k == htDirective || k == htString || k == htSpace) return false;
  const Char c = Node->Tag()[0];
  return c != u'!' && c != u'?' && c != u'#';
}

Boolean IsRootElement(const THtNode* Node) {
  if (!IsElementNode(Node)) return false;
  const THtNode* parent = Node->Parent();
  return !parent || parent == Node || !IsElementNode(parent);
}

namespace {

THtNode* PreviousElement(THtNode* Node) {
  for (THtNode* p = Node->PreviousSibling(); p; p = p->PreviousSibling())
    if (IsElementNode(p)) return p;
  return nullptr;
}

THtNode* ParentElement(THtNode* Node) {
  THtNode* p = Node->Parent();
  return p && p != Node && IsElementNode(p) ? p : nullptr;
}

// Whether the compound or one of its negations holds an ":is()" or ":where()".
bool AsksChains(const TCSSSelector* S) {
  if (!S->AnyOfLists.empty()) return true;
  for (const TCSSSelector* n : S->NotList)
    if (!n->AnyOfLists.empty()) return true;
  return false;
}

// Only compounds that name pseudo-classes look at the node's state, which takes a walk over the siblings to find.
TCSSPseudo WantedState(const TCSSSelector* S) {
  TCSSPseudo w = S->Pseudo;
  for (const TCSSSelector* n : S->NotList) w += n->Pseudo;
  return w;
}


// The questions a chain asks at a node, and what it remembers their answers by.
enum TChainQuestion : Byte {
  cqChain,     // does the chain from this compound on match the node?
  cqAncestor,  // does the part left of this compound match some ancestor of the node?
  cqSibling,   // ... some earlier sibling of the node?
};

// The state routines one memo can tell apart (see TMatchMemo).
constexpr Byte kMemoRoutines = 4;
static_assert(alignof(TCSSSelector) >= 4 && alignof(THtNode) >= 2 * kMemoRoutines,
              "the memo keeps the question and the routine in the low bits of the addresses");

// Answers by (compound, node, question, state routine): open addressing over two words, the compound with the
// question in its low bits and the node with the answer in its lowest bit and the routine's number (below
// kMemoRoutines) in the bits above it. Answers found with one state routine never serve another.
class TMatchMemo {
 public:
  // 1 or 0; -1 when not known.
  int Find(const TCSSSelector* S, const THtNode* X, TChainQuestion Q, Byte Routine) const {
    if (FCount == 0) return -1;
    const uintptr_t key = Key(S, Q);
    const uintptr_t node = NodeWord(X, Routine);
    for (size_t i = Hash(key, node); FSlots[i].Key != 0; i = (i + 1) & FMask)
      if (FSlots[i].Key == key && (FSlots[i].Node & ~uintptr_t{1}) == node) return static_cast<int>(FSlots[i].Node & 1);
    return -1;
  }

  void Store(const TCSSSelector* S, const THtNode* X, TChainQuestion Q, Byte Routine, bool Answer) {
    // Bounded: a full memo starts afresh (answers are only ever a shortcut), so that hostile chains over long lists
    // cannot take memory without end.
    if (FCount >= kMaxAnswers) Clear();
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const uintptr_t key = Key(S, Q);
    const uintptr_t node = NodeWord(X, Routine);
    size_t i = Hash(key, node);
    while (FSlots[i].Key != 0 && !(FSlots[i].Key == key && (FSlots[i].Node & ~uintptr_t{1}) == node))
      i = (i + 1) & FMask;
    if (FSlots[i].Key == 0) {
      ++FCount;
      FUsed.push_back(static_cast<Cardinal>(i));
    }
    FSlots[i] = {key, node | (Answer ? 1 : 0)};
  }

  // What is known of the sibling question of S (does the part left of S match some earlier sibling?) over the
  // children of Parent, by child position. The answer only grows along the list: false up to the first sibling
  // where the left part matches, true after it. So two positions tell it for every child: the element children
  // before Next have been tried and failed (the answer is false up to Next), and the answer is true from TrueFrom.
  // Each child is tried once per compound and parent, however many children ask: a chain of general siblings over a
  // long list costs compounds x children, where answers kept child by child would take a table of that size (which
  // a full memo cleared, and the search behind it became exponential).
  struct TSiblingSummary {
    Integer Next = 0;
    Integer TrueFrom = std::numeric_limits<Integer>::max();
  };

  // The summary of S over Parent's children, made when first asked for. The reference lasts until the next call.
  TSiblingSummary& Siblings(const TCSSSelector* S, const THtNode* Parent, Byte Routine) {
    const uintptr_t key = Key(S, cqSibling);
    const uintptr_t node = NodeWord(Parent, Routine);
    if (FSummaryCount > 0)
      for (size_t i = SummaryHash(key, node); FSummaries[i].Key != 0; i = (i + 1) & FSummaryMask)
        if (FSummaries[i].Key == key && FSummaries[i].Node == node) return FSummaries[i].Summary;
    // Bounded like the answers; a summary forgotten is only work to do again, each child tried once more.
    if (FSummaryCount >= kMaxAnswers) ClearSummaries();
    if ((FSummaryCount + 1) * 2 > FSummaries.size()) GrowSummaries();
    // A pass that keeps its searches starts from what an earlier one found, and notes the summary to hand back.
    TSiblingSummary start;
    if (Kept) {
      if (const TCSSSiblingSearches::TSearch* k = Kept->Find(Parent, S, KeptRoutines[Routine]))
        start = {k->Next, k->TrueFrom};
      Made[Parent].emplace_back(S, Routine);
    }
    size_t i = SummaryHash(key, node);
    while (FSummaries[i].Key != 0) i = (i + 1) & FSummaryMask;
    ++FSummaryCount;
    FSummaries[i] = {key, node, start};
    return FSummaries[i].Summary;
  }

  // The summary of S over Parent's children if there is one.
  const TSiblingSummary* FindSiblings(const TCSSSelector* S, const THtNode* Parent, Byte Routine) const {
    if (FSummaryCount == 0) return nullptr;
    const uintptr_t key = Key(S, cqSibling);
    const uintptr_t node = NodeWord(Parent, Routine);
    for (size_t i = SummaryHash(key, node); FSummaries[i].Key != 0; i = (i + 1) & FSummaryMask)
      if (FSummaries[i].Key == key && FSummaries[i].Node == node) return &FSummaries[i].Summary;
    return nullptr;
  }

  // Where a pass that keeps its searches finds them (nil for other memos), its state routines by number, and the
  // summaries it made since its last clear, by parent: the compound and the routine's number.
  TCSSSiblingSearches* Kept = nullptr;
  const TCSSNodeStateProc* KeptRoutines = nullptr;
  std::unordered_map<const THtNode*, std::vector<std::pair<const TCSSSelector*, Byte>>> Made;

  // Forgets every answer (in time proportional to their number); a large table is given back.
  void Clear() {
    ClearSummaries();
    if (FSlots.size() > kKeptSlots) {
      FSlots = std::vector<TSlot>();
      FUsed = std::vector<Cardinal>();
      FMask = 0;
    } else {
      for (Cardinal i : FUsed) FSlots[i] = TSlot();
      FUsed.clear();
    }
    FCount = 0;
  }

 private:
  struct TSlot {
    uintptr_t Key = 0;  // 0: empty
    uintptr_t Node = 0;
  };
  static constexpr size_t kKeptSlots = size_t{1} << 16;
  static constexpr size_t kMaxAnswers = size_t{1} << 20;

  static uintptr_t Key(const TCSSSelector* S, TChainQuestion Q) { return reinterpret_cast<uintptr_t>(S) | Q; }
  static uintptr_t NodeWord(const THtNode* X, Byte Routine) {
    return reinterpret_cast<uintptr_t>(X) | (static_cast<uintptr_t>(Routine) << 1);
  }
  size_t Hash(uintptr_t Key, uintptr_t Node) const {
    return static_cast<size_t>(MixBits(MixBits(static_cast<uint64_t>(Key)) + static_cast<uint64_t>(Node))) & FMask;
  }

  void Grow() {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.assign(old.empty() ? 64 : old.size() * 2, TSlot());
    FMask = FSlots.size() - 1;
    FUsed.clear();
    for (const TSlot& s : old) {
      if (s.Key == 0) continue;
      size_t i = Hash(s.Key, s.Node & ~uintptr_t{1});
      while (FSlots[i].Key != 0) i = (i + 1) & FMask;
      FSlots[i] = s;
      FUsed.push_back(static_cast<Cardinal>(i));
    }
  }

  struct TSummarySlot {
    uintptr_t Key = 0;  // 0: empty
    uintptr_t Node = 0;
    TSiblingSummary Summary;
  };

  size_t SummaryHash(uintptr_t Key, uintptr_t Node) const {
    return static_cast<size_t>(MixBits(MixBits(static_cast<uint64_t>(Key)) + static_cast<uint64_t>(Node))) &
           FSummaryMask;
  }

  void GrowSummaries() {
    std::vector<TSummarySlot> old;
    old.swap(FSummaries);
    FSummaries.assign(old.empty() ? 16 : old.size() * 2, TSummarySlot());
    FSummaryMask = FSummaries.size() - 1;
    for (const TSummarySlot& s : old) {
      if (s.Key == 0) continue;
      size_t i = SummaryHash(s.Key, s.Node);
      while (FSummaries[i].Key != 0) i = (i + 1) & FSummaryMask;
      FSummaries[i] = s;
    }
  }

  void ClearSummaries() {
    // What is kept from earlier passes still holds; what this one found since is only not handed back.
    Made.clear();
    if (FSummaryCount == 0) return;
    if (FSummaries.size() > kKeptSlots)
      FSummaries = std::vector<TSummarySlot>();
    else
      std::fill(FSummaries.begin(), FSummaries.end(), TSummarySlot());
    FSummaryMask = FSummaries.empty() ? 0 : FSummaries.size() - 1;
    FSummaryCount = 0;
  }

  std::vector<TSlot> FSlots;
  std::vector<Cardinal> FUsed;  // the slots in use, for Clear
  size_t FMask = 0;
  size_t FCount = 0;
  std::vector<TSummarySlot> FSummaries;
  size_t FSummaryMask = 0;
  size_t FSummaryCount = 0;
};

// One question being worked out. A chain question tests the compound, then asks about its left part at the node
// its combinator leads to; an ancestor (sibling) question asks the chain question of the left part at the parent
// (the previous element) and, failing that, itself again there.
struct TMatchFrame {
  const TCSSSelector* S;
  THtNode* X;
  THtNode* P;  // the ancestor or sibling being tried
  TChainQuestion Q;
  Byte Phase;
  bool Remember;  // whether the answer is kept
  // A sibling question answered through its parent's summary: X's position and the tried sibling's.
  Integer XAt = -1;
  Integer PAt = -1;
};

// Numbers by node, for the per-parent tables: open addressing over the node's address.
class TNodeNumbers {
 public:
  // The number stored for Node; -1 when none.
  Integer Find(const THtNode* Node) const {
    if (FCount == 0) return -1;
    for (size_t i = Hash(Node); FSlots[i].Node; i = (i + 1) & FMask)
      if (FSlots[i].Node == Node) return FSlots[i].Number;
    return -1;
  }
  // Node must not be there yet.
  void Add(const THtNode* Node, Integer Number) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    size_t i = Hash(Node);
    while (FSlots[i].Node) i = (i + 1) & FMask;
    FSlots[i] = {Node, Number};
    ++FCount;
  }
  void Clear() {
    FSlots = std::vector<TSlot>();
    FMask = 0;
    FCount = 0;
  }

 private:
  struct TSlot {
    const THtNode* Node = nullptr;
    Integer Number = 0;
  };
  size_t Hash(const THtNode* Node) const { return static_cast<size_t>(MixBits(Node)) & FMask; }
  void Grow() {
    std::vector<TSlot> old;
    old.swap(FSlots);
    FSlots.assign(old.empty() ? 64 : old.size() * 2, TSlot());
    FMask = FSlots.size() - 1;
    for (const TSlot& s : old) {
      if (!s.Node) continue;
      size_t i = Hash(s.Node);
      while (FSlots[i].Node) i = (i + 1) & FMask;
      FSlots[i] = s;
    }
  }
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  size_t FCount = 0;
};

}  // namespace

TCSSPseudo NodeOwnPseudoState(THtNode* Node, TCSSPseudo Wanted) {
  TCSSPseudo r;
  if (Wanted.Contains(pcEmpty)) {
    bool empty = true;
    if (THtNodeList* kids = Node->ChildNodeList())
      for (THtNode* k : *kids)
        if (IsElementNode(k) || !k->Content().empty()) {
          empty = false;
          break;
        }
    if (empty) r.Include(pcEmpty);
  }
  if (Wanted.Contains(pcLink) && Node->Tag() == u"a" && Node->HasAttribute(u"href")) r.Include(pcLink);
  if (Wanted.Contains(pcChecked) && Node->HasAttribute(u"checked")) r.Include(pcChecked);
  if (Wanted.Contains(pcRoot) && IsRootElement(Node)) r.Include(pcRoot);
  return r;
}

struct TCSSMatchPass::TData {
  TMatchMemo Memo;
  std::vector<TMatchFrame> Frames;
  // The state routines the answers were found with, by their number in the memo.
  TCSSNodeStateProc Routines[kMemoRoutines] = {};
  Byte RoutineCount = 0;
  bool Busy = false;  // a chain is being worked out with Frames

  // The number of StateOf in the memo. A routine beyond those it can tell apart starts it afresh.
  Byte RoutineNumber(TCSSNodeStateProc StateOf) {
    for (Byte i = 0; i < RoutineCount; ++i)
      if (Routines[i] == StateOf) return i;
    if (RoutineCount == kMemoRoutines) {
      Memo.Clear();
      RoutineCount = 0;
    }
    Routines[RoutineCount] = StateOf;
    return RoutineCount++;
  }

  // Of one parent: its first and last element child, and per child position whether the child is the first or the
  // last element of its tag (1 and 2), worked out once, when first asked for.
  struct TSiblings {
    THtNode* FirstElement = nullptr;
    THtNode* LastElement = nullptr;
    bool HasTypes = false;
    std::vector<Byte> TypeFlags;
  };
  std::vector<TSiblings> Parents;
  TNodeNumbers ParentNumbers;  // parent -> index in Parents
  std::vector<std::pair<std::u16string_view, Integer>> ByTag;  // scratch: element children by tag, then position

  TSiblings& SiblingsOf(const THtNode* Parent, const THtNodeList& List, bool WithTypes) {
    Integer number = ParentNumbers.Find(Parent);
    const Integer n = List.Count();
    if (number < 0) {
      number = static_cast<Integer>(Parents.size());
      ParentNumbers.Add(Parent, number);
      TSiblings& added = Parents.emplace_back();
      for (Integer i = 0; i < n && !added.FirstElement; ++i)
        if (IsElementNode(List.GetNode(i))) added.FirstElement = List.GetNode(i);
      for (Integer i = n - 1; i >= 0 && !added.LastElement; --i)
        if (IsElementNode(List.GetNode(i))) added.LastElement = List.GetNode(i);
    }
    TSiblings& s = Parents[static_cast<size_t>(number)];
    if (WithTypes && !s.HasTypes) {
      // Sorted by tag, then position: the first and last of each run of one tag are the first and last of type.
      ByTag.clear();
      for (Integer i = 0; i < n; ++i)
        if (IsElementNode(List.GetNode(i))) ByTag.emplace_back(std::u16string_view(List.GetNode(i)->Tag()), i);
      std::sort(ByTag.begin(), ByTag.end());
      s.TypeFlags.assign(static_cast<size_t>(n), 0);
      for (size_t k = 0; k < ByTag.size(); ++k) {
        Byte& flags = s.TypeFlags[static_cast<size_t>(ByTag[k].second)];
        if (k == 0 || ByTag[k - 1].first != ByTag[k].first) flags |= 1;
        if (k + 1 == ByTag.size() || ByTag[k + 1].first != ByTag[k].first) flags |= 2;
      }
      s.HasTypes = true;
    }
    return s;
  }
};

TCSSMatchPass::TCSSMatchPass() : FData(std::make_unique<TData>()) {}

TCSSMatchPass::~TCSSMatchPass() {
  TMatchMemo& memo = FData->Memo;
  TCSSSiblingSearches* kept = memo.Kept;
  if (!kept) return;
  kept->FPass = nullptr;
  try {
    for (const auto& [parent, made] : memo.Made)
      for (const auto& [s, routine] : made)
        if (const TMatchMemo::TSiblingSummary* found = memo.FindSiblings(s, parent, routine))
          kept->Keep(parent, {s, FData->Routines[routine], found->Next, found->TrueFrom});
  } catch (const std::bad_alloc&) {
    kept->Clear();  // what was handed back holds, but memory is short: the next pass walks the siblings again
  }
}

void TCSSMatchPass::KeepSiblingSearches(TCSSSiblingSearches* Searches) {
  TMatchMemo& memo = FData->Memo;
  if (memo.Kept) memo.Kept->FPass = nullptr;
  memo.Made.clear();
  memo.Kept = Searches;
  memo.KeptRoutines = FData->Routines;
  if (Searches) Searches->FPass = this;
}

TCSSSiblingSearches::~TCSSSiblingSearches() {
  if (FPass) FPass->FData->Memo.Kept = nullptr;
}

const TCSSSiblingSearches::TSearch* TCSSSiblingSearches::Find(const THtNode* Parent, const TCSSSelector* S,
                                                             TCSSNodeStateProc StateOf) const {
  if (FCount == 0) return nullptr;
  const auto it = FParents.find(Parent);
  if (it == FParents.end()) return nullptr;
  for (const TSearch& k : it->second)
    if (k.S == S && k.StateOf == StateOf) return &k;
  return nullptr;
}

void TCSSSiblingSearches::Keep(const THtNode* Parent, const TSearch& Search) {
  if (FCount >= MaxSearches) Clear();
  std::vector<TSearch>& kept = FParents[Parent];
  for (TSearch& k : kept)
    if (k.S == Search.S && k.StateOf == Search.StateOf) {
      k = Search;
      return;
    }
  kept.push_back(Search);
  ++FCount;
}

void TCSSSiblingSearches::Truncate(const THtNode* Parent, Integer Position) {
  if (FCount == 0) return;
  const auto it = FParents.find(Parent);
  if (it == FParents.end()) return;
  for (TSearch& k : it->second) {
    k.Next = std::min(k.Next, Position);
    // The sibling that matched is the one before TrueFrom.
    if (k.TrueFrom > Position) k.TrueFrom = std::numeric_limits<Integer>::max();
  }
}

void TCSSSiblingSearches::Forget(const THtNode* Parent) {
  if (FCount > 0)
    if (const auto it = FParents.find(Parent); it != FParents.end()) {
      FCount -= it->second.size();
      FParents.erase(it);
    }
  if (FPass && !FPass->FData->Memo.Made.empty()) FPass->FData->Memo.Made.erase(Parent);
}

void TCSSSiblingSearches::Clear() {
  FParents.clear();
  FCount = 0;
}

void TCSSMatchPass::Clear() {
  FData->Memo.Clear();
  FData->RoutineCount = 0;
  FData->Parents.clear();
  FData->ParentNumbers.Clear();
}

TCSSPseudo TCSSMatchPass::StructuralState(THtNode* Node, TCSSPseudo Wanted) {
  if (!Node) return TCSSPseudo();
  THtNode* parent = Node->Parent();
  THtNodeList* siblings = parent && parent != Node ? parent->ChildNodeList() : nullptr;
  const bool wantFirst = Wanted.Contains(pcFirstChild) || Wanted.Contains(pcOnlyChild);
  const bool wantLast = Wanted.Contains(pcLastChild) || Wanted.Contains(pcOnlyChild);
  const bool wantType = Wanted.Contains(pcFirstOfType) || Wanted.Contains(pcOnlyOfType);
  // Without siblings to look at, or for a node that is no element, the plain routine is as quick.
  if (!siblings || !IsElementNode(Node) || !(wantFirst || wantLast || wantType))
    return StructuralPseudoState(Node, Wanted);
  const TData::TSiblings& s = FData->SiblingsOf(parent, *siblings, wantType);
  const bool first = s.FirstElement == Node;
  const bool last = s.LastElement == Node;
  bool firstOfType = true, lastOfType = true;
  if (wantType) {
    const Integer position = siblings->PositionOf(Node);
    if (position < 0) return StructuralPseudoState(Node, Wanted);  // a node its parent does not list
    firstOfType = (s.TypeFlags[static_cast<size_t>(position)] & 1) != 0;
    lastOfType = (s.TypeFlags[static_cast<size_t>(position)] & 2) != 0;
  }
  TCSSPseudo r = NodeOwnPseudoState(Node, Wanted);
  if (first) r.Include(pcFirstChild);
  if (last) r.Include(pcLastChild);
  if (first && last) r.Include(pcOnlyChild);
  if (firstOfType) r.Include(pcFirstOfType);
  if (firstOfType && lastOfType) r.Include(pcOnlyOfType);
  return r * Wanted;
}

namespace {

// Works the chain questions out without recursion (chains and sibling lists may be long), remembering the answers
// that may be asked for again: every ancestor and sibling answer (without a pass, those of the rightmost compound
// are asked once per call and not kept), and the chain answer of an inner compound (one that has a left part) asked
// by a child or by a search. A chain answer asked through an adjacent-sibling combinator has only the one next
// sibling to ask it, so it is not kept.
class TChainMatcher {
 public:
  TChainMatcher(TMatchMemo& Memo, std::vector<TMatchFrame>& Frames, TCSSNodeStateProc StateOf, TCSSMatchPass* Pass,
                Byte Routine = 0)
      : FMemo(Memo), FFrames(Frames), FStateOf(StateOf), FPass(Pass), FRoutine(Routine) {}

  // Whether the chain ending in Entry matches Node, whose own compound has been found to match.
  bool LeftPartMatches(const TCSSSelector* Entry, THtNode* Node) {
    FEntry = Entry;
    FFrames.clear();
    bool r = false;
    if (!Open(Entry, Node, r)) return r;
    while (!FFrames.empty()) {
      TMatchFrame& f = FFrames.back();
      if (f.Q == cqChain) {
        if (f.Phase == 0) {
          const int known = f.Remember ? FMemo.Find(f.S, f.X, cqChain, FRoutine) : -1;
          if (known >= 0) {
            r = known != 0;
            FFrames.pop_back();
            continue;
          }
          if (!CompoundHolds(f.S, f.X)) {
            r = false;
          } else {
            f.Phase = 1;
            const TCSSSelector* s = f.S;
            THtNode* x = f.X;
            if (Open(s, x, r)) continue;  // f is not used after this: the stack may have moved
          }
          Finish(r);
          continue;
        }
        Finish(r);  // r: the left part's answer
        continue;
      }
      // An ancestor or sibling question.
      if (f.Q == cqSibling && SiblingStep(r)) continue;
      if (f.Phase == 0) {
        const int known = f.Remember ? FMemo.Find(f.S, f.X, f.Q, FRoutine) : -1;
        if (known >= 0) {
          r = known != 0;
          FFrames.pop_back();
          continue;
        }
        THtNode* p = f.Q == cqAncestor ? ParentElement(f.X) : PreviousElement(f.X);
        if (!p) {
          r = false;
          Finish(r);
          continue;
        }
        f.P = p;
        f.Phase = 1;
        FFrames.push_back(ChainFrame(f.S->LeftSelector, p, true));
        continue;
      }
      if (f.Phase == 1 && !r) {
        // Not there: the answer is that of the same question one step further.
        if (!f.Remember) {
          f.X = f.P;
          f.Phase = 0;
          continue;
        }
        f.Phase = 2;
        FFrames.push_back({f.S, f.P, nullptr, f.Q, 0, true});
        continue;
      }
      Finish(r);
    }
    return r;
  }

  // One step of the sibling question on top of the stack through its compound's summary over the parent's
  // children: answered from the summary, or the next untried element child before X is tried (its chain question
  // is pushed; its answer, in r, comes back here and joins the summary). False when the question is not taken this
  // way (a node its parent does not list, or one already walked sibling by sibling).
  bool SiblingStep(bool& r) {
    TMatchFrame& f = FFrames.back();
    if (f.Phase == 0) {
      THtNode* parent = f.X->Parent();
      const THtNodeList* list = parent && parent != f.X ? parent->ChildNodeList() : nullptr;
      f.XAt = list ? list->PositionOf(f.X) : -1;
      if (f.XAt < 0) return false;
      f.Phase = 3;
    } else if (f.Phase == 4) {
      TMatchMemo::TSiblingSummary& known = FMemo.Siblings(f.S, f.X->Parent(), FRoutine);
      if (r) known.TrueFrom = std::min(known.TrueFrom, f.PAt + 1);
      known.Next = std::max(known.Next, r ? f.PAt : f.PAt + 1);
      f.Phase = 3;
    } else if (f.Phase != 3) {
      return false;
    }
    THtNode* parent = f.X->Parent();
    const THtNodeList& list = *parent->ChildNodeList();
    TMatchMemo::TSiblingSummary& known = FMemo.Siblings(f.S, parent, FRoutine);
    if (f.XAt >= known.TrueFrom) {
      r = true;
      FFrames.pop_back();
      return true;
    }
    Integer at = known.Next;
    while (at < f.XAt && !IsElementNode(list.GetNode(at))) ++at;
    if (at >= f.XAt) {
      // Every element before X failed.
      known.Next = std::max(known.Next, f.XAt);
      r = false;
      FFrames.pop_back();
      return true;
    }
    known.Next = at;  // the children passed over are no elements
    f.PAt = at;
    f.P = list.GetNode(at);
    f.Phase = 4;
    const TMatchFrame tried = ChainFrame(f.S->LeftSelector, f.P, true);
    FFrames.push_back(tried);  // f is not used after this: the stack may have moved
    return true;
  }

  bool CompoundHolds(const TCSSSelector* S, THtNode* X) const {
    const TCSSPseudo wanted = WantedState(S);
    TCSSPseudo state;
    if (wanted.Raw())
      state = FPass && FStateOf == &StructuralPseudoState ? FPass->StructuralState(X, wanted) : FStateOf(X, wanted);
    if (!S->Matches(X, state) || !AnyOfHold(S, X)) return false;
    for (const TCSSSelector* n : S->NotList)
      if (n->Matches(X, state) && AnyOfHold(n, X)) return false;
    return true;
  }

 private:
  // Whether every ":is()" and ":where()" of the compound S has a selector that matches X. Each is a chain of its
  // own, worked out with a stack of its own but the same memo: its compounds are other objects than the outer
  // chain's, so their answers never mix, and a chain asked at many nodes searches each ancestor once.
  bool AnyOfHold(const TCSSSelector* S, THtNode* X) const {
    for (const TCSSSelector::TMatchesAny& l : S->AnyOfLists) {
      bool any = false;
      for (const TCSSSelector* item : l.Items) {
        std::vector<TMatchFrame> frames;
        TChainMatcher inner(FMemo, frames, FStateOf, FPass, FRoutine);
        if (inner.CompoundHolds(item, X) && inner.LeftPartMatches(item, X)) {
          any = true;
          break;
        }
      }
      if (!any) return false;
    }
    return true;
  }

  // The chain question of S at X, asked through a combinator that other nodes may ask it through too (Shared).
  static TMatchFrame ChainFrame(const TCSSSelector* S, THtNode* X, bool Shared) {
    return {S, X, nullptr, cqChain, 0, Shared && S->LeftSelector};
  }

  // Asks about the left part of S, whose compound matches X. False when the answer is already in r (no such
  // left part, or no node for it); otherwise the question is on the stack.
  bool Open(const TCSSSelector* S, THtNode* X, bool& r) {
    const TCSSSelector* L = S->LeftSelector;
    if (!L) {
      r = true;
      return false;
    }
    switch (S->Combinator) {
      case 1:
      case 2: {
        THtNode* p = S->Combinator == 1 ? ParentElement(X) : PreviousElement(X);
        if (!p) {
          r = false;
          return false;
        }
        FFrames.push_back(ChainFrame(L, p, S->Combinator == 1));
        return true;
      }
      case 3:
        FFrames.push_back({S, X, nullptr, cqSibling, 0, FPass || S != FEntry});
        return true;
      default:
        FFrames.push_back({S, X, nullptr, cqAncestor, 0, FPass || S != FEntry});
        return true;
    }
  }

  // The top question's answer is r: remembered when it should be, and the question leaves the stack.
  void Finish(bool r) {
    const TMatchFrame& f = FFrames.back();
    if (f.Remember) FMemo.Store(f.S, f.X, f.Q, FRoutine, r);
    FFrames.pop_back();
  }

  TMatchMemo& FMemo;
  std::vector<TMatchFrame>& FFrames;
  TCSSNodeStateProc FStateOf;
  TCSSMatchPass* FPass;
  Byte FRoutine;  // StateOf's number in the memo
  const TCSSSelector* FEntry = nullptr;
};

// The memo and stack of calls made without a pass, kept per thread for the next call.
struct TMatchScratch {
  TMatchMemo Memo;
  std::vector<TMatchFrame> Frames;
  bool Busy = false;
};

TMatchScratch& Scratch() {
  static thread_local TMatchScratch scratch;
  return scratch;
}

}  // namespace

TCSSPseudo StructuralPseudoState(THtNode* Node, TCSSPseudo Wanted) {
  TCSSPseudo r;
  if (!Node) return r;
  THtNode* parent = Node->Parent();
  THtNodeList* siblings = parent && parent != Node ? parent->ChildNodeList() : nullptr;
  const bool wantFirst = Wanted.Contains(pcFirstChild) || Wanted.Contains(pcOnlyChild);
  const bool wantLast = Wanted.Contains(pcLastChild) || Wanted.Contains(pcOnlyChild);
  const bool wantType = Wanted.Contains(pcFirstOfType) || Wanted.Contains(pcOnlyOfType);
  bool first = true, last = true, firstOfType = true, lastOfType = true;
  if (siblings && (wantFirst || wantType)) {
    // Only the siblings before the node; the walk stops as soon as the answers are known.
    for (THtNode* s : *siblings) {
      if (s == Node) break;
      if (!IsElementNode(s)) continue;
      first = false;
      if (s->Tag() == Node->Tag()) firstOfType = false;
      if (!wantType || !firstOfType) break;
    }
  }
  if (wantLast || Wanted.Contains(pcOnlyOfType)) {
    for (THtNode* s = Node->NextSibling(); s; s = s->NextSibling()) {
      if (!IsElementNode(s)) continue;
      last = false;
      if (s->Tag() == Node->Tag()) lastOfType = false;
      if (!Wanted.Contains(pcOnlyOfType) || !lastOfType) break;
    }
  }
  if (first) r.Include(pcFirstChild);
  if (last) r.Include(pcLastChild);
  if (first && last) r.Include(pcOnlyChild);
  if (firstOfType) r.Include(pcFirstOfType);
  if (firstOfType && lastOfType) r.Include(pcOnlyOfType);
  r += NodeOwnPseudoState(Node, Wanted);
  return r * Wanted;
}

Boolean SelectorChainMatches(const TCSSSelector* Selector, THtNode* Node, TCSSNodeStateProc StateOf,
                             TCSSMatchPass* Pass) {
  if (!Selector || !Node || !IsElementNode(Node)) return false;
  if (!StateOf) StateOf = &StructuralPseudoState;
  TMatchScratch& scratch = Scratch();
  if (scratch.Busy || (Pass && Pass->FData->Busy)) {
    // Matching from inside a state routine: a memo and stack of its own.
    TMatchMemo memo;
    std::vector<TMatchFrame> frames;
    TChainMatcher m(memo, frames, StateOf, nullptr);
    return m.CompoundHolds(Selector, Node) && m.LeftPartMatches(Selector, Node);
  }
  if (Pass) {
    TCSSMatchPass::TData& d = *Pass->FData;
    TChainMatcher m(d.Memo, d.Frames, StateOf, Pass, d.RoutineNumber(StateOf));
    struct TRelease {
      bool& Busy;
      ~TRelease() { Busy = false; }
    } release{d.Busy};
    d.Busy = true;
    return m.CompoundHolds(Selector, Node) && m.LeftPartMatches(Selector, Node);
  }
  TChainMatcher m(scratch.Memo, scratch.Frames, StateOf, nullptr);
  // A lone compound without ":is()" asks no chain question: nothing to remember, nothing to clear.
  if (!Selector->LeftSelector && !AsksChains(Selector)) return m.CompoundHolds(Selector, Node);
  struct TRelease {
    TMatchScratch& S;
    ~TRelease() {
      S.Memo.Clear();
      S.Busy = false;
    }
  } release{scratch};
  scratch.Busy = true;
  return m.CompoundHolds(Selector, Node) && m.LeftPartMatches(Selector, Node);
}

}  // namespace ht

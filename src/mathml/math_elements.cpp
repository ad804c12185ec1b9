/*
 * Answers what caret movement and layout ask of formula elements: whether an edge needs its own
 * caret stop, how many characters a token holds, how far script text shrinks and where a table
 * column starts. Caret stops are worked out from child or neighbouring elements on each call,
 * while column positions normally come from sums left by the table's last layout.
 */
#include "mathml/math_elements.h"

#include <vector>

#include "markup/node_list.h"

namespace ht {

HT_DEFINE_CLASS(TMathMrowElement)
HT_DEFINE_CLASS(TMathMEncloseElement)
HT_DEFINE_CLASS(TMathTextElement)
HT_DEFINE_CLASS(TMathPlaceholderElement)
HT_DEFINE_CLASS(TMathSupElement)
HT_DEFINE_CLASS(TMathSubElement)
HT_DEFINE_CLASS(TMathSubSupElement)
HT_DEFINE_CLASS(TMathMultiScriptsElement)
HT_DEFINE_CLASS(TMathOverElement)
HT_DEFINE_CLASS(TMathUnderElement)
HT_DEFINE_CLASS(TMathFracElement)
HT_DEFINE_CLASS(TMathSqrtElement)
HT_DEFINE_CLASS(TMathRootElement)
HT_DEFINE_CLASS(TMathTableElement)
HT_DEFINE_CLASS(TMathFencedElement)

// ---- Rows -------------------------------------------------------------------------------------------------------

TMathMrowElement::TMathMrowElement() {
  // CalcOuterRect resets sizes and alignment but not margins, so these values last through every
  // layout.
  MarginLeft = 0;
  MarginRight = 0;
}

Boolean TMathMrowElement::IsText() const { return !HasElements(); }

// A text child brings its own caret positions, so the row adds a stop only before a non-text
// child; an empty row gets none.
Boolean TMathMrowElement::HasLeadingCaretStop() const {
  const TMathElement* first = FirstElement();
  return first && !first->IsText();
}

Boolean TMathMrowElement::HasTrailingCaretStop() const {
  const TMathElement* last = LastElement();
  return last && !last->IsText();
}

// ---- Tokens -----------------------------------------------------------------------------------------------------

String TMathTextElement::Text() const {
  String s = Value();
  for (Char& c : s)
    if (c == u'\r' || c == u'\n') c = u' ';
  // Leading blanks stay: "a\nb \n" gives "a b". CharCount has to use the same limit of 33.
  size_t end = s.size();
  while (end > 0 && s[end - 1] < 33) --end;
  s.resize(end);
  return s;
}

Integer TMathTextElement::CharCount() const {
  // The length of Text without building it: caret walks ask once per step.
  const auto trimmed = [](const String& p) {
    size_t end = p.size();
    while (end > 0 && p[end - 1] < 33) --end;
    return end;
  };
  if (!FNodes) return static_cast<Integer>(trimmed(Content()));
  std::vector<const String*> pieces{&Content()};
  if (FNodes)
    for (THtNode* n : *FNodes)
      if (n->Tag().empty()) pieces.push_back(&n->Content());
  size_t length = 0;
  for (const String* p : pieces) length += p->size();
  // Trims from the last piece back, passing over pieces that are wholly blank: "ab " and "  "
  // start at 5, drop to 3, then to 2.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    const String& p = **it;
    const size_t end = trimmed(p);
    length -= p.size() - end;
    if (end > 0) break;
  }
  return static_cast<Integer>(length);
}

void TMathTextElement::StoreText(const String& S) {
  // Text the reader left in child text nodes (after a comment or an element inside the token) counts in Value: left
  // in place, it would come back after the stored text on every edit.
  if (FNodes) {
    std::vector<THtNode*> loose;
    // Collected first, because DeleteChild changes the list being walked. Children with a tag
    // stay.
    for (THtNode* n : *FNodes)
      if (n->Tag().empty()) loose.push_back(n);
    for (THtNode* n : loose) DeleteChild(n);
  }
  SetValue(S);
}

// ---- Scripts ----------------------------------------------------------------------------------------------------

namespace {
// Text below a script element is drawn 0.72 times the size of the text around the element, per level.
Single ScriptLevelScale(const TMathElement& E) { return 0.72f * (E.Parent() ? E.Parent()->ScriptScale() : 1.0f); }
}  // namespace

Single TMathSupElement::ScriptScale() const { return ScriptLevelScale(*this); }
Single TMathSubElement::ScriptScale() const { return ScriptLevelScale(*this); }
Single TMathSubSupElement::ScriptScale() const { return ScriptLevelScale(*this); }

Boolean TMathMultiScriptsElement::HasLeadingCaretStop() const {
  const TMathElement* parent = Parent();
  if (!parent || !parent->IsSequence()) return false;
  const TMathElement* previous = PreviousElement();
  // After text or a trailing stop the caret already has a position here, so a second one is
  // avoided.
  return !previous || (!previous->IsText() && !previous->HasTrailingCaretStop());
}

// ---- Fractions and tables ---------------------------------------------------------------------------------------

Boolean TMathFracElement::HasLeadingCaretStop() const {
  const TMathElement* previous = PreviousElement();
  return !previous || !previous->HasTrailingCaretStop();
}

Boolean TMathFracElement::IsBevelled() const { return GetAttribute(u"bevelled") == u"true"; }

// Holds until the first layout; CalcOuterRect then resets VAlign and CalcChildren sets it again.
TMathTableElement::TMathTableElement() { VAlign = vaMiddle; }

Single TMathTableElement::ColumnX(Integer J) const {
  const Integer count = ColCount();
  if (J > count) J = count;
  if (J < 0) J = 0;
  // The extra entry is the table's full width: widths 10 and 20 with spacing 2 give 2, 14 and 36.
  if (FColumnX.size() == ColWidths.size() + 1) return FColumnX[static_cast<size_t>(J)];
  Single x = CellSpacing;
  for (Integer i = 0; i < J; ++i) x += ColWidths[static_cast<size_t>(i)] + CellSpacing;
  return x;
}

}  // namespace ht

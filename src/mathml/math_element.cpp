/*
 * Maps formula tags to element classes, reads formula text into a tree at most MaxNesting levels
 * deep, and walks and edits that tree. Reading asks GetElementClass for the class of a tag, which
 * makes the registry on first use; ReadFormulaText then trims what was built. The child and
 * sibling walks skip nodes with an empty tag, so callers meet elements only. Their static_casts
 * rest on the registry holding only classes derived from TMathElement, which
 * RegisterMathElementClass enforces.
 */
#include "mathml/math_element.h"

#include <utility>
#include <vector>

#include "markup/element_classes.h"
#include "markup/html_tokenizer.h"
#include "mathml/math_document.h"
#include "mathml/math_elements.h"
#include "platform/rtl/exceptions.h"

namespace ht {

HT_DEFINE_CLASS(TMathElement)

constinit TElementClasses* MathElementClasses = nullptr;
constinit Integer MinScriptFontSize = 8;

// ---- The tag registry -------------------------------------------------------------------------------------------

void InitMathElementClasses() {
  // Only the creation is guarded: a second call keeps the registry and passes the built-in tags to
  // it again.
  if (!MathElementClasses) MathElementClasses = new TElementClasses();
  // An unknown tag still becomes a formula element, and the base layout rule shows its children as
  // a row.
  MathElementClasses->DefaultClass = TMathElement::ClassRef();
  MathElementClasses->RegisterClass(u"", TMathElement::ClassRef());
  const auto reg = [](const char16_t* Tag, THtNodeClass Class) { MathElementClasses->RegisterClass(Tag, Class); };
  reg(u"mtext", TMathTextElement::ClassRef());
  reg(u"mrow", TMathMrowElement::ClassRef());
  reg(u"menclose", TMathMEncloseElement::ClassRef());
  reg(u"mtd", TMathMrowElement::ClassRef());
  reg(u"mi", TMathTextElement::ClassRef());
  reg(u"mn", TMathTextElement::ClassRef());
  reg(u"mo", TMathTextElement::ClassRef());
  reg(u"mspace", TMathTextElement::ClassRef());
  reg(u"ms", TMathTextElement::ClassRef());
  reg(u"msup", TMathSupElement::ClassRef());
  reg(u"msub", TMathSubElement::ClassRef());
  reg(u"msubsup", TMathSubSupElement::ClassRef());
  reg(u"munderover", TMathSubSupElement::ClassRef());
  reg(u"mover", TMathOverElement::ClassRef());
  reg(u"munder", TMathUnderElement::ClassRef());
  reg(u"mmultiscripts", TMathMultiScriptsElement::ClassRef());
  reg(u"mfrac", TMathFracElement::ClassRef());
  reg(u"msqrt", TMathSqrtElement::ClassRef());
  reg(u"mroot", TMathRootElement::ClassRef());
  reg(u"mtable", TMathTableElement::ClassRef());
  reg(u"mfenced", TMathFencedElement::ClassRef());
  reg(u"ph", TMathPlaceholderElement::ClassRef());
}

void RegisterMathElementClass(const String& Tag, THtNodeClass Class) {
  // Every node of a formula is a formula element: the model casts without asking.
  if (!Class || !Class->InheritsFrom(TMathElement::ClassRef())) throw EInvalidCast(String(u"Invalid class typecast"));
  // The built-in tags must go in first: with a registry made here empty, GetElementClass would
  // find it present and never add them.
  if (!MathElementClasses) InitMathElementClasses();
  MathElementClasses->RegisterClass(Tag, Class);
}

void FreeMathElementClasses() {
  delete MathElementClasses;
  // The null lets the next lookup or registration build a fresh registry; classes registered by
  // callers must then be registered again.
  MathElementClasses = nullptr;
}

// ---- Reading ----------------------------------------------------------------------------------------------------

void DropDeepElements(THtNode& Root, Integer RootLevel) {
  // An explicit stack: the subtree may be as deep as the XML reader reads.
  std::vector<std::pair<THtNode*, Integer>> stack{{&Root, RootLevel}};
  std::vector<THtNode*> drop;
  while (!stack.empty()) {
    auto [node, level] = stack.back();
    stack.pop_back();
    const THtNodeList* children = node->ChildNodeList();
    if (!children) continue;
    for (THtNode* child : *children) {
      // Text nodes and comments stay at any depth, as they add no element level.
      if (child->Tag().empty()) continue;
      // At level 255 a child lands on 256 and stays; at level 256 it would be 257 and goes with
      // its whole subtree.
      if (level + 1 > TMathElement::MaxNesting)
        drop.push_back(child);
      else
        stack.emplace_back(child, level + 1);
    }
  }
  // Deletion waits for the end of the walk, since it changes the child lists being iterated. A
  // dropped node is never pushed on the stack, so no entry lies inside another and none dangles
  // after an earlier delete.
  for (THtNode* child : drop) child->Parent()->DeleteChild(child);
}

void ReadFormulaText(THtXMLNode& Node, String XML) {
  try {
    Node.ParseXMLText(std::move(XML));
  } catch (const EHtXML&) {
    // A tag out of order or nesting deeper than the reader goes: what was read stands.
  } catch (const EHtmlParserException&) {
  }
  // Runs after a caught error too, because the partial tree may already be too deep. Node counts
  // as level 1 wherever it stands; InsertChildElement trims again at the real level.
  DropDeepElements(Node, 1);
}

// ---- Construction -----------------------------------------------------------------------------------------------

TMathElement::TMathElement() {
  MarginLeft = 1.0f;
  MarginRight = 1.0f;
}

TMathElement::~TMathElement() = default;

THtNodeClass TMathElement::GetElementClass(const String& Tag, THtNode*) {
  if (!MathElementClasses) InitMathElementClasses();
  return MathElementClasses->GetElementClass(Tag);
}

// No reader is involved here, so the tag and tag type are set by hand. The tag is "mi" whatever S
// holds, digits included.
std::unique_ptr<TMathElement> TMathElement::NewToken(const String& S) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(TMathTextElement::ClassRef());
  std::unique_ptr<TMathElement> token(static_cast<TMathElement*>(node.release()));
  token->SetTag(u"mi");
  token->TagType = htIdent;
  token->SetValue(S);
  return token;
}

// Before, when given, must be a child of this element, since its NodeIndex is used as the position
// in this list.
Boolean TMathElement::InsertChildElement(std::unique_ptr<TMathElement> Child, TMathElement* Before) {
  const Integer level = Level() + 1;
  if (level > MaxNesting) return false;
  // Trimming comes before the release, while Child still owns the subtree and its levels can be
  // counted from its future place.
  DropDeepElements(*Child, level);
  TMathElement* child = Child.release();
  if (Before)
    InsertNode(Before->NodeIndex(), child);
  else
    AddNode(child);
  return true;
}

// ---- Tree -------------------------------------------------------------------------------------------------------

TMathDocument* TMathElement::Document() const {
  const TMathElement* root = this;
  while (root->Parent()) root = root->Parent();
  // A detached sub-formula has some other element at its top and gets nil, so Focused is False
  // there.
  if (!root->ClassType()->InheritsFrom(TMathDocument::ClassRef())) return nullptr;
  return static_cast<TMathDocument*>(const_cast<TMathElement*>(root));
}

TMathElement* TMathElement::FirstElement() const {
  if (!FNodes) return nullptr;
  for (THtNode* n : *FNodes)
    if (!n->Tag().empty()) return static_cast<TMathElement*>(n);
  return nullptr;
}

TMathElement* TMathElement::LastElement() const {
  if (!FNodes) return nullptr;
  for (Integer i = FNodes->Count() - 1; i >= 0; --i) {
    THtNode* n = FNodes->GetNode(i);
    if (!n->Tag().empty()) return static_cast<TMathElement*>(n);
  }
  return nullptr;
}

TMathElement* TMathElement::NextElement() const {
  for (THtNode* n = FNextSibling; n; n = n->NextSibling())
    if (!n->Tag().empty()) return static_cast<TMathElement*>(n);
  return nullptr;
}

TMathElement* TMathElement::PreviousElement() const {
  for (THtNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (!n->Tag().empty()) return static_cast<TMathElement*>(n);
  return nullptr;
}

TMathElement* TMathElement::GetElement(Integer Index) const {
  if (Index < 0) return nullptr;
  // Index counts down over elements only: for Index 1 the first element lowers it to 0 and the
  // second is returned.
  for (TMathElement* e = FirstElement(); e; e = e->NextElement())
    if (Index-- == 0) return e;
  return nullptr;
}

// Example: in a row of a, holding only b, and then c, the walk from b finds no sibling, climbs to
// a and returns c. With Stop = a it ends before trying a's siblings, so the walk stays inside a.
TMathElement* TMathElement::NextInOrder(const TMathElement* Stop) const {
  if (TMathElement* first = FirstElement()) return first;
  for (const TMathElement* e = this; e && e != Stop; e = e->Parent())
    if (TMathElement* next = e->NextElement()) return next;
  return nullptr;
}

TMathElement* TMathElement::PreviousInOrder() const {
  TMathElement* e = PreviousElement();
  if (!e) return Parent();
  while (TMathElement* last = e->LastElement()) e = last;
  return e;
}

Integer TMathElement::Level() const {
  Integer level = 1;
  for (const TMathElement* e = Parent(); e; e = e->Parent()) ++level;
  return level;
}

// A nil E gives False, as the loop ends before comparing it.
Boolean TMathElement::IsOrIsInside(const TMathElement* E) const {
  for (const TMathElement* e = this; e; e = e->Parent())
    if (e == E) return true;
  return false;
}

// ---- Focus ------------------------------------------------------------------------------------------------------

Boolean TMathElement::Focused() const {
  const TMathDocument* doc = Document();
  return doc && doc->FocusedElement == this;
}

// A plain child of a sequence cannot take the focus itself; a child of any other element can, and
// so can a sequence.
Boolean TMathElement::CanFocus() const {
  return IsSequence() || Separate || HasLeadingCaretStop() || (Parent() && !Parent()->IsSequence());
}

TMathElement* TMathElement::NextTextElement() const {
  for (TMathElement* e = NextInOrder(); e; e = e->NextInOrder())
    if (e->IsText() || e->HasLeadingCaretStop()) return e;
  return nullptr;
}

TMathElement* TMathElement::PreviousTextElement() const {
  for (TMathElement* e = PreviousInOrder(); e; e = e->PreviousInOrder())
    if (e->IsText()) return e;
  return nullptr;
}

}  // namespace ht

// The editing schema's rules: the parent's element definition, its complex type's content model (a choice, a
// sequence or a group), and the "maxOccurs" limits.
#include "editor/core/editor_schema.h"

#include <limits>
#include <unordered_map>
#include <vector>

#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

constexpr Int64 kUnbounded = std::numeric_limits<Int64>::max();

// The element children of N, in order (text between them is not part of the content model).
template <class F>
void EachElementChild(const THtNode* N, F Visit) {
  for (Integer i = 0; N && i < N->Count(); ++i) {
    auto* c = static_cast<THtXMLNode*>(N->GetNode(i));
    if (c && !c->Tag().empty())
      if (!Visit(c)) return;
  }
}

THtXMLNode* FirstElementChild(const THtNode* N) {
  THtXMLNode* first = nullptr;
  EachElementChild(N, [&](THtXMLNode* c) {
    first = c;
    return false;
  });
  return first;
}

// The part of a tag after its prefix.
String LocalNameOf(const String& Tag) {
  const size_t colon = Tag.find(u':');
  return colon == String::npos ? Tag : Tag.substr(colon + 1);
}

// A "maxOccurs" value: a decimal number (a very large one counts as no limit), "unbounded" (no limit), or absent
// (no limit here: the rules only limit what states a number). False for anything else.
Boolean ParseMaxOccurs(const String& Value, Int64& Result) {
  const String v = Trim(Value);
  if (v == u"unbounded") {
    Result = kUnbounded;
    return true;
  }
  if (v.empty()) return false;
  Int64 n = 0;
  for (Char c : v) {
    if (c < u'0' || c > u'9') return false;
    n = n > (kUnbounded - 9) / 10 ? kUnbounded : n * 10 + (c - u'0');
  }
  Result = n;
  return true;
}

Int64 MaxOccurs(const THtXMLNode* N) {
  if (!N->HasAttribute(u"maxOccurs")) return kUnbounded;
  Int64 n = kUnbounded;
  (void)ParseMaxOccurs(N->GetAttribute(u"maxOccurs"), n);
  return n;
}

// Every "maxOccurs" in the schema is checked once, when it is read.
void CheckMaxOccurs(const THtXMLNode* Root) {
  std::vector<const THtXMLNode*> stack{Root};
  while (!stack.empty()) {
    const THtXMLNode* n = stack.back();
    stack.pop_back();
    if (n->HasAttribute(u"maxOccurs")) {
      Int64 v = 0;
      if (!ParseMaxOccurs(n->GetAttribute(u"maxOccurs"), v))
        throw EConvertError(u"Editing schema: \"" + n->GetAttribute(u"maxOccurs") +
                            u"\" is not a valid maxOccurs value (a number or \"unbounded\")");
    }
    EachElementChild(n, [&](THtXMLNode* c) {
      stack.push_back(c);
      return true;
    });
  }
}

// One question (ATag under Parent) against the schema: the rules, with each group answered once. A group met again
// while it is being answered (a group that refers to itself) answers False.
class TSchemaQuery {
 public:
  TSchemaQuery(const THtXMLNode* Schema, const String& NS, THtNode* Parent, const String& Tag)
      : FSchema(Schema), FNS(NS), FParent(Parent), FTag(Tag) {}

  Boolean Choice(const THtXMLNode* C) {
    Integer tagged = 0;
    for (Integer i = 0; i < FParent->Count(); ++i)
      if (THtNode* c = FParent->GetNode(i); c && !c->Tag().empty()) ++tagged;
    if (tagged >= MaxOccurs(C)) return false;
    Boolean found = false;
    EachElementChild(C, [&](THtXMLNode* c) {
      const String local = LocalNameOf(c->Tag());
      if ((local == u"element" && c->GetAttribute(u"ref") == FTag) || (local == u"group" && Group(c))) {
        found = true;
        return false;
      }
      return true;
    });
    return found;
  }

  Boolean Sequence(const THtXMLNode* S) {
    const THtXMLNode* ref = nullptr;
    EachElementChild(S, [&](THtXMLNode* c) {
      if (LocalNameOf(c->Tag()) == u"element" && c->GetAttribute(u"ref") == FTag) {
        ref = c;
        return false;
      }
      return true;
    });
    if (!ref) return false;
    return FParent->Countof(FTag) < MaxOccurs(ref);
  }

  Boolean Group(const THtXMLNode* G) {
    const String& name = G->GetAttribute(u"ref");
    auto [it, added] = FGroups.try_emplace(name, false);
    if (!added) return it->second;  // answered already, or being answered (a cycle): False until known
    const THtXMLNode* def = nullptr;
    EachElementChild(FSchema, [&](THtXMLNode* c) {
      if (c->Tag() == FNS + u"group" && c->GetAttribute(u"name") == name) {
        def = c;
        return false;
      }
      return true;
    });
    const THtXMLNode* first = def ? FirstElementChild(def) : nullptr;
    const Boolean result = first && LocalNameOf(first->Tag()) == u"choice" && Choice(first);
    FGroups[name] = result;
    return result;
  }

 private:
  const THtXMLNode* FSchema;
  const String& FNS;
  THtNode* FParent;
  const String& FTag;
  std::unordered_map<String, Boolean> FGroups;
};

}  // namespace

THtEditorSchema::THtEditorSchema(const String& ASchema) {
  try {
    fSchemaDocument = THtXMLNode::Create(ASchema);
  } catch (const Exception&) {
    // Text that is not XML: an empty schema, which allows everything.
    fSchemaDocument.reset();
  }
  if (!fSchemaDocument) return;
  fSchema = fSchemaDocument->Tag().empty() ? FirstElementChild(fSchemaDocument.get()) : fSchemaDocument.get();
  if (fSchema) CheckMaxOccurs(fSchema);
}

THtEditorSchema::~THtEditorSchema() = default;

Boolean THtEditorSchema::CanAddTag(THtNode* ParentNode, const String& ATag) const {
  if (!fSchema || !ParentNode) return true;
  // 1. The parent's element definition; without one, or an empty one, anything goes.
  const THtXMLNode* D = nullptr;
  EachElementChild(fSchema, [&](THtXMLNode* c) {
    if (c->Tag() == fNS + u"element" && c->GetAttribute(u"name") == ParentNode->Tag()) {
      D = c;
      return false;
    }
    return true;
  });
  const THtXMLNode* type = D ? FirstElementChild(D) : nullptr;
  // 2. Only a complex type restricts.
  if (!type || type->Tag() != fNS + u"complexType") return true;
  // 3. Its content model.
  const THtXMLNode* M = FirstElementChild(type);
  if (!M) return true;
  TSchemaQuery q(fSchema, fNS, ParentNode, ATag);
  const String local = LocalNameOf(M->Tag());
  if (local == u"choice") return q.Choice(M);
  if (local == u"sequence") return q.Sequence(M);
  if (local == u"group") return q.Group(M);
  return true;
}

}  // namespace ht

/*
 * Turns the members of an object or a record into attributes and child elements of an XML node.
 * AddObject and AddRecord choose the target node, then pass each reflection table to WriteMembers,
 * which reads every member through its getter and hands the value to WriteValue. WriteValue
 * switches on the kind of value and goes back through WriteArray, WriteMembers or AddObject for
 * nested data. The same naming rules travel down that walk, except that an object member starts a
 * new one with rules of its own.
 */
#include "markup/object_serialisation.h"

#include "markup/xml_node.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The naming of one AddObject or AddRecord walk.
struct TWriteRules {
  bool UpperNames;
  bool UpperEnums;
  // Gates object and interface members alike; when false, neither leaves a trace in the output.
  bool ClassProp;
};

String NameByRules(const String& Name, bool Upper) { return Upper ? UpperCase(Name) : Name; }

void WriteMembers(THtXMLNode& Target, const TReflectTable& Table, const void* Instance, const TWriteRules& Rules);
void WriteValue(THtXMLNode& Target, const String& Name, const TValue& Value, const TTypeInfo* Declared,
                const TWriteRules& Rules);

// An array member Items holding 3 and 5, with an element type named Integer, gives an Items
// element with two INTEGER children, V="3" and V="5". Elements that are records or arrays get a
// child element V instead of an attribute.
void WriteArray(THtXMLNode& Target, const String& Name, const TValue& Value, const TTypeInfo* Declared,
                const TWriteRules& Rules) {
  // Checked before the list element is added, so a refused type leaves no empty element for this
  // member; members written earlier stay in the tree.
  if (!Declared || (Declared->Kind != vkDynArray && Declared->Kind != vkStaticArray))
    throw EHtXML(String(u"Unknown array type"));
  const TTypeInfo* elementType = Declared->ElementType ? Declared->ElementType() : nullptr;
  THtXMLNode* list = Target.Add(Name);
  for (Integer i = 0; i < Value.Length(); ++i) {
    const TValue& element = Value.Element(i);
    // An element's own type names its child, and the declared element type only fills in when
    // there is none. With neither, the name is empty and WriteValue returns without writing V.
    const TTypeInfo* type = element.Type() ? element.Type() : elementType;
    THtXMLNode* item = list->Add(UpperCase(type ? type->TypeName() : String()));
    WriteValue(*item, u"V", element, elementType ? elementType : type, Rules);
  }
}

void WriteValue(THtXMLNode& Target, const String& Name, const TValue& Value, const TTypeInfo* Declared,
                const TWriteRules& Rules) {
  // The value's own type picks the branch; Declared stands in for a value without a type, and
  // otherwise only refines numbers and arrays.
  const TTypeInfo* type = Value.Type() ? Value.Type() : Declared;
  if (!type) return;
  switch (type->Kind) {
    case vkInteger:
    case vkInt64:
      Target.SetAttr(Name, IntToStr(Value.AsOrdinal()));
      break;
    case vkEnumeration:
    case vkBoolean:
      Target.SetAttr(Name, NameByRules(Value.AsString(), Rules.UpperEnums));
      break;
    case vkFloat: {
      // The member's declared type tells a date or a time from other numbers.
      const TFloatKind kind = Declared && Declared->Kind == vkFloat ? Declared->FloatKind : type->FloatKind;
      const double v = Value.AsFloat();
      if (kind == fkDateTime)
        Target.SetDateTime(Name, v);
      else if (kind == fkDate)
        Target.SetDate(Name, v);
      else if (kind == fkTime)
        Target.SetTime(Name, v);
      else
        Target.SetFloat(Name, v);
      break;
    }
    case vkChar:
    case vkString:
      Target.SetAttr(Name, Value.AsString());
      break;
    case vkObject:
      // Passing false for ClassProp ends the descent after one level, so objects that refer to
      // each other cannot recurse forever. A null object adds no element.
      if (Rules.ClassProp && !Value.IsEmpty())
        if (TObject* o = Value.AsObject()) AddObject(Target, o, Name, true, false, true);
      break;
    case vkStaticArray:
    case vkDynArray:
      WriteArray(Target, Name, Value, Declared && Declared->Kind != vkUnknown ? Declared : type, Rules);
      break;
    case vkRecord: {
      // The element goes inside the node that holds the member, so nested records and records in arrays keep their
      // place in the structure.
      THtXMLNode* element = Target.Add(Name);
      const TReflectTable* table = type->RecordTable ? type->RecordTable() : nullptr;
      if (table && Value.RecordData()) WriteMembers(*element, *table, Value.RecordData(), Rules);
      break;
    }
    case vkInterface:
      // Interfaces publish no members here: an empty element says that the member exists.
      if (Rules.ClassProp) Target.Add(Name);
      break;
    default:
      break;  // sets, methods, class references, pointers
  }
}

// Instance is untyped, so it must be the address of the very object or record that Table
// describes: the getters read straight from it.
void WriteMembers(THtXMLNode& Target, const TReflectTable& Table, const void* Instance, const TWriteRules& Rules) {
  for (const std::vector<TReflectMember>* members : {&Table.Fields, &Table.Properties})
    for (const TReflectMember& m : *members)
      WriteValue(Target, NameByRules(m.Name, Rules.UpperNames), m.Getter(Instance), m.Type(), Rules);
}

THtXMLNode* TargetNode(THtXMLNode& Node, const String& TagName, bool AsChild) {
  if (AsChild) return Node.Add(TagName.empty() ? String(u"Object") : TagName);
  if (!TagName.empty())
    Node.SetTag(TagName);
  else if (Node.Tag().empty())
    Node.SetTag(u"Object");
  return &Node;
}

}  // namespace

THtXMLNode* AddObject(THtXMLNode& Node, const TObject* O, const String& TagName, bool AsChild, bool ClassProp,
                      bool UpperCaseName) {
  // Chosen before the null test, so a null O with AsChild still adds an empty child.
  THtXMLNode* target = TargetNode(Node, TagName, AsChild);
  if (!O) return target;
  const TWriteRules rules{UpperCaseName, UpperCaseName, ClassProp};
  // The most derived class's members first, then each base class's.
  for (const TClassMeta* c = O->ClassType(); c; c = c->ClassParent())
    if (const TReflectTable* table = ClassReflection(c))
      WriteMembers(*target, *table, static_cast<const void*>(O), rules);
  return target;
}

THtXMLNode* AddRecord(THtXMLNode& Node, const void* R, const TTypeInfo* RecTypeInfo, const String& TagName,
                      bool AsChild, bool ClassProp) {
  THtXMLNode* target = TargetNode(Node, TagName, AsChild);
  if (!R || !RecTypeInfo || RecTypeInfo->Kind != vkRecord || !RecTypeInfo->RecordTable) return target;
  const TReflectTable* table = RecTypeInfo->RecordTable();
  // Enumeration and Boolean values are upper-cased along with the names, so True is written as
  // TRUE.
  if (table) WriteMembers(*target, *table, R, TWriteRules{true, true, ClassProp});
  return target;
}

THtXMLNode* ObjectToXML(const TObject* O, bool ClassProp, THtXMLNode& Node, bool UpperCaseName) {
  const String tag = Node.Tag();  // a copy: the node's tag is rewritten on the way
  return AddObject(Node, O, tag, false, ClassProp, UpperCaseName);
}

std::unique_ptr<THtXMLNode> ObjectToXML(const TObject* O, bool ClassProp, bool UpperCaseName) {
  // Holding the node here frees the partly written tree if a member raises.
  std::unique_ptr<THtXMLNode> node = THtXMLNode::Create();
  ObjectToXML(O, ClassProp, *node, UpperCaseName);
  return node;
}

std::unique_ptr<THtXMLNode> ObjecttoXML(const TObject* O, bool ClassProp, bool UpperCaseName) {
  return ObjectToXML(O, ClassProp, UpperCaseName);
}

THtXMLNode* THtXMLNode::AddObject(const TObject* O, const String& TagName, bool AsChild, bool ClassProp,
                                  bool UpperCaseName) {
  // The ht:: prefix is required, here and in AddRecord: inside the class the plain name finds the
  // method itself, which hides the namespace function.
  return ht::AddObject(*this, O, TagName, AsChild, ClassProp, UpperCaseName);
}

THtXMLNode* THtXMLNode::AddRecord(const void* R, const TTypeInfo* RecTypeInfo, const String& TagName, bool AsChild,
                                  bool ClassProp) {
  return ht::AddRecord(*this, R, RecTypeInfo, TagName, AsChild, ClassProp);
}

}  // namespace ht

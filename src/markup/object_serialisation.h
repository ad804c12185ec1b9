// Writing the published state of an object or a record into an XML tree, through the reflection tables: scalars
// become attributes, objects, records and arrays become child elements. Nothing is read back.
//
// These are the bodies of THtXMLNode's AddObject and AddRecord and of the module routine ObjectToXML.
//
// Scalars: integers in decimal; enumerations and Booleans by name ("True"); dates, times and date-times with the
// node's date and time writers; other numbers with up to 15 significant digits and "."; characters and strings as
// they are. Object members (with ClassProp) become a child element named by the member, holding the object's own
// members with upper-cased names (one level: its object members are not followed). Arrays become an element named by
// the member with one child per element, named by the element's type name upper-cased, whose value is "V". Records
// become an element named by the member, inside the element that holds the member. Sets, methods, class
// references and pointers are skipped.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

namespace ht {

class TObject;
class THtXMLNode;
struct TTypeInfo;

// Writes O into Node (AsChild False: the node itself, renamed TagName when that is given, "Object" when it has no
// tag) or into a new child TagName ("Object" when empty). Returns the node written into. A null O writes nothing.
THtXMLNode* AddObject(THtXMLNode& Node, const TObject* O, const String& TagName, bool AsChild, bool ClassProp,
                      bool UpperCaseName);
// The same for the record at R, described by RecTypeInfo (a registered record type); member names are upper-cased.
THtXMLNode* AddRecord(THtXMLNode& Node, const void* R, const TTypeInfo* RecTypeInfo, const String& TagName,
                      bool AsChild, bool ClassProp);

// O written into Node with Node's own tag (AsChild False); returns Node.
THtXMLNode* ObjectToXML(const TObject* O, bool ClassProp, THtXMLNode& Node, bool UpperCaseName);
// O written into a new, empty node (tag "Object").
std::unique_ptr<THtXMLNode> ObjectToXML(const TObject* O, bool ClassProp = false, bool UpperCaseName = false);
inline THtXMLNode* ObjecttoXML(const TObject* O, bool ClassProp, THtXMLNode& Node, bool UpperCaseName) {
  return ObjectToXML(O, ClassProp, Node, UpperCaseName);
}
std::unique_ptr<THtXMLNode> ObjecttoXML(const TObject* O, bool ClassProp = false, bool UpperCaseName = false);

}  // namespace ht

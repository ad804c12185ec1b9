// The editing schema: an XML Schema text the host gives the editor to restrict which element may stand directly
// inside which. Without a schema every tag is allowed everywhere.
//
// The schema is host input: it is read case-sensitively by the project's XML reader, a "maxOccurs" that is neither a
// decimal number nor "unbounded" is refused when the schema is made (so that no command meets it later), and a group
// that refers to itself, directly or through others, answers False instead of recursing without end.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

namespace ht {

class THtNode;
class THtXMLNode;

class THtEditorSchema {
 public:
  // Reads ASchema; text that is not XML gives an empty schema (which allows everything). Raises EConvertError for a
  // "maxOccurs" that is neither a number nor "unbounded".
  explicit THtEditorSchema(const String& ASchema);
  ~THtEditorSchema();
  THtEditorSchema(const THtEditorSchema&) = delete;
  THtEditorSchema& operator=(const THtEditorSchema&) = delete;

  // May an element ATag be placed directly under ParentNode?
  Boolean CanAddTag(THtNode* ParentNode, const String& ATag) const;

 private:
  std::unique_ptr<THtXMLNode> fSchemaDocument;  // what the reader made (owned)
  THtXMLNode* fSchema = nullptr;                // the schema's root element, inside fSchemaDocument
  String fNS = u"xs:";
};

}  // namespace ht

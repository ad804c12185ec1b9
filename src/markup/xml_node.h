// XML trees: THtXMLNode reads XML text (a string or a file) and JSON text into a tree of nodes, answers queries by
// name, path and attribute, edits the tree, and writes it back (the writers live in xml_output.cpp).
//
// Attribute lists of XML nodes are case-sensitive. Subclasses (formula elements, for instance) override
// GetElementClass so that the readers create their own classes: every node a reader makes comes from the class
// that operation answers, through the metaclass's virtual constructors.
//
// Reading is bounded: elements nest at most MaxXMLDepth levels and JSON objects and arrays at most MaxJSONDepth + 1
// levels; deeper input raises EHtXML or EHtJSONParserException, so no reader or writer can run out of stack.
//
// JSON member names become attribute names or element tags. A name that is not a valid XML name is written in a
// safe form: every character that may not stand at its place (and ":", since JSON has no namespaces) becomes
// "_xHHHH_" (the UTF-16 code unit in four upper-case hexadecimal digits), and an empty name becomes "_". So that
// two names never meet in one safe form, a "_" that begins that form literally ("_x0020_") is itself escaped
// ("_x005F_x0020_"), and so is the first letter of a name beginning with "xml" in any case (reserved names:
// "xmlns" would declare a namespace). A "/" in the name of an object or array member still separates a chain of
// elements, each part made safe on its own.
#pragma once

#include <memory>

#include "markup/html_parser.h"
#include "markup/node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace ht {

class THtJSONParser;
class THtXMLNode;
class TFastString;
class TFastRawString;
struct TTypeInfo;

HT_DECLARE_EXCEPTION(EHtXML, Exception)

// The metaclass of XML node classes: adds the virtual constructor from XML text.
class THtXMLNodeMeta : public THtNodeMeta {
 public:
  using THtNodeMeta::THtNodeMeta;
  using THtNodeMeta::Create;
  // A node of this class built from XML text; raises EAbstractError for an abstract class. The reader works on its
  // own copy of the text: a caller done with it hands it over (std::move) and saves copying it.
  virtual std::unique_ptr<THtXMLNode> CreateXML(String XML) const;
};

template <class T>
class THtXMLNodeMetaImpl : public TClassMetaImpl<T, THtXMLNodeMeta> {
 public:
  using TClassMetaImpl<T, THtXMLNodeMeta>::TClassMetaImpl;
  using THtXMLNodeMeta::Create;
  std::unique_ptr<THtNode> CreateNode() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
  std::unique_ptr<THtXMLNode> CreateXML(String XML) const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      std::unique_ptr<T> node = Construct<T>();
      node->ParseXMLText(std::move(XML));  // a failure frees the half-built node on the way out
      return node;
    } else {
      this->RaiseAbstract();
    }
  }
};

using THtXMLNodeClass = const THtXMLNodeMeta*;

class THtXMLNode : public THtNode {
  HT_DECLARE_CLASS_META(THtXMLNode, THtNode, THtXMLNodeMeta, THtXMLNodeMetaImpl)

 public:
  // Deepest element nesting the XML reader accepts.
  static constexpr Integer MaxXMLDepth = 1024;
  // The JSON reader refuses to open a level while this many are open (so MaxJSONDepth + 1 levels are read).
  static constexpr Integer MaxJSONDepth = 1024;

  THtXMLNode() = default;
  ~THtXMLNode() override;

  // --- Constructors ---------------------------------------------------------------------------------------------
  // An empty node of this class (no tag, no content, no lists).
  static std::unique_ptr<THtXMLNode> Create() { return CreateXMLNode(ClassRef()); }
  // XML text read into a new node (EHtXML, EHtmlParserException on bad input). A text handed over (a temporary or
  // std::move) is read in place and given back to the system as the reading passes it, so a large document is not
  // held twice, as text and as tree.
  static std::unique_ptr<THtXMLNode> Create(String XML) { return ClassRef()->CreateXML(std::move(XML)); }
  static std::unique_ptr<THtXMLNode> CreateWithTag(const String& XML, TObject* ATagObject);
  // Tag, content and parent pointer; the node is not added to the parent's child list.
  static std::unique_ptr<THtXMLNode> CreateFromName(const String& AName, const String& AValue,
                                                    THtXMLNode* AParent);
  static std::unique_ptr<THtXMLNode> CreateFromFile(const String& FileName, THtmlEncoding Encoding = heDefault);
  // JSON text read into a new node (EHtJSONParserException, EConvertError on bad input). dummy is not used.
  static std::unique_ptr<THtXMLNode> CreatefromJSON(const String& JSON, Integer dummy = 0);
  // The same, taking the text over (no copy of a large text).
  static std::unique_ptr<THtXMLNode> CreatefromJSON(String&& JSON, Integer dummy = 0);
  // A detached, empty node of the class NodeClass (which must be an XML node class).
  static std::unique_ptr<THtXMLNode> CreateXMLNode(THtNodeClass NodeClass);

  // The bodies of the constructors above, on an already created (empty) node.
  void ParseXMLText(String XML);
  void ParseJSONText(const String& JSON) { ParseJSONText(String(JSON)); }
  void ParseJSONText(String&& JSON);
  void ParseFile(const String& FileName, THtmlEncoding Encoding);

  // --- Overrides ------------------------------------------------------------------------------------------------
  // Always THtXMLNode; descendants map tags to their own classes.
  THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr) override;
  // A case-sensitive list.
  std::unique_ptr<THtAttributes> CreateAttributes() override;

  // --- New virtual operations -----------------------------------------------------------------------------------
  // Reads one element (the parser stands on its start tag) with its content and children.
  virtual void ReadXML(THtmlParser* HP);

  // --- Tree building and editing --------------------------------------------------------------------------------
  // A new element child; "a/b/c" makes a chain of three new nodes and returns the deepest.
  THtXMLNode* Add(const String& AName);
  THtXMLNode* AddNode(THtXMLNode* Node);
  // Takes ownership of a detached node and appends it.
  THtXMLNode* AddNode(std::unique_ptr<THtXMLNode> Node) { return AddNode(Node.release()); }
  THtXMLNode* InsertNode(Integer Index, THtXMLNode* Node);
  void Delete(Integer index);
  // Takes Node out of the child list without freeing it (the caller owns it then) and clears its parent pointer.
  void Extract(THtXMLNode* Node);
  std::unique_ptr<THtXMLNode> Clone() const;
  void CopyAttributesFrom(const THtXMLNode* XN);
  // Lower-cases every attribute name; the list stays sorted by name (a later duplicate keeps its place after the
  // earlier one, so lookups see the same entry as before).
  void LowerAttributes();
  void SortbyAttr(const String& AttrName, Boolean Asc);
  void RemoveNamespaces();

  // --- Lookup and values ----------------------------------------------------------------------------------------
  THtXMLNode* NodebyName(StringView NodeName) const;
  THtXMLNode* NodebyAttr(StringView AttrName, StringView AttrValue) const;
  THtXMLNode* GetCreateNode(const String& NodeName);
  String SafeNodeValue(StringView NodeName) const;
  // The child at Index; EHtXML "Node index %d out of range" past the end.
  THtXMLNode* GetNode(Integer Index) const;

  // Path-addressed values (xml_node_path.cpp): the value a path selects, and assignment along a path, which
  // creates the missing elements of steps without conditions.
  String GetNode1(const String& Name);
  void SetNode(const String& Name, const String& Value) { XPathSet(Name, Value); }
  void XPathSet(const String& APath, const String& AValue);

  Boolean HasChildNodes() const;
  Boolean IsTextElement() const;
  String Value() const;
  void SetValue(const String& AValue);
  THtXMLNode* Parent() const noexcept { return static_cast<THtXMLNode*>(FParent); }
  void SetParentPointer(THtXMLNode* AParent) noexcept {
    FParent = AParent;
    NoteNodeTreeChanged();
  }
  String LocalName() const;
  String Prefix() const;
  TObject* TagObject() const noexcept { return FTagObject; }
  void SetTagObject(TObject* Value) noexcept { FTagObject = Value; }
  // The stored processing instructions (nullptr until the first one).
  TStringList* ProcessingInstructins() const noexcept { return FProcessingInstructions.get(); }
  Boolean PreserveSpace() const noexcept { return FPreserveSpace; }

  // --- Processing instructions ----------------------------------------------------------------------------------
  void AddProcessingInstruction(const String& PI);
  String GetPIAttribute(const String& PIName, const String& AttrName) const;

  // --- Object and record serialisation (object_serialisation.cpp) --------------------------------------------
  // O written into this node (AsChild False) or into a new child TagName; returns the node written into.
  THtXMLNode* AddObject(const TObject* O, const String& TagName = String(), bool AsChild = true,
                        bool ClassProp = false, bool UpperCaseName = false);
  // The record at R, described by its registered type RecTypeInfo.
  THtXMLNode* AddRecord(const void* R, const TTypeInfo* RecTypeInfo, const String& TagName = String(),
                        bool AsChild = true, bool ClassProp = false);

  // --- Output (xml_output.cpp) ----------------------------------------------------------------------------------
  String Code();
  String XML() { return Code(); }
  String FormattedCode();
  UTF8String UTF8Code(Boolean AddHeader);
  UTF8String UTF8FormattedCode(Boolean AddHeader);
  String InnerCode();
  void SaveToFileANSI(const String& FileName);
  void SaveToFileUTF8(const String& FileName);
  void SaveToFileUTF8Format(const String& FileName);
  // Copies Source's attributes, children and tag (Source must not be this node or below it).
  void Assign(const THtXMLNode* Source);

  // Writers of one node, for subclasses and the output routines.
  void FastCode(TFastString& FS) const;
  void FastFormattedCode(TFastString& FS, Integer Depth) const;
  void FastUTF8Code(TFastRawString& FS) const;
  void FastUTF8FormattedCode(TFastRawString& FS, Integer Depth) const;

  // True when the node was read from a JSON array.
  Boolean FIsArray = false;

 protected:
  Boolean FPreserveSpace = false;

 private:
  void ReadJSONValue(THtJSONParser& P);
  THtXMLNode* NewChild(const String& ATag);
  // A new last child of the class, without a tag yet.
  THtXMLNode* AttachNewChild(THtNodeClass NodeClass);

  TObject* FTagObject = nullptr;
  std::unique_ptr<TStringList> FProcessingInstructions;
};

// True when Name is an XML name without ":" (a name JSON members keep as they are).
bool IsXMLName(StringView Name);
// The safe form of a JSON member name as an XML name (see the header comment).
String SafeXMLName(StringView Name);

}  // namespace ht

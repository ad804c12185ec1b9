// The markup node tree. THtNode is the base of every node of every tree (HTML, XML, styled nodes, elements);
// THtmlNode adds HTML parsing and output and the class, style and id shortcuts.
//
// Ownership: a node owns its child list and its attribute list, both created on first use; freeing a node frees
// its whole subtree. A node is destroyed through its parent's DeleteChild (or by the owner of a root); a node that
// is to live on elsewhere is taken out with RemoveItem and attached again with AddNode or Insert. The owning child
// list keeps every FNextSibling in list order; view lists (query results) own nothing and leave the links alone.
//
// Nodes are created through class references (THtNodeClass): a tree asks its root, through GetElementClass, which
// class to make for a tag, so classes of the layers above appear in trees without this layer knowing them.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/color_values.h"
#include "base/small_blocks.h"
#include "markup/attributes.h"
#include "markup/html_parser.h"
#include "markup/html_tokenizer.h"
#include "markup/node_list.h"
#include "markup/node_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class TFastString;
class THtAttributes;
class THtmlParser;
class THtNode;
class THtmlNode;
class THtNodeList;

// The metaclass of node classes: creates a node of the class (the virtual constructor of the data model).
class THtNodeMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtNode> CreateNode() const;  // raises EAbstractError here
};

template <class T>
class THtNodeMetaImpl : public TClassMetaImpl<T, THtNodeMeta> {
 public:
  using TClassMetaImpl<T, THtNodeMeta>::TClassMetaImpl;
  using THtNodeMeta::Create;
  std::unique_ptr<THtNode> CreateNode() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return Construct<T>();
    else
      this->RaiseAbstract();
  }
};

using THtNodeClass = const THtNodeMeta*;

// Reports each node a walk finds; leaving ContinueFlag False stops the walk.
using THtNodeProcRef = std::function<void(THtNode* Node, bool& ContinueFlag)>;

// The kind of item a node was built from, kept in one byte (the node stays compact); reads and assigns as a
// THTMLTokenType.
class TNodeTagType {
 public:
  constexpr TNodeTagType(THTMLTokenType v = htUnknown) noexcept : FValue(static_cast<Byte>(v)) {}  // NOLINT
  constexpr operator THTMLTokenType() const noexcept { return static_cast<THTMLTokenType>(FValue); }  // NOLINT

 private:
  Byte FValue;
};

#ifndef NDEBUG
// Reports a broken ownership rule of the tree (debug builds) and stops the program.
[[noreturn]] void NodeTreeMisuse(const char* what);
#endif

// A node's attribute list and its text, in one word (most nodes have one of the two, many neither): the word points
// to the attribute list, to a pool block holding the text, or, for a node with both, to a pool block holding the
// two pointers. The list and the text each keep their address from the moment they are made until the node goes,
// whatever happens to the other: references to the text or to attribute values survive the other one's arrival.
class TNodeData {
 public:
  TNodeData() noexcept = default;
  ~TNodeData() { Reset(); }
  TNodeData(const TNodeData&) = delete;
  TNodeData& operator=(const TNodeData&) = delete;

  THtAttributes* Attributes() const noexcept {
    switch (FBits & kKindMask) {
      case kList: return reinterpret_cast<THtAttributes*>(FBits);
      case kBoth: return Pair()->Attributes;
      default: return nullptr;
    }
  }
  // The text; nullptr when none was ever stored.
  String* Text() const noexcept {
    switch (FBits & kKindMask) {
      case kText: return &reinterpret_cast<TText*>(FBits & ~kKindMask)->Value;
      case kBoth: return &Pair()->Text->Value;
      default: return nullptr;
    }
  }
  // The text made on first use.
  String& EnsureText();
  // Puts Value in place of the attribute list and gives the old list back.
  std::unique_ptr<THtAttributes> ExchangeAttributes(std::unique_ptr<THtAttributes> Value);
  // Frees the attribute list, then the text.
  void Reset() noexcept;
  // The block the word points to (for prefetching ahead of a free).
  const void* Block() const noexcept { return reinterpret_cast<const void*>(FBits & ~kKindMask); }

 private:
  struct TText : TPooled {
    String Value;
  };
  struct TPair : TPooled {
    THtAttributes* Attributes;
    TText* Text;
  };
  static constexpr uintptr_t kList = 0, kText = 1, kBoth = 2, kKindMask = 3;
  TPair* Pair() const noexcept { return reinterpret_cast<TPair*>(FBits & ~kKindMask); }

  uintptr_t FBits = 0;
};

// A counter that moves whenever a node of any tree gets another parent, or a styled node another style object:
// what is worked out by walking parent links (the nearest ancestor's style that declares a property) is kept only
// while it stands still. Safe to read and move from any thread.
UInt64 NodeTreeVersion() noexcept;
void NoteNodeTreeChanged() noexcept;

// Nodes of every class take their memory from the small-block pool (base/small_blocks.h).
class THtNode : public TObject, public TPooled {
  HT_DECLARE_CLASS_META(THtNode, TObject, THtNodeMeta, THtNodeMetaImpl)

 public:
  THtNode() = default;
  ~THtNode() override;

  // Makes a detached node of the given class (its constructor, then AfterConstruction).
  static std::unique_ptr<THtNode> NewNode(THtNodeClass NodeClass);

  // --- Properties -------------------------------------------------------------------------------------------
  const String& Tag() const noexcept { return FTag.Str(); }
  const THtName& TagName() const noexcept { return FTag; }
  // Stores the tag exactly; the hash is that of the tag with A-Z lowered.
  void SetTag(StringView Value);
  void SetTag(const THtName& Value);
  Integer TagHash() const noexcept { return FTag.LowerHash(); }
  const String& Content() const noexcept {
    const String* text = FData.Text();
    return text ? *text : THtName::EmptyString();
  }
  // Writes a node's content without the SetContent hook (re-decoding text that is already there).
  static void StoreContent(THtNode* Node, String Value) { Node->WriteContent(std::move(Value)); }
  THtNode* Parent() const noexcept { return FParent; }
  THtNodeList* Nodes() { return GetNodes(); }
  THtNodeList* ChildNodeList() const noexcept { return FNodes.get(); }
  THtAttributes* Attributes() const noexcept { return FData.Attributes(); }
  Integer Count() const noexcept { return FNodes ? FNodes->Count() : 0; }

  // --- Virtual operations, in slot order ----------------------------------------------------------------------
  // The child list, created on first use as an owning, not reference-counted list.
  virtual THtNodeList* GetNodes();
  virtual void SetParent(THtNode* Value);
  virtual void SetContent(const String& Value);
  // Called by the node set's Each once per node; the script layer gives it meaning.
  virtual void ExecFunction(TObject* Func);
  // Called after SetAttr or SetAttribute changed an attribute; styled nodes restyle themselves.
  virtual void AttributeWritten() {}
  // Orders this node against Other for the node set's SortElements; 0 here.
  virtual Integer CompareWith(TObject* Compare, THtNode* Other);
  // The class to create for Tag: ARoot's answer when given, else the root's; a parentless node answers its own.
  virtual THtNodeClass GetElementClass(const String& Tag, THtNode* ARoot = nullptr);
  // A new last child of NodeClass; the parent is written directly, without the SetParent hook.
  virtual THtNode* CreateChild(THtNodeClass NodeClass);
  // (The constructor slot of the data model is the C++ constructor plus AfterConstruction.)
  virtual std::unique_ptr<THtAttributes> CreateAttributes();
  // A new last child of NodeClass, attached through the SetParent hook.
  virtual THtNode* AddChild(THtNodeClass NodeClass);
  // Removes and frees a child; raises Exception "Child node not found" when E is not a child.
  virtual void DeleteChild(THtNode* E);
  // Selector query over the subtree: a new view list the caller owns; none here.
  virtual std::unique_ptr<THtNodeList> GetJQueryList(const String& Query, bool FirstOnly);
  // The node's content followed by the text of its subtree.
  virtual String TextContent();
  // Walks what TextContent joins, in order, without building the text: this node's content, then for each child
  // its content and, when the child has a tag, its own children in the same way. Piece sees the content of every
  // node walked (empty or not) and returns False to stop the walk.
  void TextPieces(const std::function<bool(const String& Content)>& Piece) const;
  // Sets or inserts an attribute; True when something changed.
  virtual bool SetAttribute(const String& Name, const String& Value);

  // --- Path queries (the path language of xpath.h) -------------------------------------------------------------
  // A new reference-counted view of the matches in walk order; Current (or this node) is what "current" means.
  IHtNodeListPtr XPath(const String& Path, bool FirstOnly = false, THtNode* Current = nullptr);
  // Calls Proc for every match; Proc clears its flag to stop, and must not change the walked tree.
  void XPath(const String& Path, const THtNodeProcRef& Proc);
  // The text value the path selects; empty when nothing matches.
  String XPathValue(const String& Path, THtNode* Current = nullptr);

  // --- Attaching and moving -----------------------------------------------------------------------------------
  // Appends an existing, detached node as the last child (the caller detaches it first); returns Node.
  THtNode* AddNode(THtNode* Node);
  // Swaps the positions of two children.
  void Exchange(THtNode* Node1, THtNode* Node2);
  // Moves OldNode to the index NewNode has before the move.
  void MoveNode(THtNode* OldNode, THtNode* NewNode);

  // --- Navigation (tags compare exactly) ----------------------------------------------------------------------
  THtNode* GetNode(Integer Index) const;
  THtNode* NextSibling() const noexcept { return FNextSibling; }
  THtNode* PreviousSibling() const;
  THtNode* NextNode() const;
  THtNode* PreviousNode() const;
  THtNode* Last();
  THtNode* LastChild() const;
  THtNode* FirstChildTag() const;
  THtNode* LastChildTag() const;
  THtNode* Root();
  THtNode* UpTo(StringView ATag) const;
  THtNode* UpTo(std::initializer_list<StringView> ATags) const;
  bool HasAsParent(const THtNode* E) const;
  bool HasParentTag(StringView ATag) const;
  String Path() const;
  Integer TagIndex() const;
  Integer ChildIndex() const;
  Integer NodeIndex() const;

  // Walks up from this node (stopping at nil, at a node that is its own parent and at Stop, which is not
  // examined): the child on the path of the first node whose tag is one of Tags; nil when this node matches or
  // nothing does.
  THtNode* ChildBelowTag(std::initializer_list<StringView> Tags, const THtNode* Stop) const;
  // The first node from this one up whose tag is one of Tags; without CrossTables a table part ends the walk.
  THtNode* AncestorWithTag(std::initializer_list<StringView> Tags, const THtNode* Stop, bool CrossTables) const;

  // --- Attributes (the list is created on first use) ----------------------------------------------------------
  const String& GetAttribute(StringView Name) const;
  // As SetAttribute, without result and without the hook (the styled node's reactions do not run).
  void SetAttr(const String& Name, const String& Value);
  bool HasAttribute(StringView AttrName) const;
  bool HasAttributeValue(StringView AttrName, StringView AttrValue) const;
  void CopyAttributesFrom(const THtNode* Source);

  // Typed attributes: numbers, flags, dates and times as text in the C locale ("." as decimal point).
  Integer GetAttrI(StringView AttrName) const;  // raises EConvertError for text that is not an integer
  void SetAttrI(const String& AttrName, Integer AttrValue);
  Double GetAttrF(StringView AttrName) const;
  Double GetFloat(StringView AttrName) const { return GetAttrF(AttrName); }
  void SetAttrF(const String& AttrName, Double AttrValue);  // at most two decimals
  void SetFloat(const String& AttrName, Double Value);      // up to 15 significant digits
  bool GetAttrB(StringView AttrName) const;                 // "1", "true" or "on"
  void SetAttrB(const String& AttrName, bool AttrValue);
  TDateTime GetDate(StringView AttrName) const;
  TDateTime GetTime(StringView AttrName) const;
  TDateTime GetDateTime(StringView AttrName) const;
  void SetDate(const String& AttrName, TDateTime Value);
  void SetTime(const String& AttrName, TDateTime Value);
  void SetDateTime(const String& AttrName, TDateTime Value);

  // --- Queries ------------------------------------------------------------------------------------------------
  THtNode* FindNode(StringView NodeName) const;
  THtNode* FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const;
  THtNode* NodebyAttr(StringView AttrName, StringView AttrValue) const;
  THtNode* NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const;
  THtNode* NodebyName(StringView NodeName) const;
  THtNode* NodebyNameIndex(StringView AName, Integer Index) const;
  Integer Countof(StringView ATag) const;

 protected:
  // For subclasses that take a parser's attribute list over or replace the child list (content setters).
  void SetAttributesList(std::unique_ptr<THtAttributes> Value);
  std::unique_ptr<THtNodeList> ReplaceNodesList(std::unique_ptr<THtNodeList> Value);
  THtAttributes* EnsureAttributes();
  // Stores the content without the SetContent hook; an empty value on a node without text makes none.
  void WriteContent(String Value);
  // The content for appending to, made on first use.
  String& ContentForWrite() { return FData.EnsureText(); }
  // Takes every child out of the child list without freeing it (links cleared), appending them to Out in order.
  void TakeChildren(std::vector<THtNode*>& Out);

 private:
  friend class THtNodeList;
  void FreeChildList() noexcept;
  void TagChanging() noexcept;

  THtName FTag;

 public:
  // The item kind the node was built from (htIdent element, htString text, htComment ...).
  TNodeTagType TagType = htUnknown;

 private:
  // Set while the node sits in an owning list; catches a node freed while still listed, or listed twice.
  bool FListed = false;

 protected:
  std::unique_ptr<THtNodeList> FNodes;
  // The attribute list (created on first use) and the content.
  TNodeData FData;
  THtNode* FNextSibling = nullptr;
  THtNode* FParent = nullptr;
};

class THtmlNode : public THtNode {
  HT_DECLARE_CLASS(THtmlNode, THtNode)

 public:
  THtmlNode() = default;

  // A node of Cls (its own construction runs), then the tag; TagType htIdent for a non-empty tag.
  static std::unique_ptr<THtmlNode> CreateTagged(const THtNodeMeta* Cls, const String& ATag);
  static std::unique_ptr<THtmlNode> CreateTagged(const String& ATag) { return CreateTagged(ClassRef(), ATag); }

  THtmlNode* Parent() const noexcept { return static_cast<THtmlNode*>(FParent); }
  THtmlNode* GetNode(Integer Index) const;

  // Properties over the hooks below and the attribute accessors.
  String InnerHTML() { return GetInnerHTML(); }
  String OuterHTML() { return GetOuterHTML(); }
  String InnerText() { return GetInnerText(); }
  String RawInnerText() { return GetRawInnerText(); }
  const String& Id() const { return GetAttribute(u"id"); }
  void SetId(const String& Value) { SetAttr(u"id", Value); }
  const String& StyleClass() const { return GetAttribute(u"class"); }
  const String& SelfStyle() const { return GetAttribute(u"style"); }

  // --- Virtual operations, in slot order (after the fourteen of THtNode) --------------------------------------
  // Builds this node's content from the parser.
  virtual THtNode* InternalParse(THtmlParser* HP);
  virtual void AfterParse();
  virtual String GetInnerHTML();
  virtual void SetInnerHTML(const String& Value);
  virtual String GetOuterHTML();
  virtual void SetOuterHTML(const String& Value);
  // A non-empty value is stored with SetAttribute; an empty one removes "class".
  virtual void SetStyleClass(const String& Value);
  // Which open element a new start tag closes.
  virtual THtNode* FindAutoCloseParent(const String& Tag, THtNode* Stop);
  // Stores "style" with SetAttribute (an empty value too).
  virtual void SetSelfStyle(const String& Value);
  virtual String GetInnerText();
  virtual void SetInnerText(const String& Value);
  virtual String GetRawInnerText();
  virtual bool CaseInsensitive();
  virtual void Parse(const String& HTML);
  virtual void FastInnerHTML(TFastString& FS);
  virtual void FastInnerText(TFastString& FS);
  virtual void FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock);
  // Takes the parser's attribute list over.
  virtual void ParseAttributes(THtmlParser* HP);
  // Moves all children, in order, into the parent directly before (ABefore) or after this node.
  virtual void MoveChildrentoParent(bool ABefore);
  virtual THtmlNode* AddHTML(const String& HTML);
  virtual void CSS(const String& Value);
  virtual void AddClass(const String& CSSClass);
  virtual void RemoveClass(const String& CSSClass);
  virtual bool HasClass(const String& CSSClass);
  // The body a body start tag met directly in this node's content carries on, having taken the tag's attributes;
  // nil (here) makes the tag a new element. A document keeps the one body it holds instead of building another
  // only to merge it afterwards.
  virtual THtmlNode* BodyToContinue(THtmlParser* HP);

  // Parses the attribute text s as if it stood inside a start tag.
  void ParseAttributes(const String& s);
  // The first descendant with that tag, as an HTML node (EInvalidCast for a node of another family).
  THtmlNode* FindNode(StringView NodeName) const;

  void ToggleClass(const String& CSSClass);
  // Moves every child except E into E's list from Index on (-1: after E's last child), keeping their order.
  void MoveChildrento(THtmlNode* E, Integer Index);
  Integer AbsoluteTagIndex();
  // Numbers this node and every node after it in document order in the attribute "_id".
  void EnumerateElements();
  // Decodes again, in the given encoding, all text stored in this subtree (a charset declaration met mid-parse).
  void RecodeText(THtmlEncoding Encoding, Integer Codepage);

  static String HTMLtoText(const String& HTML);
  static void SetThemeColorPrc(TThemeColorProc Proc);
  static TThemeColorProc ThemeColorPrc();
};

// Inline: the layout and style passes walk children by index in their innermost loops.
inline THtNode* THtNodeList::GetNode(Integer Index) const { return static_cast<THtNode*>(THtObjectList::Get(Index)); }
inline THtNode* THtNode::GetNode(Integer Index) const { return FNodes ? FNodes->GetNode(Index) : nullptr; }

}  // namespace ht

/*
 * Builds XML trees from XML text, files and JSON text, and edits, queries and copies them. File
 * bytes are first decoded to UTF-16 and then take the same path as a text: ParseXMLText moves to
 * the root element, and ReadXML recurses with one shared parser whose nesting counter bounds the
 * depth. ReadJSONValue likewise recurses over one shared tokenizer and must be entered with the
 * first token of a value current. An element's text may lie in its own content or in children with
 * an empty tag, so Value and SetValue consider both places. Code here that sets a parent pointer
 * also calls NoteNodeTreeChanged.
 */
#include "markup/xml_node.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/files.h"
#include "markup/attributes.h"
#include "markup/json_reader.h"
#include "markup/node_list.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

HT_DEFINE_CLASS(THtXMLNode)

std::unique_ptr<THtXMLNode> THtXMLNodeMeta::CreateXML(String) const { RaiseAbstract(); }

namespace {

// Everything up to U+0020 counts as blank, control characters included; a no-break space (U+00A0)
// does not. Empty text is blank.
bool IsBlank(StringView s) {
  for (Char c : s)
    if (c >= 33) return false;
  return true;
}

// Whether a tag's attributes hold xml:space: a pass over its few names is cheaper than the search for it, which only
// the rare tag that has it needs.
bool NamesXMLSpace(const THtAttributes& List) {
  for (const THtAttribute& a : List)
    if (a.Name.View() == u"xml:space") return true;
  return false;
}

// Keeps the reader's nesting counter in step, also when a level is left by an exception.
class TDepthGuard {
 public:
  explicit TDepthGuard(Integer& ACounter) : FCounter(ACounter) { ++FCounter; }
  ~TDepthGuard() { --FCounter; }
  // A copy would lower the counter a second time without having raised it.
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  Integer& FCounter;
};

// The start characters of XML names, without ":". Surrogate values fall in none of the ranges, so
// an unpaired surrogate is refused.
bool IsNameStart(char32_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Walks Name by code points; calls f(codePoint, unitCount, isFirst) and stops when f answers false.
template <class F>
bool EachCodePoint(StringView Name, F f) {
  for (size_t i = 0; i < Name.size();) {
    char32_t c = Name[i];
    size_t n = 1;
    if (IsHighSurrogate(Name[i]) && i + 1 < Name.size() && IsLowSurrogate(Name[i + 1])) {
      // For example, the units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An
      // unpaired surrogate skips this branch and is passed on as its own value with a count of 1.
      c = 0x10000 + ((char32_t(Name[i]) - 0xD800) << 10) + (Name[i + 1] - 0xDC00);
      n = 2;
    }
    // The fourth argument is the index in Name of the code point's first unit, so that a caller
    // can copy or escape the original units.
    if (!f(c, n, i == 0, i)) return false;
    i += n;
  }
  return true;
}

// The code page named by the encoding declaration at the start of XML bytes ("<?xml ... encoding="..."?>"), 0 when
// there is none or the name is not known.
Integer DeclaredXMLCodePage(std::string_view Bytes) {
  // The declaration is searched as plain ASCII bytes, so it is found only in encodings that write
  // ASCII characters as single bytes.
  if (Bytes.substr(0, 5) != "<?xml") return 0;
  const size_t end = Bytes.find("?>");
  if (end == std::string_view::npos) return 0;
  const std::string_view decl = Bytes.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return 0;
  size_t i = decl.find_first_of("\"'", at);
  if (i == std::string_view::npos) return 0;
  // Either quote may open the name, and the same one must close it: encoding='Windows-1251' gives
  // "windows-1251", lower-cased for the lookup.
  const char quote = decl[i++];
  const size_t close = decl.find(quote, i);
  if (close == std::string_view::npos) return 0;
  String name;
  for (char c : decl.substr(i, close - i)) name += static_cast<Char>(AsciiLower(static_cast<unsigned char>(c)));
  return THtmlParser::CharsettoCodepage(name);
}

// Text of a file's bytes by its byte-order mark or the asked encoding.
String DecodeXMLFileBytes(const RawByteString& bytes, THtmlEncoding Encoding) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Reads the first three bytes without a length check; ParseFile refuses shorter files before it
  // calls this.
  const bool utf8Mark = b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF;
  // An asked UTF-8 is settled here, before the UTF-16 marks are looked at. The three bytes of a
  // UTF-8 mark are skipped so that they do not turn into a character ahead of the first tag.
  if (Encoding == heUTF8 || utf8Mark) return Utf8ToUtf16(std::string_view(bytes).substr(utf8Mark ? 3 : 0));
  const auto utf16 = [&](size_t from, bool bigEndian) {
    String s;
    s.reserve((bytes.size() - from) / 2);
    // Two bytes make one unit: 3C 00 in little-endian order is U+003C, "<". A single byte left
    // over at the end is dropped.
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
      s += bigEndian ? Char((b(i) << 8) | b(i + 1)) : Char(b(i) | (b(i + 1) << 8));
    return s;
  };
  if (b(0) == 0xFF && b(1) == 0xFE) return utf16(2, false);
  if (b(0) == 0xFE && b(1) == 0xFF) return utf16(2, true);
  if (Encoding == heUTF16 || b(0) == 0) return utf16(0, false);
  // No mark: the encoding the declaration names, else UTF-8, XML's default; bytes that are no UTF-8 at all are
  // taken as the system code page.
  const Integer declared = DeclaredXMLCodePage(bytes);
  // A declared UTF-8 is left to the strict attempt below, as is a declared code page that the
  // system does not have.
  if (declared != 0 && declared != static_cast<Integer>(CP_UTF8) && IsValidCodePage(static_cast<Cardinal>(declared)))
    return CodePageToString(bytes, static_cast<Cardinal>(declared));
  if (std::optional<String> text = Utf8ToUtf16Strict(bytes)) return std::move(*text);
  // Reached only by bytes that are not valid UTF-8. If the declaration names UTF-8 they are still
  // converted as UTF-8, by the conversion that does not refuse them, rather than read in the
  // system code page.
  return declared == static_cast<Integer>(CP_UTF8) ? Utf8ToUtf16(bytes) : SystemCodePageToString(bytes);
}

}  // namespace

bool IsXMLName(StringView Name) {
  if (Name.empty()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {  // the common case: ASCII letters, digits, "_", "-", "."
    const Char c = Name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') continue;
    if (i > 0 && ((c >= '0' && c <= '9') || c == '-' || c == '.')) continue;
    // Any other ASCII character is refused at once, among them ":" and a digit, "-" or "." in
    // first place.
    if (c < 0x80) return false;
    // The walk restarts at unit i, so its "first" is the start of the name only when i is 0. In
    // "aé" the second letter is reported as first but has to be tested as a following character.
    return EachCodePoint(Name.substr(i), [i](char32_t cp, size_t, bool first, size_t) {
      return first && i == 0 ? IsNameStart(cp) : IsNameChar(cp);
    });
  }
  return true;
}

namespace {

bool IsHex(Char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A "_" that, written as it is, would read as the start of an escape: "_x", four hexadecimal digits and "_".
bool StartsEscapeForm(StringView Name, size_t i) {
  // The form is seven units long, as in "_x0020_"; the length test comes first because it keeps
  // the reads at i + 1 to i + 6 inside the name.
  if (i + 7 > Name.size() || Name[i] != '_' || Name[i + 1] != 'x' || Name[i + 6] != '_') return false;
  for (size_t k = 2; k < 6; ++k)
    if (!IsHex(Name[i + k])) return false;
  return true;
}

// Names beginning with "xml" (any case) are reserved; "xmlns" would even declare a namespace.
bool StartsReserved(StringView Name) {
  // Setting bit 0x20 lower-cases an ASCII letter. Only "X" and "x" become "x" this way, and the
  // same holds for the other two letters, so no other character is mistaken for them.
  return Name.size() >= 3 && (Name[0] | 0x20) == 'x' && (Name[1] | 0x20) == 'm' && (Name[2] | 0x20) == 'l';
}

// Four digits hold any UTF-16 unit, so the escape has a fixed length: ":" becomes "_x003A_".
void AppendEscapedUnit(String& out, Char c) {
  out += u"_x";
  out += IntToHex(c, 4);
  out += u'_';
}

}  // namespace

String SafeXMLName(StringView Name) {
  if (Name.empty()) return u"_";
  // The quick way out for names that need no change. Any "_x" sends the name through the loop,
  // where StartsEscapeForm decides whether it really looks like an escape: "a_xb" comes out
  // unchanged.
  if (IsXMLName(Name) && !StartsReserved(Name) && Name.find(u"_x") == StringView::npos) return String(Name);
  const bool reserved = StartsReserved(Name);
  String out;
  out.reserve(Name.size() + 8);
  EachCodePoint(Name, [&](char32_t c, size_t n, bool first, size_t i) {
    // Both cases stand on a single ASCII unit, an "x" or a "_", so escaping one unit is enough.
    // "xmlns" becomes "_x0078_mlns", and "_x0020_" becomes "_x005F_x0020_".
    if ((first && reserved) || StartsEscapeForm(Name, i)) {
      AppendEscapedUnit(out, Name[i]);  // a literal "_x0020_" or "xmlns" never reads like an escaped name
    } else if (first ? IsNameStart(c) : IsNameChar(c)) {
      out.append(Name.substr(i, n));
    } else {
      // A code point outside the BMP is escaped as its two surrogates, each in a form of its own:
      // U+F0000 gives "_xDB80__xDC00_".
      for (size_t k = 0; k < n; ++k) AppendEscapedUnit(out, Name[i + k]);
    }
    return true;
  });
  return out;
}

// ---- Construction ---------------------------------------------------------------------------------------------

THtXMLNode::~THtXMLNode() = default;

std::unique_ptr<THtXMLNode> THtXMLNode::CreateXMLNode(THtNodeClass NodeClass) {
  std::unique_ptr<THtNode> node = NodeClass->CreateNode();
  // The class is checked while the unique_ptr still owns the node, so a node of a wrong class is
  // freed when this raises, and the static_cast below is reached only by XML nodes.
  if (!node->InheritsFrom(ClassRef())) throw EInvalidCast(String(u"Invalid class typecast"));
  return std::unique_ptr<THtXMLNode>(static_cast<THtXMLNode*>(node.release()));
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateWithTag(const String& XML, TObject* ATagObject) {
  std::unique_ptr<THtXMLNode> node = Create();
  // Kept as a bare pointer: the node does not free this object.
  node->FTagObject = ATagObject;
  node->ParseXMLText(XML);
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromName(const String& AName, const String& AValue,
                                                       THtXMLNode* AParent) {
  std::unique_ptr<THtXMLNode> node = Create();
  node->SetTag(AName);
  StoreContent(node.get(), AValue);
  node->FParent = AParent;
  NoteNodeTreeChanged();
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromFile(const String& FileName, THtmlEncoding Encoding) {
  std::unique_ptr<THtXMLNode> node = Create();
  node->ParseFile(FileName, Encoding);
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreatefromJSON(const String& JSON, Integer) {
  std::unique_ptr<THtXMLNode> node = Create();
  node->ParseJSONText(JSON);
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreatefromJSON(String&& JSON, Integer) {
  std::unique_ptr<THtXMLNode> node = Create();
  node->ParseJSONText(std::move(JSON));
  return node;
}

THtNodeClass THtXMLNode::GetElementClass(const String&, THtNode*) { return THtXMLNode::ClassRef(); }

std::unique_ptr<THtAttributes> THtXMLNode::CreateAttributes() {
  std::unique_ptr<THtAttributes> list = THtNode::CreateAttributes();
  list->CaseSensitive = true;
  return list;
}

// ---- Reading XML ----------------------------------------------------------------------------------------------

void THtXMLNode::ParseXMLText(String XML) {
  THtmlParser hp(std::move(XML), true);
  hp.SetCaseSensitive(true);
  // Instructions ahead of the root are kept on this node. The first start tag makes this node the
  // root element, and the loop ends with it, so text after the root is not read.
  while (hp.NextItem()) {
    if (hp.TagType == htDirective && hp.Tag.empty()) {
      AddProcessingInstruction(hp.Value);
    } else if (hp.TagType == htIdent && !hp.Tag.empty() && !hp.IsCloseTag) {
      // The nesting limit counts from the root, which is entered at level 0.
      hp.FStackLevel = 0;
      ReadXML(&hp);
      break;
    }
  }
}

void THtXMLNode::ReadXML(THtmlParser* HP) {
  // Tested before the guard raises the counter: the root enters with 0 and the deepest allowed
  // element with MaxXMLDepth - 1. The guard then lowers the counter on each way out, so siblings
  // do not add up.
  if (HP->FStackLevel >= MaxXMLDepth)
    throw EHtXML(u"XML contains too many nested elements (more than " + IntToStr(MaxXMLDepth) + u")");
  TDepthGuard level(HP->FStackLevel);
  SetTag(HP->TagName());
  TagType = HP->TagType;
  if (HP->Attributes && HP->Attributes->Count() > 0) {
    SetAttributesList(HP->TakeAttributes());
    // This list comes from the parser and not from CreateAttributes, so the flag has to be set
    // here as well.
    Attributes()->CaseSensitive = true;
    FPreserveSpace = NamesXMLSpace(*Attributes()) && HasAttributeValue(u"xml:space", u"preserve");
  }
  // An element such as <a/> has no end tag to wait for; reading on would take its following
  // siblings as children.
  if (HP->TagClosed) return;
  while (HP->NextItem()) {
    if (HP->IsCloseTag) {
      if (HP->Tag == Tag()) return;
      throw EHtXML(u"Tag order error: /" + Tag() + u" expected, /" + HP->Tag + u" found at position " +
                   IntToStr(HP->StartPos));
    }
    const THTMLTokenType kind = HP->TagType;
    if (HP->Tag.empty() && (kind == htIdent || kind == htSpace || kind == htString)) {
      // Blank text between elements makes no child; it is appended to this element's own content.
      // Under xml:space="preserve" it is handled like any other text.
      if ((kind == htSpace || IsBlank(HP->Value)) && !FPreserveSpace) {
        ContentForWrite() += HP->Value;
        continue;
      }
      // The first text of an element without children becomes its own content, which saves a node
      // in the common case. Later text becomes a child with an empty tag: <a>x<b/>y</a> gives
      // content "x" and the children b and "y".
      if ((!FNodes || FNodes->Count() == 0) && Content().empty()) {
        WriteContent(HP->Value);
        continue;
      }
    }
    // An element child is made of the class this node answers for its tag (formula elements, for instance, map
    // tags to classes of their own); text, comments and instructions of the class for the empty tag.
    THtXMLNode* child = AttachNewChild(GetElementClass(HP->Tag));
    child->TagType = kind;
    if (kind == htDirective && HP->Value.compare(0, 4, u"xml ") == 0 &&
        LowerCase(HP->Value).find(u"utf-8") != String::npos)
      HP->ChangeEncoding(heUTF8, 0);
    // The child reads up to and including its own end tag, so the next item seen by this loop is
    // what follows the child.
    if (!HP->Tag.empty())
      child->ReadXML(HP);
    else
      StoreContent(child, HP->Value);
  }
}

THtXMLNode* THtXMLNode::NewChild(const String& ATag) {
  THtXMLNode* child = AttachNewChild(GetElementClass(ATag));
  if (!ATag.empty()) child->SetTag(ATag);
  return child;
}

THtXMLNode* THtXMLNode::AttachNewChild(THtNodeClass NodeClass) {
  std::unique_ptr<THtXMLNode> child = CreateXMLNode(NodeClass);
  child->FParent = this;
  NoteNodeTreeChanged();
  // Ownership passes to the child list; the unique_ptr lets go only after Add has returned, so the
  // child is freed if Add raises.
  GetNodes()->Add(child.get());
  return child.release();
}

void THtXMLNode::ParseFile(const String& FileName, THtmlEncoding Encoding) {
  String text;
  {  // the file's bytes are let go before the reading: a large file is not held as bytes, text and tree at once
    const RawByteString bytes = LoadFileToRawString(FileName);
    // The decoder looks at the first three bytes for a byte-order mark, so there must be at least
    // three.
    if (bytes.size() < 3) throw EHtXML(u"Incorrect XML file " + FileName);
    text = DecodeXMLFileBytes(bytes, Encoding);
  }
  ParseXMLText(std::move(text));
}

// ---- Reading JSON ---------------------------------------------------------------------------------------------

namespace {
[[noreturn]] void RaiseJSON(const char16_t* Message) { throw EHtJSONParserException(String(Message)); }
}  // namespace

void THtXMLNode::ParseJSONText(String&& JSON) {
  THtJSONParser P(std::move(JSON));
  if (!P.Tokenizer || !P.Tokenizer->NextNSToken()) RaiseJSON(u"JSON is empty");
  ReadJSONValue(P);
  THtJSONTokenizer& T = *P.Tokenizer;
  // Noted before the next call replaces the current token.
  const THtJSONTokenType last = T.Token.CType;
  if (T.NextNSToken()) {
    if (T.Token.CType != jtComment) RaiseJSON(u"JSON is not terminated properly");
  } else if (last == jtComma || last == jtColon || last == jtObjectStart || last == jtArrayStart) {
    RaiseJSON(u"JSON is not terminated properly");
  }
}

// Fills this node from the value whose first token is current, and returns with its last token
// current: the scalar itself or the closing bracket. Each caller moves on from there, so a change
// that reads one token more or less here breaks the loops below.
void THtXMLNode::ReadJSONValue(THtJSONParser& P) {
  THtJSONTokenizer& T = *P.Tokenizer;
  FIsArray = T.Token.CType == jtArrayStart;
  if (T.Token.CType == jtValue || T.Token.CType == jtString || T.Token.CType == jtNumber) {
    SetValue(T.Token.Name);
    return;
  }
  const bool isArray = FIsArray;
  if (!T.NextNSToken()) RaiseJSON(u"Incorrect JSON, token expected.");
  // P.Depth counts the levels already open, so a level is entered with 0 to MaxJSONDepth. No guard
  // lowers it after an exception, because P belongs to ParseJSONText and goes with it.
  if (P.Depth > MaxJSONDepth) RaiseJSON(u"JSON contains too many nested nodes");
  ++P.Depth;
  if (isArray) {
    // Only a node without a name gets this one, such as the root; a member's node already carries
    // the member's name. [1,{"a":2}] becomes array with the children value and object.
    if (Tag().empty()) SetTag(u"array");
    // An empty array ends here at once, since its closing bracket is already the current token.
    while (T.Token.CType != jtArrayEnd) {
      switch (T.Token.CType) {
        case jtObjectStart:
          Add(u"object")->ReadJSONValue(P);
          break;
        case jtArrayStart:
          Add(u"array")->ReadJSONValue(P);
          break;
        case jtValue:
        case jtString:
        case jtNumber:
          Add(u"value")->SetValue(T.Token.Name);
          break;
        default:
          RaiseJSON(u"Incorrect JSON, token expected.");
      }
      if (!T.NextNSToken()) RaiseJSON(u"Incorrect JSON, token expected.");
      if (T.Token.CType == jtComma) {
        // A comma must be followed by another element: "[1,]" is refused.
        if (!T.NextNSToken() || T.Token.CType == jtArrayEnd) RaiseJSON(u"Incorrect JSON, token expected.");
      } else if (T.Token.CType != jtArrayEnd) {
        RaiseJSON(u"Incorrect JSON, token expected.");
      }
    }
  } else {
    if (Tag().empty()) SetTag(u"object");
    // Members that become attributes are appended as they come and put in order once, when the object ends (or
    // the reading fails): an object with many members must not shift its list once per member. A repeated name
    // keeps the last value.
    struct TSortAtEnd {
      THtAttributes* List = nullptr;  // made at the first such member
      Integer First = 0;
      ~TSortAtEnd() {
        if (List) List->SortAppended(First, nullptr);
      }
    } attributes;
    while (T.Token.CType != jtObjectEnd) {
      if (T.Token.CType != jtIdent && T.Token.CType != jtString) RaiseJSON(u"Incorrect JSON, token expected.");
      // Leaves the member's name in P.Name and moves on to its value. The kind it answers decides
      // the form: jtIdent and jtNumber become attributes, anything else a child element that reads
      // the value itself.
      const THtJSONTokenType kind = P.NextNameValue();
      if (kind == jtIdent || kind == jtNumber) {
        if (!attributes.List) {
          attributes.List = EnsureAttributes();
          attributes.First = attributes.List->Count();
        }
        // An attribute cannot be a chain of elements, so here "/" is escaped like any other
        // character: "a/b" becomes "a_x002F_b".
        attributes.List->AppendUnsorted(SafeXMLName(P.Name), T.Token.Name);
      } else if (P.Name.find(u'/') == String::npos) {
        Add(SafeXMLName(P.Name))->ReadJSONValue(P);
      } else {
        // Each "/" of the name opens one more element: those levels count against the limit too.
        String path;
        Integer extra = 0;
        size_t from = 0;
        for (;;) {
          const size_t slash = P.Name.find(u'/', from);
          const StringView part = StringView(P.Name).substr(from, slash == String::npos ? String::npos : slash - from);
          // A safe name holds no "/", so Add splits the joined path into exactly these parts. An
          // empty part becomes "_": "a//b" gives "a/_/b".
          path += SafeXMLName(part);
          if (slash == String::npos) break;
          path += u'/';
          ++extra;
          from = slash + 1;
        }
        // The last part's own level is counted by ReadJSONValue, so only the extra ones are added:
        // 2 for "a/b/c". The test comes before Add, so a name with too many parts is refused
        // before its chain is built.
        P.Depth += extra;
        if (P.Depth > MaxJSONDepth + 1) RaiseJSON(u"JSON contains too many nested nodes");
        Add(path)->ReadJSONValue(P);
        P.Depth -= extra;
      }
      if (!T.NextNSToken()) RaiseJSON(u"Incorrect JSON, token expected.");
      if (T.Token.CType == jtComma) {
        if (!T.NextNSToken() || T.Token.CType == jtObjectEnd) RaiseJSON(u"Name/Value expected after comma");
      } else if (T.Token.CType != jtObjectEnd) {
        RaiseJSON(u"Incorrect JSON, token expected.");
      }
    }
  }
  --P.Depth;
}

// ---- Editing --------------------------------------------------------------------------------------------------

THtXMLNode* THtXMLNode::Add(const String& AName) {
  if (AName.find(u'/') == String::npos) {
    THtXMLNode* child = NewChild(AName);
    child->TagType = htIdent;
    return child;
  }
  THtXMLNode* node = this;
  size_t from = 0;
  for (;;) {
    const size_t slash = AName.find(u'/', from);
    const String part = AName.substr(from, slash == String::npos ? String::npos : slash - from);
    THtXMLNode* child = node->NewChild(part);
    child->TagType = htIdent;
    node = child;
    if (slash == String::npos) return node;
    from = slash + 1;
  }
}

THtXMLNode* THtXMLNode::AddNode(THtXMLNode* Node) {
  THtNode::AddNode(Node);
  return Node;
}

THtXMLNode* THtXMLNode::InsertNode(Integer Index, THtXMLNode* Node) {
  // Node must not be in another child list, since nothing here takes it out of one. The parent
  // pointer is set after the insertion, so it stays as it was if the list raises on Index.
  GetNodes()->Insert(Index, Node);
  Node->FParent = this;
  NoteNodeTreeChanged();
  return Node;
}

void THtXMLNode::Delete(Integer index) { GetNodes()->Delete(index); }

void THtXMLNode::Extract(THtXMLNode* Node) {
  if (FNodes) FNodes->RemoveItem(Node);
  Node->FParent = nullptr;
  NoteNodeTreeChanged();
}

std::unique_ptr<THtXMLNode> THtXMLNode::Clone() const {
  // The copy and its descendants are plain THtXMLNode objects, whatever classes the originals
  // have. The copy has no parent, and the tag object and processing instructions are not carried
  // over.
  std::unique_ptr<THtXMLNode> copy = Construct<THtXMLNode>();
  copy->SetTag(TagName());
  StoreContent(copy.get(), Content());
  if (Attributes() && Attributes()->Count() > 0) {
    THtAttributes* list = copy->EnsureAttributes();
    list->CaseSensitive = true;
    for (const THtAttribute& a : *Attributes()) list->SetAttribute(a.Name.Str(), a.Value);
  }
  if (FNodes)
    for (THtNode* child : *FNodes) copy->AddNode(static_cast<const THtXMLNode*>(child)->Clone());
  return copy;
}

void THtXMLNode::CopyAttributesFrom(const THtXMLNode* XN) {
  // From itself: clearing the list first would lose every value.
  if (!XN || XN == this || !XN->Attributes() || XN->Attributes()->Count() == 0) return;
  // Reached only when XN has attributes: they replace the whole list here, while a source without
  // any leaves it as it was.
  THtAttributes* list = EnsureAttributes();
  list->Clear();
  for (const THtAttribute& a : *XN->Attributes())
    list->SetAttribute(list->CaseSensitive ? a.Name.Str() : LowerCase(a.Name.Str()), a.Value);
}

void THtXMLNode::LowerAttributes() {
  if (!Attributes() || Attributes()->Count() == 0) return;
  // Names and values are copied out because the list is emptied before it is filled again. Entries
  // A="1", a="2" become a="1", a="2"; added from the back, "1" ends up in front again.
  std::vector<std::pair<String, String>> pairs;
  pairs.reserve(static_cast<size_t>(Attributes()->Count()));
  for (const THtAttribute& a : *Attributes()) pairs.emplace_back(LowerCase(a.Name.Str()), a.Value);
  Attributes()->Clear();
  // The list inserts a repeated name before the entries of that name already there: adding from the back keeps
  // the former first entry first.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) Attributes()->Add(it->first, it->second);
}

void THtXMLNode::SortbyAttr(const String& AttrName, Boolean Asc) {
  if (!FNodes) return;
  std::vector<THtNode*> children;
  TakeChildren(children);
  // Children with equal values keep their order in both directions, because descending order uses
  // a strict comparison of its own instead of reversing the result. Values are compared as text,
  // so "10" comes before "9" when ascending.
  std::stable_sort(children.begin(), children.end(), [&](THtNode* a, THtNode* b) {
    const Integer c = CompareStr(a->GetAttribute(AttrName), b->GetAttribute(AttrName));
    return Asc ? c < 0 : c > 0;
  });
  for (THtNode* child : children) FNodes->Add(child);
}

// Works on the descendants only: this node's own tag keeps its prefix, and attributes are not
// touched. A child "m:mi" becomes "mi".
void THtXMLNode::RemoveNamespaces() {
  if (!FNodes) return;
  for (THtNode* child : *FNodes) {
    if (child->Tag().empty()) continue;
    const size_t colon = child->Tag().find(u':');
    if (colon != String::npos) child->SetTag(StringView(child->Tag()).substr(colon + 1));
    static_cast<THtXMLNode*>(child)->RemoveNamespaces();
  }
}

// ---- Lookup and values ----------------------------------------------------------------------------------------

THtXMLNode* THtXMLNode::NodebyName(StringView NodeName) const {
  return static_cast<THtXMLNode*>(THtNode::NodebyName(NodeName));
}

// Looks at direct children only and answers the first match. HasAttribute is asked first so that a
// child without the attribute does not match an empty AttrValue.
THtXMLNode* THtXMLNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  if (!FNodes) return nullptr;
  for (THtNode* child : *FNodes)
    if (child->HasAttribute(AttrName) && child->GetAttribute(AttrName) == AttrValue)
      return static_cast<THtXMLNode*>(child);
  return nullptr;
}

// Follows the path through existing children, taking the first one with an equal tag at each step,
// and adds a node only where none is found. Unlike Add, which makes a new chain each time, a
// second call with the same path answers the same node.
THtXMLNode* THtXMLNode::GetCreateNode(const String& NodeName) {
  THtXMLNode* node = this;
  size_t from = 0;
  for (;;) {
    const size_t slash = NodeName.find(u'/', from);
    const String part = NodeName.substr(from, slash == String::npos ? String::npos : slash - from);
    THtXMLNode* found = nullptr;
    if (node->FNodes)
      for (THtNode* child : *node->FNodes)
        if (child->Tag() == part) {
          found = static_cast<THtXMLNode*>(child);
          break;
        }
    node = found ? found : node->Add(part);
    if (slash == String::npos) return node;
    from = slash + 1;
  }
}

// A missing node and a node with an empty value both give an empty string; use NodebyName to tell
// them apart.
String THtXMLNode::SafeNodeValue(StringView NodeName) const {
  const THtXMLNode* node = NodebyName(NodeName);
  return node ? node->Value() : String();
}

THtXMLNode* THtXMLNode::GetNode(Integer Index) const {
  if (!FNodes || Index >= FNodes->Count()) throw EHtXML(u"Node index " + IntToStr(Index) + u" out of range");
  return static_cast<THtXMLNode*>(FNodes->GetNode(Index));
}

Boolean THtXMLNode::HasChildNodes() const { return FNodes && FNodes->Count() > 0; }

Boolean THtXMLNode::IsTextElement() const { return TagType != htComment && !Content().empty(); }

String THtXMLNode::Value() const {
  // A node without a tag holds all its text in its content. For an element the text of its
  // untagged children is added in order, but not that of nested elements: <a>x<b>z</b>y</a> gives
  // "xy".
  if (Tag().empty() || !FNodes || FNodes->Count() == 0) return Content();
  String result = Content();
  for (THtNode* child : *FNodes)
    if (child->Tag().empty()) result += child->Content();
  return result;
}

void THtXMLNode::SetValue(const String& AValue) {
  // When the element's text lies in a child, as in <a><b/>y</a>, the first untagged child is
  // overwritten, so the text keeps its place after b and Value does not return old and new text
  // together. Otherwise the element's own content is replaced.
  if (!Tag().empty() && Content().empty() && FNodes && FNodes->Count() > 0) {
    for (THtNode* child : *FNodes)
      if (child->Tag().empty()) {
        StoreContent(child, AValue);
        return;
      }
  }
  WriteContent(AValue);
}

// Splits at the first ":", as Prefix does: "m:mi" gives "mi" here and "m" there. Without a colon
// the whole tag is the local name.
String THtXMLNode::LocalName() const {
  const size_t colon = Tag().find(u':');
  return colon == String::npos ? Tag() : Tag().substr(colon + 1);
}

String THtXMLNode::Prefix() const {
  const size_t colon = Tag().find(u':');
  return colon == String::npos ? String() : Tag().substr(0, colon);
}

// ---- Processing instructions ----------------------------------------------------------------------------------

void THtXMLNode::AddProcessingInstruction(const String& PI) {
  if (!FProcessingInstructions) FProcessingInstructions = std::make_unique<TStringList>();
  FProcessingInstructions->Add(PI);
}

String THtXMLNode::GetPIAttribute(const String& PIName, const String& AttrName) const {
  if (!FProcessingInstructions) return String();
  // The blank ends the name, so that asking for "xml" does not find "xml-stylesheet".
  const String prefix = PIName + u' ';
  for (Integer i = 0; i < FProcessingInstructions->Count(); ++i) {
    const String& text = FProcessingInstructions->Strings(i);
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    try {
      // The instruction is read as an empty element, which leaves the parsing of its attributes to
      // the XML reader: xml version="1.0" becomes <xml version="1.0"/>. The first instruction of
      // that name decides; later ones are not looked at.
      std::unique_ptr<THtXMLNode> node = Create(u"<" + text + u"/>");
      return node->GetAttribute(AttrName);
    } catch (...) {
      // An instruction whose text does not read as a tag with attributes counts as having none.
      return String();
    }
  }
  return String();
}

}  // namespace ht

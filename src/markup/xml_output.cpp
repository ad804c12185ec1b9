/*
 * Turns a node tree into XML markup and copies one tree into another. Two template writers, one
 * compact and one indented, do the recursion for both a wide-character sink and a UTF-8 byte sink;
 * small overloads hide the difference between the sinks, and a template flag selects the rules in
 * which the outputs differ. Element text goes through the escaper, while comments, instructions
 * and CDATA sections, which cannot hold references, go through functions that break up their
 * closing sequence. The public methods create the buffer, put any header or instructions first and
 * then call a writer. Copying reuses the compact writer by parsing its output.
 */
#include "markup/xml_output.h"

#include "base/fast_string.h"
#include "base/files.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

constexpr Integer kCodeChunk = 65531;
constexpr Integer kFormattedChunk = 65535;
constexpr Integer kUTF8CodeChunk = 65530;
constexpr Integer kUTF8FormattedChunk = 65535;

// Control characters that XML 1.0 does not allow in a document, even as raw text.
inline bool IsForbiddenControl(Char c) { return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D; }

// What escaping adds to S; Rewrite tells whether anything changes at all (a replaced character adds nothing).
Integer CountEscape(StringView S, bool& Rewrite) {
  // The branches must stay in step with those of EscapeXMLText: when Rewrite stays False that
  // function returns S unchanged, so a character handled only there would go out as it is. For
  // "a<b&c" the count is 3 + 4 = 7, and 5 + 7 = 12 is the length of "a&lt;b&amp;c".
  Integer extra = 0;
  Rewrite = false;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    if (c < 0x20) {
      if (c == 0x0D) {
        extra += 4;  // "&#xD;": a raw carriage return reads back as a line feed
        Rewrite = true;
      } else if (IsForbiddenControl(c)) {
        Rewrite = true;  // U+FFFD in its place: XML 1.0 allows these not even as references
      }
    } else if (c == '&') {
      extra += 4;
      Rewrite = true;
    } else if (c == '<' || c == '>') {
      extra += 3;
      Rewrite = true;
    } else if (c < 0xA0) {
    } else if (c == 0xA0) {
      extra += 5;
      Rewrite = true;
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(S[i + 1])) {
      extra += 8;  // two units become ten
      Rewrite = true;
      // The low half is consumed with the high one; otherwise the next turn would take it for a
      // lone surrogate.
      ++i;
    } else if (IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      Rewrite = true;
    }
  }
  return extra;
}

// Six digits hold the highest code point, 10FFFF, and smaller ones are padded: 0x1F600 gives
// "01F600". CountEscape relies on this fixed width when it adds 8 for a pair.
void AppendHex6(String& out, char32_t cp) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
}

// Raw sections cannot hold references: characters XML forbids are replaced.
String CleanRaw(const String& S) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (IsHighSurrogate(c) && i + 1 < S.size() && IsLowSurrogate(S[i + 1])) {
      out += c;
      out += S[++i];
    } else if (IsForbiddenControl(c) || IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      out += Char(0xFFFD);
    } else {
      out += c;
    }
  }
  return out;
}

// May say yes too often: a valid surrogate pair also counts, and CleanRaw then copies it
// unchanged. It must not miss a character that CleanRaw replaces, because the callers skip the
// cleaning on False.
bool NeedsCleaning(StringView S) {
  for (Char c : S)
    if (IsForbiddenControl(c) || IsSurrogate(c) || c >= 0xFFFE) return true;
  return false;
}

// Empty text counts as blank; U+00A0 does not.
bool IsBlankText(StringView s) {
  for (Char c : s)
    if (c >= 33) return false;
  return true;
}

// The specialisations count first, so that text with nothing to escape goes to the sink without a
// new string being built.
template <class Sink>
void AddEscaped(Sink& FS, const String& S);

template <>
void AddEscaped(TFastString& FS, const String& S) {
  bool rewrite;
  const Integer extra = CountEscape(S, rewrite);
  if (!rewrite)
    FS.Add(S);
  else
    FS.Add(EscapeXMLText(S, extra));
}

template <>
void AddEscaped(TFastRawString& FS, const String& S) {
  bool rewrite;
  const Integer extra = CountEscape(S, rewrite);
  if (!rewrite)
    FS.AddUTF8(S);
  else
    FS.AddUTF8(EscapeXMLText(S, extra));
}

void AddText(TFastString& FS, const String& S) { FS.Add(S); }
void AddText(TFastRawString& FS, const String& S) { FS.AddUTF8(S); }
void AddAscii(TFastString& FS, const char16_t* S) { FS.Add(S); }
// Narrows each unit to one byte, which is right only for ASCII. The callers pass markup literals;
// other text goes through AddText.
void AddAscii(TFastRawString& FS, const char16_t* S) {
  for (; *S; ++S) FS.AddChar(static_cast<char>(*S));
}
void AddAttributes(TFastString& FS, const THtAttributes& A) { A.FastAsString(FS); }
void AddAttributes(TFastRawString& FS, const THtAttributes& A) { A.FastAsUTF8String(FS); }

// Comments, instructions and CDATA sections, by the node's kind; False for any other node.
template <class Sink>
bool WriteSpecial(Sink& FS, const THtNode& Node) {
  switch (static_cast<THTMLTokenType>(Node.TagType)) {
    case htComment:
      AddAscii(FS, u"<!--");
      AddText(FS, SafeCommentText(Node.Content()));
      AddAscii(FS, u"-->");
      return true;
    case htDirective:
      AddAscii(FS, u"<?");
      AddText(FS, SafePIText(Node.Content()));
      AddAscii(FS, u"?>");
      return true;
    case htCData:
      AddAscii(FS, u"<![CDATA[");
      AddText(FS, SafeCDataText(Node.Content()));
      AddAscii(FS, u"]]>");
      return true;
    default:
      return false;
  }
}

template <class Sink>
void WriteStartTag(Sink& FS, const THtNode& Node) {
  AddAscii(FS, u"<");
  AddText(FS, Node.Tag());
  if (Node.Attributes()) AddAttributes(FS, *Node.Attributes());
}

template <class Sink>
void WriteEndTag(Sink& FS, const THtNode& Node) {
  AddAscii(FS, u"</");
  AddText(FS, Node.Tag());
  AddAscii(FS, u">");
}

// Compact writing; Utf8 selects the rules of the byte writer (kind looked at for tagless nodes only, blank own
// content kept).
template <class Sink, bool Utf8>
void WriteCompact(Sink& FS, const THtNode& Node) {
  if (!Utf8 || Node.Tag().empty())
    if (WriteSpecial(FS, Node)) return;
  if (Node.Tag().empty()) {
    AddEscaped(FS, Node.Content());
    return;
  }
  WriteStartTag(FS, Node);
  const THtNodeList* nodes = Node.ChildNodeList();
  // The test is for a child list, not for children: a node with an empty list gets a start tag and
  // an end tag instead of the short form.
  if (!nodes && Node.Content().empty()) {
    AddAscii(FS, u"/>");
    return;
  }
  AddAscii(FS, u">");
  // The wide writer drops blank content in front of a child list but keeps it in a node without
  // one, where it may be the whole value.
  if (Utf8 ? !Node.Content().empty() : !(nodes && IsBlankText(Node.Content()))) AddEscaped(FS, Node.Content());
  if (nodes)
    for (THtNode* child : *nodes) WriteCompact<Sink, Utf8>(FS, *child);
  WriteEndTag(FS, Node);
}

// Two spaces per level: depth 3 gives a line break and six spaces.
template <class Sink>
void AddLineBreak(Sink& FS, Integer Depth) {
  AddAscii(FS, u"\r\n");
  FS.AddSpaces(Depth * 2);
}

// Indented writing; a top node gets no line break before it unless Utf8 (the byte writer breaks before every
// element).
template <class Sink, bool Utf8>
void WriteIndented(Sink& FS, const THtNode& Node, Integer Depth, bool Top) {
  // Tagless nodes stay on the current line, since white space put around text would become part of
  // it.
  if (Node.Tag().empty()) {
    if (!WriteSpecial(FS, Node)) AddEscaped(FS, Node.Content());
    return;
  }
  if (Utf8 || (!Top && Node.Parent())) AddLineBreak(FS, Depth);
  WriteStartTag(FS, Node);
  const THtNodeList* nodes = Node.ChildNodeList();
  if (!nodes && Node.Content().empty()) {
    AddAscii(FS, u"/>");
    return;
  }
  AddAscii(FS, u">");
  if (!Node.Content().empty()) AddEscaped(FS, Node.Content());
  // The end tag moves to its own line only after a child element. An element holding just text
  // stays on one line, as a break before its end tag would add to that text.
  bool elementChild = false;
  if (nodes)
    for (THtNode* child : *nodes) {
      WriteIndented<Sink, Utf8>(FS, *child, Depth + 1, false);
      if (child->TagType == htIdent) elementChild = true;
    }
  if (elementChild) AddLineBreak(FS, Depth);
  WriteEndTag(FS, Node);
}

// Each instruction ends its own line, so the element that Code or FormattedCode writes next needs
// no break before it.
void WriteInstructions(TFastString& FS, const TStringList* PIs) {
  if (!PIs) return;
  for (Integer i = 0; i < PIs->Count(); ++i) {
    FS.Add(u"<?");
    FS.Add(SafePIText(PIs->Strings(i)));
    FS.Add(u"?>\r\n");
  }
}

}  // namespace

String EscapeXMLText(const String& S, Integer ExtraLength) {
  bool rewrite;
  const Integer extra = CountEscape(S, rewrite);
  if (!rewrite) return S;
  (void)ExtraLength;  // the own count is authoritative: a caller's count only ever served to size the result
  String out;
  // This is the exact final length, so the appends below do not have to grow the string.
  out.reserve(S.size() + static_cast<size_t>(extra));
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    if (c == 0x0D) {
      out += u"&#xD;";
    } else if (IsForbiddenControl(c)) {
      out += Char(0xFFFD);
    } else if (c == '&') {
      out += u"&amp;";
    } else if (c == '<') {
      out += u"&lt;";
    } else if (c == '>') {
      out += u"&gt;";
    } else if (c == 0xA0) {
      out += u"&#160;";
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(S[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // written as "&#x01F600;".
      const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      out += u"&#x";
      AppendHex6(out, cp);
      out += u';';
      ++i;
    } else if (IsSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      out += Char(0xFFFD);
    } else {
      out += c;
    }
  }
  return out;
}

String SafeCommentText(const String& S) {
  if (S.find(u'-') == String::npos && !NeedsCleaning(S)) return S;
  const String clean = CleanRaw(S);
  String out;
  out.reserve(clean.size() + 4);
  for (size_t i = 0; i < clean.size(); ++i) {
    out += clean[i];
    // "a--b" becomes "a- -b" and "a-" becomes "a- ": XML forbids two hyphens in a row inside a
    // comment, and a final hyphen would run into the closing mark.
    if (clean[i] == '-' && (i + 1 == clean.size() || clean[i + 1] == '-')) out += u' ';
  }
  return out;
}

String SafeCDataText(const String& S) {
  String clean = NeedsCleaning(S) ? CleanRaw(S) : S;
  size_t at = clean.find(u"]]>");
  if (at == String::npos) return clean;
  String out;
  size_t from = 0;
  while (at != String::npos) {
    // For "a]]>b" the mark is at 1: "a]]" is copied, the section is closed and reopened, and the
    // search resumes at 3, on ">". A parser that joins both sections reads "a]]>b" again.
    out.append(clean, from, at + 2 - from);  // "]]" closes this section, ">" opens the next
    out += u"]]><![CDATA[";
    from = at + 2;
    at = clean.find(u"]]>", from);
  }
  out.append(clean, from, String::npos);
  return out;
}

String SafePIText(const String& S) {
  String clean = NeedsCleaning(S) ? CleanRaw(S) : S;
  size_t at = clean.find(u"?>");
  while (at != String::npos) {
    // "a?>b" becomes "a? >b", and the search goes on at the ">". Unlike the CDATA split, this
    // changes the text that is read back.
    clean.insert(at + 1, 1, u' ');
    at = clean.find(u"?>", at + 2);
  }
  return clean;
}

// ---- THtXMLNode writers ---------------------------------------------------------------------------------------

void THtXMLNode::FastCode(TFastString& FS) const { WriteCompact<TFastString, false>(FS, *this); }

void THtXMLNode::FastFormattedCode(TFastString& FS, Integer Depth) const {
  WriteIndented<TFastString, false>(FS, *this, Depth, false);
}

void THtXMLNode::FastUTF8Code(TFastRawString& FS) const { WriteCompact<TFastRawString, true>(FS, *this); }

void THtXMLNode::FastUTF8FormattedCode(TFastRawString& FS, Integer Depth) const {
  WriteIndented<TFastRawString, true>(FS, *this, Depth, false);
}

String THtXMLNode::Code() {
  TFastString fs(kCodeChunk);
  WriteInstructions(fs, FProcessingInstructions.get());
  FastCode(fs);
  return fs.ToString();
}

String THtXMLNode::FormattedCode() {
  TFastString fs(kFormattedChunk);
  WriteInstructions(fs, FProcessingInstructions.get());
  // The node itself starts without a line break, as if it had no parent.
  WriteIndented<TFastString, false>(fs, *this, 0, true);
  return fs.ToString();
}

UTF8String THtXMLNode::UTF8Code(Boolean AddHeader) {
  TFastRawString fs(kUTF8CodeChunk);
  if (AddHeader) {
    fs.Add(XMLUTF8Header);
    // The compact writer puts no break before the element, so the header's line is ended here.
    // UTF8FormattedCode needs no such step because the indented byte writer begins with a break.
    fs.AddChar('\n');
  }
  FastUTF8Code(fs);
  return fs.ToString();
}

UTF8String THtXMLNode::UTF8FormattedCode(Boolean AddHeader) {
  TFastRawString fs(kUTF8FormattedChunk);
  if (AddHeader) fs.Add(XMLUTF8Header);
  FastUTF8FormattedCode(fs, 0);
  return fs.ToString();
}

String THtXMLNode::InnerCode() {
  if (Tag().empty()) return String();
  if (!HasChildNodes()) return Content();
  TFastString fs(kFormattedChunk);
  fs.Add(Content());
  for (THtNode* child : *FNodes) WriteCompact<TFastString, false>(fs, *child);
  return fs.ToString();
}

void THtXMLNode::SaveToFileANSI(const String& FileName) {
  SaveAnsiStringToFile(StringToSystemCodePage(Code()), FileName);
}

void THtXMLNode::SaveToFileUTF8(const String& FileName) {
  // The byte order mark has to come first in the file, ahead of the declaration.
  SaveRawStringToFile("\xEF\xBB\xBF" + UTF8Code(true), FileName);
}

void THtXMLNode::SaveToFileUTF8Format(const String& FileName) {
  SaveRawStringToFile("\xEF\xBB\xBF" + UTF8FormattedCode(true), FileName);
}

void THtXMLNode::Assign(const THtXMLNode* Source) {
  if (Source == this) return;
  // Clearing this node would free a descendant before it is read: it is copied out first.
  for (const THtNode* n = Source->Parent(); n; n = n->Parent())
    if (n == this) {
      // The copy has no parent and lies outside this tree, so neither of the two calls below takes
      // this branch again.
      std::unique_ptr<THtXMLNode> copy = CreateXMLNode(static_cast<THtNodeClass>(ClassType()));
      copy->Assign(Source);
      Assign(copy.get());
      return;
    }
  if (FNodes) FNodes->Clear();
  if (Attributes()) Attributes()->Clear();
  if (Source->Attributes() && Source->Attributes()->Count() > 0) {
    THtAttributes* list = EnsureAttributes();
    for (const THtAttribute& a : *Source->Attributes()) list->Add(a.Name.Str(), a.Value);
  }
  if (Source->HasChildNodes()) {
    THtNodeList* list = GetNodes();
    for (THtNode* child : *Source->FNodes) {
      auto* src = static_cast<THtXMLNode*>(child);
      std::unique_ptr<THtXMLNode> copy;
      if (!src->Tag().empty()) {
        // An element is written as markup and parsed again, which brings its whole subtree along
        // without recursion in this method.
        copy = static_cast<const THtXMLNodeMeta*>(src->ClassType())->CreateXML(src->Code());
      } else {
        // Text, comments and the like cannot be read back from their own markup (the reader starts at an
        // element): they are copied as they are.
        copy = CreateXMLNode(static_cast<THtNodeClass>(static_cast<const THtNodeMeta*>(src->ClassType())));
        copy->TagType = src->TagType;
        StoreContent(copy.get(), src->Content());
      }
      // The parent link is set and the change noted before release hands the node over to the
      // list.
      copy->FParent = this;
      NoteNodeTreeChanged();
      list->Add(copy.release());
    }
  }
  SetTag(Source->TagName());
}

}  // namespace ht

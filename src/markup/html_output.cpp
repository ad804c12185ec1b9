#include "markup/html_output.h"

#include <array>
#include <memory>

#include "base/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "markup/node.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Serialisers write into chunks of this size so that large documents are built without moving text.
constexpr Integer kSerialiserChunk = 65535;

template <size_t N>
bool TagIn(StringView Tag, const std::array<StringView, N>& Set) {
  for (StringView s : Set)
    if (s == Tag) return true;
  return false;
}

constexpr std::array<StringView, 9> kVoidTags{u"br", u"img",   u"link", u"col", u"hr",
                                               u"frame", u"input", u"meta", u"wbr"};

constexpr std::array<StringView, 46> kLayoutBlockTags{
    u"html",     u"address",  u"blockquote", u"head",          u"body",  u"xbody",    u"dd",      u"div",
    u"dl",       u"dt",       u"fieldset",   u"form",          u"meta",  u"link",     u"title",   u"frame",
    u"frameset", u"h1",       u"h2",         u"h3",            u"h4",    u"h5",       u"h6",      u"noframes",
    u"ol",       u"p",        u"ul",         u"center",        u"dir",   u"hr",       u"menu",    u"pre",
    u"datapacket", u"li",     u"table",      u"tr",            u"td",    u"th",       u"thead",   u"tbody",
    u"tfoot",    u"col",      u"colgroup",   u"caption",       u"foreignobject",      u"xhtml"};

constexpr std::array<StringView, 11> kParagraphTags{u"p",   u"pre", u"blockquote", u"li", u"tr", u"div",
                                                     u"h1",  u"h2",  u"h3",         u"h4", u"h5"};

constexpr std::array<StringView, 14> kLineBreakTags{u"p",  u"pre", u"blockquote", u"li", u"tr", u"div", u"h1",
                                                     u"h2", u"h3",  u"h4",         u"h5", u"td", u"th",  u"text"};

bool IsVoidTag(StringView Tag) { return Tag.size() <= 5 && TagIn(Tag, kVoidTags); }
bool IsParagraphTag(StringView Tag) { return TagIn(Tag, kParagraphTags); }
bool IsParagraphParent(StringView Tag) { return Tag == u"body" || IsParagraphTag(Tag); }

// Kinds whose content is never shown as text.
bool IsSilent(THTMLTokenType Kind) {
  return Kind == htScript || Kind == htStyle || Kind == htComment || Kind == htDirective || Kind == htCData;
}

bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > u' ') return false;
  return true;
}

StringView TrimLeftView(StringView s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  return s.substr(i);
}

StringView TrimView(StringView s) {
  s = TrimLeftView(s);
  size_t n = s.size();
  while (n > 0 && s[n - 1] <= u' ') --n;
  return s.substr(0, n);
}

THtmlNode* AsHtml(THtNode* Node) {
  return Is<THtmlNode>(Node) ? static_cast<THtmlNode*>(Node) : nullptr;
}

THtNode* FirstChild(const THtNode& Node) { return Node.Count() > 0 ? Node.GetNode(0) : nullptr; }

// Characters kept as they are although above U+00FF: Latin extended, Greek and Cyrillic, Armenian to Syriac, and
// the general punctuation, super- and subscript block.
bool KeptUnescaped(Char c) {
  return (c >= 0x0100 && c <= 0x024F) || (c >= 0x0370 && c <= 0x04FF) || (c >= 0x0530 && c <= 0x074F) ||
         (c >= 0x2000 && c <= 0x209F);
}

bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

PHtmlEntity ReverseEntity(Char c) {
  return EntityReverseDictionary ? EntityReverseDictionary->FindEntity(c) : nullptr;
}

// Writes one escaped code unit (or surrogate pair) at S[i] into Out and returns the number of code units consumed,
// 0 when S[i] stays as it is. Out is any sink with Append(const Char*, size_t).
template <class Sink>
size_t EscapeOne(StringView S, size_t i, Sink& Out) {
  Char c = S[i];
  if (c < 0x0100) {
    if (EntityEscapeExtraLength[c] == 0) return 0;
    switch (c) {
      case u'&': Out.Put(u"&amp;"); break;
      case u'<': Out.Put(u"&lt;"); break;
      case u'>': Out.Put(u"&gt;"); break;
      case 0x00A0: Out.Put(u"&nbsp;"); break;
      default:
        if (c <= 8) {
          Char buf[4] = {u'&', u'#', static_cast<Char>(u'0' + c), u';'};
          Out.Put(StringView(buf, 4));
        } else {
          return 0;  // a table entry without a written form: keep the character
        }
    }
    return 1;
  }
  if (KeptUnescaped(c)) return 0;
  if (IsHighSurrogate(c)) {
    // Only a complete pair is written as a numeric reference; a lone high surrogate stays as it is, and the
    // code unit after it is examined on its own.
    if (i + 1 >= S.size() || !IsLowSurrogate(S[i + 1])) return 0;
    Cardinal cp = ((c - 0xD800u) << 10) + (S[i + 1] - 0xDC00u) + 0x10000u;
    Char buf[10] = {u'&', u'#', u'x'};
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int k = 0; k < 6; ++k) buf[3 + k] = static_cast<Char>(kHex[(cp >> (4 * (5 - k))) & 0xF]);
    buf[9] = u';';
    Out.Put(StringView(buf, 10));
    return 2;
  }
  PHtmlEntity e = ReverseEntity(c);
  if (!e) return 0;
  Out.Put(u"&");
  Out.Put(e->Name);
  Out.Put(u";");
  return 1;
}

struct TFastSink {
  TFastString& FS;
  void Put(StringView s) { FS.Add(s); }
};

struct TStringSink {
  String& S;
  void Put(StringView s) { S.append(s); }
};

// The escaped form of S appended to Out; unchanged runs are copied whole.
template <class Sink>
void AppendEscaped(StringView S, Sink& Out) {
  size_t runStart = 0;
  for (size_t i = 0; i < S.size();) {
    Char c = S[i];
    // Fast skip of the characters that never need anything.
    if (c < 0x0100 ? EntityEscapeExtraLength[c] == 0 : (KeptUnescaped(c) || (c >= 0xDC00 && c <= 0xDFFF))) {
      ++i;
      continue;
    }
    if (i > runStart) Out.Put(S.substr(runStart, i - runStart));
    size_t used = EscapeOne(S, i, Out);
    if (used == 0) {
      runStart = i;
      ++i;
    } else {
      i += used;
      runStart = i;
    }
  }
  if (runStart < S.size()) Out.Put(S.substr(runStart));
}

void AppendEscapedTo(TFastString& FS, StringView S) {
  TFastSink sink{FS};
  AppendEscaped(S, sink);
}

void WriteChildHTML(THtNode* Child, TFastString& FS) {
  if (THtmlNode* h = AsHtml(Child))
    h->FastInnerHTML(FS);
  else
    WriteFastInnerHTML(*Child, FS);
}

void WriteChildFormatted(THtNode* Child, TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  if (THtmlNode* h = AsHtml(Child))
    h->FastFormattedHTML(FS, Level, Spaces, AfterBlock);
  else
    WriteFastFormattedHTML(*Child, FS, Level, Spaces, AfterBlock);
}

// The start tag's attributes; a content-type declaration always states the output's own character set, and so does
// the short "charset" form: a page saved in another encoding than it was read in must not name the old one, or
// reading the file back decodes its bytes in the wrong character set.
void WriteAttributes(const THtNode& Node, TFastString& FS) {
  const THtAttributes* attrs = Node.Attributes();
  if (!attrs) return;
  if (Node.Tag() == u"meta" && !FS.Charset.empty() && attrs->Indexof(u"charset") >= 0) {
    THtAttributes own(attrs->CaseSensitive);
    for (Integer i = 0; i < attrs->Count(); ++i)
      own.Add(attrs->GetName(i), SameText(attrs->GetName(i), u"charset") ? FS.Charset : attrs->GetValue(i));
    own.FastAsString(FS);
    return;
  }
  if (Node.Tag() == u"meta" && SameText(attrs->GetAttribute(u"http-equiv"), u"content-type")) {
    if (!FS.Charset.empty())
      FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html; charset=").Add(FS.Charset).AddChar(u'"');
    else
      FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html;\"");
    return;
  }
  attrs->FastAsString(FS);
}

// Comment text that ends nowhere but at the writer's own "-->": HTML ends a comment at "-->" and at "--!>", and
// takes "<!-->" and "<!--->" for empty comments. The readers never deliver such text; text set from outside gets a
// blank between the two dashes, or in front.
bool EndsCommentAt(const String& S, size_t i) {
  if (i + 1 >= S.size() || S[i] != u'-' || S[i + 1] != u'-') return false;
  size_t j = i + 2;
  if (j < S.size() && S[j] == u'!') ++j;
  return j < S.size() && S[j] == u'>';
}

String SafeCommentContent(const String& S) {
  const bool badStart = !S.empty() && (S[0] == u'>' || (S[0] == u'-' && S.size() > 1 && S[1] == u'>'));
  size_t first = S.find(u"--");
  while (first != String::npos && !EndsCommentAt(S, first)) first = S.find(u"--", first + 1);
  if (!badStart && first == String::npos) return S;
  String out;
  out.reserve(S.size() + 4);
  if (badStart) out += u' ';
  for (size_t i = 0; i < S.size(); ++i) {
    out += S[i];
    if (i >= first && EndsCommentAt(S, i)) out += u' ';
  }
  return out;
}

// An HTML reader ends "<?" at the first ">": one inside the text is written as a reference.
String SafeInstructionContent(const String& S) {
  if (S.find(u'>') == String::npos) return S;
  String out;
  out.reserve(S.size() + 8);
  for (Char c : S) {
    if (c == u'>')
      out += u"&gt;";
    else
      out += c;
  }
  return out;
}

// A CDATA section ends at the first "]]>": a longer text is split over several sections.
String SafeCDataContent(const String& S) {
  size_t at = S.find(u"]]>");
  if (at == String::npos) return S;
  String out;
  size_t from = 0;
  for (; at != String::npos; at = S.find(u"]]>", from)) {
    out.append(S, from, at + 2 - from);
    out += u"]]><![CDATA[";
    from = at + 2;
  }
  out.append(S, from, String::npos);
  return out;
}

// HTML knows CDATA sections only inside svg and math (outside their HTML islands); elsewhere "<![CDATA[" starts a
// bogus comment that ends at the first ">". A section there shows nothing, so it is written as a comment, which
// shows nothing either: written as the text it holds, it would appear after one save.
bool InForeignContent(const THtNode& Node) {
  for (const THtNode* p = Node.Parent(); p; p = p->Parent()) {
    const String& t = p->Tag();
    if (t == u"svg" || t == u"math") return true;
    if (t == u"foreignobject" || t == u"foreignObject" || t == u"desc" || t == u"title" || t == u"mi" ||
        t == u"mo" || t == u"mn" || t == u"ms" || t == u"mtext" || t == u"annotation-xml")
      return false;
  }
  return false;
}

void WriteComment(const THtNode& Node, TFastString& FS) {
  FS.Add(u"<!--").Add(SafeCommentContent(Node.Content())).Add(u"-->");
}

void WriteCData(const THtNode& Node, TFastString& FS) {
  if (InForeignContent(Node))
    FS.Add(u"<![CDATA[").Add(SafeCDataContent(Node.Content())).Add(u"]]>");
  else
    WriteComment(Node, FS);
}

void WriteInstruction(const THtNode& Node, TFastString& FS) {
  FS.Add(u"<?").Add(SafeInstructionContent(Node.Content())).Add(u"?>");
}

void WriteContentForm(const THtNode& Node, TFastString& FS) {
  switch (Node.TagType) {
    case htComment: WriteComment(Node, FS); break;
    case htDirective: WriteInstruction(Node, FS); break;
    case htCData: WriteCData(Node, FS); break;
    default: AppendEscapedTo(FS, Node.Content());
  }
}

// The body of a script or style element, which no reference can protect: a text that would end the element is
// broken up (see BreakRawEndTags).
void WriteRawContent(const THtNode& Node, TFastString& FS) {
  const String& content = Node.Content();
  if (content.find(u"</") == String::npos) {
    FS.Add(content);
    return;
  }
  String safe = content;
  BreakRawEndTags(safe, Node.Tag());
  FS.Add(safe);
}

void WriteRawStartTag(const THtNode& Node, TFastString& FS) {
  FS.AddChar(u'<').Add(Node.Tag());
  if (Node.Attributes()) {
    const String attrs = Node.Attributes()->AsString();
    if (!attrs.empty()) FS.AddChar(u' ').Add(attrs);
  }
  FS.AddChar(u'>');
}

void WriteRawElement(const THtNode& Node, TFastString& FS) {
  WriteRawStartTag(Node, FS);
  WriteRawContent(Node, FS);
  FS.Add(u"</").Add(Node.Tag()).AddChar(u'>');
}

// Elements whose text shows every blank as written: the formatted writer leaves what they hold as it is.
bool KeepsWhitespace(StringView Tag) { return Tag == u"pre" || Tag == u"textarea" || Tag == u"listing"; }

// A tag name as written after "<" or "</": a name that ends in "/" (what "<p/ >" or a tag cut off at the end of
// the input leaves) is followed by a blank, so that the "/" is not read back as the end of an empty element. Every
// name the reader makes reads back as itself. A name made otherwise (by a program, from a JSON key) may hold what
// ends a name or a tag (a blank, "<", ">", "=", a quote, a NUL) or start with what opens no tag: such a character
// is written as U+FFFD, so that the name stays one name and never turns into attributes, text or other elements.
TFastString& AddTagName(TFastString& FS, StringView Name) {
  if (Name.empty()) return FS;
  const Boolean ascii = Name[0] < 0x80;
  size_t bad = OpensHtmlTagName(Name[0]) ? 1 : 0;
  if (bad == 1)
    while (bad < Name.size() && ((Name[bad] >= u'a' && Name[bad] <= u'z') || GoesOnHtmlTagName(Name[bad], ascii)))
      ++bad;
  if (bad == Name.size()) {
    FS.Add(Name);
  } else {
    // From the first character that does not read back: the start decides how the rest is read.
    const Boolean asciiStart = bad > 0 && ascii;
    FS.Add(Name.substr(0, bad));
    for (size_t i = bad; i < Name.size(); ++i)
      FS.AddChar(i > 0 && GoesOnHtmlTagName(Name[i], asciiStart) ? Name[i] : Char(0xFFFD));
  }
  if (Name.back() == u'/') FS.AddChar(u' ');
  return FS;
}

StringView OpenName(const String& Tag) { return Tag == u"xbody" ? StringView(u"body") : StringView(Tag); }

void NewLine(TFastString& FS, Integer Level, Integer Spaces) {
  FS.Add2Char(u'\r', u'\n');
  if (Level > 0 && Spaces > 0) FS.AddSpaces(Level * Spaces);
}

void LineStart(TFastString& FS, Integer Level, Integer Spaces) {
  // An indent already written (blank text read back from formatted output) is taken as the line's start, so that
  // formatting formatted text adds no second line.
  FS.TrimTrailingSpaces();
  if (!FS.EndsWith(u"\r\n")) FS.Add2Char(u'\r', u'\n');
  if (Level > 0 && Spaces > 0) FS.AddSpaces(Level * Spaces);
}

// Comment and processing-instruction forms of the formatted writer.
// A comment after a block, and every instruction, starts a line of its own, indented for its level like any other.
bool WriteFormattedSpecial(const THtNode& Node, TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  // A CDATA section outside svg and math goes out as a comment, and is laid out as the comment it reads back as, so
  // that formatting the text again changes nothing.
  if (Node.TagType == htComment || (Node.TagType == htCData && !InForeignContent(Node))) {
    if (AfterBlock) LineStart(FS, Level, Spaces);
    WriteComment(Node, FS);
    if (AfterBlock) FS.Add2Char(u'\r', u'\n');
    return true;
  }
  if (Node.TagType == htDirective) {
    LineStart(FS, Level, Spaces);
    WriteInstruction(Node, FS);
    FS.Add(u"\r\n");
    AfterBlock = true;
    return true;
  }
  return false;
}

}  // namespace

String EscapeHTMLEntities(const String& S, Integer ExtraLength) {
  if (S.empty()) return String();
  StringView v(S);
  if (ExtraLength < 0) {
    Integer extra = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      Char c = v[i];
      if (c < 0x0100) {
        extra += EntityEscapeExtraLength[c];
      } else if (KeptUnescaped(c)) {
      } else if (IsHighSurrogate(c)) {
        if (i + 1 < v.size() && IsLowSurrogate(v[i + 1])) {
          extra += 8;
          ++i;
        }
      } else if (PHtmlEntity e = ReverseEntity(c)) {
        extra += static_cast<Integer>(e->Name.size()) + 1;
      }
    }
    ExtraLength = extra;
  }
  if (ExtraLength == 0) return S;
  String out;
  out.reserve(v.size() + static_cast<size_t>(ExtraLength));
  TStringSink sink{out};
  AppendEscaped(v, sink);
  return out;
}

void WriteFastInnerHTML(THtNode& Node, TFastString& FS) {
  const String& tag = Node.Tag();
  if (tag.empty()) {
    WriteContentForm(Node, FS);
    if (Node.Parent()) return;
  } else if (tag == u"style" || tag == u"script") {
    WriteRawElement(Node, FS);
    return;
  } else if (!Node.Attributes() && !Node.ChildNodeList()) {
    if (tag == u"!" && Node.TagType == htComment)
      WriteComment(Node, FS);
    else if (tag == u"?" && Node.TagType == htDirective)
      WriteInstruction(Node, FS);
    else if (IsVoidTag(tag))
      AddTagName(FS.AddChar(u'<'), tag).Add(u"/>");
    else
      AddTagName(AddTagName(FS.AddChar(u'<'), tag).Add(u"></"), tag).AddChar(u'>');
    return;
  }
  bool tagged = !tag.empty();
  StringView name = OpenName(tag);
  if (tagged) AddTagName(FS.AddChar(u'<'), name);
  if (tagged)
    WriteAttributes(Node, FS);
  else if (Node.Attributes())
    Node.Attributes()->FastAsString(FS);
  if (THtNode* child = FirstChild(Node)) {
    if (tagged) FS.AddChar(u'>');
    for (; child; child = child->NextSibling()) WriteChildHTML(child, FS);
    if (tagged) AddTagName(FS.Add(u"</"), name).AddChar(u'>');
  } else if (tagged) {
    if (IsVoidTag(tag))
      FS.Add(u"/>");
    else
      AddTagName(FS.Add(u"></"), name).AddChar(u'>');
  }
}

String HtmlInnerHTML(THtNode& Node) {
  TFastString fs(kSerialiserChunk);
  for (THtNode* child = FirstChild(Node); child; child = child->NextSibling()) WriteChildHTML(child, fs);
  return fs.ToString();
}

String HtmlOuterHTML(THtmlNode& Node) {
  TFastString fs(kSerialiserChunk);
  Node.FastInnerHTML(fs);
  return fs.ToString();
}

void WriteFastFormattedHTML(THtNode& Node, TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  const String& tag = Node.Tag();
  bool hasParent = Node.Parent() != nullptr;
  if (tag.empty()) {
    if (!WriteFormattedSpecial(Node, FS, Level, Spaces, AfterBlock)) {
      if (Node.TagType == htCData) {
        WriteCData(Node, FS);
      } else if (AfterBlock && IsBlank(Node.Content())) {
        // Blank text between blocks is layout, not content.
      } else {
        if (AfterBlock) {
          LineStart(FS, Level, Spaces);
          AppendEscapedTo(FS, TrimLeftView(Node.Content()));
        } else {
          AppendEscapedTo(FS, Node.Content());
        }
        AfterBlock = false;
      }
    }
    if (hasParent) return;
    if (!Node.Attributes() && !Node.ChildNodeList()) return;
  } else if (tag == u"style" || tag == u"script") {
    // The element starts on a line of its own; its body is written as it is, so that formatting again does not
    // grow it by a line break and an indent each time.
    LineStart(FS, Level, Spaces);
    WriteRawElement(Node, FS);
    AfterBlock = true;
    return;
  } else if (!Node.Attributes() && !Node.ChildNodeList()) {
    // A parentless node writes only what it holds: an empty one (an empty document) writes nothing.
    if (!hasParent) return;
    if ((tag == u"!" || tag == u"?") && WriteFormattedSpecial(Node, FS, Level, Spaces, AfterBlock)) return;
    if (AfterBlock) NewLine(FS, Level, Spaces);
    if (IsVoidTag(tag))
      AddTagName(FS.AddChar(u'<'), tag).Add(u"/>");
    else
      AddTagName(AddTagName(FS.AddChar(u'<'), tag).Add(u"></"), tag).AddChar(u'>');
    return;
  }

  bool isBlock = TagIn(StringView(tag), kLayoutBlockTags);
  bool tagged = !tag.empty();
  StringView name = OpenName(tag);
  Integer start = FS.TotalLength();
  if (hasParent && tagged) {
    if (AfterBlock || isBlock) NewLine(FS, Level, Spaces);
    AddTagName(FS.AddChar(u'<'), name);
    WriteAttributes(Node, FS);
  }
  Integer header = FS.TotalLength() - start;
  AfterBlock = isBlock;
  THtNode* first = FirstChild(Node);
  if (first && hasParent && tagged && KeepsWhitespace(tag)) {
    // Every blank inside counts: the content is written exactly as the compact form writes it.
    FS.AddChar(u'>');
    for (THtNode* child = first; child; child = child->NextSibling()) WriteChildHTML(child, FS);
    AddTagName(FS.Add(u"</"), name).AddChar(u'>');
  } else if (first) {
    if (hasParent && tagged) FS.AddChar(u'>');
    bool isShort = !first->NextSibling() && first->Tag().empty() &&
                   header + static_cast<Integer>(TrimView(first->Content()).size()) < 64;
    if (isShort) AfterBlock = false;
    for (THtNode* child = first; child; child = child->NextSibling())
      WriteChildFormatted(child, FS, Level + 1, Spaces, AfterBlock);
    if (hasParent && tagged) {
      if (isBlock) FS.TrimTrailingBlanks();
      if (isBlock && !isShort) NewLine(FS, Level, Spaces);
      AddTagName(FS.Add(u"</"), name).AddChar(u'>');
    }
  } else if (hasParent && tagged) {
    if (IsVoidTag(tag))
      FS.Add(u"/>");
    else
      AddTagName(FS.Add(u"></"), name).AddChar(u'>');
  }
  AfterBlock = isBlock;
}

String HtmlInnerText(THtNode& Node) {
  const String& tag = Node.Tag();
  String text;
  if (tag == u"br")
    text = u"\r\n";
  else if (!(tag == u"a" || tag == u"img" || IsSilent(Node.TagType)))
    text = Node.Content();
  if (IsSilent(Node.TagType) || tag == u"noscript") return text;

  for (THtNode* child = FirstChild(Node); child; child = child->NextSibling()) {
    if (THtmlNode* h = AsHtml(child))
      text += h->GetInnerText();
    else
      text += HtmlInnerText(*child);
  }

  if (!text.empty() && IsParagraphTag(tag)) {
    THtNode* parent = Node.Parent();
    bool breakBefore = true;
    if (parent && IsParagraphParent(parent->Tag())) {
      for (THtNode* sib = FirstChild(*parent); sib; sib = sib->NextSibling()) {
        if (sib == &Node) {
          breakBefore = false;
          break;
        }
        if (!(sib->Tag().empty() && IsBlank(sib->Content()))) break;
      }
    }
    if (breakBefore)
      text = u"\r\n" + String(TrimView(text));
    else
      text = String(TrimLeftView(text));
  }

  if ((tag == u"td" || tag == u"th") && Node.Parent() && Node.Parent()->LastChildTag() != &Node) text += u'\t';
  return text;
}

void WriteFastInnerText(THtNode& Node, TFastString& FS) {
  const String& tag = Node.Tag();
  if (tag == u"br") {
    FS.Add2Char(u'\r', u'\n');
  } else if (tag == u"a") {
    if (const THtAttributes* attrs = Node.Attributes()) {
      Integer i = attrs->Indexof(u"href");
      if (i >= 0) FS.AddChar(u' ').Add(attrs->GetValue(i)).AddChar(u' ');
      i = attrs->Indexof(u"title");
      if (i >= 0) FS.AddChar(u' ').Add(attrs->GetValue(i)).AddChar(u' ');
    }
  } else if (tag == u"text") {
    FS.AddChar(u' ');
  } else if (!IsSilent(Node.TagType) && tag != u"img") {
    FS.Add(Node.Content());
  }
  if (tag != u"head") {
    for (THtNode* child = FirstChild(Node); child; child = child->NextSibling()) {
      if (THtmlNode* h = AsHtml(child))
        h->FastInnerText(FS);
      else
        WriteFastInnerText(*child, FS);
    }
  }
  if (TagIn(StringView(tag), kLineBreakTags)) FS.Add2Char(u'\r', u'\n');
}

String HtmlToText(const String& HTML, const THtNodeMeta* NodeClass) {
  std::unique_ptr<THtNode> node = THtNode::NewNode(NodeClass ? NodeClass : THtmlNode::ClassRef());
  THtmlNode* html = AsHtml(node.get());
  if (!html) return String();
  html->Parse(HTML);
  return html->GetInnerText();
}

}  // namespace ht

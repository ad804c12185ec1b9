#include "markup/html_parser.h"

#include <algorithm>

#include "base/dictionary.h"
#include "base/object_list.h"
#include "base/string_parser.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

namespace {

// Attribute names this long or longer are not interned (they are rarely repeated).
constexpr size_t kMaxInternedAttrName = 16;
// Bytes that the encoding detection looks at.
constexpr size_t kEncodingProbeSize = 4096;

inline bool HasAsciiUpper(StringView s) {
  for (Char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

inline void LowerInPlace(String& s) {
  for (auto& c : s) c = AsciiLower(c);
}

// The text of the current token as the attribute-value error shows it.
String FoundText(const THTMLToken& t) {
  switch (t.CType) {
    case htTagStart: return u"<";
    case htTagEnd: return u">";
    case htTagClose: return u"/";
    case htEq: return u"=";
    default: return t.Name;
  }
}

inline bool Cont(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

Boolean IsUTF8Text(std::string_view Bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t n = Bytes.size();
  bool seen = false;
  size_t i = 0;
  while (i < n) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c == 0xC0 || c == 0xC1) return false;
    if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || !Cont(b[i + 1])) return false;
      i += 2;
      seen = true;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the byte after the lead
    if (c == 0xE0) {
      len = 3;
      lo = 0xA0;
    } else if (c == 0xED) {
      len = 3;
      hi = 0x9F;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      len = 3;
    } else if (c == 0xF0) {  // four-byte sequences are as valid as the others
      len = 4;
      lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      len = 4;
    } else if (c == 0xF4) {
      len = 4;
      hi = 0x8F;
    }
    if (len == 0 || i + len > n || b[i + 1] < lo || b[i + 1] > hi) return seen;
    for (size_t k = 2; k < len; ++k)
      if (!Cont(b[i + k])) return seen;
    i += len;
    seen = true;
  }
  return seen;
}

// ---- Construction ------------------------------------------------------------------------------------------------

THtmlParser::THtmlParser(String text, Boolean AXMLMode, Boolean ADecodedFromBytes)
    : Tokenizer(std::make_unique<THTMLTokenizer>(std::move(text), AXMLMode)),
      XMLMode(AXMLMode),
      IncorrectStack(std::make_unique<THtObjectList>(false)),
      DecodedFromBytes(ADecodedFromBytes) {
  const String& s = Tokenizer->Parser->Text();
  // In text widened from bytes, a UTF-8 byte-order mark read one byte per character (in the system code page or
  // in code page 1251) says the bytes are UTF-8. In text that arrived as Unicode the same characters are just
  // text: decoding what follows them again would make characters that no earlier check saw.
  if (DecodedFromBytes && s.size() > 3 &&
      ((s[0] == 0x043F && s[1] == 0x00BB && s[2] == 0x0457) || (s[0] == 0x00EF && s[1] == 0x00BB && s[2] == 0x00BF))) {
    Tokenizer->Parser->Skip(3);
    ChangeEncoding(heUTF8, 0);
  }
  if (s.size() > 1 && s[0] == 0xFEFF) Tokenizer->Parser->Skip(1);
  Tokenizer->XMLMode = AXMLMode;
  TagList = std::make_unique<THtObjectDictionary>(256, true, FieldOffset<&THtStringRec::Value>);
  AttrList = std::make_unique<THtObjectDictionary>(512, true, FieldOffset<&THtStringRec::Value>);
  if (!XMLMode) TagList->AddItem(new THtStringRec(u"*"));
  Tokenizer->TagList = TagList.get();
}

THtmlParser::~THtmlParser() = default;

void THtmlParser::SetCaseSensitive(Boolean Value) {
  FCaseSensitive = Value;
  Tokenizer->CaseSensitive = Value;
}

// ---- Items ------------------------------------------------------------------------------------------------------

Boolean THtmlParser::NextItem() {
  if (RepeatCurrent) {
    RepeatCurrent = false;
    return true;
  }
  THTMLTokenizer& T = *Tokenizer;
  Boolean ok = T.NextToken(true);
  if (Attributes) Attributes->Clear();
  Tag.clear();
  TagRec = nullptr;
  TagClosed = false;
  IsCloseTag = false;

  bool complete = false;
  while (ok) {
    const THTMLTokenType k = T.Token.CType;
    if (k == htString || (k >= htScript && k <= htCustom)) {
      TagType = k;
      std::swap(Value, T.Token.Name);  // the token's text is not needed again; its buffer is reused
      TagClosed = true;
      complete = true;
      break;
    }
    if (k != htTagStart) {
      ok = T.NextToken(true);
      continue;
    }
    if (!T.ReadName() && !T.NextToken(false)) return false;
    if (T.Token.CType == htTagClose) {
      IsCloseTag = true;
      if (!T.ReadName() && !T.NextToken(false)) return false;
    }
    if (T.Token.CType != htIdent) {
      IsCloseTag = false;  // "</" without a name ("</>", "</ x") is no end tag
      continue;
    }
    Tag.swap(T.Token.Name);
    TagRec = T.Token.Rec;
    if (!FCaseSensitive && HasAsciiUpper(Tag)) {
      LowerInPlace(Tag);
      TagRec = nullptr;
    }
    TagType = htIdent;
    break;
  }

  if (!complete) {
    if (Tag.empty()) return false;
    if (!ReadTagBody()) return false;
    if (!XMLMode && !TagClosed && !IsCloseTag) {
      if (Tag == u"style") {
        ReadRawElement(u"style");
      } else if (Tag == u"script") {
        ReadRawElement(u"script");
      } else if (Tag == u"meta" && !IgnoreMetaEncoding) {
        ProcessMetaCharset();
      }
    }
  }
  StartPos = T.Token.StartPos;
  return true;
}

const THtName& THtmlParser::TagName() {
  if (TagRec) {
    TTagNameSlot& slot = FTagNames[static_cast<Cardinal>(TagRec->Hash) & (kTagNameSlots - 1)];
    // A record stays in the tag list, unchanged, for the parser's whole life, and Tag is its text: the record alone
    // identifies the name.
    if (slot.Rec != TagRec) {
      slot.Rec = TagRec;
      slot.Name = StringView(Tag);
    }
    return slot.Name;
  }
  FOtherTagName = StringView(Tag);
  return FOtherTagName;
}

std::unique_ptr<THtAttributes> THtmlParser::TakeAttributes() {
  if (!Attributes) return nullptr;
  // The parser's list keeps its room for the next tags; the node gets storage for exactly its entries.
  auto list = THtAttributes::NewWithRoom(Attributes->CaseSensitive, Attributes->Count());
  list->TakeEntries(*Attributes);
  FSpareAttributes = std::move(Attributes);
  return list;
}

Boolean THtmlParser::ReadTagBody() {
  // The attributes are appended as they come and put in order once, when the tag has been read (however that
  // ends): a tag with many attributes must not shift its list once per attribute.
  const Integer first = Attributes ? Attributes->Count() : 0;
  FAttrReplaces.clear();
  struct TSortAtEnd {
    THtmlParser& P;
    Integer First;
    ~TSortAtEnd() {
      if (P.Attributes) P.Attributes->SortAppended(First, &P.FAttrReplaces);
    }
  } sortAtEnd{*this, first};
  return ReadTagItems();
}

Boolean THtmlParser::ReadTagItems() {
  THTMLTokenizer& T = *Tokenizer;
  // The blanks after the tag's name are stepped over as the blank token would be (which the loop passes over), and
  // a name after them is read straight away.
  Boolean ok = T.SkipTagBlanks() && (T.ReadName() || T.NextToken(false));
  while (ok) {
    switch (T.Token.CType) {
      case htIdent: {
        // An HTML end tag's attributes are read as a start tag's and dropped: stepping over their tokens one by one
        // would skip a value's quotes and end the tag at a ">" inside it, and the rest of the value would become
        // markup. (XML end tags hold none: whatever stands there is stepped over.)
        if (IsCloseTag && XMLMode) {
          ok = T.NextToken(false);
          break;
        }
        attrname.swap(T.Token.Name);  // the token's text is not needed again
        if (!FCaseSensitive && HasAsciiUpper(attrname) && attrname.find(u'{') == String::npos) LowerInPlace(attrname);
        // A short name is recorded once per document. The stored text equals the name, so a name already there is
        // not copied over it. Its record also leads to the name in the form the attribute list stores (THtName),
        // so a name met before is not looked up a second time there.
        const THtName* interned = nullptr;
        if (attrname.size() < kMaxInternedAttrName) {
          const THtStringRec* rec = FAttrMemo.Find(AttrList.get(), attrname.data(), attrname.size());
          if (!rec) {
            const Integer h = AttrList->HashOf(attrname);
            const Integer slot = AttrList->IndexOfKey(h, attrname);
            if (slot >= 0) {
              rec = static_cast<const THtStringRec*>(AttrList->Items(slot).Obj);
            } else {
              auto* added = new THtStringRec(attrname);
              AttrList->AddHashed(h, added->Value, added);
              rec = added;
            }
            FAttrMemo.Remember(AttrList.get(), rec);
          }
          interned = &AttrNameOf(rec);
        }
        // A "/" inside a name separates attributes, as in every browser ("a/b=1" is a and b=1); a name that ends
        // in "/" leaves its value to nobody.
        bool valueless = IsCloseTag;
        if (!XMLMode && !IsCloseTag && attrname.find(u'/') != String::npos) {
          valueless = SplitAttributeName();
          interned = nullptr;  // the name is now the last part only
        }
        if (T.ReadQuotedValue()) {  // name="value": the usual attribute, without a token for the "="
          attrvalue.swap(T.Token.Name);
          ok = T.SkipTagBlanks() && (T.ReadName() || T.NextToken(false));
          if (!valueless) StoreAttribute(attrname, attrvalue, false, interned);
          break;
        }
        do ok = T.NextToken(false);
        while (ok && (T.Token.CType == htSpace || T.Token.CType == htComment || T.Token.CType == htDirective));
        if (!ok) return false;
        if (T.Token.CType != htEq) {
          if (!valueless) StoreAttribute(attrname, attrname, true, interned);  // no value: it stands for itself
          break;                                                      // the token is examined by the loop
        }
        do ok = T.NextToken(true);
        while (ok && (T.Token.CType == htSpace || T.Token.CType == htComment));
        if (!ok) return false;
        if (XMLMode && T.Token.CType != htString) {
          TStringParser& P = *T.Parser;
          throw EHtmlParserException(u"Attribute " + attrname + u" value expected but " + FoundText(T.Token) +
                                     u" found. Line " + IntToStr(P.Line()) + u" position " + IntToStr(P.Pos()));
        }
        attrvalue.clear();
        if (T.Token.CType == htTagClose) {
          attrvalue = u"/";
          ok = T.NextToken(false);
        } else {
          while (ok && (T.Token.CType == htSpace || T.Token.CType == htComment || T.Token.CType == htDirective))
            ok = T.NextToken(true);
        }
        if (!ok) return false;
        const THTMLTokenType k = T.Token.CType;
        if (k != htIdent && k != htString) break;  // no usable value: the attribute is dropped
        if (attrvalue.empty())
          attrvalue.swap(T.Token.Name);
        else
          attrvalue += T.Token.Name;
        ok = T.NextToken(false);
        if (k == htIdent) {
          // An unquoted value runs to the next blank or ">".
          while (ok) {
            const THTMLTokenType v = T.Token.CType;
            if (v == htSpace || v == htTagEnd || v == htScript || v == htStyle) break;
            if (v == htTagClose)
              attrvalue += u'/';
            else if (v == htEq)
              attrvalue += u'=';
            else if (v == htTagStart)
              attrvalue += u'<';
            else
              attrvalue += T.Token.Name;
            ok = T.NextToken(false);
          }
        }
        if (!valueless) StoreAttribute(attrname, attrvalue, false, interned);
        break;
      }
      case htTagStart:
        // A new "<" before this tag's ">": it is read again by the next item.
        T.Parser->Skip(-1);
        T.InTag = false;
        return true;
      case htTagEnd:
        return true;
      case htTagClose:
        TagClosed = true;
        ok = T.NextToken(false);
        break;
      case htScript:
      case htStyle:
        std::swap(Value, T.Token.Name);
        TagType = T.Token.CType;
        return true;
      default:
        ok = T.NextToken(false);
        break;
    }
  }
  return false;
}

Boolean THtmlParser::SplitAttributeName() {
  const String whole = attrname;
  size_t from = 0;
  for (size_t slash = whole.find(u'/'); slash != String::npos; slash = whole.find(u'/', from)) {
    if (slash > from) {
      const String part = whole.substr(from, slash - from);
      StoreAttribute(part, part, true);
    }
    from = slash + 1;
  }
  attrname = whole.substr(from);
  return attrname.empty();
}

const THtName& THtmlParser::AttrNameOf(const THtStringRec* Rec) {
  // The hash's low bits alone set the few names of one tag on the same slot too often: they are mixed in first.
  static_assert(kAttrNameSlots == 64, "the mixed hash keeps six bits");
  TAttrNameSlot& slot = FAttrNames[(static_cast<Cardinal>(Rec->Hash) * 0x9E3779B9u) >> 26];
  // A record stays in AttrList, unchanged, for the parser's whole life: the record alone identifies the name.
  if (slot.Rec != Rec) {
    slot.Name = StringView(Rec->Value);
    slot.Rec = Rec;
  }
  return slot.Name;
}

void THtmlParser::StoreAttribute(const String& name, const String& value, Boolean replace, const THtName* Interned) {
  if (!Attributes) {
    if (FSpareAttributes) {
      Attributes = std::move(FSpareAttributes);
      Attributes->CaseSensitive = FCaseSensitive;
    } else {
      Attributes = std::make_unique<THtAttributes>(FCaseSensitive);
      Attributes->Reserve(8);  // kept from tag to tag: grown once for the usual few attributes
    }
  }
  // A repeated name: an attribute without value replaces the value, a valued one is dropped (the first valued
  // occurrence wins).
  if (Interned)
    Attributes->AppendUnsorted(*Interned, value);
  else
    Attributes->AppendUnsorted(name, value);
  FAttrReplaces.push_back(replace);
}

void THtmlParser::ReadRawElement(StringView name) {
  THTMLTokenizer& T = *Tokenizer;
  TagClosed = true;
  const bool gathered = TagType == htIdent;
  if (gathered) {
    // No raw body yet (the tag's end did not start one, as after "<script a=/>"): the body is collected here and
    // delivered as a raw body all the same, so that the builder keeps it rather than taking the item for an empty
    // self-closed element. The text of an earlier item is not part of it.
    Value.clear();
    TagType = name == u"style" ? htStyle : htScript;
  }
  Boolean ok = T.NextToken(true);
  while (ok) {
    const THTMLTokenType k = T.Token.CType;
    if (k == htIdent && SameText(T.Token.Name, name)) break;  // the end tag's name
    if (k == htString || k == htStyle || k == htCData || k == htScript) Value += T.Token.Name;
    ok = T.NextToken(true);
  }
  while (ok && T.Token.CType != htTagEnd) ok = T.NextToken(true);
  // A body gathered from ordinary tokens holds decoded text, which may spell comment marks or an end tag: it is
  // shaped as a body read raw is.
  if (gathered)
    ShapeRawBody(Value, name);
  else
    BreakRawEndTags(Value, name);
}

// ---- Character sets ---------------------------------------------------------------------------------------------

Boolean THtmlParser::RestAsBytes(RawByteString& bytes) const {
  const TStringParser& P = *Tokenizer->Parser;
  const StringView rest(P.p, static_cast<size_t>(P.pend - P.p));
  bytes = StringToSystemCodePage(rest);
  // Only text that is exactly what its bytes decode to can be taken back to them.
  if (bytes.size() != rest.size()) return false;
  return SystemCodePageToString(bytes) == rest;
}

void THtmlParser::RestartOn(String text) { Tokenizer->Parser->Init(std::move(text)); }

void THtmlParser::ProcessMetaCharset() {
  if (FEncodingProcessed || !Attributes || Attributes->Count() == 0) return;
  String cs;
  if (SameText(Attributes->GetAttribute(u"http-equiv"), u"content-type")) cs = LowerCase(Attributes->GetAttribute(u"content"));
  if (cs.empty()) cs = LowerCase(Attributes->GetAttribute(u"charset"));
  if (cs.empty()) return;
  FEncodingProcessed = true;
  const Integer cp = DeclaredCodepage(cs);
  if (cp == static_cast<Integer>(CP_UTF8)) {
    ChangeEncoding(heUTF8, 0);
    return;
  }
  if (cp == 0 || Encoding != heDefault || !DecodedFromBytes) return;
  RawByteString bytes;
  if (!IsValidCodePage(static_cast<Cardinal>(cp)) || !RestAsBytes(bytes)) return;
  String decoded = CodePageToString(bytes, static_cast<Cardinal>(cp));
  if (!decoded.empty()) RestartOn(std::move(decoded));
  Encoding = heANSI;
  Codepage = static_cast<Cardinal>(cp);
  if (Root) Root->RecodeText(heANSI, cp);
}

void THtmlParser::ChangeEncoding(THtmlEncoding NewEncoding, Integer /*NewCodePage*/) {
  if (NewEncoding != heUTF8 || Encoding == heUTF8) return;
  RawByteString bytes;
  if (DecodedFromBytes && RestAsBytes(bytes) && IsUTF8Text(bytes)) {
    RestartOn(Utf8ToUtf16(bytes));
    Encoding = heUTF8;
    if (Root) Root->RecodeText(heUTF8, 0);
    return;
  }
  Encoding = heUTF8;
}

Integer THtmlParser::CharsettoCodepage(const String& ACharset) {
  struct TEntry {
    const char16_t* Name;
    Integer Codepage;
  };
  static constexpr TEntry kTable[] = {
      {u"iso-8859-1", 1252}, {u"iso-8859-2", 28592}, {u"iso-8859-5", 28595}, {u"iso-8859-9", 1254},
      {u"iso-8859-8", 1255}, {u"koi8", 20866},       {u"windows-", -1},      {u"gb2312", 936},
      {u"utf-8", 65001},     {u"big5", 950},
  };
  for (const auto& e : kTable) {
    const auto at = ACharset.find(e.Name);
    if (at == String::npos) continue;
    if (e.Codepage >= 0) return e.Codepage;
    // The (up to) four characters after "windows-" as a number, and a fifth digit right after four: the writers
    // announce every code page as "windows-" and its number, and 28595 read as 2859 is another page or none.
    const String digits = ACharset.substr(at + 8, 4);
    if (digits.empty()) return 0;
    Integer v = 0;
    for (Char c : digits) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
    }
    if (digits.size() == 4 && at + 12 < ACharset.size() && ACharset[at + 12] >= '0' && ACharset[at + 12] <= '9')
      v = v * 10 + (ACharset[at + 12] - '0');
    return v;
  }
  return 0;
}

Integer THtmlParser::DeclaredCodepage(const String& ACharset) {
  if (ACharset.find(u"utf-16") != String::npos) return static_cast<Integer>(CP_UTF8);
  const Integer cp = CharsettoCodepage(ACharset);
  if (cp == static_cast<Integer>(CP_UTF16) || cp == static_cast<Integer>(CP_UTF16BE)) return static_cast<Integer>(CP_UTF8);
  if (cp <= 0 || !IsAsciiCompatibleCodePage(static_cast<Cardinal>(cp))) return 0;
  return cp;
}

namespace {

// ---- The prescan for a meta element's charset, over the bytes as they arrived -----------------------------------
// Tags, attributes and comments are read the way a browser's prescan reads them, so that only a real meta element
// counts: a charset mentioned in text, in a comment, inside another tag's attribute value or in a script does not.

inline bool IsPrescanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view lower) {
  if (s.size() - at < lower.size()) return false;
  for (size_t k = 0; k < lower.size(); ++k)
    if (LowerByte(s[at + k]) != lower[k]) return false;
  return true;
}

class TMetaPrescan {
 public:
  explicit TMetaPrescan(std::string_view bytes) : B(bytes) {}

  // The lower-cased charset of the first meta element that declares one; empty when none does.
  std::string Run() {
    while (I < B.size()) {
      if (B.compare(I, 4, "<!--") == 0) {
        const size_t end = B.find("-->", I + 2);  // "<!-->" is a whole comment
        if (end == std::string_view::npos) return std::string();
        I = end + 3;
      } else if (StartsWithNoCase(B, I, "<meta") && I + 5 < B.size() && (IsPrescanSpace(B[I + 5]) || B[I + 5] == '/')) {
        I += 6;
        std::string charset = MetaCharset();
        if (!charset.empty()) return charset;
      } else if (B[I] == '<' && I + 1 < B.size() &&
                 (IsAsciiLetter(B[I + 1]) || (B[I + 1] == '/' && I + 2 < B.size() && IsAsciiLetter(B[I + 2])))) {
        // Another tag: its name, then its attributes, whose quoted values may hold ">".
        while (I < B.size() && !IsPrescanSpace(B[I]) && B[I] != '>') ++I;
        std::string name, value;
        while (Attribute(name, value)) {
        }
      } else if (B.compare(I, 2, "<!") == 0 || B.compare(I, 2, "</") == 0 || B.compare(I, 2, "<?") == 0) {
        const size_t end = B.find('>', I + 2);
        if (end == std::string_view::npos) return std::string();
        I = end + 1;
      } else {
        ++I;
      }
    }
    return std::string();
  }

 private:
  // The attributes of a meta element up to its ">": its charset, or the one its content names when it says
  // http-equiv="content-type".
  std::string MetaCharset() {
    bool gotPragma = false, seenCharset = false, seenContent = false, seenHttpEquiv = false;
    int needPragma = -1;  // -1 unknown, 0 no, 1 yes
    std::string charset, name, value;
    while (Attribute(name, value)) {
      if (name == "http-equiv" && !seenHttpEquiv) {
        seenHttpEquiv = true;
        gotPragma = value == "content-type";
      } else if (name == "content" && !seenContent) {
        seenContent = true;
        if (charset.empty()) {
          charset = CharsetFromContent(value);
          if (!charset.empty()) needPragma = 1;
        }
      } else if (name == "charset" && !seenCharset) {
        seenCharset = true;
        charset = value;
        needPragma = 0;
      }
    }
    if (needPragma < 0 || (needPragma == 1 && !gotPragma)) return std::string();
    return charset;
  }

  // Reads one attribute (name and value lower-cased); False at the tag's ">" or the end of the bytes.
  bool Attribute(std::string& name, std::string& value) {
    name.clear();
    value.clear();
    while (I < B.size() && (IsPrescanSpace(B[I]) || B[I] == '/')) ++I;
    if (I >= B.size()) return false;
    if (B[I] == '>') {
      ++I;
      return false;
    }
    for (;; ++I) {
      if (I >= B.size()) return false;
      const char c = B[I];
      if (c == '=' && !name.empty()) break;
      if (IsPrescanSpace(c)) {
        while (I < B.size() && IsPrescanSpace(B[I])) ++I;
        if (I >= B.size()) return false;
        if (B[I] != '=') return true;  // a name without a value
        break;
      }
      if (c == '/' || c == '>') return true;
      name += LowerByte(c);
    }
    ++I;  // past "="
    while (I < B.size() && IsPrescanSpace(B[I])) ++I;
    if (I >= B.size()) return false;
    if (B[I] == '"' || B[I] == '\'') {
      const char quote = B[I++];
      while (I < B.size() && B[I] != quote) value += LowerByte(B[I++]);
      if (I >= B.size()) return false;
      ++I;
      return true;
    }
    if (B[I] == '>') return true;
    while (I < B.size() && !IsPrescanSpace(B[I]) && B[I] != '>') value += LowerByte(B[I++]);
    return I < B.size();
  }

  // The charset named by a content attribute ("text/html; charset=koi8-r"), empty when it names none.
  static std::string CharsetFromContent(std::string_view s) {
    for (size_t at = 0;;) {
      at = s.find("charset", at);
      if (at == std::string_view::npos) return std::string();
      size_t i = at + 7;
      while (i < s.size() && IsPrescanSpace(s[i])) ++i;
      if (i >= s.size() || s[i] != '=') {
        at = i;
        continue;
      }
      ++i;
      while (i < s.size() && IsPrescanSpace(s[i])) ++i;
      if (i >= s.size()) return std::string();
      if (s[i] == '"' || s[i] == '\'') {
        const size_t end = s.find(s[i], i + 1);
        return end == std::string_view::npos ? std::string() : std::string(s.substr(i + 1, end - i - 1));
      }
      size_t end = i;
      while (end < s.size() && !IsPrescanSpace(s[end]) && s[end] != ';') ++end;
      return std::string(s.substr(i, end - i));
    }
  }

  std::string_view B;
  size_t I = 0;
};

// UTF-16 little-endian without a mark: from the first byte on, the text reads as characters with a zero high byte
// where it is plain ASCII, and no zero ever stands where a low byte should be. A NUL pair somewhere in the middle
// of other bytes is not enough.
bool LooksLikeUtf16LE(std::string_view b) {
  if (b.size() < 2 || b[0] == 0 || b[1] != 0) return false;
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    if (b[i] == 0) return false;
  return true;
}

}  // namespace

THtmlEncoding THtmlParser::GetBufferEncoding(std::string_view Bytes, Integer& ACodePage) {
  ACodePage = 0;
  if (Bytes.size() > kEncodingProbeSize) {
    // The probe ends before the character the cut falls in (up to three continuation bytes back): a UTF-8
    // character cut in two is no fault of the text.
    size_t cut = kEncodingProbeSize;
    while (cut > kEncodingProbeSize - 3 && (static_cast<unsigned char>(Bytes[cut]) & 0xC0) == 0x80) --cut;
    if ((static_cast<unsigned char>(Bytes[cut]) & 0xC0) == 0x80) cut = kEncodingProbeSize;
    Bytes = Bytes.substr(0, cut);
  }
  if (Bytes.empty()) return heDefault;
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") return heUTF8;
  if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE") return heUTF16;
  // Valid UTF-8 stays UTF-8, whatever UTF-16 may follow it.
  if (IsUTF8Text(Bytes)) return heUTF8;
  if (LooksLikeUtf16LE(Bytes)) return heUTF16;
  const std::string charset = TMetaPrescan(Bytes).Run();
  if (!charset.empty()) ACodePage = DeclaredCodepage(AsciiToString(charset));
  return heDefault;
}

THtmlEncoding THtmlParser::GetFileEncoding(const String& AFileName, Integer& ACodePage) {
  ACodePage = 0;
  TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);  // raises the platform's open error
  // The bytes after the probe that may end a character it cuts, so that the probe can stop before that character.
  std::string buf(kEncodingProbeSize + 3, '\0');
  const Int64 n = f.Read(buf.data(), static_cast<Int64>(buf.size()));
  buf.resize(static_cast<size_t>(n > 0 ? n : 0));
  return GetBufferEncoding(buf, ACodePage);
}

String DecodeMarkupBytes(std::string_view Bytes) {
  Integer cp = 0;
  switch (THtmlParser::GetBufferEncoding(Bytes, cp)) {
    case heUTF8:
      if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
      return Utf8ToUtf16(Bytes);
    case heUTF16:
      if (Bytes.substr(0, 2) == "\xFF\xFE") Bytes.remove_prefix(2);
      return CodePageToString(Bytes, CP_UTF16);
    default:
      if (cp == static_cast<Integer>(CP_UTF8)) return Utf8ToUtf16(Bytes);  // declared UTF-8 that the probe could not tell (all ASCII)
      if (cp != 0 && IsValidCodePage(static_cast<Cardinal>(cp))) return CodePageToString(Bytes, static_cast<Cardinal>(cp));
      return SystemCodePageToString(Bytes);
  }
}

}  // namespace ht

#include "markup/html_tokenizer.h"

#include <algorithm>
#include <iterator>

#include "base/color_values.h"
#include "base/string_parser.h"
#include "platform/rtl/rtl_startup.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/system_colors.h"

namespace ht {

Byte HtmlCharClass[2][256];
Byte JsonCharClass[256];
Byte EscapeExtraLength[256];
Byte EntityEscapeExtraLength[256];

THtEntityDictionary* EntityDictionary = nullptr;
THtEntityReverseDictionary* EntityReverseDictionary = nullptr;

namespace {

struct TEntitySource {
  const char16_t* Name;
  Cardinal Value;
  Cardinal Second;  // the second code point of a reference that stands for two, else 0
};

constexpr TEntitySource kEntitySource[] = {
#include "markup/html_entities.inc"
};
static_assert(std::size(kEntitySource) == 2125);

constexpr int kInTag = 0;
constexpr int kOutside = 1;
// Longest reference name looked for; longer names stay literal.
constexpr int kMaxEntityName = 25;

constinit TLayerLifetime gTables;

// Made on first use and never destroyed, so that a thread still running at program exit finds it intact.
std::vector<THtmlEntity>& Entities() {
  static auto* entities = new std::vector<THtmlEntity>();
  return *entities;
}

inline bool OpensTag(Char c) {
  return c == '-' || c == '.' || c == '/' || c == ':' || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z') || c >= 0x80;
}

inline int ClassOf(Char c, int row) { return c >= 0x100 ? 0 : HtmlCharClass[row][c]; }

// True when the text at q (bounded by end) starts with pattern, comparing A-Z of the text in lower case.
bool MatchesLower(const Char* q, const Char* end, std::u16string_view pattern) {
  if (static_cast<size_t>(end - q) < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (AsciiLower(q[i]) != pattern[i]) return false;
  return true;
}

bool MatchesExact(const Char* q, const Char* end, std::u16string_view pattern) {
  return static_cast<size_t>(end - q) >= pattern.size() && std::equal(pattern.begin(), pattern.end(), q);
}

// A character after "</name" that makes it an end tag: a blank, "/" or ">" (anything else keeps it text).
inline bool EndsRawEndTagName(Char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// Start of the first end tag of a raw-text element ("</" + name, any letter case, then a blank, "/" or ">") at or
// after q, or end. This is where every browser ends the element's text too, so a body never holds text that
// another reader would take for markup.
const Char* FindClosingTag(const Char* q, const Char* end, std::u16string_view closing) {
  for (; q < end; ++q)
    if (*q == '<' && MatchesLower(q, end, closing) && q + closing.size() < end && EndsRawEndTagName(q[closing.size()]))
      return q;
  return end;
}

// Old-style comment marks around style rules: each "<!--" goes together with the first "-->" left in the text.
// A removed mark never joins the text around it: where both neighbours are visible characters a blank takes its
// place, as the mark was a token of its own for the style reader. So a removal never forms a new mark (a mark holds
// no blank) nor any other text across the cut, and the pairing can be settled on the original marks in one pass.
void StripStyleCommentMarks(String& body) {
  if (body.find(u"<!--") == String::npos) return;
  const size_t n = body.size();
  std::vector<size_t> opens, closes;
  for (size_t i = body.find(u"<!--"); i != String::npos; i = body.find(u"<!--", i + 4)) opens.push_back(i);
  for (size_t i = body.find(u"-->"); i != String::npos; i = body.find(u"-->", i + 3)) closes.push_back(i);
  std::vector<bool> removed(n, false);
  auto intact = [&removed](size_t at, size_t len) {
    for (size_t k = at; k < at + len; ++k)
      if (removed[k]) return false;
    return true;
  };
  auto remove = [&removed](size_t at, size_t len) {
    for (size_t k = at; k < at + len; ++k) removed[k] = true;
  };
  size_t nextClose = 0;
  for (size_t open : opens) {
    // An opening mark that shares characters with a removed closing mark is no longer there.
    if (!intact(open, 4)) continue;
    remove(open, 4);
    while (nextClose < closes.size() && !intact(closes[nextClose], 3)) ++nextClose;
    if (nextClose < closes.size()) remove(closes[nextClose++], 3);
  }
  String out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    if (!removed[i]) {
      out += body[i++];
      continue;
    }
    while (i < n && removed[i]) ++i;
    if (!out.empty() && out.back() > u' ' && i < n && body[i] > u' ') out += u' ';
  }
  body.swap(out);
}

void AppendCodePointOrReplacement(String& out, Cardinal c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
    out += Char(0xFFFD);  // a NUL or a lone surrogate would corrupt the text that carries it
  } else if (c <= 0xFFFF) {
    out += static_cast<Char>(c);
  } else if (c <= 0x10FFFF) {
    out += static_cast<Char>(((c >> 10) - 64) + 0xD800);
    out += static_cast<Char>((c & 0x3FF) + 0xDC00);
  } else {
    out += u"  ";
  }
}

inline int HexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void FillClassTables() {
  for (auto& row : HtmlCharClass) std::fill(std::begin(row), std::end(row), Byte(0));
  for (Char c : std::u16string_view(u"#%-.:@_")) HtmlCharClass[kInTag][c] = 1;
  for (int c = '0'; c <= '9'; ++c) HtmlCharClass[kInTag][c] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) HtmlCharClass[kInTag][c] = 1;
  for (int c = 'a'; c <= 'z'; ++c) HtmlCharClass[kInTag][c] = 1;
  // Form feed separates names inside a tag as the other blanks do, as every HTML reader takes it.
  for (Char c : std::u16string_view(u"\t\n\f\r ")) HtmlCharClass[kInTag][c] = 2;
  HtmlCharClass[kInTag][u'"'] = 3;
  HtmlCharClass[kInTag][u'\''] = 3;
  HtmlCharClass[kInTag][u'<'] = 4;
  HtmlCharClass[kInTag][u'>'] = 5;
  HtmlCharClass[kInTag][u'/'] = 6;
  HtmlCharClass[kInTag][u'='] = 7;
  HtmlCharClass[kOutside][u'<'] = 4;

  std::fill(std::begin(JsonCharClass), std::end(JsonCharClass), Byte(0));
  JsonCharClass[u'_'] = 1;
  for (int c = 'a'; c <= 'z'; ++c) JsonCharClass[c] = 1;
  for (Char c : std::u16string_view(u"\t\n\r ")) JsonCharClass[c] = 3;
  JsonCharClass[u'"'] = 4;
  JsonCharClass[u'\''] = 4;
  JsonCharClass[u','] = 5;
  JsonCharClass[u'{'] = 6;
  JsonCharClass[u'}'] = 7;
  JsonCharClass[u'['] = 8;
  JsonCharClass[u']'] = 9;
  JsonCharClass[u':'] = 10;
  JsonCharClass[u'-'] = 11;
  JsonCharClass[u'.'] = 11;
  for (int c = '0'; c <= '9'; ++c) JsonCharClass[c] = 11;

  std::fill(std::begin(EscapeExtraLength), std::end(EscapeExtraLength), Byte(0));
  std::fill(std::begin(EntityEscapeExtraLength), std::end(EntityEscapeExtraLength), Byte(0));
  for (int c = 0; c <= 9; ++c) EscapeExtraLength[c] = 3;
  EscapeExtraLength[u'\n'] = 4;
  EscapeExtraLength[u'"'] = 5;
  EscapeExtraLength[u'&'] = 4;
  EscapeExtraLength[u'<'] = 3;
  EscapeExtraLength[u'>'] = 3;
  EscapeExtraLength[0xA0] = 5;
  for (int c = 0; c <= 8; ++c) EntityEscapeExtraLength[c] = 3;
  EntityEscapeExtraLength[u'&'] = 4;
  EntityEscapeExtraLength[u'<'] = 3;
  EntityEscapeExtraLength[u'>'] = 3;
  EntityEscapeExtraLength[0xA0] = 5;
}

// Code points that are written as named references: outside Latin-1 and outside the Latin extensions, Greek and
// Cyrillic, Armenian to Syriac, and the general punctuation block, whose characters read better as themselves.
bool HasReverseName(Cardinal c) {
  return c > 0xFF && !(c >= 0x100 && c <= 0x24F) && !(c >= 0x370 && c <= 0x4FF) && !(c >= 0x530 && c <= 0x74F) &&
         !(c >= 0x2000 && c <= 0x209F);
}

void BuildEntityTables() {
  std::vector<THtmlEntity>& entities = Entities();
  entities.clear();
  entities.reserve(std::size(kEntitySource));
  for (const auto& e : kEntitySource) entities.push_back({String(e.Name), e.Value});
  const auto n = static_cast<Integer>(entities.size());
  EntityDictionary = new THtEntityDictionary(n);
  for (auto& e : entities) EntityDictionary->AddItem(&e);
  EntityReverseDictionary = new THtEntityReverseDictionary(n);
  for (size_t i = 0; i < entities.size(); ++i) {
    THtmlEntity& e = entities[i];
    // A reference that stands for two code points would add the second one to the text it is written for.
    if (!HasReverseName(e.Value) || kEntitySource[i].Second != 0) continue;
    const auto id = static_cast<Integer>(e.Value);
    if (EntityReverseDictionary->IndexOfID(id) < 0) EntityReverseDictionary->SetValue(id, &e);
  }
}

template <bool Xml>
String Escape(const String& S, Integer ExtraLength) {
  if (S.empty()) return S;
  if (ExtraLength < 0) {
    ExtraLength = 0;
    for (Char c : S)
      if (c < 0x100) ExtraLength += EscapeExtraLength[c];
  }
  if (ExtraLength == 0) return S;
  String r;
  r.reserve(S.size() + static_cast<size_t>(ExtraLength));
  for (Char c : S) {
    if (c >= 0x100 || EscapeExtraLength[c] == 0) {
      r += c;
      continue;
    }
    switch (c) {
      case '\n': r += u"&#xA;"; break;
      case '"': r += u"&quot;"; break;
      case '&': r += u"&amp;"; break;
      case '<': r += u"&lt;"; break;
      case '>': r += u"&gt;"; break;
      case 0xA0: r += Xml ? u"&#160;" : u"&nbsp;"; break;
      default:  // U+0000-U+0009
        r += u"&#";
        r += static_cast<Char>('0' + c);
        r += u';';
        break;
    }
  }
  return r;
}

}  // namespace

Boolean OpensHtmlTagName(Char C) { return C != '/' && OpensTag(C); }

Boolean GoesOnHtmlTagName(Char C, Boolean AsciiStart) {
  if (C == '/') return true;
  // As ReadTagName (after an ASCII start) and ReadIdent (after any other) go on.
  if (AsciiStart) return C >= 'A' || ClassOf(C, kInTag) == 1;
  return C > 0xFF || (C != 0 && HtmlCharClass[kInTag][C] <= 1);
}

// ---- Interned names ----------------------------------------------------------------------------------------------

THtStringRec::THtStringRec(const String& AValue) : Value(AValue), Hash(RSHash(AValue)) {}

// ---- Character references -----------------------------------------------------------------------------------------

THtEntityDictionary::THtEntityDictionary(Integer ACapacity)
    : THtPointerDictionary(ACapacity, FieldOffset<&THtmlEntity::Name>, &RSHash) {}

Cardinal THtEntityDictionary::FindEntity(const Char* p, Integer CharCount) const {
  void* v = nullptr;
  if (CharCount <= 0 || !TryGetBuffer(p, CharCount, v)) return 0;
  return static_cast<const THtmlEntity*>(v)->Value;
}

PHtmlEntity THtEntityReverseDictionary::FindEntity(Char c) const {
  return static_cast<PHtmlEntity>(ValueOf(static_cast<Integer>(c)));
}

const std::vector<THtmlEntity>& HtmlEntities() { return Entities(); }

// ---- Tokenizer ----------------------------------------------------------------------------------------------------

THTMLTokenizer::THTMLTokenizer(String S, Boolean ACaseSensitive)
    : Parser(std::make_unique<TStringParser>(std::move(S))), CaseSensitive(ACaseSensitive) {
  Parser->SkipBlanks();
}

THTMLTokenizer::~THTMLTokenizer() = default;

void THTMLTokenizer::SetText(THTMLTokenType kind, const Char* from, const Char* to) {
  Token.CType = kind;
  if (to > from)
    Token.Name.assign(from, to);
  else
    Token.Name.clear();
}

Boolean THTMLTokenizer::NextToken(Boolean AllowString) {
  TStringParser& P = *Parser;
  if (P.p >= P.pend) {
    Eof = true;
    return false;
  }
  // Nothing before this token is read again (a tag body steps back over one "<" at most): a large document's text
  // is given back as the tree is built from it.
  P.ReleaseBefore(P.p);
  const THTMLTokenType prev = Token.CType;
  Token.StartPos = P.Offset();
  Token.Rec = nullptr;
  Boolean result = true;
  if (prev == htTagEnd && *P.p != '<') {
    ReadText();
  } else {
    if (!AllowString && InTag) {
      while (P.p < P.pend && (*P.p == '"' || *P.p == '\'')) ++P.p;
      if (P.p >= P.pend) {
        Eof = true;
        return false;
      }
    }
    const Char c = *P.p;
    switch (ClassOf(c, InTag ? kInTag : kOutside)) {
      case 0:
        if (InTag)
          ReadIdent();
        else
          ReadText();
        break;
      case 1:
        if (prev == htTagStart)
          ReadTagName();
        else
          ReadIdent();
        break;
      case 2: {
        const Char* start = P.p++;
        while (P.p < P.pend && *P.p <= 0x20) ++P.p;
        Token.CType = htSpace;
        if (P.p - start > 1) Token.Name.assign(start, P.p);
        result = P.p < P.pend;
        break;
      }
      case 3:
        ReadString();
        break;
      case 4: {
        const Char* q = P.p;
        const Char next = q + 1 < P.pend ? q[1] : Char(0);
        // A tag is the common case: the markup declarations are looked for only after "<!".
        if (next == '!') {
          if (MatchesExact(q, P.pend, u"<!--"))
            ReadComment();
          else if (MatchesExact(q, P.pend, u"<![CDA"))
            ReadCData();
          else
            ReadDirective();
        } else if (next == '?') {
          ReadInstruction();
        } else if (q + 1 < P.pend && OpensTag(next)) {
          Token.CType = htTagStart;
          ++P.p;
          InTag = true;
        } else if (XMLMode) {
          String msg = u"Invalid tag name ";
          if (q + 1 < P.pend) msg += next;
          msg += u". Line " + IntToStr(P.Line()) + u" position " + IntToStr(P.Pos());
          throw EHtmlParserException(msg);
        } else {
          ++P.p;
          ReadText();
          Token.Name.insert(Token.Name.begin(), u'<');
        }
        break;
      }
      case 5:
        Token.CType = htTagEnd;
        ++P.p;
        InTag = false;
        if (!XMLMode) {
          if (SameText(LastTag, u"script"))
            ReadScript();
          else if (SameText(LastTag, u"style"))
            ReadStyle();
        }
        break;
      case 6:
        Token.CType = htTagClose;
        ++P.p;
        LastTag.clear();
        break;
      case 7:
        Token.CType = htEq;
        ++P.p;
        break;
    }
  }
  Token.EndPos = P.Offset();
  return result;
}

Boolean THTMLTokenizer::ReadQuotedValue() {
  TStringParser& P = *Parser;
  if (P.pend - P.p < 2 || P.p[0] != '=' || (P.p[1] != '"' && P.p[1] != '\'')) return false;
  ++P.p;
  Token.StartPos = P.Offset();
  Token.Rec = nullptr;
  ReadString();
  Token.EndPos = P.Offset();
  return true;
}

Boolean THTMLTokenizer::SkipTagBlanks() {
  TStringParser& P = *Parser;
  if (P.p >= P.pend || ClassOf(*P.p, kInTag) != 2) return true;
  while (P.p < P.pend && *P.p <= 0x20) ++P.p;  // as the blank token runs
  return P.p < P.pend;
}

Boolean THTMLTokenizer::ReadName() {
  TStringParser& P = *Parser;
  // NextToken reads text after ">"; a quote (class 3) it would step over first.
  const THTMLTokenType prev = Token.CType;
  if (P.p >= P.pend || !InTag || prev == htTagEnd) return false;
  const int cls = ClassOf(*P.p, kInTag);
  if (cls > 1) return false;
  P.ReleaseBefore(P.p);
  Token.StartPos = P.Offset();
  Token.Rec = nullptr;
  if (cls == 1 && prev == htTagStart)
    ReadTagName();
  else
    ReadIdent();
  Token.EndPos = P.Offset();
  return true;
}

void THTMLTokenizer::ReadIdent() {
  TStringParser& P = *Parser;
  const Char* start = P.p++;
  while (P.p < P.pend) {
    const Char c = *P.p;
    if ((c >= 'a' && c <= 'z') || c > 0xFF || (c != 0 && HtmlCharClass[kInTag][c] <= 1) ||
        (c == '/' && !(P.p + 1 < P.pend && P.p[1] == '>')))
      ++P.p;
    else
      break;
  }
  SetText(htIdent, start, P.p);
  // A NUL (only ever the first character) is U+FFFD in a name, as for every HTML reader.
  if (!Token.Name.empty() && Token.Name[0] == 0) Token.Name[0] = Char(0xFFFD);
}

void THTMLTokenizer::ReadTagName() {
  TStringParser& P = *Parser;
  const Char* start = P.p++;
  bool hasUpper = start[0] >= 'A' && start[0] <= 'Z';
  while (P.p < P.pend) {
    const Char c = *P.p;
    if (c >= 'A' || HtmlCharClass[kInTag][c] == 1 || (c == '/' && !(P.p + 1 < P.pend && P.p[1] == '>'))) {
      hasUpper = hasUpper || (c >= 'A' && c <= 'Z');
      ++P.p;
    } else {
      break;
    }
  }
  const auto len = static_cast<Integer>(P.p - start);
  Token.CType = htIdent;
  if (!TagList) {
    Token.Name.assign(start, P.p);
    if (!CaseSensitive && hasUpper)
      for (auto& ch : Token.Name) ch = AsciiLower(ch);
    LastTag = Token.Name;
    return;
  }
  Integer h, slot;
  String lowered;
  if (CaseSensitive || !hasUpper) {
    if (const THtStringRec* known = TagMemo.Find(TagList, start, static_cast<size_t>(len))) {
      Token.Name = known->Value;
      Token.Rec = known;
      LastTag = known->Value;
      return;
    }
    h = TagList->HashOf(start, len);
    slot = TagList->IndexOfBuffer(h, start, len);
  } else {
    lowered.assign(start, P.p);
    for (auto& ch : lowered) ch = AsciiLower(ch);
    h = TagList->HashOf(lowered);
    slot = TagList->IndexOfKey(h, lowered);
  }
  THtStringRec* rec;
  if (slot >= 0) {
    rec = static_cast<THtStringRec*>(TagList->Items(slot).Obj);
  } else {
    rec = new THtStringRec(lowered.empty() ? String(start, P.p) : lowered);
    TagList->AddHashed(h, rec->Value, rec);
  }
  TagMemo.Remember(TagList, rec);
  Token.Name = rec->Value;
  Token.Rec = rec;
  LastTag = rec->Value;
}

void THTMLTokenizer::ReadDecodedUpTo(Char Stop) {
  TStringParser& P = *Parser;
  // Most runs hold no reference and no NUL: one scan finds their end and they are taken whole.
  const Char* plain = FindAnyUnit(P.p, P.pend, Stop, Char('&'), Char(0));
  Token.Name.assign(P.p, plain);
  P.p = plain;
  if (plain < P.pend && *plain != Stop) AppendDecoded(Token.Name, FindUnit(plain, P.pend, Stop));
}

void THTMLTokenizer::ReadString() {
  TStringParser& P = *Parser;
  const Char quote = *P.p++;
  ReadDecodedUpTo(quote);
  if (P.p < P.pend) ++P.p;  // the closing quote
  Token.CType = htString;
}

void THTMLTokenizer::ReadText() {
  ReadDecodedUpTo(Char('<'));
  Token.CType = htString;
}

void THTMLTokenizer::AppendDecoded(String& out, const Char* stop) {
  TStringParser& P = *Parser;
  while (P.p < stop) {
    const Char* amp = FindEitherUnit(P.p, stop, Char('&'), Char(0));
    out.append(P.p, amp);
    P.p = amp;
    if (amp == stop) break;
    ++P.p;
    if (*amp == 0) {
      // A NUL in text or in a value is U+FFFD, as for every HTML reader (and as its reference "&#0;" reads).
      out += Char(0xFFFD);
      continue;
    }
    // A reference never reaches past the run it stands in, so it cannot swallow a quote or a tag.
    const Char* saved = P.pend;
    P.pend = stop;
    ReadEntity(out);
    P.pend = saved;
  }
}

void THTMLTokenizer::ReadEntity(String& out) {
  TStringParser& P = *Parser;
  const Char* q = P.p;
  const Char* limit = P.pend;
  const auto avail = limit - q;
  if (avail > 0 && *q != '#') {
    // The common references, without a table look-up. Without ";" only the name itself is consumed.
    if (MatchesExact(q, limit, u"lt;")) {
      out += u'<';
      P.p += 3;
      return;
    }
    if (MatchesExact(q, limit, u"gt;")) {
      out += u'>';
      P.p += 3;
      return;
    }
    if (MatchesExact(q, limit, u"quot")) {
      out += u'"';
      P.p += (avail > 4 && q[4] == ';') ? 5 : 4;
      return;
    }
    if (MatchesExact(q, limit, u"amp")) {
      out += u'&';
      P.p += (avail > 3 && q[3] == ';') ? 4 : 3;
      return;
    }
    if (MatchesExact(q, limit, u"nbsp")) {
      out += Char(0xA0);
      P.p += (avail > 4 && q[4] == ';') ? 5 : 4;
      return;
    }
  }
  const Char* e = q;
  while (e < limit && e - q < kMaxEntityName && *e != 0 && *e != ';' && *e != ' ') ++e;
  const bool endsAtSemicolon = e < limit && *e == ';';
  if (avail > 0 && *q == '#') {
    const Char* d = q + 1;
    const bool hex = d < limit && (*d == 'x' || *d == 'X');
    if (hex) ++d;
    const Char* digits = d;
    Cardinal v = 0;
    for (int dv; d < limit && (dv = hex ? HexDigit(*d) : (*d >= '0' && *d <= '9' ? *d - '0' : -1)) >= 0; ++d)
      if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + static_cast<Cardinal>(dv);  // beyond the range it stays beyond
    if (d == digits) {
      out += u'&';  // "&#" without digits is text
      return;
    }
    P.p = endsAtSemicolon ? e + 1 : d;
    AppendCodePointOrReplacement(out, v);
    return;
  }
  if (endsAtSemicolon && EntityDictionary) {
    void* found = nullptr;
    if (e > q && EntityDictionary->TryGetBuffer(q, static_cast<Integer>(e - q), found)) {
      const auto* entry = static_cast<PHtmlEntity>(found);
      P.p = e + 1;
      AppendCodePointOrReplacement(out, entry->Value);
      // Some references stand for a character and a combining mark ("&npart;" is U+2202 U+0338): both are read.
      if (const Cardinal second = kEntitySource[entry - Entities().data()].Second)
        AppendCodePointOrReplacement(out, second);
      return;
    }
  }
  out += u'&';
}

void THTMLTokenizer::ReadComment() {
  TStringParser& P = *Parser;
  P.Skip(4);
  const Char* s0 = P.p;
  const Char* q = s0;
  const Char* nameEnd = P.pend;
  if (XMLMode) {
    // Only "-->" after the opening mark ends an XML comment: "<!-->" is the start of one.
    while (q < P.pend && !MatchesExact(q, P.pend, u"-->")) ++q;
    nameEnd = q;
    q = q < P.pend ? q + 2 : P.pend;
  } else {
    // As in every browser: "-->" ends the comment, and so does "--!>"; "<!-->" and "<!--->" are empty comments.
    for (; q < P.pend; ++q) {
      if (*q != '>') continue;
      if (q[-1] == '-' && q[-2] == '-') {
        nameEnd = q - 2;
        break;
      }
      if (q - 3 >= s0 && q[-1] == '!' && q[-2] == '-' && q[-3] == '-') {
        nameEnd = q - 3;
        break;
      }
    }
    if (q >= P.pend) nameEnd = q - 2;  // an unterminated comment loses its last two characters
  }
  SetText(htComment, s0, nameEnd);
  P.p = q < P.pend ? q + 1 : P.pend;
}

void THTMLTokenizer::ReadCData() {
  TStringParser& P = *Parser;
  P.Skip(9);
  const Char* s0 = P.p;
  const Char* q = s0;
  while (q < P.pend && !MatchesExact(q, P.pend, u"]]>")) ++q;
  SetText(htCData, s0, q);
  P.p = q < P.pend ? q + 3 : P.pend;
}

void THTMLTokenizer::ReadDirective() {
  TStringParser& P = *Parser;
  P.Skip(2);
  const Char* s0 = P.p;
  const Char* q = std::find(s0, P.pend, Char('>'));
  SetText(htCustom, s0, q);
  P.p = q < P.pend ? q + 1 : P.pend;
}

void THTMLTokenizer::ReadInstruction() {
  TStringParser& P = *Parser;
  P.Skip(2);
  const Char* s0 = P.p;
  const Char* q = s0;
  if (XMLMode) {
    // An XML processing instruction runs to "?>": a ">" inside it is text.
    while (q < P.pend && !(*q == '?' && q + 1 < P.pend && q[1] == '>')) ++q;
  } else {
    while (q < P.pend && *q != 0 && *q != '>' && !(*q == '?' && q + 1 < P.pend && q[1] == '>')) ++q;
  }
  SetText(htDirective, s0, q);
  if (q < P.pend && *q == '?') ++q;
  if (q < P.pend && *q == '>') ++q;
  P.p = q;
}

void THTMLTokenizer::ReadScript() {
  TStringParser& P = *Parser;
  const Char* s0 = P.p;
  const Char* q = FindClosingTag(s0, P.pend, u"</script");
  Token.CType = htScript;
  Token.Name.assign(s0, q);
  ShapeRawBody(Token.Name, u"script");
  P.p = q;
}

void THTMLTokenizer::ReadStyle() {
  TStringParser& P = *Parser;
  const Char* s0 = P.p;
  const Char* q = FindClosingTag(s0, P.pend, u"</style");
  Token.CType = htStyle;
  Token.Name.assign(s0, q);
  ShapeRawBody(Token.Name, u"style");
  P.p = q;
}

// ---- Escapers and Unicode routines --------------------------------------------------------------------------------

String EscapeHTML(const String& S, Integer ExtraLength) { return Escape<false>(S, ExtraLength); }
String EscapeXML(const String& S, Integer ExtraLength) { return Escape<true>(S, ExtraLength); }

void ShapeRawBody(String& Body, StringView Tag) {
  if (Tag == u"script") {
    // Trimmed, and an old-style comment around the whole script goes (only when both of its marks are there),
    // until neither applies: the result reads back as itself.
    size_t a = 0, b = Body.size();
    for (;;) {
      while (a < b && Body[a] <= 0x20) ++a;
      while (b > a && Body[b - 1] <= 0x20) --b;
      if (!(b - a >= 7 && Body.compare(a, 4, u"<!--") == 0 && Body.compare(b - 3, 3, u"-->") == 0)) break;
      a += 4;
      b -= 3;
    }
    if (a > 0 || b < Body.size()) Body = Body.substr(a, b - a);
  } else {
    StripStyleCommentMarks(Body);
  }
  BreakRawEndTags(Body, Tag);
}

Boolean BreakRawEndTags(String& Text, StringView Tag) {
  const size_t len = Tag.size() + 2;
  auto isEndTag = [&](size_t i) {
    if (i + len >= Text.size() || !EndsRawEndTagName(Text[i + len])) return false;
    for (size_t k = 0; k < Tag.size(); ++k)
      if (AsciiLower(Text[i + 2 + k]) != AsciiLower(Tag[k])) return false;
    return true;
  };
  size_t i = Text.find(u"</");
  while (i != String::npos && !isEndTag(i)) i = Text.find(u"</", i + 1);
  if (i == String::npos) return false;
  String out;
  out.reserve(Text.size() + 8);
  size_t from = 0;
  for (; i != String::npos; i = Text.find(u"</", i + 1)) {
    if (!isEndTag(i)) continue;
    out.append(Text, from, i + 1 - from);
    out += u'\\';
    from = i + 1;
  }
  out.append(Text, from, String::npos);
  Text.swap(out);
  return true;
}

THtTextRunBidi BidiCharClass(Char c) {
  if (c <= 0x2F || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) return bdNeutral;
  if (c >= '0' && c <= '9') return bdWeakLRT;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return bdLTR;
  if ((c >= 0x590 && c <= 0x5FF) || (c >= 0xFB1D && c <= 0xFB4F)) return bdRTL;
  if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF) ||
      (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return bdRTL;
  if (c > 0x2000) return bdNeutral;
  return bdLTR;
}

Boolean IsArabicMark(Char c) { return c >= 0x64B && c <= 0x653; }

Cardinal DefaultThemeColor(Integer SysColor) {
  return color_values::SwapRedBlue(GetSysColor(SysColor)) | 0xFF000000u;
}

// ---- Start-up ---------------------------------------------------------------------------------------------------

void HtmlTablesStartup() {
  gTables.Startup([] {
    ColorValuesStartup();
    FillClassTables();
    BuildEntityTables();
    SetThemeColorProc(&DefaultThemeColor);
  });
}

void HtmlTablesShutdown() {
  gTables.Shutdown([] {
    delete EntityReverseDictionary;
    EntityReverseDictionary = nullptr;
    delete EntityDictionary;
    EntityDictionary = nullptr;
    Entities().clear();
    ColorValuesShutdown();
  });
}

}  // namespace ht

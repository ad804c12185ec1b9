#include "rtf/rtf_parser.h"

#include <cmath>

#include "base/color_values.h"
#include "base/dictionary.h"
#include "base/fast_string.h"
#include "base/files.h"
#include "base/text_routines.h"
#include "markup/html_output.h"
#include "platform/rtl/code_pages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "rtf/rtf_code_pages.h"
#include "rtf/rtf_words.h"

namespace ht {

using namespace rtf;

namespace {

constexpr StringView kTabHTML = u"<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>";
// The most code units the pending run's buffer keeps between runs.
constexpr size_t kKeptRunCapacity = 1 << 16;
// The most paragraph formats kept for sharing.
constexpr size_t kMaxSharedStates = 4096;

bool IsHighSurrogateValue(Int64 v) { return v >= 0xD800 && v <= 0xDBFF; }
bool IsLowSurrogateValue(Int64 v) { return v >= 0xDC00 && v <= 0xDFFF; }

// A font name written bare in CSS when it is plain words; otherwise as a CSS string, so that no character of it can
// end the declaration or the attribute.
String UnquotedFontName(StringView Name) {
  for (Char c : Name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u' ' || c == u'-' || c == u'_' || c == u'.' || c >= 0xA0;
    if (!plain) return RTFFontNameCSS(Name);
  }
  return String(Name);
}

// The high surrogate whose character reference ends S, or 0.
Integer TrailingHighSurrogate(const String& S) {
  // "&#" and five digits and ";" at most: 55296 to 56319.
  if (S.size() < 8 || S.back() != u';') return 0;
  const size_t amp = S.size() - 8;
  if (S[amp] != u'&' || S[amp + 1] != u'#') return 0;
  Integer v = 0;
  for (size_t i = amp + 2; i < S.size() - 1; ++i) {
    if (S[i] < u'0' || S[i] > u'9') return 0;
    v = v * 10 + (S[i] - u'0');
  }
  return IsHighSurrogateValue(v) ? v : 0;
}

void AppendInt(String& S, Int64 v) {
  const std::string digits = std::to_string(v);
  S.append(digits.begin(), digits.end());
}

String IntText(Int64 v) {
  String s;
  AppendInt(s, v);
  return s;
}

// The number a key text names when it is written as the reader writes numbers (no sign but "-", no leading zero).
bool KeyNumber(StringView Key, Integer& Number) {
  if (Key.empty() || Key.size() > 11) return false;
  Int64 v = 0;
  const bool negative = Key[0] == u'-';
  for (size_t i = negative ? 1 : 0; i < Key.size(); ++i) {
    if (Key[i] < u'0' || Key[i] > u'9') return false;
    v = v * 10 + (Key[i] - u'0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX || IntText(v) != Key) return false;
  Number = static_cast<Integer>(v);
  return true;
}

bool SameSets(const TCSSStyleSet& A, const TCSSStyleSet& B) {
  if (A.Items.size() != B.Items.size()) return false;
  for (size_t i = 0; i < A.Items.size(); ++i)
    if (A.Items[i].Name != B.Items[i].Name || A.Items[i].Value != B.Items[i].Value) return false;
  return true;
}

bool SameBorders(const TRTFBorder& A, const TRTFBorder& B) {
  if (A.BorderIndex != B.BorderIndex) return false;
  for (int i = 0; i < 4; ++i)
    if (A.BorderWidth[i] != B.BorderWidth[i] || A.BorderColor[i] != B.BorderColor[i] ||
        A.BorderStyle[i] != B.BorderStyle[i])
      return false;
  return true;
}

// Everything a paragraph keeps of a state (not the character formatting nor the group name).
bool SameParagraphFormat(const TRTFState& A, const TRTFState& B) {
  return A.CodePage == B.CodePage && A.Deleted == B.Deleted && A.InTable == B.InTable && A.ListID == B.ListID &&
         A.ListLevel == B.ListLevel && A.UnicodeSymbolTail == B.UnicodeSymbolTail && SameSets(A.Para, B.Para) &&
         SameBorders(A.Border, B.Border);
}

size_t ParagraphFormatHash(const TRTFState& S) {
  size_t h = 0;
  const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  const std::hash<StringView> text;
  for (const TCSSStyleSetRec& r : S.Para.Items) {
    mix(text(r.Name));
    mix(text(r.Value));
  }
  for (Integer v : {S.CodePage, Integer{S.Deleted}, Integer{S.InTable}, S.ListID, S.ListLevel, S.UnicodeSymbolTail,
                    S.Border.BorderIndex})
    mix(static_cast<size_t>(static_cast<Cardinal>(v)));
  for (int i = 0; i < 4; ++i) {
    mix(static_cast<size_t>(static_cast<Cardinal>(S.Border.BorderWidth[i])));
    mix(S.Border.BorderColor[i]);
    mix(text(S.Border.BorderStyle[i]));
  }
  return h;
}

// A style's state: all of it, its character formatting too (a style's other fields keep their defaults).
bool SameStyle(const TRTFState& A, const TRTFState& B) {
  return SameParagraphFormat(A, B) && SameSets(A.Span, B.Span) && A.GroupName == B.GroupName;
}

size_t StyleHash(const TRTFState& S) {
  size_t h = ParagraphFormatHash(S);
  const std::hash<StringView> text;
  for (const TCSSStyleSetRec& r : S.Span.Items) h = h * 31 + text(r.Name) * 7 + text(r.Value);
  return h;
}

}  // namespace

Integer TwipsToPixels(Integer v) {
  if (v == 0) return 0;
  if (v >= 1 && v <= 15) return 1;
  return static_cast<Integer>(std::nearbyint(v / 15.0));
}

void AppendRTFAttribute(String& Out, StringView S) {
  for (Char c : S) {
    switch (c) {
      case u'&': Out += u"&amp;"; break;
      case u'"': Out += u"&quot;"; break;
      case u'<': Out += u"&lt;"; break;
      default: Out += c;
    }
  }
}

String EscapeRTFAttribute(StringView S) {
  String out;
  out.reserve(S.size());
  AppendRTFAttribute(out, S);
  return out;
}

String RTFFontNameCSS(StringView Name) {
  String out;
  out.reserve(Name.size() + 2);
  out += u'\'';
  for (Char c : Name) {
    if (c < 0x20 || c == 0x7F || c == u'<' || c == u'>') continue;
    if (c == u'\'' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'\'';
  return out;
}

// ---- states ----

void TRTFBorder::AssignSides(const TRTFBorder& Source) {
  for (int i = 0; i < 4; ++i) {
    BorderWidth[i] = Source.BorderWidth[i];
    BorderColor[i] = Source.BorderColor[i];
    BorderStyle[i] = Source.BorderStyle[i];
  }
}

void TRTFState::Assign(const TRTFState& Source) {
  Para = Source.Para;
  Span = Source.Span;
  CodePage = Source.CodePage;
  Deleted = Source.Deleted;
  InTable = Source.InTable;
  ListID = Source.ListID;
  ListLevel = Source.ListLevel;
  UnicodeSymbolTail = Source.UnicodeSymbolTail;
  Border.AssignSides(Source.Border);
}

void TRTFStack::Push(std::unique_ptr<TRTFState>& State) {
  auto next = std::make_unique<TRTFState>();
  next->Assign(*State);
  FL.push_back(std::move(State));
  State = std::move(next);
}

void TRTFStack::Pop(std::unique_ptr<TRTFState>& State) {
  if (FL.empty()) return;
  State = std::move(FL.back());
  FL.pop_back();
}

// ---- the parser ----

TRTFParser::TRTFParser(const String& S) : Tokenizer(std::make_unique<TRTFTokenizer>(S)) { Init(); }

TRTFParser::TRTFParser(String&& S) : Tokenizer(std::make_unique<TRTFTokenizer>(std::move(S))) { Init(); }

TRTFParser::~TRTFParser() = default;

void TRTFParser::Init() {
  OutStream = std::make_unique<TFastString>(65535);
  State = std::make_unique<TRTFState>();
  ListTable = std::make_unique<THtIdObjectDictionary>(16, true);
  ListOverrideTable = std::make_unique<THtIdObjectDictionary>(16, true);
}

void TRTFParser::SetCodePage(Integer Value) {
  State->CodePage = Value;
  Tokenizer->CodePage = Value;
}

TRTFFont* TRTFParser::FontOfNumber(Integer Number) const {
  auto it = FFontIndex.find(Number);
  return it == FFontIndex.end() ? nullptr : it->second;
}

TRTFState* TRTFParser::StyleOfNumber(Boolean Character, Integer Number) const {
  auto it = FStyles.find(StyleKey(Character, Number));
  return it == FStyles.end() ? nullptr : it->second.get();
}

TRTFFont* TRTFParser::FindFont(StringView Key) const {
  if (Key == u"fhiminor") return FHiMinorFont;
  Integer number = 0;
  return KeyNumber(Key, number) ? FontOfNumber(number) : nullptr;
}

TRTFState* TRTFParser::FindStyle(StringView Key) const {
  const bool character = Key.starts_with(u"cs");
  if (!character && !Key.starts_with(u"s")) return nullptr;
  Integer number = 0;
  return KeyNumber(Key.substr(character ? 2 : 1), number) ? StyleOfNumber(character, number) : nullptr;
}

namespace {

// The style element and the body: the body's chunks are copied once, straight into the result.
String WholeHTML(const TRTFParser& Parser) {
  constexpr StringView kOpen = u"<style>\r\n", kClose = u"\r\n</style>";
  const String style = Parser.Style();
  const TFastString& body = *Parser.OutStream;
  String out;
  out.reserve(kOpen.size() + style.size() + kClose.size() + static_cast<size_t>(body.TotalLength()));
  out += kOpen;
  out += style;
  out += kClose;
  for (const auto* c = &body.Chunks().First(); c; c = c->Next)
    if (c->Length > 0) out.append(c->Buffer, static_cast<size_t>(c->Length));
  return out;
}

}  // namespace

String RTFtoHTML(const String& S, const TRTFPrepareImageEvent& PrepareImage) {
  TRTFParser parser(S);
  parser.OnPrepareImage = PrepareImage;
  parser.Parse();
  return WholeHTML(parser);
}

String TRTFParser::ConvertFile(const String& FileName, const TRTFPrepareImageEvent& PrepareImage,
                               const std::shared_ptr<IHtImageConverter>& AImageConverter) {
  TRTFParser parser(SystemCodePageToString(LoadFileToRawString(FileName)));
  parser.OnPrepareImage = PrepareImage;
  parser.ImageConverter = AImageConverter;
  parser.Parse();
  return WholeHTML(parser);
}

String TRTFParser::ConvertStream(TStream& Stream) {
  Stream.SetPosition(0);
  std::string bytes;
  char buffer[65536];
  for (Int64 n; (n = Stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  return RTFtoHTML(SystemCodePageToString(bytes));
}

// ---- the token loop ----

void TRTFParser::Parse() {
  OutStream->Add(u"<div class=\"part docbody\">");
  State->UnicodeSymbolTail = Tokenizer->UnicodeSymbolTail;
  while (Tokenizer->NextToken()) HandleToken();
  FlushSection();
  // A link whose field the text cut off ends with the text.
  if (!Hyperlink.empty()) {
    AddParaPiece(u"</a>");
    Hyperlink.clear();
  }
  if (ParaHasPieces) EndParagraph();
  ResolveLists();
  WriteParagraphs();
  OutStream->Add(BottomHTML).Add(u"</div>");
}

void TRTFParser::HandleToken() {
  const TRTFToken& t = Tokenizer->Token;
  switch (t.CType) {
    case rtGroupStart: GroupStart(); break;
    case rtGroupEnd: GroupEnd(); break;
    case rtString:
    case rtSemicolon: HandleText(true); break;
    case rtUString: HandleText(false); break;
    case rtControlword: HandleControlWord(t.Name, t.Param); break;
    case rtControlSymbol: HandleControlSymbol(); break;
    default: break;
  }
}

void TRTFParser::HandleText(Boolean Decode) {
  if (State->Deleted) return;
  const String& text = Tokenizer->Token.Name;
  AddSectionText(EscapeHTMLEntities(Decode ? DecodeText(text) : text));
  if (!IsBlank(text)) ParaHasText = true;
}

void TRTFParser::PushState(const String& Name) {
  // Past the cap a group shares the deepest state; its end is counted so that the groups above it still match.
  if (Stack.Count() >= MaxGroupDepth) {
    ++FOverflow;
    return;
  }
  Stack.Push(State);
  State->GroupName = Name;
  if (Name == u"field") ++FFieldDepth;
}

void TRTFParser::GroupStart() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  // Groups that open another group at once get no name; "{}" changes nothing.
  for (;;) {
    if (!tk.NextToken()) return;
    if (t.CType == rtGroupEnd) return;
    if (t.CType != rtGroupStart) break;
    PushState(String());
  }
  bool starred = false;
  if (t.CType == rtControlSymbol && t.Name == u"*") {
    starred = true;
    if (!tk.NextToken()) {
      PushState(String());
      return;
    }
    if (t.CType == rtGroupEnd) return;
    if (t.CType == rtGroupStart) {
      PushState(String());
      SkipGroup(1);
      return;
    }
  }
  const String name = t.Name;
  PushState(name);
  // Destinations are control words; a text that happens to spell one is text.
  if (t.CType == rtControlword) {
    if (name == u"rtf" || name == u"field" || name == u"fldrslt") return;
    if (name == u"colortbl") {
      if (tk.NextToken()) ReadColorTable();
      return;
    }
    if (name == u"fonttbl") return ReadFontTable();
    if (name == u"stylesheet") return ReadStyleSheet();
    if (name == u"rtlch") return State->Span.SetValue(u"direction", u"rtl");
    if (name == u"ltrch") return State->Span.SetValue(u"direction", u"");
    if (name == u"htmltag") return ReadHtmlTag();
    if (name == u"listtable") return ReadListTable();
    if (name == u"listoverridetable") return ReadListOverrideTable();
    if (name == u"shp" || name == u"shppict" || name == u"pict") return AddSectionText(ReadPicture(name));
    if (name == u"background") return ReadBackground();
    if (name == u"fldinst") return ReadFieldInstruction();
    if (name == u"nonshppict") return SkipGroup();
    if (starred || name == u"generator" || name == u"info" || name == u"footerr" || name == u"headerr")
      return SkipGroup();
  } else if (starred) {
    return SkipGroup();
  }
  HandleToken();
}

void TRTFParser::GroupEnd() {
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  // 1. More group ends than starts: the surplus does nothing.
  TRTFState* saved = Stack.Top();
  if (!saved) return;
  // 2. A list text becomes the next paragraph's; other text is written before the formatting goes back.
  if (State->GroupName == u"listtext") {
    FListText = u"<span style=\"" + EscapeRTFAttribute(State->Span.AsString()) + u"\">" + ExpandSpaces(SectionText) +
                u"</span>";
    SectionText.clear();
  } else if (!SectionText.empty() && State->Span.AsString() != saved->Span.AsString()) {
    FlushSection();
  }
  // 3. The end of a field closes the link it opened (not one of an enclosing field).
  if (State->GroupName == u"field") {
    if (!Hyperlink.empty() && FLinkFieldDepth == FFieldDepth) {
      FlushSection();
      AddParaPiece(u"</a>");
      Hyperlink.clear();
    }
    --FFieldDepth;
  }
  // 4. Paragraph formatting that ends with the group ends the paragraph it applied to.
  if (ParaHasText && State->GroupName != u"listtext" && State->Para.AsString() != saved->Para.AsString()) {
    FlushSection();
    EndParagraph();
  }
  // 5. The enclosing group's formatting, code page and fallback length come back.
  Stack.Pop(State);
  SetCodePage(State->CodePage);
  Tokenizer->UnicodeSymbolTail = State->UnicodeSymbolTail;
  Tokenizer->Font = nullptr;
}

void TRTFParser::SkipGroup(Integer Depth) {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++Depth;
    } else if (t.CType == rtGroupEnd) {
      if (Depth == 0) return GroupEnd();
      --Depth;
    } else if (t.CType == rtString || t.CType == rtUString) {
      // A link instruction in a group being skipped still opens its link.
      if (Trim(t.Name).starts_with(u"HYPERLINK") && !SkippedHyperlink(Depth)) return;
    }
  }
}

Boolean TRTFParser::HandleControlWord(StringView N, Integer P) {
  const TRTFWord w = RTFWordOf(N);
  if (w == rwNone) return false;
  if (IsParaWord(w)) {
    // While a row is defined, paragraph words describe the cell being defined.
    TRTFCellProp* cell = InTRowd ? CurrentCell() : nullptr;
    if (cell ? ApplyParaWordId(w, P, cell->Style, cell->Border) : ApplyParaWordId(w, P, State->Para, State->Border))
      return true;
  }
  if (IsCharWord(w) && ApplyCharWordId(w, P, State->Span)) return true;
  return IsOtherWord(w) && ApplyOtherWord(w, P);
}

Boolean TRTFParser::ApplyOtherWord(Integer Word, Integer P) {
  switch (Word) {
    case rwAnsicpg:
      if (P < 0) P = static_cast<Integer>(((Int64{P} % 65536) + 65536) % 65536);
      SetCodePage(P);
      FDocCodePage = P;
      break;
    case rwLang: SetCodePage(LangToCodePage(P, GetCodePage())); break;
    case rwDeff: DefFont = P; break;
    case rwDeleted: State->Deleted = true; break;
    case rwPlain:
      FlushSection();
      SetCodePage(FDocCodePage);
      State->Span.Clear();
      break;
    case rwPard:
      FlushSection();
      ParagraphReset();
      break;
    case rwPar:
      FlushSection();
      EndParagraph();
      break;
    case rwS:
      if (TRTFState* style = StyleOfNumber(false, P)) {
        State->Para = style->Para;
        State->Border.AssignSides(style->Border);
      }
      break;
    case rwNosupersub:
      FlushSection();
      State->Span.SetValue(u"font-size", FontSizeBeforeSubSuper);
      State->Span.SetValue(u"vertical-align", FontAlignBeforeSubSuper);
      break;
    case rwU:
      AddUnicodeChar(P);
      Tokenizer->SkipUnicodeFallback();
      break;
    case rwUc:
      State->UnicodeSymbolTail = P;
      Tokenizer->UnicodeSymbolTail = P;
      break;
    case rwTab:
      AddSectionText(kTabHTML);
      ParaHasText = true;
      break;
    case rwBullet: AddSectionText(u"&#8226;"); break;
    case rwEmdash: AddSectionText(u"&#8212;"); break;
    case rwEndash: AddSectionText(u"&#8211;"); break;
    case rwLquote: AddSectionText(u"&#8216;"); break;
    case rwRquote: AddSectionText(u"&#8217;"); break;
    case rwLdblquote: AddSectionText(u"&#8220;"); break;
    case rwRdblquote: AddSectionText(u"&#8221;"); break;
    case rwObjattph: AddSectionText(u"<img src=\"_embedded\"/>"); break;
    case rwMargt: BodyMargins[0] = TwipsToPixels(P); break;
    case rwMargr: BodyMargins[1] = TwipsToPixels(P); break;
    case rwMargb: BodyMargins[2] = TwipsToPixels(P); break;
    case rwMargl: BodyMargins[3] = TwipsToPixels(P); break;
    case rwFldinst: Tokenizer->NextToken(); break;
    case rwPntext: SkipGroup(); break;
    case rwHtmlrtf:
    case rwContextualspace: break;
    case rwLs: State->ListID = P; break;
    case rwIlvl: State->ListLevel = P; break;
    default: return ApplyRowWord(Word, P);
  }
  return true;
}

void TRTFParser::HandleControlSymbol() {
  TRTFTokenizer& tk = *Tokenizer;
  const Char c = tk.Token.Name.empty() ? Char(0) : tk.Token.Name[0];
  if (c == u'*') {
    // A starred destination inside a group: a word some table takes, or else the rest of the group goes.
    if (!tk.NextToken()) return;
    const TRTFToken& t = tk.Token;
    if (t.CType == rtControlword) {
      if (!HandleControlWord(t.Name, t.Param)) SkipGroup();
    } else if (t.CType == rtGroupEnd) {
      GroupEnd();
    } else {
      SkipGroup(t.CType == rtGroupStart ? 1 : 0);
    }
  } else if (c == 13 || c == 10) {
    FlushSection();
    AddParaPiece(u"<br/>");
  } else if (c == u'~') {
    AddSectionText(u"\u00A0");
  }
}

// ---- destinations ----

void TRTFParser::ReadColorTable() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  Integer depth = 0;
  // 1. What stands before the first colour word makes entries of 0, the automatic colour.
  while (t.CType != rtGroupEnd && t.CType != rtControlword) {
    if (t.CType == rtGroupStart) ++depth;
    if (!tk.NextToken()) return;
    ColorTable.push_back(0);
  }
  // 2. A semicolon ends an entry; a component an entry leaves out keeps the previous entry's value.
  Cardinal red = 0, green = 0, blue = 0;
  for (;;) {
    switch (t.CType) {
      case rtGroupStart: ++depth; break;
      case rtGroupEnd:
        // 3. The table's end.
        if (depth == 0) return GroupEnd();
        --depth;
        break;
      case rtControlword:
        if (t.Name == u"red")
          red = static_cast<Cardinal>(t.Param);
        else if (t.Name == u"green")
          green = static_cast<Cardinal>(t.Param);
        else if (t.Name == u"blue")
          blue = static_cast<Cardinal>(t.Param);
        break;
      case rtSemicolon: ColorTable.push_back(((red & 0xFFFFu) << 16) + green * 256u + blue); break;
      default: break;
    }
    if (!tk.NextToken()) return;
  }
}

void TRTFParser::ReadFontTable() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  for (;;) {
    if (!tk.NextToken()) return;
    if (t.CType == rtGroupEnd) return GroupEnd();
    if (t.CType == rtControlword) {
      // A table whose one font is not in braces: it runs to the table's end.
      ReadFont();
      if (!tk.Empty) GroupEnd();
      return;
    }
    if (t.CType == rtGroupStart) break;
  }
  // One font per group up to the table's end.
  for (;;) {
    if (t.CType == rtGroupStart) {
      if (!tk.NextToken()) return;
      ReadFont();
    } else if (t.CType == rtGroupEnd) {
      return GroupEnd();
    }
    if (!tk.NextToken()) return;
  }
}

void TRTFParser::ReadFont() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  Integer number = 0, codePage = 0, depth = 0;
  bool himinor = false;
  String name;
  for (;;) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0) {
      if (t.CType == rtControlword) {
        if (t.Name == u"f")
          number = t.Param;
        else if (t.Name == u"fhiminor")
          himinor = true;
        else if (t.Name == u"fcharset")
          codePage = CharsetToCodePage(t.Param);
      } else if (t.CType == rtString) {
        // The name is the last run that holds more than its ";" (an alternative name's group may stand between
        // the name and the ";").
        String run = t.Name;
        std::erase(run, u';');
        run = Trim(run);
        if (!run.empty()) name = std::move(run);
      }
    }
    if (!tk.NextToken()) break;
  }
  auto font = std::make_unique<TRTFFont>(name, codePage);
  if (!himinor)
    FFontIndex.emplace(number, font.get());
  else if (!FHiMinorFont)
    FHiMinorFont = font.get();
  FFonts.push_back(std::move(font));
}

void TRTFParser::ReadStyleSheet() {
  TRTFTokenizer& tk = *Tokenizer;
  while (tk.NextToken()) {
    if (tk.Token.CType == rtGroupStart)
      ReadStyle();
    else if (tk.Token.CType == rtGroupEnd)
      return GroupEnd();
  }
}

void TRTFParser::ReadStyle() {
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  auto style = std::make_unique<TRTFState>();
  Int64 key = -1;
  Integer depth = 0;
  while (tk.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth > 0) {
        --depth;
        continue;
      }
      // Styles of the same formatting share one state: a long style sheet keeps a state per formatting.
      if (key >= 0 && !FStyles.contains(key)) {
        const size_t hash = StyleHash(*style);
        std::shared_ptr<TRTFState> kept;
        for (auto [it, end] = FStyleStates.equal_range(hash); it != end && !kept; ++it)
          if (SameStyle(*it->second, *style)) kept = it->second;
        if (!kept) kept = FStyleStates.emplace(hash, std::move(style))->second;
        FStyles.emplace(key, std::move(kept));
      }
      return;
    } else if (depth == 0 && t.CType == rtControlword) {
      const TRTFWord w = RTFWordOf(t.Name);
      const Integer p = t.Param;
      if (w == rwU)
        tk.SkipUnicodeFallback();
      else if (w == rwS)
        key = StyleKey(false, p);
      else if (w == rwCs)
        key = StyleKey(true, p);
      else if (IsParaWord(w))
        ApplyParaWordId(w, p, style->Para, style->Border);
      else if (IsCharWord(w))
        ApplyCharWordId(w, p, style->Span);
    }
  }
}

void TRTFParser::ReadHtmlTag() {
  FlushSection();
  TRTFTokenizer& tk = *Tokenizer;
  const TRTFToken& t = tk.Token;
  Integer depth = 0;
  while (tk.NextToken()) {
    switch (t.CType) {
      case rtGroupStart: ++depth; break;
      case rtGroupEnd:
        if (depth == 0) return GroupEnd();
        --depth;
        break;
      case rtString:
      case rtUString: AddParaPiece(t.Name); break;
      case rtControlword:
        if (t.Name == u"tab") AddParaPiece(u"\t");
        break;
      default: break;
    }
  }
}

// ---- text, runs and paragraphs ----

Integer TRTFParser::CodePageOrSystem(Integer CodePage, Boolean AsciiText) {
  auto it = FPlainCodePages.find(CodePage);
  if (it != FPlainCodePages.end()) return it->second;
  // Plain runs are ASCII with at most a few raw bytes: a page that reads ASCII as something else (UTF-16, UTF-7,
  // EBCDIC) or that the system lacks would lose the text, so such runs read as the system code page.
  const auto cp = static_cast<Cardinal>(CodePage);
  const bool usable = CodePage > 0 && IsValidCodePage(cp) && (!AsciiText || IsAsciiCompatibleCodePage(cp));
  const Integer result = usable ? CodePage : static_cast<Integer>(CP_ACP);
  FPlainCodePages.emplace(CodePage, result);
  return result;
}

String TRTFParser::DecodeText(const String& S) {
  if (State->CodePage == 0) return S;
  const Integer cp = CodePageOrSystem(State->CodePage, true);
  if (cp == static_cast<Integer>(CP_ACP)) return S;
  bool ascii = true;
  for (Char c : S)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return S;
  // The characters go back to the bytes they were read from (the system code page is lossless), and those bytes
  // are read in the group's code page.
  return CodePageToString(StringToSystemCodePage(S), static_cast<Cardinal>(cp));
}

void TRTFParser::AddUnicodeChar(Integer P) {
  const Int64 v = P < 0 ? Int64{P} + 65536 : Int64{P};
  // A character outside the first plane comes as two \u words; their halves make one reference, since a reference to
  // half a pair reads as a replacement character.
  if (IsLowSurrogateValue(v)) {
    if (const Integer high = TrailingHighSurrogate(SectionText)) {
      SectionText.resize(SectionText.size() - 8);
      const Int64 cp = 0x10000 + ((Int64{high} - 0xD800) << 10) + (v - 0xDC00);
      SectionText += u"&#";
      AppendInt(SectionText, cp);
      SectionText += u';';
      ParaHasText = true;
      return;
    }
  }
  SectionText += u"&#";
  AppendInt(SectionText, v);
  SectionText += u';';
  ParaHasText = true;
}

void TRTFParser::FlushSection() {
  // 1. Nothing pending.
  if (SectionText.empty()) return;
  // 2. What the paragraph sets already is not repeated on the run.
  State->Span.Subtract(State->Para);
  StringView run = SectionText;
  // 3. A combining accent at the start belongs to the character before it, which the previous piece ends with; the
  // rest of the run follows as a piece of its own.
  if (run[0] == 0x0301) {
    constexpr StringView kClose = u"</span>";
    constexpr Integer kCloseLength = static_cast<Integer>(kClose.size());
    TFastString& text = ParaStore;
    if (!ParaHasPieces) {
      AddParaPiece(u"\u0301");
    } else if (text.TotalLength() - FLastPieceAt >= kCloseLength && text.EndsWith(kClose)) {
      // The close was written whole as the end of the last piece, so it lies in the last chunk.
      text.DeletefromEnd(kCloseLength);
      text.AddChar(Char(0x0301));
      text.Add(kClose);
    } else {
      text.AddChar(Char(0x0301));
    }
    run.remove_prefix(1);
    if (run.empty()) {
      SectionText.clear();
      return;
    }
  }
  // The piece is written behind the paragraph's text: its opening (made in a buffer every piece reuses), the run,
  // and its close in one piece of text, so that the close lies whole in the store's last chunk.
  String& open = FPiece;
  open.clear();
  TCSSStyleSet& span = State->Span;
  const String align = span.GetValue(u"vertical-align");
  const bool lowered = align == u"sub" || align == u"super";
  const StringView tag = StringView(align).substr(0, 3);
  String close;
  if (lowered) {
    // 4. A lowered or raised run is its own element; what follows in the group is level again.
    span.SetValue(u"vertical-align", u"");
    span.SetValue(u"font-size", u"");
    const String css = span.AsString();
    open += u'<';
    open += tag;
    if (!css.empty()) {
      open += u" style=\"";
      AppendRTFAttribute(open, css);
      open += u'"';
    }
    open += u'>';
    close = u"</" + String(tag) + u">";
  } else {
    // 5. A span with the run's CSS, or the bare run.
    const String css = span.AsString();
    if (!css.empty()) {
      open += u"<span style=\"";
      AppendRTFAttribute(open, css);
      open += u"\">";
      close = u"</span>";
    }
  }
  FLastPieceAt = ParaStore.TotalLength();
  ParaHasPieces = true;
  ParaStore.Add(open);
  // A run without tabs or doubled spaces (or with markup) stays as it is.
  if (run.find(u'<') == StringView::npos && (run.find(u'\t') != StringView::npos || run.find(u"  ") != StringView::npos))
    ParaStore.Add(ExpandSpaces(String(run)));
  else
    ParaStore.Add(run);
  ParaStore.Add(close);
  SectionText.clear();
  // A long run's buffer is given back rather than kept for the short ones after it.
  if (SectionText.capacity() > kKeptRunCapacity) SectionText = String();
}

String ExpandSpaces(const String& S) {
  String out;
  AppendExpandedSpaces(out, S);
  return out;
}

void AppendExpandedSpaces(String& Out, StringView S) {
  if (S.find(u'<') != StringView::npos) {
    Out += S;
    return;
  }
  // A tab is four spaces. Every pair of spaces becomes "&nbsp; " and the pairs that creates are replaced again, so
  // a stretch of n spaces ends as n / 2 pairs when n is even, and as (n - 3) / 2 pairs and "&nbsp;&nbsp; " when n
  // is odd (a single space stays).
  String& out = Out;
  out.reserve(out.size() + S.size());
  size_t spaces = 0;
  auto flushSpaces = [&]() {
    if (spaces == 1) {
      out += u' ';
    } else if (spaces > 1) {
      const size_t pairs = spaces % 2 == 0 ? spaces / 2 : (spaces - 3) / 2;
      for (size_t i = 0; i < pairs; ++i) out += u"&nbsp; ";
      if (spaces % 2 == 1) out += u"&nbsp;&nbsp; ";
    }
    spaces = 0;
  };
  for (Char c : S) {
    if (c == u' ')
      ++spaces;
    else if (c == u'\t')
      spaces += 4;
    else {
      flushSpaces();
      out += c;
    }
  }
  flushSpaces();
}

std::shared_ptr<const TRTFState> TRTFParser::ParagraphState() {
  // Most paragraphs are formatted as the one before them.
  if (!ParaList.empty() && SameParagraphFormat(*ParaList.back()->Style, *State)) return ParaList.back()->Style;
  const size_t hash = ParagraphFormatHash(*State);
  for (auto [it, end] = FParaStates.equal_range(hash); it != end; ++it)
    if (SameParagraphFormat(*it->second, *State)) return it->second;
  auto kept = std::make_shared<TRTFState>();
  kept->Assign(*State);
  kept->Span.Clear();
  kept->Border.BorderIndex = State->Border.BorderIndex;
  // A document whose every paragraph is formatted differently stops filling the table, which stays small enough to
  // be looked up cheaply; its paragraphs then keep states of their own.
  if (FParaStates.size() < kMaxSharedStates) FParaStates.emplace(hash, kept);
  return kept;
}

void TRTFParser::EndParagraph() {
  // 1. and 2. The paragraph takes the current formatting with the list text and the \pard mark.
  auto para = std::make_unique<TRTFPara>();
  para->Style = ParagraphState();
  para->ListStartType = -1;
  para->ListText = std::move(FListText);
  FListText.clear();
  para->HasPard = HasPard;
  // 3. Formatting carries on into the next paragraph, but not the group's name nor the border side being defined.
  State->GroupName.clear();
  State->Border.BorderIndex = 0;
  // 4. The pieces make the paragraph; an empty one outside a table keeps its line.
  if (ParaStore.TotalLength() == FParaStart && !para->Style->InTable) ParaStore.Add(u"&nbsp;");
  para->HTMLStart = FParaStart;
  para->HTMLLength = ParaStore.TotalLength() - FParaStart;
  // 5. The next paragraph starts empty.
  FParaStart = ParaStore.TotalLength();
  ParaHasPieces = false;
  ParaHasText = false;
  HasPard = false;
  ParaList.push_back(std::move(para));
}

void TRTFParser::WriteParaHTML(const TRTFPara& Para) {
  Integer at = Para.HTMLStart, left = Para.HTMLLength;
  if (left <= 0) return;
  const detail::TTextChunk<Char>* chunk = FReadChunk;
  Integer chunkStart = FReadChunkStart;
  if (!chunk || at < chunkStart) {
    chunk = &ParaStore.Chunks().First();
    chunkStart = 0;
  }
  while (chunk && at >= chunkStart + chunk->Length) {
    chunkStart += chunk->Length;
    chunk = chunk->Next;
  }
  while (chunk && left > 0) {
    const Integer n = std::min(left, chunkStart + chunk->Length - at);
    OutStream->Add(chunk->Buffer + (at - chunkStart), n);
    at += n;
    left -= n;
    if (left > 0) {
      chunkStart += chunk->Length;
      chunk = chunk->Next;
    }
  }
  FReadChunk = chunk;
  FReadChunkStart = chunkStart;
}

void TRTFParser::ParagraphReset() {
  TRTFState& st = *State;
  st.Para.Clear();
  HasPard = true;
  if (!InTRowd) st.InTable = false;
  InTRowd = false;
  st.ListLevel = 0;
  st.ListID = 0;
  for (Integer& w : st.Border.BorderWidth) w = 0;
  SetCodePage(FDocCodePage);
  if (!FFonts.empty()) {
    TRTFFont* font = FHiMinorFont;
    if (!font) font = FontOfNumber(DefFont);
    if (font) st.Para.SetValue(u"font-family", UnquotedFontName(font->FontName));
  }
}

// ---- output ----

void BorderToCSS(const TRTFBorder& Border, TCSSStyleSet& Set) {
  static constexpr const Char* kSides[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
  for (int i = 0; i < 4; ++i) {
    if (Border.BorderWidth[i] <= 0) continue;
    const Cardinal color = Border.BorderColor[i] != 0 ? Border.BorderColor[i] : 0xFF000000u;
    Set.SetValue(kSides[i], u"solid " + ARGBToHtmlColor(color) + u" " + IntText(Border.BorderWidth[i]) + u"px;");
  }
}

void TRTFParser::WriteParagraphs() {
  TFastString& out = *OutStream;
  for (size_t i = 0; i < ParaList.size();) {
    TRTFPara& para = *ParaList[i];
    const TRTFState& st = *para.Style;
    const Boolean hasPard = para.HasPard;
    // 1. A border wrapper ends where a new paragraph definition, a table row or a list item begins (a div between
    // a list and its items would end the list, or the docbody, where it closes).
    if (HasBorderDiv && (hasPard || para.IsRow || para.List)) {
      out.Add(u"</div>");
      HasBorderDiv = false;
    }
    // 2. A table is written whole with its paragraphs.
    if (st.InTable) {
      i = WriteTable(i);
      continue;
    }
    ++i;
    // 3. A paragraph that opens a list level opens its list.
    if (para.ListStartType >= 0) WriteListOpening(para);
    // 4. A paragraph defined with a border is wrapped in a div that draws it (each such paragraph's own border); a
    // list item carries its border itself.
    if (hasPard && !para.List) {
      TCSSStyleSet borders;
      BorderToCSS(st.Border, borders);
      const String css = borders.AsString();
      if (!css.empty()) {
        out.Add(u"<div style=\"").Add(EscapeRTFAttribute(css)).Add(u"\">");
        HasBorderDiv = true;
      }
    }
    // 5. A list item, or the paragraph itself.
    if (para.List) {
      WriteListItem(para);
    } else {
      out.Add(u"<p class=\"MsoNormal\" style=\"").Add(EscapeRTFAttribute(st.Para.AsString())).Add(u"\">");
      WriteParaHTML(para);
      out.Add(u"</p>");
    }
    // 6. The list levels that end here; each but the last also ends the item that held it.
    for (Integer n = para.ListCloseCount; n > 0; --n) out.Add(n > 1 ? u"</ul></li>" : u"</ul>");
  }
  // 7. A wrapper still open ends with the paragraphs, inside the docbody.
  if (HasBorderDiv) {
    out.Add(u"</div>");
    HasBorderDiv = false;
  }
}

String TRTFParser::Style() const {
  String s = u"@page {margin: ";
  for (int i = 0; i < 4; ++i) {
    AppendInt(s, BodyMargins[i]);
    s += i < 3 ? u"px " : u"px;}";
  }
  // Without a font of the default number the rule has no family; the background alone, if any.
  if (TRTFFont* font = FontOfNumber(DefFont)) {
    s += u".docbody {font-family: " + RTFFontNameCSS(font->FontName);
    if (!BodyBackground.empty()) s += u";background: " + BodyBackground;
    s += u"}";
  } else if (!BodyBackground.empty()) {
    s += u".docbody {background: " + BodyBackground + u"}";
  }
  s += u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: "
       u"1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";
  return s;
}

}  // namespace ht

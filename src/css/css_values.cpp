#include "css/css_values.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "base/color_values.h"
#include "base/object_list.h"
#include "base/text_routines.h"
#include "css/css_custom_props.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

String LowerAZ(StringView s) {
  String r(s);
  for (Char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c + 32);
  return r;
}

// The properties whose declarations keep the dispatching apply routine.
const TCSSproperties& DispatchedProperties() {
  static const TCSSproperties set = [] {
    TCSSproperties s;
    for (TCSSProperty p :
         {cspPosition, cspTransition, cspTextDecorationLine, cspTextDecoration, cspFontStyle, cspBackgroundColor,
          cspBackgroundImage, cspBackgroundPositionX, cspbackgroundPositionY, cspBackgroundPosition,
          cspBackgroundAttachment, cspBackgroundSize, cspVisibility, cspZIndex, cspDirection, cspWordWrap,
          cspWordBreak, cspZoom, cspHyphens, cspAnimation, cspAnimationName, cspAnimationDuration,
          cspAnimationTimingFunction, cspClear, cspCounterReset, cspCounterIncrement, cspTransitionDuration,
          cspClipPath, cspDominantBaseline, cspFill, cspFillRule, cspStroke, cspStrokeWidth, cspStopColor,
          cspStopOpacity, cspStrokeDasharray, cspStrokeDashoffset, cspStrokeLinejoin, cspStrokeLinecap,
          cspShapeRendering, cspTextAnchor})
      s.set(static_cast<size_t>(p));
    return s;
  }();
  return set;
}

bool IsIdentCharForWriting(Char c) {
  return c > 255 || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// A character written as a hexadecimal escape ("\\a "): the blank after it ends the escape for every reader.
void AppendHexEscape(String& out, Char c) {
  static const char16_t hex[] = u"0123456789abcdef";
  out += u'\\';
  if (c >= 0x1000) out += hex[(c >> 12) & 15];
  if (c >= 0x100) out += hex[(c >> 8) & 15];
  if (c >= 0x10) out += hex[(c >> 4) & 15];
  out += hex[c & 15];
  out += u' ';
}

}  // namespace

// An identifier's text escaped so that every reader reads it back as the same identifier. A hash name may begin with
// a digit ("#123"); an identifier may not, or it would read back as a number. Control characters are written as
// hexadecimal escapes: after a plain backslash a line feed would end the identifier for other readers.
void AppendIdentText(String& out, const String& text, bool digitsFirst) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    // A run of characters written as they stand goes out in one append (past the places a leading digit can be).
    if (i >= 2 || digitsFirst) {
      size_t end = i;
      while (end < n && IsIdentCharForWriting(text[end])) ++end;
      if (end > i) {
        out.append(text, i, end - i);
        i = end - 1;
        continue;
      }
    }
    Char c = text[i];
    bool leadingDigit =
        !digitsFirst && (c >= '0' && c <= '9') && (i == 0 || (i == 1 && text[0] == '-'));
    if (leadingDigit) {
      out += u"\\3";
      out += c;
      out += u' ';
    } else if (c == 0) {
      out += u"\\fffd ";
    } else if (c <= 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);  // a blank too: an escape that ends in a blank of its own survives trimming
    } else if (IsIdentCharForWriting(c)) {
      out += c;
    } else {
      out += u'\\';
      out += c;
    }
  }
}

// A quoted string: the quote and the backslash escaped, and the line breaks (which end a string for every reader
// and would let the rest of the text go live) as hexadecimal escapes.
void AppendQuotedString(String& out, const String& text) {
  out += u'\'';
  for (Char c : text) {
    if (c == '\'' || c == '\\') {
      out += u'\\';
      out += c;
    } else if (c == 10 || c == 12 || c == 13) {
      AppendHexEscape(out, c);
    } else {
      out += c;
    }
  }
  out += u'\'';
}

// A url() with its address quoted, escaped as a string is.
void AppendURL(String& out, const String& text) {
  out += u"url(";
  AppendQuotedString(out, text);
  out += u')';
}

void AppendTokenText(String& out, const TCSSToken& t) {
  switch (t.CType) {
    case ctIdent:
    case ctFunction:
      AppendIdentText(out, t.Name);
      break;
    case ctHash:
      out += u'#';
      AppendIdentText(out, t.Name, true);
      break;
    case ctAtKeyword:
      out += u'@';
      AppendIdentText(out, t.Name.substr(t.Name.empty() ? 0 : 1), true);
      break;
    case ctString:
      AppendQuotedString(out, t.Name);
      break;
    case ctURI:
      AppendURL(out, t.Name);
      break;
    case ctSpace:
    case ctComment:
      out += u' ';
      break;
    default:
      out += t.Name;
      break;
  }
}

namespace {

// unicode-range values ("U+0025-00FF, U+4??") read as several tokens that only mean a range while they touch:
// written with no blank between them, as long as each is plain text of a range.
bool IsPlainRangeText(const TCSSToken& t) {
  if (t.CType == ctComma) return true;
  if (t.CType != ctIdent && t.CType != ctNumber && t.CType != ctDelimiter && t.CType != ctDimension) return false;
  if (t.Name.empty()) return false;
  for (Char c : t.Name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '?' || c == '+' ||
          c == '-' || c == 'u' || c == 'U'))
      return false;
  return true;
}

bool WriteUnicodeRange(String& s, const TCSSTokens& Tokens) {
  for (const TCSSToken& t : Tokens)
    if (!IsPlainRangeText(t)) return false;
  for (const TCSSToken& t : Tokens) {
    s += t.Name;
    if (t.CType == ctComma) s += u' ';
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TCSSValue

String TCSSValue::AsString() const {
  String s;
  AppendText(s);
  return s;
}

void TCSSValue::AppendText(String& s) const {
  AppendIdentText(s, NameToken.Name);
  s += u':';
  // Everything from here on is the value's own: the separators trimmed at its end never reach the name.
  const size_t valueStart = s.size();
  if (SameText(NameToken.Name, u"unicode-range") && WriteUnicodeRange(s, Tokens)) {
    s += Important ? u"!important;" : u";";
    return;
  }
  bool first = true;
  // Brackets still open at the end of the value are closed there: left open, "(" or "[" would carry every later
  // declaration of the text into this value for any other reader.
  String closers;
  const TCSSToken* prev = nullptr;
  for (const TCSSToken& t : Tokens) {
    switch (t.CType) {
      case ctOpenPar:
        // Straight after a name, "(" would make the name a function.
        if (prev && (prev->CType == ctIdent || prev->CType == ctAtKeyword || prev->CType == ctHash)) s += u' ';
        s += u'(';
        closers += u')';
        break;
      case ctOpenBr:
        s += u'[';
        closers += u']';
        break;
      case ctClosePar:
      case ctCloseBr: {
        const Char c = t.CType == ctClosePar ? u')' : u']';
        if (!closers.empty() && closers.back() == c) closers.pop_back();
        s += c;
        break;
      }
      case ctBlockStart:
      case ctBlockEnd:
      case ctColon:
      case ctSemicolon:
      case ctComma:
        s += t.Name;
        break;
      case ctHash:
        s += u" #";
        AppendIdentText(s, t.Name, true);
        break;
      case ctURI:
        if (!first) s += u' ';
        AppendURL(s, t.Name);
        break;
      case ctSpace:
        s += u' ';
        break;
      case ctString:
        if (!first) s += u' ';
        AppendQuotedString(s, t.Name);
        break;
      case ctIdent:
      case ctFunction:
        if (!first) s += u' ';
        AppendIdentText(s, t.Name);
        break;
      case ctPercentage: {
        // The percent sign may follow the number after one other character ("50 %"); only a blank is kept
        // there, so that the text reads back as the same percentage.
        if (!first) s += u' ';
        String text = t.Name;
        if (text.size() >= 2 && text[text.size() - 2] != ' ' &&
            !(text[text.size() - 2] >= '0' && text[text.size() - 2] <= '9') && text[text.size() - 2] != '.')
          text.erase(text.size() - 2, 1);
        s += text;
        break;
      }
      case ctAtKeyword:
        if (!first) s += u' ';
        s += u'@';
        AppendIdentText(s, t.Name.substr(t.Name.empty() ? 0 : 1), true);
        break;
      default:
        if (!first) s += u' ';
        s += t.Name;
        break;
    }
    first = false;
    prev = &t;
  }
  while (!closers.empty()) {
    s += closers.back();
    closers.pop_back();
  }
  if (Important) {
    s += u"!important;";
  } else {
    while (s.size() > valueStart && s.back() == u' ') s.pop_back();  // only the writer's own separators
    s += u';';
  }
}

Cardinal TCSSValue::TokensHash() const {
  if (Tokens.empty()) return 0;
  // Each token's checksum is folded in after the ones before it, so order and repetition both count.
  Cardinal h = 2166136261u;
  for (const TCSSToken& t : Tokens) h = ((h ^ CalcStrCrc32(t.Name)) * 16777619u) + 0x9E3779B9u;
  return h == 0 ? 1 : h;
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSValues

TCSSValue& TCSSValues::Add(const TCSSValue& V) {
  FItems.push_back(std::make_unique<TCSSValue>(V));
  return *FItems.back();
}

TCSSValue& TCSSValues::Add(TCSSValue&& V) {
  FItems.push_back(std::make_unique<TCSSValue>(std::move(V)));
  return *FItems.back();
}

std::unique_ptr<TCSSValue> TCSSValues::Extract(Integer Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  auto it = FItems.begin() + Index;
  std::unique_ptr<TCSSValue> v = std::move(*it);
  FItems.erase(it);
  return v;
}

std::unique_ptr<TCSSValue> TCSSValues::ExtractLast() { return Extract(Count() - 1); }

std::vector<std::unique_ptr<TCSSValue>> TCSSValues::ExtractMarked(const std::vector<bool>& Marked) {
  std::vector<std::unique_ptr<TCSSValue>> taken;
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i < Marked.size() && Marked[i])
      taken.push_back(std::move(FItems[i]));
    else
      FItems[kept++] = std::move(FItems[i]);
  }
  FItems.resize(kept);
  return taken;
}

std::vector<std::unique_ptr<TCSSValue>> TCSSValues::ExtractAll() {
  std::vector<std::unique_ptr<TCSSValue>> all;
  all.swap(FItems);
  return all;
}

// ---------------------------------------------------------------------------------------------------------------
// InitCSSValue

Boolean InitCSSValue(TCSSValue& V, TCSSSection* ASection) {
  Boolean result = true;
  V.Name = LowerAZ(V.NameToken.Name);
  V.Apply = nullptr;
  if (!V.PropRec) V.PropRec = CSSPropertyByID(cspUnknown);
  if (V.Name.empty() || V.Tokens.empty()) return result;
  // A value holding var() is read only once the call is replaced, on each element: nothing about it is known yet.
  V.HasVar = HasVarCall(V.Tokens);
  if (V.HasVar || IsCustomPropertyName(V.NameToken.Name)) {
    V.Prefixed = !IsCustomPropertyName(V.NameToken.Name) && V.Name[0] == '-';
    V.Inherit = false;
    V.Apply = nullptr;
    TCSSPropRec* row = FindCSSProperty(V.Name);
    V.PropRec = row ? row : CSSPropertyByID(cspUnknown);
    return result;
  }
  V.Apply = &DispatchApplyValue;
  for (TCSSToken& t : V.Tokens) {
    if (t.CType == ctHash && t.Color == 0) {
      Cardinal c = HtmlColorToARGB(u"#" + t.Name);
      if (c != 1) t.Color = c;
    }
  }
  TCSSToken& first = V.Tokens[0];
  const String& n = V.Name;
  if (n == u"background") {
    V.Apply = &ApplyBackground;
  } else if (n == u"display") {
    V.Apply = &ApplyDisplay;
  } else if (n == u"font-weight") {
    V.Apply = &ApplyFontWeight;
  } else if (n == u"white-space") {
    V.Apply = &ApplyWhiteSpace;
  } else if (n == u"text-decoration" || n == u"text-decoration-line") {
    const String& t = first.Name;
    if (t == u"underline")
      first.Color = 4;
    else if (t == u"line-through")
      first.Color = 8;
    else if (t == u"underline line-through" || t == u"line-through underline ")
      first.Color = 12;
    else
      first.Color = 0;
  }
  V.Prefixed = n[0] == '-';
  V.Inherit = first.Name == u"inherit";
  TCSSPropRec* row = FindCSSProperty(n);
  V.PropRec = row ? row : CSSPropertyByID(cspUnknown);
  const TCSSProperty id = V.PropID();
  if (V.Apply == &DispatchApplyValue && !DispatchedProperties().test(static_cast<size_t>(id))) V.Apply = nullptr;
  if (V.Inherit) {
    first.Color = CSSInheritValue;
    return result;
  }
  if (!V.PropRec) return result;
  switch (V.PropRec->PropType) {
    case cptColor: {
      TCSSTokenSequence seq;
      seq.Init(&V.Tokens);
      // The colour is read into the first token's own cell, which also caches it.
      result = seq.ReadColor(first.Color);
      break;
    }
    case cptEnum:
      if (!V.PropRec->EnumType) {
        first.Color = 0;
      } else {
        Integer ord = V.PropRec->KeywordOrdinal(first.Name);
        if (ord >= 0) {
          first.Color = static_cast<Cardinal>(ord);
        } else {
          first.Color = CSSUnknownKeyword;
          if (id != cspFontWeight) result = false;
        }
      }
      break;
    case cptLength: {
      TCSSTokenSequence seq;
      bool isCalc = first.CType == ctFunction && SameText(first.Name, u"calc");
      if (isCalc && ASection) {
        seq.Init(ASection->AddCalcTokens(V.Tokens));
      } else {
        seq.Init(&V.Tokens);
      }
      V.Measure.Decode(seq);
      // Without a rule there is nothing to keep the calc() tokens alive: such a value stays auto.
      if (isCalc && !ASection) {
        V.Measure.Calc = nullptr;
        V.Measure.Flags = {};
      }
      V.Measure2.Flags = {mfInitial};
      if (id == cspLineHeight) {
        if (first.CType != ctPercentage && first.CType != ctDimension) V.Measure.FMUnit = muNone;
      } else if (id == cspFontSize && first.Name == u"medium") {
        V.Measure.FMUnit = muPX;
        V.Measure.SetValue(18);
      }
      break;
    }
    default:
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSSelectors

TCSSSelectors::TCSSSelectors(Boolean AOwnsObjects) : FList(std::make_unique<THtObjectList>(AOwnsObjects)) {}
TCSSSelectors::~TCSSSelectors() = default;

Integer TCSSSelectors::Count() const { return FList->Count(); }

TCSSSelectorBase* TCSSSelectors::GetItem(Integer Index) const {
  if (Index < 0 || Index >= FList->Count()) return nullptr;
  return static_cast<TCSSSelectorBase*>(FList->Get(Index));
}

Integer TCSSSelectors::Add(TCSSSelectorBase* S) { return FList->Add(S); }

namespace {

// A calc() measure moved into another rule must point at that rule's own copy of the tokens.
void RehomeCalc(TMeasure& M, TCSSSection& Target) {
  if (M.Calc) M.Calc = Target.AddCalcTokens(*M.Calc);
}

}  // namespace

void TCSSSelectors::AddMerged(TCSSSelectorBase* S) {
  if (!S) return;
  TCSSSelectorBase* first = GetItem(0);
  if (!first || first->Weight != S->Weight || !first->Section || !S->Section || first->Section == S->Section) {
    Add(S);
    return;
  }
  MergeRuleValues(*first->Section, *S->Section);
}

namespace {

// The name a declaration goes by: a custom property's as written (its case counts), any other in lower case.
StringView DeclaredName(const TCSSValue& V) {
  return IsCustomPropertyName(V.NameToken.Name) ? StringView(V.NameToken.Name) : StringView(V.Name);
}

// The family of a declaration's property: "margin" for margin, margin-left and margin-top, a custom property's own
// name. Properties of different families never overlap.
StringView PropertyFamily(const TCSSValue& V) {
  const StringView name = DeclaredName(V);
  if (name.starts_with(u"-")) return name;
  return name.substr(0, name.find(u'-'));
}

// Whether a family of SR's declarations holds declarations of different properties (a shorthand and its longhand,
// say) among those of R and SR: then the order between them decides, and a declaration may not take the place of an
// earlier one of its name.
bool MixesAFamily(const TCSSSection& R, const TCSSSection& SR) {
  std::unordered_map<StringView, StringView> first;
  for (const TCSSValue& v : SR.Values) {
    const auto [it, added] = first.emplace(PropertyFamily(v), DeclaredName(v));
    if (!added && it->second != DeclaredName(v)) return true;
  }
  for (const TCSSValue& v : R.Values) {
    const auto it = first.find(PropertyFamily(v));
    if (it != first.end() && it->second != DeclaredName(v)) return true;
  }
  return false;
}

}  // namespace

void MergeRuleValues(TCSSSection& R, TCSSSection& SR) {
  if (MixesAFamily(R, SR)) {
    // SR's declarations go after R's, in their order; R's of the same names are dropped.
    std::unordered_set<StringView> names;
    for (const TCSSValue& sv : SR.Values) names.insert(DeclaredName(sv));
    std::vector<bool> replaced;
    for (const TCSSValue& rv : R.Values) replaced.push_back(names.count(DeclaredName(rv)) != 0);
    R.DropValues(replaced);
    for (const TCSSValue& sv : SR.Values) {
      TCSSValue& added = R.AddValue(sv);
      RehomeCalc(added.Measure, R);
    }
    std::vector<bool> all(static_cast<size_t>(SR.Values.Count()), true);
    SR.DropValues(all);
    SR.Compile();
    R.Compile();
    return;
  }
  for (Integer i = R.Values.Count() - 1; i >= 0; --i) {
    TCSSValue& rv = R.Values[i];
    for (Integer j = 0; j < SR.Values.Count();) {
      TCSSValue& sv = SR.Values[j];
      if (DeclaredName(sv) == DeclaredName(rv)) {
        rv.Tokens = sv.Tokens;
        rv.Measure = sv.Measure;
        rv.Measure2 = sv.Measure2;
        rv.Inherit = sv.Inherit;
        // A value holding var() is read on each element: the one it replaces may have been read already.
        rv.HasVar = sv.HasVar;
        rv.Apply = sv.Apply;
        RehomeCalc(rv.Measure, R);
        SR.DeleteValue(j);
      } else {
        ++j;
      }
    }
    if (SR.Values.empty()) {
      R.Compile();
      return;
    }
  }
  for (const TCSSValue& sv : SR.Values) {
    TCSSValue& added = R.AddValue(sv);
    RehomeCalc(added.Measure, R);
  }
  while (!SR.Values.empty()) SR.DeleteValue(SR.Values.Count() - 1);
  R.Compile();
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSMediaSet

Boolean TCSSMediaSet::ReadToken(TCSSTokenizer& ATokenizer) {
  Boolean r = ATokenizer.Next();
  if (r && ATokenizer.Token.CType != ctBlockStart && ATokenizer.Token.CType != ctSemicolon)
    Tokens.push_back(ATokenizer.Token);
  return r;
}

String TCSSMediaSet::AsString() const {
  String s = u"@media ";
  for (const TCSSToken& t : Tokens) AppendTokenText(s, t);
  return s;
}

Boolean TCSSMediaSet::Matches(TCSSMedia AMedia, Integer AWidth, Integer ADeviceWidth) const {
  Boolean ok = Media == TCSSMediaTypes{cmAll} || Media.Contains(AMedia);
  if (!HasSizeQuery) return ok;
  const Integer d = ADeviceWidth != 0 ? ADeviceWidth : AWidth;
  return ok && AWidth >= MinWidth && (MaxWidth == 0 || AWidth <= MaxWidth) && d >= MinDeviceWidth &&
         (MaxDeviceWidth == 0 || d <= MaxDeviceWidth);
}

// ---------------------------------------------------------------------------------------------------------------
// TCSSSection

TCSSSection::TCSSSection(Boolean AOwnsSelectors) : Selectors(std::make_unique<TCSSSelectors>(AOwnsSelectors)) {}

TCSSSection::~TCSSSection() = default;

void TCSSSection::Retire(std::unique_ptr<TCSSValue> V) {
  if (V) FRetired.push_back(std::move(V));
}

PCSSTokens TCSSSection::AddCalcTokens(const TCSSTokens& ATokens) {
  if (!FCalcValues) FCalcValues = std::make_unique<THtObjectList>(true);
  // A token array this rule already keeps is reused rather than copied again. It is nearly always the one just
  // made (a declaration is prepared, then added), so the search starts with the newest.
  for (Integer i = FCalcValues->Count() - 1; i >= 0; --i) {
    auto* obj = static_cast<TCSSCalcValueObject*>(FCalcValues->Get(i));
    if (&obj->Tokens == &ATokens) return &obj->Tokens;
  }
  auto* obj = new TCSSCalcValueObject;
  obj->Tokens = ATokens;
  FCalcValues->Add(obj);
  return &obj->Tokens;
}

void TCSSSection::AddSelector(TCSSSelectorBase* S) {
  if (!S) return;
  S->Section = this;
  Selectors->Add(S);
}

TCSSValue& TCSSSection::AddValue(const TCSSValue& V) { return AddValue(TCSSValue(V)); }

TCSSValue& TCSSSection::AddValue(TCSSValue&& V) {
  TCSSValue& added = Values.Add(std::move(V));
  added.Section = this;
  if (added.Measure.Calc) added.Measure.Calc = AddCalcTokens(*added.Measure.Calc);
  return added;
}

void TCSSSection::DeleteValue(Integer Index) {
  if (Index < 0 || Index >= Values.Count()) return;
  Retire(Values.Extract(Index));
  Compile();
}

void TCSSSection::DropValues(const std::vector<bool>& Marked) {
  for (auto& v : Values.ExtractMarked(Marked)) Retire(std::move(v));
}

TCSSTokens TCSSSection::ValuebyName(StringView Name) const {
  for (const TCSSValue& v : Values)
    if (SameText(v.NameToken.Name, Name)) return v.Tokens;
  return {};
}

PCSSValue TCSSSection::ItembyName(StringView Name) {
  for (TCSSValue& v : Values)
    if (SameText(v.NameToken.Name, Name)) return &v;
  return nullptr;
}

TCSSTokens TCSSSection::CompiledValuebyName(StringView Name) const {
  for (const TCSSValue& v : CompiledValues)
    if (SameText(v.NameToken.Name, Name)) return v.Tokens;
  return {};
}

String TCSSSection::AsString() const {
  String s;
  AppendText(s);
  return s;
}

void TCSSSection::AppendText(String& s) const {
  for (Integer i = 0; i < Selectors->Count(); ++i) {
    if (i > 0) s += u", ";
    Selectors->GetItem(i)->AppendText(s);
  }
  s += u"\r\n{";
  for (const TCSSValue& v : Values) {
    s += u"  ";
    v.AppendText(s);
    s += u"\r\n";
  }
  s += u'}';
}

String TCSSSection::AsInlineString() const {
  String s;
  for (const TCSSValue& v : Values) s += v.AsString();
  return Trim(s);
}

void TCSSSection::Minify() {
  static const char16_t* const groups[2][5] = {
      {u"border", u"border-top", u"border-right", u"border-bottom", u"border-left"},
      {u"padding", u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}};
  for (const auto& g : groups) {
    PCSSValue top = ItembyName(g[1]);
    if (!top || ItembyName(g[0])) continue;
    bool same = true;
    for (int k = 2; k <= 4 && same; ++k) {
      PCSSValue side = ItembyName(g[k]);
      if (!side || side->Tokens.size() != top->Tokens.size()) {
        same = false;
        break;
      }
      for (size_t i = 0; i < top->Tokens.size(); ++i)
        if (side->Tokens[i].Name != top->Tokens[i].Name) same = false;
    }
    if (!same) continue;
    for (Integer i = Values.Count() - 1; i >= 0; --i) {
      TCSSValue& v = Values[i];
      const String& name = v.NameToken.Name;
      if (SameText(name, g[1])) {
        v.NameToken.Name = g[0];
      } else if (SameText(name, g[2]) || SameText(name, g[3]) || SameText(name, g[4])) {
        DeleteValue(i);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// A small declaration-list reader for style attributes, tools and tests.

namespace {

// The tokens of a declaration list one at a time, blanks and comments left out, with one token of look-ahead: a long
// list is never held as a whole.
class TDeclarationTokens {
 public:
  explicit TDeclarationTokens(const String& Text) : FTokenizer(Text, true) {
    FHasCur = Fill(FCur);
    FHasNext = Fill(FNext);
  }
  bool Has() const { return FHasCur; }
  TCSSToken& Cur() { return FCur; }
  bool HasNext() const { return FHasNext; }
  const TCSSToken& Next() const { return FNext; }
  void Advance() {
    FCur = std::move(FNext);
    FHasCur = FHasNext;
    FHasNext = FHasCur && Fill(FNext);
  }

 private:
  bool Fill(TCSSToken& Token) {
    while (!FDone) {
      const Boolean more = FTokenizer.Next();
      if (FTokenizer.Eof) break;
      if (!more) FDone = true;
      if (FTokenizer.Token.CType != ctSpace && FTokenizer.Token.CType != ctComment) {
        Token = std::move(FTokenizer.Token);
        return true;
      }
    }
    FDone = true;
    return false;
  }

  TCSSTokenizer FTokenizer;
  TCSSToken FCur, FNext;
  bool FHasCur = false, FHasNext = false, FDone = false;
};

bool EndsDeclaration(const TCSSToken& T) { return T.CType == ctSemicolon || T.CType == ctBlockEnd; }

}  // namespace

Integer AddDeclarations(TCSSSection& ASection, const String& Text) {
  TDeclarationTokens t(Text);
  Integer kept = 0;
  // A value's tokens are gathered here first and then moved into storage of their exact number: one allocation per
  // declaration instead of one per growth step, and no spare room kept for the rule's lifetime. The gathering room
  // is the thread's, kept from call to call (it is empty whenever anything else runs).
  static thread_local TCSSTokens gathered;
  gathered.clear();
  // Every declaration but the last ends at a ";": the rule's list grows once.
  ASection.Values.Reserve(ASection.Values.size() + static_cast<size_t>(std::count(Text.begin(), Text.end(), u';')) + 1);
  while (t.Has()) {
    if (t.Cur().CType != ctIdent || !t.HasNext() || t.Next().CType != ctColon) {
      while (t.Has() && !EndsDeclaration(t.Cur())) t.Advance();
      t.Advance();  // past the ";" or "}"
      continue;
    }
    TCSSValue v;
    v.NameToken = std::move(t.Cur());
    t.Advance();
    t.Advance();  // past the ":"
    for (; t.Has() && !EndsDeclaration(t.Cur()); t.Advance()) {
      if (t.Cur().CType == ctDelimiter && t.Cur().Name == u"!" && t.HasNext() && t.Next().CType == ctIdent &&
          SameText(t.Next().Name, u"important")) {
        v.Important = true;
        t.Advance();  // the loop steps over "important"
        continue;
      }
      gathered.push_back(std::move(t.Cur()));
    }
    v.Tokens.assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    t.Advance();  // past the ";" or "}"
    if (!v.Tokens.empty() && InitCSSValue(v, &ASection)) {
      ASection.AddValue(std::move(v));
      ++kept;
    }
  }
  ASection.Compile();
  return kept;
}

}  // namespace ht

#include "css/css_style_set.h"

#include <algorithm>

#include "css/css_measure.h"
#include "css/css_style_sheet.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

bool IsBlank(StringView S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c < 0x21; });
}

bool IsLineBreak(Char c) { return c == 10 || c == 12 || c == 13; }

bool IsNameChar(Char c) {
  return c > 127 || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character as a hexadecimal escape; the blank after it ends the escape for every reader.
void AppendHexEscape(String& Out, Char c) {
  static const char16_t hex[] = u"0123456789abcdef";
  Out += u'\\';
  if (c >= 16) Out += hex[(c >> 4) & 15];
  Out += hex[c & 15];
  Out += u' ';
}

// An escape already in the text is kept as it is (its character is inert); a backslash at the end, or before a line
// break (which no reader takes as escaped the same way), is written escaped itself.
bool AppendEscapePair(String& Out, StringView S, size_t& i) {
  if (S[i] != u'\\') return false;
  Out += u'\\';
  if (i + 1 < S.size() && !IsLineBreak(S[i + 1]))
    Out += S[++i];
  else
    Out += u'\\';
  return true;
}

// A name: every character that is not a name character escaped, so that it reads back as one identifier.
void AppendCSSName(String& Out, StringView S) {
  for (size_t i = 0; i < S.size(); ++i) {
    if (AppendEscapePair(Out, S, i)) continue;
    const Char c = S[i];
    if (c < 0x20 || c == 0x7F)
      AppendHexEscape(Out, c);
    else if (IsNameChar(c))
      Out += c;
    else {
      Out += u'\\';
      Out += c;
    }
  }
}

// A value as it is, but that ";", "{" and "}" outside strings and comments are escaped (read back as themselves)
// and that whatever it leaves open is closed at its end: a string (whose line breaks are written as escapes, since a
// line break ends a string early for other readers), a comment, an address, brackets. Left open, any of them would
// carry every later declaration of the attribute into this value.
void AppendCSSValue(String& Out, StringView S) {
  Char quote = 0;
  bool comment = false, address = false;
  String closers;
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (comment) {
      Out += c;
      if (c == u'*' && i + 1 < S.size() && S[i + 1] == u'/') {
        Out += S[++i];
        comment = false;
      }
      continue;
    }
    if (address) {
      // An address without quotes is read raw up to its ")"; it is written quoted, which every reader reads as
      // the same address, where a quote or a bracket in it would spoil it for some.
      if (c == u')') {
        Out += u"\")";
        address = false;
      } else if (c == u'"' || c == u'\\') {
        Out += u'\\';
        Out += c;
      } else if (IsLineBreak(c)) {
        AppendHexEscape(Out, c);
      } else {
        Out += c;
      }
      continue;
    }
    if (AppendEscapePair(Out, S, i)) continue;
    if (quote) {
      if (IsLineBreak(c)) {
        AppendHexEscape(Out, c);
        continue;
      }
      if (c == quote) quote = 0;
    } else if (c == u'/' && i + 1 < S.size() && S[i + 1] == u'*') {
      Out += c;
      Out += S[++i];
      comment = true;
      continue;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'(') {
      // "url(" before anything but a quote starts an address, which only ")" ends.
      if (i >= 3 && SameText(S.substr(i - 3, 3), u"url") && (i == 3 || !IsNameChar(S[i - 4]))) {
        size_t j = i + 1;
        while (j < S.size() && S[j] <= u' ') ++j;
        address = j >= S.size() || (S[j] != u'"' && S[j] != u'\'');
        if (address) {
          Out += u"(\"";
          i = j - 1;  // the blanks before the address are no part of it
          continue;
        }
      }
      closers += u')';
    } else if (c == u'[') {
      closers += u']';
    } else if (c == u')' || c == u']') {
      if (!closers.empty() && closers.back() == c) closers.pop_back();
    }
    if (c == u';' || c == u'{' || c == u'}') Out += u'\\';
    Out += c;
  }
  if (comment) Out += u"*/";
  if (quote) Out += quote;
  if (address) Out += u"\")";
  while (!closers.empty()) {
    Out += closers.back();
    closers.pop_back();
  }
}

}  // namespace

Boolean TCSSStyleSet::Find(StringView Name, Integer& Index) const {
  const auto it = std::lower_bound(Items.begin(), Items.end(), Name,
                                   [](const TCSSStyleSetRec& r, StringView n) { return StringView(r.Name) < n; });
  Index = static_cast<Integer>(it - Items.begin());
  return it != Items.end() && it->Name == Name;
}

String TCSSStyleSet::GetValue(StringView Name) const {
  Integer i = 0;
  return Find(Name, i) ? Items[static_cast<size_t>(i)].Value : String();
}

void TCSSStyleSet::SetValue(StringView Name, StringView Value) {
  Integer i = 0;
  if (Find(Name, i)) {
    Items[static_cast<size_t>(i)].Value = String(Value);
  } else if (!Value.empty()) {
    Items.insert(Items.begin() + i, TCSSStyleSetRec{String(Name), String(Value)});
  }
}

void TCSSStyleSet::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::AddDeclaration(StringView S) {
  const size_t colon = S.find(u':');
  StringView name, value = S;
  if (colon != StringView::npos) {
    name = S.substr(0, colon);
    value = S.substr(colon + 1);
  }
  if (!value.empty() && value.back() == u';') value.remove_suffix(1);
  SetValue(name, value);
}

void TCSSStyleSet::Parse(const String& S) {
  Clear();
  TCSSStyleSheet sheet;
  sheet.Parse(u"*{" + S + u"}", -1);
  if (sheet.SectionCount() == 0) return;
  for (const TCSSValue& v : sheet.Section(0)->Values) AddDeclaration(v.AsString());
}

void TCSSStyleSet::Subtract(const TCSSStyleSet& Other) {
  std::erase_if(Items, [&Other](const TCSSStyleSetRec& r) { return r.Value == Other.GetValue(r.Name); });
}

String TCSSStyleSet::AsString() const {
  String s;
  for (const TCSSStyleSetRec& r : Items) {
    if (IsBlank(r.Value)) continue;
    s += r.Name;
    s += u':';
    s += r.Value;
    s += u';';
  }
  return s;
}

String TCSSStyleSet::AsStyleAttribute() const {
  String css;
  for (const TCSSStyleSetRec& r : Items) {
    if (IsBlank(r.Value)) continue;
    AppendCSSName(css, r.Name);
    css += u':';
    AppendCSSValue(css, r.Value);
    css += u';';
  }
  if (css.empty()) return css;
  return u" style=\"" + EscapeHTML(css) + u"\"";
}

Single TCSSStyleSet::PixelValue(StringView Name) const {
  TMeasure m;
  m.FValue = 0;
  m.FMUnit = muPX;
  m.Parse(GetValue(Name));
  switch (m.MUnit()) {
    case muPercent:
    case muEM:
    case muEX:
    case muCH:
    case muREM:
    case muVW:
    case muVH:
      return 0;
    default:
      return m.ToPixels();
  }
}

}  // namespace ht

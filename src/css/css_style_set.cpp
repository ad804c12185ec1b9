#include "css/css_style_set.h"

#include <algorithm>

#include "css/css_measure.h"
#include "css/css_style_sheet.h"
#include "markup/html_tokenizer.h"

namespace ht {

namespace {

bool IsBlank(StringView S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c < 0x21; });
}

// Characters that would end the declaration, start or end a rule, or (in a name) end the name are written as CSS
// escapes, which read back as the characters themselves. An escape already in the text is kept as it is (its
// character is inert); a lone backslash at the end would swallow the ";" after it and is written escaped.
void AppendCSSEscaped(String& Out, StringView S, bool Name) {
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == u'\\') {
      Out += c;
      Out += i + 1 < S.size() ? S[++i] : u'\\';
      continue;
    }
    if (c == u';' || c == u'{' || c == u'}' || (Name && c == u':')) Out += u'\\';
    Out += c;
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
    AppendCSSEscaped(css, r.Name, true);
    css += u':';
    AppendCSSEscaped(css, r.Value, false);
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
    case muREM:
    case muVW:
    case muVH:
      return 0;
    default:
      return m.ToPixels();
  }
}

}  // namespace ht

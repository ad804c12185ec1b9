// Shorthand expansion: a rule's declarations become the longhands the cascade compares (TCSSSection::Compile).
#include <algorithm>
#include <utility>
#include <vector>

#include "base/color_values.h"
#include "css/css_custom_props.h"
#include "css/css_values.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

bool IsNumeric(TCSSTokenType t) { return t == ctNumber || t == ctPercentage || t == ctDimension; }
bool IsFontSizeKeyword(const String& k) {
  for (const char16_t* w : {u"xx-small", u"x-small", u"small", u"medium", u"large", u"x-large", u"xx-large",
                            u"larger", u"smaller"})
    if (SameText(k, w)) return true;
  return false;
}

bool IsSlash(const TCSSToken& t) { return t.CType == ctSlash || (t.Name.size() == 1 && t.Name[0] == '/'); }

// Whether a shorthand member takes a token (the member-matching shorthands: flex, list-style, outline).
bool MemberTakes(const TCSSPropRec& m, const TCSSToken& t) {
  switch (t.CType) {
    case ctIdent:
      if (m.PropType == cptColor) return ColorNameToARGB(t.Name) != 0 || SysColorNameToARGB(t.Name) != 0;
      if (m.PropType == cptEnum) return m.KeywordOrdinal(t.Name) >= 0;
      // The line-width keywords are lengths ("outline: thick solid").
      if (m.PropType == cptLength)
        return SameText(t.Name, u"thin") || SameText(t.Name, u"medium") || SameText(t.Name, u"thick");
      return false;
    case ctHash:
      return m.PropType == cptColor;
    case ctNumber:
      return m.PropType == cptNumber;
    case ctPercentage:
    case ctDimension:
      return m.PropType == cptLength;
    default:
      return false;
  }
}

}  // namespace

void TCSSSection::DropLastCompiled() { Retire(CompiledValues.ExtractLast()); }

void TCSSSection::CopyValue(const TCSSValue& V) {
  CompiledValues.Add(V);
  if (V.PropRec && V.PropRec->PropType == cptEnum && V.FirstColor() == CSSUnknownKeyword &&
      V.PropID() != cspFontWeight)
    DropLastCompiled();
}

void TCSSSection::AddCompiledTokens(StringView Member, TCSSTokens&& Tokens, Boolean Important,
                                    Boolean DropWhenRejected) {
  TCSSValue v;
  v.NameToken.CType = ctIdent;
  v.NameToken.Name = String(Member);
  v.Tokens = std::move(Tokens);
  v.Important = Important;
  const Boolean ok = InitCSSValue(v, this);
  if (DropWhenRejected) {
    if (!ok) return;
  } else if (v.PropRec && v.PropRec->PropType == cptEnum && v.FirstColor() == CSSUnknownKeyword) {
    return;
  }
  v.Section = nullptr;
  CompiledValues.Add(std::move(v));
}

void TCSSSection::AddCompiled(StringView Member, const TCSSToken& Token, Boolean Important) {
  AddCompiledTokens(Member, TCSSTokens{Token}, Important, true);
}

void TCSSSection::AddCompiledText(StringView Member, const String& Text, Boolean Important, TCSSTokenType Kind) {
  TCSSToken t;
  t.CType = Kind;
  t.Name = Text;
  AddCompiledTokens(Member, TCSSTokens{t}, Important, true);
}

void TCSSSection::AddCompiledRange(StringView Member, const TCSSValue& V, Integer First, Integer Last,
                                   Boolean Important) {
  const Integer n = static_cast<Integer>(V.Tokens.size());
  if (First < 0) First = 0;
  if (Last >= n) Last = n - 1;
  if (First > Last) return;
  AddCompiledTokens(Member, TCSSTokens(V.Tokens.begin() + First, V.Tokens.begin() + Last + 1), Important, false);
}

namespace {

// The index of the last token of the value that starts at i: a function with its arguments ("calc(1px + 2px)") or
// a bracketed group is one value, any other token is one.
size_t ValueEnd(const TCSSTokens& t, size_t i) {
  const size_t n = t.size();
  const bool opens = t[i].CType == ctOpenPar || (t[i].CType == ctFunction && i + 1 < n && t[i + 1].CType == ctOpenPar);
  if (!opens) return i;
  Integer depth = 0;
  size_t last = t[i].CType == ctFunction ? i + 1 : i;
  for (; last < n; ++last) {
    if (t[last].CType == ctOpenPar) ++depth;
    if (t[last].CType == ctClosePar && --depth == 0) break;
  }
  return last >= n ? n - 1 : last;
}

// The values of a box shorthand (see ValueEnd); a comma is none. Each value is a range [first, last] of token
// indexes.
std::vector<std::pair<size_t, size_t>> BoxValues(const TCSSTokens& t) {
  std::vector<std::pair<size_t, size_t>> values;
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    if (t[i].CType == ctComma) {
      ++i;
      continue;
    }
    const size_t last = ValueEnd(t, i);
    values.emplace_back(i, last);
    i = last + 1;
  }
  return values;
}

}  // namespace

void TCSSSection::ExpandBox(TCSSValue& V) {
  const auto& m = V.PropRec->Members;
  const TCSSTokens& t = V.Tokens;
  const size_t n = t.size();
  if (n == 0) return;
  const auto values = BoxValues(t);
  if (values.empty()) return;
  // A slash pairs horizontal and vertical radii: no side list can carry that, so the value stays whole and the
  // getters read it. A slash inside a function ("calc(12px / 2)") is the function's own.
  const bool paired = std::any_of(values.begin(), values.end(),
                                  [&](const std::pair<size_t, size_t>& v) { return v.first == v.second && IsSlash(t[v.first]); });
  if ((n == 3 && t[1].CType == ctDelimiter) || paired) {
    CopyValue(V);
    return;
  }
  static const size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  const auto& row = pick[values.size() >= 4 ? 3 : values.size() - 1];
  for (size_t k = 0; k < 4; ++k) {
    const auto [first, last] = values[row[k]];
    if (first == last)
      AddCompiled(m[k]->Name, t[first], V.Important);
    else
      AddCompiledTokens(m[k]->Name, TCSSTokens(t.begin() + first, t.begin() + last + 1), V.Important, true);
  }
}

void TCSSSection::ExpandPair(TCSSValue& V) {
  const auto& m = V.PropRec->Members;
  if (V.Tokens.empty()) return;
  AddCompiled(m[0]->Name, V.Tokens[0], V.Important);
  AddCompiled(m[1]->Name, V.Tokens.size() > 1 ? V.Tokens[1] : V.Tokens[0], V.Important);
}

// Each token goes to the first member not yet given a value that takes it, in whatever order the tokens come
// ("outline: 1px solid red" sets width, style and colour); a token no member takes is passed over.
void TCSSSection::ExpandMembers(TCSSValue& V) {
  const auto& m = V.PropRec->Members;
  std::vector<bool> taken(m.size(), false);
  for (const TCSSToken& t : V.Tokens) {
    for (size_t k = 0; k < m.size(); ++k) {
      if (taken[k] || !MemberTakes(*m[k], t)) continue;
      taken[k] = true;
      AddCompiled(m[k]->Name, t, V.Important);
      break;
    }
  }
}

// Before the size, each word is what it names: a style, a weight, a size keyword, or else a family of its own (so
// a later family replaces it: "small-caps 12px Arial" ends with Arial). The size is the first number, percentage or
// dimension (a unitless number with a size after it is a numeric weight), and everything after the size and line
// height is the family list, so "Times New Roman", serif stays one family list. A function with its arguments is one
// value: before the size it is the size ("calc(1px + 2px) a"), after the slash the line height.
void TCSSSection::ExpandFont(TCSSValue& V) {
  const TCSSTokens& t = V.Tokens;
  const size_t n = t.size();
  bool styleTaken = false, weightTaken = false, sizeTaken = false;
  auto sizeFollows = [&](size_t from) {
    for (size_t j = from; j < n; ++j)
      if (IsNumeric(t[j].CType)) return true;
    return false;
  };
  auto range = [&t](size_t first, size_t last) { return TCSSTokens(t.begin() + first, t.begin() + last + 1); };
  size_t i = 0;
  // The size is the value [i, last]; a slash after it brings the line height.
  auto takeSize = [&](size_t last) {
    AddCompiledTokens(u"font-size", range(i, last), V.Important, true);
    sizeTaken = true;
    i = last + 1;
    if (i < n && IsSlash(t[i])) {
      if (++i < n) {
        const size_t end = ValueEnd(t, i);
        AddCompiledTokens(u"line-height", range(i, end), V.Important, true);
        i = end + 1;
      }
    }
  };
  while (i < n) {
    if (sizeTaken) {
      AddCompiledRange(u"font-family", V, static_cast<Integer>(i), static_cast<Integer>(n) - 1, V.Important);
      break;
    }
    const TCSSToken& tok = t[i];
    if (tok.CType == ctIdent) {
      if (!styleTaken && CSSEnumOrdinal(EnumTypeInfo<TCSSFontStyle>(), u"cfs", tok.Name) >= 0) {
        AddCompiled(u"font-style", tok, V.Important);
        styleTaken = true;
        ++i;
        continue;
      }
      Integer w = CSSEnumOrdinal(EnumTypeInfo<TCSSFontWeight>(), u"fw", tok.Name);
      if (!weightTaken && w >= fwNormal && w <= fwBolder) {
        AddCompiled(u"font-weight", tok, V.Important);
        weightTaken = true;
        ++i;
        continue;
      }
    }
    const bool sizeKeyword = tok.CType == ctIdent && IsFontSizeKeyword(tok.Name);
    if (!sizeKeyword && (tok.CType == ctIdent || tok.CType == ctString)) {
      AddCompiled(u"font-family", tok, V.Important);
      ++i;
      continue;
    }
    if (IsNumeric(tok.CType) || sizeKeyword) {
      if (tok.CType == ctNumber && !weightTaken && sizeFollows(i + 1)) {
        AddCompiled(u"font-weight", tok, V.Important);
        weightTaken = true;
        ++i;
        continue;
      }
      takeSize(i);
      continue;
    }
    if (const size_t last = ValueEnd(t, i); last > i) {
      takeSize(last);
      continue;
    }
    ++i;
  }
  if (!styleTaken) AddCompiledText(u"font-style", u"normal", V.Important, ctIdent);
  if (!weightTaken) AddCompiledText(u"font-weight", u"normal", V.Important, ctIdent);
}

// The border shorthand sets all twelve side longhands: widths, styles and colours of the four sides.
// The line style fans out to the four side styles; width and colour stay the shorthands border-width and
// border-color in the compiled list (their getters read every level), so one declaration stays one entry there.
void TCSSSection::ExpandBorder(TCSSValue& V) {
  auto sideStyles = [&](const TCSSToken& tok) {
    TCSSPropRec* row = FindCSSProperty(u"border-style");
    if (!row) return;
    for (TCSSPropRec* m : row->Members) AddCompiled(m->Name, tok, V.Important);
  };
  TCSSTokenSequence seq;
  seq.Init(&V.Tokens);
  while (!seq.Eof) {
    const Integer at = seq.Index;
    TCSSToken& tok = *seq.T;
    switch (tok.CType) {
      case ctIdent:
        if (CSSEnumOrdinal(EnumTypeInfo<TLineStyle>(), u"ls", tok.Name) >= 0)
          sideStyles(tok);
        else if (SameText(tok.Name, u"thin") || SameText(tok.Name, u"medium") || SameText(tok.Name, u"thick"))
          AddCompiled(u"border-width", tok, V.Important);
        else
          AddCompiled(u"border-color", tok, V.Important);
        break;
      case ctHash:
        AddCompiled(u"border-color", tok, V.Important);
        break;
      case ctNumber:
      case ctDimension:
        AddCompiled(u"border-width", tok, V.Important);
        break;
      case ctFunction: {
        Cardinal c = tok.Color;
        seq.ReadColor(c);
        V.Tokens[static_cast<size_t>(at)].Color = c;
        AddCompiled(u"border-color", V.Tokens[static_cast<size_t>(at)], V.Important);
        // A function is one value: its arguments are no widths or styles of the shorthand.
        if (seq.Index == at)
          for (Integer depth = 1; depth > 0 && seq.Next(1);) {
            if (seq.T->CType == ctFunction) ++depth;
            if (seq.T->CType == ctClosePar) --depth;
          }
        break;
      }
      default:
        break;
    }
    seq.Next(1);
  }
}

void TCSSSection::ExpandBackground(TCSSValue& V) {
  const TCSSTokens& t = V.Tokens;
  const size_t n = t.size();
  const Boolean imp = V.Important;
  bool imageTaken = false, xTaken = false;
  auto rangeEnd = [&](size_t from) {
    for (size_t j = from; j < n; ++j)
      if (t[j].CType == ctCloseBr) return j;
    return n - 1;
  };
  auto position = [&](const TCSSToken& tok, bool horizontal) {
    if (horizontal) {
      AddCompiled(u"background-position-x", tok, imp);
      xTaken = true;
    } else {
      AddCompiled(u"background-position-y", tok, imp);
    }
  };
  for (size_t i = 0; i < n; ++i) {
    const TCSSToken& tok = t[i];
    switch (tok.CType) {
      case ctIdent: {
        const String& k = tok.Name;
        if (k == u"none") {
          AddCompiled(u"background-color", tok, imp);
          AddCompiled(u"background-image", tok, imp);
          imageTaken = true;
        } else if (tok.Color != 0) {
          AddCompiled(u"background-color", tok, imp);
        } else if (CSSEnumOrdinal(EnumTypeInfo<TBackgroundRepeat>(), u"br", k) >= 0) {
          AddCompiled(u"background-repeat", tok, imp);
        } else if (CSSEnumOrdinal(EnumTypeInfo<TBackgroundOrigin>(), u"bo", k) >= 0) {
          AddCompiled(u"background-origin", tok, imp);
        } else if (CSSEnumOrdinal(EnumTypeInfo<TBackgroundAttachment>(), u"ba", k) >= 0) {
          AddCompiled(u"background-attachment", tok, imp);
        } else if (k == u"left" || k == u"right") {
          position(tok, true);
        } else if (k == u"top" || k == u"bottom" || k == u"middle") {
          position(tok, false);
        } else if (k == u"center") {
          position(tok, !xTaken);
        } else {
          AddCompiled(u"background-color", tok, imp);
        }
        break;
      }
      case ctHash:
        AddCompiled(u"background-color", tok, imp);
        break;
      case ctNumber:
      case ctDimension:
        position(tok, !xTaken);
        break;
      case ctURI:
        AddCompiled(u"background-image", tok, imp);
        imageTaken = true;
        break;
      case ctFunction: {
        const size_t last = rangeEnd(i);
        if (tok.Name == u"linear-gradient" || tok.Name == u"radial-gradient") {
          AddCompiledRange(u"background-image", V, static_cast<Integer>(i), static_cast<Integer>(last), imp);
          imageTaken = true;
        } else if (tok.Name.starts_with(u"rgb")) {
          AddCompiledRange(u"background-color", V, static_cast<Integer>(i), static_cast<Integer>(last), imp);
        }
        i = last;
        break;
      }
      default:
        break;
    }
  }
  if (!imageTaken) AddCompiledText(u"background-image", u"none", imp, ctIdent);
}

void TCSSSection::ExpandTextDecoration(TCSSValue& V) {
  for (TCSSToken& tok : V.Tokens) {
    if (tok.CType == ctIdent) {
      if (tok.Name == u"inherit") {
        tok.Color = CSSInheritValue;
        AddCompiled(u"text-decoration-line", tok, V.Important);
      } else if (CSSEnumOrdinal(EnumTypeInfo<TCSSTextDecorationLine>(), u"tl", tok.Name) >= 0) {
        AddCompiled(u"text-decoration-line", tok, V.Important);
      } else if (CSSEnumOrdinal(EnumTypeInfo<TCSSTextDecorationStyle>(), u"ts", tok.Name) >= 0) {
        AddCompiled(u"text-decoration-style", tok, V.Important);
      }
    } else if (tok.CType == ctHash) {
      AddCompiled(u"text-decoration-color", tok, V.Important);
    }
  }
}

void TCSSSection::Compile() {
  for (auto& v : CompiledValues.ExtractAll()) Retire(std::move(v));
  // One longhand per member of a shorthand, one value for anything else: the list grows once.
  size_t expected = 0;
  for (const TCSSValue& V : Values) expected += V.PropRec ? std::max<size_t>(1, V.PropRec->Members.size()) : 1;
  CompiledValues.Reserve(expected);
  for (TCSSValue& V : Values) CompileValue(V);
}

void TCSSSection::CompileValue(TCSSValue& V) {
  // Custom properties cascade like any property; a value holding var() is expanded once replaced, per element.
  if (IsCustomPropertyName(V.NameToken.Name) || (V.HasVar && !V.Prefixed && V.PropID() != cspUnknown)) {
    CompiledValues.Add(V);
    return;
  }
  if (V.Prefixed || (!V.Name.empty() && V.Name[0] == '-') || V.PropID() == cspUnknown) return;
  const TCSSPropRec& row = *V.PropRec;
  const size_t members = row.Members.size();
  switch (row.PropType) {
    case cptNumber:
      CopyValue(V);
      break;
    case cptComplex:
      switch (row.ID) {
        case cspFont:
          ExpandFont(V);
          break;
        case cspBorder:
          ExpandBorder(V);
          break;
        case cspBackground:
          ExpandBackground(V);
          break;
        case cspTextDecoration:
          ExpandTextDecoration(V);
          break;
        default:
          if (members >= 1)
            ExpandMembers(V);
          else
            CopyValue(V);
          break;
      }
      break;
    default:
      if (members == 4)
        ExpandBox(V);
      else if (members == 2)
        ExpandPair(V);
      else
        CopyValue(V);
      break;
  }
}

}  // namespace ht

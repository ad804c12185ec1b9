// The markup-facing side of the styled node: presentational attributes as virtual style, the class list, the tag
// changes after parsing, CSS counters and the node's text listings.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/css_builtin_sheets.h"
#include "css/css_computed_style.h"
#include "css/css_styled_node.h"
#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Whether an attribute value can stand as a CSS value as it is: only the characters of numbers, lengths, keywords
// and colours, so nothing in it can end the declaration or open a string, comment, block or rule.
bool PlainCSSValue(StringView V) {
  for (Char c : V) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                    c == '%' || c == '.' || c == ',' || c == '(' || c == ')' || c == '-' || c == '+' || c == '_' ||
                    c == ' ';
    if (!ok) return false;
  }
  return true;
}

void AppendHex(String& Out, unsigned Code) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  if (Code >= 16) Out += digits[(Code >> 4) & 15];
  Out += digits[Code & 15];
}

// A font name as a CSS string between apostrophes: the name's apostrophes, backslashes and control characters are
// escaped, so it stays one string token.
String QuotedFontName(StringView Name) {
  String r = u"'";
  for (Char c : Name) {
    if (c == '\'' || c == '\\') {
      r += u'\\';
      r += c;
    } else if (c < 0x20 || c == 0x7F) {
      r += u'\\';
      AppendHex(r, c);
      r += u' ';
    } else {
      r += c;
    }
  }
  r += u'\'';
  return r;
}

// An address as a quoted url(): the characters that could end the string or the function are percent-coded, which
// names the same address.
String QuotedURL(StringView Address) {
  String r = u"url(\"";
  for (Char c : Address) {
    if (c == '"' || c == '\'' || c == '\\' || c == '(' || c == ')' || c < 0x20 || c == 0x7F) {
      r += u'%';
      if (c < 16) r += u'0';
      AppendHex(r, c);
    } else {
      r += c;
    }
  }
  r += u"\")";
  return r;
}

bool ContainsBlank(StringView S) { return S.find(u' ') != StringView::npos; }

String IntText(Int64 V) { return IntToStr(V); }

}  // namespace

String PresentationalColorRule(StringView Selector, StringView Color) {
  if (Color.empty() || !PlainCSSValue(Color)) return String();
  return String(Selector) + u" {color: " + String(Color) + u";}";
}

// ---------------------------------------------------------------------------------------------------------------
// Presentational attributes

void TStyledHTMLNode::ParsePresentationalAttributes() {
  const THtAttributes* attrs = Attributes();
  if (!attrs || attrs->Count() == 0) return;
  // A copy: the reactions may change the list.
  std::vector<std::pair<String, String>> pairs;
  pairs.reserve(static_cast<size_t>(attrs->Count()));
  for (const THtAttribute& a : *attrs) pairs.emplace_back(a.Name.Str(), a.Value);
  for (const auto& [name, value] : pairs) ParseAttribute(name, value);
}

void TStyledHTMLNode::ParseAttribute(const String& Param, const String& Value) {
  const String& tag = Tag();
  const bool body = tag == u"body";
  // Values put into CSS as they are must be plain; anything else is ignored.
  auto plain = [&Value](const char16_t* Name, TStyledHTMLNode* Node) {
    if (PlainCSSValue(Value)) Node->AddVirtualCSS2(Name, Value);
  };
  auto pixels = [&Value](const char16_t* Name, TStyledHTMLNode* Node) {
    if (PlainCSSValue(Value)) Node->AddVirtualCSS2(Name, Value + u"px");
  };
  if (Param == u"align") {
    if (tag == u"table" || Value.empty()) return;
    if (HtmlAlignToHAlign(Value) == thCenter)
      AddVirtualCSS2(u"text-align", u"xcenter");
    else
      plain(u"text-align", this);
  } else if (Param == u"background") {
    if (!Value.empty()) AddVirtualCSS2(u"background-image", QuotedURL(Value));
  } else if (Param == u"bgcolor") {
    if (!Value.empty()) plain(u"background-color", this);
  } else if (Param == u"bottommargin") {
    if (body) pixels(u"margin-bottom", this);
  } else if (Param == u"class") {
    if (ContainsBlank(Value)) Flags.Include(efMultiClass);
    UpdateClassHashes();
    StyleChanged(true);
  } else if (Param == u"color") {
    if (!Value.empty()) plain(u"color", this);
  } else if (Param == u"contenteditable") {
    plain(u"contenteditable", this);
  } else if (Param == u"dir") {
    // A direction given in markup also isolates the element's text from the text around it (bdo keeps its
    // override); "auto" takes the direction of the element's first strong text.
    const String dir = LowerCase(Value);
    if (dir == u"ltr" || dir == u"rtl") {
      AddVirtualCSS2(u"direction", dir);
      if (tag != u"bdo") AddVirtualCSS2(u"unicode-bidi", u"isolate");
    } else if (dir == u"auto" && tag != u"bdo") {
      AddVirtualCSS2(u"unicode-bidi", u"plaintext");
    } else if (!Value.empty() && PlainCSSValue(Value)) {
      AddVirtualCSS2(u"direction", dir);
    }
  } else if (Param == u"face" || Param == u"family") {
    AddVirtualCSS2(u"font-family", QuotedFontName(Value));
  } else if (Param == u"height") {
    plain(u"height", this);
  } else if (Param == u"id") {
    SetId(Value);
  } else if (Param == u"leftmargin") {
    if (body) pixels(u"margin-left", this);
  } else if (Param == u"marginwidth") {
    if (body) {
      pixels(u"margin-left", this);
      pixels(u"margin-right", this);
    }
  } else if (Param == u"marginheight") {
    if (body) {
      pixels(u"margin-top", this);
      pixels(u"margin-bottom", this);
    }
  } else if (Param == u"nowrap") {
    AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (Param == u"rightmargin") {
    if (body) pixels(u"margin-right", this);
  } else if (Param == u"size") {
    if (tag != u"font") return;
    const Integer px = HtmlFontSizeToPx(Value);
    if (px > 1) AddVirtualCSS2(u"font-size", IntText(px) + u"px");
  } else if (Param == u"style") {
    StyleChanged(true);
    Flags.Exclude(efSelfStyleProcessed);
  } else if (Param == u"text") {
    if (body) plain(u"color", this);
  } else if (Param == u"topmargin") {
    if (body) pixels(u"margin-top", this);
  } else if (Param == u"valign") {
    Integer v = 0;
    if (!Value.empty() && EnumValueByName(u"va", Value, EnumTypeInfo<TVAlign>(), v) && PlainCSSValue(Value))
      AddVirtualCSS2(u"vertical-align", LowerCase(Value));
  } else if (Param == u"width") {
    plain(u"width", this);
  } else if (Param == u"wrap") {
    if (Value == u"soft") AddVirtualCSS2(u"white-space", u"pre-wrap");
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Classes

void TStyledHTMLNode::UpdateClassHashes() {
  const String value = Attributes() ? Trim(StyleClass()) : String();
  if (value.empty()) {
    if (FSide) FSide->ClassHashes.clear();
    return;
  }
  String lowered = value;
  for (Char& c : lowered) c = AsciiLower(c);
  TClassesArray& list = Side().ClassHashes;
  list.clear();
  if (!Flags.Contains(efMultiClass)) {
    const Integer hash = RSHash(lowered);
    list.push_back(TCSSClassRec{std::move(lowered), hash});
    return;
  }
  // Only blanks separate classes here; tabs and line breaks stay inside a name.
  size_t i = 0;
  while (i < lowered.size()) {
    while (i < lowered.size() && lowered[i] == u' ') ++i;
    const size_t start = i;
    while (i < lowered.size() && lowered[i] != u' ') ++i;
    if (i > start) {
      String name = lowered.substr(start, i - start);
      const Integer hash = RSHash(name);
      list.push_back(TCSSClassRec{std::move(name), hash});
    }
  }
}

void TStyledHTMLNode::SetStyleClass(const String& Value) {
  inherited::SetStyleClass(Value);
  if (ContainsBlank(Value))
    Flags.Include(efMultiClass);
  else
    Flags.Exclude(efMultiClass);
  UpdateClassHashes();
  StyleChanged(true);
}

void TStyledHTMLNode::AddClass(const String& CSSClass) {
  const String& current = StyleClass();
  if ((u" " + current + u" ").find(u" " + CSSClass + u" ") != String::npos) return;
  SetStyleClass(current + u" " + CSSClass);
  StyleChanged(true);
}

void TStyledHTMLNode::RemoveClass(const String& CSSClass) {
  if (!HasAttribute(u"class")) return;
  // Read as the class list is built (UpdateClassHashes): control characters around the whole value are no part of
  // a name, so a class HasClass finds is one this removes.
  const String current = Trim(StyleClass());
  std::vector<String> classes;
  size_t i = 0;
  while (i < current.size()) {
    while (i < current.size() && current[i] == u' ') ++i;
    const size_t start = i;
    while (i < current.size() && current[i] != u' ') ++i;
    if (i > start) classes.push_back(current.substr(start, i - start));
  }
  auto it = std::find_if(classes.begin(), classes.end(), [&](const String& c) { return SameText(c, CSSClass); });
  if (it == classes.end()) return;
  classes.erase(it);
  String joined;
  for (const String& c : classes) {
    if (!joined.empty()) joined += u' ';
    joined += c;
  }
  SetStyleClass(Trim(joined));
  StyleChanged(true);
  CollectPseudoClasses();
}

bool TStyledHTMLNode::HasClass(const String& CSSClass) {
  const TClassesArray* classes = ClassHashesOrNull();
  if (!classes) return false;
  for (const TCSSClassRec& r : *classes)
    if (r.s == CSSClass) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Parsing

THtNode* TStyledHTMLNode::InternalParse(THtmlParser* HP) {
  THtNode* result = inherited::InternalParse(HP);
  // The builder hands the node its attribute list directly: the class list follows it here.
  if (ClassHashesOrNull() || HasAttribute(u"class")) {
    if (ContainsBlank(StyleClass()))
      Flags.Include(efMultiClass);
    else
      Flags.Exclude(efMultiClass);
    UpdateClassHashes();
  }
  THtNode* parent = Parent();
  if (parent && parent != this) {
    auto ancestorTagged = [parent](std::initializer_list<StringView> Tags) {
      for (THtNode *p = parent, *last = nullptr; p && p != last; last = p, p = p->Parent())
        for (StringView t : Tags)
          if (p->Tag() == t) return true;
      return false;
    };
    if (Tag() == u"body") {
      // A body inside a document's body (pasted or nested documents) is styled as a block, not as the body.
      if (parent->Tag() != u"foreignobject" && (Root()->Tag() == u"body" || ancestorTagged({u"body"})))
        SetTag(u"xbody");
    } else if (Tag() == u"html") {
      if (ancestorTagged({u"html", u"body"})) SetTag(u"xhtml");
    }
  }
  // <c:red> is a span in red.
  const String& tag = Tag();
  if (tag.size() >= 2 && tag[0] == u'c' && tag[1] == u':') {
    const String color = tag.substr(2);
    ParseAttribute(u"color", color);
    SetTag(u"span");
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Counters

namespace {

TCSSCounter* OwnCounter(THtNode* N, const String& Name) {
  TStyledHTMLNode* s = AsStyledNode(N);
  if (!s || !s->Counters()) return nullptr;
  for (TCSSCounter& c : *s->Counters())
    if (c.Name == Name) return &c;
  return nullptr;
}

thread_local TCSSCounterPass* tCounterPass = nullptr;

}  // namespace

// Per sibling list: the positions of the children holding each counter name, ascending, for the children before
// Scanned.
struct TCSSCounterPass::TData {
  struct TList {
    Integer Scanned = 0;
    std::unordered_map<String, std::vector<Integer>> Holders;
  };
  std::unordered_map<const THtNode*, TList> Lists;

  // The counter of that name on the nearest of the first At children of Parent that holds one.
  TCSSCounter* NearestBefore(const THtNode* Parent, const THtNodeList& Siblings, Integer At, const String& Name) {
    TList& list = Lists[Parent];
    for (; list.Scanned < At; ++list.Scanned)
      if (const TStyledHTMLNode* s = AsStyledNode(Siblings.GetNode(list.Scanned)); s && s->Counters())
        for (const TCSSCounter& c : *s->Counters()) list.Holders[c.Name].push_back(list.Scanned);
    auto found = list.Holders.find(Name);
    if (found == list.Holders.end()) return nullptr;
    const std::vector<Integer>& at = found->second;
    for (auto p = std::lower_bound(at.begin(), at.end(), At); p != at.begin();)
      if (TCSSCounter* c = OwnCounter(Siblings.GetNode(*--p), Name)) return c;
    return nullptr;
  }

  // A child took a counter name it did not hold: a list already scanned past it learns of it.
  void Added(const THtNode* Child, const String& Name) {
    const THtNode* parent = Child->Parent();
    if (!parent || parent == Child || !parent->ChildNodeList()) return;
    auto list = Lists.find(parent);
    if (list == Lists.end()) return;
    const Integer position = parent->ChildNodeList()->PositionOf(Child);
    if (position < 0 || position >= list->second.Scanned) return;
    std::vector<Integer>& at = list->second.Holders[Name];
    at.insert(std::lower_bound(at.begin(), at.end(), position), position);
  }
};

TCSSCounterPass::TCSSCounterPass() : FData(std::make_unique<TData>()), FOuter(tCounterPass) { tCounterPass = this; }

TCSSCounterPass::~TCSSCounterPass() { tCounterPass = FOuter; }

void TStyledHTMLNode::SetCounter(const String& Name, Integer Value) {
  if (TCSSCounter* c = OwnCounter(this, Name)) {
    c->Value = Value;
    return;
  }
  std::unique_ptr<TCSSCounters>& counters = Side().Counters;
  if (!counters) counters = std::make_unique<TCSSCounters>();
  counters->push_back(TCSSCounter{Name, Value});
  Flags.Include(efHasCounters);
  if (tCounterPass) tCounterPass->FData->Added(this, Name);
}

TCSSCounter* TStyledHTMLNode::NearestCounter(const String& Name, THtNode** Holder) {
  TCSSCounterPass::TData* pass = tCounterPass ? tCounterPass->FData.get() : nullptr;
  for (THtNode* n = this; n;) {
    TCSSCounter* c = OwnCounter(n, Name);
    THtNode* parent = n->Parent();
    if (!c && parent && parent != n) {
      if (const THtNodeList* siblings = parent->ChildNodeList()) {
        const Integer at = siblings->PositionOf(n);
        if (pass) {
          if (at > 0) c = pass->NearestBefore(parent, *siblings, at, Name);
        } else {
          for (Integer i = at - 1; i >= 0 && !c; --i) c = OwnCounter(siblings->GetNode(i), Name);
        }
      }
    }
    if (c) {
      if (Holder) *Holder = n;
      return c;
    }
    if (!parent || parent == n) return nullptr;
    n = parent;
  }
  return nullptr;
}

void TStyledHTMLNode::IncrementCounter(const String& Name) {
  if (TCSSCounter* c = NearestCounter(Name, nullptr))
    if (c->Value < 0x7FFFFFFF) ++c->Value;
}

String IntToRoman(Integer Value) {
  static const struct {
    Integer Number;
    const char16_t* Letters;
  } pairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
               {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  String r;
  for (const auto& p : pairs)
    while (Value >= p.Number) {
      r += p.Letters;
      Value -= p.Number;
    }
  return r;
}

String TStyledHTMLNode::FormatCounter(TListStyleType ListType, Integer Value) {
  switch (ListType) {
    case lstLowerAlpha:
    case lstLowerLatin:
    case lstUpperAlpha:
    case lstUpperLatin: {
      // a .. z, then aa, ab ... (the usual alphabetic numbering); numbers below 1 have no letters and stay decimal.
      if (Value < 1) break;
      const Char first = (ListType == lstUpperAlpha || ListType == lstUpperLatin) ? u'A' : u'a';
      String r;
      for (Int64 v = Value; v > 0; v = (v - 1) / 26) r.insert(r.begin(), static_cast<Char>(first + (v - 1) % 26));
      return r;
    }
    case lstLowerRoman:
    case lstUpperRoman: {
      // Roman numerals stop at 3999; larger numbers are written in decimal rather than as thousands of "M"s, and
      // so are negative ones, which have no numeral at all (0 stays empty).
      if (Value > 3999 || Value < 0) break;
      String r = IntToRoman(Value);
      return ListType == lstLowerRoman ? LowerCase(r) : r;
    }
    default:
      break;
  }
  return IntToStr(Value);
}

// ---------------------------------------------------------------------------------------------------------------
// Text

String TStyledHTMLNode::GetInnerText() {
  const TBaseElementStyle* s = FStyle.get();
  if (s && s->fDisplay == dsNone) return String();
  const THTMLTokenType kind = TagType;
  if (kind == htScript || kind == htStyle || kind == htComment || kind == htDirective) return String();
  String text = inherited::GetInnerText();
  if (!s || s->fDisplay != dsListItem) return text;
  TStyledHTMLNode* list = Container ? Container : AsStyledNode(Parent());
  const TBaseElementStyle* ls = list ? list->BaseStyle() : nullptr;
  const TListStyleType type = ls ? ls->ListStyleType() : lstDisk;
  const String rest = text.size() > 2 ? text.substr(2) : String();
  switch (type) {
    case lstCircle:
    case lstDisk:
    case lstSquare:
      return u"\r\n* " + rest;
    case lstNone:
      return text;
    default: {
      Integer start = 1;
      if (list && list->HasAttribute(u"start") && !TryStrToInt(list->GetAttribute(u"start"), start)) start = 1;
      const Int64 n = static_cast<Int64>(TagIndex()) + start;
      const Integer number = static_cast<Integer>(std::clamp<Int64>(n, -0x7FFFFFFF - 1, 0x7FFFFFFF));
      return u"\r\n" + FormatCounter(type, number) + u". " + rest;
    }
  }
}

String TStyledHTMLNode::Lang() {
  for (THtNode *n = this, *last = nullptr; n && n != last; last = n, n = n->Parent()) {
    const String& lang = n->GetAttribute(u"lang");
    if (!lang.empty()) return lang;
  }
  return u"en";
}

void TStyledHTMLNode::DebugPrint(const String& Offset, TStringList& L) {
  auto whole = [](Single v) { return IntToStr(Round(static_cast<double>(v))); };
  // Depth first in child order, without recursion per level.
  std::vector<std::pair<THtNode*, String>> work{{this, Offset}};
  while (!work.empty()) {
    auto [node, offset] = std::move(work.back());
    work.pop_back();
    String line;
    for (Char c : offset) {
      if (c == u' ')
        line += u"&nbsp;";
      else
        line += c;
    }
    line += u"<b>" + EscapeHTML(node->Tag()) + u"</b>";
    const String& cls = node->GetAttribute(u"class");
    if (!cls.empty()) line += u"." + EscapeHTML(cls);
    const String& id = node->GetAttribute(u"id");
    if (!id.empty()) line += u"#" + EscapeHTML(id);
    line += u"<span color=\"green\">" + EscapeHTML(node->Content()) + u"</span>";
    TStyledHTMLNode* s = AsStyledNode(node);
    const TRectF r = s ? s->OuterRect : TRectF{};
    line += u" [" + whole(s ? s->RealLeft() : 0) + u", " + whole(s ? s->RealTop() : 0) + u"]";
    line += u" (" + whole(r.Left) + u", " + whole(r.Top) + u", " + whole(r.Right) + u", " + whole(r.Bottom) + u")";
    line += u"<br>";
    L.Add(line);
    const String inner = offset + u"  ";
    for (Integer i = node->Count() - 1; i >= 0; --i) work.emplace_back(node->GetNode(i), inner);
  }
}

}  // namespace ht

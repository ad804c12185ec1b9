// Pasted markup made safe: elements that run or load something removed, event attributes and unsafe addresses
// dropped, CSS addresses checked.
#include "editor/core/pasted_markup.h"

#include <initializer_list>
#include <vector>

#include "editor/core/editor_tree.h"
#include "document/named_image_sources.h"
#include "markup/attributes.h"
#include "markup/html_tokenizer.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "markup/node_sets.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// ASCII lower case, and without the characters below 33 (which a browser's URL reader skips inside a scheme, so
// that "java\tscript:" must read as "javascript:").
String Folded(const String& S) {
  String out;
  out.reserve(S.size());
  for (Char c : S) {
    if (c <= u' ') continue;
    out.push_back(c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c);
  }
  return out;
}

Boolean StartsWith(const String& S, const char16_t* Prefix) {
  const String p(Prefix);
  return S.size() >= p.size() && S.compare(0, p.size(), p) == 0;
}

// Elements that run code, load other documents or change where addresses point: removed with their content.
Boolean IsRemovedTag(const String& Tag) {
  // "svg:script" and the like count by their local name.
  const size_t colon = Tag.rfind(u':');
  const String local = colon == String::npos ? Tag : Tag.substr(colon + 1);
  return editor_tree::OneOf(local, {u"script", u"iframe", u"frame", u"frameset", u"object", u"embed", u"applet",
                                    u"param", u"control", u"meta", u"link", u"base"});
}

// A tag or attribute name other readers cut short: they end a name at a blank or "/" (and some at other control
// characters), so that "script/x" is a script and "x\vonclick" an event attribute to them. Such names come only
// from malformed markup.
Boolean IsAmbiguousName(const String& Name) {
  for (Char c : Name)
    if (c <= u' ' || c == u'/' || c == u'"' || c == u'\'' || c == u'<' || c == u'=' || c == 0x7F) return true;
  return false;
}

// Nodes that only carry text for other readers (comments and instructions): inside an element those readers take
// as text (textarea, noscript ...) their "</textarea>" would end it early and turn the rest into markup there.
Boolean IsHiddenTextNode(const THtNode* N) { return N->TagType == htComment || N->TagType == htDirective; }

// Attributes that hold one address.
Boolean IsAddressAttribute(const String& Name) {
  return editor_tree::OneOf(
      Name, {u"href", u"src", u"action", u"background", u"poster", u"xlink:href", u"formaction", u"lowsrc", u"dynsrc",
             u"longdesc", u"cite", u"codebase", u"data", u"icon", u"manifest", u"profile"});
}

// Attributes that hold several addresses: srcset ("URL descriptor, ..."), ping and archive (separated by blanks).
Boolean IsAddressListAttribute(const String& Name) {
  return editor_tree::OneOf(Name, {u"srcset", u"ping", u"archive"});
}

Boolean SafeAddressList(const String& Name, const String& Value) {
  if (Name == u"srcset") {
    size_t at = 0;
    while (at <= Value.size()) {
      size_t comma = Value.find(u',', at);
      if (comma == String::npos) comma = Value.size();
      const String candidate = Trim(Value.substr(at, comma - at));
      if (!candidate.empty()) {
        size_t end = 0;
        while (end < candidate.size() && candidate[end] > u' ') ++end;
        if (!IsSafePastedAddress(candidate.substr(0, end))) return false;
      }
      at = comma + 1;
    }
    return true;
  }
  size_t at = 0;
  while (at < Value.size()) {
    while (at < Value.size() && Value[at] <= u' ') ++at;
    size_t end = at;
    while (end < Value.size() && Value[end] > u' ') ++end;
    if (end > at && !IsSafePastedAddress(Value.substr(at, end - at))) return false;
    at = end;
  }
  return true;
}

// Animation values that could set an address to a script or a file ("to", "from", "values", "by").
Boolean IsAnimationValue(const String& Name) { return editor_tree::OneOf(Name, {u"to", u"from", u"values", u"by"}); }
Boolean HoldsScriptOrFile(const String& Value) {
  const String f = Folded(Value);
  return f.find(u"javascript:") != String::npos || f.find(u"vbscript:") != String::npos ||
         f.find(u"file:") != String::npos;
}

void CleanAttributes(THtNode* N) {
  THtAttributes* attrs = N->Attributes();
  if (!attrs || attrs->Count() == 0) return;
  const Integer count = attrs->Count();
  std::vector<bool> drop(static_cast<size_t>(count), false);
  Integer dropped = 0;
  for (Integer i = 0; i < count; ++i) {
    const String name = LowerCase(attrs->GetName(i));
    const String& value = attrs->GetValue(i);
    Boolean unsafe = false;
    if ((name.size() >= 2 && name[0] == u'o' && name[1] == u'n') || IsAmbiguousName(name)) {
      unsafe = true;
    } else if (IsAddressAttribute(name)) {
      unsafe = !IsSafePastedAddress(value);
    } else if (IsAddressListAttribute(name)) {
      unsafe = !SafeAddressList(name, value);
    } else if (IsAnimationValue(name)) {
      unsafe = HoldsScriptOrFile(value);
    } else if (name == u"style") {
      const String safe = SafePastedCSS(value);
      if (safe != value) {
        if (safe.empty())
          unsafe = true;
        else
          attrs->SetValue(i, safe);
      }
    }
    if (unsafe) {
      drop[static_cast<size_t>(i)] = true;
      ++dropped;
    }
  }
  if (dropped == 0) return;
  // The entries that stay, copied once into a list that then takes the node's over: clearing them one by one shifted
  // the rest of the list per attribute, and a pasted element may carry thousands of event attributes. They stay in
  // the sorted order they had, so no sort is needed.
  THtAttributes kept(attrs->CaseSensitive);
  kept.Reserve(count - dropped);
  for (Integer i = 0; i < count; ++i)
    if (!drop[static_cast<size_t>(i)]) kept.AppendUnsorted(attrs->GetNameRec(i), attrs->GetValue(i));
  attrs->TakeEntries(kept);
}

// A style element's text made safe; False when the element must go.
Boolean CleanStyleElement(THtNode* N) {
  for (Integer i = 0; i < N->Count(); ++i) {
    THtNode* c = N->GetNode(i);
    if (!c->Tag().empty()) return false;  // a style element holds text only
    const String css = c->Content();
    const String safe = SafePastedCSS(css);
    if (safe.empty() && !Trim(css).empty()) return false;
    if (safe != css) THtNode::StoreContent(c, safe);
  }
  const String own = N->Content();
  if (!own.empty()) {
    const String safe = SafePastedCSS(own);
    if (safe.empty() && !Trim(own).empty()) return false;
    if (safe != own) THtNode::StoreContent(N, safe);
  }
  return true;
}

// Position just after the url( at I (case-insensitive), or npos.
size_t FindUrlCall(const String& Lower, size_t From) { return Lower.find(u"url(", From); }

}  // namespace

Boolean IsSafePastedAddress(const String& Url) {
  const String f = Folded(Url);
  if (f.empty()) return false;
  if (f[0] == u'#') return true;
  if (StartsWith(f, u"http://") || StartsWith(f, u"https://") || StartsWith(f, u"mailto:")) return true;
  if (StartsWith(f, u"data:image/")) {
    for (const char16_t* kind : {u"png", u"jpeg", u"jpg", u"gif", u"bmp", u"bitmap"}) {
      const String head = String(u"data:image/") + kind;
      if (StartsWith(f, head.c_str()) && f.size() > head.size() && (f[head.size()] == u';' || f[head.size()] == u','))
        return true;
    }
    return false;
  }
  // A named image source: its name, a slash, the picture's name. The picture's name is a plain name: when the
  // source has no such picture the address is read as a relative path, which must not climb out ("_shellx/../a").
  const size_t slash = f.find(u'/');
  if (slash == String::npos || slash == 0 || f[0] != u'_') return false;
  const String name = f.substr(0, slash);
  const String picture = f.substr(slash + 1);
  if (!IsPlainFileName(picture) || picture.find(u"%2e") != String::npos || picture.find(u"%2f") != String::npos ||
      picture.find(u"%5c") != String::npos)
    return false;
  return name == u"_resource" || name == u"_dialogicons" || name == u"_forms" || StartsWith(name, u"_shell");
}

String SafePastedCSS(const String& CSS) {
  if (CSS.find(u'\\') != String::npos) return String();
  const String lower = LowerCase(CSS);
  if (lower.find(u"@import") != String::npos || lower.find(u"expression(") != String::npos ||
      lower.find(u"-moz-binding") != String::npos || lower.find(u"behavior:") != String::npos)
    return String();
  String out;
  out.reserve(CSS.size());
  size_t at = 0;
  for (size_t call = FindUrlCall(lower, 0); call != String::npos; call = FindUrlCall(lower, at)) {
    out.append(CSS, at, call - at);
    // The argument: blanks, then a quoted string or the text up to ")".
    size_t p = call + 4;
    while (p < CSS.size() && CSS[p] <= u' ') ++p;
    String address;
    size_t close;
    if (p < CSS.size() && (CSS[p] == u'"' || CSS[p] == u'\'')) {
      const size_t endQuote = CSS.find(CSS[p], p + 1);
      if (endQuote == String::npos) return String();  // an open string: nothing after it is readable
      address = CSS.substr(p + 1, endQuote - p - 1);
      close = CSS.find(u')', endQuote + 1);
    } else {
      close = CSS.find(u')', p);
      address = close == String::npos ? String() : Trim(CSS.substr(p, close - p));
    }
    if (close == String::npos) return String();
    if (IsSafePastedAddress(address))
      out.append(CSS, call, close + 1 - call);
    else
      out += u"none";
    at = close + 1;
  }
  out.append(CSS, at, String::npos);
  return out;
}

void MakePastedNodesSafe(THtNode* Root) {
  if (!Root) return;
  CleanAttributes(Root);
  // Depth first without recursion (pasted markup may nest deeply); a removed node's subtree is never entered. The
  // nodes to remove are gathered and given up together at the end, each parent's list in one pass.
  std::vector<THtNode*> stack;
  std::vector<THtNode*> removed;
  for (Integer i = Root->Count() - 1; i >= 0; --i) stack.push_back(Root->GetNode(i));
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    const String tag = LowerCase(n->Tag());
    if (IsHiddenTextNode(n) ||
        (!tag.empty() && (IsAmbiguousName(tag) || IsRemovedTag(tag) || (tag == u"style" && !CleanStyleElement(n))))) {
      removed.push_back(n);
      continue;
    }
    CleanAttributes(n);
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  DeleteNodesFromParents(removed);
}

String SafePastedHTML(const String& HTML) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(String());
  root->Parse(HTML);
  MakePastedNodesSafe(root.get());
  return root->GetInnerHTML();
}

}  // namespace ht

#include "app/chat_links.h"

#include <algorithm>

#include "base/fast_string.h"
#include "base/inet_client.h"
#include "markup/attributes.h"
#include "markup/html_output.h"
#include "markup/html_tokenizer.h"
#include "platform/rtl/case_mapping.h"

namespace ht {

HT_DEFINE_CLASS(TChatNode)

namespace {

bool IsWordStart(Char c) { return c == 0 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsWordChar(Char c) {
  switch (c) {
    case u'%': case u'\'': case u'+': case u',': case u'-': case u'.': case u'/': case u':': case u'=': case u'@':
    case u'_':
      return true;
    default:
      return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  }
}

bool IsQueryEnd(Char c) { return c <= 32 || c == u'"' || c > u'~'; }

bool StartsWith(const String& S, StringView Prefix) { return S.size() >= Prefix.size() && S.compare(0, Prefix.size(), Prefix) == 0; }

// A '.' somewhere after the first character.
bool HasInnerDot(const String& S) { return S.size() > 1 && S.find(u'.', 1) != String::npos; }

// The ending that decides whether a word without a scheme is an address: from its last '.' on, after the word is
// cut before its first '/' and then before its first '?'.
bool HasAddressEnding(String L) {
  if (size_t at = L.find(u'/'); at != String::npos) L.resize(at);
  if (size_t at = L.find(u'?'); at != String::npos) L.resize(at);
  String T = L;
  if (size_t dot = L.rfind(u'.'); dot != String::npos && dot >= 1) T = L.substr(dot);
  static constexpr StringView kKnown[] = {u".com", u".net", u".org", u".int", u".edu", u".gov"};
  for (StringView k : kKnown)
    if (T == k) return true;
  // A dot and two letters: a country's ending. Digits are no ending ("3.14", "12.50" stay text).
  auto letter = [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  return T.size() == 3 && T[0] == u'.' && letter(T[1]) && letter(T[2]);
}

// The character references of escaped text as the characters they stand for.
String DecodeReferences(const String& S) {
  if (S.find(u'&') == String::npos) return S;
  THtmlNode n;
  n.Parse(S);
  return n.TextContent();
}

// The extension of S from its last '.', unless a '\' or ':' follows that dot; a '/' does not end it.
String ExtensionOf(const String& S) {
  const size_t dot = S.rfind(u'.');
  if (dot == String::npos) return String();
  if (S.find_first_of(u"\\:", dot) != String::npos) return String();
  return S.substr(dot);
}

// What follows the first '.' of an address that begins with "http".
String AfterFirstDot(const String& S) {
  const size_t dot = S.find(u'.');
  return dot == String::npos ? String() : S.substr(dot + 1);
}

}  // namespace

String ReplaceUrlsInText(const String& Text, const TURLReplaceProc& UrlProc) {
  String R;
  R.reserve(Text.size());
  const size_t n = Text.size();
  size_t i = 0;
  for (;;) {
    // 1. The gap up to the next word start is copied; a NUL inside the text is copied as part of the gap.
    const size_t gap = i;
    while (i < n && !(IsWordStart(Text[i]) && Text[i] != 0)) ++i;
    R.append(Text, gap, i - gap);
    if (i >= n) break;
    // 2. The word.
    const size_t S = i;
    while (i < n && IsWordChar(Text[i])) ++i;
    // 3. A query after a word with a dot in it runs to a blank, a control character, a quote or a non-ASCII one.
    if (i < n && Text[i] == u'?' && HasInnerDot(Text.substr(S, i - S)))
      while (i < n && !IsQueryEnd(Text[i])) ++i;
    // 4. The word, and its lower case for the tests.
    String W = Text.substr(S, i - S);
    const String L = AnsiLowerCase(W);
    // 5. An address has a scheme, begins with "www." or ends in a known or two-letter ending.
    const bool address = StartsWith(L, u"http://") || StartsWith(L, u"https://") || StartsWith(L, u"www.") ||
                         (HasInnerDot(L) && HasAddressEnding(L));
    if (!address) {
      R += W;
      continue;
    }
    // 6. The address as it reads (character references decoded), with "http://" when it has no scheme.
    String url = DecodeReferences(W);
    if (url.find(u"//") == String::npos && !StartsWith(url, u"http")) url = u"http://" + url;
    R += UrlProc ? UrlProc(url) : url;
  }
  return R;
}

Boolean IsImageUrl(const String& URL) {
  // 1. After the host: an address without a path after its host is no picture.
  String s = URL;
  if (StartsWith(URL, u"http")) {
    s = AfterFirstDot(s);
    if (s.find(u'/') == String::npos) return false;
  }
  // 2, 3. The extension decides when it is a known one.
  const String E = AnsiLowerCase(ExtensionOf(s));
  static constexpr StringView kImages[] = {u".bmp", u".png", u".gif", u".jpg", u".jpeg"};
  static constexpr StringView kNoImages[] = {u".pdf", u".doc", u".docx", u".htm", u".html", u".com"};
  for (StringView e : kImages)
    if (E == e) return true;
  for (StringView e : kNoImages)
    if (E == e) return false;
  // 4. Otherwise the server says: a bounded request (http and https only, also on redirects) that ends after the
  // headers. Any failure is a "no".
  try {
    THtInetClient client;
    THtRequestLimits limits;
    limits.TotalTimeOut = kImageProbeTimeOut;
    limits.HeadersOnly = true;
    limits.RefuseUserInfo = true;
    client.TimeOut = kImageProbeTimeOut;
    client.Get(URL, limits);
    return AnsiLowerCase(client.ResponseContentType()).find(u"image") != String::npos;
  } catch (const std::exception&) {
    return false;
  }
}

void TChatNode::FastInnerHTML(TFastString& FS) {
  THtmlNode* parent = Parent();
  // 1. Text-like nodes.
  if (Tag().empty()) {
    switch (static_cast<THTMLTokenType>(TagType)) {
      case htComment:
        FS.Add(u"<!--").Add(Content()).Add(u"-->");
        break;
      case htDirective:
        FS.Add(u"<?").Add(Content()).Add(u"?>");
        break;
      case htCData:
        FS.Add(u"<![CDATA[").Add(Content()).Add(u"]]>");
        break;
      default: {
        auto* root = dynamic_cast<TChatNode*>(Root());
        FS.Add(ReplaceUrlsInText(EscapeHTMLEntities(Content()), root ? root->UrlProc : TURLReplaceProc()));
        break;
      }
    }
    if (parent) return;
  }
  // 2. Style and script content is written as it is.
  if (Tag() == u"style" || Tag() == u"script") {
    FS.Add(u"<").Add(Tag());
    if (Attributes() && Attributes()->Count() > 0) FS.Add(u" ").Add(Attributes()->AsString());
    FS.Add(u">").Add(Content()).Add(u"</").Add(Tag()).Add(u">");
    return;
  }
  // 3. Void elements.
  static constexpr StringView kVoid[] = {u"br", u"img", u"link", u"col", u"hr", u"frame", u"input", u"meta"};
  const bool isVoid = std::find(std::begin(kVoid), std::end(kVoid), StringView(Tag())) != std::end(kVoid);
  // 4. Elements with attributes or children.
  if (Attributes() || ChildNodeList()) {
    if (parent) {
      if (!Tag().empty()) FS.Add(u"<").Add(Tag());
      if (Attributes()) {
        if (Tag() == u"meta" && AnsiLowerCase(GetAttribute(u"http-equiv")) == u"content-type")
          FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html;\"");
        else
          Attributes()->FastAsString(FS);
      }
    }
    if (Count() > 0) {
      if (parent) FS.Add(u">");
      for (THtNode* child : *ChildNodeList()) static_cast<THtmlNode*>(child)->FastInnerHTML(FS);
      if (parent && !Tag().empty()) FS.Add(u"</").Add(Tag()).Add(u">");
    } else if (parent) {
      if (isVoid)
        FS.Add(u"/>");
      else
        FS.Add(u"></").Add(Tag()).Add(u">");
    }
    return;
  }
  // 5. Neither attributes nor children.
  if (TagType == htComment)
    FS.Add(u"<!--").Add(Content()).Add(u"-->");
  else if (TagType == htDirective)
    FS.Add(u"<?").Add(Content()).Add(u"?>");
  else if (isVoid)
    FS.Add(u"<").Add(Tag()).Add(u"/>");
  else
    FS.Add(u"<").Add(Tag()).Add(u"></").Add(Tag()).Add(u">");
}

String TChatProducer::ReplaceHTMLUrls(const String& HTML) {
  auto root = std::make_unique<TChatNode>();
  root->UrlProc = [this](const String& URL) { return UrlToHTML(URL); };
  root->Parse(HTML);
  root->SetTag(u"");
  return root->GetInnerHTML();
}

namespace {

bool Contains(const String& S, const String& Part) { return !Part.empty() && S.find(Part) != String::npos; }

std::vector<String> SplitSkippingEmpty(const String& S, Char Sep) {
  std::vector<String> parts;
  size_t start = 0;
  for (size_t i = 0; i <= S.size(); ++i)
    if (i == S.size() || S[i] == Sep) {
      if (i > start) parts.push_back(S.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// The centre of a map page address: the "@latitude,longitude" path part, else the "q=" query parameter.
String MapCentre(const String& URL) {
  for (const String& part : SplitSkippingEmpty(URL, u'/'))
    if (StartsWith(AnsiLowerCase(part), u"@")) {
      std::vector<String> coords = SplitSkippingEmpty(part.substr(1), u',');
      String c;
      for (size_t i = 0; i < coords.size() && i < 2; ++i) c += (i ? u"," : u"") + coords[i];
      return c;
    }
  const size_t q = URL.find(u'?');
  const String query = q == String::npos ? URL : URL.substr(q + 1);
  for (const String& part : SplitSkippingEmpty(query, u'&')) {
    const String lower = AnsiLowerCase(part);
    if (StartsWith(lower, u"q=")) return lower.substr(2);
  }
  return String();
}

}  // namespace

String TChatProducer::UrlToHTML(const String& URL) {
  // 1. The link.
  String R = u"<a href=\"" + EscapeHTML(URL) + u"\">";
  // 2. A map page shows a static map picture of its centre; only with a configured key.
  const String lower = AnsiLowerCase(URL);
  const TChatMapSettings& m = MapSettings;
  const bool mapPage = Contains(lower, AnsiLowerCase(m.PageHost)) ||
                       (Contains(lower, m.Domain.empty() ? String() : AnsiLowerCase(m.Domain) + u".") &&
                        lower.find(u"/maps/") != String::npos);
  if (mapPage && (m.Key.empty() || m.StaticHost.empty())) return R + EscapeHTML(URL) + u"</a>";
  if (mapPage) {
    const String src = u"https://" + m.StaticHost + u"/maps/api/staticmap?zoom=16&size=320x200&key=" + m.Key +
                       u"&center=" + MapCentre(URL);
    return R + u"<img src=\"" + EscapeHTML(src) + u"\"/></a>";
  }
  // 3. A picture shows itself.
  if (!mapPage && ImageUrlTest && ImageUrlTest(URL)) return R + u"<img src=\"" + EscapeHTML(URL) + u"\"/></a> ";
  // 4. Any other address: a file-type icon for a short extension, then the address.
  String s = URL;
  if (StartsWith(s, u"http")) {
    s = AfterFirstDot(s);
    const size_t slash = s.find(u'/');
    s = slash == String::npos ? String() : s.substr(slash);
  }
  const String E = ExtensionOf(s);
  if (!E.empty() && E.size() < 5) R += u"<img src=\"_shellsmallicons/" + EscapeHTML(E) + u"\"/> ";
  return R + EscapeHTML(URL) + u"</a>";
}

}  // namespace ht

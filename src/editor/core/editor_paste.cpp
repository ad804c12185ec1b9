// Pasted HTML: the clean-up of clipboard and dropped HTML, plain text as HTML, and the one road by which HTML joins
// the document at the caret (AddHTMLAtCursor): the fragment made safe and analysed, its first block joined to the
// caret's block, then inserted as text, inline or between the two halves of the caret's block. Each insertion is
// one undo step (a replaced selection one more).
#include <algorithm>
#include <vector>

#include "base/base64.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_history.h"
#include "editor/core/editor_tree.h"
#include "editor/core/html_analyzer.h"
#include "editor/core/pasted_markup.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/attributes.h"
#include "markup/html_output.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/strings.h"

namespace ht {

using namespace editor_tree;

namespace {

// The first place from From where S holds Lower, its ASCII letters in either case (Lower is lower case); or npos.
size_t FindAnyCase(const String& S, std::u16string_view Lower, size_t From) {
  if (Lower.empty() || S.size() < Lower.size()) return String::npos;
  const size_t last = S.size() - Lower.size();
  for (size_t i = From; i <= last; ++i) {
    if (AsciiLower(S[i]) != Lower[0]) continue;
    size_t k = 1;
    while (k < Lower.size() && AsciiLower(S[i + k]) == Lower[k]) ++k;
    if (k == Lower.size()) return i;
  }
  return String::npos;
}

constexpr const char16_t* kCRLF = u"\r\n";

void ReplaceAll(String& S, const String& From, const String& To) {
  if (From.empty()) return;
  String out;
  out.reserve(S.size());
  size_t at = 0;
  for (size_t p = S.find(From); p != String::npos; p = S.find(From, at)) {
    out.append(S, at, p - at);
    out += To;
    at = p + From.size();
  }
  out.append(S, at, String::npos);
  S.swap(out);
}

Boolean StartsWithText(const String& S, const String& Prefix) {
  return S.size() >= Prefix.size() && S.compare(0, Prefix.size(), Prefix) == 0;
}
Boolean EndsWithText(const String& S, const String& Suffix) {
  return S.size() >= Suffix.size() && S.compare(S.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

Boolean IsHttpAddress(const String& Url) {
  const String l = LowerCase(Trim(Url));
  return StartsWithText(l, u"http://") || StartsWithText(l, u"https://");
}

// The scheme and host part of an http(s) address ("https://host:port"), empty for anything else.
String OriginOf(const String& Url) {
  if (!IsHttpAddress(Url)) return String();
  const String u = Trim(Url);
  const size_t hostStart = u.find(u"//") + 2;
  const size_t end = u.find_first_of(u"/?#", hostStart);
  return end == String::npos ? u : u.substr(0, end);
}

// A relative reference joined to an http(s) source folder as a URL: "//host/x" takes the folder's scheme, "/x" its
// origin, anything else the folder. Empty when the folder is no http(s) address.
String JoinToFolder(const String& Folder, const String& Ref) {
  const String origin = OriginOf(Folder);
  if (origin.empty()) return String();
  if (StartsWithText(Ref, u"//")) return origin.substr(0, origin.find(u':') + 1) + Ref;
  if (StartsWithText(Ref, u"/")) return origin + Ref;
  String r = Ref;
  while (StartsWithText(r, u"./")) r.erase(0, 2);
  String f = Folder;
  if (f.empty() || (f.back() != u'/' && f.back() != u'\\')) f += u'/';
  return f + r;
}

// Every node of Root's subtree in document order (Root excluded), gathered first so that a visit may change one.
std::vector<THtNode*> SubtreeNodes(THtNode* Root) {
  std::vector<THtNode*> out, stack;
  for (Integer i = Root->Count() - 1; i >= 0; --i) stack.push_back(Root->GetNode(i));
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (Integer i = n->Count() - 1; i >= 0; --i) stack.push_back(n->GetNode(i));
  }
  return out;
}

// A tree written back as text: its top-level nodes. An enclosing body element goes only when the text starts
// with its opening tag and ends with its closing one.
String WrittenBack(THtmlNode* Root, Boolean DropBody) {
  String out = Root->GetInnerHTML();
  if (DropBody && StartsWithText(LowerCase(out.substr(0, 5)), u"<body") && out.size() > 5 &&
      (out[5] == u'>' || out[5] <= u' ') && EndsWithText(LowerCase(out), u"</body>")) {
    const size_t close = out.find(u'>');
    out = out.substr(close + 1, out.size() - 7 - close - 1);
  }
  return out;
}

std::unique_ptr<THtmlNode> ParsedTree(const String& HTML) {
  std::unique_ptr<THtmlNode> root = THtmlNode::CreateTagged(String());
  root->Parse(HTML);
  return root;
}

TElement* AncestorWithTag(TElement* E, const char16_t* Tag) {
  for (TElement* p = E; p; p = p->Parent())
    if (p->Tag() == Tag) return p;
  return nullptr;
}

// The last line element in document order from First to Last (siblings, their subtrees included); nil when none.
TElement* LastLineElementIn(TElement* First, TElement* Last) {
  if (!First || !Last) return nullptr;
  for (TElement* s = Last;; s = s->Previous()) {
    if (!s) return nullptr;
    for (TElement* d = s->LastDescendant(); d; d = d->PreviousElement()) {
      if (d->IsLineElement() && !d->IsLineBreak()) return d;
      if (d == s) break;
    }
    if (s == First) return nullptr;
  }
}

}  // namespace

// ---- Plain text ----------------------------------------------------------------------------------------------------

void THtEditorCore::PlainTextToHTML(String& Text, THtEditorOptions Options) {
  // Line ends as CR LF: text from this desktop's clipboard ends lines with LF, some programs with a lone CR.
  {
    String t;
    t.reserve(Text.size() + Text.size() / 16);
    for (size_t i = 0; i < Text.size(); ++i) {
      const Char c = Text[i];
      if (c == u'\r') {
        t += kCRLF;
        if (i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      } else if (c == u'\n') {
        t += kCRLF;
      } else {
        t.push_back(c);
      }
    }
    Text.swap(t);
  }
  // 1. One trailing line break removed.
  if (EndsWithText(Text, kCRLF)) Text.resize(Text.size() - 2);
  const Boolean asPara = Options.Contains(eoPasteTextAsPara);
  const Boolean blockAsPara = Options.Contains(eoPasteTextBlockAsPara);
  if (!asPara && !blockAsPara) {
    // 2. Every line break a "<br/>".
    ReplaceAll(Text, kCRLF, u"<br/>");
  } else {
    if (blockAsPara) {
      // 3. Runs of blank lines between two line breaks separate paragraphs; the other breaks stay lines (or
      // paragraphs too with eoPasteTextAsPara).
      std::vector<String> lines;
      size_t at = 0;
      for (size_t p = Text.find(kCRLF); p != String::npos; p = Text.find(kCRLF, at)) {
        lines.push_back(Text.substr(at, p - at));
        at = p + 2;
      }
      lines.push_back(Text.substr(at));
      const auto blank = [](const String& L) { return std::all_of(L.begin(), L.end(), [](Char c) { return c < 33; }); };
      const String separator = asPara ? u"</p><p>" : u"<br/>";
      String out = lines[0];
      size_t i = 1;
      while (i < lines.size()) {
        if (i + 1 < lines.size() && blank(lines[i])) {
          size_t k = i;
          while (k + 1 < lines.size() - 1 && blank(lines[k + 1])) ++k;
          out += u"</p><p>";
          out += lines[k + 1];
          i = k + 2;
        } else {
          out += separator;
          out += lines[i];
          ++i;
        }
      }
      Text.swap(out);
    } else {
      // 4. Every line break a new paragraph.
      ReplaceAll(Text, kCRLF, u"</p><p>");
    }
    // 5. Paragraph breaks made: the whole text is enclosed in a paragraph.
    if (Text.find(u"<p>") != String::npos) Text = u"<p>" + Text + u"</p>";
  }
  // 6. Pairs of blanks stay visible.
  ReplaceAll(Text, u"  ", u"&nbsp; ");
}

// ---- Clipboard HTML ------------------------------------------------------------------------------------------------

String THtEditorCore::MetafileToHTML(const THtBytes& Bytes) {
  (void)Bytes;
  return String();
}

void THtEditorCore::LoadDocumentHTML(const String& HTML) {
  THtDocument* doc = EditorDocument();
  if (!doc) return;
  ForgetAllElements();
  doc->SetInnerHTML(HTML);
}

void THtEditorCore::CleanClipboardHTML(String& HTML) {
  THtDocument* doc = EditorDocument();
  const Boolean embedImages = fEditorOptions.Contains(eoEmbedPastedImages);
  // 1. The source folder: the source URL up to its last separator. Only an http(s) source counts: a file or path
  // source would turn relative references into local files.
  String folder;
  if (const size_t s = HTML.find(u"SourceURL:"); s != String::npos) {
    const size_t cr = HTML.find(u'\r', s + 10);
    const String url = cr == String::npos ? String() : Trim(HTML.substr(s + 10, cr - s - 10));
    if (IsHttpAddress(url)) {
      const size_t sep = url.find_last_of(u"/\\");
      // "https://host" has its only slashes in the scheme: the whole URL is the folder.
      folder = sep == String::npos || sep < url.find(u"//") + 2 ? url : url.substr(0, sep + 1);
    }
  }
  // 2. Style blocks: collected; with eoEmbedPastedStyles (made safe) added to the document's style sheet and kept in
  // its style element.
  // (Found in the text itself in any case of letters, rather than in a lowered copy of all of it.)
  if (FindAnyCase(HTML, u"<style", 0) != String::npos) {
    String collected;
    for (size_t s = FindAnyCase(HTML, u"<style", 0); s != String::npos; s = FindAnyCase(HTML, u"<style", s + 6)) {
      const size_t open = HTML.find(u'>', s);
      if (open == String::npos) break;
      const size_t close = FindAnyCase(HTML, u"</style>", open);
      collected += HTML.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
      if (close == String::npos) break;
    }
    if (fEditorOptions.Contains(eoEmbedPastedStyles) && doc) {
      // The rules are written back as the style element's raw text: text that would end the element there
      // ("</style" in any case) would let the rest of it be read as markup, so such rules are not embedded.
      String css = SafePastedCSS(collected);
      if (LowerCase(css).find(u"</style") != String::npos) css.clear();
      if (!Trim(css).empty()) {
        if (!doc->Styles) doc->Styles = std::make_unique<TCSSStyleSheet>();
        doc->Styles->Parse(css, -1, false);
        TElement* style = nullptr;
        for (TElement* e = doc; e; e = e->NextElement())
          if (e->Tag() == u"style") {
            style = e;
            break;
          }
        // CSS is the element's own text, never parsed as markup (markup in it would become elements).
        if (style) {
          THtNode::StoreContent(style, style->Content() + css);
        } else if (TElement* body = doc->Body(); body && body->Parent() && CanAddTag(u"style", body->Parent())) {
          std::unique_ptr<TElement> made = doc->CreateElement(u"style");
          TElement* e = body->Parent()->InsertBefore(body, made.release());
          THtNode::StoreContent(e, css);
        }
        doc->RecalcStyles();
      }
    }
  }
  // 3. The fragment between its markers (the text before them kept for the table tag of step 6).
  static constexpr std::u16string_view kStart = u"<!--StartFragment-->";
  const size_t startMarker = HTML.find(kStart);
  const String head = startMarker == String::npos ? String() : HTML.substr(0, startMarker);
  if (startMarker != String::npos) {
    HTML.erase(0, startMarker + kStart.size());
    if (const size_t end = HTML.find(u"<!--EndFragment-->"); end != String::npos) HTML.resize(end);
    if (StartsWithText(HTML, kCRLF)) HTML.erase(0, 2);
    if (EndsWithText(HTML, kCRLF)) HTML.resize(HTML.size() - 2);
  }
  // 4. Pictures: embedded with eoEmbedPastedImages (fetched from http(s) addresses only), else relative references
  // rebased on the source folder.
  const auto pictureBytes = [&](const String& Src) -> THtBytes {
    String url = Trim(Src);
    if (!IsHttpAddress(url))
      url = folder.empty() || url.find(u':') != String::npos ? String() : JoinToFolder(folder, url);
    if (url.empty()) return THtBytes();
    return FetchPastedImage(url);
  };
  if ((!folder.empty() || embedImages) &&
      (HTML.find(u"<img ") != String::npos || HTML.find(u"<IMG ") != String::npos)) {
    std::unique_ptr<THtmlNode> root = ParsedTree(HTML);
    for (THtNode* n : SubtreeNodes(root.get())) {
      if (!SameFormatTag(n->Tag(), u"img")) continue;
      const String src = n->GetAttribute(u"src");
      if (embedImages && src.find(u"data:") == String::npos) {
        THtBytes bytes = pictureBytes(src);
        if (!bytes.empty()) {
          DoPrepareClipboardImage(bytes);
          n->SetAttribute(u"src", u"data:image/bitmap;base64," + BytesToBase64(bytes));
        }
      } else if (!embedImages && !StartsWithText(src, u"data:") && src.find(u":/") == String::npos) {
        const String joined = JoinToFolder(folder, src);
        if (!joined.empty()) n->SetAttribute(u"src", joined);
      }
    }
    HTML = WrittenBack(root.get(), true);
  }
  // 5. Office picture references: embedded as pictures are; compressed metafiles asked of MetafileToHTML.
  if ((!folder.empty() || embedImages) && HTML.find(u"<v:imagedata ") != String::npos) {
    std::unique_ptr<THtmlNode> root = ParsedTree(HTML);
    for (THtNode* n : SubtreeNodes(root.get())) {
      if (LowerCase(n->Tag()) != u"v:imagedata" || !embedImages) continue;
      try {
        const String src = n->GetAttribute(u"src");
        if (src.find(u"data:") != String::npos) continue;
        THtBytes bytes = pictureBytes(src);
        if (bytes.empty()) continue;
        const String lowerSrc = LowerCase(src);
        if (EndsWithText(lowerSrc, u"wmz") || EndsWithText(lowerSrc, u"emz")) {
          const String html = MetafileToHTML(bytes);
          if (!html.empty()) static_cast<THtmlNode*>(n)->SetOuterHTML(html);
        } else {
          DoPrepareClipboardImage(bytes);
          n->SetAttribute(u"src", u"data:image/bitmap;base64," + BytesToBase64(bytes));
        }
      } catch (const Exception&) {
        // A picture that cannot be converted stays as it is.
      }
    }
    HTML = WrittenBack(root.get(), true);
  }
  // 6. Table rows: put in a table, the source's own opening table tag when the text before the fragment holds one.
  {
    const String trimmed = LowerCase(TrimLeft(HTML.substr(0, std::min<size_t>(HTML.size(), 64))));
    const auto startsTag = [&](const char16_t* Tag) {
      const String t(Tag);
      return StartsWithText(trimmed, t) && trimmed.size() > t.size() &&
             (trimmed[t.size()] == u' ' || trimmed[t.size()] == u'>' || trimmed[t.size()] == u'\r' ||
              trimmed[t.size()] == u'\n' || trimmed[t.size()] == u'\t');
    };
    if (startsTag(u"<col") || startsTag(u"<tr")) {
      String open = u"<table style=\"border-collapse: collapse\">";
      if (startMarker != String::npos && startMarker > 0) {
        const String before = LowerCase(head);
        const size_t t = before.rfind(u"<table ");
        if (t != String::npos) {
          const size_t gt = head.find(u'>', t);
          if (gt != String::npos) open = head.substr(t, gt - t + 1);
        }
      }
      HTML = open + HTML + u"</table>";
    }
  }
  // 7. Formatting cleared: no "style" or "class", spans left without attributes unwrapped.
  if (fEditorOptions.Contains(eoClearPastedFormatting)) {
    std::unique_ptr<THtmlNode> root = ParsedTree(HTML);
    std::vector<THtNode*> spans;
    for (THtNode* n : SubtreeNodes(root.get())) {
      if (THtAttributes* a = n->Attributes()) {
        a->ClearAttr(u"style");
        a->ClearAttr(u"class");
      }
      if (n->Tag() == u"span" && n->Parent() && (!n->Attributes() || n->Attributes()->Count() == 0)) spans.push_back(n);
    }
    // Innermost first, so that an outer span's unwrapping never moves one still to come.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) THtmlAnalyzer::UnwrapNode(*it);
    HTML = WrittenBack(root.get(), false);
  }
  // 8. The host's last look.
  DoPrepareClipboardText(HTML);
}

// ---- Inserting HTML ------------------------------------------------------------------------------------------------

namespace {

// Where new content goes: in Parent, before Before (at the end for nil).
struct TInsertPoint {
  TElement* Parent = nullptr;
  TElement* Before = nullptr;
};

}  // namespace

void THtEditorCore::PastePointAtCaret(TElement*& Parent, TElement*& Before) {
  TTextElement* T = fCurrent->IsLineBreak() ? nullptr : AsTextElement(fCurrent);
  if (T) {
    TElement *left = nullptr, *right = nullptr;
    SplitTextElement(T, Caret.CurrentChar, left, right);
    if (right) {
      Parent = right->Parent();
      Before = right;
    } else {
      Parent = left->Parent();
      Before = left->Next();
    }
    return;
  }
  // Behind an object the content follows it; in front of it (and at a line break) it comes before.
  Parent = fCurrent->Parent();
  Before = !fCurrent->IsLineBreak() && Caret.CurrentChar >= 2 ? fCurrent->Next() : fCurrent;
}

void THtEditorCore::UnwrapPastedSpan(TElement* Span, TElement*& First, TElement*& Last) {
  First = Last = nullptr;
  TElement* parent = Span->Parent();
  if (!parent) return;
  // While changes are tracked outside an insertion the span stays, as the insertion's marker (an item in a list).
  if (fTrackChanges && !IsInAdded(parent)) {
    if (OneOf(parent->Tag(), {u"ul", u"ol"})) {
      Span->SetTag(u"li");
      Span->StyleChanged(true);
    }
    SetChangeMarker(Span, u"_added");
    for (Integer i = 0; i < Span->Count(); ++i)
      if (TElement* c = AsElement(Span->GetNode(i))) {
        if (!First) First = c;
        Last = c;
      }
    return;
  }
  // Elements the editing schema refuses where they stand (the span's own children where the span stands) give
  // their content to their parent.
  if (fEditSchema) {
    std::vector<TElement*> refused;
    for (TElement* e = Span->NextElement(); e && ElementInside(e, Span); e = e->NextElement()) {
      if (Is<TTextElement>(e) || e->Tag().empty()) continue;
      TElement* holder = e->Parent() == Span ? parent : e->Parent();
      if (!CanAddTag(e->Tag(), holder)) refused.push_back(e);
    }
    for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
      TElement* e = *it;
      while (e->Count() > 0) e->Parent()->InsertBefore(e, AsElement(e->GetNode(0)));
      e->Parent()->DeleteChild(e);
    }
  }
  // The children, then the siblings after the span, moved behind the parent's last child in one pass: the same
  // order as the children taking the span's place, in time linear in both.
  std::vector<TElement*> back;
  for (Integer i = 0; i < Span->Count(); ++i)
    if (TElement* c = AsElement(Span->GetNode(i))) back.push_back(c);
  if (!back.empty()) {
    First = back.front();
    Last = back.back();
  }
  for (TElement* s = Span->Next(); s; s = s->Next()) back.push_back(s);
  if (!back.empty()) parent->AdoptChildren({}, back);
  parent->DeleteChild(Span);
}

TElement* THtEditorCore::InsertPastedText(const String& Lead, const String& Trail) {
  if (Lead.empty() && Trail.empty()) return nullptr;
  TTextElement* T = fCurrent->IsLineBreak() ? nullptr : AsTextElement(fCurrent);
  if (!T) {
    // A run of its own beside the caret's object or line break.
    const Boolean after = !fCurrent->IsLineBreak() && Caret.CurrentChar >= 2;
    TTextElement* N =
        after ? AddTextElement(nullptr, fCurrent, Lead + Trail) : AddTextElement(fCurrent, nullptr, Lead + Trail);
    if (!N) return nullptr;
    (void)MarkAdded(N);
    fCurrent = N;
    Caret.CurrentChar = static_cast<Integer>(std::min(Lead.size(), N->Text.size())) + 1;
    return N;
  }
  // Tracked outside an insertion: a marked run of its own between the halves of the caret's run.
  if (fTrackChanges && !IsInAdded(T)) {
    TElement *left = nullptr, *right = nullptr;
    SplitTextElement(T, Caret.CurrentChar, left, right);
    TTextElement* N = left ? AddTextElement(nullptr, left, Lead + Trail) : AddTextElement(right ? right : T, nullptr,
                                                                                           Lead + Trail);
    if (!N) return nullptr;
    (void)MarkAdded(N);
    fCurrent = N;
    Caret.CurrentChar = static_cast<Integer>(std::min(Lead.size(), N->Text.size())) + 1;
    return N;
  }
  // Into the run: Lead at the caret (the caret after it), then Trail at the caret.
  const size_t at =
      static_cast<size_t>(std::clamp<Integer>(Caret.CurrentChar, 1, static_cast<Integer>(T->Text.size()) + 1) - 1);
  String text = T->Text;
  const Integer before = static_cast<Integer>(text.size());
  text.insert(at, Lead);
  T->SetAndPrepareContent(text);
  const Integer caret = static_cast<Integer>(at) + 1 + static_cast<Integer>(T->Text.size()) - before;
  if (!Trail.empty()) {
    String withTrail = T->Text;
    withTrail.insert(std::min(static_cast<size_t>(caret - 1), withTrail.size()), Trail);
    T->SetAndPrepareContent(withTrail);
  }
  Caret.CurrentChar = caret;
  return T;
}

TElement* THtEditorCore::InsertPastedInline(const String& Html) {
  THtDocument* doc = EditorDocument();
  TElement *parent = nullptr, *before = nullptr;
  PastePointAtCaret(parent, before);
  // Parsed before it joins the document, so that the new elements are numbered in one pass when the span joins
  // (parsed in place, each new element would squeeze its number between its neighbours', renumbering the whole
  // document over and over on a long paste).
  std::unique_ptr<TElement> made = doc->CreateElement(u"span");
  made->SetInnerHTML(Html);
  TElement* span = before ? parent->InsertBefore(before, made.release()) : parent->Add(made.release());
  TElement *first = nullptr, *last = nullptr;
  UnwrapPastedSpan(span, first, last);
  RelayoutDocument();
  if (TElement* end = LastLineElementIn(first, last)) {
    fCurrent = end;
    Caret.CurrentChar = Is<TTextElement>(end) ? end->LastChar() + 1 : 2;
  }
  return first;
}

TElement* THtEditorCore::InsertPastedBlocks(THtmlAnalyzer& A) {
  THtDocument* doc = EditorDocument();
  THtmlNode* root = A.Root();
  const Boolean single = A.SingleBlock();
  // 1. A single list, table or table part (or any single block when blocks never join) goes in whole.
  const Boolean whole = single && (fEditorOptions.Contains(eoDisableBlockJoinOnPaste) ||
                                   OneOf(root->Tag(), {u"table", u"tr", u"td", u"ul", u"ol"}));
  TElement* result = nullptr;
  // 2. Inline content before the first block goes in at the caret first.
  if (!whole && root->Count() > 0 && !A.IsBlockNode(root->GetNode(0))) {
    String lead;
    Integer leading = 0;
    for (; leading < root->Count() && !A.IsBlockNode(root->GetNode(leading)); ++leading) {
      auto* n = root->GetNode(leading);
      lead += n->Tag().empty() ? EscapeHTMLEntities(n->Content()) : n->GetOuterHTML();
    }
    A.DeleteLeadingNodes(leading);
    result = InsertPastedInline(lead);
  }
  // 3. Where the blocks go: before the caret's block, between its halves, or after it. Into a container (the body,
  // a cell) they go at the caret's place among its children.
  TElement* body = doc->Body();
  TElement* block = NearestBlock(fCurrent);
  TElement *left = nullptr, *right = nullptr;
  if (TTextElement* T = fCurrent->IsLineBreak() ? nullptr : AsTextElement(fCurrent))
    SplitTextElement(T, Caret.CurrentChar, left, right);
  else
    left = fCurrent;
  TElement *parent = nullptr, *before = nullptr, *rightHalf = nullptr;
  const Boolean container =
      !block || !block->Parent() || block == body || OneOf(block->Tag(), {u"td", u"th"}) || !IsBlockLike(block);
  if (container) {
    const auto topIn = [&](TElement* E) {
      while (E && E->Parent() && E->Parent() != block) E = E->Parent();
      return E;
    };
    parent = block ? block : fCurrent->Parent();
    before = right ? topIn(right) : (left ? topIn(left)->Next() : nullptr);
  } else if (!left && right && block->NextLineElement() == right) {
    parent = block->Parent();
    before = block;
  } else if (right || (left && left->NextLineElement() && ElementInside(left->NextLineElement(), block))) {
    // The block split in front of the right part, or after the left part when more of the block follows it.
    TElement *b = nullptr, *nb = nullptr;
    if (SplitBlockAt(block->Tag(), right ? right : left, b, nb, !right) && nb) {
      parent = nb->Parent();
      before = rightHalf = nb;
    } else {
      parent = block->Parent();
      before = block->Next();
    }
  } else {
    parent = block->Parent();
    before = block->Next();
  }
  // 4. The fragment in a span at that place; in a list its blocks become items.
  std::unique_ptr<TElement> made = doc->CreateElement(u"span");
  made->SetInnerHTML(whole ? root->GetOuterHTML() : root->GetInnerHTML());
  TElement* span = before ? parent->InsertBefore(before, made.release()) : parent->Add(made.release());
  if (OneOf(parent->Tag(), {u"ul", u"ol"}))
    for (Integer i = 0; i < span->Count(); ++i)
      if (TElement* c = AsElement(span->GetNode(i)); c && THtmlAnalyzer::IsBlockTag(c->Tag()) && c->Tag() != u"li") {
        c->SetTag(u"li");
        c->StyleChanged(true);
      }
  // 6. The span gives its place to the fragment.
  TElement *first = nullptr, *last = nullptr;
  UnwrapPastedSpan(span, first, last);
  if (!result) result = first;
  // 5. Laid out; the caret behind the fragment, or at the start of the right half after a single block.
  RelayoutDocument();
  TElement* caretAt = nullptr;
  Integer caretPos = 1;
  if (single && !whole && rightHalf) {
    if (TElement* e = rightHalf->NextLineElement(); e && ElementInside(e, rightHalf)) {
      caretAt = e;
      caretPos = Is<TTextElement>(e) ? std::max<Integer>(e->FirstChar(), 1) : 1;
    }
  } else if (single && !whole && left && left->Parent()) {
    caretAt = left;
    caretPos = Is<TTextElement>(left) ? left->LastChar() + 1 : 2;
  } else if (TElement* end = LastLineElementIn(first, last)) {
    caretAt = end;
    caretPos = Is<TTextElement>(end) ? end->LastChar() + 1 : 2;
  }
  if (caretAt) {
    fCurrent = caretAt;
    Caret.CurrentChar = caretPos;
  }
  return result;
}

TElement* THtEditorCore::AddHTMLAtCursor(const String& HTML) {
  // 1. Nothing to insert, or no document.
  if (HTML.empty()) return nullptr;
  THtDocument* doc = EditorDocument();
  if (!doc) throw EHtmlEditorException(u"Document is not created");
  // 2. A selection is replaced.
  if (Selected()) DeleteSelection(false, true, true);
  // 3. An empty document is loaded whole with the (safe) fragment.
  if (!fCurrent) CaretStart();
  if (!fCurrent) {
    const String safe = SafePastedHTML(HTML);
    if (Trim(safe).empty()) return nullptr;
    DocChanged(doc, eopOther, true);
    LoadDocumentHTML(safe);
    // The whole new document is one insertion.
    if (fTrackChanges) (void)WrapBodyInMarker(u"_added");
    SetModified(true);
    Refresh(true);
    CaretEnd();
    UpdateCaret();
    return doc->Body();
  }
  // 4. Not into a template field or protected content.
  if (AncestorWithTag(fCurrent, u"xtemplate") || !CanEditElement(fCurrent)) return nullptr;
  // 5. The fragment, made safe and analysed.
  THtmlAnalyzer A(HTML, true);
  THtmlNode* root = A.Root();
  if (root->Tag().empty() && root->Count() == 0) return nullptr;
  TElement* block = NearestBlock(fCurrent);
  // 6. Block join: a first block of the caret block's kind continues it, unless the caret starts its line.
  if (!fEditorOptions.Contains(eoDisableBlockJoinOnPaste) && block) {
    THtNode* F = A.FirstNode();
    if (F && F != root && F->Parent() == root && !F->Tag().empty() && F->Tag() == block->Tag() && !A.NodeHasBlocks(F)) {
      THtLineBlock* LB = CurrentRun(false);
      const Boolean atLineStart = LB && LB->LineStart() == LB && Caret.CurrentChar <= std::max<Integer>(LB->Start, 1);
      if (!atLineStart) THtmlAnalyzer::UnwrapNode(F);
    }
  }
  TElement* result = nullptr;
  if (A.PlainText()) {
    // 7. Plain text: into the caret's run.
    DocChanged(fCurrent->Parent(), eopOther, true);
    result = InsertPastedText(A.LeadingText(), String());
  } else if (A.HasBlocks()) {
    // 8. Blocks: text before and after them goes in at the caret first, list items gather into lists, and the
    // caret's block is split when the blocks cannot stand inside it.
    TElement* top = block && block->Parent() ? block->Parent() : (block ? block : fCurrent->Parent());
    DocChanged(top, eopOther, true);
    const String lead = A.LeadingText(), trail = A.TrailingText();
    if (!lead.empty() || !trail.empty()) {
      result = InsertPastedText(lead, trail);
      RelayoutDocument();
      A.DeleteLeadingText();
      A.DeleteTrailingText();
    }
    if (!AncestorWithTag(fCurrent, u"ul") && !AncestorWithTag(fCurrent, u"ol")) A.CheckListItems();
    TElement* r = nullptr;
    if (root->Count() > 0 || !root->Tag().empty()) {
      if (A.NeedsBlockSplit(fCurrent))
        r = InsertPastedBlocks(A);
      else
        r = InsertPastedInline(root->Tag().empty() ? root->GetInnerHTML() : root->GetOuterHTML());
    }
    if (!result) result = r;
  } else {
    // 9. Inline content: formatting the caret already has is dropped.
    A.RemoveInheritedFormatting(fCurrent);
    DocChanged(fCurrent->Parent(), eopOther, true);
    result = InsertPastedInline(root->Tag().empty() ? root->GetInnerHTML() : root->GetOuterHTML());
  }
  // 10. Done.
  SetModified(true);
  Refresh(true);
  if (TDocSelection* sel = Selection()) sel->Clear();
  return result;
}

}  // namespace ht

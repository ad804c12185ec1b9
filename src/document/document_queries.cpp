// The document as text: elements by id, attribute, tag index and character position, the word walk of spell
// checking and replacement, text search, form values, the selected text and HTML, and the two generated HTML texts
// (contents and search results).
//
// Every walk here is linear in the tree (NextElement order); the text searches read each text element once.
#include <algorithm>
#include <vector>

#include "base/fast_string.h"
#include "document/document.h"
#include "document/form_values.h"
#include "layout/element_style.h"
#include "layout/line_blocks.h"
#include "layout/text_element.h"
#include "markup/html_output.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// A block that starts or continues a word: text that is no space, blank, line break or hidden part.
Boolean IsWordBlock(const THtLineBlock* B) {
  const THtTextRunFlags mask{trfText, trfSpace, trfBlank, trfLineBreak, trfHidden};
  return (B->Flags * mask) == THtTextRunFlags{trfText};
}

// The edge of an inline box inside a word ("wo<b>rd</b>" is one word).
Boolean IsInlineMark(const THtLineBlock* B) {
  return B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd);
}

Boolean InWord(const THtLineBlock* B, Boolean LettersOnly) {
  return IsWordBlock(B) && (!LettersOnly || B->IsLetters());
}

String Reversed(String S) {
  std::reverse(S.begin(), S.end());
  return S;
}

// Inside a double-quoted attribute value a heading's quote must not end the value.
String EscapeAttributeText(const String& Escaped) {
  if (Escaped.find(u'"') == String::npos) return Escaped;
  String out;
  out.reserve(Escaped.size() + 16);
  for (Char c : Escaped) {
    if (c == u'"')
      out += u"&quot;";
    else
      out += c;
  }
  return out;
}

// Whether the 1-based position P of S holds the second half of a surrogate pair.
Boolean IsLowSurrogateAt(const String& S, Integer P) {
  return P >= 2 && static_cast<size_t>(P) <= S.size() && S[static_cast<size_t>(P) - 1] >= 0xDC00 &&
         S[static_cast<size_t>(P) - 1] <= 0xDFFF && S[static_cast<size_t>(P) - 2] >= 0xD800 &&
         S[static_cast<size_t>(P) - 2] <= 0xDBFF;
}

Boolean IsHeadingTag(const String& Tag) {
  return Tag.size() == 2 && Tag[0] == u'h' && Tag[1] >= u'1' && Tag[1] <= u'5';
}

// A heading's inner text without the line break that inner text puts before a paragraph-level element that has
// content before it: every entry reads the same wherever its heading stands.
String HeadingText(TElement* E) { return Trim(E->InnerText()); }

}  // namespace

// ---- Lookups ------------------------------------------------------------------------------------------------------

TElement* THtDocument::GetElementbyId(const String& AID) {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(u"id") == AID) return e;
  return nullptr;
}

void THtDocument::GetElementsbyID(const String& ID, THtNodeList& List) {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(u"id") == ID) List.Add(e);
}

void THtDocument::GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList& List) {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(AttrName) == AttrValue) List.Add(e);
}

TElement* THtDocument::ElementbyAbsoluteTagIndex(Integer AIndex) {
  if (AIndex < 0) return nullptr;
  TElement* e = this;
  for (Integer n = 0; e && n < AIndex;) {
    e = e->NextElement();
    if (e && !e->Tag().empty()) ++n;
  }
  return e;
}

TElement* THtDocument::GetElementbyAbsolutePosition(Integer Value, Boolean SelectRight) {
  if (Value == -1) return nullptr;
  TElement* candidate = nullptr;
  Int64 sum = 0;
  for (TElement* e = this; e; e = e->NextElement()) {
    sum += e->AbsolutePositionDelta();
    const Boolean text = e->IsTextNode();
    if (text) candidate = e;
    if (Value < sum || (Value == sum && text)) {
      if (e->IsLineElement()) candidate = e;
      if (candidate && SelectRight && Value == sum)
        if (TElement* next = candidate->NextLineElement()) return next;
      return candidate;
    }
  }
  return candidate;
}

THtLineBlock* THtDocument::GetLineBlockbyAbsoluteCharPosition(Integer& CharPos) {
  TTextElement* t = AsTextElement(GetElementbyAbsolutePosition(CharPos, true));
  if (!t) return nullptr;
  CharPos = CharPos - t->AbsoluteLinePosition() + 1;
  CharPos = t->VisibleToCharIndex(CharPos);
  return t->CharBlock(CharPos);
}

// ---- Words --------------------------------------------------------------------------------------------------------

Boolean THtDocument::GetFirstWord(THtWord& W) {
  W.StartBlock = nullptr;
  return GetNextWord(W, false);
}

Boolean THtDocument::GetNextWord(THtWord& W, Boolean LettersOnly) {
  THtLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->Next() : nullptr) : FirstRun();
  while (b && !(InWord(b, LettersOnly) && b->E && b->E->Visible())) b = b->NextVisible();
  if (!b) return false;
  W.StartBlock = W.EndBlock = b;
  while (THtLineBlock* n = W.EndBlock->NextBlock()) {
    if (!InWord(n, LettersOnly) && !IsInlineMark(n)) break;
    W.EndBlock = n;
  }
  while (W.EndBlock != W.StartBlock && IsInlineMark(W.EndBlock)) W.EndBlock = W.EndBlock->PreviousBlock();
  return true;
}

Boolean THtDocument::ReplaceWord(THtWord& W, const String& NewText) {
  const Integer start = W.AbsoluteStart();
  (void)W.Select();
  if (Selection) Selection->SetText(NewText);
  if (!GetFirstWord(W)) {
    W = THtWord{};
    return false;
  }
  do {
    if (W.AbsoluteStart() >= start) return true;
  } while (GetNextWord(W, false));
  return false;
}

// ---- Text search --------------------------------------------------------------------------------------------------

TElement* THtDocument::FindText(const String& Text, Integer& TextPos, TElement* StartElement, Boolean Down,
                                Boolean CaseSensitive) {
  if (!StartElement) return nullptr;
  String pattern = CaseSensitive ? Text : AnsiLowerCase(Text);
  if (!Down) pattern = Reversed(std::move(pattern));
  const Integer patternLength = static_cast<Integer>(pattern.size());
  Integer offset = TextPos;
  if (!Down)
    if (TTextElement* t = AsTextElement(StartElement)) offset = static_cast<Integer>(t->Text.size()) - TextPos + 1;
  for (TElement* e = StartElement; e; e = Down ? e->NextElement() : e->PreviousElement()) {
    TTextElement* t = AsTextElement(e);
    if (!t) continue;
    String text = CaseSensitive ? t->Text : AnsiLowerCase(t->Text);
    if (!Down) text = Reversed(std::move(text));
    // A start before the text (a caret at the far end when searching up) searches the whole text.
    const Integer p = PosEx(pattern, text, std::max(offset, 1));
    offset = 1;
    if (p > 0) {
      TextPos = Down ? p : static_cast<Integer>(text.size()) - p - patternLength + 2;
      return e;
    }
  }
  TextPos = 0;
  return nullptr;
}

// ---- Forms --------------------------------------------------------------------------------------------------------

Boolean THtDocument::FormValid() {
  for (TElement* e = this; e; e = e->NextElement())
    if (Is<TBaseInputElement>(e) && e->Style() && e->Style()->CurrentPC.Contains(pcInvalid)) return false;
  return true;
}

TFormValuesList* THtDocument::FormValues() {
  if (!FFormValues) FFormValues = std::make_unique<TFormValuesList>(this);
  TFormValuesList& list = *FFormValues;
  struct TUpdating {
    Boolean& Flag;
    ~TUpdating() { Flag = false; }
  } updating{list.FUpdating};
  list.FUpdating = true;
  list.Clear();
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    if (!Is<TBaseInputElement>(e)) continue;
    const String& name = e->GetAttribute(u"name");
    if (name.empty()) continue;
    const String line = name + u"=" + static_cast<TBaseInputElement*>(e)->GetValue();
    // An input with an empty value keeps its line, so that the host can fill it through the list; a later input
    // of the same name gives the value.
    const Integer i = list.IndexOfName(name);
    if (i < 0)
      list.Add(line);
    else
      list.Put(i, line);
  }
  return &list;
}

void THtDocument::SetFormValues(const TStringList& Value) {
  TFormValuesList& list = *FormValues();
  for (Integer i = 0; i < Value.Count(); ++i) {
    const String name = Value.Names(i);
    if (name.empty()) continue;
    const String line = name + u"=" + Value.ValueFromIndex(i);
    // Written through Put also for an empty value or a name the list does not hold yet: the inputs get it either
    // way.
    Integer at = list.IndexOfName(name);
    if (at < 0) at = list.Add(line);
    list.Put(at, line);
  }
}

// ---- Selection as text and HTML -----------------------------------------------------------------------------------

String THtDocument::SelectedText() {
  if (!Selection || Selection->Empty()) return String();
  TDocSelection& sel = *Selection;
  TElement* start = sel.RealStartElement();
  TElement* end = sel.RealEndElement();
  if (!start || !end) return String();
  // A block of cells is a rectangle: cells left of the start corner come before it in document order and cells
  // right of the end corner after it, so the walk covers the whole element around the selection.
  if (sel.CellMode) start = end = sel.TopElement();
  // Nothing after the end's subtree is in the selection: the walk stops there instead of at the end of the
  // document, so copying a word of a long chat does not read the whole chat.
  TElement* stop = end->LastDescendant()->NextElement();
  TFastString out;
  Boolean pendingBreak = false;
  // A block or cell boundary separates two pieces of text: a selection starting at a block (select-all starts at the
  // first one) or at a cell (cell mode) does not begin with an empty line or a blank, and the first cell of a row
  // leaves no blank before the row's line break.
  Boolean written = false;
  for (TElement* e = start; e && e != stop; e = e->NextElement()) {
    if (e->Flags.Contains(efLineBreak) && sel.InSelection(e)) {
      out.Add(u"\r\n");
      pendingBreak = false;
      written = true;
    } else if (TTextElement* t = AsTextElement(e)) {
      const String part = t->SelectedText();
      if (pendingBreak && written) out.Add(u"\r\n");
      out.Add(part);
      written = written || !part.empty();
      pendingBreak = false;
    } else if (sel.InSelection(e) && e->Style()) {
      switch (e->Style()->Display()) {
        case dsBlock: case dsTable: case dsTableRow: case dsListItem: case dsFlex:
          pendingBreak = true;
          break;
        case dsTableCell:
          if (written && !pendingBreak) out.Add(u" ");
          break;
        default:
          break;
      }
    }
  }
  return out.ToString();
}

String THtDocument::GetSelectedHTML() {
  if (!Selection || Selection->Empty()) return String();
  // Cleared however the writing ends: a raising writer must not leave every later output selection-only.
  struct TSelectionOnly {
    Boolean& Flag;
    ~TSelectionOnly() { Flag = false; }
  } selectionOnly{FSelectionOnly};
  FSelectionOnly = true;
  TFastString fs(65535);
  TElement* body = BodyElement ? BodyElement : this;
  body->FastInnerHTML(fs);
  return fs.ToString();
}

// ---- Generated HTML -----------------------------------------------------------------------------------------------

String THtDocument::CreateTableofContents() {
  TFastString out;
  for (TElement* e = this; e; e = e->NextElement()) {
    const String& tag = e->Tag();
    if (!IsHeadingTag(tag)) continue;
    const String text = EscapeHTMLEntities(HeadingText(e));
    out.Add(u"<").Add(tag).Add(u" content=\"").Add(EscapeAttributeText(text)).Add(u"\">");
    out.Add(text).Add(u"</").Add(tag).Add(u">");
  }
  return out.ToString();
}

String THtDocument::CreateSearchResult(const String& s, Boolean AllWords) {
  (void)AllWords;  // every word is listed on its own, whether or not the others occur
  std::vector<String> words;
  {
    const String trimmed = Trim(s);
    size_t from = 0;
    while (from <= trimmed.size()) {
      size_t to = trimmed.find(u' ', from);
      if (to == String::npos) to = trimmed.size();
      if (to > from) words.push_back(AnsiLowerCase(StringView(trimmed).substr(from, to - from)));
      from = to + 1;
    }
  }
  TFastString out;
  Integer n = 0;
  String heading;
  for (TElement* e = NextElement(); e; e = e->NextElement()) {
    if (e->Tag() == u"h2") {
      heading = u"<h2>" + EscapeHTMLEntities(HeadingText(e)) + u"</h2>";
      continue;
    }
    TTextElement* t = AsTextElement(e);
    if (!t || words.empty()) continue;
    const String& text = t->Text;
    const String lower = AnsiLowerCase(text);
    for (const String& word : words) {
      const Integer length = static_cast<Integer>(word.size());
      for (Integer p = PosEx(word, lower, 1); p > 0; p = PosEx(word, lower, p + length)) {
        if (!heading.empty()) {
          out.Add(heading);
          heading.clear();
        }
        Integer c = std::max(p - 30, 1);
        while (c >= 2 && p - c < 60 && static_cast<size_t>(c) <= text.size() &&
               !IsWordSeparator(text[static_cast<size_t>(c) - 1])) --c;
        // The context is cut between characters: a cut inside a surrogate pair would leave half a character.
        if (IsLowSurrogateAt(text, c) && c < p) ++c;
        Integer tail = 50;
        if (IsLowSurrogateAt(text, p + length + tail)) --tail;
        out.Add(u"<p>").Add(n + 1).Add(u". <a href=\"").Add(n).Add(u"\" pos=\"").Add(e->AbsoluteLinePosition());
        out.Add(u"\" charpos=\"").Add(p).Add(u"\">");
        out.Add(EscapeHTMLEntities(Copy(text, c, p - c))).Add(u"<span>");
        out.Add(EscapeHTMLEntities(Copy(text, p, length))).Add(u"</span>");
        out.Add(EscapeHTMLEntities(Copy(text, p + length, tail))).Add(u"</a></p>");
        ++n;
      }
    }
  }
  if (n == 0) return String(u"<h3>-</h3>");
  return out.ToString();
}

}  // namespace ht

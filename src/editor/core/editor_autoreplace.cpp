// Word-end processing of typing: automatic word correction, typed web addresses made into links, the capital at a
// line start, and the replacement rules ("(c)" to a copyright sign, "* " at a line start to a bulleted list ...).
// It runs when a space, CR or a rule's key is typed, on the current run's new text before it is stored.
#include <algorithm>

#include "document/document.h"
#include "editor/core/editor_core.h"
#include "editor/core/editor_tree.h"
#include "layout/text_element.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"

namespace ht {

using namespace editor_tree;

namespace {

// The schemes of typed addresses, compared case-sensitively: "HTTPS://" stays text.
constexpr const char16_t* kLinkSchemes[] = {u"http://", u"https://", u"file://"};

Boolean StartsWithExactly(const String& S, const char16_t* Prefix) {
  const String p(Prefix);
  return S.size() >= p.size() && S.compare(0, p.size(), p) == 0;
}

Boolean BlankAfterTrim(const String& S) {
  for (Char c : S)
    if (c > u' ' && c != kNbsp) return false;
  return true;
}

}  // namespace

void RegisterDefaultAutoreplace(THtEditorCore& Editor) {
  Editor.RegisterAutoreplace(u"(c)", u"\u00A9", u"", u"");
  Editor.RegisterAutoreplace(u"(r)", u"\u00AE", u"", u"");
  Editor.RegisterAutoreplace(u"(tm)", u"\u2122", u"", u"");
  Editor.RegisterAutoreplace(u"... ", u"\u2026", u"", u"");
  Editor.RegisterAutoreplace(u"-- ", u"\u2014", u"", u"");
  Editor.RegisterAutoreplace(u"html ", u"HTML ", u"", u"");
  Editor.RegisterAutoreplace(u"* ", u" ", u"ul", u"");
  Editor.RegisterAutoreplace(u"1. ", u"\u00A0", u"ol", u"");
  Editor.RegisterAutoreplace(u"> ", u"  ", u"blockquote", u"type=\"cite\"");
  Editor.RegisterAutoreplace(u"---\r", u"", u"hr", u"");
}

void THtEditorCore::RegisterAutoreplace(const String& ATemplate, const String& AValue, const String& ABlock,
                                        const String& AAttributes) {
  if (ATemplate.empty()) throw EHtmlEditorException(u"An autoreplace template must not be empty");
  THtAutoreplaceItem item{ATemplate, AValue, ABlock, AAttributes, ATemplate.back()};
  for (auto it = AutoreplaceList.rbegin(); it != AutoreplaceList.rend(); ++it)
    if (it->Template == ATemplate) {
      *it = std::move(item);
      return;
    }
  AutoreplaceList.push_back(std::move(item));
}

Boolean THtEditorCore::DoWordCorrection(TElement*, const String&, String&) { return false; }
Boolean THtEditorCore::DoSurrogatePair(Char, Char) { return false; }
void THtEditorCore::DoURLDetected(TElement*) {}

void THtEditorCore::SnapshotTypedText(TTextElement* T, const String& Text, TElement* Top, THtEditorOperation Op) {
  T->SetAndPrepareContent(Text);
  RelayoutDocument();
  const Integer keep = Caret.CurrentChar;
  Caret.CurrentChar = keep + 1;
  DocChanged(Top, Op, true);
  Caret.CurrentChar = keep;
}

Boolean THtEditorCore::ProcessWordEnd(Char Key, String& Text, Integer& CharPos, Boolean IsLineStart) {
  TTextElement* T = CurrentIsText() ? CurrentText() : nullptr;
  if (!T) return false;
  const Boolean blank = Key == u' ' || Key == u'\r';
  const size_t keyAt = CharPos >= 1 ? static_cast<size_t>(CharPos - 1) : 0;  // index of the key in Text
  // 1. Word correction of the word in front of the space.
  if (Key == u' ' && TypingWordCorrection() && keyAt <= Text.size()) {
    size_t from = keyAt;
    while (from > 0 && !IsEditorWordSeparator(Text[from - 1])) --from;
    const String word = Text.substr(from, keyAt - from);
    String newWord;
    if (!word.empty() && DoWordCorrection(fCurrent, word, newWord) && newWord != word) {
      // The uncorrected word and its space are what undo brings back.
      SnapshotTypedText(T, Text, T->Parent(), eopAutocorrect);
      Text.replace(from, word.size(), newWord);
      CharPos = static_cast<Integer>(from + newWord.size()) + 1;
    }
  }
  // 2. Typed web addresses.
  if (Key == u' ' && Options().Contains(eoUrlDetection) && DetectTypedLink(Text, CharPos)) return true;
  // 3. The capital at a line start: the first word of the line, when nothing in front of it is a no-break space.
  if (blank && IsLineStart && TypingWordCorrection() && !Text.empty()) {
    const size_t firstSpace = Text.find(u' ');
    const Boolean firstWord = firstSpace == String::npos || firstSpace >= keyAt;
    const Boolean nbspBefore = Text.find(kNbsp) < keyAt;
    if (firstWord && !nbspBefore && Text[0] >= u'a' && Text[0] <= u'z') {
      SnapshotTypedText(T, Text, T->Parent(), eopOther);
      Text[0] = static_cast<Char>(Text[0] - u'a' + u'A');
      return true;
    }
  }
  // 4. Sentence starts are left as typed.
  // 5. The replacement rules.
  return ApplyAutoreplace(Key, Text, CharPos, IsLineStart);
}

Boolean THtEditorCore::DetectTypedLink(String& Text, Integer& CharPos) {
  THtDocument* doc = EditorDocument();
  TTextElement* T = CurrentText();
  const size_t keyAt = CharPos >= 1 ? static_cast<size_t>(CharPos - 1) : 0;
  if (!doc || keyAt > Text.size()) return false;
  size_t from = keyAt;
  // A no-break space separates words too: the text after a link made a moment ago starts with one.
  while (from > 0 && Text[from - 1] != u' ' && Text[from - 1] != kNbsp) --from;
  const String word = Text.substr(from, keyAt - from);
  Boolean scheme = false;
  for (const char16_t* s : kLinkSchemes) scheme = scheme || (StartsWithExactly(word, s) && word.size() > String(s).size());
  if (!scheme || !T->Parent() || !CanAddTag(u"a", T->Parent())) return false;
  // The text with the key, then split around the word; the word goes into the new link.
  T->SetAndPrepareContent(Text);
  const String before = Text.substr(0, from);
  const String after = Text.substr(keyAt);
  TElement* parent = T->Parent();
  TElement* link = parent->InsertAfter(T, doc->CreateElement(u"a").release());
  link->SetTag(u"a");
  link->SetAttribute(u"href", word);
  TTextElement* inLink = static_cast<TTextElement*>(link->Add(doc->CreateTextNode(u"").release()));
  inLink->SetAndPrepareContent(word);
  // What follows the link keeps a visible place: its leading space becomes a no-break space.
  String rest = after.empty() ? String(1, kNbsp) : after;
  if (rest[0] == u' ') rest[0] = kNbsp;
  TTextElement* tail = AddTextElement(nullptr, link, rest);
  if (before.empty()) {
    fCurrent = tail;
    T->Parent()->DeleteChild(T);
  } else {
    T->SetAndPrepareContent(before);
  }
  fCurrent = tail;
  Caret.CurrentChar = 1;
  Text = tail->Text;
  CharPos = 1;
  DoURLDetected(link);
  RelayoutDocument();
  EditorRepaint();
  return true;
}

Boolean THtEditorCore::ApplyAutoreplace(Char Key, String& Text, Integer& CharPos, Boolean IsLineStart) {
  TTextElement* T = CurrentText();
  const Integer textEnd = static_cast<Integer>(Text.size());
  for (const THtAutoreplaceItem& rule : AutoreplaceList) {
    if (rule.Key != Key || rule.Template.empty()) continue;
    const Boolean hasBlock = !rule.Block.empty();
    if (hasBlock && !(IsLineStart && CharPos >= textEnd)) continue;
    // The template ends with the key; a CR rule is compared without its CR, which never reaches the text.
    String tmpl = rule.Template;
    Integer last = CharPos;  // position of the template's last character in Text
    if (Key == u'\r' && (CharPos > textEnd || Text[static_cast<size_t>(CharPos - 1)] != u'\r')) {
      tmpl.pop_back();
      last = CharPos - 1;
    }
    const Integer start = last - static_cast<Integer>(tmpl.size()) + 1;
    if (start < 1 || last > textEnd) continue;
    const String found = Text.substr(static_cast<size_t>(start - 1), tmpl.size());
    if (!SameText(found, tmpl)) continue;
    if (hasBlock && !BlankAfterTrim(Text.substr(0, static_cast<size_t>(start - 1)))) continue;
    // The snapshot holds the typed template with its key, so that undo gives back what was typed; a block action
    // changes the block's place as well, so the block's parent is recorded.
    TElement* block = hasBlock ? NearestBlock(T) : nullptr;
    SnapshotTypedText(T, Text, block && block->Parent() ? block->Parent() : T->Parent(), eopOther);
    Text.replace(static_cast<size_t>(start - 1), tmpl.size(), rule.Value);
    CharPos += static_cast<Integer>(rule.Value.size()) - static_cast<Integer>(tmpl.size());
    if (hasBlock) ApplyBlockRule(rule, Text, CharPos);
    return true;
  }
  return false;
}

void THtEditorCore::ApplyBlockRule(const THtAutoreplaceItem& Rule, String& Text, Integer& CharPos) {
  THtDocument* doc = EditorDocument();
  TTextElement* T = CurrentText();
  TElement* block = NearestBlock(T);
  if (!doc || !block) return;
  // The text is stored first: the block actions move the run.
  T->SetAndPrepareContent(Text.empty() ? String(1, kNbsp) : Text);
  // The block commands work at the caret; the snapshot taken for the rule already covers what they change, so they
  // record none of their own (the rule is one undo step).
  const Boolean history = fDisableHistory;
  fDisableHistory = true;
  struct TRestore {
    Boolean& Field;
    Boolean Value;
    ~TRestore() { Field = Value; }
  } restore{fDisableHistory, history};
  if (Rule.Block == u"hr") {
    if (Text.empty()) {
      Text = String(1, kNbsp);
      CharPos = 1;
    }
    RelayoutDocument();
    Caret.CurrentChar = 1;
    (void)AddHR();
    if (fCurrent && CurrentIsText()) {
      Text = CurrentText()->Text;
      CharPos = Caret.CurrentChar;
    }
    return;
  }
  Caret.CurrentChar = std::clamp<Integer>(Caret.CurrentChar, 1, static_cast<Integer>(T->Text.size()) + 1);
  RelayoutDocument();
  if (Rule.Block == u"ul" || Rule.Block == u"ol") {
    if (block->Tag() == u"li") IncreaseIdent();
    SetListStyle(Rule.Block, u"");
  } else if (Rule.Block == u"blockquote") {
    if (block->Tag() != u"blockquote") IncreaseIdent();
    TElement* quote = fCurrent ? NearestBlock(fCurrent) : nullptr;
    // The rule's attributes belong to the quotation: where none was made (a cell the indent leaves as it is),
    // the block keeps its own.
    if (quote && quote->Tag() == u"blockquote" && !Rule.Attributes.empty()) {
      quote->ParseAttributesString(Rule.Attributes);
      quote->StyleChanged(true);
    }
  }
  RelayoutDocument();
}

}  // namespace ht

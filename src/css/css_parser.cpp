#include "css/css_parser.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "base/dictionary.h"
#include "base/object_list.h"
#include "css/css_selectors.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

bool IsDelim(const TCSSToken& t, Char c) { return t.CType == ctDelimiter && t.Name.size() == 1 && t.Name[0] == c; }

[[noreturn]] void UnknownTokenType() { throw ECSSParserError(String(u"Unknown token type")); }

Integer RoundedFeature(Single f) {
  if (!std::isfinite(f)) return 0;
  const Int64 r = Round(static_cast<double>(f));
  return r > 0x7FFFFFFF ? 0x7FFFFFFF : (r < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<Integer>(r));
}

// A value ends at ";" or "}" whatever brackets are open, as this reader reads it: those left open are closed at
// its end, so that the value written back never carries the declarations after it into itself.
void CloseOpenBrackets(TCSSTokens& Tokens) {
  String open;
  for (const TCSSToken& t : Tokens) {
    if (t.CType == ctOpenPar) {
      open += u')';
    } else if (t.CType == ctOpenBr) {
      open += u']';
    } else if (t.CType == ctClosePar || t.CType == ctCloseBr) {
      const Char c = t.CType == ctClosePar ? u')' : u']';
      if (!open.empty() && open.back() == c) open.pop_back();
    }
  }
  while (!open.empty()) {
    TCSSToken t;
    t.CType = open.back() == u')' ? ctClosePar : ctCloseBr;
    t.Name.assign(1, open.back());
    t.StartPos = t.EndPos = Tokens.back().EndPos;
    Tokens.push_back(std::move(t));
    open.pop_back();
  }
}

}  // namespace

namespace {

// Every token of the prelude through the writer of its kind: a string or an escaped name in it stays what it was.
String MediaPrelude(const TCSSMediaSet& ms) {
  String text;
  for (const TCSSToken& t : ms.Tokens) AppendTokenText(text, t);
  return u"@media " + Trim(text) + u" {";
}

}  // namespace

void AppendImportRule(String& Out, const String& Address, const TCSSTokens& Media) {
  Out += u"@import ";
  AppendURL(Out, Address);
  for (const TCSSToken& m : Media) {
    Out += u' ';
    AppendTokenText(Out, m);
    if (m.CType == ctFunction) Out += u"()";
  }
  Out += u';';
}

namespace {

// Where the last @charset or @import of the text could begin (0-based, npos for none): an at-keyword whose name
// begins with "c" or "i" in either case, or with an escape that may stand for either. Anything the reader reads
// later than that can no longer add a line in front of the rules.
size_t LastFrontRuleStart(const String& Text) {
  for (size_t at = Text.rfind(u'@'); at != String::npos; at = at == 0 ? String::npos : Text.rfind(u'@', at - 1)) {
    const Char c = at + 1 < Text.size() ? Text[at + 1] : 0;
    if (c == u'c' || c == u'C' || c == u'i' || c == u'I' || c == u'\\') return at;
  }
  return String::npos;
}

}  // namespace

void WriteStyleSheet(String&& AText, const std::function<void(StringView)>& Write, size_t PieceSize) {
  const size_t lastFront = LastFrontRuleStart(AText);
  TCSSParser parser(std::move(AText), true);
  // Each rule is written as soon as it is read and then freed, so that the sheet is never held twice over (once as
  // rules, once as their text). The @charset and @import lines may be read anywhere in the sheet but go first: they
  // are gathered apart and put in front of the first piece handed out.
  String out;
  auto Out = [&out](StringView line) {
    out += line;
    out += u'\n';
  };
  String open;  // the block the rules being written are in ("" for none)
  const TCSSMediaSet* openMedia = nullptr;
  auto CloseBlock = [&Out](const String& header) {
    if (header.empty()) return;
    Out(u"}");
    if (header.find(u'\n') != String::npos) Out(u"}");
  };
  bool frontWritten = false;
  auto Flush = [&] {
    if (!frontWritten) {
      frontWritten = true;
      // At-rule headers are written from what was read, through the escapers, so that no text in them can end the
      // header and start rules of its own.
      String front;
      if (!parser.Charset.empty()) {
        front = u"@charset ";
        AppendQuotedString(front, parser.Charset);
        front += u";\n";
      }
      for (const TCSSImport& imp : parser.Imports) {
        AppendImportRule(front, imp.URL.Name, imp.Media);
        front += u'\n';
      }
      if (!front.empty()) Write(front);
    }
    if (!out.empty()) Write(out);
    out.clear();
  };
  String header;
  while (parser.ParseSection()) {
    std::unique_ptr<TCSSSection> s = std::move(parser.Section);
    // A blank kept after a lone "!" would be written as a second blank, which does not read back.
    for (TCSSValue& v : s->Values)
      std::erase_if(v.Tokens, [](const TCSSToken& t) { return t.CType == ctSpace; });
    const TCSSMediaSet* ms = s->MediaSet == DefaultMediaSet() ? nullptr : s->MediaSet;
    // A rule read inside both blocks (an @media inside @keyframes) gets both headers, one inside the other: the
    // first "}" closes both for the reader, the second one is passed over.
    header.clear();
    if (!parser.KeyFramesName.empty()) {
      header = u"@keyframes ";
      AppendIdentText(header, parser.KeyFramesName);
      header += u" {";
    }
    if (ms) {
      if (!header.empty()) header += u'\n';
      header += MediaPrelude(*ms);
    }
    if (header != open || ms != openMedia) {
      CloseBlock(open);
      open = header;
      openMedia = ms;
      if (!open.empty()) Out(open);
    }
    // The rule's text goes straight onto the output; its line breaks are written without their CR.
    const size_t from = out.size();
    s->AppendText(out);
    out.erase(std::remove(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), u'\r'), out.end());
    out += u'\n';
    // The token being read lies past every place an @charset or @import could start: no more front lines.
    if (out.size() >= PieceSize &&
        (lastFront == String::npos || static_cast<size_t>(parser.Tokenizer->Token.StartPos) > lastFront + 1))
      Flush();
  }
  CloseBlock(open);
  Flush();
}

String StyleSheetAsText(const String& AText) {
  String out;
  WriteStyleSheet(String(AText), [&out](StringView piece) { out += piece; }, String::npos);
  return out;
}

TCSSParser::TCSSParser(const String& AText, Boolean AReadNumbers) : ReadNumbers(AReadNumbers) {
  if (!AText.empty()) Tokenizer = std::make_unique<TCSSTokenizer>(AText, AReadNumbers);
}

TCSSParser::TCSSParser(String&& AText, Boolean AReadNumbers) : ReadNumbers(AReadNumbers) {
  if (!AText.empty()) Tokenizer = std::make_unique<TCSSTokenizer>(std::move(AText), AReadNumbers);
}

TCSSParser::~TCSSParser() = default;

TCSSTokens TCSSParser::ReadTokens(TCSSTokens& ATokens) {
  if (Tokenizer)
    while (Next()) ATokens.push_back(Cur());
  return ATokens;
}

// ---------------------------------------------------------------------------------------------------------------
// Rules

Boolean TCSSParser::ParseSection() {
  if (!Tokenizer || !Next()) return false;
  ClearTokens();
  Section = std::make_unique<TCSSSection>(true);
  Section->BlockStartPos = Cur().StartPos;
  bool atBlock = false;
  while (!Tokenizer->Eof && !atBlock) {
    const TCSSToken& k = Cur();
    switch (k.CType) {
      case ctIdent:
      case ctHash:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
      case ctFunction:
      case ctColon:
      case ctOpenBr:
      case ctSlash:
        ParseSelector();
        break;
      case ctDelimiter:
        if (IsDelim(k, u'*') || IsDelim(k, u'.'))
          ParseSelector();
        else
          Next();
        break;
      case ctComment:
      case ctComma:
      case ctSpace:
        Next();
        break;
      case ctAtKeyword:
        ParseAtRule();
        break;
      case ctSemicolon:
        // A stray ";" between rules is passed over; the rule after it is read as usual.
        Next();
        break;
      case ctString:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctOpenPar:
      case ctClosePar:
      case ctCloseBr:
        SkipBlock();
        break;
      case ctBlockStart:
        atBlock = true;
        break;
      case ctBlockEnd:
        CloseBlock();
        Next();
        break;
      default:
        UnknownTokenType();
    }
  }
  TCSSSelectors& sels = *Section->Selectors;
  if (sels.Count() > 0) sels.EndPos = static_cast<TCSSSelector*>(sels.GetItem(sels.Count() - 1))->EndPos;
  if (Cur().CType == ctBlockStart) ParseDeclarations();
  Section->BlockEndPos = Cur().EndPos;
  Section->MediaSet = MediaSet ? MediaSet : DefaultMediaSet();
  Section->Compile();
  return !(Tokenizer->Eof && sels.Count() == 0 && Section->Values.empty());
}

void TCSSParser::ParseSelector() {
  if (Section->Selectors->Count() == 0) {
    Section->BlockStartPos = Cur().StartPos;
    Section->Selectors->StartPos = Cur().StartPos;
  }
  ClearTokens();
  AddToken();
  // A comma inside parentheses (":not(.a, .b)", ":is(p, li)") separates the function's arguments, not selectors.
  Integer depth = Cur().CType == ctOpenPar ? 1 : 0;
  while (Next()) {
    const TCSSTokenType kind = Cur().CType;
    if (kind == ctBlockStart || (kind == ctComma && depth == 0)) break;
    if (kind == ctOpenPar) ++depth;
    if (kind == ctClosePar && depth > 0) --depth;
    if (kind == ctBlockEnd || kind == ctURI || kind == ctCDO || kind == ctCDC || kind == ctSemicolon) {
      SkipBlock();
      return;
    }
    if (kind == ctComment || kind == ctSlash) continue;
    // Blanks on both sides of a comment are one blank: two in a row would read as a compound of nothing between.
    if (kind == ctSpace && Tokens.back().CType == ctSpace) continue;
    AddToken();
  }
  while (!Tokens.empty() && Tokens.back().CType == ctSpace) Tokens.pop_back();
  if (Tokens.empty()) return;
  Section->AddSelector(BuildSelector(Tokens.data(), static_cast<Integer>(Tokens.size())));
}

// ---------------------------------------------------------------------------------------------------------------
// Declarations

// The rule's declarations by name (ASCII case folded, as names compare): a repeated property replaces the earlier
// declaration without a search through the rule, and the replaced ones leave the rule together once its block has
// been read, instead of each removal moving every declaration after it.
struct TCSSParser::TDeclarationNames {
  // Per position: the folded name (a view of the declaration's own, which never moves while in the rule, or for a
  // declaration the rule held before, of a copy), the one before it of the same name still in place (or -1), and
  // whether a later one replaced it.
  std::vector<StringView> Names;
  std::deque<String> EarlierNames;
  std::vector<Integer> Previous;
  std::vector<bool> Replaced;
  bool Any = false;
  // Open addressing by name: the hash and the latest position of each name (-1 for an empty slot).
  std::vector<std::pair<uint64_t, Integer>> Slots;
  size_t Used = 0;

  // The declaration at Position, whose folded name is Name, replaces every earlier one of that name.
  void Take(StringView Name, Integer Position) { Note(Name, Position, true); }
  // A declaration the rule held before: it stays unless its name comes again.
  void Keep(const String& Name, Integer Position) { Note(EarlierNames.emplace_back(LowerCase(Name)), Position, false); }

 private:
  void Note(StringView Name, Integer Position, bool Replacing) {
    const size_t at = static_cast<size_t>(Position);
    Names.resize(at + 1);
    Names[at] = Name;
    Previous.resize(at + 1, -1);
    Replaced.resize(at + 1, false);
    if ((Used + 1) * 2 > Slots.size()) Grow();
    const uint64_t hash = MixBits(static_cast<uint64_t>(static_cast<Cardinal>(HashChars(Name))));
    const size_t mask = Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      auto& slot = Slots[i];
      if (slot.second < 0) {
        slot = {hash, Position};
        ++Used;
        return;
      }
      if (slot.first != hash || Names[static_cast<size_t>(slot.second)] != Name) continue;
      Integer earlier = slot.second;
      slot.second = Position;
      if (!Replacing) {
        Previous[at] = earlier;
        return;
      }
      for (; earlier >= 0; earlier = Previous[static_cast<size_t>(earlier)]) {
        Replaced[static_cast<size_t>(earlier)] = true;
        Any = true;
      }
      return;
    }
  }

  void Grow() {
    std::vector<std::pair<uint64_t, Integer>> old(Slots.empty() ? 64 : Slots.size() * 2, {0, -1});
    old.swap(Slots);
    const size_t mask = Slots.size() - 1;
    for (const auto& slot : old) {
      if (slot.second < 0) continue;
      size_t i = slot.first & mask;
      while (Slots[i].second >= 0) i = (i + 1) & mask;
      Slots[i] = slot;
    }
  }
};

void TCSSParser::ParseDeclarations() {
  if (!Tokenizer) return;
  TDeclarationNames names;
  for (Integer i = 0; i < Section->Values.Count(); ++i) names.Keep(Section->Values[i].NameToken.Name, i);
  struct TDropReplaced {
    TCSSSection* Section;
    TDeclarationNames& Names;
    ~TDropReplaced() {
      if (Names.Any && Section) Section->DropValues(Names.Replaced);
    }
  } dropReplaced{Section.get(), names};
  Next();
  while (!Tokenizer->Eof) {
    const TCSSToken& k = Cur();
    switch (k.CType) {
      case ctIdent:
        ParseDeclaration(names);
        break;
      case ctBlockEnd:
      case ctCDC:
        return;
      case ctSemicolon:
      case ctCDO:
      case ctComment:
      case ctSlash:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        // "*name: value" is an old hack for one browser's eyes only.
        if (IsDelim(k, u'*'))
          SkipDeclaration();
        else
          Next();
        break;
      case ctAtKeyword:
      case ctString:
      case ctBlockStart:
      case ctHash:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
      case ctURI:
      case ctFunction:
      case ctColon:
      case ctComma:
      case ctOpenPar:
      case ctClosePar:
      case ctOpenBr:
      case ctCloseBr:
        SkipDeclaration();
        break;
      default:
        UnknownTokenType();
    }
  }
}

void TCSSParser::ParseDeclaration(TDeclarationNames& Names) {
  const TCSSToken name = Cur();
  if (!Next() && Tokenizer->Eof) return;
  while (Cur().CType == ctSpace)
    if (!Next()) break;
  if (Cur().CType != ctColon) return;
  ClearTokens();
  Boolean important = false;
  bool done = false;
  while (!done && Next()) {
    const TCSSToken& k = Cur();
    switch (k.CType) {
      case ctIdent:
      case ctString:
      case ctHash:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
      case ctURI:
      case ctFunction:
      case ctColon:
      case ctComma:
      case ctOpenPar:
      case ctClosePar:
      case ctOpenBr:
      case ctCloseBr:
      case ctSlash:
        AddToken();
        break;
      case ctDelimiter:
        if (!IsDelim(k, u'!')) {
          AddToken();
          break;
        }
        if (!Next()) {
          done = true;
          break;
        }
        if (SameText(Cur().Name, u"important")) {
          important = true;
        } else if (Cur().CType == ctSemicolon || Cur().CType == ctBlockEnd || Cur().CType == ctCDO) {
          // A dangling "!" ends the value like any other; the block's end stays where it is.
          done = true;
        } else {
          AddToken();
        }
        break;
      case ctAtKeyword:
      case ctBlockStart:
      case ctCDC:
        SkipDeclaration();
        return;
      case ctSemicolon:
      case ctBlockEnd:
      case ctCDO:
        done = true;
        break;
      default:  // white space and comments
        break;
    }
  }
  if (Tokens.empty()) return;
  // A number with a unit this engine does not know makes the declaration invalid (custom properties hold any text).
  if (!name.Name.starts_with(u"--"))
    for (const TCSSToken& t : Tokens)
      if (t.Flags & TokenFlagUnknownUnit) return;
  CloseOpenBrackets(Tokens);
  TCSSValue v;
  v.NameToken = name;
  v.Important = important;
  v.Tokens = Tokens;
  v.Section = Section.get();
  // A value that cannot be read leaves an earlier declaration of the property in force.
  if (!InitCSSValue(v, Section.get())) return;
  // It replaces every earlier declaration of the property (the names compare without regard to ASCII case).
  const Integer position = Section->Values.Count();
  Names.Take(Section->AddValue(std::move(v)).Name, position);
}

// ---------------------------------------------------------------------------------------------------------------
// At-rules

void TCSSParser::ParseAtRule() {
  const String name = Cur().Name;
  if (SameText(name, u"@charset")) {
    while (Next()) {
      if (Cur().CType == ctSemicolon) break;
      if (Cur().CType == ctIdent || Cur().CType == ctString) Charset = Cur().Name;
    }
    Next();
  } else if (SameText(name, u"@font-face") || SameText(name, u"@page")) {
    Section->FontFace = SameText(name, u"@font-face");
    ParseSelector();
  } else if (SameText(name, u"@import")) {
    ParseImport();
  } else if (SameText(name, u"@keyframes")) {
    TOpenBlock block{true, MediaSet, KeyFramesName};
    while (Next()) {
      if (Cur().CType == ctBlockStart) break;
      if (Cur().CType == ctIdent || Cur().CType == ctString) KeyFramesName = Cur().Name;
    }
    OpenBlocks.push_back(std::move(block));
    Next();
  } else if (SameText(name, u"@media")) {
    ParseMedia();
  } else {
    SkipBlock();
  }
}

// The "}" of the innermost open @media or @keyframes block: the rules after it belong to the block around it again
// (a @keyframes inside @media leaves the @media open). A "}" with no block open ends every block, as it always has.
void TCSSParser::CloseBlock() {
  if (MediaSet && MediaSet->Media.Raw() == 0) MediaSet->Media = TCSSMediaTypes{cmAll};
  if (OpenBlocks.empty()) {
    MediaSet = nullptr;
    KeyFramesName.clear();
    return;
  }
  TOpenBlock& block = OpenBlocks.back();
  MediaSet = block.OuterMediaSet;
  KeyFramesName = std::move(block.OuterKeyFramesName);
  OpenBlocks.pop_back();
}

void TCSSParser::ParseMedia() {
  TCSSMediaSet* const outer = MediaSet;
  auto* ms = new TCSSMediaSet;
  if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(true);
  MediaSets->Add(ms);
  MediaSet = ms;
  String query, joined;
  auto lookup = [ms](const String& text) {
    const String t = Trim(text);
    if (t.empty()) return;
    const Integer v = EnumValueByName<TCSSMedia>(t, u"cm");
    if (v >= 0 && v <= cmUnknown) ms->Media.Include(static_cast<TCSSMedia>(v));
  };
  TCSSTokenizer& tk = *Tokenizer;
  bool ended = false;
  while (!ended && ms->ReadToken(tk)) {
    if (Cur().CType == ctBlockStart || Cur().CType == ctSemicolon) break;
    String feature;
    Integer value = 0;
    if (Cur().CType == ctOpenPar) {
      ended = !ms->ReadToken(tk);
      while (!ended && Cur().CType == ctSpace) ended = !ms->ReadToken(tk);
      if (ended) break;
      feature = Cur().Name;
      while (!ended && Cur().CType != ctColon && Cur().CType != ctClosePar) ended = !ms->ReadToken(tk);
      if (ended) break;
      if (Cur().CType == ctColon) {
        do ended = !ms->ReadToken(tk);
        while (!ended && Cur().CType == ctSpace);
        if (ended) break;
        if (Cur().CType == ctNumber || Cur().CType == ctDimension) {
          value = RoundedFeature(Cur().AsFloat());
          if (!ms->ReadToken(tk)) break;
        }
      }
    }
    const TCSSToken& k = Cur();
    if (k.CType == ctClosePar) {
      if (SameText(feature, u"min-width"))
        ms->MinWidth = value;
      else if (SameText(feature, u"max-width"))
        ms->MaxWidth = value;
      else if (SameText(feature, u"min-device-width"))
        ms->MinDeviceWidth = value;
      else if (SameText(feature, u"max-device-width"))
        ms->MaxDeviceWidth = value;
    } else {
      if (!SameText(k.Name, u"only") && !SameText(k.Name, u"and")) {
        query += k.Name;
        query += u' ';
      }
      if (k.CType == ctColon) {
        lookup(joined);
        joined.clear();
      } else if (k.CType != ctSpace) {
        joined += k.Name;
        joined += u' ';
      }
    }
    if (k.CType == ctIdent) lookup(k.Name);
  }
  lookup(joined);
  // "not" before a single query of media names applies to every medium it does not name ("not all" to none).
  const String written = Trim(query);
  if (written.size() > 4 && SameText(written.substr(0, 4), u"not ") && written.find(u',') == String::npos &&
      ms->MinWidth == 0 && ms->MaxWidth == 0 && ms->MinDeviceWidth == 0 && ms->MaxDeviceWidth == 0) {
    TCSSMediaTypes others;
    if (!ms->Media.Contains(cmAll))
      for (Integer m = cmAll + 1; m < cmUnknown; ++m)
        if (!ms->Media.Contains(static_cast<TCSSMedia>(m))) others.Include(static_cast<TCSSMedia>(m));
    ms->Media = others;
  }
  // A query that names no medium applies to all media; that is settled here rather than when the block ends, which
  // a text cut short never reaches.
  if (ms->Media.Raw() == 0) ms->Media = Trim(query).empty() ? TCSSMediaTypes{cmAll} : TCSSMediaTypes{cmUnknown};
  if (tk.Eof || Cur().CType != ctBlockStart) {
    // "@media print;" opens no block: it is passed over and the rules after it stay in the block around it.
    MediaSet = outer;
    if (!tk.Eof) Next();
    return;
  }
  OpenBlocks.push_back(TOpenBlock{false, outer, KeyFramesName});
  // Past the "{": the token after it is the first of the block's rules, not part of the prelude.
  Next();
}

void TCSSParser::ParseImport() {
  Next();
  if (Tokenizer->Eof || Cur().CType == ctSemicolon) return;
  while (Cur().CType == ctSpace)
    if (!Next()) return;
  TCSSImport imp;
  imp.URL = Cur();
  while (Next()) {
    const TCSSToken& k = Cur();
    if (k.CType == ctSemicolon) break;
    if (k.CType == ctIdent || k.CType == ctString || k.CType == ctFunction) imp.Media.push_back(k);
  }
  Imports.push_back(std::move(imp));
  Next();
}

// Both skips pass over whole "{...}" blocks inside what they skip: the "}" of a nested block ends neither a rule nor
// a declaration, as for every reader of CSS.
void TCSSParser::SkipBlock() {
  Integer depth = 0;
  for (;;) {
    const TCSSTokenType k = Cur().CType;
    if (k == ctBlockStart) {
      ++depth;
    } else if (k == ctBlockEnd) {
      if (depth <= 1) break;
      --depth;
    }
    if (!Next()) return;
  }
  Next();
}

void TCSSParser::SkipDeclaration() {
  Integer depth = 0;
  for (;;) {
    const TCSSTokenType k = Cur().CType;
    if (k == ctBlockStart) {
      ++depth;
    } else if (k == ctBlockEnd) {
      if (depth == 0) return;
      --depth;
    } else if (k == ctSemicolon && depth == 0) {
      return;
    }
    if (!Next()) return;
  }
}

}  // namespace ht

// Building, merging, editing and writing a style sheet, and its light-to-dark colour conversion.
#include "css/css_style_sheet.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/color_values.h"
#include "base/fast_string.h"
#include "base/url_routines.h"
#include "css/css_fonts.h"
#include "css/css_parser.h"
#include "css/css_startup.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

HT_DEFINE_CLASS(TCSSStyleSheet)

namespace {

StringView VariableKey(const TObject* AObj) { return static_cast<const TCSSVariable*>(AObj)->Name; }
StringView FontKey(const TObject* AObj) { return static_cast<const TCSSCustomFont*>(AObj)->FamilyName; }

bool IsBlank(StringView S) {
  return std::all_of(S.begin(), S.end(), [](Char c) { return c < 0x21; });
}

// The query of an @media block as it was read, each token through the writer of its kind, so that no string,
// escaped name or comment in it can end the header and start rules of its own. A brace that was read into the query
// is written escaped (it means nothing there either), and brackets left open are closed: other readers would carry
// the whole block into the header. The closers follow a blank, so that a feature left open (never applied) does not
// become one that applies.
String MediaQueryText(const TCSSMediaSet& M) {
  String text, closers;
  for (const TCSSToken& t : M.Tokens) {
    switch (t.CType) {
      case ctOpenPar:
      case ctOpenBr:
        text += t.CType == ctOpenPar ? u'(' : u'[';
        closers += t.CType == ctOpenPar ? u')' : u']';
        break;
      case ctClosePar:
      case ctCloseBr: {
        const Char c = t.CType == ctClosePar ? u')' : u']';
        if (!closers.empty() && closers.back() == c) closers.pop_back();
        text += c;
        break;
      }
      case ctBlockStart:
      case ctBlockEnd:
      case ctSemicolon:
        text += u'\\';
        text += t.Name;
        break;
      default:
        AppendTokenText(text, t);
        break;
    }
  }
  text = Trim(text);
  if (!closers.empty()) text += u' ';
  while (!closers.empty()) {
    text += closers.back();
    closers.pop_back();
  }
  return text;
}

const TCSSSection* FirstSection(const TCSSSelector* S) { return S ? S->Section : nullptr; }

std::unique_ptr<TCSSMediaSet> CopyMediaSet(const TCSSMediaSet& M) {
  auto copy = std::make_unique<TCSSMediaSet>();
  copy->Media = M.Media;
  copy->MinWidth = M.MinWidth;
  copy->MaxWidth = M.MaxWidth;
  copy->MinDeviceWidth = M.MinDeviceWidth;
  copy->MaxDeviceWidth = M.MaxDeviceWidth;
  copy->HasSizeQuery = M.HasSizeQuery;
  copy->Tokens = M.Tokens;
  return copy;
}

// The media an @import's list names, read as the words of an @media query are ("only" and "and" pass, a word that
// is no medium names none); nil when the rules apply everywhere. A list that starts with "not" applies to every
// medium it does not name ("not all" to none). The list keeps names only, so width features of an import are not
// tested.
std::unique_ptr<TCSSMediaSet> ImportMediaSet(const TCSSTokens& Media) {
  if (Media.empty()) return nullptr;
  auto ms = std::make_unique<TCSSMediaSet>();
  const Boolean negated = Media.front().CType == ctIdent && SameText(Trim(Media.front().Name), u"not");
  for (const TCSSToken& t : Media) {
    if (!ms->Tokens.empty()) ms->Tokens.push_back(TCSSToken{ctSpace, u" "});
    ms->Tokens.push_back(t);
    if (t.CType == ctFunction) ms->Tokens.push_back(TCSSToken{ctClosePar, u")"});
    if ((t.CType != ctIdent && t.CType != ctString) || SameText(t.Name, u"only") || SameText(t.Name, u"and")) continue;
    const Integer v = EnumValueByName<TCSSMedia>(Trim(t.Name), u"cm");
    if (v >= 0 && v <= cmUnknown) ms->Media.Include(static_cast<TCSSMedia>(v));
  }
  if (negated) {
    TCSSMediaTypes others;
    if (!ms->Media.Contains(cmAll))
      for (Integer m = cmAll + 1; m < cmUnknown; ++m)
        if (!ms->Media.Contains(static_cast<TCSSMedia>(m))) others.Include(static_cast<TCSSMedia>(m));
    ms->Media = others;
  }
  if (ms->Media.Contains(cmAll)) return nullptr;
  if (ms->Media.Raw() == 0) ms->Media = TCSSMediaTypes{cmUnknown};
  return ms;
}

// The query a media set is written back with, from what it applies: its media by name (none for all media) and its
// width limits. Read again as an @media prelude, it applies where the set does.
void WriteMediaQuery(TCSSMediaSet& M) {
  String text;
  if (!M.Media.Contains(cmAll))
    for (Integer m = cmAll + 1; m <= cmUnknown; ++m)
      if (M.Media.Contains(static_cast<TCSSMedia>(m))) {
        if (!text.empty()) text += u", ";
        text += LowerCase(EnumName(static_cast<TCSSMedia>(m)).substr(2));
      }
  auto feature = [&text](const char16_t* Name, Integer Value) {
    if (Value == 0) return;
    if (!text.empty()) text += u" and ";
    text += u"(" + String(Name) + u": " + IntToStr(Value) + u"px)";
  };
  feature(u"min-width", M.MinWidth);
  feature(u"max-width", M.MaxWidth);
  feature(u"min-device-width", M.MinDeviceWidth);
  feature(u"max-device-width", M.MaxDeviceWidth);
  M.Tokens.clear();
  TCSSTokenizer tokens(text, true);
  while (tokens.Next()) M.Tokens.push_back(tokens.Token);
}

// Narrows M to where Within applies as well: the media both name, the tighter of their width limits.
void NarrowMediaSet(TCSSMediaSet& M, const TCSSMediaSet& Within) {
  if (M.Media.Contains(cmAll)) {
    M.Media = Within.Media;
  } else if (!Within.Media.Contains(cmAll)) {
    M.Media = M.Media * Within.Media;
    if (M.Media.Raw() == 0) M.Media = TCSSMediaTypes{cmUnknown};
  }
  auto atLeast = [](Integer& Limit, Integer Other) { Limit = std::max(Limit, Other); };
  auto atMost = [](Integer& Limit, Integer Other) {
    if (Other != 0 && (Limit == 0 || Other < Limit)) Limit = Other;
  };
  atLeast(M.MinWidth, Within.MinWidth);
  atMost(M.MaxWidth, Within.MaxWidth);
  atLeast(M.MinDeviceWidth, Within.MinDeviceWidth);
  atMost(M.MaxDeviceWidth, Within.MaxDeviceWidth);
  M.HasSizeQuery = M.HasSizeQuery || Within.HasSizeQuery;
  WriteMediaQuery(M);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction

TCSSSheetStore::TCSSSheetStore() : Sections(true), Retired(true), OwnMediaSets(true) {}

TCSSSheetStore::~TCSSSheetStore() {
  // Keyframe steps and rules point at media sets: they go first.
  KeyFrames.reset();
  Sections.Clear();
  Retired.Clear();
}

TCSSStyleSheet::TCSSStyleSheet()
    : Main(std::make_unique<TCSSStyleMaps>()), FStore(std::make_shared<TCSSSheetStore>()) {}

TCSSStyleSheet::~TCSSStyleSheet() {
  // The indexes point into the rules: they go before the rules can.
  Main.reset();
  Before.reset();
  After.reset();
  Marker.reset();
  delete FImports.load(std::memory_order_acquire);
}

TCSSStyleMaps& TCSSStyleSheet::MapsFor(TCSSPseudo Pseudo) {
  std::unique_ptr<TCSSStyleMaps>* target = &Main;
  if (Pseudo.Contains(pcBefore))
    target = &Before;
  else if (Pseudo.Contains(pcAfter))
    target = &After;
  else if (Pseudo.Contains(pcMarker))
    target = &Marker;
  if (!*target) *target = std::make_unique<TCSSStyleMaps>();
  return **target;
}

void TCSSStyleSheet::IndexSelector(TCSSSelector* S, Boolean Own, Cardinal KeepOrder) {
  if (!S) return;
  ++SelectorCounter;
  // The built-in sheets number their rules below 10000 and keep those numbers wherever they are taken in.
  const Cardinal order = KeepOrder >= 1 && KeepOrder <= 9999 ? KeepOrder : static_cast<Cardinal>(SelectorCounter);
  if (Own) S->Order = order;
  MapsFor(S->Pseudo).AddSelector(TCSSRuleEntry{S, order, Own});
}

void TCSSStyleSheet::Clear() {
  for (TCSSStyleMaps* m : {Main.get(), Before.get(), After.get(), Marker.get()})
    if (m) m->Clear();
  for (Integer i = SectionCount() - 1; i >= 0; --i) DropSection(i);
  // The keyframe lists stay owned (a sheet that took this one in may still name them) but leave the dictionary,
  // which is what AsString writes from; the head rules go with the rules.
  if (FStore->KeyFrames) FStore->KeyFrames->THtObjectDictionary::Clear();
  FCharset.clear();
  FImportRules.clear();
}

// Takes a rule out of the sheet. While another sheet files this sheet's rules, the rule is kept (retired) so that
// the other sheet's index never points at a freed rule.
void TCSSStyleSheet::DropSection(Integer Index) {
  TObject* rule = FStore->Sections.Extract(FStore->Sections.Get(Index));
  if (FStore.use_count() > 1)
    FStore->Retired.Add(rule);
  else
    delete rule;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading CSS

void TCSSStyleSheet::AddCustomFont(const String& Family, const String& Src) {
  if (!CustomFonts) CustomFonts = std::make_unique<THtObjectDictionary>(0, true, &FontKey);
  auto* font = new TCSSCustomFont(Family, Src, String());
  CustomFonts->Add(font->FamilyName, font);
}

void TCSSStyleSheet::AddVariable(StringView Name, const TCSSTokens& Value) {
  if (!Variables) Variables = std::make_unique<THtObjectDictionary>(0, true, &VariableKey);
  auto* v = new TCSSVariable(Name, Value);
  Variables->Add(v->Name, v);
}

void TCSSStyleSheet::AddRule(std::unique_ptr<TCSSSection> Section, const String& KeyFramesName, Integer SetWeight,
                             Boolean Custom) {
  Section->URL = URL;
  if (Section->Values.empty()) return;
  if (Section->FontFace) {
    String family, src;
    for (const TCSSValue& v : Section->Values) {
      if (v.Tokens.empty()) continue;
      if (v.Name == u"font-family" && v.Tokens[0].Name != u"inherit") family = v.Tokens[0].Name;
      if (v.Name == u"src") src = v.Tokens[0].Name;
    }
    if (!family.empty() && !src.empty()) AddCustomFont(family, src);
    FStore->Sections.Add(Section.release());
    return;
  }
  if (!KeyFramesName.empty()) {
    if (!FStore->KeyFrames) FStore->KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    FStore->KeyFrames->Add(KeyFramesName, Section.release());
    return;
  }
  Section->Custom = Custom;
  for (const TCSSValue& v : Section->Values)
    if (v.Name.size() >= 2 && v.Name[0] == u'-' && v.Name[1] == u'-')
      AddVariable(StringView(v.NameToken.Name).substr(2), v.Tokens);
  TCSSSection* rule = Section.release();
  FStore->Sections.Add(rule);
  for (Integer i = 0; i < rule->Selectors->Count(); ++i) {
    auto* S = static_cast<TCSSSelector*>(rule->Selectors->GetItem(i));
    S->Weight = SetWeight == -1 ? static_cast<Cardinal>(S->Specificity()) : static_cast<Cardinal>(SetWeight);
    IndexSelector(S, true);
  }
}

void TCSSStyleSheet::TakeMediaSet(TCSSMediaSet* M) {
  FStore->OwnMediaSets.Add(M);
  MediaSets.Add(M);
  const bool sized = M->MinWidth != 0 || M->MaxWidth != 0 || M->MinDeviceWidth != 0 || M->MaxDeviceWidth != 0;
  if (M->Media.Raw() != TCSSMediaTypes{cmAll}.Raw() || sized) HasMediaQueries = true;
  if (sized) {
    HasMediaSizeQueries = true;
    M->HasSizeQuery = true;
  }
}

void TCSSStyleSheet::Parse(const String& S, Integer SetWeight, Boolean Custom, const TCSSMediaSet* Within) {
  if (IsBlank(S)) return;
  TCSSParser parser(S, true);
  // The rules already taken point at the parser's media sets: they are taken over however the parse ends. Within
  // an import's media list, each @media block applies only where the list does too.
  auto takeMediaSets = [this, &parser, Within] {
    if (!parser.MediaSets) return;
    for (Integer i = parser.MediaSets->Count() - 1; i >= 0; --i) {
      auto* set = static_cast<TCSSMediaSet*>(parser.MediaSets->Extract(parser.MediaSets->Get(i)));
      if (Within) NarrowMediaSet(*set, *Within);
      TakeMediaSet(set);
    }
  };
  // The rules outside @media of a text imported for some media only share one copy of the import's list.
  TCSSMediaSet* imported = nullptr;
  auto importedMedia = [this, Within, &imported] {
    if (!imported) {
      imported = CopyMediaSet(*Within).release();
      TakeMediaSet(imported);
    }
    return imported;
  };
  // Keyframe steps are filed as read and put in order once, also when the parse ends early.
  auto sortSteps = [this] {
    if (FStore->KeyFrames) FStore->KeyFrames->SortSteps();
  };
  try {
    while (parser.ParseSection()) {
      std::unique_ptr<TCSSSection> section(parser.Section.release());
      if (Within && section->MediaSet == DefaultMediaSet()) section->MediaSet = importedMedia();
      AddRule(std::move(section), parser.KeyFramesName, SetWeight, Custom);
    }
  } catch (...) {
    sortSteps();
    takeMediaSets();
    throw;
  }
  sortSteps();
  const String& importBase = ImportURL.empty() ? URL : ImportURL;
  for (const TCSSImport& imp : parser.Imports) {
    // A base without a folder is a sheet in the reader's own folder: its imports are read from there too.
    const Boolean inFolder = importBase.find_first_of(u"/\\") != String::npos;
    const String address = inFolder ? CombineURL(importBase, imp.URL.Name) : imp.URL.Name;
    // An import's media list travels with its address to whoever fetches it; an import inside an imported text
    // applies only where both lists do.
    std::unique_ptr<TCSSMediaSet> media = ImportMediaSet(imp.Media);
    if (Within) {
      if (media)
        NarrowMediaSet(*media, *Within);
      else
        media = CopyMediaSet(*Within);
    }
    TCSSMediaSet* kept = media.get();
    if (media) FStore->OwnMediaSets.Add(media.release());
    Imports().AddObject(address, kept);
    AppendImportRule(FImportRules, address, imp.Media);
    FImportRules += u"\r\n";
  }
  if (!parser.Charset.empty()) FCharset = parser.Charset;
  takeMediaSets();
}

void TCSSStyleSheet::ParseValues(const String& S, Integer SetWeight) {
  if (IsBlank(S)) return;
  TCSSParser parser(S, true);
  parser.Section = std::make_unique<TCSSSection>(true);
  parser.ParseDeclarations();
  std::unique_ptr<TCSSSection> rule(parser.Section.release());
  rule->MediaSet = DefaultMediaSet();
  rule->URL = URL;
  rule->Compile();
  auto* sel = new TCSSSelector(nullptr);
  sel->Tag = u"*";
  sel->AnyTag = true;
  sel->Compile();
  sel->Weight = SetWeight == -1 ? static_cast<Cardinal>(sel->Specificity()) : static_cast<Cardinal>(SetWeight);
  rule->AddSelector(sel);
  if (rule->Values.empty() && !(rule->FCalcValues && rule->FCalcValues->Count() > 0)) return;
  TCSSSection* r = rule.release();
  FStore->Sections.Add(r);
  IndexSelector(sel, true);
}

void TCSSStyleSheet::AddInlineValue(const String& PropName, const String& PropValue) {
  if (SectionCount() == 0 || !FindCSSProperty(LowerCase(PropName))) return;
  TCSSSection* rule = Section(0);
  TCSSValue v;
  v.NameToken.CType = ctIdent;
  v.NameToken.Name = PropName;
  TCSSTokenizer tk(PropValue, true);
  tk.Next();
  if (tk.Token.CType == ctUnknown) return;
  v.Tokens.push_back(tk.Token);
  v.Section = rule;
  if (!InitCSSValue(v, rule)) return;
  rule->AddValue(std::move(v));
  // The cascade reads the compiled declarations: without this the new one would never take effect.
  rule->Compile();
}

void TCSSStyleSheet::Assign(const TCSSStyleSheet& Source) {
  if (&Source == this) return;
  for (Integer i = 0; i < Source.SectionCount(); ++i) {
    TCSSSection* rule = Source.Section(i);
    if (rule->FontFace) continue;
    for (Integer j = 0; j < rule->Selectors->Count(); ++j) {
      auto* S = static_cast<TCSSSelector*>(rule->Selectors->GetItem(j));
      IndexSelector(S, false, S->Order);
    }
  }
  if (Source.HasMediaQueries) {
    HasMediaQueries = true;
    for (Integer i = Source.MediaSets.Count() - 1; i >= 0; --i) MediaSets.Add(Source.MediaSets.Get(i));
    if (Source.HasMediaSizeQueries) HasMediaSizeQueries = true;
  }
  if (Source.CustomFonts) {
    Integer pos = 0;
    while (TObject* o = Source.CustomFonts->GetNext(pos)) {
      const auto* f = static_cast<const TCSSCustomFont*>(o);
      AddCustomFont(f->FamilyName, f->Src);
    }
  }
  if (const TCSSKeyFrameMap* frames = Source.KeyFrames()) {
    if (!FStore->KeyFrames) FStore->KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    Integer pos = 0;
    while (TObject* o = frames->GetNext(pos)) {
      auto* list = static_cast<TCSSKeyFrameList*>(o);
      FStore->KeyFrames->THtObjectDictionary::Add(list->Name, list);
    }
  }
  if (Source.Variables) {
    Integer pos = 0;
    while (TObject* o = Source.Variables->GetNext(pos)) {
      const auto* v = static_cast<const TCSSVariable*>(o);
      AddVariable(v->Name, v->Value);
    }
  }
  // The rules, media sets and keyframe lists taken in live as long as this sheet, whatever becomes of Source.
  auto keep = [this](const std::shared_ptr<TCSSSheetStore>& store) {
    if (store != FStore && std::find(FMerged.begin(), FMerged.end(), store) == FMerged.end()) FMerged.push_back(store);
  };
  keep(Source.FStore);
  for (const auto& store : Source.FMerged) keep(store);
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

void TCSSStyleSheet::ClearSection(const String& Selector) {
  for (Integer i = 0; i < SectionCount();) {
    TCSSSection* rule = Section(i);
    const auto* first = static_cast<const TCSSSelector*>(rule->Selectors->GetItem(0));
    String text;
    if (first) SelectorAsString(first, text);
    if (!first || text != Selector) {
      ++i;
      continue;
    }
    while (!rule->Values.empty()) rule->DeleteValue(rule->Values.Count() - 1);
    for (TCSSStyleMaps* m : {Main.get(), Before.get(), After.get(), Marker.get()})
      if (m) m->RemoveSection(rule);
    // Computed styles may hold the rule's declarations until the next style pass: the rule is kept (retired), as
    // declarations edited out of a rule are, rather than freed under them.
    FStore->Retired.Add(FStore->Sections.Extract(rule));
  }
}

void TCSSStyleSheet::RemoveProperty(const String& PropName) {
  for (Integer i = 0; i < SectionCount(); ++i) {
    TCSSSection* rule = Section(i);
    for (Integer j = 0; j < rule->Values.Count();) {
      if (SameText(rule->Values[j].NameToken.Name, PropName))
        rule->DeleteValue(j);
      else
        ++j;
    }
  }
}

void TCSSStyleSheet::Minify() {
  for (Integer i = 0; i < SectionCount(); ++i) Section(i)->Minify();
}

// ---------------------------------------------------------------------------------------------------------------
// Queries and output

TStringList& TCSSStyleSheet::Imports() {
  TStringList* list = FImports.load(std::memory_order_acquire);
  if (list) return *list;
  // Two threads may ask at once: the list of the first to set it is the list; the other frees its own.
  auto made = std::make_unique<TStringList>();
  if (FImports.compare_exchange_strong(list, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *made.release();
  return *list;
}

TCSSTokens TCSSStyleSheet::ValuebyName(StringView PropName) const {
  return SectionCount() > 0 ? Section(0)->ValuebyName(PropName) : TCSSTokens();
}

void TCSSStyleSheet::GetAllClasses(TStringList& L) const {
  for (const TCSSStyleMaps* m : {Main.get(), Before.get(), After.get()})
    if (m) m->CollectClasses(L);
}

void TCSSStyleSheet::GetAllIds(TStringList& L) const {
  for (const TCSSStyleMaps* m : {Main.get(), Before.get(), After.get()})
    if (m) m->CollectIds(L);
}

namespace {

// The sheet's own @keyframes blocks, in the order their names first came, each step rule once and in source order
// (the steps of two blocks of one name make one list, which one block writes). The name goes through the identifier
// writer, so that no text in it can end the header.
void AppendKeyFrames(TFastString& FS, const TCSSKeyFrameMap& Frames) {
  const THtObjectList& owned = *Frames.Owned;
  std::unordered_map<const TObject*, Integer> position;
  for (Integer i = 0; i < owned.Count(); ++i) position.emplace(owned.Get(i), i);
  std::vector<std::pair<Integer, const TCSSSection*>> steps;
  for (Integer i = 0; i < owned.Count(); ++i) {
    if (!Is<TIDList>(owned.Get(i))) continue;
    const auto* list = static_cast<const TCSSKeyFrameList*>(owned.Get(i));
    // A list that Clear took out of the sheet is still owned but no longer the sheet's.
    if (Frames.Find(list->Name) != list) continue;
    steps.clear();
    for (Integer k = 0; k < list->Count(); ++k) {
      const auto* step = static_cast<const TCSSSection*>(list->GetObject(k));
      const auto at = position.find(step);
      if (step && at != position.end()) steps.emplace_back(at->second, step);
    }
    if (steps.empty()) continue;
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    String header = u"@keyframes ";
    AppendIdentText(header, list->Name);
    FS.Add(header);
    FS.Add(u" {\r\n");
    for (const auto& step : steps) {
      FS.Add(step.second->AsString());
      FS.Add(u"\r\n");
    }
    FS.Add(u"}\r\n");
  }
}

}  // namespace

String TCSSStyleSheet::AsString() const {
  TFastString fs;
  if (!FCharset.empty()) {
    String line = u"@charset ";
    AppendQuotedString(line, FCharset);
    fs.Add(line);
    fs.Add(u";\r\n");
  }
  fs.Add(FImportRules);
  const TCSSMediaSet* current = nullptr;
  bool open = false;
  for (Integer i = 0; i < SectionCount(); ++i) {
    const TCSSSection* rule = Section(i);
    if (i == 0 || rule->MediaSet != current) {
      if (open) fs.Add(u"}\r\n");
      open = false;
      current = rule->MediaSet;
      const String query = current ? MediaQueryText(*current) : String();
      if (!query.empty()) {
        fs.Add(u"@media ");
        fs.Add(query);
        fs.Add(u" {\r\n");
        open = true;
      }
    }
    fs.Add(rule->AsString());
    fs.Add(u"\r\n");
  }
  if (open) fs.Add(u"}\r\n");
  if (FStore->KeyFrames) AppendKeyFrames(fs, *FStore->KeyFrames);
  return fs.AsString();
}

String TCSSStyleSheet::AsInlineString() const {
  std::vector<const TCSSSection*> rules;
  auto gather = [&rules](const TCSSRuleList* list) {
    if (!list) return;
    for (const TCSSRuleEntry& e : list->Items) {
      const TCSSSection* r = FirstSection(e.Selector);
      if (r && std::find(rules.begin(), rules.end(), r) == rules.end()) rules.push_back(r);
    }
  };
  auto walk = [&gather](const TCSSStyleMap* m) {
    if (m) m->ForEachList(gather);
  };
  if (Main) {
    walk(Main->TagMap.get());
    walk(Main->IdMap.get());
    walk(Main->PseudoMap.get());
    walk(Main->ClassMap.get());
    walk(Main->OtherMap.get());
  }
  String s;
  for (const TCSSSection* r : rules) s += r->AsInlineString();
  return Trim(s);
}

// ---------------------------------------------------------------------------------------------------------------
// Light to dark

namespace {

struct THsl {
  double h = 0, s = 0, l = 0;
};

THsl ToHsl(Cardinal Color) {
  const double r = ((Color >> 16) & 0xFF) / 255.0, g = ((Color >> 8) & 0xFF) / 255.0, b = (Color & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THsl c;
  c.l = (mx + mn) / 2;
  if (mx == mn) return c;
  const double d = mx - mn;
  c.s = c.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r)
    c.h = (g - b) / d;
  else if (mx == g)
    c.h = (b - r) / d + 2;
  else
    c.h = (r - g) / d + 4;
  c.h /= 6;
  if (c.h < 0) c.h += 1;
  return c;
}

Cardinal Channel(double v) { return static_cast<Cardinal>(Round(std::clamp(v, 0.0, 1.0) * 255)); }

double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

Cardinal FromHsl(const THsl& c) {
  double r, g, b;
  if (c.s == 0) {
    r = g = b = std::clamp(c.l, 0.0, 1.0);
  } else {
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    r = HueToChannel(p, q, c.h + 1.0 / 3);
    g = HueToChannel(p, q, c.h);
    b = HueToChannel(p, q, c.h - 1.0 / 3);
  }
  return (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

void SetHashColor(TCSSToken& T, Cardinal Color) {
  T.CType = ctHash;
  T.Color = Color;
  T.Name = ColorToHex6(Color);
}

void ForegroundRule(TCSSToken& T, Cardinal Color) {
  THsl c = ToHsl(Color);
  c.l = std::min(std::min(std::max(1.1 - c.l, 0.6), 1.0), 0.95);
  c.s = std::min(c.s, 0.7);
  SetHashColor(T, (Color & 0xFF000000u) | FromHsl(c));
}

void BackgroundRule(TCSSToken& T, Cardinal Color) {
  THsl c = ToHsl(Color);
  if (c.l > 0.9) {
    T.CType = ctIdent;
    T.Name = u"transparent";
    T.Color = 0;
    return;
  }
  c.l = std::max(1 - c.l, 0.15);
  SetHashColor(T, (Color & 0xFF000000u) | FromHsl(c));
}

// The colour a token names: a hash token's stored value, or a colour name (opaque). Other tokens (keywords such
// as inherit, functions whose arguments follow as tokens of their own) name none that could be rewritten alone.
bool TokenColor(const TCSSToken& T, Cardinal& Color) {
  if (T.CType == ctHash) {
    Color = T.Color;
    return true;
  }
  if (T.CType == ctIdent) {
    const Cardinal named = ColorNameToARGB(LowerCase(T.Name));
    if (named != 0) {
      Color = named | 0xFF000000u;
      return true;
    }
  }
  return false;
}

}  // namespace

void TCSSStyleSheet::ConvertLighttoDark() {
  for (Integer i = 0; i < SectionCount(); ++i) {
    TCSSSection* rule = Section(i);
    bool changed = false;
    for (TCSSValue& v : rule->Values) {
      if (v.Tokens.empty()) continue;
      TCSSToken& first = v.Tokens[0];
      Cardinal color = 0;
      switch (v.PropID()) {
        case cspColor:
        case cspBorderColor:
        case cspBorderTopColor:
        case cspBorderRightColor:
        case cspBorderBottomColor:
        case cspBorderLeftColor:
          if (TokenColor(first, color)) {
            ForegroundRule(first, color);
            changed = true;
          }
          break;
        case cspBackgroundColor:
          if (TokenColor(first, color)) {
            BackgroundRule(first, color);
            changed = true;
          }
          break;
        case cspBackground:
          if (v.Tokens.size() == 1) {
            if (first.Name != u"none" && first.Name != u"transparent" && TokenColor(first, color)) {
              BackgroundRule(first, color);
              changed = true;
            }
          } else {
            for (TCSSToken& t : v.Tokens)
              if ((t.CType == ctHash || t.CType == ctIdent) && TokenColor(t, color)) {
                BackgroundRule(t, color);
                changed = true;
              }
          }
          break;
        default:
          break;
      }
    }
    if (changed) rule->Compile();
  }
}

String TCSSStyleSheet::LighttoDark(const String& S) {
  TCSSStyleSheet sheet;
  sheet.Parse(S, -1);
  sheet.ConvertLighttoDark();
  return sheet.AsString();
}

}  // namespace ht

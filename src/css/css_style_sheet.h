// Style sheets and the cascade lookup. A sheet owns the rules the parser reads, files every selector in hash indexes
// (by id, tag, first class, attribute text and first pseudo-class) with its weight and rule-order number, and keeps
// the sheet-wide extras (keyframes, fonts, imports, media sets, custom properties). For one element the lookup
// visits only the index lists the element can satisfy, tests each candidate's chain and hands the declarations of
// the matches, weighted, to a TCSSWeightList that the computed style applies.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_keyframes.h"
#include "css/css_selectors.h"
#include "css/css_values.h"
#include "base/dictionary.h"
#include "base/object_list.h"
#include "platform/rtl/string_list.h"

namespace ht {

class THtNode;
class TCSSStyleSheet;
class TCSSCustomFont;

// --- The node's side of the cascade ---------------------------------------------------------------------------------
// Where the lookup gets a node's state (its pseudo-classes, as far as Wanted asks): by default NodePseudoState, the
// current set a styled node's style keeps, or the structural states of a plain node. Tests may put a routine of
// their own here. A node's classes come from NodeClasses (css_selectors.h).
extern TCSSNodeStateProc CSSNodeStateProc;

// --- Weights ------------------------------------------------------------------------------------------------------
// The weight of every declaration of an element's inline sheet, and of the current keyframe step of an animation.
constexpr Cardinal CSSInlineWeight = 0xFF000000u;
// Or-ed into a selector's weight for an important declaration.
constexpr Cardinal CSSImportantWeight = 0xFF000000u;

// One declaration that applies to an element, with its cascade weight and rule-order number.
struct TCSSWeightItem {
  Cardinal Weight = 0;
  Cardinal Order = 0;
  PCSSValue Value = nullptr;
};

// The declarations that apply to one element, ascending by weight and, within one weight, by rule order: the last
// entry for a property wins.
class TCSSWeightList : public TObject {
 public:
  // Inserts after the entries of equal weight whose order is not greater; an equal entry holding the same
  // declaration among those makes the call change nothing.
  void AddValue(Cardinal Weight, Cardinal Order, PCSSValue Value);
  void Clear() {
    FItems.clear();
    FSorted = 0;
  }
  Integer Count() const { return static_cast<Integer>(Settled().size()); }
  const TCSSWeightItem& Items(Integer Index) const { return Settled()[static_cast<size_t>(Index)]; }
  const TCSSWeightItem& operator[](Integer Index) const { return Items(Index); }
  PCSSValue Value(Integer Index) const { return Items(Index).Value; }
  auto begin() const { return Settled().begin(); }
  auto end() const { return Settled().end(); }

 private:
  // Entries arriving out of order are appended and put in place at the next read, all at once: an element that
  // thousands of rules match costs a sort, not an insertion into the middle per rule. Reading may thus write: a
  // list is read on one thread at a time, as it is filled.
  const std::vector<TCSSWeightItem>& Settled() const {
    if (FSorted != FItems.size()) Settle();
    return FItems;
  }
  void Settle() const;
  mutable std::vector<TCSSWeightItem> FItems;
  mutable size_t FSorted = 0;  // FItems[0, FSorted) is in order and free of repeats
};

// --- Rule indexes ---------------------------------------------------------------------------------------------------
// One filed selector. The rule-order number belongs to the filing sheet: a sheet that takes in another sheet's rules
// numbers them in its own index and leaves the selector objects, and so the other sheets' cascades, alone.
struct TCSSRuleEntry {
  TCSSSelector* Selector = nullptr;
  Cardinal Order = 0;
  Boolean Own = false;  // the rule belongs to the filing sheet (only such rules take in merged declarations)
};

// The selectors filed under one key, in filing order.
class TCSSRuleList : public TObject {
 public:
  explicit TCSSRuleList(StringView AKey = {}) : Key(AKey) {}
  String Key;
  std::vector<TCSSRuleEntry> Items;

  Integer Count() const { return static_cast<Integer>(Items.size()); }
  const TCSSRuleEntry& operator[](Integer Index) const { return Items[static_cast<size_t>(Index)]; }
  // Files S, or merges its rule's declarations into the first rule of the list when that rule belongs to the same
  // sheet and weighs the same (how the style attribute and the virtual style of an element end up in one rule).
  void AddMerged(const TCSSRuleEntry& Entry);
};

struct TPseudoMapRec {
  TCSSPseudoClass PseudoClass = pcNone;
  std::unique_ptr<TCSSRuleList> Selectors;
};
using TPseudoMap = std::vector<TPseudoMapRec>;

// One index: rule lists by key (RSHash, then the text), or, for the pseudo-class index, by the compound's first
// pseudo-class in order of first use.
class TCSSStyleMap : public THtObjectDictionary {
 public:
  explicit TCSSStyleMap(Boolean AIsPseudo = false);
  ~TCSSStyleMap() override;

  Boolean IsPseudo;
  TPseudoMap PseudoLists;
  TCSSPseudo PseudoUnion;  // the Pseudo sets of every selector in PseudoLists, together

  void AddSelector(StringView Key, const TCSSRuleEntry& Entry, Boolean Front, TCSSPseudoClass PseudoClass);
  void Clear();
  Integer ListCount() const;
  // The list at a position (slot order for a dictionary index); nil past the end.
  TCSSRuleList* ListAt(Integer Index) const;
  // The list under a key whose hash (RSHash) the caller already has; nil when none.
  TCSSRuleList* FindList(Integer AHash, StringView Key) const {
    const Integer S = IndexOfKey(AHash, Key);
    return S >= 0 ? static_cast<TCSSRuleList*>(Items(S).Obj) : nullptr;
  }
  TCSSRuleList* FindList(StringView Key) const { return FindList(RSHash(Key), Key); }
  // Calls Proc for every list, in ListAt order.
  template <class TProc>
  void ForEachList(TProc&& Proc) const {
    for (const TPseudoMapRec& r : PseudoLists) Proc(static_cast<const TCSSRuleList*>(r.Selectors.get()));
    for (Integer slot = 0; slot <= Mask(); ++slot)
      if (SlotUsed(slot)) Proc(static_cast<const TCSSRuleList*>(Items(slot).Obj));
  }
  void RemoveSection(const TCSSSection* Section);
  void CollectClasses(TStringList& L) const;
  void CollectIds(TStringList& L) const;
};

// The five indexes of one sheet for one target: the element, ::before, ::after or ::marker.
class TCSSStyleMaps : public TObject {
 public:
  TCSSStyleMaps();
  ~TCSSStyleMaps() override;

  std::unique_ptr<TCSSStyleMap> IdMap;
  std::unique_ptr<TCSSStyleMap> TagMap;
  std::unique_ptr<TCSSStyleMap> ClassMap;
  std::unique_ptr<TCSSStyleMap> OtherMap;
  std::unique_ptr<TCSSStyleMap> PseudoMap;

  // Files by the rightmost compound: tag (or "*"), else id, else first class, else attribute text, else first
  // pseudo-class; a compound that holds only a pseudo-element (a bare ::before) goes under "*".
  void AddSelector(const TCSSRuleEntry& Entry);
  void Clear();
  void RemoveSection(const TCSSSection* Section);
  void CollectClasses(TStringList& L) const;
  void CollectIds(TStringList& L) const;
  // The "*" list of TagMap; nil when none.
  TCSSRuleList* AnyList() const;

  // The lists of OtherMap by the lower-cased name of their first attribute condition: an element can satisfy such
  // a list only when it has that attribute, so the lookup visits only the groups of the element's own attributes.
  // A list whose first condition tests absence ("!=") or names nothing may match without it: those are in
  // AttrAlways.
  // A list whose first condition asks for one exact value ([title="x"]) is filed under that value too, so that n
  // such rules over n elements cost a lookup per attribute and not n tests.
  struct TAttrGroup {
    String Name;
    Integer Hash = 0;  // RSHash of Name, as attribute names keep it (THtName::LowerHash)
    std::vector<const TCSSRuleList*> Lists;
    std::unordered_map<String, std::vector<const TCSSRuleList*>> ByValue;  // by the lower-cased value
  };
  std::vector<TAttrGroup> AttrGroups;
  std::unordered_multimap<Integer, size_t> AttrGroupsByHash;  // the places in AttrGroups by Hash
  std::vector<const TCSSRuleList*> AttrAlways;

 private:
  void GroupAttrList(const TCSSRuleList* List, const TCSSSelector& S);
};

// --- The sheet ------------------------------------------------------------------------------------------------------
// A custom property: its name without the leading "--" and its value as declared.
class TCSSVariable : public TObject {
 public:
  TCSSVariable(StringView AName, const TCSSTokens& AValue) : Name(AName), Value(AValue) {}
  String Name;
  TCSSTokens Value;
};

// What a sheet's rules need to stay alive: the rules themselves, rules taken out while another sheet still files
// them, the media sets the sheet read and its keyframe steps. A sheet that takes in another sheet's rules holds that
// sheet's store, so the rules live as long as any sheet files them.
struct TCSSSheetStore {
  TCSSSheetStore();
  ~TCSSSheetStore();
  THtObjectList Sections;       // the rules, in source order; owning
  THtObjectList Retired;        // removed rules that merged sheets may still file; owning
  THtObjectList OwnMediaSets;   // owning
  std::unique_ptr<TCSSKeyFrameMap> KeyFrames;
};

class TCSSStyleSheet : public TObject {
  HT_DECLARE_CLASS(TCSSStyleSheet, TObject)

 public:
  TCSSStyleSheet();
  ~TCSSStyleSheet() override;
  TCSSStyleSheet(const TCSSStyleSheet&) = delete;
  TCSSStyleSheet& operator=(const TCSSStyleSheet&) = delete;

  // The rules (TCSSSection) in source order; keyframe steps are not among them, @font-face rules are.
  const THtObjectList& Sections() const { return FStore->Sections; }
  TCSSSection* Section(Integer Index) const { return static_cast<TCSSSection*>(FStore->Sections.Get(Index)); }
  Integer SectionCount() const { return FStore->Sections.Count(); }

  String Key;  // the text under which a cache of inline sheets shares this sheet
  std::unique_ptr<TCSSStyleMaps> Main;
  std::unique_ptr<TCSSStyleMaps> Before;
  std::unique_ptr<TCSSStyleMaps> After;
  std::unique_ptr<TCSSStyleMaps> Marker;
  std::unique_ptr<THtObjectDictionary> CustomFonts;  // TCSSCustomFont by lower-cased family; made on first use
  Boolean HasMediaQueries = false;
  Boolean HasMediaSizeQueries = false;
  std::atomic<Integer> RefCounter{0};  // extra holders of a shared sheet; changed atomically by its users
  Integer SelectorCounter = 10000;     // rule-order counter
  String URL;                          // base address: resolves @import and is copied into every rule
  // When set, resolves @import instead of URL: a sheet that names its imports the way its reader fetches them (a
  // linked sheet's are fetched by addresses relative to the page) while its rules keep its whole address.
  String ImportURL;
  THtObjectList MediaSets{false};      // every media set in force: its own and those taken in by Assign
  std::unique_ptr<THtObjectDictionary> Variables;  // TCSSVariable by name; made on first custom property

  // The keyframe lookup (nil before the first @keyframes rule or merged keyframes).
  TCSSKeyFrameMap* KeyFrames() const { return FStore->KeyFrames.get(); }
  const THtObjectList& OwnMediaSets() const { return FStore->OwnMediaSets; }

  // Empties the indexes, frees the rules and empties the keyframe lookup; imports, fonts, media sets, custom
  // properties and the counter stay.
  void Clear();

  // Adds the rules of a style sheet text. SetWeight -1 weighs every selector by its specificity; any other value is
  // every selector's weight. Custom is stored in every ordinary rule. Within, when given, is the media list of the
  // @import that named the text: its rules, its @media blocks and its own imports apply only where that list does.
  void Parse(const String& S, Integer SetWeight = -1, Boolean Custom = false, const TCSSMediaSet* Within = nullptr);
  // Adds one rule holding a bare declaration list (a style attribute) under the universal selector.
  void ParseValues(const String& S, Integer SetWeight = -1);
  // Appends one declaration (the first token of PropValue) to the first rule; unknown property names are ignored.
  void AddInlineValue(const String& PropName, const String& PropValue);
  // Takes the rules of Source into this sheet's indexes (sharing them), with its media sets, fonts, keyframes and
  // custom properties. Source's rules stay alive while this sheet lives, whatever becomes of Source.
  void Assign(const TCSSStyleSheet& Source);

  // Removes every rule whose first selector, written as text, equals Selector exactly.
  void ClearSection(const String& Selector);
  // Removes every declaration whose written name equals PropName without regard to case.
  void RemoveProperty(const String& PropName);
  void Minify();
  // Rewrites the colours of the sheet for a dark background.
  void ConvertLighttoDark();
  static String LighttoDark(const String& S);

  // The addresses of the @import rules read, in order. The object of an import with a media list is that list as a
  // TCSSMediaSet, owned by the sheet (kept while any sheet that took this one in lives); nil applies everywhere.
  TStringList& Imports();
  TCSSTokens ValuebyName(StringView PropName) const;
  void GetAllClasses(TStringList& L) const;
  void GetAllIds(TStringList& L) const;
  // The sheet as CSS: its @charset and @import rules, its rules in source order inside their @media blocks, then its
  // own @keyframes blocks (not those taken in by Assign, whose rules it does not write either).
  String AsString() const;
  String AsInlineString() const;

  // Files one selector of one of this sheet's rules.
  void IndexSelector(TCSSSelector* S) { IndexSelector(S, true); }
  void AddVariable(StringView Name, const TCSSTokens& Value);

  // --- The cascade lookup ---
  // Adds to WL the declarations of every rule of Map that matches E. APseudo is 0 for the element itself, else the
  // bit of the pseudo-element (pcBefore, pcAfter or pcMarker). Which @media rules take part was settled by
  // TestMediaSets; the media arguments are not consulted. Pass, when given, is the match pass the chains share
  // (see TCSSMatchPass): a walk styling many elements of a tree that does not change meanwhile gives one.
  void GetElementSelectors(THtNode* E, TCSSWeightList& WL, const TCSSStyleMaps* Map, TCSSPseudo APseudo,
                           TCSSMedia AMedia = cmScreen, Integer AMediaWidth = 0, Integer AMediaDeviceWidth = 0,
                           TCSSMatchPass* Pass = nullptr) const;
  // Adds the declarations of the sheet's first universal rule (an element's inline sheet).
  void GetAllSelectors(TCSSWeightList& WL) const;
  // The whole chain of S against E; every node's state is its own current set plus Pseudo.
  static Boolean TestElement(THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo);
  static Boolean TestElement(THtNode* E, const TCSSSelector* S, TCSSPseudo Pseudo, TCSSMatchPass* Pass);
  // Or-s into APseudo the pseudo-element bits for which this sheet has a rule that may apply to E.
  void GetElementPseudoClasses(THtNode* E, TCSSPseudo& APseudo) const;
  // Recomputes which media sets are active for the medium and widths; True when any changed.
  Boolean TestMediaSets(TCSSMedia M, Integer AMediaWidth, Integer AMediaDeviceWidth);
  // Whether the rules of a media set take part in this sheet's cascade.
  Boolean MediaSetActive(const TCSSMediaSet* M) const;
  void GetAnimationSteps(StringView KeyFramesName, TCSSAnimationSteps& Steps) const;
  void GetAnimationSelectors(StringView KeyFramesName, Integer FrameIndex, TCSSWeightList& WL) const;

 private:
  void IndexSelector(TCSSSelector* S, Boolean Own, Cardinal KeepOrder = 0);
  TCSSStyleMaps& MapsFor(TCSSPseudo Pseudo);
  void AddRule(std::unique_ptr<TCSSSection> Section, const String& KeyFramesName, Integer SetWeight, Boolean Custom);
  void TakeMediaSet(TCSSMediaSet* M);
  void DropSection(Integer Index);
  void AddCustomFont(const String& Family, const String& Src);

  std::shared_ptr<TCSSSheetStore> FStore;
  std::vector<std::shared_ptr<TCSSSheetStore>> FMerged;  // stores of the sheets taken in by Assign
  // Made on first use, also by readers of a sheet that documents on several threads share: set once, atomically,
  // and freed with the sheet.
  std::atomic<TStringList*> FImports{nullptr};
  String FCharset;      // the last @charset read
  String FImportRules;  // the @import rules read, written again by AsString
  std::vector<const TCSSMediaSet*> FInactive;  // sorted; the media sets whose rules sit out here
};

}  // namespace ht

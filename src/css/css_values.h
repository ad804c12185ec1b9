// Declarations (TCSSValue), rules (TCSSSection) with their compiled longhands, selector lists and media sets.
#pragma once

#include <memory>
#include <vector>

#include "base/small_blocks.h"
#include "css/css_measure.h"
#include "css/css_properties.h"
#include "css/css_tokenizer.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/set.h"

namespace ht {

class TBaseElementStyle;
class THtObjectList;
class TCSSSection;
struct TCSSValue;

using PCSSValue = TCSSValue*;

// An apply routine moves a declaration's value into a computed style.
using TCSSApplyProc = void (*)(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);

// The routines a declaration can carry; the computed style implements them (css_computed_style.cpp).
// Declarations compare Apply against these.
void DispatchApplyValue(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
void ApplyBackground(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
void ApplyDisplay(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
void ApplyFontWeight(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);
void ApplyWhiteSpace(TBaseElementStyle* Style, TCSSValue& V, TCSSTokenSequence& Seq);

// Special values kept in the colour cell of a declaration's first token.
constexpr Cardinal CSSInheritValue = 888;
constexpr Cardinal CSSUnknownKeyword = 999;

// CSS text writers that every reader reads back as what was written: an identifier (a hash name may begin with a
// digit when DigitsFirst), a quoted string, a url() with a quoted address, and one token of its kind.
void AppendIdentText(String& Out, const String& Text, bool DigitsFirst = false);
void AppendQuotedString(String& Out, const String& Text);
void AppendURL(String& Out, const String& Text);
void AppendTokenText(String& Out, const TCSSToken& Token);

// One declaration. Each lives in a block of its own (the lists below keep pointers stable), taken from the
// small-block pool.
struct TCSSValue : TPooled {
  String Name;                      // the property name with A-Z lower-cased
  TCSSPropRec* PropRec = nullptr;   // the table row, or the "unknown" row
  TCSSToken NameToken;              // the name as written
  TCSSTokens Tokens;                // the value tokens
  Boolean Important = false;
  Boolean Prefixed = false;
  Boolean Inherit = false;
  TCSSApplyProc Apply = nullptr;
  TMeasure Measure;
  TMeasure Measure2;
  TCSSSection* Section = nullptr;   // nil for longhands made by shorthand expansion
  // The value holds a var() call: it is checked, and a shorthand expanded, only once the call is replaced on each
  // element.
  Boolean HasVar = false;

  // The declaration as CSS text ("name:value;").
  String AsString() const;
  // The same text appended to Out.
  void AppendText(String& Out) const;
  // A hash of the value tokens' texts that changes with their order; 0 without tokens.
  Cardinal TokensHash() const;
  // The property id (cspUnknown without a row).
  TCSSProperty PropID() const { return PropRec ? PropRec->ID : cspUnknown; }
  // The colour cell of the first value token (0 without tokens).
  Cardinal FirstColor() const { return Tokens.empty() ? 0 : Tokens[0].Color; }
};

// A list of declarations whose items never move: a pointer to one stays valid while it is in the list, whatever is
// added or removed around it.
class TCSSValues {
 public:
  TCSSValues() = default;
  TCSSValues(const TCSSValues&) = delete;
  TCSSValues& operator=(const TCSSValues&) = delete;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  size_t size() const { return FItems.size(); }
  bool empty() const { return FItems.empty(); }
  TCSSValue& operator[](Integer Index) { return *FItems[static_cast<size_t>(Index)]; }
  const TCSSValue& operator[](Integer Index) const { return *FItems[static_cast<size_t>(Index)]; }
  TCSSValue& Last() { return *FItems.back(); }

  TCSSValue& Add(const TCSSValue& V);
  TCSSValue& Add(TCSSValue&& V);
  // Room for Count items in all, so that a list filled in one go grows once (the items themselves never move).
  void Reserve(size_t Count) { FItems.reserve(Count); }
  // Removes the item and hands it back (its storage is not freed).
  std::unique_ptr<TCSSValue> Extract(Integer Index);
  std::unique_ptr<TCSSValue> ExtractLast();
  std::vector<std::unique_ptr<TCSSValue>> ExtractAll();
  // Removes the items whose flag is set (by position; positions past the flags stay) and hands them back; the
  // others keep their order.
  std::vector<std::unique_ptr<TCSSValue>> ExtractMarked(const std::vector<bool>& Marked);

  template <class It>
  struct TIterator {
    It I;
    auto& operator*() const { return **I; }
    TIterator& operator++() {
      ++I;
      return *this;
    }
    bool operator!=(const TIterator& o) const { return I != o.I; }
  };
  auto begin() { return TIterator<decltype(FItems.begin())>{FItems.begin()}; }
  auto end() { return TIterator<decltype(FItems.begin())>{FItems.end()}; }
  auto begin() const { return TIterator<decltype(FItems.cbegin())>{FItems.cbegin()}; }
  auto end() const { return TIterator<decltype(FItems.cbegin())>{FItems.cend()}; }

 private:
  std::vector<std::unique_ptr<TCSSValue>> FItems;
};

// A private copy of the tokens of a calc() declaration; measures point into it while the rule lives.
class TCSSCalcValueObject : public TObject {
 public:
  TCSSTokens Tokens;
};

// What a rule and its selector lists need of a selector; the selector class derives from it.
class TCSSSelectorBase : public TObject {
 public:
  TCSSSection* Section = nullptr;
  Cardinal Weight = 0;
  // The selector as CSS text.
  virtual String AsString() const { return String(); }
  // The same text appended to Out.
  virtual void AppendText(String& Out) const { Out += AsString(); }
};

class TCSSSelectors : public TObject {
 public:
  explicit TCSSSelectors(Boolean AOwnsObjects);
  ~TCSSSelectors() override;

  Integer Count() const;
  TCSSSelectorBase* GetItem(Integer Index) const;
  TCSSSelectorBase* operator[](Integer Index) const { return GetItem(Index); }
  Integer Add(TCSSSelectorBase* S);
  // Files S, merging its rule's declarations into the rule of the first selector when their weights are equal.
  void AddMerged(TCSSSelectorBase* S);
  THtObjectList& List() { return *FList; }

  String Key;
  Integer StartPos = 0;
  Integer EndPos = 0;

 private:
  std::unique_ptr<THtObjectList> FList;
};

HT_ENUM(TCSSMedia, cmAll, cmAural, cmBraille, cmHandheld, cmPrint, cmProjection, cmScreen, cmTV, cmUnknown)
using TCSSMediaTypes = TSet<TCSSMedia, Word>;

class TCSSMediaSet : public TObject {
 public:
  TCSSMediaTypes Media;
  Integer MinWidth = 0;
  Integer MaxWidth = 0;
  Integer MinDeviceWidth = 0;
  Integer MaxDeviceWidth = 0;
  Boolean HasSizeQuery = false;
  Boolean Inactive = false;
  TCSSTokens Tokens;

  Boolean ReadToken(TCSSTokenizer& ATokenizer);
  String AsString() const;
  Boolean Matches(TCSSMedia AMedia, Integer AWidth, Integer ADeviceWidth) const;
};

// One rule.
class TCSSSection : public TObject {
 public:
  explicit TCSSSection(Boolean AOwnsSelectors);
  ~TCSSSection() override;

  std::unique_ptr<THtObjectList> FCalcValues;  // of TCSSCalcValueObject, made on first use
  std::unique_ptr<TCSSSelectors> Selectors;
  TCSSValues Values;
  TCSSValues CompiledValues;
  Integer BlockStartPos = 0;
  Integer BlockEndPos = 0;
  Boolean Custom = false;
  Boolean FontFace = false;
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  String URL;

  void AddSelector(TCSSSelectorBase* S);
  // Appends a copy of V belonging to this rule; CompiledValues is not rebuilt.
  TCSSValue& AddValue(const TCSSValue& V);
  TCSSValue& AddValue(TCSSValue&& V);
  void DeleteValue(Integer Index);
  // Deletes the declarations whose flag is set, in one sweep; CompiledValues is not rebuilt.
  void DropValues(const std::vector<bool>& Marked);
  TCSSTokens ValuebyName(StringView Name) const;
  PCSSValue ItembyName(StringView Name);
  TCSSTokens CompiledValuebyName(StringView Name) const;
  void Compile();
  // Expands one declaration into CompiledValues as Compile does for each of Values (V need not be one of them).
  void CompileValue(TCSSValue& V);
  String AsString() const;
  // The same text appended to Out.
  void AppendText(String& Out) const;
  String AsInlineString() const;
  void Minify();

  // Keeps a private copy of a calc() declaration's tokens for the rule's lifetime and returns it.
  PCSSTokens AddCalcTokens(const TCSSTokens& ATokens);

 private:
  // Declarations taken out of the lists stay allocated while the rule lives, so that nothing that still points at
  // one (a cascade list, a computed style) is left dangling.
  void Retire(std::unique_ptr<TCSSValue> V);
  std::vector<std::unique_ptr<TCSSValue>> FRetired;

  // Shorthand expansion steps (css_shorthands.cpp).
  void CopyValue(const TCSSValue& V);
  void AddCompiled(StringView Member, const TCSSToken& Token, Boolean Important);
  void AddCompiledText(StringView Member, const String& Text, Boolean Important, TCSSTokenType Kind);
  void AddCompiledRange(StringView Member, const TCSSValue& V, Integer First, Integer Last, Boolean Important);
  void AddCompiledTokens(StringView Member, TCSSTokens&& Tokens, Boolean Important, Boolean DropWhenRejected);
  void ExpandBox(TCSSValue& V);
  void ExpandPair(TCSSValue& V);
  void ExpandMembers(TCSSValue& V);
  void ExpandFont(TCSSValue& V);
  void ExpandBorder(TCSSValue& V);
  void ExpandBackground(TCSSValue& V);
  void ExpandTextDecoration(TCSSValue& V);
  void DropLastCompiled();
};

// Merges the declarations of SR into R: a property R declares takes SR's value in place, the others are appended;
// SR is left without declarations and R is compiled again.
void MergeRuleValues(TCSSSection& R, TCSSSection& SR);

// Prepares a freshly read declaration: name, property row, apply routine, colours and keyword ordinals, lengths.
// False means the declaration must be dropped.
Boolean InitCSSValue(TCSSValue& V, TCSSSection* ASection);

// Reads a declaration list ("name: value; ...", as in a style attribute) into ASection's Values, preparing each
// declaration with InitCSSValue and dropping the rejected ones, then compiles the rule. Returns the number of
// declarations kept.
Integer AddDeclarations(TCSSSection& ASection, const String& Text);

}  // namespace ht

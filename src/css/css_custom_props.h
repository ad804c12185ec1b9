// Custom properties ("--name: value") of one node and the replacement of var() calls by their values.
//
// Every node has the custom properties its parent has, overridden by the ones the cascade gives the node itself.
// A value is stored with its own var() calls already replaced, on the node that declares it, so a child reads it as
// it is. Outside input sets every bound here: a chain longer than MaxReferenceChain, a value longer than
// MaxValueTokens or a node that would replace more than MaxNodeTokens tokens in all makes the value invalid (as a
// missing property), and cycles are found without recursion whatever fallbacks their calls give.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "css/css_tokenizer.h"
#include "platform/rtl/types.h"

namespace ht {

class TCSSSection;
struct TCSSValue;
struct TCSSReplacement;

class TCSSCustomProps {
 public:
  static constexpr Integer MaxReferenceChain = 32;
  static constexpr size_t MaxValueTokens = 4096;
  static constexpr size_t MaxNodeTokens = 16384;

  // A property's value by its name without "--"; nil when the property is not in force.
  const TCSSTokens* Find(const String& Name) const;

  struct TEntry {
    TCSSTokens Tokens;
    Integer Chain = 0;  // how many var() calls were followed to make the value
  };
  std::unordered_map<String, TEntry> Values;

  // Declarations holding var() as already replaced under these properties, by declaration. Every node that shares
  // this object (its descendants that declare no custom property) reads the same answer, so a long value read by
  // many elements is replaced, checked and expanded once. Not copied with the values.
  mutable std::unordered_map<const TCSSValue*, std::shared_ptr<const TCSSReplacement>> Replaced;
  static constexpr size_t MaxReplaced = 1024;
};

// A declaration holding var() as replaced under one set of custom properties: the declarations it stands for (a
// shorthand gives its longhands; none when it is invalid there), owned here.
struct TCSSReplacement {
  TCSSReplacement();
  ~TCSSReplacement();
  TCSSReplacement(const TCSSReplacement&) = delete;
  TCSSReplacement& operator=(const TCSSReplacement&) = delete;

  std::unique_ptr<TCSSSection> Store;
  std::vector<TCSSValue*> Values;
  // The tokens replacing wrote, which count against the budget of the node that reads the answer.
  size_t Written = 0;
  // What the declaration was: the address of a freed declaration may come back holding other text.
  TCSSToken NameToken;
  TCSSTokens Tokens;
  bool Important = false;
};

// What replacing costs on one node: the tokens written so far and, for growth checks, the tokens read.
struct TCSSVarBudget {
  size_t Written = 0;
  uint64_t Read = 0;
};

// For each opening parenthesis of a token list, the index of the one that closes it (the list's size when none
// does): a call's end is found without reading what it encloses, so fallbacks nested a thousand deep are read once.
std::vector<size_t> ClosingParentheses(const TCSSTokens& Tokens);

// Whether a token list holds a var() call.
bool HasVarCall(const TCSSTokens& Tokens);

// Writes In to Out with each var() call replaced by the value of its property in Props, else by its fallback (whose
// own calls are replaced the same way). False when a call has neither, when a result exceeds MaxValueTokens or the
// budget runs out. Chain receives the longest chain of properties followed. Every token of In is read at most once.
bool ReplaceVarCalls(const TCSSTokens& In, const TCSSCustomProps* Props, TCSSTokens& Out, TCSSVarBudget& Budget,
                     Integer* Chain = nullptr);

// The custom properties of a node: Parent's (may be nil), with the declarations Declared (highest priority first,
// custom properties only) applied. Answers Parent itself when nothing is declared.
std::shared_ptr<const TCSSCustomProps> ComputeCustomProps(const std::shared_ptr<const TCSSCustomProps>& Parent,
                                                          const std::vector<const TCSSValue*>& Declared,
                                                          TCSSVarBudget& Budget);

// The declarations that V, whose value holds var(), stands for on a node with the custom properties Props (nil when
// none is in force), Budget being that node's. Nothing when V is invalid there: the property then counts as not
// declared. Answers what Props keeps for V when the node's budget allows the same answer, else a fresh one (kept
// in Props for the nodes after it).
std::shared_ptr<const TCSSReplacement> ReplaceDeclaration(const TCSSValue& V, const TCSSCustomProps* Props,
                                                          TCSSVarBudget& Budget);

// Whether a declaration's name is a custom property's ("--" and at least one more character).
bool IsCustomPropertyName(const String& Name);

}  // namespace ht

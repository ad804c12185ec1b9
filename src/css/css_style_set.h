// Style sets: a sorted set of property names with their value texts, for code that edits inline styles as text
// (merging and removing formatting, building preview styles). Values are kept as text and not interpreted, except
// by PixelValue.
#pragma once

#include <vector>

#include "platform/rtl/types.h"

namespace ht {

struct TCSSStyleSetRec {
  String Name;   // as given
  String Value;  // as given, without a trailing ";"
};
using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

// A plain value: copied with its items. Items stay sorted by Name (ordinal, case-sensitive), each name once.
struct TCSSStyleSet {
  TCSSStyleSetArray Items;

  Integer Count() const { return static_cast<Integer>(Items.size()); }
  void Clear() { Items.clear(); }
  // Binary search: True and the position of Name, or False and the position where it would go.
  Boolean Find(StringView Name, Integer& Index) const;
  String GetValue(StringView Name) const;
  // An absent name with an empty value adds nothing; a present name takes the value, also an empty one.
  void SetValue(StringView Name, StringView Value);
  // Removes the pair at Index; an index outside 0 .. Count - 1 changes nothing.
  void Delete(Integer Index);
  // "name:value;" split at the first ":" (nothing trimmed, one trailing ";" dropped), then SetValue.
  void AddDeclaration(StringView S);
  void Assign(const TCSSStyleSet& Source) { Items = Source.Items; }
  // Replaces the set by the declarations of a declaration list, as the CSS reader writes them back.
  void Parse(const String& S);
  // Removes every pair whose value equals (exactly) the value Other gives for its name.
  void Subtract(const TCSSStyleSet& Other);
  // "name:value;" for every pair whose value is not blank, in set order.
  String AsString() const;
  // ' style="..."' (empty for an empty AsString), escaped so that no name or value can end a declaration, open a
  // rule or leave the attribute.
  String AsStyleAttribute() const;
  // The value read as a length in pixels at zoom 1; 0 for lengths that need an element (%, em, rem, ex, vw, vh).
  Single PixelValue(StringView Name) const;
};
using PCSSStyleSet = TCSSStyleSet*;

}  // namespace ht

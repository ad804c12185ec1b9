// Attribute access, typed attributes, name queries and the class/style shortcuts of the node tree.
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "base/date_text.h"
#include "base/text_routines.h"
#include "markup/attributes.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// Pads with zeros up to width and leaves longer numbers whole. The minus sign is written first and
// is not counted in the width, so 7 at width 2 gives "07" and -5 at width 4 gives "-0005".
void AppendDigits(String& out, Integer value, Integer width) {
  // Widened before the negation, because the lowest Integer has no positive counterpart of its own
  // type.
  String digits = IntToStr(value < 0 ? -static_cast<Int64>(value) : value);
  if (value < 0) out += u'-';
  for (Integer i = static_cast<Integer>(digits.size()); i < width; ++i) out += u'0';
  out += digits;
}

// The fixed widths give the yyyy-mm-dd shape that GetDate parses: 5 March 2024 becomes
// "2024-03-05".
String DateText(TDateTime value) {
  Word year, month, day;
  DecodeDate(value, year, month, day);
  String text;
  AppendDigits(text, year, 4);
  text += u'-';
  AppendDigits(text, month, 2);
  text += u'-';
  AppendDigits(text, day, 2);
  return text;
}

// Times are always written with ":", whatever the user's settings, so that files read back anywhere.
String TimeText(TDateTime value) {
  Word hour, minute, second, msec;
  // The milliseconds are decoded but not written, so a stored time is cut to the whole second.
  DecodeTime(value, hour, minute, second, msec);
  String text;
  AppendDigits(text, hour, 2);
  text += u':';
  AppendDigits(text, minute, 2);
  text += u':';
  AppendDigits(text, second, 2);
  return text;
}

// General float text with up to 15 significant digits and "." as decimal point, independent of any locale:
// fixed notation from 0.0001 up to 15 integer digits, scientific ("1E-5", "1.5E-7", "1E20") outside that range.
String GeneralFloatText(double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  // Negative zero compares equal to 0 as well, so it comes out as "0" without a sign.
  if (value == 0) return u"0";
  char buffer[64];
  // One digit before the point and 14 after it make the 15 significant digits. The rounding
  // happens here, so a carry is already in the exponent read below: 999.9999999999999 becomes
  // 1.00000000000000e+03.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return u"0";
  std::string text(buffer, end);
  // The sign is taken off so that the leading digit sits at index 0 and the point at index 1, as
  // the slicing below assumes; it goes back on at the end.
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const size_t ePos = text.find('e');
  const int exponent = std::stoi(text.substr(ePos + 1));
  // Joins the digits around the point, and the loop after it drops trailing zeros but keeps at
  // least one digit: 1.50000000000000e-07 leaves "15" with exponent -7.
  std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string result;
  // The exponent is the power of ten of the first digit, so 14 means 15 integer digits and is
  // still fixed notation, as is -4 (0.0001).
  if (exponent >= 15 || exponent < -4) {
    result = digits.substr(0, 1);
    if (digits.size() > 1) result += "." + digits.substr(1);
    result += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // The first digit stands at decimal place -exponent, with zeros before it: 0.00125 has
    // exponent -3 and digits "125", so two zeros are put in.
    result = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    // Digits that end before the units place are filled up with zeros (1500 is "15" plus two);
    // otherwise the point goes in after intDigits digits (12.5 is "125" split after 2).
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      result = digits + std::string(intDigits - digits.size(), '0');
    } else {
      result = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  if (negative) result.insert(0, 1, '-');
  return AsciiToString(result);
}

String DotDecimal(String text) {
  for (Char& c : text)
    if (c == u',') c = u'.';
  return text;
}

// Tells EnumerateElements which nodes use up a number: those with a tag, except comments,
// directives and the "!" and "?" nodes.
bool IsNumbered(const THtNode* node) {
  if (node->Tag().empty()) return false;
  if (node->TagType == htComment || node->TagType == htDirective) return false;
  return node->Tag() != u"!" && node->Tag() != u"?";
}

}  // namespace

// ---- Attribute access -------------------------------------------------------------------------------------------

const String& THtNode::GetAttribute(StringView Name) const {
  // The result is a reference, so a node without attributes hands out the empty name's text, which
  // lives until the process ends, rather than a temporary.
  return Attributes() ? Attributes()->GetAttribute(Name) : THtName::EmptyString();
}

// Returns true only when a write was made, and AttributeWritten is called in just those cases. An
// empty value on a node without attributes creates nothing and returns false.
bool THtNode::SetAttribute(const String& Name, const String& Value) {
  if (!Attributes()) {
    if (Value.empty()) return false;
    EnsureAttributes()->Add(Name, Value);
    AttributeWritten();
    return true;
  }
  if (!Attributes()->SetAttribute(Name, Value)) return false;
  AttributeWritten();
  return true;
}

void THtNode::SetAttr(const String& Name, const String& Value) { (void)SetAttribute(Name, Value); }

bool THtNode::HasAttribute(StringView AttrName) const {
  Integer index;
  return Attributes() && Attributes()->Find(AttrName, index);
}

// A missing attribute counts as having the empty value, so asking for "" succeeds when the
// attribute is absent.
bool THtNode::HasAttributeValue(StringView AttrName, StringView AttrValue) const {
  Integer index;
  if (Attributes() && Attributes()->Find(AttrName, index)) return Attributes()->GetValue(index) == AttrValue;
  return AttrValue.empty();
}

void THtNode::CopyAttributesFrom(const THtNode* Source) {
  // Copying from itself is stopped here because SetAttr would change the list while the loop is
  // walking it.
  if (!Source || !Source->Attributes() || Source == this) return;
  for (const THtAttribute& a : *Source->Attributes()) SetAttr(a.Name.Str(), a.Value);
}

// ---- Typed attributes -------------------------------------------------------------------------------------------

Integer THtNode::GetAttrI(StringView AttrName) const { return StrToInt(GetAttribute(AttrName)); }

void THtNode::SetAttrI(const String& AttrName, Integer AttrValue) { SetAttr(AttrName, IntToStr(AttrValue)); }

Double THtNode::GetAttrF(StringView AttrName) const { return iStrToFloat(GetAttribute(AttrName)); }

// The pattern keeps at most two decimals, so 3.14159 is stored as 3.14; SetFloat keeps up to 15
// significant digits.
void THtNode::SetAttrF(const String& AttrName, Double AttrValue) {
  SetAttr(AttrName, DotDecimal(FormatFloatDot(u"0.##", AttrValue)));
}

void THtNode::SetFloat(const String& AttrName, Double Value) { SetAttr(AttrName, GeneralFloatText(Value)); }

// The comparison is exact, so "True" or "yes" reads as false, as does an absent attribute.
bool THtNode::GetAttrB(StringView AttrName) const {
  const String& value = GetAttribute(AttrName);
  return value == u"1" || value == u"true" || value == u"on";
}

void THtNode::SetAttrB(const String& AttrName, bool AttrValue) { SetAttr(AttrName, AttrValue ? u"1" : u"0"); }

// An absent or empty attribute reads as 0 without reaching the parser; GetTime and GetDateTime do
// the same.
TDateTime THtNode::GetDate(StringView AttrName) const {
  const String& value = GetAttribute(AttrName);
  return value.empty() ? 0 : StrToDateFmt(value, u"yyyy-mm-dd");
}

TDateTime THtNode::GetTime(StringView AttrName) const {
  const String& value = GetAttribute(AttrName);
  return value.empty() ? 0 : StrToDateFmt(value, u"hh:nn:ss");
}

TDateTime THtNode::GetDateTime(StringView AttrName) const {
  const String& value = GetAttribute(AttrName);
  return value.empty() ? 0 : StrToDateFmt(value, u"yyyy-mm-dd hh:nn:ss");
}

void THtNode::SetDate(const String& AttrName, TDateTime Value) { SetAttr(AttrName, DateText(Value)); }

void THtNode::SetTime(const String& AttrName, TDateTime Value) { SetAttr(AttrName, TimeText(Value)); }

void THtNode::SetDateTime(const String& AttrName, TDateTime Value) {
  SetAttr(AttrName, DateText(Value) + u"T" + TimeText(Value));
}

// ---- Queries ----------------------------------------------------------------------------------------------------

namespace {

// The first node below List, in depth-first pre-order, that Match accepts. The walk keeps its own stack of child
// lists instead of recursing (a deep tree cannot exhaust the call stack) and follows the lists themselves, not the
// nodes' parent and sibling links.
template <typename TMatch>
THtNode* FirstInPreOrder(const THtNodeList* List, TMatch&& Match) {
  // Each entry is a child list and the index of its next node to visit; the depth of the stack
  // follows the depth of the tree.
  std::vector<std::pair<const THtNodeList*, Integer>> pending;
  if (List && List->Count() > 0) pending.emplace_back(List, 0);
  while (!pending.empty()) {
    // These are references into the vector, which pushing may reallocate, so they are taken anew
    // each round and not used after the push.
    auto& [list, index] = pending.back();
    if (index >= list->Count()) {
      pending.pop_back();
      continue;
    }
    // The index moves on before the children are pushed, so the walk resumes at the next sibling
    // once they are done.
    THtNode* node = list->GetNode(index++);
    if (Match(node)) return node;
    if (const THtNodeList* children = node->ChildNodeList(); children && children->Count() > 0)
      pending.emplace_back(children, 0);
  }
  return nullptr;
}

}  // namespace

// The search starts at the child list, so this node itself is not tested.
THtNode* THtNode::FindNode(StringView NodeName) const {
  return FirstInPreOrder(FNodes.get(), [NodeName](const THtNode* n) { return n->Tag() == NodeName; });
}

// An empty NodeName accepts any tag. A node without attributes reads as empty text and so matches
// an empty AttrValue, whereas NodebyAttr requires the attribute to be present.
THtNode* THtNode::FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  return FirstInPreOrder(FNodes.get(), [&](const THtNode* n) {
    return (NodeName.empty() || n->Tag() == NodeName) && n->GetAttribute(AttrName) == AttrValue;
  });
}

// Looks at direct children only, unlike FindNodebyAttr, which searches the whole subtree.
THtNode* THtNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  if (!FNodes) return nullptr;
  for (THtNode* child : *FNodes)
    if (child->HasAttribute(AttrName) && child->GetAttribute(AttrName) == AttrValue) return child;
  return nullptr;
}

THtNode* THtNode::NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  if (!FNodes) return nullptr;
  for (THtNode* child : *FNodes)
    if (child->Tag() == NodeName && child->HasAttribute(AttrName) && child->GetAttribute(AttrName) == AttrValue)
      return child;
  return nullptr;
}

// Takes a path of tags: "a/b/c" finds the first child "a", then asks it for "b/c". Only that first
// match is followed; a later sibling "a" is not tried if the rest of the path fails.
THtNode* THtNode::NodebyName(StringView NodeName) const {
  const size_t slash = NodeName.find(u'/');
  const StringView first = slash == StringView::npos ? NodeName : NodeName.substr(0, slash);
  THtNode* found = nullptr;
  if (FNodes)
    for (THtNode* child : *FNodes)
      if (child->Tag() == first) {
        found = child;
        break;
      }
  if (!found || slash == StringView::npos) return found;
  return found->NodebyName(NodeName.substr(slash + 1));
}

// Index counts from 0 among the children with this tag, since the decrement runs only after the
// tag matches. With children b, a, b, a, index 1 of "a" is the fourth child.
THtNode* THtNode::NodebyNameIndex(StringView AName, Integer Index) const {
  if (!FNodes || Index < 0) return nullptr;
  for (THtNode* child : *FNodes)
    if (child->Tag() == AName && Index-- == 0) return child;
  return nullptr;
}

Integer THtNode::Countof(StringView ATag) const {
  Integer count = 0;
  if (FNodes)
    for (THtNode* child : *FNodes)
      if (child->Tag() == ATag) ++count;
  return count;
}

// ---- Shortcuts of the HTML node ---------------------------------------------------------------------------------

void THtmlNode::SetStyleClass(const String& Value) {
  // An empty value removes the class, and does so only where attributes exist, so clearing does
  // not create a list.
  if (!Value.empty())
    SetAttribute(u"class", Value);
  else if (THtAttributes* attributes = Attributes())
    attributes->ClearAttr(u"class");
}

void THtmlNode::SetSelfStyle(const String& Value) { SetAttribute(u"style", Value); }

void THtmlNode::CSS(const String&) {}
void THtmlNode::AddClass(const String&) {}
void THtmlNode::RemoveClass(const String&) {}
bool THtmlNode::HasClass(const String&) { return false; }

void THtmlNode::ToggleClass(const String& CSSClass) {
  if (HasClass(CSSClass))
    RemoveClass(CSSClass);
  else
    AddClass(CSSClass);
}

// Numbers the nodes from this one onwards in NextNode order, starting at 0. Skipped nodes do not
// advance the counter, so the "_id" values have no gaps.
void THtmlNode::EnumerateElements() {
  Integer n = 0;
  for (THtNode* node = this; node; node = node->NextNode()) {
    if (!IsNumbered(node)) continue;
    node->SetAttr(u"_id", IntToStr(n));
    // A datapacket node without an id takes its number, which is why "_id" is written first. The
    // value is copied because GetAttribute returns a reference and SetAttr is about to change the
    // same attributes.
    if (SameText(node->Tag(), u"datapacket") && node->GetAttribute(u"id").empty())
      node->SetAttr(u"id", String(node->GetAttribute(u"_id")));
    ++n;
  }
}

}  // namespace ht

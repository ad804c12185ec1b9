/*
 * Builds the registry of CSS properties and answers lookups in it by name, by id and by keyword.
 * Static rows are turned into heap records by InitCSSProperties, which passes each through
 * RegisterCSSProperty and then links shorthands to their members in a second pass. Two indexes
 * share the same records: a dictionary keyed by name and an array indexed by id, so both have to
 * be filled and emptied together. Lookups made before anything is registered find nothing, and
 * other modules may register further properties through the same function, before or after the
 * built-in rows.
 */
#include "css/css_properties.h"

#include <array>

#include "base/dictionary.h"
#include "platform/rtl/strings.h"

namespace ht {

// Null until the first RegisterCSSProperty call creates it, and null again after
// FreeCSSProperties. FindCSSProperty reads null as an empty registry, so a lookup at either end of
// the table's life gives nullptr.
THtObjectDictionary* CSSPropertyTable = nullptr;

namespace {

// The field order differs from the parameter order of RegisterCSSProperty: here RelativeTo stands
// before Inherited, there it comes after. Byte and Boolean convert into each other silently, so a
// swapped pair would still compile; keep both orders in mind when a row or the call changes.
struct TPropRow {
  // The key of the row, which has to be unique: a second row of the same name would get the first
  // row's record back, and its own type, flags and default would be dropped.
  const char16_t* Name;
  // May repeat, unlike the name. "word-wrap" and "overflow-wrap" both carry cspWordWrap, which
  // gives two records with one ID.
  TCSSProperty ID;
  // Does not tell whether a property is a shorthand: "font" is cptComplex, but "margin" is
  // cptLength and "border-color" cptColor, and all three have members. The record's Members list
  // is what tells them apart.
  TCSSPropertyType PropType;
  // A small code, 0 to 4 in these rows, handed to the record unchanged; nothing in this module
  // interprets it.
  Byte RelativeTo;
  // Set row by row and not derived between a shorthand and its members: "font" has false while
  // "font-style", "font-weight", "font-size" and "font-family" have true.
  Boolean Inherited;
  // A plain number whatever the property's type is; it is 1 for "opacity" and "zoom" and 0 in the
  // other rows.
  Single DefaultValue;
  Boolean Relayout;
  // Null for a property without an enumeration, and that includes some cptEnum rows: "overflow"
  // has none, while its members "overflow-x" and "overflow-y" do. Code that sees cptEnum can't
  // assume a non-null type here.
  PEnumInfo EnumType;
  // What the enumerators' names begin with, such as "lst" in lstDisk. It has meaning only together
  // with EnumType, since prefixes repeat: "fw" serves both flex-wrap and font-weight, "tl" both
  // table-layout and text-decoration-line.
  const char16_t* Prefix;
};

// The rows of this module in id order (the SVG layer's ids are missing).
const TPropRow kRows[] = {
    {u"unknown", cspUnknown, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"display", cspDisplay, cptEnum, 0, false, 0, true, EnumTypeInfo<TDisplayStyle>(), u"ds"},
    {u"float", cspFloat, cptEnum, 0, false, 0, false, EnumTypeInfo<TFloat>(), u"f"},
    {u"page", cspPage, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"pointer-events", cspPointerEvents, cptEnum, 0, true, 0, false, EnumTypeInfo<TCSSPointerEvents>(), u"pe"},
    {u"size", cspSize, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"position", cspPosition, cptEnum, 0, false, 0, true, EnumTypeInfo<TElementPosition>(), u"ep"},
    {u"column-rule", cspColumnRule, cptComplex, 0, false, 0, true, nullptr, u""},
    {u"column-gap", cspColumnGap, cptLength, 0, false, 0, true, nullptr, u""},
    {u"column-width", cspColumnWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"column-count", cspColumnCount, cptNumber, 0, false, 0, true, nullptr, u""},
    {u"transition", cspTransition, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"transition-delay", cspTransitionDelay, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"contenteditable", cspContentEditable, cptEnum, 0, true, 0, false, nullptr, u""},
    {u"appearance", cspAppearance, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSAppearance>(), u"ca"},
    {u"min-width", cspMinWidth, cptLength, 3, false, 0, true, nullptr, u""},
    {u"max-width", cspMaxWidth, cptLength, 3, false, 0, true, nullptr, u""},
    {u"min-height", cspMinHeight, cptLength, 4, false, 0, true, nullptr, u""},
    {u"max-height", cspMaxHeight, cptLength, 4, false, 0, true, nullptr, u""},
    {u"line-height", cspLineHeight, cptLength, 2, true, 0, true, nullptr, u""},
    {u"font", cspFont, cptComplex, 2, false, 0, true, nullptr, u""},
    {u"font-family", cspFontFamily, cptString, 0, true, 0, true, nullptr, u""},
    {u"text-indent", cspTextIndent, cptLength, 0, true, 0, true, nullptr, u""},
    {u"letter-spacing", cspLetterSpacing, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-spacing", cspBorderSpacing, cptLength, 0, false, 0, true, nullptr, u""},
    {u"left", cspLeft, cptLength, 3, false, 0, true, nullptr, u""},
    {u"top", cspTop, cptLength, 4, false, 0, true, nullptr, u""},
    {u"right", cspRight, cptLength, 3, false, 0, true, nullptr, u""},
    {u"bottom", cspBottom, cptLength, 4, false, 0, true, nullptr, u""},
    {u"margin-left", cspMarginLeft, cptLength, 3, false, 0, true, nullptr, u""},
    {u"margin-top", cspMarginTop, cptLength, 3, false, 0, true, nullptr, u""},
    {u"margin-right", cspMarginRight, cptLength, 3, false, 0, true, nullptr, u""},
    {u"margin-bottom", cspMarginBottom, cptLength, 3, false, 0, true, nullptr, u""},
    {u"margin", cspMargin, cptLength, 3, false, 0, true, nullptr, u""},
    {u"padding-left", cspPaddingLeft, cptLength, 3, false, 0, true, nullptr, u""},
    {u"padding-top", cspPaddingTop, cptLength, 3, false, 0, true, nullptr, u""},
    {u"padding-right", cspPaddingRight, cptLength, 3, false, 0, true, nullptr, u""},
    {u"padding-bottom", cspPaddingBottom, cptLength, 3, false, 0, true, nullptr, u""},
    {u"padding", cspPadding, cptLength, 3, false, 0, true, nullptr, u""},
    {u"width", cspWidth, cptLength, 3, false, 0, true, nullptr, u""},
    {u"height", cspHeight, cptLength, 4, false, 0, true, nullptr, u""},
    {u"table-layout", cspTableLayout, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSTableLayout>(), u"tl"},
    {u"text-overflow", cspTextOverflow, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSTextOverflow>(), u"to"},
    {u"draggable", cspDraggable, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSDraggable>(), u"dg"},
    {u"color", cspColor, cptColor, 0, true, 0, false, nullptr, u""},
    {u"text-decoration-color", cspTextDecorationColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"text-decoration-style", cspTextDecorationStyle, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSTextDecorationStyle>(), u"ts"},
    {u"text-decoration-line", cspTextDecorationLine, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSTextDecorationLine>(), u"tl"},
    {u"text-decoration", cspTextDecoration, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"page-break-before", cspPageBreakBefore, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSPageBreak>(), u"pb"},
    {u"page-break-after", cspPageBreakAfter, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSPageBreak>(), u"pb"},
    {u"page-break-inside", cspPageBreakInside, cptEnum, 0, true, 0, false, EnumTypeInfo<TCSSPageBreak>(), u"pb"},
    {u"resize", cspResize, cptEnum, 0, false, 0, false, EnumTypeInfo<TElementResize>(), u"er"},
    {u"box-reflect", cspBoxReflect, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"border", cspBorder, cptComplex, 0, false, 0, true, nullptr, u""},
    {u"border-radius", cspBorderRadius, cptLength, 0, false, 0, false, nullptr, u""},
    {u"border-top-left-radius", cspBorderTopLeftradius, cptLength, 0, false, 0, false, nullptr, u""},
    {u"border-top-right-radius", cspBorderTopRightRadius, cptLength, 0, false, 0, false, nullptr, u""},
    {u"border-bottom-left-radius", cspBorderBottomLeftRadius, cptLength, 0, false, 0, false, nullptr, u""},
    {u"border-bottom-right-radius", cspBorderBottomRightRadius, cptLength, 0, false, 0, false, nullptr, u""},
    {u"border-color", cspBorderColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"border-top-color", cspBorderTopColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"border-right-color", cspBorderRightColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"border-bottom-color", cspBorderBottomColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"border-left-color", cspBorderLeftColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"border-width", cspBorderWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-top-width", cspBorderTopWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-right-width", cspBorderRightWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-bottom-width", cspBorderBottomWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-left-width", cspBorderLeftWidth, cptLength, 0, false, 0, true, nullptr, u""},
    {u"border-style", cspBorderStyle, cptEnum, 0, false, 0, true, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"border-top-style", cspBorderTopStyle, cptEnum, 0, false, 0, true, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"border-right-style", cspBorderRightStyle, cptEnum, 0, false, 0, true, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"border-bottom-style", cspBorderBottomStyle, cptEnum, 0, false, 0, true, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"border-left-style", cspBorderLeftStyle, cptEnum, 0, false, 0, true, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"border-top", cspBorderTop, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"border-right", cspBorderRight, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"border-bottom", cspBorderBottom, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"border-left", cspBorderLeft, cptComplex, 0, false, 0, true, nullptr, u""},
    {u"box-shadow", cspBoxShadow, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"text-shadow", cspTextShadow, cptComplex, 0, true, 0, false, nullptr, u""},
    {u"flex-direction", cspFlexDirection, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSFlexDirection>(), u"fd"},
    {u"justify-content", cspJustifyContent, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSJustifyContent>(), u"jc"},
    {u"align-items", cspAlignItems, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSAlignItems>(), u"ai"},
    {u"align-self", cspAlignSelf, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSAlignItems>(), u"ai"},
    {u"flex-basis", cspFlexBasis, cptLength, 0, false, 0, true, nullptr, u""},
    {u"flex-grow", cspFlexGrow, cptNumber, 0, false, 0, true, nullptr, u""},
    {u"flex-shrink", cspFlexShrink, cptNumber, 0, false, 0, true, nullptr, u""},
    {u"flex-wrap", cspFlexWrap, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSFlexWrap>(), u"fw"},
    {u"flex", cspFlex, cptComplex, 0, false, 0, true, nullptr, u""},
    {u"text-transform", cspTextTransform, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSTextTransform>(), u"ctt"},
    {u"cursor", cspCursor, cptEnum, 0, true, 0, false, EnumTypeInfo<TCSSCursor>(), u"ec"},
    {u"border-collapse", cspBorderCollapse, cptEnum, 0, true, 0, false, EnumTypeInfo<TBorderCollapse>(), u"bc"},
    {u"text-align", cspTextAlign, cptEnum, 0, true, 0, true, EnumTypeInfo<THAlign>(), u"th"},
    {u"font-size", cspFontSize, cptLength, 2, true, 0, true, nullptr, u""},
    {u"font-style", cspFontStyle, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSFontStyle>(), u"cfs"},
    {u"font-weight", cspFontWeight, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSFontWeight>(), u"fw"},
    {u"opacity", cspOpacity, cptNumber, 0, false, 1, false, nullptr, u""},
    {u"list-style-type", cspListStyleType, cptEnum, 0, true, 0, true, EnumTypeInfo<TListStyleType>(), u"lst"},
    {u"list-style", cspListStyle, cptComplex, 0, true, 0, true, nullptr, u""},
    {u"box-sizing", cspBoxSizing, cptEnum, 0, false, 0, false, EnumTypeInfo<TBoxSizing>(), u"bs"},
    {u"vertical-align", cspVerticalAlign, cptEnum, 0, false, 0, true, EnumTypeInfo<TVAlign>(), u"va"},
    {u"overflow-x", cspOverflowX, cptEnum, 0, false, 0, true, EnumTypeInfo<TElementOverflow>(), u"eo"},
    {u"overflow-y", cspOverflowY, cptEnum, 0, false, 0, true, EnumTypeInfo<TElementOverflow>(), u"eo"},
    {u"overflow", cspOverflow, cptEnum, 0, false, 0, true, nullptr, u""},
    {u"background", cspBackground, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"background-color", cspBackgroundColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"background-image", cspBackgroundImage, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"background-position-x", cspBackgroundPositionX, cptLength, 0, false, 0, false, nullptr, u""},
    {u"background-position-y", cspbackgroundPositionY, cptLength, 1, false, 0, false, nullptr, u""},
    {u"background-position", cspBackgroundPosition, cptLength, 0, false, 0, false, nullptr, u""},
    {u"background-repeat", cspBackgroundRepeat, cptEnum, 0, false, 0, false, EnumTypeInfo<TBackgroundRepeat>(), u"br"},
    {u"background-attachment", cspBackgroundAttachment, cptEnum, 0, false, 0, false, EnumTypeInfo<TBackgroundAttachment>(), u"ba"},
    {u"background-origin", cspBackgroundOrigin, cptEnum, 0, false, 0, false, EnumTypeInfo<TBackgroundOrigin>(), u"bo"},
    {u"background-size", cspBackgroundSize, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"writing-mode", cspWritingMode, cptEnum, 0, true, 0, false, EnumTypeInfo<TCSSWritingMode>(), u"wm"},
    {u"content", cspContent, cptString, 0, false, 0, false, nullptr, u""},
    {u"transform", cspTransform, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"transform-origin", cspTransformOrigin, cptLength, 0, false, 0, false, nullptr, u""},
    {u"visibility", cspVisibility, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSVisibility>(), u"cv"},
    {u"z-index", cspZIndex, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"direction", cspDirection, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSDirection>(), u"cd"},
    {u"word-wrap", cspWordWrap, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSWordWrap>(), u"ww"},
    // The standard name of word-wrap: the same property.
    {u"overflow-wrap", cspWordWrap, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSWordWrap>(), u"ww"},
    {u"unicode-bidi", cspUnicodeBidi, cptEnum, 0, false, 0, true, EnumTypeInfo<TCSSUnicodeBidi>(), u"ub"},
    {u"word-break", cspWordBreak, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSWordBreak>(), u"wb"},
    {u"break-after", cspBreakAfter, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSBreakAfter>(), u"cba"},
    {u"white-space", cspWhiteSpace, cptEnum, 0, true, 0, true, EnumTypeInfo<TWhiteSpace>(), u"ws"},
    {u"zoom", cspZoom, cptNumber, 0, false, 1, true, nullptr, u""},
    {u"filter", cspFilter, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"hyphens", cspHyphens, cptEnum, 0, true, 0, false, EnumTypeInfo<TCSSHyphens>(), u"ch"},
    {u"tab-stops", cspTabStops, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"tab-interval", cspTabInterval, cptLength, 0, false, 0, false, nullptr, u""},
    {u"animation", cspAnimation, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"animation-name", cspAnimationName, cptString, 0, false, 0, false, nullptr, u""},
    {u"animation-duration", cspAnimationDuration, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"animation-timing-function", cspAnimationTimingFunction, cptEnum, 0, false, 0, false, EnumTypeInfo<TCSSTiming>(), u"tm"},
    {u"clear", cspClear, cptString, 0, false, 0, false, nullptr, u""},
    {u"counter-reset", cspCounterReset, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"counter-increment", cspCounterIncrement, cptString, 0, false, 0, false, nullptr, u""},
    {u"transition-duration", cspTransitionDuration, cptNumber, 0, false, 0, false, nullptr, u""},
    {u"word-spacing", cspWordSpacing, cptLength, 2, false, 0, true, nullptr, u""},
    {u"list-style-position", cspListStylePosition, cptEnum, 0, true, 0, true, EnumTypeInfo<TCSSListStylePosition>(), u"lsp"},
    {u"mask-image", cspMaskImage, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"outline", cspOutline, cptComplex, 0, false, 0, false, nullptr, u""},
    {u"outline-color", cspOutlineColor, cptColor, 0, false, 0, false, nullptr, u""},
    {u"outline-style", cspOutlineStyle, cptEnum, 0, false, 0, false, EnumTypeInfo<TLineStyle>(), u"ls"},
    {u"outline-width", cspOutlineWidth, cptLength, 0, false, 0, false, nullptr, u""},
    {u"outline-offset", cspOutlineOffset, cptLength, 0, false, 0, false, nullptr, u""},
    {u"font-feature-settings", cspFontFeatureSettings, cptComplex, 0, true, 0, false, nullptr, u""},
    {u"font-kerning", cspFontKerning, cptEnum, 0, false, 0, false, EnumTypeInfo<TFontKerningMode>(), u"km"},
};

// Holds names rather than record pointers, because the records don't exist until InitCSSProperties
// has run its first loop; the second loop resolves them.
struct TShorthandRow {
  const char16_t* Name;
  // Room for four names; a shorter list leaves the remaining entries null by aggregate
  // initialization. "overflow" has two names and two nulls, "list-style" one name and three nulls.
  // A shorthand with five members needs a larger array.
  std::array<const char16_t*, 4> Members;
};

// The members of shorthands, in expansion order.
const TShorthandRow kShorthands[] = {
    {u"font", {u"font-style", u"font-weight", u"font-size", u"font-family"}},
    {u"margin", {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}},
    {u"padding", {u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}},
    {u"text-decoration", {u"text-decoration-line", u"text-decoration-color", u"text-decoration-style"}},
    {u"border", {u"border-color", u"border-style", u"border-width"}},
    {u"border-radius", {u"border-top-left-radius", u"border-top-right-radius", u"border-bottom-right-radius", u"border-bottom-left-radius"}},
    {u"border-color", {u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color"}},
    {u"border-width", {u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width"}},
    {u"border-style", {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"}},
    {u"flex", {u"flex-grow", u"flex-shrink", u"flex-basis"}},
    {u"list-style", {u"list-style-type"}},
    {u"overflow", {u"overflow-x", u"overflow-y"}},
    {u"background-position", {u"background-position-x", u"background-position-y"}},
    {u"outline", {u"outline-style", u"outline-color", u"outline-width"}},

};

// Borrowed pointers to the records in the name table, indexed by property id. A slot belongs to
// the first record registered for its id and is never overwritten, and ids without a record stay
// null.
std::array<TCSSPropRec*, CSSPropertyCount> gByID{};

// Gives the dictionary the key of a stored object. The cast is unchecked, so nothing but
// TCSSPropRec may be added to the table, and the returned view is good only as long as the record
// keeps its Name.
StringView RowName(const TObject* AObj) { return static_cast<const TCSSPropRec*>(AObj)->Name; }

}  // namespace

// Resolves the name at once, so the member has to be registered before this call; an unknown name
// is passed over without a sign. The list keeps pointers in call order, which is the expansion
// order, and does not look for duplicates: adding a name twice lists it twice. Returning the
// record lets calls be chained.
TCSSPropRec& TCSSPropRec::AddMember(StringView AName) {
  if (TCSSPropRec* row = FindCSSProperty(AName)) Members.push_back(row);
  return *this;
}

// Replaces both values together, because a keyword is looked up with the pair and a prefix from
// another enumeration would match nothing useful. RegisterCSSProperty does not set them, so a
// property with keywords needs this call after it.
void TCSSPropRec::SetEnum(StringView Prefix, PEnumInfo AEnumType) {
  EnumPrefix = String(Prefix);
  EnumType = AEnumType;
}

// Goes through CSSEnumOrdinal so that its special spelling applies here too. The result is -1 for
// a property without an enumeration, which a caller can't tell from an unknown keyword by the sign
// alone.
Integer TCSSPropRec::KeywordOrdinal(StringView Keyword) const {
  if (!EnumType) return -1;
  return CSSEnumOrdinal(EnumType, EnumPrefix, Keyword);
}

// The same lookup for callers that have an enumeration but no property record, hence its own null
// test.
Integer CSSEnumOrdinal(PEnumInfo EnumType, StringView Prefix, StringView Keyword) {
  if (!EnumType) return -1;
  // The enumeration is asked first and the special case is tried only on a negative result. With
  // TListStyleType and "lst", the keyword "disc" matches no enumerator, as the value is named
  // lstDisk, and the next step supplies it.
  Integer v = EnumOrdinalByName(EnumType, Keyword, Prefix);
  // The list-style keyword is spelled "disc"; the enumeration value keeps its historical name.
  if (v < 0 && EnumType == EnumTypeInfo<TListStyleType>() && SameText(Keyword, u"disc")) v = lstDisk;
  // Still negative when neither step matched, so the result has to be tested before it is cast to
  // the enumeration.
  return v;
}

// Returns the record for Name, making it if there is none. The first registration wins: for a
// known name the other arguments are ignored and the existing record comes back as it is.
TCSSPropRec* RegisterCSSProperty(StringView Name, TCSSProperty ID, TCSSPropertyType PropType, Boolean Inherited,
                                 Byte RelativeTo, Single DefaultValue, Boolean Relayout) {
  // Created on demand, so a module can register its properties before InitCSSProperties has run.
  if (!CSSPropertyTable) CSSPropertyTable = new THtObjectDictionary(511, true, &RowName);
  if (TCSSPropRec* existing = FindCSSProperty(Name)) return existing;
  auto* row = new TCSSPropRec;
  row->Name = String(Name);
  row->ID = ID;
  row->PropType = PropType;
  row->Inherited = Inherited;
  row->RelativeTo = RelativeTo;
  row->DefaultValue = DefaultValue;
  row->Relayout = Relayout;
  // Added after the fields are filled, since RowName reads the key from the record itself.
  CSSPropertyTable->Add(row->Name, row);
  // The range test guards the array; a record whose id lies outside it can be found by name only.
  // The empty-slot test keeps the first name for a shared id: CSSPropertyByID(cspWordWrap) gives
  // the "word-wrap" record, although FindCSSProperty(u"overflow-wrap") gives a record of its own.
  if (ID >= 0 && ID < CSSPropertyCount && !gByID[static_cast<size_t>(ID)]) gByID[static_cast<size_t>(ID)] = row;
  return row;
}

// Gives nullptr for an unknown name. RegisterCSSProperty and AddMember depend on that to tell new
// names from known ones.
TCSSPropRec* FindCSSProperty(StringView Name) {
  if (!CSSPropertyTable) return nullptr;
  return static_cast<TCSSPropRec*>(CSSPropertyTable->Find(Name));
}

// Gives nullptr both for an id outside the array and for a valid id that no module has registered,
// so the result needs a test even when the id is a proper enumerator.
TCSSPropRec* CSSPropertyByID(TCSSProperty ID) {
  if (ID < 0 || ID >= CSSPropertyCount) return nullptr;
  return gByID[static_cast<size_t>(ID)];
}

void InitCSSProperties() {
  // Tests for a built-in row and not just for the table, which another module's registration may
  // have created already. Without this test a second call would find all records in place but
  // append the members again, leaving "margin" with eight instead of four.
  if (CSSPropertyTable && FindCSSProperty(u"display")) return;
  for (const TPropRow& r : kRows) {
    TCSSPropRec* row =
        RegisterCSSProperty(r.Name, r.ID, r.PropType, r.Inherited, r.RelativeTo, r.DefaultValue, r.Relayout);
    if (r.EnumType) row->SetEnum(r.Prefix, r.EnumType);
  }
  // Every member row exists now, so each shorthand finds all its members.
  for (const TShorthandRow& s : kShorthands) {
    // Used without a null test, so every name in kShorthands needs a row in kRows as well. Members
    // may be shorthands themselves: "border" lists "border-color", whose own four members are
    // added later in this loop. That works because the list holds pointers to the shared records,
    // not copies.
    TCSSPropRec* row = FindCSSProperty(s.Name);
    for (const char16_t* m : s.Members)
      if (m) row->AddMember(m);
  }
}

// The id array must be emptied along with the table. RegisterCSSProperty fills only empty slots,
// so pointers left here would survive a later InitCSSProperties and lookups by id would return
// records of the deleted table. With both reset, the registry can be built anew, and a second call
// in a row does no harm.
void FreeCSSProperties() {
  delete CSSPropertyTable;
  CSSPropertyTable = nullptr;
  gByID.fill(nullptr);
}

}  // namespace ht

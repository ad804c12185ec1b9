// The CSS property table: every property name the engine understands, with its id, value type, percentage
// reference, inheritance and relayout flags, shorthand members and keyword enumeration.
#pragma once

#include <bitset>
#include <vector>

#include "platform/rtl/enum_names.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

namespace ht {

class THtObjectDictionary;

// Property ids; other parts of the engine store them as bytes, so the order is fixed. The ids 124 to 132 and 134 to
// 140 belong to rows that the SVG layer registers.
HT_ENUM(TCSSProperty,
        cspUnknown, cspDisplay, cspFloat, cspPage,
        cspPointerEvents, cspSize, cspPosition, cspColumnRule,
        cspColumnGap, cspColumnWidth, cspColumnCount, cspTransition,
        cspTransitionDelay, cspContentEditable, cspAppearance, cspMinWidth,
        cspMaxWidth, cspMinHeight, cspMaxHeight, cspLineHeight,
        cspFont, cspFontFamily, cspTextIndent, cspLetterSpacing,
        cspBorderSpacing, cspLeft, cspTop, cspRight,
        cspBottom, cspMarginLeft, cspMarginTop, cspMarginRight,
        cspMarginBottom, cspMargin, cspPaddingLeft, cspPaddingTop,
        cspPaddingRight, cspPaddingBottom, cspPadding, cspWidth,
        cspHeight, cspTableLayout, cspTextOverflow, cspDraggable,
        cspColor, cspTextDecorationColor, cspTextDecorationStyle, cspTextDecorationLine,
        cspTextDecoration, cspPageBreakBefore, cspPageBreakAfter, cspPageBreakInside,
        cspResize, cspBoxReflect, cspBorder, cspBorderRadius,
        cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius, cspBorderBottomRightRadius,
        cspBorderColor, cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor,
        cspBorderLeftColor, cspBorderWidth, cspBorderTopWidth, cspBorderRightWidth,
        cspBorderBottomWidth, cspBorderLeftWidth, cspBorderStyle, cspBorderTopStyle,
        cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle, cspBorderTop,
        cspBorderRight, cspBorderBottom, cspBorderLeft, cspBoxShadow,
        cspTextShadow, cspFlexDirection, cspJustifyContent, cspAlignItems,
        cspAlignSelf, cspFlexBasis, cspFlexGrow, cspFlexShrink,
        cspFlexWrap, cspFlex, cspTextTransform, cspCursor,
        cspBorderCollapse, cspTextAlign, cspFontSize, cspFontStyle,
        cspFontWeight, cspOpacity, cspListStyleType, cspListStyle,
        cspBoxSizing, cspVerticalAlign, cspOverflowX, cspOverflowY,
        cspOverflow, cspBackground, cspBackgroundColor, cspBackgroundImage,
        cspBackgroundPositionX, cspbackgroundPositionY, cspBackgroundPosition, cspBackgroundRepeat,
        cspBackgroundAttachment, cspBackgroundOrigin, cspBackgroundSize, cspWritingMode,
        cspContent, cspTransform, cspTransformOrigin, cspVisibility,
        cspZIndex, cspDirection, cspWordWrap, cspWordBreak,
        cspClipPath, cspDominantBaseline, cspFill, cspFillOpacity,
        cspFillRule, cspStroke, cspStrokeWidth, cspStrokeOpacity,
        cspStopColor, cspBreakAfter, cspStopOpacity, cspStrokeDasharray,
        cspStrokeDashoffset, cspStrokeLinejoin, cspStrokeLinecap, cspShapeRendering,
        cspTextAnchor, cspWhiteSpace, cspZoom, cspFilter,
        cspHyphens, cspTabStops, cspTabInterval, cspAnimation,
        cspAnimationName, cspAnimationDuration, cspAnimationTimingFunction, cspClear,
        cspCounterReset, cspCounterIncrement, cspTransitionDuration, cspWordSpacing,
        cspListStylePosition, cspMaskImage, cspOutline, cspOutlineColor,
        cspOutlineStyle, cspOutlineWidth, cspOutlineOffset, cspFontFeatureSettings,
        cspFontKerning, cspUnicodeBidi)

HT_ENUM(TBackgroundAttachment, baScroll, baFixed)
HT_ENUM(TBackgroundOrigin, boPaddingBox, boBorderBox, boContentBox)
HT_ENUM(TBackgroundRepeat, brRepeat, brRepeatX, brRepeatY, brNoRepeat)
HT_ENUM(TBorderCollapse, bcSeparate, bcCollapse)
HT_ENUM(TBoxSizing, bsContentbox, bsBorderbox, bsPaddingbox)
HT_ENUM(TCSSAlignItems, aiNormal, aiFlexStart, aiFlexEnd, aiCenter, aiStretch, aiBaseLine, aiInherit)
HT_ENUM(TCSSAppearance, caNone, caButton, caCheckbox, caRadio)
HT_ENUM(TCSSBreakAfter, cbaAuto, cbaAvoid, cbaAlways, cbaAll, cbaAvoidPage, cbaPage, cbaLeft, cbaRight, cbaRecto, cbaVerso, cbaAvoidColumn, cbaColumn, cbaAvoidRegion, cbaRegion)
HT_ENUM(TCSSCursor, ecAuto, ecCrossHair, ecDefault, ecPointer, ecText, ecHelp, ecWResize, ecEResize, ecNResize, ecSResize)
HT_ENUM(TCSSDirection, cdLTR, cdRTL)
HT_ENUM(TCSSUnicodeBidi, ubNormal, ubEmbed, ubIsolate, ubBidiOverride, ubIsolateOverride, ubPlaintext)
HT_ENUM(TCSSDraggable, dgFalse, dgTrue, dgAuto)
HT_ENUM(TCSSFlexDirection, fdRow, fdRowReverse, fdColumn, fdColumnReverse)
HT_ENUM(TCSSFlexWrap, fwNowrap, fwWrap, fwReverse)
HT_ENUM(TCSSFontStyle, cfsNormal, cfsItalic, cfsOblique)
HT_ENUM(TCSSFontWeight, fwNormal, fwBold, fwLighter, fwBolder, fw100, fw200, fw300, fw400, fw500, fw600, fw700, fw800, fw900)
HT_ENUM(TCSSHyphens, chNone, chManual, chAuto)
HT_ENUM(TCSSJustifyContent, jcFlexStart, jcFlexEnd, jcCenter, jcSpaceBetween, jcSpaceAround)
HT_ENUM(TCSSListStylePosition, lspOutside, lspInside)
HT_ENUM(TCSSPageBreak, pbAuto, pbAlways, pbAvoid, pbLeft, pbRight)
HT_ENUM(TCSSPointerEvents, peAuto, peNone)
HT_ENUM(TCSSTableLayout, tlAuto, tlFixed)
HT_ENUM(TCSSTextDecorationLine, tlNone, tlUnderline, tlOverLine, tlLineThrough)
HT_ENUM(TCSSTextDecorationStyle, tsSolid, tsDouble, tsDotted, tsDashed, tsWavy)
HT_ENUM(TCSSTextOverflow, toClip, toEllipsis)
HT_ENUM(TCSSTextTransform, cttNone, cttLowerCase, cttUpperCase, cttCapitalize)
HT_ENUM(TCSSTiming, tmEase, tmEaseIn, tmEaseOut, tmEaseInOut, tmLinear)
HT_ENUM(TCSSVisibility, cvVisible, cvHidden)
HT_ENUM(TCSSWordBreak, wbNormal, wbBreakWord, wbBreakAll, wbKeepAll, wbHyphens)
HT_ENUM(TCSSWordWrap, wwNormal, wwBreakWord)
HT_ENUM(TCSSWritingMode, wmHorizontalTB, wmVerticalRL, wmVerticalLR, wmSidewaysRL, wmSidewaysLR)
HT_ENUM(TDisplayStyle, dsInline, dsBlock, dsInlineBlock, dsNone, dsTable, dsTableRow, dsTableRowGroup, dsTableCell, dsListItem, dsFlex, dsInlineFlex, dsInlineTable)
HT_ENUM(TElementOverflow, eoVisible, eoHidden, eoScroll, eoAuto)
HT_ENUM(TElementPosition, epStatic, epRelative, epAbsolute, epFixed, epRunning)
HT_ENUM(TElementResize, erNone, erBoth, erHorizontal, erVertical)
HT_ENUM(TFloat, fNone, fLeft, fRight, fFootNote)
HT_ENUM(TFontKerningMode, kmAuto, kmNormal, kmNone)
HT_ENUM(THAlign, thInherit, thStart, thEnd, thLeft, thRight, thCenter, thJustify, thXCenter)
HT_ENUM(TLineStyle, lsNone, lsHidden, lsSolid, lsDotted, lsDashed, lsDouble, lsGroove, lsRidge, lsInset, lsOutset)
HT_ENUM(TListStyleType, lstCircle, lstNone, lstDisk, lstSquare, lstDecimal, lstLowerAlpha, lstUpperAlpha, lstLowerLatin, lstUpperLatin, lstLowerRoman, lstUpperRoman)
HT_ENUM(TVAlign, vaBaseLine, vaTop, vaBottom, vaMiddle, vaSub, vaSuper, vaTextTop, vaTextBottom)
HT_ENUM(TWhiteSpace, wsNormal, wsNowrap, wsPre, wsPreLine, wsPreWrap)

HT_ENUM(TCSSPropertyType, cptLength, cptNumber, cptColor, cptString, cptEnum, cptComplex)

constexpr Integer CSSPropertyCount = 166;

// One bit per property id.
using TCSSproperties = std::bitset<CSSPropertyCount>;

// What a percentage of a property refers to (TCSSPropRec::RelativeTo).
enum : Byte {
  rtInnerWidth = 0,
  rtInnerHeight = 1,
  rtFontSize = 2,
  rtContainerWidth = 3,
  rtContainerHeight = 4,
};

class TCSSPropRec : public TObject {
 public:
  String Name;
  TCSSProperty ID = cspUnknown;
  TCSSPropertyType PropType = cptNumber;
  Byte RelativeTo = 0;
  Boolean Inherited = false;
  Single DefaultValue = 0;
  Boolean Relayout = false;
  std::vector<TCSSPropRec*> Members;  // longhand rows of a shorthand, in expansion order (not owned)
  PEnumInfo EnumType = nullptr;
  String EnumPrefix;

  // Appends the row of that name to Members; an unknown name is skipped. Returns the row itself.
  TCSSPropRec& AddMember(StringView AName);
  void SetEnum(StringView Prefix, PEnumInfo AEnumType);
  // The ordinal of a keyword in the row's enumeration, or -1 when the row has none or the keyword names no value.
  Integer KeywordOrdinal(StringView Keyword) const;
};

// The process-wide table, keyed by the lower-case name (exact comparison). Owns its rows.
extern THtObjectDictionary* CSSPropertyTable;

// Builds the table (idempotent); FreeCSSProperties releases it.
void InitCSSProperties();
void FreeCSSProperties();

// Adds one row to the table; the SVG layer registers its rows through this too. An existing row of the same name is
// returned unchanged.
TCSSPropRec* RegisterCSSProperty(StringView Name, TCSSProperty ID, TCSSPropertyType PropType, Boolean Inherited,
                                 Byte RelativeTo, Single DefaultValue, Boolean Relayout);

// The row of a name, or nullptr.
TCSSPropRec* FindCSSProperty(StringView Name);
// The row of an id, or nullptr when no row has that id.
TCSSPropRec* CSSPropertyByID(TCSSProperty ID);

// The ordinal of Keyword in an enumeration with the given prefix; -1 when it names no value. Accepts the standard
// spelling "disc" for lstDisk.
Integer CSSEnumOrdinal(PEnumInfo EnumType, StringView Prefix, StringView Keyword);

}  // namespace ht

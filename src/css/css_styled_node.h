// The styled node: the HTML node that carries what the CSS engine and layout need per node. It owns its computed
// style (made through ElementStyleClass once construction is complete, so a derived class's style class is used),
// its inline style sheet (private, or shared with other nodes of the same style text), a virtual inline style that
// is never written into the markup, its class list with hashes, the node flags, CSS counters, its float map and the
// box geometry layout fills in. The element layer derives from it and overrides most of its hooks.
//
// Per-node cost matters: a document holds thousands of these. What most nodes never have (a virtual style,
// classes, counters, a float map, an inline sheet) is held through a pointer made on first use.
#pragma once

#include <memory>
#include <vector>

#include "base/graphics_routines.h"
#include "base/small_blocks.h"
#include "css/css_properties.h"
#include "css/css_selectors.h"
#include "markup/node.h"
#include "platform/rtl/enum_names.h"
#include "platform/rtl/set.h"

namespace ht {

class TBaseElementStyle;
class TBaseElementStyleMeta;
class TBlockFloats;
class TCSSStyleSheet;
class TStringList;

// The node flags (32, stored as one 32-bit set).
HT_ENUM(TElementFlag, efDrag, efDragMoved, efHasFloatElements, efHasAnimatedImages, efHSizeTracking,
        efVSizeTracking, efPBBeforeProcessed, efPBAfterProcessed, efPBInsideProcessed, efDrawn, efCompletelyDrawn,
        efSelfStyleProcessed, efDesignerSelected, efChecked, efMultiClass, efLineBreak, efNeedRecalc,
        efHasBlockElements, efHasBackground, efHasBorder, efVisible, efStyleCalculated, efHasCounters,
        efHasOutOfFlowElements, efText, efSpellChecked, efDestroying, efStackingContext, efTableCell, efVertical,
        efVMProcessed, efHasOverflow)
using TElementFlags = TSet<TElementFlag, Cardinal>;

// SizeFlags: which sizes of a node are settled before its content is laid out. A fixed bit (the size depends on no
// container) always comes with its known bit (the size can be settled before the content is laid out).
constexpr Cardinal szWidthFixed = 0x1;
constexpr Cardinal szWidthKnown = 0x2;
constexpr Cardinal szHDeltasFixed = 0x4;
constexpr Cardinal szHDeltasKnown = 0x8;
constexpr Cardinal szMinWidthFixed = 0x10;
constexpr Cardinal szMinWidthKnown = 0x20;
constexpr Cardinal szMaxWidthFixed = 0x40;
constexpr Cardinal szMaxWidthKnown = 0x80;
constexpr Cardinal szHeightFixed = 0x100;
constexpr Cardinal szHeightKnown = 0x200;
constexpr Cardinal szVDeltasFixed = 0x400;
constexpr Cardinal szVDeltasKnown = 0x800;
constexpr Cardinal szMinHeightFixed = 0x1000;
constexpr Cardinal szMinHeightKnown = 0x2000;
constexpr Cardinal szMaxHeightFixed = 0x4000;
constexpr Cardinal szMaxHeightKnown = 0x8000;
constexpr Cardinal szGrowToContainer = 0x10000;

// The size a node without a size limit answers.
constexpr Integer UnlimitedSize = 1 << 30;

struct TCSSCounter {
  String Name;
  Integer Value = 0;
};
using TCSSCounters = std::vector<TCSSCounter>;

// While one lives on a thread, IncrementCounter finds the counters of earlier siblings through a table built once per
// sibling list, instead of walking back over the siblings for every node: numbering every item of a long list costs
// linear time. The tree must not change while it lives (a style pass); counters set meanwhile are taken into account.
class TCSSCounterPass {
 public:
  TCSSCounterPass();
  ~TCSSCounterPass();
  TCSSCounterPass(const TCSSCounterPass&) = delete;
  TCSSCounterPass& operator=(const TCSSCounterPass&) = delete;

  struct TData;

 private:
  friend class TStyledHTMLNode;
  std::unique_ptr<TData> FData;
  TCSSCounterPass* FOuter;
};

class TStyledHTMLNode : public THtmlNode {
  HT_DECLARE_CLASS(TStyledHTMLNode, THtmlNode)

 public:
  TStyledHTMLNode();
  // Frees the inline sheet unless it is shared, then the float map, then the style, then the children.
  ~TStyledHTMLNode() override;
  // Makes the style object, now that the most derived class's ElementStyleClass answers.
  void AfterConstruction() override;

  // --- Fields, in declared order ------------------------------------------------------------------------------
 protected:
  std::unique_ptr<TBaseElementStyle> FStyle;
  // What most nodes never have, in one record made on first use: the float map (made on first read of FloatMap), the
  // virtual style ("name:value;" list, made on first use), the lower-cased classes with their hashes (empty
  // without classes) and the counters the node holds. Text nodes, half of a chat's nodes, have none of them.
  struct TSide : TPooled {
    std::unique_ptr<TBlockFloats> FloatMap;
    std::unique_ptr<String> VirtualSelfStyle;
    TClassesArray ClassHashes;  // empty without classes
    std::unique_ptr<TCSSCounters> Counters;  // nil until the first counter; counters only grow
    ~TSide();
  };
  std::unique_ptr<TSide> FSide;
  TSide& Side();
  String* VirtualStyleOrNull() const noexcept { return FSide ? FSide->VirtualSelfStyle.get() : nullptr; }
  TClassesArray* ClassHashesOrNull() const noexcept {
    return FSide && !FSide->ClassHashes.empty() ? &FSide->ClassHashes : nullptr;
  }
  Single FPaddingRight = 0;                       // physical paddings
  Single FPaddingLeft = 0;

 public:
  TCSSStyleSheet* SelfStyleSheet = nullptr;  // owned unless its RefCounter is non-zero (shared)
  Int64 Index = 0;                           // order key among siblings, in units of 1/10000
  TRectF OuterRect;                          // the margin box in the container's content coordinates
  Single MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
  Single BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
  Single PaddingTop = 0, PaddingBottom = 0;
  Single ContentWidth = 0, ContentHeight = 0;
  Single VDelta = 0;
  Integer StartPage = 0;                     // beside VDelta: two 4-byte fields between pointers take no padding
  TStyledHTMLNode* Container = nullptr;      // set by FindContainer; the root is its own container
  TElementFlags Flags;
  Cardinal SizeFlags = 0;
  TStyledHTMLNode* Before = nullptr;         // the ::before and ::after nodes, owned by the element layer
  TStyledHTMLNode* After = nullptr;
  Single InnerWidth = 0, InnerHeight = 0;    // the content box

  // --- Properties ---------------------------------------------------------------------------------------------
  TBaseElementStyle* BaseStyle() const { return FStyle.get(); }
  // The counters the node holds; nil until the first.
  TCSSCounters* Counters() const noexcept { return FSide ? FSide->Counters.get() : nullptr; }
  void SetBaseStyle(std::unique_ptr<TBaseElementStyle> Value);
  TBlockFloats& FloatMap();
  // The float map when one was made, else nil (reading it this way never makes one).
  TBlockFloats* ExistingFloatMap() const { return FSide ? FSide->FloatMap.get() : nullptr; }
  Integer UserWidth() { return GetUserWidth(); }
  Integer UserHeight() { return GetUserHeight(); }
  Single RealLeft() { return GetRealLeft(); }
  Single RealTop() { return GetRealTop(); }
  Single SurfaceLeft() { return GetSurfaceLeft(); }
  Single SurfaceTop() { return GetSurfaceTop(); }
  const String& VirtualSelfStyle() const;
  // The physical paddings as the direction turns them.
  Single PaddingLeft() const;
  Single PaddingRight() const;
  // The node's classes as selector matching sees them.
  TCSSNodeClasses ClassList() const;

  // --- Overrides of the node's slots --------------------------------------------------------------------------
  std::unique_ptr<THtNodeList> GetJQueryList(const String& Query, bool FirstOnly) override;
  // The inherited setter, then ParseAttribute, CollectPseudoClasses and StyleChanged(False) when it changed.
  bool SetAttribute(const String& Name, const String& Value) override;
  // The inherited builder, then the class list and the tag changes of a parsed node.
  THtNode* InternalParse(THtmlParser* HP) override;
  void SetOuterHTML(const String& Value) override;
  void SetStyleClass(const String& Value) override;
  String GetInnerText() override;
  void CSS(const String& Value) override;
  void AddClass(const String& CSSClass) override;
  void RemoveClass(const String& CSSClass) override;
  bool HasClass(const String& CSSClass) override;

  // --- Virtual operations, in slot order (hooks the element layer overrides) ----------------------------------
  // 1. The rectangle whose size vw and vh refer to; here the node's own OuterRect.
  virtual TRectF* ViewportRect();
  // 2-3. The width and height against which percentages of a parentless node resolve; nil here.
  virtual Single* RootWidthRef();
  virtual Single* RootHeightRef();
  // 4-7. A size forced by the user while resizing; 0 and nothing here.
  virtual Integer GetUserWidth();
  virtual Integer GetUserHeight();
  virtual void SetUserWidth(Integer Value);
  virtual void SetUserHeight(Integer Value);
  // 8. Makes the style object of the class ElementStyleClass answers and points it at this node.
  virtual void CreateStyle();
  // 9. The class of the style object; here the base computed style.
  virtual const TBaseElementStyleMeta* ElementStyleClass();
  // 10-13. The document and drawing-surface position of the node's coordinate origin; 0 here.
  virtual Single GetRealLeft();
  virtual Single GetRealTop();
  virtual Single GetSurfaceLeft();
  virtual Single GetSurfaceTop();
  // 14. Sets Container (the nearest ancestor that is not inline or is floated; the root without one) and calls
  // BindStyle when it changed.
  virtual void FindContainer();
  // 15. Called when Container changes; nothing here.
  virtual void BindStyle();
  // 16. Resets the style object.
  virtual void ResetStyle();
  // 17. The text of a CSS content value; unchanged here.
  virtual String ResolveContent(const String& Value);
  // 18. Drops the inline sheet (freed unless shared) and clears efSelfStyleProcessed.
  virtual void FreeSelfStyleSheet();
  // 19. The node rem lengths refer to: the nearest ancestor tagged "html", else the topmost ancestor.
  virtual TStyledHTMLNode* HtmlRoot();
  // 20-23. Defaults when nothing is declared.
  virtual String GetDefaultFontName();
  virtual THAlign GetDefaultTextAlign();
  virtual Cardinal GetDefaultBorderColor();
  virtual Cardinal GetDefaultTextColor();
  // 24. Records which pseudo-classes and pseudo-elements the sheets test on this node; nothing here.
  virtual void CollectPseudoClasses();
  // 25. The divisor of vw and vh lengths; 1 here.
  virtual Single ViewportScale();
  // 26. InnerWidth and InnerHeight from OuterRect and the box deltas that apply.
  virtual void CalcRects();
  // 27-30. Scroll bars and content widths; 0 here.
  virtual Integer VScrollBarWidth();
  virtual Integer HScrollBarHeight();
  virtual Single MinContentWidth();
  virtual Single MaxContentWidth();
  // 31. Turns one presentational attribute into CSS of the virtual style.
  virtual void ParseAttribute(const String& Param, const String& Value);
  // 32. Clears efStyleCalculated; the element layer also marks its document for a style pass.
  virtual void StyleChanged(Boolean ForceRecalc);
  // 33. The box of one line of the node; here the border box for every line.
  virtual TRectF Rects(Integer Line);
  // 34. The content box.
  virtual TRectF InnerRect();
  // 35. Whether the width depends on something not yet known.
  virtual Boolean RelativeWidth();
  // 36-37. The first and last line the node lies on in its container; 0 here.
  virtual Integer StartLine();
  virtual Integer EndLine();
  // 38. efVisible.
  virtual Boolean Visible();
  // 39-40. False here.
  virtual Boolean IsText();
  virtual Boolean IsReplacedElement();
  // 41. The style's height in whole pixels (0 when auto).
  virtual Integer StyleHeight();
  // 42. The object an element wraps; nil here.
  virtual TObject* InternalObject();

  // --- Inline and virtual style -------------------------------------------------------------------------------
  // Adds declarations to the inline sheet (AWeight 0 means the inline weight) and rewrites the style attribute
  // when asked; the style recomputes from scratch at the next pass.
  void AddCSS(const String& Css, Boolean UpdateStyleAttr, Integer AWeight = 0);
  // Removes one property from the inline sheet.
  void ClearCSS(const String& PropName, Boolean UpdateStyleAttr);
  // ClearCSS on the node and every node below it.
  void ClearCSSRecursive(const String& PropName, Boolean UpdateStyleAttr);
  // Gives the node a private copy of a shared inline sheet (copy on write).
  void UniqueSelfStyle();
  // Adds declarations to the virtual style, replacing earlier declarations of the same properties.
  void AddVirtualCSS(const String& Css);
  // Sets one property of the virtual style; a blank value changes nothing.
  void AddVirtualCSS2(const String& CSSName, const String& CSSValue);
  // Removes one property from the virtual style (a presentational attribute that is gone).
  void RemoveVirtualCSS(const String& CSSName);
  // Builds the private inline sheet from the style attribute and the virtual style when it no longer reflects
  // them (efSelfStyleProcessed clear); the element layer does this with its cache of shared sheets.
  void UpdateSelfStyleSheet();

  // --- Flags --------------------------------------------------------------------------------------------------
  // Sets or clears a flag, on the ancestors (RecursiveUp) and on the subtree with the ::before and ::after nodes
  // (RecursiveDown); a downward walk does not pass StopElement.
  void SetFlag(TElementFlag Flag, Boolean Value, Boolean RecursiveUp, Boolean RecursiveDown,
               TStyledHTMLNode* StopElement = nullptr);
  Boolean IsLineBreak() const { return Flags.Contains(efLineBreak); }

  // --- Presentational attributes, classes, counters -----------------------------------------------------------
  // ParseAttribute for every attribute in list order, as the element layer does for a freshly parsed element.
  void ParsePresentationalAttributes();
  // Rebuilds the class list from the class attribute.
  void UpdateClassHashes();
  void SetCounter(const String& Name, Integer Value);
  // Increments the nearest counter of that name: on the node, its preceding siblings nearest first, then the
  // same from the parent up (see TCSSCounterPass for a walk over many nodes).
  void IncrementCounter(const String& Name);
  // The counter IncrementCounter would change: on the node, its preceding siblings nearest first, then the same from
  // the parent up; nil when none. Holder receives the node of the level where it was found (the holder itself or a
  // later sibling of it), so that a walk over the enclosing levels goes on at its parent.
  TCSSCounter* NearestCounter(const String& Name, THtNode** Holder);
  // A counter value in a list style: letters (a .. z, aa, ab ...), roman numerals (1 to 3999) or decimal.
  static String FormatCounter(TListStyleType ListType, Integer Value);

  // --- Text and diagnostics -----------------------------------------------------------------------------------
  // The nearest non-empty "lang" attribute of the node or an ancestor; "en" without one.
  String Lang();
  // One line per node of the subtree (HTML-escaped: tag, class, id, content, position and margin box).
  void DebugPrint(const String& Offset, TStringList& L);

  // --- Other --------------------------------------------------------------------------------------------------
  // The background colour painted behind the node: the nearest node up to the first non-inline one whose style
  // has a background; 0 without one.
  Cardinal BackgroundColor();
  TRectF BorderRect() const;

  // --- Box geometry (css_box_geometry.cpp) ---------------------------------------------------------------------
  // Copies the margins, paddings and borders that do not depend on the container from the style.
  void CalcBoxDeltas();
  // Reads again the paddings and borders given in percent, once the container's inner size is known.
  void CalcRelativeBoxDeltas();
  // Computes SizeFlags; the container's flags must be computed first.
  void CalcSizeFlags(Boolean Reset);
  TRectF PaddingRect() const;
  void OffsetRects(Single dx, Single dy);
  Single CalcWidth() const { return OuterRect.Right - OuterRect.Left; }
  Single CalcHeight() const { return OuterRect.Bottom - OuterRect.Top; }
  Single LeftDelta() const;
  Single TopDelta() const;
  Single RightDelta();
  Single BottomDelta();
  Single InnerDeltaX();
  Single InnerDeltaY();
  Single OuterDeltaX() const;
  Single OuterDeltaY() const;
  Integer PageX();
  Integer PageY();
  // Moves X by Value in the reading direction: back under right-to-left, forward otherwise.
  void RTLInc(Integer& X, Integer Value) const;
  // Size limits in whole pixels; UnlimitedSize when a maximum does not apply.
  Integer MinWidth();
  Integer MaxWidth();
  Integer MinHeight();
  Integer MaxHeight();
  Boolean RelativeHeight();
  // Marks the node, and its containers up to the first of fixed width, as growing to their container.
  void GrowtoContainer();
  // The number of columns of a multi-column box, at least 1.
  Integer ColumnCount();
  // Side: 0 top, 1 right, 2 bottom, 3 left.
  Boolean MarginCollapsible(Integer Side);
  Boolean MarginNotAuto(Integer Side);
  Boolean OutofFlow() const;
  Boolean InFlow() const { return !OutofFlow(); }
  Boolean IsBlock();
  Boolean IsBlockOrInlineBlock();
  // The node starts its own float context.
  Boolean IsBlockContainer();
  // The node is the reference box of absolutely positioned descendants.
  Boolean IsAbsoluteContainer();
  Boolean InFixedContainer();
  Boolean InAbsoluteContainer();
  TStyledHTMLNode* BlockContainer();
  TStyledHTMLNode* NearestBlockParent();
  TStyledHTMLNode* PositionedAncestor();
  TStyledHTMLNode* FirstNonEmptyChild();
  TStyledHTMLNode* LastNonEmptyChild();
  // Both nodes lie in the same container and their line ranges overlap.
  Boolean SameLine(TStyledHTMLNode* E);
  // The room the float map's left (right) floats take in a band, and the bottom of the lowest float of a side;
  // 0 while the node has no float map.
  Single GetLeft(Single y1, Single y2) const;
  Single GetRight(Single y1, Single y2) const;
  Single GetLeftClearTop(TStyledHTMLNode* LastElement) const;
  Single GetRightClearTop(TStyledHTMLNode* LastElement) const;

  // --- Selector queries ---------------------------------------------------------------------------------------
  // The nodes below this one (never the node itself) that the selector list matches, in document order.
  IHtNodeListPtr JQuery(const String& Query, bool FirstOnly);
  // Calls Proc for every match in document order; Proc clears its flag to stop.
  void JQuery(const String& Query, const THtNodeProcRef& Proc);

 private:
  // The style's declarations are dropped before an inline sheet they may come from goes away.
  void DropStyleDeclarations();
  void SaveStyleValues();
  TCSSStyleSheet* NewSelfStyleSheet() const;
  void ReplaceSelfStyleSheet(TCSSStyleSheet* Sheet);
  String& EnsureVirtualStyle();
  Boolean IsTextNode() { return Flags.Contains(efText) || IsText(); }
  Boolean Floated() const;
  Boolean IsRoot() const;
};

// The node as a styled node; nil for any other node.
inline TStyledHTMLNode* AsStyledNode(THtNode* Node) {
  return Is<TStyledHTMLNode>(Node) ? static_cast<TStyledHTMLNode*>(Node) : nullptr;
}
inline const TStyledHTMLNode* AsStyledNode(const THtNode* Node) {
  return Is<TStyledHTMLNode>(Node) ? static_cast<const TStyledHTMLNode*>(Node) : nullptr;
}

// The rule "Selector {color: Color;}" for a presentational colour (the body's link colour); empty when the colour
// text is not a plain value, which could otherwise add declarations or rules to the sheet.
String PresentationalColorRule(StringView Selector, StringView Color);

// Greedy roman numerals; empty for 0 or less.
String IntToRoman(Integer Value);

}  // namespace ht

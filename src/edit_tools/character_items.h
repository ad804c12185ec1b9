// Toolbar items that change the look of characters through the editor's typing style: the four style toggles,
// text and background colour with their palette, the font family list and the font size list.
#pragma once

#include "edit_tools/context_live_item.h"

namespace ht {

// A style toggle: its face, and the typing-style flag it shows and flips.
class THtEditContextToggle : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextToggle, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  void UpdateState() override;
  // The face is fixed; the flag shows through UpdateState.
  Boolean FaceUnchanged() override { return true; }

 protected:
  virtual Boolean Flag() = 0;
  virtual void SetFlag(Boolean Value) = 0;
};

class THtEditContexBold : public THtEditContextToggle {
  HT_DECLARE_CLASS(THtEditContexBold, THtEditContextToggle)
 public:
  using THtEditContextToggle::THtEditContextToggle;
  String Render() override;

 protected:
  Boolean Flag() override;
  void SetFlag(Boolean Value) override;
};

class THtEditContextItalic : public THtEditContextToggle {
  HT_DECLARE_CLASS(THtEditContextItalic, THtEditContextToggle)
 public:
  using THtEditContextToggle::THtEditContextToggle;
  String Render() override;

 protected:
  Boolean Flag() override;
  void SetFlag(Boolean Value) override;
};

class THtEditContextUnderline : public THtEditContextToggle {
  HT_DECLARE_CLASS(THtEditContextUnderline, THtEditContextToggle)
 public:
  using THtEditContextToggle::THtEditContextToggle;
  String Render() override;

 protected:
  Boolean Flag() override;
  void SetFlag(Boolean Value) override;
};

class THtEditContexStrike : public THtEditContextToggle {
  HT_DECLARE_CLASS(THtEditContexStrike, THtEditContextToggle)
 public:
  using THtEditContextToggle::THtEditContextToggle;
  String Render() override;

 protected:
  Boolean Flag() override;
  void SetFlag(Boolean Value) override;
};

// The palette list of the colour buttons (no Id: every click and hover reaches the owning item).
class THtEditContextColor : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextColor, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextTextColor : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextTextColor, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  // The face is fixed (its texts are the toolbar's translation); the colour shows through UpdateState.
  Boolean FaceUnchanged() override { return true; }
  // The text colour face's bar takes the typing style's colour.
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  virtual void ApplyColor(Cardinal ARGB);
};

class THtEditContextBGColor : public THtEditContextTextColor {
  HT_DECLARE_CLASS(THtEditContextBGColor, THtEditContextTextColor)
 public:
  using THtEditContextTextColor::THtEditContextTextColor;
  String Render() override;

 protected:
  void ApplyColor(Cardinal ARGB) override;
};

// The font family list: the fonts in use plus six common families, or, once expanded, every installed family.
class THtEditContextFontList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextFontList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  Boolean Expanded = false;
  String Render() override;
};

class THtEditContextFont : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextFont, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The font button that shrinks to its content in a narrow editor of a collapsing toolbar.
class THtEditContextFontFlex : public THtEditContextFont {
  HT_DECLARE_CLASS(THtEditContextFontFlex, THtEditContextFont)
 public:
  using THtEditContextFont::THtEditContextFont;
  String Render() override;
  // Unchanged while the editor stays as wide or as narrow as at the render.
  Boolean FaceUnchanged() override;

 private:
  Boolean Narrow();
  Boolean FRenderedNarrow = false;
};

class THtEditContextFontSizeList : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextFontSizeList, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
};

class THtEditContextFontSize : public THtEditContextLiveItem {
  HT_DECLARE_CLASS(THtEditContextFontSize, THtEditContextLiveItem)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
  void UpdateState() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// A point size in the "0.#" form: at most one decimal, none when it is 0.
String FormatPointSize(Single Points);

}  // namespace ht

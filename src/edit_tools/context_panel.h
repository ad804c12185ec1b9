// Toolbars made of HTML. A toolbar (THtEditContextPanel) holds an ordered list of items (THtEditContextItem); each
// item renders a piece of HTML, its face, and reacts to clicks and hovers on it. The toolbar joins the faces into one
// small document and shows it floating in a THtFloatWindow or docked in a THtPanel; it routes the hosting panel's
// element events to the items, opens and closes submenus (another panel owned by an item), fades a floating toolbar
// out as the pointer moves away and translates the texts its items show.
//
// Toolbars are filled with item classes (CHtEditContextItem): the class decides, without an instance, whether the
// item takes part for the editor's present state (IsApplicable), and creates the item.
//
// Ownership: a panel owns its items and its floating window; an item owns its submenu panel. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "editor/editor_toolbar.h"
#include "platform/rtl/geometry.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/ui/controls/control_classes.h"
#include "platform/ui/ui_types.h"

#include <functional>

namespace ht {

class TWinControl;
class TElement;
class THtDocument;
class THtFloatWindow;
class THtPanel;
class THtXMLNode;
class THtNode;
class THtmlEditor;
class THtEditContextItem;
class THtEditContextPanel;

// The metaclass of toolbar items: creates an item for a panel and answers the class-wide applicability test.
class THtEditContextItemMeta : public TClassMeta {
 public:
  using TClassMeta::TClassMeta;
  using TClassMeta::Create;
  virtual std::unique_ptr<THtEditContextItem> Create(THtEditContextPanel* AOwner) const;
  // E is the panel's editor object (may be nil), AllowCollapse the panel's flag.
  virtual Boolean IsApplicable(TObject* E, Boolean AllowCollapse) const;
};

template <class T>
class THtEditContextItemMetaImpl : public TClassMetaImpl<T, THtEditContextItemMeta> {
 public:
  using TClassMetaImpl<T, THtEditContextItemMeta>::TClassMetaImpl;
  using THtEditContextItemMeta::Create;
  std::unique_ptr<THtEditContextItem> Create(THtEditContextPanel* AOwner) const override {
    if constexpr (std::is_abstract_v<T>)
      return THtEditContextItemMeta::Create(AOwner);
    else
      return Construct<T>(AOwner);
  }
  Boolean IsApplicable(TObject* E, Boolean AllowCollapse) const override { return T::IsApplicable(E, AllowCollapse); }
};

using CHtEditContextItem = const THtEditContextItemMeta*;


class THtEditContextItem : public TObject {
  HT_DECLARE_CLASS_META(THtEditContextItem, TObject, THtEditContextItemMeta, THtEditContextItemMetaImpl)

 public:
  explicit THtEditContextItem(THtEditContextPanel* AOwner);
  ~THtEditContextItem() override;

  THtEditContextPanel* FOwner = nullptr;  // not owned
  std::unique_ptr<THtEditContextPanel> FSubmenu;
  Integer FDefaultSubmenuWidth = 300;
  // The "id" of the face's clickable element; set by Render.
  String Id;

  THtEditContextPanel* Submenu() const { return FSubmenu.get(); }
  // The owning panel's rendered document; nil before the toolbar is shown.
  THtDocument* Document() const;

  // The class-wide test (see the metaclass): the base item always takes part.
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);

  // --- Virtual operations, in slot order ------------------------------------------------------------------------
  // The owning panel's translation of AKey; ADefault (when not empty) where there is none.
  virtual String Localize(const String& AKey, const String& ADefault);
  virtual String Render();
  // Whether Render would give the same face as its last call: the face depends on nothing that changed since. The
  // base cannot tell (False); items whose face is fixed, or depends on what they check here, answer True, so that
  // a docked toolbar is not rendered again on every caret move.
  virtual Boolean FaceUnchanged();
  // Refreshes the face; the base refreshes the submenu's items.
  virtual void UpdateState();
  virtual void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  virtual void OnElementEnter(TElement* Sender);
  virtual void OnElementExit(TElement* Sender);
  virtual void OnAnyClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  virtual void ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, Integer DefaultWidth);
  virtual void HideSubmenu();
  virtual void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  virtual void OnSubmenuElementEnter(TElement* Sender);
  virtual void OnSubmenuElementExit(TElement* Sender);

  // The first element of the toolbar document whose id is Id; raises EHtmlEditorException when there is none.
  TElement* SelfElement();
  // Adds or removes the class "active" on SelfElement.
  void SetActive(Boolean AActive);
  // Opens the submenu under Sender (an element of the toolbar document), or closes it when it is showing.
  void ShowSubmenu(TElement* Sender, CHtEditContextItem SubmenuClass, Integer DefaultWidth);
  Boolean SubmenuShown() const;
  // Value times the screen scale, rounded up.
  Integer ScaleToScreen(Single Value) const;
  // The colour palette with its style block.
  String ColorsHTML();

  // Whether the last render of the owning panel put this item's face into the document.
  Boolean Rendered = false;

 protected:
  // Creates the submenu when there is none yet (with one item of SubmenuClass when given).
  void EnsureSubmenu(CHtEditContextItem SubmenuClass, Integer DefaultWidth);
  // Where a submenu opened under Sender stands on the screen.
  TPoint SubmenuPointUnder(TElement* Sender);
};

// Items that act on the HTML editor. They drop out while an image or SVG element is current and nothing is
// selected.
class THtEditContextHTMLItem : public THtEditContextItem {
  HT_DECLARE_CLASS(THtEditContextHTMLItem, THtEditContextItem)
 public:
  using THtEditContextItem::THtEditContextItem;
  static Boolean IsApplicable(TObject* E, Boolean AllowCollapse);
  // The owning panel's editor as the HTML editor (EInvalidCast for any other editor object).
  THtmlEditor* Editor() const;
};

// A thin separator; its Id names no element and it takes no click.
class THtEditContextSpace : public THtEditContextHTMLItem {
  HT_DECLARE_CLASS(THtEditContextSpace, THtEditContextHTMLItem)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static Boolean IsApplicable(TObject*, Boolean) { return true; }
  String Render() override;
  Boolean FaceUnchanged() override { return true; }
};

// A new row of buttons.
class THtEditContextLineBreak : public THtEditContextSpace {
  HT_DECLARE_CLASS(THtEditContextLineBreak, THtEditContextSpace)
 public:
  using THtEditContextSpace::THtEditContextSpace;
  String Render() override;
};

class THtEditContextPanel : public THtEditorToolbar {
  HT_DECLARE_CLASS(THtEditContextPanel, THtEditorToolbar)

 public:
  // AEditor: the editor object the items act on; AParent: the owning item for a submenu, nil for a root toolbar.
  THtEditContextPanel(TObject* AEditor, THtEditContextItem* AParent);
  ~THtEditContextPanel() override;

  String FCaption;
  Boolean FShowHint = true;
  Single FScreenScale = 1.0f;
  Boolean FShadow = true;
  Integer FOpacity = 255;
  // Not owned; cleared when the editor is freed before the toolbar (a toolbar its editor does not own).
  TObject* FEditor = nullptr;
  std::vector<std::unique_ptr<THtEditContextItem>> FItems;
  THtEditContextItem* FParent = nullptr;
  Integer DefaultWidth = 600;
  // The fade's state: the smallest distance seen since Show, and the distance the fade is measured from
  // (kFadeUnset: measure from the next distance seen).
  Integer LastDistance = 0;
  Integer OffDistance = 0;
  static constexpr Integer kFadeUnset = -1;
  std::shared_ptr<const THtXMLNode> FTranslation;
  std::unique_ptr<THtFloatWindow> FWindow;
  // The component the floating window belongs to (its popup stays above that form); not owned, cleared when freed.
  TComponent* FWindowOwner = nullptr;
  THtPanel* FOwnPanel = nullptr;  // the docked panel; owned

  THtEditContextItem* Items(Integer Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& V) { FCaption = V; }
  // The hosting panel's document; nil without one.
  THtDocument* Document() const override;
  // The floating window's panel when there is a window, else the docked panel.
  THtPanel* Panel() const override;
  void SetWindowAlpha(Integer Alpha) override;
  void PanelMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  // A suggestion item per word with a row break after each, then the add-word item (command_items.h).
  void AddSpellingItems(const String& Word, const std::vector<String>& Suggestions) override;
  Boolean WindowTop(Integer& Top) const override;
  void SetWindowTop(Integer Top) override;
  Boolean ShowHint() const { return FShowHint; }
  Single ScreenScale() const { return FScreenScale; }
  TObject* Editor() const { return FEditor; }
  Integer Opacity() const { return FOpacity; }
  void SetOpacity(Integer V) { FOpacity = V; }

  // Appends an item of the class (refused: the same class as the last item; a separator or row break first; a
  // separator right after a row break). Returns this panel for chaining.
  THtEditContextPanel* Add(CHtEditContextItem AItemClass);
  // Appends the caller's item; no rule applies.
  THtEditContextPanel* Add(std::unique_ptr<THtEditContextItem> AItem);
  void Clear();

  // The whole toolbar's HTML, AStyle placed inside the style block.
  String Render(const String& AStyle) override;
  // False while the same items would render, each with an unchanged face, with the same style, caption and
  // translation as the last Render.
  Boolean RenderOutdated(const String& AStyle) override;
  // Floating with its top-left corner at screen point (X, Y).
  void Show(Integer X, Integer Y, TComponent* AOwner) override;
  // Docked in a panel of AParent's owner (re-rendered when docked already).
  void ShowOn(TWinControl* AParent, TAlign Align) override;
  void Hide() override;
  Boolean Showing() const override;
  Boolean SubmenuShown() const;
  void HideSubmenus();
  Integer Height() const override;
  // Items whose face is in the shown document and whose class applies refresh their faces; then the document's
  // styles are recomputed once.
  void UpdateItemsState() override;
  // The fade, with the pointer at screen point (MouseX, MouseY) and the editor's zoom.
  void UpdateState(Integer MouseX, Integer MouseY, Single EditorScale) override;
  // The fade's arithmetic for a window at R: the new alpha, or -1 when the alpha stays.
  Integer FadeAlpha(const TRect& R, Integer MouseX, Integer MouseY, Single EditorScale);

  void OnElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  void OnElementEnter(TElement* Sender);
  void OnElementExit(TElement* Sender);

  virtual String Localize(const String& AKey);
  // Translates the captions and hints of F's components (see the .cpp for the rules).
  void LocalizeForm(TWinControl* F);
  TPoint PageToScreen(const TPoint& P);

 private:
  // What the last Render put together: the style, the caption, the translation, and the items whose faces went in.
  Boolean FRendered = false;
  String FRenderedStyle;
  String FRenderedCaption;
  const THtXMLNode* FRenderedTranslation = nullptr;
  std::vector<const THtEditContextItem*> FRenderedFaces;

  // Hears of the end of the editor and the window's owner, which may go before the toolbar.
  class TFreeWatch;
  std::unique_ptr<TFreeWatch> FFreeWatch;

  void WireEvents(THtPanel* P);
  void SetDocumentHTML(THtPanel* P, const String& HTML);
};

// The first element of N's subtree (N included), in document order, whose "id" attribute is Id; nil when none.
TElement* FindElementById(THtNode* N, StringView Id);

// The language the toolbars translate into (the system code page's dictionary).
Integer EditContextLanguage();
// The pixels per inch new toolbars take for their screen scale: the screen's (0, the default) or the value given.
void SetEditContextScreenDPI(Integer DPI);

}  // namespace ht

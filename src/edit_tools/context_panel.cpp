// The toolbar framework: items, their classes, the panel that renders, shows, routes, fades and translates.
#include "edit_tools/context_panel.h"

#include "platform/ui/dialogs/form_layer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/fast_string.h"
#include "css/css_styled_node.h"
#include "document/document.h"
#include "edit_tools/command_items.h"
#include "editor/core/editor_types.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "markup/ui_texts.h"
#include "markup/xml_node.h"
#include "platform/rtl/case_mapping.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/push_button.h"
#include "platform/rtl/code_pages.h"
#include "css/css_style_sheet.h"
#include "platform/ui/system_info.h"
#include "viewer/float_window.h"
#include "viewer/viewer_panel.h"

namespace ht {

// Builds a toolbar as an HTML page and lets its items act on the editor. A panel owns items
// created through their metaclasses; Render joins the faces of the applicable ones, and a float
// window or a docked panel shows the result. Clicks come back by element id to the item with the
// same Id, while unmatched ones climb through FParent to the item that opened the submenu.
// UpdateItemsState then refreshes the faces in place, which works only for items the last Render
// put into the document. Scale, fade state, translation and editor pointer live in the panel, and
// items reach them through FOwner.
HT_DEFINE_CLASS(THtEditContextItem)
HT_DEFINE_CLASS(THtEditContextHTMLItem)
HT_DEFINE_CLASS(THtEditContextSpace)
HT_DEFINE_CLASS(THtEditContextLineBreak)
HT_DEFINE_CLASS(THtEditContextPanel)

namespace {

// The toolbar's own rules, before the caller's extra CSS.
constexpr const char16_t* kToolbarStyle =
    u"<style>body {background: none; color:windowtext; margin: 0; padding: 0; font-family: Calibri; font-size: 10pt; "
    u"position: relative;}.ecbutton {display: inline-block; width: 13px; height: 16px; position: relative; "
    u"vertical-align: baseline; text-align: center; padding: 4px;}.fade {transition: background-color 0.1s ease} "
    u".ecitem {padding: 2px; margin:0px 2px; min-height: 10px;}.ecbutton:hover,.ecitem:hover {background-color: "
    u"menubar;} .ecbutton.active {color: hotlight!important;  } .ecbutton.active path {stroke:hotlight!important;}"
    u".ecbutton:active {left: 1px; top: 1px} .spacer {display: inline-block; vertical-align: bottom; position: "
    u"relative; width: 2px; height: 16px; margin-left: 2px}.down {padding-right: 11px} .down:after {position: "
    u"absolute; display:block; right: 2px; width:8px;height:10px; top: 70%; background: url('data:image/svg+xml;"
    u"utf8,<svg width=\"10\" height=\"10\"><path stroke=\"none\" fill=\"windowtext\" d=\"M0 0 l3 3l3 -3\"></svg>');}"
    u".fa:before {position: absolute; top:3px} i.fa {position: absolute}.eclistbox {display: inline-block; border: "
    u"solid btnface 1px; padding: 2px 4px 2px 2px; margin: 2px 4px;} .eclistbox ul, .eclistbox ol {padding-left: "
    u"26px; }.eclistbox:hover {background-color: btnface} .eclistbox.active {background: btnhighlight}"
    u".spacer:before {display: block; position: absolute; border-left: solid btnface 1px; opacity: 0.5; height: "
    u"12px; top: 5px} svg {fill:none; position: relative; top: 0px}";

// The palette's style block, its lines joined by CR LF (its last rule is left open as it always was).
constexpr const char16_t* kPaletteStyle =
    u"<style>.colors div {float: left; border: solid transparent 1px; width: 12px; height: 12px; margin: 0px 2px;}"
    u"\r\n .colors div:hover {z-index: 2; border-color: orange; box-shadow: 0px 0px 2px orange; }"
    u"\r\n .colors2 div {margin-top: -1px; margin-bottom: -1px}"
    u"\r\n .colors2 {clear: both}"
    u"\r\ndiv {max-width: 180px} .title {clear: both; abackground: activecaption; color: captiontext; font-size: "
    u"13px; font-family: 'Arial'; padding: 1px 3px 0px 3px; margin: 4px 0px}"
    u"\r\n .auto {color: menutext; font-size: 13px; font-family: 'Arial'; padding: 3px 3px}"
    u"\r\n .auto:hover {background: infobk"
    u"\r\n</style>";

// The strings are pasted behind a "#" in PaletteTemplate, so they hold bare hex digits. The row
// count is repeated as a literal 6 in the loop there, and both must change together.
constexpr const char16_t* kThemeColors[6][10] = {
    {u"FFFFFF", u"000000", u"EEECE1", u"1F497D", u"4F81BD", u"C0504D", u"9BBB59", u"8064A2", u"4BACC6", u"F79646"},
    {u"F2F2F2", u"7F7F7F", u"DDD9C3", u"C6D9F0", u"DBE5F1", u"F2DCDB", u"EBF1DD", u"E5E0EC", u"DBEEF3", u"FDEADA"},
    {u"D8D8D8", u"595959", u"C4BD97", u"8DB3E2", u"B8CCE4", u"E5B9B7", u"D7E3BC", u"CCC1D9", u"B7DDE8", u"FBD5B5"},
    {u"BFBFBF", u"3F3F3F", u"938953", u"548DD4", u"95B3D7", u"D99694", u"C3D69B", u"B2A2C7", u"92CDDC", u"FAC08F"},
    {u"A5A5A5", u"262626", u"494429", u"17365D", u"366092", u"953734", u"76923C", u"5F497A", u"31859B", u"E36C09"},
    {u"7F7F7F", u"0C0C0C", u"1D1B10", u"0F243E", u"244061", u"632423", u"4F6128", u"3F3151", u"205867", u"974806"}};
constexpr const char16_t* kStandardColors[10] = {u"C00000", u"FF0000", u"FFC000", u"FFFF00", u"92D050",
                                                 u"00B050", u"00B0F0", u"0070C0", u"002060", u"7030C0"};

// The palette's template with its two placeholders.
String PaletteTemplate() {
  // The ids "auto" and "other" name the two special entries, while the swatches share the id "c".
  // A handler can therefore learn which colour was clicked only from the swatch's background
  // style, not from its id.
  String t = u"<div class=\"colors auto\" id=\"auto\"><div style=\"width: 14px; height: 14px; background-color: "
             u"#000\"/>&nbsp;<%AUTO_COLOR%></div><div class=\"title\"></div>";
  for (Integer row = 0; row < 6; ++row) {
    t += u"<div class=\"colors colors2\">";
    for (const char16_t* c : kThemeColors[row]) {
      t += u"<div style=\"background-color: #";
      t += c;
      // The first row's swatches are written with end tags, the others self-closed.
      t += row == 0 ? u"\" id=\"c\"></div>" : u"\" id=\"c\"/>";
    }
    t += u"</div>";
  }
  t += u"<div class=\"title\"></div><div class=\"colors colors2\">";
  for (const char16_t* c : kStandardColors) {
    t += u"<div style=\"background-color: #";
    t += c;
    t += u"\" id=\"c\"/>";
  }
  t += u"<br/></div><div class=\"auto colors\" id=\"other\"><%OTHER_COLORS%></div>";
  return t;
}

// The search resumes behind the inserted text, so a replacement that itself contains From is not
// expanded again. From must not be empty: an empty pattern matches at every position and the loop
// would not end.
void ReplaceAll(String& S, StringView From, const String& To) {
  for (size_t at = S.find(From); at != String::npos; at = S.find(From, at + To.size())) S.replace(at, From.size(), To);
}

// The docked toolbar's panel: the editor hands it the releases over the band it paints.
class THtEditContextHostPanel : public THtPanel {
 public:
  using THtPanel::THtPanel;
  void Release(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) { MouseUp(Button, Shift, X, Y); }
};

}  // namespace

// Depth first, a node before its children, so with duplicate ids the first one in document order
// wins. A null node gives null, and an element without an id attribute is not a match even for an
// empty Id.
TElement* FindElementById(THtNode* N, StringView Id) {
  if (!N) return nullptr;
  if (auto* e = dynamic_cast<TElement*>(N); e && e->HasAttribute(u"id") && e->GetAttribute(u"id") == Id) return e;
  for (Integer i = 0; i < N->Count(); ++i)
    if (TElement* f = FindElementById(N->GetNode(i), Id)) return f;
  return nullptr;
}

// The language is keyed by the system's ANSI code page, for example 1252 for Western European, and
// the panel constructor looks its translation up by that number.
Integer EditContextLanguage() { return static_cast<Integer>(GetACP()); }

namespace {
// One value for the whole process, where 0 stands for no override. As a function-local static it
// is initialised at the first call, whatever the order in which other statics start.
Integer& ScreenDPIOverride() {
  static Integer dpi = 0;
  return dpi;
}
}  // namespace

// Zero or a negative value removes the override. Only the panel constructor reads it, so toolbars
// that already exist keep the scale they were made with.
void SetEditContextScreenDPI(Integer DPI) { ScreenDPIOverride() = DPI > 0 ? DPI : 0; }

// --- The metaclass -------------------------------------------------------------------------------------------------

std::unique_ptr<THtEditContextItem> THtEditContextItemMeta::Create(THtEditContextPanel*) const { RaiseAbstract(); }

// The panel puts this question to the class, with its editor as the argument, so the answer cannot
// depend on the state of a single item.
Boolean THtEditContextItemMeta::IsApplicable(TObject*, Boolean) const { return true; }

// --- THtEditContextItem --------------------------------------------------------------------------------------------

THtEditContextItem::THtEditContextItem(THtEditContextPanel* AOwner) : FOwner(AOwner) {}

THtEditContextItem::~THtEditContextItem() = default;

// Null while the item has no owner or its toolbar has not been shown yet, so callers must test it.
THtDocument* THtEditContextItem::Document() const { return FOwner ? FOwner->Document() : nullptr; }

Boolean THtEditContextItem::IsApplicable(TObject*, Boolean) { return true; }

// The panel reports a missing entry by returning the key itself, and that is what the comparison
// detects. With an empty default the key is the fallback: Localize("Auto", "") without an entry
// gives "Auto".
String THtEditContextItem::Localize(const String& AKey, const String& ADefault) {
  String r = FOwner ? FOwner->Localize(AKey) : AKey;
  if (r == AKey && !ADefault.empty()) return ADefault;
  return r;
}

String THtEditContextItem::Render() { return String(); }

// False makes RenderOutdated report the whole toolbar as outdated whenever this item is
// applicable. An item may return true only if its markup stays the same or its UpdateState brings
// the shown face up to date.
Boolean THtEditContextItem::FaceUnchanged() { return false; }

void THtEditContextItem::UpdateState() {
  if (FSubmenu) FSubmenu->UpdateItemsState();
}

// Empty hooks for items to override. OnClick comes for an element with the item's own Id,
// OnAnyClick for clicks that matched no item, and the OnSubmenu hooks from the panel this item
// opened, through its FParent.
void THtEditContextItem::OnClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnElementEnter(TElement*) {}
void THtEditContextItem::OnElementExit(TElement*) {}
void THtEditContextItem::OnAnyClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnSubmenuClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnSubmenuElementEnter(TElement*) {}
void THtEditContextItem::OnSubmenuElementExit(TElement*) {}

// The submenu is made once and then reused, so a later call with another class or width changes
// nothing. Passing this as the parent is what routes the submenu's clicks and hovers back to the
// item.
void THtEditContextItem::EnsureSubmenu(CHtEditContextItem SubmenuClass, Integer DefaultWidth) {
  if (FSubmenu) return;
  FSubmenu = std::make_unique<THtEditContextPanel>(FOwner ? FOwner->FEditor : nullptr, this);
  FSubmenu->FShowHint = FOwner ? FOwner->FShowHint : true;
  if (SubmenuClass) FSubmenu->Add(SubmenuClass);
  FSubmenu->DefaultWidth = DefaultWidth;
}

// PageToScreen scales the element's position itself, so only the height and the small offsets are
// scaled here. At a scale of 1.25 and a height of 24 the list opens 5 pixels further left and 30 -
// 4 = 26 pixels below the element's top. The item must have an owner.
TPoint THtEditContextItem::SubmenuPointUnder(TElement* Sender) {
  const TPoint p = FOwner->PageToScreen(TPoint{Sender->PageX(), Sender->PageY()});
  return TPoint{p.X - ScaleToScreen(4), p.Y + ScaleToScreen(Sender->CalcHeight()) - ScaleToScreen(3)};
}

void THtEditContextItem::ShowSubmenu(TElement* Sender, CHtEditContextItem SubmenuClass, Integer DefaultWidth) {
  EnsureSubmenu(SubmenuClass, DefaultWidth);
  const TPoint p = SubmenuPointUnder(Sender);
  // A second click on the button closes the list. It goes through HideSubmenu rather than the
  // panel's Hide so that a derived item can end its preview.
  if (FSubmenu->Showing()) {
    HideSubmenu();
    return;
  }
  FSubmenu->Show(p.X, p.Y, nullptr);
}

void THtEditContextItem::ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, Integer DefaultWidth) {
  EnsureSubmenu(SubmenuClass, DefaultWidth);
  if (FSubmenu->Showing()) {
    HideSubmenu();
    return;
  }
  // Here the popup gets the window owner of the toolbar. ShowSubmenu passes null instead, and Show
  // then falls back to the owner of the editor.
  TComponent* owner = FOwner ? FOwner->FWindowOwner : nullptr;
  FSubmenu->Show(P.X - ScaleToScreen(4), P.Y - ScaleToScreen(3), owner);
}

void THtEditContextItem::HideSubmenu() {
  if (!FSubmenu) return;
  FSubmenu->Hide();
  // The fade measures again from wherever the pointer is next.
  if (FOwner) FOwner->OffDistance = THtEditContextPanel::kFadeUnset;
}

Boolean THtEditContextItem::SubmenuShown() const { return FSubmenu && FSubmenu->Showing(); }

// Throws when no element carries the item's Id, so it may be called only after the face was
// rendered. UpdateItemsState ensures this by skipping items that are not in the shown document.
TElement* THtEditContextItem::SelfElement() {
  THtDocument* d = Document();
  TElement* e = d ? FindElementById(d, Id) : nullptr;
  if (!e) throw EHtmlEditorException(u"Element not found for context item " + Id);
  return e;
}

void THtEditContextItem::SetActive(Boolean AActive) {
  TElement* e = SelfElement();
  if (AActive)
    e->AddClass(u"active");
  else
    e->RemoveClass(u"active");
}

Integer THtEditContextItem::ScaleToScreen(Single Value) const {
  const Single s = FOwner ? FOwner->FScreenScale : 1.0f;
  // Rounds up, so a positive offset does not shrink to nothing: 3 at a scale of 1.5 is 4.5 and
  // becomes 5. Without an owner the scale is 1.
  return static_cast<Integer>(std::ceil(Value * s));
}

String THtEditContextItem::ColorsHTML() {
  String html = PaletteTemplate();
  ReplaceAll(html, u"<%AUTO_COLOR%>", Localize(u"Auto", String()));
  ReplaceAll(html, u"<%OTHER_COLORS%>", Localize(u"Other colors...", String()));
  return String(kPaletteStyle) + html;
}

// --- THtEditContextHTMLItem ----------------------------------------------------------------------------------------

Boolean THtEditContextHTMLItem::IsApplicable(TObject* E, Boolean) {
  // Items of this base act on text, so they are withheld when the caret is on a picture and
  // nothing is selected. With a selection, without a current element or for an object that is not
  // an editor they are offered. The copy item derives from THtEditContextItem directly and so
  // stays available on a picture.
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  if (!ed) return true;
  TDocSelection* sel = ed->Selection();
  if (sel && !sel->Empty()) return true;
  TElement* cur = ed->Current();
  if (!cur) return true;
  const String& tag = cur->Tag();
  return tag != u"img" && tag != u"image" && tag != u"svg";
}

// Never returns null: without an editor it raises an invalid cast, which is why items use the
// result unchecked. Code that may run after the editor is gone, such as the live item's
// destructor, must do its own cast and test FEditor.
THtmlEditor* THtEditContextHTMLItem::Editor() const {
  TObject* e = FOwner ? FOwner->FEditor : nullptr;
  auto* ed = dynamic_cast<THtmlEditor*>(e);
  if (!ed) RaiseInvalidCast();
  return ed;
}

// --- Separator and row break --------------------------------------------------------------------------------------

String THtEditContextSpace::Render() {
  // The markup has no id attribute, so this Id cannot be found in the document and SelfElement
  // would throw for a separator.
  Id = u"spacer";
  return u"<div class=\"spacer\"> </div>";
}

String THtEditContextLineBreak::Render() {
  Id = u"break";
  return u"<br/>";
}

// --- THtEditContextPanel ---------------------------------------------------------------------------------------------

// A link to the components a toolbar reads but does not own: told of their end, it forgets them in the toolbar, so
// that items freed later (a live preview giving the editor its flags back) find no editor rather than a freed one.
class THtEditContextPanel::TFreeWatch final : public TComponent {
 public:
  explicit TFreeWatch(THtEditContextPanel* APanel) : FPanel(APanel) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // The editor and the window owner may be the same component, hence two independent tests.
    // FEditor is held as a TObject, so the component is converted to that before the addresses are
    // compared.
    if (Operation != opRemove) return;
    if (FPanel->FEditor == static_cast<TObject*>(AComponent)) FPanel->FEditor = nullptr;
    if (FPanel->FWindowOwner == AComponent) FPanel->FWindowOwner = nullptr;
  }

 private:
  // A plain pointer is enough because the panel owns the watch and so outlives it.
  THtEditContextPanel* FPanel;
};

THtEditContextPanel::THtEditContextPanel(TObject* AEditor, THtEditContextItem* AParent)
    : FEditor(AEditor), FParent(AParent), FFreeWatch(std::make_unique<TFreeWatch>(this)) {
  if (auto* c = dynamic_cast<TComponent*>(FEditor)) c->FreeNotification(FFreeWatch.get());
  const Integer dpi = ScreenDPIOverride() > 0 ? ScreenDPIOverride() : ScreenPixelsPerInch();
  // The ratio to 96 DPI: a screen of 144 DPI gives 1.5.
  FScreenScale = static_cast<Single>(dpi) / 96.0f;
  // A submenu takes the zoom of its parent's toolbar and loads no translation, because Localize
  // climbs to the root toolbar for the texts.
  if (AParent && AParent->FOwner) {
    FScale = AParent->FOwner->FScale;
  } else {
    FTranslation = GetLanguageDocument(EditContextLanguage());
  }
}

THtEditContextPanel::~THtEditContextPanel() {
  // Submenus (and with them live previews) end before the window goes.
  FItems.clear();
  if (FWindow) {
    if (THtPanel* p = FWindow->Panel()) {
      // The handlers capture this toolbar, so they are removed first and an event raised while the
      // window is torn down cannot enter an object that is being destroyed.
      p->OnElementClickEx = nullptr;
      p->OnElementEnter = nullptr;
      p->OnElementExit = nullptr;
    }
    FWindow.reset();
  }
  // The docked panel is the toolbar's: a parent control only unparents its children, so left alone it would outlive
  // the toolbar (and its document the editor that painted it).
  if (FOwnPanel) {
    if (THtDocument* d = FOwnPanel->Doc()) d->OnRepaint = nullptr;
    // The member is cleared before the delete runs, so a call that comes back during the deletion
    // finds no panel instead of a dying one.
    delete std::exchange(FOwnPanel, nullptr);
  }
}

THtDocument* THtEditContextPanel::Document() const {
  THtPanel* p = Panel();
  return p ? p->Doc() : nullptr;
}

THtPanel* THtEditContextPanel::Panel() const {
  if (FWindow) return FWindow->Panel();
  return FOwnPanel;
}

THtEditContextPanel* THtEditContextPanel::Add(CHtEditContextItem AItemClass) {
  if (!AItemClass) return this;
  // Callers can add separators freely, as superfluous ones are dropped: one at the very start, a
  // spacer right after a row break, and a repeat of the class just added. A row break after a
  // spacer is kept. The check sees only neighbours in the list; Render repeats it for the items
  // that turn out to be applicable.
  const Boolean separator = AItemClass == THtEditContextSpace::ClassRef() ||
                            AItemClass == THtEditContextLineBreak::ClassRef();
  if (FItems.empty()) {
    if (separator) return this;
  } else {
    const TClassMeta* last = FItems.back()->ClassType();
    if (last == AItemClass) return this;
    if (AItemClass == THtEditContextSpace::ClassRef() && last == THtEditContextLineBreak::ClassRef()) return this;
  }
  FItems.push_back(AItemClass->Create(this));
  return this;
}

THtEditContextPanel* THtEditContextPanel::Add(std::unique_ptr<THtEditContextItem> AItem) {
  if (AItem) {
    // The item may have been built for another owner or none, so it is bound to this toolbar.
    // Unlike the overload by class, this one does not drop a repeated class.
    AItem->FOwner = this;
    FItems.push_back(std::move(AItem));
  }
  return this;
}

void THtEditContextPanel::Clear() { FItems.clear(); }

String THtEditContextPanel::Render(const String& AStyle) {
  TFastString fs(16000);
  // The toolbar's style block is still open at this point, so AStyle must be plain CSS rules. The
  // end tag added after it closes both.
  fs.Add(kToolbarStyle);
  fs.Add(AStyle);
  fs.Add(u"</style>");
  if (!FCaption.empty()) {
    fs.Add(u"<div class=\"caption\">");
    fs.Add(FCaption);
    fs.Add(u"</div>");
  }
  const TClassMeta* lastRendered = nullptr;
  FRenderedFaces.clear();
  for (auto& item : FItems) {
    item->Rendered = false;
    auto* cls = static_cast<CHtEditContextItem>(item->ClassType());
    if (!cls->IsApplicable(FEditor, AllowCollapse)) continue;
    // Two items of one class never stand side by side, even with an inapplicable item between them.
    if (cls == lastRendered) continue;
    fs.Add(item->Render());
    item->Rendered = true;
    // Keeps the order of the faces in the page, which RenderOutdated compares with the choice it
    // would make now.
    FRenderedFaces.push_back(item.get());
    lastRendered = cls;
  }
  FRendered = true;
  // The inputs of this render are remembered so that RenderOutdated can compare them. The
  // translation is compared by address only.
  FRenderedStyle = AStyle;
  FRenderedCaption = FCaption;
  FRenderedTranslation = FTranslation.get();
  return fs.ToString();
}

Boolean THtEditContextPanel::RenderOutdated(const String& AStyle) {
  if (!FRendered || AStyle != FRenderedStyle || FCaption != FRenderedCaption ||
      FTranslation.get() != FRenderedTranslation)
    return true;
  // The same choice of items as Render makes, compared with the faces it put in, in order.
  size_t at = 0;
  const TClassMeta* lastRendered = nullptr;
  for (auto& item : FItems) {
    auto* cls = static_cast<CHtEditContextItem>(item->ClassType());
    if (!cls->IsApplicable(FEditor, AllowCollapse) || cls == lastRendered) continue;
    // A new item may sit at the address of a freed one, which the pointer comparison cannot tell.
    // Its Rendered flag is what shows that Render has not yet put it into the page.
    if (at >= FRenderedFaces.size() || FRenderedFaces[at] != item.get() || !item->Rendered || !item->FaceUnchanged())
      return true;
    ++at;
    lastRendered = cls;
  }
  // Catches items that dropped out at the end: with three faces rendered and only the first two
  // still applicable, at is 2 and the page is outdated.
  return at != FRenderedFaces.size();
}

void THtEditContextPanel::WireEvents(THtPanel* P) {
  // Assigning replaces the earlier handler, so wiring the same panel at each Show does not make a
  // click count twice.
  P->OnElementClickEx = [this](TElement* Sender, TMouseButton Button, TShiftState Shift) {
    OnElementClick(Sender, Button, Shift);
  };
  P->OnElementEnter = [this](TElement* Sender) { OnElementEnter(Sender); };
  P->OnElementExit = [this](TElement* Sender) { OnElementExit(Sender); };
  P->SetShowHint(true);
}

void THtEditContextPanel::Show(Integer X, Integer Y, TComponent* AOwner) {
  AutoHide = true;
  // The window and its owner are settled by the first call; later calls reuse the window and
  // ignore AOwner.
  if (!FWindow) {
    FWindowOwner = AOwner;
    if (!FWindowOwner)
      if (auto* c = dynamic_cast<TComponent*>(FEditor)) FWindowOwner = c->Owner();
    if (FWindowOwner) FWindowOwner->FreeNotification(FFreeWatch.get());
    // The toolbar owns its window; the owner component only parents the popup (it stays above the owner's form).
    FWindow = std::make_unique<THtFloatWindow>(nullptr);
    FWindow->SetShadow(FShadow);
    FWindow->SetAllowFocus(false);
    FWindow->AutoHide = false;
  }
  // Toolbar zoom and screen scale multiply: a zoom of 1.5 on a screen scaled by 1.25 gives 180
  // DPI. A DefaultWidth of 150 then becomes 281 pixels.
  const Integer dpi = static_cast<Integer>(std::lround(FScale * 96.0f * FScreenScale));
  FWindow->SetDPI(dpi);
  const THtFloatWindowAnimation animation = FParent ? fwaSlideDown : fwaNone;
  Integer width = 0;
  if (DefaultWidth != 0) {
    FWindow->SetAutosize(true);
    width = static_cast<Integer>(std::lround(static_cast<Double>(DefaultWidth) * dpi / 96.0));
  }
  FWindow->Show(X, Y, width, 0, Render(String()), nullptr, animation);
  if (auto* form = dynamic_cast<TCustomForm*>(FWindowOwner))
    if (THtFloatForm* f = FWindow->Form()) f->SetPopupParent(form);
  if (FWindow->Acrylic)
    if (THtDocument* d = Document()) if (d->Styles) d->Styles->Parse(u".ecbutton:hover,.ecitem:hover {background-color: white!important;}");
  FWindow->SetAlphaBlend(FParent ? FOpacity : 100);
  // Start values for FadeAlpha. A pointer that begins less than 30 pixels away first only lowers
  // LastDistance and leaves the alpha alone. If it then rests at 10 pixels, the next call at zoom
  // 1 gives 255 - 4 * (10 - 1) = 219.
  OffDistance = 1;
  LastDistance = 30;
  if (THtPanel* p = FWindow->Panel()) WireEvents(p);
  // Several faces are rendered without their state, such as active, so it is applied now that the
  // elements exist.
  UpdateItemsState();
}

void THtEditContextPanel::SetDocumentHTML(THtPanel* P, const String& HTML) {
  TStringList lines;
  lines.SetText(HTML);
  P->SetHTML(lines);
}

void THtEditContextPanel::ShowOn(TWinControl* AParent, TAlign Align) {
  // A toolbar that is already docked gets only new content. AParent is not looked at again, so the
  // panel keeps its parent and its bounds.
  if (FOwnPanel) {
    SetDocumentHTML(FOwnPanel, Render(String()));
    return;
  }
  auto* parent = AParent ? dynamic_cast<TWinControl*>(AParent->Owner()) : nullptr;
  auto* p = new THtEditContextHostPanel(nullptr);
  p->SetVisible(false);
  p->TabStop = false;
  p->AllowFocus = false;
  // The band sits at the parent's bottom (Align); the editor paints it, so the panel needs no alignment of its own.
  (void)Align;
  if (AParent) p->SetBounds(0, 0, AParent->Width(), p->Height());
  WireEvents(p);
  p->HTML().SetText(Render(String()));
  // The panel sits in the parent's owner (the toolbar frees it).
  if (parent) p->SetParent(parent);
  FOwnPanel = p;
  if (THtDocument* d = p->Doc()) {
    d->OnSizeChanged = nullptr;
    p->SetAutoHeight(true);
    d->CalcSize(AParent ? AParent->Width() : 600, 1);
  }
}

void THtEditContextPanel::SetWindowAlpha(Integer Alpha) {
  if (FWindow) FWindow->SetAlphaBlend(Alpha);
}

void THtEditContextPanel::PanelMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The cast holds because ShowOn is where FOwnPanel is created, and it creates this class.
  if (FOwnPanel) static_cast<THtEditContextHostPanel*>(FOwnPanel)->Release(Button, Shift, X, Y);
}

void THtEditContextPanel::AddSpellingItems(const String& Word, const std::vector<String>& Suggestions) {
  // The row breaks are more than layout: Render skips an item of the same class as the one before,
  // so without them only the first suggestion would appear. With no suggestions the add-word item
  // stands alone.
  for (const String& s : Suggestions) {
    Add(std::make_unique<THtEditContextSpellItem>(this, s));
    Add(THtEditContextLineBreak::ClassRef());
  }
  Add(std::make_unique<THtEditContextSpellAddItem>(this, Word));
}

Boolean THtEditContextPanel::WindowTop(Integer& Top) const {
  THtFloatForm* f = FWindow ? FWindow->Form() : nullptr;
  if (!f) return false;
  Top = f->Top();
  return true;
}

void THtEditContextPanel::SetWindowTop(Integer Top) {
  if (THtFloatForm* f = FWindow ? FWindow->Form() : nullptr) f->SetTop(Top);
}

void THtEditContextPanel::Hide() {
  if (FWindow) FWindow->Hide(true);
  // Closing the submenus also ends an open live preview, which restores the document and turns the
  // undo history back on. A docked panel is not hidden by this method.
  HideSubmenus();
}

Boolean THtEditContextPanel::Showing() const {
  if (FWindow && (FWindow->Showing() || FWindow->State() == fwsVisible)) return true;
  // A docked toolbar counts as showing for as long as its panel exists, although the control
  // itself is invisible and painted by the editor.
  return FOwnPanel != nullptr;
}

Boolean THtEditContextPanel::SubmenuShown() const {
  for (const auto& item : FItems)
    if (item->SubmenuShown()) return true;
  return false;
}

void THtEditContextPanel::HideSubmenus() {
  for (auto& item : FItems)
    if (item->Submenu()) item->HideSubmenu();
}

Integer THtEditContextPanel::Height() const {
  THtDocument* d = Document();
  return d ? d->DocumentHeight : 0;
}

void THtEditContextPanel::UpdateItemsState() {
  if (!Showing()) return;
  THtDocument* d = Document();
  for (auto& item : FItems) {
    // An item that was not rendered into the shown document has no face to refresh.
    if (!item->Rendered) continue;
    auto* cls = static_cast<CHtEditContextItem>(item->ClassType());
    // An item can stop being applicable after the render, for example when the caret moves onto a
    // picture. Its face then stays as it is until the toolbar is rendered again.
    if (cls->IsApplicable(FEditor, AllowCollapse)) item->UpdateState();
  }
  // Restyled and repainted only when a face changed (or its styles were stale already): a caret move that changes no
  // item's state leaves the toolbar as it is.
  if (d && (d->Changed || d->NeedRecalc || d->FIndexesStale)) {
    d->RecalcStyles();
    d->NeedRepaint = true;
  }
}

// Returns the new alpha, or -1 to leave it as it is. Each call updates LastDistance and
// OffDistance, so the result depends on the pointer's path and not only on its position.
Integer THtEditContextPanel::FadeAlpha(const TRect& R, Integer MouseX, Integer MouseY, Single EditorScale) {
  // 2. The distance outside the window, the larger of the horizontal and the vertical one; 0 inside.
  const Integer dx = MouseX < R.Left ? R.Left - MouseX : MouseX > R.Right ? MouseX - R.Right : 0;
  const Integer dy = MouseY < R.Top ? R.Top - MouseY : MouseY > R.Bottom ? MouseY - R.Bottom : 0;
  const Integer d = std::max(dx, dy);
  // 3. After a submenu closed the measure starts again from here.
  if (OffDistance == kFadeUnset) OffDistance = d;
  // 4. Coming closer keeps the alpha.
  if (d < LastDistance) {
    LastDistance = d;
    return -1;
  }
  // 5. and 6. Four steps of alpha per pixel beyond the nearest distance, divided by the zoom; halves to even.
  OffDistance = std::min(OffDistance, d);
  // With OffDistance 5 and a distance of 15 there are 40 steps: alpha 215 at zoom 1, 235 at zoom
  // 2. At zoom 1 the toolbar reaches 0 when the pointer is 64 pixels beyond the nearest distance,
  // and UpdateState hides it.
  const Single steps = static_cast<Single>(4 * (d - OffDistance)) / (EditorScale > 0 ? EditorScale : 1.0f);
  // Clamped while still a single: a tiny zoom makes the steps too large for an integer.
  return 255 - static_cast<Integer>(std::nearbyint(std::clamp(steps, 0.0f, 255.0f)));
}

void THtEditContextPanel::UpdateState(Integer MouseX, Integer MouseY, Single EditorScale) {
  // 1. Only a showing, auto-hiding toolbar without an open submenu fades.
  if (!Showing() || SubmenuShown() || !AutoHide || !FWindow || !FWindow->Form()) return;
  THtFloatForm* f = FWindow->Form();
  const TRect r{f->Left(), f->Top(), f->Left() + f->Width(), f->Top() + f->Height()};
  const Integer alpha = FadeAlpha(r, MouseX, MouseY, EditorScale);
  if (alpha < 0) return;
  FWindow->SetAlphaBlend(alpha);
  // 7. Faded out entirely: hidden.
  if (FWindow->AlphaBlend() == 0) Hide();
}

void THtEditContextPanel::OnElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  if (!Sender) return;
  const String id = Sender->HasAttribute(u"id") ? Sender->GetAttribute(u"id") : String();
  if (!id.empty()) {
    THtEditContextItem* found = nullptr;
    for (auto& item : FItems)
      // Separators and row breaks carry an id no face has; they never take a click.
      if (item->Id == id && !item->InheritsFrom(THtEditContextSpace::ClassRef())) {
        found = item.get();
        break;
      }
    if (found) {
      // The other submenus close before the click is handled. In the reverse order, closing an old
      // live preview would turn the history back on while the new preview needs it off. The
      // clicked item's own list is left to its OnClick, which toggles it.
      for (auto& item : FItems)
        if (item.get() != found && item->Submenu()) item->HideSubmenu();
      found->OnClick(Sender, Button, Shift);
      UpdateItemsState();
      return;
    }
  }
  // The index and the size are read afresh in each round, so a handler that adds items does not
  // leave the loop with an invalid iterator.
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->OnAnyClick(Sender, Button, Shift);
  // Palette swatches and list entries usually match no item of the submenu, so this call is how
  // the choice reaches the item that opened it.
  if (FParent) FParent->OnSubmenuClick(Sender, Button, Shift);
}

void THtEditContextPanel::OnElementEnter(TElement* Sender) {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->OnElementEnter(Sender);
  // Hovering is not matched by id. The opening item hears of each element entered and decides
  // itself whether to preview it.
  if (FParent) FParent->OnSubmenuElementEnter(Sender);
}

void THtEditContextPanel::OnElementExit(TElement* Sender) {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->OnElementExit(Sender);
  if (FParent) FParent->OnSubmenuElementExit(Sender);
}

String THtEditContextPanel::Localize(const String& AKey) {
  if (FParent && FParent->FOwner) return FParent->FOwner->Localize(AKey);
  if (!FTranslation) return AKey;
  // Only the looked-up key is lowered, so entry names must be in lower case to be found: "Auto"
  // matches an entry named "auto". A miss returns AKey in its original case, because callers
  // detect it by comparing with what they passed.
  const String key = AnsiLowerCase(AKey);
  for (Integer i = 0; i < FTranslation->Count(); ++i) {
    const THtNode* entry = FTranslation->THtNode::GetNode(i);
    if (entry->HasAttribute(u"name") && entry->GetAttribute(u"name") == key) return entry->GetAttribute(u"value");
  }
  return AKey;
}

void THtEditContextPanel::LocalizeForm(TWinControl* F) {
  auto* owner = dynamic_cast<TComponent*>(F);
  if (!owner) return;
  // A lookup of Name + Suffix; with no entry the current text is itself looked up, and stays without one either.
  auto translate = [this](const String& Name, const char16_t* Suffix, const String& Current) {
    // A control named Label1 is looked up as "Label1_caption" first. If that comes back unchanged
    // there is no such entry, and the text now shown serves as the key.
    const String key = Name + Suffix;
    const String byName = Localize(key);
    if (byName != key) return byName;
    return Localize(Current);
  };
  // An edit box's text hint; a button's caption and hint; the caption of every other control that shows one.
  for (Integer i = 0; i < owner->ComponentCount(); ++i) {
    // The walk follows ownership, not parentage: controls placed on the form but owned by another
    // component are not translated.
    TComponent* c = owner->Components(i);
    if (auto* edit = dynamic_cast<TEdit*>(c)) {
      edit->SetTextHint(translate(c->Name(), u"_texthint", edit->TextHint()));
    } else if (auto* button = dynamic_cast<TPushButton*>(c)) {
      button->SetCaption(translate(c->Name(), u"_caption", button->Caption()));
      if (!button->Hint().empty()) button->SetHint(translate(c->Name(), u"_hint", button->Hint()));
    } else if (auto* captioned = dynamic_cast<TCaptionControl*>(c)) {
      // Labels, group boxes, check boxes and radio buttons.
      captioned->SetCaption(translate(c->Name(), u"_caption", captioned->Caption()));
    }
  }
}

TPoint THtEditContextPanel::PageToScreen(const TPoint& P) {
  const TPoint scaled{static_cast<Integer>(std::ceil(P.X * FScreenScale)),
                      static_cast<Integer>(std::ceil(P.Y * FScreenScale))};
  // A host's callback takes precedence over the panel's own position and receives the point
  // already scaled.
  if (FOnGetScreenPosition) return FOnGetScreenPosition(this, scaled);
  THtPanel* p = Panel();
  if (!p) return scaled;
  if (p->Visible()) return p->ClientToScreen(scaled);
  // Where a bottom-docked toolbar would stand.
  TWinControl* parent = p->Parent();
  if (!parent) return scaled;
  // Y counts from the top of the toolbar, which ends at the parent's lower edge: with a client
  // height of 600, a toolbar height of 30 and a Y of 4 the result is 574, then converted to screen
  // coordinates.
  return parent->ClientToScreen(TPoint{scaled.X, parent->ClientHeight() + scaled.Y - Height()});
}

}  // namespace ht

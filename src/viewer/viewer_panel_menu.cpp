// THtPanel: the popup menu the document fills for the element under the pointer, and the items' scripts.
#include "viewer/viewer_panel_menu.h"

#include "document/document.h"
#include "document/document_companions.h"
#include "layout/element.h"
#include "markup/node.h"
#include "markup/node_list.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/find_dialog.h"
#include "platform/ui/dialogs/popup_menu.h"
#include "platform/ui/system_info.h"
#include "viewer/viewer_panel.h"

namespace ht {

// ---- Items from the document ----------------------------------------------------------------------------------

namespace {

THtNode* ChildNode(const THtNode* N, Integer Index) { return (*N->ChildNodeList())[Index]; }

}  // namespace

THtNode* DocumentPopupMenuNode(TElement* E) {
  for (TElement* e = E; e; e = e->Parent()) {
    if (!e->ChildNodeList()) continue;
    for (Integer i = 0; i < e->Count(); ++i)
      if (THtNode* child = ChildNode(e, i); child && SameText(child->Tag(), u"popup-menu")) return child;
  }
  return nullptr;
}

void RemoveDocumentMenuItems(TPopupMenu& Menu) {
  while (Menu.Count() > 0 && Menu.Items(Menu.Count() - 1)->Tag == kDocumentMenuItemTag) Menu.Delete(Menu.Count() - 1);
}

Integer AddDocumentMenuItems(TPopupMenu& Menu, THtNode* MenuNode, const TNotifyEvent& OnClick) {
  if (!MenuNode || !MenuNode->ChildNodeList()) return 0;
  Integer added = 0;
  for (Integer i = 0; i < MenuNode->Count() && added < kMaxDocumentMenuItems; ++i) {
    THtNode* node = ChildNode(MenuNode, i);
    // Text between the items is no item, and neither is a comment ("!") or an instruction ("?").
    if (!node || node->Tag().empty() || node->Tag()[0] == u'!' || node->Tag()[0] == u'?') continue;
    if (added == 0 && Menu.Count() > 0) {
      auto line = std::make_unique<TMenuItem>();
      line->Caption = u"-";
      line->Tag = kDocumentMenuItemTag;
      Menu.Add(std::move(line));
    }
    auto item = std::make_unique<TMenuItem>();
    item->Caption = node->GetAttribute(u"caption").substr(0, kMaxDocumentMenuCaption);
    if (!item->Caption.empty() && IsHighSurrogate(item->Caption.back())) item->Caption.pop_back();
    item->Name = node->GetAttribute(u"name");
    item->Hint = node->GetAttribute(u"onclick");
    // Markup may hold anything here: a number that does not read is no image.
    if (node->HasAttribute(u"imageindex")) item->ImageIndex = StrToIntDef(Trim(node->GetAttribute(u"imageindex")), -1);
    item->Tag = kDocumentMenuItemTag;
    item->OnClick = OnClick;
    Menu.Add(std::move(item));
    ++added;
  }
  return added;
}

// ---- The panel's menu -----------------------------------------------------------------------------------------

void THtPanel::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  // An earlier menu's link stays: the menu shares it to forget this panel as its popup component.
  FPopupMenu = Value;
  if (FPopupMenu) FreeNotification(FPopupMenu);
  InstallPopupMenuHandler();
}

void THtPanel::InstallPopupMenuHandler() {
  if (!FPopupMenu || FPopupMenu->OnPopup) return;
  fPopupMenuSave = FPopupMenu->OnPopup;
  // The menu may outlive the panel: its handler then does nothing.
  std::weak_ptr<Boolean> alive = FAlive;
  FPopupMenu->OnPopup = [this, alive](TObject* Sender) {
    if (!alive.expired()) PopupMenuPopup(Sender);
  };
}

void THtPanel::ContextPopup(TPoint ClientPos) {
  if (!FPopupMenu) return;
  FPopupMenu->SetPopupComponent(this);
  const TPoint p = ClientToScreen(ClientPos);
  FPopupMenu->Popup(p.X, p.Y);
}

Boolean THtPanel::PopupMenuKey(Word Key, TShiftState Shift) {
  constexpr Word VK_F10 = VK_F1 + 9;
  const Boolean menuKey = (Key == VK_APPS && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) ||
                          (Key == VK_F10 && Shift.Contains(ssShift) && !Shift.Contains(ssCtrl));
  if (!menuKey || !FPopupMenu) return false;
  // From the keyboard the menu opens where the pointer is when that is over the panel, else at its corner.
  TPoint p = ScreenToClient(GetCursorPos());
  const TRect r = ClientRect();
  if (p.X < r.Left || p.Y < r.Top || p.X >= r.Right || p.Y >= r.Bottom) p = TPoint{0, 0};
  ContextPopup(p);
  return true;
}

TElement* THtPanel::PopupMenuOrigin() const {
  return FDoc && fPopupMenuOrigin ? FDoc->ElementFromHandle(fPopupMenuOrigin) : nullptr;
}

void THtPanel::PopupMenuPopup(TObject* Sender) {
  auto* menu = dynamic_cast<TPopupMenu*>(Sender);
  if (!menu) return;
  // 1. The items of the last popup go first.
  RemoveDocumentMenuItems(*menu);
  // 2. Add the items of the element under the popup point.
  const TPoint p = ScreenToClient(menu->PopupPoint);
  fPopupMenuOrigin = 0;
  if (!FDoc) return;
  // The document stays while its tree is read, whatever a request handler does to the HTML meanwhile.
  TRebuildWait wait(*this);
  TElement* origin = FDoc->GetElementAt(p.X, p.Y, u"*", String());
  fPopupMenuOrigin = FDoc->ElementHandle(origin);
  // 3.-5. Only where the host lets the document add to its menu.
  if (!AllowDocumentMenuItems) {
    wait.Done();
    return;
  }
  std::weak_ptr<Boolean> alive = FAlive;
  AddDocumentMenuItems(*menu, DocumentPopupMenuNode(origin), [this, alive](TObject* Item) {
    if (!alive.expired()) PopupItemClick(Item);
  });
  wait.Done();
}

void THtPanel::PopupItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || item->Hint.empty() || !FDoc) return;
  // The item's script is markup's own: it runs only where the host lets the document's attribute scripts run,
  // and only through the adapter, whose calls reach nothing the host has not allowed.
  if (!FDoc->EnableAttributeScripts) return;
  THtScriptAdapter* adapter = FDoc->ScriptAdapter();
  TElement* origin = PopupMenuOrigin();
  if (!adapter || !origin) return;
  const String script = item->Hint;  // the handler may free the menu and its items
  // The script may replace the HTML: the document stays until it returns.
  TRebuildWait wait(*this);
  FDoc->RunForElement(origin, [&] { adapter->Run(origin, u"click", script); });
  wait.Done();
}

void THtPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
  if (AComponent == fFindDialog) fFindDialog = nullptr;
  if (AComponent == fReplaceDialog) fReplaceDialog = nullptr;
}

}  // namespace ht

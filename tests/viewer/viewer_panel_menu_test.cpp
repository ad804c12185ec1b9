// The popup-menu items a document describes, without a display: which element's menu a point gets, the items
// read from the markup (marked, bounded), and a second popup that takes the first popup's items away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/testing/test_canvas.h"
#include "document/document.h"
#include "document/document_test_helpers.h"
#include "markup/node.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"
#include "viewer/viewer_panel_menu.h"

namespace ht {
namespace {

std::unique_ptr<THtDocument> Parsed(const String& Html) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->SetInnerHTML(Html);
  doc->RecalcIndexes();
  return doc;
}

// The menu's rows: caption, and "*" for an item of the document's.
std::string Rows(const TPopupMenu& M) {
  std::string out;
  for (Integer i = 0; i < M.Count(); ++i) {
    if (!out.empty()) out += "|";
    out += Utf16ToUtf8(M.Items(i)->Caption);
    if (M.Items(i)->Tag == kDocumentMenuItemTag) out += "*";
  }
  return out;
}

void AddHostItem(TPopupMenu& M, const String& Caption) {
  auto item = std::make_unique<TMenuItem>();
  item->Caption = Caption;
  M.Add(std::move(item));
}

const char16_t* kMenuHtml =
    u"<div id=outer><popup-menu><item caption=Outer></item></popup-menu>"
    u"<div id=d><popup-menu>"
    u"<item caption=\"Copy &amp; keep\" name=copy onclick=\"form.CopyIt\" imageindex=\" 3 \"></item>"
    u" between <!-- a comment -->"
    u"<item caption=Quote imageindex=x></item>"
    u"</popup-menu><span id=s>hello</span></div>"
    u"<p id=plain>no menu of its own</p></div>"
    u"<p id=none>nothing</p>";

TEST(ViewerPopupMenu, ThePointsElementOrItsNearestAncestorGivesTheMenu) {
  auto doc = Parsed(kMenuHtml);
  struct Case {
    const char16_t* id;
    const char* first;  // the caption of the menu's first item, "-" for no menu
  } cases[] = {{u"s", "Copy & keep"}, {u"d", "Copy & keep"}, {u"plain", "Outer"}, {u"none", "-"}};
  for (const Case& c : cases) {
    TElement* e = ById(doc.get(), c.id);
    ASSERT_NE(e, nullptr);
    // From the text inside, as a hit test answers.
    if (e->Count() > 0) e = AsElement((*e->ChildNodeList())[e->Count() - 1]);
    THtNode* menu = DocumentPopupMenuNode(e);
    const THtNode* first = menu ? menu->FirstChildTag() : nullptr;
    EXPECT_EQ(first ? Utf16ToUtf8(first->GetAttribute(u"caption")) : "-", c.first) << Utf16ToUtf8(c.id);
  }
  EXPECT_EQ(DocumentPopupMenuNode(nullptr), nullptr);
}

TEST(ViewerPopupMenu, ItemsComeFromTheMarkupMarkedAfterASeparator) {
  auto doc = Parsed(kMenuHtml);
  TPopupMenu menu;
  AddHostItem(menu, u"Select all");
  Integer clicks = 0;
  EXPECT_EQ(AddDocumentMenuItems(menu, DocumentPopupMenuNode(ById(doc.get(), u"s")), [&](TObject*) { ++clicks; }), 2);
  // Text and comments between the items are no items.
  EXPECT_EQ(Rows(menu), "Select all|-*|Copy & keep*|Quote*");
  const TMenuItem& copy = *menu.Items(2);
  EXPECT_EQ(Utf16ToUtf8(copy.Name), "copy");
  EXPECT_EQ(Utf16ToUtf8(copy.Hint), "form.CopyIt");
  EXPECT_EQ(copy.ImageIndex, 3);
  // An index that does not read is no image.
  EXPECT_EQ(menu.Items(3)->ImageIndex, -1);
  ASSERT_TRUE(copy.OnClick);
  copy.OnClick(menu.Items(2));
  EXPECT_EQ(clicks, 1);
  // A menu of the document's alone has no separator.
  TPopupMenu own;
  AddDocumentMenuItems(own, DocumentPopupMenuNode(ById(doc.get(), u"s")), nullptr);
  EXPECT_EQ(Rows(own), "Copy & keep*|Quote*");
}

TEST(ViewerPopupMenu, ASecondPopupListsTheItemsOnce) {
  auto doc = Parsed(kMenuHtml);
  TPopupMenu menu;
  AddHostItem(menu, u"Select all");
  for (int round = 0; round < 2; ++round) {
    RemoveDocumentMenuItems(menu);
    AddDocumentMenuItems(menu, DocumentPopupMenuNode(ById(doc.get(), u"s")), nullptr);
    EXPECT_EQ(Rows(menu), "Select all|-*|Copy & keep*|Quote*") << round;
  }
  // A point without a menu leaves the host's items alone.
  RemoveDocumentMenuItems(menu);
  AddDocumentMenuItems(menu, DocumentPopupMenuNode(ById(doc.get(), u"none")), nullptr);
  EXPECT_EQ(Rows(menu), "Select all");
  // Only the document's items at the end go: a host item added after them stays, with what is before it.
  AddDocumentMenuItems(menu, DocumentPopupMenuNode(ById(doc.get(), u"s")), nullptr);
  AddHostItem(menu, u"Host last");
  RemoveDocumentMenuItems(menu);
  EXPECT_EQ(Rows(menu), "Select all|-*|Copy & keep*|Quote*|Host last");
}

TEST(ViewerPopupMenu, AHugeMenuInTheMarkupIsBounded) {
  String html = u"<div id=d><popup-menu>";
  for (int i = 0; i < 500; ++i) html += u"<item caption=\"" + String(1000, u'W') + u"\"></item>";
  html += u"</popup-menu>x</div>";
  auto doc = Parsed(html);
  TPopupMenu menu;
  EXPECT_EQ(AddDocumentMenuItems(menu, DocumentPopupMenuNode(ById(doc.get(), u"d")), nullptr),
            kMaxDocumentMenuItems);
  EXPECT_EQ(menu.Count(), kMaxDocumentMenuItems);
  EXPECT_EQ(static_cast<Integer>(menu.Items(0)->Caption.size()), kMaxDocumentMenuCaption);
  // A caption cut inside a surrogate pair keeps no half of it.
  auto pairs = Parsed(u"<div id=d><popup-menu><item caption=\"" + String(kMaxDocumentMenuCaption - 1, u'a') +
                      u"\U0001F600\"></item></popup-menu></div>");
  TPopupMenu small;
  AddDocumentMenuItems(small, DocumentPopupMenuNode(ById(pairs.get(), u"d")), nullptr);
  EXPECT_EQ(static_cast<Integer>(small.Items(0)->Caption.size()), kMaxDocumentMenuCaption - 1);
}

}  // namespace
}  // namespace ht

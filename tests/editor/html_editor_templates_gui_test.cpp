// Template fields in a shown editor: inserting a variable from its menu, replacing a field's variable, wrapping a
// field in functions (each one undo step), the labels the editor shows in each mode, and what is saved.
#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "editor/core/editor_history.h"
#include "editor/editor_gui_helpers.h"
#include "editor/editor_templates.h"
#include "editor/html_editor.h"
#include "layout/text_element.h"
#include "markup/xml_node.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/popup_menu.h"
#include "viewer/viewer_panel_test_helpers.h"

namespace ht {
namespace {

// Each test calls Editor first: the two menus stay empty until it has registered the variables and
// built them. The clicks then act on whatever place the caret was put in beforehand.
class HtmlEditorTemplates : public TPanelFormTest {
 protected:
  HtmlEditorTemplates() : TPanelFormTest(420, 320, false) {}

  THtmlEditor* Editor(const String& Html) {
    THtmlEditor* e = NewShownEditor(*FForm, Html);
    // Registered first, this tree is item 0 of the variable menu, so ClickVariable(0, 0) picks
    // customer.name and ClickVariable(0, 1) customer.city. Only the name has a sample, which the
    // value labels need.
    e->Templates->RegisterVariable(THtXMLNode::Create(String(
        u"<customer caption=\"Customer\"><name caption=\"Name\" sample=\"A1\"/><city caption=\"City\"/></customer>")));
    e->Templates->RegisterVariable(THtXMLNode::Create(String(u"<a><b sample=\"B1\"/></a>")));
    e->Templates->CreateMenu(&Vars);
    e->Templates->CreateFunctionMenu(&Functions);
    return e;
  }
  static TElement* ById(THtmlEditor* E, const String& Id) { return E->Doc()->GetElementbyId(Id); }
  // Walks on in document order and stops at the first element outside E, so a field without text
  // gives null rather than the text after it. E itself must not be null.
  static TTextElement* FirstText(TElement* E) {
    for (TElement* t = E->NextElement(); t && t->HasAsParent(E); t = t->NextElement())
      if (auto* text = dynamic_cast<TTextElement*>(t)) return text;
    return nullptr;
  }
  // The caret in the first text of element Id, at CharPos.
  static void CaretIn(THtmlEditor* E, const String& Id, Integer CharPos) {
    TTextElement* t = FirstText(ById(E, Id));
    ASSERT_NE(t, nullptr);
    E->CarettoElement(t, CharPos, true, false);
  }
  // Runs the item's handler directly with the item as its sender, so no popup has to be open.
  // Parent is the registered tree, Child the variable below it.
  void ClickVariable(Integer Parent, Integer Child) {
    TMenuItem* item = Vars.Items(Parent)->Items(Child);
    item->OnClick(item);
  }
  // Searches by caption, so the tests do not depend on the order of the functions. The return ends
  // the search at the match, and the failure is reached only when no caption fits.
  void ClickFunction(const String& Caption) {
    for (Integer i = 0; i < Functions.Count(); ++i)
      if (Functions.Items(i)->Caption == Caption) return Functions.Items(i)->OnClick(Functions.Items(i));
    FAIL() << "no function item";
  }

  TMenuItem Vars, Functions;
};

TEST_F(HtmlEditorTemplates, ClickingAVariableInTextInsertsAFieldShownByItsLabel) {
  THtmlEditor* e = Editor(u"<p id=\"p\">Dear </p>");
  // "Dear " has five characters, so 6 puts the caret behind the last one.
  CaretIn(e, u"p", 6);
  ClickVariable(0, 0);
  const String html = e->Doc()->Body()->GetInnerHTML();
  EXPECT_NE(html.find(u"<xtemplate>{{customer.name}}</xtemplate>"), String::npos) << Utf16ToUtf8(html);
  EXPECT_EQ(e->History->Count(), 1);
  EXPECT_TRUE(e->Modified());
  // Laid out, the field shows its label; written, it keeps its text.
  e->SetTemplateMode(htmCaption);
  TTextElement* t = nullptr;
  // Without an early exit this keeps the last text directly inside a field; the document has just
  // the one inserted above.
  for (TElement* x = e->Doc(); x; x = x->NextElement())
    if (auto* text = dynamic_cast<TTextElement*>(x); text && text->Parent()->Tag() == u"xtemplate") t = text;
  ASSERT_NE(t, nullptr);
  // The label joins the captions of both levels, where the saved text has the names.
  EXPECT_EQ(t->Content(), u"Customer.Name");
  EXPECT_NE(e->Doc()->Body()->GetInnerHTML().find(u"{{customer.name}}"), String::npos);
  EXPECT_EQ(e->Doc()->Body()->GetInnerHTML().find(u"Customer.Name"), String::npos);
}

TEST_F(HtmlEditorTemplates, ClickingAVariableInsideAFieldReplacesItsWholeTextAsOneUndoStep) {
  THtmlEditor* e = Editor(u"<p id=\"p\">x <xtemplate id=\"f\">{{#upper}}{{a.b}}{{/upper}}</xtemplate> y</p>");
  // The caret stands inside the text, yet the click replaces all of it, the surrounding upper
  // function included.
  CaretIn(e, u"f", 2);
  ClickVariable(0, 1);
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{customer.city}}");
  EXPECT_EQ(e->History->Count(), 1);
  EXPECT_TRUE(e->Modified());
  e->Undo();
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{#upper}}{{a.b}}{{/upper}}");
}

TEST_F(HtmlEditorTemplates, AFieldWhoseCaretIsNotOnTextRefusesAVariable) {
  THtmlEditor* e = Editor(
      u"<p>x <xtemplate id=\"f\"><img id=\"i\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" width=\"4\" "
      u"height=\"4\"></xtemplate> y</p>");
  e->CarettoElement(ById(e, u"i"), 1, true, false);
  // The refusal below depends on the picture, not a text, being the current element.
  ASSERT_EQ(e->Current(), ById(e, u"i"));
  TMenuItem* item = Vars.Items(0)->Items(0);
  EXPECT_THROW(item->OnClick(item), EInvalidCast);
  EXPECT_EQ(e->History->Count(), 0);
}

TEST_F(HtmlEditorTemplates, FunctionsWrapTheFieldOutermostLastEachAnUndoStep) {
  THtmlEditor* e = Editor(u"<p id=\"p\">x <xtemplate id=\"f\">{{a.b}}</xtemplate> y</p>");
  CaretIn(e, u"f", 2);
  ClickFunction(u"upper");
  // The caret stays in the field.
  ClickFunction(u"trim");
  // The second click wraps the result of the first: upper gives {{#upper}}{{a.b}}{{/upper}}, and
  // trim goes around that.
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{#trim}}{{#upper}}{{a.b}}{{/upper}}{{/trim}}");
  EXPECT_EQ(e->History->Count(), 2);
  EXPECT_TRUE(e->Modified());
  TTextElement* t = FirstText(ById(e, u"f"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Content(), u"trim(upper(a.b))");
  e->Undo();
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{#upper}}{{a.b}}{{/upper}}");
  e->Undo();
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{a.b}}");
  // Outside a field a function does nothing.
  CaretIn(e, u"p", 1);
  ClickFunction(u"upper");
  EXPECT_EQ(ById(e, u"f")->GetInnerHTML(), u"{{a.b}}");
  // The two undos took the count from 2 back to 0, so a step added by the click outside the field
  // would show here.
  EXPECT_EQ(e->History->Count(), 0);
}

TEST_F(HtmlEditorTemplates, LabelsFollowTheModeAndTheHostAnswersFirst) {
  THtmlEditor* e = Editor(u"<p>x <xtemplate id=\"f\">{{#upper}}{{customer.name}}{{/upper}}</xtemplate></p>");
  TElement* f = ById(e, u"f");
  const String param = u"{{#upper}}{{customer.name}}{{/upper}}";
  const struct {
    THtTemplateMode Mode;
    const char16_t* Label;
  } cases[] = {{htmName, u"upper(customer.name)"}, {htmCaption, u"upper(Customer.Name)"}, {htmValue, u"upper(A1)"}};
  for (const auto& c : cases) {
    e->SetTemplateMode(c.Mode);
    EXPECT_EQ(e->DoGetParam(f, param), c.Label);
    // The laid-out text has to agree with the direct answer, so changing the mode must also
    // refresh fields already shown.
    EXPECT_EQ(FirstText(f)->Content(), c.Label);
  }
  // Text that names no variable is shown as it stands.
  EXPECT_EQ(e->DoGetParam(f, u"{{customer.town}}"), u"{{customer.town}}");
  EXPECT_EQ(e->DoGetParam(f, u"{{//*}}"), u"{{//*}}");
  e->OnGetParam = [](TElement*, const String&) { return String(u"host"); };
  // The host's answer is used whole, without upper( ) around it.
  EXPECT_EQ(e->DoGetParam(f, param), u"host");
}

TEST_F(HtmlEditorTemplates, MenusChangeNothingInAReadOnlyEditorOrForAClearedTree) {
  THtmlEditor* e = Editor(u"<p id=\"p\">x <xtemplate id=\"f\">{{a.b}}</xtemplate></p>");
  const String before = e->Doc()->Body()->GetInnerHTML();
  e->SetReadOnly(true);
  CaretIn(e, u"p", 1);
  ClickVariable(0, 0);
  CaretIn(e, u"f", 2);
  ClickFunction(u"upper");
  // Editable again, so that the last click tests the cleared tree alone.
  e->SetReadOnly(false);
  // The menu items outlive the variables they were built from, so a click on one must cope with
  // finding no variable.
  e->Templates->Clear();
  CaretIn(e, u"p", 1);
  ClickVariable(0, 0);
  EXPECT_EQ(e->History->Count(), 0);
  EXPECT_EQ(e->Doc()->Body()->GetInnerHTML(), before);
}

}  // namespace
}  // namespace ht

// The document's companions: the shared style-sheet caches, the mouse event and the base script adapter with its
// "form." call that only reaches what the host listed.
#include <gtest/gtest.h>

#include "canvas/testing/test_canvas.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "platform/rtl/component.h"
#include "platform/rtl/reflection.h"
#include "document/html_global.h"

namespace ht {

// A form as the host has it: the owner of the host control, publishing handlers.
class TTestForm : public TComponent {
  HT_DECLARE_CLASS(TTestForm, TComponent)

 public:
  TTestForm() = default;
  void ButtonClick(TObject* Sender) { Clicked.push_back(Sender); }
  void Close(TObject*) { ++Closes; }
  void TakesText(String Text) { Texts.push_back(Text); }
  void ElementOnly(TElement* Sender) { Clicked.push_back(Sender); }
  void NotPublished(TObject* Sender) { Clicked.push_back(Sender); }

  std::vector<TObject*> Clicked;
  std::vector<String> Texts;
  Integer Closes = 0;
};
HT_DEFINE_CLASS(TTestForm)

namespace {

void PublishTestForm() {
  static const bool published = [] {
    PublishClass<TTestForm>()
        .Method(u"ButtonClick", &TTestForm::ButtonClick)
        .Method(u"Close", &TTestForm::Close)
        .Method(u"TakesText", &TTestForm::TakesText)
        .Method(u"ElementOnly", &TTestForm::ElementOnly);
    return true;
  }();
  (void)published;
}

TEST(SelfStyles, SecondSheetUnderAKeyIsFreedAndTheFirstReturned) {
  TSelfStyles cache;
  TCSSStyleSheet* found = reinterpret_cast<TCSSStyleSheet*>(&cache);
  EXPECT_FALSE(cache.FindSS(u"color:red", found));
  EXPECT_EQ(found, nullptr);
  auto* first = new TCSSStyleSheet();
  EXPECT_EQ(cache.AddSS(u"color:red", first), first);
  EXPECT_EQ(first->Key, u"color:red");
  EXPECT_EQ(cache.AddSS(u"color:red", new TCSSStyleSheet()), first);  // ASan: the second one is freed
  EXPECT_TRUE(cache.FindSS(u"color:red", found));
  EXPECT_EQ(found, first);
  EXPECT_EQ(first->RefCounter.load(), 1);  // the cache's own hold: releasing holders never free it
  EXPECT_EQ(cache.AddSS(u"color:blue", new TCSSStyleSheet())->Key, u"color:blue");
  EXPECT_EQ(cache.SheetCount(), 2);
  EXPECT_FALSE(cache.FindSS(u"COLOR:RED", found));  // keys are the texts exactly
}

TEST(SelfStyles, ThereAreTwoProcessWideCaches) {
  ASSERT_NE(InlineSelfStyles(), nullptr);
  ASSERT_NE(DocumentSelfStyles(), nullptr);
  EXPECT_NE(InlineSelfStyles(), DocumentSelfStyles());
}

TEST(HtMouseEvent, StopPropagationMarksTheEvent) {
  THtMouseEvent e;
  EXPECT_FALSE(e.PropagationStopped);
  EXPECT_EQ(e.Button, mbLeft);
  e.StopPropagation();
  EXPECT_TRUE(e.PropagationStopped);
}

TEST(ScriptAdapter, TheBaseRunsNothingAndAnswersUnassigned) {
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  std::unique_ptr<THtScriptAdapter> adapter = THtScriptAdapter::ClassRef()->CreateAdapter(doc.get());
  EXPECT_EQ(adapter->Document, doc.get());
  adapter->AddScript(u"x := 1", u"text/pascal");
  adapter->Compile();
  adapter->RegisterObject(u"doc", doc.get());
  adapter->OnLoad(doc.get());
  adapter->Clear();
  THtScriptValue result = String(u"stale");
  adapter->RunFunction(result, doc.get(), u"f", {Int64(1)});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(result));
  result = Int64(3);
  adapter->RunFunction(result, doc.get(), doc.get(), {});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(result));
  adapter->Run(doc.get(), u"click", u"alert(1)");
}

// A script engine as far as script elements go: it takes their texts.
class TTextTakingAdapter : public THtScriptAdapter {
 public:
  using THtScriptAdapter::THtScriptAdapter;
  void AddScript(const String& Script, const String& ScriptType) override {
    Added.push_back(ScriptType + u":" + Script);
  }
  Boolean TakesScriptText() const override { return true; }
  std::vector<String> Added;
};

TEST(ScriptAdapter, ScriptElementsAreFetchedAndHandedOverOnlyForAnAdapterThatTakesThem) {
  Integer fetches = 0;
  const auto fetch = [&fetches](THtDocument*, const String& Url, TElement*) {
    ++fetches;
    return u"fetched " + Url;
  };
  const String html = u"<script type=x src=a.js></script><script>y()</script><p>a</p>";
  {
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    doc->OnGetUrl = fetch;
    doc->SetInnerHTML(html);  // the base adapter: a message's script source is not fetched
    EXPECT_EQ(fetches, 0);
  }
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  TTextTakingAdapter engine(doc.get());
  doc->SetScriptAdapter(&engine);
  doc->OnGetUrl = fetch;
  doc->SetInnerHTML(html);
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(engine.Added, (std::vector<String>{u"x:fetched a.js", u":y()"}));
  doc->SetScriptAdapter(nullptr);
}

class FormCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PublishTestForm();
    Form = std::make_unique<TTestForm>();
    Control = new TComponent(Form.get());  // the host control, owned by the form
    Doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    Doc->Control = Control;
    Doc->SetInnerHTML(u"<p>x</p>");
    P = Doc->NextElement();
    ASSERT_NE(P, nullptr);
    Adapter = THtScriptAdapter::ClassRef()->CreateAdapter(Doc.get());
  }
  void TearDown() override {
    THtScriptAdapter::ClearFormMethods();
    Adapter.reset();
    Doc.reset();
    Form.reset();
  }
  void Run(const String& Script) { Adapter->Run(P, u"click", Script); }

  std::unique_ptr<TTestForm> Form;
  TComponent* Control = nullptr;
  std::unique_ptr<THtDocument> Doc;
  TElement* P = nullptr;
  std::unique_ptr<THtScriptAdapter> Adapter;
};

TEST_F(FormCallTest, NothingIsCalledUntilTheHostListsTheMethod) {
  Run(u"form.ButtonClick");
  Run(u"form.Close");
  EXPECT_TRUE(Form->Clicked.empty());
  EXPECT_EQ(Form->Closes, 0);
}

TEST_F(FormCallTest, AListedPublishedHandlerIsCalledWithTheElement) {
  THtScriptAdapter::AllowFormMethod(u"buttonclick");
  Run(u"form.ButtonClick");
  Run(u"FORM.BUTTONCLICK");
  ASSERT_EQ(Form->Clicked.size(), 2u);
  EXPECT_EQ(Form->Clicked[0], P);
  EXPECT_EQ(Form->Clicked[1], P);
  EXPECT_EQ(Form->Closes, 0);  // only what was listed

  THtScriptAdapter::ForbidFormMethod(u"ButtonClick");
  Run(u"form.ButtonClick");
  EXPECT_EQ(Form->Clicked.size(), 2u);
}

TEST_F(FormCallTest, OtherScriptsAndUnfitMethodsAreIgnored) {
  for (const char16_t* name : {u"ButtonClick", u"TakesText", u"NotPublished", u"ElementOnly", u"Missing"})
    THtScriptAdapter::AllowFormMethod(name);
  const String ignored[] = {
      u"ButtonClick",            // no "form." prefix
      u"form.",                  // no name
      u"form.TakesText",         // not a handler of one object
      u"form.NotPublished",      // listed, but the form does not publish it
      u"form.Missing",           //
      u"form.ButtonClick(1)",    // a call expression is not a name
      u" form.ButtonClick",      //
      u"forms.ButtonClick",      //
  };
  for (const String& script : ignored) Run(script);
  EXPECT_TRUE(Form->Clicked.empty());
  EXPECT_TRUE(Form->Texts.empty());

  Run(u"form.ElementOnly");  // a handler that takes elements takes this one
  EXPECT_EQ(Form->Clicked.size(), 1u);
}

TEST_F(FormCallTest, WithoutAHostControlOrItsOwnerNothingIsCalled) {
  THtScriptAdapter::AllowFormMethod(u"ButtonClick");
  Doc->Control = nullptr;
  Run(u"form.ButtonClick");
  TComponent lone;  // a control without an owner
  Doc->Control = &lone;
  Run(u"form.ButtonClick");
  Adapter->Run(nullptr, u"click", u"form.ButtonClick");
  EXPECT_TRUE(Form->Clicked.empty());
  Doc->Control = Control;
}

}  // namespace
}  // namespace ht

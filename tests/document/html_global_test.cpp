// The shared object: one per process, the default style sheet built from lines, the adapter class documents use,
// the named image sources with the program's resources, and the tag registry's entry for element modules.
#include <gtest/gtest.h>

#include "base/fast_string_list.h"
#include "canvas/canvas.h"
#include "canvas/testing/test_canvas.h"
#include "css/css_style_sheet.h"
#include "document/document.h"
#include "document/document_companions.h"
#include "document/html_global.h"
#include "elements/image_element.h"
#include "elements/tables/table_elements.h"
#include "layout/layout_startup.h"
#include "layout/text_element.h"
#include "platform/rtl/embedded_resources.h"
#include "platform/rtl/unicode.h"

namespace ht {
namespace {

// Puts the shared default style lines back as they were when a test ends.
class SharedStylesRestorer {
 public:
  SharedStylesRestorer() {
    TFastStringList* lines = GetHtGlobal()->GetStyles();
    for (Integer i = 0; i < lines->Count(); ++i) FSaved.Add((*lines)[i]);
  }
  ~SharedStylesRestorer() { GetHtGlobal()->SetStyles(FSaved); }

 private:
  TStringList FSaved;
};

TEST(HtGlobal, OneSharedObjectPerProcess) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(GetHtGlobal(), global);
  try {
    THtGlobal second;
    ADD_FAILURE() << "a second shared object was made";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Only single instance of THtGlobal is allowed");
  }
  EXPECT_EQ(GetHtGlobal(), global);  // the failed second one left the first in place
}

TEST(HtGlobal, LivesFromTheStartUpToTheLastShutDown) {
  std::weak_ptr<IHtGlobal> held = GetHtGlobal();
  HtGlobalStartup();  // a second user
  HtGlobalShutdown();
  EXPECT_FALSE(held.expired());
  EXPECT_NE(InlineSelfStyles(), nullptr);

  HtGlobalShutdown();  // the last one (the test program's layer start-up made the first)
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(InlineSelfStyles(), nullptr);
  EXPECT_EQ(DocumentSelfStyles(), nullptr);
  try {
    (void)GetHtGlobal();
    ADD_FAILURE() << "the shared object was made outside the start-up";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("htmldraw"), std::string::npos) << e.what();
  }

  HtGlobalStartup();
  ASSERT_NE(InlineSelfStyles(), nullptr);
  EXPECT_TRUE(GetHtGlobal()->IsVirtualImage(u"_resource/x"));
}

TEST(HtGlobal, DocumentsMakeTheirScriptAdapterFromTheSharedClass) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  EXPECT_EQ(global->GetScriptAdapterClass(), THtScriptAdapter::ClassRef());
  {
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    ASSERT_NE(doc->ScriptAdapter(), nullptr);
    EXPECT_EQ(doc->ScriptAdapter()->ClassType(), THtScriptAdapter::ClassRef());
    EXPECT_EQ(doc->ScriptAdapter()->Document, doc.get());
  }
  global->SetScriptAdapterClass(nullptr);
  {
    auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
    EXPECT_EQ(doc->ScriptAdapter(), nullptr);
  }
  global->SetScriptAdapterClass(THtScriptAdapter::ClassRef());
}

TEST(HtGlobal, UrlHookAnswersForEveryFetch) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  EXPECT_FALSE(global->GetOnGetUrl());
  THtDocument* seen = nullptr;
  global->SetOnGetUrl([&seen](THtDocument* Sender, const String& Url, TElement*) {
    seen = Sender;
    return u"fetched " + Url;
  });
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  EXPECT_EQ(global->GetURL(doc.get(), u"https://example.org/a.css", nullptr), u"fetched https://example.org/a.css");
  EXPECT_EQ(seen, doc.get());
  global->SetOnGetUrl(nullptr);
  // Without the hook nothing goes to the network.
  EXPECT_EQ(global->GetURL(doc.get(), u"https://example.org/a.css", nullptr), u"");
}

TEST(HtGlobal, StyleSheetIsParsedOnceAndTakesLinesAddedLater) {
  // Lines before the last parsed one are never read again, and other tests of this process may have had the sheet
  // parsed: start from a fresh shared object (the test program's start-up is its only other user).
  HtGlobalShutdown();
  HtGlobalStartup();
  SharedStylesRestorer restore;
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  TStringList lines;
  lines.Add(u"p { color: red }");
  lines.Add(u"div { margin: 1px }");
  global->SetStyles(lines);
  ASSERT_EQ(global->GetStyles()->Count(), 2);
  lines.Add(u"span { color: blue }");
  EXPECT_EQ(global->GetStyles()->Count(), 2);  // a copy, not the caller's list

  TCSSStyleSheet* sheet = global->StyleSheet();
  ASSERT_NE(sheet, nullptr);
  const Integer first = sheet->SectionCount();
  EXPECT_GE(first, 2);
  // Twice with no new lines: the same sheet, nothing parsed again.
  EXPECT_EQ(global->StyleSheet(), sheet);
  EXPECT_EQ(sheet->SectionCount(), first);
  // A line added afterwards lands in the same sheet at the next call.
  // A selector no earlier test used, so it makes a section of its own.
  global->GetStyles()->Add(u"em.added-later { color: green }");
  EXPECT_EQ(global->StyleSheet(), sheet);
  EXPECT_EQ(sheet->SectionCount(), first + 1);
  // Lines replaced before the last parsed one change nothing any more.
  TStringList replaced;
  replaced.Add(u"h1 { color: red }");
  global->SetStyles(replaced);
  EXPECT_EQ(global->StyleSheet(), sheet);
  EXPECT_EQ(sheet->SectionCount(), first + 1);
}

// A source that records what it is asked.
class TRecordingSource : public THtVirtualImageSource {
 public:
  explicit TRecordingSource(Byte AMark) : Mark(AMark) {}
  Boolean GetImage(const String& URL, THtBytes& ImageData, Integer DPI) override {
    LastUrl = URL;
    LastDPI = DPI;
    ImageData.assign(1, Mark);
    return true;
  }
  Byte Mark;
  String LastUrl;
  Integer LastDPI = 0;
};

TEST(HtGlobal, NamedSourcesAreFoundInAnyCaseAndGetTheRestAsWritten) {
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  auto first = std::make_unique<TRecordingSource>(1);
  TRecordingSource* recorder = first.get();
  global->RegisterVirtualImageSource(u"Recorder", std::move(first));
  global->RegisterVirtualImageSource(u"RECORDER", std::make_unique<TRecordingSource>(2));

  const struct {
    const char16_t* Url;
    bool Virtual;
  } cases[] = {
      {u"recorder/a.png", true},   {u"RECORDER/a.png", true},  {u"Recorder/", true},
      {u"recorder", false},        {u"recorders/a.png", false}, {u"_resource/x", true},
      {u"_RESOURCE/x:10", true},   {u"_resource", false},       {u"", false},
      {u"img/recorder/a", false},  {u"/recorder/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(global->IsVirtualImage(c.Url), c.Virtual) << Utf16ToUtf8(c.Url);

  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  doc->Surface->SetDPI(144);
  THtBytes bytes;
  ASSERT_TRUE(global->GetImage(doc.get(), u"REcorder/Sub/Pic.PNG", bytes));
  EXPECT_EQ(recorder->LastUrl, u"Sub/Pic.PNG");
  EXPECT_EQ(recorder->LastDPI, 144);
  EXPECT_EQ(bytes, THtBytes{1});  // the first registration of a name wins
  EXPECT_FALSE(global->GetImage(doc.get(), u"nosuchsource/a.png", bytes));
}

TEST(HtGlobal, ResourceSourceReadsTheProgramsResourcesByNameAndType) {
  static constexpr char kBitmap[] = "BM-bitmap";
  static constexpr char kData[] = "raw data";
  static constexpr char kPng[] = "\x89PNG";
  RegisterEmbeddedResource(u"Smile", RT_BITMAP, kBitmap);
  RegisterEmbeddedResource(u"Smile", RT_RCDATA, kData);
  RegisterEmbeddedResource(u"Logo", u"PNG", kPng);
  std::shared_ptr<IHtGlobal> global = GetHtGlobal();
  auto doc = Construct<THtDocument>(THtTestCanvas::ClassRef());
  const auto image = [&](const String& Url) -> std::string {
    THtBytes bytes{42};
    if (!global->GetImage(doc.get(), Url, bytes)) return "<none>";
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(image(u"_resource/smile"), kBitmap);     // names without regard to case; bitmaps by default
  EXPECT_EQ(image(u"_Resource/SMILE:10"), kData);    // a decimal type is numeric
  EXPECT_EQ(image(u"_resource/logo:png"), kPng);     // any other text names the type
  EXPECT_EQ(image(u"_resource/logo"), "<none>");     // not a bitmap
  EXPECT_EQ(image(u"_resource/logo:3"), "<none>");
  EXPECT_EQ(image(u"_resource/smile:010x"), "<none>");
  EXPECT_EQ(image(u"_resource/missing"), "<none>");
  EXPECT_EQ(image(u"_resource/"), "<none>");
  EXPECT_EQ(image(u"_resource"), "<none>");  // asks for an empty name
  UnregisterEmbeddedResource(u"Smile", RT_BITMAP);
  UnregisterEmbeddedResource(u"Smile", RT_RCDATA);
  UnregisterEmbeddedResource(u"Logo", u"PNG");
  EXPECT_EQ(image(u"_resource/smile"), "<none>");
}

TEST(HtGlobal, TagRegistryHoldsTheDocumentsClassesAndThoseElementModulesAdd) {
  TElementClasses fresh;
  InitElementClasses(fresh);
  EXPECT_EQ(fresh.GetElementClass(u""), TTextElement::ClassRef());
  EXPECT_EQ(fresh.GetElementClass(u"br"), TTextElement::ClassRef());
  EXPECT_EQ(fresh.GetElementClass(u"p"), TElement::ClassRef());
  EXPECT_EQ(fresh.GetElementClass(u"table"), TElement::ClassRef());  // not the document's own

  // The element modules registered theirs at start-up.
  TElementClasses& registry = ElementClasses();
  EXPECT_EQ(registry.GetElementClass(u"table"), TTableElement::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"TD"), TTableCell::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"img"), TImageElement::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"x-later-tag"), TElement::ClassRef());

  RegisterElementClass(u"X-Later-Tag", TTableRow::ClassRef());
  EXPECT_EQ(registry.GetElementClass(u"x-later-tag"), TTableRow::ClassRef());
  RegisterElementClass(u"x-later-tag", TElement::ClassRef());
}

}  // namespace
}  // namespace ht

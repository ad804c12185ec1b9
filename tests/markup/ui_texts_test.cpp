/*
 * Checks the lookup of interface texts in dictionaries kept per code page, and the fixed button
 * captions. Dictionaries are registered under a number in one table shared by all callers, and
 * TranslateString searches the one whose number GetACP returns. The fixture empties that table
 * after each of its tests, so no entry reaches the next one.
 */
#include "markup/ui_texts.h"

#include <gtest/gtest.h>

#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"

namespace ht {
namespace {

class UiTexts : public ::testing::Test {
 protected:
  void TearDown() override { ClearLanguageDocuments(); }
};

TEST_F(UiTexts, WithoutDictionariesTextsTranslateToThemselves) {
  ClearLanguageDocuments();
  EXPECT_EQ(TranslateString(u"Edit link"), u"Edit link");
  EXPECT_EQ(TranslateString(u""), u"");
  for (Integer id : {0, 1252, 1251, -1}) EXPECT_EQ(GetLanguageDocument(id), nullptr);
}

TEST_F(UiTexts, LooksTextsUpInTheDictionaryOfTheSystemCodePage) {
  const Integer cp = static_cast<Integer>(GetACP());
  LoadLanguageDocument(cp,
                       u"<texts><t name=\"url:\" value=\"Adresse :\"/><x name=\"edit link\" value=\"Lien\"/>"
                       u"<t name=\"empty\"/><t value=\"no name\"/></texts>");
  // The same key under the neighbouring number: a lookup in the wrong dictionary would give
  // "other".
  LoadLanguageDocument(cp + 1, u"<texts><t name=\"url:\" value=\"other\"/></texts>");
  ASSERT_NE(GetLanguageDocument(cp), nullptr);
  struct Case {
    const Char* Text;
    const Char* Expected;
  };
  // "Title:" has no entry and comes back unchanged, while "Empty" has an entry without a value and
  // turns into the empty text.
  for (const Case& c : {Case{u"URL:", u"Adresse :"}, Case{u"Edit Link", u"Lien"}, Case{u"Title:", u"Title:"},
                        Case{u"Empty", u""}, Case{u"", u""}})
    EXPECT_EQ(TranslateString(c.Text), c.Expected);
  // Replacing and removing a dictionary.
  LoadLanguageDocument(cp, u"<texts><t name=\"url:\" value=\"URL\"/></texts>");
  EXPECT_EQ(TranslateString(u"URL:"), u"URL");
  // Registering null removes the entry for this number only.
  RegisterLanguageDocument(cp, nullptr);
  EXPECT_EQ(GetLanguageDocument(cp), nullptr);
  EXPECT_EQ(TranslateString(u"URL:"), u"URL:");
  EXPECT_NE(GetLanguageDocument(cp + 1), nullptr);
}

TEST(SysTranslate, ButtonCaptions) {
  EXPECT_EQ(TSysTranslate::SOk(), u"OK");
  EXPECT_EQ(TSysTranslate::SCancel(), u"Cancel");
  EXPECT_EQ(TSysTranslate::SRepeat(), u"Try again");
  EXPECT_EQ(TSysTranslate::SContinue(), u"Continue");
  EXPECT_EQ(LoadUser32String(799), u"");
  EXPECT_EQ(LoadUser32String(811), u"");
}

}  // namespace
}  // namespace ht

/*
 * Checks the lifetime of the three global editor services. Stub services append their name to a
 * shared list when destroyed, so the test can see which ones died and in what order. It fills the
 * globals, calls two services through them, keeps a second reference to the predictor, clears the
 * globals, then drops that reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "markup/editor_services.h"

namespace ht {
namespace {

std::vector<const char*> gFreed;

class TChecker : public IHtLiveSpellChecker {
 public:
  ~TChecker() override { gFreed.push_back("checker"); }
  bool CheckWord(const String& AWord, const String&) override { return AWord != u"teh"; }
  std::vector<String> Suggest(const String&, const String&) override { return {u"the"}; }
  bool Autocorrect(const String& AWord, String& ANewWord, const String&) override {
    if (AWord != u"teh") return false;
    ANewWord = u"the";
    return true;
  }
  void AddWord(const String&) override {}
};

class TPredictor : public IHtWordPredictor {
 public:
  ~TPredictor() override { gFreed.push_back("predictor"); }
  String Predict(const String&, const String& Starts) override { return Starts + u"llo"; }
  void Parse(const String&) override {}
  void SavetoStream(TStream&) override {}
  void SavetoFile(const String&) override {}
  void LoadfromStream(TStream&) override {}
  void LoadfromFile(const String&) override {}
};

class TPreview : public IHtPrintPreviewService {
 public:
  ~TPreview() override { gFreed.push_back("preview"); }
  void ShowPreview(TObject*, TObject*, const String&, Integer, Integer) override {}
};

TEST(EditorServices, ReferencesKeepServicesAliveUntilCleared) {
  // The globals must start empty, so a service left set by an earlier test in the same process
  // fails here.
  EXPECT_FALSE(LiveSpellChecker);
  EXPECT_FALSE(WordPredictor);
  EXPECT_FALSE(PrintPreviewService);
  gFreed.clear();
  LiveSpellChecker = std::make_shared<TChecker>();
  WordPredictor = std::make_shared<TPredictor>();
  PrintPreviewService = std::make_shared<TPreview>();
  String fixed;
  EXPECT_TRUE(LiveSpellChecker->Autocorrect(u"teh", fixed, u"en_US"));
  EXPECT_EQ(fixed, u"the");
  // The stub ignores the first argument and appends to the second: "he" + "llo" gives "hello".
  EXPECT_EQ(WordPredictor->Predict(u"say", u"he"), u"hello");
  // This second owner keeps the predictor's count above zero when its global is reset, so
  // "predictor" is missing from the list checked below.
  std::shared_ptr<IHtWordPredictor> held = WordPredictor;
  ClearEditorServices();
  EXPECT_FALSE(LiveSpellChecker);
  EXPECT_FALSE(WordPredictor);
  EXPECT_FALSE(PrintPreviewService);
  // Cleared in a fixed order; a service someone still holds lives on.
  EXPECT_EQ(gFreed, (std::vector<const char*>{"preview", "checker"}));
  held.reset();
  EXPECT_EQ(gFreed.back(), std::string("predictor"));
}

}  // namespace
}  // namespace ht

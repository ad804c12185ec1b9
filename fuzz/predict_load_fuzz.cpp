// The word predictor's data file over arbitrary bytes: a load either succeeds or raises its own errors (the file
// ends early, a count or an ID is out of range, repeated or unknown) and then leaves the predictor as it was. The
// bytes behind the file are text: the loaded predictor predicts from it, learns from it, and what it then saves
// must read back and answer the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "edit_tools/edit_tools_startup.h"
#include "edit_tools/word_predictor.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ht::EditToolsStartup(), true);
  (void)started;
  // A load never depends on what the predictor held before (it builds apart and then takes over), so the two
  // predictors live across inputs: making a new one each time would cost more than the load itself.
  static ht::THtWordPredictor P, Q;
  const ht::Integer WordsBefore = P.WordCount(), MaxIDBefore = P.MaxID();
  ht::TBytesStream File(std::vector<ht::Byte>(data, data + size));
  try {
    P.LoadfromStream(File);
  } catch (const ht::EReadError&) {
    // A refused file leaves nothing behind.
    if (P.WordCount() != WordsBefore || P.MaxID() != MaxIDBefore) std::abort();
    return 0;
  } catch (const ht::EAssertionFailed&) {
    if (P.WordCount() != WordsBefore || P.MaxID() != MaxIDBefore) std::abort();
    return 0;
  }
  const std::string_view Rest(reinterpret_cast<const char*>(data) + File.Position(),
                              size - static_cast<size_t>(File.Position()));
  const ht::String Text = ht::Utf8ToUtf16(Rest);
  const ht::String Starts = Text.substr(0, 1);
  (void)P.Predict(Text, ht::String());
  (void)P.Predict(Text, Starts);
  P.Parse(Text);
  ht::TBytesStream Saved;
  try {
    P.SavetoStream(Saved);
  } catch (const ht::EAssertionFailed&) {
    if (P.MaxID() <= ht::THtWordPredictor::MaxFileWordID) std::abort();  // only IDs the reader refuses stop a save
    return 0;
  }
  Saved.SetPosition(0);
  Q.LoadfromStream(Saved);
  if (Q.WordCount() != P.WordCount()) std::abort();
  if (Q.Predict(Text, ht::String()) != P.Predict(Text, ht::String())) std::abort();
  if (Q.Predict(Text, Starts) != P.Predict(Text, Starts)) std::abort();
  return 0;
}

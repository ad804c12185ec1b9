// A dialog's JSON answer (text from drivers and tests, read as outside input): the reader never fails on any text,
// and what it takes is written back as JSON that reads back to the same object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/rtl/unicode.h"
#include "platform/ui/dialogs/form_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ht::String text = ht::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  ht::TFormAnswer answer;
  if (!ht::ParseFormAnswer(text, answer)) return 0;
  const ht::String json = ht::FormAnswerJSON(answer);
  ht::TFormAnswer back;
  if (!ht::ParseFormAnswer(json, back)) std::abort();
  if (ht::FormAnswerJSON(back) != json) std::abort();
  if (back.size() != answer.size()) std::abort();
  return 0;
}

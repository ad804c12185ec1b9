/*
 * Stores every message in both encodings when the exception is built, so that what() only hands
 * out a pointer.
 */
#include "platform/rtl/exceptions.h"

#include "platform/rtl/unicode.h"

namespace ht {

// FMessage is declared before FWhat, so it is already filled when FWhat converts it.
Exception::Exception(String message) : FMessage(std::move(message)), FWhat(Utf16ToUtf8(FMessage)) {}

Exception::Exception(std::string_view utf8Message) : FMessage(Utf8ToUtf16(utf8Message)), FWhat(utf8Message) {}

void AssertionFailed(const char* condition, const char* module, int line) {
  throw EAssertionFailed(std::string("Assertion failed: ") + condition + " (" + module + ", line " +
                         std::to_string(line) + ")");
}

}  // namespace ht

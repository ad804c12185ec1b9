// The exception hierarchy. Messages are UTF-16 (what the program shows); what() gives them as UTF-8.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/types.h"

namespace ht {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  explicit Exception(std::string_view utf8Message);
  const String& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  String FMessage;
  std::string FWhat;
};

// Declares an exception class Name derived from Base with the base's constructors.
#define HT_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  };

HT_DECLARE_EXCEPTION(EAbstractError, Exception)
HT_DECLARE_EXCEPTION(EInvalidCast, Exception)
HT_DECLARE_EXCEPTION(EConvertError, Exception)
HT_DECLARE_EXCEPTION(EListError, Exception)
HT_DECLARE_EXCEPTION(EStringListError, Exception)
HT_DECLARE_EXCEPTION(EStreamError, Exception)
HT_DECLARE_EXCEPTION(EReadError, EStreamError)
HT_DECLARE_EXCEPTION(EWriteError, EStreamError)
HT_DECLARE_EXCEPTION(EFOpenError, EStreamError)
HT_DECLARE_EXCEPTION(EFCreateError, EStreamError)
HT_DECLARE_EXCEPTION(EInvalidPointer, Exception)
HT_DECLARE_EXCEPTION(EOSError, Exception)
HT_DECLARE_EXCEPTION(EArgumentException, Exception)
HT_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
HT_DECLARE_EXCEPTION(EAssertionFailed, Exception)
HT_DECLARE_EXCEPTION(EOutOfMemory, Exception)
HT_DECLARE_EXCEPTION(EEncodingError, Exception)
HT_DECLARE_EXCEPTION(EIntOverflow, Exception)
HT_DECLARE_EXCEPTION(EThread, Exception)

// Assertions that the engine relies on stay on in release builds. The message names the source module.
[[noreturn]] void AssertionFailed(const char* condition, const char* module, int line);
#define HT_ASSERT(cond, module) \
  ((cond) ? (void)0 : ::ht::AssertionFailed(#cond, module, __LINE__))

}  // namespace ht

// Which sanitizer a file is built with, for the few places that talk to one: HT_ADDRESS_SANITIZER is 1 in
// AddressSanitizer builds (whose leak checker runs at exit), with gcc or clang.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define HT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_ADDRESS_SANITIZER 1
#endif
#endif

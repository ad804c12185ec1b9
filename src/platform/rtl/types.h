// Basic value types of the engine. The names are those the whole code base uses for its data model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ht {

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Word = uint16_t;
using Byte = uint8_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using Single = float;
using Double = double;
using Extended = double;
using Boolean = bool;

// Text inside the engine is UTF-16. 8-bit strings appear only at file, clipboard and network boundaries.
using Char = char16_t;
using UnicodeString = std::u16string;
using String = std::u16string;
using StringView = std::u16string_view;
using AnsiChar = char;
using RawByteString = std::string;  // bytes, one per char
using AnsiString = std::string;     // text in the system code page (Windows-1252)
using UTF8String = std::string;     // UTF-8 bytes

// Day count from 1899-12-30; the fraction is the time of day.
using TDateTime = double;

using PChar = const Char*;

}  // namespace ht

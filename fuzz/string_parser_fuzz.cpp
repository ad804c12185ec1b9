// The string scanner driven by the input itself: the first bytes choose a sequence of reader calls, the rest is
// the text. Whatever the calls, the cursor stays inside the text and every loop ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/string_parser.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/unicode.h"

// The first byte sets the options, the next nOps bytes are the calls, and the remaining bytes,
// possibly none, are the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The low five bits give 0 to 31 calls and bit 0x20 the raising mode: 0x23 means three calls
  // with exceptions on.
  const size_t nOps = data[0] % 32;
  if (size < 1 + nOps) return 0;
  const uint8_t* ops = data + 1;
  const ht::String text =
      ht::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1 + nOps), size - 1 - nOps));
  ht::TStringParser P(text);
  P.RaiseException = (data[0] & 0x20) != 0;
  ht::String s;
  ht::Boolean a = false, b = false;
  ht::Int64 iv = 0;
  ht::Double dv = 0;
  // The rounds share one parser, so each repeats the calls from where the last left the cursor.
  for (size_t round = 0; round < 4; ++round) {
    for (size_t k = 0; k < nOps; ++k) {
      const uint8_t op = ops[k];
      try {
        // Bit 0x80 still varies within a case: 0 and 144 both choose ReadWord, with the flag off
        // and on.
        switch (op % 24) {
          case 0: P.ReadWord(s, op & 0x80); break;
          case 1: P.ReadParam(s); break;
          case 2: P.ReadtoChar(static_cast<ht::Char>(op >> 3), s, op & 0x80); break;
          case 3: P.ReadtoWordBreak(s); break;
          case 4: P.ReadtoChars(ht::TSysCharSet(",;:)"), s); break;
          // The signed byte makes backward skips possible: 245 is -11, which divides to -1, while
          // 125 gives 15.
          case 5: P.Skip(static_cast<int8_t>(op) / 8); break;
          case 6: P.Skipto(static_cast<ht::Char>(op >> 3)); break;
          case 7: P.ReadLn(s); break;
          case 8: P.ReadInt(); break;
          case 9: P.ReadInt1(); break;
          case 10: P.ReadHex(); break;
          case 11: P.ReadNum(); break;
          case 12: P.ReadNumEx(); break;
          case 13: P.ReadBin(); break;
          case 14: P.ReadIntOrFloat(iv, dv); break;
          case 15: P.SkipBlanks(); break;
          case 16: P.SkipEndBlanks(); break;
          case 17: s = P.Tail(); break;
          case 18: P.CharPos(static_cast<ht::Char>(op >> 3)); break;
          case 19: P.Next(); break;
          case 20: P.Line(); break;
          case 21: P.StartsWith(u"</script>"); break;
          case 22: P.ReadOperand(s, a, b); break;
          default: ht::HasCJKChars(P.Tail()); break;
        }
      } catch (const ht::EConvertError&) {
        // A conversion error is an accepted answer only in raising mode.
        if (!P.RaiseException) std::abort();
      }
      // Checked after a caught error too; an empty text is exempt from the lower bound.
      if (P.p < P.Text().data() && !P.Text().empty()) std::abort();
      // The cursor may rest on pend itself, but not beyond it.
      if (P.p > P.pend || P.Pos() < 1) std::abort();
    }
  }
  return 0;
}

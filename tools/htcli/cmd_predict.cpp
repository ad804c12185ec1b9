// The word predictor from the shell: learn a data file from text files, ask it for a prediction, or list what a
// data file holds.
//
//   htcli predict learn [--from DAT] TEXT... OUT.dat   (loads DAT first when given; TEXT may be - for stdin)
//   htcli predict query DAT PREFIX [STARTS]            (the predicted word, or "-")
//   htcli predict dump DAT                             (per word in file order: word ID "KEY" "DISPLAY", then
//                                                       "  ctx WORDID P" per context, "    next ID P HITS" per
//                                                       successor)
#include <cstdio>
#include <string>
#include <vector>

#include "edit_tools/edit_tools_startup.h"
#include "edit_tools/word_predictor.h"
#include "htcli.h"
#include "platform/rtl/buffered_file_stream.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

constexpr const char* kUsage =
    "predict learn [--from DAT] TEXT... OUT.dat | predict query DAT PREFIX [STARTS] | predict dump DAT";

struct EditToolsLayer {
  EditToolsLayer() { ht::EditToolsStartup(); }
  ~EditToolsLayer() { ht::EditToolsShutdown(); }
};

[[noreturn]] void Usage() { throw UsageError(std::string("usage: htcli ") + kUsage); }

// The message names the file, so that a script sees which of its inputs was refused.
[[noreturn]] void CannotLoad(const std::string& path, const std::exception& e) {
  throw std::runtime_error("cannot load " + path + ": " + e.what());
}

void LoadDat(ht::THtWordPredictor& predictor, const std::string& path,
             std::vector<ht::PHtPredictorWord>* fileOrder = nullptr) {
  try {
    if (!fileOrder) {
      predictor.LoadfromFile(FromUtf8(path));
      return;
    }
    ht::TBufferedFileStream file(FromUtf8(path), ht::fmOpenRead | ht::fmShareDenyNone);
    predictor.LoadfromStream(file, *fileOrder);
  } catch (const std::exception& e) {
    CannotLoad(path, e);
  }
}

int Learn(const Args& args) {
  size_t first = 1;
  std::string from;
  if (args.size() > 2 && args[1] == "--from") {
    from = args[2];
    first = 3;
  }
  if (args.size() < first + 2) Usage();
  ht::THtWordPredictor predictor;
  if (!from.empty()) LoadDat(predictor, from);
  for (size_t i = first; i + 1 < args.size(); ++i) {
    std::string bytes = ReadInput(args[i]);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    predictor.Parse(ht::Utf8ToUtf16(bytes));
  }
  predictor.SavetoFile(FromUtf8(args.back()));
  return 0;
}

int Query(const Args& args) {
  if (args.size() < 3 || args.size() > 4) Usage();
  ht::THtWordPredictor predictor;
  LoadDat(predictor, args[1]);
  const ht::String word = predictor.Predict(FromUtf8(args[2]), args.size() == 4 ? FromUtf8(args[3]) : ht::String());
  WriteLine(word.empty() ? ht::String(u"-") : word);
  return 0;
}

// Key and display bytes between double quotes: the quote, the backslash and control bytes escaped, and every
// byte of a form that is not valid UTF-8 written as \xHH, so that each record stays on one line.
std::string Quoted(std::string_view bytes) {
  const bool valid = ht::Utf8ToUtf16Strict(bytes).has_value();
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && !valid)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int Dump(const Args& args) {
  if (args.size() != 2) Usage();
  ht::THtWordPredictor predictor;
  std::vector<ht::PHtPredictorWord> words;
  LoadDat(predictor, args[1], &words);
  std::string out;
  for (const ht::PHtPredictorWord w : words) {
    out += "word " + std::to_string(w->ID) + " " + Quoted(w->Key()) + " " + Quoted(w->DisplayBytes()) + "\n";
    for (ht::Integer i = 0; i < w->PrevWordCount; ++i) {
      const ht::THtPredictorPrevWord& ctx = *w->PrevWords[i].P;
      out += "  ctx " + std::to_string(ctx.WordID) + " " + std::to_string(ctx.Priority) + "\n";
      for (ht::Integer j = 0; j < ctx.NextWordCount; ++j) {
        const ht::THtPredictorNextWord& next = ctx.NextWords[j];
        out += "    next " + std::to_string(next.Word->ID) + " " + std::to_string(next.Priority) + " " +
               std::to_string(next.Hits) + "\n";
      }
    }
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Predict(const Args& args) {
  if (args.empty()) Usage();
  const EditToolsLayer layer;
  if (args[0] == "learn") return Learn(args);
  if (args[0] == "query") return Query(args);
  if (args[0] == "dump") return Dump(args);
  Usage();
}

}  // namespace

HTCLI_COMMAND("predict", kUsage, Predict);

}  // namespace htcli

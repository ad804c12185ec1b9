/*
 * Turns a flat JSON object into a list of named values and back again. ParseFormAnswer drives
 * TReader, a cursor that moves forward over the text, and fills a local list that reaches the
 * caller only when the whole text has been accepted. FormAnswerJSON writes the members in list
 * order.
 */
#include "platform/ui/dialogs/form_answer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/rtl/unicode.h"

namespace ht {

namespace {

constexpr size_t kMaxMembers = 256;

// A reader over text it refers to but does not own, so the string must outlive it. FI never
// exceeds the text's length. A failed ReadString or ReadNumber may leave FI in the middle of a
// value, so the caller gives up then; a failed Take, Peek or Word has skipped blanks at most, and
// another form can be tried.
class TReader {
 public:
  explicit TReader(const String& S) : FS(S) {}

  void Blanks() {
    while (FI < FS.size() && (FS[FI] == u' ' || FS[FI] == u'\t' || FS[FI] == u'\r' || FS[FI] == u'\n')) ++FI;
  }
  Boolean Take(Char C) {
    Blanks();
    if (FI < FS.size() && FS[FI] == C) {
      ++FI;
      return true;
    }
    return false;
  }
  Boolean AtEnd() {
    Blanks();
    return FI == FS.size();
  }
  Boolean Peek(Char C) {
    Blanks();
    return FI < FS.size() && FS[FI] == C;
  }
  Boolean Word(StringView W) {
    Blanks();
    // The character after the word is not looked at: "truex" passes here and is refused when the
    // caller finds neither a comma nor a brace.
    if (FS.compare(FI, W.size(), W) != 0) return false;
    FI += W.size();
    return true;
  }

  Boolean ReadString(String& Out) {
    if (!Take(u'"')) return false;
    Out.clear();
    for (;;) {
      if (FI >= FS.size()) return false;
      const Char c = FS[FI++];
      if (c == u'"') return true;
      if (c < 0x20) return false;
      if (c != u'\\') {
        Out += c;
        continue;
      }
      if (FI >= FS.size()) return false;
      const Char e = FS[FI++];
      switch (e) {
        case u'"': Out += u'"'; break;
        case u'\\': Out += u'\\'; break;
        case u'/': Out += u'/'; break;
        case u'b': Out += u'\b'; break;
        case u'f': Out += u'\f'; break;
        case u'n': Out += u'\n'; break;
        case u'r': Out += u'\r'; break;
        case u't': Out += u'\t'; break;
        case u'u': {
          if (FI + 4 > FS.size()) return false;
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            const Char h = FS[FI + k];
            int d = -1;
            if (h >= u'0' && h <= u'9') d = h - u'0';
            else if (h >= u'a' && h <= u'f') d = h - u'a' + 10;
            else if (h >= u'A' && h <= u'F') d = h - u'A' + 10;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
          }
          FI += 4;
          Out += static_cast<Char>(v);
          break;
        }
        default:
          return false;
      }
    }
  }

  Boolean ReadNumber(double& Out) {
    Blanks();
    std::string text;
    while (FI < FS.size()) {
      const Char c = FS[FI];
      if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E') {
        text += static_cast<char>(c);
        ++FI;
      } else {
        break;
      }
      if (text.size() > 64) return false;
    }
    if (text.empty() || text[0] == '+') return false;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Refuses a number with leftovers, such as "1-2", and one beyond double's range, such as
    // 1e400.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    Out = v;
    return true;
  }

 private:
  const String& FS;
  size_t FI = 0;
};

void AppendJSONString(String& Out, const String& S) {
  Out += u'"';
  for (Char c : S) {
    if (c == u'"' || c == u'\\') {
      Out += u'\\';
      Out += c;
    } else if (c < 0x20 || c == 0x7F) {
      static const char16_t* hex = u"0123456789abcdef";
      Out += u"\\u00";
      Out += hex[(c >> 4) & 0xF];
      Out += hex[c & 0xF];
    } else {
      Out += c;
    }
  }
  Out += u'"';
}

}  // namespace

Boolean ParseFormAnswer(const String& JSON, TFormAnswer& Out) {
  TReader r(JSON);
  TFormAnswer answer;
  if (!r.Take(u'{')) return false;
  if (!r.Take(u'}')) {
    for (;;) {
      String name;
      if (!r.ReadString(name) || !r.Take(u':')) return false;
      for (const auto& m : answer)
        if (m.first == name) return false;
      TFormAnswerValue v;
      if (r.Peek(u'"')) {
        v.Kind = TFormAnswerValue::akString;
        if (!r.ReadString(v.Text)) return false;
      } else if (r.Word(u"true")) {
        v.Kind = TFormAnswerValue::akBoolean;
        v.Flag = true;
      } else if (r.Word(u"false")) {
        v.Kind = TFormAnswerValue::akBoolean;
      } else {
        v.Kind = TFormAnswerValue::akNumber;
        // Whatever is left must be a number, so null, an array or a nested object fails here on
        // its first character.
        if (!r.ReadNumber(v.Number)) return false;
      }
      answer.emplace_back(std::move(name), std::move(v));
      if (answer.size() > kMaxMembers) return false;
      // After a comma the loop demands another name, which refuses a trailing comma.
      if (r.Take(u',')) continue;
      if (r.Take(u'}')) break;
      return false;
    }
  }
  if (!r.AtEnd()) return false;
  Out = std::move(answer);
  return true;
}

// The pointer leads into Answer and holds only while that list is neither changed nor destroyed.
const TFormAnswerValue* FindFormAnswer(const TFormAnswer& Answer, StringView Name) {
  for (const auto& m : Answer)
    if (m.first == Name) return &m.second;
  return nullptr;
}

String FormAnswerJSON(const TFormAnswer& Answer) {
  String out = u"{";
  for (size_t i = 0; i < Answer.size(); ++i) {
    if (i) out += u",";
    AppendJSONString(out, Answer[i].first);
    out += u":";
    const TFormAnswerValue& v = Answer[i].second;
    switch (v.Kind) {
      case TFormAnswerValue::akString: AppendJSONString(out, v.Text); break;
      case TFormAnswerValue::akBoolean: out += v.Flag ? u"true" : u"false"; break;
      case TFormAnswerValue::akNumber: {
        char buf[32];
        // The shortest form of a double takes at most 24 characters, so the buffer cannot be too
        // small.
        const auto r = std::to_chars(buf, buf + sizeof buf, v.Number);
        out += Utf8ToUtf16(std::string(buf, r.ptr));
        break;
      }
    }
  }
  return out + u"}";
}

}  // namespace ht

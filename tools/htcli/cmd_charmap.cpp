// The character map's table from the shell.
//
//   htcli charmap FONT [--html]
//     prints `font "F" cells N rows R`, then `row K CLASS FIRST LAST` per row (K from 1, CLASS the tooltip class of
//     its cells, FIRST and LAST the code points of its first and last cell), all read back from the table's HTML;
//     with --html the HTML itself on one line instead (CR and LF written as \r and \n). F is the font the table was
//     built for. A name no installed font answers is an error.
#include <string>
#include <vector>

#include "edit_tools/char_map.h"
#include "htcli.h"
#include "platform/rtl/unicode.h"

namespace htcli {
namespace {

const char* const kCharmapUsage = "charmap FONT [--html]";

struct TMapRow {
  std::string Class;
  long long First = -1, Last = -1;
};

// The rows of the table as its markup states them: each "<tr>" opens one, each cell's class and reference are read
// from its div.
std::vector<TMapRow> ReadRows(const std::string& Html) {
  std::vector<TMapRow> rows;
  size_t i = 0;
  for (;;) {
    const size_t tr = Html.find("<tr>", i);
    const size_t cell = Html.find("<div class=\"", i);
    if (tr == std::string::npos && cell == std::string::npos) break;
    if (tr != std::string::npos && (cell == std::string::npos || tr < cell)) {
      rows.emplace_back();
      i = tr + 4;
      continue;
    }
    const size_t classStart = cell + 12;
    const size_t classEnd = Html.find('"', classStart);
    const size_t ref = Html.find("data-xhint=\"&#", classEnd);
    if (classEnd == std::string::npos || ref == std::string::npos || rows.empty()) break;
    long long cp = 0;
    size_t k = ref + 14;
    while (k < Html.size() && Html[k] >= '0' && Html[k] <= '9') cp = cp * 10 + (Html[k++] - '0');
    TMapRow& row = rows.back();
    if (row.First < 0) {
      row.First = cp;
      row.Class = Html.substr(classStart, classEnd - classStart);
    }
    row.Last = cp;
    i = k;
  }
  return rows;
}

int CharmapCommand(const Args& args) {
  std::string font;
  bool html = false;
  for (const std::string& a : args) {
    if (a == "--html")
      html = true;
    else if (font.empty() && !a.empty() && a[0] != '-')
      font = a;
    else
      throw UsageError(std::string("usage: htcli ") + kCharmapUsage);
  }
  if (font.empty()) throw UsageError(std::string("usage: htcli ") + kCharmapUsage);
  ht::THtCharMap map;
  const ht::String text = map.GenerateMapHTML(FromUtf8(font));
  if (html) {
    PrintLine(EscapedLineBreaks(text));
    return 0;
  }
  const std::vector<TMapRow> rows = ReadRows(ht::Utf16ToUtf8(text));
  long long cells = 0, filled = 0;
  for (const TMapRow& r : rows) {
    if (r.First < 0) continue;
    ++filled;
  }
  for (size_t i = text.find(u"<td "); i != ht::String::npos; i = text.find(u"<td ", i + 4)) ++cells;
  std::string quoted;
  for (char c : ht::Utf16ToUtf8(map.SymbolFont)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  PrintLine("font \"" + quoted + "\" cells " + std::to_string(cells) + " rows " + std::to_string(filled));
  long long k = 0;
  for (const TMapRow& r : rows) {
    if (r.First < 0) continue;
    PrintLine("row " + std::to_string(++k) + " " + r.Class + " " + std::to_string(r.First) + " " +
              std::to_string(r.Last));
  }
  return 0;
}

}  // namespace

HTCLI_COMMAND("charmap", kCharmapUsage, CharmapCommand);

}  // namespace htcli

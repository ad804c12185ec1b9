// The built-in style sheets (the user-agent sheet and the small second sheet), the default media set, the named page
// sizes and the readings of presentational HTML attribute values.
#include "css/css_builtin_sheets.h"

#include <atomic>
#include <mutex>

#include "css/css_style_sheet.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace ht {

namespace {

// The engine's default rules for HTML elements, in cascade order. The text is kept exactly as it has always been
// shipped (the odd property and tag names in it included): documents and tests rely on its rule numbers.
const char16_t* const UserAgentSheetText =
    uR"(:link {color: blue; text-decoration: underline; cursor: pointer} )"
    uR"(html, address, blockquote,  body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, datapacket, article, aside, details, figcaption, footer, header, main, nav, section, summary {display: block} )"
    uR"(li {display: list-item; min-height: 1em} )"
    uR"(body {line-height: normal; contenteditable: true} )"
    uR"(head, style, datalist, meta, link {display: none} )"
    uR"(table {display: table; text-indent: 0; border-spacing: 2px; box-sizing: border-box;} )"
    uR"(tr {display: table-row; padding: 0px!important} )"
    uR"(thead {display: table-row-group} )"
    uR"(tbody {display: table-row-group} )"
    uR"(tfoot {display: table-row-group} )"
    uR"(col {display: table-column} )"
    uR"(colgroup {display: table-column-group} )"
    uR"(td, th {display: table-cell; background-color: inherit} )"
    uR"(caption {display: block; text-align: center} )"
    uR"(th {font-weight: bold;} )"
    uR"(_body {margin: 8px} )"
    uR"(h1 {font-size: 2em; margin-top: .67em; margin-bottom: .67em} )"
    uR"(h2 {font-size: 1.5em; margin: .75em 0} )"
    uR"(h3 {font-size: 1.17em; margin: .83em 0} )"
    uR"(h4, p, blockquote, ul,  fieldset, form,  ol, dl, dir,  menu {margin-top: 1em; margin-bottom: 1em;} )"
    uR"(blockquote {padding-left: 40px; margin-right: 40px;} )"
    uR"(blockquote[type=cite] {padding-left: 16px; padding-right: 16px; border-left:  solid blue thin; margin-left: 0; margin-right: 0;} )"
    uR"(h5 {font-size: .83em; margin: 1.5em 0} )"
    uR"(h6 {font-size: .75em; margin: 1.67em 0} )"
    uR"(h1, h2, h3, h4,  h5, h6, b, strong {font-weight: bold} )"
    uR"(i, cite, em, var, address {font-style: italic} )"
    uR"(pre, tt, code, kbd, samp {font-family: monospace} )"
    uR"(pre {white-space: pre} )"
    uR"(textarea, input, select {display: inline; margin: 0 2 0 2; box-sizing: border-box} )"
    uR"(input[type=submit] {padding: 3px 3px;} )"
    uR"(input[type=hidden] {display: none} )"
    uR"(input[type=radio] {appearance: radio} )"
    uR"(big {font-size: 1.17em} )"
    uR"(small, sub, sup {font-size: .83em} )"
    uR"(sub {vertical-align: sub} )"
    uR"(sup {vertical-align: super} )"
    uR"(thead, tbody,  tfoot,table {vertical-align: middle} )"
    uR"(td, th, tr {vertical-align: inherit} )"
    uR"(s, strike, del {text-decoration: line-through} )"
    uR"(hr {border-top: 1px solid gray; border-bottom: 0.5px solid silver; apadding-bottom: -1px; margin-top: 8px; margin-bottom: 8px;} )"
    uR"(ol, ul, dir, menu, dd {padding-left: 40px} )"
    uR"(ol {list-style-type: decimal} )"
    uR"(ol ul, ul ol, ul ul, ol ol {margin-top: 0; margin-bottom: 0} )"
    uR"(ul {list-style-type: disk} )"
    uR"(ul ul {list-style-type: circle} )"
    uR"(ul ul ul {list-style-type: square} )"
    uR"(ol[type=a] {list-style-type: lower-alpha} )"
    uR"(ol[type=A] {list-style-type: upper-alpha} )"
    uR"(ol[type=i] {list-style-type: lower-roman} )"
    uR"(ol[type=I] {list-style-type: upper-roman} )"
    uR"(u, ins {text-decoration: underline} )"
    uR"(option {display: none} )"
    uR"(center {text-align: center} )"
    uR"(img, image, iframe, svg {display: inline-block} )"
    uR"(fieldset {margin: 10px 2px 5px 2px; padding: 0.55em 0.625em 0.75em; border: solid #aaa 1px; position: relative;} )"
    uR"(legend {display: inline-block; position: absolute; left: 20px; top: 0px; transform: translate(0, -60%)} )"
    uR"(legend[align='right'] {left: auto; right: 20px;} )"
    uR"(control, video {display: inline-block} )"
    uR"(xbody {display: block;} )"
    uR"(foreignobject {display: block; white-space: normal; position: absolute;} )"
    uR"(desc, title {display: none} )"
    uR"(table[align=left] {float: left} )"
    uR"(table[align=right] {float: right} )"
    uR"(img[align=left] {float: left} )"
    uR"(img[align=right] {float: right} )"
    uR"(nobr {white-space: nowrap} )"
    uR"(mark {background: yellow; color: black} )"
    uR"(button {display: inline-block; background: linear-gradient(to bottom, btnhighlight, btnface); color: btntext; border-radius: 2px; padding: 3px 6px 3px 6px; margin: 0px 5px; border: solid btnshadow 1px;} )"
    uR"(button:hover {opacity: 0.7; background: linear-gradient(to bottom, btnhighlight, btnhighlight 10%, highlight 60%, btnhighlight 100%);} )"
    uR"(button:active {background: highlight} )"
    uR"(button[disabled] {background: #eee; color: gray;pointer-events: none} )"
    uR"(metadata {display: none} )"
    uR"(xtemplate {word-break: break-all;} )"
    uR"(table[border] {border-color: #808080;} )"
    uR"(table[border=0] {border: none} )"
    uR"(svg {fill-opacity: 1; stroke-opacity: 1; fill: black} )"
    uR"(g, rect, line, path, polygon, polyline, ellipse, circle, text, tspan, image {transform-origin: 0, 0} )"
    uR"(.footnote {font-size: 9pt; margin-left: 0.5em;} )"
    uR"(.footnote:before {counter-increment: footnote; content: counters(footnote, ' '); display: none} )"
    uR"(.footnote:after {display: inline-block; content: counters(footnote, ' '); vertical-align: super; cursor: pointer; padding: 2px; border-radius: 2px} )"
    uR"(.footnote:after:hover {background-color: lightblue} )"
    uR"(abbr[title], acronym[title] {text-decoration: underline; text-decoration-style: dotted;} )"
    uR"(summary:before {content:\25B8;} )"
    uR"(details:checked summary:before {content: \25BE;} )"
    uR"(q:before {content: open-quote} )"
    uR"(q:after {content: close-quote} )"
    uR"(bdo {unicode-bidi: bidi-override} )"
    uR"(bdi {unicode-bidi: plaintext} )";

// Adjacent raw literals join into one string, so the space that ends each piece separates its rule
// from the next. The paragraph rules take the outer margins off the first and last paragraph of a
// cell, which the user-agent sheet otherwise gives 1em above and below.
const char16_t* const BaseSheetText =
    uR"(td > p:first-child, th > p:first-child {margin-top: 0px} )"
    uR"(td > p:last-child, th > p:last-child {margin-bottom: 0px} )"
    uR"(table {padding:0 !important; text-align: start; line-height: normal; font-size: 16px; font-weight: normal;} )"
    uR"(body > p:first-child {margin-top: 0px} )";

// Null means not built yet. Readers load it without the lock, so a sheet may be stored here only
// once it is fully parsed; the mutex covers building and freeing.
std::atomic<TCSSStyleSheet*> gDefaultSheet{nullptr};
std::mutex gDefaultSheetLock;
// This pointer and the media set below are plain globals without a lock. CreateBuiltInSheets and
// FreeBuiltInSheets write them, so neither may run while another thread is using the engine.
TCSSStyleSheet* gBaseSheet = nullptr;
TCSSMediaSet* gDefaultMediaSet = nullptr;

}  // namespace

// Every row is upright, width below height. The extern declaration in the header gives this const
// array external linkage. PageSizeCount has to change with the rows: an extra row does not
// compile, and a missing one leaves a zeroed entry with an empty name at the end.
const TPageSize PageSizes[PageSizeCount] = {
    {u"A5", 148, 210},     {u"A4", 210, 297},     {u"A3", 297, 420},     {u"A2", 420, 594},
    {u"B5", 176, 250},     {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432}, {u"9x11", 229, 279},   {u"10x11", 254, 279},  {u"folio", 216, 330},
    {u"executive", 184, 267},
};

// The view points into a string literal, so it needs no parsed sheet and stays valid after
// FreeBuiltInSheets.
StringView UserAgentStyleSheetText() { return UserAgentSheetText; }

// Double-checked creation: once the sheet exists, a call costs one atomic load. The caller does
// not own the result, which dangles after FreeBuiltInSheets; a later call would build a new sheet.
TCSSStyleSheet* DefaultStyleSheet() {
  TCSSStyleSheet* sheet = gDefaultSheet.load(std::memory_order_acquire);
  if (sheet) return sheet;
  std::lock_guard<std::mutex> guard(gDefaultSheetLock);
  // Looked at again under the lock, because two threads may both have seen null; the second one
  // finds the sheet the first has made. Relaxed order is enough here, as the mutex already orders
  // the two.
  sheet = gDefaultSheet.load(std::memory_order_relaxed);
  if (!sheet) {
    // Held by a unique_ptr until parsed: if Parse throws, the sheet is freed, the global stays
    // null and the next call tries again.
    auto made = std::make_unique<TCSSStyleSheet>();
    made->SelectorCounter = 0;
    // Runs with the lock held, and std::mutex is not recursive, so parsing must not call
    // DefaultStyleSheet on this thread.
    made->Parse(UserAgentSheetText, 0, false);
    sheet = made.release();
    // The release store pairs with the acquire load at the top: a thread that sees the pointer
    // also sees the finished rules behind it.
    gDefaultSheet.store(sheet, std::memory_order_release);
  }
  return sheet;
}

TCSSStyleSheet* BaseStyleSheet() { return gBaseSheet; }

// The address itself matters: GetElementSelectors compares a rule's MediaSet with this pointer to
// skip the search among inactive sets.
TCSSMediaSet* DefaultMediaSet() { return gDefaultMediaSet; }

// Each value is made only while its pointer is null, so a repeated call changes nothing. The media
// set comes first because the rules parsed after it stand outside @media and belong to that set.
void CreateBuiltInSheets() {
  if (!gDefaultMediaSet) gDefaultMediaSet = new TCSSMediaSet;
  if (!gBaseSheet) {
    auto sheet = std::make_unique<TCSSStyleSheet>();
    // Set before Parse, which numbers the rules onward from it: the first rule gets 101.
    sheet->SelectorCounter = 100;
    sheet->Parse(BaseSheetText, 0, false);
    gBaseSheet = sheet.release();
  }
}

// Deletes both sheets before the media set, since their rules point to it. Null pointers are
// harmless to delete, so this also works when nothing was built or when called twice.
void FreeBuiltInSheets() {
  {
    std::lock_guard<std::mutex> guard(gDefaultSheetLock);
    // Takes the pointer and leaves null in one step, so later callers no longer get the sheet
    // about to be deleted.
    TCSSStyleSheet* sheet = gDefaultSheet.exchange(nullptr, std::memory_order_acq_rel);
    delete sheet;
  }
  TCSSStyleSheet* base = gBaseSheet;
  gBaseSheet = nullptr;
  delete base;
  TCSSMediaSet* media = gDefaultMediaSet;
  gDefaultMediaSet = nullptr;
  delete media;
}

// Only the first character counts, in either case: "Right" and "r" both give thRight, while "
// right" starts with a space and falls to thLeft.
THAlign HtmlAlignToHAlign(StringView Value) {
  // Must precede the switch, which reads the first character.
  if (Value.empty()) return thLeft;
  switch (AsciiLower(Value[0])) {
    case u'c': return thCenter;
    case u'j': return thJustify;
    case u'r': return thRight;
    case u'x': return thXCenter;
    default: return thLeft;
  }
}

// Point sizes return early with their number unchanged; other text is read as a number, raised by
// 3 after a plus sign, then looked up or used directly as pixels.
Integer HtmlFontSizeToPx(StringView Value) {
  Integer n = 0;
  // The length test keeps size() - 2 from wrapping below zero. "3pt" gives 3, whereas plain "3"
  // goes through the table and gives 16.
  if (Value.size() >= 2 && Value.back() == u't') {
    // A size with a point unit ("12pt") is taken as it is written.
    return TryStrToInt(Value.substr(0, Value.size() - 2), n) ? n : 10;
  }
  // The fallback 10 lies beyond the table, so without a plus sign it comes out as 10 pixels.
  if (!TryStrToInt(Value, n)) n = 10;
  // Relative sizes count from size 3: "+1" read as 1 becomes 4, which is 18 pixels. The bound
  // prevents signed overflow.
  if (!Value.empty() && Value[0] == u'+' && n <= 0x7FFFFFFF - 3) n += 3;
  static const Integer Pixels[8] = {0, 10, 13, 16, 18, 24, 32, 48};
  // Catches zero and negative numbers before they can index the table, so slot 0 is never read;
  // "-1" gives 10.
  if (n <= 0) return 10;
  // Numbers above 7 are pixels already: "20" gives 20.
  return n <= 7 ? Pixels[n] : n;
}

}  // namespace ht

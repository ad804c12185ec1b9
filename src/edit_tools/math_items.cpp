// The equation editor's toolbar items and the HTML editor's equation button (see math_items.h). Faces and galleries
// are fixed HTML; the galleries' cells hold the MathML templates they insert.
#include "edit_tools/math_items.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "document/document.h"
#include "edit_tools/math_editor.h"
#include "editor/html_editor.h"
#include "layout/element.h"
#include "mathml/math_document.h"
#include "platform/rtl/strings.h"

namespace ht {

// Builds the HTML of toolbar buttons and of the pop-up galleries behind them, and puts the chosen
// entry into the document being edited. A button's Render returns its face and, for the equation
// editor's items, records which gallery to open, so it has to run before OnClick shows that
// gallery. The galleries' Render methods join a style element with cells made by the string
// helpers, each cell marked with the id "math". A click in a gallery reaches the button's
// OnSubmenuClick, which recognises the cell by that id and hands its math element, or for a
// character its text, to the editor.
HT_DEFINE_CLASS(THtMathContextItem)
HT_DEFINE_CLASS(THtMathContextChar)
HT_DEFINE_CLASS(THtMathContextCharList)
HT_DEFINE_CLASS(THtMathContextFrac)
HT_DEFINE_CLASS(THtMathContextFracList)
HT_DEFINE_CLASS(THtMathContextIndex)
HT_DEFINE_CLASS(THtMathContextIndexList)
HT_DEFINE_CLASS(THtMathContextRoot)
HT_DEFINE_CLASS(THtMathContextRootList)
HT_DEFINE_CLASS(THtMathContextIntegral)
HT_DEFINE_CLASS(THtMathContextIntegralList)
HT_DEFINE_CLASS(THtMathContextSum)
HT_DEFINE_CLASS(THtMathContextSumList)
HT_DEFINE_CLASS(THtMathContextFenced)
HT_DEFINE_CLASS(THtMathContextFencedList)
HT_DEFINE_CLASS(THtMathContextFunc)
HT_DEFINE_CLASS(THtMathContextFuncList)
HT_DEFINE_CLASS(THtMathContextDiacritic)
HT_DEFINE_CLASS(THtMathContextDiacriticList)
HT_DEFINE_CLASS(THtMathContextLim)
HT_DEFINE_CLASS(THtMathContextLimList)
HT_DEFINE_CLASS(THtMathContextMatrix)
HT_DEFINE_CLASS(THtMathContextMatrixList)
HT_DEFINE_CLASS(THtEditContextEquation)
HT_DEFINE_CLASS(THtEditContextEquationList)

namespace {

// The face of a button, verbatim.
constexpr const char16_t* kFaces[] = {
    uR"~(<div class="ecbutton down" id="char" style="text-align: center; width: 30px; height: 30px;"><span style="position: relative; top: 5px; font-size: 20px">&ForAll;</span></div>)~",
    uR"~(<div class="ecbutton down" id="mfrac" style="text-align: center; width: 30px; height: 30px;"><math style="position: relative; font-size: 16px; top: -5px"><mfrac><mi>x</mi><mi>y</mi></math></div>)~",
    uR"~(<div class="ecbutton down" id="mindex" style="text-align: center; width: 30px; height: 30px; position: relative"><math style="font-size: 20px; position: absolute; top: 10px;"><msup><mi>e</mi><mi>x</mi></math></div>)~",
    uR"~(<div class="ecbutton down" id="mroot" style="text-align: center; width: 30px; height: 30px; position: relative"><math style="font-size: 18px; position: relative; top: 5px; left: -2px"><mroot><mi>x</mi><mi>n</mi></mroot></math></div>)~",
    uR"~(<div class="ecbutton down" id="mintegral" style="text-align: center; width: 30px; height: 30px; position: relative"><math style="font-size: 18px"><msubsup><mo stretchy="false">&int;</mo><mi>x</mi><mi>-x</mi></msubsup></math></div>)~",
    uR"~(<div class="ecbutton down" id="msum" style="text-align: center; width: 30px; height: 30px; position: relative"><math style="font-size: 14px; position: absolute; top:-2px"><mrow><munderover><mo stretchy="false">&Sum;</mo><mi>i=o</mi><mi>n</mi></munderover></mrow></math></div>)~",
    uR"~(<div class="ecbutton down" id="mfenced" style="text-align: center; width: 30px; height: 30px; position: relative"><span style="font-size: 20px">{()}</span></div>)~",
    uR"~(<div class="ecbutton down" id="mfunc" style="text-align: center; width: 30px; height: 30px; position: relative"><span style="font-size: 16px; position: relative; top: 4px">sin &theta;</span></div>)~",
    uR"~(<div class="ecbutton down" id="diacritic" style="text-align: center; width: 30px; height: 30px; position: relative"><span style="font-size: 20px; font-family: 'Century Gothic'">&#228;</span></div>)~",
    uR"~(<div class="ecbutton down" id="lim" style="text-align: center; width: 30px; height: 30px; position: relative"><math><munder><mrow><mi mathvariant="normal">l</mi><mi mathvariant="normal">i</mi><mi mathvariant="normal">m</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo><mi>&infin;</mi></mrow></munder></math></div>)~",
    uR"~(<div class="ecbutton down" id="matrix" style="text-align: center; width: 30px; height: 30px; position: relative"><math style="font-size: 10px"><mfenced close="]" open="["><mrow><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable></mrow></mfenced></math></div>)~",
};
// Kept apart from kFaces because this button belongs to the HTML editor; the positions in kFaces
// stay those of the equation editor's items.
constexpr const char16_t* kEquationFace =
    uR"~(<div class="ecbutton down" id="equation" style="text-align: center; position: relative;height:15px;"><div style="position: absolute; top: -1.5px; color: steelblue;"><span style="font-size: 20px;position:absolute;">&pi;</span></div></div>)~";

using TRow = std::vector<String>;

// Yields the bare number; callers add the "px" unit themselves.
String Px(Integer Size) { return IntToStr(Size); }

// The galleries' style elements.
String MathStyle(Integer FontSize) {
  // Moving the element's corner to the middle of the cell and then back by half its own size
  // centres a formula of whatever size. It relies on Cell making its box position: relative, else
  // the 50% offsets would refer to some outer box. MathStyle(20) ends in "font-size:
  // 20px}</style>".
  return u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); font-size: " +
         Px(FontSize) + u"px}</style>";
}
// Same centring as MathStyle but without a font size, so fractions take the size they inherit.
constexpr const char16_t* kFractionStyle =
    u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%);}</style>";
// Has the same effect as MathStyle(20); the texts differ only in the semicolon after the size.
constexpr const char16_t* kDiacriticStyle =
    u"<style>math {position: absolute; top: 50%; left: 50%; transform: translate(-50%, -50%); font-size: "
    u"20px;}</style>";
// Styles the div and not a math element, because the character cells hold plain text. The margin
// is !important so that it wins over margins from other rules.
constexpr const char16_t* kCharStyle =
    u"<style>div {font-size: 18px; font-family: 'Cambria'; margin: 2px 3px !important;}</style>";

// A gallery cell: a W x H box holding Inner, cut at its edges when Clip (for formulas that may outgrow it).
String Cell(Integer W, Integer H, Boolean Clip, const String& Inner) {
  // The id is a marker shared by all cells, not a unique key: CellFormula and
  // THtMathContextChar::OnSubmenuClick accept a sender only if it has this id, so changing it here
  // alone would make clicks do nothing. position: relative makes the box the reference for the
  // absolutely placed math element.
  return u"<div id=\"math\" class=\"eclistbox fade\" style=\"width: " + Px(W) + u"px; height: " + Px(H) +
         u"px; position: relative; " + String(Clip ? u"overflow: hidden; " : u"") + u"text-align: center; \">" +
         Inner + u"</div>";
}

// The math element must be a direct child of the cell, where CellFormula looks for it; this
// wrapper gives each formula exactly one.
String InMath(const String& E) { return u"<math>" + E + u"</math>"; }

// The cell builder of a gallery's rows: each entry a formula in a W x H cell.
auto FormulaCells(Integer W, Integer H, Boolean Clip) {
  // Captures by value, since the returned builder outlives this call and references to the
  // parameters would dangle.
  return [W, H, Clip](const String& E) { return Cell(W, H, Clip, InMath(E)); };
}

// Rows of cells, "<br>" between them.
String Rows(const String& Style, const std::vector<String>& RowsHTML) {
  // The style comes first, ahead of the cells it applies to. With no rows the result is the style
  // alone.
  String html = Style;
  for (size_t i = 0; i < RowsHTML.size(); ++i) {
    // Breaking before each row but the first gives n - 1 breaks for n rows and none at either end.
    if (i > 0) html += u"<br>";
    html += RowsHTML[i];
  }
  return html;
}

// F is any callable taking a String and returning a cell's HTML. Inside the body the parameter
// Cell hides the function of the same name, so the loop calls the builder passed in.
template <class F>
String Row(const TRow& Entries, F Cell) {
  // Cells follow each other with nothing between them, so they share a line until Rows adds a
  // break.
  String html;
  for (const String& e : Entries) html += Cell(e);
  return html;
}

// An R x C table of empty cells, or of the cells given row by row.
String Table(Integer R, Integer C) {
  // Table(2, 3) gives two mtr elements with three <mtd/> each. Each empty mtd is a place for the
  // user to fill in.
  String t = u"<mtable>";
  for (Integer r = 0; r < R; ++r) {
    t += u"<mtr>";
    for (Integer c = 0; c < C; ++c) t += u"<mtd/>";
    t += u"</mtr>";
  }
  return t + u"</mtable>";
}
// The rows may differ in length: each gets as many cells as it has entries and none is padded, so
// callers must pass equal rows for a rectangular matrix.
String Table(const std::vector<TRow>& Cells) {
  String t = u"<mtable>";
  for (const TRow& row : Cells) {
    t += u"<mtr>";
    // An empty string becomes the same <mtd/> that the size-only overload writes, so String() in a
    // row means "leave this place open". Other entries are inserted as markup, unescaped, and must
    // already be well-formed MathML.
    for (const String& c : row) t += c.empty() ? String(u"<mtd/>") : u"<mtd>" + c + u"</mtd>";
    t += u"</mtr>";
  }
  return t + u"</mtable>";
}

// U+2061 is the invisible function application operator: it shows no glyph but tells the name from
// its argument. The empty mrow after it is the place for that argument.
constexpr const char16_t* kApply = u"<mo>\u2061</mo><mrow/>";

// Function(u"sin") gives an upright "sin", the invisible operator and an empty argument. The
// result is a run of siblings without a common parent, which is fine directly inside a math
// element; wrap it in an mrow where MathML expects a single child.
String Function(const String& N) { return u"<mi mathvariant=\"normal\">" + N + u"</mi>" + kApply; }
// Sets -1 as a superscript on the name only, ahead of the application operator, so Inverse(u"sin")
// reads as sin to the -1 of an empty argument. The minus and the 1 share an mrow because msup
// takes exactly two children.
String Inverse(const String& N) {
  return u"<mrow><msup><mi mathvariant=\"normal\">" + N +
         u"</mi><mrow><mo>-</mo><mn>1</mn></mrow></msup></mrow>" + kApply;
}
// The base is an empty mrow to be filled in, and the mark is the second child, placed above it.
// accent="true" has the mark drawn as an accent, close to the base, rather than as a smaller upper
// limit.
String Accent(const String& X) { return u"<mover accent=\"true\"><mrow/><mo>" + X + u"</mo></mover>"; }
// The element has no content yet; N is the MathML notation keyword that selects the lines drawn
// around it, such as "box" or "updiagonalstrike".
String Enclose(const String& N) { return u"<menclose notation=\"" + N + u"\"/>"; }

// The quadratic formula's right-hand side.
constexpr const char16_t* kQuadratic =
    u"<mfrac><mrow><mo>-</mo><mi>b</mi><mo>&#177;</mo><msqrt><msup><mi>b</mi><mn>2</mn></msup><mo>-</mo><mn>4</mn>"
    u"<mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>";

}  // namespace

// ---- Galleries ------------------------------------------------------------------------------------------------------

String THtMathContextFracList::Render() {
  // The first row holds blank templates, with an empty mrow for each part to fill in; the second
  // holds finished derivatives. The third template has no mfrac: it is a plain run of operand,
  // slash, operand, so it stays on one line.
  return Rows(kFractionStyle,
              {Row({u"<mfrac><mrow/><mrow/></mfrac>", u"<mfrac bevelled=\"true\"><mrow/><mrow/></mfrac>",
                    u"<mrow/><mo>/</mo><mrow/>"},
                   FormulaCells(50, 50, false)),
               Row({u"<mfrac><mi>dy</mi><mi>dx</mi></mfrac>", u"<mfrac><mi>&Delta;y</mi><mi>&Delta;x</mi></mfrac>",
                    u"<mfrac><mi>&delta;y</mi><mi>&delta;x</mi></mfrac>"},
                   FormulaCells(50, 50, false))});
}

// Child order carries the meaning here. msubsup takes base, subscript, superscript; in
// mmultiscripts the pair after <mprescripts/> is the lower and then the upper script on the left.
// So in the last sample, 1 stands at the lower left of Y and n at the upper left.
String THtMathContextIndexList::Render() {
  return Rows(MathStyle(20),
              {Row({u"<msup><mrow/><mrow/></msup>", u"<msub><mrow/><mrow/></msub>",
                    u"<msubsup><mrow/><mrow/><mrow/></msubsup>",
                    u"<mmultiscripts><mrow/><mprescripts/><mrow/><mrow/></mmultiscripts>"},
                   FormulaCells(50, 50, false)),
               Row({u"<msub><mi>x</mi><mrow><msup><mi>y</mi><mn>2</mn></msup></mrow></msub>",
                    u"<msup><mi>e</mi><mrow><mo>-</mo><mi>i</mi><mi>&#x3c9;</mi><mi>t</mi></mrow></msup>",
                    u"<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup>",
                    u"<mmultiscripts><mrow><mi>Y</mi></mrow><mprescripts/><mrow><mn>1</mn></mrow><mrow><mi>n</mi>"
                    u"</mrow></mmultiscripts>"},
                   FormulaCells(50, 50, false))});
}

// mroot takes the radicand first and the index second, so <mrow/> followed by 3 is a cube root
// with an open radicand. The entries of the second row bring their own math element, one of them
// to set a smaller font, and so go to Cell directly: FormulaCells would wrap them in a second math
// element.
String THtMathContextRootList::Render() {
  return Rows(MathStyle(20),
              {Row({u"<msqrt><mrow/></msqrt>", u"<mroot><mrow/><mrow/></mroot>", u"<mroot><mrow/><mn>2</mn></mroot>",
                    u"<mroot><mrow/><mn>3</mn></mroot>"},
                   FormulaCells(50, 50, false)),
               Row({u"<math style=\"font-size: 14px\">" + String(kQuadratic) + u"</math>",
                    u"<math><msqrt><msup><mrow><mi>a</mi></mrow><mrow><mn>2</mn></mrow></msup><mo>+</mo><msup><mrow>"
                    u"<mi>b</mi></mrow><mrow><mn>2</mn></mrow></msup></msqrt></math>"},
                   [](const String& E) { return Cell(115, 50, false, E); })});
}

String THtMathContextIntegralList::Render() {
  // 60 wide instead of the usual 50, to leave room for the integrand's place beside the operator.
  const auto cell = FormulaCells(60, 50, false);
  std::vector<String> rows;
  // Each operator yields one row of three: bare, with limits at its side (msubsup), and with
  // limits below and above (munderover). Six operators make 18 cells; an operator added here
  // brings its whole row along.
  for (const char16_t* op : {u"&int;", u"&Int;", u"&iiint;", u"&conint;", u"&Conint;", u"&Cconint;"}) {
    // Converted once so that the literals below can be joined with +, which two raw character
    // pointers do not allow.
    const String o = op;
    rows.push_back(Row({u"<mo stretchy=\"false\">" + o + u"</mo><mrow/>",
                        u"<msubsup><mo stretchy=\"false\">" + o + u"</mo><mrow/><mrow/></msubsup><mrow/>",
                        u"<mrow><munderover><mo stretchy=\"false\">" + o +
                            u"</mo><mrow/><mrow/></munderover><mrow/></mrow>"},
                       cell));
  }
  rows.push_back(Row({u"<mi>d</mi><mi>y</mi>", u"<mi>d</mi><mi>y</mi>", u"<mi>d</mi><mi>&theta;</mi>"}, cell));
  return Rows(MathStyle(18), rows);
}

String THtMathContextSumList::Render() {
  // The sum gallery's cells clip, and write their math element's attributes (none: "<math >").
  auto sum = [](Integer W, const String& Attrs, const String& E) {
    // Attrs lands inside the start tag, so it must be complete attributes or empty. An inline
    // font-size given here wins over the 20px of the gallery's style element.
    return Cell(W, 50, true, u"<math " + Attrs + u">" + E + u"</math>");
  };
  // Holds sum by reference, which is sound only because neither lambda leaves this function.
  auto cell = [&sum](const String& E) { return sum(60, String(), E); };
  std::vector<String> rows;
  for (const char16_t* op : {u"&Sum;", u"&prod;", u"&coprod;", u"&bigcup;", u"&bigcap;", u"&bigvee;", u"&bigwedge;"}) {
    const String o = u"<mo stretchy=\"false\">" + String(op) + u"</mo>";
    rows.push_back(Row({o + u"<mrow/>", u"<munderover>" + o + u"<mrow/><mrow/></munderover><mrow/>",
                        u"<msubsup>" + o + u"<mrow/><mrow/></msubsup><mrow/>",
                        u"<munderover>" + o + u"<mrow/><none/></munderover><mrow/>",
                        u"<msubsup>" + o + u"<mrow/><none/></msubsup><mrow/>"},
                       cell));
  }
  // Finished samples, joined by hand into a single row because their widths differ and Row applies
  // one builder to all entries. The 136 wide cell holds a sum with two conditions under the sign,
  // stacked as a table of two one-cell rows. In the first sample a fraction with linethickness 0
  // inside the fence forms the binomial coefficient.
  rows.push_back(
      sum(60, String(),
              u"<mrow><msub><mo stretchy=\"false\">&Sum;</mo><mrow><mi>k</mi></mrow></msub><mrow><mfenced "
              u"separators=\"|\"><mrow><mfrac linethickness=\"0pt\"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow>"
              u"</mfrac></mrow></mfenced></mrow></mrow>") +
      sum(60, String(),
              u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>0</mn></mrow><mrow>"
              u"<mi>n</mi></mrow></munderover><mrow/></mrow>") +
      sum(136, u"style=\"font-size: 14px; max-height: 30px \"",
              u"<mrow><munderover><mo stretchy=\"false\">&Sum;</mo><mrow>" +
                  Table({{u"<mn>0</mn><mo>&le;</mo><mi>i</mi><mo>&le;</mo><mi>m</mi>"},
                         {u"<mn>0</mn><mo>&lt;</mo><mi>j</mi><mo>&lt;</mo><mi>n</mi>"}}) +
                  u"</mrow><none/></munderover><mrow><mi>P</mi><mfenced><mi>i</mi><mi>j</mi></mfenced></mrow></mrow>") +
      sum(60, u"style=\"font-size: 16px\"",
              u"<mrow><munderover><mo stretchy=\"false\">&prod;</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mrow>"
              u"<mi>n</mi></mrow></munderover><msub><mi>A</mi><mi>k</mi></msub></mrow>"));
  return Rows(MathStyle(20), rows);
}

String THtMathContextFencedList::Render() {
  const auto cell = FormulaCells(50, 50, true);
  // Takes the opening mark first, although the close attribute is written first. The marks go into
  // quoted attribute values, so a plain quote would end the value early; character references are
  // resolved when the gallery's HTML is parsed.
  auto fence = [](const String& Open, const String& Close) {
    return u"<mfenced close=\"" + Close + u"\" open=\"" + Open + u"\" separators=\"|\"><mrow/></mfenced>";
  };
  // The first cell names no marks and so gets mfenced's default round brackets. The last row pairs
  // brackets in unusual directions on purpose, as for half-open intervals: fence(u"]", u"[") opens
  // with ] and closes with [.
  return Rows(MathStyle(20),
              {Row({u"<mfenced><mrow/></mfenced>", u"<mfenced open=\"[\" close=\"]\"><mrow/></mfenced>",
                    u"<mfenced open=\"{\" close=\"}\"><mrow/></mfenced>", fence(u"&#9001;", u"&#9002;")},
                   cell),
               Row({fence(u"&#8970;", u"&#8971;"), fence(u"&#8968;", u"&#8969;"), fence(u"|", u"|"),
                    fence(u"&#8214;", u"&#8214;")},
                   cell),
               Row({fence(u"[", u"["), fence(u"]", u"]"), fence(u"]", u"["), fence(u"&#10214;", u"&#10215;")}, cell)});
}

String THtMathContextFuncList::Render() {
  // Three functions per row, the inverse rows following the plain ones they belong to; the
  // hyperbolic functions have inverses only for sinh, cosh and tanh.
  const auto cell = FormulaCells(50, 50, false);
  return Rows(MathStyle(12),
              {Row({Function(u"sin"), Function(u"cos"), Function(u"tan")}, cell),
               Row({Function(u"csc"), Function(u"sec"), Function(u"cot")}, cell),
               Row({Inverse(u"sin"), Inverse(u"cos"), Inverse(u"tan")}, cell),
               Row({Inverse(u"csc"), Inverse(u"sec"), Inverse(u"cot")}, cell),
               Row({Function(u"sinh"), Function(u"cosh"), Function(u"tanh")}, cell),
               Row({Function(u"csch"), Function(u"sech"), Function(u"coth")}, cell),
               Row({Inverse(u"sinh"), Inverse(u"cosh"), Inverse(u"tanh")}, cell)});
}

String THtMathContextDiacriticList::Render() {
  // Clips, since braces and enclosures may reach beyond a 50 x 50 cell. There are six rows of five
  // templates and then a row with two wider samples.
  const auto cell = FormulaCells(50, 50, true);
  // The braces come in two forms. The simple one is a brace over or under an empty base; the other
  // uses that whole construct as the base of a second mover or munder, whose empty outer script is
  // the place for a label on the brace.
  return Rows(kDiacriticStyle,
              {Row({Accent(u"&DiacriticalDot;"), Accent(u"&#xa8;"), Accent(u"&#x20DB;"), Accent(u"^"),
                    Accent(u"&caron;")},
                   cell),
               Row({Accent(u"&#180;"), Accent(u"`"), Accent(u"&Breve;"), Accent(u"~"), Accent(u"-")}, cell),
               Row({Accent(u"&#831;"), u"<mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover>",
                    u"<munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder>",
                    u"<mover><mrow><mover accent=\"false\"><mrow/><mo>&OverBrace;</mo></mover></mrow><mrow/></mover>",
                    u"<munder><mrow><munder accentunder=\"false\"><mrow/><mo>&UnderBrace;</mo></munder></mrow><mrow/>"
                    u"</munder>"},
                   cell),
               Row({Accent(u"&larr;"), Accent(u"&rarr;"), Accent(u"&#8417;"), Accent(u"&#8400;"), Accent(u"&#8401;")},
                   cell),
               Row({Enclose(u"box"), Enclose(u"roundedbox"), Enclose(u"circle"), Enclose(u"phasorangle"),
                    Enclose(u"actuarial")},
                   cell),
               Row({Enclose(u"left"), Enclose(u"right"), Enclose(u"top"), Enclose(u"bottom"),
                    Enclose(u"updiagonalstrike")},
                   cell),
               Cell(183, 50, true,
                    InMath(u"<menclose notation=\"box\"><msup><mi>a</mi><mn>2</mn></msup><mo>=</mo><msup><mi>b</mi>"
                           u"<mn>2</mn></msup><mo>+</mo><msup><mi>c</mi><mn>2</mn></msup></menclose>")) +
                   Cell(115, 50, true,
                        InMath(u"<mover accent=\"false\"><mrow><mi>x</mi><mo>&CirclePlus;</mo><mi>y</mi></mrow><mo>"
                               u"&#175;</mo></mover>"))});
}

String THtMathContextLimList::Render() {
  const auto cell = FormulaCells(80, 50, false);
  // Builds a name with an empty place beneath it, for a condition such as n → ∞ under "lim",
  // followed by the application operator and an empty argument. The logarithm with a base does not
  // use it, as its base is a subscript (msub).
  auto under = [](const String& Name) {
    return u"<mrow><munder><mrow><mi mathvariant=\"normal\">" + Name + u"</mi></mrow><mrow/></munder></mrow>" +
           String(kApply);
  };
  return Rows(
      MathStyle(16),
      {Row({u"<mrow><msub><mrow><mi mathvariant=\"normal\">log</mi></mrow><mrow/></msub></mrow>" + String(kApply),
            u"<mrow><mi mathvariant=\"normal\">log</mi></mrow>" + String(kApply), under(u"lim")},
           cell),
       Row({under(u"min"), under(u"max"), u"<mrow><mi mathvariant=\"normal\">ln</mi></mrow>" + String(kApply)}, cell),
       Cell(128, 50, false,
            InMath(u"<munder><mrow><mi mathvariant=\"normal\">lim</mi></mrow><mrow><mi>n</mi><mo>&rarr;</mo>"
                   u"<mi>&infin;</mi></mrow></munder><mo>\u2061</mo><msup><mfenced><mrow><mn>1</mn><mo>+</mo><mfrac>"
                   u"<mn>1</mn><mi>n</mi></mfrac></mrow></mfenced><mi>n</mi></msup>")) +
           Cell(128, 50, false,
                InMath(u"<munder><mrow><mi mathvariant=\"normal\">max</mi></mrow><mrow><mn>0</mn><mo>&le;</mo>"
                       u"<mi>x</mi><mo>&le;</mo><mn>1</mn></mrow></munder><mo>\u2061</mo><mi>x</mi><msup><mi>e</mi>"
                       u"<mrow><mo>-</mo><msup><mi>x</mi><mn>2</mn></msup></mrow></msup>"))});
}

String THtMathContextMatrixList::Render() {
  const auto cell = FormulaCells(68, 60, false);
  const String one = u"<mn>1</mn>", zero = u"<mn>0</mn>";
  // Attrs is placed right before "separators", so a non-empty value must end in a space, as the
  // callers' literals do. An empty one leaves the default round brackets.
  auto fenced = [](const String& Attrs) {
    return u"<mfenced " + Attrs + u"separators=\"|\"><mrow>" + Table(2, 2) + u"</mrow></mfenced>";
  };
  // A 3 x 3 pattern whose corners are empty strings and thus open places, while dots run between
  // them. The two samples in the last row share it and differ only in their brackets.
  const String dots = Table({{String(), u"<mo>&ctdot;</mo>", String()},
                             {u"<mo>&vellip;</mo>", u"<mo>&dtdot;</mo>", u"<mo>&vellip;</mo>"},
                             {String(), u"<mo>&ctdot;</mo>", String()}});
  // Blank tables by size come first, then single dots, then identity matrices in pairs: zeros
  // written out, and the same with the off-diagonal places left open. The fenced 2 x 2 tables
  // follow.
  return Rows(MathStyle(13),
              {Row({Table(1, 2), Table(2, 1), Table(1, 3), Table(3, 1)}, cell),
               Row({Table(2, 2), Table(2, 3), Table(3, 2), Table(3, 3)}, cell),
               Row({u"<mo>&ctdot;</mo>", u"<mo>\u2026</mo>", u"<mo>&vellip;</mo>", u"<mo>&dtdot;</mo>"}, cell),
               Row({Table({{one, zero}, {zero, one}}), Table({{one, String()}, {String(), one}}),
                    Table({{one, zero, zero}, {zero, one, zero}, {zero, zero, one}}),
                    Table({{one, String(), String()}, {String(), one, String()}, {String(), String(), one}})},
                   cell),
               Row({fenced(String()), fenced(u"close=\"]\" open=\"[\" "), fenced(u"close=\"|\" open=\"|\" "),
                    fenced(u"close=\"&#8214;\" open=\"&#8214;\" ")},
                   cell),
               Cell(152, 60, false, InMath(u"<mfenced separators=\"|\"><mrow>" + dots + u"</mrow></mfenced>")) +
                   Cell(152, 60, false,
                        InMath(u"<mfenced close=\"]\" open=\"[\" separators=\"|\"><mrow>" + dots +
                               u"</mrow></mfenced>"))});
}

String THtMathContextCharList::Render() {
  // The entries are parsed as HTML, so < and > have to be written as references. Adding a
  // character needs only a new entry here, because a click inserts whatever text the cell shows.
  static const char16_t* const kChars[] = {
      u"&#177",    u"&infin;",  u"=",       u"&ne;",     u"~",          u"&#215;",  u"&#247;",       u"!",
      u"&prop;",   u"&lt;",     u"&ll;",    u"&gt;",     u"&le;",       u"&ge;",    u"&MinusPlus;",  u"&cong;",
      u"&ap;",     u"&bnequiv;", u"&ForAll;", u"&comp;", u"&npart;",    u"&radic;", u"&#8731;",      u"&#8732;",
      u"&cup;",    u"&cap;",    u"&empty;", u"%",        u"\u00b0",     u"&#8457;", u"&#8451;",      u"&#8710;",
      u"&Del;",    u"&exist;",  u"&Element;", u"&ni;",   u"&larr;",     u"&ShortUpArrow;", u"&rarr;", u"&darr;",
      u"&harr;",   u"&there4;", u"+",       u"-",        u"\u00ac",     u"&#945;",  u"&#946;",       u"&#947;",
      u"&#948;",   u"&#949;",   u"&#952;",  u"&#977;",   u"&#956;",     u"&#960;",  u"&#961;",       u"&#963;",
      u"&#964;",   u"&#966;",   u"&#969;",  u"*",        u"&#8729",     u"&vellip;", u"&ctdot;",     u"&utdot;",
      u"&dtdot;",  u"&alefsym;", u"&beth;", u"&#8718;"};
  String html = kCharStyle;
  // The character goes in without a math element, so CellFormula finds nothing in these cells;
  // that is why THtMathContextChar has its own OnSubmenuClick. No <br> is written, so the cells
  // wrap at the width of the gallery.
  for (const char16_t* c : kChars) html += Cell(20, 20, false, c);
  return html;
}

String THtEditContextEquationList::Render() {
  // One formula per row, so the builder is called directly, without Row.
  const auto cell = FormulaCells(250, 50, false);
  // The first entry is a blank formula, for starting an equation from nothing. The others are
  // complete: the binomial theorem, the quadratic formula, the area of a circle and a binomial
  // series.
  return Rows(
      MathStyle(13),
      {cell(u"<mrow/>"),
       cell(u"<msup><mfenced><mrow><mi>x</mi><mo>+</mo><mi>a</mi></mrow></mfenced><mi>n</mi></msup><mo>=</mo>"
            u"<munderover><mo stretchy=\"false\">&Sum;</mo><mrow><mi>k</mi><mo>=</mo><mn>0</mn></mrow><mi>n</mi>"
            u"</munderover><mfenced><mfrac linethickness=\"0pt\"><mi>n</mi><mi>k</mi></mfrac></mfenced><msup><mi>x"
            u"</mi><mi>k</mi></msup><msup><mi>a</mi><mrow><mi>n</mi><mo>-</mo><mi>k</mi></mrow></msup>"),
       cell(u"<mi>x</mi><mo>=</mo>" + String(kQuadratic)),
       cell(u"<mi>A</mi><mo>=</mo><mi>&#960;</mi><msup><mrow><mi>r</mi></mrow><mrow><mn>2</mn></mrow></msup>"),
       cell(u"<msup><mfenced><mrow><mn>1</mn><mo>+</mo><mi>x</mi></mrow></mfenced><mi>n</mi></msup><mo>=</mo><mn>1"
            u"</mn><mo>+</mo><mfrac><mrow><mi>n</mi><mi>x</mi></mrow><mrow><mn>1</mn><mo>!</mo></mrow></mfrac><mo>+"
            u"</mo><mfrac><mrow><mi>n</mi><mfenced><mrow><mi>n</mi><mo>-</mo><mn>1</mn></mrow></mfenced><msup><mi>x"
            u"</mi><mn>2</mn></msup></mrow><mrow><mn>2</mn><mo>!</mo></mrow></mfrac><mo>+</mo><mo>\u2026</mo>")});
}
// Besides returning the face, Render sets the fields that OnClick later passes to ShowSubmenu. The
// other equation editor buttons follow the same pattern; a new one needs its gallery class, its
// width and its own face.
String THtMathContextChar::Render() {
  Id = u"char";
  FDefaultSubmenuWidth = 500;
  FSubmenuClass = THtMathContextCharList::ClassRef();
  // Faces are picked by position, so inserting into or reordering kFaces means changing the index
  // in each Render method after that point. The id in the face's HTML matches Id.
  return kFaces[0];
}

String THtMathContextFrac::Render() {
  Id = u"mfrac";
  FDefaultSubmenuWidth = 300;
  FSubmenuClass = THtMathContextFracList::ClassRef();
  return kFaces[1];
}

String THtMathContextIndex::Render() {
  Id = u"mindex";
  FDefaultSubmenuWidth = 300;
  FSubmenuClass = THtMathContextIndexList::ClassRef();
  return kFaces[2];
}

String THtMathContextRoot::Render() {
  Id = u"mroot";
  FDefaultSubmenuWidth = 300;
  FSubmenuClass = THtMathContextRootList::ClassRef();
  return kFaces[3];
}

String THtMathContextIntegral::Render() {
  Id = u"mintegral";
  FDefaultSubmenuWidth = 300;
  FSubmenuClass = THtMathContextIntegralList::ClassRef();
  return kFaces[4];
}

String THtMathContextSum::Render() {
  Id = u"msum";
  // Wider than the 300 of most others: the last row's cells take 60 + 60 + 136 + 60 = 316 pixels
  // before any margins.
  FDefaultSubmenuWidth = 400;
  FSubmenuClass = THtMathContextSumList::ClassRef();
  return kFaces[5];
}

String THtMathContextFenced::Render() {
  Id = u"mfenced";
  FDefaultSubmenuWidth = 400;
  FSubmenuClass = THtMathContextFencedList::ClassRef();
  return kFaces[6];
}

String THtMathContextFunc::Render() {
  Id = u"mfunc";
  FDefaultSubmenuWidth = 300;
  FSubmenuClass = THtMathContextFuncList::ClassRef();
  return kFaces[7];
}

String THtMathContextDiacritic::Render() {
  Id = u"diacritic";
  // The two samples in the last row take 183 + 115 = 298 pixels before margins, so 300 would leave
  // almost no room.
  FDefaultSubmenuWidth = 400;
  FSubmenuClass = THtMathContextDiacriticList::ClassRef();
  return kFaces[8];
}

String THtMathContextLim::Render() {
  Id = u"lim";
  FDefaultSubmenuWidth = 400;
  FSubmenuClass = THtMathContextLimList::ClassRef();
  return kFaces[9];
}

String THtMathContextMatrix::Render() {
  Id = u"matrix";
  // The two dotted samples alone take 2 x 152 = 304 pixels.
  FDefaultSubmenuWidth = 500;
  FSubmenuClass = THtMathContextMatrixList::ClassRef();
  return kFaces[10];
}


// ---- Buttons --------------------------------------------------------------------------------------------------------

namespace {

// The direct child "math" of a gallery cell, or nil when Sender is no cell.
TElement* CellFormula(TElement* Sender) {
  // Sender has to be the cell itself; an element inside it has a different id or none and gives
  // nil. A nil Sender is caught before its attribute is read.
  if (!Sender || Sender->GetAttribute(u"id") != u"math") return nullptr;
  // Child nodes may be something other than elements; the cast yields nil for those and they are
  // passed over. The search does not go deeper, so the outermost math element is returned.
  for (Integer i = 0; i < Sender->Count(); ++i)
    if (auto* e = dynamic_cast<TElement*>(Sender->GetNode(i)); e && e->Tag() == u"math") return e;
  return nullptr;
}

}  // namespace

THtMathEditor* THtMathContextItem::MathEditor() const {
  // Nil both without an owner and when the owner's editor is of another class, so callers need
  // just one test.
  return FOwner ? dynamic_cast<THtMathEditor*>(FOwner->FEditor) : nullptr;
}

// FSubmenuClass and FDefaultSubmenuWidth come from the derived class's Render; no derived button
// in the equation toolbar needs an OnClick of its own.
void THtMathContextItem::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextItem::OnClick(Sender, Button, Shift);
  ShowSubmenu(Sender, FSubmenuClass, FDefaultSubmenuWidth);
}

// Serves the template galleries. The base handler runs first and whatever the guards decide; the
// rest happens only with a formula in the cell, an editor that allows editing and a current
// element to insert into.
void THtMathContextItem::OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextItem::OnSubmenuClick(Sender, Button, Shift);
  TElement* formula = CellFormula(Sender);
  THtMathEditor* m = MathEditor();
  if (!formula || !m || !m->CanEdit || !m->Current()) return;
  // Pushed after the guards, so a click that inserts nothing pushes no state, and before
  // InsertMath, so the state precedes the change.
  m->PushState(true);
  // The cell's math element with the template inside, as the gallery's document writes it.
  m->Current()->InsertMath(formula->GetOuterHTML(), m->CurrentChar());
  // The insertion changes the formula, so the caret is brought up to date before the focus goes
  // back to the editor.
  m->UpdateCaret();
  HideSubmenu();
  if (m->CanFocus()) m->SetFocus();
}

// Repeats the id test rather than calling CellFormula, which returns nil for cells without a math
// element. Unlike the general version it does not call the inherited handler.
void THtMathContextChar::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  THtMathEditor* m = MathEditor();
  if (!Sender || Sender->GetAttribute(u"id") != u"math" || !m || !m->CanEdit || !m->Current()) return;
  m->PushState(true);
  // The text is read from the parsed cell, so an entry written as &infin; inserts the character ∞
  // and not the reference. Trim drops white space around it.
  m->Current()->InsertString(Trim(Sender->InnerText()), m->CurrentChar());
  m->UpdateCaret();
  // The gallery stays open for the next character.
  if (m->CanFocus()) m->SetFocus();
}

// ---- The equation button --------------------------------------------------------------------------------------------

Boolean THtEditContextEquation::IsApplicable(TObject* E, Boolean) {
  // The cast also gives nil for a nil object, so that case is not applicable either.
  auto* ed = dynamic_cast<THtmlEditor*>(E);
  if (!ed) return false;
  // Nothing to insert into a read-only editor, nor into a picture or a formula.
  if (ed->ReadOnly()) return false;
  // Having no current element does not rule the button out here; OnSubmenuClick tests Current
  // again and then inserts nothing.
  TElement* cur = ed->Current();
  return !cur || !cur->IsReplacedElement();
}

// Sets no FSubmenuClass, since OnClick names the gallery class itself.
String THtEditContextEquation::Render() {
  Id = u"equation";
  FDefaultSubmenuWidth = 300;
  return kEquationFace;
}

void THtEditContextEquation::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextItem::OnClick(Sender, Button, Shift);
  // The width is given here as a number and not read from FDefaultSubmenuWidth, so a change of
  // width has to be made both here and in Render.
  ShowSubmenu(Sender, THtEditContextEquationList::ClassRef(), 300);
}

// Tests the editor afresh instead of relying on IsApplicable, because the state may have changed
// while the gallery was open.
void THtEditContextEquation::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  auto* ed = FOwner ? dynamic_cast<THtmlEditor*>(FOwner->FEditor) : nullptr;
  TElement* formula = CellFormula(Sender);
  if (!formula || !ed || ed->ReadOnly() || !ed->Current()) return;
  // One undo step: the insertion records its own snapshot of the block that receives the formula.
  TElement* added = ed->AddHTMLAtCursor(formula->GetOuterHTML());
  // The gallery and the toolbar go and the editor takes the focus before the equation editor opens, which then
  // holds the focus for the keys that follow.
  HideSubmenu();
  // FOwner needs no test here: ed is nil whenever FOwner is, and that case has already returned.
  FOwner->Hide();
  if (ed->CanFocus()) ed->SetFocus();
  // Opens the equation editor on the inserted element itself, and only if the insertion returned a
  // math element; with nil or another element the HTML editor simply keeps the focus.
  if (added && added->Tag() == u"math") ed->ShowMathEditor(added);
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order matches that of kFaces. The equation button is left out, as it works on the
// HTML editor and not on an equation.
const std::vector<CHtEditContextItem>& MathToolbarItems() {
  static const std::vector<CHtEditContextItem> items = {
      THtMathContextChar::ClassRef(),     THtMathContextFrac::ClassRef(),      THtMathContextIndex::ClassRef(),
      THtMathContextRoot::ClassRef(),     THtMathContextIntegral::ClassRef(),  THtMathContextSum::ClassRef(),
      THtMathContextFenced::ClassRef(),   THtMathContextFunc::ClassRef(),      THtMathContextDiacritic::ClassRef(),
      THtMathContextLim::ClassRef(),      THtMathContextMatrix::ClassRef()};
  return items;
}

}  // namespace ht

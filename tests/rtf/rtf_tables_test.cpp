/*
 * Checks how RTF table rows become HTML tables. The first tests convert whole documents, in which
 * \trowd and \cellx define a row before its cell texts follow, and compare the result with strings
 * built from kTable and Cell. The last test fills a TOfficeTable directly with random rows, calls
 * CreateColumns and compares the columns and spans with a slow layout worked out beside it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtf/office_table.h"
#include "rtf/rtf_test_helpers.h"

namespace ht {
namespace {

using namespace rtf_test;

// The space before the closing bracket is part of the output; an align attribute goes in after it.
const std::string kTable = "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" >";

// Attributes must begin with its own space, because it is joined directly to the tag name.
std::string Cell(const std::string& Attributes, const std::string& Text) {
  return "<td" + Attributes + ">" + P("", Text) + "</td>";
}

TEST(RTFTables, ATwoCellRowTakesItsWidthsFromTheBoundaries) {
  // \cellx gives right edges, so a width is the distance to the edge before it: (8640 - 4320) / 15
  // = 288 pixels.
  EXPECT_EQ(Paras(u"{\\rtf1\\trowd\\cellx4320\\cellx8640\\pard\\intbl A\\cell B\\cell\\row}"),
            kTable + "<tr>" + Cell(" width=\"288\"", "A") + Cell(" width=\"288\"", "B") + "</tr></table>");
}

TEST(RTFTables, AVerticalMergeSpansRows) {
  const char16_t* doc =
      u"{\\rtf1\\trowd\\cellx1440\\cellx2880\\pard\\intbl A\\cell B\\cell\\row"
      u"\\trowd\\clvmrg\\cellx1440\\cellx2880\\pard\\intbl \\cell C\\cell\\row}";
  // \clvmrg marks the cell whose \cellx follows it. That cell is not written in the second row; A
  // above it gets the rowspan instead.
  EXPECT_EQ(Paras(doc), kTable + "<tr>" + Cell(" rowspan=\"2\" width=\"96\"", "A") + Cell(" width=\"96\"", "B") +
                            "</tr><tr>" + Cell(" width=\"96\"", "C") + "</tr></table>");
}

TEST(RTFTables, WidthsInPercentAndTwips) {
  // Width unit 2 counts fiftieths of a percent, so 2500 is 50%, and unit 3 counts twips, so 1440
  // is 96 pixels. The stated width goes before the boundaries, which would give b (6000 - 4000) /
  // 15 = 133.
  EXPECT_EQ(Paras(u"{\\rtf1\\trowd\\clftsWidth2\\clwWidth2500\\cellx4000\\clftsWidth3\\clwWidth1440\\cellx6000"
                  u"\\pard\\intbl a\\cell b\\cell\\row}"),
            kTable + "<tr>" + Cell(" width=\"50%\"", "a") + Cell(" width=\"96\"", "b") + "</tr></table>");
}

TEST(RTFTables, AlignmentCentresOrWrapsTheTable) {
  EXPECT_EQ(Paras(u"{\\rtf1\\trowd\\trqc\\cellx1500\\pard\\intbl a\\cell\\row}"),
            "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\"  align=\"center\"><tr>" +
                Cell(" width=\"100\"", "a") + "</tr></table>");
  EXPECT_EQ(Paras(u"{\\rtf1\\trowd\\trqr\\cellx1500\\pard\\intbl a\\cell\\row}"),
            "<div align=\"right\">" + kTable + "<tr>" + Cell(" width=\"100\"", "a") + "</tr></table></div>");
  // Outside a row the alignment words are no paragraph's.
  EXPECT_EQ(Paras(u"{\\rtf1\\trqc x}"), P("", "x"));
}

TEST(RTFTables, SharedBoundariesAndColumnSpans) {
  // The first row's boundary at 96 and the second's at 97 are one column; the second row's wide cell spans two.
  const char16_t* doc =
      u"{\\rtf1\\trowd\\cellx1440\\cellx2880\\cellx4320\\pard\\intbl a\\cell b\\cell c\\cell\\row"
      u"\\trowd\\cellx1455\\cellx4320\\pard\\intbl d\\cell e\\cell\\row}";
  // 1455 / 15 = 97 lies within 2 of the first row's 96, so d fills the first column alone. e
  // reaches from 97 to 288, which is 191 pixels, over the columns of b and c.
  EXPECT_EQ(Paras(doc), kTable + "<tr>" + Cell(" width=\"96\"", "a") + Cell(" width=\"96\"", "b") +
                            Cell(" width=\"96\"", "c") + "</tr><tr>" + Cell(" width=\"97\"", "d") +
                            Cell(" colspan=\"2\" width=\"191\"", "e") + "</tr></table>");
}

TEST(RTFTables, CellBordersShadingAndParagraphsAfterTheTable) {
  const char16_t* doc =
      u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clbrdrb\\brdrs\\brdrw30\\brdrcf1\\clcbpat1\\cellx1500"
      u"\\pard\\intbl a\\cell\\row\\pard after\\par}";
  // The colour table begins with an empty entry 0, so index 1 is the red one, and \brdrw30 is 30 /
  // 15 = 2 pixels. \pard without \intbl puts the last paragraph outside the table.
  EXPECT_EQ(Paras(doc), kTable + "<tr>" +
                            Cell(" style=\"background-color:#ff0000;border-bottom:solid #ff0000 2px;;\" width=\"100\"",
                                 "a") +
                            "</tr></table>" + P("", "after"));
}

TEST(RTFTables, StrayCellWordsAreIgnored) {
  EXPECT_EQ(Paras(u"{\\rtf1\\cellx1440\\clvmrg\\clwWidth5\\clftsWidth3 x\\cell y\\row z}"),
            P("", "x") + P("", "&nbsp;") + P("", "yz"))
      << "\\cell and \\row still end paragraphs; \\row does not take the pending text";
}

// The column grid as first written: boundaries inserted in order, spans and row spans by scanning.
struct NaiveGrid {
  std::vector<double> Cols;
  // A boundary within 2 of a known one is dropped, so the one added first keeps its place and the
  // result depends on the order of the calls.
  void Add(double v) {
    for (double c : Cols)
      if (std::abs(v - c) <= 2) return;
    Cols.insert(std::upper_bound(Cols.begin(), Cols.end(), v), v);
  }
};

TEST(RTFTables, TheGridMatchesTheScanningLayout) {
  // The fixed seed gives the same tables on every run.
  std::mt19937 rnd(7);
  for (int round = 0; round < 200; ++round) {
    TOfficeTable t;
    const int rows = 1 + static_cast<int>(rnd() % 6);
    for (int r = 0; r < rows; ++r) {
      TOfficeTableRow& row = t.AddRow();
      const int cells = static_cast<int>(rnd() % 5);
      double right = 0;
      for (int c = 0; c < cells; ++c) {
        TOfficeTableCell& cell = row.Cells.emplace_back();
        // Steps of 0, 3, 6 or 9 give cells without width as well as edges just beyond the
        // tolerance of 2.
        right += static_cast<double>(rnd() % 4) * 3;
        cell.Right = right;
        cell.VMerged = rnd() % 2 == 0;
        if (rnd() % 5 == 0) {
          // Multiples of 15 twips are whole pixels, 0 to 29, so edges may also lie 1 or 2 apart.
          cell.Width = static_cast<double>(rnd() % 30) * 15;
          cell.WidthUnit = 3;
        }
      }
    }
    // Needs all rows in place. It sets each cell's RealWidth, from which the slow layout below
    // starts.
    t.CreateColumns();
    // The same layout by the definitions: sorted insertion, the first boundary within 2, the spans.
    NaiveGrid g;
    g.Add(0);
    for (TOfficeTableRow& row : t.Rows) {
      double s = 0;
      for (TOfficeTableCell& c : row.Cells) {
        g.Add(s + c.RealWidth);
        s += c.RealWidth;
      }
    }
    // The loops below index both lists alike, so a different count has to stop the test.
    ASSERT_EQ(t.Cols.size(), g.Cols.size());
    for (size_t i = 0; i < g.Cols.size(); ++i) EXPECT_EQ(t.Cols[i].ColPos, g.Cols[i]);
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      double p = 0;
      int col = 0;
      for (TOfficeTableCell& c : t.Rows[r].Cells) {
        int index = -1, span = 1;
        for (size_t i = 0; i < g.Cols.size(); ++i)
          if (std::abs(p - g.Cols[i]) <= 2) {
            index = static_cast<int>(i);
            break;
          }
        // A start may lie exactly 2 from its boundary, but an end must be closer than 2. With no
        // match the span stays 1.
        if (index >= 0)
          for (size_t j = static_cast<size_t>(index) + 1; j < g.Cols.size(); ++j)
            if (std::abs(p + c.RealWidth - g.Cols[j]) < 2) {
              span = static_cast<int>(j) - index;
              break;
            }
        EXPECT_EQ(c.ColSpan, span) << round;
        // Rows below continue the cell while their cell at this column (or their last cell) is merged.
        int rowSpan = 1;
        for (size_t below = r + 1; below < t.Rows.size(); ++below) {
          const auto& cells = t.Rows[below].Cells;
          if (cells.empty()) break;
          // If no cell below starts at this column, the row's last cell decides.
          const TOfficeTableCell* at = &cells.back();
          int start = 0;
          for (const TOfficeTableCell& b : cells) {
            if (start == col) {
              at = &b;
              break;
            }
            start += b.ColSpan;
          }
          if (!at->VMerged) break;
          ++rowSpan;
        }
        EXPECT_EQ(c.RowSpan, rowSpan) << round << " row " << r << " col " << col;
        // The position advances in pixels and the column number in spans, since one cell may cover
        // several columns.
        p += c.RealWidth;
        col += c.ColSpan;
      }
    }
  }
}

}  // namespace
}  // namespace ht

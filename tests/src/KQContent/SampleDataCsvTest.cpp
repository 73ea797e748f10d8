/*
 * Checks the CSV reader of SampleDatasetV2, which turns text into one record per line, keyed by
 * the header's column names. The parameterized cases fix the dialect on strings in memory; the
 * file tests write real files to a temporary folder and cover reading, byte order mark and
 * encoding.
 */
#include "KQContent/SampleDataset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using kqcontent::SampleDatasetV2;
using Records = std::vector<SampleDatasetV2::Record>;

namespace {

// One row of the table; name becomes part of the test name, so it may hold only letters, digits
// and underscores.
struct CsvCase {
    const char *name;
    std::string text;
    Records expected;
};

class CsvDialect : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvDialect, ReadsRecords) {
    EXPECT_EQ(SampleDatasetV2::parseCSV(GetParam().text), GetParam().expected);
}

// Whether a line is blank is judged before extra cells are dropped: in OnlyFieldBeyondHeader the x
// lies past the header, yet it keeps the line, leaving a as a single space. Quotes also work
// inside a field, so x"y,z" reads as xy,z. Delimiters count as whole user-perceived characters,
// which is why a comma or quote joined to a mark is plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvDialect,
    ::testing::Values(
        CsvCase{"LastLineWithoutLineEnd", "a,b\n1,2", {{{"a", "1"}, {"b", "2"}}}},
        CsvCase{"FinalLineEndAddsNoRow", "a,b\n1,2\n", {{{"a", "1"}, {"b", "2"}}}},
        CsvCase{"ShortLineFillsEmpty", "a,b,c\n1\n", {{{"a", "1"}, {"b", ""}, {"c", ""}}}},
        CsvCase{"LongLineLosesExtras", "a\n1,2,3\n", {{{"a", "1"}}}},
        CsvCase{"HeaderTrimmedCellsKept", " a\t, b \nx , y\n", {{{"a", "x "}, {"b", " y"}}}},
        CsvCase{"QuotedCommaLineEndAndQuote",
                "a,b\n\"x, \"\"y\"\"\nz\",w\n",
                {{{"a", "x, \"y\"\nz"}, {"b", "w"}}}},
        CsvCase{"BlankLinesSkipped", "a,b\n\n , \n1,2\n\n", {{{"a", "1"}, {"b", "2"}}}},
        CsvCase{"OnlyFieldBeyondHeader", "a\n ,x\n", {{{"a", " "}}}},
        CsvCase{"CrLfLineEnds",
                "a,b\r\n1,2\r\n3,4\r\n",
                {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
        CsvCase{
            "CrLineEnds", "a,b\r1,2\r3,4\r", {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
        CsvCase{"MixedLineEnds",
                "a,b\r\n1,2\r3,4\n",
                {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "4"}}}},
        CsvCase{"LineEndInsideQuotesUnified", "a\n\"x\r\ny\rz\"\n", {{{"a", "x\ny\nz"}}}},
        CsvCase{"HeaderOnly", "a,b\n", {}}, CsvCase{"Empty", "", {}},
        CsvCase{"ByteOrderMark", "\xEF\xBB\xBFid,name\n1,x\n", {{{"id", "1"}, {"name", "x"}}}},
        CsvCase{"QuoteInsideUnquotedField", "a\nx\"y,z\"\n", {{{"a", "xy,z"}}}},
        CsvCase{"UnclosedQuoteRunsToEnd", "a,b\n\"x,y\n1,2", {{{"a", "x,y\n1,2"}, {"b", ""}}}},
        CsvCase{"RepeatedHeaderLaterWins", "a,a\n1,2\n", {{{"a", "2"}}}},
        // A quote carrying a combining accent is one character, not a quote.
        CsvCase{"QuoteWithCombiningMarkIsText",
                "a,b\n\"\u0301x,y\n",
                {{{"a", "\"\u0301x"}, {"b", "y"}}}},
        CsvCase{"CommaWithCombiningMarkIsText", "a,b\nx,\u0301y,z\n", {{{"a", "x,\u0301y"}, {"b", "z"}}}},
        CsvCase{"ClosingQuoteWithCombiningMarkIsText",
                "a,b\n\"x\"\u0301,y\",z\n",
                {{{"a", "x\"\u0301,y"}, {"b", "z"}}}},
        // A prefix sign (the Arabic number sign) joins the comma after it into one character.
        CsvCase{"CommaAfterAPrefixSignIsText", "a,b\n\u0600,x,y\n", {{{"a", "\u0600,x"}, {"b", "y"}}}},
        CsvCase{"VietnameseKeptAsWritten",
                "tu,nghia\nbrush,\"đánh, chải\"\n",
                {{{"tu", "brush"}, {"nghia", "đánh, chải"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Gives each test a new folder of its own and removes it with its contents afterwards.
class CsvFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the XXXXXX in place, so the template has to be a
        // modifiable string, and dir is set only after the call.
        std::string tmpl = (std::filesystem::temp_directory_path() / "csv-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string &name, const std::string &bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned. Binary mode keeps CR LF and invalid bytes exactly as given.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    std::filesystem::path dir;
};

TEST_F(CsvFile, ReadsUtf8FileWithByteOrderMarkAndCrLf) {
    // The mark must not end up in the first column name, or ten_unit would not be found; the
    // quoted dash and the Vietnamese text must come through unchanged.
    auto file = write("unit.csv", "\xEF\xBB\xBFten_unit,chu_de\r\n\"Unit 03 — Daily routines\","
                                  "Sinh hoạt hằng ngày\r\n");
    Records expected = {
        {{"ten_unit", "Unit 03 — Daily routines"}, {"chu_de", "Sinh hoạt hằng ngày"}}};
    EXPECT_EQ(SampleDatasetV2::parseCSVFile(file), expected);
}

TEST_F(CsvFile, UnreadableOrInvalidFilesGiveNothing) {
    EXPECT_TRUE(SampleDatasetV2::parseCSVFile(dir / "missing.csv").empty());
    // A folder exists but cannot be read as a file, and must give an empty result just like a
    // missing path.
    EXPECT_TRUE(SampleDatasetV2::parseCSVFile(dir).empty());
    // Latin-1 "é" is not UTF-8: the whole file is dropped.
    EXPECT_TRUE(SampleDatasetV2::parseCSVFile(write("latin1.csv", "a\ncaf\xE9\n")).empty());
}

} // namespace

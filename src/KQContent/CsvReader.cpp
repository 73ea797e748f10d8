// The sample folder's CSV dialect: quoted fields with doubled quotes, any line ends, an optional
// byte-order mark, blank lines skipped, header names trimmed and cells kept as written.

#include "KQContent/SampleDataText.h"
#include "KQTyping/UnicodeText.h"
#include "KQContent/SampleDataset.h"

#include <QFile>

namespace kqcontent {

namespace {

using Row = std::vector<std::string>;

std::string unifyLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Walks whole characters, so a quote or comma carrying a combining mark is plain text.
std::vector<Row> parseCSVRows(std::string_view text) {
    const std::vector<std::string> chars = kqtyping::unicode::graphemes(unifyLineEnds(text));
    std::vector<Row> table;
    Row row;
    std::string field;
    bool inQuotes = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        const std::string &c = chars[i];
        if (inQuotes) {
            if (c == "\"") {
                if (i + 1 < chars.size() && chars[i + 1] == "\"") {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (c == "\"") {
            inQuotes = true;
        } else if (c == ",") {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == "\n") {
            row.push_back(std::move(field));
            field.clear();
            table.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        table.push_back(std::move(row));
    }
    return table;
}

} // namespace

std::vector<SampleDatasetV2::Record> SampleDatasetV2::parseCSV(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.starts_with(bom))
        text.remove_prefix(bom.size());
    const std::vector<Row> rows = parseCSVRows(text);
    std::vector<Record> records;
    if (rows.size() < 2 || rows.front().empty())
        return records;

    std::vector<std::string> header;
    for (const std::string &name : rows.front())
        header.push_back(sampletext::trimWhitespace(name));

    for (size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        bool blank = true;
        for (const std::string &cell : row) {
            if (!sampletext::trimWhitespace(cell).empty()) {
                blank = false;
                break;
            }
        }
        if (blank)
            continue;
        Record record;
        for (size_t col = 0; col < header.size(); ++col)
            record[header[col]] = col < row.size() ? row[col] : std::string();
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<SampleDatasetV2::Record>
SampleDatasetV2::parseCSVFile(const std::filesystem::path &file) {
    // QFile also reads the folder built into the program (":/sample-data/...").
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // A folder may open but fails to read; a failed read must not pass for an empty file.
    if (f.error() != QFileDevice::NoError)
        return {};
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (!sampletext::isValidUtf8(text))
        return {};
    return parseCSV(text);
}

} // namespace kqcontent

// The sample folder's CSV dialect: quoted fields with doubled quotes, any line ends, an optional
// byte-order mark, blank lines skipped, header names trimmed and cells kept as written.

#include "KQContent/SampleDataText.h"
#include "KQContent/SampleDataset.h"

#include <QFile>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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

// Whether the quote or comma at byte `i` is a character of its own: a combining mark after it,
// or a prefix sign before it, makes it part of another character (plain text). A line end always
// stands alone.
bool standsAlone(std::string_view text, std::size_t i) {
    const auto size = int32_t(text.size());
    if (auto next = int32_t(i) + 1; next < size) {
        UChar32 c;
        U8_NEXT(text.data(), next, size, c);
        const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (c >= 0 && (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK))
            return false;
    }
    if (auto at = int32_t(i); at > 0) {
        UChar32 c;
        U8_PREV(text.data(), 0, at, c);
        if (c >= 0 && u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND)
            return false;
    }
    return true;
}

// Walks the bytes; only a quote, comma or line end that is a whole character delimits.
std::vector<Row> parseCSVRows(std::string_view raw) {
    const std::string text = unifyLineEnds(raw);
    const auto delimits = [&](std::size_t i, char c) {
        return text[i] == c && (c == '\n' || standsAlone(text, i));
    };
    std::vector<Row> table;
    Row row;
    std::string field;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (inQuotes) {
            if (delimits(i, '"')) {
                if (i + 1 < text.size() && delimits(i + 1, '"')) {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += text[i];
            }
        } else if (delimits(i, '"')) {
            inQuotes = true;
        } else if (delimits(i, ',')) {
            row.push_back(std::move(field));
            field.clear();
        } else if (delimits(i, '\n')) {
            row.push_back(std::move(field));
            field.clear();
            table.push_back(std::move(row));
            row.clear();
        } else {
            field += text[i];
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

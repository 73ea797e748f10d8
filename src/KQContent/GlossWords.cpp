// Word glosses under the typed line and the built-in lexicon of the sample grammar sentences.

#include "KQContent/SampleDataText.h"
#include "KQTyping/UnicodeText.h"
#include "KQContent/SampleDataset.h"

#include "KQTyping/TypeText.h"

namespace kqcontent {

// Splits the text into graphemes, takes the word ranges from them and looks up each word. The
// result has one entry per range, in text order, so a repeated word appears again.
std::vector<WordGloss> SampleDatasetV2::glossWords(std::string_view text,
                                                   const GlossLookup &lookup) {
    std::vector<WordGloss> out;
    for (const auto &range : kqtyping::TypeText::wordRanges(kqtyping::unicode::graphemes(text))) {
        const std::string &word = range.text;
        // Only the lookup key is lowered, so the table's keys must be lower case too. The gloss
        // keeps the word as typed: "SHE" finds the entry "she" but is still shown as "SHE".
        auto it = lookup.find(kqtyping::unicode::lower(word));
        // An unknown word stays in the list with empty fields, which keeps the glosses aligned
        // with the words of the text.
        if (it == lookup.end())
            out.push_back(WordGloss{word, {}, {}, {}});
        else
            out.push_back(WordGloss{word, it->second.pos, it->second.meaningVi, it->second.ipa});
    }
    return out;
}

// Joins the pronunciations with single spaces, giving no value when no word has one.
std::optional<std::string> SampleDatasetV2::joinWordIPA(const std::vector<WordGloss> &words) {
    std::string joined;
    for (const WordGloss &gloss : words) {
        const std::string ipa = sampletext::trimSlashesAndWhitespace(gloss.ipa);
        // Skipped before the separator is added, so a word without pronunciation leaves no double
        // space: "a", "", "b" become "a b".
        if (ipa.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += ipa;
    }
    if (joined.empty())
        return std::nullopt;
    return joined;
}

// The table is built on the first call and shared by later ones; the returned reference stays
// valid until the static is destroyed at program exit.
const GlossLookup &SampleDatasetV2::builtinGrammarLexicon() {
    static const GlossLookup lexicon = [] {
        const WordGloss entries[] = {
            {"She", "Pron", "cô ấy", "/ʃiː/"},
            {"He", "Pron", "anh ấy", "/hiː/"},
            {"It", "Pron", "trời, nó", "/ɪt/"},
            {"I", "Pron", "tôi", "/aɪ/"},
            {"We", "Pron", "chúng tôi", "/wiː/"},
            {"They", "Pron", "họ", "/ðeɪ/"},
            {"Mai", "Noun", "Mai", "/maɪ/"},
            {"her", "Det", "của cô ấy", "/hɜːr/"},
            {"brushes", "Verb", "đánh, chải", "/ˈbrʌʃɪz/"},
            {"goes", "Verb", "đi", "/ɡəʊz/"},
            {"has", "Verb", "ăn, có", "/hæz/"},
            {"rains", "Verb", "mưa", "/reɪnz/"},
            {"do", "Aux", "(trợ ĐT)", "/duː/"},
            {"does", "Aux", "(trợ ĐT)", "/dʌz/"},
            {"not", "Adv", "không", "/nɒt/"},
            {"by", "Prep", "bằng", "/baɪ/"},
            {"bus", "Noun", "xe buýt", "/bʌs/"},
            {"at", "Prep", "lúc", "/æt/"},
            {"six", "Num", "sáu giờ", "/sɪks/"},
            {"seven", "Num", "bảy giờ", "/ˈsevən/"},
            {"every", "Det", "mỗi", "/ˈevri/"},
            {"morning", "Noun", "buổi sáng", "/ˈmɔːnɪŋ/"},
            {"night", "Noun", "buổi tối", "/naɪt/"},
            {"late", "Adv", "muộn", "/leɪt/"},
            {"always", "Adv", "luôn luôn", "/ˈɔːlweɪz/"},
            {"usually", "Adv", "thường", "/ˈjuːʒuəli/"},
            {"often", "Adv", "hay, thường", "/ˈɒfn/"},
            {"never", "Adv", "không bao giờ", "/ˈnevər/"},
            {"with", "Prep", "với", "/wɪð/"},
            {"family", "Noun", "gia đình", "/ˈfæməli/"},
        };
        GlossLookup table;
        // Keys are lowered to match the lookup in glossWords, while the entry keeps its own
        // spelling: "She" is stored under "she". For two entries with the same lowered key,
        // emplace would keep the first.
        for (const WordGloss &entry : entries)
            table.emplace(kqtyping::unicode::lower(entry.word), entry);
        return table;
    }();
    return lexicon;
}

} // namespace kqcontent

// Every Vietnamese word of the shipped content, and a syllable of every vowel cluster with every
// tone, typed with its canonical keys through the engine's typing kernel and the kit's chunk
// typing. The keys are derived from the decomposed spelling alone, apart from both composers:
// the base letters, then one key per vowel mark (one horn key for "ươ"), then the tone key.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KQContent/SampleDataset.h"
#include "KQTyping/UnicodeText.h"
#include "KQTyping/VietnameseChunk.h"
#include "qw/typing_kernel.h"

namespace {

namespace fs = std::filesystem;
namespace uni = kqtyping::unicode;

enum class Shape { none, circumflex, breve, horn, stroke };

struct Letter {
    char base = 0; // ASCII, case kept
    Shape shape = Shape::none;
    int tone = 0; // 0 level, 1 acute, 2 grave, 3 hook, 4 tilde, 5 dot
};

int toneOfMark(char32_t m) {
    switch (m) {
    case 0x0301:
        return 1;
    case 0x0300:
        return 2;
    case 0x0309:
        return 3;
    case 0x0303:
        return 4;
    case 0x0323:
        return 5;
    default:
        return 0;
    }
}

constexpr char32_t kToneMarks[] = {0, 0x0301, 0x0300, 0x0309, 0x0303, 0x0323};

// The letters of a word spelled with Latin letters and Vietnamese marks only.
std::optional<std::vector<Letter>> lettersOf(const std::string &word) {
    std::vector<Letter> out;
    for (char32_t c : uni::scalars(uni::nfd(word))) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
            out.push_back({char(c), Shape::none, 0});
        } else if (c == 0x0111 || c == 0x0110) { // đ Đ
            out.push_back({c == 0x0111 ? 'd' : 'D', Shape::stroke, 0});
        } else if (out.empty()) {
            return std::nullopt;
        } else if (c == 0x0302 && out.back().shape == Shape::none) {
            out.back().shape = Shape::circumflex;
        } else if (c == 0x0306 && out.back().shape == Shape::none) {
            out.back().shape = Shape::breve;
        } else if (c == 0x031B && out.back().shape == Shape::none) {
            out.back().shape = Shape::horn;
        } else if (toneOfMark(c) != 0 && out.back().tone == 0) {
            out.back().tone = toneOfMark(c);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool isVietnameseWord(const std::string &word) {
    const auto letters = lettersOf(word);
    if (!letters)
        return false;
    for (const Letter &l : *letters)
        if (l.shape != Shape::none || l.tone != 0)
            return true;
    return false;
}

struct Method {
    const char *name;
    qw::ViMethod engine;
    kqtyping::VietnameseInputMethod kit;
};

const Method kMethods[] = {
    {"Telex", qw::ViMethod::Telex, kqtyping::VietnameseInputMethod::telex},
    {"VNI", qw::ViMethod::Vni, kqtyping::VietnameseInputMethod::vni},
    {"without tones", qw::ViMethod::WithoutTones, kqtyping::VietnameseInputMethod::withoutTones},
};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Where the shape keys go: all after the letters, or each right after its letter. The tone key
// comes last either way.
enum class MarkOrder { afterTheLetters, afterEachLetter };

std::string canonicalKeys(const std::vector<Letter> &letters, qw::ViMethod method,
                          MarkOrder order = MarkOrder::afterTheLetters) {
    std::string keys;
    if (order == MarkOrder::afterTheLetters || method == qw::ViMethod::WithoutTones)
        for (const Letter &l : letters)
            keys += l.base;
    if (method == qw::ViMethod::WithoutTones)
        return keys;
    const bool telex = method == qw::ViMethod::Telex;
    int tone = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Letter &l = letters[i];
        if (order == MarkOrder::afterEachLetter)
            keys += l.base;
        if (l.tone != 0)
            tone = l.tone;
        // Marks after the letters type one horn key for "ươ"; marks after each letter type one
        // for each letter.
        const bool secondOfUoPair = order == MarkOrder::afterTheLetters && l.shape == Shape::horn &&
                                    lowerAscii(l.base) == 'o' && i > 0 &&
                                    lowerAscii(letters[i - 1].base) == 'u' &&
                                    letters[i - 1].shape == Shape::horn;
        switch (l.shape) {
        case Shape::none:
            break;
        case Shape::circumflex:
            keys += telex ? lowerAscii(l.base) : '6';
            break;
        case Shape::breve:
            keys += telex ? 'w' : '8';
            break;
        case Shape::horn:
            if (!secondOfUoPair)
                keys += telex ? 'w' : '7';
            break;
        case Shape::stroke:
            keys += telex ? 'd' : '9';
            break;
        }
    }
    if (tone != 0)
        keys += telex ? "sfrxj"[tone - 1] : char('0' + tone);
    return keys;
}

// The words of a text, as runs of letters.
void collectWords(const std::string &text, std::set<std::string> &words) {
    std::string word;
    for (const std::string &ch : uni::graphemes(uni::nfc(text))) {
        if (uni::isLetterChar(ch)) {
            word += ch;
            continue;
        }
        if (isVietnameseWord(word))
            words.insert(word);
        word.clear();
    }
    if (isVietnameseWord(word))
        words.insert(word);
}

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> shippedWords() {
    const char *root = std::getenv("QW_SOURCE_DIR");
    const fs::path resources = fs::path(root ? root : ".") / "resources";
    std::set<std::string> words;
    for (const char *dir : {"sample-data", "packs"})
        for (const auto &e : fs::recursive_directory_iterator(resources / dir))
            if (e.is_regular_file() &&
                (e.path().extension() == ".csv" || e.path().extension() == ".json"))
                collectWords(readFile(e.path()), words);
    for (const auto &[key, gloss] : kqcontent::SampleDatasetV2::builtinGrammarLexicon())
        collectWords(gloss.meaningVi, words);
    return words;
}

// One syllable per vowel cluster (and a few capitalised), each written with one tone in its
// usual place; every tone is made from it.
const char *const kSyllables[] = {
    "bá",    "bắn",  "bấn",   "bé",   "bế",   "bí",    "bó",    "bố",     "bớ",    "bú",    "bứng",
    "ký",    "bái",  "báo",   "báu",  "báy",  "bấu",   "bấy",   "béo",    "bếu",   "bía",   "biến",
    "biếu",  "bíu",  "hoá",   "hoán", "hoắc", "hoé",   "ngoái", "xoáy",   "ngoéo", "xoóng", "bói",
    "bối",   "bới",  "búa",   "quá",  "quấn", "khuấy", "quế",   "thuế",   "búi",   "muốn",  "chuối",
    "thuớ",  "huớ",  "quớ",   "uớ",   "thuý", "huýt",  "khuýa", "nguyến", "khuýu", "cứa",   "gứi",
    "bướn",  "được", "ngưới", "hướu", "cứu",  "hứu",   "yến",   "yếu",    "giá",   "gí",    "gió",
    "giếng", "quý",  "quốc",  "đá",   "Thuớ", "Quớ",   "Huớ",   "Ngưới",  "Đướng", "ĐƯỚNG",
};

std::string withTone(const std::string &syllable, int tone) {
    std::u32string out;
    for (char32_t c : uni::scalars(uni::nfd(syllable))) {
        if (toneOfMark(c) == 0) {
            out.push_back(c);
        } else if (tone != 0) {
            out.push_back(kToneMarks[tone]);
        }
    }
    return uni::nfc(uni::fromScalars(out));
}

std::set<std::string> syllables() {
    std::set<std::string> out;
    for (const char *s : kSyllables)
        for (int tone = 0; tone <= 5; ++tone)
            out.insert(withTone(s, tone));
    return out;
}

// Empty when every key is right and the word completes; otherwise what went wrong.
std::string typeInEngine(const std::string &word, const std::string &keys, qw::ViMethod method) {
    qw::TypingPolicy policy;
    policy.lang = qw::Lang::Vi;
    policy.autoFillPunctuation = qw::AutoFill::Always;
    policy.viMethod = method;
    qw::TypingKernel k = qw::TypingKernel::single(word, policy, qw::HintLevel{0});
    double now = 1000;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const qw::KeyOutcome o = k.key(std::string(1, keys[i]), now += 100);
        if (o.kind != qw::KeyOutcome::Kind::Accepted)
            return "key " + std::to_string(i + 1) + " not taken, buffer \"" + k.word_buffer + "\"";
    }
    if (!k.seg().done || k.errs != 0)
        return "not complete, buffer \"" + k.word_buffer + "\"";
    return {};
}

std::string typeInKit(const std::string &word, const std::string &keys,
                      kqtyping::VietnameseInputMethod method) {
    kqtyping::VietnameseChunkState s(word);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const kqtyping::Step step = s.type(std::string(1, keys[i]), method);
        if (step.kind != kqtyping::Step::Kind::ok)
            return "key " + std::to_string(i + 1) + " not taken, buffer \"" + s.wordBuffer + "\"";
    }
    if (!s.done || s.errs != 0)
        return "not complete, buffer \"" + s.wordBuffer + "\"";
    return {};
}

// Every word typed with its canonical keys in every method; the failures, one a line.
std::string untypable(const std::set<std::string> &words,
                      MarkOrder order = MarkOrder::afterTheLetters) {
    std::string failures;
    for (const std::string &word : words) {
        const auto letters = lettersOf(word);
        if (!letters) {
            failures += word + ": not spelled with Vietnamese letters\n";
            continue;
        }
        for (const Method &m : kMethods) {
            const std::string keys = canonicalKeys(*letters, m.engine, order);
            const std::string where = word + " (" + m.name + ", keys " + keys + ")";
            if (std::string e = typeInEngine(word, keys, m.engine); !e.empty())
                failures += where + " in the engine: " + e + "\n";
            if (std::string e = typeInKit(word, keys, m.kit); !e.empty())
                failures += where + " in the kit: " + e + "\n";
        }
    }
    return failures;
}

// The words of the system's Vietnamese spelling dictionary, one a line after the count.
std::set<std::string> dictionaryWords() {
    std::ifstream in("/usr/share/hunspell/vi_VN.dic");
    std::set<std::string> words;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('/'));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            words.insert(uni::nfc(line));
    }
    return words;
}

} // namespace

TEST(VietnameseWordsTyping, CanonicalKeysFollowTheSpelling) {
    struct Case {
        const char *word;
        const char *telex, *vni, *plain;
    } cases[] = {
        {"thuở", "thuowr", "thuo73", "thuo"},       {"người", "nguoiwf", "nguoi72", "nguoi"},
        {"Đường", "Duongdwf", "Duong972", "Duong"}, {"cứu", "cuuws", "cuu71", "cuu"},
        {"quốc", "quocos", "quoc61", "quoc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const auto letters = lettersOf(c.word);
        ASSERT_TRUE(letters);
        EXPECT_EQ(canonicalKeys(*letters, qw::ViMethod::Telex), c.telex);
        EXPECT_EQ(canonicalKeys(*letters, qw::ViMethod::Vni), c.vni);
        EXPECT_EQ(canonicalKeys(*letters, qw::ViMethod::WithoutTones), c.plain);
    }
    const auto quoat = lettersOf("quoắt");
    ASSERT_TRUE(quoat);
    EXPECT_EQ(canonicalKeys(*quoat, qw::ViMethod::Telex, MarkOrder::afterEachLetter), "quoawts");
    EXPECT_EQ(canonicalKeys(*quoat, qw::ViMethod::Vni, MarkOrder::afterEachLetter), "quoa8t1");
    const auto nguoi = lettersOf("người");
    ASSERT_TRUE(nguoi);
    EXPECT_EQ(canonicalKeys(*nguoi, qw::ViMethod::Telex, MarkOrder::afterEachLetter), "nguwowif");
    EXPECT_FALSE(lettersOf("həˈləʊ"));
}

TEST(VietnameseWordsTyping, EveryShippedWordCompletesInEveryMethod) {
    const std::set<std::string> words = shippedWords();
    // The sample unit alone has well over a hundred marked words.
    ASSERT_GT(words.size(), 100u);
    EXPECT_EQ(untypable(words), "");
}

TEST(VietnameseWordsTyping, EveryVowelClusterWithEveryToneCompletes) {
    const std::set<std::string> words = syllables();
    EXPECT_EQ(untypable(words), "");
}

// Every word of the system's Vietnamese dictionary (the hunspell-vi package), both key orders.
TEST(VietnameseWordsTyping, EveryDictionaryWordCompletesInEveryMethod) {
    const std::set<std::string> words = dictionaryWords();
    ASSERT_GT(words.size(), 6000u) << "install hunspell-vi (scripts/install-deps does)";
    EXPECT_EQ(untypable(words, MarkOrder::afterEachLetter), "");
    EXPECT_EQ(untypable(words, MarkOrder::afterTheLetters), "");
}

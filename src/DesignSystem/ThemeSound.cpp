/*
 * Synthesizes a voice's sounds from tables and formulas and plays them from cached buffers. play
 * asks buffers for an event's list; the first request runs notes, which reads the voice's click or
 * melody row, and then pcmSamples, which renders the notes, mixes them, adds the echo, fades the
 * end and sets the level. The renderers fill a buffer that renderInto has already sized, using the
 * small oscillators and decays defined first. The cache and the record of the last index played
 * are shared by all calls and have no lock, so buffers and play belong on one thread.
 */
#include "DesignSystem/ThemeSound.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "DesignSystem/KeyClickPlayer.h"

namespace designsystem::ThemeSound {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kStep = 2 * kPi / kRate; // radians per sample per Hz

// sin x within about 1e-11 for the phases met here (well below 1e5), several times cheaper than
// std::sin: the angle is folded into [-π/2, π/2] and the odd series taken to x^15.
double fastSin(double x) {
    const double turns = x * (0.5 / kPi);
    // The cast cuts towards zero, so adding a half with the sign of turns rounds to the nearest
    // turn and leaves x in [-π, π]. For x = 9, turns is 1.43, one turn goes and 2.717 remains; the
    // fold below makes that 0.425, which has the same sine, 0.412.
    x -= 2 * kPi * static_cast<double>(static_cast<long long>(turns + (turns >= 0 ? 0.5 : -0.5)));
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;
    const double x2 = x * x;
    return x *
           (1 + x2 * (-1.0 / 6 +
                      x2 * (1.0 / 120 + x2 * (-1.0 / 5040 +
                                              x2 * (1.0 / 362880 +
                                                    x2 * (-1.0 / 39916800 +
                                                          x2 * (1.0 / 6227020800 +
                                                                x2 * (-1.0 / 1307674368000))))))));
}

double fastCos(double x) {
    return fastSin(x + kPi / 2);
}

// Rises from 0 to 1 over a seconds along half a cosine, passing 0.5 at a / 2, so a note starts
// without a jump. With a = 0 the division is skipped and the gain is 1 at once.
double attack(double t, double a) {
    return t < a ? 0.5 - 0.5 * std::cos(kPi * t / a) : 1.0;
}

// 64-bit xorshift giving values in [-1, 1).
struct Noise {
    std::uint64_t x;
    // Xorshift stays at 0 for good once its state is 0. Setting the lowest bit and multiplying by
    // an odd constant keeps the state odd and so not 0; it also means that seeds 2 and 3 give the
    // same stream.
    explicit Noise(std::uint64_t seed) : x((seed | 1) * 0x9e3779b97f4a7c15ULL) {}
    double draw() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The upper 53 bits fit a double exactly; scaled by 2^-52 they span [0, 2), and the
        // subtraction centres them on 0.
        return static_cast<double>(x >> 11) * 0x1p-52 - 1.0;
    }
};

// sin(h·x) for h = 1, 2, ... by the Chebyshev recurrence, far cheaper than one sin per term.
struct Harmonics {
    double twoCos, prev, cur;
    Harmonics(double x, double step)
        : twoCos(2 * fastCos(step)), prev(fastSin(x - step)), cur(fastSin(x)) {}
    // For callers that already have the sines: sinFirst is what the first next() returns,
    // sinBefore the value one step earlier. With 0 and sin x and a step of x it runs through x,
    // 2x, 3x; with -sin x and sin x and a step of 2x it runs through x, 3x, 5x.
    Harmonics(double twoCosStep, double sinBefore, double sinFirst)
        : twoCos(twoCosStep), prev(sinBefore), cur(sinFirst) {}
    double next() {
        const double value = cur;
        // sin(a + step) = 2 cos(step) sin(a) - sin(a - step), so two past values are enough to get
        // the next one.
        const double n = twoCos * cur - prev;
        prev = cur;
        cur = n;
        return value;
    }
};

// e^(-t/tau) for t = 0, 1/44100, 2/44100, ... by one multiplication per sample.
struct Decay {
    double value = 1, step;
    // tau is the time in seconds to fall to 1/e: with 0.05 that takes 2205 samples. next() has to
    // be called once per sample, since it is the count of calls that moves time on.
    explicit Decay(double tau) : step(std::exp(-1.0 / (kRate * tau))) {}
    double next() {
        const double v = value;
        value *= step;
        return v;
    }
};

// sin and cos of an angle growing by a fixed step, by rotation; starts at angle 0.
struct Rotor {
    double c = 1, s = 0, stepCos, stepSin;
    explicit Rotor(double step) : stepCos(std::cos(step)), stepSin(std::sin(step)) {}
    void advance() {
        // The new cosine waits in nc because the sine on the next line still needs the old one.
        const double nc = c * stepCos - s * stepSin;
        s = s * stepCos + c * stepSin;
        c = nc;
    }
};

// Scales the last samples down to exactly 0 at the final one, so the sound does not end in a jump.
// The fade is cut to the buffer's length, and a length of 0 skips the loop and its division.
void fadeOut(std::vector<double> &s, std::size_t fade) {
    const std::size_t f = std::min(fade, s.size());
    for (std::size_t j = 0; j < f; ++j)
        s[s.size() - 1 - j] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(j) / f);
}

// A key click: a tone gliding from f0 to f1 Hz over dur seconds, blended with noise. noise is the
// share of noise from 0 to 1, cut the low-pass corner of that noise in Hz, and hold the number of
// samples one noise value is kept.
struct ClickRow {
    const char *id;
    double f0, f1, dur, noise, cut;
    int hold;
};
constexpr std::array<ClickRow, 10> kClicks{{
    {"glass", 1500, 1300, 0.018, 0.4, 4500, 1},
    {"synth", 700, 380, 0.024, 0.15, 3000, 1},
    {"neon", 1300, 2100, 0.018, 0.3, 5000, 1},
    {"punch", 300, 150, 0.028, 0.25, 1800, 1},
    {"wood", 950, 900, 0.02, 0.5, 2200, 1},
    {"beep", 1200, 1200, 0.014, 0.6, 3000, 1},
    {"bubble", 480, 900, 0.026, 0, 4000, 1},
    {"marimba", 620, 600, 0.028, 0.2, 1500, 1},
    {"chip", 800, 800, 0.014, 0.85, 3500, 6},
    {"", 900, 700, 0.02, 0.3, 4000, 1},
}};

// Cells: "pitch[>pitch] at/dur [xamp]" separated by ';'.
struct MelodyRow {
    const char *id;
    std::array<const char *, 4> cells; // correct, wrong, timeout, round-end
};
// The cells stand in the order of kEvents in notes(), which uses the position found there as the
// index here; the two have to change together.
constexpr std::array<MelodyRow, 10> kMelodies{{
    {"glass",
     {"G5 0/0.3; D6 0.09/0.45", "B4 0/0.18 x0.8; A4 0.08/0.26",
      "E5 0/0.25; E5 0.16/0.25; C5 0.32/0.4",
      "C5 0/0.3; E5 0.11/0.3; G5 0.22/0.3; C6 0.33/0.7; E6 0.33/0.7 x0.6"}},
    {"synth",
     {"E5 0/0.12; B5 0.1/0.3", "G4>F4 0/0.24", "A4 0/0.14; A4 0.2/0.14; E4 0.4/0.3",
      "D5 0/0.14; F#5 0.1/0.14; A5 0.2/0.14; D6 0.3/0.6; F#6 0.3/0.6 x0.6"}},
    {"neon",
     {"E5 0/0.1; B5 0.055/0.1; E6 0.11/0.3", "A4 0/0.1 x0.8; E4 0.08/0.22",
      "F#5 0/0.12; F#5 0.15/0.12; B4 0.3/0.25",
      "E5 0/0.1; G#5 0.07/0.1; B5 0.14/0.1; E6 0.21/0.1; B5 0.3/0.5 x0.7; E6 0.3/0.5"}},
    {"punch",
     {"G4 0/0.1; C5 0.1/0.22", "D4 0/0.16", "E4 0/0.1; E4 0.16/0.1; E4 0.32/0.2",
      "C4 0/0.1; C4 0.12/0.1; G4 0.24/0.1; C5 0.36/0.4"}},
    {"wood",
     {"E5 0/0.2; A5 0.1/0.4", "A4 0/0.26", "D5 0/0.2; D5 0.2/0.2; A4 0.4/0.35",
      "C5 0/0.25; D5 0.12/0.25; G5 0.24/0.25; A5 0.36/0.25; C6 0.48/0.7"}},
    {"beep",
     {"A5 0/0.05; E6 0.07/0.09", "E4 0/0.11", "E5 0/0.08; E5 0.14/0.08; E5 0.28/0.08",
      "E5 0/0.07; A5 0.09/0.07; E6 0.18/0.22"}},
    {"bubble",
     {"C5>G5 0/0.1; G5>D6 0.09/0.15", "A4>D4 0/0.2",
      "E5>D5 0/0.12; E5>D5 0.17/0.12; D5>G4 0.34/0.2",
      "C5>E5 0/0.1; E5>G5 0.1/0.1; G5>C6 0.2/0.1; C6>G6 0.3/0.3"}},
    {"marimba",
     {"G5 0/0.25; C6 0.09/0.4", "F4 0/0.2 x0.8; D4 0.09/0.3", "A4 0/0.2; A4 0.18/0.2; F4 0.36/0.35",
      "C5 0/0.3; E5 0.09/0.3; G5 0.18/0.3; C6 0.27/0.6; E6 0.36/0.6 x0.8"}},
    {"chip",
     {"B5 0/0.07; E6 0.07/0.25", "C5 0/0.08; G4 0.08/0.14", "E5 0/0.07; E5 0.12/0.07; C5 0.24/0.16",
      "C5 0/0.07; E5 0.07/0.07; G5 0.14/0.07; C6 0.21/0.07; G5 0.28/0.07; C6 0.35/0.3"}},
    {"",
     {"E5 0/0.12; B5 0.1/0.25", "E4 0/0.2", "C5 0/0.12; C5 0.18/0.12; A4 0.36/0.2",
      "C5 0/0.12; E5 0.12/0.12; G5 0.24/0.12; C6 0.36/0.32"}},
}};

// An id without a row gets the last one, so a new row belongs before the last in both tables.
template <class Row, std::size_t N>
const Row &rowFor(const std::array<Row, N> &rows, const std::string &id) {
    for (const Row &row : rows)
        if (id == row.id)
            return row;
    return rows.back();
}

// "B4 0/0.18 x0.8" becomes a steady 493.9 Hz at 0 s for 0.18 s with amp 0.8, and "G4>F4 0/0.24" a
// glide from 392 to 349.2 Hz. A misspelt pitch gives 0 Hz, while a time that is no number makes
// std::stod throw when the cell is first used.
std::vector<Note> parseCell(const char *cell, Wave wave, double level) {
    std::vector<Note> out;
    std::stringstream all(cell);
    std::string part;
    while (std::getline(all, part, ';')) {
        std::stringstream in(part);
        std::string pitches, times, amp;
        in >> pitches >> times >> amp;
        Note n;
        const auto arrow = pitches.find('>');
        // Without an arrow find gives npos, and substr then takes the whole name.
        n.f0 = pitch(pitches.substr(0, arrow));
        n.f1 = arrow == std::string::npos ? n.f0 : pitch(pitches.substr(arrow + 1));
        const auto slash = times.find('/');
        n.at = std::stod(times.substr(0, slash));
        n.dur = std::stod(times.substr(slash + 1));
        n.amp = amp.empty() ? 1.0 : std::stod(amp.substr(1));
        n.wave = wave;
        n.level = level;
        out.push_back(n);
    }
    return out;
}

void renderGlass(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    double c1 = 0, c2 = 0;
    // Two carriers 0.15 % below and above the pitch beat slowly against each other: at G5, 784 Hz,
    // they lie about 2.4 Hz apart. Their modulators run at 3.5 times the carrier.
    const double s1 = 0.9985 * n.f0 * kStep, s2 = 1.0015 * n.f0 * kStep;
    Rotor m1(3.5 * s1), m2(3.5 * s2);
    Decay indexDecay(0.05), decay(0.3);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        c1 += s1;
        c2 += s2;
        m1.advance();
        m2.advance();
        // The modulation depth falls from 1.85 towards 0.25, so the strike is bright and the ring
        // after it close to a pure tone.
        const double index = 1.6 * indexDecay.next() + 0.25;
        y[i] = 0.5 * (fastSin(index * m1.s + c1) + fastSin(index * m2.s + c2)) * attack(t, 0.002) *
               decay.next();
    }
}

void renderPad(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    // Limits the harmonics to those below 12 kHz, since parts above half the sample rate would
    // fold back as false tones. F#6 at 1480 Hz gets 8, the highest at 11.8 kHz; the lower bound of
    // 1 keeps the fundamental.
    const int h = std::clamp(static_cast<int>(12000 / std::max(n.f0, n.f1)), 1, 10);
    double a = 0, b = 0;
    Decay brightDecay(0.06), decay(0.22);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch moves in a straight line over the buffer. Adding its steps up in a and b keeps
        // the phase continuous while the pitch changes.
        const double f = n.f0 + (n.f1 - n.f0) * i / count;
        a += 1.002 * f * kStep;
        b += 0.998 * f * kStep;
        const double bright = 6 * brightDecay.next() + 1.6;
        Harmonics ha(2 * fastCos(a), 0, fastSin(a)), hb(2 * fastCos(b), 0, fastSin(b)); // sin(k·a)
        double s = 0;
        for (int k = 1; k <= h; ++k) {
            // The weights are a sawtooth's 1/k with a roll-off around harmonic number bright. That
            // falls from 7.6 to 1.6, so the upper harmonics die away before the lower ones.
            const double r = k / bright;
            s += (ha.next() + hb.next()) / (k * (1 + r * r));
        }
        y[i] = 0.5 * s * attack(t, 0.008) * decay.next();
    }
}

void renderZap(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    double p = 0; // q, advancing by twice the step from 0, is always 2p
    Decay glide(0.012), indexDecay(0.04), decay(0.12);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch starts at three quarters of f0 and closes in on it with a time constant of 12
        // ms, which makes the upward chirp.
        p += (1 - 0.25 * glide.next()) * n.f0 * kStep;
        const double index = 1.2 * indexDecay.next() + 0.9;
        const double sin2p = fastSin(2 * p);
        y[i] = (fastSin(index * sin2p + p) + 0.2 * sin2p) * attack(t, 0.002) * decay.next();
    }
}

void renderStab(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    // The number of odd harmonics, reckoned from the upper voice at 1.5 times the pitch. For C5,
    // 523 Hz, 11 is capped to 9, and the highest term, the 17th of 785 Hz, lies at 13.3 kHz, below
    // half the sample rate.
    const int m = std::clamp(static_cast<int>(9000 / (1.5 * n.f0)), 1, 9);
    double p = 0, q = 0;
    Decay subGlide(0.018), decay(0.07), subDecay(0.045);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        p += n.f0 * kStep;
        // Odd harmonics h·p and 1.5·h·p step by 2p and 3p; cos 2x = 1 - 2 sin² x.
        const double sp = fastSin(p), sh = fastSin(1.5 * p);
        Harmonics odd(2 * (1 - 2 * sp * sp), -sp, sp);
        Harmonics oddHalf(2 * (1 - 2 * sh * sh), -sh, sh);
        double s = 0;
        for (int h = 1; h <= 2 * m - 1; h += 2) {
            const double r = h / 7.0;
            s += (odd.next() + 0.6 * oddHalf.next()) / (h * (1 + r * r));
        }
        // A low thump under the chord, sliding from 205 Hz down towards 55 Hz.
        q += (150 * subGlide.next() + 55) * kStep;
        // tanh rounds off the peaks and keeps the sum within ±1. The decays sit inside it, so the
        // distortion eases as the note fades.
        y[i] = std::tanh(1.6 * (decay.next() * s + subDecay.next() * 0.8 * fastSin(q))) *
               attack(t, 0.0015);
    }
}

void renderPluck(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    // The length of the string loop. Averaging two neighbours below delays by another half sample,
    // which is taken off here: A4 has a period of 100.23 samples, so delay is 99.73, p 99 and r
    // 0.73. f0 must be above 0.
    const double delay = kRate / n.f0 - 0.5;
    const int p = static_cast<int>(delay);
    const double r = delay - p;
    // The loop reads back as far as i - p - 1, so p + 1 samples have to be filled before it
    // starts; a note shorter than that is noise throughout.
    const int seedLength = std::min(p + 1, count);
    const double g = std::exp(-kStep * std::min(3 * n.f0, 3500.0));
    Noise noise(n.seed);
    double u1 = 0, u2 = 0, mean = 0;
    for (int i = 0; i < seedLength; ++i) {
        // Two low-pass steps in a row soften the noise that plucks the string, with a corner at
        // three times the pitch but at most 3500 Hz.
        u1 += (noise.draw() - u1) * (1 - g);
        u2 += (u1 - u2) * (1 - g);
        y[i] = u2;
        mean += u2;
    }
    // A constant offset would go round the loop and fade only slowly, so the mean is taken out
    // first.
    mean /= std::max(seedLength, 1);
    for (int i = 0; i < seedLength; ++i)
        y[i] -= mean;
    double ePrev = 0;
    for (int i = seedLength; i < count; ++i) {
        const double e = (1 - r) * y[i - p] + r * y[i - p - 1];
        // The average wears down high frequencies faster than low ones, as on a real string, and
        // twice 0.499 loses a further 0.2 % on each pass, so that the low ones fade too.
        y[i] = 0.499 * (e + ePrev);
        ePrev = e;
    }
    // The attack comes last because the loop reads earlier samples back; shaping them sooner would
    // feed the quiet start into the rest of the note.
    for (int i = 0; i < count; ++i)
        y[i] *= attack(static_cast<double>(i) / kRate, 0.001);
}

void renderBeep(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    double p = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        p += n.f0 * kStep;
        const double sp = fastSin(p);
        Harmonics odd(2 * (1 - 2 * sp * sp), -sp, sp); // sin p, 3p, 5p, 7p
        // Declarators are evaluated from left to right, so the four calls give the harmonics in
        // order; within one expression their order would be open.
        const double s1 = odd.next(), s3 = odd.next(), s5 = odd.next(), s7 = odd.next();
        // There is no decay here: the tone holds its level until the fade in renderInto ends it.
        y[i] = (s1 + 0.23 * s3 + 0.08 * s5 + 0.03 * s7) * attack(t, 0.004);
    }
}

void renderDrop(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    double p = 0;
    const double logRatio = std::log(n.f1 / n.f0);
    Decay bright(0.03), decay(0.5 * n.dur);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch glides by ratio, not by difference, and the power 0.6 moves it early: halfway
        // through, 66 % of the interval is done, so C5>G5 has risen 4.6 of its 7 semitones. Both
        // pitches must be above 0 for the logarithm.
        p += n.f0 * kStep * std::exp(logRatio * std::pow(static_cast<double>(i) / count, 0.6));
        y[i] =
            (fastSin(p) + bright.next() * 0.15 * fastSin(2 * p)) * attack(t, 0.005) * decay.next();
    }
}

void renderBar(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    // Higher bars ring shorter: G5 decays with 0.15 s, and below about 196 Hz the cap of 0.3 s
    // holds.
    const double decay = std::min(0.2 * std::sqrt(440 / n.f0), 0.3);
    Noise noise(n.seed);
    double lowNoise = 0;
    const double a = n.f0 * kStep; // the angle is i·a, not accumulated
    // The overtones at 3.98 and 9.6 times the pitch are not whole multiples, which gives the
    // struck-bar sound; their shorter decays leave the fundamental to ring alone.
    Rotor r1(a), r2(3.98 * a), r3(9.6 * a);
    Decay d1(decay), d2(0.22 * decay), d3(0.07 * decay), dn(0.004);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        lowNoise += (noise.draw() - lowNoise) * 0.19242050746160366;
        y[i] = (d1.next() * r1.s + d2.next() * 0.28 * r2.s + d3.next() * 0.09 * r3.s +
                dn.next() * 0.5 * lowNoise) *
               attack(t, 0.001);
        // The rotors turn after they are read, so the first sample has angle 0.
        r1.advance();
        r2.advance();
        r3.advance();
    }
}

void renderPulse(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    const int m = std::clamp(static_cast<int>(11000 / n.f0), 1, 40);
    std::vector<double> c(m + 1);
    for (int j = 1; j <= m; ++j) {
        const double sigma = kPi * j / (m + 1);
        // The Fourier terms of a pulse that is high for the share duty of its period; the first
        // factor damps the ripple that cutting the series off would cause. With a duty of 0.25,
        // sin(πj / 4) is 0 for every fourth harmonic. The constant term is left out, so the wave
        // is centred on 0.
        c[j] = (std::sin(sigma) / sigma) * (2 / (kPi * j)) * std::sin(kPi * j * n.duty);
    }
    double p = 0;
    Decay decay(0.18);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        p += n.f0 * kStep;
        const double cp = fastCos(p);
        Harmonics h(2 * cp, 1.0, cp); // cos(j·p) as sin(j·p + π/2)
        double s = 0;
        for (int j = 1; j <= m; ++j)
            s += c[j] * h.next();
        // The volume drops in steps of a tenth, as on old sound chips. Rounding up keeps it at 0.1
        // or more until the final fade.
        y[i] = (std::ceil(10 * decay.next()) / 10) * s * attack(t, 0.0015);
    }
}

void renderTri(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    const int h = static_cast<int>(9000 / std::max(n.f0, n.f1));
    // The number of odd harmonics, at most 8. For a pitch of 1046 Hz h is 8 and k is 4, so the
    // highest is the 7th, at 7.3 kHz.
    const int k = h < 2 ? 1 : (h < 16 ? h / 2 : 8);
    double p = 0;
    Decay decay(0.25); // e^(-4t)
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = n.f0 + (n.f1 - n.f0) * i / count;
        p += f * kStep;
        const double sp = fastSin(p);
        Harmonics odd(2 * (1 - 2 * sp * sp), -sp, sp);
        double s = 0;
        for (int m = 0; m < k; ++m) {
            const double order = 2 * m + 1;
            // Alternating signs and weights of 1 / order² build a triangle wave.
            s += (m % 2 ? -1 : 1) * odd.next() / (order * order);
        }
        y[i] = s * attack(t, 0.004) * decay.next();
    }
}

void renderClick(const Note &n, std::vector<double> &y) {
    const int count = static_cast<int>(y.size());
    const double g = std::exp(-kStep * std::min(n.cut, 16000.0));
    // The modulo below needs a hold of at least 1.
    const int hold = std::max(n.hold, 1);
    Noise noise(n.seed);
    double value = 0, u1 = 0, u2 = 0, high = 0, p = 0;
    // (f1/f0)^(i/N), one factor per sample.
    double glide = 1;
    // After count steps the factor has reached f1 / f0; both pitches must be above 0.
    const double glideStep = std::pow(n.f1 / n.f0, 1.0 / count);
    // At the end of the click the level is e^-4.5, about 1 %.
    Decay decay(n.dur / 4.5);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (i % hold == 0)
            value = noise.draw();
        u1 += (value - u1) * (1 - g);
        const double u2Prev = u2;
        u2 = u2Prev + (u1 - u2Prev) * (1 - g);
        // A high-pass fed with the change in u2, which is why the old value is kept in u2Prev.
        // Together with the two low-pass steps it leaves a band of noise.
        high = 0.9790758003957095 * (high + u2 - u2Prev);
        p += n.f0 * kStep * glide;
        glide *= glideStep;
        y[i] =
            (2.5 * n.noise * high + (1 - n.noise) * fastSin(p)) * attack(t, 0.001) * decay.next();
    }
}

} // namespace

// Frequency of a name made of a capital letter, an optional # and one octave digit, with A4 at 440
// Hz; a name that does not start that way gives 0. F#5 is semitone 6, so midi is 12 * 6 + 6 = 78
// and the result 740 Hz.
double pitch(const std::string &name) {
    static constexpr std::array<int, 7> kSemitone{9, 11, 0, 2, 4, 5, 7}; // A..G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return 0;
    int semitone = kSemitone[name[0] - 'A'];
    std::size_t pos = 1;
    if (name[pos] == '#') {
        ++semitone;
        ++pos;
    }
    if (pos >= name.size() || name[pos] < '0' || name[pos] > '9')
        return 0;
    const int octave = name[pos] - '0';
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<Note> notes(const Voice &voice, const std::string &event, int variant) {
    if (event == "key") {
        static constexpr std::array<double, 4> kPitch{1.0, 0.93, 1.06, 0.97};
        static constexpr std::array<double, 4> kLevel{0, 1.2, 0.5, 1.8};
        // % keeps the sign in C++, so the second step brings negative variants into 0 to 3: -1
        // becomes 3.
        const int v = ((variant % 4) + 4) % 4;
        const ClickRow &row = rowFor(kClicks, voice.id);
        // The variant moves the tone and the noise corner together. Variant 3 of "glass" glides
        // from 1455 to 1261 Hz with its corner at 4365 Hz, at a level of -25.8 dB.
        const double m = kPitch[v];
        Note n;
        n.f0 = m * row.f0;
        n.f1 = m * row.f1;
        n.at = 0;
        n.dur = row.dur;
        n.wave = Wave::click;
        n.amp = 1;
        n.noise = row.noise;
        n.cut = m * row.cut;
        n.hold = row.hold;
        n.duty = 0.25;
        n.seed = static_cast<std::uint64_t>(v + 1);
        n.level = -24 - kLevel[v];
        return {n};
    }
    static const std::array<std::string, 4> kEvents{"correct", "wrong", "timeout", "round-end"};
    const auto found = std::find(kEvents.begin(), kEvents.end(), event);
    // An unknown event still sounds: it gets the round-end melody of the last row, played with the
    // voice's own tone.
    if (found == kEvents.end())
        return parseCell(kMelodies.back().cells[3], voice.tone, -16);
    const auto column = static_cast<std::size_t>(found - kEvents.begin());
    const double level = event == "wrong" ? -20 : (event == "timeout" ? -17.5 : -16);
    const MelodyRow &row = rowFor(kMelodies, voice.id);
    std::vector<Note> out = parseCell(row.cells[column], voice.tone, level);
    // This voice leaves its usual wave for wrong answers and narrows its pulse for timeouts, so
    // the events differ in timbre as well as in melody.
    if (voice.id == "chip" && event == "wrong")
        for (Note &n : out)
            n.wave = Wave::tri;
    if (voice.id == "chip" && event == "timeout")
        for (Note &n : out)
            n.duty = 0.125;
    return out;
}

namespace {

// Renders into y, reusing its memory: sounds are long enough that fresh buffers cost more in
// page faults than the synthesis itself.
void renderInto(const Note &note, std::vector<double> &y) {
    const int exact = static_cast<int>(note.dur * kRate);
    // At least two samples, so that renderers can divide by the count even for a note of no
    // length. assign also clears what the last note left in y.
    y.assign(static_cast<std::size_t>(std::max(exact, 2)), 0.0);
    switch (note.wave) {
    case Wave::glass:
        renderGlass(note, y);
        break;
    case Wave::pad:
        renderPad(note, y);
        break;
    case Wave::zap:
        renderZap(note, y);
        break;
    case Wave::stab:
        renderStab(note, y);
        break;
    case Wave::pluck:
        renderPluck(note, y);
        break;
    case Wave::beep:
        renderBeep(note, y);
        break;
    case Wave::drop:
        renderDrop(note, y);
        break;
    case Wave::bar:
        renderBar(note, y);
        break;
    case Wave::pulse:
        renderPulse(note, y);
        break;
    case Wave::tri:
        renderTri(note, y);
        break;
    case Wave::click:
        renderClick(note, y);
        break;
    }
    // The fade takes a quarter of the note but at most 352 samples, about 8 ms: a click of 0.014 s
    // has 617 samples and fades over 154.
    if (exact >= 4)
        fadeOut(y, std::min<std::size_t>(y.size() / 4, 352));
}

} // namespace

// One note by itself, before amp, echo and level, which pcmSamples applies.
std::vector<double> render(const Note &note) {
    std::vector<double> y;
    renderInto(note, y);
    return y;
}

// The root mean square of the loudest 50 ms, after two high-pass steps that make low notes count
// less. The sum is divided by the full window even for a shorter sound, so a short click measures
// quieter and is given more gain.
double loudness(const std::vector<double> &samples) {
    if (samples.empty())
        return 0;
    constexpr double kAlpha = 0.9616371772511609;
    constexpr std::size_t kWindow = 2205;
    std::array<double, kWindow> window{}; // the last kWindow powers, as a ring
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, sum = 0, best = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        y1 = kAlpha * (y1 + samples[i] - x1);
        x1 = samples[i];
        y2 = kAlpha * (y2 + y1 - x2);
        x2 = y1;
        const double power = y2 * y2;
        double &slot = window[i % kWindow];
        if (i < kWindow) {
            sum += power;
        } else {
            // The slot still holds the power from one window ago, so swapping it for the new one
            // keeps the sum right without adding up 2205 values again.
            sum += power - slot;
        }
        slot = power;
        // Sums count once the window is full or, for a sound shorter than that, at its last
        // sample.
        if (i + 1 >= std::min(kWindow, samples.size()))
            best = std::max(best, sum);
    }
    return std::sqrt(std::max(best, 0.0) / kWindow);
}

std::vector<float> pcmSamples(const Voice &voice, const std::vector<Note> &notes) {
    // all_of is true for an empty list, so no notes give the click settings and 529 samples of
    // silence.
    const bool allClicks = std::all_of(notes.begin(), notes.end(),
                                       [](const Note &n) { return n.wave == Wave::click; });
    const double echo = allClicks ? 0 : voice.echo;
    // The second echo comes 2 * echo after the dry sound, so the tail leaves room for it and half
    // an echo more: 0.285 s for an echo of 0.11.
    const double tail = allClicks ? 0.012 : 2.5 * echo + 0.01;
    const std::size_t fade = allClicks ? 44 : 529;
    double end = 0;
    for (const Note &n : notes)
        end = std::max(end, n.at + n.dur);
    const auto length = static_cast<std::size_t>((end + tail) * kRate);
    // Kept per thread so that their memory is used again; assign resets the mix for this call.
    thread_local std::vector<double> mix, y;
    mix.assign(length, 0.0);
    for (const Note &n : notes) {
        renderInto(n, y);
        const auto from = static_cast<std::size_t>(n.at * kRate);
        for (std::size_t i = 0; i < y.size() && from + i < length; ++i)
            mix[from + i] += y[i] * n.amp;
    }
    if (echo > 0) {
        // Two taps of the dry mix; walking down, the samples they read are still dry.
        const auto d1 = static_cast<std::size_t>(1.0 * echo * kRate);
        // With an echo of 0.11 s the repeats follow after 0.11 and 0.22 s, at 32 % and 11 % of the
        // dry sound.
        const auto d2 = static_cast<std::size_t>(2.0 * echo * kRate);
        for (std::size_t i = length; i-- > d1;) {
            const double dry1 = mix[i - d1], dry2 = i >= d2 ? mix[i - d2] : 0.0;
            mix[i] += dry1 * 0.32;
            if (i >= d2)
                mix[i] += dry2 * 0.11;
        }
    }
    fadeOut(mix, fade);
    double peak = 0;
    for (double s : mix)
        peak = std::max(peak, std::abs(s));
    // Measured after echo and fade, so that the gain fits what is heard.
    const double q = loudness(mix);
    // The first note's level stands for the whole sound; notes() gives the notes of one melody the
    // same level.
    const double target = notes.empty() ? -16 : notes.front().level;
    // The level is in decibels: -16 asks for a loudness of 0.158. Silence has a loudness of 0 and
    // keeps a gain of 0 instead of dividing by it.
    double gain = q > 0 ? std::pow(10.0, target / 20) / q : 0;
    // A sound with sharp peaks ends up quieter than its target rather than clipped.
    if (peak * gain > 0.9)
        gain = 0.9 / peak;
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<float>(std::clamp(mix[i] * gain, -1.0, 1.0));
    return out;
}

namespace {
std::map<std::string, std::vector<platform::Pcm>> &bufferCache() {
    static std::map<std::string, std::vector<platform::Pcm>> cache;
    return cache;
}
std::map<std::string, std::size_t> &lastPlayed() {
    static std::map<std::string, std::size_t> last;
    return last;
}
} // namespace

const std::vector<platform::Pcm> &buffers(const Voice &voice, const std::string &event) {
    // The key holds the id but neither tone nor echo, so two voices with the same id would share
    // the buffers made first.
    const std::string key = voice.id + "/" + event;
    auto &cache = bufferCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::vector<platform::Pcm> list;
        const int variants = event == "key" ? 4 : 1;
        // Clicks get four variants to choose from, melodies one. A buffer that tests false is left
        // out, so the list can be empty, and it is kept that way.
        for (int v = 0; v < variants; ++v)
            if (platform::Pcm pcm = studyviews::KeyClickPlayer::makeBuffer(
                    pcmSamples(voice, notes(voice, event, v))))
                list.push_back(std::move(pcm));
        it = cache.emplace(key, std::move(list)).first;
    }
    // The reference stays good while other sounds are added, because std::map does not move its
    // entries.
    return it->second;
}

void play(const Voice &voice, const std::string &event, float volume,
          studyviews::KeyClickPlayer &player) {
    const std::vector<platform::Pcm> &list = buffers(voice, event);
    if (list.empty())
        return;
    const std::string key = voice.id + "/" + event;
    std::size_t index = 0;
    if (list.size() >= 2) {
        // Draws from one fewer than the list holds, then steps over the last one played, so no
        // variant comes twice in a row. With four variants and 1 played last, the draws 0, 1 and 2
        // become 0, 2 and 3.
        index = QRandomGenerator::global()->bounded(static_cast<quint32>(list.size() - 1));
        const auto last = lastPlayed().find(key);
        if (last != lastPlayed().end() && index >= last->second)
            ++index;
    }
    lastPlayed()[key] = index;
    player.play(list[index], volume, event == "key");
}

} // namespace designsystem::ThemeSound

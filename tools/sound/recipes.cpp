#include "tools/sound/recipes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sound {

namespace {

double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A damped sine: the ring of something struck.
Buffer ring(double hz, double tau, double seconds, double amplitude = 1.0) {
    Buffer b(static_cast<std::size_t>(samples(seconds)));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[i] = static_cast<float>(amplitude * decay(t, tau) * std::sin(2 * kPi * hz * t));
    }
    return b;
}

// Noise shaped by a filter and an exponential decay.
Buffer burst(double seconds, double tau, Biquad shape, std::uint64_t seed, double attack = 0.002) {
    Buffer b = whiteNoise(samples(seconds), seed);
    filter(b, shape);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[i] *= static_cast<float>(decay(t, tau) * std::min(1.0, t / attack));
    }
    return b;
}

Buffer silence(double seconds) {
    return Buffer(static_cast<std::size_t>(samples(seconds)), 0.0f);
}

// --- Instruments of the menu music ---

// A band-limited tone of `count` harmonics (odd only for a square) under an envelope.
void note(Buffer& out, double start, double length, double hz, double gain, int count, double tilt,
          bool oddOnly, double attack, double release, double vibratoDepth = 0) {
    const int from = samples(start);
    const int n = samples(length + release);
    double phase = 0;
    const int limit = std::max(1, std::min(count, static_cast<int>(15000 / hz)));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double vib =
            vibratoDepth > 0 && t > 0.12 ? 1 + vibratoDepth * std::sin(2 * kPi * 5.5 * t) : 1;
        phase += hz * vib / kRate;
        double v = 0;
        for (int h = 1; h <= limit; ++h) {
            if (oddOnly && h % 2 == 0) continue;
            v += std::sin(2 * kPi * h * phase) / std::pow(h, tilt);
        }
        double env = t < attack ? t / attack : 1.0;
        if (t > length) env *= std::max(0.0, 1 - (t - length) / release);
        const std::size_t j = static_cast<std::size_t>(from + i);
        if (j < out.size()) out[j] += static_cast<float>(gain * env * v);
    }
}

void kick(Buffer& out, double at) {
    const int from = samples(at);
    double phase = 0;
    for (int i = 0; i < samples(0.4); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 45 + 110 * std::exp(-t / 0.035);
        phase += hz / kRate;
        const double click = 0.3 * decay(t, 0.004) * std::min(1.0, t / 0.0008);
        const double v = std::sin(2 * kPi * phase) * decay(t, 0.16) + click;
        const std::size_t j = static_cast<std::size_t>(from + i);
        if (j < out.size()) out[j] += static_cast<float>(v);
    }
}

}  // namespace

// --- Loops ---

Buffer engineLoop() {
    // 1 s holding exactly 180 firings (245 samples each) and 90 crank turns, so every part of
    // the sound repeats whole over the loop. Changing the playback pitch then moves the whole
    // engine up or down like a change of revs, with no beat or seam of its own.
    const int n = kRate;
    const double f0 = 180;
    const int firings = 180;
    Rng rng(180);
    std::vector<double> strength(firings);
    for (int k = 0; k < firings; ++k)
        strength[k] = (k % 2 ? 0.92 : 1.0) * (1 + 0.07 * rng.bipolar());
    Buffer exhaust = whiteNoise(n, 181);
    filterLoop(exhaust, Biquad::bandPass(1400, 0.8));
    Buffer b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double cycle = static_cast<double>(i) * f0 / kRate;
        const int k = static_cast<int>(cycle);
        const double frac = cycle - k;
        // Each firing rings two resonances of the exhaust, whole numbers of periods per firing.
        const double pulse = std::exp(-frac * 4.0) * std::sin(2 * kPi * 3 * frac) +
                             0.4 * std::exp(-frac * 9.0) * std::sin(2 * kPi * 7 * frac);
        const double body = 0.55 * std::sin(2 * kPi * cycle) +
                            0.22 * std::sin(2 * kPi * 2 * cycle + 0.7) +
                            0.25 * std::sin(2 * kPi * cycle / 2 + 0.3);
        const double hiss = exhaust[static_cast<std::size_t>(i)] * std::exp(-frac * 5.0) * 0.9;
        b[static_cast<std::size_t>(i)] =
            static_cast<float>(strength[k % firings] * (pulse + hiss) + body);
    }
    filterLoop(b, Biquad::lowPass(4200, 0.6));
    filterLoop(b, Biquad::highPass(35));
    softClip(b, 1.4);
    removeDc(b);
    normalise(b, 0.85);
    return b;
}

Buffer crowdOfEngines() {
    // Seven cars round the circuit. Each engine's pitch swings with its Doppler shift and its
    // loudness with its distance, both a whole number of times per loop; each base frequency
    // times the loop length is a whole number of cycles, so the phases meet at the seam.
    const double loop = 8;
    const int n = samples(loop);
    struct Car {
        double hz, depth;
        int swings, swells;
        double phase, swellPhase, gain;
    };
    const std::array<Car, 7> cars{{{92, 0.05, 1, 1, 0.3, 1.0, 1.0},
                                   {104.5, 0.07, 2, 2, 1.7, 2.1, 0.8},
                                   {117, 0.06, 1, 1, 3.1, 4.0, 0.9},
                                   {128.25, 0.08, 3, 3, 0.9, 0.5, 0.6},
                                   {139, 0.05, 2, 1, 2.6, 3.3, 0.7},
                                   {151.5, 0.07, 1, 2, 5.0, 5.5, 0.5},
                                   {163, 0.06, 3, 2, 4.2, 1.2, 0.45}}};
    Buffer b(static_cast<std::size_t>(n));
    for (const Car& car : cars) {
        const double w = 2 * kPi * car.swings / loop;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Phase in cycles of hz (1 + depth sin(w t + phase)), integrated exactly.
            // Offset by the car's own phase, so the engines do not all start a cycle together.
            const double cycles =
                car.phase +
                car.hz * (t + car.depth / w * (std::cos(car.phase) - std::cos(w * t + car.phase)));
            const double swell =
                0.5 + 0.5 * std::sin(2 * kPi * car.swells * t / loop + car.swellPhase);
            const double level = car.gain * (0.2 + 0.8 * swell * swell);
            b[static_cast<std::size_t>(i)] += static_cast<float>(level * harmonics(cycles, 9, 1.0));
        }
    }
    Buffer rumble = whiteNoise(n, 77);
    filterLoop(rumble, Biquad::lowPass(500));
    mixInto(b, rumble, 0, 1.2);
    filterLoop(b, Biquad::lowPass(2200, 0.6));
    filterLoop(b, Biquad::highPass(45));
    removeDc(b);
    normalise(b, 0.7);
    return b;
}

Buffer rainLoop() {
    const double loop = 6;
    const int n = samples(loop);
    Buffer hiss = whiteNoise(n, 606);
    filterLoop(hiss, Biquad::highPass(500));
    filterLoop(hiss, Biquad::lowPass(7500));
    Buffer roar = whiteNoise(n, 607);
    filterLoop(roar, Biquad::lowPass(350));
    Buffer b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double gust = 1 + 0.18 * std::sin(2 * kPi * 2 * t / loop) +
                            0.08 * std::sin(2 * kPi * 5 * t / loop + 1);
        b[static_cast<std::size_t>(i)] =
            static_cast<float>(gust * (0.45 * hiss[i] + 0.9 * roar[i]));
    }
    // Drops on the tarmac and on the cars; those near the end ring on into the start.
    Rng rng(608);
    for (int d = 0; d < 1100; ++d) {
        const int at = static_cast<int>(rng.uniform() * n);
        const Buffer drop =
            ring(rng.range(1800, 5200), rng.range(0.002, 0.006), 0.03, rng.range(0.05, 0.3));
        mixInto(b, drop, at, 1.0, true);
    }
    removeDc(b);
    normalise(b, 0.7);
    return b;
}

Buffer menuMusic() {
    // A-minor drive at 120 beats a minute: i VI III VII i VI VII V, with bass, pad, arpeggio,
    // lead and drums. The piece is played twice and the second pass kept, so that echoes and
    // releases at the end of the bar run on into its start exactly as they would when looping.
    constexpr double kStep = 0.125;  // a sixteenth at 120 beats a minute
    constexpr int kBarSteps = 16, kBars = 8;
    const double loop = kStep * kBarSteps * kBars;
    const int n = samples(loop);
    struct Chord {
        int bass;
        std::array<int, 3> tones;
    };
    const std::array<Chord, kBars> chords{{{45, {57, 60, 64}},
                                           {41, {53, 57, 60}},
                                           {48, {55, 60, 64}},
                                           {43, {55, 59, 62}},
                                           {45, {57, 60, 64}},
                                           {41, {53, 57, 60}},
                                           {43, {55, 59, 62}},
                                           {40, {52, 56, 59}}}};
    struct Note {
        int step, steps, midi;
    };
    const std::array<Note, 52> melody{{
        {0, 2, 76},   {2, 2, 81},   {4, 2, 79},   {6, 2, 76},   {8, 2, 72},   {10, 2, 74},
        {12, 4, 76},  {16, 2, 77},  {18, 2, 76},  {20, 2, 72},  {22, 2, 69},  {24, 4, 72},
        {28, 4, 74},  {32, 2, 76},  {34, 2, 79},  {36, 3, 84},  {39, 1, 83},  {40, 4, 79},
        {44, 4, 76},  {48, 2, 74},  {50, 2, 76},  {52, 2, 79},  {54, 2, 74},  {56, 4, 71},
        {60, 4, 67},  {64, 3, 81},  {67, 1, 79},  {68, 2, 76},  {70, 2, 81},  {72, 2, 84},
        {74, 2, 83},  {76, 4, 81},  {80, 2, 84},  {82, 2, 81},  {84, 2, 77},  {86, 2, 81},
        {88, 4, 84},  {92, 4, 86},  {96, 2, 83},  {98, 2, 79},  {100, 2, 74}, {102, 2, 79},
        {104, 2, 83}, {106, 2, 86}, {108, 4, 83}, {112, 2, 80}, {114, 2, 83}, {116, 4, 88},
        {120, 2, 86}, {122, 2, 83}, {124, 4, 80},
    }};
    Buffer drums(static_cast<std::size_t>(2 * n)), bass(drums.size()), pad(drums.size()),
        arp(drums.size()), lead(drums.size());
    for (int pass = 0; pass < 2; ++pass) {
        const double offset = pass * loop;
        for (int bar = 0; bar < kBars; ++bar) {
            const double barStart = offset + bar * kBarSteps * kStep;
            const Chord& c = chords[static_cast<std::size_t>(bar)];
            // Drums: four on the floor, snare on two and four, eighth hats, a fill at the end.
            for (int beat = 0; beat < 4; ++beat) kick(drums, barStart + beat * 4 * kStep);
            if (bar % 2 == 1) kick(drums, barStart + 10 * kStep);
            for (int s : {4, 12}) {
                const double at = barStart + s * kStep;
                mixInto(drums,
                        burst(0.25, 0.09, Biquad::bandPass(1900, 0.7),
                              40u + static_cast<unsigned>(bar)),
                        samples(at), 0.55);
                mixInto(drums, ring(190, 0.05, 0.2), samples(at), 0.35);
            }
            if (bar == kBars - 1)
                for (int s : {13, 14, 15})
                    mixInto(drums,
                            burst(0.15, 0.05, Biquad::bandPass(2400, 0.8),
                                  60u + static_cast<unsigned>(s)),
                            samples(barStart + s * kStep), 0.4);
            for (int s = 0; s < kBarSteps; s += 2) {
                const bool open = (s == 14 && bar % 4 == 3);
                mixInto(drums,
                        burst(open ? 0.3 : 0.06, open ? 0.12 : 0.018, Biquad::highPass(7500),
                              90u + static_cast<unsigned>(s)),
                        samples(barStart + s * kStep), (s % 4 == 2) ? 0.22 : 0.12);
            }
            if (bar == 0)
                mixInto(drums, burst(1.6, 0.6, Biquad::highPass(4000), 7), samples(barStart), 0.25);
            // Bass: driving eighths with an octave jump.
            for (int s = 0; s < kBarSteps; s += 2) {
                const int midi = c.bass + ((s == 6 || s == 14) ? 12 : 0);
                note(bass, barStart + s * kStep, kStep * 1.6, midiHz(midi), 0.5, 12, 1.25, false,
                     0.004, 0.03);
            }
            // Pad: the chord held through the bar, three voices each slightly detuned.
            for (int tone : c.tones)
                for (double detune : {-0.004, 0.0, 0.004})
                    note(pad, barStart, kBarSteps * kStep - 0.05, midiHz(tone) * (1 + detune), 0.06,
                         8, 1.6, false, 0.12, 0.25);
            // Arpeggio in sixteenths an octave up.
            for (int s = 0; s < kBarSteps; ++s) {
                const int tone =
                    c.tones[static_cast<std::size_t>(s % 3)] + 12 + (s % 6 >= 3 ? 12 : 0);
                note(arp, barStart + s * kStep, kStep * 0.45, midiHz(tone), 0.05, 7, 1.0, true,
                     0.003, 0.04);
            }
        }
        for (const Note& m : melody)
            note(lead, offset + m.step * kStep, m.steps * kStep * 0.92, midiHz(m.midi), 0.22, 9,
                 1.0, true, 0.006, 0.07, 0.004);
    }
    // A dotted-eighth echo on the lead.
    const int delay = samples(3 * kStep);
    for (std::size_t i = static_cast<std::size_t>(delay); i < lead.size(); ++i)
        lead[i] += 0.32f * lead[i - delay];
    Buffer mix(drums.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] =
            0.85f * drums[i] + 0.55f * bass[i] + 0.8f * pad[i] + 0.7f * arp[i] + 0.9f * lead[i];
    Buffer second(mix.begin() + n, mix.begin() + 2 * n);
    softClip(second, 1.1);
    removeDc(second);
    normalise(second, 0.89);
    return second;
}

// --- One-shots ---

Buffer skid() {
    const double length = 0.8;
    const int n = samples(length);
    Buffer rubber = whiteNoise(n, 44);
    filter(rubber, Biquad::bandPass(2300, 2.5));
    Rng rng(45);
    Buffer b(static_cast<std::size_t>(n));
    double phase = 0, wobble = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        wobble += (rng.bipolar() * 30 - wobble) * 0.002;
        const double hz = 1080 + 110 * std::sin(2 * kPi * 6.5 * t) + wobble * 3;
        phase += hz / kRate;
        const double tone = std::sin(2 * kPi * phase) + 0.35 * std::sin(4 * kPi * phase) +
                            0.15 * std::sin(6 * kPi * phase);
        const double flutter = 1 + 0.25 * std::sin(2 * kPi * 23 * t);
        b[static_cast<std::size_t>(i)] = static_cast<float>(ahr(t, 0.03, length, 0.25) * flutter *
                                                            (0.6 * tone + 1.4 * rubber[i]));
    }
    normalise(b, 0.8);
    return b;
}

Buffer crash() {
    const double length = 1.0;
    Buffer b = silence(length);
    // The thump of the hit: a falling low tone.
    Buffer thump(static_cast<std::size_t>(samples(0.4)));
    double phase = 0;
    for (std::size_t i = 0; i < thump.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (40 + 80 * std::exp(-t / 0.05)) / kRate;
        thump[i] = static_cast<float>(std::sin(2 * kPi * phase) * decay(t, 0.11));
    }
    mixInto(b, thump, 0, 1.0);
    mixInto(b, burst(0.5, 0.05, Biquad::lowPass(3500), 11), 0, 0.9);
    mixInto(b, burst(0.6, 0.18, Biquad::bandPass(750, 0.9), 12), samples(0.005), 0.9);
    // Bent metal: inharmonic partials ringing on.
    const std::array<std::array<double, 3>, 5> partials{{{431, 0.35, 0.32},
                                                         {1173, 0.26, 0.26},
                                                         {1889, 0.2, 0.2},
                                                         {2712, 0.14, 0.15},
                                                         {3521, 0.1, 0.1}}};
    for (const auto& p : partials) mixInto(b, ring(p[0], p[1], length), samples(0.01), p[2]);
    // Bits of debris landing.
    Rng rng(13);
    for (int i = 0; i < 14; ++i) {
        const double at = rng.range(0.08, 0.8);
        mixInto(b, ring(rng.range(2000, 6000), 0.004, 0.03), samples(at), 0.25 * (1 - at));
    }
    softClip(b, 2.0);
    fadeEdges(b, 0, 0.05);
    normalise(b, 0.9);
    return b;
}

Buffer startBeep(double hz, double seconds) {
    Buffer b(static_cast<std::size_t>(samples(seconds)));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(6 * kPi * hz * t) +
                         0.12 * std::sin(10 * kPi * hz * t);
        b[i] = static_cast<float>(ahr(t, 0.005, seconds, 0.05) * v);
    }
    normalise(b, 0.7);
    return b;
}

Buffer coinBeep() {
    // Two quick bright notes and a little silence: looped, it ticks like a counter.
    Buffer b = silence(0.13);
    const std::array<std::array<double, 3>, 2> notes{
        {{0.0, 0.045, midiHz(83)}, {0.045, 0.07, midiHz(88)}}};
    for (const auto& nt : notes) {
        Buffer tone(static_cast<std::size_t>(samples(nt[1])));
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double v = std::sin(2 * kPi * nt[2] * t) + 0.25 * std::sin(6 * kPi * nt[2] * t);
            tone[i] = static_cast<float>(ahr(t, 0.002, nt[1], 0.02) * v);
        }
        mixInto(b, tone, samples(nt[0]));
    }
    normalise(b, 0.6);
    return b;
}

Buffer cashRegister() {
    const double length = 1.4;
    Buffer b = silence(length);
    // "Cha": the key, the lever and the drawer sliding out.
    mixInto(b, ring(1800, 0.002, 0.02), 0, 0.6);
    mixInto(b, burst(0.15, 0.03, Biquad::bandPass(3200, 0.7), 21), 0, 0.7);
    mixInto(b, ring(1500, 0.002, 0.02), samples(0.05), 0.5);
    Buffer slide = whiteNoise(samples(0.25), 22);
    filter(slide, Biquad::lowPass(1600));
    for (std::size_t i = 0; i < slide.size(); ++i)
        slide[i] *= static_cast<float>(ahr(static_cast<double>(i) / kRate, 0.02, 0.25, 0.08));
    mixInto(b, slide, samples(0.08), 0.35);
    // "Ching": the bell, then coins settling in the tray.
    const double bell = midiHz(91);
    const std::array<std::array<double, 3>, 5> partials{
        {{1.0, 0.9, 1.0}, {2.0, 0.6, 0.45}, {2.76, 0.45, 0.35}, {4.1, 0.3, 0.2}, {5.4, 0.2, 0.12}}};
    for (const auto& p : partials)
        mixInto(b, ring(bell * p[0], p[1], 1.2), samples(0.2), p[2] * 0.6);
    Rng rng(23);
    for (int i = 0; i < 18; ++i)
        mixInto(b, ring(rng.range(4000, 7500), 0.006, 0.04), samples(rng.range(0.22, 0.7)), 0.12);
    fadeEdges(b, 0, 0.1);
    normalise(b, 0.85);
    return b;
}

Buffer passBy(const Buffer& voice) {
    // A car passes close by: its engine note falls with the Doppler shift and its loudness
    // peaks as it passes; the maker's name follows as the logo comes up.
    const double length = 3.2, pass = 1.0, speed = 45, closest = 5, sound = 343;
    Buffer b(static_cast<std::size_t>(samples(length)));
    Buffer hiss = whiteNoise(static_cast<int>(b.size()), 31);
    filter(hiss, Biquad::bandPass(1500, 0.7));
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double along = speed * (t - pass);
        const double distance = std::sqrt(closest * closest + along * along);
        const double radial = speed * along / distance;  // away from the listener is positive
        const double hz = 165 * sound / (sound + radial);
        phase += hz / kRate;
        const double level = 1 / (1 + distance / 6);
        const double firing = phase - std::floor(phase);
        const double v = harmonics(phase, 14, 0.9) + 0.8 * hiss[i] * std::exp(-firing * 4);
        b[i] = static_cast<float>(level * v);
    }
    filter(b, Biquad::lowPass(5000));
    fadeEdges(b, 0.2, 0.6);
    normalise(b, 0.75);
    const int callAt = samples(1.35);
    b.resize(std::max(b.size(), static_cast<std::size_t>(callAt) + voice.size()), 0.0f);
    mixInto(b, voice, callAt, 0.95);
    normalise(b, 0.9);
    return b;
}

Buffer pitStop(const Buffer& voice) {
    // Timed to the 5.5 s the car stands in the box: jack up, four wheel guns, jack down, go.
    const double callAt = 4.75;
    Buffer b = silence(std::max(5.8, callAt + static_cast<double>(voice.size()) / kRate + 0.05));
    auto clunk = [&](double at) {
        mixInto(b, ring(70, 0.08, 0.4), samples(at), 0.9);
        mixInto(b, burst(0.1, 0.02, Biquad::lowPass(1400), 51), samples(at), 0.6);
    };
    auto gun = [&](double at, double seconds, std::uint64_t seed) {
        Buffer g(static_cast<std::size_t>(samples(seconds)));
        Buffer air = whiteNoise(static_cast<int>(g.size()), seed);
        filter(air, Biquad::bandPass(2600, 1.0));
        double phase = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double rattle =
                std::fmod(t * 55, 1.0);  // the hammer of the gun, 55 blows a second
            phase += (600 + 350 * t / seconds) / kRate;
            const double v =
                air[i] * std::exp(-rattle * 8) * 2.0 + 0.25 * std::sin(2 * kPi * phase);
            g[i] = static_cast<float>(ahr(t, 0.02, seconds, 0.05) * v);
        }
        mixInto(b, g, samples(at), 0.8);
    };
    clunk(0.1);
    gun(0.7, 0.45, 52);
    gun(1.5, 0.4, 53);
    gun(2.3, 0.45, 54);
    gun(3.1, 0.4, 55);
    clunk(4.3);
    normalise(b, 0.8);
    mixInto(b, voice, samples(callAt), 0.9);
    normalise(b, 0.9);
    return b;
}

Buffer radioCall(const Buffer& voice) {
    // Squelch, the line, squelch.
    const double gap = 0.12;
    Buffer b = silence(gap * 2 + static_cast<double>(voice.size()) / kRate + 0.1);
    mixInto(b, burst(0.08, 0.03, Biquad::bandPass(2200, 0.8), 61), 0, 0.35);
    mixInto(b, voice, samples(gap), 1.0);
    mixInto(b, burst(0.08, 0.03, Biquad::bandPass(2200, 0.8), 62),
            samples(gap * 1.5) + static_cast<int>(voice.size()), 0.35);
    normalise(b, 0.9);
    return b;
}

Buffer blownTyre(const Buffer& voice) {
    Buffer b = silence(0.5);
    mixInto(b, burst(0.4, 0.04, Biquad::lowPass(5000), 71), 0, 1.0);
    mixInto(b, ring(90, 0.06, 0.3), 0, 0.8);
    // The flapping rubber after the bang.
    for (int i = 0; i < 6; ++i)
        mixInto(b, burst(0.03, 0.008, Biquad::bandPass(400, 1.0), 72u + static_cast<unsigned>(i)),
                samples(0.08 + i * 0.05), 0.4);
    normalise(b, 0.8);
    const Buffer call = radioCall(voice);
    Buffer out = silence(0.35 + static_cast<double>(call.size()) / kRate);
    mixInto(out, b, 0);
    mixInto(out, call, samples(0.35), 0.95);
    normalise(out, 0.9);
    return out;
}

Buffer announcement(const Buffer& voice) {
    Buffer b = voice;
    fadeEdges(b, 0.005, 0.05);
    normalise(b, 0.9);
    return b;
}

Buffer winnerCall(const Buffer& voice) {
    // A short brass-like fanfare, C E G, then a held C, with the call over its end.
    Buffer b = silence(1.2 + static_cast<double>(voice.size()) / kRate);
    const std::array<std::array<double, 3>, 4> fanfare{
        {{0.0, 0.12, 72}, {0.13, 0.12, 76}, {0.26, 0.12, 79}, {0.39, 0.7, 84}}};
    for (const auto& f : fanfare)
        note(b, f[0], f[1], midiHz(static_cast<int>(f[2])), 0.3, 14, 0.9, false, 0.02, 0.15, 0.003);
    mixInto(b, voice, samples(0.75), 1.0);
    fadeEdges(b, 0, 0.08);
    normalise(b, 0.9);
    return b;
}

}  // namespace sound

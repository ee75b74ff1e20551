#include "engine/display/resample.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Source positions are kept in 32.32 fixed point, counted from the first pixel's centre.
constexpr int kFractionBits = 32;
constexpr double kOne = 4294967296.0;  // 1 << kFractionBits
// Weights have 7 bits a side, as in SDL's linear stretch.
constexpr int kWeightBits = 7;
constexpr unsigned kWeightOne = 1u << kWeightBits;

// The two pixels along one axis that a position falls between, and the weight of the second;
// positions before the first centre or past the last take the edge pixel.
struct Tap {
    int first = 0, second = 0;
    unsigned weight = 0;
};

inline Tap tapAt(std::int64_t position, int n) {
    if (position < 0) return {0, 0, 0};
    const auto i = static_cast<int>(position >> kFractionBits);
    if (i >= n - 1) return {n - 1, n - 1, 0};
    return {i, i + 1,
            static_cast<unsigned>((position >> (kFractionBits - kWeightBits)) & (kWeightOne - 1))};
}

inline const Uint32* rowOf(const SDL_Surface& s, const SDL_Rect& part, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) +
                                           static_cast<std::ptrdiff_t>(part.y + y) * s.pitch) +
           part.x;
}

// The four pixels around a point mixed by their shares of it, rounded down once at the end, as
// SDL's linear stretch mixes them. Every channel's products fit a 32-bit lane.
inline Uint32 sample(const Uint32* top, const Uint32* bottom, const Tap& x, unsigned yWeight) {
    const unsigned left = kWeightOne - x.weight, above = kWeightOne - yWeight;
#ifndef __SSE2__
    const Uint32 p00 = top[x.first], p01 = top[x.second];
    const Uint32 p10 = bottom[x.first], p11 = bottom[x.second];
    Uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto at = [shift](Uint32 p) { return (p >> shift) & 0xffu; };
        const Uint32 sum = at(p00) * left * above + at(p01) * x.weight * above +
                           at(p10) * left * yWeight + at(p11) * x.weight * yWeight;
        out |= (sum >> (2 * kWeightBits)) << shift;
    }
    return out;
#else
    const __m128i zero = _mm_setzero_si128();
    auto pair = [&zero](Uint32 p, Uint32 q) {
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)),
                                                   _mm_cvtsi32_si128(static_cast<int>(q))),
                                 zero);
    };
    const auto shares = [](unsigned first, unsigned second) {
        return _mm_set1_epi32(static_cast<int>(second << 16 | first));
    };
    const __m128i upper =
        _mm_madd_epi16(pair(top[x.first], top[x.second]), shares(left * above, x.weight * above));
    const __m128i lower = _mm_madd_epi16(pair(bottom[x.first], bottom[x.second]),
                                         shares(left * yWeight, x.weight * yWeight));
    __m128i sum = _mm_srli_epi32(_mm_add_epi32(upper, lower), 2 * kWeightBits);
    sum = _mm_packs_epi32(sum, sum);
    return static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
#endif
}

// Where the first window pixel of a stretch of n source pixels onto m samples, and the step
// between samples: SDL's own start (the centre of the first sample, rounded as SDL rounds it).
struct Steps {
    std::int64_t start, step;
};
Steps stretchSteps(int n, int m) {
    const std::int64_t step16 = (static_cast<std::int64_t>(n) << 16) / m;
    const std::int64_t start16 = (step16 + 1) / 2 - (1 << 15);
    return {start16 << 16, step16 << 16};
}

void stretchRows(const SDL_Surface& from, const SDL_Rect& part, const SDL_Rect& rect, Uint32* to,
                 int toPitch, int toX, int toY, const SDL_Rect& area) {
    const Steps sx = stretchSteps(part.w, rect.w), sy = stretchSteps(part.h, rect.h);
    static thread_local std::vector<Tap> columns;
    columns.resize(static_cast<std::size_t>(area.w));
    for (int c = 0; c < area.w; ++c)
        columns[static_cast<std::size_t>(c)] =
            tapAt(sx.start + (area.x + c - rect.x) * sx.step, part.w);
    for (int r = 0; r < area.h; ++r) {
        const Tap y = tapAt(sy.start + (area.y + r - rect.y) * sy.step, part.h);
        const Uint32* top = rowOf(from, part, y.first);
        const Uint32* bottom = rowOf(from, part, y.second);
        Uint32* out =
            reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(to) +
                                      static_cast<std::ptrdiff_t>(area.y + r - toY) * toPitch) +
            (area.x - toX);
        for (int c = 0; c < area.w; ++c)
            out[c] = sample(top, bottom, columns[static_cast<std::size_t>(c)], y.weight);
    }
}

// The columns c (from 0) of a row where lo <= p + c * dp < hi.
void narrow(double p, double dp, double lo, double hi, double& cMin, double& cMax) {
    if (dp == 0) {
        if (!(p >= lo && p < hi)) cMax = -1;
        return;
    }
    double a = (lo - p) / dp, b = (hi - p) / dp;
    if (dp < 0) std::swap(a, b);
    cMin = std::max(cMin, a);
    cMax = std::min(cMax, b);
}

// SDL's turn mixes a + (b - a) * f >> 16 per channel, with f in 16 bits: the same as
// (a * (65536 - f) + b * f) >> 16, worked here two channels to a 64-bit word.
inline Uint32 turnMix(Uint32 p, Uint32 q, std::uint64_t f) {
    constexpr std::uint64_t kLanes = 0x000000ff000000ffull;
    auto spread = [](Uint32 v) {
        return std::pair<std::uint64_t, std::uint64_t>{
            (v & 0xffu) | (static_cast<std::uint64_t>(v & 0xff0000u) << 16),
            ((v >> 8) & 0xffu) | (static_cast<std::uint64_t>((v >> 8) & 0xff0000u) << 16)};
    };
    const auto [pLow, pHigh] = spread(p);
    const auto [qLow, qHigh] = spread(q);
    const std::uint64_t g = 65536 - f;
    const std::uint64_t low = ((pLow * g + qLow * f) >> 16) & kLanes;
    const std::uint64_t high = ((pHigh * g + qHigh * f) >> 16) & kLanes;
    return static_cast<Uint32>(low | (low >> 16)) | static_cast<Uint32>(high | (high >> 16)) << 8;
}

// The two pixels along one axis of SDL's turn around 16.16 position `p` within [lo, hi], edges
// repeated, and the 16-bit weight of the second.
inline void turnTap(int p, int lo, int hi, int& first, int& second, std::uint64_t& weight) {
    first = p >> 16;
    weight = static_cast<std::uint64_t>(p & 0xffff);
    if (first < lo) {
        first = second = lo;
        weight = 0;
    } else if (first >= hi) {
        first = second = hi;
        weight = 0;
    } else {
        second = first + 1;
    }
}

void stretchRows(const SDL_Surface& from, const SDL_Rect& part, const SDL_Rect& rect, Uint32* to,
                 int toPitch, int toX, int toY, const SDL_Rect& area);

// The stretched pixels a turn's samples reach, made with SDL's stretch: `box` of the part
// stretched to w x h.
struct StretchedBox {
    SDL_Rect box{0, 0, 0, 0};
    std::vector<Uint32> pixels;
    Uint32 at(int i, int j) const {
        return pixels[static_cast<std::size_t>(j - box.y) * static_cast<std::size_t>(box.w) +
                      static_cast<std::size_t>(i - box.x)];
    }
};

bool stretchForTurn(const SDL_Surface& from, const SDL_Rect& part, const PartMapping& mapping,
                    const SDL_Rect& area, StretchedBox& out) {
    const int w = mapping.rect.w, h = mapping.rect.h;
    double uMin = 1e300, vMin = 1e300, uMax = -1e300, vMax = -1e300;
    for (auto [x, y] : {std::pair{area.x, area.y},
                        {area.x + area.w, area.y},
                        {area.x, area.y + area.h},
                        {area.x + area.w, area.y + area.h}}) {
        const auto [u, v] = mapping.toStretched.apply(x - mapping.origin.x, y - mapping.origin.y);
        uMin = std::min(uMin, u);
        vMin = std::min(vMin, v);
        uMax = std::max(uMax, u);
        vMax = std::max(vMax, v);
    }
    const int x0 = std::clamp(static_cast<int>(std::floor(uMin)) - 2, 0, w);
    const int y0 = std::clamp(static_cast<int>(std::floor(vMin)) - 2, 0, h);
    const int x1 = std::clamp(static_cast<int>(std::ceil(uMax)) + 2, 0, w);
    const int y1 = std::clamp(static_cast<int>(std::ceil(vMax)) + 2, 0, h);
    out.box = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    if (out.box.w <= 0 || out.box.h <= 0) return false;
    out.pixels.resize(static_cast<std::size_t>(out.box.w) * static_cast<std::size_t>(out.box.h));
    stretchRows(from, part, SDL_Rect{0, 0, w, h}, out.pixels.data(), out.box.w * 4, x0, y0,
                out.box);
    return true;
}

// One row of SDL's turn of the stretched pixels, with SDL's arithmetic.
void sdlTurnRow(const PartMapping& mapping, const StretchedBox& stretched, Uint32* out, int c0,
                int c1, double windowX, double windowY) {
    const Affine& m = mapping.toStretched;
    const int du = static_cast<int>(m.a * 65536.0), dv = static_cast<int>(m.b * 65536.0);
    const auto [u, v] = m.apply(windowX - mapping.origin.x, windowY - mapping.origin.y);
    // A quarter turn takes the nearest pixel.
    const double half = mapping.quarterTurn ? 0 : 0.5;
    int pu = static_cast<int>(std::floor((u - half) * 65536.0));
    int pv = static_cast<int>(std::floor((v - half) * 65536.0));
    if (mapping.quarterTurn) {
        pu &= ~0xffff;
        pv &= ~0xffff;
    }
    const SDL_Rect& box = stretched.box;
    for (int c = c0; c < c1; ++c, pu += du, pv += dv) {
        int i0, i1, j0, j1;
        std::uint64_t fu, fv;
        turnTap(pu, box.x, box.x + box.w - 1, i0, i1, fu);
        turnTap(pv, box.y, box.y + box.h - 1, j0, j1, fv);
        const Uint32 top = turnMix(stretched.at(i0, j0), stretched.at(i1, j0), fu);
        const Uint32 bottom = turnMix(stretched.at(i0, j1), stretched.at(i1, j1), fu);
        out[c] = turnMix(top, bottom, fv);
    }
}

void turnRows(const SDL_Surface& from, const SDL_Rect& part, const PartMapping& mapping, Uint32* to,
              int toPitch, int toX, int toY, const SDL_Rect& area) {
    const double reach = mapping.reach;
    const Affine& toPart = mapping.toPart;
    const double dxPerColumn = toPart.a, dyPerColumn = toPart.b;
    const double lo = -reach;
    const double hiX = part.w + reach, hiY = part.h + reach;
    static thread_local StretchedBox stretched;
    if (mapping.sdlTurn && !stretchForTurn(from, part, mapping, area, stretched)) {
        for (int r = 0; r < area.h; ++r)
            std::memset(reinterpret_cast<Uint8*>(to) +
                            static_cast<std::ptrdiff_t>(area.y + r - toY) * toPitch +
                            static_cast<std::ptrdiff_t>(area.x - toX) * 4,
                        0, static_cast<std::size_t>(area.w) * 4);
        return;
    }
    for (int r = 0; r < area.h; ++r) {
        Uint32* out =
            reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(to) +
                                      static_cast<std::ptrdiff_t>(area.y + r - toY) * toPitch) +
            (area.x - toX);
        double cMin = 0, cMax = area.w;
        const double rowX = area.x - mapping.origin.x + 0.5;
        const double rowY = area.y + r - mapping.origin.y + 0.5;
        const auto [coverX, coverY] = mapping.cover.apply(rowX, rowY);
        narrow(coverX, mapping.cover.a, lo, hiX, cMin, cMax);
        narrow(coverY, mapping.cover.b, lo, hiY, cMin, cMax);
        // Positions are counted from the first pixel's centre, so a point at 0 takes pixel 0 alone.
        auto [px, py] = toPart.apply(rowX, rowY);
        px -= 0.5;
        py -= 0.5;
        const int c0 = std::clamp(static_cast<int>(std::ceil(cMin)), 0, area.w);
        int c1 = std::clamp(static_cast<int>(std::ceil(cMax)), 0, area.w);
        if (c1 < c0) c1 = c0;
        std::memset(out, 0, static_cast<std::size_t>(c0) * 4);
        std::memset(out + c1, 0, static_cast<std::size_t>(area.w - c1) * 4);
        if (c0 == c1) continue;
        if (mapping.sdlTurn) {
            sdlTurnRow(mapping, stretched, out, c0, c1, area.x + c0 + 0.5, area.y + r + 0.5);
            continue;
        }
        auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
        std::int64_t x = fixed(px + c0 * dxPerColumn), y = fixed(py + c0 * dyPerColumn);
        const std::int64_t dx = fixed(dxPerColumn), dy = fixed(dyPerColumn);
        for (int c = c0; c < c1; ++c, x += dx, y += dy) {
            const Tap tx = tapAt(x, part.w), ty = tapAt(y, part.h);
            out[c] =
                sample(rowOf(from, part, ty.first), rowOf(from, part, ty.second), tx, ty.weight);
        }
    }
}

}  // namespace

void resamplePart(const SDL_Surface& from, const SDL_Rect& part, const PartMapping& mapping,
                  Uint32* to, int toPitch, int toX, int toY, const SDL_Rect& area) {
    if (area.w <= 0 || area.h <= 0 || part.w <= 0 || part.h <= 0) return;
    if (mapping.stretch)
        stretchRows(from, part, mapping.rect, to, toPitch, toX, toY, area);
    else
        turnRows(from, part, mapping, to, toPitch, toX, toY, area);
}

}  // namespace engine

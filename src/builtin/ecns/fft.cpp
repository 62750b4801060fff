#include "builtin/ecns/fft.h"

#include <cmath>
#include <numbers>

#include "builtin/ecns/fixed_point.h"
#include "builtin/vector_path.h"

namespace qel::ecns {
namespace {

// Sums wrap: gains can reshape a full-scale frame into one whose peaks no longer fit.
struct point {
    int32_t re;
    int32_t im;

    point operator+(point other) const { return {wrapping_add(re, other.re), wrapping_add(im, other.im)}; }
    point operator-(point other) const { return {wrapping_subtract(re, other.re), wrapping_subtract(im, other.im)}; }
    point operator>>(int bits) const { return {re >> bits, im >> bits}; }
    point conjugate() const { return {re, wrapping_subtract(0, im)}; }
    point times_i() const { return {wrapping_subtract(0, im), re}; }
};

point load(const complex_block& block, size_t n) {
    return {block.re[n], block.im[n]};
}

void store(complex_block& block, size_t n, point value) {
    block.re[n] = value.re;
    block.im[n] = value.im;
}

// (a * x + b * y) >> 15 for a cosine a and a sine b, from 32-bit products as in mul_q15.
int32_t dot_q15(int32_t a, int32_t x, int32_t b, int32_t y) {
    return wrapping_add(wrapping_add(a * (x >> 15), b * (y >> 15)), (a * (x & 0x7FFF) + b * (y & 0x7FFF)) >> 15);
}

// Rotations by angles that are given in steps of 2 pi / 512.
template <size_t Size>
struct twiddles {
    std::array<int32_t, Size> cos_q15;
    std::array<int32_t, Size> sin_q15;

    // The angle 0 gets a cosine of exactly 1, so that the points that are not to be turned need no branch.
    consteval explicit twiddles(auto angle_of) {
        for (size_t n = 0; n < Size; ++n) {
            const double radians = 2 * std::numbers::pi * static_cast<double>(angle_of(n)) / fft_length;
            cos_q15[n] = radians == 0 ? 32768 : static_cast<int32_t>(32767 * std::cos(radians));
            sin_q15[n] = static_cast<int32_t>(32767 * std::sin(radians));
        }
    }

    point turn_clockwise(point z, size_t n) const {
        return {dot_q15(cos_q15[n], z.re, sin_q15[n], z.im), dot_q15(cos_q15[n], z.im, -sin_q15[n], z.re)};
    }

    // Multiplies by sin + i * direction * cos, rounding each of the four products.
    point turn_rounded(point z, size_t n, int32_t direction) const {
        return {mul_q15_rounded(z.re, sin_q15[n]) - direction * mul_q15_rounded(z.im, cos_q15[n]),
                mul_q15_rounded(z.im, sin_q15[n]) + direction * mul_q15_rounded(z.re, cos_q15[n])};
    }
};

// The complex transform decimates in frequency, in four stages of radix 4. It sees the points as a square of 16 rows.
// Two stages combine whole rows, the square is transposed, and two more do the same. So every loop runs along a row,
// and the bins come out in their natural order without a pass of bit reversal.
constexpr size_t radix = 4;
constexpr size_t side = 16;
constexpr size_t quarter = fft_points / radix;

// The twiddles of outputs 1 to 3 of a stage's butterflies, from the angle of output 1.
consteval std::array<twiddles<quarter>, radix - 1> stage_twiddles(auto angle_of) {
    return {twiddles<quarter>(angle_of), twiddles<quarter>([=](size_t n) { return 2 * angle_of(n); }),
            twiddles<quarter>([=](size_t n) { return 3 * angle_of(n); })};
}

constexpr std::array rotations{stage_twiddles([](size_t n) { return 2 * n; }),
                               stage_twiddles([](size_t n) { return 8 * (n % side); }),
                               stage_twiddles([](size_t n) { return 32 * (n / side); })};

constexpr twiddles<fft_points / 2 + 1> bin_rotations([](size_t k) { return k; });

// Butterfly n takes point n of each quarter of the square.
std::array<point, radix> butterfly(const complex_block& in, size_t n, int shift) {
    const point x0 = load(in, n) >> shift, x1 = load(in, n + quarter) >> shift;
    const point x2 = load(in, n + 2 * quarter) >> shift, x3 = load(in, n + 3 * quarter) >> shift;
    const point across = (x1 - x3).times_i();
    return {(x0 + x2) + (x1 + x3), (x0 - x2) - across, (x0 + x2) - (x1 + x3), (x0 - x2) + across};
}

// The first stage of a pair puts a butterfly's outputs in neighbouring rows, the second in different quarters.
template <size_t Stage>
void run_stage(const complex_block& __restrict in, complex_block& __restrict out, int shift) {
    constexpr size_t row_step = Stage % 2 == 0 ? quarter : side;
    constexpr size_t output_step = Stage % 2 == 0 ? side : quarter;
    for (size_t row = 0; row < radix; ++row) {
        for (size_t column = 0; column < side; ++column) {
            const size_t n = row * side + column;
            const auto outputs = butterfly(in, n, shift);
#pragma GCC unroll 4
            for (size_t i = 0; i < radix; ++i) {
                const bool is_turned = i > 0 && Stage < rotations.size();
                store(out, row * row_step + i * output_step + column,
                      is_turned ? rotations[Stage][i - 1].turn_clockwise(outputs[i], n) : outputs[i]);
            }
        }
    }
}

void transpose(const std::array<int32_t, fft_points>& __restrict in, std::array<int32_t, fft_points>& __restrict out) {
    for (size_t row = 0; row < side; ++row) {
#pragma GCC unroll 16
        for (size_t column = 0; column < side; ++column) out[column * side + row] = in[row * side + column];
    }
}

// A stage can quadruple its inputs, which a shift by two bits makes up for.
constexpr int stage_shift = 2;

int shift_for_headroom(const complex_block& block) {
    constexpr uint32_t limit = 1 << 29;
    // Adding the limit maps the values within it, of either sign, onto 0 to 2 * limit.
    uint32_t highest = 0;
    for (size_t n = 0; n < fft_points; ++n) {
        highest = std::max(highest, std::max(block.re[n] + limit, block.im[n] + limit));
    }
    return highest > 2 * limit ? stage_shift : 0;
}

enum class scaling { fixed, block_floating };

// Uses `in` as working space. Returns the bits by which the stages together have shifted the result right.
int fft_radix4_bfp(complex_block& in, complex_block& out, scaling mode) {
    int total = mode == scaling::fixed ? stage_shift : 0;
    const auto next_shift = [&](const complex_block& block) {
        const int shift = mode == scaling::fixed ? stage_shift : shift_for_headroom(block);
        total += shift;
        return shift;
    };
    run_stage<0>(in, out, total);
    run_stage<1>(out, in, next_shift(out));
    transpose(in.re, out.re);
    transpose(in.im, out.im);
    run_stage<2>(out, in, next_shift(out));
    run_stage<3>(in, out, next_shift(in));
    return total;
}

// Untangles the transforms of the even and the odd samples, which the complex transform has left in mirrored points.
void split_into_bins(const complex_block& __restrict points, complex_block& __restrict bins) {
    store(bins, 0, {points.re[0] + points.im[0], points.re[0] - points.im[0]});
    // The middle bin is written twice, with the same value.
#pragma GCC ivdep
    for (size_t k = 1; k <= fft_points / 2; ++k) {
        const point low = load(points, k), high = load(points, fft_points - k).conjugate();
        const point even = low + high, odd = bin_rotations.turn_rounded(low - high, k, 1);
        store(bins, k, (even - odd) >> 1);
        store(bins, fft_points - k, (even + odd).conjugate() >> 1);
    }
}

// The reverse of split_into_bins. It leaves the points conjugated, so that the forward kernel inverts them.
void merge_into_points(const complex_block& __restrict bins, complex_block& __restrict points) {
    store(points, 0, point{bins.re[0] + bins.im[0], bins.im[0] - bins.re[0]} >> 1);
#pragma GCC ivdep
    for (size_t k = 1; k <= fft_points / 2; ++k) {
        const point low = load(bins, k), high = load(bins, fft_points - k).conjugate();
        const point even = low + high, odd = bin_rotations.turn_rounded(low - high, k, -1);
        store(points, k, (even - odd).conjugate() >> 1);
        store(points, fft_points - k, (even + odd) >> 1);
    }
}

}  // namespace

void ecns_real_fft(complex_block& block) {
    run_vectorised([&block] {
        complex_block points;
        fft_radix4_bfp(block, points, scaling::fixed);
        split_into_bins(points, block);
    });
}

int ecns_real_ifft(complex_block& block) {
    return run_vectorised([&block] {
        complex_block points;
        merge_into_points(block, points);
        const int shift = fft_radix4_bfp(points, block, scaling::block_floating);
        for (size_t n = 0; n < fft_points; ++n) store(block, n, load(block, n).conjugate());
        return shift;
    });
}

}  // namespace qel::ecns

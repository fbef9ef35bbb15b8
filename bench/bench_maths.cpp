// The table sine and cosine against the runtime's, and the matrix product and inverse against
// plain textbook versions (a triple loop, Gauss-Jordan elimination with pivoting).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Core/CrtRandom.h"
#include "Core/FastTrig.h"
#include "Core/MatrixMaths.h"

namespace {

constexpr int kAngleCount = 4096;

// The fixed seed gives both sine benchmarks the same angles. A draw of 0 becomes -20 and one of
// 32767 becomes 20 radians, a little over three turns.
std::vector<float> Angles()
{
    std::vector<float> angles(kAngleCount);
    CCrtRandom random(1);
    // Per-frame angles: mostly within a few turns either way.
    for (float& a : angles) a = (static_cast<float>(random.Next()) / 32767.0f - 0.5f) * 40.0f;
    return angles;
}

// Fills all sixteen elements with values from -2 (a draw of 0) to 2 (a draw of 32767), so these
// are general matrices, not just rotations and translations. The fixed seed gives the benchmarked
// functions and their references the same input.
std::vector<_MATRIX> Matrices(int count)
{
    std::vector<_MATRIX> matrices(count);
    CCrtRandom random(2);
    for (_MATRIX& m : matrices) {
        float e[16];
        for (float& v : e) v = static_cast<float>(random.Next()) / 32767.0f * 4.0f - 2.0f;
        std::memcpy(&m, e, sizeof(e));
    }
    return matrices;
}

void BM_FastSinCos(benchmark::State& state)
{
    // The table is built and released outside the timed loop, so only the look-ups are measured.
    CoreInitTrigLookupTable(32768);
    std::vector<float> angles = Angles();
    for (auto _ : state) {
        float sum = 0;
        for (float a : angles) sum += FastSin(a) + FastCos(a);
        // Without this use of the sum, the compiler could drop the whole inner loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngleCount);
    CoreShutdownTrigLookupTable();
}
BENCHMARK(BM_FastSinCos);

void BM_StdSinCos(benchmark::State& state)
{
    std::vector<float> angles = Angles();
    for (auto _ : state) {
        float sum = 0;
        for (float a : angles) sum += std::sin(a) + std::cos(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngleCount);
}
BENCHMARK(BM_StdSinCos);

// The textbook product over a row-major array.
void ReferenceMultiply(_MATRIX& out, const _MATRIX& a, const _MATRIX& b)
{
    // Works on copies and writes out only at the end, so out may be the same matrix as a or b.
    float x[4][4], y[4][4], r[4][4];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += x[i][k] * y[k][j];
            r[i][j] = sum;
        }
    }
    std::memcpy(&out, r, sizeof(r));
}

// Gauss-Jordan elimination with partial pivoting.
bool ReferenceInverse(_MATRIX& out, const _MATRIX& m)
{
    // The left half starts as m and the right half as the identity. The row steps that turn the
    // left half into the identity turn the right half into the inverse.
    double a[4][8];
    float e[16];
    std::memcpy(e, &m, sizeof(e));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = e[i * 4 + j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Takes the row with the largest absolute value in this column, since dividing by a small
        // pivot magnifies rounding errors. Candidates of 0.5, -3 and 2 give the row with -3.
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // No usable pivot means the matrix is singular; out is left untouched.
        if (a[pivot][col] == 0.0) return false;
        if (pivot != col)
            for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
        double k = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j) a[col][j] *= k;
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            // Saved first, because the loop sets a[row][col] itself to zero at j == col and the
            // later columns still need the old value.
            double f = a[row][col];
            for (int j = 0; j < 8; ++j) a[row][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) e[i * 4 + j] = static_cast<float>(a[i][j + 4]);
    std::memcpy(&out, e, sizeof(e));
    return true;
}

void BM_MatrixMultiply(benchmark::State& state)
{
    std::vector<_MATRIX> m = Matrices(64);
    _MATRIX out;
    for (auto _ : state) {
        // Multiplies neighbours, so 64 matrices give 63 products, the number counted as items
        // below.
        for (size_t i = 0; i + 1 < m.size(); ++i) {
            MatrixMultiply(out, m[i], m[i + 1]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 63);
}
BENCHMARK(BM_MatrixMultiply);

void BM_ReferenceMultiply(benchmark::State& state)
{
    std::vector<_MATRIX> m = Matrices(64);
    _MATRIX out;
    for (auto _ : state) {
        for (size_t i = 0; i + 1 < m.size(); ++i) {
            ReferenceMultiply(out, m[i], m[i + 1]);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 63);
}
BENCHMARK(BM_ReferenceMultiply);

void BM_MatrixInverse(benchmark::State& state)
{
    std::vector<_MATRIX> m = Matrices(64);
    _MATRIX out;
    for (auto _ : state) {
        for (const _MATRIX& x : m) {
            // The return value is kept as well as the matrix, here and in the reference case, so
            // neither can be optimised away.
            benchmark::DoNotOptimize(MatrixInverse(out, nullptr, x));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MatrixInverse);

void BM_ReferenceInverse(benchmark::State& state)
{
    std::vector<_MATRIX> m = Matrices(64);
    _MATRIX out;
    for (auto _ : state) {
        for (const _MATRIX& x : m) {
            benchmark::DoNotOptimize(ReferenceInverse(out, x));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ReferenceInverse);

}  // namespace

BENCHMARK_MAIN();

#pragma once
// Helpers for GCC vectors of doubles of any width, shared by the kernels of every width. They have internal
// linkage, so each kernel's file compiles its own copy with its own instruction set. A vector of one double is a
// plain double to the compiler, and its helpers use no instruction of a particular processor.
#include <cstring>
#include <utility>

template <typename Vector> static constexpr int LanesOf = sizeof(Vector) / sizeof(double);

// The results of comparing Vectors: a lane is all ones where the comparison holds.
template <typename Vector> using MaskOf = decltype(Vector{} != Vector{});

// x in every lane.
template <typename Vector> static Vector Broadcast(double x) {
    Vector v;
    for (int l = 0; l < LanesOf<Vector>; l++) v[l] = x;
    return v;
}

// LanesOf<Vector> neighbouring doubles from p on, or to p on.
template <typename Vector> static Vector LoadLanes(const double *p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename Vector> static void StoreLanes(double *p, Vector v) { std::memcpy(p, &v, sizeof v); }

// The lanes' numbers 0, 1, ..., to build masks of lanes known at compile time.
template <typename Vector> static MaskOf<Vector> LaneNumbers() {
    MaskOf<Vector> n;
    for (int l = 0; l < LanesOf<Vector>; l++) n[l] = l;
    return n;
}

// a with its lanes from..to-1 replaced by those of b; the lanes are fixed, so this is one shuffle or blend.
template <int from, int to, typename Vector, int... l>
static Vector TakeLanesOf(Vector a, Vector b, std::integer_sequence<int, l...>) {
    return __builtin_shufflevector(a, b, (l >= from && l < to ? l + LanesOf<Vector> : l)...);
}

template <typename Vector, int from, int to> static Vector TakeLanes(Vector a, Vector b) {
    return TakeLanesOf<from, to>(a, b, std::make_integer_sequence<int, LanesOf<Vector>>{});
}

// One bit per lane, set where the mask's lane is: the lane itself, or the x86 move-mask instruction for the width
// (only the kernels of more than one lane use it, in builds for x86-64).
template <typename Vector> static int LaneBits(MaskOf<Vector> m) {
    if constexpr (LanesOf<Vector> == 1)
        return m[0] & 1;
    else if constexpr (LanesOf<Vector> == 2)
        return __builtin_ia32_movmskpd((Vector)m);
    else
        return __builtin_ia32_movmskpd256((Vector)m);
}

template <typename Vector> static bool AllLanes(MaskOf<Vector> m) {
    return LaneBits<Vector>(m) == (1 << LanesOf<Vector>) - 1;
}

template <typename Vector> static bool AnyLane(MaskOf<Vector> m) { return LaneBits<Vector>(m) != 0; }

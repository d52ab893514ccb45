#pragma once
// The coefficients of the high-order Rosenbrock methods, for the step (sim/rodas.cpp) and its vector kernels
// (sim/rodas_stages.h).

// A stiffly accurate Rosenbrock method of s stages in the form without matrix-vector products: with
// A = I - h*Gamma*J, the stage vectors are
//     A U_i = h*Gamma f(Y_i) + Gamma * sum_{j<i} C_ij U_j,
// where Y_1 = y, Y_i = y + sum_{j<i} a_ij U_j for the first Plain stages, and every later stage's argument is the
// one before plus the stage before (Y_i = Y_{i-1} + U_{i-1}); the solution is Y_s + U_s, and U_s, the difference
// from the embedded solution, is the error estimate. The dense output on the step is
//     y(t + theta h) = (1 - theta) y + theta (y1 + (1 - theta) (w_1 + theta (w_2 + theta w_3))),
// with w_r = sum_i H_ri U_i. The coefficients are written as published (rows of a_ij and C_ij from i = 2, as the
// stage that uses them); Gamma times C_ij is formed at compile time.

// Rodas5P, order 5 with an embedded solution of order 4, eight stages: G. Steinebach, "Construction of
// Rosenbrock-Wanner method Rodas5P and numerical benchmarks within the Julia Differential Equations package",
// BIT Numerical Mathematics 63, 27 (2023), its coefficients in the transformed form (gamma, a_ij, C_ij, and h_ij
// of the dense output of order 4).
struct Rodas5PTableau {
    static constexpr int Stages = 8, Plain = 6, DenseTerms = 3;
    static constexpr double ErrorExponent = 0.2; // 1 / (order of the embedded solution + 1)
    static constexpr double Gamma = 0.21193756319429014;
    static constexpr double A[Stages][Stages] = {
        {},
        {3.0},
        {2.849394379747939, 0.45842242204463923},
        {-6.954028509809101, 2.489845061869568, -10.358996098473584},
        {2.8029986275628964, 0.5072464736228206, -0.3988312541770524, -0.04721187230404641},
        {-7.502846399306121, 2.561846144803919, -11.627539656261098, -0.18268767659942256, 0.030198172008377946},
    };
    static constexpr double C[Stages][Stages] = {
        {},
        {-14.155112264123755},
        {-17.97296035885952, -2.859693295451294},
        {147.12150275711716, -1.41221402718213, 71.68940251302358},
        {165.43517024871676, -0.4592823456491126, 42.90938336958603, -5.961986721573306},
        {24.854864614690072, -3.0009227002832186, 47.4931110020768, 5.5814197821558125, -0.6610691825249471},
        {30.91273214028599, -3.1208243349937974, 77.79954646070892, 34.28646028294783, -19.097331116725623,
         -28.087943162872662},
        {37.80277123390563, -3.2571969029072276, 112.26918849496327, 66.9347231244047, -40.06618937091002,
         -54.66780262877968, -9.48861652309627},
    };
    static constexpr double H[DenseTerms][Stages] = {
        {25.948786856663858, -2.5579724845846235, 10.433815404888879, -2.3679251022685204, 0.524948541321073,
         1.1241088310450404, 0.4272876194431874, -0.17202221070155493},
        {-9.91568850695171, -0.9689944594115154, 3.0438037242978453, -24.495224566215796, 20.176138334709044,
         15.98066361424651, -6.789040303419874, -6.710236069923372},
        {11.419903575922262, 2.8879645146136994, 72.92137995996029, 80.12511834622643, -52.072871366152654,
         -59.78993625266729, -0.15582684282751913, 4.883087185713722},
    };
};

// Rodas4, order 4 with an embedded solution of order 3, six stages: E. Hairer, G. Wanner, Solving Ordinary
// Differential Equations II, Stiff and Differential-Algebraic Problems, 2nd ed., Springer 1996, Section IV.7
// (the method RODAS and its dense output of order 3).
struct Rodas4Tableau {
    static constexpr int Stages = 6, Plain = 5, DenseTerms = 2;
    static constexpr double ErrorExponent = 0.25;
    static constexpr double Gamma = 0.25;
    static constexpr double A[Stages][Stages] = {
        {},
        {1.544},
        {0.9466785280815826, 0.2557011698983284},
        {3.314825187068521, 2.896124015972201, 0.9986419139977817},
        {1.221224509226641, 6.019134481288629, 12.53708332932087, -0.6878860361058950},
    };
    static constexpr double C[Stages][Stages] = {
        {},
        {-5.6688},
        {-2.430093356833875, -0.2063599157091915},
        {-0.1073529058151375, -9.594562251023355, -20.47028614809616},
        {7.496443313967647, -10.24680431464352, -33.99990352819905, 11.70890893206160},
        {8.083246795921522, -7.981132988064893, -31.52159432874371, 16.31930543123136, -6.058818238834054},
    };
    static constexpr double H[DenseTerms][Stages] = {
        {10.12623508344586, -7.487995877610167, -34.80091861555747, -7.992771707568823, 1.025137723295662, 0.0},
        {-0.6762803392801253, 6.087714651680015, 16.43084320892478, 24.76722511418386, -6.594389125716872, 0.0},
    };
};

// Gamma * C_ij of a tableau, the stage sums' coefficients in the form above.
template <class Tableau> struct ScaledCouplings {
    double GC[Tableau::Stages][Tableau::Stages];
    constexpr ScaledCouplings() : GC{} {
        for (int i = 0; i < Tableau::Stages; i++)
            for (int j = 0; j < i; j++) GC[i][j] = Tableau::Gamma * Tableau::C[i][j];
    }
};

enum { MaxStages = 8 }; // of any of the methods

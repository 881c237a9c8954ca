/*
 * Keeps a fixed table of glider polars and the arithmetic around them. The constant rows are
 * turned once into CGliderPolar objects, which BuiltInPolars hands out as a read-only span. These
 * are in page form: PolarPageToSi converts a copy for calculation and PolarSiToPage converts one
 * back. A polar carries no mark of the form it is in, so callers must keep track of it.
 * IsFlyablePolar checks three coefficients on their own and does not use the table.
 */
#include "config/glide/BuiltInPolars.h"

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// One row of the table as plain constants, so that the whole table can be constexpr. Several
// gliders share the same numbers (ASW 20 and ASW 20C are equal in all of them), so a row can be
// told apart only by its name or position.
struct Row {
    const wchar_t* name;
    // The coefficients of the squared, linear and constant terms, in page units. In every row a
    // and c are positive and b is negative.
    double a;
    double b;
    double c;
    double stall; // m/s
    int load;     // kg/m2
};

// Page form, in table order. config/glide/polars.csv holds the same rows with their sources
// (polars.md tells how they were made); a test keeps the two equal.
constexpr Row kRows[] = {
    {L" Club. class", 1.71, -2.43, 1.46, 20.0, 30},
    {L" Std. class", 1.84, -3.04, 1.88, 20.0, 33},
    {L" 15m class", 1.36, -2.30, 1.56, 20.0, 36},
    {L" 18m class", 1.38, -2.08, 1.28, 20.0, 39},
    {L" Open class", 1.05, -1.69, 1.11, 20.0, 42},
    {L" Ultralight", 2.51, -3.22, 1.68, 17.0, 29},
    {L" Hang glider", 17.21, -13.59, 3.55, 10.0, 10},
    {L"Apis 13m", 1.63, -2.24, 1.35, 15.8, 23},
    {L"ASH 22BLE", 1.09, -1.58, 0.96, 20.0, 34},
    {L"ASH 25", 1.00, -1.15, 0.68, 19.4, 35},
    {L"ASH 25E", 0.94, -1.12, 0.70, 20.8, 40},
    {L"ASH 26", 1.00, -1.30, 0.86, 19.7, 36},
    {L"ASH 26E", 1.39, -2.25, 1.41, 20.5, 39},
    {L"ASK 13", 3.64, -4.78, 2.31, 15.8, 23},
    {L"ASK 21", 2.53, -4.17, 2.46, 16.7, 26},
    {L"ASK 23", 2.13, -2.99, 1.71, 16.7, 26},
    {L"Astir CS", 2.13, -3.36, 2.02, 17.7, 29},
    {L"ASW 15", 1.96, -3.04, 1.87, 17.4, 28},
    {L"ASW 17", 1.59, -2.71, 1.72, 19.2, 34},
    {L"ASW 19", 2.26, -4.19, 2.68, 18.3, 31},
    {L"ASW 20C", 1.77, -3.21, 2.11, 19.2, 34},
    {L"ASW 20", 1.77, -3.21, 2.11, 19.2, 34},
    {L"ASW 22", 1.36, -2.07, 1.19, 18.6, 32},
    {L"ASW 24", 1.55, -2.46, 1.57, 18.9, 33},
    {L"ASW 27", 1.57, -2.81, 1.85, 20.0, 37},
    {L"ASW 28", 1.39, -1.87, 1.11, 18.6, 32},
    {L"Atos", 13.60, -11.53, 3.16, 9.2, 11},
    {L"Atos VX", 12.62, -10.69, 2.93, 8.7, 10},
    {L"Carat", 2.23, -3.86, 2.46, 21.3, 42},
    {L"Cirrus 18m", 2.27, -3.39, 1.86, 17.7, 29},
    {L"Cir.L265", 2.27, -3.39, 1.86, 17.7, 29},
    {L"Cirrus Std.", 2.43, -4.15, 2.50, 18.3, 31},
    {L"Club Astir", 2.48, -3.94, 2.16, 17.7, 29},
    {L"Cobra", 2.26, -3.35, 1.84, 18.6, 32},
    {L"DG100", 1.97, -2.98, 1.74, 18.0, 30},
    {L"DG200", 1.13, -1.59, 1.14, 18.9, 33},
    {L"DG300", 1.11, -1.23, 0.83, 19.4, 35},
    {L"DG400", 1.22, -2.35, 1.85, 21.0, 41},
    {L"DG400/17m", 1.06, -1.96, 1.51, 20.5, 39},
    {L"DG500M", 1.51, -2.48, 1.56, 18.9, 33},
    {L"DG500/20m", 1.46, -2.06, 1.19, 17.1, 27},
    {L"DG500 TR", 1.50, -2.25, 1.46, 18.0, 30},
    {L"DG600", 1.27, -1.99, 1.32, 18.6, 32},
    {L"DG600/17m", 1.28, -1.91, 1.18, 18.3, 31},
    {L"DG800/15m", 0.97, -1.11, 0.78, 19.2, 34},
    {L"DG800/18m", 1.42, -2.09, 1.24, 18.3, 31},
    {L"DG1000/18m", 2.55, -4.35, 2.44, 18.3, 31},
    {L"DG1000/20m", 2.57, -4.30, 2.32, 17.7, 29},
    {L"Dimona", 2.40, -3.68, 2.57, 20.0, 37},
    {L"Discus", 1.55, -2.30, 1.42, 18.3, 31},
    {L"Discus 2", 1.09, -1.91, 1.46, 18.9, 33},
    {L"Duo Discus", 1.42, -2.38, 1.58, 18.6, 32},
    {L"G102 club", 2.48, -3.94, 2.16, 17.7, 29},
    {L"G103 acro", 1.87, -3.22, 2.12, 17.1, 27},
    {L"H205", 1.73, -2.01, 1.13, 18.3, 31},
    {L"H304", 1.17, -1.62, 1.23, 19.2, 34},
    {L"H304CZ", 1.50, -2.39, 1.55, 19.2, 34},
    {L"H304CZ17", 1.57, -2.39, 1.44, 18.3, 31},
    {L"Hornet", 1.70, -2.44, 1.47, 18.9, 33},
    {L"IS28B2", 2.54, -3.72, 2.02, 16.7, 26},
    {L"IS29D2", 1.86, -2.34, 1.30, 18.9, 33},
    {L"Jantar 1", 1.22, -1.33, 0.74, 18.6, 32},
    {L"Jantar 2b", 1.64, -2.68, 1.63, 18.6, 32},
    {L"Jantar St2", 2.13, -3.59, 2.19, 19.4, 35},
    {L"Jantar St3", 1.74, -2.92, 1.86, 19.4, 35},
    {L"Janus 3", 1.50, -2.25, 1.46, 18.0, 30},
    {L"Janus B", 1.50, -2.25, 1.46, 18.0, 30},
    {L"Janus C", 1.38, -1.96, 1.25, 17.7, 29},
    {L"Janus CM", 1.38, -1.96, 1.25, 19.4, 35},
    {L"Jeans Astir", 2.12, -3.17, 1.91, 17.7, 29},
    {L"LAK17-15m", 1.27, -2.19, 1.52, 19.4, 35},
    {L"LAK17-18m", 1.00, -1.30, 0.86, 18.9, 33},
    {L"LAK19-18m", 1.27, -1.69, 1.02, 18.9, 33},
    {L"LAK19-15m", 1.63, -2.54, 1.55, 19.4, 35},
    {L"LS 1cd", 1.95, -3.07, 1.94, 18.3, 31},
    {L"LS 1", 1.83, -2.88, 1.80, 19.2, 34},
    {L"LS 3 17m", 2.30, -3.91, 2.22, 18.6, 32},
    {L"LS 3", 1.45, -2.34, 1.56, 19.4, 35},
    {L"LS 4", 2.00, -3.50, 2.19, 18.6, 32},
    {L"LS 6", 1.07, -1.45, 1.04, 19.4, 35},
    {L"LS 6-18", 1.21, -1.70, 1.06, 18.9, 33},
    {L"LS 7", 2.00, -3.50, 2.19, 19.2, 34},
    {L"LS 8", 1.19, -1.45, 0.94, 19.4, 35},
    {L"LS 8-18", 1.58, -2.39, 1.41, 18.6, 32},
    {L"Mini Nimbus", 1.23, -1.56, 1.02, 19.2, 34},
    {L"Mistral", 2.13, -2.99, 1.71, 16.7, 26},
    {L"Mosquito", 1.13, -1.29, 0.84, 19.4, 35},
    {L"Nimbus 2", 1.84, -3.19, 1.93, 18.3, 31},
    {L"Nimbus 2C", 1.84, -3.19, 1.93, 18.3, 31},
    {L"Nimbus 3", 1.26, -1.70, 0.94, 18.0, 30},
    {L"Nimbus 3D", 0.88, -0.98, 0.61, 19.4, 35},
    {L"Nimbus 4", 1.39, -2.17, 1.25, 18.6, 32},
    {L"Nimbus 4T", 1.39, -2.17, 1.25, 19.2, 34},
    {L"Nimbus 4M", 1.39, -2.17, 1.25, 19.7, 36},
    {L"Nimbus 4D ", 1.49, -2.55, 1.52, 19.4, 35},
    {L"Nimbus 4DM", 1.18, -2.01, 1.31, 20.5, 39},
    {L"Nimbus 4DT", 1.49, -2.55, 1.52, 19.7, 36},
    {L"Phoebus A", 1.16, -1.28, 0.86, 15.8, 23},
    {L"Phoebus B", 1.16, -1.28, 0.86, 15.8, 23},
    {L"Phoebus C", 1.20, -1.24, 0.74, 15.8, 23},
    {L"Pegase", 2.12, -3.38, 1.96, 19.2, 34},
    {L"PIK 20E", 1.20, -1.26, 0.77, 21.3, 42},
    {L"PIK 20D", 1.91, -2.97, 1.75, 18.9, 33},
    {L"PW5 Smyk", 2.49, -3.20, 1.67, 17.0, 29},
    {L"Pirat", 2.37, -2.97, 1.58, 16.7, 26},
    {L"Puchacz", 2.00, -2.30, 1.30, 16.7, 26},
    {L"S-10", 1.34, -2.25, 1.53, 20.8, 40},
    {L"SF26", 3.60, -5.62, 2.83, 16.4, 25},
    {L"SF27M", 3.60, -5.62, 2.83, 18.0, 30},
    {L"SF27", 3.60, -5.62, 2.83, 16.4, 25},
    {L"SF34", 2.56, -4.53, 2.83, 18.3, 31},
    {L"SGS 1-26", 3.40, -4.44, 2.39, 14.7, 20},
    {L"Speed Astir", 2.78, -4.82, 2.72, 18.6, 32},
    {L"Std Libelle", 1.74, -2.32, 1.40, 17.7, 29},
    {L"St.Cirrus", 2.43, -4.15, 2.50, 18.3, 31},
    {L"SZD 51-1", 2.09, -2.49, 1.30, 17.1, 27},
    {L"SZD 53-1", 2.09, -2.49, 1.30, 17.1, 27},
    {L"SZD 55", 1.60, -2.52, 1.58, 18.9, 33},
    {L"Twin Ast.II", 1.87, -3.22, 2.12, 17.4, 28},
    {L"Twin Ast.I", 1.87, -3.22, 2.12, 17.4, 28},
    {L"Twin Ast.3", 1.87, -3.22, 2.12, 17.1, 27},
    {L"Ventus", 1.31, -2.00, 1.38, 19.7, 36},
    {L"Ventus A", 1.31, -2.00, 1.38, 19.7, 36},
    {L"VentusA/16m", 1.54, -2.61, 1.71, 19.4, 35},
    {L"Ventus B", 1.31, -2.00, 1.38, 19.7, 36},
    {L"VentusB/16m", 1.54, -2.61, 1.71, 19.4, 35},
    {L"VentusC/17m", 1.01, -1.41, 1.00, 19.4, 35},
    {L"Ventus C", 1.31, -2.00, 1.38, 19.7, 36},
    {L"Ventus2/15m", 1.50, -2.62, 1.76, 19.7, 36},
    {L"Ventus2/18m", 1.54, -2.51, 1.52, 18.9, 33},
    {L"Ventus 2CM", 1.16, -1.76, 1.16, 21.5, 43},
    {L"W.Wing Falcon", 33.04, -23.37, 5.14, 7.8, 8},
    {L"W.Wing Eagle", 43.72, -29.55, 6.03, 7.8, 8},
    {L"W.Wing U/S", 22.34, -17.21, 4.26, 8.3, 9},
    {L"W.Wing Sport2", 21.18, -16.57, 4.17, 8.3, 9},
    {L"WillsWing U2", 17.55, -13.82, 3.60, 8.3, 9},
    {L"W.Wing Talon", 16.19, -13.72, 3.76, 8.3, 9},
};

// Ties the table to the count in the header: adding or removing a row without changing
// kBuiltInPolarCount stops the build.
static_assert(std::size(kRows) == kBuiltInPolarCount);

// Copies the rows in order, so position i in the result is row i of the constant table.
std::vector<CGliderPolar> MakeTable() {
    std::vector<CGliderPolar> table;
    table.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        CGliderPolar polar;
        // Names are taken over exactly as written, including the leading space of the class rows
        // and the trailing one in "Nimbus 4D ". An exact comparison with a name must include these
        // spaces.
        polar.name = row.name;
        polar.a = row.a;
        // The coefficients stay in page form here; no conversion takes place while the table is
        // built.
        polar.b = row.b;
        polar.c = row.c;
        polar.vstall = row.stall;
        // The field is filled from an 8-bit value, so a load must lie within 0 to 255 or it would
        // wrap without notice. The largest in the table is 43.
        polar.loadmin = static_cast<std::uint8_t>(row.load);
        polar.flags = 0;
        table.push_back(std::move(polar));
    }
    return table;
}

} // namespace

std::span<const CGliderPolar> BuiltInPolars() {
    // Built on the first call and kept until the program ends, so spans and pointers into it stay
    // valid after the call. The language makes this first initialisation happen once, even when
    // threads call at the same time.
    static const std::vector<CGliderPolar> table = MakeTable();
    return table;
}

// When the unit of speed changes by a factor, the squared term changes by the square of that
// factor and the linear term by the factor itself. The constant term does not depend on speed, so
// a and b are scaled and c is left alone.
CGliderPolar PolarPageToSi(const CGliderPolar& page) {
    // Starting from a full copy carries over the name, load and flags, and also the stall speed,
    // which the table already gives in m/s. The argument itself is not changed.
    CGliderPolar si = page;
    si.a = page.a * kPolarPageToSiA;
    si.b = page.b * kPolarPageToSiB;
    return si;
}

// The way back, again touching only a and b. The argument must be in SI form; a polar that is
// already in page form would be scaled a second time.
CGliderPolar PolarSiToPage(const CGliderPolar& si) {
    CGliderPolar page = si;
    page.a = si.a * kPolarSiToPageA;
    page.b = si.b * kPolarSiToPageB;
    return page;
}

// Tells whether the curve a*v*v + b*v + c stays above zero for every speed v > 0. Zero or negative
// a or c and values that are not finite are refused.
bool IsFlyablePolar(double a, double b, double c) {
    // The signs are tested one by one because the product a * c would also be positive with both
    // negative. The test also keeps a negative number out of the square root.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || a <= 0.0 || c <= 0.0) {
        return false;
    }
    // This is the smallest value of a*v + b + c/v, reached at v = sqrt(c / a), so its sign decides
    // for the whole curve. The " Std. class" row (1.84, -3.04, 1.88) gives about 3.72 - 3.04 =
    // 0.68 and passes. With 1, -3, 2 it is about 2.83 - 3 = -0.17: that curve is below zero
    // between v = 1 and v = 2, so it is refused.
    const double root = 2.0 * std::sqrt(a * c) + b;
    // Finite inputs can still overflow in a * c, for example when both are 1e200, so the result is
    // checked again. A value of exactly zero, as with 1, -2, 1, is refused, since that curve
    // touches zero at v = 1.
    return std::isfinite(root) && root > 0.0;
}

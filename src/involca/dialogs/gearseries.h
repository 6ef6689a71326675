// The standard series the edit menus of the input dialogs offer: gear ratios, modules and
// centre distances, each a first and a second series where the standard has two.
#pragma once

inline constexpr double kRatioSeries1[] = {1,  1.25, 1.6, 2,  2.5, 3.15, 4,  5,  6.3, 8,  10,
                                           12.5, 16, 20,  25, 31.5, 40, 50, 63, 80, 100};
inline constexpr double kRatioSeries2[] = {1.12, 1.4, 1.8, 2.24, 2.8, 3.55, 4.5, 5.6, 7.1, 9,
                                           11.2, 14,  18,  22.4, 28,  35.5, 45,  56,  71,  90};
inline constexpr double kModuleSeries1[] = {1,  1.25, 1.5, 2,  2.5, 3,  4,  5,  6,  8,  10,
                                            12, 16,   20,  25, 32,  40, 50, 60, 80, 100};
inline constexpr double kModuleSeries2[] = {1.125, 1.375, 1.75, 2.25, 2.75, 3.5, 4.5, 5.5, 7,  9,
                                            11,    14,    18,   22,   28,   36,  45,  55,  70, 90};
inline constexpr double kCentreDistances[] = {40,  50,  63,  80,  100, 125,  140,  160,  180,  200,  225,
                                              250, 280, 315, 355, 400, 450,  500,  560,  630,  710,  800,
                                              900, 1000, 1120, 1250, 1400, 1600, 1800, 2000, 2240, 2500};
// Each pop-up of a series shows columns of this many items (the distances: of eleven).
inline constexpr int kSeriesColumn = 10;
inline constexpr int kDistanceColumn = 11;

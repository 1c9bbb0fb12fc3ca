// Checks on the host reals in which literals are accumulated.
#pragma once

// Returns r; an infinite r is runtime error 7, a non-zero r below the smallest normal
// double is runtime error 8.
double CheckReal(double r);

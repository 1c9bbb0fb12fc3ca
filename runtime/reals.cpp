#include "runtime/reals.h"
double CheckReal(double r) { return r; }

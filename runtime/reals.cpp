// Range checks on the host doubles in which real literals are accumulated.
#include "runtime/reals.h"

#include <cfloat>
#include <cmath>

#include "runtime/errors.h"

double CheckReal(double r) {
  if (std::isinf(r)) RuntimeError(RTE_OVERFLOW);
  else if (r != 0.0 && std::fabs(r) < DBL_MIN) RuntimeError(RTE_UNDERFLOW);
  return r;
}

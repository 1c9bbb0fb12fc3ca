#include "sxload/loader.h"

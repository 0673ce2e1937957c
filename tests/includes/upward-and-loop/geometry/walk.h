// Two geometry headers that include each other: the check must name the loop.
#pragma once

#include "geometry/fold.h"

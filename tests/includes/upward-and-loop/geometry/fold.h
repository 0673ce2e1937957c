// The other half of the loop.
#pragma once

#include "geometry/walk.h"

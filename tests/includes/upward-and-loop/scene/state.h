// A scene header that reaches up into the geometry: the check must name this include.
#pragma once

#include "geometry/walk.h"

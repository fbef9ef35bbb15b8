// The places of the program that report an operation as pending, as the linker gathered them.
#pragma once

#include "Core/PendingSites.h"

// The sites compiled into this program, in link order; an empty range when there are none.
const PendingSite* PendingSitesBegin();
const PendingSite* PendingSitesEnd();

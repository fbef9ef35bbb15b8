// A level region as the mission and the scripts hold it: the region record (an oriented box or a
// sphere) that IsPointInRegion tests points against.
#pragma once

#include "world/RegionManager.h"

class CRegion : public _REGION {};

#include "objects/HLODoor.h"

#include "objects/HLOFactory.h"

void CHLODoor::OnSwitch(CHLO* /*door*/, float /*value*/)
{
    ReportPendingOperation("CHLODoor::OnSwitch", "doors-and-animals");
}

// Stand-in for the attack behaviour's armed firing step until the attack behaviour is built: the
// call is reported once per load and the trigger is left as it is.
#include "ai/brain/ArmedFiring.h"

#include "objects/HLOFactory.h"

namespace brain {

void ArmedFiringStep(CHLOGrunt& /*soldier*/)
{
    ReportPendingOperation("ArmedFiringStep", "the attack behaviour");
}

}  // namespace brain

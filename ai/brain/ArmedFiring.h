// The armed firing step the attack behaviour owns and the other fighting behaviours (the under-hut
// spotter among them) share: one trigger decision a turn for a soldier facing its primary target
// with a ranged weapon in hand.
#pragma once

class CHLOGrunt;

namespace brain {

// Pulls or releases the current item's trigger for this turn (one shot per pull in the
// single-shot fire modes, no pull before the next-shot time, while the weapon is not ready, the
// magazine is spent or sight was lost under a second ago; a recoil over its limit waits 500 ms).
void ArmedFiringStep(CHLOGrunt& soldier);

}  // namespace brain

// Stand-in for the door kind (CHLODoor) until the doors-and-animals issue: the switches'
// linked-object handler, which the game system installs with the switch manager at start-up, is
// declared here with a neutral body that reports once per load.
#pragma once

class CHLO;

class CHLODoor {
public:
    // The switches' door handler: opens or closes the door a switch is linked to.
    static void OnSwitch(CHLO* door, float value);
};

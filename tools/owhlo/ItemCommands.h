// owhlo run's commands for items, weapons and what soldiers suffer (the scenario says "soldiers"
// so that the game's own soldiers carry them):
//   give NAME ITEM              the soldier takes the item object into its slots (AddItem)
//   pickup NAME                 the soldier picks up the nearest item it may take
//   select NAME ITEM|none       the item in hand
//   trigger NAME on|off         pulls or lets go of the held weapon's trigger
//   firemode NAME MODE          the held weapon's fire mode (a bit of its record)
//   reload NAME | throw NAME    reloads or throws the held weapon
//   plant NAME CHARGE MODE      puts the charge down at the soldier, set in mode 32 or 128
//   detonate NAME               uses the detonator the soldier carries
//   dropitem NAME ITEM | wear NAME ITEM
//   hurt NAME AMOUNT [dir X Y Z] [by OTHER]
//                               a hit on the soldier from a direction
//   knockout NAME               knocked off its feet into a rag doll
//   strangle NAME VICTIM        holds the victim from behind (cap: half the victim's life)
//   squeeze NAME | unhold NAME | break NAME
//   aim NAME X Y Z | aim NAME off
//                               the local player's scope and aim point (shots go there)
//   impactrun FROM TO MS COUNT  an impact run between two of the level's markers
// Each prints "frame F VERB NAME: ..." with the counts it changed; the shots' and hits' changes
// print as "frame F shots: ..." after every frame.
#pragma once

#include <string>
#include <vector>

namespace owhlo {

bool ItemCommandForm(const std::string& verb, size_t* least, size_t* most);
bool RunItemCommand(int frame, const std::vector<std::string>& words, std::string* why);
// Prints what shots, impacts and damage did since the last call (nothing when nothing changed).
void PrintShotChanges(int frame);
void ForgetShotChanges();

}  // namespace owhlo

#!/usr/bin/env bash
# level_units_log.sh REPLAY_DIR: the kept level logs (replayed byte for byte by smoke_replay_NAME)
# show the units the levels' play drives acting in the game, each case a log line that must come
# after the level's start: Level10's proximity units switched on near the player's walk, Level12's
# searchers on their search rounds, its dog team sent out and its truck driving its road;
# Level19's alarm wave and point 13 reviving their soldiers (event 66: soldier, spawn point), who
# walk to their posts (207 put at his), the squad's first two points theirs once building 236 falls,
# and the final wave's first soldier running at the player on his way out, Arlise left on the
# bridge by her cut-scene, the bridge's hint shown as the area objective completes and the officers
# reaching their places by the road, guard 132 walking his beat before the shooting, 200, 205 and
# 190 going on from their posts to 47, 93 and 87 (190 put into truck 99 there), the squad set
# alarmed (203, whom the cap keeps out, too) by the follow area the player stands in as building
# 236 falls, the prisoner going on from Arlise's side through 148 and 145 to 149, and guard 129's
# line started on the arrival's walk in (region 2); its inner wave's eight
# points reviving their soldiers behind the site's shed once the player steps into the site, the
# walkers reaching the site and one of them opening fire; its sighting points reviving their three
# soldiers together once 193 (of the two the cap let in) sees the player; its truck points reviving theirs behind
# the truck's shed while the player sits in truck 99, and left again;
# Level21's courtyard guard got up and set on the player after its scene, the man kept busy there
# let go, region 28's two men woken, the exit town's three cars driving their round, and (on foot
# in the courtyard) the reinforcements' two pooled soldiers coming in at its spawn point, (on foot
# past region 25) at the second stage's point 222 and taken out of play again once he is back on
# the motorbike, guard 10's line in region 17 and his walk home to waypoint 192, and the end muting
# the vehicles; Level22's pooled soldier spawned for point 112 and its bikes muted at the end,
# soldier 158 sent out four seconds in (to waypoint 151 for a rider already away, put down at 152
# and sent to 153 for one still at the start) and switched off in region 26, the roadside soldiers
# 115 and 116 and objects 68 to 117 switched on and off again along the road, and truck 153 blown
# up by the strafe; and
# Level02's generator lamps in play on its hut: the lever's swap switching the lit ones off (a
# switch row is logged only when it changes the object, so each line shows the lamp was on), and
# pushed back the dark ones it had switched on;
# Level13's tunnel guard 382 at his post by the tunnel, and on to its far end once the rope
# signal is made, while the escape goes on to its end;
# the walk of Level20's picture: the fence cut through and the plane's stand reached beyond it. A
# pooled unit writes no line of its own (it neither hears nor sees nor is hurt) before it is
# spawned.
set -euo pipefail
dir=${1:?usage: level_units_log.sh REPLAY_DIR}
status=0
# LOG, then a line of that log (an extended regular expression after the frame number).
while read -r log pattern; do
  [ -n "$log" ] || continue
  if ! awk -v re="^$pattern" '$1 > 3 { line = $0; sub(/^[0-9]+ /, "", line); if (line ~ re) { found = 1; exit } }
                              END { exit !found }' "$dir/$log.events"; then
    echo "FAIL: $log.events has no \"$pattern\" after the start"; status=1
  fi
done <<'CASES'
Level10 ai unit149 action
Level10 ai unit150 action
Level10 ai unit447 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit151 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit154 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit155 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit156 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit157 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level10 ai unit158 action Action : TURN_ON_SPOT_TO_BASE_ROTATION
Level12 event 10 258 (100|101|102)
Level12 event 10 259 (124|125|126)
Level12 ai unit465 action Action : FOLLOW_WAYPOINTS
Level12 ai unit463 action Action : FOLLOW_WAYPOINTS
Level12 ai unit265 target 255
Level12 event 10 462 186
Level12 event 10 462 196
Level19 event 66 200 119
Level19 event 66 202 135
Level19 event 66 190 125
Level19 event 66 205 118
Level19 event 66 207 116
Level19 event 66 204 92
Level19 event 66 206 117
Level19 event 66 224 132
Level19 ai unit224 attack start 127
Level19 ai unit200 action Action : FOLLOW_WAYPOINTS
Level19 ai unit202 action Action : FOLLOW_WAYPOINTS
Level19 ai unit190 action Action : FOLLOW_WAYPOINTS
Level19 ai unit205 action Action : FOLLOW_WAYPOINTS
Level19 ai unit220 action Action : HOLD_POSITION at -340 0 0
Level19 event 10 157 160
Level19 event 10 156 169
Level19 event 10 132 (18|19|2[1-9]|3[0-2])
Level19 event 10 200 47
Level19 event 10 205 93
Level19 event 28 190 99
Level19 event 6 203
Level19_rescue event 10 130 148
Level19_rescue event 10 130 145
Level19_rescue event 10 130 149
Level19_arrival script UnitSayDefault \(unit 129, sound 849,
Level19 script HudShowHint \(text 199894533\)
Level19_saveload event 66 200 119
Level19_innerwave event 66 213 115
Level19_innerwave event 66 293 124
Level19_innerwave event 66 196 123
Level19_innerwave event 66 295 210
Level19_innerwave event 66 198 121
Level19_innerwave event 66 294 120
Level19_innerwave event 66 149 138
Level19_innerwave event 66 193 139
Level19_innerwave event 10 213 104
Level19_innerwave ai unit149 attack start 127
Level19_sighting event 66 193 139
Level19_sighting event 66 213 115
Level19_sighting event 62 193
Level19_sighting event 66 135 129
Level19_sighting event 66 192 137
Level19_sighting event 66 195 136
Level19_sighting event 10 135 103
Level19_sighting event 10 195 80
Level19_truck event 28 127 99
Level19_truck event 66 237 191
Level19_truck event 66 238 190
Level19_truck ai behaviour started 237 BEHAVIOUR_DISTRACTED
Level19_truck event 29 127 99
Level21 event 63 23 0
Level21 ai unit23 target 0
Level21 ai behaviour stopped 88 BEHAVIOUR_DISTRACTED
Level21 ai behaviour chosen 98 BEHAVIOUR_DISTRACTED 65
Level21 ai behaviour chosen 99 BEHAVIOUR_DISTRACTED 65
Level21 ai vehicle80 destination DESTINATION_WAYPOINT at -500 0 700
Level21 event 10 51 24[0-3]
Level21 event 10 84 24[0-3]
Level21 event 10 91 24[0-3]
Level21_courtyard ai unit94 attack start 0 at
Level21_courtyard ai unit95 attack start 0 at
Level21_courtyard event 1 0 9[45]
Level21 script UnitSayDefault \(unit 10, sound 800,
Level21 event 10 10 192
Level21 script VehicleCommand \(vehicle 91, 1\)
Level21 script VehicleCommand \(vehicle 4, 1\)
Level21_reinforce event 29 0 4
Level21_reinforce event 66 94 222
Level21_reinforce event 66 95 222
Level21_reinforce ai unit94 attack start 0 at
Level21_reinforce event 28 0 4
Level21_reinforce spawn unit 94 retired
Level21_reinforce event 67 95
Level22 event 66 (14[7-9]|15[0-2]) 112
Level22 script VehicleCommand \(vehicle 0, 1\)
Level22 script UnitSetWaypoint \(unit 158, waypoint 151\)
Level22 event 10 158 151
Level22 script HLODeactivate \(object 158\)
Level22_ride script UnitPlaceAtWaypointAndForget \(object 158, waypoint 152\)
Level22_ride script UnitSetWaypoint \(unit 158, waypoint 153\)
Level22 script HLOActivate \(object 115\)
Level22 script HLOActivate \(object 116\)
Level22 script HLODeactivate \(object 116\)
Level22 script HLOActivate \(object 68\)
Level22 script HLOActivate \(object 114\)
Level22 script HLODeactivate \(object 117\)
Level22 event 8 153
Level22 script UnitKill \(object 153\) -> 1
Level02 script HLODeactivate \(object 124\)
Level02 script HLODeactivate \(object 125\)
Level02 script HLODeactivate \(object 128\)
Level02_saveload script HLODeactivate \(object 123\)
Level02_saveload script HLODeactivate \(object 126\)
Level02_saveload script HLODeactivate \(object 127\)
Level13 event 10 382 206
Level13 event 10 382 159
Level13_saveload event 10 382 206
Level20_apron script RouteConnect \(91, 86, 1, 3, 1\)
Level20_apron script HudShowMessage \(text 2566672846\)
CASES
# LOG UNIT...: the pooled units write nothing before their spawn (event 66 UNIT).
while read -r log units; do
  [ -n "$log" ] || continue
  for unit in $units; do
    # The frame of its spawn (the spawn's own lines share it), else past the log's end.
    spawned=$(awk -v u="$unit" '$0 ~ " event 66 " u " " { print $1; exit }' "$dir/$log.events")
    if ! awk -v u="$unit" -v f="${spawned:-999999}" '$1 + 0 >= f + 0 { exit }
                           $0 ~ " ai unit" u " |ai [a-z]+ " u " | event (55|76) " u " " { bad = 1; exit }
                           END { exit bad }' "$dir/$log.events"; then
      echo "FAIL: $log.events has a line of pooled unit $unit before its spawn"; status=1
    fi
  done
done <<'POOLED'
Level21 94 95
Level21_reinforce 94 95
Level22 147 148 149 150 151 152
Level22_ride 147 148 149 150 151 152
POOLED
[ $status -eq 0 ] && echo "level units: every case acts in its kept log"
exit $status

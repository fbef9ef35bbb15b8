// How the cameras move each frame: paths, dolly, zoom, shake and the collision-aware move.
#include <cmath>

#include "Core/Angles.h"
#include "Core/BSphere.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/RandomTables.h"
#include "Core/VectorUtil.h"
#include "media/camera/CameraManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/WaypointManager.h"

namespace camera_motion_file {
constexpr float kCameraRadius = 20.0f;
constexpr float kLargeMove = 1000.0f;

// The point index steps from the start waypoint; the start's position when the chain ends early.
// The steps are taken modulo the chain's length, so a walk never takes more links than the
// chain has points, whatever index a path asks for.
bool ChainPoint(int32_t start, int32_t steps, int32_t length, FVEC3& out)
{
    // A start outside the waypoints fails and leaves out untouched, which lets callers keep the
    // point they had.
    if (!g_pWaypointManager || start < 0 || start >= g_pWaypointManager->GetCount()) return false;
    // Negative steps wrap as well: with a length of 5, step -1 becomes 4 and step 7 becomes 2.
    if (length > 0) steps = ((steps % length) + length) % length;
    int32_t index = start;
    for (int32_t i = 0; i < steps && index >= 0; ++i) index = g_pWaypointManager->GetNextWaypoint(index);
    if (index < 0 || index >= g_pWaypointManager->GetCount()) index = start;
    out = *g_pWaypointManager->GetPosition(index);
    return true;
}

// Waypoints met following the next links from start until the chain ends or returns to the
// start; never more steps than there are waypoints, so a chain that loops elsewhere ends.
int32_t CountChain(int32_t start)
{
    // A chain A, B, C that ends or links back to A counts 3. If C links back to B instead, the
    // walk never meets A and the count stops at the total number of waypoints.
    if (!g_pWaypointManager || start < 0 || start >= g_pWaypointManager->GetCount()) return 0;
    const int32_t limit = g_pWaypointManager->GetCount();
    int32_t count = 1;
    int32_t index = g_pWaypointManager->GetNextWaypoint(start);
    while (index >= 0 && index != start && count < limit) {
        ++count;
        index = g_pWaypointManager->GetNextWaypoint(index);
    }
    return count;
}

// Turns the time since the start into 0 to 1, shared by the dolly and the zoom. A startTime of 0
// means not started yet: the first call stores now through the reference, so the clock runs from
// the first update and not from the Start call. With a delay of 500 and a duration of 2000, 1500
// ms after the start gives (1500 - 500) / 2000 = 0.5.
float ClampedFraction(uint32_t now, uint32_t& startTime, float delay, float duration)
{
    if (startTime == 0) startTime = now;
    // Without a usable duration the movement is at its end at once, whatever the delay.
    if (!(duration > 0.0f)) return 1.0f;  // also a duration that is no number
    float u = static_cast<float>(now - startTime) - delay;
    // The negated test also turns a delay that is no number into 0; a plain u < 0 would let it
    // through.
    if (!(u > 0.0f)) u = 0.0f;
    if (u > duration) u = duration;
    return u / duration;
}
}  // namespace camera_motion_file

// A loop has as many segments as points, because the last point joins the first. An open path has
// one fewer, and a first or last point that only shapes the curve takes off one more each: 6
// points with both flags give 3 segments, from point 1 to point 4. Too few points give 0, never a
// negative count.
int32_t CCameraManager::PathSegmentCount(const CameraPath& path)
{
    if (path.mode & CPATH_LOOP) return path.count;
    int32_t segments = path.count - 1;
    if (path.mode & CPATH_LAST_SHAPES) --segments;
    if (path.mode & CPATH_FIRST_SHAPES) --segments;
    return segments < 0 ? 0 : segments;
}

// Gets one point from either kind of path. A chain wraps the index round its length, while an
// array holds at its first or last point. On failure out keeps its value.
bool CCameraManager::GetPathPoint(const CameraPath& path, int32_t index, FVEC3& out)
{
    if (path.count <= 0) return false;
    if (path.mode & CPATH_CHAIN) return camera_motion_file::ChainPoint(path.startWaypoint, index, path.count, out);
    if (!path.points) return false;
    // Past the end of the array (a speed-driven open path) the last point holds.
    if (index >= path.count) index = path.count - 1;
    if (index < 0) index = 0;
    out = path.points[index];
    return true;
}

// Resets a path to its start on a waypoint chain. The mode is replaced as a whole, so a duration
// or speed must be set after the path is started: setting it before would lose CPATH_TIMED and the
// speed.
void CCameraManager::StartChainPath(CameraPath& path, int32_t startWaypoint, uint32_t mode)
{
    path.mode = mode | CPATH_CHAIN;
    path.startWaypoint = startWaypoint;
    path.points = nullptr;
    // The links are counted once here. If they change while the path runs, the count and the
    // segments derived from it do not follow.
    path.count = camera_motion_file::CountChain(startWaypoint);
    path.progress = 0.0f;
    path.offset = 0.0f;
    path.speed = 0.1f;
    path.startTime = 0;
    FVEC3 first;
    // Puts the camera or target on the first point at once; the position starters copy this point
    // as the base for the dolly.
    if (GetPathPoint(path, 0, first)) path.point = first;
}

// The array is not copied: the path keeps the pointer, so the points must stay alive and in place
// for as long as the path is followed. A null array or a count of 0 or less makes an empty path,
// which leaves the current point alone.
void CCameraManager::StartPointsPath(CameraPath& path, const FVEC3* points, int32_t count, uint32_t mode)
{
    path.mode = mode & ~CPATH_CHAIN;
    path.startWaypoint = -1;
    path.points = count > 0 ? points : nullptr;
    path.count = points && count > 0 ? count : 0;
    path.progress = 0.0f;
    path.offset = 0.0f;
    path.speed = 0.1f;
    path.startTime = 0;
    if (path.count > 0) path.point = points[0];
}

void CCameraManager::StartPositionPath(int32_t startWaypoint, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartPositionPath")) {
        StartChainPath(record->position, startWaypoint, mode);
        record->basePosition = record->position.point;
        // CAMF_SHAKE_RETURN is dropped because a camera on a path must not be pulled back to the
        // place where a shake began.
        record->flags = (record->flags | CAMF_POSPATH_SPLINE) & ~CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::StartPositionPathLinear(int32_t startWaypoint, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartPositionPathLinear")) {
        StartChainPath(record->position, startWaypoint, mode);
        record->basePosition = record->position.point;
        record->flags = (record->flags | CAMF_POSPATH_LINEAR) & ~CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::StartPositionPathPoints(const FVEC3* points, int32_t count, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartPositionPathPoints")) {
        StartPointsPath(record->position, points, count, mode);
        record->basePosition = record->position.point;
        record->flags = (record->flags | CAMF_POSPATH_LINEAR) & ~CAMF_SHAKE_RETURN;
    }
}

// Makes the path advance by frame time, with the speed in segments per unit of FrameTime. Clearing
// CAMF_RAIL hands the position back to the path, since UpdateTargetObject tries the rail first.
void CCameraManager::SetPositionPathSpeed(float speed, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetPositionPathSpeed")) {
        record->position.speed = speed;
        record->position.mode &= ~CPATH_TIMED;
        record->flags &= ~CAMF_RAIL;
    }
}

void CCameraManager::SetPositionPathDuration(float ms, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetPositionPathDuration")) {
        // The speed field does double duty: with CPATH_TIMED set it holds the milliseconds for the
        // whole path, and AdvancePath divides by it.
        record->position.speed = ms;
        record->position.mode |= CPATH_TIMED;
        // Zero makes the next AdvancePath take its own time as the start, so the duration counts
        // from the first update.
        record->position.startTime = 0;
        record->flags &= ~CAMF_RAIL;
    }
}

void CCameraManager::SetPositionPathDelay(float ms, int32_t camera)
{
    // Only a timed path reads the delay; a speed-driven one starts moving at once.
    if (CameraRecord* record = Checked(camera, "SetPositionPathDelay")) record->position.delay = ms;
}

// The value serves both ways of advancing. A timed path adds the offset to its elapsed
// milliseconds, while a speed-driven path goes on from the progress, which counts segments. The
// progress is then brought into the path's range, as it is about to be used as a segment index.
void CCameraManager::SetPositionPathOffset(float ms, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetPositionPathOffset")) {
        record->position.offset = ms;
        record->position.progress = ms;
        KeepPathInRange(record->position);
    }
}

void CCameraManager::StartTargetPath(int32_t startWaypoint, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartTargetPath")) {
        StartChainPath(record->target, startWaypoint, mode);
        record->flags = (record->flags | CAMF_TARGPATH_SPLINE) & ~CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::StartTargetPathLinear(int32_t startWaypoint, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartTargetPathLinear")) {
        StartChainPath(record->target, startWaypoint, mode);
        record->flags = (record->flags | CAMF_TARGPATH_LINEAR) & ~CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::StartTargetPathPoints(const FVEC3* points, int32_t count, uint32_t mode, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartTargetPathPoints")) {
        StartPointsPath(record->target, points, count, mode);
        record->flags = (record->flags | CAMF_TARGPATH_LINEAR) & ~CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::SetTargetPathSpeed(float speed, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetPathSpeed")) {
        // As for the position path, this is segments per unit of FrameTime once CPATH_TIMED is
        // cleared, and milliseconds for the whole path when it is set.
        record->target.speed = speed;
        record->target.mode &= ~CPATH_TIMED;
    }
}

void CCameraManager::SetTargetPathDuration(float ms, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetPathDuration")) {
        record->target.speed = ms;
        record->target.mode |= CPATH_TIMED;
        record->target.startTime = 0;
    }
}

void CCameraManager::SetTargetPathDelay(float ms, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetPathDelay")) record->target.delay = ms;
}

void CCameraManager::SetTargetPathOffset(float ms, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetPathOffset")) {
        record->target.offset = ms;
        record->target.progress = ms;
        KeepPathInRange(record->target);
    }
}

// Moves the progress on by one frame, measured in segments from the start. A timed path works it
// out afresh from the clock: with 4 segments and a duration of 4000, 1000 ms gives 1.0. A
// speed-driven path adds to what it had, so its progress depends on the frames that came before.
void CCameraManager::AdvancePath(CameraPath& path)
{
    const int32_t segments = PathSegmentCount(path);
    if (path.mode & CPATH_TIMED) {
        const uint32_t now = Now();
        if (path.startTime == 0) path.startTime = now;
        float u = static_cast<float>(now - path.startTime) - path.delay;
        // During the delay the path waits at its offset and does not run backwards.
        if (u < 0.0f) u = 0.0f;
        u += path.offset;
        // The time is up: the clock restarts for the next lap, and the delay is cleared so that
        // only the first lap waits. Only this branch sets CPATH_ELAPSED, which ends an open path
        // below but does not stop a loop.
        if (u > path.speed) {
            path.startTime = now;
            path.delay = 0.0f;
            path.mode |= CPATH_ELAPSED;
            u -= path.speed;
        }
        // A duration of 0 puts the path at its end, which also avoids the division.
        path.progress = path.speed > 0.0f ? (u / path.speed) * static_cast<float>(segments)
                                          : static_cast<float>(segments);
    } else {
        path.progress += FrameTime() * path.speed;
    }
    // An open path stops here with its progress on the last segment's end. One driven by speed
    // does not get CPATH_FINISHED from this test; KeepPathInRange just holds it at the end.
    if (!(path.mode & CPATH_LOOP) && (path.mode & CPATH_ELAPSED)) {
        path.mode |= CPATH_FINISHED;
        path.progress = static_cast<float>(segments);
    }
    KeepPathInRange(path);
}

// The progress becomes a segment index and the number of links walked along a chain, so it is
// kept where those are defined: a loop's progress wraps into its segments, an open path's holds
// at its start or end (a speed-driven path would otherwise run past its last point), and a value
// that is no number starts the path again. An offset that is no number counts as none.
void CCameraManager::KeepPathInRange(CameraPath& path)
{
    if (!std::isfinite(path.offset)) path.offset = 0.0f;
    const float segments = static_cast<float>(PathSegmentCount(path));
    float t = path.progress;
    if (std::isnan(t)) t = 0.0f;
    if (path.mode & CPATH_LOOP) {
        // With 4 segments, 9.5 wraps to 1.5, and -0.5 becomes 3.5 after the next line. An infinite
        // progress or a loop without segments goes to 0, as fmod has no usable answer there.
        t = segments > 0.0f && std::isfinite(t) ? std::fmod(t, segments) : 0.0f;
        if (t < 0.0f) t += segments;
        // A tiny negative remainder plus 4 can round to exactly 4, which would be one segment too
        // many.
        if (!(t < segments)) t = 0.0f;  // a remainder that rounds up to a whole lap
    } else {
        // An infinite progress ends up at the start or the end here, according to its sign.
        t = t < 0.0f ? 0.0f : (t > segments ? segments : t);
    }
    path.progress = t;
}

namespace camera_motion_file {
// Gives the index of the point where the current segment begins. When the first point only shapes
// the curve, indices are shifted by one: a progress of 2.3 then means the segment from point 3. At
// the end of an open path the result is the last point on the path itself, where LocalParameter
// gives 0.
int32_t CurrentSegment(const CameraPath& path, int32_t segments)
{
    const int32_t k = (path.mode & CPATH_FIRST_SHAPES) ? 1 : 0;
    if (segments <= 0) return k;
    // The progress is kept in range as it changes; the conversion is checked all the same.
    const float whole = std::floor(path.progress);
    // Also true for a progress that is no number, which must not reach the conversion to an
    // integer.
    if (!(whole > 0.0f)) return k;
    if (path.mode & CPATH_LOOP) {
        const float wrapped = std::fmod(whole, static_cast<float>(segments));
        return (wrapped < static_cast<float>(segments) ? static_cast<int32_t>(wrapped) : 0) + k;
    }
    return (whole < static_cast<float>(segments) ? static_cast<int32_t>(whole) : segments) + k;
}

// Parameter within the current segment. A loop's segment index wraps while its progress keeps
// growing, so the whole laps are taken off as well.
float LocalParameter(const CameraPath& path, int32_t segment)
{
    const int32_t k = (path.mode & CPATH_FIRST_SHAPES) ? 1 : 0;
    if (path.mode & CPATH_LOOP) return path.progress - std::floor(path.progress);
    // Undoes the shift made by CurrentSegment: a progress of 2.3 in segment 3 with a shaping first
    // point gives 2.3 + 1 - 3 = 0.3.
    return path.progress + static_cast<float>(k - segment);
}
}  // namespace camera_motion_file

// Places the point for the present progress and only then advances, so the first update shows the
// very start of the path. The curve runs between points c and f; d and g are the neighbours that
// give it its direction at both ends.
void CCameraManager::FollowPathSpline(CameraPath& path)
{
    if ((path.mode & CPATH_FINISHED) || path.count <= 0) return;
    const int32_t segments = PathSegmentCount(path);
    const int32_t c = camera_motion_file::CurrentSegment(path, segments);
    const int32_t n = path.count;
    int32_t d = c - 1, f = c + 1, g = c + 2;
    if (path.mode & CPATH_LOOP) {
        // In a loop the neighbours wrap: with 5 points and c at 4, the four points are 3, 4, 0 and
        // 1.
        d = ((d % n) + n) % n;
        f %= n;
        g %= n;
    } else {
        // An open path has no neighbours beyond its ends, so the end point is used twice.
        if (d < 0) d = 0;
        if (f >= n) f = c;
        if (g >= n) g = f;
    }
    FVEC3 p0, p1, p2, p3;
    // Unless all four points are found, the path keeps its last point instead of using a partly
    // filled curve.
    if (GetPathPoint(path, d, p0) && GetPathPoint(path, c, p1) && GetPathPoint(path, f, p2) &&
        GetPathPoint(path, g, p3)) {
        CatmullRomPoint(p0, p1, p2, p3, camera_motion_file::LocalParameter(path, c), path.point);
    }
    AdvancePath(path);
    // Later calls return at the top once the path is finished, so this is the last chance to land
    // exactly on the end. With CPATH_LAST_SHAPES the end is the point before the last.
    if (path.mode & CPATH_FINISHED) {
        FVEC3 end;
        if (GetPathPoint(path, n - 1 - ((path.mode & CPATH_LAST_SHAPES) ? 1 : 0), end)) path.point = end;
    }
}

// Unlike the spline, this goes on placing the point after the path has finished. The progress then
// equals the segment count, the parameter is 0 and the result is the end point itself, so no
// separate step is needed to land on it.
void CCameraManager::FollowPathLinear(CameraPath& path)
{
    if (path.count <= 0) return;
    const int32_t segments = PathSegmentCount(path);
    const int32_t c = camera_motion_file::CurrentSegment(path, segments);
    FVEC3 a, b;
    // At the end of an open path c + 1 lies past the last point. GetPathPoint still answers, and
    // as the parameter is 0 there, the answer has no effect on the result.
    if (GetPathPoint(path, c, a) && GetPathPoint(path, (path.mode & CPATH_LOOP) ? (c + 1) % path.count : c + 1, b)) {
        const float s = camera_motion_file::LocalParameter(path, c);
        path.point = FVEC3{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
    }
    if (!(path.mode & CPATH_FINISHED)) AdvancePath(path);
}

// Works out where the path wants the camera without moving it. If look sources are set and their
// weights count, their average replaces the path's point, though the path has still advanced.
void CCameraManager::UpdatePositionPath(CameraRecord& record, FVEC3& position)
{
    CameraPath& path = record.position;
    // path.point is also the camera's actual position, and the follow methods overwrite it.
    const FVEC3 kept = path.point;
    // The spline is tested first, so it is the one followed when both flags are set.
    if (record.flags & CAMF_POSPATH_SPLINE) FollowPathSpline(path);
    else if (record.flags & CAMF_POSPATH_LINEAR) FollowPathLinear(path);
    position = path.point;
    // The path drives the aim; the record's position moves there through MoveCamera.
    path.point = kept;
    LookSourceAverage(record, position);
}

// Weighted mean of the points the callbacks supply: weights 1 and 3 with x at 0 and 8 give 24 / 4
// = 6. When it returns false, out is untouched, and callers rely on this to keep the position they
// had or to work out another.
bool CCameraManager::LookSourceAverage(const CameraRecord& record, FVEC3& out) const
{
    if (record.lookSourceCount <= 0) return false;
    float total = 0.0f;
    FVEC3 sum;
    for (int32_t i = 0; i < record.lookSourceCount; ++i) {
        const CameraLookSource& source = record.lookSources[i];
        FVEC3 point;
        if (source.callback) source.callback(point, source.user);
        sum.x += source.weight * point.x;
        sum.y += source.weight * point.y;
        sum.z += source.weight * point.z;
        total += source.weight;
    }
    // Weights summing to nothing are ignored (no division by zero).
    if (total == 0.0f) return false;
    out = FVEC3{sum.x / total, sum.y / total, sum.z / total};
    return true;
}

// Returns the mean of the last six points given. After a sudden step of 12 units the result moves
// 2 units per call and arrives on the sixth. It counts calls and not time, so the smoothing is
// longer at a lower frame rate.
FVEC3 CCameraManager::SmoothSample(SmoothRing& ring, const FVEC3& point)
{
    if (!ring.initialised) {
        // Filling every slot with the first point makes the first result that point, so the camera
        // does not glide in from old slot contents.
        for (FVEC3& slot : ring.slots) slot = point;
        ring.initialised = 1;
        ring.next = 0;
    }
    // next marks the oldest sample, which is the one replaced.
    ring.slots[ring.next] = point;
    ring.next = (ring.next + 1) % 6;
    FVEC3 sum;
    for (const FVEC3& slot : ring.slots) {
        sum.x += slot.x;
        sum.y += slot.y;
        sum.z += slot.z;
    }
    return FVEC3{sum.x / 6.0f, sum.y / 6.0f, sum.z / 6.0f};
}

// Works out where a chase camera wants to stand and look, in the frame of an object's world
// matrix. Callbacks and look sources may replace parts of it, and smoothing comes last. The
// record's position and target are left to the caller; only its zone may change here. With an
// invalid camera, eye and lookPoint keep the caller's values.
void CCameraManager::ComputeChase(int32_t camera, int32_t smooth, FVEC3& eye, FVEC3& lookPoint)
{
    CameraRecord* record = Checked(camera, "ComputeChase");
    if (!record) return;
    // An orientation object takes precedence over the target, for the position of the frame as
    // well as its turning. With neither, the frame is the identity at the origin.
    CEnvInstance* frameObject = record->orientationObject ? record->orientationObject : record->targetObject;
    _MATRIX frame;
    frame.Identity();
    if (frameObject) frame = frameObject->worldMatrix;
    FVEC3 base;
    frame.GetTranslation(base);
    FVEC3 turned;
    frame.TransformNormal(m_orientationOffset, turned);
    base = FVEC3{base.x + turned.x, base.y + turned.y, base.z + turned.z};

    // Look sources give the eye directly in their own coordinates; the chase offset, turned with
    // the frame, is used only without them.
    if (!LookSourceAverage(*record, eye)) {
        frame.TransformNormal(record->chaseOffset, turned);
        eye = FVEC3{base.x + turned.x, base.y + turned.y, base.z + turned.z};
    }
    if (record->lookPointCallback) {
        record->lookPointCallback(lookPoint, record->lookPointUser);
    } else if (record->flags & CAMF_CHASE_SECOND) {
        // The camera looks at a second object, or at the player if none is set, while the eye
        // still follows the frame object.
        CEnvInstance* second = record->secondObject ? record->secondObject : m_playerInstance;
        lookPoint = FVEC3{};
        if (second) {
            second->worldMatrix.GetTranslation(lookPoint);
            second->worldMatrix.TransformNormal(record->lookOffset, turned);
            lookPoint = FVEC3{lookPoint.x + turned.x, lookPoint.y + turned.y, lookPoint.z + turned.z};
        }
    } else {
        FVEC3 offset = record->lookOffset;
        // Halves the sideways and forward parts before they are turned into the world, and leaves
        // the height as it is.
        if (record->flags & CAMF_HALF_LOOK) {
            offset.x *= 0.5f;
            offset.z *= 0.5f;
        }
        frame.TransformNormal(offset, turned);
        lookPoint = FVEC3{base.x + turned.x, base.y + turned.y, base.z + turned.z};
    }
    // Called before smoothing, so whatever it changes in the eye or look point is smoothed too.
    if (record->chaseCallback) record->chaseCallback(eye, lookPoint, record->chaseUser);
    const FVEC3 unsmoothed = eye;
    if (smooth) {
        // A camera that no viewport shows uses the rings of viewport 0, as an index of -1 would
        // fall outside them.
        const int32_t viewport = GetCameraViewport(camera) >= 0 ? GetCameraViewport(camera) : 0;
        // The rings are fed even while the viewport's smoothing is off, so they hold recent points
        // when it is switched on.
        const FVEC3 smoothEye = SmoothSample(m_eyeRings[viewport], eye);
        const FVEC3 smoothLook = SmoothSample(m_lookRings[viewport], lookPoint);
        if (m_smoothing[viewport]) {
            eye = smoothEye;
            lookPoint = smoothLook;
        }
    }
    if (g_pEnvironment && record->zone) {
        // A null answer keeps the old zone, so a camera that has a zone does not lose it here.
        if (CEnvInstance* zone = g_pEnvironment->GetZoneAfterMove(record->zone, unsmoothed, eye)) record->zone = zone;
    }
}

namespace camera_motion_file {
constexpr int32_t kRailChainPoints = 8;
constexpr int32_t kRailCrossings = 8;

// The chain's points from its start: until it ends, comes back to its start or has 8 points.
int32_t RailChain(int32_t start, FVEC3* points, bool& closed)
{
    closed = false;
    if (!g_pWaypointManager || start < 0 || start >= g_pWaypointManager->GetCount()) return 0;
    int32_t count = 0;
    int32_t index = start;
    while (index >= 0 && index < g_pWaypointManager->GetCount() && count < kRailChainPoints) {
        points[count++] = *g_pWaypointManager->GetPosition(index);
        index = g_pWaypointManager->GetNextWaypoint(index);
        if (index == start) {
            closed = true;
            break;
        }
    }
    return count;
}

// The yaw of a viewer standing at from and looking at to. AnglesBetweenPoints takes the point
// looked at first, as it does for the cameras' own angles.
float YawTowards(const FVEC3& from, const FVEC3& to)
{
    FVEC3 angles;
    AnglesBetweenPoints(to, from, angles);
    return angles.y;
}
}  // namespace camera_motion_file

// The rail's point for the target: where the rail crosses the circle of the rail's radius about
// the target (the crossing seen most nearly along the player's yaw), else its nearest point.
bool CCameraManager::FollowRail(CameraRecord& record, FVEC3& position)
{
    using namespace camera_motion_file;
    // UpdateTargetObject must have set this frame's target point before the call.
    const FVEC3 target = record.target.point;
    FVEC3 crossings[kRailCrossings];
    int32_t found = 0;
    FVEC3 nearest;
    float nearestDistance2 = -1.0f;
    for (int32_t start : record.rail) {
        FVEC3 points[kRailChainPoints];
        bool closed = false;
        const int32_t count = RailChain(start, points, closed);
        // A closed chain gets a segment from its last point back to the first. With only two
        // points that would be the same line again, so it is left out.
        const int32_t segments = closed && count > 2 ? count : count - 1;
        for (int32_t i = 0; i < segments; ++i) {
            const FVEC3& a = points[i];
            const FVEC3& b = points[(i + 1) % count];
            const FVEC3 d{b.x - a.x, b.y - a.y, b.z - a.z};
            const FVEC3 f{a.x - target.x, a.y - target.y, a.z - target.z};
            // Solves |a + t * d - target|^2 = radius^2 for t as a quadratic. For a segment from
            // (0,0,0) to (10,0,0), a target at (5,3,0) and a squared radius of 25: qa = 100, qb =
            // -100, qc = 9, so the discriminant is 6400, t is 0.1 and 0.9, and the crossings lie
            // at x = 1 and x = 9.
            const float qa = d.x * d.x + d.y * d.y + d.z * d.z;
            // Two points in the same place have no direction, and the divisions by qa need it
            // above zero.
            if (qa <= 0.0f) continue;
            const float qb = 2.0f * (f.x * d.x + f.y * d.y + f.z * d.z);
            const float qc = f.x * f.x + f.y * f.y + f.z * f.z - record.railRadius2;
            const float discriminant = qb * qb - 4.0f * qa * qc;
            if (discriminant >= 0.0f) {
                const float root = std::sqrt(discriminant);
                const float roots[2] = {(-qb - root) / (2.0f * qa), (-qb + root) / (2.0f * qa)};
                // A line that just touches the circle has two equal roots, so only one is taken.
                const int32_t rootCount = discriminant > 0.0f ? 2 : 1;
                for (int32_t r = 0; r < rootCount && found < kRailCrossings; ++r) {
                    // Outside 0 to 1 the crossing lies on the line but beyond the segment's ends.
                    if (roots[r] < 0.0f || roots[r] > 1.0f) continue;
                    crossings[found++] = FVEC3{a.x + roots[r] * d.x, a.y + roots[r] * d.y, a.z + roots[r] * d.z};
                }
            }
            // The nearest point matters only when there is no crossing at all, so the search for
            // it stops at the first one.
            if (found == 0) {
                // Projects the target on the line and holds the result within the segment. For the
                // segment in the example above, s would be 50 / 100 = 0.5.
                float s = -(f.x * d.x + f.y * d.y + f.z * d.z) / qa;
                s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
                const FVEC3 p{a.x + s * d.x, a.y + s * d.y, a.z + s * d.z};
                const float dx = p.x - target.x, dy = p.y - target.y, dz = p.z - target.z;
                const float distance2 = dx * dx + dy * dy + dz * dz;
                if (nearestDistance2 < 0.0f || distance2 < nearestDistance2) {
                    nearestDistance2 = distance2;
                    nearest = p;
                }
            }
        }
    }
    // No rail had a usable segment. position is untouched, and the caller follows the position
    // path instead.
    if (found == 0 && nearestDistance2 < 0.0f) return false;
    FVEC3 chosen = found > 0 ? crossings[0] : nearest;
    if (found >= 2 && m_playerInstance) {
        const float playerYaw = m_playerInstance->rotation.y;
        float best = 360.0f;
        for (int32_t i = 0; i < found; ++i) {
            // Compares the player's yaw with the yaw the camera would have from this crossing, so
            // the choice falls on the view that faces the way the player does.
            const float difference = std::fabs(AngleDifference(playerYaw, YawTowards(crossings[i], target)));
            if (difference < best) {
                best = difference;
                chosen = crossings[i];
            }
        }
    }
    // Rails use the rings of viewport 0 whatever the camera, the same rings that ComputeChase
    // fills for that viewport.
    position = SmoothSample(m_eyeRings[0], chosen);
    record.target.point = SmoothSample(m_lookRings[0], target);
    return true;
}

// Updates a camera that looks at an object or point. The order matters: the target comes first
// because the rail is worked out from it, then the position, and the dolly and shake change that
// position before the move. camera is used as an index unchecked, so it must be valid.
void CCameraManager::UpdateTargetObject(int32_t camera)
{
    CameraRecord& record = m_cameras[camera];
    CEnvInstance* object = (record.flags & CAMF_TARGET_PLAYER) ? m_playerInstance : record.targetObject;
    // The callback wins over an object; with neither, the target point stays where it was.
    if (record.lookPointCallback) {
        record.lookPointCallback(record.target.point, record.lookPointUser);
    } else if (object) {
        FVEC3 turned;
        object->worldMatrix.TransformNormal(record.lookOffset, turned);
        FVEC3 at;
        object->GetPosition(at);
        record.target.point = FVEC3{at.x + turned.x, at.y + turned.y, at.z + turned.z};
    }
    FVEC3 position = record.position.point;
    // FollowRail is tried only with the rail flag, and the path takes over whenever it finds
    // nothing.
    if (!(record.flags & CAMF_RAIL) || !FollowRail(record, position)) UpdatePositionPath(record, position);
    UpdateDolly(record, position);
    UpdateShake(record, position);
    UpdateFovZoom(record);
    // position is only a wish so far. Passing the difference to MoveCamera lets collision stop the
    // camera short and keeps its zone up to date.
    MoveCamera(FVEC3{position.x - record.position.point.x, position.y - record.position.point.y,
                     position.z - record.position.point.z},
               camera);
    const float dx = record.target.point.x - record.position.point.x;
    const float dy = record.target.point.y - record.position.point.y;
    const float dz = record.target.point.z - record.position.point.z;
    // With the target almost on the camera there is no dependable direction, so the old angles
    // stay.
    if (dx * dx + dy * dy + dz * dz > 0.1f) AnglesBetweenPoints(record.target.point, record.position.point, record.angles);
}

// Updates a chase camera from ComputeChase. The eye and look point start as the present ones, so
// if ComputeChase gives up the camera stays put.
void CCameraManager::UpdateChase(int32_t camera)
{
    CameraRecord& record = m_cameras[camera];
    FVEC3 eye = record.position.point;
    FVEC3 look = record.target.point;
    ComputeChase(camera, (record.flags & CAMF_CHASE_SMOOTH) ? 1 : 0, eye, look);
    record.target.point = look;
    UpdateShake(record, eye);
    UpdateFovZoom(record);
    const FVEC3& at = record.position.point;
    if (eye.x != at.x || eye.y != at.y || eye.z != at.z) {
        // The snap flag works once: the camera jumps to the eye without collision, and later
        // updates move normally. It stays set while the eye equals the present position.
        if (m_snap) {
            m_snap = 0;
            record.position.point = eye;
        } else {
            MoveCamera(FVEC3{eye.x - at.x, eye.y - at.y, eye.z - at.z}, camera);
        }
    }
    for (int32_t v = 0; v < kViewports; ++v) {
        if (m_active[v] == camera) m_override[v] = -1;
    }
    // Measured from where the camera really ended up, which collision may have kept away from the
    // eye.
    const float dx = look.x - record.position.point.x;
    const float dy = look.y - record.position.point.y;
    const float dz = look.z - record.position.point.z;
    if (dx * dx + dy * dy + dz * dz > 0.1f) AnglesBetweenPoints(look, record.position.point, record.angles);
}

void CCameraManager::SetChaseCallback(CameraChaseCallback callback, intptr_t user, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetChaseCallback")) {
        record->chaseCallback = callback;
        record->chaseUser = user;
    }
}

void CCameraManager::SetChaseFrameObject(CEnvInstance* instance, int32_t camera)
{
    // Null goes back to taking the frame from the target object.
    if (CameraRecord* record = Checked(camera, "SetChaseFrameObject")) record->orientationObject = instance;
}

// The distances are multiples of direction, so they are world units only if direction has length
// 1. Nothing moves until UpdateDolly runs, which also starts the clock.
void CCameraManager::StartDolly(float start, float end, float delay, float duration, const FVEC3& direction,
                                int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartDolly")) {
        record->dollyStart = start;
        record->dollyEnd = end;
        record->dollyDelay = delay;
        record->dollyDuration = duration;
        record->dollyDirection = direction;
        record->dollyStartTime = 0;
        record->flags |= CAMF_DOLLY;
    }
}

// Replaces the position it is given, whether from path or rail, with a point on a line through
// basePosition. From 0 to 100 along (0,0,1), a quarter of the way through gives basePosition.z +
// 25. The flag is not cleared at the end, so the camera holds the final distance.
void CCameraManager::UpdateDolly(CameraRecord& record, FVEC3& position)
{
    if (!(record.flags & CAMF_DOLLY)) return;
    const float u =
        camera_motion_file::ClampedFraction(Now(), record.dollyStartTime, record.dollyDelay, record.dollyDuration);
    const float m = record.dollyStart + u * (record.dollyEnd - record.dollyStart);
    position = FVEC3{record.basePosition.x + m * record.dollyDirection.x,
                     record.basePosition.y + m * record.dollyDirection.y,
                     record.basePosition.z + m * record.dollyDirection.z};
}

void CCameraManager::StartFovZoom(float start, float target, float delay, float duration, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "StartFovZoom")) {
        // Set at once so that the start value already shows before the first update and through
        // the delay.
        record->fov = start;
        record->zoomStart = start;
        record->zoomTarget = target;
        record->zoomDelay = delay;
        record->zoomDuration = duration;
        record->zoomStartTime = 0;
        record->flags |= CAMF_ZOOM;
    }
}

void CCameraManager::UpdateFovZoom(CameraRecord& record)
{
    if (!(record.flags & CAMF_ZOOM)) return;
    const float u =
        camera_motion_file::ClampedFraction(Now(), record.zoomStartTime, record.zoomDelay, record.zoomDuration);
    // From 60 to 30, halfway through gives 45. CAMF_ZOOM stays set, so the target value is written
    // again on each later update.
    record.fov = record.zoomStart + u * (record.zoomTarget - record.zoomStart);
}

// Starts a timed shake, unless one is already running: a new shake neither restarts nor
// strengthens the old one. The present position is kept as the base to return to with
// CAMF_SHAKE_RETURN.
void CCameraManager::StartShake(float amplitude, float delay, float duration, int32_t camera)
{
    CameraRecord* record = Checked(camera, "StartShake");
    if (!record || (record->flags & CAMF_SHAKING)) return;
    record->shakeAmplitude = amplitude;
    record->shakeDelay = delay;
    // A shake longer than the field holds lasts as long as it can.
    record->shakeDuration = WholeMilliseconds(duration);
    record->shakeMode = 0;
    record->shakeStart = 0;
    record->shakeBase = record->position.point;
    record->swayKind = 0;
    record->flags |= CAMF_SHAKING;
}

// Mode 1 has no end of its own; in the update it skips the elapsed test, so the shake lasts until
// StopShake clears the flag.
void CCameraManager::StartShakeUntimed(float amplitude, float delay, int32_t camera)
{
    CameraRecord* record = Checked(camera, "StartShakeUntimed");
    if (!record || (record->flags & CAMF_SHAKING)) return;
    record->shakeAmplitude = amplitude;
    record->shakeDelay = delay;
    record->shakeDuration = 0;
    record->shakeMode = 1;
    record->shakeStart = 0;
    record->shakeBase = record->position.point;
    record->swayKind = 0;
    record->flags |= CAMF_SHAKING;
}

void CCameraManager::StartSway(float amplitude, float delay, int32_t camera)
{
    CameraRecord* record = Checked(camera, "StartSway");
    // Tested here as well, because StartShakeUntimed would return silently and the line after it
    // would turn the running shake into a sway.
    if (!record || (record->flags & CAMF_SHAKING)) return;
    StartShakeUntimed(amplitude, delay, camera);
    // Must come after StartShakeUntimed, which sets swayKind back to 0.
    record->swayKind = 1;
}

void CCameraManager::SetShakeAmplitude(float amplitude, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetShakeAmplitude")) record->shakeAmplitude = amplitude;
}

// Shakes each camera in use that is within five radii, fading in a straight line with distance. A
// radius of 100 reaches 500 units, so a camera 250 away gets an amplitude of 5 for 200 ms. Bit
// 0x80 in the flags suppresses the shake.
void CCameraManager::ShakeFromBlast(const FVEC3& position, float radius, uint32_t blastFlags)
{
    if (blastFlags & 0x80) return;
    const float reach = 5.0f * radius;
    // Keeps the division by reach below from meeting zero, and drops a radius that is no number.
    if (!(reach > 0.0f)) return;
    for (int32_t i = 0; i < m_count; ++i) {
        const CameraRecord& record = m_cameras[i];
        if (!(record.flags & CAMF_INUSE) || (record.flags & CAMF_SHAKING)) continue;
        const float dx = record.position.point.x - position.x;
        const float dy = record.position.point.y - position.y;
        const float dz = record.position.point.z - position.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance >= reach) continue;
        StartShake(10.0f * (1.0f - distance / reach), 0.0f, 200.0f, i);
    }
}

void CCameraManager::StopShake(int32_t camera)
{
    CameraRecord* record = Checked(camera, "StopShake");
    if (!record) return;
    record->flags &= ~CAMF_SHAKING;
    // Puts the camera back directly, without MoveCamera and so without collision.
    if (record->flags & CAMF_SHAKE_RETURN) record->position.point = record->shakeBase;
}

// Adds a random offset to the position before it is moved to. While the clock is not running,
// nothing changes and the shake does not end.
void CCameraManager::UpdateShake(CameraRecord& record, FVEC3& position)
{
    if (!(record.flags & CAMF_SHAKING) || !m_clock || !m_clock->IsRunning()) return;
    if (record.swayKind != 0) {
        UpdateSway(record, position);
        return;
    }
    const uint32_t now = Now();
    if (record.shakeStart == 0) record.shakeStart = now;
    const float elapsed = static_cast<float>(now - record.shakeStart);
    if (record.shakeMode == 0 && elapsed > record.shakeDelay + static_cast<float>(record.shakeDuration)) {
        record.flags &= ~CAMF_SHAKING;
        if (record.flags & CAMF_SHAKE_RETURN) position = record.shakeBase;
        return;
    }
    float e = elapsed - record.shakeDelay;
    if (e < 0.0f) return;
    if (record.shakeMode == 0) {
        const float duration = static_cast<float>(record.shakeDuration);
        // A timed shake uses the elapsed part of its duration, from 0 to 1, so the cosine below
        // fades from full to nothing. Halfway, an amplitude of 10 gives 10 * cos(45 degrees),
        // about 7.07.
        e = duration > 0.0f ? (e > duration ? duration : e) / duration : 1.0f;
    }
    const float m = std::cos(e * kPi * 0.5f) * record.shakeAmplitude;
    if (!(m > 0.001f)) return;  // also a delay or amplitude that is no number
    // With CAMF_SHAKE_RETURN the offsets are taken about the fixed starting place, which overrides
    // any position worked out for this frame.
    const FVEC3 base = (record.flags & CAMF_SHAKE_RETURN) ? record.shakeBase : position;
    position = FVEC3{base.x + RandFloatRange(-m, m), base.y + RandFloatRange(-m, m), base.z + RandFloatRange(-m, m)};
}

// Moves the camera as a sphere against the world when collision is on and a zone is known, or
// straight to its aim otherwise. In both cases the zone follows, because the next collision move
// has to start from the right one.
void CCameraManager::MoveCamera(const FVEC3& delta, int32_t camera)
{
    CameraRecord* record = Checked(camera, "MoveCamera");
    if (!record) return;
    const float length2 = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
    // Compares the squared length, so moves shorter than about 0.32 units are ignored.
    if (length2 <= 0.1f) return;
    const FVEC3 from = record->position.point;
    const FVEC3 aim{from.x + delta.x, from.y + delta.y, from.z + delta.z};
    if ((record->flags & CAMF_COLLIDE) && g_pEnvironment && record->zone) {
        // Both sides are squared, so this reports moves longer than 1000 units. The move is made
        // all the same.
        if (length2 > camera_motion_file::kLargeMove * camera_motion_file::kLargeMove) {
            DebugMessage("LARGE MOVIE CAMREA VELOCITY !!\n");
        }
        BSPHERE sphere;
        sphere.centre = from;
        sphere.radius = camera_motion_file::kCameraRadius;
        const uint32_t slide = (record->flags & CAMF_STOP_AT_CONTACT) ? 0x4u : 0u;
        CEnvInstance* zone = g_pEnvironment->MoveSphere(record->zone, sphere, delta, slide, 0, nullptr);
        // The sphere's centre is read back as the place reached, which may fall short of the aim.
        record->position.point = sphere.centre;
        if (zone) record->zone = zone;
        const float dx = sphere.centre.x - aim.x, dy = sphere.centre.y - aim.y, dz = sphere.centre.z - aim.z;
        // The flag is lifted as soon as a move ends less than one unit from its aim.
        if (dx * dx + dy * dy + dz * dz < 1.0f) record->flags &= ~CAMF_STOP_AT_CONTACT;
        return;
    }
    record->position.point = aim;
    if (g_pEnvironment && record->zone) {
        if (CEnvInstance* zone = g_pEnvironment->GetZoneAfterMove(record->zone, from, aim)) record->zone = zone;
    }
}

namespace camera_motion_file {
constexpr float kSwayTwoPi = 6.28318531f;
constexpr float kSwayNodMs = 300.0f;     // the side-to-side nod while looking along z
constexpr float kSwayNodRestMs = 800.0f;
constexpr float kSwayDriftMs = 7200.0f;  // the slow rise and fall otherwise
}  // namespace camera_motion_file

// Moves the camera gently along one world axis, chosen by where it looks. The two movements have
// separate timers, so each goes on from where it stopped when the camera turns back.
void CCameraManager::UpdateSway(CameraRecord& record, FVEC3& position)
{
    using camera_motion_file::kSwayTwoPi;
    const uint32_t now = Now();
    // On the first update the angles are stored, to be put back if the sway ends by time, and both
    // timers start from zero.
    if (record.shakeStart == 0) {
        record.shakeStart = now;
        record.swayLast = now;
        record.shakeAngles = record.angles;
        record.swayTimers[0] = 0.0f;
        record.swayTimers[1] = 0.0f;
    }
    if (record.shakeMode == 0 &&
        static_cast<float>(now - record.shakeStart) > record.shakeDelay + static_cast<float>(record.shakeDuration)) {
        record.flags &= ~CAMF_SHAKING;
        if (record.flags & CAMF_SHAKE_RETURN) position = record.shakeBase;
        record.angles = record.shakeAngles;
        return;
    }
    const float step = static_cast<float>(now - record.swayLast);
    record.swayLast = now;
    FVEC3 direction;
    AnglesToDirection(record.angles, direction);
    FVEC3 offset{};
    // direction.z above 0.6 or below -0.6 means looking mostly along z, where a shift in x shows
    // as sideways.
    if (std::fabs(direction.z) > 0.6f) {
        float& timer = record.swayTimers[0];
        timer += step;
        if (timer > camera_motion_file::kSwayNodRestMs) timer = 0.0f;
        // One full sine in the first 300 ms, then rest until 800 ms. At 75 ms the sine is 1, so an
        // amplitude of 10 shifts x by 5.
        if (timer <= camera_motion_file::kSwayNodMs) {
            offset.x = std::sin(timer * kSwayTwoPi / camera_motion_file::kSwayNodMs) * record.shakeAmplitude * 0.5f;
        }
    } else {
        float& timer = record.swayTimers[1];
        timer += step;
        if (timer > camera_motion_file::kSwayDriftMs) timer = 0.0f;
        // One slow wave every 7200 ms: at 1800 ms y is raised by the whole amplitude.
        offset.y = std::sin(timer * kSwayTwoPi / camera_motion_file::kSwayDriftMs) * record.shakeAmplitude;
    }
    position.x += offset.x;
    position.y += offset.y;
}

// Turns the from-camera into one that travels to the to-camera's position, target and field of
// view over two-point timed paths. The paths point into m_blendPositions and m_blendTargets, so
// the manager can run only one blend at a time: a second would change the points under the first.
void CCameraManager::BlendToCamera(int32_t fromCamera, int32_t toCamera, float duration)
{
    CameraRecord* from = Checked(fromCamera, "BlendToCamera");
    CameraRecord* to = Checked(toCamera, "BlendToCamera");
    if (!from || !to) return;
    // Taken before the to-camera is updated, so that they are the view the blend starts from.
    m_blendPositions[0] = from->position.point;
    m_blendTargets[0] = from->target.point;
    // The to-camera runs one update on viewport 0 to find where it stands and looks.
    SetActiveCamera(0, toCamera);
    UpdateCamera(toCamera);
    m_blendPositions[1] = to->position.point;
    m_blendTargets[1] = to->target.point;
    SetActiveCamera(0, fromCamera);
    // Every other flag goes, so no earlier path, dolly, chase or shake competes with the blend.
    // This must come before the Start calls, which set the flags the blend needs.
    from->flags &= CAMF_INUSE | CAMF_ACTIVE;
    from->kind = CAMKIND_TARGPOS;
    StartPositionPathPoints(m_blendPositions, 2, 0, fromCamera);
    // Follows the start of the path because starting it resets the mode and the speed.
    SetPositionPathDuration(duration, fromCamera);
    StartTargetPathPoints(m_blendTargets, 2, 0, fromCamera);
    SetTargetPathDuration(duration, fromCamera);
    // Uses the same duration as the paths, so the zoom and the movement finish together.
    StartFovZoom(from->fov, to->fov, 0.0f, duration, fromCamera);
}

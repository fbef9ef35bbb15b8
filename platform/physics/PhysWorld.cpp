// The physics world: its settings, and the step (damping and impulses, contacts, islands stepped
// within their bodies' maximum steps, the layer's own sleep test, and the guard against bodies whose
// state stops being finite).
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace plat {

namespace phys_world {
// Lower bound on a body's requested maximum step, not on dt: a maximum of 0.0002 counts as 0.001,
// yet a dt of 0.0005 still gives a step of 0.0005.
constexpr float kMinIslandStep = 0.001f;

// Union-find root lookup that shortens the path as it walks, so it writes to parent even when used
// as a query. With the chain 3→2→1→0, a call for 3 points 3 at 1, moves to 1 and ends at 0.
int Find(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

// Islands of awake bodies joined by enabled joints (contacts included); the island number of each
// body goes into its record (-1 for a sleeping body).
int FormIslands(PhysWorld* world) {
    const int count = static_cast<int>(world->bodies.size());
    std::vector<int>& parent = world->islandParent;
    parent.resize(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    // Slots are renumbered on each call because the body list may have changed since the last one;
    // all of them must be set before the joint pass below reads other bodies' slots.
    for (int i = 0; i < count; ++i) {
        world->bodies[static_cast<size_t>(i)]->islandSlot = i;
    }
    for (int i = 0; i < count; ++i) {
        const PhysBody* body = world->bodies[static_cast<size_t>(i)];
        const int joints = dBodyGetNumJoints(body->id);
        for (int j = 0; j < joints; ++j) {
            dJointID joint = dBodyGetJoint(body->id, j);
            if (!dJointIsEnabled(joint)) {
                continue;
            }
            for (int side = 0; side < 2; ++side) {
                dBodyID other = dJointGetBody(joint, side);
                // A null side is the static world. Skipping it keeps two bodies that merely rest
                // on the same ground in separate islands.
                if (other == nullptr || other == body->id) {
                    continue;
                }
                // Only bodies of this world's list join islands.
                const auto* joined = static_cast<const PhysBody*>(dBodyGetData(other));
                // A slot within range is not proof enough, since a body of another world can hold
                // the same number; the pointer comparison settles it.
                if (joined != nullptr && joined->islandSlot >= 0 && joined->islandSlot < count &&
                    world->bodies[static_cast<size_t>(joined->islandSlot)] == joined) {
                    // Hangs one root under the other. A joint is met from both of its bodies, and
                    // the second time both roots are equal, so the write changes nothing.
                    parent[static_cast<size_t>(Find(parent, i))] = Find(parent, joined->islandSlot);
                }
            }
        }
    }
    // A sleeping body joined to an awake one wakes with it (the solver would do so anyway).
    std::vector<char>& awake = world->islandAwake;
    awake.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        PhysBody* body = world->bodies[static_cast<size_t>(i)];
        body->island = Find(parent, i);
        if (dBodyIsEnabled(body->id)) {
            awake[static_cast<size_t>(body->island)] = 1;
        }
    }
    // Needs its own pass: whether an island is awake is known only after all its bodies have been
    // looked at. One awake body wakes the whole island, and an island with none gets -1.
    for (PhysBody* body : world->bodies) {
        if (!awake[static_cast<size_t>(body->island)]) {
            body->island = -1;
        } else if (!dBodyIsEnabled(body->id)) {
            dBodyEnable(body->id);
            body->enabledTime = 0.0f;
        }
    }
    // Island numbers are the slots of root bodies and so have gaps; the body count is their upper
    // bound, not the number of islands.
    return count;
}

// Pending impulses change the velocities at once, while damping is only added to the force and
// torque accumulators for the solver to integrate. Impulses go first, so the damping works on the
// velocities they produce.
void ApplyDampingAndImpulses(PhysBody* body, float dt) {
    dBodyID id = body->id;
    const dReal* v = dBodyGetLinearVel(id);
    const dReal* w = dBodyGetAngularVel(id);
    dReal lin[3] = {v[0], v[1], v[2]};
    dReal ang[3] = {w[0], w[1], w[2]};
    const bool impulse = body->impulse[0] != 0 || body->impulse[1] != 0 || body->impulse[2] != 0 ||
                         body->angularImpulse[0] != 0 || body->angularImpulse[1] != 0 ||
                         body->angularImpulse[2] != 0;
    if (impulse) {
        dMass m;
        dBodyGetMass(id, &m);
        for (int i = 0; i < 3; ++i) {
            lin[i] += body->impulse[i] / m.mass;
        }
        // Angular: world inverse inertia R I^-1 R^T times the angular impulse.
        const dReal* r = dBodyGetRotation(id);
        dMatrix3 inverse;
        dInvertPDMatrix(m.I, inverse, 3);
        dReal local[3];
        for (int i = 0; i < 3; ++i) {
            // Rows of the solver's 3x3 matrices are padded to four values, hence the stride of 4.
            // Reading r by columns applies the transpose, which takes the world vector into the
            // body frame, where the inertia is given.
            local[i] = r[0 * 4 + i] * body->angularImpulse[0] + r[1 * 4 + i] * body->angularImpulse[1] +
                       r[2 * 4 + i] * body->angularImpulse[2];
        }
        dReal change[3];
        for (int i = 0; i < 3; ++i) {
            change[i] = inverse[i * 4 + 0] * local[0] + inverse[i * 4 + 1] * local[1] + inverse[i * 4 + 2] * local[2];
        }
        for (int i = 0; i < 3; ++i) {
            ang[i] += r[i * 4 + 0] * change[0] + r[i * 4 + 1] * change[1] + r[i * 4 + 2] * change[2];
        }
        dBodySetLinearVel(id, lin[0], lin[1], lin[2]);
        dBodySetAngularVel(id, ang[0], ang[1], ang[2]);
        // Cleared once applied, or the same impulse would act again in the next step.
        std::fill(body->impulse, body->impulse + 3, 0);
        std::fill(body->angularImpulse, body->angularImpulse + 3, 0);
    }
    (void)dt;
    if (body->linearDamping > 0.0f) {
        // The mass cancels out in the acceleration: with mass 2, damping 0.5 and speed 4, k is -1
        // and the force -4, which slows the body by 2 m/s per second, damping times speed.
        const dReal k = -static_cast<dReal>(body->mass) * body->linearDamping;
        dBodyAddForce(id, k * lin[0], k * lin[1], k * lin[2]);
    }
    if (body->angularDamping > 0.0f) {
        // -c I w in world space: R I R^T w.
        const dReal* r = dBodyGetRotation(id);
        dMass m;
        dBodyGetMass(id, &m);
        dReal local[3];
        for (int i = 0; i < 3; ++i) {
            local[i] = r[0 * 4 + i] * ang[0] + r[1 * 4 + i] * ang[1] + r[2 * 4 + i] * ang[2];
        }
        dReal scaled[3];
        for (int i = 0; i < 3; ++i) {
            scaled[i] = m.I[i * 4 + 0] * local[0] + m.I[i * 4 + 1] * local[1] + m.I[i * 4 + 2] * local[2];
        }
        dReal torque[3];
        for (int i = 0; i < 3; ++i) {
            torque[i] = -body->angularDamping * (r[i * 4 + 0] * scaled[0] + r[i * 4 + 1] * scaled[1] + r[i * 4 + 2] * scaled[2]);
        }
        dBodyAddTorque(id, torque[0], torque[1], torque[2]);
    }
    if (body->fastSpin) {
        dVector3 axis;
        // The spin axis is stored in the body frame but the solver takes it in world space, so it
        // is converted anew in each step as the body turns.
        dBodyVectorToWorld(id, body->spinAxis[0], body->spinAxis[1], body->spinAxis[2], axis);
        dBodySetFiniteRotationAxis(id, axis[0], axis[1], axis[2]);
    }
}

// Saves the state from before the step for two uses: PutBack returns to its position and rotation,
// and Restful measures accelerations from its velocities. It has to run before
// ApplyDampingAndImpulses, so that a velocity change made by an impulse counts as acceleration and
// keeps the body awake.
void Remember(PhysBody* body) {
    const dReal* p = dBodyGetPosition(body->id);
    const dReal* q = dBodyGetQuaternion(body->id);
    const dReal* v = dBodyGetLinearVel(body->id);
    const dReal* w = dBodyGetAngularVel(body->id);
    std::copy(p, p + 3, body->goodPosition);
    std::copy(q, q + 4, body->goodQuaternion);
    std::copy(v, v + 3, body->goodLinear);
    std::copy(w, w + 3, body->goodAngular);
}

bool StateFinite(const PhysBody* body) {
    const dReal* values[4] = {dBodyGetPosition(body->id), dBodyGetLinearVel(body->id), dBodyGetAngularVel(body->id),
                              dBodyGetQuaternion(body->id)};
    for (int k = 0; k < 4; ++k) {
        // The quaternion comes last in the table because it alone has four components.
        for (int i = 0; i < (k == 3 ? 4 : 3); ++i) {
            if (!std::isfinite(values[k][i])) {
                return false;
            }
        }
    }
    return true;
}

// Restores the place but not the velocities, which become zero. The accumulators are cleared too,
// so that a force that is not finite cannot spoil the state again on waking. The report is made
// once per body, not once per step.
void PutBack(PhysBody* body) {
    dBodySetPosition(body->id, body->goodPosition[0], body->goodPosition[1], body->goodPosition[2]);
    dBodySetQuaternion(body->id, body->goodQuaternion);
    dBodySetLinearVel(body->id, 0, 0, 0);
    dBodySetAngularVel(body->id, 0, 0, 0);
    dBodySetForce(body->id, 0, 0, 0);
    dBodySetTorque(body->id, 0, 0, 0);
    dBodyDisable(body->id);
    if (!body->reportedBad) {
        PhysReport("physics: a body's state stopped being finite; put back and put to sleep");
        body->reportedBad = true;
    }
}

dReal Square(const dReal* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// Must run after the solver step and before the next Remember, with enabledTime already advanced.
// Speeds and accelerations are compared squared: at h = 0.02 a velocity change of 0.01 gives 0.5,
// squared 0.25, within the default linear limit of 0.5; a change of 0.016 gives 0.64 and fails. h
// must be above 0.
bool Restful(const PhysWorld* world, const PhysBody* body, float h) {
    const dReal* v = dBodyGetLinearVel(body->id);
    const dReal* w = dBodyGetAngularVel(body->id);
    const dReal dv[3] = {(v[0] - body->goodLinear[0]) / h, (v[1] - body->goodLinear[1]) / h,
                         (v[2] - body->goodLinear[2]) / h};
    const dReal dw[3] = {(w[0] - body->goodAngular[0]) / h, (w[1] - body->goodAngular[1]) / h,
                         (w[2] - body->goodAngular[2]) / h};
    const PhysSleepThresholds& s = world->sleep;
    return Square(v) <= s.linearSpeed2 && Square(w) <= s.angularSpeed2 && Square(dv) <= s.linearAccel2 &&
           Square(dw) <= s.angularAccel2 && body->enabledTime >= s.minAwakeTime;
}
}  // namespace phys_world

PhysWorld* PhysWorldCreate(int maxBodies, int maxConstraints) {
    PhysStart();
    auto* world = new PhysWorld;
    world->maxBodies = std::max(maxBodies, 1);
    world->maxConstraints = std::max(maxConstraints, 1);
    world->id = dWorldCreate();
    // The iterative solver shuffles its constraints with the solver's one random sequence; starting
    // it afresh with each world makes a world's run independent of the worlds before it.
    dRandSetSeed(0);
    world->space = dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_XYZ);
    world->contactGroup = dJointGroupCreate(0);
    // The group's memory for as many contacts as the world takes constraints, made once: emptying
    // the group keeps it, so no step takes more.
    dContact blank{};
    // No step runs between making these blank contacts and emptying the group, so they never act
    // on anything.
    for (int i = 0; i < world->maxConstraints; ++i) {
        dJointCreateContact(world->id, world->contactGroup, &blank);
    }
    dJointGroupEmpty(world->contactGroup);
    // The solver's own sleeping and damping are switched off because PhysWorldStep does both; left
    // on, damping would be applied twice and single bodies could sleep apart from their island.
    dWorldSetAutoDisableFlag(world->id, 0);
    dWorldSetLinearDamping(world->id, 0);
    dWorldSetAngularDamping(world->id, 0);
    // Matters only to the iterative solver; dWorldStep does not iterate.
    dWorldSetQuickStepNumIterations(world->id, 20);
    dWorldSetERP(world->id, world->gamma);
    return world;
}

void PhysWorldDestroy(PhysWorld* world) {
    if (world == nullptr) {
        return;
    }
    // Joints go first, while the bodies they connect still exist. Each loop relies on the destroy
    // call taking its object off the world's list, otherwise it would not end.
    while (!world->joints.empty()) {
        PhysJointDestroy(world->joints.back());
    }
    while (!world->models.empty()) {
        PhysModelDestroy(world->models.back());
    }
    while (!world->bodies.empty()) {
        PhysBodyDestroy(world->bodies.back());
    }
    dJointGroupDestroy(world->contactGroup);
    dSpaceDestroy(world->space);
    dWorldDestroy(world->id);
    delete world;
}

void PhysWorldSetGravity(PhysWorld* world, const PhysVec3& gravity) {
    if (PhysCheckVec("gravity", gravity)) {
        dWorldSetGravity(world->id, gravity.x, gravity.y, gravity.z);
    }
}

void PhysWorldSetEpsilon(PhysWorld* world, float epsilon) {
    // A value that is not finite is reported; a negative one is ignored without a report.
    if (PhysCheckFloat("epsilon", epsilon) && epsilon >= 0.0f) {
        dWorldSetCFM(world->id, epsilon);
    }
}

void PhysWorldSetGamma(PhysWorld* world, float gamma) {
    if (PhysCheckFloat("gamma", gamma)) {
        // Only stored here, after clamping; the solver receives it at the start of the next step.
        world->gamma = std::clamp(gamma, 0.0f, 1.0f);
    }
}

float PhysWorldGetGamma(const PhysWorld* world) { return world->gamma; }

// Switching this off stops further bodies being put to sleep but does not wake those already
// asleep.
void PhysWorldSetAutoSleep(PhysWorld* world, bool on, const PhysSleepThresholds& thresholds) {
    world->autoSleep = on;
    world->sleep = thresholds;
}

void PhysWorldSetSolver(PhysWorld* world, int solver) {
    // Any number other than the iterative one selects the direct solver.
    world->solver = solver == kPhysSolverIterative ? kPhysSolverIterative : kPhysSolverDirect;
}

int PhysWorldGetSolver(const PhysWorld* world) { return world->solver; }

int PhysWorldBodyCount(const PhysWorld* world) { return static_cast<int>(world->bodies.size()); }

// The reference is to the world's own record, which the next step overwrites; copy it to keep the
// figures.
const PhysStepStats& PhysWorldGetStats(const PhysWorld* world) { return world->stats; }

// Collision comes first, since its contact joints help decide the islands; then each awake island
// is stepped once by its own length, and finally bodies are checked and put to sleep. A dt of zero
// or less returns at once, leaving the statistics and maximum steps untouched.
void PhysWorldStep(PhysWorld* world, float dt) {
    if (!PhysCheckFloat("step", dt) || dt <= 0.0f) {
        return;
    }
    world->stepDt = dt;
    world->stats = PhysStepStats{};
    dWorldSetERP(world->id, world->gamma);
    PhysCollide(world);
    world->stats.contactJoints = world->contactJoints;
    PhysPrepareJoints(world);
    phys_world::FormIslands(world);

    // Each island steps by the smallest of dt and its bodies' maxima; islands of one step length
    // go together while the others wait.
    const size_t islands = world->bodies.size();
    std::vector<float>& islandStep = world->islandSteps;
    // Sized by bodies because island numbers are body slots; -1 marks slots that number no awake
    // island.
    islandStep.assign(islands, -1.0f);
    for (PhysBody* body : world->bodies) {
        // Recorded now because the enabled flags are switched off and on below while islands wait
        // for their turn.
        body->enabledBefore = body->island >= 0;
        // Bodies of sleeping islands are passed over, so an impulse pending on one is not used up
        // in this step.
        if (body->island < 0) {
            continue;
        }
        float& step = islandStep[static_cast<size_t>(body->island)];
        float h = step >= 0.0f ? step : dt;
        if (body->maxStep > 0.0f) {
            // With dt = 0.02 and an island whose bodies have maxima of 0 (none), 0.005 and 0.01, h
            // ends as 0.005, whatever the order of the bodies.
            h = std::min(h, std::max(body->maxStep, phys_world::kMinIslandStep));
        }
        step = h;
        phys_world::Remember(body);
        phys_world::ApplyDampingAndImpulses(body, dt);
    }
    std::vector<float>& lengths = world->stepLengths;
    lengths.clear();
    for (const float h : islandStep) {
        // Collects distinct lengths by exact comparison: steps of 0.02, -1, 0.005 and 0.02 give
        // the list 0.02, 0.005, and so two solver calls.
        if (h >= 0.0f && std::find(lengths.begin(), lengths.end(), h) == lengths.end()) {
            lengths.push_back(h);
        }
    }
    for (PhysBody* body : world->bodies) {
        body->islandStep = body->island >= 0 ? islandStep[static_cast<size_t>(body->island)] : 0.0f;
    }
    for (const float h : lengths) {
        const bool alone = lengths.size() == 1;
        if (!alone) {
            for (PhysBody* body : world->bodies) {
                // Sets aside whole islands, never part of one: the solver would wake a disabled
                // body joined to an enabled one. This also keeps islands already stepped from
                // moving a second time.
                if (body->enabledBefore && body->islandStep != h) {
                    dBodyDisable(body->id);
                }
            }
        }
        const double started = PhysNow();
        if (world->solver == kPhysSolverIterative) {
            dWorldQuickStep(world->id, h);
        } else {
            dWorldStep(world->id, h);
        }
        world->stats.solverSeconds += PhysNow() - started;
        if (!alone) {
            for (PhysBody* body : world->bodies) {
                if (body->enabledBefore && body->islandStep != h) {
                    // Enables through the solver directly, so the wait does not restart
                    // enabledTime.
                    dBodyEnable(body->id);
                }
            }
        }
    }

    // Guard, enabled time and sleep, island by island.
    std::vector<char>& restful = world->islandRestful;
    // 2 means no body has been judged yet. The first restful body makes it 1, and a single
    // restless one makes it 0 for good, so 1 at the end means that all judged bodies of the island
    // are at rest.
    restful.assign(islands, 2);
    for (PhysBody* body : world->bodies) {
        if (!body->enabledBefore) {
            continue;
        }
        if (!phys_world::StateFinite(body)) {
            phys_world::PutBack(body);
            // A body that was put back has no say in whether the rest of its island may sleep.
            continue;
        }
        body->enabledTime += body->islandStep;
        const bool rest = phys_world::Restful(world, body, body->islandStep);
        char& known = restful[static_cast<size_t>(body->island)];
        known = (known != 0) && rest ? 1 : 0;
    }
    for (PhysBody* body : world->bodies) {
        // The maximum holds for one step, so it is dropped for sleeping bodies as well.
        body->maxStep = 0.0f;
        // enabledBefore has to be tested before the lookup: it guarantees an island number of 0 or
        // more, where -1 would index outside the array.
        if (world->autoSleep && body->enabledBefore && dBodyIsEnabled(body->id) &&
            restful[static_cast<size_t>(body->island)] == 1) {
            dBodyDisable(body->id);
        }
    }
}

}  // namespace plat

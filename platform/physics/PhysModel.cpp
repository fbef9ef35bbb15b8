// Collision models: spheres, boxes, capsules and caller-filled triangle lists, their place in the
// collision space and the pairs of models that never collide.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace phys_model {
// Collision models are records that pair a solver geom with a material, a kind number and an
// optional body, and the world lists them. The creation calls check their sizes first and then end
// in one helper, which links geom and model both ways, so that a geom met in a collision leads
// back to its model. Creation does not enter a model into the collision space; insertion is a
// separate call. Pair exclusions live in the world and hold only while both models are in the
// space, since removal, which destruction also goes through, forgets them.
PhysModel* Make(PhysWorld* world, PhysBody* body, int material, dGeomID geom, int kind) {
    if (material < 0 || material >= world->materialCount) {
        PhysReport("physics: model material %d is not in the table (%d materials); default used", material,
                   world->materialCount);
        // An index outside the table does not fail the creation: with 4 materials, both 4 and -1
        // become 0.
        material = 0;
    }
    auto* model = new PhysModel;
    model->world = world;
    model->geom = geom;
    model->kind = kind;
    model->material = material;
    if (geom != nullptr) {
        dGeomSetData(geom, model);
    }
    world->models.push_back(model);
    // Comes after the kind is set, because the call returns early for kinds 5 and 6; that keeps a
    // triangle list's null geom away from the solver.
    PhysModelSetBody(model, body);
    return model;
}

bool SizeUsable(const char* what, float value) {
    if (std::isfinite(value) && value > 0.0f) {
        return true;
    }
    PhysReport("physics: %s %g refused: not a finite value above 0", what, static_cast<double>(value));
    return false;
}

// Transposes: the caller's matrix holds each axis as a run of four floats, while the solver's
// rotation is three rows of four applied to column vectors. So matrix[1] lands in r[4], and the
// unused fourth column is zeroed.
void ToRotation(const float matrix[16], dMatrix3 r) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[col * 4 + row] = matrix[row * 4 + col];
        }
        r[row * 4 + 3] = 0;
    }
}

// All 16 values are tested, so a NaN in an element the conversion never reads still refuses the
// matrix.
bool MatrixFinite(const float matrix[16]) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(matrix[i])) {
            PhysReport("physics: model transform refused: not finite");
            return false;
        }
    }
    return true;
}

// Sorts the two by address, so that (a, b) and (b, a) name the same entry whichever way a caller
// passes them.
std::pair<const PhysModel*, const PhysModel*> Key(const PhysModel* a, const PhysModel* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}
}  // namespace phys_model

PhysModel* PhysModelCreateSphere(PhysWorld* world, PhysBody* body, int material, float radius) {
    if (!phys_model::SizeUsable("sphere radius", radius)) {
        return nullptr;
    }
    return phys_model::Make(world, body, material, dCreateSphere(nullptr, radius), 1);
}

PhysModel* PhysModelCreateBox(PhysWorld* world, PhysBody* body, int material, const PhysVec3& size) {
    if (!phys_model::SizeUsable("box size x", size.x) || !phys_model::SizeUsable("box size y", size.y) ||
        !phys_model::SizeUsable("box size z", size.z)) {
        return nullptr;
    }
    return phys_model::Make(world, body, material, dCreateBox(nullptr, size.x, size.y, size.z), 2);
}

PhysModel* PhysModelCreateCapsule(PhysWorld* world, PhysBody* body, int material, float radius, float length) {
    if (!phys_model::SizeUsable("capsule radius", radius) || !PhysCheckFloat("capsule length", length)) {
        return nullptr;
    }
    // The length is that of the straight part alone: radius 0.5 and length 2 stand 3 tall. A
    // negative length that passes the check becomes 0, which leaves a sphere's shape.
    return phys_model::Make(world, body, material, dCreateCapsule(nullptr, radius, std::max(length, 0.0f)), 4);
}

PhysModel* PhysModelCreateTriangleList(PhysWorld* world, int material, float extent, int maxTriangles,
                                       PhysTriangleGenerator generator) {
    if (!phys_model::SizeUsable("triangle list extent", extent) || maxTriangles <= 0 || generator == nullptr) {
        PhysReport("physics: triangle list refused (%d triangles, %s generator)", maxTriangles,
                   generator != nullptr ? "a" : "no");
        return nullptr;
    }
    // This kind has no geom, so the functions below test for a null geom before they call the
    // solver.
    PhysModel* model = phys_model::Make(world, nullptr, material, nullptr, 5);
    model->extent = extent;
    model->maxTriangles = maxTriangles;
    model->generator = generator;
    return model;
}

PhysModel* PhysModelCreateStatic(PhysWorld* world, dGeomID geom, int material, int kind) {
    return phys_model::Make(world, nullptr, material, geom, kind);
}

void PhysModelDestroy(PhysModel* model) {
    if (model == nullptr) {
        return;
    }
    PhysWorld* world = model->world;
    // Must come before the geom is destroyed, as it takes that geom out of the space. It also
    // drops the exclusions, whose raw pointers could otherwise match a later model allocated at
    // the same address.
    PhysSpaceRemove(model);
    if (model->geom != nullptr) {
        dGeomDestroy(model->geom);
    }
    world->models.erase(std::remove(world->models.begin(), world->models.end(), model), world->models.end());
    delete model;
}

void PhysModelSetBody(PhysModel* model, PhysBody* body) {
    if (model->kind == 5 || model->kind == 6) {
        return;
    }
    model->body = body;
    // Binding a body clears the model's offset; the caller sets it again.
    dGeomSetBody(model->geom, body != nullptr ? body->id : nullptr);
}

PhysBody* PhysModelGetBody(const PhysModel* model) { return model->body; }

void PhysModelSetRelativeTransform(PhysModel* model, const float matrix[16]) {
    if (model->geom == nullptr || !phys_model::MatrixFinite(matrix)) {
        return;
    }
    // An offset exists only relative to a body, so without one the matrix is taken as the model's
    // place in the world.
    if (model->body == nullptr) {
        PhysModelSetStaticTransform(model, matrix);
        return;
    }
    dMatrix3 r;
    phys_model::ToRotation(matrix, r);
    dGeomSetOffsetRotation(model->geom, r);
    dGeomSetOffsetPosition(model->geom, matrix[12], matrix[13], matrix[14]);
}

void PhysModelSetStaticTransform(PhysModel* model, const float matrix[16]) {
    if (model->geom == nullptr || !phys_model::MatrixFinite(matrix)) {
        return;
    }
    // The body is let go first, because the solver moves the body along with a geom that is still
    // attached to it.
    if (model->body != nullptr) {
        PhysModelSetBody(model, nullptr);
    }
    dMatrix3 r;
    phys_model::ToRotation(matrix, r);
    dGeomSetRotation(model->geom, r);
    dGeomSetPosition(model->geom, matrix[12], matrix[13], matrix[14]);
}

void PhysModelGetTransform(const PhysModel* model, float matrix[16]) {
    // Starts from the identity, which is also the answer for a model without a geom.
    std::fill(matrix, matrix + 16, 0.0f);
    matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
    if (model->geom == nullptr) {
        return;
    }
    const dReal* r = dGeomGetRotation(model->geom);
    const dReal* p = dGeomGetPosition(model->geom);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The inverse of ToRotation's transpose: r[4] goes back to matrix[1].
            matrix[row * 4 + col] = static_cast<float>(r[col * 4 + row]);
        }
    }
    matrix[12] = static_cast<float>(p[0]);
    matrix[13] = static_cast<float>(p[1]);
    matrix[14] = static_cast<float>(p[2]);
}

void PhysModelSetBoxSize(PhysModel* model, const PhysVec3& size) {
    if (model->kind != 2) {
        PhysReport("physics: box size set on a model that is no box");
        return;
    }
    // All three sizes are checked before any is applied, so one bad value leaves the box as it
    // was.
    if (phys_model::SizeUsable("box size x", size.x) && phys_model::SizeUsable("box size y", size.y) &&
        phys_model::SizeUsable("box size z", size.z)) {
        dGeomBoxSetLengths(model->geom, size.x, size.y, size.z);
    }
}

void PhysModelSetUserData(PhysModel* model, void* user) { model->user = user; }
void* PhysModelGetUserData(const PhysModel* model) { return model->user; }
int PhysModelGetMaterial(const PhysModel* model) { return model->material; }

void PhysSpaceInsert(PhysModel* model) {
    if (model->inSpace) {
        return;
    }
    if (model->geom != nullptr) {
        dSpaceAdd(model->world->space, model->geom);
    }
    // Set for a model without a geom too, so triangle lists count as inside the space and can take
    // part in pair exclusions.
    model->inSpace = true;
}

void PhysSpaceRemove(PhysModel* model) {
    if (!model->inSpace) {
        return;
    }
    if (model->geom != nullptr) {
        dSpaceRemove(model->world->space, model->geom);
    }
    model->inSpace = false;
    // Neither the frozen mark nor the exclusions survive removal; a model inserted again needs
    // both set anew.
    model->frozen = false;
    PhysForgetPairs(model->world, model);
}

bool PhysSpaceContains(const PhysModel* model) { return model->inSpace; }

void PhysSpaceUpdateModel(PhysModel* model) {
    if (model->geom != nullptr) {
        dReal bounds[6];
        dGeomGetAABB(model->geom, bounds);  // recomputes the bounds when the model moved
    }
}

void PhysSpaceFreeze(PhysModel* model) { model->frozen = true; }

void PhysSpaceDisablePair(PhysModel* a, PhysModel* b) {
    if (a == nullptr || b == nullptr || a == b) {
        return;
    }
    if (!a->inSpace || !b->inSpace) {
        // As before: an exclusion needs both models in the space (taking one out forgets it).
        PhysReport("physics: pair exclusion ignored: a model is not in the space");
        return;
    }
    a->world->disabledPairs.insert(phys_model::Key(a, b));
}

void PhysSpaceEnablePair(PhysModel* a, PhysModel* b) {
    if (a != nullptr && b != nullptr) {
        // Needs no check that the models are in the space: erasing a pair that is not there does
        // nothing.
        a->world->disabledPairs.erase(phys_model::Key(a, b));
    }
}

// Both models must be non-null; their order does not matter.
bool PhysSpaceIsPairDisabled(const PhysModel* a, const PhysModel* b) {
    return a->world->disabledPairs.count(phys_model::Key(a, b)) != 0;
}

// Walks the whole set, because the address order of a key can put the model in either half.
void PhysForgetPairs(PhysWorld* world, const PhysModel* model) {
    for (auto it = world->disabledPairs.begin(); it != world->disabledPairs.end();) {
        if (it->first == model || it->second == model) {
            // The erased iterator is dead, so the loop goes on from the one erase returns and
            // steps forward itself only when nothing was removed.
            it = world->disabledPairs.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace plat

// The save records the shell writes itself: object records read back type by type and skipped by
// their size when the object is gone, the detection monitor, breakable instances and seats.
#include <gtest/gtest.h>

#include <cstring>

#include "SaveTestSupport.h"

namespace {

// Writes save records from a small fake world into memory, changes the world, and reads the
// records back. SetGameLinks makes the save code work on that world, so a test can remove an
// object, change its type or make it inactive between the two halves. Besides the restored values,
// the tests check the reader's position: records follow one another without a gap, so even a
// record that cannot be used must be passed over by its exact size, or those after it would be
// misread.
class SaveStateTest : public testing::Test {
protected:
    SaveStateTest() { SetGameLinks(&world_); }
    // The destructor body runs before the members are destroyed, so the link is cleared while
    // world_ still exists.
    ~SaveStateTest() override { SetGameLinks(nullptr); }

    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
        uint32_t value;
        // Copying the bytes avoids a misaligned read. The offset is not checked, so four bytes
        // must remain from it; callers assert the record's size first.
        std::memcpy(&value, &bytes[offset], 4);
        return value;
    }
    static float F32At(const std::vector<uint8_t>& bytes, size_t offset) {
        float value;
        std::memcpy(&value, &bytes[offset], 4);
        return value;
    }

    savetest::FakeWorld world_;
};

TEST_F(SaveStateTest, CommonPartFollowsTheRecordTable) {
    savetest::FakeHLO& door = world_.AddHLO(77, 7);
    // The fields get values that differ from one another, so two fields written in each other's
    // place would show up at the offsets below.
    door.common.player = 3;
    door.common.hloFlags = 0x81;
    door.common.parentInstanceId = 900;
    door.common.zoneSourceId = 901;
    door.common.lastPosition = FVEC3{1.5f, 2.5f, 3.5f};
    door.common.words[0] = 0xAAAA;
    door.common.words[1] = 0xBBBB;
    door.common.instanceFlags = 0x400;
    door.common.stateFlags = 0x2002;
    door.common.rotationOrder = 1;
    door.common.position = FVEC3{10.0f, 11.0f, 12.0f};
    door.common.rotation = FVEC3{0.0f, 90.0f, 0.0f};
    door.common.scale = FVEC3{2.0f, 2.0f, 2.0f};
    door.common.animationFrame = 6;

    ByteWriter out;
    ASSERT_TRUE(saveHLOState(savetest::AsHLO(&door), out));
    const std::vector<uint8_t>& bytes = out.Buffer();
    // The common part takes 100 bytes and the door's own part the other 24.
    ASSERT_EQ(bytes.size(), 124u);
    EXPECT_EQ(U32At(bytes, 0), 77u);
    EXPECT_EQ(U32At(bytes, 4), 7u);
    EXPECT_EQ(U32At(bytes, 8), 3u);
    EXPECT_EQ(U32At(bytes, 12), 0x81u);
    EXPECT_EQ(U32At(bytes, 16), 900u);
    EXPECT_EQ(U32At(bytes, 20), 901u);
    EXPECT_EQ(F32At(bytes, 28), 2.5f);
    EXPECT_EQ(U32At(bytes, 36), 0xAAAAu);
    EXPECT_EQ(U32At(bytes, 40), 0xBBBBu);
    EXPECT_EQ(U32At(bytes, 44), 0u);
    EXPECT_EQ(U32At(bytes, 48), 0x400u);
    EXPECT_EQ(U32At(bytes, 52), 0x2002u);
    EXPECT_EQ(U32At(bytes, 56), 1u);
    // Vectors take 12 bytes, x first: position starts at 60, so its z is at 60 + 8 = 68, and the y
    // of the rotation that follows is at 72 + 4 = 76.
    EXPECT_EQ(F32At(bytes, 68), 12.0f);
    EXPECT_EQ(F32At(bytes, 76), 90.0f);
    EXPECT_EQ(F32At(bytes, 84), 2.0f);
    EXPECT_EQ(U32At(bytes, 96), 6u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 100, bytes.end()), door.kind);

    // Types without a record write nothing.
    ByteWriter none;
    // A type without a record counts as success, not as a failed write; only the position shows
    // that nothing was stored.
    EXPECT_TRUE(saveHLOState(savetest::AsHLO(&world_.AddHLO(5, 12)), none));
    EXPECT_EQ(none.Position(), 0u);
}

TEST_F(SaveStateTest, GoneObjectsAreSkippedByTheirRecordSize) {
    world_.AddHLO(1, 1);
    world_.AddHLO(2, 1);
    world_.AddHLO(30, 6);
    world_.AddHLO(40, 7);
    std::vector<uint8_t> buffer(8000, 0);
    ByteWriter out(buffer.data(), buffer.size());
    HLOSaveCounts counts;
    ASSERT_TRUE(saveHLOs(out, counts));
    EXPECT_EQ(counts.perType[1], 2);
    EXPECT_EQ(counts.perType[6], 1);
    EXPECT_EQ(counts.perType[7], 1);
    // Two soldiers of 1352 bytes, one record of 136 and one door of 124 make 2964 bytes. The
    // buffer is larger, so the position and not the buffer's size tells where the records end.
    ASSERT_EQ(out.Position(), 2 * 1352u + 136u + 124u);

    const std::vector<uint8_t> soldierTwo = world_.Find(2)->kind;
    const std::vector<uint8_t> door = world_.Find(40)->kind;
    // One of the two soldiers goes and the other stays, so the restore has to match records by id
    // and not by their place among the objects of that type.
    world_.Find(1)->removed = true;
    world_.Find(30)->removed = true;
    // Clears the objects' own parts, so that equal bytes afterwards can only have come from the
    // records. The copies above were taken before this.
    for (auto& hlo : world_.hlos) std::fill(hlo->kind.begin(), hlo->kind.end(), 0);

    ByteReader in(buffer.data(), buffer.size());
    restoreHLOs(in, counts);
    EXPECT_EQ(in.Position(), 2 * 1352u + 136u + 124u);
    EXPECT_EQ(world_.Find(2)->kind, soldierTwo);
    EXPECT_EQ(world_.Find(2)->common.id, 2);
    EXPECT_EQ(world_.Find(40)->kind, door);
}

TEST_F(SaveStateTest, AnIdNowHeldByAnotherTypeIsSkipped) {
    world_.AddHLO(3, 5);  // an inventory item
    std::vector<uint8_t> buffer(200, 0);
    ByteWriter out(buffer.data(), buffer.size());
    HLOSaveCounts counts;
    ASSERT_TRUE(saveHLOs(out, counts));
    // The id still exists but now belongs to a type with a record of another size. The skip must
    // use the size of the type that was saved, 120 bytes, and not the 136 of type 6.
    world_.Find(3)->type = 6;
    std::fill(world_.Find(3)->kind.begin(), world_.Find(3)->kind.end(), 0);
    ByteReader in(buffer.data(), buffer.size());
    restoreHLOs(in, counts);
    EXPECT_EQ(in.Position(), 120u);
    EXPECT_EQ(world_.Find(3)->restoredCount, 0);
}

TEST_F(SaveStateTest, BreakableInstances) {
    world_.AddInstance(11, kInstanceBreakable, -0.5f);
    world_.AddInstance(12, kInstanceBreakable, 0.0f);
    world_.AddInstance(13, kInstanceBreakable, 3.0f, true);             // has an owner object
    world_.AddInstance(14, kInstanceBreakable | kInstanceNotSaved, 1.0f);
    world_.AddInstance(15, 0, 1.0f);                                     // not breakable
    world_.AddInstance(16, kInstanceBreakable, 0.75f);
    // Instances 11, 12 and 16 count. Health of zero or below does not keep an instance out; an
    // owner object, the not-saved flag or a missing breakable flag does.
    EXPECT_EQ(countBreakables(), 3);

    ByteWriter out;
    uint32_t written = 0;
    ASSERT_TRUE(saveBreakables(out, written));
    EXPECT_EQ(written, 3u);
    const std::vector<uint8_t> bytes = out.Buffer();
    // Each record is an id and a health value, 8 bytes, so the third record starts at 16.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(U32At(bytes, 0), 11u);
    EXPECT_EQ(F32At(bytes, 4), -0.5f);
    EXPECT_EQ(U32At(bytes, 16), 16u);

    for (auto& instance : world_.instances) instance->health = 9.0f;
    // Index 5 is instance 16, the last one added. Its record is still read, which is why the
    // position below reaches all 24 bytes.
    world_.instances.erase(world_.instances.begin() + 5);  // instance 16 is gone
    ByteReader in(bytes.data(), bytes.size());
    restoreBreakables(in, written);
    EXPECT_EQ(in.Position(), 24u);
    EXPECT_EQ(world_.instances[0]->health, -0.5f);
    EXPECT_TRUE(world_.instances[0]->broken);
    EXPECT_EQ(world_.instances[1]->health, 0.0f);
    // Only health below zero marks an instance as broken: -0.5 does, exactly 0.0 does not.
    EXPECT_FALSE(world_.instances[1]->broken);
}

TEST_F(SaveStateTest, SeatTableWithAnOccupantThatIsGone) {
    world_.AddHLO(5, 1);
    world_.AddHLO(6, 1);
    SeatTable seats;
    seatTableClear(&seats);
    seats.keys[0] = 3;
    seats.pending[0] = 1;
    seats.occupants[0] = world_.GetHLO(5);
    seats.keys[31] = 8;
    seats.occupants[31] = world_.GetHLO(6);
    ByteWriter out;
    ASSERT_TRUE(saveSeats(&seats, out));
    const std::vector<uint8_t> bytes = out.Buffer();
    // Three tables of 32 words follow one another: keys at 0, pending at 128 and occupants at 256.
    // The last occupant is thus at 256 + 31 * 4 = 380. Occupants are stored as object ids, and an
    // unused key as -1.
    ASSERT_EQ(bytes.size(), 384u);
    EXPECT_EQ(U32At(bytes, 0), 3u);
    EXPECT_EQ(U32At(bytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(bytes, 128), 1u);
    EXPECT_EQ(U32At(bytes, 256), 5u);
    EXPECT_EQ(U32At(bytes, 380), 6u);

    world_.Find(6)->removed = true;
    SeatTable loaded;
    ByteReader in(bytes.data(), bytes.size());
    restoreSeats(&loaded, in);
    EXPECT_EQ(loaded.occupants[0], world_.GetHLO(5));
    EXPECT_EQ(loaded.keys[31], 8);
    // The seat keeps its key 8 although its occupant is gone; only the pointer becomes null.
    EXPECT_EQ(loaded.occupants[31], nullptr);
    EXPECT_EQ(loaded.occupants[1], nullptr);
}

TEST_F(SaveStateTest, MonitorRecordByFieldAndItsCursorChecks) {
    savetest::FakeHLO& watched = world_.AddHLO(21, 1);
    watched.common.player = 2;
    savetest::FakeHLO& other = world_.AddHLO(22, 1);
    other.common.player = 2;
    world_.AddHLO(23, 3);   // a building
    world_.AddHLO(24, 0);   // a vehicle
    CDetectionMonitor monitor;
    monitor.side[CDetectionMonitor::SOLDIERS] = 2;
    monitor.cursor[CDetectionMonitor::SOLDIERS] = world_.GetHLO(21);
    monitor.cursor[CDetectionMonitor::VEHICLES] = world_.GetHLO(24);
    monitor.cursor[CDetectionMonitor::BUILDINGS] = world_.GetHLO(23);
    monitor.perFrame[CDetectionMonitor::DOGS] = 3;
    monitor.alarmLevel = 2;
    monitor.alarmOn = 1;
    monitor.lastHostileSightingTime = 7000;
    monitor.disguiseThreshold = 4;
    monitor.timeTargeted = 1234;
    monitor.alarmStartTime = 6500;
    ByteWriter out;
    ASSERT_TRUE(saveMonitor(&monitor, out));
    const std::vector<uint8_t> bytes = out.Buffer();
    // The record is 29 words of 4 bytes, and the indexes in the table below count those words.
    ASSERT_EQ(bytes.size(), 116u);
    struct Word {
        int index;
        uint32_t value;
    };
    for (const Word w : {Word{0, 2}, Word{6, 21}, Word{7, 0xFFFFFFFFu}, Word{8, 0xFFFFFFFFu}, Word{11, 23}, Word{12, 1},
                         Word{13, 3}, Word{21, 500}, Word{22, 2}, Word{23, 1}, Word{24, 7000}, Word{25, 4},
                         Word{27, 1234}, Word{28, 6500}}) {
        EXPECT_EQ(U32At(bytes, static_cast<size_t>(w.index) * 4), w.value) << CDetectionMonitor::SaveWordName(w.index);
    }

    // The saved cursor names soldier 21, who still exists but is no longer active. The restore
    // then moves on to soldier 22, who is on the same side.
    watched.active = false;
    CDetectionMonitor loaded;
    ByteReader in(bytes.data(), bytes.size());
    restoreMonitor(&loaded, in);
    EXPECT_EQ(in.Position(), 116u);
    EXPECT_EQ(loaded.cursor[CDetectionMonitor::SOLDIERS], world_.GetHLO(22)) << "the first active soldier of side 2";
    EXPECT_EQ(loaded.cursor[CDetectionMonitor::BUILDINGS], world_.GetHLO(23));
    EXPECT_EQ(loaded.cursor[CDetectionMonitor::VEHICLES], nullptr) << "the vehicle cursor is never saved";
    EXPECT_EQ(loaded.perFrame[CDetectionMonitor::DOGS], 1u) << "no game writes 3 turns a frame";
    EXPECT_EQ(loaded.alarmOn, 1);
    EXPECT_EQ(loaded.alarmLevel, 2);
    EXPECT_EQ(loaded.timeTargeted, 1234u);
    EXPECT_EQ(loaded.alarmStartTime, 6500u);

    ByteReader skipped(bytes.data(), bytes.size());
    // Without a monitor to fill, the record must still be passed over in full, so that what
    // follows it is read from the right place.
    restoreMonitor(nullptr, skipped);
    EXPECT_EQ(skipped.Position(), 116u);
}

// Hostile monitor records: ids of the wrong kind or of inactive objects become no cursor, sides
// are kept to 0..3, and a record cut short is skipped whole.
TEST_F(SaveStateTest, HostileMonitorRecordsAreBounded) {
    world_.AddHLO(30, 1);                    // a soldier, named as the dog cursor
    world_.AddHLO(31, 2).active = false;     // an inactive feature
    std::vector<uint8_t> bytes(116, 0);
    auto put = [&](int word, int32_t value) { std::memcpy(&bytes[static_cast<size_t>(word) * 4], &value, 4); };
    // The two sides lie outside 0..3 at either end: 7 becomes 3 and -1 becomes 0.
    put(0, 7);
    put(1, -1);
    put(6, 999);   // no such object
    // Object 30 exists and is a soldier, so finding the id is not enough: the type must fit the
    // cursor too. Word 9 names a feature that is not active.
    put(7, 30);
    put(8, 30);
    put(9, 31);
    CDetectionMonitor loaded;
    ByteReader in(bytes.data(), bytes.size());
    restoreMonitor(&loaded, in);
    EXPECT_EQ(in.Position(), 116u);
    EXPECT_EQ(loaded.side[0], 3);
    EXPECT_EQ(loaded.side[1], 0);
    for (CHLO* cursor : loaded.cursor) EXPECT_EQ(cursor, nullptr);

    // Only 60 of the 116 bytes are offered, so the reader has to report failure.
    ByteReader shortened(bytes.data(), 60);
    restoreMonitor(&loaded, shortened);
    EXPECT_TRUE(shortened.Failed());
}

}  // namespace

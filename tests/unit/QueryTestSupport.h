// The fixture of the world-query tests: a fresh environment for the level "Rooms" on the file
// layer, the object maker, and a report log.
#pragma once

#include <gtest/gtest.h>

#include "QueryWorldSupport.h"
#include "WorldTestSupport.h"

#include "Core/DebugMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace queryworld {

struct QueryReportLog {
    std::vector<std::string> lines;
    static void Sink(const char* line, void* user) { static_cast<QueryReportLog*>(user)->lines.emplace_back(line); }
    QueryReportLog() { SetDebugMessageSink(Sink, this); }
    ~QueryReportLog() { SetDebugMessageSink(nullptr, nullptr); }
    bool Has(const std::string& part) const {
        for (const std::string& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

class QueryWorldTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("QueryWorldTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        env_->SetLevelName("Rooms");
    }
    void TearDown() override {
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    // Writes and loads the octrees, builds the zone list and world box, and turns zones on with
    // room A as the view zone.
    void Finish() {
        worldtest::WriteFile("Rooms.OCT", OctFileOf(*env_));
        ASSERT_EQ(env_->LoadOcTrees(), 1);
        env_->BuildZoneList();
        env_->ComputeWorldBox();
        env_->SetZoneMode(1);
        env_->SetViewInstance(rooms_.roomA);
    }

    ObjectMaker maker_;
    std::unique_ptr<CEnvironment> env_;
    TwoRooms rooms_;
};

}  // namespace queryworld

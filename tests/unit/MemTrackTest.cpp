// The tracker is the process's own allocator here too: every allocation of the test program,
// gtest's included, goes through it. The tests therefore measure differences, never totals.
#include "Core/MemTrack.h"
#include "Core/MemTrackLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const unsigned char kFresh[4] = {0xCE, 0xFA, 0xED, 0xFE};

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Points the tracker's log at a file of its own for one test, and back afterwards.
class LogCapture {
public:
    LogCapture() : m_saved(MemLogPath()) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("ostwick_memtrack_" + std::to_string(std::random_device{}()) + ".log"))
                     .string();
        std::filesystem::remove(m_path);
        MemSetLogPath(m_path.c_str());
    }
    ~LogCapture() {
        MemSetLogPath(m_saved.c_str());
        std::filesystem::remove(m_path);
    }
    std::string Text() const {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_saved;
    std::string m_path;
};

TEST(MemTrack, FreshBlocksReadAsTheAllocationPattern) {
    for (size_t size : {1u, 3u, 4u, 6u, 8u, 11u, 16u, 37u, 63u, 127u, 128u, 131u, 1027u}) {
        auto* block = static_cast<unsigned char*>(MemNew(size));
        for (size_t i = 0; i < size; ++i) EXPECT_EQ(block[i], kFresh[i % 4]) << size << " @" << i;
        MemDelete(block);
    }
    auto* six = static_cast<unsigned char*>(MemNewArray(6));
    const unsigned char expected[6] = {0xCE, 0xFA, 0xED, 0xFE, 0xCE, 0xFA};
    EXPECT_EQ(std::memcmp(six, expected, 6), 0);
    MemDeleteArray(six);
}

TEST(MemTrack, SizeZeroGivesADistinctOneByteBlock) {
    auto* first = static_cast<unsigned char*>(MemNew(0));
    auto* second = static_cast<unsigned char*>(MemNew(0));
    EXPECT_NE(first, second);
    const std::optional<MemAllocUnit> unit = MemFindUnit(first);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->reportedSize, 1u);
    EXPECT_EQ(unit->actualSize, 1u);
    EXPECT_EQ(first[0], 0xCE);
    MemDelete(first);
    MemDelete(second);
}

// The record found is a copy: releasing the block (whose unit goes back to the reservoir and is
// handed out again) leaves what the caller holds as it was.
TEST(MemTrack, FoundUnitIsACopyThatOutlivesTheBlock) {
    MEM_OWNER("Files", "CFileCache2::Read");
    void* block = MemNew(24);
    const std::optional<MemAllocUnit> unit = MemFindUnit(block);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->next, nullptr);
    EXPECT_EQ(unit->prev, nullptr);
    MemDelete(block);
    EXPECT_FALSE(MemFindUnit(block).has_value());
    MEM_OWNER("Other", "Other::Other");
    void* reuse = MemNew(8);
    EXPECT_EQ(unit->reportedAddress, block);
    EXPECT_EQ(unit->reportedSize, 24u);
    EXPECT_STREQ(unit->function, "CFileCache2::Read");
    MemDelete(reuse);
}

TEST(MemTrack, FillPatternRunsFromTheStartOffset) {
    unsigned char bytes[7];
    MemAllocUnit unit{};
    unit.reportedAddress = bytes;
    unit.reportedSize = sizeof bytes;
    MemFillPattern(0, &unit, 0xDEADBEEF);
    const unsigned char released[7] = {0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0xBE, 0xAD};
    EXPECT_EQ(std::memcmp(bytes, released, 7), 0);

    MemFillPattern(5, &unit, 0x44332211);
    const unsigned char tail[7] = {0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0x11, 0x22};
    EXPECT_EQ(std::memcmp(bytes, tail, 7), 0);

    MemFillPattern(7, &unit, 0);  // nothing past the end
    EXPECT_EQ(std::memcmp(bytes, tail, 7), 0);
}

// Small fills end with a store that overlaps the one before it and large ones go to the C
// library, so every length and phase is checked byte by byte against the plain rule, along with
// the bytes on either side of the filled range.
TEST(MemTrack, FillPatternFollowsTheByteRuleAtEveryLengthAndOffset) {
    constexpr size_t kMargin = 8;
    constexpr uint32_t kPattern = 0x44332211;
    unsigned char buffer[300 + 2 * kMargin];
    for (size_t offset = 0; offset < 5; ++offset) {
        for (size_t size = offset; size <= 300; ++size) {
            std::memset(buffer, 0x5A, sizeof buffer);
            MemAllocUnit unit{};
            unit.reportedAddress = buffer + kMargin;
            unit.reportedSize = size;
            MemFillPattern(offset, &unit, kPattern);
            for (size_t i = 0; i < sizeof buffer; ++i) {
                const bool inside = i >= kMargin + offset && i < kMargin + size;
                const size_t at = i - kMargin - offset;
                const auto expected =
                    inside ? static_cast<unsigned char>(kPattern >> (8 * (at % 4))) : 0x5A;
                ASSERT_EQ(buffer[i], expected)
                    << "offset " << offset << " size " << size << " @" << i;
            }
        }
    }
}

TEST(MemTrack, UnitRecordsTheOwnerAndTheRequest) {
    struct Case {
        const char* file;
        const char* function;
        const char* storedFile;
        const char* storedFunction;
    };
    const Case cases[] = {
        {"Files", "CFileCache2::CFileCache2", "Files", "CFileCache2::CFileCache2"},
        {"C:\\Ostwick\\Core\\Files.cpp", "loadFile", "Files.cpp", "loadFile"},
        {"src/Core/Files.cpp", "loadFile", "Files.cpp", "loadFile"},
        {"a\\b/c.cpp", "f", "b/c.cpp", "f"},  // the last backslash decides first
        {"Files", "CVeryLongClassNameForTesting::AndAnEvenLongerMethodName", "Files",
         "CVeryLongClassNameForTesting::AndAnEven"},
        {nullptr, nullptr, "??", "??"},
    };
    uint32_t previous = 0;
    for (const Case& c : cases) {
        const uint32_t counter = MemAllocationCounter();
        MemSetOwner(c.file, 77, c.function);
        void* block = MemNewArray(40);
        // The counter counts the request. Numbers follow the requests of a thread (in a process
        // that has had other threads, each thread's numbers come in runs of their own).
        EXPECT_EQ(MemAllocationCounter(), counter + 1);
        const std::optional<MemAllocUnit> unit = MemFindUnit(block);
        ASSERT_TRUE(unit.has_value());
        EXPECT_STREQ(unit->sourceFile, c.storedFile);
        EXPECT_STREQ(unit->function, c.storedFunction);
        EXPECT_EQ(std::strlen(unit->function), std::strlen(c.storedFunction));
        EXPECT_EQ(unit->line, 77u);
        EXPECT_EQ(unit->allocationType, static_cast<uint32_t>(MEM_NEW_ARRAY));
        if (MemTrackLock::ProcessIsSingleThreaded()) {
            EXPECT_EQ(unit->allocationNumber, counter + 1);
        }
        EXPECT_GT(unit->allocationNumber, previous);
        previous = unit->allocationNumber;
        EXPECT_EQ(unit->reportedSize, 40u);
        EXPECT_EQ(unit->reportedAddress, block);
        EXPECT_EQ(unit->actualAddress, block);
        MemDeleteArray(block);
    }
}

TEST(MemTrack, OwnerIsConsumedByTheNextOperationButNotByANullRelease) {
    MemSetOwner("Files", 12, "CFileCache2::Read");
    MemDelete(nullptr);
    MemDeleteArray(nullptr);
    void* owned = MemNew(8);
    void* next = MemNew(8);
    EXPECT_STREQ(MemFindUnit(owned)->function, "CFileCache2::Read");
    EXPECT_STREQ(MemFindUnit(next)->function, "??");
    EXPECT_STREQ(MemFindUnit(next)->sourceFile, "??");
    EXPECT_EQ(MemFindUnit(next)->line, 0u);
    MemDelete(owned);
    MemDelete(next);
}

TEST(MemTrack, ReleaseOfAnUnknownAddressIsLoggedAndSkipped) {
    LogCapture log;
    const uint32_t live = MemLiveUnitCount();
    uint32_t local = 0x12345678;
    MemSetOwner("Test", 1, "Owner");
    MemDelete(&local);
    EXPECT_EQ(local, 0x12345678u);  // neither filled nor freed
    EXPECT_EQ(MemLiveUnitCount(), live);

    void* block = MemNew(32);
    EXPECT_STREQ(MemFindUnit(block)->function, "??");  // the failed release reset the owner
    MemDelete(block);
    MemDelete(block);  // twice
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(MemValidateAll(), 0);
    EXPECT_EQ(CountOf(log.Text(), "Request to deallocate RAM that was never allocated\r\n"), 2u);
}

TEST(MemTrack, ReservoirTakesABlockOf256UnitsWhenItRunsDry) {
    // Tests run before this one may have left any number of spare units; the list that holds the
    // blocks takes its own unit before the spare ones are counted.
    std::vector<void*> blocks;
    blocks.reserve(MemReservoirFreeCount() + 1);
    const uint32_t spare = MemReservoirFreeCount();
    const uint32_t reservoirBlocks = MemReservoirBlockCount();
    for (uint32_t i = 0; i < spare; ++i) blocks.push_back(MemNew(16));
    EXPECT_EQ(MemReservoirFreeCount(), 0u);
    EXPECT_EQ(MemReservoirBlockCount(), reservoirBlocks);

    blocks.push_back(MemNew(16));
    EXPECT_EQ(MemReservoirBlockCount(), reservoirBlocks + 1);
    EXPECT_EQ(MemReservoirFreeCount(), 255u);
    EXPECT_EQ(MemValidateAll(), 0);
    for (void* block : blocks) MemDelete(block);
    EXPECT_EQ(MemReservoirFreeCount(), spare + 256);
}

TEST(MemTrack, Texts) {
    const std::pair<uint32_t, const char*> sizes[] = {
        {0, "         0 bytes     "},
        {1024, "     1,024 bytes     "},
        {1025, "     1,025 (   1.00K)"},
        {1048576, " 1,048,576 (1024.00K)"},
        {1048577, " 1,048,577 (   1.00M)"},
    };
    for (const auto& [size, text] : sizes) EXPECT_STREQ(MemSizeString(size), text) << size;

    const std::pair<uint32_t, const char*> numbers[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
        {4294967295u, "4,294,967,295"},
    };
    for (const auto& [value, text] : numbers) EXPECT_STREQ(MemThousands(value), text);

    EXPECT_STREQ(MemOwnerString("C:\\src\\Files.cpp", 42, "CFileCache2::CFileCache2"),
                 "Files.cpp(00042)::CFileCache2::CFileCache2");
    EXPECT_STREQ(MemStripPath("plain"), "plain");
}

TEST(MemTrack, AlignedOperatorsKeepTheAlignment) {
    struct alignas(64) Wide {
        unsigned char bytes[100];
    };
    const uint32_t live = MemLiveUnitCount();
    Wide* one = new Wide;
    Wide* many = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 64, 0u);
    const std::optional<MemAllocUnit> unit = MemFindUnit(one);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->reportedSize, sizeof(Wide));
    EXPECT_EQ(unit->allocationType, static_cast<uint32_t>(MEM_NEW));
    EXPECT_EQ(MemLiveUnitCount(), live + 2);
    delete one;
    delete[] many;
    EXPECT_EQ(MemLiveUnitCount(), live);
}

TEST(MemTrack, RefusedRequestIsLoggedRetriedAndThenThrown) {
    if (MemUnderAddressSanitizer()) GTEST_SKIP() << "the sanitizer's allocator stops at huge requests";
    LogCapture log;
    volatile size_t huge = size_t{1} << 50;  // far beyond the address space
    const uint32_t live = MemLiveUnitCount();
    const uint32_t spare = MemReservoirFreeCount();

    uint32_t counter = MemAllocationCounter();
    EXPECT_EQ(MemAllocate("Test", 1, "Test", MEM_NEW, huge), nullptr);
    EXPECT_EQ(MemAllocationCounter(), counter + 1);
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(MemReservoirFreeCount(), spare);  // the refused request's unit came back

    counter = MemAllocationCounter();
    void* block = nullptr;
    EXPECT_THROW(block = ::operator new(huge), std::bad_alloc);
    EXPECT_EQ(MemAllocationCounter(), counter + 4);  // the first try and three retries
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new(huge, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(CountOf(log.Text(), "Request for allocation failed. Out of memory.\r\n"), 13u);
}

TEST(MemTrack, ThreadsAllocateAndReleaseConcurrently) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    constexpr int kWindow = 64;
    static const char* const kOwners[kThreads] = {"Thread0", "Thread1", "Thread2", "Thread3",
                                                  "Thread4", "Thread5", "Thread6", "Thread7"};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    std::atomic<int> faults{0};
    const uint32_t live = MemLiveUnitCount();

    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &faults] {
            unsigned char* window[kWindow] = {};
            for (int round = 0; round < kRounds; ++round) {
                const int slot = round % kWindow;
                if (window[slot] != nullptr) {
                    MEM_OWNER("Test", kOwners[t]);
                    delete[] window[slot];
                }
                const size_t size = 16 + static_cast<size_t>((round * 7 + t * 13) % 241);
                MEM_OWNER("Test", kOwners[t]);
                window[slot] = new unsigned char[size];
                const std::optional<MemAllocUnit> unit = MemFindUnit(window[slot]);
                // The owner set on this thread is the one recorded, whatever the others do.
                const unsigned char last = window[slot][size - 1];
                if (!unit || std::strcmp(unit->function, kOwners[t]) != 0 ||
                    unit->reportedSize != size || last != kFresh[(size - 1) % 4]) {
                    ++faults;
                }
                window[slot][0] = static_cast<unsigned char>(t);
            }
            for (unsigned char* block : window) delete[] block;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(MemValidateAll(), 0);
}

// Blocks allocated on some threads and released on others: units travel between the threads'
// spare lists, and the threads hand theirs back when they end. Afterwards every unit of the
// reservoir is either live or spare again, and every allocation had a number of its own.
TEST(MemTrack, BlocksReleasedOnOtherThreadsKeepTheAccountsRight) {
    constexpr int kPairs = 4;
    constexpr int kBlocks = 5000;
    std::vector<std::vector<std::atomic<unsigned char*>>> handoff;
    std::vector<std::vector<uint32_t>> numbers(kPairs, std::vector<uint32_t>(kBlocks));
    for (int pair = 0; pair < kPairs; ++pair) handoff.emplace_back(kBlocks);
    std::vector<std::thread> threads;
    threads.reserve(2 * kPairs);
    std::atomic<int> faults{0};
    const uint32_t live = MemLiveUnitCount();

    for (int pair = 0; pair < kPairs; ++pair) {
        threads.emplace_back([pair, &handoff, &numbers, &faults] {
            for (int i = 0; i < kBlocks; ++i) {
                const size_t size = 16 + static_cast<size_t>((i * 37 + pair * 11) % 241);
                MEM_OWNER("Test", "Producer");
                auto* block = new unsigned char[size];
                const std::optional<MemAllocUnit> unit = MemFindUnit(block);
                if (!unit) {
                    ++faults;
                } else {
                    numbers[pair][i] = unit->allocationNumber;
                }
                handoff[pair][i].store(block, std::memory_order_release);
            }
        });
        threads.emplace_back([pair, &handoff, &faults] {
            for (int i = 0; i < kBlocks; ++i) {
                unsigned char* block = nullptr;
                while ((block = handoff[pair][i].load(std::memory_order_acquire)) == nullptr) {
                    std::this_thread::yield();
                }
                if (block[0] != kFresh[0]) ++faults;
                MEM_OWNER("Test", "Consumer");
                delete[] block;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(MemValidateAll(), 0);
    EXPECT_EQ(MemReservoirBlockCount() * 256, MemReservoirFreeCount() + MemLiveUnitCount());
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& list : numbers) {
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

    // The ended threads' spare units are back in the shared reservoir: this thread can use every
    // spare unit before the reservoir takes another block.
    std::vector<void*> blocks;
    blocks.reserve(MemReservoirFreeCount() + 1);
    const uint32_t spare = MemReservoirFreeCount();
    const uint32_t reservoirBlocks = MemReservoirBlockCount();
    for (uint32_t i = 0; i < spare; ++i) blocks.push_back(MemNew(16));
    EXPECT_EQ(MemReservoirBlockCount(), reservoirBlocks);
    for (void* block : blocks) MemDelete(block);
}

// Units of blocks another thread released wait for their owner to unlink them, and count as
// spare meanwhile; they are spare indeed: the owner takes them back before it takes new units
// from the heap.
TEST(MemTrack, UnitsOfBlocksReleasedOnAnotherThreadAreUsedAgain) {
    std::vector<void*> blocks(600);
    for (void*& block : blocks) block = MemNew(32);
    std::thread([&blocks] {
        for (void* block : blocks) MemDelete(block);
    }).join();
    for (void* block : blocks) EXPECT_FALSE(MemFindUnit(block).has_value());
    std::vector<void*> again;
    again.reserve(MemReservoirFreeCount() + 1);
    const uint32_t spare = MemReservoirFreeCount();
    const uint32_t reservoirBlocks = MemReservoirBlockCount();
    for (uint32_t i = 0; i < spare; ++i) again.push_back(MemNew(16));
    EXPECT_EQ(MemReservoirBlockCount(), reservoirBlocks);
    EXPECT_EQ(MemReservoirFreeCount(), 0u);
    EXPECT_EQ(MemValidateAll(), 0);
    for (void* block : again) MemDelete(block);
}

// A thread's blocks outlive it: its table loses its owner when it ends, a thread started later
// takes the table over, and blocks recorded there are still found and released, by the new
// owner and by others. Enough blocks that the table grows on the way.
TEST(MemTrack, BlocksOutliveTheThreadThatMadeThem) {
    constexpr int kBlocks = 20000;
    std::vector<unsigned char*> blocks(kBlocks);
    const uint32_t live = MemLiveUnitCount();
    std::thread([&blocks] {
        for (int i = 0; i < kBlocks; ++i) {
            MEM_OWNER("Test", "Maker");
            blocks[static_cast<size_t>(i)] = new unsigned char[16 + static_cast<size_t>(i % 48)];
        }
    }).join();
    EXPECT_EQ(MemLiveUnitCount(), live + kBlocks);
    EXPECT_EQ(MemValidateAll(), 0);
    for (int i = 0; i < kBlocks; i += 997) {
        const std::optional<MemAllocUnit> unit = MemFindUnit(blocks[static_cast<size_t>(i)]);
        ASSERT_TRUE(unit.has_value()) << i;
        EXPECT_STREQ(unit->function, "Maker");
        EXPECT_EQ(unit->reportedSize, 16u + static_cast<size_t>(i % 48));
    }
    std::atomic<int> faults{0};
    // A new thread (which may take the ended thread's table over) releases the even blocks and
    // allocates a few of its own; this thread releases the odd ones meanwhile.
    std::thread other([&blocks, &faults] {
        for (int i = 0; i < kBlocks; i += 2) {
            if (blocks[static_cast<size_t>(i)][0] != kFresh[0]) ++faults;
            MEM_OWNER("Test", "Other");
            delete[] blocks[static_cast<size_t>(i)];
            if (i % 100 == 0) {
                MEM_OWNER("Test", "Other");
                delete new int(i);
            }
        }
    });
    for (int i = 1; i < kBlocks; i += 2) {
        MEM_OWNER("Test", "Main");
        delete[] blocks[static_cast<size_t>(i)];
    }
    other.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(MemLiveUnitCount(), live);
    EXPECT_EQ(MemValidateAll(), 0);
    EXPECT_FALSE(MemFindUnit(blocks[0]).has_value());
    EXPECT_FALSE(MemFindUnit(blocks[1]).has_value());
}

// Each thread keeps the cut texts of its recent owners in a small cache; more owners than it has
// places, used in turn, must still each record their own texts, also where owners share their
// file or their function text.
TEST(MemTrack, ManyOwnersInTurnKeepTheirOwnTexts) {
    constexpr int kTexts = 80;
    // Owner texts are remembered by address, like the string literals of the program.
    static char files[kTexts][32];
    static char functions[kTexts][48];
    for (int i = 0; i < kTexts; ++i) {
        std::snprintf(files[i], sizeof files[i], "src\\Owner%02d.cpp", i);
        std::snprintf(functions[i], sizeof functions[i], "COwner%02d::Method", i);
    }
    std::vector<std::pair<int, int>> owners;  // file and function index
    for (int i = 0; i < kTexts; ++i) {
        owners.emplace_back(i, 0);
        owners.emplace_back(0, i);
    }
    for (int round = 0; round < 2; ++round) {
        for (const auto& [file, function] : owners) {
            MemSetOwner(files[file], 5, functions[function]);
            void* block = MemNew(8);
            const std::optional<MemAllocUnit> unit = MemFindUnit(block);
            ASSERT_TRUE(unit.has_value());
            EXPECT_STREQ(unit->sourceFile, files[file] + 4);
            EXPECT_STREQ(unit->function, functions[function]);
            MemDelete(block);
        }
    }
}

TEST(MemTrack, StateLogPathFollowsTheEnvironment) {
    struct Case {
        const char* ostwickHome;
        const char* xdgStateHome;
        const char* home;
        bool found;
        const char* path;
    };
    const Case cases[] = {
        {"/tmp/ow", "/x", "/home/u", true, "/tmp/ow/state/memory.log"},
        {nullptr, "/x", "/home/u", true, "/x/ostwick/memory.log"},
        {"", "", "/home/u", true, "/home/u/.local/state/ostwick/memory.log"},
        {nullptr, nullptr, nullptr, false, "memory.log"},
    };
    for (const Case& c : cases) {
        char path[256];
        EXPECT_EQ(MemStateLogPath(c.ostwickHome, c.xdgStateHome, c.home, path, sizeof path),
                  c.found);
        EXPECT_STREQ(path, c.path);
    }
    char small[16];
    EXPECT_FALSE(MemStateLogPath("/a/rather/long/folder", nullptr, nullptr, small, sizeof small));
    EXPECT_STREQ(small, "memory.log");
}

TEST(MemTrack, StartUpPointsTheLogIntoTheStateFolder) {
    char expected[4096];
    if (!MemStateLogPath(std::getenv("OSTWICK_HOME"), std::getenv("XDG_STATE_HOME"),
                         std::getenv("HOME"), expected, sizeof expected)) {
        GTEST_SKIP() << "no home folder in the environment";
    }
    EXPECT_STREQ(MemLogPath(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(expected).parent_path()));
}

}  // namespace

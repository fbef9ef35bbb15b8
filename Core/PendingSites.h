// The places in the program that report an operation as pending (a step another piece of work is
// still to build). Each place is listed when it is compiled, whether or not a run ever reaches it,
// so that a tool can name what is still pending without running the game: a site records its
// source file, its line and the function it stands in.
#pragma once

#include <cstdint>

struct PendingSite {
    const char* file;
    const char* function;
    int32_t line;
    int32_t spare;
};

// Lists the place it stands in; an expression of type void.
#define OW_PENDING_SITE()                                                                               \
    ({                                                                                                  \
        static const PendingSite ow_pending_site __attribute__((used, retain, section("ow_pending"), \
                                                                aligned(8))) = {__FILE__, __func__,     \
                                                                                __LINE__, 0};           \
        (void)ow_pending_site;                                                                          \
    })

// owlevel lists the sites compiled into a program (tools/owlevel/PendingSites.h).

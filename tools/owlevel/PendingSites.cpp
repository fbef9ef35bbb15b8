#include "PendingSites.h"

// The linker's bounds of the section the sites are placed in; weak, so that a program without a
// single site links (both stay null).
extern "C" {
extern const PendingSite __start_ow_pending[] __attribute__((weak));
extern const PendingSite __stop_ow_pending[] __attribute__((weak));
}

const PendingSite* PendingSitesBegin() { return __start_ow_pending; }
const PendingSite* PendingSitesEnd() { return __stop_ow_pending != nullptr ? __stop_ow_pending : __start_ow_pending; }

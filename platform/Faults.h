#pragma once
// A test seam: makes the nth call of one kind of file-layer operation fail with
// a chosen system error, so that tests can show what a full disk, a lost drive
// or a locked file does to a run. Nothing is planned unless a test plans it.
//
// Only test builds carry it (MX_TEST_SEAMS, set by linking mx_platform_testing):
// in the programs we ship the back ends' calls below are empty and compile to
// nothing.
namespace mx::platform {

// RegistryWrite counts key creations and value writes; RegistryOpen the
// openings of existing keys (the root's included).
enum class FaultOp {
    Create,
    Read,
    Write,
    Close,
    CreateFolder,
    SetAttributes,
    RegistryWrite,
    RegistryOpen,
    Rename,
    kCount
};

#ifndef MX_TEST_SEAMS
inline int TakeFault(FaultOp) { return 0; }
inline void CountFileOpened() {}
inline void CountFileClosed() {}
#else
// The nth call of op from now on (1 is the next one) fails with errorCode, and
// so do the times - 1 calls after it.
void PlanFault(FaultOp op, int nth, int errorCode, int times = 1);
void ClearFaults();
// Called by the back ends: the planned error code for this call, or 0.
int TakeFault(FaultOp op);

// Files open through platform::File right now, so that a test can show that a
// failure left nothing open. The back ends count every open and close.
int OpenFileCount();
void CountFileOpened();
void CountFileClosed();
#endif

} // namespace mx::platform

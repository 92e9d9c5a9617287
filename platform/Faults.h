#pragma once
// A test seam: makes the nth call of one kind of file-layer operation fail with
// a chosen system error, so that tests can show what a full disk, a lost drive
// or a locked file does to a run. Nothing is planned unless a test plans it.
namespace mx::platform {

// RegistryWrite counts key creations and value writes; RegistryOpen the
// openings of existing keys (the root's included).
enum class FaultOp { Create, Read, Write, Close, CreateFolder, SetAttributes, RegistryWrite, RegistryOpen, kCount };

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

} // namespace mx::platform

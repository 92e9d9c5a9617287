#pragma once
// Knobs of the deflate decoder that only tests and benchmarks turn.
namespace mx::archive {

// The decoder has a word-at-a-time loop for the long stretches of an entry and
// a byte-at-a-time loop for the places where every byte counts (progress
// boundaries, the end of the entry, the end of the window). Both give the same
// results by construction; switching the fast loop off lets a test prove it.
// On by default. Not thread-safe; one run at a time is the rule anyway.
void SetInflateFastLoop(bool enabled);
bool InflateFastLoop();

} // namespace mx::archive

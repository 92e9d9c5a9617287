#pragma once
// The Shannon-Fano trees of imploded entries, kept as node arrays whose root
// sits at the top index; internal nodes are handed out downwards from just
// below it. A child value up to the largest symbol is a leaf, a larger one is
// the index of another node, and -1 is an empty branch.
#include <cstdint>

namespace mx::archive {

inline constexpr std::int32_t kEmptyChild = -1;

struct TTreeNode {
    std::int32_t Left;  // taken on a 0 bit
    std::int32_t Right; // taken on a 1 bit
};

class ShannonFanoTree {
public:
    // nodes: nodeCount entries (128 for 64 symbols, 512 for 256), all emptied here.
    ShannonFanoTree(TTreeNode* nodes, std::int32_t nodeCount);

    // Places a code of bitLength bits (1 to 16); its highest bit is the first
    // one decoding meets. False when the code collides with one already placed:
    // it repeats it, passes through a leaf, or ends where a branch already is.
    bool Insert(std::int32_t symbol, int bitLength, std::uint16_t code);

    std::int32_t Root() const { return root_; }
    std::int32_t Limit() const { return limit_; } // the largest symbol
    const TTreeNode& Node(std::int32_t index) const { return nodes_[index]; }

private:
    TTreeNode* nodes_;
    std::int32_t root_;
    std::int32_t limit_;
    std::int32_t nextFree_;
};

} // namespace mx::archive
